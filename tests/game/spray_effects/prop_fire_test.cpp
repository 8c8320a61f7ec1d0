// Fire props and area drop emitters over the real maths and generator: the
// link's state table, the flame's template, tail, light and sound, its
// update and camera-facing quad, its release on every end, the burn's
// attacker through the real hit code, the link search over planted lists;
// the drop emitter's budget, points by shape on a real floor, its real
// ground sprites, and its sound over the real channels. The flame's life
// runs on the real sprite class, light and positioned sound. Recording
// fakes: the flame creator and smoke puffs of the state-table tests (their
// templates are the check), the visibility test and the danger sphere.
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "channel_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/floor_contact.h"
#include "game/gfx/matrix.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_drops.h"
#include "game/spray_effects/prop_fire.h"
#include "support/collision_world.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/template_effects.h"
#include "game/scripting/bot_board.h"

namespace prop_fire_test {

using game::vaddr;
using game::Vec3;
namespace pl = game::prop_fire_link;
namespace pf = game::prop_fire;
namespace pd = game::prop_fire_data;
namespace ar = game::area_drop;
namespace ard = game::area_drop_data;
namespace le = game::level_entity;

// The frame's tick count is an integer and its time a float. They are planted separately because
// the flame uses both: flicker advances by ticks, scroll and smoke by time.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
// The planted objects are spaced so that clearing one leaves the next alone: the link's 0x40 bytes
// end well before the entity, and the message has 0x20 bytes before its id list.
constexpr vaddr link = 0x80680000, entity = 0x80680100, message = 0x80680200, ids = 0x80680220;
constexpr vaddr flame = 0x80681000, scratch = 0x80690000, emitter = 0x80682000;
// The igniter is the record with index 5, which the burn tests expect back as 128 + 5 in the
// victim's last-attacker byte.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, igniter = 0x800CC2D0 + 812 * 5;
constexpr uint8_t tag = 0x44, prop_id = 17;

uint32_t f(float v) { return game::float_bits(v); }

// Plants one ready prop, its link and one block of memory for the flame. Tests steer the fakes
// through make_flames and hidden, which are read at the time of the call and so can change in the
// middle of a test.
class PropFireFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The real routines go in before the fakes below, which then replace just the named ones.
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        neighbours.fake_all(game::fn::effect_from_template, game::fn::sound_play_at_position,
                            game::fn::sound_stop_positional_by_owner, game::fn::sound_stop, game::fn::object_destroy,
                            game::fn::danger_sphere_add, game::fn::sprite_effect_destroy_retire,
                            game::fn::sprite_effect_destroy_free, game::fn::simple_object_destroy_retire,
                            game::fn::simple_object_destroy_free);
        // 0x55 is no usable address, just a recognisable value that must turn up in the flame's
        // light field. Tests that go on to release a light plant a proper address instead.
        neighbours.fake(game::fn::light_at_position_ex, gpr{0x55});
        // Stands in for the sprite creator by copying the template to 0x18 in the one flame block.
        // A second ignition overwrites the first flame. When refusing, it still copies but returns
        // 0, so the caller has to go by the return value.
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t* rd, recomp_context* c) {
            const vaddr t = neighbours.last(game::fn::sprite_effect_create).address("source");
            for (uint32_t i = 0; i < pf::template_size; i++)
                game::write_u8(rd, flame + 0x18 + i, game::read_u8(rd, t + i));
            c->r2 = make_flames ? game::reg_of(flame) : 0;
        });
        neighbours.fake(game::fn::object_hidden_in_all_views, [this](uint8_t*, recomp_context* c) { c->r2 = hidden ? 1 : 0; });
        for (uint32_t i = 0; i < 0x140; i += 4) write_u32(flame + i, 0);
        // Byte 0x01 is the object's group and byte 0x0C its tag; the flame, its light and its
        // smoke are expected to carry the same two values.
        write_u8(flame + 0x01, 1);
        write_u8(flame + 0x0C, tag);
        for (uint32_t i = 0; i < le::size; i += 4) write_u32(entity + i, 0);
        // The prop stands at (100, -20, 300) with a half width of 40 and a height of 90. Most
        // expected positions below follow from these, such as the light at -20 + 45 = 25.
        game::store(rdram, entity, le::pos[0], int16_t{100});
        game::store(rdram, entity, le::pos[1], int16_t{-20});
        game::store(rdram, entity, le::pos[2], int16_t{300});
        game::store(rdram, entity, le::extent[0], int16_t{40});
        game::store(rdram, entity, le::extent[1], int16_t{90});
        // State 1 is a prop ready to be lit and state 0 a burning one.
        game::store(rdram, entity, le::state, uint8_t{1});
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(link + i, 0);
        write_u8(link + 0x01, 1);
        write_u8(link + 0x0C, tag);
        write_u8(link + 0x13, pl::kind);
        game::store(rdram, link, pl::entity, entity);
        game::store(rdram, link, pl::id, prop_id);
        game::store(rdram, link, pl::region, 0x80123000u);
        // Options 3 ask for the light, the sound and the danger sphere; a test below clears them
        // to 0 and gets none of the three.
        game::store(rdram, link, pl::options, uint8_t{3});
        // Each value is a base plus a range times a unit draw: a span draw of 0.25 gives 1000 + 25
        // = 1025. The smoke range is 0, so the smoke rate equals its base whatever is drawn.
        write_f32(pd::span_base, 1000.0f);
        write_f32(pd::span_range, 100.0f);
        write_f32(pd::smoke_rate_base, 0.5f);
        write_f32(pd::smoke_rate_range, 0.0f);
        write_f32(pd::rise_base, 2.0f);
        write_f32(pd::rise_range, 1.0f);
    }
    // Sends the link a message made of three words: the number of ids, the address of the id
    // bytes, and the igniter's record.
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

// Lighting needs three things at once: code 53, a prop in state 1, and the link's id somewhere in
// the list. Each failing row breaks one of them, and the first row puts the id second so that the
// search must go past the first entry.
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
        // Calls and igniter are reset for each row; otherwise the flame and igniter of the first
        // row would still be seen in the rows that must light nothing.
        neighbours.clear_calls();
        game::store(rdram, entity, le::state, c.state_before);
        game::store(rdram, link, pl::igniter, 0u);
        write_u32(message, static_cast<uint32_t>(c.named.size()));
        write_u32(message + 4, ids);
        write_u32(message + 8, igniter);
        for (uint32_t i = 0; i < c.named.size(); i++) write_u8(ids + i, c.named[i]);
        call(game::prop_fire_message, link, message, c.code);
        EXPECT_EQ(state(), c.state_after) << c.what;
        EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), c.flames) << c.what;
        // The igniter is recorded together with a new flame. A message to a prop already burning
        // must not change who is held to have lit it.
        EXPECT_EQ(read_u32(link + pl::igniter.offset), c.flames ? igniter : 0u) << c.what;
    }
}

