// The first-person aim view: entry by weapon kind, stick turn rates by zoom,
// the zoom stops of each kind and a clean exit.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "camera_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/joints.h"
#include "game/characters/character_services.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/gfx/view_setup.h"
#include "support/hook_recorder.h"

namespace camera_aim_view_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;

// Masks for the 16-bit button word of a pad. They can be combined with a bitwise or, as the zoom
// test does to hold R together with both C buttons.
constexpr uint16_t R = 0x0010, C_UP = 0x0008, C_DOWN = 0x0004;
// The vertical base angle differs from the horizontal one, so the two view
// angles the aim view hands over differ too.
constexpr float fov = 60.0f, fov_v = 45.0f, ratio = fov_v / fov, zmax = 5.0f - fov;
// Multiplies the zoom into the value the zoom sound starts with: kind 35 enters at -27.5 degrees,
// so its sound call carries 27.5 * 2 = 55.
constexpr float sound_scale_a = 2.0f;
// The four factors of the look direction (pitch, pitch, yaw, yaw) differ, so
// a factor taken for another shows.
constexpr float direction_share[4] = {1.0f, 0.9f, 1.1f, 0.8f};

// The direction the view looks along from its eased yaw and pitch (degrees)
// and the four factors planted as shares of one degree in radians.
std::array<float, 3> look_direction(float yaw, float pitch, const float (&share)[4]) {
    // The cosine of the pitch shrinks both horizontal parts, so share[0] acts on x and z, share[1]
    // on the height, share[2] on x and share[3] on z. Yaw 0 and pitch 0 give (1, 0, 0). With
    // unequal shares the result need not have length one.
    const float r = std::numbers::pi_v<float> / 180.0f;
    const float cos_p = std::cos(pitch * r * share[0]);
    return {std::cos(yaw * r * share[2]) * cos_p, std::sin(pitch * r * share[1]), std::sin(yaw * r * share[3]) * cos_p};
}

// Turns floats into their bit patterns, so they can be compared with the raw argument words of a
// recorded call. The match is then exact to the last bit: 1.0f must arrive as 0x3F800000.
std::vector<uint32_t> words_of(std::initializer_list<float> values) {
    std::vector<uint32_t> out;
    for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
    return out;
}

// Runs the real aim view step on camera 0 with its exit entered as real code too, while the sound,
// overlay and view routines around them are recorded fakes. Tests change the records through c, ch
// and s, call step() and read back both the records and the recorded calls.
class CameraAimView : public CameraFixture {
protected:
    // The base SetUp comes first: it fakes the view's exit and points the game at the planted
    // records. The real exit entered below has to replace that fake, or leaving the view would
    // change nothing.
    void SetUp() override {
        CameraFixture::SetUp();
        const float radians = std::numbers::pi_v<float> / 180.0f;
        // The base angle of 60 times this step makes one degree, which is what lets the zoom tests
        // count frames as degrees.
        write_f32(cd::aim_view_zoom_step, 1.0f / fov);  // one degree a frame
        write_f32(cd::aim_view_entry_radians, radians);
        write_f32(cd::aim_view_zoom_start_max, 0.4f);
        for (uint32_t i = 0; i < 4; i++) write_f32(cd::aim_view_direction_radians + 4 * i, radians * direction_share[i]);
        write_f32(cd::aim_view_projection_scale, 0.5f);
        write_f32(cd::aim_view_sound_scale_a, sound_scale_a);
        neighbours.fake_all(game::fn::view_set_angles_saved, game::fn::char_look_reset, game::fn::joint_point_to_world,
                            game::fn::sound_play_at_position, game::fn::camera_mode_overlays_start,
                            game::fn::broadcast_event33_all);
        // The view's own exit, which the step calls through its declaration.
        CameraFixture::enter(game::fn::camera_aim_view_exit.address, game::camera_aim_view_exit);
        // Only the first viewport gets base angles, which is enough because these tests step
        // camera 0. A zoom offset z for the horizontal angle becomes z * 45 / 60 for the vertical
        // one.
        write_f32(viewport_array + game::viewport_record::base_angle_h, fov);
        write_f32(viewport_array + game::viewport_record::base_angle_v, fov_v);
        c = camera(0), ch = character(0), s = state(0);
        // Phase 2 is the state in which entry is accepted; the refusal test sets it to 0 to stand
        // for a weapon that is not held.
        put(s, ps::action_phase, 2);
        // No kind in the tables equals -1, so the first entry of a test cannot match a zoom kept
        // from an earlier one.
        put(s, ps::zoom_kind, -1);
    }

