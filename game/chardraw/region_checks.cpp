// Region checks over the square regions of the collision tree.
#include "game/chardraw/region_checks.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/external_routines.h"
#include "game/kit.h"
#include "game/collision/world.h"

namespace game {

using namespace region_data;
namespace cr = character_record;

namespace {

// The tree is level data: a walk that has not ended after this many nodes
// is taken to be going round in circles.
constexpr uint32_t max_nodes = 1u << 16;

// One tree node, decoded from game memory. next and child are signed byte offsets from the node's
// own address, with 0 meaning none, and half is half the side of the square.
struct Node {
    int16_t bits, next, cx, cz, child;
    uint16_t half;
};
Node node_at(uint8_t* rdram, vaddr n) {
    return {read_s16(rdram, n + 2), read_s16(rdram, n + 4), read_s16(rdram, n + 8), read_s16(rdram, n + 0xA),
            read_s16(rdram, n + 0xC), read_u16(rdram, n + 6)};
}

bool contains(const Node& n, int32_t x, int32_t z) {
    // Both edges count as inside, so where two sibling squares touch, the one earlier in the chain
    // takes the point.
    return n.cx - n.half <= x && x <= n.cx + n.half && n.cz - n.half <= z && z <= n.cz + n.half;
}

// Bits 16 to 31 all read the sign of the widened halfword, the same as bit 15. Larger numbers are
// held at 31 because a longer shift is undefined.
bool marked(const Node& n, uint32_t bit) { return ((static_cast<int32_t>(n.bits) >> (bit < 31 ? bit : 31)) & 1) != 0; }

} // namespace

// Steps into the child of a square that holds the point and along the siblings of one that does
// not. r2 starts at 1 and becomes 0 only at a leaf reached through marked squares and marked
// itself, so a point outside the tree, an unmarked square or the node limit all give 1.
RECOMP_FUNC void col_region_at(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = static_cast<int16_t>(ctx->r5), z = static_cast<int16_t>(ctx->r6);
    const uint32_t bit = U32(ctx->r7);
    fn::col_select_set(rdram, ctx, 0u);
    ctx->r2 = 1;
    vaddr n = read_u32(rdram, collision_root);
    for (uint32_t steps = 0; n != 0 && steps < max_nodes; steps++) {
        const Node node = node_at(rdram, n);
        if (!contains(node, x, z)) {
            // The next sibling, or out of the level's squares.
            n = node.next != 0 ? n + static_cast<uint32_t>(static_cast<int32_t>(node.next)) : 0;
            continue;
        }
        if (!marked(node, bit)) return;
        if (node.child == 0) {
            ctx->r2 = 0;
            return;
        }
        n += static_cast<uint32_t>(static_cast<int32_t>(node.child));
    }
}

RECOMP_FUNC void char_region_hidden(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const auto cut = [&](RecordField<float> f) { return U32(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(load(rdram, c, f))))); };
    ctx->r2 = reg_of(fn::col_region_at(rdram, ctx, 0u, cut(cr::pos[0]), cut(cr::pos[2]), U32(ctx->r5)));
}

RECOMP_FUNC void char_region_cursor_advance(uint8_t* rdram, recomp_context*) {
    if (read_u8(rdram, region_cursor_active) == 0) return;
    const uint32_t slots = character_data::searched_slots;
    const uint32_t cursor = read_u8(rdram, region_cursor) % slots;
    // Starts one past the cursor and wraps round. The cursor's own slot is not tried, and the
    // cursor stays put when no other slot has region_flag.
    for (uint32_t i = 1; i < slots; i++) {
        const uint32_t s = (cursor + i) % slots;
        if ((load(rdram, character_of_slot(s), cr::flags) & region_flag) != 0) {
            write_u8(rdram, region_cursor, static_cast<uint8_t>(s));
            return;
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(col_region_at, 0x1503F800, 0),
    GAME_FUNC(char_region_hidden, 0x1503F904, 0),
    GAME_FUNC(char_region_cursor_advance, 0x1503F964, 0),
};
} // namespace

extern const FunctionTable region_check_functions = functions;

} // namespace game
