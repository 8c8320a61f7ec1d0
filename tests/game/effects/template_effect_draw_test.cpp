// Template effects on screen: the rectangle as exact display-list words
// through the real render-state cache, with hook bodies that act as the
// host's wide-screen hooks do at 4:3 and 2:1; the rejections; the size
// clamps, mirrors and texture steps; the colour modes.
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "game/behaviours/common/matrix_builders.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/lights/lights.h"
#include "game/screen_globals.h"
#include "support/hook_recorder.h"
#include "template_effect_fixture.h"

namespace {

using game::vaddr;
namespace et = game::effect_template;
namespace ef = game::effect_flags;
namespace ed = game::effect_data;
namespace vr = game::viewport_record;

using Words = std::vector<uint32_t>;

// Runs the template effect drawer against a display list in console memory and compares the words
// it leaves there. SetUp plants four viewports, a sprite header, a render mode and a pre-draw
// callback, then fakes the projection, texture and light routines. Their answers come from members
// such as sx, inverse_w and projects, which a test changes before it draws. draw_end gives the
// list position the drawer hands back, and draw reads the span from list up to there. The
// render-state cache keeps its state between draws, so the loops that expect commands reset it
// before each one.
class TemplateEffectDraw : public test::TemplateEffectFixture {
protected:
    static constexpr vaddr list = 0x80680000, records = 0x80620000, linked = 0x80630000;
    static constexpr vaddr predraw_routine = 0x80700040;
    // None of the expected commands contains this value, so finding it in the first word after a
    // rejected draw shows that nothing was written there.
    static constexpr uint32_t list_fill = 0xCDCDCDCD;

    void SetUp() override {
        TemplateEffectFixture::SetUp();
        game::render_state_cache_reset(rdram);
        write_u32(game::viewports, records);
        write_u32(game::screen_width, 320);
        // The four records start out equal, so a test that passes another view sees a difference
        // only in what it changes itself.
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr r = records + vr::size * v;
            write_f32(r + vr::proj_factor_x, 1.0f);
            write_f32(r + vr::proj_factor_y, 1.0f);
            write_f32(r + vr::top, 0.0f);
            write_f32(r + vr::bottom, 240.0f);
            write_f32(r + vr::left, 0.0f);
            write_f32(r + vr::right, 320.0f);
            // Each record holds two 16-byte viewports, picked by the frame parity. Only the depth
            // scale at offset 4 differs, 100 against 200, so the depth word tells which one was
            // read: at z 0.5 parity 0 gives (200 + 50) × 32 = 8000 and parity 1 gives 9600.
            for (uint32_t parity = 0; parity < 2; parity++) {
                write_u16(r + vr::rsp_viewports + 16 * parity + 4, static_cast<uint16_t>(100 + 100 * parity));
                write_u16(r + vr::rsp_viewports + 16 * parity + 12, 200);
            }
        }
        write_f32(ed::screen_size_factor, 1.0f);
        // The texture steps come from these sizes. With the default 128 by 64 quarter-pixel
        // rectangle, 4096 × 32 / 128 and 4096 × 16 / 64 both come to 1024, the 0x0400 seen in the
        // expected words.
        const vaddr header = ed::effect_sprites + ed::sprite_size * sprite;
        write_u16(header + ed::sprite_width, 32);
        write_u16(header + ed::sprite_height, 16);
        // Entry 2 of a table of word pairs. The two values share no bits, so both can be seen in
        // the low word of the other-mode command: 0x10 | 0x200, with 4 for the primitive depth,
        // gives 0x214.
        write_u32(ed::effect_render_modes + 8 * 2, 0x00000010);
        write_u32(ed::effect_render_modes + 8 * 2 + 4, 0x00000200);
        write_u32(0x800D2C9C, 0x8000);  // the last sprite texture had a palette

