// quillet-cli `claim`: the one-click claim, run after the start-up
// initialisation as a click on 按钮_一键领取; every attempt goes to the claim
// ledger and the pass ends with its summary. `claim --all-accounts` runs it
// for every account profile.
#include <cstdio>
#include <string>

#include "app/quillet-cli/cli_options.h"
#include "app/quillet-cli/cli_window.h"
#include "app/quillet-cli/daily_commands.h"
#include "application/application.h"
#include "ledger/ledger.h"
#include "platform/profile_lock.h"
#include "services/game_service_client.h"
#include "session/session.h"

namespace quillet {

namespace {

int run_claim(CliContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: claim [--all-accounts]\n");
        return 2;
    }
    if (ctx.options != nullptr && ctx.options->all_accounts) return run_claim_all_accounts(ctx);
    DailyPass pass(ctx.session, daily_pass_options(ctx));
    // Two passes of one profile never run at once (a timer's and the user's,
    // say): the second claims nothing and says whose pass is under way.
    platform::ProfileLock lock;
    if (ctx.options != nullptr && ctx.options->account) {
        const std::string& name = *ctx.options->account;
        std::string error;
        const auto taken = lock.try_lock(profile_lock_path(name), error);
        if (taken == platform::ProfileLock::Result::Busy) {
            const std::string holder = lock.holder_pid() > 0
                                           ? " (process " + std::to_string(lock.holder_pid()) + ")"
                                           : std::string();
            std::fprintf(stderr,
                         "quillet-cli: a claim pass of account %s is already under way%s; "
                         "this one claims nothing\n",
                         name.c_str(), holder.c_str());
            return finish_claim_pass(ctx, pass, kExitPassUnderWay,
                                     "another claim pass of this account is under way");
        }
        // A lock that cannot be made costs the guard, never the claim.
        if (taken == platform::ProfileLock::Result::Failed)
            std::fprintf(stderr, "quillet-cli: warning: %s\n", error.c_str());
    }
    // The pass follows the start-up at once: its date is asked for with the
    // start-up's first requests.
    ctx.app.client().prefetch_server_date();
    const InitResult init = open_main_window(ctx);
    if (const int status = init_status(ctx, init); status != 0)
        return finish_claim_pass(ctx, pass, status,
                                 status == kExitLoginExpired
                                     ? "the QQ login has expired"
                                     : "the account could not be initialised");
    if (!raise_user_event(ctx, ctl::main::按钮_一键领取, Event::Clicked))
        return finish_claim_pass(ctx, pass, 1, "the one-click claim is not available");
    // The pass loads a missing catalogue first and ends silently when it
    // still cannot: nothing was claimed, which a scheduler must hear of.
    if (!ctx.session.state.catalogue_ready) {
        std::fprintf(stderr,
                     "quillet-cli: claim: the activity catalogue could not be loaded; "
                     "nothing was claimed\n");
        return finish_claim_pass(ctx, pass, 1, "the activity catalogue could not be loaded");
    }
    return finish_claim_pass(ctx, pass, 0);
}

}  // namespace

QUILLET_CLI_COMMAND("claim", "claim [--all-accounts]",
                    "claim every free gift on offer today (one-click claim)", run_claim);

}  // namespace quillet
