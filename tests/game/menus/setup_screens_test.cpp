// The multiplayer set-up pages: the kind list and drum, the rules page, the
// join page with its figure choice, the computer participants and the team
// page, over faked neighbours (text queue, sounds, presets, option editor,
// character creation) and menu input written into the front-end record.
#include <array>

#include "game/audio/sound_channels.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/placements.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/text_queue.h"
#include "game/menus/match.h"
#include "game/menus/screens.h"
#include "game/menus/setup_screens.h"
#include "menus/frontend_fixture.h"

namespace {

namespace m = game::match;
namespace fe = game::frontend;
namespace fr = game::frontend_record;
namespace st = game::setup;

// Each test plants state in the front-end record and tables, runs a page for a frame through
// frame(), then reads back the memory and the calls recorded by the faked neighbours. State
// carries over from one frame to the next, so a fade is played by calling the page repeatedly, and
// a loop over cases has to put back whatever the previous case changed.
class MultiplayerSetup : public test::FrontEndFixture {
protected:
    static constexpr uint32_t editor = game::fn::func_151E3344.address;
    // The pages do not start the game themselves: they leave one of these routine addresses in
    // fe::deferred_action and switch to the fade-out screen. The tests therefore compare addresses
    // and never enter either routine.
    static constexpr uint32_t round_start_action = game::fn::game_round_start.address,
                              kind_start_action = game::fn::game_kind_start.address;

    // The base set-up and started() come first, then the fakes, then the alphas, so that a test
    // begins on a page that is fully shown and not leaving.
    void SetUp() override {
        FrontEndFixture::SetUp();
        started();
        neighbours.fake_all(game::fn::sound_play, game::fn::print_text_cont, game::fn::text_set_pen,
                            game::fn::setup_preset_load, game::fn::func_151E2404, game::fn::func_151E3344,
                            game::fn::char_remove, game::fn::func_15083384, game::fn::char_set_animation);
        // The figure maker records (controller, kind) and puts a figure up.
        neighbours.fake(game::fn::frontend_figure_create, [](uint8_t* rdram, recomp_context* ctx) {
            // The stored value is non-zero and carries the kind, so the page sees an occupied slot
            // afterwards. Slot 2 with kind 7, for example, puts 0x80400007 at frontend_figures +
            // 8.
            game::write_u32(rdram, st::frontend_figures + 4 * static_cast<uint32_t>(ctx->r4), 0x80400000 + static_cast<uint32_t>(ctx->r5));
        });
        // Both alphas have to be full: below a drawing alpha of 255 the pages refuse moves and A,
        // and a test of input would see nothing happen.
        write_u8(fe::alpha, 255);
        write_u8(fe::screen_alpha, 255);
        // 0xFF reads as -1 through s8(), which means that no change of page has been asked for.
        // Steps count from 0, so 0 would already be a request.
        write_u8(fe::screen_fade_request, 0xFF);
    }
    // Kind k of the flow: team layout, default character, preview room.
    void kind(uint8_t k, int8_t layout, int8_t character = 0, int8_t preview = -1) {
        // Besides filling record k this makes k the current kind. A negative layout means a kind
        // without teams and also picks a row in the per-layout tables: -1 is row 0 and -2 is row
        // 1. Layouts from 0 up are rows of team_layouts.
        const game::vaddr r = m::game_kind_table + m::kind_record_size * k;
        write_u8(r + m::kind_team_layout, static_cast<uint8_t>(layout));
        write_u8(r + m::kind_preview, static_cast<uint8_t>(preview));
        write_u8(r + m::kind_default_character, static_cast<uint8_t>(character));
        write_u8(record + m::game_kind, k);
    }
    // One flag word for the whole page: 0x01 up, 0x02 down, 0x04 left, 0x08 right, 0x10 A, 0x20 B,
    // 0x40 C-left and 0x80 C-right. It stays set until a test rewrites it or the page clears it,
    // so a test that wants an idle frame writes 0.
    void input(uint16_t flags) { write_u16(record + fr::input, flags); }
    // The same kind of flags for a single controller, 2 bytes apart. Figure choice, computer
    // counts and team moves are read from here, while A, B and the C buttons come from the shared
    // word.
    void controller_flags(uint32_t c, uint16_t flags) { write_u16(record + fr::pad_flags + 2 * c, flags); }
    // The recorded calls are dropped before the page runs, so counts and call lists describe the
    // latest frame alone. A total over several frames has to be added up by the test.
    void frame(recomp_func_t* page) {
        neighbours.clear_calls();
        call(page);
    }
    int8_t s8(game::vaddr at) { return static_cast<int8_t>(read_u8(at)); }
    // Entries are read as signed bytes because the tables mix controller indices with -2 for a
    // computer and -1 for an unused place.
    std::vector<int8_t> table(game::vaddr at, uint32_t n) {
        std::vector<int8_t> out;
        for (uint32_t i = 0; i < n; i++) out.push_back(static_cast<int8_t>(read_u8(at + i)));
        return out;
    }
    // All 16 entries are set to -1 first, so the place after the last controller ends the list
    // whatever a previous case left there. The figure kinds and the team table are not touched;
    // tests that depend on them write them separately.
    void joined(const std::vector<int8_t>& controllers) {
        for (uint32_t i = 0; i < 16; i++) write_u8(m::participant_table + i, 0xFF);
        uint32_t i = 0;
        for (int8_t c : controllers) write_u8(m::participant_table + i++, static_cast<uint8_t>(c));
        write_u8(fe::joined_count, static_cast<uint8_t>(controllers.size()));
    }
};

// Station 2 holds kinds 3..5 (station 1 has three), station 3 five kinds.
class MultiplayerSetupKinds : public MultiplayerSetup {
protected:
    void SetUp() override {
        MultiplayerSetup::SetUp();
        // The write starts at station 1, giving stations 1 to 4 the counts 3, 3, 5 and 0. Kinds
        // are numbered on from station to station, so station 2 begins at kind 3 and station 3 at
        // kind 6.
        write_bytes(st::station_kind_counts + 1, {3, 3, 5, 0});
        // Even name numbers leave room for the highlighted form, which is one higher: kind 5 is
        // listed as 110, or as 111 when the cursor is on it.
        for (uint32_t k = 0; k < 16; k++) write_u16(m::game_kind_table + m::kind_record_size * k, static_cast<uint16_t>(100 + 2 * k));
        // A quarter is exact in binary, so four steps from 1 land on exactly 0 and the test can
        // compare the resting phase without a tolerance.
        write_f32(st::drum_return_speed, 0.25f);
    }
    void at_station(int8_t s) { write_u8(record + fr::in_view, static_cast<uint8_t>(s)); }
    // The names listed this frame, top to bottom: each line a continued
    // print at its own pen.
    std::vector<uint32_t> listed() {
        std::vector<uint32_t> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text_cont)) {
            // The format address tells the list's lines from other continued prints; the argument
            // after the format is the name number.
            if (c.address("format") == 0x800AB84C) out.push_back(c.raw().args[1]);
        }
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> pens() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::text_set_pen)) {
            // Pen positions are signed 16-bit values, so they are narrowed before widening to keep
            // a negative coordinate negative.
            out.emplace_back(static_cast<int16_t>(c.u32("x")), static_cast<int16_t>(c.u32("y")));
        }
        return out;
    }
};

