/*
 * Moves, lengthens, shortens and draws the ribbon trail of a lit piece, and runs an emitter that
 * fires bursts of pieces around an entity. A trail is a ring of points; its oldest index, end
 * index and live count sit in the piece's record and are shared by the trail routines. One update
 * moves the points and runs a first callback, the late update runs a second one and then fades or
 * widens the ribbon, and drawing walks the ring from newest to oldest. The emitter saves fractions
 * of a burst between updates and fills a fresh descriptor for each burst it fires.
 */
#include "game/attach_effects/trailed_pieces.h"

#include <algorithm>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/textured_quad.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/attach_effects/lit_kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"

namespace game {

namespace {

namespace lo = lit_object;
namespace ps = lit_piece_state;
namespace tp = lit_trail_point;
namespace tpd = trailed_piece_data;
namespace pe = entity_piece_emitter;

RefusalLog capacity_log("lit piece trail longer than 127 points: the first 127 are used");
RefusalLog burst_log("entity piece emitter owed more than 64 bursts in a frame: the rest wait");

constexpr uint32_t most_bursts_per_frame = 64;

// The trail ring of a piece: its capacity (signed-byte indices cannot reach
// past 127), its points, and the indices as stored.
struct Trail {
    uint8_t* rdram;
    vaddr piece;
    uint32_t capacity;
    vaddr points;

    // Capacity and the points address are copied once here, while the indices and the live count
    // are read from the record at each call. A Trail made before a callback therefore still sees
    // points that the callback added or dropped.
    Trail(uint8_t* r, vaddr p) : rdram(r), piece(p), points(load(r, p, lo::parts)) {
        capacity = load(r, p, lo::part_count);
        if (capacity > tp::most_points) {
            capacity_log.report();
            capacity = tp::most_points;
        }
    }
    // An index as stored, brought into the ring.
    uint32_t index(RecordField<int8_t> f) const {
        // Reading the byte as unsigned and reducing it gives a valid slot even for a stored value
        // outside the ring: with capacity 10, 12 becomes 2. The zero test avoids a division by
        // zero.
        return capacity == 0 ? 0 : static_cast<uint32_t>(static_cast<uint8_t>(load(rdram, piece, f))) % capacity;
    }
    uint32_t count() const {
        const int8_t n = load(rdram, piece, lo::live);
        // A negative count means an empty trail, and a count above the capacity is cut down to it.
        return n < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(n), capacity);
    }
    uint32_t next(uint32_t i) const { return i + 1 == capacity ? 0 : i + 1; }
    // Needs a capacity above 0, which callers establish first through the live count or a capacity
    // test. In a ring of 10 the slot before 0 is 9.
    uint32_t before(uint32_t i) const { return i == 0 ? capacity - 1 : i - 1; }
    vaddr point(uint32_t i) const { return points + tp::size * i; }
};

vaddr params_of(uint8_t* rdram, vaddr piece) { return load(rdram, piece, lo::tail); }

// A trail callback of a table by index; true when it keeps the piece.
bool trail_keeps(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr piece, vaddr params) {
    const vaddr callback = lit_kit::callback_at(rdram, table, index);
    // Having no callback counts as keeping the piece; zero from a callback lets it go.
    return callback == 0 || call_address(rdram, ctx, callback, piece, params) != 0;
}

} // namespace

