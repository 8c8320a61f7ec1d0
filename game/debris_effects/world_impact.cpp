/*
 * Answers an impact at a world point with a ricochet sound, lit pieces, a particle and a surface
 * decal, each under its own condition. The handler first settles on a surface, from a segment test
 * or the caller's bytes, and then makes one spark-or-puff choice that steers both the sound and
 * the particle. A puff carries a 16-byte sway block, which impact_puff_sway reads and updates
 * until its ticks run out. The block's layout must therefore stay the same in both routines.
 */
#include "game/debris_effects/world_impact.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/vectors.h"
#include "game/collision/segment_test.h"
#include "game/hud/trig.h"
#include "game/behaviours/block4/shot_marks.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace wd = world_impact_data;

constexpr int16_t no_sprite = -1;
// Kind 5 has no sprite, so it spawns neither spark nor puff but can still burst lit pieces and
// leave a decal.
constexpr int16_t kind_sprites[wd::kinds] = {52, 77, 87, 88, 12, no_sprite};
constexpr uint32_t ricochet_kind = 1;
constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;

// Sound positions are whole units, as the console's conversions make them.
int32_t whole(float f) { return trunc_w_s(f); }
// Truncates toward zero, keeps 16 bits and sign-extends them: -3.7 is passed as 0xFFFFFFFD, and
// 40000.0 wraps to -25536.
uint32_t half_unit(float f) { return U32(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(f)))); }

void fill_lit_pieces(uint8_t* rdram, vaddr d, const Vec3& p) {
    // Each shift step halves the first two words, rounding down: 5 and 4 at shift 0, 2 and 2 at
    // shift 1, 0 and 0 at shift 3. The mask keeps the shift count defined in C++.
    const uint32_t shift = read_u8(rdram, wd::effect_detail_shift) & 31;
    zero_words(rdram, d, wd::lit_piece_descriptor_size / 4);
    write_u32(rdram, d + 0x00, U32(5 >> shift));
    write_u32(rdram, d + 0x04, U32(4 >> shift));
    write_vec3(rdram, d + 0x08, p);
    write_u32(rdram, d + 0x18, read_u32(rdram, wd::piece_second_float));
    fill_block(rdram, d,
               {block_float(0x14, 8.25f), block_float(0x24, 7.0f), block_float(0x28, 16.0f), block_half(0x2C, 0),
                block_half(0x2E, 255), block_half(0x30, -61), block_half(0x32, 80), block_word(0x34, 3),
                block_word(0x38, 1), block_half(0x3C, 12), block_half(0x3E, 10), block_half(0x40, 1),
                block_byte(0x42, 4), block_byte(0x43, 2), block_word(0x5C, 0x00200005), block_word(0x60, 0x00060600),
                block_half(0x64, 10), block_half(0x66, 25), block_half(0x68, 1), block_float(0x6C, 1.0f),
                block_byte(0x70, 255), block_byte(0x71, 0), block_byte(0x72, 255), block_byte(0x73, 255)});
    constexpr uint8_t bytes[] = {3, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1, 36};
    // The 21 bytes end at 0x58, so more than three further entries would overwrite the word at
    // 0x5C.
    for (uint32_t i = 0; i < sizeof bytes; i++) write_u8(rdram, d + 0x44 + i, bytes[i]);
}

// Fills what sparks and puffs share. It zeroes the template first, so the caller has to add life,
// spin, flags and motion after this call.
void fill_common_particle(uint8_t* rdram, vaddr t, const Vec3& p, float pitch, float yaw, int16_t sprite) {
    zero_words(rdram, t, pt::size / 4);
    const float size = read_f32(rdram, wd::particle_size);
    fill_block(rdram, t,
               {block_float(0x00, 1.0f), block_float(0x04, 1.0f), block_float(0x08, size), block_float(0x0C, size),
                block_float(0x10, pitch), block_float(0x14, yaw), block_float(0x1C, 1.0f), block_float(0x20, 1.0f),
                block_float(0x24, 1.0f), block_half(0x56, sprite), block_byte(0x60, 0xFF), block_byte(0x68, 2),
                block_half(0x72, 12), block_half(0x74, 21)});
    write_vec3(rdram, t + pt::position, p);
}

// (r x range + base) x factor, the three floats at consecutive addresses.
float spread(uint8_t* rdram, recomp_context* ctx, vaddr floats) {
    return (draw_unit(rdram, ctx) * read_f32(rdram, floats) + read_f32(rdram, floats + 4)) * read_f32(rdram, floats + 8);
}