TEST_F(MultiplayerSetupKinds, TheListWrapsAtBothEnds) {
    at_station(2);
    // Choosing a kind forgets the later pages' computers, balance and figures.
    write_u8(st::computer_per_team, 3);
    // These three are planted non-zero because zero memory would pass the check below even if the
    // page never cleared them.
    write_u8(st::team_balance, 1);
    write_u8(st::figure_choice_on, 1);
    input(0x01);
    frame(game::game_kind_screen_update);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(st::computer_per_team), read_u8(st::team_balance), read_u8(st::figure_choice_on)}),
              (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 2u);
    // Kind 5 is station 2's first kind, 3, plus the cursor, 2. The move up from cursor 0 wrapped
    // to the last of the three entries; the next press, down, wraps back to cursor 0 and kind 3.
    EXPECT_EQ(read_u8(record + m::game_kind), 5u);
    EXPECT_EQ(listed(), (std::vector<uint32_t>{106, 108, 111}));  // the last one highlighted
    EXPECT_EQ(sounds(), std::vector<uint32_t>{1581});
    input(0x02);
    frame(game::game_kind_screen_update);
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 0u);
    EXPECT_EQ(read_u8(record + m::game_kind), 3u);
    // The lines stand 28 apart from y 98, and the pen positions do not depend on which line is
    // highlighted.
    EXPECT_EQ(pens(), (std::vector<std::pair<int32_t, int32_t>>{{83, 98}, {83, 126}, {83, 154}}));
    EXPECT_EQ(listed(), (std::vector<uint32_t>{107, 108, 110}));
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
        EXPECT_NE(c.address("format"), 0x800AB84Cu) << "only the title and the rules button start a text";
    }
}

// Left or right and up or down at once from the rules button: the cursor
// comes to the list and the kind moves in the same frame, each with its sound,
// the switch's before the title and the button are printed.
TEST_F(MultiplayerSetupKinds, ADiagonalFromTheRulesButtonSoundsTheSwitchAndTheMove) {
    at_station(2);
    write_u8(fe::menu_cursor, 1);
    write_u8(record + fr::kind_cursor, 1);
    // Left brings the cursor from the button to the list, and down moves the kind from 1 to 2.
    input(0x04 | 0x02);
    frame(game::game_kind_screen_update);
    EXPECT_EQ(read_u8(fe::menu_cursor), 0u);
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 2u);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{1581, 1581}));
    const std::vector<std::string> order =
        test::described_calls(neighbours, test::routines(game::fn::sound_play, game::fn::print_text));
    // With two sounds in the frame, four calls mean two prints between them: the switch sounds
    // first, then title and button are printed, and the list's own move sounds last. Handling the
    // list before the texts would break this order.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].rfind("sound_play", 0), 0u) << order[0];
    EXPECT_EQ(order[3].rfind("sound_play", 0), 0u) << order[3];
}

TEST_F(MultiplayerSetupKinds, EmptyStationsShowNothingAndTakeNoInput) {
    for (int8_t s : {0, 4}) {
        at_station(s);
        // A and down are both pressed so that a page which took either would show it, by a sound,
        // a text or a fade request.
        input(0x10 | 0x02);
        frame(game::game_kind_screen_update);
        EXPECT_TRUE(neighbours.calls().empty()) << int(s);
        EXPECT_EQ(s8(fe::screen_fade_request), -1);
    }
}

TEST_F(MultiplayerSetupKinds, TheDrumRefusesMovesAndChoicesWhileItTurns) {
    at_station(3);
    write_u8(record + fr::kind_cursor, 0);
    input(0x01);
    frame(game::game_kind_screen_update);
    // Five kinds are shown on the drum, not in the list, which is why listed() stays empty. Up
    // from cursor 0 wraps to 4 at once; only the picture lags behind, and the phase is already one
    // step of 0.25 below 1 after this frame.
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 4u);
    EXPECT_FLOAT_EQ(read_f32(fe::option_arrow_phase), 0.75f);
    EXPECT_TRUE(listed().empty());
    // Turning: a second move and A are refused.
    input(0x01 | 0x10);
    frame(game::game_kind_screen_update);
    EXPECT_EQ(read_u8(record + fr::kind_cursor), 4u);
    EXPECT_EQ(s8(fe::screen_fade_request), -1);
    EXPECT_FLOAT_EQ(read_f32(fe::option_arrow_phase), 0.5f);
    // Two idle frames take the phase from 0.5 to 0, after which A is accepted again.
    for (int i = 0; i < 2; i++) {
        input(0);
        frame(game::game_kind_screen_update);
    }
    EXPECT_EQ(read_f32(fe::option_arrow_phase), 0.0f);  // at rest, never past it
    input(0x10);
    frame(game::game_kind_screen_update);
    EXPECT_EQ(s8(fe::screen_fade_request), st::join_step);
    EXPECT_EQ(read_u8(m::menu_options), 4u);
    // Station 3 starts at kind 6, so cursor 4 is kind 10.
    EXPECT_EQ(read_u8(record + m::game_kind), 10u);
}

