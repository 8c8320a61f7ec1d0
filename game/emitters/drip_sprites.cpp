/*
 * Runs two families of falling drops through one set of routines that wobble them, build their
 * quads, fade them and let them fall. A family is a table of sprite offsets and constants, and the
 * thin functions near the end bind a routine to one of them. The wobble sets the width and height
 * that the quad and the floor test rely on. The fall moves both the position and a trailing
 * previous position, and the gap between these tilts the quad. The sprite arrives in r4 and the
 * answer leaves in r2, where the fall gives 0 once the drop has struck a floor.
 */
#include "game/emitters/drip_sprites.h"

#include <cmath>

#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace ds = drip_sprite;
namespace dd = drip_sprite_data;
namespace at = emitters_at;


// The mask lets callers subtract 64 from any phase: 10 - 64 wraps around as unsigned and comes out
// as 202.
float wave(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// Reads one float of a three-float vector in the sprite; axis 1 is the height.
float vec(uint8_t* rdram, vaddr s, uint32_t base, uint32_t axis) { return read_f32(rdram, s + base + 4 * axis); }

// A value of a drop family: a field of the sprite, a float of game data, or
// a constant, whichever is given first.
struct Value {
    // Zero means absent for both the field and the address, so offset 0 of the sprite cannot be
    // named here.
    uint32_t field = 0;
    vaddr data = 0;
    float constant = 0.0f;
    // For example, {0x120} reads the sprite's float at 0x120, while {0, 0, 0.25f} gives 0.25.
    float get(uint8_t* rdram, vaddr s) const {
        return field != 0 ? read_f32(rdram, s + field) : data != 0 ? read_f32(rdram, data) : constant;
    }
};
struct Count {
    uint32_t field = 0;  // a signed halfword of the sprite, else the constant
    int32_t constant = 0;
    // So {0x124} reads the sprite's halfword at 0x124, and {0, 32} gives 32.
    int32_t get(uint8_t* rdram, vaddr s) const { return field != 0 ? read_s16(rdram, s + field) : constant; }
};

// The two drip families' drops (the character drip emitter's and the
// simple-object kind 15 emitter's) run the same four routines on tails of
// different layout and with different constants; how they mark the floor
// differs most.
enum class Marks { by_source, by_coin };
// Phases and speeds are bytes, bases and amplitudes floats, all given as sprite offsets. The
// tables below fill these members by position, so adding or moving one shifts the values after it.
struct DripFamily {
    uint32_t phase_a, phase_b, speed_a, speed_b, base_w, base_h, amp_w, amp_h;
    Value drag, follow, tilt_gain;
    // The address of a float that is read at each use, not the limit itself.
    vaddr tilt_limit;
    Count fade_window, fade_step;
    // Offset of the contact record: floor height first, triangle from +4, and at +0x1D the byte
    // that tells the source of the floor.
    uint32_t contact;
    uint32_t mark_flag;  // a byte of the sprite that must be non-zero to look for the floor, 0: always
    Marks marks;
};

// Drag, follow, tilt gain and fade settings come from the sprite itself, so they can differ from
// drop to drop.
constexpr DripFamily character_drips{0x131, 0x132, 0x133, 0x134, 0x138, 0x13C, 0x140, 0x144,
                                     {0x120}, {0x128}, {0x12C}, dd::tilt_limit,
                                     {0x124}, {0x126}, ds::contact, 0, Marks::by_source};
// Drag, tilt gain and fade are fixed for the family, and the byte at 0x134 switches the floor
// search on. Its phases start at 0x120, where the other family keeps its drag, so a routine run
// with the wrong table would read bytes as a float.
constexpr DripFamily kind15_drips{0x120, 0x121, 0x122, 0x123, 0x124, 0x128, 0x12C, 0x130,
                                  {0, 0, 0.25f}, {0, 0x800AA2F0}, {0, 0, 0.25f}, 0x800AA2FC,
                                  {0, 32}, {0, 8}, 0x78, 0x134, Marks::by_coin};
constexpr vaddr kind15_mark_size = 0x800AA2F4, kind15_burst_size = 0x800AA2F8;
constexpr uint32_t kind15_look = 0x135;

// Moves width and height half of the way to their wobble targets on each call, whatever the tick
// count: a width of 8 with a target of 12 goes to 10, then 11 if the target holds.
void wobble(uint8_t* rdram, recomp_context* ctx, const DripFamily& f) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int32_t ticks = read_s32(rdram, at::frame_ticks);
    // Speeds are signed, so a phase can also run backwards: 5 with speed -3 over 4 ticks is -7,
    // which wraps to 249.
    const uint8_t a = static_cast<uint8_t>(read_u8(rdram, s + f.phase_a) + read_s8(rdram, s + f.speed_a) * ticks);
    const uint8_t b = static_cast<uint8_t>(read_u8(rdram, s + f.phase_b) + read_s8(rdram, s + f.speed_b) * ticks);
    write_u8(rdram, s + f.phase_a, a);
    write_u8(rdram, s + f.phase_b, b);
    const float w = load(rdram, s, ds::width), h = load(rdram, s, ds::height);
    const float wa = wave(rdram, ctx, a - 64u), wb = wave(rdram, ctx, b - 64u);
    store(rdram, s, ds::width, w + (read_f32(rdram, s + f.base_w) + read_f32(rdram, s + f.amp_w) * wa - w) * 0.5f);
    store(rdram, s, ds::height, h + (read_f32(rdram, s + f.base_h) + read_f32(rdram, s + f.amp_h) * wb - h) * 0.5f);
    ctx->r2 = 1;
}

