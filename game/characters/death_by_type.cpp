// What a character's type does when it dies: a death effect, and whether the
// general death removes the record, leaves remains, or keeps it because the
// death runs as a player's.
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/block2/floor_splat_death.h"
#include "game/behaviours/common/entities.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/chardraw/model_parts.h"
#include "game/effects/debris_class.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/gfx/dbobj.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/behaviours/block3/explosions.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/spray_effects/spray_debris.h"

namespace game {

namespace {

namespace cr = character_record;
using namespace player_life_data;

constexpr vaddr multiplayer_flag = 0x800BE616;
constexpr vaddr cutscene_flag = 0x800C35EA;

// These numbers go back to the caller in r2, so changing one changes what the caller sees.
enum Verdict : uint32_t { remove = 0, remains = 1, keep = 2 };

// DbObject fields the marker path writes.
namespace marker {
// Orientation is three floats from 0x00 and position three 16-bit values from 0x10, so they take
// consecutive offsets of 4 and 2 bytes.
constexpr uint32_t orientation = 0x00, position = 0x10, shown = 0x6E, word_7c = 0x7C, word_80 = 0x80, word_84 = 0x84,
                   hold = 0x8A;
}

// Types 40 and 119: particles, the finish, and the marker object put where
// the body lies.
uint32_t marker_path(uint8_t* rdram, recomp_context* ctx, vaddr c, bool mp) {
    // The particles and the finish mark happen in both modes. The mode then decides which marker
    // object is looked up and what verdict goes back.
    fn::type_death_joint_particles(rdram, ctx, ptr(c), 255u, 1u);
    fn::char_mark_finished(rdram, ctx, into(c));
    vaddr m = 0;
    if (mp) {
        fn::func_1507CD64(rdram, ctx, into(c), 6u);
        // Each player has a separate marker, numbered from 11 upward: player 2 uses object 13.
        m = U32(fn::dbobj_find(rdram, ctx, (load(rdram, c, cr::player) + 11u) & 0xFF));
    } else {
        // Outside multiplayer the marker exists for room 35 alone. Elsewhere m stays 0 and the
        // placement below is skipped.
        if (read_s32(rdram, current_room) == 35) m = U32(fn::dbobj_find(rdram, ctx, 1u));
        const vaddr child = U32(fn::char_first_child(rdram, ctx, ptr(c)));
        // The first child's debris is held back while the cutscene flag is 1.
        if (child != 0 && read_u8(rdram, cutscene_flag) != 1) {
            fn::char_debris_effects(rdram, ctx, ptr(child), 1u, 1u, 1u, 1u, 0u, 255u, 1u);
        }
    }
    if (m != 0) {
        write_u8(rdram, m + marker::shown, 0);
        for (uint32_t i = 0; i < 3; i++) {
            // Coordinates are cut toward zero and stored in 16 bits, so -12.7 is written as -12.
            // The step through a signed integer is needed because converting a negative float
            // straight to an unsigned type is undefined in C++.
            write_u16(rdram, m + marker::position + 2 * i, static_cast<uint16_t>(static_cast<int32_t>(load(rdram, c, cr::pos[i]))));
        }
        // The three angles go in as pitch, facing, lean, and the marker's orientation depends on
        // that order.
        write_f32(rdram, m + marker::orientation, load(rdram, c, cr::pitch));
        write_f32(rdram, m + marker::orientation + 4, load(rdram, c, cr::facing));
        write_f32(rdram, m + marker::orientation + 8, load(rdram, c, cr::lean_angle));
        write_u8(rdram, m + marker::hold, 255);
        for (uint32_t w : {marker::word_7c, marker::word_80, marker::word_84}) write_u32(rdram, m + w, 0);
    }
    // A multiplayer death keeps the record, since it runs as a player's death.
    return mp ? keep : remove;
}

} // namespace

RECOMP_FUNC void func_1507D754(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const bool mp = read_u8(rdram, multiplayer_flag) != 0;
    const int32_t room = read_s32(rdram, current_room);
    // Each death effect takes the character, the tag 255 and group 1.
    const auto effect = [&](const auto& routine) { routine(rdram, ctx, ptr(c), 255u, 1u); };
    // Removal is the starting verdict, so a case that just plays an effect, or a type with no case
    // at all, ends with the record removed.
    uint32_t verdict = remove;
    switch (load(rdram, c, cr::type)) {
        case 5: case 173: case 174: case 175:
            // These types leave remains, so the general death must not remove the record.
            store(rdram, c, cr::respawn_keep, 0);
            fn::char_parts_mask_all(rdram, ctx, ptr(c), 0u);
            fn::type_death_handler(rdram, ctx, ptr(c));
            verdict = remains;
            break;
        case 13: effect(fn::type_death_joint_burst); break;
        case 16: case 56: case 145: fn::type_death_debris_ring(rdram, ctx, ptr(c)); break;
        case 32:
            // Falling faster than 20 picks the second shatter. A speed of exactly -20 still takes
            // the ordinary one.
            if (load(rdram, c, cr::speed_y) < -20.0f) {
                fn::type_death_shatter_b(rdram, ctx, ptr(c));
            } else {
                fn::type_death_shatter(rdram, ctx, ptr(c));
            }
            break;
        case 37:
            // With a zero type_word and a room other than 6 or 59, type 37 is removed without a
            // burst.
            if (load(rdram, c, cr::type_word) != 0 || room == 6 || room == 59) effect(fn::char_death_burst);
            break;
        case 40: case 119: verdict = marker_path(rdram, ctx, c, mp); break;
        case 52: effect(fn::explosion_effect); break;
        case 58: case 61: fn::type_death_floor_splat(rdram, ctx, ptr(c)); break;
        case 68: fn::type_death_voice_burst(rdram, ctx, into(c), 255u, 1u); break;
        case 71: effect(fn::explosion_effect_b); break;
        case 74: effect(fn::type_death_explosion); break;
        case 79: case 131: effect(fn::type_death_spray_explosion); break;
        case 83:
            // Outside multiplayer this type has no effect of its own and is simply removed.
            if (mp) {
                fn::func_1507CD64(rdram, ctx, into(c), 10u);
                verdict = keep;
            }
            break;
        case 121: effect(fn::type_death_debris_bursts); break;
        case 127: effect(fn::type_death_ring_particles); break;
        case 144:
            // Type 144 needs both multiplayer and room 51 to be kept. Failing either one, it falls
            // back to plain removal.
            if (mp && room == 51) {
                fn::func_1507CD64(rdram, ctx, into(c), 8u);
                verdict = keep;
            }
            break;
        default: break;
    }
    ctx->r2 = verdict;
}

// Forwards the character and the second argument with a mask of 32 set bits, so no part bit is
// left out. The death of type 5 and its companions calls it with 0.
RECOMP_FUNC void char_parts_mask_all(uint8_t* rdram, recomp_context* ctx) {
    fn::char_part_mask_add(rdram, ctx, U32(ctx->r4), U32(ctx->r5), 0xFFFFFFFFu);
}

// It returns without touching memory or registers, so a caller that reaches it through the table
// carries on unchanged.
RECOMP_FUNC void char_empty_routine(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1507D754, 0x1507D754, 0),
    GAME_FUNC(char_parts_mask_all, 0x1507DB44, 0),
    GAME_FUNC(char_empty_routine, 0x1507DB64, 0),
};
} // namespace

// The extern gives this const table external linkage, while the array behind it stays private to
// this file.
extern const FunctionTable death_by_type_functions = functions;

} // namespace game
