// Photo mode's game hooks (freezing, the repeated view call, the camera
// placement, what is left out of drawing) and the player's poses, frame,
// hats, held items and visibility.
#include <bit>

#include "game/camera/camera.h"
#include "game/characters/character_life.h"
#include "game/chardraw/draw_pass.h"
#include "game/collision/point_queries.h"
#include "game/gfx/view_setup.h"
#include "photo_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace button = fennik::photo_button;

// Calls photo mode's hooks directly on a register set and console memory, then checks the hook's
// answer, what it left in registers and memory, and which game functions it reached. Buttons and
// sticks are set first and take effect when frame() runs the frame hook; the calls recorded in
// neighbours pile up until clear_calls(). A hook that replaces a game function also hands its
// result back in r2, so that is checked beside the returned answer. The pose cases read the
// player's record and its animation block, which both carry the pose's frame. Photo mode stays
// open between loop rounds unless toggled off, so looping cases end by closing it.
class PhotoHooks : public test::PhotoFixture {};
class PhotoPoses : public test::PhotoFixture {};

TEST_F(PhotoHooks, TheFrameHookFreezesTheGameOnlyWhileOpen) {
    EXPECT_EQ(frame(), 0);
    open_photo();
    for (int i = 0; i < 3; i++) {
        // A stale 7 goes into r2 first, so a 1 afterwards must have been written by the hook in
        // this very frame.
        ctx.r2 = 7;
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(ctx.r2, 1);
    }
    // Four view rebuilds: three from the loop and one from the frame that opened photo mode.
    EXPECT_EQ(neighbours.count(game::fn::camera_compute_view), 4u);
    EXPECT_EQ(neighbours.count(game::fn::viewports_build_matrices), 4u);
    EXPECT_EQ(neighbours.calls_to(game::fn::camera_compute_view)[0].address("camera"), camera);
    key_p();
    EXPECT_EQ(frame(), 0);
}

TEST_F(PhotoHooks, AHatChangeLetsExactlyTwoFramesRun) {
    open_photo();
    select_row(2);
    // The frame that takes the press is itself let through, as is the one after it; from the third
    // on the game is frozen again.
    std::vector<int> answers{frame(button::d_right)};
    for (int i = 0; i < 3; i++) answers.push_back(frame());
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 1, 1}));
    ASSERT_EQ(neighbours.count(game::fn::char_attach), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_attach)[0].u32("set"), 35u);
}

TEST_F(PhotoHooks, TheRegionLookupSeesThePhotoEyeAndTheCameraKeepsItsOwn) {
    open_photo();
    left_x = 1.0f;
    // frame() runs the hook first and moves the clock afterwards, so these 100 ms are what the
    // next frame sees as elapsed time. Without that second call the stick would have acted for the
    // default 16 ms step alone.
    frame(0, 100ms);
    frame();
    const game::Vec3 eye = fennik::photo::camera_eye();
    ASSERT_FALSE(region_eyes.empty());
    EXPECT_FLOAT_EQ(region_eyes.back().x, eye.x);
    EXPECT_FLOAT_EQ(region_eyes.back().z, eye.z);
    EXPECT_NE(eye.z, 0.0f);
    // The record's own eye must still read x 100 and z 0 after the lookup saw the photo eye, or
    // the game would go on from the photo position once it runs again.
    EXPECT_EQ(read_f32(camera + 0x2F8), 100.0f);
    EXPECT_EQ(read_f32(camera + 0x300), 0.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::col_region_for_camera).back().u32("camera"), 0u);
}

