// Small per-character steps of the preparation pass: the tint state
// machine and its colour, the face frame counters and their texture
// segments, owned characters taking their owner's state, and riders
// carried by the triangle of a moving character they stand on.
#include "game/chardraw/tint_faces_riders.h"

#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/characters/expressions.h"

namespace game {

using namespace tint_data;
namespace cr = character_record;

namespace {

// The tint bytes after the mode: level (or red), rate (green), fade (blue).
constexpr RecordField<uint8_t> tint_level = cr::glow[0], tint_rate = cr::glow[1], tint_fade = cr::glow[2];

uint32_t ticks(uint8_t* rdram) { return read_u32(rdram, character_frame::frame_ticks); }

} // namespace

// Starts the level at 255 for func_1502EAFC to count down. This mode hands the level out as alpha,
// so alpha runs from 255 to 0.
RECOMP_FUNC void char_tint_set_mode2(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::tint_mode, tint_mode::to_black);
    store(rdram, c, tint_level, 255);
    store(rdram, c, tint_rate, U32(ctx->r5));
}

// The level counts down from 255 as in mode 2, but here alpha is 255 minus the level, so it runs
// from 0 to 255.
RECOMP_FUNC void char_tint_set_mode3(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    store(rdram, c, cr::tint_mode, tint_mode::from_black);
    store(rdram, c, tint_level, 255);
    store(rdram, c, tint_rate, U32(ctx->r5));
}

// Starts an endless pulse. Here the level byte is a phase, starting at 0, and fade at 255 means
// the pulse shows at full strength. The fifth and sixth arguments come through arg_word.
RECOMP_FUNC void char_tint_set_mode4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t r = U32(ctx->r5) & 0xFF, g = U32(ctx->r6) & 0xFF, b = U32(ctx->r7) & 0xFF;
    const uint32_t base = arg_word(rdram, ctx, 4) & 0xFF, rate = arg_word(rdram, ctx, 5);
    store(rdram, c, cr::tint_mode, tint_mode::pulse);
    store(rdram, c, tint_level, 0);
    store(rdram, c, tint_rate, rate);
    store(rdram, c, tint_fade, 255);
    // The top byte is the pulse's lowest alpha; the lower three are the colour.
    store(rdram, c, cr::tint_colour, base << 24 | r << 16 | g << 8 | b);
}

// Only the mode changes. Phase, rate, colour and fade carry on from the running pulse, so it dies
// away without a jump.
RECOMP_FUNC void char_tint_set_mode5(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), cr::tint_mode, tint_mode::pulse_ending);
}

RECOMP_FUNC void char_tint_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t r = U32(ctx->r5) & 0xFF, g = U32(ctx->r6) & 0xFF, b = U32(ctx->r7) & 0xFF;
    const uint32_t strength = arg_word(rdram, ctx, 4) & 0xFF, bright = arg_word(rdram, ctx, 5), rate = arg_word(rdram, ctx, 6);
    const uint8_t mode = load(rdram, c, cr::tint_mode);
    // A flash already under way keeps its level, colour and rate, and only goes back to the rising
    // mode. Calling this before each step therefore builds the level up instead of restarting it.
    if (mode != tint_mode::flash && mode != tint_mode::flash_decay) {
        store(rdram, c, tint_level, bright != 0 ? 255 : 0);
        store(rdram, c, cr::tint_colour, strength << 24 | r << 16 | g << 8 | b);
        store(rdram, c, tint_rate, rate);
    }
    store(rdram, c, cr::tint_mode, tint_mode::flash);
}

