/*
 * Keeps, for each character, a doubly linked list of attachment nodes that tie an owner object and
 * a kind to that character. The list head lives in the character record's effect_list, and new
 * nodes go in at the front. Both searches share one bounded walk, because the links come from game
 * memory and may leave RAM or loop. Removal repeats the owner search, going on from the node after
 * the last one taken out. An add that gets no node gives up the owner as well and returns 0.
 */
#include "game/attach_effects/attach_list.h"

#include "game/attach_effects/external_routines.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace node = char_attachment_node;
namespace cr = character_record;

RefusalLog bad_node_log("attachment list: a link leaves RAM or goes round a loop; walk stopped");

// The out argument of the two searches, a node pointer the caller keeps.
constexpr RecordField<uint32_t> found_node{0x10};

// Walks from the node in r4 until matches(at) holds, and leaves 1 or 0 in r2. The out slot in r6
// is written on a miss too, with 0; a caller that only wants the answer passes 0 as the slot.
template <typename Matches>
void find_node(uint8_t* rdram, recomp_context* ctx, Matches&& matches) {
    vaddr at = U32(ctx->r4);
    const vaddr out = U32(ctx->r6);
    uint32_t steps = 0;
    while (at != 0 && attachment_step_ok(at, steps) && !matches(at)) at = load(rdram, at, node::next);
    // A stopped walk leaves at on the bad link with steps at max_nodes + 1. Without this reset
    // that link would be handed out as a match.
    if (at != 0 && steps > attach_data::max_nodes) at = 0;
    if (out != 0) write_u32(rdram, out, at);
    ctx->r2 = at != 0 ? 1 : 0;
}

} // namespace

// Call it before loading any field of at, with steps starting at 0 for each walk. A failure forces
// steps past max_nodes even if the very first address was bad, so the caller can tell a stopped
// walk from a match.
bool attachment_step_ok(vaddr at, uint32_t& steps) {
    if (in_ram(at, node::size) && ++steps <= attach_data::max_nodes) return true;
    steps = attach_data::max_nodes + 1;
    bad_node_log.report();
    return false;
}

RECOMP_FUNC void attachment_node_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t owner = U32(ctx->r4);
    const int16_t kind = static_cast<int16_t>(ctx->r5);
    const uint32_t extra = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    const vaddr n = U32(fn::object_create(rdram, ctx, node::object_class, node::group, node::size + extra, 1u, 0xFFu,
                                          1u));
    if (n == 0) {
        ctx->r2 = 0;
        return;
    }
    store(rdram, n, node::owner, owner);
    store(rdram, n, node::next, 0u);
    store(rdram, n, node::previous, 0u);
    store(rdram, n, node::kind, kind);
    // Starts just past the 16-bit kind, so the rest of the fixed node and all the extra bytes are
    // zero.
    for (uint32_t i = node::kind + 2; i < node::size + extra; i++) write_u8(rdram, n + i, 0);
    ctx->r2 = reg_of(n);
}

RECOMP_FUNC void char_attachment_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const vaddr character = U32(ctx->r5);
    const int16_t kind = static_cast<int16_t>(ctx->r6);
    ctx->r2 = 0;
    // A creator that failed hands its 0 straight in.
    if (owner == 0) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr n = U32(fn::attachment_node_create(rdram, ctx, ptr(owner), static_cast<int32_t>(kind), 0u));
    if (n != 0) {
        // The old head is read before effect_list is overwritten; the new node's next link is then
        // the only way to the rest of the list.
        const vaddr head = load(rdram, character, cr::effect_list);
        store(rdram, n, node::next, head);
        store(rdram, character, cr::effect_list, n);
        store(rdram, n, node::previous, 0u);
        if (head != 0) store(rdram, head, node::previous, n);
        ctx->r2 = reg_of(n);
        return;
    }
    // An object that cannot be attached never stays alive unattached.
    const int16_t release = attach_kind_read(rdram, kind).release_handler;
    // The kind's release handler replaces the plain destroy; the two are not both run.
    if (release == attach_kind_entry::none) {
        fn::object_destroy(rdram, ctx, into(owner));
    } else {
        call_address(rdram, ctx, read_u32(rdram, attach_table_entry(attach_data::attach_release_handlers, release)),
                     owner);
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void char_attachment_find_kind(uint8_t* rdram, recomp_context* ctx) {
    const int16_t kind = static_cast<int16_t>(ctx->r5);
    find_node(rdram, ctx, [&](vaddr at) { return load(rdram, at, node::kind) == kind; });
}

RECOMP_FUNC void attachment_list_find(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t owner = U32(ctx->r5);
    find_node(rdram, ctx, [&](vaddr at) { return load(rdram, at, node::owner) == owner; });
}

RECOMP_FUNC void attachment_node_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr n = U32(ctx->r4);
    const vaddr character = U32(ctx->r5);
    // The node must be in this character's list. Its links and owner are loaded before
    // object_destroy, since the node can't be read afterwards. The owner is only returned, not
    // destroyed.
    const vaddr next = load(rdram, n, node::next);
    const vaddr previous = load(rdram, n, node::previous);
    if (load(rdram, character, cr::effect_list) == n) store(rdram, character, cr::effect_list, next);
    if (next != 0) store(rdram, next, node::previous, previous);
    if (previous != 0) store(rdram, previous, node::next, next);
    const uint32_t owner = load(rdram, n, node::owner);
    StackFrame frame(rdram, ctx, 24);
    fn::object_destroy(rdram, ctx, into(n));
    ctx->r2 = reg_of(owner);
}

RECOMP_FUNC void char_attachment_remove(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t owner = U32(ctx->r4);
    const vaddr character = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    // An owner may have several nodes: with owners A, B, A, removing A takes the first, resumes at
    // B and then finds the last. At the list's end the cursor is 0, the search returns 0 and the
    // loop ends.
    vaddr cursor = load(rdram, character, cr::effect_list);
    // Each round takes one node out, so a list that can be removed at all
    // is done within max_nodes rounds.
    for (uint32_t round = 0; round < attach_data::max_nodes; round++) {
        if (fn::attachment_list_find(rdram, ctx, ptr(cursor), owner, into(frame.at(found_node))) == 0) return;
        const vaddr n = frame.get(rdram, found_node);
        // Read before the node goes.
        cursor = load(rdram, n, node::next);
        fn::attachment_node_unlink(rdram, ctx, into(n), into(character));
    }
    bad_node_log.report();
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(attachment_node_create, 0x1514EBA4, 120),
    GAME_FUNC(char_attachment_add, 0x1514EC1C, 196),
    GAME_FUNC(char_attachment_find_kind, 0x1514ECE0, 92),
    GAME_FUNC(attachment_list_find, 0x1514ED3C, 80),
    GAME_FUNC(attachment_node_unlink, 0x1514ED8C, 100),
    GAME_FUNC(char_attachment_remove, 0x1514EDF0, 128),
};
} // namespace

extern const FunctionTable attach_list_functions = functions;

} // namespace game
