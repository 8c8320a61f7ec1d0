// The first player's band: two triangles from four points on joint 4 to a
// free point that is held near joint 9 in some animations and otherwise
// eases back, drawn after the player's model while it carries set 8.
#include "game/chardraw/player_band.h"

#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/chardraw/attachments.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/hud/sprites.h"
#include "game/modes/frame_lists.h"
#include "game/player/player_state.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/lights/lights.h"

namespace game {

using namespace band_data;
namespace cr = character_record;
namespace ca = char_attachment;

namespace {

constexpr uint32_t band_set = 8;
constexpr uint32_t vertex_bytes = 16;


// Cuts toward zero, so -7.9 becomes -7, then keeps the low 16 bits.
int16_t cut16(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

} // namespace

// Takes the slot and the matrices of joints 9 and 4. The point lives in band_point between calls
// as three 16-bit integers, so easing starts from wherever the last call left it.
RECOMP_FUNC void player_band_point_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    const vaddr joint9 = U32(ctx->r5), joint4 = U32(ctx->r6);
    const vaddr vertices = read_u32(rdram, band_vertices);
    const uint16_t a = load(rdram, c, cr::anim_id);
    const vaddr state = load(rdram, c, cr::anim_state);
    // Without an animation state the frame reads as 0, so none of the frame-dependent cases below
    // apply.
    const float t = state != 0 ? load(rdram, state, anim_state::frame) : 0.0f;
    int16_t point[3];
    for (uint32_t i = 0; i < 3; i++) point[i] = read_s16(rdram, band_point + 2 * i);
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x1C);
    const auto transformed = [&](vaddr matrix, const Vec3& p) {
        fn::mtx_xform_point(rdram, ctx, ptr(matrix), p.x, p.y, p.z, into(out), into(out + 4), into(out + 8));
        return read_vec3(rdram, out);
    };
    // The bounds differ at the edge: animation 312 holds from exactly frame 36, while 61 and 217
    // hold only after frame 21.
    const bool held = a == 62 || a == 65 || (a == 312 && t >= 36.0f) || ((a == 61 || a == 217) && t > 21.0f);
    if (held) {
        const Vec3 p = transformed(joint9, {-7.0f, -17.0f, -7.0f});
        point[0] = cut16(p.x);
        point[1] = cut16(p.y);
        point[2] = cut16(p.z);
    } else {
        // A factor of 1 puts the point on its target in one call. Animation 61 at frame 15 lands
        // here, past 7 but not yet held; 312 does so before frame 36.
        const bool snap = ((a == 61 || a == 217) && t > 7.0f) || a == 312 || a == 313;
        const float k = snap ? 1.0f : read_f32(rdram, easing_factor);
        // Halfway between vertices 2 and 3 on one axis: 10 and 15 give 12.5. The sum is made in
        // int, so it can't overflow 16 bits.
        const auto mid = [&](uint32_t axis) {
            return static_cast<float>(read_s16(rdram, vertices + 2 * vertex_bytes + 2 * axis) +
                                      read_s16(rdram, vertices + 3 * vertex_bytes + 2 * axis)) * 0.5f;
        };
        // Vertices 2 and 3 are stored in joint 4's space, so their midpoint must go through that
        // joint's matrix before it can be compared with the point.
        const Vec3 r = transformed(joint4, {mid(0), mid(1), mid(2)});
        const float target[3] = {r.x, r.y, r.z};
        // With a factor of 0.25, a point at 100 and a target of 200 give 125. The cut to an
        // integer drops fractions, so 100 easing toward 101 stays at 100.
        for (uint32_t i = 0; i < 3; i++) point[i] = cut16(static_cast<float>(point[i]) + (target[i] - static_cast<float>(point[i])) * k);
    }
    for (uint32_t i = 0; i < 3; i++) {
        write_u16(rdram, band_point + 2 * i, static_cast<uint16_t>(point[i]));
        // The free point is vertex 0 of the band; its coordinates are the first six bytes.
        if (vertices != 0) write_u16(rdram, vertices + 2 * i, static_cast<uint16_t>(point[i]));
    }
}