// With no request the title shows at the front end's alpha and the rules
// button at the drawing alpha, the front end's times the page's (rising 32 a
// tick) over 256, 255 from 254; below 255 moves and A are refused.
TEST_F(MultiplayerSetupKinds, TheTitleTakesTheFrontEndsAlphaAndTheButtonTheDrawingAlpha) {
    struct Case {
        uint8_t frontend_alpha, screen_alpha;
        // Worked through: 200 with 240 + 32 capped at 255 gives 200 × 255 / 256 = 199; 160 with
        // 232 gives 145; 255 with 255 gives 254, which is raised to 255. Without that last step
        // full alpha could never be reached and input would stay refused.
        uint32_t button;
    } const cases[] = {{200, 240, 199}, {160, 200, 145}, {255, 250, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.frontend_alpha} << " x " << int{c.screen_alpha});
        at_station(2);
        write_u8(fe::alpha, c.frontend_alpha);
        write_u8(fe::screen_alpha, c.screen_alpha);
        write_u8(fe::menu_cursor, 0);
        write_u8(record + fr::kind_cursor, 1);
        // Up and A come together, so one frame shows both being taken or both being refused: when
        // shown, the cursor goes from 1 to 0 and the join page is requested.
        input(0x01 | 0x10);
        frame(game::game_kind_screen_update);
        const auto colours = neighbours.calls_to(game::fn::text_colour);
        ASSERT_EQ(colours.size(), 2u);
        EXPECT_EQ(colours[0].words({"r", "g", "b", "a"}), (std::vector<uint32_t>{255, 255, 255, c.frontend_alpha}));
        EXPECT_EQ(colours[1].words({"r", "g", "b", "a"}), (std::vector<uint32_t>{255, 255, 255, c.button}));
        const bool shown = c.button == 255;
        EXPECT_EQ(read_u8(record + fr::kind_cursor), shown ? 0u : 1u);
        EXPECT_EQ(s8(fe::screen_fade_request), shown ? st::join_step : -1);
        // The request is withdrawn, since the next case would otherwise start on a page that is
        // already leaving.
        write_u8(fe::screen_fade_request, 0xFF);
    }
}

TEST_F(MultiplayerSetupKinds, LeavingForTheRulesOrTheJoinPageLoadsThePreset) {
    struct Case {
        uint16_t press;  // before A: right moves to the rules button
        int8_t request;
        uint32_t title_alpha_midway;
    } cases[] = {{0, st::join_step, 223}, {0x08, st::rules_step, 255}};
    for (const Case& c : cases) {
        at_station(2);
        // Kind 4 is the one under cursor 1 on station 2. Its layout of -2 selects row 1 of the
        // default figures, and with four controllers to a row controller 1's entry is at offset 4.
        kind(4, -2);
        write_u8(st::kind_default_figures + 4, 9);
        write_u8(fe::menu_cursor, 0);
        write_u8(fe::screen_alpha, 255);
        write_u8(record + fr::kind_cursor, 1);
        write_u8(record + fr::mp_step, 0);
        // The press and A need separate frames: the first puts the cursor on the list or on the
        // rules button, and A then acts on where the cursor stands.
        input(c.press);
        frame(game::game_kind_screen_update);
        input(0x10);
        frame(game::game_kind_screen_update);
        ASSERT_EQ(s8(fe::screen_fade_request), c.request);
        if (c.request == st::join_step) {
            EXPECT_EQ(read_u8(st::figure_kinds), 9u);  // controller 1's default figure for layout 1
            EXPECT_EQ(read_u8(fe::joined_count), 1u);
        }
        input(0x20);
        frame(game::game_kind_screen_update);
        EXPECT_EQ(read_u16(record + fr::input), 0u);  // B is taken while leaving
        // On the way to the join page the title fades too, and 223 is 255 less one step of 32. On
        // the way to the rules it stays at full alpha.
        EXPECT_EQ(neighbours.calls_to(game::fn::text_colour).at(0).u32("a"), c.title_alpha_midway);
        // The loop is bounded so that a page which never finishes fading fails the next check and
        // does not hang the test.
        for (int i = 0; i < 7 && read_u8(record + fr::mp_step) == 0; i++) frame(game::game_kind_screen_update);
        EXPECT_EQ(read_u8(record + fr::mp_step), static_cast<uint32_t>(c.request));
        // This counts the last frame only, the one in which the step changed.
        EXPECT_EQ(neighbours.count(game::fn::setup_preset_load), 1u);
        EXPECT_EQ(s8(fe::screen_fade_request), -1);
    }
}

TEST_F(MultiplayerSetup, TheRulesPageIgnoresBWhileFadingInAndStoresOnlyChanges) {
    kind(2, 0);
    write_u8(m::game_kind_table + m::kind_record_size * 2 + m::kind_rule_set, 3);
    // The flag words are 4 bytes each, so offset 12 belongs to rule set 3, the one just given to
    // kind 2.
    write_u32(m::rule_set_flags + 12, 0x00F0);
    // A half-faded page: the frame raises the alpha by 32 before drawing, hence the 160 handed to
    // the editor below, and B is ignored because that is still under 255.
    write_u8(fe::screen_alpha, 128);
    input(0x20);
    frame(game::rules_screen_update);
    EXPECT_EQ(s8(fe::screen_fade_request), -1);
    const auto edit = neighbours.calls_to(game::fn::func_151E3344);
    ASSERT_EQ(edit.size(), 1u);
    EXPECT_EQ(edit[0].words({"mask", "ring", "arrows", "alpha", "highlight"}), (std::vector<uint32_t>{0x00F0, 1, 0, 160, 0}))
        << "the ring of the rule set, without arrows";
    // The same exit is played with and without a changed option. Only the changed one may store,
    // and it may store only once.
    for (bool changed : {false, true}) {
        write_u8(fe::screen_alpha, 255);
        write_u8(record + fr::mp_step, st::rules_step);
        write_u8(game::screens::options_changed, changed ? 1 : 0);
        input(0x20);
        frame(game::rules_screen_update);
        ASSERT_EQ(s8(fe::screen_fade_request), 0);
        size_t stores = 0;
        for (int i = 0; i < 10 && read_u8(record + fr::mp_step) != 0; i++) {
            frame(game::rules_screen_update);
            // Calls are cleared on every frame, so the stores are summed here; looking only after
            // the loop would miss one made earlier in the fade.
            stores += neighbours.count(game::fn::func_151E2404);
        }
        EXPECT_EQ(read_u8(record + fr::mp_step), 0u);
        EXPECT_EQ(stores, changed ? 1u : 0u);
        EXPECT_EQ(read_u8(game::screens::options_changed), 0u);
    }
}

class MultiplayerSetupJoin : public MultiplayerSetup {
protected:
    void SetUp() override {
        MultiplayerSetup::SetUp();
        kind(3, -1);  // no teams, layout row 0
        // Bits 0 to 21 are set, one for each figure kind, so nothing is skipped unless a test
        // narrows the mask.
        write_u32(st::kind_figure_masks, 0x003FFFFF);
        // One default per controller in layout row 0. All four differ, so a figure shows which
        // controller it came from: controller 4, index 3, brings figure 8.
        write_bytes(st::kind_default_figures, {5, 6, 7, 8});
        joined({0});
        write_u8(st::figure_kinds, 5);
    }
    // Runs one frame of the join page with Start (0x1000 in the button word) newly pressed on the
    // given controllers. All four words are cleared first, because a word left from the previous
    // call would count as a second press and make that controller leave again. An empty list gives
    // a plain frame.
    void start_on(const std::vector<uint32_t>& controllers) {
        for (uint32_t c = 0; c < 4; c++) write_u16(fe::pad_pressed + 2 * c, 0);
        for (uint32_t c : controllers) write_u16(fe::pad_pressed + 2 * c, 0x1000);
        frame(game::join_screen_update);
    }
    // The (slot, kind) pairs asked for in the last frame, in order; the slot is the controller's
    // index, not its place in the participant table.
    std::vector<std::pair<uint32_t, uint32_t>> created() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::frontend_figure_create)) out.emplace_back(c.u32("slot"), c.u32("kind"));
        return out;
    }
};

