// Wall beams: built from an entity between two walls (the sprite, payload,
// emitters, light, hum and glows), refused cleanly, blinking, wobbling,
// flipping and pulsing per frame, drawn as a camera-facing quad, switched
// and broken by messages, and torn down with their children, on the real
// sprite effects, halos, object lists, broadcasts and heap.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/debris_effects/rumble.h"
#include "game/effects/decals.h"
#include "game/modes/object_lists.h"
#include "wall_beam_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/characters/attacks.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/wall_beams.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/lights/view_shake.h"
#include "game/behaviours/common/vectors.h"
#include "support/vertex_gap.h"

namespace wall_beam_test {

using game::vaddr;
namespace wb = game::wall_beam;
namespace we = game::wall_beam_entity;
namespace wd = game::wall_beam_data;
using Fixture = test::WallBeamFixture;

constexpr float tolerance = 0.05f;

class WallBeamCreate : public Fixture {};

TEST_F(WallBeamCreate, TheEntityAxisIsCastBothWaysAndTheBeamSpansTheWalls) {
    const vaddr e = entity(0, we::light | 30 | 20 << 8 | 7 << 16 | we::hit_kind, rgb(10, 20, 200), 3 | 5 << 8);
    draws->script_unit({0.5f, 0.25f, 0.0f, 1.0f - 1.0f / 1024, 0.5f, 0.5f, 0.0f, 0.5f});
    draws->script_u32({0x1234});
    const vaddr beam = start(e);
    ASSERT_NE(beam, 0u);

    // Both casts start at the middle (150, 50, 0), unlimited, opposite ways.
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_NEAR(casts[0].from.x, 150.0f, tolerance);
    EXPECT_NEAR(casts[0].from.y, 50.0f, tolerance);
    EXPECT_NEAR(casts[0].along.x, -100.0f, tolerance);
    EXPECT_NEAR(casts[1].along.x, 100.0f, tolerance);
    EXPECT_EQ(casts[0].reach, 0.0f);

    // The sprite: class 73, tag 255, group 1, its ends on the walls.
    EXPECT_EQ(class_of(beam), 73u);
    EXPECT_EQ(read_u8(beam + 0x0C), 255u);
    EXPECT_EQ(read_u8(beam + 0x01), 1u);
    EXPECT_NEAR(read_f32(beam + 0x34), -400.0f, tolerance);
    EXPECT_NEAR(read_f32(beam + 0x40), 600.0f, tolerance);
    EXPECT_NEAR(read_f32(beam + 0x4C), 1000.0f, tolerance);
    EXPECT_EQ(read_f32(beam + 0x30), 20.0f) << "the half width";
    EXPECT_EQ(read_u8(beam + 0x5C), 255u);
    EXPECT_EQ(read_u8(beam + 0x28), 10u);
    EXPECT_EQ(read_u8(beam + 0x2A), 200u);

    // The payload.
    EXPECT_EQ(field(beam, wb::on_time), 30);
    EXPECT_EQ(field(beam, wb::off_time), 20);
    EXPECT_EQ(field(beam, wb::timer), 7);
    EXPECT_EQ(field(beam, wb::period), 50);
    EXPECT_EQ(beam_flags(beam), wb::on | wb::region_culled | wb::touch_live);
    EXPECT_EQ(field(beam, wb::entity), e);
    EXPECT_EQ(field(beam, wb::entity_message), e);
    EXPECT_EQ(field(beam, wb::region_a), Fixture::region_lo);
    EXPECT_EQ(field(beam, wb::region_b), Fixture::region_hi);
    EXPECT_EQ(field(beam, wb::hit_kind), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(payload(beam) + wb::triangle_a)), -400);
    EXPECT_EQ(static_cast<int16_t>(read_u16(payload(beam) + wb::triangle_b + 8)), 500);
    EXPECT_EQ(field(beam, wb::pulse_phase), 4.5f) << "3 x 1.5";
    EXPECT_EQ(field(beam, wb::pulse_speed), 1.25f) << "5 x 0.25";
    EXPECT_EQ(field(beam, wb::s_b), 0.0f);
    EXPECT_EQ(field(beam, wb::s_b_base), 0.0f);
    EXPECT_EQ(field(beam, wb::s_a), 3840.0f);
    EXPECT_EQ(field(beam, wb::s_a_base), 3840.0f);
    EXPECT_EQ(field(beam, wb::wobble_b), 768.0f);
    EXPECT_EQ(field(beam, wb::wobble_a), 1535.25f);
    EXPECT_EQ(field(beam, wb::phase_b), 180.0f);
    EXPECT_EQ(field(beam, wb::phase_a), 90.0f);
    EXPECT_EQ(field(beam, wb::phase_speed_b), 25.0f);
    EXPECT_EQ(field(beam, wb::phase_speed_a), 180.0f);
    EXPECT_EQ(draws->order().substr(0, 8), "RRRRRRRR");
    EXPECT_EQ(read_u8(e + 0x14), 0u) << "a touch-live beam leaves its entity as it was";

