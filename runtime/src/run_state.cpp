/*
 * Holds the run state shared by the whole program and gives the console system its way to read it.
 * The state values are atomics, so threads can use them without a lock. link_console_os registers
 * the callbacks through which osemu sees the exit flag, the start state and the renderer's
 * release.
 */
#include "recomp/run_state.h"

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <mutex>

#include "osemu/callbacks.h"
#include "recomp/game_thread.h"

namespace recomp {

namespace {
// Zero means not started; is_game_started takes every other value as started.
std::atomic<int32_t> start_state{0};
std::atomic<bool> exiting{false};
std::atomic<SaveMemoryType> save_type{SaveMemoryType::none};
// Never destroyed: the graphics thread may still wait on it at exit.
auto& renderer_release = *new moodycamel::LightweightSemaphore(0);
} // namespace

std::atomic<int32_t>& game_start_state() {
    return start_state;
}

bool is_game_started() {
    return start_state.load() != 0;
}

std::atomic<bool>& exit_flag() {
    return exiting;
}

// The semaphore counts, so a release that comes before the wait is not lost.
void release_renderer() {
    renderer_release.signal();
}

void wait_for_renderer_release() {
    // A wait that returns false took no signal, so it is repeated.
    while (!renderer_release.wait()) {
    }
}

void link_console_os() {
    static std::once_flag linked;
    // Repeated or simultaneous calls register the callbacks once.
    std::call_once(linked, [] {
        osemu::RuntimeCallbacks callbacks;
        callbacks.exit_requested = [] { return exiting.load(); };
        callbacks.game_started = is_game_started;
        callbacks.wait_for_renderer_release = wait_for_renderer_release;
        callbacks.run_thread_entry = run_game_thread_entry;
        osemu::set_runtime_callbacks(callbacks);
    });
}

void set_save_type(SaveMemoryType type) {
    save_type.store(type);
}

SaveMemoryType get_save_type() {
    return save_type.load();
}

bool save_type_allows_eeprom() {
    const SaveMemoryType type = save_type.load();
    return type == SaveMemoryType::eeprom_4k || type == SaveMemoryType::eeprom_16k || type == SaveMemoryType::all_allowed;
}

bool save_type_allows_sram() {
    const SaveMemoryType type = save_type.load();
    return type == SaveMemoryType::sram || type == SaveMemoryType::all_allowed;
}

} // namespace recomp
