// Fire props and area drop emitters over the real maths and generator: the
// link's state table, the flame's template, tail, light and sound, its
// update and camera-facing quad, its release on every end, the burn's
// attacker, the link search over planted lists; the drop emitter's budget,
// points by shape, descriptors and sound. The sprite, smoke, light, sound,
// visibility, floor and ground sprite routines are recording fakes.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_drops.h"
#include "game/spray_effects/prop_fire.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"

namespace prop_fire_test {

using game::vaddr;
using game::Vec3;
namespace pl = game::prop_fire_link;
namespace pf = game::prop_fire;
namespace pd = game::prop_fire_data;
namespace ar = game::area_drop;
namespace ard = game::area_drop_data;
namespace le = game::level_entity;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
constexpr vaddr sprite_effect_create = 0x1513D2F0, effect_from_template = 0x15130280, light_at_position_ex = 0x1516284C;
constexpr vaddr sound_play_at_position = 0x1000FA64, sound_stop_positional_by_owner = 0x1000FD38, sound_stop = 0x100111C8;
constexpr vaddr object_destroy = 0x1516972C, hidden_in_all_views = 0x151464B8, danger_sphere_add = 0x1508B20C;
constexpr vaddr char_hit_from_object = 0x1505D024, sprite_destroy_retire = 0x1513CA6C, sprite_destroy_free = 0x1513CAA0;
constexpr vaddr floor_find_cached = 0x15046C80, ground_sprite_effect = 0x15149550;
constexpr vaddr simple_destroy_retire = 0x1514933C, simple_destroy_free = 0x15149368;
constexpr vaddr link = 0x80680000, entity = 0x80680100, message = 0x80680200, ids = 0x80680220;
constexpr vaddr flame = 0x80681000, scratch = 0x80690000, emitter = 0x80682000;
constexpr vaddr character = 0x800CC2D0 + 812 * 2, igniter = 0x800CC2D0 + 812 * 5;
constexpr uint8_t tag = 0x44, prop_id = 17;

uint32_t f(float v) { return game::float_bits(v); }

class PropFireFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        for (vaddr a : {effect_from_template, sound_play_at_position, sound_stop_positional_by_owner, sound_stop, object_destroy,
                        danger_sphere_add, char_hit_from_object, sprite_destroy_retire, sprite_destroy_free,
                        ground_sprite_effect, simple_destroy_retire, simple_destroy_free}) {
            neighbours.fake(a);
        }
        neighbours.fake(light_at_position_ex, gpr{0x55});
        neighbours.fake(sprite_effect_create, [this](uint8_t* rd, recomp_context* c) {
            const vaddr t = U32(c->r4);
            for (uint32_t i = 0; i < pf::template_size; i++) game::write_u8(rd, flame + 0x18 + i, game::read_u8(rd, t + i));
            c->r2 = make_flames ? game::reg_of(flame) : 0;
        });
        neighbours.fake(hidden_in_all_views, [this](uint8_t*, recomp_context* c) { c->r2 = hidden ? 1 : 0; });
        for (uint32_t i = 0; i < 0x140; i += 4) write_u32(flame + i, 0);
        write_u8(flame + 0x01, 1);
        write_u8(flame + 0x0C, tag);
        for (uint32_t i = 0; i < le::size; i += 4) write_u32(entity + i, 0);
        game::store(rdram, entity, le::pos[0], int16_t{100});
        game::store(rdram, entity, le::pos[1], int16_t{-20});
        game::store(rdram, entity, le::pos[2], int16_t{300});
        game::store(rdram, entity, le::extent[0], int16_t{40});
        game::store(rdram, entity, le::extent[1], int16_t{90});
        game::store(rdram, entity, le::state, uint8_t{1});
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(link + i, 0);
        write_u8(link + 0x01, 1);
        write_u8(link + 0x0C, tag);
        write_u8(link + 0x13, pl::kind);
        game::store(rdram, link, pl::entity, entity);
        game::store(rdram, link, pl::id, prop_id);
        game::store(rdram, link, pl::region, 0x80123000u);
        game::store(rdram, link, pl::options, uint8_t{3});
        write_f32(pd::span_base, 1000.0f);
        write_f32(pd::span_range, 100.0f);
        write_f32(pd::smoke_rate_base, 0.5f);
        write_f32(pd::smoke_rate_range, 0.0f);
        write_f32(pd::rise_base, 2.0f);
        write_f32(pd::rise_range, 1.0f);
    }
    void send(std::initializer_list<uint8_t> named, uint32_t code = 53) {
        write_u32(message, static_cast<uint32_t>(named.size()));
        write_u32(message + 4, ids);
        write_u32(message + 8, igniter);
        uint32_t i = 0;
        for (uint8_t id : named) write_u8(ids + i++, id);
        call(game::prop_fire_message, link, message, code);
    }
    uint8_t state() { return read_u8(entity + le::state.offset); }

    std::optional<test::RandomDraws> draws;
    bool make_flames = true, hidden = false;
};

