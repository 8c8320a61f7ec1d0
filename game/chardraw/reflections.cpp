// Character reflections in water, shiny floors and mirrors: mirrored copies
// of a character's joint matrices and of its attachments' matrices, a
// per-frame list of up to 15 reflection records, and their drawing.
#include "game/chardraw/reflections.h"

#include "game/camera/camera_record.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_assets.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/pose.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"

namespace game {

using namespace reflection_data;
namespace cr = character_record;
namespace ca = char_attachment;
namespace rr = reflection_record;

namespace {

constexpr uint32_t matrix_bytes = pose_data::matrix_size;

uint32_t count(uint8_t* rdram) { return read_u8(rdram, reflection_count); }
// Drops the newest record, so it is right only while nothing has been allocated after the one
// being given up.
void give_back(uint8_t* rdram) { write_u8(rdram, reflection_count, static_cast<uint8_t>(count(rdram) - 1)); }

vaddr record_at(uint32_t i) { return reflection_records + rr::size * i; }

// Segment entries are four bytes apart, hence 4 * n.
DlCommand segment(uint32_t n, uint32_t address) { return dl::move_word(dl::mw_segment, 4 * n, address); }

uint32_t whole(float v) { return U32(trunc_w_s(v)); }

// The light-shade values of a slot, as bytes.
void take_shade(uint8_t* rdram, recomp_context* ctx, vaddr e, uint32_t slot, vaddr scratch) {
    fn::char_light_shade(rdram, ctx, slot, into(scratch));
    for (uint32_t i = 0; i < 3; i++) store(rdram, e, rr::shade[i], read_u32(rdram, scratch + 4 * i));
}

} // namespace

// Resets just the count; old record contents stay until they are overwritten.
RECOMP_FUNC void reflections_clear(uint8_t* rdram, recomp_context*) { write_u8(rdram, reflection_count, 0); }

// Returns 0 when the list is full. The record isn't cleared, so the caller must write each field
// that drawing will read.
RECOMP_FUNC void reflection_alloc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = count(rdram);
    if (n >= max_reflections) {
        ctx->r2 = 0;
        return;
    }
    write_u8(rdram, reflection_count, static_cast<uint8_t>(n + 1));
    ctx->r2 = reg_of(record_at(n));
}

// Returns 1 when a sphere around the character lies outside the view, 0 when it can be seen. x and
// z come from the translation of the first joint matrix.
RECOMP_FUNC void reflection_culled(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4);
    const vaddr c = U32(ctx->r5), joints = U32(ctx->r6);
    const float py = bits_float(ctx->r7);
    const vaddr info = char_type_info_of(rdram, load(rdram, c, cr::type));
    // A type without info gets a radius and centre height of 0 and is tested as a point.
    const float radius = info != 0 ? static_cast<float>(load(rdram, info, char_type_info::fixed_height)) : 0.0f;
    const float centre = info != 0 ? static_cast<float>(load(rdram, info, char_type_info::view_height)) * load(rdram, c, cr::scale_y) : 0.0f;
    // In mode 1 the height is mirrored in the plane: a plane at 50 and a centre at 80 give 20.
    // Mode 2 uses the character's own height.
    const float y = mode == 1 ? 2.0f * py - (load(rdram, c, cr::pos[1]) + centre) : load(rdram, c, cr::pos[1]) + centre;
    const gpr seen = fn::sphere_in_view(rdram, ctx, ptr(read_u32(rdram, viewports)), ptr(view_matrix),
                                        read_f32(rdram, joints + 48), y, read_f32(rdram, joints + 56),
                                        radius * load(rdram, c, cr::scale_x), radius * load(rdram, c, cr::scale_y),
                                        read_f32(rdram, cull_margin));
    ctx->r2 = seen == 0 ? 1 : 0;
}