        // The call is already recorded when the fake runs, so back() is the current one and yields
        // the addresses the drawer passed for its results. Captured members are read at call time,
        // which lets a test change them after SetUp.
        neighbours.fake(game::fn::world_to_screen, [this](uint8_t* r, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::world_to_screen).back();
            game::write_f32(r, call.address("screen"), sx);
            game::write_f32(r, call.address("screen") + 4, sy);
            game::write_f32(r, call.address("z"), 0.5f);
            // w apart from its inverse, so the size cannot be taken from the wrong one.
            game::write_f32(r, call.address("w"), 4.0f);
            game::write_f32(r, call.address("inverse_w"), inverse_w);
            c->r2 = projects ? 1 : 0;
        });
        // Writes one two-word command at the cursor and returns the position after it. The drawer
        // has to continue from that return value, or its next command would overwrite these words.
        neighbours.fake(game::fn::rs_set_texture, [this](uint8_t* r, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::rs_set_texture).back();
            const vaddr dl = call.address("cursor");
            game::write_u32(r, dl, 0x7E7E7E7E);  // stands for the texture load
            game::write_u32(r, dl + 4, call.address("sprite_header"));
            c->r2 = game::reg_of(dl + 8);
        });
        // Writes three bytes and no alpha, so the alpha in the environment colour has to come from
        // the effect. The three values differ, which exposes swapped channels.
        neighbours.fake(game::fn::light_point_colour, [this](uint8_t* r, recomp_context*) {
            const vaddr out = neighbours.calls_to(game::fn::light_point_colour).back().address("out");
            for (uint8_t i = 0; i < 3; i++) game::write_u8(r, out + i, static_cast<uint8_t>(0x40 + i));
        });
        neighbours.fake(predraw_routine, [this](uint8_t*, recomp_context* c) { c->r2 = predraw_answer; });
        // The table has four-byte entries and this is entry 2, so a test reaches the routine by
        // setting draw_callback to 2 together with the pre_draw flag.
        write_u32(ed::effect_predraw_callbacks + 4 * 2, predraw_routine);

        // The host's hooks as the wide-screen settings make them: bounds
        // widened by the edge shift, the extended enable and rectangle.
        left.emplace(game::hooks::widescreen_shift_element_left,
                     [this](uint8_t*, recomp_context* c) { c->f6.fl -= edge_shift(); });
        right.emplace(game::hooks::widescreen_shift_element_right,
                      [this](uint8_t*, recomp_context* c) { c->f10.fl += edge_shift(); });
        // Writes at v0 without moving it. The drawer must step over these eight bytes itself,
        // which is why the depth command is expected at word 2.
        enable.emplace(game::hooks::widescreen_emit_enable, [](uint8_t* r, recomp_context* c) {
            game::write_u32(r, U32(c->r2), 0xE0525464);
            game::write_u32(r, U32(c->r2) + 4, 0x10000064);
        });
        // Takes its input from the drawer's stack frame: the left, top, right and bottom edges as
        // floats at 188, 184, 180 and 176, then the texture start at 152 and 148 and the steps at
        // 144 and 140 as integers. These offsets are part of the contract between drawer and hook.
        rect.emplace(game::hooks::widescreen_emit_rect, [](uint8_t* r, recomp_context* c) {
            const vaddr sp = U32(c->r29), at = U32(c->r2);
            auto corner = [&](uint32_t off) { return U32(trunc_w_s(game::read_f32(r, sp + off))); };
            // The low half of each packed word is masked because its value can be negative. A
            // vertical step of -1024 is 0xFFFFFC00, and without the mask its sign bits would
            // overwrite the horizontal step above it; with it the word is 0x0400FC00.
            const uint32_t words[6] = {0x64000002,
                                       0x04004000,
                                       corner(188) << 16 | (corner(184) & 0xFFFF),
                                       corner(180) << 16 | (corner(176) & 0xFFFF),
                                       game::read_u32(r, sp + 152) << 16 | (game::read_u32(r, sp + 148) & 0xFFFF),
                                       game::read_u32(r, sp + 144) << 16 | (game::read_u32(r, sp + 140) & 0xFFFF)};
            for (uint32_t i = 0; i < 6; i++) game::write_u32(r, at + 4 * i, words[i]);
            // The new position goes back through the stack slot at 256, not through v0, and the
            // drawer reads it from there. The six words written make 24 bytes.
            game::write_u32(r, sp + 256, at + 24);
        });

        set(et::animation, sprite);
        set(et::render_mode, 2);
        set(et::width, 16.0f);
        set(et::height, 8.0f);
        // Refilled for each test before its first draw, so the list holds no command that the
        // drawer did not write.
        for (uint32_t i = 0; i < 64; i++) write_u32(list + 4 * i, list_fill);
    }

    // screen_width × 0.5 × (wide factor − 1) + 8.
    float edge_shift() { return 320.0f * 0.5f * (wide_factor - 1.0f) + 8.0f; }

    // A result equal to list means the effect was rejected. The view is widened with its sign to a
    // full register, as a 16-bit argument is passed.
    vaddr draw_end(int16_t view = 0) {
        return U32(call(game::template_effect_draw, list, effect, static_cast<uint32_t>(int32_t{view})));
    }
    // Gives an empty result when the drawer rejects the effect. It needs an end that lies in the
    // list, so the test whose hook moves the position elsewhere calls draw_end instead.
    Words draw(int16_t view = 0) {
        const vaddr end = draw_end(view);
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }
    // The rectangle's corner and texture words: the last four of a draw.
    static Words rectangle(const Words& w) { return w.size() < 4 ? Words{} : Words(w.end() - 4, w.end()); }

    static constexpr uint8_t sprite = 3;
    // The defaults put the effect well inside the viewport at 4:3. An inverse_w of 1 leaves the
    // size unscaled, so a 16 by 8 effect reaches 16 pixels to each side of the centre and 8 above
    // and below it.
    float sx = 100.0f, sy = 50.0f, wide_factor = 1.0f, inverse_w = 1.0f;
    bool projects = true;
    gpr predraw_answer = 1;
    // Optional because the recorders can be made only once SetUp has run. A test may emplace
    // another body over one of them, which destroys the old recorder before the new one is built.
    std::optional<test::HookRecorder> left, right, enable, rect;
};

