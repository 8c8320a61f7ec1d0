/*
 * Turns raw gyro samples in degrees per second and accelerometer samples in g into a
 * bias-corrected gyro, a gravity vector and an orientation. Each call of process_sample first
 * refines the bias, either from still periods or from how gravity turns, then subtracts it and
 * passes the result to update_orientation. The estimates build on earlier samples, so samples must
 * arrive in order, with the elapsed time in seconds. player_space_gyro stands apart and turns a
 * gyro reading and a gravity vector into pitch and yaw.
 */
#include "hostinput/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hostinput {
namespace {

constexpr float kDegreesPerRadian = 180.0f / std::numbers::pi_v<float>;
// Axes along which gravity lies more than this keep the plain bias estimate.
constexpr float kGravityAxisLimit = 0.7f;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
Vec3 min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
Vec3 abs(Vec3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalized(Vec3 a) {
    float l = length(a);
    // A zero vector comes back unchanged rather than as NaN.
    return l != 0.0f ? a / l : a;
}
// a + (b - a) * t
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
bool is_zero(Vec3 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
bool is_finite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
Quaternion conjugate(Quaternion q) { return {q.w, -q.x, -q.y, -q.z}; }
Vec3 rotate(Quaternion q, Vec3 v) {
    // Needs a unit quaternion; any other length would also scale the vector.
    Quaternion r = q * Quaternion{0.0f, v.x, v.y, v.z} * conjugate(q);
    return {r.x, r.y, r.z};
}
// Takes radians. A zero axis leaves the vector part zero, so a zero angle with no axis gives the
// identity.
Quaternion angle_axis(float angle, Vec3 axis) {
    Vec3 n = normalized(axis) * std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), n.x, n.y, n.z};
}
// A quaternion of length 0 (only reachable through overflow) becomes the
// identity instead of a division by zero that would stick for good.
Quaternion normalized(Quaternion q) {
    float l = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(l > 0.0f) || !std::isfinite(l)) return {};
    return {q.w / l, q.x / l, q.y / l, q.z / l};
}

// Inverse smoothing factor 2^(-elapsed / half-life); 0 when there is no half-life.
float decay(float elapsed, float half_life) { return half_life > 0.0f ? std::exp2(-elapsed / half_life) : 0.0f; }

// The angular velocity (degrees per second) that turned `from` into `to` in `time`.
Vec3 turning_rate(Vec3 to, Vec3 from, float time) {
    // Both directions must be unit vectors. The order is (to, from) because a fixed direction such
    // as gravity appears to turn against the controller's own rotation. A quarter turn in 0.5 s
    // gives a vector of length 180; parallel directions give zero.
    Vec3 c = cross(to, from);
    float l = length(c);
    if (l > 0.0f) {
        // Rounding can push the dot product just past 1, where acos would return NaN.
        float angle = std::acos(std::clamp(dot(to, from), -1.0f, 1.0f)) * kDegreesPerRadian;
        c = c * angle / time / l;
    }
    return c;
}

void add_to_window(SampleWindow& w, Vec3 g, Vec3 a, float dt) {
    if (w.count == 0) {
        w.gyro_min = w.gyro_max = w.gyro_mean = g;
        w.accel_min = w.accel_max = w.accel_mean = a;
        // Kept so that still_step can measure how far gravity turned over the whole window.
        w.first_accel = a;
        w.count = 1;
    } else {
        ++w.count;
        w.gyro_min = min(w.gyro_min, g);
        w.gyro_max = max(w.gyro_max, g);
        w.accel_min = min(w.accel_min, a);
        w.accel_max = max(w.accel_max, a);
        float n = static_cast<float>(w.count);
        // Running mean without a stored sum: after 2, a sample of 4 gives 2 + (4 - 2) / 2 = 3.
        w.gyro_mean = w.gyro_mean + (g - w.gyro_mean) / n;
        w.accel_mean = w.accel_mean + (a - w.accel_mean) / n;
    }
    w.duration += dt;
}