TEST_F(PhotoHooks, OnlyAViewZeroCallBeforeOpeningIsRepeated) {
    // Loads the arguments as the console's calling convention passes them: four in r4 to r7 and
    // the fifth on the stack at offset 16, above the space kept for the first four.
    const auto view_call = [&](uint64_t a0, uint32_t fifth) {
        ctx.r4 = static_cast<gpr>(a0);
        ctx.r5 = 0x1234;
        ctx.r6 = static_cast<gpr>(0xFFFFFFFF80001111ull);
        ctx.r7 = 0x3F800000;
        write_u32(stack_top + 16, fifth);
        fennik::photo_capture_view_args(rdram, &ctx);
    };
    // A call for view 1 is not remembered, so the open frames below have nothing to repeat.
    view_call(1, 0x11);
    open_photo();
    frame();
    EXPECT_EQ(neighbours.count(game::fn::view_set_perspective), 0u);
    key_p();
    frame();

    view_call(0, 0x22);
    view_call(0x100000000ull, 0x33); // low word 0: view 0 too
    view_call(1, 0x44);
    open_photo();
    view_call(0, 0x55); // while open: not remembered
    // Drops the calls made while opening, so the count of one below belongs to a single frame.
    neighbours.clear_calls();
    frame();
    const auto calls = neighbours.calls_to(game::fn::view_set_perspective);
    ASSERT_EQ(calls.size(), 1u);
    // The words are compared as bit patterns, since they are markers and not real float values. A
    // register's low word is what gets passed on: 0xFFFFFFFF80001111 arrives as 0x80001111. The
    // 0x33 shows that the last view 0 call before opening replaced 0x22, and that neither 0x44
    // (view 1) nor 0x55 (made while open) replaced it in turn.
    EXPECT_EQ(std::bit_cast<uint32_t>(calls[0].f32("dh")), 0x1234u);
    EXPECT_EQ(std::bit_cast<uint32_t>(calls[0].f32("dv")), 0x80001111u);
    EXPECT_EQ(std::bit_cast<uint32_t>(calls[0].f32("near")), 0x33u);
    // The remembered register keeps all 64 bits, although its low word decided that this was view
    // 0.
    EXPECT_EQ(state().view_args[0], static_cast<gpr>(0x100000000ull));
}

TEST_F(PhotoHooks, WithoutACameraTheGameFreezesButNoViewIsRebuilt) {
    open_photo();
    // Zero in this word means there is no camera record. The hook still has to answer 1, but
    // without reaching any game function.
    write_u32(0x800DBFF0, 0);
    neighbours.clear_calls();
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(neighbours.calls().size(), 0u);
}

TEST_F(PhotoHooks, ThePlacementRecordsTheGameCameraThenPutsThePhotoCameraIn) {
    fennik::reset_photo_mode();
    EXPECT_FALSE(see_camera(camera + 8)); // not the main camera: nothing recorded
    EXPECT_FALSE(state().camera_seen);
    // While closed the placement answers false and the game's camera stands, yet the eye is
    // recorded; opening depends on that record.
    EXPECT_FALSE(see_camera());
    EXPECT_TRUE(state().camera_seen);
    EXPECT_EQ(state().game_eye.x, game_eye.x);
    open_photo();
    state().target = {1, 2, 3};
    state().distance = 10.0f;
    state().yaw = state().pitch = 0.0f;
    // The hook takes the camera record from r16. The eye sits at stack offset 0xEC and the look-at
    // point at 0xE0, the same places that are overwritten while photo mode is open.
    ctx.r16 = game::reg_of(camera);
    EXPECT_TRUE(fennik::photo_camera_place(rdram, &ctx));
    const game::Vec3 eye = read_vec(stack_top + 0xEC), look = read_vec(stack_top + 0xE0);
    // With yaw and pitch 0 the eye lies straight along +z from the target: 3 + 10 = 13.
    EXPECT_EQ(eye.z, 13.0f);
    EXPECT_EQ(look.y, 2.0f);
    EXPECT_FALSE(see_camera(camera + 8));
}

TEST_F(PhotoHooks, HiddenLeavesOutThePlayerAndWhatItOwnsOnly) {
    // Owner byte: the owning slot + 1. 3 <- 0, 5 <- 3, a chain of eight
    // links from 18 down to 11 and on to 0, one of nine from 19, 9 none.
    const auto own = [&](uint32_t slot, uint32_t by) { write_u8(player + record_size * slot + 0x65, by + 1); };
    own(3, 0);
    own(5, 3);
    own(11, 0);
    // Slot 18 reaches 0 through 17, 16 and so on down to 11, which uses up the eight links
    // allowed; 19 would need a ninth and therefore counts as not owned.
    for (uint32_t s = 12; s <= 19; s++) own(s, s - 1);
    struct Case {
        uint32_t slot;
        bool owned;
    };
    const Case cases[] = {{0, true}, {3, true}, {5, true}, {17, true}, {18, true}, {19, false}, {9, false},
                          {0xFFFFFF, false}};
    for (const Case& c : cases) EXPECT_EQ(fennik::is_owned_by_player(rdram, c.slot), c.owned) << c.slot;

    const auto hidden = [&](uint32_t slot) {
        ctx.r4 = game::reg_of(0x80300000);
        ctx.r5 = slot;
        ctx.r2 = 0;
        const int answer = fennik::photo_hide_object(rdram, &ctx);
        // When the object is left out, r4 has to come back unchanged in r2 as the result of the
        // skipped function; otherwise r2 stays untouched at 0.
        EXPECT_EQ(ctx.r2, answer != 0 ? game::reg_of(0x80300000) : 0);
        return answer != 0;
    };
    open_photo();
    EXPECT_FALSE(hidden(0));
    press(button::d_right); // row 0: Hidden
    for (const Case& c : cases) EXPECT_EQ(hidden(c.slot), c.owned) << c.slot;
    key_p();
    frame();
    EXPECT_FALSE(hidden(0));
}

