// The carried timer, the falling charge, the gauge, the roller, the floater,
// the carrier and the grabber.
#include "character_behaviours_fixture.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/block1/burst_set_piece.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/emitters/afterimages.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/context_actions.h"
#include "game/scripting/bot_board.h"
#include "game/spray_effects/splash_emitters.h"

namespace {

using game::vaddr;
using namespace test;
namespace data = game::block1_chars_data;

// The timer and charge behaviours run for real while the services they call are recorded fakes.
// Nothing is really removed, so a test can go on using a character after its end.
class Timers : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        neighbours.fake_all(game::fn::char_ground_align, game::fn::char_apply_gravity, game::fn::char_ground_probe,
                            game::fn::char_landing, game::fn::char_set_animation, game::fn::char_sync_animation,
                            game::fn::char_remove, game::fn::danger_sphere_add, game::fn::effect_class7_create,
                            game::fn::char_afterimage_start, game::fn::sound_play_character_once,
                            game::fn::sound_play_character_effect, game::fn::spawn_burst_set_piece,
                            game::fn::ring_step_spawn_callback, game::fn::char_step);
        // The spawn block is copied while the call is running, because the tests look at it after
        // the behaviour has returned. A call with a null block leaves the previous copy in place.
        neighbours.fake(game::fn::spawn_kind_at, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::spawn_kind_at);
            if (received.address("block") != 0) {
                for (uint32_t i = 0; i < 5; i++) spawn_record[i] = game::read_u32(r, received.address("block") + 4 * i);
            }
        });
        carried = live(6, 70);
        put_pos(carried, 10.0f, 20.0f, 30.0f);
        // This field is the countdown. An update takes 2 off it, so 100 reads 98 after one.
        put(carried, cr::held, 100u);
    }
    vaddr carried = 0;
    uint32_t spawn_record[5] = {};
};

// A carrier of class 5 cuts the countdown short although 100 is still left, and the spawn is kind
// 14 instead of the 11 of a timer that runs out.
CHARACTER_TEST(Timers, ACarrierOfClass5EndsTheTimerAtOnce) {
    const vaddr carrier = live(3, 20);
    put(carrier, cr::class_word, 5u);
    put(carrier, cr::action_hold, 9);
    put(carrier, cr::hit_immunity, 9);
    put(carrier, cr::life, 4);
    // Slot bytes hold the slot number plus one, with 0 for none: owner 4 is the carrier in slot 3,
    // and target 2 is the character in slot 1.
    put(carried, cr::owner, 4);
    put(carried, cr::target, 2);
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ(get(carried, cr::owner), 0);
    ASSERT_EQ(neighbours.count(game::fn::spawn_kind_at), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::spawn_kind_at)[0].u32("kind"), 14u);
    // The five words are the credited character's address, the x, y and z of the spawn, and the
    // carrier byte. That last word is 0 because the timer lets go of its carrier before it fills
    // the block.
    EXPECT_EQ(spawn_record[0], character(1));
    EXPECT_FLOAT_EQ(as_float(spawn_record[1]), 10.0f);
    EXPECT_FLOAT_EQ(as_float(spawn_record[3]), 30.0f);
    EXPECT_EQ(spawn_record[4], 0u) << "the carrier byte after the end";
    // The end also releases the carrier: its action hold and hit immunity are cleared and its life
    // drops from 4 to 1.
    EXPECT_EQ(get(carrier, cr::action_hold), 0);
    EXPECT_EQ(get(carrier, cr::hit_immunity), 0);
    EXPECT_EQ(get(carrier, cr::life), 1);
    const auto sync = neighbours.last(game::fn::char_sync_animation);
    EXPECT_EQ((std::vector<vaddr>{sync.address("adjusted"), sync.address("followed")}), (std::vector<vaddr>{carried, carrier}))
        << "the carried character follows its carrier's animation";
    // The spawn has to come before the removal, since it takes its position from the character
    // being removed.
    const std::vector<vaddr> want = {game::fn::spawn_kind_at.address, game::fn::char_remove.address};
    EXPECT_EQ(order_of({game::fn::spawn_kind_at.address, game::fn::char_remove.address}), want);
}

// Three updates of one timer: carried with time left, carried as the time runs out, and let go
// outside a multiplayer room. The recorded calls add up over all three, hence the growing indexes
// and counts.
CHARACTER_TEST(Timers, SlotNumber0NamesNoCharacterAndTheTimerRunsInAMultiplayerRoom) {
    const vaddr carrier = live(3, 20);
    put(carried, cr::owner, 4);
    put(carried, cr::target, 0);
    // The pending carrier byte matches the owner, so the later update with owner 0 sees a carrier
    // that has just let go.
    put(carried, cr::target_slot, 4);
    write_u8(data::multiplayer_room, 1);
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ(get(carried, cr::held), 98u);
    const auto sphere = neighbours.calls_to(game::fn::danger_sphere_add);
    ASSERT_EQ(sphere.size(), 1u);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(sphere[0].f32("radius"))), 900.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation)[0].u32("id"), 1u);
    // The carried animation depends on what the carrier is playing: with 0x1FB the timer takes
    // animation 3 instead of 1.
    put(carrier, cr::anim_id, 0x1FB);
    // With 2 left, one step of 2 brings the countdown to 0, and the timer ends in this same
    // update.
    put(carried, cr::held, 2u);
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_set_animation)[1].u32("id"), 3u);
    ASSERT_EQ(neighbours.count(game::fn::spawn_kind_at), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::spawn_kind_at)[0].u32("kind"), 11u);
    EXPECT_EQ(spawn_record[0], 0u) << "slot byte 0: no owner record";
    // Let go outside a multiplayer room: the first free update ends it.
    put(carried, cr::owner, 0);
    // There is time left again, so the second spawn can't come from the countdown. It comes from
    // being let go with the room flag off.
    put(carried, cr::held, 50u);
    put_pos(carried, 1.0f, 2.0f, 3.0f);
    write_u8(data::multiplayer_room, 0);
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ(get(carried, cr::target_slot), 0) << "the pending carrier is dropped";
    EXPECT_EQ(get(carried, cr::prev_pos[0]), 0.0f) << "no owner position to copy";
    EXPECT_EQ(neighbours.count(game::fn::spawn_kind_at), 2u);
}

