// The projected-texture mesh: an asset effect whose vertices get texture
// coordinates across each viewport's line of sight, so the pattern seems to
// float in front of the viewer while it scrolls, bobs and wobbles.
#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/asset_effects.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "effect_kit.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace ae = asset_effect;
namespace pm = projected_mesh;
namespace pd = projected_mesh_data;
using effect_kit::V3;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
// The tail follows the vertex copies, whose size is kept in the effect, so its place has to be
// worked out from that size each time.
vaddr tail_of(uint8_t* rdram, vaddr effect) { return effect + ae::vertex_copies + load(rdram, effect, ae::copies_size); }

float wrapped(uint8_t* rdram, recomp_context* ctx, float angle) { return fn::wrap_angle_360(rdram, ctx, angle); }

// Brings a value into 0 to 4096: 4100 becomes 4 and -30 becomes 4066. Exactly 4096 is left as it
// is. The loops take one period per turn, which suits the small steps of an update.
float into_scroll_range(float v) {
    while (v > 4096.0f) v -= 4096.0f;
    while (v < 0.0f) v += 4096.0f;
    return v;
}

// The offset inside one 1,024 period, the whole periods dropped toward zero.
float period_offset(float v) { return v - trunc_w_s(v * (1.0f / 1024.0f)) * 1024.0f; }

} // namespace

RECOMP_FUNC void projected_mesh_create(uint8_t* rdram, recomp_context* ctx) {
    vaddr mesh = 0;
    {
        // The template is needed only during the create call, so the inner scope gives its stack
        // space back straight after.
        StackFrame frame(rdram, ctx, ae::template_size);
        // The field offsets count from the start of a whole effect, but the template holds only
        // the part from the body on. Stepping back by the body's offset lets the same field names
        // land inside the template.
        const vaddr t = frame.at(0), as_object = t - ae::body;
        zero_words(rdram, t, ae::template_size / 4);
        store(rdram, as_object, ae::update_kind, static_cast<int8_t>(pm::update_kind));
        store(rdram, as_object, ae::draw_kind, static_cast<int8_t>(pm::draw_kind));
        store(rdram, as_object, ae::life, int16_t{300});
        const uint32_t words[7] = {1, 0x00220205, 0x00040600, 1, 0x36, 0x80, 0x20};
        for (uint32_t i = 0; i < 7; i++) write_u32(rdram, t + 0x08 + 4 * i, words[i]);
        store(rdram, as_object, ae::path_first, pd::asset_first);
        store(rdram, as_object, ae::path_second, pd::asset_second);
        store(rdram, as_object, ae::family, uint8_t{3});
        mesh = U32(fn::asset_effect_create(rdram, ctx, ptr(t), 1u, pm::tail_size, 0xFFu, 1u));
    }
    ctx->r2 = 0;
    if (mesh == 0) return;
    // projected_mesh_texcoords walks fixed vertex ranges with no check of its own, so a mesh whose
    // copies have another size is destroyed here and the caller gets 0.
    if (load(rdram, mesh, ae::copies_size) != pm::copies_size) {
        fn::object_destroy(rdram, ctx, into(mesh));
        ctx->r2 = 0;
        return;
    }
    // Phase, scroll and wobble all start from zero.
    zero_words(rdram, tail_of(rdram, mesh), pm::tail_size / 4);
    ctx->r2 = reg_of(mesh);
}

// Advances the animation state that projected_mesh_texcoords reads. Scroll along u builds up from
// frame to frame, while v is worked out afresh from the sine of the phase, so it swings about zero
// and doesn't drift.
RECOMP_FUNC void projected_mesh_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = tail_of(rdram, U32(ctx->r4));
    const float dt = emitter_kit::frame_time(rdram);
    const float phase = wrapped(rdram, ctx, load(rdram, tail, pm::phase) + k(rdram, pd::phase_speed) * dt);
    store(rdram, tail, pm::phase, phase);
    const float u = load(rdram, tail, pm::scroll_u) + k(rdram, pd::scroll_speed) * dt;
    const float v = fn::sinf(rdram, ctx, phase) * k(rdram, pd::bob_height);
    store(rdram, tail, pm::wobble_u,
          wrapped(rdram, ctx, load(rdram, tail, pm::wobble_u) + k(rdram, pd::wobble_u_speed) * dt));
    store(rdram, tail, pm::wobble_v,
          wrapped(rdram, ctx, load(rdram, tail, pm::wobble_v) + k(rdram, pd::wobble_v_speed) * dt));
    store(rdram, tail, pm::scroll_u, into_scroll_range(u));
    // A bob below zero wraps without a visible jump: -30 is stored as 4066, whose offset within
    // 1,024 is 994, exactly one period above -30.
    store(rdram, tail, pm::scroll_v, into_scroll_range(v));
    ctx->r2 = 1;
}

