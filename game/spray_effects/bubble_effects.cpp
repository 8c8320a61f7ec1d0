/*
 * Keeps two bubble effects going for a character, a stream and one tied to a joint, and builds the
 * bubbles they give off. bubble_effects_keep drives both: it creates an effect whose holder slot
 * is 0 and otherwise sets the effect's keep byte, which the alive routine reads and clears, so an
 * effect that is no longer renewed reports 0. The spawn routines work out a position and velocity
 * and pass them to one shared builder, with a Look supplying the numbers. Destroy and free put 0
 * back in the holder's slot, which lets the next keep call create again.
 */
#include "game/spray_effects/bubble_effects.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/effects/emitters.h"
#include "game/effects/template_effects.h"
#include "game/kernel/segment_library.h"
#include "game/debris_effects/console_blocks.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace bh = bubble_holder;
namespace bs = bubble_stream;
namespace bj = bubble_joint;
namespace bd = bubble_data;
namespace cr = character_record;

// The word at camera_records is followed as a pointer to a record, and bit 0 of that record's word
// at 0x5F0 decides whether the joint's sound runs.
constexpr vaddr camera_records = 0x800DBFF0, frame_ticks = 0x800BE9E4;
constexpr uint32_t camera_sound_flags = 0x5F0;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// Clears in whole words, so n is in effect rounded up to a multiple of 4: a size of 6 would clear
// 8 bytes.
void zero(uint8_t* rdram, vaddr at, uint32_t n) {
    for (uint32_t i = 0; i < n; i += 4) write_u32(rdram, at + i, 0);
}
// A template whose unlisted bytes are 0 is cleared by the library's bzero.
void clear(uint8_t* rdram, recomp_context* ctx, vaddr at, uint32_t n) { fn::bzero(rdram, ctx, into(at), S32(n)); }

// How the stream's and the joint's bubbles differ; the game-data floats
// are read at the spawn.
struct Look {
    int32_t life_base;
    int16_t fade_start, fade_step;
    // Bit 0x2000 also decides whether bubble stores the water height: 0x3207 has it, 0x1207 does
    // not.
    uint32_t flags;
    // Size is draw * size_range + size_base, so with 39 and 31 a draw of 0.5 gives 50.5. The
    // result also scales the width, height and sway values in the tail.
    float size_range, size_base;
    vaddr width, height;
    float rise;
    vaddr sway;  // 0: 0.25
    // x_sway and z_sway each address a pair of floats, the factor for the draw and, 4 bytes on,
    // the amount added to it, while lift addresses a single float.
    vaddr x_sway, z_sway, lift;
    float lift_range, lift_base;
};
constexpr Look stream_look{50, 20, 12, 0x1207, 39.0f, 31.0f, 0x800A8FB0, 0x800A8FB4, 3.5f, bd::stream_sway,
                           0x800A8FB8, 0x800A8FC0, 0x800A8FC8, 70.0f, 73.0f};
constexpr Look joint_look{106, 30, 8, 0x3207, 62.0f, 41.0f, 0x800A8FF8, 0x800A8FFC, 4.0f, 0,
                          0x800A9000, 0x800A9008, 0x800A9010, 60.0f, 21.0f};

