// Attachments once a frame: their owners, handlers and lifetimes, the
// matrix each is drawn with, and their display-list commands.
#include <optional>

#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/model_assets.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/reflections.h"
#include "game/framework/state_resets.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "game/kernel/segment_library.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/lights/lights.h"

namespace game {

using namespace attachment_data;
namespace ca = char_attachment;
namespace cr = character_record;
namespace mi = model_instance;

namespace {

// Turns a 16-bit angle into degrees. The spin field is signed, so 16384 gives 90 degrees and
// -16384 gives -90.
constexpr float spin_degrees = 0.0054931640625f;  // 360 / 65536
// A 4x4 matrix takes 64 bytes both as floats and in the fixed-point form the display list reads,
// so this one stride serves both.
constexpr uint32_t matrix_bytes = 64;
constexpr uint32_t max_views = 4;

// Picks one half of the doubled data: matrix buffers, instance matrices, vertices and light state.
// The update writes the half that the draw of the same frame reads, so both must see the same
// parity.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

// A record keeps its owner's id and not an address, so the owner is looked up again on each use.
// Callers treat 0 as an owner that is gone.
vaddr owner_of(uint8_t* rdram, recomp_context* ctx, vaddr r) {
    return U32(fn::char_lookup(rdram, ctx, U32(load(rdram, r, ca::owner_id))));
}

// Does not test the joint array for 0; a caller must know that the owner has one before it reads
// through the result.
vaddr joint_matrix(uint8_t* rdram, vaddr owner, uint32_t joint) {
    return load(rdram, owner, cr::joints) + matrix_bytes * joint;
}

// Rows 0-2 of the matrix at `m`, each measured by fast_vec3_length and
// divided by its length, or with a scale multiplied by scale / length
// (a row of length 0 stays 0); their fourth elements 0, the translation
// kept and the last element 1.
FloatMatrix rows_to_length(uint8_t* rdram, recomp_context* ctx, vaddr m, std::optional<float> scale = std::nullopt) {
    FloatMatrix out = read_float_matrix(rdram, m);
    for (int row = 0; row < 3; row++) {
        // The length is taken from the matrix in memory while the copy in `out` is changed, so
        // rewriting a row does not disturb its own measurement.
        const float l = fn::fast_vec3_length(rdram, ctx, ptr(m + 16 * U32(row)));
        for (int col = 0; col < 3; col++) {
            float& v = out.at(row, col);
            // A row (0, 0, 2) becomes (0, 0, 1) without a scale and (0, 0, 3) with scale 3, since
            // 2 * (3 / 2) = 3. The test for 0 keeps a collapsed row from being divided by zero.
            v = l == 0.0f ? 0.0f : scale ? v * (*scale / l) : v / l;
        }
        out.at(row, 3) = 0.0f;
    }
    out.at(3, 3) = 1.0f;
    return out;
}

// The frame matrix F of a record with a matrix buffer, from its base B, in
// the float scratch `work` (three matrices); returns the address holding F.
vaddr frame_matrix(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr base, vaddr work) {
    // These three matrices fill bytes 0 to 191 of the scratch. A base converted from a parent lies
    // at byte 256 of the same scratch, so writing them leaves it intact.
    const vaddr n = work, l = work + matrix_bytes, f = work + 2 * matrix_bytes;
    const float scale = load(rdram, r, ca::scale);
    const vaddr offset = load(rdram, r, ca::offset);
    // The offset block holds six floats: translation in words 0 to 2, angles in words 3 to 5. With
    // an offset the rows of the base are brought to length 1 first, so the size comes from the
    // record's own scale and not from the joint's. This path returns before matrix mode and spin
    // are looked at.
    if (offset != 0) {
        write_float_matrix(rdram, n, rows_to_length(rdram, ctx, base));
        fn::mtx_rotate_scale(rdram, ctx, into(l), read_f32(rdram, offset + 12), read_f32(rdram, offset + 16),
                             read_f32(rdram, offset + 20), scale, scale, scale);
        for (int row = 0; row < 3; row++) write_f32(rdram, l + 16 * row + 12, 0.0f);
        // The translation is copied as raw words, because the block already holds float bit
        // patterns.
        for (int i = 0; i < 3; i++) write_u32(rdram, l + 48 + 4 * i, read_u32(rdram, offset + 4 * i));
        write_f32(rdram, l + 60, 1.0f);
        // The record's own transform is the first operand and the joint's the second, as in the
        // spin case below. Swapping them would apply the offset in the wrong space.
        fn::mtx_mul(rdram, ctx, ptr(l), ptr(n), into(f));
        return f;
    }
    vaddr source = base;
    // In this mode the rows get the record's scale in a scratch copy. In the other modes the base
    // is used as it stands, and the record's scale is not applied.
    if (load(rdram, r, ca::matrix_mode) == scaled_matrix_mode) {
        write_float_matrix(rdram, n, rows_to_length(rdram, ctx, base, scale));
        source = n;
    } else {
        // This edits the base in place. For a record without a parent that is the owner's joint
        // matrix itself, so its fourth column is changed for later readers too.
        for (int row = 0; row < 3; row++) write_f32(rdram, base + 16 * row + 12, 0.0f);
        write_f32(rdram, base + 60, 1.0f);
    }
    const int16_t spin = load(rdram, r, ca::spin);
    // Without spin the result is the base or its scaled copy, so the caller must use the returned
    // address and not assume a fixed place in the scratch.
    if (spin == 0) return source;
    // Spin turns about the third angle only; a value of 8192 gives 45 degrees.
    fn::mtx_from_angles(rdram, ctx, into(l), 0.0f, 0.0f, spin * spin_degrees);
    fn::mtx_mul(rdram, ctx, ptr(l), ptr(source), into(f));
    return f;
}

// One record's update; it may be removed.
void update_record(uint8_t* rdram, recomp_context* ctx, vaddr r, vaddr work) {
    // Mode 0 keeps the buffers alive for display lists that may still read them. The record itself
    // is gone after this call, so each use returns at once.
    const auto remove = [&] { fn::char_attachment_free(rdram, ctx, ptr(r), 0u); };
    const vaddr owner = owner_of(rdram, ctx, r);
    // Creation clears this mark and draw_one skips a record without it, so a new record is not
    // drawn before it has passed through an update.
    store(rdram, r, ca::updated, 1);
    if (owner == 0) return remove();
    // Handler 0 means none; other numbers index a table of function addresses, four bytes apart. A
    // handler that returns nonzero asks for the record to be removed.
    if (const uint8_t h = load(rdram, r, ca::handler); h != 0) {
        if (call_address(rdram, ctx, read_u32(rdram, attachment_update_handlers + 4 * h), r, owner) != 0) return remove();
    }
    // Read after the handler has run, so a buffer or instance it changed is the one used below.
    const vaddr buffer = load(rdram, r, ca::matrix_buffer), inst = load(rdram, r, ca::instance);
    // A record with neither needs no work here, because attachment_world_matrix hands out a joint
    // matrix directly for it.
    if (buffer != 0 || inst != 0) {
        vaddr base = 0;
        // With base 0 no matrix is written to the buffer, but an instance still gets its pose
        // update, with root 0.
        if (load(rdram, owner, cr::joints) == 0) {
            base = 0;
        } else if (const uint16_t parent_set = load(rdram, r, ca::parent_set); parent_set != 0) {
            const vaddr parent = U32(fn::char_find_attachment(rdram, ctx, ptr(owner), U32(parent_set), 0u));
            const vaddr outs = work + 3 * matrix_bytes;
            // A parent that is gone or has no matrix to give takes this record with it. The two
            // result words lie at byte 192 of the scratch, ahead of the converted base at 256.
            if (parent == 0 || fn::attachment_world_matrix(rdram, ctx, ptr(parent), ptr(owner), into(outs),
                                                           into(outs + 4)) == 0) return remove();
            vaddr m = read_u32(rdram, outs);
            // Only a parent with an instance has a matrix for each of its joints. Parent joint 2
            // then selects the matrix 128 bytes into the array.
            if (load(rdram, parent, ca::instance) != 0) m += matrix_bytes * load(rdram, r, ca::parent_joint);
            base = work + 4 * matrix_bytes;
            // The parent's matrix is taken as fixed point, while frame_matrix and the pose work on
            // floats, so it is converted into the scratch first.
            fn::util_mtx_fixed_to_float(rdram, ctx, into(base), ptr(m));
        } else {
            base = joint_matrix(rdram, owner, load(rdram, r, ca::joint));
        }
        if (buffer != 0 && base != 0) {
            // The buffer holds two fixed-point matrices. Writing only this parity's half leaves
            // the previous frame's matrix untouched for a display list still using it.
            fn::mtx_to_fixed(rdram, ctx, ptr(frame_matrix(rdram, ctx, r, base, work)),
                             into(buffer + matrix_bytes * parity(rdram)));
        }
        if (inst != 0) {
            // The pose reads its root as a float matrix: the base B, also for
            // a record whose own frame matrix went to its fixed buffer.
            const vaddr root = base;
            store(rdram, inst, mi::root_matrix[parity(rdram)], root);
            fn::model_instance_update_pose(rdram, ctx, into(inst));
        }
    }
    // The filter is active only when its first entry is nonzero; later zero entries are ignored.
    // With {12, 0, 30} the record stays while the owner plays animation 12 or 30 and is removed on
    // any other.
    if (const uint16_t first = load(rdram, r, ca::anim_filter[0]); first != 0) {
        const uint16_t anim = load(rdram, owner, cr::anim_id);
        bool listed = false;
        for (uint32_t i = 0; i < 3; i++) {
            const uint16_t f = load(rdram, r, ca::anim_filter[i]);
            listed = listed || (f != 0 && f == anim);
        }
        if (!listed) return remove();
    }
    // Lifetime counts down in frame ticks and stops at 0, which avoids an unsigned wrap. Removal
    // comes on the update after that: a life of 5 with 2 ticks a frame goes 3, 1, 0, and the
    // fourth update frees the record.
    const uint16_t life = load(rdram, r, ca::lifetime);
    if (life == unlimited) return;
    if (life == 0) return remove();
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    store(rdram, r, ca::lifetime, ticks < life ? life - ticks : 0u);
}

} // namespace

RECOMP_FUNC void attachments_update(uint8_t* rdram, recomp_context* ctx) {
    // One scratch area serves all records in turn: three matrices for frame_matrix, one slot for
    // the parent lookup's results, and one for the converted base. Its contents hold for one
    // record only.
    StackFrame frame(rdram, ctx, 5 * matrix_bytes + 8);
    const vaddr work = frame.at(0);
    bool children = false;
    // Records without a parent go first, so that their matrices for this frame exist when the
    // second pass reads them for the children. The second pass is skipped when the first saw no
    // child.
    for (uint32_t pass = 0; pass < 2; pass++) {
        if (pass == 1 && !children) break;
        for (vaddr r = read_u32(rdram, char_attachment_list); r != 0;) {
            // The update may free the record, so the link is read beforehand.
            const vaddr next = load(rdram, r, ca::next);
            const bool child = load(rdram, r, ca::parent_set) != 0;
            children = children || child;
            if (child == (pass == 1)) update_record(rdram, ctx, r, work);
            r = next;
        }
    }
}

// Writes two addresses, the matrix to draw with and the base it came from, and returns 1, or 0
// when there is none to use. An instance takes precedence over a matrix buffer, then a parent,
// then the owner's own joint. The owner must have joints, which is not tested here.
RECOMP_FUNC void attachment_world_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4), owner = U32(ctx->r5);
    const vaddr frame_out = U32(ctx->r6), base_out = U32(ctx->r7);
    const uint32_t p = parity(rdram);
    ctx->r2 = 1;
    if (const vaddr inst = load(rdram, r, ca::instance)) {
        // Until its pose is ready an instance has no joint matrices to offer; draw_one then leaves
        // the model out and a child's lookup fails as well.
        if (load(rdram, inst, mi::pose_ready) == 0) {
            ctx->r2 = 0;
            return;
        }
        write_u32(rdram, frame_out, load(rdram, inst, mi::joint_matrices[p]));
        write_u32(rdram, base_out, load(rdram, inst, mi::root_matrix[p]));
        return;
    }
    const vaddr own = joint_matrix(rdram, owner, load(rdram, r, ca::joint));
    if (const vaddr buffer = load(rdram, r, ca::matrix_buffer)) {
        // The same half that update_record filled for this parity.
        write_u32(rdram, frame_out, buffer + matrix_bytes * p);
        write_u32(rdram, base_out, own);
        return;
    }
    if (const uint16_t parent_set = load(rdram, r, ca::parent_set); parent_set != 0) {
        const vaddr parent = U32(fn::char_find_attachment(rdram, ctx, ptr(owner), U32(parent_set), 0u));
        // A parent chain that comes back to a record is a loop in game data.
        if (parent == 0 || parent == r || fn::attachment_world_matrix(rdram, ctx, ptr(parent), ptr(owner),
                                                                      into(frame_out), into(base_out)) == 0) {
            ctx->r2 = 0;
            return;
        }
        // The recursive call has put the parent's matrix address in the caller's word, and the
        // joint offset is added on top. The base address stays the one the parent reported.
        write_u32(rdram, frame_out, read_u32(rdram, frame_out) + matrix_bytes * load(rdram, r, ca::parent_joint));
        // The calls above left their own results in r2, so the success value set at the top has to
        // be set again.
        ctx->r2 = 1;
        return;
    }
    write_u32(rdram, frame_out, own);
    write_u32(rdram, base_out, own);
}

