// The texture-pack content type's callbacks and the check of a mod's pack
// switch, with the mod loader's configuration faked.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostui/prism_context.h"
#include "hostui/texture_pack_mods.h"
#include "recomp/mods/types.h"

namespace {

using hostui::renderer::TexturePackAction;
using hostui::renderer::TexturePackActionKind;
using recomp::config::ConfigOption;
using recomp::config::ConfigOptionType;
using recomp::config::ConfigValue;

// The one option id that makes a mod's option its pack switch.
constexpr const char* Switch = hostui::renderer::texture_pack_option_id;

// Values are numbered from 0, so two values give the indices 0 and 1 that the switch rows use.
ConfigOption enumOption(const std::string& id, size_t values) {
    recomp::config::ConfigOptionEnum choices;
    for (uint32_t k = 0; k < values; k++) choices.options.push_back({k, "v" + std::to_string(k), "V"});
    return {id, "Pack", "", false, ConfigOptionType::Enum, choices};
}
ConfigOption boolOption() { return {Switch, "Pack", "", false, ConfigOptionType::Bool, recomp::config::ConfigOptionBool{}}; }
ConfigOption numberOption() {
    return {Switch, "Pack", "", false, ConfigOptionType::Number, recomp::config::ConfigOptionNumber{0, 1, 1}};
}
ConfigOption stringOption() {
    return {Switch, "Pack", "", false, ConfigOptionType::String, recomp::config::ConfigOptionString{}};
}

// A configuration store in memory that holds one option and one value for each mod. Adding a mod
// again replaces both.
struct FakeConfigs : hostui::renderer::ModConfigReader {
    std::map<std::string, std::shared_ptr<recomp::config::Config>> configs;
    std::map<std::string, ConfigValue> values;
    void add(const std::string& mod_id, const ConfigOption& option, ConfigValue value) {
        auto config = std::make_shared<recomp::config::Config>(mod_id, mod_id);
        config->add_option(option);
        configs[mod_id] = config;
        values[mod_id] = value;
    }
    std::shared_ptr<recomp::config::Config> config(const std::string& mod_id) override {
        // A mod without a configuration gives null, which the "no configuration" row relies on.
        auto found = configs.find(mod_id);
        return found == configs.end() ? nullptr : found->second;
    }
    // The option id is ignored because a mod has just one value here. An unknown mod gets a
    // default value.
    ConfigValue value(const std::string& mod_id, const std::string&) override { return values[mod_id]; }
};

// Collects the messages in order instead of showing them, so a test can compare the exact list.
struct RecordingReports : hostui::renderer::ContextNeighbours {
    std::vector<std::string> reports;
    void report_error(const std::string& message) override { reports.push_back(message); }
};

class TexturePackMods : public ::testing::Test {
protected:
    void SetUp() override {
        // The action queue is shared by the process and taking it empties it, so actions left by
        // an earlier test are dropped here.
        hostui::renderer::take_texture_pack_actions();
        hostui::renderer::set_context_neighbours(&reports);
    }
    // The registered object is a member of this fixture, so the pointer has to be withdrawn before
    // the fixture is destroyed.
    void TearDown() override { hostui::renderer::set_context_neighbours(nullptr); }

