// The pack database: reading defaults, wrong types, hash texts, the entry
// operations and the written form (against a golden file).
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "prism/packs/replacement_database.h"
#include "support/temp_folder.h"

namespace {

using namespace Prism;
using Op = ReplacementOperation;
using Shift = ReplacementShift;

// The golden file test, the only user here, appends names that start with a slash, so the folder
// needs no trailing one.
const std::string data_folder = TEXTURES_TEST_DATA;

// Goes straight through nlohmann, so malformed text or a wrong type throws and fails the running
// test. Use it for texts that must be accepted; refusals are tested through
// parseReplacementDatabase, which returns an empty optional instead.
ReplacementDatabase read(const std::string& text) { return nlohmann::json::parse(text).get<ReplacementDatabase>(); }

// EXPECT_TRUE is used because the ASSERT macros only work in functions returning void. After a
// failure the partial text is still returned, and the caller goes on with it.
std::string written(const ReplacementDatabase& database) {
    std::ostringstream out;
    EXPECT_TRUE(database.writeJson(out));
    return out.str();
}

// The hash is passed as text, so a test can spell one value in several ways, such as "cd" and
// "00cd". Operation, shift and the rice text keep the defaults of the struct.
ReplacementTexture entry(const std::string& prism, const std::string& path = "") {
    ReplacementTexture t;
    t.path = path;
    t.hashes.prism = prism;
    return t;
}

TEST(ReplacementDatabaseRead, ConfigurationDefaultsDependOnWhatIsThere) {
    struct Case {
        const char* json;
        ReplacementAutoPath autoPath;
        Op operation;
        Shift shift;
        uint32_t hashVersion;
    };
    const auto P = ReplacementAutoPath::Prism, R = ReplacementAutoPath::Rice;
    // A missing key and an unrecognised value are different cases. A missing defaultOperation
    // gives Stream, but "STREAM", 1 and null all give Preload, since names are matched in exact
    // case. A missing defaultShift follows the version: 3 gives Half, while 2 or no version gives
    // None. An unrecognised shift such as "Half" gives None too. With no configuration object at
    // all, the first row, the defaults are Half and hash version 5 rather than None and 1.
    const Case cases[] = {
        {R"({})", P, Op::Stream, Shift::Half, 5},
        {R"({"configuration": {}})", P, Op::Stream, Shift::None, 1},
        {R"({"configuration": {"configurationVersion": 2}})", P, Op::Stream, Shift::None, 1},
        {R"({"configuration": {"configurationVersion": 3}})", P, Op::Stream, Shift::Half, 1},
        {R"({"configuration": {"configurationVersion": 2, "defaultShift": "half"}})", P, Op::Stream, Shift::Half, 1},
        {R"({"configuration": {"defaultOperation": "STREAM"}})", P, Op::Preload, Shift::None, 1},
        {R"({"configuration": {"defaultOperation": 1}})", P, Op::Preload, Shift::None, 1},
        {R"({"configuration": {"defaultOperation": null, "defaultShift": "auto"}})", P, Op::Preload, Shift::Auto, 1},
        {R"({"configuration": {"defaultOperation": "stall", "hashVersion": 6}})", P, Op::Stall, Shift::None, 6},
        {R"({"configuration": {"autoPath": "RICE"}})", P, Op::Stream, Shift::None, 1},
        {R"({"configuration": {"autoPath": "rice", "defaultShift": "Half"}})", R, Op::Stream, Shift::None, 1},
    };
    for (const Case& c : cases) {
        const ReplacementDatabase db = read(c.json);
        EXPECT_EQ(db.configuration.autoPath, c.autoPath) << c.json;
        EXPECT_EQ(db.configuration.defaultOperation, c.operation) << c.json;
        EXPECT_EQ(db.configuration.defaultShift, c.shift) << c.json;
        EXPECT_EQ(db.configuration.hashVersion, c.hashVersion) << c.json;
        // The version found in the text only steers the defaults while reading. The row that holds
        // 2 also ends up with 3 here.
        EXPECT_EQ(db.configuration.configurationVersion, 3u) << c.json;
    }
}

TEST(ReplacementDatabaseRead, EntriesAndFiltersTakeTheirDefaults) {
    // The first entry has both hash keys, and "prism" wins over "prismv1"; the second has only
    // "prismv1", which then stands in for it. The raw string keeps its backslashes, so JSON itself
    // decodes x\\y.png to a single backslash.
    const ReplacementDatabase db = read(R"({
        "textures": [{"hashes": {"prismv1": "aa", "prism": "bb"}}, {"hashes": {"prismv1": "cc"}, "path": "x\\y.png"},
                     {}, {"operation": "preload", "shift": "none", "hashes": {"rice": "r"}}],
        "operationFilters": [{"wildcard": "a\\b\\*"}, {}],
        "shiftFilters": [{"shift": "none"}, {"wildcard": "*"}]})");
    ASSERT_EQ(db.textures.size(), 4u);
    EXPECT_EQ(db.textures[0].hashes.prism, "bb");
    EXPECT_EQ(db.textures[1].hashes.prism, "cc");
    EXPECT_EQ(db.textures[1].path, "x\\y.png"); // paths are kept as written
    // An empty object is a valid entry. It stays in textures with Auto for both values, which
    // leaves the choice to the filters and defaults when paths are resolved.
    EXPECT_EQ(db.textures[2].operation, Op::Auto);
    EXPECT_EQ(db.textures[2].shift, Shift::Auto);
    EXPECT_EQ(db.textures[3].operation, Op::Preload);
    EXPECT_EQ(db.textures[3].hashes.rice, "r");
    ASSERT_EQ(db.operationFilters.size(), 2u);
    EXPECT_EQ(db.operationFilters[0].wildcard, "a/b/*");
    // A filter without a value gets a concrete one, Stream here and Half for the shift below, not
    // Auto as an entry does.
    EXPECT_EQ(db.operationFilters[0].operation, Op::Stream);
    EXPECT_EQ(db.operationFilters[1].wildcard, "");
    ASSERT_EQ(db.shiftFilters.size(), 2u);
    EXPECT_EQ(db.shiftFilters[0].shift, Shift::None);
    EXPECT_EQ(db.shiftFilters[1].shift, Shift::Half);
    // Entries without a "prism" text are not in the map.
    EXPECT_EQ(db.hashIndexMap.size(), 2u);
}

