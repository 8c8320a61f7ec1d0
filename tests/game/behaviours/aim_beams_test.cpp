// The aim beam on the real heap, object lists, sprite and effect creators,
// their per-kind end dispatch and the joint maths; the sound and the light
// creator recording fakes (the light a real class-53 object), the generator
// scripted where a case pins values: colours and kinds, the six objects and
// their templates, the per-frame end point by hit kind, the hiding in the
// aimer's own view, the parts unhooking themselves, one teardown; and the
// switch-off message the landed callers send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include <algorithm>

#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/attacks.h"
#include "game/chardraw/attachments.h"
#include "game/collision/segment_test.h"
#include "game/player/character_death.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "support/heap_walk.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_life.h"
#include "game/lights/light_controllers.h"
#include "support/library_copies.h"
#include "game/behaviours/common/vectors.h"
#include "support/vertex_gap.h"

namespace aim_beams_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace ab = game::aim_beam;
namespace se = game::sprite_effect;
namespace et = game::effect_template;
namespace ocd = game::object_class_descriptor;
constexpr vaddr character = 0x800CC2D0 + 812 * 3, player = 0x80680000, camera = 0x80681000, joints = 0x806A0000;
constexpr vaddr light_record = 0x80690200, cameras = 0x80682000;
constexpr uint32_t retired = game::object_data::retired_class;

class AimBeam : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(0x800BE9E4, 1);
        write_f32(0x800BE9A4, 1.0f);
        neighbours.fake(fn::sound_play, [this](uint8_t*, recomp_context* c) { c->r2 = ++sounds; });
        neighbours.fake(fn::sound_stop);
        neighbours.fake(fn::light_at_position, [this](uint8_t* r, recomp_context* c) {
            const vaddr o = U32(game::call(r, c, game::object_create, 53u, 1u, 0x1Cu, 1u, 0xFFu, 1u));
            game::write_u32(r, o + 0x14, light_record);
            c->r2 = game::reg_of(o);
        });
        // The sprite class ends through its per-kind tables, the effects
        // through their variant tables, the light controller directly.
        bind(se::class_plain, ocd::destroy, 0x1513CB58);
        bind(se::class_plain, ocd::free, 0x1513CBA4);
        bind(se::class_plain, ocd::message, 0x1513E084);
        bind(82, ocd::destroy, 0x1513177C);
        bind(82, ocd::free, 0x151317C8);
        bind(53, ocd::destroy, 0x15101238);
        bind(53, ocd::free, 0x15101260);
        const vaddr sprite_destroy = game::sprite_data::behaviour_table_a, sprite_free = game::sprite_data::behaviour_table_b;
        write_u32(sprite_destroy + 4, 0x15101090), write_u32(sprite_free + 4, 0x15101148);
        write_u32(sprite_destroy + 8, 0x151011E8), write_u32(sprite_free + 8, 0x15101210);
        write_u32(sprite_destroy + 12, 0x151012D8), write_u32(sprite_free + 12, 0x15101300);
        write_u32(sprite_destroy, 0x1513CA6C), write_u32(sprite_free, 0x1513CAA0);
        write_u32(0x80089814 + 4, 0x15101288), write_u32(0x80089844 + 4, 0x151012B0);
        write_u32(0x80089814 + 20, 0x15101328), write_u32(0x80089844 + 20, 0x15101350);
        write_u32(0x800A5168, se::class_plain);  // the classes message 26 reaches
        for (uint32_t k = 0; k < 7; k++) {
            write_u8(ab::joints + k, static_cast<uint8_t>(k == 4 ? 2 : 0));
            for (uint32_t i = 0; i < 3; i++) {
                write_f32(ab::start_points + 12 * k + 4 * i, 0.0f);
                write_f32(ab::far_points + 12 * k + 4 * i, i == 0 ? 100.0f : 0.0f);
            }
        }
        write_f32(ab::drawn_cap, 3000.0f);
        write_f32(ab::offset_limit, 32767.0f);
        write_u32(character, 1);
        write_u8(character + 0x04, 88);
        write_u8(character + 0x3B, 6);
        write_u32(character + 0x1D4, joints);
        write_u32(character + 0x31C, player);
        write_u32(character + 0x318, camera);
        write_u8(camera + 0x23D, 1);
        test::write_float_matrix(rdram, joints + 64 * 2, test::translation_matrix(10.0f, 20.0f, 30.0f));
        write_u32(0x800DBFF0, cameras);
    }
    void bind(uint32_t cls, game::RecordField<uint32_t> slot, vaddr routine) {
        write_u32(game::object_class_descriptor_of(cls) + slot, routine);
    }
    vaddr beam_of(int16_t lifetime = -1, uint32_t kind = 4, uint32_t aim = 1) {
        return U32(call(game::func_151026BC, character, static_cast<uint32_t>(lifetime), kind, aim, 0x21u, 1u));
    }
    vaddr part(vaddr beam, game::RecordField<uint32_t> f) { return game::load(rdram, beam + ab::tail, f); }
    uint32_t class_of(vaddr o) { return read_u8(o + game::listed_object::class_no); }
    size_t listed(uint32_t cls) {
        size_t n = 0;
        for (vaddr o = read_u32(game::object_list_head(1, cls)); o != 0; o = read_u32(o + game::listed_object::next)) n++;
        return n;
    }
    // The player's aim ray.
    void aim(uint8_t kind, game::Vec3 point, float distance) {
        const vaddr r = player + 0xB0;
        write_u8(r + 0x59, kind);
        write_f32(r + 4, distance);
        game::write_vec3(rdram, r + 8, point);
        game::write_vec3(rdram, r + 0x38, {0.0f, 0.0f, 1.0f});
        for (uint32_t i = 0; i < 9; i++) write_u16(r + 0x44 + 2 * i, static_cast<uint16_t>(100 + i));
    }
    float f(vaddr beam, game::RecordField<float> field) { return game::load(rdram, beam + ab::tail, field); }

    std::optional<test::RandomDraws> draws;
    uint32_t sounds = 0;
};

