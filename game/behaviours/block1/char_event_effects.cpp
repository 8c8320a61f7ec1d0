/*
 * Handles three character events: attaching a flash emitter to a joint, removing a character's
 * emitters, and firing a pair of beams from a joint. The first takes its slot and joint from the
 * caller's argument words, while the other two work on the current character held in shared game
 * state, so that has to be set before they run. Emitters are found again by the slot byte they
 * carry, not by a stored handle.
 */
#include "game/behaviours/block1/char_event_effects.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/tables.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/gfx/matrix.h"

#include "../../sprite_particles/emitter_args.h"

namespace game {

namespace {

namespace ce = char_event_effects;

constexpr uint32_t joint_matrices = 0x1D4, id_byte = 0x3B;

} // namespace

RECOMP_FUNC void char_hit_flash_emitter(uint8_t* rdram, recomp_context* ctx) {
    // Arguments are cut to the widths used: a third word of 0x12345 becomes a life of 0x2345.
    const uint32_t slot = U32(ctx->r4) & 0xFF, joint = U32(ctx->r5) & 0xFF, w = U32(ctx->r6) & 0xFFFF,
                   k = U32(ctx->r7) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    sprite_particles::EmitterArgs e;
    e.source = {1, 0, 0};
    e.sprite = 13;
    e.kind = 4;
    e.motion_base = {0, 0, 0, 255};
    e.behaviour = {255, 255, 0, 255, 0, 1};
    e.width = e.height = e.width_range = e.height_range = 170;
    e.life = w;
    e.scatter_radius = k;
    e.slot = slot;
    e.particle_timer = 240;
    e.speed_y = e.speed_y_range = 80;
    e.flags = 1;
    e.interval = 4;
    e.joint = joint;
    StackFrame frame(rdram, ctx, 24);
    sprite_particles::create_emitter(rdram, ctx, e, tag, group);
}

RECOMP_FUNC void char_emitters_remove(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    StackFrame frame(rdram, ctx, 24);
    object_walk(rdram, ctx, 0, ce::emitter_class, [&](vaddr o) {
        // Matches on slot alone, so emitters of this class that follow the same slot go too,
        // whichever routine made them.
        if (read_u8(rdram, o + ce::followed_slot) == slot) fn::object_destroy(rdram, ctx, into(o));
    });
}

RECOMP_FUNC void char_joint_beam_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = read_u32(rdram, character_data::current_character);
    const vaddr matrices = read_u32(rdram, c + joint_matrices);
    // Without joint matrices there is no place to fire from, so neither beam is made.
    if (matrices == 0) return;
    const uint32_t joint = U32(ctx->r4) == 0 ? 3 : 2;
    // Matrices are 64 bytes each, so joint 3 starts 192 bytes in and joint 2 at 128.
    const vaddr m = matrices + 64 * joint;
    StackFrame frame(rdram, ctx, 0xA0);
    const vaddr p1 = frame.at(0x80), p2 = frame.at(0x8C);
    // Both points lie on the joint's local z axis, at -20 and -150, and are turned into world
    // positions for the free beam.
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, -20.0f, into(p1), into(p1 + 4), into(p1 + 8));
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, -150.0f, into(p2), into(p2 + 4), into(p2 + 8));
    auto at = [&](vaddr p, uint32_t n) { return read_f32(rdram, p + 4 * n); };
    // A free beam from the first point to the second: no owner, joint or
    // muzzle and aim offsets.
    fn::class11_spawn_facing(rdram, ctx, 0u, at(p1, 0), at(p1, 1), at(p1, 2), at(p2, 0), at(p2, 1), at(p2, 2), 40.0f,
                             0.0f, 2.0f, 120.0f, 60, ce::beam_sprite, 0, 0, 0, nullptr, 0u, 0u, 0, 0u, 0u, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f);
    // The second beam gets the character, its id and the joint with local offsets instead of world
    // points.
    fn::class11_spawn_facing_wrap(rdram, ctx, ptr(c), read_u8(rdram, c + id_byte), joint, -1, 0.0f, 0.0f, -39.0f, 0.0f,
                                  0.0f, -150.0f, 3, 255, 4u, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_hit_flash_emitter, 0x150AFC68, 328),
    GAME_FUNC(char_emitters_remove, 0x150AFDB0, 180),
    GAME_FUNC(char_joint_beam_pair, 0x150AFE64, 472),
};
} // namespace

extern const FunctionTable char_event_effect_functions = functions;

} // namespace game