// Advances the tint by one frame. The rate is per tick, so a longer frame takes a proportionally
// larger step. What the level means depends on the mode: a countdown, a pulse phase or a flash
// strength.
RECOMP_FUNC void func_1502EAFC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t t = ticks(rdram);
    const uint32_t d = load(rdram, c, tint_rate) * t;
    const uint32_t level = load(rdram, c, tint_level);
    switch (load(rdram, c, cr::tint_mode)) {
    case tint_mode::to_black:
    case tint_mode::from_black:
        // Stops at 0 without leaving the mode, so the final alpha is held until another tint is
        // set.
        store(rdram, c, tint_level, d < level ? level - d : 0);
        break;
    case tint_mode::pulse_ending:
        // Fade loses 10 per tick. From 255 at one tick a frame, 25 steps leave 5, and the next one
        // ends the tint.
        if (10 * t < load(rdram, c, tint_fade)) {
            store(rdram, c, tint_fade, load(rdram, c, tint_fade) - 10 * t);
        } else {
            store(rdram, c, cr::tint_mode, tint_mode::none);
        }
        // The phase has to keep moving while the pulse fades, so this case shares the step below.
        [[fallthrough]];
    case tint_mode::pulse:
        // The phase wraps at 256, which keeps the pulse running without end.
        store(rdram, c, tint_level, (level + d) & 0xFF);
        break;
    case tint_mode::flash:
        // Compared in full width: a step of 255 or more lands on 255.
        store(rdram, c, tint_level, static_cast<int64_t>(level) < 255 - static_cast<int64_t>(d) ? level + d : 255);
        // The rise lasts a single step, whether or not it reached 255. From level 0 with rate 40
        // and 2 ticks the level becomes 80, and the next step starts to lower it unless
        // char_tint_set is called again.
        store(rdram, c, cr::tint_mode, tint_mode::flash_decay);
        break;
    case tint_mode::flash_decay:
        if (d < level) {
            store(rdram, c, tint_level, level - d);
        } else {
            store(rdram, c, cr::tint_mode, tint_mode::none);
        }
        break;
    default:
        break;
    }
}

// Turns the tint state into red, green, blue and alpha, written as words through four pointers. It
// changes no tint state; func_1502EAFC does the stepping.
RECOMP_FUNC void func_1502EC34(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr outs[4] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
    const uint8_t mode = load(rdram, c, cr::tint_mode);
    // With no tint the four outputs are left untouched, so the caller's own values stand.
    if (mode == tint_mode::none || mode > tint_mode::flash_decay) return;
    const uint32_t colour = load(rdram, c, cr::tint_colour);
    const uint32_t level = load(rdram, c, tint_level);
    uint32_t rgb[3] = {colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF};
    uint32_t a = 0;
    switch (mode) {
    // In this mode the level, rate and fade bytes are themselves red, green and blue, and the
    // colour word serves for alpha.
    case tint_mode::fixed: {
        rgb[0] = level;
        rgb[1] = load(rdram, c, tint_rate);
        rgb[2] = load(rdram, c, tint_fade);
        // A word below 256 is the alpha itself. Anything larger is taken as the address of a
        // float, which is held to 0..255 and then scaled.
        if (colour < 256) {
            a = colour;
        } else {
            const float v = std::min(std::max(read_f32(rdram, colour), 0.0f), 255.0f);
            a = float_to_unsigned(v * read_f32(rdram, fixed_level_scale));
        }
        break;
    }
    case tint_mode::to_black:
    case tint_mode::from_black:
        rgb[0] = rgb[1] = rgb[2] = 0;
        a = mode == tint_mode::to_black ? level : 255 - level;
        break;
    case tint_mode::pulse:
    case tint_mode::pulse_ending: {
        const float k = read_f32(rdram, pulse_phase_radians);
        const float cosine = fn::cosf(rdram, ctx, static_cast<float>(level) * k);
        // The cosine swings alpha between the base and base + 64. With base 100, phase 0 gives 100
        // + 64 * 2 * 0.5 = 164.
        const uint32_t v = float_to_unsigned(static_cast<float>(colour >> 24) + 64.0f * (cosine + 1.0f) * 0.5f);
        // Moves alpha towards 255 as fade falls. At fade 255 nothing is added; with v = 164 and
        // fade 5 it adds (91 * 250) >> 8 = 88, giving 252.
        a = v + (((255 - v) * (255 - load(rdram, c, tint_fade))) >> 8);
        break;
    }
    default:  // the flash
        // A stronger flash means a lower alpha. Level 255 with strength 128 gives 255 - 127 = 128,
        // and level 0 gives 255.
        a = 255 - ((level * (colour >> 24)) >> 8);
        break;
    }
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, outs[i], rgb[i]);
    write_u32(rdram, outs[3], a);
}