// One bubble at p moving at v; water is stored only for the joint's look.
void bubble(uint8_t* rdram, recomp_context* ctx, const Look& l, Vec3 p, Vec3 v, float water) {
    // Template and tail are put together in stack memory, since the effect that receives them
    // exists only after the factory call. The draws sit in separate statements because their order
    // decides which random value lands in which field.
    StackFrame frame(rdram, ctx, 0xD0);
    const vaddr t = frame.at(0x18), tail = frame.at(0x88);
    clear(rdram, ctx, t, effect_template::size);
    // Tail bytes that are not written below reach the effect as 0 instead of leftover stack
    // contents.
    zero(rdram, tail, bd::bubble_tail_size);
    uint32_t flags = l.flags;
    // Two separate coin flips, so 0x40 and 0x80 can turn up alone, together or not at all. They
    // change the local copy, not the shared Look.
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0C01);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(draw_range(rdram, ctx, l.life_base, 50)));
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 100, 100)));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 47);
    write_u16(rdram, t + 0x1E, static_cast<uint16_t>(l.fade_start));
    write_u16(rdram, t + 0x20, static_cast<uint16_t>(l.fade_step));
    const float s = draw_unit(rdram, ctx) * l.size_range + l.size_base;
    write_f32(rdram, t + 0x28, s);
    write_f32(rdram, t + 0x2C, s);
    write_vec3(rdram, t + 0x30, p);
    write_vec3(rdram, t + 0x48, v);
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x60, 5);
    write_u8(rdram, t + 0x61, 5);
    write_u8(rdram, t + 0x62, 4);
    write_u8(rdram, t + 0x63, 0xFF);
    write_f32(rdram, tail + 0x00, s);
    write_u8(rdram, tail + 0x06, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x07, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    const float r2 = draw_unit(rdram, ctx);
    // Width and height have draws of their own, so a bubble need not be round, and the factor s
    // keeps the proportions alike for small and large bubbles.
    write_f32(rdram, tail + 0x08, (r2 * 0.25f + k(rdram, l.width)) * s);
    const float r3 = draw_unit(rdram, ctx);
    write_f32(rdram, tail + 0x0C, (r3 * 0.25f + k(rdram, l.height)) * s);
    write_f32(rdram, tail + 0x10, l.rise);
    write_f32(rdram, tail + 0x14, l.sway != 0 ? k(rdram, l.sway) : 0.25f);
    write_u8(rdram, tail + 0x1A, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    write_u8(rdram, tail + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 4, 4)));
    const float r4 = draw_unit(rdram, ctx);
    write_f32(rdram, tail + 0x1C, (r4 * k(rdram, l.x_sway) + k(rdram, l.x_sway + 4)) * s);
    const float r5 = draw_unit(rdram, ctx);
    write_f32(rdram, tail + 0x20, (r5 * k(rdram, l.z_sway) + k(rdram, l.z_sway + 4)) * s);
    // For the stream's look this word stays 0, and the water argument passed by
    // bubble_stream_spawn has no effect.
    if (l.flags & 0x2000) write_f32(rdram, tail + 0x24, water);
    const float r6 = draw_unit(rdram, ctx);
    write_f32(rdram, t + 0x54, (r6 * l.lift_range + l.lift_base) * k(rdram, l.lift));
    const vaddr e = U32(fn::effect_from_template_g255(rdram, ctx, ptr(t), 2u, bd::bubble_tail_size));
    // If the creation fails there is no effect to copy the tail into, and the bubble is dropped
    // without a report to the caller.
    if (!in_ram(e, bd::bubble_tail + bd::bubble_tail_size)) return;
    fn::memcpy(rdram, ctx, into(e + bd::bubble_tail), ptr(tail), bd::bubble_tail_size);
}

// Turns a pointer whose full record does not lie in RAM into 0, so callers need a single test.
vaddr character_at(vaddr c) { return in_ram(c, character_record::size) ? c : 0; }

// The holder named in an ending effect's tail gives up its slot.
void release_slot(uint8_t* rdram, vaddr holder, RecordField<uint32_t> slot) {
    // 0 is what bubble_effects_keep takes as the sign to create a new effect.
    if (in_ram(holder, bh::end)) store(rdram, holder, slot, 0u);
}

// Reading also clears, so one renewal pays for one alive check: after a single store of 1, the
// first call returns true and the second false.
bool take_keep(uint8_t* rdram, vaddr at) {
    const bool kept = read_u8(rdram, at) != 0;
    write_u8(rdram, at, 0);
    return kept;
}

// Handle 0 stands for no sound. It is stored after the stop, so a later call from destroy or free
// does not stop the same handle again.
void stop_joint_sound(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    const uint16_t h = load(rdram, e, bj::sound);
    if (h == 0) return;
    fn::sound_stop(rdram, ctx, uint32_t{h});
    store(rdram, e, bj::sound, uint16_t{0});
}

} // namespace