// Let go by its last carrier: the position of the character its slot byte
// names becomes the previous one; the movement services get the previous
// and floor heights; on the floor the forward speed halves.
CHARACTER_TEST(Timers, LetGoTakesTheOwnersPlaceAndMovesOnTheFloor) {
    // The position has three different fractional values, so a swapped axis or a rounded copy
    // would show.
    const vaddr owner = live(2, 20);
    put_pos(owner, -40.5f, 61.25f, 17.75f);
    put(carried, cr::target, 3);  // slot 2
    // A pending carrier of 4 with owner 0 marks the first update after the release. The update
    // resets the byte to 0.
    put(carried, cr::target_slot, 4);
    put(carried, cr::owner, 0);
    put(carried, cr::floor_y, -12.5f);
    put(carried, cr::floor_dist, 0.0f);
    put(carried, cr::speed, 7.0f);
    write_u8(data::cutscene_flag, 1);  // the timer keeps running without a carrier
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ((std::array<float, 3>{get(carried, cr::prev_pos[0]), get(carried, cr::prev_pos[1]),
                                    get(carried, cr::prev_pos[2])}),
              (std::array<float, 3>{-40.5f, 61.25f, 17.75f}));
    EXPECT_EQ(get(carried, cr::target_slot), 0);
    // The probe is given 61.25, the owner's height, so the copy into the previous position has to
    // be made before the ground probe.
    EXPECT_EQ(neighbours.last(game::fn::char_ground_probe).f32("previous_height"), 61.25f);
    EXPECT_EQ(neighbours.last(game::fn::char_landing).f32("floor_height"), -12.5f);
    // On the floor, at distance 0, the speed is halved once per update: 7.0 becomes 3.5.
    EXPECT_EQ(get(carried, cr::speed), 3.5f);
    EXPECT_EQ(get(carried, cr::flags) & 0x04000000u, 0x04000000u);
    EXPECT_EQ(neighbours.last(game::fn::char_set_animation).u32("id"), 0u) << "no carrier";
    EXPECT_EQ(get(carried, cr::held), 98u);
    // Half a unit above the floor is already in the air, so the second update leaves 3.5 alone.
    put(carried, cr::floor_dist, 0.5f);
    call(game::linked_timer_char_behaviour, carried);
    EXPECT_EQ(get(carried, cr::speed), 3.5f) << "off the floor the speed stays";
}

