#include <gtest/gtest.h>

#include <numbers>

#include "game/setpieces/hang_flap.h"
#include "setpiece_fixture.h"
#include "game/characters/character_sounds.h"
#include "game/gfx/dbobj.h"

namespace setpiece_test {

namespace hf = game::hang_flap_data;

constexpr vaddr player_states = 0x80520000;

class HangFlap {
public:
    explicit HangFlap(SetPieceFixture& f, test::DbObjects& objects) : f_(f), objects_(objects) {
        uint8_t* r = f.console();
        game::write_f32(r, hf::x_angle_to_radians, std::numbers::pi_v<float> / 180.0f);
        game::write_f32(r, hf::y_angle_to_radians, std::numbers::pi_v<float> / 180.0f);
        for (vaddr reach : {0x800A3000u, 0x800A3108u, 0x800A3114u, 0x800A3118u, 0x800A3120u}) {
            game::write_f32(r, reach, 10000.0f);
        }
        game::write_f32(r, 0x800A310C, 100.0f);
        game::write_f32(r, 0x800A3110, 200.0f);
        game::write_f32(r, 0x800A311C, 300.0f);
        game::write_f32(r, hf::open_acceleration, 0.1f);
        game::write_f32(r, hf::creak_acceleration, 0.3f);
        game::write_f32(r, hf::return_acceleration, 0.1f);
        game::write_f32(r, hf::return_speed_step, 1.0f);
        game::write_f32(r, hf::return_acceleration_step, 0.1f);
    }

    // Player i standing at (x, y, z) with a PlayerState.
    vaddr player(uint32_t i, float x, float y, float z) {
        const vaddr c = objects_.player(i, x, y, z);
        game::write_u32(f_.console(), c + 0x31C, state(i));
        return c;
    }
    static vaddr state(uint32_t i) { return player_states + 0x200 * i; }

private:
    SetPieceFixture& f_;
    test::DbObjects& objects_;
};

TEST_F(SetPieceHandlers, FlapCatchesOnlyFeetMoreThan40BelowTheHandleByRoom) {
    HangFlap flap(*this, *objects);
    struct Case {
        int32_t room;
        float x, y, z;  // the hold point at angle 0 from (0, 0, 0)
    };
    const Case cases[] = {{1, -13, 76, 354},  {41, -13, 76, 354}, {11, 70, 120, 100}, {23, 0, 125, 322},
                          {40, 0, 99, 168},   {47, 0, 61, 104},   {53, 0, -328, 200}, {60, 22, 13, 300},
                          {64, 0, 47, 72},    {65, 0, 25, 336}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        write_u32(at::current_room, static_cast<uint32_t>(c.room));
        object().u16(db::model_id, c.room == 53 ? 0x8006 : 0).state(0).u32(db::update_state_a, 0);
        flap.player(0, c.x, c.y - 40.0f, c.z);
        write_u8(HangFlap::state(0) + hf::hold_state, 0);
        run(game::func_15117F3C);
        EXPECT_EQ(object().state(), 0u);
        EXPECT_EQ(read_u8(HangFlap::state(0) + hf::hold_state), 0u);
        flap.player(0, c.x, c.y - 40.5f, c.z);
        run(game::func_15117F3C);
        EXPECT_EQ(object().state(), 2u);
        EXPECT_EQ(read_u8(HangFlap::state(0) + hf::hold_state), 1u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(HangFlap::state(0) + hf::hold_point + 2)), static_cast<int16_t>(c.y));
        EXPECT_EQ(object().u8(db::collision_flags) & 0x60, 0x20);
    }
    // A room without a flap leaves the object untouched.
    write_u32(at::current_room, 2);
    object().state(0).u32(db::update_state_a, 0);
    run(game::func_15117F3C);
    EXPECT_EQ(object().u32(db::update_state_a), 0u);
}

