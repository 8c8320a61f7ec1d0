/*
 * Runs streaks, each drawn as one triangle that tapers from a base across its head point to a tip
 * at its tail point. Creation copies a descriptor into a new list object with head and tail at the
 * same place, and the streak grows as the two move at their own speeds. Updates count the life
 * down, move both points and lower the alpha. Drawing rebuilds the three positions for one view in
 * scratch memory, with the base turned to that view's camera. The scratch words live inside the
 * object, so the destroy and free routines release them before they end it.
 */
#include "game/attach_effects/streak_effect.h"

#include <cmath>
#include <utility>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/textured_quad.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {

namespace sd = streak_desc;
namespace sk = streak_effect;

constexpr uint32_t vertex_block = dl_vertex::size * sk::vertex_count;
// The off mask covers both cull bits (0x200 + 0x400 = 0x600), and the draw adds back just the ones
// the streak's flags ask for, so culling does not carry over from earlier drawing.
constexpr uint32_t geometry_on = 0x00200005, geometry_off = 0x001F0600;
constexpr uint32_t cull_front_bit = 0x200, cull_back_bit = 0x400;
constexpr uint32_t othermode_high = 0x00082CA0;
// Vertex numbers are doubled in these words: the load of 3 vertices ends in 06, and the triangle
// names 0, 1 and 2 as 00, 02 and 04.
constexpr uint32_t load_three_vertices = 0x01003006, triangle_0_1_2 = 0x05000204;

Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Writes the six position bytes and nothing else, so the colours already in the buffer survive.
// Fractions are cut toward zero: 12.9 becomes 12 and -3.7 becomes -3.
void put_position(uint8_t* rdram, vaddr vertex, const Vec3& p) {
    write_u16(rdram, vertex, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, vertex + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, vertex + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
}

// Across the streak and the line of sight, half_width long; none when head,
// tail and eye are in one line.
Vec3 base_offset(const Vec3& d, const Vec3& e, float half_width) {
    // This is the cross product d x e. With d = (0, 0, 10) and e = (0, -5, 0) it is (50, 0, 0),
    // and a half width of 2 scales that to (2, 0, 0).
    const Vec3 n{d.y * e.z - e.y * d.z, d.z * e.x - e.z * d.x, d.x * e.y - e.x * d.y};
    const float length_squared = n.x * n.x + n.y * n.y + n.z * n.z;
    // Guards the division below. A streak drawn before its first move also lands here, since head
    // and tail still coincide, and its three vertices then fall on one point.
    if (length_squared == 0.0f) return {0.0f, 0.0f, 0.0f};
    return scaled(n, half_width / std::sqrt(length_squared));
}

// The release works on the scratch words inside the object, so it has to run before `end` gives
// the object up.
void end_streak(uint8_t* rdram, recomp_context* ctx, const auto& end) {
    const vaddr streak = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::streak_effect_release(rdram, ctx, ptr(streak));
    end(rdram, ctx, into(streak));
}

} // namespace

