// The hanging lamp. Both parts swing about the pivot (0, height, 0) by two
// sine waves; the light controller recomputes the body's swing to find
// where the beam's axis meets the world, and the beam's texture
// coordinates are rebuilt each viewport so the glow faces the camera.
#include "game/behaviours/block4/hanging_lamp.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/asset_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/screen_globals.h"
#include "game/tables.h"
#include "game/modes/object_messages.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace ls = lamp_swing;
namespace ld = lamp_data;
namespace ae = asset_effect;
namespace lc = light_controller;

// Guest memory addresses, read afresh at each use: frame_time as a float, frame_ticks as an
// unsigned word and cutscene_flag as one byte.
constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4, cutscene_flag = 0x800C35EA;

// The swing state sits behind the part's vertex copies, so its address depends on the copies_size
// stored in the part itself. It can be taken only once the part has been created, and each part
// has a state of its own.
vaddr tail_of(uint8_t* rdram, vaddr part) { return part + ae::vertex_copies + load(rdram, part, ae::copies_size); }
// The low bit picks which of two copies of the matrix and vertices this frame writes, leaving the
// copy for the other parity untouched.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

// Zeroing first leaves both phases and angles at 0, so a new lamp starts from the centre of its
// swing. The fields set afterwards are those whose starting value is not zero; no_spawn keeps the
// timer from counting until a hold arrives.
void initial_state(uint8_t* rdram, vaddr s) {
    zero_words(rdram, s, ls::size / 4);
    store(rdram, s, ls::height, ls::rest_height);
    store(rdram, s, ls::spawn_index, ls::no_spawn);
    store(rdram, s, ls::hold, uint8_t{255});
    store(rdram, s, ls::timer, int32_t{-1});
    store(rdram, s, ls::on, uint8_t{1});
}

void part_template(uint8_t* rdram, vaddr t, int8_t update, int8_t predraw, uint32_t path) {
    // The ae field offsets count from the start of a whole object, while the template holds only
    // what begins at ae::body. Stepping back by that amount lets the same field descriptors write
    // into the template.
    const vaddr o = t - ae::body;
    zero_words(rdram, t, ae::template_size / 4);
    store(rdram, o, ae::update_kind, update);
    store(rdram, o, ae::draw_kind, predraw);
    store(rdram, o, ae::life, int16_t{300});
    const uint32_t words[7] = {1, 0x00220205, 0x00040600, 1, 54, 128, 32};
    for (uint32_t i = 0; i < 7; i++) write_u32(rdram, t + 0x08 + 4 * i, words[i]);
    store(rdram, o, ae::path_first, ld::path_first);
    store(rdram, o, ae::path_second, path);
    store(rdram, o, ae::family, asset_effect_data::family_toggle);
}

// Asks for ls::size extra bytes behind the part and fills them in only if creation succeeded. A
// result of 0 means no part was made, and the caller has to test for it before linking to the
// part.
vaddr make_part(uint8_t* rdram, recomp_context* ctx, vaddr t, int8_t update, int8_t predraw, uint32_t path) {
    part_template(rdram, t, update, predraw, path);
    const vaddr part = U32(fn::asset_effect_create(rdram, ctx, ptr(t), 1u, ls::size, 0xFFu, 1u));
    if (part != 0) initial_state(rdram, tail_of(rdram, part));
    return part;
}

// rates points to four floats: the speeds of phases a and b, then the amplitudes for angle_x and
// angle_z. A speed of 90 over a dt of 0.5 moves a phase by 45. Body and beam advance their own
// phases from separate tables, so they hang together only as far as those tables and their updates
// agree.
void swing(uint8_t* rdram, recomp_context* ctx, vaddr part, vaddr rates) {
    const vaddr s = tail_of(rdram, part);
    const float dt = read_f32(rdram, frame_time);
    const float a = fn::wrap_angle_360(rdram, ctx, load(rdram, s, ls::phase_a) + read_f32(rdram, rates) * dt);
    const float b =
        fn::wrap_angle_360(rdram, ctx, load(rdram, s, ls::phase_b) + read_f32(rdram, rates + 4) * dt);
    store(rdram, s, ls::phase_a, a);
    store(rdram, s, ls::phase_b, b);
    store(rdram, s, ls::angle_x, fn::sinf(rdram, ctx, a) * read_f32(rdram, rates + 8));
    store(rdram, s, ls::angle_z, fn::sinf(rdram, ctx, b) * read_f32(rdram, rates + 12));
    // The timer has to run before the height is chosen: when a hold runs out it clears
    // spawn_index, and the lamp then returns to its rest height in the same update instead of one
    // later.
    fn::lamp_attach_timer(rdram, ctx, into(part));
    fn::lamp_hang_height(rdram, ctx, into(part));
}

