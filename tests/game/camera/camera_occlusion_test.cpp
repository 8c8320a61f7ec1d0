// Occlusion avoidance: the level's scan presets by screen split and room,
// the scan of a fixture depth row with a planted decode table, and the yaw
// correction with its close-distance hold.
#include "camera_fixture.h"
#include "game/framework/depth_samples.h"
#include "game/gfx/viewports.h"
#include "game/scripting/level_object_commands.h"
#include "support/library_copies.h"

namespace camera_occlusion_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;

// The base for the suites below: a depth row of 320 samples with nothing in it, a target at column
// 100 and depth 200, and a preset of width 8 and threshold 50. A test plants blockers or changes
// presets, then calls scan and reads state and offset.
class CameraOcclusion : public CameraFixture {
protected:
    static constexpr vaddr row = 0x80260000;
    static constexpr int32_t target_x = 100, target_depth = 200;

    void SetUp() override {
        CameraFixture::SetUp();
        // Exponent 0 decodes to the mantissa / 8; exponent 7 to far away.
        for (uint32_t e = 0; e < 8; e++) {
            // Each of the eight exponents has an 8-byte entry of two words. With the first word 0
            // and a base of 0x3FFF8 for exponent 7, such samples decode to more than 32000, far
            // behind the target's 200.
            write_u32(game::depth_sample::decode_table + 8 * e, 0);
            write_u32(game::depth_sample::decode_table + 8 * e + 4, e == 7 ? 0x3FFF8 : 0);
        }
        // At an ease of 1 the scan width reaches the preset's width in a single scan, which lets
        // the tests reason in whole pixels.
        write_f32(cd::occlusion_width_ease, 1.0f);
        preset_source(0, 8, 8, 50);
        c = camera(0);
        put(c, cam::depth_row_buffer, row);
        write_f32(viewport_array + game::viewport_record::left, 0.0f);
        write_f32(viewport_array + game::viewport_record::right, 320.0f);
        write_f32(viewport_array + game::viewport_record::width, 320.0f);
        // 0xFFFC has exponent 7 and the full mantissa, so the row starts without a blocker.
        for (uint32_t i = 0; i < 320; i++) write_u16(row + 2 * i, 0xFFFC);
    }
    // An entry is four halfwords, 8 bytes in all: two widths, a threshold and a last one that is
    // left 0 here.
    void preset_source(uint32_t e, int16_t width, int16_t width_b, int16_t threshold) {
        const vaddr p = cd::occlusion_preset_source + 8 * e;
        write_u16(p, width), write_u16(p + 2, width_b), write_u16(p + 4, threshold), write_u16(p + 6, 0);
    }
    // A sample that decodes to depth d (d < 256).
    void blocker(int32_t x, uint32_t d) { write_u16(row + 2 * x, static_cast<uint16_t>((d * 8) << 2)); }
    void scan() {
        // The level set-up copies the presets and clears the scan records, so changes made through
        // preset_source take effect here and no earlier result remains.
        call(game::camera_init_level);
        call(game::camera_occlusion_scan, c, target_x, 0, target_depth);
    }
    // A side's record is 12 bytes, with the state in its first byte, the blocker's offset in the
    // word at 4 and a raw sample in the word at 8. Side 0 is the left, side 1 the right.
    uint8_t state(uint32_t side) { return read_u8(cd::occlusion_scans + 12 * side); }
    int32_t offset(uint32_t side) { return static_cast<int32_t>(read_u32(cd::occlusion_scans + 12 * side + 4)); }

    vaddr c = 0;
};

