#pragma once
// The exit status in what std::system() and pclose() return: a wait status
// on POSIX, the program's own exit code on Windows.
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace quillet::testing {

inline int exit_status_of(int raw) {
#ifdef _WIN32
    return raw;
#else
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

}  // namespace quillet::testing