    // Six emitters, all in group 0, every one placed in both parities.
    ASSERT_EQ(emitters.size(), 6u);
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(read_u32(payload(beam) + wb::emitters_a + 4 * i), emitters[i]);
        EXPECT_EQ(read_u8(emitters[i] + 1), 0u);
        EXPECT_EQ(read_u8(emitters[i] + 0x0C), 255u) << "the beam's tag";
    }
    for (size_t i : {size_t{0}, size_t{3}}) {
        EXPECT_EQ(calls_to(game::fn::particle_spawn_simple).at(i).words({"light_sets", "light_word", "payload"}),
                  (std::vector<uint32_t>{3, 255, 0}))
            << "each end's first emitter";
    }
    EXPECT_EQ(regions_asked, (std::vector<std::pair<int32_t, int32_t>>{{-400, 0}, {600, 0}}))
        << "each end's region by its x and z";
    EXPECT_EQ(calls_to(game::fn::particle_matrix_plain).size(), 12u);

    // The middle light and its hum.
    const auto lights = calls_to(game::fn::light_at_position_ex);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(read_u32(lights[0].address("position"))), 100);
    EXPECT_NEAR(static_cast<int32_t>(read_u32(lights[0].address("position") + 4)), 50, 1);
    EXPECT_EQ(lights[0].u32("red"), 10u);
    EXPECT_EQ(lights[0].u32("blue"), 200u);
    EXPECT_EQ(lights[0].u32("preset"), 16u) << "preset";
    EXPECT_EQ(field(beam, wb::light), controllers[0]);
    const auto hum = calls_to(game::fn::sound_play_at_position);
    ASSERT_EQ(hum.size(), 1u);
    EXPECT_EQ(hum[0].u32("id"), wb::hum_sound);
    EXPECT_EQ(hum[0].u32("x"), 100u);
    EXPECT_NEAR(static_cast<int32_t>(hum[0].u32("y")), 50, 1);
    EXPECT_EQ(hum[0].u32("volume"), 8000u);
    EXPECT_EQ(hum[0].u32("far"), 250u);
    EXPECT_EQ(hum[0].u32("near"), 100u);
    EXPECT_EQ(hum[0].u32("callback"), game::fn::wall_beam_hum_gate.address);
    EXPECT_EQ(hum[0].u32("data1"), payload(beam));
    EXPECT_EQ(hum[0].u32("flags"), 8u);
    EXPECT_EQ(hum[0].u32("pitch"), 0x34u) << "the low byte of the draw";

    // The glows: halos following the beam, 20 in from each wall and 500 long.
    const vaddr ga = field(beam, wb::glow_a), gb = field(beam, wb::glow_b);
    ASSERT_NE(ga, 0u);
    ASSERT_NE(gb, 0u);
    EXPECT_EQ(read_u32(ga + wb::glow_beam), beam);
    EXPECT_EQ(read_u8(ga + 0x18), 21u);
    for (vaddr g : {ga, gb}) {
        EXPECT_EQ((std::vector<uint32_t>{read_u8(g + 0x28), read_u8(g + 0x29), read_u8(g + 0x2A)}),
                  (std::vector<uint32_t>{10, 20, 200}))
            << "the beam's colour";
        EXPECT_EQ(read_u8(g + 0x0C), 255u) << "the beam's tag";
    }
    EXPECT_NEAR(read_f32(ga + 0x34), -380.0f, tolerance);
    EXPECT_NEAR(read_f32(ga + 0x40), 120.0f, tolerance);
    EXPECT_NEAR(read_f32(gb + 0x34), 580.0f, tolerance);
    EXPECT_NEAR(read_f32(gb + 0x40), 80.0f, tolerance);
    EXPECT_EQ(read_u32(ga + 0x60), Fixture::region_lo);
    EXPECT_EQ(read_u32(gb + 0x60), Fixture::region_hi);
    EXPECT_EQ(read_u32(ga + 0x58) & wb::glow_region_culled, wb::glow_region_culled);
    // The follow block, each game-data float in its own slot.
    const struct {
        uint32_t at;
        float value;
    } follow[] = {{0x00, 60.0f}, {0x04, 60.0f}, {0x08, 40.0f}, {0x0C, 40.0f}, {0x10, 0.0f}, {0x14, 0.0f},
                  {0x18, 1.0f},  {0x1C, 0.75f}, {0x20, 0.125f}, {0x48, 1.0f}};
    for (const auto& f : follow) EXPECT_EQ(read_f32(ga + 0x110 + f.at), f.value) << "follow block +" << f.at;
    EXPECT_EQ(read_u8(ga + 0x110 + 0x59), 1u) << "the glow's predicate";
}

// Flag bits that change what the entity makes.
struct FlagCase {
    const char* name;
    uint32_t flags;
    int32_t room;
    uint8_t state_before, state_after;
    uint8_t beam_class, beam_flags;
    bool glows;
    uint32_t emitter_flags;
};

class WallBeamFlags : public Fixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(WallBeamFlags, EachFlagBitShowsInTheBeam) {
    const FlagCase& k = GetParam();
    write_u32(wd::current_room, static_cast<uint32_t>(k.room));
    const vaddr e = entity(0, k.flags, rgb(1, 2, 3));
    write_u8(e + 0x14, k.state_before);
    const vaddr beam = start(e);
    EXPECT_EQ(read_u8(e + 0x14), k.state_after);
    ASSERT_NE(beam, 0u);
    EXPECT_EQ(class_of(beam), k.beam_class);
    EXPECT_EQ(beam_flags(beam), k.beam_flags);
    EXPECT_EQ(field(beam, wb::glow_a) != 0, k.glows);
    EXPECT_EQ(field(beam, wb::glow_b) != 0, k.glows);
    EXPECT_EQ(tword(emitter_templates[0], 0x50), k.emitter_flags);
    EXPECT_TRUE(calls_to(game::fn::light_at_position_ex).empty());
    EXPECT_TRUE(calls_to(game::fn::sound_play_at_position).empty()) << "no light, no hum";
}

