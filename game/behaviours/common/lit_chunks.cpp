/*
 * Creates, moves and draws a trail: a ribbon through points kept in a ring inside a lit object.
 * first_part is the oldest point and end_part the slot after the newest, so growing moves end_part
 * forward, shrinking moves it back and drawing walks backwards from it. lit_model_chunk_create
 * fills the object's tail with a header, setting bytes and render words. lit_chunk_update uses
 * bytes in that tail as indexes into routine tables, and a routine that returns 0 ends the chunk.
 * The draw returns the advanced display list.
 */
#include "game/behaviours/common/lit_chunks.h"
#include "game/behaviours/common/sprite_colours.h"

#include "../../effects/effect_kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/vectors.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/hud/sprites.h"
#include "game/debris_effects/console_blocks.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace lc = lit_chunk;
namespace cp = chunk_part;
namespace cd = lit_chunk_data;
namespace lo = lit_object;
namespace cr = lit_chunk_render;

RefusalLog trail_log("lit chunk trail out of shape: not drawn");

// before and after step one slot with wrap-around: with 8 slots, before(0) is 7 and after(7) is 0.
// An empty ring would make before(0) wrap to a huge index, so the routines that step test count
// first.
struct Ring {
    vaddr parts;
    uint32_t count;
    vaddr at(uint32_t i) const { return parts + cp::size * i; }
    uint32_t before(uint32_t i) const { return i == 0 ? count - 1 : i - 1; }
    uint32_t after(uint32_t i) const { return i + 1 >= count ? 0 : i + 1; }
};

Ring ring_of(uint8_t* rdram, vaddr object) {
    return {load(rdram, object, lo::parts), load(rdram, object, lo::part_count)};
}

uint32_t index_of(uint8_t* rdram, vaddr object, RecordField<int8_t> field) {
    // The record keeps indexes as signed bytes. Going through uint8_t makes a stored 0xC8 read as
    // 200; widening it directly would give a huge unsigned number.
    return static_cast<uint8_t>(load(rdram, object, field));
}

// One part's step: gravity on its vertical speed, then the move by the
// chunk's drift and the new vertical speed.
void drift_part(uint8_t* rdram, vaddr tail, vaddr part) {
    // With gravity 2, speed 10 and a frame time of 0.5, vy becomes 9 and the part moves 4.5 along
    // y. The vertical speed is kept per part, while x and z speeds are the chunk's own and shared
    // by its parts.
    const float t = read_f32(rdram, character_frame::frame_time);
    const float vy = load(rdram, part, cp::velocity_y) - load(rdram, tail, lc::gravity) * t;
    store(rdram, part, cp::velocity_y, vy);
    const Vec3 p = read_vec3(rdram, part);
    write_vec3(rdram, part, {p.x + load(rdram, tail, lc::velocity_x) * t, p.y + vy * t,
                             p.z + load(rdram, tail, lc::velocity_z) * t});
}

} // namespace

void write_plain_chunk_render(uint8_t* rdram, vaddr render) {
    // Eight words, so the caller's render block must have room for 32 bytes.
    const uint32_t words[8] = {0, 1, 0x00160600, 3, 0x10, 0x80, 0x20, 0x00090000};
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, render + 4 * i, words[i]);
}