// The charge's per-update state: the falling sound once, shortly before it
// lands; the facing from its yaw; the spin and its decay; the launch bytes;
// the no-landing flag cleared from the 11th update; the per-frame flash of
// class 20.
CHARACTER_TEST(Timers, TheChargeWhistlesSpinsAndFacesItsYaw) {
    const game::RecordField<float> spin{0x148};  // the spin speed
    // Decay by three quarters gives values that floats hold exactly (70, 52.5, 39.375), so the
    // sums can be compared for equality.
    write_f32(data::charge_spin_decay, 0.75f);
    const vaddr c = live(8, 71);
    // Class 20 turns on the small flash of every update. The launch flash is larger and is
    // recorded after it in the same call list.
    put(c, cr::class_word, 20u);
    put_pos(c, 10.5f, 20.0f, -30.5f);
    put(c, cr::yaw, 0x3000);
    put(c, cr::speed_y, -4.0f);
    put(c, cr::floor_dist, 90.0f);  // 90 >= 20 x 4: no sound yet
    call(game::falling_charge_behaviour, c);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_once), 0u);
    // The flash position is cut to whole numbers towards zero, 10.5 to 10 and -30.5 to -30, and
    // its height is 30 above the character's 20.
    const auto flash = neighbours.calls_to(game::fn::effect_class7_create).at(0);
    EXPECT_EQ(flash.words({"x", "y", "z", "vertical_base", "vertical_range", "horizontal_base", "horizontal_range",
                           "per_frame", "lifetime"}),
              (std::vector<uint32_t>{10, 50, static_cast<uint32_t>(-30), 2000, 1000, 400, 200, 1, 1}));
    EXPECT_EQ(get(c, cr::attack_no), 1);
    EXPECT_EQ(get(c, cr::attack_timer), 500.0f);
    EXPECT_EQ(get(c, cr::hit_immunity), 255);
    // The yaw is a 16-bit angle with a full turn of 65536. A quarter turn is added before the
    // change to degrees: 0x7000 gives 157.5.
    EXPECT_EQ(get(c, cr::facing), static_cast<float>(0x3000 + 0x4000) * 360.0f / 65536.0f);
    // The first update starts the spin at 70, adds it to the pitch and then decays it, so the
    // pitch moves by the undecayed value.
    EXPECT_EQ(get(c, cr::pitch), 70.0f);
    EXPECT_EQ(get(c, spin), 52.5f) << "70 x 0.75";

    put(c, cr::floor_dist, 70.0f);  // 70 < 80: the sound, once
    put(c, cr::yaw, 0xF000);        // the sum is not wrapped
    for (int i = 0; i < 2; i++) call(game::falling_charge_behaviour, c);
    // Two updates below the threshold still give one sound, so the charge must remember that it
    // has played it.
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_character_once).size(), 1u);
    EXPECT_EQ(neighbours.last(game::fn::sound_play_character_once).words({"id", "character", "volume", "near", "far"}),
              (std::vector<uint32_t>{146, c, 32000, 200, 2500}));
    // 0xF000 + 0x4000 is 0x13000, which gives 427.5 degrees. Wrapping the sum to 16 bits would
    // give 67.5 instead.
    EXPECT_EQ(get(c, cr::facing), static_cast<float>(0xF000 + 0x4000) * 360.0f / 65536.0f);
    EXPECT_EQ(get(c, cr::pitch), 70.0f + 52.5f + 39.375f);
    EXPECT_EQ(get(c, cr::flags) & 0x8000u, 0x8000u) << "3 updates: the floor is not yet probed";
    // This field counts the charge's updates. Setting it to 9 makes the next call the 10th, so
    // both sides of the limit are tested without running them all.
    put(c, cr::landing_stance, 9);
    call(game::falling_charge_behaviour, c);
    EXPECT_EQ(get(c, cr::flags) & 0x8000u, 0x8000u) << "the 10th update";
    call(game::falling_charge_behaviour, c);
    EXPECT_EQ(get(c, cr::flags) & 0x01008000u, 0x01000000u) << "cleared from the 11th, bit 24 kept";
}

// A landing counts from the 21st update, and only with floor distance and draw offset both 0. A
// hit or a life of 0 sets the charge off at once, even at height 50.
CHARACTER_TEST(Timers, TheChargeExplodesOnItsFirstLandedUpdateFromThe21stAndAtOnceWhenHit) {
    write_f32(data::charge_spin_decay, 0.5f);
    struct Case {
        const char* what;
        uint8_t counter;
        float height;
        int16_t sink;
        uint8_t hit, life;
        bool explodes;
    } cases[] = {
        {"landed on the 20th", 19, 0.0f, 0, 0, 6, false},
        {"landed on the 21st", 20, 0.0f, 0, 0, 6, true},
        {"in the air on the 30th", 29, 5.0f, 0, 0, 6, false},
        {"landed but sunk", 25, 0.0f, 3, 0, 6, false},
        {"hit on the 4th", 3, 50.0f, 0, 1, 6, true},
        {"out of life", 3, 50.0f, 0, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        const vaddr c = live(8, 71);
        // The count goes up before it is tested: 19 becomes 20 and is too early, 20 becomes 21 and
        // explodes.
        put(c, cr::landing_stance, k.counter);
        put(c, cr::floor_dist, k.height);
        put(c, cr::draw_offset, k.sink);
        put(c, cr::catch_timer, k.hit);
        put(c, cr::life, k.life);
        call(game::falling_charge_behaviour, c);
        EXPECT_EQ(get(c, cr::landing_stance), k.counter + 1);
        EXPECT_EQ(neighbours.count(game::fn::spawn_burst_set_piece), k.explodes ? 1u : 0u);
        // The removal goes with the explosion. A charge that doesn't explode must stay alive for
        // its next update.
        EXPECT_EQ(neighbours.count(game::fn::char_remove), k.explodes ? 1u : 0u);
        if (k.explodes) {
            EXPECT_EQ(neighbours.last(game::fn::sound_play_character_once).words({"id", "character", "volume", "near", "far"}),
                      (std::vector<uint32_t>{147, c, 32000, 200, 2500}));
        }
    }
}

// The first charge has 0 in its held word and gets the full launch. The second has 5 there and
// starts an after-image instead of the spawn.
CHARACTER_TEST(Timers, TheLaunchFlashesRingsAndSpawnsUnlessItLeavesAnAfterImage) {
    write_f32(data::charge_spin_decay, 0.5f);
    const vaddr c = live(8, 71);
    put(c, cr::class_word, 20u);
    put_pos(c, 10.5f, 20.0f, -30.5f);
    put(c, cr::floor_dist, 50.0f);
    call(game::falling_charge_behaviour, c);
    const auto flash = neighbours.calls_to(game::fn::effect_class7_create);
    ASSERT_EQ(flash.size(), 2u) << "the per-frame flash, then the launch flash";
    EXPECT_EQ(flash[1].u32("x"), 10u);
    EXPECT_EQ(flash[1].u32("y"), 50u);
    EXPECT_EQ(flash[1].u32("z"), static_cast<uint32_t>(-30));
    EXPECT_EQ(flash[1].words({"vertical_base", "vertical_range", "horizontal_base", "horizontal_range"}),
              (std::vector<uint32_t>{2200, 1280, 800, 700}));
    EXPECT_EQ(flash[1].u32("per_frame"), 20u);
    EXPECT_EQ(flash[1].words({"preset", "variant", "end_size", "size", "lifetime", "tag", "group"}),
              (std::vector<uint32_t>{47, 1, 3072, 3072, 1, 255, 0}));
    const auto ring = neighbours.calls_to(game::fn::ring_step_spawn_callback);
    // Unlike the flash, the ring keeps the fractions of the position, 10.5 and -30.5.
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ((std::vector<float>{ring[0].f32("x"), ring[0].f32("y"), ring[0].f32("z"), ring[0].f32("radius")}),
              (std::vector<float>{10.5f, 50.0f, -30.5f, 80.0f}))
        << "the ring 30 above the character";
    EXPECT_EQ(ring[0].u32("step"), 3u);
    EXPECT_EQ(ring[0].u32("count"), 25u);
    EXPECT_EQ(ring[0].u32("kind"), 2u);
    EXPECT_EQ(ring[0].u32("callback_byte"), 255u);
    EXPECT_EQ(neighbours.calls_to(game::fn::spawn_kind_at)[0].u32("kind"), 6u);
    ASSERT_EQ(neighbours.count(game::fn::sound_play_character_effect), 1u);
    const auto sound = neighbours.calls_to(game::fn::sound_play_character_effect)[0];
    EXPECT_EQ(sound.words({"id", "volume", "near", "far"}), (std::vector<uint32_t>{425, 32767, 1000, 2000}));
    EXPECT_EQ(sound.address("character"), c);
    // The launch sets bits 15 and 24 together. Bit 15 is the one that holds off the landing and is
    // dropped later.
    EXPECT_EQ(get(c, cr::flags) & 0x01008000u, 0x01008000u);
    EXPECT_FLOAT_EQ(get(c, cr::pitch), 70.0f);

    const vaddr d = live(9, 71);
    put(d, cr::held, 5u);
    put(d, cr::floor_dist, 50.0f);
    call(game::falling_charge_behaviour, d);
    EXPECT_EQ(neighbours.count(game::fn::char_afterimage_start), 1u);
    // The calls of the first charge are still on record, so a count of 1 means that the second
    // charge added none.
    EXPECT_EQ(neighbours.count(game::fn::spawn_kind_at), 1u) << "no second spawn";
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_effect), 2u) << "the launch sound still plays";
}

