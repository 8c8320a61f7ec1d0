// Guns that are a model attached to the shooter (its first attachment of
// kind 130): ten points of the gun model give the muzzle, the spray piece,
// the point the trace starts from and six flash points; a player aiming
// along a camera line shoots along that line instead. Variant g fires a
// traced shot, variant f a tracer shot; both share the muzzle effects, which
// the creation dispatcher also shows without a shot.
#include "game/behaviours/block4/attachment_guns.h"

#include <cmath>

#include "game/frame.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/fire_effects/shot_trace.h"

namespace game {

namespace {

namespace gd = attachment_gun_data;

constexpr vaddr multiplayer_room_flag = 0x800BE616, corner_colours = 0x800A4AA0;
// Byte offsets into the shooter. The word at c_joints is the base address of 64-byte entries, and
// zero there means no gun points can be worked out.
constexpr uint32_t c_type = 0x04, c_pos = 0x14, c_draw_flags = 0x74, c_joints = 0x1D4, c_state = 0x31C;
constexpr uint32_t gun_kind = 130;

float f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
// The draw comes back in register f0, so it is copied out before another call can replace it.
float draw_unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}
uint32_t draw_u32(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

// The working values of one shot in a console frame.
struct Shot {
    // These are addresses in console memory, not the values themselves. pa and pb are the
    // addresses of two words that hold addresses in turn, so a user reads the word first and then
    // follows it.
    vaddr f, u, t, m, k, s, e, flash, a, b, pa, pb, visible;
};
// Nine vectors of 12 bytes take 108, the six flash points 72, the two address words 8, and the
// last 8 hold the visible byte with padding: 196 in all.
constexpr uint32_t shot_frame = 12 * 9 + 72 + 8 + 8;
// The offsets must agree with shot_frame: flash begins at 108, after the ninth vector, and its 72
// bytes end at 180 where pa begins. A new member needs room in both places.
Shot layout(const StackFrame& frame) {
    Shot w{};
    w.f = frame.at(0), w.u = frame.at(12), w.t = frame.at(24), w.m = frame.at(36), w.k = frame.at(48);
    w.s = frame.at(60), w.e = frame.at(72), w.a = frame.at(84), w.b = frame.at(96), w.flash = frame.at(108);
    w.pa = frame.at(180), w.pb = frame.at(184), w.visible = frame.at(188);
    return w;
}

// Steps common to both variants up to the shot; false when there is no gun.
bool prepare(uint8_t* rdram, recomp_context* ctx, vaddr shooter, const Shot& w, bool test_drawn, vaddr& gun) {
    // The caller's gun is written even on failure, when it becomes 0. Nothing has been ticked or
    // computed by then, so a shooter without a gun is left as it was.
    gun = U32(fn::gun_weapon_attachment(rdram, ctx, ptr(shooter)));
    if (gun == 0) return false;
    if (read_u32(rdram, shooter + c_state) != 0) fn::char_shot_count_tick(rdram, ctx, ptr(shooter));
    // The three vectors have to be filled before the geometry call below, which takes them as
    // inputs.
    fn::gun_aim_vectors(rdram, ctx, ptr(shooter), into(w.f), into(w.u), into(w.t));
    bool visible = read_u32(rdram, shooter + c_joints) != 0;
    // All four low bits must be set to rule out the gun points: 0x0F and 0x1F do, 0x0E does not.
    // Variant g asks for this test and variant f does not.
    if (test_drawn && (read_u8(rdram, shooter + c_draw_flags) & 0xF) == 0xF) visible = false;
    // This byte goes both ways: it enters the geometry call as a wish to use the gun's points and
    // comes back saying whether they were found.
    write_u8(rdram, w.visible, visible ? 1 : 0);
    // The outcome is not a reason to stop: when the points fail, a fallback muzzle is filled in
    // and the shot still goes off, merely without muzzle effects.
    fn::gun_muzzle_geometry(rdram, ctx, into(w.visible), into(w.flash), into(w.m), into(w.s), into(w.e), ptr(w.f),
                            ptr(w.u), ptr(w.t), into(w.a), into(w.b), into(w.pa), into(w.pb), into(w.k), ptr(shooter),
                            ptr(gun));
    return true;
}

void muzzle_effects(uint8_t* rdram, recomp_context* ctx, vaddr shooter, vaddr gun, const Shot& w, uint32_t tag,
                    uint32_t group) {
    // With the fallback muzzle the spray and flash vectors were never filled, so nothing that
    // reads them may run.
    if (read_u8(rdram, w.visible) != 1) return;
    fn::light_flash_random_b(rdram, ctx, ptr(w.m), tag, group);
    const vaddr joints = read_u32(rdram, shooter + c_joints);
    // Byte 2 of the gun picks the joint: 3 gives joints + 192. The base is nonzero here because
    // prepare clears visible when it is zero. The spray gets w.s as a point and w.e as the offset
    // from it, not as a second point.
    fn::char_spray_effect(rdram, ctx, ptr(w.s), ptr(w.e), ptr(joints + 64 * uint32_t{read_u8(rdram, gun + 2)}), ptr(shooter),
                          1.0f, tag, group);
    fn::gun_muzzle_flash_sprites(rdram, ctx, ptr(w.m), ptr(w.flash), tag, group);
}

} // namespace

RECOMP_FUNC void gun_weapon_attachment(uint8_t* rdram, recomp_context* ctx) {
    // The answer goes out in r2, and prepare takes 0 as no gun.
    ctx->r2 = reg_of(fn::char_find_attachment(rdram, ctx, ptr(U32(ctx->r4)), gun_kind, 0u));
}

RECOMP_FUNC void gun_aim_vectors(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), forward = U32(ctx->r5), up = U32(ctx->r6), tilted = U32(ctx->r7);
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(forward), into(up), into(tilted),
                         read_f32(rdram, gd::aim_extra_angle));
}

