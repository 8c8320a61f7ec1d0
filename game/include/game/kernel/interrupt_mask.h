#pragma once
// The interrupt mask around a list update, as the console brackets one: the
// mask is set to 1 and put back afterwards. It has no effect on the host,
// where one console thread runs at a time, but the calls stay where the game
// makes them.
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

} // namespace game