// The horizontal offset grows from 2 with the part used up: half of 100 gone gives 252, nothing
// gone gives 2. A total of 0 also gives 2, so no division by the total may take place.
CHARACTER_TEST(Timers, TheGaugeShowsTheUsedUpPartAndAZeroTotalShowsFull) {
    struct Case {
        uint32_t left, total, previous;
        uint32_t s, t, kept;
    } cases[] = {{7, 0, 0, 2, 2, 0}, {50, 100, 100, 252, 2 - 100 + 128, 84}, {100, 100, 1, 2, 1, 0}};
    const vaddr dl = 0x80330000;
    for (const Case& k : cases) {
        const vaddr c = live(5, 137);
        put(c, cr::held, k.left);
        put(c, cr::tether, k.total);
        put(c, cr::type_word, k.previous);
        // The routine writes one command of two words and returns the list pointer moved on by
        // those 8 bytes.
        EXPECT_EQ(U32(call(game::char_timer_gauge_scroll, dl, c)), dl + 8);
        // The command word holds the horizontal offset from bit 12 up and the vertical one in the
        // low bits. The second word is the same in every case.
        EXPECT_EQ(read_u32(dl), 0xF2000000u | k.s << 12 | k.t) << k.left << "/" << k.total;
        EXPECT_EQ(read_u32(dl + 4), 0x041FE03Eu);
        EXPECT_EQ(get(c, cr::type_word), k.kept);
    }
}

// Runs the roller behaviour with its movement and sound services faked. The tuning values are
// written here, so the expected speeds and volumes follow from numbers in this class.
class Rollers : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_f32(data::roller_speed_limit_37, 0.3f);
        write_f32(data::roller_air_decay, 0.9f);
        write_f32(data::roller_sound_start, 1.0f);
        write_f32(data::roller_sound_scale, 1000.0f);
        write_f32(data::roller_sound_floor, 0.5f);
        // The measured velocity is the move times this factor: not 1, so a
        // move taken for a velocity shows.
        write_f32(game::character_frame::frame_time_inverse, 1.25f);
        neighbours.fake_all(game::fn::char_move_speed_update, game::fn::char_run_move, game::fn::char_follow_owner,
                            game::fn::char_step, game::fn::char_turn_towards, game::fn::char_steer_towards_yaw,
                            game::fn::sound_stop_character_voice, game::fn::sound_set_character_voice_param,
                            game::fn::char_voice_cue_300_1800, game::fn::char_effect_cue_300_1800);
        // The fake answers through r2, the register of integer return values, with the member that
        // a test can change between calls.
        neighbours.fake(game::fn::sound_character_voice_active,
                        [this](uint8_t*, recomp_context* c) { c->r2 = playing; });
    }
    // The roller measures its motion as position minus previous position, so placing it dx and dz
    // away from 100, 100 stands for a move of exactly that much.
    vaddr roller(uint8_t type, float dx, float dz) {
        const vaddr c = live(4, type);
        put(c, cr::prev_pos[0], 100.0f);
        put(c, cr::prev_pos[2], 100.0f);
        put_pos(c, 100.0f + dx, 0.0f, 100.0f + dz);
        return c;
    }
    // By default the rolling sound counts as already playing, so an update adjusts or stops it
    // rather than starting it.
    uint32_t playing = 1;
};

