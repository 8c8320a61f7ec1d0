/*
 * Runs an expanding ring object whose state lives in console memory. shock_ring_create copies a
 * template into a new object and tabulates a sine and cosine per segment; shock_ring_update then
 * ages the ring, widens it and sets its height, and shock_ring_draw turns that radius, height and
 * table into a textured band of triangles. Update also calls routines picked by index from tables:
 * one per rim spawn, a hook and an end test. shock_ring_spawn_puff and shock_ring_knock_characters
 * take their arguments in the order the spawn and hook calls pass them.
 */
#include "game/behaviours/block2/shock_ring.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/effects/template_effects.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/trig.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace sr = shock_ring;
namespace st = shock_ring_template;
namespace sd = shock_ring_data;
namespace at = shock_ring_at;

RefusalLog segments_log("shock ring with a segment count outside 1..4096: not made");
RefusalLog profile_log("shock ring profile of no points, more than five or outside console memory: not drawn");
RefusalLog texture_log("shock ring texture reference outside console memory: not drawn");
RefusalLog index_log("shock ring handler index past its table: not called");
RefusalLog spawn_cap_log("shock ring rim spawns past 1024 in one frame: the rest of the credit dropped");

// A frame's rim spawns are bounded: game data with a huge (or infinite)
// density would otherwise spin the loop for ever.
constexpr uint32_t max_rim_spawns = 1024;

constexpr uint32_t heap_level = 1, align_mode = 1;

// The routine at `index` of a handler table, or 0 for -1, an index past
// the table or an empty entry.
vaddr handler(uint8_t* rdram, vaddr table, int8_t index, uint32_t count) {
    // The sign is tested first because the cast below would turn -1 into 4294967295, and the
    // ordinary "no handler" value would then be reported as a refusal.
    if (index < 0) return 0;
    if (static_cast<uint32_t>(index) >= count) {
        index_log.report();
        return 0;
    }
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

// The 21 commands that load the ring's mipmapped colour-index texture, its
// detail image and its palette; `image` is the unpacked asset.
void texture_setup(DisplayListWriter& out, vaddr image, uint32_t size) {
    // The palette address is counted back from the end of the asset, so `size` has to be the
    // unpacked size: an asset of 0x1000 bytes has its palette at image + 0xFE0.
    const DlCommand commands[] = {
        {0xD7000002, 0xFFFFFFFF}, {0xFD500000, image},      {0xF5500000, 0x07000000}, {0xF3000000, 0x073EF000},
        {0xF5400400, 0x01018050}, {0xF2402402, 0x0147E4FE}, {0xF5400280, 0x02014441}, {0xF2202202, 0x0223E27E},
        {0xF54002A0, 0x03010832}, {0xF2102102, 0x0311E13E}, {0xF54002B0, 0x0400CC23}, {0xF2082082, 0x0408E09E},
        {0xF54002B8, 0x05009014}, {0xF2042042, 0x0504604E}, {0xF56004BC, 0x00017C5F}, {0xF2802802, 0x0087E87E},
        {0xFD100000, image + size - 32}, {0xF5600100, 0x06000000}, {0xE6000000, 0},    {0xF0000000, 0x0603C000},
        {0xD7002002, 0xFFFFFFFF},
    };
    for (const DlCommand& c : commands) out.put(c);
}

// Cross-section of the band, used by every column: how far each point lies out from the rim and
// how far it rises, both as multiples of the ring's height. Draw checks the count against
// profile_max before filling it, which keeps these arrays in bounds.
struct Profile {
    uint32_t count;
    float radial[sd::profile_max], rise[sd::profile_max];
};

// One column of the band at a segment's (sin, cos): `count` vertices at
// `column`. The first column has limits and texture planes of its own.
void build_column(uint8_t* rdram, recomp_context* ctx, vaddr ring, vaddr column, float s, float c, bool first,
                  const Profile& profile, vaddr tint) {
    const Vec3 centre = read_vec3(rdram, ring + sr::centre.offset);
    const float radius = load(rdram, ring, sr::radius), height = load(rdram, ring, sr::height);
    const float bx = centre.x + radius * s, bz = centre.z + radius * c;
    // The distance is taken from the world origin, not from the ring's centre. A column past the
    // limit is laid flat with alpha 0, so in a segment that straddles the limit the vertex alpha
    // runs from 255 down to 0 instead of stopping at a hard edge.
    const bool inside = bx * bx + bz * bz < read_f32(rdram, first ? sd::first_inside : sd::other_inside);
    const vaddr* planes = first ? sd::first_planes : sd::other_planes;
    float k[6];
    for (uint32_t i = 0; i < 6; i++) k[i] = read_f32(rdram, planes[i]);
    for (uint32_t p = 0; p < profile.count; p++) {
        const vaddr v = column + sr::vertex_bytes * p;
        // The outward offset scales with height as well as the rise, so at height 0 the points of
        // a column fall together on the rim and the band has no width.
        const float radial = profile.radial[p] * height;
        const float x = bx + radial * s, z = bz + radial * c;
        const float y = centre.y + (inside ? profile.rise[p] * height : 0.0f);
        write_u16(rdram, v + 0, static_cast<uint16_t>(trunc_w_s(x)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(y)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(z)));
        // Texture coordinates are linear in world x and z alone, so the texture stays fixed to the
        // ground while the ring grows through it, and the rise does not shift it. They are stored
        // with five fraction bits: a plane value of 2.5 becomes 80 and is written as -80.
        write_u16(rdram, v + 8, static_cast<uint16_t>(-trunc_w_s((x * k[0] + z * k[1] + k[2]) * 32.0f)));
        write_u16(rdram, v + 10, static_cast<uint16_t>(-trunc_w_s((x * k[3] + z * k[4] + k[5]) * 32.0f)));
        ctx->f12.fl = z;
        fn::ground_tint_at_z(rdram, ctx, z, into(tint), into(tint + 4), into(tint + 8));
        for (uint32_t i = 0; i < 3; i++) {
            write_u8(rdram, v + 12 + i, static_cast<uint8_t>(float_to_unsigned(read_f32(rdram, tint + 4 * i))));
        }
        write_u8(rdram, v + 15, inside ? 255 : 0);
    }
}

} // namespace

