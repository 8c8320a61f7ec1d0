// The head models of the pause overlay (copies with translucent render
// state, the blink, placement), the in-game overlay's counters and panels,
// the large-digit numbers, and the multiplayer statistics table, over a
// real heap with the model instance, text queue, panels and images faked.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "game/characters/character_life.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/model_assets.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/hud_meters.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/menus/match.h"
#include "game/menus/overlays.h"
#include "game/menus/panels.h"
#include "game/menus/play_menus.h"
#include "game/menus/score_displays.h"
#include "game/menus/screens.h"
#include "game/menus/screen_rects.h"
#include "game/menus/setup_screens.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "game/screen_globals.h"
#include "menus/frontend_fixture.h"

namespace {

namespace m = game::match;
namespace mm = game::menu_model;
namespace ov = game::overlay;

// The fixture all the overlay and menu page tests build on. The game's own drawing code runs
// against emulated memory, while the calls it makes are recorded and answered by fakes. Tests
// steer those answers through three members: sources for the model's display lists, resident for
// the image loader and stats for the player's counters.
class Overlays : public test::FrontEndFixture {
protected:
    // Scratch areas in emulated memory. The lists have 0x1000 bytes before the pointer table
    // begins, room for 512 commands of 8 bytes.
    static constexpr game::vaddr lists = 0x80380000, table = 0x80381000, instance = 0x80382000, out = 0x80390000;
    // What the image loader returns for an image that is not in memory. It is not zero, so the
    // drawing code has to compare with this very value.
    static constexpr game::vaddr not_resident = 0x80000000;
    std::vector<std::vector<std::array<uint32_t, 2>>> sources;  // display lists the model asset holds
    uint32_t resident = 1;                                       // 0: images are not resident
    // Indexed by the counter number the game asks for. The tests here use 3 for the lives and 6
    // for the cash.
    std::array<int32_t, 8> stats{};

    void SetUp() override {
        // The base set-up comes first because the fakes and writes below replace or add to what it
        // prepares.
        FrontEndFixture::SetUp();
        started();
        neighbours.fake_all(game::fn::model_instance_free, game::fn::model_instance_set_animation,
                            game::fn::model_instance_update_pose, game::fn::mp_round_hud_draw,
                            game::fn::util_mtx_ortho_fixed, game::fn::script_command_call_a, game::fn::script_data,
                            game::fn::texture_release, game::fn::mp_side_counts_draw, game::fn::mp_tally_marks_draw,
                            game::fn::print_text_cont);
        neighbours.fake(game::fn::rand_u32);
        // A model instance whose asset holds `sources`.
        neighbours.fake(game::fn::model_instance_create, [this](uint8_t* rdram, recomp_context* ctx) {
            // The lists are packed one behind the other, and the table receives the start of each.
            // A list ends at its own end command, so its length is not passed on.
            game::vaddr at = lists;
            for (uint32_t i = 0; i < sources.size(); i++) {
                game::write_u32(rdram, table + 4 * i, at);
                for (const auto& c : sources[i]) {
                    game::write_u32(rdram, at, c[0]);
                    game::write_u32(rdram, at + 4, c[1]);
                    at += 8;
                }
            }
            // Results go back through pointers. The third and fourth arguments are in r6 and r7,
            // the later ones on the stack, where arg_word finds them by their index.
            game::write_u32(rdram, static_cast<game::vaddr>(ctx->r6), table);
            game::write_u8(rdram, static_cast<game::vaddr>(ctx->r7), static_cast<uint8_t>(sources.size()));
            game::write_u32(rdram, game::arg_word(rdram, ctx, 4), 0x80370000);
            game::write_u32(rdram, game::arg_word(rdram, ctx, 6), instance);
            // Zero means success here. A test makes the creation fail by leaving sources empty.
            ctx->r2 = sources.empty() ? 1 : 0;
        });
        neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t*, recomp_context* ctx) {
            // Each image gets an address of its own made from its number, so that a command in the
            // list can be traced back to the image. Image 0x508 lands at 0x80605080.
            ctx->r2 = resident != 0 ? 0x80600000 + 16 * ctx->r4 : not_resident;
        });
        // Drawing calls take the write position of the list in r4 and return the new one in r2.
        // This body pretends that one command of 8 bytes was written, so positions after a call
        // stay predictable.
        const test::Neighbours::Body draw_one_command = [](uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4 + 8; };
        neighbours.fake(game::fn::frontend_panel_draw, draw_one_command);
        neighbours.fake(game::fn::hud_health_meter_draw, draw_one_command);
        neighbours.fake(game::fn::hud_texrect, draw_one_command);
        neighbours.fake(game::fn::big_number_draw, draw_one_command);
        neighbours.fake(game::fn::mp_stats_table_draw, draw_one_command);
        // The counter number comes in r5. The mask keeps it inside the eight entries of stats.
        neighbours.fake(game::fn::func_150859AC,
                        [this](uint8_t*, recomp_context* ctx) { ctx->r2 = static_cast<gpr>(stats[ctx->r5 & 7]); });
        // The horizontal and vertical screen scale. At 1 the positions in the tests are plain
        // screen positions.
        write_f32(0x8008FE1C, 1.0f);
        write_f32(0x8008FE20, 1.0f);
    }
    // Reads the commands from one list position up to, but not including, another, as pairs of
    // words.
    std::vector<std::array<uint32_t, 2>> commands(game::vaddr from, game::vaddr to) {
        std::vector<std::array<uint32_t, 2>> cmds;
        for (game::vaddr a = from; a < to; a += 8) cmds.push_back({read_u32(a), read_u32(a + 4)});
        return cmds;
    }
    // The scale is passed as the bits of a float because all arguments of an emulated call travel
    // as words.
    game::vaddr create() { return static_cast<game::vaddr>(call(game::menu_model_create, 164, 23, 0, game::float_bits(1.0f))); }
    // Forgets the earlier calls first, so whatever a test counts afterwards belongs to this draw
    // alone. The return value is the end of the list, equal to out when nothing was written.
    game::vaddr draw(game::vaddr record, float x = 0.0f, float y = 0.0f, float scale = 1.0f) {
        neighbours.clear_calls();
        return static_cast<game::vaddr>(
            call(game::menu_model_draw, out, record, game::float_bits(x), game::float_bits(y), game::float_bits(scale)));
    }
};

using PauseMenuModels = Overlays;

TEST_F(PauseMenuModels, CopiesDrawTranslucentlyAndEndWithTheirEndCommand) {
    // A list without the two commands that get changed. It has to come through the copying word
    // for word.
    const std::vector<std::array<uint32_t, 2>> plain = {{0xE7000000, 0}, {0x01020040, 0x06000010}, {0xDF000000, 0}};
    sources = {{{0xEF192CF0, 0x0F0A4000}, {0xFC127E24, 0xFFFFF9FC}, {0xDF000000, 0}}, plain};
    const game::vaddr r = create();
    ASSERT_NE(r, 0u);
    const game::vaddr first = read_u32(r + mm::copies), second = read_u32(r + mm::copies + 4);
    // Of the first list, the other-modes command (opcode 0xEF) is replaced by a translucent one.
    // The first word of the combine command (0xFC) becomes 0, which is a no-op, and its second
    // word stays. The end command is copied too: a copy without it would run on into whatever
    // follows in memory.
    EXPECT_EQ(commands(first, first + 24),
              (std::vector<std::array<uint32_t, 2>>{{0xEF182CF0, 0x005041C8}, {0, 0xFFFFF9FC}, {0xDF000000, 0}}));
    EXPECT_EQ(commands(second, second + 24), plain);
    // The instance gets both root matrices, 64 bytes apart. Each frame writes the one of its
    // parity, so the matrix the previous frame's list refers to stays untouched.
    EXPECT_EQ(read_u32(instance + mm::instance_roots), r + mm::roots);
    EXPECT_EQ(read_u32(instance + mm::instance_roots + 4), r + mm::roots + 64);
    EXPECT_EQ(neighbours.calls_to(game::fn::model_instance_set_animation).at(0).describe(),
              "model_instance_set_animation restart=1 index=0 speed=1 blend=0 once=0")
        << "its animation restarted at the given speed, unblended";

    const game::vaddr end = draw(r);
    std::vector<uint32_t> calls;
    for (const auto& c : commands(out, end)) {
        if (c[0] == 0xDE000000) calls.push_back(c[1]);
    }
    // The two copies are called between a list that sets up the state and one that puts it back.
    // The asset's own lists are not called.
    EXPECT_EQ(calls, (std::vector<uint32_t>{0x80090110, first, second, 0x80090128}));
}

TEST_F(PauseMenuModels, CreationFailsCleanly) {
    sources = {};
    EXPECT_EQ(create(), 0u);  // the instance failed
    sources.assign(5, {{0xDF000000, 0}});
    EXPECT_EQ(create(), 0u);  // five lists do not fit the record
    // Two creations failed, but only the second had received an instance, so one release is right.
    // Freeing in the first case would release something that was never made.
    EXPECT_EQ(neighbours.count(game::fn::model_instance_free), 1u);

    // The heap refusing the record, or a list's copy: what was made is given back.
    int fail_at = 0, requests = 0;
    std::vector<game::vaddr> made, freed;
    // Refuses the request whose number is fail_at and passes the others to the real heap, noting
    // each block it hands out.
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* c) {
        if (++requests == fail_at) {
            c->r2 = 0;
            return;
        }
        game::heap_alloc(mem, c);
        made.push_back(U32(c->r2));
    });
    neighbours.fake(game::fn::heap_free, [&](uint8_t* mem, recomp_context* c) {
        freed.push_back(U32(c->r4));
        game::heap_free(mem, c);
    });
    sources = {{{0xDF000000, 0}}, {{0xDF000000, 0}}};
    // The requests come in the order record, first copy, second copy. Refusing number 1 leaves
    // nothing to give back, refusing number 3 leaves the record and one copy.
    for (const int n : {1, 3}) {
        SCOPED_TRACE(n);
        fail_at = n;
        requests = 0;
        made.clear();
        freed.clear();
        neighbours.clear_calls();
        EXPECT_EQ(create(), 0u);
        // Blocks go back in the reverse order of their making. For the first case both lists are
        // empty.
        EXPECT_EQ(freed, std::vector<game::vaddr>(made.rbegin(), made.rend())) << "the first copy, then the record";
        EXPECT_EQ(neighbours.count(game::fn::model_instance_free), n == 1 ? 0u : 1u);
        // The record is requested before the instance is made, so a refused record means there is
        // no instance to create or free.
        EXPECT_EQ(neighbours.count(game::fn::model_instance_create), n == 1 ? 0u : 1u);
    }
}