constexpr uint8_t culled_live = wb::on | wb::region_culled | wb::touch_live;
INSTANTIATE_TEST_SUITE_P(
    Bits, WallBeamFlags,
    ::testing::Values(FlagCase{"plain", 0, 0, 3, 3, 73, culled_live, true, 0x000D4D00},
                      FlagCase{"not_touch_live", we::not_touch_live, 0, 3, 1, 73, wb::on | wb::region_culled, true, 0x000D4D00},
                      FlagCase{"starts_off", we::starts_off, 0, 0, 0, 73, wb::region_culled | wb::touch_live, true, 0x000D4D00},
                      FlagCase{"always_drawn", we::always_drawn, 0, 0, 0, 73, wb::on | wb::touch_live, true, 0x000D4900},
                      FlagCase{"no_glows", we::no_glows, 0, 0, 0, 73, culled_live, false, 0x000D4D00},
                      FlagCase{"blink_pulse", we::blink | we::pulse, 0, 0, 0, 73, culled_live | wb::blink | wb::pulse, true,
                               0x000D4D00},
                      FlagCase{"room_54", 0, 54, 0, 0, 28, culled_live, true, 0x000D4D00}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallBeamCreate, NothingIsLeftWhenAWallOrARegionIsMissingOrTheEntityIsDone) {
    const size_t blocks = test::heap_blocks(rdram).size();
    const vaddr e = entity(0, we::light, rgb(1, 2, 3));
    write_u8(e + 0x14, 1);
    EXPECT_EQ(call(game::wall_beam_entity_start, e), 1u);
    EXPECT_TRUE(casts.empty()) << "an entity in state 1 is not looked at";

    write_u8(e + 0x14, 0);
    wall_hi.reset();
    EXPECT_EQ(call(game::wall_beam_entity_start, e), 1u);
    EXPECT_EQ(casts.size(), 2u);
    wall_hi = 600.0f;
    outside_hi = true;
    EXPECT_EQ(call(game::wall_beam_entity_start, e), 1u);
    EXPECT_TRUE(beams().empty());
    EXPECT_TRUE(emitter_templates.empty());
    EXPECT_TRUE(calls_to(game::fn::light_at_position_ex).empty());
    EXPECT_EQ(test::heap_blocks(rdram).size(), blocks);
    EXPECT_EQ(read_u8(e + 0x14), 0u);
}

// Each early end gives no beam, whatever the calls before it left in v0 (the
// second region's lookup, when only the first end lies outside the tree).
TEST_F(WallBeamCreate, AnEarlyEndGivesNoBeam) {
    const vaddr e = entity(0, we::light, rgb(1, 2, 3));
    const vaddr end_a = scratch, end_b = scratch + 12, triangles = scratch + 24;
    game::write_vec3(rdram, end_a, {-100.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, end_b, {100.0f, 0.0f, 0.0f});
    for (uint32_t i = 0; i < 36; i += 4) write_u32(triangles + i, 0);
    const auto create = [&] {
        return game::fn::wall_beam_create(rdram, &ctx, game::ptr(end_a), game::ptr(triangles), game::ptr(end_b),
                                          game::ptr(triangles + 18), game::into(e), e, 1u, 2u, 3u, 1u, 10, 10, 0, 0u, 0u,
                                          0u, 0u, 0u, 0u, 0.0f, 0.0f, 1u, 255u, 1u);
    };
    outside_lo = true;
    EXPECT_EQ(create(), 0u) << "the first end outside the tree";
    outside_lo = false;
    outside_hi = true;
    EXPECT_EQ(create(), 0u) << "the second end outside the tree";
    EXPECT_TRUE(beams().empty());
}

TEST_F(WallBeamCreate, ARefusedEmitterOrADegenerateWallAbandonsTheBeam) {
    const vaddr e = entity(0, we::light | we::not_touch_live, rgb(1, 2, 3));
    refuse_emitter = 4;  // the second emitter at end B
    EXPECT_EQ(start(e), 0u);
    ASSERT_EQ(emitters.size(), 6u) << "both ends are tried";
    for (size_t i = 0; i < 6; i++) {
        if (i == 4) continue;
        EXPECT_EQ(class_of(emitters[i]), game::object_data::retired_class) << i;
    }
    EXPECT_TRUE(calls_to(game::fn::light_at_position_ex).empty());
    EXPECT_EQ(read_u8(e + 0x14), 1u) << "the entity was marked before the emitters";

    // A wall triangle without a normal makes no emitters at that end.
    emitters.clear();
    emitter_templates.clear();
    refuse_emitter = 1000;
    degenerate_hi = true;
    write_u8(e + 0x14, 0);
    EXPECT_EQ(start(e), 0u);
    EXPECT_EQ(emitters.size(), 3u);
    for (vaddr o : emitters) EXPECT_EQ(class_of(o), game::object_data::retired_class);
}

TEST_F(WallBeamCreate, ARefusedSpriteTakesTheEmittersAndTheLightWithIt) {
    neighbours.fake(game::fn::sprite_effect_create_c, 0);
    const vaddr e = entity(0, we::light, rgb(1, 2, 3));
    EXPECT_EQ(start(e), 0u);
    ASSERT_EQ(emitters.size(), 6u);
    for (vaddr o : emitters) EXPECT_EQ(class_of(o), game::object_data::retired_class);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(class_of(controllers[0]), game::object_data::retired_class);
    EXPECT_TRUE(calls_to(game::fn::sound_play_at_position).empty());
}

struct LookCase {
    uint32_t red, blue;
    int16_t first;
};

class WallBeamLooks : public Fixture, public ::testing::WithParamInterface<LookCase> {};

TEST_P(WallBeamLooks, TheEmitterLooksFollowTheColour) {
    const LookCase& k = GetParam();
    ASSERT_NE(start(entity(0, 0, rgb(k.red, 50, k.blue))), 0u);
    ASSERT_EQ(emitter_templates.size(), 6u);
    for (uint32_t end = 0; end < 2; end++) {
        for (uint32_t n = 0; n < 3; n++) {
            const auto& t = emitter_templates[3 * end + n];
            EXPECT_EQ(thalf(t, 0x56), 54 + static_cast<int16_t>(n));
            EXPECT_EQ(t[0x68], n == 0 ? 2u : 0u);
            EXPECT_EQ(static_cast<int8_t>(t[0x69]), n == 0 ? -1 : 2);
            EXPECT_EQ(t[0x60], 255u);
            EXPECT_EQ(tword(t, 0x5C), end == 0 ? Fixture::region_lo : Fixture::region_hi);
            EXPECT_EQ(game::bits_float(tword(t, 0x08)), 0.4f);
        }
        for (uint32_t n = 1; n < 3; n++) {
            const vaddr tail = emitters[3 * end + n] + wb::emitter_tail;
            EXPECT_EQ(read_u8(tail), 2u);
            EXPECT_EQ(static_cast<int16_t>(read_u16(tail + 4)), k.first + 2 * static_cast<int16_t>(n - 1));
            EXPECT_EQ(static_cast<int16_t>(read_u16(tail + 0x0C)), k.first + 2 * static_cast<int16_t>(n - 1) + 1);
            EXPECT_EQ(read_u32(tail + 8), 62u);
            EXPECT_EQ(read_u8(tail + 0x0E), 6u);
        }
    }
    const auto spawns = calls_to(game::fn::particle_spawn_simple);
    EXPECT_EQ(spawns[0].u32("payload"), 0u);
    EXPECT_EQ(spawns[1].u32("payload"), 20u);
    EXPECT_EQ(spawns[1].u32("light_sets"), 3u);
    EXPECT_EQ(spawns[1].u32("light_word"), 255u);
}

// An end's emitters stand on the end point and face out along the wall's
// normal: pitch + 90 about x, yaw about y. The wall is tilted so that the
// two angles differ.
TEST_F(WallBeamCreate, TheEndEmittersFaceOutOfTheirWall) {
    const vaddr slots = scratch, end = scratch + 0x10, triangle = scratch + 0x20, away = scratch + 0x40;
    const vaddr plane = scratch + 0x50, edge = scratch + 0x60, normal = scratch + 0x70, angles = scratch + 0x80;
    const int16_t corners[9] = {0, 0, 0, 100, 20, 0, 30, 100, 70};
    for (uint32_t i = 0; i < 9; i++) write_u16(triangle + 2 * i, static_cast<uint16_t>(corners[i]));
    game::write_vec3(rdram, end, {-400.0f, 60.0f, 7.0f});
    namespace ad = game::behaviour_angle_data;
    for (vaddr k : {ad::yaw_degrees, ad::pitch_degrees}) write_f32(k, 57.29578f);
    ASSERT_NE(game::fn::triangle_normal(rdram, &ctx, game::ptr(triangle), game::into(plane), game::into(edge),
                                        game::into(normal)),
              0u);
    game::fn::angles_from_vector(rdram, &ctx, game::ptr(normal), game::into(angles), game::into(angles + 4));
    const float yaw = read_f32(angles), pitch = read_f32(angles + 4);
    ASSERT_NE(yaw, pitch + 90.0f) << "the fixture must tell the two angles apart";
    ASSERT_NE(pitch, 0.0f);

    game::fn::wall_beam_end_emitters(rdram, &ctx, game::into(slots), game::ptr(end), game::ptr(triangle), game::ptr(away),
                                     Fixture::region_lo, 0u, 0u, 255u, 1u);
    ASSERT_EQ(emitter_templates.size(), 3u);
    for (const auto& t : emitter_templates) {
        EXPECT_EQ(game::bits_float(tword(t, 0x10)), pitch + 90.0f);
        EXPECT_EQ(game::bits_float(tword(t, 0x14)), yaw);
        EXPECT_EQ(game::bits_float(tword(t, 0x18)), 0.0f);
        EXPECT_EQ(game::bits_float(tword(t, 0x28)), -400.0f);
        EXPECT_EQ(game::bits_float(tword(t, 0x2C)), 60.0f);
        EXPECT_EQ(game::bits_float(tword(t, 0x30)), 7.0f);
        for (uint32_t at : {0x00u, 0x04u, 0x1Cu, 0x20u, 0x24u}) EXPECT_EQ(game::bits_float(tword(t, at)), 1.0f) << at;
        EXPECT_EQ(thalf(t, 0x54), 300);
        EXPECT_EQ(thalf(t, 0x72), 1);
        EXPECT_EQ(thalf(t, 0x74), 255);
    }
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u32(slots + 4 * i), emitters[i]);
}

INSTANTIATE_TEST_SUITE_P(Colours, WallBeamLooks,
                         ::testing::Values(LookCase{10, 200, 135}, LookCase{200, 10, 139}, LookCase{90, 90, 139}));

class WallBeamUpdate : public Fixture {
protected:
    vaddr make(uint32_t flags, uint32_t pulse = 0) {
        e = entity(0, flags, rgb(1, 2, 3), pulse);
        const vaddr b = start(e);
        EXPECT_NE(b, 0u);
        if (b == 0) return b;
        // Exact ends, so the quads come out in whole units.
        game::write_vec3(rdram, b + 0x34, {-400.0f, 50.0f, 0.0f});
        game::write_vec3(rdram, b + 0x40, {600.0f, 50.0f, 0.0f});
        game::write_vec3(rdram, b + 0x4C, {1000.0f, 0.0f, 0.0f});
        return b;
    }
    bool on(vaddr b) { return (beam_flags(b) & wb::on) != 0; }
    vaddr e = 0;
};

TEST_F(WallBeamUpdate, ABlinkingBeamIsOnForTheFirstOnTicksOfEachPeriod) {
    // On-time and off-time differ, so the period is their sum and the on
    // test is against the on-time only; the cycle starts at the entity's
    // timer value.
    constexpr uint32_t on_ticks = 20, off_ticks = 45, start = 7, period = on_ticks + off_ticks;
    const vaddr b = make(we::light | we::blink | on_ticks | off_ticks << 8 | start << 16);
    const vaddr light = read_u32(controllers[0] + 0x14);
    for (uint32_t frame = 0; frame < 125; frame++) {
        ASSERT_EQ(call(game::wall_beam_update, b), 1u);
        const uint32_t timer = (start + frame + 1) % period;
        ASSERT_EQ(field(b, wb::timer), static_cast<int16_t>(timer)) << frame;
        ASSERT_EQ(on(b), timer < on_ticks) << "timer " << timer;
        ASSERT_EQ(read_u8(e + 0x14), timer < on_ticks ? 0u : 1u);
        ASSERT_EQ(read_u8(light + 9), timer < on_ticks ? 0u : 1u);
    }
    // A long frame wraps by whole periods.
    write_u32(wd::frame_ticks, 125);
    call(game::wall_beam_update, b);
    EXPECT_EQ(field(b, wb::timer), static_cast<int16_t>(((start + 125) % period + 125) % period));
}

TEST_F(WallBeamUpdate, APeriodOfZeroStaysOffAndItsTimerStandsStill) {
    const vaddr b = make(we::blink | 9 << 16);
    for (int i = 0; i < 3; i++) call(game::wall_beam_update, b);
    EXPECT_FALSE(on(b));
    EXPECT_EQ(field(b, wb::timer), 9);
    EXPECT_EQ(read_u8(e + 0x14), 1u);
}

TEST_F(WallBeamUpdate, AnOnBeamWobblesAndItsLooksTakeTurns) {
    const vaddr b = make(0);
    const vaddr w = payload(b);
    game::store(rdram, w, wb::phase_b, 0.0f);
    game::store(rdram, w, wb::phase_speed_b, 350.0f);
    game::store(rdram, w, wb::wobble_b, 100.0f);
    game::store(rdram, w, wb::s_b_base, 7.0f);
    write_f32(wd::flip_rate, 0.75f);
    call(game::wall_beam_update, b);
    EXPECT_EQ(field(b, wb::phase_b), 350.0f);
    call(game::wall_beam_update, b);
    EXPECT_NEAR(field(b, wb::phase_b), 340.0f, 1e-3f) << "wrapped into [0, 360)";
    // The phase goes to the sine as it is (the sine reads radians).
    const float sine = game::call_address_float(rdram, &ctx, game::fn::fast_sinf.address, field(b, wb::phase_b));
    EXPECT_EQ(field(b, wb::s_b), sine * 100.0f + 7.0f);
    EXPECT_EQ(field(b, wb::flip), 1u) << "0.75, then 1.5 flips once";
    EXPECT_EQ(field(b, wb::flip_clock), 0.5f);
    for (vaddr end : {0u, 3u}) {
        EXPECT_EQ(read_u32(emitters[end + 1] + 0x60) & wb::emitter_look_flag, 0u);
        EXPECT_EQ(read_u32(emitters[end + 2] + 0x60) & wb::emitter_look_flag, wb::emitter_look_flag);
    }
    // Off: the wobble and the flip stand still, the clock runs on.
    game::store(rdram, w, wb::flags, static_cast<uint8_t>(beam_flags(b) & ~wb::on));
    const float s = field(b, wb::s_b);
    call(game::wall_beam_update, b);
    EXPECT_EQ(field(b, wb::s_b), s);
    EXPECT_EQ(field(b, wb::flip), 1u);
    EXPECT_EQ(field(b, wb::flip_clock), 0.25f) << "1.25 ran past a turn without a flip";
    EXPECT_EQ(read_u8(e + 0x14), 1u);
}

TEST_F(WallBeamUpdate, ThePulseFadeKeepsTheLowByteAndSaturatesBelowZero) {
    const vaddr b = make(we::pulse);
    const struct {
        float centre;
        uint8_t fade;
    } cases[] = {{-3.0f, 255}, {-0.5f, 0}, {300.0f, 44}, {140.9f, 140}};
    for (const auto& k : cases) {
        game::store(rdram, payload(b), wb::pulse_phase, 0.0f);
        game::store(rdram, payload(b), wb::pulse_speed, 30.0f);
        write_f32(wd::pulse_centre, k.centre);
        call(game::wall_beam_update, b);
        EXPECT_EQ(read_u8(b + 0x5C), k.fade) << k.centre;
        EXPECT_EQ(field(b, wb::pulse_phase), 30.0f);
    }
    game::store(rdram, payload(b), wb::pulse_phase, 350.0f);
    call(game::wall_beam_update, b);
    EXPECT_NEAR(field(b, wb::pulse_phase), 20.0f, 1e-3f) << "the phase wraps into [0, 360)";
}

TEST_F(WallBeamUpdate, ABeamThatIsNotTouchLiveNeverWakesItsEntity) {
    const vaddr b = make(we::light | we::not_touch_live);
    ASSERT_TRUE(on(b));
    call(game::wall_beam_update, b);
    EXPECT_EQ(read_u8(e + 0x14), 1u) << "on, but its entity stays done";
    EXPECT_EQ(read_u8(read_u32(controllers[0] + 0x14) + 9), 0u) << "while its light is on";
}

class WallBeamDraw : public WallBeamUpdate {
protected:
    void eye(uint32_t view, game::Vec3 at) {
        game::write_vec3(rdram, Fixture::cameras + game::camera_record::size * view + game::camera_record::eye.offset, at);
    }
};

TEST_F(WallBeamDraw, TheQuadFacesTheEyeInThisFramesHalf) {
    const vaddr b = make(we::always_drawn);
    // Marks in the sprite's own vertices show the t and colour copies.
    for (uint32_t i = 0; i < 4; i++) {
        write_u16(b + 0xC0 + 16 * i + 10, static_cast<uint16_t>(100 + i));
        write_u32(b + 0xC0 + 16 * i + 12, 0xAABBCC00 + i);
    }
    game::store(rdram, payload(b), wb::s_b, -12.7f);
    game::store(rdram, payload(b), wb::s_a, 4000.9f);
    eye(0, {100.0f, 50.0f, 500.0f});
    write_u8(game::frame_parity, 0);
    const vaddr half = U32(call(game::wall_beam_vertices, b, 0u));
    ASSERT_NE(half, 0u);
    const vaddr block = read_u32(b + 0x100);
    EXPECT_EQ(half, block + 64) << "parity 0 writes the second half";
    const int16_t expect[4][4] = {{600, 30, 0, -12}, {-400, 30, 0, 4000}, {-400, 70, 0, 4000}, {600, 70, 0, -12}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = half + 16 * i;
        EXPECT_NEAR(static_cast<int16_t>(read_u16(v)), expect[i][0], 1) << i;
        EXPECT_NEAR(static_cast<int16_t>(read_u16(v + 2)), expect[i][1], 1) << i;
        EXPECT_NEAR(static_cast<int16_t>(read_u16(v + 4)), expect[i][2], 1) << i;
        EXPECT_EQ(read_u16(v + 6), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 8)), expect[i][3]);
        EXPECT_EQ(read_u16(v + 10), 100 + i);
        EXPECT_EQ(read_u32(v + 12), 0xAABBCC00 + i);
        EXPECT_EQ(read_u16(block + 16 * i + 10), 100 + i) << "the other half was filled once too";
    }
    // The next frame's half; the first is left as it was.
    write_u8(game::frame_parity, 1);
    eye(0, {100.0f, 50.0f, -500.0f});
    EXPECT_EQ(U32(call(game::wall_beam_vertices, b, 0u)), block);
    EXPECT_EQ(static_cast<int16_t>(read_u16(half + 2)), 30);

    // Seen along its own axis the offset is zero.
    eye(0, {-1000.0f, 50.0f, 0.0f});
    call(game::wall_beam_vertices, b, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(block + 2)), 50);
    EXPECT_EQ(static_cast<int16_t>(read_u16(block + 32 + 2)), 50);

    // Slanted and seen from off every axis, the offset is the half width
    // long, measured across all three axes.
    {
        game::write_vec3(rdram, b + 0x34, {-400.0f, 30.0f, 20.0f});
        game::write_vec3(rdram, b + 0x40, {600.0f, 90.0f, -60.0f});
        eye(0, {100.0f, 250.0f, 500.0f});
        const float half_width = read_f32(b + 0x30);
        const vaddr v = U32(call(game::wall_beam_vertices, b, 0u));
        ASSERT_NE(v, 0u);
        EXPECT_NEAR(test::half_gap(rdram, v, v + 48), half_width, 1.0f) << "at B";
        EXPECT_NEAR(test::half_gap(rdram, v + 16, v + 32), half_width, 1.0f) << "at A";
    }

    // Off: nothing in any view.
    game::store(rdram, payload(b), wb::flags, static_cast<uint8_t>(beam_flags(b) & ~wb::on));
    EXPECT_EQ(call(game::wall_beam_vertices, b, 0u), 0u);
}