// Builds a quad for one viewport that turns about the vertical to face the camera and leans with
// sideways motion. Returns the vertex buffer, or 0 if there is none.
void quad(uint8_t* rdram, recomp_context* ctx, const DripFamily& f) {
    const vaddr s = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5) & 0xFFFF;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out_at = frame.at(0x18), fresh_at = frame.at(0x1C);
    ctx->r2 = 0;
    // Only the four viewports have a scratch slot and a camera yaw.
    if (view >= dd::views) return;
    // Cleared beforehand, so a call that leaves them untouched reads as no buffer.
    write_u32(rdram, out_at, 0);
    write_u8(rdram, fresh_at, 0);
    fn::frame_scratch_get(rdram, ctx, into(s + ds::scratch_slots), view, 64u, into(out_at), into(fresh_at));
    const vaddr out = read_u32(rdram, out_at);
    if (out == 0 || !in_ram(out, 64)) {
        ctx->r2 = 0;
        return;
    }
    if (read_u8(rdram, fresh_at) != 0) {
        // Both halves of the pair start from the sprite's own vertices; only
        // the positions are written after this.
        const vaddr pair = read_u32(rdram, s + ds::scratch_slots + 4 * view);
        // If the pair cannot be read, both passes fill the current buffer instead.
        for (uint32_t half = 0; half < 2; half++) {
            const vaddr to = in_ram(pair, 128) ? pair + 64 * half : out;
            for (uint32_t i = 0; i < 64; i += 4) write_u32(rdram, to + i, read_u32(rdram, s + ds::vertices + i));
        }
    }
    const float yc = read_f32(rdram, dd::view_yaw_cos + 4 * view), ys = read_f32(rdram, dd::view_yaw_sin + 4 * view);
    // Sideways speed in this view: the gap from position to previous, projected on the quad's
    // horizontal axis. With cosine 1 and sine 0 only the x gap counts. A drop moving along that
    // axis gives a negative value.
    float v = ((vec(rdram, s, ds::previous, 0) - vec(rdram, s, ds::position, 0)) * yc -
               (vec(rdram, s, ds::previous, 2) - vec(rdram, s, ds::position, 2)) * ys) *
              read_f32(rdram, at::frame_time_inverse);
    // The sign is kept apart because the square root needs a value that is not negative.
    float sign = -1.0f;
    if (v < 0.0f) {
        sign = 1.0f;
        v = -v;
    }
    // The root softens the lean at high speed: with gain 0.25, speed 4 gives 0.5 and speed 100
    // gives 2.5, before the limit.
    float a = std::sqrt(v) * f.tilt_gain.get(rdram, s);
    const float limit = read_f32(rdram, f.tilt_limit);
    if (a > limit) a = limit;
    const float angle = a * sign;
    const float sn = fn::sinf(rdram, ctx, angle);
    const float cs = fn::cosf(rdram, ctx, angle);
    const float w = load(rdram, s, ds::width), h = load(rdram, s, ds::height);
    const float px = vec(rdram, s, ds::position, 0), py = vec(rdram, s, ds::position, 1), pz = vec(rdram, s, ds::position, 2);
    // The position is the middle of the top edge, and the quad hangs from it. Without tilt, width
    // 5, height 20 and y 100 give corners (-5, 100), (5, 100), (5, 80) and (-5, 80). A positive
    // angle swings the lower edge back, against the motion.
    const float us[4] = {-w * cs, w * cs, w * cs - h * sn, -(w * cs + h * sn)};
    const float ysv[4] = {py + w * sn, py - w * sn, py - w * sn - h * cs, py + w * sn - h * cs};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr vx = out + 16 * i;
        // Fractions are dropped and only the low 16 bits are stored, so coordinates have to fit a
        // halfword. The other 8 bytes of the 16-byte vertex keep what the first fill put there.
        write_u16(rdram, vx, static_cast<uint16_t>(trunc_w_s(px + yc * us[i])));
        write_u16(rdram, vx + 2, static_cast<uint16_t>(trunc_w_s(ysv[i])));
        write_u16(rdram, vx + 4, static_cast<uint16_t>(trunc_w_s(pz - ys * us[i])));
        write_u16(rdram, vx + 6, 0);
    }
    ctx->r2 = reg_of(out);
}

