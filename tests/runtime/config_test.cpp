/*
 * Exercises the option store of `recomp::config` through a small fixture schema and checks values,
 * callbacks and change notifications. Each test constructs its own Config, most of them fill it
 * through `build`, and changes to "mode" made there land in the shared `calls` list. A Config made
 * with a third argument of true holds stores as pending values until they are applied; without it
 * a store commits at once. Callbacks are checked as each change is made, whereas notifications
 * pile up until `take_notifications` hands them over and empties the list, so several tests drain
 * it between steps.
 */
#include <gtest/gtest.h>

#include <thread>

#include "recomp/config.h"

namespace config_test {

using namespace recomp::config;
using Ctx = OptionChangeContext;
using Kind = OptionNotification;

// One recorded callback run. The members stand in the order of the callback's arguments, and the
// defaulted equality lets a test compare a whole history in one EXPECT_EQ.
struct Call {
    ConfigValue new_value;
    ConfigValue old_value;
    Ctx context;
    bool operator==(const Call&) const = default;
};

// A store with an enum "mode" (0 Off, 1 Low, 2 High), a number "scale" and a
// bool "extra"; every callback run is recorded.
class ConfigTest : public ::testing::Test {
protected:
    std::vector<Call> calls;

    void build(Config& config) {
        // The order of adding fixes the indices the tests use as bare numbers: mode is 0, scale 1,
        // extra 2. The trailing 1 is the default, so "mode" starts at Low.
        config.add_enum_option("mode", "Mode", "", {{0, "Off", "Off"}, {1, "Low", "Low"}, {2, "High", "High"}}, 1);
        config.add_number_option("scale", "Scale", "", 0, 10, 0.5, 1, false, 2.5);
        config.add_bool_option("extra", "Extra", "", false);
        // Only "mode" is recorded, so changes to "scale" or "extra" leave `calls` as it is.
        config.add_option_change_callback("mode", [this](const ConfigValue& n, const ConfigValue& o, Ctx c) {
            calls.push_back({n, o, c});
        });
    }
};

TEST_F(ConfigTest, LookupsOfUnknownOptionsThrowOrGiveNothing) {
    Config config{"General", "general"};
    build(config);

    EXPECT_EQ(config.get_option_by_index(1).id, "scale");
    try {
        config.get_option_by_id("missing");
        // FAIL returns from the test body, so a lookup that doesn't throw ends the test here.
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option ID not found: missing");
    }
    try {
        // Three options take indices 0 to 2, so 3 is the first one past the end.
        config.get_option_by_index(3);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Option index out of range: 3");
    }
    EXPECT_EQ(config.get_option_value("missing"), ConfigValue{});

    // Writes to an unknown id are ignored without an exception and must not leave a notification
    // either.
    config.store_option_value("missing", true);
    config.set_option_value("missing", true);
    config.set_option_disabled("missing", true);
    config.set_enum_choice_disabled("missing", 1, true);
    EXPECT_TRUE(config.take_notifications().empty());

    // The declared type is Bool but the default value holds a string; such a mismatch is refused
    // when the option is added.
    EXPECT_THROW(config.add_option({"bad", "", "", false, ConfigOptionType::Bool, ConfigOptionString{"x"}}),
                 std::invalid_argument);
}

TEST_F(ConfigTest, AnIdAddedTwiceNamesTheNewerOptionWithItsDefault) {
    Config config{"General", "general"};
    config.add_bool_option("flag", "Old", "", false);
    config.add_bool_option("flag", "New", "", true);

    // The older option keeps its place in the list; only lookup by id moves to the newer one.
    EXPECT_EQ(config.num_options(), 2u);
    EXPECT_EQ(config.get_option_by_id("flag").name, "New");
    EXPECT_EQ(config.get_option_value("flag"), ConfigValue{true});
}

TEST_F(ConfigTest, DirectStoreRunsCallbacksOnlyForARealChange) {
    Config config{"General", "general"};
    build(config);
    std::vector<std::string> order;
    config.add_option_change_callback("scale", [&](auto&, auto&, Ctx) { order.push_back("first"); });
    config.add_option_change_callback("scale", [&](auto&, auto&, Ctx) { order.push_back("second"); });

    config.store_option_value("mode", uint32_t{2});
    config.store_option_value("mode", uint32_t{2});
    // 2.5 is already the default of "scale", so this store counts as no change and only the 3.0
    // below runs the two callbacks, in the order they were added.
    config.store_option_value("scale", 2.5);
    config.store_option_value("scale", 3.0);

    EXPECT_EQ(calls, (std::vector<Call>{{uint32_t{2}, uint32_t{1}, Ctx::Committed}}));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{2}});
    EXPECT_FALSE(config.has_pending_changes());
}