void empty_window(SampleWindow& w) {
    // A count of 0 is enough to drop the old ranges and means, as the next add_to_window
    // overwrites them.
    w.count = 0;
    w.duration = 0.0f;
}

void grow_thresholds(Vec3& thresholds, float fixed, float rise, float confidence, float dt) {
    // A fixed threshold of 0 or more is used as it is; a negative one selects adaptive thresholds,
    // which rise with time until confidence reaches 1.
    if (fixed >= 0.0f) {
        thresholds = {fixed, fixed, fixed};
    } else if (confidence < 1.0f) {
        thresholds = thresholds + Vec3{rise, rise, rise} * dt;
    }
}

bool within(Vec3 range, Vec3 thresholds, float tolerance) {
    return range.x <= tolerance * thresholds.x && range.y <= tolerance * thresholds.y &&
           range.z <= tolerance * thresholds.z;
}

} // namespace

void MotionProcessor::reset() {
    bias_ = {};
    calibrated_gyro_ = {};
    accelerometer_ = {};
    settings_ = {};
    // The half-life is a setting kept among the orientation state, so it is carried across the
    // reset.
    float half_life = orientation_.half_life;
    orientation_ = {};
    orientation_.half_life = half_life;
}

Vec3 MotionProcessor::offset() const {
    return bias_.count > 0 ? bias_.offset_sum / static_cast<float>(bias_.count) : Vec3{};
}

float MotionProcessor::gravity_magnitude() const {
    return bias_.count > 0 ? bias_.gravity_sum / static_cast<float>(bias_.count) : 1.0f;
}

void MotionProcessor::store_bias(Vec3 offset, float gravity_magnitude) {
    // With a count of 1 the sums equal the averages, so a new estimate replaces the old one
    // outright; the smoothing has already been done by the caller.
    bias_ = {offset, gravity_magnitude, 1};
}

void MotionProcessor::grow_tolerance(float dt) {
    estimator_.tolerance =
        std::min(settings_.tolerance_max, estimator_.tolerance + settings_.tolerance_rise_rate * dt);
}

// Zeroing previous_acceleration makes the next gravity_only_step start afresh instead of measuring
// a turn from an outdated reading.
void MotionProcessor::clear_gravity_only_state() {
    BiasEstimator& e = estimator_;
    e.smoothed_gyro = e.gravity_rotation = e.smoothed_acceleration = e.previous_acceleration = {};
    e.repeat_time = e.assist_time = 0.0f;
}

void MotionProcessor::process_sample(float gx, float gy, float gz, float ax, float ay, float az, float dt) {
    Vec3 g{gx, gy, gz}, a{ax, ay, az};
    // An all-zero sample counts as no data: the bias, orientation and last calibrated reading stay
    // as they are.
    if (is_zero(g) && is_zero(a)) return;
    // One bad sample would otherwise stay in the bias and the orientation for good.
    if (!is_finite(g) || !is_finite(a) || !std::isfinite(dt)) return;

    bool still = (flags_ & AutoCalibrationFlags::StillDetect) != AutoCalibrationFlags::Off;
    bool assist = (flags_ & AutoCalibrationFlags::GravityAssist) != AutoCalibrationFlags::Off;
    if (still) {
        // Still detection takes precedence; with both flags set, gravity only corrects its
        // estimate.
        still_step(g, a, dt, assist);
        clear_gravity_only_state();
    } else {
        // Keeps samples from before a mode change out of the next still window.
        empty_window(estimator_.window);
        if (assist) {
            gravity_only_step(g, a, dt);
        } else {
            clear_gravity_only_state();
        }
    }

    // Taken after the bias step, so this sample already benefits from the newest estimate.
    Vec3 calibrated = g - offset();
    update_orientation(calibrated, a, gravity_magnitude(), dt);
    calibrated_gyro_ = calibrated;
    accelerometer_ = a;
}