// Returns the new object in r2, or 0 when the segment count is out of range or the allocation
// fails. The count is checked first because the object's size and the offsets below are computed
// from it; `extra` asks for more bytes on top.
RECOMP_FUNC void shock_ring_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    const uint32_t extra = U32(ctx->r5), tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    const int32_t n = load(rdram, t, st::segments);
    if (n < 1 || n > sr::max_segments) {
        segments_log.report();
        return;
    }
    const auto un = static_cast<uint32_t>(n);
    const vaddr o = U32(fn::object_create(rdram, ctx, sr::object_class, group, sr::object_size(un, extra), align_mode,
                                          tag, heap_level));
    if (o == 0) return;
    // The template is copied before any other field is set, since the stores below read from the
    // copy (life) and replace working fields that start at zero.
    for (uint32_t i = 0; i < st::size; i += 4) write_u32(rdram, o + sr::template_copy + i, read_u32(rdram, t + i));
    const vaddr table = o + sr::table_at;
    store(rdram, o, sr::segment_table, table);
    store(rdram, o, sr::buffer_even, table + 8 * un);
    // Each vertex buffer holds n + 1 columns of 80 bytes, that is five 16-byte vertices, the
    // largest profile. With n = 10 the odd buffer starts at 0x3B8 + 880 and the tail 880 bytes
    // later, which is 11 columns. A larger profile or vertex needs these constants changed
    // together with object_size.
    store(rdram, o, sr::buffer_odd, o + 0x3B8 + 88 * un);
    store(rdram, o, sr::tail, o + 0x408 + 168 * un);
    store(rdram, o, sr::height, 0.0f);
    store(rdram, o, sr::radius, 0.0f);
    store(rdram, o, sr::spawn_credit, 0.0f);
    // Life counts down in update, so the starting value is kept to tell how long the ramp-in has
    // run.
    store(rdram, o, sr::first_life, load(rdram, o, sr::life));
    const float step = read_f32(rdram, sd::full_turn) / static_cast<float>(n);
    store(rdram, o, sr::angle_step, step);
    float theta = 0.0f;
    // The table holds n entries and none for the full turn: draw wraps back to entry 0 for the
    // closing column, so rounding gathered in theta cannot leave a gap at the seam.
    for (uint32_t i = 0; i < un; i++) {
        const float s = fn::sinf(rdram, ctx, theta);
        const float c = fn::cosf(rdram, ctx, theta);
        write_f32(rdram, table + 8 * i, s);
        write_f32(rdram, table + 8 * i + 4, c);
        theta += step;
    }
    ctx->r2 = reg_of(o);
}

