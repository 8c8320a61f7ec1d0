/*
 * Draws one falling stream as a camera-facing strip for a single view and returns the new end of
 * the display list in r2. It walks the object's ring of parts from newest to oldest and takes
 * texture, grey level and render modes from the tail. Scratch memory comes first, then render
 * state, then the point pairs, with the list pointer handed from one call to the next. When
 * nothing can be drawn, r2 keeps the start that was passed in.
 */
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/frame.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "stream_ring.h"

namespace game {

namespace {

namespace fs = falling_stream;
namespace ft = fall_tail;
namespace fp = fall_part;
namespace fd = falling_stream_data;
namespace lo = lit_object;

constexpr uint32_t geometry_set = 0x1, geometry_clear = 0x00160600, othermode_high = 0x00082CA0;
constexpr uint32_t texture_set_row = 12, othermode_entry = 8;
constexpr float phase_scale = 64.0f;

} // namespace

// One camera-facing ribbon across the view's yaw, from the newest part (or
// the source base) down to the oldest.
RECOMP_FUNC void fall_stream_ribbon_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), start = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(start);
    const stream_ring::Ring ring(rdram, o, fp::size);
    // A strip needs two points, so a shorter ring draws nothing. Having two also means
    // older(newest) below names a live part.
    if (ring.live() < 2 || !ring.sound()) return;
    const auto part = [&](uint32_t i) { return ring.at(i); };
    StackFrame frame(rdram, ctx, 8);
    const vaddr scratch_word = frame.at(0), sync = frame.at(4);
    const uint32_t bytes = ring.capacity * 32 + 160;
    write_u32(rdram, scratch_word, 0);
    fn::frame_scratch_get(rdram, ctx, into(o + lo::scratch_slots), static_cast<uint32_t>(view), bytes, into(scratch_word),
                          nullptr);
    const vaddr scratch = read_u32(rdram, scratch_word);
    // The scratch call may leave its own value in r2, so the start is put back before the early
    // return.
    ctx->r2 = reg_of(start);
    if (scratch == 0) return;

    const vaddr t = load(rdram, o, lo::tail);
    // The mask keeps the table index within 0 to 3.
    const uint32_t v = static_cast<uint32_t>(view) & 3;
    const float s = read_f32(rdram, fd::view_yaw_sin + 4 * v), c = read_f32(rdram, fd::view_yaw_cos + 4 * v);
    const uint8_t modes = load(rdram, t, ft::modes);
    const uint32_t set = load(rdram, t, ft::texture_set);
    const vaddr row = fd::texture_sets + texture_set_row * set;
    const int32_t across = (read_s16(rdram, row + 6) - 1) * 64;
    const uint32_t grey = load(rdram, t, ft::grey);
    write_u8(rdram, sync, 1);
    vaddr dl = start;
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(row), 0u, 0u, 0u, 0u, set, 0u, nullptr, into(sync), 3u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), grey, grey, grey, 255u, into(sync)));
    // One byte carries both modes: 0x35 gives combine mode 3 here and othermode entry 5, at byte
    // 40, below.
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), static_cast<uint32_t>(modes >> 4), into(sync)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), geometry_set, geometry_clear));
    const vaddr entry = fd::othermodes + othermode_entry * (modes & 0xF);
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, fd::sprite_tlut_mode) | othermode_high,
                                  read_u32(rdram, entry) | read_u32(rdram, entry + 4), into(sync)));

    const StripTexture texture{0, static_cast<int16_t>(across), load(rdram, t, ft::texture_axis) != 2, 0x4000, false,
                               true, s, c};
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, Vec3{0.0f, 0.0f, 0.0f}, dl, texture);
    // Width and phase come from look, alpha from shade. A phase of 10 becomes texel 640.
    const auto pair = [&](const Vec3& at_point, vaddr look, vaddr shade) {
        StripPair p{at_point, {0.0f, 0.0f, 0.0f}, load(rdram, look, fp::half_width), 0,
                    static_cast<uint8_t>(load(rdram, shade, fp::alpha))};
        p.texel = static_cast<float>(load(rdram, look, fp::phase)) * phase_scale;
        return p;
    };
    const uint32_t newest = ring.newest();
    const bool from_source = (load(rdram, o, lo::flags) & fs::from_source) != 0;
    // With the source attached the walk starts at the newest part itself, so two parts give three
    // pairs. Without it the newest part is the first pair and two parts give two.
    uint32_t b = from_source ? newest : ring.older(newest);
    // The source base has no part of its own: it takes the first part's
    // phase, width and alpha.
    const Vec3 a_at = from_source ? read_vec3(rdram, o + lo::position) : read_vec3(rdram, part(newest));
    StripPair first = pair(a_at, part(b), from_source ? part(b) : part(newest));
    // pair() read the phase of b, so the newest part's own phase replaces it; the half width stays
    // that of b.
    if (!from_source) first.texel = static_cast<float>(load(rdram, part(newest), fp::phase)) * phase_scale;
    strip.add(first);
    for (;;) {
        if (!strip.add(pair(read_vec3(rdram, part(b)), part(b), part(b)))) break;
        // Tested after the add, so the oldest part is drawn too.
        if (b == ring.oldest()) break;
        b = ring.older(b);
    }
    ctx->r2 = reg_of(strip.display_list());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(fall_stream_ribbon_draw, 0x150DD640, 0),
};
} // namespace

extern const FunctionTable falling_stream_draw_functions = functions;

} // namespace game