// Takes the character in r4 and the holder in r5, and returns the new effect in r2, or 0 when the
// character is unusable or the creation fails.
RECOMP_FUNC void bubble_stream_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4)), holder = U32(ctx->r5);
    ctx->r2 = 0;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr t = frame.at(0x18);
    clear(rdram, ctx, t, 60);
    write_u8(rdram, t + 0x00, load(rdram, c, cr::id));
    write_u32(rdram, t + 0x04, c);
    write_u8(rdram, t + 0x08, 15);
    write_vec3(rdram, t + 0x0C, {-11.0f, -2.0f, 8.0f});
    write_vec3(rdram, t + 0x18, {-11.0f, -2.0f, 20.0f});
    write_u16(rdram, t + 0x26, 60);
    write_u16(rdram, t + 0x28, 60);
    write_u16(rdram, t + 0x2A, 300);
    write_u8(rdram, t + 0x2E, 1);
    write_u8(rdram, t + 0x2F, 0);
    write_u8(rdram, t + 0x30, 1);
    write_f32(rdram, t + 0x34, 0.5f);
    write_u8(rdram, t + 0x38, 1);
    write_u8(rdram, t + 0x39, 0);
    // The tail is staged under the same field offsets the finished effect uses and copied over
    // once that effect exists.
    const StagedTail image(rdram, ctx, bs::holder.offset, bs::tail_size);
    store(rdram, image.fields(), bs::holder, holder);
    // Starts out renewed, so the first alive check passes even if bubble_effects_keep has not run
    // again by then.
    store(rdram, image.fields(), bs::keep, uint8_t{1});
    store(rdram, image.fields(), bs::phase, 0u);
    // The phase holds byte angles, 256 to a turn, above 16 fraction bits. 0x11111 is about 1.067
    // per tick, so 240 ticks bring it to 0xFFFFF0, just short of a full turn.
    store(rdram, image.fields(), bs::phase_step, 0x00011111u);
    store(rdram, image.fields(), bs::speed_base, k(rdram, bd::stream_speed));
    store(rdram, image.fields(), bs::speed_swing, k(rdram, bd::stream_speed + 4));
    const vaddr s = U32(fn::effect_class41_create(rdram, ctx, ptr(t), bs::tail_size));
    if (!in_ram(s, bs::end)) {
        ctx->r2 = 0;
        return;
    }
    image.copy_into(rdram, ctx, s);
    ctx->r2 = s;
}

// Restarts the swing and plays one of two sounds at the stream's first point, so the sound and the
// change of rate begin together. r2 is 1 even when the stream is unusable.
RECOMP_FUNC void bubble_stream_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(s, bs::end)) return;
    store(rdram, s, bs::phase, 0u);
    const uint32_t id = (draw_u32(rdram, ctx) & 1) ? 10 : 11;
    const uint32_t r = U32(fn::util_random(rdram, ctx));
    // A signed offset from -600 to 599: a draw of 1300 leaves 100 and gives -500. Negative values
    // are passed on sign-extended to 32 bits.
    const auto offset = static_cast<int16_t>(static_cast<int32_t>(r % 1200) - 600);
    const Vec3 p = read_vec3(rdram, s + bs::first_point.offset);
    fn::sound_play_3d(rdram, ctx, id, 22000u, static_cast<uint32_t>(static_cast<int32_t>(offset)), 0u, 0u,
                      U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)), U32(trunc_w_s(p.z)), 500u, 2500u);
    // Set again, because the calls above may have left their own results in r2.
    ctx->r2 = 1;
}

// Returns the current rate in f0 and then moves the phase on by the elapsed ticks. With a positive
// swing it starts at speed_base, peaks about 60 ticks after the phase was reset and falls below
// the base in the second half of the turn.
RECOMP_FUNC void bubble_stream_rate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->f0.fl = 0.0f;
    if (!in_ram(s, bs::end)) return;
    const uint32_t phase = load(rdram, s, bs::phase);
    // The byte-angle table routine a quarter turn back: the swing grows
    // from nothing at the burst's start.
    const float wave = cosine_of_byte_angle(rdram, ctx, ((phase >> 16) - 64) & 0xFF);
    const float r = load(rdram, s, bs::speed_base) + load(rdram, s, bs::speed_swing) * wave;
    store(rdram, s, bs::phase, phase + load(rdram, s, bs::phase_step) * read_u32(rdram, frame_ticks));
    ctx->f0.fl = r;
}

