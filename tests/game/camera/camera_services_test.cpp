// Mode save slots, the mode number, the camera timers and the command ring.
#include <cmath>
#include <numbers>

#include "camera_fixture.h"
#include "game/attach_effects/water_effects.h"
#include "game/hud/angles.h"
#include "game/hud/vectors.h"

namespace camera_services_test {

using game::vaddr;
using namespace test;

// Both helpers return the routine's own answer: 1 when the slot was taken or freed, 0 when the
// request was refused.
class CameraSlots : public CameraFixture {
protected:
    gpr push(vaddr c, uint32_t flags, uint32_t kind, int32_t profile, uint32_t slot) {
        return call(game::camera_push_mode, c, flags, kind, profile, slot);
    }
    gpr pop(vaddr c, uint32_t slot) { return call(game::camera_pop_mode, c, slot); }
};

// A push saves the current mode flags in its slot. Letting a second push into the same slot would
// replace the saved 1 with 0x100, and the pop could no longer return to the normal mode.
TEST_F(CameraSlots, ASlotHoldsOneModeAtATime) {
    const vaddr c = camera(0);
    put(c, cam::distance_preset, 3);
    put(c, cam::allowed_presets, 0xE);
    EXPECT_EQ(push(c, 0x100, 4, 1, 3), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 0x100u);
    // 0x100 has only bit 8 set, so the mode number is 8.
    EXPECT_EQ(get(c, cam::mode), 8);
    EXPECT_EQ(push(c, 0x8, 0, 2, 3), 0) << "a taken slot refuses the push";
    EXPECT_EQ(get(c, cam::mode_flags), 0x100u);
    // The kind of the first push is still there, so the refused push changed neither the flags nor
    // the target.
    EXPECT_EQ(get(c, cam::target_kind), 4u);
    EXPECT_EQ(get(c, cam::saved_mode_flags[3]), 1u);
}

// The slot keeps more than the mode flags: the distance preset and the mask of allowed presets
// come back with it.
TEST_F(CameraSlots, APopRestoresPresetAndMaskAndAppliesThePreset) {
    const vaddr c = camera(0);
    put(c, cam::distance_preset, 2);
    put(c, cam::allowed_presets, 0x6);
    ASSERT_EQ(push(c, 0x40, 0, 0, 7), 1);
    // The live values are changed after the push, so the expected ones can only come from the
    // slot.
    put(c, cam::distance_preset, 1);
    put(c, cam::allowed_presets, 0x2);
    put(c, cam::follow_distance, 999.0f);
    EXPECT_EQ(pop(c, 7), 1);
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::distance_preset), 2);
    EXPECT_EQ(get(c, cam::allowed_presets), 0x6);
    EXPECT_EQ(get(c, cam::follow_distance), camera_planted::presets[2][0]) << "the restored preset is applied";
    EXPECT_EQ(get(c, cam::save_slot_used[7]), 0);
}

// A pop of a free slot and a slot number past the end are both refused with 0 and without a write.
TEST_F(CameraSlots, PoppingAFreeSlotChangesNothing) {
    const vaddr c = camera(0);
    put(c, cam::follow_distance, 999.0f);
    const RecordSnapshot before = snapshot(c);
    EXPECT_EQ(pop(c, 4), 0);
    EXPECT_EQ(pop(c, 21), 0) << "no slot 21";
    EXPECT_EQ(push(c, 2, 0, 0, 40), 0);
    // The whole record is compared, because an index past the slot arrays would land in some other
    // field of the camera.
    EXPECT_TRUE(snapshot(c).changed_since(before).empty());
}

// When several bits are set the lowest wins: 0x2400 has bits 10 and 13 and gives 10, and 0x101
// gives 0.
TEST_F(CameraSlots, TheModeNumberIsTheLowestSetBit) {
    const vaddr c = camera(0);
    const struct {
        uint32_t flags;
        int16_t mode;
    } cases[] = {{0x1, 0}, {0x100, 8}, {0x800000, 23}, {0x101, 0}, {0x2400, 10}};
    for (const auto& k : cases) {
        put(c, cam::mode_flags, k.flags);
        run(game::camera_mode_from_flags, c);
        EXPECT_EQ(get(c, cam::mode), k.mode) << std::hex << k.flags;
    }
    // Relies on the last case above, which left the mode number at 10.
    put(c, cam::mode_flags, 0);
    run(game::camera_mode_from_flags, c);
    EXPECT_EQ(get(c, cam::mode), 10) << "a flag word of 0 leaves the number";
}