RECOMP_FUNC void class83_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const auto kind = static_cast<uint8_t>(ctx->r5);
    const uint32_t tail = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const uint32_t cls = kind == sk::kind_class83 ? sk::class_83 : sk::class_plain;
    StackFrame frame(rdram, ctx, 32);
    // The caller's extra bytes follow the record, starting at sk::size.
    const vaddr s = U32(fn::object_create(rdram, ctx, cls, group, sk::size + tail, 1u, tag, 1u));
    ctx->r2 = 0;
    if (s == 0) return;
    // The heap hands out blocks as the last user left them: the unset
    // template bytes and the caller's tail start cleared.
    for (uint32_t i = listed_object::payload; i < sk::size + tail; i++) write_u8(rdram, s + i, 0);
    // Vertex 0 is the tail tip and the others are the two head corners, the same order in which
    // the draw writes positions.
    for (uint32_t v = 0; v < sk::vertex_count; v++) {
        const vaddr colour = d + (v == 0 ? sd::tail_colour : sd::head_colour);
        copy_bytes(rdram, s + sk::vertices + dl_vertex::size * v + 12, colour, 4);
    }
    const Vec3 start = read_vec3(rdram, d + sd::start), dir = read_vec3(rdram, d + sd::direction);
    write_vec3(rdram, s + sk::head, start);
    write_vec3(rdram, s + sk::tail, start);
    // The direction is not normalised, so its length multiplies both speeds. Direction (0, 0, 10)
    // with head speed 3 and tail speed 1 gives 30 and 10 along z, and the streak lengthens by 20
    // per unit of frame time.
    write_vec3(rdram, s + sk::head_velocity, scaled(dir, load(rdram, d, sd::head_speed)));
    write_vec3(rdram, s + sk::tail_velocity, scaled(dir, load(rdram, d, sd::tail_speed)));
    store(rdram, s, sk::flags, load(rdram, d, sd::flags));
    store(rdram, s, sk::life, load(rdram, d, sd::life));
    store(rdram, s, sk::render, load(rdram, d, sd::render));
    store(rdram, s, sk::half_width, load(rdram, d, sd::half_width));
    store(rdram, s, sk::alpha, load(rdram, d, sd::alpha));
    store(rdram, s, sk::fade_start, load(rdram, d, sd::fade_start));
    store(rdram, s, sk::fade_rate, load(rdram, d, sd::fade_rate));
    // The draw uses one word per view at scratch + 4 * view, so these 16 bytes serve views 0 to 3.
    fn::bzero(rdram, ctx, into(s + sk::scratch), 16u);
    ctx->r2 = reg_of(s);
}

RECOMP_FUNC void streak_effect_create_simple(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t d = U32(ctx->r4), kind = U32(ctx->r5) & 0xFF, tail = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    ctx->r2 = reg_of(fn::class83_effect_create(rdram, ctx, ptr(d), kind, tail, 0xFFu, 0u));
}

RECOMP_FUNC void streak_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint8_t flags = load(rdram, s, sk::flags);
    bool ending = false;
    if (flags & sk::counts_down) {
        // Life is in whole ticks, while the motion below uses the float frame time. With 3 ticks
        // passed, a life of 3 becomes 0 and the streak lives on; a life of 2 becomes -1 and ends
        // it.
        const auto life =
            static_cast<int16_t>(load(rdram, s, sk::life) - read_s32(rdram, attach_at::frame_ticks));
        store(rdram, s, sk::life, life);
        ending = life < 0;
    }
    // The object must not be touched after the destroy call, so the last update neither moves nor
    // fades the streak.
    if (ending) {
        StackFrame frame(rdram, ctx, 24);
        fn::object_destroy(rdram, ctx, into(s));
        return;
    }
    const float dt = read_f32(rdram, attach_at::frame_time);
    for (const auto& [point, velocity] : {std::pair{sk::head, sk::head_velocity}, std::pair{sk::tail, sk::tail_velocity}}) {
        const Vec3 p = read_vec3(rdram, s + point), v = read_vec3(rdram, s + velocity);
        write_vec3(rdram, s + point, {p.x + v.x * dt, p.y + v.y * dt, p.z + v.z * dt});
    }
    const int16_t life = load(rdram, s, sk::life);
    // Without counts_down the life stays put, and so does the alpha this works out.
    if ((flags & sk::fades) && life < load(rdram, s, sk::fade_start)) {
        const auto a = static_cast<int16_t>(int32_t{life} * load(rdram, s, sk::fade_rate));
        // The fade can lower the alpha but not raise it. With rate 12 and alpha 200, life 19 gives
        // 228 and is ignored, while life 10 gives 120 and is stored.
        if (a < load(rdram, s, sk::alpha)) store(rdram, s, sk::alpha, a);
    }
}

