#pragma once
// Mouse and gyro motion on its way to the game's look and aim views: one
// sample per controller read, at most one taken per look hook, and only the
// two newest kept while nothing takes them. Any thread.
namespace fennik {

// After each poll of the input layer: queues the mouse motion and player 1's
// gyro motion (already scaled by their sensitivities).
void mouse_look_sample();

// The oldest queued sample as view steps in degrees, with the mouse and gyro
// invert options applied; false, writing nothing, when none is queued.
bool aim_take_look_delta(float* mouse_yaw, float* mouse_pitch, float* gyro_yaw, float* gyro_pitch);

// Tests only: empties the queue.
void reset_look_samples();

} // namespace fennik
