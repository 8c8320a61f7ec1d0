// The rolling cash counter, drawn through stand-ins of the game's HUD
// routines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "game/kernel/segment_library.h"
#include "game/menus/overlays.h"
#include "game/menus/panels.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "host/hooks/cash_counter.h"
#include "movement_fixture.h"
#include "support/neighbours.h"

namespace {

constexpr uint32_t cash_word = 0x800D2148;
constexpr uint32_t race_flag = 0x800C35EA;
constexpr uint32_t race_amount = 0x800C3B9E;
constexpr uint32_t script_command_call_a = game::fn::script_command_call_a.address;
constexpr uint32_t script_data = game::fn::script_data.address;
constexpr uint32_t display_list = 0x80300000;
constexpr uint32_t view = 0x80310000;
constexpr uint32_t handle = 0x80123450;

class CashCounter : public test::MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        fennik::reset_cash_counter();
        set_choice("cash_counter", 1);
        write_u32(fennik::game_ram::frame_step, 1);
        write_u32(fennik::game_ram::viewports, view);
        write_f32(view + 4, 320.0f);
        write_f32(view + 8, 240.0f);
        write_f32(0x800ABAE0, 2.0f);
        neighbours.fake(script_command_call_a, [this](uint8_t*, recomp_context* c) {
            c->r2 = static_cast<uint32_t>(c->r5) == 0x5082 ? script_running : script_done;
        });
        neighbours.fake(script_data, [this](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(data); });
        neighbours.fake(game::fn::menu_model_create, game::reg_of(handle));
        neighbours.fake(game::fn::menu_model_free);
        neighbours.fake(game::fn::util_mtx_ortho_fixed);
        for (auto [routine, advance] : {std::pair{game::fn::menu_model_draw.address, 8u}, {game::fn::frontend_panel_draw.address, 16u}, {game::fn::big_number_draw.address, 24u}}) {
            neighbours.fake(routine, [advance](uint8_t*, recomp_context* c) { c->r2 = c->r4 + advance; });
        }
    }
    void TearDown() override {
        fennik::reset_cash_counter();
        MovementFixture::TearDown();
    }
    void set_cash(int32_t amount) { write_u32(cash_word, static_cast<uint32_t>(amount)); }
    // One HUD drawn; returns the advanced display-list position.
    uint32_t draw() {
        ctx.r2 = game::reg_of(display_list);
        fennik::cash_counter_draw(rdram, &ctx);
        return static_cast<uint32_t>(ctx.r2);
    }
    bool drawn() { return draw() != display_list; }
    // The counter's alpha in this frame's first colour command.
    uint8_t alpha() { return static_cast<uint8_t>(read_u32(display_list + 20) & 0xFF); }
    int32_t shown_number() { return static_cast<int32_t>(neighbours.calls_to(game::fn::big_number_draw).back().u32("value")); }

    test::Neighbours neighbours;
    uint32_t script_running = 0, script_done = 0;
    uint32_t data = 0;
};

TEST_F(CashCounter, RollsLastAsLongAsTheChangeAsksInRealTime) {
    const struct {
        int32_t to;
        uint32_t frame_step;
        int draws_until_slide_out; // the first frame whose alpha drops
    } rows[] = {
        {10, 1, 24 + 240}, {100, 1, 60 + 240}, {30, 1, 45 + 240},
        {10, 2, (24 + 240) / 2}, {100, 2, (60 + 240) / 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.to << " at step " << row.frame_step);
        fennik::reset_cash_counter();
        write_u32(fennik::game_ram::frame_step, row.frame_step);
        set_cash(0);
        EXPECT_FALSE(drawn()) << "nothing to show at 0";
        set_cash(row.to);
        int draws = 0;
        bool reached = false;
        while (draws < 400) {
            draws++;
            ASSERT_TRUE(drawn()) << draws;
            if (alpha() < 255 && draws > 20) break;
            if (!reached && shown_number() == row.to) reached = true;
        }
        EXPECT_TRUE(reached);
        EXPECT_EQ(draws, row.draws_until_slide_out);
        int fading = 0;
        while (drawn()) fading++;
        EXPECT_LE(fading, 14) << "then slides out";
        EXPECT_EQ(neighbours.count(game::fn::menu_model_free), 1u) << "and lets the digit set go";
        neighbours.clear_calls();
    }
}

