/*
 * Creates puff sprites and supplies the steps that animate them. A puff is a sprite effect with a
 * tail of its own at a fixed offset in the same block, holding size and speed targets, timers,
 * velocity, gravity and damping. The flicker step eases width, height and frame speed toward
 * targets drawn at random. The movement steps first integrate velocity and position, then place
 * the second point of the sprite 100 units away, either trailing behind or straight up. A later
 * phase can give the puff a new life and gravity, if its creator reserved room for them.
 */
#include "game/attach_effects/puffs.h"

#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/behaviours/common/vectors.h"

namespace game {

namespace {

namespace pt = puff_tail;
namespace pd = puff_data;
namespace se = sprite_effect;
namespace cf = character_frame;

// The sprite template a puff is made from (template offsets).
namespace puff_template {
inline constexpr uint32_t size = 88;
inline constexpr RecordField<uint8_t> image{0x00};
inline constexpr RecordField<uint16_t> look{0x02};
inline constexpr RecordField<int16_t> life{0x04};
inline constexpr RecordField<int32_t> frame_speed{0x0C};
inline constexpr uint32_t colour = 0x10, position = 0x1C, tail_point = 0x28, scales = 0x34;
inline constexpr RecordField<uint32_t> flags{0x40};
inline constexpr RecordField<uint8_t> alpha{0x44}, byte_45{0x45}, byte_47{0x47};
inline constexpr RecordField<int16_t> fade_start{0x54}, fade_step{0x56};
inline constexpr uint16_t look_bits = 0x2203;
inline constexpr int32_t start_speed = 0x3E3F;
inline constexpr uint32_t base_flags = 0x00040000 | 0x00080000 | 0x00200000 | 0x00400000 | 0x40000000;
// A requested life of -1 marks a puff that is not timed. The template then holds 300 as its life,
// and the timed flag is left out.
inline constexpr int16_t endless = -1, endless_life = 300;
} // namespace puff_template

// The distance between the puff's position and its second point, shared by the template and both
// tail steps so that the length does not jump after creation.
constexpr float tail_reach = 100.0f;
constexpr vaddr default_shading = sprite_data::default_colors;

RefusalLog short_tail_log("puff without a second phase in its tail: it expires");

Vec3 add3(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale3(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

float frame_time(uint8_t* rdram) { return read_f32(rdram, cf::frame_time); }

void fill_template(uint8_t* rdram, vaddr t, const uint32_t (&a)[18]) {
    namespace pl = puff_template;
    // Only the low 16 bits count, so an argument of 0xFFFF is -1 and means endless.
    const int16_t life = static_cast<int16_t>(a[2]);
    const Vec3 at = read_vec3(rdram, a[0]);
    zero_words(rdram, t, pl::size / 4);
    store(rdram, t, pl::image, a[11]);
    store(rdram, t, pl::look, pl::look_bits);
    store(rdram, t, pl::life, life == pl::endless ? pl::endless_life : life);
    store(rdram, t, pl::frame_speed, pl::start_speed);
    write_u32(rdram, t + pl::colour, 0xFFFFFFFF);
    write_vec3(rdram, t + pl::position, at);
    write_vec3(rdram, t + pl::tail_point, {at.x, at.y + tail_reach, at.z});
    write_vec3(rdram, t + pl::scales, {1.0f, 1.0f, 1.0f});
    uint32_t flags = pl::base_flags;
    if (life != pl::endless) flags |= sprite_flags::timed;
    // The two low bits of a[12] are tested separately, so both class flags may end up set.
    if (a[12] & 1) flags |= sprite_flags::class_86;
    if (a[12] & 2) flags |= sprite_flags::class_73;
    store(rdram, t, pl::flags, flags);
    store(rdram, t, pl::alpha, a[3]);
    store(rdram, t, pl::byte_45, 255);
    store(rdram, t, pl::byte_47, 7);
    store(rdram, t, pl::fade_start, a[13]);
    store(rdram, t, pl::fade_step, a[14]);
}

// Scales the shared size values by the caller's two factors, the first for x and the second for y.
// Zeroing first leaves the three timers at 0, so the first flicker with a positive frame time runs
// them below 0 and draws new targets at once.
void fill_tail(uint8_t* rdram, vaddr tail, const uint32_t (&a)[18]) {
    const float size_a = read_f32(rdram, a[1]), size_b = read_f32(rdram, a[1] + 4);
    auto data = [&](vaddr at) { return read_f32(rdram, at); };
    zero_words(rdram, tail, pt::size / 4);
    store(rdram, tail, pt::size_x_base, size_a * data(pd::size_x_base));
    store(rdram, tail, pt::size_y_base, size_b * data(pd::size_y_base));
    store(rdram, tail, pt::size_x_spread, size_a * data(pd::size_x_spread));
    store(rdram, tail, pt::size_y_spread, size_b * data(pd::size_y_spread));
    store(rdram, tail, pt::size_x_target, size_a * data(pd::size_x_target));
    store(rdram, tail, pt::size_y_target, size_b * data(pd::size_y_target));
    store(rdram, tail, pt::size_y_spread_b, size_b * data(pd::size_y_spread_b));
    store(rdram, tail, pt::speed_base, data(pd::speed_base));
    store(rdram, tail, pt::speed_spread, data(pd::speed_spread));
    // Target and smoothed speed start equal, so the speed holds steady until a new target is
    // drawn.
    store(rdram, tail, pt::speed_target, data(pd::speed_start));
    store(rdram, tail, pt::speed_smoothed, data(pd::speed_start));
    // A null velocity address is allowed and leaves the puff with the zero velocity written above.
    if (a[4] != 0) copy_words(rdram, tail + pt::velocity, a[4], 3);
    // These three arguments are floats carried as raw words, so they are stored bit for bit
    // without conversion.
    write_u32(rdram, tail + pt::gravity, a[5]);
    write_u32(rdram, tail + pt::damping, a[6]);
    write_u32(rdram, tail + pt::trail_factor, a[7]);
}

// One eased value whose target is drawn again once its timer runs below 0.
template <typename Retarget>
float ease(uint8_t* rdram, vaddr tail, RecordField<float> timer, RecordField<float> target, float value, vaddr easing,
           Retarget&& retarget) {
    const float left = load(rdram, tail, timer) - frame_time(rdram);
    store(rdram, tail, timer, left);
    // The callback has to store both a new timer and a new target. A timer of exactly 0 does not
    // trigger it yet.
    if (left < 0.0f) retarget();
    // The target is loaded after the callback, so a new one counts at once. A value of 10 with a
    // target of 20 and an easing of 0.1 gives 11. The step is not scaled by frame time, and the
    // caller must store the result.
    return value + (load(rdram, tail, target) - value) * read_f32(rdram, easing);
}

} // namespace

// Gathers 18 argument words, builds the template and the tail in scratch space, and makes the
// sprite from them. Returns the sprite, or 0 when it could not be made.
RECOMP_FUNC void puff_sprite_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[18];
    for (uint32_t i = 0; i < 18; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, puff_template::size + pt::size);
    const vaddr t = frame.at(0), tail = frame.at(puff_template::size);
    fill_template(rdram, t, a);
    fill_tail(rdram, tail, a);
    // Bit 1 is set in every case and bit 0 is random, so the value is 2 or 3.
    const uint32_t mirror = (draw_u32(rdram, ctx) & 1) | 2;
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(default_shading), a[8] & 0xFF, a[9] & 0xFF,
                                                      a[10] & 0xFF, uint32_t{pd::vertex_kind}, mirror, 0u, 0u,
                                                      pt::size + a[15], a[16] & 0xFF, a[17]));
    // Only the puff's own tail is copied. The a[15] bytes reserved behind it are not written here.
    if (sprite != 0) fn::memcpy(rdram, ctx, into(sprite + pt::object_offset), ptr(tail), pt::size);
    ctx->r2 = reg_of(sprite);
}

