#pragma once
// The motion processor of one controller: it learns the gyroscope's resting
// bias while the controller lies still and subtracts it, tracks gravity in
// the controller's frame and keeps an orientation estimate. Angular velocity
// is in degrees per second, acceleration in g, time in seconds; everything is
// 32-bit float arithmetic, and a sample allocates nothing.
#include <cstdint>

namespace hostinput {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

struct Quaternion {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    friend bool operator==(const Quaternion&, const Quaternion&) = default;
};

struct MotionSettings {
    int32_t window_min_samples = 10;      // samples before a window is judged
    float window_min_time = 0.5f;         // seconds before a window is judged
    float window_calibrate_time = 2.0f;   // seconds before a still window calibrates
    float tolerance_max = 2.0f;
    float threshold_rise_rate = 0.2f;     // per second, while confidence < 1
    float tolerance_rise_rate = 0.1f;     // per second
    float tolerance_fall = 0.1f;          // when a calibrating still period ends
    float still_ramp_time = 3.0f;         // still time at which smoothing is slowest
    float still_half_life = 0.1f;
    float still_confidence_gain = 1.0f;   // confidence per second of still calibration
    float gyro_threshold_fixed = -1.0f;   // negative: adaptive
    float accel_threshold_fixed = -1.0f;  // negative: adaptive
    float assist_smoothing_rate = 2.0f;   // gravity-only smoothing 2^(-rate * t)
    float assist_gyro_change_limit = 20.0f;
    float assist_ramp_time = 3.0f;
    float assist_half_life = 0.1f;
    float assist_confidence_gain = 1.0f;
    float shake_high = 0.4f;              // shakiness from which gravity moves at the shaken rate
    float shake_low = 0.01f;              // shakiness up to which it moves at the calm rate
    float gravity_rate_calm = 1.0f;       // g per second
    float gravity_rate_shaken = 0.1f;
    float gravity_rate_per_spin = 0.1f;   // floor speed per radian per second of rotation
    float gravity_error_low = 0.05f;      // error up to which only the floor speed applies
    float gravity_error_high = 0.25f;     // error from which the full speed applies
    float gravity_rate_floor = 0.01f;
};

// Bit set of the automatic calibration steps.
enum class AutoCalibrationFlags : uint32_t { Off = 0, StillDetect = 1, GravityAssist = 2 };
constexpr AutoCalibrationFlags operator|(AutoCalibrationFlags a, AutoCalibrationFlags b) {
    return AutoCalibrationFlags(uint32_t(a) | uint32_t(b));
}
constexpr AutoCalibrationFlags operator&(AutoCalibrationFlags a, AutoCalibrationFlags b) {
    return AutoCalibrationFlags(uint32_t(a) & uint32_t(b));
}

// The gyro bias as sums over `count` samples; the automatic steps store one
// averaged value with count 1.
struct BiasRecord {
    Vec3 offset_sum;
    float gravity_sum = 0.0f;
    int32_t count = 0;
};

struct OrientationEstimator {
    Quaternion orientation;
    Vec3 linear_acceleration; // the accelerometer sample plus gravity
    Vec3 gravity;             // at rest opposite to the accelerometer reading
    Vec3 smoothed_acceleration;
    float shakiness = 0.0f;
    float half_life = 0.25f;
};

// The samples since the window last emptied.
struct SampleWindow {
    Vec3 gyro_min, gyro_max, gyro_mean;
    Vec3 accel_min, accel_max, accel_mean;
    Vec3 first_accel;
    int32_t count = 0;
    float duration = 0.0f;
};

struct BiasEstimator {
    SampleWindow window;
    // Gravity-only step.
    Vec3 smoothed_gyro;
    Vec3 gravity_rotation; // the angular velocity that turned gravity
    Vec3 smoothed_acceleration;
    Vec3 previous_acceleration;
    float confidence = 0.0f; // 0..1, only grows
    Vec3 gyro_thresholds{1.0f, 1.0f, 1.0f};
    Vec3 accel_thresholds{0.25f, 0.25f, 0.25f};
    float tolerance = 1.0f;
    float repeat_time = 0.0f;
    float assist_time = 0.0f;
    float still_time = 0.0f;
    bool calibrated = false; // whether the last step stored a new offset
};

class MotionProcessor {
public:
    explicit MotionProcessor(AutoCalibrationFlags flags = AutoCalibrationFlags::Off) : flags_(flags) { reset(); }

    // Bias, outputs, settings and orientation start over; the bias estimator
    // and the flags stay.
    void reset();
    void set_auto_calibration(AutoCalibrationFlags flags) { flags_ = flags; }

    // A sample of six exact zeros, or one with a value that is not finite,
    // changes nothing.
    void process_sample(float gx, float gy, float gz, float ax, float ay, float az, float dt);

    Vec3 calibrated_gyro() const { return calibrated_gyro_; }
    Vec3 accelerometer() const { return accelerometer_; }
    Vec3 gravity() const { return orientation_.gravity; }
    Quaternion orientation() const { return orientation_.orientation; }
    // The bias subtracted from the gyro, and the gravity magnitude m (1 with no bias).
    Vec3 offset() const;
    float gravity_magnitude() const;
    bool is_calibrated() const { return estimator_.calibrated; }

private:
    bool still_step(Vec3 g, Vec3 a, float dt, bool assisted);
    bool gravity_only_step(Vec3 g, Vec3 a, float dt);
    void clear_gravity_only_state();
    void update_orientation(Vec3 w, Vec3 a, float m, float dt);
    void grow_tolerance(float dt);
    void store_bias(Vec3 offset, float gravity_magnitude);

    MotionSettings settings_;
    Vec3 calibrated_gyro_;
    Vec3 accelerometer_;
    OrientationEstimator orientation_;
    BiasRecord bias_;
    BiasEstimator estimator_;
    AutoCalibrationFlags flags_ = AutoCalibrationFlags::Off;
};

// Pitch and yaw in the player's frame from a calibrated gyro and the gravity
// vector: pitch is the X rate; yaw is the rate about gravity, at most
// `relax` times the world yaw and never more than the Y-Z rate.
struct PlayerGyro {
    float pitch = 0.0f;
    float yaw = 0.0f;
};
PlayerGyro player_space_gyro(Vec3 gyro, Vec3 gravity, float relax);

} // namespace hostinput