TEST_F(ConfigTest, ApplyDiscardKeepsChangesPendingUntilApplied) {
    Config config{"Graphics", "graphics", true};
    build(config);

    config.store_option_value("mode", uint32_t{2});
    EXPECT_TRUE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{1}});
    EXPECT_EQ(config.get_temp_option_value("mode"), ConfigValue{uint32_t{2}});

    // Changing it back to the committed value leaves nothing pending.
    config.store_option_value("mode", uint32_t{1});
    EXPECT_FALSE(config.has_pending_changes());
    // The same value again runs no callback and keeps the set as it is.
    config.store_option_value("mode", uint32_t{1});
    EXPECT_FALSE(config.has_pending_changes());
    // The old value in a pending call is the previous temporary value, not the committed one: the
    // second call reports 1 replacing 2 although 1 was committed all along.
    EXPECT_EQ(calls, (std::vector<Call>{{uint32_t{2}, uint32_t{1}, Ctx::Pending}, {uint32_t{1}, uint32_t{2}, Ctx::Pending}}));

    calls.clear();
    config.store_option_value("mode", uint32_t{0});
    // Applies this one option: its temporary 0 becomes the committed value and the callback runs
    // again, now as Committed with the old committed value 1. The store above has already added a
    // Pending call, hence the look at the last entry.
    config.refresh_option("mode");
    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_option_value("mode"), ConfigValue{uint32_t{0}});
    EXPECT_EQ(calls.back(), (Call{uint32_t{0}, uint32_t{1}, Ctx::Committed}));
}

TEST_F(ConfigTest, RevertRestoresCommittedValuesAndReportsEveryOption) {
    Config config{"Graphics", "graphics", true};
    build(config);
    config.store_option_value("mode", uint32_t{2});
    // Empties the list so that the notes read after the revert come from the revert alone.
    config.take_notifications();
    calls.clear();

    config.revert_temp_config();

    EXPECT_FALSE(config.has_pending_changes());
    EXPECT_EQ(config.get_temp_option_value("mode"), ConfigValue{uint32_t{1}});
    EXPECT_EQ(calls, (std::vector<Call>{{uint32_t{1}, uint32_t{2}, Ctx::Pending}}));
    std::vector<OptionNotifications> notes = config.take_notifications();
    // All three options report a value change, though only "mode" differed and only its callback
    // ran.
    ASSERT_EQ(notes.size(), 3u);
    for (size_t i = 0; i < notes.size(); i++) {
        EXPECT_EQ(notes[i].option_index, i);
        EXPECT_EQ(notes[i].kinds, std::vector<Kind>{Kind::Value});
    }
}

TEST_F(ConfigTest, DependencyDisablesAndHidesOncePerChangeOfState) {
    Config config{"General", "general"};
    build(config);
    // The list holds the values of "mode" that disable "scale"; any other value enables it again.
    config.add_option_disabled_dependency("scale", "mode", {uint32_t{2}});
    config.add_option_hidden_dependency("extra", "mode", {uint32_t{0}, uint32_t{2}});
    const size_t scale = 1, extra = 2;

    config.store_option_value("mode", uint32_t{2});
    EXPECT_TRUE(config.is_option_disabled(scale));
    EXPECT_TRUE(config.is_option_hidden(extra));
    std::vector<OptionNotifications> notes = config.take_notifications();
    // The store itself adds no Value note for "mode"; only the two dependents whose state flipped
    // are reported.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].option_index, scale);
    EXPECT_EQ(notes[0].kinds, std::vector<Kind>{Kind::Disabled});
    EXPECT_EQ(notes[1].option_index, extra);
    EXPECT_EQ(notes[1].kinds, std::vector<Kind>{Kind::Hidden});

    // Storing the same value again adds nothing.
    config.store_option_value("mode", uint32_t{2});
    EXPECT_TRUE(config.take_notifications().empty());

    // Going from 2 to 0 leaves the list for "scale" but stays within the one for "extra", so a
    // single note is expected.
    config.store_option_value("mode", uint32_t{0}); // extra stays hidden
    notes = config.take_notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].option_index, scale);
    EXPECT_EQ(notes[0].kinds, std::vector<Kind>{Kind::Disabled});
    EXPECT_FALSE(config.is_option_disabled(scale));
    EXPECT_TRUE(config.is_option_hidden(extra));
}

