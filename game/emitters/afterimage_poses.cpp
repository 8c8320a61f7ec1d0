// The after-image type handlers: pose capture into the two-parity history,
// the spacing pass that pulls a character's stored poses together, the
// buffer release and the ghost draws.

#include "game/chardraw/draw_pass.h"
#include "game/characters/character_record.h"
#include "game/emitters/afterimages.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/characters/character_services.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/gfx/scenery.h"

namespace game {

namespace {

namespace ar = afterimage_record;
namespace ad = afterimage_data;

constexpr vaddr character_records = 0x800CC2D0;
constexpr uint32_t drawn_slots = 25;
constexpr uint32_t char_type = 0x04, char_item_flags = 0x94, char_joints = 0x1D4;
constexpr uint32_t ghost_mode = 4;
// Bytes in one fixed-point matrix: sixteen integer halves, then their sixteen fraction halves from
// +0x20.
constexpr uint32_t matrix = 64;
constexpr uint32_t n = ar::poses;

// This bit picks the half of the history written this frame; the other half holds what the
// previous capture wrote.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, emitters_at::frame_parity) & 1; }

// The joints per pose of a character's record: the type's count, but never
// more than the buffer made at the start holds (a type whose count grew
// since would copy past it).
uint32_t joints_of(uint8_t* rdram, recomp_context* ctx, vaddr record) {
    const vaddr target = load(rdram, record, ar::target);
    const uint32_t j = U32(fn::func_1502DB20(rdram, ctx, uint32_t{read_u8(rdram, target + char_type)}));
    // The buffer was allocated as pose_bytes per joint, so this division gives back the joint
    // count it has room for. With room for 20 joints and a type that now reports 24, the result is
    // 20.
    const uint32_t room = heap::data_size(rdram, load(rdram, record, ar::buffer)) / ar::pose_bytes;
    return j < room ? j : room;
}

// The buffer is ordered by half, then pose, then joint. With 10 joints, pose 2 of half 1 starts 64
// * (10n + 20) bytes in. Capture and drawing must pass the same joint count, or they address
// different matrices.
vaddr slot(uint8_t* rdram, vaddr record, uint32_t half, uint32_t s, uint32_t joints) {
    return load(rdram, record, ar::buffer) + matrix * (half * n * joints + s * joints);
}

// The count stops at n. The captures set it back to 0 when they find no source, and the draw
// handlers draw nothing while it is 0.
void bump_valid(uint8_t* rdram, vaddr record) {
    const uint8_t valid = load(rdram, record, ar::valid);
    if (valid != n) store(rdram, record, ar::valid, valid + 1);
}

// Element e of a fixed matrix: integer half times 65536 plus the fraction half.
float fixed_element(uint8_t* rdram, vaddr m, uint32_t e) {
    // The integer half carries the sign and the fraction is always added: -2 with a fraction of
    // 0x8000 gives -1.5.
    return static_cast<float>(read_s16(rdram, m + 2 * e)) + static_cast<float>(read_u16(rdram, m + 0x20 + 2 * e)) / 65536.0f;
}

// This is alpha * (3 + s) / 8, so later poses are more opaque: an alpha of 255 gives 95 for s = 0
// and 223 for s = 4. Up to s = 5 the result fits a byte at any alpha.
uint8_t ghost_alpha(uint8_t alpha, uint32_t s) { return static_cast<uint8_t>((alpha * 32u * (3 + s)) >> 8); }

} // namespace

RECOMP_FUNC void char_afterimage_capture(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const uint32_t h = parity(rdram), j = joints_of(rdram, ctx, r);
    // Each pose moves down one place on its way from the other half, which drops the oldest, pose
    // 0. Reading one half and writing the other means no copy overwrites a pose still to be read.
    for (uint32_t s = 0; s + 1 < n; s++) {
        fn::bcopy(rdram, ctx, ptr(slot(rdram, r, 1 - h, s + 1, j)), into(slot(rdram, r, h, s, j)), matrix * j);
    }
    const vaddr joints = read_u32(rdram, load(rdram, r, ar::target) + char_joints);
    // Without readable live joints there is no newest pose to add, so the history is declared
    // empty, which also discards the shift just made.
    if (joints == 0 || !in_ram(joints, matrix * j)) {
        store(rdram, r, ar::valid, 0);
        return;
    }
    fn::bcopy(rdram, ctx, ptr(joints), into(slot(rdram, r, h, n - 1, j)), matrix * j);
    bump_valid(rdram, r);
}

RECOMP_FUNC void dbobj_afterimage_capture(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    const uint32_t h = parity(rdram);
    const vaddr target = load(rdram, r, ar::target);
    const vaddr list = read_u32(rdram, read_u32(rdram, ad::drawn_dbobj_list_ref));
    // There is one reference for each parity, and each is followed twice: to the variable, then to
    // the matrix array it points at.
    const vaddr matrices = read_u32(rdram, read_u32(rdram, ad::dbobj_matrix_refs + 4 * h));
    const uint32_t count = read_u16(rdram, ad::drawn_dbobj_count);
    uint32_t index = 0;
    bool drawn = false;
    // Entries are 4 bytes, with the object's index in the first halfword. The target is an
    // address, so each index is turned into one to compare. The range test ends the walk if the
    // list runs out of memory.
    for (uint32_t i = 0; i < count && in_ram(list + 4 * i, 4); i++) {
        index = read_u16(rdram, list + 4 * i);
        if (read_u32(rdram, dbobjs) + dbobj::size * index == target) {
            drawn = true;
            break;
        }
    }
    // The matrix is found by object index, not by place in the list. A target that is not on the
    // drawn list has its history emptied, so its ghosts stop at once.
    if (!drawn || !in_ram(matrices + matrix * index, matrix)) {
        store(rdram, r, ar::valid, 0);
        return;
    }
    // The same shift as for characters with one matrix per pose; the last slot takes the live
    // matrix instead of a stored one.
    for (uint32_t s = 0; s < n; s++) {
        const vaddr from = s == n - 1 ? matrices + matrix * index : slot(rdram, r, 1 - h, s + 1, 1);
        fn::bcopy(rdram, ctx, ptr(from), into(slot(rdram, r, h, s, 1)), matrix);
    }
    bump_valid(rdram, r);
}

RECOMP_FUNC void afterimage_spacing_clamp(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t list = U32(ctx->r4);
    if (list > 1) return;
    StackFrame frame(rdram, ctx, 32);
    const uint32_t h = parity(rdram);
    uint32_t steps = 0;
    for (vaddr r = read_u32(rdram, ad::lists + 4 * list); r != 0 && steps < 4096; r = load(rdram, r, ar::next), steps++) {
        // A spacing of 0 means the poses are left as far apart as they are.
        if (load(rdram, r, ar::spacing) == 0 || load(rdram, r, ar::type) != ar::character) continue;
        const uint32_t j = joints_of(rdram, ctx, r);
        const float m = static_cast<float>(load(rdram, r, ar::spacing));
        const uint32_t valid = load(rdram, r, ar::valid) <= n ? load(rdram, r, ar::valid) : n;
        // The walk goes from the highest pose down because each pose is measured against its
        // neighbour s + 1, which must already be in its final place. Going upwards would measure
        // against positions that still change.
        for (int32_t s = static_cast<int32_t>(valid) - 1; s >= 0; s--) {
            vaddr ref = 0;
            if (s == static_cast<int32_t>(valid) - 1) {
                // The first pose of the walk has no stored neighbour above it, so the character's
                // live joints serve as its reference.
                ref = read_u32(rdram, load(rdram, r, ar::target) + char_joints);
                if (ref == 0 || !in_ram(ref, matrix * j)) {
                    store(rdram, r, ar::valid, 0);
                    break;
                }
            } else {
                ref = slot(rdram, r, h, static_cast<uint32_t>(s) + 1, j);
            }
            const vaddr pose = slot(rdram, r, h, static_cast<uint32_t>(s), j);
            // Elements 12 to 14 are the matrix's translation. Only the first joint is measured,
            // and its distance decides for the whole pose.
            auto apart = [&](uint32_t e) { return fixed_element(rdram, pose, e) - fixed_element(rdram, ref, e); };
            const float d = fast_vec3_length_of(rdram, ctx, {apart(12), apart(13), apart(14)});
            // Past this test d is greater than a non-zero spacing, so the division below is sound.
            if (!(d > m)) continue;
            const float k = m / d;
            // Every joint closes in on the same joint of the reference by the same factor. With a
            // spacing of 30 and a distance of 120, k is 0.25, and a joint 100 away on an axis ends
            // 25 away. Rotation is not touched.
            for (uint32_t q = 0; q < j; q++) {
                const vaddr p = pose + matrix * q, o = ref + matrix * q;
                for (uint32_t e = 12; e < 15; e++) {
                    const float to = fixed_element(rdram, o, e);
                    const float moved = to + (fixed_element(rdram, p, e) - to) * k;
                    // The position is cut to a whole number towards zero and its fraction cleared,
                    // so 12.75 becomes 12 and -12.75 becomes -12.
                    write_u16(rdram, p + 2 * e, static_cast<uint16_t>(trunc_w_s(moved)));
                    write_u16(rdram, p + 0x20 + 2 * e, 0);
                }
            }
        }
    }
}

// A display list of this frame may still read the poses: the heap lets the
// buffer go at its next ageing. The two release handlers have this body
// each, so replacing one leaves the other as it is.
namespace {
// Only the buffer's tag changes; the record in r4 stays allocated, and afterimage_list_update
// frees it after its release handler returns.
void retire_buffer(uint8_t* rdram, recomp_context* ctx) {
    heap::set_tag(rdram, ctx, load(rdram, U32(ctx->r4), ar::buffer), heap::Owner::one_frame);
}
} // namespace

RECOMP_FUNC void afterimage_buffer_retire(uint8_t* rdram, recomp_context* ctx) { retire_buffer(rdram, ctx); }

RECOMP_FUNC void afterimage_buffer_retire_alt(uint8_t* rdram, recomp_context* ctx) { retire_buffer(rdram, ctx); }

RECOMP_FUNC void char_afterimage_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr r = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    // Set first so that the early return gives back the display list as it came.
    ctx->r2 = reg_of(dl);
    const uint32_t valid = load(rdram, r, ar::valid);
    if (valid == 0) return;
    const vaddr c = load(rdram, r, ar::target);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr index = frame.at(0x18);
    const uint32_t entry = U32(fn::char_list_current(rdram, ctx, ptr(c), into(index)));
    fn::char_type_ensure_loaded(rdram, ctx, into(c), entry, read_u32(rdram, index), 1u);
    const uint32_t j = joints_of(rdram, ctx, r);
    // Only the 25 drawn slots, never the scratch record or anything else.
    if (c < character_records || (c - character_records) / character_record::size >= drawn_slots) {
        ctx->r2 = reg_of(dl);
        return;
    }
    const uint32_t slot_no = (c - character_records) / character_record::size;
    // The ghosts are drawn with the record's own word in the character's item flags. The saved
    // word must go back after the loop, so the code between must not return early.
    const uint32_t saved = read_u32(rdram, c + char_item_flags);
    write_u32(rdram, c + char_item_flags, load(rdram, r, ar::draw_word));
    const uint32_t h = parity(rdram);
    const uint8_t alpha = load(rdram, r, ar::alpha);
    for (uint32_t s = 0; s < valid && s < n; s++) {
        // The pose and its alpha reach the character drawing through these two globals, not as
        // arguments, so both must be set before each call.
        write_u32(rdram, draw_pass_data::afterimage_matrices, slot(rdram, r, h, s, j));
        write_u8(rdram, draw_pass_data::afterimage_alpha, ghost_alpha(alpha, s));
        dl = U32(fn::char_draw_in_view(rdram, ctx, into(dl), slot_no, view, ghost_mode, 1u));
    }
    write_u32(rdram, c + char_item_flags, saved);
    ctx->r2 = reg_of(dl);
}