// Writes one view's texture coordinates from the state left by the update. Positions are only read
// and the state isn't changed, so each view can be worked out on its own.
RECOMP_FUNC void projected_mesh_texcoords(uint8_t* rdram, recomp_context* ctx) {
    const vaddr mesh = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5);
    fn::asset_effect_identity_matrix(rdram, ctx, into(mesh), view);
    const vaddr tail = tail_of(rdram, mesh);
    // The sine moves the scale about its base value, which stretches and shrinks the pattern; u
    // and v have separate wobble angles.
    const float su = fn::sinf(rdram, ctx, load(rdram, tail, pm::wobble_u)) * k(rdram, pd::scale_u) +
                     k(rdram, pd::scale_u_base);
    const float sv = fn::sinf(rdram, ctx, load(rdram, tail, pm::wobble_v)) * k(rdram, pd::scale_v) +
                     k(rdram, pd::scale_v_base);
    const V3 eye = effect_kit::read_v3(rdram, U32(fn::camera_eye_position(rdram, ctx, view)));
    // Dropping whole periods keeps the numbers small before they go into 16 bits: 2500 becomes
    // 2500 - 2048 = 452.
    const float ou = period_offset(load(rdram, tail, pm::scroll_u));
    const float ov = period_offset(load(rdram, tail, pm::scroll_v));
    // The low bit of the frame parity and the view choose the copy to write; the copy of the other
    // parity is left alone.
    const vaddr vertices = read_u32(rdram, ae::copy_slot(mesh, read_u8(rdram, frame_parity) & 1, view));
    for (uint32_t g = 0; g < pd::group_count; g++) {
        const V3 centre = effect_kit::read_v3(rdram, pd::centres + 12 * g);
        const uint32_t first = read_u32(rdram, pd::groups + 8 * g), count = read_u32(rdram, pd::groups + 8 * g + 4);
        const float dx = centre.x - eye.x, dz = centre.z - eye.z;
        // These values hold when the eye is straight above or below the centre, where there is no
        // horizontal direction and the division would be by zero.
        float a = 1.0f, b = 0.0f;
        if (dx != 0.0f || dz != 0.0f) {
            // Makes (a, b) a horizontal unit vector at right angles to the line of sight. With dx
            // 3 and dz 4, r is 0.2, a is 0.8 and b is -0.6, and 3 * 0.8 - 4 * 0.6 is 0.
            const float r = 1.0f / std::sqrt(dx * dx + dz * dz);
            a = dz * r;
            b = -dx * r;
        }
        for (uint32_t i = first; i < first + count; i++) {
            const vaddr vertex = vertices + 16 * i;
            const float x = read_s16(rdram, vertex), y = read_s16(rdram, vertex + 2), z = read_s16(rdram, vertex + 4);
            // Measures how far the vertex lies sideways from the group's centre. An x offset of 10
            // with a at 0.8 gives 8; scaled by 32 and less an offset of 452, that is -196.
            const int32_t s = trunc_w_s(((x - centre.x) * a + (z - centre.z) * b) * su - ou);
            const int32_t t = trunc_w_s((y - centre.y) * sv - ov);
            // The cast keeps the low 16 bits, so a negative coordinate is stored in two's
            // complement: -196 goes in as 65340.
            write_u16(rdram, vertex + 8, static_cast<uint16_t>(s));
            write_u16(rdram, vertex + 10, static_cast<uint16_t>(t));
        }
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(projected_mesh_create, 0x1513BAE8, 0),
    GAME_FUNC(projected_mesh_texcoords, 0x1513BBFC, 0),
    GAME_FUNC(projected_mesh_update, 0x1513BEB0, 0),
};
} // namespace

extern const FunctionTable projected_mesh_functions = functions;

} // namespace game
