// prism-pack run as its own process on folder and archive packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "low_mip_writer.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

using test::ToolRun;

ToolRun run_tool(const test::TempFolder& folder, const std::vector<std::string>& arguments) {
    return test::run_tool(folder, PRISM_PACK_TOOL, arguments);
}

// The first bytes of a DXT1 file: its header, 256 x 256 with 9 levels.
std::string dxt1_header() {
    // A DDS file starts with a 4-byte magic and a 124-byte header, 128 bytes together. The offsets
    // below count from the magic: height at 12, width at 16, mip count at 28, pixel format flags
    // at 80 and the format code at 84. The flag 0x4 says that the code is valid. Nine levels take
    // 256 down to 1.
    std::string h(128, '\0');
    auto put = [&](size_t at, uint32_t v) { std::memcpy(h.data() + at, &v, 4); };
    std::memcpy(h.data(), "DDS ", 4);
    put(12, 256);
    put(16, 256);
    put(28, 9);
    put(80, 0x4);
    std::memcpy(h.data() + 84, "DXT1", 4);
    // The tail is filler. The first level alone would need 64 x 64 blocks of 8 bytes, 32768 bytes,
    // so this file serves tests that need its header and not its pixels.
    return h + std::string(64, 'x');
}

// In the raw string the two backslashes are JSON's escape for one, so the path read is tex\a.png.
// The second entry has no extension, and no test here writes a file for the third.
const char* const database = R"({"configuration": {"defaultOperation": "stall", "hashVersion": 4},
    "textures": [{"path": "tex\\a.png", "hashes": {"prism": "aa"}}, {"path": "b", "hashes": {"prism": "bb"}},
                 {"path": "gone", "hashes": {"prism": "cc"}}], "extraFiles": ["notes.txt"]})";

// The first entry asks for a.png but resolves to a.dds, even in the folder pack, where both exist.
// autoPath and defaultShift are not in the database text, so the listing shows the values filled
// in for them.
const char* const expected_listing =
    "configuration: autoPath prism, defaultOperation stall, defaultShift none, hashVersion 4\n"
    "textures: 3, extraFiles: 1\n"
    "00000000000000aa: tex/a.dds (format 71, 256x256, 9 mips)\n"
    "00000000000000bb: b.png\n"
    "00000000000000cc: no replacement\n";

TEST(PrismPackTool, DescribesFolderAndArchivePacksAlike) {
    test::TempFolder folder;
    const fs::path pack = folder / "pack";
    fs::create_directories(pack / "tex");
    test::write_text(pack / "prism.json", database);
    test::write_text(pack / "tex" / "a.dds", dxt1_header());
    test::write_text(pack / "tex" / "a.png", "png");
    test::write_text(pack / "b.png", "png");

    // A hash may be given with a 0x prefix and in capitals: "0xBB" must list the same line as "bb"
    // does for the archive.
    const ToolRun from_folder = run_tool(folder, {pack.string(), "aa", "0xBB", "cc"});
    EXPECT_EQ(from_folder.status, 0) << from_folder.err;
    EXPECT_EQ(from_folder.out, expected_listing);

    const std::string header = dxt1_header();
    // The entries are packed differently on purpose of coverage: zip method 8 is deflate, 93 is
    // Zstandard, and b.png keeps the writer's default. The listing must not depend on it.
    const test::Bytes zip = test::zip_archive(
        {{.name = "prism.json", .data = test::Bytes(database, database + std::strlen(database)), .method = 8},
         {.name = "tex/a.dds", .data = test::Bytes(header.begin(), header.end()), .method = 93},
         {.name = "b.png", .data = {1, 2, 3}}});
    test::write_text(folder / "pack.rtz", std::string(zip.begin(), zip.end()));
    const ToolRun from_archive = run_tool(folder, {(folder / "pack.rtz").string(), "aa", "bb", "cc"});
    EXPECT_EQ(from_archive.status, 0) << from_archive.err;
    EXPECT_EQ(from_archive.out, expected_listing);

}

// A pack the program would refuse as a mod is refused here with the mods
// menu's own reason, and the tool ends in failure.
TEST(PrismPackTool, APackTheProgramRefusesGetsTheProgramsReason) {
    test::TempFolder folder;
    fs::create_directories(folder / "none");
    fs::create_directories(folder / "empty");
    test::write_text(folder / "empty" / "prism.json", "");
    fs::create_directories(folder / "list");
    test::write_text(folder / "list" / "prism.json", "[]");
    fs::create_directories(folder / "broken");
    // The closing brace is the 15th character of this text, right after the bracket at 14, which
    // gives the column in the expected reason.
    test::write_text(folder / "broken" / "prism.json", "{\"textures\": [}");
    const test::Bytes zip = test::zip_archive({{.name = "b.png", .data = {1, 2, 3}}});
    test::write_text(folder / "none.rtz", std::string(zip.begin(), zip.end()));
    struct Case {
        fs::path pack;
        std::string reason;
    } cases[] = {
        {folder / "none", "Texture pack is missing a prism.json"},
        {folder / "none.rtz", "Texture pack is missing a prism.json"},
        {folder / "empty", "Texture pack's content file is unusable (prism.json: is empty)"},
        {folder / "list", "Texture pack's content file is unusable (prism.json: is not a JSON object)"},
        {folder / "broken", "prism.json is not valid JSON at line 1, column 15: '}' stands where a value belongs."},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(folder, {c.pack.string(), "aa"});
        EXPECT_EQ(r.status, 1) << c.pack;
        EXPECT_EQ(r.err, "prism-pack: " + c.pack.string() + ": " + c.reason + "\n");
        // Nothing may be listed before the refusal, so standard output has to be empty.
        EXPECT_EQ(r.out, "") << c.pack;
    }
}

