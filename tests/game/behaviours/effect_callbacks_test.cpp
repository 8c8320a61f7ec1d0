// The small routines effect objects name by index: owner tracking of
// handler objects (reached through the handler-object message dispatch),
// the puff growth, the sway, and the sprite and decal fades and motions.
#include <cmath>
#include <functional>

#include "game/behaviours/block1/effect_callbacks.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/gfx/matrix.h"
#include "object_family_fixture.h"
#include "support/game_maths.h"

namespace {

using game::vaddr;
namespace ecd = game::effect_callback_data;
namespace se = game::sprite_effect;
namespace dc = game::decal;

// Runs the update, message and fade routines of effect objects on planted memory and checks the
// fields they change. Most tests lay out their effect by hand at this one address, so a field
// stays as set until something overwrites it, and later steps may build on earlier ones: the decal
// fade reads values that the arming call left. The handler object tests spawn an object instead
// and reach the routine through a table, by the kind or index given at spawn. The tick count at
// 0x800BE9E4 and the frame time at 0x800BE9A4 drive the motion and must be set before the calls
// that depend on them.
constexpr vaddr object = 0x80540000;

TEST_F(HandlerObjects, OwnerPayloadHandlersFollowOrEndTheirObject) {
    constexpr vaddr other = 0x80500800;
    // The tables hold one 4-byte routine address per kind, so kind 39 has its entry at 4 * 39. The
    // dispatch picks the handler by the kind given at spawn, so the entries must be in place
    // before a message is sent.
    write_u32(game::simple_object_data::kind_message + 4 * 39, 0x150B0CE0);
    write_u32(game::simple_object_data::kind_message + 4 * 67, 0x150AEDF8);
    for (uint32_t kind : {39, 67}) write_u32(game::simple_object_data::kind_destroy + 4 * kind, 0x1514933C);
    struct Case {
        const char* what;
        uint8_t code;
        vaddr first, second;  // code 0: the character and (low byte) its id
        bool ended;
        vaddr owner_after;
    };
    // For code 0 the id decides: another address with id 7 ends the object, id 8 does not. For
    // code 45 the second word decides: if the owner stands there, the object passes to the
    // character in the first word, which with the owner in both words changes nothing.
    const Case cases[] = {
        {"0: another character with the owner's id", 0, other, 7, true, 0},
        {"0: another character and id", 0, other, 8, false, char_a},
        {"45: the owner in both words", 45, char_a, char_a, false, char_a},
        {"45: the owner as B", 45, char_b, char_a, false, char_b},
        {"45: neither", 45, char_b, other, false, char_a},
    };
    for (uint8_t kind : {39, 67}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << int{kind} << ", " << c.what);
            const vaddr o = spawn(300, -1, -1, -1, 0, kind, 8);
            // The owner's address at +0x28 and its id at +0x2C have to stay in step. 7 is the id
            // char_a holds at +0x3B, which the last check relies on when the owner is unchanged.
            write_u32(o + 0x28, char_a);
            write_u8(o + 0x2C, 7);
            write_u32(message_data, c.first);
            // The payload's shape depends on the code: 45 carries two addresses and then the id
            // byte of each, while 0 carries one address and one id byte.
            if (c.code == 45) {
                write_u32(message_data + 4, c.second);
                write_u8(message_data + 8, read_u8(c.first + 0x3B));
                write_u8(message_data + 9, read_u8(c.second + 0x3B));
            } else {
                write_u8(message_data + 4, static_cast<uint8_t>(c.second));
            }
            // The 0x300 is there to be ignored, as the handlers go by the low byte of the code.
            call(game::simple_object_message, o, message_data, 0x300u | c.code);
            // Leaves before owner_after is used, since it is 0 in the row that ends the object and
            // would be read as an address below.
            if (c.ended) {
                EXPECT_EQ(class_of(o), retired);
                continue;
            }
            EXPECT_EQ(class_of(o), 35u);
            EXPECT_EQ(read_u32(o + 0x28), c.owner_after);
            EXPECT_EQ(read_u8(o + 0x2C), read_u8(c.owner_after + 0x3B));
        }
    }
}

