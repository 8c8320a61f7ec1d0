/*
 * Draws a ribbon trail as a camera-facing strip through its ring of points, from the newest end
 * back to the oldest. The ring's shape is checked first, then scratch memory is taken, the end
 * fades are written into the points' alphas, the render state is set, and the strip walks the ring
 * reading those alphas. The fades therefore have to come before the walk. The display-list
 * position comes back in r2, and it is the one passed in whenever nothing is drawn.
 */
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"

namespace game {

namespace {

RefusalLog ring_log("ribbon trail ring out of shape: not drawn");

namespace rt = ribbon_trail;
namespace rp = ribbon_point;
namespace tl = ribbon_tail;
namespace td = ribbon_trail_data;

// Neighbours wrap round the ends: with size 8, before(0) is 7 and after(7) is 0. The size must not
// be 0, and an index must already be below it.
struct Ring {
    vaddr points;
    uint32_t size;
    vaddr at(uint32_t i) const { return points + rp::size * i; }
    uint32_t before(uint32_t i) const { return i == 0 ? size - 1 : i - 1; }
    uint32_t after(uint32_t i) const { return i + 1 == size ? 0 : i + 1; }
};

// Alpha 0, step, 2 step, ... (bytes) over `count` points (0: until the walk
// comes back to the write slot), walking from `from` with `next`.
template <typename Next>
void fade(uint8_t* rdram, const Ring& ring, uint32_t from, uint32_t write, uint8_t count, uint8_t step, Next next) {
    uint8_t alpha = 0;
    for (uint32_t i = from, k = 0; i != write && (count == 0 || k < count); i = next(i), k++) {
        store(rdram, ring.at(i), rp::alpha, alpha);
        // The alpha is a byte and wraps: step 51 gives 0, 51, 102, 153, 204, 255 and then 50, so
        // count and step have to be chosen together.
        alpha = static_cast<uint8_t>(alpha + step);
    }
}

// A pair at `at` with the half width and coordinate of point `look` and the
// alpha of point `shade`, scaled.
StripPair pair_at(uint8_t* rdram, const Vec3& at, const Vec3& along, vaddr look, vaddr shade, int16_t alpha_scale) {
    // The shift divides by 256, so a scale of 255 darkens slightly: alpha 200 becomes 51000 >> 8 =
    // 199.
    const auto alpha = static_cast<uint8_t>((load(rdram, shade, rp::alpha) * alpha_scale) >> 8);
    return {at, along, load(rdram, look, rp::half_width), load(rdram, look, rp::coordinate), alpha};
}

} // namespace

RECOMP_FUNC void ribbon_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), start = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(start);
    const int32_t live = load(rdram, trail, rt::live);
    if (live < 2) return;
    const Ring ring{load(rdram, trail, rt::ring), load(rdram, trail, rt::ring_size)};
    const auto oldest = static_cast<uint32_t>(load(rdram, trail, rt::oldest));
    const auto write = static_cast<uint32_t>(load(rdram, trail, rt::write));
    // The walks below trust these indices without further tests. The unsigned casts turn a
    // negative index into a huge one, which fails here, and the size limit is tested before the
    // size is multiplied for the memory range.
    if (ring.size == 0 || ring.size > rt::max_ring_size || static_cast<uint32_t>(live) > ring.size ||
        oldest >= ring.size || write >= ring.size || !in_ram(ring.points, rp::size * ring.size)) {
        ring_log.report();
        return;
    }
    StackFrame frame(rdram, ctx, 8);
    const vaddr scratch_word = frame.at(0), sync = frame.at(4);
    // The same byte count goes to the scratch request and to the strip, so the strip's limit
    // matches the memory it was given.
    const uint32_t bytes = 32 * ring.size + 160;
    fn::frame_scratch_get(rdram, ctx, into(trail + rt::scratch_slots), static_cast<uint32_t>(view), bytes, into(scratch_word),
                          nullptr);
    const vaddr scratch = read_u32(rdram, scratch_word);
    if (scratch == 0) {
        // The list goes back as it came: the scratch call's own result
        // is no display-list position.
        ctx->r2 = reg_of(start);
        return;
    }
    // The eye comes straight from the view's camera record; no routine is asked for it.
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, static_cast<uint32_t>(int32_t{view})) + camera_record::eye);
    write_u8(rdram, sync, 1);

    const vaddr tail = load(rdram, trail, rt::tail);
    const uint8_t fades = load(rdram, tail, tl::flags);
    const uint32_t newest = ring.before(write);
    // Both fades write the same alpha field, so on a short ribbon where they overlap the second
    // one, from the newest end, wins.
    if (fades & 2) {
        fade(rdram, ring, oldest, write, load(rdram, tail, tl::fade_in_count), load(rdram, tail, tl::fade_in_step),
             [&](uint32_t i) { return ring.after(i); });
    }
    if (fades & 4) {
        fade(rdram, ring, newest, write, load(rdram, tail, tl::fade_out_count), load(rdram, tail, tl::fade_out_step),
             [&](uint32_t i) { return ring.before(i); });
    }

    vaddr dl = start;
    // Each state call takes the list position and returns the next one, so dl has to be carried
    // through the whole chain.
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(td::sprite), 0u, 0u, 0u, 0u, 146u, 0u, nullptr, into(sync), 3u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), td::geometry_set, td::geometry_clear));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), td::combiner, into(sync)));
    const uint32_t grey = load(rdram, tail, tl::grey);
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), grey, grey, grey, 255u, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, td::sprite_tlut_mode) | td::othermode_high,
                                  td::othermode_low, into(sync)));

    const int16_t alpha_scale = load(rdram, tail, tl::alpha_scale);
    const bool from_emitter = (load(rdram, trail, rt::flags) & rt::from_emitter) != 0;
    // p is the newer end of the current segment and q the older. With size 8, oldest 6 and write
    // 3, the newest point is 2: a detached trail starts at 2 and visits 1, 0, 7, 6, while an
    // attached one starts at the emitter and visits 2 as well. At least two live points are needed
    // for the detached start to have a q.
    uint32_t q = from_emitter ? newest : ring.before(newest);
    Vec3 p = from_emitter ? read_vec3(rdram, trail + rt::emitter) : read_vec3(rdram, ring.at(newest));
    // Either way the first pair takes its alpha from the newest point, while its width and
    // coordinate come from q.
    const vaddr first_shade = from_emitter ? ring.at(q) : ring.at(newest);
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, eye, dl);
    strip.add(pair_at(rdram, p, sub3(p, read_vec3(rdram, ring.at(q))), ring.at(q), first_shade, alpha_scale));
    for (;;) {
        const Vec3 q_at = read_vec3(rdram, ring.at(q));
        if (!strip.add(pair_at(rdram, q_at, sub3(p, q_at), ring.at(q), ring.at(q), alpha_scale))) break;
        // Tested after the pair is added, so the oldest point is drawn before the walk ends.
        if (q == oldest) break;
        p = q_at;
        q = ring.before(q);
    }
    ctx->r2 = reg_of(strip.display_list());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ribbon_trail_draw, 0x150B4710, 0),
};
} // namespace

extern const FunctionTable ribbon_trail_functions = functions;

} // namespace game
