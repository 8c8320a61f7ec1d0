/*
 * Blends a character's vertices between two stored shapes and caches the shapes it loads.
 * char_morph_update finds the model's row, starts or advances the blend held in the character's
 * morph state, and writes the mixed positions into the current frame's vertex buffer. Each shape
 * it uses gets a fresh age, which char_morph_cache_age counts down until the shape is freed. Both
 * walk the same cache: a slot per row, a table entry per mesh, and 8 bytes per shape.
 */
#include "game/framework/asset_tree.h"
#include "game/framework/char_morphs.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/screen_globals.h"
#include "game/characters/character_services.h"
#include "game/sections/console_library.h"

namespace game {

namespace m = char_morph;

namespace {

constexpr vaddr game_paused = 0x800BEAC0;
constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t morph_state = 0x260;
constexpr uint32_t model_only = 0x1C8;
// Two buffer addresses, 4 bytes apart, chosen by the low bit of frame_parity.
constexpr uint32_t vertex_buffers = 0x28C;
// The blend rewrites the first 6 bytes of each vertex, its three s16 coordinates, and leaves the
// other 10 alone.
constexpr uint32_t vertex_bytes = 16;

struct Row {
    uint32_t index;
    uint32_t model, shapes, meshes;
};

// The row's table must already exist. An entry holds the vertex address at +0 and the age at +4,
// so shape 3 lies 24 bytes into its mesh's array.
vaddr cache_entry(uint8_t* rdram, uint32_t row, uint32_t mesh, uint32_t shape) {
    return read_u32(rdram, read_u32(rdram, m::cache + 4 * row) + 4 * mesh) + 8 * shape;
}

// A step of 0.1 over 2 ticks adds 0.2. The cap stores exactly 1.0, which morph_update later tests
// for equality; while paused, t stands still.
void advance(uint8_t* rdram, vaddr state) {
    if (read_u8(rdram, game_paused) != 0) return;
    const float t = read_f32(rdram, state + m::t) +
                    read_f32(rdram, state + m::step) * static_cast<float>(read_s32(rdram, frame_ticks));
    write_f32(rdram, state + m::t, t > 1.0f ? 1.0f : t);
}

void start_blend(uint8_t* rdram, vaddr state, uint8_t target, int32_t ticks) {
    // The old destination becomes the source: from 1 towards 4, a new target 2 gives 4 towards 2.
    // With no_shape there the source is kept.
    if (read_u8(rdram, state + m::destination) != m::no_shape) {
        write_u8(rdram, state + m::source, read_u8(rdram, state + m::destination));
    }
    write_u8(rdram, state + m::destination, target);
    write_f32(rdram, state + m::t, 0.0f);
    // 20 ticks give a step of 0.05. Zero or negative counts become 1, which avoids dividing by
    // zero and ends the blend after one tick.
    write_f32(rdram, state + m::step, 1.0f / static_cast<float>(ticks <= 0 ? 1 : ticks));
    write_u8(rdram, state + m::writes_left, m::writes_after_end);
}

vaddr level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest, heap::Policy::may_fail});
}

// The row's mesh table with an entry array per mesh; on any failure every
// block taken for it goes back and the slot stays empty.
bool cache_ready(uint8_t* rdram, recomp_context* ctx, const Row& r) {
    const vaddr slot = m::cache + 4 * r.index;
    if (read_u32(rdram, slot) != 0) return true;
    const vaddr table = level_block(rdram, ctx, 4 * r.meshes);
    if (table == 0) return false;
    bool complete = true;
    for (uint32_t mesh = 0; mesh < r.meshes; mesh++) {
        // After the first failure no more blocks are requested, but the loop still stores 0 for
        // the remaining meshes, so the clean-up never reads an unset word.
        const vaddr entries = complete ? level_block(rdram, ctx, 8 * r.shapes) : 0;
        write_u32(rdram, table + 4 * mesh, entries);
        if (entries == 0) {
            complete = false;
            continue;
        }
        // A zero address marks a shape as not loaded, so new entries must start cleared.
        fn::bzero(rdram, ctx, into(entries), static_cast<int32_t>(8 * r.shapes));
    }
    if (!complete) {
        for (uint32_t mesh = 0; mesh < r.meshes; mesh++) {
            const vaddr entries = read_u32(rdram, table + 4 * mesh);
            if (entries != 0) heap::free(rdram, ctx, entries);
        }
        heap::free(rdram, ctx, table);
        return false;
    }
    // Stored last, so char_morph_cache_age never meets a half-built table.
    write_u32(rdram, slot, table);
    return true;
}

// The shape's vertices, loaded when missing; 0 when the load fails.
vaddr shape(uint8_t* rdram, recomp_context* ctx, const Row& r, uint32_t mesh, uint32_t s) {
    const vaddr entry = cache_entry(rdram, r.index, mesh, s);
    if (read_u32(rdram, entry) == 0) {
        // A failed load leaves 0 in the entry, so the next request tries again.
        const vaddr loaded = U32(fn::asset_load(rdram, ctx, nullptr, 4u, m::asset_group, r.index, mesh, s));
        write_u32(rdram, entry, loaded);
    }
    return read_u32(rdram, entry);
}

float coordinate(uint8_t* rdram, vaddr v, uint32_t k) { return static_cast<float>(read_s16(rdram, v + 2 * k)); }

} // namespace