RECOMP_FUNC void gun_attachment_points(uint8_t* rdram, recomp_context* ctx) {
    // The order must match the call in gun_muzzle_geometry. Under the MIPS calling convention
    // arguments past the fourth lie on the caller's stack, so they are fetched before a frame is
    // opened here.
    const vaddr flash = arg_word(rdram, ctx, 0), m = arg_word(rdram, ctx, 1), s = arg_word(rdram, ctx, 2),
                e = arg_word(rdram, ctx, 3), k = arg_word(rdram, ctx, 4), shooter = arg_word(rdram, ctx, 5),
                gun = arg_word(rdram, ctx, 6);
    // The low bit picks one of two sets of six flash points, 72 bytes apart, so successive shots
    // can show different flashes. Point 2 of set 1 is at flash_points + 96.
    const uint32_t set = draw_u32(rdram, ctx) & 1;
    StackFrame frame(rdram, ctx, 80);
    // Two parallel lists of ten addresses, 40 bytes apiece: entry n of locals is the point on the
    // gun model and entry n of outs is where its world position goes.
    const vaddr locals = frame.at(0), outs = frame.at(40);
    const vaddr local_points[4] = {gd::muzzle, gd::spray_start, gd::spray_end, gd::trace_start};
    const vaddr out_points[4] = {m, s, e, k};
    for (uint32_t n = 0; n < 4; n++) {
        write_u32(rdram, locals + 4 * n, local_points[n]);
        write_u32(rdram, outs + 4 * n, out_points[n]);
    }
    // The flash points take entries 4 to 9, after the four single points. The last one is written
    // at offset 36, right before outs begins at 40.
    for (uint32_t n = 0; n < 6; n++) {
        write_u32(rdram, locals + 16 + 4 * n, gd::flash_points + 72 * set + 12 * n);
        write_u32(rdram, outs + 16 + 4 * n, flash + 12 * n);
    }
    ctx->r2 = 0;
    if (fn::char_attachment_world_positions(rdram, ctx, ptr(shooter), ptr(gun), 0u, ptr(locals), ptr(outs), 10u) == 0) return;
    // The spray end becomes an offset from the spray start: start (10, 50, 0) and end (10, 50, 20)
    // leave (0, 0, 20) in e. This needs both world positions, so it follows the success test.
    for (uint32_t n = 0; n < 3; n++) write_f32(rdram, e + 4 * n, f(rdram, e + 4 * n) - f(rdram, s + 4 * n));
    ctx->r2 = 1;
}