// Caps alpha at the remaining life times a step during the last part of the life. With window 32
// and step 8, life 20 caps it at 160, and the highest cap, 31 * 8 = 248, still fits a byte.
void fade(uint8_t* rdram, recomp_context* ctx, const DripFamily& f) {
    const vaddr s = U32(ctx->r4);
    const int32_t life = load(rdram, s, ds::lifetime);
    if (life < f.fade_window.get(rdram, s)) {
        const int32_t v = life * f.fade_step.get(rdram, s);
        // Only lowers alpha, so a faint drop never brightens. The comparison is made before the
        // cast, which would turn 300 into 44.
        if (v < int32_t{load(rdram, s, ds::alpha)}) store(rdram, s, ds::alpha, static_cast<uint8_t>(v));
    }
    ctx->r2 = 1;
}

// The character drips' marks: the source of the floor and a coin choose.
void mark_by_source(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr contact, vaddr p) {
    // Marks are sized by the area at the moment of impact: width 4 and height 6 give 6 with the
    // 0.25 factor.
    const float w = load(rdram, s, ds::width), h = load(rdram, s, ds::height);
    // The caller has set x and z; only the probe height is replaced by that of the floor found.
    write_f32(rdram, p + 4, read_f32(rdram, contact));
    const uint32_t variant = load(rdram, s, ds::variant), alpha = load(rdram, s, ds::alpha);
    const uint32_t tag = load(rdram, s, ds::tag), group = load(rdram, s, ds::group);
    const vaddr triangle = contact + 4;
    // A source of 3 scatters without tossing the coin, so it uses no random draw here.
    if (read_u8(rdram, contact + 0x1D) == 3) {
        fn::splat_scatter(rdram, ctx, variant, w * h * 0.25f, alpha, ptr(triangle), ptr(p), tag, group);
    } else if (U32(fn::rand_u32(rdram, ctx)) & 1) {
        // Gives a life of 80 to 120.
        const uint32_t life = 80 + U32(fn::rand_u32(rdram, ctx)) % 41;
        fn::splat_on_surface(rdram, ctx, variant, w * h * read_f32(rdram, dd::mark_size), alpha, ptr(triangle), ptr(p), life, 1u,
                             1u, 0u, tag, group);
    } else {
        fn::sprite_burst_random(rdram, ctx, variant, w * h * read_f32(rdram, dd::burst_size), alpha, ptr(p), 1u, tag,
                                group);
    }
}