TEST_F(PhotoHooks, TheHudIsLeftOutWhileOpen) {
    ctx.r4 = game::reg_of(0x80301000);
    EXPECT_EQ(fennik::photo_hide_hud(rdram, &ctx), 0);
    open_photo();
    ctx.r4 = game::reg_of(0x80301000);
    EXPECT_EQ(fennik::photo_hide_hud(rdram, &ctx), 1);
    EXPECT_EQ(ctx.r2, game::reg_of(0x80301000));
}

TEST_F(PhotoHooks, InstalledInTheGameSlots) {
    fennik::install_photo_hooks();
    open_photo();
    ctx.r4 = game::reg_of(0x80301000);
    EXPECT_EQ(game::hooks::photo_hide_hud(rdram, &ctx), 1);
    EXPECT_EQ(game::hooks::photo_mode_frame(rdram, &ctx), 1);
    for (game::HostEntryHook* slot :
         {&game::hooks::photo_mode_frame, &game::hooks::photo_hide_hud, &game::hooks::photo_hide_object}) {
        // The slots are global, so they are emptied again; later cases would otherwise run with
        // these hooks still installed.
        slot->install(nullptr);
    }
    game::hooks::photo_capture_view_args.install(nullptr);
}

TEST_F(PhotoPoses, Pose3PlaysItsStepsWithTheirRepeatsThenStartsOver) {
    set_variable("FENNIK_TEST_PHOTO_POSE", "3");
    open_photo();
    EXPECT_EQ(value(1), "Idle 3 of 19");
    EXPECT_EQ(value(4), "Playing");
    // 165 frames of 70 ms are 11.55 s, enough for one full round and the start of the next: 0x87,
    // 0x89 twice, 0xBB, 0x88 twice, 0x8A and then 0x87 again.
    for (int i = 0; i < 165; i++) frame(0, 70ms);
    EXPECT_EQ(animations_started(), (std::vector<uint32_t>{0x87, 0x89, 0x89, 0xBB, 0x88, 0x88, 0x8A, 0x87}));
    EXPECT_NE(log.find("[photo] pose 3 (anim 87)\n"), std::string::npos);
    // Each from its first frame at the normal rate, without blend, loop point or hold.
    for (const test::DeclaredCall& call : neighbours.calls_to(game::fn::char_set_animation)) {
        EXPECT_EQ(call.words({"rate", "blend", "start", "loop", "hold"}),
                  (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.0f), 0, 0, 0, 0}));
    }
}

TEST_F(PhotoPoses, Pose1NeverChangesStepAndItsFrameGrows30ASecond) {
    set_variable("FENNIK_TEST_PHOTO_POSE", "1");
    open_photo();
    for (int i = 0; i < 30; i++) frame(0, 100ms);
    EXPECT_EQ(animations_started(), (std::vector<uint32_t>{0x26}));
    // The first of the 30 frames sees the 16 ms left over from opening and the other 29 see 100 ms
    // each: 2.916 s at 30 frames a second give 87.48.
    EXPECT_NEAR(read_f32(player + 0xB4), 30.0f * (0.016f + 29 * 0.1f), 1e-3f);
    EXPECT_NEAR(read_f32(block + 0x1DC), read_f32(player + 0xB4), 1e-6f);
    EXPECT_GT(neighbours.count(game::fn::char_draw_prepare), 0u);
}

