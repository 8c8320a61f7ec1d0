// Texture dumps written into a temporary folder from the State's texture
// memory, load records and console memory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "prism/texture_dump_json.h"
#include "support/renderer_kit.h"
#include "support/temp_folder.h"
#include "texture_fixtures.h"

namespace {

using Prism::LoadOperation;
using Prism::TextureDump;
using Prism::TileDescriptor;
using test::make_tile;

constexpr uint64_t hash = 0x1F;
constexpr const char* base = "000000000000001f.v5";

// The image read and the tile it was loaded through each have a texel size
// of their own: the range's steps take each from its own record.
LoadOperation makeLoad(uint32_t type, uint32_t address, uint8_t imageSiz, uint8_t loadSiz, uint16_t imageWidth,
                       uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadOperation load;
    load.type = type;
    load.texture = {address, 0, imageSiz, imageWidth};
    load.tile.siz = loadSiz;
    load.tile.uls = uls;
    load.tile.ult = ult;
    load.tile.lrs = lrs;
    load.tile.lrt = lrt;
    return load;
}

class TextureDumps : public test::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        state->textureDumpDirectory = folder.path();
        const std::vector<uint8_t> pattern = test::patterned_tmem();
        std::copy(pattern.begin(), pattern.end(), rdp().tmem.begin());
        // No two 256-byte blocks alike, so a range read from the wrong place shows.
        for (uint32_t i = 0; i < ram_size; i++) rdram[i] = uint8_t(i ^ (i >> 8) * 29 ^ (i >> 16) * 113);
    }

    TextureDump& registry() { return state->textureDump; }
    void dump(const TileDescriptor& tile, uint16_t width, uint16_t height, uint32_t tlut, uint64_t h = hash) {
        registry().dumpTexture(h, state->textureDumpSource(), tile, width, height, tlut);
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    std::string file(const char* suffix) const { return test::read_text(folder / (std::string(base) + suffix)); }
    // The dump file of another hash.
    std::string fileOf(uint64_t h, const char* suffix) const {
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.v5", static_cast<unsigned long long>(h));
        return test::read_text(folder / (std::string(name) + suffix));
    }
    nlohmann::json json(const char* suffix) const { return nlohmann::json::parse(file(suffix)); }
    std::string consoleBytes(uint32_t start, uint32_t length) const {
        return std::string(reinterpret_cast<const char*>(rdram) + start, length);
    }
    std::set<std::string> named(std::initializer_list<const char*> suffixes) const {
        std::set<std::string> names;
        for (const char* s : suffixes) names.insert(std::string(base) + s);
        return names;
    }

    test::TempFolder folder;
};

TEST_F(TextureDumps, ATileWithoutPaletteWritesItsMemoryAndDescriptions) {
    // Rows 4 to 7 of a 32-texel 16-bit image (64 bytes a row), from texel 2
    // on, through a load tile of another size.
    rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::Tile, 0x10000, 2, 1, 32, 2 << 2, 4 << 2, 17 << 2, 7 << 2);
    dump(make_tile(0, 3, 4, 0), 24, 6, 0);
    EXPECT_EQ(files(), named({".tmem", ".rice.rdram", ".rice.json", ".tile.json"}));
    EXPECT_EQ(file(".tmem"), std::string(rdp().tmem.begin(), rdp().tmem.end()));
    // 6 drawn rows of 24 32-bit texels (96 bytes, more than the image's
    // pitch) outgrow the 4 loaded rows.
    EXPECT_EQ(file(".rice.rdram"), consoleBytes(0x10000 + 4 * 64 + 4, 6 * 96));
    const nlohmann::json rice = json(".rice.json");
    EXPECT_EQ(rice["type"], "Tile");
    EXPECT_EQ(rice["texture"]["address"], 0x10000);
    EXPECT_EQ(rice["texture"]["width"], 32);
    EXPECT_EQ(rice["tile"]["ult"], 16);
}