RECOMP_FUNC void lit_model_chunk_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr desc = U32(ctx->r4), header = U32(ctx->r5);
    const uint32_t extra = U32(ctx->r6);
    uint8_t settings[lc::setting_count] = {static_cast<uint8_t>(ctx->r7)};
    // The first setting came in r7 and the others follow on the stack: i = 1 reads argument word
    // 4. The words from 9 on have their own meanings, so a longer settings list would run into the
    // lights.
    for (uint32_t i = 1; i < lc::setting_count; i++) settings[i] = static_cast<uint8_t>(arg_word(rdram, ctx, 3 + i));
    const uint32_t lights = arg_word(rdram, ctx, 9), light_param = arg_word(rdram, ctx, 10);
    const vaddr render = arg_word(rdram, ctx, 11), contact = arg_word(rdram, ctx, 12);
    const uint32_t tag = arg_word(rdram, ctx, 13), group = arg_word(rdram, ctx, 14);
    // Written into the caller's descriptor, replacing any kind it held.
    store(rdram, desc, lit_object_desc::kind, lc::kind);
    StackFrame frame(rdram, ctx, 56);
    const vaddr object = U32(fn::lit_object_create(rdram, ctx, ptr(desc), extra + lc::fixed_size, cp::size,
                                                   uint32_t{cd::update_index}, 0u, uint32_t{cd::draw_index}, lights,
                                                   light_param, ptr(contact), tag, group));
    // Set before the null test, so a failed creation returns 0.
    ctx->r2 = reg_of(object);
    if (object == 0) return;
    const vaddr tail = load(rdram, object, lo::tail);
    fn::memcpy(rdram, ctx, into(tail + lc::header), ptr(header), lc::header_size);
    for (uint32_t i = 0; i < lc::setting_count; i++) write_u8(rdram, tail + lc::settings + i, settings[i]);
    fn::memcpy(rdram, ctx, into(tail + lc::render), ptr(render), lc::render_size);
    // Set again because the memcpy calls run on the same context and can leave their own result in
    // r2.
    ctx->r2 = reg_of(object);
}

RECOMP_FUNC void lit_chunk_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    StackFrame frame(rdram, ctx, 24);
    bool done = false;
    // Index 0 stands for no routine. When the first routine returns 0, the second one and the fade
    // are skipped, and the end routine runs within this same call.
    if (const uint8_t first = load(rdram, tail, lc::first); first != 0) {
        done = U32(call_address(rdram, ctx, read_u32(rdram, cd::first_routines + 4 * first), object)) == 0;
    }
    if (const uint8_t second = load(rdram, tail, lc::second); second != 0 && !done) {
        done = U32(call_address(rdram, ctx, read_u32(rdram, cd::second_routines + 4 * second), object)) == 0;
    }
    if ((load(rdram, tail, lc::flags) & lc::fades) && !done) {
        // The fade gets the address of the alpha byte in the tail, so it changes the value that
        // lit_chunk_draw later reads.
        effect_kit::fade_level(rdram, tail + lc::alpha.offset, load(rdram, object, lo::timer),
                               load(rdram, tail, lc::fade_start), load(rdram, tail, lc::fade_rate));
    }
    if (const uint8_t end = load(rdram, tail, lc::end); done && end != 0) {
        call_address(rdram, ctx, read_u32(rdram, cd::end_routines + 4 * end), object);
    }
    const Ring ring = ring_of(rdram, object);
    // The light sits at the oldest point of the trail, or at the origin when no part is live. The
    // first routines may have moved the parts, so the position is read after they have run.
    const Vec3 light_at = load(rdram, object, lo::live) > 0
                              ? read_vec3(rdram, ring.at(index_of(rdram, object, lo::first_part)))
                              : Vec3{0, 0, 0};
    write_vec3(rdram, object + lo::light_position, light_at);
    ctx->r2 = done ? 0 : 1;
}

