/*
 * Passes mouse and gyro motion from sampling to the code that turns the view, through a short
 * queue under a mutex. Each sample is taken once, oldest first, and converted to degrees with the
 * invert options applied. An empty queue returns false and leaves the outputs untouched.
 */
#include "host/hooks/look_samples.h"

#include <array>
#include <deque>
#include <mutex>

#include "host/settings/control_options.h"
#include "host/shared_keys.h"
#include "hostinput/devices.h"
#include "hostinput/players.h"

namespace fennik {

namespace {

using Sample = std::array<float, 4>; // mouse x, mouse y, gyro first, gyro second

// When taking falls behind, the oldest motion is lost instead of being played back late.
constexpr size_t kept_samples = 2;
constexpr float mouse_degrees_per_unit = 0.1f;
constexpr float gyro_degrees_per_unit = 0.016666668f;

std::mutex aim_mutex;
std::deque<Sample> samples; // under aim_mutex

} // namespace

void mouse_look_sample() {
    Sample s{};
    hostinput::get_mouse_deltas(&s[0], &s[1]);
    hostinput::get_gyro_deltas(0, &s[2], &s[3]);
    // The devices are read before locking, so the lock covers only the queue.
    std::lock_guard lock(aim_mutex);
    samples.push_back(s);
    while (samples.size() > kept_samples) samples.pop_front();
}

bool aim_take_look_delta(float* mouse_yaw, float* mouse_pitch, float* gyro_yaw, float* gyro_pitch) {
    Sample s;
    {
        std::lock_guard lock(aim_mutex);
        if (samples.empty()) return false;
        s = samples.front();
        samples.pop_front();
    }
    *mouse_yaw = -mouse_degrees_per_unit * s[0];
    *mouse_pitch = mouse_degrees_per_unit * s[1];
    *gyro_yaw = s[3] * gyro_degrees_per_unit;
    *gyro_pitch = -s[2] * gyro_degrees_per_unit;
    apply_invert(general_option_u32(std::string(options::look_mouse_invert.id)), *mouse_yaw, *mouse_pitch);
    apply_invert(general_option_u32(std::string(options::look_gyro_invert.id)), *gyro_yaw, *gyro_pitch);
    return true;
}

void reset_look_samples() {
    std::lock_guard lock(aim_mutex);
    samples.clear();
}

} // namespace fennik
