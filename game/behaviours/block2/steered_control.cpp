/*
 * Updates a character that is steered by a player, either from a controller pad in multiplayer or
 * by following slot 0's character in single player. Each update first lets a button start a move,
 * then steers if no move holds the character, and then runs the general driven update. After that
 * come the catching and releasing of the player and the smoothing of lean and sway. The order
 * matters, because the steps pass their results on through the character record, above all
 * landing_marker, default_key and the heading fields.
 */
#include "game/behaviours/block2/steered_control.h"

#include <algorithm>

#include "game/angles.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/player/player_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/gfx/leaf_maths.h"
#include "game/player/player_moves.h"

namespace game {

using namespace steered_control_data;
namespace cr = character_record;
namespace ps = player_state;

namespace {

inline constexpr uint8_t wandering_type = 33;
inline constexpr uint16_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000;
inline constexpr uint8_t move_lock = 180, in_reaction = 255;
inline constexpr uint8_t stopped_move_state = 13, turning_move_state = 1;
inline constexpr uint8_t counted_move = 34, keep_heading_move = 5, wander_turn_move = 16, released_move = 17;
inline constexpr uint32_t approach_allowed = 0x400;  // +0x25C
inline constexpr uint32_t pads = 4;
inline constexpr int32_t lean_limit = 0x3000;

// The wandering type's two sway values, which its drawing reads.
inline constexpr RecordField<uint32_t> sway_turn{0x2E4}, sway_lean{0x2E8};

// Gathered once at the start of the update. kind must stay 0 or 1, as it indexes the catch tables
// and selects the half of button_moves to use.
struct Steering {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr c;
    vaddr state;      // the character's PlayerState, 0 none
    uint32_t kind;    // 1 for the wandering type
    bool multiplayer;
};

uint8_t scripted(const Steering& s) { return s.state != 0 ? load(s.rdram, s.state, ps::scripted_control) : 0; }

// The new presses of a pad; none for a pad past the four.
uint16_t pressed_on(uint8_t* rdram, uint32_t pad) { return pad < pads ? read_u16(rdram, pad_pressed_words + 2 * pad) : 0; }

uint32_t rand_draw(const Steering& s) { return U32(fn::rand_u32(s.rdram, s.ctx)); }

bool turned_back(uint8_t* rdram, vaddr c) {
    // Reduces the difference to 256 steps per turn, so 80 to 175 covers roughly 112 to 247
    // degrees. Opposite headings differ by 0x8000, which gives 128 and counts as turned back; a
    // difference of -0x1000 gives 240 and does not.
    const uint32_t a = (static_cast<uint32_t>(load(rdram, c, cr::heading) - load(rdram, c, cr::heading_target)) >> 8) & 0xFF;
    return a >= 80 && a <= 175;
}

void start_button_move(const Steering& s) {
    uint8_t* rdram = s.rdram;
    const vaddr c = s.c;
    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    if (!s.multiplayer) {
        // The subtraction is unsigned: link 101 gives pad 1, while a link below 100 wraps to a
        // huge number, which pressed_on answers with no buttons.
        write_u32(rdram, steer_button_word, pressed_on(rdram, load(rdram, c, cr::link) - 100u));
    } else if (scripted(s) != 0) {
        // The word is not written here in the scripted case; the read below takes what it holds
        // after this call.
        fn::player_timer_store(rdram, s.ctx, ptr(c));
    } else {
        write_u32(rdram, steer_button_word, pressed_on(rdram, slot));
    }
    const uint32_t buttons = read_u32(rdram, steer_button_word);
    const bool grounded = load(rdram, c, cr::floor_dist) == 0.0f;
    uint32_t i = 0;
    // A is tested first and B or Z may replace it. If the marker rules B and Z out, a valid A
    // press still stands.
    if ((buttons & button_a) && load(rdram, c, cr::jump_lock) == 0 && grounded) i = 1;
    if ((buttons & (button_b | button_z)) && grounded) {
        const uint8_t reaction = load(rdram, c, cr::landing_marker);
        // The ordinary type needs a clear marker, but the wandering type is refused only at 255,
        // so it can start another move while its marker is still 180.
        if (s.kind == 0 ? reaction == 0 : reaction != in_reaction) i = 2;
    }
    if (i == 0) return;
    // The index runs from 1 to 8: A in single player for the ordinary type gives 1, and B for the
    // wandering type in multiplayer gives 2 + 4 + 2 = 8.
    if (s.kind == 1) i += 4;
    if (s.multiplayer) i += 2;
    // A nonzero marker also keeps steer() from running in this same update, so it cannot replace
    // the move just chosen.
    store(rdram, c, cr::landing_marker, move_lock);
    store(rdram, c, cr::move_script, 0);
    const uint8_t move = read_u8(rdram, button_moves + i);
    store(rdram, c, cr::default_key, move);
    if (move == counted_move && load(rdram, c, sway_turn) == 0 && s.state != 0)
        store(rdram, s.state, ps::shots_fired, load(rdram, s.state, ps::shots_fired) + 1);
}

void steer(const Steering& s) {
    uint8_t* rdram = s.rdram;
    const vaddr c = s.c;
    float speed;
    uint16_t heading;
    if (s.multiplayer) {
        const uint8_t slot = read_u8(rdram, character_data::current_slot);
        const int32_t offset = trunc_w_s(load(rdram, camera_of_view(rdram, slot), camera_record::yaw) * read_f32(rdram, camera_yaw_scale));
        write_u32(rdram, steer_yaw_offset, static_cast<uint32_t>(offset));
        const vaddr pad = read_u32(rdram, current_pad);
        const float x = static_cast<float>(read_s8(rdram, pad + 2)), y = static_cast<float>(read_s8(rdram, pad + 3));
        // The sum wraps at 16 bits, as headings do: 0xF000 + 0x2000 becomes 0x1000.
        heading = static_cast<uint16_t>(fn::yaw16_from_delta(rdram, s.ctx, x, y) + offset);
        fn::pad_stick_magnitude(rdram, s.ctx, ptr(pad));
        // The magnitude comes back in f0, so it must be read before another call can overwrite the
        // register.
        speed = s.ctx->f0.fl;
    } else {
        const vaddr player = character_of_slot(0);
        speed = load(rdram, player, cr::speed_target) * 1.75f;
        const vaddr state = load(rdram, player, cr::player_state);
        heading = state != 0 ? load(rdram, state, ps::action_heading) : load(rdram, c, cr::heading);
    }
    // For the wandering type this zero does not mean standing still, since the next branch
    // replaces a speed below 5 with a random one.
    if (load(rdram, c, cr::move_mode) == stopped_move_state) speed = 0.0f;

    if (s.kind == 1) {
        if (speed < 5.0f) {
            heading = static_cast<uint16_t>(rand_draw(s));
            // Gives 20 to 79, which the line below the branch turns into 32 to 61.5.
            speed = static_cast<float>(rand_draw(s) % 60) + 20.0f;
        }
        speed = speed * 0.5f + 22.0f;
        const int32_t wobble = static_cast<int32_t>(rand_draw(s) % 10000) - 5000;
        // The wobble of -5000 to 4999 is about 27 degrees either way. The target has to be stored
        // before turned_back, which reads it from the record.
        store(rdram, c, cr::heading_target, static_cast<uint16_t>(heading + wobble));
        if (turned_back(rdram, c)) {
            store(rdram, c, cr::move_script, 0);
            store(rdram, c, cr::default_key, wander_turn_move);
        }
    } else if (speed < 5.0f) {
        speed = 0.0f;
        // Aiming at the current heading stops further turning. Move 5 is exempt because it is the
        // slow turn chosen below, which needs its target to finish.
        if (load(rdram, c, cr::default_key) != keep_heading_move) store(rdram, c, cr::heading_target, load(rdram, c, cr::heading));
    } else {
        store(rdram, c, cr::heading_target, heading);
        if (load(rdram, c, cr::move_mode) == turning_move_state) {
            const float current = load(rdram, c, cr::speed);
            const uint8_t rate = current < 35.0f ? 4 : 3;
            store(rdram, c, cr::turn_rate, rate);
            store(rdram, c, cr::face_turn_rate, rate);
            // At speed 40 with the target directly behind, the rate is 3 and the move 4; at 20
            // they are 4 and 5. Smaller turns use move 3 at either speed.
            store(rdram, c, cr::default_key, turned_back(rdram, c) ? (current > 35.0f ? 4 : 5) : 3);
            store(rdram, c, cr::move_script, 0);
        }
    }
    store(rdram, c, cr::speed_target, speed);
}

// Single player: hold the player while in the catch move, else seek them.
void catch_or_approach(const Steering& s) {
    uint8_t* rdram = s.rdram;
    const vaddr c = s.c;
    const uint32_t catch_move = read_u8(rdram, catch_moves + s.kind), mode = read_u8(rdram, catch_modes + s.kind);
    if (load(rdram, c, cr::default_key) == catch_move) {
        fn::char_catch_target(rdram, s.ctx, into(c), 156.0f, mode, 4u, 0u,
                              uint32_t{read_u8(rdram, catch_sixth + s.kind)}, 255u, 0u, 0u, 0u);
        return;
    }
    // The range test comes before character_of_slot so that only a real slot is looked up, and a
    // target that already has an owner is passed over.
    const uint8_t target = load(rdram, c, cr::target);
    if ((read_u32(rdram, touch_mask) & 1) && target < character_data::slot_count &&
        load(rdram, character_of_slot(target), cr::owner) == 0 && (load(rdram, c, cr::alert_flags) & approach_allowed)) {
        store(rdram, c, cr::target, 0);
        fn::char_owner_react(rdram, s.ctx, into(c), 50.0f, 3.0f, catch_move, mode);
    }
}

} // namespace

RECOMP_FUNC void player_steered_char_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const Steering s{rdram, ctx, c, load(rdram, c, cr::player_state), load(rdram, c, cr::type) == wandering_type ? 1u : 0u,
                     read_u8(rdram, multiplayer_room) != 0};
    // Taken before the driven update, which can turn the character; the sway below needs the yaw
    // from both sides of it.
    const uint16_t facing_before = load(rdram, c, cr::yaw);