// Eases three values that each have a timer of their own, so they change target at different
// moments. The sprite's current half width and half height serve as the starting values, which
// means a change made elsewhere is eased from there.
RECOMP_FUNC void puff_flicker(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = U32(ctx->r5);
    const float size_x = ease(rdram, tail, pt::size_x_timer, pt::size_x_target, load(rdram, sprite, se::half_width),
                              pd::size_x_easing, [&] {
                                  store(rdram, tail, pt::size_x_timer, draw_unit(rdram, ctx) * 4.0f);
                                  const float r = draw_unit(rdram, ctx);
                                  // The target is the base plus a random share of the spread: a
                                  // base of 10, a spread of 5 and a draw of 0.5 give 12.5.
                                  store(rdram, tail, pt::size_x_target,
                                        load(rdram, tail, pt::size_x_base) + r * load(rdram, tail, pt::size_x_spread));
                              });
    store(rdram, sprite, se::half_width, size_x);
    const float size_y = ease(
        rdram, tail, pt::size_y_timer, pt::size_y_target, load(rdram, sprite, se::half_height), pd::size_y_easing, [&] {
            store(rdram, tail, pt::size_y_timer, draw_unit(rdram, ctx) * 9.0f);
            // A random bit picks one of two spreads, so heights fall into two ranges above the
            // same base.
            const auto spread = (draw_u32(rdram, ctx) & 1) ? pt::size_y_spread : pt::size_y_spread_b;
            const float r = draw_unit(rdram, ctx);
            store(rdram, tail, pt::size_y_target, load(rdram, tail, pt::size_y_base) + r * load(rdram, tail, spread));
        });
    store(rdram, sprite, se::half_height, size_y);
    const float speed = ease(rdram, tail, pt::speed_timer, pt::speed_target, load(rdram, tail, pt::speed_smoothed),
                             pd::speed_easing, [&] {
                                 store(rdram, tail, pt::speed_timer, draw_unit(rdram, ctx) * 7.0f);
                                 const float r = draw_unit(rdram, ctx);
                                 store(rdram, tail, pt::speed_target,
                                       load(rdram, tail, pt::speed_base) + r * load(rdram, tail, pt::speed_spread));
                             });
    // The smoothed speed is kept as a float because the sprite's field is a whole number. Easing
    // from 100 toward 104 by 0.1 gives 100.4, which the sprite sees as 100; the next step goes on
    // to 100.76, where starting from the truncated 100 would never get further.
    store(rdram, tail, pt::speed_smoothed, speed);
    store(rdram, sprite, se::frame_speed, trunc_w_s(speed));
    ctx->r2 = 1;
}

