/*
 * Sets up the animated surface points scattered over a room's collision faces.
 * anim_surface_room_load fetches the group table; anim_surface_points_build then configures the
 * groups, runs a builder for each marked triangle, sorts the points and picks random starting
 * phases. The builders share one calling form: each takes the next free point index and returns
 * the new one, and they add points through anim_surface_point_write, which enforces the capacity.
 * scatter_slots_load relies on the face counts from the build to decide which groups need a
 * texture source, so it has to run after it.
 */
#include "game/behaviours/common/anim_surface_setup.h"

#include <cassert>

#include "game/behaviours/common/room_start.h"
#include "game/collision/world.h"
#include "game/division.h"
#include "game/frame.h"
#include "game/framework/anim_surfaces.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/audio/positioned_sounds.h"
#include "game/kernel/segment_library.h"
#include "game/hud/vectors.h"
#include "game/framework/asset_tree.h"

namespace game {

using namespace anim_surface_setup_data;
namespace asd = anim_surface_data;
namespace sp = surface_point;

namespace {

void clear_bytes(uint8_t* rdram, vaddr at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u8(rdram, at + i, 0);
}

// The other groups' bits are kept. The bit must be below 32, since a longer shift of a 32-bit
// value is undefined.
void set_bit(uint8_t* rdram, vaddr word, uint32_t bit) { write_u32(rdram, word, read_u32(rdram, word) | (1u << bit)); }

// The level's point capacity, a halfword in its header. Zero makes anim_surface_points_build stop
// before it allocates anything.
uint32_t capacity(uint8_t* rdram) {
    return read_u16(rdram, read_u32(rdram, room_start_data::level_info_header) + capacity_offset);
}

vaddr type_record(uint8_t* rdram, uint32_t type) { return asd::surface_types + asd::surface_type_row * type; }

int32_t random_word(uint8_t* rdram, recomp_context* ctx) { return S32(fn::util_random(rdram, ctx)); }

// Coordinates are widened from 16 to 32 bits so that sums and differences cannot overflow: 30000 -
// (-30000) = 60000 would not fit a halfword.
struct Corner {
    int32_t x, y, z;
};

Corner corner(uint8_t* rdram, vaddr face, uint32_t k) {
    // A face begins with three vertex addresses, and each vertex begins with its x, y and z
    // halfwords.
    const vaddr v = read_u32(rdram, face + 4 * k);
    return {read_s16(rdram, v), read_s16(rdram, v + 2), read_s16(rdram, v + 4)};
}

// The builder arguments, read before anything is called.
struct BuilderArgs {
    // Its meaning depends on the builder: a number of points for the pattern fills, a sound level
    // for anim_surface_fill_centre, an index into density_tables for scatter_face_fill.
    int16_t parameter;
    uint8_t variant;
    // next is the index the builder's first point will take.
    uint32_t group, shade, next;
    vaddr face;
};

BuilderArgs builder_args(uint8_t* rdram, const recomp_context* ctx) {
    return {static_cast<int16_t>(U32(ctx->r4)), static_cast<uint8_t>(U32(ctx->r5)), U32(ctx->r6), U32(ctx->r7),
            arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5)};
}

uint32_t write_point(uint8_t* rdram, recomp_context* ctx, uint32_t n, uint32_t group, uint32_t shade, int32_t x, int32_t y,
                     int32_t z, uint32_t range, uint32_t variant, uint32_t parity) {
    // The returned index must replace the caller's n. It is n + 1 after a write, but stays at the
    // limit once the array is full.
    return U32(fn::anim_surface_point_write(rdram, ctx, n, group, shade, static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), static_cast<uint32_t>(z), range, variant, parity));
}