// Only kind 39's handler goes through the owner helper: with the helper
// replaced by one that does nothing, kind 67 still ends with its owner.
TEST_F(HandlerObjects, TheInlineOwnerHandlerDoesNotGoThroughTheHelper) {
    write_u32(game::simple_object_data::kind_message + 4 * 39, 0x150B0CE0);
    write_u32(game::simple_object_data::kind_message + 4 * 67, 0x150AEDF8);
    for (uint32_t kind : {39, 67}) write_u32(game::simple_object_data::kind_destroy + 4 * kind, 0x1514933C);
    neighbours.fake(game::fn::object_message_owner_helper);
    for (uint8_t kind : {39, 67}) {
        SCOPED_TRACE(int{kind});
        const vaddr o = spawn(300, -1, -1, -1, 0, kind, 8);
        write_u32(o + 0x28, char_a);
        write_u8(o + 0x2C, 7);
        // Address and id both match the owner, so a working handler would end the object. An
        // object still in class 35 therefore shows that the replaced helper was what would have
        // ended it.
        write_u32(message_data, char_a);
        write_u8(message_data + 4, 7);
        call(game::simple_object_message, o, message_data, 0x300u);
        EXPECT_EQ(class_of(o), kind == 67 ? retired : 35u);
    }
    // The count covers both kinds: one call from 39 and none from 67.
    EXPECT_EQ(neighbours.count(game::fn::object_message_owner_helper), 1u);
}

TEST_F(HandlerObjects, PuffGrowsToItsMaximumThenFades) {
    write_u32(0x800BE9E4, 3);
    struct Case {
        int16_t size, maximum;
        int16_t size_after;
        int8_t fade;
    };
    // Three ticks at 10 each add 30. The first row lands exactly on its maximum of 40 and does not
    // fade yet. The second would reach 40 with a maximum of 39, so it is held to 39 and the fade
    // byte becomes 70. The third stops short at 60.
    for (const Case& c : {Case{10, 40, 40, 0}, Case{10, 39, 39, 70}, Case{30, 100, 60, 0}}) {
        SCOPED_TRACE(c.size_after);
        write_u32(object + 0x14, 10);
        write_u16(object + 0x2A, static_cast<uint16_t>(c.maximum));
        write_u16(object + 0x34, static_cast<uint16_t>(c.size));
        write_u8(object + 0x3A, 0);
        call(game::puff_grow_then_fade, object);
        EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x34)), c.size_after);
        EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x36)), c.size_after) << "both sizes";
        EXPECT_EQ(static_cast<int8_t>(read_u8(object + 0x3A)), c.fade);
    }
}

TEST_F(HandlerObjects, SwayFollowsTheWrappedPhase) {
    test::plant_game_maths(rdram);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    write_f32(0x800BE9A4, 2.0f);
    // The phase advances by rate times frame time, so 180 * 2 takes it from 1 to 361 and the wrap
    // brings it back to 1. The sine takes the phase as radians, so it matters that the wrapped
    // value is used: sin(1) is about 0.84, sin(361) about 0.28.
    for (const auto& [rate, phase_after] : {std::pair{0.0f, 1.0f}, {180.0f, 1.0f}}) {
        write_f32(object + 0x10, 0);
        write_f32(object + 0x70, 5.0f);   // base
        write_f32(object + 0x74, 2.0f);   // amplitude
        write_f32(object + 0x78, 1.0f);   // phase
        write_f32(object + 0x7C, rate);
        EXPECT_EQ(call(game::sprite_sway_routine, object), 1);
        EXPECT_NEAR(read_f32(object + 0x78), phase_after, 1e-4f) << "361 wraps to 1";
        EXPECT_NEAR(read_f32(object + 0x10), 5.0f + 2.0f * std::sin(1.0f), 1e-4f);
    }
}