// ---- the link's state table ----

class PropFire : public PropFireFixture {};

TEST_F(PropFire, MessageFiftyThreeLightsAReadyPropOnlyWhenItNamesTheId) {
    const struct {
        const char* what;
        std::vector<uint8_t> named;
        uint32_t code;
        uint8_t state_before, state_after;
        size_t flames;
    } cases[] = {
        {"named in state 1", {3, prop_id}, 53, 1, 0, 1},
        {"burning", {prop_id}, 53, 0, 0, 0},
        {"other ids", {3, 4}, 53, 1, 1, 0},
        {"no ids", {}, 53, 1, 1, 0},
        {"other code", {prop_id}, 52, 1, 1, 0},
    };
    for (const auto& c : cases) {
        neighbours.clear_calls();
        game::store(rdram, entity, le::state, c.state_before);
        game::store(rdram, link, pl::igniter, 0u);
        write_u32(message, static_cast<uint32_t>(c.named.size()));
        write_u32(message + 4, ids);
        write_u32(message + 8, igniter);
        for (uint32_t i = 0; i < c.named.size(); i++) write_u8(ids + i, c.named[i]);
        call(game::prop_fire_message, link, message, c.code);
        EXPECT_EQ(state(), c.state_after) << c.what;
        EXPECT_EQ(neighbours.count(sprite_effect_create), c.flames) << c.what;
        EXPECT_EQ(read_u32(link + pl::igniter.offset), c.flames ? igniter : 0u) << c.what;
    }
}

TEST_F(PropFire, AFlameThatCannotBeMadeLeavesThePropReadyAndSilent) {
    make_flames = false;
    send({prop_id});
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(neighbours.count(sound_play_at_position), 0u);
    EXPECT_EQ(neighbours.count(light_at_position_ex), 0u);
    make_flames = true;
    send({prop_id});
    EXPECT_EQ(state(), 0);
}