// Writes mirrored copies of the joint matrices to dest and the faded alpha to the record. Mode 1
// mirrors in a level plane at height py; mode 2 mirrors in an upright plane through p, turned by
// angle. With another mode no matrix is written, but the alpha still is.
RECOMP_FUNC void reflection_mirror_joints(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), e = U32(ctx->r5);
    const uint32_t mode = U32(ctx->r6);
    const vaddr source = U32(ctx->r7);
    const vaddr dest = arg_word(rdram, ctx, 4);
    const uint32_t joints = arg_word(rdram, ctx, 5);
    const float px = arg_float(rdram, ctx, 6), py = arg_float(rdram, ctx, 7), pz = arg_float(rdram, ctx, 8);
    const float angle = arg_float(rdram, ctx, 9);
    const float cx = arg_float(rdram, ctx, 10), cy = arg_float(rdram, ctx, 11), cz = arg_float(rdram, ctx, 12);
    const float near = arg_float(rdram, ctx, 13), far = arg_float(rdram, ctx, 14), alpha = arg_float(rdram, ctx, 15);
    const bool source_fixed = arg_word(rdram, ctx, 16) != 0, dest_fixed = arg_word(rdram, ctx, 17) != 0;
    StackFrame frame(rdram, ctx, 4 * matrix_bytes + 0x10);
    const vaddr scratch = frame.at(0), turn = frame.at(matrix_bytes), back = frame.at(2 * matrix_bytes),
                out = frame.at(3 * matrix_bytes);
    // The two rotations undo each other and are the same for each joint, so they are built once
    // before the loop.
    if (mode == 2) {
        fn::mtx_from_angles(rdram, ctx, into(turn), 0.0f, -angle, 0.0f);
        fn::mtx_from_angles(rdram, ctx, into(back), 0.0f, angle, 0.0f);
    }
    for (uint32_t j = 0; (mode == 1 || mode == 2) && j < joints; j++) {
        vaddr s = source + matrix_bytes * j;
        // A fixed-point source is unpacked into scratch and stays unchanged. A float source has
        // its fourth column set to 0, 0, 0, 1 in place, so the caller's matrices are written to.
        if (source_fixed) {
            fn::util_mtx_fixed_to_float(rdram, ctx, into(scratch), ptr(s));
            s = scratch;
        } else {
            for (uint32_t row = 0; row < 3; row++) write_f32(rdram, s + 16 * row + 12, 0.0f);
            write_f32(rdram, s + 60, 1.0f);
        }
        FloatMatrix d = read_float_matrix(rdram, s);
        if (mode == 1) {
            for (int row = 0; row < 4; row++) d.at(row, 1) = -d.at(row, 1);
            // The height is read from the source again because the copy's value was just negated.
            // A plane at 50 turns a height of 80 into 20.
            d.at(3, 1) = 2.0f * py - read_f32(rdram, s + 52);
            write_float_matrix(rdram, out, d);
        } else {
            // Moves the plane's point to the origin and turns the plane square to the x axis;
            // negating x is then the reflection. The turn and the move are undone in reverse
            // order. At angle 0 with px = 10, an x of 13 goes to 3, -3 and finally 7.
            d.at(3, 0) -= px;
            d.at(3, 1) -= py;
            d.at(3, 2) -= pz;
            write_float_matrix(rdram, out, d);
            fn::mtx_mul(rdram, ctx, ptr(out), ptr(turn), into(out));
            FloatMatrix m = read_float_matrix(rdram, out);
            for (int row = 0; row < 4; row++) m.at(row, 0) = -m.at(row, 0);
            write_float_matrix(rdram, out, m);
            fn::mtx_mul(rdram, ctx, ptr(out), ptr(back), into(out));
            m = read_float_matrix(rdram, out);
            m.at(3, 0) += px;
            m.at(3, 1) += py;
            m.at(3, 2) += pz;
            write_float_matrix(rdram, out, m);
        }
        const vaddr target = dest + matrix_bytes * j;
        // Fixed-point output suits blocks drawn as they are; float output is for the matrix store,
        // which is converted later.
        if (dest_fixed) {
            fn::util_mtx_float_to_fixed(rdram, ctx, ptr(out), into(target));
        } else {
            for (uint32_t i = 0; i < matrix_bytes; i += 4) write_u32(rdram, target + i, read_u32(rdram, out + i));
        }
    }
    // The fade distance is the height above the plane in mode 1, and the approximate flat distance
    // to the plane's point in mode 2.
    float h = cy - py;
    if (mode == 2) h = static_cast<float>(static_cast<int32_t>(fn::dist2d_approx(rdram, ctx, whole(px), whole(pz),
                                                                                 whole(cx), whole(cz))));
    float a = alpha;
    // Full alpha up to near, falling in a straight line to 0 at far. With near 100, far 150 and
    // alpha 127, a distance of 125 gives 63.5 before conversion. A negative distance also keeps
    // full alpha.
    if (h > far) {
        a = 0.0f;
    } else if (!(h < near)) {
        a = alpha - alpha * (h - near) / (far - near);
    }
    store(rdram, e, rr::alpha, float_to_unsigned(a));
    if (c != 0 && load(rdram, c, cr::zone_off_mask) != 0) {
        const vaddr own = load(rdram, c, cr::joints);
        // char_joints_collapse_hidden works on the character's joints field, so the field points
        // at the mirrored copy for the call. It must be put back, or later drawing of the real
        // body would use the mirrored matrices.
        store(rdram, c, cr::joints, dest);
        fn::char_joints_collapse_hidden(rdram, ctx, ptr(c));
        store(rdram, c, cr::joints, own);
    }
}