    // Returns 1 when the view ran this frame, and 0 when entry was refused or the view has just
    // been left.
    gpr step() { return run(game::camera_aim_view_step, c); }
    // Enters with R, which stays held on pad 0 afterwards, so later steps keep the view running.
    // This name hides the fixture's own enter, which is why SetUp calls that one with its class
    // name. A failed ASSERT here ends just this helper, and the test goes on after the call.
    void enter(uint8_t kind) {
        put(c, cam::aim_kind, kind);
        hold(0, R);
        ASSERT_EQ(step(), 1u) << "entered and ran, kind " << int(kind);
    }
    // The stick is two signed bytes after the button halfword, x then y. The cast keeps the bit
    // pattern, so -80 is stored as 0xB0.
    void stick(int8_t x, int8_t y) {
        write_u8(pads + 2, static_cast<uint8_t>(x));
        write_u8(pads + 3, static_cast<uint8_t>(y));
    }

    vaddr c = 0, ch = 0, s = 0;
};

// With zmax at 5 - 60 = -55 degrees, the rows expect entry offsets of 0, -13.75, -33 and -27.5.
// Kind 20 then hands over dh = -33 and dv = -33 * 0.75 = -24.75.
TEST_F(CameraAimView, EntryByKindStartsTheRememberedZoom) {
    const struct {
        uint8_t kind;
        float zoom;  // the view angle offset at entry
        size_t sounds;
    } cases[] = {{27, 0.0f, 2}, {22, zmax * 0.25f, 0}, {20, zmax * 0.6f, 0}, {35, zmax * 0.5f, 1}};
    for (const auto& k : cases) {
        // Clearing the request makes the next step a fresh entry. Without it the view would still
        // be active from the row before, and the entry values would not be set for the new kind.
        put(s, ps::aim_requested, 0);
        // Recorded calls pile up over the rows, so each row compares the growth of the count and
        // not the count itself.
        const size_t sounds = neighbours.count(game::fn::sound_play_at_position);
        enter(k.kind);
        EXPECT_EQ(get(s, ps::aim_requested), 2);
        EXPECT_FLOAT_EQ(get(c, cam::view_angle_a_target), k.zoom) << int(k.kind);
        EXPECT_FLOAT_EQ(get(s, ps::zoom_angle[0]), k.zoom) << int(k.kind);
        EXPECT_EQ(get(s, ps::zoom_kind), k.kind);
        EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position) - sounds, k.sounds) << int(k.kind);
        const auto angles = neighbours.calls_to(game::fn::view_set_angles_saved).back();
        EXPECT_FLOAT_EQ(angles.f32("dh"), k.zoom) << int(k.kind);
        EXPECT_FLOAT_EQ(angles.f32("dv"), k.zoom * ratio) << int(k.kind);
        EXPECT_FLOAT_EQ(angles.f32("scale"), 1.0f) << int(k.kind);
    }
    // The last recorded sound belongs to kind 35 because that row ends the table; a sounding kind
    // added after it would break this check.
    const auto zoom_sound = neighbours.calls_to(game::fn::sound_play_at_position).back();
    EXPECT_EQ(zoom_sound.words({"id", "x", "y", "z", "volume", "far", "near", "callback", "data1", "data2", "flags", "pitch"}),
              (std::vector<uint32_t>{0x605, 0, 0, 0, 0x6590, 300, 299, game::fn::aim_view_zoom_sound.address, c,
                                     static_cast<uint32_t>(-zmax * 0.5f * sound_scale_a), 0, 0}))
        << "kind 35's zoom sound at the origin, heard from 299 to 300, carries the camera and the zoom";
    EXPECT_EQ(read_u8(game::camera_timers), 2);
    EXPECT_EQ(get(ch, chr::hidden_views_extra) & 1, 1);
}

