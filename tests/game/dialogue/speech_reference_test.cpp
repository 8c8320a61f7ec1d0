// The speech decoder against a plain floating-point decoder written here
// from the format's definitions: clips of tones, a sweep, noise, a click and
// a vowel-like spectrum are written frame by frame with the test's bitstream
// writer, decoded by the game's frame layer and frame routine, and their
// 16-bit subband blocks compared with the reference's subband samples. The
// figure of merit is the signal-to-noise ratio per clip, set against the
// floor that the block format alone costs (the reference's own samples cut
// to 1/2048 steps toward zero). The subband domain is enough: the synthesis
// that follows is linear and the same for both.
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "game/frame.h"
#include "speech_fixture.h"
#include "support/bit_writer.h"
#include "support/game_maths.h"

namespace test {
namespace speech_reference_test {

namespace sg = game::speech_globals;

constexpr game::vaddr dec = sg::speech_decoder_state;
constexpr uint32_t voice_stream_read_at = 0x151F3C4C;
constexpr int lines = 576;
constexpr int pair_table = 13;  // no linbits: values 0..15
constexpr uint32_t frame_bytes = 576;

using Spectrum = std::array<int, lines>;  // quantised lines, sign included
using Subbands = std::array<std::array<double, 18>, 32>;  // [subband][time slot]

// Table 13 as 8-bit codes of (x, y): every pair takes the direct lookup.
SpeechHuffmanAssets pair_tables() {
    std::vector<SpeechCode> codes;
    for (int x = 0; x < 16; x++) {
        for (int y = 0; y < 16; y++) codes.push_back({static_cast<uint32_t>(x << 4 | y), 8, x, y});
    }
    return build_speech_huffman_assets({{pair_table, codes}, {32, {{0b1, 1, 0}}}});
}

// One frame's granule: its lines in stream order and its block type (0
// normal, 1 start, 2 short, 3 stop).
struct Granule {
    Spectrum q;
    int block_type = 0;
};

// One single-channel 22.05 kHz frame, one granule of big values only (table
// 13 in every region), no scale-factor bits, no subblock gain, its main data
// in the frame itself.
void put_frame(BitWriter& w, const Granule& g, uint32_t global_gain) {
    const Spectrum& q = g.q;
    int nz = lines;
    while (nz > 0 && q[nz - 1] == 0) nz--;
    const int pairs = (nz + 1) / 2;
    BitWriter main;
    for (int p = 0; p < pairs; p++) {
        const int x = q[2 * p], y = q[2 * p + 1];
        main.put(static_cast<uint32_t>(std::abs(x) << 4 | std::abs(y)), 8);
        if (x != 0) main.put(x < 0 ? 1 : 0, 1);
        if (y != 0) main.put(y < 0 ? 1 : 0, 1);
    }
    w.bytes({0xFF, 0xF3}).put(8, 4).put(0, 2).put(0, 1).put(0, 1).put(3, 2).put(0, 2).put(0, 1).put(0, 1).put(0, 2);
    w.put(0, 8).put(0, 1);  // main_data_begin 0, private bit
    w.put(static_cast<uint32_t>(main.bits()), 12).put(static_cast<uint32_t>(pairs), 9).put(global_gain, 8).put(0, 9);
    if (g.block_type == 0) {
        w.put(0, 1).put(pair_table, 5).put(pair_table, 5).put(pair_table, 5).put(7, 4).put(7, 3);
    } else {
        w.put(1, 1).put(static_cast<uint32_t>(g.block_type), 2).put(0, 1).put(pair_table, 5).put(pair_table, 5).put(0, 9);
    }
    w.put(0, 1).put(0, 1);
    main.align();
    const uint32_t main_bytes = frame_bytes - 4 - 9;
    EXPECT_LE(main.data().size(), main_bytes);
    for (const uint8_t b : main.data()) w.put(b, 8);
    for (size_t i = main.data().size(); i < main_bytes; i++) w.put(0, 8);
}

// The reference: requantisation (global gain only, as the clips carry no
// scale factors and no subblock gain); for long blocks the alias-reduction
// butterflies at every subband boundary and the 36-point inverse transform
// with the window of the block type; for short blocks the three 12-point
// transforms of each subband's windows with the short window, placed at 6,
// 12 and 18; then overlap-add and the frequency inversion of odd subbands,
// all in double. skip_above models the decoder's rule of transforming no
// long-block subband above the one that holds the last decoded line (its
// input counts as zero there).
class Reference {
public:
    explicit Reference(bool skip_above) : skip_above_(skip_above) {}