    if (load(rdram, c, cr::link) != 0 || s.multiplayer) {
        start_button_move(s);
        store(rdram, c, cr::target, 0);
        if (load(rdram, c, cr::landing_marker) == 0 && (!s.multiplayer || scripted(s) == 0)) steer(s);
    }

    const uint8_t slot = read_u8(rdram, character_data::current_slot);
    // Holds back only the driven update, and only for a slot below player_count whose death phase
    // is nonzero. The lean and sway below still run.
    const bool skip_driven = s.multiplayer && static_cast<int32_t>(slot) < read_s8(rdram, player_count) && s.state != 0 &&
                             load(rdram, s.state, ps::death_phase) != 0;
    if (!skip_driven) fn::char_update_driven(rdram, ctx, into(c));

    const vaddr player = character_of_slot(0);
    if (const vaddr held_state = load(rdram, player, cr::player_state); held_state != 0 && load(rdram, held_state, ps::thrown) != 0) {
        // The hold is over once the character has left its catch move or action_hold is set. The
        // player's fields are then cleared together, and the new key is stored before
        // catch_or_approach tests it.
        if (load(rdram, c, cr::default_key) != read_u8(rdram, catch_moves + s.kind) || load(rdram, c, cr::action_hold) != 0) {
            store(rdram, held_state, ps::thrown, 0);
            store(rdram, player, cr::landing_marker, 0);
            store(rdram, player, cr::landing_stance, 0);
            store(rdram, player, cr::hit_immunity, 0);
            store(rdram, c, cr::default_key, released_move);
        }
    }
    if (!s.multiplayer) catch_or_approach(s);

