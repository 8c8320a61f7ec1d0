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

} // namespace fennik
