#include <gtest/gtest.h>

#include "host/code_images.h"
#include "platform/memory.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"
#include "synthetic_release.h"

namespace code_images_test {

namespace layout = fennik::release_layout;

using test::synthetic_release;

bool patched(uint64_t offset) {
    for (const fennik::RomPatch& patch : fennik::rom_patches) {
        if (offset >= patch.offset && offset < patch.offset + 4) {
            return true;
        }
    }
    return false;
}

TEST(PreparedImage, TheSmallestAcceptedImageGrowsToHoldTheOverlay) {
    const fennik::ReleaseProfile& profile = *synthetic_release().profile;
    // The image up to the overlay's end in the cartridge, where the code's
    // sections end; what lies beyond (the assets) is copied as it is.
    std::vector<uint8_t> smallest = synthetic_release().image;
    smallest.resize(fennik::release_layout::min_image_size);
    std::vector<uint8_t> out{1, 2, 3};
    std::vector<uint8_t>& result = fennik::rom_image_builder(out, smallest, profile);
    EXPECT_EQ(&result, &out);
    ASSERT_EQ(out.size(), 2'467'288u);

    for (const fennik::RomPatch& patch : fennik::rom_patches) {
        EXPECT_EQ(test::read_be32(out, patch.offset), patch.word) << std::hex << patch.offset;
    }
    // The code words land at their offsets; the patches, written last, win.
    for (const fennik::StoredCodeImage* image : {&profile.game_code, &profile.overlay_code}) {
        for (size_t i = 0; i < image->words.size(); i++) {
            const uint64_t offset = image->rom + 4 * i;
            if (!patched(offset)) {
                ASSERT_EQ(test::read_be32(out, offset), image->words[i]) << std::hex << offset;
            }
        }
    }
    // Between the old end and the overlay nothing was written: zeros.
    const uint64_t code_end = layout::game_code_rom + layout::game_code_size;
    for (uint64_t i = code_end; i < layout::overlay_code_rom; i++) {
        ASSERT_EQ(out[i], 0) << std::hex << i;
    }
    // The boot section keeps its bytes apart from its three patch words.
    for (uint64_t i = 0; i < layout::game_code_rom; i++) {
        if (!patched(i)) {
            ASSERT_EQ(out[i], synthetic_release().image[i]) << std::hex << i;
        }
    }
}

TEST(PreparedImage, ALongerImageKeepsItsLengthAndItsOtherBytes) {
    std::vector<uint8_t> stored = synthetic_release().image;
    stored.resize(2'600'000);
    for (size_t i = synthetic_release().image.size(); i < stored.size(); i++) {
        stored[i] = (uint8_t)(i * 7);
    }
    std::vector<uint8_t> out;
    fennik::rom_image_builder(out, stored, *synthetic_release().profile);
    ASSERT_EQ(out.size(), stored.size());
    const uint64_t overlay_end = layout::overlay_code_rom + layout::overlay_code_size;
    for (uint64_t i = overlay_end; i < stored.size(); i++) {
        ASSERT_EQ(out[i], stored[i]) << std::hex << i;
    }
    EXPECT_EQ(out[layout::game_code_rom - 1], stored[layout::game_code_rom - 1]);
}

class CodeInstallation : public test::ConsoleFixture {
protected:
    // Coprocessor 1 usable and interrupts enabled.
    static constexpr uint32_t other_status_bits = 0x20000001;
    void SetUp() override {
        ConsoleFixture::SetUp();
        fennik::set_release_profile(synthetic_release().profile);
        fennik::register_code_sections();
        // A context as the runtime hands it over: FR clear, other Status bits
        // set, which the hooks keep (the runtime stops on any change but FR).
        ctx = recomp_context{};
        ctx.f_odd = &ctx.f0.u32h;
        ctx.cop0_status = other_status_bits;
    }
    void TearDown() override {
        fennik::set_release_profile(nullptr);
        fennik::host_rdram.store(nullptr);
        ConsoleFixture::TearDown();
    }
};

TEST_F(CodeInstallation, TheGameInitHookPlacesTheCodeAndSetsFr) {
    fennik::game_init_hook(rdram, &ctx);
    const fennik::ReleaseProfile& profile = *synthetic_release().profile;
    EXPECT_EQ((uint32_t)MEM_W(0, (gpr)(int64_t)(int32_t)0x15000000), profile.game_code.words[0]);
    EXPECT_EQ((uint32_t)MEM_W(4 * 518'219, (gpr)(int64_t)(int32_t)0x15000000), profile.game_code.words.back());
    EXPECT_EQ((uint32_t)MEM_W(0, (gpr)(int64_t)(int32_t)0x16000000), profile.overlay_code.words[0]);
    EXPECT_EQ(ctx.f_odd, &ctx.f1.u32l);
    EXPECT_EQ(ctx.cop0_status, other_status_bits | RECOMP_STATUS_FR);
    EXPECT_EQ(fennik::host_rdram.load(), rdram);
    // The game's sections are callable at their link addresses.
    EXPECT_EQ(recomp::overlays::get_section_ram_address(1), (uint32_t)0x15000000);

    recomp_context thread{};
    thread.f_odd = &thread.f0.u32h;
    thread.cop0_status = other_status_bits;
    fennik::thread_init_hook(rdram, &thread);
    EXPECT_EQ(thread.f_odd, &thread.f1.u32l);
    EXPECT_EQ(thread.cop0_status, other_status_bits | RECOMP_STATUS_FR);
}

TEST_F(CodeInstallation, CodeThatCannotBePlacedEndsTheStart) {
    // The window's high part is gone, so its span cannot be opened.
    EXPECT_EXIT(
        {
            platform::release_memory(rdram + 0x90000000ull, 0x10000000);
            fennik::game_init_hook(rdram, &ctx);
        },
        ::testing::ExitedWithCode(1), "\\[segments\\] could not map 0x15000000");
}

// Release data without code images (no cartridge matched its code digests)
// cannot start the game.
TEST_F(CodeInstallation, ReleaseDataWithoutItsCodeEndsTheStart) {
    auto constants = std::make_shared<fennik::ReleaseProfile>(*synthetic_release().profile);
    constants->game_code.words.clear();
    fennik::set_release_profile(constants);
    EXPECT_EXIT(fennik::game_init_hook(rdram, &ctx), ::testing::ExitedWithCode(1),
                "The game's code could not be taken from the stored ROM");
}

} // namespace code_images_test
