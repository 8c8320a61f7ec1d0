// Shots from level entities frame by frame: the entity queued through the
// command processor on the frames it applies, the shot update after it.
// Then the straight rail, the close-behind view and the room handler.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "camera_fixture.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/scripting/room_markers.h"
#include "game/scripting/script_commands.h"
#include "game/gfx/matrix.h"
#include "support/length_spy.h"

namespace camera_shots_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;

// A camera entity's fields as a room's table holds them.
struct EntitySpec {
    // Stored as the byte at +0x17 of the record, with p1, p2 and p3 as the words at +0x18, +0x1C
    // and +0x20. What those three words mean depends on the kind.
    uint8_t kind;
    uint32_t p1 = 0, p2 = 0, p3 = 0;
    int16_t x = 0, y = 0, z = 0, half_length = 0;
    float factors[4] = {};  // entity floats +0x28, +0x24, +0x30, +0x2C in the shot's order
};

// Holds one camera and one player state, with small entity, marker and fixed-point tables in
// emulated memory. A test writes a record, then steps the camera with frame() and reads the
// camera's fields back.
class CameraShots : public CameraFixture {
protected:
    // The tables sit 0x1000 bytes apart, which leaves room for 78 entities of 52 bytes and 256
    // markers of 16. A higher id or index would write into the next table.
    static constexpr vaddr entities = 0x80240000, markers = 0x80241000, fixed_points = 0x80242000;

    void SetUp() override {
        CameraFixture::SetUp();
        // These calls lead out of the camera code, so they are replaced here. Tests that depend on
        // an answer, such as which character is placed in the room, fake that one call again with
        // their own result.
        neighbours.fake_all(game::fn::script_command_call_a, game::fn::marker_find_nearest,
                            game::fn::room_placement_index, game::fn::char_by_placement_index);
        write_u32(cd::level_entity_table, entities);
        write_u32(game::room_markers::table, markers);
        write_u32(cd::fixed_camera_points, fixed_points);
        write_f32(cd::shot_rail_reach, 1.0e9f);
        // A quarter per frame brings the blend factor from 0 to 1 in four frames, the count the
        // kind-1 test relies on.
        write_f32(cd::shot_blend_growth, 0.25f);
        // Both factors turn degrees into radians here. The test for the look point's start gives
        // them different values so that it can tell them apart.
        for (vaddr a : {cd::shot_look_radians_x, cd::shot_look_radians_z}) write_f32(a, std::numbers::pi_v<float> / 180);
        // An ease of 0.5 moves a value half way each frame, so expected results can be worked out
        // by hand: from 600 towards 800 gives 700.
        write_f32(cd::shot_look_ease, 0.5f);
        write_f32(cd::shot_ring_target_ease, 0.5f);
        c = camera(0), s = state(0);
        // Here -1 means no fixed point is in use. Zero would be a valid index into the point
        // table.
        put(c, cam::fixed_point_index, -1);
        put_vec(c, cam::eye, 0.0f, 100.0f, 300.0f);
        put_vec(c, cam::saved_eye, 0.0f, 100.0f, 300.0f);
    }

    // Writes the whole record, so a second call with the same id replaces the first, and fields
    // left out of the spec go back to zero.
    void entity(uint32_t id, const EntitySpec& e) {
        const vaddr a = entities + 52 * id;
        write_u8(a + 0x17, e.kind);
        write_u32(a + 0x18, e.p1);
        write_u32(a + 0x1C, e.p2);
        write_u32(a + 0x20, e.p3);
        const int16_t halves[] = {e.x, e.y, e.z, e.half_length};
        for (uint32_t i = 0; i < 4; i++) write_u16(a + 2 * i, static_cast<uint16_t>(halves[i]));
        // The order is not ascending: factors[0] goes to +0x28, factors[1] to +0x24, factors[2] to
        // +0x30 and factors[3] to +0x2C.
        const uint32_t float_at[] = {0x28, 0x24, 0x30, 0x2C};
        for (uint32_t i = 0; i < 4; i++) write_f32(a + float_at[i], e.factors[i]);
    }

    // One frame of the camera's shot work: the entity's command when it
    // applies this frame, the processor, then the update.
    void frame(int32_t id) {
        // A negative id queues nothing, but the processor and the update still run. That is how
        // tests let a shot end: its entity simply fails to apply on this frame.
        if (id >= 0) {
            // The command carries the address of the record, and the entity's id goes into the
            // camera separately on the next line. Both must be in place before the processor runs.
            call(game::camera_queue_command, c, 1, entities + 52 * id);
            put(c, cam::queued_entity, id);
        }
        run(game::func_15128CB0, c);
        run(game::camera_shot_update, c);
    }

    // Writes a 16-byte marker with its position in the first three halfwords and up to five links
    // from +9. Unused links stay 0xFF. The length of the list is not checked, so pass five at
    // most.
    void marker(uint32_t i, int16_t x, int16_t y, int16_t z, std::initializer_list<uint8_t> links) {
        const vaddr m = markers + 16 * i;
        write_u16(m, static_cast<uint16_t>(x)), write_u16(m + 2, static_cast<uint16_t>(y)), write_u16(m + 4, static_cast<uint16_t>(z));
        for (uint32_t k = 0; k < 5; k++) write_u8(m + 9 + k, 0xFF);
        uint32_t k = 0;
        for (uint8_t l : links) write_u8(m + 9 + k++, l);
        // The count grows to the highest index plus one and does not shrink. Writing marker 1 and
        // then marker 0 leaves it at 2.
        write_u16(game::room_markers::count, static_cast<uint16_t>(std::max<int>(read_u16(game::room_markers::count), i + 1)));
    }

    bool slot_taken(uint32_t slot) { return get(c, cam::save_slot_used[slot]) != 0; }

