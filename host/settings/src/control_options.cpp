// Camera turning, the look and aim views (stick, mouse, gyro) and aiming
// aids on the general tab. None is mirrored: each is read when it is used.
#include "host/settings/control_options.h"

#include <cstring>

#include "menus/standard_tabs.h"
#include "mirrors.h"

namespace fennik {

namespace {

using recomp::config::EnumChoice;
using settings::text;

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The three response options share it, and the numbers are what readers of those options
// get back: 0 for Smooth, 1 for Direct.
const std::vector<EnumChoice>& response_choices() {
    static const std::vector<EnumChoice> choices{{0, "Smooth", "Smooth"}, {1, "Direct", "Direct"}};
    return choices;
}

// The numbers work as two bits, 1 for X and 2 for Y, so 3 is both. The inversion helpers at the
// end compare against these literal values, so renumbering a choice here means changing them too.
const std::vector<EnumChoice>& invert_choices() {
    static const std::vector<EnumChoice> choices{
        {0, "None", "None"}, {1, "InvertX", "Invert X"}, {2, "InvertY", "Invert Y"}, {3, "InvertBoth", "Invert Both"}};
    return choices;
}

// On must stay 1, because the switch readers below test for exactly that value.
const std::vector<EnumChoice>& switch_choices() {
    static const std::vector<EnumChoice> choices{{0, "Off", "Off"}, {1, "On", "On"}};
    return choices;
}

// Appended to the look responses' descriptions.
const std::string response_text =
    "<br /><recomp-color primary>Smooth</recomp-color>: the view eases toward where you aim, as in the original "
    "game.<br /><recomp-color primary>Direct</recomp-color>: the view follows it exactly, with no easing.";

// The default is a choice's number, not its position in the list. The two agree in the lists
// above, which count up from 0 without gaps.
void add_enum(recomp::config::Config& general, const OptionKey& key, const std::string& description,
              const std::vector<EnumChoice>& choices, uint32_t default_value) {
    general.add_enum_option(text(key.id), text(key.display_name), description, choices, default_value);
}

void add_percent(recomp::config::Config& general, const OptionKey& key, const std::string& description,
                 double default_value) {
    general.add_percent_option(text(key.id), text(key.display_name), description, default_value);
}

} // namespace

// Registers the options on the config it is given. The readers below look them up by id in the
// general config, so this has to run on that config before any of them is called.
void add_control_options(recomp::config::Config& general) {
    using namespace fennik::options;
    add_enum(general, camera_invert_turning,
             "Inverts the camera's left and right turning in single player, with the right stick, the mouse (Free "
             "Camera) or C-Left and C-Right. <recomp-color primary>None</recomp-color> matches the original game. "
             "Strafing in multiplayer isn't affected. Y inverts the Free Camera's tilting up and down.",
             invert_choices(), 0);
    // Runs from 50 to 300 in steps of 5 and starts at 100, shown as a percentage: 100 is the
    // unchanged speed, 50 half of it and 300 three times.
    general.add_number_option(text(options::camera_turn_speed.id), text(options::camera_turn_speed.display_name),
                              "Sets how fast the camera turns left and right in single player, with the right stick "
                              "or C-Left and C-Right. Strafing in multiplayer isn't affected.",
                              50, 300, 5, 0, true, 100);
    add_enum(general, camera_turn_response,
             "How the Free Camera follows the right stick. <recomp-color primary>Smooth</recomp-color> eases the "
             "turning in and out, so it starts and stops gently. <recomp-color primary>Direct</recomp-color> turns "
             "at once, as fast as the stick is pushed, and stops as soon as you let go.",
             response_choices(), 0);
    // Whole degrees from 35 to 80, shown as a plain number rather than a percentage. The default
    // of 50 has to stay the game's own vertical angle, since the description promises that it
    // matches.
    general.add_number_option(
        text(camera_field_of_view_degrees.id), text(camera_field_of_view_degrees.display_name),
        "How wide the normal camera sees, in degrees, as its vertical field of view (the same whatever the aspect "
        "ratio). <recomp-color primary>50</recomp-color> matches the original game (60.6 degrees across at 4:3). More "
        "shows more around Fennik, less brings the view in closer; the camera stays as far away. Only the normal "
        "camera: R-Look, aiming (so the scope's zoom), cutscenes and other special cameras stay as the game has "
        "them.",
        35, 80, 1, 0, false, 50);
    // The shared response text goes in the middle, so the sentence after it has to read on from
    // the explanation of Direct.
    add_enum(general, look_stick_response,
             "How the view follows the stick in R-Look (hold R and look around)." + response_text +
                 " This also applies to the mouse and gyro, as the view catches up with the stick at once.",
             response_choices(), 0);
    // Starts at 2, Invert Y, unlike the mouse and gyro inversions, which start at 0. A player who
    // has changed nothing therefore gets look_stick_x_inverted false and look_stick_y_not_inverted
    // false.
    add_enum(general, look_stick_invert,
             "Inverts the stick in R-Look (hold R and look around) and in the second aiming mode (e.g. the sniper "
             "scope, the magnum, throwables), separately from the mouse and gyro. <recomp-color primary>Invert "
             "Y</recomp-color> is the default and matches the original game: pushing the stick up looks down.",
             invert_choices(), 2);
    // Zero doubles as the off switch, so the default also decides whether the mouse is captured at
    // first: 50 where the host enables the mouse by default, 0 elsewhere.
    add_percent(general, mouse_sensitivity,
                "How fast the mouse turns the camera and aims, in R-Look (hold R and look around) and the second "
                "aiming mode (e.g. the sniper scope). <b>Zero turns mouse control off</b> and leaves the cursor free. "
                "Mouse buttons can be bound to controls with the keyboard's controls.",
                hostui::config::mouse_enabled_by_default() ? 50 : 0);
    add_enum(general, look_mouse_response,
             "How the view follows the mouse in R-Look (hold R and look around). Needs Mouse: Sensitivity above "
             "zero." + response_text,
             response_choices(), 0);
    // Kept apart from the stick's setting because the two start differently: 0 here makes moving
    // the mouse up look up, while the stick's default of 2 makes pushing up look down.
    add_enum(general, look_mouse_invert,
             "Inverts the mouse in R-Look (hold R and look around) and the second aiming mode (e.g. the sniper "
             "scope), separately from the stick and gyro. With <recomp-color primary>None</recomp-color>, moving the "
             "mouse up looks up; <recomp-color primary>Invert Y</recomp-color> matches the game's stick, where up "
             "looks down.",
             invert_choices(), 0);
    // Starts at 25 rather than 0, so gyro is on from the start for controllers that have it.
    add_percent(general, gyro_sensitivity,
                "How strongly gyro aims in R-Look (hold R and look around) and the second aiming mode (e.g. the "
                "sniper scope), on controllers that have it. <b>Zero turns gyro off.</b><br /><br /><b>To "
                "recalibrate gyro, set the controller down on a still, flat surface for 5 seconds.</b>",
                25);
    add_enum(general, look_gyro_response,
             "How the view follows gyro in R-Look (hold R and look around). Needs Gyro: Sensitivity above zero." +
                 response_text,
             response_choices(), 0);
    add_enum(general, look_gyro_invert,
             "Inverts gyro in R-Look (hold R and look around) and the second aiming mode (e.g. the sniper scope), "
             "separately from the stick and the mouse. With <recomp-color primary>None</recomp-color>, the view turns "
             "the way the controller is turned.",
             invert_choices(), 0);
    add_enum(general, aim_swap_sticks,
             "Aim like a third-person shooter: while you aim (the shotgun, the slingshot, the sniper scope, "
             "R-Look...), the right stick aims and the left stick moves, in single player. Fennik keeps facing where "
             "you aim and walks the way you push, sideways and back too (his legs play the walk forward: the game "
             "has no sidestep). With the mouse, the keys bound to the stick (W, A, S, D) move. With the shotgun, "
             "holding R alone shows the laser sight, so you can move with it; holding Z as well, the left stick only "
             "moves forward and back, as Z makes C-Left and C-Right turn the aim. Back to normal once you stop "
             "aiming.<br /><recomp-color primary>Off</recomp-color>: as in the original, where the stick aims and "
             "the C-buttons move.",
             switch_choices(), 0);
    // The one switch here that starts at 1, because On is the original behaviour; the other
    // switches add something new and start at 0.
    add_enum(general, aim_lock_on,
             "Whether aiming locks on to enemies, as with the shotgun once the zombies come: the game turns your aim "
             "(and the camera with it) toward one, whatever the stick does. <recomp-color primary>On</recomp-color> "
             "is the original. Off leaves the aim to you.",
             switch_choices(), 1);
    // Read through aim_move_while_shooting_enabled, which asks the config again on each call, so a
    // change needs no callback to take effect.
    add_enum(general, aim_move_while_shooting,
             "With the shotgun, Fennik keeps walking as he fires, in single player, where in the original each shot "
             "stopped him for a second. He still waits as long between shots. With Swap Sticks as well, you aim with "
             "the right stick and move with the left the whole time, twin-stick style. (Experimental: the shotgun "
             "only so far.)<br /><recomp-color primary>Off</recomp-color>: as in the original.",
             switch_choices(), 0);
    add_enum(general, aim_face_camera,
             "With the free camera, aiming a gun (the shotgun, the twin guns) starts the way the camera looks, in "
             "single player: turn the camera to the left and press R, and Fennik aims to the left.<br "
             "/><recomp-color primary>Off</recomp-color>: as in the original, aiming starts the way Fennik faces.",
             switch_choices(), 0);
}

// Fits only options whose value is held as a uint32_t, such as the enum choices added above.
// std::get throws std::bad_variant_access for a value of another type, so a percent option can't
// be read this way if it holds a double.
uint32_t general_option_u32(const std::string& id) {
    return std::get<uint32_t>(hostui::config::get_general_config().get_option_value(id));
}

bool aim_face_camera_enabled() { return general_option_u32(text(options::aim_face_camera.id)) == 1; }
bool aim_move_while_shooting_enabled() { return general_option_u32(text(options::aim_move_while_shooting.id)) == 1; }

// True for Invert X (1) and Invert Both (3), the two choices that contain X.
bool look_stick_x_inverted() {
    const uint32_t invert = general_option_u32(text(options::look_stick_invert.id));
    return invert == 1 || invert == 3;
}

// Asks the opposite question to the X reader, because for Y the original game is the inverted
// case. It is true for None (0) and Invert X (1), the choices where the player has moved away from
// the game's own direction.
bool look_stick_y_not_inverted() {
    const uint32_t invert = general_option_u32(text(options::look_stick_invert.id));
    return invert == 0 || invert == 1;
}

// Flips the signs in place, so calling it twice on the same pair undoes it. With 3, (0.5, -0.25)
// becomes (-0.5, 0.25); with 2 only y changes, giving (0.5, 0.25). Zero, or a number outside the
// four choices, leaves both as they were.
void apply_invert(uint32_t invert, float& x, float& y) {
    if (invert == 1 || invert == 3) x = -x;
    if (invert == 2 || invert == 3) y = -y;
}

} // namespace fennik