TEST_F(PropFire, AFlameThatCannotBeMadeLeavesThePropReadyAndSilent) {
    // The creator now returns 0. Light and sound come after the flame and depend on it, so neither
    // may be requested, and the prop has to stay in state 1.
    make_flames = false;
    send({prop_id});
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_at_position_ex), 0u);
    // The same message succeeds once flames can be made, which shows that the refusal left nothing
    // behind that blocks a retry.
    make_flames = true;
    send({prop_id});
    EXPECT_EQ(state(), 0);
}

TEST_F(PropFire, IgnitionBuildsTheFlameTemplateTailLightAndSound) {
    // The unit draws set the scroll speed and then the span. The integers set the flicker angle
    // 0x9A, the flicker speed, where 2 becomes 6, and the sound's pitch, where 0x1234 masked with
    // 0x300 leaves 0x200.
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({0x9A, 2, 0x1234});
    send({prop_id});
    const auto made = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
    // All arguments are compared as one list, so a mismatch prints them together. The motion2 and
    // builder values are table indices by which the sprite code finds the flame's update and
    // vertex routines.
    EXPECT_EQ((std::vector<uint32_t>{made.address("colours"), made.u32("motion"), made.u32("motion2"), made.u32("end"),
                                     made.u32("builder"), made.u32("flip"), made.u32("lights"), made.u32("light_parameter"),
                                     made.u32("tail"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{pd::corner_colours, 0, 40, 0, 32, 0, 0, 0, 28, tag, 1}));
    const vaddr t = flame + 0x18;
    EXPECT_EQ(read_u8(t), 107);
    EXPECT_EQ(read_u8(t + 1), 10);
    EXPECT_EQ(read_u16(t + 2), 0x4C03);
    // The flame's life in ticks, which the lifetime test at the end of the file runs down update
    // by update.
    EXPECT_EQ(game::read_s16(rdram, t + 4), 240);
    EXPECT_EQ(read_u32(t + 0x10), 0xFFFFFFFFu);
    EXPECT_EQ(read_f32(flame + pf::half_width.offset), 40.0f);
    EXPECT_EQ(read_f32(flame + pf::height.offset), 90.0f);
    const Vec3 p = game::read_vec3(rdram, flame + pf::position.offset);
    EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), (std::array<float, 3>{100.0f, -20.0f, 300.0f}));
    EXPECT_EQ(read_f32(t + 0x34), 1.0f);
    EXPECT_EQ(read_u32(t + 0x40), 0x01EC0009u);
    EXPECT_EQ(read_u32(t + 0x44), 0xFFFF0000u);
    // The link's region is handed on to the flame, whose update uses visibility to decide whether
    // to smoke.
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
    const auto light = neighbours.calls_to(game::fn::light_at_position_ex).at(0);
    EXPECT_EQ(read_u32(light.address("templ")), 0x0202012Cu);
    // Light type 6, the same type whose destroy and free entries the lifetime fixture has to fill
    // in.
    EXPECT_EQ(read_u8(light.address("templ") + 4), 6);
    EXPECT_EQ(game::read_s32(rdram, light.address("position") + 4), -20 + 45);
    EXPECT_EQ((std::vector<uint32_t>{light.u32("red"), light.u32("green"), light.u32("blue"), light.u32("group_mask"), light.u32("off"),
                                     light.u32("extra"), light.u32("preset"), light.u32("tag"), light.u32("group")}),
              (std::vector<uint32_t>{255, 121, 0, 255, 0, 0, 14, tag, 1}));
    // The sound is keyed by the sound_owner_hold callback and the entity's address. The release
    // passes the same pair to stop it, so the two places have to agree.
    const auto sound = neighbours.calls_to(game::fn::sound_play_at_position).at(0);
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("id"), sound.u32("x"), sound.u32("y"), sound.u32("z"), sound.u32("volume"), sound.u32("far"),
                                     sound.u32("near"), sound.u32("callback"), sound.u32("data1"), sound.u32("data2"), sound.u32("flags"), sound.u32("pitch")}),
              (std::vector<uint32_t>{426, 100, static_cast<uint32_t>(-20), 300, 16384, 1000, 750, game::fn::sound_owner_hold.address, entity, 0, 8, 0x1234 & 0x300}));
}

TEST_F(PropFire, WithOptionsZeroItBurnsWithoutLightSoundOrSphereButSmokes) {
    game::store(rdram, link, pl::options, uint8_t{0});
    send({prop_id});
    EXPECT_EQ(neighbours.count(game::fn::light_at_position_ex), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u);
    // A rate of 1.5 at frame time 1.0 gives a budget of 1.5, hence one puff. Smoke doesn't depend
    // on the options, while the danger sphere does.
    write_f32(pd::smoke_rate_base, 1.5f);
    call(game::prop_fire_update, flame);
    EXPECT_EQ(neighbours.count(game::fn::danger_sphere_add), 0u);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 1u);
}

TEST_F(PropFire, EveryEndReleasesThePropStopsTheSoundAndRemovesTheLight) {
    // Both ends must do the same release work and then pass the flame to the matching sprite
    // routine, retire to retire and free to free.
    for (auto end : {game::prop_fire_destroy_retire, game::prop_fire_destroy_free}) {
        neighbours.clear_calls();
        game::store(rdram, entity, le::state, uint8_t{0});
        // The flame's link to the prop and its light are planted directly, so no ignition is
        // needed here. The state is set to burning so that a return to 1 is the release's doing.
        game::store(rdram, flame, pf::entity, entity);
        game::store(rdram, flame, pf::light, 0x80685000u);
        call(end, flame);
        EXPECT_EQ(state(), 1);
        const auto stop = neighbours.calls_to(game::fn::sound_stop_positional_by_owner).at(0);
        EXPECT_EQ((std::vector<uint32_t>{stop.u32("callback"), stop.u32("data1"), stop.u32("data2")}),
                  (std::vector<uint32_t>{game::fn::sound_owner_hold.address, entity, 0}));
        EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy).at(0).address("object"), 0x80685000u);
        // The sprite routine expected for this end; exactly one call to it is allowed, with the
        // flame as its first argument.
        const vaddr sprite_end = end == game::prop_fire_destroy_retire ? game::fn::sprite_effect_destroy_retire.address : game::fn::sprite_effect_destroy_free.address;
        ASSERT_EQ(neighbours.count(sprite_end), 1u);
        EXPECT_EQ(neighbours.calls_to(sprite_end)[0].args[0], flame);
    }
    neighbours.clear_calls();
    // A flame without a light stores 0 there, and the release must then not call the destroy
    // routine.
    game::store(rdram, flame, pf::light, 0u);
    call(game::prop_fire_release, flame);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    // Released, a second message lights the prop again.
    send({prop_id});
    EXPECT_EQ(state(), 0);
}