TEST_F(AimBeam, ColoursGoByTypeAndBadInputMakesNothing) {
    EXPECT_EQ(U32(call(game::func_151026BC, 0u, U32(-1), 4u, 1u, 0x21u, 1u)), 0u) << "null character";
    EXPECT_EQ(beam_of(-1, 7), 0u) << "kinds past the tables' seven";
    EXPECT_EQ(beam_of(-1, 0xFF), 0u);
    EXPECT_EQ(listed(se::class_plain), 0u);
    const struct {
        uint8_t type, weapon;
        bool has_player;
        uint32_t rgb;
    } rows[] = {{88, 59, true, 0x32FF00}, {91, 0, true, 0x32FF00}, {128, 59, true, 0x32FF00}, {90, 0, true, 0xFF0000},
                {95, 0, true, 0xFF0000}, {116, 0, true, 0xFF0000}, {117, 0, true, 0xFF0000}, {122, 0, true, 0xFF0000},
                {3, 59, true, 0xFF0000}, {3, 58, true, 0x32FF00}, {3, 59, false, 0x32FF00}};
    for (const auto& row : rows) {
        write_u8(character + 0x04, row.type);
        write_u8(player + 0x78, row.weapon);
        write_u32(character + 0x31C, row.has_player ? player : 0);
        const vaddr b = beam_of();
        ASSERT_NE(b, 0u) << int{row.type};
        EXPECT_EQ(read_u32(b + 0x28) >> 8, row.rgb) << int{row.type} << " " << int{row.weapon};
    }
}

