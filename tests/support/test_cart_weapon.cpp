// The arena's weapon: a gun the player picks up. The pickup is a spinning
// pickup (a level object whose handler leaves the id of the character that
// reached it) that a match script's pickup pass (the bots' board in the
// script's data block) turns into the player's pending kind, the gun of
// kind 9, which B would draw.
#include <vector>

#include "game/framework/level_objects.h"
#include "game/kit.h"
#include "game/scripting/bot_board.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "game/scripting/script_vm.h"
#include "support/level_builder.h"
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
constexpr vaddr script_native_command_a = 0x150AE118;
constexpr vaddr character_state_query = 0x15099C14, match_commands = 0x1509DFC4;
constexpr uint32_t match_command_word = 0x3000;
constexpr int32_t make_board = 4, pickups_reset = 10, pickups_pass = 11;
constexpr uint32_t script_asset_dir = 20;
// The pickup's handler, and the flag that leaves it where the level puts it.
constexpr vaddr spinning_pickup = 0x1511DF6C;
constexpr int32_t never_placed = 4;
constexpr int32_t respawn_ticks = 600;

// The pickup's growth, settling and shrinking, as fractions of its size a
// frame, and its settling wobble's start.
constexpr vaddr pickup_growth = 0x800A3308, pickup_wobble = 0x800A330C, pickup_settle = 0x800A3310;
constexpr vaddr pickup_shrink = 0x800A3318;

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

std::vector<uint16_t> arena_script_ids() { return {tc::match_script}; }

Bytes weapon_pickup_placement() {
    namespace op = game::object_placement;
    // No model of its own: the pickup is what its handler does.
    return Record(game::level_objects::placement_size)
        .u16(op::pos, static_cast<uint16_t>(tc::pickup_x))
        .u16(op::pos + 2, static_cast<uint16_t>(tc::floor_height + 40))
        .u16(op::pos + 4, static_cast<uint16_t>(tc::pickup_z))
        .u32(op::model, tc::pickup_model)
        .u32(op::type, spinning_pickup)
        .f32(op::scale, 1.0f)
        .f32(op::scale + 4, 1.0f)
        .f32(op::scale + 8, 1.0f)
        .u8(op::id, tc::pickup_id);
}

void weapon_assets(AssetTreeBuilder& tree) { tree.set({script_asset_dir, tc::match_script}, AssetNode::plain(match_script())); }

void plant_weapon_data(uint8_t* rdram) {
    namespace sc = game::script_commands;
    game::write_u32(rdram, game::script_vm::natives + 4 * command_native, script_native_command_a);
    game::write_u32(rdram, sc::table_a + 4, character_state_query);
    game::write_u32(rdram, sc::table_a + 8, match_commands);
    game::write_f32(rdram, pickup_growth, 0.1f);
    game::write_f32(rdram, pickup_wobble, 0.0f);
    game::write_f32(rdram, pickup_settle, 0.1f);
    game::write_f32(rdram, pickup_shrink, 0.1f);
}

} // namespace test
