#pragma once
// The interrupt brackets around a list update or a state read, as the
// console makes them: the mask set to 1 and put back afterwards, or
// interrupts disabled and restored. They have no effect on the host, where
// one console thread runs at a time, but the calls stay where the game makes
// them.
#include "game/sections/console_library.h"

namespace game {

class MaskedSection {
public:
    MaskedSection(uint8_t* rdram, recomp_context* ctx) : rdram_(rdram), ctx_(ctx) {
        old_ = U32(fn::set_interrupt_mask_recomp(rdram, ctx, 1));
    }
    ~MaskedSection() { restore(); }
    MaskedSection(const MaskedSection&) = delete;
    MaskedSection& operator=(const MaskedSection&) = delete;

    void restore() {
        if (!restored_) {
            restored_ = true;
            fn::set_interrupt_mask_recomp(rdram_, ctx_, old_);
        }
    }

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    uint32_t old_ = 0;
    bool restored_ = false;
};

template <typename F>
void with_interrupts_disabled(uint8_t* rdram, recomp_context* ctx, F&& f) {
    const uint32_t saved = U32(fn::disable_interrupts_recomp(rdram, ctx));
    f();
    fn::restore_interrupts_recomp(rdram, ctx, saved);
}

} // namespace game
