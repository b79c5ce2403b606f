#include "claim/claim_pass.h"

#include <algorithm>

#include "claim/ams.h"
#include "claim/qzone.h"
#include "claim/tgp.h"
#include "claim/vip.h"
#include "services/game_service_client.h"
#include "session/session.h"
#include "text/gbk.h"
#include "text/text_ops.h"
#include "text/time_text.h"

namespace quillet {
namespace {

// The vendor's repeat counts are small (a few draws); a runaway value in the
// file must not keep the pass running for days.
constexpr int kMaxRepeat = 100;

bool on_offer(const std::string& only, const std::string& today) {
    if (only.empty()) return true;
    const std::string key = text_before(only, ":");
    const std::string value = text_between(only, "'", "'");
    if (key == "date") return value == today;
    if (key == "dates") {
        const auto parts = split(value, "-");
        if (parts.size() != 2) return true;
        const int64_t day = int_of_text(today);
        return int_of_text(parts[0]) <= day && day <= int_of_text(parts[1]);
    }
    return true;
}

void log_outcome(Session& s, const std::string& prefix, const ClaimOutcome& outcome) {
    s.log.append(prefix + outcome.message, outcome.answered() ? colour::green : colour::red);
}

// Tells the session's watcher (if any) what the attempt's log line said and
// what it got the player.
void report(Session& s, const ActivityEntry& e, int n, int i, ClaimProtocol protocol,
            const ClaimOutcome& outcome) {
    if (!s.on_claim_attempt) return;
    s.on_claim_attempt(ClaimAttempt{i, n, e.group_title, e.item_title,
                                    std::string(protocol_name(protocol)), outcome.kind,
                                    outcome.code, outcome.message, outcome.gifts});
}

}  // namespace

ActivityCatalogue today_filter(const ActivityCatalogue& catalogue, const std::string& today) {
    ActivityCatalogue kept;
    for (const auto& e : catalogue)
        if (on_offer(e.offer_dates, today)) kept.push_back(e);
    return kept;
}

ActivityCatalogue today_filter(const ActivityCatalogue& catalogue, GameServiceClient& client) {
    return today_filter(catalogue, format_datetime(client.server_date(), DateFormat::compact_date));
}

std::string attempt_prefix(const ActivityEntry& entry, int n, int i) {
    static const std::string kNotice = utf8_to_gbk("[提示][");
    static const std::string kOpen = utf8_to_gbk("【");
    static const std::string kClose = utf8_to_gbk("】");
    std::string prefix = kNotice + std::to_string(i) + "/" + std::to_string(n) + "]";
    if (!entry.group_title.empty()) prefix += kOpen + entry.group_title + kClose;
    if (!entry.item_title.empty()) prefix += kOpen + entry.item_title + kClose;
    return prefix;
}

void dispatch_entry(Session& s, const ActivityEntry& entry, int n, int i,
                    const MessageCleaner& cleaner) {
    ClaimOutcome outcome;
    switch (entry.protocol) {
        case ClaimProtocol::ams: {
            const std::string code = ams_bind(s, entry);
            outcome = code != "0" ? ams_failure(ClaimFailure::binding, code)
                                  : ams_claim(s, entry, cleaner);
            break;
        }
        case ClaimProtocol::tgp: {
            const std::string code = tgp_bind(s, entry);
            outcome = code != "0" ? tgp_failure(ClaimFailure::binding, code) : tgp_claim(s, entry);
            break;
        }
        case ClaimProtocol::vip:
            outcome = vip_claim(s, entry);
            break;
        case ClaimProtocol::qzone:
            outcome = qzone_claim(s, entry);
            break;
        case ClaimProtocol::none:
            return;  // no request, no line
    }
    log_outcome(s, attempt_prefix(entry, n, i), outcome);
    report(s, entry, n, i, entry.protocol, outcome);
}

void run_claim_pass(Session& s, ActivityCatalogue& catalogue, const MessageCleaner& cleaner,
                    GameServiceClient& client) {
    static const std::string kStart = utf8_to_gbk("开始一键领取...");
    static const std::string kEnd =
        utf8_to_gbk("一键领取结束，点击[Quillet]→[消费记录]可查近7天获得道具");

    const UnlockAtEnd unlock(s, s.state.logged_in);
    if (!s.state.catalogue_ready) {
        s.state.catalogue_ready = load_catalogue(s, catalogue) > 0;
        if (!s.state.catalogue_ready) return;
    }
    s.log.progress(kStart);

    const ActivityCatalogue working = today_filter(catalogue, client);
    const int n = static_cast<int>(working.size());
    // A closing window stops the pass between two claims; the claim under way
    // gets an empty answer from the engine.
    for (int i = 1; i <= n && !s.jobs.stop_requested(); ++i) {
        const ActivityEntry entry = working[static_cast<size_t>(i - 1)];
        const int times = entry.repeats > 0 ? std::min(entry.repeats, kMaxRepeat) : 1;
        for (int k = 0; k < times && !s.jobs.stop_requested(); ++k) {
            dispatch_entry(s, entry, n, i, cleaner);
            s.pump();
        }
        s.report_progress(i, n);
    }
    s.report_progress(n, n);

    if (!s.jobs.stop_requested()) s.log.answered(kEnd);
}

}  // namespace quillet