namespace {

// Returns 0 when the shape was written or had already settled, and -1 when no row, buffer, model
// or memory was available. Meshes handled before a failed load keep their new positions.
int32_t morph_update(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t target = static_cast<uint8_t>(ctx->r4);
    const int32_t ticks = S32(ctx->r5);
    const vaddr c = character_of_slot(U32(ctx->r6));
    const uint32_t model = U32(fn::char_list_selected(rdram, ctx, ptr(c)));
    // An index of set_rows means not found; the search stops at the first match.
    Row r{m::set_rows, 0, 0, 0};
    for (uint32_t i = 0; i < m::set_rows && r.index == m::set_rows; i++) {
        if (read_u8(rdram, m::sets + 8 * i) == model) r = {i, model, read_u8(rdram, m::sets + 8 * i + 1), 0};
    }
    if (r.index == m::set_rows) return -1;
    r.meshes = read_u16(rdram, m::mesh_counts + 2 * model);
    const vaddr state = read_u32(rdram, c + morph_state);
    const vaddr buffer = read_u32(rdram, c + vertex_buffers + 4 * (read_u8(rdram, frame_parity) & 1));
    const bool loaded = read_u32(rdram, m::loaded_models + 4 * model) != 0;
    const bool changed = target != read_u8(rdram, state + m::destination);
    // Without vertices to write, such a character still has its blend timed. writes_left is
    // refilled so the shape is written once a buffer and model are there.
    if (read_u8(rdram, c + model_only) != 0 && (buffer == 0 || !loaded)) {
        if (changed) {
            start_blend(rdram, state, target, ticks);
        } else {
            advance(rdram, state);
            write_u8(rdram, state + m::writes_left, m::writes_after_end);
        }
        return -1;
    }
    if (!loaded || buffer == 0) return -1;
    if (!changed && read_u8(rdram, state + m::writes_left) == 0) {
        write_u8(rdram, state + m::source, target);
        return 0;
    }
    if (changed) start_blend(rdram, state, target, ticks);
    // The blend has already been started in the state, so after a failure here a later call with
    // the same target carries on.
    if (!cache_ready(rdram, ctx, r)) {
        return -1;
    }
    advance(rdram, state);
    const float t = read_f32(rdram, state + m::t);
    const uint32_t src_shape = read_u8(rdram, state + m::source), dst_shape = read_u8(rdram, state + m::destination);
    const vaddr firsts = read_u32(rdram, m::first_vertices + 4 * model);
    for (uint32_t mesh = 0; mesh < r.meshes; mesh++) {
        const vaddr to = shape(rdram, ctx, r, mesh, dst_shape);
        if (to == 0) {
            return -1;
        }
        const vaddr from = shape(rdram, ctx, r, mesh, src_shape);
        if (from == 0) {
            // Frees the destination shape too, and clears its entry so that the cache does not
            // keep a freed address.
            const vaddr entry = cache_entry(rdram, r.index, mesh, dst_shape);
            heap::free(rdram, ctx, to);
            write_u32(rdram, entry, 0);
            return -1;
        }
        write_u8(rdram, cache_entry(rdram, r.index, mesh, dst_shape) + 4, m::ages_kept);
        write_u8(rdram, cache_entry(rdram, r.index, mesh, src_shape) + 4, m::ages_kept);
        const vaddr first = buffer + vertex_bytes * read_u32(rdram, firsts + 4 * mesh);
        const uint32_t count = read_u16(rdram, m::sets + 8 * r.index + 2 + 2 * mesh);
        for (uint32_t k = 0; k < count; k++) {
            for (uint32_t axis = 0; axis < 3; axis++) {
                const float a = coordinate(rdram, from + 6 * k, axis), b = coordinate(rdram, to + 6 * k, axis);
                // From 100 to 200 at t = 0.25 this stores 125; fractions are cut towards zero.
                // Source vertices are 6 bytes apart, buffer vertices 16.
                write_u16(rdram, first + vertex_bytes * k + 2 * axis, static_cast<uint16_t>(trunc_w_s((b - a) * t + a)));
            }
        }
        // The graphics hardware reads main memory, so the new positions must leave the CPU's data
        // cache first.
        fn::dcache_writeback_recomp(rdram, ctx, ptr(first), vertex_bytes * count);
    }
    const uint8_t left = read_u8(rdram, state + m::writes_left);
    // Counts down only once t is 1, so the finished shape is written writes_after_end times. This
    // matters because the buffers alternate between frames.
    write_u8(rdram, state + m::writes_left, t == 1.0f ? static_cast<uint8_t>(left - 1) : m::writes_after_end);
    return 0;
}

} // namespace

RECOMP_FUNC void char_morph_update(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = static_cast<gpr>(morph_update(rdram, ctx));
}

// A shape stamped with age 2 drops to 1, then 0, and is freed on the third call unless
// morph_update stamps it again.
RECOMP_FUNC void char_morph_cache_age(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t row = 0; row < m::set_rows; row++) {
        const vaddr table = read_u32(rdram, m::cache + 4 * row);
        if (table == 0) continue;
        const uint32_t model = read_u8(rdram, m::sets + 8 * row);
        const uint32_t meshes = read_u16(rdram, m::mesh_counts + 2 * model), shapes = read_u8(rdram, m::sets + 8 * row + 1);
        for (uint32_t mesh = 0; mesh < meshes; mesh++) {
            for (uint32_t s = 0; s < shapes; s++) {
                const vaddr entry = cache_entry(rdram, row, mesh, s);
                const vaddr loaded = read_u32(rdram, entry);
                if (loaded == 0) continue;
                const uint8_t age = read_u8(rdram, entry + 4);
                if (age != 0) {
                    write_u8(rdram, entry + 4, static_cast<uint8_t>(age - 1));
                } else {
                    // Gives back the vertices alone; the row's tables stay for the next load.
                    heap::free(rdram, ctx, loaded);
                    write_u32(rdram, entry, 0);
                }
            }
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_morph_cache_age, 0x1517ABB0, 0),
    GAME_FUNC(char_morph_update, 0x1517AD00, 0),
};
} // namespace

extern const FunctionTable char_morph_functions = functions;

} // namespace game
