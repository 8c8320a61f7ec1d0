/*
 * Builds message text blocks and answers asset_load calls from a map keyed by language and entry,
 * copying each hit into the game heap.
 */
#include "support/message_banks.h"

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"

namespace test {

namespace {
// A request for another group gets the same answer as a missing entry.
constexpr uint32_t message_group = 28;
} // namespace

std::vector<uint8_t> text_block(std::initializer_list<std::string_view> strings, uint32_t zeros_after) {
    // {"AB", "C"} with two zeros gives 41 42 00 00 43 00 00; with none, the strings run together.
    std::vector<uint8_t> out;
    for (std::string_view s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.insert(out.end(), zeros_after, 0);
    }
    return out;
}

void MessageBanks::put(uint32_t language, uint32_t entry, std::vector<uint8_t> block) {
    blocks_[{language, entry}] = std::move(block);
}

void MessageBanks::serve(Neighbours& neighbours) {
    // The fake captures this object by pointer, so the banks must outlive its use as well.
    neighbours.fake(game::fn::asset_load, [this](uint8_t* rdram, recomp_context* ctx) {
        const game::vaddr size_out = U32(ctx->r4);
        const uint32_t group = game::arg_word(rdram, ctx, 2), language = game::arg_word(rdram, ctx, 3);
        const uint32_t entry = game::arg_word(rdram, ctx, 4);
        // The failure answer is set up first, so the early return below needs no more work.
        ctx->r2 = 0;
        if (size_out != 0) game::write_u32(rdram, size_out, 0);
        const auto it = blocks_.find({language, entry});
        if (group != message_group || it == blocks_.end()) return;
        // Counts served blocks only, not misses.
        loads_++;
        const auto size = static_cast<uint32_t>(it->second.size());
        const game::vaddr block = game::heap::alloc(rdram, ctx, {.size = size, .owner = game::heap::Owner::level});
        game::write_bytes(rdram, block, it->second.data(), size);
        if (size_out != 0) game::write_u32(rdram, size_out, size);
        // Set after the heap call, which is handed the same ctx.
        ctx->r2 = game::reg_of(block);
    });
}

} // namespace test
