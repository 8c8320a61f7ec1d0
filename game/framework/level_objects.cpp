/*
 * Builds the table of level objects from two placement lists and prepares the objects for use. The
 * build fills one cleared table, with the first list's objects in front, gives them models, vertex
 * buffers and ids, and allocates arrays that run parallel to the table. Placement must come after
 * it, since it works on that table and those arrays: it writes matrices or world-space vertices
 * for both frame parities, updates dynamic collision meshes and then probes for surfaces. The
 * helpers read the object count and the table from globals, so these are stored before the first
 * object is built.
 */
#include "game/framework/level_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_geometry.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/probe.h"
#include "game/collision/world.h"
#include "game/gfx/asset_loader.h"
#include "game/setpieces/vertex_handlers.h"

namespace game {

using namespace level_objects;
namespace op = object_placement;

namespace {

// An object with downloaded model 113 gets collision_a = 14, whatever its placement says.
constexpr uint32_t model_with_fixed_collision = 113;
constexpr uint32_t fixed_collision_value = 14;
// An object of this type is left out of the surface probe even when its routine is null.
constexpr uint32_t type_without_probe = 22;
constexpr uint32_t carried_types[] = {40, 66};
// Objects running one of these routines get matrix_kind 3 when they are placed, as do objects
// without a routine.
constexpr vaddr fixed_matrix_routines[] = {fn::texture_scroll_update.address, fn::event_start_update.address};
constexpr vaddr placeholder_routine = fn::dbobj_handler_unset.address;
constexpr uint32_t matrix_bytes = 64;
// State bit that build_object sets and the second pass of dbobj_place_all tests.
constexpr uint8_t probe_floor = 0x20;

vaddr level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size, heap::Align align = heap::Align::mode0) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level, align});
}

void zero(uint8_t* rdram, vaddr at, uint32_t size) {
    for (uint32_t i = 0; i < size; i++) write_u8(rdram, at + i, 0);
}

// Copies addresses, not data, so both objects use the same vertices and display list. The model
// field is not copied: it stays 0 in an object that did not download the asset itself.
void copy_model(uint8_t* rdram, vaddr to, vaddr from) {
    for (const uint32_t f : {dbobj::source_vertices, dbobj::display_list, dbobj::model_extra, dbobj::collision_b}) {
        write_u32(rdram, to + f, read_u32(rdram, from + f));
    }
    write_u16(rdram, to + dbobj::vertex_count, read_u16(rdram, from + dbobj::vertex_count));
}

// The field copies every placement of a geometry group (and of the first
// list) makes, with its own id or a free one below the first list's range.
void copy_placement_fields(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr r) {
    write_u16(rdram, object + dbobj::radius, read_u16(rdram, r + op::radii));
    write_u16(rdram, object + dbobj::half_height, read_u16(rdram, r + op::radii + 2));
    write_u8(rdram, object + dbobj::collision_flags, read_u8(rdram, r + op::collision));
    write_u8(rdram, object + dbobj::wants_shadow, read_u8(rdram, r + op::shadow));
    write_u8(rdram, object + dbobj::shadow_size, read_u8(rdram, r + op::shadow + 1));
    write_u16(rdram, object + dbobj::draw_distance, read_u16(rdram, r + op::draw_distance));
    uint32_t id = read_u8(rdram, r + op::id);
    // Id 0 in a placement asks for a free one. The search reads the ids already in the table,
    // where objects still to be built show 0.
    if (id == 0) id = U32(fn::dbobj_free_id(rdram, ctx, 1u));
    write_u8(rdram, object + dbobj::id, static_cast<uint8_t>(id));
}

// State carried from object to object while the table is filled in index order.
struct Build {
    uint32_t first;      // objects of the first list
    uint32_t total;
    vaddr lists[2];
    vaddr size_word;  // a frame word of the build: each model download's size goes there
    bool carried_seen = false;
    vaddr last_model = 0;  // the model asset downloaded last

    // Turns a table index into its placement record. With 10 objects in the first list, index 12
    // is record 2 of the second.
    vaddr placement(uint32_t i) const {
        return i < first ? lists[0] + placement_size * i : lists[1] + placement_size * (i - first);
    }
};