TEST_F(HandlerObjects, SpriteCallbacksFadeFallAndStretch) {
    write_f32(ecd::drip_fall, 4.0f);
    write_f32(ecd::drip_scale, 1.5f);
    write_f32(ecd::drip_stretch, 0.25f);
    write_f32(0x800BE9A4, 0.5f);
    struct Drip {
        int16_t life;
        float y, width, height;
    };
    // The life selects the change. At 120 both sizes are multiplied by 1.5, at 100 nothing
    // changes, at 70 y drops by 4 * 0.5 = 2, and at 60 y drops as well and the half height grows
    // by 0.25. That growth is per call and not scaled by the frame time.
    for (const Drip& d : {Drip{70, 8, 10, 20}, Drip{100, 10, 10, 20}, Drip{120, 10, 15, 30}, Drip{60, 8, 10, 20.25f}}) {
        SCOPED_TRACE(d.life);
        game::store(rdram, object, se::life, d.life);
        write_f32(object + se::position + 4, 10);
        write_f32(object + 0x110, 0);
        game::store(rdram, object, se::half_width, 10.0f);
        game::store(rdram, object, se::half_height, 20.0f);
        EXPECT_EQ(call(game::sprite_drip_cb, object), 1);
        EXPECT_EQ(std::vector<float>({read_f32(object + se::position + 4), game::load(rdram, object, se::half_width),
                                      game::load(rdram, object, se::half_height)}),
                  std::vector<float>({d.y, d.width, d.height}));
    }

    // Below 32 the alpha is replaced by the life times 8, so 31 gives 248. At 32 it is left alone,
    // which the 77 stored beforehand makes visible.
    for (const auto& [life, alpha] : {std::pair{31, 248}, {32, 77}, {0, 0}}) {
        game::store(rdram, object, se::life, static_cast<int16_t>(life));
        game::store(rdram, object, se::alpha_level, uint8_t{77});
        call(game::sprite_fade_last32_cb, object);
        EXPECT_EQ(game::load(rdram, object, se::alpha_level), alpha) << life;
    }

    // The frame time is still 0.5 from above. Gravity first changes the vertical speed, 6 - 8 *
    // 0.5 = 2, and y then moves by the new speed, 2 + 2 * 0.5 = 3; moving first would give 5. The
    // value at +0x40 advances by its rate at +0x11C, 1 + 4 * 0.5 = 3.
    write_f32(ecd::ballistic_gravity, -8.0f);
    const float start[3] = {1, 2, 3}, velocity[3] = {2, 6, -4};
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(object + se::position + 4 * i, start[i]);
        write_f32(object + 0x110 + 4 * i, velocity[i]);
    }
    write_f32(object + 0x40, 1);
    write_f32(object + 0x11C, 4);
    call(game::sprite_ballistic_cb, object);
    EXPECT_EQ(read_f32(object + 0x114), 2.0f) << "gravity first";
    EXPECT_EQ(std::vector<float>({read_f32(object + 0x34), read_f32(object + 0x38), read_f32(object + 0x3C),
                                  read_f32(object + 0x40)}),
              std::vector<float>({2, 3, 1, 3}));

    struct Height {
        float y;
        int16_t life;
        int result, alpha;
    };
    // The height is cut to a whole number before it is multiplied by 4, so 50.9 gives 200 and not
    // 203, and a height of 100 is held to 255. A short life limits the alpha to life times 16,
    // here 5 * 16 = 80. Height 0 still answers 1, while a negative one answers 0 and leaves the
    // alpha at 9.
    for (const Height& h : {Height{100, 100, 1, 255}, Height{50.9f, 100, 1, 200}, Height{100, 5, 1, 80},
                            Height{0, 100, 1, 0}, Height{-0.5f, 100, 0, 9}}) {
        SCOPED_TRACE(h.y);
        write_f32(object + se::position + 4, h.y);
        write_f32(object + 0x124, 0);
        game::store(rdram, object, se::life, h.life);
        game::store(rdram, object, se::alpha_level, uint8_t{9});
        EXPECT_EQ(static_cast<int>(call(game::sprite_height_fade_cb, object)), h.result);
        EXPECT_EQ(game::load(rdram, object, se::alpha_level), h.alpha);
    }
}