RECOMP_FUNC void shock_ring_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Without this flag life stays as it is, and the end test is then what can finish the ring
    // here. An expired ring is destroyed before anything else runs, and the return keeps the code
    // below from touching the freed object.
    if ((load(rdram, o, sr::flags) & st::counts_down) != 0) {
        const int16_t left = static_cast<int16_t>(load(rdram, o, sr::life) - read_s32(rdram, at::frame_ticks));
        store(rdram, o, sr::life, left);
        if (left < 0) {
            fn::object_destroy(rdram, ctx, into(o));
            return;
        }
    }
    const float dt = read_f32(rdram, at::frame_time);
    const float before = load(rdram, o, sr::radius);
    const float radius = before + load(rdram, o, sr::growth) * dt;
    store(rdram, o, sr::radius, radius);
    const int16_t life = load(rdram, o, sr::life);
    // Height grows with the ticks since creation: first life 60, life now 50 and a rate of 2 give
    // 20. Once life has dropped to ramp_in_above, the height keeps its last value until the fade
    // begins.
    if (load(rdram, o, sr::ramp_in_above) < life) {
        const auto since = static_cast<int16_t>(load(rdram, o, sr::first_life) - life);
        store(rdram, o, sr::height, static_cast<float>(since) * load(rdram, o, sr::ramp_in_rate));
    }
    // This comes after the ramp-in so that the fade wins when both ranges cover the current life.
    // Height falls in proportion to life and reaches 0 as life does.
    if (life < load(rdram, o, sr::fade_below)) store(rdram, o, sr::height, static_cast<float>(life) * load(rdram, o, sr::fade_rate));

    const int8_t spawn_index = load(rdram, o, sr::spawn_callback);
    if (spawn_index != -1) {
        // Spawns are paid for from a running credit that grows with time and with the radius, so
        // the density along the rim stays even at any frame rate. A credit of 2.5 makes two passes
        // and carries 0.5 over to the next frame; a credit of exactly 1 waits.
        float credit = load(rdram, o, sr::spawn_credit) +
                       load(rdram, o, sr::density) * dt * (read_f32(rdram, sd::rim_length) * radius);
        const vaddr callback = handler(rdram, sd::spawn_callbacks, spawn_index, sd::spawn_callback_count);
        StackFrame frame(rdram, ctx, 16);
        const vaddr point = frame.at(0);
        const Vec3 centre = read_vec3(rdram, o + sr::centre.offset);
        for (uint32_t made = 0; credit > 1.0f; made++) {
            if (made == max_rim_spawns) {
                spawn_cap_log.report();
                // Leaving 1 rather than the remainder stops a huge backlog from filling the cap
                // again on the following frames.
                credit = 1.0f;
                break;
            }
            const vaddr camera = read_u32(rdram, sd::camera_records) +
                                 read_u32(rdram, sd::current_view) * camera_record::size;
            const uint32_t yaw =
                U32(trunc_w_s(read_f32(rdram, camera + sd::camera_yaw) * read_f32(rdram, sd::yaw_to_byte)));
            // Byte angles have 256 steps to a turn, so the spawn falls within 40 steps (about 56
            // degrees) either side of the current camera's yaw, and the mask wraps it: 250 + 30
            // gives 24.
            const uint32_t angle = (yaw + draw_u32(rdram, ctx) % 81 - 40) & 0xFF;
            // A quarter turn is 64 steps, so the cosine of angle - 64 is the sine of angle.
            const float s = cosine_of_byte_angle(rdram, ctx, angle - 64);
            const float c = cosine_of_byte_angle(rdram, ctx, angle);
            const Vec3 p{centre.x + s * radius, centre.y, centre.z + c * radius};
            // A point beyond the limit, or a missing callback, still costs its credit below. The
            // loop therefore ends, and spawns skipped outside the limit are not made up elsewhere.
            if (callback != 0 && p.x * p.x + p.z * p.z < read_f32(rdram, sd::spawn_limit)) {
                write_vec3(rdram, point, p);
                call_address(rdram, ctx, callback, o, point, angle, float_bits(s), float_bits(c));
            }
            credit -= 1.0f;
        }
        store(rdram, o, sr::spawn_credit, credit);
    }
    const vaddr hook = handler(rdram, sd::hooks, load(rdram, o, sr::hook), sd::hook_count);
    // The hook gets the radius from before this frame's growth; the object already holds the new
    // one, so the pair gives the strip swept this frame.
    if (hook != 0) call_address(rdram, ctx, hook, o, float_bits(before));
    const vaddr end = handler(rdram, sd::end_tests, load(rdram, o, sr::end_test), sd::end_test_count);
    // An end test returning 0 destroys the ring. It stays last because the object must not be used
    // afterwards.
    if (end != 0 && U32(call_address(rdram, ctx, end, o)) == 0) fn::object_destroy(rdram, ctx, into(o));
}