RECOMP_FUNC void lit_piece_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4), params = params_of(rdram, piece);
    const Trail trail(rdram, piece);
    const float dt = read_f32(rdram, attach_at::frame_time);
    const uint32_t oldest = trail.index(lo::first_part), end = trail.index(lo::end_part);
    // Equal indices are taken as nothing to move, which holds because lit_trail_add_point leaves
    // one slot free.
    if (trail.count() != 0 && oldest != end) {
        const float vx = load(rdram, params, ps::vx), vz = load(rdram, params, ps::vz);
        const float a = load(rdram, params, ps::fall);
        for (uint32_t i = oldest, n = 0; i != end && n < trail.capacity; i = trail.next(i), n++) {
            const vaddr p = trail.point(i);
            const Vec3 at = read_vec3(rdram, p);
            const float v = load(rdram, p, tp::rise);
            // The height uses the rise from before this step, and only then is the new rise
            // stored. With rise 10, fall -4 and dt 0.5, y gains 5 - 0.5 = 4.5 and rise becomes 8.
            // Sideways speed comes from the params and is common to the trail, while rise belongs
            // to the point.
            write_vec3(rdram, p, {at.x + vx * dt, at.y + (v * dt + 0.5f * a * dt * dt), at.z + vz * dt});
            store(rdram, p, tp::rise, v + a * dt);
        }
    }
    StackFrame frame(rdram, ctx, 24);
    const bool keep = trail_keeps(rdram, ctx, tpd::first_trail_callbacks, load(rdram, params, ps::first_trail), piece, params);
    // Read after the callback, which may have changed the ring. The light sits on the oldest live
    // point, or at the origin when the trail is empty.
    const Vec3 light = trail.count() > 0 ? read_vec3(rdram, trail.point(trail.index(lo::first_part)))
                                                         : Vec3{0.0f, 0.0f, 0.0f};
    write_vec3(rdram, piece + lo::light_position, light);
    ctx->r2 = keep ? 1 : 0;
}

RECOMP_FUNC void lit_piece_late_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4), params = params_of(rdram, piece);
    StackFrame frame(rdram, ctx, 24);
    ctx->r2 = 0;
    // When the callback lets the piece go, the fade and growth are skipped and the result is 0.
    if (!trail_keeps(rdram, ctx, tpd::second_trail_callbacks, load(rdram, params, ps::second_trail), piece, params)) {
        ctx->r2 = 0;
        return;
    }
    const uint8_t flags = load(rdram, params, ps::flags);
    const int16_t timer = load(rdram, piece, lo::timer);
    if ((flags & ps::fades) && timer < load(rdram, params, ps::fade_start)) {
        const int32_t a = int32_t{timer} * load(rdram, params, ps::fade_rate);
        // The fade can only lower alpha: timer 10 at rate 8 gives 80, which replaces 255 but
        // leaves 60 alone.
        if (a < load(rdram, params, ps::alpha)) store(rdram, params, ps::alpha, a);
    }
    if ((flags & ps::grows) && timer < load(rdram, params, ps::growth_start) && load(rdram, params, ps::growth_stop) == 0) {
        const float factor = load(rdram, params, ps::growth);
        float w = load(rdram, params, ps::half_width);
        // Multiplying once per tick ties the growth to game time and not to the number of updates:
        // a half width of 2 with factor 1.5 over 2 ticks becomes 4.5.
        for (int32_t i = 0, ticks = read_s32(rdram, attach_at::frame_ticks); i < ticks; i++) w *= factor;
        store(rdram, params, ps::half_width, w);
    }
    ctx->r2 = 1;
}

// Takes the piece and its params and returns nonzero to keep it, the form trail_keeps calls, so a
// full trail still returns 1. A new point starts at the piece's current position with the starting
// rise from the params.
RECOMP_FUNC void lit_trail_add_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4), params = U32(ctx->r5);
    const Trail trail(rdram, piece);
    const uint32_t count = trail.count();
    ctx->r2 = 1;
    // A ring of 10 stops at 9 points. Filling the last slot would bring the end index round to the
    // oldest, and lit_piece_update would then move nothing.
    if (trail.capacity == 0 || count + 1 >= trail.capacity) {
        // Full: the trail stops growing and keeps moving.
        store(rdram, params, ps::second_trail, -1);
        return;
    }
    // The end index names the first free slot, so it is read for the new point before being moved
    // on.
    const uint32_t at = trail.index(lo::end_part);
    store(rdram, piece, lo::live, count + 1);
    write_vec3(rdram, trail.point(at), read_vec3(rdram, piece + lo::position));
    store(rdram, trail.point(at), tp::rise, load(rdram, params, ps::rise));
    store(rdram, piece, lo::end_part, trail.next(at));
}

