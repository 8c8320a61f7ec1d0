// Marker textures in console memory: what the glyph drawer's and the asset
// loader's hooks mark, what they leave alone, the texels written back when
// the controller returns, the debug line and the markers' pixels and hashes.
#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/switches.h"
#include "host/settings/prompt_pictures.h"
#include "prompt_fixture.h"
#include "support/console_fixture.h"

namespace {

using namespace test;

constexpr game::vaddr list_start = 0x80200000;
constexpr game::vaddr texture = 0x80300000;
constexpr game::vaddr asset = 0x80400000;
// The glyph drawer's frame, with the slots the hooks read.
constexpr game::vaddr sp = 0x807FF000;

// The console, with the settings and bindings of the prompt fixture.
class PromptMarkers : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        prompts.SetUp();
        ctx.r29 = static_cast<int32_t>(sp);
    }
    void TearDown() override {
        prompts.TearDown();
        ConsoleFixture::TearDown();
    }

    // The glyph drawer's load of a picture glyph: pipe sync, texture image,
    // tile, load block of `texels`, around the two hooks.
    void draw_glyph(uint32_t code, uint32_t texels, game::vaddr image = texture) {
        const uint32_t commands[][2] = {{0xE7000000, 0},
                                        {0xFD180000, image},
                                        {0xF5180000, 0x07000000},
                                        {0xF3000000, 0x07000000 | ((texels - 1) << 12)}};
        game::vaddr at = list_start;
        for (const auto& c : commands) {
            write_u32(at, c[0]);
            write_u32(at + 4, c[1]);
            at += 8;
        }
        write_u8(sp + 439, static_cast<uint8_t>(code));
        ctx.r4 = static_cast<int32_t>(list_start);
        fennik::prompt_glyph_debug(rdram, &ctx);
        ctx.r2 = static_cast<int32_t>(at);
        fennik::prompt_glyph_fix(rdram, &ctx);
    }

    // The game's own picture: a counting pattern with every texel opaque.
    void fill_texture(game::vaddr at, uint32_t words, uint32_t seed) {
        for (uint32_t i = 0; i < words; i++) write_u32(at + 4 * i, (seed + i) << 8 | 0xFF);
    }
    bool texture_is(game::vaddr at, uint32_t words, uint32_t seed) {
        for (uint32_t i = 0; i < words; i++) {
            if (read_u32(at + 4 * i) != ((seed + i) << 8 | 0xFF)) return false;
        }
        return true;
    }
    bool shows_marker(game::vaddr at, int row) {
        const std::vector<uint32_t>& marker = fennik::prompt_marker_texels(row);
        const bool wide = fennik::prompt_picture_rows()[static_cast<size_t>(row)].bits == 32;
        for (size_t i = 0; i < marker.size(); i++) {
            const uint32_t t = wide ? read_u32(at + 4 * uint32_t(i)) : read_u16(at + 2 * uint32_t(i));
            if (t != marker[i]) return false;
        }
        return true;
    }
    void load_asset(int32_t id, game::vaddr at) {
        ctx.r2 = static_cast<int32_t>(at);
        ctx.r16 = id;
        game::hooks::prompt_asset_fix(rdram, &ctx);
    }

    struct Prompts : PromptFixture {
        void TestBody() override {}
        using PromptFixture::SetUp;
        using PromptFixture::TearDown;
    } prompts;
};

TEST_F(PromptMarkers, GlyphsAreMarkedWhileTheKeyboardIsInUseAndRestoredAfter) {
    fill_texture(texture, 1024, 7);
    draw_glyph(168, 1024);
    EXPECT_TRUE(texture_is(texture, 1024, 7)) << "the controller keeps the game's picture";

    use_keyboard();
    draw_glyph(168, 1024);
    EXPECT_TRUE(shows_marker(texture, 0));
    draw_glyph(168, 1024); // a second draw must not save the marker as the game's texels
    EXPECT_TRUE(shows_marker(texture, 0));

    use_controller();
    draw_glyph(169, 1024, texture + 0x1000); // any glyph notices the switch
    EXPECT_TRUE(texture_is(texture, 1024, 7));
}

TEST_F(PromptMarkers, SixteenBitGlyphsAreMarkedByHalfword) {
    fill_texture(texture, 1024, 3);
    use_keyboard();
    draw_glyph(174, 512); // Z: 16 × 32 texels of 16 bits
    EXPECT_TRUE(shows_marker(texture, 6));
    EXPECT_TRUE(texture_is(texture + 1024, 768, 3 + 256)) << "nothing past the texture";
    use_controller();
    fennik::prompt_art_active(rdram);
    EXPECT_TRUE(texture_is(texture, 1024, 3));
}

TEST_F(PromptMarkers, ATextureTheGameReloadedKeepsItsNewTexels) {
    fill_texture(texture, 1024, 7);
    use_keyboard();
    draw_glyph(168, 1024);
    fill_texture(texture, 1024, 99); // the game loads the picture again
    use_controller();
    fennik::prompt_art_active(rdram);
    EXPECT_TRUE(texture_is(texture, 1024, 99));
}