// Each callback in a stand-in slot of the table its class update reads.
TEST_F(HandlerObjects, CallbacksAreReachedThroughTheirClassUpdates) {
    write_u32(0x800BE9E4, 3);
    namespace et = game::effect_template;
    const vaddr body = object + game::template_effect::body;
    // The number stored in the effect and the table slot must agree, here both 5, or the update
    // would not reach the routine being tried.
    const auto template_update = [&](vaddr routine) {
        write_u32(game::effect_data::effect_update_callbacks + 4 * 5, routine);
        game::store(rdram, body, et::update_callback, int8_t{5});
        game::store(rdram, body, et::expire_callback, int8_t{-1});
    };
    struct Case {
        const char* what;
        recomp_func_t* update;
        std::function<void()> arm;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"decal: alpha set over the last ticks", game::decal_update,
         [&] {
             write_u32(game::decal_data::motion_handlers + 4 * 3, game::fn::alpha_set_last_ticks.address);
             game::store(rdram, object, dc::active, 1u);
             game::store(rdram, object, dc::motion, uint8_t{3});
             // The handler has to see the life as stored here, since 31 * 8 = 248. Three ticks
             // later it would be 28 and give 224.
             game::store(rdram, object, dc::life, int16_t{31});
             game::store(rdram, object, dc::alpha_level, uint8_t{10});
         },
         [&] { EXPECT_EQ(game::load(rdram, object, dc::alpha_level), 248u); }},
        {"decal: fade over the last 64", game::decal_update,
         [&] {
             write_u32(game::decal_data::motion_handlers + 4 * 4, game::fn::decal_fade_last64_cb.address);
             game::store(rdram, object, dc::active, 1u);
             game::store(rdram, object, dc::motion, uint8_t{4});
             game::store(rdram, object, dc::life, int16_t{63});
             game::store(rdram, object, dc::alpha_level, uint8_t{99});
         },
         [&] { EXPECT_EQ(game::load(rdram, object, dc::alpha_level), 252u); }},
        {"sprite: fade over the last 32", game::sprite_effect_update,
         [&] {
             write_u32(game::sprite_data::motion_handlers + 4 * 6, game::fn::sprite_fade_last32_cb.address);
             game::store(rdram, object, se::active, 1u);
             game::store(rdram, object, se::motion, uint8_t{6});
             game::store(rdram, object, se::life, int16_t{31});
             game::store(rdram, object, se::alpha_level, uint8_t{77});
         },
         [&] { EXPECT_EQ(game::load(rdram, object, se::alpha_level), 248u); }},
        {"template effect: x and z damped", game::template_effect_update,
         [&] {
             template_update(game::fn::effect_damp_xz_hook.address);
             game::write_vec3(rdram, body + et::velocity, {2, 4, 8});
             // Kept per tick, so three ticks multiply by 0.5 * 0.5 * 0.5 = 0.125.
             write_f32(object + 0xA8, 0.5f);
         },
         [&] {
             EXPECT_EQ(game::read_vec3(rdram, body + et::velocity).x, 0.25f);
             EXPECT_EQ(game::read_vec3(rdram, body + et::velocity).y, 4.0f);
             EXPECT_EQ(game::read_vec3(rdram, body + et::velocity).z, 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases use one address under different layouts, so whatever the last case wrote is
        // cleared before the next one is armed.
        for (vaddr a = object; a < object + 0x140; a += 4) write_u32(a, 0);
        c.arm();
        call(c.update, object);
        c.check();
    }
}

TEST_F(HandlerObjects, DecalFadesArmAndRunDown) {
    // Two routines at separate addresses must behave alike: below 64 the alpha becomes life times
    // 4, 63 * 4 = 252, and at 64 it keeps its 99.
    for (vaddr routine : {0x150B961Cu, 0x150BA35Cu}) {
        for (const auto& [life, alpha] : {std::pair{63, 252}, {64, 99}}) {
            game::store(rdram, object, dc::life, static_cast<int16_t>(life));
            game::store(rdram, object, dc::alpha_level, uint8_t{99});
            call_address(routine, object);
            EXPECT_EQ(game::load(rdram, object, dc::alpha_level), alpha) << life;
        }
    }

    // Arming cuts the life from 300 to 50 and stores the fade's start, 50, at +0xB0 and its step
    // at +0xB2: 5, which is 255 / 50 rounded down. It also adds the lowest flag bit and turns the
    // byte at +0x80 into 6, but must leave the one at +0x81.
    game::store(rdram, object, dc::flags, 0x40u);
    game::store(rdram, object, dc::life, int16_t{300});
    game::store(rdram, object, dc::alpha_level, uint8_t{255});
    write_u8(object + 0x80, 2);
    write_u8(object + 0x81, 9);
    EXPECT_EQ(call(game::decal_fade_arm_cb, object), 1);
    EXPECT_EQ(game::load(rdram, object, dc::flags), 0x41u);
    EXPECT_EQ(std::vector<int>({game::load(rdram, object, dc::life), static_cast<int16_t>(read_u16(object + 0xB0)),
                                static_cast<int16_t>(read_u16(object + 0xB2)), read_u8(object + 0x80),
                                read_u8(object + 0x81)}),
              std::vector<int>({50, 50, 5, 6, 9}));
    std::vector<int> alphas;
    // Needs the start and step that the arming call left in the object. At life 50 the alpha stays
    // 255, as the ramp begins only below the start; from then on it is life times step, so 49 * 5
    // = 245.
    for (int16_t life = 50; life >= 47; life--) {
        game::store(rdram, object, dc::life, life);
        call(game::decal_fade_tail_cb, object);
        alphas.push_back(game::load(rdram, object, dc::alpha_level));
    }
    EXPECT_EQ(alphas, (std::vector<int>{255, 245, 240, 235}));
    game::store(rdram, object, dc::life, int16_t{40});
    call(game::decal_fade_tail_cb, object);
    EXPECT_EQ(game::load(rdram, object, dc::alpha_level), 200u);
    // Life 45 would give 45 * 5 = 225, above the 200 reached at life 40, so the lower value is
    // kept.
    game::store(rdram, object, dc::life, int16_t{45});
    call(game::decal_fade_tail_cb, object);
    EXPECT_EQ(game::load(rdram, object, dc::alpha_level), 200u) << "never raised";
}

} // namespace

namespace {

TEST_F(HandlerObjects, EffectHooksDampWobbleAndFade) {
    // A quarter of a cosine wave in 64 steps, from 1 down to 0, so a byte angle of 64 is a quarter
    // turn and 256 a full one.
    for (uint32_t i = 0; i <= 64; i++) {
        write_f32(0x8009A220 + 4 * i, static_cast<float>(std::cos(i * 3.14159265358979 / 128)));
    }
    write_u32(0x800BE9E4, 3);
    const auto velocity = [&] { return std::vector<float>{read_f32(object + 0x58), read_f32(object + 0x5C), read_f32(object + 0x60)}; };
    const auto set_velocity = [&] {
        write_f32(object + 0x58, 2);
        write_f32(object + 0x5C, 4);
        write_f32(object + 0x60, 8);
    };
    set_velocity();
    write_f32(object + 0xA8, 0.5f);
    EXPECT_EQ(call(game::effect_damp_xz_hook, object, 0u), 1);
    EXPECT_EQ(velocity(), (std::vector<float>{0.25f, 4, 1})) << "x and z by 0.125, y alone";

    set_velocity();
    // Two byte angles, each with a signed step per tick: 64 + 3 * 1 = 67, and 0 + 3 * -2 = -6,
    // which wraps to 250. The offsets are taken before the angles step, since 67 would no longer
    // give the full 2 at +0x4C. Unlike the hook above, this one damps y too, 4 * 0.125 = 0.5.
    write_u8(object + 0xA8, 64);
    write_u8(object + 0xA9, 0);
    write_u8(object + 0xAA, 1);
    write_u8(object + 0xAB, 0xFE);
    write_f32(object + 0xAC, 2);
    write_f32(object + 0xB0, 3);
    write_f32(object + 0xB4, 0.5f);
    EXPECT_EQ(call(game::effect_wobble_damp_hook, object, 0u), 1);
    EXPECT_NEAR(read_f32(object + 0x4C), 2.0f, 1e-6f);
    EXPECT_NEAR(read_f32(object + 0x54), 0.0f, 1e-6f);
    EXPECT_EQ(std::vector<int>({read_u8(object + 0xA8), read_u8(object + 0xA9)}), std::vector<int>({67, 250}));
    EXPECT_EQ(velocity(), (std::vector<float>{0.25f, 0.5f, 1}));

    for (const auto& [life, colour] : {std::pair{31, 248}, {32, 77}, {0, 0}}) {
        game::store(rdram, object, se::life, static_cast<int16_t>(life));
        write_u8(object + 0x28, 77);
        call(game::sprite_fade_out_hook, object);
        EXPECT_EQ(read_u8(object + 0x28), uint32_t(colour)) << life;
    }
}

// The x-and-z damping hook does its own per-tick steps: with the game's
// x-and-z damping routine replaced by one that does nothing (as a mod may),
// the hook still damps x and z once per tick and leaves y alone.
TEST_F(HandlerObjects, TheXzDampingHookDampsWithoutTheSharedRoutine) {
    neighbours.fake(game::fn::vec3_damp_xz_per_tick);
    write_f32(object + 0xA8, 0.75f);
    // 0.75 applied three times is 0.421875, which a float holds exactly, so the results can be
    // compared without a tolerance. With no ticks nothing is multiplied and the velocity comes
    // back unchanged.
    for (const auto& [ticks, kept] : {std::pair{3u, 0.421875f}, {0u, 1.0f}}) {
        SCOPED_TRACE(ticks);
        write_u32(0x800BE9E4, ticks);
        write_f32(object + 0x58, 6.0f);
        write_f32(object + 0x5C, -5.0f);
        write_f32(object + 0x60, 10.0f);
        EXPECT_EQ(call(game::effect_damp_xz_hook, object, 0u), 1);
        EXPECT_EQ((std::vector<float>{read_f32(object + 0x58), read_f32(object + 0x5C), read_f32(object + 0x60)}),
                  (std::vector<float>{6.0f * kept, -5.0f, 10.0f * kept}));
    }
    EXPECT_EQ(neighbours.count(game::fn::vec3_damp_xz_per_tick), 0u);
}

TEST_F(HandlerObjects, LastTicksSetTheAlphaAndSizesShrinkBy26) {
    // The comparison with 32 is signed and has no lower bound, so -1 counts as a last tick: -1 * 8
    // = -8, which reads as 248 in a byte.
    for (const auto& [life, before, after] : {std::tuple{31, 10, 248}, {32, 10, 10}, {-1, 0, 248}, {0, 99, 0}}) {
        game::store(rdram, object, dc::life, static_cast<int16_t>(life));
        game::store(rdram, object, dc::alpha_level, static_cast<uint8_t>(before));
        EXPECT_EQ(call(game::alpha_set_last_ticks, object), 1);
        EXPECT_EQ(game::load(rdram, object, dc::alpha_level), uint32_t(after)) << life;
    }

    // Each call takes 26 off both sizes and does not stop at zero, so 40 becomes 14 and then -12.
    // The third value survives the first call, as 14 and 74 are not below 10, and is cleared by
    // the second.
    write_u16(object + 0x34, 40);
    write_u16(object + 0x36, 100);
    write_u16(object + 0x38, 77);
    call(game::size_pair_shrink_26, object);
    EXPECT_EQ(std::vector<int>({int16_t(read_u16(object + 0x34)), int16_t(read_u16(object + 0x36)), read_u16(object + 0x38)}),
              std::vector<int>({14, 74, 77}));
    call(game::size_pair_shrink_26, object);
    EXPECT_EQ(std::vector<int>({int16_t(read_u16(object + 0x34)), int16_t(read_u16(object + 0x36)), read_u16(object + 0x38)}),
              std::vector<int>({-12, 48, 0}));
    // Either size below 10 clears the third, the second alone too.
    write_u16(object + 0x34, 100);
    write_u16(object + 0x36, 30);
    write_u16(object + 0x38, 77);
    call(game::size_pair_shrink_26, object);
    EXPECT_EQ(std::vector<int>({int16_t(read_u16(object + 0x34)), int16_t(read_u16(object + 0x36)), read_u16(object + 0x38)}),
              std::vector<int>({74, 4, 0}));
}

TEST_F(HandlerObjects, CappedFallRunsAsAHandlerObjectUpdate) {
    // Slot 7 matches the 7 given to spawn, which is how the object's update finds this routine.
    write_u32(game::simple_object_data::update_handlers + 4 * 7, 0x150AECCC);
    write_u32(0x800BE9E4, 2);
    const vaddr o = spawn(300, -1, 7, -1, 0, 0, 0x80);
    // This is added to the speed once per tick, so a frame of 2 ticks adds 0x200: nine frames make
    // 0x1200 and ten make 0x1400.
    write_u16(o + 0x94, 0x100);
    write_u16(o + 0x96, 0);
    write_u16(o + 0x9E, 1000);
    write_u16(o + 0xA4, 0);
    std::vector<int> speeds;
    for (int frame = 0; frame < 13; frame++) {
        call(game::simple_object_update, o);
        speeds.push_back(read_u16(o + 0x96));
    }
    EXPECT_EQ(speeds[8], 0x1200);
    EXPECT_EQ(speeds[9], 0x1400) << "capped after ten frames";
    EXPECT_EQ(speeds[12], 0x1400);
    // A frame's fall is its speed divided by 256, without a further factor for the ticks. The
    // first ten frames fall 2, 4 and so on up to 20, together 110, and the last three fall 20
    // each, leaving 830.
    EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x9E)), 1000 - 110 - 3 * 20);
    // Thirteen frames of 2 ticks would make 26, so the last step is cut short.
    EXPECT_EQ(read_u16(o + 0xA4), 25u) << "the age stops at 25";
    EXPECT_TRUE(listed(35, o));
}

} // namespace