    vaddr c = 0, s = 0;
};

TEST_F(CameraShots, ThePlayersStateEndsAShotExceptKindFour) {
    // Kind 3 shows the rule and kind 4 the exception. Both start in death phase 0, because the
    // shot has to be running before the phase changes.
    for (uint8_t kind : {3, 4}) {
        SCOPED_TRACE(kind);
        entity(5, {.kind = kind, .p1 = 250, .p2 = 60});
        put(s, ps::death_phase, 0);
        frame(5);
        ASSERT_EQ(get(c, cam::shot_active), 1u);
        put(s, ps::death_phase, 2);
        // The entity applies on this frame too, so when the kind-3 shot ends it is the death phase
        // that ends it, not a missing command.
        frame(5);
        EXPECT_EQ(get(c, cam::shot_active), kind == 4 ? 1u : 0u);
        // Entity kind 13 is what the camera holds once a shot is over. Other tests here expect the
        // same value after an end.
        EXPECT_EQ(get(c, cam::entity_kind), kind == 4 ? 4u : 13u);
        EXPECT_EQ(get(c, cam::mode_flags), 1u) << "the look mode went back";
        put(s, ps::death_phase, 0);
        frame(-1);  // ends kind 4 too
        EXPECT_EQ(get(c, cam::shot_active), 0u);
    }
}

TEST_F(CameraShots, HeightLimitsHoldOnlyOnTheFramesTheyApply) {
    entity(3, {.kind = 11, .p1 = 40, .p2 = 400, .p3 = 7});
    // The pattern covers two applied frames in a row, a single gap, a return after the gap, and
    // two gaps in a row. Limits that lingered for a frame would show at index 2 or 4.
    const bool arrives[] = {true, true, false, true, false, false};
    for (size_t f = 0; f < std::size(arrives); f++) {
        frame(arrives[f] ? 3 : -1);
        EXPECT_EQ(get(c, cam::height_min), arrives[f] ? 40.0f : 0.0f) << f;
        EXPECT_EQ(get(c, cam::height_max), arrives[f] ? 400.0f : 0.0f) << f;
        EXPECT_EQ(get(c, cam::distance_cap), arrives[f] ? 7.0f : 0.0f) << f;
    }
}

TEST_F(CameraShots, ALookShotPushesItsModesAndTheFirstFrameWithoutItGivesThemBack) {
    entity(4, {.kind = 3, .p1 = 250, .p2 = 60, .p3 = 8, .x = 500, .y = 20, .z = -100});
    // Profile 3 and target kind 5 are both nonzero, so a value that was kept, cleared or restored
    // can be told from a default.
    put(c, cam::view_profile, 3);
    put(c, cam::target_kind, 5u);
    frame(4);
    EXPECT_EQ(get(c, cam::mode_flags), 0x400u);
    EXPECT_EQ(get(c, cam::view_profile), 3) << "the look keeps the view profile";
    EXPECT_EQ(get(c, cam::target_kind), 0u) << "and takes target kind 0";
    // Two slots are in use because the shot and its preset each save state: slot 2 belongs to the
    // look shot's mode and slot 7 to preset 8 from p3.
    EXPECT_TRUE(slot_taken(2) && slot_taken(7));
    // Bit 0x8 is already part of the 0xE that comes back when the shot ends, so 0x80 is the bit
    // that is new here.
    EXPECT_EQ(get(c, cam::behaviour_flags) & 0x88, 0x88u) << "preset 8 and the look shot";
    // The point of interest is a pointer into the camera's own record, aimed at the copy of the
    // entity's position. It goes back to null when the shot ends.
    EXPECT_EQ(get(c, cam::poi), c + cam::poi_point[0]);
    EXPECT_EQ(get(c, cam::poi_point[0]), 500.0f);
    EXPECT_EQ(get(c, cam::follow_distance), 250.0f);
    EXPECT_EQ(get(c, cam::shot_height), 60);

    // Pushing again would save the shot's own mode 0x400 over the saved 1, and the end below could
    // then no longer bring back 1.
    frame(4);
    EXPECT_EQ(get(c, cam::mode_flags), 0x400u) << "applied again, nothing popped";

    frame(-1);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::behaviour_flags), 0xEu) << "slot 7 gave the behaviour flags back";
    EXPECT_EQ(get(c, cam::target_kind), 5u);
    EXPECT_FALSE(slot_taken(2) || slot_taken(7));
    EXPECT_EQ(get(c, cam::entity_kind), 13u);
    EXPECT_EQ(get(c, cam::poi), 0u);
    EXPECT_EQ(get(c, cam::shot_height), 0);
    EXPECT_EQ(get(c, cam::fixed_point_index), -1);
}

TEST_F(CameraShots, ANewShotFirstGivesBackTheModesOfTheLastOne) {
    entity(4, {.kind = 3, .p1 = 250, .p2 = 60});
    entity(6, {.kind = 13});
    frame(4);
    // This marks the flags while the look shot runs. If the new shot saved them before the old one
    // gave its own back, 0x1000 would turn up in slot 2.
    put(c, cam::behaviour_flags, get(c, cam::behaviour_flags) | 0x1000);
    frame(6);
    EXPECT_EQ(get(c, cam::shot_id), 6);
    // The order is pop, then push. With the pop left out, the saved mode would be the look shot's
    // 0x400 instead of 1.
    EXPECT_EQ(get(c, cam::saved_mode_flags[2]), 1u) << "kind 13 pushed the mode the look shot had taken over";
    EXPECT_EQ(get(c, cam::saved_behaviour_flags[2]), 0xEu);
}