TEST_F(ConfigTest, DependenciesFollowTheTemporaryValueAndStaticHiddenStays) {
    Config config{"Graphics", "graphics", true};
    build(config);
    // The last argument hides the option from the start. It is added after the three of `build`,
    // so its index is 3.
    config.add_bool_option("secret", "Secret", "", false, true);
    config.add_option_disabled_dependency("scale", "mode", {uint32_t{2}});
    config.add_option_hidden_dependency("secret", "extra", {false});

    // The committed value is still 1 here; the pending 2 alone is enough to disable "scale".
    config.store_option_value("mode", uint32_t{2});
    EXPECT_TRUE(config.is_option_disabled(1));

    // This lifts the dependency, and the next line clears the hidden state set at run time, yet
    // the static flag keeps the option hidden and no note appears for it.
    config.store_option_value("extra", true);
    config.set_option_hidden("secret", false);
    EXPECT_TRUE(config.is_option_hidden(3));
    for (const OptionNotifications& note : config.take_notifications()) {
        EXPECT_NE(note.option_index, 3u);
    }
}

TEST_F(ConfigTest, NotificationsCollectPerOptionInOrderOfFirstChange) {
    Config config{"General", "general"};
    build(config);

    // Unlike `store_option_value`, this setter does report a Value note. It also touches "extra"
    // first, which puts index 2 ahead of index 0 below.
    config.set_option_value("extra", true);
    config.set_enum_choice_disabled("mode", 2, true);
    config.set_enum_choice_disabled_text("mode", "Needs a restart");
    config.set_option_description("extra", "More");
    config.set_option_disabled("extra", true);
    // The repeat changes nothing, so Disabled is listed once.
    config.set_option_disabled("extra", true);

    EXPECT_TRUE(config.is_enum_choice_disabled(0, 2));
    EXPECT_FALSE(config.is_enum_choice_disabled(0, 1));
    EXPECT_EQ(config.get_disabled_choices_text(0), "Needs a restart");
    EXPECT_EQ(config.get_disabled_choices_text(1), "");
    EXPECT_EQ(config.get_option_by_id("extra").description, "More");

    std::vector<OptionNotifications> notes = config.take_notifications();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].option_index, 2u);
    EXPECT_EQ(notes[0].kinds, (std::vector<Kind>{Kind::Value, Kind::Description, Kind::Disabled}));
    EXPECT_EQ(notes[1].option_index, 0u);
    EXPECT_EQ(notes[1].kinds, (std::vector<Kind>{Kind::ChoiceDisabled, Kind::DisabledChoicesText}));
    EXPECT_TRUE(config.take_notifications().empty());

    config.set_enum_choice_disabled("mode", 2, false);
    EXPECT_FALSE(config.is_enum_choice_disabled(0, 2));
    EXPECT_EQ(config.take_notifications().size(), 1u);
}

TEST_F(ConfigTest, ReadersOnOtherThreadsSeeWholeValues) {
    Config config{"General", "general"};
    config.add_string_option("name", "Name", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    std::thread writer{[&] {
        for (int i = 0; i < 2000; i++) {
            // Values alternate between 32 a's and 32 b's, so a read that overlapped a write would
            // show up as a mix of letters or another length.
            config.store_option_value("name", std::string(32, i % 2 ? 'b' : 'a'));
        }
    }};
    for (int i = 0; i < 2000; i++) {
        std::string value = std::get<std::string>(config.get_option_value("name"));
        ASSERT_TRUE(value == std::string(32, 'a') || value == std::string(32, 'b'));
    }
    // The thread uses `config` by reference, and destroying a thread that is still joinable would
    // terminate the program.
    writer.join();
}

} // namespace config_test