// ---- the flame ----

class PropFireFlame : public PropFireFixture {
protected:
    // Lights the prop first and then forgets the calls this made, so the counts in these tests
    // cover the flame's own work. The ignition's draws are not scripted, which is why tests
    // overwrite the fields they depend on.
    void SetUp() override {
        PropFireFixture::SetUp();
        send({prop_id});
        neighbours.clear_calls();
    }
};

TEST_F(PropFireFlame, TheBottomAlphaStaysWithinItsBandForEveryFlickerAngle) {
    // Hidden, so that 256 updates don't also produce smoke.
    hidden = true;
    // The extremes start at the opposite ends, so the first alpha read replaces at least one of
    // them and neither can report a value that was not seen.
    int lowest = 255, highest = 0;
    for (uint32_t a = 0; a < 256; a++) {
        write_u8(flame + pf::flicker.offset, uint8_t(a));
        // With a flicker speed of 0 the update leaves the planted angle where it is, and the alpha
        // read back belongs to exactly that angle.
        write_u8(flame + pf::flicker_speed.offset, 0);
        call(game::prop_fire_update, flame);
        const int alpha = read_u8(flame + pf::bottom_alpha.offset);
        EXPECT_GE(alpha, 129) << a;
        EXPECT_LE(alpha, 255) << a;
        lowest = std::min(lowest, alpha);
        highest = std::max(highest, alpha);
    }
    // The band must be reached at both ends and not just respected: 129 and 255 are 192 less and
    // plus 63.
    EXPECT_EQ(lowest, 129);
    EXPECT_EQ(highest, 255);
}

TEST_F(PropFireFlame, UpdateAddsTheSphereScrollsFlickersAndSmokesWhileSeen) {
    // Ticks and time are made different, 3 and 2.0, to show which of the two drives each value.
    write_u32(frame_ticks, 3);
    write_f32(frame_time, 2.0f);
    write_u8(flame + pf::flicker.offset, 250);
    write_u8(flame + pf::flicker_speed.offset, 5);
    write_f32(flame + pf::scroll.offset, 100.0f);
    write_f32(flame + pf::scroll_speed.offset, -380.0f);
    hidden = true;
    EXPECT_EQ(U32(call(game::prop_fire_update, flame)), 1u);
    const auto sphere = neighbours.calls_to(game::fn::danger_sphere_add).at(0);
    EXPECT_EQ(sphere.f32("x"), 100.0f);
    EXPECT_EQ(sphere.f32("y"), -20.0f);
    EXPECT_EQ(sphere.f32("z"), 300.0f);
    EXPECT_EQ(sphere.f32("radius"), 500.0f);
    // The scroll moves by -380 x 2.0 = -760, from 100 to -660. Being below zero it wraps up by
    // 2048 to 1388.
    EXPECT_FLOAT_EQ(read_f32(flame + pf::scroll.offset), 100.0f - 760.0f + 2048.0f);
    // The flicker moves by 5 x 3 ticks, and 265 wraps in its byte to 9.
    EXPECT_EQ(read_u8(flame + pf::flicker.offset), (250 + 15) & 0xFF);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 0u);
    // While hidden the smoke budget doesn't build up either, so a flame coming back into view
    // doesn't release a burst of saved puffs.
    EXPECT_EQ(read_f32(flame + pf::smoke_budget.offset), 0.0f);
    hidden = false;
    write_f32(pd::smoke_rate_base, 1.1f);  // budget 2.2: two puffs, 0.2 kept
    call(game::prop_fire_update, flame);
    // The hidden update made no puffs, so both counted here come from the second call.
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 2u);
    EXPECT_NEAR(read_f32(flame + pf::smoke_budget.offset), 0.2f, 1e-5f);
}

TEST_F(PropFireFlame, SmokePuffsRiseFromTheFootprint) {
    write_f32(pd::smoke_rate_base, 1.5f);
    // rate unit; then life, alpha, size, angle, reach, yaw, pitch, speed, rise.
    draws->script_unit({0.0f, 0.5f, 0.5f, 0.25f, 0.5f});
    // These are the integer draws in their order: life, alpha, angle, yaw and pitch. The unit
    // draws above are rate, size, reach, speed and rise.
    draws->script_u32({0x13, 250, 80, 7, 36});
    // The ignition in SetUp drew numbers too, so the recorded order is emptied here; the values
    // just scripted remain in force for the update.
    draws->clear();
    call(game::prop_fire_update, flame);
    // R is a unit draw and U an integer draw. The order is checked because the generator is
    // shared: an extra or swapped draw would shift every later number.
    EXPECT_EQ(draws->order(), "RUURURUURR");
    const auto puff = neighbours.calls_to(game::fn::effect_from_template).at(0);
    EXPECT_EQ((std::vector<uint32_t>{puff.u32("kind"), puff.address("contact"), puff.u32("payload"), puff.u32("tag"),
                                     puff.u32("group")}),
              (std::vector<uint32_t>{1, 0, 0, tag, 1}));
    // The recorded call gives the template's address, not its bytes. It is read from the memory
    // the update built it in, so no other routine may run before these checks.
    const vaddr t = puff.address("source");
    EXPECT_EQ(read_u32(t), 0x00200005u);
    EXPECT_EQ(read_u32(t + 4), 0x001F0600u);
    EXPECT_EQ(read_u16(t + 8), 0x2203);
    EXPECT_EQ(game::read_s16(rdram, t + 0x0A), 25 + 3);
    EXPECT_EQ(read_u8(t + 0x1A), 255);
    // The remainder of 250 by 101 is 48, which makes the alpha 148; the draw can spread it from
    // 100 to 200.
    EXPECT_EQ(read_u8(t + 0x1B), 100 + 250 % 101);
    EXPECT_EQ(read_u8(t + 0x1D), 40);
    EXPECT_EQ(game::read_s16(rdram, t + 0x1E), 12);
    EXPECT_EQ(game::read_s16(rdram, t + 0x22), 1);
    // Both scales are equal because they share one size draw: 98 + 102.5 = 200.5.
    EXPECT_EQ(read_f32(t + 0x28), 98.0f + 102.5f);
    EXPECT_EQ(read_f32(t + 0x2C), 98.0f + 102.5f);
    // Angle 80 at reach 0.5 × 40: x takes the wave a quarter turn back
    // (16), z the wave at 80, which is negative.
    const auto wave = [](int a) { return static_cast<float>(std::cos(a * 3.14159265358979 / 128.0)); };
    // Guards the test's own numbers. Were this wave near zero or positive, a wrong sign in the z
    // offset could go unnoticed.
    ASSERT_LT(wave(80), -0.1f);
    // The wave at 16 is about 0.924, so x is near 118.48; at 80 it is about -0.383, so z is near
    // 292.35.
    EXPECT_NEAR(read_f32(t + 0x30), 100.0f + 20.0f * wave(16), 1e-3f);
    EXPECT_EQ(read_f32(t + 0x34), -20.0f);
    EXPECT_NEAR(read_f32(t + 0x38), 300.0f + 20.0f * wave(80), 1e-3f);
    // Pitch 36 % 35 - 64 = -63: nearly straight up at speed 12.5.
    EXPECT_GT(read_f32(t + 0x4C), 12.4f);
    EXPECT_LE(read_f32(t + 0x4C), 12.5f);
    // The rise is its base of 2.0 plus half of the 1.0 range.
    EXPECT_EQ(read_f32(t + 0x54), 2.5f);
    EXPECT_EQ(read_u32(t + 0x58), 0xC207u);
    EXPECT_EQ(read_u32(t + 0x60), 0x0608FFFFu);
    EXPECT_EQ(read_u16(t + 0x64), 0xFF00);
    // The creator copies the whole 112-byte template: what the puff leaves
    // unset is 0, none of it from past the caller's frame.
    for (uint32_t at = 0x66; at < game::effect_template::size; at++) EXPECT_EQ(read_u8(t + at), 0u) << at;
}