// The float swing matrix of a part's state into m: rotation scaled, the
// translation the pivot.
void swing_matrix(uint8_t* rdram, recomp_context* ctx, vaddr m, vaddr s, vaddr scale_at) {
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, s + ls::angle_x.offset), 0.0f,
                        read_f32(rdram, s + ls::angle_z.offset));
    const float scale = read_f32(rdram, scale_at);
    // Only the upper 3 by 3 block is scaled, so the pivot height written below stays in world
    // units whatever the scale.
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr e = m + 16 * row + 4 * col;
            write_f32(rdram, e, read_f32(rdram, e) * scale);
        }
    }
    // Element 13 is row 3, column 1, the y translation at byte 52. It is what makes the local
    // origin land on the pivot.
    write_f32(rdram, m + 4 * 13, load(rdram, s, ls::height));
}

struct P3 {
    float x, y, z;
};

// The transform writes its result through guest pointers, so out must be 12 bytes of guest
// scratch. The values are copied into a P3 before returning, which lets callers reuse the same
// scratch for the next point.
P3 transform(uint8_t* rdram, recomp_context* ctx, vaddr m, vaddr out, P3 p) {
    fn::mtx_xform_point(rdram, ctx, ptr(m), p.x, p.y, p.z, into(out), into(out + 4), into(out + 8));
    return {read_f32(rdram, out), read_f32(rdram, out + 4), read_f32(rdram, out + 8)};
}

} // namespace

// Takes the light in r4 and builds the body, its light controller and then the beam. The body
// comes first because the controller stores its address; without a body no controller is made, but
// the beam is still attempted. The template t can serve both parts because part_template clears it
// each time.
RECOMP_FUNC void lamp_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr light = U32(ctx->r4);
    StackFrame frame(rdram, ctx, ae::template_size + 8);
    const vaddr t = frame.at(0), c = frame.at(ae::template_size);
    const vaddr body = make_part(rdram, ctx, t, 0, 1, ld::body_path);
    if (body != 0) {
        // As with the part template, the controller's field offsets count from the object's start,
        // so 0x0E is taken off to make them land in the small block at c.
        store(rdram, c - 0x0E, lc::flags, lc::owns_light);
        store(rdram, c - 0x0E, lc::kind, int8_t{8});
        store(rdram, c - 0x0E, lc::lifetime, int16_t{300});
        write_u8(rdram, c + 4, 19);
        const vaddr controller =
            U32(fn::light_controller_create(rdram, ctx, ptr(c), ptr(light), 4u, 0xFFu, 1u));
        // The four extra bytes requested for the controller hold the body's address, which
        // lamp_light_follow reads back to find the swing state.
        if (controller != 0) write_u32(rdram, controller + lc::block, body);
    }
    make_part(rdram, ctx, t, 1, ld::beam_shown, ld::beam_path);
}

RECOMP_FUNC void lamp_swing_update(uint8_t* rdram, recomp_context* ctx) {
    swing(rdram, ctx, U32(ctx->r4), ld::body_rates);
    ctx->r2 = 1;
}

// Swings like the body, then picks the draw kind from the part's own on flag, so a toggle shows on
// the beam from its next update.
RECOMP_FUNC void lamp_swing_update_lit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr part = U32(ctx->r4);
    swing(rdram, ctx, part, ld::beam_rates);
    const bool on = load(rdram, tail_of(rdram, part), ls::on) != 0;
    store(rdram, part, ae::draw_kind, on ? ld::beam_shown : ld::beam_hidden);
    ctx->r2 = 1;
}

// Counts only while a spawn record is attached. The hold ends when the remainder goes below zero,
// not at zero: a timer of 10 with 4 ticks an update goes 6, 2, -2 and lets go on the third. The
// subtraction is done unsigned so that it wraps instead of overflowing a signed value.
RECOMP_FUNC void lamp_attach_timer(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = tail_of(rdram, U32(ctx->r4));
    if (load(rdram, s, ls::spawn_index) == ls::no_spawn) return;
    const int32_t left = static_cast<int32_t>(U32(load(rdram, s, ls::timer)) - read_u32(rdram, frame_ticks));
    store(rdram, s, ls::timer, left);
    if (left < 0) store(rdram, s, ls::spawn_index, ls::no_spawn);
}

