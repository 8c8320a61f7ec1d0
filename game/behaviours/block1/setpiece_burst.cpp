/*
 * Fires a whole set-piece burst in one call: camera shake, sprays, rings, sparks, two chunk waves,
 * events, a ribbon and two sounds. The marker gives the position and a facing in byte angles, 256
 * to a turn, and the effects are aimed from these. The spray, sparks, chunks and ribbon are
 * described by records built in turn in the same stack area, so each must be handed to its effect
 * routine before the next is started. The fill routines only write fields; the spawning is done in
 * setpiece_burst_at_marker.
 */
#include "game/behaviours/block1/setpiece_burst.h"

#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/framework/main_loop.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/refusal_log.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/spray_effects/spray_debris.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace sd = setpiece_burst_data;
namespace tl = ribbon_tail;

RefusalLog marker_log("set-piece burst marker index above 2: nothing fired");

// A record the burst fills for an effect routine, zeroed first; `data`
// copies the burst's game-data float at that offset from its base.
struct Record {
    uint8_t* rdram;
    vaddr base;

    // A Record owns no memory: constructing one wipes the words at that address, while copying one
    // gives a second view of the same bytes. The clearing goes by words, so the size should be a
    // multiple of 4.
    Record(uint8_t* r, vaddr at, uint32_t size) : rdram(r), base(at) {
        for (vaddr a = at; a < at + size; a += 4) write_u32(r, a, 0);
    }
    void byte(uint32_t at, uint32_t v) const { write_u8(rdram, base + at, static_cast<uint8_t>(v)); }
    // Negative values are kept as two's complement, so -40 is stored as 0xFFD8.
    void half(uint32_t at, int32_t v) const { write_u16(rdram, base + at, static_cast<uint16_t>(v)); }
    void word(uint32_t at, uint32_t v) const { write_u32(rdram, base + at, v); }
    void real(uint32_t at, float v) const { write_f32(rdram, base + at, v); }
    // Copies the raw bits, with no conversion through a float.
    void data(uint32_t at, uint32_t float_offset) const { word(at, read_u32(rdram, sd::floats + float_offset)); }
    void point(uint32_t at, const Vec3& v) const { write_vec3(rdram, base + at, v); }
};

void fill_spray(const Record& r, const Vec3& p, int32_t f, uint32_t sprays) {
    r.half(0x00, static_cast<int32_t>(sprays));
    r.point(0x04, p);
    r.half(0x10, 300);
    r.real(0x14, 170.0f);
    // Starting 32 below the facing with a range of 65 centres the spread on it: for a facing of 64
    // that is 32 to 96, about a quarter turn.
    r.half(0x18, f - 32);
    r.half(0x1A, 65);
    r.half(0x1C, -40);
    r.half(0x1E, 80);
    r.data(0x20, 0x00);
    r.data(0x24, 0x04);
    r.data(0x28, 0x08);
    r.data(0x2C, 0x0C);
    r.data(0x3C, 0x10);
    r.data(0x40, 0x14);
    r.real(0x44, -1.0f);
    r.data(0x48, 0x18);
    r.real(0x4C, -5.0f);
    r.real(0x50, 10.0f);
    r.byte(0x54, 1);
    r.half(0x56, 50);
    r.half(0x58, 25);
}

// White class-44 sparks over a half turn around the facing.
void fill_sparks(const Record& r, const Vec3& p, int32_t f) {
    r.half(0x00, 30);
    r.half(0x02, 15);
    r.point(0x04, p);
    r.half(0x10, f - 64);
    r.half(0x12, -45);
    r.half(0x14, 128);
    r.half(0x16, 90);
    r.real(0x18, 6.0f);
    r.data(0x1C, 0x20);
    r.data(0x20, 0x24);
    r.data(0x24, 0x28);
    for (uint32_t i = 0x28; i < 0x30; i++) r.byte(i, 0xFF);
    r.byte(0x30, 9);
    r.half(0x32, 16);
    r.half(0x34, 22);
    r.half(0x36, 0x1601);
    r.data(0x38, 0x2C);
    r.data(0x3C, 0x30);
    r.byte(0x40, 127);
    r.byte(0x41, 127);
    r.half(0x42, 10);
    r.half(0x44, 25);
}

// The first wave of lit chunks; the second changes only its counts, life,
// header flags and floor routine.
void fill_chunk_wave(const Record& r, const Vec3& p, int32_t f) {
    r.point(0x00, p);
    const float ranges[] = {10.0f, 30.0f, 1.5f, 1.0f, 20.0f, 40.0f};  // half width, gravity, speed
    for (uint32_t i = 0; i < 6; i++) r.real(0x0C + 4 * i, ranges[i]);
    // The cast is needed because a braced list does not allow an int that is not a constant to
    // narrow to int16_t. The 50 after f - 25 centres this range on the facing.
    const int16_t halves[] = {15, 8, static_cast<int16_t>(f - 25), 50, -50, 60, 3, 2, 60, 20};
    for (uint32_t i = 0; i < 10; i++) r.half(0x24 + 2 * i, halves[i]);
    r.byte(0x38, 6);
    r.byte(0x39, 8);
    r.word(0x3C, 1);
    r.word(0x40, 7);
    r.byte(0x54, 255);
    r.byte(0x55, 160);
}

