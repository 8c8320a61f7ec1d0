/*
 * Feeds emitters that throw sprite pieces inside a sphere, and animates those pieces through
 * per-tick hooks. An emitter update turns its rate and the frame time into a debt of pieces, draws
 * random values for each one, fills a 56-byte template on the console stack and creates the
 * object. It then copies a row of halfwords, the envelope, onto the piece, holding thresholds and
 * steps worked out in advance from its life. The hooks read that row by index and compare it with
 * the remaining life, so the value lists in the emitters and the indices in the hooks must change
 * together.
 */
#include "game/type_effects/sprite_puffs.h"

#include <initializer_list>

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {
namespace pe = piece_emitter;
namespace spd = sprite_piece_data;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr uint32_t template_size = 56;
// Both the spawn source and the new emitter keep their parameters from this offset on.
constexpr uint32_t payload = 0x28;
// Class-5 object offsets (the template at +0x10).
constexpr uint32_t obj_mode = 0x14, obj_hook = 0x2F, obj_accel = 0x32, obj_sizes = 0x34, obj_life = 0x38;
constexpr uint32_t obj_alpha = 0x3F, obj_second = 0x40, obj_flags = 0x44;
constexpr uint32_t obj_x = 0x20, obj_y = 0x22, obj_z = 0x24, obj_fx = 0x2C, obj_fz = 0x2D, obj_fy = 0x2E;

// Puffs start at the emitter's centre and drift outwards, while white and dark pieces appear
// directly at the drawn point.
enum class Kind { puff, white, dark };

// Angles are bytes with 256 steps to a turn, so the mask lets callers pass a - 64, a quarter turn
// back, without handling the wrap.
float cos_byte(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// One piece's draws, in the order the emitters make them.
struct Draws {
    Vec3 point;
    uint16_t mirror;
    int32_t speed, size, growth, rise;
};

// The number and order of draws decide what every later draw from the generator returns, so
// reordering these lines changes the effect. Bits already in mirror are kept, and growth and rise
// are drawn for dark pieces alone.
Draws draw_piece(uint8_t* rdram, recomp_context* ctx, vaddr e, Kind kind, uint16_t mirror) {
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF, pitch = draw_u32(rdram, ctx) & 0xFF;
    const float r = draw_unit(rdram, ctx) * load(rdram, e, pe::radius);
    const Vec3 c = read_vec3(rdram, e + pe::position);
    const float sp = cos_byte(rdram, ctx, pitch);
    // Pitch splits the distance into a vertical and a horizontal part, and yaw splits the
    // horizontal part between x and z. Lookups 64 steps apart supply the two perpendicular
    // components.
    const Vec3 p{c.x + r * sp * cos_byte(rdram, ctx, yaw - 64), c.y - r * cos_byte(rdram, ctx, pitch - 64),
                 c.z + r * sp * cos_byte(rdram, ctx, yaw)};
    if (draw_u32(rdram, ctx) & 1) mirror |= 4;
    if (draw_u32(rdram, ctx) & 1) mirror |= 8;
    Draws d{p, mirror, 0, 0, 0, 0};
    d.speed = draw_range(rdram, ctx, load(rdram, e, pe::speed_min), load(rdram, e, pe::speed_range));
    d.size = static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, e, pe::size_min), load(rdram, e, pe::size_range)));
    if (kind == Kind::dark) {
        d.growth = draw_range(rdram, ctx, load(rdram, e, pe::growth_min), load(rdram, e, pe::growth_range));
        d.rise = draw_range(rdram, ctx, 80, 80);
    }
    return d;
}

// A 16.8 fixed-point coordinate: integer part and the low byte of v x 256.
int16_t whole(float v) { return static_cast<int16_t>(trunc_w_s(v)); }
uint8_t fraction(float v) { return static_cast<uint8_t>(trunc_w_s(v * 256.0f)); }

