/*
 * Sets up the game's heap in console RAM for tests and drains it to chosen free sizes. The globals
 * that heap_init and heap_find_largest work from go in first. start_game_heap fakes two library
 * routines before the shared set-up, since that calls into game code.
 */
#include "support/game_heap.h"

#include "game/hud/text_queue.h"
#include "game/kernel/heap.h"
#include "game/sections/console_library.h"

namespace test {

void init_game_heap(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    using namespace game::heap_globals;
    // Each pair rounds up as (n + addend) & mask: 10 with 3 and -4 gives 12. The negative masks
    // are stored as their low 16 bits, so -4 becomes 0xFFFC.
    const int16_t addends[5] = {3, 7, 15, 63, 4095};
    const int16_t masks[5] = {-4, -8, -16, -64, -4096};
    for (uint32_t i = 0; i < 5; i++) {
        game::write_u16(rdram, align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
        game::write_u16(rdram, align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
    }
    game::write_u32(rdram, heap_end, heap_start + bytes);
    game::call(rdram, ctx, game::heap_init);
    game::call(rdram, ctx, game::heap_find_largest);
}

void start_game_heap(uint8_t* rdram, recomp_context* ctx, Neighbours& neighbours, uint32_t bytes) {
    neighbours.fake(game::fn::set_interrupt_mask_recomp);
    neighbours.fake(game::fn::text_init);
    init_game_heap(rdram, ctx, bytes);
}

uint32_t game_heap_largest_free(uint8_t* rdram) {
    return game::read_u32(rdram, game::heap_globals::largest_size);
}

void use_up_game_heap(uint8_t* rdram, recomp_context* ctx, const std::vector<uint32_t>& holes) {
    using namespace game::heap;
    const auto take = [&](uint32_t size) {
        return alloc(rdram, ctx, {size, Owner::level, Align::mode0, Direction::lowest, Policy::may_fail});
    };
    std::vector<game::vaddr> kept;
    for (uint32_t size : holes) {
        kept.push_back(take(size));
        take(8);  // keeps the holes apart
    }
    // The smallest block the heap makes holds 8 bytes.
    for (uint32_t size : {0x10000u, 0x1000u, 0x100u, 8u}) {
        // Repeats one size until alloc returns 0, then moves to the next smaller size for the
        // remainder.
        while (take(size) != 0) {
        }
    }
    // Freed only after the filling is done; earlier, the loops above would take the holes too.
    for (game::vaddr h : kept) free(rdram, ctx, h);
}

std::array<uint32_t, 5> last_heap_request(uint8_t* rdram) {
    std::array<uint32_t, 5> words{};
    for (uint32_t i = 0; i < 5; i++) words[i] = game::read_u32(rdram, game::heap_globals::last_request + 4 * i);
    return words;
}

} // namespace test