// The record and the copies are refused while the heap's largest free block
// is below 30,720 bytes: every request carries that policy.
TEST_F(PauseMenuModels, CreationIsRefusedWhileTheHeapRunsLow) {
    // The fourth argument of the heap request, in r7, is the policy that makes the heap refuse
    // while its largest free block is small.
    std::vector<uint32_t> policies;
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* c) {
        policies.push_back(U32(c->r7));
        game::heap_alloc(mem, c);
    });
    sources = {{{0xDF000000, 0}}, {{0xE7000000, 0}, {0xDF000000, 0}}};
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(policies, (std::vector<uint32_t>{1, 1, 1})) << "the record, then each copy";

    const uint32_t largest = read_u32(game::heap_globals::largest_size);
    // One 16-byte step under the limit: 30704. The heap still has room for these small blocks, so
    // a refusal can only come from the policy.
    write_u32(game::heap_globals::largest_size, 30720 - 16);
    neighbours.clear_calls();
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::model_instance_create), 0u) << "refused before the instance is made";
    // The heap's own figure is put back, because the forced one does not match its real free
    // blocks.
    write_u32(game::heap_globals::largest_size, largest);
}

TEST_F(PauseMenuModels, FreeingHandsTheRecordAndItsCopiesToTheThreeFrameAgeing) {
    sources = {{{0xDF000000, 0}}, {{0xE7000000, 0}, {0xDF000000, 0}}};
    const game::vaddr r = create();
    ASSERT_NE(r, 0u);
    const std::array<game::vaddr, 3> blocks = {r, read_u32(r + mm::copies), read_u32(r + mm::copies + 4)};
    // The word before a block holds its owner in the top byte. Owner 1 is a block of the level,
    // and freeing the model changes the owner to 4 without releasing the memory at once.
    for (game::vaddr b : blocks) EXPECT_EQ(read_u32(b - 4) >> 24, 1u) << "a level block while alive";
    neighbours.clear_calls();
    call(game::menu_model_free, r);
    const auto freed = neighbours.calls_to(game::fn::model_instance_free);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].address("instance"), instance);
    // Owner 4: the last frames' lists may still call the copies.
    for (game::vaddr b : blocks) EXPECT_EQ(read_u32(b - 4) >> 24, 4u) << std::hex << b;
    neighbours.clear_calls();
    call(game::menu_model_free, 0);
    EXPECT_EQ(neighbours.count(game::fn::model_instance_free), 0u) << "no record, nothing done";
}

TEST_F(PauseMenuModels, OnlyTheBlinkingHeadLoadsItsEyes) {
    sources = {{{0xDF000000, 0}}};
    const game::vaddr head = create(), other = create();
    // The head counts as the blinking one because its address stands in the overlay's first model
    // slot. The other record is identical but stands in no slot.
    write_u32(ov::models, head);
    // Random bits above the low seven: (0x185 AND 0x7F) + 15 = 20.
    neighbours.fake(game::fn::rand_u32, 0x185);
    game::vaddr end = draw(head);
    // The countdown (1 after creation) restarts at once: the long phase.
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate).at(0).u32("n"), 0x508u);
    // A new record's countdown is 1, so the first draw uses it up and takes a new length: 0x185
    // AND 0x7F is 5, plus 15 gives 20.
    EXPECT_EQ(read_u8(head + mm::blink), 20u);
    const auto cmds = commands(out, end);
    // The command sets segment 6, offset 0x18 being 6 x 4, to the loaded eye image at 0x80600000 +
    // 16 x 0x508. The copied lists can reach the image through that segment without being changed.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), std::array<uint32_t, 2>{0xDB060018, 0x80605080}), cmds.end());
    // Each draw takes one off the countdown, so thirteen draws go from 20 to 7, the last value
    // with image 0x508. The next one reaches 6 and switches to 0x507.
    for (int i = 0; i < 13; i++) draw(head);
    EXPECT_EQ(read_u8(head + mm::blink), 7u);
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate).at(0).u32("n"), 0x508u) << "7 is still the long phase";
    draw(head);
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate).at(0).u32("n"), 0x507u);  // countdown 6: the short phase
    resident = 0;
    EXPECT_EQ(draw(head), out);  // no eyes: nothing this frame
    draw(other);
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 0u);
    // Still the 1 from its creation: a head that does not blink does not count down either.
    EXPECT_EQ(read_u8(other + mm::blink), 1u);
}

TEST_F(PauseMenuModels, TheRootMatrixPlacesTheHeadOnTheScaledScreen) {
    sources = {{{0xDF000000, 0}}};
    const game::vaddr r = create();
    // The root of the frame's parity is set to the identity by the game's
    // routine before the scale and place go in.
    std::vector<game::vaddr> identities;
    // Notes which matrix is reset and then runs the real routine, since the values are read
    // afterwards.
    neighbours.fake(game::fn::mtx_identity, [&](uint8_t* mem, recomp_context* c) {
        identities.push_back(U32(c->r4));
        game::mtx_identity(mem, c);
    });
    for (const uint8_t parity : {1, 0}) {
        write_u8(game::frame_parity, parity);
        identities.clear();
        // Fills the matrix with 7 so that an element the code fails to reset would show up.
        for (uint32_t i = 0; i < 16; i++) write_f32(r + mm::roots + 64 * parity + 4 * i, 7.0f);
        draw(r, 10.0f, -20.0f, 0.5f);
        EXPECT_EQ(identities, std::vector<game::vaddr>{r + mm::roots + 64 * parity});
        EXPECT_EQ(read_f32(r + mm::roots + 64 * parity + 4), 0.0f) << "off the diagonal";
    }
    // With factors 2 and 3 the place (10, -20) becomes (20, -60), and the size follows the
    // horizontal factor: 0.5 x 2 = 1. With a horizontal factor of 1 the place stays unscaled, even
    // though the vertical factor is 2. The depth is -100 in both cases.
    struct Case {
        float sx, sy;
        std::array<float, 4> expected;  // x, y, z, scale
    } cases[] = {{1.0f, 2.0f, {10.0f, -20.0f, -100.0f, 0.5f}}, {2.0f, 3.0f, {20.0f, -60.0f, -100.0f, 1.0f}}};
    for (const Case& c : cases) {
        write_f32(0x8008FE1C, c.sx);
        write_f32(0x8008FE20, c.sy);
        draw(r, 10.0f, -20.0f, 0.5f);
        // The loop above ended with parity 0, so these draws write the first root.
        const game::vaddr root = r + mm::roots;
        EXPECT_EQ((std::array<float, 4>{read_f32(root + 48), read_f32(root + 52), read_f32(root + 56), read_f32(root)}),
                  c.expected);
        // The second diagonal element equals the first, so the head keeps its proportions even
        // when the two screen factors differ.
        EXPECT_EQ(read_f32(root + 20), c.expected[3]);
        EXPECT_EQ(read_f32(root + 60), 1.0f);
    }
}

using PauseMenuOverlay = Overlays;

// big_number_draw on its own: the digits it asks for, left to right.
TEST_F(PauseMenuOverlay, BigNumbersSkipLeadingZerosAndStayInRange) {
    // Writes the divisors 1 to 1000000 that split a number into its digits. Seven places make
    // 9999999 the largest value, so 12345678 is shown as that, and a negative value is shown as 0.
    int32_t divisor = 1;
    for (uint32_t k = 0; k < 7; k++, divisor *= 10) write_u32(ov::digit_divisors + 4 * k, static_cast<uint32_t>(divisor));
    for (uint32_t d = 0; d < 10; d++) write_u32(ov::digit_images + 4 * d, 0x900 + d);
    struct Case {
        int32_t value;
        std::string digits;
    } cases[] = {{0, "0"}, {12345, "12345"}, {1000000, "1000000"}, {12345678, "9999999"}, {-4, "0"}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        call(game::big_number_draw, out, 10, 20, static_cast<uint32_t>(c.value));
        std::string digits;
        // Image 0x900 + d is digit d, so the loader calls spell the number from left to right.
        for (const auto& a : neighbours.calls_to(game::fn::asset_load_inflate)) digits += static_cast<char>('0' + a.u32("n") - 0x900);
        EXPECT_EQ(digits, c.digits);
        const auto rects = neighbours.calls_to(game::fn::hud_texrect);
        ASSERT_EQ(rects.size(), c.digits.size());
        // Rectangle positions are in quarter pixels: x 10 becomes 40 and y 20 becomes 80.
        EXPECT_EQ(rects[0].u32("x0"), 40u);
        // A 128-pixel square from the image's corner at one texel a pixel.
        EXPECT_EQ(rects[0].words({"x1", "tile", "s", "t", "dsdx", "dtdy"}),
                  (std::vector<uint32_t>{40 + 128, 0, 0, 0, 0x400, 0x400}));
        if (rects.size() > 1) {
            // Each further digit starts 96 units on, which is 24 pixels.
            EXPECT_EQ(rects[1].u32("x0"), 40u + 96);
        }
    }
    // A digit that is not resident is left out and keeps the others' places:
    // of 102 with the image of 0 missing, the 2 stands two places after the 1.
    neighbours.fake(game::fn::asset_load_inflate, [](uint8_t*, recomp_context* ctx) {
        // Only the image of digit 0 is missing. For 102 the first and last digits are still drawn,
        // and the gap between them shows that the position moves on for a skipped digit too.
        ctx->r2 = ctx->r4 == 0x900 ? not_resident : 0x80600000 + 16 * ctx->r4;
    });
    neighbours.clear_calls();
    call(game::big_number_draw, out, 10, 20, 102);
    const auto drawn = neighbours.calls_to(game::fn::hud_texrect);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ((std::array{drawn[0].u32("x0"), drawn[1].u32("x0")}), (std::array{40u, 40u + 2 * 96}));
    EXPECT_EQ(drawn[0].u32("y0"), 80u);
}

