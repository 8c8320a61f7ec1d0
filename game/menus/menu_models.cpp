/*
 * Creates, draws and frees the 3-D models shown over menu screens. Creation builds a record that
 * owns a model instance, two root matrices and patched copies of the model's display lists, so the
 * shared originals stay unchanged. Drawing places the root for the current frame parity, poses the
 * instance, sets up the render state and then calls the copies. Freeing lets the record and copies
 * age in the heap, because lists already built may still point at them.
 */
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kernel/heap.h"
#include "game/menus/overlays.h"
#include "game/kit.h"
#include "game/chardraw/model_assets.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"

namespace game {

namespace mm = menu_model;

namespace {

constexpr vaddr frame_parity = 0x800BE9C0;
constexpr vaddr screen_scale_x = 0x8008FE1C, screen_scale_y = 0x8008FE20;
constexpr vaddr modelview = 0x80089470, setup_list = 0x80090110, closing_list = 0x80090128;
constexpr vaddr ram_end = 0x80800000;
// The asset loader's result that menu_model_draw takes to mean the texture cannot be used this
// frame.
constexpr vaddr not_resident = 0x80000000;
constexpr uint32_t blink_short = 0x507, blink_long = 0x508;
constexpr uint8_t set_other_mode = 0xEF, set_combine = 0xFC, end_list = 0xDF;
// Anti-aliased, colour on coverage, forced blending with the pixel's alpha,
// no depth: the copy draws translucently over the 2-D screen.
constexpr uint32_t translucent_mode = 0x005041C8;

vaddr copy_slot(vaddr record, uint32_t i) { return record + mm::copies + 4 * i; }

// Bytes of a display list up to and including its end command.
uint32_t list_length(uint8_t* rdram, vaddr list) {
    vaddr at = list;
    while (at + 8 <= ram_end && read_u8(rdram, at) != end_list) at += 8;
    // The end command's own 8 bytes are added. With the end command at offset 0x18 the length is
    // 0x20, or 32 bytes.
    return at + 8 - list;
}

void copy_list(uint8_t* rdram, vaddr from, vaddr to, uint32_t length) {
    for (uint32_t off = 0; off < length; off += 8) {
        uint32_t w0 = read_u32(rdram, from + off), w1 = read_u32(rdram, from + off + 4);
        // The opcode is the top byte of the first word. The mode's second word is replaced whole,
        // so whatever blending the model asked for is dropped.
        if (w0 >> 24 == set_other_mode) {
            w0 &= ~0x00010000u;
            w1 = translucent_mode;
        } else if (w0 >> 24 == set_combine) {
            // The model's own combiner commands are blanked, so the one that menu_model_draw sets
            // before calling the copies holds for the whole model.
            w0 = 0;
        }
        write_u32(rdram, to + off, w0);
        write_u32(rdram, to + off + 4, w1);
    }
}

// Releases what a failed creation had made.
void undo_create(uint8_t* rdram, recomp_context* ctx, vaddr record, uint32_t copies, bool instance) {
    // The count is the number of slots already filled, not the number of lists in the model. The
    // record goes last because the copy and instance addresses are read from it.
    for (uint32_t i = 0; i < copies; i++) heap::free(rdram, ctx, read_u32(rdram, copy_slot(record, i)));
    if (instance) fn::model_instance_free(rdram, ctx, ptr(read_u32(rdram, record + mm::instance)));
    heap::free(rdram, ctx, record);
}

} // namespace

RECOMP_FUNC void menu_model_create(uint8_t* rdram, recomp_context* ctx) {
    // The speed arrives as the raw bits of a float in an integer register and is turned back with
    // bits_float below.
    const uint32_t model = U32(ctx->r4), set = U32(ctx->r5), animation = U32(ctx->r6), speed = U32(ctx->r7);
    // Each failure gives 0 after its clean-up, whose calls leave v0 as they please.
    const auto fail = [&] { ctx->r2 = 0; };
    // The record and its copies are refused while the heap runs low.
    const vaddr r = heap::alloc(rdram, ctx, {.size = mm::size, .owner = heap::Owner::level,
                                             .policy = heap::Policy::refuse_when_low});
    if (r == 0) return fail();
    for (uint32_t i = 0; i < mm::size; i += 4) write_u32(rdram, r + i, 0);
    // The first blinking draw counts this down to 0 and so picks a random countdown at once.
    write_u8(rdram, r + mm::blink, 1);
    // The call writes its results straight into the record. A nonzero return means failure, after
    // which only the record is released here.
    if (fn::model_instance_create(rdram, ctx, model, set, into(r + mm::list_table), into(r + mm::list_count),
                                  into(r + mm::model_data), into(r + mm::asset_word), into(r + mm::instance)) != 0) {
        heap::free(rdram, ctx, r);
        return fail();
    }
    const uint32_t count = read_u8(rdram, r + mm::list_count);
    // The record has four copy slots; a bigger model does not fit.
    if (count > mm::max_lists) {
        // No copies exist yet, so the count is 0 and only the instance and the record are
        // released.
        undo_create(rdram, ctx, r, 0, true);
        return fail();
    }
    const vaddr inst = read_u32(rdram, r + mm::instance);
    for (uint32_t p = 0; p < 2; p++) {
        fn::mtx_identity(rdram, ctx, into(r + mm::roots + 64 * p));
        // The instance is given the addresses of both matrices inside the record, so the record
        // has to outlast every use of the instance.
        write_u32(rdram, inst + mm::instance_roots + 4 * p, r + mm::roots + 64 * p);
    }
    fn::model_instance_set_animation(rdram, ctx, into(inst), 1u, animation, bits_float(speed), 0.0f, 0u);
    const vaddr table = read_u32(rdram, r + mm::list_table);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr source = read_u32(rdram, table + 4 * i);
        const uint32_t length = list_length(rdram, source);
        const vaddr copy = heap::alloc(rdram, ctx, {.size = length, .owner = heap::Owner::level, .align = heap::Align::mode1,
                                                    .policy = heap::Policy::refuse_when_low});
        if (copy == 0) {
            // The loop index equals the number of copies made so far. If the third allocation
            // fails it is 2, and copies 0 and 1 are released.
            undo_create(rdram, ctx, r, i, true);
            return fail();
        }
        copy_list(rdram, source, copy, length);
        write_u32(rdram, copy_slot(r, i), copy);
    }
    ctx->r2 = r;
}