TEST(PrismPackTool, BadPacksPrintTheirLineAndFail) {
    test::TempFolder folder;
    // Ten bytes are fewer than the 22 that the smallest zip end record takes, so no directory can
    // be found.
    test::write_text(folder / "ten.rtz", "0123456789");
    fs::create_directories(folder / "bad");
    test::write_text(folder / "bad" / "prism.json", R"({"textures": {}})");
    fs::create_directories(folder / "loops");
    test::write_text(folder / "loops" / "prism.json", "{}");
    // The link points to its own name, so following it never reaches a file. The folder's
    // prism.json is valid, which leaves the walk over the folder as the part that fails.
    fs::create_symlink("loop", folder / "loops" / "loop");
    struct Case {
        fs::path path;
        std::string line;
    };
    const Case cases[] = {
        {folder / "missing", "prism-pack: " + (folder / "missing").string() + " does not exist.\n"},
        {folder / "ten.rtz",
         "prism-pack: " + (folder / "ten.rtz").string() + " is not a pack archive (no zip directory can be read in it).\n"},
        {folder / "bad",
         "prism-pack: " + (folder / "bad").string() +
             ": Texture pack's content file is unusable (prism.json: type must be array, but is object)\n"},
        {folder / "loops", "Failed to read the pack folder at " + (folder / "loops" / "loop").string()},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(folder, {c.path.string(), "aa"});
        EXPECT_EQ(r.status, 1) << c.path;
        // Only the start is compared because the expected text for the link loop stops at the
        // path, before the rest of its line. The newline count below then makes sure that one line
        // was printed and no more.
        EXPECT_TRUE(r.err.starts_with(c.line)) << c.path << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Missing arguments end with status 2, which sets wrong usage apart from the 1 of a bad pack.
    EXPECT_EQ(run_tool(folder, {}).status, 2);
}

// --load: the packs through the texture cache on the first device.
TEST(PrismPackTool, LoadsPacksThroughTheTextureCache) {
    test::TempFolder folder;
    fs::create_directories(folder / "a" / "tex");
    test::write_text(folder / "a" / "prism.json", database);
    test::write_text(folder / "a" / "tex" / "a.dds", dxt1_header());
    // The text is not an image. The load must still succeed, as the database's default operation
    // is stall and the image is not needed yet.
    test::write_text(folder / "a" / "b.png", "not read at load");
    // One low mip, for the b.png that the pack contains, is what the line "low-mip textures: 1"
    // counts.
    const std::vector<uint8_t> lowMips = test::low_mip_file({test::rgba_low_mip("b.png", 2, 1)});
    test::write_text(folder / "a" / "prism-low-mip-cache.bin", std::string(lowMips.begin(), lowMips.end()));
    fs::create_directories(folder / "b");
    test::write_text(folder / "b" / "prism.json", R"({"configuration": {"hashVersion": 5}})");

    // The software driver keeps allocations for the life of the process,
    // which a sanitizer build of the tool would report as leaks; the cache's
    // own code is leak-checked in process by the texture-pack tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const ToolRun loaded = run_tool(folder, {"--load", (folder / "a").string(), (folder / "b").string()});
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    // The first pack reports 2 entries though its database has three, because "gone" has no file.
    // The second has a hash version and no textures, hence 0 entries and the second number in "4
    // 5".
    EXPECT_EQ(loaded.out, "hash versions: 4 5\nlow-mip textures: 1\n" + (folder / "a").string() +
                              ": hash version 4, 2 entries\n" + (folder / "b").string() + ": hash version 5, 0 entries\n");

    // One missing pack fails the whole run, even though the pack before it can be loaded.
    const ToolRun missing = run_tool(folder, {"--load", (folder / "a").string(), (folder / "missing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "prism-pack: " + (folder / "missing").string() + " does not exist.\n");
    EXPECT_EQ(run_tool(folder, {"--load"}).status, 2);
    // Removed after the last run of the tool, so that tests later in this process do not inherit
    // the setting.
    unsetenv("ASAN_OPTIONS");
}

} // namespace
