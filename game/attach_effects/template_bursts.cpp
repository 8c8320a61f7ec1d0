/*
 * Spawns bursts of effects from descriptors that hold a minimum and a range for each randomised
 * value. Three of the routines build a template on the stack: they clear it, copy the fixed fields
 * once, then overwrite the random fields on every pass and hand it to a creation routine. The
 * spray routine has no template and passes its draws as arguments. The draws come from a running
 * random sequence, so changing their order or number changes what later draws give.
 */
#include "game/attach_effects/burst_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/attach_effects/streak_effect.h"
#include "game/fire_effects/impact_effects.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace et = effect_template;

// (descriptor offset, template offset, bytes) of fields copied as they are.
struct Copy {
    // Both offsets are in bytes and the copy is raw, so a row can span several neighbouring
    // fields.
    uint32_t from, to, bytes;
};

// RingEffectBurst.
namespace reb {
inline constexpr uint32_t count_min = 0x00, count_range = 0x02, timer_min = 0x10, timer_range = 0x12;
inline constexpr uint32_t speed_frames_min = 0x14, speed_frames_range = 0x18, alpha_min = 0x23, alpha_range = 0x24;
inline constexpr uint32_t size_min = 0x30, size_range = 0x34, yaw_min = 0x44, pitch_min = 0x46, yaw_range = 0x48;
inline constexpr uint32_t pitch_range = 0x4A, speed_min = 0x4C, speed_range = 0x50, fall_min = 0x54, fall_range = 0x58;
inline constexpr RecordField<uint8_t> kind{0x64};
inline constexpr RecordField<uint32_t> tail{0x68};
} // namespace reb
// The seven-byte row takes descriptor bytes 0x1C to 0x22 and stops just before alpha_min at 0x23,
// since the alpha is drawn anew for each effect. Template fields with no row here stay zero unless
// the burst stores them itself.
constexpr Copy ring_effect_copies[] = {{0x04, 0x1D, 1}, {0x06, 0x08, 2}, {0x08, 0x00, 4}, {0x0C, 0x04, 4},
                                       {0x1C, 0x14, 7}, {0x25, 0x1C, 1}, {0x26, 0x1E, 2}, {0x28, 0x20, 2},
                                       {0x2A, 0x22, 2}, {0x2C, 0x24, 4}, {0x38, 0x30, 12}, {0x5C, 0x58, 4},
                                       {0x60, 0x62, 1}, {0x61, 0x63, 1}, {0x62, 0x60, 1}, {0x63, 0x61, 1}};
constexpr RecordField<uint8_t> template_66{0x66};
// Each effect is asked for with 4 extra bytes, and the descriptor's tail word is written there, at
// 0xA8 of the new object.
constexpr uint32_t effect_tail_size = 4, effect_tail_at = 0xA8;

// EffectSprayRanges.
namespace esr {
inline constexpr uint32_t count_min = 0x00, count_range = 0x02, pitch_min = 0x0A, pitch_range = 0x0E;
inline constexpr uint32_t speed_min = 0x10, speed_range = 0x14, a3_min = 0x18, a3_range = 0x1C;
inline constexpr uint32_t a5_min = 0x24, a5_range = 0x25, a6_min = 0x26, a6_range = 0x28, a7_min = 0x2C;
inline constexpr uint32_t a7_range = 0x30;
inline constexpr RecordField<uint32_t> position{0x04}, a9{0x38};
inline constexpr RecordField<float> a4{0x20}, a8_chance{0x34};
} // namespace esr

