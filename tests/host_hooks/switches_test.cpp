#include <gtest/gtest.h>

#include <cstdlib>

#include "host/hooks/switches.h"

namespace {

class Switches : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv(flag_name);
        unsetenv(number_name);
        fennik::reread_environment_switches();
    }
    void TearDown() override { SetUp(); }

    static constexpr const char* flag_name = "FENNIK_TEST_SWITCH_FLAG";
    static constexpr const char* number_name = "FENNIK_TEST_SWITCH_NUMBER";
    fennik::FlagSwitch flag{flag_name};
    // Shaped like the culling factor: 1 to 4, 1.5 when unset.
    fennik::NumberSwitch number{number_name, 1.5, 1.0, 4.0};
};

TEST_F(Switches, AFlagIsOnWhenItsVariableExistsEvenEmpty) {
    EXPECT_FALSE(flag.is_set());
    fennik::reread_environment_switches();
    setenv(flag_name, "", 1);
    EXPECT_TRUE(flag.is_set());
    EXPECT_EQ(flag.text(), "");
}

TEST_F(Switches, ANumberIsParsedThenClamped) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"2.25", 2.25}, {"not a number", 1.0}, {"-3", 1.0}, {"9", 4.0}, {"3abc", 3.0}, {"nan", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setenv(number_name, c.text, 1);
        fennik::reread_environment_switches();
        EXPECT_EQ(number.value(), c.expected);
    }
    unsetenv(number_name);
    fennik::reread_environment_switches();
    EXPECT_EQ(number.value(), 1.5);
}

TEST_F(Switches, AChangeAfterTheFirstUseChangesNothing) {
    setenv(flag_name, "1", 1);
    setenv(number_name, "2", 1);
    EXPECT_TRUE(flag.is_set());
    EXPECT_EQ(number.value(), 2.0);
    unsetenv(flag_name);
    setenv(number_name, "3", 1);
    EXPECT_TRUE(flag.is_set());
    EXPECT_EQ(flag.text(), "1");
    EXPECT_EQ(number.value(), 2.0);
}

} // namespace
