// The photo camera: a target, a yaw and pitch around it and a distance. It
// starts where the game's camera was; the right stick (or C-buttons) and the
// mouse turn it, Z, R and the wheel change the distance, the left stick
// moves the target relative to the view (up and down while L is held).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/hooks/free_camera.h"
#include "host/hooks/photo_mode.h"
#include "host/hooks/switches.h"
#include "host/settings/settings.h"
#include "host/settings/test_harness.h"
#include "hostinput/devices.h"
#include "photo_state.h"

namespace fennik::photo {

namespace {

constexpr float radians_per_degree = 0.017453292f;
constexpr float pitch_limit = 1.4835298f; // 85 degrees
constexpr float min_distance = 20.0f, max_distance = 3000.0f;
constexpr float turn_degrees_per_second = 120.0f;
constexpr float mouse_degrees_per_count = 0.2f;
constexpr float zoom_per_second = 2.5f;

TextSwitch test_view{"FENNIK_TEST_PHOTO_VIEW"};

bool held(uint16_t buttons, uint16_t button) { return (buttons & button) != 0; }

} // namespace

float look_axis(float v) {
    if (std::fabs(v) < 0.2f) return 0.0f;
    // Rescales what lies beyond the dead zone, so the value grows from 0 without a jump: 0.6 gives
    // 0.5 and 1 gives 1.
    return std::copysign((std::fabs(v) - 0.2f) / 0.8f, v);
}

void camera_update(float dt) {
    PhotoState& s = state();
    float lx = 0.0f, ly = 0.0f;
    // Scripted sticks are used exactly as given, without the dead zone.
    if (!input_script_sticks_get(&lx, &ly)) {
        free_camera_stick(0, &lx, &ly);
        lx = look_axis(lx);
        ly = look_axis(ly);
    }
    // The C-buttons count only with the stick at rest, and opposite buttons cancel out.
    if (lx == 0.0f && ly == 0.0f) {
        lx = static_cast<float>(held(s.buttons, photo_button::c_right) - held(s.buttons, photo_button::c_left));
        ly = static_cast<float>(held(s.buttons, photo_button::c_up) - held(s.buttons, photo_button::c_down));
    }
    if (camera_invert_x()) lx = -lx;
    if (camera_invert_y()) ly = -ly;
    float mx = 0.0f, my = 0.0f;
    hostinput::get_mouse_deltas(&mx, &my);

    // The stick gives a speed and is scaled by dt, while the mouse gives a distance already
    // covered and is not.
    s.yaw += (lx * turn_degrees_per_second * dt + mx * mouse_degrees_per_count) * radians_per_degree;
    s.pitch += (ly * turn_degrees_per_second * dt + my * mouse_degrees_per_count) * radians_per_degree;
    // Short of straight up or down, the eye can't pass over the target and yaw keeps its meaning.
    s.pitch = std::clamp(s.pitch, -pitch_limit, pitch_limit);

    float g = 1.0f;
    // As a power of dt, the zoom is 2.5 times per second at any frame rate. Z and R together
    // cancel out.
    if (held(s.buttons, photo_button::z)) g = 1.0f / std::pow(zoom_per_second, dt);
    if (held(s.buttons, photo_button::r)) g *= std::pow(zoom_per_second, dt);
    const int steps = take_wheel_steps();
    // A positive wheel step moves closer: one step from 300 gives about 268.
    s.distance = std::clamp(std::pow(1.12f, static_cast<float>(-steps)) * g * s.distance, min_distance, max_distance);

    // Movement is faster from afar: 166 units per second at a distance of 20 and 2550 at 3000.
    const float speed = s.distance * 0.8f + 150.0f;
    if (held(s.buttons, photo_button::l)) {
        s.target.y += s.stick_y * speed * dt;
    } else {
        const float c = std::cos(s.yaw), n = std::sin(s.yaw);
        // Turns the stick by the yaw. At yaw 0 the eye is on the +z side, so pushing up moves the
        // target toward -z, away from it.
        s.target.x += (c * s.stick_x - n * s.stick_y) * speed * dt;
        s.target.z += (-c * s.stick_y - n * s.stick_x) * speed * dt;
    }
}

game::Vec3 camera_eye() {
    const PhotoState& s = state();
    const float c = std::cos(s.pitch);
    return {s.target.x + s.distance * (std::sin(s.yaw) * c), s.target.y + s.distance * std::sin(s.pitch),
            s.target.z + s.distance * (std::cos(s.yaw) * c)};
}

// Works out the angles that camera_eye turns back into a position, so game_eye and game_look must
// be filled in before.
void camera_start(uint8_t* rdram) {
    PhotoState& s = state();
    const game::Vec3 d{s.game_eye.x - s.game_look.x, s.game_eye.y - s.game_look.y, s.game_eye.z - s.game_look.z};
    s.target = s.game_look;
    s.distance = std::clamp(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), min_distance, max_distance);
    // The distance may have been cut to 3000 while d.y is larger, and asin of a ratio above 1
    // would be NaN. The minimum of 20 also prevents a division by zero.
    s.pitch = std::clamp(std::asin(std::clamp(d.y / s.distance, -1.0f, 1.0f)), -pitch_limit, pitch_limit);
    s.yaw = std::atan2(d.x, d.z);
    if (!test_view.is_set()) return;
    float yaw = 0.0f, pitch = 0.0f, distance = 300.0f;
    // Numbers missing from the text keep the values set above, so a lone yaw leaves pitch 0 and
    // distance 300.
    std::sscanf(test_view.text().c_str(), "%f %f %f", &yaw, &pitch, &distance);
    s.target = game::read_vec3(rdram, player_record + 0x14);
    s.target.y += 40.0f;
    s.yaw = yaw * radians_per_degree;
    s.pitch = pitch * radians_per_degree;
    s.distance = distance; // the first camera update clamps it
}

} // namespace fennik::photo