// The roller has moved by 30, 40, which would give a free one a new direction and speed. With a
// back link it keeps the old direction, takes target speed 0 and follows its owner, yet its
// velocity is still measured.
CHARACTER_TEST(Rollers, ALinkedRollerKeepsItsDirectionAtSpeed0AndItsSoundStops) {
    const vaddr c = roller(12, 30.0f, 40.0f);
    put(c, cr::link_back, 101);
    put(c, cr::heading_target, 0x1234);
    put(c, cr::speed_target, 9.0f);
    call(game::rolling_char_behaviour, c);
    EXPECT_EQ(get(c, cr::heading_target), 0x1234);
    EXPECT_EQ(get(c, cr::speed_target), 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_follow_owner), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_character_voice), 2u);
    EXPECT_EQ(neighbours.count(game::fn::sound_set_character_voice_param), 0u);
    EXPECT_FLOAT_EQ(get(c, cr::pitch_rate), 37.5f) << "30 x 1.25";
    EXPECT_FLOAT_EQ(get(c, game::RecordField<float>{0x148}), 50.0f) << "40 x 1.25";
}

// The parameter is the rolling speed times 1000: a move of 5 gives 5 x 1.25 x 2 = 12.5, so 12500.
// A move of 14 would give 35000 and is capped. Type 37 halves after the cap, so a move of 20 gives
// 14000 and not 25000.
CHARACTER_TEST(Rollers, TheSoundParameterCapsAt28000AndHalvesForType37) {
    struct Case {
        uint8_t type;
        float moved;
        uint32_t param;
    } cases[] = {{12, 5.0f, 12500}, {12, 14.0f, 28000}, {12, 20.0f, 28000}, {37, 20.0f, 14000}, {37, 5.0f, 6250}};
    for (const Case& k : cases) {
        neighbours.clear_calls();
        const vaddr c = roller(k.type, k.moved, 0.0f);
        put(c, cr::scale_x, 1.5f);
        call(game::rolling_char_behaviour, c);
        // Rolling at twice the measured speed (the move x 1.25).
        EXPECT_FLOAT_EQ(get(c, cr::speed_target), 2.5f * k.moved);
        // Steered at the rolling speed, by (2 - scale 1.5) x 0.5 x 0.75.
        const auto steer = neighbours.calls_to(game::fn::char_steer_towards_yaw).at(0);
        EXPECT_EQ((std::vector<float>{steer.f32("rate"), steer.f32("amount")}), (std::vector<float>{2.5f * k.moved, 0.1875f}));
        // Towards a stop, speeding up by 2 and braking by 0.25 or type 37's own.
        const auto speed = neighbours.calls_to(game::fn::char_move_speed_update).at(0);
        EXPECT_EQ((std::vector<float>{speed.f32("target"), speed.f32("acceleration"), speed.f32("brake")}),
                  (std::vector<float>{0.0f, 2.0f, k.type == 37 ? 0.3f : 0.25f}));
        const auto set = neighbours.calls_to(game::fn::sound_set_character_voice_param);
        ASSERT_EQ(set.size(), 1u);
        EXPECT_EQ(set[0].u32("volume"), k.param) << int{k.type} << " " << k.moved;
    }
    // With no voice active the roller plays the starting cue. The word for that cue goes through a
    // global and not through an argument.
    playing = 0;
    neighbours.clear_calls();
    call(game::rolling_char_behaviour, roller(172, 5.0f, 0.0f));
    EXPECT_EQ(neighbours.count(game::fn::char_voice_cue_300_1800), 1u) << "a silent roller starts its sound";
    EXPECT_EQ(read_u32(data::current_command_word), 0x630u);
}

CHARACTER_TEST(Rollers, AnImpactPlaysTheCueOnThePlayersChannelAndStopsTheRoller) {
    const vaddr c = roller(12, 3.0f, 4.0f);
    // Bit 2 of the event bits is the impact. The bits move up one place during the update, so 4
    // reads 8 afterwards.
    put(c, cr::turn_step_state, 4);
    put(c, cr::speed, 9.0f);
    uint32_t cue_word = 0;
    vaddr cue_character = 0;
    // The command word and the current character are captured inside the call, because the
    // behaviour puts the current character back to the roller once the cue has played.
    neighbours.fake(game::fn::char_effect_cue_300_1800, [&](uint8_t* r, recomp_context*) {
        cue_word = game::read_u32(r, data::current_command_word);
        cue_character = game::read_u32(r, game::character_data::current_character);
    });
    write_u32(game::character_data::current_character, c);
    call(game::rolling_char_behaviour, c);
    EXPECT_EQ(cue_word, 0xFF020133u);
    EXPECT_EQ(cue_character, character(0));
    EXPECT_EQ(read_u32(game::character_data::current_character), c);
    EXPECT_EQ(get(c, cr::speed), 0.0f);
    // The impact turns the measured velocity into the knock velocity, 3 x 1.25 and 4 x 1.25, while
    // the roller's own speed goes to 0.
    EXPECT_FLOAT_EQ(get(c, cr::knock_vel[0]), 3.75f) << "the measured velocity, not the move";
    EXPECT_FLOAT_EQ(get(c, cr::knock_vel[1]), 5.0f);
    EXPECT_EQ(get(c, cr::turn_step_state), 8);
}

