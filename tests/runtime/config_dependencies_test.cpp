/*
 * Checks the lookups behind option settings: which dependents a source's value triggers, which
 * enum choice a number selects and which option type a word names. The map is given a dependent,
 * its source and a list of trigger values; update_option_dependents then compares the source's
 * value with those lists and returns true or false for each dependent of that source. No state
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recomp/config.h"

namespace config_dependencies_test {

using namespace recomp::config;

TEST(OptionDependencyTest, DependentIsTriggeredOnlyByAnEqualValueOfTheSameKind) {
    OptionDependencyMap map;
    // The kind is spelled out because it counts: the double 1.0 does not trigger this dependent,
    // although 1 is listed.
    map.add_option_dependency(1, 0, {uint32_t{1}, uint32_t{2}});
    map.add_option_dependency(2, 0, {std::string{"Fast"}});
    // An empty list is not the same as a list holding an empty value: nothing triggers dependent
    // 3, while an empty value triggers 4.
    map.add_option_dependency(3, 0, {});
    map.add_option_dependency(4, 0, {ConfigValue{}});
    // NaN is not equal to itself, so even a NaN value leaves dependent 5 untriggered.
    map.add_option_dependency(5, 0, {std::nan("")});

    struct Case {
        const char* what;
        ConfigValue value;
        std::map<size_t, bool> expected;
    };
    const Case cases[] = {
        {"listed enum value", uint32_t{2}, {{1, true}, {2, false}, {3, false}, {4, false}, {5, false}}},
        {"unlisted enum value", uint32_t{3}, {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}}},
        {"double of the same number", 1.0, {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}}},
        {"exact string", std::string{"Fast"}, {{1, false}, {2, true}, {3, false}, {4, false}, {5, false}}},
        {"string in other case", std::string{"fast"}, {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}}},
        {"empty value", ConfigValue{}, {{1, false}, {2, false}, {3, false}, {4, true}, {5, false}}},
        {"NaN", std::nan(""), {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update_option_dependents(map, 0, c.value), c.expected);
    }
    // A source without dependents gives an empty map, not an error.
    EXPECT_TRUE(update_option_dependents(map, 7, uint32_t{1}).empty());
}

TEST(OptionDependencyTest, EnteringADependentAgainReplacesItsTriggers) {
    OptionDependencyMap map;
    map.add_option_dependency(2, 0, {true});
    // Triggers belong to the dependent, not to the pair, so {false} now holds for source 0 as
    // well.
    map.add_option_dependency(2, 1, {false});

    // Still listed under its first source, but with the newer trigger list.
    EXPECT_EQ(update_option_dependents(map, 0, true), (std::map<size_t, bool>{{2, false}}));
    EXPECT_EQ(update_option_dependents(map, 0, false), (std::map<size_t, bool>{{2, true}}));
}

TEST(OptionDependencyTest, FindEnumChoiceGivesTheFirstMatchOrEnd) {
    const std::vector<EnumChoice> none;
    EXPECT_EQ(find_enum_choice(none, 0), none.end());

    const std::vector<EnumChoice> choices = {{0, "Off", "Off"}, {3, "A", "First"}, {3, "B", "Second"}};
    // The result is an iterator into the list passed in, so that list has to outlive it.
    EXPECT_EQ(find_enum_choice(choices, 3)->key, "A");
    EXPECT_EQ(find_enum_choice(choices, 4), choices.end());
}

TEST(OptionDependencyTest, OptionTypeWordsMatchExactly) {
    EXPECT_EQ(option_type_from_name("Enum"), ConfigOptionType::Enum);
    EXPECT_EQ(option_type_from_name("Number"), ConfigOptionType::Number);
    EXPECT_EQ(option_type_from_name("String"), ConfigOptionType::String);
    EXPECT_EQ(option_type_from_name("Bool"), ConfigOptionType::Bool);
    // An unknown word gives nullopt, not a fallback type, so the caller has to handle it.
    EXPECT_EQ(option_type_from_name("number"), std::nullopt);
    EXPECT_EQ(option_type_from_name("Boolean"), std::nullopt);
    EXPECT_EQ(option_type_from_name(""), std::nullopt);
}

} // namespace config_dependencies_test