TEST_F(AimBeam, BuildMakesTheBeamAndItsFiveParts) {
    draws->script_unit({0.5f, 0.25f, 0.0f, 1.0f});
    draws->script_u32({1, 0, 0, 3});
    write_f32(ab::flare_phase_w, 8.0f);
    write_f32(ab::flare_speed_h, 2.0f);
    write_f32(ab::flare_speed_h_base, 1.0f);
    test::watch_library_copies(neighbours);
    const vaddr b = beam_of(-1, 4, 1);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(draws->order(), "RRRRUUUU") << "the flare's phases, then two mirror draws each for flare and target";
    const vaddr bt = b + ab::tail;
    EXPECT_EQ(game::load(rdram, bt, ab::character), character);
    EXPECT_EQ(game::load(rdram, bt, ab::id), 6u);
    EXPECT_EQ(game::load(rdram, bt, ab::joint), 2u);
    EXPECT_EQ(game::load(rdram, bt, ab::slot), 3u);
    EXPECT_EQ(game::load(rdram, bt, ab::own_camera), 1u);
    EXPECT_EQ(game::load(rdram, bt, ab::flags), ab::aim_mode);
    EXPECT_EQ(game::load(rdram, bt, ab::sound), 1u);
    EXPECT_EQ(f(b, ab::texture_offset), -32768.0f);
    EXPECT_EQ(f(b, ab::half_width_aim), 20.0f);
    EXPECT_EQ(f(b, ab::scroll_range), 250.0f);
    EXPECT_EQ(f(b, ab::alpha), 255.0f);
    ASSERT_EQ(neighbours.count(fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(fn::sound_play)[0].u32("id"), ab::sound_id);
    EXPECT_EQ(neighbours.calls_to(fn::sound_play)[0].words({"volume", "pan", "pitch", "fx"}), (std::vector<uint32_t>{2000, 64, 0, 0}));
    EXPECT_EQ(read_u8(b + 0x18), 89u);
    EXPECT_EQ(game::load(rdram, b, se::flags) & 1, 0u) << "untimed: lifetime -1";
    EXPECT_EQ(game::load(rdram, b, se::life), 300);
    EXPECT_EQ(game::load(rdram, b, se::motion), ab::update_a);
    EXPECT_EQ(game::load(rdram, b, se::motion2), ab::update_b);
    EXPECT_EQ(game::load(rdram, b, se::end), 0u);
    EXPECT_EQ(game::load(rdram, b, se::builder), ab::beam_vertices);

    const vaddr spot = part(b, ab::spot), light = part(b, ab::light), flare = part(b, ab::flare), ray = part(b, ab::ray),
                target = part(b, ab::target);
    for (vaddr p : {spot, light, flare, ray, target}) ASSERT_NE(p, 0u);
    // The beam's block and each part's tail go in with memcpy, each right after its object is made.
    std::vector<std::vector<uint32_t>> tails;
    for (const test::DeclaredCall& copy : neighbours.calls_to(fn::memcpy)) tails.push_back(copy.words({"destination", "length"}));
    const std::vector<std::vector<uint32_t>> made_tails{{b + ab::tail, ab::size},   {spot + ab::spot_flags, 24},
                                                        {light + ab::light_beam, 4}, {flare + ab::flare_tail, 48},
                                                        {ray + ab::ray_beam, 8},     {target + ab::target_beam, 8}};
    for (const auto& t : made_tails) EXPECT_NE(std::find(tails.begin(), tails.end(), t), tails.end()) << t[0] << " " << t[1];
    for (vaddr p : {b, spot, flare, ray, target}) EXPECT_EQ(read_u8(p + game::listed_object::tag), 0x21u) << "the beam's tag";
    EXPECT_EQ(game::load(rdram, spot, se::builder), ab::spot_vertices);
    EXPECT_EQ(read_u32(spot + ab::spot_beam), b);
    EXPECT_EQ(read_u8(spot + 0x19), 2u) << "spot kind";
    EXPECT_EQ(read_u32(light + ab::light_beam), b);
    EXPECT_EQ(read_u32(flare + ab::flare_beam), b);
    EXPECT_EQ(read_f32(flare + ab::flare_tail + 0x18), 4.0f);
    EXPECT_EQ(read_f32(flare + ab::flare_tail + 0x24), 3.0f);
    EXPECT_EQ(read_u32(flare + 0x10 + et::flags.offset), 0xC000u | 0x40u);
    EXPECT_EQ(read_u8(flare + 0x10 + et::animation.offset), 43u);
    EXPECT_EQ(read_u8(flare + 0x10 + et::update_callback.offset), 11u);
    EXPECT_EQ(read_u32(ray + ab::ray_beam), b);
    EXPECT_EQ(read_u8(ray + 0x19), 3u) << "ray kind";
    EXPECT_EQ(read_f32(ray + se::angles + 8), 500.0f);
    EXPECT_EQ(read_u32(target + ab::target_beam), b);
    EXPECT_EQ(read_u32(target + 0x10 + et::flags.offset), 0xC000u | 0x80u);
    EXPECT_EQ(read_u8(target + 0x10 + et::sub_kind.offset), 5u);
    EXPECT_EQ(game::load(rdram, target + 0x10, et::width), 125.0f);

    // One teardown: the sound stops, every part goes once.
    call(game::object_destroy, b);
    EXPECT_EQ(neighbours.count(fn::sound_stop), 1u);
    for (vaddr p : {b, spot, light, flare, ray, target}) EXPECT_EQ(class_of(p), retired);
    EXPECT_EQ(listed(retired), 6u);

    // Built with a colour of its own, the beam's light takes all three parts.
    neighbours.clear_calls();
    const auto f = game::float_bits;
    ASSERT_NE(U32(call(game::aim_beam_build, character, ab::start_points, ab::far_points, 2u, U32(-1), 10u, 20u, 30u, f(20.0f),
                       f(20.0f), f(4.0f), f(0.0f), 1u, 0x21u, 1u)),
              0u);
    EXPECT_EQ(neighbours.last(fn::light_at_position).words({"red", "green", "blue", "group_mask", "off"}),
              (std::vector<uint32_t>{10, 20, 30, 255, 0}));
}

TEST_F(AimBeam, NoCameraNoSoundAndARefusedBeamStopsItsSound) {
    write_u32(character + 0x318, 0);
    const vaddr quiet = beam_of(40);
    EXPECT_EQ(neighbours.count(fn::sound_play), 0u);
    EXPECT_EQ(game::load(rdram, quiet + ab::tail, ab::own_camera), 255u);
    EXPECT_EQ(game::load(rdram, quiet, se::flags) & 1, 1u) << "a timed beam";
    call(game::object_destroy, quiet);
    EXPECT_EQ(neighbours.count(fn::sound_stop), 0u);

    // A part refused leaves its pointer 0; the beam works on without it.
    neighbours.fake(fn::light_at_position, 0);
    const vaddr unlit = beam_of();
    ASSERT_NE(unlit, 0u);
    EXPECT_EQ(part(unlit, ab::light), 0u);
    EXPECT_NE(part(unlit, ab::ray), 0u);
    aim(1, {110.0f, 20.0f, 30.0f}, 100.0f);
    EXPECT_EQ(call(game::aim_beam_update, unlit), 1u);
    EXPECT_EQ(call(game::aim_beam_animate, unlit), 1u);
    call(game::object_destroy, unlit);
    EXPECT_EQ(class_of(unlit), retired);

    write_u32(character + 0x318, camera);
    neighbours.clear_calls();
    neighbours.fake(fn::sprite_effect_create_c, 0);  // the sprite heap is full
    // The hum's stop gives no result: what it leaves in v0 is not a beam.
    neighbours.fake(fn::sound_stop);
    EXPECT_EQ(beam_of(), 0u);
    EXPECT_EQ(neighbours.count(fn::sound_stop), 1u) << "the hum stops with its beam";
    EXPECT_EQ(neighbours.count(fn::light_at_position), 0u) << "no part without the beam";
}

TEST_F(AimBeam, TheEndPointFollowsTheAimByHitKind) {
    const vaddr b = beam_of();
    const vaddr spot = part(b, ab::spot), target = part(b, ab::target), flare = part(b, ab::flare), ray = part(b, ab::ray);
    const struct {
        const char* what;
        uint8_t kind;
        float distance;
        bool spot, target;
        uint8_t dark;
    } rows[] = {{"the level, far", 1, 100.0f, true, false, 0}, {"the level, close", 1, 30.0f, true, false, 0},
                {"a character", 2, 100.0f, false, true, 0}, {"a hit zone", 3, 100.0f, false, true, 0},
                {"kind 4", 4, 100.0f, false, false, 0}};
    for (const auto& row : rows) {
        aim(row.kind, {10.0f + row.distance, 20.0f, 30.0f}, row.distance);
        EXPECT_EQ(call(game::aim_beam_update, b), 1u);
        EXPECT_EQ(game::load(rdram, b + ab::tail, ab::flags) & ab::active, ab::active) << row.what;
        EXPECT_EQ(read_f32(b + se::position), 10.0f) << "start on joint 2";
        EXPECT_EQ(read_u8(spot + ab::spot_flags) & 1, row.spot ? 1u : 0u) << row.what;
        EXPECT_EQ(read_u8(target + ab::target_flags) & 1, row.target ? 1u : 0u) << row.what;
        EXPECT_EQ(read_u8(light_record + 9), row.dark) << row.what;
        EXPECT_EQ(read_u8(flare + ab::flare_flags) & 1, 1u);
        EXPECT_EQ(read_u8(ray + ab::ray_flags) & 1, 1u);
        if (row.spot) {
            const float x = row.distance > 40.0f ? 10.0f + row.distance - 20.0f : 10.0f + row.distance;
            EXPECT_FLOAT_EQ(read_f32(spot + se::position), x) << row.what;
            EXPECT_EQ(read_u16(spot + ab::spot_triangle), 100u);
        }
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x0E)), 110);

    // Aiming at nothing: a 2000-unit beam along the aim, no spot, no target, dark.
    aim(0, {0, 0, 0}, -1.0f);
    call(game::aim_beam_update, b);
    EXPECT_EQ(read_f32(b + se::angles + 8), 30.0f + 2000.0f);
    EXPECT_EQ(f(b, ab::length), 2000.0f);
    EXPECT_EQ(read_u8(spot + ab::spot_flags) & 1, 0u);
    EXPECT_EQ(read_u8(target + ab::target_flags) & 1, 0u);
    EXPECT_EQ(read_u8(light_record + 9), 1u);

    // A character without a PlayerState: inactive and dark, no read through 0.
    write_u32(character + 0x31C, 0);
    call(game::aim_beam_update, b);
    EXPECT_EQ(game::load(rdram, b + ab::tail, ab::flags) & ab::active, 0u);
    EXPECT_EQ(read_u8(flare + ab::flare_flags) & 1, 0u);

    // The character gone: the update ends the beam.
    write_u8(character + 0x3B, 7);
    EXPECT_EQ(call(game::aim_beam_update, b), 0u);
}

