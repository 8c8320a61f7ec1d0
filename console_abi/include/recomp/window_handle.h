#pragma once
// The host window the renderer draws into, and the thread that created it.
#include <cstdint>

namespace recomp {

struct WindowHandle {
    void* window = nullptr;
    uint32_t thread_id = no_thread;
    static constexpr uint32_t no_thread = 0xFFFFFFFF;

    // No window exists yet.
    bool is_none() const { return window == nullptr && thread_id == no_thread; }
};

} // namespace recomp