// Adds a paused one-player game to the fixture: the pause flag, a chosen save slot, the progress
// byte that lets the lives show, and one view of 320 by 240.
class PauseMenuOverlayPaused : public Overlays {
protected:
    static constexpr game::vaddr view_records = 0x80364000;
    void SetUp() override {
        Overlays::SetUp();
        write_u8(game::pause_state::flag, 1);
        write_u8(game::frontend::chosen_slot, 0);  // a slot: lives only by the progress bit
        write_u32(0x800D2E4C, 0x80360000);
        // The value 4 sets bit 2 of the progress byte. A later test clears the byte to see the
        // lives disappear.
        write_u8(0x80360000 + 25, 4);
        // The first view's record (the word holds the array's address; the
        // words after it are other tables).
        write_u32(game::viewports, view_records);
        // Wrong values on purpose. Code that took the viewport word for the record itself would
        // read these as its size, and the projection would not come out as 320 by 240.
        write_f32(game::viewports + 4, 1.0f);
        write_f32(game::viewports + 8, 2.0f);
        write_f32(view_records + game::viewport_record::width, 320.0f);
        write_f32(view_records + game::viewport_record::height, 240.0f);
    }
    // Six paused frames: the overlay shows on the last.
    void frames() {
        // The overlay draws nothing for five paused frames. Clearing before each call leaves only
        // the calls of the sixth, the first one that draws.
        for (int i = 0; i < 6; i++) {
            neighbours.clear_calls();
            call(game::ingame_overlay_draw, out);
        }
    }
    // The counters as position and value, in the order they were drawn.
    std::vector<std::array<uint32_t, 3>> numbers() {
        std::vector<std::array<uint32_t, 3>> v;
        for (const auto& c : neighbours.calls_to(game::fn::big_number_draw)) v.push_back({c.u32("x"), c.u32("y"), c.u32("value")});
        return v;
    }
};

TEST_F(PauseMenuOverlayPaused, LivesAndCashCounters) {
    // The lives shown are one less than the count, kept between 0 and 99: 0 and 1 both show 0, 150
    // shows 99. The cash starts at x 157 and moves 16 left for each power of ten it exceeds. So 10
    // stays at 157, 11 goes to 141, 101 to 125, and 1000000 exceeds five of them and goes to 157 -
    // 80 = 77. The cash panel is 8 left of the number.
    struct Case {
        int32_t lives, cash;
        std::vector<std::array<uint32_t, 3>> numbers;  // (x, y, value)
        int32_t cash_panel_x;                          // -1: no cash panel
    } cases[] = {
        {0, 0, {{236, 30, 0}}, -1},
        {1, 10, {{236, 30, 0}, {157, 155, 10}}, 149},
        {150, 11, {{236, 30, 99}, {141, 155, 11}}, 133},
        {5, 32000, {{236, 30, 4}, {77, 155, 1000000}}, 69},
        {5, 101, {{236, 30, 4}, {125, 155, 101}}, 117},
    };
    // The cash and lives heads are made on the frame the overlay first shows.
    sources = {{{0xDF000000, 0}}};
    // The first showing also makes the heads. The cases below find them in place, so this has to
    // run before them if the creation calls are to be seen apart.
    frames();
    const auto heads = neighbours.calls_to(game::fn::model_instance_create);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].words({"n", "type"}), (std::vector<uint32_t>{164, 23}));
    EXPECT_EQ(heads[1].words({"n", "type"}), (std::vector<uint32_t>{162, 8}));
    for (const Case& c : cases) {
        // Puts the overlay back before its wait without unpausing. Unpausing would free the heads
        // as well.
        write_u8(ov::delay, 0);
        write_u16(ov::alpha, 0);
        stats[3] = c.lives;
        stats[6] = c.cash;
        frames();
        EXPECT_EQ(numbers(), c.numbers) << c.cash;
        int32_t panel_x = -1;
        for (const auto& p : neighbours.calls_to(game::fn::frontend_panel_draw)) {
            // The row of the panel's centre, 170, tells the cash panel from the others. If none is
            // found the value stays -1, which is what the case without cash expects.
            if (p.u32("centre_y") == 170) panel_x = static_cast<int32_t>(p.u32("centre_x"));
        }
        EXPECT_EQ(panel_x, c.cash_panel_x) << c.cash;
        bool lives_panel = false;
        for (const auto& p : neighbours.calls_to(game::fn::frontend_panel_draw)) {
            lives_panel |= p.words({"centre_x", "centre_y", "columns"}) == std::vector<uint32_t>{148, 60, 3};
        }
        EXPECT_TRUE(lives_panel) << "the three-column panel at (148, 60)";
        const auto meters = neighbours.calls_to(game::fn::hud_health_meter_draw);
        ASSERT_EQ(meters.size(), 1u);
        EXPECT_EQ(meters[0].u32("mode"), 1u) << "the health meter in its pause-menu mode";
    }
    // The lives head stands at (70, 80) on the unscaled screen.
    const game::vaddr lives_root = read_u32(ov::models + 4) + mm::roots;
    EXPECT_EQ((std::array{read_f32(lives_root + 48), read_f32(lives_root + 52)}), (std::array{70.0f, 80.0f}));
    // The heads' projection spans the first view, centred.
    const auto projections = neighbours.calls_to(game::fn::util_mtx_ortho_fixed);
    ASSERT_EQ(projections.size(), 1u);
    const test::DeclaredCall& p = projections[0];
    EXPECT_EQ(p.address("fixed"), ov::menu_projection);
    EXPECT_EQ((std::vector<float>{p.f32("left"), p.f32("right"), p.f32("bottom"), p.f32("top"), p.f32("near"),
                                  p.f32("scale")}),
              (std::vector<float>{-160.0f, 160.0f, -120.0f, 120.0f, 1.0f, 1.0f}));
}

TEST_F(PauseMenuOverlayPaused, TheOverlayWaitsFiveFramesThenFadesIn) {
    sources = {{{0xDF000000, 0}}};  // heads that can be made
    // These words lead the overlay from the current room to a base image number, 0x1640. The
    // images it must not release are worked out from that base.
    write_u32(0x800B0DF0, 0x80361000);
    write_bytes(0x80361000 + 8, {4, 1});
    write_u32(0x800891BC + 4, 0x80362000);
    write_u32(0x80362000 + 8, 0x1640);
    write_u32(game::frontend::current_room, 19);
    size_t released = 0;
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 8; i++) {
        neighbours.clear_calls();
        const game::vaddr end = static_cast<game::vaddr>(call(game::ingame_overlay_draw, out));
        if (i < 5) {
            // For the first five frames the list position comes back unchanged, so the wait adds
            // no commands to the frame.
            EXPECT_EQ(end, out) << i;
        }
        released += neighbours.count(game::fn::texture_release);
        if (i == 0) {
            for (const auto& c : neighbours.calls_to(game::fn::texture_release)) {
                // The images from base + 72 to base + 77 must stay loaded. The test looks at each
                // released number, since the total alone would not show which ones were spared.
                EXPECT_TRUE(c.u32("n") < 0x1640 + 72 || c.u32("n") > 0x1640 + 77) << c.u32("n");
                EXPECT_NE(c.u32("n"), 0x1647u);
            }
        }
        alphas.push_back(read_u16(ov::alpha));
    }
    EXPECT_EQ(released, 360u - 6 - 6);  // only on the first paused frame
    // The alpha stays 0 through the wait, then grows by 32 on each frame that draws.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 0, 0, 0, 0, 32, 64, 96}));
    // Unpaused: everything goes back, the two heads freed.
    const game::vaddr cash_head = read_u32(ov::models), lives_head = read_u32(ov::models + 4);
    ASSERT_NE(cash_head, 0u);
    write_u8(game::pause_state::flag, 0);
    neighbours.clear_calls();
    call(game::ingame_overlay_draw, out);
    EXPECT_EQ(read_u16(ov::alpha), 0u);
    EXPECT_EQ(read_u8(ov::delay), 0u);
    EXPECT_EQ(read_u32(ov::models), 0u);
    // Owner 4 in the block's header: the heads are left to age and not released at once, because
    // lists already handed over may still use them.
    EXPECT_EQ(read_u32(cash_head - 4) >> 24, 4u);
    EXPECT_EQ(read_u32(lives_head - 4) >> 24, 4u);
    EXPECT_EQ(neighbours.count(game::fn::model_instance_free), 2u);
}

TEST_F(PauseMenuOverlayPaused, AMultiplayerPauseShowsTheStatisticsInstead) {
    // In a multiplayer room the pause shows one live statistics table at row 133. Neither heads
    // nor large numbers are wanted there, so none are made.
    write_u8(m::multiplayer_room, 1);
    frames();
    const auto stats_calls = neighbours.calls_to(game::fn::mp_stats_table_draw);
    ASSERT_EQ(stats_calls.size(), 1u);
    EXPECT_EQ(stats_calls[0].u32("row"), 133u);
    EXPECT_EQ(stats_calls[0].u32("live"), 1u);
    EXPECT_EQ(neighbours.count(game::fn::model_instance_create), 0u);
    EXPECT_EQ(neighbours.count(game::fn::big_number_draw), 0u);
    // Unpaused, a team round draws its round HUD.
    write_u8(game::pause_state::flag, 0);
    neighbours.clear_calls();
    call(game::ingame_overlay_draw, out);
    EXPECT_EQ(neighbours.count(game::fn::mp_round_hud_draw), 1u);
}

