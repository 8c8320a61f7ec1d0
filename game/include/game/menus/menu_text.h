#pragma once
// How the front-end screens queue their texts: colour, pen, scale and the
// two print routines, all reached by address so a replacement text queue
// sees every screen's texts (the prints take as many further words as their
// format names, so they go by the checked run-time path).
#include "game/hud/text_queue.h"
#include "game/menus/frontend.h"

namespace game {

struct Rgb {
    uint32_t red, green, blue;
};

struct MenuText {
    uint8_t* rdram;
    recomp_context* ctx;

    void colour(Rgb c, uint32_t alpha) const { fn::text_colour(rdram, ctx, c.red, c.green, c.blue, alpha); }
    void pen(int32_t x, int32_t y) const { fn::text_set_pen(rdram, ctx, x, y); }
    void scale(float s) const { fn::text_set_scale(rdram, ctx, s); }
    template <typename... Args>
    void print(int32_t x, int32_t y, uint32_t flags, vaddr format, Args... args) const {
        fn::print_text(rdram, ctx, x, y, flags, ptr(format), args...);
    }
    template <typename... Args>
    void print_here(vaddr format, Args... args) const {
        fn::print_text_cont(rdram, ctx, ptr(format), args...);
    }
};

// String k of the current message bank, or 0 when no bank is loaded or the
// index ends before k (its last word is 0).
inline vaddr frontend_text(uint8_t* rdram, uint32_t k) {
    const vaddr index = read_u32(rdram, frontend_bank::texts);
    if (index == 0) return 0;
    for (uint32_t i = 0; i <= k; i++) {
        if (read_u32(rdram, index + 4 * i) == 0) return 0;
    }
    return read_u32(rdram, index + 4 * k);
}

} // namespace game
