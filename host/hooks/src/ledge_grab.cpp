// The ledge grab: a widened ledge search during falls, the edge handed over
// when the player walks off one, a hold turned to face its edge, and the
// safety net that lets go of a hold that keeps slipping.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/characters/anim_state.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/input_filters.h"
#include "host/hooks/scratch_call.h"
#include "host/hooks/swimming.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"

namespace fennik {

namespace {

// The ledge search's results, read by the game's hold code.
constexpr uint32_t ledge_height_front = 0x800CBDF4;
constexpr uint32_t ledge_height_back = 0x800CBDF8;
constexpr uint32_t ledge_hang_x = 0x800CBDFC;
constexpr uint32_t ledge_hang_z = 0x800CBD90;
constexpr uint32_t ledge_angle_back = 0x800CBD98;
// Marks an empty slot and is compared for exact equality in ledge_grab_check.
constexpr float no_edge = -32768.0f;

constexpr uint16_t hanging = 66;
constexpr uint16_t letting_go = 56;
constexpr uint16_t hold_animations[] = {64, hanging, 234};
constexpr uint8_t standing = 1;
constexpr uint8_t falling = 0;
constexpr uint8_t dropping = 16;
constexpr uint8_t dropped = 17;
constexpr float fall_gravity = 5.0f;
constexpr float level_tops_only = 0.97f;
constexpr float high_enough_fall = 100.0f;
constexpr float near_fall_start = 160.0f;
constexpr float dropped_below_top = 75.0f;
constexpr float smallest_grab_drop = 170.0f;
constexpr float hang_below_top = 54.0f;
constexpr float hang_beyond_stand = 6.0f;
constexpr int32_t net_patience_frames = 48;
constexpr float net_slip = 40.0f;
constexpr float degrees_per_step = 1.40625f; // 360 / 256
constexpr float radians_per_degree = 0.017453292f;

const FlagSwitch grab_debug{"FENNIK_GRAB_DEBUG"};

// Game thread only.
struct LedgeState {
    bool min_factor_hold = false;
    // Once set, it lasts until he stands again, unlike min_factor_hold, which each search decides
    // anew.
    bool search_armed = false;
    bool fall_recorded = false;
    bool had_stood = false;
    bool catching = false;
    float stand_x = 0.0f, stand_z = 0.0f;
    uint16_t stand_facing = 0;
    float fall_x = 0.0f, fall_z = 0.0f;
    // Blocks further help with grabbing until he stands, so that a hold he left is not taken up
    // again in the same fall.
    bool caught = false;
    // The drop under this edge was found too small, so the hand-over is not tried again in this
    // fall.
    bool handled = false;
    bool net_tracking = false;
    int32_t net_started = 0;
    float net_top = 0.0f;
    bool net_released = false;
};
LedgeState ledge;

float field(uint8_t* rdram, uint32_t offset) { return game::read_f32(rdram, player::record + offset); }
void set_field(uint8_t* rdram, uint32_t offset, float value) { game::write_f32(rdram, player::record + offset, value); }
uint16_t animation(uint8_t* rdram) { return game::read_u16(rdram, player::record + player::animation); }
uint8_t movement(uint8_t* rdram) { return game::read_u8(rdram, player::record + player::movement); }

// Turns the back slot's hold around when it points more than 120 degrees
// away from the direction (dx, dz) of its edge.
void turn_to_face_edge(uint8_t* rdram, float dx, float dz, float min_length) {
    const float length = std::hypot(dx, dz);
    // A very short direction doesn't tell which side the edge is on, and a zero length would
    // divide by zero below.
    if (length < min_length) return;
    const float g = game::read_f32(rdram, ledge_angle_back);
    const float a = (field(rdram, player::facing_degrees) + g + 90.0f) * radians_per_degree;
    // This is the cosine of the angle between the hold and the edge. The cosine of 120 degrees is
    // -0.5, so a hold at 90 degrees stays and one at 180 is turned.
    if ((std::cos(a) * dx - std::sin(a) * dz) / length > -0.5f) return;
    // Adds or takes half a turn depending on the side of 180, so 200 becomes 20 and 30 becomes
    // 210.
    game::write_f32(rdram, ledge_angle_back, g >= 180.0f ? g - 180.0f : g + 180.0f);
    if (grab_debug.is_set()) std::printf("[grab] turned around to face the edge (angle %.1f)\n", g);
}

// The edge he walked off, handed to the game in the back slot: the hang
// point lies just beyond where he last stood, facing back toward it.
void hand_over_walked_off_edge(uint8_t* rdram, float top, float step, float mx, float mz) {
    // Half a turn in 16-bit angle units, wrapping around: 0x2000 becomes 0xA000.
    const uint16_t reversed = static_cast<uint16_t>(ledge.stand_facing - 0x8000);
    // The high byte counts steps of 1/256 turn, and the half takes the middle of the step: 0xA0
    // gives 160.5 steps, about 225.7 degrees. The slot's angle is relative to his current facing
    // and a quarter turn behind, which turn_to_face_edge adds back.
    const float heading = ((reversed >> 8) + 0.5f) * degrees_per_step - 90.0f - field(rdram, player::facing_degrees);
    game::write_f32(rdram, ledge_height_back, top - hang_below_top);
    game::write_f32(rdram, ledge_angle_back, heading);
    game::write_f32(rdram, ledge_hang_x, ledge.stand_x + hang_beyond_stand * mx);
    game::write_f32(rdram, ledge_hang_z, ledge.stand_z + hang_beyond_stand * mz);
    // He may have walked off backwards or sideways, so the facing alone can point away from the
    // edge. The way back to where he stood settles it.
    turn_to_face_edge(rdram, -mx, -mz, 0.5f);
    if (grab_debug.is_set()) {
        std::printf("[grab] handed over the edge he walked off: top %.1f step %.1f facing %04X\n", top, step, reversed);
    }
}

// Ends the hold in a fall, as if the game had let go.
void let_go(uint8_t* rdram, recomp_context* ctx, float y) {
    call_game_on_scratch(rdram, ctx, [](uint8_t* ram, recomp_context* c) {
        game::fn::char_set_animation(ram, c, game::into(player::record), letting_go, 1.0f, 0.0f, 0.0f, 0.0f, 0u);
        return 0u;
    });
    // The state, speed, gravity and fall start are set together, so that the fall begins at rest
    // from the present height and not from the old top.
    game::write_u8(rdram, player::record + player::movement, dropped);
    set_field(rdram, player::vertical_speed, 0.0f);
    set_field(rdram, player::gravity, fall_gravity);
    set_field(rdram, player::fall_start, y);
    // Without this, the next search could arm again in the dropped state and catch the edge he has
    // just left.
    ledge.caught = true;
    ledge.net_tracking = false;
}

} // namespace

// Prepares one search and arms the two hooks that follow it. Both ledge_grab_min_factor and
// ledge_grab_check rely on the flags left here.
void ledge_grab_search(uint8_t* rdram, recomp_context* ctx) {
    const bool is_player = reg_word(ctx->r7) == player::record;
    const uint16_t anim = animation(rdram);
    const uint8_t state = movement(rdram);
    const float x = field(rdram, player::x), y = field(rdram, player::y), z = field(rdram, player::z);
    const float top = field(rdram, player::fall_start), ground = field(rdram, player::ground_height);
    const float gravity = field(rdram, player::gravity), speed = field(rdram, player::vertical_speed);
    if (grab_debug.is_set() && is_player) {
        std::printf("[grab] %.2fs search: flags %02X gravity %.2f from %.1f ground %.1f at %.1f %.1f %.1f anim %02X caught %d\n",
                    vi_seconds(), state, gravity, top, ground, x, y, z, anim, ledge.caught);
    }
    // Cleared before the test for the player, so that another character's search doesn't inherit
    // the raised factor.
    ledge.min_factor_hold = false;
    if (!is_player) return;
    ledge.catching = false;

    if (state == standing) {
        ledge.stand_facing = game::read_u16(rdram, player::record + player::facing);
        ledge.stand_x = x;
        ledge.stand_z = z;
        ledge.had_stood = true;
        ledge.fall_recorded = ledge.caught = ledge.handled = ledge.search_armed = false;
        return;
    }
    // A hold the game found by itself counts too, so the help stays off until he has stood again.
    if (anim == hanging) ledge.caught = true;
    if (!ledge_grab_enabled() || ledge.caught) return;

    if (state == dropped || (state == dropping && speed < 0.0f)) {
        // The fall must be more than 100 from its start to the ground: 300 down to 200 is not
        // enough. The negated comparison also turns away a NaN.
        if (gravity != fall_gravity || !(top - ground > high_enough_fall)) return;
        set_reg(ctx->r8, 0);
        ledge.min_factor_hold = ledge.search_armed = true;
        // Without a place where he stood, there is no direction from which to work out the edge.
        ledge.catching = ledge.had_stood;
        // Only the first search of a fall that gets here sets the point. Later ones would mix his
        // drift in the air into the direction in which he left the edge.
        if (!ledge.fall_recorded) {
            ledge.fall_x = x;
            ledge.fall_z = z;
            ledge.fall_recorded = true;
        }
        // Repeated at each such search while he is less than 160 below the start of the fall.
        if (top - y < near_fall_start) {
            for (uint32_t word : {player::fall_word_a, player::fall_word_b, player::fall_word_c}) {
                game::write_u32(rdram, player::record + word, 0);
            }
        }
    } else if (state == falling && speed < 0.0f) {
        // This state gets the widened search but leaves catching false, so no edge is handed over
        // from it.
        set_reg(ctx->r8, 0);
        ledge.min_factor_hold = ledge.search_armed = true;
    }
}

void ledge_grab_min_factor(uint8_t*, recomp_context* ctx) {
    // Raises a lower factor, such as 0.5, to 0.97 and leaves 0.99 alone.
    if (ledge.min_factor_hold && ctx->f2.fl < level_tops_only) ctx->f2.fl = level_tops_only;
}

void ledge_grab_check(uint8_t* rdram, recomp_context* ctx) {
    if (reg_word(ctx->r16) != player::record) return;
    const float y = field(rdram, player::y);
    const float front = game::read_f32(rdram, ledge_height_front), back = game::read_f32(rdram, ledge_height_back);
    if (grab_debug.is_set()) std::printf("[grab] %.2fs check: edge %.1f / %.1f, y %.1f\n", vi_seconds(), front, back, y);
    if (!ledge_grab_enabled() || ledge.caught || !ledge.search_armed) return;

    // The game has found an edge in the back slot, so only the way the hold faces is checked.
    if (back != no_edge) {
        if (ledge.catching && ledge.fall_recorded) {
            turn_to_face_edge(rdram, ledge.stand_x - ledge.fall_x, ledge.stand_z - ledge.fall_z, 0.5f);
        } else {
            // With no walked-off edge known, the direction runs from him to the hang point. It
            // needs a longer minimum, since he may be almost on top of that point.
            turn_to_face_edge(rdram, game::read_f32(rdram, ledge_hang_x) - field(rdram, player::x),
                              game::read_f32(rdram, ledge_hang_z) - field(rdram, player::z), 4.0f);
        }
        return;
    }
    // An edge the game found in the front slot is left as it is. The hand-over is for a search
    // that found nothing in either slot.
    if (front != no_edge || !ledge.catching || !ledge.fall_recorded || ledge.handled) return;
    const float top = field(rdram, player::fall_start);
    // He has to be at least 75 below the top first: with a top of 500, nothing happens above 425.
    if (y > top - dropped_below_top) return;
    const float d = std::hypot(ledge.fall_x - ledge.stand_x, ledge.fall_z - ledge.stand_z);
    if (d < 0.5f) return;
    const float mx = (ledge.fall_x - ledge.stand_x) / d, mz = (ledge.fall_z - ledge.stand_z) / d;
    const float drop = top - field(rdram, player::ground_height);
    if (grab_debug.is_set()) std::printf("[grab] edge he walked off: %.1f from its top down to the ground under him\n", drop);
    // From a top of 500, ground at 340 leaves a drop of 160, which is too little to hang over.
    if (drop < smallest_grab_drop) {
        ledge.handled = true;
        return;
    }
    // Handled stays false here, so the edge can be handed over again at a later check until a hold
    // begins.
    hand_over_walked_off_edge(rdram, top, d, mx, mz);
}

void ledge_grab_safety_net(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t anim = animation(rdram);
    if (!ledge_grab_enabled() || std::find(std::begin(hold_animations), std::end(hold_animations), anim) == std::end(hold_animations)) {
        ledge.net_tracking = false;
        return;
    }
    const bool b = (last_buttons() & pad::b) != 0;
    const int32_t now = game::read_s32(rdram, game_ram::room_timer);
    const float y = field(rdram, player::y);
    // A timer that has gone backwards was restarted, so the old start would no longer measure this
    // hold.
    if (!ledge.net_tracking || now < ledge.net_started) {
        ledge.net_tracking = true;
        ledge.net_released = false;
        ledge.net_started = now;
        ledge.net_top = y;
        return;
    }
    // The highest point of the hold is the reference, so climbing raises it and sliding doesn't
    // lower it.
    ledge.net_top = std::max(ledge.net_top, y);
    // B counts only after it has been seen up while hanging, so a B held since before the grab
    // doesn't drop him.
    if (anim == hanging && ledge.net_released && b) {
        ledge.net_released = false;
        let_go(rdram, ctx, y);
        return;
    }
    ledge.net_released = anim == hanging && !b;
    const float slipped = ledge.net_top - y;
    // The frames count from the start of the hold, not of the slide. With a top of 300, he is let
    // go at 260 or lower once 48 frames have passed.
    if (now - ledge.net_started < net_patience_frames || !(slipped >= net_slip)) return;
    let_go(rdram, ctx, y);
    std::printf("[grab] safety net: let go after sliding %.0f below the hold (animation %02X)\n", slipped, anim);
}

// Also forgets where he stood, so no edge is handed over until he has stood again.
void reset_ledge_grab() { ledge = {}; }

// The search hook alone arms the other two ledge hooks, which would do nothing without it.
void install_movement_hooks() {
    namespace hooks = game::hooks;
    hooks::longer_breath_scale.install(longer_breath_scale);
    hooks::ledge_grab_search.install(ledge_grab_search);
    hooks::ledge_grab_min_factor.install(ledge_grab_min_factor);
    hooks::ledge_grab_check.install(ledge_grab_check);
}

} // namespace fennik