// Collects samples in a window and treats the controller as still when the spread of both sensors
// stays small. Returns true only when the bias was updated.
bool MotionProcessor::still_step(Vec3 g, Vec3 a, float dt, bool assisted) {
    BiasEstimator& e = estimator_;
    SampleWindow& w = e.window;
    const MotionSettings& s = settings_;
    add_to_window(w, g, a, dt);
    Vec3 gyro_range = w.gyro_max - w.gyro_min;
    Vec3 accel_range = w.accel_max - w.accel_min;
    grow_thresholds(e.gyro_thresholds, s.gyro_threshold_fixed, s.threshold_rise_rate, e.confidence, dt);
    grow_thresholds(e.accel_thresholds, s.accel_threshold_fixed, s.threshold_rise_rate, e.confidence, dt);

    if (w.count < s.window_min_samples || w.duration < s.window_min_time) {
        grow_tolerance(dt);
        return false;
    }
    // Thresholds sink to the smallest spread seen, which follows the sensor's noise, and tolerance
    // widens the limit. With a threshold of 0.3 and a tolerance of 1.5, a spread of 0.4 is still
    // (limit 0.45) but 0.5 is not.
    e.gyro_thresholds = min(e.gyro_thresholds, gyro_range);
    e.accel_thresholds = min(e.accel_thresholds, accel_range);
    bool is_still =
        within(gyro_range, e.gyro_thresholds, e.tolerance) && within(accel_range, e.accel_thresholds, e.tolerance);
    if (!is_still) {
        // Movement that ends a still period tightens the tolerance, though not below 1; movement
        // without one loosens it, so that stillness can be found on a noisier sensor.
        if (e.still_time > 0.0f) {
            e.tolerance = std::max(1.0f, e.tolerance - s.tolerance_fall);
            e.still_time = 0.0f;
            empty_window(w);
        } else {
            empty_window(w);
            grow_tolerance(dt);
        }
        e.calibrated = false;
        return false;
    }
    // Being still is not enough yet: the window must also last window_calibrate_time before its
    // mean is used as bias.
    if (w.count < s.window_min_samples || w.duration < s.window_calibrate_time) {
        grow_tolerance(dt);
        e.calibrated = false;
        return false;
    }

    e.still_time = std::min(s.still_ramp_time, e.still_time + dt);
    // Goes from 0 to 1 over the ramp time, so the estimate moves slowly just after stillness
    // begins.
    float ramp = s.still_ramp_time > 0.0f ? e.still_time / s.still_ramp_time : 1.0f;
    Vec3 previous = bias_.offset_sum / static_cast<float>(std::max(1, bias_.count));
    // The weight of the previous bias. At zero confidence the half-life is 0 and so is k, which
    // takes the new mean at once; growing confidence makes later changes slower.
    float k = decay(ramp * dt, s.still_half_life * e.confidence);
    e.confidence = std::min(1.0f, e.confidence + s.still_confidence_gain * dt);
    Vec3 estimate = lerp(w.gyro_mean, previous, k);
    if (assisted) {
        Vec3 n = normalized(a);
        // A slow, steady turn also looks still, so the turn seen in gravity is taken off: a mean
        // of 3 degrees per second with gravity turning at 1 leaves a bias of 2.
        Vec3 b = w.gyro_mean - turning_rate(n, normalized(w.first_accel), w.duration);
        Vec3 corrected = lerp(b, previous, k);
        // Turning about gravity does not move the accelerometer reading, so such an axis cannot be
        // corrected. With gravity along y, only x and z use the corrected value.
        if (std::fabs(n.x) <= kGravityAxisLimit) estimate.x = corrected.x;
        if (std::fabs(n.y) <= kGravityAxisLimit) estimate.y = corrected.y;
        if (std::fabs(n.z) <= kGravityAxisLimit) estimate.z = corrected.z;
    }
    store_bias(estimate, length(w.accel_mean));
    e.calibrated = true;
    return true;
}