TEST_F(CameraOcclusion, TheLevelSetUpCopiesEachPresetAndClearsTheScans) {
    // The watch has to be in place before the set-up runs, or its copies would not be recorded.
    test::watch_library_copies(neighbours);
    // The widths come out as 12, 16, 20 and 24 and the thresholds as 30 to 33, so an entry copied
    // to the wrong place would be noticed.
    for (uint32_t e = 0; e < 4; e++) preset_source(e, static_cast<int16_t>(12 + 4 * e), 20, static_cast<int16_t>(30 + e));
    write_u16(cd::occlusion_preset_source + 8 * 3 + 6, 0x0777);
    // Filling the records with a pattern makes the clear visible; memory that was already 0 would
    // prove nothing.
    for (uint32_t i = 0; i < 304; i += 4) write_u32(cd::occlusion_scans + i, 0xA5A5A5A5);
    call(game::camera_init_level);
    // Every camera's four entries, each copied whole, then the scans cleared.
    std::vector<std::string> expected;
    // The calls are compared as an ordered list: all four entries of camera 0 first, then those of
    // the next camera. A camera's entries take 32 bytes.
    for (uint32_t cam_index = 0; cam_index < 4; cam_index++) {
        for (uint32_t e = 0; e < 4; e++) {
            expected.push_back(test::library_copy(cd::occlusion_presets + 32 * cam_index + 8 * e,
                                                  cd::occlusion_preset_source + 8 * e, 8));
        }
    }
    // 304 bytes are the records of four cameras at 76 bytes each.
    expected.push_back(test::library_clear(cd::occlusion_scans, 304));
    EXPECT_EQ(test::library_copies(neighbours, stack_top), expected);
    for (uint32_t cam_index = 0; cam_index < 4; cam_index++) {
        const vaddr p = cd::occlusion_presets + 32 * cam_index;
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 8 * 2)), 20) << cam_index;
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 8 * 2 + 4)), 32) << cam_index;
        EXPECT_EQ(read_u16(p + 8 * 3 + 6), 0x0777u) << "the second threshold comes along";
    }
    for (uint32_t i = 0; i < 304; i += 4) EXPECT_EQ(read_u32(cd::occlusion_scans + i), 0u) << i;
}

// From a width of 40, split screen halves it to 20 and room 27 takes three quarters, 30. Four
// views in room 30 get both, 40 / 2 * 3 / 4 = 15.
TEST_F(CameraOcclusion, WidthsBySplitScreenAndRoom) {
    const struct {
        uint32_t views, room;
        int16_t width;
    } cases[] = {{1, 1, 40}, {2, 1, 20}, {1, 27, 30}, {4, 30, 15}};
    preset_source(2, 40, 40, 9);
    for (const auto& k : cases) {
        set_views(k.views);
        write_u32(game::current_room, k.room);
        // The set-up starts again from the source presets, so the scaling of one case does not
        // build up on that of the case before.
        call(game::camera_init_level);
        for (uint32_t cam_index = 0; cam_index < 4; cam_index++) {
            // 16 bytes in is entry 2, the one planted above.
            const vaddr p = cd::occlusion_presets + 32 * cam_index + 16;
            EXPECT_EQ(static_cast<int16_t>(read_u16(p)), k.width) << k.views << " views, room " << k.room;
            EXPECT_EQ(static_cast<int16_t>(read_u16(p + 4)), 9) << "thresholds stay";
        }
    }
}

// The near limit is three quarters of the width, 6 for a width of 8. A blocker inside it gives
// state 2, one beyond it state 1, and one exactly on it is passed over, which is why the right
// side reports 7 and not 6.
TEST_F(CameraOcclusion, BlockersOnEachSideAndTheNearLimit) {
    // Width 8: offsets 2..7, near limit 6.
    blocker(target_x - 3, 10);
    blocker(target_x + 6, 10);  // at the limit: does not count, the scan goes on
    blocker(target_x + 7, 10);
    scan();
    EXPECT_EQ(state(0), 2) << "near blocker on the left";
    EXPECT_EQ(offset(0), 3);
    EXPECT_EQ(state(1), 1) << "far blocker on the right";
    EXPECT_EQ(offset(1), 7);
}

// Being nearer than the target is not enough: the difference in depth has to exceed the threshold
// of 50.
TEST_F(CameraOcclusion, NothingNearerThanTheTargetBlocks) {
    blocker(target_x - 3, 30);  // depth 200 - 30 = 170 > 50: a blocker
    blocker(target_x + 3, 180); // 20: not enough
    scan();
    EXPECT_EQ(state(1), 0);
    // The right record's raw sample is the empty value and not the 0x1680 planted 3 pixels out, as
    // the scan went on past it.
    EXPECT_EQ(read_u32(cd::occlusion_scans + 12 + 8), 0xFFFCu);
    EXPECT_EQ(state(0), 2);
}