TEST_F(CameraShots, ReapplyingIntoATakenSlotChangesNoSavedState) {
    entity(4, {.kind = 7, .p1 = 300, .p2 = 80, .p3 = 8});  // preset 8 and a rail with flag 0x8
    marker(0, 0, 0, 0, {1});
    marker(1, 1000, 0, 0, {0});
    frame(4);
    ASSERT_TRUE(slot_taken(7) && slot_taken(12));
    // These values differ from what the slots saved on the first frame, so a second save would
    // change a saved field. They are written before the snapshot so that they do not count as
    // changes themselves.
    put(c, cam::behaviour_flags, 0x5555);
    put(c, cam::distance_preset, 3);
    const RecordSnapshot before = snapshot(c);
    frame(4);
    // Other fields may change in the course of a frame, so the check covers just those whose names
    // contain "saved_".
    for (const std::string& name : snapshot(c).changed_since(before)) {
        EXPECT_EQ(name.find("saved_"), std::string::npos) << name;
    }
}

TEST_F(CameraShots, ARailShotFollowsTheNearestLinkOfTheNearestMarker) {
    marker(0, 0, 0, 0, {1, 2});
    marker(1, 1000, 0, 0, {0});
    marker(2, 0, 0, 1000, {0});
    entity(9, {.kind = 7, .p1 = 320, .p2 = 90, .p3 = 0x4 | 0x8});
    // The eye is 100 from the link to marker 1, which runs along x, and 300 from the link to
    // marker 2, which runs along z. The first link wins, and the projection onto it is (300, 0) in
    // x and z.
    put_vec(c, cam::eye, 300.0f, 50.0f, 100.0f);
    // A nonzero reset count puts the eye on the rail in one frame. With 0 the eye springs towards
    // it over many frames, as the second half of this test shows.
    put(c, cam::reset_count, 1);
    frame(9);
    EXPECT_EQ(neighbours.count(game::fn::marker_find_nearest), 1u);
    const auto nearest = neighbours.calls_to(game::fn::marker_find_nearest).back();
    EXPECT_EQ((std::array{nearest.f32("x"), nearest.f32("y"), nearest.f32("z")}), (std::array{300.0f, 50.0f, 100.0f}))
        << "nearest the eye";
    EXPECT_EQ(nearest.words({"kind", "layer"}), (std::vector<uint32_t>{7, 0})) << "graph 7";
    EXPECT_FLOAT_EQ(get(c, cam::eye[0]), 300.0f) << "projected on the link to marker 1";
    EXPECT_FLOAT_EQ(get(c, cam::eye[2]), 0.0f);
    EXPECT_FLOAT_EQ(get(c, cam::eye[1]), 50.0f) << "flag 0x8 leaves the height free";
    EXPECT_EQ(get(c, cam::follow_distance), 320.0f);
    EXPECT_EQ(get(c, cam::height_setting), 90.0f);
    EXPECT_EQ(get(c, cam::rail_shot_active), 1);
    // The low part is the id of the entity, so id 9 gives 0x4009.
    EXPECT_EQ(get(c, cam::pending_entity_word), 9u | 0x4000);
    EXPECT_EQ(get(c, cam::pending_entity_repeat), 1u);

    put(c, cam::reset_count, 0);
    // The rail lies at z 0 and the eye starts at 200. After 30 frames it must have covered more
    // than half the way and may overshoot by less than 1.
    put_vec(c, cam::eye, 300.0f, 50.0f, 200.0f);
    for (int f = 0; f < 30; f++) frame(9);
    EXPECT_LT(get(c, cam::eye[2]), 100.0f) << "springs towards the rail";
    EXPECT_GT(get(c, cam::eye[2]), -1.0f);
}

TEST_F(CameraShots, ARailWithoutLinksOrMarkersKeepsTheEye) {
    marker(0, 0, 0, 0, {});
    entity(9, {.kind = 7, .p1 = 320, .p2 = 90});
    // One marker exists, so its count is 1. Index 0 finds it with five links of 0xFF, while 0xFF
    // and 7 must not be used to read a marker at all.
    for (gpr nearest : {gpr{0}, gpr{0xFF}, gpr{7}}) {  // no links, no marker, past the count
        SCOPED_TRACE(nearest);
        neighbours.fake(game::fn::marker_find_nearest, nearest);
        put_vec(c, cam::eye, 300.0f, 50.0f, 100.0f);
        // With a reset pending, any projection would move the eye at once, so an unchanged eye
        // after one frame is a firm result.
        put(c, cam::reset_count, 1);
        frame(9);
        EXPECT_EQ(get(c, cam::eye[0]), 300.0f);
        EXPECT_EQ(get(c, cam::eye[1]), 50.0f);
        EXPECT_EQ(get(c, cam::eye[2]), 100.0f);
        // The shot itself stays active. A rail that cannot be found leaves just the eye's position
        // alone.
        EXPECT_EQ(get(c, cam::shot_active), 1u);
    }
}

