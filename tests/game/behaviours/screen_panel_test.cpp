// The screen panel made by the real lit model effect and screen template on
// the real heap; the model asset loader is a fake that makes no instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/screen_template.h"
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

class ScreenPanel : public test::ObjectFixture {
protected:
    void SetUp() override {
        heap_bytes = 0x40000;
        ObjectFixture::SetUp();
        enter_game_routines();
        // The model asset: an instance in scratch memory, asked for asset 165.
        neighbours.fake(fn::model_instance_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::model_instance_create);
            assets.push_back(received.u32("n"));
            game::write_u32(r, received.address("instance"), 0x80310000);
            c->r2 = 0;
        });
        neighbours.fake(fn::model_instance_set_animation);
        for (uint32_t i = 0; i < sp::cell_count; i++) write_u16(sp::cell_textures + 2 * i, static_cast<uint16_t>(0x140 + i));
    }
    std::vector<uint32_t> assets;
};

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
    for (const test::DeclaredCall& copy : neighbours.calls_to(game::fn::memcpy)) {
        if (copy.u32("length") == 2) tails.push_back(copy.address("destination"));
    }
    ASSERT_EQ(tails.size(), 9u);
    EXPECT_EQ(tails[0], models[0] + 0x120);
    std::vector<vaddr> cell_tails;
    for (vaddr c : cells) cell_tails.push_back(c + 0x70);
    std::sort(tails.begin() + 1, tails.end());
    std::sort(cell_tails.begin(), cell_tails.end());
    EXPECT_EQ(std::vector<vaddr>(tails.begin() + 1, tails.end()), cell_tails);
    std::vector<float> xs;
    for (vaddr c : cells) {
        xs.push_back(read_f32(c + se::x.offset));
        const auto i = static_cast<uint32_t>((read_f32(c + se::x.offset) + 65.0f) / 24.75f + 0.5f);
        EXPECT_EQ(read_u8(c + se::sprite.offset), 0x40 + i) << "cell " << i << ": the table's low byte";
        EXPECT_EQ(read_u16(c + sp::cell_tail), 40);
        EXPECT_EQ(read_u8(c + se::routine.offset), sp::cell_update_kind);
        EXPECT_EQ(read_u8(c + game::listed_object::tag), 5);
    }
    std::sort(xs.begin(), xs.end());
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(xs[i], static_cast<float>(i) * 24.75f - 65.0f);
    EXPECT_EQ(assets, (std::vector<uint32_t>{165}));
    EXPECT_EQ(read_u16(models[0] + sp::model_tail), 40);
    EXPECT_EQ(static_cast<int8_t>(read_u8(models[0] + lm::update_b.offset)), sp::model_fade_index);
    EXPECT_EQ(read_u8(models[0] + lm::first_alpha.offset), 255);
    write_u16(models[0] + lm::life.offset, 40);
    call(game::panel_model_fade, models[0]);
    EXPECT_EQ(read_u8(models[0] + lm::first_alpha.offset), 0) << "the model fades in too";

    // Each tick of the first ten adds 25; after them the piece is opaque.
    const vaddr c = cells.front();
    std::vector<uint32_t> alphas;
    for (int16_t left = 40; left >= 29; left--) {
        write_u16(c + se::lifetime.offset, static_cast<uint16_t>(left));
        call(game::panel_cell_fade, c);
        alphas.push_back(read_u8(c + se::alpha.offset));
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 255, 255}));
}

TEST_F(ScreenPanel, FadeInTableOfCases) {
    struct Row {
        int16_t remaining, initial, span, step;
        uint8_t alpha;
    };
    for (Row r : {Row{10, 10, 10, 25, 0}, Row{1, 10, 10, 25, 225}, Row{0, 10, 10, 25, 255}, Row{5, 8, 10, 25, 75},
                  Row{-1, 8, 10, 25, 225}}) {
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
    for (uint32_t parity : {0u, 1u}) {
        write_u8(game::frame_parity, static_cast<uint8_t>(parity));
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(o + i, 0);
        EXPECT_EQ(call(game::panel_model_place, o), 1u);
        EXPECT_EQ(read_f32(o + lm::position), -95.0f);
        EXPECT_EQ(read_f32(o + lm::position + 4), -80.0f);
        EXPECT_EQ(read_f32(o + lm::position + 8), 0.0f);
        const float want[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -95.0f, -80.0f, 0, 1};
        const vaddr m = o + lm::root_matrices + 64 * parity;
        for (uint32_t i = 0; i < 16; i++) EXPECT_FLOAT_EQ(read_f32(m + 4 * i), want[i]) << "parity " << parity << " entry " << i;
        EXPECT_EQ(read_u32(o + lm::root_matrices + 64 * (1 - parity)), 0u) << "the other frame's matrix stays";
    }
}

TEST_F(ScreenPanel, DrawSetUpPicksTheListByAlphaThenLoadsTexturesAndViews) {
    constexpr vaddr o = 0x80330000, dl = 0x80340000, done = 0x80331F00, descriptor = 0x80331000;
    const vaddr record = 0x80090B60 + 12 * sp::texture;
    write_u32(record, descriptor);
    write_u32(descriptor, 0x77);
    write_u8(record + 0x0A, 0);  // not colour-indexed: no palette segment
    neighbours.fake(fn::asset_load_inflate, [](uint8_t*, recomp_context* c) { c->r2 = 0x80440000; });
    struct Row {
        uint8_t alpha;
        uint32_t view;
        vaddr list;
    };
    for (Row r : {Row{255, 0, game::lit_model_data::opaque_list}, Row{254, 2, game::lit_model_data::translucent_list},
                  Row{0, 1, game::lit_model_data::translucent_list}}) {
        write_u8(o + lm::first_alpha.offset, r.alpha);
        write_u8(done, 0);
        neighbours.clear_calls();
        const vaddr end = U32(call(game::panel_model_draw_setup, dl, o, r.view, 0x1234u, done));
        ASSERT_EQ(end, dl + 40) << int{r.alpha};
        const uint32_t want[10] = {0xDB060020, r.list, 0xDB060018, 0x80440000, 0xDB06001C, 0x80440000,
                                   0xDA380003, sp::fixed_modelview, 0xDA380007, 0x800DCC10 + 64 * r.view};
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(read_u32(dl + 4 * i), want[i]) << int{r.alpha} << " word " << i;
        EXPECT_EQ(read_u8(done), 1);
        const auto loads = neighbours.calls_to(fn::asset_load_inflate);
        ASSERT_EQ(loads.size(), 2u);
        for (const auto& l : loads) {
            EXPECT_EQ(l.u32("n"), 0x77u);
            EXPECT_EQ(l.u32("retain"), sp::texture_mode);
        }
    }
}

} // namespace screen_panel_test