TEST_F(MultiplayerSetupJoin, ControllersJoinAndLeaveInOrder) {
    struct Case {
        int8_t station;
        std::vector<std::vector<uint32_t>> presses;
        std::vector<int8_t> table;  // the first entries, up to the first -1
        std::vector<int8_t> figures;
    } cases[] = {
        {1, {{0}}, {0, -1}, {5}},                         // controller 1 cannot join or leave
        {1, {{3}, {2}}, {0, 2, 3, -1}, {5, 7, 8}},        // 4 then 3: kept sorted
        {1, {{1, 2, 3}, {2}}, {0, 1, 3, -1}, {5, 6, 8}},  // 3 leaves, 4 moves down
        {7, {{1, 2, 3}}, {0, 1, -1}, {5, 6}},             // station 7: controller 2 only
    };
    for (const Case& c : cases) {
        // Every case starts again from controller 1 alone with figure 5, since joiners of the
        // previous case would leave on their next press.
        joined({0});
        write_u8(st::figure_kinds, 5);
        write_u8(record + fr::in_view, static_cast<uint8_t>(c.station));
        // Each inner list is one frame, so controllers named together press at the same moment. A
        // controller named in a later list again is already in and therefore leaves.
        for (const auto& p : c.presses) start_on(p);
        EXPECT_EQ(table(m::participant_table, static_cast<uint32_t>(c.table.size())), c.table) << int(c.station);
        EXPECT_EQ(table(st::figure_kinds, static_cast<uint32_t>(c.figures.size())), c.figures) << int(c.station);
        EXPECT_EQ(read_u8(fe::joined_count), c.figures.size());
        // In a kind without teams everyone is a side of their own, so entry p holds p, also after
        // someone in the middle has left.
        for (uint32_t p = 0; p < c.figures.size(); p++) EXPECT_EQ(read_u8(m::player_team_table + p), p);
    }
}

TEST_F(MultiplayerSetupJoin, TheFigureChoiceSkipsKindsTheGameDoesNotAllow) {
    // Only kinds 0, 5 and 21 are allowed. From 5 the steps below go right to 21, right again past
    // the end to 0, left back over the end to 21, then down to 5 and 0.
    write_u32(st::kind_figure_masks, (1u << 0) | (1u << 5) | (1u << 21));
    start_on({});
    EXPECT_EQ(created(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}}));  // controller 1's figure goes up
    EXPECT_EQ(read_u8(st::figure_choice_on), 1u);
    struct Case {
        uint16_t flags;
        int8_t figure;
    } steps[] = {{0x08, 21}, {0x08, 0}, {0x04, 21}, {0x04, 5}, {0x04, 0}};
    for (const Case& c : steps) {
        controller_flags(0, c.flags);
        start_on({});
        EXPECT_EQ(static_cast<int8_t>(read_u8(st::figure_kinds)), c.figure) << c.flags;
        EXPECT_EQ(created(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, static_cast<uint32_t>(c.figure)}}));
    }
    // A single allowed kind: every press lands on it again and makes nothing.
    write_u32(st::kind_figure_masks, 1u << 0);
    controller_flags(0, 0x08);
    start_on({});
    EXPECT_EQ(read_u8(st::figure_kinds), 0u);
    EXPECT_TRUE(created().empty());
    // The accepted codes widen the choice.
    write_u32(game::screens::code_bits, 1u << 16);
    // Right is still set in controller 1's flags, so this plain frame moves again. The mask allows
    // only kind 0, and reaching kind 1 is due to the code bit alone.
    start_on({});
    EXPECT_EQ(read_u8(st::figure_kinds), 1u);
}

TEST_F(MultiplayerSetupJoin, LeavingRemovesTheStageFiguresOnceFadedAndGoesByTheKind) {
    struct Case {
        int8_t layout;
        uint16_t press;
        int8_t next;
    } cases[] = {{-1, 0x10, st::computer_step}, {0, 0x10, st::team_step}, {-1, 0x20, st::kind_step}};
    // A goes to the computer page without teams and to the team page with them; B goes back to the
    // kinds.
    for (const Case& c : cases) {
        kind(3, c.layout);
        write_u8(fe::screen_alpha, 255);
        write_u8(record + fr::mp_step, st::join_step);
        // Figures in slots 0 and 2, with a gap between them, so the page has to look through the
        // slots and not stop at the first empty one.
        write_u32(st::frontend_figures, 0x80400001);
        write_u32(st::frontend_figures + 8, 0x80400002);
        input(c.press);
        start_on({});
        ASSERT_EQ(s8(fe::screen_fade_request), c.next);
        EXPECT_EQ(sounds(), c.press == 0x10 ? std::vector<uint32_t>{1280} : std::vector<uint32_t>{})
            << "going on sounds, going back does not";
        for (int i = 0; i < 10 && read_u8(record + fr::mp_step) == st::join_step; i++) {
            // This looks at the frame before, so no figure may be removed while the page is still
            // fading; both removals belong to the frame that changes the step.
            EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u);
            start_on({});
        }
        EXPECT_EQ(read_u8(record + fr::mp_step), static_cast<uint32_t>(c.next));
        EXPECT_EQ(neighbours.count(game::fn::char_remove), 2u);
        EXPECT_EQ(read_u32(st::frontend_figures), 0u);
        EXPECT_EQ(read_u32(st::frontend_figures + 8), 0u);
    }
}

