#include "ledger/daily_pass.h"

#include "ledger/notify.h"
#include "platform/child_process.h"
#include "session/session.h"

namespace quillet {

DailyPass::DailyPass(Session& s, DailyPassOptions options) : options_(std::move(options)) {
    const std::filesystem::path file = options_.ledger ? *options_.ledger : default_ledger_path();
    std::string error;
    if (!ledger_.open(file, error, s.clock)) warning_ = error;
    recorder_ = std::make_unique<ClaimRecorder>(s, ledger_.is_open() ? &ledger_ : nullptr,
                                                options_.account);
}

DailyPass::~DailyPass() = default;

std::string DailyPass::warning() const {
    if (!warning_.empty()) return warning_;
    return recorder_->ledger_error();
}

void DailyPass::set_interrupted(std::string signal_name, int entries_done, int entries) {
    interrupted_ = std::move(signal_name);
    entries_done_ = entries_done;
    entries_ = entries;
}

PassSummary DailyPass::finish(int status, const std::string& error) {
    PassSummary summary = recorder_->summary();
    recorder_.reset();  // no attempt after the end counts
    summary.status = status;
    summary.error = error;
    summary.interrupted = interrupted_;
    summary.entries_done = entries_done_;
    summary.entries = entries_;
    const std::string json = summary_json(summary);

    if (options_.notify_cmd && !options_.notify_cmd->empty()) {
        const NotifyResult r =
            run_notify_command(*options_.notify_cmd, json + "\n", options_.notify_limit_ms);
        if (!r.started)
            notify_problem_ = "the notify command could not start: " + r.error;
        else if (r.timed_out)
            notify_problem_ = "the notify command was stopped after " +
                              std::to_string(options_.notify_limit_ms / 1000) + " s";
        else if (r.status != 0)
            notify_problem_ =
                "the notify command failed (exit status " + std::to_string(r.status) + ")";
    }

    // Run by `claim --all-accounts`: the parent reads our summary back.
    platform::send_report(kSummaryFdVariable, summary_line(summary) + "\n" + json + "\n");
    return summary;
}

}  // namespace quillet