void fill_template(uint8_t* rdram, vaddr t, const Vec3& at_, int32_t speed, int16_t life, uint8_t hook,
                   bool dark, uint16_t mirror) {
    // Clearing first gives every field not set below a known 0. One of them is the opacity byte at
    // 0x2F, which the hooks then raise from 0.
    for (uint32_t i = 0; i < template_size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, spd::sprite);
    write_u32(rdram, t + 0x04, 0x000C0001);
    write_u16(rdram, t + 0x0E, static_cast<uint16_t>(speed));
    write_u16(rdram, t + 0x10, static_cast<uint16_t>(whole(at_.x)));
    write_u16(rdram, t + 0x12, static_cast<uint16_t>(whole(at_.y)));
    write_u16(rdram, t + 0x14, static_cast<uint16_t>(whole(at_.z)));
    // The fraction bytes are stored in the order x, z, y, unlike the whole parts above, and match
    // obj_fx, obj_fz and obj_fy.
    write_u8(rdram, t + 0x1C, fraction(at_.x));
    write_u8(rdram, t + 0x1D, fraction(at_.z));
    write_u8(rdram, t + 0x1E, fraction(at_.y));
    write_u8(rdram, t + 0x1F, hook);
    // These sizes hold only until the piece's hook runs, since rise_to_peak overwrites both during
    // the first half of the life.
    write_u16(rdram, t + 0x24, 2000);
    write_u16(rdram, t + 0x26, 2000);
    write_u16(rdram, t + 0x28, static_cast<uint16_t>(life));
    if (dark) {
        write_u8(rdram, t + 0x2C, 5);
    } else {
        write_u8(rdram, t + 0x2C, 255);
        write_u8(rdram, t + 0x2D, 255);
        write_u8(rdram, t + 0x2E, 255);
    }
    write_u16(rdram, t + 0x34, static_cast<uint16_t>(0x120 | mirror));
}

// The puff's life: the frames of sprite 39 at its speed, or 0 for a speed
// or life the envelopes cannot divide by (such a puff is skipped).
int16_t puff_life(uint8_t* rdram, int32_t speed) {
    if (speed < 1) return 0;
    // Speed 20 gives 256 / 20 = 12 ticks a frame, so a sprite of 10 frames would live 120 ticks. A
    // speed above 256 divides to 0 and is rejected below; a life of at least 4 keeps its quarter
    // from being 0.
    const int32_t life = read_u8(rdram, spd::sprite + spd::frame_count) * (256 / speed);
    return life >= 4 && life <= 0x7FFF ? static_cast<int16_t>(life) : 0;
}

// The sphere emitters' payloads promise speeds of 1 to 256 and lives of 4
// ticks or more; one outside that divides by 0, and the game stops at the
// division's break, as the console's code does.
int32_t quotient(int32_t n, int32_t d, vaddr routine) {
    if (d == 0) do_break(routine);
    return n / d;
}

// Position in the list becomes the index that half() reads back. Values are cut to 16 bits, and
// negative ones survive because half() reads them signed.
void put_halves(uint8_t* rdram, vaddr at_, std::initializer_list<int32_t> values) {
    uint32_t i = 0;
    for (int32_t v : values) write_u16(rdram, at_ + 2 * i++, static_cast<uint16_t>(v));
}