TEST_F(WallBeamDraw, RegionCullingDrawsOnlyWhereAnEndRegionIsSeen) {
    const vaddr b = make(0);
    eye(0, {100.0f, 50.0f, 500.0f});
    eye(1, {100.0f, 50.0f, 500.0f});
    EXPECT_NE(call(game::wall_beam_vertices, b, 0u), 0u);
    EXPECT_EQ(call(game::wall_beam_vertices, b, 1u), 0u);
    write_u16(Fixture::region_hi + 2, 0x0002);
    EXPECT_NE(call(game::wall_beam_vertices, b, 1u), 0u) << "one end is enough";
}

TEST_F(WallBeamDraw, TheHumAndTheGlowsFollowTheOnBit) {
    const vaddr b = make(we::light);
    const vaddr slot = scratch, id = scratch + 0x40;
    write_u32(slot + 0x18, payload(b));
    write_u16(id, 1232);
    ctx.r4 = slot;
    EXPECT_EQ(call(game::wall_beam_glow_visible, field(b, wb::glow_a), 0u), 1u);
    const auto gate = [&] {
        game::StackFrame f(rdram, &ctx, 0x20);
        write_u32(f.at(0x18), id);
        ctx.r4 = slot;
        game::wall_beam_hum_gate(rdram, &ctx);
        return ctx.r2;
    };
    EXPECT_EQ(gate(), 0u);
    EXPECT_EQ(read_u16(id), 1232u);
    game::store(rdram, payload(b), wb::flags, static_cast<uint8_t>(beam_flags(b) & ~wb::on));
    EXPECT_EQ(gate(), 0u);
    EXPECT_EQ(read_u16(id), 0u) << "silent while off";
    EXPECT_EQ(call(game::wall_beam_glow_visible, field(b, wb::glow_b), 1u), 0u);
}