void play_ricochet(uint8_t* rdram, recomp_context* ctx, const Vec3& p, bool spark) {
    uint32_t id = 176;
    // A spark draws an id from 1113 to 1115. With a last view index of 0 that id goes out through
    // the delayed one-shot callback and 262 takes its place in the 3D call; otherwise the drawn id
    // is itself the 3D sound.
    if (spark) {
        id = 1113 + draw_u32(rdram, ctx) % 3;
        if (read_s32(rdram, wd::last_view_index) == 0) {
            fn::sound_play_at_position(rdram, ctx, id, half_unit(p.x), half_unit(p.y), half_unit(p.z), 0x4000u, 1200u,
                                       800u, fn::sound_cb_delayed_one_shot.address, 40u, 0u, 0u, 0u);
            id = 262;
        }
    }
    // Gives -250 to 249: a draw of 1234 leaves 234, so the pitch is -16.
    const uint32_t pitch = U32(static_cast<int32_t>(static_cast<int16_t>(static_cast<int32_t>(draw_u32(rdram, ctx) % 500) - 250)));
    fn::sound_play_3d_impl(rdram, ctx, 0u, id, 26000u, pitch, 0u, 0u, U32(whole(p.x)), U32(whole(p.y)), U32(whole(p.z)),
                           500u, 800u);
}

} // namespace

// Takes point, direction, optional surface bytes and kind in r4 to r7, with tag and group on the
// stack. A kind out of range returns before any draw or spawn, which also guards the sprite table
// index.
RECOMP_FUNC void func_151D3480(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4), direction = U32(ctx->r5), given = U32(ctx->r6);
    const uint32_t kind = U32(ctx->r7) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    if (kind >= wd::kinds) return;
    const int16_t sprite = kind_sprites[kind];
    const Vec3 p = read_vec3(rdram, point), d = read_vec3(rdram, direction);

    constexpr uint32_t tri_off = 0x00, h_off = 0x14, x_off = 0x20, yaw_off = 0x24, pitch_off = 0x28,
                       desc_off = 0x30, t_off = desc_off + wd::lit_piece_descriptor_size, unit_off = t_off + pt::size,
                       size = unit_off + 12;
    StackFrame frame(rdram, ctx, size);
    const vaddr tri = frame.at(tri_off), h = frame.at(h_off), x = frame.at(x_off);
    bool surface = true;
    write_u32(rdram, x, 0xFFFFFFFFu);
    if (given == 0) {
        // The test starts one direction vector before the point, so start plus direction comes
        // back to it: point x 100 with direction x 10 starts at 90.
        const Vec3 s{p.x - d.x, p.y - d.y, p.z - d.z};
        ctx->f12.fl = s.x;
        ctx->f14.fl = s.y;
        surface = fn::col_segment_test(rdram, ctx, s.x, s.y, s.z, d.x, d.y, d.z, nullptr, into(tri), into(h), into(h + 4), into(h + 8), nullptr, into(x), nullptr,
                                       0.0f) != 0;
        // After a miss the word is reset, so nothing the test may have left there reaches the flag
        // test below.
        if (!surface) write_u32(rdram, x, 0xFFFFFFFFu);
    } else {
        for (uint32_t i = 0; i < 18; i++) write_u8(rdram, tri + i, read_u8(rdram, given + i));
        write_vec3(rdram, h, p);
    }
    const bool marked = fn::dbobj_flag_test(rdram, ctx, read_u32(rdram, x)) != 0;
    // The draw is the left operand, so it is made whether or not the surface is marked. An
    // unmarked hit is a spark in any case; a marked one is a spark on an odd draw and a puff on an
    // even one.
    const bool spark = (draw_u32(rdram, ctx) & 1) != 0 || !marked;
    if (kind == ricochet_kind) play_ricochet(rdram, ctx, p, spark);

    // The detail scale acts as the chance of a burst: at 0.25 a draw of 0.1 passes and 0.6 does
    // not.
    if (draw_unit(rdram, ctx) < read_f32(rdram, wd::effect_detail_scale)) {
        const vaddr desc = frame.at(desc_off);
        fill_lit_pieces(rdram, desc, p);
        fn::lit_piece_burst(rdram, ctx, ptr(desc), tag, group);
    }

    if (sprite != no_sprite && read_s32(rdram, wd::last_view_index) < 2) {
        const vaddr yaw_at = frame.at(yaw_off), pitch_at = frame.at(pitch_off), t = frame.at(t_off);
        fn::angles_from_vector(rdram, ctx, ptr(direction), into(yaw_at), into(pitch_at));
        const float yaw = read_f32(rdram, yaw_at), pitch = read_f32(rdram, pitch_at);
        fill_common_particle(rdram, t, p, pitch, yaw, sprite);
        if (spark) {
            const vaddr unit_at = frame.at(unit_off);
            if (fn::vec3_normalize(rdram, ctx, ptr(direction), into(unit_at), nullptr, nullptr) != 0) {
                const Vec3 unit = read_vec3(rdram, unit_at);
                // A draw of 0.5 gives a speed of 9, and the minus signs send the spark back
                // against the impact direction.
                const float v = draw_unit(rdram, ctx) * 12.0f + 3.0f;
                write_vec3(rdram, t + pt::velocity, {-unit.x * v, -unit.y * v, -unit.z * v});
                store(rdram, t, pt::life, static_cast<int16_t>(30 + draw_u32(rdram, ctx) % 11));
                for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::spin + 4 * i, spread(rdram, ctx, wd::spark_spin + 12 * i));
                const float g = (draw_unit(rdram, ctx) * read_f32(rdram, wd::spark_gravity_range) - 744.0f) *
                                read_f32(rdram, wd::spark_gravity_factor);
                store(rdram, t, pt::gravity, g);
                store(rdram, t, pt::flags, 0x39E8u);
                store(rdram, t, pt::motion, 8);
                fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 0xFFu, 0u, tag, group);
            }
        } else {
            const int16_t ticks = static_cast<int16_t>(20 + (draw_u32(rdram, ctx) & 15));
            const float rate = (draw_unit(rdram, ctx) * read_f32(rdram, wd::puff_rate) + read_f32(rdram, wd::puff_rate)) *
                               read_f32(rdram, wd::puff_rate_factor);
            const float amplitude = (draw_unit(rdram, ctx) * read_f32(rdram, wd::puff_amplitude_range) + 4000.0f) *
                                    read_f32(rdram, wd::puff_amplitude_factor);
            store(rdram, t, pt::life, 300);
            write_vec3(rdram, t + pt::spin, {pitch, yaw, 0.0f});  // the angles the sway returns to
            store(rdram, t, pt::flags, 0x3980u);
            store(rdram, t, pt::motion, 12);
            // The 16 passed here, against 0 for a spark, equals the block filled below: two
            // halfwords and three floats. The phase starts at 0, so the sway begins from the base
            // angle.
            const vaddr puff = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 0xFFu, 16u, tag, group));
            if (puff != 0 && in_ram(puff + wd::sway_block, 16)) {
                write_u16(rdram, puff + wd::sway_block, static_cast<uint16_t>(ticks));
                write_u16(rdram, puff + wd::sway_block + 2, 0);
                write_f32(rdram, puff + wd::sway_block + 4, 0.0f);
                write_f32(rdram, puff + wd::sway_block + 8, rate);
                write_f32(rdram, puff + wd::sway_block + 12, amplitude);
            }
        }
    }

    if (surface && marked) {
        const float mark = draw_unit(rdram, ctx) * 20.0f + 15.0f;
        ctx->f12.fl = mark;
        fn::surface_kind_decal(rdram, ctx, mark, 0xFFu, ptr(tri), ptr(h), 300, 1u, 1u, 0u, tag, group);
    }
}