RECOMP_FUNC void gun_muzzle_geometry(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[15];
    // The arguments are copied out first, since the calls below load the same registers with their
    // own.
    for (unsigned n = 0; n < 15; n++) a[n] = arg_word(rdram, ctx, n);
    const vaddr visible = a[0], flash = a[1], m = a[2], s = a[3], e = a[4], fw = a[5], up = a[6], tilted = a[7],
                pa_out = a[8], pb_out = a[9], pa = a[10], pb = a[11], k = a[12], shooter = a[13], gun = a[14];
    // The finder's 0 or 1 replaces the caller's wish. The test after this is a separate one, so a
    // failed lookup reaches the fallback just as an unwanted one does.
    if (read_u8(rdram, visible) != 0) {
        write_u8(rdram, visible,
                 static_cast<uint8_t>(fn::gun_attachment_points(rdram, ctx, into(flash), into(m), into(s), into(e), into(k),
                                                                 ptr(shooter), ptr(gun))));
    }
    if (read_u8(rdram, visible) == 0) {
        // No gun points: a fixed point beside the shooter, off its forward line.
        const float fx = f(rdram, fw), fz = f(rdram, fw + 8), limit = f(rdram, gd::fallback_threshold);
        // Used when the aim is so near vertical that both horizontal parts are within the limit,
        // where dividing by their length would be unsteady or a division by zero.
        float dx = 0.0f, dz = 1.0f;
        if (std::fabs(fx) > limit || std::fabs(fz) > limit) {
            // The height part of the aim is left out, so the direction is level: parts 3 and 4
            // have length 5 and give 0.6 and 0.8.
            const float len = std::sqrt(fx * fx + fz * fz);
            dx = fx / len;
            dz = fz / len;
        }
        write_f32(rdram, m, f(rdram, shooter + c_pos) + -34.0f * dx);
        write_f32(rdram, m + 4, f(rdram, shooter + c_pos + 4) + 49.0f);
        write_f32(rdram, m + 8, f(rdram, shooter + c_pos + 8) + 34.0f * dz);
        // There is no separate trace point without the gun, so the trace starts at the muzzle. The
        // spray and flash outputs stay unwritten, which the zero in visible tells the caller.
        for (uint32_t n = 0; n < 3; n++) write_u32(rdram, k + 4 * n, read_u32(rdram, m + 4 * n));
    }
    // Both paths come here, and m and k must be filled by then. The words written through pa and
    // pb are what the fire functions later pass on as pointers.
    fn::aim_line_plane_point(rdram, ctx, ptr(shooter), ptr(m), ptr(fw), ptr(up), ptr(tilted), into(pa_out), into(pb_out),
                             into(pa), into(pb), ptr(k));
}

RECOMP_FUNC void gun_muzzle_flash_sprites(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4), flash = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 88);
    const vaddr t = frame.at(0);
    // A stack frame starts with whatever was there before, so the template is cleared and the
    // fields not set below are zero.
    for (uint32_t n = 0; n < 88; n++) write_u8(rdram, t + n, 0);
    write_u8(rdram, t, 95);
    write_u8(rdram, t + 1, 5);
    write_u8(rdram, t + 2, 0x22);
    write_u8(rdram, t + 3, 3);
    // Gives 3 to 6, drawn once before the loop, so the six sprites share it.
    write_u16(rdram, t + 4, static_cast<uint16_t>(3 + (draw_u32(rdram, ctx) & 3)));
    write_u32(rdram, t + 0x10, 0xFFFFFFFF);
    for (uint32_t n = 0; n < 3; n++) write_u32(rdram, t + 0x1C + 4 * n, read_u32(rdram, m + 4 * n));
    write_u32(rdram, t + 0x40, 0x40CC0009);
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 7);
    write_u8(rdram, t + 0x4C, 255);
    // One template serves all six sprites: the loop rewrites the two sizes, the flash point and
    // the byte at 0x44, and the rest carries over from sprite to sprite.
    for (uint32_t n = 0; n < 6; n++) {
        // The first size has a fixed base of 5 and the second takes its base from the table's
        // first entry; a draw of 0 gives exactly the base.
        write_f32(rdram, t + 0x14, f(rdram, gd::flash_sizes + 8) * draw_unit(rdram, ctx) + 5.0f);
        write_f32(rdram, t + 0x18, f(rdram, gd::flash_sizes + 4) * draw_unit(rdram, ctx) + f(rdram, gd::flash_sizes));
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, t + 0x28 + 4 * i, read_u32(rdram, flash + 12 * n + 4 * i));
        // The remainder keeps the value within a byte: a draw of 155 gives 255 and 156 starts
        // again at 100.
        write_u8(rdram, t + 0x44, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 156));
        const uint32_t flip = (draw_u32(rdram, ctx) & 1) != 0 ? 3 : 1;
        fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(corner_colours), 0u, 0u, 0u, 27u, flip, 0u, 0u, 0u, tag, group);
    }
}

