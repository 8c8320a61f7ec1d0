// The letterbox bars and the flash overlays: the words they write.
#include <gtest/gtest.h>

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/menus/flash_overlays.h"
#include "game/menus/letterbox.h"
#include "menus/screen_fades_fixture.h"
#include "support/hook_recorder.h"
#include "support/library_copies.h"
#include "support/sprites.h"

namespace {

using game::vaddr;
using Command = test::Words;
using test::ScreenFades;
namespace ld = game::letterbox_data;
namespace fo = game::flash_overlay;

constexpr vaddr amount = 0x80330000;
constexpr vaddr top_edge = 0x80400000;
constexpr vaddr bottom_edge = 0x80401000;

class ScreenFadesOverlays : public ScreenFades {
protected:
    void SetUp() override {
        ScreenFades::SetUp();
        // At full amount the top bar reaches 24 pixels down and the bottom
        // bar starts 24 above the bottom (the share just above 0.9, so 1 -
        // share stays at or below 0.1 in single precision).
        write_f32(ld::source_scale, 0.5f);
        write_f32(ld::top_share, 0.1f);
        write_f32(ld::bottom_start, std::nextafter(0.9f, 1.0f));
        write_u32(ld::top_edge_image, 700);
        write_u32(ld::bottom_edge_image, 701);
        test::plant_loaded_asset(rdram, 700, top_edge, 0x1000);
        test::plant_loaded_asset(rdram, 701, bottom_edge, 0x1000);
        write_u32(game::letterbox_source, amount);
    }
    vaddr bars(float source) {
        write_f32(amount, source);
        return U32(call(game::letterbox_draw, list));
    }
};

TEST_F(ScreenFadesOverlays, LetterboxAtFullAmount) {
    std::vector<std::string> order;
    test::HookRecorder mark(game::hooks::hud_dl_mark_start, [&](uint8_t*, recomp_context*) { order.push_back("mark"); });
    test::HookRecorder rewrite(game::hooks::hud_dl_rewrite, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("rewrite");
        EXPECT_EQ(game::read_u32(rdram, U32(c->r2) - 8), 0xD9FFFFFFu);
        c->r2 = 0;
    });
    const vaddr end = bars(3.0f);  // scaled above 1: full depth
    EXPECT_EQ(order, (std::vector<std::string>{"mark", "rewrite"}));
    EXPECT_EQ(U32(mark.calls()[0].r4), list);
    EXPECT_EQ(commands(end), (std::vector<Command>{
        {0xE7000000, 0}, {0xF7000000, 0x00010001}, {0xD9E0FFFE, 0}, {0xD9FFFFFF, 0x00200004},
        {0xEF302C0F, 0x00000004},
        {0xF6500060, 0}, {0xF65003C0, 0x00000360},
        {0xE7000000, 0}, {0xD7000002, 0xFFFFFFFF}, {0xEF002CFF, 0x005011C4}, {0xFCFFFFFF, 0xFFFFF3F9},
        {0xFD900000, top_edge}, {0xF5900000, 0x07000000}, {0xF3000000, 0x077FF000}, {0xF5801000, 0x0009C270},
        {0xF2002002, 0x001FE0FE},
        {0xE45000D8, 0x00000060}, {0xE1000000, 0}, {0xF1000000, 0x01990222},
        {0xFD900000, bottom_edge}, {0xF5900000, 0x07000000}, {0xF3000000, 0x077FF000}, {0xF5801000, 0x0009C270},
        {0xF2002002, 0x001FE0FE},
        {0xE4500360, 0x000002E8}, {0xE1000000, 0}, {0xF1000000, 0x01990222},
        {0xD9FFFFFF, 0x00000001},
    }));
}

TEST_F(ScreenFadesOverlays, LetterboxOnAViewAwayFromTheCornerWithItsOwnShares) {
    // View 0 at (8, 12)-(312, 228), 216 high: its top is not 0 and its
    // bottom not its height; the top bar reaches 216 x 0.125 below the top
    // and the bottom bar starts 216 x (1 - 0.75) above the bottom.
    view(0, 8.0f, 12.0f, 304.0f, 216.0f);
    write_f32(ld::top_share, 0.125f);
    write_f32(ld::bottom_start, 0.75f);
    const std::vector<Command> all = commands(bars(2.0f));  // full amount
    EXPECT_EQ(only(all, 0xF6), (std::vector<Command>{{0xF64E009C, 0x00020030}, {0xF64E0390, 0x000202B8}}))
        << "(8, 12)-(312, 39) and (8, 174)-(312, 228)";
    EXPECT_EQ(only(all, 0xE4), (std::vector<Command>{{0xE44E0114, 0x0002009C}, {0xE44E02B8, 0x00020240}}))
        << "the strips (8, 39)-(312, 69) and (8, 144)-(312, 174)";
    EXPECT_EQ(only(all, 0xF1), (std::vector<Command>{{0xF1000000, 0x01AF0222}, {0xF1000000, 0x01AF0222}}))
        << "128 texels over the 304 pixels: 431 in 5.10";
}

