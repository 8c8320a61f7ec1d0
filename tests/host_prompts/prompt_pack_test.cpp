// The prompt texture pack in the data folder: its database, the pictures
// under their markers' hashes, rewriting only when the shown bindings
// change, the renderer's reload request, the published path, a pack that
// cannot be written, and the plain-named dump.
#include <stb/stb_image.h>

#include "host/settings/prompt_pictures.h"
#include "prompt_fixture.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

// Gives the tests the pack's paths and a way to delete and count its files. A complete pack is ten
// pictures and one database, the 11 files that the tests below expect.
class PromptPack : public PromptFixture {
protected:
    fs::path pack() const { return folder / "key_prompts"; }
    fs::path picture_file(int row) const {
        // The name is the hash of the row's marker with .png added; the database entry's path uses
        // the same hash without the extension.
        return pack() / "textures" / (fennik::prompt_marker_hash(row) + ".png");
    }
    // Removes the pack's files, so that a write shows as files that exist.
    void remove_pack_files() {
        // Removing a file that is not there is no error, so this also works on a partial pack. The
        // folders stay.
        for (int row = 0; row < fennik::prompt_picture_count; row++) fs::remove(picture_file(row));
        fs::remove(pack() / "prism.json");
    }
    int files_present() const {
        // The bool counts as 0 or 1, so a database without pictures gives 1.
        int n = fs::exists(pack() / "prism.json");
        for (int row = 0; row < fennik::prompt_picture_count; row++) n += fs::exists(picture_file(row));
        return n;
    }
};

TEST_F(PromptPack, TheDatabaseListsTheTenRowsInOrder) {
    std::string expected = "{\n"
                           "    \"configuration\": {\n"
                           "        \"autoPath\": \"prism\",\n"
                           "        \"configurationVersion\": 3,\n"
                           "        \"hashVersion\": 5,\n"
                           "        \"defaultOperation\": \"preload\",\n"
                           "        \"defaultShift\": \"none\"\n"
                           "    },\n"
                           "    \"textures\": [\n";
    for (int row = 0; row < 10; row++) {
        const std::string& h = fennik::prompt_marker_hash(row);
        // JSON allows no comma after the last element, so rows 0 to 8 end in one and row 9 does
        // not.
        expected += "        { \"hashes\": { \"prism\": \"" + h + "\" }, \"path\": \"textures/" + h + "\" }" +
                    (row < 9 ? ",\n" : "\n");
    }
    expected += "    ]\n}\n";

    EXPECT_STREQ(fennik::prompt_pack_path(), "");
    fennik::prompt_textures_refresh();
    EXPECT_EQ(read(fs::path("key_prompts") / "prism.json"), expected);
    EXPECT_EQ(fennik::prompt_pack_path(), pack().string());
    EXPECT_EQ(renderer.texture_pack_updates, 1);
}

TEST_F(PromptPack, PicturesAreFiledUnderTheMarkersHashes) {
    // Bound before the pack is written: the expected pictures are drawn afterwards from the
    // current bindings, so both sides must see the same ones.
    bind_key(hostinput::A, SDL_SCANCODE_SPACE);
    bind_mouse(hostinput::B, 1);
    ASSERT_TRUE(fennik::prompt_texture_pack());
    for (int row = 0; row < fennik::prompt_picture_count; row++) {
        SCOPED_TRACE(row);
        const std::string png = test::read_text(picture_file(row));
        int w = 0, h = 0, channels = 0;
        // The last argument makes the decoder return RGBA whatever the file holds, while channels
        // reports the file's own count. The check for 4 therefore shows that the PNG itself stores
        // alpha.
        stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                 static_cast<int>(png.size()), &w, &h, &channels, 4);
        ASSERT_NE(decoded, nullptr);
        const fennik::PromptPicture expected = fennik::render_prompt_picture(row);
        EXPECT_EQ(w, expected.width);
        EXPECT_EQ(h, expected.height);
        EXPECT_EQ(channels, 4);
        EXPECT_TRUE(std::equal(expected.rgba.begin(), expected.rgba.end(), decoded));
        stbi_image_free(decoded);
    }
}

TEST_F(PromptPack, OnlyAChangeOfAShownBindingRewritesThePack) {
    bind_key(hostinput::A, SDL_SCANCODE_SPACE);
    fennik::prompt_textures_refresh();
    ASSERT_EQ(files_present(), 11);
    remove_pack_files();

    fennik::prompt_textures_refresh();
    EXPECT_EQ(files_present(), 0) << "unchanged bindings write nothing";
    bind_key(hostinput::START, SDL_SCANCODE_RETURN);
    fennik::prompt_textures_refresh();
    EXPECT_EQ(files_present(), 0) << "START has no picture";
    // Still the one request from the first refresh, so the two refreshes since then asked for
    // nothing.
    EXPECT_EQ(renderer.texture_pack_updates, 1);

    bind_key(hostinput::A, SDL_SCANCODE_F);
    fennik::prompt_textures_refresh();
    EXPECT_EQ(files_present(), 11) << "every picture and the database";
    EXPECT_EQ(renderer.texture_pack_updates, 2);
}

TEST_F(PromptPack, APackThatCannotBeWrittenIsNotRecordedAndIsRetried) {
    // A plain file under the folder's name keeps the folder from being made, so the write fails.
    test::write_text(pack(), "a file where the folder goes");
    testing::internal::CaptureStdout();
    fennik::prompt_textures_refresh();
    fennik::prompt_textures_refresh();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(renderer.texture_pack_updates, 0);
    EXPECT_STREQ(fennik::prompt_pack_path(), "");
    EXPECT_EQ(log, "[prompt] cannot write the key prompt pack in " + pack().string() + "\n") << "once per signature";

    // No binding changes between the failures and this refresh. Had a failed attempt been
    // remembered as done, the write would be skipped here as it is for unchanged bindings.
    fs::remove(pack());
    fennik::prompt_textures_refresh();
    EXPECT_EQ(files_present(), 11);
    EXPECT_EQ(renderer.texture_pack_updates, 1);
    EXPECT_EQ(fennik::prompt_pack_path(), pack().string());
}

TEST_F(PromptPack, TheDumpNamesPicturesByLabel) {
    const fs::path dump = folder / "dump";
    EXPECT_FALSE(fennik::write_prompt_pictures(dump)) << "the folder is not created";
    fs::create_directory(dump);
    EXPECT_TRUE(fennik::write_prompt_pictures(dump));
    for (const char* name : {"A", "B", "C-Left", "C-Right", "C-Up", "C-Down", "Z", "L", "R", "Stick"}) {
        EXPECT_TRUE(fs::exists(dump / (std::string(name) + ".png"))) << name;
    }
    // The dump is separate from the live pack, so the renderer is not asked to reload.
    EXPECT_EQ(renderer.texture_pack_updates, 0);
}

} // namespace