namespace {

// Records one character and its attachments. The mirrored joints are written at the store's cursor
// without claiming the space; cursor and count move only once the reflection is known to be in
// view.
void add(uint8_t* rdram, recomp_context* ctx, uint32_t mode, uint32_t slot, float px, float py, float pz, float angle,
         float near, float far, float alpha) {
    using namespace pose_data;
    const vaddr c = character_of_slot(slot);
    const vaddr joints = load(rdram, c, cr::joints);
    // Needs a free record and a pose from this frame's store, so it has to run after the character
    // was posed.
    if (count(rdram) >= max_reflections || joints == 0 || (load(rdram, c, cr::idle_bits) & 0xF) == 0xF ||
        load(rdram, c, cr::alpha) == 0) {
        return;
    }
    const uint32_t n = U32(fn::func_1502DB20(rdram, ctx, U32(load(rdram, c, cr::type))));
    const vaddr cursor = read_u32(rdram, char_matrix_cursor);
    // The same capacity rule as for poses, since mirrored joints share the store with them.
    if (cursor + matrix_bytes * n - read_u32(rdram, char_matrix_base) > matrix_bytes * read_u16(rdram, char_matrix_capacity)) return;
    const int32_t limit = read_u8(rdram, character_frame::scene_running) == 1 ? 10000 : 1400;
    const vaddr camera = camera_of_view(rdram, 0);
    const auto diff = [&](uint32_t i) { return whole(load(rdram, camera, camera_record::eye[i]) - load(rdram, c, cr::pos[i])); };
    const int32_t dist = static_cast<int32_t>(fn::dist3d_approx(rdram, ctx, diff(0), diff(1), diff(2)));
    if (dist > limit) return;
    uint32_t fade = 256;
    if (dist > limit - 200) fade = U32((limit - dist) * 256 / (limit - 200));
    // Full alpha is skipped, so an unfaded character keeps 256, and the later multiply and shift
    // by 8 leave its alpha unchanged. An alpha of 128 turns 256 into 128.
    if (const uint8_t own = load(rdram, c, cr::alpha); own != 255) fade = (fade * own) >> 8;

    StackFrame frame(rdram, ctx, 0x30);
    const vaddr shade = frame.at(0x10), outs = frame.at(0x20);
    const vaddr e = U32(fn::reflection_alloc(rdram, ctx));
    if (e == 0) return;
    store(rdram, e, rr::matrices, cursor);
    take_shade(rdram, ctx, e, slot, shade);
    store(rdram, e, rr::is_attachment, 0);
    store(rdram, e, rr::slot, slot);
    store(rdram, e, rr::owner_id, load(rdram, c, cr::id));
    const auto mirror = [&](vaddr who, vaddr record, vaddr from, vaddr to, uint32_t joints_n, float a, uint32_t src_fixed,
                            uint32_t dst_fixed) {
        fn::reflection_mirror_joints(rdram, ctx, into(who), into(record), mode, into(from), into(to), joints_n, px, py, pz, angle,
                                     load(rdram, c, cr::pos[0]), load(rdram, c, cr::pos[1]), load(rdram, c, cr::pos[2]),
                                     near, far, a, src_fixed, dst_fixed);
        // Scales the alpha that reflection_mirror_joints has just written, so it has to follow
        // that call: 127 with a fade of 128 becomes 63.
        store(rdram, record, rr::alpha, (load(rdram, record, rr::alpha) * fade) >> 8);
    };
    // Float in and float out. Once counted in the store, these copies are converted by
    // char_matrices_to_fixed along with the poses.
    mirror(c, e, joints, cursor, n, alpha, 0, 0);
    if (fn::reflection_culled(rdram, ctx, mode, ptr(c), ptr(joints), py) == 1) {
        // Giving back the record is enough, because the cursor hasn't moved and the next user
        // overwrites the matrices.
        give_back(rdram);
        return;
    }
    write_u32(rdram, char_matrix_cursor, cursor + matrix_bytes * n);
    write_u16(rdram, char_matrix_count, static_cast<uint16_t>(read_u16(rdram, char_matrix_count) + n));

    const uint8_t id = load(rdram, c, cr::id);
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    for (vaddr a = read_u32(rdram, attachment_data::char_attachment_list); a != 0; a = load(rdram, a, ca::next)) {
        if (load(rdram, a, ca::owner_id) != id || load(rdram, a, ca::alpha) == 0) continue;
        const vaddr ea = U32(fn::reflection_alloc(rdram, ctx));
        // When the records run out, the body and the attachments already recorded are kept and the
        // rest get no reflection.
        if (ea == 0) return;
        take_shade(rdram, ctx, ea, slot, shade);
        store(rdram, ea, rr::slot, slot);
        store(rdram, ea, rr::owner_id, id);
        store(rdram, ea, rr::is_attachment, 1);
        store(rdram, ea, rr::set, load(rdram, a, ca::set));
        if (fn::attachment_world_matrix(rdram, ctx, ptr(a), ptr(c), into(outs), into(outs + 4)) == 0) {
            // This is still the newest record, so lowering the count removes exactly this one.
            give_back(rdram);
            continue;
        }
        const vaddr inst = load(rdram, a, ca::instance);
        // An attachment without a model instance has a single matrix.
        const uint32_t joints_n = inst != 0 ? load(rdram, inst, model_instance::joint_count) : 1u;
        // Each attachment keeps one block per frame parity, allocated on first use and then
        // reused. The block is sized by the joint count at that time, so the count must not grow
        // while the block is kept.
        vaddr block = load(rdram, a, ca::mirror_matrices[parity]);
        if (block == 0) {
            // The request may not fail: a full heap stops the game.
            block = heap::alloc(rdram, ctx, {matrix_bytes * joints_n, heap::Owner::level, heap::Align::mode2,
                                             heap::Direction::lowest, heap::Policy::fatal});
            store(rdram, a, ca::mirror_matrices[parity], block);
        }
        store(rdram, ea, rr::matrices, block);
        const uint32_t src_fixed = load(rdram, a, ca::matrix_buffer) != 0 || inst != 0 ? 1u : 0u;
        // Combines both alphas before the distance fade: 127 with an attachment alpha of 128 gives
        // 63.
        const float a_alpha = static_cast<float>((float_to_unsigned(alpha) * load(rdram, a, ca::alpha)) >> 8);
        // Passing 0 as the character skips the hidden-joint step. The output is fixed-point
        // because these blocks lie outside the store and its conversion.
        mirror(0, ea, read_u32(rdram, outs), block, joints_n, a_alpha, src_fixed, 1);
    }
}

} // namespace