// Estimates the bias while the controller moves, as the difference between the smoothed gyro and
// the rate at which smoothed gravity turns. Returns true only when the bias was updated.
bool MotionProcessor::gravity_only_step(Vec3 g, Vec3 a, float dt) {
    BiasEstimator& e = estimator_;
    const MotionSettings& s = settings_;
    if (dt <= 0.0f) return false;
    // With no earlier acceleration there is no turn to measure, so this sample only seeds the
    // smoothing.
    if ((is_zero(g) && is_zero(a)) || is_zero(e.previous_acceleration)) {
        e.repeat_time = e.assist_time = 0.0f;
        e.previous_acceleration = e.smoothed_acceleration = a;
        e.smoothed_gyro = e.gravity_rotation = {};
        return false;
    }
    // An identical reading is taken as one not refreshed yet. Its time is saved up, so the next
    // change is divided by the full interval: 4 ms repeated plus 4 ms new gives 8 ms.
    if (a == e.previous_acceleration) {
        e.repeat_time += dt;
        return false;
    }

    float t = dt + e.repeat_time;
    e.repeat_time = 0.0f;
    float k = std::exp2(-s.assist_smoothing_rate * t);
    Vec3 sg = lerp(g, e.smoothed_gyro, k);
    // How fast the smoothed gyro changes per second; above the limit nothing is learned and the
    // ramp starts over.
    float change = length(sg - e.smoothed_gyro) / t;
    Vec3 p = normalized(e.smoothed_acceleration);
    Vec3 sa = lerp(a, e.smoothed_acceleration, k);
    Vec3 n = normalized(sa);
    e.gravity_rotation = turning_rate(n, p, t);

    bool result = false;
    if (change <= s.assist_gyro_change_limit) {
        e.assist_time = std::min(s.assist_ramp_time, e.assist_time + t);
        float ramp = s.assist_ramp_time > 0.0f ? e.assist_time / s.assist_ramp_time : 1.0f;
        Vec3 previous = bias_.offset_sum / static_cast<float>(std::max(1, bias_.count));
        float k2 = decay(ramp * t, s.assist_half_life * e.confidence);
        Vec3 b = sg - e.gravity_rotation;
        Vec3 blend = lerp(b, previous, k2);
        e.confidence = std::min(1.0f, e.confidence + s.assist_confidence_gain * t);
        Vec3 weight = abs(n);
        // The closer an axis lies to gravity, the less is visible about it and the more of the
        // previous bias it keeps. For gravity along (0.6, -0.8, 0), x keeps 60% of it, y all of
        // it, and z takes the blend.
        auto along = [](float w) { return w > kGravityAxisLimit ? 1.0f : w; };
        Vec3 estimate{blend.x + (previous.x - blend.x) * along(weight.x),
                      blend.y + (previous.y - blend.y) * along(weight.y),
                      blend.z + (previous.z - blend.z) * along(weight.z)};
        store_bias(estimate, length(sa));
        result = true;
    } else {
        e.assist_time = 0.0f;
    }
    // Stored whether or not the bias was learned, so the next step compares with the latest
    // smoothed values.
    e.smoothed_gyro = sg;
    e.smoothed_acceleration = sa;
    e.previous_acceleration = a;
    e.calibrated = result;
    return result;
}