TEST_F(TemplateEffectDraw, DrawsTheExtendedRectangleAfterTheCacheCommands) {
    set(et::combiner, 0);
    set(et::geometry_set, 0x00000004u);
    set(et::geometry_clear, 0x00000200u);
    set(et::colour_mode_a, 2);  // primitive c1 with a1
    set(et::colour_mode_b, 3);  // environment c1
    // Gives c1 = (0x10, 0x20, 0x30) with alpha 0x40. With the second alpha at 0x80, a1 is 0x40 ×
    // 0x80 >> 8 = 0x20, the last byte of the primitive colour below.
    for (uint32_t i = 0; i < 4; i++) write_u8(body + et::colour_a.offset + i, static_cast<uint8_t>(0x10 * (i + 1)));
    set(et::colour_b_alpha, 0x80);
    set(et::frame_position, 0x00020000);
    // Parity 1 selects the viewport with depth scale 200. Left at parity 0, the depth word would
    // hold 8000 instead of 9600.
    write_u8(game::frame_parity, 1);
    const vaddr header = ed::effect_sprites + ed::sprite_size * sprite;
    const Words words = draw();
    // hw 16, hh 8 around (100, 50): L4 336, T4 168, R4 464, B4 232; depth
    // (200 + 0.5 × 200) × 32 = 9600.
    const uint8_t no_inputs[16] = {};
    const game::DlCommand combine = game::dl::combine_inputs(no_inputs);  // mode 0 over empty game data
    // The order matters as much as the words. The first geometry command keeps the bits in
    // 0xEEFDFF, so it clears the template's 0x200 along with 0x110000, and the second one sets 4.
    // The texture load comes after seven two-word commands, hence its cursor of list + 56.
    const Words expected = {0xE0525464, 0x10000064, 0xEE000000, 9600u << 16,
                            combine.w0, combine.w1, 0xD9EEFDFF, 0, 0xD9FFFFFF, 0x00000004,
                            0xFA000000, 0x10203020, 0xFB000000, 0x10203000, 0x7E7E7E7E, header,
                            // bilinear and dither | palette; render mode 2's words | primitive depth
                            0xEF00ACAF, 0x00000214,
                            0x64000002, 0x04004000, 0x015000A8, 0x01D000E8, 0, 0x04000400};
    EXPECT_EQ(words, expected);
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(texture.size(), 1u);
    EXPECT_EQ((test::declared_words(texture[0].raw(), 4)), (Words{list + 56, header, 0x00020000, 2}));
    // The flag's address is compared with itself, so whatever address the drawer uses is accepted
    // here; the byte behind it is checked next.
    EXPECT_EQ((Words{texture[0].u32("s_offset"), texture[0].u32("t_offset"), texture[0].u32("selector"),
                     texture[0].u32("source_kind"), texture[0].address("descriptor"), texture[0].address("flag"),
                     texture[0].u32("retention")}),
              (Words{0, 0, sprite, 0, 0, texture[0].address("flag"), 3}));
    EXPECT_EQ(read_u8(texture[0].address("flag")), 0) << "the pipe sync is spent on the enable";
}