// Unpacks the call's arguments: mode and slot, then the plane's point, angle, near, far and alpha.
// The first two floats arrive as raw bits in registers and the others on the stack; the slot is
// cut to a byte.
RECOMP_FUNC void char_reflection_add(uint8_t* rdram, recomp_context* ctx) {
    add(rdram, ctx, U32(ctx->r4), U32(ctx->r5) & 0xFF, bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4),
        arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8));
}

// Adds water reflections for the characters standing over water, none at all while bit 0 of the
// first camera's condition flags is set. Run it after the poses and before the reflections are
// drawn.
RECOMP_FUNC void chars_reflections_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = camera_of_view(rdram, 0);
    if ((load(rdram, camera, camera_record::condition_flags) & 1) != 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr size = frame.at(0x10);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr c = character_of_slot(s);
        const uint8_t state = load(rdram, c, cr::sub_kind);
        const float water = load(rdram, c, cr::water_y), floor = load(rdram, c, cr::floor_y);
        // The heights must be in the order floor, water, character, and the character more than 5
        // above the floor. A stored water height equal to the marker means there is no water.
        if (load(rdram, c, cr::class_word) == 0 || state > 1 || water == read_f32(rdram, no_water_marker) ||
            !(water < load(rdram, c, cr::pos[1])) || !(floor < water) || !(load(rdram, c, cr::floor_dist) > 5.0f)) {
            continue;
        }
        write_u32(rdram, size, 0);
        fn::func_1507C3E0(rdram, ctx, ptr(c), into(size), into(size + 4), into(size + 8));
        // The first value from func_1507C3E0 must be less than the depth: water at 50 over a floor
        // at 20 leaves 30 to compare with.
        if (!(static_cast<float>(read_s16(rdram, size)) < water - floor)) continue;
        // Mode 1 with the plane at the water's height. The reflection fades out between 100 and
        // 150 above the water.
        fn::char_reflection_add(rdram, ctx, 1u, s, load(rdram, c, cr::pos[0]), water, load(rdram, c, cr::pos[2]), 0.0f,
                                100.0f, 150.0f, 127.0f);
    }
}

