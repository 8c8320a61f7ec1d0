// Scene track application: the world follows the evaluated track states.
// Characters are put on their tracks (with a floor probe), movable scenery
// takes position, angles, scale and alpha, billboards are queued, and the
// camera track becomes camera commands. The scene-time character pass runs
// in place of the player update while slot 0's scene runs.
#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/characters/character_services.h"
#include "game/characters/idle_actions.h"
#include "game/characters/texture_animation.h"
#include "game/characters/visibility.h"
#include "game/framework/anim_surfaces.h"
#include "game/player/frame_pass.h"
#include "game/collision/probe.h"
#include "game/gfx/dbobj.h"

namespace game {

using namespace scene_data;

namespace {

namespace cr = character_record;
namespace ts = scene_track_state;
namespace block = scene_command_block_fields;
namespace sd = scene_descriptor;

constexpr vaddr kind_hooks = 0x80086014;             // routine per character class
// Zero means that nobody is ignored. place_on_track sets this for one probe and puts it back to
// zero right after.
constexpr vaddr col_skip_char = 0x800D35DC;          // slot + 1 the probe ignores

// The DbObject fields a scene writes.
namespace dbo {
// Angles and scale are three floats each, position is three signed 16-bit whole numbers, and alpha
// is one byte.
constexpr uint32_t angles = 0x00, pos = 0x10, scale = 0x2C, byte_4e = 0x4E, flags_6f = 0x6F, alpha = 0x8A;
}

constexpr uint16_t camera_kind = 1, character_kind = 2, scenery_kind = 3, billboard_kind = 5;
constexpr uint32_t scene_control_bit = 0x40000;
constexpr uint32_t camera_scene_control = 5, camera_shot = 7;
constexpr float camera_low = -20.0f, camera_high = 40.0f;
// Negative, so it can't be mistaken for a track index.
constexpr int32_t no_choice = -1;
constexpr uint32_t camera_cut_type = 3;
constexpr uint32_t class_player = 1;
constexpr uint32_t hooked_classes[] = {4, 27};

int32_t trunc(float f) { return trunc_w_s(f); }

// A camera value: 0.0 when unset, else clamped and written back.
float camera_value(uint8_t* rdram, const Track& t, uint32_t offset) {
    // The unset mark is compared as a raw word, not as a float, so only that exact bit pattern
    // counts as unset. An unset value gives 0.0 and leaves the state untouched.
    if (read_u32(rdram, t.state + offset) == read_u32(rdram, apply_unset)) return 0.0f;
    const float v = std::clamp(t.value(rdram, offset), camera_low, camera_high);
    // The clamped value goes back into the track state, so later readers see the limited number:
    // 55 is stored and returned as 40.
    write_f32(rdram, t.state + offset, v);
    return v;
}

void apply_scenery(uint8_t* rdram, recomp_context* ctx, const Track& t) {
    const vaddr o = fn::dbobj_find(rdram, ctx, load(rdram, t.descriptor, sd::subject));
    if (o == 0) return;
    write_u8(rdram, o + dbo::byte_4e, 0);
    // Clears the top bit and keeps the other seven.
    write_u8(rdram, o + dbo::flags_6f, read_u8(rdram, o + dbo::flags_6f) & 0x7F);
    const float height = t.value(rdram, ts::height);
    const float pos[3] = {t.value(rdram, ts::position[0]), t.value(rdram, ts::position[1]) + height, t.value(rdram, ts::position[2])};
    for (uint32_t k = 0; k < 3; ++k) {
        // Positions lose their fraction here because the object stores 16-bit integers, while the
        // angles below stay floats.
        write_u16(rdram, o + dbo::pos + 2 * k, static_cast<uint16_t>(trunc(pos[k])));
        write_f32(rdram, o + dbo::angles + 4 * k, t.value(rdram, ts::pitch + 4 * k));
    }
    const uint32_t scales[3] = {ts::scale_a, ts::scale_b, ts::scale_c};
    for (uint32_t k = 0; k < 3; ++k) {
        // An unset scale leaves that axis of the object as it was, so the three axes can be keyed
        // independently.
        if (read_u32(rdram, t.state + scales[k]) == read_u32(rdram, apply_unset)) continue;
        write_f32(rdram, o + dbo::scale + 4 * k, t.value(rdram, scales[k]) * read_f32(rdram, scenery_scale_factors + 4 * k));
    }
    // Clamping comes before the cast to a byte. Without it an alpha of 300 would wrap to 44
    // instead of staying at 255.
    const int32_t alpha = trunc(t.value(rdram, ts::alpha));
    write_u8(rdram, o + dbo::alpha, static_cast<uint8_t>(std::clamp(alpha, 0, 255)));
}

void apply_billboard(uint8_t* rdram, recomp_context* ctx, const Track& t) {
    // Written as a negated test so that a NaN alpha is skipped too, along with anything below 1.
    if (!(t.value(rdram, ts::alpha) >= 1.0f)) return;
    // Truncates, narrows to 16 bits and sign-extends into the argument word: -5.7 becomes -5 and
    // is passed as 0xFFFFFFFB.
    auto s16 = [&](uint32_t offset) { return static_cast<uint32_t>(static_cast<int16_t>(trunc(t.value(rdram, offset)))); };
    fn::flipbook_quad_add_for_view(rdram, ctx, s16(ts::position[0]), s16(ts::position[1]), s16(ts::position[2]),
                                   0u, static_cast<uint32_t>(trunc(t.value(rdram, ts::scale_a))),
                                   static_cast<uint32_t>(trunc(t.value(rdram, ts::scale_b))));
}

// Fills the shared command block from the track and queues it as a shot. The descriptor's subject
// picks how the view is given: 0 by angles, 1 by another track, 2 by a character, 3 by a DbObject.
void apply_camera(uint8_t* rdram, recomp_context* ctx, const Track& t, uint32_t i) {
    const vaddr camera = read_u32(rdram, camera_records);
    const bool camera_off = read_u8(rdram, scene_camera_off) != 0;
    // Scene control is requested only while the camera's control bit is clear. With the camera
    // switched off the command is left out, but the call after it still runs.
    if ((read_u32(rdram, camera + 0x2C) & scene_control_bit) == 0) {
        if (!camera_off) fn::camera_queue_command(rdram, ctx, ptr(camera), camera_scene_control, i);
        fn::func_15128CB0(rdram, ctx, into(camera));
    }
    const vaddr b = scene_command_block;
    store(rdram, b, block::p1, camera_value(rdram, t, ts::alpha));
    // Like p1 above, both pass through camera_value, so they're limited to -20..40 and the limited
    // values are written back to the track.
    const float p2 = camera_value(rdram, t, ts::camera_b), p3 = camera_value(rdram, t, ts::camera_c);
    store(rdram, b, block::slot, i);
    // The eye is stored without the track's height. Only the angle form adds it to the eye later;
    // the look-at form adds it to the target instead.
    for (uint32_t k = 0; k < 3; ++k) store(rdram, b, block::eye[k], t.value(rdram, ts::position[k]));
    const float height = t.value(rdram, ts::height);
    // Form 0 is a target point followed by the negated roll, p2 and p3. The callers have already
    // added the descriptor's lift to y, so the target is raised by both lift and the track's
    // height.
    auto look_at = [&](float x, float y, float z) {
        store(rdram, b, block::form, 0u);
        const float shot[6] = {x, height + y, z, -t.value(rdram, ts::roll), p2, p3};
        for (uint32_t k = 0; k < 6; ++k) store(rdram, b, block::shot[k], shot[k]);
    };
    const uint8_t target = load(rdram, t.descriptor, sd::second);
    const float lift = static_cast<float>(load(rdram, t.descriptor, sd::height));
    switch (load(rdram, t.descriptor, sd::subject)) {
    case 0: {
        // Form 1 carries angles instead of a point, so it fills five shot values where form 0
        // fills six.
        store(rdram, b, block::form, 1u);
        const float shot[5] = {-t.value(rdram, ts::roll), t.value(rdram, ts::pitch), t.value(rdram, ts::facing), p2, p3};
        for (uint32_t k = 0; k < 5; ++k) store(rdram, b, block::shot[k], shot[k]);
        store(rdram, b, block::eye[1], t.value(rdram, ts::position[1]) + height);
        break;
    }
    case 1: {
        // The target byte is a signed track index within the same slot, and the first three floats
        // of that track's state are the point to look at.
        const vaddr other = read_u32(rdram, slot_word(track_states, i)) + ts::size * static_cast<uint32_t>(static_cast<int8_t>(target));
        look_at(read_f32(rdram, other), read_f32(rdram, other + 4) + lift, read_f32(rdram, other + 8));
        break;
    }
    case 2: {
        const vaddr ch = fn::char_lookup(rdram, ctx, target);
        // A missing character ends the call before the shot is queued. The block is partly filled
        // by then, but no command has been issued for it.
        if (ch == 0) return;
        look_at(load(rdram, ch, cr::pos[0]), load(rdram, ch, cr::pos[1]) + lift, load(rdram, ch, cr::pos[2]));
        break;
    }
    case 3: {
        const vaddr o = fn::dbobj_find(rdram, ctx, target);
        if (o == 0) return;
        auto coord = [&](uint32_t k) { return read_s16(rdram, o + dbo::pos + 2 * k); };
        // The object's y and the descriptor's height are added as integers before conversion: 120
        // and 30 give 150.0.
        look_at(static_cast<float>(coord(0)), static_cast<float>(coord(1) + load(rdram, t.descriptor, sd::height)), static_cast<float>(coord(2)));
        break;
    }
    default: break;
    }
    // The command carries the address of the block rather than its contents, so the block has to
    // be complete at this point.
    if (!camera_off) fn::camera_queue_command(rdram, ctx, ptr(camera), camera_shot, b);
}

float horizontal_distance(float x0, float z0, float x1, float z1) {
    const float dx = x1 - x0, dz = z1 - z0;
    return std::sqrt(dx * dx + dz * dz);
}

// Moves one character to the track's current state and brings the fields that depend on position
// into line with it. floor_height is the address of a scratch word in the caller's stack frame,
// where the probe leaves the floor.
void place_on_track(uint8_t* rdram, recomp_context* ctx, vaddr ch, const Track& t, vaddr floor_height) {
    const float x = t.value(rdram, ts::position[0]), y = t.value(rdram, ts::position[1]) + t.value(rdram, ts::height),
                z = t.value(rdram, ts::position[2]);
    // The old position has to be read before the stores below, because speed is derived from the
    // distance between the two.
    const float old_x = load(rdram, ch, cr::pos[0]), old_z = load(rdram, ch, cr::pos[2]);
    store(rdram, ch, cr::pos[0], x);
    store(rdram, ch, cr::pos[1], y);
    store(rdram, ch, cr::pos[2], z);
    store(rdram, ch, cr::fall_start_y, y);
    // A step from (0, 0) to (3, 4) has length 5, so speed is 10 and the first float of the player
    // state gets 20. While skip_state is set, speed is zero, so a jump along the track doesn't
    // count as movement.
    const float speed = read_u8(rdram, skip_state) != 0 ? 0.0f : 2.0f * horizontal_distance(old_x, old_z, x, z);
    store(rdram, ch, cr::speed, speed);
    if (const vaddr ps = load(rdram, ch, cr::player_state); ps != 0) write_f32(rdram, ps, 2.0f * speed);
    store(rdram, ch, cr::aim_pitch, 0.0f);
    store(rdram, ch, cr::draw_offset, 0);

    // The character must not be found by its own probe. The stored number is slot + 1 so that slot
    // 0 differs from the zero meaning nobody.
    write_u8(rdram, col_skip_char, static_cast<uint8_t>(slot_of_character(ch) + 1));
    // The probe writes floor and water results straight into the record through the addresses
    // passed. The floor height is the exception and is fetched from the scratch word afterwards.
    fn::col_probe_surfaces(rdram, ctx, into(ch + cr::floor_tri), into(ch + cr::floor_probe), into(floor_height),
                           into(ch + cr::water_y), into(ch + cr::floor_word), into(ch + cr::floor_set), x, y, z, y, 0u,
                           into(ch), read_f32(rdram, apply_no_water), y);
    write_u8(rdram, col_skip_char, 0);
    const float floor = read_f32(rdram, floor_height);
    store(rdram, ch, cr::floor_y, floor);
    // Height above the floor: at y 120 over a floor at 100 this is 20. It turns negative when the
    // track runs below the floor.
    store(rdram, ch, cr::floor_dist, y - floor);
    store(rdram, ch, cr::attack_no, 0);

    if (load(rdram, ch, cr::class_word) == class_player) {
        // The no-water value handed to the probe is also the mark to test for: finding it in
        // water_y means there's no surface, and it must not be compared as a height.
        const bool no_surface = load(rdram, ch, cr::water_y) == read_f32(rdram, apply_no_water);
        if (!no_surface && y < load(rdram, ch, cr::water_y)) {
            store(rdram, ch, cr::water, 1);
        } else {
            // Being level with the surface counts as out of the water. Only this branch clears
            // carried; in water it keeps its value.
            store(rdram, ch, cr::water, 0);
            store(rdram, ch, cr::carried, 0);
        }
    }

    // Unset scales are recognised by their raw bits, before any float arithmetic.
    const uint32_t unset_bits = read_u32(rdram, place_unset);
    const float factor = read_f32(rdram, char_scale_factor);
    bool scaled = false;
    if (read_u32(rdram, t.state + ts::scale_a) != unset_bits) {
        const float s = t.value(rdram, ts::scale_a) * factor;
        store(rdram, ch, cr::scale_x, s);
        // The base scale changes together with the current one, so the two agree after a keyed
        // scale.
        store(rdram, ch, cr::base_scale_x, s);
        scaled = true;
    }
    if (read_u32(rdram, t.state + ts::scale_b) != unset_bits) {
        const float s = t.value(rdram, ts::scale_b) * factor;
        store(rdram, ch, cr::scale_y, s);
        store(rdram, ch, cr::base_scale_y, s);
        scaled = true;
    }
    if (scaled) {
        // Both axes are read back from the record, so when only one was keyed the other is passed
        // with the value it already had.
        fn::char_set_scale(rdram, ctx, into(ch), read_f32(rdram, ch + cr::scale_x), read_f32(rdram, ch + cr::scale_y));
    }
    store(rdram, ch, cr::pitch, t.value(rdram, ts::pitch));

    // Track facing and character facing differ by half a turn. The loops bring the sum into 0 up
    // to but not including 360: a track facing of 270 gives 450, then 90.
    float f = t.value(rdram, ts::facing) + 180.0f;
    while (f >= 360.0f) f -= 360.0f;
    while (f < 0.0f) f += 360.0f;
    // The subtraction takes off a quarter of the 16-bit range and wraps: a product of 0x2000
    // becomes 0xE000.
    const uint16_t yaw = static_cast<uint16_t>(truncation_to_unsigned(f * read_f32(rdram, degrees_to_yaw)) - 0x4000);
    // Target, yaw and heading get the same value, so no difference is left between the heading and
    // its target.
    store(rdram, ch, cr::heading_target, yaw);
    store(rdram, ch, cr::yaw, yaw);
    store(rdram, ch, cr::heading, yaw);
    store(rdram, ch, cr::facing, f);
    store(rdram, ch, cr::lean_angle, t.value(rdram, ts::roll));

    const float alpha = std::clamp(t.value(rdram, ts::alpha), 0.0f, 255.0f);
    write_f32(rdram, t.state + ts::alpha, alpha);
    fn::char_fade(rdram, ctx, into(ch), 1u, static_cast<uint32_t>(trunc(alpha)) & 0xFF, 0u, 0u);
    // Previous position is set equal to the current one, so the move made here doesn't show as a
    // difference between them.
    for (uint32_t k = 0; k < 3; ++k) store(rdram, ch, cr::prev_pos[k], load(rdram, ch, cr::pos[k]));
}

} // namespace

// Works in two passes. Characters and scenery are moved first and the camera comes second, so a
// shot aimed at either one reads this frame's position wherever its track stands in the list.
RECOMP_FUNC void scene_tracks_apply(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    // This leaves before the cast lock is touched, so a slot that isn't running doesn't change it.
    if (read_u8(rdram, slot_byte(scene_running, i)) != 1) return;
    StackFrame frame(rdram, ctx, 40);
    write_u8(rdram, scene_cast_lock, 0);
    // 0xFF means no camera track has been picked. The choice is stored, so the search isn't
    // repeated until the byte is 0xFF again.
    if (read_u8(rdram, scene_camera_track) == 0xFF) {
        const uint32_t chosen = fn::scene_camera_track_choose(rdram, ctx, i, read_s32(rdram, slot_word(scene_clock, i)));
        write_u8(rdram, scene_camera_track, static_cast<uint8_t>(chosen));
    }
    for (uint32_t j = 0; j < tracks_of(rdram, i); ++j) {
        const Track t(rdram, i, j);
        if (!t.enabled()) continue;
        switch (t.kind) {
        case character_kind:
            // Passing j limits the call to this one track. If the lookup finds nobody, the zero is
            // rejected inside scene_char_place.
            fn::scene_char_place(rdram, ctx,
                                 into(fn::char_lookup(rdram, ctx, load(rdram, t.descriptor, sd::subject))),
                                 i, j);
            break;
        case scenery_kind: apply_scenery(rdram, ctx, t); break;
        case billboard_kind: apply_billboard(rdram, ctx, t); break;
        default: break;
        }
    }
    for (uint32_t j = 0; j < tracks_of(rdram, i); ++j) {
        const Track t(rdram, i, j);
        // Only the chosen index passes, so at most one shot is queued per call.
        if (t.enabled() && t.kind == camera_kind && j == read_u8(rdram, scene_camera_track)) apply_camera(rdram, ctx, t, i);
    }
    write_u8(rdram, scene_cast_lock, 1);
}

// Picks the track named by the earliest cut event found across the slot's event lists. With cuts
// at 300 on track 0 and 120 on tracks 2 and 4, the record from track 2 wins, because a tie keeps
// the first one found.
RECOMP_FUNC void scene_camera_track_choose(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 72);
    const RecordField<uint32_t> found_slot{0x40};
    int32_t best = 99999, choice = no_choice;
    for (uint32_t j = 0; j < tracks_of(rdram, i); ++j) {
        const vaddr list = read_u32(rdram, track_word(event_lists, i, j));
        if (list == 0) continue;
        const int32_t time = S32(fn::scene_event_find_next(rdram, ctx, ptr(list + 0x18), camera_cut_type, j,
                                                           into(frame.at(found_slot)), 0u, 0u, 0u, 0u, 0u, 0u, i));
        // The search returns its time in r2 and the record's address through the stack cell. A
        // zero address means no event, and then the time is ignored.
        const vaddr record = frame.get(rdram, found_slot);
        if (record != 0 && time < best) {
            best = time;
            choice = read_s16(rdram, record + 2);
        }
    }
    // Without any cut, the first camera track is used, or track 0 when the slot has no camera
    // track.
    if (choice == no_choice) {
        choice = 0;
        for (uint32_t j = 0; j < tracks_of(rdram, i); ++j) {
            if (Track(rdram, i, j).kind == camera_kind) {
                choice = static_cast<int32_t>(j);
                break;
            }
        }
    }
    ctx->r2 = static_cast<gpr>(choice);
}