// Face frames.

RECOMP_FUNC void char_face_state_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    const uint8_t target = load(rdram, c, U32(ctx->r5) == 0 ? cr::eyelid_a : cr::eyelid_b);
    // Folds the eyelid value into the three steps char_face_animate knows: 0 and 2 give 0, 1 and 3
    // give 1, and 4 or more gives 2.
    ctx->r2 = target < 2 ? target : target < 4 ? target - 2 : 2;
}

// Moves both eye counters by at most one frame per call towards what char_face_state_step asks
// for: down to 0, up to 2, or straight to 1. char_face_parts_select runs after both counters are
// stored.
RECOMP_FUNC void char_face_animate(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const vaddr c = character_of_slot(slot);
    for (uint32_t part = 0; part < 2; part++) {
        const RecordField<uint8_t> counter = part == 0 ? cr::eye_a : cr::eye_b;
        const uint8_t v = load(rdram, c, counter);
        // Counters from face_fixed_frames up are not animated; they name a frame directly, as
        // char_face_segments decodes them.
        if (v >= face_fixed_frames) continue;
        switch (fn::char_face_state_step(rdram, ctx, slot, part)) {
        case 0: store(rdram, c, counter, v > 0 ? v - 1 : 0); break;
        case 1: store(rdram, c, counter, v < 2 ? v + 1 : v); break;
        default: store(rdram, c, counter, 1); break;
        }
    }
    fn::char_face_parts_select(rdram, ctx, into(c));
}

// Picks a texture record for each eye part and appends segment commands for them and for face_a
// and face_b. r2 returns the new end of the list, or the old one if nothing was written.
RECOMP_FUNC void char_face_segments(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr c = character_of_slot(U32(ctx->r5));
    const uint8_t type = load(rdram, c, cr::type);
    const vaddr info = char_type_info_of(rdram, type);
    uint32_t frame[2];
    vaddr expression = 0;
    bool looked_up = false;
    for (uint32_t part = 0; part < 2; part++) {
        const uint8_t counter = load(rdram, c, part == 0 ? cr::eye_a : cr::eye_b);
        if (counter >= face_fixed_frames) {
            frame[part] = counter - face_fixed_frames;
            continue;
        }
        // The type's table holds three frame bytes per part, indexed by the counter, so part 1
        // with counter 2 reads byte 5.
        frame[part] = info != 0 ? read_u8(rdram, info + face_frames + 3 * part + counter) : 0;
        if (load(rdram, c, cr::expression) == 0 || info == 0) continue;
        if (!looked_up) {
            expression = U32(fn::char_expression_record(rdram, ctx, ptr(c), uint32_t{load(rdram, c, cr::expression)}));
            // The flag is kept apart from the pointer so that a lookup that found nothing is not
            // repeated for the second part.
            looked_up = true;
        }
        if (expression == 0) continue;
        const uint8_t own = read_u8(rdram, expression + part);
        // The expression's frame replaces the table's at counter 0. If it equals the table's third
        // frame, it is used at any counter below the fixed range.
        if (own == read_u8(rdram, info + face_frames + 3 * part + 2) || counter == 0) frame[part] = own;
    }
    const vaddr textures = type_word(rdram, type_assets::char_type_textures, type);
    if (type < type_assets::type_count && textures != 0) {
        FrameListWriter out(rdram, dl);
        const auto segment = [&](uint32_t n, uint32_t record) {
            // Texture records are 12 bytes long, and the first word of each is the value the
            // segment is set to.
            out.put(dl::move_word(dl::mw_segment, 4 * n, read_u32(rdram, textures + 12 * record)));
        };
        segment(6, frame[0]);
        segment(7, frame[1]);
        segment(10, load(rdram, c, cr::face_a));
        segment(11, load(rdram, c, cr::face_b));
        dl = out.position();
    }
    ctx->r2 = reg_of(dl);
}