TEST_F(TextureDumps, ABlockLoadCoversItsLoadedWords) {
    // Texels 8 to 127 loaded as 32-bit texels, two to a 64-bit word (60
    // words, 480 bytes), from row 2 of a 16-texel 16-bit image (32 bytes a
    // row) at texel 2 (4 bytes); the 4-bit drawing tile needs less.
    rdp().tmemLoadOperations[5] = makeLoad(LoadOperation::Block, 0x20000, 2, 3, 16, 8, 2, 127, 0);
    dump(make_tile(0, 0, 2, 5 + 512), 8, 2, 0); // the TMEM word counts modulo 512
    EXPECT_EQ(file(".rice.rdram"), consoleBytes(0x20000 + 2 * 32 + 4, 480));
    EXPECT_EQ(json(".rice.json")["type"], "Block");
}

// The other side of each range's "longer of": a tile load's loaded rows
// past what is drawn, and a block-loaded texture drawn through a tile whose
// own line (not the image's row) is its pitch.
TEST_F(TextureDumps, TheLongerOfTheLoadedAndTheDrawnBytesIsWritten) {
    struct Row {
        const char* name;
        LoadOperation load;
        TileDescriptor tile;
        uint16_t width, height;
        uint32_t start, length;
    };
    const Row rows[] = {
        // An 8-bit image of 40 bytes a row, rows 5 to 12 from texel 3: 8
        // loaded rows; 4 drawn rows of 30 4-bit texels at the image's pitch.
        {"tile load", makeLoad(LoadOperation::Tile, 0x40000, 1, 2, 40, 3 << 2, 5 << 2, 30 << 2, 12 << 2),
         make_tile(0, 0, 2, 0), 30, 4, 0x40000 + 5 * 40 + 3, 8 * 40},
        // 32 16-bit texels from row 1 (64 bytes); 3 rows of 40 8-bit texels at
        // the drawing tile's pitch of 6 words (48 bytes, the image's is 32).
        {"block load", makeLoad(LoadOperation::Block, 0x50000, 2, 2, 16, 0, 1, 31, 0), make_tile(0, 1, 6, 0), 40, 3,
         0x50000 + 32, 3 * 48},
    };
    uint64_t h = 400;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rdp().tmemLoadOperations[0] = row.load;
        registry().dumpTexture(++h, state->textureDumpSource(), row.tile, row.width, row.height, 0);
        EXPECT_EQ(fileOf(h, ".rice.rdram"), consoleBytes(row.start, row.length));
    }
}

TEST_F(TextureDumps, PaletteFilesComeFromTheLoadRecordOfThePalette) {
    // Rows and columns in the palette image's own texel size, not its load tile's.
    rdp().tmemLoadOperations[256] = makeLoad(LoadOperation::TLUT, 0x30000, 2, 0, 16, 0, 0, 15 << 2, 0);
    rdp().tmemLoadOperations[304] = makeLoad(LoadOperation::TLUT, 0x31000, 2, 0, 16, 4 << 2, 1 << 2, 19 << 2, 3 << 2);
    struct Row {
        const char* name;
        TileDescriptor tile;
        uint32_t address, start, length;
    };
    const Row rows[] = {
        // From row 1 (32 bytes a row) at texel 4: two rows and 16 entries of 8 bytes.
        {"4-bit palette 3", make_tile(2, 0, 1, 0, 3), 0x31000, 0x31000 + 32 + 8, 2 * 32 + 16 * 8},
        {"4-bit palette 19", make_tile(2, 0, 1, 0, 19), 0x31000, 0x31000 + 32 + 8, 2 * 32 + 16 * 8},
        {"8-bit palette 3", make_tile(2, 1, 1, 0, 3), 0x30000, 0x30000, 16 * 8},
    };
    uint64_t h = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        registry().dumpTexture(++h, state->textureDumpSource(), row.tile, 4, 0, 0x8000);
        char name[64];
        std::snprintf(name, sizeof name, "%016llx.v5", static_cast<unsigned long long>(h));
        const std::string prefix = (folder / name).string();
        EXPECT_EQ(test::read_text(prefix + ".rice.palette.rdram"), consoleBytes(row.start, row.length));
        const nlohmann::json palette = nlohmann::json::parse(test::read_text(prefix + ".rice.palette.json"));
        EXPECT_EQ(palette["texture"]["address"], row.address);
        EXPECT_EQ(palette["type"], "TLUT");
    }
}