// Points at the pattern table's first `count` (u, v) pairs across the face;
// the corners' differences are taken in integers before the float steps.
uint32_t fill_from_pattern(uint8_t* rdram, recomp_context* ctx, const BuilderArgs& a, uint32_t range) {
    const Corner p0 = corner(rdram, a.face, 0), p1 = corner(rdram, a.face, 1), p2 = corner(rdram, a.face, 2);
    uint32_t n = a.next;
    // A zero or negative parameter adds no points and returns a.next unchanged.
    for (int32_t k = 0; k < a.parameter; k++) {
        const float u = read_f32(rdram, pattern_pairs + 8 * k), v = read_f32(rdram, pattern_pairs + 8 * k + 4);
        const auto axis = [&](int32_t c0, int32_t c1, int32_t c2) {
            // Moves from the first corner towards the second by u, then from there towards the
            // third by v. With corners 0, 100, 200 and u = v = 0.5, p is 50 and the result 125.
            // Pairs within 0 to 1 stay inside the triangle.
            const float p = static_cast<float>(c0) + static_cast<float>(c1 - c0) * u;
            return trunc_w_s(p + (static_cast<float>(c2) - p) * v);
        };
        // The running index doubles as the parity argument, so in a parity group neighbouring
        // points alternate between two phases.
        n = write_point(rdram, ctx, n, a.group, a.shade, axis(p0.x, p1.x, p2.x), axis(p0.y, p1.y, p2.y),
                        axis(p0.z, p1.z, p2.z), range, a.variant, n);
    }
    return n;
}

// Pattern points with no random scroll size, then the group's frame count
// (set also when there are no points).
void fixed_fill(uint8_t* rdram, recomp_context* ctx, uint8_t frames) {
    const BuilderArgs a = builder_args(rdram, ctx);
    const uint32_t n = fill_from_pattern(rdram, ctx, a, 0);
    // Replaces the count set by scatter_slot_configure. It is written after the points, so the
    // group's first face still chooses its phases by the configured count and later faces by this
    // one.
    write_u8(rdram, asd::kind_frame_counts + a.group, frames);
    ctx->r2 = n;
}

} // namespace

RECOMP_FUNC void anim_surface_room_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    // Clearing first leaves zeros wherever the load writes nothing. A zero row means type 0; an
    // empty group is marked by type 0xFF instead.
    clear_bytes(rdram, room_groups, room_groups_size);
    fn::asset_load_to(rdram, ctx, into(room_groups), room_groups_size, 3u, group_asset_dir, room, group_asset_leaf);
    clear_bytes(rdram, asd::kind_sources, texture_records_size);
    clear_bytes(rdram, asd::kind_textures, texture_area_size);
}

// Its callers hand it a word it does not read.
// contract: 1 word -> none
RECOMP_FUNC void scatter_draw_state_reset(uint8_t* rdram, recomp_context*) {
    write_u32(rdram, asd::quad_limit, 110);
    write_u32(rdram, asd::quad_buffers, 0);
    write_u32(rdram, asd::quad_buffers + 4, 0);
}

// Must run before the groups are configured: scatter_slot_configure only sets bits in the three
// group masks and never clears one, so bits from an earlier room would otherwise remain.
RECOMP_FUNC void anim_surface_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, asd::flipbook_phase, 0);
    write_u8(rdram, asd::flipbook_count, 0);
    write_u32(rdram, parity_groups, 0);
    write_u32(rdram, asd::ping_pong_kinds, 0);
    write_u32(rdram, asd::random_turn_kinds, 0);
    write_u32(rdram, asd::point_count, 0);
    fn::scatter_draw_state_reset(rdram, ctx, 0u);
}

RECOMP_FUNC void scatter_slot_configure(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t g = U32(ctx->r4), type = U32(ctx->r5) & 0xFFFF, flags = U32(ctx->r6) & 0xFFFF;
    // An empty group gets a frame count of 0, while its type, scroll, draw mode and callback class
    // keep their earlier values.
    if (type == 0xFF) {
        write_u8(rdram, asd::kind_frame_counts + g, 0);
    } else {
        const vaddr info = type_record(rdram, type);
        const uint8_t info_flags = read_u8(rdram, info), frames = read_u8(rdram, info + 1);
        // With this flag the last frame is held back from the normal cycle: 8 frames give a count
        // of 7 and a disturbed frame of 7, the index of the last one.
        if (info_flags & 0x10) {
            write_u8(rdram, asd::kind_frame_counts + g, static_cast<uint8_t>(frames - 1));
            write_u8(rdram, asd::kind_disturbed_frames + g, static_cast<uint8_t>(frames - 1));
        } else {
            write_u8(rdram, asd::kind_frame_counts + g, frames);
            write_u8(rdram, asd::kind_disturbed_frames + g, 0);
        }
        write_u8(rdram, asd::kind_draw_modes + g, (info_flags & 0x80) ? 2 : 1);
        // Despite the name, anim_surface_point_write uses this pair as the base for a point's
        // width and height.
        write_u16(rdram, group_scroll + 4 * g, read_u16(rdram, info + 4));
        write_u16(rdram, group_scroll + 4 * g + 2, read_u16(rdram, info + 6));
        write_u8(rdram, asd::kind_types + g, static_cast<uint8_t>(type));
        // The low seven bits choose the callback class; bit 0x80 is separate and limits the
        // group's points to two phases instead of four.
        write_u8(rdram, asd::kind_callback_classes + g, static_cast<uint8_t>(flags & 0x7F));
        if (flags & 0x80) set_bit(rdram, parity_groups, g);
        if (info_flags & 0x01) set_bit(rdram, asd::ping_pong_kinds, g);
        if (info_flags & 0x08) set_bit(rdram, asd::random_turn_kinds, g);
    }
    // Every group starts the room with no faces, also an empty one.
    write_u16(rdram, group_faces + 2 * g, 0);
    const uint8_t pair = read_u8(rdram, group_pair_source + g);
    write_u8(rdram, group_pair_bytes + 2 * g, pair);
    write_u8(rdram, group_pair_bytes + 2 * g + 1, pair);
}