// Owned and riding characters.

RECOMP_FUNC void char_take_owner_state(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot(U32(ctx->r4));
    const uint8_t owner_slot = load(rdram, c, cr::owner);
    const uint8_t own = load(rdram, c, cr::catch_flags);
    // Owner numbers are one-based, with 0 for none. keeps_position ends the whole update here, so
    // none of the owner's other state is taken either.
    if (owner_slot == 0 || owner_slot > character_data::slot_count || (own & keeps_position) != 0) return;
    const vaddr o = character_of_slot(owner_slot - 1u);
    if (const vaddr m = load(rdram, o, cr::joints)) {
        // link_arg picks which of the owner's joints to follow. Without joint matrices the owner's
        // own position is used instead.
        const vaddr joint = m + pose_data::matrix_size * load(rdram, c, cr::link_arg);
        // Bytes 48 to 59 of a 4x4 float matrix hold its translation when it is stored with the
        // translation in the last row.
        for (uint32_t i = 0; i < 3; i++) store(rdram, c, cr::pos[i], read_f32(rdram, joint + 48 + 4 * i));
    } else {
        for (uint32_t i = 0; i < 3; i++) store(rdram, c, cr::pos[i], load(rdram, o, cr::pos[i]));
    }
    store(rdram, c, cr::floor_y, load(rdram, o, cr::floor_y));
    store(rdram, c, cr::speed_y, -4.0f);
    if ((own & keeps_orientation) == 0) {
        store(rdram, c, cr::heading, load(rdram, o, cr::heading));
        store(rdram, c, cr::speed, load(rdram, o, cr::speed));
        store(rdram, c, cr::facing, load(rdram, o, cr::facing));
        store(rdram, c, cr::yaw, load(rdram, o, cr::yaw));
        store(rdram, c, cr::heading_target, load(rdram, o, cr::heading_target));
    }
    if ((own & keeps_alpha) == 0) {
        store(rdram, c, cr::alpha, load(rdram, o, cr::alpha));
        store(rdram, c, cr::alpha_target, load(rdram, o, cr::alpha_target));
        store(rdram, c, cr::fade_speed, load(rdram, o, cr::fade_speed));
        store(rdram, c, cr::fade_mode, load(rdram, o, cr::fade_mode));
        store(rdram, c, cr::view_bits, load(rdram, o, cr::view_bits));
        // Capped at 3 so that at most four view alphas are copied, whatever the index in memory
        // says.
        const int32_t last = std::min(read_s32(rdram, last_view_index), 3);
        for (int32_t v = 0; v <= last; v++) store(rdram, c, cr::view_alpha[U32(v)], load(rdram, o, cr::view_alpha[U32(v)]));
    }
}

// Carries characters that stand on another character. stood_char is one-based like owner, with 0
// for none, and empty slots are skipped by their class_word.
RECOMP_FUNC void chars_ride_update(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr c = character_of_slot(s);
        const uint8_t ridden = load(rdram, c, cr::stood_char);
        if (load(rdram, c, cr::class_word) == 0 || ridden == 0 || ridden > character_data::slot_count) continue;
        // The rider is put on its floor height first, so the surface move is worked out from the
        // floor and not from a height left by other movement.
        store(rdram, c, cr::pos[1], load(rdram, c, cr::floor_y));
        fn::char_ride_surface_move(rdram, ctx, ptr(character_of_slot(ridden - 1u)), into(c + cr::pos[0]), into(c + cr::pos[1]),
                                   into(c + cr::pos[2]), U32(static_cast<int32_t>(load(rdram, c, cr::floor_tri_index))));
        // Here the surface can only lift a rider. If it ended lower, the position goes back to the
        // floor height; otherwise the floor height follows the new position.
        if (load(rdram, c, cr::pos[1]) < load(rdram, c, cr::floor_y)) {
            store(rdram, c, cr::pos[1], load(rdram, c, cr::floor_y));
        } else {
            store(rdram, c, cr::floor_y, load(rdram, c, cr::pos[1]));
        }
    }
}