TEST_F(PropFire, IgnitionBuildsTheFlameTemplateTailLightAndSound) {
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({0x9A, 2, 0x1234});
    send({prop_id});
    const auto made = neighbours.calls_to(sprite_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.args[1], made.args[2], made.args[3], made.stack[0], made.stack[1], made.stack[2],
                                     made.stack[3], made.stack[4], made.stack[5], made.stack[6], made.stack[7]}),
              (std::vector<uint32_t>{pd::corner_colours, 0, 40, 0, 32, 0, 0, 0, 28, tag, 1}));
    const vaddr t = flame + 0x18;
    EXPECT_EQ(read_u8(t), 107);
    EXPECT_EQ(read_u8(t + 1), 10);
    EXPECT_EQ(read_u16(t + 2), 0x4C03);
    EXPECT_EQ(game::read_s16(rdram, t + 4), 240);
    EXPECT_EQ(read_u32(t + 0x10), 0xFFFFFFFFu);
    EXPECT_EQ(read_f32(flame + pf::half_width.offset), 40.0f);
    EXPECT_EQ(read_f32(flame + pf::height.offset), 90.0f);
    const Vec3 p = game::read_vec3(rdram, flame + pf::position.offset);
    EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), (std::array<float, 3>{100.0f, -20.0f, 300.0f}));
    EXPECT_EQ(read_f32(t + 0x34), 1.0f);
    EXPECT_EQ(read_u32(t + 0x40), 0x01EC0009u);
    EXPECT_EQ(read_u32(t + 0x44), 0xFFFF0000u);
    EXPECT_EQ(read_u32(flame + pf::visibility.offset), 0x80123000u);
    EXPECT_EQ(read_u8(t + 0x4C), 255);
    // The tail.
    EXPECT_EQ(read_u32(flame + pf::entity.offset), entity);
    EXPECT_EQ(read_f32(flame + pf::scroll.offset), 0.0f);
    EXPECT_EQ(read_f32(flame + pf::scroll_speed.offset), -340.0f);
    EXPECT_EQ(read_f32(flame + pf::span.offset), 1025.0f);
    EXPECT_EQ(read_u8(flame + pf::flicker.offset), 0x9A);
    EXPECT_EQ(read_u8(flame + pf::flicker_speed.offset), 6);
    EXPECT_EQ(read_u8(flame + pf::bottom_alpha.offset), 255);
    EXPECT_EQ(read_u8(flame + pf::sphere.offset), 1);
    EXPECT_EQ(read_u32(flame + pf::light.offset), 0x55u);
    // The orange light at mid-height.
    const auto light = neighbours.calls_to(light_at_position_ex).at(0);
    EXPECT_EQ(read_u32(light.args[0]), 0x0202012Cu);
    EXPECT_EQ(read_u8(light.args[0] + 4), 6);
    EXPECT_EQ(game::read_s32(rdram, light.args[1] + 4), -20 + 45);
    EXPECT_EQ((std::vector<uint32_t>{light.args[2], light.args[3], light.stack[0], light.stack[1], light.stack[2],
                                     light.stack[3], light.stack[4], light.stack[5], light.stack[6]}),
              (std::vector<uint32_t>{255, 121, 0, 255, 0, 0, 14, tag, 1}));
    const auto sound = neighbours.calls_to(sound_play_at_position).at(0);
    EXPECT_EQ((std::vector<uint32_t>{sound.args[0], sound.args[1], sound.args[2], sound.args[3], sound.stack[0], sound.stack[1],
                                     sound.stack[2], sound.stack[3], sound.stack[4], sound.stack[5], sound.stack[6], sound.stack[7]}),
              (std::vector<uint32_t>{426, 100, 0xFFEC, 300, 16384, 1000, 750, pd::stop_key, entity, 0, 8, 0x1234 & 0x300}));
}

TEST_F(PropFire, WithOptionsZeroItBurnsWithoutLightSoundOrSphereButSmokes) {
    game::store(rdram, link, pl::options, uint8_t{0});
    send({prop_id});
    EXPECT_EQ(neighbours.count(light_at_position_ex), 0u);
    EXPECT_EQ(neighbours.count(sound_play_at_position), 0u);
    write_f32(pd::smoke_rate_base, 1.5f);
    call(game::prop_fire_update, flame);
    EXPECT_EQ(neighbours.count(danger_sphere_add), 0u);
    EXPECT_EQ(neighbours.count(effect_from_template), 1u);
}

TEST_F(PropFire, EveryEndReleasesThePropStopsTheSoundAndRemovesTheLight) {
    for (auto end : {game::prop_fire_destroy_retire, game::prop_fire_destroy_free}) {
        neighbours.clear_calls();
        game::store(rdram, entity, le::state, uint8_t{0});
        game::store(rdram, flame, pf::entity, entity);
        game::store(rdram, flame, pf::light, 0x80685000u);
        call(end, flame);
        EXPECT_EQ(state(), 1);
        const auto stop = neighbours.calls_to(sound_stop_positional_by_owner).at(0);
        EXPECT_EQ((std::vector<uint32_t>{stop.args[0], stop.args[1], stop.args[2]}),
                  (std::vector<uint32_t>{pd::stop_key, entity, 0}));
        EXPECT_EQ(neighbours.calls_to(object_destroy).at(0).args[0], 0x80685000u);
        const vaddr sprite_end = end == game::prop_fire_destroy_retire ? sprite_destroy_retire : sprite_destroy_free;
        ASSERT_EQ(neighbours.count(sprite_end), 1u);
        EXPECT_EQ(neighbours.calls_to(sprite_end)[0].args[0], flame);
    }
    neighbours.clear_calls();
    game::store(rdram, flame, pf::light, 0u);
    call(game::prop_fire_release, flame);
    EXPECT_EQ(neighbours.count(object_destroy), 0u);
    // Released, a second message lights the prop again.
    send({prop_id});
    EXPECT_EQ(state(), 0);
}

// ---- the flame ----

