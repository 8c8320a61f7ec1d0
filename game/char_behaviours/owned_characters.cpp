// Owned characters: the lookups over owner_slot and the handlers that
// create, hand over, restart, fade and remove owned characters.
#include "game/char_behaviours/owned_characters.h"

#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/spray_effects/joint_trail_puffs.h"
#include "handler_kit.h"

namespace game {

using namespace handler_kit;

namespace {

constexpr vaddr launch_floor = 0x80099F48;      // float, game data
constexpr RecordField<uint32_t> camera_flags{0x5F0};
constexpr uint8_t spawner_type = 83, hidden_spawn_type = 22;
constexpr uint32_t hidden_spawn_room = 63;
// The same bit as owner_hold_flag in the move ops, which set it in misc_flags when an owner is
// assigned.
constexpr uint8_t owner_given_flags = 4;

// Owner bytes hold slot + 1, so that 0 can mean unowned: the character in slot 0 is written as 1.
// Lookups and stores must use the same encoding.
uint8_t owner_byte_of(vaddr c) { return static_cast<uint8_t>(slot_of_character(c) + 1); }

// The n-th record of slots [0, end) owned through `owner`, with a filter.
template <typename Keep>
vaddr nth_owned(uint8_t* rdram, uint8_t owner, uint32_t n, uint32_t end, Keep keep) {
    for (uint32_t s = 0; s < end; s++) {
        const vaddr r = character_of_slot(s);
        if (load(rdram, r, chr::owner_slot) != owner || !keep(r)) continue;
        // n falls only on records that pass both tests. With owned records in slots 2, 5 and 9 and
        // n = 1, slot 2 lowers n to 0 and slot 5 is returned.
        if (n-- == 0) return r;
    }
    return 0;
}

// The current character's target record, or 0 for a slot past the records.
vaddr target_of(uint8_t* rdram, vaddr c) {
    const uint8_t s = load(rdram, c, cr::target_slot);
    // The target byte can hold more than the number of records, so it is checked before an address
    // is made from it; callers test for 0.
    return s < character_data::slot_count ? character_of_slot(s) : 0;
}

void take_over(uint8_t* rdram, vaddr t, uint32_t w) {
    store(rdram, t, chr::owner_slot, slot(rdram) + 1);
    // The joint is the upper half of the command word, sign-extended: 0x00050012 gives 5, and
    // 0xFFFF0000 gives 0xFFFFFFFF.
    store(rdram, t, chr::owner_joint, static_cast<uint32_t>(static_cast<int32_t>(w) >> 16));
    store(rdram, t, chr::misc_flags, owner_given_flags);
}

// The id is the low byte of the command word. With only_owned set, a character whose owner byte is
// 0 is left in place.
void remove_by_id(uint8_t* rdram, recomp_context* ctx, bool only_owned) {
    const vaddr it = U32(fn::char_lookup(rdram, ctx, word(rdram) & 0xFF));
    if (it == 0 || (only_owned && load(rdram, it, chr::owner_slot) == 0)) return;
    fn::char_remove(rdram, ctx, into(it), 0u);
}

} // namespace

// Counts by owner byte alone within the searched slots, so a record with a cleared class still
// counts if its owner byte remains.
RECOMP_FUNC void char_nth_child(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    ctx->r2 = reg_of(nth_owned(rdram, owner_byte_of(c), n, character_data::searched_slots, [](vaddr) { return true; }));
}

RECOMP_FUNC void char_first_owned(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(U32(fn::char_nth_child(rdram, ctx, ptr(U32(ctx->r4)), 0u)));
}

// Stricter than char_first_owned: the record must also have a class and a type. It scans up to
// slot_count rather than searched_slots, so the two lookups can give different answers for the
// same owner.
RECOMP_FUNC void char_first_child(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = reg_of(nth_owned(rdram, owner_byte_of(c), 0, character_data::slot_count, [rdram](vaddr r) {
        return load(rdram, r, chr::class_word) != 0 && load(rdram, r, cr::type) != cr::no_type;
    }));
}

RECOMP_FUNC void func_150722F0(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram);
    const vaddr it = U32(fn::char_first_owned(rdram, ctx, ptr(current(rdram))));
    // The command word carries two fade arguments: 0x051E passes 5 and then 0x1E. Without an owned
    // character nothing happens.
    if (it != 0) fn::char_fade(rdram, ctx, into(it), 2u, (w >> 8) & 0xFF, w & 0xFF, 0u);
}