// contract: 2 words -> v0; writes a0
RECOMP_FUNC void lit_trail_shrink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr piece = U32(ctx->r4);
    const Trail trail(rdram, piece);
    ctx->r2 = 0;
    // Points are dropped from the newest end by stepping the end index back. Below three nothing
    // changes and the result is 0, so shrinking leaves at least two, the fewest
    // lit_piece_trail_draw accepts. In a ring of 10, an end index of 0 becomes 9.
    if (trail.count() < 3) return;
    store(rdram, piece, lo::live, trail.count() - 1);
    store(rdram, piece, lo::end_part, trail.before(trail.index(lo::end_part)));
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_piece_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    namespace td = textured_quad_data;
    const vaddr piece = U32(ctx->r4);
    vaddr list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    const Trail trail(rdram, piece);
    const uint32_t n = trail.count();
    ctx->r2 = reg_of(list);
    // One point has no direction to draw along, and the steps further down divide by n - 1.
    if (n < 2) return;
    const vaddr params = params_of(rdram, piece);
    StackFrame frame(rdram, ctx, 40);
    const vaddr out_at = frame.at(16), prim = frame.at(20), env = frame.at(28), sync = frame.at(36);
    // Sized by the capacity and not by the live points, so the request stays the same while the
    // trail grows: capacity 10 asks for 480 bytes.
    const uint32_t half = trail.capacity * 32 + 160;
    // Cleared first so that a call which stores no address reads back as zero; the list is then
    // returned unchanged.
    write_u32(rdram, out_at, 0);
    fn::frame_scratch_get(rdram, ctx, into(piece + lo::scratch_slots), static_cast<uint32_t>(int32_t{view}), half,
                          into(out_at), nullptr);
    const vaddr scratch = read_u32(rdram, out_at);
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;

    const vaddr a = params + ps::colour_a, b = params + ps::colour_b;
    const uint32_t level = load(rdram, params, ps::mix_level);
    lit_kit::blend(rdram, ctx, lit_kit::Blend::prim, prim, b, a, level, load(rdram, params, ps::prim_mode));
    lit_kit::blend(rdram, ctx, lit_kit::Blend::env, env, b, a, level, load(rdram, params, ps::env_mode));
    auto colour = [&](vaddr at) { return static_cast<uint32_t>(int32_t{read_s16(rdram, at)}); };
    write_u8(rdram, sync, 1);
    list = U32(fn::rs_set_texture(rdram, ctx, into(list), ptr(tpd::ribbon_texture), 0u, 0u, 0u, 0u,
                                  tpd::ribbon_texture_number, 0u, nullptr, into(sync), 0x3Eu));
    list = U32(fn::rs_set_combine(rdram, ctx, into(list), uint32_t{load(rdram, params, ps::combine)}, into(sync)));
    list = U32(fn::rs_set_geometry_mode(rdram, ctx, into(list), load(rdram, params, ps::geometry_set),
                                        load(rdram, params, ps::geometry_clear)));
    list = U32(fn::rs_set_prim_color(rdram, ctx, into(list), 0u, 0u, colour(prim), colour(prim + 2), colour(prim + 4),
                                     colour(prim + 6), into(sync)));
    list = U32(fn::rs_set_env_color(rdram, ctx, into(list), colour(env), colour(env + 2), colour(env + 4),
                                    colour(env + 6), into(sync)));
    const uint32_t high = ((load(rdram, params, ps::flags) & ps::two_cycle) ? 0x100000u : 0u) | 0x80000u |
                          read_u32(rdram, td::tlut_mode_bits) | 0x2CA0u;
    const vaddr pair = td::render_mode_pairs + 8 * uint32_t{load(rdram, params, ps::render_mode)};
    list = U32(fn::rs_set_othermode(rdram, ctx, into(list), high, read_u32(rdram, pair) | read_u32(rdram, pair + 4),
                                    into(sync)));

    // From the newest point back to the oldest: s steps along, the alpha
    // grows from 0 at the newest pair.
    const Vec3 eye = read_vec3(rdram, camera_of_view(rdram, static_cast<uint32_t>(int32_t{view})) + camera_record::eye);
    // Both steps are whole numbers: five points give 512 for s and 63 for alpha. The oldest, at k
    // = 4, gets s 2048 and, with a trail alpha of 255, alpha 255 * 4 * 63 >> 8 = 251, so the
    // product still fits the byte.
    const uint32_t s_step = 0x800 / (n - 1), alpha_step = 255 / (n - 1);
    const uint32_t trail_alpha = load(rdram, params, ps::alpha);
    const float half_width = load(rdram, params, ps::half_width);
    CameraFacingStrip strip(rdram, ctx, scratch, half, eye, list, StripLayout::stepped_s);
    // The end index is one past the newest point, so the walk starts one slot before it.
    uint32_t i = trail.before(trail.index(lo::end_part));
    for (uint32_t k = 0; k < n; k++, i = trail.before(i)) {
        const Vec3 p = read_vec3(rdram, trail.point(i));
        // The newest point has no newer neighbour and measures from the older one; the others
        // measure towards the newer one. Both subtract older from newer, so the direction does not
        // flip between the first pair and the second.
        const Vec3 along = k == 0 ? sub3(p, read_vec3(rdram, trail.point(trail.before(i))))
                                  : sub3(read_vec3(rdram, trail.point(trail.next(i))), p);
        StripPair pair_at{p, along, half_width, 0, static_cast<uint8_t>((trail_alpha * k * alpha_step) >> 8)};
        pair_at.row = static_cast<uint16_t>(k * s_step);
        if (!strip.add(pair_at)) break;
    }
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void entity_piece_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const uint32_t variant = read_u32(rdram, entity + 0x18) & 0xFF;
    ctx->r2 = 0;
    // An unknown variant creates no object and returns 0.
    if (variant >= tpd::emitter_variants) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr h = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, pe::update_handler, 0u, pe::kind,
                                                   pe::payload_size, 0xFFu, 1u));
    ctx->r2 = reg_of(h);
    if (h == 0) return;
    // The payload is cleared before its fields are set. It keeps the entity's address and not its
    // position, so the update reads the place afresh and needs the entity to still be there.
    zero_words(rdram, h + pe::entity, pe::payload_size / 4);
    store(rdram, h, pe::entity, entity);
    store(rdram, h, pe::accumulator, 0.0f);
    store(rdram, h, pe::variant, variant);
    ctx->r2 = reg_of(h);
}