// The velocity is the line from a to b times the stream's rate, and t moves the start along it:
// with a.x 0, b.x 10, rate 2 and t 0.25, v.x is 20 and the bubble starts at x 5.
RECOMP_FUNC void bubble_stream_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), s = arg_word(rdram, ctx, 5);
    const float t = arg_float(rdram, ctx, 4);
    if (!in_ram(a, 12) || !in_ram(b, 12) || !in_ram(s, bs::end)) return;
    const Vec3 pa = read_vec3(rdram, a), pb = read_vec3(rdram, b);
    const float rate = load(rdram, s, bs::rate);
    const Vec3 v{(pb.x - pa.x) * rate, (pb.y - pa.y) * rate, (pb.z - pa.z) * rate};
    bubble(rdram, ctx, stream_look, {pa.x + v.x * t, pa.y + v.y * t, pa.z + v.z * t}, v, 0.0f);
}

// An unusable pointer reports 0, the same as a stream that was not renewed.
RECOMP_FUNC void bubble_stream_alive(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 0;
    if (in_ram(s, bs::end)) ctx->r2 = take_keep(rdram, s + bs::keep.offset) ? 1 : 0;
}

// The holder is read from the stream's tail before the object is retired. bubble_stream_free keeps
// the same order and differs in how the object is let go.
RECOMP_FUNC void bubble_stream_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (!in_ram(s, bs::end)) return;
    release_slot(rdram, load(rdram, s, bs::holder), bh::stream);
    fn::object_retire(rdram, ctx, into(s));
}

RECOMP_FUNC void bubble_stream_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (!in_ram(s, bs::end)) return;
    release_slot(rdram, load(rdram, s, bs::holder), bh::stream);
    fn::object_unlink_free(rdram, ctx, into(s));
}

RECOMP_FUNC void bubble_joint_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_at(U32(ctx->r4)), holder = U32(ctx->r5);
    ctx->r2 = 0;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr t = frame.at(0x18);
    zero(rdram, t, 48);
    write_u8(rdram, t + 0x08, load(rdram, c, cr::id));
    write_u32(rdram, t + 0x0C, c);
    write_u8(rdram, t + 0x10, 1);
    write_f32(rdram, t + 0x20, 25.0f);
    write_u32(rdram, t + 0x24, read_u32(rdram, bd::joint_rate));
    write_u16(rdram, t + 0x28, 300);
    write_u8(rdram, t + 0x2A, 10);
    write_u8(rdram, t + 0x2B, 3);
    write_u8(rdram, t + 0x2C, 0);
    write_u8(rdram, t + 0x2D, 1);
    const StagedTail image(rdram, ctx, bj::holder.offset, bj::tail_size);
    store(rdram, image.fields(), bj::holder, holder);
    store(rdram, image.fields(), bj::keep, uint8_t{1});
    // The height is copied from the character once, at creation; bubbles spawned later take this
    // copy from the effect.
    store(rdram, image.fields(), bj::water, read_f32(rdram, c + bd::water_height));
    const vaddr e = U32(fn::joint_effect_create(rdram, ctx, ptr(t), bj::tail_size, 255u, 0u));
    if (!in_ram(e, bj::end)) {
        ctx->r2 = 0;
        return;
    }
    image.copy_into(rdram, ctx, e);
    ctx->r2 = e;
}

// The first two floats arrive in f12 and f14, and the later ones as raw bits in r6 and r7 or on
// the stack. The bubble moves against the horizontal direction dx, dz with no vertical speed; the
// argument between those two is not read.
RECOMP_FUNC void bubble_joint_spawn(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const float dx = bits_float(ctx->r7), dz = arg_float(rdram, ctx, 5);
    const vaddr e = arg_word(rdram, ctx, 6);
    if (!in_ram(e, bj::end)) return;
    const float kv = k(rdram, bd::joint_rate + 4);
    bubble(rdram, ctx, joint_look, p, {-dx * kv, 0.0f, -dz * kv}, load(rdram, e, bj::water));
}