RECOMP_FUNC void scatter_slots_load(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t g = 0; g < groups; g++) {
        const vaddr source = asd::kind_sources + asd::source_stride * g;
        // The source is blanked before any test, so a skipped group does not keep an entry from an
        // earlier room.
        write_u32(rdram, source + asd::source_rom, 0);
        write_u32(rdram, source + asd::source_size, 0);
        write_u32(rdram, source + asd::source_staged, 0);
        write_u8(rdram, source + asd::source_used, 0);
        const uint32_t type = read_u16(rdram, room_groups + 4 * g);
        if (type == 0xFF) continue;
        // A group without a face in this room needs no texture, except for the one type that is
        // prepared regardless.
        if (read_u16(rdram, group_faces + 2 * g) == 0 && type != always_prepared_type) continue;
        StackFrame frame(rdram, ctx, 8);
        const vaddr info_out = frame.at(0);
        // Zeroed beforehand so that a lookup that writes nothing reads as no information below.
        write_u32(rdram, info_out, 0);
        uint32_t rom = U32(fn::asset_find(rdram, ctx, into(info_out), 2u, texture_asset_dir, type));
        const uint32_t info = read_u32(rdram, info_out);
        const vaddr record = type_record(rdram, type);
        uint32_t v = read_u16(rdram, record + 2);
        // Either value missing drops the texture: the ROM word becomes 0. The size can still be
        // nonzero when only v was 0, so size alone does not show that a texture exists.
        if (info == 0 || v == 0) {
            rom = 0;
            v = 0;
        }
        write_u32(rdram, source + asd::source_rom, rom);
        // Rounds up to a multiple of 16: 100 becomes 112.
        write_u32(rdram, source + asd::source_size, (info + 15) & ~15u);
        const uint32_t n = read_u8(rdram, record + 8);
        // The data never gives a used type n = 0; the game's own division
        // would break there.
        assert(n != 0);
        // Where NDEBUG removes the assert, this still stops before the division below.
        if (n == 0) do_break(fn::scatter_slots_load.address);
        write_u16(rdram, asd::kind_extents + 4 * g, static_cast<uint16_t>(n * 32 - 1));
        // The order of the integer divisions matters, since v / n drops its remainder before
        // scaling. With n = 2 and v = 20 the extents are 63 and 10 * 64 / 5 - 1 = 127. With v = 0
        // the second one becomes 0xFFFF.
        write_u16(rdram, asd::kind_extents + 4 * g + 2, static_cast<uint16_t>(((v / n) * 64) / 5 - 1));
    }
}