// Draws each recorded body by running the slot's model again with the mirrored matrices, the
// record's alpha and its shade. With no records the list is returned untouched.
RECOMP_FUNC void reflections_draw_bodies(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5);
    ctx->r2 = reg_of(dl);
    if (count(rdram) == 0) return;
    {
        FrameListWriter out(rdram, dl);
        // Turns on smooth shading, then clears fog and sets alpha compare to none before the first
        // model.
        out.put(dl::geometry_mode(0xFFFFFF, 0x00200004));
        out.put({0xD9EEFFFF, 0});
        out.put({0xE2001E01, 0});
        dl = out.position();
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr values = frame.at(0x10);
    for (uint32_t i = 0; i < count(rdram); i++) {
        const vaddr e = record_at(i);
        // Attachment records are left to reflections_draw_attachment, which needs the attachment
        // itself.
        if (load(rdram, e, rr::is_attachment) != 0) continue;
        for (uint32_t k = 0; k < 3; k++) write_u32(rdram, values + 4 * k, load(rdram, e, rr::shade[k]));
        write_u32(rdram, values + 12, 255);
        dl = U32(fn::char_draw_model(rdram, ctx, into(dl), U32(load(rdram, e, rr::slot)), view, ptr(load(rdram, e, rr::matrices)),
                                     U32(load(rdram, e, rr::alpha)), ptr(values), draw_mode::mirrored, 1u));
    }
    ctx->r2 = reg_of(dl);
}

// Draws the mirrored copies of one attachment. Records hold no pointer to it, so they are matched
// by owner id and set number.
RECOMP_FUNC void reflections_draw_attachment(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr a = U32(ctx->r5);
    const uint32_t r = U32(ctx->r6) & 0xFF, g = U32(ctx->r7) & 0xFF, b = arg_word(rdram, ctx, 4) & 0xFF;
    ctx->r2 = reg_of(dl);
    if (count(rdram) == 0) return;
    FrameListWriter out(rdram, dl);
    // Mirroring reverses the winding of the triangles, so front faces are culled here. The last
    // command clears that bit again for whatever is drawn next.
    out.put(dl::geometry_mode(0xFFFFFF, 0x200));
    const uint32_t hidden = load(rdram, a, ca::hidden_lists);
    const vaddr lists = load(rdram, a, ca::lists);
    for (uint32_t i = 0; i < count(rdram); i++) {
        const vaddr e = record_at(i);
        if (load(rdram, e, rr::is_attachment) == 0 || load(rdram, e, rr::owner_id) != load(rdram, a, ca::owner_id) ||
            load(rdram, e, rr::set) != load(rdram, a, ca::set)) {
            continue;
        }
        const uint32_t alpha = (load(rdram, e, rr::alpha) * load(rdram, a, ca::alpha)) >> 8;
        out.put(dl::pipe_sync());
        // The attachment's lists find their matrices through segment 3, so it must point at the
        // mirrored block before they are called.
        out.put(segment(3, load(rdram, e, rr::matrices)));
        out.put(dl::env_color(dl::color_word(r, g, b, alpha)));
        out.put(segment(8, alpha < 255 ? attachment_data::translucent_modes : attachment_data::opaque_modes));
        for (uint32_t l = 0; l < load(rdram, a, ca::list_count); l++) {
            // The hidden mask covers the first eight lists; lists from number 8 on are drawn
            // regardless.
            if (l < 8 && (hidden >> l & 1) != 0) continue;
            out.put(dl::call_display_list(read_u32(rdram, lists + 4 * l)));
        }
    }
    out.put(dl::geometry_mode(0xFFFDFF, 0));
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(reflections_clear, 0x15034F20, 0),
    GAME_FUNC(reflection_mirror_joints, 0x15034F30, 0),
    GAME_FUNC(reflection_alloc, 0x150356C8, 0),
    GAME_FUNC(reflection_culled, 0x15035714, 0),
    GAME_FUNC(char_reflection_add, 0x15035808, 0),
    GAME_FUNC(reflections_draw_attachment, 0x15035D6C, 0),
    GAME_FUNC(reflections_draw_bodies, 0x15035FE8, 0),
    GAME_FUNC(chars_reflections_update, 0x15036148, 0),
};
} // namespace

extern const FunctionTable reflection_functions = functions;

} // namespace game
