// Per-character copies of a type's model data: the two data words of a part
// set share the loaded model, share one private copy or get one each.
#include <algorithm>
#include <cstdio>

#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/placements.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace character_life_data;
namespace cr = character_record;

namespace {

// Fills and empties the two data words of a part set while a byte per model counts the words that
// point at its shared block. char_model_copy_alloc looks up the model, takes a mode from the
// placement record and stores either the shared address or a block from the heap. Release works
// backwards from the stored value: a word equal to the shared address lowers the count, another
// non-zero value is handled as a private block. The count therefore has to follow the stores of
// the shared address. A word of 0 holds nothing.
enum class CopyMode : uint32_t { share = 0, one_copy = 1, copy_each = 2 };

// The tag that release puts on a private block in place of freeing it on the spot.
inline constexpr heap::Owner handed_to_release = heap::Owner::two_frames;

// The two data words of part set i.
RecordField<uint32_t> word_a(uint32_t i) { return cr::models[2 * i]; }
RecordField<uint32_t> word_b(uint32_t i) { return cr::models[2 * i + 1]; }

struct Model {
    uint32_t number;
    vaddr shared;
    // In bytes. The size table holds units of 16, so an entry of 100 becomes 1600.
    uint32_t bytes;
    vaddr count;  // the byte counting the words that point at the shared block
};

// Byte i of the character's variants list gives the model number, which then indexes the address,
// size and count tables. The shared address may come out as 0, and the allocation then does
// nothing.
Model model_of_part(uint8_t* rdram, vaddr c, uint32_t i) {
    const uint32_t k = read_u8(rdram, load(rdram, c, cr::variants) + i);
    return {k, read_u32(rdram, type_models + 4 * k), 16u * read_u16(rdram, model_copy_sizes + 2 * k),
            model_use_counts + k};
}

// n may be negative. The sum is cut back to a byte, so gains and losses have to balance.
void add_use(uint8_t* rdram, const Model& m, int32_t n) {
    write_u8(rdram, m.count, static_cast<uint8_t>(read_u8(rdram, m.count) + n));
}

// A private copy of the shared block, or 0 when the heap has no room.
vaddr copy_of(uint8_t* rdram, recomp_context* ctx, const Model& m) {
    const vaddr block = heap::alloc(rdram, ctx, {m.bytes, heap::Owner::level, heap::Align::mode2, heap::Direction::lowest,
                                                 heap::Policy::may_fail});
    // With may_fail the heap can answer 0. The 0 is passed on, and the callers store it as an
    // empty word.
    if (block != 0) {
        fn::bcopy(rdram, ctx, ptr(m.shared), into(block), m.bytes);
    } else {
        std::fprintf(stderr, "[game] no room for a %u-byte copy of model %u\n", m.bytes, m.number);
    }
    return block;
}

} // namespace

