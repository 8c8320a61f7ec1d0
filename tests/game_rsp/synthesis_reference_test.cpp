// The speech synthesis command against the polyphase synthesis filter bank
// computed here in double from its definition: the matrixing
// V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k] into a 1,024-value FIFO,
// the 512-tap window over alternate halves of it and the sum of sixteen
// products per sample. The microcode's tables come with the cartridge, so the
// test computes its own: the transform constants from the cosines the fast
// factorisation needs, and a window of the definition's length and symmetry
// (a Hann-tapered sinc prototype) laid out the way the ring addressing reads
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
#include "game/rsp/dmem.h"
#include "game/rsp/mp3_synthesis.h"

namespace synthesis_reference_test {

using test::command;
using test::op_load_overlay1, test::op_set_address;

constexpr double pi = std::numbers::pi;
constexpr int taps = 512;
// The block's fixed point: subband values are stored times 2,048 and its
// two multipliers are 16 and -16 (the second half of every second step is
// mirrored in sign, see window_table).
constexpr double sample_factor = 2048.0;
constexpr uint32_t scale_a = 0x00100000, scale_b = 0xFFF00000;

using Slot = std::array<int16_t, 32>;       // one time slot of subband samples
using Frame = std::array<Slot, 18>;

uint16_t fraction(double v) { return static_cast<uint16_t>(std::lround(v * 65536.0)); }

// The constant groups A, B, D, E, Q as eight halfwords each. The 32-point
// transform splits into sums and differences of mirrored inputs; each
// 16-point half splits the same way down to two points, with factors
// cos((2n + 1) pi / 2N) at the N-point stage (n in the order the inputs are
// paired). The differences of the 32-point stage take 2 cos((2k + 1) pi / 64),
// stored halved and doubled afterwards where the factor exceeds one. The
// inner stages take cos where the recursion wants 2 cos, so the
// post-processing multiplies back by sqrt 2, 2 sqrt 2 and 4 sqrt 2 (Q2-Q7);
// Q0 is cos(pi / 4), Q1 minus half of it, B6 one half.
std::array<uint16_t, 40> transform_constants() {
    std::array<uint16_t, 40> c{};
    const auto set = [&](int group, int j, double v) { c[8 * group + j] = fraction(v); };
    enum { A, B, D, E, Q };
    const auto cosine = [](int n, int points) { return std::cos((2 * n + 1) * pi / (2 * points)); };
    // The 16-point stage: n = 0, 1, 3, 2, 7, 6, 4, 5 of the difference pairs.
    const int sixteen[8][2] = {{A, 0}, {A, 2}, {A, 6}, {A, 4}, {B, 5}, {B, 3}, {A, 7}, {B, 1}};
    const int order16[8] = {0, 1, 3, 2, 7, 6, 4, 5};
    for (int i = 0; i < 8; i++) set(sixteen[i][0], sixteen[i][1], cosine(order16[i], 16));
    const int eight[4][2] = {{A, 1}, {A, 5}, {B, 4}, {B, 0}};
    const int order8[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; i++) set(eight[i][0], eight[i][1], cosine(order8[i], 8));
    set(A, 3, cosine(0, 4));
    set(B, 2, cosine(1, 4));
    set(B, 6, 0.5);
    for (int k = 0; k < 16; k++) {
        // E3..E7 (k = 11..15) keep the factor 2 themselves: it stays below one.
        const double twice = 2 * cosine(k, 32);
        set(k < 8 ? D : E, k & 7, k < 11 ? twice / 2 : twice);
    }
    set(Q, 0, std::cos(pi / 4));
    c[8 * Q + 1] = static_cast<uint16_t>(static_cast<int16_t>(std::lround(-std::cos(pi / 4) / 2 * 65536.0)));
    for (int pair = 1; pair <= 3; pair++) {
        const double v = std::sqrt(2.0) * (1 << (pair - 1));
        c[8 * Q + 2 * pair] = static_cast<uint16_t>(std::floor(v));
        c[8 * Q + 2 * pair + 1] = fraction(v - std::floor(v));
    }
    return c;
}

// D[0..512]: a lowpass prototype h of cut-off pi / 64 (half a subband) and
// unit gain at DC, symmetric about 256 and zero at both ends, times 32 and
// the sign (-1)^floor(n / 64)
// that the 64-value shift of the FIFO puts into the window. Quantised to the
// table's 1/32768 steps; the reference reads the quantised values.
std::array<double, taps + 1> window() {
    std::array<double, taps + 1> d{};
    for (int n = 0; n <= taps; n++) {
        const double x = (n - 256) / 64.0;
        const double sinc = n == 256 ? 1.0 : std::sin(pi * x) / (pi * x);
        const double taper = 0.5 * (1 - std::cos(2 * pi * n / taps));
        const double h = sinc * taper / 64.0;
        const double v = 32.0 * h * ((n / 64) % 2 == 0 ? 1 : -1);
        d[n] = std::lround(v * 32768.0) / 32768.0;
    }
    return d;
}

// The window as the step reads it, by DMEM address. Output sample n's tap of
// age a (the column written a steps ago) is D[n + 32a]. Lane j of the ring
// holds age (j - p/2) mod 16, and sample n reads lane j at base(n) + 2(j - p/2),
// so every age is stored twice, at offsets d = a and d = a - 16 around the
// base. Samples 17-31 read the mirrored rows (V[32 - r] = -V[r] for the
// columns of even age), sum their lanes with alternating signs, and on every
// second step are scaled by -16 instead of 16: together that makes every
// stored value of the second half -D[n + 32a]. Sample 32 is the dropped 33rd.
std::vector<std::pair<uint32_t, int16_t>> window_table(const std::array<double, taps + 1>& d) {
    std::vector<std::pair<uint32_t, int16_t>> table;
    for (int n = 0; n <= 32; n++) {
        const uint32_t base = 0x080 + 0x40 * n - (n > 16 ? 2 : 0);
        for (int offset = -15; offset <= 15; offset++) {
            const int age = (offset + 16) % 16;
            const double v = (n > 16 ? -1 : 1) * d[n + 32 * age];
            table.push_back({base + 2 * offset, static_cast<int16_t>(std::lround(v * 32768.0))});
        }
    }
    return table;
}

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
        const std::array<uint16_t, 40> constants = transform_constants();
        for (uint32_t i = 0; i < constants.size(); i++) poke_data_u16(table(game::synthesis_tables + 2 * i), constants[i]);
        for (const auto& [address, value] : window_table(window_)) poke_data_u16(table(address), static_cast<uint16_t>(value));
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

    std::array<double, taps + 1> window_ = window();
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