void emit(uint8_t* rdram, recomp_context* ctx, Kind kind) {
    const vaddr emitter = U32(ctx->r4), e = emitter;
    // With 0.4 owed, a rate of 30 and a frame time of 0.05 the debt is 1.9, so one piece is made
    // and 0.9 is carried to the next update.
    float owed = load(rdram, e, pe::owed) + load(rdram, e, pe::rate) * read_f32(rdram, frame_time);
    const uint32_t tag = read_u8(rdram, emitter + listed_object::tag), group = read_u8(rdram, emitter + listed_object::group);
    StackFrame frame(rdram, ctx, 0x80);
    // The envelope block follows the template directly: 0x18 + 56 is 0x50, and the longest list,
    // 17 halfwords for the puff, ends at 0x72, inside the 0x80-byte frame.
    const vaddr t = frame.at(0x18), block = t + template_size;
    const vaddr routine = kind == Kind::puff    ? fn::puff_emitter_update.address
                          : kind == Kind::white ? fn::sphere_emitter_b_update.address
                                                : fn::sphere_emitter_c_update.address;
    const auto over = [routine](int32_t n, int32_t d) { return quotient(n, d, routine); };
    // Starts at 0 on each update. Within one update, a first sphere piece that draws 4 and a
    // second that draws 8 leave the second with 12.
    uint16_t mirror = 0;
    while (owed > 1.0f) {
        owed -= 1.0f;
        const Draws d = draw_piece(rdram, ctx, e, kind, kind == Kind::puff ? 0 : mirror);
        if (kind != Kind::puff) mirror = d.mirror;  // the sphere emitters' mirror bits stay set
        const int16_t life =
            kind == Kind::puff
                ? puff_life(rdram, d.speed)
                : static_cast<int16_t>(read_u8(rdram, spd::sprite + spd::frame_count) * over(256, d.speed));
        // The debt was already reduced, so a skipped puff still counts as paid and the loop moves
        // on.
        if (kind == Kind::puff && life == 0) continue;
        // A life of 40 gives q = 10 and h = 20: opacity changes over the first and last 10 ticks,
        // and size peaks at the middle.
        const int32_t l = life, q = l >> 2, h = l >> 1, s = static_cast<int16_t>(d.size);
        uint32_t extra = 0;
        if (kind == Kind::puff) {
            const Vec3 c = read_vec3(rdram, e + pe::position);
            fill_template(rdram, t, c, d.speed, life, spd::puff_hook, false, d.mirror);
            const float fh = static_cast<float>(h);
            // The velocity carries the puff from the centre to its drawn point in half its life.
            // An offset of 30 with h = 20 is 1.5 units a tick, stored as whole 1 and fraction 128.
            const Vec3 v{(d.point.x - c.x) / fh, (d.point.y - c.y) / fh, (d.point.z - c.z) / fh};
            put_halves(rdram, block, {255 / q, l, l - q, s / (l - h), l, h, h, whole(v.x), whole(v.y), whole(v.z),
                                      fraction(v.x), fraction(v.y), fraction(v.z), q, 255 / q, h, s / h});
            extra = spd::drift_size;
        } else if (kind == Kind::white) {
            fill_template(rdram, t, d.point, d.speed, life, spd::white_hook, false, d.mirror);
            put_halves(rdram, block, {over(255, q), l, l - q, over(s, l - h), l, h, q, over(255, q), h, over(s, h)});
            extra = spd::white_size;
        } else {
            fill_template(rdram, t, d.point, d.speed, life, spd::dark_hook, true, d.mirror);
            // Indices 0 to 5 drive rise_to_peak, 6 and 7 the late switch and grey step, 8 and 9
            // the fade out, 10 and 11 the growth, 12 and 13 the rise.
            put_halves(rdram, block, {over(255, q), l, l - q, over(s, l - h), l, h, h, over(255, h), q, over(255, q), h,
                                      d.growth, h, d.rise});
            extra = spd::dark_size;
        }
        const vaddr piece = U32(fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, extra, 0xFFFFFFFFu, tag,
                                                                  group));
        if (piece == 0) continue;
        // The extra size chosen above is also the number of bytes copied, so it has to match the
        // length of the list for that kind.
        for (uint32_t i = 0; i < extra; i += 2) write_u16(rdram, piece + spd::envelope + i, read_u16(rdram, block + i));
    }
    store(rdram, e, pe::owed, owed);
}

// Copies the source's parameters into a new emitter, in a slightly different layout. If no object
// could be made, nothing is written. The size must be at least 0x18, because the halfword count
// below is an unsigned subtraction.
void start_emitter(uint8_t* rdram, recomp_context* ctx, uint8_t update, uint32_t size) {
    const vaddr source = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr e = U32(fn::spawn_simple_object_nq(rdram, ctx, U32(int32_t{read_s16(rdram, source + payload + 0x14)}),
                                                   0xFFFFFFFFu, uint32_t{update}, 1u, 0u, size,
                                                   uint32_t{read_u8(rdram, source + listed_object::tag)},
                                                   uint32_t{read_u8(rdram, source + listed_object::group)}));
    if (e == 0) return;
    for (uint32_t i = 0; i < 16; i += 4) write_u32(rdram, e + payload + i, read_u32(rdram, source + payload + i));
    store(rdram, e, pe::owed, 0.0f);
    store(rdram, e, pe::rate, read_f32(rdram, source + payload + 0x10));
    // The halfwords move two bytes up, from 0x16 in the source to 0x18 in the emitter. A size of
    // 0x28 would copy 8 of them.
    for (uint32_t i = 0; i < (size - 0x18) / 2; i++) {
        write_u16(rdram, e + payload + 0x18 + 2 * i, read_u16(rdram, source + payload + 0x16 + 2 * i));
    }
}

