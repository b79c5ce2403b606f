#include "platform/profile_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/folders.h"

namespace quillet::platform {
namespace {

namespace fs = std::filesystem;

// Two holders of one profile's lock: each open of the file is a holder of its
// own (as another process's would be), so the second finds it taken.
TEST(ProfileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    const fs::path dir =
        fs::temp_directory_path() / ("quillet-lock-" + std::to_string(process_id()));
    fs::remove_all(dir);
    const fs::path file = dir / "locks" / "main.lock";  // its folder is made
    std::string error;

    ProfileLock first;
    ASSERT_EQ(first.try_lock(file, error), ProfileLock::Result::Taken) << error;
    EXPECT_TRUE(first.held());
    {
        ProfileLock second;
        EXPECT_EQ(second.try_lock(file, error), ProfileLock::Result::Busy);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.holder_pid(), process_id());
        // Another profile is another lock.
        ProfileLock other;
        EXPECT_EQ(other.try_lock(dir / "locks" / "alt.lock", error), ProfileLock::Result::Taken);
    }
    first.release();
    EXPECT_FALSE(first.held());
    ProfileLock third;
    EXPECT_EQ(third.try_lock(file, error), ProfileLock::Result::Taken) << error;
    third.release();

    // A folder where the file should be is a failure, not a lock.
    fs::create_directories(dir / "locks" / "dir.lock");
    ProfileLock broken;
    EXPECT_EQ(broken.try_lock(dir / "locks" / "dir.lock", error), ProfileLock::Result::Failed);
    EXPECT_NE(error.find("dir.lock"), std::string::npos) << error;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quillet::platform