class WallBeamMessages : public WallBeamUpdate {
protected:
    void command(uint32_t c, vaddr entity_record) { call(game::broadcast_message4_wrap, c, entity_record); }
    bool alive(vaddr o) { return class_of(o) > game::object_data::retired_class; }
};

TEST_F(WallBeamMessages, SwitchCommandsTurnTheBeamOffAndOnForItsEntityOnly) {
    const vaddr b = make(0);
    const vaddr other = entity(1, 0, 0);
    command(1, other);
    EXPECT_TRUE(on(b));
    command(1, e);
    EXPECT_FALSE(on(b));
    command(7, e);
    EXPECT_FALSE(on(b)) << "unknown commands do nothing";
    command(0, e);
    EXPECT_TRUE(on(b));
    call(game::wall_beam_update, b);
    EXPECT_EQ(read_u8(e + 0x14), 0u);
}

TEST_F(WallBeamMessages, ABlinkingBeamsCycleOverridesACommandNextFrame) {
    const vaddr b = make(we::blink | 30 | 30 << 8);
    command(1, e);
    EXPECT_FALSE(on(b));
    call(game::wall_beam_update, b);
    EXPECT_TRUE(on(b));
}

// The scorch marks are the real splats: decals fitted to the two wall
// triangles the beam kept, read back from the decal list.
TEST_F(WallBeamMessages, CommandTwoBreaksWithoutShakeRumbleOrHit) {
    const vaddr b = make(we::light);
    // A tag apart from the 255s and 1s the break hands beside it.
    constexpr uint8_t tag = 42;
    write_u8(b + game::listed_object::tag.offset, tag);
    const vaddr glow = field(b, wb::glow_a), light = controllers[0];
    // The spray block as each wall's spray saw it, and distinct game data in it.
    std::vector<std::vector<uint8_t>> blocks;
    neighbours.fake(game::fn::orient_from_triangle, [&](uint8_t* r, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::orient_from_triangle).address("record");
        std::vector<uint8_t> block(0x78);
        for (uint32_t i = 0; i < block.size(); i++) block[i] = game::read_u8(r, at + i);
        blocks.push_back(block);
    });
    const float data[6] = {33.0f, 4.5f, 6.25f, 0.5f, 0.75f, 0.875f};
    for (uint32_t i = 0; i < 6; i++) write_f32(wd::spray_radius + 4 * i, data[i]);
    // The scorches stay real; each one's point as it is handed over.
    std::vector<float> scorched_x;
    neighbours.fake(game::fn::splat_random_on_surface, [&, this](uint8_t* r, recomp_context* c) {
        scorched_x.push_back(game::read_f32(r, neighbours.last(game::fn::splat_random_on_surface).address("position")));
        game::splat_random_on_surface(r, c);
    });
    draws->clear();
    draws->script_u32({4, 3, 10});            // lifetime 17 + 4, ranges 5 + 3 and 5 + 1
    draws->script_unit({0.5f});
    draws->script_u32({70, 0, 0, 0});         // the colour, then the mark's angle and mirrors
    draws->script_unit({0.0f});
    draws->script_u32({1, 0, 0, 0, 1234, 777});
    command(2, e);

    const auto sprays = calls_to(game::fn::orient_from_triangle);
    ASSERT_EQ(sprays.size(), 2u);
    EXPECT_TRUE(calls_to(game::fn::func_15164F0C).empty());
    EXPECT_TRUE(calls_to(game::fn::rumble_start).empty());
    EXPECT_TRUE(calls_to(game::fn::char_hit_from_object).empty());
    EXPECT_EQ(sprays[0].u32("tag"), tag);
    EXPECT_EQ(sprays[0].u32("group"), 1u);
    ASSERT_EQ(blocks.size(), 2u);
    for (uint32_t end = 0; end < 2; end++) {
        const auto& k = blocks[end];
        const auto f = [&](uint32_t at) { return game::bits_float(tword(k, at)); };
        const float wall = end == 0 ? -400.0f : 600.0f;
        EXPECT_EQ(f(0x00), end == 0 ? 1000.0f : -1000.0f) << end << ": towards the other wall";
        EXPECT_EQ(thalf(k, 0x0C), static_cast<int16_t>(wall)) << end << ": this wall's triangle";
        EXPECT_NEAR(f(0x2C), wall, tolerance) << end << ": the origin";
        EXPECT_EQ(f(0x20), 33.0f);
        EXPECT_EQ(tword(k, 0x24), 5u);
        EXPECT_EQ(tword(k, 0x28), 3u);
        EXPECT_EQ(f(0x38), 4.5f);
        EXPECT_EQ(f(0x3C), 6.25f);
        EXPECT_EQ((std::vector<float>{f(0x40), f(0x44), f(0x48), f(0x4C)}), (std::vector<float>{30.0f, 83.0f, 211.0f, 150.0f}));
        EXPECT_EQ(tword(k, 0x50), 5u);
        EXPECT_EQ(tword(k, 0x54), 4u);
        EXPECT_EQ((std::vector<float>{f(0x58), f(0x5C), f(0x60), f(0x64)}), (std::vector<float>{21.0f, 0.5f, 0.75f, 0.875f}));
        std::vector<int16_t> shorts;
        for (uint32_t i = 0; i < 6; i++) shorts.push_back(thalf(k, 0x68 + 2 * i));
        EXPECT_EQ(shorts, (std::vector<int16_t>{18, 9, 100, 100, 12, 15}));
        EXPECT_EQ(k[0x74], 0u);
    }

    const auto flashes = calls_to(game::fn::light_at_position);
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0].u32("strength"), 8u);
    EXPECT_EQ(flashes[1].u32("strength"), 6u);
    for (const auto& f : flashes) {
        EXPECT_EQ(f.u32("red"), 255u);
        EXPECT_EQ(f.u32("green"), 89u);
        EXPECT_EQ(f.u32("blue"), 0u);
    }
    // Both templates are the one block, lifetime drawn once.
    EXPECT_EQ(flashes[0].address("templ"), flashes[1].address("templ"));
    EXPECT_EQ(static_cast<int16_t>(read_u16(flashes[0].address("templ") + 2)), 21);
    for (const auto& f : flashes) {
        EXPECT_EQ(f.words({"group_mask", "off", "size", "tag", "group"}), (std::vector<uint32_t>{255, 0, 0, tag, 1}));
    }

    // Each scorch on its own wall's kept triangle at the beam's end there,
    // untimed, lit, in group 0 under the beam's tag.
    const auto scorches = calls_to(game::fn::splat_random_on_surface);
    ASSERT_EQ(scorches.size(), 2u);
    const vaddr kept = payload(b);
    for (uint32_t end = 0; end < 2; end++) {
        SCOPED_TRACE(end);
        const auto& k = scorches[end];
        EXPECT_EQ(k.f32("size"), end == 0 ? 105.5f : 55.0f);
        EXPECT_EQ(k.address("triangle"), kept + (end == 0 ? wb::triangle_a : wb::triangle_b));
        EXPECT_NEAR(scorched_x.at(end), end == 0 ? *wall_lo : *wall_hi, tolerance);
        EXPECT_EQ(k.words({"byte_10", "lifetime", "lit", "seventh", "byte_12", "byte_13", "byte_14", "tag", "group"}),
                  (std::vector<uint32_t>{end == 0 ? 70 % 66 + 190u : 191u, 0xFFFFFFFF, 1, 1, 0, 0, 0, tag, 0}));
    }

    // Both marks are untimed decals (class 74) in group 0, one on each wall,
    // twice the drawn half extent across (105.5 on the low wall, 55 on the
    // high one).
    namespace dc = game::decal;
    std::vector<vaddr> marks;
    for (vaddr o = read_u32(game::object_list_head(0, dc::class_74)); o != 0; o = read_u32(o + 8)) marks.push_back(o);
    ASSERT_EQ(marks.size(), 2u);
    struct Mark {
        float wall, width;
        uint8_t colour;
    } const expected[] = {{*wall_lo, 105.5f, 70 % 66 + 190}, {*wall_hi, 55.0f, 191}};
    for (const Mark& m : expected) {
        const auto on_wall = [&](vaddr o) { return static_cast<int16_t>(read_u16(o + dc::quad)) == static_cast<int16_t>(m.wall); };
        const auto found = std::find_if(marks.begin(), marks.end(), on_wall);
        ASSERT_NE(found, marks.end()) << "a mark on the wall at " << m.wall;
        const vaddr o = *found;
        float lo_y = 1e9f, hi_y = -1e9f, lo_z = 1e9f, hi_z = -1e9f;
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr at = o + dc::quad + 16 * v;
            EXPECT_NEAR(static_cast<int16_t>(read_u16(at)), m.wall, 1.0f) << "in the wall's plane";
            const float y = static_cast<int16_t>(read_u16(at + 2)), z = static_cast<int16_t>(read_u16(at + 4));
            lo_y = std::min(lo_y, y), hi_y = std::max(hi_y, y), lo_z = std::min(lo_z, z), hi_z = std::max(hi_z, z);
        }
        EXPECT_NEAR(std::max(hi_y - lo_y, hi_z - lo_z), 2 * m.width, 2.0f) << m.wall << ": the size in f12, not garbage";
        EXPECT_EQ(game::load(rdram, o, dc::alpha_level), m.colour) << "the drawn byte";
        EXPECT_EQ(read_u8(o + game::listed_object::tag.offset), tag) << "the beam's tag";
        EXPECT_EQ(game::load(rdram, o, dc::flags) & game::decal_flags::timed, 0u) << "untimed";
        EXPECT_EQ(game::load(rdram, o, dc::life), 300);
    }

    const auto a = calls_to(game::fn::sound_play_3d), bsound = calls_to(game::fn::sound_play_at_position);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].u32("id"), wb::break_sound_a);
    EXPECT_EQ(a[0].u32("pitch"), 234u);
    EXPECT_EQ(static_cast<int32_t>(a[0].u32("x")), -400);
    EXPECT_EQ(a[0].u32("near"), 2000u);
    EXPECT_EQ(a[0].u32("far"), 2200u);
    ASSERT_EQ(bsound.size(), 2u) << "the hum at creation, then the break";
    EXPECT_EQ(bsound[1].u32("id"), wb::break_sound_b);
    EXPECT_EQ(bsound[1].u32("x"), 600u);
    EXPECT_EQ(bsound[1].u32("callback"), game::fn::sound_cb_delayed_one_shot.address);
    EXPECT_EQ(bsound[1].u32("data1"), 5u);
    EXPECT_EQ(bsound[1].words({"volume", "far", "near", "data2", "flags"}), (std::vector<uint32_t>{32767, 2200, 2000, 0, 0}));
    EXPECT_EQ(bsound[1].u32("pitch"), 277u);
    EXPECT_EQ(draws->order(), "UUURUUUURUUUUUU");

    // The beam and everything it owned went; the hum was stopped by owner.
    EXPECT_FALSE(alive(b));
    EXPECT_FALSE(alive(glow));
    EXPECT_FALSE(alive(light));
    for (vaddr o : emitters) EXPECT_FALSE(alive(o));
    const auto stops = calls_to(game::fn::sound_stop_positional_by_owner);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].u32("callback"), game::fn::wall_beam_hum_gate.address);
    EXPECT_EQ(stops[0].u32("data1"), payload(b));
}

