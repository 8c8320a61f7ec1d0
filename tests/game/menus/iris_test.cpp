// The iris wipe: its three behaviours frame by frame, and the words of its
// drawing.
#include <gtest/gtest.h>

#include "game/characters/character_record.h"
#include "game/gfx/view_setup.h"
#include "game/hud/angles.h"
#include "game/player/player_state.h"
#include "menus/screen_fades_fixture.h"
#include "support/hook_recorder.h"
#include "support/sprites.h"

namespace {

using game::vaddr;
using Command = test::Words;
using test::ScreenFades;
namespace is = game::iris_state;
namespace id = game::iris_data;

constexpr vaddr player_state = 0x80320000;
constexpr vaddr joints = 0x80321000;
constexpr vaddr mask_image = 0x80400000;
constexpr vaddr inner_image = 0x80401000;
constexpr vaddr frame_images = 0x80402000;

class ScreenFadesIris : public ScreenFades {
protected:
    void SetUp() override {
        ScreenFades::SetUp();
        const std::pair<vaddr, float> floats[] = {
            {id::first_stop, 0.5f}, {id::second_stop, 0.75f}, {id::centre_max, 1000.0f},
            {id::centre_min_after_x_clamp, -1000.0f}, {id::centre_min, -1000.0f}, {id::external_scale, 1.0f},
            {id::size_per_closure, -400.0f}, {id::small_circle, 0.5f}, {id::wobble_amplitude, 0.1f},
            {id::death_speed_second, 0.125f}, {id::death_speed_full, 0.25f}, {id::easing, 0.5f},
            {id::in_speed_final, -0.25f}, {id::scope_closure, 0.75f}, {id::death_speed_start, 0.25f},
            {id::in_speed_start, -0.25f},
        };
        for (const auto& [at, value] : floats) write_f32(at, value);
        // View 0 projects with the identity: (x, y, z) -> (x, y) with w 1.
        for (uint32_t i = 0; i < 16; i++) write_f32(game::view_proj_matrices + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        // Images: the mask, the inner scope image, the three frames.
        const uint32_t ids[5] = {600, 601, 602, 603, 604};
        const vaddr at[5] = {mask_image, inner_image, frame_images, frame_images + 0x800, frame_images + 0x1000};
        for (uint32_t i = 0; i < 5; i++) {
            write_u32(id::images + 4 + 4 * i, ids[i]);
            test::plant_loaded_asset(rdram, ids[i], at[i], 0x800);
        }
    }

    float closure(uint32_t v = 0) { return read_f32(is::closure + 4 * v); }
    float speed(uint32_t v = 0) { return read_f32(is::speed + 4 * v); }
    std::pair<float, float> centre(uint32_t v = 0) { return {read_f32(is::centre + 8 * v), read_f32(is::centre + 8 * v + 4)}; }
    void update() { call(game::iris_wipe_update); }
    // The player of view 0 standing at (x, y, z), without joints.
    void player_at(float x, float y, float z, vaddr state = player_state) {
        const vaddr c = game::character_of_slot(0);
        write_u32(c + game::character_record::class_word, 1);
        write_f32(c + game::character_record::pos[0], x);
        write_f32(c + game::character_record::pos[1], y);
        write_f32(c + game::character_record::pos[2], z);
        write_u32(c + game::character_record::player_state, state);
    }
    uint8_t phase() { return read_u8(player_state + game::player_state::death_phase); }
    float sine(uint8_t angle) {
        call(game::byte_angle_sinf, angle);
        return ctx.f0.fl;
    }
    vaddr draw(uint32_t v = 0) { return U32(call(game::iris_draw, list, v)); }
};

TEST_F(ScreenFadesIris, IrisInCentreEasesTowardsThePlayer) {
    // (0.5, 0.25) lands on screen (240, 90): the centre (80, -30).
    player_at(0.5f, 0.25f, 0.0f);
    call(game::viewport_fx_reset, 0);
    EXPECT_EQ(closure(), 1.0f);
    update();
    EXPECT_EQ(centre(), std::make_pair(72.5f, -24.375f));
    update();
    EXPECT_EQ(centre(), std::make_pair(76.25f, -27.1875f));
    // On the frames right after a room change it lands on the target.
    write_u8(0x800BE9B4, 2);
    update();
    EXPECT_EQ(centre(), std::make_pair(80.0f, -30.0f));

    // Joints: a player looks 40 units of its scale up joint 12.
    const vaddr c = game::character_of_slot(0);
    write_u32(c + game::character_record::joints, joints);
    write_f32(c + game::character_record::scale_y, 0.0025f);
    const vaddr joint12 = joints + 12 * 64;
    for (uint32_t i = 0; i < 16; i++) write_f32(joint12 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    write_f32(joint12 + 48, -0.5f);  // translation x
    update();
    EXPECT_EQ(centre(), std::make_pair(-80.0f, -12.0f));
    // Any other character looks up its joint 0.
    write_u32(c + game::character_record::class_word, 2);
    for (uint32_t i = 0; i < 16; i++) write_f32(joints + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    write_f32(joints + 48, 0.25f);
    update();
    EXPECT_EQ(centre(), std::make_pair(40.0f, -12.0f));
}

TEST_F(ScreenFadesIris, IrisInOpensWobblesHoldsAndOpensFully) {
    player_at(0.0f, 0.0f, 0.0f);
    call(game::viewport_fx_reset, 0);
    struct Step {
        int frames;  // frames run before the check
        uint8_t state;
        float closure;
    };
    const Step steps[] = {
        {1, 1, 0.75f}, {1, 2, 0.5f},    // at the small circle: wobble
        {30, 2, 0.5f}, {1, 3, 0.5f},    // 30 wobble ticks, then the hold
        {59, 3, 0.5f}, {1, 4, 0.5f},    // 60 ticks of hold
        {1, 4, 0.25f}, {1, 0, 0.0f},    // opening fully, then done
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.frames; i++) update();
        EXPECT_EQ(read_u8(is::in_state), s.state);
        EXPECT_EQ(closure(), s.closure);
    }
    // Free motion then finds the closure at its bound and stops.
    update();
    EXPECT_EQ(speed(), 0.0f);
    EXPECT_EQ(call(game::iris_is_clear, 0), 1u);
}

TEST_F(ScreenFadesIris, TheIrisInWobblesBackFromTheAngleItFinds) {
    player_at(0.0f, 0.0f, 0.0f);
    write_u8(is::wobble_angle, 100);  // left by an earlier wobble
    call(game::viewport_fx_reset, 0);
    update();
    update();
    ASSERT_EQ(read_u8(is::in_state), 2u);
    EXPECT_EQ(read_u8(is::wobble_angle), 100u) << "reaching the small circle keeps the angle";
    write_u32(game::frame_ticks, 2);
    update();
    EXPECT_EQ(read_u8(is::wobble_frames), 28u);
    EXPECT_EQ(read_u8(is::wobble_angle), 60u) << "back by 20 a tick";
    EXPECT_FLOAT_EQ(closure(), 0.5f + 28.0f * 0.1f / 30.0f * sine(60));
}

TEST_F(ScreenFadesIris, DeathIrisFollowsTheDeathPhases) {
    player_at(0.0f, 0.0f, 0.0f);
    write_u8(player_state + game::player_state::death_phase, 3);
    call(game::iris_death_start, 0);
    write_u32(game::frame_ticks, 2);
    update();
    EXPECT_EQ(closure(), 0.5f);  // 0.25 × 2 reaches the first stop
    EXPECT_EQ(phase(), 4);
    update();
    // The wobble: 28 ticks left, the angle at 40, the amplitude W × 28 / 30.
    EXPECT_EQ(read_u8(is::wobble_frames), 28u);
    EXPECT_EQ(read_u8(is::wobble_angle), 40u);
    EXPECT_FLOAT_EQ(closure(), 0.5f + 28.0f * 0.1f / 30.0f * sine(40));
    for (int i = 0; i < 14; i++) update();
    EXPECT_EQ(read_u8(is::wobble_frames), 0u);
    update();
    EXPECT_EQ(phase(), 5);
    EXPECT_EQ(closure(), 0.5f);
    // The death sequence moves 5 to 6; the iris closes to the second stop.
    write_u8(player_state + game::player_state::death_phase, 6);
    update();
    update();
    EXPECT_EQ(phase(), 7);
    EXPECT_EQ(closure(), 0.75f);
    EXPECT_EQ(S32(static_cast<int16_t>(read_u16(player_state + game::player_state::death_countdown))), 30);
    EXPECT_EQ(speed(), 0.0f);
    write_u8(player_state + game::player_state::death_phase, 8);
    update();
    update();
    EXPECT_EQ(phase(), 9);
    EXPECT_EQ(closure(), 1.0f);
    // Without a PlayerState the view is held black.
    player_at(0.0f, 0.0f, 0.0f, 0);
    write_f32(is::closure, 0.2f);
    update();
    EXPECT_EQ(closure(), 1.0f);
    call(game::iris_off, 0);
    EXPECT_EQ(call(game::iris_is_clear, 0), 1u);
    EXPECT_EQ(read_u8(is::death_flag), 0u);
}

TEST_F(ScreenFadesIris, DeathStopsAreTheScreenLayoutsNotTheViews) {
    // Two views: view 0's player dies and its iris stops at the two-view
    // stops (entries 1), not at view 0's entries.
    write_u32(game::last_view_index, 1);
    write_f32(id::first_stop + 4, 0.375f);
    write_f32(id::second_stop + 4, 0.625f);
    player_at(0.0f, 0.0f, 0.0f);
    write_u8(player_state + game::player_state::death_phase, 3);
    call(game::iris_death_start, 0);
    write_u32(game::frame_ticks, 2);
    update();
    EXPECT_EQ(closure(), 0.375f);
    EXPECT_EQ(phase(), 4);
    write_u8(player_state + game::player_state::death_phase, 6);
    update();  // 0.375 + 0.25 x 2 passes the second stop
    EXPECT_EQ(closure(), 0.625f);
    EXPECT_EQ(phase(), 7);
}

TEST_F(ScreenFadesIris, FreeMotionPassesItsBoundForOneFrame) {
    write_f32(is::closure, 0.98f);
    write_f32(is::speed, 0.05f);
    update();
    EXPECT_FLOAT_EQ(closure(), 1.03f);
    update();
    EXPECT_EQ(closure(), 1.0f);
    EXPECT_EQ(speed(), 0.0f);
    write_f32(is::closure, -0.01f);
    EXPECT_EQ(call(game::iris_is_clear, 0), 0u);
}

TEST_F(ScreenFadesIris, CentresOnTheScreenAndResetsOfAView) {
    // A screen point, clamped; a projected point whose w is 0 divides by 1.
    write_f32(id::centre_max, 300.0f);
    write_f32(id::centre_min, 20.0f);
    write_f32(id::centre_min_after_x_clamp, 30.0f);
    struct Case {
        uint32_t mode;
        float x, y, z, cx, cy;
    };
    write_f32(game::view_proj_matrices + 60, 0.0f);  // w = 0 for every point
    const Case cases[] = {
        {1, 100.0f, 50.0f, 0.0f, -60.0f, -70.0f},
        {1, 400.0f, 10.0f, 0.0f, 140.0f, -90.0f},   // x clamped: y's bound is the other float
        {1, 10.0f, 400.0f, 0.0f, -140.0f, 180.0f},
        {0, 0.5f, 0.25f, 9.0f, 80.0f, -30.0f},
    };
    for (const Case& c : cases) {
        call(game::iris_set_center, c.mode, game::float_bits(c.x), game::float_bits(c.y), game::float_bits(c.z), 0);
        EXPECT_EQ(centre(), std::make_pair(c.cx, c.cy)) << c.x << " " << c.y;
    }
    // In a multiplayer room a reset fades the view in from black and leaves
    // the iris alone, even right after the same fade finished.
    write_u8(0x800BE616, 1);
    write_f32(is::closure, 0.3f);
    start(0x405060, 40, 1);
    call(game::viewport_fx_reset, 0);
    EXPECT_EQ(read_u32(game::fade_state::colour) >> 8, 0u) << "from black";
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(level(), 255 - 255 * 10 / 25);
    for (int i = 0; i < 15; i++) frame();
    EXPECT_TRUE(done());
    call(game::viewport_fx_reset, 0);
    EXPECT_EQ(level(), 255);
    EXPECT_EQ(closure(), 0.3f);
    EXPECT_EQ(read_u8(is::in_state), 0u);
    // A scope view holds its closure; mode 0 clears it.
    call(game::iris_scope_set, 0, 2);
    EXPECT_EQ(closure(), 0.75f);
    EXPECT_EQ(read_u8(is::scope), 2u);
    call(game::iris_scope_set, 0, 0);
    EXPECT_EQ(closure(), 0.0f);
}

TEST_F(ScreenFadesIris, AProjectedCentreOnAViewWithItsOwnEdgesAndMatrix) {
    // View 2 at (40, 30), half size 80 x 60; its matrix keeps x and y and
    // gives w = 0.75, so the division, its grouping and both edges show:
    // (80 x 0.65) / 0.75 and 80 x (0.65 / 0.75) are different floats, and
    // so are (60 x 0.9) / 0.75 and 60 x (0.9 / 0.75).
    view(2, 40.0f, 30.0f, 160.0f, 120.0f);
    const vaddr matrix = game::view_proj_matrices + 2 * 64;
    for (uint32_t i = 0; i < 16; i++) write_f32(matrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    write_f32(matrix + 60, 0.75f);
    call(game::iris_set_center, 0, game::float_bits(0.65f), game::float_bits(0.9f), game::float_bits(5.0f), 2);
    EXPECT_EQ(centre(2), std::make_pair(80.0f * 0.65f / 0.75f + 80.0f + 40.0f - 80.0f,
                                        60.0f - 60.0f * 0.9f / 0.75f + 30.0f - 60.0f));
    EXPECT_EQ(centre(0), std::make_pair(0.0f, 0.0f));
}

TEST_F(ScreenFadesIris, TheDrawingOfAHoleOfHalfSize100) {
    write_f32(is::closure, 0.75f);  // -400 × 0.75 + 400 = 100
    for (vaddr a = list; a < list + 0x200; a += 4) write_u32(a, 0xDEADBEEF);
    std::vector<std::string> order;
    test::HookRecorder mark(game::hooks::hud_panel_mark_start, [&](uint8_t* rdram, recomp_context*) {
        order.push_back("mark");
        EXPECT_EQ(game::read_u32(rdram, list), 0xDEADBEEFu) << "before any command";
    });
    test::HookRecorder rewrite(game::hooks::hud_panel_rewrite, [&](uint8_t* rdram, recomp_context* c) {
        order.push_back("rewrite");
        EXPECT_EQ(game::read_u32(rdram, U32(c->r2) - 8), 0xD9FFFFFFu) << "after the last command";
        c->r2 = 0;  // the game goes on with its own result
    });
    const vaddr end = draw();
    EXPECT_EQ(order, (std::vector<std::string>{"mark", "rewrite"}));
    EXPECT_EQ(U32(mark.calls()[0].r4), list);
    EXPECT_EQ(U32(mark.calls()[0].r5), 0u);
    EXPECT_EQ(end, list + 34 * 8);
    EXPECT_EQ(commands(end), (std::vector<Command>{
        {0xDE000000, 0x8008D018}, {0xE7000000, 0}, {0xF7000000, 0x00010001}, {0xFA000000, 0x000000FF},
        {0xFCFFFFFF, 0xFFFDF6FB}, {0xEF000CFF, 0x0F0A4004}, {0xD9E0FFFE, 0}, {0xD9FFFFFF, 0x00200004},
        // The bands round the square hole.
        {0xF6500050, 0}, {0xF65003C0, 0x00000370}, {0xF60F0370, 0x00000050}, {0xF6500370, 0x00410050},
        // The mask's set-up.
        {0xE7000000, 0}, {0xFCFFFFFF, 0xFFFFF3F9}, {0xD7000002, 0xFFFFFFFF}, {0xFD900000, mask_image},
        {0xF5900000, 0x07000000}, {0xF3000000, 0x077FF000}, {0xF5881000, 0x00098260}, {0xF2002002, 0x000FE0FE},
        {0xEF002CFF, 0x005011C4},
        // Its four mirrored quarters.
        {0xE4410370, 0x002801E0}, {0xE1000000, 0x08000800}, {0xF1000000, 0xFD71FD71},
        {0xE42801E0, 0x000F0050}, {0xE1000000, 0x001F001F}, {0xF1000000, 0x028F028F},
        {0xE44101E0, 0x00280050}, {0xE1000000, 0x0800001F}, {0xF1000000, 0xFD71028F},
        {0xE4280370, 0x000F01E0}, {0xE1000000, 0x001F0800}, {0xF1000000, 0x028FFD71},
        {0xD9FFFFFF, 0x00000001},
    }));
}

TEST_F(ScreenFadesIris, TheHoleAndTheReticleOfAViewAwayFromTheCorner) {
    // View 2 at (40, 30)-(200, 150), half size 80 x 60: the hole's centre
    // and the reticle lines lie at the half sizes, not moved by the view's
    // left and top, so of the four bands only the right one meets the view.
    view(2, 40.0f, 30.0f, 160.0f, 120.0f);
    write_f32(is::closure + 8, 0.75f);  // half size 100
    write_u8(is::scope + 2, 2);
    const std::vector<Command> all = commands(draw(2));
    EXPECT_EQ(only(all, 0xF6), (std::vector<Command>{
        {0xF6320258, 0x002D0078},                            // (180, 30)-(200, 150)
        {0xF63200F4, 0x000A00EC}, {0xF6144258, 0x0013C078},  // the lines through (80, 60)
        {0xF63200F8, 0x000A00E8}, {0xF6148258, 0x00138078},  // and a pixel wider
    }));
    EXPECT_EQ(only(all, 0xE4)[0], (Command{0xE42D0280, 0x001400F0})) << "the mask's first quarter from (80, 60)";
}

TEST_F(ScreenFadesIris, WhatEachClosureAndScopeWrites) {
    test::HookRecorder mark(game::hooks::hud_panel_mark_start);
    test::HookRecorder rewrite(game::hooks::hud_panel_rewrite);
    struct Case {
        float closure;
        uint8_t scope;
        size_t commands;
    };
    const Case cases[] = {
        {0.0f, 0, 0}, {1.0f, 0, 10}, {2.5f, 0, 10}, {0.75f, 0, 34}, {0.75f, 1, 79}, {0.75f, 2, 92},
    };
    for (const Case& c : cases) {
        write_f32(is::closure, c.closure);
        write_u8(is::scope, c.scope);
        EXPECT_EQ((draw() - list) / 8, c.commands) << c.closure << " " << int{c.scope};
    }
    EXPECT_EQ(mark.count(), 6u);
    EXPECT_EQ(rewrite.count(), 6u);
    EXPECT_EQ(U32(rewrite.calls()[0].r2), list) << "an empty span";
    // Full closure: one fill over the view.
    write_f32(is::closure, 1.0f);
    EXPECT_EQ(commands(draw())[8], (Command{0xF65003C0, 0}));
    // Scope mode 2 steps through its three frames once a call.
    write_f32(is::closure, 0.75f);
    write_u8(is::scope, 2);
    write_u8(is::scope_frame, 0);
    std::vector<uint32_t> frames;
    for (int i = 0; i < 4; i++) {
        const std::vector<Command> all = commands(draw());
        for (const Command& c : only(all, 0xFD)) {
            if (c.w0 == 0xFD100000) frames.push_back(c.w1);
        }
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{frame_images, frame_images + 0x800, frame_images + 0x1000, frame_images}));
    // The frame's two circles after the mask's and the inner image's: each
    // one's first quarter starts 32 across and 28 down from the mask's, then
    // 28 across and 32 down.
    const std::vector<Command> rectangles = only(commands(draw()), 0xE4);
    ASSERT_EQ(rectangles.size(), 16u);
    const auto corner = [&](size_t k) {  // upper left, in quarter pixels
        return std::pair<int, int>(rectangles[k].w1 >> 12 & 0xFFF, rectangles[k].w1 & 0xFFF);
    };
    const auto from_mask = [&](size_t k) {
        return std::pair<int, int>((corner(k).first - corner(0).first) / 4, (corner(k).second - corner(0).second) / 4);
    };
    EXPECT_EQ(from_mask(8), (std::pair<int, int>(32, 28)));
    EXPECT_EQ(from_mask(12), (std::pair<int, int>(28, 32)));
}

TEST_F(ScreenFadesIris, AHoleAtTheLeftEdgeStartsItsMaskFurtherIn) {
    write_f32(is::closure, 0.75f);
    write_f32(is::centre, -150.0f);  // screen x 10: the upper-left quarter starts at -90
    const std::vector<Command> all = commands(draw());
    // The upper-left quarter: ulx raised to 0, s moved on by the 360
    // clipped quarter pixels at 655 per pixel: 31 - ((-360 × 655) >> 7).
    const Command rect = only(all, 0xE4)[1], start = only(all, 0xE1)[1];
    EXPECT_EQ(rect.w1 >> 12 & 0xFFF, 0u);
    EXPECT_EQ(start.w1 >> 16, 31u + 1843u);
    // The band left of the hole lies beyond the view's edge: dropped.
    EXPECT_EQ(only(all, 0xF6).size(), 3u);
}

TEST_F(ScreenFadesIris, AScriptDrivesTheIrisOnlyInACutScene) {
    constexpr vaddr sources = 0x80330000;
    // A scale of 0.7: the centre is (width x source) x scale, which differs
    // from width x (source x scale) at these values.
    write_f32(id::external_scale, 0.7f);
    write_f32(sources, 1.25f);  // closure 0.875: half size 50
    write_f32(sources + 4, 0.35f);
    write_f32(sources + 8, 0.16f);
    write_u32(game::iris_external_closure, sources);
    write_u32(game::iris_external_x, sources + 4);
    write_u32(game::iris_external_y, sources + 8);
    write_u8(game::iris_external, 1);
    EXPECT_EQ((draw() - list) / 8, 10u) << "outside a cut scene: black";
    write_u8(game::cutscene_flag, 1);
    EXPECT_EQ((draw() - list) / 8, 34u);
    EXPECT_EQ(centre(), std::make_pair(320.0f * 0.35f * 0.7f, -(240.0f * 0.16f * 0.7f)));
    write_f32(sources, -3.0f);
    EXPECT_EQ(draw(), list);
}

} // namespace