TEST_F(ScreenFadesOverlays, LetterboxAtSmallerAmountsAndNone) {
    // Half the amount: ytop is -3 and ybot 243, both bars are dropped and
    // the top strip starts 3 rows into its image.
    std::vector<Command> all = commands(bars(1.0f));
    EXPECT_TRUE(only(all, 0xF6).empty());
    EXPECT_EQ(only(all, 0xE4)[0], (Command{0xE450006C, 0}));
    EXPECT_EQ(only(all, 0xE1)[0], (Command{0xE1000000, 0x00000034}));
    // A small amount: both fills lie beyond the view, the strips are still
    // written.
    all = commands(bars(0.1f));
    EXPECT_TRUE(only(all, 0xF6).empty());
    EXPECT_EQ(only(all, 0xE4).size(), 2u);
    // Nothing for a negative or zero amount, or without a source; the hooks
    // still see the call.
    test::HookRecorder rewrite(game::hooks::hud_dl_rewrite);
    EXPECT_EQ(bars(-1.0f), list);
    EXPECT_EQ(bars(0.0f), list);
    write_u32(game::letterbox_source, 0);
    EXPECT_EQ(U32(call(game::letterbox_draw, list)), list);
    EXPECT_EQ(rewrite.count(), 3u);
    // The bars use view 0's box whatever the number of views.
    write_u32(game::letterbox_source, amount);
    write_u32(game::last_view_index, 3);
    EXPECT_EQ(only(commands(bars(3.0f)), 0xF6)[1], (Command{0xF65003C0, 0x00000360}));
}

TEST_F(ScreenFadesOverlays, FlashesFadeInEqualStepsOverTheirLifetime) {
    constexpr vaddr object = 0x80340000;
    neighbours.fake(game::fn::spawn_simple_object, object);
    test::watch_library_copies(neighbours);
    call(game::flash_overlay_create, 0xCA, 0xCC, 0x1FF, 200, 30, 1, 0x42, 5);
    ASSERT_EQ(neighbours.count(game::fn::spawn_simple_object), 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(object + fo::red, test::on_stack, fo::payload_size)})
        << "the payload is filled on the stack and goes in with memcpy";
    EXPECT_EQ(test::declared_words(neighbours.calls()[0], 9),
              (std::vector<uint32_t>{30, 0xFFFFFFFF, 57, 3, 1, 0, 8, 0x42, 5}))
        << "the tag and the group as handed";
    EXPECT_EQ(read_u32(object + fo::red), 0xCACCFFC8u);  // the low 8 bits of each, then the alpha
    EXPECT_EQ(read_u8(object + fo::view), 1u);
    EXPECT_EQ(read_u16(object + fo::step), 6u);

    // The system counts the lifetime down before each update.
    std::vector<uint32_t> alphas;
    for (int16_t left = 29; left >= 0; left--) {
        write_u16(object + fo::lifetime, static_cast<uint16_t>(left));
        call(game::flash_overlay_update, object);
        alphas.push_back(read_u8(object + fo::alpha));
    }
    EXPECT_EQ(alphas.front(), 174u);
    EXPECT_EQ(alphas[1], 168u);
    EXPECT_EQ(alphas[28], 6u);
    EXPECT_EQ(alphas.back(), 0u);

    // Drawn over its own view only.
    write_u32(game::last_view_index, 1);
    write_u8(object + fo::alpha, 90);
    EXPECT_EQ(U32(call(game::flash_overlay_draw, list, object, 0)), list);
    const vaddr end = U32(call(game::flash_overlay_draw, list, object, 1));
    EXPECT_EQ(only(commands(end), 0xFA), (std::vector<Command>{{0xFA000000, 0xCACCFF5A}}));
    EXPECT_EQ(only(commands(end), 0xF6), (std::vector<Command>{{0xF65003C0, 0x000001E0}}));
}

TEST_F(ScreenFadesOverlays, FlashesWithoutLifetimeOrAStep) {
    constexpr vaddr object = 0x80340000;
    neighbours.fake(game::fn::spawn_simple_object, object);
    call(game::flash_overlay_create, 255, 255, 255, 200, 0, 0, 0, 0);
    call(game::flash_overlay_create, 255, 255, 255, 200, 0xFFFF, 0, 0, 0);  // -1 as a halfword
    EXPECT_EQ(neighbours.count(game::fn::spawn_simple_object), 0u);
    // Alpha 20 over 30 ticks: a step of 0, so the first update shows nothing.
    call(game::flash_overlay_create, 255, 255, 255, 20, 30, 0, 0, 0);
    EXPECT_EQ(read_u8(object + fo::alpha), 20u);
    write_u16(object + fo::lifetime, 29);
    call(game::flash_overlay_update, object);
    EXPECT_EQ(read_u8(object + fo::alpha), 0u);
    // An object that could not be made gets no payload (address 0x28 lies
    // outside RAM: a write there would stop the test).
    neighbours.fake(game::fn::spawn_simple_object);
    call(game::flash_overlay_create, 1, 2, 3, 200, 30, 0, 0, 0);
}

} // namespace