// Integrates the gyro, then slowly pulls gravity towards what the accelerometer shows and tilts
// the orientation to match.
void MotionProcessor::update_orientation(Vec3 omega, Vec3 a, float m, float dt) {
    OrientationEstimator& o = orientation_;
    const MotionSettings& s = settings_;
    float speed = length(omega) * std::numbers::pi_v<float> / 180.0f; // radians per second
    Quaternion q = angle_axis(speed * dt, omega);
    // Directions fixed in the world turn the opposite way in the controller's frame, so gravity
    // and the smoothed acceleration are rotated by the inverse.
    Quaternion back = conjugate(q);
    o.orientation = o.orientation * q;

    float a_length = length(a);
    if (a_length > 0.0f) {
        Vec3 n = a / a_length;
        o.smoothed_acceleration = rotate(back, o.smoothed_acceleration);
        float k = decay(dt, o.half_life);
        // Jumps up at once with a sudden acceleration and fades with the half-life, so correction
        // stays affected for a while after a shake.
        o.shakiness = std::max(length(a - o.smoothed_acceleration), o.shakiness * k);
        o.smoothed_acceleration = lerp(a, o.smoothed_acceleration, k);

        o.gravity = rotate(back, o.gravity);
        // At rest the accelerometer reads opposite to gravity: (0, 1, 0) gives a target of (0, -1,
        // 0), and their sum, the linear acceleration, is zero.
        Vec3 target = -n * m;
        Vec3 error_vector = target - o.gravity;
        float error = length(error_vector);
        Vec3 direction = error != 0.0f ? error_vector / error : error_vector;

        float rate;
        // Equal or reversed bounds become a hard switch, which avoids dividing by zero.
        if (s.shake_high > s.shake_low) {
            float shaken = std::clamp((o.shakiness - s.shake_low) / (s.shake_high - s.shake_low), 0.0f, 1.0f);
            rate = s.gravity_rate_calm + (s.gravity_rate_shaken - s.gravity_rate_calm) * shaken;
        } else {
            rate = o.shakiness < s.shake_high ? s.gravity_rate_calm : s.gravity_rate_shaken;
        }
        // Faster spinning allows faster correction. Above this floor, the rate is reached only in
        // proportion to the gravity error, so small errors are corrected gently.
        float floor = std::max(s.gravity_rate_floor, speed * s.gravity_rate_per_spin);
        if (rate > floor) {
            float u;
            if (s.gravity_error_high > s.gravity_error_low) {
                u = std::clamp((error - s.gravity_error_low) / (s.gravity_error_high - s.gravity_error_low), 0.0f, 1.0f);
            } else {
                u = error < s.gravity_error_high ? 0.0f : 1.0f;
            }
            rate = floor + (rate - floor) * u;
        }

        Vec3 step = direction * rate * dt;
        // Moves by the step only while it is shorter than the remaining error; otherwise gravity
        // lands on the target instead of overshooting.
        if (error * error > dot(step, step)) {
            o.gravity = o.gravity + step;
        } else {
            o.gravity = target;
        }

        // Turn the orientation so that its down axis (0, -1, 0) follows gravity.
        Vec3 w = rotate(conjugate(o.orientation), normalized(o.gravity));
        // The axis is at right angles to down, so this changes tilt without adding a turn about
        // the down axis. When gravity already points down, the angle is 0.
        o.orientation = o.orientation * angle_axis(std::acos(std::clamp(-w.y, -1.0f, 1.0f)), Vec3{-w.z, 0.0f, w.x});
        o.linear_acceleration = a + o.gravity;
    } else {
        // Without an accelerometer reading, gravity is carried along by the gyro alone.
        o.gravity = rotate(back, o.gravity);
        o.linear_acceleration = o.gravity;
    }
    // Stops rounding errors in the repeated products from changing the quaternion's length.
    o.orientation = normalized(o.orientation);
}

PlayerGyro player_space_gyro(Vec3 gyro, Vec3 gravity, float relax) {
    // Projects the y and z rates on gravity; roll joins yaw as the controller is tilted. With
    // gravity (0, -1, 0), relax 1.41 and gyro (0, 5, 8.66), this is 5, the combined rate is 10,
    // and yaw becomes min(10, 7.05) = 7.05.
    float world_yaw = -(gravity.y * gyro.y + gravity.z * gyro.z);
    float sign = world_yaw < 0.0f ? -1.0f : 1.0f;
    float yaw = sign * std::min(std::sqrt(gyro.y * gyro.y + gyro.z * gyro.z), std::fabs(world_yaw) * relax);
    return {gyro.x, yaw};
}

} // namespace hostinput