// Type 37 pulls its pushed velocity towards 0 and keeps its height while bit
// 0 of the event bits is set; in the air a roll only decays.
CHARACTER_TEST(Rollers, ThePushedTypeKeepsItsHeightAndARollInTheAirDecays) {
    neighbours.fake(game::fn::move_towards_xz);
    const vaddr c = roller(37, 0.0f, 0.0f);
    put_pos(c, 100.0f, 57.8f, 100.0f);
    // Bit 0 is set for this update. The shift makes the value 6, so the second call finds it clear
    // and must not take the new height.
    put(c, cr::turn_step_state, 3);
    put(c, cr::type_value, 99);
    put(c, cr::floor_dist, 40.0f);
    put(c, cr::speed_target, 20.0f);
    call(game::rolling_char_behaviour, c);
    const auto pull = neighbours.last(game::fn::move_towards_xz);
    EXPECT_EQ((std::vector<float>{pull.f32("x"), pull.f32("z"), pull.f32("speed")}), (std::vector<float>{0.0f, 0.0f, 0.15f}));
    // The service gets the addresses of the two velocity components and changes them in place. The
    // target it is given is 0, 0.
    EXPECT_EQ((std::vector<vaddr>{pull.address("px"), pull.address("pz")}), (std::vector<vaddr>{c + 0x164, c + 0x168}));
    // The height is kept as a whole number, so 57.8 is stored as 57.
    EXPECT_EQ(get(c, cr::fixed_floor), 57);
    EXPECT_EQ(get(c, cr::type_value), 0);
    EXPECT_EQ(get(c, cr::speed_target), 20.0f * read_f32(data::roller_air_decay));
    put_pos(c, 100.0f, 80.5f, 100.0f);  // bit 0 now clear (3 << 1)
    call(game::rolling_char_behaviour, c);
    EXPECT_EQ(get(c, cr::fixed_floor), 57);
}

// Rolling backwards counts as rolling along the same line, so the roller never has to turn by more
// than a quarter turn.
CHARACTER_TEST(Rollers, TheRollerTurnsToTheNearerOfItsTravelDirectionAndItsOpposite) {
    const vaddr c = roller(12, 0.0f, 0.0f);  // not moved: the old direction stays
    put(c, cr::heading_target, 0x2000);
    // The two choices are 0x2000 and, half a turn on, 0xA000. From 0x1000 the first is nearer and
    // from 0xB000 the second. Yaw 0x6000 lies exactly 0x4000 from both, and the tie goes to the
    // opposite direction.
    for (const auto& [yaw, target] : {std::pair<uint16_t, uint32_t>{0x2000, 0x2000}, {0x1000, 0x2000}, {0x6000, 0xA000}, {0xA000, 0xA000}, {0xB000, 0xA000}}) {
        neighbours.clear_calls();
        put(c, cr::yaw, yaw);
        call(game::rolling_char_behaviour, c);
        const auto turn = neighbours.calls_to(game::fn::char_turn_towards);
        ASSERT_EQ(turn.size(), 1u);
        EXPECT_EQ(turn[0].u32("rate"), 2u);
        EXPECT_EQ(turn[0].u32("target"), target) << yaw;
    }
}

// Runs the floating characters in slot 4 over a small hand-made path table. Movement is faked, so
// a test decides how far the heading turns during an update.
class Floaters : public CharacterBehaviourFixture {
protected:
    static constexpr vaddr paths = 0x80311000, rec = 0x80312000;
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        // The room's path pointer leads to a table of record addresses. Entry 1 is the record that
        // a floater with placement 1 uses, and its halfword at offset 2 is the height handed to
        // the clamp.
        write_u32(data::room_paths, paths);
        write_u32(paths + 4, rec);
        write_u16(rec + 2, 400);
        write_f32(data::float_gravity_below, -2.0f);
        write_f32(data::float_bank_blend, 1.0f);
        neighbours.fake_all(game::fn::char_clamp_motion, game::fn::char_step, game::fn::char_check_dead,
                            game::fn::scene_char_place);
        // The behaviour compares the heading before and after the movement, so the fake has to
        // change it in the middle of the update for a turn to be seen.
        neighbours.fake(game::fn::char_run_move,
                        [this](uint8_t*, recomp_context*) { put(character(4), cr::heading, heading_after); });
    }
    uint16_t heading_after = 0;
};