// The lamp leaves its rest height only while a record is attached and cutscene_flag is exactly 1.
// The timer runs regardless of that flag, so a hold can expire without having moved the lamp.
RECOMP_FUNC void lamp_hang_height(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = tail_of(rdram, U32(ctx->r4));
    const int32_t index = load(rdram, s, ls::spawn_index);
    float height = ls::rest_height;
    // The address is built in 64 bits so that a huge index cannot wrap round to a valid looking
    // one, and a negative index is refused separately because U32 would turn it into a large
    // positive number. Index 3 reads the float at base + 3 * size + 4.
    if (index != ls::no_spawn && read_u8(rdram, cutscene_flag) == 1) {
        // The index comes from a script's message: one that names no record
        // in memory leaves the lamp at rest.
        const uint64_t at = uint64_t{read_u32(rdram, ld::room_spawn_records)} +
                            uint64_t{U32(index)} * scene_track_state::size + 4;
        if (index >= 0 && at <= 0xFFFFFFFFu && in_ram(static_cast<vaddr>(at), 4)) height = read_f32(rdram, static_cast<vaddr>(at));
    }
    store(rdram, s, ls::height, height);
}

RECOMP_FUNC void lamp_body_predraw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr part = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 64);
    const vaddr m = frame.at(0);
    swing_matrix(rdram, ctx, m, tail_of(rdram, part), ld::body_scale);
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(ae::matrix_of(part, parity(rdram))));
    ctx->r2 = 1;
}

// Runs for the controller, whose block word must hold a live body. It swings a point beam_length
// below the pivot, casts from the pivot towards it, and puts the light at the hit or, if nothing
// is met, at the far end.
RECOMP_FUNC void lamp_light_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const vaddr body = read_u32(rdram, controller + lc::block);
    const vaddr s = tail_of(rdram, body);
    StackFrame frame(rdram, ctx, 64 + 16);
    const vaddr m = frame.at(0), hit = frame.at(64);
    swing_matrix(rdram, ctx, m, s, ld::light_scale);
    const P3 end = transform(rdram, ctx, m, hit, {0.0f, -ld::beam_length, 0.0f});
    const float h = load(rdram, s, ls::height);
    // The segment test is given a start and an offset, not two end points. With the pivot at
    // height 500 and the end at height 100, ray.y is -400; x and z need no change because the
    // pivot stands at zero on both.
    const P3 ray{end.x, end.y - h, end.z};
    const bool met = fn::col_segment_test(rdram, ctx, 0.0f, h, 0.0f, ray.x, ray.y, ray.z, nullptr, nullptr, into(hit), into(hit + 4), into(hit + 8),
                                          nullptr, nullptr, nullptr, 0.0f) != 0;
    const P3 at = met ? P3{read_f32(rdram, hit), read_f32(rdram, hit + 4), read_f32(rdram, hit + 8)} : end;
    const vaddr light = load(rdram, controller, lc::light);
    // Light positions are 16-bit whole numbers, so fractions are dropped towards zero: -12.7
    // becomes -12.
    store(rdram, light, light_record::pos[0], static_cast<int16_t>(trunc_w_s(at.x)));
    store(rdram, light, light_record::pos[1], static_cast<int16_t>(trunc_w_s(at.y)));
    store(rdram, light, light_record::pos[2], static_cast<int16_t>(trunc_w_s(at.z)));
    // The light stores the opposite sense, so the body's on flag is inverted. The beam reads its
    // own copy, which is why a toggle has to reach both parts to keep glow and light together.
    store(rdram, light, light_record::off, uint8_t{load(rdram, s, ls::on) != 0 ? uint8_t{0} : uint8_t{1}});
    ctx->r2 = 1;
}

// Takes the record in r5 and the message in the low byte of r6. A hold replaces whatever hold was
// running; its index is stored unchecked because lamp_hang_height tests it at each use.
RECOMP_FUNC void lamp_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = tail_of(rdram, U32(ctx->r4)), record = U32(ctx->r5);
    switch (static_cast<uint8_t>(ctx->r6)) {
    case ld::message_hold:
        // A hold sent without its record (mods may broadcast it) has nothing to read.
        if (!in_ram(record, 12)) break;
        store(rdram, s, ls::spawn_index, read_s32(rdram, record));
        store(rdram, s, ls::hold, read_u8(rdram, record + 8));
        store(rdram, s, ls::timer, read_s32(rdram, record + 4));
        break;
    case ld::message_toggle: store(rdram, s, ls::on, uint8_t{load(rdram, s, ls::on) == 0 ? uint8_t{1} : uint8_t{0}}); break;
    default: break;
    }
}

