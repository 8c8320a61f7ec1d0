// Resolving databases against pack files: explicit paths, automatic names,
// filters, and the records, preload paths and missing hashes it produces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "prism/packs/file_system.h"
#include "prism/packs/replacement_database.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace Prism;
using Op = ReplacementOperation;
using Shift = ReplacementShift;

// Keeps the database beside its results, because resolveOperations and resolveShifts are called
// later on that database with these paths. Copies are independent, so a test can change one and
// leave the first result as it was.
struct Resolution {
    ReplacementDatabase database;
    ReplacementResolvedPathMap paths;
    std::vector<uint64_t> missing;
    std::unordered_set<std::string> preload;
    bool ok = false;

    // The resolved file of a hash, or "" when it has none.
    std::string file(uint64_t hash) const {
        const auto found = paths.find(hash);
        return found == paths.end() ? "" : found->second.relativePath;
    }
};

// Starts from empty outputs each time, so nothing carries over between calls. The 7 is an
// arbitrary database index that must come back in every record. JSON that does not parse throws
// and fails the test.
Resolution resolve(const FileSystem& pack, const std::string& json, bool onlyFirstExtension = false) {
    Resolution r;
    r.database = nlohmann::json::parse(json).get<ReplacementDatabase>();
    r.ok = r.database.resolvePaths(pack, 7, r.paths, onlyFirstExtension, &r.missing, &r.preload);
    return r;
}

class ReplacementPaths : public testing::Test {
protected:
    void SetUp() override {
        // Each group of names serves one rule: a .dds and .png pair for preference, photo.jpg.dds
        // beside photo.dds to show that .jpg is not cut, hash names in mixed case, and names with
        // "#" for the rice rule. The name with a colon needs a file system that permits one.
        for (const char* file : {"both.dds", "both.png", "onlypng.png", "sub/noext.png", "photo.jpg.dds", "photo.dds",
                                 "00000000000000AB.DDS", "00000000000000cd.v5.png", "00000000000000ef.txt",
                                 "GAME#name_with#and_x_all.png", "GAME#nounderscore.png", "a_b#c.png",
                                 "0000000000000012.dds:x",
                                 "ui/icon.dds", "else.dds", "else2.png", "dup1.png", "dup2.png"}) {
            // The parent folders sub and ui are not created anywhere else, and writing a file does
            // not depend on the pack object.
            fs::create_directories((root / file).parent_path());
            test::write_text(root / file, "x");
        }
        // Lies beside the pack folder, so "../secret.png" names a file that really exists and is
        // rejected for its location, not for being absent.
        test::write_text(folder / "secret.png", "outside");
    }

    // The order of these members matters. Each one is initialised from the one before it, and
    // destruction runs backwards, so the pack is released before its folder goes away.
    test::TempFolder folder;
    fs::path root = folder / "pack";
    // The pack is opened on a still empty folder, before SetUp writes the files. Look-ups must
    // therefore see files added after creation.
    std::unique_ptr<FileSystemDirectory> pack = [this] {
        fs::create_directories(root);
        return FileSystemDirectory::create(root);
    }();
};

TEST_F(ReplacementPaths, ExplicitPathsPreferDdsAndStayInsideThePack) {
    // A known extension is cut in any case, then .dds is tried before .png. So "both.png" finds
    // both.dds, and "onlypng.DDS" falls through to onlypng.png. In "photo.jpg" nothing is cut,
    // which leads to photo.jpg.dds and not photo.dds. Backslashes count as slashes.
    const Resolution r = resolve(*pack, R"({"textures": [
        {"path": "both.png", "hashes": {"prism": "1"}},
        {"path": "onlypng.DDS", "hashes": {"prism": "2"}},
        {"path": "sub\\noext", "hashes": {"prism": "3"}},
        {"path": "photo.jpg", "hashes": {"prism": "4"}},
        {"path": "missing.png", "hashes": {"prism": "5"}},
        {"path": "../secret.png", "hashes": {"prism": "6"}},
        {"path": "dup1.png", "hashes": {"prism": "7"}},
        {"path": "dup2.png", "hashes": {"prism": "0x07"}}]})");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.file(1), "both.dds");
    EXPECT_EQ(r.file(2), "onlypng.png");
    EXPECT_EQ(r.file(3), "sub/noext.png");
    EXPECT_EQ(r.file(4), "photo.jpg.dds");
    EXPECT_EQ(r.file(5), "");
    EXPECT_EQ(r.file(6), "");
    EXPECT_EQ(r.file(7), "dup1.png"); // the first entry of a hash wins
    // Missing hashes come in entry order. The second entry for hash 7 is not listed, because that
    // hash already has a file.
    EXPECT_EQ(r.missing, (std::vector<uint64_t>{5, 6}));
    EXPECT_EQ(r.paths.at(1).databaseIndex, 7u);
    EXPECT_EQ(r.paths.at(1).hash, 1u);

    // With the last argument true only .dds is tried. Hash 2 exists as .png alone, so it gets no
    // file, and it is not reported as missing either.
    const Resolution first = resolve(*pack, R"({"textures": [
        {"path": "both", "hashes": {"prism": "1"}}, {"path": "onlypng", "hashes": {"prism": "2"}}]})", true);
    EXPECT_EQ(first.file(1), "both.dds");
    EXPECT_EQ(first.file(2), "");
    EXPECT_TRUE(first.missing.empty());
}