// A turn of 0x100 adds 6 to a bank of -2 and gives 4, but only 5 to a bank of 1, because the
// result stops at 6. A turn the other way stops at -6.
CHARACTER_TEST(Floaters, ABankTargetFollowsTheTurnAndNeverLeavesSix) {
    struct Case {
        uint16_t turn;
        float bank, lean;
    } cases[] = {{0x100, 1.0f, 1.0f + 5.0f}, {0x100, -2.0f, -2.0f + 6.0f}, {0x1000, 0.0f, 6.0f}, {static_cast<uint16_t>(-0x1000), 0.0f, -6.0f}};
    for (const Case& k : cases) {
        const vaddr c = live(4, 90);
        put(c, cr::placement, 1);
        put(c, cr::heading, 0x8000);
        // A positive turn lowers the heading. The cast wraps the result to 16 bits, as the angle
        // does.
        heading_after = static_cast<uint16_t>(0x8000 - k.turn);
        put(c, cr::lean_angle, k.bank);
        // Slot 4 serves every case, so this field is cleared each time. Other character types use
        // the same offset for other things, such as the charge's spin speed.
        put(c, game::RecordField<float>{0x148}, 0.0f);
        call(game::char_float_behaviour, c);
        EXPECT_FLOAT_EQ(get(c, cr::lean_angle), k.lean) << k.turn << " " << k.bank;
    }
    const auto clamp = neighbours.calls_to(game::fn::char_clamp_motion)[0];
    // The upper height is the 400 of the path record, which shows that the placement number found
    // its way through the table.
    EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp.f32("high"))), 400.0f);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp.f32("gravity_above"))), 1.0f);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp.f32("gravity_below"))), -2.0f);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp.f32("highest"))), 12.0f);
    EXPECT_FLOAT_EQ(as_float(game::float_bits(clamp.f32("lowest"))), -16.0f);
}

// The first update hangs the load 170 below the carrier, 500 - 170 = 330. The second places the
// carrier 170 above the load, so the two swap which one follows the other.
CHARACTER_TEST(Floaters, TheCarrierHangsItsLoadOrRidesAboveItAndFacesThePlayer) {
    neighbours.fake_all(game::fn::char_apply_gravity);
    // A constant sine makes the swing predictable: the load's pitch of 3 is the 0.5 given here
    // times 6.
    neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    write_f32(data::carrier_swing_rate, 1.0f);
    write_f32(data::carrier_ride_gravity, -1.5f);
    write_u8(game::character_data::current_slot, 4);
    const vaddr k = live(4, 91), p = live(9, 92);
    put(p, cr::class_word, 10u);
    put_pos(k, 100.0f, 500.0f, 100.0f);
    put_pos(p, 0.0f, 0.0f, 0.0f);
    put_pos(character(0), 100.0f, 0.0f, 0.0f);
    put(p, cr::speed, 9.0f);
    call(game::char_carrier_behaviour, k);
    EXPECT_FLOAT_EQ(get(p, cr::pos[1]), 330.0f);
    EXPECT_FLOAT_EQ(get(p, cr::pitch), 3.0f);
    // A link is stored as 100 plus the slot number, so 104 names the carrier in slot 4.
    EXPECT_EQ(get(p, cr::link), 104);
    EXPECT_EQ(get(p, cr::yaw), 0x100);
    EXPECT_EQ(get(k, cr::ground_frames), 1);
    EXPECT_EQ(get(p, cr::speed), 0.0f);
    // The expected yaw comes from the real angle routine, with its arguments in the float
    // registers f12 and f14. They are carrier minus player: 100 - 100 = 0 in x and 100 - 0 = 100
    // in z.
    ctx.f12.fl = 0.0f, ctx.f14.fl = 100.0f;
    EXPECT_EQ(get(k, cr::yaw), static_cast<uint16_t>(call(game::yaw16_from_delta))) << "it faces the player";

    // State 2 in this byte, with the timer at 53, selects riding. The carrier then gets its own
    // gravity value and its ground frame count returns to 0.
    put(k, game::RecordField<uint8_t>{0x1E5}, 2);
    put(k, cr::move_timer, 53);
    call(game::char_carrier_behaviour, k);
    EXPECT_FLOAT_EQ(get(k, cr::pos[1]), get(p, cr::pos[1]) + 170.0f);
    EXPECT_FLOAT_EQ(get(k, cr::gravity), -1.5f);
    EXPECT_EQ(get(k, cr::ground_frames), 0);
}

// Runs a grabber of type 35 in slot 10. The catching and reaction services are faked, so the tests
// see whom it chooses and with which arguments.
class Grabbers : public CharacterBehaviourFixture {
protected:
    void SetUp() override {
        CharacterBehaviourFixture::SetUp();
        write_f32(data::grabber_yaw_scale, 2.0f);
        neighbours.fake_all(game::fn::char_update_driven, game::fn::char_catch_target, game::fn::char_owner_react,
                            game::fn::char_nth_child);
        grabber = live(10, 35);
    }
    vaddr grabber = 0;
};