// Every factor of the size and the depth apart from the others and from 1,
// on a viewport other than the first: hw = 16 x 0.5 x 1.5 x 1.25 = 15,
// hh = 8 x 0.5 x 0.75 x 1.25 = 3.75; depth (200 + 0.5 x 0.5 x 300) x 32.
TEST_F(TemplateEffectDraw, SizeAndDepthTakeEachFactorOfTheirViewport) {
    const vaddr r = records + vr::size * 1;
    write_f32(r + vr::proj_factor_x, 1.5f);
    write_f32(r + vr::proj_factor_y, 0.75f);
    write_u16(r + vr::rsp_viewports + 16 + 4, 300);  // parity 1's depth scale; its translation stays 200
    write_f32(ed::screen_size_factor, 1.25f);
    write_u8(game::frame_parity, 1);
    // Scales both the size and the depth. The fake still reports w as 4, so dividing by w would
    // give a half width of 7.5 instead of 15.
    inverse_w = 0.5f;
    const Words words = draw(1);
    ASSERT_GE(words.size(), 4u);
    // (200 + 75) × 32 = 8800, where 75 is z 0.5 × inverse_w 0.5 × the scale 300 of view 1. The
    // scale of another view or of parity 0 would give a different word.
    EXPECT_EQ((Words{words[2], words[3]}), (Words{0xEE000000, 8800u << 16}));
    // L4 340, T4 185, R4 460, B4 215; steps 4096 x 32 / 120 and 4096 x 16 / 30.
    EXPECT_EQ(rectangle(words), (Words{340u << 16 | 185, 460u << 16 | 215, 0, 1092u << 16 | 2184}));
}

TEST_F(TemplateEffectDraw, ReturnsThePositionTheRectangleHookSaved) {
    // The hook may put the list anywhere; the drawer continues from there.
    rect.emplace(game::hooks::widescreen_emit_rect,
                 [](uint8_t* r, recomp_context* c) { game::write_u32(r, U32(c->r29) + 0x100, 0x80123450); });
    // The saved address lies below list, so reading words up to it would yield nothing; only the
    // returned position can be compared.
    EXPECT_EQ(draw_end(), 0x80123450u);
    ASSERT_EQ(rect->count(), 1u);
    // At the hook, v0 is the position after the other-mode command.
    EXPECT_EQ(U32(rect->calls()[0].r2), list + 8 * 8);
}