// A beam towards its far point ends where the world's segment test meets
// something; without a hit, or hidden in a cutscene, it is dark and lives on.
TEST_F(AimBeam, AFarPointBeamEndsWhereTheSegmentMeetsTheWorld) {
    const vaddr b = beam_of(-1, 4, 0);
    const vaddr spot = part(b, ab::spot), target = part(b, ab::target), flare = part(b, ab::flare);
    bool meets = true;
    neighbours.fake(fn::col_segment_test, [&](uint8_t* r, recomp_context* c) {
        const auto t = neighbours.last(fn::col_segment_test);
        c->r2 = meets ? 2 : 0;  // a hit is any non-zero result
        if (!meets) return;
        const float end[3] = {60.0f, 24.0f, 33.0f};  // off every axis of the start
        for (const char* k : {"out_x", "out_y", "out_z"}) game::write_f32(r, t.address(k), end[k[4] - 'x']);
        for (uint32_t i = 0; i < 9; i++) game::write_u16(r, t.address("out_vertices") + 2 * i, static_cast<uint16_t>(200 + i));
    });
    game::store(rdram, b + ab::tail, ab::half_width, 4.0f);
    // The far point raised 7 and moved 3 along z, off the joint's axis.
    const vaddr far = b + ab::tail + ab::far_local;
    game::write_f32(rdram, far + 4, game::read_f32(rdram, far + 4) + 7.0f);
    game::write_f32(rdram, far + 8, game::read_f32(rdram, far + 8) + 3.0f);
    game::write_f32(rdram, flare + ab::flare_tail, 3.0f);
    game::write_f32(rdram, flare + ab::flare_tail + 4, 0.5f);
    EXPECT_EQ(call(game::aim_beam_update, b), 1u);
    const auto t = neighbours.calls_to(fn::col_segment_test).at(0);
    EXPECT_EQ((std::vector<float>{t.f32("x"), t.f32("y"), t.f32("z"), t.f32("dx"), t.f32("dy"), t.f32("dz")}),
              (std::vector<float>{10, 20, 30, 100, 7, 3})) << "from the start towards the far point on joint 2";
    EXPECT_EQ(game::load(rdram, b + ab::tail, ab::flags) & ab::active, ab::active);
    // D = (50, 4, 3): the length of all three, the spot pulled back 20 along D.
    const float length = std::sqrt(2525.0f);
    EXPECT_FLOAT_EQ(f(b, ab::length), length);
    EXPECT_EQ(read_u8(spot + ab::spot_flags) & 1, 1u);
    const float back = 20.0f / length;
    EXPECT_FLOAT_EQ(read_f32(spot + se::position), 60.0f - 50.0f * back);
    EXPECT_FLOAT_EQ(read_f32(spot + se::position + 4), 24.0f - 4.0f * back);
    EXPECT_FLOAT_EQ(read_f32(spot + se::position + 8), 33.0f - 3.0f * back);
    EXPECT_EQ(read_u16(spot + ab::spot_triangle + 16), 208u);
    EXPECT_EQ(read_u8(target + ab::target_flags) & 1, 0u) << "the level: no target glow";
    EXPECT_EQ(read_u8(light_record + 9), 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x0E)), 60);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x10)), 24);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x12)), 33);
    EXPECT_EQ(game::load(rdram, flare + 0x10, et::width), 12.0f) << "the flare's factors times the half-width";
    EXPECT_EQ(game::load(rdram, flare + 0x10, et::height), 2.0f);

    meets = false;
    EXPECT_EQ(call(game::aim_beam_update, b), 1u) << "no hit: the beam lives on";
    EXPECT_EQ(game::load(rdram, b + ab::tail, ab::flags) & ab::active, 0u);
    EXPECT_EQ(read_u8(spot + ab::spot_flags) & 1, 0u);
    EXPECT_EQ(read_u8(light_record + 9), 1u);

    meets = true;
    neighbours.clear_calls();
    write_u8(0x800C35EA, 1);
    write_u8(character + 0x74, 0x0F);
    EXPECT_EQ(call(game::aim_beam_update, b), 1u);
    EXPECT_EQ(neighbours.count(fn::col_segment_test), 0u) << "hidden in a cutscene";
    EXPECT_EQ(game::load(rdram, b + ab::tail, ab::flags) & ab::active, 0u);
}

