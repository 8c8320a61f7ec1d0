#pragma once
// An audio task whose microcode data carries the synthetic constants of
// support/ucode_data.h, plus scalar forms of the rounding the commands use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "audio_task.h"
#include "game/rsp/dmem.h"
#include "support/ucode_data.h"
#include "vector_paths.h"

namespace test {

using ucode_data::Lanes;
using ucode_data::nibble_fields, ucode_data::c40, ucode_data::c50, ucode_data::c60, ucode_data::c70, ucode_data::c80,
    ucode_data::c90, ucode_data::ca0, ucode_data::mix_weight, ucode_data::tap_table;

inline int16_t saturate(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }
// One lane of VMULF: 2ab rounded at bit 15.
inline int16_t mulf(int a, int b) { return saturate((2 * (int64_t)a * b + 0x8000) >> 16); }

// Runs `check` on every vector path the CPU has, each named in failures,
// then goes back to the widest.
template <typename Check>
void on_every_vector_path(Check check) {
    using game::ucode::VectorPath;
    for (VectorPath path : {VectorPath::baseline, VectorPath::avx2}) {
        if (!game::ucode::vector_path_supported(path)) continue;
        SCOPED_TRACE(path == VectorPath::baseline ? "baseline vector path" : "AVX2 vector path");
        game::ucode::set_vector_path(path);
        check();
    }
    game::ucode::set_vector_path(game::ucode::widest_vector_path());
}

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