TEST(ReplacementDatabaseRead, WrongTypesAreRefusedWithTheLibrarysMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The type messages are nlohmann's own wording, so a library upgrade that rewords them shows
    // up here. The last three rows are not valid JSON: a trailing comment, an unclosed array and
    // an empty text. They fail in the parser, before any field is looked at.
    const Case cases[] = {
        {R"({"textures": {}})", "type must be array, but is object"},
        {R"({"textures": "a.png"})", "type must be array, but is string"},
        {R"({"textures": ["a.png"]})", "type must be object, but is string"},
        {R"({"textures": [{"path": 5}]})", "type must be string, but is number"},
        {R"({"textures": [{"hashes": []}]})", "type must be object, but is array"},
        {R"({"configuration": {"hashVersion": "5"}})", "type must be number, but is string"},
        {R"({"configuration": []})", "type must be object, but is array"},
        {R"({"extraFiles": [1]})", "type must be string, but is number"},
        {R"([])", "type must be object, but is array"},
        {R"({"textures": []} // comment)", "parse_error"},
        {R"({"textures": [)", "parse_error"},
        {"", "parse_error"},
    };
    for (const Case& c : cases) {
        // GoogleTest allows one stderr capture at a time, so each must be ended by
        // GetCapturedStderr before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(parseReplacementDatabase(c.text)) << c.text;
        const std::string line = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(line.starts_with("JSON parsing error: ")) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << c.text << " gave " << line;
        // The quiet reader (the fuzz target's) gives the same text and prints nothing.
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readReplacementDatabase(c.text, error));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Ties the two readers together: the printed line is exactly the prefix, the quiet
        // reader's text and one newline.
        EXPECT_EQ("JSON parsing error: " + error + "\n", line);
    }
    // Unknown keys are ignored, both at the top level and inside an entry, so a database with
    // extra fields still loads.
    EXPECT_TRUE(parseReplacementDatabase(R"({"unknown": [1, 2], "textures": [{"extra": {}}]})"));
}