int16_t half(uint8_t* rdram, vaddr piece, uint32_t i) { return read_s16(rdram, piece + spd::envelope + 2 * i); }
int32_t life_of(uint8_t* rdram, vaddr piece) { return read_s16(rdram, piece + obj_life); }
void set_alpha(uint8_t* rdram, vaddr piece, int32_t v) { write_u8(rdram, piece + obj_alpha, static_cast<uint8_t>(v)); }
void set_sizes(uint8_t* rdram, vaddr piece, int32_t v) {
    write_u16(rdram, piece + obj_sizes, static_cast<uint16_t>(v));
    write_u16(rdram, piece + obj_sizes + 2, static_cast<uint16_t>(v));
}
void grow_sizes(uint8_t* rdram, vaddr piece, int32_t by) {
    for (uint32_t i = 0; i < 4; i += 2) {
        write_u16(rdram, piece + obj_sizes + i, static_cast<uint16_t>(read_s16(rdram, piece + obj_sizes + i) + by));
    }
}

// Fade in over the first quarter, grow to the peak over the first half.
void rise_to_peak(uint8_t* rdram, vaddr piece, int32_t t) {
    // With life 40 and peak size 1000 the steps are 25 and 50, so at t = 35 the opacity is 5 x 25
    // = 125 and the size 5 x 50 = 250. Steps are rounded down, which keeps the opacity within a
    // byte.
    if (t > half(rdram, piece, 2)) set_alpha(rdram, piece, (half(rdram, piece, 1) - t) * half(rdram, piece, 0));
    if (t > half(rdram, piece, 5)) set_sizes(rdram, piece, (half(rdram, piece, 4) - t) * half(rdram, piece, 3));
}

// Joins both parts into one number so that carries work: 10 and 200 with velocity 100 over 2 ticks
// is 2960, stored as 11 and 144. The shift rounds down, so a negative position still pairs with a
// positive fraction.
void move_fixed(uint8_t* rdram, vaddr piece, uint32_t whole_at, uint32_t fraction_at, int32_t velocity, int32_t ticks) {
    const int32_t v = int32_t{read_s16(rdram, piece + whole_at)} * 256 + read_u8(rdram, piece + fraction_at) + velocity * ticks;
    write_u16(rdram, piece + whole_at, static_cast<uint16_t>(v >> 8));
    write_u8(rdram, piece + fraction_at, static_cast<uint8_t>(v));
}

} // namespace

RECOMP_FUNC void puff_emitter_update(uint8_t* rdram, recomp_context* ctx) { emit(rdram, ctx, Kind::puff); }
RECOMP_FUNC void sphere_emitter_b_update(uint8_t* rdram, recomp_context* ctx) { emit(rdram, ctx, Kind::white); }
RECOMP_FUNC void sphere_emitter_c_update(uint8_t* rdram, recomp_context* ctx) { emit(rdram, ctx, Kind::dark); }

RECOMP_FUNC void puff_emitter_start(uint8_t* rdram, recomp_context* ctx) {
    start_emitter(rdram, ctx, pe::puff_update, pe::payload_size);
}

RECOMP_FUNC void sphere_emitter_c_spawn(uint8_t* rdram, recomp_context* ctx) {
    start_emitter(rdram, ctx, pe::sphere_c_update, pe::payload_size_c);
}

RECOMP_FUNC void puff_drift_envelope(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const int32_t t = life_of(rdram, piece), ticks = read_s32(rdram, frame_ticks);
    rise_to_peak(rdram, piece, t);
    // Drift lasts for the first half of the life, after which the puff stays at the point it
    // reached.
    if (t > half(rdram, piece, 6)) {
        const uint32_t axes[3][2] = {{obj_x, obj_fx}, {obj_y, obj_fy}, {obj_z, obj_fz}};
        for (uint32_t i = 0; i < 3; i++) {
            const int32_t v = int32_t{half(rdram, piece, 7 + i)} * 256 + (half(rdram, piece, 10 + i) & 0xFF);
            move_fixed(rdram, piece, axes[i][0], axes[i][1], v, ticks);
        }
    }
    if (t < half(rdram, piece, 13)) set_alpha(rdram, piece, t * half(rdram, piece, 14));
    if (t < half(rdram, piece, 15)) set_sizes(rdram, piece, t * half(rdram, piece, 16));
}

