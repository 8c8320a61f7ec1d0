#include "host/hooks/scratch_call.h"

#include <vector>

#include "game/kit.h"
#include "host/hooks/accessors.h"

namespace fennik {

namespace {
// Room for the frame a call through a declaration opens below the scratch
// frame for its stack words.
constexpr uint32_t call_frame_room = game::call_frame_bytes(game::max_declared_words);
} // namespace

bool call_game_on_scratch_frame(uint8_t* rdram, recomp_context* ctx, const ScratchCall& call) {
    const recomp_context saved = *ctx;
    const uint32_t sp = (reg_word(saved.r29) - call.scratch_bytes) & ~7u;
    if (sp < call_frame_room || !game::in_ram(sp - call_frame_room, call.scratch_bytes + call_frame_room)) return false;
    std::vector<uint32_t> kept;
    kept.reserve(call.kept_words.size());
    for (uint32_t address : call.kept_words) kept.push_back(game::read_u32(rdram, address));

    // The routine returns to its host caller by an ordinary return: ra is
    // left as it is.
    set_reg(ctx->r29, sp);
    call.call(rdram, ctx, sp);

    *ctx = saved;
    for (size_t i = 0; i < kept.size(); i++) game::write_u32(rdram, call.kept_words[i], kept[i]);
    return true;
}

uint32_t call_game_on_scratch(uint8_t* rdram, recomp_context* ctx,
                              const std::function<uint32_t(uint8_t* rdram, recomp_context* ctx)>& call) {
    uint32_t answer = 0;
    call_game_on_scratch_frame(rdram, ctx, {
        .scratch_bytes = 16,
        .kept_words = {},
        .call = [&](uint8_t* rdram, recomp_context* c, uint32_t) { answer = call(rdram, c); },
    });
    return answer;
}

} // namespace fennik