RECOMP_FUNC void entity_piece_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr h = U32(ctx->r4);
    const vaddr entity = load(rdram, h, pe::entity);
    // The limit keeps the record lookup inside the table whatever the stored variant holds.
    const uint32_t variant = std::min<uint32_t>(load(rdram, h, pe::variant), tpd::emitter_variants - 1);
    const vaddr r = tpd::entity_piece_emitter_records + tpd::emitter_record_size * variant;
    StackFrame frame(rdram, ctx, 0x20 + 0x74 + 12);
    const vaddr d = frame.at(0x20), dir = frame.at(0x20 + 0x74);
    // Adds a base amount plus a random share of a second amount. The fraction carries over: 2.4
    // owed fires twice and leaves 0.4, while exactly 1.0 waits because the loop needs more than 1.
    float acc = load(rdram, h, pe::accumulator) + (read_f32(rdram, r) + draw_unit(rdram, ctx) * read_f32(rdram, r + 4));
    for (uint32_t bursts = 0; acc > 1.0f; bursts++) {
        if (bursts == most_bursts_per_frame) {
            burst_log.report();
            // Leaving before the subtraction keeps the unfired bursts in the accumulator for later
            // updates.
            break;
        }
        // Rebuilt from zero for each burst, so descriptor bytes not written below are 0 and
        // nothing carries over from the burst before.
        zero_words(rdram, d, 0x74 / 4);
        // Each pair is a descriptor offset, then a record offset: {0x14, 0x10} copies the record's
        // word at 0x10 to 0x14 in the descriptor. The halfword table works the same way.
        const uint32_t words[][2] = {{0x00, 0x08}, {0x04, 0x0C}, {0x14, 0x10}, {0x18, 0x14}, {0x1C, 0x18},
                                     {0x20, 0x1C}, {0x24, 0x20}, {0x28, 0x24}, {0x34, 0x28}, {0x38, 0x2C},
                                     {0x6C, 0x3C}};
        for (const auto& w : words) write_u32(rdram, d + w[0], read_u32(rdram, r + w[1]));
        const uint32_t halves[][2] = {{0x3C, 0x30}, {0x3E, 0x32}, {0x64, 0x34}, {0x66, 0x36}, {0x68, 0x38}};
        for (const auto& w : halves) write_u16(rdram, d + w[0], read_u16(rdram, r + w[1]));
        write_u16(rdram, d + 0x2E, 255);
        write_u16(rdram, d + 0x30, static_cast<uint16_t>(-63));
        write_u16(rdram, d + 0x32, 80);
        write_u16(rdram, d + 0x40, 1);
        const uint8_t bytes[] = {12, 2, 3, 180, 0, 0, 155, 50, 100, 0, 100, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 1, 36};
        // The 23 bytes land on 0x42 to 0x58 by position alone, so inserting or removing one shifts
        // those after it.
        for (uint32_t i = 0; i < sizeof bytes; i++) write_u8(rdram, d + 0x42 + i, bytes[i]);
        write_u32(rdram, d + 0x5C, 0x200005);
        write_u32(rdram, d + 0x60, 0x60600);
        write_u8(rdram, d + 0x70, 0xFF);
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        // Gives 64 down to -63, with negative values wrapped into the unsigned word. Yaw is drawn
        // before pitch; swapping the draws would give other directions for the same random
        // sequence.
        const uint32_t pitch = 64 - (draw_u32(rdram, ctx) & 0x7F);
        const float reach = static_cast<float>(read_s16(rdram, entity + 6));
        fn::dir_from_angles(rdram, ctx, yaw, pitch, reach, into(dir));
        const Vec3 off = read_vec3(rdram, dir);
        // The entity's first three s16 are the centre, and the fourth was passed as the reach of
        // the random direction.
        write_vec3(rdram, d + 0x08,
                   {off.x + static_cast<float>(read_s16(rdram, entity)), off.y + static_cast<float>(read_s16(rdram, entity + 2)),
                    off.z + static_cast<float>(read_s16(rdram, entity + 4))});
        fn::lit_piece_burst(rdram, ctx, ptr(d), uint32_t{read_u8(rdram, h + 0x0C)}, uint32_t{read_u8(rdram, h + 1)});
        acc -= 1.0f;
    }
    store(rdram, h, pe::accumulator, acc);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_piece_update, 0x1515C388, 428),
    GAME_FUNC(lit_piece_late_update, 0x1515C534, 448),
    GAME_FUNC(lit_piece_trail_draw, 0x1515C6F4, 2216),
    GAME_FUNC(lit_trail_add_point, 0x1515CF9C, 148),
    GAME_FUNC(lit_trail_shrink, 0x1515D030, 88),
    GAME_FUNC(entity_piece_emitter_create, 0x1515D088, 168),
    GAME_FUNC(entity_piece_emitter_update, 0x1515D130, 784),
};
} // namespace

extern const FunctionTable trailed_piece_functions = functions;

} // namespace game