// Packs the index at 0, the ticks at 4 and the hold byte at 8, the layout lamp_message reads. The
// record lives in this stack frame, so a receiver must copy what it wants during the call and keep
// no pointer to it.
RECOMP_FUNC void type_spawn_broadcast29(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t index = U32(ctx->r4), ticks = U32(ctx->r5);
    const uint8_t hold = static_cast<uint8_t>(ctx->r6);
    StackFrame frame(rdram, ctx, 16);
    const vaddr record = frame.at(0);
    write_u32(rdram, record, index);
    write_u32(rdram, record + 4, ticks);
    write_u8(rdram, record + 8, hold);
    fn::object_broadcast_classes(rdram, ctx, ptr(ld::hold_classes), 2u, ptr(record), uint32_t{ld::message_hold});
}

RECOMP_FUNC void type_spawn_broadcast30(uint8_t* rdram, recomp_context* ctx) {
    // A toggle carries no data, and lamp_message does not look at the record for it, so null is
    // enough.
    fn::object_broadcast_classes(rdram, ctx, ptr(ld::toggle_classes), 2u, nullptr, uint32_t{ld::message_toggle});
}

RECOMP_FUNC void lamp_beam_predraw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr part = U32(ctx->r4);
    const int32_t view = static_cast<int16_t>(ctx->r5);
    const uint32_t p = parity(rdram);
    StackFrame frame(rdram, ctx, 64 + 16);
    const vaddr m = frame.at(0), out = frame.at(64);
    swing_matrix(rdram, ctx, m, tail_of(rdram, part), ld::beam_scale);
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(ae::matrix_of(part, p)));
    const vaddr eye = U32(fn::camera_eye_position(rdram, ctx, U32(view)));
    const float ex = read_f32(rdram, eye), ez = read_f32(rdram, eye + 8);
    const float guard = read_f32(rdram, ld::eye_guard);
    float c = 1.0f, s = 0.0f;
    // An eye almost on the vertical axis has no usable direction and would make r close to zero.
    // Inside the guard on both axes the defaults stay, and u simply follows x.
    if (std::fabs(ex) > guard || std::fabs(ez) > guard) {
        const float r = std::sqrt(ex * ex + ez * ez);
        c = ez / r;
        s = -ex / r;
    }
    const float fu = read_f32(rdram, ld::beam_u_factor), ft = read_f32(rdram, ld::beam_t_factor);
    // Vertices are picked by parity and by view, because each viewport needs coordinates for its
    // own camera.
    const vaddr vertices = read_u32(rdram, ae::copy_slot(part, p, U32(view)));
    for (uint32_t i = 0; i < ld::beam_vertices; i++) {
        const vaddr v = vertices + 16 * i;
        const P3 q = transform(rdram, ctx, m, out,
                               {static_cast<float>(read_s16(rdram, v)), static_cast<float>(read_s16(rdram, v + 2)),
                                static_cast<float>(read_s16(rdram, v + 4))});
        // The rotation measures how far a point lies sideways from the line between the axis and
        // the eye. With the eye at x 3, z 4, r is 5, c is 0.8 and s is -0.6: a point on that line
        // gives 2.4 - 2.4 = 0, so u is 26, while a point at x 4, z -3 gives 5 * fu + 26.
        const float u = (q.x * c + q.z * s) * fu + 26.0f, w = q.y * ft + 81.0f;
        // Texture coordinates carry five fraction bits, hence the factor 32: a u of 26 is stored
        // as 832. The vertex positions are only read, so the next pass starts from the same shape.
        write_u16(rdram, v + 8, static_cast<uint16_t>(trunc_w_s(u * 32.0f)));
        write_u16(rdram, v + 10, static_cast<uint16_t>(trunc_w_s(w * 32.0f)));
    }
    ctx->r2 = 1;
}

namespace {
// Each entry pairs a handler with its guest address and byte length; 0x15108850 plus 612 is
// 0x15108AB4, where the next entry begins.
const GameFunction functions[] = {
    GAME_FUNC(lamp_create, 0x15108850, 612),
    GAME_FUNC(lamp_swing_update, 0x15108AB4, 204),
    GAME_FUNC(lamp_attach_timer, 0x15108B80, 64),
    GAME_FUNC(lamp_hang_height, 0x15108BC0, 120),
    GAME_FUNC(lamp_swing_update_lit, 0x15108C38, 236),
    GAME_FUNC(lamp_body_predraw, 0x15108D24, 236),
    GAME_FUNC(lamp_light_follow, 0x15108E10, 492),
    GAME_FUNC(type_spawn_broadcast29, 0x15108FFC, 104),
    GAME_FUNC(lamp_message, 0x15109064, 120),
    GAME_FUNC(type_spawn_broadcast30, 0x151090DC, 68),
    GAME_FUNC(lamp_beam_predraw, 0x15109120, 752),
};
} // namespace

extern const FunctionTable hanging_lamp_functions = functions;

} // namespace game
