#pragma once
// The camera fixture with the script command layer scripted for the camera
// hooks: answers keyed by table, command word and operands (0 unless set),
// and every command a hook issued in order. The answers come either from
// fakes of the two command calls (unit tests) or from fakes of the
// dispatcher-table entries behind the real command calls (integration).
#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "camera_fixture.h"
#include "game/behaviours/common/camera_externals.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_vm.h"
#include "game/camera/camera.h"

namespace test {

// One command as issued: table 'A' or 'B', the word, the first argument and
// the further words.
struct ScriptCommand {
    char table;
    uint32_t word;
    std::vector<uint32_t> operands;  // the first argument, then the further words
    bool operator==(const ScriptCommand&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ScriptCommand& c) {
    out << c.table << "(" << std::hex << "0x" << c.word << ";";
    for (uint32_t w : c.operands) out << " 0x" << w;
    return out << ")" << std::dec;
}

class CameraHookFixture : public CameraFixture {
protected:
    static constexpr game::vaddr dispatcher_fakes = 0x15FF0000;  // 16 bytes apart, table A then B

    void SetUp() override {
        CameraFixture::SetUp();
        fake_command_calls();
        // The real service runs; the fake only counts its calls.
        neighbours.fake(game::fn::camera_follow_character,
                        [](uint8_t* rdram, recomp_context* c) { game::camera_follow_character(rdram, c); });
        neighbours.fake(game::fn::camera_apply_distance_preset,
                        [](uint8_t* rdram, recomp_context* c) { game::camera_apply_distance_preset(rdram, c); });
    }

    // The answer to table A's (word; operands...).
    void answer(uint32_t word, std::vector<uint32_t> operands, int32_t value) {
        answers[key('A', word, operands)] = value;
    }
    // The condition form (word; 6, owner).
    void condition(uint32_t word, int32_t value, uint32_t owner = 0x2000) { answer(word, {6, owner}, value); }

    size_t count(char table, uint32_t word) const {
        auto issued = [&](const ScriptCommand& c) { return c.table == table && c.word == word; };
        return static_cast<size_t>(std::count_if(commands.begin(), commands.end(), issued));
    }
    std::vector<ScriptCommand> commands_to(char table) const {
        std::vector<ScriptCommand> out;
        for (const ScriptCommand& c : commands) {
            if (c.table == table) out.push_back(c);
        }
        return out;
    }
    size_t follows() const { return neighbours.count(game::fn::camera_follow_character); }
    size_t presets_applied() const { return neighbours.count(game::fn::camera_apply_distance_preset); }

    // The real command calls, with the dispatcher-table entries answering.
    void fake_dispatchers() {
        using namespace game::script_commands;
        enter(game::fn::script_command_call_a.address, game::script_command_call_a);
        enter(game::fn::script_command_call_b.address, game::script_command_call_b);
        for (uint32_t t = 0; t < 2; t++) {
            for (uint32_t n = 1; n <= 15; n++) {
                const game::vaddr fake = dispatcher_fakes + 0x10 * (16 * t + n);
                write_u32((t == 0 ? table_a : table_b) + 4 * (n - 1), fake);
                neighbours.fake(fake, [this, t, n](uint8_t* rdram, recomp_context* c) {
                    // (code, first argument, block); the block holds code,
                    // first and the further words, counted by arg_count.
                    const game::vaddr block = static_cast<uint32_t>(c->r6);
                    const int32_t words = game::read_s32(rdram, game::script_vm::arg_count);
                    std::vector<uint32_t> operands{static_cast<uint32_t>(c->r5)};
                    for (int32_t i = 2; i < words; i++) operands.push_back(game::read_u32(rdram, block + 4 * i));
                    c->r2 = issue(t == 0 ? 'A' : 'B', (n << 12) | static_cast<uint32_t>(c->r4), operands);
                });
            }
        }
    }

    std::map<std::vector<uint32_t>, int32_t> answers;
    std::vector<ScriptCommand> commands;

private:
    static std::vector<uint32_t> key(char table, uint32_t word, const std::vector<uint32_t>& operands) {
        std::vector<uint32_t> k{static_cast<uint32_t>(table), word};
        k.insert(k.end(), operands.begin(), operands.end());
        return k;
    }

    gpr issue(char table, uint32_t word, std::vector<uint32_t> operands) {
        const auto found = answers.find(key(table, word, operands));
        commands.push_back({table, word, std::move(operands)});
        return found == answers.end() ? 0 : static_cast<gpr>(static_cast<int64_t>(found->second));
    }

    void fake_command_calls() {
        for (char table : {'A', 'B'}) {
            const game::vaddr at = table == 'A' ? game::fn::script_command_call_a.address
                                                : game::fn::script_command_call_b.address;
            neighbours.fake(at, [this, table](uint8_t* rdram, recomp_context* c) {
                const uint32_t n = static_cast<uint32_t>(c->r4);
                std::vector<uint32_t> operands{static_cast<uint32_t>(c->r6)};
                for (uint32_t i = 0; i < n; i++) operands.push_back(game::arg_word(rdram, c, 3 + i));
                c->r2 = issue(table, static_cast<uint32_t>(c->r5), operands);
            });
        }
    }
};

} // namespace test