namespace {

// Attaches a new record of `set` to a joint of `target` and derives its offset from the attacher's
// position, angles and scale combined with that joint's matrix. Returns the record, or 0 if the
// target has no joints or the attach failed.
vaddr attach_to_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr attacher = U32(ctx->r4), target = U32(ctx->r5);
    const uint32_t set = U32(ctx->r6), joint = U32(ctx->r7) & 0xFF;
    const uint32_t keep = arg_word(rdram, ctx, 4), zero = arg_word(rdram, ctx, 5);
    if (load(rdram, target, cr::joints) == 0) return 0;
    const vaddr r = U32(fn::char_attach(rdram, ctx, into(target), set, 1.0f, 0u));
    if (r == 0) return 0;
    store(rdram, r, ca::joint, joint);
    store(rdram, r, ca::scale, load(rdram, attacher, cr::scale_x));
    const uint8_t mode = load(rdram, r, ca::matrix_mode);
    // Only bit 4 of the mode changes: mode 3 becomes 7 when `keep` is 0, and mode 7 becomes 3 when
    // it is not.
    store(rdram, r, ca::matrix_mode, keep != 0 ? mode & ~4u : mode | 4u);
    StackFrame frame(rdram, ctx, 4 * matrix_bytes + 0x40);
    const vaddr j = frame.at(0), k = frame.at(64), a = frame.at(128), out = frame.at(256);
    fn::util_mtx_fixed_to_float(rdram, ctx, into(j), ptr(joint_matrix(rdram, target, joint)));
    fn::attach_matrix_build(rdram, ctx, ptr(j), into(k));
    const float sx = load(rdram, attacher, cr::scale_x), sy = load(rdram, attacher, cr::scale_y);
    // The x scale also serves for the third axis.
    fn::mtx_rotate_scale(rdram, ctx, into(a), load(rdram, attacher, cr::pitch), load(rdram, attacher, cr::facing),
                         load(rdram, attacher, cr::lean_angle), sx, sy, sx);
    for (int row = 0; row < 3; row++) write_f32(rdram, a + 16 * row + 12, 0.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, a + 48 + 4 * i, load(rdram, attacher, cr::pos[i]));
    write_f32(rdram, a + 60, 1.0f);
    // The product is written over its first operand, so this relies on mtx_mul accepting an output
    // that is also an input.
    fn::mtx_mul(rdram, ctx, ptr(a), ptr(k), into(a));
    for (uint32_t i = 0; i < 9; i++) write_u32(rdram, out + 4 * i, 0);
    fn::mtx_decompose(rdram, ctx, ptr(a), into(out), into(out + 4), into(out + 8), into(out + 12), into(out + 16), into(out + 20), into(out + 24), into(out + 28),
                      into(out + 32));
    // A nonzero `zero` drops the translation, values 0 to 2, and keeps the angles, so the record
    // sits on the joint itself. Values 6 to 8 of the decomposition are not used.
    const auto value = [&](uint32_t i) { return zero != 0 && i < 3 ? 0.0f : read_f32(rdram, out + 4 * i); };
    // This also gives the record a matrix buffer if it had none, which is what makes update_record
    // apply the offset.
    fn::char_attachment_set_offset(rdram, ctx, into(r), value(0), value(1), value(2), value(3), value(4), value(5));
    return r;
}

} // namespace