// Finds the tail from the sprite's address and passes both on, since puff_flicker takes the tail
// as an argument of its own.
RECOMP_FUNC void puff_flicker_handler_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::puff_flicker(rdram, ctx, into(sprite), into(sprite + pt::object_offset));
    ctx->r2 = 1;
}

// The same steps in a second handler-table slot, made here rather than by
// entering the first slot's routine, so that replacing one leaves the other.
RECOMP_FUNC void puff_flicker_handler_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::puff_flicker(rdram, ctx, into(sprite), into(sprite + pt::object_offset));
    ctx->r2 = 1;
}

// Advances velocity, then position. The old velocity is kept because the position step needs the
// values from before and after the change.
RECOMP_FUNC void puff_integrate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + pt::object_offset, v_at = tail + pt::velocity;
    const Vec3 old_v = read_vec3(rdram, v_at);
    const float damping = load(rdram, tail, pt::damping), ft = frame_time(rdram);
    const int32_t ticks = read_s32(rdram, cf::frame_ticks);
    Vec3 v = old_v;
    // Damping is applied once per tick, so 0.9 over 2 ticks leaves 0.81 of the velocity. With 0
    // ticks it is left undamped.
    for (int32_t i = 0; i < ticks; i++) v = scale3(v, damping);
    // Gravity is added after the damping, so this frame's share is not damped until the next one.
    v.y += load(rdram, tail, pt::gravity) * ft;
    write_vec3(rdram, v_at, v);
    const float recip = read_f32(rdram, cf::frame_time_inverse);
    // When recip is the inverse of ft, the two cancel and the step is the mean velocity times the
    // frame time. Going from 4 to 2 over a time of 2 moves (4 - 1) * 2 = 6.
    auto mean_step = [&](float before, float after) { return (before + 0.5f * (after - before) * recip * ft) * ft; };
    const Vec3 p = read_vec3(rdram, sprite + se::position);
    write_vec3(rdram, sprite + se::position,
               {p.x + mean_step(old_v.x, v.x), p.y + mean_step(old_v.y, v.y), p.z + mean_step(old_v.z, v.z)});
}