TEST_F(PropFireFlame, TheQuadFacesTheCameraYawAndFadesToTheTop) {
    write_u8(frame_parity, 1);
    // Four vertices of 16 bytes. Every byte gets its own value, so a byte found in the result
    // tells which template byte it was copied from.
    for (uint32_t i = 0; i < 64; i++) write_u8(flame + pf::vertex_template.offset + i, uint8_t(0x80 + i));
    // Entry 1 of both tables, matching the 1 passed to the builder. The pair is no real angle, but
    // it gives whole numbers that differ by axis: 40 x 1.0 = 40 in x and 40 x 0.5 = 20 in z.
    write_f32(pd::yaw_sines + 4, 0.5f);
    write_f32(pd::yaw_cosines + 4, 1.0f);
    write_f32(flame + pf::scroll.offset, 100.7f);
    write_f32(flame + pf::span.offset, 1000.0f);
    write_u8(flame + pf::bottom_alpha.offset, 200);
    // A block the scratch hands out fresh: both halves get the template.
    const vaddr got = U32(call(game::prop_fire_vertices, flame, 1u));
    ASSERT_NE(got, 0u);
    // The scratch block has two halves of 64 bytes and the builder returns one of them. Which half
    // was returned is worked out here, so that the other one can be checked for the template as
    // well.
    const vaddr block = read_u32(flame + pf::scratch_slots.offset + 4);
    EXPECT_EQ(read_u8(got == block ? block + 64 + 12 : block + 12), 0x80 + 12);  // the other half's colour
    const struct {
        // The corners run bottom, bottom, top, top, at heights -20 and -20 + 90 = 70. The scroll
        // of 100.7 is cut to 100 and, with the span of 1000 added, to 1100. Alpha is the flicker's
        // 200 at the bottom and 0 at the top.
        int16_t x, y, z, s, t;
        uint8_t alpha;
    } want[4] = {{140, -20, 280, 100, 1984, 200}, {60, -20, 320, 100, 0, 200}, {60, 70, 320, 1100, 0, 0}, {140, 70, 280, 1100, 1984, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = got + 16 * i;
        EXPECT_EQ(game::read_s16(rdram, v), want[i].x) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 2), want[i].y) << i;
        // A vertex holds x, y and z as halfwords from 0, the texture coordinates at 8 and 10, and
        // the colour from 12 with its alpha at 15.
        EXPECT_EQ(game::read_s16(rdram, v + 4), want[i].z) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 8), want[i].s) << i;
        EXPECT_EQ(game::read_s16(rdram, v + 10), want[i].t) << i;
        EXPECT_EQ(read_u8(v + 12), 0x80 + 16 * i + 12) << i;  // colour from the template
        // Alpha is the one colour byte the builder writes itself; the template's value there would
        // have been 0x80 + 16 x i + 15.
        EXPECT_EQ(read_u8(v + 15), want[i].alpha) << i;
    }
}

TEST_F(PropFireFlame, NoScratchNoVertices) {
    // The scratch routine reports its block through a result address and not through its return
    // value, so refusal is a zero written there. The builder must pass that on as 0.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* rd, recomp_context* c) {
        game::write_u32(rd, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(U32(call(game::prop_fire_vertices, flame, 0u)), 0u);
}

// ---- the burn and the link search ----

class PropFireBurn : public PropFireFixture {
protected:
    void SetUp() override {
        PropFireFixture::SetUp();
        // The link search goes through the object classes listed in this table; the link is put in
        // the second one, 95.
        write_u32(pd::link_classes, 35);
        write_u32(pd::link_classes + 4, 95);
        namespace cr = game::character_record;
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(character + i, 0);
        game::store(rdram, character, cr::class_word, 7u);
        game::store(rdram, character, cr::life, uint8_t{6});
        // The yaw word is close to its top so that the knock wraps: 0xFFF0 + 0x4000 is 0x13FF0,
        // which leaves 0x3FF0 in 16 bits.
        write_u16(character + 0x7A, 0xFFF0);
        // The burn's attack (number 0x34) in the default table: 2 damage,
        // knocked a quarter turn, no hit routine or reaction.
        namespace ae = game::attack_entry;
        // Attack entries are a fixed size apart, so the burn is reached by multiplying that size
        // by its number. The entry is cleared first so that nothing but the fields set below has
        // an effect.
        const vaddr burn = game::attack_data::default_attacks + ae::size * 0x34;
        for (uint32_t i = 0; i < ae::size; i += 4) write_u32(burn + i, 0);
        game::store(rdram, burn, ae::kind, ae::no_hit_routine);
        game::store(rdram, burn, ae::damage, uint8_t{2});
        game::store(rdram, burn, ae::knock_dir, uint8_t{0x40});
        // Slot 0x11 with 128 added is 0x91, the mark expected when no igniter is known.
        write_u8(game::character_data::current_slot, 0x11);
        write_u8(game::attack_data::cutscene_flag, 0);
    }
    // The link alone in group 1 of class 95, behind a simple object of
    // another kind naming the same entity.
    void list_link() {
        // The decoy names the same entity but has kind 43, and it stands first in the list. A
        // search that looked at the entity alone would stop there and return the wrong object.
        write_u32(0x80684000 + 0x28, entity);
        write_u8(0x80684000 + 0x13, 43);
        write_u32(0x80684000 + 0x08, link);
        write_u32(link + 0x08, 0);
        write_u32(game::object_list_head(1, 95), 0x80684000);
    }
};

// The real hit code takes the burn: the attacker's slot reaches the
// character's last-attacker byte (128 + slot; with no attacker, the
// current slot's mark), the damage its life.
TEST_F(PropFireBurn, TheAttackerIsTheIgnitersSlotOrMinusOne) {
    namespace cr = game::character_record;
    const struct {
        const char* what;
        bool listed;
        vaddr who;
        // A link that was never lit holds igniter 0 and must give the same result as having no
        // link at all.
        uint8_t last_attacker;
    } cases[] = {{"no link", false, igniter, 0x91}, {"never lit", true, 0, 0x91}, {"lit", true, igniter, 128 + 5}};
    for (const auto& c : cases) {
        // The list, the igniter, the life and the last-attacker byte are set anew for each row, so
        // neither damage nor a mark carries over from the row before.
        write_u32(game::object_list_head(1, 95), 0);
        if (c.listed) list_link();
        game::store(rdram, link, pl::igniter, c.who);
        game::store(rdram, character, cr::life, uint8_t{6});
        game::store(rdram, character, cr::last_attacker, uint8_t{0});
        call(game::prop_fire_burn_hit, character, entity);
        EXPECT_EQ(game::load(rdram, character, cr::last_attacker), c.last_attacker) << c.what;
        // The life goes from 6 to 4 whoever lit the prop; the attacker changes who is marked, not
        // the damage.
        EXPECT_EQ(game::load(rdram, character, cr::life), 4) << c.what;
        EXPECT_EQ(game::load(rdram, character, cr::heading), 0x3FF0) << c.what << ": the yaw word plus a quarter turn";
    }
}

TEST_F(PropFireBurn, TheSearchFindsOnlyKindFortyFourNamingTheEntity) {
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), 0u);
    list_link();
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), link);
    // A different entity address with the same list finds nothing, so the link is matched by its
    // entity and not merely by its kind.
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity + 0x34)), 0u);
    // A class word past the lists is skipped, not followed.
    write_u32(pd::link_classes, 5000);
    // With the first table word unusable the search still goes on to the second, class 95, and
    // finds the link there.
    EXPECT_EQ(U32(call(game::prop_fire_link_find, entity)), link);
}