// There is one byte per timer, and a single tick moves all four. A timer at 0 stays there instead
// of wrapping to 255.
TEST_F(CameraSlots, TimersTickDownAndOnlyRise) {
    const uint8_t before[4] = {0, 1, 4, 255}, after[4] = {0, 0, 3, 254};
    for (uint32_t i = 0; i < 4; i++) write_u8(game::camera_timers + i, before[i]);
    call(game::camera_frame_timers_tick);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u8(game::camera_timers + i), after[i]) << i;

    const vaddr c = camera(0);
    write_u8(game::camera_timers, 30);
    call(game::camera_timer_raise, c, 20);
    EXPECT_EQ(read_u8(game::camera_timers), 30) << "a smaller raise is ignored";
    // A raise takes the larger of the old and the new value, so 45 replaces 30 while 20 did not.
    call(game::camera_timer_raise, c, 45);
    EXPECT_EQ(read_u8(game::camera_timers), 45);
}

// Three services in sequence on one camera: the reset, following another character, and the snap.
// Each part starts from the state the previous one left.
TEST_F(CameraSlots, ResetAndFollowServices) {
    const vaddr c = camera(0);
    // Two slots are marked as taken by hand, without a push, so the reset has to free them
    // whatever they hold.
    put(c, cam::save_slot_used[1], 1);
    put(c, cam::save_slot_used[5], 1);
    put(c, cam::mode_flags, 0x100);
    put(c, cam::target_kind, 2);
    put(c, cam::view_profile, 4);
    put(c, cam::height_offset_target, 30.0f);
    put(c, cam::aim_look_state, 2);
    put(state(0), ps::aim_look, 3);
    run(game::camera_reset_modes, c);
    EXPECT_EQ(get(c, cam::target_kind), 0u);
    EXPECT_EQ(get(c, cam::view_profile), 1);
    EXPECT_EQ(get(c, cam::save_slot_used[1]), 0);
    EXPECT_EQ(get(c, cam::save_slot_used[5]), 0);
    // The reset goes straight to the normal mode instead of the flags saved in either slot.
    EXPECT_EQ(get(c, cam::mode_flags), 1u);
    EXPECT_EQ(get(c, cam::behaviour_flags), 0xEu);
    // The reset selects preset 3 and also applies it, which is why the follow distance changes
    // with it.
    EXPECT_EQ(get(c, cam::distance_preset), 3);
    EXPECT_EQ(get(c, cam::follow_distance), camera_planted::presets[3][0]);
    EXPECT_EQ(get(c, cam::followed), character(0));
    EXPECT_EQ(get(c, cam::followed_state), state(0));
    EXPECT_EQ(get(c, cam::height_offset_target), 0.0f);
    EXPECT_EQ(get(c, cam::aim_look_state), 0);
    // The reset also reaches into the PlayerState. An aim left on there would disagree with the
    // camera's cleared aim state.
    EXPECT_EQ(get(state(0), ps::aim_look), 0);

    // Following another character keeps the player's state block and slots.
    ASSERT_EQ(call(game::camera_push_mode, c, 0x100, 4, 1, 1), 1);
    // Marked next to the aim's slot 1 to show that following a character pops slot 1 only, where a
    // reset frees the others as well.
    put(c, cam::save_slot_used[9], 1);
    put(c, cam::follow_fraction, 0.7f);
    // The argument is a character index, and the routine turns it into the address checked below.
    call(game::camera_follow_character, c, 5);
    EXPECT_EQ(get(c, cam::followed), character(5));
    EXPECT_EQ(get(c, cam::followed_state), state(0));
    EXPECT_EQ(get(c, cam::mode_flags), 1u) << "slot 1 popped";
    EXPECT_EQ(get(c, cam::save_slot_used[9]), 1);
    EXPECT_EQ(get(c, cam::follow_fraction), 0.0f);

    // A snap puts both eyes on the object and snaps the next frame.
    put(character(5), chr::pos[0], 10.0f), put(character(5), chr::pos[1], 20.0f), put(character(5), chr::pos[2], 30.0f);
    // Unlike the height of 20, so the base height of 5 checked below is seen to come from the
    // floor and not from the object's position.
    put(character(5), chr::floor_y, 5.0f);
    put(character(5), chr::facing, 90.0f);
    write_f32(game::camera_data::snap_stored_yaw, 123.0f);
    call(game::camera_snap_to_object, c, character(5));
    // With the previous eye on the same spot as the current one, the jump does not count as
    // movement.
    EXPECT_EQ(get(c, cam::eye_prev[2]), 30.0f);
    EXPECT_EQ(get(c, cam::eye[1]), 20.0f);
    EXPECT_EQ(get(c, cam::base_height), 5.0f);
    // The yaw points from behind: 90 - 180 = -90, not folded into 0 to 360.
    EXPECT_EQ(get(c, cam::yaw), -90.0f);
    EXPECT_EQ(get(c, cam::reset_count), 1);
    // The stored yaw comes from the global snap value and not from the object's facing, and goes
    // into the player's state block.
    EXPECT_EQ(get(state(0), ps::stored_yaw), 123.0f);
}