void fill_ribbon(const Record& r, float along_x, float along_z) {
    r.point(tl::emission, {10.0f * along_x, 3.0f, 10.0f * along_z});
    r.data(tl::lift, 0x34);
    r.byte(tl::phase_range, 4);
    r.data(tl::scale_base, 0x40);
    r.data(tl::scale_amplitude, 0x44);
    r.byte(tl::flags, 6);
    r.data(tl::rate, 0x38);
    r.byte(tl::grey, 0x80);
    r.half(tl::alpha_scale, 0xFF);
    r.data(tl::growth, 0x3C);
    r.real(tl::new_half_width, 47.0f);
    const uint8_t steps[] = {2, 5, 5, 51, 3, 85};  // coordinate step and range, the two fades
    // The six bytes are written in a row from coordinate_step, so those fields must stay adjacent
    // and in this order. sizeof gives the count because the elements are single bytes.
    for (uint32_t i = 0; i < sizeof steps; i++) r.byte(tl::coordinate_step + i, steps[i]);
    r.half(tl::new_life, 30);
    r.data(tl::spark_rate, 0x48);
}

} // namespace

// Every spawn the effect routines cannot make is skipped by them; the burst
// always runs all its steps. The ribbon is tagged 0xFF whatever the tag, so
// a cleanup of the burst's effects by tag leaves it pouring.
RECOMP_FUNC void setpiece_burst_at_marker(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = ctx->r4 & 0xFF, t = ctx->r5 & 0xFF;
    // The check comes before the shake, so a refused index has no effect beyond the report.
    if (i >= sd::marker_count) return marker_log.report();
    StackFrame frame(rdram, ctx, 0x140);
    const vaddr record = frame.at(0x40), position = frame.at(0x130), message = frame.at(0x13C);
    const vaddr camera = read_u32(rdram, camera_records) +
                         read_u32(rdram, main_loop_data::requested_last_view) * camera_record_size;
    fn::camera_shake_start(rdram, ctx, ptr(camera), 7u, 1u);

    const uint32_t sprays = 3 + (draw_u32(rdram, ctx) & 1);
    const vaddr marker = sd::burst_markers + sd::marker_size * i;
    const Vec3 p = read_vec3(rdram, marker);
    const int32_t f = read_u8(rdram, marker + sd::marker_facing);
    // The Record is a temporary, but the bytes it wrote stay in the stack area for the spawn call
    // that follows.
    fill_spray(Record(rdram, record, 0x5C), p, f, sprays);
    fn::spray_burst_spawn(rdram, ctx, ptr(record), 0u, t, 1u);

    // Upright rings standing across the facing.
    for (uint32_t n = (draw_u32(rdram, ctx) & 1) + 1; n > 0; n--) {
        // Radii run from 31 to 104, with a count of 4 to 6 for each ring. The 64 added to the
        // facing is a quarter turn, which sets the ring across it.
        const float radius = draw_unit(rdram, ctx) * 73.0f + 31.0f;
        const uint32_t count = draw_u32(rdram, ctx) % 3 + 4;
        fn::arc_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, static_cast<uint32_t>(f + 64), 0u, 255u, count, 9u,
                               0u, read_f32(rdram, sd::floats + 0x1C), 0u, t);
    }

    fill_sparks(Record(rdram, record, 0x48), p, f);
    fn::class83_effect_burst(rdram, ctx, ptr(record), t);

    const Record wave(rdram, record, 0x58);
    fill_chunk_wave(wave, p, f);
    fn::ring_piece_burst(rdram, ctx, ptr(record), t);
    // The record is not cleared again, so the second wave inherits the first one's position,
    // ranges and angles. The counts drop from 15 and 8 to 10 and 6, while the life goes from 60
    // and 20 to 100 and 0.
    wave.half(0x24, 10);
    wave.half(0x26, 6);
    wave.half(0x34, 100);
    wave.half(0x36, 0);
    wave.byte(0x39, 9);
    wave.word(0x48, 5);
    fn::ring_piece_burst(rdram, ctx, ptr(record), t);

    for (vaddr table : {sd::broadcast_bytes_a, sd::broadcast_bytes_b}) {
        // The tables hold a word for each marker, and its low byte is the message. Both are sent
        // as event 23, one after the other.
        write_u8(rdram, message, static_cast<uint8_t>(read_u32(rdram, table + 4 * i)));
        fn::broadcast_event(rdram, ctx, ptr(message), 23u);
    }

    // The ribbon pours along the facing from behind the marker.
    const float along_z = cosine_of_byte_angle(rdram, ctx, f), along_x = sine_of_byte_angle(rdram, ctx, f);
    // Sine goes with x and cosine with z, so a facing of 0 looks along +z and the ribbon starts at
    // p.z - ribbon_behind with x unchanged.
    write_vec3(rdram, position, {p.x - sd::ribbon_behind * along_x, p.y, p.z - sd::ribbon_behind * along_z});
    // This clears the area that wave still points to, so wave must not be used from here on.
    fill_ribbon(Record(rdram, record, tl::params_size), along_x, along_z);
    fn::ribbon_emitter_create(rdram, ctx, ptr(record), ptr(position), sd::ribbon_ring_size);

    // Coordinates are cut toward zero, -12.7 becoming -12, and pass as the bits of signed words.
    const uint32_t x = U32(trunc_w_s(p.x)), y = U32(trunc_w_s(p.y)), z = U32(trunc_w_s(p.z));
    fn::sound_play_3d(rdram, ctx, 0xE7u, 0x7FFFu, 0u, 2u, 0u, x, y, z, 1000u, 3000u);
    fn::sound_play_3d(rdram, ctx, 0x22u, 0x7FFFu, 0u, 0u, 0u, x, y, z, 1000u, 3000u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(setpiece_burst_at_marker, 0x150B2740, 0),
};
} // namespace

extern const FunctionTable setpiece_burst_functions = functions;

} // namespace game
