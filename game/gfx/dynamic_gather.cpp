/*
 * Collects the indices of the objects whose bounds overlap a box, as candidates for collision.
 * Objects that are tested for height go into list a, and those that count at any height go into
 * list b; the count of a is the result, and the count of b goes through an optional pointer. The
 * two public routines turn a single point into a box of no width and call col_gather_dynamic_impl.
 * The next and step routines join the same scan halfway, from the registers.
 */
#include "game/gfx/dynamic_gather.h"

#include "game/collision/world.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kit.h"

namespace game {

namespace {

constexpr int32_t lowest_y = -10000;
constexpr int32_t highest_y = 20000;
// Of the four values of these two bits, 0x20 alone means no collision; 0x40 and 0x60 both count at
// any height.
constexpr uint8_t kind_bits = 0x60;
constexpr uint8_t kind_without_collision = 0x20;
constexpr uint8_t kind_any_height = 0x40;

// The state of one scan. The fields are filled by position, both in load and in
// col_gather_dynamic_impl, so their order must not change on its own.
struct Scan {
    int32_t x0, z0;
    vaddr count_b;
    int32_t excluded;
    int32_t x1, z1, y0, y1;
    uint32_t i;
    vaddr record;
    uint32_t a, b, n;

    enum class At { next, step };

    static Scan load(const recomp_context* ctx) {
        return {S32(ctx->r4), S32(ctx->r5), U32(ctx->r6), S32(ctx->r7), S32(ctx->r12), S32(ctx->r13), S32(ctx->r14),
                S32(ctx->r15), U32(ctx->r8), U32(ctx->r9), U32(ctx->r10), U32(ctx->r11), U32(ctx->r24)};
    }

    bool gathered(uint8_t* rdram) const {
        const uint8_t kind = read_u8(rdram, record + dbobj::collision_flags) & kind_bits;
        if (read_u8(rdram, record + dbobj::no_collision) != 0 || kind == kind_without_collision) return false;
        const int32_t x = read_s16(rdram, record + dbobj::pos), z = read_s16(rdram, record + dbobj::pos + 4);
        const int32_t h = read_u16(rdram, record + dbobj::radius);
        // The bounds are strict, so touching edges do not count. An object at x = 100 with radius
        // 30 is met by a point at 129 but not by one at 130.
        if (!(x - h < x1 && x0 < x + h) || !(z - h < z1 && z0 < z + h)) return false;
        if ((kind & kind_any_height) == 0) {
            const int32_t y = read_s16(rdram, record + dbobj::pos + 2), v = read_u16(rdram, record + dbobj::half_height);
            if (!(y - v < y1 && y0 < y + v)) return false;
        }
        // `excluded` is an index plus one, so 0 excludes nothing.
        return static_cast<int32_t>(i) != excluded - 1;
    }

    // The record is tested before the index is compared with n, so a scan must start on an
    // existing record. Entering at step passes over the current record without testing it.
    void run(uint8_t* rdram, recomp_context* ctx, At at) {
        for (;;) {
            if (at == At::next && gathered(rdram)) {
                // Full lists take no more: their room ends where other game
                // data begins.
                const bool any_height = (read_u8(rdram, record + dbobj::collision_flags) & kind_any_height) != 0;
                if (!any_height && a < dynamic_ids_a_room) write_u16(rdram, dynamic_ids_a + 2 * a++, static_cast<uint16_t>(i));
                if (any_height && b < dynamic_ids_b_room) write_u16(rdram, dynamic_ids_b + 2 * b++, static_cast<uint16_t>(i));
            }
            // Index and record address move together; the lists store the index as a halfword.
            i++;
            record += dbobj::size;
            if (i >= n) break;
            at = At::next;
        }
        if (count_b != 0) write_u32(rdram, count_b, b);
        ctx->r2 = a;
    }
};

void scan_entry(uint8_t* rdram, recomp_context* ctx, Scan::At at) {
    Scan s = Scan::load(ctx);
    s.run(rdram, ctx, at);
}

} // namespace

RECOMP_FUNC void gather_early_return(uint8_t* rdram, recomp_context* ctx) {}

// Both counts are set to 0 first, so an empty table gives a complete answer without a scan. This
// early return is also what keeps Scan::run from reading a record that does not exist.
RECOMP_FUNC void col_gather_dynamic_impl(uint8_t* rdram, recomp_context* ctx) {
    const vaddr count_b = U32(ctx->r6);
    ctx->r2 = 0;
    if (count_b != 0) write_u32(rdram, count_b, 0);
    const uint32_t n = read_u32(rdram, dbobj_count);
    if (n == 0) {
        fn::gather_early_return(rdram, ctx);
        return;
    }
    Scan s{S32(ctx->r4), S32(ctx->r5), count_b, S32(ctx->r7),
           static_cast<int32_t>(arg_word(rdram, ctx, 4)), static_cast<int32_t>(arg_word(rdram, ctx, 5)),
           static_cast<int32_t>(arg_word(rdram, ctx, 6)), static_cast<int32_t>(arg_word(rdram, ctx, 7)),
           0, read_u32(rdram, dbobjs), 0, 0, n};
    s.run(rdram, ctx, Scan::At::next);
}

RECOMP_FUNC void col_gather_dynamic_next(uint8_t* rdram, recomp_context* ctx) { scan_entry(rdram, ctx, Scan::At::next); }
RECOMP_FUNC void col_gather_dynamic_step(uint8_t* rdram, recomp_context* ctx) { scan_entry(rdram, ctx, Scan::At::step); }

// Finds objects at a point that reach below height y. With y = 451, an object at 500 with half
// height 50 counts, since 450 is below 451; with y = 450 it does not.
RECOMP_FUNC void col_gather_dynamic(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), z = U32(ctx->r5), count_b = U32(ctx->r6), y = U32(ctx->r7);
    fn::col_gather_dynamic_impl(rdram, ctx, x, z, into(count_b), 0u, x, z, static_cast<uint32_t>(lowest_y), y);
}

// Takes the whole range of heights and uses the fourth argument for the object to leave out, again
// as index plus one.
RECOMP_FUNC void col_gather_dynamic_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), z = U32(ctx->r5), count_b = U32(ctx->r6), excluded = U32(ctx->r7);
    fn::col_gather_dynamic_impl(rdram, ctx, x, z, into(count_b), excluded, x, z, static_cast<uint32_t>(lowest_y),
                                static_cast<uint32_t>(highest_y));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(gather_early_return, 0x150A64C0, 0),
    GAME_FUNC(col_gather_dynamic, 0x150A64C8, 0),
    GAME_FUNC(col_gather_dynamic_all, 0x150A6500, 0),
    GAME_FUNC(col_gather_dynamic_impl, 0x150A6568, 0),
    GAME_FUNC(col_gather_dynamic_next, 0x150A6628, 0),
    GAME_FUNC(col_gather_dynamic_step, 0x150A66FC, 0),
};
} // namespace

extern const FunctionTable dynamic_gather_functions = functions;

} // namespace game