class PropFireFlame : public PropFireFixture {
protected:
    void SetUp() override {
        PropFireFixture::SetUp();
        send({prop_id});
        neighbours.clear_calls();
    }
};

TEST_F(PropFireFlame, TheBottomAlphaStaysWithinItsBandForEveryFlickerAngle) {
    hidden = true;
    int lowest = 255, highest = 0;
    for (uint32_t a = 0; a < 256; a++) {
        write_u8(flame + pf::flicker.offset, uint8_t(a));
        write_u8(flame + pf::flicker_speed.offset, 0);
        call(game::prop_fire_update, flame);
        const int alpha = read_u8(flame + pf::bottom_alpha.offset);
        EXPECT_GE(alpha, 129) << a;
        EXPECT_LE(alpha, 255) << a;
        lowest = std::min(lowest, alpha);
        highest = std::max(highest, alpha);
    }
    EXPECT_EQ(lowest, 129);
    EXPECT_EQ(highest, 255);
}

TEST_F(PropFireFlame, UpdateAddsTheSphereScrollsFlickersAndSmokesWhileSeen) {
    write_u32(frame_ticks, 3);
    write_f32(frame_time, 2.0f);
    write_u8(flame + pf::flicker.offset, 250);
    write_u8(flame + pf::flicker_speed.offset, 5);
    write_f32(flame + pf::scroll.offset, 100.0f);
    write_f32(flame + pf::scroll_speed.offset, -380.0f);
    hidden = true;
    EXPECT_EQ(U32(call(game::prop_fire_update, flame)), 1u);
    const auto sphere = neighbours.calls_to(danger_sphere_add).at(0);
    EXPECT_EQ(sphere.f12, 100.0f);
    EXPECT_EQ(sphere.f14, -20.0f);
    EXPECT_EQ(sphere.args[2], f(300.0f));
    EXPECT_EQ(sphere.args[3], f(500.0f));
    EXPECT_FLOAT_EQ(read_f32(flame + pf::scroll.offset), 100.0f - 760.0f + 2048.0f);
    EXPECT_EQ(read_u8(flame + pf::flicker.offset), (250 + 15) & 0xFF);
    EXPECT_EQ(neighbours.count(effect_from_template), 0u);
    EXPECT_EQ(read_f32(flame + pf::smoke_budget.offset), 0.0f);
    hidden = false;
    write_f32(pd::smoke_rate_base, 1.1f);  // budget 2.2: two puffs, 0.2 kept
    call(game::prop_fire_update, flame);
    EXPECT_EQ(neighbours.count(effect_from_template), 2u);
    EXPECT_NEAR(read_f32(flame + pf::smoke_budget.offset), 0.2f, 1e-5f);
}

TEST_F(PropFireFlame, SmokePuffsRiseFromTheFootprint) {
    write_f32(pd::smoke_rate_base, 1.5f);
    // rate unit; then life, alpha, size, angle, reach, yaw, pitch, speed, rise.
    draws->script_unit({0.0f, 0.5f, 0.5f, 0.25f, 0.5f});
    draws->script_u32({0x13, 250, 64, 7, 36});
    draws->clear();
    call(game::prop_fire_update, flame);
    EXPECT_EQ(draws->order(), "RUURURUURR");
    const auto puff = neighbours.calls_to(effect_from_template).at(0);
    EXPECT_EQ((std::vector<uint32_t>{puff.args[1], puff.args[2], puff.args[3], puff.stack[0], puff.stack[1]}),
              (std::vector<uint32_t>{1, 0, 0, tag, 1}));
    const vaddr t = puff.args[0];
    EXPECT_EQ(read_u32(t), 0x00200005u);
    EXPECT_EQ(read_u32(t + 4), 0x001F0600u);
    EXPECT_EQ(read_u16(t + 8), 0x2203);
    EXPECT_EQ(game::read_s16(rdram, t + 0x0A), 25 + 3);
    EXPECT_EQ(read_u8(t + 0x1A), 255);
    EXPECT_EQ(read_u8(t + 0x1B), 100 + 250 % 101);
    EXPECT_EQ(read_u8(t + 0x1D), 40);
    EXPECT_EQ(game::read_s16(rdram, t + 0x1E), 12);
    EXPECT_EQ(game::read_s16(rdram, t + 0x22), 1);
    EXPECT_EQ(read_f32(t + 0x28), 98.0f + 102.5f);
    EXPECT_EQ(read_f32(t + 0x2C), 98.0f + 102.5f);
    // Angle 64 at reach 0.5 × 40: along x.
    EXPECT_NEAR(read_f32(t + 0x30), 120.0f, 1e-4f);
    EXPECT_EQ(read_f32(t + 0x34), -20.0f);
    EXPECT_NEAR(read_f32(t + 0x38), 300.0f, 1e-4f);
    // Pitch 36 % 35 - 64 = -63: nearly straight up at speed 12.5.
    EXPECT_GT(read_f32(t + 0x4C), 12.4f);
    EXPECT_LE(read_f32(t + 0x4C), 12.5f);
    EXPECT_EQ(read_f32(t + 0x54), 2.5f);
    EXPECT_EQ(read_u32(t + 0x58), 0xC207u);
    EXPECT_EQ(read_u32(t + 0x60), 0x0608FFFFu);
    EXPECT_EQ(read_u16(t + 0x64), 0xFF00);
}

