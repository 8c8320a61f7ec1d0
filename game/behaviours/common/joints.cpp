/*
 * Turns points given relative to a joint's matrix into world positions, for character joints and
 * for things attached to characters. One global byte says whether joint matrices are fixed point
 * or float, and the joint routines branch on it. The attachment path first picks a matrix source,
 * then either transforms the points itself or hands them to joint_points_to_world. Inputs arrive
 * in registers and argument words; points go to guest memory, and r2 carries a success flag or a
 * character address.
 */
#include "game/behaviours/common/joints.h"

#include "game/behaviours/common/external_routines.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/chardraw/attachments.h"

namespace game {

namespace chr = character_record;

namespace {

bool joints_are_fixed(uint8_t* rdram) { return read_u8(rdram, char_matrices_fixed) != 0; }

// Null and an all-zero vector both mean the joint's own origin. The null test comes first, so
// address 0 is not read as a vector.
bool is_zero_offset(uint8_t* rdram, vaddr offset) {
    return offset == 0 || (read_f32(rdram, offset) == 0.0f && read_f32(rdram, offset + 4) == 0.0f &&
                           read_f32(rdram, offset + 8) == 0.0f);
}

void transform(uint8_t* rdram, recomp_context* ctx, vaddr float_matrix, vaddr offset, vaddr out) {
    fn::mtx_xform_point(rdram, ctx, ptr(float_matrix), read_f32(rdram, offset), read_f32(rdram, offset + 4),
                        read_f32(rdram, offset + 8), into(out), into(out + 4), into(out + 8));
}

bool has_joints(uint8_t* rdram, vaddr c) { return c != 0 && load(rdram, c, chr::joints) != 0; }

} // namespace

RECOMP_FUNC void joint_translation(uint8_t* rdram, recomp_context* ctx) {
    // A matrix takes 64 bytes, so joint 3 starts 192 bytes into the array.
    const vaddr m = U32(ctx->r4) + 64 * U32(ctx->r5), out = U32(ctx->r6);
    if (!joints_are_fixed(rdram)) {
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, out + 4 * i, read_u32(rdram, m + 0x30 + 4 * i));
        return;
    }
    for (uint32_t i = 0; i < 3; i++) {
        // Fixed-point matrices keep the integer halves first and the fractions 0x20 bytes later,
        // so the translation is split between 0x18 and 0x38. The high half is signed, the low one
        // unsigned: -2 and 0x8000 give (-131072 + 32768) / 65536 = -1.5.
        const float whole = static_cast<float>(int32_t{read_s16(rdram, m + 0x18 + 2 * i)} * 65536);
        const float fraction = static_cast<float>(read_u16(rdram, m + 0x38 + 2 * i));
        write_f32(rdram, out + 4 * i, (whole + fraction) * 0x1p-16f);
    }
}

RECOMP_FUNC void joint_point_to_world(uint8_t* rdram, recomp_context* ctx) {
    const vaddr offset = U32(ctx->r4), out = U32(ctx->r5), m = U32(ctx->r6);
    // The marker tells how far the call has got: 7 and 8 surround the origin shortcut, 3 and 4 the
    // fixed-point path, 5 and 6 the float path. It is back at 0 on return.
    auto mark = [&](uint32_t step) { write_u32(rdram, joint_debug_step::mark, step); };
    mark(1);
    if (is_zero_offset(rdram, offset)) {
        mark(7);
        fn::joint_translation(rdram, ctx, ptr(m), 0, into(out));
        mark(8);
        mark(0);
        return;
    }
    mark(2);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, joint_debug_step::offset + 4 * i, read_u32(rdram, offset + 4 * i));
    write_u32(rdram, joint_debug_step::matrix, m);
    if (joints_are_fixed(rdram)) {
        mark(3);
        StackFrame frame(rdram, ctx, 0x58);
        const vaddr local = frame.at(0x18);
        fn::util_mtx_fixed_to_float(rdram, ctx, into(local), ptr(m));
        transform(rdram, ctx, local, offset, out);
        mark(4);
    } else {
        mark(5);
        transform(rdram, ctx, m, offset, out);
        mark(6);
    }
    mark(0);
}

RECOMP_FUNC void joint_points_to_world(uint8_t* rdram, recomp_context* ctx) {
    const vaddr offsets = U32(ctx->r4), outputs = U32(ctx->r5), m = U32(ctx->r6);
    const int32_t count = S32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x58);
    // Converted once for the whole batch. m is kept as given, because joint_translation tests the
    // format itself and needs the unconverted matrix.
    vaddr float_matrix = m;
    if (joints_are_fixed(rdram)) {
        float_matrix = frame.at(0x18);
        fn::util_mtx_fixed_to_float(rdram, ctx, into(float_matrix), ptr(m));
    }
    for (int32_t i = 0; i < count; i++) {
        const vaddr offset = read_u32(rdram, offsets + 4 * U32(i)), out = read_u32(rdram, outputs + 4 * U32(i));
        if (is_zero_offset(rdram, offset)) fn::joint_translation(rdram, ctx, ptr(m), 0, into(out));
        else transform(rdram, ctx, float_matrix, offset, out);
    }
}