TEST_F(ReplacementPaths, AutomaticNamesFollowTheirCaseRules) {
    struct Case {
        const char* json;
        uint64_t hash;
        const char* file;
    };
    // By default the hash text as written is compared with the lower-cased file name up to its
    // first dot, so "ab" finds AB.DDS while "AB" or "0xab" finds nothing. An explicit path
    // switches automatic naming off, even if its file is absent. The rice key is the part between
    // the first "#" and the last "_", in exact case: GAME#name_with#and_x_all.png gives
    // name_with#and_x. Without an underscore after the "#" there is no key, and an empty rice text
    // does not fall back to the prism name.
    const Case cases[] = {
        {R"({"textures": [{"hashes": {"prism": "00000000000000ab"}}]})", 0xab, "00000000000000AB.DDS"},
        {R"({"textures": [{"hashes": {"prism": "00000000000000AB"}}]})", 0xab, ""},
        {R"({"textures": [{"hashes": {"prism": "00000000000000cd"}}]})", 0xcd, "00000000000000cd.v5.png"},
        {R"({"textures": [{"hashes": {"prism": "00000000000000ef"}}]})", 0xef, ""},
        // The extension is read from the name cut at its first ":".
        {R"({"textures": [{"hashes": {"prism": "0000000000000012"}}]})", 0x12, "0000000000000012.dds:x"},
        {R"({"textures": [{"hashes": {"prism": "0xab"}}]})", 0xab, ""},
        {R"({"textures": [{"path": "nothing", "hashes": {"prism": "00000000000000ab"}}]})", 0xab, ""},
        {R"({"configuration": {"autoPath": "rice"},
             "textures": [{"hashes": {"prism": "1", "rice": "name_with#and_x"}}]})", 1, "GAME#name_with#and_x_all.png"},
        {R"({"configuration": {"autoPath": "rice"},
             "textures": [{"hashes": {"prism": "1", "rice": "NAME_WITH#AND_X"}}]})", 1, ""},
        {R"({"configuration": {"autoPath": "rice"}, "textures": [{"hashes": {"prism": "1", "rice": "nounderscore"}}]})", 1, ""},
        {R"({"configuration": {"autoPath": "rice"}, "textures": [{"hashes": {"prism": "1", "rice": "c"}}]})", 1, ""},
        {R"({"configuration": {"autoPath": "rice"}, "textures": [{"hashes": {"prism": "00000000000000ab"}}]})", 0xab, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(*pack, c.json).file(c.hash), c.file) << c.json;
}

TEST_F(ReplacementPaths, OnlyAutoConsultsDefaultsAndFiltersAndTheLastMatchWins) {
    // Filters are matched against the resolved name, extension included: the entry "else" becomes
    // else.dds and so meets "*.dds". The file ui/icon.dds meets both operation filters, and the
    // later one makes it Stall. Nothing matches else2.png, which takes the defaults.
    const Resolution r = resolve(*pack, R"({
        "configuration": {"defaultOperation": "stream", "defaultShift": "none"},
        "operationFilters": [{"wildcard": "*.dds", "operation": "preload"}, {"wildcard": "ui/*", "operation": "stall"}],
        "shiftFilters": [{"wildcard": "ui\\*", "shift": "half"}],
        "textures": [{"path": "ui/icon", "hashes": {"prism": "1"}},
                     {"path": "else", "hashes": {"prism": "2"}},
                     {"path": "else2", "hashes": {"prism": "3"}},
                     {"path": "both", "hashes": {"prism": "4"}, "operation": "stall", "shift": "half"},
                     {"path": "onlypng", "hashes": {"prism": "5"}, "operation": "preload"}]})");
    // Each record holds the value in effect and the value as the entry gave it. The second must
    // stay Auto where the entry said nothing, since later re-resolution starts from it.
    struct Case {
        uint64_t hash;
        Op operation, databaseOperation;
        Shift shift, databaseShift;
    };
    const Case cases[] = {
        {1, Op::Stall, Op::Auto, Shift::Half, Shift::Auto},
        {2, Op::Preload, Op::Auto, Shift::None, Shift::Auto},
        {3, Op::Stream, Op::Auto, Shift::None, Shift::Auto},
        {4, Op::Stall, Op::Stall, Shift::Half, Shift::Half},
        {5, Op::Preload, Op::Preload, Shift::None, Shift::Auto},
    };
    for (const Case& c : cases) {
        const ReplacementResolvedPath& p = r.paths.at(c.hash);
        EXPECT_EQ(p.operation, c.operation) << c.hash;
        EXPECT_EQ(p.databaseOperation, c.databaseOperation) << c.hash;
        EXPECT_EQ(p.shift, c.shift) << c.hash;
        EXPECT_EQ(p.databaseShift, c.databaseShift) << c.hash;
    }
    // The set follows the operation in effect: else.dds enters through a filter, onlypng.png
    // through its own entry. It holds resolved file names, not hashes.
    EXPECT_EQ(r.preload, (std::unordered_set<std::string>{"else.dds", "onlypng.png"}));

    // Re-resolution after the default changes keeps the preload set as it was.
    Resolution again = r;
    again.database.configuration.defaultOperation = Op::Stall;
    again.database.operationFilters.clear();
    // Works on the existing records without searching the pack again. Hash 2 was Auto in the
    // database and moves to the new default, Stall; hash 5 named Preload itself and keeps it.
    again.database.resolveOperations(again.paths);
    EXPECT_EQ(again.paths.at(2).operation, Op::Stall);
    EXPECT_EQ(again.paths.at(5).operation, Op::Preload);
    again.database.configuration.defaultShift = Shift::Half;
    again.database.shiftFilters.clear();
    again.database.resolveShifts(again.paths);
    EXPECT_EQ(again.paths.at(2).shift, Shift::Half);
}

