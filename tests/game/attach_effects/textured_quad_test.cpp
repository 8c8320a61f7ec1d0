// The textured quad effect over recording fakes of its callbacks, the
// animation step, the destroy and the render-state setters: which of timer,
// callback and animation ends it, the end callback's veto, and the state
// and the three commands its draw emits.
#include <algorithm>
#include <functional>
#include <vector>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/textured_quad.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/cursor_fakes.h"
#include "blend_fakes.h"

namespace textured_quad_test {

using game::vaddr;
namespace tq = game::textured_quad;
namespace td = game::textured_quad_data;

// Addresses planted in the two callback tables. The code under test reaches the fakes by reading
// the table, so a wrong index or table shows as a call that is not counted.
constexpr vaddr frame_routine = 0x15AA0000, end_routine = 0x15AA0100;

// One quad in memory serves a whole test. The fakes answer from the three result members at the
// time of the call, so a test steers the update by changing them between calls.
class TexturedQuadTest : public test::GameFixture {
protected:
    static constexpr vaddr quad = 0x80600000, list = 0x80610000;

    void SetUp() override {
        GameFixture::SetUp();
        for (uint32_t i = 0; i < 0x90; i += 4) write_u32(quad + i, 0);
        // Table entries are four bytes, so a quad with frame callback index 3 or end callback
        // index 5 reaches a fake. The cases use -1 for no callback.
        write_u32(td::frame_callbacks + 4 * 3, frame_routine);
        write_u32(td::end_callbacks + 4 * 5, end_routine);
        neighbours.fake(frame_routine, [this](uint8_t*, recomp_context* c) { c->r2 = frame_result; });
        neighbours.fake(end_routine, [this](uint8_t*, recomp_context* c) { c->r2 = end_result; });
        neighbours.fake(game::fn::sprite_anim_advance, [this](uint8_t*, recomp_context* c) { c->r2 = anim_result; });
        // This fake only counts. The quad's memory stays as it is, so the next case can use it
        // again.
        neighbours.fake(game::fn::object_destroy);
        write_u32(game::character_frame::frame_ticks, 1);
    }

    template <typename T, typename V>
    void set(game::RecordField<T> f, V v) {
        // The field's own type sets the width of the store, so a value given as a plain int still
        // fills just that field.
        game::store(rdram, quad, f, v);
    }

    // The defaults let the quad live: the frame callback answers 1 and the animation step answers
    // 0, which means it has not ended.
    uint32_t frame_result = 1, end_result = 1, anim_result = 0;
};

TEST_F(TexturedQuadTest, TimerCallbackAndAnimationDecideTheEnd) {
    // The first seven values after the name are the quad's fields and the answers of the fakes;
    // the last four are how often each routine must have been called.
    struct Case {
        const char* name;
        bool timed;
        int16_t timer;
        int8_t frame_index;
        uint32_t frame_answer;
        int32_t speed;
        uint32_t anim_answer;
        int8_t end_index;
        uint32_t end_answer;
        size_t frame_calls, anim_calls, end_calls, destroys;
    };
    // With one tick a frame, a timer of 0 ends the quad before the frame callback is asked, and a
    // timer of 1 does not. Once a speed is set, the animation's answer decides: a callback answer
    // of 0 ends the quad only when the speed is 0. An end callback that answers 0 prevents the
    // destroy.
    const Case cases[] = {
        {"timer runs out", true, 0, 3, 1, 0, 0, -1, 0, 0, 0, 0, 1},
        {"timer still running", true, 1, -1, 1, 0, 0, -1, 0, 0, 0, 0, 0},
        {"untimed", false, 0, -1, 1, 0, 0, -1, 0, 0, 0, 0, 0},
        {"callback 0 without animation", false, 0, 3, 0, 0, 0, -1, 0, 1, 0, 0, 1},
        {"callback 0 with animation running", false, 0, 3, 0, 0x8000, 0, -1, 0, 1, 1, 0, 0},
        {"animation ends", false, 0, 3, 1, 0x8000, 1, -1, 0, 1, 1, 0, 1},
        {"end callback keeps it", true, 0, -1, 1, 0, 0, 5, 0, 0, 0, 1, 0},
        {"end callback lets it go", false, 0, 3, 0, 0, 0, 5, 1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        set(tq::flags, c.timed ? tq::timed : 0);
        set(tq::timer, c.timer);
        set(tq::frame_callback, c.frame_index);
        set(tq::end_callback, c.end_index);
        set(tq::speed, c.speed);
        frame_result = c.frame_answer;
        anim_result = c.anim_answer;
        end_result = c.end_answer;
        call(game::sprite_quad_effect_update, quad);
        EXPECT_EQ(neighbours.count(frame_routine), c.frame_calls);
        EXPECT_EQ(neighbours.count(game::fn::sprite_anim_advance), c.anim_calls);
        EXPECT_EQ(neighbours.count(end_routine), c.end_calls);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroys);
    }
}

TEST_F(TexturedQuadTest, TheAnimationStepGetsTextureSpeedPhaseAndMode) {
    set(tq::texture, 0x21);
    set(tq::anim_mode, 0x11);
    set(tq::speed, 0x8000);
    set(tq::frame_callback, -1);
    // The frame callback was set to -1 because the cleared quad holds index 0, which would be
    // looked up in the table as a real entry.
    call(game::sprite_quad_effect_update, quad);
    const auto step = neighbours.calls_to(game::fn::sprite_anim_advance).at(0);
    // The two middle words are addresses inside the quad, not values, while the texture and the
    // mode are passed as values.
    EXPECT_EQ(test::declared_words(step, 0, 4), (std::vector<uint32_t>{0x21, quad + 0x1C, quad + 0x18, 0x11}));
}

TEST_F(TexturedQuadTest, DrawSetsTheStateThenLoadsAndDrawsTheQuad) {
    // These setters hand the cursor back unmoved and write nothing, so the list holds only what
    // the draw itself emits and must end 24 bytes on.
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                game::fn::rs_set_prim_color, game::fn::rs_set_texture, game::fn::rs_set_combine,
                                game::fn::rs_set_othermode);
    test::fake_distinct_blends(neighbours);
    set(tq::texture, 4);
    set(tq::flags, tq::two_cycle);
    set(tq::phase, 0x30000);
    for (uint32_t i = 0; i < 4; i++) {
        game::write_u8(rdram, quad + tq::colour_a + i, static_cast<uint8_t>(0x10 + i));
        game::write_u8(rdram, quad + tq::colour_b + i, static_cast<uint8_t>(0x20 + i));
    }
    set(tq::mix_level, 0x80);
    set(tq::prim_blend, 2);
    set(tq::env_blend, 9);
    set(tq::render_mode, 3);
    set(tq::combine, 0x44);
    set(tq::geometry_clear, 0x00100000u);
    set(tq::geometry_set, 0x00000204u);
    write_u32(td::tlut_mode_bits, 0x8000);
    // Render modes are pairs of words, eight bytes each, so mode 3 lies 24 bytes in. The two
    // halves share no bits, and the low word expected below is both together: 0x00550AAA.
    write_u32(td::render_mode_pairs + 8 * 3, 0x00550000);
    write_u32(td::render_mode_pairs + 8 * 3 + 4, 0x00000AAA);

