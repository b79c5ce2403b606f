#include "claim/ams.h"

#include "claim/outcome_text.h"
#include "script/json_view.h"
#include "services/game_service_client.h"
#include "session/session.h"
#include "text/gbk.h"
#include "text/text_ops.h"

namespace quillet {
namespace {

std::string ams_url(const Session& s) {
    return s.http_url(Host::AMS, "/ams/ame/ame.php");
}

// The game site's activity page, percent-encoded twice: the server only logs it.
std::string eas_url(const std::string& game_site_host) {
    return "http%253A%252F%252F" + game_site_host + "%252Fcp%252Fa20160511yj%252F";
}

// The query keeps its two CR LF pairs (after "eas_url" and "sServiceType"):
// the server has always been sent them this way.
constexpr const char* kBindQuery =
    "sign_version=1.0&action_id=#{saId}&iActivityId=#{aId}&iFlowId=#{sfId0}&g_tk=#{g_tk}"
    "&e_code=0&g_code=0&eas_url\r\n=#{easUrl}&eas_refer=&sServiceDepartment=group_f"
    "&sServiceType\r\n=cf";

constexpr const char* kBindSubmit =
    "sign_version=1.0\r\n&action_id=#{action_id}\r\n&user_area=#{area}\r\n&user_roleId=#{uin}"
    "\r\n&user_roleName=#{roleName}\r\n&user_areaName=#{areaName}\r\n&user_roleLevel=#{roleLevel}"
    "\r\n&user_checkparam=#{checkparam}\r\n&user_md5str=#{md5str}\r\n&user_sex=\r\n"
    "&iActivityId=#{iActivityId}\r\n&iFlowId=#{iFlowId}\r\n&g_tk=#{g_tk}\r\n&e_code=0\r\n"
    "&g_code=0\r\n&eas_url=\r\n&eas_refer=\r\n&sServiceDepartment=group_f\r\n&sServiceType=cf";

constexpr const char* kStandardClaim =
    "gameId=\r\n&sArea=\r\n&iSex=\r\n&sRoleId=\r\n&iGender=\r\n&sServiceType=cf\r\n"
    "&objCustomMsg=\r\n&areaname=\r\n&roleid=\r\n&rolelevel=\r\n&rolename=\r\n&areaid=\r\n"
    "&iActivityId=#{iActivityId}\r\n&iFlowId=#{iFlowId}\r\n&g_tk=#{g_tk}\r\n&e_code=0\r\n"
    "&g_code=0\r\n&eas_url=#{easUrl}\r\n&eas_refer=\r\n&sServiceDepartment=group_f";

// A member of a binding answer as text: "ret" and "iRet" are normally quoted
// strings, and a bare number reads the same, so a confirmed binding is not
// reported as a failure with an empty code. Empty when the answer is no JSON.
std::string member_of(const std::string& answer, std::string_view name) {
    JsonView view;
    if (!view.load(answer)) return {};
    return view.get_text(name);
}

// The outcome of a readable claim answer: by its codes where it has them,
// by its words where it has none. message is the server's text, shown what
// the log line shows.
ClaimOutcome decide(const std::string& ret, const std::string& module_ret,
                    const std::string& message, const std::string& shown) {
    OutcomeKind kind;
    std::string code = ret;
    if (ret.empty()) {
        kind = outcome_of_text("AMS", gbk_to_utf8(shown));
    } else if (ret != "0") {
        kind = OutcomeKind::nothing_given;
    } else if (!module_ret.empty() && module_ret != "0") {
        kind = OutcomeKind::nothing_given;
        code = module_ret;
    } else {
        kind = OutcomeKind::given;
    }
    ClaimOutcome outcome{shown, kind, code, {}, ClaimFailure::none};
    if (kind == OutcomeKind::given) {
        if (std::string gift = gift_named_in(gbk_to_utf8(message)); !gift.empty())
            outcome.gifts = {utf8_to_gbk(gift)};
    }
    return outcome;
}

}  // namespace

std::string ams_standard_body(const std::string& activity_id, const std::string& flow_id,
                              const std::string& g_tk, const std::string& game_site_host) {
    return fill_template(remove_crlf(kStandardClaim), {{"iActivityId", activity_id},
                                                       {"iFlowId", flow_id},
                                                       {"g_tk", g_tk},
                                                       {"easUrl", eas_url(game_site_host)}});
}

std::string ams_standard_body(const std::string& activity_id, const std::string& flow_id,
                              const std::string& g_tk) {
    return ams_standard_body(activity_id, flow_id, g_tk,
                             std::string(HostTable::default_of(Host::GAME_SITE)));
}

std::string ams_bind_query_body(const std::string& activity_id, const std::string& bind_action_id,
                                const std::string& query_flow_id, const std::string& g_tk,
                                const std::string& game_site_host) {
    return fill_template(kBindQuery, {{"saId", bind_action_id},
                                      {"aId", activity_id},
                                      {"sfId0", query_flow_id},
                                      {"g_tk", g_tk},
                                      {"easUrl", eas_url(game_site_host)}});
}

std::string ams_bind_submit_body(const Session& s, const std::string& activity_id,
                                 const std::string& bind_action_id,
                                 const std::string& submit_flow_id) {
    const SessionState& st = s.state;
    const std::string area = std::to_string(st.area_id);
    const std::string role = percent_encode(gbk_to_utf8(st.role_name));
    const std::string area_name =
        percent_encode(gbk_to_utf8(GameServiceClient::area_name(st.area_id)));
    const std::string checkparam = percent_encode(st.checkparam);
    return fill_template(remove_crlf(kBindSubmit), {{"action_id", bind_action_id},
                                                    {"area", area},
                                                    {"uin", st.qq},
                                                    {"roleName", role},
                                                    {"areaName", area_name},
                                                    {"roleLevel", "0"},
                                                    {"checkparam", checkparam},
                                                    {"md5str", st.md5str},
                                                    {"iActivityId", activity_id},
                                                    {"iFlowId", submit_flow_id},
                                                    {"g_tk", st.g_tk}});
}

std::string ams_bind(Session& s, const std::string& activity_id, const std::string& bind_action_id,
                     const std::string& query_flow_id, const std::string& submit_flow_id,
                     BoundIds& bound) {
    const std::string qq = s.state.qq;
    const int32_t area_id = s.state.area_id;
    if (bound.contains(qq, activity_id, area_id)) return "0";
    if (activity_id.empty() || query_flow_id.empty() || bind_action_id.empty()) return "0";

    const std::string url = ams_url(s);
    const std::string query = ams_bind_query_body(activity_id, bind_action_id, query_flow_id,
                                                  s.state.g_tk, s.hosts[Host::GAME_SITE]);
    const std::string answer = s.http.post_text(url, query, false, &s.state.cookie);
    if (answer.empty()) return "-2";

    JsonView view;
    const bool readable = view.load(answer);
    const std::string ret = readable ? view.get_text("ret") : std::string();
    const std::string farea = readable ? view.get_text("Farea") : std::string();
    const std::string area = std::to_string(area_id);
    if (ret == "0" && farea == area) {
        bound.add(qq, activity_id, area_id);
        return "0";
    }
    if (ret == "1001" || farea != area) {
        const std::string submit =
            ams_bind_submit_body(s, activity_id, bind_action_id, submit_flow_id);
        const std::string reply = s.http.post_text(url, submit, false, &s.state.cookie);
        const std::string iret = member_of(reply, "iRet");
        if (iret == "0") bound.add(qq, activity_id, area_id);
        return iret;
    }
    return ret;
}

std::string ams_bind(Session& s, const ActivityEntry& e) {
    return ams_bind(s, e.activity_id, e.bind_action_id, e.bind_query_flow_id, e.bind_submit_flow_id,
                    s.state.ams_bound_ids);
}

ClaimOutcome ams_failure(ClaimFailure why, const std::string& bind_code) {
    switch (why) {
        case ClaimFailure::network:
            return ClaimOutcome::numbered_failure(why, "网络错误", 50001);
        case ClaimFailure::unreadable:
            return ClaimOutcome::numbered_failure(why, "解析错误", 50002);
        case ClaimFailure::configuration:
        case ClaimFailure::none:
            return ClaimOutcome::numbered_failure(ClaimFailure::configuration, "配置错误", 50003);
        case ClaimFailure::binding:
            return ClaimOutcome::binding_failure("1" + bind_code);
    }
    return ClaimOutcome::numbered_failure(ClaimFailure::configuration, "配置错误", 50003);
}

ClaimOutcome ams_read_claim_answer(const std::string& answer, const std::string& message_key,
                                   const MessageCleaner& cleaner) {
    static const std::string kClaimed = utf8_to_gbk("领取成功");

    if (answer.empty()) return ams_failure(ClaimFailure::network);
    JsonView view;
    if (!view.load(answer)) return ams_failure(ClaimFailure::unreadable);
    // "ret" is the flow's verdict; a flow that ran its module also tells the
    // module's own in modRet.iRet (a lottery with no draws left refuses there).
    const std::string ret = view.get_text("ret");
    if (!message_key.empty()) {
        std::string message = view.get_text(message_key);
        return decide(ret, {}, message, message);
    }

    std::string message = view.get_text("modRet.sMsg");
    if (message.empty()) message = view.get_text("flowRet.sMsg");
    message = unescape_unicode(message);
    if (message.empty()) return ams_failure(ClaimFailure::configuration);
    const std::string code = !ret.empty() ? ret : view.get_text("flowRet.iRet");
    const std::string shown =
        message == "MODULE OK" || message == "success" ? kClaimed : clean_message(cleaner, message);
    ClaimOutcome outcome = decide(code, view.get_text("modRet.iRet"), message, shown);
    if (outcome.kind == OutcomeKind::given) {
        // A module that names its package says so apart from the message.
        const std::string package = unescape_unicode(view.get_text("modRet.sPackageName"));
        if (!package.empty()) outcome.gifts = {package};
    }
    return outcome;
}

ClaimOutcome ams_claim(Session& s, const ActivityEntry& e, const MessageCleaner& cleaner) {
    std::string body;
    if (e.param.empty()) {
        body = ams_standard_body(e.activity_id, e.flow_id, s.state.g_tk, s.hosts[Host::GAME_SITE]);
    } else {
        body = remove_crlf(e.param);
        if (contains(body, "#{input}")) {
            // A cancelled box leaves the placeholder in the body, as typed by the vendor.
            if (auto typed = s.view.input_box(e.input_title, e.input_prompt, ""))
                body = replace_all(body, "#{input}", *typed);
        }
        body = fill_template(body,
                             {{"aId", e.activity_id}, {"fId", e.flow_id}, {"g_tk", s.state.g_tk}});
    }
    const std::string answer = s.http.post_text(ams_url(s), body, true, &s.state.cookie);
    return ams_read_claim_answer(answer, e.message_key, cleaner);
}

}  // namespace quillet
