#pragma once
// A recording stand-in for a host hook: while alive it is installed in the
// hook, keeps a copy of the registers (or, for a value hook, the value) at
// every call and may run a body that changes registers or memory as a real
// hook would, answers an entry hook or maps a value.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/host_hooks.h"

namespace test {

class HookRecorder {
public:
    using Body = std::function<void(uint8_t* rdram, recomp_context* ctx)>;
    // The answer of an entry hook; without a body it answers 0.
    using EntryBody = std::function<int(uint8_t* rdram, recomp_context* ctx)>;
    // The value a value hook hands back; without a body its input.
    using ValueBody = std::function<int32_t(uint8_t* rdram, int32_t value)>;

    explicit HookRecorder(game::HostHook& hook, Body body = {});
    explicit HookRecorder(game::HostEntryHook& hook, EntryBody body = {});
    explicit HookRecorder(game::HostValueHook& hook, ValueBody body = {});
    ~HookRecorder();
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;

    // The registers as the hook saw them, one entry per call (plain and
    // entry hooks).
    const std::vector<recomp_context>& calls() const { return calls_; }
    // The values a value hook was handed, one per call.
    const std::vector<int32_t>& values() const { return values_; }
    size_t count() const { return calls_.size() + values_.size(); }

    void run(uint8_t* rdram, recomp_context* ctx);
    int run_entry(uint8_t* rdram, recomp_context* ctx);
    int32_t run_value(uint8_t* rdram, int32_t value);

private:
    size_t take_slot();

    size_t slot_;
    std::function<void()> uninstall_;
    Body body_;
    EntryBody entry_body_;
    ValueBody value_body_;
    std::vector<recomp_context> calls_;
    std::vector<int32_t> values_;
};

} // namespace test