// Either version is a whole number from 0 to 2^32 - 1; anything else
// refuses the whole database with the key and the number.
TEST(ReplacementDatabaseRead, VersionsAreWholeNumbersInRange) {
    struct Case {
        const char* value;
        std::optional<uint32_t> read; // none: refused
    };
    // The accepted rows include floats with a whole value, negative zero, and true, which nlohmann
    // converts to 1. The refused rows sit where a plain cast would go wrong: 4294967296 is one
    // past the limit and would wrap to 0, while -1 and 18446744073709551615 would both wrap to
    // 4294967295.
    const Case cases[] = {
        {"5", 5u},
        {"5.0", 5u},
        {"-0.0", 0u},
        {"4294967295", 4294967295u},
        {"4294967295.0", 4294967295u},
        {"true", 1u},
        {"1e10", std::nullopt},
        {"-1.0", std::nullopt},
        {"-1", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"2.5", std::nullopt},
        {"4294967296", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"\"5\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const char* key : {"hashVersion", "configurationVersion"}) {
        for (const Case& c : cases) {
            // The raw string ends just after the quote that opens the key. Key hashVersion with
            // value 5.0 gives {"configuration": {"hashVersion": 5.0}}.
            const std::string text = std::string(R"({"configuration": {")") + key + "\": " + c.value + "}}";
            SCOPED_TRACE(text);
            testing::internal::CaptureStderr();
            const std::optional<ReplacementDatabase> db = parseReplacementDatabase(text);
            const std::string line = testing::internal::GetCapturedStderr();
            EXPECT_EQ(db.has_value(), c.read.has_value());
            // Only hashVersion can be compared with the row, because configurationVersion reads
            // back as 3 whatever the text held.
            if (c.read && db && std::string_view(key) == "hashVersion") {
                EXPECT_EQ(db->configuration.hashVersion, *c.read);
            }
            if (c.read) continue;
            EXPECT_TRUE(line.starts_with("JSON parsing error: ")) << line;
            // The first character tells the two kinds of refusal apart. A quoted text or null
            // fails on its type with the library's message; a number out of range, or not whole,
            // is reported with its key.
            const bool number = c.value[0] != '"' && c.value[0] != 'n';
            const std::string reason = number ? std::string("\"") + key + "\": " : "type must be number";
            EXPECT_NE(line.find(reason), std::string::npos) << line;
            if (number) {
                EXPECT_NE(line.find("is not a whole number from 0 to 4294967295"), std::string::npos) << line;
            }
        }
    }
    // A configuration version read whole still steers the default shift.
    EXPECT_EQ(read(R"({"configuration": {"configurationVersion": 2.0}})").configuration.defaultShift, Shift::None);
    EXPECT_EQ(read(R"({"configuration": {"configurationVersion": 3.0}})").configuration.defaultShift, Shift::Half);
}

TEST(ReplacementDatabaseHashes, HashTextsReadAsStrtoullAndWriteAs16Digits) {
    struct Case {
        const char* text;
        uint64_t value;
    };
    // Parsing is base 16 with strtoull's leniency: leading space and 0x are skipped, and reading
    // stops at the first other character, so "12g4" gives 0x12. Text without digits gives 0, which
    // cannot be told from a real hash of 0. Seventeen digits overflow and saturate at the largest
    // value instead of wrapping.
    const Case cases[] = {
        {"0x00000000deadbeef", 0xdeadbeef}, {"00000000DEADBEEF", 0xdeadbeef}, {"deadbeef", 0xdeadbeef},
        {" 0XdeadBEEF", 0xdeadbeef},        {"12g4", 0x12},                    {"", 0},
        {"zz", 0},                          {"1ffffffffffffffff", std::numeric_limits<uint64_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplacementDatabase::stringToHash(c.text), c.value) << c.text;
    // The written form has no 0x and is padded with zeros to 16 lower-case digits.
    EXPECT_EQ(ReplacementDatabase::hashToString(0xdeadbeef), "00000000deadbeef");
    EXPECT_EQ(ReplacementDatabase::hashToString(~0ull), "ffffffffffffffff");
}

TEST(ReplacementDatabaseEntries, OneEntryPerHashValue) {
    // "0xAB" and "00ab" are the same value, and the map is keyed by value, so the later entry
    // takes the place of the earlier one in look-ups. Both stay in textures.
    ReplacementDatabase db = read(R"({"textures": [
        {"path": "first", "hashes": {"prism": "0xAB"}}, {"path": "second", "hashes": {"prism": "00ab"}},
        {"path": "unnamed"}]})");
    EXPECT_EQ(db.getReplacement(0xab).path, "second");
    EXPECT_EQ(db.getReplacement("AB").path, "second");
    // An unknown hash yields a default entry, not an error, so callers must check its fields to
    // notice a miss.
    EXPECT_EQ(db.getReplacement(0x1234).path, "");
    EXPECT_EQ(db.getReplacement(0x1234).operation, Op::Auto);

    // The result is the index of the entry. The value 0xab is mapped to index 1, so that slot is
    // overwritten and the list keeps its size; index 0, the hidden duplicate, is untouched. The
    // new hash below is appended at index 3.
    EXPECT_EQ(db.addReplacement(entry("ab", "third")), 1u);
    EXPECT_EQ(db.textures.size(), 3u);
    EXPECT_EQ(db.textures[0].path, "first");
    EXPECT_EQ(db.getReplacement(0xab).path, "third");
    EXPECT_EQ(db.addReplacement(entry("cd", "new")), 3u);
    EXPECT_EQ(db.getReplacement(0xcd).path, "new");

    db.updateReplacement("00cd", entry("cd", "same hash"));
    EXPECT_EQ(db.getReplacement(0xcd).path, "same hash");
    // Giving an entry another hash must drop the old key and map the new one to the same slot,
    // index 3. A leftover key would still find the entry under 0xcd.
    db.updateReplacement("cd", entry("ef", "moved"));
    EXPECT_EQ(db.getReplacement(0xcd).path, "");
    EXPECT_EQ(db.getReplacement(0xef).path, "moved");
    EXPECT_EQ(db.textures[3].path, "moved");
    // Updating a hash that is not in the map does nothing; it does not add the entry.
    db.updateReplacement("99", entry("99", "nothing"));
    EXPECT_EQ(db.textures.size(), 4u);
    EXPECT_EQ(db.getReplacement(0x99).path, "");
}