// The entry yaw: the facing less a quarter turn, and for kinds 31 and 41
// outside a cutscene also the body's look angle scaled by the zoom step,
// wrapped into one turn; the aim then looks along its eased angles.
TEST_F(CameraAimView, EntryYawAndTheLookDirection) {
    // A facing of 60 less 90 is -30, which wraps to 330. For kind 31 the held angle of 40 takes
    // off another 40 / 60 = 0.667, giving about 329.33, and condition bit 0x4 in the last row
    // leaves that part out.
    put(ch, chr::facing, 60.0f);
    write_u16(ch + chr::held, static_cast<uint16_t>(40));
    const struct {
        uint8_t kind;
        uint32_t conditions;
        float yaw;
    } cases[] = {{20, 0, 330.0f}, {31, 0, 330.0f - 40.0f / fov}, {31, 0x4, 330.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " conditions " << k.conditions);
        put(s, ps::aim_requested, 0);
        put(s, ps::aim_reset, 1);  // fresh angles at each entry
        put(c, cam::condition_flags, k.conditions);
        enter(k.kind);
        EXPECT_NEAR(get(s, ps::aim_yaw_target), k.yaw, 1e-3f);
        EXPECT_NEAR(get(s, ps::aim_yaw), k.yaw, 1e-3f);
    }

    // Eased angles off the axes: the direction takes each factor where it
    // belongs, and the look-at is the eye plus it.
    put(s, ps::aim_yaw, 50.0f), put(s, ps::aim_yaw_target, 50.0f);
    // Eased angle and target start equal, so the spring has no distance to cover and the view
    // stays well away from the axes, where sine and cosine would hide a swapped factor.
    put(s, ps::aim_pitch, 20.0f), put(s, ps::aim_pitch_target, 20.0f);
    EXPECT_EQ(step(), 1u);
    // The expected direction uses the angles as they stand after the step, so the check holds even
    // if easing moved them a little.
    const auto dir = look_direction(get(s, ps::aim_yaw), get(s, ps::aim_pitch), direction_share);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(get(s, ps::aim_direction[i]), dir[i], 1e-4f) << "axis " << i;
        EXPECT_NEAR(get(c, cam::lookat[i]) - get(c, cam::eye[i]), dir[i], 1e-4f) << "axis " << i;
    }
}

// Each row breaks one condition and leaves the other two as a good entry needs them. All three
// fields are written every time, so no row depends on the one before it.
TEST_F(CameraAimView, RefusedWithoutAnAimingWeaponOrInTheAir) {
    const struct {
        const char* what;
        uint8_t kind, phase;
        float air;
    } cases[] = {{"not an aim-view kind", 5, 2, 0}, {"weapon not held", 20, 0, 0}, {"in the air", 20, 2, 3}};
    for (const auto& k : cases) {
        put(c, cam::aim_kind, k.kind);
        put(s, ps::action_phase, k.phase);
        put(ch, chr::floor_dist, k.air);
        hold(0, R);
        EXPECT_EQ(step(), 0u) << k.what;
        EXPECT_EQ(get(s, ps::aim_requested), 0) << k.what;
    }
}

TEST_F(CameraAimView, TurnRatesFallWithTheZoom) {
    const struct {
        uint8_t kind;
        float z;
        int8_t sx;
        float yaw_rate;
    } cases[] = {
        {20, 0.0f, 80, 6400.0f / 625.0f},
        {20, 1.0f, 80, 6400.0f / 8100.0f},
        {20, 0.0f, -80, -6400.0f / 625.0f},
        {12, 0.0f, 80, 1.5f * 6400.0f / 625.0f},
        {27, 0.0f, 80, 3.0f},  // limited
    };
    for (const auto& k : cases) {
        put(s, ps::aim_requested, 0);
        enter(k.kind);
        // Written after the entry, which sets the view angles itself. A z of 1 puts the current
        // angle at the full -55 degrees.
        put(c, cam::view_angle_a, k.z * zmax);
        stick(k.sx, 0);
        // Installed after the entry, so its single expected call is the step below and the entry's
        // own step is not counted.
        HookRecorder update(game::hooks::aim_view_update);
        const float before = get(s, ps::aim_yaw_target);
        EXPECT_EQ(step(), 1u);
        ASSERT_EQ(update.count(), 1u);
        EXPECT_NEAR(update.calls()[0].f14.fl, k.yaw_rate, 1e-4) << int(k.kind) << " z " << k.z;
        EXPECT_EQ(U32(update.calls()[0].r16), c);
        // A positive rate lowers the yaw. Adding 360 before the remainder keeps the result in one
        // turn: from 5 degrees, a rate of 10.24 gives 354.76.
        EXPECT_NEAR(get(s, ps::aim_yaw_target), std::fmod(before - k.yaw_rate + 360.0f, 360.0f), 1e-3);
        // The projection scale and near distance grow with the zoom: z = 0 gives 1.0 and 54, z = 1
        // gives 1.5 and 125.
        EXPECT_EQ(neighbours.calls_to(game::fn::view_set_perspective).back().words({"dh", "dv", "scale", "near"}),
                  words_of({get(c, cam::view_angle_a), get(c, cam::view_angle_b), 0.5f * k.z + 1.0f, 71.0f * k.z + 54.0f}))
            << int(k.kind) << " z " << k.z;
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(get(s, ps::aim_direction[i]), get(s, ps::aim_lookat[i]) - get(s, ps::aim_eye[i]))
                << "from the eye to the look-at point, axis " << i;
        }
        // The next row's entry also runs a step, so a stick left over would turn the view before
        // the yaw is read.
        stick(0, 0);
    }
}