namespace {

// The attachment's positions; false when they cannot be written.
bool attachment_positions(uint8_t* rdram, recomp_context* ctx, vaddr c, vaddr attachment, uint32_t model_joint,
                          vaddr offsets, vaddr outputs, int32_t count) {
    if (attachment == 0 || !has_joints(rdram, c)) return false;
    StackFrame frame(rdram, ctx, 0x60);
    const uint32_t parity = read_u8(rdram, frame_parity);
    const vaddr instance = load(rdram, attachment, char_attachment::instance);
    const uint32_t parent_kind = load(rdram, attachment, char_attachment::parent_set);
    const vaddr pair = load(rdram, attachment, char_attachment::matrix_buffer);
    // A matrix array the record names as 0 is no matrix: the game would
    // read joint n of an array at address 0.
    vaddr m = 0;
    // Sources are tried in order: the attachment's own model instance, a parent attachment, a pair
    // of matrices chosen by frame parity, and last the character's joint. model_joint counts in
    // the first case only.
    if (instance != 0) {
        if (load(rdram, instance, model_instance::pose_ready) == 0) return false;
        const vaddr array = load(rdram, instance, model_instance::joint_matrices[parity]);
        if (array != 0) m = array + 64 * model_joint;
    } else if (parent_kind != 0) {
        const vaddr parent = U32(fn::char_find_attachment(rdram, ctx, ptr(c), parent_kind, 0));
        if (parent == 0) return false;
        const vaddr matrix_word = frame.at(0x18), second_word = frame.at(0x1C);
        write_u32(rdram, matrix_word, 0);
        if (fn::attachment_world_matrix(rdram, ctx, ptr(parent), ptr(c), into(matrix_word), into(second_word)) == 0)
            return false;
        m = read_u32(rdram, matrix_word);
        // The null test keeps a missing matrix at 0. Adding the joint's distance to it would give
        // a small non-zero address that the check further down lets through.
        if (m != 0 && load(rdram, parent, char_attachment::instance) != 0)
            m += 64 * load(rdram, attachment, char_attachment::parent_joint);
    } else if (pair != 0) {
        m = pair + 64 * parity;
    } else {
        // Character joints follow the global format flag, so this case goes through the batch
        // call, which tests it, and not through the fixed-point conversion below.
        const vaddr joint = load(rdram, c, chr::joints) + 64 * load(rdram, attachment, char_attachment::joint);
        fn::joint_points_to_world(rdram, ctx, ptr(offsets), ptr(outputs), ptr(joint), count);
        return true;
    }
    if (m == 0) return false;
    // These matrices are always fixed point, whatever the characters' are.
    const vaddr local = frame.at(0x20);
    fn::util_mtx_fixed_to_float(rdram, ctx, into(local), ptr(m));
    for (int32_t i = 0; i < count; i++) {
        transform(rdram, ctx, local, read_u32(rdram, offsets + 4 * U32(i)), read_u32(rdram, outputs + 4 * U32(i)));
    }
    return true;
}

} // namespace

RECOMP_FUNC void char_attachment_world_positions(uint8_t* rdram, recomp_context* ctx) {
    const bool written = attachment_positions(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7),
                                              arg_word(rdram, ctx, 4), S32(arg_word(rdram, ctx, 5)));
    // On 0 none of the outputs has been written, since each failing return comes before the first
    // transform.
    ctx->r2 = written ? 1 : 0;
}

RECOMP_FUNC void char_posed_lookup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & 0xFF;
    const vaddr hint = U32(ctx->r5);
    vaddr found;
    // 0xFF takes the hint as it is, without comparing class or id.
    if (id == 0xFF) {
        found = hint;
    } else if (hint != 0 && load(rdram, hint, chr::class_word) != 0 && load(rdram, hint, chr::id) == id) {
        found = hint;
    } else {
        found = U32(fn::char_lookup(rdram, ctx, id));
    }
    // The joints test covers all three ways of finding a character, so one that exists without
    // joint matrices is reported as 0, just like one not found.
    ctx->r2 = has_joints(rdram, found) ? reg_of(found) : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_translation, 0x15142314, 0),
    GAME_FUNC(char_posed_lookup, 0x15142444, 176),
    GAME_FUNC(joint_point_to_world, 0x15143134, 0),
    GAME_FUNC(joint_points_to_world, 0x15145EA4, 468),
    GAME_FUNC(char_attachment_world_positions, 0x1514654C, 480),
};
} // namespace

extern const FunctionTable joint_functions = functions;

} // namespace game
