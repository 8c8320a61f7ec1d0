#include "support/hook_recorder.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace test {

namespace {
constexpr size_t slot_count = 8;
HookRecorder* slots[slot_count] = {};

// Hooks are plain function pointers: one trampoline per slot.
template <size_t I>
void trampoline(uint8_t* rdram, recomp_context* ctx) {
    slots[I]->run(rdram, ctx);
}

template <size_t... I>
constexpr std::array<recomp_func_t*, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
    return {trampoline<I>...};
}

constexpr auto trampolines = make_trampolines(std::make_index_sequence<slot_count>());

size_t free_slot() {
    for (size_t i = 0; i < slot_count; i++) {
        if (slots[i] == nullptr) return i;
    }
    throw std::length_error("too many hook recorders");
}
} // namespace

HookRecorder::HookRecorder(game::HostHook& hook, Body body)
    : hook_(hook), slot_(free_slot()), body_(std::move(body)) {
    slots[slot_] = this;
    previous_ = hook_.install(trampolines[slot_]);
}

HookRecorder::~HookRecorder() {
    hook_.install(previous_);
    slots[slot_] = nullptr;
}

void HookRecorder::run(uint8_t* rdram, recomp_context* ctx) {
    calls_.push_back(*ctx);
    if (body_) body_(rdram, ctx);
}

} // namespace test
