/*
 * Spawns bursts of pieces from burst records that mostly hold a minimum and a range for each
 * property. A burst draws a piece count, then for each piece draws fresh values, turns yaw, pitch
 * and speed into a velocity, and hands the result to a spawn routine. Three kinds of piece are
 * made: lit objects with a 60-byte state, lit tumblers, and model effects with a template and a
 * motion block. Records for a piece are built in stack scratch space that is reused from piece to
 * piece, so values common to the burst are written once before the loop.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/attach_effects/lit_effects.h"
#include "game/emitters/lit_tumbler.h"

namespace game {

namespace {

namespace lod = lit_object_desc;

// LitPieceBurst: the range fields, and the piece bytes it copies as they are.
namespace lpb {
// Offsets into the burst record. A min and range pair is passed by offset to a burst_kit draw,
// whose type must match the field: here the angles and the timer are 16-bit and the counts 32-bit.
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, scale_min = 0x14, scale_range = 0x18;
inline constexpr uint32_t value_min = 0x1C, value_range = 0x20, speed_min = 0x24, speed_range = 0x28;
inline constexpr uint32_t yaw_min = 0x2C, yaw_range = 0x2E, pitch_min = 0x30, pitch_range = 0x32;
inline constexpr uint32_t parts_min = 0x34, parts_range = 0x38, timer_min = 0x3C, timer_range = 0x3E;
inline constexpr RecordField<uint16_t> flags{0x40};
} // namespace lpb

// (minimum, range) of the nine piece bytes drawn in order from +0x17:
// colour A, colour B, then +0x1F.
constexpr uint32_t colour_fields[9][2] = {{0x45, 0x49}, {0x46, 0x4A}, {0x47, 0x4B}, {0x48, 0x4C}, {0x4D, 0x51},
                                          {0x4E, 0x52}, {0x4F, 0x53}, {0x50, 0x54}, {0x55, 0x56}};

// LitPieceState, handed to lit_piece_spawn.
namespace lit_piece {
inline constexpr uint32_t size = 60;
inline constexpr RecordField<float> scale{0x00}, value{0x10};
// Velocity fills 0x04 to 0x0F, between scale and value. The nine drawn bytes fill 0x17 to 0x1F.
inline constexpr uint32_t velocity = 0x04, colours = 0x17;  // A, B and the byte after them
} // namespace lit_piece

// (burst offset, piece offset, bytes) of what every piece copies.
struct Copy {
    uint32_t from, to, bytes;
};
// These ranges must stay clear of the fields drawn per piece, because they are copied once before
// the loop. The first entry fills 0x14 to 0x16 and stops just before the drawn bytes at 0x17; the
// second starts at 0x20, just after them. The last ends at 0x39, within the 60-byte state.
constexpr Copy piece_copies[] = {{0x42, 0x14, 3}, {0x57, 0x20, 2}, {0x5C, 0x24, 4}, {0x60, 0x28, 4},
                                 {0x64, 0x2C, 2}, {0x66, 0x2E, 2}, {0x68, 0x30, 2}, {0x6A, 0x32, 1},
                                 {0x6C, 0x34, 4}, {0x70, 0x38, 2}};

constexpr int32_t lit_piece_kind = 10;
// piece_tail is the room reserved in each object and must be at least lit_piece::size. It is 64
// against 60, so the copied state leaves its last 4 bytes untouched.
constexpr uint32_t piece_tail = 64, trail_point_size = 16, piece_callback = 8;

// LitPairBurst.
namespace lpr {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, scale_min = 0x14, scale_range = 0x18;
inline constexpr uint32_t yaw_min = 0x1C, yaw_range = 0x1E, pitch_min = 0x20, pitch_range = 0x22;
inline constexpr uint32_t speed_min = 0x24, speed_range = 0x28, gravity_min = 0x30, gravity_range = 0x34;
inline constexpr uint32_t life_min = 0x3E, life_range = 0x40;
inline constexpr RecordField<float> spin{0x2C}, drag{0x38};
inline constexpr RecordField<uint8_t> look{0x3C};
} // namespace lpr

// ModelPieceBurst.
namespace mpb {
inline constexpr uint32_t count_min = 0x00, count_range = 0x04, origin = 0x08, yaw_min = 0x14, yaw_range = 0x16;
inline constexpr uint32_t pitch_min = 0x18, pitch_range = 0x1A, speed_min = 0x1C, speed_range = 0x20;
inline constexpr uint32_t gravity_min = 0x28, gravity_range = 0x2C, life_min = 0x30, life_range = 0x32;
inline constexpr uint32_t start_min = 0x40, start_range = 0x44, scale_min = 0x48, scale_range = 0x4C;
// Each is the first of three floats, one per axis. Axis 1 uses the minimum at 0x54 and the range
// at 0x60.
inline constexpr uint32_t spin_min = 0x50, spin_range = 0x5C;
inline constexpr RecordField<float> drag{0x24};
inline constexpr RecordField<uint32_t> model{0x34}, model_b{0x38}, animation{0x3C};
inline constexpr RecordField<uint32_t> look_a{0x68}, look_b{0x6C};
inline constexpr RecordField<uint8_t> template_flags{0x70}, motion_flags{0x71};
inline constexpr RecordField<int16_t> template_54{0x72}, template_56{0x74};
} // namespace mpb

// The lit matrix effect's template as the model pieces fill it.
namespace model_template {
inline constexpr uint32_t size = 88;
// The flags byte at offset 0 is the one the effect's create tests to choose the object class, so
// the burst's template_flags take part in that choice.
inline constexpr RecordField<uint8_t> flags{0x00}, b2{0x02}, b3{0x03}, b4{0x04}, b2d{0x2D}, b41{0x41};
inline constexpr RecordField<int16_t> life{0x06}, t54{0x54}, t56{0x56};
inline constexpr RecordField<uint32_t> model{0x08}, model_b{0x0C}, w14{0x14}, w18{0x18}, w1c{0x1C}, w20{0x20},
    w24{0x24}, w28{0x28}, look_a{0x30}, look_b{0x34};
inline constexpr uint32_t origin = 0x44;
// Added to whatever template flags the burst holds, so a model piece has this bit even if the
// record leaves it out.
inline constexpr uint8_t always = 0x02;
} // namespace model_template

// The motion block of each model piece.
namespace model_motion {
inline constexpr uint32_t size = 56;
inline constexpr uint32_t angles = 0x00, velocity = 0x10, spin = 0x1C;
inline constexpr RecordField<float> scale{0x0C}, gravity{0x28}, drag{0x2C};
inline constexpr RecordField<uint8_t> flags{0x30};
} // namespace model_motion

// Keeps the low 16 bits and widens them with their sign: 0xFFFF becomes -1 and 0x8000 becomes
// -32768.
int32_t s16_of(uint32_t v) { return static_cast<int16_t>(v); }

} // namespace

// Builds one object descriptor and one piece state side by side in the frame, then spawns from the
// same pair again and again. Only the drawn fields change between pieces; position, flags and the
// copied bytes stay as set before the loop.
RECOMP_FUNC void lit_piece_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, lod::size + lit_piece::size);
    const vaddr desc = frame.at(0), piece = frame.at(lod::size);
    // Fields that are not set below go to the spawn as 0 instead of whatever the stack held.
    zero_words(rdram, desc, lod::size / 4);
    zero_words(rdram, piece, lit_piece::size / 4);
    write_vec3(rdram, desc + lod::position, read_vec3(rdram, d + lpb::origin));
    store(rdram, desc, lod::flags, load(rdram, d, lpb::flags));
    store(rdram, desc, lod::kind, lit_piece_kind);
    for (const Copy& c : piece_copies) copy_bytes(rdram, piece + c.to, d + c.from, c.bytes);
    // Drawn once for the whole burst. A count of 0 spawns nothing.
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, lpb::count_min, lpb::count_range);
    for (uint32_t p = 0; p < count; p++) {
        // The draw is 32 bits wide but the field is a byte, so 256 would be stored as 0.
        store(rdram, desc, lod::part_count,
              static_cast<uint8_t>(burst_kit::u32_draw(rdram, ctx, d, lpb::parts_min, lpb::parts_range)));
        store(rdram, desc, lod::timer,
              static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, lpb::timer_min, lpb::timer_range)));
        store(rdram, piece, lit_piece::scale, burst_kit::float_draw(rdram, ctx, d, lpb::scale_min, lpb::scale_range));
        store(rdram, piece, lit_piece::value, burst_kit::float_draw(rdram, ctx, d, lpb::value_min, lpb::value_range));
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, lpb::yaw_min, lpb::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, lpb::pitch_min, lpb::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, lpb::speed_min, lpb::speed_range);
        // Direction writes three floats straight into the piece state, replacing the previous
        // piece's velocity.
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, piece + lit_piece::velocity);
        // Index b picks both the burst offsets and the target byte. For b = 4 the minimum is at
        // 0x4D, the range at 0x51 and the result goes to 0x1B; b = 8 ends at 0x1F.
        for (uint32_t b = 0; b < 9; b++) {
            const auto [min, range] = colour_fields[b];
            write_u8(rdram, piece + lit_piece::colours + b,
                     static_cast<uint8_t>(burst_kit::u8_draw(rdram, ctx, d, min, range)));
        }
        // No extra tail and no contact are passed. The returned object is not used, so a failed
        // spawn skips one piece and the loop goes on.
        fn::lit_piece_spawn(rdram, ctx, into(desc), 0u, ptr(piece), nullptr, tag, group);
    }
}

// Creates the lit object that carries a piece and copies the caller's state into its tail. The
// kind is written into the caller's own descriptor, so callers need not set it but will find it
// changed.
RECOMP_FUNC void lit_piece_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr desc = U32(ctx->r4), params = U32(ctx->r6), contact = U32(ctx->r7);
    const uint32_t extra = U32(ctx->r5), tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    store(rdram, desc, lod::kind, lit_piece_kind);
    // Room for the piece state is added to the extra bytes the caller wants. The same callback
    // number is given for three slots.
    const vaddr object = U32(fn::lit_object_create(rdram, ctx, ptr(desc), extra + piece_tail, trail_point_size,
                                                   piece_callback, piece_callback, piece_callback, 0u, 0u, ptr(contact),
                                                   tag, group));
    // The state's address is read from the new object, not worked out from its size. If creation
    // failed nothing is copied and the caller gets 0.
    if (object != 0) copy_bytes(rdram, load(rdram, object, lit_object::tail), params, lit_piece::size);
    ctx->r2 = reg_of(object);
}

// Throws lit tumblers from one origin, each with its own rotation, velocity, spin, scale, gravity
// and life. Drag and look are read straight from the burst and are the same for every piece.
RECOMP_FUNC void lit_pair_burst_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t variant = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, lpr::count_min, lpr::count_range);
    StackFrame frame(rdram, ctx, 36);
    // Three vectors of 12 bytes fill the 36-byte frame exactly; another one would need a larger
    // frame.
    const vaddr angles = frame.at(0), velocity = frame.at(12), spin = frame.at(24);
    for (uint32_t p = 0; p < count; p++) {
        burst_kit::rotations(rdram, ctx, angles);
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, lpr::yaw_min, lpr::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, lpr::pitch_min, lpr::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, lpr::speed_min, lpr::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, velocity);
        const float j = load(rdram, d, lpr::spin);
        // The two spins are drawn in separate statements, x before z, so their order is plain. The
        // y spin is fixed at 0.
        const float spin_x = burst_kit::jitter(rdram, ctx, j);
        const float spin_z = burst_kit::jitter(rdram, ctx, j);
        write_vec3(rdram, spin, {spin_x, 0.0f, spin_z});
        const float scale = burst_kit::float_draw(rdram, ctx, d, lpr::scale_min, lpr::scale_range);
        const float gravity = burst_kit::float_draw(rdram, ctx, d, lpr::gravity_min, lpr::gravity_range);
        const int32_t life = s16_of(burst_kit::s16_draw(rdram, ctx, d, lpr::life_min, lpr::life_range));
        fn::lit_tumbler_spawn(rdram, ctx, ptr(d + lpr::origin), ptr(angles), scale, ptr(velocity), ptr(spin), gravity,
                              load(rdram, d, lpr::drag), uint32_t{load(rdram, d, lpr::look)},
                              static_cast<uint32_t>(life), variant, 0u, tag, group);
    }
}

// Throws model pieces as lit matrix effects. The template and the motion block start zeroed and
// get the burst's common values once; inside the loop only the life changes in the template, while
// the motion block gets new angles, scale, velocity, spin and gravity.
RECOMP_FUNC void func_15152520(uint8_t* rdram, recomp_context* ctx) {
    namespace mt = model_template;
    namespace mm = model_motion;
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, mt::size + mm::size);
    const vaddr t = frame.at(0), m = frame.at(mt::size);
    zero_words(rdram, t, mt::size / 4);
    zero_words(rdram, m, mm::size / 4);
    store(rdram, t, mt::flags, load(rdram, d, mpb::template_flags) | mt::always);
    store(rdram, t, mt::b2, 1);
    store(rdram, t, mt::b3, 255);
    store(rdram, t, mt::b4, 255);
    store(rdram, t, mt::model, load(rdram, d, mpb::model));
    store(rdram, t, mt::model_b, load(rdram, d, mpb::model_b));
    store(rdram, t, mt::w14, 0x220405);
    store(rdram, t, mt::w18, 0x40200);
    store(rdram, t, mt::w1c, 1);
    store(rdram, t, mt::w20, 56);
    store(rdram, t, mt::w24, 128);
    store(rdram, t, mt::w28, 32);
    store(rdram, t, mt::b2d, 8);
    store(rdram, t, mt::look_a, load(rdram, d, mpb::look_a));
    store(rdram, t, mt::look_b, load(rdram, d, mpb::look_b));
    store(rdram, t, mt::b41, 2);
    // One origin serves the whole burst, so the pieces start at the same point and part only
    // through their velocities.
    write_vec3(rdram, t + mt::origin, read_vec3(rdram, d + mpb::origin));
    store(rdram, t, mt::t54, load(rdram, d, mpb::template_54));
    store(rdram, t, mt::t56, load(rdram, d, mpb::template_56));
    store(rdram, m, mm::drag, load(rdram, d, mpb::drag));
    store(rdram, m, mm::flags, load(rdram, d, mpb::motion_flags));
    const uint32_t count = burst_kit::u32_draw(rdram, ctx, d, mpb::count_min, mpb::count_range);
    for (uint32_t p = 0; p < count; p++) {
        store(rdram, t, mt::life,
              static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, mpb::life_min, mpb::life_range)));
        burst_kit::rotations(rdram, ctx, m + mm::angles);
        store(rdram, m, mm::scale, burst_kit::float_draw(rdram, ctx, d, mpb::scale_min, mpb::scale_range));
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, mpb::yaw_min, mpb::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, mpb::pitch_min, mpb::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, mpb::speed_min, mpb::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, m + mm::velocity);
        for (uint32_t axis = 0; axis < 3; axis++) {
            // Spin has its own minimum and range for each axis, unlike velocity, which comes from
            // a yaw, a pitch and a speed.
            write_f32(rdram, m + mm::spin + 4 * axis,
                      burst_kit::float_draw(rdram, ctx, d, mpb::spin_min + 4 * axis, mpb::spin_range + 4 * axis));
        }
        store(rdram, m, mm::gravity, burst_kit::float_draw(rdram, ctx, d, mpb::gravity_min, mpb::gravity_range));
        const float start = burst_kit::float_draw(rdram, ctx, d, mpb::start_min, mpb::start_range);
        // Reusing t and m for the next piece works because the create routine copies both into the
        // new effect. The drawn start value sets where the animation begins, and the three zeros
        // ask for no lights, no extra word and no further tail.
        fn::lit_matrix_motion_create(rdram, ctx, ptr(t), ptr(m), load(rdram, d, mpb::animation), start, 0u, 0u, 0u, tag, group);
    }
}

namespace {
// The unnamed namespace keeps this array local to its source file, so other files can use the same
// name for theirs.
const GameFunction functions[] = {
    GAME_FUNC(lit_pair_burst_random, 0x15150F90, 620),
    GAME_FUNC(func_15152520, 0x15152520, 852),
    GAME_FUNC(lit_piece_burst, 0x15152B38, 1080),
    GAME_FUNC(lit_piece_spawn, 0x1515C2F0, 152),
};
} // namespace

extern const FunctionTable lit_piece_burst_functions = functions;

} // namespace game
