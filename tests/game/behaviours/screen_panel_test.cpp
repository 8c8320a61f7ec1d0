// The screen panel made by the real lit model effect and screen template on
// the real heap; the model asset loader is a fake that makes no instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/screen_template.h"
#include "game/debris_effects/image_passes.h"
#include "game/gfx/view_setup.h"
#include "game/behaviours/block4/screen_panel.h"
#include "game/screen_globals.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"
#include "game/chardraw/model_assets.h"
#include "game/gfx/asset_loader.h"
#include "support/library_copies.h"

namespace screen_panel_test {

using game::vaddr;
namespace fn = game::fn;
namespace sp = game::screen_panel;
namespace se = game::screen_effect;
namespace lm = game::lit_model_effect;

// SetUp replaces the model asset calls and fills the cell texture table before each test; a test
// then adds fakes of its own where it wants to see arguments. A fake answers as the real routine
// would, by writing to emulated memory and leaving its result in r2, the MIPS return register.
class ScreenPanel : public test::ObjectFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that the size is already in place when that runs.
        heap_bytes = 0x40000;
        ObjectFixture::SetUp();
        enter_game_routines();
        // The model asset: an instance in scratch memory, asked for asset 165.
        neighbours.fake(fn::model_instance_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::model_instance_create);
            assets.push_back(received.u32("n"));
            // The caller passes the address of its own pointer, so the instance goes back through
            // memory while r2 carries a plain 0.
            game::write_u32(r, received.address("instance"), 0x80310000);
            c->r2 = 0;
        });
        neighbours.fake(fn::model_instance_set_animation);
        // Sixteen-bit entries that all differ in their low byte, 0x40 for cell 0 up to 0x47 for
        // cell 7, so a cell's sprite byte tells which entry it was given.
        for (uint32_t i = 0; i < sp::cell_count; i++) write_u16(sp::cell_textures + 2 * i, static_cast<uint16_t>(0x140 + i));
    }
    std::vector<uint32_t> assets;
};

// Follows one spawn from the request to the finished fade. The three arguments are the life (40),
// the tag (5) and the group (1), and the group is also the list in which the pieces are then
// looked up.
TEST_F(ScreenPanel, MakesTheModelAndEightCellsThatFadeIn) {
    test::watch_library_copies(neighbours);
    call(game::type_spawn_lit_matrix, 40u, 5u, 1u);
    const auto models = list(1, game::lit_model_data::class_plain);
    const auto cells = list(1, se::class_alt);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(cells.size(), 8u);
    // Each piece's 2-byte life tail goes in with memcpy: the model's at +0x120
    // first, then each cell's at +0x70.
    std::vector<vaddr> tails;
    // Other copies pass through memcpy as well, so the length of 2 picks out the life tails.
    for (const test::DeclaredCall& copy : neighbours.calls_to(game::fn::memcpy)) {
        if (copy.u32("length") == 2) tails.push_back(copy.address("destination"));
    }
    ASSERT_EQ(tails.size(), 9u);
    EXPECT_EQ(tails[0], models[0] + 0x120);
    std::vector<vaddr> cell_tails;
    for (vaddr c : cells) cell_tails.push_back(c + 0x70);
    // Only the cells' share is sorted, because their order in the list need not be the order of
    // creation. The model's tail stays at the front, which keeps the check that it was copied
    // first.
    std::sort(tails.begin() + 1, tails.end());
    std::sort(cell_tails.begin(), cell_tails.end());
    EXPECT_EQ(std::vector<vaddr>(tails.begin() + 1, tails.end()), cell_tails);
    std::vector<float> xs;
    for (vaddr c : cells) {
        xs.push_back(read_f32(c + se::x.offset));
        // Works back from a cell's x to its number, with 0.5 added so that the cast rounds to the
        // nearest. An x of -15.5 gives 49.5 / 24.75 + 0.5 = 2.5, so cell 2, whose sprite byte must
        // be 0x42.
        const auto i = static_cast<uint32_t>((read_f32(c + se::x.offset) + 65.0f) / 24.75f + 0.5f);
        EXPECT_EQ(read_u8(c + se::sprite.offset), 0x40 + i) << "cell " << i << ": the table's low byte";
        EXPECT_EQ(read_u16(c + sp::cell_tail), 40);
        EXPECT_EQ(read_u8(c + se::routine.offset), sp::cell_update_kind);
        EXPECT_EQ(read_u8(c + game::listed_object::tag), 5);
    }
    std::sort(xs.begin(), xs.end());
    // 24.75 and 65 are exact in binary, so plain equality holds. The row runs from -65 to 108.25.
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(xs[i], static_cast<float>(i) * 24.75f - 65.0f);
    // One entry in all: the eight cells ask for no model instance.
    EXPECT_EQ(assets, (std::vector<uint32_t>{165}));
    EXPECT_EQ(read_u16(models[0] + sp::model_tail), 40);
    EXPECT_EQ(static_cast<int8_t>(read_u8(models[0] + lm::update_b.offset)), sp::model_fade_index);
    EXPECT_EQ(read_u8(models[0] + lm::first_alpha.offset), 255);
    // The life equals the 40 kept in the tail, so no time has passed and the fade must turn the
    // 255 from creation into 0.
    write_u16(models[0] + lm::life.offset, 40);
    call(game::panel_model_fade, models[0]);
    EXPECT_EQ(read_u8(models[0] + lm::first_alpha.offset), 0) << "the model fades in too";

    // Each tick of the first ten adds 25; after them the piece is opaque.
    const vaddr c = cells.front();
    std::vector<uint32_t> alphas;
    // The test plays the countdown itself. At 40 left nothing has elapsed and alpha is 0; at 31
    // left it is 9 x 25 = 225; at 30 left the ten ticks are over and alpha goes straight to 255
    // and not to 250.
    for (int16_t left = 40; left >= 29; left--) {
        write_u16(c + se::lifetime.offset, static_cast<uint16_t>(left));
        call(game::panel_cell_fade, c);
        alphas.push_back(read_u8(c + se::alpha.offset));
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255}));
}