// A beam past the cap is drawn to the cap; a texture span past the 16-bit
// window comes back into it by whole steps of 8192.
TEST_F(AimBeam, LongBeamsStopAtTheCapAndTheTextureComesBackIntoItsWindow) {
    const vaddr b = beam_of();
    aim(2, {110.0f, 20.0f, 30.0f}, 100.0f);
    call(game::aim_beam_update, b);
    game::write_vec3(rdram, cameras + 760, {35.0f, 20.0f, -100.0f});  // the eye off the strip's middle
    // E = S + ((end - S) x cap) / L: 100 x 53 / 100 is 53 exactly, where
    // 100 x (53 / 100) falls short of it and truncates to 62.
    write_f32(ab::drawn_cap, 53.0f);
    game::store(rdram, b + ab::tail, ab::texture_offset, 32000.0f);  // rate 20: s1 = 33060
    game::store(rdram, b + ab::tail, ab::half_width, 4.0f);
    const vaddr v = U32(call(game::aim_beam_vertices, b, 0u));
    ASSERT_NE(v, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v)), 63) << "E at the cap";
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16)), 63);
    EXPECT_EQ(static_cast<int16_t>(read_u16(v + 48)), 10) << "S";
    // The strip faces the eye, square to the drawn part's middle along z:
    // it opens along y.
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i + 4)), 30) << i;
        EXPECT_EQ(std::abs(static_cast<int16_t>(read_u16(v + 16 * i + 2)) - 20), 4) << i;
    }
    const int16_t s0 = 32000 - 3 * 8192 - 32768, s1 = s0 + 1060;
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(v + 8)), static_cast<int16_t>(read_u16(v + 24)),
                                    static_cast<int16_t>(read_u16(v + 40)), static_cast<int16_t>(read_u16(v + 56))}),
              (std::vector<int16_t>{s1, s1, s0, s0}));

    // Slanted and seen from off every axis, the side is its half width
    // long, measured across all three axes.
    aim(2, {110.0f, 70.0f, -20.0f}, 100.0f);
    call(game::aim_beam_update, b);
    game::write_vec3(rdram, cameras + 760, {35.0f, 120.0f, -100.0f});
    game::store(rdram, b + ab::tail, ab::half_width, 40.0f);
    const vaddr slanted = U32(call(game::aim_beam_vertices, b, 0u));
    ASSERT_NE(slanted, 0u);
    EXPECT_NEAR(test::half_gap(rdram, slanted, slanted + 16), 40.0f, 1.0f);
    EXPECT_NEAR(test::half_gap(rdram, slanted + 32, slanted + 48), 40.0f, 1.0f);
}

