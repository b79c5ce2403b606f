#pragma once
// Sets environment variables for one test and puts the old values back.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/folders.h"

// China Standard Time as TZ names it: the Windows C runtime reads only the
// POSIX form.
#ifdef _WIN32
inline constexpr const char* kShanghaiZone = "CST-8";
#else
inline constexpr const char* kShanghaiZone = "Asia/Shanghai";
#endif

class EnvScope {
  public:
    EnvScope& set(const char* name, std::optional<std::string> value) {
        saved_.emplace_back(name, quillet::platform::env(name));
        quillet::platform::set_env(name, value);
        return *this;
    }
    // The user's configuration folder: XDG_CONFIG_HOME on POSIX (the way a
    // desktop names it); on Windows the program's own variable, as wine
    // resets %APPDATA% in every process it starts.
    EnvScope& set_config_home(const std::filesystem::path& folder) {
        const std::string text = quillet::platform::utf8_of_path(folder);
#ifdef _WIN32
        return set("QUILLET_CONFIG_HOME", text);
#else
        return set("XDG_CONFIG_HOME", text);
#endif
    }
    ~EnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            quillet::platform::set_env(it->first, it->second);
    }

  private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};
