#pragma once
// The one way the program talks HTTP. Requests look like a browser's (fixed
// default header lines, a browser user agent, the address as Referer), carry
// the caller's cookie text and fold the answer's Set-Cookie values into it.
// No operation throws: a failure is an empty answer whose error says why.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/cookie_var.h"
#include "net/hosts.h"
#include "net/http_method.h"

namespace quillet {
namespace http {
struct Plan;
struct Answer;
}  // namespace http

// How the caller's header text goes out.
enum class HeaderForm {
    // As lines in the order written (a name may repeat), completed with the
    // browser defaults and the Cookie line; the agent is the helper's unless
    // the text names one. The client's connect and stall times apply.
    lines,
    // As fields, one per name (a later line of a name replaces the earlier in
    // its place), completed with the same defaults and the IE agent; the
    // cookie is a field of its own and a body goes with any method, GET
    // included. The request's timeout and proxy login apply.
    fields,
};

// Whose login the proxy user and password are.
enum class ProxyLogin { proxy, server };

struct HttpRequest {
    std::string url;
    HttpMethod method = HttpMethod::get;
    std::string body;
    // The caller's cookie variable; "passed" when not null (even if empty):
    // then no platform cookie is used and the answer's cookies merge into it.
    CookieVar* cookie = nullptr;
    std::string headers;  // extra header lines, CR LF separated
    bool no_redirect = false;
    std::string byte_body;  // sent instead of body when not empty
    std::string proxy;      // host:port of an HTTP proxy
    HeaderForm form = HeaderForm::lines;
    // HeaderForm::fields only. The connect and the stall time alike (below
    // 1 s: 15 s; at most a day); nullopt: the client's own times.
    std::optional<std::chrono::seconds> timeout = std::chrono::seconds(15);
    std::string proxy_user, proxy_password;
    ProxyLogin proxy_login = ProxyLogin::proxy;
};

// Why a request got no usable answer (or, for `status`, an answer that says
// no). Every failure but `status` leaves the answer empty.
enum class HttpError {
    none,
    connect,    // no connection, or one broken off before the answer was whole
    timeout,    // no connection within the connect time
    stall,      // connected, but no byte came for the stall time
    too_large,  // the answer's header block or body grew past its cap
    stopped,    // the job's stop request ended it (or kept it from starting)
    status,     // answered with a status of 400 or above; the answer is kept
};

// "none", "connect", ...: for logs and tests.
std::string_view http_error_name(HttpError error);

struct HttpResponse {
    std::string body;             // raw answer bytes (possibly empty)
    std::string answer_cookies;   // "a=1; b=2"
    std::string request_headers;  // the request header text as completed and sent
    std::string answer_headers;   // raw answer header block, CR LF separated
    int status = 0;               // the answer's status code; 0 without an answer
    HttpError error = HttpError::none;
};

struct HttpOptions {
    int connect_timeout_ms = 15000;
    int stall_timeout_ms = 30000;  // no byte for this long: the request fails
    int64_t max_body_bytes = 32LL * 1024 * 1024;
    Routing routing;      // connect-to rules
    std::string ca_file;  // extra CA bundle (tests with a loopback TLS server)
};

class IniFile;
// Reads the timeouts of section "net" of the configuration file
// (connect_timeout_ms, stall_timeout_ms) into options; absent or unreadable
// entries keep the defaults, values below 100 ms are raised to 100 ms. And
// ca_file: the certificate bundle (PEM file) to trust instead of the system's.
void load_network_settings(HttpOptions& options, const IniFile& config);

class HttpClient {
  public:
    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse request(const HttpRequest& request);

    // GET / POST with the helper user-agent line appended to headers (in place
    // when given); the cookie always counts as passed (a temporary when null).
    // utf8: the answer is converted UTF-8 -> GBK, else taken as GBK up to the
    // first NUL byte.
    std::string get_text(const std::string& url, bool utf8, CookieVar* cookie = nullptr,
                         std::string* headers = nullptr);
    std::string post_text(const std::string& url, const std::string& body, bool utf8,
                          CookieVar* cookie = nullptr, std::string* headers = nullptr);
    // GET with every parameter defaulted (no cookie): the answer bytes.
    std::string get_bytes(const std::string& url);

    const HttpOptions& options() const;

  private:
    // Runs one transfer on the engine this build was made with (libcurl or
    // WinHTTP); anything but none when nothing usable was answered.
    HttpError perform(const http::Plan& plan, http::Answer& answer);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes an answer as the text helpers do.
std::string decode_answer(std::string_view bytes, bool utf8);

}  // namespace quillet