RECOMP_FUNC void gun_attachment_muzzle_query(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), out = U32(ctx->r6);
    // Only the low half of the register counts, read as signed, so 0xFFFF becomes -1, the value
    // for no gun kind.
    const auto kind = static_cast<int16_t>(U32(ctx->r5));
    const auto at_position = [&] {
        // Without a gun the output is still filled, with the character's own position, so the
        // caller gets a usable point.
        for (uint32_t n = 0; n < 3; n++) write_u32(rdram, out + 4 * n, read_u32(rdram, c + c_pos + 4 * n));
    };
    if (kind == -1) return at_position();
    const vaddr gun = U32(fn::char_find_attachment(rdram, ctx, ptr(c), static_cast<uint32_t>(kind), 0u));
    if (gun == 0) return at_position();
    StackFrame frame(rdram, ctx, 8);
    // The position call takes lists of addresses, so a single point needs two lists of one entry:
    // the local muzzle and the caller's output.
    write_u32(rdram, frame.at(0), gd::muzzle);
    write_u32(rdram, frame.at(4), out);
    fn::char_attachment_world_positions(rdram, ctx, ptr(c), ptr(gun), 0u, ptr(frame.at(0)), ptr(frame.at(4)), 1u);
}

RECOMP_FUNC void char_type_not_152(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = read_u8(rdram, U32(ctx->r4) + c_type) == 152 ? 0 : 1;
}

RECOMP_FUNC void char_gun_fire_g(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shooter = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, shot_frame);
    const Shot w = layout(frame);
    vaddr gun = 0;
    if (!prepare(rdram, ctx, shooter, w, true, gun)) return;
    // The draws are named before the call because C++ leaves the order of evaluating arguments
    // open; here r1 comes first, then r2, then r3.
    const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx);
    const uint32_t hit_code = read_u8(rdram, multiplayer_room_flag) != 0 ? 53 : 26;
    const uint32_t filter = read_u8(rdram, shooter + c_type) == 152 ? 1 : 0xFFFFFFFF;
    // The trace runs from w.k along the aim, not from the muzzle. Draws of 0.5 make the two varied
    // lengths 30 and 700, and the value from r3 stays within 100 to 255.
    fn::ray_hit_trace(rdram, ctx, ptr(w.k), ptr(w.f), ptr(read_u32(rdram, w.pa)), ptr(read_u32(rdram, w.pb)), 1u, nullptr, 300.0f,
                      read_f32(rdram, gd::g_time_factor), 10.0f * r1 + 25.0f, 200.0f * r2 + 600.0f, 50.0f,
                      100 + r3 % 156, ptr(shooter), 99u, 1u, 1u, 1u, 0u, 1u, 0u, hit_code, 0.0f, 255u, filter, 0u, tag,
                      group);
    muzzle_effects(rdram, ctx, shooter, gun, w, tag, group);
}

RECOMP_FUNC void char_gun_fire_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shooter = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, shot_frame);
    const Shot w = layout(frame);
    vaddr gun = 0;
    // The draw flags are not tested here, so this variant looks for the gun's points whenever the
    // shooter has joints.
    if (!prepare(rdram, ctx, shooter, w, false, gun)) return;
    const uint32_t r = draw_u32(rdram, ctx);
    const vaddr pb = read_u32(rdram, w.pb);
    // Unlike variant g this starts at the muzzle w.m. The flag after pb tells whether pb holds an
    // address at all, and the last varied number is one of 807 to 811.
    fn::tracer_shot_fire(rdram, ctx, ptr(w.m), ptr(w.f), ptr(read_u32(rdram, w.pa)), ptr(pb), pb != 0 ? 1u : 0u, nullptr,
                         read_f32(rdram, gd::f_speed), read_f32(rdram, gd::f_time_factor), 300.0f, ptr(shooter), 1u, 1u,
                         1u, 0u, 26u, 1, 807 + r % 5, 0u, tag, group);
    muzzle_effects(rdram, ctx, shooter, gun, w, tag, group);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_gun_fire_g, 0x150FED30, 0),
    GAME_FUNC(gun_attachment_muzzle_query, 0x150FEFD0, 0),
    GAME_FUNC(char_gun_fire_f, 0x150FF084, 0),
    GAME_FUNC(gun_weapon_attachment, 0x150FF288, 0),
    GAME_FUNC(gun_aim_vectors, 0x150FF2AC, 0),
    GAME_FUNC(gun_muzzle_geometry, 0x150FF2D4, 0),
    GAME_FUNC(gun_muzzle_flash_sprites, 0x150FF474, 0),
    GAME_FUNC(char_type_not_152, 0x150FF6B4, 0),
    GAME_FUNC(gun_attachment_points, 0x150FF6E0, 0),
};
} // namespace

// A const at namespace scope is private to its source by default; extern lets the rest of the
// program link to the table.
extern const FunctionTable attachment_gun_functions = functions;

} // namespace game
