// The routine after the context action machine: a one-frame action request
// posted by scripts and level code, then the player's plain move on B when
// nothing else claimed the frame.
#include <cmath>

#include "game/characters/character_frame.h"
#include "../characters/motion_calls.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/kit.h"
#include "game/char_behaviours/state_handlers.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/motion.h"
#include "context_kinds.h"

namespace game {

namespace {

namespace cr = character_record;
namespace ps = player_state;
namespace cd = context_data;
using context::button_a;
using context::button_b;
using context::keep_anim;
using context::lock_held;

constexpr uint32_t crane_attach_set = 23;
constexpr uint8_t riding_type = 108;

// One call's working state. The request and B handlers choose anim, speed and blend here, and
// func_150642AC sets the animation once at its end; anim 0 means nothing was chosen.
struct Request {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr r, p;
    uint32_t pressed;
    float height;
    uint16_t anim = 0;
    float speed = 1.0f, blend = 4.0f;

    void lock(uint8_t value) const {
        store(rdram, r, cr::landing_stance, value);
        store(rdram, r, cr::landing_marker, value);
    }
    void lock_all(uint8_t value) const {
        lock(value);
        store(rdram, r, cr::jump_lock, value);
    }
    // The height is truncated, so 0.9 still counts as standing while 1.0 does not.
    bool can_animate_set_change() const {
        return load(rdram, r, cr::water) == 0 && trunc_w_s(height) == 0;
    }
};

void run_set_command(Request& q, uint32_t command) {
    write_u32(q.rdram, character_frame::current_command_word, command);
    fn::current_char_listener_override(q.rdram, q.ctx, 0);
}

// Requests 3 and 4: take up or put away attach set 23, through its
// animation when the player stands out of water.
void change_crane_set(Request& q, bool attach) {
    // The command is issued on both paths, whether the change is animated or made at once.
    run_set_command(q, attach ? 1 : 0);
    if (q.can_animate_set_change()) {
        q.lock_all(lock_held);
        q.speed = 3.0f;
        q.anim = attach ? 337 : 334;
        // Animated changes leave phase 1 (taking up) or 3 (putting away) and don't touch the
        // attachment here. The immediate path below changes it at once and goes straight to phase
        // 2 or 0.
        store(q.rdram, q.p, ps::action_phase, attach ? 1 : 3);
        return;
    }
    if (attach) fn::char_attach(q.rdram, q.ctx, into(q.r), crane_attach_set, 1.0f, 0u);
    else fn::char_detach(q.rdram, q.ctx, ptr(q.r), crane_attach_set);
    store(q.rdram, q.p, ps::action_phase, attach ? 2 : 0);
}

// The ridden character's held field is the ride's state: 0 becomes 100 on boarding, and A turns
// 100 into 122. All three steps are tested in order in one call, so boarding and leaving can fall
// in the same frame.
void ride_lift(Request& q) {
    uint8_t* rdram = q.rdram;
    const vaddr c = U32(fn::char_find_by_type(rdram, q.ctx, uint32_t{riding_type}));
    store(rdram, q.r, cr::motion_state, 1);
    // motion_state is already set by now, so it changes even when no character of the type is
    // found.
    if (!in_ram(c, cr::size)) return;
    if (load(rdram, c, cr::held) == 0) {
        store(rdram, q.r, cr::fall_start_y, load(rdram, q.r, cr::pos[1]));
        store(rdram, c, cr::held, 100);
        q.anim = 56;
    }
    // Reads the joint's height as a whole number and puts the player 20 above it: 250 gives 270.
    // The size 0x15C takes in the last of the two bytes read at 0x15A.
    if (const vaddr joints = load(rdram, c, cr::joints); load(rdram, c, cr::held) >= 100 && in_ram(joints, 0x15C))
        store(rdram, q.r, cr::pos[1], static_cast<float>(read_s16(rdram, joints + 0x15A) + 20));
    // Moving held on to 122 keeps a second press from repeating this. On the boarding frame
    // animation 22 replaces the 56 chosen above.
    if ((q.pressed & button_a) && load(rdram, c, cr::held) == 100) {
        store(rdram, c, cr::held, 122);
        store(rdram, c, cr::tether, 122);
        q.anim = 22;
        fn::char_effect_sound(rdram, q.ctx, 910u, into(q.r));
    }
}

void pull_towards_centre(Request& q) {
    uint8_t* rdram = q.rdram;
    const float dx = load(rdram, q.r, cr::pos[0]) - read_f32(rdram, cd::pull_centre_x);
    const float dz = load(rdram, q.r, cr::pos[2]) - 100.0f;
    const float dist = std::sqrt(dx * dx + dz * dz);
    // The pull starts abruptly at the rim: the factor below is just over 200 inside 1000 units and
    // grows to 1200 at the centre, before pull_strength scales it.
    if (dist >= 1000.0f) return;
    // dx and dz run from the centre to the player. Negating x alone fits yaw_from_delta's
    // convention, x as target minus self and z as self minus target, so the yaw points at the
    // centre.
    const uint16_t yaw = motion::yaw_from_delta(rdram, q.ctx, -dx, dz);
    const Vec3 v = motion::yaw_vector(rdram, q.ctx, yaw, 20.0f, 0.0f);
    const float pull = (1200.0f - dist) * read_f32(rdram, cd::pull_strength);
    fn::move_towards_xz(rdram, q.ctx, v.x, v.z, pull, into(q.r + cr::push_vel[0].offset),
                        into(q.r + cr::push_vel[1].offset));
}

void run_request(Request& q, uint8_t k) {
    uint8_t* rdram = q.rdram;
    switch (k) {
    case 1: {
        q.lock(lock_held);
        store(rdram, q.r, cr::anim_id, 0);
        store(rdram, q.p, ps::drift_time, 13);
        // Two signed 16-bit coordinates are packed in held, x in the high half and z in the low:
        // 0xFFF60014 gives -10 and 20. The int16_t casts keep negative values negative.
        const uint32_t point = load(rdram, q.r, cr::held);
        store(rdram, q.p, ps::drift_target[0], static_cast<float>(static_cast<int16_t>(point >> 16)));
        store(rdram, q.p, ps::drift_target[1], static_cast<float>(static_cast<int16_t>(point)));
        q.anim = 150;
        store(rdram, q.r, cr::heading, load(rdram, q.r, cr::tether) & 0xFFFF);
        break;
    }
    case 2:
        q.speed = read_f32(rdram, cd::request_anim_speed);
        q.anim = 221;
        q.lock(lock_held);
        break;
    case 3:
    case 4: change_crane_set(q, k == 3); break;
    case 5: ride_lift(q); break;
    case 6:
    case 8:
        if ((q.pressed & button_b) && q.height <= 0.0f) {
            q.speed = 2.0f;
            q.lock(lock_held);
            q.anim = 51;
        }
        break;
    case 9:
        q.anim = 557;
        q.lock(lock_held);
        break;
    case 10:
    case 12:
        // In the air no animation is chosen and landing_stance stays as it was, but the marker and
        // jump lock below are set to 200 either way.
        if (load(rdram, q.r, cr::floor_dist) <= 1.0f) {
            q.anim = k == 10 ? 410 : 743;
            store(rdram, q.r, cr::landing_stance, lock_held);
        }
        store(rdram, q.r, cr::landing_marker, 200);
        store(rdram, q.r, cr::jump_lock, 200);
        break;
    case 11: pull_towards_centre(q); break;
    default: break;
    }
}

bool room_without_plain_b(int32_t room) { return room == 43 || room == 45 || room == 48 || room == 52; }

// Chooses the move for B by priority: riding a link, then the refusals, then the wobble, then the
// standing move. The caller has already checked that B was pressed, that no animation is chosen
// and that the landing marker isn't locked.
void plain_b(Request& q) {
    uint8_t* rdram = q.rdram;
    const bool multiplayer = read_u8(rdram, character_frame::multiplayer_active) != 0;
    const int32_t room = read_s32(rdram, control_data::current_room);
    const uint8_t mode = load(rdram, q.p, ps::movement_mode);
    if (load(rdram, q.r, cr::link) >= 100) {
        if (load(rdram, q.r, cr::alert_flags) & 0x20) return;
        if (multiplayer) q.anim = 280;
        else {
            q.anim = 214;
            q.speed = read_f32(rdram, cd::ride_b_speed);
        }
        // Replaces either choice above but keeps its speed. Room 48 is also barred by
        // room_without_plain_b, which this branch comes before, so a linked player can still act
        // there.
        if (room == 48) q.anim = 653;
        q.lock(lock_held);
        return;
    }
    // A posted or second pending kind takes B for itself, except in movement mode 2.
    if (((load(rdram, q.p, ps::trigger[1]) | load(rdram, q.p, ps::second_pending_kind)) != 0 && mode != 2) ||
        room_without_plain_b(room))
        return;
    if (load(rdram, q.p, ps::wobble_timer) != 0) {
        q.anim = 51;
        q.lock(lock_held);
        q.speed = read_f32(rdram, cd::wobble_b_speed);
        return;
    }
    // Just the stance is locked here; the marker is locked as well if the last branch is taken.
    store(rdram, q.r, cr::landing_stance, lock_held);
    q.anim = 476;
    if (multiplayer) {
        const uint32_t options = read_u32(rdram, cd::frontend_option_word);
        // With both bits set, 0x400 wins and 853 is used.
        if (options & 0x400) q.anim = 853;
        else if (options & 0x800) q.anim = 852;
    }
    q.speed = read_f32(rdram, cd::plain_b_speed);
    // Overrides the animation and speed set above, the multiplayer variants included, when the
    // player is in mode 0 without scripted control. The move faces the action heading and starts
    // without a blend.
    if (load(rdram, q.p, ps::scripted_control) == 0 && mode == 0) {
        store(rdram, q.r, cr::landing_marker, lock_held);
        store(rdram, q.r, cr::speed_y, -4.0f);
        q.speed = 1.0f;
        q.anim = 70;
        store(rdram, q.r, cr::heading, load(rdram, q.p, ps::action_heading));
        store(rdram, q.r, cr::turn_enable, 1);
        q.blend = 0.0f;
    }
}

} // namespace

// Takes the player, the presses, the height, a flag that holds back the animation and, on the
// stack, the result of the context action machine. Requests and B still change state when the flag
// is set; only the final set_animation is skipped.
void func_150642AC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    Request q{rdram, ctx, r, load(rdram, r, cr::player_state), U32(ctx->r5), bits_float(ctx->r6)};
    const bool no_animation = U32(ctx->r7) != 0;
    if (!in_ram(q.p, ps::size)) return;
    if (arg_word(rdram, ctx, 4) != 0) {
        // A non-zero result means the action machine used the frame, so B is removed from the
        // local copy and from the shared port, where later readers would otherwise still find it.
        q.pressed &= ~button_b;
        write_u32(rdram, player_control_data::pad_pressed_port,
                  read_u32(rdram, player_control_data::pad_pressed_port) & ~button_b);
    }
    // A request lasts one frame: it is cleared after its run, and also when its number is above 12
    // and nothing ran.
    if (const uint8_t k = load(rdram, q.p, ps::kind_request); k != 0) {
        if (k <= 12) run_request(q, k);
        store(rdram, q.p, ps::kind_request, 0);
    }
    // A request that chose an animation or locked the landing marker shuts out the plain move, so
    // the order of these two steps matters.
    if (load(rdram, q.p, ps::aim_look) == 0 && q.anim == 0 && (q.pressed & button_b) &&
        (load(rdram, q.p, ps::movement_mode) & 0xF) != 1 && q.height <= 0.0f &&
        load(rdram, r, cr::landing_marker) != lock_held)
        plain_b(q);
    if (q.anim != 0 && q.anim != keep_anim && !no_animation) motion::set_animation(rdram, ctx, r, q.anim, q.speed, q.blend);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_150642AC, 0x150642AC, 0),
};
} // namespace
extern const FunctionTable action_request_functions{functions};

} // namespace game