// The hook runs after the rates are worked out and before they are applied, with yaw in f14 and
// pitch in f12. The stick is pushed on both axes, so an unchanged yaw and a pitch of exactly -2
// can come only from the replaced values.
TEST_F(CameraAimView, TheHookMayReplaceTheRates) {
    enter(20);
    stick(80, 80);
    HookRecorder update(game::hooks::aim_view_update, [](uint8_t*, recomp_context* x) {
        x->f14.fl = 0.0f;
        x->f12.fl = -2.0f;
    });
    const float yaw = get(s, ps::aim_yaw_target);
    step();
    EXPECT_FLOAT_EQ(get(s, ps::aim_yaw_target), yaw);
    EXPECT_FLOAT_EQ(get(s, ps::aim_pitch_target), -2.0f);
}

// Eighty frames at one degree each exceed the full range of 55, so every zooming kind reaches its
// stop: -55 for 36, -27.5 for 27 and -41.25 for 20. Kinds 22 and 12 do not zoom, and are expected
// to keep their entry angle both ways.
TEST_F(CameraAimView, ZoomStopsByKind) {
    const struct {
        uint8_t kind;
        float stop;
    } cases[] = {{36, zmax}, {27, 0.5f * zmax}, {20, 0.75f * zmax}, {22, zmax * 0.25f}, {12, zmax * 0.5f}};
    for (const auto& k : cases) {
        put(s, ps::aim_requested, 0);
        enter(k.kind);
        const float entry = get(c, cam::view_angle_a_target);
        hold(0, R | C_UP);
        for (int f = 0; f < 80; f++) step();
        EXPECT_FLOAT_EQ(get(c, cam::view_angle_a_target), k.kind == 22 || k.kind == 12 ? entry : k.stop)
            << int(k.kind);
        hold(0, R | C_UP | C_DOWN);
        const float held = get(c, cam::view_angle_a_target);
        step();
        EXPECT_FLOAT_EQ(get(c, cam::view_angle_a_target), held) << "both buttons: no zoom";
        hold(0, R | C_DOWN);
        for (int f = 0; f < 80; f++) step();
        EXPECT_FLOAT_EQ(get(c, cam::view_angle_a_target), k.kind == 22 || k.kind == 12 ? entry : 0.0f);
        hold(0, R);
    }
}

// The value 0x0A has bits 1 and 3 set by others. Entry adds bit 0 to make 0x0B, and leaving must
// take away that bit alone to get back to 0x0A.
TEST_F(CameraAimView, LeavingRestoresTheViewAndClearsOnlyItsBit) {
    write_u8(ch + chr::hidden_views_extra, 0x0A);
    write_u8(ch + chr::idle_bits, 0x0A);
    enter(20);
    EXPECT_EQ(read_u8(ch + chr::hidden_views_extra), 0x0B);
    // Letting go of R is enough to leave. The same step restores the view and returns 0.
    hold(0, 0);
    EXPECT_EQ(step(), 0u);
    EXPECT_EQ(get(s, ps::aim_requested), 0);
    for (auto f : {cam::view_angle_a, cam::view_angle_b, cam::view_angle_a_target, cam::view_angle_b_target}) {
        EXPECT_EQ(get(c, f), 0.0f);
    }
    EXPECT_EQ(get(c, cam::reset_count), 1);
    EXPECT_EQ(read_u8(ch + chr::hidden_views_extra), 0x0A);
    EXPECT_EQ(read_u8(ch + chr::idle_bits), 0x0A);
    EXPECT_FLOAT_EQ(read_f32(viewport_array + game::viewport_record::view_scale), 1.0f);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 1u);
    EXPECT_FLOAT_EQ(get(s, ps::zoom_angle[0]), zmax * 0.6f) << "the zoom is remembered for the next entry";
}