TEST(ReplacementDatabaseWrite, WritesTheGoldenFileAndReadsItBack) {
    const std::string source = test::read_text(data_folder + "/pack_database.json");
    const std::string golden = test::read_text(data_folder + "/pack_database.written.json");
    // Stops on an empty text, so that a data file that could not be read is reported as such
    // rather than as a parsing or comparison failure.
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(golden.empty());
    const std::optional<ReplacementDatabase> db = parseReplacementDatabase(source);
    ASSERT_TRUE(db);
    EXPECT_EQ(written(*db), golden);
    const std::optional<ReplacementDatabase> again = parseReplacementDatabase(golden);
    ASSERT_TRUE(again);
    // The golden text must survive a round trip unchanged: reading it and writing it again gives
    // the same bytes.
    EXPECT_EQ(written(*again), golden);
}

TEST(ReplacementDatabaseWrite, AutoValuesAndEmptyTextsAreWrittenAsTheFormatWants) {
    const ReplacementDatabase db = read(R"({"configuration": {},
        "textures": [{"hashes": {"prismv1": "1"}, "operation": "auto", "shift": "auto"}]})");
    const nlohmann::json j = nlohmann::json::parse(written(db));
    // The version is written as 3 although the source had none, so the shift has to be written out
    // as well. Without "defaultShift": "none", reading this output back would give Half.
    EXPECT_EQ(j["configuration"]["configurationVersion"], 3);
    EXPECT_EQ(j["configuration"]["defaultShift"], "none");
    EXPECT_EQ(j["configuration"]["hashVersion"], 1);
    // Auto is expressed by leaving the key out of the entry, whereas an empty path or hash is
    // written as "". The hash read from "prismv1" comes out under "prism".
    EXPECT_EQ(j["textures"][0], nlohmann::json::parse(R"({"path": "", "hashes": {"prism": "1", "rice": ""}})"));

    ReplacementDatabase outside;
    // A value outside the enum is written as "preload", the same fallback that reading uses for an
    // unrecognised operation.
    outside.configuration.defaultOperation = static_cast<Op>(17);
    EXPECT_EQ(nlohmann::json::parse(written(outside))["configuration"]["defaultOperation"], "preload");
}

TEST(ReplacementDatabaseWrite, FailuresAreReportedNotHidden) {
    ReplacementDatabase db;
    // The byte 0xff cannot occur in UTF-8, so nlohmann throws while dumping; writeJson has to turn
    // that into a message and a false result. The entry is pushed without touching the map, which
    // is enough because writing works from textures.
    db.textures.push_back(entry("1", "bad\xff.png"));
    std::ostringstream out;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.writeJson(out));
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("JSON writing error: "));

    // The stream is already in a failed state because its folder does not exist. The JSON itself
    // is fine, so false can only come from checking the stream.
    std::ofstream unopened("/nonexistent-folder/prism.json");
    EXPECT_FALSE(ReplacementDatabase().writeJson(unopened));
}

} // namespace
