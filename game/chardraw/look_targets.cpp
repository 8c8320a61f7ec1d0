// What a character looks at: a point tested against the looking joint's
// yaw limit, the look mode's fixed targets, the nearest other character,
// the room's look points and objects; and the head points every character
// publishes for the others.
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/looks.h"
#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/matrices.h"
#include "game/modes/object_lists.h"
#include "game/kit.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace ti = char_type_info;

namespace {

constexpr uint32_t slots = character_data::searched_slots;
constexpr uint16_t look_mode_bits = 7;

// Marks "no target" by storing one float, read from the literal's address, in x, y and z alike.
// func_1503A830 recognises the mark by comparing all three components for exact equality, so a
// partly written vector would pass for a real point.
void write_none(uint8_t* rdram, vaddr out, vaddr literal) {
    const float none = read_f32(rdram, literal);
    write_vec3(rdram, out, {none, none, none});
}

// Both neighbouring bytes are tested for exactly 1; a byte holding 2 doesn't count as a hold.
bool cutscene_holds(uint8_t* rdram) {
    return read_u8(rdram, character_frame::scene_running) == 1 || read_u8(rdram, character_frame::scene_running + 1) == 1;
}

// The mode is the low three bits of idle_flags, 0 to 7. Modes 1 to 3 are settled by
// look_target_override, while 4 and 5 filter the candidates in nearest_char.
uint32_t look_mode(uint8_t* rdram, vaddr c) { return load(rdram, c, cr::idle_flags) & look_mode_bits; }

float square(float v) { return v * v; }

// char_look_at_point with its ten arguments.
bool look_at(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t a, uint32_t b, const Vec3& p, vaddr out,
             float limit, uint32_t force, uint32_t axis) {
    return fn::char_look_at_point(rdram, ctx, slot, a, b, p.x, p.y, p.z, into(out), limit, force, axis) == 1;
}

} // namespace