RECOMP_FUNC void dbobj_afterimage_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr r = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    ctx->r2 = reg_of(dl);
    const uint32_t valid = load(rdram, r, ar::valid);
    if (valid == 0) return;
    const vaddr o = load(rdram, r, ar::target);
    StackFrame frame(rdram, ctx, 0x20);
    // The object's opacity is borrowed for each ghost and restored after the loop. Unlike a
    // character's, the pose matrix is passed straight to the draw call.
    const uint8_t saved = read_u8(rdram, o + dbobj::opacity);
    const uint32_t h = parity(rdram);
    const uint8_t alpha = load(rdram, r, ar::alpha);
    for (uint32_t s = 0; s < valid && s < n; s++) {
        write_u8(rdram, o + dbobj::opacity, ghost_alpha(alpha, s));
        dl = U32(fn::dbobj_draw(rdram, ctx, into(dl), ptr(o), ptr(slot(rdram, r, h, s, 1)), view, 0u, 0u));
    }
    write_u8(rdram, o + dbobj::opacity, saved);
    ctx->r2 = reg_of(dl);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_afterimage_capture, 0x15188E48, 316),
    GAME_FUNC(dbobj_afterimage_capture, 0x15188F84, 404),
    GAME_FUNC(afterimage_spacing_clamp, 0x15189118, 1164),
    GAME_FUNC(afterimage_buffer_retire, 0x151895A4, 40),
    GAME_FUNC(afterimage_buffer_retire_alt, 0x151895CC, 40),
    GAME_FUNC(char_afterimage_draw, 0x151895F4, 432),
    GAME_FUNC(dbobj_afterimage_draw, 0x151897A4, 284),
};
} // namespace

extern const FunctionTable afterimage_pose_functions = functions;

} // namespace game