// Fills in the multiplayer tables directly and draws the statistics table on its own, without the
// overlay's wait or its other parts.
class MultiplayerHudStats : public Overlays {
protected:
    void SetUp() override {
        Overlays::SetUp();
        // 0xFF, a controller of -1, marks an entry as free. All 16 are cleared so that the rows
        // come only from the players a test adds.
        for (uint32_t i = 0; i < 16; i++) write_u8(m::participant_table + i, 0xFF);
    }
    // One entry i in several tables: controller and side are bytes, the hit record is 12 bytes
    // with the hits at 0 and the shots at 6. The halfword at 4 is a value another column shows.
    void player(uint32_t i, int8_t controller, int8_t side, int16_t hits, int16_t shots) {
        write_u8(m::participant_table + i, static_cast<uint8_t>(controller));
        write_u8(m::player_team_table + i, static_cast<uint8_t>(side));
        write_u16(record + m::hit_records + 12 * i, static_cast<uint16_t>(hits));
        write_u16(record + m::hit_records + 12 * i + 6, static_cast<uint16_t>(shots));
    }
    void draw_table(int32_t row = 133, bool live = false) {
        neighbours.clear_calls();
        call(game::mp_stats_table_draw, out, row, 255, live ? 1 : 0);
    }
    // The first argument after the format, for each text printed with that format. The calls keep
    // their order, so the result runs from the top row down.
    std::vector<uint32_t> printed_with(uint32_t format) {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls_to(game::fn::print_text)) {
            if (c.address("format") == format) v.push_back(c.raw().stack[0]);
        }
        return v;
    }
};

// Worked through: 3 hits of 2 shots give 300 / 2 = 150, and 500 of 1 would give 50000 and is held
// at 9999. Zero shots must not be divided by, and a negative count gives 0 as well.
TEST_F(MultiplayerHudStats, AccuracyIsHitsPerHundredShotsCapped) {
    player(0, 0, 0, 0, 0);
    player(1, 1, 1, 3, 2);
    player(2, 2, 2, 500, 1);
    player(3, 3, 3, 9, -1);
    draw_table();
    EXPECT_EQ(printed_with(0x800ABAB0), (std::vector<uint32_t>{0, 150, 9999, 0}));
}

TEST_F(MultiplayerHudStats, ListedRowsFollowTheKindAndTheFooterAlwaysShows) {
    // Rule bit 0x0040 turns on the side counters. Nobody takes part yet, so rows and header are
    // left out while the counters below them are still drawn.
    write_u16(m::rule_flags, 0x0040);
    draw_table();
    EXPECT_TRUE(neighbours.calls_to(game::fn::print_text).empty());
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 0u);  // no header either
    EXPECT_EQ(neighbours.count(game::fn::mp_side_counts_draw), 1u);
    // Kind 8: side 0 has no row.
    write_u8(record + m::game_kind, 8);
    player(0, 0, 0, 1, 1);
    player(1, 1, 1, 1, 1);
    draw_table();
    // Two players were added, and the one on side 0 is left out in this kind, so one accuracy is
    // printed.
    EXPECT_EQ(printed_with(0x800ABAB0).size(), 1u);
}

// Without a header image the table ends at once: no rows, no footer.
TEST_F(MultiplayerHudStats, AMissingImageEndsTheTableWhereItIs) {
    write_u16(m::rule_flags, 0x0040);
    // A participant is needed here. A table without one does not ask for its header image, so the
    // missing image would not come into play.
    player(0, 0, 0, 1, 1);
    resident = 0;
    draw_table();
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 1u) << "the first header sheet, then nothing";
    EXPECT_TRUE(neighbours.calls_to(game::fn::print_text).empty());
    EXPECT_EQ(neighbours.count(game::fn::hud_texrect), 0u);
    EXPECT_EQ(neighbours.count(game::fn::mp_side_counts_draw), 0u);
}

TEST_F(MultiplayerHudStats, EachRowShowsPlaceScoreAccuracyKillsKindAndDeathsInItsColumns) {
    constexpr game::vaddr texts = 0x80368000;
    write_u32(game::frontend_bank::texts, texts);
    // Each entry points to a made-up address that contains its index, so a printed text pointer
    // tells which name was chosen.
    for (uint32_t k = 0; k < 120; k++) write_u32(texts + 4 * k, 0x80369000 + k);  // place name k
    player(0, 0, 1, 1, 4);
    player(1, 2, 0, 3, 4);
    // Places count from 1 and names from 0: place 2 takes the second name. Place 0 would lead to
    // the entry before the first, so it is held at the first.
    write_u8(m::round_places + 0, 2);
    write_u8(m::round_places + 1, 0);    // no place yet: the first name
    write_u16(m::saved_scores + 0, 77);
    write_u16(m::saved_scores + 2, 88);
    write_u16(record + m::scores + 0, 5);   // kills
    write_u16(record + m::scores + 2, 6);
    write_u16(record + m::hit_records + 4, 11);        // the kind column
    write_u16(record + m::hit_records + 12 + 4, 12);
    write_u8(m::participant_kinds + 1, 9);            // a fixed text in place of the value
    write_u16(m::death_tally + 0, 3);
    write_u16(m::death_tally + 2, 4);
    // The columns start at x 26 with scores and at 52 without. The rows start at 133 in the game
    // and at 93 on a front-end screen, and the place names begin at 9 in text bank 2 and at 94 in
    // bank 1.
    struct Case {
        const char* what;
        uint8_t kind, bank, free_for_all, screen;
        uint16_t rules;
        int32_t x0, y, place_base;
    };
    const Case cases[] = {
        {"free-for-all, scores, in game", 0, 2, 1, 0, 0x0001, 26, 133, 9},
        {"on a front-end screen, no scores", 0, 1, 1, 3, 0x0000, 52, 93, 94},
        {"team play: places by side", 0, 2, 0, 0, 0x0000, 52, 133, 9},
        {"kind 1: no kind column", 1, 2, 1, 0, 0x0000, 52, 133, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u8(record + m::game_kind, c.kind);
        write_u8(game::frontend_bank::number, c.bank);
        write_u8(m::free_for_all, c.free_for_all);
        write_u8(game::frontend::screen, c.screen);
        write_u16(m::rule_flags, c.rules);
        draw_table();
        std::vector<std::array<int32_t, 4>> printed;  // format (low half), x, y, first argument
        for (const auto& p : neighbours.calls_to(game::fn::print_text)) {
            // The formats are told apart by their address. The low half is enough, since it
            // differs for each one.
            const int32_t format = static_cast<int32_t>(p.address("format") & 0xFFFF);
            // The fixed kind text takes no argument.
            printed.push_back({format, static_cast<int32_t>(p.u32("x")), static_cast<int32_t>(p.u32("y")),
                               format == 0xBABC ? 0 : static_cast<int32_t>(p.raw().stack[0])});
        }
        const bool scores = c.rules & 1;
        std::vector<std::array<int32_t, 4>> expected;
        for (int32_t i = 0; i < 2; i++) {
            // Rows are 15 apart. With scores the accuracy is at 26 + 88 + 30 = 144, then come
            // kills at 170, the kind at 200 and deaths at 230. Without scores it starts at 52 + 88
            // = 140.
            const int32_t y = c.y + 15 * i, x = c.x0 + 88 + (scores ? 30 : 0);
            // Free-for-all: the player's own place; team play: its side's (sides 1 and 0).
            const int32_t k = c.free_for_all ? i : 1 - i;
            const int32_t place = k == 0 ? 1 : 0;
            expected.push_back({0xBAA8, c.x0, y, static_cast<int32_t>(0x80369000 + c.place_base + place)});
            if (scores) expected.push_back({0xBAAC, c.x0 + 84, y, k == 0 ? 77 : 88});
            // One hit of four shots is 25, three of four are 75.
            expected.push_back({0xBAB0, x, y, i == 0 ? 25 : 75});
            expected.push_back({0xBAB8, x + 26, y, 5 + i});
            if (c.kind != 1) {
                expected.push_back(i == 0 ? std::array<int32_t, 4>{0xBAC0, x + 56, y, 11}
                                          : std::array<int32_t, 4>{0xBABC, x + 56, y, 0});
            }
            // Without the kind column the deaths move 30 to the left and take its place.
            expected.push_back({0xBAC4, x + 56 + (c.kind != 1 ? 30 : 0), y, 3 + i});
        }
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(neighbours.count(game::fn::mp_side_counts_draw), 0u) << "no side rules";
    }
    // The side counters and, live with scores, the tally row, with the in-game flag.
    write_u16(m::rule_flags, 0x0041);
    write_u8(game::frontend_bank::number, 2);
    draw_table(133, true);
    const auto counts = neighbours.calls_to(game::fn::mp_side_counts_draw);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{counts[0].u32("base"), counts[0].u32("live")}), (std::vector<uint32_t>{800, 1}));
    const auto tallies = neighbours.calls_to(game::fn::mp_tally_marks_draw);
    ASSERT_EQ(tallies.size(), 1u);
    EXPECT_EQ(tallies[0].u32("base"), 800u);
    EXPECT_EQ(static_cast<int32_t>(tallies[0].u32("highlight")), -1);
}

TEST_F(MultiplayerHudStats, TheStatisticsViewDrawsTheStoredTableWhileTheOverlayShows) {
    // An alpha of 0 means the overlay is not showing. The view then returns the list position it
    // was given.
    write_u16(ov::alpha, 0);
    neighbours.clear_calls();
    EXPECT_EQ(static_cast<game::vaddr>(call(game::mp_stats_view, out)), out);
    EXPECT_EQ(neighbours.count(game::fn::mp_stats_table_draw), 0u);
    write_u16(ov::alpha, 0x60);
    EXPECT_EQ(static_cast<game::vaddr>(call(game::mp_stats_view, out)), out + 8) << "the table's own result";
    const auto tables = neighbours.calls_to(game::fn::mp_stats_table_draw);
    ASSERT_EQ(tables.size(), 1u);
    // The view passes the overlay's alpha on, so the table fades with the overlay. Its live flag
    // is 0: it draws the stored results, starting at row 106.
    EXPECT_EQ((std::vector<uint32_t>{tables[0].u32("row"), tables[0].u32("alpha"), tables[0].u32("live")}),
              (std::vector<uint32_t>{106, 0x60, 0}));
}

