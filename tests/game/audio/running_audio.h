#pragma once
// The sound system started from a synthetic cartridge with its frames run
// as the audio thread runs them: each frame built, its task run by the
// audio microcode, and the samples the host takes kept as left and right.
#include <cmath>
#include <vector>

#include "game/audio/audio_frames.h"
#include "game/hud/angles.h"
#include "game/kernel/scheduler.h"
#include "game/rsp/ucode.h"
#include "osemu/audio.h"
#include "osemu/callbacks.h"
#include "recomp/rsp.h"
#include "start_fixture.h"
#include "support/ucode_data.h"

namespace audio_test {

inline recomp::RspUcodeFunc* audio_microcode(const OSTask* task) {
    return task->type == 2 ? game::audio_ucode_dispatch : nullptr;
}

// What reaches the host, as left and right.
inline std::vector<int16_t> heard;

inline void record_samples(int16_t* samples, uint32_t count) {
    // Two samples a host word, swapped within it.
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        heard.push_back(samples[i + 1]);
        heard.push_back(samples[i]);
    }
}

class RunningAudio : public AudioStartUp {
protected:
    void SetUp() override {
        AudioStartUp::SetUp();
        recomp::set_rsp_microcode_lookup(audio_microcode);
        test::ucode_data::plant(rdram, game::audio_at::audio_ucode_data);
        for (uint32_t bus = 0; bus < 2; bus++) {
            for (uint32_t i = 0; i < 10; i++) {
                write_u32(game::audio_at::fx_param_lists + 264 * bus + 4 * i, test::planted::default_fx_params[i]);
            }
        }
        neighbours.fake(game::fn::atan2f_positive,
                        [](uint8_t*, recomp_context* c) { c->f0.fl = std::atan2(c->f12.fl, c->f14.fl); });
        heard.clear();
        // Nothing queued ahead: every frame has the normal size.
        osemu::set_callbacks({}, {}, {record_samples, [] { return 0u; }, nullptr}, {}, {}, {}, {}, {});
    }
    void TearDown() override {
        osemu::set_callbacks({}, {}, {}, {}, {}, {}, {}, {});
        recomp::set_rsp_microcode_lookup(nullptr);
        AudioStartUp::TearDown();
    }

    // One audio frame as the audio thread runs it: the record by frame
    // number, the frame two back handed out; the scheduler prepares the
    // task and the RSP runs it.
    void run_frames(uint32_t count) {
        for (uint32_t f = 0; f < count; f++) {
            const uint32_t n = read_u32(game::audio_at::audio_frame_counter);
            const vaddr record = frame_record(n % 3);
            const vaddr previous = built.size() >= 2 ? built[built.size() - 2] : 0;
            ASSERT_EQ(U32(call(game::audio_frame_build, record, previous)), 1u);
            built.push_back(record);
            const vaddr task =
                U32(call(game::sp_task_prepare, record + game::audio::audio_frame_record::task + game::sched::task_rsp));
            ASSERT_TRUE(recomp::run_rsp_task(rdram, reinterpret_cast<OSTask*>(rdram + (task - 0x80000000u))));
        }
    }
    std::vector<int16_t> side(size_t from, size_t to, uint32_t which) {
        std::vector<int16_t> out;
        for (size_t i = from; i < to && 2 * i + which < heard.size(); i++) out.push_back(heard[2 * i + which]);
        return out;
    }

    std::vector<vaddr> built;
};

} // namespace audio_test