RECOMP_FUNC void sphere_piece_b_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const int32_t t = life_of(rdram, piece);
    rise_to_peak(rdram, piece, t);
    if (t < half(rdram, piece, 6)) set_alpha(rdram, piece, t * half(rdram, piece, 7));
    if (t < half(rdram, piece, 8)) set_sizes(rdram, piece, t * half(rdram, piece, 9));
}

RECOMP_FUNC void sphere_piece_c_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const int32_t t = life_of(rdram, piece);
    rise_to_peak(rdram, piece, t);
    if (t < half(rdram, piece, 8)) set_alpha(rdram, piece, t * half(rdram, piece, 9));
    // Growth is added per elapsed tick to the size reached at the peak, instead of being computed
    // from the remaining life as in the other phases.
    if (t < half(rdram, piece, 10)) grow_sizes(rdram, piece, half(rdram, piece, 11) * read_s32(rdram, frame_ticks));
    if (t < half(rdram, piece, 6)) {
        // Replacing the hook number hands the piece to another hook for later ticks, so this
        // switch is made once, when the second half begins.
        write_u8(rdram, piece + obj_hook, spd::dark_late_hook);
        write_u16(rdram, piece + obj_flags, static_cast<uint16_t>(read_u16(rdram, piece + obj_flags) | 0x101));
        write_u32(rdram, piece + obj_mode, 0x00520003);
        const auto grey = static_cast<uint8_t>(t * half(rdram, piece, 7));
        for (uint32_t i = 0; i < 3; i++) write_u8(rdram, piece + obj_second + i, grey);
    }
    if (t < half(rdram, piece, 12)) {
        write_u16(rdram, piece + obj_accel, static_cast<uint16_t>(half(rdram, piece, 13)));
        // Halfword 12 is the threshold just tested. Setting it to -9999 keeps the test from
        // passing again, so the acceleration is written once.
        write_u16(rdram, piece + spd::envelope + 24, static_cast<uint16_t>(-9999));
    }
}

// Reads the same envelope layout as sphere_piece_c_hook, but without the switch of hook and mode.
RECOMP_FUNC void puff_fade_envelope(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const int32_t t = life_of(rdram, piece);
    rise_to_peak(rdram, piece, t);
    if (t < half(rdram, piece, 8)) set_alpha(rdram, piece, t * half(rdram, piece, 9));
    if (t < half(rdram, piece, 10)) grow_sizes(rdram, piece, half(rdram, piece, 11) * read_s32(rdram, frame_ticks));
    if (t < half(rdram, piece, 12)) {
        write_u16(rdram, piece + obj_accel, static_cast<uint16_t>(half(rdram, piece, 13)));
        write_u16(rdram, piece + spd::envelope + 24, static_cast<uint16_t>(-9999));
    }
    // The step is 255 / h, so the product fits a byte only in the second half of the life. With h
    // = 20 the step is 12, and grey falls from 228 at t = 19 to 0.
    const auto grey = static_cast<uint8_t>(t * half(rdram, piece, 7));
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, piece + obj_second + i, grey);
}

namespace {
// Each entry gives a console address and a length in bytes: 0x151A11E4 plus 1400 is 0x151A175C,
// where the next function starts.
const GameFunction functions[] = {
    GAME_FUNC(puff_emitter_update, 0x151A11E4, 1400),   GAME_FUNC(puff_drift_envelope, 0x151A175C, 384),
    GAME_FUNC(puff_emitter_start, 0x151A18DC, 188),     GAME_FUNC(sphere_emitter_b_update, 0x151A1998, 1180),
    GAME_FUNC(sphere_piece_b_hook, 0x151A1E34, 180),    GAME_FUNC(sphere_emitter_c_spawn, 0x151A1EE8, 204),
    GAME_FUNC(sphere_emitter_c_update, 0x151A1FB4, 1268), GAME_FUNC(sphere_piece_c_hook, 0x151A24A8, 312),
    GAME_FUNC(puff_fade_envelope, 0x151A25E0, 268),
};
} // namespace

// The explicit extern is needed because a const at namespace scope is otherwise private to its
// source file.
extern const FunctionTable sprite_puff_functions = functions;

} // namespace game
