/*
 * Draws a textured band between two joints of a character, turned towards the camera of the view
 * being drawn. The spawn routine gathers the owner, its id, a width and a random alpha in a
 * payload and hands it to a new object; the draw routine reads that payload, looks the joints up
 * afresh and writes vertices into per-frame scratch memory. The object holds a bare pointer to the
 * character, so the stored id has to be compared before the joints are used.
 */
#include <cmath>

#include "game/debris_effects/console_blocks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace jb = joint_beam;
namespace bd = joint_beam_data;

constexpr vaddr other_mode = 0x800D2C9C;

constexpr uint32_t char_id = 0x3B, char_anim = 0x84, char_scale_a = 0x14C, char_scale_b = 0x150;
constexpr uint32_t char_joints = 0x1D4;
// Texture coordinate of the band's other edge; with 5 fraction bits 0x7C0 is 62 texels.
constexpr int16_t s_far = 0x7C0;
constexpr float half_width_unit = 35.0f, swell_from = 20.0f, full_swell_from = 70.0f;

Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Fills one 16-byte vertex. Coordinates are cut towards zero, so -3.7 becomes -3, and must fit in
// a signed halfword. The halfword at offset 6 is left as it was.
void vertex(uint8_t* rdram, vaddr at, const Vec3& p, int16_t s, float t) {
    write_u16(rdram, at, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, at + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, at + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
    write_u16(rdram, at + 8, static_cast<uint16_t>(s));
    write_u16(rdram, at + 10, static_cast<uint16_t>(trunc_w_s(t)));
    write_u32(rdram, at + 12, 0xFFFFFFFF);
}

float sine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::sinf(rdram, ctx, x); }

} // namespace

// Does nothing for a character outside RAM. The payload is completed on the stack first and copied
// once the object is known to exist.
RECOMP_FUNC void char_joint_beam_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t kind = static_cast<uint8_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x18 + jb::payload_size);
    // `base` is shifted back so that the field descriptors, whose offsets count from the object's
    // start, land inside the stack copy.
    const vaddr p = frame.at(0x18), base = p - jb::owner.offset;
    zero_words(rdram, p, jb::payload_size / 4);
    store(rdram, base, jb::owner, c);
    store(rdram, base, jb::owner_id, read_u8(rdram, c + char_id));
    store(rdram, base, jb::animation, read_u16(rdram, c + char_anim));
    store(rdram, base, jb::width, (read_f32(rdram, c + char_scale_a) + read_f32(rdram, c + char_scale_b)) * 0.5f);
    // Gives 200 to 255: a random 60 leaves 4 and makes 204.
    store(rdram, base, jb::alpha, static_cast<uint8_t>(200 + U32(fn::rand_u32(rdram, ctx)) % 56));
    store(rdram, base, jb::kind, kind);
    const vaddr beam = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{jb::update_handler},
                                                   uint32_t{jb::draw_handler}, 0u, uint32_t{jb::object_kind},
                                                   jb::payload_size, tag, group));
    if (beam != 0) copy_words(rdram, beam + jb::owner.offset, p, jb::payload_size / 4);
}