TEST_F(CameraOcclusion, AScanOfNoWidthTakesNoSamples) {
    preset_source(0, 0, 0, 50);
    blocker(target_x - 1, 10);
    scan();
    // The mark is planted after the level set-up, and the second scan is called directly because
    // scan() would clear it again. It survives just when the scan stores no offset.
    write_u32(cd::occlusion_scans + 4, 0x12345678);
    call(game::camera_occlusion_scan, c, target_x, 0, target_depth);
    EXPECT_EQ(read_u32(cd::occlusion_scans + 4), 0x12345678u);
    EXPECT_EQ(state(0), 0);
}

// A camera has four entries, 0 to 3, so preset 4 lies outside them and entry 0 is used in its
// place.
TEST_F(CameraOcclusion, DistancePresetFourReadsEntryZero) {
    set_views(4);
    const vaddr c3 = camera(3);
    put(c3, cam::depth_row_buffer, row);
    put(c3, cam::distance_preset, 4);
    // With zeros there, an entry read from beyond the row would show up as a scan width of 0
    // instead of 4.
    write_u32(cd::recoil_tables, 0x00000000);  // what lies after camera 3's row
    call(game::camera_init_level);
    blocker(target_x - 2, 10);
    // SetUp gave a right edge to the first viewport alone, and camera 3 scans within the fourth.
    write_f32(viewport_array + 3 * game::viewport_record::size + game::viewport_record::right, 320.0f);
    call(game::camera_occlusion_scan, c3, target_x, 0, target_depth);
    EXPECT_FLOAT_EQ(get(c3, cam::scan_width), 4.0f) << "entry 0's width, halved in split screen";
    EXPECT_EQ(read_u8(cd::occlusion_scans + 76 * 3), 2) << "offset 2 of width 4 is inside the near limit 3";
}

TEST_F(CameraOcclusion, AResetRefillsTheRowTwice) {
    put(c, cam::depth_row_countdown, 2);
    // The planted sample, at byte 10 of the row, shows whether the refill really took place.
    blocker(5, 10);
    EXPECT_EQ(call(game::camera_occlusion_row_reset, c), 1u);
    EXPECT_EQ(read_u16(row + 10), 0xFFFC);
    EXPECT_EQ(call(game::camera_occlusion_row_reset, c), 1u);
    // The countdown of 2 has been used up by the two calls before, so this one reports that
    // nothing was refilled.
    EXPECT_EQ(call(game::camera_occlusion_row_reset, c), 0u);
    EXPECT_EQ(get(c, cam::occlusion_idle), 1);
}

// Edge records as a scan leaves them: state and blocker offset per side.
struct Edges {
    // State 0 is a clear side, 1 a blocker beyond the near limit and 2 one inside it.
    uint8_t left_state;
    int32_t left_offset;
    uint8_t right_state;
    int32_t right_offset;
};

// The scan is left out here: correct writes its results straight into the records, so that each
// combination of sides can be tried without building a depth row for it.
class CameraOcclusionCorrection : public CameraOcclusion {
protected:
    void SetUp() override {
        CameraOcclusion::SetUp();
        call(game::camera_init_level);  // width 8: w + 1 = 9
        write_f32(cd::occlusion_blocked_ease, 0.25f);
        write_f32(cd::occlusion_fade, 0.5f);
        write_f32(cd::occlusion_hold_height, 40.0f);
        put(c, cam::follow_distance, 300.0f);
        put(c, cam::height_setting, 80.0f);
        // A held value of -1 means that no distance or height is saved; the end of a hold puts it
        // back to -1.
        put(c, cam::held_distance, -1.0f);
        put(c, cam::held_height, -1.0f);
    }
    // The return value is 1 when a near blocker asks for a turn and 0 when the sides are clear of
    // one. The angle at out is kept from call to call, which the fading depends on.
    uint32_t correct(const Edges& e) {
        write_u8(cd::occlusion_scans, e.left_state), write_u32(cd::occlusion_scans + 4, e.left_offset);
        write_u8(cd::occlusion_scans + 12, e.right_state), write_u32(cd::occlusion_scans + 16, e.right_offset);
        return static_cast<uint32_t>(call(game::camera_occlusion_correction, c, out));
    }
    static constexpr vaddr out = 0x80261000;
};