TEST_F(WallBeamMessages, APlayerWalkingIntoALiveBeamBreaksItWithShakeRumbleAndHit) {
    const vaddr b = make(we::hit_kind);
    const vaddr away = character(0, 100.0f, 200.0f, 0.0f);
    call(game::entity_touch_broadcast, away, e);
    EXPECT_TRUE(alive(b)) << "standing above the beam";
    call(game::entity_touch_broadcast, 0u, e);
    EXPECT_TRUE(alive(b));

    const vaddr player = character(1, 100.0f, 0.0f, 0.0f, 200, 1);
    call(game::entity_touch_broadcast, player, entity(2, 0, 0));
    EXPECT_TRUE(alive(b)) << "another entity's volume";
    call(game::entity_touch_broadcast, player, e);
    EXPECT_FALSE(alive(b));
    const auto shakes = calls_to(game::fn::func_15164F0C);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0].u32("kind"), 2u);
    EXPECT_EQ(shakes[0].u32("viewport"), 1u) << "the player's own view";
    const auto rumbles = calls_to(game::fn::rumble_start);
    ASSERT_EQ(rumbles.size(), 1u);
    namespace rd = game::rumble_descriptor;
    EXPECT_EQ(read_u8(rumbles[0].address("descriptor") + rd::flags.offset), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(rumbles[0].address("descriptor") + rd::duration.offset)), 40);
    EXPECT_EQ(read_u8(rumbles[0].address("descriptor") + rd::strength.offset), 8u);
    EXPECT_EQ(read_u8(rumbles[0].address("descriptor") + rd::mask.offset), 1u) << "player 0's controller";
    EXPECT_EQ(static_cast<int8_t>(read_u8(rumbles[0].address("descriptor") + rd::handler.offset)), -1);
    EXPECT_EQ(rumbles[0].u32("tag"), 255u);
    const auto hits = calls_to(game::fn::char_hit_from_object);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].address("target"), player);
    EXPECT_EQ(hits[0].u32("flags"), 0x222u) << "hit kind 1";
    EXPECT_EQ(hits[0].u32("owner"), 0xFFFFFFFFu);
}

