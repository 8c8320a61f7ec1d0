/*
 * Runs one room's frame logic: it kills the player on contact with either of two objects and sets
 * the scroll speeds of four set pieces from a rate held by a character. Two further handlers
 * depend on the camera eye: one switches an object's collision bit by the eye's z, the other keeps
 * one bit per view in a region's flags. They share no state with the frame update, only the lookup
 * of the eye address.
 */
#include "game/behaviours/block3/room_scenery.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/tables.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/player_life.h"
#include "game/effects/debris_class.h"
#include "game/setpieces/tex_scroll.h"

namespace game {

namespace {

namespace sd = block3_scenery_data;

constexpr uint32_t hazard_ids[] = {250, 249};
constexpr uint32_t rate_character = 14, rate_word = 0x2E4;
constexpr uint32_t death_sound = 1575;

// Returns the address of the eye, not its value; callers read y at +4 and z at +8.
vaddr eye_of(uint8_t* rdram, uint32_t view) {
    return read_u32(rdram, sd::camera_records) + camera_record::size * view + sd::camera_eye;
}

// The object's index is its byte offset in the object array divided by the record size, and it
// selects a mask whose bit 0 is tested here. The address must point into that array, since
// anything else yields a meaningless index.
bool player_touches(uint8_t* rdram, vaddr o) {
    const uint32_t index = (o - read_u32(rdram, dbobjs)) / dbobj::size;
    return (read_u32(rdram, read_u32(rdram, dbobj_contact_masks) + 4 * index) & 1) != 0;
}

void kill_player(uint8_t* rdram, recomp_context* ctx, vaddr player) {
    const uint32_t carried = read_u8(rdram, player + 0x13C);
    // The byte holds a character slot plus 100, with 0 for none: 103 removes the character in slot
    // 3.
    if (carried != 0) fn::char_remove(rdram, ctx, into(character_of_slot(carried - 100)), 0);
    write_u8(rdram, player + 0x1CA, 0);
    fn::char_debris_effects(rdram, ctx, ptr(player), 0, 0, 1, 1, 0, 255, 1);
    fn::sound_play_character_once(rdram, ctx, death_sound, ptr(player), 28000, 500, 1000);
    fn::char_mark_finished(rdram, ctx, into(player));
    fn::func_1507CD64(rdram, ctx, into(player), 6);
}

// Keeps the low byte as a signed value and widens it again: 200 becomes -56, passed as 0xFFFFFFC8.
uint32_t rate_byte(int32_t v) { return U32(int32_t{static_cast<int8_t>(v)}); }

} // namespace

RECOMP_FUNC void room60_frame_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = character_of_slot(0);
    const vaddr ps = load(rdram, player, character_record::player_state);
    // This return also skips the scroll speeds below, not just the contact test.
    if (ps == 0 || read_u8(rdram, ps + 0x120) != 0) return;
    for (uint32_t id : hazard_ids) {
        const vaddr o = U32(fn::dbobj_find(rdram, ctx, id));
        // The null test has to come first, because player_touches would compute an index from
        // address 0.
        if (o == 0 || !player_touches(rdram, o)) continue;
        kill_player(rdram, ctx, player);
        break;  // one kill a frame
    }
    const vaddr c = U32(fn::char_lookup(rdram, ctx, rate_character));
    // Without the character the rate is 0, which stops the pieces instead of leaving them at their
    // last speed.
    const int32_t r = c == 0 ? 0 : read_s32(rdram, c + rate_word);
    const vaddr pieces = read_u32(rdram, sd::room60_setpieces);
    if (pieces == 0) return;
    // Negated as unsigned, since negating the smallest int32_t would overflow.
    const int32_t minus_r = static_cast<int32_t>(0u - U32(r));
    // With r = 5 the four pieces get (5, 0), (0, -5), (5, 0) and (-5, 0).
    const int32_t rates[4][2] = {{r, 0}, {0, minus_r}, {r, 0}, {minus_r, 0}};
    // Every slot gets its call, an empty one too: the routine ignores a null piece.
    for (uint32_t i = 0; i < 4; i++) {
        fn::tex_scroll_set_speed(rdram, ctx, into(read_u32(rdram, pieces + 4 * i)), rate_byte(rates[i][0]),
                                 rate_byte(rates[i][1]));
    }
}

RECOMP_FUNC void dbobj_active_by_camera_z(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint8_t flags = read_u8(rdram, o + dbobj::collision_flags);
    // Uses view 0 alone. Bit 0 is cleared when the eye's z is below -2000 and set otherwise, with
    // exactly -2000 counting as otherwise; the other flag bits are kept.
    const bool far_side = read_f32(rdram, eye_of(rdram, 0) + 8) < -2000.0f;
    write_u8(rdram, o + dbobj::collision_flags, far_side ? flags & ~1u : flags | 1u);
}

RECOMP_FUNC void room60_region_view_bit(uint8_t* rdram, recomp_context* ctx) {
    // The mask limits the view to 0..3, so it can index the camera records and name one of four
    // bits.
    const uint32_t n = U32(ctx->r4) & 3;
    const vaddr eye = eye_of(rdram, n);
    const vaddr region = read_u32(rdram, sd::room60_region);
    // When the eye isn't below the depth limit the view's bit keeps its earlier value; it isn't
    // cleared.
    if (region == 0 || !(read_f32(rdram, eye + 8) < read_f32(rdram, sd::room60_depth_limit))) return;
    const uint16_t bits = read_u16(rdram, region);
    const uint16_t bit = static_cast<uint16_t>(1u << n);
    // View 2 with its eye at y 900 sets the bit of value 4; at 840 or lower it clears that bit.
    // The other views' bits pass through unchanged.
    write_u16(rdram, region, read_f32(rdram, eye + 4) > 840.0f ? bits | bit : bits & ~bit);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room60_frame_update, 0x150F2A60, 0),
    GAME_FUNC(dbobj_active_by_camera_z, 0x150F33B0, 0),
    GAME_FUNC(room60_region_view_bit, 0x150F33F8, 0),
};
} // namespace

extern const FunctionTable room60_functions = functions;

} // namespace game