// A left blocker gives (w + 1) - (offset + 1), a right one the same with the sign turned round.
// With both near, the blocker farther out decides: offsets 3 and 5 give 6 - 9 = -3 from the right
// side's 5.
TEST_F(CameraOcclusionCorrection, TurnsAwayFromTheNearSide) {
    const struct {
        const char* what;
        Edges edges;
        float correction;
    } cases[] = {
        {"near on the left turns right", {2, 3, 0, 0}, 9.0f - 4.0f},
        {"near on the right turns left", {1, 7, 2, 2}, 3.0f - 9.0f},
        {"both near, the left one closer", {2, 3, 2, 5}, 6.0f - 9.0f},
        {"both near, the right one closer", {2, 5, 2, 3}, 9.0f - 6.0f},
    };
    for (const auto& k : cases) {
        put(c, cam::snap_countdown, 10);
        EXPECT_EQ(correct(k.edges), 1u) << k.what;
        EXPECT_FLOAT_EQ(read_f32(out), k.correction) << k.what;
        EXPECT_FLOAT_EQ(get(c, cam::collision_ease), 0.25f) << k.what;
        const bool both = k.edges.left_state == 2 && k.edges.right_state == 2;
        // One near side sets the countdown back to 60, while both near take off the frame's two
        // ticks, 10 to 8.
        EXPECT_EQ(get(c, cam::snap_countdown), both ? 8 : 60) << k.what << ": both near count the snap down";
    }
}

// Equal offsets leave no farther side to choose, so the side that was last near on its own decides
// the sign: -4 after the right one, +4 after the left one.
TEST_F(CameraOcclusionCorrection, EqualBlockersFollowTheSideBlockedLast) {
    correct({0, 0, 2, 4});  // the right side alone: remembered
    correct({2, 4, 2, 4});
    EXPECT_FLOAT_EQ(read_f32(out), 5.0f - 9.0f);
    correct({2, 4, 0, 0});
    correct({2, 4, 2, 4});
    EXPECT_FLOAT_EQ(read_f32(out), 9.0f - 5.0f);
}

TEST_F(CameraOcclusionCorrection, ClearSidesFadeTheCorrection) {
    write_f32(out, 12.0f);
    put(c, cam::snap_countdown, 3);
    EXPECT_EQ(correct({1, 7, 0, 0}), 0u) << "a far blocker does not turn";
    // The old angle is multiplied by the fade of 0.5 and not dropped at once, 12 to 6, so the view
    // comes back gradually.
    EXPECT_FLOAT_EQ(read_f32(out), 6.0f);
    // Both sides are left in state 4, the far blocker's 1 included.
    EXPECT_EQ(read_u8(cd::occlusion_scans), 4);
    EXPECT_EQ(read_u8(cd::occlusion_scans + 12), 4);
    EXPECT_EQ(get(c, cam::snap_countdown), 60);
}

TEST_F(CameraOcclusionCorrection, BothSidesBlockedHoldTheCameraClose) {
    // Two ticks a frame: the hold of 30 ticks runs out after 15 frames and
    // the saved distance and height come back on the frame after.
    correct({2, 3, 2, 5});
    // The first frame already takes its two ticks from the 30.
    EXPECT_EQ(get(c, cam::occlusion_hold), 28);
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 150.0f);
    EXPECT_FLOAT_EQ(get(c, cam::height_setting), 40.0f);
    // Frames 2 to 15 take 14 times 2, the remaining 28. The distance stays short even on the frame
    // where the count reaches 0.
    for (int frame = 2; frame <= 15; frame++) {
        correct({0, 0, 0, 0});
        EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 150.0f) << "frame " << frame;
    }
    EXPECT_EQ(get(c, cam::occlusion_hold), 0);
    // The hold was already at 0 before this call, and that is what brings the saved values back
    // and marks them as unused.
    correct({0, 0, 0, 0});
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 300.0f);
    EXPECT_FLOAT_EQ(get(c, cam::height_setting), 80.0f);
    EXPECT_FLOAT_EQ(get(c, cam::held_distance), -1.0f);

    // A new hold starts from the restored distance, so the one ended early by the next call must
    // give back 300 and not 150.
    correct({2, 3, 2, 5});
    correct({2, 3, 0, 0});
    EXPECT_EQ(get(c, cam::occlusion_hold), 0) << "one side alone ends the hold";
    EXPECT_FLOAT_EQ(get(c, cam::follow_distance), 300.0f);
}

} // namespace camera_occlusion_test