// The start is saved for every flag that tests the floor, so the floor test
// never compares with a position this call did not take.
RECOMP_FUNC void lit_chunk_move_parts(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const uint8_t flags = load(rdram, tail, lc::flags);
    const Ring ring = ring_of(rdram, object);
    const int32_t live = load(rdram, object, lo::live);
    const uint32_t first = index_of(rdram, object, lo::first_part);
    // Set ahead of the early return, so a chunk with nothing to move still reports that it goes
    // on.
    ctx->r2 = 1;
    if (live <= 0 || ring.count == 0) return;
    const Vec3 saved = read_vec3(rdram, ring.at(first));
    // Goes back from the newest part for as many steps as there are live ones. With 8 slots, an
    // end_part of 2 and 3 live parts, it moves slots 1, 0 and 7.
    for (uint32_t i = ring.before(index_of(rdram, object, lo::end_part)), n = 0; n < static_cast<uint32_t>(live);
         i = ring.before(i), n++) {
        drift_part(rdram, tail, ring.at(i));
    }
    const Vec3 now = read_vec3(rdram, ring.at(first));
    // The floor matters only if the oldest part has come down during this call; one that rose or
    // kept its height skips the search.
    if (!(flags & lc::tests_floor) || !(now.y < saved.y)) return;
    const vaddr contact = object + lo::floor_contact;
    StackFrame frame(rdram, ctx, 48);
    const vaddr point = frame.at(0x18);
    // The search point takes the new x and z but the height from before the move, and the new
    // height goes in separately, so the call has both ends of the drop.
    write_vec3(rdram, point, {now.x, saved.y, now.z});
    if (U32(fn::floor_find_cached(rdram, ctx, ptr(point), 0u, now.y, into(contact))) == 0) return;
    // Contact kind 3 has a setting and a routine table of its own. In both tables index 0 means
    // that the chunk does not react.
    const bool kind_3 = read_u8(rdram, contact + cd::contact_kind) == 3;
    const uint8_t index = kind_3 ? load(rdram, tail, lc::floor_hit_3) : load(rdram, tail, lc::floor_hit);
    if (index == 0) return;
    const vaddr routine = read_u32(rdram, (kind_3 ? cd::floor_routines_3 : cd::floor_routines) + 4 * index);
    // The routine's result is returned as this one's, so it decides whether the chunk lives on.
    // The saved position travels as raw float bits because arguments are passed as words.
    ctx->r2 = call_address(rdram, ctx, routine, object, float_bits(saved.x), float_bits(saved.y), float_bits(saved.z),
                           read_u32(rdram, contact), contact + 4);
}

RECOMP_FUNC void lit_chunk_shrink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const int32_t n = load(rdram, object, lo::live);
    ctx->r2 = 0;
    // lit_chunk_draw needs two points, so a trail of two has none to spare. The 0 returned here is
    // what lit_chunk_update takes as the end.
    if (n < 3) return;
    const Ring ring = ring_of(rdram, object);
    ctx->r2 = 1;
    if (ring.count == 0) return;
    store(rdram, object, lo::live, static_cast<int8_t>(n - 1));
    // With 5 live parts, 4 remain and the step is 1024: the weights become 0, 1024, 2048, 3072, or
    // 4096 down to 1024 when ramping down. n is at least 3 here, so the divisor cannot be 0.
    const auto step = static_cast<int16_t>(4096 / (n - 1));
    const bool down = load(rdram, tail, lc::flags) & lc::ramp_down;
    auto w = static_cast<int16_t>(down ? 4096 : 0);
    // Moving the end back by one drops the newest part, and the loop below then stops just before
    // it.
    const uint32_t end = ring.before(index_of(rdram, object, lo::end_part));
    store(rdram, object, lo::end_part, static_cast<int8_t>(end));
    for (uint32_t i = index_of(rdram, object, lo::first_part) % ring.count; i != end; i = ring.after(i)) {
        store(rdram, ring.at(i), cp::weight, static_cast<uint16_t>(w));
        w = static_cast<int16_t>(down ? w - step : w + step);
    }
}