    Subbands granule(const Granule& g, uint32_t global_gain) {
        constexpr double pi = std::numbers::pi;
        const Spectrum& q = g.q;
        const double gain = std::pow(2.0, (static_cast<double>(global_gain) - 210.0) / 4.0);
        std::array<double, lines> xr;
        int nz = 0;
        for (int i = 0; i < lines; i++) {
            xr[i] = (q[i] < 0 ? -1.0 : 1.0) * std::pow(std::abs(q[i]), 4.0 / 3.0) * gain;
            if (q[i] != 0) nz = i + 1;
        }
        // Quantisation coefficients c(i) of the butterflies.
        if (g.block_type == 2) return short_granule(xr);
        static constexpr double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int s = 1; s < 32; s++) {
            for (int k = 0; k < 8; k++) {
                const double root = std::sqrt(1.0 + c[k] * c[k]), cs = 1.0 / root, ca = c[k] / root;
                const double bu = xr[18 * s - 1 - k], bd = xr[18 * s + k];
                xr[18 * s - 1 - k] = bu * cs - bd * ca;
                xr[18 * s + k] = bd * cs + bu * ca;
            }
        }
        const int limit = skip_above_ ? std::max(2, (nz + 17) / 18) : 32;
        Subbands out;
        for (int s = 0; s < 32; s++) {
            std::array<double, 36> x{};
            for (int i = 0; i < 36 && s < limit; i++) {
                for (int k = 0; k < 18; k++) x[i] += xr[18 * s + k] * std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1));
            }
            for (int i = 0; i < 36; i++) x[i] *= window(g.block_type, i);
            out[s] = overlap_add(s, x);
        }
        return out;
    }

private:
    static double window(int block_type, int i) {
        constexpr double pi = std::numbers::pi;
        const double long_part = std::sin(pi / 36 * (i + 0.5));
        switch (block_type) {
        case 1:
            return i < 18 ? long_part : i < 24 ? 1.0 : i < 30 ? std::sin(pi / 12 * (i - 18 + 0.5)) : 0.0;
        case 3:
            return i < 6 ? 0.0 : i < 12 ? std::sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : long_part;
        default:
            return long_part;
        }
    }

    std::array<double, 18> overlap_add(int s, const std::array<double, 36>& x) {
        std::array<double, 18> out;
        for (int i = 0; i < 18; i++) {
            double v = x[i] + overlap_[s][i];
            overlap_[s][i] = x[i + 18];
            if ((s & 1) != 0 && (i & 1) != 0) v = -v;
            out[i] = v;
        }
        return out;
    }

    // Short lines come band by band, each band's three windows one after the
    // other; the 22.05 kHz short bands.
    Subbands short_granule(const std::array<double, lines>& xr) {
        constexpr double pi = std::numbers::pi;
        static constexpr int bounds[14] = {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192};
        double by_window[3][192];
        for (int b = 0; b < 13; b++) {
            const int width = bounds[b + 1] - bounds[b];
            for (int w = 0; w < 3; w++) {
                for (int k = 0; k < width; k++) by_window[w][bounds[b] + k] = xr[3 * bounds[b] + w * width + k];
            }
        }
        Subbands out;
        for (int s = 0; s < 32; s++) {
            std::array<double, 36> z{};
            for (int w = 0; w < 3; w++) {
                for (int i = 0; i < 12; i++) {
                    double y = 0;
                    for (int k = 0; k < 6; k++) y += by_window[w][6 * s + k] * std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1));
                    z[6 * w + 6 + i] += y * std::sin(pi / 12 * (i + 0.5));
                }
            }
            out[s] = overlap_add(s, z);
        }
        return out;
    }

    bool skip_above_;
    double overlap_[32][18] = {};
};

struct Clip {
    std::string name;
    std::vector<Granule> frames;
    uint32_t global_gain;
};

// Lines 0 .. n - 1 in Spectrum form from a function of the line.
Spectrum lines_of(const std::function<int(int)>& f) {
    Spectrum q{};
    for (int i = 0; i < lines; i++) q[i] = std::clamp(f(i), -15, 15);
    return q;
}

std::vector<Clip> clips() {
    constexpr int frames = 12;
    std::vector<Clip> out;
    std::mt19937 random(7);
    const auto noise = [&](int top) {
        std::uniform_int_distribution<int> d(-15, 15);
        return lines_of([&](int i) { return i < top ? d(random) : 0; });
    };
    // Global gains keep every subband value well inside the block's +-16.
    Clip tone{"tone", {}, 196}, sweep{"sweep", {}, 196}, band{"band-limited noise", {}, 190},
        white{"full-band noise", {}, 190}, click{"click", {}, 190}, vowel{"vowel", {}, 200},
        short_click{"click in short blocks", {}, 190};
    std::uniform_int_distribution<int> sign(0, 1);
    for (int f = 0; f < frames; f++) {
        // A steady tone between lines 40 and 41: its coefficients turn with
        // the phase that advances each granule.
        const double phase = 0.9 * f;
        tone.frames.push_back({lines_of([&](int i) {
            return i == 40 ? static_cast<int>(std::lround(14 * std::cos(phase))) : i == 41 ? static_cast<int>(std::lround(14 * std::sin(phase))) : 0;
        })});
        const int centre = 12 + 45 * f;
        sweep.frames.push_back({lines_of([&](int i) { return std::abs(i - centre) <= 1 ? (i == centre ? 15 : -9) : 0; })});
        band.frames.push_back({noise(100 + 37 * f)});
        white.frames.push_back({noise(lines)});
        click.frames.push_back({lines_of([&](int i) { return f == 5 ? ((i & 1) != 0 ? -6 : 6) : 0; })});
        // A low tone, switched to short blocks around a broadband click
        // (start, two short granules, stop), as an encoder does at an onset.
        const int type = f == 4 ? 1 : f == 5 || f == 6 ? 2 : f == 7 ? 3 : 0;
        short_click.frames.push_back({lines_of([&](int i) {
                                          if (type == 2) return sign(random) != 0 ? 6 : -6;
                                          return i == 7 ? 12 : i == 8 ? -5 : 0;
                                      }),
                                      type});
        vowel.frames.push_back({lines_of([&](int i) {
            if (i % 23 != 11 || i > 330) return 0;
            const int h = i / 23 + 1;
            return static_cast<int>(std::lround((15.0 / h) * std::cos(0.7 * f * h)));
        })});
    }
    for (Clip* c : {&tone, &sweep, &band, &white, &click, &vowel, &short_click}) out.push_back(std::move(*c));
    return out;
}