namespace {

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

} // namespace

// Moves a point along with one triangle of a posed model. It places the triangle with the previous
// and the current joint matrices, finds where the point lies on the old one, and shifts it to the
// same place on the new one. The coordinates are updated through their pointers, and the early
// returns leave them as they were.
RECOMP_FUNC void char_ride_surface_move(uint8_t* rdram, recomp_context* ctx) {
    using namespace type_assets;
    const vaddr ridden = U32(ctx->r4);
    const vaddr out[3] = {U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)};
    const uint32_t tri = arg_word(rdram, ctx, 4) & 0xFFFF;
    const uint8_t type = load(rdram, ridden, cr::type);
    if (type >= type_count) return;
    const vaddr records = type_word(rdram, char_type_tri_records, type);
    const vaddr model = type_word(rdram, char_type_models, type);
    const vaddr ranges = type_word(rdram, char_type_tri_tables, type);
    if (records == 0 || model == 0 || ranges == 0) return;
    vaddr vertex[3];
    int32_t joint[3] = {-1, -1, -1};
    // A triangle record is three word offsets from the start of the model, 12 bytes in all.
    for (uint32_t i = 0; i < 3; i++) vertex[i] = model + read_u32(rdram, records + 12 * tri + 4 * i);
    const uint32_t range_count = type_half(rdram, char_type_tri_table_counts, type);
    uint32_t found = 0;
    for (uint32_t r = 0; r < range_count && found < 3; r++) {
        const vaddr first = read_u32(rdram, ranges + 12 * r);
        const uint32_t count = read_u32(rdram, ranges + 12 * r + 4);
        for (uint32_t i = 0; i < 3; i++) {
            // Each range gives a first vertex address, a vertex count and a joint. Vertices are 16
            // bytes apart, so a range of 4 covers 64 bytes. The first range that matches decides
            // the joint.
            if (joint[i] < 0 && vertex[i] >= first && vertex[i] - first < 16 * count) {
                joint[i] = static_cast<int32_t>(read_u32(rdram, ranges + 12 * r + 8));
                found++;
            }
        }
    }
    // All three corners need a joint before their matrices can be chosen.
    if (found < 3) return;
    // removal_block holds the matrices stored by char_prev_matrices_save. Until that has run for
    // the ridden character there is no old pose to compare with, and the point stays put.
    const vaddr prev = load(rdram, ridden, cr::removal_block), now = load(rdram, ridden, cr::joints);
    if (prev == 0 || now == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr moved = frame.at(0x1C);
    const auto transformed = [&](vaddr matrix, const Vec3& v) {
        fn::mtx_xform_point(rdram, ctx, ptr(matrix), v.x, v.y, v.z, into(moved), into(moved + 4), into(moved + 8));
        return read_vec3(rdram, moved);
    };
    Vec3 p[3], q[3];
    for (uint32_t i = 0; i < 3; i++) {
        const Vec3 v{static_cast<float>(read_s16(rdram, vertex[i])), static_cast<float>(read_s16(rdram, vertex[i] + 2)),
                     static_cast<float>(read_s16(rdram, vertex[i] + 4))};
        // Each corner uses its own joint, so a triangle that spans two joints can stretch between
        // the poses.
        p[i] = transformed(prev + 64 * U32(joint[i]), v);
        q[i] = transformed(now + 64 * U32(joint[i]), v);
    }
    const Vec3 e1 = minus(p[1], p[0]), e2 = minus(p[2], p[0]), f1 = minus(q[1], q[0]), f2 = minus(q[2], q[0]);
    const Vec3 at{read_f32(rdram, out[0]), read_f32(rdram, out[1]), read_f32(rdram, out[2])};
    const Vec3 d = minus(at, p[0]);
    // Solves d = u * e1 + v * e2 in x and z only, ignoring height. With e1 = (10, 0, 0), e2 = (0,
    // 0, 10) and d = (2, 0, 3), den is 100, u is 0.2 and v is 0.3.
    const float den = e1.x * e2.z - e2.x * e1.z;
    // -100 stands in for a division by zero. It fails the range test below, so the point is not
    // moved.
    const float u = den != 0.0f ? (d.x * e2.z - e2.x * d.z) / den : -100.0f;
    if (u < 0.0f || u > 1.0f) return;
    const float v = e2.z != 0.0f ? (d.z - u * e1.z) / e2.z : -100.0f;
    if (v < 0.0f || v > 1.0f) return;
    // h is the old surface's height above p[0] at this spot. Taking it off below keeps the point's
    // own distance above the surface.
    const float h = u * e1.y + v * e2.y;
    const Vec3 r{u * f1.x + v * f2.x, u * f1.y + v * f2.y, u * f1.z + v * f2.z};
    // In x and z this comes to q[0] + r. In the example above, if only the second corner rises by
    // 5, r.y is 0.2 * 5 = 1 and the point goes up by 1.
    write_f32(rdram, out[0], at.x + (((r.x + q[0].x) - d.x) - p[0].x));
    write_f32(rdram, out[1], at.y + (((r.y + q[0].y) - h) - p[0].y));
    write_f32(rdram, out[2], at.z + (((r.z + q[0].z) - d.z) - p[0].z));
}

