// What the player holds steers the camera: the filter that decides which
// camera buttons reach the camera (and holds R for always-aimed weapons),
// the fixed shot of weapon kind 42, the script commands of kinds 3 and 26,
// and the orbit mode while the character is deep in water.
#include <initializer_list>

#include "camera_kit.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/scripting/script_commands.h"

namespace game {

using namespace camera_kit;

namespace {

// Halfword masks: R and the C-buttons, the C-buttons, R, R with C-up and
// C-down, C-up and C-down.
constexpr uint16_t keep_no_camera = 0xFFE0;
constexpr uint16_t keep_no_c = 0xFFF0;
constexpr uint16_t keep_no_r = 0xFFEF;
// The masks are ANDed in: 0xFFE3 clears 0x1C, so 0x10, 0x8 and 0x4 go while 0x1 and 0x2 stay.
constexpr uint16_t keep_no_r_cud = 0xFFE3;
constexpr uint16_t keep_no_cud = 0xFFF3;
constexpr uint32_t underwater_slot = 13;

// The two button words the filter works on: the pad's held buttons and the
// camera's newly pressed ones.
struct Buttons {
    // Works on copies, so nothing reaches memory until write. Members are initialised in this
    // order, and held is built from pad, so pad must stay above it.
    uint8_t* rdram;
    vaddr c, pad;
    uint16_t held, pressed;

    Buttons(uint8_t* rd, vaddr cam_record)
        : rdram(rd), c(cam_record), pad(get(rd, cam_record, cam::pad)),
          held(pad == 0 ? 0 : read_u16(rd, pad)), pressed(get(rd, cam_record, cam::pressed_buttons)) {}
    void mask(uint16_t keep) { held &= keep, pressed &= keep; }
    void hold_r() { held |= button_r, pressed |= button_r; }
    void write() const {
        // Puts the filtered word over the pad's own, so later readers of that pad see it too; with
        // no pad, just the pressed word is stored.
        if (pad != 0) write_u16(rdram, pad, held);
        put(rdram, c, cam::pressed_buttons, pressed);
    }
};

void script_call(uint8_t* rdram, recomp_context* ctx, std::initializer_list<uint32_t> words) {
    // Unused words go out as 0; w has room for six, so a longer list would overrun it.
    uint32_t w[6] = {};
    size_t n = 0;
    for (uint32_t x : words) w[n++] = x;
    fn::script_command_call_b(rdram, ctx, w[0], w[1], w[2], w[3], w[4], w[5]);
}

} // namespace

// Rules are applied in sequence to one copy: hold_r adds R, and a later mask can still take it
// away, so the order decides which rule wins. Both ways out go through write.
RECOMP_FUNC void camera_input_filter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    Buttons b(rdram, c);
    const vaddr s = state_of(rdram, c);
    auto state = [&](RecordField<uint8_t> f) { return s == 0 ? 0u : uint32_t{load(rdram, s, f)}; };
    if (state(ps::death_phase) != 0 || read_u16(rdram, camera_buttons_off) != 0) {
        // All new presses are dropped here, but held loses just R and the C-buttons.
        b.pressed = 0;
        b.held &= keep_no_camera;
        b.write();
        return;
    }
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    const uint32_t mode = flags(rdram, c);
    if (kind == 0) {
        if (mode & 0x100) b.mask(keep_no_c);
    } else if (one_of(kind, {2, 18, 19, 10, 52, 16, 15})) {
        if (kind == 15) script_call(rdram, ctx, {3, 0x9000, 0x18, 0x25, 0x13, 0x1E0});
        b.hold_r();
        // C-buttons are taken from held alone; new C presses still pass this step.
        b.held &= keep_no_c;
    } else {
        const int16_t player = get(rdram, c, cam::pad_player);
        // Replaces the camera's copy with the current presses of the pad's player; the & 3 keeps
        // the index at 0 to 3.
        b.pressed = read_u16(rdram, pressed_per_view + 2 * static_cast<uint32_t>(player & 3));
        if (one_of(kind, {3, 13, 26, 42})) b.mask(keep_no_c);
        if (kind == 41) b.hold_r();
    }
    if (load(rdram, followed(rdram, c), chr::water) == 1 && (mode & 0x80)) {
        b.pressed &= keep_no_r_cud;
        b.held &= keep_no_cud;
    }
    if (behaviour(rdram, c) & 0x200000) b.pressed &= keep_no_c;
    if (read_u8(rdram, camera_hold_byte) != 0 || (conditions(rdram, c) & 0x80)) b.mask(keep_no_camera);
    if (state(ps::special_mode) != 0 || state(ps::contact_hook) != 0 || state(ps::thrown) != 0) b.mask(keep_no_r);
    if (state(ps::ladder) != 0 || (get(rdram, c, cam::depth_row_countdown) != 0 && state(ps::strafed) != 0)) {
        b.mask(keep_no_camera);
    }
    const int16_t look = get(rdram, c, cam::aim_look_state);
    if (look == 3 || ((mode & 0x100) && look == 0)) b.mask(keep_no_r);
    if (mode & 0x40) {
        const int16_t timer = get(rdram, c, cam::aim_timer);
        if (timer != 0) {
            // R stays masked in the frame that brings the timer to 0: with 2 ticks a frame, 3 goes
            // to 1 and then 0, which blocks two frames.
            const int32_t left = timer - read_s32(rdram, frame_ticks);
            put(rdram, c, cam::aim_timer, left <= 0 ? 0 : left);
            b.mask(keep_no_r);
        }
    }
    b.write();
}