// Returns the end of the list in r2, or its start when nothing is drawn.
RECOMP_FUNC void char_joint_beam_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), beam = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    // Nothing drawn: the list goes on where it was.
    const auto unchanged = [&] { ctx->r2 = reg_of(start); };
    const vaddr c = load(rdram, beam, jb::owner);
    // The id check catches a record that now belongs to another character. The 0xFFFF at offset
    // 0x0E is the mark joint_tracker_update also sets when its object is finished.
    if (!in_ram(c, character_record::size) || read_u32(rdram, c) == 0 || read_u8(rdram, c + char_id) != load(rdram, beam, jb::owner_id)) {
        write_u16(rdram, beam + 0x0E, 0xFFFF);
        return unchanged();
    }
    const vaddr joints = read_u32(rdram, c + char_joints);
    if (joints == 0) return unchanged();
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr out = frame.at(0x10), sync = frame.at(0x14), a_at = frame.at(0x20), b_at = frame.at(0x30),
               d_at = frame.at(0x40);
    fn::frame_scratch_get(rdram, ctx, into(beam + 0x14), static_cast<int32_t>(view), jb::vertex_bytes, into(out), nullptr);
    const vaddr buffer = read_u32(rdram, out);
    if (buffer == 0) return unchanged();
    // One flag byte is shared by the state calls that take `sync`, so it must be set before the
    // first of them.
    write_u8(rdram, sync, 1);
    const uint32_t kind = load(rdram, beam, jb::kind);
    fn::joint_point_to_world(rdram, ctx, ptr(bd::end_offsets + 12 * kind), into(b_at),
                             ptr(joints + 2 * character_record::joint_matrix_size));
    fn::joint_point_to_world(rdram, ctx, ptr(bd::start_offset), into(a_at),
                             ptr(joints + character_record::joint_matrix_size * read_u8(rdram, bd::start_joints + kind)));
    const Vec3 b = read_vec3(rdram, b_at), a = read_vec3(rdram, a_at);
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<int32_t>(view))));

    vaddr dl = start;
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x00060600u));
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(bd::texture), 0u, 0u, 0u, 0u, 127u, 0u, nullptr, into(sync), 3u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 59u, into(sync)));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, uint32_t{load(rdram, beam, jb::alpha)},
                                  into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, other_mode) | 0x00082CA0u,
                                  read_u32(rdram, bd::other_mode_a) | read_u32(rdram, bd::other_mode_b), into(sync)));

    // Runs from b to a, so the loop below starts at b and walks towards a.
    const Vec3 d = sub(a, b);
    write_vec3(rdram, d_at, d);
    const float len = fn::vec3_length(rdram, ctx, ptr(d_at));
    const Vec3 m = add(b, scale(d, 0.5f));
    const Vec3 v = sub(m, eye);
    // Perpendicular to both the beam and the sight line, which turns the band's flat side to the
    // camera. With d = (0, 100, 0) and v = (0, 0, -50) it is (-5000, 0, 0), and h becomes 35 times
    // the width along -x.
    const Vec3 cross{d.y * v.z - d.z * v.y, d.z * v.x - d.x * v.z, d.x * v.y - d.y * v.x};
    // A sight line along the beam gives no side: the band closes to a line.
    // The side's length only divides, so it is worked out here.
    const float cross_squared = cross.x * cross.x + cross.y * cross.y + cross.z * cross.z;
    const Vec3 h = cross_squared == 0.0f
                       ? Vec3{}
                       : scale(cross, half_width_unit * load(rdram, beam, jb::width) / std::sqrt(cross_squared));
    const Vec3 step = scale(d, read_f32(rdram, bd::step));
    float q = 0.0f;
    // Below a length of 20 the sides stay parallel, from 20 to 70 the factor grows with the
    // length, and from 70 on it is a constant.
    if (len >= full_swell_from) q = read_f32(rdram, bd::full_swell);
    else if (len >= swell_from) q = (len - swell_from) * read_f32(rdram, bd::slope_a) * read_f32(rdram, bd::slope_b);

    const float phase_step = read_f32(rdram, bd::phase_step), t_step = read_f32(rdram, bd::t_step);
    DisplayListWriter out_dl(rdram, dl);
    Vec3 p = b;
    float phase = 0.0f, t = 0.0f;
    for (uint32_t k = 0; k < jb::segments; k++) {
        // Scales the half width at the near edge: with q = 0.5 and a sine of 1 the band is half as
        // wide there. Phase 0 gives 1, so it starts at full width.
        const float w1 = 1.0f - sine(rdram, ctx, phase) * q;
        const float phase2 = phase + phase_step;
        const float w2 = 1.0f - sine(rdram, ctx, phase2) * q;
        const float t2 = t + t_step;
        // Four vertices per segment, so jb::vertex_bytes must cover jb::segments times four of
        // them.
        const vaddr v0 = buffer + 4 * dl_vertex::size * k;
        const Vec3 far = add(p, step);
        vertex(rdram, v0, add(p, scale(h, w1)), 0, t);
        vertex(rdram, v0 + dl_vertex::size, sub(p, scale(h, w1)), s_far, t);
        vertex(rdram, v0 + 2 * dl_vertex::size, sub(far, scale(h, w2)), s_far, t2);
        vertex(rdram, v0 + 3 * dl_vertex::size, add(far, scale(h, w2)), 0, t2);
        // Loads four vertices into slots 0 to 3; the triangle commands hold doubled indices, so
        // they draw 0, 1, 2 and 0, 2, 3.
        out_dl.put(0x01004008, v0);
        out_dl.put(0x05000204, 0);
        out_dl.put(0x05000406, 0);
        // The far edge becomes the next near edge with the same position, phase and coordinate,
        // which keeps the segments joined without gaps.
        p = far;
        phase = phase2;
        t = t2;
    }
    ctx->r2 = reg_of(out_dl.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_joint_beam_spawn, 0x151D0058, 0),
    GAME_FUNC(char_joint_beam_draw, 0x151D014C, 0),
};
} // namespace

extern const FunctionTable char_joint_beam_functions = functions;

} // namespace game
