#pragma once
// The script machine on a console with the real game heap and a synthetic
// cartridge: the game's routines entered at their addresses, the machine's
// game data planted in the standard opcode order, script images placed above
// the heap, and natives and dispatchers as recording fakes.
#include <string>

#include "game/kernel/heap.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_vm.h"
#include "support/cartridge_fixture.h"
#include "support/script_images.h"

namespace test {

class ScriptVm : public CartridgeFixture {
protected:
    static constexpr game::vaddr image_at = 0x80710000;
    static constexpr game::vaddr second_image_at = 0x80718000;

    void SetUp() override {
        CartridgeFixture::SetUp();
        call(game::heap_find_largest);
        enter_game_routines();
        plant_script_machine(rdram);
    }

    game::vaddr place(const ScriptAssembler& a, game::vaddr at = image_at) { return a.place(rdram, at); }

public:
    void run(game::vaddr header, uint32_t entry = 0) { call(game::func_150ADAF0, header, entry); }

protected:
    int32_t data_word(game::vaddr header, uint32_t offset) {
        return static_cast<int32_t>(read_u32(header + game::load(rdram, header, game::script_header::data_offset) + offset));
    }

    // Native n is a fake at a console address of its own.
    game::vaddr native_fake(uint32_t n, Neighbours::Body body) {
        const game::vaddr at = 0x15FF0000 + 0x10 * n;
        write_u32(game::script_vm::natives + 4 * n, at);
        neighbours.fake(at, std::move(body));
        return at;
    }
    // Dispatcher n (1-15) of a table is a fake answering `result`.
    game::vaddr dispatcher_fake(game::vaddr table, uint32_t n, Neighbours::Body body) {
        const game::vaddr at = 0x15FE0000 + (table & 0xFFF) * 0x10 + 0x10 * n;
        write_u32(table + 4 * (n - 1), at);
        neighbours.fake(at, std::move(body));
        return at;
    }

    // Runs f and gives what it printed on stderr.
    template <typename F>
    std::string stderr_of(F&& f) {
        ::testing::internal::CaptureStderr();
        f();
        return ::testing::internal::GetCapturedStderr();
    }
};

} // namespace test