// Tests whether the point lies within the yaw limit and returns 1 or 0. The point is copied to the
// output on acceptance alone, so a search can call this for one candidate after another and a
// refusal leaves the earlier choice in place.
RECOMP_FUNC void char_look_at_point(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF, a = U32(ctx->r5) & 0xFF, b = U32(ctx->r6) & 0xFF;
    const Vec3 p{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr out = arg_word(rdram, ctx, 6);
    const float limit = arg_float(rdram, ctx, 7);
    const uint32_t force = arg_word(rdram, ctx, 8), axis = arg_word(rdram, ctx, 9);
    // A nonzero force skips the whole test, so the point is accepted even when the character has
    // no joint matrices. Without force, missing joints mean a refusal.
    bool accepted = force != 0;
    const vaddr joints = load(rdram, character_of_slot(slot % character_data::slot_count), cr::joints);
    if (!accepted && joints != 0) {
        const vaddr ma = joints + 64 * a, mb = joints + 64 * b;
        // The fourth column is rewritten in the stored matrices themselves, as 0, 0, 0, 1, before
        // the angles are worked out. Joints a and b may be the same one; the second pass then just
        // repeats the writes.
        for (const vaddr m : {ma, mb}) {
            for (uint32_t row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
            write_f32(rdram, m + 60, 1.0f);
        }
        const FloatMatrix mat_b = read_float_matrix(rdram, mb);
        // The offset starts at joint a's position, held in the matrix's fourth row, but is
        // measured along joint b's axes. One joint thus gives the place and the other the facing.
        const Vec3 d{p.x - read_f32(rdram, ma + 48), p.y - read_f32(rdram, ma + 52), p.z - read_f32(rdram, ma + 56)};
        StackFrame frame(rdram, ctx, 0x30);
        const vaddr angles = frame.at(0x20);
        const auto along = [&](int row) { return d.x * mat_b.at(row, 0) + d.y * mat_b.at(row, 1) + d.z * mat_b.at(row, 2); };
        fn::look_dir_to_angles(rdram, ctx, into(angles), into(angles + 4), along(0), along(1), along(2), axis);
        // Two angles come back in the frame and the first alone is tested, so height doesn't rule
        // a point out through the second. The bounds are exclusive: with a limit of 90, a yaw of
        // 89 passes and 90 fails.
        const float yaw = read_f32(rdram, angles);
        accepted = -limit < yaw && yaw < limit;
    }
    if (accepted) write_vec3(rdram, out, p);
    ctx->r2 = accepted ? 1 : 0;
}

// Settles the target for modes 1 to 3 and returns 1, which tells the caller to skip its search. A
// return of 1 doesn't promise a written point, so callers fill the output with the "none" mark
// first.
RECOMP_FUNC void look_target_override(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot((U32(ctx->r4) & 0xFF) % character_data::slot_count);
    const vaddr out = U32(ctx->r5);
    ctx->r2 = 1;
    switch (look_mode(rdram, c)) {
    case 1: {
        const vaddr camera = read_u32(rdram, camera_records);
        // With no camera record the output stays as the caller left it, yet the result is still 1
        // and no search follows.
        if (camera != 0) write_vec3(rdram, out, read_vec3(rdram, camera + camera_record::eye));
        return;
    }
    case 2: {
        const Vec3 p{static_cast<float>(read_s16(rdram, look_point)), static_cast<float>(read_s16(rdram, look_point + 2)),
                     static_cast<float>(read_s16(rdram, look_point + 4))};
        // The distance is flat, x and z without y, and left squared, so look_mode2_range has to be
        // a squared length too. It restricts sub_kind 4 alone; other characters take the point at
        // whatever distance.
        const float d = square(load(rdram, c, cr::pos[0]) - p.x) + square(load(rdram, c, cr::pos[2]) - p.z);
        if (!(load(rdram, c, cr::sub_kind) == 4 && d > read_f32(rdram, look_mode2_range))) write_vec3(rdram, out, p);
        return;
    }
    // Mode 3 claims the decision without writing a point, which leaves the caller's "none" mark
    // standing: the character looks at nothing.
    case 3: return;
    default: ctx->r2 = 0; return;
    }
}

namespace {

// Arguments of one character search. best is the address of a float in game memory holding the
// smallest squared distance accepted so far; the caller sets its starting value, and later
// searches can go on from what is left there.
struct Search {
    vaddr out;
    uint32_t a, b, slot;
    float limit;
    uint32_t preferred;
    vaddr best;
    uint32_t force, players_only, fixed_range, axis;
};

// Walks the slots and offers each character that passes the filters to char_look_at_point,
// lowering the shared best distance as it goes. If none is accepted, the output is overwritten
// with the "none" mark and best keeps its starting value.
void nearest_char(uint8_t* rdram, recomp_context* ctx, const Search& in) {
    if (cutscene_holds(rdram)) return write_none(rdram, in.out, none_nearest_scene);
    const vaddr self = character_of_slot(in.slot % character_data::slot_count);
    const uint8_t type = load(rdram, self, cr::type);
    // A character normally ignores others of its own type; these four types are exempt from that
    // rule.
    const bool same_type_ok = type == 5 || type == 173 || type == 174 || type == 175;
    // Types are 8 bits wide, so 256 can't equal one and stands for "exclude nothing". The same
    // trick works for the preferred type.
    const uint32_t excluded = type == 45 ? 44 : 256;
    // The range is compared with squared distances. A sight_reach of 100 gives 100 * 8 = 800,
    // squared to 640000. A reach of 0 gives a range of 0, which lets nothing but a preferred type
    // through.
    const float range = in.fixed_range != 0 ? read_f32(rdram, look_fixed_range)
                                            : square(static_cast<float>(load(rdram, self, cr::sight_reach) * 8));
    const uint32_t mode = look_mode(rdram, self);
    bool chosen = false;
    for (uint32_t i = 0; i < slots; i++) {
        const vaddr k = character_of_slot(i);
        const uint8_t kt = load(rdram, k, cr::type);
        const bool player = load(rdram, k, cr::player) != cr::not_a_player;
        // The owner field holds a slot number plus one: a character owned by slot 4 stores 5. The
        // two owner tests drop both what the searcher owns and what owns the searcher.
        if (load(rdram, k, cr::class_word) == 0 || kt == cr::no_type || i == in.slot || load(rdram, k, cr::owner) == in.slot + 1 ||
            load(rdram, self, cr::owner) == i + 1 || (!same_type_ok && kt == type) || kt == excluded ||
            ((in.players_only != 0 || mode == 4) && !player) || (mode == 5 && player)) {
            continue;
        }
        float d = 0.0f;
        for (uint32_t axis = 0; axis < 3; axis++) d += square(load(rdram, k, cr::pos[axis]) - load(rdram, self, cr::pos[axis]));
        const uint8_t step = load(rdram, self, cr::move_mode);
        // In move modes 1 and 12 the character already targeted counts as being at distance 0.
        // Nothing later can be nearer than that, so it keeps the look unless a preferred type is
        // accepted after it.
        if (load(rdram, self, cr::target_slot) == i && (step == 1 || step == 12)) d = 0.0f;
        const bool preferred = kt == in.preferred;
        // A preferred type skips both distance tests but must still pass the yaw test below,
        // unless force is set.
        if (!((d < range && d < read_f32(rdram, in.best)) || preferred)) continue;
        // Distance is measured between the characters' positions, but the point looked at is the
        // other's published head: eye x and z with the height of the head's top, as stored by
        // char_head_points_update.
        const Vec3 head{static_cast<float>(load(rdram, k, cr::eye_point[0])), static_cast<float>(load(rdram, k, cr::head_top_y)),
                        static_cast<float>(load(rdram, k, cr::eye_point[2]))};
        if (!look_at(rdram, ctx, in.slot, in.a, in.b, head, in.out, in.limit, in.force, in.axis)) continue;
        // For a preferred type this can raise best: after a candidate at 400, a preferred one at
        // 10000 leaves 10000, and a look point or object nearer than that may then replace it in
        // look_target_choose.
        write_f32(rdram, in.best, d);
        chosen = true;
        if (preferred) break;
    }
    if (!chosen) write_none(rdram, in.out, none_nearest);
}

// Four arguments come from registers and seven from the stack. The result is filled by position,
// so the members of Search must stay in argument order.
Search search_args(uint8_t* rdram, recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5) & 0xFF, U32(ctx->r6) & 0xFF, U32(ctx->r7) & 0xFF, arg_float(rdram, ctx, 4),
            arg_word(rdram, ctx, 5), arg_word(rdram, ctx, 6), arg_word(rdram, ctx, 7), arg_word(rdram, ctx, 8),
            arg_word(rdram, ctx, 9), arg_word(rdram, ctx, 10)};
}

// Passes a Search on in the same argument order that search_args reads back; the two have to
// change together.
void nearest_with(uint8_t* rdram, recomp_context* ctx, const Search& s) {
    fn::look_target_nearest_char(rdram, ctx, into(s.out), s.a, s.b, s.slot, s.limit, s.preferred, into(s.best), s.force,
                                 s.players_only, s.fixed_range, s.axis);
}

} // namespace