// Keeps a copy of the joint matrices for char_ride_surface_move. It has to run before the joints
// get their next pose; otherwise old and new match and riders do not move.
RECOMP_FUNC void char_prev_matrices_save(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr now = load(rdram, c, cr::joints);
    if ((load(rdram, c, cr::flags) & can_be_stood_on) == 0 || load(rdram, c, cr::mesh_vertices) == 0 || now == 0) return;
    const uint8_t type = load(rdram, c, cr::type);
    vaddr prev = load(rdram, c, cr::removal_block);
    if (prev == 0) {
        const uint32_t joints = type_half(rdram, type_assets::char_type_joint_counts, type);
        // The block is allocated once, sized for all the type's joints, and reused from then on.
        prev = heap::alloc(rdram, ctx, {joints * pose_data::matrix_size, heap::Owner::level, heap::Align::mode1,
                                        heap::Direction::lowest, heap::Policy::may_fail});
        // The allocation may fail. removal_block then stays 0, riders are not carried, and the
        // next call tries again.
        if (prev == 0) return;
        store(rdram, c, cr::removal_block, prev);
    }
    // Only as many matrices as func_1502DB20 reports are copied, which is a separate count from
    // the one that sized the block.
    const uint32_t posed = U32(fn::func_1502DB20(rdram, ctx, U32(type)));
    for (uint32_t i = 0; i < posed * pose_data::matrix_size; i += 4) write_u32(rdram, prev + i, read_u32(rdram, now + i));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_tint_set_mode4, 0x1502EA0C, 0),
    GAME_FUNC(char_tint_set_mode5, 0x1502EA50, 0),
    GAME_FUNC(char_tint_set_mode2, 0x1502EA60, 0),
    GAME_FUNC(char_tint_set_mode3, 0x1502EA7C, 0),
    GAME_FUNC(char_tint_set, 0x1502EA98, 0),
    GAME_FUNC(func_1502EAFC, 0x1502EAFC, 0),
    GAME_FUNC(func_1502EC34, 0x1502EC34, 0),
    GAME_FUNC(char_face_state_step, 0x1502EE8C, 0),
    GAME_FUNC(char_face_animate, 0x1502EEF4, 0),
    GAME_FUNC(char_face_segments, 0x1502F01C, 0),
    GAME_FUNC(char_take_owner_state, 0x1502F264, 0),
    GAME_FUNC(chars_ride_update, 0x1502F3C8, 0),
    GAME_FUNC(char_ride_surface_move, 0x1502F490, 0),
    GAME_FUNC(char_prev_matrices_save, 0x1502F948, 0),
};
} // namespace

// The array itself is in an unnamed namespace, so the functions arrays of other files do not clash
// with it; this table is the name to link against.
extern const FunctionTable tint_face_rider_functions = functions;

} // namespace game
