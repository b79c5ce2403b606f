// quillet-cli with several accounts: `claim --all-accounts` runs the claim of
// every profile, each in a quillet-cli of its own (its own session, cookies
// and exit status), --parallel N of them at once, and prints one summary line
// per account.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/quillet-cli/cli_command.h"
#include "app/quillet-cli/cli_interrupt.h"
#include "app/quillet-cli/cli_options.h"
#include "app/quillet-cli/cli_view.h"
#include "app/quillet-cli/daily_commands.h"
#include "application/accounts.h"
#include "application/application.h"
#include "ledger/daily_pass.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "text/json_text.h"

namespace quillet {

namespace {

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : platform::utf8_of_path(p);
}

// One account's pass in a child quillet-cli; its summary (two lines) comes
// back on a pipe. Its own output comes back in output, or with output null
// goes to our standard error as it is written.
int run_account(const std::string& program, std::vector<std::string> args, std::string& summary,
                std::string* output) {
    platform::ProgramRun run;
    run.argv.push_back(program);
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.output = output != nullptr ? platform::ProgramRun::Output::Capture
                                   : platform::ProgramRun::Output::ToStderr;
    run.report_variable = kSummaryFdVariable;
    platform::ChildResult r = platform::run_program(run);
    summary = std::move(r.report);
    if (output != nullptr) *output = std::move(r.output);
    return r.status < 0 ? 1 : r.status;
}

// An account's lines, written at once on standard error (standard output
// keeps one summary per account): plain text under a heading with the
// account's name; with --json each object carries "account".
void write_block(const std::string& account, const std::string& output, bool json) {
    std::string block;
    if (!json) block = "== " + account + " ==\n";
    const std::string tag = "{\"account\":" + json_quote(account);
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        const std::string_view line(output.data() + pos, end - pos);
        pos = end + 1;
        if (json && line.size() >= 2 && line.front() == '{')
            block += tag + (line == "{}" ? "" : ",") + std::string(line.substr(1));
        else
            block += line;
        block += '\n';
    }
    std::fwrite(block.data(), 1, block.size(), stderr);
    std::fflush(stderr);
}

int run_accounts(CliContext& ctx) {
    if (!ctx.args.empty()) {
        std::fprintf(stderr, "usage: accounts\n");
        return 2;
    }
    const auto names = account_names();
    if (names.empty()) {
        // JSON output lists the profiles there are: none.
        std::fprintf(ctx.json ? stderr : stdout, "no accounts in %s\n",
                     platform::utf8_of_path(accounts_folder()).c_str());
        return 0;
    }
    for (const std::string& n : names) {
        if (ctx.json)
            std::printf("{\"account\":%s,\"file\":%s}\n", json_quote(n).c_str(),
                        json_quote(platform::utf8_of_path(account_cookie_path(n))).c_str());
        else
            std::printf("%s\n", n.c_str());
    }
    return 0;
}

}  // namespace

std::string self_program() {
    const auto p = platform::executable_path();
    return p.empty() ? std::string("quillet-cli") : p.string();
}

std::string login_expired_line(const CliOptions* options) {
    std::string who;
    if (options != nullptr && options->account) who = " (account " + *options->account + ")";
    const std::string file =
        options != nullptr && options->account
            ? platform::utf8_of_path(account_cookie_path(*options->account))
            : (options != nullptr && options->cookie_file ? *options->cookie_file : "FILE");
    const std::string again = options != nullptr && options->account
                                  ? "--account " + *options->account
                                  : "--cookie-file " + file;
    return "quillet-cli: the QQ login has expired" + who +
           "; sign in again with: quillet-cli login " + again +
           " (or in the window: quillet --save-login " + file + ")";
}

std::vector<std::string> carried_options(const CliOptions& o) {
    std::vector<std::string> out;
    if (o.config) out.insert(out.end(), {"--config", absolute(*o.config)});
    for (const std::string& rule : o.connect_to) out.insert(out.end(), {"--connect-to", rule});
    if (o.sandbox) out.push_back("--sandbox");
    if (o.json) out.push_back("--json");
    if (o.verbose) out.push_back("--verbose");
    if (o.yes) out.push_back("--yes");
    if (o.input) out.insert(out.end(), {"--input", *o.input});
    if (o.ledger_file) out.insert(out.end(), {"--ledger-file", absolute(*o.ledger_file)});
    if (o.notify_cmd) out.insert(out.end(), {"--notify-cmd", *o.notify_cmd});
    return out;
}