// A and B newly pressed on one frame: A's fade speed and sound, then B's
// request back to the kinds, which is where the page goes.
TEST_F(MultiplayerSetupJoin, AAndBTogetherGoBackToTheKinds) {
    write_u8(fe::screen_alpha, 255);
    write_u8(record + fr::mp_step, st::join_step);
    // The speed and the cursor start at values other than the expected 8 and 0, so the checks show
    // that the page wrote them.
    write_u8(fe::fade_speed, 3);
    write_u8(fe::menu_cursor, 1);
    input(0x10 | 0x20);
    start_on({});
    EXPECT_EQ(s8(fe::screen_fade_request), st::kind_step);
    EXPECT_EQ(read_u8(fe::menu_cursor), 0u);
    EXPECT_EQ(read_u8(fe::fade_speed), 8u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
    for (int i = 0; i < 10 && read_u8(record + fr::mp_step) == st::join_step; i++) start_on({});
    EXPECT_EQ(read_u8(record + fr::mp_step), static_cast<uint32_t>(st::kind_step));
}

// Controller 3 joins behind controller 1. A team kind gives it its own
// controller index as figure kind and a no-team kind its default (7); only a
// no-team kind whose default character is not 8 offers the figure choice,
// with its prompt; a joiner whose figure still stands renews every figure.
TEST_F(MultiplayerSetupJoin, TheFigureChoiceByKindAndAJoinerOnTheStageRenewsEveryFigure) {
    struct Case {
        int8_t layout, character;
        bool left_standing;  // controller 3's stage figure from before
        int8_t figure;
        bool choice;
        std::vector<std::pair<uint32_t, uint32_t>> made;
    } const cases[] = {
        {0, 0, false, 2, false, {}},
        {0, 0, true, 2, false, {}},
        {-1, 8, true, 7, false, {}},
        {-1, 0, false, 7, true, {}},
        {-1, 0, true, 7, true, {{0, 5}, {2, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int{c.layout} << " character " << int{c.character}
                                        << " standing " << c.left_standing);
        kind(3, c.layout, c.character);
        joined({0});
        write_bytes(st::figure_kinds, {5, 0, 0, 0});
        // Controller 1's figure already stands, so nothing has to be made for it. Any creation
        // seen below comes from the joiner, whose slot is controller index 2, at offset 8.
        write_u32(st::frontend_figures, 0x80400005);
        write_u32(st::frontend_figures + 8, c.left_standing ? 0x80400009 : 0);
        write_u8(st::figure_choice_on, 0);
        start_on({2});
        EXPECT_EQ(table(m::participant_table, 3), (std::vector<int8_t>{0, 2, -1}));
        EXPECT_EQ(s8(st::figure_kinds + 1), c.figure);
        EXPECT_EQ(read_u8(st::figure_choice_on), c.choice ? 1u : 0u);
        EXPECT_EQ(created(), c.made);
        std::vector<std::vector<uint32_t>> prompts;
        for (const test::DeclaredCall& p : neighbours.calls_to(game::fn::print_text)) {
            // Four arguments travel in registers and the fifth is the first word on the stack,
            // which is why it is read from the raw call.
            prompts.push_back({p.address("format"), p.u32("x"), p.u32("y"), p.u32("flags"), p.raw().stack[0]});
        }
        const std::vector<std::vector<uint32_t>> prompt = {{0x800AB854, 148, 155, 1, 26}};
        EXPECT_EQ(prompts, c.choice ? prompt : std::vector<std::vector<uint32_t>>{});
    }
}

TEST_F(MultiplayerSetup, ComputerParticipantsStayWithinTheKindsLimit) {
    kind(6, -2, 0, -1);
    // Layout -2 looks up entry 1 of the limit rows, which names row 2, four bytes per row into the
    // limits. The entry within the row is the number of humans less one.
    write_u8(st::kind_limit_rows + 1, 2);
    write_bytes(0x800AB74C + 8, {4, 5, 4, 4});  // row 2: at most 4 with one human, 5 with two
    struct Case {
        std::vector<int8_t> humans;
        int8_t count;
        std::vector<uint16_t> flags;  // per human
        int8_t after;
        std::vector<uint32_t> sounds;
    } cases[] = {
        {{0}, 0, {0}, 1, {}},                      // one human always meets a computer
        {{0}, 1, {0x01}, 2, {1279}},
        {{0}, 3, {0x08}, 3, {}},                   // at the limit: silent
        {{0}, 0, {0x02}, 1, {}},                   // at 0: silent, then the least total
        {{0, 1}, 0, {0x01, 0x01}, 2, {1279, 1279}},  // two presses in one frame, each sounding
        {{0, 1}, 2, {0x01, 0x08}, 3, {1279}},
    };
    for (const Case& c : cases) {
        joined(c.humans);
        write_u8(fe::joined_count, static_cast<uint8_t>(c.humans.size()));
        write_u8(st::computer_per_team, static_cast<uint8_t>(c.count));
        // Flags of all four controllers are cleared, because the previous case may have had more
        // humans than this one.
        for (uint32_t c2 = 0; c2 < 4; c2++) controller_flags(c2, 0);
        for (uint32_t i = 0; i < c.flags.size(); i++) controller_flags(static_cast<uint32_t>(c.humans[i]), c.flags[i]);
        input(0);
        frame(game::computer_players_screen_update);
        EXPECT_EQ(static_cast<int8_t>(read_u8(st::computer_per_team)), c.after) << c.humans.size() << "/" << int(c.count);
        EXPECT_EQ(sounds(), c.sounds) << c.humans.size() << "/" << int(c.count);
        const uint32_t total = static_cast<uint32_t>(c.humans.size()) + static_cast<uint32_t>(c.after);
        // After the humans come the computers as -2 and then -1 up to entry 15. With one human and
        // two computers, entries 1 and 2 are -2 and the rest -1.
        for (uint32_t i = static_cast<uint32_t>(c.humans.size()); i < 16; i++) {
            EXPECT_EQ(static_cast<int8_t>(read_u8(m::participant_table + i)), i < total ? -2 : -1);
        }
    }
}

// A change and the start in one frame each sound where they happen, both
// before the title and the row are queued.
TEST_F(MultiplayerSetup, TheComputerPageSoundsEachChangeAndTheStartBeforeItsTexts) {
    kind(6, -2, 0, -1);
    write_u8(st::kind_limit_rows + 1, 2);
    write_bytes(0x800AB74C + 8, {4, 5, 4, 4});
    joined({0, 1});
    write_u8(st::computer_per_team, 0);
    controller_flags(0, 0x08);
    // The order matters: controller 1 goes up to 1 first, then controller 2 goes back to 0. Taken
    // the other way round, the press down at 0 would be silent and only one click would sound.
    controller_flags(1, 0x02);
    input(0x10);
    frame(game::computer_players_screen_update);
    // Up to 1 (three of five), down to 0 (not below): two clicks, then the start.
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{1279, 1279, 1280}));
    const std::vector<std::string> order =
        test::described_calls(neighbours, test::routines(game::fn::sound_play, game::fn::print_text));
    ASSERT_EQ(order.size(), 4u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(order[i].rfind("sound_play", 0), 0u) << order[i];
    EXPECT_EQ(order[3].rfind("print_text", 0), 0u) << order[3];
}

TEST_F(MultiplayerSetup, TheComputerPageStartsTheGameByThePreviewRoom) {
    write_u8(st::kind_limit_rows, 0);
    write_bytes(0x800AB74C, {4, 4, 4, 4});
    // A preview of -1 means no preview room, and the round starts directly; any other value goes
    // through the start of the kind.
    for (int8_t preview : {-1, 2}) {
        kind(6, -1, 0, preview);
        joined({0});
        write_u8(st::computer_per_team, 1);
        input(0x10);
        frame(game::computer_players_screen_update);
        EXPECT_EQ(read_u8(fe::screen), fe::fade_out_screen);
        EXPECT_EQ(read_u32(fe::deferred_action), preview == -1 ? round_start_action : kind_start_action);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{1280});
        // The row: one human mark and one computer mark, from x 161 - 13 - 10.
        const auto pens = neighbours.calls_to(game::fn::text_set_pen);
        ASSERT_EQ(pens.size(), 2u);
        // Marks are 26 apart, so the second pen is 138 + 26 = 164.
        EXPECT_EQ(pens[0].u32("x"), 138u);
        EXPECT_EQ(pens[1].u32("x"), 164u);
    }
}

class MultiplayerSetupTeams : public MultiplayerSetup {
protected:
    // Layout 1: two teams, totals 8..8 (fewer than three humans), base 4;
    // layout 2: four teams, totals 4..16, base 4, team colours 4, 5, 0, 9.
    void SetUp() override {
        MultiplayerSetup::SetUp();
        // A row is 12 bytes: the number of teams, two groups of smallest total, largest total and
        // base size (the first group for fewer than three humans), a fixed size for team 1 or 0
        // for none, and four team colours.
        write_bytes(st::team_layouts + 12, {2, 8, 8, 4, 8, 8, 4, 0, 1, 2, 0, 0});
        // The base size in this row is 1, so four teams at the smallest total of 4 hold one member
        // each.
        write_bytes(st::team_layouts + 24, {4, 4, 16, 1, 4, 16, 1, 0, 4, 5, 0, 9});
        write_u8(m::controllers_present, 0x0F);
    }
    // The sides are given in the same order as the controllers: entry i of the participant table
    // and entry i of the team table describe the same member.
    void humans(const std::vector<int8_t>& controllers, std::initializer_list<int8_t> sides) {
        joined(controllers);
        uint32_t i = 0;
        for (int8_t s : sides) write_u8(m::player_team_table + i++, static_cast<uint8_t>(s));
    }
};

TEST_F(MultiplayerSetupTeams, TwoTeamsFillToTheSmallestTotalWithComputers) {
    kind(5, 1);
    humans({0, 1}, {0, 1});
    frame(game::frontend_team_page);
    // The smallest total of 8 over two teams gives 4 each. One human on each side leaves 3
    // computers per team, listed after the humans, team 0's first.
    EXPECT_EQ(read_u8(m::team_size), 4u);
    EXPECT_EQ(read_u8(st::computer_per_team), 3u);
    EXPECT_EQ(table(m::participant_table, 9), (std::vector<int8_t>{0, 1, -2, -2, -2, -2, -2, -2, -1}));
    EXPECT_EQ(table(m::player_team_table, 8), (std::vector<int8_t>{0, 1, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(table(m::team_colours, 2), (std::vector<int8_t>{1, 2}));
    // C-left moves a member from team 1 to team 0.
    input(0x40);
    frame(game::frontend_team_page);
    EXPECT_EQ(read_u8(st::team_balance), 1u);
    // The balance of 1 makes it five against three: entries 0 and 2 to 5 are on team 0, entries 1,
    // 6 and 7 on team 1. The total stays at 8.
    EXPECT_EQ(table(m::player_team_table, 8), (std::vector<int8_t>{0, 1, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x4FF});
    // More computers than the largest total holds: the teams shrink back to it.
    write_u8(st::computer_per_team, 6);
    input(0);
    frame(game::frontend_team_page);
    EXPECT_EQ(read_u8(m::team_size), 4u);
    EXPECT_EQ(read_u8(st::computer_per_team), 3u);
}

// A team's members stand in two columns either side of its member offset,
// a row lower every second one; with partners each human names its own.
TEST_F(MultiplayerSetupTeams, MembersStandInTwoColumnsAndNameTheirPartners) {
    kind(5, 1);
    humans({0, 1}, {0, 0});
    // One member offset per team: team 0's columns are 74 + 6 and 74 - 6, team 1's 222 + 10 and
    // 222 - 10.
    write_bytes(0x8008FF34, {6, 10, 3, 8});
    // The fake writes two partner slots, 2 and 3, through the pointer in the first argument and
    // returns 1 in r2, so both humans have a name to print.
    neighbours.fake(game::fn::mp_partner_slots, [](uint8_t* r, recomp_context* c) {
        game::write_u32(r, U32(c->r4), 2);
        game::write_u32(r, U32(c->r4) + 4, 3);
        c->r2 = 1;
    });
    frame(game::frontend_team_page);
    std::vector<std::pair<int32_t, int32_t>> pens;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::text_set_pen)) {
        pens.emplace_back(static_cast<int16_t>(c.u32("x")), static_cast<int16_t>(c.u32("y")));
    }
    // The members' pens follow the titles': team 0's four first (the two
    // humans then two computers) about column 74 with its offset 6, then
    // team 1's four computers about column 222 with its offset 10.
    const auto first = std::find_if(pens.begin(), pens.end(), [](const auto& p) { return p.second == 110; });
    // Asserted, not just expected, because the next line builds a vector from eight entries and
    // would run past the end with fewer.
    ASSERT_GE(pens.end() - first, 8);
    EXPECT_EQ(std::vector(first, first + 8), (std::vector<std::pair<int32_t, int32_t>>{
                                                 {80, 110}, {68, 134}, {80, 134}, {68, 158},
                                                 {232, 110}, {212, 134}, {232, 134}, {212, 158}}));
    std::vector<uint32_t> partners;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text_cont)) {
        if (c.address("format") == 0x800AB884) partners.push_back(c.raw().args[1]);
    }
    EXPECT_EQ(partners, (std::vector<uint32_t>{3, 4})) << "partner controllers 2 and 3, plus one";
}

// A two-team layout whose team 1 has a fixed size of 3: the balance takes
// members from team 1 down to one, and never gives it more than its size.
TEST_F(MultiplayerSetupTeams, TheBalanceKeepsAFixedTeamWithinItsSize) {
    write_bytes(st::team_layouts + 36, {2, 8, 16, 4, 8, 16, 4, 3, 1, 2, 0, 0});
    kind(5, 3);
    // Team 0 has the base of 4 plus the balance, and team 1 its fixed 3 minus the balance, held
    // between 1 and 3. From a balance of 2, C-left makes 7 and would make 0, so team 1 stays at 1;
    // C-right from 0 makes 3 and would make 4, so it stays at 3.
    struct Case {
        int8_t balance_before;
        uint16_t press;
        int32_t team_zero, team_one;  // members wanted
    } const cases[] = {
        {0, 0x40, 5, 2},   // C-left: one member from team 1 to team 0
        {1, 0x40, 6, 1},
        {2, 0x40, 7, 1},   // team 1 keeps one member
        {0, 0x80, 3, 3},   // C-right: team 1 stays at its fixed size
    };
    for (const Case& c : cases) {
        humans({0}, {0});
        write_u8(st::computer_per_team, 3);
        write_u8(st::team_balance, static_cast<uint8_t>(c.balance_before));
        input(c.press);
        frame(game::frontend_team_page);
        const std::vector<int8_t> sides = table(m::player_team_table, 16), entries = table(m::participant_table, 16);
        int32_t zero = 0, one = 0;
        for (uint32_t i = 0; i < 16; i++) {
            // Unused places are skipped by the participant table, since the team table's value
            // there does not stand for a member.
            if (entries[i] == -1) continue;
            (sides[i] == 0 ? zero : one)++;
        }
        EXPECT_EQ(zero, c.team_zero) << int(c.balance_before) << "/" << c.press;
        EXPECT_EQ(one, c.team_one) << int(c.balance_before) << "/" << c.press;
    }
}

TEST_F(MultiplayerSetupTeams, HumansWrapAcrossTeamsButNotIntoAFullOne) {
    kind(5, 2);
    // Controller 1 starts on team 3, the last: right wraps to 0 and left goes to 2. With team 0
    // already full, the same press right leaves it on 3.
    struct Case {
        uint16_t flags;
        int8_t team_zero_humans;  // humans already on team 0 (controllers 1..)
        int8_t after;
    } cases[] = {{0x08, 0, 0}, {0x04, 0, 2}, {0x08, 1, 3}};
    for (const Case& c : cases) {
        // Base size 1: team 0 holds one human.
        if (c.team_zero_humans != 0) {
            humans({0, 1}, {3, 0});
        } else {
            humans({0}, {3});
        }
        controller_flags(0, c.flags);
        input(0);
        frame(game::frontend_team_page);
        EXPECT_EQ(read_u8(m::player_team_table), static_cast<uint32_t>(c.after)) << c.flags << int(c.team_zero_humans);
    }
}

TEST_F(MultiplayerSetupTeams, FewerComputersThanNoneIsSilentAndTheTablesBuildWhileFading) {
    kind(5, 2);
    humans({0}, {0});
    write_u8(st::computer_per_team, 0);
    controller_flags(0, 0x01);
    frame(game::frontend_team_page);
    EXPECT_EQ(read_u8(st::computer_per_team), 0u);
    EXPECT_TRUE(sounds().empty());
    // Team size 1 on four teams: one computer on each other team.
    EXPECT_EQ(table(m::participant_table, 5), (std::vector<int8_t>{0, -2, -2, -2, -1}));
    // While fading in nothing is taken, but the tables are rebuilt.
    write_u8(fe::screen_alpha, 0);
    // The planted 0x33 stands where a computer belongs; finding -2 there afterwards proves that
    // the table was built again during the fade.
    write_u8(m::participant_table + 1, 0x33);
    controller_flags(0, 0x08);
    input(0x10);
    frame(game::frontend_team_page);
    EXPECT_EQ(read_u8(m::player_team_table), 0u);
    // Screen 0 means that the A pressed during the fade did not start the game.
    EXPECT_EQ(read_u8(fe::screen), 0u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(m::participant_table + 1)), -2);
    // Named team colours print their own names.
    std::vector<std::pair<uint32_t, uint32_t>> names;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text_cont)) names.emplace_back(c.address("format"), c.raw().args[1]);
    // The first continued print is left out of the comparison; the four after it are one for each
    // team, each with its own format.
    EXPECT_EQ(std::vector(names.begin() + 1, names.begin() + 5),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0x800AB868, 9}, {0x800AB86C, 8}, {0x800AB87C, 89}, {0x800AB878, 52}}));
}

