#pragma once
// The command dispatchers of scripts: a block with the code, the sub-command
// and argument words, recording fakes for the routines they pass on to.
#include <algorithm>
#include <ostream>
#include <vector>

#include "game/frame.h"
#include "game/scripting/script_vm.h"
#include "support/game_fixture.h"
#include "support/neighbours.h"

namespace test {

inline constexpr game::vaddr block = 0x80300000;

struct Call {
    uint32_t vram;
    std::vector<uint32_t> args;  // a0.. then the stack words
    bool operator==(const Call&) const = default;
};

inline void PrintTo(const Call& c, std::ostream* os) {
    *os << std::hex << "0x" << c.vram << "(";
    for (size_t i = 0; i < c.args.size(); i++) *os << (i ? ", 0x" : "0x") << c.args[i];
    *os << ")" << std::dec;
}

class ScriptDispatchers : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
    }
    // Runs sub-command sub of the dispatcher with argument words w1...
    int32_t run(recomp_func_t* dispatcher, uint32_t sub, std::vector<int32_t> words) {
        return run_code(dispatcher, 0x1234, sub, words);
    }
    // The same with a command code of its own; the argument count is set as
    // the script machine sets it (command word and sub-command included).
    int32_t run_code(recomp_func_t* dispatcher, uint32_t code, uint32_t sub, const std::vector<int32_t>& words) {
        fill(code, sub, words);
        return static_cast<int32_t>(call(dispatcher, code, sub, block));
    }
    // A dispatcher of the (code, block) form.
    int32_t run_block(recomp_func_t* dispatcher, uint32_t code, uint32_t sub, const std::vector<int32_t>& words) {
        fill(code, sub, words);
        return static_cast<int32_t>(call(dispatcher, code, block));
    }
    void fill(uint32_t code, uint32_t sub, const std::vector<int32_t>& words) {
        write_u32(block, code);
        write_u32(block + 4, sub);
        for (size_t k = 0; k < words.size(); k++) write_u32(block + 8 + 4 * U32(k), static_cast<uint32_t>(words[k]));
        write_u32(game::script_vm::arg_count, U32(words.size() + 2));
        neighbours.clear_calls();
    }
    // The calls made, each read as the words of the expected call in its
    // place, where the callee's declaration puts them.
    std::vector<Call> calls_like(const std::vector<Call>& expected) {
        std::vector<Call> out;
        const auto& made = neighbours.calls();
        for (size_t i = 0; i < made.size(); i++) {
            out.push_back({made[i].vram, declared_words(made[i], i < expected.size() ? expected[i].args.size() : 0)});
        }
        return out;
    }
    int16_t read_s16(game::vaddr a) { return game::read_s16(rdram, a); }

    // The calls made, each read as its first `words` words where the callee's
    // declaration puts them, never more words than it takes (so a call
    // expected with more words than its callee's declaration fails).
    std::vector<Call> calls(size_t words) {
        std::vector<Call> out;
        for (const auto& c : neighbours.calls()) {
            const game::RoutineShape* shape = game::declared_routine(c.vram);
            out.push_back({c.vram, declared_words(c, shape != nullptr ? std::min<size_t>(words, shape->words) : words)});
        }
        return out;
    }
};

} // namespace test

using test::ScriptDispatchers;
