// The character frame pass and its helpers.
#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/characters/texture_animation.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/standard_library.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/tank.h"
#include "game/characters/player_life.h"
#include "game/characters/talk.h"
#include "game/gfx/leaf_maths.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace frame_pass_data;
namespace cr = character_record;
namespace cf = character_frame;
namespace ps = player_state;

namespace {

inline constexpr uint32_t exempt_kind = 0x25;
inline constexpr uint32_t exempt_room = 0x33;
// Clears bits 13, 15, 16 and 20 of the state flags at the start of a character's update and leaves
// the others.
inline constexpr uint32_t cleared_state_flags = 0xFFEE5FFF;
inline constexpr uint32_t warp_check_flag = 1u << 22;
inline constexpr uint32_t kind_routine_off = 0x200;   // CharacterRecord +0x25C
inline constexpr uint32_t pad_ports = 4;
inline constexpr uint32_t carried_link = 3;           // DbObject link kind of a carried object

// DbObject fields.
inline constexpr uint32_t dbobj_pos = 0x10;           // three s16
inline constexpr uint32_t dbobj_holder = 0x4E;        // slot + 100, 0 none
inline constexpr uint32_t dbobj_flags = 0x4F;

// The stack frame of the passes: a zeroed controller record for players
// without a port.
namespace pass_frame {
inline constexpr uint32_t size = 0x38;
// A player slot past the four ports gets this record as current_pad, so reads find zeroes and
// writes through the pad land in the pass's own stack frame. It is usable only while that frame is
// open.
inline constexpr uint32_t empty_pad = 0x20;
inline constexpr int32_t pad_bytes = 6;
} // namespace pass_frame

void clear_empty_pad(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame) {
    fn::bzero(rdram, ctx, into(frame.at(pass_frame::empty_pad)), pass_frame::pad_bytes);
}

// Clamps before the cast, because converting an out-of-range float to an integer is undefined in
// C++. 3e9 gives INT32_MAX; NaN fails both comparisons and gives INT32_MIN.
int32_t truncate(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return v > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t players(uint8_t* rdram) { return read_s8(rdram, character_data::player_count); }
bool multiplayer(uint8_t* rdram) { return read_u8(rdram, cf::multiplayer_active) != 0; }

// Keeps the three forms of the frame length in step: 4 ticks give a time of 2.0 and an inverse of
// 0.5. Zero ticks give an inverse of 0 rather than a division by zero.
void set_frame_ticks(uint8_t* rdram, uint32_t ticks) {
    write_u32(rdram, cf::frame_ticks, ticks);
    const float time = static_cast<float>(ticks) * 0.5f;
    write_f32(rdram, cf::frame_time, time);
    write_f32(rdram, cf::frame_time_inverse, time == 0.0f ? 0.0f : 1.0f / time);
}

void select_pad(uint8_t* rdram, uint32_t slot, const StackFrame& frame) {
    const vaddr pad = slot < pad_ports ? read_u32(rdram, read_u32(rdram, pad_table) + 4 * slot) : frame.at(pass_frame::empty_pad);
    write_u32(rdram, current_pad, pad);
}

// The level info byte at the given offset is an index into the table, and 0 means no hook, so
// entry 0 is never called. A level without info has no hooks either.
void run_level_hook(uint8_t* rdram, recomp_context* ctx, uint32_t which, vaddr table, vaddr r) {
    const vaddr info = read_u32(rdram, level_info);
    if (info == 0) return;
    if (const uint8_t b = read_u8(rdram, info + which)) call_address(rdram, ctx, read_u32(rdram, table + 4 * b), r);
}

// A swing equal to the yaw_unset value means no swing is in force, and the plain yaw is used with
// its own scale. Without a camera the yaw is 0.
int32_t camera_yaw(uint8_t* rdram, vaddr camera) {
    if (camera == 0) return 0;
    const float swing = load(rdram, camera, camera_record::swing_yaw);
    if (swing == read_f32(rdram, yaw_unset)) return truncate(load(rdram, camera, camera_record::yaw) * read_f32(rdram, yaw_scale));
    return truncate(swing * read_f32(rdram, swing_yaw_scale));
}

// Adds a quarter turn in 16-bit units, lets it wrap, and reads the result as signed degrees from
// -180 up to but not including 180. Yaw 0 gives 90, 0xC000 gives 0 and 0x4000 gives -180.
float facing_of_yaw(uint16_t yaw) {
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(yaw + 0x4000))) * (360.0f / 65536.0f);
}

