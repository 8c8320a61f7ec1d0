/*
 * Chooses the RSP microcode for a task: audio tasks get the game's dispatcher, others are logged
 * and get null.
 */
#include "host/microcode.h"

#include <cstdio>

#include "game/rsp/ucode.h"

namespace fennik {

namespace {
constexpr uint32_t audio_task = 2;
}

recomp::RspUcodeFunc* microcode_for_task(const OSTask* task) {
    if (task->type == audio_task) return game::audio_ucode_dispatch;
    std::fprintf(stderr, "[host] no RSP microcode for task type %u\n", task->type);
    return nullptr;
}

} // namespace fennik
