#pragma once
// One claim pass per account profile at a time, across processes: a lock
// file held for as long as the pass runs (flock on Linux, LockFileEx on
// Windows). The system lets go of it when its holder ends, however it ends,
// so a killed pass never leaves the profile locked.
#include <cstdint>
#include <filesystem>
#include <string>

namespace quillet::platform {

class ProfileLock {
  public:
    enum class Result {
        Taken,  // held until release() or the object goes
        Busy,   // another holder has it; holder_pid() names it when known
        Failed  // the file could not be made or locked (error says why)
    };

    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // Takes the lock of file (created when missing, the user's alone), never
    // waiting. Writes our process id into it for whoever finds it busy.
    Result try_lock(const std::filesystem::path& file, std::string& error);
    void release();
    bool held() const;
    // The process id written by the holder (0 when unknown); set by a Busy result.
    int64_t holder_pid() const { return holder_pid_; }

  private:
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE
    int64_t holder_pid_ = 0;
};

}  // namespace quillet::platform