RECOMP_FUNC void char_attach_to_joint(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = attach_to_joint(rdram, ctx);
    ctx->r2 = reg_of(r);
}

namespace {

DlCommand segment(uint32_t n, uint32_t address) { return dl::move_word(dl::mw_segment, 4 * n, address); }
// The first argument is the mask of bits to keep, the second the bits to add. Setting keeps all
// 24; clearing 0x420000 keeps 0xBDFFFF and adds nothing.
constexpr DlCommand set_geometry(uint32_t bits) { return dl::geometry_mode(0xFFFFFF, bits); }
constexpr DlCommand clear_geometry(uint32_t bits) { return dl::geometry_mode(~bits & 0xFFFFFF, 0); }

// Returns the position after the last command. The caller must carry it on, or the next write
// lands on top of these.
vaddr put(uint8_t* rdram, vaddr dl, std::initializer_list<DlCommand> commands) {
    FrameListWriter out(rdram, dl);
    for (const DlCommand& c : commands) out.put(c);
    return out.position();
}

vaddr draw_one(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr r, vaddr owner, uint32_t view, uint32_t mirror) {
    if (load(rdram, r, ca::updated) == 0) return dl;
    const vaddr start = dl;
    uint32_t alpha = load(rdram, r, ca::alpha);
    const uint32_t a = U32(fn::char_view_alpha(rdram, ctx, ptr(owner), view));
    // The owner's alpha for this view scales the record's: 128 and 255 give 32640 >> 8 = 127. A
    // value of 255 skips the product, since 255 * 255 >> 8 is 254 and would push an opaque model
    // into the translucent modes.
    if (a != 255) alpha = (a * alpha) >> 8;
    dl = put(rdram, dl, {dl::pipe_sync(), segment(8, alpha < 255 ? translucent_modes : opaque_modes)});

    StackFrame frame(rdram, ctx, 0x80);
    const vaddr matrix_out = frame.at(0x10), values = frame.at(0x18), outs = frame.at(0x30);
    // The two commands already written stay in the list on this exit; only the model is left out.
    if (fn::attachment_world_matrix(rdram, ctx, ptr(r), ptr(owner), into(matrix_out), into(matrix_out + 4)) == 0) return dl;
    const vaddr matrix = read_u32(rdram, matrix_out);
    const uint32_t slot = slot_of_character(owner);
    fn::char_light_shade(rdram, ctx, slot, into(values));
    const vaddr info = read_u32(rdram, state_data::level_info_header);
    if (info != 0 && read_u16(rdram, info + emission_data::level_fog_flag) != 0) {
        fn::char_fog_level(rdram, ctx, ptr(owner), into(values), view);
    } else {
        // Word 3 of the values is the fog level; it is 255 when there is no level info or the
        // level's fog flag is clear.
        write_u32(rdram, values + 12, 255);
    }
    for (uint32_t i = 0; i < 10; i++) write_u32(rdram, outs + 4 * i, 0);
    fn::char_draw_colours(rdram, ctx, ptr(owner), view, alpha, ptr(values), into(outs), into(outs + 4), into(outs + 8), into(outs + 12),
                          into(outs + 16), into(outs + 20), into(outs + 24), into(outs + 28), into(outs + 32), into(outs + 36));
    const auto colour = [&](uint32_t i) { return read_u32(rdram, outs + 4 * i) & 0xFF; };

    const uint32_t lighting = load(rdram, owner, cr::draw_flags) & 0x0C;
    const bool lit_flag = (load(rdram, r, ca::flags) & attachment_flags::lit) != 0;
    bool lit = false;
    // Both bits set means lit regardless of the ambient request. Bit 8 alone, or the record's own
    // lit flag, is lit only while the request is nonzero. Otherwise, as with bit 4 alone, both
    // geometry bits are cleared.
    if (lighting == 0x0C) {
        dl = put(rdram, dl, {set_geometry(0x00020000), clear_geometry(0x00400000)});
        lit = true;
    } else if (lighting == 8 || lit_flag) {
        lit = read_u32(rdram, ambient_request) != 0;
        dl = put(rdram, dl, {lit ? set_geometry(0x00420000) : clear_geometry(0x00420000)});
    } else {
        dl = put(rdram, dl, {clear_geometry(0x00420000)});
    }
    // The view indexes the owner's light blocks, so views from 4 up get no lights.
    if (lit && view < max_views) {
        vaddr block = load(rdram, owner, cr::lights[view]);
        const bool fresh = block == 0;
        // Light blocks are allocated when first needed. The pointer is read again afterwards
        // because it can still be 0, in which case no light commands are written.
        if (fresh) {
            fn::char_lights_alloc(rdram, ctx, into(owner));
            block = load(rdram, owner, cr::lights[view]);
        }
        const vaddr state = load(rdram, owner, cr::light_state) + 8 * parity(rdram);
        const uint32_t count = load(rdram, owner, cr::light_count);
        if (block != 0) {
            // The cached path needs a stored blend value and a block that existed before this
            // call. A fresh block goes through the full path, which is handed the address of the
            // blend value.
            if (load(rdram, owner, cr::sub_kind) != 5 && load(rdram, owner, cr::light_blend) != 0 && lighting != 0 && !fresh) {
                dl = U32(fn::light_set_emit_cached(rdram, ctx, into(dl), ptr(block), count,
                                                   U32(load(rdram, owner, cr::light_blend)), ptr(state)));
            } else {
                // Truncation is toward zero, so -2.7 becomes -2.
                const auto whole = [&](uint32_t i) { return U32(trunc_w_s(load(rdram, owner, cr::pos[i]))); };
                const uint32_t light_mode = load(rdram, owner, cr::new_count) != 0 || fresh ? 10u : 2u;
                dl = U32(fn::light_set_emit(rdram, ctx, into(dl), view, whole(0), whole(1), whole(2),
                                            load(rdram, owner, cr::floor_word), into(block), count, into(state),
                                            into(owner + cr::light_blend), 2u, into(owner + cr::colour_a), light_mode,
                                            into(light_context)));
            }
        }
    }
    const uint32_t p = parity(rdram);
    dl = put(rdram, dl,
             {{0xF8000000, dl::color_word(colour(6), colour(7), colour(8), colour(9))},
              dl::prim_color(0xF2, 0, dl::color_word(colour(0), colour(1), colour(2), 0)),
              dl::env_color(dl::color_word(colour(3), colour(4), colour(5), alpha)), segment(3, matrix),
              segment(1, load(rdram, r, ca::vertices[p]))});
    const RecordField<uint16_t> textures[2] = {ca::texture_a, ca::texture_b};
    for (uint32_t t = 0; t < 2; t++) {
        // The first texture goes to segment 6 and the second to segment 7; id 0 leaves that
        // segment as it was.
        if (const uint16_t id = load(rdram, r, textures[t]); id != 0) {
            const vaddr scratch = frame.at(0x60);
            dl = put(rdram, dl, {segment(6 + t, U32(fn::asset_load_inflate(rdram, ctx, U32(id), into(scratch),
                                                                           0x3Eu, 0u)))});
        }
    }
    if (mirror == 0) {
        FrameListWriter out(rdram, dl);
        out.put(set_geometry(0x400));
        const uint32_t hidden = load(rdram, r, ca::hidden_lists);
        const vaddr lists = load(rdram, r, ca::lists);
        for (uint32_t i = 0; i < load(rdram, r, ca::list_count); i++) {
            // The mask covers the first eight lists: 5 hides lists 0 and 2. Lists from 8 on cannot
            // be hidden.
            if (i < 8 && (hidden >> i & 1) != 0) continue;
            out.put(dl::call_display_list(read_u32(rdram, lists + 4 * i)));
        }
        dl = out.position();
    } else {
        dl = put(rdram, dl, {set_geometry(0x200)});
        dl = U32(fn::reflections_draw_attachment(rdram, ctx, into(dl), ptr(r), colour(3), colour(4), colour(5)));
    }
    // Past the limit the old position is returned, so the next writer overwrites all of this
    // attachment's commands and the list never ends in half a model.
    return frame_list_beyond_limit(rdram, dl) ? start : dl;
}

} // namespace