// Runs one record through its frame. The globals for the current slot, pad, camera yaw and frame
// factor are filled in before the level hook and the kind routine, which take only the record as
// an argument. Early returns leave out the rest, including the hook after.
void update_character(uint8_t* rdram, recomp_context* ctx, uint32_t s, const StackFrame& frame) {
    const vaddr r = character_of_slot(s);
    store(rdram, r, cr::stood_char, 0);
    store(rdram, r, cr::moved, 0);
    store(rdram, r, cr::state_flags, load(rdram, r, cr::state_flags) & cleared_state_flags);
    write_u8(rdram, character_data::current_slot, static_cast<uint8_t>(s));

    const bool is_player = load(rdram, r, cr::player) != cr::not_a_player;
    // Checked before the active flag, so an inactive record at or below its low height is still
    // removed. In multiplayer a player is not stopped here and goes on with the normal update.
    if (load(rdram, r, cr::pos[1]) <= static_cast<float>(load(rdram, r, cr::low_height))) {
        if (!is_player) {
            fn::char_remove(rdram, ctx, into(r), 0u);
            return;
        }
        if (!multiplayer(rdram)) {
            fn::player_lose_life(rdram, ctx, s);
            return;
        }
    }
    if (load(rdram, r, cr::active) == 0) return;

    write_u32(rdram, character_data::current_character, r);
    store(rdram, r, cr::update_count, load(rdram, r, cr::update_count) + 1);
    write_u8(rdram, char_update_slot, static_cast<uint8_t>(s + 1));
    write_u16(rdram, saved_frame_ticks, 0);
    uint32_t gate = 0;
    if (multiplayer(rdram)) {
        // The gate answers 0 to sit this pass out, 1 to run normally, and 2 to run with the frame
        // ticks raised by those skipped before. After 2 the real ticks must be put back further
        // down.
        gate = U32(fn::player_update_gate(rdram, ctx, ptr(r)));
        if (gate == 0) return;
    }
    const bool player_slot = static_cast<int32_t>(s) < players(rdram);
    if (player_slot) {
        if (const vaddr state = load(rdram, r, cr::player_state)) {
            // Read after the gate, so ticks caught up from a skipped pass are counted too. The
            // countdown stops at 0.
            const int32_t left = load(rdram, state, ps::aimed_at_countdown) - read_s32(rdram, cf::frame_ticks);
            store(rdram, state, ps::aimed_at_countdown, std::max(left, 0));
            store(rdram, state, ps::frame_mark, 0);
        }
        select_pad(rdram, s, frame);
    }
    write_u32(rdram, camera_yaw16, static_cast<uint32_t>(camera_yaw(rdram, load(rdram, r, cr::camera))));
    if (is_player) fn::func_150A11C4(rdram, ctx, into(r));
    else if (load(rdram, r, cr::flags) & warp_check_flag) fn::char_warp_zones_check(rdram, ctx, into(r));

    // Taken after the warp and player checks above, so a position change made there does not count
    // as movement. The local copy serves the moved test at the end, whatever happens to prev_pos
    // meanwhile.
    float start[3];
    for (uint32_t i = 0; i < 3; i++) {
        start[i] = load(rdram, r, cr::pos[i]);
        store(rdram, r, cr::prev_pos[i], start[i]);
    }
    uint8_t floor = (load(rdram, r, cr::floor_word) >> 28) & 7;
    // Limits how far one long frame can advance a character. With a frame time of 3 and an
    // animation speed of 1, the usual cap gives a factor of 2 and a step of 200; multiplayer with
    // option 0x100 allows a time of up to 5.
    const float cap = multiplayer(rdram) && (read_u16(rdram, cf::play_options) & 0x100) ? 5.0f : 2.0f;
    const float factor = load(rdram, r, cr::anim_speed) * std::min(read_f32(rdram, cf::frame_time), cap);
    write_f32(rdram, turning_data::frame_factor, factor);
    write_u16(rdram, turning_data::frame_step, static_cast<uint16_t>(truncate(factor * 100.0f)));
    if (floor >= 6) floor = 0;
    write_u8(rdram, floor_kind, floor);

    run_level_hook(rdram, ctx, level_hook_before, char_frame_routines, r);
    // Read after the hook, so a class the hook changed selects the new routine. A zero table entry
    // means the kind has no routine.
    const uint32_t kind = load(rdram, r, cr::class_word);
    if ((load(rdram, r, cr::alert_flags) & kind_routine_off) == 0) {
        if (const vaddr routine = read_u32(rdram, kind_routines + 4 * kind)) call_address(rdram, ctx, routine, r);
    }
    // A record its routines removed gets none of the steps after them.
    if (load(rdram, r, cr::class_word) != 0) {
        fn::char_expression_tick(rdram, ctx, into(r));
        // With both arguments 0 this neither drops nor releases: it moves a carried object to the
        // position the routines have just given the character.
        fn::char_release_platform(rdram, ctx, into(r), 0u, 0u);
        if (player_slot && read_u8(rdram, stats_report_off) == 0) {
            fn::func_15085710(rdram, ctx, uint32_t{load(rdram, r, cr::player)}, 5u, uint32_t{load(rdram, r, cr::life)});
        }
    }
    store(rdram, r, cr::anim_blend, 1);
    // Puts the shared frame length back before the next slot is updated; otherwise later
    // characters would run with this player's caught-up ticks. It sits outside the test above so
    // that a removed record restores it too.
    if (gate == 2) set_frame_ticks(rdram, read_u16(rdram, saved_frame_ticks));
    for (uint32_t i = 0; i < 3; i++) {
        if (load(rdram, r, cr::pos[i]) != start[i]) store(rdram, r, cr::moved, 1);
    }
    run_level_hook(rdram, ctx, level_hook_after, hooks_after, r);
}

} // namespace

