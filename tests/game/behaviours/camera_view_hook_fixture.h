#pragma once
// A camera console (CameraFixture) whose script command dispatchers answer
// as a test scripts them: every dispatcher of tables A and B is a fake that
// records the whole command word with its operands and answers what the
// test set for that word and those operands (0 otherwise). The script
// command calls themselves and the camera's services run for real.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "camera/camera_fixture.h"
#include "game/camera/camera.h"
#include "game/framework/level_info.h"
#include "game/framework/state_resets.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_vm.h"

namespace test {

struct ScriptCall {
    char table;                      // 'A' or 'B'
    uint32_t word;                   // dispatcher number << 12 | code
    std::vector<uint32_t> operands;  // the first argument, then the further words
};

class CameraHooks : public CameraFixture {
public:
    // View 0's camera, the one the hooks' tests steer.
    static constexpr game::vaddr camera_under_test = records;

protected:
    static constexpr game::vaddr dispatcher_fakes = 0x15FE0000;
    static constexpr game::vaddr level_header = 0x80250000;
    static constexpr uint8_t hook_entry = 5;

    void SetUp() override {
        CameraFixture::SetUp();
        plant_dispatchers('A', game::script_commands::table_a, dispatcher_fakes);
        plant_dispatchers('B', game::script_commands::table_b, dispatcher_fakes + 0x100);
    }

    // What the dispatcher answers to `word` with these operands.
    void answer(uint32_t word, std::vector<uint32_t> operands, int64_t value, char table = 'A') {
        answers[{table, word, std::move(operands)}] = value;
    }
    // A question of the hooks' usual form (word, 6, argument).
    void answer_question(uint32_t word, uint32_t argument, int64_t value) { answer(word, {6, argument}, value); }

    std::vector<ScriptCall> calls_of(uint32_t word, char table = 'A') const {
        std::vector<ScriptCall> out;
        for (const ScriptCall& c : script_calls) {
            if (c.word == word && c.table == table) out.push_back(c);
        }
        return out;
    }
    bool asked(uint32_t word) const { return !calls_of(word).empty(); }
    // The command words sent to table B, in order.
    std::vector<uint32_t> told_words() const {
        std::vector<uint32_t> out;
        for (const ScriptCall& c : script_calls) {
            if (c.table == 'B') out.push_back(c.word);
        }
        return out;
    }
    // The operands of the last command `word` sent to table B.
    std::vector<uint32_t> last_told(uint32_t word) const {
        const auto calls = calls_of(word, 'B');
        EXPECT_FALSE(calls.empty()) << std::hex << word;
        return calls.empty() ? std::vector<uint32_t>{} : calls.back().operands;
    }

    // The level header names `hook` as the level's camera routine, and the
    // camera's own room routine is the real one.
    void plant_level_hook(game::vaddr hook) {
        write_u32(game::state_data::level_info_header, level_header);
        write_u8(level_header + game::level_info_field::camera_handler, hook_entry);
        write_u32(game::camera_data::room_camera_handlers + 4 * hook_entry, hook);
        enter(game::fn::camera_room_handler.address, game::camera_room_handler);
    }

    // No answers scripted and no calls recorded.
    void forget_script() {
        answers.clear();
        script_calls.clear();
    }

    std::vector<ScriptCall> script_calls;

private:
    void plant_dispatchers(char table, game::vaddr entries, game::vaddr fakes) {
        for (uint32_t n = 1; n <= 15; n++) {
            const game::vaddr fake = fakes + 4 * n;
            write_u32(entries + 4 * (n - 1), fake);
            neighbours.fake(fake, [this, table, n](uint8_t* rdram, recomp_context* ctx) {
                const uint32_t code = U32(ctx->r4);
                const game::vaddr block = U32(ctx->r6);
                ScriptCall call{table, n << 12 | code, {U32(ctx->r5)}};
                const int32_t further = game::read_s32(rdram, game::script_vm::arg_count) - 2;
                for (int32_t i = 0; i < further; i++) call.operands.push_back(game::read_u32(rdram, block + 8 + 4 * i));
                const auto it = answers.find({call.table, call.word, call.operands});
                ctx->r2 = it == answers.end() ? 0 : static_cast<gpr>(it->second);
                script_calls.push_back(std::move(call));
            });
        }
    }

    std::map<std::tuple<char, uint32_t, std::vector<uint32_t>>, int64_t> answers;
};

} // namespace test
