#include "host/hooks/scratch_call.h"

#include <vector>

#include "game/kit.h"
#include "host/hooks/accessors.h"

namespace fennik {

bool call_game_on_scratch_frame(uint8_t* rdram, recomp_context* ctx, const ScratchCall& call) {
    const recomp_context saved = *ctx;
    const uint32_t sp = (reg_word(saved.r29) - call.scratch_bytes) & ~7u;
    if (!game::in_ram(sp, call.scratch_bytes)) return false;
    std::vector<uint32_t> kept;
    kept.reserve(call.kept_words.size());
    for (uint32_t address : call.kept_words) kept.push_back(game::read_u32(rdram, address));

    set_reg(ctx->r29, sp);
    if (call.arguments) call.arguments(rdram, *ctx, sp);
    // The routine returns to its host caller by an ordinary return: ra is
    // left as it is.
    LOOKUP_FUNC(call.target)(rdram, ctx);
    if (call.results) call.results(rdram, *ctx, sp);

    *ctx = saved;
    for (size_t i = 0; i < kept.size(); i++) game::write_u32(rdram, call.kept_words[i], kept[i]);
    return true;
}

uint32_t call_game_with_words(uint8_t* rdram, recomp_context* ctx, uint32_t target, std::span<const uint32_t> words) {
    constexpr uint32_t frame_bytes = 64;
    constexpr size_t most_words = 4 + (frame_bytes - 16) / 4;
    uint32_t result = 0;
    if (words.size() > most_words) return result;
    call_game_on_scratch_frame(rdram, ctx, {
        .target = target,
        .scratch_bytes = frame_bytes,
        .kept_words = {},
        .arguments = [&](uint8_t* rdram, recomp_context& c, uint32_t sp) {
            gpr* registers[] = {&c.r4, &c.r5, &c.r6, &c.r7};
            for (size_t i = 0; i < words.size(); i++) {
                if (i < 4) {
                    set_reg(*registers[i], words[i]);
                } else {
                    game::write_u32(rdram, sp + 16 + 4 * static_cast<uint32_t>(i - 4), words[i]);
                }
            }
        },
        .results = [&](uint8_t*, const recomp_context& c, uint32_t) { result = reg_word(c.r2); },
    });
    return result;
}

} // namespace fennik