// StreakBurst and the streak record it fills.
namespace skb {
inline constexpr uint32_t count_min = 0x00, count_range = 0x02, yaw_min = 0x10, pitch_min = 0x12, yaw_range = 0x14;
inline constexpr uint32_t pitch_range = 0x16, head_min = 0x18, head_range = 0x1C, tail_min = 0x20, tail_range = 0x24;
inline constexpr uint32_t life_min = 0x32, life_range = 0x34, width_min = 0x38, width_range = 0x3C;
inline constexpr uint32_t fade_min = 0x40, fade_range = 0x41;
inline constexpr RecordField<uint8_t> kind{0x46};
} // namespace skb
constexpr Copy streak_copies[] = {{0x04, 0x00, 12}, {0x28, 0x20, 9}, {0x36, 0x2C, 2}, {0x42, 0x36, 2}, {0x44, 0x38, 2}};
// Length of the direction vector, which the streak's creation multiplies by the drawn speeds: a
// head speed of 3 moves the head at 30 per unit of frame time.
constexpr float streak_length = 10.0f;

// Template56Burst and the 56-byte object template.
namespace t56b {
inline constexpr uint32_t origin = 0x00, count_min = 0x0C, count_range = 0x0E, yaw_min = 0x10, yaw_range = 0x12;
inline constexpr uint32_t pitch_min = 0x14, pitch_range = 0x16, speed_min = 0x18, speed_range = 0x1C;
inline constexpr RecordField<uint8_t> grey{0x3C}, t2f{0x3D}, t34{0x29};
} // namespace t56b
// (descriptor minimum, template field) of the s16 draws, in draw order, and
// the byte draw that comes third.
constexpr uint32_t t56_draws[][2] = {{0x20, 0x28}, {0x24, 0x22}, {0x2A, 0x2A}, {0x30, 0x24}, {0x34, 0x26}};
// This field is one byte wide; a 16-bit store here would also overwrite template byte 0x2B.
constexpr uint32_t t56_byte_draw = 0x2A;
constexpr Copy t56_copies[] = {{0x38, 0x00, 4}, {0x2E, 0x0E, 2}, {0x28, 0x1F, 1}};
namespace t56 {
inline constexpr uint32_t size = 56, whole = 0x10, fraction = 0x1C;
// The vertical velocity is not stored between the other two: x and z are neighbours at 0x16 and
// 0x18, and y is at 0x20.
inline constexpr RecordField<int16_t> velocity_x{0x16}, velocity_y{0x20}, velocity_z{0x18}, t34{0x34};
inline constexpr RecordField<uint8_t> t2f{0x2F};
inline constexpr uint32_t grey = 0x2C;
} // namespace t56

// The target must be cleared beforehand, because bytes that no row covers are left as they are.
void copy_all(uint8_t* rdram, vaddr to, vaddr from, std::span<const Copy> copies) {
    for (const Copy& c : copies) copy_bytes(rdram, to + c.to, from + c.from, c.bytes);
}

// Draw helpers return 32 bits, of which the low 16 count as signed: 0xFFFE becomes -2. A count of
// zero or less therefore makes no effects.
int32_t s16_of(uint32_t v) { return static_cast<int16_t>(v); }

int16_t truncated(float f) { return static_cast<int16_t>(trunc_w_s(f)); }

} // namespace

RECOMP_FUNC void ring_effect_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint8_t byte_66 = static_cast<uint8_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    // Stack memory holds leftovers, so everything the copy table skips has to start at zero.
    zero_words(rdram, t, et::size / 4);
    copy_all(rdram, t, d, ring_effect_copies);
    store(rdram, t, template_66, byte_66);
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, reb::count_min, reb::count_range));
    for (int32_t i = 0; i < count; i++) {
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, reb::yaw_min, reb::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, reb::pitch_min, reb::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, reb::speed_min, reb::speed_range);
        store(rdram, t, et::timer,
              static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, reb::timer_min, reb::timer_range)));
        store(rdram, t, et::frame_speed,
              static_cast<int32_t>(burst_kit::u32_draw(rdram, ctx, d, reb::speed_frames_min, reb::speed_frames_range)));
        const float size = burst_kit::float_draw(rdram, ctx, d, reb::size_min, reb::size_range);
        // One draw serves both sides, so the effect is as wide as it is high.
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        // Turns the two angles and the speed into a vector written straight into the template's
        // velocity.
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, t + et::velocity);
        store(rdram, t, et::vertical_acceleration,
              burst_kit::float_draw(rdram, ctx, d, reb::fall_min, reb::fall_range));
        store(rdram, t, et::colour_b_alpha,
              static_cast<uint8_t>(burst_kit::u8_draw(rdram, ctx, d, reb::alpha_min, reb::alpha_range)));
        const vaddr made = U32(fn::effect_from_template(rdram, ctx, ptr(t), uint32_t{load(rdram, d, reb::kind)}, nullptr,
                                                        effect_tail_size, tag, group));
        // Creation can fail and return 0; that effect is skipped and the loop goes on with the
        // next.
        if (made != 0) write_u32(rdram, made + effect_tail_at, load(rdram, d, reb::tail));
    }
}

