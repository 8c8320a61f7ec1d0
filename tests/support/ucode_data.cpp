#include "support/ucode_data.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace test::ucode_data {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int taps = synthesis_taps;

uint16_t fraction(double v) { return static_cast<uint16_t>(std::lround(v * 65536.0)); }

} // namespace

// The constant groups A, B, D, E, Q as eight halfwords each. The 32-point
// transform splits into sums and differences of mirrored inputs; each
// 16-point half splits the same way down to two points, with factors
// cos((2n + 1) pi / 2N) at the N-point stage (n in the order the inputs are
// paired). The differences of the 32-point stage take 2 cos((2k + 1) pi / 64),
// stored halved and doubled afterwards where the factor exceeds one. The
// inner stages take cos where the recursion wants 2 cos, so the
// post-processing multiplies back by sqrt 2, 2 sqrt 2 and 4 sqrt 2 (Q2-Q7);
// Q0 is cos(pi / 4), Q1 minus half of it, B6 one half.
std::array<uint16_t, 40> synthesis_transform_constants() {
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
// the sign (-1)^floor(n / 64) that the 64-value shift of the FIFO puts into the window. Quantised to the
// table's 1/32768 steps; the reference reads the quantised values.
std::array<double, synthesis_taps + 1> synthesis_window() {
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
std::vector<std::pair<uint32_t, int16_t>> synthesis_window_table(const std::array<double, synthesis_taps + 1>& d) {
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

void plant(uint8_t* rdram, game::vaddr at) {
    for (uint32_t i = 0; i < bytes; i += 4) game::write_u32(rdram, at + i, 0);
    const auto u16 = [&](uint32_t offset, int value) { game::write_u16(rdram, at + offset, static_cast<uint16_t>(value)); };
    // Overlay descriptors: text offsets, lengths minus 1 and IMEM targets.
    game::write_u32(rdram, at + 0x000, 0x1B8);
    u16(0x004, 0x0DC7);
    u16(0x006, 0x1238);
    game::write_u32(rdram, at + 0x008, 0xF70);
    u16(0x00C, 0x0DC7);
    u16(0x00E, 0x1238);
    for (uint32_t op = 0; op < 16; op++) u16(0x010 + 2 * op, handler_entries[op]);
    const std::pair<uint32_t, Lanes> vectors[] = {{0x030, nibble_fields}, {0x040, c40}, {0x050, c50}, {0x060, c60},
                                                  {0x070, c70}, {0x080, c80}, {0x090, c90}, {0x0A0, ca0}};
    for (const auto& [offset, lanes] : vectors) {
        for (uint32_t k = 0; k < 8; k++) u16(offset + 2 * k, lanes[k]);
    }
    for (uint32_t r = 0; r < 64; r++) {
        const double f = r / 64.0;
        u16(tap_table + 8 * r + 4, static_cast<int>(std::lround((1 - f) * 32767)));
        u16(tap_table + 8 * r + 6, static_cast<int>(std::lround(f * 32767)));
    }
}

void plant_synthesis_tables(uint8_t* rdram, game::vaddr at) {
    const auto put = [&](uint32_t dmem, uint16_t value) {
        game::write_u16(rdram, at + synthesis_tables_offset + dmem - synthesis_tables_dmem, value);
    };
    const std::array<uint16_t, 40> constants = synthesis_transform_constants();
    for (uint32_t i = 0; i < constants.size(); i++) put(synthesis_tables_dmem + 2 * i, constants[i]);
    for (const auto& [address, value] : synthesis_window_table(synthesis_window())) put(address, static_cast<uint16_t>(value));
}

} // namespace test::ucode_data
