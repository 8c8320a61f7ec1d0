// The way from the first room of play into the second and what the second
// starts when it is entered: room 1's entrance is a warp volume on the line
// the player walks from the start; room 2 has a start point of its own for
// that entrance and level entities whose set-up starts lit props, area
// emitters of sprites with a dynamic light each, through the game's own
// entity set-up tables, which the game data here fills for that one kind.
#include <array>
#include <numbers>

#include "game/attach_effects/puffs.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/entity_setup.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_emitters.h"
#include "support/level_builder.h"
#include "support/object_classes.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;
using game::vaddr;

constexpr uint32_t flicker_kind = 2;
constexpr uint32_t area_spawn_handler = 1;

Bytes start_point(int16_t x, int16_t z, uint8_t facing) {
    return Record(24)
        .u16(0, static_cast<uint16_t>(x))
        .u16(2, static_cast<uint16_t>(tc::floor_height))
        .u16(4, static_cast<uint16_t>(z))
        .u8(7, facing);
}

} // namespace

// A level entity record: a volume standing on (x, y, z).
Bytes level_entity_record(int16_t x, int16_t y, int16_t z, int16_t radius, int16_t height, uint8_t kind, uint8_t flags,
             uint8_t sub_kind, uint32_t param_a, uint32_t param_b) {
    return Record(52)
        .u16(0x00, static_cast<uint16_t>(x))
        .u16(0x02, static_cast<uint16_t>(y))
        .u16(0x04, static_cast<uint16_t>(z))
        .u16(0x06, static_cast<uint16_t>(radius))
        .u16(0x08, static_cast<uint16_t>(height))
        .u8(0x15, static_cast<uint32_t>(kind << 2) | game::level_entity::upright_cylinder)
        .u8(0x16, flags)
        .u8(0x17, sub_kind)
        .u32(0x18, param_a)
        .u32(0x1C, param_b);
}

void rooms_level(LevelBuilder& level) {
    // Room 1: the entrance, an upright cylinder standing below the floor so
    // that a player on the floor is strictly inside its height, its sub-kind
    // the room it leads to and parameter A the entrance there; and the
    // arena's entrance, off the walk's line.
    level.room_table(tc::play_room, RoomTable::entities,
                     concat({level_entity_record(tc::entrance_x, 0, tc::entrance_z, tc::entrance_radius, tc::entrance_height,
                                                 tc::warp_kind, 0, tc::next_room, tc::next_entrance, 0),
                             arena_entrance()}));
    // Room 2: entrance 0 where room 1 starts, entrance 1 (the one room 1's
    // entrance names) elsewhere, so that where the player lands tells which
    // was taken.
    level.room_table(tc::next_room, RoomTable::starts,
                     concat({start_point(tc::start_x, tc::start_z, tc::start_facing),
                             start_point(tc::next_start_x, tc::next_start_z, tc::next_start_facing)}));
    // Its lit props: parameter A's bit 0x04 asks for a light and its bit
    // 0x02 (inverted) for sprites dropped on the floor the collision finds;
    // the low byte of parameter B is the lit prop kind. They are left out
    // of the players' trigger pass (flag 0x04).
    std::vector<Bytes> props;
    for (const auto& [x, z] : tc::lit_props) {
        props.push_back(level_entity_record(x, tc::floor_height, z, tc::lit_prop_radius, 300, tc::lit_prop_entity_kind, 0x04, 0,
                               0x04 | 0x02, tc::lit_prop_kind));
    }
    level.room_table(tc::next_room, RoomTable::entities, concat(props));
}