TEST_F(CameraShots, AFixedPointSnapsOnceForPresetsFiveAndSeventeen) {
    const int16_t point[] = {100, 200, 300};
    // Fixed points are 24 bytes apart, so index 2 lies 48 bytes into the table, the address
    // expected in fixed_point_in_use below.
    for (uint32_t i = 0; i < 3; i++) write_u16(fixed_points + 24 * 2 + 2 * i, static_cast<uint16_t>(point[i]));
    // Values 5 and 17 snap; 0 is the contrast that leaves the eye where it is.
    for (uint32_t p3 : {5u, 17u, 0u}) {
        SCOPED_TRACE(p3);
        // Forgetting the point makes each pass a first use. Without this, the second and third
        // passes would count as the same point applied again.
        put(c, cam::fixed_point_index, -1);
        entity(2, {.kind = 5, .p1 = 2, .p2 = 640, .p3 = p3});
        put(c, cam::reset_count, 0);
        put(c, cam::condition_flags, 0);
        put_vec(c, cam::eye, 7.0f, 8.0f, 9.0f);
        frame(2);
        const bool snaps = p3 != 0;
        EXPECT_EQ(get(c, cam::mode_flags), 0x40u);
        EXPECT_EQ(read_u32(cd::fixed_point_in_use), fixed_points + 48);
        EXPECT_EQ(get(c, cam::tether_length), 640.0f);
        EXPECT_EQ(get(c, cam::tether_anchor_source[1]), 200.0f);
        EXPECT_EQ(get(c, cam::tether_anchor[0]), snaps ? 100.0f : 7.0f) << "the point, or the eye kept";
        EXPECT_EQ(get(c, cam::reset_count), snaps ? 1 : 0);
        EXPECT_EQ(get(c, cam::condition_flags) & 0x4, snaps ? 0x4u : 0u);
        EXPECT_EQ(get(c, cam::fixed_point_p3), static_cast<int16_t>(p3));

        put_vec(c, cam::eye, 7.0f, 8.0f, 9.0f);
        put(c, cam::reset_count, 0);
        // Just the length changes, from 640 to 900, and the index stays 2. Under presets 5 and 17
        // the tether keeps 640, while p3 of 0 takes the new 900.
        entity(2, {.kind = 5, .p1 = 2, .p2 = 900, .p3 = p3});
        frame(2);
        EXPECT_EQ(get(c, cam::eye[0]), 7.0f) << "the same point again only refreshes p3";
        EXPECT_EQ(get(c, cam::tether_length), snaps ? 640.0f : 900.0f);
        frame(-1);
        EXPECT_EQ(get(c, cam::mode_flags), 1u);
    }
}

TEST_F(CameraShots, AKindOneShotBlendsTheTargetBackBeforeTheNextApplies) {
    entity(1, {.kind = 1, .p1 = 200, .p2 = 50, .x = 400, .z = 0});
    put_vec(c, cam::target_point, 0.0f, 0.0f, 0.0f);
    frame(1);
    // The target starts at 0 and the point lies at x 400, so the ring's ease of 0.5 gives 200.
    EXPECT_EQ(get(c, cam::blended_target_x), 200.0f) << "half way to the point";
    EXPECT_EQ(get(c, cam::target_point[0]), 100.0f);
    put_vec(c, cam::target_point, 0.0f, 0.0f, 0.0f);
    frame(-1);
    EXPECT_EQ(get(c, cam::shot_active), 0u);
    int frames = 0;
    // The entity is applied on each pass but has to wait for the blend to finish. The limit of 10
    // makes a blend that does not end fail the test instead of hanging it.
    while (get(c, cam::shot_active) == 0 && frames < 10) {
        frame(1);
        frames++;
    }
    EXPECT_EQ(frames, 4) << "the blend factor grows by 0.25 to 1 first";
}

TEST_F(CameraShots, LookAtACharacterPlacedInTheRoom) {
    const vaddr other = character(5);
    put_vec(other, chr::pos, 600.0f, 40.0f, 300.0f);
    put_vec(character(0), chr::pos, -50.0f, 0.0f, 0.0f);
    neighbours.fake(game::fn::room_placement_index, 12);
    neighbours.fake(game::fn::char_by_placement_index, other);
    for (uint8_t kind : {10, 14}) {
        SCOPED_TRACE(kind);
        // The 3 in the high byte of 0x307 is there to be ignored. The placement lookup must
        // receive 7, not 0x307.
        entity(8, {.kind = kind, .p1 = 0x307, .p2 = 280, .p3 = 90});
        // Under a reset the look point lands on the character at once. Without it the ease would
        // leave the point part of the way there.
        put(c, cam::reset_count, 1);
        frame(8);
        EXPECT_EQ(last_arg(game::fn::room_placement_index, 0), 7u) << "the low byte of p1";
        EXPECT_EQ(get(c, cam::mode_flags), 0x400u);
        EXPECT_EQ(get(c, cam::poi_point[0]), kind == 14 ? -50.0f : 600.0f)
            << "kind 14 looks at the camera's own player";
        EXPECT_EQ(get(c, cam::follow_distance), 280.0f);
        EXPECT_EQ(get(c, cam::shot_height), 90);
        frame(-1);
    }
    // Entity 8 still holds the kind-14 record from the last pass. A null character must stop the
    // shot before it pushes a mode, so the mode flags stay 1.
    neighbours.fake(game::fn::char_by_placement_index, 0);
    frame(8);
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "no such character: no shot";
}

