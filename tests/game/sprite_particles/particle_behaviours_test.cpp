// Particle behaviours over one planted particle: fades, sizes, colours and
// the finished result per kind, the heat ramp's window over planted keys,
// puff tables by kind, and the 8.8 motion and slowing routines.
#include <string>
#include <vector>

#include "sprite_particle_fixture.h"

namespace {

using game::vaddr;
namespace ep = game::emitter_particle;
namespace epd = game::emitter_particle_data;

class ParticleBehaviours : public test::SpriteParticleFixture {
protected:
    // Writes the fields the behaviours start from. A speed, position or colour that matters to a
    // test has to be set separately.
    void plant(uint8_t timer, uint8_t alpha, int16_t width, int16_t height, std::vector<uint8_t> bytes = {}) {
        set(ep::timer, timer);
        set(ep::alpha, alpha);
        set(ep::width, width);
        set(ep::height, height);
        // Short lists are padded with zeros and all ten bytes are written, so a case cannot
        // inherit a parameter byte from the case before it.
        bytes.resize(10, 0);
        for (uint32_t i = 0; i < 10; i++) set(ep::bytes[i], bytes[i]);
    }
    // The return value is the finished result the tests compare: 1 when the particle is done, 0
    // while it lives on.
    int32_t run(recomp_func_t* behaviour) { return static_cast<int32_t>(call(behaviour, particle)); }
};

TEST_F(ParticleBehaviours, FadesSizesAndFinish) {
    struct Case {
        const char* name;
        recomp_func_t* behaviour;
        int32_t ticks;
        uint8_t timer, alpha;
        int16_t width, height;
        std::vector<uint8_t> bytes;
        int32_t finished;
        uint8_t alpha_after;
        int16_t width_after, height_after;
    };
    // The sizes follow from the new alpha, not the old one: a spark at 255 fades by 8 to 247 and
    // becomes 2 * 247 = 494 wide. At two ticks, alpha 10 would fall to -6, so it stops at 0 and
    // the particle finishes. In the stretch cases bytes 7 and 8 are signed growth per tick and
    // byte 9 is the fade shift: shift 3 at two ticks takes 2 << 3 = 16 from 100, and 33 acts as
    // shift 1, taking 2.
    const Case cases[] = {
        {"alpha-size: fade-out rate 0 never finishes", game::particle_behave_alpha_size, 1, 0, 200, 0, 0,
         {0, 0, 0, 0, 0, 0, 0, 64}, 0, 200, 100, 100},
        {"alpha-size: fades in by 128 a tick to 255", game::particle_behave_alpha_size, 2, 5, 100, 0, 0,
         {0, 0, 0, 0, 0, 0, 1, 0}, 0, 255, 510, 510},
        {"spark: 255 at the timer's end", game::particle_behave_spark, 1, 0, 255, 9, 9, {}, 0, 247, 494, 494},
        {"rise: 255 at the timer's end", game::particle_behave_rise, 1, 0, 255, 9, 9, {}, 0, 247, 494, 494},
        {"spark: faded out, sized 0, finished", game::particle_behave_spark, 2, 0, 10, 9, 9, {}, 1, 0, 0, 0},
        {"spark: already 0 is sized and finished", game::particle_behave_spark, 1, 0, 0, 9, 9, {}, 1, 0, 0, 0},
        {"stretch: shrinking to 0 finishes at any alpha", game::particle_behave_stretch_blend, 1, 10, 255, 3, 50,
         {0, 0, 0, 0, 0, 0, 0, 0xFC, 0, 0}, 1, 255, 0, 0},
        {"stretch: fade-out shift 3 at two ticks", game::particle_behave_stretch_blend, 2, 0, 100, 30, 30,
         {0, 0, 0, 0, 0, 0, 0, 1, 2, 3}, 0, 84, 32, 34},
        {"stretch: a shift past 31 takes its low five bits", game::particle_behave_stretch_blend, 1, 0, 100, 30, 30,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 33}, 0, 98, 30, 30},
        {"heat ramp: grows 10 a tick, height follows", game::particle_behave_heat_ramp, 2, 30, 0, 5, 99,
         {11}, 0, 64, 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tick count is set anew for each case, because growth and fading are multiplied by
        // it: the heat ramp's width goes from 5 to 5 + 2 * 10 = 25.
        set_ticks(c.ticks);
        plant(c.timer, c.alpha, c.width, c.height, c.bytes);
        EXPECT_EQ(run(c.behaviour), c.finished);
        EXPECT_EQ(get(ep::alpha), c.alpha_after);
        EXPECT_EQ(get(ep::width), c.width_after);
        EXPECT_EQ(get(ep::height), c.height_after);
    }
}

TEST_F(ParticleBehaviours, StretchBlendsTowardTheEndColour) {
    // Start (0, 200, 100), end (254, 0, 100), progress 120 + 3 ticks -> 123.
    plant(10, 255, 40, 40, {0, 200, 100, 254, 0, 100, 120, 0, 0, 0});
    set_ticks(3);
    run(game::particle_behave_stretch_blend);
    EXPECT_EQ(get(ep::param), 123);
    // The blend weight is twice the progress, 246 of 256. Red rises to 62484 >> 8 = 244. Green
    // falls by 49200 / 256, rounded down to -193, which leaves 7. Blue is equal at both ends and
    // does not move.
    EXPECT_EQ((std::vector<int>{get(ep::colour[0]), get(ep::colour[1]), get(ep::colour[2])}),
              (std::vector<int>{(254 * 246) >> 8, 200 + ((-200 * 246) >> 8), 100}));
    // Progress stops at 127.
    set_ticks(6);
    // The second run continues from 123; six more ticks would make 129, so the limit is what gives
    // 127.
    run(game::particle_behave_stretch_blend);
    EXPECT_EQ(get(ep::param), 127);
}

TEST_F(ParticleBehaviours, PuffsByKind) {
    // Kind k's entries: drag 128, growth k + 1, alpha target 100 + k, fade 50.
    for (uint32_t k = 0; k < 11; k++) {
        write_u8(epd::puff_drag + k, 128);
        write_u8(epd::puff_growth + k, static_cast<uint8_t>(k + 1));
        write_u8(epd::puff_alpha + k, static_cast<uint8_t>(100 + k));
        write_u8(epd::puff_fade + k, 50);
    }
    write_u8(epd::puff_fade + 11, 0xEE);  // whatever lies behind the last table
    struct Case {
        const char* name;
        uint8_t kind, timer, alpha;
        int32_t finished;
        uint8_t alpha_after;
        int16_t width_after, speed_x_after, speed_y_after;
    };
    // Before the timer ends, alpha climbs by 16 up to the kind's target: 50 becomes 66, while 200
    // is cut to kind 4's 104. After it, the table's 50 is taken off: 60 becomes 10, and 40 reaches
    // 0 and finishes. Kind 11 has target, growth and drag 0, so its alpha and speed drop to 0
    // while its width stays 10.
    const Case cases[] = {
        {"kind 3 rises at 100 whatever it had", 3, 5, 50, 0, 66, 14, 512, 100},
        {"kind 0 keeps its vertical speed", 0, 5, 50, 0, 66, 11, 512, -7},
        {"an alpha above the target drops to it", 4, 5, 200, 0, 104, 15, 512, -7},
        {"after the timer: fades by the table", 1, 0, 60, 0, 10, 12, 512, -7},
        {"faded out: finished before it moves", 1, 0, 40, 1, 0, 10, 1024, -7},
        {"a kind past the tables reads zeros", 11, 5, 50, 0, 0, 10, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Byte 6 selects the kind.
        plant(c.timer, c.alpha, 10, 10, {0, 0, 0, 0, 0, 0, c.kind});
        set(ep::speed_x, 1024);
        set(ep::speed_y, -7);
        set(ep::position[0], 0);
        EXPECT_EQ(run(game::particle_behave_puff), c.finished);
        EXPECT_EQ(get(ep::alpha), c.alpha_after);
        EXPECT_EQ(get(ep::width), c.width_after);
        EXPECT_EQ(get(ep::height), c.width_after);
        EXPECT_EQ(get(ep::speed_x), c.speed_x_after);
        EXPECT_EQ(get(ep::speed_y), c.speed_y_after);
        // A speed of 1024 is 4 units in 8.8. The drag of 128 halves it to 512 in the same call, so
        // reaching 4 and not 2 shows that the move comes before the slowing.
        EXPECT_EQ(get(ep::position[0]), c.finished ? 0 : 4);
    }
}

TEST_F(ParticleBehaviours, HeatRampWindow) {
    // Keys fall along the ramp; entry i's colour is (10 i, 20 i, 30 i).
    const uint8_t keys[12] = {64, 48, 40, 32, 32, 16, 8, 4, 3, 2, 1, 200};
    for (uint32_t i = 0; i < 12; i++) {
        write_u8(epd::heat_ramp_keys + i, keys[i]);
        // The colours are cut to bytes, and blue wraps from entry 9 on (270 becomes 14). The cases
        // that expect a blended or matched colour stay within entries 0 to 7, where nothing wraps.
        for (uint32_t c = 0; c < 3; c++) write_u8(epd::heat_ramp_colours + 3 * i + c, static_cast<uint8_t>(10 * i * (c + 1)));
    }
    struct Case {
        const char* name;
        uint8_t start, timer, alpha;
        std::vector<int> colour;
    };
    // While the timer runs, the heat is timer + 8, so 27 gives 35. Entry 3 has key 32 and colour
    // (30, 60, 90), entry 2 has key 40 and colour (20, 40, 60); 3/8 of the way gives 26.25, 52.5
    // and 78.75, each cut down. Two equal keys leave no distance to divide by, which is why that
    // case takes the entry's colour as it is.
    const Case cases[] = {
        {"timer 27: heat 35, 3/8 of the way from key 32 to 40", 2, 27, 0, {26, 52, 78}},
        {"timer 30: heat 38, 3/4 of the way", 2, 30, 0, {22, 45, 67}},
        {"after the timer: heat 239 >> 5 = 7, 3/4 from key 4 to 8", 5, 0, 255, {62, 125, 187}},
        {"equal keys take the matching entry's colour", 4, 24, 0, {40, 80, 120}},
        {"the first entry has none before it", 0, 60, 0, {0, 0, 0}},
        {"the window stops at the last key", 9, 0, 20, {99, 99, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(c.timer, c.alpha, 0, 0, {c.start});
        // 99 is a marker: the case whose window runs out expects it back, which means that no
        // colour was written.
        for (uint32_t i = 0; i < 3; i++) set(ep::colour[i], 99);
        run(game::particle_behave_heat_ramp);
        EXPECT_EQ((std::vector<int>{get(ep::colour[0]), get(ep::colour[1]), get(ep::colour[2])}), c.colour);
    }
}

TEST_F(ParticleBehaviours, MotionAndSlowing) {
    // x speed 128 at one tick a frame: x moves by 1 every second frame.
    set(ep::speed_x, 128);
    set(ep::speed_z, -384);
    std::vector<int> xs, zs;
    for (int i = 0; i < 4; i++) {
        call(game::particle_move_horizontal, particle);
        xs.push_back(get(ep::position[0]));
        zs.push_back(get(ep::position[2]));
    }
    // The low eight bits are kept between calls. x adds half a unit each time: 0.5, 1, 1.5, 2. z
    // adds -1.5, and its halves round down, so -1.5 shows as -2 and -4.5 as -5.
    EXPECT_EQ(xs, (std::vector<int>{0, 1, 1, 2}));
    EXPECT_EQ(zs, (std::vector<int>{-2, -3, -5, -6}));
    // At three ticks a frame each step is three times as long: x 1.5 a
    // frame, z -4.5 (the shift rounds toward minus infinity).
    set_ticks(3);
    // Both the positions and their fractions go back to 0, so the three-tick run starts from an
    // exact origin.
    for (const auto& field : {ep::position[0], ep::position[2]}) set(field, 0);
    set(ep::x_fraction, 0);
    set(ep::z_fraction, 0);
    xs.clear();
    zs.clear();
    for (int i = 0; i < 2; i++) {
        call(game::particle_move_horizontal, particle);
        xs.push_back(get(ep::position[0]));
        zs.push_back(get(ep::position[2]));
    }
    EXPECT_EQ(xs, (std::vector<int>{1, 3}));
    EXPECT_EQ(zs, (std::vector<int>{-5, -9}));
    set_ticks(1);

    struct Case {
        int16_t speed;
        uint32_t factor;
        int16_t after;
    };
    // The result is speed * factor >> 8, rounded toward minus infinity: 300 * 240 = 72000 gives
    // 281. So 1 falls to 0, but -1 stays at -1 however often it is slowed. Factor 256 leaves a
    // speed as it is.
    const Case cases[] = {{1, 240, 0}, {-1, 240, -1}, {1000, 256, 1000}, {-1000, 128, -500}, {300, 240, 281}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speed) + " x " + std::to_string(c.factor));
        set(ep::speed_x, c.speed);
        set(ep::speed_z, 7);
        set(ep::speed_y, c.speed);
        call(game::particle_scale_vx, particle, c.factor);
        EXPECT_EQ(get(ep::speed_x), c.after);
        // The 7 shows that the x routine leaves z alone.
        EXPECT_EQ(get(ep::speed_z), 7);
        set(ep::speed_z, c.speed);
        call(game::particle_scale_vz, particle, c.factor);
        EXPECT_EQ(get(ep::speed_z), c.after);
        set(ep::speed_x, c.speed);
        set(ep::speed_z, c.speed);
        call(game::particle_scale_velocity, particle, c.factor);
        EXPECT_EQ(get(ep::speed_x), c.after);
        EXPECT_EQ(get(ep::speed_z), c.after);
        // The y speed was set once, before the two single-axis calls. Finding it scaled exactly
        // once, 300 to 281 for example, also shows that neither of those calls touched it.
        EXPECT_EQ(get(ep::speed_y), c.after);
    }
}

// A rising particle gains its signed acceleration byte once a call, not
// once a tick: -10 at three ticks takes 50 to 40, then 30.
TEST_F(ParticleBehaviours, ARisingParticleGainsItsAccelerationOncePerCall) {
    set_ticks(3);
    // Byte 6 is 0xF6, which is -10 as a signed byte. Read as unsigned it would lift the speed from
    // 50 to 296.
    plant(5, 50, 10, 10, {0, 0, 0, 0, 0, 0, 0xF6});
    set(ep::speed_y, 50);
    std::vector<int> speeds;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(run(game::particle_behave_rise), 0);
        speeds.push_back(get(ep::speed_y));
    }
    EXPECT_EQ(speeds, (std::vector<int>{40, 30}));
}

// The puff, spark and rising kinds move and slow their particle through the
// motion routines' entries, which other effects' behaviours share.
TEST_F(ParticleBehaviours, BehavioursMoveAndSlowThroughTheMotionEntries) {
    // The fakes record the calls without moving or slowing anything, so a behaviour that did the
    // motion in its own code would be caught by the position check below.
    neighbours.fake_all(game::fn::particle_move_horizontal, game::fn::particle_scale_vxz,
                        game::fn::particle_scale_velocity);
    // 77 is planted for kind 2 alone, so the factor seen in the call must have come from that
    // kind's table entry.
    write_u8(epd::puff_drag + 2, 77);
    struct Case {
        const char* name;
        recomp_func_t* behaviour;
        std::vector<std::pair<game::vaddr, uint32_t>> calls;  // routine, factor (0: none)
    };
    const Case cases[] = {
        {"puff: moves, then its kind's drag", game::particle_behave_puff,
         {{game::fn::particle_move_horizontal.address, 0}, {game::fn::particle_scale_vxz.address, 77}}},
        {"spark: moves, then slows all three speeds", game::particle_behave_spark,
         {{game::fn::particle_move_horizontal.address, 0}, {game::fn::particle_scale_velocity.address, 240}}},
        {"rise: moves", game::particle_behave_rise, {{game::fn::particle_move_horizontal.address, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Byte 6 is 2 for all three behaviours: the puff reads it as its kind, the rising particle
        // as its acceleration.
        plant(5, 50, 10, 10, {0, 0, 0, 0, 0, 0, 2});
        set(ep::speed_x, 1024);
        neighbours.clear_calls();
        EXPECT_EQ(run(c.behaviour), 0);
        EXPECT_EQ(get(ep::position[0]), 0) << "the motion is the entry's to make";
        // An assertion rather than an expectation, because the loop below indexes the recorded
        // calls by the expected count.
        ASSERT_EQ(neighbours.calls().size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); i++) {
            EXPECT_EQ(neighbours.calls()[i].vram, c.calls[i].first) << i;
            EXPECT_EQ(neighbours.calls()[i].args[0], particle) << i;
            // The plain move takes no factor, so its second argument is left unchecked.
            if (c.calls[i].second != 0) { EXPECT_EQ(neighbours.calls()[i].args[1], c.calls[i].second) << i; }
        }
    }
}

} // namespace