TEST_F(MultiplayerHudStats, RacesStackThePortIconsFromRow72) {
    // Entry 0 has port 2 and entry 2 has port 1, with a free entry between them. The icons follow
    // the entries, not the port numbers, and the free entry leaves no gap.
    player(0, 2, 0, 0, 0);
    player(2, 1, 0, 0, 0);
    for (int8_t kind : {11, 12}) {
        write_u8(record + m::game_kind, static_cast<uint8_t>(kind));
        draw_table(133, true);
        EXPECT_EQ(neighbours.count(game::fn::hud_texrect), 0u);  // nothing while the race runs
        draw_table(133, false);
        std::vector<std::array<uint32_t, 5>> icons;
        for (const auto& c : neighbours.calls_to(game::fn::hud_texrect)) {
            // Rows are in quarter pixels, the first icon at 70 and the next 18 lower. Texture
            // positions are in 1/32 of a texel, so 32 x 16 is texel 16. The icons form a sheet two
            // wide: port 1 is the upper right, port 2 the lower left.
            icons.push_back({c.u32("y0"), c.u32("y1"), c.u32("tile"), c.u32("s"), c.u32("t")});
        }
        // (y0 and y1 in quarter pixels, tile, s, t): port 2 then port 1, 16 high.
        EXPECT_EQ(icons, (std::vector<std::array<uint32_t, 5>>{{4 * 70, 4 * 86, 0, 0, 32 * 16},
                                                              {4 * 88, 4 * 104, 0, 32 * 16, 0}}));
    }
}

// The cash shown: the script's share of it in thirds, and during a cut
// scene what the scene holds back; the lives only with the progress bit or
// outside a save slot.
TEST_F(PauseMenuOverlayPaused, TheCashShownAndTheLives) {
    sources = {{{0xDF000000, 0}}};
    const game::vaddr share = 0x80366000;
    bool sharing = true, share_open = false, no_block = false;
    neighbours.fake(game::fn::script_command_call_a, [&](uint8_t*, recomp_context* c) {
        // The fake answers two questions of the script, told apart by the word in r5: whether the
        // cash is shared, and whether the share has been handed out. All other words get 0.
        const uint32_t word = U32(c->r5);
        c->r2 = word == 0x5082 ? (sharing ? 1 : 0) : word == 0x5083 ? (share_open ? 1 : 0) : 0;
    });
    // Returning 0 stands for a share block that does not exist. The overlay then shows no cash and
    // must not read the thirds from address 0x64.
    neighbours.fake(game::fn::script_data, [&](uint8_t*, recomp_context* c) { c->r2 = no_block ? 0 : share; });
    // From 90 of cash, one third is 30 and two thirds are 60. Four thirds would be 120, but no
    // more than the whole is shown. In a cut scene, -1 holds nothing back, 40 leaves 50, 0 hides
    // the cash and 32000 shows the capped million.
    struct Case {
        const char* name;
        bool sharing, open, no_block;
        int32_t thirds;
        uint8_t cutscene;
        int16_t held_back;
        int64_t shown;  // -1: no cash
    } const cases[] = {
        {"no share: all of it", false, false, false, 0, 0, -1, 90},
        {"a share of none", true, false, false, 0, 0, -1, -1},
        {"a third", true, false, false, 1, 0, -1, 30},
        {"two thirds", true, false, false, 2, 0, -1, 60},
        {"three thirds", true, false, false, 3, 0, -1, 90},
        {"more than three thirds: all of it", true, false, false, 4, 0, -1, 90},
        {"no share block", true, false, true, 2, 0, -1, -1},
        {"the share handed out", true, true, false, 1, 0, -1, 90},
        {"a cut scene holding nothing back", false, false, false, 0, 1, -1, 90},
        {"a cut scene holding 40 back", false, false, false, 0, 1, 40, 50},
        {"a cut scene showing none", false, false, false, 0, 1, 0, -1},
        {"a cut scene showing the cap", false, false, false, 0, 1, 32000, 1000000},
    };
    stats[3] = 5;
    stats[6] = 90;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sharing = k.sharing, share_open = k.open, no_block = k.no_block;
        // The number of thirds is the word at 0x64 of the share block.
        write_u32(share + 0x64, static_cast<uint32_t>(k.thirds));
        write_u8(game::frontend::cutscene_flag, k.cutscene);
        write_u16(0x800C3C9E, static_cast<uint16_t>(k.held_back));
        write_u8(ov::delay, 0);
        write_u16(ov::alpha, 0);
        frames();
        // Wider than the recorded values, so that -1 for no cash cannot be mistaken for a 32-bit
        // number that was drawn.
        int64_t shown = -1;
        for (const auto& n : numbers()) {
            // The cash number is the one drawn at y 155, the lives stand at y 30.
            if (n[1] == 155) shown = n[2];
        }
        EXPECT_EQ(shown, k.shown);
    }
    write_u8(game::frontend::cutscene_flag, 0);

    // Without the progress bit the lives show only outside a save slot.
    write_u8(0x80360000 + 25, 0);
    // Slot 0 without the progress bit hides the lives, while -1, no slot, shows them. The wait is
    // put back for each case so that both draw on the sixth frame again.
    for (const auto& [slot, lives] : {std::pair{int8_t{0}, false}, {int8_t{-1}, true}}) {
        SCOPED_TRACE(int{slot});
        write_u8(game::frontend::chosen_slot, static_cast<uint8_t>(slot));
        write_u8(ov::delay, 0);
        write_u16(ov::alpha, 0);
        frames();
        bool lives_number = false;
        for (const auto& n : numbers()) lives_number |= n[0] == 236 && n[1] == 30;
        EXPECT_EQ(lives_number, lives);
    }
}

// The main menu's pages: panels recorded with their image and the
// environment alpha written just before them.
class MenuPages : public Overlays {
protected:
    std::vector<std::array<uint32_t, 4>> panels;  // image, x, y, alpha
    // Counts how often the room-picture table is loaded, which shows whether a picture was looked
    // up again or remembered.
    uint32_t table_loads = 0;

    void SetUp() override {
        // Runs the overlay set-up first. The panel fake below replaces the one installed there,
        // which records no image or alpha.
        Overlays::SetUp();
        neighbours.fake(game::fn::frontend_panel_draw, [this](uint8_t* rdram, recomp_context* ctx) {
            const game::vaddr at = static_cast<game::vaddr>(ctx->r4);
            // The environment colour one or two commands back (a mode may follow it).
            uint32_t alpha = 999;
            for (game::vaddr back : {at - 8, at - 16}) {
                // Opcode 0xFB sets the environment colour, with the alpha in the lowest byte. The
                // nearer command is tried first. 999 is above any alpha, so a panel without such a
                // colour stands out.
                if (alpha == 999 && game::read_u32(rdram, back) == 0xFB000000) alpha = game::read_u32(rdram, back + 4) & 0xFF;
            }
            panels.push_back({game::read_u32(rdram, static_cast<game::vaddr>(ctx->r5)), static_cast<uint32_t>(ctx->r6),
                              static_cast<uint32_t>(ctx->r7), alpha});
            ctx->r2 = ctx->r4 + 8;
        });
        // The room-picture table: rooms 0..3 have pictures 0x700 + room.
        neighbours.fake(game::fn::asset_load_into, [this](uint8_t* rdram, recomp_context* ctx) {
            table_loads++;
            const game::vaddr out_word = static_cast<game::vaddr>(ctx->r4);
            // The table is a real heap block of four halfwords, so that code which frees or moves
            // it on finds a proper block header.
            const game::vaddr t = game::heap::alloc(rdram, ctx, {.size = 8, .owner = game::heap::Owner::level});
            for (uint32_t i = 0; i < 4; i++) game::write_u16(rdram, t + 2 * i, static_cast<uint16_t>(0x700 + i));
            game::write_u32(rdram, out_word, t);
            ctx->r2 = 8;
        });
        neighbours.fake_all(game::fn::frontend_figure_create, game::fn::char_remove);
        write_u8(game::frontend::alpha, 255);
        write_u8(game::frontend::screen_alpha, 255);
        // The title panels get images 0x600 to 0x605, so the low digit of a recorded title is its
        // screen number.
        for (uint32_t k = 0; k < 6; k++) write_u32(0x800900BC + 4 * k, 0x600 + k);
    }
    // Puts the front-end record into a given view: the screen group, the screen in view and how
    // far the flight towards it has gone.
    void page(int8_t group, int8_t screen, float flight) {
        write_u8(record + game::frontend_record::group, static_cast<uint8_t>(group));
        write_u8(record + game::frontend_record::in_view, static_cast<uint8_t>(screen));
        write_f32(record + game::frontend_record::flight, flight);
    }
    // Draws one frame and forgets the panels and calls of earlier ones, so a test sees the last
    // frame alone.
    void view() {
        panels.clear();
        neighbours.clear_calls();
        call(game::menu_page_view, out);
    }
    std::vector<uint32_t> images() {
        std::vector<uint32_t> v;
        for (const auto& p : panels) v.push_back(p[0]);
        return v;
    }
};