TEST_F(PropFireFlame, TheQuadFacesTheCameraYawAndFadesToTheTop) {
    write_u8(frame_parity, 1);
    for (uint32_t i = 0; i < 64; i++) write_u8(flame + pf::vertex_template.offset + i, uint8_t(0x80 + i));
    write_f32(pd::yaw_sines + 4, 0.5f);
    write_f32(pd::yaw_cosines + 4, 1.0f);
    write_f32(flame + pf::scroll.offset, 100.7f);
    write_f32(flame + pf::span.offset, 1000.0f);
    write_u8(flame + pf::bottom_alpha.offset, 200);
    // A block the scratch hands out fresh: both halves get the template.
    const vaddr got = U32(call(game::prop_fire_vertices, flame, 1u));
    ASSERT_NE(got, 0u);
    const vaddr block = read_u32(flame + pf::scratch_slots.offset + 4);
    EXPECT_EQ(read_u8(got == block ? block + 64 + 12 : block + 12), 0x80 + 12);  // the other half's colour
    const struct {
        int16_t x, y, z, s, t;
        uint8_t alpha;
    } want[4] = {{140, -20, 280, 100, 1984, 200}, {60, -20, 320, 100, 0, 200}, {60, 70, 320, 1100, 0, 0}, {140, 70, 280, 1100, 1984, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = got + 16 * i;
        EXPECT_EQ(game::read_s16(rdram, v), want[i].x) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 2), want[i].y) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 4), want[i].z) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 8), want[i].s) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 10), want[i].t) << i;
        EXPECT_EQ(read_u8(v + 12), 0x80 + 16 * i + 12) << i;  // colour from the template
        EXPECT_EQ(read_u8(v + 15), want[i].alpha) << i;
    }
}

TEST_F(PropFireFlame, NoScratchNoVertices) {
    neighbours.fake(0x151D5D60, [](uint8_t* rd, recomp_context* c) { game::write_u32(rd, U32(c->r7), 0); });
    EXPECT_EQ(U32(call(game::prop_fire_vertices, flame, 0u)), 0u);
}

// ---- the burn and the link search ----

class PropFireBurn : public PropFireFixture {
protected:
    void SetUp() override {
        PropFireFixture::SetUp();
        write_u32(pd::link_classes, 35);
        write_u32(pd::link_classes + 4, 95);
        write_u16(character + 0x7A, 0xFFF0);
    }
    // The link alone in group 1 of class 95, behind a simple object of
    // another kind naming the same entity.
    void list_link() {
        write_u32(0x80684000 + 0x28, entity);
        write_u8(0x80684000 + 0x13, 43);
        write_u32(0x80684000 + 0x08, link);
        write_u32(link + 0x08, 0);
        write_u32(game::object_list_head(1, 95), 0x80684000);
    }
};

