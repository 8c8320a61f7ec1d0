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

LoadOperation makeLoad(uint32_t type, uint32_t address, uint8_t siz, uint16_t imageWidth, uint16_t uls, uint16_t ult,
                       uint16_t lrs, uint16_t lrt) {
    LoadOperation load;
    load.type = type;
    load.texture = {address, 0, siz, imageWidth};
    load.tile.siz = siz;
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
    // Rows 4 to 7 of a 32-texel 16-bit image, from texel 2 on.
    rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::Tile, 0x10000, 2, 32, 2 << 2, 4 << 2, 17 << 2, 7 << 2);
    dump(make_tile(0, 2, 4, 0), 16, 6, 0);
    EXPECT_EQ(files(), named({".tmem", ".rice.rdram", ".rice.json", ".tile.json"}));
    EXPECT_EQ(file(".tmem"), std::string(rdp().tmem.begin(), rdp().tmem.end()));
    // 6 drawn rows of the 64-byte image pitch outgrow the 4 loaded rows.
    EXPECT_EQ(file(".rice.rdram"), consoleBytes(0x10000 + 4 * 64 + 4, 6 * 64));
    const nlohmann::json rice = json(".rice.json");
    EXPECT_EQ(rice["type"], "Tile");
    EXPECT_EQ(rice["texture"]["address"], 0x10000);
    EXPECT_EQ(rice["texture"]["width"], 32);
    EXPECT_EQ(rice["tile"]["ult"], 16);
}

TEST_F(TextureDumps, ABlockLoadCoversItsLoadedWords) {
    // 64 texels of 16 bits from row 2 of a 16-texel image: 128 bytes.
    rdp().tmemLoadOperations[5] = makeLoad(LoadOperation::Block, 0x20000, 2, 16, 0, 2, 63, 0);
    dump(make_tile(0, 2, 2, 5 + 512), 8, 2, 0); // the TMEM word counts modulo 512
    EXPECT_EQ(file(".rice.rdram"), consoleBytes(0x20000 + 2 * 32, 128));
    EXPECT_EQ(json(".rice.json")["type"], "Block");
}

TEST_F(TextureDumps, PaletteFilesComeFromTheLoadRecordOfThePalette) {
    rdp().tmemLoadOperations[256] = makeLoad(LoadOperation::TLUT, 0x30000, 2, 16, 0, 0, 15 << 2, 0);
    rdp().tmemLoadOperations[304] = makeLoad(LoadOperation::TLUT, 0x31000, 2, 16, 4 << 2, 0, 19 << 2, 1 << 2);
    struct Row {
        const char* name;
        TileDescriptor tile;
        uint32_t address, start, length;
    };
    const Row rows[] = {
        {"4-bit palette 3", make_tile(2, 0, 1, 0, 3), 0x31000, 0x31000 + 8, 32 + 16 * 8},
        {"4-bit palette 19", make_tile(2, 0, 1, 0, 19), 0x31000, 0x31000 + 8, 32 + 16 * 8},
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
    rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::TLUT, 0x10000, 2, 32, 0, 0, 60, 0);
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
        rdp().tmemLoadOperations[0] = makeLoad(LoadOperation::Tile, row.address, 2, 32, 0, 0, 31 << 2, 3 << 2);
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