RECOMP_FUNC void camera_kind42_shot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (get(rdram, c, cam::aim_kind) != 42) {
        // shoulder_shot remembers that command 5 was queued, so leaving kind 42 queues command 6
        // once.
        if (get(rdram, c, cam::shoulder_shot)) {
            fn::camera_queue_command(rdram, ctx, ptr(c), 6, 0);
            put(rdram, c, cam::shoulder_shot, 0);
        }
        return;
    }
    const vaddr ch = followed(rdram, c);
    const float facing = load(rdram, ch, chr::facing);
    if (flags(rdram, c) != 0x40000) {
        fn::camera_queue_command(rdram, ctx, ptr(c), 5, 0);
        put(rdram, c, cam::shoulder_shot, 1);
    }
    // The game writes camera 0's timer whichever camera asks.
    write_u8(rdram, camera_timers, 3);
    // One shared record, filled in again on each call and then handed to command 7 by address.
    const vaddr r = shot_record;
    write_u32(rdram, r + 0x0, 1);
    write_u32(rdram, r + 0x4, 0);
    // The offsets follow the facing and a direction 90 degrees off it. If both factors turn
    // degrees into radians, facing 0 gives x - 46, y + 96 and z + 138.
    const float a = facing * rodata(rdram, shoulder_radians_a);
    const float side = (facing - 90.0f) * rodata(rdram, shoulder_radians_b);
    const Vec3 pos = read_vec3(rdram, ch + chr::pos);
    write_vec3(rdram, r + 0x14,
               {pos.x + 138.0f * sin_of(rdram, ctx, a) + 46.0f * sin_of(rdram, ctx, side), pos.y + 96.0f,
                pos.z + 138.0f * cos_of(rdram, ctx, a) + 46.0f * cos_of(rdram, ctx, side)});
    write_f32(rdram, r + 0x20, 0.0f);
    write_f32(rdram, r + 0x24, -180.0f);
    write_f32(rdram, r + 0x08, 0.0f);
    write_f32(rdram, r + 0x28, facing - 180.0f);
    write_u8(rdram, r + 0x5C, 0);
    fn::camera_queue_command(rdram, ctx, ptr(c), 7, r);
}