TEST_F(MultiplayerSetupTeams, ConfirmStartsTheKindAndBGoesBackToJoining) {
    kind(5, 1);
    humans({0}, {0});
    input(0x10);
    frame(game::frontend_team_page);
    EXPECT_EQ(read_u8(fe::screen), fe::fade_out_screen);
    // The preview is -1 here, yet the team page starts the kind; on the computer page the same
    // value would start the round.
    EXPECT_EQ(read_u32(fe::deferred_action), kind_start_action);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x500});
    // The fade-out that A began is undone so that B can be tried on a live team page.
    write_u8(fe::screen, 0);
    input(0x20);
    frame(game::frontend_team_page);
    EXPECT_EQ(s8(fe::screen_fade_request), st::join_step);
    // B is cleared from the input word once taken, so nothing that reads the word later in the
    // frame can act on it again.
    EXPECT_EQ(read_u16(record + fr::input), 0u);
}

// Stage figures over faked character creation.
class MultiplayerSetupFigures : public MultiplayerSetup {
protected:
    static constexpr game::vaddr placements = 0x80380000;
    // What the faked creation returns: the character's record index plus one, with 0 for failure.
    // The default of 3 therefore means character(2).
    uint32_t next_slot = 3;
    void SetUp() override {
        MultiplayerSetup::SetUp();
        write_u32(0x800D20FC, placements);
        // The page asks for placement 16 plus the figure's slot, and the fake turns that into
        // index 2 plus the slot, so slot 0 uses record 2 and slot 1 record 3.
        neighbours.fake(game::fn::room_placement_index,
                        [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 - 16 + 2; });
        neighbours.fake(game::fn::char_init_from_placement,
                        [this](uint8_t*, recomp_context* ctx) { ctx->r2 = next_slot; });
        // Kind 6: scale 1.5, 10 lower, type 59, item code 7; kind 7: type 83.
        // Positions 0..2, each coordinate its own.
        write_f32(st::figure_kind_table + 8 * 6, 1.5f);
        write_bytes(st::figure_kind_table + 8 * 6 + 4, {static_cast<uint8_t>(-10), 59, 7});
        write_f32(st::figure_kind_table + 8 * 7, 0.75f);
        write_bytes(st::figure_kind_table + 8 * 7 + 4, {3, 83, 2});
        // No two fields share a value, so a mixed-up field or entry shows. Entry 1, for example,
        // holds 111, 23, -57 and 65.
        for (uint32_t e = 0; e < 3; e++) {
            write_u16(st::figure_positions + 8 * e, static_cast<uint16_t>(100 * e + 11));
            write_u16(st::figure_positions + 8 * e + 2, static_cast<uint16_t>(20 + 3 * e));
            write_u16(st::figure_positions + 8 * e + 4, static_cast<uint16_t>(-50 - 7 * static_cast<int32_t>(e)));
            write_u8(st::figure_positions + 8 * e + 6, static_cast<uint8_t>(64 + e));
        }
    }
    game::vaddr character(uint32_t slot) { return m::character_records + game::character_record::size * slot; }
    void create(uint32_t slot, uint32_t kind) {
        neighbours.clear_calls();
        call(game::frontend_figure_create, slot, kind);
    }
};

