// The arena's scenery: a level object of the room's first list, a panel of
// one textured quad standing on the floor, whose flag word asks the object
// draw for the shared texture scroll offsets before its model; the arena's
// per-frame room routine steps those offsets, so its stripes flow.
#include <array>

#include "game/framework/level_objects.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/scenery.h"
#include "game/kit.h"
#include "support/level_builder.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;
namespace op = game::object_placement;

// The room routine that steps the scroll offsets at the arena's rates.
constexpr game::vaddr hazard_room_update = 0x150D0E90;
constexpr uint32_t panel_texture_side = 16;

// The panel's display list: the object's render mode (segment 8), its
// texture loaded whole, tile 0 wrapping every 16 texels both ways and
// sized by the scroll commands the draw puts before the list, the texture
// modulated by the vertices' shade without lighting, its quad from the
// object's vertex copy (segment 1).
std::vector<Command> panel_list() {
    return {
        {0xDE000000, 0x08000000},
        {0xD7000002, 0xFFFFFFFF},
        {0xFD100000, tc::panel_texture},
        {0xF5100000, 0x07000000},
        {0xE6000000, 0},
        {0xF3000000, 0x07000000 | (panel_texture_side * panel_texture_side - 1) << 12 | 0x200},
        {0xE7000000, 0},
        {0xF5100800, 0x00010040},
        {0xFC121824, 0xFF33FFFF},
        {0xD9FDFFFF, 0x00200005},
        {0x01004008, 0x01000000},
        {0x06000204, 0x00000406},
        end_command,
    };
}

Model panel_model() {
    Model m;
    const int16_t w = tc::panel_half_width, h = tc::panel_height;
    m.vertices = {{static_cast<int16_t>(-w), 0, 0}, {w, 0, 0}, {w, h, 0}, {static_cast<int16_t>(-w), h, 0}};
    // Two turns of the texture across and up.
    constexpr int16_t span = 2 * panel_texture_side * 32;
    m.st = {{0, span}, {span, span}, {span, 0}, {0, 0}};
    m.colours.assign(4, {0xFF, 0xFF, 0xFF, 0xFF});
    m.commands = panel_list();
    return m;
}

constexpr uint16_t rgba16(const std::array<uint8_t, 3>& c) {
    return static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 3) << 6 | (c[2] >> 3) << 1 | 1);
}

// Diagonal stripes four texels wide, so that a scroll along either axis
// moves them.
Bytes stripes() {
    Bytes out;
    for (uint32_t y = 0; y < panel_texture_side; y++) {
        for (uint32_t x = 0; x < panel_texture_side; x++) {
            const uint16_t c = ((x + y) / 4) % 2 != 0 ? rgba16(tc::panel_colour_b) : rgba16(tc::panel_colour_a);
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c));
        }
    }
    return out;
}

} // namespace

void scenery_level(LevelBuilder& level) {
    level.model(tc::panel_model, panel_model());
    // Of the room's second list, which takes its look from the model's
    // parameters (planted below).
    Record panel(game::level_objects::placement_size);
    panel.u16(op::pos, static_cast<uint16_t>(tc::panel_x))
        .u16(op::pos + 2, static_cast<uint16_t>(tc::floor_height))
        .u16(op::pos + 4, static_cast<uint16_t>(tc::panel_z))
        .u32(op::model, tc::panel_model);
    for (uint32_t k = 0; k < 3; k++) panel.f32(op::scale + 4 * k, 1.0f);
    level.room_table(tc::arena_room, RoomTable::second_objects, panel);
}

void scenery_textures(std::vector<std::optional<Bytes>>& bank) { bank.at(tc::panel_texture) = stripes(); }

void plant_scenery_data(uint8_t* rdram) {
    // The panel's model parameters: its half height and radius, drawn (at
    // the view's far distance) and drawn with the scroll offsets.
    const game::vaddr params = game::level_objects::model_params + 12 * tc::panel_model;
    game::write_u16(rdram, params + 2, tc::panel_height / 2);
    game::write_u16(rdram, params + 4, tc::panel_height);
    game::write_u8(rdram, params + 8, game::dbobj::drawable);
    game::write_u16(rdram, params + 0x0A, game::dbobj::scroll_texture);
    game::write_u32(rdram, game::scene_state::level_frame_routines + 4 * tc::arena_frame_routine, hazard_room_update);
    // The level objects' render modes (segment 8 of their draws): opaque
    // and depth-tested in one cycle; the fading one blends over what is
    // drawn.
    const std::pair<game::vaddr, uint32_t> modes[] = {{game::scenery_state::opaque_render_block, 0x00552078},
                                                      {game::scenery_state::fading_render_block, 0x00504DD8}};
    for (const auto& [list, mode] : modes) plant_render_mode(rdram, list, mode);
}

} // namespace test