RECOMP_FUNC void anim_surface_points_build(uint8_t* rdram, recomp_context* ctx) {
    // Comes before the early returns, so a room that builds nothing still ends with a point count
    // of zero.
    fn::anim_surface_reset(rdram, ctx);
    const uint32_t max = capacity(rdram);
    if (max == 0) return;
    const uint32_t room = read_u32(rdram, room_start_data::current_room);
    if (room == preload_room && read_u8(rdram, boot_data::preload_flag) == 0) return;
    if (room == bare_room) return;
    // All groups are configured before any face is visited, because the builders and the point
    // writer read the types, scroll values and frame counts. This also zeroes the face counts
    // raised below.
    for (uint32_t g = 0; g < groups; g++) {
        fn::scatter_slot_configure(rdram, ctx, g, read_u16(rdram, room_groups + 4 * g),
                                   read_u16(rdram, room_groups + 4 * g + 2));
    }
    write_u32(rdram, asd::points, heap::alloc(rdram, ctx, {sp::size * max, heap::Owner::level, heap::Align::mode2}));
    fn::col_select_set(rdram, ctx, 0u);
    // One attribute word per collision triangle, in the same order; a zero address means that no
    // face is marked.
    const vaddr attributes = read_u32(rdram, static_surface_words);
    if (attributes != 0) {
        for (int32_t i = 0; i < read_s32(rdram, col_triangle_count); i++) {
            const uint32_t a = read_u32(rdram, attributes + 4 * i);
            // Bits 16 to 19 hold the group plus one, with 0 for an unmarked face; bits 20 to 22
            // hold the variant; bits 5 and 6, inverted, give the shade. The word 0x00230040 means
            // group 2, variant 2 and shade 2 ^ 3 = 1.
            const uint32_t field = (a >> 16) & 0xF;
            if (field == 0) continue;
            const uint32_t g = field - 1, variant = (a >> 20) & 7;
            // Each callback class has a row of eight 4-byte entries, one per variant. An entry's
            // first halfword selects the builder and its second is the signed parameter passed to
            // it.
            const vaddr entry = asd::callback_selectors + 32 * read_u8(rdram, asd::kind_callback_classes + g) + 4 * variant;
            const vaddr builder = read_u32(rdram, asd::callback_table + asd::callback_row * read_u16(rdram, entry));
            const vaddr face = read_u32(rdram, col_triangles) + collision_tri::size * i;
            // The argument order has to match builder_args, which unpacks it on the other side.
            const uint32_t count = U32(call_address(rdram, ctx, builder, static_cast<int32_t>(read_s16(rdram, entry + 2)), variant,
                                                    g, ((a >> 5) & 3) ^ 3, read_u32(rdram, asd::point_count), face));
            // Stored after every face because the next builder starts from it.
            write_u32(rdram, asd::point_count, count);
            write_u16(rdram, group_faces + 2 * g, static_cast<uint16_t>(read_u16(rdram, group_faces + 2 * g) + 1));
        }
    }
    const uint32_t count = read_u32(rdram, asd::point_count);
    const vaddr points = read_u32(rdram, asd::points);
    // anim_surface_point_write leaves this field alone, so it is cleared here for every point in
    // use.
    for (uint32_t n = 0; n < count; n++) store(rdram, points + sp::size * n, sp::disturbed, uint8_t{0});
    write_u32(rdram, asd::sort_axis, 0);
    // Takes the first and last index. With no points the last is 0xFFFFFFFF, which is -1 as a
    // signed word.
    fn::anim_surface_sort(rdram, ctx, 0u, count - 1);
    // Each group owns four consecutive phase slots, the layout anim_surface_point_write indexes
    // with 4 * g.
    for (uint32_t s = 0; s < phases; s++) {
        const uint32_t g = s / 4;
        const int32_t f = read_u8(rdram, asd::kind_frame_counts + g);
        // Phases count in 256ths of a frame, so a random remainder of 5 starts at 1280. A group
        // without frames starts at 0 and draws no random number for it.
        const int32_t phase = f != 0 ? rem_or(random_word(rdram, ctx), f, 0) * 256 : 0;
        write_u16(rdram, asd::kind_phases + 2 * s, static_cast<uint16_t>(phase));
        // Written on each of the group's four passes, so the last draw stays. Dropping the earlier
        // draws would shift the random sequence for everything after them.
        write_u8(rdram, asd::kind_directions + g, static_cast<uint8_t>(random_word(rdram, ctx)));
    }
}