// Link 101 ties the grabber to the player in slot 1, whose aim drives it. The yaw is scaled by the
// 2.0 set above, so 1000 becomes 2000 in both yaw and heading.
CHARACTER_TEST(Grabbers, AnAimingHeldPlayerTurnsAndPitchesTheGrabber) {
    const vaddr h = live(1, 1, true);
    put(grabber, cr::link, 101);
    write_u8(state_of(1) + ps::aim_requested, 1);
    write_f32(state_of(1) + ps::aim_yaw, 1000.0f);
    // The pitch is stored in tenths of a degree. Above 180 it becomes negative: (190 - 360) x 10 =
    // -1700, while 180 itself stays 1800. The cast to signed is needed because the field is an
    // unsigned word.
    for (const auto& [pitch, stored] : {std::pair{190.0f, -1700}, {180.0f, 1800}, {10.5f, 105}}) {
        write_f32(state_of(1) + ps::aim_pitch, pitch);
        call(game::grabber_behaviour_update, grabber);
        EXPECT_EQ(static_cast<int32_t>(get(grabber, cr::held)), stored) << pitch;
        EXPECT_EQ(get(grabber, cr::tether), 1u);
        EXPECT_EQ(get(grabber, cr::yaw), 2000);
        EXPECT_EQ(get(grabber, cr::heading), 2000);
        EXPECT_EQ(get(grabber, cr::draw_flags) & 0x20, 0x20);
    }
    write_u8(state_of(1) + ps::aim_requested, 0);
    // A yaw of 7 that survives the update shows that the grabber is no longer steered once the
    // player stops aiming.
    put(grabber, cr::yaw, 7);
    call(game::grabber_behaviour_update, grabber);
    // The decay takes off an eighth, rounded down, of the 105 left by the last row: 105 - 13 = 92.
    EXPECT_EQ(static_cast<int32_t>(get(grabber, cr::held)), 105 - (105 >> 3)) << "the pitch value decays";
    EXPECT_EQ(get(grabber, cr::tether), 0u);
    EXPECT_EQ(get(grabber, cr::yaw), 7);
    (void)h;
}

CHARACTER_TEST(Grabbers, TheLowestFreeUnclaimedSlotWinsAndSlotsFrom25AreNeverScanned) {
    for (uint32_t s : {3u, 5u, 25u}) live(s, 1, true);
    // Slot 25 gets a player state and a touch bit, so it would qualify as a target if the scan
    // reached it.
    put(character(25), cr::player_state, state_of(25));
    put(grabber, cr::default_key, 10);
    struct Case {
        const char* what;
        uint32_t mask;
        uint16_t claimed;
        uint32_t target;
    } cases[] = {
        {"two free players", (1u << 3) | (1u << 5) | (1u << 25), 0, 3},
        {"the lower one claimed", (1u << 3) | (1u << 5), 1u << 3, 5},
        {"only the scratch slot", 1u << 25, 0, 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        // 255 means no target. It is reset for each case, because a grabber that still had its
        // target from the case before would hide a failed search.
        put(grabber, cr::target, 255);
        write_u32(data::touch_mask, k.mask);
        // One bit per slot marks players already claimed. With slot 3 claimed, the search moves on
        // to 5.
        write_u16(data::death_hide_views, k.claimed);  // cleared per frame here
        call(game::grabber_behaviour_update, grabber);
        EXPECT_EQ(get(grabber, cr::target), k.target);
        EXPECT_EQ(neighbours.count(game::fn::char_owner_react), k.target == 255 ? 0u : 1u);
        if (k.target != 255) {
            const auto react = neighbours.calls_to(game::fn::char_owner_react)[0];
            EXPECT_FLOAT_EQ(as_float(game::float_bits(react.f32("speed"))), 44.0f);
            EXPECT_EQ(react.u32("move"), 11u);
            EXPECT_EQ(react.u32("joint"), 1u);
            // The caught player's own state also gets a timer of 600, so the catch changes the
            // target as well as the grabber.
            EXPECT_EQ(game::read_s16(rdram, state_of(k.target) + ps::kind_timer), 600);
        }
    }
}

// Each of the slots 1 to 4 fails for one reason: linked to another character, owned, carrying
// something, or without a player state. Slot 5 is the first to pass, although it is the last one
// scanned.
CHARACTER_TEST(Grabbers, HeldOwnedBusyOrStatelessCandidatesAreSkipped) {
    put(grabber, cr::type, 40);
    put(grabber, cr::default_key, 1);
    for (uint32_t s = 1; s <= 5; s++) live(s, 1, true);
    put(character(1), cr::link, 120);
    put(character(2), cr::owner, 3);
    write_u8(state_of(3) + ps::carry_state, 1);
    put(character(4), cr::player_state, 0u);
    // Bits 1 to 5 are set, so every candidate is being touched and the touch mask rules none of
    // them out.
    write_u32(data::touch_mask, 0x3E);
    call(game::grabber_behaviour_update, grabber);
    EXPECT_EQ(get(grabber, cr::target), 5);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_owner_react)[0].u32("move"), 2u) << "the other types' catch move";
    // Moving the key from 1 to 2 goes from reaching for a target to catching it. The second update
    // works on the target chosen by the first, so the order of the two calls matters.
    put(grabber, cr::default_key, 2);
    call(game::grabber_behaviour_update, grabber);
    const auto caught = neighbours.calls_to(game::fn::char_catch_target);
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].u32("hold_word"), 3u);
    EXPECT_EQ(caught[0].u32("move"), 3u);
}

} // namespace