    const vaddr end = U32(call(game::sprite_quad_effect_draw, list, quad, 0u));
    EXPECT_EQ(end, list + 24);
    // Three commands of two words each. The first carries quad + 0x50, so the vertices come from
    // the quad's own record.
    EXPECT_EQ(std::vector<uint32_t>({read_u32(list), read_u32(list + 4), read_u32(list + 8), read_u32(list + 12),
                                     read_u32(list + 16), read_u32(list + 20)}),
              (std::vector<uint32_t>{0x01004008, quad + 0x50, 0x05000204, 0, 0x05000406, 0}));
    const std::vector<uint32_t> state = {game::fn::rs_set_geometry_mode.address, game::fn::rs_set_env_color.address,
                                         game::fn::rs_set_prim_color.address,    game::fn::rs_set_texture.address,
                                         game::fn::rs_set_combine.address,       game::fn::rs_set_othermode.address};
    std::vector<uint32_t> order;
    // The blend routines are recorded in the same list, so the calls are filtered down to the six
    // setters before their order is compared.
    for (const test::NeighbourCall& c : neighbours.calls())
        if (std::find(state.begin(), state.end(), c.vram) != state.end()) order.push_back(c.vram);
    EXPECT_EQ(order, state) << "the state setters in this order";

    const auto prim_blend = neighbours.calls_to(game::fn::func_151441A4).at(0);
    // The two colours go in byte by byte, then the mix level and the blend number. The first four
    // argument words are not compared.
    EXPECT_EQ(test::declared_words(prim_blend, 4, 14),
              (std::vector<uint32_t>{0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x80, 2}));
    EXPECT_EQ(neighbours.calls_to(game::fn::func_151442FC).at(0).u32("mode"), 9u);
    const auto geometry = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
    EXPECT_EQ(geometry.u32("set"), 0x204u) << "set";
    EXPECT_EQ(geometry.u32("clear"), 0x00100000u) << "clear";
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ(std::vector<uint32_t>({env.u32("r"), env.u32("g"), env.u32("b"), env.u32("a")}),
              (std::vector<uint32_t>{5, 6, 7, 8}));
    const auto prim = neighbours.calls_to(game::fn::rs_set_prim_color).at(0);
    EXPECT_EQ(std::vector<uint32_t>({prim.u32("min_level"), prim.u32("fraction"), prim.u32("r"), prim.u32("g"),
                                     prim.u32("b"), prim.u32("a")}),
              (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
    // The flag address given to the primitive colour setter must be the same one that the texture,
    // combine and other-mode setters get.
    const vaddr sync = prim.address("flag");
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    // Texture entries are 12 bytes, so texture 4 is 48 bytes into the table.
    EXPECT_EQ(texture.address("sprite_header"), td::sprite_textures + 12 * 4);
    EXPECT_EQ(texture.u32("frame"), 0x30000u);
    EXPECT_EQ(test::declared_words(texture, 3, 11), (std::vector<uint32_t>{0, 0, 0, 4, 0, 0, sync, 3}))
        << "the clamp mode and both offsets 0";
    const auto combine = neighbours.calls_to(game::fn::rs_set_combine).at(0);
    EXPECT_EQ(combine.u32("mode"), 0x44u);
    EXPECT_EQ(combine.address("flag"), sync);
    const auto othermode = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    // The leading 0x100000 is the two-cycle bit from the quad's flags and 0x8000 is the word
    // planted in tlut_mode_bits. The last check of this test expects the same word without the
    // first of these.
    EXPECT_EQ(othermode.u32("high"), 0x100000u | 0x80000u | 0x8000u | 0x2CA0u);
    EXPECT_EQ(othermode.u32("low"), 0x00550AAAu);
    EXPECT_EQ(othermode.address("flag"), sync);

    // The timer's bit alone leaves the two-cycle bit out.
    neighbours.clear_calls();
    set(tq::flags, tq::timed);
    call(game::sprite_quad_effect_draw, list, quad, 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).u32("high"), 0x80000u | 0x8000u | 0x2CA0u);
}

} // namespace textured_quad_test
