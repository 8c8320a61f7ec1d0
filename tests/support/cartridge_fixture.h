#pragma once
// A console with a game heap, the decoder's tables and fixed tables, and a
// synthetic cartridge read through DMA fakes: the ground for routines that
// load assets. Tests fill `cartridge` before they read from it.
#include "game/hud/text_queue.h"
#include "game/kernel/heap.h"
#include "game/kernel/inflate.h"
#include "game/sections/console_library.h"
#include "support/cartridge.h"
#include "support/game_fixture.h"

namespace test {

class CartridgeFixture : public GameFixture {
protected:
    static constexpr game::vaddr test_heap_end = 0x80700000;

    void SetUp() override {
        GameFixture::SetUp();
        using namespace game::heap_globals;
        const int16_t addends[5] = {3, 7, 15, 63, 4095};
        const int16_t masks[5] = {-4, -8, -16, -64, -4096};
        for (uint32_t i = 0; i < 5; i++) {
            write_u16(align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
            write_u16(align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
        }
        neighbours.fake(game::fn::set_interrupt_mask_recomp);
        neighbours.fake(game::fn::text_init);
        write_u32(heap_end, test_heap_end);
        call(game::heap_init);
        plant_inflate_data(rdram);
        call(game::inflate_fixed_tables_init);
        fakes = std::make_unique<CartridgeFakes>(neighbours, rdram, cartridge);
    }

    void TearDown() override {
        fakes.reset();
        GameFixture::TearDown();
    }

    // Bytes of console memory, in console order.
    Bytes read_bytes(game::vaddr at, size_t count) {
        Bytes out(count);
        game::read_bytes(rdram, at, out.data(), count);
        return out;
    }
    void put_bytes(game::vaddr at, const Bytes& bytes) { game::write_bytes(rdram, at, bytes.data(), bytes.size()); }

    // Live heap blocks' data addresses.
    size_t live_blocks() {
        size_t n = 0;
        for (game::vaddr b = read_u32(game::heap_globals::first_block); b != 0; b = read_u32(b)) {
            if ((read_u32(b + 8) >> 24) != 0) n++;
        }
        return n;
    }

    Cartridge cartridge;
    std::unique_ptr<CartridgeFakes> fakes;
};

} // namespace test
