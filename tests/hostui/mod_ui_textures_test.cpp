/*
 * Checks the ids given to mod textures and the source names that widgets build from them. Ids are
 * compared with the first one a test receives, since the counter need not start afresh for each
 * test.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unistd.h>

#include "mod_ui_fixture.h"
#include "ui_fixture.h"

namespace hostui::test {
namespace mod_ui_textures_test {

using ModUiTextures = ModUiTest;

std::string src_of(Element* element) {
    const std::string* src = element->get_base()->attribute("src");
    return src != nullptr ? *src : "(none)";
}

TEST_F(ModUiTextures, IdsCountUpAndAreNeverReused) {
    // Eight bytes serve both as two RGBA pixels and as an image file's bytes.
    write_bytes(0x80100000, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::int32_t first = ui("hostui_create_texture_rgba32", 0x80100000, 2, 1);
    // Destroying the newest texture must not free its number: the next id is still one higher.
    ui("hostui_destroy_texture", first);
    EXPECT_EQ(ui("hostui_create_texture_image_bytes", 0x80100000, 8), first + 1);
    // Empty pictures still get ids.
    EXPECT_EQ(ui("hostui_create_texture_rgba32", 0x80100000, 0, 0), first + 2);
    EXPECT_EQ(ui("hostui_create_texture_image_bytes", 0x80100000, 0), first + 3);
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            ui("hostui_destroy_texture", first);
        },
        ::testing::ExitedWithCode(1), "Fatal error in mod - attempted to destroy texture that doesn't exist!");
}

TEST_F(ModUiTextures, TwoThreadsGetDistinctIds) {
    std::vector<std::int32_t> ids(2 * 50);
    auto make = [this, &ids](std::size_t from) {
        // Each thread has registers of its own; sharing the fixture's would mix up arguments and
        // results.
        recomp_context local{};
        local.r4 = 0x80100000;
        local.r5 = 0;
        // The threads fill separate halves, 0 to 49 and 50 to 99, of a vector already at full
        // size, so no lock is needed.
        for (std::size_t i = 0; i < 50; i++) {
            recomp::overlays::get_base_export("hostui_create_texture_image_bytes")(rdram, &local);
            ids[from + i] = static_cast<std::int32_t>(local.r2);
        }
    };
    std::thread a(make, 0);
    std::thread b(make, 50);
    a.join();
    b.join();
    EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size());
}

TEST_F(ModUiTextures, ImageViewsNameTheTextureSource) {
    // No texture 12 was created here; the source is formed from the number alone.
    const std::int32_t view = ui("hostui_create_imageview", context.slot_id, -2, 12);
    EXPECT_EQ(src_of(element(view)), "?/mod_api/12");
    const std::int32_t label = ui("hostui_create_label", context.slot_id, -2, put_string(0x80100000, "L"), 1);
    ui("hostui_set_imageview_texture", label, 0);
    EXPECT_EQ(src_of(element(label)), "?/mod_api/0");
}

} // namespace mod_ui_textures_test
} // namespace hostui::test
