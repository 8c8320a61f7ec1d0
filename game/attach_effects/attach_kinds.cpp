#include "game/attach_effects/attach_list.h"

#include <bitset>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"

namespace game {

namespace {

namespace node = char_attachment_node;
namespace ke = attach_kind_entry;

RefusalLog bad_entry_log("attachment kind entry outside RAM: read as a kind without handlers or relatives");
RefusalLog kind_loop_log("attachment kind tree reaches a kind twice (its links loop or join): each kind searched once");

// The first-child, next-sibling search of the kind tree, siblings before
// children, as the game's recursion visits them. The explicit stack keeps
// the host's stack out of the data's depth, and each kind is expanded once,
// so links that loop back end the search instead of running on for ever.
bool descends_from(uint8_t* rdram, int16_t start, int16_t wanted) {
    std::vector<int16_t> pending{start};
    std::bitset<0x10000> searched;
    while (!pending.empty()) {
        const int16_t kind = pending.back();
        pending.pop_back();
        if (kind == ke::none) continue;
        if (kind == wanted) return true;
        const uint16_t bit = static_cast<uint16_t>(kind);
        if (searched.test(bit)) {
            kind_loop_log.report();
            continue;
        }
        searched.set(bit);
        const AttachKind entry = attach_kind_read(rdram, kind);
        pending.push_back(entry.first_child);
        pending.push_back(entry.next_sibling);
    }
    return false;
}

} // namespace

AttachKind attach_kind_read(uint8_t* rdram, int16_t kind) {
    const vaddr entry = read_u32(rdram, attach_table_entry(attach_data::attach_kind_entries, kind));
    if (!in_ram(entry, ke::size)) {
        bad_entry_log.report();
        return {};
    }
    return {load(rdram, entry, ke::message_handler), load(rdram, entry, ke::release_handler),
            load(rdram, entry, ke::first_child), load(rdram, entry, ke::next_sibling)};
}

RECOMP_FUNC void attach_kind_descends_from(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = descends_from(rdram, static_cast<int16_t>(ctx->r4), static_cast<int16_t>(ctx->r5)) ? 1 : 0;
}

RECOMP_FUNC void attach_kind_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const int16_t kind = static_cast<int16_t>(ctx->r5);
    const uint32_t message = U32(ctx->r6);
    const uint32_t argument = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 40);
    uint32_t result = 0;
    uint32_t steps = 0;
    for (vaddr at = load(rdram, character, character_record::effect_list); at != 0 && attachment_step_ok(at, steps);
         at = load(rdram, at, node::next)) {
        const int16_t node_kind = load(rdram, at, node::kind);
        if (node_kind != kind &&
            fn::attach_kind_descends_from(rdram, ctx, static_cast<int32_t>(attach_kind_read(rdram, kind).first_child),
                                          static_cast<int32_t>(node_kind)) == 0) {
            continue;
        }
        const int16_t handler = attach_kind_read(rdram, node_kind).message_handler;
        if (handler == ke::none) continue;
        const vaddr routine = read_u32(rdram, attach_table_entry(attach_data::attach_message_handlers, handler));
        // The handler may end this node: the next link is read after it.
        result = call_address(rdram, ctx, routine, load(rdram, at, node::owner), message, argument) != 0 ? 1 : 0;
    }
    ctx->r2 = result;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attach_kind_message, 0x1514D3B0, 264),
    GAME_FUNC(attach_kind_descends_from, 0x1514D4B8, 172),
};
} // namespace

extern const FunctionTable attach_kind_functions = functions;

} // namespace game