namespace camera_occlusion_test {

// An empty subclass gives these tests a suite name of their own and keeps the row and camera from
// SetUp.
class CameraDepthRowPass : public CameraOcclusion {};

TEST_F(CameraDepthRowPass, CopiesTheRequestedRowIntoTheRowBuffer) {
    constexpr vaddr list = 0x80262000, depth_image = 0x80300000;
    write_u32(cd::depth_image_address, depth_image);
    put(c, cam::depth_row_line, 10);
    // A width of 1 is the smallest case, where the texel step per line takes its largest value.
    for (const uint32_t width : {320u, 1u}) {
        write_u32(game::screen_width, width);
        const vaddr end = static_cast<vaddr>(call(game::camera_screen_pass_draw, list, c));
        // A display list command is 8 bytes, two words, so the command index and the half pick out
        // one word.
        const auto word = [&](uint32_t command, uint32_t half) { return read_u32(list + 8 * command + 4 * half); };
        EXPECT_EQ(word(2, 0), 0xFD100000u) << "a 16-bit texture image";
        // Samples are 2 bytes, so at a width of 320 row 10 begins 6400 bytes into the image.
        EXPECT_EQ(word(2, 1), depth_image + 2 * 10 * width) << "row 10 of the depth image";
        EXPECT_EQ(word(5, 1) >> 12 & 0xFFF, width - 1) << "one row's samples loaded";
        // 320 samples of 16 bits fill 80 words of 64 bits, and the step is 2048 / 80 rounded up,
        // 26. A single sample still counts as one whole word, which gives 2048, or 0x800.
        EXPECT_EQ(word(5, 1) & 0xFFF, width == 1 ? 0x800u : 0x7FFu / 80 + 1) << "texel step per line";
        EXPECT_EQ(word(9, 0), 0xFF100000u | (width - 1)) << "a 16-bit colour image as wide as the screen";
        EXPECT_EQ(word(9, 1), row) << "drawn into the camera's row buffer";
        // Rectangle coordinates have two fraction bits, so 320 pixels are written as 1280 and one
        // line as 4.
        EXPECT_EQ(word(10, 1), (width * 4) << 12 | 4) << "rectangle from x 0 to the width, one line high";
        EXPECT_EQ(word(11, 0), 0xE4000000u | (width * 4) << 12 | 4);
        // The routine returns the address just past its last command, so that command lies 8 bytes
        // before it.
        EXPECT_EQ(read_u32(end - 8), 0xEF082C3Fu) << "the other-mode state put back last";
        EXPECT_EQ(read_u32(end - 4), 0x00552230u);
        EXPECT_GT(end, list + 8 * 15 + 8);
    }
}

} // namespace camera_occlusion_test