    int32_t lean = 0;
    if ((s.kind == 1 && load(rdram, c, cr::speed) > 5.0f) || (s.kind == 0 && load(rdram, c, cr::anim_id) == 10)) {
        // The limit of 0x3000 is 67.5 degrees. When neither condition above holds, lean stays 0
        // and the angle eases back to level.
        lean = std::clamp<int32_t>(angle::yaw16_delta(load(rdram, c, cr::heading), load(rdram, c, cr::heading_target)), -lean_limit, lean_limit);
        if (s.kind == 1 && load(rdram, c, cr::link) == 0) lean >>= 1;
    }
    const float tilt = load(rdram, c, cr::lean_angle);
    // Moves a fixed share of the remaining gap at each update, so the lean approaches its goal
    // without a jump.
    store(rdram, c, cr::lean_angle, tilt + (static_cast<float>(lean) * read_f32(rdram, lean_scale) - tilt) * read_f32(rdram, lean_blend));

    if (s.kind == 1) {
        const int32_t d = angle::yaw16_delta(facing_before, load(rdram, c, cr::yaw)) * 4;
        const int32_t sway_a = static_cast<int32_t>(load(rdram, c, sway_turn));
        // Closes an eighth of the gap: 800 with no turn becomes 700. Integer division drops the
        // remainder, so a gap smaller than 8 stays as it is.
        store(rdram, c, sway_turn, static_cast<uint32_t>(sway_a + (d - static_cast<int16_t>(sway_a)) / 8));
        const int32_t sway_b = static_cast<int32_t>(load(rdram, c, sway_lean));
        // Eases towards the opposite of lean in the same way: from 0 with a lean of 0x3000, the
        // first step gives -1536.
        store(rdram, c, sway_lean, static_cast<uint32_t>(sway_b + (-lean - sway_b) / 8));
    }
    if (s.multiplayer && read_u32(rdram, touch_mask) != 0 && s.state != 0 && load(rdram, s.state, ps::contact_hook) != 0)
        fn::players_contact_react(rdram, ctx, ptr(c));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(player_steered_char_update, 0x150CE740, 0),
};
} // namespace

extern const FunctionTable steered_control_functions = functions;

} // namespace game
