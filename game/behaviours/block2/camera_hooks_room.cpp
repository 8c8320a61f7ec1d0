// Room camera handlers. The order and number of script commands per call is
// behaviour: commands may change script state.
#include <algorithm>

#include "game/behaviours/block2/camera_hooks.h"
#include "game/behaviours/common/camera_hooks.h"
#include "game/characters/character_record.h"
#include "game/scripting/task_progress.h"

namespace game {

using namespace camera_hooks;
using namespace block2_camera_data;
namespace chr = character_record;

namespace {
// The update handler below passes this one object to the target setter, the spring step and the
// byte read, so all three work on the same colour.
constexpr ColourSprings colour_grade{colour_grade_current};
constexpr uint32_t bit24 = 0x01000000;
} // namespace

// Bit 0x10 is set on each call, but the preset changes only when it is 3. As the handler stores 2,
// later calls stop at the test until something puts 3 back.
RECOMP_FUNC void camera_preset_close_up(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    behaviour_bits(rdram, c, 0x10, true);
    if (load(rdram, c, cam::distance_preset) != 3) return;
    // The number has the bit of the chosen preset set: 5 is binary 101, with bit 2 for preset 2.
    // The speed handler below does the same with 2, binary 10, for preset 1. Both fields are
    // stored first because apply_distance_preset is given only the camera and no preset.
    store(rdram, c, cam::allowed_presets, 5);
    store(rdram, c, cam::distance_preset, 2);
    apply_distance_preset(rdram, ctx, c);
}

RECOMP_FUNC void camera_flag_4000_set(uint8_t* rdram, recomp_context* ctx) {
    behaviour_bits(rdram, U32(ctx->r4), 0x4000, true);
}

// The bit follows the script condition both ways, so a condition that stops holding takes back
// what camera_preset_close_up set on the same camera.
RECOMP_FUNC void camera_flag_from_script(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    behaviour_bits(rdram, c, 0x10, holds(rdram, ctx, 0x402C));
}

RECOMP_FUNC void camera_script_follow_toggle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // With this bit set no script command is sent and neither branch runs, so a mode pushed
    // earlier stays in place.
    if (progress_bit(rdram, 7)) return;
    if (ask(rdram, ctx, 0x2000, 0xBB) != -1) {
        // The script is asked on each call, but the follow target and height change only when the
        // push or pop reports success. Both use the number 8 and must keep the same one; the speed
        // handler pairs its own push and pop with 3. The current mode flags and view profile are
        // passed back in, so the push asks for what the camera already has.
        if (push_mode(rdram, ctx, c, load(rdram, c, cam::mode_flags), 0,
                      static_cast<uint32_t>(load(rdram, c, cam::view_profile)), 8)) {
            behaviour_bits(rdram, c, bit24, true);
            follow(rdram, ctx, c, player_owner_slot(rdram));
            store(rdram, c, cam::height_offset_target, 100.0f);
        }
    } else if (pop_mode(rdram, ctx, c, 8)) {
        follow(rdram, ctx, c, 0);
        store(rdram, c, cam::height_offset_target, 0.0f);
    }
}

// Chooses a colour target from script conditions, lets the springs move towards it, and sends the
// resulting bytes back to the script. The target is set again on each call, so a condition that
// ends needs no clean-up of its own.
RECOMP_FUNC void camera_colour_grade_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (holds(rdram, ctx, 0x403D, 0x9000)) {
        behaviour_bits(rdram, c, 0x80021000, true);
        // The first condition that holds wins and the later ones are not asked, so a call makes
        // between one and four condition queries. Merging or reordering the tests would change
        // that sequence.
        if (holds(rdram, ctx, 0x4043, 0x9000)) {
            set_colour_target(rdram, colour_grade, 64.0f, 255.0f, 255.0f);
        } else if (holds(rdram, ctx, 0x4044, 0x9000)) {
            set_colour_target(rdram, colour_grade, 255.0f, 64.0f, 255.0f);
        } else if (holds(rdram, ctx, 0x4045, 0x9000)) {
            set_colour_target(rdram, colour_grade, 255.0f, 255.0f, 64.0f);
        } else {
            set_colour_target(rdram, colour_grade, 255.0f, 255.0f, 255.0f);
        }
    } else {
        set_colour_target(rdram, colour_grade, 255.0f, 255.0f, 255.0f);
        // The mask is the exact complement of 0x80021000, so it clears the three bits the other
        // branch sets.
        store(rdram, c, cam::behaviour_flags, (load(rdram, c, cam::behaviour_flags) & 0x7FFDEFFFu) | 8);
    }
    // The step must come after the target is chosen and before the bytes are read, or the script
    // would get the colour of the call before.
    spring_colours(rdram, ctx, colour_grade, c);
    // Word numbers fall as the channel rises: channels 0, 1 and 2 go to 0x30F5, 0x30F4 and 0x30F3,
    // then to 0x30FA, 0x30F9 and 0x30F8.
    for (uint32_t word : {0x30F5u, 0x30FAu}) {
        for (uint32_t ch = 0; ch < 3; ch++) tell(rdram, ctx, word - ch, 0x12, channel_byte(rdram, colour_grade, ch, float_to_unsigned));
    }
}

