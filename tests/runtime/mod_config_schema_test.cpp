/*
 * Feeds config schemas, written as JSON text, through the manifest parser and checks the error
 * codes, the options that result and how relations between options disable or hide them.
 * parse_schema wraps a schema in an otherwise valid manifest, so a failure can be traced to the
 * schema; the small string builders above the fixture assemble the options. Parsing fills a Config
 * when one is given, and the later tests set values on that Config and read its state back. The
 * storage tests also go through files: the fixture points the app folder at a temporary folder,
 * where configs are saved and loaded under "mod_config".
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "recomp/app_folders.h"
#include "recomp/config.h"
#include "recomp/mods/manifest.h"
#include "support/temp_folder.h"

namespace mod_config_schema_test {

using namespace recomp::mods;
using recomp::config::Config;
using recomp::config::ConfigOption;
using recomp::config::ConfigValue;
using nlohmann::json;

// The outcome of one parse. The detail names the offending field and is empty on success.
struct Parsed {
    ModOpenError error;
    std::string detail;
};

// A valid manifest whose "config_schema" is the JSON text `schema`.
Parsed parse_schema(const std::string& schema, Config* config) {
    // The schema is pasted in as raw JSON, not as a quoted string, so it must be well-formed by
    // itself; otherwise the whole manifest would fail to parse rather than the schema.
    const std::string text = R"({"game_id": "fennik", "id": "m", "display_name": "M", "version": "1.0.0",
        "authors": [], "minimum_recomp_version": "1.0.0", "config_schema": )" +
                             schema + "}";
    ModManifest manifest;
    Parsed parsed;
    // The config may be null. The schema is then still checked for its fields and types, but no
    // options are kept and relations go unchecked.
    parsed.error = parse_mod_manifest(manifest, std::span<const char>{text.data(), text.size()}, parsed.detail,
                                      config);
    return parsed;
}

// The schema {"options": [...]} of these option objects.
std::string options(const std::string& list) {
    // The list is pasted between the brackets as it is, so callers join several options with
    // commas themselves.
    return R"({"options": [)" + list + "]}";
}

// No default is given, so the value starts at the first choice, "Low", which is 0. The storage
// tests count on this to tell a loaded value from an untouched one.
const std::string quality =
    R"({"id": "quality", "name": "Quality", "type": "Enum", "options": ["Low", "High", "Max"]})";
const std::string fast = R"({"id": "fast", "name": "Fast", "type": "Bool"})";
const std::string scale = R"({"id": "scale", "name": "Scale", "type": "Number"})";

// An option named "dep" with one relation.
std::string dependent(const std::string& relation_key, const std::string& relation) {
    // Both arguments are pasted in: the key chooses "hidden_from" or "disabled_from", and the
    // relation is raw JSON, so that a case can pass something that is not an object.
    return R"({"id": "dep", "name": "Dep", "type": "String", ")" + relation_key + R"(": )" + relation + "}";
}

class ModConfigSchema : public ::testing::Test {
protected:
    // The app folder must point at the temporary folder before any config is saved or loaded, and
    // "mod_config" must exist because a test writes a file into it directly.
    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        std::filesystem::create_directories(folder / "mod_config");
    }

    std::unique_ptr<Config> schema_config(const std::string& mod_id) {
        std::unique_ptr<Config> config = create_mod_config();
        // The id is set before parsing, as it later decides the file name that save_config writes
        // and the owner recorded in that file.
        config->set_id(mod_id);
        EXPECT_EQ(parse_schema(options(quality + "," + fast), config.get()).error, ModOpenError::Good);
        return config;
    }

    test::TempFolder folder;
};

TEST_F(ModConfigSchema, CodesAndDetailsWithAndWithoutAConfig) {
    struct Case {
        const char* what;
        std::string schema;
        // The code expected when a Config is given. Without one the same code is expected, unless
        // good_without_config says that the problem lies in a relation.
        ModOpenError with_config;
        std::string detail;
        // Relations are checked only with a Config: the schema is then good.
        bool good_without_config = false;
    };
    // `matches` is raw JSON because its form depends on the source: an array of names for an enum,
    // a bare true or false for a bool.
    const auto relation = [](const std::string& source, const std::string& matches) {
        return R"({"id": ")" + source + R"(", "matches": )" + matches + "}";
    };
    // Some codes are less obvious than others. An "options" that is not an array gives the general
    // IncorrectFieldType, not the schema's own code. An option that is not an object is reported
    // as one without an "id". When both relations are bad, "disabled_from" is the one named, even
    // though "hidden_from" is written first.
    const Case cases[] = {
        {"no options", "{}", ModOpenError::MissingConfigSchemaField, "options"},
        {"options an object", R"({"options": {}})", ModOpenError::IncorrectFieldType, "options"},
        {"option not an object", options("3"), ModOpenError::MissingConfigSchemaField, "id"},
        {"no name", options(R"({"id": "a", "type": "Bool"})"), ModOpenError::MissingConfigSchemaField, "name"},
        {"name a number", options(R"({"id": "a", "name": 4, "type": "Bool"})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "name"},
        {"description null", options(R"({"id": "a", "name": "A", "description": null, "type": "Bool"})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "description"},
        {"no type", options(R"({"id": "a", "name": "A"})"), ModOpenError::MissingConfigSchemaField, "type"},
        {"lower-case type", options(R"({"id": "a", "name": "A", "type": "enum"})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "type"},
        {"Low and low", options(R"({"id": "a", "name": "A", "type": "Enum", "options": ["Low", "low"]})"),
         ModOpenError::DuplicateEnumStrings, "options"},
        {"choices not strings", options(R"({"id": "a", "name": "A", "type": "Enum", "options": ["Low", 1]})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "options"},
        {"default Medium",
         options(R"({"id": "a", "name": "A", "type": "Enum", "options": ["Low", "High"], "default": "Medium"})"),
         ModOpenError::InvalidConfigSchemaDefault, "default"},
        {"enum default without choices", options(R"({"id": "a", "name": "A", "type": "Enum", "default": "Low"})"),
         ModOpenError::InvalidConfigSchemaDefault, "default"},
        {"enum default a number",
         options(R"({"id": "a", "name": "A", "type": "Enum", "options": ["Low"], "default": 0})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "default"},
        {"percent a number", options(R"({"id": "a", "name": "A", "type": "Number", "percent": 1})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "percent"},
        {"step a string", options(R"({"id": "a", "name": "A", "type": "Number", "step": "1"})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "step"},
        {"bool default a string", options(R"({"id": "a", "name": "A", "type": "Bool", "default": "true"})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "default"},
        {"string default a bool", options(R"({"id": "a", "name": "A", "type": "String", "default": true})"),
         ModOpenError::IncorrectConfigSchemaFieldType, "default"},
        {"hidden from Ultra only", options(quality + "," + dependent("hidden_from", relation("quality", R"(["Ultra"])"))),
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from", true},
        {"bool source in an array", options(fast + "," + dependent("disabled_from", relation("fast", "[true]"))),
         ModOpenError::InvalidDisableOptionDependency, "disabled_from", true},
        {"number source", options(scale + "," + dependent("hidden_from", relation("scale", "[1]"))),
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from", true},
        {"missing source", options(dependent("disabled_from", relation("nothing", "true"))),
         ModOpenError::InvalidDisableOptionDependency, "disabled_from", true},
        {"no matches", options(fast + "," + dependent("disabled_from", R"({"id": "fast"})")),
         ModOpenError::InvalidDisableOptionDependency, "disabled_from", true},
        {"relation not an object", options(fast + "," + dependent("hidden_from", R"("fast")")),
         ModOpenError::InvalidHiddenOptionDependency, "hidden_from", true},
        {"both relations bad",
         options(R"({"id": "dep", "name": "Dep", "type": "Bool", "hidden_from": {"id": "x", "matches": true},
                     "disabled_from": {"id": "y", "matches": true}})"),
         ModOpenError::InvalidDisableOptionDependency, "disabled_from", true},
        {"every kind valid", options(quality + "," + fast + "," + scale), ModOpenError::Good, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Config for each case, so that the option "a" of one case does not meet the "a" of
        // the next.
        Config config{"Mod Config", "m"};
        const Parsed with_config = parse_schema(c.schema, &config);
        EXPECT_EQ(with_config.error, c.with_config);
        EXPECT_EQ(with_config.detail, c.detail);
        // The same schema is parsed again without a Config, which shows which checks depend on
        // one.
        const Parsed without_config = parse_schema(c.schema, nullptr);
        if (c.good_without_config) {
            EXPECT_EQ(without_config.error, ModOpenError::Good);
        } else {
            EXPECT_EQ(without_config.error, c.with_config);
            EXPECT_EQ(without_config.detail, c.detail);
        }
    }
}

TEST_F(ModConfigSchema, OptionsKeepWhatTheModWrote) {
    Config config{"Mod Config", "m"};
    // The values are odd on purpose. The range has its minimum above its maximum, a negative step
    // and a default outside both limits, and all of these are kept as written. "HIGH" has to find
    // the choice "High", as names are matched without regard to case.
    const Parsed parsed = parse_schema(options(R"(
        {"id": "quality", "name": "Quality", "description": "How good", "type": "Enum",
         "options": ["Low", "High"], "default": "HIGH"},
        {"id": "range", "name": "Range", "type": "Number", "min": 10, "max": 1, "step": -0.5,
         "precision": 2.9, "percent": true, "default": 40},
        {"id": "name", "name": "Name", "type": "String", "default": "Fennik"},
        {"id": "loud", "name": "Loud", "type": "Bool", "default": true})"),
                                       &config);
    ASSERT_EQ(parsed.error, ModOpenError::Good) << parsed.detail;
    // Fatal, since the lookups by index below need all four options.
    ASSERT_EQ(config.num_options(), 4u);

    const ConfigOption quality = config.get_option_by_index(0);
    EXPECT_EQ(quality.id, "quality");
    EXPECT_EQ(quality.description, "How good");
    EXPECT_FALSE(quality.hidden);
    const auto& choices = std::get<recomp::config::ConfigOptionEnum>(quality.variant);
    ASSERT_EQ(choices.options.size(), 2u);
    // A choice's value is its position in the list, so "High" is 1. Key and name both come from
    // the one string the mod wrote.
    EXPECT_EQ(choices.options[1].value, 1u);
    EXPECT_EQ(choices.options[1].key, "High");
    EXPECT_EQ(choices.options[1].name, "High");
    // The stored value is a variant: the expected one must be built with exactly uint32_t, since
    // an equal number held as another type would not compare equal.
    EXPECT_EQ(config.get_option_value("quality"), ConfigValue{uint32_t{1}});

    const ConfigOption range_option = config.get_option_by_index(1);
    const auto& range = std::get<recomp::config::ConfigOptionNumber>(range_option.variant);
    EXPECT_EQ(range.min, 10.0);
    EXPECT_EQ(range.max, 1.0);
    EXPECT_EQ(range.step, -0.5);
    // The fraction of 2.9 is dropped, not rounded, which gives 2.
    EXPECT_EQ(range.precision, 2);
    EXPECT_TRUE(range.percent);
    EXPECT_EQ(config.get_option_value("range"), ConfigValue{40.0});
    EXPECT_EQ(config.get_option_value("name"), ConfigValue{std::string{"Fennik"}});
    EXPECT_EQ(config.get_option_value("loud"), ConfigValue{true});
}

// The precision drops its fraction; what is left must fit a signed 32-bit
// integer, else the field is refused as one of the wrong type.
TEST_F(ModConfigSchema, PrecisionDropsItsFractionAndMustFitAnInteger) {
    struct Case {
        const char* text;
        std::optional<int32_t> expected; // none: refused
    };
    // The values sit around the limits: 2147483647.9 loses its fraction and just fits, while
    // 2147483648 is one too many. The huge ones of either sign must be refused before any
    // conversion to an integer, which C++ leaves undefined for a value out of range.
    const Case cases[] = {
        {"-2.9", -2},
        {"2147483647.9", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"1e10", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Config config{"Mod Config", "m"};
        // The text goes in unquoted, so "true" becomes a JSON boolean and tests the wrong type
        // rather than a bad number.
        const std::string option =
            std::string{R"({"id": "n", "name": "N", "type": "Number", "precision": )"} + c.text + "}";
        const Parsed parsed = parse_schema(options(option), &config);
        if (!c.expected) {
            EXPECT_EQ(parsed.error, ModOpenError::IncorrectConfigSchemaFieldType);
            EXPECT_EQ(parsed.detail, "precision");
            // A refused field leaves nothing to read back, so the lookup below is skipped.
            continue;
        }
        ASSERT_EQ(parsed.error, ModOpenError::Good);
        EXPECT_EQ(std::get<recomp::config::ConfigOptionNumber>(config.get_option_by_index(0).variant).precision,
                  *c.expected);
    }
}

// A relation may name an option later in the list; its matches stop at the
// first name the source does not have.
TEST_F(ModConfigSchema, RelationsDisableAndHideWhileTheSourceHoldsAMatch) {
    Config config{"Mod Config", "m"};
    // "shadows" and "detail" come before the options they refer to, so the relations can be
    // resolved only once the whole list is known. "high" finds the choice "High", value 1. Of the
    // hidden matches, "Max" gives 2, "Ultra" is unknown and ends the list, and "Low" is never
    // reached. One valid name is enough for the schema to be good.
    const Parsed parsed = parse_schema(
        options(R"({"id": "shadows", "name": "Shadows", "type": "Bool",
                    "disabled_from": {"id": "quality", "matches": ["high"]},
                    "hidden_from": {"id": "quality", "matches": ["Max", "Ultra", "Low"]}},
                   {"id": "detail", "name": "Detail", "type": "Bool",
                    "hidden_from": {"id": "fast", "matches": true}},)" +
                quality + "," + fast),
        &config);
    ASSERT_EQ(parsed.error, ModOpenError::Good) << parsed.detail;
    // Disabled and hidden states are asked for by index, so the indices are looked up once here.
    const size_t shadows = config.get_option_index("shadows");
    const size_t detail = config.get_option_index("detail");

    struct Step {
        const char* option;
        ConfigValue value;
        bool shadows_disabled;
        bool shadows_hidden;
        bool detail_hidden;
    };
    // The steps build on each other, since the Config is kept between them: during the two "fast"
    // steps quality is still Low, which is why "shadows" stays enabled and visible.
    const Step steps[] = {
        {"quality", uint32_t{1}, true, false, false}, // High
        {"quality", uint32_t{2}, false, true, false}, // Max
        {"quality", uint32_t{0}, false, false, false}, // Low: listed after Ultra, so not recorded
        {"fast", true, false, false, true},
        {"fast", false, false, false, false},
    };
    for (const Step& step : steps) {
        // Each step changes one option, yet all three states are checked, so that an effect on the
        // wrong option or one left over from the step before would show.
        config.set_option_value(step.option, step.value);
        EXPECT_EQ(config.is_option_disabled(shadows), step.shadows_disabled) << step.option;
        EXPECT_EQ(config.is_option_hidden(shadows), step.shadows_hidden) << step.option;
        EXPECT_EQ(config.is_option_hidden(detail), step.detail_hidden) << step.option;
    }
}


TEST_F(ModConfigSchema, StoredValuesLoadOnlyFromTheModsOwnFile) {
    struct Case {
        const char* what;
        std::string file;
        uint32_t quality;
        bool fast;
    };
    // An empty text means that no file is written. In the failing cases the expected 0 and false
    // are the starting values: a file that is refused leaves the config as it was and raises no
    // error here.
    const Case cases[] = {
        {"this mod", R"({"mod_id": "m", "storage": {"quality": "Max", "fast": true}})", 2, true},
        {"another mod", R"({"mod_id": "other", "storage": {"quality": "Max", "fast": true}})", 0, false},
        {"no storage", R"({"mod_id": "m", "quality": "Max"})", 0, false},
        {"storage not an object", R"({"mod_id": "m", "storage": ["Max"]})", 0, false},
        {"mod_id not a string", R"({"mod_id": 1, "storage": {"quality": "Max"}})", 0, false},
        {"not JSON", "{", 0, false},
        {"no file", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case has to go, or "no file" would read what "not JSON" left
        // behind. Removing a file that does not exist is no error.
        std::filesystem::remove(folder / "mod_config" / "m.json");
        if (!c.file.empty()) {
            test::write_text(folder / "mod_config" / "m.json", c.file);
        }
        // Built anew for each case, since values loaded by the first one would otherwise pass for
        // loaded values in the others.
        std::unique_ptr<Config> config = schema_config("m");
        parse_mod_config_storage("m", *config);
        EXPECT_EQ(config->get_option_value("quality"), ConfigValue{c.quality});
        EXPECT_EQ(config->get_option_value("fast"), ConfigValue{c.fast});
    }
}

// Mod ids have no character rules, but their files stay in "mod_config",
// and two ids never share a file.
TEST_F(ModConfigSchema, AnIdWithPathCharactersKeepsItsFileInTheFolder) {
    // JSON strings may hold a NUL, which would end the file name early.
    const std::string ids[] = {"../escape", "a/b", "a%2Fb", "..", ".", "back\\slash", "a", std::string("a\0b", 3)};
    // "a/b" and "a%2Fb" are both in the list because escaping the slash alone would give them the
    // same file name. The id with a NUL is built with its length, 3, as the plain constructor
    // would stop at the NUL and give a second "a".
    for (const std::string& id : ids) {
        std::unique_ptr<Config> config = schema_config(id);
        // 2 differs from the starting value 0, so reading it back below proves that the file was
        // found and accepted.
        config->set_option_value("quality", uint32_t{2});
        ASSERT_TRUE(config->save_config()) << id;
    }
    // Counts the files that were really written: the comparison adds 1 for each name ending in
    // .json. Two ids sharing a file, or one landing outside the folder, would make the count
    // smaller than the eight ids.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "mod_config")) {
        files += entry.path().extension() == ".json";
    }
    EXPECT_EQ(files, std::size(ids));
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.json"));
    // The slash of "../escape" is written as %2F, so the leading dots are just part of a file name
    // and no longer lead out of the folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "mod_config" / "..%2Fescape.json"));

    // A separate loop, run after every id has been saved. If two ids shared a file, the later save
    // would have replaced the "mod_id" in it, and loading for the earlier id would leave quality
    // at 0.
    for (const std::string& id : ids) {
        std::unique_ptr<Config> config = schema_config(id);
        parse_mod_config_storage(id, *config);
        EXPECT_EQ(config->get_option_value("quality"), ConfigValue{uint32_t{2}}) << id;
    }
}

} // namespace mod_config_schema_test