// Besides taking the keep byte, this switches the effect's sound with the camera flag. A sound is
// started only while no handle is held, otherwise every call with the flag set would start
// another.
RECOMP_FUNC void bubble_joint_alive(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 0;
    if (!in_ram(e, bj::end)) return;
    const vaddr camera = read_u32(rdram, camera_records);
    const bool flag = in_ram(camera, camera_sound_flags + 4) && (read_u32(rdram, camera + camera_sound_flags) & 1) != 0;
    if (!flag) {
        stop_joint_sound(rdram, ctx, e);
    } else if (load(rdram, e, bj::sound) == 0) {
        const uint32_t h = U32(fn::sound_play(rdram, ctx, bj::sound_id, 32000u, 64u, 0u, 0u));
        store(rdram, e, bj::sound, static_cast<uint16_t>(h));
    }
    ctx->r2 = take_keep(rdram, e + bj::keep.offset) ? 1 : 0;
}

RECOMP_FUNC void bubble_joint_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (!in_ram(e, bj::end)) return;
    // The sound has to stop first, since its handle is stored in the effect that is about to go.
    stop_joint_sound(rdram, ctx, e);
    release_slot(rdram, load(rdram, e, bj::holder), bh::joint);
    fn::object_retire(rdram, ctx, into(e));
}

RECOMP_FUNC void bubble_joint_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (!in_ram(e, bj::end)) return;
    stop_joint_sound(rdram, ctx, e);
    release_slot(rdram, load(rdram, e, bj::holder), bh::joint);
    fn::object_unlink_free(rdram, ctx, into(e));
}

// Has to run again between alive checks for the effects to go on. A new effect needs no renewal
// here, as its tail starts with keep at 1, and a failed creation stores 0, so the next call tries
// again.
RECOMP_FUNC void bubble_effects_keep(uint8_t* rdram, recomp_context* ctx) {
    const vaddr holder = U32(ctx->r4);
    if (!in_ram(holder, bh::end)) return;
    const vaddr c = load(rdram, holder, bh::character);
    if (const vaddr s = load(rdram, holder, bh::stream); s != 0) {
        if (in_ram(s, bs::end)) store(rdram, s, bs::keep, uint8_t{1});
    } else {
        fn::bubble_stream_create(rdram, ctx, ptr(c), ptr(holder));
        store(rdram, holder, bh::stream, U32(ctx->r2));
    }
    if (const vaddr e = load(rdram, holder, bh::joint); e != 0) {
        if (in_ram(e, bj::end)) store(rdram, e, bj::keep, uint8_t{1});
    } else {
        fn::bubble_joint_create(rdram, ctx, ptr(c), ptr(holder));
        store(rdram, holder, bh::joint, U32(ctx->r2));
    }
}

namespace {
// Each entry gives a routine's address and its length in bytes: 0x151AA48C plus 0x118 is
// 0x151AA5A4, where the next entry starts.
const GameFunction functions[] = {
    GAME_FUNC(bubble_stream_create, 0x151AA48C, 0x118),
    GAME_FUNC(bubble_stream_sound, 0x151AA5A4, 0x134),
    GAME_FUNC(bubble_stream_spawn, 0x151AA6D8, 0x374),
    GAME_FUNC(bubble_stream_rate, 0x151AAA4C, 0x70),
    GAME_FUNC(bubble_effects_keep, 0x151AAABC, 0x94),
    GAME_FUNC(bubble_stream_destroy, 0x151AAB50, 0x28),
    GAME_FUNC(bubble_stream_free, 0x151AAB78, 0x28),
    GAME_FUNC(bubble_stream_alive, 0x151AABA0, 0x24),
    GAME_FUNC(bubble_joint_create, 0x151AB2C4, 0xE0),
    GAME_FUNC(bubble_joint_spawn, 0x151AB3A4, 0x314),
    GAME_FUNC(bubble_joint_alive, 0x151AB6B8, 0xD0),
    GAME_FUNC(bubble_joint_destroy, 0x151AB788, 0x50),
    GAME_FUNC(bubble_joint_free, 0x151AB7D8, 0x50),
};
} // namespace

// A const at namespace scope has internal linkage unless it is declared extern, and other files
// need to link to this table.
extern const FunctionTable bubble_effect_functions = functions;

} // namespace game