TEST_F(CashCounter, AlwaysStaysWhileThereIsCash) {
    set_choice("cash_counter", 2);
    set_cash(5);
    for (int i = 0; i < 400; i++) ASSERT_TRUE(drawn()) << i;
    EXPECT_EQ(alpha(), 255);
    fennik::cutscene_hook_mark();
    int frames = 0;
    while (drawn()) frames++;
    EXPECT_LE(frames, 14) << "a cutscene slides it out";

    set_choice("cash_counter", 0);
    advance_ms(300);
    set_choice("cash_counter", 2);
    ASSERT_TRUE(drawn());
    neighbours.clear_calls();
    set_choice("cash_counter", 0);
    EXPECT_FALSE(drawn()) << "off: removed at once";
    ASSERT_EQ(neighbours.count(game::fn::menu_model_free), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::menu_model_free)[0].address("model"), handle);
}

TEST_F(CashCounter, TheAmountShown) {
    constexpr uint32_t block = 0x80320000;
    const struct {
        const char* name;
        int32_t cash;
        uint32_t running, done, data;
        int32_t data_share; // word at data + 100
        uint8_t race;
        int16_t race_amount;
        int32_t expected;
    } rows[] = {
        {"plain", 250, 0, 0, 0, 0, 0, 0, 250},
        {"stored 32,000", 32000, 0, 0, 0, 0, 0, 0, 1'000'000},
        {"script running, share 2 of 3", 300, 1, 0, block, 2, 0, 0, 200},
        {"script running, no data", 300, 1, 0, 0, 0, 0, 0, 0},
        {"script running, full share", 300, 1, 0, block, 3, 0, 0, 300},
        {"script done", 300, 1, 1, block, 0, 0, 0, 300},
        {"race amount 0", 300, 0, 0, 0, 0, 1, 0, 0},
        {"race amount 32,000", 300, 0, 0, 0, 0, 1, 32000, 1'000'000},
        {"race amount -1", 300, 0, 0, 0, 0, 1, -1, 300},
        {"race amount 40", 300, 0, 0, 0, 0, 1, 40, 260},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set_cash(row.cash);
        script_running = row.running;
        script_done = row.done;
        data = row.data;
        write_u32(block + 100, static_cast<uint32_t>(row.data_share));
        write_u8(race_flag, row.race);
        write_u16(race_amount, static_cast<uint16_t>(row.race_amount));
        EXPECT_EQ(fennik::cash_value(rdram, &ctx), row.expected);
    }
}

