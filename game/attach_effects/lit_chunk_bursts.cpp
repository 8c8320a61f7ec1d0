/*
 * Spawns a random number of lit model chunks from one burst record, in three variants that differ
 * in where a chunk's direction and look come from. Each routine takes the record, tag and, in two
 * cases, group from the ctx registers, and builds one description and one motion block in its
 * stack frame. Fields common to the whole burst are stored once before the loop. Inside the loop
 * the drawn fields are overwritten and the same blocks go to the creator again, so whatever the
 * loop leaves alone carries over to the next chunk.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/behaviours/common/lit_chunks.h"

namespace game {

namespace {

namespace lod = lit_object_desc;

// The chunk motion block copied to the start of each chunk's tail.
namespace chunk_motion {
inline constexpr uint32_t size = 32;
// Velocity fills 0x04 to 0x0F, between scale and value. Bytes 0x14 to 0x17 have no name here and
// stay zero from start_records.
inline constexpr RecordField<float> scale{0x00}, value{0x10};
inline constexpr uint32_t velocity = 0x04;
inline constexpr RecordField<uint8_t> flags{0x18}, sprite{0x19}, fade_level{0x1A}, alpha{0x1B};
inline constexpr RecordField<int16_t> fade_start{0x1C}, fade_rate{0x1E};
} // namespace chunk_motion

// ChunkLook: how the chunks of the surface and angle bursts look.
namespace chunk_look {
inline constexpr uint32_t parts_min = 0x00, parts_range = 0x02, timer_min = 0x04, timer_range = 0x06;
inline constexpr RecordField<uint8_t> sprite{0x08}, flags{0x09}, motion_flags{0x0A};
inline constexpr uint32_t settings = 0x0C;  // six words, the creator keeps their low bytes
inline constexpr RecordField<uint8_t> fade_level{0x24};
inline constexpr uint32_t alpha_min = 0x25, alpha_range = 0x26;
inline constexpr RecordField<uint32_t> lights{0x28}, light_param{0x2C};
// Handed on by address, not copied. It runs up to fade_start at 0x50, so it is 32 bytes, as long
// as ring_piece_render.
inline constexpr uint32_t render = 0x30;
inline constexpr RecordField<int16_t> fade_start{0x50}, fade_rate{0x52};
inline constexpr RecordField<uint32_t> light_word{0x54};
} // namespace chunk_look

// The range fields the three bursts lay out alike (offsets in each record).
struct ChunkRanges {
    // Each offset is that of a minimum, with its range right behind it: 4 bytes on for the floats
    // (scale, value, speed), 2 bytes on for the 16-bit fields (count, yaw, pitch). Ring scale is
    // thus the pair 0x0C and 0x10, ring count the pair 0x24 and 0x26.
    uint32_t scale, value, speed, count, yaw, pitch;
};
constexpr ChunkRanges ring_ranges{0x0C, 0x14, 0x1C, 0x24, 0x28, 0x2C};
// Yaw and pitch are placeholders: the surface burst takes its directions from a cone, and offset 0
// holds the position.
constexpr ChunkRanges surface_ranges{0x30, 0x38, 0x40, 0x48, 0, 0};
// A look starts where the ranges end: ring pitch at 0x2C plus 4 gives 0x30, surface count at 0x48
// plus 4 gives 0x4C.
constexpr uint32_t ring_look = 0x30, surface_look = 0x4C, surface_source_at = 0x0C;

// RingPieceBurst beyond the shared ranges.
namespace ring_piece {
// These fields begin where ring_burst_sin has its ChunkLook, but the layout differs after the
// timer pair, so the look helpers can't read this record.
inline constexpr uint32_t parts_min = 0x30, parts_range = 0x32, timer_min = 0x34, timer_range = 0x36;
inline constexpr RecordField<uint8_t> sprite{0x38}, motion_flags{0x39}, fade_level{0x54}, alpha{0x55};
inline constexpr uint32_t settings = 0x3C;
} // namespace ring_piece

// The fixed look of ring_piece_burst's chunks.
constexpr uint32_t ring_piece_render[8] = {0, 1, 0x160600, 3, 16, 128, 32, 0x00090000};
constexpr uint16_t ring_piece_flags = 1;
// Used for every chunk of ring_piece_burst, which takes no group argument.
constexpr uint32_t ring_piece_group = 1;

// Addresses in game memory, taken from the burst's StackFrame and so usable only while that frame
// is open. Render stays 0 where the record itself holds the render block.
struct Records {
    vaddr desc, motion, render;
};

// Must run before any other field is stored, because it clears both blocks. Fields a burst never
// sets therefore reach the creator as zero.
void start_records(uint8_t* rdram, const Records& r, vaddr origin) {
    zero_words(rdram, r.desc, 8);
    zero_words(rdram, r.motion, chunk_motion::size / 4);
    write_vec3(rdram, r.desc + lod::position, read_vec3(rdram, origin));
    store(rdram, r.desc, lod::kind, 1);
}

// The fixed fields a ChunkLook gives every chunk.
void look_constants(uint8_t* rdram, const Records& r, vaddr look) {
    store(rdram, r.desc, lod::flags, uint16_t{load(rdram, look, chunk_look::flags)});
    store(rdram, r.desc, lod::light_word, load(rdram, look, chunk_look::light_word));
    store(rdram, r.motion, chunk_motion::flags, load(rdram, look, chunk_look::motion_flags));
    store(rdram, r.motion, chunk_motion::sprite, load(rdram, look, chunk_look::sprite));
    store(rdram, r.motion, chunk_motion::fade_level, load(rdram, look, chunk_look::fade_level));
    store(rdram, r.motion, chunk_motion::fade_start, load(rdram, look, chunk_look::fade_start));
    store(rdram, r.motion, chunk_motion::fade_rate, load(rdram, look, chunk_look::fade_rate));
}

// The three integer draws of a ChunkLook: alpha, part count, timer.
void look_draws(uint8_t* rdram, recomp_context* ctx, const Records& r, vaddr look) {
    store(rdram, r.motion, chunk_motion::alpha,
          static_cast<uint8_t>(burst_kit::u8_draw(rdram, ctx, look, chunk_look::alpha_min, chunk_look::alpha_range)));
    // Drawn as 16 bits but kept as 8, so a draw of 260 would leave 4 parts.
    store(rdram, r.desc, lod::part_count,
          static_cast<uint8_t>(burst_kit::s16_draw(rdram, ctx, look, chunk_look::parts_min, chunk_look::parts_range)));
    store(rdram, r.desc, lod::timer,
          static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, look, chunk_look::timer_min, chunk_look::timer_range)));
}

void scale_and_value(uint8_t* rdram, recomp_context* ctx, const Records& r, vaddr d, const ChunkRanges& g) {
    store(rdram, r.motion, chunk_motion::scale, burst_kit::float_draw(rdram, ctx, d, g.scale, g.scale + 4));
    store(rdram, r.motion, chunk_motion::value, burst_kit::float_draw(rdram, ctx, d, g.value, g.value + 4));
}

// lit_model_chunk_create with no extra tail bytes and no floor contact.
void create(uint8_t* rdram, recomp_context* ctx, const Records& r, vaddr settings, uint32_t lights,
            uint32_t light_param, vaddr render, uint32_t tag, uint32_t group) {
    uint32_t six[6];
    for (uint32_t i = 0; i < 6; i++) six[i] = read_u32(rdram, settings + 4 * i);
    fn::lit_model_chunk_create(rdram, ctx, into(r.desc), ptr(r.motion), 0u, six[0], six[1], six[2], six[3], six[4],
                               six[5], lights, light_param, ptr(render), nullptr, tag, group);
}

// The speed goes into the direction call, so the stored vector already has its full length.
void angle_velocity(uint8_t* rdram, recomp_context* ctx, const Records& r, int32_t yaw, int32_t pitch, float speed) {
    write_vec3(rdram, r.motion + chunk_motion::velocity,
               burst_kit::byte_angle_direction(rdram, ctx, yaw, pitch, speed));
}

// Keeps the low 16 bits with their sign: 0xFFFF becomes -1. A count that comes out zero or
// negative makes the burst loops run no times.
int32_t s16_of(uint32_t v) { return static_cast<int16_t>(v); }

} // namespace

RECOMP_FUNC void surface_chunk_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    burst_kit::SurfaceCone cone;
    // The cone is worked out once and shared by all chunks. If that fails, the burst ends before
    // it opens a frame or creates anything.
    if (!burst_kit::surface_cone(rdram, ctx, d + surface_source_at, cone)) return;
    StackFrame frame(rdram, ctx, 28 + chunk_motion::size);
    const Records r{frame.at(0), frame.at(28), 0};
    const vaddr look = d + surface_look;
    start_records(rdram, r, d);
    look_constants(rdram, r, look);
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, surface_ranges.count, surface_ranges.count + 2));
    for (int32_t i = 0; i < count; i++) {
        const vaddr velocity = r.motion + chunk_motion::velocity;
        // A direction made with speed 1 is parked in the velocity field. The speed is drawn only
        // afterwards, so passing it in here would change the order of the draws.
        write_vec3(rdram, velocity, burst_kit::surface_cone_direction(rdram, ctx, cone, 1.0f));
        const float speed = burst_kit::float_draw(rdram, ctx, d, surface_ranges.speed, surface_ranges.speed + 4);
        look_draws(rdram, ctx, r, look);
        scale_and_value(rdram, ctx, r, d, surface_ranges);
        // Turns the parked direction into the real velocity; this has to be done before create
        // receives the motion block.
        write_vec3(rdram, velocity, burst_kit::scaled(read_vec3(rdram, velocity), speed));
        create(rdram, ctx, r, look + chunk_look::settings, load(rdram, look, chunk_look::lights),
               load(rdram, look, chunk_look::light_param), look + chunk_look::render, tag, group);
    }
}

RECOMP_FUNC void ring_burst_sin(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 28 + chunk_motion::size);
    const Records r{frame.at(0), frame.at(28), 0};
    const vaddr look = d + ring_look;
    start_records(rdram, r, d);
    look_constants(rdram, r, look);
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.count, ring_ranges.count + 2));
    for (int32_t i = 0; i < count; i++) {
        // Yaw, pitch and speed are drawn into locals one after another. Written as arguments of a
        // single call, their order would be left to the compiler.
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.yaw, ring_ranges.yaw + 2));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.pitch, ring_ranges.pitch + 2));
        const float speed = burst_kit::float_draw(rdram, ctx, d, ring_ranges.speed, ring_ranges.speed + 4);
        look_draws(rdram, ctx, r, look);
        scale_and_value(rdram, ctx, r, d, ring_ranges);
        angle_velocity(rdram, ctx, r, yaw, pitch, speed);
        create(rdram, ctx, r, look + chunk_look::settings, load(rdram, look, chunk_look::lights),
               load(rdram, look, chunk_look::light_param), look + chunk_look::render, tag, group);
    }
}

// Works like ring_burst_sin but without a ChunkLook: alpha is one stored value instead of a draw
// per chunk, the lights arguments are zero, and fade_start and fade_rate keep the zeros of
// start_records.
RECOMP_FUNC void ring_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    // Description at 0, motion at 28, render block at 60, 92 bytes in all.
    StackFrame frame(rdram, ctx, 28 + chunk_motion::size + 32);
    const Records r{frame.at(0), frame.at(28), frame.at(28 + chunk_motion::size)};
    // The creator takes the render block as a game memory address, so the C++ table has to be
    // copied there first.
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, r.render + 4 * i, ring_piece_render[i]);
    start_records(rdram, r, d);
    store(rdram, r.desc, lod::flags, ring_piece_flags);
    store(rdram, r.motion, chunk_motion::flags, load(rdram, d, ring_piece::motion_flags));
    store(rdram, r.motion, chunk_motion::sprite, load(rdram, d, ring_piece::sprite));
    store(rdram, r.motion, chunk_motion::fade_level, load(rdram, d, ring_piece::fade_level));
    store(rdram, r.motion, chunk_motion::alpha, load(rdram, d, ring_piece::alpha));
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.count, ring_ranges.count + 2));
    for (int32_t i = 0; i < count; i++) {
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.yaw, ring_ranges.yaw + 2));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, ring_ranges.pitch, ring_ranges.pitch + 2));
        const float speed = burst_kit::float_draw(rdram, ctx, d, ring_ranges.speed, ring_ranges.speed + 4);
        store(rdram, r.desc, lod::part_count,
              static_cast<uint8_t>(burst_kit::s16_draw(rdram, ctx, d, ring_piece::parts_min, ring_piece::parts_range)));
        store(rdram, r.desc, lod::timer,
              static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, ring_piece::timer_min, ring_piece::timer_range)));
        scale_and_value(rdram, ctx, r, d, ring_ranges);
        angle_velocity(rdram, ctx, r, yaw, pitch, speed);
        create(rdram, ctx, r, d + ring_piece::settings, 0u, 0u, r.render, tag, ring_piece_group);
    }
}

namespace {
// Each entry ties a routine to its game address and length in bytes: 0x15151670 plus 968 (0x3C8)
// is 0x15151A38, where ring_burst_sin begins.
const GameFunction functions[] = {
    GAME_FUNC(surface_chunk_burst, 0x15151670, 968),
    GAME_FUNC(ring_burst_sin, 0x15151A38, 820),
    GAME_FUNC(ring_piece_burst, 0x15152F70, 808),
};
} // namespace

// A const at namespace scope is private to its source file unless declared extern, and the array
// itself sits in an unnamed namespace.
extern const FunctionTable lit_chunk_burst_functions = functions;

} // namespace game