// An owner value of 2 stands for the character of slot 1, so the field counts from one. Two views
// are needed for that carrier to have a planted record.
TEST_F(CameraAimView, TheEyeSitsAtTheCarriersJoint) {
    set_views(2);
    const vaddr carrier = character(1);
    put(ch, chr::owner, 2);
    put(carrier, chr::joints, 0x80300000);
    put(c, cam::condition_flags, 0x10);
    // The fake writes just the height of the point that the second argument addresses, so 777 in
    // the eye shows that the view took its position from this call.
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t*, recomp_context* x) {
        write_f32(static_cast<uint32_t>(x->r5) + 4, 777.0f);
    });
    enter(31);
    EXPECT_EQ(last_arg(game::fn::joint_point_to_world, 2), 0x80300000u + 64 * 3) << "R-look: joint 3";
    EXPECT_FLOAT_EQ(get(c, cam::eye[1]), 777.0f);
    EXPECT_EQ(read_u8(carrier + chr::hidden_views_extra) & 1, 1) << "the body is the carrier";
}

// The sound callbacks on a positional slot whose record is the camera.
class CameraAimSounds : public CameraAimView {
protected:
    // The slot record and the halfword with its sound id lie beyond the memory the fixture plants,
    // so the callbacks cannot overwrite a camera or a player state.
    static constexpr vaddr slot = 0x80220000, id = 0x80220100;
    static constexpr uint16_t motor = 0x700, stop = 0x701, start_id = 0x605;

    void SetUp() override {
        CameraAimView::SetUp();
        neighbours.fake_all(game::fn::sound_play, game::fn::sound_stop, game::fn::broadcast_event_code70);
        const uint16_t table[6] = {motor, stop, start_id, 0x710, 0x711, 0x622};
        for (uint32_t i = 0; i < 6; i++) write_u16(cd::zoom_sound_table + 2 * i, table[i]);
        // The zoom angle is zero or negative, so a scale of -1 turns it into the positive number
        // kept in the slot: -10 degrees is stored as 10.
        write_f32(cd::zoom_sound_scale, -1.0f);
        write_u32(slot + 0x18, c);
        put(s, ps::aim_requested, 2);
    }
    // The seventh argument is the address of the sound id. The callback answers by rewriting that
    // halfword and returns 1 when the sound should end.
    gpr zoom() { return call(game::aim_view_zoom_sound, slot, 0, 0, 0, 0, 0, id); }
    gpr turn() { return call(game::aim_view_turn_sound, slot, 0, 0, 0, 0, 0, id); }
    // The yaw stays at 1.0, so from frame to frame just the bit pattern of the pitch changes, by
    // an amount the test picks exactly.
    void aim_bits(uint32_t pitch_bits) {
        put(s, ps::aim_yaw_target, 1.0f);
        put(s, ps::aim_pitch_target, std::bit_cast<float>(pitch_bits));
    }
};

// The height of -20.5 is stored as the whole number -20, cut towards zero; rounding down would
// give -21.
TEST_F(CameraAimSounds, BothEndOnceTheViewEnds) {
    put_vec(ch, chr::pos, 10.5f, -20.5f, 300.0f);
    put(s, ps::aim_requested, 0);
    write_u16(id, start_id);
    EXPECT_EQ(zoom(), 1u);
    EXPECT_EQ(read_u16(id), 0) << "the start id is never played by the slot";
    EXPECT_EQ(turn(), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(slot + 4)), -20) << "the slot follows the character";
}

// The first call sees the zoom move from 0 to 10 and picks the motor. The second finds the stored
// 10 unchanged, switches to the stop id and plays the click, and the third must add nothing.
TEST_F(CameraAimSounds, ZoomMotorThenOneStopClick) {
    write_u16(slot + 0x24, 0x1234);
    write_u32(slot + 0x10, 0x80);
    put(c, cam::view_angle_a_target, -10.0f);
    EXPECT_EQ(zoom(), 0u);
    EXPECT_EQ(read_u16(id), motor);
    EXPECT_EQ(last_arg(game::fn::sound_stop, 0), 0x1234u);
    EXPECT_EQ(read_u32(slot + 0x1C), 10u);
    EXPECT_EQ(zoom(), 0u);
    EXPECT_EQ(read_u16(id), stop);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play).back().words({"id", "volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{stop, 0x4E20, 0x40, 0, 0}))
        << "the click plays centred, unbent and dry";
    zoom();
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u) << "quiet afterwards";
    EXPECT_EQ(read_u32(slot + 0x10) & 0x80, 0u);
}

