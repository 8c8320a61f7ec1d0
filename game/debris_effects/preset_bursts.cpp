/*
 * Starts ready-made bursts, flashes and sprays by filling parameter blocks in console stack memory
 * and handing their addresses to the game's particle routines. The numbers come partly from
 * constants and partly from words at fixed game-data addresses. Each entry point reads its
 * arguments from r4 to r7 and then from the caller's stack, with a tag byte and a group passed on
 * to most of the calls. The blast is assembled from two smaller entry points and a ring, while the
 * joint spray works out a start and a direction and leaves the particle itself to
 * char_spray_effect.
 */
#include "game/debris_effects/preset_bursts.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"
#include "game/lights/timed_flash.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/decompose.h"
#include "game/behaviours/block2/following_sparks.h"

namespace game {

namespace {

namespace cr = character_record;
namespace pt = particle_template;
namespace pb = preset_burst_data;

// A float of game data at one of the burst's fixed addresses.
uint32_t datum(uint8_t* rdram, vaddr at) { return read_u32(rdram, at); }

// Fills a 0x44-byte block with the centre k at +0x08 and the caller's h at +0x30. The words from
// datum are copied as raw bits, so floats in game data arrive unchanged. The clear gives the bytes
// after +0x40, which no entry sets, a known value of 0.
void fill_grouped(uint8_t* rdram, vaddr g, vaddr k, float h) {
    zero_words(rdram, g, 0x44 / 4);
    copy_words(rdram, g + 0x08, k, 3);
    fill_block(rdram, g,
               {block_word(0x00, 5), block_word(0x04, 5), block_half(0x14, 0), block_half(0x16, 255),
                block_half(0x18, -60), block_half(0x1A, 52), block_float(0x1C, 15.0f), block_float(0x20, 20.0f),
                block_word(0x24, datum(rdram, 0x800AB118)), block_word(0x28, datum(rdram, 0x800AB11C)),
                block_half(0x2C, 80), block_half(0x2E, 30), block_float(0x30, h), block_float(0x34, 0.0f),
                block_word(0x38, datum(rdram, 0x800AB120)), block_float(0x3C, 1.0f), block_byte(0x40, 11)});
}

// This block is only 0x3C bytes long, and the copy plus the entries below cover all of it.
// Anything beyond that length in a reused buffer is left as it was.
void fill_ranged(uint8_t* rdram, vaddr r, vaddr k) {
    zero_words(rdram, r, 0x3C / 4);
    copy_words(rdram, r + 0x08, k, 3);
    fill_block(rdram, r,
               {block_word(0x00, 15), block_word(0x04, 7), block_half(0x14, 0), block_half(0x16, 255),
                block_half(0x18, -29), block_half(0x1A, 20), block_float(0x1C, 30.0f), block_float(0x20, 10.0f),
                block_word(0x24, datum(rdram, 0x800AB124)), block_word(0x28, datum(rdram, 0x800AB128)),
                block_half(0x2C, 32), block_half(0x2E, 18), block_word(0x30, datum(rdram, 0x800AB12C)),
                block_word(0x34, datum(rdram, 0x800AB130)), block_word(0x38, datum(rdram, 0x800AB134))});
}

// The ring's word +0x84 is read but not set by the game: it stays 0.
void fill_ring(uint8_t* rdram, vaddr s, vaddr k) {
    // The clear matters most here, because gaps such as +0x40 to +0x53 are not set below.
    // type_death_voice_burst reuses one buffer, and the 11 that fill_grouped writes at +0x40 lies
    // past the part fill_ranged clears, so it could otherwise carry over into the ring.
    zero_words(rdram, s, 0x88 / 4);
    // The centre goes at the very start of this block, not at +0x08 as in the two blocks above.
    copy_words(rdram, s, k, 3);
    fill_block(rdram, s,
               {block_float(0x0C, 5.0f), block_float(0x10, 10.0f), block_word(0x14, datum(rdram, 0x800AB138)),
                block_word(0x18, datum(rdram, 0x800AB13C)), block_float(0x1C, 20.0f), block_float(0x20, 25.0f),
                block_half(0x24, 10), block_half(0x26, 7), block_half(0x28, 0), block_half(0x2A, 255),
                block_half(0x2C, -50), block_half(0x2E, 30), block_half(0x30, 3), block_half(0x32, 3),
                block_half(0x34, 35), block_half(0x36, 15), block_byte(0x38, 0), block_byte(0x39, 1),
                block_byte(0x3A, 72), block_word(0x3C, 1), block_byte(0x54, 0), block_byte(0x55, 200),
                block_byte(0x56, 55), block_word(0x58, 3), block_word(0x5C, 255), block_word(0x60, 0),
                block_word(0x64, 0x00220005), block_word(0x68, 0x001D0600), block_word(0x6C, 3),
                block_word(0x70, 59), block_word(0x74, 128), block_word(0x78, 32), block_byte(0x7C, 0),
                block_byte(0x7D, 7), block_half(0x80, 12), block_half(0x82, 21)});
}

// A 0x5C-byte block with the position at +0x10, a third placement, so these fill functions cannot
// stand in for one another.
void fill_preset(uint8_t* rdram, vaddr b, vaddr position) {
    zero_words(rdram, b, 0x5C / 4);
    copy_words(rdram, b + 0x10, position, 3);
    fill_block(rdram, b,
               {block_half(0x00, 0), block_half(0x02, 255), block_half(0x04, -64), block_half(0x06, 74),
                block_word(0x08, 9), block_word(0x0C, 3), block_word(0x1C, datum(rdram, 0x800AB21C)),
                block_float(0x20, 214.0f), block_float(0x24, 203.0f), block_word(0x28, datum(rdram, 0x800AB220)),
                block_word(0x2C, datum(rdram, 0x800AB224)), block_word(0x30, datum(rdram, 0x800AB228)),
                block_word(0x34, 7), block_word(0x38, 3), block_float(0x3C, 45.0f),
                block_word(0x40, datum(rdram, 0x800AB22C)), block_word(0x44, datum(rdram, 0x800AB230)),
                block_word(0x48, datum(rdram, 0x800AB234)), block_half(0x4C, 15), block_half(0x4E, 15),
                block_half(0x50, 100), block_half(0x52, 100), block_half(0x54, 12), block_half(0x56, 20),
                block_byte(0x58, 0)});
}

// (r x [a] + [b]) x [c] over three floats of game data.
float spread(uint8_t* rdram, recomp_context* ctx, vaddr a, vaddr b, vaddr c) {
    // Uses one draw. If r is 0 the result is [b] x [c], and if r is 1 it is ([a] + [b]) x [c].
    return (draw_unit(rdram, ctx) * read_f32(rdram, a) + read_f32(rdram, b)) * read_f32(rdram, c);
}

} // namespace

// Plays the voice, stops the character's effect sound, then makes three bursts around the centre
// that char_bounds finds. A null character returns before any sound or burst.
RECOMP_FUNC void type_death_voice_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (c == 0) return;
    fn::sound_play_character_voice(rdram, ctx, pb::death_voice, into(c), 0x7FFFu, 1000u, 3000u);
    fn::sound_stop_character_effect(rdram, ctx, into(c));
    // The plain average of two scales: 2.0 and 4.0 give 3.0. Only the first of the three blocks
    // uses it.
    const float h = (load(rdram, c, cr::scale_x) + load(rdram, c, cr::scale_y)) * 0.5f;
    // The frame holds the centre at 0, two floats at 0x0C and 0x10, the floor contact at 0x18 and
    // the block at 0x40, 0xC8 bytes in all. The block gets 0x88 bytes because the ring, the
    // largest of the three, needs that many.
    constexpr uint32_t k_off = 0, radius_off = 0x0C, height_off = 0x10, f_off = 0x18, d_off = f_off + 0x28,
                       size = d_off + 0x88;
    // If the floor contact outgrew its 0x28 bytes it would run into the block, so the build stops
    // instead.
    static_assert(f_off + floor_contact::size <= d_off);
    StackFrame frame(rdram, ctx, size);
    const vaddr k = frame.at(k_off), f = frame.at(f_off), d = frame.at(d_off);
    // Must run before the fill functions, which all copy the centre from k. The other two results
    // need somewhere to go but are not read again here.
    fn::char_bounds(rdram, ctx, ptr(c), into(k), into(frame.at(radius_off)), into(frame.at(height_off)));
    fn::floor_contact_from_object(rdram, ctx, into(f), ptr(c));
    fill_grouped(rdram, d, k, h);
    fn::particle_burst_sprite_list(rdram, ctx, ptr(d), ptr(pb::death_sprite_ids), ptr(pb::death_sprite_scales), 12u, nullptr,
                                   0u, 0u, 1u, 0xFFFFFFFFu, ptr(f), 20.0f, 0u, 0u, tag, group);
    // Refilling d is possible only once the burst before it has been called, so each fill has to
    // stay directly ahead of its own call.
    fill_ranged(rdram, d, k);
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(pb::death_range_ids), ptr(pb::death_range_scales), 1u, 0.0f,
                                   0u, tag, group);
    fill_ring(rdram, d, k);
    fn::ring_burst_sin(rdram, ctx, ptr(d), tag, group);
}