// The trail grows by one point per call, its texture rows respread from the
// oldest point to the newest, until it holds one point fewer than its slots;
// then callback A hands over to the full trail's routine.
RECOMP_FUNC void lit_chunk_trail_grow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const Ring ring = ring_of(rdram, object);
    ctx->r2 = 1;
    if (ring.count == 0) return;
    const uint32_t oldest = index_of(rdram, object, lo::first_part) % ring.count;
    uint32_t next = index_of(rdram, object, lo::end_part) % ring.count;
    // The existing points drift before the new one is added, so the new point stays exactly at the
    // object's position for this call.
    for (uint32_t i = oldest; i != next; i = ring.after(i)) drift_part(rdram, tail, ring.at(i));
    const int32_t count = load(rdram, object, lo::live);
    const uint8_t flags = load(rdram, tail, lc::flags);
    // One slot stays free because the loops here stop when they reach end_part: in a completely
    // full ring that would equal first_part, and the trail would look empty. With 8 slots, growth
    // stops at 7 points.
    if (count >= static_cast<int32_t>(ring.count) - 1) {
        store(rdram, tail, lc::first, static_cast<uint8_t>((flags & lc::tests_floor) ? 3 : 2));
        return;
    }
    const bool down = flags & lc::ramp_down;
    // count is still the number before the new point. With 4, the step is 1024 and the five points
    // get 0 to 4096. The first point of all would divide by zero, hence the test.
    const int32_t step = count > 0 ? 0x1000 / count : 0;
    store(rdram, object, lo::live, static_cast<int8_t>(count + 1));
    const vaddr point = ring.at(next);
    write_vec3(rdram, point, read_vec3(rdram, object + lo::position));
    store(rdram, point, cp::velocity_y, load(rdram, tail, lc::velocity_y));
    next = ring.after(next);
    store(rdram, object, lo::end_part, static_cast<int8_t>(next));
    if (oldest == next) return;
    uint16_t row = down ? 0x1000 : 0;
    for (uint32_t i = oldest; i != next; i = ring.after(i)) {
        store(rdram, ring.at(i), cp::weight, row);
        // The step is rounded down, so the last row can fall short: ramping down over 4 points
        // with step 1365 gives 4096, 2731, 1366 and 1.
        row = static_cast<uint16_t>(down ? row - step : row + step);
    }
}

RECOMP_FUNC void lit_chunk_trail_drift(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const Ring ring = ring_of(rdram, object);
    ctx->r2 = 1;
    if (ring.count == 0) return;
    const uint32_t oldest = index_of(rdram, object, lo::first_part) % ring.count;
    uint32_t i = index_of(rdram, object, lo::end_part) % ring.count;
    // Steps back before it moves, as end_part is the free slot after the newest point. The test
    // comes last, so equal indexes mean a full turn over all the slots, not an empty trail.
    do {
        i = ring.before(i);
        drift_part(rdram, tail, ring.at(i));
    } while (i != oldest);
}