// The first earlier object of the same list whose placement names the same
// model and that has one; second-list own models share, first-list ones never.
int32_t shared_with(uint8_t* rdram, const Build& b, uint32_t i, uint32_t kind, uint32_t model) {
    // The search stays inside the object's own list and looks at entries before i, which must
    // already be built. This is why the table has to be filled in index order.
    const uint32_t from = i < b.first ? 0 : b.first;
    if (kind == 0 && i < b.first) return -1;
    for (uint32_t j = from; j < i; j++) {
        const vaddr r = b.placement(j);
        if (read_u32(rdram, r + op::model_kind) != kind || read_u32(rdram, r + op::model) != model) continue;
        // An earlier object whose model could not be found has no display list. It is passed over
        // and the search goes on.
        if (read_u32(rdram, dbobj_at(rdram, j) + dbobj::display_list) != 0) return static_cast<int32_t>(j);
    }
    return -1;
}

// Fills one table entry from its placement: first the common fields and the routine, then a
// downloaded model for kind 0 or a geometry group of the level for kinds 1 and 2. The radius comes
// after that, because it needs the vertices and the sizes already set, and the display list is
// made ready at the end.
void build_object(uint8_t* rdram, recomp_context* ctx, Build& b, uint32_t i) {
    const vaddr object = dbobj_at(rdram, i);
    const vaddr r = b.placement(i);
    for (uint32_t k = 0; k < 3; k++) {
        write_u16(rdram, object + dbobj::pos + 2 * k, read_u16(rdram, r + op::pos + 2 * k));
        // Placement angles are 16-bit integers and become floats here, while the scales are floats
        // already and are copied as raw words.
        write_f32(rdram, object + dbobj::angles + 4 * k, static_cast<float>(read_s16(rdram, r + op::angles + 2 * k)));
        write_u32(rdram, object + dbobj::scale + 4 * k, read_u32(rdram, r + op::scale + 4 * k));
    }
    write_u16(rdram, object + dbobj::near_fade, 0);
    // Masks the removed bit, so an object cannot start out as removed because of its placement.
    write_u8(rdram, object + dbobj::flags, read_u8(rdram, r + op::flags) & ~dbobj::removed);
    write_u8(rdram, object + dbobj::no_collision, read_u8(rdram, r + op::no_collision));
    write_u32(rdram, object + dbobj::routine_params, read_u32(rdram, r + op::params));

    const uint32_t type = read_u32(rdram, r + op::type);
    bool no_probe_type = false;
    // A small number indexes the type table, whose 12-byte entries hold the routine, the contact
    // routine and the contact_any value: type 40 sits at offset 480. A value at or above the limit
    // is taken as the routine's own address and comes without a contact routine.
    if (type < routine_type_limit) {
        const vaddr entry = type_table + 12 * type;
        write_u32(rdram, object + dbobj::routine, read_u32(rdram, entry));
        write_u32(rdram, object + dbobj::contact_routine, read_u32(rdram, entry + 4));
        write_u8(rdram, object + dbobj::contact_any, static_cast<uint8_t>(read_u32(rdram, entry + 8)));
        if (std::find(std::begin(carried_types), std::end(carried_types), type) != std::end(carried_types)) {
            write_u8(rdram, object + dbobj::flags, read_u8(rdram, object + dbobj::flags) | 4);
            b.carried_seen = true;
        }
        no_probe_type = type == type_without_probe;
    } else {
        write_u32(rdram, object + dbobj::routine, type);
        write_u32(rdram, object + dbobj::contact_routine, 0);
    }
    write_u8(rdram, object + dbobj::matrix_kind, 0);
    write_u8(rdram, object + dbobj::set_up_byte, 4);
    for (uint32_t v = 0; v < 5; v++) write_u8(rdram, object + dbobj::opacity + v, 0xFF);
    write_u8(rdram, object + dbobj::index, static_cast<uint8_t>(i));
    write_u32(rdram, object + dbobj::collision_a, read_u32(rdram, r + op::collision_data));

    const uint32_t kind = read_u32(rdram, r + op::model_kind);
    const uint32_t model = read_u32(rdram, r + op::model);
    const int32_t shared = shared_with(rdram, b, i, kind, model);
    bool has_own_model = false;
    if (kind == 0) {
        if (shared >= 0) {
            copy_model(rdram, object, dbobj_at(rdram, static_cast<uint32_t>(shared)));
        } else {
            const vaddr asset = U32(fn::asset_download(rdram, ctx, into(b.size_word), 0u, nullptr, 2u, 3u, model));
            // A missing model asset leaves the object without a model.
            if (asset != 0) {
                b.last_model = asset;
                // The vertices lie between vertex_start and the display list, whose address is the
                // asset's first word, so the gap gives their number: 0x200 bytes at 16 each are 32
                // vertices.
                const vaddr vertices = asset + level_geometry::vertex_start;
                const vaddr list = read_u32(rdram, asset);
                write_u32(rdram, object + dbobj::model, asset);
                write_u32(rdram, object + dbobj::source_vertices, vertices);
                write_u32(rdram, object + dbobj::display_list, list);
                write_u16(rdram, object + dbobj::vertex_count, static_cast<uint16_t>(static_cast<int32_t>(list - vertices) >> 4));
                write_u32(rdram, object + dbobj::model_extra, read_u32(rdram, asset + 8));
                write_u32(rdram, object + dbobj::collision_b, read_u32(rdram, asset + 16));
                has_own_model = list != 0;
            }
        }
        // Second-list objects take their sizes, shadow, draw distance, collision flags and flags
        // from a 12-byte record per model, which replaces the flags read from the placement above.
        // Their id may still be 0 here, and dbobj_table_build fills such gaps at the end.
        // First-list objects keep their flags and take the sizes from the placement.
        if (i >= b.first) {
            const vaddr p = model_params + 12 * model;
            write_u8(rdram, object + dbobj::wants_shadow, read_u8(rdram, p));
            write_u8(rdram, object + dbobj::shadow_size, read_u8(rdram, p + 1));
            write_u16(rdram, object + dbobj::half_height, read_u16(rdram, p + 2));
            write_u16(rdram, object + dbobj::radius, read_u16(rdram, p + 4));
            write_u16(rdram, object + dbobj::draw_distance, read_u16(rdram, p + 6));
            write_u8(rdram, object + dbobj::collision_flags, read_u8(rdram, p + 8));
            write_u8(rdram, object + dbobj::flags,
                     static_cast<uint8_t>((read_u8(rdram, p + 9) & ~dbobj::removed) | (b.carried_seen ? 4 : 0)));
            write_u16(rdram, object + dbobj::tree_test, read_u16(rdram, p + 0x0A));
            write_u8(rdram, object + dbobj::id, read_u8(rdram, r + op::id));
        } else {
            copy_placement_fields(rdram, ctx, object, r);
        }
        // Has to follow the general assignment of collision_a, which it overrides.
        if (model == model_with_fixed_collision) write_u32(rdram, object + dbobj::collision_a, fixed_collision_value);
        const bool no_routine = read_u32(rdram, object + dbobj::routine) == 0;
        // The state is 0x80 for an object without a routine unless its type is 22, otherwise 0x0F
        // when no_collision is 0, otherwise 0. A type 7 whose table entry has a null routine thus
        // gets 0x80, and the probe bit added below makes it 0xA0.
        write_u8(rdram, object + dbobj::state,
                 no_routine && !no_probe_type ? 0x80 : read_u8(rdram, object + dbobj::no_collision) == 0 ? 0x0F : 0);
        write_u16(rdram, object + dbobj::model_id, static_cast<uint16_t>(model));
    } else {
        // The offset keeps group numbers apart from the numbers of downloaded models: group 5 is
        // stored as 0x8005.
        write_u16(rdram, object + dbobj::model_id, static_cast<uint16_t>(model + 0x8000));
        // Only kinds 1 and 2 name a geometry group; a group the level lacks
        // leaves the object without a model.
        if (shared >= 0) {
            copy_model(rdram, object, dbobj_at(rdram, static_cast<uint32_t>(shared)));
        } else if (kind <= 2) {
            const vaddr table = read_u32(rdram, level_geometry::group_table);
            // The number is checked against the group count before the 8-byte table entry is read.
            // A record whose first word, the display list address, is 0 counts as missing too.
            const vaddr rec = table != 0 && model < read_u8(rdram, level_geometry::group_count) ? read_u32(rdram, table + 8 * model) : 0;
            if (rec != 0 && read_u32(rdram, rec) != 0) {
                const vaddr vertices = rec + level_geometry::vertex_start;
                const vaddr list = read_u32(rdram, rec);
                write_u32(rdram, object + dbobj::source_vertices, vertices);
                write_u16(rdram, object + dbobj::vertex_count, static_cast<uint16_t>((list - vertices) >> 4));
                write_u32(rdram, object + dbobj::collision_b, read_u32(rdram, rec + 0x10));
                write_u32(rdram, object + dbobj::model_extra, read_u32(rdram, rec + 0x08));
                write_u32(rdram, object + dbobj::display_list, list);
                has_own_model = true;
            }
        }
        // Bit 0x80 makes dbobj_place_all consider the object for a dynamic collision mesh. Kind 1
        // sets it, the other kinds handled here start with a clear state.
        write_u8(rdram, object + dbobj::state, kind == 1 ? 0x80 : 0);
        write_u32(rdram, object + dbobj::model, 0);
        write_u16(rdram, object + dbobj::tree_test, read_u16(rdram, r + op::tree_test));
        copy_placement_fields(rdram, ctx, object, r);
    }

    // Comes after the sizes from the placement or the model record, because it leaves a radius
    // that is already set alone.
    fn::dbobj_radius_compute(rdram, ctx, into(object), r);
    // Both model branches assign the whole state, so setting this bit before them would lose it.
    if (read_u32(rdram, object + dbobj::routine) == 0 && !no_probe_type) {
        write_u8(rdram, object + dbobj::state, read_u8(rdram, object + dbobj::state) | probe_floor);
    }
    // Textures and relocation belong to the display list, not to the object, so the object that
    // brought the list in does this work and those sharing it later skip it.
    if (has_own_model) {
        const vaddr list = read_u32(rdram, object + dbobj::display_list);
        fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, 0x3Fu, nullptr);
        fn::dl_relocate_movemem(rdram, ctx, into(list), ptr(b.last_model));
    }
}