TEST_F(TemplateEffectDraw, CullingUsesTheBoundsTheHooksWiden) {
    // x and y are the projected centre. An edge lying exactly on a bound still counts as visible:
    // y = -8 puts the bottom edge at 0 and is drawn, while y = -9 puts it at -1 and is not.
    struct Case {
        const char* name;
        float factor, x, y;
        bool drawn;
    };
    // hw 16, hh 8; the viewport spans x 0..320 and y 0..240; the shift is 8
    // at 4:3 and 88 at 2:1.
    const Case cases[] = {
        {"right edge 5 left of the bound, 4:3", 1.0f, -21.0f, 50.0f, true},
        {"right edge 20 left of the bound, 4:3", 1.0f, -36.0f, 50.0f, false},
        {"right edge 20 left of the bound, 2:1", 1.5f, -36.0f, 50.0f, true},
        {"left edge 20 right of the bound, 4:3", 1.0f, 356.0f, 50.0f, false},
        {"left edge 20 right of the bound, 2:1", 1.5f, 356.0f, 50.0f, true},
        {"above the top", 1.5f, 100.0f, -9.0f, false},
        {"touching the top", 1.5f, 100.0f, -8.0f, true},
        {"below the bottom", 1.5f, 100.0f, 249.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wide_factor = c.factor, sx = c.x, sy = c.y;
        game::render_state_cache_reset(rdram);
        // The horizontal bound moves with the factor. At x = -36 the right edge is -20, outside
        // the bound of -8 at 4:3 but inside -88 at 2:1. The vertical bounds stay at 0 and 240 for
        // both.
        EXPECT_EQ(draw_end() != list, c.drawn);
    }
    // The hooks saw the loaded bounds and sy; the record keeps its own.
    ASSERT_FALSE(left->calls().empty());
    // The recorder keeps the registers as they were on entry to the hook. After the body ran, f6
    // would be -8 in this first case and f10 would be 328.
    EXPECT_EQ(left->calls()[0].f6.fl, 0.0f);
    EXPECT_EQ(right->calls()[0].f10.fl, 320.0f);
    EXPECT_EQ(right->calls()[0].f8.fl, 50.0f);
    EXPECT_EQ(read_f32(records + vr::left), 0.0f);
    EXPECT_EQ(read_f32(records + vr::right), 320.0f);
}

TEST_F(TemplateEffectDraw, OffScreenRectangleKeepsItsSizeAndTextureStart) {
    // The wider factor is needed to get a rectangle at all: the right edge at -20 passes the bound
    // of -88 but would be culled at 4:3.
    wide_factor = 1.5f, sx = -36.0f;
    // L4 = -52 × 4, R4 = -20 × 4: both edges stay negative, unclamped.
    EXPECT_EQ(rectangle(draw()), (Words{U32(-208) << 16 | 168, U32(-80) << 16 | 232, 0, 0x04000400}));
}

TEST_F(TemplateEffectDraw, EveryRejectionEmitsNothing) {
    // Each case sets up one reason to reject. The flags decide which checks run, so the masks and
    // callback index left by earlier cases have no effect on later ones.
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t view;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"view mask bit clear", ef::view_masked, 1, [this] { set(et::viewport_mask, 0b0101); }},
        {"pre-draw callback says no", ef::pre_draw, 0,
         [this] {
             set(et::draw_callback, 2);
             predraw_answer = 0;
         }},
        {"linked record's mask bit clear", ef::linked_view_mask, 2,
         [this] {
             set(et::linked_record, linked);
             // The linked record's view mask is the halfword at offset 2. 0xFFFB has only bit 2
             // clear, so it rejects view 2 and would let the other three through.
             write_u16(linked + 2, 0xFFFB);
         }},
        {"not projectable", 0, 0, [this] { projects = false; }},
        {"culled", 0, 0, [this] { sx = 1000.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the answers that an earlier case changed. It has to come before setup, which
        // then spoils one of them.
        predraw_answer = 1, projects = true, sx = 100.0f;
        set(et::flags, c.flags);
        c.setup();
        EXPECT_EQ(draw_end(c.view), list);
        EXPECT_EQ(read_u32(list), list_fill);
        // The recorder is not cleared between cases, so the count covers the whole loop so far. It
        // stays at 0 because rejection happens before the first command is emitted.
        EXPECT_EQ(enable->count(), 0u);
    }
}

TEST_F(TemplateEffectDraw, MasksAndCallbacksPassOnlyTheirViews) {
    set(et::flags, ef::view_masked | ef::pre_draw | ef::linked_view_mask);
    set(et::viewport_mask, 0b0101);
    set(et::draw_callback, 2);
    set(et::linked_record, linked);
    // Passes all four views, which leaves the viewport mask 0b0101 as what decides: views 0 and 2
    // are drawn, 1 and 3 are not.
    write_u16(linked + 2, 0x000F);
    std::vector<bool> drawn;
    for (int16_t view = 0; view < 4; view++) {
        game::render_state_cache_reset(rdram);
        drawn.push_back(draw_end(view) != list);
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false}));
    // The callback is asked with (effect, view) only where the mask lets
    // the effect through.
    const auto asked = neighbours.calls_to(predraw_routine);
    // Two calls for four draws show that the viewport mask is tested before the callback. The
    // second call belongs to view 2, since view 1 never got that far.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ((Words{asked[1].args[0], asked[1].args[1]}), (Words{effect, 2}));
}