// A reset links a camera to the character, pad word and PlayerState of its
// own index; following another character first turns the view angles into
// radians for the new view direction.
TEST_F(CameraSlots, AResetTakesTheCamerasOwnIndexAndAFollowItsAngles) {
    // Three views, so that camera 2 and PlayerState 2 are in use.
    set_views(3);
    const vaddr c = camera(2);
    // Every link first points at player 0, so a reset that kept an old link or assumed index 0
    // would fail.
    put(c, cam::followed, character(0));
    put(c, cam::followed_index, 0);
    put(c, cam::pad_player, 0);
    put(c, cam::followed_state, state(0));
    run(game::camera_reset_modes, c);
    EXPECT_EQ(get(c, cam::followed), character(2));
    EXPECT_EQ(get(c, cam::followed_index), 2);
    EXPECT_EQ(get(c, cam::pad_player), 2);
    EXPECT_EQ(get(c, cam::followed_state), state(2));

    // Only the degrees are written. The follow has to convert them before it builds the view
    // direction, or the direction would use the old radians.
    put(c, cam::view_yaw, 40.0f);
    put(c, cam::pitch, -25.0f);
    call(game::camera_follow_character, c, 5);
    const float k = std::numbers::pi_v<float> / 180.0f;
    EXPECT_FLOAT_EQ(get(c, cam::view_yaw_radians), 40.0f * k);
    EXPECT_FLOAT_EQ(get(c, cam::pitch_radians), -25.0f * k);
    // The height of the direction is the negated sine of the pitch, so a pitch of -25 looks
    // upwards, to about 0.42.
    EXPECT_NEAR(get(c, cam::view_dir[1]), -std::sin(-25.0f * k), 1e-5f) << "the basis from the new pitch";
}

// The offset is facing + 180 - yaw, folded into 0 to 360. For facing 0 and yaw 300 that is -120,
// giving 240; for facing 359 and yaw 0 it is 539, giving 179.
TEST_F(CameraSlots, BehindOffsetStaysInOneTurn) {
    const vaddr c = camera(0);
    const struct {
        float facing, yaw, offset;
    } cases[] = {{90, 0, 270}, {0, 300, 240}, {359, 0, 179}, {10, 10, 180}};
    for (const auto& k : cases) {
        put(character(0), chr::facing, k.facing);
        put(c, cam::yaw, k.yaw);
        run(game::camera_yaw_behind_target, c);
        EXPECT_EQ(get(c, cam::behind_yaw_offset), k.offset) << k.facing << " " << k.yaw;
    }
    // A look-at shot at a character or a point: the offset from the look
    // point's way, not folded into one turn.
    const vaddr v = 0x80230000;
    write_f32(v, 100.0f);
    write_f32(v + 4, 0.0f);
    write_f32(v + 8, 0.0f);
    call(game::yaw_deg_of_vec, v);
    // The routine returns its float in f0. Asking the game for the angle keeps this test free of
    // its own idea of which axis is 0 degrees.
    const float way = ctx.f0.fl;
    put(c, cam::shot_active, 1);
    // The target lies 100 along x from the look point at the same height, the same direction as
    // the vector measured above.
    put_vec(c, cam::target_point, 100.0f, 5.0f, 0.0f);
    put_vec(c, cam::poi_point, 0.0f, 5.0f, 0.0f);
    put(character(0), chr::facing, 0.0f);
    // Kinds 10 and 14 use the look point, giving yaw minus way. Kind 5 falls back to the facing
    // although a shot is active: 0 + 180 - 30 = 150.
    for (const auto& [entity, offset] : {std::pair{10u, 30.0f - way}, {14u, 30.0f - way}, {5u, 150.0f}}) {
        SCOPED_TRACE(entity);
        put(c, cam::entity_kind, entity);
        put(c, cam::yaw, 30.0f);
        run(game::camera_yaw_behind_target, c);
        EXPECT_FLOAT_EQ(get(c, cam::behind_yaw_offset), offset);
    }
}