RECOMP_FUNC void attachment_draw(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(draw_one(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7) & 0xFFFF,
                              arg_word(rdram, ctx, 4)));
}

// Pass 1 takes translucent records and pass 0 the rest, while pass 2 goes by the owner's state
// alone. A record counts as translucent through its flag, the owner's view alpha or owner state 1.
RECOMP_FUNC void attachments_draw_pass(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5) & 0xFFFF, pass = U32(ctx->r6);
    for (vaddr r = read_u32(rdram, char_attachment_list); r != 0; r = load(rdram, r, ca::next)) {
        if (load(rdram, r, ca::alpha) == 0) continue;
        const vaddr owner = owner_of(rdram, ctx, r);
        // attachment_world_matrix forms a joint address without checking the array, so owners
        // without joints are dropped here.
        if (owner == 0 || load(rdram, owner, cr::joints) == 0) continue;
        // A set bit hides the owner's attachments in that view.
        if (view < 8 && (load(rdram, owner, cr::idle_bits) >> view & 1) != 0) continue;
        const uint8_t state = load(rdram, owner, cr::sub_kind);
        bool drawn;
        if (pass == 2) {
            drawn = state == 7;
        } else {
            const bool translucent = (load(rdram, r, ca::flags) & attachment_flags::translucent) != 0 ||
                                     U32(fn::char_view_alpha(rdram, ctx, ptr(owner), view)) != 255 || state == 1;
            drawn = pass == 1 ? translucent : !translucent;
        }
        if (drawn) dl = U32(fn::attachment_draw(rdram, ctx, into(dl), ptr(r), into(owner), view, 0u));
    }
    ctx->r2 = reg_of(dl);
}