RECOMP_FUNC void lit_chunk_switch_a4(uint8_t* rdram, recomp_context* ctx) {
    // lit_chunk_update reads this index once at its start, so a change made during an update takes
    // effect at the next one.
    store(rdram, load(rdram, U32(ctx->r4), lo::tail), lc::first, uint8_t{4});
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_chunk_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), start = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // The default result is the list as it came, so the early returns below add nothing to it.
    ctx->r2 = reg_of(start);
    const int32_t live = load(rdram, object, lo::live);
    if (live < 2) return;
    const Ring ring = ring_of(rdram, object);
    const uint32_t oldest = index_of(rdram, object, lo::first_part), next = index_of(rdram, object, lo::end_part);
    // The walk at the end stops only on meeting the oldest index, so both indexes must lie inside
    // the ring. 127 is the largest number the signed bytes holding the live count and the indexes
    // can store.
    if (ring.count < 2 || ring.count > 127 || static_cast<uint32_t>(live) > ring.count || oldest >= ring.count ||
        next >= ring.count || !in_ram(ring.parts, cp::size * ring.count)) {
        trail_log.report();
        return;
    }
    const vaddr tail = load(rdram, object, lo::tail);
    StackFrame frame(rdram, ctx, 24);
    const vaddr scratch_word = frame.at(0), sync = frame.at(4), colours = frame.at(8);
    // 32 bytes for a point's pair of vertices, for one point fewer than there are slots: a ring of
    // 8 asks for 224 bytes.
    const uint32_t bytes = (ring.count - 1) * 32;
    fn::frame_scratch_get(rdram, ctx, into(object + lo::scratch_slots), static_cast<uint32_t>(view), bytes, into(scratch_word),
                          nullptr);
    const vaddr scratch = read_u32(rdram, scratch_word);
    if (scratch == 0) {
        // The list goes back as it came: the scratch call's own result
        // is no display-list position.
        ctx->r2 = reg_of(start);
        return;
    }
    // One byte shared by the render state calls that take its address; it must be set before the
    // first of them.
    write_u8(rdram, sync, 1);
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(view))));

    vaddr dl = start;
    const uint8_t flags = load(rdram, tail, lc::flags);
    const vaddr image = U32(fn::func_1514306C(rdram, ctx, nullptr, uint32_t{load(rdram, tail, lc::sprite)}, 0u, 2u));
    const vaddr cached = render_state_cache::base + render_state_cache::texture_image;
    // The texture is set up only when it differs from the one last recorded, and the new address
    // is recorded afterwards so that the next draw with the same image can skip this. The sprite
    // descriptor is shared, so its image is filled in right before use.
    if (image != read_u32(rdram, cached)) {
        write_u32(rdram, cd::trail_sprite + sprite_desc_field::image, image);
        dl = U32(fn::sprite_desc_draw(rdram, ctx, into(dl), ptr(cd::trail_sprite), 0u, 0u, 0u, 0u, 2u, 0x100u, 0x100u,
                                      (flags & cr::keeps_texture) ? 62u : 3u));
        write_u32(rdram, cached, image);
    }
    // Primitive colour in the first four halfwords, environment colour in the next.
    const uint32_t alpha = load(rdram, tail, lc::alpha), level = load(rdram, tail, lc::fade_level);
    for (uint32_t k = 0; k < 2; k++) {
        const vaddr out = colours + 8 * k;
        const uint32_t mode = k == 0 ? load(rdram, tail, cr::prim_mode) : load(rdram, tail, cr::env_mode);
        const auto by_mode = [&](const auto& routine) {
            routine(rdram, ctx, into(out), into(out + 2), into(out + 4), into(out + 6), 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                    alpha, level, mode);
        };
        k == 0 ? by_mode(fn::func_151441A4) : by_mode(fn::func_151442FC);
    }
    const auto colour = [&](uint32_t i) { return static_cast<uint32_t>(read_s16(rdram, colours + 2 * i)); };
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), load(rdram, tail, cr::geometry_set),
                                      load(rdram, tail, cr::geometry_clear)));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), colour(4), colour(5), colour(6), colour(7), into(sync)));
    dl = U32(
        fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, colour(0), colour(1), colour(2), colour(3), into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), uint32_t{load(rdram, tail, cr::combiner)}, into(sync)));
    const uint32_t high = load(rdram, tail, cr::othermode_high) | cd::othermode_added |
                          read_u32(rdram, cd::sprite_tlut_mode) | load(rdram, tail, cr::othermode_high_b) |
                          load(rdram, tail, cr::othermode_high_c);
    // Render modes index pairs of words, 8 bytes apart, and both halves are merged into one: mode
    // 3 combines the words at 24 and 28.
    const vaddr pair = cd::othermode_pairs + 8 * load(rdram, tail, cr::render_mode);
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), high, read_u32(rdram, pair) | read_u32(rdram, pair + 4),
                                  into(sync)));

    // The strip continues from dl, so all the state commands must already be in the list. From
    // here on the current position comes from the strip, not from dl.
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, eye, dl, StripLayout::rows_along_t);
    const auto pair_at = [&](uint32_t point, const Vec3& along) {
        return StripPair{read_vec3(rdram, ring.at(point)), along, load(rdram, tail, lc::half_width), 0, 0xFF,
                         load(rdram, ring.at(point), cp::weight)};
    };
    // Starts at the newest point and works back. The first two points share the direction of the
    // segment between them, and a later one uses the segment joining it to its newer neighbour.
    uint32_t i = ring.before(next), j = ring.before(i);
    const auto along = [&] { return sub3(read_vec3(rdram, ring.at(i)), read_vec3(rdram, ring.at(j))); };
    strip.add(pair_at(i, along()));
    do {
        // A pair the strip does not take ends the ribbon early, and what was added so far is still
        // returned.
        if (!strip.add(pair_at(j, along()))) break;
        i = j;
        j = ring.before(j);
    } while (i != oldest);
    ctx->r2 = reg_of(strip.display_list());
}