TEST_F(WallBeamMessages, OnlyATouchLiveBeamIsTouched) {
    const vaddr b = make(we::not_touch_live);
    call(game::entity_touch_broadcast, character(0, 100.0f, 0.0f, 0.0f), e);
    EXPECT_TRUE(alive(b));
}

TEST_F(WallBeamMessages, TheBodyTestSquashesTheBeamOntoTheBodySphere) {
    const vaddr b = make(0);
    write_u32(wd::char_type_data + 4 * 7, Fixture::type_records);
    write_u16(Fixture::type_records + wd::type_radius, 10);
    // The beam runs at height 50. A body whose middle is off that height
    // meets it only as the squash (by radius over half height) says.
    const struct {
        uint8_t type;
        float scale, y, z;
        int16_t height;
        uint32_t hit;
    } cases[] = {
        {200, 1.0f, 0.0f, 45.0f, 100, 1},   // radius 50 for types past the table
        {200, 1.0f, 0.0f, 55.0f, 100, 0},
        {255, 1.0f, 0.0f, 45.0f, 100, 1},
        {7, 1.0f, 0.0f, 45.0f, 100, 0},     // radius 10
        {7, 1.0f, 0.0f, 9.0f, 100, 1},
        {7, 5.0f, 0.0f, 45.0f, 100, 1},     // scaled to 50
        {7, 5.0f, 0.0f, 45.0f, 0, 0},       // no height, no contact (whatever the size call left in v0)
        // Middle 20: the beam 30 above it comes down to 6 (k = 10 / 50),
        // within 10 of the middle though 30.8 away unsquashed.
        {7, 1.0f, -30.0f, 7.0f, 100, 1},
        // Middle 60 of a short body: the beam 10 below goes to 25 (k = 50 / 20),
        // out of reach though 46 away unsquashed.
        {200, 1.0f, 40.0f, 45.0f, 40, 0},
    };
    for (const auto& k : cases) {
        body_height = k.height;
        const vaddr c = character(0, 100.0f, k.y, k.z, k.type);
        write_f32(c + 0x14C, k.scale);
        EXPECT_EQ(call(game::wall_beam_char_test, c, b), k.hit) << int{k.type} << " y " << k.y << " z " << k.z;
    }
    // A type without its record is measured as an unknown one.
    write_u32(wd::char_type_data + 4 * 8, 0);
    body_height = 100;
    EXPECT_EQ(call(game::wall_beam_char_test, character(0, 100.0f, 0.0f, 45.0f, 8), b), 1u);
    // A block naming no character record touches nothing.
    EXPECT_EQ(call(game::wall_beam_char_test, 0x00000010u, b), 0u);
    write_u32(scratch, 0x00000010);
    write_u32(scratch + 4, e);
    call(game::wall_beam_message, b, scratch, uint32_t{wb::message_touch});
    EXPECT_TRUE(alive(b));
}

