#include "recomp/run_state.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

namespace recomp {

namespace {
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

void release_renderer() {
    renderer_release.signal();
}

void wait_for_renderer_release() {
    while (!renderer_release.wait()) {
    }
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