RECOMP_FUNC void anim_surface_point_write(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4), g = U32(ctx->r5), shade = U32(ctx->r6);
    const int16_t x = static_cast<int16_t>(U32(ctx->r7)), y = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const int16_t z = static_cast<int16_t>(arg_word(rdram, ctx, 5));
    const int32_t range = S32(arg_word(rdram, ctx, 6));
    const uint8_t variant = static_cast<uint8_t>(arg_word(rdram, ctx, 7));
    const uint32_t parity = arg_word(rdram, ctx, 8);
    // One record is kept back: a capacity of 100 allows indices 0 to 98, and from then on every
    // call returns 99 without writing. A capacity of 0 would wrap round to a huge limit;
    // anim_surface_points_build returns before that can arise.
    const uint32_t limit = capacity(rdram) - 1;
    if (n >= limit) {
        ctx->r2 = limit;
        return;
    }
    const vaddr p = read_u32(rdram, asd::points) + sp::size * n;
    store(rdram, p, sp::x, x);
    store(rdram, p, sp::y, y);
    store(rdram, p, sp::z, z);
    // The group takes the low five bits and the shade the top three: shade 2 in group 3 gives 67.
    store(rdram, p, sp::kind, static_cast<uint8_t>((shade << 5) | g));
    store(rdram, p, sp::selector, variant);
    const uint8_t type = read_u8(rdram, asd::kind_types + g);
    store(rdram, p, sp::surface_type, type);
    uint32_t phase = still_phase;
    // A group with fewer than two frames has nothing to animate, so its points share still_phase.
    // Otherwise points are spread over the group's slots: point 6 of group 3 gets 12 + 2 = 14,
    // while a parity group uses only its first two.
    if (read_u8(rdram, asd::kind_frame_counts + g) >= 2) {
        phase = 4 * g + ((read_u32(rdram, parity_groups) >> g & 1) ? (parity & 1) : (n & 3));
    }
    store(rdram, p, sp::phase_index, static_cast<uint8_t>(phase));
    const int32_t s = read_s16(rdram, group_scroll + 4 * g), t = read_s16(rdram, group_scroll + 4 * g + 2);
    if (range == 0) {
        store(rdram, p, sp::width, static_cast<int8_t>(s >> 2));
        store(rdram, p, sp::height, static_cast<int8_t>(t >> 2));
    } else {
        // Here 256 stands for the normal size, since 256 / 1024 equals the shift by 2 above. With
        // s = 100 the fixed width is 25, and k = 320 gives 31. The result is stored as a signed
        // byte, so anything above 127 would turn negative.
        const int16_t k = static_cast<int16_t>(rem_or(random_word(rdram, ctx), range, 0) + 256);
        store(rdram, p, sp::width, static_cast<int8_t>((s * k) >> 10));
        int16_t kt = k;
        // Types with this flag get a further random stretch in height only, of up to four times
        // the range, so their proportions vary as well as their size.
        if (read_u8(rdram, type_record(rdram, type)) & 0x04) {
            kt = static_cast<int16_t>(k + 4 * rem_or(random_word(rdram, ctx), range, 0));
        }
        store(rdram, p, sp::height, static_cast<int8_t>((t * kt) >> 10));
    }
    ctx->r2 = n + 1;
}

RECOMP_FUNC void anim_surface_fill_pattern(uint8_t* rdram, recomp_context* ctx) {
    // A range of 128 gives each point a random size, unlike the fixed fills, and leaves the
    // configured frame count alone.
    ctx->r2 = fill_from_pattern(rdram, ctx, builder_args(rdram, ctx), 128);
}

RECOMP_FUNC void anim_surface_fill_fixed_8(uint8_t* rdram, recomp_context* ctx) { fixed_fill(rdram, ctx, 8); }

RECOMP_FUNC void anim_surface_fill_fixed_33(uint8_t* rdram, recomp_context* ctx) { fixed_fill(rdram, ctx, 33); }

RECOMP_FUNC void scatter_face_pattern(uint8_t* rdram, recomp_context* ctx) { fixed_fill(rdram, ctx, 87); }

RECOMP_FUNC void anim_surface_fill_centre(uint8_t* rdram, recomp_context* ctx) {
    const BuilderArgs a = builder_args(rdram, ctx);
    const Corner p0 = corner(rdram, a.face, 0), p1 = corner(rdram, a.face, 1), p2 = corner(rdram, a.face, 2);
    // The sums are made in 32 bits and the division truncates towards zero.
    const int32_t x = (p0.x + p1.x + p2.x) / 3, y = (p0.y + p1.y + p2.y) / 3, z = (p0.z + p1.z + p2.z) / 3;
    const uint32_t n = write_point(rdram, ctx, a.next, a.group, a.shade, x, y, z, 128, a.variant, a.next);
    // Read as unsigned, so a negative parameter becomes a large value and is cut to the limit.
    const uint32_t raw = static_cast<uint16_t>(a.parameter);
    const uint32_t level = raw > centre_sound_limit ? centre_sound_limit : raw;
    // Plays for every such face, even when the point array was already full and no point was
    // added.
    fn::sound_play_at_position(rdram, ctx, centre_sound, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                               static_cast<uint32_t>(z), 0x8000u, level, level >> 3, 0u, 0u, 0u, 0u, 0u);
    // Set last, because the sound call may overwrite r2.
    ctx->r2 = n;
}