TEST_F(CameraSlots, TurnYawToSpringsTheYaw) {
    const vaddr c = camera(0);
    // Deliberately not pi / 180, so that the last check proves the radians come from this factor.
    write_f32(game::camera_data::turn_to_radians, 0.5f);
    // Passes straight on to the real spring. The call is recorded and the yaw still moves.
    neighbours.fake(game::fn::angle_spring_approach, [](uint8_t* r, recomp_context* cx) { game::angle_spring_approach(r, cx); });
    put(c, cam::yaw, 10.0f);
    // Float arguments travel as their bit patterns, since the call helper fills integer registers.
    call(game::camera_turn_yaw_to, c, game::float_bits(90.0f), 0u, game::float_bits(2.0f), game::float_bits(4.0f));
    const test::DeclaredCall turn = neighbours.last(game::fn::angle_spring_approach);
    // The spring gets the addresses of the camera's own fields, so it updates the yaw and its
    // velocity in place and the velocity lasts from frame to frame.
    EXPECT_EQ(turn.address("angle"), c + cam::yaw);
    EXPECT_EQ(turn.address("velocity"), c + cam::turn_yaw_velocity);
    EXPECT_EQ((std::vector<float>{turn.f32("target"), turn.f32("gain"), turn.f32("response"), turn.f32("dt")}),
              (std::vector<float>{90.0f, 2.0f, 4.0f, get(c, cam::time_step)}));
    EXPECT_GT(get(c, cam::yaw), 10.0f) << "on its way";
    // The radians must follow the yaw in the same call, or the two would disagree for a frame.
    EXPECT_FLOAT_EQ(get(c, cam::yaw_radians), get(c, cam::yaw) * 0.5f);
}

// The effect depends on three things: whether the eye was under the surface last frame, whether it
// is now, and whether the camera was just placed anew. A placed camera takes the quiet form of a
// crossing.
TEST_F(CameraSlots, SurfaceEffectsOneOfFivePerFrame) {
    const vaddr c = camera(0);
    const struct {
        bool was_under;
        float eye_y;
        bool reset;
        vaddr effect;
    } cases[] = {{false, -10, false, game::fn::camera_water_hook_dive_b.address}, {true, 10, false, game::fn::camera_water_hook_surface.address},
                 {true, -10, false, game::fn::camera_water_hook_under.address},   {false, 10, false, game::fn::camera_water_hook_above.address},
                 {false, -10, true, game::fn::camera_water_hook_dive.address},    {true, 10, true, game::fn::camera_water_hook_surface_quiet.address}};
    put(c, cam::surface_height, 0.0f);
    for (const auto& k : cases) {
        neighbours.clear_calls();
        // Bit 0 carries the previous frame's answer into this one. The update reads it before
        // writing the new answer over it.
        put(c, cam::condition_flags, k.was_under ? 1 : 0);
        put(c, cam::eye[1], k.eye_y);
        put(c, cam::reset_count, k.reset ? 1 : 0);
        run(game::camera_surface_flags_update, c);
        EXPECT_EQ(get(c, cam::condition_flags) & 1, k.eye_y < 0 ? 1u : 0u);
        size_t effects = 0;
        for (vaddr e : {game::fn::camera_water_hook_above.address, game::fn::camera_water_hook_under.address, game::fn::camera_water_hook_surface_quiet.address,
                        game::fn::camera_water_hook_surface.address, game::fn::camera_water_hook_dive.address, game::fn::camera_water_hook_dive_b.address}) {
            // All the hooks are summed, so a second effect running beside the right one is caught
            // too.
            effects += neighbours.count(e);
        }
        EXPECT_EQ(effects, 1u);
        EXPECT_EQ(neighbours.count(k.effect), 1u) << std::hex << k.effect;
    }
    // The aim view alone (mode 0x100) is never under the surface; with any
    // other mode bit it is.
    for (const auto& [mode, under] : {std::pair{0x100u, 0u}, std::pair{0x101u, 1u}, std::pair{0x180u, 1u}}) {
        // Cleared each time, so a set bit must come from this run and not from the previous mode.
        put(c, cam::condition_flags, 0u);
        put(c, cam::reset_count, 0);
        put(c, cam::eye[1], -10.0f);
        put(c, cam::mode_flags, mode);
        run(game::camera_surface_flags_update, c);
        EXPECT_EQ(get(c, cam::condition_flags) & 1, under) << std::hex << mode;
    }
}