TEST_F(TemplateEffectDraw, SizeClampsAndMirrorsShapeTheRectangle) {
    struct Case {
        const char* name;
        uint32_t flags;
        float width, height, max;
        int16_t min;
        float x;
        Words rectangle;
    };
    // The clamps act on the half sizes. A maximum of 12 cuts 16 to 12 and leaves 8 alone, so the
    // edges are 88 and 112, or 0x160 and 0x1C0 in quarter pixels, and the step grows to 4096 × 32
    // / 96 = 0x555. A mirror starts at the last texel, 31 × 32 = 992 across or 15 × 32 = 480 down,
    // and negates that step.
    const Case cases[] = {
        {"plain: steps 4096 × 32 / 128 and 4096 × 16 / 64", 0, 16, 8, 0, 0, 100,
         {0x015000A8, 0x01D000E8, 0, 0x04000400}},
        {"mirrored left to right", ef::mirror_x, 16, 8, 0, 0, 100, {0x015000A8, 0x01D000E8, 992u << 16, 0xFC000400}},
        {"mirrored top to bottom", ef::mirror_y, 16, 8, 0, 0, 100, {0x015000A8, 0x01D000E8, 480, 0x0400FC00}},
        {"maximum 12", ef::clamp_max_size, 16, 8, 12, 0, 100, {0x016000A8, 0x01C000E8, 0, 0x05550400}},
        {"minimum 10", ef::clamp_min_size, 16, 8, 0, 10, 100, {0x015000A0, 0x01D000F0, 0, 0x04000333}},
        {"minimum above maximum wins", ef::clamp_max_size | ef::clamp_min_size, 16, 8, 5, 10, 100,
         {0x016800A0, 0x01B800F0, 0, 0x06660333}},
        // 4096 × 32 over a span of 8e-6 quarter pixels is out of the word's
        // range: the conversion's indefinite result leaves a step of 0.
        {"nearly zero width", 0, 1e-6f, 8, 0, 0, 0.5f, {0x000100A8, 0x000200E8, 0, 0x00000400}},
        {"zero width", 0, 0, 8, 0, 0, 100, {0x019000A8, 0x019000E8, 0, 0x00000400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::render_state_cache_reset(rdram);
        set(et::flags, c.flags);
        set(et::width, c.width);
        set(et::height, c.height);
        set(et::max_screen_size, c.max);
        set(et::min_screen_size, c.min);
        // The nearly zero width needs x = 0.5: its edges fall just below and just above 2 quarter
        // pixels and truncate to 1 and 2. The step still follows the tiny untruncated span.
        sx = c.x;
        EXPECT_EQ(rectangle(draw()), c.rectangle);
    }
}

TEST_F(TemplateEffectDraw, StateFollowsTheFlags) {
    // Lit by the point: the environment colour is the lights' at the
    // truncated draw point, with the effect's alpha; two-cycle mode and
    // texture load mode 0x3E.
    set(et::flags, ef::lit_by_point | ef::offset_drawn | ef::two_cycle | ef::load_mode_3e);
    set(et::colour_mode_a, 5);  // primitive (0, 0, 0, a)
    set(et::colour_b_alpha, 0x66);
    // The positions are 1.5, 3 and 4.5, and the offset of -2 moves them to -0.5, 1 and 2.5.
    // Truncation goes towards zero, so the first becomes 0; rounding down would give -1.
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(body + et::position + 4 * i, 1.5f * static_cast<float>(i + 1));
        write_f32(body + et::draw_offset + 4 * i, -2.0f);
    }
    const Words words = draw(1);
    const auto lights = neighbours.calls_to(game::fn::light_point_colour);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ((test::declared_words(lights[0].raw(), 4)), (Words{1, 0, 1, 2}));  // -0.5, 1.0, 2.5
    EXPECT_EQ((Words{lights[0].u32("mask"), lights[0].u32("shade"), lights[0].u32("flags")}), (Words{255, 0, 0}));
    // Looks for a command anywhere in the list without checking its place. Stepping by two keeps
    // the search on command boundaries, which holds because the faked texture load also takes two
    // words.
    auto has = [&](uint32_t w0, uint32_t w1) {
        for (size_t i = 0; i + 1 < words.size(); i += 2) {
            if (words[i] == w0 && words[i + 1] == w1) return true;
        }
        return false;
    };
    EXPECT_TRUE(has(0xFA000000, 0x00000066));
    EXPECT_TRUE(has(0xFB000000, 0x40414266));
    // Differs from the one-cycle word 0xEF00ACAF in one bit, 0x00100000, which two_cycle turns on.
    EXPECT_TRUE(has(0xEF10ACAF, 0x00000214));
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(texture.size(), 1u);
    EXPECT_EQ(texture[0].u32("retention"), 0x3Eu);
}

TEST_F(TemplateEffectDraw, ColourModes) {
    // c1 (10, 20, 30, 128), c2 (40, 50, 60), alpha 200, grey 50: a1 = 100,
    // c1 × grey >> 8 = (1, 3, 5).
    const uint8_t colours[] = {10, 20, 30, 128, 40, 50, 60, 200, 50};
    // The nine bytes lie next to each other in the template: c1 with its alpha, the three channels
    // of c2, the second alpha and the grey.
    for (uint32_t i = 0; i < 9; i++) write_u8(body + et::colour_a.offset + i, colours[i]);
    using Rgba = std::array<int16_t, 4>;
    struct Case {
        uint8_t mode;
        Rgba prim, env;
    };
    // Both selectors get the same mode, so one row checks the primitive and the environment choice
    // together. Modes 10 and 255 are outside the handled range and give the colours of mode 0.
    const Case cases[] = {
        {0, {1, 3, 5, 0}, {50, 50, 50, 100}},     {1, {0, 0, 0, 100}, {0, 0, 0, 0}},
        {2, {10, 20, 30, 100}, {50, 50, 50, 0}},  {3, {40, 50, 60, 100}, {10, 20, 30, 0}},
        {4, {0, 0, 0, 0}, {40, 50, 60, 200}},     {5, {0, 0, 0, 200}, {0, 0, 0, 0}},
        {6, {0, 0, 0, 0}, {40, 50, 60, 200}},     {7, {10, 20, 30, 200}, {50, 50, 50, 200}},
        {8, {10, 20, 30, 0}, {0, 0, 0, 200}},     {9, {1, 3, 5, 0}, {10, 20, 30, 200}},
        {10, {1, 3, 5, 0}, {50, 50, 50, 100}},    {255, {1, 3, 5, 0}, {50, 50, 50, 100}},
    };
    constexpr vaddr out = 0x80690000;
    auto read = [&](vaddr at) {
        Rgba c;
        for (uint32_t i = 0; i < 4; i++) c[i] = static_cast<int16_t>(read_u16(at + 2 * i));
        return c;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.mode});
        set(et::colour_mode_a, c.mode);
        set(et::colour_mode_b, c.mode);
        // The routine takes a separate address for each of its eight halfword results. They are
        // laid out as two groups of four, so read(out) collects the primitive colour and read(out
        // + 8) the environment colour.
        call(game::effect_colors, out, out + 2, out + 4, out + 6, out + 8, out + 10, out + 12, out + 14, effect);
        EXPECT_EQ(read(out), c.prim);
        EXPECT_EQ(read(out + 8), c.env);
    }
}

} // namespace
