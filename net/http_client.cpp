#include "net/http_client.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "net/http_headers.h"
#include "net/http_transfer.h"
#include "text/gbk.h"
#include "text/text_ops.h"

namespace quillet {
namespace {

bool names_encoding(const std::vector<std::string>& lines) {
    static constexpr std::string_view kName = "accept-encoding";
    for (const std::string& line : lines) {
        if (line.size() <= kName.size()) continue;
        char after = line[kName.size()];
        if (after != ':' && after != ';') continue;
        bool same = true;
        for (size_t i = 0; i < kName.size() && same; ++i) {
            char c = line[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kName[i];
        }
        if (same) return true;
    }
    return false;
}

// The answer's cookies are those of every answer on the way, redirects
// included, in the order they came; the header block is the final answer's.
void fill_answer(HttpResponse& r, http::Answer& a, CookieVar* cookie) {
    r.status = static_cast<int>(a.status);
    if (r.status >= 400) r.error = HttpError::status;
    r.body = std::move(a.body);
    r.answer_headers = http::normalise_answer_headers(a.header_block);
    std::string on_the_way =
        http::collect_cookies(http::normalise_answer_headers(a.redirect_headers));
    std::string own = http::collect_cookies(r.answer_headers);
    r.answer_cookies = on_the_way.empty() ? own
                       : own.empty()      ? on_the_way
                                          : on_the_way + "; " + own;
    if (cookie) cookie->merge(r.answer_cookies);
}

}  // namespace

std::string_view http_error_name(HttpError error) {
    switch (error) {
        case HttpError::none:
            return "none";
        case HttpError::connect:
            return "connect";
        case HttpError::timeout:
            return "timeout";
        case HttpError::stall:
            return "stall";
        case HttpError::too_large:
            return "too large";
        case HttpError::stopped:
            return "stopped";
        case HttpError::status:
            return "status";
    }
    return "none";
}

namespace {

// The lines of a request sent as fields, the cookie among them.
std::vector<std::string> field_lines(const std::string& completed, const std::string& cookie) {
    auto fields = http::header_fields(completed);
    if (!cookie.empty()) {
        auto same = std::find_if(fields.begin(), fields.end(),
                                 [](const auto& f) { return to_lower_ascii(f.first) == "cookie"; });
        if (same != fields.end())
            same->second = http::header_value(cookie);
        else
            fields.emplace_back("Cookie", http::header_value(cookie));
    }
    std::vector<std::string> lines;
    for (const auto& [name, value] : fields)
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    return lines;
}

// The connect and stall time of a request sent as fields, in milliseconds;
// nullopt for the client's own.
std::optional<int> field_timeout_ms(const std::optional<std::chrono::seconds>& timeout) {
    if (!timeout) return std::nullopt;
    constexpr std::chrono::seconds kDefault(15), kLongest(24 * 3600);
    const std::chrono::seconds t = *timeout < std::chrono::seconds(1) ? kDefault
                                   : *timeout > kLongest              ? kLongest
                                                                      : *timeout;
    return static_cast<int>(std::chrono::milliseconds(t).count());
}

}  // namespace

HttpResponse HttpClient::request(const HttpRequest& req) {
    const bool as_fields = req.form == HeaderForm::fields;
    HttpResponse r;
    std::string headers = req.headers;
    const std::string cookie = req.cookie ? req.cookie->get() : std::string();
    const std::string agent = as_fields ? std::string() : http::agent_of(headers);
    if (as_fields)
        http::complete_field_headers(headers, req.url);
    else
        http::complete_headers(headers, req.url, cookie);
    r.request_headers = headers;

    http::Target target = http::target_of(req.url);
    if (!target.ok) {
        r.error = HttpError::connect;
        return r;
    }
    const HttpMethod method = http::normalised_method(req.method);
    const std::string& body = req.byte_body.empty() ? req.body : req.byte_body;
    http::Plan plan;
    plan.url = target.transfer_url;
    plan.method = method;
    plan.proxy = req.proxy;
    plan.no_redirect = req.no_redirect;
    plan.connect_ms = options().connect_timeout_ms;
    plan.stall_ms = options().stall_timeout_ms;
    if (as_fields) {
        // A body goes with any method, GET included; the agent is a field.
        if (!body.empty() || method == HttpMethod::post) plan.send_body = &body;
        plan.lines = field_lines(headers, cookie);
        if (!req.proxy.empty()) {
            plan.proxy_user = req.proxy_user;
            plan.proxy_password = req.proxy_password;
            plan.proxy_login = req.proxy_login;
        }
        if (const std::optional<int> ms = field_timeout_ms(req.timeout)) {
            plan.connect_ms = *ms;
            plan.stall_ms = *ms;
        }
    } else {
        // POST always carries its body (possibly empty); HEAD only a non-empty one.
        if (method == HttpMethod::post || (method == HttpMethod::head && !body.empty()))
            plan.send_body = &body;
        plan.lines = http::wire_lines(headers);
        plan.agent = &agent;
    }
    plan.decode = names_encoding(plan.lines);

    http::Answer answer;
    r.error = perform(plan, answer);
    if (r.error != HttpError::none) return r;
    fill_answer(r, answer, req.cookie);
    return r;
}

std::string decode_answer(std::string_view bytes, bool utf8) {
    if (utf8) return utf8_to_gbk(bytes);
    return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string HttpClient::get_text(const std::string& url, bool utf8, CookieVar* cookie,
                                 std::string* headers) {
    CookieVar temporary;
    HttpRequest req;
    req.url = url;
    req.method = HttpMethod::get;
    req.cookie = cookie ? cookie : &temporary;
    req.headers = (headers ? *headers : std::string()) + std::string(http::kHelperAgentLine);
    HttpResponse r = request(req);
    if (headers) *headers = r.request_headers;
    return decode_answer(r.body, utf8);
}

std::string HttpClient::post_text(const std::string& url, const std::string& body, bool utf8,
                                  CookieVar* cookie, std::string* headers) {
    CookieVar temporary;
    HttpRequest req;
    req.url = url;
    req.method = HttpMethod::post;
    req.body = body;
    req.cookie = cookie ? cookie : &temporary;
    req.headers = (headers ? *headers : std::string()) + std::string(http::kHelperAgentLine);
    HttpResponse r = request(req);
    if (headers) *headers = r.request_headers;
    return decode_answer(r.body, utf8);
}

std::string HttpClient::get_bytes(const std::string& url) {
    HttpRequest req;
    req.url = url;
    return request(req).body;
}

}  // namespace quillet