// The elapsed time is initial less remaining. Below the span, alpha is elapsed times step, as in 8
// - 5 = 3 and 3 x 25 = 75; from the span on it is 255. A remaining life of -1 still counts as
// elapsed time: 8 + 1 = 9 gives 225.
TEST_F(ScreenPanel, FadeInTableOfCases) {
    struct Row {
        int16_t remaining, initial, span, step;
        uint8_t alpha;
    };
    for (Row r : {Row{10, 10, 10, 25, 0}, Row{1, 10, 10, 25, 225}, Row{0, 10, 10, 25, 255}, Row{5, 8, 10, 25, 75},
                  Row{-1, 8, 10, 25, 225}}) {
        // The casts sign-extend, so -1 arrives as 0xFFFFFFFF, the form a 32-bit register holds.
        // The first argument is the address of the alpha byte itself.
        call(game::alpha_fade_in, 0x80300000u, static_cast<uint32_t>(r.remaining), static_cast<uint32_t>(r.initial),
             static_cast<uint32_t>(r.span), static_cast<uint32_t>(r.step));
        EXPECT_EQ(read_u8(0x80300000), r.alpha) << r.remaining << " of " << r.initial;
    }
}

// The model's place in its fixed view and its draw set-up, on a bare model record.
TEST_F(ScreenPanel, ModelSitsScaledAtItsFixedPlace) {
    test::plant_game_maths(rdram);
    constexpr vaddr o = 0x80330000;
    write_f32(sp::model_scale, 0.5f);
    // The record holds two root matrices 64 bytes apart, and the frame parity picks the one to
    // write.
    for (uint32_t parity : {0u, 1u}) {
        write_u8(game::frame_parity, static_cast<uint8_t>(parity));
        // Without this, the second pass would find the first pass's 0.5 in matrix 0, and the check
        // on the untouched matrix would fail.
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(o + i, 0);
        EXPECT_EQ(call(game::panel_model_place, o), 1u);
        EXPECT_EQ(read_f32(o + lm::position), -95.0f);
        EXPECT_EQ(read_f32(o + lm::position + 4), -80.0f);
        EXPECT_EQ(read_f32(o + lm::position + 8), 0.0f);
        // The scale lies on the diagonal and the place in the last row, entries 12 to 14.
        const float want[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -95.0f, -80.0f, 0, 1};
        const vaddr m = o + lm::root_matrices + 64 * parity;
        for (uint32_t i = 0; i < 16; i++) EXPECT_FLOAT_EQ(read_f32(m + 4 * i), want[i]) << "parity " << parity << " entry " << i;
        EXPECT_EQ(read_u32(o + lm::root_matrices + 64 * (1 - parity)), 0u) << "the other frame's matrix stays";
    }
}

