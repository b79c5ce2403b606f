#pragma once
// The activity catalogue: the vendor's script file of gift groups, folded into
// one ActivityEntry per claimable item. Texts are GBK.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct Session;

// The service an entry is claimed from; the catalogue's "type" code picks it.
enum class ClaimProtocol {
    none,   // nothing to claim ("3" and any code not below): no request, no line
    ams,    // the activity system ("1", or no code)
    tgp,    // the TGP activity pages ("7")
    vip,    // QQ-VIP's activity system ("4")
    qzone,  // the Qzone lottery ("5")
};

// "AMS", "TGP", "VIP", "Qzone" as the log, the ledger and the JSON name them;
// empty for none.
std::string_view protocol_name(ClaimProtocol protocol);

// One claimable item: its group's members and its own (an item member that
// is absent or empty takes the group's, where noted). Texts are GBK.
struct ActivityEntry {
    std::string group_title;  // the group's title
    std::string page_url;     // the activity's page ("#{aId}" stands for the activity id)
    std::string item_title;
    ClaimProtocol protocol = ClaimProtocol::ams;
    int32_t repeats = 0;  // how many times the item is claimed in one pass (< 1: once)
    // When the item is on offer: "date:'yyyyMMdd'", "dates:'yyyyMMdd-yyyyMMdd'";
    // empty: every day. Inherited.
    std::string offer_dates;
    // The AMS area binding: its action and the flows that query and submit it.
    std::string bind_action_id, bind_query_flow_id, bind_submit_flow_id;
    std::string activity_id;  // inherited
    std::string flow_id, module_id;
    // What the protocol sends besides the ids (inherited): AMS the claim body
    // in place of the standard one, TGP the gift's id, VIP the query, Qzone
    // the lottery rule.
    std::string param;
    std::string vip_id;  // inherited
    // The box a custom AMS body with "#{input}" asks its text with.
    std::string input_title, input_prompt;
    std::string message_key;   // AMS: the answer member that holds the message (inherited)
    std::string result_rules;  // VIP: "=code:message|!=code:message|..." (inherited)
};

using ActivityCatalogue = std::vector<ActivityEntry>;

// Fetches data.js, replaces the catalogue's contents and returns the number of
// entries (0 on any failure).
int load_catalogue(Session& s, ActivityCatalogue& catalogue);
// The same in two halves, for a caller that asks for data.js while other
// requests are under way: the file's text (empty on failure), then the load
// from that text.
std::string download_catalogue(Session& s);
int load_catalogue(Session& s, ActivityCatalogue& catalogue, const std::string& downloaded);

// Reads a catalogue file's text into catalogue (replacing its contents) and
// returns the number of entries; 0 when the text cannot be read. pump runs
// after each group.
int parse_catalogue(std::string_view text, ActivityCatalogue& catalogue,
                    const std::function<void()>& pump = {});

}  // namespace quillet