// The result in r2 is 1 when a copy found no room, and 0 when the words are filled or there was
// nothing to do.
RECOMP_FUNC void char_model_copy_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x28);
    ctx->r2 = 0;  // every path that makes calls sets its own result
    const uint8_t owner = load(rdram, c, cr::owner);
    // An owned character takes its mode from the owner's placement. The owner field holds slot +
    // 1, so 3 means slot 2 and 0 means no owner.
    const vaddr p = owner != 0 ? load(rdram, character_of_slot(owner - 1u), cr::placement_rec) : load(rdram, c, cr::placement_rec);
    const Model m = model_of_part(rdram, c, i);
    uint32_t mode = p != 0 ? load(rdram, p, room_placement::draw_flags) & 3 : 0;
    // Model 0 always copies per word; so does the fourth mode value, which
    // names no mode of its own.
    if (m.number == 0 || mode == 3) mode = static_cast<uint32_t>(CopyMode::copy_each);
    const vaddr a = load(rdram, c, word_a(i)), b = load(rdram, c, word_b(i));
    // Only a set with both words filled stops here; one with a single empty word still goes
    // through its mode.
    if ((a != 0 && b != 0) || m.shared == 0) return;

    switch (static_cast<CopyMode>(mode)) {
        case CopyMode::share:
            store(rdram, c, word_a(i), m.shared);
            store(rdram, c, word_b(i), m.shared);
            add_use(rdram, m, 2);
            return;
        case CopyMode::one_copy: {
            uint32_t result = 0;
            // An A that is already private is kept and just handed on to B.
            if (a == 0 || a == m.shared) {
                if (read_u8(rdram, m.count) != 0) {
                    const vaddr copy = copy_of(rdram, ctx, m);
                    store(rdram, c, word_a(i), copy);
                    if (copy == 0) result = 1;
                } else {
                    // The only user takes the shared block itself.
                    store(rdram, c, word_a(i), m.shared);
                    add_use(rdram, m, 2);
                }
            }
            // B mirrors A in each outcome, so after a failed copy both words are 0.
            store(rdram, c, word_b(i), load(rdram, c, word_a(i)));
            ctx->r2 = result;
            return;
        }
        case CopyMode::copy_each:
            for (uint32_t w = 0; w < 2; w++) {
                const RecordField<uint32_t> word = w == 0 ? word_a(i) : word_b(i);
                const vaddr value = load(rdram, c, word);
                // B also needs a block of its own when it equals A, because this mode wants two
                // different addresses.
                const bool needs = value == 0 || value == m.shared || (w == 1 && load(rdram, c, word_a(i)) == value);
                if (!needs) continue;
                // The count is read afresh for each word. Starting from 0, A takes the shared
                // block and raises the count to 1, so B finds 1 and gets a copy.
                if (read_u8(rdram, m.count) == 0) {
                    store(rdram, c, word, m.shared);
                    add_use(rdram, m, 1);
                    continue;
                }
                const vaddr copy = copy_of(rdram, ctx, m);
                store(rdram, c, word, copy);
                if (copy != 0) continue;
                if (w == 1) {
                    // Give A back: B alone is no use.
                    const vaddr first = load(rdram, c, word_a(i));
                    if (first == m.shared) add_use(rdram, m, -1);
                    else if (first != 0) heap::free(rdram, ctx, first);
                    store(rdram, c, word_a(i), 0u);
                }
                ctx->r2 = 1;
                return;
            }
            ctx->r2 = 0;
            return;
    }
}

RECOMP_FUNC void char_model_copy_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    // A set that holds nothing ends here, so releasing the same set twice changes nothing the
    // second time.
    if (load(rdram, c, word_a(i)) == 0 && load(rdram, c, word_b(i)) == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    const Model m = model_of_part(rdram, c, i);
    for (const RecordField<uint32_t>& word : {word_a(i), word_b(i)}) {
        const vaddr value = load(rdram, c, word);
        if (value == 0) continue;
        // Two shared words take 2 off the count in all. If both words hold one private copy, that
        // block is tagged twice.
        if (value == m.shared) add_use(rdram, m, -1);
        else heap::set_tag(rdram, ctx, value, handed_to_release);
        store(rdram, c, word, 0u);
    }
}

RECOMP_FUNC void char_model_copies_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    // At least one set is visited: a variant_count of 0 still releases set 0.
    const uint32_t n = std::max<uint32_t>(load(rdram, c, cr::variant_count), 1);
    for (uint32_t i = 0; i < n; i++) fn::char_model_copy_release(rdram, ctx, into(c), i);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_model_copy_alloc, 0x15084044, 0),
    GAME_FUNC(char_model_copies_release, 0x1508434C, 0),
    GAME_FUNC(char_model_copy_release, 0x150843AC, 0),
};
} // namespace

// A const object at namespace scope is local to its file by default; extern is what lets other
// files link to the table.
extern const FunctionTable model_copy_functions = functions;

} // namespace game