RECOMP_FUNC void streak_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace td = textured_quad_data;
    vaddr list = U32(ctx->r4);
    const vaddr s = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    const vaddr out_at = frame.at(0), fresh_at = frame.at(4), changed = frame.at(8);
    // Cleared first, so that null and "not fresh" are what is read if the call leaves them
    // unwritten.
    write_u32(rdram, out_at, 0);
    write_u8(rdram, fresh_at, 0);
    fn::frame_scratch_get(rdram, ctx, into(s + sk::scratch), static_cast<uint32_t>(int32_t{view}), vertex_block, into(out_at),
                          into(fresh_at));
    const vaddr out = read_u32(rdram, out_at);
    ctx->r2 = reg_of(list);
    // With no buffer the display list goes back exactly as it came, and nothing is drawn for this
    // view.
    if (out == 0) return;
    // A fresh block has no colours yet. Both halves are filled from the object's vertices, because
    // later draws write positions only.
    if (read_u8(rdram, fresh_at) != 0) {
        const vaddr block = read_u32(rdram, s + sk::scratch + 4 * static_cast<uint32_t>(view));
        fn::memcpy(rdram, ctx, into(block), ptr(s + sk::vertices), vertex_block);
        fn::memcpy(rdram, ctx, into(block + vertex_block), ptr(s + sk::vertices), vertex_block);
    }
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, static_cast<uint32_t>(view)) + camera_record::eye);
    write_u8(rdram, changed, 1);
    const uint8_t flags = load(rdram, s, sk::flags);
    const uint32_t set = geometry_on | ((flags & sk::cull_front) ? cull_front_bit : 0u) |
                         ((flags & sk::cull_back) ? cull_back_bit : 0u);
    list = U32(fn::rs_set_geometry_mode(rdram, ctx, into(list), set, geometry_off));
    list = U32(fn::rs_set_env_color(rdram, ctx, into(list), 0u, 0u, 0u, uint32_t{load(rdram, s, sk::alpha)},
                                    into(changed)));
    list = U32(fn::rs_set_prim_color(rdram, ctx, into(list), 0u, 0u, 0u, 0u, 0u, 0u, into(changed)));
    // The high byte picks the combine mode and the low byte a pair of render mode words: 0x0312
    // means combine 3 and pair 0x12, which is 18 * 8 = 144 bytes into the table.
    const uint16_t render = load(rdram, s, sk::render);
    list = U32(fn::rs_set_combine(rdram, ctx, into(list), static_cast<uint32_t>(render >> 8), into(changed)));
    const vaddr pair = td::render_mode_pairs + 8 * uint32_t{static_cast<uint8_t>(render)};
    list = U32(fn::rs_set_othermode(rdram, ctx, into(list), othermode_high,
                                    read_u32(rdram, pair) | read_u32(rdram, pair + 4), into(changed)));

    const Vec3 head = read_vec3(rdram, s + sk::head), tail = read_vec3(rdram, s + sk::tail);
    const Vec3 o = base_offset(sub3(head, tail), sub3(head, eye), load(rdram, s, sk::half_width));
    put_position(rdram, out, tail);
    put_position(rdram, out + dl_vertex::size, plus(head, o));
    put_position(rdram, out + 2 * dl_vertex::size, plus(head, scaled(o, -1.0f)));
    DisplayListWriter w(rdram, list);
    w.put(load_three_vertices, out);
    w.put(triangle_0_1_2, 0);
    ctx->r2 = reg_of(w.position());
}

RECOMP_FUNC void streak_effect_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::frame_scratch_release(rdram, ctx, ptr(s + sk::scratch));
}

RECOMP_FUNC void streak_effect_destroy(uint8_t* rdram, recomp_context* ctx) {
    end_streak(rdram, ctx, fn::object_retire);
}

RECOMP_FUNC void streak_effect_free(uint8_t* rdram, recomp_context* ctx) {
    end_streak(rdram, ctx, fn::object_unlink_free);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(class83_effect_create, 0x15156190, 504),
    GAME_FUNC(streak_effect_create_simple, 0x15156388, 48),
    GAME_FUNC(streak_effect_update, 0x151563B8, 320),
    GAME_FUNC(streak_effect_draw, 0x151564F8, 1024),
    GAME_FUNC(streak_effect_release, 0x15156F94, 36),
    GAME_FUNC(streak_effect_destroy, 0x15156FB8, 44),
    GAME_FUNC(streak_effect_free, 0x15156FE4, 44),
};
} // namespace

// A const at namespace scope is local to its file by default; extern lets other files link to the
// table.
extern const FunctionTable streak_effect_functions = functions;

} // namespace game
