/*
 * Checks whether the player touches one of two level objects and, if so, hits the player from the
 * direction tied to that object. The room routine picks the pair of ids and runs an extra step
 * first in one room. Two further routines pass a vertical span to a spawner and fill a block with
 * an object's position. Objects are looked up by id at each use, and an id with no object counts
 * as untouched or gives a result of 0.
 */
#include "game/behaviours/block1/level_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/tables.h"
#include "game/characters/attacks.h"
#include "game/framework/weather.h"
#include "game/debris_effects/ambient_effects.h"

namespace game {

namespace {

namespace ld = level_object_data;

constexpr uint32_t hit_flags = 0x3F;
// The two directions differ by 0x8000, half of a 16-bit turn, so they are opposite.
constexpr uint32_t first_direction = 0x6E00, second_direction = 0xEE00;

// Bit 0 of the object's contact word: the player touched it this frame. A
// missing object is untouched.
bool player_touches(uint8_t* rdram, recomp_context* ctx, uint32_t id) {
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, id));
    if (o == 0) return false;
    // The distance from the start of the object array gives the index, and the contact words run
    // parallel to that array, 4 bytes each: the object at index 3 has its word at offset 12.
    const uint32_t index = (o - read_u32(rdram, dbobjs)) / dbobj::size;
    return (read_u32(rdram, read_u32(rdram, dbobj_contact_masks) + 4 * index) & 1) != 0;
}

} // namespace

// The order of the ids matters: the first one touched wins when both are, and each has its own
// direction. A player with action_hold set is not hit.
RECOMP_FUNC void player_dbobj_contact_hit(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t first = U32(ctx->r4) & 0xFF, second = U32(ctx->r5) & 0xFF;
    const vaddr player = character_of_slot(0);
    if (load(rdram, player, character_record::action_hold) != 0) return;
    uint32_t direction = 0;
    if (player_touches(rdram, ctx, first)) {
        direction = first_direction;
    } else if (player_touches(rdram, ctx, second)) {
        direction = second_direction;
    } else {
        return;
    }
    fn::char_hit_from_object(rdram, ctx, into(player), hit_flags, direction, U32(-1));
}

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void room_dbobj_contact_routine(uint8_t* rdram, recomp_context* ctx) {
    // In room 6 the weather step runs before the contact test.
    if (read_s32(rdram, ld::current_room) == ld::weather_room) {
        fn::func_15179008(rdram, ctx, 0);
        fn::player_dbobj_contact_hit(rdram, ctx, 0xE2, 0xE1);
    } else {
        fn::player_dbobj_contact_hit(rdram, ctx, 0xDF, 0xDE);
    }
}

RECOMP_FUNC void view_relative_handler_spawn_span(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), e = U32(ctx->r5);
    // Both values are signed 16-bit and are added as 32-bit integers, so the sum cannot overflow.
    // With y = 100 and extent = 40, the spawner gets 140 and then 100.
    const int32_t y = read_s16(rdram, e + 0x02), extent = read_s16(rdram, e + 0x08);
    fn::view_relative_handler_spawn(rdram, ctx, ptr(c), static_cast<float>(y + extent), static_cast<float>(y));
}

RECOMP_FUNC void dbobj_follow_block_fill(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4);
    const vaddr block = U32(ctx->r5);
    const vaddr d = U32(fn::dbobj_find(rdram, ctx, id));
    // The lookup result is stored even when it is 0, so the block also records a missing object;
    // its other fields then keep their old contents.
    write_u32(rdram, block + 0x08, d);
    if (d == 0) {
        ctx->r2 = 0;
        return;
    }
    write_f32(rdram, block + 0x00, -150.0f);
    write_f32(rdram, block + 0x04, 4.5f);
    for (uint32_t k = 0; k < 3; k++) {
        // Signed 16-bit coordinates, 2 bytes apart, become floats 4 bytes apart at 0x0C, 0x10 and
        // 0x14.
        write_f32(rdram, block + 0x0C + 4 * k, static_cast<float>(read_s16(rdram, d + dbobj::pos + 2 * k)));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_dbobj_contact_hit, 0x150AF200, 224),
    GAME_FUNC(view_relative_handler_spawn_span, 0x150AF2E0, 72),
    GAME_FUNC(room_dbobj_contact_routine, 0x150B003C, 88),
    GAME_FUNC(dbobj_follow_block_fill, 0x150B060C, 164),
};
} // namespace

extern const FunctionTable level_object_contact_functions = functions;

} // namespace game