TEST_F(MenuPages, SaveSlotPagesShowTheirChaptersPicture) {
    const game::vaddr summaries = 0x800BE3F8;
    // A summary is 16 bytes, with the record index at 8 and the saved room at 0xC. The screens 3,
    // 4 and 5 show the slots 0, 1 and 2.
    write_u32(summaries + 8, 0xFFFFFFFF);  // slot 0 empty
    write_u8(summaries + 16 + 0xC, 2);      // slot 1 saved in room 2
    write_u8(summaries + 32 + 0xC, 9);      // slot 2 beyond the table
    page(0, 3, 0.6f);
    view();
    EXPECT_EQ(images(), std::vector<uint32_t>{0x603});  // the title panel only
    page(0, 4, 0.6f);
    view();
    view();
    // The picture of room 2 is 0x700 + 2. The title comes first and the slot's picture after it.
    EXPECT_EQ(images(), (std::vector<uint32_t>{0x604, 0x702}));
    EXPECT_EQ((std::array{panels[1][1], panels[1][2]}), (std::array{148u, 96u})) << "the picture's centre";
    // The second icon: the image's lower-right 16-texel piece on tile 0.
    const auto icon = neighbours.calls_to(game::fn::hud_texrect).back();
    EXPECT_EQ(icon.words({"x0", "y0", "x1", "y1", "tile", "s", "t"}),
              (std::vector<uint32_t>{4 * 96, 4 * 47, 4 * 116, 4 * 63, 0, 32 * 16, 32 * 16}));
    EXPECT_EQ(table_loads, 1u);  // the same room is looked up once
    page(0, 5, 0.6f);
    view();
    // Room 9 lies beyond the four entries of the table, so the title stands alone. The load count
    // rises to 2 because the room differs from the remembered one, and the picture's word is left
    // at 0.
    EXPECT_EQ(images(), std::vector<uint32_t>{0x605});
    EXPECT_EQ(read_u32(0x8009013C), 0u);
    EXPECT_EQ(table_loads, 2u);
    // Flying in: no picture yet.
    page(0, 4, 0.4f);
    // At 0.4 of the flight the title is drawn but the picture is held back. At 0.6 above it was
    // there.
    view();
    EXPECT_EQ(images(), std::vector<uint32_t>{0x604});
    // A cut scene hides the pages; they fade in again by 4 a tick.
    write_u8(game::frontend::cutscene_flag, 1);
    // Drawing during the cut scene also sets the pages' fade back, which is why the next frame
    // starts at 4 and not at full.
    view();
    EXPECT_TRUE(panels.empty());
    write_u8(game::frontend::cutscene_flag, 0);
    view();
    EXPECT_EQ(read_u8(0x800900D4), 4u);
    EXPECT_EQ(panels.at(0)[3], 4u);
}

// A group-0 title fades with the carousel's turn (full at rest, gone midway),
// never above the pages' own fade-in, and on the options screen with the
// screen's fade too.
TEST_F(MenuPages, TheTitlePanelFadesWithTheTurn) {
    struct Row {
        float turn;
        int8_t screen;
        uint8_t page_alpha, screen_alpha;
        uint32_t alpha;
    } const rows[] = {
        {0.3f, 0, 255, 255, 102},  // |(0.3 - 0.5) x 512| = 102.4
        {0.9f, 2, 255, 255, 204},  // 204.8, truncated
        {0.9f, 2, 40, 255, 40},    // the pages' fade-in holds it lower
        {0.9f, 1, 255, 200, 159},  // 200 x 204 / 256
        {0.0f, 1, 255, 254, 253},
        {0.0f, 1, 255, 255, 255},  // 254 and more is full
    };
    // With no ticks passing the fade-in does not advance, so the alpha written for each row is the
    // one used.
    write_u32(game::frontend::frame_ticks, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.turn << " screen " << int{r.screen});
        page(0, r.screen, 0.0f);
        write_f32(record + game::frontend_record::turn_progress, r.turn);
        write_u8(0x800900D4, r.page_alpha);
        write_u8(game::frontend::screen_alpha, r.screen_alpha);
        // Screen 1 is the options screen, where the screen's own fade is multiplied in: 200 x 204
        // / 256 = 159.375, cut to 159. At rest 254 x 255 / 256 gives 253, and only values of 254
        // and above count as full.
        view();
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0][0], 0x600u + static_cast<uint32_t>(r.screen));
        EXPECT_EQ(panels[0][3], r.alpha);
    }
}

// The options screen's text page shows the code-entry keyboard in place of
// its title panel; a screen group other than 0 and 1 draws nothing after
// the set-up list.
// Without its frame and icon images the slot still shows its picture.
TEST_F(MenuPages, ASlotPictureWithoutItsFrameAndIconsStillShows) {
    write_u8(0x800BE3F8 + 16 + 0xC, 2);
    // No image can be loaded. The picture itself goes through the panel call and needs none of
    // them, so it must not disappear with its frame.
    resident = 0;
    page(0, 4, 0.6f);
    view();
    EXPECT_EQ(images(), (std::vector<uint32_t>{0x604, 0x702}));
    EXPECT_EQ(neighbours.count(game::fn::hud_texrect), 0u) << "no frame, no icons";
}

TEST_F(MenuPages, TheTextPageShowsTheKeyboardAndOtherGroupsNothing) {
    // Stands for a keyboard of two commands. Its 16 bytes must show up in the end position, which
    // proves that the page goes on from the position the keyboard returned.
    neighbours.fake(game::fn::code_entry_update, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 16; });
    struct Row {
        int8_t group, options_page;
        std::vector<uint32_t> images;
        size_t keyboards;
        // For the title panel the sizes are the set-up call, two commands of state and the panel,
        // 8 bytes each.
        uint32_t bytes;  // the set-up list, then the keyboard's 16 or the panel's commands
    } const rows[] = {{0, 1, {}, 1, 8 + 16}, {0, 0, {0x601}, 0, 8 + 8 + 8 + 8}, {2, 1, {}, 0, 8}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.group} << " " << int{r.options_page});
        page(r.group, 1, 0.0f);
        write_u8(game::frontend::options_page, static_cast<uint8_t>(r.options_page));
        panels.clear();
        neighbours.clear_calls();
        const game::vaddr end = U32(call(game::menu_page_view, out));
        EXPECT_EQ(images(), r.images);
        EXPECT_EQ(neighbours.count(game::fn::code_entry_update), r.keyboards);
        EXPECT_EQ(read_u32(out), 0xDE000000u);
        // The end position catches commands that leave no recorded call, such as a colour set for
        // a panel that is never drawn.
        EXPECT_EQ(end, out + r.bytes);
    }
}

TEST_F(MenuPages, TheDrumPulsesItsChosenKindEverySixtyFourFrames) {
    page(1, 4, 0.5f);
    // Step 0 is the page with the drum of game kinds, and the cursor is on the first kind.
    write_u8(record + game::frontend_record::mp_prev_step, 0);
    write_u8(record + game::frontend_record::kind_cursor, 0);
    write_f32(0x800ABAF0, 0.0f);
    write_f32(0x800ABAF4, -0.5f);
    // The kinds' pictures are 4 apart, which leaves the low two bits free to tell a variant. The
    // highlighted picture is the base plus 2.
    for (uint32_t k = 0; k < 5; k++) write_u32(0x800900FC + 4 * k, 0x500 + 4 * k);
    std::vector<uint32_t> pulse;
    // Ticks 0 to 64 are one more than a full wave, so the first and the last value must agree.
    for (uint32_t tick = 0; tick <= 64; tick++) {
        write_u32(0x800BE9AC, tick);
        view();
        for (const auto& p : panels) {
            if ((p[0] & 3) == 2) pulse.push_back(p[3]);
        }
    }
    ASSERT_EQ(pulse.size(), 65u);
    // The factors fit 63 + 3 x wave with a wave from 0 to 63: 63 at the lowest point and 63 + 189
    // = 252 at the highest. The highlight never disappears and never gets quite full.
    EXPECT_EQ(*std::min_element(pulse.begin(), pulse.end()), 255u * 63 / 256);
    EXPECT_EQ(*std::max_element(pulse.begin(), pulse.end()), 255u * 252 / 256);
    EXPECT_EQ(pulse.front(), pulse.back());
    // The slot kinds start four before the chosen one: slot 5 shows it.
    view();
    const auto drum = std::find_if(panels.begin(), panels.end(), [](const auto& p) { return (p[0] & 0xF00) == 0x500; });
    ASSERT_NE(drum, panels.end());
    // The first slot shows kind (0 - 4) mod 5 = 1, whose picture is 0x500 + 4. Counting on from
    // there, the fifth slot shows kind 0, the chosen one.
    EXPECT_EQ((*drum)[0], 0x504u);
    // Turning: no pulse.
    write_f32(game::frontend::option_arrow_phase, 0.25f);
    view();
    // While the drum turns no slot stands still in the chosen place, so the highlighted picture is
    // not drawn at all.
    for (const auto& p : panels) EXPECT_NE(p[0] & 3, 2u);
}