RECOMP_FUNC void func_150723AC(uint8_t* rdram, recomp_context* ctx) { remove_by_id(rdram, ctx, false); }
RECOMP_FUNC void func_150723E0(uint8_t* rdram, recomp_context* ctx) { remove_by_id(rdram, ctx, true); }
RECOMP_FUNC void func_15072918(uint8_t* rdram, recomp_context* ctx) {
    fn::char_remove(rdram, ctx, into(current(rdram)), 0u);
}
RECOMP_FUNC void func_15072940(uint8_t* rdram, recomp_context* ctx) {
    fn::char_remove(rdram, ctx, into(current(rdram)), 1u);
}

// Word bits 8 to 14 are the joint, bit 15 clears the flags, bits 16 to 22 are the move key and bit
// 23 keeps an existing character. For example, 0x00128503 gives joint 5, flags 0 and key 0x12, and
// replaces the old character.
RECOMP_FUNC void char_spawn_owned_from_command(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t w = word(rdram);
    const vaddr c = current(rdram);
    const int32_t i = placement_index(rdram, ctx, w);
    if (i < 0) return;
    revive_placement(rdram, i);
    // With bit 23 clear, the character already made from this placement is removed and its record
    // reset before a new one is created, so the two do not exist side by side.
    if ((w & 0x00800000) == 0) {
        const vaddr old = U32(fn::char_by_placement_index(rdram, ctx, static_cast<uint32_t>(i)));
        if (old != 0) {
            fn::char_remove(rdram, ctx, into(old), 0u);
            fn::char_record_reset(rdram, ctx, into(old));
        }
    }
    write_u8(rdram, placement_record(rdram, i) + 2, 0);
    const vaddr n = character_from_placement(rdram, ctx, i);
    // Creation can fail, and by then the old character may already be gone; the owner's own record
    // is still unchanged.
    if (n == 0) return;
    store(rdram, n, chr::owner_slot, owner_byte_of(c));
    store(rdram, n, chr::owner_joint, (w >> 8) & 0x7F);
    store(rdram, n, chr::misc_flags, (w & 0x8000) != 0 ? 0 : owner_given_flags);
    store(rdram, n, chr::move_key, (w >> 16) & 0x7F);
    // Uses the same slot + 1 form as the owner byte.
    store(rdram, n, chr::hit_source_slot, slot(rdram) + 1);
    // The new character starts where its owner stands, so this has to follow the creation from the
    // placement.
    write_vec3(rdram, n + cr::pos, read_vec3(rdram, c + cr::pos));
    // In multiplayer a character of this type also takes what it has just created as its target.
    if (multiplayer(rdram) && load(rdram, c, cr::type) == spawner_type) store(rdram, c, cr::target_slot, slot_of_character(n));
    if (read_u32(rdram, current_room) == hidden_spawn_room && load(rdram, n, cr::type) == hidden_spawn_type) {
        store(rdram, n, chr::hidden_parts, load(rdram, n, chr::hidden_parts) | 0x02);
    }
}

RECOMP_FUNC void target_take_over(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    // Outside multiplayer a target slot of 0 counts as no target; in multiplayer slot 0 can be
    // taken over like the others.
    if (!multiplayer(rdram) && load(rdram, c, cr::target_slot) == 0) return;
    const vaddr t = target_of(rdram, c);
    if (t == 0) return;
    const uint32_t w = word(rdram);
    take_over(rdram, t, w);
    store(rdram, t, chr::busy, 0);
    // 255 is a value choosable accepts, so the target can still be picked by a search that allows
    // owned characters.
    store(rdram, t, chr::reaction_timer, 255);
    // Position 0 with the key set below starts the new move from its beginning; a leftover
    // position would belong to the old move.
    store(rdram, t, chr::move_pos, 0);
    store(rdram, t, cr::bounds_radius, 0);
    store(rdram, t, cr::bounds_height, 0);
    store(rdram, t, chr::move_key, w & 0xFF);
    // The bounds are zeroed above, and each ratio and its inverse become 1, which keeps every pair
    // reciprocal.
    for (auto f : {cr::bounds_ratio, cr::bounds_ratio_inv, cr::bounds_b_ratio, cr::bounds_b_ratio_inv}) {
        store(rdram, t, f, 1.0f);
    }
    fn::owned_trail_83_22(rdram, ctx, ptr(character_of_slot(slot(rdram))), ptr(t));
}

// Changes only owner, joint and flags; the target's move, bounds and timers go on as before. There
// is no test for slot 0 here, so that character can be taken over in any mode.
RECOMP_FUNC void target_take_over_short(uint8_t* rdram, recomp_context*) {
    const vaddr t = target_of(rdram, current(rdram));
    if (t != 0) take_over(rdram, t, word(rdram));
}

