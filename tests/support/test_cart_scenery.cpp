// The arena's scenery, three level objects: a panel of one textured quad
// standing on the floor, whose flag word asks the object draw for the
// shared texture scroll offsets before its model (the arena's per-frame
// room routine steps those offsets, so its stripes flow); a lift, a
// textured box whose update handler steps it up and back down once a
// player stands on it; and a trap, a pad that the same room routine
// watches: a player standing on it is cut in half.
#include <array>

#include "game/behaviours/block2/room_scenery.h"
#include "game/framework/level_objects.h"
#include "game/framework/scene_hooks.h"
#include "game/gfx/scenery.h"
#include "game/kit.h"
#include "game/setpieces/platforms.h"
#include "support/level_builder.h"
#include "support/sprites.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;
namespace op = game::object_placement;

constexpr uint32_t panel_texture_side = 16;

// A textured model's display list: the object's render mode (segment 8),
// its texture loaded whole, tile 0 wrapping every 16 texels both ways (the
// panel's sized by the scroll commands the draw puts before the list, the
// lift's by its own), the texture modulated by the vertices' shade without
// lighting, its vertices from the object's copy (segment 1) and its
// triangles (TRI2 commands).
std::vector<Command> textured_list(uint32_t texture, bool sized, uint32_t vertices, const std::vector<Command>& triangles) {
    std::vector<Command> list = {
        {0xDE000000, 0x08000000},
        {0xD7000002, 0xFFFFFFFF},
        {0xFD100000, texture},
        {0xF5100000, 0x07000000},
        {0xE6000000, 0},
        {0xF3000000, 0x07000000 | (panel_texture_side * panel_texture_side - 1) << 12 | 0x200},
        {0xE7000000, 0},
        {0xF5100800, 0x00010040},
    };
    if (sized) list.push_back({0xF2000000, (panel_texture_side - 1) << 14 | (panel_texture_side - 1) << 2});
    list.push_back({0xFC121824, 0xFF33FFFF});
    list.push_back({0xD9FDFFFF, 0x00200005});
    list.push_back({0x01000000 | vertices << 12 | vertices << 1, 0x01000000});
    list.insert(list.end(), triangles.begin(), triangles.end());
    list.push_back(end_command);
    return list;
}

Model panel_model() {
    Model m;
    const int16_t w = tc::panel_half_width, h = tc::panel_height;
    m.vertices = {{static_cast<int16_t>(-w), 0, 0}, {w, 0, 0}, {w, h, 0}, {static_cast<int16_t>(-w), h, 0}};
    // Two turns of the texture across and up.
    constexpr int16_t span = 2 * panel_texture_side * 32;
    m.st = {{0, span}, {span, span}, {span, 0}, {0, 0}};
    m.colours.assign(4, {0xFF, 0xFF, 0xFF, 0xFF});
    m.commands = textured_list(tc::panel_texture, false, 4, {{0x06000204, 0x00000406}});
    return m;
}

// A box standing on its middle (the lift, the trap): its top and four
// sides, each a quad of its own vertices (four a face, the texture once
// across it), brightest on top.
Model box_model(uint32_t texture, int16_t w, int16_t h) {
    Model m;
    m.vertices.clear();
    const auto n = [](int16_t v) { return static_cast<int16_t>(-v); };
    const std::array<std::array<std::array<int16_t, 3>, 4>, 5> faces = {{
        {{{n(w), h, w}, {w, h, w}, {w, h, n(w)}, {n(w), h, n(w)}}},  // top
        {{{n(w), 0, w}, {w, 0, w}, {w, h, w}, {n(w), h, w}}},        // +z
        {{{w, 0, n(w)}, {n(w), 0, n(w)}, {n(w), h, n(w)}, {w, h, n(w)}}},
        {{{w, 0, w}, {w, 0, n(w)}, {w, h, n(w)}, {w, h, w}}},        // +x
        {{{n(w), 0, n(w)}, {n(w), 0, w}, {n(w), h, w}, {n(w), h, n(w)}}},
    }};
    constexpr int16_t span = panel_texture_side * 32;
    std::vector<Command> triangles;
    for (uint32_t f = 0; f < faces.size(); f++) {
        const uint8_t shade = f == 0 ? 255 : 200;
        for (const auto& corner : faces[f]) m.vertices.push_back(corner);
        m.st.insert(m.st.end(), {{0, span}, {span, span}, {span, 0}, {0, 0}});
        m.colours.insert(m.colours.end(), 4, {shade, shade, shade, 0xFF});
        const uint32_t v = 8 * f;  // vertex indices times two
        triangles.push_back({0x06000000 | v << 16 | (v + 2) << 8 | (v + 4), v << 16 | (v + 4) << 8 | (v + 6)});
    }
    m.commands = textured_list(texture, true, static_cast<uint32_t>(m.vertices.size()), triangles);
    return m;
}