TEST_F(TextureDumps, TlutModesNameTheirPaletteAndOthersReadNone) {
    const struct {
        uint32_t tlut;
        const char* text;
        bool paletteFiles;
    } rows[] = {{0, "None", false}, {0x8000, "RGBA16", true}, {0xC000, "IA16", true}, {0x4000, "None", true}};
    uint64_t h = 200;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tlut);
        registry().dumpTexture(++h, state->textureDumpSource(), make_tile(2, 1, 1, 0), 4, 1, row.tlut);
        char name[64];
        std::snprintf(name, sizeof name, "%016llx.v5", static_cast<unsigned long long>(h));
        const std::string prefix = (folder / name).string();
        EXPECT_EQ(nlohmann::json::parse(test::read_text(prefix + ".tile.json"))["tlut"], row.text);
        EXPECT_EQ(std::filesystem::exists(prefix + ".rice.palette.json"), row.paletteFiles);
    }
}

TEST_F(TextureDumps, ALengthOfZeroWritesNoConsoleMemory) {
    // No rows drawn and a load record that is neither a tile nor a block load.
    rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::TLUT, 0x10000, 2, 2, 32, 0, 0, 60, 0);
    dump(make_tile(0, 2, 4, 0), 16, 0, 0);
    EXPECT_EQ(files(), named({".tmem", ".tile.json"}));
}

TEST_F(TextureDumps, JsonIsIndentedByFourWithSortedKeys) {
    TileDescriptor tile = make_tile(2, 1, 4, 7, 1);
    tile.masks = 5;
    tile.lrs = 60;
    dump(tile, 8, 4, 0x8000);
    EXPECT_EQ(file(".tile.json"), R"({
    "height": 4,
    "tile": {
        "cms": 0,
        "cmt": 0,
        "fmt": 2,
        "line": 4,
        "lrs": 60,
        "lrt": 0,
        "masks": 5,
        "maskt": 0,
        "palette": 1,
        "shifts": 0,
        "shiftt": 0,
        "siz": 1,
        "tmem": 7,
        "uls": 0,
        "ult": 0
    },
    "tlut": "RGBA16",
    "width": 8
}
)");
    const std::string rice = file(".rice.json");
    EXPECT_LT(rice.find("\"texture\": {\n        \"address\""), rice.find("\"tile\""));
    EXPECT_LT(rice.find("\"tile\""), rice.find("\"type\""));
}

TEST_F(TextureDumps, ConsoleRangesAreCutAtTheEndOfConsoleMemory) {
    struct Row {
        uint32_t address;
        uint32_t expected;
    };
    const Row rows[] = {{ram_size - 64, 64}, {ram_size, 0}, {0xFFFFFF00u, 0}};
    uint64_t h = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::Tile, row.address, 2, 2, 32, 0, 0, 31 << 2, 3 << 2);
        registry().dumpTexture(++h, state->textureDumpSource(), make_tile(0, 2, 8, 0), 32, 4, 0);
        char name[64];
        std::snprintf(name, sizeof name, "%016llx.v5.rice.rdram", static_cast<unsigned long long>(h));
        const std::string bytes = test::read_text(folder / name);
        EXPECT_EQ(bytes.size(), row.expected);
        if (row.expected != 0) {
            EXPECT_EQ(bytes, consoleBytes(row.address, row.expected));
        }
    }
}

TEST_F(TextureDumps, EachTextureIsDumpedOncePerRunAlsoAfterEviction) {
    const TileDescriptor tile = make_tile(0, 2, 4, 0);
    const uint64_t h = registry().dumpTileTexture(state->textureDumpSource(), tile, textureCache, 1, 16, 4, 0);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.v5", static_cast<unsigned long long>(h));
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(name) + ".tmem")));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry);

    registry().dumpTileTexture(state->textureDumpSource(), tile, textureCache, 2, 16, 4, 0);
    registry().forgetHashes({h});
    registry().dumpTileTexture(state->textureDumpSource(), tile, textureCache, 3, 16, 4, 0);
    EXPECT_EQ(textureCache.uploads.size(), 2u);
    EXPECT_TRUE(files().empty());
}