// Lets the second point lag behind the puff. That point is kept in the sprite's angles field,
// which here holds a position, not angles. It moves by the trail factor toward the spot straight
// above the puff: 0 leaves it in place and 1 takes it all the way.
RECOMP_FUNC void puff_tail_trail(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail_at = sprite + se::angles;
    const Vec3 p = read_vec3(rdram, sprite + se::position), tail = read_vec3(rdram, tail_at);
    const float f = load(rdram, sprite + pt::object_offset, pt::trail_factor);
    const Vec3 raised{p.x, p.y + tail_reach, p.z};
    const Vec3 lag{tail.x + (raised.x - tail.x) * f, tail.y + (raised.y - tail.y) * f,
                   tail.z + (raised.z - tail.z) * f};
    StackFrame frame(rdram, ctx, 16);
    const vaddr d = frame.at(0);
    write_vec3(rdram, d, {lag.x - p.x, lag.y - p.y, lag.z - p.z});
    // The lagged point only gives a direction; the length is set back to 100. With the puff at the
    // origin, a point at (100, 0, 0) and a factor of 0.5, the lag is (50, 50, 0) and the result
    // about (70.7, 70.7, 0). If normalizing reports 0, the point falls onto the puff itself.
    if (fn::vec3_normalize(rdram, ctx, ptr(d), into(d), nullptr, nullptr) != 0) {
        write_vec3(rdram, tail_at, add3(p, scale3(read_vec3(rdram, d), tail_reach)));
    } else {
        write_vec3(rdram, tail_at, p);
    }
}

// Puts the second point straight above the puff, the same placement the template starts with,
// ignoring the trail factor and the point's earlier place.
RECOMP_FUNC void puff_tail_up(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const Vec3 p = read_vec3(rdram, sprite + se::position);
    write_vec3(rdram, sprite + se::angles, {p.x, p.y + tail_reach, p.z});
}

RECOMP_FUNC void puff_move_trail(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    // Integration has to run first, because the tail step reads the position it has just written.
    // The other order would leave the second point one frame behind.
    fn::puff_integrate(rdram, ctx, into(sprite));
    fn::puff_tail_trail(rdram, ctx, into(sprite));
    ctx->r2 = 1;
}

RECOMP_FUNC void puff_move_up(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    fn::puff_integrate(rdram, ctx, into(sprite));
    fn::puff_tail_up(rdram, ctx, into(sprite));
    // Neither step called here sets a result, so the 1 that handlers return comes from this
    // wrapper.
    ctx->r2 = 1;
}

// The second life's two fields lie in the creator's extra tail: a puff made
// without them expires instead of reading past its block.
RECOMP_FUNC void puff_second_phase(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + pt::object_offset;
    // The check comes before the first write, so a puff that fails it is left unchanged and only
    // the 0 is returned. Creation must have asked for enough extra tail in a[15] to reach
    // second_phase_end.
    if (heap::data_size(rdram, sprite) < pt::object_offset + pt::second_phase_end) {
        short_tail_log.report();
        ctx->r2 = 0;
        return;
    }
    store(rdram, sprite, se::flags, load(rdram, sprite, se::flags) | sprite_flags::fade_alpha_level);
    store(rdram, sprite, se::end, 0);
    store(rdram, sprite, se::motion2, pd::second_phase_kind);
    // Life and gravity are replaced, but velocity and damping are not touched, so the puff enters
    // its second phase at the speed it already had.
    store(rdram, sprite, se::life, load(rdram, tail, pt::second_life));
    store(rdram, tail, pt::gravity, load(rdram, tail, pt::second_gravity));
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(puff_sprite_create, 0x1514B8E4, 804),    GAME_FUNC(puff_flicker, 0x1514BC08, 504),
    GAME_FUNC(puff_flicker_handler_a, 0x1514BE00, 32), GAME_FUNC(puff_tail_trail, 0x1514BE20, 304),
    GAME_FUNC(puff_tail_up, 0x1514BF50, 44),           GAME_FUNC(puff_flicker_handler_b, 0x1514BF7C, 32),
    GAME_FUNC(puff_integrate, 0x1514BF9C, 700),        GAME_FUNC(puff_move_trail, 0x1514C258, 48),
    GAME_FUNC(puff_move_up, 0x1514C288, 48),           GAME_FUNC(puff_second_phase, 0x1514C2B8, 56),
};
} // namespace

extern const FunctionTable puff_functions = functions;

} // namespace game
