// The speech synthesis command against the polyphase synthesis filter bank
// computed here in double from its definition: the matrixing
// V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] into a 1,024-value FIFO,
// the 512-tap window over alternate halves of it and the sum of sixteen
// products per sample. The microcode's tables come with the cartridge, so the
// test takes the synthetic image's (support/ucode_data.h): the transform
// constants from the cosines the fast factorisation needs, and a window of the
// definition's length and symmetry laid out the way the ring addressing reads
// it. The reference uses the same window values, so what is measured is the
// command's fixed-point arithmetic and its ring and window layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio_task.h"
#include "support/ucode_data.h"
#include "game/rsp/dmem.h"
#include "game/rsp/mp3_synthesis.h"

namespace synthesis_reference_test {

using test::command;
using test::op_load_overlay1, test::op_set_address;

constexpr double pi = std::numbers::pi;
constexpr int taps = test::ucode_data::synthesis_taps;
// The block's fixed point: subband values are stored times 2,048 and its
// two multipliers are 16 and -16 (the second half of every second step is
// mirrored in sign, see synthesis_window_table).
constexpr double sample_factor = 2048.0;
constexpr uint32_t scale_a = 0x00100000, scale_b = 0xFFF00000;

using Slot = std::array<int16_t, 32>;       // one time slot of subband samples
using Frame = std::array<Slot, 18>;

// The filter bank by its definition, one time slot at a time.
class Reference {
public:
    explicit Reference(const std::array<double, taps + 1>& d) : d_(d) {
        for (int i = 0; i < 64; i++) {
            for (int k = 0; k < 32; k++) matrix_[i][k] = std::cos((16 + i) * (2 * k + 1) * pi / 64);
        }
    }

    // 32 PCM samples in 16-bit units from subband samples in block units.
    std::array<double, 32> slot(const Slot& s) {
        for (int i = 1023; i >= 64; i--) v_[i] = v_[i - 64];
        for (int i = 0; i < 64; i++) {
            double sum = 0;
            for (int k = 0; k < 32; k++) sum += matrix_[i][k] * (s[k] / sample_factor);
            v_[i] = sum;
            peak_v_ = std::max(peak_v_, std::abs(sum) * sample_factor);
        }
        std::array<double, taps> u;
        for (int i = 0; i < 8; i++) {
            for (int j = 0; j < 32; j++) {
                u[64 * i + j] = v_[128 * i + j];
                u[64 * i + 32 + j] = v_[128 * i + 96 + j];
            }
        }
        std::array<double, 32> out;
        for (int j = 0; j < 32; j++) {
            double sum = 0;
            for (int i = 0; i < 16; i++) sum += u[j + 32 * i] * d_[j + 32 * i];
            out[j] = sum * 32768.0;
        }
        return out;
    }
    // The largest matrixing result in ring units: the rings saturate at 32767.
    double peak_v() const { return peak_v_; }

private:
    const std::array<double, taps + 1>& d_;
    double matrix_[64][32];
    double v_[1024] = {};
    double peak_v_ = 0;
};

struct Clip {
    std::string name;
    std::vector<Frame> frames;
};

constexpr int clip_frames = 8;

// Clips in the subband domain: sample(t, k) in block units for global time
// slot t and subband k.
Clip clip_of(const std::string& name, const std::function<double(int, int)>& sample) {
    Clip c{name, std::vector<Frame>(clip_frames)};
    for (int f = 0; f < clip_frames; f++) {
        for (int t = 0; t < 18; t++) {
            for (int k = 0; k < 32; k++) {
                c.frames[f][t][k] = static_cast<int16_t>(std::lround(sample(18 * f + t, k) * sample_factor));
            }
        }
    }
    return c;
}

std::vector<Clip> clips() {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::vector<Clip> out;
    out.push_back(clip_of("tone in subband 3", [](int t, int k) { return k == 3 ? 0.7 * std::cos(0.37 * pi * t + 0.2) : 0.0; }));
    out.push_back(clip_of("tones at both band edges", [](int t, int k) {
        return k == 0 ? 0.6 * std::cos(0.11 * pi * t) : k == 31 ? 0.5 * std::sin(0.83 * pi * t) : 0.0;
    }));
    // One subband at a time, moving through all 32 over the clip.
    out.push_back(clip_of("sweep", [](int t, int k) {
        return k == t * 32 / (18 * clip_frames) ? 0.7 * std::cos(0.6 * pi * t) : 0.0;
    }));
    out.push_back(clip_of("noise in every subband", [&](int, int) { return noise(random); }));
    out.push_back(clip_of("click", [](int t, int k) { return t == 40 ? ((k & 1) != 0 ? -0.06 : 0.06) : 0.0; }));
    // Harmonics of a low voice with falling levels, each in its subband.
    out.push_back(clip_of("vowel", [](int t, int k) {
        static constexpr double level[32] = {0.25, 0.3, 0.22, 0.15, 0.1, 0.12, 0.06, 0.04, 0.03, 0.02, 0.015};
        return level[k] * std::cos((0.21 + 0.13 * k) * pi * t + k);
    }));
    return out;
}

double snr_db(double signal, double noise) { return 10.0 * std::log10(signal / std::max(noise, 1e-300)); }

class SynthesisReference : public test::AudioTask {
protected:
    static constexpr uint32_t state_at = scratch_at;
    static constexpr uint32_t frame_at = scratch_at + 0x1000;