// Dumping started while textures are already registered (a folder picked in
// the inspector): each is dumped at its next draw, without a second upload,
// with the size and palette mode that draw hands on.
TEST_F(TextureDumps, ATextureRegisteredBeforeDumpingIsDumpedAtItsNextDraw) {
    state->textureDumpDirectory.clear();
    const TileDescriptor tile = make_tile(0, 2, 4, 0);
    const uint64_t tileHash =
        registry().dumpTileTexture(state->textureDumpSource(), tile, textureCache, 1, 16, 6, 0x8000);
    const uint64_t rangeHash = registry().dumpWithStreamingHash(state->textureDumpSource(), tile, textureCache, 1,
                                                                {512, 1024}, 24, 5, 0xC000);
    ASSERT_EQ(textureCache.uploads.size(), 2u);
    EXPECT_TRUE(files().empty());

    state->textureDumpDirectory = folder.path();
    EXPECT_EQ(registry().dumpTileTexture(state->textureDumpSource(), tile, textureCache, 2, 16, 6, 0x8000), tileHash);
    EXPECT_EQ(registry().dumpWithStreamingHash(state->textureDumpSource(), tile, textureCache, 2, {512, 1024}, 24, 5,
                                               0xC000),
              rangeHash);
    EXPECT_EQ(textureCache.uploads.size(), 2u);
    const struct {
        uint64_t hash;
        uint32_t width, height;
        const char* tlut;
    } rows[] = {{tileHash, 16, 6, "RGBA16"}, {rangeHash, 24, 5, "IA16"}};
    for (const auto& row : rows) {
        const std::string text = fileOf(row.hash, ".tile.json");
        ASSERT_FALSE(text.empty()) << row.tlut << ": not dumped";
        const nlohmann::json drawn = nlohmann::json::parse(text);
        EXPECT_EQ(drawn["width"], row.width) << row.tlut;
        EXPECT_EQ(drawn["height"], row.height) << row.tlut;
        EXPECT_EQ(drawn["tlut"], row.tlut);
    }
}

TEST_F(TextureDumps, AFolderThatCannotBeWrittenSkipsItsFiles) {
    test::write_text(folder / "occupied", "a file where the folder should be");
    state->textureDumpDirectory = folder / "occupied" / "dumps";
    const uint64_t h = registry().dumpTileTexture(state->textureDumpSource(), make_tile(0, 2, 4, 0), textureCache,
                                                  1, 16, 4, 0x8000);
    EXPECT_EQ(registry().dumpedHashes.count(h), 1u);
    EXPECT_EQ(textureCache.uploads.size(), 1u);
    EXPECT_EQ(files(), std::set<std::string>{"occupied"});
}

TEST(TextureDumpsJson, RecordsReadBackCutToTheirFieldsWithMissingKeysAsZero) {
    TileDescriptor tile = make_tile(4, 3, 300, 511, 15);
    tile.cms = 2, tile.cmt = 1, tile.masks = 9, tile.maskt = 8, tile.shifts = 15, tile.shiftt = 11;
    tile.uls = 1, tile.ult = 2, tile.lrs = 65535, tile.lrt = 4;
    EXPECT_EQ(Prism::tileDescriptorFromJson(Prism::tileDescriptorToJson(tile)), tile);
    const Prism::ImageDescriptor image{0x803FFFFC, 2, 1, 640};
    EXPECT_EQ(Prism::textureImageFromJson(Prism::textureImageToJson(image)), image);

    const TileDescriptor odd = Prism::tileDescriptorFromJson(
        {{"fmt", 300}, {"siz", -1}, {"line", 3.7}, {"tmem", "12"}, {"uls", 1e30}, {"lrs", 70000}});
    EXPECT_EQ(odd.fmt, 44);
    EXPECT_EQ(odd.siz, 0xFF);
    EXPECT_EQ(odd.line, 3);
    EXPECT_EQ(odd.tmem, 0);
    EXPECT_EQ(odd.uls, 0);
    EXPECT_EQ(odd.lrs, uint16_t(70000));
    EXPECT_EQ(odd.palette, 0);
    EXPECT_EQ(Prism::tileDescriptorFromJson(nlohmann::json::array()), TileDescriptor{});
    EXPECT_STREQ(Prism::loadOperationTypeText(7), "Tile");
}

} // namespace