// Kind 2 keeps the eye at least its distance from the target, and kind 1
// out of its ring around the point: each pushes the eye out along the yaw
// by a factor that grows each frame to its limit.
TEST_F(CameraShots, DistanceShotsPushTheEyeOut) {
    // The two kinds have separate growth and limit values, all different, so a kind that read the
    // other's pair would give a wrong factor.
    write_f32(cd::shot_push_out_growth, 0.25f);
    write_f32(cd::shot_push_out_max, 0.6f);
    write_f32(cd::shot_ring_push_out_growth, 0.125f);
    write_f32(cd::shot_ring_push_out_max, 0.7f);
    struct Case {
        uint8_t kind;
        float eye_z, eye_z_after, factor_after;
        uint32_t mode;
    } const cases[] = {
        {2, 300.0f, 350.0f, 0.6f, 0x2000},  // 100 short of 400, by 0.5
        {2, 500.0f, 500.0f, 0.5f, 0x2000},  // far enough
        {1, 300.0f, 350.0f, 0.625f, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int{k.kind} << " " << k.eye_z);
        // For the first case the eye is 300 from the target on the ground, its height of 100 not
        // counted. It is 100 short, so a factor of 0.5 moves it by 50 to 350. The factor then
        // grows to 0.75 and is cut to 0.6. Using the grown factor for the move would give 360
        // instead.
        entity(6, {.kind = k.kind, .p1 = 400, .p2 = 60});
        put_vec(c, cam::target_point, 0.0f, 0.0f, 0.0f);
        put_vec(c, cam::eye, 0.0f, 100.0f, k.eye_z);
        // With yaw 0 the push runs along z alone, which is why x must stay 0.
        put(c, cam::yaw_radians, 0.0f);
        // Set again for each case because the case before may have raised it. An eye that is
        // already far enough leaves it at 0.5.
        put(c, cam::shot_push_out, 0.5f);
        frame(6);
        EXPECT_EQ(get(c, cam::mode_flags), k.mode);
        EXPECT_FLOAT_EQ(get(c, cam::eye[2]), k.eye_z_after);
        EXPECT_FLOAT_EQ(get(c, cam::eye[0]), 0.0f);
        EXPECT_FLOAT_EQ(get(c, cam::shot_push_out), k.factor_after);
        EXPECT_EQ(get(c, cam::follow_distance), 400.0f);
        EXPECT_EQ(get(c, cam::shot_height), 60);
        frame(-1);
        frame(-1);
    }
}

// A rail shot's spring constants: a quarter while C is held under flag
// 0x2, seven or four times as the character runs under flag 0x40.
TEST_F(CameraShots, ARailShotsSpringsByItsFlags) {
    entity(9, {.kind = 7, .p1 = 320, .p2 = 90});
    struct Case {
        const char* name;
        uint32_t flags;
        uint16_t held;
        float speed, factor;
        uint32_t behaviour_set;
    } const cases[] = {
        {"flag 0x2 with C held", 0x2, 0x1, 0.0f, 0.25f, 0x8},
        {"flag 0x2 without", 0x2, 0x0, 0.0f, 1.0f, 0},
        {"flag 0x40 running", 0x40, 0x0, 40.0f, 7.0f, 0x20000},
        {"flag 0x40 walking", 0x40, 0x0, 20.0f, 4.0f, 0x20000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        entity(9, {.kind = 7, .p1 = 320, .p2 = 90, .p3 = k.flags});
        hold(0, k.held);
        put(character(0), chr::speed, k.speed);
        put(c, cam::reset_count, 1);
        frame(9);
        // The base constants are 1.5 and 2.5, as the row with factor 1 shows. A quarter gives
        // 0.375 and 0.625, and seven times gives 10.5 and 17.5.
        EXPECT_FLOAT_EQ(get(c, cam::shot_stiffness), 1.5f * k.factor);
        EXPECT_FLOAT_EQ(get(c, cam::shot_damping), 2.5f * k.factor);
        // Tests that the listed bits are present and ignores the others. A row with 0 asks for no
        // bits.
        EXPECT_EQ(get(c, cam::behaviour_flags) & k.behaviour_set, k.behaviour_set);
        frame(-1);
    }
}

TEST_F(CameraShots, ALookAtACharacterEasesTowardsItAwayFromAReset) {
    const vaddr other = character(5);
    neighbours.fake(game::fn::room_placement_index, 12);
    neighbours.fake(game::fn::char_by_placement_index, other);
    entity(8, {.kind = 10, .p1 = 7, .p2 = 280});
    put_vec(other, chr::pos, 600.0f, 40.0f, 300.0f);
    put(c, cam::reset_count, 1);
    frame(8);
    EXPECT_EQ(get(c, cam::poi_point[0]), 600.0f);
    // The first frame put the look point exactly on the character. With the reset cleared and the
    // character moved, the next frame covers half of each axis: 600 to 700, 40 to 60 and 300 to
    // 200.
    put(c, cam::reset_count, 0);
    put_vec(other, chr::pos, 800.0f, 80.0f, 100.0f);
    frame(8);
    EXPECT_EQ((std::array{get(c, cam::poi_point[0]), get(c, cam::poi_point[1]), get(c, cam::poi_point[2])}),
              (std::array{700.0f, 60.0f, 200.0f}))
        << "half way, the ease at 0.5";
}

// Off a reset, the look point starts ahead of the target along the yaw, the
// two factors each their own (x by the sine of yaw x K1, z by the cosine of
// yaw x K2, both times the eye's horizontal distance to the character), then
// eases towards the character.
TEST_F(CameraShots, ALookAtACharacterStartsAheadOfTheTargetAlongTheYaw) {
    constexpr float degree = std::numbers::pi_v<float> / 180.0f;
    // One degree for x and two for z make a swap of the factors visible: yaw 20 gives the sine of
    // 20 degrees but the cosine of 40.
    write_f32(cd::shot_look_radians_x, degree);
    write_f32(cd::shot_look_radians_z, 2.0f * degree);
    const vaddr other = character(5);
    neighbours.fake(game::fn::room_placement_index, 12);
    neighbours.fake(game::fn::char_by_placement_index, other);
    put_vec(other, chr::pos, 600.0f, 40.0f, 300.0f);  // 600 from the eye (0, 100, 300), across
    put_vec(c, cam::target_point, 20.0f, 35.0f, -10.0f);
    put(c, cam::yaw, 20.0f);
    put(c, cam::reset_count, 0);
    entity(8, {.kind = 10, .p1 = 7, .p2 = 280});
    frame(8);
    // In numbers, the start is about (-185.2, 35, -469.6). Half way from there to the character at
    // (600, 40, 300) gives about (207.4, 37.5, -84.8).
    const float start[3] = {20.0f - std::sin(20.0f * degree) * 600.0f, 35.0f,
                            -10.0f - std::cos(40.0f * degree) * 600.0f};
    const float at[3] = {600.0f, 40.0f, 300.0f};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(get(c, cam::poi_point[i]), start[i] + (at[i] - start[i]) * 0.5f, 0.05f) << i;
    }
    EXPECT_EQ(get(c, cam::swing_yaw), 20.0f);
    EXPECT_EQ(get(c, cam::poi), c + cam::poi_point);
}