// Without the foreign_buffer flag both buffer addresses point at the model's own vertices and
// nothing is allocated. With it the object gets two private copies, which can be rewritten in
// world space without changing a model that other objects may share.
void vertex_buffers(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
    if (source == 0) return;
    const uint32_t bytes = 16u * read_u16(rdram, object + dbobj::vertex_count);
    vaddr a = source, b = source;
    if ((read_u8(rdram, object + dbobj::flags) & dbobj::foreign_buffer) != 0) {
        a = level_block(rdram, ctx, bytes, heap::Align::mode2);
        b = level_block(rdram, ctx, bytes, heap::Align::mode2);
    }
    write_u32(rdram, object + dbobj::vertex_buffers, a);
    write_u32(rdram, object + dbobj::vertex_buffers + 4, b);
    // The build copies the vertices itself: no library routine is entered.
    const auto copy_vertices = [&](vaddr to) {
        for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, source + i));
    };
    // Whole vertices are copied, although placement rewrites the coordinates, because it leaves
    // the other 10 bytes of a vertex in the first buffer as they are here.
    if (a != source) copy_vertices(a);
    if (b != a) copy_vertices(b);
}

} // namespace

// The second word (callers pass 1) is not read.
// contract: 2 words -> none
RECOMP_FUNC void dbobj_table_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30);
    // 0xFF stands for no selection, and dbobj_selected_cache returns at once when it finds it.
    write_u8(rdram, selected, 0xFF);
    const vaddr list_words = frame.at(0x20);
    // Both loads return a size in bytes and leave the list's address in a frame word. Dividing by
    // the record size gives the number of placements and drops a partial record at the end.
    const uint32_t first_size = U32(fn::asset_load_into(rdram, ctx, into(list_words), 2u, 11u, room));
    const uint32_t second_size = U32(fn::asset_load_into(rdram, ctx, into(list_words + 4), 3u, 12u, room, 2u));
    Build b{(first_size / placement_size) & 0xFF, 0, {read_u32(rdram, list_words), read_u32(rdram, list_words + 4)},
            frame.at(0x28)};
    write_u32(rdram, b.size_word, 0);
    const uint32_t second = second_size / placement_size;
    b.total = b.first + second;
    // The counts are stored before the build because dbobj_free_id, called from build_object,
    // depends on them: one bounds its scan and the other sets where it starts.
    write_u8(rdram, first_list_count, static_cast<uint8_t>(b.first));
    write_u32(rdram, dbobj_group_count, second);
    write_u32(rdram, dbobj_count, b.total);
    const uint32_t table_bytes = dbobj::size * b.total;
    const vaddr table = level_block(rdram, ctx, table_bytes, heap::Align::mode2);
    write_u32(rdram, dbobjs, table);
    // Without a table the counts go back to 0, so loops bounded by dbobj_count find nothing to do.
    // The parallel arrays are not allocated in this case.
    if (table == 0) {
        write_u8(rdram, first_list_count, 0);
        write_u32(rdram, dbobj_group_count, 0);
        write_u32(rdram, dbobj_count, 0);
        return;
    }
    // Every field the build does not write reads as zero, ids included.
    zero(rdram, table, table_bytes);
    for (uint32_t i = 0; i < b.total; i++) build_object(rdram, ctx, b, i);
    // Needs the final flags, vertex address and vertex count, and build_object may replace the
    // flags late in its run.
    for (uint32_t i = 0; i < b.total; i++) vertex_buffers(rdram, ctx, dbobj_at(rdram, i));

    const uint32_t n = b.total;
    // These arrays run parallel to the table and are indexed by object. The vertex buffer words
    // and the byte timers are not cleared here: dbobj_state_clear does that when the objects are
    // placed.
    for (uint32_t p = 0; p < 2; p++) write_u32(rdram, matrix_arrays + 4 * p, level_block(rdram, ctx, matrix_bytes * n, heap::Align::mode2));
    write_u32(rdram, dbobj_vertex_buffers, level_block(rdram, ctx, 4 * n));
    write_u32(rdram, dbobj_buffer_timers, level_block(rdram, ctx, n));
    for (uint32_t k = 0; k < 4; k++) write_u32(rdram, side_arrays + 4 * k, level_block(rdram, ctx, 4 * n));
    const vaddr masks = level_block(rdram, ctx, 4 * n);
    // The contact masks are cleared on the spot, since dbobj_state_clear does not cover them.
    zero(rdram, masks, 4 * n);
    write_u32(rdram, dbobj_contact_masks, masks);
    // Second-list objects still at id 0 get the lowest id free within that list. The id is stored
    // before the next search, so the following object sees it as taken: with 1, 2 and 4 in use,
    // the first gets 3 and the next 5.
    for (uint32_t i = b.first; i < n; i++) {
        const vaddr object = dbobj_at(rdram, i);
        if (read_u8(rdram, object + dbobj::id) == 0) write_u8(rdram, object + dbobj::id, static_cast<uint8_t>(fn::dbobj_free_id(rdram,
                                                                                                                                ctx,
                                                                                                                                0u)));
    }
}

