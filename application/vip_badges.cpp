#include "application/vip_badges.h"

#include <array>
#include <cstddef>

// The badges' PNG bytes, made at build time from ui/pictures/vip0.png ..
// vip6.png (scripts/make-pictures draws them): see application/CMakeLists.txt.
#include "application/vip_badge_pictures.h"

namespace quillet {

namespace {

template <size_t N>
std::string_view bytes_of(const unsigned char (&a)[N]) {
    return {reinterpret_cast<const char*>(a), N};
}

}  // namespace

// 20 x 20 shields with the level digit: grey for none, then green, blue,
// purple, gold, orange and red.
std::string_view vip_badge_png(int level) {
    using namespace vip_badge_pictures;
    static const std::array<std::string_view, 7> badges = {
        bytes_of(kLevel0), bytes_of(kLevel1), bytes_of(kLevel2), bytes_of(kLevel3),
        bytes_of(kLevel4), bytes_of(kLevel5), bytes_of(kLevel6),
    };
    if (level < 0 || level >= static_cast<int>(badges.size())) return {};
    return badges[static_cast<size_t>(level)];
}

}  // namespace quillet
