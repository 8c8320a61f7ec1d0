// Character expressions: requests, the base a timed one returns to, and
// what an expression record puts on the face.
#include "game/characters/char_type_info.h"
#include "game/characters/character_record.h"
#include "game/characters/expressions.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"

namespace game {

namespace {

namespace cr = character_record;
namespace er = expression_record;
using namespace expression_data;

// The expression count of this type is taken from its own records and not from those of the
// selected type.
constexpr uint8_t shared_count_type = 150;

// Records and attachments are looked up by this type, which may differ from the type field of the
// character.
uint32_t selected_type(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return U32(fn::char_list_selected(rdram, ctx, ptr(c))) & 0xFF;
}

// The record array of a type and its entry count (0 without one).
struct Records {
    vaddr array;
    uint32_t count;
};
// Both the address of the array and its size in bytes are found through the type's info. The count
// is the size divided by the record size, so an incomplete record at the end is not counted.
Records records_of(uint8_t* rdram, uint32_t type) {
    const vaddr info = char_type_info_of(rdram, type);
    if (info == 0) return {0, 0};
    const vaddr array = read_u32(rdram, info + records_before_info);
    if (array == 0) return {0, 0};
    return {array, read_u32(rdram, info + size_before_info) / er::size};
}

// Gives the address of record n, or 0 for a character without a type, a type without records, or a
// number past the end. Callers have to test for 0.
vaddr record_of(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t n) {
    if (load(rdram, c, cr::type) == cr::no_type) return 0;
    const Records r = records_of(rdram, selected_type(rdram, ctx, c));
    return n < r.count ? r.array + er::size * n : 0;
}

// The list of attach sets belongs to selected type 0; other types get none.
vaddr attach_list(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    return selected_type(rdram, ctx, c) == 0 ? attach_sets : 0;
}

// Takes off the attachments of the current expression's attach set.
void remove_current_set(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // Reads the expression still stored in the character, so this must run before a new number is
    // written. Otherwise the old attachments would stay on.
    const vaddr r = record_of(rdram, ctx, c, load(rdram, c, cr::expression));
    const vaddr list = attach_list(rdram, ctx, c);
    if (r == 0 || list == 0) return;
    const uint8_t n = load(rdram, r, er::attach_set);
    // Sets are numbered from 1 and 0 means none, so set 1 is byte 0 of the list.
    if (n == 0 || n > attach_set_count) return;
    fn::char_remove_attachments(rdram, ctx, ptr(c), uint32_t{read_u8(rdram, list + n - 1)});
}

void apply(uint8_t* rdram, recomp_context* ctx, vaddr c, uint8_t timer) {
    fn::char_expression_apply(rdram, ctx, into(c), uint32_t{timer});
}

} // namespace

// Requests expression r5 with priority r6 and time r7. The fifth argument is the face frame timer,
// where 0 leaves it to the record.
RECOMP_FUNC void char_set_expression(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t e = static_cast<uint8_t>(U32(ctx->r5)), p = static_cast<uint8_t>(U32(ctx->r6));
    const uint16_t t = static_cast<uint16_t>(U32(ctx->r7));
    const uint8_t f = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint8_t current = load(rdram, c, cr::expression), priority = load(rdram, c, cr::expression_mode);
    const uint16_t left = load(rdram, c, cr::expression_time);
    // Repeating the same request changes nothing, so attachments are not taken off and put on
    // again.
    if (e == current && p == priority && t == left) return;
    StackFrame frame(rdram, ctx, 0x20);
    // A timed expression holds out against requests of equal or lower priority. With priority 2
    // and time left, a different expression at 2 is refused and one at 3 gets through. The base
    // expression, a time of 0, or a new time for the same expression does not block.
    if (p != forced && current != load(rdram, c, cr::base_expression) && e != current && left != 0 && p <= priority) return;
    // Checked before the old set is removed, so a number out of range leaves the face as it was.
    if (e >= U32(fn::char_expression_count(rdram, ctx, ptr(c)))) return;
    remove_current_set(rdram, ctx, c);
    store(rdram, c, cr::expression, e);
    store(rdram, c, cr::expression_time, t);
    store(rdram, c, cr::expression_mode, p);
    apply(rdram, ctx, c, f);
}

RECOMP_FUNC void char_expression_apply(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t f = static_cast<uint8_t>(U32(ctx->r5));
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr r = record_of(rdram, ctx, c, load(rdram, c, cr::expression));
    // A missing record leaves the face unchanged, although the caller has already stored the new
    // number.
    if (r == 0) return;
    // The face attach tests the set number and the list itself.
    fn::char_face_attach(rdram, ctx, into(c), uint32_t{load(rdram, r, er::attach_set)}, uint32_t{load(rdram, r, er::attach_scale)});
    // The timer restarts only with a new face frame, so two expressions that share a frame do not
    // disturb it.
    if (load(rdram, r, er::face_frame) != load(rdram, c, cr::face_frame)) {
        store(rdram, c, cr::face_frame, load(rdram, r, er::face_frame));
        store(rdram, c, cr::face_frame_timer, f != 0 ? f : load(rdram, r, er::face_timer));
    }
    // The offset of 10 marks an eye shape as set by an expression. char_reset_expression looks for
    // it to release the eyes, and char_face_parts_select takes it off again.
    store(rdram, c, cr::eye_a, static_cast<uint8_t>(load(rdram, r, er::eye_a) + 10));
    store(rdram, c, cr::eye_b, static_cast<uint8_t>(load(rdram, r, er::eye_b) + 10));
    // The fallback values come from the character's own type, while the record belongs to the
    // selected one.
    const vaddr info = char_type_info_of(rdram, load(rdram, c, cr::type));
    const auto face = [&](RecordField<uint8_t> own, RecordField<uint8_t> fallback) -> uint8_t {
        const uint8_t v = load(rdram, r, own);
        // A 0 in the record means that the type's default applies; without type info it stays 0.
        return v != 0 || info == 0 ? v : load(rdram, info, fallback);
    };
    store(rdram, c, cr::face_a, face(er::face_a, char_type_info::face_a));
    store(rdram, c, cr::face_b, face(er::face_b, char_type_info::face_b));
}

RECOMP_FUNC void char_reset_expression(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // Forced, so the priority of a running expression cannot hold it back.
    fn::char_set_expression(rdram, ctx, into(c), uint32_t{load(rdram, c, cr::base_expression)}, uint32_t{forced},
                            0xFFFFu, 10u);
    // With mode and time back at 0, the next valid request is accepted whatever its priority.
    store(rdram, c, cr::expression_mode, 0);
    store(rdram, c, cr::expression_time, 0);
    // Values from 10 up come from an expression, so the eye and its lid are released together.
    // Smaller values were set elsewhere and are kept.
    if (load(rdram, c, cr::eye_a) >= 10) {
        store(rdram, c, cr::eye_a, 0);
        store(rdram, c, cr::eyelid_a, 0);
    }
    if (load(rdram, c, cr::eye_b) >= 10) {
        store(rdram, c, cr::eye_b, 0);
        store(rdram, c, cr::eyelid_b, 0);
    }
}

RECOMP_FUNC void char_set_base_expression(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t e = static_cast<uint8_t>(U32(ctx->r5));
    // Setting the same base again must not cut short a timed expression that is running.
    if (e == load(rdram, c, cr::base_expression)) return;
    store(rdram, c, cr::base_expression, e);
    fn::char_reset_expression(rdram, ctx, into(c));
}

RECOMP_FUNC void char_clear_base_expression(uint8_t* rdram, recomp_context* ctx) {
    // Changes just the number. The expression on the face stays until something else replaces it.
    store(rdram, U32(ctx->r4), cr::base_expression, 0);
}

// Puts an expression on without comparing priorities. The stored time and mode are not touched, so
// they carry on from the expression before.
RECOMP_FUNC void char_expression_force(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t e = static_cast<uint8_t>(U32(ctx->r5)), f = static_cast<uint8_t>(U32(ctx->r6));
    StackFrame frame(rdram, ctx, 0x20);
    if (e >= U32(fn::char_expression_count(rdram, ctx, ptr(c)))) return;
    remove_current_set(rdram, ctx, c);
    store(rdram, c, cr::expression, e);
    apply(rdram, ctx, c, f);
    const vaddr r = record_of(rdram, ctx, c, e);
    // Set here even when the face frame did not change, a case in which char_expression_apply
    // leaves the timer alone.
    store(rdram, c, cr::face_frame_timer, f != 0 ? f : r != 0 ? load(rdram, r, er::face_timer) : uint8_t{0});
}

RECOMP_FUNC void char_expression_record(uint8_t* rdram, recomp_context* ctx) {
    // The number is passed on at full width, so a large one fails the range test and gives 0.
    ctx->r2 = reg_of(record_of(rdram, ctx, U32(ctx->r4), U32(ctx->r5)));
}

RECOMP_FUNC void char_expression_count(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    ctx->r2 = type == cr::no_type
                  ? 0
                  : records_of(rdram, type == shared_count_type ? type : selected_type(rdram, ctx, c)).count;
}

RECOMP_FUNC void char_expression_attach_sets(uint8_t* rdram, recomp_context* ctx) {
    const vaddr count_out = U32(ctx->r5);
    const vaddr list = attach_list(rdram, ctx, U32(ctx->r4));
    // The count agrees with the list: without a list it is 0, and a caller that does not need it
    // may pass a null address.
    if (count_out != 0) write_u32(rdram, count_out, list != 0 ? attach_set_count : 0);
    ctx->r2 = reg_of(list);
}

RECOMP_FUNC void char_expression_is_idle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    uint32_t idle;
    // A character without life is not idle, even when it shows its base expression.
    if (load(rdram, c, cr::life) == 0) {
        idle = 0;
    } else if (load(rdram, c, cr::expression) == load(rdram, c, cr::base_expression)) {
        idle = 1;
    } else {
        const uint32_t v = selected_type(rdram, ctx, c);
        // Away from the base expression, selected type 0 is idle in expression 21 alone, type 82
        // in whichever it shows, and other types not at all.
        idle = v == 0 ? load(rdram, c, cr::expression) == 21 : v == 82;
    }
    ctx->r2 = idle;
}

