// The arena's weapon: a gun the player picks up. The pickup is a spinning
// pickup (a level object whose handler leaves the id of the character that
// reached it) that a match script's pickup pass (the bots' board in the
// script's data block) turns into the player's pending kind, the gun of
// kind 9, which B would draw.
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/weapon_fire.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/fire_effects/gun_fire.h"
#include "game/framework/level_objects.h"
#include "game/hud/script_conditions.h"
#include "game/kit.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/match_commands.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_vm.h"
#include "game/setpieces/pickups.h"
#include "support/level_builder.h"
#include "support/object_classes.h"
#include "support/script_images.h"
#include "support/test_cartridge.h"

namespace test {

namespace {

namespace tc = test_cart;
using game::vaddr;

// The script commands the match script issues: the command native of
// table A (native 1), the per-frame query of the script pass (table A's
// dispatcher 2: a character's state, here whether the room's first
// placement, the player, lives) and the match commands (dispatcher 3).
constexpr uint32_t command_native = 1;
constexpr uint32_t match_command_word = 0x3000;
constexpr int32_t make_board = 4, pickups_reset = 10, pickups_pass = 11;
constexpr uint32_t script_asset_dir = 20;
// The flag that leaves the pickup where the level puts it.
constexpr int32_t never_placed = 4;
constexpr int32_t respawn_ticks = 600;

// The pickup's growth, settling and shrinking, as fractions of its size a
// frame, and its settling wobble's start.
constexpr vaddr pickup_growth = 0x800A3308, pickup_wobble = 0x800A330C, pickup_settle = 0x800A3310;
constexpr vaddr pickup_shrink = 0x800A3318;

// The gun: the kind's animation speeds; the hand slots' matrix offsets and
// the shot's constants.
constexpr vaddr kind9_speeds = 0x800999A0, kind9_speeds_end = 0x800999B8;
constexpr vaddr hand_matrix_offsets = 0x800AAB00;
constexpr std::pair<vaddr, float> gun_floats[] = {
    {0x800AABF8, 0.0f},   // the aim's pitch offset
    {0x800AABFC, 0.01f},  // the least horizontal aim that gives a direction
    {0x800AAC00, 0.01f},  // the shot's time per unit of distance
    {0x800AAC04, 0.9f},   // the way from the muzzle to a recorded hit
    {0x800AAC10, 20.0f}, {0x800AAC14, 20.0f}, {0x800AAC18, 20.0f}, {0x800AAC1C, 20.0f},  // muzzle sprite sizes
    {0x800AAC20, 0.0f},   // its angle's base
};

// The hands' trails: the hands' muzzle points, and the
// puffs' rate (base and random share), damping, speed and the two floats of
// their look.
constexpr vaddr muzzle_points[] = {game::fn::gun_muzzle_world_point_0.address, game::fn::gun_muzzle_world_point_1.address};
constexpr std::pair<vaddr, float> trail_floats[] = {{0x800AB1FC, 0.5f}, {0x800AB200, 0.5f}, {0x800AB204, 0.9f},
                                                    {0x800AB20C, 0.2f}, {0x800AB210, 0.0f}, {0x800AB214, 1.0f}};

Bytes match_script() {
    namespace b = game::board;
    ScriptAssembler a;
    // Loaded with the room, it starts through its start flag on the first
    // pass after.
    a.set_id(tc::match_script | game::script_lists::no_room_entry);
    a.set_data_size(static_cast<uint16_t>(b::size));
    a.op(op_end);  // at load: nothing
    const auto command = [&](int32_t sub) {
        a.op(op_push, {imm(sub)});
        a.op(op_push, {imm(match_command_word)});
        a.op(op_call, {native(static_cast<int32_t>(command_native))});
    };
    // At its start: the board, one player, one pickup giving the
    // gun that stays where it stands; then the pickups' reset.
    a.set_entry(1, a.here());
    const std::pair<uint32_t, int32_t> fields[] = {{b::slot_count, 1},
                                                   {b::pickup_count, 1},
                                                   {b::pickup_object, tc::pickup_id},
                                                   {b::pickup_kind, tc::weapon_kind},
                                                   {b::pickup_flags, never_placed},
                                                   {b::respawn_ticks, respawn_ticks}};
    command(make_board);
    for (const auto& [field, value] : fields) a.op(op_move, {data(static_cast<int16_t>(field)), imm(value)});
    command(pickups_reset);
    a.op(op_end);
    // Every frame: the pickups' pass.
    a.set_entry(2, a.here());
    command(pickups_pass);
    a.op(op_end);
    return a.image();
}

} // namespace

std::vector<GunAnimation> gun_animations() {
    // The draw ends in the release cue (the held pose, the locks let go);
    // a shot's fire event comes once the blend into its animation is over
    // (a gun does not fire while its shooter's animations blend) and the
    // release at its end, so that Z held fires again.
    return {{tc::gun_held_animation, 1, {}},
            {tc::gun_draw_animation, 8, {{7.0f, tc::release_event_kind}}},
            {tc::gun_fire_animation, 10, {{5.0f, tc::fire_event_kind}, {9.0f, tc::release_event_kind}}},
            {tc::gun_put_away_animation, 8, {{7.0f, tc::release_event_kind}}}};
}

std::vector<uint16_t> arena_script_ids() { return {tc::match_script}; }

Bytes weapon_pickup_placement() {
    namespace op = game::object_placement;
    // No model of its own: the pickup is what its handler does.
    return Record(game::level_objects::placement_size)
        .u16(op::pos, static_cast<uint16_t>(tc::pickup_x))
        .u16(op::pos + 2, static_cast<uint16_t>(tc::floor_height + 40))
        .u16(op::pos + 4, static_cast<uint16_t>(tc::pickup_z))
        .u32(op::model, tc::pickup_model)
        .u32(op::type, game::fn::pickup_update.address)
        .f32(op::scale, 1.0f)
        .f32(op::scale + 4, 1.0f)
        .f32(op::scale + 8, 1.0f)
        .u8(op::id, tc::pickup_id);
}

void weapon_assets(AssetTreeBuilder& tree) { tree.set({script_asset_dir, tc::match_script}, AssetNode::plain(match_script())); }

void plant_weapon_data(uint8_t* rdram) {
    namespace sc = game::script_commands;
    // The gun's animation events: the shot of hand slot 0, and the release
    // cue (the held pose, the action and move locks let go).
    const std::pair<uint8_t, vaddr> handlers[] = {{tc::fire_event_kind, game::fn::func_1506FB60.address},
                                                  {tc::release_event_kind, game::fn::func_1506B268.address}};
    for (const auto& [kind, handler] : handlers) {
        game::write_u32(rdram, game::behaviour_frame::anim_event_handlers + 4 * kind, handler);
    }
    // The kind's animation speeds.
    for (vaddr a = kind9_speeds; a < kind9_speeds_end; a += 4) game::write_f32(rdram, a, 1.0f);
    // The hands: both the chest joint's matrix, the gun's points at its
    // origin; the shot's and the muzzle sprite's constants.
    for (uint32_t h = 0; h < 2; h++) game::write_u32(rdram, hand_matrix_offsets + 4 * h, 64 * tc::gun_hand_joint);
    for (const auto& [at, value] : gun_floats) game::write_f32(rdram, at, value);
    // Letting go of Z starts a trail at each hand: the trails' update
    // handler, their point getters (the hands' muzzles) and their puffs'
    // rates and motion.
    game::write_u32(rdram, game::simple_object_data::update_handlers + 4 * game::player_effect::update_handler,
                    game::fn::joint_trail_update.address);
    bind_simple_object_kind(rdram, game::player_effect::object_kind, game::fn::func_151D4C38.address);
    for (uint32_t h = 0; h < 2; h++) game::write_u32(rdram, game::bound_group_data::start_callbacks + 4 * h, muzzle_points[h]);
    for (const auto& [at, value] : trail_floats) game::write_f32(rdram, at, value);
    plant_weapon_effects(rdram);
    // What a shot does to the character it meets.
    namespace ae = game::attack_entry;
    const vaddr shot = game::attack_data::default_attacks + ae::size * tc::shot_attack;
    game::store(rdram, shot, ae::kind, tc::shot_reaction);
    game::store(rdram, shot, ae::damage, 1);
    game::write_u32(rdram, game::script_vm::natives + 4 * command_native, game::fn::script_native_command_a.address);
    game::write_u32(rdram, sc::table_a + 4, game::fn::func_15099C14.address);
    game::write_u32(rdram, sc::table_a + 8, game::fn::script_command_misc.address);
    game::write_f32(rdram, pickup_growth, 0.1f);
    game::write_f32(rdram, pickup_wobble, 0.0f);
    game::write_f32(rdram, pickup_settle, 0.1f);
    game::write_f32(rdram, pickup_shrink, 0.1f);
}

} // namespace test