// The kind-15 drips' marks: 5 above the floor, sized by the mean wobble.
void mark_by_coin(uint8_t* rdram, recomp_context* ctx, vaddr s, const DripFamily& f, vaddr contact, vaddr p) {
    write_f32(rdram, p + 4, read_f32(rdram, contact) + 5.0f);
    // Worked out from the stored bases and amplitudes, so the moment of the wobble does not
    // matter. Bases 10 and 14 with amplitudes of 4 give 12 and 16, a mean of 14.
    const float size = ((read_f32(rdram, s + f.base_w) + read_f32(rdram, s + f.amp_w) / 2) +
                        (read_f32(rdram, s + f.base_h) + read_f32(rdram, s + f.amp_h) / 2)) /
                       2;
    const uint32_t look = read_u8(rdram, s + kind15_look), alpha = load(rdram, s, ds::alpha);
    const uint32_t tag = load(rdram, s, ds::tag), group = load(rdram, s, ds::group);
    if (U32(fn::rand_u32(rdram, ctx)) & 1) {
        fn::splat_on_surface(rdram, ctx, look, size * read_f32(rdram, kind15_mark_size), alpha, ptr(contact + 4), ptr(p), 100u,
                             0u, 1u, 0u, tag, group);
    } else {
        fn::sprite_burst_random(rdram, ctx, look, size * read_f32(rdram, kind15_burst_size), alpha, ptr(p), 1u, tag,
                                group);
    }
}

// Moves the drop by one frame, then looks for a floor its lower edge has crossed. Answers 1 while
// it keeps falling, 0 after a hit or, for the character drips, outside the world.
void fall(uint8_t* rdram, recomp_context* ctx, const DripFamily& f) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr p = frame.at(0x20);
    const float dt = read_f32(rdram, at::frame_time);
    const float old_y = vec(rdram, s, ds::position, 1);
    const float old_vx = load(rdram, s, ds::vel_x), old_vz = load(rdram, s, ds::vel_z);
    const float drag = f.drag.get(rdram, s);
    const float vx = old_vx * drag * dt, vz = old_vz * drag * dt;
    // Sideways travel uses the mean of the old and new speeds, so the old ones are read before the
    // fields are overwritten.
    const float dx = (vx + old_vx) * 0.5f * dt, dz = (vz + old_vz) * 0.5f * dt;
    const float dv = load(rdram, s, ds::gravity) * dt;
    const float vy = load(rdram, s, ds::vel_y);
    // Exact for constant gravity: from rest with gravity -2 and a frame time of 2, the drop moves
    // by -4 and its speed becomes -4.
    const float dy = vy * dt + dv * dt * 0.5f;
    store(rdram, s, ds::vel_x, vx);
    store(rdram, s, ds::vel_z, vz);
    store(rdram, s, ds::vel_y, vy + dv);
    const float d[3] = {dx, dy, dz};
    const float follow = f.follow.get(rdram, s);
    // Both points take the same step, then the gap between them shrinks to the follow fraction.
    // Position 10, previous 4, step 2 and follow 0.5 give 12 and 9. A follow of 0 closes the gap
    // at once and 1 keeps it.
    for (uint32_t i = 0; i < 3; i++) {
        const float pos = vec(rdram, s, ds::position, i) + d[i];
        const float prev = vec(rdram, s, ds::previous, i) + d[i];
        write_f32(rdram, s + ds::position + 4 * i, pos);
        write_f32(rdram, s + ds::previous + 4 * i, pos + (prev - pos) * follow);
    }
    ctx->r2 = 1;
    if (f.mark_flag != 0 && read_u8(rdram, s + f.mark_flag) == 0) return;
    const float h = load(rdram, s, ds::height);
    write_f32(rdram, p, vec(rdram, s, ds::position, 0));
    // The probe starts at the lower edge before the move, and the search is given the lower edge
    // after it, so a floor crossed within one frame is not missed. Falling from 50 to 30 with
    // height 8 covers 42 to 22.
    write_f32(rdram, p + 4, old_y - h);
    write_f32(rdram, p + 8, vec(rdram, s, ds::position, 2));
    if (f.marks == Marks::by_source && fn::pos_in_world_bounds(rdram, ctx, ptr(p)) == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr contact = s + f.contact;
    if (fn::floor_find_cached(rdram, ctx, ptr(p), 0u, vec(rdram, s, ds::position, 1) - h, into(contact)) == 0) {
        ctx->r2 = 1;
        return;
    }
    if (f.marks == Marks::by_source) {
        mark_by_source(rdram, ctx, s, contact, p);
    } else {
        mark_by_coin(rdram, ctx, s, f, contact, p);
    }
    // Set after the mark calls, which may change r2.
    ctx->r2 = 0;
}

} // namespace