TEST_F(PropFireBurn, TheAttackerIsTheIgnitersSlotOrMinusOne) {
    const struct {
        const char* what;
        bool listed;
        vaddr who;
        int32_t attacker;
    } cases[] = {{"no link", false, igniter, -1}, {"never lit", true, 0, -1}, {"lit", true, igniter, 5}};
    for (const auto& c : cases) {
        neighbours.clear_calls();
        write_u32(game::object_list_head(1, 95), 0);
        if (c.listed) list_link();
        game::store(rdram, link, pl::igniter, c.who);
        call(game::prop_fire_burn_hit, character, entity);
        const auto hit = neighbours.calls_to(char_hit_from_object).at(0);
        EXPECT_EQ(hit.args[0], character) << c.what;
        EXPECT_EQ(hit.args[1], 0x00060034u) << c.what;
        EXPECT_EQ(hit.args[2], uint32_t(-16)) << c.what;
        EXPECT_EQ(hit.args[3], uint32_t(c.attacker)) << c.what;
    }
}

TEST_F(PropFireBurn, TheSearchFindsOnlyKindFortyFourNamingTheEntity) {
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), 0u);
    list_link();
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), link);
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity + 0x34)), 0u);
    // A class word past the lists is skipped, not followed.
    write_u32(pd::link_classes, 5000);
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), link);
}

// ---- area drop emitters ----

class AreaDrop : public PropFireFixture {
protected:
    void SetUp() override {
        PropFireFixture::SetUp();
        for (uint32_t i = 0; i < 0xA0; i += 4) write_u32(emitter + i, 0);
        write_u8(emitter + 0x01, 1);
        write_u8(emitter + 0x0C, tag);
        game::store(rdram, emitter, ar::entity, entity);
        game::store(rdram, emitter, ar::area, 1.0f);
        game::store(rdram, emitter, ar::rate, 3.2f);
        game::store(rdram, emitter, ar::height, 1000.0f);
        game::store(rdram, emitter, ar::size_base, 2.0f);
        game::store(rdram, emitter, ar::speed_base, 3.0f);
        game::store(rdram, emitter, ar::life_base, int16_t{50});
        game::store(rdram, entity, le::state, uint8_t{0});
        for (vaddr k : {ard::size_scale_a, ard::size_scale_b, ard::speed_scale_a, ard::speed_scale_b, ard::speed_scale_c}) {
            write_f32(k, 1.0f);
        }
        write_f32(ard::size_scale_b, 10.0f);
        neighbours.fake(ground_sprite_effect, [this](uint8_t* rd, recomp_context* c) {
            std::array<uint8_t, ar::descriptor_size> d{};
            for (uint32_t i = 0; i < d.size(); i++) d[i] = game::read_u8(rd, U32(c->r4) + i);
            drops.push_back(d);
        });
        neighbours.fake(floor_find_cached, [this](uint8_t* rd, recomp_context* c) {
            if (floor) game::write_f32(rd, U32(c->r7), 33.0f);
            c->r2 = floor ? 1 : 0;
        });
    }
    float drop_f(size_t n, uint32_t at) {
        const auto& d = drops.at(n);
        return game::bits_float(uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3]);
    }
    std::vector<std::array<uint8_t, ar::descriptor_size>> drops;
    bool floor = true;
};

TEST_F(AreaDrop, ABudgetOfThreePointTwoMakesThreeDropsAndKeepsTheRest) {
    call(game::area_drop_emitter_update, emitter);
    EXPECT_EQ(drops.size(), 3u);
    EXPECT_NEAR(read_f32(emitter + ar::budget.offset), 0.2f, 1e-5f);
    const auto g = neighbours.calls_to(ground_sprite_effect).at(0);
    EXPECT_EQ((std::vector<uint32_t>{g.args[1], g.args[2], g.args[3], g.stack[0], g.stack[1]}),
              (std::vector<uint32_t>{10, 0, 0, tag, 1}));
}

TEST_F(AreaDrop, ASwitchedOffOrUnseenAreaKeepsItsBudget) {
    game::store(rdram, emitter, ar::budget, 0.7f);
    game::store(rdram, entity, le::state, uint8_t{1});
    call(game::area_drop_emitter_update, emitter);
    game::store(rdram, entity, le::state, uint8_t{0});
    game::store(rdram, emitter, ar::region, 0x80123000u);
    hidden = true;
    call(game::area_drop_emitter_update, emitter);
    EXPECT_TRUE(drops.empty());
    EXPECT_FLOAT_EQ(read_f32(emitter + ar::budget.offset), 0.7f);
    // On again, only this frame's share is added.
    hidden = false;
    call(game::area_drop_emitter_update, emitter);
    EXPECT_EQ(drops.size(), 3u);
    EXPECT_NEAR(read_f32(emitter + ar::budget.offset), 0.9f, 1e-5f);
}