// ---- area drop emitters ----

// The drops land through the real floor search on a collision world and
// become real ground sprites (plain sprite effects of class 28 on the
// heap), read back from them.
class AreaDrop : public PropFireFixture {
protected:
    void SetUp() override {
        PropFireFixture::SetUp();
        test::plant_collision_constants(rdram);
        build_world(true);
        for (uint32_t i = 0; i < 0xA0; i += 4) write_u32(emitter + i, 0);
        write_u8(emitter + 0x01, 1);
        write_u8(emitter + 0x0C, tag);
        game::store(rdram, emitter, ar::entity, entity);
        game::store(rdram, emitter, ar::area, 1.0f);
        // With area 1.0 and frame time 1.0 an update adds the plain rate to the budget.
        game::store(rdram, emitter, ar::rate, 3.2f);
        game::store(rdram, emitter, ar::height, 1000.0f);
        game::store(rdram, emitter, ar::size_base, 2.0f);
        game::store(rdram, emitter, ar::speed_base, 3.0f);
        game::store(rdram, emitter, ar::life_base, int16_t{50});
        // State 0 is a running emitter here; the test for a switched-off area sets it to 1.
        game::store(rdram, entity, le::state, uint8_t{0});
        // The scales are 1.0 so that expected values can be read straight from the emitter's
        // fields. Only size_scale_b becomes 10 below, which tells the two widths made from one
        // size draw apart.
        for (vaddr k : {ard::size_scale_a, ard::size_scale_b, ard::speed_scale_a, ard::speed_scale_b, ard::speed_scale_c}) {
            write_f32(k, 1.0f);
        }
        write_f32(ard::size_scale_b, 10.0f);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The drops' sprites come from the real creator, not the flame's fake.
        neighbours.fake(game::fn::sprite_effect_create, game::sprite_effect_create);
    }
    // A floor at height 33 under the entity, or only far away from it.
    void build_world(bool under) {
        // Replaces the previous world at the same address. The entity at x 100, z 300 lies well
        // inside the near square and far outside the other one, which begins at 2000.
        world.emplace(rdram, 0x80300000, 0x100000);
        world->static_set(0, under ? test::floor_square(-500, -500, 500, 1000, 33)
                                   : test::floor_square(2000, 2000, 3000, 3000, 33));
        world->finish();
    }
    // The ground sprites made, oldest first.
    std::vector<vaddr> drops() {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(1, game::sprite_effect::class_plain)); o != 0; o = read_u32(o + 8)) {
            // New sprites join at the head of the list, so inserting at the front turns it back
            // into the order of creation.
            out.insert(out.begin(), o);
        }
        return out;
    }
    Vec3 at(vaddr sprite) { return game::read_vec3(rdram, sprite + game::sprite_effect::position); }
    void clear_drops() {
        // drops() has already copied the addresses into a vector, so unlinking a sprite here
        // doesn't disturb the walk over the list.
        for (vaddr d : drops()) call(game::object_unlink_free, d);
    }
    std::optional<test::CollisionWorldBuilder> world;
};

TEST_F(AreaDrop, ABudgetOfThreePointTwoMakesThreeDropsAndKeepsTheRest) {
    call(game::area_drop_emitter_update, emitter);
    const auto made = drops();
    ASSERT_EQ(made.size(), 3u);
    // Only whole drops leave the budget: 3.2 less 3. The tolerance is there because 3.2 has no
    // exact float value.
    EXPECT_NEAR(read_f32(emitter + ar::budget.offset), 0.2f, 1e-5f);
    for (vaddr d : made) {
        EXPECT_EQ(read_u8(d + 0x0C), tag);
        EXPECT_EQ(read_u8(d + 0x01), 1);
        EXPECT_EQ(game::load(rdram, d, game::sprite_effect::builder), 10) << "the vertex kind";
    }
}

TEST_F(AreaDrop, ASwitchedOffOrUnseenAreaKeepsItsBudget) {
    game::store(rdram, emitter, ar::budget, 0.7f);
    game::store(rdram, entity, le::state, uint8_t{1});
    call(game::area_drop_emitter_update, emitter);
    game::store(rdram, entity, le::state, uint8_t{0});
    // The emitter is switched on again but now has a region, and the visibility fake answers that
    // it is hidden.
    game::store(rdram, emitter, ar::region, 0x80123000u);
    hidden = true;
    call(game::area_drop_emitter_update, emitter);
    EXPECT_TRUE(drops().empty());
    EXPECT_FLOAT_EQ(read_f32(emitter + ar::budget.offset), 0.7f);
    // On again, only this frame's share is added.
    hidden = false;
    call(game::area_drop_emitter_update, emitter);
    EXPECT_EQ(drops().size(), 3u);
    // The kept 0.7 plus one share of 3.2 is 3.9: three drops, and 0.9 stays. Had the two idle
    // updates counted, the budget would have come to 10.3.
    EXPECT_NEAR(read_f32(emitter + ar::budget.offset), 0.9f, 1e-5f);
}