RECOMP_FUNC void menu_model_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    if (r == 0) return;
    // The instance is released straight away, and its address has to be read from the record
    // first.
    fn::model_instance_free(rdram, ctx, ptr(read_u32(rdram, r + mm::instance)));
    // The previous frames' display lists may still call the copies: they go
    // with the heap's three-frame ageing rather than at once.
    heap::set_tag(rdram, ctx, r, heap::Owner::three_frames);
    // The record is still read after its tag has changed, which relies on the ageing described
    // above.
    const uint32_t count = std::min<uint32_t>(read_u8(rdram, r + mm::list_count), mm::max_lists);
    for (uint32_t i = 0; i < count; i++) heap::set_tag(rdram, ctx, read_u32(rdram, copy_slot(r, i)), heap::Owner::three_frames);
}

RECOMP_FUNC void menu_model_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), r = U32(ctx->r5);
    float x = bits_float(U32(ctx->r6)), y = bits_float(U32(ctx->r7)), scale = arg_float(rdram, ctx, 4);
    // Only the horizontal factor is tested, so at 1.0 the vertical one is not applied either. The
    // model's size follows the horizontal factor alone.
    if (const float sx = read_f32(rdram, screen_scale_x); sx != 1.0f) {
        x *= sx;
        y *= read_f32(rdram, screen_scale_y);
        scale *= sx;
    }
    // The two roots alternate, so this frame's matrix does not overwrite the one used by the
    // previous frame.
    const uint32_t p = read_u8(rdram, frame_parity) & 1;
    const vaddr root = r + mm::roots + 64 * p;
    fn::mtx_identity(rdram, ctx, into(root));
    // Steps of 20 bytes fall on the diagonal of a 4 by 4 float matrix, at 0, 20 and 40. Offsets 48
    // to 56 are the translation row.
    for (uint32_t d = 0; d < 3; d++) write_f32(rdram, root + 20 * d, scale);
    write_f32(rdram, root + 48, x);
    write_f32(rdram, root + 52, y);
    write_f32(rdram, root + 56, -100.0f);
    const vaddr inst = read_u32(rdram, r + mm::instance);
    // Has to follow the root writes, since the instance was given this matrix's address at
    // creation.
    fn::model_instance_update_pose(rdram, ctx, into(inst));

    vaddr blink_texture = 0;
    // Only the first model in the overlay's list blinks; the others skip the eye texture
    // altogether.
    if (read_u32(rdram, overlay::models) == r) {
        int32_t countdown = static_cast<uint8_t>(read_u8(rdram, r + mm::blink) - 1);
        // A new countdown lies between 15 and 142. The values 6 down to 1 use the short-blink
        // image, so each cycle shows it for six draws. A roll of 20 gives 14 draws with the other
        // image first.
        if (countdown == 0) countdown = static_cast<int32_t>(fn::rand_u32(rdram, ctx) & 0x7F) + 15;
        write_u8(rdram, r + mm::blink, static_cast<uint8_t>(countdown));
        blink_texture = U32(fn::asset_load_inflate(rdram, ctx, countdown < 7 ? blink_short : blink_long, nullptr,
                                                   3, 0));
        // Without its eyes the head is left out for this frame.
        if (blink_texture == not_resident) {
            // Nothing has been written yet, so the caller gets its own position back. The
            // countdown has already moved on.
            ctx->r2 = list;
            return;
        }
    }
    DisplayListWriter out(rdram, list);
    out.put(dl::matrix(dl::mtx_no_push | dl::mtx_load, modelview));
    out.put(dl::matrix(dl::mtx_no_push | dl::mtx_load | dl::mtx_projection, overlay::menu_projection));
    out.put(0xDE000000, setup_list);
    out.put(0xFC12FE25, 0xFFFFFBFD);
    out.put(0xD9000000, 0);
    out.put(0xD9FFFFFF, 0x00200404);
    out.put(0xFA000000, 0xFFFFFFFF);
    // Only the low byte of the fade value reaches the colour's alpha, so 0x180 acts as 0x80.
    out.put(0xFB000000, 0xFFFFFF00 | (read_u16(rdram, overlay::model_fade_alpha) & 0xFF));
    out.put(0xF8000000, 0x000000FF);
    // The segments must be set before the copies are called, because the copied lists keep the
    // model's segment-relative addresses. The joint matrices are those of the same parity as the
    // root.
    out.put(dl::move_word(dl::mw_segment, 3 * 4, read_u32(rdram, inst + mm::instance_joints + 4 * p)));
    out.put(dl::move_word(dl::mw_segment, 1 * 4, read_u32(rdram, r + mm::model_data)));
    if (blink_texture != 0) {
        out.put(dl::move_word(dl::mw_segment, 6 * 4, blink_texture));
        out.put(dl::move_word(dl::mw_segment, 7 * 4, blink_texture));
    }
    const uint32_t count = std::min<uint32_t>(read_u8(rdram, r + mm::list_count), mm::max_lists);
    for (uint32_t i = 0; i < count; i++) out.put(0xDE000000, read_u32(rdram, copy_slot(r, i)));
    out.put(0xDE000000, closing_list);
    ctx->r2 = out.position();
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(menu_model_create, 0x151ED90C, 0),
    GAME_FUNC(menu_model_free, 0x151EDB58, 0),
    GAME_FUNC(menu_model_draw, 0x151EDBDC, 0),
};
} // namespace

extern const FunctionTable menu_model_functions = functions;

} // namespace game