RECOMP_FUNC void look_target_nearest_char(uint8_t* rdram, recomp_context* ctx) { nearest_char(rdram, ctx, search_args(rdram, ctx)); }

// Characters only, with no look points or objects. The override is asked first, even while a
// cutscene holds; the cutscene test comes later, inside nearest_char. The caller must have set the
// float at best beforehand.
RECOMP_FUNC void look_target_choose_char(uint8_t* rdram, recomp_context* ctx) {
    const Search s = search_args(rdram, ctx);
    write_none(rdram, s.out, none_choose_char);
    write_none(rdram, look_far_point, none_choose_char);
    if (fn::look_target_override(rdram, ctx, s.slot, into(s.out)) == 0) nearest_with(rdram, ctx, s);
}

// Tries the sources in order of priority: aiming camera, look mode, a special attachment, then a
// search. The first three can end the choice at once. The search runs over characters, look points
// and objects with one shared best distance, so the nearest accepted point wins whatever its kind,
// and each stage overwrites the output of the one before.
RECOMP_FUNC void look_target_choose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const uint32_t a = U32(ctx->r5) & 0xFF, b = U32(ctx->r6) & 0xFF, slot = U32(ctx->r7) & 0xFF;
    const float limit = arg_float(rdram, ctx, 4);
    const uint32_t preferred = arg_word(rdram, ctx, 5), axis = arg_word(rdram, ctx, 6);
    write_none(rdram, out, none_choose);
    // look_far_point is global and is what func_1503A830 starts from, so clearing it here also
    // affects characters whose eyes don't search for themselves.
    write_none(rdram, look_far_point, none_choose);
    if (cutscene_holds(rdram)) return;
    const vaddr self = character_of_slot(slot % character_data::slot_count);
    if (const vaddr camera = load(rdram, self, cr::camera);
        camera != 0 && load(rdram, camera, camera_record::mode_flags) == aiming &&
        load(rdram, camera, camera_record::aim_look_state) != 0) {
        write_vec3(rdram, out, read_vec3(rdram, camera + camera_record::aim_point));
        return;
    }
    if (fn::look_target_override(rdram, ctx, slot, into(out)) == 1) return;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr best = frame.at(0x30), point = frame.at(0x20);
    if (slot == 0 && load(rdram, self, cr::anim_id) == 129) {
        const vaddr at = U32(fn::attachment_find_in_set(rdram, ctx, 31u, ptr(self)));
        const vaddr inst = at != 0 ? load(rdram, at, char_attachment::instance) : 0;
        // Joint matrices are held in two buffers, and the low bit of frame_parity picks this
        // frame's. The position is used only if the pose is ready and the attachment's owner can
        // still be found.
        const uint32_t parity = read_u8(rdram, frame_parity) & 1;
        const vaddr buffer = inst != 0 ? load(rdram, inst, model_instance::joint_matrices[parity]) : 0;
        const vaddr owner = inst != 0 && load(rdram, inst, model_instance::pose_ready) != 0 && buffer != 0
                                ? U32(fn::char_lookup(rdram, ctx, U32(load(rdram, at, char_attachment::owner_id))))
                                : 0;
        if (owner != 0) {
            if (load(rdram, owner, cr::sub_kind) == 5) {
                for (uint32_t i = 0; i < 3; i++) write_f32(rdram, point + 4 * i, load(rdram, owner, cr::pos[i]));
            } else {
                fn::pos_from_fixed16(rdram, ctx, into(point), ptr(buffer));
            }
            // A refused point doesn't end the choice: the output still holds "none" and the
            // ordinary search below goes ahead.
            if (look_at(rdram, ctx, slot, a, b, read_vec3(rdram, point), out, limit, 0, axis)) return;
        }
    }
    // The starting value has to be in place before nearest_with, since all three stages accept
    // nothing but distances below it, apart from a preferred character type.
    write_f32(rdram, best, read_f32(rdram, look_best_start));
    nearest_with(rdram, ctx, {out, a, b, slot, limit, preferred, best, 0, 0, 0, axis});

    const float x = load(rdram, self, cr::pos[0]), y = load(rdram, self, cr::pos[1]), z = load(rdram, self, cr::pos[2]);
    // x is cut to a 16-bit whole number for the look points' bounds and for the distances to
    // points and objects; y and z keep their fractions.
    const int32_t xi = static_cast<int16_t>(trunc_w_s(x));
    const uint32_t count = read_u32(rdram, look_point_count);
    const vaddr points = read_u32(rdram, look_points);
    // The list may have shrunk since the cursor was stored, through look_point_remove for
    // instance. An index past the end would also keep the circular walk below from returning to
    // its start.
    if (read_u32(rdram, look_point_cursor) >= count) write_u32(rdram, look_point_cursor, 0);
    if (count != 0 && points != 0) {
        const uint32_t start = read_u32(rdram, look_point_cursor);
        int64_t chosen = -1;
        uint32_t e = start;
        // Goes once round the 20-byte entries, beginning with the last one chosen. With 3 entries
        // and the cursor at 2 the order is 2, 0, 1. As a later entry must be strictly nearer, the
        // previous choice wins a tie.
        do {
            const vaddr p = points + 20 * e;
            const int16_t px = read_s16(rdram, p), py = read_s16(rdram, p + 2), pz = read_s16(rdram, p + 4);
            // The character's x must lie strictly between the entry's two bounds and the entry's
            // flag word must be zero. look_point_remove writes 2 there, which takes the entry out
            // of this search.
            if (read_s16(rdram, p + 0x10) < xi && xi < read_s16(rdram, p + 0x0E) && read_u16(rdram, p + 6) == 0) {
                const float d = square(static_cast<float>(xi - px)) + square(y - py) + square(z - pz);
                // The entry's own range is already squared. Distance is taken to the point itself,
                // while the look is aimed 50 units above it.
                if (d < static_cast<float>(read_u32(rdram, p + 8)) && d < read_f32(rdram, best) &&
                    look_at(rdram, ctx, slot, a, b, {static_cast<float>(px), static_cast<float>(py + 50), static_cast<float>(pz)},
                            out, limit, 0, axis)) {
                    write_f32(rdram, best, d);
                    chosen = e;
                }
            }
            e = e + 1 >= count ? 0 : e + 1;
        } while (e != start);
        if (chosen >= 0) write_u32(rdram, look_point_cursor, U32(chosen));
    }
    for (uint32_t group = 0; group < object_data::group_count; group++) {
        for (uint32_t k = 0; k < 8; k++) {
            const uint32_t cls = read_u32(rdram, look_object_classes + 4 * k);
            // Numbers outside the class range are passed over, so they can't index past the table
            // of list heads.
            if (cls >= object_data::class_count) continue;
            uint32_t guard = 0;
            // The guard stops the walk after 65536 objects, so a list linked back on itself can't
            // hang the game.
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0 && guard < 0x10000;
                 o = load(rdram, o, listed_object::next), guard++) {
                // Classes 25 and 72 keep their position at a different offset from the others, and
                // are skipped while their word at 0x66 is nonzero.
                const bool small = cls == 25 || cls == 72;
                if (small && read_u16(rdram, o + 0x66) != 0) continue;
                const Vec3 p = read_vec3(rdram, o + (small ? 0x38 : 0x98));
                const float d = square(static_cast<float>(xi) - p.x) + square(y - p.y) + square(z - p.z);
                if (d < read_f32(rdram, look_object_range) && d < read_f32(rdram, best) &&
                    look_at(rdram, ctx, slot, a, b, p, out, limit, 0, axis)) {
                    write_f32(rdram, best, d);
                }
            }
        }
    }
}