    FakeConfigs configs;
    RecordingReports reports;
};

// Enable is queued first in every row, and an action for the switch follows only if the mod has a
// usable one. For an enumeration index 0 is off and 1 is on. A value whose type doesn't fit the
// option counts as off: a bool switch holding the index 1 queues Enable, then SecondaryDisable.
TEST_F(TexturePackMods, EnablingQueuesTheModThenWhatItsSwitchSays) {
    const TexturePackAction enable{TexturePackActionKind::Enable, "m"};
    const TexturePackAction on{TexturePackActionKind::SecondaryEnable, "m"};
    const TexturePackAction off{TexturePackActionKind::SecondaryDisable, "m"};
    struct Case {
        const char* name;
        std::optional<ConfigOption> option;
        ConfigValue value;
        std::vector<TexturePackAction> expected;
    };
    const Case cases[] = {
        {"no configuration", std::nullopt, {}, {enable}},
        {"another option only", enumOption("colour", 2), uint32_t(1), {enable}},
        {"enumeration at its first value", enumOption(Switch, 2), uint32_t(0), {enable, off}},
        {"enumeration at its second value", enumOption(Switch, 2), uint32_t(1), {enable, on}},
        {"bool on", boolOption(), true, {enable, on}},
        {"bool off", boolOption(), false, {enable, off}},
        {"a value of another kind", boolOption(), std::string("yes"), {enable, off}},
        {"a bool switch holding an index", boolOption(), uint32_t(1), {enable, off}},
        {"an enumeration holding true", enumOption(Switch, 2), true, {enable, off}},
        {"enumeration of three values", enumOption(Switch, 3), uint32_t(1), {enable}},
        {"number", numberOption(), 1.0, {enable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the row that adds no option could find the configuration of an earlier row.
        configs.configs.clear();
        if (c.option) configs.add("m", *c.option, c.value);
        hostui::renderer::enable_texture_pack("m", configs);
        // Taking the actions also empties the queue, so each row sees its own alone.
        EXPECT_EQ(hostui::renderer::take_texture_pack_actions(), c.expected);
    }
    // The rows with three values and with a number carry the special id on an unusable option,
    // which is_texture_pack_option reports when asked to. Enabling must stay silent about them.
    EXPECT_TRUE(reports.reports.empty()) << "enabling a mod reports nothing";
}

// The second argument decides whether a refusal is reported; the answer is the same either way. An
// option with another id is refused without a message, since it is an ordinary setting and no
// mistake by the mod.
TEST_F(TexturePackMods, OnlyABoolOrATwoValueEnumerationWithTheSpecialIdIsASwitchAndTheMenuHearsWhy) {
    const std::string prefix =
        std::string("Mod has the special config option id for enabling an HD texture pack (\"") + Switch + "\"), but the config option ";
    struct Case {
        const char* name;
        ConfigOption option;
        bool usable;
        std::string report; // empty: none
    };
    const Case cases[] = {
        {"two values", enumOption(Switch, 2), true, ""},
        {"bool", boolOption(), true, ""},
        {"three values", enumOption(Switch, 3), false, prefix + "doesn't have exactly 2 values."},
        {"number", numberOption(), false, prefix + "is not an enum."},
        {"string", stringOption(), false, prefix + "is not an enum."},
        {"another id", enumOption("colour", 2), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.reports.clear();
        // The silent call comes first, so the empty list after it can't be due to a later
        // clearing.
        EXPECT_EQ(hostui::renderer::is_texture_pack_option(c.option, false), c.usable);
        EXPECT_TRUE(reports.reports.empty());
        EXPECT_EQ(hostui::renderer::is_texture_pack_option(c.option, true), c.usable);
        // An empty text stands for no report at all, so it becomes an empty list and not a list
        // holding one empty message.
        EXPECT_EQ(reports.reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
    }
}

// An update concerns no single mod, so its id stays empty.
TEST_F(TexturePackMods, AnUpdateIsOneActionWithoutAMod) {
    hostui::renderer::trigger_texture_pack_update();
    EXPECT_EQ(hostui::renderer::take_texture_pack_actions(),
              (std::vector<TexturePackAction>{{TexturePackActionKind::Update, ""}}));
}

// A pack's files held in memory.
struct PackFiles : recomp::mods::ModFileHandle {
    std::map<std::string, std::string> files;
    // A missing file and an empty one both return no bytes; exists is what tells them apart. The
    // rows below need this, as the first "cannot be read" and the second "is empty".
    std::vector<char> read_file(const std::string& name, bool& exists) override {
        auto found = files.find(name);
        exists = found != files.end();
        return exists ? std::vector<char>(found->second.begin(), found->second.end()) : std::vector<char>{};
    }
    bool file_exists(const std::string& name) override { return files.contains(name); }
};

// What refuses a pack before it opens: the database must read the way the
// texture cache reads it later; the reason is kept for the mod list, in the
// JSON reader's words without its tag, a file that is no JSON text told by
// the place where the reading stopped.
TEST_F(TexturePackMods, APackWhoseDatabaseDoesNotReadIsRefusedWithTheReason) {
    using recomp::mods::ModOpenError;
    // Text that is no valid JSON gives ContentParseFailed with a line and column. Valid JSON of
    // the wrong shape, like a missing or empty file, gives InvalidContent. Columns count from 1:
    // the unfinished object has 13 characters, so reading stops at column 14, just past its end.
    struct Case {
        std::optional<std::string> database;
        ModOpenError refusal;
        std::string reason;
    } cases[] = {
        {"{}", ModOpenError::Good, ""},
        {R"({"configuration": {"hashVersion": 2}, "textures": []})", ModOpenError::Good, ""},
        {std::nullopt, ModOpenError::InvalidContent, "cannot be read"},
        {"", ModOpenError::InvalidContent, "is empty"},
        {"[1, 2]", ModOpenError::InvalidContent, "is not a JSON object"},
        {R"({"textures": 5})", ModOpenError::InvalidContent, "type must be array, but is number"},
        {"{\"textures\": ", ModOpenError::ContentParseFailed,
         "line 1, column 14: the file ends before what it opened is closed"},
        {"// a note\n{}", ModOpenError::ContentParseFailed, "line 1, column 1: JSON allows no comments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database.value_or("(none)"));
        PackFiles pack;
        // With no database text the pack stays without the file, which differs from a file with
        // nothing in it.
        if (c.database) pack.files["prism.json"] = *c.database;
        // Fresh for each row, so an accepted pack must leave it empty and no earlier reason can
        // carry over.
        std::string reason;
        EXPECT_EQ(hostui::renderer::check_texture_pack(pack, reason), c.refusal);
        EXPECT_EQ(reason, c.reason);
    }
}

} // namespace
