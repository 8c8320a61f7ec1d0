// One sample through the motion processor, against the least a sample needs
// (integrating the gyro into a quaternion) in the same run. The processor
// must allocate nothing per sample: an allocation fails the benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "hostinput/motion.h"
#include "support/allocation_counter.h"

namespace {

// A pad held in the hand: a slow sway with a little noise, the accelerometer
// following gravity, sampled at 1 kHz.
struct Sample {
    float g[3], a[3];
};

std::vector<Sample> hand_held_stream(int count) {
    std::vector<Sample> samples(count);
    uint32_t noise = 12345;
    auto jitter = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
    };
    for (int i = 0; i < count; ++i) {
        float t = static_cast<float>(i) * 0.001f;
        samples[i] = {{20.0f * std::sin(t) + jitter(), 0.5f + jitter(), -0.25f + jitter()},
                      {0.1f * std::sin(t), 0.99f + 0.01f * jitter(), 0.1f * std::cos(t)}};
    }
    return samples;
}

constexpr int kSamples = 4096;

void BM_MotionProcessSample(benchmark::State& state) {
    const std::vector<Sample> samples = hand_held_stream(kSamples);
    hostinput::MotionProcessor processor(hostinput::AutoCalibrationFlags::StillDetect |
                                         hostinput::AutoCalibrationFlags::GravityAssist);
    const size_t before = bench::allocation_count();
    for (auto _ : state) {
        for (const Sample& s : samples) {
            processor.process_sample(s.g[0], s.g[1], s.g[2], s.a[0], s.a[1], s.a[2], 0.001f);
        }
        benchmark::DoNotOptimize(processor.gravity());
    }
    if (bench::allocation_count() != before) state.SkipWithError("process_sample allocated");
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_MotionProcessSample);

void BM_GyroIntegrationReference(benchmark::State& state) {
    const std::vector<Sample> samples = hand_held_stream(kSamples);
    float q[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    for (auto _ : state) {
        for (const Sample& s : samples) {
            float speed = std::sqrt(s.g[0] * s.g[0] + s.g[1] * s.g[1] + s.g[2] * s.g[2]);
            float half = speed * 0.001f * 0.5f * 0.017453292f;
            float k = speed > 0.0f ? std::sin(half) / speed : 0.0f;
            float r[4] = {std::cos(half), s.g[0] * k, s.g[1] * k, s.g[2] * k};
            float n[4] = {q[0] * r[0] - q[1] * r[1] - q[2] * r[2] - q[3] * r[3],
                          q[0] * r[1] + q[1] * r[0] + q[2] * r[3] - q[3] * r[2],
                          q[0] * r[2] - q[1] * r[3] + q[2] * r[0] + q[3] * r[1],
                          q[0] * r[3] + q[1] * r[2] - q[2] * r[1] + q[3] * r[0]};
            float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
            for (int i = 0; i < 4; ++i) q[i] = n[i] / l;
        }
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_GyroIntegrationReference);

} // namespace
