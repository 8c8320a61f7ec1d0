#include <gtest/gtest.h>

#include <vector>

#include "recomp/memory_map.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"

namespace memory_map_test {

namespace map = recomp::memory_map;
using MemoryMap = test::ConsoleFixture;

// The host writes display lists into 0x80F00000-0x80FFFFFF every frame:
// nothing else the runtime places above the game's RAM may lie there.
TEST_F(MemoryMap, RuntimeRegionsStayClearOfTheHostDisplayLists) {
    static_assert(map::game_ram_end <= map::patch_code_address);
    static_assert(map::patch_code_address < map::host_display_lists);
    static_assert(map::host_display_lists < map::host_display_lists_end);
    // Mod code starts there and the runtime heap right after the mods.
    static_assert(map::host_display_lists_end <= map::mod_code_base);

    // Patch code that would reach the host's lists is refused whole.
    std::vector<char> patch(map::host_display_lists - map::patch_code_address + 1, 0x11);
    recomp::overlays::register_patches(patch.data(), patch.size(), nullptr, 0);
    EXPECT_EQ(recomp::overlays::copy_patch_code(rdram, map::patch_code_address), 0u);
    recomp::overlays::register_patches(nullptr, 0, nullptr, 0);
}

} // namespace memory_map_test