TEST_F(WallBeamMessages, BreakingDuringABroadcastWalkIsSafe) {
    // Two beams of one entity and a third of another, with their glows in
    // the walked list between them.
    const vaddr first = make(we::light);
    const vaddr second = start(e);
    const vaddr keep_entity = entity(3, 0, 0);
    call(game::wall_beam_entity_start, keep_entity);
    auto made = beams();
    ASSERT_EQ(made.size(), 3u);
    const vaddr kept = made.front();
    ASSERT_NE(second, kept);
    const size_t listed_before = listed(beam_class).size();
    EXPECT_EQ(listed_before, 9u);

    const auto stopped = stop_of([&] { command(2, e); });
    EXPECT_FALSE(stopped.has_value());
    EXPECT_FALSE(alive(first));
    EXPECT_TRUE(alive(kept));
    EXPECT_EQ(beams().size(), 1u);
    EXPECT_EQ(listed(beam_class).size(), 3u) << "the kept beam and its two glows";
    EXPECT_EQ(static_cast<int8_t>(read_u8(game::object_data::object_cursor_count)), -1);
    EXPECT_EQ(calls_to(game::fn::orient_from_triangle).size(), 4u) << "each beam broke once";
    // The kept beam still hears its own entity.
    command(1, keep_entity);
    EXPECT_FALSE(on(kept));
    (void)second;
}

TEST_F(WallBeamMessages, TheFreeHandlerTakesTheChildrenAndFreesTheBeam) {
    const vaddr b = make(0);
    const vaddr glow = field(b, wb::glow_b);
    const auto live = [&] {
        size_t n = 0;
        for (const test::HeapBlock& k : test::heap_blocks(rdram)) n += k.owner != 0;
        return n;
    };
    const size_t blocks = live();
    call(game::object_free, b);
    EXPECT_FALSE(alive(glow));
    for (vaddr o : emitters) EXPECT_FALSE(alive(o));
    EXPECT_TRUE(calls_to(game::fn::sound_stop_positional_by_owner).empty()) << "no light, no hum to stop";
    EXPECT_TRUE(beams().empty());
    EXPECT_EQ(live(), blocks - 1) << "only the beam's own block went back";
}

} // namespace wall_beam_test