RECOMP_FUNC void burst_preset_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x60);
    fill_preset(rdram, frame.at(0), position);
    fn::burst_spawn_ranged(rdram, ctx, ptr(frame.at(0)), tag, group);
}

RECOMP_FUNC void type_spawn_blast(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // Both calls come ahead of the draws below, so any random numbers they use are taken first.
    fn::burst_preset_spawn(rdram, ctx, ptr(position), tag, group);
    fn::light_flash_random(rdram, ctx, ptr(position), tag, group);
    // The two draws have statements of their own because C++ does not fix the order in which
    // function arguments are evaluated. With r = 0.5 the ring gets 14.0, and a draw of 60 gives
    // 200 + 4 = 204.
    const float r = draw_unit(rdram, ctx);
    const uint32_t n = 200 + draw_u32(rdram, ctx) % 56;
    fn::particle_ring_spawn(rdram, ctx, ptr(position), r * 4.0f + 12.0f, pb::blast_ring_growth, static_cast<float>(n), 0.0f,
                            tag, group);
}

// Makes no draw itself: the settings handed to timed_light_flash are the same on each call.
RECOMP_FUNC void light_flash_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    timed_light_flash(rdram, ctx, position, {20, 11, 34, 24, 255, 161, 162}, tag, group);
}

RECOMP_FUNC void char_spray_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), direction = U32(ctx->r5), matrix = U32(ctx->r6), owner = U32(ctx->r7);
    const float scale = arg_float(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    // The particle template comes first, followed by 0x24 bytes for the nine floats that
    // mtx_decompose_fixed writes.
    StackFrame frame(rdram, ctx, pt::size + 0x24);
    const vaddr t = frame.at(0), parts = frame.at(pt::size);
    fn::mtx_decompose_fixed(rdram, ctx, ptr(matrix), into(parts), into(parts + 4), into(parts + 8), into(parts + 12),
                            into(parts + 16), into(parts + 20), into(parts + 24), into(parts + 28), into(parts + 32));
    const Vec3 d = read_vec3(rdram, direction);
    const float size = read_f32(rdram, pb::spray_floats) * scale;
    zero_words(rdram, t, pt::size / 4);
    fill_block(rdram, t,
               {block_float(0x00, 1.0f), block_float(0x04, 1.0f), block_float(0x08, size), block_float(0x0C, size),
                block_float(0x1C, 1.0f), block_float(0x20, 1.0f), block_float(0x24, 1.0f), block_word(0x50, 0x29E8),
                block_half(0x56, pb::spray_sprite), block_byte(0x60, 0xFF), block_byte(0x61, 8), block_byte(0x68, 2),
                block_byte(0x6A, 1), block_word(0x6C, owner), block_half(0x72, 6), block_half(0x74, 42)});
    // The angles are the fourth to sixth of those floats. Only the first is turned by 180, so 30
    // becomes 210; the other two are copied bit for bit.
    write_f32(rdram, t + pt::angles, read_f32(rdram, parts + 12) + 180.0f);
    copy_words(rdram, t + pt::angles + 4, parts + 16, 2);
    copy_words(rdram, t + pt::position, start, 3);
    // Each component: d times the drawn bracket, then the factor.
    const float bracket = draw_unit(rdram, ctx) * 105.0f + 199.0f, k = read_f32(rdram, 0x800AB1D8);
    // One bracket is shared by all three components, which keeps the particle on the line of d. d
    // is not normalised: with a draw of 0.5 the bracket is 251.5, and d = (2, 0, 0) gives 503 x k
    // along x.
    write_vec3(rdram, t + pt::velocity, {d.x * bracket * k, d.y * bracket * k, d.z * bracket * k});
    write_f32(rdram, t + pt::spin, spread(rdram, ctx, 0x800AB1DC, 0x800AB1E0, 0x800AB1E4));
    // Only the first and third spin values are drawn; the one at +4 is not written here.
    write_f32(rdram, t + pt::spin + 8, spread(rdram, ctx, 0x800AB1E8, 0x800AB1EC, 0x800AB1F0));
    store(rdram, t, pt::gravity, (draw_unit(rdram, ctx) * 320.0f + read_f32(rdram, 0x800AB1F4)) * read_f32(rdram, 0x800AB1F8));
    // The mask keeps the life between 28 and 35: a draw of 13 gives 13 & 7 = 5, so 33.
    store(rdram, t, pt::life, static_cast<int16_t>(28 + (draw_u32(rdram, ctx) & 7)));
    // The id is read only when the whole character record lies in console memory; otherwise the
    // particle is still spawned, without this store.
    if (in_ram(owner, cr::size)) store(rdram, t, pt::owner_id, load(rdram, owner, cr::id));
    fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 0xFFu, 0u, tag, group);
}