// How a shot's end leaves the target: a kind-0 shot hands its target over
// at once; a kind-14 shot gives the follow back to the camera's player.
TEST_F(CameraShots, TheEndOfKindsZeroAndFourteen) {
    entity(2, {.kind = 0, .p1 = 200, .p2 = 50, .x = 400});
    frame(2);
    put_vec(c, cam::target_point, 50.0f, 0.0f, 70.0f);
    // The blended target is set far from the real one. Any blend back towards it would pull the
    // target away from 50 and 70.
    put(c, cam::blended_target_x, 999.0f);
    put(c, cam::blended_target_z, 999.0f);
    frame(-1);
    EXPECT_EQ(get(c, cam::shot_active), 0u);
    EXPECT_EQ(get(c, cam::target_point[0]), 50.0f) << "no blend back";
    EXPECT_EQ(get(c, cam::target_point[2]), 70.0f);

    write_f32(cd::shot_end_follow_fraction, 0.375f);
    neighbours.fake(game::fn::room_placement_index, 12);
    neighbours.fake(game::fn::char_by_placement_index, character(5));
    entity(8, {.kind = 14, .p1 = 7, .p2 = 280});
    frame(8);
    // Kind 14 swaps the roles: the camera follows the placed character while it looks at its own
    // player.
    EXPECT_EQ(get(c, cam::followed), character(5));
    // The follow is handed back with the end's fraction, which the hand-over
    // itself then starts again from 0.
    std::vector<std::pair<uint32_t, float>> handed;
    // Installed after the shot has begun, so the earlier change to character 5 is not recorded.
    // The fraction is read before the real routine runs, because that routine sets it back to 0.
    // The real call must still be made for the follow to change.
    neighbours.fake(game::fn::camera_follow_character, [&](uint8_t* r, recomp_context* cx) {
        handed.emplace_back(U32(cx->r5), game::load(r, c, cam::follow_fraction));
        game::camera_follow_character(r, cx);
    });
    frame(-1);
    // Comparing the whole list also proves that the hand-over happens exactly once.
    EXPECT_EQ(handed, (std::vector<std::pair<uint32_t, float>>{{0, 0.375f}}));
    EXPECT_EQ(get(c, cam::followed), character(0)) << "following the camera's own player again";
}

TEST_F(CameraShots, AStraightRailPushesItsModeAndSetsUpTheRail) {
    entity(3, {.kind = 15});
    // Passes the call on to the real setup, so the rail is built as usual while the call can still
    // be counted.
    neighbours.fake(game::fn::camera_rail_setup, [](uint8_t* r, recomp_context* cx) { game::camera_rail_setup(r, cx); });
    put(c, cam::view_profile, 3);
    put(c, cam::behaviour_flags, 0xEu);
    frame(3);
    EXPECT_EQ(get(c, cam::mode_flags), 0x800000u);
    EXPECT_EQ(get(c, cam::view_profile), 0);
    // Of the two bits in the mask, 0x200 must be set and 0x8, present in the starting 0xE, must be
    // cleared.
    EXPECT_EQ(get(c, cam::behaviour_flags) & 0x208u, 0x200u);
    EXPECT_EQ(neighbours.count(game::fn::camera_rail_setup), 1u);
}

// Preset rows: whether slot 7 is pushed, with which mode and profile, and
// the behaviour bits and height offset left.
TEST_F(CameraShots, ShotPresets) {
    // Each row starts from mode 1, profile 3, flags 0xE and height offset 5, so a column with that
    // value means the preset left the field alone. Preset 29, for example, turns 0xE into
    // 0x1000016 by clearing 0x8 and setting 0x10 and 0x1000000.
    struct Row {
        uint32_t preset;
        bool pushes;
        uint32_t mode;
        int32_t profile;
        uint32_t behaviour;
        float height_offset;
    } rows[] = {
        {1, true, 1, 0, 0xE, 5.0f},           {2, true, 1, 3, 0x6, 5.0f},        {14, true, 2, 3, 0xE, 5.0f},
        {16, true, 8, 3, 0xE, 5.0f},          {22, true, 1, 3, 0x80E, -30.0f},   {21, true, 1, 3, 0xE, 0.0f},
        {29, true, 1, 3, 0x1000016, 5.0f},    {24, true, 1, 3, 0x8000000E, 5.0f}, {4, false, 1, 3, 0xE, 5.0f},
        {20, false, 1, 3, 0xE, 5.0f},         {31, false, 1, 3, 0xE, 5.0f},      {0, false, 1, 3, 0xE, 5.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.preset);
        // Frees the slot from the row before. This has to come first, because a pop writes the
        // saved values back and would undo the starting values set below.
        call(game::camera_pop_mode, c, 7);
        put(c, cam::mode_flags, 1);
        put(c, cam::behaviour_flags, 0xE);
        put(c, cam::view_profile, 3);
        put(c, cam::height_offset_target, 5.0f);
        call(game::func_1512FE00, c, r.preset);
        EXPECT_EQ(slot_taken(7), r.pushes);
        EXPECT_EQ(get(c, cam::mode_flags), r.mode);
        EXPECT_EQ(get(c, cam::view_profile), r.profile);
        EXPECT_EQ(get(c, cam::behaviour_flags), r.behaviour);
        EXPECT_EQ(get(c, cam::height_offset_target), r.height_offset);
    }
    // Takes slot 7 by hand, so preset 3 finds it occupied. The flags are set back to 0xE
    // afterwards, and the preset must still add 0x10000000 to them.
    ASSERT_EQ(call(game::camera_push_mode, c, 1, 0, 3, 7), 1u);
    put(c, cam::behaviour_flags, 0xE);
    call(game::func_1512FE00, c, 3);
    EXPECT_EQ(get(c, cam::behaviour_flags), 0x1000000Eu) << "the bits are set whether or not the slot was free";

    put(c, cam::reset_count, 0);
    call(game::func_1512FE00, c, 30);
    EXPECT_EQ(get(c, cam::reset_count), 1) << "preset 30 snaps to the followed character";
}

