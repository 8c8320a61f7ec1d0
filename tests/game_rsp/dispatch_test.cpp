// The entry's loop over bodies, with scripted bodies standing in for the
// microcode: each records that it ran and asks for the next code load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/rsp/ucode.h"

namespace dispatch_test {

using game::rsp_exit_reason;
using game::rsp_ucode_state;

// One code load a body asks for: the IMEM address to fill and the console address to read from.
struct CodeLoad {
    uint32_t mem, dram;
};

// What the bodies of one case are to do, and what they recorded while doing it.
struct Script {
    std::vector<CodeLoad> loads; // one per body run, in order
    rsp_exit_reason last = game::exit_break;
    std::vector<std::string> trail;
    std::vector<rsp_ucode_state*> states;
    bool started_zeroed = false;
};

// The bodies are plain functions with no argument for test data, so they share this global. It has
// to be replaced before each case, because the length of the trail is what tells a body its step.
Script script;

// The step is the number of bodies run before this one. With two loads, steps 0 and 1 each ask for
// a code load and step 2 returns script.last.
rsp_exit_reason scripted(const char* name, rsp_ucode_state* state) {
    script.trail.push_back(name);
    script.states.push_back(state);
    const size_t step = script.trail.size() - 1;
    if (step == 0) {
        const rsp_ucode_state zero{};
        // Compared before gpr[3] is written below, while the state is still as the entry made it.
        script.started_zeroed = std::memcmp(state, &zero, sizeof zero) == 0;
    } else if (state->gpr[3] != step) {
        ADD_FAILURE() << name << " did not get the registers the body before it left";
    }
    // Leaves the next body its own step number: step 0 writes 1, which step 1 expects to find.
    state->gpr[3] = (uint32_t)step + 1;
    if (step < script.loads.size()) {
        state->dma_mem_address = script.loads[step].mem;
        state->dma_dram_address = script.loads[step].dram;
        return game::exit_swap_overlay;
    }
    return script.last;
}

rsp_exit_reason base(uint8_t*, rsp_ucode_state* state) { return scripted("base", state); }
rsp_exit_reason overlay0(uint8_t*, rsp_ucode_state* state) { return scripted("overlay 0", state); }
rsp_exit_reason overlay1(uint8_t*, rsp_ucode_state* state) { return scripted("overlay 1", state); }
// The index is the overlay number; the base body is passed separately.
game::rsp_body* const bodies[] = {overlay0, overlay1};

struct DispatchCase {
    const char* name;
    uint32_t ucode_addr;
    std::vector<CodeLoad> loads;
    rsp_exit_reason last;
    std::vector<std::string> trail;
    // Given as plain numbers, so renumbering the exit reasons fails the test: 1 is exit_break, 6
    // is exit_unhandled_resume_target, and 5 results when no overlay matches the load.
    uint32_t result;
    const char* report; // a line the entry prints, or empty
};

constexpr uint32_t text = 0x00200000;

TEST(OverlayDispatch, CodeLoadsSelectTheBodies) {
    // A body is chosen by IMEM address and text offset together, so a wrong value in either one
    // ends the run. The offset is a 32-bit difference: 0x00000070 - 0xFFFFF100 wraps to 0xF70,
    // which is overlay 1.
    const DispatchCase cases[] = {
        {"no code load", text, {}, game::exit_break, {"base"}, 1, ""},
        {"overlay 1, then overlay 0 again",
         text, {{0x1238, text + 0xF70}, {0x1238, text + 0x1B8}}, game::exit_break,
         {"base", "overlay 1", "overlay 0"}, 1, ""},
        {"two speech commands",
         text, {{0x1238, text + 0xF70}, {0x1238, text + 0x1B8}, {0x1238, text + 0xF70}, {0x1238, text + 0x1B8}},
         game::exit_break, {"base", "overlay 1", "overlay 0", "overlay 1", "overlay 0"}, 1, ""},
        {"the text offset wraps at 32 bits",
         0xFFFFF100, {{0x1238, 0x00000070}}, game::exit_break, {"base", "overlay 1"}, 1, ""},
        {"a body's failure is the result",
         text, {{0x1238, text + 0xF70}}, game::exit_unhandled_resume_target, {"base", "overlay 1"}, 6, ""},
        {"a code load to an IMEM address with no slot",
         text, {{0x1000, text + 0xF70}}, game::exit_break, {"base"}, 5,
         "Code load to 0x1000 from microcode text + 0x00000F70 has no overlay in microcode fennik_audio_ucode: "
         "invalid map<K, T> key\n"},
        {"a code load from a text offset with no overlay",
         text, {{0x1238, text + 0x100}}, game::exit_break, {"base"}, 5,
         "Code load to 0x1238 from microcode text + 0x00000100 has no overlay in microcode fennik_audio_ucode: "
         "invalid map<K, T> key\n"},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        script = Script{};
        script.loads = c.loads;
        script.last = c.last;
        testing::internal::CaptureStdout();
        // The scripted bodies ignore the memory pointer, so null serves as long as the loop
        // doesn't read through it either.
        const uint32_t result = game::run_ucode_bodies(nullptr, c.ucode_addr, base, bodies);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(script.trail, c.trail);
        // The match is exact, so a case with an empty report also requires that nothing is
        // printed.
        EXPECT_EQ(printed, c.report);
        EXPECT_TRUE(script.started_zeroed);
        // The pointers are compared but not followed, as the state need not outlive the call.
        for (rsp_ucode_state* state : script.states) {
            EXPECT_EQ(state, script.states.front()) << "every body runs on the same state";
        }
    }
}

} // namespace dispatch_test