// The hold point is scaled per axis before it turns, and the room's own
// reach float by the square of the z scale only.
TEST_F(SetPieceHandlers, FlapScalesItsPointPerAxisAndItsReachByTheZScaleSquared) {
    HangFlap flap(*this, *objects);
    write_f32(0x800A3000, 90000.0f);
    write_f32(0x800A3108, 70000.0f);
    write_f32(0x800A3114, 1600.0f);  // room 47's reach: 400 at z scale 0.5
    write_u32(at::current_room, 47);
    object().f32(db::scale, 2.0f).f32(db::scale + 4, 3.0f).f32(db::scale + 8, 0.5f);
    // The point (0, 61, 104) scaled is (0, 183, 52); the top of the body at
    // 170 is 13 below it, so 13^2 + dz^2 must stay below 400.
    for (const float dz : {16.0f, 15.0f}) {
        SCOPED_TRACE(dz);
        object().state(0).u32(db::update_state_a, 0);
        const vaddr c = flap.player(0, 0.0f, 140.0f, 52.0f + dz);
        write_u16(c + 0xE6, 30);
        write_u8(HangFlap::state(0) + hf::hold_state, 0);
        run(game::func_15117F3C);
        EXPECT_EQ(object().state(), dz == 15.0f ? 2u : 0u);
    }
    const vaddr s = HangFlap::state(0);
    EXPECT_EQ((std::array<int16_t, 3>{static_cast<int16_t>(read_u16(s + hf::hold_point)),
                                      static_cast<int16_t>(read_u16(s + hf::hold_point + 2)),
                                      static_cast<int16_t>(read_u16(s + hf::hold_point + 4))}),
              (std::array<int16_t, 3>{0, 183, 52}));
}

TEST_F(SetPieceHandlers, FlapOfTwoPlayersInReachTakesTheLowerIndex) {
    HangFlap flap(*this, *objects);
    write_u32(at::current_room, 23);
    flap.player(0, 0, 50, 322);
    flap.player(1, 1, 50, 322);
    object().state(0);  // the loader's byte 4 is a fixed handle
    run(game::func_15117F3C);
    EXPECT_EQ(read_u8(HangFlap::state(0) + hf::hold_state), 1u);
    EXPECT_EQ(read_u8(HangFlap::state(1) + hf::hold_state), 0u);
    ASSERT_EQ(neighbours.count(game::fn::char_effect_sound), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_effect_sound)[0].address("character"), test::DbObjects::characters);
}

TEST_F(SetPieceHandlers, FlapCreaksOnceASwingAndStopsWithOneSound) {
    HangFlap flap(*this, *objects);
    neighbours.fake(game::fn::object_sound_update, [this](uint8_t* rdram, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::object_sound_update);
        if (received.u32("flags") == 0) game::write_u16(rdram, received.address("object") + db::sound, 5);
    });
    write_u32(at::current_room, 23);
    flap.player(0, 0, 50, 322);
    object().state(0);
    int frames = 0;
    while (object().state() != 3 && frames < 200) {
        run(game::func_15117F3C);
        frames++;
        if (frames < 50) {
            ASSERT_EQ(object().angle(0), 0.0f);  // hanging 50 ticks first
        }
    }
    EXPECT_EQ(object().angle(0), 40.0f);
    EXPECT_EQ(object_sounds(), (ObjectSounds{{1208, 32000, 1500, 3500, 0}, {20, 32000, 1500, 3500, 4}}))
        << "the creak, then the stop, one-shot";
    EXPECT_EQ(read_u8(HangFlap::state(0) + hf::hold_state), 0u);                // he lets go
    // Without stay-open it swings back shut.
    flap.player(0, 5000, 0, 0);
    while (object().state() != 0 && frames < 400) {
        run(game::func_15117F3C);
        frames++;
    }
    EXPECT_EQ(object().angle(0), 0.0f);
}

TEST_F(SetPieceHandlers, FlapInRoom65WithAFixedHandleCatchesNobody) {
    HangFlap flap(*this, *objects);
    write_u32(at::current_room, 65);
    flap.player(0, 0, 0, 336);
    object().state(0, true);
    run(game::func_15117F3C);
    EXPECT_EQ(read_u8(HangFlap::state(0) + hf::hold_state), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_sound), 0u);
}