// The straight rail through a centre (0, 100, 0), half-length 500, along x.
class CameraRail : public CameraShots {
protected:
    // With factors 1, 0, 1, 0 the default rail runs along x from (-500, 100, 0) to (500, 100, 0).
    // A half-length of 0 makes both ends the same point.
    void rail(uint32_t side, int16_t half_length = 500) {
        entity(15, {.kind = 15, .p1 = side, .p2 = 200, .p3 = 50, .x = 0, .y = 100, .z = 0, .half_length = half_length,
                    .factors = {1.0f, 0.0f, 1.0f, 0.0f}});
        frame(15);
        // Written after the frame so that the rail update called next works from this value. It
        // lies on the rail, so the rail point is the look-at itself.
        put_vec(c, cam::lookat, 100.0f, 100.0f, 0.0f);
    }
    // Runs the rail step alone. No command is processed, so the shot's state stays as rail() left
    // it.
    void update() { run(game::camera_rail_update, c); }
};

TEST_F(CameraRail, SidesPlaceTheEyeBesideOrAlongTheRail) {
    // The rail point is (100, 100, 0), the distance 200 and the height offset 50. Sides 0 and 1
    // stand 200 to either side in z, while 2 and 3 stand 200 ahead and behind along x, all at
    // height 150.
    const float eyes[4][3] = {{100, 150, -200}, {100, 150, 200}, {300, 150, 0}, {-100, 150, 0}};
    for (uint32_t side = 0; side < 4; side++) {
        SCOPED_TRACE(side);
        rail(side);
        EXPECT_EQ(get(c, cam::mode_flags), 0x800000u);
        EXPECT_EQ(get(c, cam::view_profile), 0);
        put(c, cam::reset_count, 1);
        update();
        for (uint32_t i = 0; i < 3; i++) EXPECT_FLOAT_EQ(get(c, cam::eye[i]), eyes[side][i]) << i;
        EXPECT_EQ(get(c, cam::rail_eye_stiffness), 40.0f) << "the springs restart stiff";
        EXPECT_EQ(get(c, cam::rail_eye_damping), 40.0f);
        // Gives slot 2 back, so that the next side pushes the rail's mode anew.
        call(game::camera_pop_mode, c, 2);
    }
}

// Off the axes, every factor its own: half-length 500 with fa 0.6, fb 0.36,
// fc 0.4, fd -1.2 gives a = 300, b = 180, c = 120, e = 360: the segment
// (240, 360, 720) of length 840 from (-120, -80, -360), u = (2, 3, 6) / 7.
// A look-at at the centre is 420 along it, so the rail point is the centre.
TEST_F(CameraRail, AnOffAxisRailPlacesTheEyeByEachFactorAndSide) {
    const float g = 200.0f, ux = 2.0f / 7.0f, uz = 6.0f / 7.0f;
    // The offsets use the x and z parts of the direction without stretching them back to length 1.
    // Since the rail also climbs, the eye ends up about 180.7 from the rail point on the ground,
    // not 200.
    const float offsets[4][2] = {{g * uz, -g * ux}, {-g * uz, g * ux}, {g * ux, g * uz}, {-g * ux, -g * uz}};
    for (uint32_t side = 0; side < 4; side++) {
        SCOPED_TRACE(side);
        // The 0x300 above the side number must be dropped, or no side from 0 to 3 would match.
        entity(15, {.kind = 15, .p1 = 0x300 | side, .p2 = 200, .p3 = 50, .x = 0, .y = 100, .z = 0, .half_length = 500,
                    .factors = {0.6f, 0.36f, 0.4f, -1.2f}});
        frame(15);
        const float start[3] = {-120.0f, -80.0f, -360.0f}, direction[3] = {ux, 3.0f / 7.0f, uz};
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_NEAR(get(c, cam::rail_start[i]), start[i], 1e-3f) << i;
            EXPECT_NEAR(get(c, cam::rail_direction[i]), direction[i], 1e-6f) << i;
        }
        EXPECT_NEAR(get(c, cam::rail_inverse_length), 1.0f / 840.0f, 1e-9f);
        EXPECT_EQ(get(c, cam::rail_side), side) << "the low byte of p1";
        put_vec(c, cam::lookat, 0.0f, 100.0f, 0.0f);
        put(c, cam::reset_count, 1);
        run(game::camera_rail_update, c);
        EXPECT_NEAR(get(c, cam::eye[0]), offsets[side][0], 1e-2f);
        EXPECT_NEAR(get(c, cam::eye[1]), 150.0f, 1e-2f) << "the rail point's height and the offset";
        EXPECT_NEAR(get(c, cam::eye[2]), offsets[side][1], 1e-2f);
        call(game::camera_pop_mode, c, 2);
    }
}