TEST_F(CashCounter, DrawsThroughTheGameRoutinesAndAdvancesTheList) {
    set_choice("cash_counter", 2);
    set_cash(1234);
    write_u16(0x800E0C30, 0x1111);
    write_u32(0x80090058, 0x22222222);
    write_u32(0x80090060, 0x33333333);
    write_f32(0x800ABADC, 900.0f);  // the far plane
    for (int i = 0; i < 10; i++) draw();
    // The digit set: the head model with its set, at its first animation.
    EXPECT_EQ(neighbours.calls_to(game::fn::menu_model_create).at(0).words({"model", "set", "animation", "speed"}),
              (std::vector<uint32_t>{164, 23, 0, game::float_bits(1.0f)}));
    neighbours.clear_calls();
    const uint32_t end = draw();

    ASSERT_EQ(alpha(), 255);
    const uint32_t first[] = {0xDE000000, 0x80090028, 0xD9FFFFFF, 0x00220404, 0xFB000000, 0xFFFFFFFF};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u32(display_list + 4 * i), first[i]) << i;

    std::vector<uint32_t> order;
    for (const test::NeighbourCall& c : neighbours.calls()) {
        if (c.vram != script_command_call_a) order.push_back(c.vram);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{game::fn::util_mtx_ortho_fixed.address, game::fn::menu_model_draw.address, game::fn::frontend_panel_draw.address, game::fn::big_number_draw.address}));

    const int32_t x = 115 - 24 * 4, y = -128; // four digits, fully slid in
    const test::DeclaredCall projection = neighbours.calls_to(game::fn::util_mtx_ortho_fixed)[0];
    EXPECT_EQ(projection.words({"left", "right", "bottom", "top", "near", "far", "scale"}),
              (std::vector<uint32_t>{game::float_bits(-160.0f), game::float_bits(160.0f), game::float_bits(-120.0f),
                                     game::float_bits(120.0f), game::float_bits(1.0f), game::float_bits(900.0f),
                                     game::float_bits(1.0f)}));
    const test::DeclaredCall icon = neighbours.calls_to(game::fn::menu_model_draw)[0];
    EXPECT_EQ(icon.address("list"), display_list + 24);
    EXPECT_EQ(icon.address("model"), handle);
    EXPECT_EQ(icon.f32("x"), static_cast<float>(x - 10));
    EXPECT_EQ(icon.f32("y"), static_cast<float>(-83 - y));
    EXPECT_EQ(icon.f32("scale"), 2.0f);

    const uint32_t after_icon = display_list + 24 + 8;
    const uint32_t second[] = {0xDE000000, 0x80090028, 0xEF002C3F, 0x00504244, 0xE7000000, 0, 0xFB000000, 0xFFFFFFFF};
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(after_icon + 4 * i), second[i]) << i;
    const test::DeclaredCall panel = neighbours.calls_to(game::fn::frontend_panel_draw)[0];
    EXPECT_EQ(panel.address("list"), after_icon + 32);
    EXPECT_EQ(panel.address("header"), 0x80090060u);
    EXPECT_EQ(static_cast<int32_t>(panel.u32("centre_x")), x + 165);
    EXPECT_EQ(static_cast<int32_t>(panel.u32("centre_y")), y + 170);
    const test::DeclaredCall number = neighbours.calls_to(game::fn::big_number_draw)[0];
    EXPECT_EQ(number.address("list"), after_icon + 32 + 16);
    EXPECT_EQ(static_cast<int32_t>(number.u32("x")), x + 173);
    EXPECT_EQ(static_cast<int32_t>(number.u32("y")), y + 155);
    EXPECT_EQ(number.u32("value"), 1234u);
    EXPECT_EQ(end, after_icon + 32 + 16 + 24) << "v0: past the digits";

    EXPECT_EQ(read_u16(0x800E0C30), 0x1111) << "the game's words are put back";
    EXPECT_EQ(read_u32(0x80090058), 0x22222222u);
    EXPECT_EQ(read_u32(0x80090060), 0x33333333u);
}