// The flare pulses about its bases by the sine of its phases (radians),
// and the phases move on by their speeds, wrapped at 360.
TEST_F(AimBeam, TheFlarePulsesBySineOfItsPhases) {
    const vaddr flare = part(beam_of(), ab::flare), tail = flare + ab::flare_tail;
    const float planted[] = {0, 0, 1.0f, 0.5f, 2.0f, 1.0f, 1.5707964f, 0.0f, 400.0f, 10.0f};
    for (uint32_t i = 0; i < 10; i++) write_f32(tail + 4 * i, planted[i]);
    write_f32(0x800BE9A4, 1.0f);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    EXPECT_EQ(call(game::beam_flare_pulse, flare, 0u), 1u);
    EXPECT_NEAR(read_f32(tail), 3.0f, 1e-4f);
    EXPECT_NEAR(read_f32(tail + 4), 0.5f, 1e-4f);
    EXPECT_NEAR(read_f32(tail + 0x18), 1.5707964f + 400.0f - 360.0f, 1e-3f);
    EXPECT_NEAR(read_f32(tail + 0x1C), 10.0f, 1e-4f);
}

TEST_F(AimBeam, StripFlareAndRayHideOnlyInTheAimersOwnView) {
    const vaddr b = beam_of();
    const vaddr flare = part(b, ab::flare), ray = part(b, ab::ray), target = part(b, ab::target);
    EXPECT_EQ(call(game::aim_beam_vertices, b, 0u), 0u) << "inactive: nothing";
    aim(2, {110.0f, 20.0f, 30.0f}, 100.0f);
    call(game::aim_beam_update, b);
    game::write_vec3(rdram, cameras + 2464 * 0 + 760, {60.0f, 20.0f, 1000.0f});
    game::write_vec3(rdram, cameras + 2464 * 1 + 760, {60.0f, 20.0f, 1000.0f});
    write_u8(player + 0x197, 1);  // aiming in first person
    for (uint32_t view : {0u, 1u}) {
        const bool own = view == 1;
        const vaddr v = U32(call(game::aim_beam_vertices, b, view));
        EXPECT_EQ(v == 0, own) << view;
        EXPECT_EQ(call(game::beam_flare_visible, flare, view), own ? 0u : 1u) << view;
        EXPECT_EQ(call(game::beam_ray_visible, ray, view), own ? 0u : 1u) << view;
        EXPECT_EQ(call(game::beam_target_visible, target, view), 1u) << "the target stays";
        if (!own) {
            // Across the beam, seen from above its middle: y steps by the half-width (0 until it eases).
            EXPECT_EQ(static_cast<int16_t>(read_u16(v)), 110);
            EXPECT_EQ(static_cast<int16_t>(read_u16(v + 32)), 10);
            EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 + 10)), 1984);
            EXPECT_EQ(static_cast<int16_t>(read_u16(v + 32 + 8)), -32768) << "s0 from the texture offset";
        }
    }
}