// The condition bits the player's state keeps, each set and cleared.
TEST_F(CameraSlots, TheConditionBitsFollowThePlayersState) {
    const vaddr c = camera(0), s = state(0), ch = character(0);
    put(c, cam::surface_height, 0.0f);
    // Above the surface at 0, so bit 0 stays clear and the whole word can be compared.
    put(c, cam::eye[1], 10.0f);
    const struct {
        const char* name;
        uint32_t pole;
        uint8_t ladder, ledge;
        float floor;
        int16_t wobble;
        uint8_t variant, movement;
        uint32_t before, after;  // of the bits 0x4C8 and 0x400
    } cases[] = {
        {"nothing", 0, 0, 0, 5.0f, 0, 0, 0, 0x4C8, 0x400},
        {"on a pole", 7, 0, 0, 5.0f, 0, 0, 0, 0, 0x40},
        {"on a ladder", 0, 1, 0, 5.0f, 0, 0, 0, 0, 0x40},
        {"on a ladder hanging", 0, 1, 2, 5.0f, 0, 0, 0, 0x40, 0},
        {"on the floor", 0, 0, 0, 0.0f, 0, 0, 0, 0x400, 0},
        {"wobbling", 0, 0, 0, 5.0f, 3, 0, 0, 0, 0x8},
        {"wobbling its other way", 0, 0, 0, 5.0f, 3, 1, 0, 0x8, 0},
        {"riding", 0, 0, 0, 5.0f, 0, 0, 2, 0, 0x80},
        {"another movement", 0, 0, 0, 5.0f, 0, 0, 1, 0x80, 0},
    };
    // Each case starts with the bit under test in the opposite state, so both setting and clearing
    // are seen.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        put(s, ps::pole, k.pole);
        put(s, ps::ladder, k.ladder);
        put(ch, chr::ledge_state, k.ledge);
        // A distance of 0 clears bit 0x400, but 5 only leaves it as it was: the first case keeps
        // the bit, and the pole case, starting without it, does not gain it.
        put(ch, chr::floor_dist, k.floor);
        put(s, ps::wobble_timer, k.wobble);
        put(s, ps::wobble_variant, k.variant);
        put(s, ps::movement_mode, k.movement);
        // Bits 0x30000 are not this update's to change, so they are planted in every case and must
        // survive.
        put(c, cam::condition_flags, k.before | 0x30000u);
        run(game::camera_surface_flags_update, c);
        EXPECT_EQ(get(c, cam::condition_flags), k.after | 0x30000u);
    }
}