RECOMP_FUNC void char_face_parts_select(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    if (type != 15 && type != 70 && type != 76) return;
    // Brings both ranges of eye values to one mesh number. From 10 up, 15 gives 0, 11 gives 1 and
    // the rest 2. Below 10, 0 gives 1, 1 gives 2 and the rest stay as they are.
    const auto mesh = [](uint8_t shape) -> uint32_t {
        if (shape >= 10) {
            const uint32_t s = shape - 10u;
            return s == 5 ? 0 : s == 1 ? 1 : 2;
        }
        return shape == 0 ? 1 : shape == 1 ? 2 : shape;
    };
    const auto bit = [](uint32_t k, uint32_t if0, uint32_t if1, uint32_t other) { return k == 0 ? if0 : k == 1 ? if1 : other; };
    // Sets bits 1 to 6, then clears one for each eye: 2, 3 or 4 for the first and 1, 5 or 6 for
    // the second. Eye values 15 and 0 clear bits 3 and 6, which leaves 0x36 of the 0x7E. Other
    // part flags are kept.
    uint32_t mask = load(rdram, c, cr::part_flags) | 0x7E;
    mask &= ~(1u << bit(mesh(load(rdram, c, cr::eye_a)), 3, 4, 2));
    mask &= ~(1u << bit(mesh(load(rdram, c, cr::eye_b)), 5, 6, 1));
    store(rdram, c, cr::part_flags, mask);
}

// contract: 2 words -> none
RECOMP_FUNC void empty_char_hook(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_face_parts_select, 0x1507E3C0, 0),
    GAME_FUNC(char_expression_force, 0x1507E500, 0),
    GAME_FUNC(char_expression_apply, 0x1507E5C8, 0),
    GAME_FUNC(char_expression_is_idle, 0x1507E6B8, 0),
    GAME_FUNC(char_set_expression, 0x1507E7E4, 0),
    GAME_FUNC(char_expression_record, 0x1507E908, 0),
    GAME_FUNC(char_expression_count, 0x1507E968, 0),
    GAME_FUNC(empty_char_hook, 0x1507E9E8, 0),
    GAME_FUNC(char_expression_attach_sets, 0x1507E9F8, 0),
    GAME_FUNC(char_reset_expression, 0x1507EABC, 0),
    GAME_FUNC(char_clear_base_expression, 0x1507EB2C, 0),
    GAME_FUNC(char_set_base_expression, 0x1507EB4C, 0),
};
} // namespace

extern const FunctionTable expression_functions = functions;

} // namespace game