TEST_F(PhotoPoses, FrameStepsFloorClampAndStopTheMotion) {
    struct Case {
        uint16_t press;
        float frame;
        uint16_t block_half;
    };
    // A step first drops the fraction of 0.6. Left then goes from 0 to -1, which is clamped to 0,
    // and right goes to 1.
    for (const Case& c : {Case{button::d_left, 0.0f, 0}, Case{button::d_right, 1.0f, 2}}) {
        write_f32(player + 0xB4, 0.6f);
        open_photo();
        select_row(5);
        press(c.press);
        EXPECT_EQ(read_f32(player + 0xB4), c.frame);
        EXPECT_EQ(read_f32(block + 0x1DC), c.frame);
        // This halfword holds twice the frame, so 1.0 gives 2, and the 12.5 of the next case gives
        // 25.
        EXPECT_EQ(read_u16(block + 0x5A), c.block_half);
        EXPECT_EQ(value(4), "Paused");
        EXPECT_EQ(value(5), std::to_string(static_cast<int>(c.frame)));
        key_p();
        frame();
    }
}

TEST_F(PhotoPoses, PoseZeroAndClosingGiveBackThePoseFoundAtOpening) {
    open_photo();
    select_row(1);
    press(button::d_right, 5);
    frame(0, 100ms);
    press(button::d_left, 4);
    frame(button::d_left); // back to "As he was", playing on from there
    EXPECT_EQ(value(1), "As he was");
    EXPECT_EQ(read_u16(player + 0x84), 0x10);
    // 12.5 is the frame found at opening. The frame that returns to it already plays 16 ms on,
    // which adds 30 * 0.016 = 0.48.
    EXPECT_NEAR(read_f32(player + 0xB4), 12.5f + 30 * 0.016f, 1e-4f);

    press(button::d_right, 5);
    for (int i = 0; i < 10; i++) frame(0, 100ms);
    // Spoils the halfword, so the 25 below must come from closing, which restores frame 12.5
    // exactly and adds no playing time.
    write_u16(block + 0x5A, 99);
    key_p();
    frame();
    EXPECT_EQ(animations_started().back(), 0x10u);
    EXPECT_EQ(read_u16(player + 0x84), 0x10);
    EXPECT_EQ(read_f32(player + 0xB4), 12.5f);
    EXPECT_EQ(read_u16(block + 0x5A), 25);
}

TEST_F(PhotoPoses, HatAndHeldItemStepsSwapTheirSetsAndClosingTakesThemOff) {
    set_variable("FENNIK_TEST_PHOTO_WEAR", "6,9");
    open_photo();
    EXPECT_EQ(value(2), "Wolf Hat");
    EXPECT_EQ(value(3), "Club");
    neighbours.clear_calls();
    select_row(2);
    // Wolf Hat is the last choice of its row, so one step right wraps round to None.
    press(button::d_right);
    EXPECT_EQ(value(2), "None");
    ASSERT_EQ(neighbours.count(game::fn::char_detach), 1u);
    const test::DeclaredCall off = neighbours.calls_to(game::fn::char_detach)[0];
    EXPECT_EQ(off.address("character"), player);
    EXPECT_EQ(off.u32("set"), 124u);
    // None has no set of its own, so the change ends with the detach.
    EXPECT_EQ(neighbours.count(game::fn::char_attach), 0u);

    neighbours.clear_calls();
    key_p();
    frame();
    ASSERT_EQ(neighbours.count(game::fn::char_detach), 1u); // the club; no hat is on
    EXPECT_EQ(neighbours.calls_to(game::fn::char_detach)[0].u32("set"), 1u);
}

TEST_F(PhotoPoses, HidingSavesTheVisibilityOnceAndShowingGivesItBack) {
    open_photo();
    press(button::d_right);
    EXPECT_EQ(read_f32(player + 0x4C), 0.001f);
    press(button::d_left);
    EXPECT_EQ(read_f32(player + 0x4C), 0.75f);
    press(button::d_right);
    write_f32(player + 0x4C, 0.25f); // the game's own write meanwhile
    key_p();
    frame();
    // What comes back is the value found when hiding began, not the 0.25 written since.
    EXPECT_EQ(read_f32(player + 0x4C), 0.75f);
    EXPECT_EQ(value(0), "Hidden"); // the snapshot of the last open frame
}

} // namespace