int run_claim_all_accounts(CliContext& ctx) {
    const auto names = account_names();
    if (names.empty()) {
        std::fprintf(stderr, "quillet-cli: no accounts in %s (one NAME.cookie file per account)\n",
                     platform::utf8_of_path(accounts_folder()).c_str());
        return 2;
    }
    const std::string program = self_program();
    std::vector<std::string> common;
    if (ctx.options != nullptr) common = carried_options(*ctx.options);
    if (ctx.options != nullptr && ctx.options->sandbox && ctx.app.sandbox_port() > 0) {
        // Every account's pass talks to our simulator (one world, as the
        // real services are), and writes the simulator's ledger.
        common.erase(std::remove(common.begin(), common.end(), "--sandbox"), common.end());
        common.insert(common.end(),
                      {"--connect-to", "*=127.0.0.1:" + std::to_string(ctx.app.sandbox_port())});
        if (!ctx.options->ledger_file)
            common.insert(common.end(),
                          {"--ledger-file",
                           platform::utf8_of_path(absolute_path(ledger_file_of(ctx.options)))});
    }
    const size_t at_once = std::clamp<size_t>(
        ctx.options != nullptr ? static_cast<size_t>(ctx.options->parallel) : 4, 1, names.size());

    struct Outcome {
        bool ran = false;
        int status = 0;
        std::string summary;  // the child's two lines
    };
    std::vector<Outcome> outcomes(names.size());
    std::mutex output;
    size_t next = 0, told = 0;
    int worst = 0;
    // Standard output: one summary per account, in the profiles' order, each
    // as soon as the accounts before it are done too.
    auto tell_summaries = [&] {
        for (; told < names.size() && outcomes[told].ran; ++told) {
            const Outcome& o = outcomes[told];
            worst = std::max(worst, o.status);
            // The child's two lines: the plain summary, then the JSON object.
            const size_t nl = o.summary.find('\n');
            std::string line = nl == std::string::npos ? std::string() : o.summary.substr(0, nl);
            std::string json = nl == std::string::npos ? std::string() : o.summary.substr(nl + 1);
            if (!json.empty() && json.back() == '\n') json.pop_back();
            if (line.empty()) {
                PassSummary s;
                s.account = names[told];
                s.status = o.status;
                s.error = "the pass ended without a summary (exit status " +
                          std::to_string(o.status) + ")";
                line = summary_line(s);
                json = summary_json(s);
            }
            if (ctx.json)
                std::printf("{\"summary\":%s}\n", json.c_str());
            else
                std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    };
    // Each account's pass is a quillet-cli of its own (its own session and
    // cookies); within it the claims go one after another as ever. Its lines
    // come out as one block when its pass ends: a player reads one account
    // at a time, and no line of one account lands inside another's.
    auto worker = [&] {
        for (;;) {
            size_t k = 0;
            {
                std::lock_guard lock(output);
                // A signal lets the passes under way finish (their own
                // passes stop when the signal reached them too), then ends
                // the run.
                if (next >= names.size() || interrupt_signal() != 0) return;
                k = next++;
            }
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--account", names[k], "claim"});
            // One pass at a time has nothing to keep apart: its lines are
            // shown as they come.
            std::string block;
            Outcome done;
            done.status = run_account(program, args, done.summary, at_once > 1 ? &block : nullptr);
            done.ran = true;
            std::lock_guard lock(output);
            if (at_once > 1) write_block(names[k], block, ctx.json);
            outcomes[k] = std::move(done);
            tell_summaries();
        }
    };
    std::vector<std::thread> workers;
    for (size_t w = 1; w < at_once; ++w) workers.emplace_back(worker);
    worker();
    for (std::thread& t : workers) t.join();
    // The accounts started are the first ones, all done now: each was told.
    if (const int sig = interrupt_signal(); sig != 0) {
        std::fprintf(
            stderr,
            "quillet-cli: claim --all-accounts interrupted by %s after %zu of %zu accounts\n",
            signal_name(sig).c_str(), next, names.size());
        ctx.interruption_told = true;
    }
    return worst;
}

QUILLET_CLI_COMMAND("accounts", "accounts", "list the account profiles (--account NAME)",
                    run_accounts, false, false);

}  // namespace quillet