RECOMP_FUNC void char_draw_attachments(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr c = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6), mirror = U32(ctx->r7);
    // The early returns hand back the list position unchanged. The drawing calls overwrite r2,
    // hence the second store at the end.
    ctx->r2 = reg_of(dl);
    if (c == 0 || load(rdram, c, cr::joints) == 0) return;
    const uint8_t id = load(rdram, c, cr::id);
    if (id == 0) return;
    for (vaddr r = read_u32(rdram, char_attachment_list); r != 0; r = load(rdram, r, ca::next)) {
        // The owner is already known, so the id alone is compared and no lookup is needed for each
        // record.
        if (load(rdram, r, ca::owner_id) == id && load(rdram, r, ca::alpha) != 0) {
            dl = U32(fn::attachment_draw(rdram, ctx, into(dl), ptr(r), into(c), view, mirror));
        }
    }
    ctx->r2 = reg_of(dl);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attachments_update, 0x15030468, 0),
    GAME_FUNC(attachments_draw_pass, 0x15030E08, 0),
    GAME_FUNC(char_draw_attachments, 0x15030F94, 0),
    GAME_FUNC(attachment_world_matrix, 0x15031070, 0),
    GAME_FUNC(attachment_draw, 0x150311C4, 0),
    GAME_FUNC(char_attach_to_joint, 0x150335C8, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; `extern` lets other files
// refer to this table.
extern const FunctionTable attachment_frame_functions = functions;

} // namespace game