TEST_F(MultiplayerSetupFigures, AFigureStandsOnItsPlacementAndReplacesTheOldOne) {
    // Station 7 has its own place for the first figure: slot 0 stands at position 1 there and at
    // position 0 on station 1.
    for (int8_t station : {1, 7}) {
        write_u8(record + fr::in_view, static_cast<uint8_t>(station));
        write_u32(st::frontend_figures, 0x80401234);
        const game::vaddr c = character(2);
        // Some bits are set beforehand to show that creation adds the two lowest and keeps the
        // others: 0x0104 becomes 0x0107.
        write_u16(c + 0x2F8, 0x0104);
        create(0, 6);
        EXPECT_EQ(neighbours.calls_to(game::fn::char_remove).at(0).address("character"), 0x80401234u);
        const game::vaddr p = placements + 48 * 2;
        const uint32_t entry = station == 7 ? 1 : 0;
        EXPECT_EQ(read_u8(p + 4), 59u);
        EXPECT_EQ(read_u16(p + 6), 100 * entry + 11);
        // The kind's height is a signed byte added to the position's: 20 - 10 = 10 at entry 0 and
        // 23 - 10 = 13 at entry 1.
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 8)), static_cast<int16_t>(20 + 3 * entry - 10)) << "the kind's height below";
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 0xA)), static_cast<int16_t>(-50 - 7 * static_cast<int32_t>(entry)));
        EXPECT_EQ(read_u8(p + 0xC), 64 + entry);
        EXPECT_EQ(read_u8(p + 0xD), 14u);
        const test::DeclaredCall made = neighbours.calls_to(game::fn::char_init_from_placement).at(0);
        EXPECT_EQ(made.address("placement"), p);
        EXPECT_EQ(made.words({"index", "origin", "load_word", "given_slot"}), (std::vector<uint32_t>{2, 0, 0, 0}));
        EXPECT_EQ(read_u32(st::frontend_figures), c);
        EXPECT_EQ(read_u8(c + 5), 7u);
        EXPECT_EQ(read_u16(c + 0x2F8), 0x0107u);
        EXPECT_FLOAT_EQ(read_f32(c + 0x14C), 1.5f);
        EXPECT_FLOAT_EQ(read_f32(c + 0x150), 1.5f);
        EXPECT_EQ(read_u8(c + 0x68), 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::func_15083384).at(0).u32("code"), 7u);
        const auto idle = neighbours.calls_to(game::fn::char_set_animation).at(0);
        EXPECT_EQ(idle.u32("id"), 15u);
        EXPECT_EQ((std::array{idle.f32("rate"), idle.f32("blend"), idle.f32("start"), idle.f32("loop")}),
                  (std::array{1.0f, 0.0f, 0.0f, 0.0f}))
            << "at full rate from its start, no blend";
    }
}