RECOMP_FUNC void shock_ring_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), o = U32(ctx->r5);
    // The refusals below return the display list position they were given, so the caller's list
    // carries on as if nothing had been drawn.
    ctx->r2 = reg_of(start);
    Profile profile{};
    profile.count = read_u32(rdram, sd::profile);
    const vaddr pairs = read_u32(rdram, sd::profile + 4);
    if (profile.count == 0 || profile.count > sd::profile_max || !in_ram(pairs, 8 * profile.count)) {
        profile_log.report();
        return;
    }
    for (uint32_t p = 0; p < profile.count; p++) {
        profile.radial[p] = read_f32(rdram, pairs + 8 * p);
        profile.rise[p] = read_f32(rdram, pairs + 8 * p + 4);
    }
    const vaddr reference = read_u32(rdram, sd::texture_reference);
    if (!in_ram(reference, 4)) {
        texture_log.report();
        return;
    }
    StackFrame frame(rdram, ctx, 24);
    const vaddr sync = frame.at(0), size = frame.at(4), tint = frame.at(8);
    write_u8(rdram, sync, 1);
    write_u32(rdram, size, 0);
    vaddr dl = start;
    // Each setter returns the list position after its own commands, so `dl` has to be passed
    // through the calls in turn; dropping one result would let the next call write over those
    // commands.
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200205u, 0x00070400u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0xF2u, 0u, 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 33u, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), 0x001DACA0u,
                                  read_u32(rdram, sd::othermode_low) | read_u32(rdram, sd::othermode_low + 4),
                                  into(sync)));
    // The unpacked size is written to the stack word during this call, so it must be read
    // afterwards, as texture_setup's argument does.
    const vaddr image = U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, reference), into(size), 3u, 0u));
    DisplayListWriter out(rdram, dl);
    texture_setup(out, image, read_u32(rdram, size));

    // Columns are packed at the profile's count, so the two columns of a
    // segment load as one run of 2 x count vertices.
    const uint32_t n = U32(load(rdram, o, sr::segments)), count = profile.count;
    // The two buffers are used on alternate frames, so the vertices that the previous frame's
    // display list points to are not overwritten while this frame's are built.
    const vaddr buffer = (read_u8(rdram, at::frame_parity) & 1) != 0 ? load(rdram, o, sr::buffer_odd) : load(rdram, o, sr::buffer_even);
    const vaddr table = load(rdram, o, sr::segment_table);
    const uint32_t stride = sr::vertex_bytes * count;
    const auto column = [&](uint32_t j) {
        // Column n wraps to entry 0 and lands where column 0 did, closing the ring. It is still
        // built as a separate column because its texture planes differ; create's lower bound of 1
        // keeps the modulo valid.
        const uint32_t e = j % n;
        build_column(rdram, ctx, o, buffer + stride * j, read_f32(rdram, table + 8 * e), read_f32(rdram, table + 8 * e + 4),
                     j == 0, profile, tint);
    };
    column(0);
    for (uint32_t s = 0; s < n; s++) {
        // The far column is written before the command that loads it, and it serves as the near
        // column of the next segment, so n segments take n + 1 builds.
        column(s + 1);
        out.put(dl::vertex(2 * count, 0, buffer + stride * s));
        // Two triangles fill each gap between neighbouring profile points. With a count of 3 the
        // near column is vertices 0 to 2 and the far one 3 to 5, and k = 0 gives (0, 1, 4) and (0,
        // 4, 3). A profile of one point makes no triangles.
        for (uint32_t k = 0; k + 1 < count; k++) {
            out.put(dl::triangle(k, k + 1, count + k + 1));
            out.put(dl::triangle(k, count + k + 1, count + k));
        }
    }
    ctx->r2 = reg_of(out.position());
}

