#pragma once
// An audio task whose microcode data carries synthetic constants that turn
// the sample commands into plain formulas: 4-bit nibbles scaled by powers of
// two with Q11 prediction, positions stepping by twice the pitch with 64 tap
// rows at 0x0C0, volumes ramping by eighths of the rate per lane, and mix
// weight K = 0x7FFF. Plus scalar forms of the rounding the commands use.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "audio_task.h"
#include "game/rsp/dmem.h"

namespace test {

constexpr uint32_t op_apply_gain = 0, op_adpcm_decode = 1, op_clear_buffer = 2, op_envelope_mix = 3,
                   op_load_buffer = 4, op_resample = 5, op_save_buffer = 6, op_set_volume = 9,
                   op_load_codebook = 11, op_mix = 12, op_interleave = 13, op_pole_filter = 14, op_set_loop = 15;

using Lanes = std::array<int, 8>;

// The constants (DMEM addresses of the microcode data).
constexpr Lanes nibble_fields = {0xF000, 0x0F00, 0x00F0, 0x000F, 1, 16, 256, 4096}; // 0x030: masks, multipliers
constexpr Lanes c40 = {2, 4, 6, 8, 10, 12, 14, 16};
constexpr Lanes c50 = {1, 1, 1, 1, 1, 1, 1, 1};
// Lane 0 position offset, 1 ADPCM output multiplier, 2 bytes per sample,
// 3 ADPCM input weight, 4 bytes per tap row, 5 K.
constexpr Lanes c60 = {0, 32, 2, 2048, 8, 0x7FFF, 0, 0};
constexpr Lanes c70 = {0, 1, 0, 0, 0, 1, 0, 0};
constexpr Lanes c80 = {0, 0, 0, 1, 0, 0, 0, 1};
constexpr Lanes c90 = {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000};
constexpr Lanes ca0 = {0x4000, 0x3000, 0x2000, 0x1000, -0x1000, -0x2000, -0x3000, -0x4000};
constexpr int mix_weight = 0x7FFF;
constexpr uint32_t tap_table = 0x0C0;

inline int16_t saturate(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }
// One lane of VMULF: 2ab rounded at bit 15.
inline int16_t mulf(int a, int b) { return saturate((2 * (int64_t)a * b + 0x8000) >> 16); }

class SampleTask : public AudioTask {
protected:
    void SetUp() override {
        AudioTask::SetUp();
        const std::pair<uint32_t, Lanes> vectors[] = {{0x030, nibble_fields}, {0x040, c40}, {0x050, c50}, {0x060, c60},
                                                      {0x070, c70}, {0x080, c80}, {0x090, c90}, {0x0A0, ca0}};
        for (const auto& [at, lanes] : vectors) set_data_vector(at, lanes);
    }

    void set_data_vector(uint32_t at, const Lanes& lanes) {
        for (int k = 0; k < 8; k++) poke_data_u16(at + 2 * k, (uint16_t)lanes[k]);
    }

    // DMEM and console memory as 16-bit samples.
    static void put(uint32_t at, const std::vector<int16_t>& values) {
        for (size_t i = 0; i < values.size(); i++) game::dmem_store_u16(at + 2 * (uint32_t)i, 0, (uint16_t)values[i]);
    }
    static std::vector<int16_t> get(uint32_t at, size_t count) {
        std::vector<int16_t> values(count);
        for (size_t i = 0; i < count; i++) values[i] = (int16_t)game::dmem_load_s16(at + 2 * (uint32_t)i, 0);
        return values;
    }
    void put_console(uint32_t at, const std::vector<int16_t>& values) {
        for (size_t i = 0; i < values.size(); i++) write_u16(kseg0(at + 2 * (uint32_t)i), (uint16_t)values[i]);
    }
    std::vector<int16_t> get_console(uint32_t at, size_t count) {
        std::vector<int16_t> values(count);
        for (size_t i = 0; i < count; i++) values[i] = (int16_t)read_u16(kseg0(at + 2 * (uint32_t)i));
        return values;
    }
};

} // namespace test
