#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/folders.h"
#include "platform/profile_lock.h"

namespace quillet::platform {

namespace {

// The holder's id is written at the start of the file, padded to a fixed
// width; the byte locked lies past it, so that whoever finds the lock taken
// can still read the id (a locked range cannot be read by another handle).
constexpr DWORD kPidWidth = 20;
constexpr DWORD kLockedByte = 4096;

std::string error_text(DWORD code) {
    wchar_t* buf = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string text;
    if (buf != nullptr) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, buf, -1, nullptr, 0, nullptr, nullptr);
        if (n > 1) {
            text.resize(static_cast<size_t>(n - 1));
            WideCharToMultiByte(CP_UTF8, 0, buf, -1, text.data(), n, nullptr, nullptr);
        }
        LocalFree(buf);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

int64_t read_pid(HANDLE h) {
    char text[kPidWidth + 1] = {};
    OVERLAPPED at = {};
    DWORD got = 0;
    if (!ReadFile(h, text, kPidWidth, &got, &at) || got == 0) return 0;
    const long long pid = std::strtoll(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

HANDLE as_handle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

ProfileLock::~ProfileLock() {
    release();
}

ProfileLock::Result ProfileLock::try_lock(const std::filesystem::path& file, std::string& error) {
    release();
    holder_pid_ = 0;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Not inheritable (no security attributes): a child never keeps it.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error =
            "cannot open the lock file " + utf8_of_path(file) + ": " + error_text(GetLastError());
        return Result::Failed;
    }
    OVERLAPPED range = {};
    range.Offset = kLockedByte;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        const DWORD why = GetLastError();
        if (why == ERROR_LOCK_VIOLATION || why == ERROR_IO_PENDING) {
            holder_pid_ = read_pid(h);
            CloseHandle(h);
            return Result::Busy;
        }
        CloseHandle(h);
        error = "cannot lock " + utf8_of_path(file) + ": " + error_text(why);
        return Result::Failed;
    }
    std::string text = std::to_string(GetCurrentProcessId());
    text.resize(kPidWidth, ' ');
    OVERLAPPED at = {};
    DWORD written = 0;
    // The id is a courtesy to whoever finds the lock taken: a failed write costs nothing.
    WriteFile(h, text.data(), kPidWidth, &written, &at);
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return Result::Taken;
}

void ProfileLock::release() {
    if (handle_ == -1) return;
    const HANDLE h = as_handle(handle_);
    OVERLAPPED range = {};
    range.Offset = kLockedByte;
    UnlockFileEx(h, 0, 1, 0, &range);
    CloseHandle(h);  // would let go of the lock anyway
    handle_ = -1;
}

bool ProfileLock::held() const {
    return handle_ != -1;
}

}  // namespace quillet::platform
