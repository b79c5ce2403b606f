#include "claim/catalogue.h"

#include <array>
#include <string_view>

#include "script/json_view.h"
#include "session/session.h"
#include "text/text_ops.h"

namespace quillet {
namespace {

std::string member_path(int64_t index, std::string_view member) {
    return "[" + std::to_string(index) + "]." + std::string(member);
}

// An item member that is empty or absent takes its group's value.
void inherit(std::string& item_value, const std::string& group_value) {
    if (item_value.empty()) item_value = group_value;
}

// Far above any real catalogue (a few dozen groups, a few hundred items), low
// enough that reading a hostile file ends within seconds.
constexpr int64_t kMaxGroups = 5000;
constexpr int64_t kMaxItems = 20000;

// The catalogue's "type" code of a group.
ClaimProtocol protocol_of_code(const std::string& type) {
    if (type == "1" || type.empty()) return ClaimProtocol::ams;
    if (type == "7") return ClaimProtocol::tgp;
    if (type == "4") return ClaimProtocol::vip;
    if (type == "5") return ClaimProtocol::qzone;
    return ClaimProtocol::none;
}

}  // namespace

std::string_view protocol_name(ClaimProtocol protocol) {
    switch (protocol) {
        case ClaimProtocol::ams:
            return "AMS";
        case ClaimProtocol::tgp:
            return "TGP";
        case ClaimProtocol::vip:
            return "VIP";
        case ClaimProtocol::qzone:
            return "Qzone";
        case ClaimProtocol::none:
            break;
    }
    return {};
}

int parse_catalogue(std::string_view text, ActivityCatalogue& catalogue,
                    const std::function<void()>& pump) {
    catalogue.clear();
    // One budget for the whole file: a file of members that never return
    // fails once it is spent, however many members it has.
    ScriptBudget budget;
    JsonView file(budget);
    if (!file.load(text)) return 0;
    // An array literal holds at most one element per character of its text; a
    // larger count comes from a script that builds a huge array (Array(1e9)),
    // which would keep the pass busy for hours.
    const int64_t groups = bounded_count(file, "", kMaxGroups);
    if (groups < 0) return 0;
    int64_t items_read = 0;

    JsonView items(budget);  // one view serves every group's item list
    for (int64_t g = 0; g < groups; ++g) {
        auto group = [&](std::string_view member) { return file.get_text(member_path(g, member)); };
        const std::string title = group("t"), page_url = group("u"), offer_dates = group("only"),
                          bind_action_id = group("saId"), bind_query_flow_id = group("sfId0"),
                          bind_submit_flow_id = group("sfId1"), activity_id = group("aId"),
                          message_key = group("rK"), result_rules = group("rS"),
                          vip_id = group("vipId"), param = group("param");
        const ClaimProtocol protocol = protocol_of_code(group("type"));
        const std::string ds = file.get_text(member_path(g, "ds"), true);
        // Only an array of items counts; an absent "ds", or an object or text
        // in its place, contributes nothing.
        if (starts_with(ds, "[") && items.load(ds)) {
            const int64_t count = bounded_count(items, "", kMaxItems - items_read);
            if (count < 0) {
                catalogue.clear();
                return 0;
            }
            items_read += count;
            for (int64_t k = 0; k < count; ++k) {
                auto item = [&](std::string_view member) {
                    return items.get_text(member_path(k, member));
                };
                ActivityEntry e;
                e.group_title = title;
                e.page_url = page_url;
                e.item_title = item("t");
                e.protocol = protocol;
                // Items with a "d" are withdrawn by the vendor.
                const bool withdrawn = !item("d").empty();
                e.repeats = int32_of_text(item("fo"));
                e.offer_dates = item("only");
                inherit(e.offer_dates, offer_dates);
                e.bind_action_id = bind_action_id;
                e.bind_query_flow_id = bind_query_flow_id;
                e.bind_submit_flow_id = bind_submit_flow_id;
                e.activity_id = item("aId");
                inherit(e.activity_id, activity_id);
                e.flow_id = item("fId");
                e.module_id = item("mId");
                e.param = item("param");
                inherit(e.param, param);
                e.vip_id = item("vipId");
                inherit(e.vip_id, vip_id);
                e.input_title = item("param1");
                e.input_prompt = item("param2");
                e.message_key = item("rK");
                inherit(e.message_key, message_key);
                e.result_rules = item("rS");
                inherit(e.result_rules, result_rules);
                if (!withdrawn) catalogue.push_back(std::move(e));
            }
        }
        // Past the budget every read is empty: what was read is not the file.
        if (budget.spent()) {
            catalogue.clear();
            return 0;
        }
        if (pump) pump();
    }
    return static_cast<int>(catalogue.size());
}

int load_catalogue(Session& s, ActivityCatalogue& catalogue) {
    return load_catalogue(s, catalogue, download_catalogue(s));
}

std::string download_catalogue(Session& s) {
    const std::string url = s.http_url(Host::VENDOR, "/cf/res/data.js?t=") + make_random_token();
    return s.http.get_text(url, true);
}

int load_catalogue(Session& s, ActivityCatalogue& catalogue, const std::string& downloaded) {
    catalogue.clear();
    if (downloaded.empty()) return 0;
    return parse_catalogue(downloaded, catalogue, [&s] { s.pump(); });
}

}  // namespace quillet
