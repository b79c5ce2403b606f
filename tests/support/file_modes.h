#pragma once
// File protection as the tests set and compare it, on either system.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/private_files.h"

namespace quillet::testing {

// The start of the command a refusal of a file others may read suggests.
#ifdef _WIN32
inline constexpr const char* kPrivateFix = "icacls";
#else
inline constexpr const char* kPrivateFix = "chmod 600";
#endif

// Sets a file's POSIX mode bits. On Windows a mode for the user alone makes
// the file private (its own access list); any other keeps the folder's.
// false when refused.
inline bool set_mode(const std::filesystem::path& file, unsigned mode) {
#ifdef _WIN32
    if ((mode & 077) == 0) return platform::make_private(file);
#endif
    std::error_code ec;
    std::filesystem::permissions(file, static_cast<std::filesystem::perms>(mode),
                                 std::filesystem::perm_options::replace, ec);
    return !ec;
}

// A file's protection: its mode bits as "0600" on POSIX. On Windows, where
// the access list decides, "0600" for a file only the user may get at,
// otherwise what lets others in.
inline std::string file_protection(const std::filesystem::path& file) {
#ifdef _WIN32
    std::string detail;
    const auto privacy = platform::file_privacy(file, detail);
    return privacy == platform::Privacy::Private ? "0600" : "not private: " + detail;
#else
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
#endif
}

}  // namespace quillet::testing