namespace camera_occlusion_test {

// The gate and the step over the fixture row, with the target projected to
// a planted screen point.
class CameraOcclusionStep : public CameraOcclusion {
protected:
    void SetUp() override {
        CameraOcclusion::SetUp();
        call(game::camera_init_level);
        write_f32(viewport_array + game::viewport_record::top, 0.0f);
        write_f32(viewport_array + game::viewport_record::bottom, 240.0f);
        neighbours.fake(game::fn::view_project_point, [this](uint8_t*, recomp_context* x) {
            const vaddr sp = static_cast<uint32_t>(x->r29);
            write_f32(read_u32(sp + 0x10), screen_x);
            write_f32(read_u32(sp + 0x14), 50.0f);
            write_f32(read_u32(sp + 0x18), static_cast<float>(target_depth));
        });
        // These flags open the gate of camera_occlusion_update, so the tests below reach the step
        // unless they change them.
        put(c, cam::mode_flags, 0x1u);
        put(c, cam::behaviour_flags, 0x8u);
        put(c, cam::occlusion_idle, 1);
    }
    size_t turns() { return neighbours.calls_to(game::fn::vec3_rotate_y_about).size(); }
    // A member and not a constant, so a test can move the projected target between two updates.
    float screen_x = static_cast<float>(target_x);
};

// The two outcomes leave different marks: a reset sets the row countdown to 2 and requests
// nothing, a step requests a row and leaves the countdown at 0.
TEST_F(CameraOcclusionStep, TheGateResetsOrSteps) {
    const struct {
        const char* what;
        uint32_t mode, behaviour, conditions;
        bool reset;
    } cases[] = {
        {"follow camera with avoidance on", 0x1, 0x8, 0, false},
        {"avoidance off", 0x1, 0x0, 0, true},
        {"behaviour 0x200", 0x1, 0x208, 0, true},
        {"mode exactly 0x40", 0x40, 0x8, 0, true},
        {"condition 0x80", 0x1, 0x8, 0x80, true},
    };
    for (const auto& k : cases) {
        put(c, cam::mode_flags, k.mode);
        put(c, cam::behaviour_flags, k.behaviour);
        put(c, cam::condition_flags, k.conditions);
        // Both marks are cleared for each case, so neither can be left over from the case before.
        put(c, cam::depth_row_countdown, 0);
        put(c, cam::depth_row_request, 0);
        call(game::camera_occlusion_update, c);
        EXPECT_EQ(get(c, cam::depth_row_countdown), k.reset ? 2 : 0) << k.what;
        EXPECT_EQ(get(c, cam::depth_row_request), k.reset ? 0 : 1) << k.what;
    }
    // A third outcome: this mode neither resets nor steps, so the countdown stays where it was.
    put(c, cam::mode_flags, 0x100u);
    put(c, cam::behaviour_flags, 0u);
    put(c, cam::depth_row_countdown, 0);
    call(game::camera_occlusion_update, c);
    EXPECT_EQ(get(c, cam::depth_row_countdown), 0) << "mode 0x100 alone: nothing at all";
}

TEST_F(CameraOcclusionStep, ANearBlockerTurnsTheEyeAndSmallCorrectionsDoNot) {
    // Width 8 (w + 1 = 9): a blocker 3 pixels left asks 9 - 4 = 5 degrees,
    // one 5 pixels left asks 9 - 6 = 3 and is left alone.
    const struct {
        int32_t offset;
        size_t turns;
        int16_t idle;
    } cases[] = {{3, 1, 0}, {5, 0, 1}};
    // The turned eye lies 10 units along x; the eye springs towards it.
    neighbours.fake(game::fn::vec3_rotate_y_about, [this](uint8_t*, recomp_context* x) {
        // The source point is the first argument and the result the fourth. Just x is written, the
        // one coordinate the check on the eye reads.
        const vaddr from = static_cast<uint32_t>(x->r4), to = static_cast<uint32_t>(x->r7);
        write_f32(to, read_f32(from) + 10.0f);
    });
    put(c, cam::time_step, 1.0f);
    for (const auto& k : cases) {
        // The row is emptied again, or the blocker at 3 pixels would still be found in the case
        // that plants one at 5.
        for (uint32_t i = 0; i < 320; i++) write_u16(row + 2 * i, 0xFFFC);
        blocker(target_x - k.offset, 10);
        put(c, cam::eye, 0.0f);
        // The recorded calls add up over the cases, so the difference is what counts.
        const size_t before = turns();
        call(game::camera_occlusion_update, c);
        EXPECT_EQ(turns() - before, k.turns) << "offset " << k.offset;
        EXPECT_EQ(get(c, cam::eye) > 0.0f, k.turns == 1) << "offset " << k.offset << ": the eye moves only on a turn";
        EXPECT_EQ(get(c, cam::occlusion_idle), k.idle) << "offset " << k.offset;
        // The row asked for is the projected y of 50, whether or not the eye was turned.
        EXPECT_EQ(get(c, cam::depth_row_line), 50) << "the next frame copies the target's row";
    }
}

// A turn of 5 degrees (a blocker 3 pixels left): the eye turned about the
// look-at, then sprung by 6 and 8, both scaled while C-left or C-right is
// held; a look-at within 40 under the character's ceiling is projected 40
// below it.
TEST_F(CameraOcclusionStep, TheTurnSpringsTheEyeAndTheCeilingLowersTheTarget) {
    write_f32(cd::occlusion_c_turn_gain, 0.375f);
    // The spring is recorded but moves nothing, so the eye stays put and the arguments can be
    // checked exactly. The gain of 0.375 and the step of 0.625 are exact in binary, which allows
    // plain equality.
    neighbours.fake(game::fn::spring_approach, 0);
    put(c, cam::time_step, 0.625f);
    // The look-at and the target point differ in each coordinate, so the projected values show
    // which of the two was used.
    put_vec(c, cam::lookat, 30.0f, 200.0f, -40.0f);
    put_vec(c, cam::target_point, 31.0f, 150.0f, -41.0f);
    const vaddr ch = get(c, cam::followed);
    const struct {
        const char* what;
        uint16_t held;
        uint32_t behaviour;
        float floor, ceiling;
        float gain, projected_y;
    } cases[] = {
        {"nothing held, ceiling high", 0x0000, 0x8, 0.0f, 400.0f, 1.0f, 200.0f},
        {"C-left, ceiling near", 0x0002, 0x8, 0.0f, 230.0f, 0.375f, 190.0f},
        {"C-right, ceiling near, flag 0x10", 0x0001, 0x18, 0.0f, 230.0f, 0.375f, 200.0f},
        {"C-down only, no ceiling above the floor", 0x0004, 0x8, 240.0f, 230.0f, 1.0f, 200.0f},
    };
    for (const auto& k : cases) {
        // Earlier cases' calls are dropped, so the counts of one projection, one turn and three
        // springs belong to this case.
        neighbours.clear_calls();
        for (uint32_t i = 0; i < 320; i++) write_u16(row + 2 * i, 0xFFFC);
        blocker(target_x - 3, 10);
        hold(0, k.held);
        put(c, cam::behaviour_flags, k.behaviour);
        put(ch, chr::floor_y, k.floor);
        put(ch, chr::ceiling_y, k.ceiling);
        call(game::camera_occlusion_update, c);
        const auto projected = neighbours.calls_to(game::fn::view_project_point);
        ASSERT_EQ(projected.size(), 1u) << k.what;
        EXPECT_EQ(projected[0].f32("y"), k.projected_y) << k.what;
        EXPECT_EQ(projected[0].f32("x"), 30.0f) << k.what;
        const auto turned = neighbours.calls_to(game::fn::vec3_rotate_y_about);
        ASSERT_EQ(turned.size(), 1u) << k.what;
        EXPECT_EQ(turned[0].f32("angle"), 5.0f) << k.what;
        EXPECT_EQ(turned[0].address("centre"), c + cam::lookat) << k.what;
        const auto springs = neighbours.calls_to(game::fn::spring_approach);
        ASSERT_EQ(springs.size(), 3u) << k.what;
        // The eye's x, y and z each have their own spring and velocity, 4 bytes apart. With C-left
        // or C-right held, 6 and 8 become 2.25 and 3.
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(springs[i].address("value"), c + cam::eye + 4 * i) << k.what;
            EXPECT_EQ(springs[i].address("velocity"), c + cam::occlusion_eye_velocity + 4 * i) << k.what;
            EXPECT_EQ(springs[i].f32("gain"), 6.0f * k.gain) << k.what;
            EXPECT_EQ(springs[i].f32("response"), 8.0f * k.gain) << k.what;
            EXPECT_EQ(springs[i].f32("dt"), 0.625f) << k.what;
        }
    }
}

// The edges are not treated alike: past the right edge at 320 a pending request is taken back,
// while a point left of 0 is moved to the edge and still gets its row.
TEST_F(CameraOcclusionStep, ATargetOffTheRightEdgeCancelsTheRequest) {
    put(c, cam::depth_row_request, 1);
    screen_x = 400.0f;
    call(game::camera_occlusion_update, c);
    EXPECT_EQ(get(c, cam::depth_row_request), 0);
    screen_x = -30.0f;  // held on the left edge
    call(game::camera_occlusion_update, c);
    EXPECT_EQ(get(c, cam::depth_row_request), 1);
}

} // namespace camera_occlusion_test