RECOMP_FUNC void camera_speed_distance_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cam::mode_flags) == 0x40) return;
    const bool speed_room_now = read_u32(rdram, current_room) == static_cast<uint32_t>(speed_room);
    if (load(rdram, c, cam::condition_flags) & 0x80) {
        const vaddr f = load(rdram, c, cam::followed);
        // The followed address counts only if a whole character record fits in memory there.
        // Otherwise the speed is taken as 0 and the record is not read, here or in the motion test
        // below.
        const bool followed = in_ram(f, chr::size);
        const float s = followed ? std::clamp(load(rdram, f, chr::speed), 0.0f, 170.0f) : 0.0f;
        const float k = s * read_f32(rdram, speed_distance_scale);
        // Flags and presets are written only when the push succeeds, while the distances and
        // angles below are worked out afresh on each call.
        if (push_mode(rdram, ctx, c, 8, 0, static_cast<uint32_t>(load(rdram, c, cam::view_profile)), 3)) {
            store(rdram, c, cam::behaviour_flags, (load(rdram, c, cam::behaviour_flags) | 0x01300080u) & ~6u);
            store(rdram, c, cam::distance_preset, 1);
            store(rdram, c, cam::allowed_presets, 2);
        }
        // At k = 0 the distance is 280 and the height 75; at k = 1 they are 86 and 109, so a
        // faster target brings the camera nearer and higher.
        store(rdram, c, cam::follow_distance, -194.0f * k + 280.0f);
        store(rdram, c, cam::height_setting, 34.0f * k + 75.0f);
        store(rdram, c, cam::default_height_setting, 34.0f * k + 75.0f);
        const uint32_t word = 0x2000 | load(rdram, c, cam::camera_index);
        const int32_t r = speed_room_now ? ask(rdram, ctx, word, 0xAC, 0x4027, 0x4035, 0x4036, 0x4037)
                                         : ask(rdram, ctx, word, 0xAC, 0x400A, 0x400B, 0x400C, 0x400D, 0x400E);
        if (r != 0) {
            // height_offset_target is left alone here and keeps the value of an earlier call.
            behaviour_bits(rdram, c, 0x10000000, true);
        } else {
            // The order of the test matters: f is read only when it passed the range check, and a
            // missing target counts as standing still.
            const bool still = !followed || load(rdram, f, chr::motion_state) == 0;
            store(rdram, c, cam::height_offset_target, still ? 123.0f : -30.0f);
            behaviour_bits(rdram, c, 0x10000000, false);
        }
        const float angle = read_f32(rdram, speed_view_angle_scale) * k + 10.0f;
        store(rdram, c, cam::view_angle_a_target, angle);
        store(rdram, c, cam::view_angle_b_target, angle);
    } else if (pop_mode(rdram, ctx, c, 3)) {
        store(rdram, c, cam::view_angle_a_target, 0.0f);
        store(rdram, c, cam::view_angle_b_target, 0.0f);
        store(rdram, c, cam::height_offset_target, 0.0f);
    }
    // This runs whether or not the speed mode is on. In other rooms bit 0x1000 is not touched, and
    // camera_colour_grade_update writes it too.
    if (speed_room_now) behaviour_bits(rdram, c, 0x1000, holds(rdram, ctx, 0x4039, 0x9000));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_preset_close_up, 0x150CEF10, 0),
    GAME_FUNC(camera_flag_4000_set, 0x150CF080, 0),
    GAME_FUNC(camera_script_follow_toggle, 0x150D0650, 0),
    GAME_FUNC(camera_colour_grade_update, 0x150D08C0, 0),
    GAME_FUNC(camera_speed_distance_update, 0x150D1530, 0),
    GAME_FUNC(camera_flag_from_script, 0x150D1BD0, 0),
};
} // namespace

extern const FunctionTable room_camera_handler_functions = functions;

} // namespace game