// Swings the particle's second angle around its base by the sine of the phase times the amplitude.
// Once the ticks are used up it copies all three base angles back, so no offset from the last
// swing remains.
RECOMP_FUNC void impact_puff_sway(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), sway = particle + wd::sway_block;
    constexpr uint32_t angles = 0x20, base = 0x50;
    const int16_t ticks = static_cast<int16_t>(read_u16(rdram, sway));
    if (ticks > 0) {
        // The phase is wrapped before it is stored, so it stays within one turn: 350 plus a step
        // of 20 becomes 10.
        const float phase = fn::wrap_angle_360(rdram, ctx,
                                               read_f32(rdram, sway + 4) + read_f32(rdram, sway + 8) * read_f32(rdram, frame_time));
        write_f32(rdram, sway + 4, phase);
        const float s = fn::sinf(rdram, ctx, phase);
        write_f32(rdram, particle + angles + 4, read_f32(rdram, particle + base + 4) + s * read_f32(rdram, sway + 12));
        // Ticks may pass below 0 and are read back as signed: 1 less 2 is stored as 0xFFFF, reads
        // as -1 and takes the restoring branch on the next call.
        write_u16(rdram, sway, static_cast<uint16_t>(ticks - static_cast<int16_t>(read_u32(rdram, frame_ticks))));
    } else {
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, particle + angles + 4 * i, read_u32(rdram, particle + base + 4 * i));
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_151D3480, 0x151D3480, 0),
    GAME_FUNC(impact_puff_sway, 0x151D3D50, 0),
};
} // namespace

extern const FunctionTable world_impact_functions = functions;

} // namespace game