// Flags an entry rather than closing the gap, so the indices of the others don't shift. The count
// drops only past flagged entries at the end: of 5 entries, removing 2 leaves 5, removing 4 leaves
// 4, and removing 3 then leaves 2. An index out of range flags nothing, but the trim still runs.
RECOMP_FUNC void look_point_remove(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = static_cast<int32_t>(ctx->r4);
    const vaddr points = read_u32(rdram, look_points);
    uint32_t count = read_u32(rdram, look_point_count);
    if (points == 0) return;
    if (n >= 0 && U32(n) < count) write_u16(rdram, points + 20 * U32(n) + 6, 2);
    while (count != 0 && (read_u16(rdram, points + 20 * (count - 1) + 6) & 2) != 0) count--;
    write_u32(rdram, look_point_count, count);
}

// Publishes the head points that nearest_char reads from other characters. With joint matrices and
// a type record they follow the look joint; otherwise they are estimated from the character's
// position and size.
RECOMP_FUNC void char_head_points_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint8_t type = load(rdram, c, cr::type);
    if (type == cr::no_type) return;
    const float s = load(rdram, c, cr::scale_y);
    const vaddr info = char_type_info_of(rdram, type);
    const vaddr joints = load(rdram, c, cr::joints);
    const auto cut = [](float v) { return static_cast<int16_t>(trunc_w_s(v)); };
    if (joints != 0 && info != 0) {
        const FloatMatrix j = read_float_matrix(rdram, joints + 64 * load(rdram, info, ti::look_joint));
        // Gives a joint axis a chosen length, dividing out whatever scale the matrix carries. A
        // collapsed axis yields a zero vector instead of a division by zero.
        const auto axis = [&](int row, float length) {
            const float l = std::sqrt(j.at(row, 0) * j.at(row, 0) + j.at(row, 1) * j.at(row, 1) + j.at(row, 2) * j.at(row, 2));
            if (l == 0.0f || length == 0.0f) return Vec3{};
            return Vec3{j.at(row, 0) / l * length, j.at(row, 1) / l * length, j.at(row, 2) / l * length};
        };
        const Vec3 vx = axis(0, static_cast<float>(load(rdram, info, ti::head_side)) * s);
        const Vec3 vy = axis(1, static_cast<float>(load(rdram, info, ti::head_up)) * s);
        const Vec3 vz = axis(2, static_cast<float>(load(rdram, info, ti::head_forward)) * s);
        // The facing is stored in signed bytes, so the unit axis is stretched to 127, the largest
        // value that fits: facing straight along +x gives 127, 0, 0.
        const Vec3 dir = axis(2, 127.0f);
        store(rdram, c, cr::head_dir[0], static_cast<int8_t>(trunc_w_s(dir.x)));
        store(rdram, c, cr::head_dir[1], static_cast<int8_t>(trunc_w_s(dir.y)));
        store(rdram, c, cr::head_dir[2], static_cast<int8_t>(trunc_w_s(dir.z)));
        const int16_t head[3] = {cut(j.at(3, 0) + vz.x), cut(j.at(3, 1) + vz.y), cut(j.at(3, 2) + vz.z)};
        for (uint32_t i = 0; i < 3; i++) store(rdram, c, cr::eye_point[i], head[i]);
        // The top is measured from the joint itself, without the forward offset that the eye point
        // has.
        store(rdram, c, cr::head_top_y, cut(j.at(3, 1) + vy.y));
        const float side[3] = {vx.x, vx.y, vx.z}, up[3] = {vy.x, vy.y, vy.z};
        for (uint32_t i = 0; i < 3; i++) {
            // The side points start from the eye point already cut to whole numbers, then go out
            // along the side axis in opposite directions and up by the same amount.
            store(rdram, c, cr::head_side_a[i], cut(static_cast<float>(head[i]) + side[i] + up[i]));
            store(rdram, c, cr::head_side_b[i], cut(static_cast<float>(head[i]) - side[i] + up[i]));
        }
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr size = frame.at(0x10);
    // Cleared before the call because the height is read back as a 16-bit value from the start of
    // this word; the other two outputs aren't used.
    write_u32(rdram, size, 0);
    fn::func_1507C3E0(rdram, ctx, ptr(c), into(size), into(size + 4), into(size + 8));
    const int32_t h = read_s16(rdram, size);
    const float up = info != 0 ? static_cast<float>(load(rdram, info, ti::head_up)) : 0.0f;
    const int16_t x = cut(load(rdram, c, cr::pos[0])), z = cut(load(rdram, c, cr::pos[2]));
    // The eyes are put at seven eighths of the height, in whole numbers: a height of 100 gives 700
    // / 8 = 87 above the position.
    const int16_t y = cut(load(rdram, c, cr::pos[1]) + static_cast<float>(7 * h / 8));
    store(rdram, c, cr::eye_point[0], x);
    store(rdram, c, cr::eye_point[1], y);
    store(rdram, c, cr::eye_point[2], z);
    store(rdram, c, cr::head_yaw, 0);
    const int16_t top = cut(static_cast<float>(y) + up * s);
    store(rdram, c, cr::head_top_y, top);
    // With no joint there is no side direction, so both side points fall together at the head's
    // top.
    for (const RecordField<int16_t> side : {cr::head_side_a, cr::head_side_b}) {
        store(rdram, c, side[0], x);
        store(rdram, c, side[1], top);
        store(rdram, c, side[2], z);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_look_at_point, 0x15037698, 0),
    GAME_FUNC(look_target_override, 0x15037880, 0),
    GAME_FUNC(look_target_choose, 0x150379DC, 0),
    GAME_FUNC(look_target_nearest_char, 0x150380C0, 0),
    GAME_FUNC(char_head_points_update, 0x1503A08C, 0),
    GAME_FUNC(look_target_choose_char, 0x1503B708, 0),
    GAME_FUNC(look_point_remove, 0x1503DDD0, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other source files.
extern const FunctionTable look_target_functions = functions;

} // namespace game