// The second word, the placement record, is not read.
// contract: 2 words -> none; writes a0
RECOMP_FUNC void dbobj_radius_compute(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr vertices = read_u32(rdram, object + dbobj::source_vertices);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    float scale[3];
    for (uint32_t k = 0; k < 3; k++) scale[k] = read_f32(rdram, object + dbobj::scale + 4 * k);
    // Tracks the largest squared distance of a scaled vertex from the model origin, so one square
    // root at the end is enough. A vertex at (30, 40, 0) with scale 2 becomes (60, 80, 0), which
    // gives 10000 and a radius of 100.
    int32_t q = 0;
    for (uint32_t v = 0; v < n; v++) {
        float sum = 0.0f;
        for (uint32_t k = 0; k < 3; k++) {
            const float c = static_cast<float>(read_s16(rdram, vertices + 16 * v + 2 * k)) * scale[k];
            sum += c * c;
        }
        // The conversion saturates, as the console's does for a too large value.
        const int32_t whole = sum >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(sum);
        q = std::max(q, whole);
    }
    // With no vertices, or with squared distances that all truncate to 0, the fields stay as they
    // are.
    if (q == 0) return;
    // A radius from the placement or the model record wins. If it is 0, the half height is
    // replaced along with it, even where that was set.
    if (read_u16(rdram, object + dbobj::radius) != 0) return;
    // The largest possible q gives 46340, which fits the 16-bit field.
    const auto r = static_cast<uint16_t>(static_cast<int32_t>(std::sqrt(static_cast<float>(q))));
    write_u16(rdram, object + dbobj::radius, r);
    write_u16(rdram, object + dbobj::half_height, r);
}