TEST_F(ScreenPanel, DrawSetUpPicksTheListByAlphaThenLoadsTexturesAndViews) {
    constexpr vaddr o = 0x80330000, dl = 0x80340000, done = 0x80331F00, descriptor = 0x80331000;
    constexpr uint32_t bank = 195, mode = 3;
    // Records are 12 bytes each, so bank 195 lies 2340 bytes into the table. Its first word points
    // to the descriptor, whose first word, 0x77, is the number both loads must ask for.
    const vaddr record = 0x80090B60 + 12 * bank;
    write_u32(record, descriptor);
    write_u32(descriptor, 0x77);
    write_u8(record + 0x0A, 0);  // not colour-indexed: no palette segment
    neighbours.fake(fn::asset_load_inflate, [](uint8_t*, recomp_context* c) { c->r2 = 0x80440000; });
    struct Row {
        uint8_t alpha;
        uint32_t view;
        vaddr list;
    };
    // Only a full 255 takes the opaque list; 254 is already translucent. The view changes from row
    // to row too, so the last word has to follow it: view 2 gives 0x800DCC10 + 128.
    for (Row r : {Row{255, 0, game::lit_model_data::opaque_list}, Row{254, 2, game::lit_model_data::translucent_list},
                  Row{0, 1, game::lit_model_data::translucent_list}}) {
        write_u8(o + lm::first_alpha.offset, r.alpha);
        // Cleared for each row, as are the recorded calls, so the flag and the two loads must come
        // from this row's call.
        write_u8(done, 0);
        neighbours.clear_calls();
        const vaddr end = U32(call(game::panel_model_draw_setup, dl, o, r.view, 0x1234u, done));
        ASSERT_EQ(end, dl + 40) << int{r.alpha};
        // Five commands of two words, which make up the 40 bytes the cursor moves. The two texture
        // words match because the fake loader gives the same address to both loads.
        const uint32_t want[10] = {0xDB060020, r.list, 0xDB060018, 0x80440000, 0xDB06001C, 0x80440000,
                                   0xDA380003, game::identity_fixed_matrix, 0xDA380007, 0x800DCC10 + 64 * r.view};
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(read_u32(dl + 4 * i), want[i]) << int{r.alpha} << " word " << i;
        EXPECT_EQ(read_u8(done), 1);
        const auto loads = neighbours.calls_to(fn::asset_load_inflate);
        ASSERT_EQ(loads.size(), 2u);
        for (const auto& l : loads) {
            EXPECT_EQ(l.u32("n"), 0x77u);
            EXPECT_EQ(l.u32("retain"), mode);
        }
    }
}