RECOMP_FUNC void effect_spray_ranges(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, esr::count_min, esr::count_range));
    StackFrame frame(rdram, ctx, 16);
    const vaddr velocity = frame.at(0);
    for (int32_t i = 0; i < count; i++) {
        // Yaw has no range in the descriptor: the low byte of a draw gives 0 to 255.
        const int32_t yaw = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, esr::pitch_min, esr::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, esr::speed_min, esr::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, velocity);
        const float a3 = burst_kit::float_draw(rdram, ctx, d, esr::a3_min, esr::a3_range);
        const uint32_t a5 = burst_kit::u8_draw(rdram, ctx, d, esr::a5_min, esr::a5_range) & 0xFF;
        const int32_t a6 = s16_of(burst_kit::s16_draw(rdram, ctx, d, esr::a6_min, esr::a6_range));
        const float a7 = burst_kit::float_draw(rdram, ctx, d, esr::a7_min, esr::a7_range);
        // The comparison is strict: with a chance of 0.25, a draw of 0.2 gives 1 and a draw of
        // 0.25 gives 0.
        const uint32_t a8 = draw_unit(rdram, ctx) < load(rdram, d, esr::a8_chance) ? 1u : 0u;
        // The descriptor's position and a9 fields hold addresses, not the data itself, so what
        // they point to must be valid for the whole burst.
        fn::effect_template_random(rdram, ctx, ptr(load(rdram, d, esr::position)), ptr(velocity), a3,
                                   load(rdram, d, esr::a4), a5, static_cast<uint32_t>(a6), a7, a8,
                                   ptr(load(rdram, d, esr::a9)), tag, group);
    }
}

// Makes streaks that share a start point but differ in direction, speeds, life, width and alpha.
// The caller's tag is passed on, while the group is fixed at 0 and no extra bytes are asked for.
RECOMP_FUNC void class83_effect_burst(uint8_t* rdram, recomp_context* ctx) {
    namespace sd = streak_desc;
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, sd::size);
    const vaddr s = frame.at(0);
    zero_words(rdram, s, sd::size / 4);
    copy_all(rdram, s, d, streak_copies);
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, skb::count_min, skb::count_range));
    for (int32_t i = 0; i < count; i++) {
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, skb::yaw_min, skb::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, skb::pitch_min, skb::pitch_range));
        burst_kit::direction(rdram, ctx, yaw, pitch, streak_length, s + sd::direction);
        store(rdram, s, sd::head_speed, burst_kit::float_draw(rdram, ctx, d, skb::head_min, skb::head_range));
        store(rdram, s, sd::tail_speed, burst_kit::float_draw(rdram, ctx, d, skb::tail_min, skb::tail_range));
        store(rdram, s, sd::life,
              static_cast<int16_t>(burst_kit::s16_draw(rdram, ctx, d, skb::life_min, skb::life_range)));
        store(rdram, s, sd::half_width, burst_kit::float_draw(rdram, ctx, d, skb::width_min, skb::width_range));
        // The pair named fade sets the starting alpha; the fade's own start and rate are not drawn
        // here.
        store(rdram, s, sd::alpha,
              static_cast<uint8_t>(burst_kit::u8_draw(rdram, ctx, d, skb::fade_min, skb::fade_range)));
        // Creation copies what it needs out of the descriptor before it returns, so one stack
        // record can serve every streak.
        fn::class83_effect_create(rdram, ctx, ptr(s), uint32_t{load(rdram, d, skb::kind)}, 0u, tag, 0u);
    }
}