TEST_F(AreaDrop, NoEntityEndsTheEmitter) {
    game::store(rdram, emitter, ar::entity, 0u);
    call(game::area_drop_emitter_update, emitter);
    // The end shows as -1 in the halfword at 0x0E, and the update makes no drops on its way out.
    EXPECT_EQ(game::read_s16(rdram, emitter + 0x0E), -1);
    EXPECT_TRUE(drops().empty());
}

TEST_F(AreaDrop, PointsAndHeightsByShape) {
    // Starting from an empty budget, 1.5 makes exactly one drop, so each row has a single point to
    // compare.
    game::store(rdram, emitter, ar::rate, 1.5f);
    // Byte angle 16, where both waves of the turn are neither 0 nor equal:
    // the wave routine is a cosine, wave(16 - 64) = wave(208).
    const auto wave = [](int a) { return static_cast<float>(std::cos(a * 3.14159265358979 / 128.0)); };
    // These are about 0.924 and 0.383, far enough apart that mixing them up moves the point by
    // more than the tolerance.
    const float ahead = wave(16), behind = wave(208);
    const struct {
        const char* what;
        uint8_t shape, on_floor;
        bool floor;
        float x, y, z;
        std::vector<float> units = {0.5f};
    } cases[] = {
        {"line, no floor flag", 3, 0, true, 100.0f, -110.0f, 300.0f},
        {"line on the floor", 3, 1, true, 100.0f, 33.0f, 300.0f},
        {"line over a hole", 3, 1, false, 100.0f, -110.0f, 300.0f},
        // Radius 0.5 x 40 at angle 16: x gains r wave(16), z loses r wave(16 - 64).
        {"upright cylinder", 0, 0, true, 100.0f + 20.0f * ahead, -20.0f, 300.0f - 20.0f * behind},
        {"upright cylinder on the floor", 0, 1, true, 100.0f + 20.0f * ahead, 33.0f, 300.0f - 20.0f * behind},
        {"centred cylinder", 1, 0, true, 100.0f + 20.0f * ahead, -110.0f, 300.0f - 20.0f * behind},
        // Turned by 16 (yaw 1 x 16): u = 0.75 x 80 - 40 = 20 across,
        // w = 0.25 x 20 - 10 = -5 along.
        {"turned box", 2, 0, true, 100.0f + 20.0f * ahead + -5.0f * behind, -110.0f, 300.0f + -5.0f * ahead - 20.0f * behind, {0.75f, 0.25f}},
    };
    // The third extent and the yaw matter to the box alone; the rows for the line and the
    // cylinders expect the same points without them.
    game::store(rdram, entity, le::extent[2], int16_t{10});
    game::store(rdram, entity, le::yaw, 1.0f);
    write_f32(ard::box_turn, 16.0f);
    for (const auto& c : cases) {
        clear_drops();
        build_world(c.floor);
        // A new world: the emitter's floor cache must not remember the old one.
        for (uint32_t i = 0; i < game::floor_contact::size; i += 4) write_u32(emitter + ar::contact.offset + i, 0);
        // Each update leaves 0.5 behind. Without this reset the next row would reach 2.0 and make
        // two drops.
        game::store(rdram, emitter, ar::budget, 0.0f);
        game::store(rdram, entity, le::kind_shape, c.shape);
        game::store(rdram, emitter, ar::on_floor, c.on_floor);
        // The angle draw for the cylinders; the box takes its turn from the yaw and uses the unit
        // draws for its point.
        draws->script_u32({16});
        for (float u : c.units) draws->script_unit({u});
        call(game::area_drop_emitter_update, emitter);
        const auto made = drops();
        ASSERT_EQ(made.size(), 1u) << c.what;
        EXPECT_NEAR(at(made[0]).x, c.x, 1e-3f) << c.what;
        // Without a usable floor the height comes from the entity: -20 for the upright cylinder,
        // and -20 - 90 = -110 for the other shapes. A floor that is found replaces it with 33.
        EXPECT_NEAR(at(made[0]).y, c.y, 1e-3f) << c.what;
        EXPECT_NEAR(at(made[0]).z, c.z, 1e-3f) << c.what;
        // The generator is set up anew because a row may leave scripted values unused, and the
        // next row would then draw those first.
        draws.reset(), draws.emplace(neighbours);
    }
}

TEST_F(AreaDrop, TheDescriptorScalesOneSizeAndOneSpeedDraw) {
    namespace gt = game::ground_sprite_tail;
    namespace se = game::sprite_effect;
    game::store(rdram, emitter, ar::rate, 1.5f);
    game::store(rdram, emitter, ar::size_range, 4.0f);
    game::store(rdram, emitter, ar::speed_range, 2.0f);
    // The ranges for life and alpha are inclusive: 9 means a remainder by 10, so a draw of 12 adds
    // 2 to 50, and 3 means a remainder by 4, so a draw of 6 adds 2 to 7.
    game::store(rdram, emitter, ar::life_range, int16_t{9});
    game::store(rdram, emitter, ar::byte_base, uint8_t{7});
    game::store(rdram, emitter, ar::byte_range, uint8_t{3});
    // 5, 6 and 7 differ so that each can be followed to its place: the spin base ends up in the
    // sprite's scales, the drift base in shrink and the sway base in grow_rate.
    game::store(rdram, emitter, ar::spin_base, 5.0f);
    game::store(rdram, emitter, ar::drift_base, 6.0f);
    game::store(rdram, emitter, ar::sway_base, 7.0f);
    // Shape 3 drops at the entity's own x and z, so the scripted unit draws are left for the size
    // and the speed.
    game::store(rdram, entity, le::kind_shape, uint8_t{3});
    draws->script_unit({0.5f, 0.5f});
    draws->script_u32({12, 6});
    call(game::area_drop_emitter_update, emitter);
    const auto made = drops();
    ASSERT_EQ(made.size(), 1u);
    const vaddr t = made[0] + gt::object_offset - 0;  // the ground sprite's own tail
    auto tail = [&](auto field) { return game::load(rdram, t, field); };
    EXPECT_EQ(tail(gt::half_width_hi), 4.0f);   // s = 2 + 0.5 × 4
    EXPECT_EQ(tail(gt::half_width_lo), 40.0f);  // s × 10
    EXPECT_EQ(tail(gt::height_hi), 4.0f);       // v = 3 + 0.5 × 2
    EXPECT_EQ(tail(gt::height_lo), 4.0f);
    EXPECT_EQ(tail(gt::height_flare), 4.0f);
    EXPECT_EQ(tail(gt::anim_speed_hi), 0x6231);
    EXPECT_EQ(tail(gt::anim_speed_lo), 0x1A4D);
    EXPECT_EQ(tail(gt::end_phase), 16);
    // The emitter's height field becomes the drop's rise limit unchanged.
    EXPECT_EQ(tail(gt::rise_limit), 1000.0f);
    EXPECT_EQ(tail(gt::shrink), 6.0f);
    EXPECT_EQ(tail(gt::grow_rate), 7.0f);
    EXPECT_EQ(game::load(rdram, made[0], se::life), 50 + 12 % 10);
    EXPECT_EQ(game::load(rdram, made[0], se::colour_alpha), 255);
    EXPECT_EQ(game::load(rdram, made[0], se::alpha_level), 7 + 6 % 4);
    EXPECT_EQ(game::load(rdram, made[0], se::grey_level), 255);
    EXPECT_EQ(game::load(rdram, made[0], se::flags), 0x40000001u);
    EXPECT_EQ(read_f32(made[0] + se::scales), 5.0f) << "the rise acceleration";
}

} // namespace prop_fire_test