TEST_F(AimBeam, APartEndingFirstUnhooksItself) {
    const vaddr b = beam_of();
    const vaddr spot = part(b, ab::spot), light = part(b, ab::light), flare = part(b, ab::flare), ray = part(b, ab::ray),
                target = part(b, ab::target);
    const struct {
        vaddr p;
        game::RecordField<uint32_t> field;
    } rows[] = {{spot, ab::spot}, {light, ab::light}, {flare, ab::flare}, {ray, ab::ray}, {target, ab::target}};
    for (const auto& row : rows) {
        call(game::object_destroy, row.p);
        EXPECT_EQ(class_of(row.p), retired);
        EXPECT_EQ(part(b, row.field), 0u);
    }
    const size_t before = listed(retired);
    call(game::aim_beam_update, b);
    call(game::aim_beam_animate, b);
    call(game::object_free, b);
    EXPECT_EQ(listed(retired), before) << "the beam touched no part that was gone";
}

// The same through each part's free form: the beam forgets the part.
TEST_F(AimBeam, APartFreedFirstUnhooksItself) {
    const vaddr b = beam_of();
    for (const auto field : {ab::spot, ab::light, ab::flare, ab::ray, ab::target}) {
        const vaddr p = part(b, field);
        ASSERT_NE(p, 0u);
        call(game::object_free, p);
        EXPECT_EQ(part(b, field), 0u) << field.offset;
    }
    EXPECT_TRUE(test::heap_consistent(rdram));
    call(game::aim_beam_update, b);
    call(game::object_free, b);
    EXPECT_TRUE(test::heap_consistent(rdram)) << "the beam freed no part twice";
}

