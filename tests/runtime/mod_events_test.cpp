// Mod events: global numbering across loaded mods, the dispatcher and its
// fatal path.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "recomp/mods/events.h"

#include "mod_code_fixture.h"

namespace mod_events_test {

using namespace recomp::mods;
using test::ModCode;

std::vector<int> calls;
std::vector<gpr> a0_seen;

template <int Id>
void callback(uint8_t* rdram, recomp_context* ctx) {
    calls.push_back(Id);
    a0_seen.push_back(ctx->r4);
    ctx->r4 = 0xBAD;
    ctx->r31 = 0;
    MEM_W(4 * Id, 0xFFFFFFFF80100000ull) = Id + 1;
}

ModCode empty_mod() {
    return ModCode("f: jr $ra\n nop\n", {"f"});
}

// A mod with `count` events whose function `fire` triggers the last one.
ModCode mod_with_events(int count) {
    ModCode code(R"(
fire:   addiu $sp, $sp, -24
        sw $ra, 16($sp)
        jal 0x81000000
        nop
        lw $ra, 16($sp)
        jr $ra
        addiu $sp, $sp, 24
)",
                 {"fire"});
    for (int i = 0; i < count; i++) {
        code.context.register_event("e" + std::to_string(i));
    }
    code.relocate("fire", 8, mipsrecomp::EVENT_SECTION, count - 1);
    return code;
}

class ModEvents : public test::ModCodeTest {
protected:
    void SetUp() override {
        ModCodeTest::SetUp();
        calls.clear();
        a0_seen.clear();
    }
};

TEST_F(ModEvents, EventsAreNumberedByModIndexWhateverTheLoadOrder) {
    const size_t a = open("a", "A", mod_with_events(2));
    const size_t b = open("b", "B", mod_with_events(3));
    set_load_order({b, a});
    ASSERT_EQ(test::describe(load({b, a})), "");

    struct Case {
        size_t mod;
        const char* event;
        size_t number;
    };
    for (const Case& c : {Case{a, "e0", 0}, Case{a, "e1", 1}, Case{b, "e0", 2}, Case{b, "e2", 4}}) {
        size_t number = 99;
        ASSERT_TRUE(mod(c.mod).get_global_event_index(c.event, number)) << c.event;
        EXPECT_EQ(number, c.number) << c.event;
    }
    size_t none = 0;
    EXPECT_FALSE(mod(a).get_global_event_index("e2", none));

    // The code triggers its own events by their global numbers.
    add_event_callback(1, a, callback<1>);
    add_event_callback(4, b, callback<4>);
    mod_function(b, "fire")(rdram, &ctx);
    mod_function(a, "fire")(rdram, &ctx);
    EXPECT_EQ(calls, (std::vector<int>{4, 1}));
}

TEST_F(ModEvents, CallbacksRunInLoadOrderWithTheTriggersRegisters) {
    const size_t m0 = open("m0", "M0", empty_mod());
    const size_t m1 = open("m1", "M1", empty_mod());
    const size_t m2 = open("m2", "M2", empty_mod());
    set_load_order({m1, m2, m0}); // positions 2, 0, 1
    set_event_count(2);
    add_event_callback(0, m0, callback<0>);
    add_event_callback(0, m1, callback<1>);
    add_event_callback(0, m2, callback<2>);
    sort_event_callbacks(mods);

    ctx.r4 = 0x44;
    const recomp_context before = ctx;
    recomp_trigger_event(rdram, &ctx, 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(a0_seen, (std::vector<gpr>{0x44, 0x44, 0x44})) << "no callback sees another's registers";
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << "nor does the trigger";
    EXPECT_EQ(read_u32(0x80100000), 1u) << "memory writes stay";
    EXPECT_EQ(read_u32(0x80100008), 3u);

    calls.clear();
    recomp_trigger_event(rdram, &ctx, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
}

TEST_F(ModEvents, AnEventNumberNeverGivenOutEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t a = open("a", "A", mod_with_events(2));
    const size_t b = open("b", "B", mod_with_events(3));
    ASSERT_EQ(test::describe(load({a, b})), "");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            recomp_trigger_event(rdram, &ctx, 5);
        },
        ::testing::ExitedWithCode(1),
        "\\[mods\\] Event 5 triggered, but only 5 events have been registered!\n"
        ".*Encountered an error with loaded mods: event index out of bounds");
}

} // namespace mod_events_test
