// The audio microcode as the runtime runs it: the task runner looks up the
// microcode for the task's type, fills DMEM itself and judges the exit reason.
#include <gtest/gtest.h>

#include <cstring>

#include "audio_task.h"
#include "game/rsp/dmem.h"
#include "recomp/rsp.h"

namespace task_runner_test {

using test::op_save_buffer;

recomp::RspUcodeFunc* audio_only(const OSTask* task) {
    return task->type == 2 ? game::audio_ucode_dispatch : nullptr;
}

class TaskRunner : public test::AudioTask {
protected:
    void SetUp() override {
        AudioTask::SetUp();
        recomp::set_rsp_microcode_lookup(audio_only);
    }
    void TearDown() override {
        recomp::set_rsp_microcode_lookup(nullptr);
        AudioTask::TearDown();
    }
    // The live task record in console memory, as the RSP task thread hands it over.
    OSTask* task_record() { return reinterpret_cast<OSTask*>(rdram + task_at); }
};

TEST_F(TaskRunner, AudioTaskRunsOnTheDmemTheRunnerFills) {
    write_u64(kseg0(scratch_at), 0);
    prepare({test::command(op_save_buffer, 8 << 12, scratch_at)});
    std::memset(rsp_dmem, 0, sizeof rsp_dmem);  // the runner must fill it itself

    EXPECT_TRUE(recomp::run_rsp_task(rdram, task_record()));
    EXPECT_EQ(read_u8(kseg0(scratch_at)), data_pattern(0x500)) << "the command saved DMEM from the microcode data";
}

} // namespace task_runner_test