void plant_rooms_data(uint8_t* rdram) {
    namespace ad = game::area_emitter_data;
    namespace sd = game::simple_object_data;
    namespace so = game::simple_object;
    namespace ae = game::area_emitter;
    namespace lp = game::light_presets;
    // The level entity pass hands entities of the lit prop kind to the lit
    // prop set-up; every other kind has no set-up.
    game::write_u32(rdram, game::level_entity_tables::kind_init + 4 * tc::lit_prop_entity_kind, game::fn::entity_setup_lit_prop.address);
    // The lowest height the sprites' floor search goes to.
    game::write_f32(rdram, game::level_entity_setup::lit_prop_scale, 0.0f);
    // The area emitter is a simple object (class 35) of kind 34 whose update
    // handler 37 is the emitter's update; spawn handler 1 drops sprites.
    bind_class_routines(rdram, so::object_class, simple_object_class_routines);
    // Retired objects (class 1) go back to the heap at the next update pass.
    bind_class_routines(rdram, game::object_data::retired_class, {.update = game::fn::object_unlink_free.address});
    game::write_u32(rdram, sd::update_handlers + 4 * ae::update_handler, game::fn::area_emitter_update.address);
    bind_simple_object_kind(rdram, ae::kind, game::fn::area_emitter_message.address);
    game::write_u32(rdram, ad::spawn_handlers + 4 * area_spawn_handler, game::fn::area_spawn_sprite.address);
    game::write_f32(rdram, ad::contact_start_height, -9999.0f);
    game::write_f32(rdram, ad::circle_area, std::numbers::pi_v<float>);
    game::write_f32(rdram, game::behaviour_entity_data::footprint_round, std::numbers::pi_v<float>);
    // The lit prop kind: a steady rate of about a sprite every few frames
    // over a cylinder of the props' radius, a warm light of flicker curve 0.
    // Its sprite parameters lie in the room the unused last kinds leave.
    const vaddr kind = ad::lit_prop_kinds + ad::lit_prop_kind_size * tc::lit_prop_kind;
    const vaddr sprite = ad::lit_prop_kinds + ad::lit_prop_kind_size * 6;
    game::write_f32(rdram, kind, 3.0e-6f);
    game::write_f32(rdram, kind + 4, 0.0f);
    for (uint32_t i = 0; i < 3; i++) game::write_u8(rdram, kind + 8 + i, tc::lit_prop_light[i]);
    game::write_u8(rdram, kind + 0x0B, 0);
    game::write_u8(rdram, kind + 0x0C, 0);
    game::write_u32(rdram, kind + 0x10, sprite);
    const float sizes[4] = {40.0f, 40.0f, 20.0f, 20.0f};
    for (uint32_t i = 0; i < 4; i++) game::write_f32(rdram, sprite + 4 * i, sizes[i]);
    const int16_t halves[8] = {40, 20, 0, 0, 200, 55, 10, 20};  // life, tail value, alpha, fade window and step
    for (uint32_t i = 0; i < 8; i++) game::write_u16(rdram, sprite + 0x10 + 2 * i, static_cast<uint16_t>(halves[i]));
    // The props' puffs (handler kinds the emitter's sprite drop names):
    // drifting with their trailing point (33), flickering (35, and 36 in
    // their second, fading life, which their expiry (2) starts), drawn as
    // upright billboards (vertex kind 28).
    namespace sfx = game::sprite_data;
    for (const auto& [entry, routine] : {std::pair{sfx::motion_handlers + 4 * 33, game::fn::puff_move_trail.address},
                                         {sfx::motion2_handlers + 4 * 35, game::fn::puff_flicker_handler_a.address},
                                         {sfx::motion2_handlers + 4 * 36, game::fn::puff_flicker_handler_b.address},
                                         {sfx::end_handlers + 4 * 2, game::fn::puff_second_phase.address},
                                         {sfx::vertex_builders + 4 * 28, game::fn::sprite_quad_upright_std.address}}) {
        game::write_u32(rdram, entry, routine);
    }
    // Their flicker: sizes from 0.8 to 1.2 of the drop's (the second height
    // spread 0.2), eased a fifth of the way each frame; the animation speed
    // (16.16 frames a tick) about a quarter of a frame.
    namespace pd = game::puff_data;
    for (const auto& [at, value] :
         {std::pair{pd::size_x_base, 0.8f}, {pd::size_x_spread, 0.4f}, {pd::size_x_target, 1.0f}, {pd::size_y_base, 0.8f},
          {pd::size_y_spread, 0.4f}, {pd::size_y_spread_b, 0.2f}, {pd::size_y_target, 1.0f}, {pd::size_x_easing, 0.2f},
          {pd::size_y_easing, 0.2f}, {pd::speed_easing, 0.2f}, {pd::speed_start, 16384.0f}, {pd::speed_base, 12288.0f},
          {pd::speed_spread, 8192.0f}}) {
        game::write_f32(rdram, at, value);
    }
    // Their lights flicker (controller kind 2) by curve 0: strengths (a
    // byte: a reach of sqrt(strength << 17)) about a middle, eased a fifth of
    // the way each frame toward targets drawn now and then.
    game::write_u32(rdram, game::light_tables::kind_table + 4 * flicker_kind, game::fn::light_kind_flicker.address);
    game::write_f32(rdram, lp::flicker_middle, 40.0f);
    game::write_f32(rdram, lp::flicker_low, 30.0f);
    game::write_f32(rdram, lp::flicker_high, 50.0f);
    game::write_f32(rdram, lp::smoothing_ex, 0.2f);
}

} // namespace test