// Drives one pass: counters, spawning, then the slots in order, then the hang marks and the shared
// animation and dialogue steps. Spawning comes before the loop, so a record placed in a searched
// slot is updated in the same pass. Hang marks follow the loop because they depend on the ledge
// state the updates leave behind.
RECOMP_FUNC void player_frame_update(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, pass_frame::size);
    clear_empty_pad(rdram, ctx, frame);
    write_u8(rdram, pass_byte, 0);
    write_u32(rdram, char_update_count, read_u32(rdram, char_update_count) + 1);
    write_u32(rdram, tick_counter, read_u32(rdram, tick_counter) + read_u8(rdram, cf::frame_ticks8));
    write_u8(rdram, character_data::current_slot, 0);
    write_u32(rdram, input_block_flags, 0);
    fn::room_spawn_placements(rdram, ctx, read_u32(rdram, current_room), 0u, 0u);
    // Flips between 0 and 1 once per pass; player_update_gate compares it with the low bit of the
    // player number.
    write_u8(rdram, update_parity, read_u8(rdram, update_parity) ^ 1);

    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        if (load(rdram, character_of_slot(s), cr::class_word) != 0) update_character(rdram, ctx, s, frame);
    }

    const vaddr objects = read_u32(rdram, dbobjs);
    const vaddr masks = read_u32(rdram, dbobj_hang_masks);
    for (int32_t s = 0; s < players(rdram) && s < static_cast<int32_t>(character_data::searched_slots); s++) {
        const vaddr r = character_of_slot(static_cast<uint32_t>(s));
        const vaddr state = load(rdram, r, cr::player_state);
        if (load(rdram, r, cr::class_word) == 0 || state == 0) continue;
        if (load(rdram, r, cr::ledge_state) != 0) {
            // Mark the object the player hangs from.
            const uint16_t q = s < static_cast<int32_t>(pad_ports) ? read_u16(rdram, hang_objects + 2 * s) : 0;
            if (q != 0 && objects != 0) {
                // hang_objects holds object numbers counted from 1, with 0 for none, so 1 is the
                // first object. The mask word has one bit per player: slot 2 sets 4, beside the
                // bits of others on the same object.
                const vaddr object = objects + dbobj::size * (q - 1u);
                write_u8(rdram, object + dbobj_flags, read_u8(rdram, object + dbobj_flags) | 0x84);
                if (masks != 0) write_u32(rdram, masks + 4 * (q - 1u), read_u32(rdram, masks + 4 * (q - 1u)) | (1u << s));
            }
            // Renewed to 5 while the player hangs, then lowered by one per pass, so the mark
            // outlasts the hang by a few passes.
            store(rdram, state, ps::hang_mark, 5);
        } else if (const uint8_t mark = load(rdram, state, ps::hang_mark)) {
            store(rdram, state, ps::hang_mark, mark - 1);
        }
    }
    fn::char_texture_anim_update(rdram, ctx);
    fn::talk_dialogue_watch(rdram, ctx);
    // Leaves the shared pointers on slot 0 instead of the last character updated.
    write_u32(rdram, character_data::current_character, character_of_slot(0));
    write_u8(rdram, character_data::current_slot, 0);
    write_u8(rdram, char_update_slot, 0);
}