// The drum's slots: each slot's height on the drum from the cosine of its
// angle, drawn only while it faces the viewer (its lower edge below its
// upper), as high as that and centred between them; the kinds run on from
// four before the chosen one, skipped slots included; at rest the fifth
// slot pulses in the kind's highlighted picture.
TEST_F(MenuPages, TheDrumsSlotsStandByTheCosinesOfTheirAngles) {
    struct Panel {
        uint32_t image, x, y, columns, rows;
        float scale;
        uint32_t offset, alpha;
        // Lets whole lists of panels be compared at once, so an extra or missing panel, or a wrong
        // order, fails too.
        bool operator==(const Panel&) const = default;
    };
    std::vector<Panel> drawn;
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t* rdram, recomp_context* ctx) {
        // Reads the call by its declared parameter names, since the later arguments are on the
        // stack.
        const test::DeclaredCall c = neighbours.last(game::fn::frontend_panel_draw);
        const game::vaddr at = c.address("list");
        EXPECT_EQ(game::read_u32(rdram, at - 8), 0xFB000000u) << "each panel right after its colour";
        drawn.push_back({game::read_u32(rdram, c.address("header")), c.u32("centre_x"), c.u32("centre_y"),
                         c.u32("columns"), c.u32("rows"), c.f32("scale"), c.u32("offset"),
                         game::read_u32(rdram, at - 4) & 0xFF});
        ctx->r2 = ctx->r4 + 8;
    });
    // Heights 126 - trunc(52 cos): 80, 100, 121, 141, 162, 167, 167, 172 (a
    // negative product truncates toward zero).
    const float cosines[] = {0.9f, 0.5f, 0.1f, -0.3f, -0.7f, -0.8f, -0.8f, -0.9f};
    std::vector<float> angles;
    neighbours.fake(game::fn::cosf, [&](uint8_t*, recomp_context* c) {
        // The cosine depends on the number of the call, not on the angle. That fixes the heights,
        // and the angles are recorded and compared separately.
        c->f0.fl = cosines[angles.size() % 8];
        angles.push_back(c->f12.fl);
    });
    page(1, 4, 0.9f);
    write_u8(record + game::frontend_record::mp_prev_step, 0);
    // The first slot's kind is (2 - 4) mod 5 = 3, so the pictures begin with 0x50C and the fifth
    // slot has kind 2, picture 0x508.
    write_u8(record + game::frontend_record::kind_cursor, 2);  // slot 1 shows kind 3
    write_f32(0x800ABAF0, 0.22f);
    write_f32(0x800ABAF4, 0.45f);
    for (uint32_t k = 0; k < 5; k++) write_u32(0x800900FC + 4 * k, 0x500 + 4 * k);
    write_u8(game::frontend::alpha, 200);
    write_u8(game::frontend::screen_alpha, 180);  // the drum's alpha 200 x 180 / 256 = 140
    write_u32(0x800BE9AC, 40);                    // the wave at 127 - 80 = 47
    const uint32_t off = 0xFFFFFFFF;              // the offset -1: only the height scales
    // Eight edges make seven slots. The first lies between 80 and 100: centre 90, scale 20 / 32 =
    // 0.625. The second runs from 100 to 121: centre 110 after truncation, scale 21 / 32 =
    // 0.65625. The sixth has both edges at 167 and is left out, yet the kinds count on across it.
    const std::vector<Panel> slots = {
        {0x50C, 83, 90, 2, 1, 0.625f, off, 140},  {0x510, 83, 110, 2, 1, 0.65625f, off, 140},
        {0x500, 83, 131, 2, 1, 0.625f, off, 140}, {0x504, 83, 151, 2, 1, 0.65625f, off, 140},
        {0x508, 83, 164, 2, 1, 0.15625f, off, 140},
        {0x510, 83, 169, 2, 1, 0.15625f, off, 140},  // slot 6 has no height; slot 7 shows kind 4
    };
    std::vector<Panel> pulsing = slots;
    // The pulse is a second panel on top of the fifth slot, right after it and with the same place
    // and size. Its factor at a wave of 47 is 63 + 3 x 47 = 204, so its alpha is 140 x 204 / 256 =
    // 111.
    pulsing.insert(pulsing.begin() + 5, {0x50A, 83, 164, 2, 1, 0.15625f, off, 140 * 204 / 256});
    struct Case {
        const char* name;
        float turn;
        int8_t cursor;
        float first_angle;
        std::vector<Panel> panels;
    } const cases[] = {
        {"turning", 0.5f, 0, 0.549999952f, slots},  // 0.22 + (0.22 + 0.22 x 0.5), not 0.55000001
        {"at rest on the kinds: the fifth slot pulses", 0.0f, 0, 0.44f, pulsing},
        {"at rest on the rules button", 0.0f, 1, 0.44f, slots},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_f32(game::frontend::option_arrow_phase, k.turn);
        write_u8(game::frontend::menu_cursor, static_cast<uint8_t>(k.cursor));
        drawn.clear();
        angles.clear();
        view();
        EXPECT_EQ(drawn, k.panels);
        // The cosine is asked for once per edge, so eight calls mean that no edge is computed
        // twice.
        ASSERT_EQ(angles.size(), 8u);
        // Compared exactly, without a tolerance: the order of the float operations has to stay as
        // it is, because another order can differ in the last bit.
        EXPECT_EQ(angles[0], k.first_angle);
        // Each edge is 0.45 below the one before it, found by repeated subtraction and not by
        // multiplying, which would round differently.
        for (size_t i = 1; i < angles.size(); i++) EXPECT_EQ(angles[i], angles[i - 1] - 0.45f) << i;
    }
    // Only on the five-kind station, once the flight is half way out.
    for (const auto& [station, flight] : {std::pair{int8_t{2}, 0.9f}, {int8_t{4}, 0.49f}}) {
        page(1, station, flight);
        drawn.clear();
        view();
        for (const Panel& d : drawn) EXPECT_NE(d.image & 0xF00, 0x500u) << int{station} << " " << flight;
    }
}

// The multiplayer pages' titles: which title by the station and the
// flight, its alpha, height and layout, and the second title above.
TEST_F(MenuPages, MultiplayerTitlesFollowTheStationAndTheFlight) {
    struct Panel {
        uint32_t image, x, y, columns, rows;
        float scale;
        uint32_t alpha;
        bool operator==(const Panel&) const = default;
    };
    std::vector<Panel> drawn;
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t* rdram, recomp_context* ctx) {
        const test::DeclaredCall c = neighbours.last(game::fn::frontend_panel_draw);
        const game::vaddr at = c.address("list");
        // The offset is left out of this record, and the alpha is the lowest byte of the command
        // just before the panel.
        drawn.push_back({game::read_u32(rdram, c.address("header")), c.u32("centre_x"), c.u32("centre_y"), c.u32("columns"),
                         c.u32("rows"), c.f32("scale"), game::read_u32(rdram, at - 4) & 0xFF});
        ctx->r2 = ctx->r4 + 8;
    });
    // A title word for each of the eight station numbers.
    for (uint32_t k = 0; k < 8; k++) write_u32(0x800900D8 + 4 * k, 0x900 + k);
    // The scale of the big title, which is the one drawn two rows high.
    write_f32(0x800ABAEC, 1.25f);
    write_u8(record + game::frontend_record::mp_prev_step, 1);  // a page with titles only
    namespace fr = game::frontend_record;
    // The fading numbers fit 255 - 300 x flight: 0.5 gives 105, 0.2 gives 195, and 0.9 would be
    // negative, so nothing is drawn. A title out at a station keeps its full alpha and rises
    // instead, by 38 at half way, or 34 for the big one. The second title, 0x88C, stays at y 30
    // and fades in both places.
    struct Case {
        const char* name;
        int8_t in_view;
        float flight, speed;
        int8_t title_before;
        std::vector<Panel> panels;
        // Zero unless a case names it. The turn fades the station's title but leaves the second
        // title at full alpha. The last case sits just below (0.890625 - 0.5) x 512 = 200, so
        // truncating gives 199 where rounding would give 200.
        float turn = 0.0f;  // the carousel's turn between two stations
    } const cases[] = {
        {"at rest: the station's title", 2, 0.0f, 0.0f, 0, {{0x902, 148, 106, 3, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 255}}},
        {"at rest at station 0", 0, 0.0f, 0.0f, 3, {{0x900, 148, 106, 2, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 255}}},
        {"flying out of the centre fades", 0, 0.5f, 0.125f, 1, {{0x901, 148, 106, 3, 1, 1.0f, 105}, {0x88C, 148, 30, 3, 1, 1.0f, 105}}},
        {"flying back to the centre: the big title", 0, 0.2f, -0.125f, 1,
         {{0x904, 148, 106, 2, 2, 1.25f, 195}, {0x88C, 148, 30, 3, 1, 1.0f, 195}}},
        {"out at a station the title rises", 3, 0.5f, 0.125f, 1, {{0x901, 148, 106 - 38, 3, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 105}}},
        {"flying back to a station keeps its title", 3, 0.5f, -0.125f, 1,
         {{0x901, 148, 106 - 38, 3, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 105}}},
        {"the big title rises less", 3, 0.5f, 0.125f, 4, {{0x904, 148, 106 - 34, 2, 2, 1.25f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 105}}},
        {"far out, both faded away", 0, 0.9f, 0.125f, 1, {}},
        {"at rest facing the two-player station: its own title", 7, 0.0f, 0.0f, 4,
         {{0x907, 148, 106, 3, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 255}}},
        {"out at the two-player station", 7, 0.5f, 0.125f, 7, {{0x907, 148, 106 - 38, 3, 1, 1.0f, 255}, {0x88C, 148, 30, 3, 1, 1.0f, 105}}},
        {"turning between stations the title fades by the turn", 2, 0.0f, 0.0f, 0,
         {{0x902, 148, 106, 3, 1, 1.0f, 102}, {0x88C, 148, 30, 3, 1, 1.0f, 255}}, 0.3f},  // |(0.3 - 0.5) x 512|
        {"a turn one step short of 200 / 512 past the middle", 2, 0.0f, 0.0f, 0,
         {{0x902, 148, 106, 3, 1, 1.0f, 199}, {0x88C, 148, 30, 3, 1, 1.0f, 255}}, std::nextafter(0.890625f, 0.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        page(1, k.in_view, k.flight);
        // The sign of the speed tells flying out from flying back, which the flight value alone
        // cannot.
        write_f32(record + fr::flight_speed, k.speed);
        // The title number kept from before. It is used during a flight, whereas at rest the
        // station in view decides.
        write_u8(0x800900F8, static_cast<uint8_t>(k.title_before));
        write_f32(record + fr::turn_progress, k.turn);
        drawn.clear();
        view();
        EXPECT_EQ(drawn, k.panels);
    }
    // The statistics page shows its table instead of the titles.
    write_u8(record + fr::mp_prev_step, 3);
    page(1, 2, 0.0f);
    drawn.clear();
    view();
    EXPECT_TRUE(drawn.empty());
    const auto tables = neighbours.calls_to(game::fn::mp_stats_table_draw);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].words({"row", "alpha", "live"}), (std::vector<uint32_t>{106, 255, 0}));
}

