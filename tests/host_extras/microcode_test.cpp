/*
 * Checks that the task's type picks its microcode: 2 gives the audio dispatch, while 1, 0 and 7
 * give null and one stderr line naming the type.
 */
#include <gtest/gtest.h>

#include "game/rsp/ucode.h"
#include "host/microcode.h"

namespace {

TEST(MicrocodeLookup, AudioTasksOnly) {
    OSTask task{};
    task.type = 2;
    EXPECT_EQ(fennik::microcode_for_task(&task), &game::audio_ucode_dispatch);
    for (uint32_t type : {1u, 0u, 7u}) {
        task.type = type;
        testing::internal::CaptureStderr();
        EXPECT_EQ(fennik::microcode_for_task(&task), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[host] no RSP microcode for task type " + std::to_string(type) + "\n");
    }
}

} // namespace