TEST_F(SetPieceHandlers, FlapWithAFixedHandleHangsFiftyTicksThenDrops) {
    HangFlap flap(*this, *objects);
    write_u32(at::current_room, 23);
    flap.player(0, 0, 50, 322);
    object().state(0, true);
    ticks(3);
    std::vector<uint8_t> holds;
    for (int f = 0; f < 18; f++) {
        run(game::func_15117F3C);
        holds.push_back(read_u8(HangFlap::state(0) + hf::hold_state));
    }
    EXPECT_EQ(holds[0], 3u);
    EXPECT_EQ(holds[16], 3u);  // 17 frames of 3 ticks hang 50 ticks, none below 0
    EXPECT_EQ(holds[17], 4u);
    EXPECT_EQ(object().angle(0), 0.0f);
}

// The hold point turns about x first, then about y, then moves to the
// object's position; in room 53 the flap of group 0x8006 hangs from object
// 253, which is first set on its carrier's mount point.
TEST_F(SetPieceHandlers, HoldPointTurnsAboutXThenYAndRoom53HangsFromObject253) {
    HangFlap flap(*this, *objects);
    constexpr vaddr out = 0x80530000;
    const auto hold = [&](uint32_t i, float x, float y, float z) {
        call(game::hold_point_world, object(i).at, game::float_bits(x), game::float_bits(y), game::float_bits(z), out);
        return std::array<float, 3>{read_f32(out), read_f32(out + 4), read_f32(out + 8)};
    };
    const auto near = [](std::array<float, 3> got, std::array<float, 3> want) {
        for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], want[k], 1e-4f) << k;
    };
    write_u32(at::current_room, 23);
    object(0).position(10, 20, 30).angle(0, 90.0f).angle(1, 0.0f);
    near(hold(0, 1, 2, 3), {11, 17, 32});
    object(0).angle(0, 0.0f).angle(1, 90.0f);
    near(hold(0, 1, 2, 3), {13, 22, 29});
    // Both turns at once, neither a quarter: x first, then y, every term's sign.
    object(0).angle(0, 30.0f).angle(1, 50.0f);
    near(hold(0, 1, 2, 3), {13.39907f, 20.23205f, 31.54675f});
    object(0).angle(0, 0.0f).angle(1, 90.0f);

    // Room 53: object 253 (group 0x8005) sits on carrier 7's mount point.
    write_u32(at::current_room, 53);
    write_f32(hf::mount_height, 7.0f);
    object(0).u16(db::model_id, 0x8006).angle(1, 0.0f);
    object(1).u8(db::id, 253).u16(db::model_id, 0x8005).params(7).position(0, 0, 0);
    object(2).u8(db::id, 7).position(100, 0, 0);
    near(hold(0, 1, 2, 3), {97, 230, 549});
    EXPECT_EQ((std::array<int16_t, 3>{object(1).x(), object(1).y(), object(1).z()}),
              (std::array<int16_t, 3>{97, 223, 549}));

    // The mount point stays where it is outside room 53, for another group or
    // without its carrier.
    for (int c = 0; c < 3; c++) {
        SCOPED_TRACE(c);
        object(1).position(1, 2, 3).u16(db::model_id, c == 1 ? 0x8004 : 0x8005).params(c == 2 ? 9 : 7);
        write_u32(at::current_room, c == 0 ? 52 : 53);
        call(game::dbobj_mount_point_place, object(1).at);
        EXPECT_EQ((std::array<int16_t, 3>{object(1).x(), object(1).y(), object(1).z()}),
                  (std::array<int16_t, 3>{1, 2, 3}));
    }
    // Without object 253 the flap keeps its own point.
    write_u32(at::current_room, 53);
    object(1).u8(db::id, 0);
    near(hold(0, 1, 2, 3), {11, 22, 33});
}

} // namespace setpiece_test