// A participant who joins gets a figure on the stage while its panel slides
// in; the partners' controller numbers go under the first slots that have
// a participant (here slots 1 and 2; slot 0 is free).
TEST_F(MenuPages, AJoiningParticipantGetsAFigureAndPartnersTheirNumbers) {
    page(1, 1, 0.5f);
    write_u8(record + game::frontend_record::mp_prev_step, 4);
    // Entries are in the order of joining and hold controller numbers. The controllers 1 and 2
    // therefore fill slots 1 and 2, while their entries are 0 and 1.
    write_u8(game::match::participant_table + 0, 1);
    write_u8(game::match::participant_table + 1, 2);
    write_u8(game::frontend::joined_count, 2);
    // The kinds go by entry, not by slot. The player in slot 2 is entry 1 and gets this 7.
    write_u8(game::setup::figure_kinds + 1, 7);
    write_u32(game::setup::frontend_figures, 0x80401000);
    // One byte per slot from the top down, 0 fully in and 255 fully out. Slot 1 is at 255, still
    // out, and gets no figure on this frame, while slot 2 at 0x64 is far enough in.
    write_u32(0x800E0C88, 0x00FF64FF);  // slot 2's panel part of the way in
    neighbours.fake(game::fn::mp_partner_slots, [this](uint8_t* rdram, recomp_context* ctx) {
        const game::vaddr list = neighbours.last(game::fn::mp_partner_slots).address("list");
        // Two words are written but the result says one partner, so the second word must be
        // ignored. Numbers shown count from 1, which makes controller 3 a 4.
        game::write_u32(rdram, list, 3);
        game::write_u32(rdram, list + 4, 1);
        ctx->r2 = 1;  // one partner: the first participant's, controller 3
    });
    view();
    const auto created = neighbours.calls_to(game::fn::frontend_figure_create);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].words({"slot", "kind"}), (std::vector<uint32_t>{2, 7})) << "the kind of its place in the list";
    std::vector<std::array<uint32_t, 4>> partner_texts;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
        // The slots' own numbers are all at y 65. Leaving them out keeps the partner texts only.
        if (c.u32("y") != 65) partner_texts.push_back({c.u32("x"), c.u32("y"), c.u32("flags"), c.raw().stack[0]});
    }
    EXPECT_EQ(partner_texts, (std::vector<std::array<uint32_t, 4>>{{112, 168, 0, 0x38}, {112, 162, 0x81, 4}}))
        << "the mark and the partner's controller number, under the first slot with a participant";
}

// The player-slot page: each slot's panel slides by its fade, a panel
// that is out gets the pulsing copy and the joined plate, and every slot
// shows its number; the two-player station shows two slots in the middle.
TEST_F(MenuPages, ThePlayerSlotPanelsSlideByTheirFadesAndPulse) {
    struct Panel {
        uint32_t image, x, y, columns, rows;
        float scale;
        uint32_t offset, alpha;
        bool operator==(const Panel&) const = default;
    };
    std::vector<Panel> drawn;
    neighbours.fake(game::fn::frontend_panel_draw, [&](uint8_t* rdram, recomp_context* ctx) {
        const test::DeclaredCall c = neighbours.last(game::fn::frontend_panel_draw);
        const game::vaddr at = c.address("list");
        EXPECT_EQ(game::read_u32(rdram, at - 8), 0xFB000000u) << "each panel right after its colour";
        drawn.push_back({game::read_u32(rdram, c.address("header")), c.u32("centre_x"), c.u32("centre_y"),
                         c.u32("columns"), c.u32("rows"), c.f32("scale"), c.u32("offset"),
                         game::read_u32(rdram, at - 4) & 0xFF});
        ctx->r2 = ctx->r4 + 8;
    });
    std::vector<float> angles;
    neighbours.fake(game::fn::sinf, [&](uint8_t*, recomp_context* c) {
        angles.push_back(c->f12.fl);
        // A fixed sine of 0.5 makes the pulse independent of the tick. The copy's alpha is then
        // 200 x 190 / 256 = 148 in the first case.
        c->f0.fl = 0.5f;  // the pulse's wave: trunc(1.5 x 127) = 190
    });
    neighbours.fake(game::fn::mp_partner_slots, [](uint8_t*, recomp_context* c) { c->r2 = 0; });
    write_u8(record + game::frontend_record::mp_prev_step, 4);
    // 0x47 is 71, and 71 mod 64 is 7. The expected angle is 7 x 0.1 + 0.3 = 1.0, which a counter
    // that is not wrapped would miss.
    write_u32(0x800BE9AC, 0x47);    // the tick counter: 7 within the 64-tick wave
    write_f32(0x800ABAF8, 0.1f);    // the wave's rate
    write_f32(0x800ABAFC, 0.3f);    // and phase
    write_f32(0x800ABB00, 0.3f);    // the slide per fade step
    // Two ticks at 8 a tick move each fade by 16 in this frame.
    write_u32(game::frontend::frame_ticks, 2);
    write_u32(game::setup::frontend_figures, 0);  // no stage: no figures to keep
    for (uint32_t j = 0; j < 16; j++) write_u8(game::match::participant_table + j, 0xFF);

    // In the first case empty slot 1 goes from 100 to 116 and joined slot 2 from 60 to 44. The
    // rise is 0.3 a step: 116 gives 34, 44 gives 13 and 255 gives 76. The third panel's alpha is
    // the screen's times the fade, 200 x 116 / 256. Slot 0 would go below 0 and is held there,
    // without a pulse.
    struct Case {
        const char* name;
        int8_t station;
        uint8_t screen_alpha;
        std::vector<int8_t> participants;
        uint32_t fades;  // slot 0 in the top byte
        std::vector<Panel> panels;
        std::vector<uint32_t> numbers_at;
    } const cases[] = {
        {"four slots: joined ones slide in, empty ones out", 1, 200, {0, 2}, 0x00643CFF,
         {{0x89E, 40, 140, 1, 1, 1.0f, 0, 200},
          {0x89E, 112, 140 - 34, 1, 1, 1.0f, 0, 200}, {0x89E, 112, 140 - 34, 1, 1, 1.0f, 1, 148},
          {0x87B, 112, 130, 1, 1, 1.0f, 0, 200 * 116 / 256},
          {0x89E, 184, 140 - 13, 1, 1, 1.0f, 0, 200}, {0x89E, 184, 140 - 13, 1, 1, 1.0f, 1, 148},
          {0x87B, 184, 130, 1, 1, 1.0f, 0, 200 * 44 / 256},
          {0x89E, 256, 140 - 76, 1, 1, 1.0f, 0, 200}, {0x89E, 256, 140 - 76, 1, 1, 1.0f, 1, 148},
          {0x87B, 256, 130, 1, 1, 1.0f, 0, 199}},
         {40, 112, 184, 256}},
        {"the two-player station: two slots, a full plate", 7, 255, {0}, 0x00FF0000,
         {{0x89E, 112, 140, 1, 1, 1.0f, 0, 255},
          {0x89E, 184, 140 - 76, 1, 1, 1.0f, 0, 255}, {0x89E, 184, 140 - 76, 1, 1, 1.0f, 1, 255 * 190 / 256},
          {0x87B, 184, 130, 1, 1, 1.0f, 0, 255}},
         {112, 184}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        page(1, k.station, 0.9f);
        write_u8(game::frontend::screen_alpha, k.screen_alpha);
        for (size_t j = 0; j < k.participants.size(); j++) {
            write_u8(game::match::participant_table + static_cast<uint32_t>(j), static_cast<uint8_t>(k.participants[j]));
        }
        // The count limits how much of the table is read. The second case leaves the first one's
        // entry 1 in place, and the count of 1 keeps it out.
        write_u8(game::frontend::joined_count, static_cast<uint8_t>(k.participants.size()));
        write_u32(0x800E0C88, k.fades);
        drawn.clear();
        angles.clear();
        view();
        EXPECT_EQ(drawn, k.panels);
        // One sine serves all slots of a frame, so their pulses stay in step.
        ASSERT_EQ(angles.size(), 1u);
        EXPECT_NEAR(angles[0], 1.0f, 1e-6f) << "7 x rate + phase";
        std::vector<uint32_t> xs;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) {
            EXPECT_EQ(c.words({"y", "flags"}), (std::vector<uint32_t>{65, 0x80}));
            EXPECT_EQ(c.address("format"), 0x800ABAC8u);
            // The numbers count up from 1 over the slots shown, so the two-player station labels
            // its two middle slots 1 and 2.
            EXPECT_EQ(c.raw().stack[0], xs.size() + 1) << "the slot's number";
            xs.push_back(c.u32("x"));
        }
        EXPECT_EQ(xs, k.numbers_at);
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::text_colour)) {
            EXPECT_EQ(c.words({"r", "g", "b", "a"}), (std::vector<uint32_t>{255, 255, 255, k.screen_alpha}));
        }
    }
    // Slot 0 would have gone to -16 and slot 1 to 271 without the limits. Slots 2 and 3 are empty
    // but still at 0: the two-player station does not move the fades of slots it does not show.
    EXPECT_EQ(read_u32(0x800E0C88), 0x00FF0000u) << "the fades kept within 0 and 255";
}

TEST_F(MenuPages, ALeavingParticipantSlidesBackBeforeItsFigureGoes) {
    page(1, 1, 0.5f);
    write_u8(record + game::frontend_record::mp_prev_step, 4);
    write_u8(game::match::participant_table, 0);
    write_u8(game::frontend::joined_count, 1);
    // Figures for slots 0 and 1 exist, but only controller 0 still takes part, so the figure in
    // slot 1 has lost its player.
    write_u32(0x800E0BA0, 0x80401000);
    write_u32(0x800E0BA4, 0x80401001);
    write_u32(0x800E0C88, 0x00000000);  // slot 1 was joined
    int removed_at = 0;
    // The limit of 40 frames ends the loop if the figure is never removed. The 0 that remains then
    // fails the comparison below.
    for (int f = 1; f <= 40 && removed_at == 0; f++) {
        view();
        if (neighbours.count(game::fn::char_remove) != 0) removed_at = f;
    }
    // The fade runs from 0 to 255 and 32 x 8 = 256 reaches the end. The removal comes on the frame
    // after that, so the figure goes when its panel is fully out.
    EXPECT_EQ(removed_at, 33);  // 32 ticks of sliding at 8 a tick, then the figure goes
    // The slot's figure word is set to zero as well, so later frames do not remove the same figure
    // again.
    EXPECT_EQ(read_u32(0x800E0BA4), 0u);
    EXPECT_EQ(read_u8(0x800E0C89), 255u);
    // The drum page resets the fades: slot 0 joined, the others empty.
    write_u8(record + game::frontend_record::mp_prev_step, 0);
    view();
    // Set at once and not slid: slot 0 has its player and is fully in, the other three bytes are
    // 255, fully out.
    EXPECT_EQ(read_u32(0x800E0C88), 0x00FFFFFFu);
}

} // namespace