// Returns the display list position in r2. Each early exit returns the list as it came in, so all
// checks must stay ahead of the first command written.
RECOMP_FUNC void player_band_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const uint32_t slot = U32(ctx->r5), view = U32(ctx->r6);
    ctx->r2 = reg_of(dl);
    const vaddr c = character_of_slot(slot);
    const vaddr p = load(rdram, c, cr::player_state);
    if (slot != 0 || p == 0) return;
    const uint8_t trigger = load(rdram, p, player_state::trigger[1]);
    if (trigger != 2 && trigger != 19) return;
    const vaddr a = U32(fn::char_find_attachment(rdram, ctx, ptr(c), band_set, 0u));
    const vaddr vertices = read_u32(rdram, band_vertices);
    if (a == 0 || vertices == 0) {
        ctx->r2 = reg_of(dl);
        return;
    }
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    if (const vaddr source = load(rdram, a, ca::vertices[parity])) {
        for (uint32_t v = 0; v < 5; v++) {
            // Copies the three colour bytes of the attachment's vertex 48 (0x30C = 48 * 16 + 12)
            // to all five band vertices. Their fourth byte is left as it was.
            for (uint32_t k = 0; k < 3; k++) write_u8(rdram, vertices + vertex_bytes * v + 0x0C + k, read_u8(rdram, source + 0x30C + k));
        }
    }
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) {
        ctx->r2 = reg_of(dl);
        return;
    }
    fn::player_band_point_update(rdram, ctx, slot, ptr(joints + 64 * 9), ptr(joints + 64 * 4));
    dl = [&] {
        FrameListWriter out(rdram, dl);
        out.put(dl::call_display_list(band_setup_list));
        return out.position();
    }();
    // Views from 4 up have no light set of their own and pass null.
    dl = U32(fn::light_set_emit_cached(rdram, ctx, into(dl), ptr(view < 4 ? load(rdram, c, cr::lights[view]) : 0u),
                                       U32(load(rdram, c, cr::light_count)), U32(load(rdram, c, cr::light_blend)),
                                       ptr(load(rdram, c, cr::light_state) + 8 * parity)));
    const uint32_t lighting = load(rdram, c, cr::draw_flags) & 0x0C;
    // With both bits of 0x0C set the band is unlit, and with 0x08 alone it is lit whatever the
    // attachment says. Otherwise the attachment's flag decides. Lighting also needs a nonzero
    // ambient request.
    const bool lit = lighting != 0x0C && (lighting == 0x08 || (load(rdram, a, ca::flags) & attachment_flags::lit) != 0) &&
                     read_u32(rdram, attachment_data::ambient_request) != 0;
    {
        FrameListWriter out(rdram, dl);
        out.put(lit ? DlCommand{0xD9FFFFFF, 0x00020000} : DlCommand{0xD9FDFFFF, 0});
        dl = out.position();
    }
    dl = U32(fn::sprite_draw(rdram, ctx, into(dl), ptr(band_sprite), 0u, nullptr, 0u, 0u, 0u, 2u, 3u));
    FrameListWriter out(rdram, dl);
    // Vertices are transformed when loaded, by the matrix current at that moment. Vertex 0 is
    // therefore loaded under band_matrix and vertices 1 to 4 under joint 4; swapping these
    // commands would tear the band from its joint.
    out.put({0xDA380003, band_matrix});
    out.put({0x01001002, vertices});
    out.put({0xDA380003, joints + 64 * 4});
    out.put({0x0100400A, vertices + vertex_bytes});
    // Indices are stored doubled: 00 02 04 is triangle 0, 1, 2 and 00 06 08 is triangle 0, 3, 4.
    // Both meet at the free point.
    out.put({0x05000204, 0});
    out.put({0x05000608, 0});
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_band_point_update, 0x15036570, 0),
    GAME_FUNC(player_band_draw, 0x150368C4, 0),
};
} // namespace

extern const FunctionTable player_band_functions = functions;

} // namespace game