RECOMP_FUNC void template56_ring(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // The template takes the first 56 bytes, and the velocity vector follows it in the same frame.
    StackFrame frame(rdram, ctx, t56::size + 16);
    const vaddr t = frame.at(0), velocity = frame.at(t56::size);
    zero_words(rdram, t, t56::size / 4);
    copy_all(rdram, t, d, t56_copies);
    const Vec3 origin = read_vec3(rdram, d + t56b::origin);
    const float xyz[3] = {origin.x, origin.y, origin.z};
    // A coordinate of 12.75 is stored as 12 with a fraction byte of 192: 12.75 * 256 is 3264, or
    // 0xCC0, whose low byte is 0xC0.
    for (uint32_t axis = 0; axis < 3; axis++) {
        // The whole units, and the low 8 bits of 1/256 units for the fraction.
        write_u16(rdram, t + t56::whole + 2 * axis, static_cast<uint16_t>(truncated(xyz[axis])));
        write_u8(rdram, t + t56::fraction + axis, static_cast<uint8_t>(trunc_w_s(xyz[axis] * 256.0f)));
    }
    const uint8_t grey = load(rdram, d, t56b::grey);
    // The same value goes into three bytes in a row, 0x2C to 0x2E; the next byte, 0x2F, is a field
    // of its own and is set separately.
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + t56::grey + i, grey);
    store(rdram, t, t56::t2f, load(rdram, d, t56b::t2f));
    // The descriptor holds an unsigned byte and the template an s16, so 200 stays 200 and does not
    // turn negative.
    store(rdram, t, t56::t34, int16_t{load(rdram, d, t56b::t34)});
    const int32_t count = s16_of(burst_kit::s16_draw(rdram, ctx, d, t56b::count_min, t56b::count_range));
    for (int32_t i = 0; i < count; i++) {
        const int32_t yaw = s16_of(burst_kit::s16_draw(rdram, ctx, d, t56b::yaw_min, t56b::yaw_range));
        const int32_t pitch = s16_of(burst_kit::s16_draw(rdram, ctx, d, t56b::pitch_min, t56b::pitch_range));
        const float speed = burst_kit::float_draw(rdram, ctx, d, t56b::speed_min, t56b::speed_range);
        burst_kit::direction(rdram, ctx, yaw, pitch, speed, velocity);
        const Vec3 v = read_vec3(rdram, velocity);
        // Velocities keep whole units only: 2.9 becomes 2, and a component between -1 and 1
        // becomes 0, so slow pieces may not move along that axis.
        store(rdram, t, t56::velocity_x, truncated(v.x));
        store(rdram, t, t56::velocity_y, truncated(v.y));
        store(rdram, t, t56::velocity_z, truncated(v.z));
        for (const auto& [min, field] : t56_draws) {
            // The draw is made the same way for the byte field as for the others; only the store
            // differs, keeping the low 8 bits.
            const uint32_t value = burst_kit::s16_draw(rdram, ctx, d, min, min + 2);
            if (field == t56_byte_draw) {
                write_u8(rdram, t + field, static_cast<uint8_t>(value));
            } else {
                write_u16(rdram, t + field, static_cast<uint16_t>(value));
            }
        }
        fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(template56_ring, 0x15153298, 924),
    GAME_FUNC(ring_effect_burst, 0x15153634, 896),
    GAME_FUNC(class83_effect_burst, 0x151539B4, 720),
    GAME_FUNC(effect_spray_ranges, 0x15154684, 512),
};
} // namespace

extern const FunctionTable template_burst_functions = functions;

} // namespace game
