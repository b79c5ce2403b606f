#include <windows.h>

#include "platform/system.h"

namespace quillet::platform {

bool restrict_to_first_processor() {
    return SetProcessAffinityMask(GetCurrentProcess(), 1) != 0;
}

bool running_as_root() {
    return false;
}

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

}  // namespace quillet::platform