// While a change pops, a rise bounces the icon up and swells the icon and
// the panel, a fall shakes the icon sideways, and the digits hop once when
// the shown integer changes; the game's sprite and panel routines find the
// counter's alpha, its digit set and its panel kind in their words.
TEST_F(CashCounter, AChangePopsTheCounterAndTheGameRoutinesReadItsWords) {
    uint32_t alpha_seen = 0, handle_seen = 0, panel_kind_seen = 0;
    neighbours.fake(game::fn::menu_model_draw, [&](uint8_t*, recomp_context* c) {
        alpha_seen = read_u16(0x800E0C30);
        handle_seen = read_u32(0x80090058);
        c->r2 = c->r4 + 8;
    });
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t*, recomp_context* c) {
        panel_kind_seen = read_u32(0x80090060);
        c->r2 = c->r4 + 16;
    });
    write_u16(0x800E0C30, 0x1111);
    write_u32(0x80090058, 0x22222222);
    write_u32(0x80090060, 0x33333333);

    constexpr float pi = 3.14159265f;
    struct Pop {
        float bump, bounce, shake;
    };
    const struct {
        const char* name;
        int32_t before, after;
        int32_t shown, digits; // the integer shown on the change's first frame
        Pop first;             // frame clock 2, the pop at full strength (k = 1)
        Pop late;              // 30 frames on: clock 31, 6 frames of pop left (k = 0.5)
    } rows[] = {
        {"a rise", 0, 10, 1, 1,
         {0.2f * std::fabs(std::sin(2.0f * pi / 14.0f)), 5.0f * std::fabs(std::sin(2.0f * pi / 14.0f)), 0.0f},
         {0.2f * std::fabs(std::sin(31.0f * pi / 14.0f)) * 0.5f, 5.0f * std::fabs(std::sin(31.0f * pi / 14.0f)) * 0.5f,
          0.0f}},
        {"a fall", 50, 40, 49, 2, {0.0f, 0.0f, 3.0f * std::sin(1.1f * 2.0f)},
         {0.0f, 0.0f, 3.0f * std::sin(1.1f * 31.0f) * 0.5f}},
    };
    const auto expect_icon = [&](const Pop& pop, int32_t x, int32_t y) {
        const test::DeclaredCall icon = neighbours.calls_to(game::fn::menu_model_draw).back();
        EXPECT_FLOAT_EQ(icon.f32("x"), static_cast<float>(x - 10) + pop.shake);
        EXPECT_FLOAT_EQ(icon.f32("y"), static_cast<float>(-83 - y) + pop.bounce);
        EXPECT_FLOAT_EQ(icon.f32("scale"), 2.0f * (1.0f + pop.bump));
        EXPECT_FLOAT_EQ(neighbours.calls_to(game::fn::frontend_panel_draw).back().f32("scale"), 1.0f + pop.bump);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fennik::reset_cash_counter();
        neighbours.clear_calls();
        set_cash(row.before);
        EXPECT_FALSE(drawn()) << "nothing changed yet";
        set_cash(row.after);
        ASSERT_TRUE(drawn());

        // The first frame of the slide-in: fade 0.1.
        const float fade = 0.1f;
        const uint32_t alpha_now = static_cast<uint32_t>(std::lround(255.0f * (1.0f - (1.0f - fade) * (1.0f - fade))));
        ASSERT_EQ(alpha(), alpha_now);
        const int32_t x = 115 - 24 * row.digits, y = -static_cast<int32_t>(std::lround((1.0f - fade) * 70.0f)) - 128;

        expect_icon(row.first, x, y);
        const test::DeclaredCall number = neighbours.calls_to(game::fn::big_number_draw).at(0);
        EXPECT_EQ(static_cast<int32_t>(number.u32("value")), row.shown);
        EXPECT_EQ(static_cast<int32_t>(number.u32("y")), y - 3 + 155) << "the hop: 0.75 of 4 frames of wobble";

        EXPECT_EQ(alpha_seen, alpha_now);
        EXPECT_EQ(handle_seen, handle);
        EXPECT_EQ(panel_kind_seen, 2038u);
        EXPECT_EQ(read_u16(0x800E0C30), 0x1111) << "and put back";
        EXPECT_EQ(read_u32(0x80090058), 0x22222222u);
        EXPECT_EQ(read_u32(0x80090060), 0x33333333u);

        // The roll (24 frames) is over and the hop long gone; the pop fades.
        for (int frame = 2; frame <= 30; frame++) ASSERT_TRUE(drawn()) << frame;
        ASSERT_EQ(alpha(), 255);
        expect_icon(row.late, 115 - 24 * 2, -128);
        EXPECT_EQ(static_cast<int32_t>(neighbours.calls_to(game::fn::big_number_draw).back().u32("y")), -128 + 155);
    }
}

} // namespace