RECOMP_FUNC void owned_moves_restart(uint8_t* rdram, recomp_context*) {
    const uint8_t owner = static_cast<uint8_t>(slot(rdram) + 1);
    const uint32_t key = word(rdram) & 0xFF;
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr r = character_of_slot(s);
        // The class test keeps empty records with a leftover owner byte from being given a move.
        if (load(rdram, r, chr::class_word) == 0 || load(rdram, r, chr::owner_slot) != owner) continue;
        store(rdram, r, chr::move_pos, 0);
        store(rdram, r, chr::move_key, key);
    }
}

// The current character supplies the launch values and the character in slot 0 receives them. A
// zero command word launches only if the ride check passes; any other word launches without it.
RECOMP_FUNC void player_launch_from_current(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = current(rdram);
    const vaddr p = character_of_slot(0);
    const uint32_t w = word(rdram);
    uint32_t anim = 0, state = 0;
    if (w == 0) {
        const uint8_t owner = static_cast<uint8_t>(slot(rdram) + 1);
        uint32_t k = 0;
        for (uint32_t s = 0; s < character_data::searched_slots && k == 0; s++) {
            if (load(rdram, character_of_slot(s), chr::owner_slot) == owner) k = s + 1;
        }
        // Both values are slot + 1, so they compare directly. The launch goes ahead only if the
        // first character owned by the current one is the one being ridden; nothing has been
        // written before this exit.
        if (k != load(rdram, p, chr::ride_slot)) return;
        // Adding 0x8000 is half a turn of a 16-bit yaw, so the player faces opposite to the
        // launcher: 0x2000 becomes 0xA000.
        store(rdram, p, chr::yaw, load(rdram, c, chr::yaw) + 0x8000);
        store(rdram, p, chr::last_floor_y, read_f32(rdram, launch_floor));
        anim = 404;
        state = 1;
    } else {
        if (load(rdram, c, chr::aux_word) >= 113) {
            // Zeroed in the launcher before the speed is copied to the player below, so this
            // launch has no forward speed. Moving it after the copy would lose that effect.
            store(rdram, c, chr::launch_speed, 0.0f);
            anim = 741;
            state = 1;
        } else {
            store(rdram, p, chr::yaw, load(rdram, c, chr::yaw));
            anim = 50;
            if (load(rdram, c, chr::launch_lift) != 0) {
                // The recorded floor is set 800 above the player, and only when the launcher has a
                // lift value.
                store(rdram, p, chr::last_floor_y, load(rdram, p, cr::pos[1]) + 800.0f);
            }
        }
        store(rdram, c, chr::held_value, 50);
    }
    store(rdram, p, chr::vel_y, load(rdram, c, chr::launch_vel_y));
    store(rdram, p, cr::gravity, load(rdram, c, chr::launch_gravity));
    store(rdram, p, cr::speed, load(rdram, c, chr::launch_speed));
    store(rdram, p, chr::launch_flag, 1);
    set_animation(rdram, ctx, p, anim, 1.0f, 2.0f, 6.0f);
    const vaddr pps = player_state_of(rdram, p);
    // The animation and speeds apply even without a player state; only this field depends on one.
    if (pps != 0) store(rdram, pps, ps::launch_state, state);
    const vaddr camera = load(rdram, p, cr::camera);
    // The bit is added to the camera's flags so that its other bits survive.
    if (camera != 0) store(rdram, camera, camera_flags, load(rdram, camera, camera_flags) | 0x400);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_nth_child, 0x15072208, 0),
    GAME_FUNC(char_first_owned, 0x150721E8, 0),
    GAME_FUNC(char_first_child, 0x1507515C, 0),
    GAME_FUNC(func_150722F0, 0x150722F0, 0),
    GAME_FUNC(func_150723AC, 0x150723AC, 0),
    GAME_FUNC(func_150723E0, 0x150723E0, 0),
    GAME_FUNC(func_15072918, 0x15072918, 0),
    GAME_FUNC(func_15072940, 0x15072940, 0),
    GAME_FUNC(char_spawn_owned_from_command, 0x15072420, 0),
    GAME_FUNC(target_take_over, 0x1507266C, 0),
    GAME_FUNC(target_take_over_short, 0x15072740, 0),
    GAME_FUNC(owned_moves_restart, 0x150727F0, 0),
    GAME_FUNC(player_launch_from_current, 0x15071FDC, 0),
};
} // namespace

// Without extern this const table would have internal linkage and could not be named from another
// source file.
extern const FunctionTable owned_character_functions = functions;

} // namespace game