// Lets multiplayer players update on alternate passes without losing time. With 2 ticks a pass,
// player 1 stores 2 and gets 0 while the parity is 0; when it turns 1, the frame is set to 4 ticks
// and the answer is 2. A record without a player state gets the preset 1.
RECOMP_FUNC void player_update_gate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const vaddr p = load(rdram, r, cr::player_state);
    ctx->r2 = 1;
    if (p == 0) return;
    if (load(rdram, r, cr::joints) != 0 || read_u32(rdram, current_room) == exempt_room ||
        load(rdram, r, cr::class_word) == exempt_kind) {
        // A player exempted here runs on each pass, so leftover ticks are dropped rather than
        // added to a later frame.
        store(rdram, p, ps::skipped_ticks, 0);
        return;
    }
    const uint32_t ticks = read_u32(rdram, cf::frame_ticks);
    if (read_u8(rdram, update_parity) != (load(rdram, r, cr::player) & 1)) {
        // Alternate passes: the ticks of this one are caught up on the next.
        store(rdram, p, ps::skipped_ticks, load(rdram, p, ps::skipped_ticks) + ticks);
        ctx->r2 = 0;
        return;
    }
    if (const uint8_t skipped = load(rdram, p, ps::skipped_ticks)) {
        // The real ticks must be saved before set_frame_ticks overwrites them; update_character
        // restores them from here.
        write_u16(rdram, saved_frame_ticks, static_cast<uint16_t>(ticks));
        set_frame_ticks(rdram, ticks + skipped);
        store(rdram, p, ps::skipped_ticks, 0);
        ctx->r2 = 2;
    }
}

// Does nothing while scene_running is 1. The current slot, character and pad are set before the
// type test, so tank_sight_mark finds them pointing at its own record.
RECOMP_FUNC void chars_brain_pass(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, cf::scene_running) == 1) return;
    StackFrame frame(rdram, ctx, pass_frame::size);
    clear_empty_pad(rdram, ctx, frame);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr r = character_of_slot(s);
        if (load(rdram, r, cr::class_word) == 0) continue;
        write_u8(rdram, character_data::current_slot, static_cast<uint8_t>(s));
        write_u32(rdram, character_data::current_character, r);
        if (static_cast<int32_t>(s) < players(rdram)) select_pad(rdram, s, frame);
        const uint8_t type = load(rdram, r, cr::type);
        if (type == 40 || type == 119) fn::tank_sight_mark(rdram, ctx, into(r));
    }
}

// The platform word packs an object index in bits 0 to 11, a link kind in bits 12 to 14 and a flag
// in bit 15: 0x3005 is carried object 5, counted from 0. Unless release is asked for, a word with
// bit 15 set is left alone, even for a drop.
RECOMP_FUNC void char_release_platform(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const bool release = U32(ctx->r5) != 0;
    const bool drop = U32(ctx->r6) != 0;
    const uint16_t v = load(rdram, r, cr::platform);
    if (v == 0 || (!release && (v & 0x8000))) return;
    const uint32_t kind = (v >> 12) & 7;
    StackFrame frame(rdram, ctx, 0x28);
    if (kind == 0) fn::dbobj_link_resolve(rdram, ctx, v & 0x7FFFu, into(frame.at(0x18)));
    const vaddr objects = read_u32(rdram, dbobjs);
    if (kind != carried_link || objects == 0) return;
    const vaddr object = objects + dbobj::size * (v & 0xFFF);
    // A drop clears both ends of the link and wins when both arguments are set. A release further
    // down frees the object but keeps the platform word.
    if (drop) {
        write_u8(rdram, object + dbobj_holder, 0);
        store(rdram, r, cr::platform, 0);
        return;
    }
    write_u8(rdram, object + dbobj_holder, static_cast<uint8_t>(slot_of_character(r) + 100));
    if (release) {
        write_u8(rdram, object + dbobj_holder, 0);
        return;
    }
    // The object follows its carrier.
    write_u8(rdram, object + dbobj_flags, (read_u8(rdram, object + dbobj_flags) & ~0x60) | 0x20);
    const float y = load(rdram, r, cr::pos[1]) + static_cast<float>(load(rdram, r, cr::placement_value));
    // Coordinates are cut toward zero and stored as their low 16 bits, so -5.7 becomes -5, stored
    // as 0xFFFB.
    write_u16(rdram, object + dbobj_pos, static_cast<uint16_t>(truncate(load(rdram, r, cr::pos[0]))));
    write_u16(rdram, object + dbobj_pos + 2, static_cast<uint16_t>(truncate(y)));
    write_u16(rdram, object + dbobj_pos + 4, static_cast<uint16_t>(truncate(load(rdram, r, cr::pos[2]))));
}

