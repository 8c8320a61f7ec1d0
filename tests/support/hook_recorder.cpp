/*
 * Lets stateful recorder objects sit behind hooks that accept only bare function pointers. Each
 * recorder claims an entry in a shared table, and the trampoline compiled for that index forwards
 * the hook's call to the recorder found there. The recorder logs the input, then runs its optional
 * body. Destruction reinstates the earlier routine and frees the entry.
 */
#include "support/hook_recorder.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace test {

namespace {
constexpr size_t slot_count = 8;
// A null entry is free. The three hook kinds share this table, so at most eight recorders can be
// alive at once.
HookRecorder* slots[slot_count] = {};

// Hooks are plain function pointers: one trampoline per slot and kind.
template <size_t I>
void plain(uint8_t* rdram, recomp_context* ctx) {
    slots[I]->run(rdram, ctx);
}
template <size_t I>
int entry(uint8_t* rdram, recomp_context* ctx) {
    return slots[I]->run_entry(rdram, ctx);
}
template <size_t I>
int32_t value(uint8_t* rdram, int32_t v) {
    return slots[I]->run_value(rdram, v);
}

template <size_t... I>
constexpr auto plain_trampolines(std::index_sequence<I...>) {
    return std::array<recomp_func_t*, sizeof...(I)>{plain<I>...};
}
template <size_t... I>
constexpr auto entry_trampolines(std::index_sequence<I...>) {
    return std::array<game::HostEntryHook::Fn*, sizeof...(I)>{entry<I>...};
}
template <size_t... I>
constexpr auto value_trampolines(std::index_sequence<I...>) {
    return std::array<game::HostValueHook::Fn*, sizeof...(I)>{value<I>...};
}

constexpr auto plain_fns = plain_trampolines(std::make_index_sequence<slot_count>());
constexpr auto entry_fns = entry_trampolines(std::make_index_sequence<slot_count>());
constexpr auto value_fns = value_trampolines(std::make_index_sequence<slot_count>());

// Installs the slot's trampoline and returns what puts the previous routine
// back.
template <typename Hook, typename Fn>
std::function<void()> install(Hook& hook, Fn* trampoline) {
    Fn* previous = hook.install(trampoline);
    // The hook is held by reference and must outlive the recorder. Recorders stacked on one hook
    // must be destroyed in reverse order, since each puts back the routine it found.
    return [&hook, previous] { hook.install(previous); };
}
} // namespace

size_t HookRecorder::take_slot() {
    for (size_t i = 0; i < slot_count; i++) {
        if (slots[i] == nullptr) {
            slots[i] = this;
            return i;
        }
    }
    throw std::length_error("too many hook recorders");
}

HookRecorder::HookRecorder(game::HostHook& hook, Body body) : slot_(take_slot()), body_(std::move(body)) {
    // The slot is already filled by the initialiser list, so the trampoline finds its recorder
    // from the first call.
    uninstall_ = install(hook, plain_fns[slot_]);
}

HookRecorder::HookRecorder(game::HostEntryHook& hook, EntryBody body)
    : slot_(take_slot()), entry_body_(std::move(body)) {
    uninstall_ = install(hook, entry_fns[slot_]);
}

HookRecorder::HookRecorder(game::HostValueHook& hook, ValueBody body)
    : slot_(take_slot()), value_body_(std::move(body)) {
    uninstall_ = install(hook, value_fns[slot_]);
}

HookRecorder::~HookRecorder() {
    // The hook is restored before the slot is cleared; otherwise a call in between would reach the
    // trampoline with a null recorder.
    uninstall_();
    slots[slot_] = nullptr;
}

void HookRecorder::run(uint8_t* rdram, recomp_context* ctx) {
    // The copy is taken before the body runs, so registers the body changes don't alter the
    // record.
    calls_.push_back(*ctx);
    if (body_) body_(rdram, ctx);
}

int HookRecorder::run_entry(uint8_t* rdram, recomp_context* ctx) {
    calls_.push_back(*ctx);
    return entry_body_ ? entry_body_(rdram, ctx) : 0;
}

int32_t HookRecorder::run_value(uint8_t* rdram, int32_t v) {
    values_.push_back(v);
    return value_body_ ? value_body_(rdram, v) : v;
}

} // namespace test