RECOMP_FUNC void scatter_face_fill(uint8_t* rdram, recomp_context* ctx) {
    const BuilderArgs a = builder_args(rdram, ctx);
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    float c[9];
    for (uint32_t k = 0; k < 3; k++) {
        const Corner v = corner(rdram, a.face, k);
        c[3 * k] = static_cast<float>(v.x);
        c[3 * k + 1] = static_cast<float>(v.y);
        c[3 * k + 2] = static_cast<float>(v.z);
        // Each coordinate is divided before it is added; in single precision this can round
        // differently from dividing the sum.
        cx += c[3 * k] / 3.0f;
        cy += c[3 * k + 1] / 3.0f;
        cz += c[3 * k + 2] / 3.0f;
    }
    fn::plane_from_points(rdram, ctx, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    // plane_from_points leaves its result in this shared block, so it is read out at once: three
    // normal components, then the constant.
    const float nx = read_f32(rdram, plane), ny = read_f32(rdram, plane + 4), nz = read_f32(rdram, plane + 8);
    const float e = read_f32(rdram, plane + 12);
    const vaddr offsets = read_u32(rdram, density_tables + 4 * static_cast<uint32_t>(a.parameter));
    // The table starts with the number of points as a float, followed by pairs of x and z offsets
    // from the centre.
    const float m = read_f32(rdram, offsets);
    // Brings the group's bit down to bit 0, the only one the point writer looks at. All points of
    // this face share it.
    const uint32_t parity = static_cast<uint32_t>(read_u16(rdram, alternation)) >> a.group;
    uint32_t n = a.next;
    // Runs once per pair: with m = 3 the tests 1, 3 and 5 against 6 pass and 7 fails. With m = 0
    // nothing is added.
    for (uint32_t j = 0; static_cast<float>(2 * j + 1) <= 2.0f * m; j++) {
        const float x = cx + read_f32(rdram, offsets + 4 * (2 * j + 1));
        const float z = cz + read_f32(rdram, offsets + 4 * (2 * j + 2));
        // Solves the plane equation for the height so that the point lies on the face. A vertical
        // face has no single height at (x, z), so the centre's is used.
        const float y = ny == 0.0f ? cy : (e - nx * x - nz * z) / ny;
        n = write_point(rdram, ctx, n, a.group, a.shade, static_cast<int16_t>(trunc_w_s(x)), static_cast<int16_t>(trunc_w_s(y)),
                        static_cast<int16_t>(trunc_w_s(z)), 128, a.variant, parity);
    }
    // Flipped after each face, so successive faces of a group alternate between its two phases.
    write_u16(rdram, alternation, static_cast<uint16_t>(read_u16(rdram, alternation) ^ (1u << a.group)));
    ctx->r2 = n;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(anim_surface_room_load, 0x1500ABA0, 116),
    GAME_FUNC(scatter_slots_load, 0x1500AC14, 0),
    GAME_FUNC(scatter_slot_configure, 0x1500AD84, 0),
    GAME_FUNC(anim_surface_point_write, 0x1500AF08, 748),
    GAME_FUNC(anim_surface_fill_pattern, 0x1500B1F4, 444),
    GAME_FUNC(scatter_face_fill, 0x1500B3B0, 0),
    GAME_FUNC(anim_surface_fill_centre, 0x1500B714, 480),
    GAME_FUNC(scatter_face_pattern, 0x1500B8F4, 0),
    GAME_FUNC(anim_surface_fill_fixed_8, 0x1500BAB8, 452),
    GAME_FUNC(anim_surface_fill_fixed_33, 0x1500BC7C, 452),
    GAME_FUNC(scatter_draw_state_reset, 0x1500BE40, 0),
    GAME_FUNC(anim_surface_reset, 0x1500BE68, 88),
    GAME_FUNC(anim_surface_points_build, 0x1500BEC0, 800),
};
} // namespace

extern const FunctionTable anim_surface_setup_functions = functions;

} // namespace game