RECOMP_FUNC void type_spawn_chunk(uint8_t* rdram, recomp_context* ctx) {
    const auto sprite = static_cast<uint8_t>(ctx->r4);
    const Vec3 at_point{bits_float(ctx->r5), bits_float(ctx->r6), bits_float(ctx->r7)};
    // The ring gets three slots more than asked for: 5 gives 8.
    const uint32_t parts = arg_word(rdram, ctx, 4) + 3;
    const uint32_t yaw = arg_word(rdram, ctx, 5), pitch = arg_word(rdram, ctx, 6);
    const float speed = arg_float(rdram, ctx, 7);
    const auto timer = static_cast<int16_t>(arg_word(rdram, ctx, 8));
    const float param = arg_float(rdram, ctx, 9), gravity = arg_float(rdram, ctx, 10);
    const uint32_t tag = arg_word(rdram, ctx, 11);
    StackFrame frame(rdram, ctx, 0x60 + lc::header_size + lc::render_size);
    // The 0x60 in the frame size is the 0x40 below the descriptor plus its 0x20 bytes; the header
    // and render block follow directly, which lets one call clear descriptor and header together.
    const vaddr desc = frame.at(0x40), header = desc + 0x20, render = header + lc::header_size;
    // The creator copies the whole descriptor and header: the fields set
    // below leave others (the third part, the light word, the fade ramp).
    zero_words(rdram, desc, (render - desc) / 4);
    write_vec3(rdram, desc, at_point);
    store(rdram, desc, lit_object_desc::timer, timer);
    store(rdram, desc, lit_object_desc::flags, lo::counts_down);
    store(rdram, desc, lit_object_desc::kind, lc::kind);
    store(rdram, desc, lit_object_desc::part_count, static_cast<uint8_t>(parts));
    const float cos_pitch = cosine_of_byte_angle(rdram, ctx, pitch);
    const float sin_yaw = sine_of_byte_angle(rdram, ctx, yaw), sin_pitch = sine_of_byte_angle(rdram, ctx, pitch);
    const float cos_yaw = cosine_of_byte_angle(rdram, ctx, yaw);
    store(rdram, header, lc::half_width, param);
    // The speed is split along yaw and pitch. With both at 0 the trail moves along z at full
    // speed, and a positive sine of the pitch sends it downwards, because y is negated.
    store(rdram, header, lc::velocity_x, speed * (cos_pitch * sin_yaw));
    store(rdram, header, lc::velocity_y, speed * -sin_pitch);
    store(rdram, header, lc::velocity_z, speed * (cos_pitch * cos_yaw));
    store(rdram, header, lc::gravity, gravity);
    store(rdram, header, lc::flags, static_cast<uint8_t>(sprite == 10 ? 0x28 : 0x08));
    store(rdram, header, lc::sprite, sprite);
    store(rdram, header, lc::fade_level, 0xFF);
    store(rdram, header, lc::alpha, 0xFF);
    write_plain_chunk_render(rdram, render);
    // The settings are a 1 followed by zeros, with no lights and no contact, in group 1. A failed
    // creation comes back as 0 through r2.
    ctx->r2 = reg_of(fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(header), 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                                                ptr(render), nullptr, tag, 1u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_model_chunk_create, 0x15147DA0, 0),
    GAME_FUNC(lit_chunk_update, 0x15147EB8, 0),
    GAME_FUNC(lit_chunk_draw, 0x1514803C, 2184),
    GAME_FUNC(lit_chunk_move_parts, 0x15148BA4, 0),
    GAME_FUNC(lit_chunk_shrink, 0x15148DE0, 0),
    GAME_FUNC(lit_chunk_trail_grow, 0x151488C4, 560),
    GAME_FUNC(lit_chunk_trail_drift, 0x15148AF4, 176),
    GAME_FUNC(lit_chunk_switch_a4, 0x15148EF8, 36),
    GAME_FUNC(type_spawn_chunk, 0x15148F1C, 0),
};
} // namespace

extern const FunctionTable lit_chunk_functions = functions;

} // namespace game