RECOMP_FUNC void scene_char_place(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    const int32_t only = S32(ctx->r6);
    if (read_u8(rdram, slot_byte(scene_running, i)) != 1) return;
    StackFrame frame(rdram, ctx, 120);
    write_u8(rdram, scene_cast_lock, 0);
    const uint32_t first = only < 0 ? 0 : static_cast<uint32_t>(only);
    // A negative index covers all tracks. Otherwise the range is one track, and it's empty when
    // the index is past the end: index 9 of 5 tracks gives 9 to 5, and the loop doesn't run.
    const uint32_t end = only < 0 ? tracks_of(rdram, i) : std::min(first + 1, tracks_of(rdram, i));
    for (uint32_t j = first; j < end; ++j) {
        const Track t(rdram, i, j);
        if (t.path_keys == 0 || t.kind != character_kind) continue;
        // The subject is looked up again so that only tracks of this very character apply. The
        // zero test is needed because a failed lookup would otherwise match a null ch.
        if (fn::char_lookup(rdram, ctx, load(rdram, t.descriptor, sd::subject)) != ch || ch == 0) continue;
        place_on_track(rdram, ctx, ch, t, frame.at(0x68));
    }
    write_u8(rdram, scene_cast_lock, 1);
}

RECOMP_FUNC void characters_update_all(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    // Free play in slot 0 hands the whole frame to the normal player update, and nothing below
    // runs.
    if (read_u8(rdram, slot_byte(scene_free_play, 0)) != 0) {
        fn::player_frame_update(rdram, ctx);
        return;
    }
    for (uint32_t n = 0; n < character_data::searched_slots; ++n) {
        const vaddr ch = character_of_slot(n);
        if (load(rdram, ch, cr::class_word) == 0) continue;
        // Set before the calls below, so that code reading the current slot sees the character
        // being handled.
        write_u8(rdram, current_slot, static_cast<uint8_t>(n));
        fn::char_scene_kind_hook(rdram, ctx, ptr(ch));
        fn::char_expression_tick(rdram, ctx, into(ch));
        // Characters outside the scene get only the class hook and the expression tick. They
        // aren't placed, and their state isn't ticked.
        if (U32(fn::scene_has_character(rdram, ctx, ptr(ch))) == 0) continue;
        // All ones is -1 as a signed index, which asks for every track of slot 0.
        fn::scene_char_place(rdram, ctx, into(ch), 0u, 0xFFFFFFFFu);
        fn::char_look_reset(rdram, ctx, into(ch));
        fn::player_state_tick(rdram, ctx, into(ch));
        store(rdram, ch, cr::anim_blend, 1);
    }
    // Runs once after the loop, not per character.
    fn::char_texture_anim_update(rdram, ctx);
}

RECOMP_FUNC void char_scene_kind_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t cls = load(rdram, ch, cr::class_word);
    // The class is checked against the list before it is used as a table index, so other classes
    // never read the table. Class 27 reads the word 108 bytes in, and a zero entry means no
    // routine.
    if (std::find(std::begin(hooked_classes), std::end(hooked_classes), cls) == std::end(hooked_classes)) return;
    const vaddr hook = read_u32(rdram, kind_hooks + 4 * cls);
    if (hook == 0) return;
    StackFrame frame(rdram, ctx, 24);
    call_address(rdram, ctx, hook, ch);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_tracks_apply, 0x15020EC4, 0),
    GAME_FUNC(scene_char_place, 0x1502178C, 0),
    GAME_FUNC(char_scene_kind_hook, 0x15022998, 0),
    GAME_FUNC(scene_camera_track_choose, 0x15023264, 0),
    GAME_FUNC(characters_update_all, 0x1502378C, 0),
};
} // namespace

extern const FunctionTable scene_apply_functions = functions;

} // namespace game