TEST_F(AreaDrop, NoEntityEndsTheEmitter) {
    game::store(rdram, emitter, ar::entity, 0u);
    call(game::area_drop_emitter_update, emitter);
    EXPECT_EQ(game::read_s16(rdram, emitter + 0x0E), -1);
    EXPECT_TRUE(drops.empty());
}

TEST_F(AreaDrop, PointsAndHeightsByShape) {
    game::store(rdram, emitter, ar::rate, 1.5f);
    const struct {
        const char* what;
        uint8_t shape, on_floor;
        bool floor;
        float x, y, z;
    } cases[] = {
        {"line, no floor flag", 3, 0, true, 100.0f, -110.0f, 300.0f},
        {"line on the floor", 3, 1, true, 100.0f, 33.0f, 300.0f},
        {"line over a hole", 3, 1, false, 100.0f, -110.0f, 300.0f},
        {"upright cylinder", 0, 0, true, 120.0f, -20.0f, 300.0f},
    };
    for (const auto& c : cases) {
        drops.clear();
        game::store(rdram, emitter, ar::budget, 0.0f);
        game::store(rdram, entity, le::kind_shape, c.shape);
        game::store(rdram, emitter, ar::on_floor, c.on_floor);
        floor = c.floor;
        // Cylinder: angle 0 (the wave's peak on x), radius 0.5 × 40.
        draws->script_u32({0});
        draws->script_unit({0.5f});
        call(game::area_drop_emitter_update, emitter);
        ASSERT_EQ(drops.size(), 1u) << c.what;
        EXPECT_NEAR(drop_f(0, 0), c.x, 1e-3f) << c.what;
        EXPECT_NEAR(drop_f(0, 4), c.y, 1e-3f) << c.what;
        EXPECT_NEAR(drop_f(0, 8), c.z, 1e-3f) << c.what;
        if (c.shape == 3) draws.reset(), draws.emplace(neighbours);
    }
}

TEST_F(AreaDrop, TheDescriptorScalesOneSizeAndOneSpeedDraw) {
    game::store(rdram, emitter, ar::rate, 1.5f);
    game::store(rdram, emitter, ar::size_range, 4.0f);
    game::store(rdram, emitter, ar::speed_range, 2.0f);
    game::store(rdram, emitter, ar::life_range, int16_t{9});
    game::store(rdram, emitter, ar::byte_base, uint8_t{7});
    game::store(rdram, emitter, ar::byte_range, uint8_t{3});
    game::store(rdram, emitter, ar::spin_base, 5.0f);
    game::store(rdram, emitter, ar::drift_base, 6.0f);
    game::store(rdram, emitter, ar::sway_base, 7.0f);
    game::store(rdram, entity, le::kind_shape, uint8_t{3});
    draws->script_unit({0.5f, 0.5f});
    draws->script_u32({12, 6});
    call(game::area_drop_emitter_update, emitter);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drop_f(0, 0x0C), 4.0f);   // s = 2 + 0.5 × 4
    EXPECT_EQ(drop_f(0, 0x14), 40.0f);  // s × 10
    EXPECT_EQ(drop_f(0, 0x10), 4.0f);   // v = 3 + 0.5 × 2
    EXPECT_EQ(drop_f(0, 0x18), 4.0f);
    EXPECT_EQ(drop_f(0, 0x1C), 4.0f);
    const auto& d = drops[0];
    EXPECT_EQ(d[0x20] << 8 | d[0x21], 0x6231);
    EXPECT_EQ(d[0x22] << 8 | d[0x23], 0x1A4D);
    EXPECT_EQ(d[0x24] << 8 | d[0x25], 50 + 12 % 10);
    EXPECT_EQ(d[0x29], 255);
    EXPECT_EQ(d[0x2A] << 8 | d[0x2B], 1);
    EXPECT_EQ(d[0x2C], 7 + 6 % 4);
    EXPECT_EQ(d[0x2D], 255);
    EXPECT_EQ(d[0x34], 16);
    EXPECT_EQ(drop_f(0, 0x38), 5.0f);
    EXPECT_EQ(drop_f(0, 0x3C), 1000.0f);
    EXPECT_EQ(drop_f(0, 0x40), 6.0f);
    EXPECT_EQ(drop_f(0, 0x44), 7.0f);
}

