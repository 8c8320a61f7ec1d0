// What the host's own parts need of the test cartridge to meet the running
// game: the cartridge code of the HUD's per-frame update, which a mod that
// hooks it has rebuilt with its hooks, and a texture on room 1's floor that
// a texture pack can replace.
#include "game/hud/hud_meters.h"
#include "support/level_builder.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

// Named apart: the cartridge's files are built as one unit.
namespace host_cart {

namespace tc = test_cart;

constexpr uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
constexpr uint32_t jal(uint32_t target) { return 3u << 26 | ((target >> 2) & 0x03FFFFFF); }
constexpr uint32_t sp = 29, ra = 31, nop = 0, return_to_caller = 0x03E00008;

// Texture coordinates of a corner: one copy of the texture over a tile.
constexpr int16_t texture_span = tc::floor_texture_size * 32;
constexpr int16_t texture_lift = 2;

} // namespace host_cart

using namespace host_cart;

std::pair<uint32_t, std::vector<uint32_t>> hud_update_code_words() {
    // Its return sits 8 bytes before its end, where the function tables put it.
    return {game::fn::hud_meters_update.address,
            {i_type(9, sp, sp, -24), i_type(0x2B, sp, ra, 20), jal(game::fn::hud_health_meter_update.address), nop, jal(game::fn::hud_bubbles_update.address), nop,
             jal(game::fn::hud_air_meter_update.address), nop, i_type(0x23, sp, ra, 20), nop, return_to_caller, i_type(9, sp, sp, 24)}};
}

Bytes floor_texels() {
    constexpr uint32_t n = tc::floor_texture_size, half = n / 2;
    return texels16(n, n, [&](uint32_t x, uint32_t y) {
        return ((x < half) == (y < half)) ? tc::floor_texel_light : tc::floor_texel_dark;
    });
}

GeometryGroup textured_floor(GeometryGroup floor) {
    constexpr uint32_t n = tc::floor_texture_size;
    // A 16-bit texture of n x n texels from the graphics bank (the room's
    // set-up loads it and puts its address in the command), loaded
    // as a block into tile 7 (its odd rows swapped as a block load swaps
    // them: each 8-byte group holds four equal texels, so the swap changes
    // nothing), drawn from tile 0 with point sampling and the texel's colour
    // alone.
    const uint32_t last_texel = n * n - 1, dxt = (2048 + n * 2 / 8 - 1) / (n * 2 / 8);
    const uint32_t line = n * 2 / 8, size = (n - 1) << 2;
    std::vector<Command> setup = {
        {0xE7000000, 0},
        // The whole upper other mode: one cycle, perspective correction,
        // point sampling, no palette, filtered texels (no colour
        // conversion).
        {0xE3000817, 0x00080C00},
        {0xFCFFFFFF, 0xFFFCF279},  // colour and alpha: the texel
        {0xD7000002, 0xFFFFFFFF},  // texturing on, tile 0, scale 1
        {0xFD100000, tc::floor_texture_asset},
        {0xF5100000, 0x07000000},
        {0xE6000000, 0},
        {0xF3000000, 0x07000000 | last_texel << 12 | dxt},
        {0xE7000000, 0},
        {0xF5100000 | line << 9, 4u << 14 | 4u << 4},
        {0xF2000000, size << 12 | size},
    };
    floor.commands.insert(floor.commands.begin(), setup.begin(), setup.end());
    // Each tile's four corners: x from its low side, z likewise; a little
    // above the floor the collision is built from, which the world list
    // draws first.
    for (size_t v = 0; v < floor.positions.size(); v++) {
        floor.positions[v][1] = static_cast<int16_t>(floor.positions[v][1] + texture_lift);
        const int16_t s = (v % 4 == 2 || v % 4 == 3) ? texture_span : 0;
        const int16_t t = (v % 4 == 1 || v % 4 == 2) ? texture_span : 0;
        floor.texture_coordinates.push_back({s, t});
    }
    return floor;
}

} // namespace test