    void SetUp() override {
        AudioTask::SetUp();
        const std::array<uint16_t, 40> constants = test::ucode_data::synthesis_transform_constants();
        for (uint32_t i = 0; i < constants.size(); i++) poke_data_u16(table(game::synthesis_tables + 2 * i), constants[i]);
        for (const auto& [address, value] : test::ucode_data::synthesis_window_table(window_)) {
            poke_data_u16(table(address), static_cast<uint16_t>(value));
        }
    }
    static uint32_t table(uint32_t dmem) { return dmem - game::synthesis_tables + 0x2C0; }

    // The clip through the command, frame by frame on one synthesis state,
    // with the ring positions the speech player hands over (0, 28, 24, ...).
    std::vector<int16_t> synthesize(const Clip& clip) {
        for (uint32_t i = 0; i < 1088; i++) write_u8(kseg0(state_at + i), 0);
        std::vector<int16_t> pcm;
        uint32_t position = 0;
        for (const Frame& frame : clip.frames) {
            write_u32(kseg0(frame_at), scale_a);
            write_u32(kseg0(frame_at + 4), scale_b);
            for (int t = 0; t < 18; t++) {
                for (int k = 0; k < 32; k++) write_u16(kseg0(frame_at + 8 + 64 * t + 2 * k), static_cast<uint16_t>(frame[t][k]));
            }
            EXPECT_EQ(run({command(op_set_address, 0, state_at), command(op_load_overlay1, position, frame_at)}),
                      game::exit_break);
            for (uint32_t n = 0; n < 576; n++) pcm.push_back(static_cast<int16_t>(read_u16(kseg0(frame_at + 2 * n))));
            position = (position - 0x24) & 0x1E;
        }
        return pcm;
    }

    std::array<double, taps + 1> window_ = test::ucode_data::synthesis_window();
};

// Each of the 33 values one step writes is the matrixing of its input: the
// current ring's rows r = 0..15 take V[r], the other ring's rows r = 0..16
// take V[32 + r]. The factorisation floors at every product and doubles its
// way back up, so the deepest rows are off by some units; a wrong constant
// or a wrong pairing is off by hundreds.
TEST_F(SynthesisReference, TransformWritesTheMatrixing) {
    prepare({});
    for (uint32_t i = 0; i < 0x890; i++) game::dmem_byte(game::synthesis_tables + i) = read_u8(kseg0(data_at + 0x2C0 + i));
    std::mt19937 random(2);
    std::uniform_int_distribution<int> sample(-700, 700);
    std::array<double, 33> worst{};
    for (int trial = 0; trial < 50; trial++) {
        Slot x;
        for (int16_t& v : x) v = static_cast<int16_t>(sample(random));
        for (int k = 0; k < 32; k++) game::dmem_store_u16(game::synthesis_input + 2 * k, 0, static_cast<uint16_t>(x[k]));
        const uint32_t position = 2 * (trial % 16);
        game::synthesis_transform(position, game::synthesis_ring0, game::synthesis_ring1, game::synthesis_input, false);
        for (int i = 0; i < 33; i++) {
            const bool current = i < 16;
            const int row = current ? i : i - 16, index = current ? row : 32 + row;
            double v = 0;
            for (int k = 0; k < 32; k++) v += std::cos((16 + index) * (2 * k + 1) * pi / 64) * x[k];
            const uint32_t ring = current ? game::synthesis_ring0 : game::synthesis_ring1;
            const double got = static_cast<int16_t>(game::dmem_load_u16(ring + 32 * row + position, 0));
            worst[i] = std::max(worst[i], std::abs(got - v));
        }
    }
    for (int i = 0; i < 33; i++) {
        EXPECT_LT(worst[i], 32.0) << (i < 16 ? "current ring row " : "other ring row ") << (i < 16 ? i : i - 16);
    }
    std::printf("[ matrix   ] largest deviation of a ring value: %.1f units\n", *std::max_element(worst.begin(), worst.end()));
}

// The whole command, frame after frame, against the definition. The error
// is the fixed point's alone (halving a clip's level costs 6 dB of it); a
// step changed anywhere in the transform, the window layout or the scaling
// leaves less than 30 dB.
TEST_F(SynthesisReference, EveryClipMatchesTheFilterBank) {
    for (const Clip& clip : clips()) {
        const std::vector<int16_t> pcm = synthesize(clip);
        Reference reference(window_);
        double signal = 0, error = 0, peak = 0;
        size_t n = 0;
        for (const Frame& frame : clip.frames) {
            for (const Slot& slot : frame) {
                for (const double v : reference.slot(slot)) {
                    signal += v * v;
                    error += (pcm[n] - v) * (pcm[n] - v);
                    peak = std::max(peak, std::abs(v));
                    n++;
                }
            }
        }
        const double snr = snr_db(signal, error);
        std::printf("[ snr      ] %-26s %5.1f dB (output peak %5.0f, ring peak %5.0f)\n", clip.name.c_str(), snr, peak,
                    reference.peak_v());
        EXPECT_LT(peak, 32767.0) << clip.name << ": levels chosen to keep the output unclipped";
        EXPECT_LT(reference.peak_v(), 32767.0) << clip.name << ": and the rings unsaturated";
        EXPECT_GT(snr, 40.0) << clip.name;
    }
}

} // namespace synthesis_reference_test