TEST_F(AreaDrop, DestroyStopsTheSoundByItsLowSixteenBits) {
    call(game::sound_stop_handle, 0x12345678u);
    EXPECT_EQ(neighbours.calls_to(sound_stop).at(0).args[0], 0x5678u);
    neighbours.clear_calls();
    game::store(rdram, emitter, ar::sound, uint16_t{0xBEEF});
    call(game::area_drop_emitter_destroy_retire, emitter);
    EXPECT_EQ(neighbours.calls_to(sound_stop).at(0).args[0], 0xBEEFu);
    EXPECT_EQ(neighbours.calls_to(simple_destroy_retire).at(0).args[0], emitter);
    neighbours.clear_calls();
    game::store(rdram, emitter, ar::sound, uint16_t{0});
    call(game::area_drop_emitter_destroy_free, emitter);
    EXPECT_EQ(neighbours.count(sound_stop), 0u);
    EXPECT_EQ(neighbours.calls_to(simple_destroy_free).at(0).args[0], emitter);
}

} // namespace prop_fire_test

namespace prop_fire_test {

// The flame made, counted and ended by the real sprite effect, object lists
// and heap: its lifetime runs out through the sprite's own update and its
// end reaches the prop fire's destroy routine through kind 10.
class PropFireLife : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        const vaddr desc = game::object_class_descriptor_of(86);
        write_u32(desc + game::object_class_descriptor::destroy, 0x1513CB58);
        write_u32(desc + game::object_class_descriptor::free, 0x1513CBA4);
        write_u32(game::sprite_data::behaviour_table_a + 4 * pf::destroy_kind, 0x151A6B10);
        write_u32(game::sprite_data::behaviour_table_b + 4 * pf::destroy_kind, 0x151A6B3C);
        write_u32(game::sprite_data::motion2_handlers + 4 * pf::update_handler, 0x151A6600);
        write_u32(game::sprite_data::vertex_builders + 4 * pf::vertex_builder, 0x151A6350);
        for (vaddr a : {sound_play_at_position, sound_stop_positional_by_owner, danger_sphere_add}) neighbours.fake(a);
        neighbours.fake(hidden_in_all_views, gpr{1});
        // The light controller: a plain listed object of class 60.
        neighbours.fake(light_at_position_ex, [](uint8_t* rd, recomp_context* c) {
            c->r2 = game::call(rd, c, game::object_create, 60u, 1u, 0x40u, 1u, 0xFFu, 1u);
        });
        for (uint32_t i = 0; i < le::size; i += 4) write_u32(entity + i, 0);
        game::store(rdram, entity, le::extent[0], int16_t{40});
        game::store(rdram, entity, le::extent[1], int16_t{90});
        game::store(rdram, entity, le::state, uint8_t{1});
    }
    bool listed(uint32_t cls, vaddr o) {
        for (vaddr x = read_u32(game::object_list_head(1, cls)); x != 0; x = read_u32(x + 8)) {
            if (x == o) return true;
        }
        return false;
    }
};

TEST_F(PropFireLife, AfterTwoHundredFortyTicksTheFlameReleasesTheProp) {
    const vaddr flame_made = U32(call(game::prop_fire_ignite, entity, 0x80123000u, 1u, 0u, 0xFFu, 1u));
    ASSERT_NE(flame_made, 0u);
    game::store(rdram, entity, le::state, uint8_t{0});
    const vaddr light = read_u32(flame_made + pf::light.offset);
    ASSERT_TRUE(listed(86, flame_made));
    ASSERT_TRUE(listed(60, light));
    for (int tick = 0; tick < 240; tick++) call(game::sprite_effect_update, flame_made);
    EXPECT_TRUE(listed(86, flame_made));
    EXPECT_EQ(read_u8(entity + le::state.offset), 0);
    call(game::sprite_effect_update, flame_made);
    EXPECT_FALSE(listed(86, flame_made));
    EXPECT_EQ(read_u8(entity + le::state.offset), 1);
    EXPECT_FALSE(listed(60, light));
    ASSERT_EQ(neighbours.count(sound_stop_positional_by_owner), 1u);
    EXPECT_EQ(neighbours.calls_to(sound_stop_positional_by_owner)[0].args[1], entity);
}

} // namespace prop_fire_test
