#pragma once
// The result of one claim attempt, as the pass writes it to the log and tells
// it to the ledger and the summary.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/claim_attempt.h"

namespace quillet {

// Why an attempt got no readable answer. Each protocol numbers and words its
// failures in one function of its own (ams_failure, tgp_failure, ...).
enum class ClaimFailure {
    none,           // the server answered and the answer was read
    network,        // no answer came
    unreadable,     // the answer is not what the protocol reads
    configuration,  // the catalogue entry does not fit the answer (no message, no rule)
    binding,        // the area or zone binding before the claim failed
};

struct ClaimOutcome {
    std::string message;  // appended to the attempt's log prefix (may be empty)
    OutcomeKind kind = OutcomeKind::failed;
    // The server's answer code; for a failure, the failure's number ("50001",
    // or "1" and the binding's code), as the log and the ledger show it.
    std::string code;
    std::vector<std::string> gifts;  // GBK names of what the answer says was given
    ClaimFailure failure = ClaimFailure::none;

    // The server answered and the answer was read: the line is green; else red.
    bool answered() const { return kind != OutcomeKind::failed; }

    static ClaimOutcome refused(std::string message, std::string code) {
        return {std::move(message),
                OutcomeKind::nothing_given,
                std::move(code),
                {},
                ClaimFailure::none};
    }
    static ClaimOutcome gift(std::string message, std::string code,
                             std::vector<std::string> gifts = {}) {
        return {std::move(message), OutcomeKind::given, std::move(code), std::move(gifts),
                ClaimFailure::none};
    }
    // "领取失败，<words> <number>" (words UTF-8), the code the number.
    static ClaimOutcome numbered_failure(ClaimFailure why, std::string_view words, int number);
    // "领取失败，绑定错误，错误码：<code>", the code as given.
    static ClaimOutcome binding_failure(const std::string& code);
};

}  // namespace quillet