// Diagonal stripes four texels wide, so that a scroll along either axis
// moves them; or a checker of four-texel squares.
Bytes pattern(bool stripes, const std::array<uint8_t, 3>& a, const std::array<uint8_t, 3>& b) {
    return texels16(panel_texture_side, panel_texture_side, [&](uint32_t x, uint32_t y) {
        const bool second = stripes ? ((x + y) / 4) % 2 != 0 : (x / 4 + y / 4) % 2 != 0;
        return second ? rgba16(b) : rgba16(a);
    });
}

} // namespace

std::vector<Bytes> scenery_level(LevelBuilder& level) {
    // A placement on the floor at (x, z) of its model, at its own scale.
    const auto placed = [](int16_t x, int16_t z, uint32_t model) {
        Record r(game::level_objects::placement_size);
        r.u16(op::pos, static_cast<uint16_t>(x))
            .u16(op::pos + 2, static_cast<uint16_t>(tc::floor_height))
            .u16(op::pos + 4, static_cast<uint16_t>(z))
            .u32(op::model, model);
        for (uint32_t k = 0; k < 3; k++) r.f32(op::scale + 4 * k, 1.0f);
        return r;
    };
    level.model(tc::panel_model, panel_model());
    // Of the room's second list, which takes its look from the model's
    // parameters (planted below).
    level.room_table(tc::arena_room, RoomTable::second_objects, placed(tc::panel_x, tc::panel_z, tc::panel_model));
    // The lift, of the first list, which takes its update handler (a type
    // above the type table's range is the handler itself), its parameter
    // word and its look from the placement: drawn and solid.
    level.model(tc::lift_model, box_model(tc::lift_texture, tc::lift_half_side, tc::lift_height));
    Record lift = placed(tc::lift_x, tc::lift_z, tc::lift_model);
    lift.u32(op::type, game::fn::step_lift_update.address)
        .u32(op::params, static_cast<uint16_t>(tc::lift_target) | uint32_t{tc::lift_steps} << 16 | uint32_t{tc::lift_pause} << 24)
        .u8(op::collision, game::dbobj::drawable);
    // The trap, of the first list too: a low pad without a handler, whose
    // id is one of those the arena's per-frame room routine watches; a
    // player standing on it marks it touched.
    level.model(tc::trap_model, box_model(tc::trap_texture, tc::trap_half_side, tc::trap_height));
    Record trap = placed(tc::trap_x, tc::trap_z, tc::trap_model);
    trap.u8(op::collision, game::dbobj::drawable).u8(op::id, tc::trap_id);
    return {lift, trap};
}

void scenery_textures(std::vector<std::optional<Bytes>>& bank) {
    bank.at(tc::panel_texture) = pattern(true, tc::panel_colour_a, tc::panel_colour_b);
    bank.at(tc::lift_texture) = pattern(false, tc::lift_colour_a, tc::lift_colour_b);
    bank.at(tc::trap_texture) = pattern(false, tc::trap_colour_a, tc::trap_colour_b);
}

void plant_scenery_data(uint8_t* rdram) {
    // The panel's model parameters: its half height and radius, drawn (at
    // the view's far distance) and drawn with the scroll offsets.
    const game::vaddr params = game::level_objects::model_params + 12 * tc::panel_model;
    game::write_u16(rdram, params + 2, tc::panel_height / 2);
    game::write_u16(rdram, params + 4, tc::panel_height);
    game::write_u8(rdram, params + 8, game::dbobj::drawable);
    game::write_u16(rdram, params + 0x0A, game::dbobj::scroll_texture);
    game::write_u32(rdram, game::scene_state::level_frame_routines + 4 * tc::arena_frame_routine, game::fn::hazard_room_update.address);
    // The level objects' render modes (segment 8 of their draws): opaque
    // and depth-tested in one cycle; the fading one blends over what is
    // drawn.
    const std::pair<game::vaddr, uint32_t> modes[] = {{game::scenery_state::opaque_render_block, 0x00552078},
                                                      {game::scenery_state::fading_render_block, 0x00504DD8}};
    for (const auto& [list, mode] : modes) plant_render_mode(rdram, list, mode);
}

} // namespace test