TEST_F(ReplacementPaths, ArchivePacksResolveTheSameWayAndRefuseClimbingPaths) {
    // The archive holds secret.png outside the pack/ folder, the counterpart of the file beside
    // the directory pack.
    const test::Bytes zip = test::zip_archive({{.name = "pack/both.dds"}, {.name = "pack/both.png"},
                                               {.name = "pack/00000000000000AB.DDS"}, {.name = "secret.png"}});
    test::write_text(folder / "pack.rtz", std::string(zip.begin(), zip.end()));
    // The second argument makes pack/ the root, so paths inside the archive are given and returned
    // without that prefix.
    const auto archive = FileSystemZip::create(folder / "pack.rtz", "pack");
    ASSERT_TRUE(archive);
    const Resolution r = resolve(*archive, R"({"textures": [
        {"path": "both.png", "hashes": {"prism": "1"}}, {"path": "../secret.png", "hashes": {"prism": "2"}},
        {"hashes": {"prism": "00000000000000ab"}}]})");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.file(1), "both.dds");
    EXPECT_EQ(r.file(2), "");
    EXPECT_EQ(r.file(0xab), "00000000000000AB.DDS");
}

TEST_F(ReplacementPaths, AFailingFolderFailsTheResolution) {
    // A link that points to itself cannot be followed, so walking the folder hits an error. The
    // resolution must then fail as a whole, although both.dds is present.
    fs::create_symlink("loop", root / "loop");
    testing::internal::CaptureStderr();
    const Resolution r = resolve(*pack, R"({"textures": [{"path": "both", "hashes": {"prism": "1"}}]})");
    // Ends the capture and drops the text; only the result matters here.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(r.ok);
}

TEST(ReplacementPathsWildcards, StarAndQuestionMarkOverWholeTexts) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A pattern must cover the whole text, in exact case. "?" takes exactly one character; "*"
    // takes any number, including none, and crosses slashes. The row "abab" with "*ab" needs
    // backtracking: stopping at the first "ab" would leave two characters over and wrongly fail.
    const Case cases[] = {
        {"", "*", true},          {"a/b/c.png", "*", true},    {"", "?", false},       {"a", "?", true},
        {"ab", "?", false},       {"ab", "a*b", true},         {"axxb", "a*b", true},  {"axxbc", "a*b", false},
        {"abc", "A*", false},     {"ui/x.dds", "ui/*", true},  {"x/ui/y", "ui/*", false}, {"a.dds", "*.dds", true},
        {"a.DDS", "*.dds", false}, {"abab", "*ab", true},      {"", "", true},         {"a", "", false},
        {"ab", "**b", true},      {"aXbYc", "a?b?c", true},    {"aXbYcZ", "a*c", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

TEST(ReplacementPathsExtensions, KnownExtensionsAreCutInAnyCase) {
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/b.PNG"), "a/b");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/b.dDs"), "a/b");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension("a/b.jpg"), "a/b.jpg");
    EXPECT_EQ(ReplacementDatabase::removeKnownExtension(".png"), "");
    // Unlike the cutting above, this check is case-sensitive and expects the dot, so an extension
    // has to be lower-cased before it is passed in.
    EXPECT_TRUE(ReplacementDatabase::isExtensionKnown(".dds"));
    EXPECT_FALSE(ReplacementDatabase::isExtensionKnown(".DDS"));
}

} // namespace