// In a cutscene (condition bit 2 or mode bit 18) the surface crossing takes
// the quiet effects; out of one, coming up re-applies the distance preset.
TEST_F(CameraSlots, SurfaceCrossingsInACutsceneTakeTheQuietEffects) {
    const vaddr c = camera(0);
    put(c, cam::surface_height, 0.0f);
    put(c, cam::distance_preset, 2);
    const struct {
        const char* name;
        bool was_under, under, reset;
        uint32_t conditions, mode;
        vaddr effect;
        // The two outcomes never go together. Coming up quietly clears the sway phase, coming up
        // in play applies the preset, and a dive does neither.
        bool phase_cleared, preset_applied;
    } cases[] = {
        {"dive in a cutscene", false, true, false, 0x4, 1, game::fn::camera_water_hook_dive.address, false, false},
        {"dive in the cutscene mode", false, true, false, 0, 0x40000, game::fn::camera_water_hook_dive.address, false, false},
        {"dive", false, true, false, 0, 1, game::fn::camera_water_hook_dive_b.address, false, false},
        {"up in a cutscene", true, false, false, 0x4, 1, game::fn::camera_water_hook_surface_quiet.address, true, false},
        {"up in the cutscene mode", true, false, false, 0, 0x40000, game::fn::camera_water_hook_surface_quiet.address, true, false},
        {"up", true, false, false, 0, 1, game::fn::camera_water_hook_surface.address, false, true},
        {"placed anew above", true, false, true, 0, 1, game::fn::camera_water_hook_surface_quiet.address, true, false},
        {"placed anew below", false, true, true, 0, 1, game::fn::camera_water_hook_dive.address, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        // Bit 2 marks the cutscene and bit 0 the eye's last side of the surface. Both are written
        // together, replacing what the previous case left.
        put(c, cam::condition_flags, k.conditions | (k.was_under ? 1u : 0u));
        put(c, cam::mode_flags, k.mode);
        put(c, cam::reset_count, k.reset ? 1 : 0);
        put(c, cam::eye[1], k.under ? -10.0f : 10.0f);
        put(c, cam::sway_phase, 0.7f);
        // 999 stands for an untouched distance and 0.7 for an untouched phase. Both are planted
        // again for each case, because an earlier one may have changed them.
        put(c, cam::follow_distance, 999.0f);
        run(game::camera_surface_flags_update, c);
        EXPECT_EQ(neighbours.count(k.effect), 1u);
        EXPECT_EQ(get(c, cam::sway_phase), k.phase_cleared ? 0.0f : 0.7f);
        EXPECT_EQ(get(c, cam::follow_distance), k.preset_applied ? camera_planted::presets[2][0] : 999.0f);
    }
}

// The ring is driven directly here, without the processor, so the order and number of stored
// commands can be checked one by one.
class CameraRing : public CameraFixture {
protected:
    void queue(uint32_t kind, uint32_t argument) { call(game::camera_queue_command, camera(0), kind, argument); }
    bool empty() { return call(game::camera_queue_empty, camera(0)) != 0; }
    // The routine returns the address of a slot of two words, kind and argument, and moves the
    // read index on. A caller must check for an empty ring first.
    std::pair<uint32_t, uint32_t> next() {
        const vaddr slot = static_cast<vaddr>(call(game::camera_next_command, camera(0)));
        return {read_u32(slot), read_u32(slot + 4)};
    }
    void SetUp() override {
        CameraFixture::SetUp();
        // The ring has to be cleared after the fixture is set up, so that the read and write
        // indices both start at the first slot.
        call(game::camera_queue_clear, camera(0));
    }
};

// Fifteen commands in and out move both indices to 15. Ten more bring the write index to 25 - 20 =
// 5.
TEST_F(CameraRing, CommandsComeOutInOrderAcrossTheWrap) {
    for (uint32_t i = 0; i < 15; i++) queue(1, i);
    for (uint32_t i = 0; i < 15; i++) next();
    ASSERT_TRUE(empty());
    // Both the kind and the argument change from one command to the next, so a swapped or repeated
    // slot shows in either word.
    for (uint32_t i = 0; i < 10; i++) queue(5 + i % 3, 100 + i);
    EXPECT_EQ(read_u32(rings + game::camera_data::ring_write), 5u) << "the write index wrapped 19 -> 0";
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(next(), std::make_pair(5 + i % 3, 100 + i));
    EXPECT_TRUE(empty());
}

// The ring has 20 slots but holds 19 commands, because equal read and write indices mean empty. A
// twentieth would make a full ring look empty.
TEST_F(CameraRing, AFullRingRefusesTheNextCommand) {
    for (uint32_t i = 0; i < 19; i++) queue(1, i);
    ASSERT_FALSE(empty());
    queue(8, 999);
    EXPECT_FALSE(empty()) << "the refused command leaves the 19 readable";
    // The commands are unchanged and in order, so the refused one, kind 8, overwrote nothing.
    for (uint32_t i = 0; i < 19; i++) EXPECT_EQ(next(), std::make_pair(1u, i));
    EXPECT_TRUE(empty());
}

TEST_F(CameraRing, EachCameraHasItsOwnRing) {
    set_views(2);
    call(game::camera_queue_clear, camera(1));
    call(game::camera_queue_command, camera(1), 7, 70);
    // Camera 0's ring must stay empty while camera 1's holds a command.
    EXPECT_TRUE(empty());
    EXPECT_EQ(call(game::camera_queue_empty, camera(1)), 0);
    // Ring 1 follows ring 0 at a distance of command_ring_size, and its first word is the kind in
    // its first slot.
    EXPECT_EQ(read_u32(rings + game::camera_data::command_ring_size), 7u);
}

#ifndef NDEBUG
using CameraRingDeathTest = CameraRing;
// The check exists only in builds without NDEBUG. Google Test runs the statement in a child
// process and looks for the text in its error output, so the test program itself goes on.
TEST_F(CameraRingDeathTest, ReadingAnEmptyRingStopsTheCheckingBuild) {
    EXPECT_DEATH(next(), "empty ring");
}
#endif

} // namespace camera_services_test
