#pragma once
// A recording stand-in for a host hook: while alive it is installed in the
// hook, keeps a copy of the registers at every call and may run a body that
// changes registers or memory as a real hook would.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/host_hooks.h"

namespace test {

class HookRecorder {
public:
    using Body = std::function<void(uint8_t* rdram, recomp_context* ctx)>;

    explicit HookRecorder(game::HostHook& hook, Body body = {});
    ~HookRecorder();
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;

    // The registers as the hook saw them, one entry per call.
    const std::vector<recomp_context>& calls() const { return calls_; }
    size_t count() const { return calls_.size(); }

    void run(uint8_t* rdram, recomp_context* ctx);

private:
    game::HostHook& hook_;
    recomp_func_t* previous_;
    size_t slot_;
    Body body_;
    std::vector<recomp_context> calls_;
};

} // namespace test
