#include "tests/e2e/cli_runner.h"

namespace quillet::e2e {

std::vector<std::string> CliRun::log_texts() const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (!e["text"].is_null() && !e["time"].is_null()) out.push_back(e.str("text"));
    return out;
}

bool CliRun::has_log(const std::string& text, const std::string& colour) const {
    for (const auto& e : events)
        if (!e["time"].is_null() && e.str("text") == text &&
            (colour.empty() || e.str("colour") == colour))
            return true;
    return false;
}

bool CliRun::has_log_containing(const std::string& part) const {
    for (const auto& t : log_texts())
        if (t.find(part) != std::string::npos) return true;
    return false;
}

std::vector<sandbox::Json> CliRun::control_events(const std::string& control) const {
    std::vector<sandbox::Json> out;
    for (const auto& e : events)
        if (e.str("control") == control) out.push_back(e);
    return out;
}

std::string CliRun::dump() const {
    std::string out = "status " + std::to_string(status) + (timed_out ? " (timed out)" : "") +
                      ", " + std::to_string(seconds) + " s\n";
    for (const auto& l : lines) out += l + "\n";
    if (!err.empty()) out += "stderr: " + err;
    return out;
}

void CliRun::take_output(const std::string& out_text, const std::string& err_text) {
    out = out_text;
    err = err_text;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t eol = out.find('\n', pos);
        if (eol == std::string::npos) eol = out.size();
        std::string line = out.substr(pos, eol - pos);
        pos = eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows console's line end
        if (line.empty()) continue;
        lines.push_back(line);
        if (auto j = sandbox::Json::parse(line))
            events.push_back(*j);
        else
            unparsed.push_back(line);
    }
}

}  // namespace quillet::e2e