namespace prop_fire_test {

// The flame made, counted and ended by the real sprite effect, object lists
// and heap, with its real light (a light record in the light list under a
// light controller) and its real positioned sound over the sound channels:
// its lifetime runs out through the sprite's own update and its end reaches
// the prop fire's destroy routine through kind 10, which gives the prop
// back, ends the sound's slot and removes the light.
class PropFireLife : public audio_test::ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        plant_listener_at_origin();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        test::plant_game_maths(rdram);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        namespace ocd = game::object_class_descriptor;
        const vaddr sprites = game::object_class_descriptor_of(86);
        // The object code reaches these routines through addresses stored in game memory, so the
        // class, light type and sprite kind tables must be filled by hand. With an entry left out,
        // the end of a flame would not arrive at the prop fire's own routine.
        write_u32(sprites + ocd::destroy, game::fn::sprite_effect_kind_destroy.address);
        write_u32(sprites + ocd::free, game::fn::sprite_effect_kind_free.address);
        const vaddr lights = game::object_class_descriptor_of(game::light_controller::object_class);
        write_u32(lights + ocd::destroy, game::fn::light_controller_destroy.address);
        write_u32(lights + ocd::free, game::fn::light_controller_free.address);
        write_u32(game::light_tables::type_destroy_table + 4 * 6, game::fn::light_controller_destroy_retire.address);  // type 6 retires
        write_u32(game::light_tables::type_free_table + 4 * 6, game::fn::light_controller_destroy_free.address);
        write_u32(game::light_globals::light_list, 0);
        // The destroy kind has an entry in two tables, one for retiring and one for freeing at
        // once. Both are filled, as either end must give the prop back.
        write_u32(game::sprite_data::behaviour_table_a + 4 * pf::destroy_kind, game::fn::prop_fire_destroy_retire.address);
        write_u32(game::sprite_data::behaviour_table_b + 4 * pf::destroy_kind, game::fn::prop_fire_destroy_free.address);
        write_u32(game::sprite_data::motion2_handlers + 4 * pf::update_handler, game::fn::prop_fire_update.address);
        write_u32(game::sprite_data::vertex_builders + 4 * pf::vertex_builder, game::fn::prop_fire_vertices.address);
        neighbours.fake(game::fn::danger_sphere_add);
        // Answers that the flame is hidden, so its updates make no smoke and add no sprites of
        // their own.
        neighbours.fake(game::fn::object_hidden_in_all_views, gpr{1});
        for (uint32_t i = 0; i < le::size; i += 4) write_u32(entity + i, 0);
        game::store(rdram, entity, le::pos[0], int16_t{100});
        game::store(rdram, entity, le::pos[1], int16_t{-20});
        game::store(rdram, entity, le::pos[2], int16_t{300});
        game::store(rdram, entity, le::extent[0], int16_t{40});
        game::store(rdram, entity, le::extent[1], int16_t{90});
        game::store(rdram, entity, le::state, uint8_t{1});
    }
    // Tells whether an object is still linked in group 1, following the word at offset 8 until it
    // is zero.
    bool listed(uint32_t cls, vaddr o) {
        for (vaddr x = read_u32(game::object_list_head(1, cls)); x != 0; x = read_u32(x + 8)) {
            if (x == o) return true;
        }
        return false;
    }
    bool listed_none(uint32_t cls) { return read_u32(game::object_list_head(1, cls)) == 0; }
    // Lights the prop; the flame is the class-86 sprite it made, 0 when refused.
    vaddr ignite(uint32_t light, uint32_t sphere) {
        // Ignites directly, without the link's message. The state therefore isn't set to burning
        // on the way, and the tests that look for its release write 0 themselves.
        call(game::prop_fire_ignite, entity, 0x80123000u, light, sphere, 0xFFu, 1u);
        return read_u32(game::object_list_head(1, 86));
    }
    std::vector<vaddr> light_records() {
        std::vector<vaddr> out;
        // Light records are chained through their first word, unlike objects, whose link is at
        // offset 8.
        for (vaddr l = read_u32(game::light_globals::light_list); l != 0; l = read_u32(l)) out.push_back(l);
        return out;
    }
    vaddr slot(uint32_t i) { return game::audio_at::sound_positional_slots + game::audio::positioned_sound::size * i; }
    uint32_t slots() { return read_u32(game::audio_at::sound_positional_count); }
};