// Mode 0 counts up from 1 and checks second-list objects alone. Other modes count down from 255
// minus the size of the first list and check the whole table: with 20 first-list objects that
// search starts at 235. When no id is free the result is one in use, 255 for mode 0 and the
// starting value otherwise, so callers get no sign of failure.
RECOMP_FUNC void dbobj_free_id(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    const uint32_t first = read_u8(rdram, first_list_count);
    const uint32_t count = U32(read_s32(rdram, dbobj_count));
    const auto taken = [&](uint32_t from, uint32_t id) {
        for (uint32_t i = from; i < count; i++) {
            if (read_u8(rdram, dbobj_at(rdram, i) + dbobj::id) == id) return true;
        }
        return false;
    };
    if (mode == 0) {
        uint32_t c = 1;
        while (taken(first, c)) {
            // Value 255 has been tried by the time c reaches 256, the first number an id byte
            // cannot hold.
            if (++c == 256) {
                ctx->r2 = 255;
                return;
            }
        }
        ctx->r2 = c;
        return;
    }
    const uint32_t top = 255 - first;
    uint32_t c = top;
    while (taken(0, c)) {
        if (--c == 0) {
            ctx->r2 = top;
            return;
        }
    }
    ctx->r2 = c;
}

// Adds the base to offsets in matching move-memory commands: 0x1A0 with base 0x80200000 becomes
// 0x802001A0. A word of 0x80000000 or more counts as an address already and is left alone, so a
// second run does not add the base again to such a result. The end command is what stops the walk,
// so the list must contain one. Lists it may branch to are not followed.
RECOMP_FUNC void dl_relocate_movemem(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    for (vaddr c = list;; c += 8) {
        const uint32_t w0 = read_u32(rdram, c);
        const uint8_t code = static_cast<uint8_t>(w0 >> 24);
        if (code == dl_command::end) break;
        if (code != dl_command::move_memory || (w0 & 0xFF) != dl_command::move_memory_index) continue;
        if (const uint32_t w1 = read_u32(rdram, c + 4); w1 < 0x80000000) write_u32(rdram, c + 4, w1 + base);
    }
}

