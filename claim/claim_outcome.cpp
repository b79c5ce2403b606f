#include "claim/claim_outcome.h"

#include "text/gbk.h"

namespace quillet {

ClaimOutcome ClaimOutcome::numbered_failure(ClaimFailure why, std::string_view words, int number) {
    const std::string code = std::to_string(number);
    return {utf8_to_gbk("领取失败，" + std::string(words) + " " + code),
            OutcomeKind::failed,
            code,
            {},
            why};
}

ClaimOutcome ClaimOutcome::binding_failure(const std::string& code) {
    static const std::string kBindFailed = utf8_to_gbk("领取失败，绑定错误，错误码：");
    return {kBindFailed + code, OutcomeKind::failed, code, {}, ClaimFailure::binding};
}

}  // namespace quillet