TEST_F(AimBeam, TheSpotLiesOnItsTriangleAndTheBeamsLooksWander) {
    const vaddr b = beam_of();
    const vaddr spot = part(b, ab::spot), target = part(b, ab::target);
    write_u8(spot + ab::spot_flags, 1);
    const int16_t tri[9] = {0, 0, 0, 10, 0, 0, 0, 0, 10};
    for (uint32_t i = 0; i < 9; i++) write_u16(spot + ab::spot_triangle + 2 * i, static_cast<uint16_t>(tri[i]));
    game::write_vec3(rdram, spot + se::position, {100.0f, 50.0f, 100.0f});
    game::store(rdram, spot, se::half_width, 4.0f);
    game::store(rdram, spot, se::half_height, 6.0f);
    const vaddr v = U32(call(game::beam_spot_vertices, spot, 0u));
    ASSERT_NE(v, 0u);
    // The view's block is kept in the spot's scratch slot; the vertices go in
    // the half the graphics task is not reading: the second on an even frame.
    EXPECT_EQ(v, read_u32(spot + se::scratch) + 64);
    write_u8(0x800BE9C0, 1);  // frame_parity
    EXPECT_EQ(U32(call(game::beam_spot_vertices, spot, 0u)), read_u32(spot + se::scratch));
    write_u8(0x800BE9C0, 0);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i + 2)), 50) << "flat on the floor triangle";
    }
    EXPECT_EQ(static_cast<int16_t>(read_u16(v)) + static_cast<int16_t>(read_u16(v + 32)), 200) << "0 and 2 about P";
    EXPECT_EQ(std::abs(static_cast<int16_t>(read_u16(v)) - 100), 6) << "half height along the triangle's first edge, x";
    EXPECT_EQ(std::abs(static_cast<int16_t>(read_u16(v + 4)) - 100), 4) << "half width across it in the plane, z";
    for (uint32_t i = 0; i < 9; i++) write_u16(spot + ab::spot_triangle + 2 * i, 0);
    EXPECT_EQ(call(game::beam_spot_vertices, spot, 0u), 0u) << "a degenerate triangle hides the spot";

    // Width eases toward its aim, alpha toward a drawn target; the light's
    // radius and the target's size are drawn each frame.
    draws->script_unit({0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.25f});
    draws->script_u32({6});
    write_f32(ab::spot_scale, 2.0f);
    write_f32(ab::spot_base, 1.0f);
    game::store(rdram, b + ab::tail, ab::half_width_easing, 0.5f);
    game::store(rdram, b + ab::tail, ab::alpha_easing, 0.5f);
    draws->clear();
    EXPECT_EQ(call(game::aim_beam_animate, b), 1u);
    EXPECT_EQ(draws->order(), "RRRRRUR");
    EXPECT_EQ(f(b, ab::half_width), 10.0f);
    EXPECT_EQ(game::load(rdram, spot, se::half_width), (0.0f * 2.0f + 1.0f) * 10.0f);
    EXPECT_EQ(f(b, ab::alpha_aim), 0.5f * 127.0f + 128.0f);
    EXPECT_EQ(read_u8(b + 0x5C), static_cast<uint8_t>((255.0f + (0.5f * 127.0f + 128.0f)) * 0.5f));
    EXPECT_EQ(read_u8(light_record + 0x2F), 2u + (6 & 3));
    EXPECT_EQ(game::load(rdram, target + 0x10, et::width), 0.25f * 10.0f + 120.0f);
}

// The landed callers switch a beam off by message 26 about the character:
// the real broadcast reaches the sprite class's message handler.
TEST_F(AimBeam, MessageTwentySixSwitchesTheCharactersBeamOff) {
    const vaddr b = beam_of();
    const size_t parts = 5;
    call(game::broadcast_message4_code26, character);
    EXPECT_EQ(class_of(b), retired);
    EXPECT_EQ(listed(retired), 1 + parts) << "the beam and each of its parts once";
    EXPECT_EQ(neighbours.count(fn::sound_stop), 1u);
}

// The real road: an attachment's handler switches the beam on while its
// owner aims, and the owner's removal with its message switches it off.
class AimBeamRun : public AimBeam {};

TEST_F(AimBeamRun, AnAttachmentsBeamIsBuiltAndADeathFreesEveryPartOnce) {
    constexpr vaddr record = 0x80690400;
    neighbours.fake(fn::char_remove);
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(record + i, 0);
    write_u8(record + 0x06, 5);         // an attach set of the plain kind: beam kind 5
    write_u16(character + 0x84, 343);   // the aiming animation
    write_u16(player + 0x8A, 0x2000);   // armed
    write_u8(player + 0x197, 1);        // aiming in first person
    write_u16(player + 0x19E, 0);
    call(game::attach_handler_flash, record, character);
    ASSERT_EQ(listed(se::class_plain), 3u) << "beam, spot and ray";
    EXPECT_EQ(read_u32(record + 0x38), 1u);
    EXPECT_EQ(listed(82), 2u);
    EXPECT_EQ(listed(53), 1u);
    call(game::char_remove_with_message, 0u, character);
    EXPECT_EQ(listed(se::class_plain) + listed(82) + listed(53), 0u);
    EXPECT_EQ(listed(retired), 6u) << "each of the six once";
    EXPECT_EQ(neighbours.count(fn::char_remove), 1u);
}

} // namespace aim_beams_test