// The panel's pose and draw set-up are the lit models' own routines: a mod
// that replaces them reaches the panel too. Each fake writes its own mark
// and answers a list position of its own.
TEST_F(ScreenPanel, PoseAndDrawSetUpGoThroughTheLitModelRoutines) {
    constexpr vaddr o = 0x80330000, dl = 0x80340000, done = 0x80331F00;
    write_f32(sp::model_scale, 0.375f);
    std::vector<float> pose;
    neighbours.fake(fn::lit_matrix_pose_stretch, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(fn::lit_matrix_pose_stretch);
        EXPECT_EQ(got.address("effect"), o);
        // Read inside the fake, while the caller's block is sure to hold its values.
        for (uint32_t i = 0; i < 5; i++) pose.push_back(game::read_f32(r, got.address("block") + 4 * i));
        EXPECT_EQ(game::read_f32(r, o + lm::position + 4), -80.0f) << "the place is set before the pose";
    });
    EXPECT_EQ(call(game::panel_model_place, o), 1u);
    EXPECT_EQ(pose, (std::vector<float>{0, 0, 0, 0.375f, 0.375f})) << "no turn, rows 0 and 2, then row 1";

    neighbours.fake(fn::model_segments_setup, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall got = neighbours.last(fn::model_segments_setup);
        EXPECT_EQ(got.words({"cursor", "record", "not_read_a", "not_read_b", "flag"}),
                  (std::vector<uint32_t>{dl, o, 3, 0x1234, done}));
        game::write_u32(r, dl, 0x5E65E65E);
        // The answer is 24 bytes on, and the second routine must receive exactly that as its dl,
        // which shows that the cursor is handed along.
        c->r2 = game::reg_of(dl + 24);
    });
    neighbours.fake(fn::lit_matrix_predraw_overlay, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall got = neighbours.last(fn::lit_matrix_predraw_overlay);
        EXPECT_EQ(got.words({"dl", "effect", "view", "draw"}), (std::vector<uint32_t>{dl + 24, o, 3, done}));
        // A 7 where the real routine leaves 1, so a caller that set the flag itself would be
        // noticed.
        game::write_u8(r, done, 7);
        c->r2 = game::reg_of(dl + 40);
    });
    EXPECT_EQ(U32(call(game::panel_model_draw_setup, dl, o, 3u, 0x1234u, done)), dl + 40);
    EXPECT_EQ((std::vector<size_t>{neighbours.count(fn::model_segments_setup), neighbours.count(fn::lit_matrix_predraw_overlay)}),
              (std::vector<size_t>{1, 1}));
    EXPECT_EQ(neighbours.calls()[neighbours.calls().size() - 2].vram, fn::model_segments_setup.address) << "segments first";
    EXPECT_EQ(read_u32(dl), 0x5E65E65Eu);
    EXPECT_EQ(read_u8(done), 7) << "the view routine's flag stands";
}

// Every word of both templates as their creators receive them.
TEST_F(ScreenPanel, TheModelAndCellTemplatesCarryTheirRenderWords) {
    const float place[3] = {12.5f, -7.25f, 301.0f};
    for (uint32_t i = 0; i < 3; i++) write_f32(sp::model_position + 4 * i, place[i]);
    std::vector<uint32_t> model, cell;
    // Copies 22 words at once, since the template is read during the creator's call.
    const auto words_at = [](uint8_t* r, vaddr t) {
        std::vector<uint32_t> w;
        for (uint32_t i = 0; i < 88; i += 4) w.push_back(game::read_u32(r, t + i));
        return w;
    };
    neighbours.fake(fn::lit_matrix_effect_create, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(fn::lit_matrix_effect_create);
        model = words_at(r, got.address("source"));
        EXPECT_EQ(got.words({"anim", "lights", "extra", "tail", "tag", "group"}), (std::vector<uint32_t>{0, 0, 0, 2, 6, 3}));
        EXPECT_EQ(got.f32("value"), 1.0f);
    });
    neighbours.fake(fn::effect_template_create, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(fn::effect_template_create);
        // The creator runs once per cell, and the first call is the one kept: cell 0, at x -65.
        // The arguments below are checked on each call.
        if (cell.empty()) cell = words_at(r, got.address("source"));
        EXPECT_EQ(got.words({"behaviour", "kinds", "count", "tail", "tag", "group"}), (std::vector<uint32_t>{14, 0, 0, 2, 6, 3}));
    });
    call(game::type_spawn_lit_matrix, static_cast<uint32_t>(-300), 6u, 3u);
    const uint32_t life = 0xFED4;  // -300
    EXPECT_EQ(model, (std::vector<uint32_t>{0x61030402, life, 165, 23, 0, 0x00200405, 0x00060200, 1, 56, 128, 32, 0x00080000,
                                            0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0x00010000, game::float_bits(place[0]),
                                            game::float_bits(place[1]), game::float_bits(place[2]), 0, 0x000A0019}));
    // In 0x4000FED4 the top byte is the low byte of texture entry 0x140 and the low half is the
    // life, -300 as 16 bits. The model keeps the same life in a word of its own, not
    // sign-extended.
    EXPECT_EQ(cell, (std::vector<uint32_t>{game::float_bits(-65.0f), game::float_bits(62.0f), game::float_bits(16.0f),
                                           game::float_bits(16.0f), 0x4000FED4, 0x0029000A, 0x001900FF, 0xFFFFFFFF, 0xFFFFFFFF,
                                           0, 0x00200405, 0x00060200, 25, 34, 128, 32, 0x00070000, 0,
                                           game::float_bits(1.0f), game::float_bits(1.0f), 0, 0}));
}

} // namespace screen_panel_test