RECOMP_FUNC void camera_kind_script_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t kind = get(rdram, c, cam::aim_kind);
    // Any other kind leaves the count at 2, so kind 3 or 26 waits one call: 2 goes to 1 and
    // returns, 1 goes to 0 and acts. Acting sets 1, so each later call with those kinds acts too.
    const int32_t countdown = get(rdram, c, cam::script_countdown) - 1;
    put(rdram, c, cam::script_countdown, countdown);
    if (kind == 3 || kind == 26) {
        if (countdown != 0) return;
        if (kind == 26) {
            const bool special = read_u8(rdram, trigger_kind) == 66;
            const uint32_t facing =
                special ? U32(trunc_w_s(load(rdram, followed(rdram, c), chr::facing))) : 0;
            script_call(rdram, ctx, {3, 0x9000, 0x18, facing, 0, 250});
        }
        put(rdram, c, cam::condition_flags, conditions(rdram, c) | 0x2);
        // The filter has already written its result this frame, so R is added to the filtered
        // buttons.
        Buttons b(rdram, c);
        b.hold_r();
        b.write();
        put(rdram, c, cam::script_countdown, 1);
        return;
    }
    // Bit 0x2 marks that the step for kinds 3 and 26 has run; clearing it sends these two commands
    // once.
    if (conditions(rdram, c) & 0x2) {
        script_call(rdram, ctx, {1, 0x9000, 0x10, 0});
        script_call(rdram, ctx, {1, 0x9000, 0xF, 0});
        put(rdram, c, cam::condition_flags, conditions(rdram, c) & ~0x2u);
    }
    put(rdram, c, cam::script_countdown, 2);
}

RECOMP_FUNC void camera_underwater_mode_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr s = state_of(rdram, c);
    const uint32_t w = s == 0 ? 0 : load(rdram, s, ps::movement_mode);
    // Truncation makes speeds between -1 and 1 count as 0, so slow drifting doesn't stop the mode.
    const int32_t v = s == 0 ? 0 : trunc_w_s(load(rdram, s, ps::buoyancy_speed));
    if (flags(rdram, c) & 0x40) return;
    if (!(behaviour(rdram, c) & 0x4000) && load(rdram, followed(rdram, c), chr::bounce_flag) == 0) return;
    if (fn::camera_char_submerged(rdram, ctx, ptr(c)) != 0 && w == 0 && v == 0) {
        // Bit 0x1000 is set when the push answers non-zero with no shot active, and the way out
        // below relies on it.
        if (fn::camera_push_mode(rdram, ctx, into(c), 0x80, 1, 1, underwater_slot) != 0 &&
            get(rdram, c, cam::shot_active) == 0) {
            fn::camera_apply_distance_preset(rdram, ctx, into(c));
            put(rdram, c, cam::condition_flags, conditions(rdram, c) | 0x1000);
        }
        return;
    }
    if (flags(rdram, c) & 0x80) {
        fn::camera_pop_mode(rdram, ctx, into(c), underwater_slot);
        put(rdram, c, cam::height_offset_target, 0.0f);
    }
    if (conditions(rdram, c) & 0x1000) {
        put(rdram, c, cam::condition_flags, conditions(rdram, c) & ~0x1000u);
        // Both heights start from where the eye now is, so an eye at 150 over a reference of 100
        // gives 50. Clearing 0x1000 first makes this happen once.
        const float h = get(rdram, c, cam::eye[1]) - get(rdram, c, cam::reference_height);
        put(rdram, c, cam::eye_height, h);
        put(rdram, c, cam::height_setting, h);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(camera_underwater_mode_update, 0x15125924, 0),
    GAME_FUNC(camera_kind42_shot, 0x15125A6C, 0),
    GAME_FUNC(camera_kind_script_update, 0x15125C40, 0),
    GAME_FUNC(camera_input_filter, 0x15125DB4, 0),
};
} // namespace

extern const FunctionTable camera_filter_functions = functions;

} // namespace game