TEST_F(PromptMarkers, GlyphLoadsThatDoNotFitAreLeftAlone) {
    use_keyboard();
    const struct {
        const char* what;
        uint32_t code;
        uint32_t texels;
        game::vaddr image;
    } cases[] = {
        {"C-Left loading 512 texels", 170, 512, texture},
        {"a letter", 65, 1024, texture},
        {"past the picture glyphs", 178, 1024, texture},
        {"outside console RAM", 168, 1024, 0x00300000},
        {"running past the game's RAM", 168, 1024, 0x807FF800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const game::vaddr at = c.image >= 0x80000000 && c.image < 0x807FF000 ? c.image : texture;
        fill_texture(at, 512, 5);
        draw_glyph(c.code, c.texels, c.image);
        EXPECT_TRUE(texture_is(at, 512, 5));
    }
    fill_texture(0x807FF800, 512, 5);
    EXPECT_TRUE(texture_is(0x807FF800, 512, 5));

    // The fix without a glyph in progress does nothing.
    fill_texture(texture, 1024, 5);
    ctx.r2 = static_cast<int32_t>(list_start + 32);
    fennik::prompt_glyph_fix(rdram, &ctx);
    EXPECT_TRUE(texture_is(texture, 1024, 5));
}

TEST_F(PromptMarkers, TheStickAssetIsMarkedOnlyWhenItIsTheStickPicture) {
    fennik::install_prompt_hooks();
    const struct {
        const char* what;
        int32_t id;
        game::vaddr at;
        bool transparent_528;
        bool marked;
    } cases[] = {
        {"asset 2023", 2023, asset, false, true},
        {"asset 2028", 2028, asset + 0x2000, false, true},
        {"asset 2025 below 0x80100000", 2025, 0x80050000, false, false},
        {"asset 2029", 2029, asset, false, false},
        {"texel 528 transparent", 2023, asset, true, false},
    };
    use_keyboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fennik::reset_prompt_markers();
        fill_texture(c.at, 1024, 11);
        if (c.transparent_528) write_u32(c.at + 4 * 528, 0x12345600);
        load_asset(c.id, c.at);
        EXPECT_EQ(shows_marker(c.at, fennik::prompt_stick_row), c.marked);
    }
    use_controller();
    fill_texture(asset, 1024, 11);
    load_asset(2023, asset);
    EXPECT_TRUE(texture_is(asset, 1024, 11)) << "not while the controller is in use";
    game::hooks::prompt_asset_fix.install(nullptr);
}

TEST_F(PromptMarkers, TheDebugLineIsOptionalTheGlyphIsRememberedEither) {
    write_u16(sp + 418, 32);
    write_u16(sp + 420, 0xFFF0);
    write_f32(sp + 264, 1.5f);
    write_u8(sp + 422, 200);
    ctx.f20.fl = 12.25f;
    ctx.f22.fl = 40.0f;
    use_keyboard();
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        debug ? setenv("FENNIK_PROMPT_DEBUG", "", 1) : unsetenv("FENNIK_PROMPT_DEBUG");
        fennik::reread_environment_switches();
        fennik::reset_prompt_markers();
        fill_texture(texture, 1024, 1);
        testing::internal::CaptureStdout();
        draw_glyph(168, 1024);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  debug ? "[prompt] 0.00s char A8 pen 12.2 40.0 w 32 h -16 scale 1.500 alpha 200\n" : "");
        EXPECT_TRUE(shows_marker(texture, 0));
    }
    unsetenv("FENNIK_PROMPT_DEBUG");
    fennik::reread_environment_switches();
}

TEST_F(PromptMarkers, MarkersAreKeyCapsWithARowColourInTheClearTexels) {
    // 32-bit row 0: light face in the middle, near-black ring, clear corner
    // coloured by the row.
    const std::vector<uint32_t>& a = fennik::prompt_marker_texels(0);
    EXPECT_EQ(a[16 * 32 + 16], 0xEEEEEEFFu);
    EXPECT_EQ(a[16 * 32 + 1], 0x101010FFu);
    EXPECT_EQ(a[0], 0x00A05A00u);
    // 16-bit row 2 in RGBA5551.
    const std::vector<uint32_t>& c_left = fennik::prompt_marker_texels(2);
    EXPECT_EQ(c_left[16 * 32 + 16], 0xEF7Bu);
    EXPECT_EQ(c_left[16 * 32 + 1], 0x1085u);
    EXPECT_EQ(c_left[0], (2u << 11) | (20u << 6) | (11u << 1));

}

TEST_F(PromptMarkers, MarkerHashesAreTheRenderersHashOfTheLoadedMarker) {
    // The renderer's texture hash of each marker as the glyph drawer loads
    // it; texture packs made for the game name the pictures so.
    const char* expected[] = {"109b0858f3526780", "095ea6a04299a6d7", "27156c65dc6d3aed", "0455e144d6fc4752",
                              "61b21c8b289e5287", "007aa69e558b72cd", "72af486f0fc7887a", "ceff6cbde778fe76",
                              "06a07d79a2a2aa4e", "f2cd00a1c97d2a07"};
    for (int row = 0; row < fennik::prompt_picture_count; row++) {
        EXPECT_EQ(fennik::prompt_marker_hash(row), expected[row]) << fennik::prompt_picture_rows()[size_t(row)].label;
    }
}

} // namespace