double snr_db(double signal, double noise) { return 10.0 * std::log10(signal / std::max(noise, 1e-300)); }

class SpeechReference : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        // The global gain's power of two goes through the game's powf, and
        // so through its logf and expf.
        plant_game_maths(rdram);
        plant_decoder(pair_tables());
        write_u32(sg::speech_bitrate_table + 4 * 8, 160);
        write_u32(sg::speech_rate_table, 20);  // 72 x 160 / 20: 576-byte frames
    }

    // The game's blocks, one per frame from the second on (the first frame
    // after an opening only fills the reservoir).
    std::vector<Subbands> decode(const Clip& clip) {
        BitWriter w;
        for (const Granule& g : clip.frames) put_frame(w, g, clip.global_gain);
        plant_clip(w.data());
        call(game::voice_stream_set_reader, voice_stream_read_at);
        EXPECT_EQ(U32(call(game::speech_decoder_open, 0u, voice_stream_read_at, static_cast<uint32_t>(w.data().size()))), dec);
        set_state(game::voice_state::playing);
        constexpr game::vaddr out = 0x80398000;
        std::vector<Subbands> blocks;
        EXPECT_EQ(U32(call(game::speech_decoder_next_frame, dec, out, out + 4)), 0u) << "the first frame yields no block";
        for (size_t f = 1; f < clip.frames.size(); f++) {
            EXPECT_EQ(U32(call(game::speech_decoder_next_frame, dec, out, out + 4)), 1u) << clip.name << " frame " << f;
            const game::vaddr block = read_u32(out);
            Subbands b;
            for (int t = 0; t < 18; t++) {
                for (int s = 0; s < 32; s++) b[s][t] = static_cast<int16_t>(read_u16(block + 8 + 2 * (32 * t + s))) / 2048.0;
            }
            blocks.push_back(b);
        }
        return blocks;
    }

    struct Figures {
        double snr, floor;
    };
    // Frames 2 on: frame 1's block lacks the first frame's overlap.
    Figures compare(const Clip& clip, const std::vector<Subbands>& blocks, bool skip_above) {
        Reference reference(skip_above);
        double signal = 0, error = 0, floor_error = 0;
        for (size_t f = 0; f < clip.frames.size(); f++) {
            const Subbands r = reference.granule(clip.frames[f], clip.global_gain);
            if (f < 2) continue;
            for (int s = 0; s < 32; s++) {
                for (int t = 0; t < 18; t++) {
                    const double v = r[s][t], cut = std::trunc(v * 2048.0) / 2048.0;
                    signal += v * v;
                    error += (blocks[f - 1][s][t] - v) * (blocks[f - 1][s][t] - v);
                    floor_error += (cut - v) * (cut - v);
                }
            }
        }
        return {snr_db(signal, error), snr_db(signal, floor_error)};
    }
};

// Every clip reaches the block format's floor against a reference that
// keeps the decoder's rule for the subbands above the decoded lines; against
// the plain reference, the clips whose last lines end inside a subband lose
// what alias reduction spread into the next one, and the others do not.
TEST_F(SpeechReference, EveryClipReachesTheBlockFloor) {
    for (const Clip& clip : clips()) {
        const std::vector<Subbands> blocks = decode(clip);
        ASSERT_EQ(blocks.size(), clip.frames.size() - 1) << clip.name;
        const Figures rule = compare(clip, blocks, true), plain = compare(clip, blocks, false);
        std::printf("[ snr      ] %-20s %6.1f dB (floor %6.1f dB); against the plain reference %6.1f dB\n", clip.name.c_str(),
                    rule.snr, rule.floor, plain.snr);
        EXPECT_GT(rule.snr, rule.floor - 1.0) << clip.name;
        EXPECT_GT(rule.floor, 55.0) << clip.name << ": levels chosen to keep the floor meaningful";
        if (clip.name == "tone" || clip.name == "full-band noise" || clip.name == "click" ||
            clip.name == "click in short blocks") {
            EXPECT_GT(plain.snr, plain.floor - 1.0) << clip.name << ": no line past the decoded subbands to lose";
        } else {
            EXPECT_LT(plain.snr, plain.floor - 10.0) << clip.name << ": the decoder skips the subband past its lines";
        }
    }
}

} // namespace speech_reference_test
} // namespace test