RECOMP_FUNC void char_spray_at_joints(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), a = U32(ctx->r5), b = U32(ctx->r6);
    const uint32_t joint = U32(ctx->r7) & 0xFF;
    const uint32_t scale = arg_word(rdram, ctx, 4), tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    const vaddr joints = load(rdram, c, cr::joints);
    // Nothing is made without a joint list, or when all four low idle bits are set: 0x2F returns,
    // while 0x27 goes on.
    if (joints == 0 || (load(rdram, c, cr::idle_bits) & 0xF) == 0xF) return;
    // Joint matrices are 64 bytes apart, so joint 3 starts at +192. The joint number is not
    // checked against the character's joint count, so the caller must pass one that exists.
    const vaddr m = joints + 64 * joint;
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr from = frame.at(0), to = frame.at(8), p = frame.at(0x10), q = frame.at(0x1C), d = frame.at(0x28);
    // joint_points_to_world takes two lists of addresses, one of inputs and one of outputs. Both
    // lists and the output points p and q therefore live in the console frame.
    write_u32(rdram, from, a);
    write_u32(rdram, from + 4, b);
    write_u32(rdram, to, p);
    write_u32(rdram, to + 4, q);
    fn::joint_points_to_world(rdram, ctx, ptr(from), ptr(to), ptr(m), 2u);
    const Vec3 pv = read_vec3(rdram, p), qv = read_vec3(rdram, q);
    write_vec3(rdram, d, {qv.x - pv.x, qv.y - pv.y, qv.z - pv.z});  // its length sets the speed
    // The scale arrived as a raw stack word, so bits_float reinterprets its bits; a numeric
    // conversion would give a wildly different value.
    fn::char_spray_effect(rdram, ctx, ptr(p), ptr(d), ptr(m), ptr(c), bits_float(scale), tag, group);
}

// Does nothing outside rooms 50 and 51. The last two arguments of the burst are fixed here and do
// not come from the caller.
RECOMP_FUNC void char_burst_rooms_50_51(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t room = read_u32(rdram, pb::current_room);
    if (room == 50 || room == 51) fn::char_spark_glow_burst(rdram, ctx, ptr(c), 0xFFu, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_death_voice_burst, 0x151D22B0, 0),
    GAME_FUNC(light_flash_random, 0x151D3FF4, 0),
    GAME_FUNC(char_spray_effect, 0x151D4408, 0),
    GAME_FUNC(burst_preset_spawn, 0x151D5514, 0),
    GAME_FUNC(type_spawn_blast, 0x151D5648, 0),
    GAME_FUNC(char_spray_at_joints, 0x151D5714, 0),
    GAME_FUNC(char_burst_rooms_50_51, 0x151D6970, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others.
extern const FunctionTable preset_burst_functions = functions;

} // namespace game