// Builds a 0x70-byte effect template on the stack for one rim point. Only r4 to r6 are read, so
// the sine and cosine that update also passes go unused.
RECOMP_FUNC void shock_ring_spawn_puff(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4), point = U32(ctx->r5);
    const uint32_t angle = U32(ctx->r6) & 0xFF;
    const Vec3 p = read_vec3(rdram, point);
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr t = frame.at(0x20);
    // Stack memory holds old data, so the template is cleared first and fields not set below reach
    // the effect code as zero.
    for (uint32_t i = 0; i < 0x70; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0C01);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(25 + draw_u32(rdram, ctx) % 81));
    write_u8(rdram, t + 0x17, 255);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 156));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 38);
    write_u16(rdram, t + 0x1E, 20);
    write_u16(rdram, t + 0x20, 12);
    write_f32(rdram, t + 0x24, 1.0f);
    // One draw sets both size words, which keeps them equal.
    const float size = 500.0f + 500.0f * draw_unit(rdram, ctx);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30, p);
    const float fall = draw_unit(rdram, ctx) * read_f32(rdram, sd::puff_gravity_range) - 1416.0f;
    write_f32(rdram, t + 0x54, fall * read_f32(rdram, sd::puff_gravity_scale));
    uint32_t flags = 0x207;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    // The pitch runs from -18 to -8. The speed is multiplied by the ring's growth, so a faster
    // ring throws its puffs faster, and the angle is the one the point was placed at, which sends
    // them out along the radius.
    const int32_t pitch = S32(draw_u32(rdram, ctx) % 11) - 18;
    const float speed = draw_unit(rdram, ctx) * read_f32(rdram, sd::puff_speed_range) + read_f32(rdram, sd::puff_speed_base);
    fn::dir_from_angles(rdram, ctx, angle, U32(pitch), load(rdram, ring, sr::growth) * speed, into(t + 0x48));
    write_u8(rdram, t + 0x60, 5);
    write_u8(rdram, t + 0x61, 5);
    write_u8(rdram, t + 0x62, 0xFF);
    write_u8(rdram, t + 0x63, 0xFF);
    fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 0u, uint32_t{read_u8(rdram, ring + 0x0C)},
                                 uint32_t{read_u8(rdram, ring + 0x01)});
}

// Hits characters standing in a band just inside the ring's edge. It works from the current radius
// alone and records nothing about earlier calls, so a character can pass the test on several
// frames while the band crosses it.
RECOMP_FUNC void shock_ring_knock_characters(uint8_t* rdram, recomp_context* ctx) {
    namespace cd = character_data;
    const vaddr o = U32(ctx->r4);
    const float radius = load(rdram, o, sr::radius);
    const Vec3 centre = read_vec3(rdram, o + sr::centre.offset);
    constexpr uint8_t knocked_type = 83;
    for (uint32_t slot = 0; slot < cd::searched_slots; slot++) {
        const vaddr c = character_of_slot(slot);
        const uint32_t word = read_u32(rdram, c);
        if (word == 0 || read_f32(rdram, c + 0x28) >= 20.0f || read_u8(rdram, c + 0x125) != 0) continue;
        const bool type83 = read_u8(rdram, c + 0x04) == knocked_type;
        // A type 83 character qualifies with any non-zero first word, the others only when it is
        // exactly 1.
        if (!type83 && word != 1) continue;
        const float dx = read_f32(rdram, c + 0x14) - centre.x, dz = read_f32(rdram, c + 0x1C) - centre.z;
        // The distance is horizontal, so height plays no part in it. Standing 600 away gives d =
        // 500, and the hit lands while the radius is from 500 up to but not including 750; the
        // extra 150 for type 83 moves that window to 350 up to 600.
        float d = std::sqrt(dx * dx + dz * dz) - 100.0f;
        if (type83 && read_u8(rdram, c + 0x13C) == 0) d -= 150.0f;
        const float past = radius - d;
        // Written as a negated range test so that a NaN distance is skipped too.
        if (!(past >= 0.0f && past < 250.0f)) continue;
        if (type83) {
            write_u8(rdram, c + 0x89, 10);
            write_u32(rdram, c + 0x218, 0);
            write_u8(rdram, c + 0x232, 19);
            const uint32_t other = read_u8(rdram, c + 0x124);
            // The slot number comes from a byte in the record, so it is checked against slot_count
            // before being used to find another character; when out of range, the 19 stands.
            if (other < cd::slot_count && read_u8(rdram, character_of_slot(other) + 0x65) != 0) write_u8(rdram, c + 0x232, 20);
        } else {
            fn::char_hit_from_object(rdram, ctx, into(c), 0x0006000Eu, uint32_t{read_u16(rdram, c + 0x7A)}, 0xFFFFFFFFu);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shock_ring_create, 0x150C88D0, 0),
    GAME_FUNC(shock_ring_update, 0x150C8A68, 0),
    GAME_FUNC(shock_ring_draw, 0x150C8DB8, 0),
    GAME_FUNC(shock_ring_spawn_puff, 0x150C99B4, 0),
    GAME_FUNC(shock_ring_knock_characters, 0x150C9BDC, 0),
};
} // namespace

// A const at namespace scope is private to its file by default; extern lets other files link to
// the table.
extern const FunctionTable shock_ring_functions = functions;

} // namespace game