RECOMP_FUNC void dbobj_selected_cache(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = read_u8(rdram, selected);
    // With no selection, or an index past the table, the cached words keep their old values.
    if (i == 0xFF || i >= U32(read_s32(rdram, dbobj_count))) return;
    const vaddr object = dbobj_at(rdram, i);
    write_u32(rdram, selected_list, read_u32(rdram, object + dbobj::display_list));
    write_u32(rdram, selected_vertices, read_u32(rdram, object + dbobj::source_vertices));
}

// Writes to arrays that dbobj_table_build allocates, so it must not run before the build. The
// count is compared as signed, so 0 or less clears nothing.
RECOMP_FUNC void dbobj_state_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr words = read_u32(rdram, dbobj_vertex_buffers);
    const vaddr bytes = read_u32(rdram, dbobj_buffer_timers);
    for (uint32_t i = 0; static_cast<int32_t>(i) < read_s32(rdram, dbobj_count); i++) {
        write_u32(rdram, words + 4 * i, 0);
        write_u8(rdram, bytes + i, 0);
    }
}

// Callers hand it the room, which it does not read.
// contract: 1 word -> none
RECOMP_FUNC void dbobj_place_all(uint8_t* rdram, recomp_context* ctx) {
    // The transformed point takes 12 bytes at 0x40, the probe's output words start at 0x50 and the
    // matrix fills the 64 bytes from 0x60.
    StackFrame frame(rdram, ctx, 0x60 + matrix_bytes);
    const vaddr m = frame.at(0x60);
    const vaddr out = frame.at(0x40);
    fn::dbobj_state_clear(rdram, ctx);
    fn::mtx_identity(rdram, ctx, into(identities));
    fn::mtx_identity(rdram, ctx, into(identities + matrix_bytes));
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    // The parity table holds addresses of words that in turn hold the array addresses, hence the
    // two reads.
    const vaddr current = read_u32(rdram, read_u32(rdram, parity_matrix_words + 4 * parity));
    const vaddr other = read_u32(rdram, read_u32(rdram, parity_matrix_words + 4 * (parity ^ 1)));
    const uint32_t count = U32(read_s32(rdram, dbobj_count));
    for (uint32_t i = 0; i < count; i++) {
        const vaddr object = dbobj_at(rdram, i);
        const vaddr routine = read_u32(rdram, object + dbobj::routine);
        // Must look at the routine before the placeholder is cleared below. An object with the
        // placeholder ends up without a routine too, but keeps the matrix_kind 0 from the build.
        if (routine == 0 || routine == fixed_matrix_routines[0] || routine == fixed_matrix_routines[1]) {
            write_u8(rdram, object + dbobj::matrix_kind, 3);
        }
        // Objects with private buffers get world-space vertices instead of a matrix, so this
        // routine does not write their slots in the matrix arrays.
        const bool world_copies = (read_u8(rdram, object + dbobj::flags) & dbobj::foreign_buffer) != 0;
        if (!world_copies) {
            fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(object));
            fn::mtx_to_fixed(rdram, ctx, ptr(m), into(current + matrix_bytes * i));
            // The same matrix goes into the other parity's array, so the object is in place there
            // too when the parity changes.
            fn::bcopy(rdram, ctx, ptr(current + matrix_bytes * i), into(other + matrix_bytes * i), matrix_bytes);
        }
        if (routine == placeholder_routine) write_u32(rdram, object + dbobj::routine, 0);
        if (world_copies) {
            fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(object));
            const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
            const vaddr buffer = read_u32(rdram, object + dbobj::vertex_buffers);
            const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
            // Reads the model's vertices and writes the private buffer, so a repeated run starts
            // from model space again and does not add the position twice. The conversion truncates
            // toward zero: -12.9 becomes -12.
            for (uint32_t v = 0; v < n; v++) {
                float xyz[3];
                for (uint32_t k = 0; k < 3; k++) xyz[k] = static_cast<float>(read_s16(rdram, source + 16 * v + 2 * k));
                fn::mtx_xform_point(rdram, ctx, ptr(m), xyz[0], xyz[1], xyz[2], into(out), into(out + 4), into(out + 8));
                for (uint32_t k = 0; k < 3; k++) {
                    write_u16(rdram, buffer + 16 * v + 2 * k, static_cast<uint16_t>(static_cast<int32_t>(read_f32(rdram, out + 4 * k))));
                }
            }
            fn::bcopy(rdram, ctx, ptr(buffer), into(read_u32(rdram, object + dbobj::vertex_buffers + 4)), 16 * n);
        }
        fn::col_select_set(rdram, ctx, 2u);
        // Besides state bit 0x80, the 0x60 bits of the collision flags decide: 0x00, 0x40 and 0x60
        // pass, 0x20 does not. The list handed over holds this one index.
        if ((read_u8(rdram, object + dbobj::state) & 0x80) != 0 && (read_u8(rdram, object + dbobj::collision_flags) & 0x60) != 0x20) {
            write_u16(rdram, dynamic_mesh_list, static_cast<uint16_t>(i));
            fn::col_update_dynamic_meshes(rdram, ctx, 1u, ptr(dynamic_mesh_list), 1u);
        }
    }
    const vaddr surface = frame.at(0x50);
    const vaddr height = frame.at(0x54);
    const vaddr scratch = frame.at(0x58);
    // A pass of its own, so the mesh updates above are finished for all objects, those with higher
    // indices included, before the first probe.
    for (uint32_t i = 0; i < count; i++) {
        const vaddr object = dbobj_at(rdram, i);
        if (read_u8(rdram, object + dbobj::no_collision) == 1 || (read_u8(rdram, object + dbobj::state) & probe_floor) == 0) continue;
        const auto coord = [&](uint32_t k) { return static_cast<float>(read_s16(rdram, object + dbobj::pos + 2 * k)); };
        // Reset for each object, so the result of the one before cannot carry over if the probe
        // writes nothing.
        write_u32(rdram, surface, 0);
        write_f32(rdram, height, 0.0f);
        fn::col_probe_surfaces(rdram, ctx, into(surface), nullptr, into(height), nullptr, into(scratch), nullptr, coord(0),
                               coord(1), coord(2), coord(1), i + 1, nullptr, read_f32(rdram, probe_extents),
                               read_f32(rdram, probe_extents + 4));
        write_u32(rdram, object + dbobj::update_state, read_u32(rdram, surface));
        // Copied as a raw word, so the field holds the bits of the float height, not a converted
        // integer.
        write_u32(rdram, object + dbobj::update_state_b, read_u32(rdram, height));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_table_build, 0x150039E0, 0),
    GAME_FUNC(dbobj_selected_cache, 0x15004574, 0),
    GAME_FUNC(dbobj_place_all, 0x150045C4, 0),
    GAME_FUNC(dbobj_state_clear, 0x15004A4C, 0),
    GAME_FUNC(dbobj_radius_compute, 0x15004AAC, 0),
    GAME_FUNC(dbobj_free_id, 0x15004BF0, 0),
    GAME_FUNC(dl_relocate_movemem, 0x15004CE0, 0),
};
} // namespace

extern const FunctionTable level_object_functions = functions;

} // namespace game