TEST_F(PropFireLife, AfterTwoHundredFortyTicksTheFlameReleasesTheProp) {
    namespace ps = game::audio::positioned_sound;
    namespace lr = game::light_record;
    const vaddr flame_made = ignite(1u, 0u);
    ASSERT_NE(flame_made, 0u);
    // Puts the prop in the burning state, so that finding 1 later proves that the flame's end
    // released it.
    game::store(rdram, entity, le::state, uint8_t{0});
    // The orange light at mid-height, owned by a listed controller.
    const vaddr controller = read_u32(flame_made + pf::light.offset);
    ASSERT_TRUE(listed(86, flame_made));
    ASSERT_TRUE(listed(game::light_controller::object_class, controller));
    const auto lit = light_records();
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(game::load(rdram, controller, game::light_controller::light), lit[0]);
    EXPECT_EQ((std::array<int16_t, 3>{game::load(rdram, lit[0], lr::pos[0]), game::load(rdram, lit[0], lr::pos[1]),
                                      game::load(rdram, lit[0], lr::pos[2])}),
              (std::array<int16_t, 3>{100, -20 + 45, 300}));
    EXPECT_EQ((std::array<uint8_t, 3>{game::load(rdram, lit[0], lr::colour[0]), game::load(rdram, lit[0], lr::colour[1]),
                                      game::load(rdram, lit[0], lr::colour[2])}),
              (std::array<uint8_t, 3>{255, 121, 0}));
    EXPECT_EQ(game::load(rdram, controller, game::light_controller::type), 6);
    // The crackle: one positioned slot at the prop, keyed to it, playing.
    ASSERT_EQ(slots(), 1u);
    EXPECT_EQ(read_u16(slot(0) + ps::id.offset), pd::sound);
    EXPECT_EQ(game::read_s16(rdram, slot(0) + ps::x.offset), 100);
    EXPECT_EQ(game::read_s16(rdram, slot(0) + ps::z.offset), 300);
    EXPECT_EQ(read_u32(slot(0) + ps::callback.offset), game::fn::sound_owner_hold.address);
    EXPECT_EQ(read_u32(slot(0) + ps::data1.offset), entity);
    EXPECT_EQ(read_u16(slot(0) + ps::far.offset), 1000);
    EXPECT_EQ(game::read_s16(rdram, slot(0) + ps::near.offset), 750);
    EXPECT_EQ(read_u32(slot(0) + ps::data2.offset), 0u);
    // The handle is saved now because the slot that holds it is given up once the sound has ended.
    const uint16_t handle = read_u16(slot(0) + ps::handle.offset);
    ASSERT_NE(handle, 0);
    EXPECT_TRUE(valid(handle));

    // A life of 240 survives 240 updates; the flame ends on the 241st. Checking on both sides of
    // that step catches a count that is off by one.
    for (int tick = 0; tick < 240; tick++) call(game::sprite_effect_update, flame_made);
    EXPECT_TRUE(listed(86, flame_made));
    EXPECT_EQ(read_u8(entity + le::state.offset), 0);
    EXPECT_EQ(slots(), 1u);
    call(game::sprite_effect_update, flame_made);
    EXPECT_FALSE(listed(86, flame_made));
    EXPECT_EQ(read_u8(entity + le::state.offset), 1);
    EXPECT_FALSE(listed(game::light_controller::object_class, controller));
    EXPECT_TRUE(light_records().empty()) << "the light went with its controller";
    // Stopping may take effect at once or be left pending on the channel, so either counts as
    // stopped.
    EXPECT_TRUE(stop_pending(state_of(handle)) || !valid(handle)) << "the sound stopped";
    // The positioned slot is given up by the sound system's own frame update and not by the stop
    // request, so the count is checked after one such update.
    call(game::sound_frame_update);
    EXPECT_EQ(slots(), 0u);
}

// Freed at once (as a room's end frees it), the flame still gives the prop
// back, ends its sound and removes its light.
TEST_F(PropFireLife, TheFreeingEndReleasesTooAndAFireWithoutLightMakesNone) {
    const vaddr flame_made = ignite(1u, 0u);
    ASSERT_NE(flame_made, 0u);
    game::store(rdram, entity, le::state, uint8_t{0});
    const uint16_t handle = read_u16(slot(0) + game::audio::positioned_sound::handle.offset);
    // Called directly on a flame with all its life left, so the release can't depend on the
    // lifetime having run out.
    call(game::prop_fire_destroy_free, flame_made);
    EXPECT_FALSE(listed(86, flame_made));
    EXPECT_EQ(read_u8(entity + le::state.offset), 1);
    EXPECT_TRUE(light_records().empty());
    EXPECT_TRUE(listed_none(game::light_controller::object_class));
    EXPECT_TRUE(stop_pending(state_of(handle)) || !valid(handle));
    call(game::sound_frame_update);
    EXPECT_EQ(slots(), 0u);

    // The light argument governs both: passing 0 leaves out the sound as well as the light.
    const vaddr unlit = ignite(0u, 0u);
    ASSERT_NE(unlit, 0u);
    EXPECT_TRUE(light_records().empty());
    EXPECT_EQ(slots(), 0u) << "no light, no crackle";
    EXPECT_EQ(read_u32(unlit + pf::light.offset), 0u);
    call(game::prop_fire_destroy_retire, unlit);
    EXPECT_EQ(read_u8(entity + le::state.offset), 1);
}

// A refused flame (the sprite creator alone faked to refuse) holds no sound
// slot and no light, and the prop stays ready.
TEST_F(PropFireLife, ARefusedFlameHoldsNoSlotAndNoLight) {
    neighbours.fake(game::fn::sprite_effect_create, gpr{0});
    // Light and sphere are both requested here, so their absence is due to the refusal and not to
    // the arguments.
    EXPECT_EQ(ignite(1u, 1u), 0u);
    EXPECT_EQ(slots(), 0u);
    EXPECT_TRUE(light_records().empty());
    EXPECT_TRUE(listed_none(game::light_controller::object_class));
    EXPECT_EQ(read_u8(entity + le::state.offset), 1);
}

// The drop emitter's end over the real sound channels: the sound its
// handle word names stops, by the word's low 16 bits; no handle stops none.
class AreaDropSound : public PropFireLife {};

TEST_F(AreaDropSound, DestroyStopsTheSoundByItsLowSixteenBits) {
    // The emitter is planted in bare memory and was not allocated from the heap, so the routines
    // that would dispose of it are recorded and not run.
    neighbours.fake(game::fn::simple_object_destroy_retire);
    neighbours.fake(game::fn::simple_object_destroy_free);
    for (uint32_t i = 0; i < 0xA0; i += 4) write_u32(emitter + i, 0);
    // Three sounds with separate parts: the first is stopped by handle, the second through the
    // emitter, and the third is named by nobody and must go on playing.
    const uint16_t first = play(), second = play(), other = play();
    ASSERT_TRUE(valid(first) && valid(second) && valid(other));
    auto stopped = [&](uint16_t h) { return !valid(h) || stop_pending(state_of(h)); };

    // The upper half is filled with a junk value; the handle must still be recognised by its low
    // 16 bits.
    call(game::sound_stop_handle, 0xABCD0000u | first);
    EXPECT_TRUE(stopped(first));
    EXPECT_FALSE(stopped(second));

    game::store(rdram, emitter, ar::sound, second);
    call(game::area_drop_emitter_destroy_retire, emitter);
    EXPECT_TRUE(stopped(second));
    EXPECT_EQ(neighbours.calls_to(game::fn::simple_object_destroy_retire).at(0).address("object"), emitter);

    // Zero means that the emitter holds no sound. Its end must then leave the remaining one alone
    // and still pass the emitter on to the freeing routine.
    game::store(rdram, emitter, ar::sound, uint16_t{0});
    call(game::area_drop_emitter_destroy_free, emitter);
    EXPECT_FALSE(stopped(other));
    EXPECT_EQ(neighbours.calls_to(game::fn::simple_object_destroy_free).at(0).address("object"), emitter);
}

} // namespace prop_fire_test