// The wrappers only pick the family; the sprite in r4 and the quad's view in r5 pass through as
// they came.
RECOMP_FUNC void drip_sprite_wobble(uint8_t* rdram, recomp_context* ctx) { wobble(rdram, ctx, character_drips); }
RECOMP_FUNC void drip_sprite_quad(uint8_t* rdram, recomp_context* ctx) { quad(rdram, ctx, character_drips); }
RECOMP_FUNC void drip_sprite_fade(uint8_t* rdram, recomp_context* ctx) { fade(rdram, ctx, character_drips); }
RECOMP_FUNC void drip_sprite_fall(uint8_t* rdram, recomp_context* ctx) { fall(rdram, ctx, character_drips); }
RECOMP_FUNC void drip_wobble_hook(uint8_t* rdram, recomp_context* ctx) { wobble(rdram, ctx, kind15_drips); }
RECOMP_FUNC void drip_vertex_hook(uint8_t* rdram, recomp_context* ctx) { quad(rdram, ctx, kind15_drips); }
RECOMP_FUNC void drip_fade_hook(uint8_t* rdram, recomp_context* ctx) { fade(rdram, ctx, kind15_drips); }
RECOMP_FUNC void drip_fall_hook(uint8_t* rdram, recomp_context* ctx) { fall(rdram, ctx, kind15_drips); }

namespace {
// The first four entries give their length in bytes, as 0x15190F9C plus 240 is 0x1519108C, while
// the hooks are entered with length 0.
const GameFunction functions[] = {
    GAME_FUNC(drip_sprite_wobble, 0x15190F9C, 240),
    GAME_FUNC(drip_sprite_quad, 0x1519108C, 884),
    GAME_FUNC(drip_sprite_fall, 0x15191520, 860),
    GAME_FUNC(drip_sprite_fade, 0x1519187C, 64),
    GAME_FUNC(drip_fall_hook, 0x151B118C, 0),
    GAME_FUNC(drip_fade_hook, 0x151B1478, 0),
    GAME_FUNC(drip_vertex_hook, 0x151B14AC, 0),
    GAME_FUNC(drip_wobble_hook, 0x151B1828, 0),
};
} // namespace

// Without extern, a const object at namespace scope has internal linkage unless it was declared
// extern before.
extern const FunctionTable drip_sprite_functions = functions;

} // namespace game