// The word at slot + 0x1C keeps the last aim bits in its low 24 bits and a change count in its top
// byte. Steps of 50 leave the count at 0, while steps of 200 raise it by two each until the sixth
// starts the sound.
TEST_F(CameraAimSounds, SmallAimChangesNeverStartTheTurningSound) {
    uint32_t bits = 0x40000FFF;
    // Seeding the slot with the starting bits makes the first difference 50 too; from an empty
    // slot it would look like a large turn.
    write_u32(slot + 0x1C, bits & 0xFFFFFF);
    for (int f = 0; f < 12; f++) {
        aim_bits(bits -= 50);
        turn();
        EXPECT_EQ(read_u32(slot + 0x1C) >> 24, 0u) << f;
    }
    EXPECT_NE(read_u16(id), 0x61C);
    const uint16_t expected[] = {0, 0, 0, 0, 0, 0x61C};  // counts 2, 4, 6, 8, 10, then turning
    for (uint16_t want : expected) {
        aim_bits(bits -= 200);
        turn();
        EXPECT_EQ(read_u16(id), want);
    }
    turn();
    EXPECT_EQ(read_u16(id), 0x61D) << "no change: the stop sound";
}

// Runs the character's own aim step, which takes the character and a pad address and no camera.
// Its four factors differ from those of the camera view, so reading the wrong table would show in
// the direction.
TEST_F(CameraAimView, ACharacterWithoutACameraAimsByItself) {
    write_f32(cd::char_aim_dt_per_tick, 1.0f / 60.0f);
    write_f32(cd::char_aim_stick_degrees, 1.0f);
    const float share[4] = {1.2f, 0.7f, 0.9f, 1.3f};
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(cd::char_aim_direction_radians + 4 * i, std::numbers::pi_v<float> / 180.0f * share[i]);
    }
    put(s, ps::action_kind, 27);
    put(ch, chr::facing, 130.0f);
    put_vec(ch, chr::pos, 10.0f, 50.0f, 30.0f);
    // The height goes from 44 to 50, and that rise of 6 is added to the eye: 50 + 75 + 6 = 131.
    put(ch, chr::prev_pos[1], 44.0f);  // rising 6 this frame
    // The buttons start empty, so the R bit found afterwards must have been written by the
    // routine.
    write_u16(pads, 0);
    write_u8(pads + 3, 127);
    EXPECT_EQ(call(game::char_aim_view_step, ch, pads), 1u);
    // The eye leads a rising character by its rise; the aim looks along
    // its eased angles, each factor where it belongs.
    EXPECT_EQ((std::array{get(s, ps::aim_eye[0]), get(s, ps::aim_eye[1]), get(s, ps::aim_eye[2])}),
              (std::array{10.0f, 50.0f + 75.0f + 6.0f, 30.0f}));
    const auto dir = look_direction(get(s, ps::aim_yaw), get(s, ps::aim_pitch), share);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(get(s, ps::aim_direction[i]), dir[i], 1e-4f) << "axis " << i;
        EXPECT_NEAR(get(s, ps::aim_lookat[i]), get(s, ps::aim_eye[i]) + dir[i], 1e-4f) << "axis " << i;
    }
    EXPECT_EQ(read_u16(pads) & R, R) << "kind 27 holds R by itself";
    EXPECT_EQ(get(s, ps::aim_requested), 2);
    EXPECT_FLOAT_EQ(get(s, ps::aim_pitch_target), 80.0f) << "wider than the camera view's 50";
    // The pitch springs from 0 towards its own target with its own velocity.
    EXPECT_GT(get(s, ps::aim_pitch), 0.0f);
    EXPECT_GT(get(s, ps::aim_pitch_velocity), 0.0f);
    // The pad still has R set from the call before, so it is the change of action kind that ends
    // the view here.
    put(s, ps::action_kind, 0);
    EXPECT_EQ(call(game::char_aim_view_step, ch, pads), 0u);
    EXPECT_EQ(get(s, ps::aim_requested), 0);
}

} // namespace camera_aim_view_test