TEST_F(MultiplayerSetupFigures, ATallFigureStandsOnTheOtherStageByte) {
    write_u8(record + fr::in_view, 2);
    // Cleared beforehand so that the check at the end shows the byte was left alone for type 83.
    write_u8(character(2) + 0x68, 0);
    create(1, 7);
    const game::vaddr p = placements + 48 * 3;
    EXPECT_EQ(read_u8(p + 4), 83u);
    EXPECT_EQ(read_u8(p + 0xD), 36u);
    EXPECT_EQ(read_u16(p + 8), 26u) << "position 1's height and the kind's 3";
    EXPECT_FLOAT_EQ(read_f32(character(2) + 0x14C), 0.75f);
    EXPECT_EQ(read_u8(character(2) + 0x68), 0u) << "only type 59 is numbered";
}

TEST_F(MultiplayerSetupFigures, AFailedCreationLeavesTheSlotEmpty) {
    write_u32(st::frontend_figures + 4, 0x80401234);
    next_slot = 0;
    create(1, 6);
    // The slot has to be emptied even though no new figure came, or it would go on pointing at the
    // character just removed.
    EXPECT_EQ(read_u32(st::frontend_figures + 4), 0u);
    create(1, 6);
    // create() clears the recorded calls, so this covers the second attempt only; the first one
    // did have a figure to remove.
    EXPECT_EQ(neighbours.count(game::fn::char_remove), 0u);  // nothing left to remove
}

TEST_F(MultiplayerSetupFigures, PlayerFiguresGetAClearedPlayerBlock) {
    const game::vaddr c = character(2);
    write_u8(c + 4, 128);  // the creation made a player character
    create(0, 6);
    const game::vaddr block = read_u32(c + m::char_player_state);
    ASSERT_NE(block, 0u);
    // The block is 448 bytes, read as 112 words, and every one of them must be zero.
    for (uint32_t i = 0; i < 448; i += 4) EXPECT_EQ(read_u32(block + i), 0u);
    call(game::frontend_figures_forget);
    EXPECT_EQ(read_u32(st::frontend_figures), 0u);
}

TEST_F(MultiplayerSetupFigures, AFullHeapStopsTheGameForAPlayerFiguresBlock) {
    const game::vaddr c = character(2);
    write_u8(c + 4, 128);
    // Zeroed so that the last check can tell that no block address was stored before the game
    // stopped.
    write_u32(c + m::char_player_state, 0);
    test::use_up_game_heap(rdram, &ctx);
    // The heap is used up before this call, so the request for the block fails and the game ends
    // in its fatal-error trap. stop_of catches that stop and lets the test go on to inspect
    // memory.
    const auto stop = stop_of([&] { create(0, 6); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(test::last_heap_request(rdram), (std::array<uint32_t, 5>{448, 1, 0, 0, 0}));
    EXPECT_EQ(read_u32(c + m::char_player_state), 0u);
}

} // namespace