// Neither the link nor the out pointer is read: links stay as they are.
// contract: 2 words -> v0
RECOMP_FUNC void dbobj_link_resolve(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

// Leaves the record and the registers untouched, as does char_update_idle_b.
RECOMP_FUNC void char_update_idle(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void char_update_idle_b(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void char_update_facing_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::facing, facing_of_yaw(load(rdram, c, cr::yaw)));
}

RECOMP_FUNC void char_update_facing_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::facing, facing_of_yaw(load(rdram, c, cr::yaw)));
}

RECOMP_FUNC void char_reset_to_anim0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Set to 100 again on each call, so the count cannot run down while this routine is repeated.
    store(rdram, c, cr::hit_immunity, 100);
    store(rdram, c, cr::facing, facing_of_yaw(load(rdram, c, cr::yaw)));
    StackFrame frame(rdram, ctx, 0x28);
    start_animation(rdram, ctx, fn::char_reset_to_anim0.address, c, {0});
}

// Position arrives as float bits in r5 to r7. The flag is a stack argument and is fetched before
// the local frame is opened, since it is found from the caller's stack pointer.
RECOMP_FUNC void sound_random_at(uint8_t* rdram, recomp_context* ctx) {
    const float x = bits_float(ctx->r5), y = bits_float(ctx->r6), z = bits_float(ctx->r7);
    const uint32_t flag = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x40);
    uint32_t id = 0x60D, near = 100;
    // Flag 1 keeps the fixed sound and the short distance of 100; other values pick one of six
    // table entries and use 1000. That pick costs an extra random draw before the one for the
    // variation.
    if (flag != 1) {
        const uint32_t pick = U32(fn::rand_u32(rdram, ctx)) % 6;
        id = read_u16(rdram, random_sounds + 2 * pick);
        near = 1000;
    }
    // The remainder is taken while the number is still unsigned, so the variation lies between 0
    // and 499 and is never negative.
    const int16_t variation = static_cast<int16_t>(U32(fn::rand_u32(rdram, ctx)) % 500);
    fn::sound_play_3d(rdram, ctx, id, 32700u, variation, 0u, 0u, truncate(x), truncate(y), truncate(z), near, 3000u);
}

namespace {
// The two facing routines share a body but have separate addresses, so both need a row, as do the
// two idle ones.
const GameFunction functions[] = {
    GAME_FUNC(player_frame_update, 0x1504A730, 0),
    GAME_FUNC(chars_brain_pass, 0x1504ADD0, 0),
    GAME_FUNC(dbobj_link_resolve, 0x1504AEF4, 0),
    GAME_FUNC(char_release_platform, 0x1504AF10, 0),
    GAME_FUNC(player_update_gate, 0x1504C8BC, 0),
    GAME_FUNC(char_update_idle, 0x15052458, 0),
    GAME_FUNC(char_reset_to_anim0, 0x15052EF0, 0),
    GAME_FUNC(char_update_facing_a, 0x150536E8, 0),
    GAME_FUNC(char_update_facing_b, 0x1505371C, 0),
    GAME_FUNC(char_update_idle_b, 0x150548D8, 0),
    GAME_FUNC(sound_random_at, 0x15055A2C, 0),
};
} // namespace

extern const FunctionTable frame_pass_functions = functions;

} // namespace game
