#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/profile_lock.h"

namespace quillet::platform {

namespace {

// The holder's id, padded to a fixed width so that a shorter id never leaves
// digits of a longer one behind.
constexpr size_t kPidWidth = 20;

int64_t read_pid(int fd) {
    char text[kPidWidth + 1] = {};
    const ssize_t n = ::pread(fd, text, kPidWidth, 0);
    if (n <= 0) return 0;
    const long long pid = std::strtoll(text, nullptr, 10);
    return pid > 0 ? pid : 0;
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
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + utf8_of_path(file) + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            holder_pid_ = read_pid(fd);
            ::close(fd);
            return Result::Busy;
        }
        ::close(fd);
        error = "cannot lock " + utf8_of_path(file) + ": " + std::strerror(why);
        return Result::Failed;
    }
    std::string text = std::to_string(::getpid());
    text.resize(kPidWidth, ' ');
    // The id is a courtesy to whoever finds the lock taken: a failed write costs nothing.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), kPidWidth, 0);
    handle_ = fd;
    return Result::Taken;
}

void ProfileLock::release() {
    if (handle_ < 0) return;
    ::close(static_cast<int>(handle_));  // lets go of the lock
    handle_ = -1;
}

bool ProfileLock::held() const {
    return handle_ >= 0;
}

}  // namespace quillet::platform