// The look-at's distance from the rail's start is measured in three
// dimensions, by fast_vec3_length.
TEST_F(CameraRail, TheLookAtsDistanceIsMeasuredByTheLengthRoutine) {
    rail(0);
    // Less the start at (-500, 100, 0) this is (630, -40, 40). A distance measured on the ground
    // alone would have 0 in place of -40.
    put_vec(c, cam::lookat, 130.0f, 60.0f, 40.0f);
    put(c, cam::reset_count, 1);
    test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    update();
    bool measured = false;
    // Other vectors may pass through the same routine, so one match among those seen is enough.
    for (const game::Vec3& v : lengths.seen()) measured |= v.x != 0.0f && v.y == -40.0f && v.z == 40.0f;
    EXPECT_TRUE(measured) << "the look-at less the rail's start";
}

TEST_F(CameraRail, TheSpringsRelaxTowardsTen) {
    write_f32(cd::rail_stiffness_rate, 2.0f);
    write_f32(cd::rail_damping_rate, 2.0f);
    rail(2);
    put(c, cam::reset_count, 1);
    update();
    put(c, cam::reset_count, 0);
    // The look-at moves from x 100 to 200. Side 2 stands 200 further along the rail, so the eye
    // has to settle at 400.
    put_vec(c, cam::lookat, 200.0f, 100.0f, 0.0f);
    float last = 40.0f;
    for (int f = 0; f < 60; f++) {
        update();
        const float k = get(c, cam::rail_eye_stiffness);
        // The stiffness may stay level or fall from one frame to the next, but not drop below 10.
        // A value stuck at 40 would pass here, which is why the check after the loop asks for less
        // than 40.
        EXPECT_LE(k, last) << f;
        EXPECT_GE(k, 10.0f) << f;
        last = k;
    }
    EXPECT_LT(last, 40.0f);
    EXPECT_NEAR(get(c, cam::eye[0]), 400.0f, 1.0f) << "the eye followed the look-at along the rail";
}

TEST_F(CameraRail, AnUnknownSideOrARailOfNoLengthKeepsTheEye) {
    const struct {
        uint32_t side;
        int16_t half_length;
    } cases[] = {{4, 500}, {255, 500}, {0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.side);
        rail(k.side, k.half_length);
        put_vec(c, cam::eye, 1.0f, 2.0f, 3.0f);
        // Covers both ways of moving the eye: placed at once under a reset, then by the springs
        // without one.
        for (uint8_t reset : {1, 0}) {
            put(c, cam::reset_count, reset);
            update();
            EXPECT_EQ(get(c, cam::eye[0]), 1.0f);
            EXPECT_EQ(get(c, cam::eye[1]), 2.0f);
            EXPECT_EQ(get(c, cam::eye[2]), 3.0f);
        }
        // Dividing by a length of 0 would give a direction that is not a number and an infinite
        // inverse, and either would spread into the eye's position.
        for (uint32_t i = 0; i < 3; i++) EXPECT_FALSE(std::isnan(get(c, cam::rail_direction[i])));
        EXPECT_TRUE(std::isfinite(get(c, cam::rail_inverse_length)));
        call(game::camera_pop_mode, c, 2);
    }
}

TEST_F(CameraRail, TheCloseBehindViewFramesPlayerZeroOrPlayerOneForCameraThree) {
    set_views(4);
    write_f32(cd::close_behind_radians, std::numbers::pi_v<float>);
    put_vec(character(0), chr::pos, 10.0f, 20.0f, 30.0f);
    // The players stand far apart and their effective angles differ, 90 for player 0 and 0 for
    // player 1, so framing the wrong one shows on x and on z.
    put_vec(character(1), chr::pos, -500.0f, 0.0f, 500.0f);
    put(character(0), chr::facing, 90.0f);
    put(character(1), chr::facing, 90.0f);
    write_u16(character(1) + chr::held, 900);  // the look angle cancels the facing
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        run(game::camera_close_behind_view, camera(i));
        // Cameras 0 to 2 frame player 0 and camera 3 frames player 1, each 150 above the
        // character's position. The eye is 60 behind at the same height: along x for player 0,
        // along z for player 1.
        const float x = i == 3 ? -500.0f : 10.0f, y = i == 3 ? 150.0f : 170.0f, z = i == 3 ? 500.0f : 30.0f;
        EXPECT_FLOAT_EQ(get(camera(i), cam::lookat[0]), x);
        EXPECT_FLOAT_EQ(get(camera(i), cam::lookat[1]), y);
        EXPECT_NEAR(get(camera(i), cam::eye[0]), i == 3 ? x : x - 60.0f, 1e-3);
        EXPECT_FLOAT_EQ(get(camera(i), cam::eye[1]), y);
        EXPECT_NEAR(get(camera(i), cam::eye[2]), i == 3 ? z - 60.0f : z, 1e-3);
    }
}

TEST_F(CameraRail, TheRoomHandlerNamedByTheLevelHeader) {
    constexpr vaddr header = 0x80250000, handler = 0x15FF0000;
    const auto handler_calls = [&] { return neighbours.count(handler); };
    neighbours.fake(handler, 0);
    // Slot 2 of the handler table is filled before the first call, so the two results of zero
    // calls come from the level header and not from an empty table.
    write_u32(cd::room_camera_handlers + 4 * 2, handler);
    call(game::camera_room_handler, c, 9);
    EXPECT_EQ(handler_calls(), 0u) << "no level header yet";
    write_u32(0x800B0DF0, header);
    call(game::camera_room_handler, c, 9);
    EXPECT_EQ(handler_calls(), 0u) << "byte 0: the level has none";
    // The byte at +0xF of the header selects the handler. With 2 the third table entry is called
    // and receives the camera and the 9 unchanged.
    write_u8(header + 0xF, 2);
    call(game::camera_room_handler, c, 9);
    ASSERT_EQ(handler_calls(), 1u);
    EXPECT_EQ(last_arg(handler, 0), c);
    EXPECT_EQ(last_arg(handler, 1), 9u);
    EXPECT_EQ(call(game::camera_true_stub, 0), 1u);
}

} // namespace camera_shots_test
