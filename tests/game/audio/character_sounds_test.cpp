// Character and object sounds and the owner routines of their slots, over
// the real channels, sound player and positioned sounds, with a planted
// character record and one listener at the origin.
#include <gtest/gtest.h>

#include <algorithm>

#include "channel_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/names.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/character_record.h"
#include "game/gfx/leaf_maths.h"

namespace character_sounds_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace ps = positioned_sound;
namespace sf = slot_flag;
namespace ss = sound_state;
namespace cr = game::character_record;
using Routine = recomp_func_t*;

// The planted character's id. A slot's data2 key is this byte or'ed with voice_key or effect_key,
// and for a one-shot it is this byte alone, so the tests can tell the three kinds of slot apart by
// key.
constexpr uint8_t id_byte = 0x2A;

// Slot positions and near distances are stored as halfwords and read_u16 returns them unsigned.
// The cast brings the sign back: -400 is stored as 0xFE70 and would otherwise compare as 65136.
int32_t s16(uint16_t v) { return static_cast<int16_t>(v); }

// Starts each test with an active character (class word 1) that is not yet a player, 500 units
// straight ahead of the listener, so an unmoved character is heard at pan 64. The base set-up has
// to run first, because it makes the sound player and resets the channels that the plays below
// depend on.
class CharacterFixture : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        plant_listener_at_origin();
        character = reserve(cr::size);
        write_u32(character + cr::class_word, 1);
        write_u8(character + cr::id, id_byte);
        place(character, 0, 0, -500);
    }
    void place(vaddr c, float x, float y, float z) {
        game::write_f32(rdram, c + cr::pos, x);
        game::write_f32(rdram, c + cr::pos + 4, y);
        game::write_f32(rdram, c + cr::pos + 8, z);
    }
    // A nonzero camera word is what makes the character a player, whose sounds are 2-D and take no
    // positioned slot. Tests that switch between both kinds write a plain 1 or 0 to the same word.
    void make_player() { write_u32(character + cr::camera, reserve(16)); }
    // Hides the base fixture's play, which takes volume, pan and pitch. This one goes through a
    // character routine and returns its handle, whose low four bits are the channel number; 0
    // means nothing was started.
    uint16_t play(Routine r, uint32_t id, int32_t volume = 0x7FFF, int32_t near = 1000, uint32_t far = 2000) {
        return static_cast<uint16_t>(call(r, id, character, static_cast<uint32_t>(volume), near, far));
    }
    // Levels apart from every default, for the play a delay hands on.
    static constexpr int32_t later_volume = 0x5123, later_near = 700;
    static constexpr uint32_t later_far = 2600;
    // The delay, in ticks, goes last, after the arguments an immediate play takes. With a positive
    // delay the call returns 0 and leaves a waiting slot; with 0 it plays at once and returns a
    // handle.
    uint16_t later(Routine r, uint32_t id, int32_t delay) {
        return static_cast<uint16_t>(call(r, id, character, later_volume, later_near, later_far, delay));
    }
    // Marks a playing sound as one that does not end by itself, which is how the stop and owner
    // routines tell a loop from a one-shot. Call it while the handle is live, since the state is
    // found through the handle's channel.
    void make_looping(uint16_t h) {
        write_u8(state_of(h) + ss::flags, read_u8(state_of(h) + ss::flags) | sound_flag::no_release);
    }
    // Live slots are packed from 0 to count() - 1. When one goes, those after it move down and
    // keep their order, so an index taken before a frame may name another slot after it.
    vaddr slot(uint32_t i) { return at::sound_positional_slots + ps::size * i; }
    uint32_t count() { return read_u32(at::sound_positional_count); }
    int32_t find(uint32_t key) {
        return S32(call(game::sound_positional_find, game::fn::sound_owner_character.address, character, key | id_byte));
    }
    void frame() { call(game::sound_frame_update); }
    // The ids the channels were last given.
    std::vector<uint16_t> channel_ids() {
        std::vector<uint16_t> out;
        for (uint32_t c = 0; c < channel_count; c++) {
            // The top bit of the id word is not part of the id, and a word that is 0 without it
            // means the channel has no id to report.
            const uint16_t id = read_u16(channel(c) + sound_channel::id_word) & 0x7FFF;
            if (id != 0) out.push_back(id);
        }
        // Sorted so that comparisons do not depend on which channel each sound was given.
        std::sort(out.begin(), out.end());
        return out;
    }

    vaddr character = 0;
};

using CharacterSounds = CharacterFixture;
using SoundOwners = CharacterFixture;

// Both plays use the same id, so the replacement shows in the handle: the channel bits stay the
// same while the rest differs, which makes the first handle invalid though its channel is in use
// again.
TEST_F(CharacterSounds, APlayerVoiceIsTwoDimensionalAndReplacesTheFirstOnItsChannel) {
    make_player();
    write_u32(character + cr::floor_word, 0x180);
    const uint16_t first = play(game::sound_play_character_voice, 1);
    ASSERT_NE(first, 0);
    EXPECT_EQ(read_u8(state_of(first) + ss::pan), 64);
    const uint16_t second = play(game::sound_play_character_voice, 1);
    ASSERT_NE(second, 0);
    EXPECT_EQ(second & 15, first & 15) << "the same channel";
    EXPECT_FALSE(valid(first));
    EXPECT_EQ(read_u16(character + cr::voice_sound), second);
    EXPECT_EQ(count(), 0u) << "no positioned sound for a player";
}

// The voice and the one-shot take their send from the character's floor word, while an object
// sound keeps the send its caller passes. The object case passes 0x25 so that it cannot be
// mistaken for the floor's 0x20.
TEST_F(CharacterSounds, APlayerSoundIsCentredWithItsSendOnTheDefaultBus) {
    make_player();
    write_u32(character + cr::floor_word, 0x80);  // bit 7 alone: a send of 0x20
    write_u8(at::sound_default_bus, 1);
    struct Case {
        const char* name;
        Routine routine;
        uint8_t want_fx;
    };
    const Case cases[] = {
        {"voice", game::sound_play_character_voice, 0x20},
        {"once", game::sound_play_character_once, 0x20},
        {"object", nullptr, 0x25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null routine marks the object case, which needs its own call because its arguments
        // differ: a handle to replace (0 for none) comes first and the character last.
        const uint16_t h = c.routine ? play(c.routine, 1)
                                     : static_cast<uint16_t>(call(game::sound_play_for_object, 0, 1, 0x4000, 0, 0x25, character));
        ASSERT_NE(h, 0);
        EXPECT_EQ(read_u8(state_of(h) + ss::pan), 64);
        EXPECT_EQ(read_u8(state_of(h) + ss::fx_mix), c.want_fx);
        if (c.routine != game::sound_play_character_once) { EXPECT_EQ(read_u8(state_of(h) + ss::fx_bus), 1); }
        finish(h);
    }
}

// For type 0x16 the rows agree with a near distance that is doubled but held 200 below far: 300
// becomes 600, 400 with far 700 becomes 500, and 600 with far 1000 becomes 800. The other types
// keep their near of 400. A negative volume is stored as its magnitude, -20000 as 20000, and both
// such rows expect the centre flag.
TEST_F(CharacterSounds, OthersPlayPositionedSoundsWhoseNearFlagsAndVolumeFollowTheType) {
    struct Case {
        Routine routine;
        uint8_t type, link;
        int32_t volume, near;
        uint32_t far;
        int32_t want_near, want_volume;
        uint32_t want_flags, key;
    };
    const Routine voice = game::sound_play_character_voice, effect = game::sound_play_character_effect;
    const Case cases[] = {
        {voice, 0x16, 0, 0x7FFF, 400, 700, 500, 0x7FFF, 0, voice_key},
        {voice, 0x16, 0, 0x7FFF, 300, 2000, 600, 0x7FFF, 0, voice_key},
        {effect, 0x16, 0, 0x7FFF, 600, 1000, 800, 0x7FFF, 0, effect_key},
        {effect, 79, 0, -20000, 400, 2000, 400, 20000, sf::centre | sf::doppler, effect_key},
        {effect, 131, 0, 20000, 400, 2000, 400, 20000, sf::doppler, effect_key},
        {effect, 138, 1, 20000, 400, 2000, 400, 20000, sf::centre, effect_key},
        {effect, 5, 0, -20000, 400, 2000, 400, 20000, sf::centre, effect_key},
        {voice, 5, 0, 20000, 400, 2000, 400, 20000, sf::doppler, voice_key},
        {voice, 0x23, 1, 20000, 400, 2000, 400, 20000, sf::centre, voice_key},
        {voice, 0x23, 0, 20000, 400, 2000, 400, 20000, 0, voice_key},
    };
    place(character, 400, 30, -300);  // off to one side: the first pan tells x from y
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " near " << c.near << " far " << c.far);
        // Without the reset the slots of earlier cases would still be counted, and slot(0) would
        // not be the sound under test.
        call(game::sound_positional_reset);
        write_u8(character + cr::type, c.type);
        write_u8(character + cr::link, c.link);
        const uint16_t h = play(c.routine, 1, c.volume, c.near, c.far);
        ASSERT_EQ(count(), 1u);
        EXPECT_EQ(s16(read_u16(slot(0) + ps::near)), c.want_near);
        EXPECT_EQ(S32(read_u32(slot(0) + ps::volume)), c.want_volume);
        EXPECT_EQ(read_u32(slot(0) + ps::flags) & (sf::centre | sf::doppler), c.want_flags);
        // The pan is checked against a direct 3-D play from the same place with the near distance
        // the slot should have. Its volume of 0x3000 does not matter, as the pan alone is
        // compared. Centred slots are left out of this check.
        if (!(c.want_flags & sf::centre)) {
            const uint16_t same = static_cast<uint16_t>(
                call(game::sound_play_3d_impl, 0, 1, 0x3000, 0, 0, 0, 400, 30, -300, c.want_near, c.far));
            EXPECT_EQ(read_u8(state_of(h) + ss::pan), read_u8(state_of(same) + ss::pan));
            finish(same);
        }
        EXPECT_EQ(read_u32(slot(0) + ps::callback), game::fn::sound_owner_character.address);
        EXPECT_EQ(read_u32(slot(0) + ps::data1), character);
        EXPECT_EQ(read_u32(slot(0) + ps::data2), c.key | id_byte);
        // The character record keeps one handle for its voice and another for its effect, and the
        // key tells which of them this play must have filled.
        EXPECT_EQ(read_u16(character + (c.key == voice_key ? cr::voice_sound : cr::effect_sound)), h);
        finish(h);
    }
}

// Four plays make four slots, and the frame drops the replaced voice. The rest move down: the
// effect to slot 0, the one-shot to slot 1 and the new voice to slot 2, which is why those indices
// are read below.
TEST_F(CharacterSounds, ANewVoiceOrEffectEndsThePreviousSlotOfItsKind) {
    // The state is looked up before the second voice starts, because the old handle can no longer
    // lead to it afterwards.
    const vaddr voice = state_of(play(game::sound_play_character_voice, 1));
    play(game::sound_play_character_effect, 2);
    play(game::sound_play_character_once, 3);
    const uint16_t again = play(game::sound_play_character_voice, 4);
    frame();
    EXPECT_TRUE(stop_pending(voice));
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(read_u16(slot(2) + ps::handle), again);
    EXPECT_EQ(read_u32(slot(1) + ps::data2), uint32_t{id_byte}) << "a one-shot's key is the id byte alone";
}

// Class word 0 is the inactive character and 5 the resting one. The handles are planted as 0x1234
// and 0x5678 so that a refused play is seen to leave them alone, neither cleared nor overwritten.
TEST_F(CharacterSounds, InactiveOrRestingCharactersMakeNoVoiceOrEffect) {
    for (const uint32_t word : {0u, 5u}) {
        for (const Routine r : {game::sound_play_character_voice, game::sound_play_character_effect}) {
            for (const bool player : {false, true}) {
                write_u32(character + cr::class_word, word);
                write_u32(character + cr::camera, player ? 1 : 0);
                write_u16(character + cr::voice_sound, 0x1234);
                write_u16(character + cr::effect_sound, 0x5678);
                EXPECT_EQ(play(r, 1), 0) << word;
                EXPECT_EQ(read_u16(character + cr::voice_sound), 0x1234);
                EXPECT_EQ(read_u16(character + cr::effect_sound), 0x5678);
                EXPECT_EQ(count(), 0u);
                EXPECT_TRUE(channel_ids().empty());
            }
        }
    }
    write_u32(character + cr::class_word, 5);
    EXPECT_NE(play(game::sound_play_character_once, 1), 0) << "a one-shot refuses only an inactive character";
}

// The byte at offset 148 of the block that player_state points to decides the level. With it at 1
// the requested 0x1000 becomes 0x7FFF on bus 1; with it at 0 the same request plays at 0x1000.
TEST_F(CharacterSounds, AFirstPersonPlayerHearsItsEffectsAtFullLevelOnBusOne) {
    make_player();
    const vaddr view = reserve(256);
    write_u32(character + cr::player_state, view);
    write_u8(view + 148, 1);
    const uint16_t h = play(game::sound_play_character_effect, 1, 0x1000);
    ASSERT_NE(h, 0);
    EXPECT_EQ(read_u16(state_of(h) + ss::volume), 0x7FFF);
    EXPECT_EQ(read_u8(state_of(h) + ss::fx_bus), 1);
    write_u8(view + 148, 0);
    const uint16_t quiet = play(game::sound_play_character_effect, 1, 0x1000);
    EXPECT_EQ(quiet & 15, h & 15) << "the effect takes the previous effect's channel";
    EXPECT_EQ(read_u16(state_of(quiet) + ss::volume), 0x1000);
}

TEST_F(CharacterSounds, QueriesSeeLiveSoundsAndClearADeadHandle) {
    for (const bool player : {true, false}) {
        SCOPED_TRACE(player ? "player" : "positioned");
        call(game::sound_positional_reset);
        write_u32(character + cr::camera, player ? 1 : 0);
        const uint16_t voice = play(game::sound_play_character_voice, 1);
        const uint16_t effect = play(game::sound_play_character_effect, 2);
        EXPECT_EQ(call(game::sound_character_voice_active, character), 1u);
        EXPECT_EQ(call(game::sound_character_effect_active, character), 1u);
        // This frame uses up the one a new slot rests, so that the frame after the sounds finish
        // can act on them.
        frame();
        finish(voice);
        finish(effect);
        frame();
        // The queries come before the handles are read because asking about a dead sound is what
        // sets the record's handle to 0.
        EXPECT_EQ(call(game::sound_character_voice_active, character), 0u);
        EXPECT_EQ(call(game::sound_character_effect_active, character), 0u);
        EXPECT_EQ(read_u16(character + cr::voice_sound), 0);
        EXPECT_EQ(read_u16(character + cr::effect_sound), 0);
    }
}

// A bare channel number asks about whatever the channel holds: a player's
// empty handle must not ask about channel 0.
TEST_F(CharacterSounds, APlayersEmptyHandleIsNoSoundWhatChannelZeroHolds) {
    make_player();
    const uint16_t voice = play(game::sound_play_character_voice, 1);
    // The test means something only if the voice really is on channel 0, since the low four bits
    // of an empty handle also give channel 0.
    ASSERT_EQ(voice & 15, 0) << "the voice holds channel 0";
    ASSERT_EQ(read_u16(character + cr::effect_sound), 0);
    EXPECT_EQ(call(game::sound_character_effect_active, character), 0u);
    EXPECT_EQ(call(game::sound_character_voice_active, character), 1u);
}

// One routine serves both kinds of character: a player's volume goes to the sound player as an
// event, another character's is written into its slot for later frames to use.
TEST_F(CharacterSounds, AVoiceVolumeReachesThePlayerChannelOrTheSlot) {
    make_player();
    const uint16_t h = play(game::sound_play_character_voice, 1);
    call(game::sound_set_character_voice_param, character, 0);
    // The single pending event comes from the start of the sound itself, so the count would be 2
    // if a volume of 0 had been passed on.
    EXPECT_TRUE(events_for(state_of(h)).size() == 1u) << "a volume of 0 changes nothing";
    call(game::sound_set_character_voice_param, character, 0x2000);
    const auto events = events_for(state_of(h));
    EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(sound_event::volume, uint32_t{0x2000})),
              events.end());

    write_u32(character + cr::camera, 0);
    const uint16_t placed = play(game::sound_play_character_voice, 1);
    call(game::sound_set_character_voice_param, character, 0x2000);
    EXPECT_EQ(S32(read_u32(slot(0) + ps::volume)), 0x2000);
    EXPECT_EQ(read_u16(character + cr::voice_sound), placed);
    // The reset takes the slot away while the character record still holds its handle. The next
    // volume call finds no slot for the handle and clears it.
    call(game::sound_positional_reset);
    call(game::sound_set_character_voice_param, character, 0x2000);
    EXPECT_EQ(read_u16(character + cr::voice_sound), 0) << "no slot: the handle is dropped";
}

// The voice is made to loop and the effect is not, so one call has to stop the first and spare the
// second. Both handles in the record are cleared all the same, and the effect plays on with
// nothing in the record pointing to it.
TEST_F(CharacterSounds, RemovingACharacterStopsItsLoopingSoundsAndLeavesOneShots) {
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player ? "player" : "positioned");
        call(game::sound_positional_reset);
        write_u32(character + cr::camera, player ? 1 : 0);
        const uint16_t voice = play(game::sound_play_character_voice, 1);
        const uint16_t effect = play(game::sound_play_character_effect, 2);
        const uint16_t once = play(game::sound_play_character_once, 3);
        make_looping(voice);
        // Taken before the stop, which makes the handle invalid; the pending stop event can then
        // still be looked up by state.
        const vaddr voice_state = state_of(voice);
        call(game::sound_stop_character_all, character);
        EXPECT_TRUE(stop_pending(voice_state));
        EXPECT_FALSE(valid(voice));
        EXPECT_TRUE(valid(effect)) << "a one-shot effect plays to its end";
        EXPECT_TRUE(valid(once));
        EXPECT_EQ(read_u16(character + cr::voice_sound), 0);
        EXPECT_EQ(read_u16(character + cr::effect_sound), 0);
        frame();
        // A player's sounds have no slots, so the count says something for the positioned
        // character alone.
        if (!player) {
            ASSERT_EQ(count(), 1u) << "the voice and effect slots are gone, the one-shot's stays";
            EXPECT_EQ(read_u16(slot(0) + ps::handle), once);
        }
    }
}

TEST_F(CharacterSounds, TheStopsEndTheVoiceOrEffectWhateverTheActivity) {
    for (const bool player : {false, true}) {
        SCOPED_TRACE(player ? "player" : "positioned");
        call(game::sound_positional_reset);
        // The pass before left the class word at 0, and an inactive character's voice and effect
        // would be refused.
        write_u32(character + cr::class_word, 1);
        write_u32(character + cr::camera, player ? 1 : 0);
        const uint16_t voice = play(game::sound_play_character_voice, 1);
        const uint16_t effect = play(game::sound_play_character_effect, 2);
        const vaddr voice_state = state_of(voice), effect_state = state_of(effect);
        // Made inactive once both sounds are playing: the stops must still work for a character
        // whose new voice or effect would be turned down.
        write_u32(character + cr::class_word, 0);
        call(game::sound_stop_character_voice, character);
        EXPECT_TRUE(stop_pending(voice_state));
        EXPECT_TRUE(valid(effect));
        EXPECT_EQ(read_u16(character + cr::voice_sound), 0);
        call(game::sound_stop_character_effect, character);
        EXPECT_TRUE(stop_pending(effect_state));
        EXPECT_EQ(read_u16(character + cr::effect_sound), 0);
    }
}

// The reach depends on size times scale, so 100 at 1.0 and 50 at 2.0 both give 1282. Size 40 gives
// 1126, and so does a character without a type, even with 300 in the type record, because that
// record is not consulted for it.
TEST_F(CharacterSounds, AnObjectCarriesFurtherTheBiggerItIs) {
    const vaddr info = reserve(16);
    // The type table holds one pointer per type, four bytes each, so this fills the entry of type
    // 7. The size is the halfword at offset 14 of the record it points to.
    write_u32(game::character_data::char_type_info + 4 * 7, info);
    place(character, 300, 0, -1000);  // off to one side: the pan tells x from z
    struct Case {
        uint8_t type;
        uint16_t size;
        float scale;
        int32_t far;
    };
    const Case cases[] = {
        {7, 100, 1.0f, 1282}, {7, 50, 2.0f, 1282}, {7, 40, 1.0f, 1126}, {7, 300, 1.0f, 2501}, {cr::no_type, 300, 1.0f, 1126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " scale " << c.scale);
        write_u8(character + cr::type, c.type);
        write_u16(info + 14, c.size);
        game::write_f32(rdram, character + cr::scale_x, c.scale);
        const uint16_t h = static_cast<uint16_t>(call(game::sound_play_for_object, 0, 1, 0x4000, 0, 0, character));
        ASSERT_NE(h, 0);
        const uint16_t heard = read_u16(state_of(h) + ss::volume);
        const uint8_t pan = read_u8(state_of(h) + ss::pan);
        finish(h);
        // The reference play gets 0x3000 where the object was asked for 0x4000, and both must be
        // heard alike: the positioned path takes three quarters of this volume. The 2-D path
        // further down keeps the full 0x4000.
        const uint16_t same =
            static_cast<uint16_t>(call(game::sound_play_3d_impl, 0, 1, 0x3000, 0, 0, 0, 300, 0, -1000, 500, c.far));
        EXPECT_EQ(heard, read_u16(state_of(same) + ss::volume));
        EXPECT_EQ(pan, read_u8(state_of(same) + ss::pan));
        finish(same);
    }
    EXPECT_EQ(count(), 0u) << "a one-shot 3-D play keeps no slot";
    // A kept handle's sound is replaced on its own channel, 3-D or 2-D.
    const auto replaces = [&](const char* what) {
        SCOPED_TRACE(what);
        // Passing the kept handle back in is what asks for a replacement. The new sound must land
        // on the same channel under a different handle, and the old state must have its stop
        // pending.
        const uint16_t kept = static_cast<uint16_t>(call(game::sound_play_for_object, 0, 1, 0x4000, 0, 0, character));
        ASSERT_NE(kept, 0);
        const vaddr kept_state = state_of(kept);
        const uint16_t again = static_cast<uint16_t>(call(game::sound_play_for_object, kept, 1, 0x4000, 0, 0, character));
        EXPECT_EQ(again & 15, kept & 15);
        EXPECT_NE(again, kept);
        EXPECT_TRUE(stop_pending(kept_state));
        finish(again);
    };
    replaces("positioned");
    make_player();
    replaces("player");
    const uint16_t h = static_cast<uint16_t>(call(game::sound_play_for_object, 0, 1, 0x4000, 0, 0, character));
    EXPECT_EQ(read_u16(state_of(h) + ss::volume), 0x4000) << "a player's object sound is 2-D at its own volume";
    // With no character there is nothing to place the sound by, so the call starts nothing and
    // returns 0.
    EXPECT_EQ(call(game::sound_play_for_object, 0, 1, 0x4000, 0, 0, 0), 0u);
}

// With 2 ticks a frame a delay of 3 has 1 left after the first frame and runs out in the second.
// If an effect is already playing by then, the delayed effect is dropped, while a delayed one-shot
// plays regardless.
TEST_F(SoundOwners, ADelayedPlayWaitsItsTicksThenPlaysOnceUnlessTheEffectIsBusy) {
    write_u32(game::audio_ext::frame_ticks, 2);
    struct Case {
        Routine later;
        bool effect_busy, plays;
    };
    const Case cases[] = {
        {game::sound_play_character_once_later, false, true},
        {game::sound_play_character_once_later, true, true},
        {game::sound_play_character_effect_later, false, true},
        {game::sound_play_character_effect_later, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "busy " << c.effect_busy << " once "
                                        << (c.later == game::sound_play_character_once_later));
        call(game::sound_positional_reset);
        // Channels can still carry the ids of the case before, and a leftover 5 would be counted
        // as this case's sound.
        for (uint32_t ch = 0; ch < channel_count; ch++) write_u16(channel(ch) + sound_channel::id_word, 0);
        if (c.effect_busy) play(game::sound_play_character_effect, 9);
        EXPECT_EQ(later(c.later, 5, 3), 0) << "the waiting slot starts nothing";
        const std::vector<uint16_t> before = channel_ids();
        frame();
        EXPECT_EQ(channel_ids(), before) << "one tick still to wait after the first frame";
        frame();
        const auto ids = channel_ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), c.plays ? 1 : 0);
        uint32_t played = 0;
        for (uint32_t i = 0; i < count(); i++) {
            if (read_u16(slot(i) + ps::id) != 5) continue;
            played++;
            EXPECT_EQ(S32(read_u32(slot(i) + ps::volume)), later_volume) << "the play takes the waiting slot's levels";
            EXPECT_EQ(s16(read_u16(slot(i) + ps::near)), later_near);
            EXPECT_EQ(read_u16(slot(i) + ps::far), later_far);
        }
        EXPECT_EQ(played, c.plays ? 1u : 0u) << "the waiting slot is gone, the play's own slot holds the sound";
        frame();
        // The busy effect accounts for one slot and the delayed play for another: 2 for a one-shot
        // beside a busy effect, 1 for a delayed effect that was dropped.
        EXPECT_EQ(count(), c.effect_busy ? 1u + c.plays : uint32_t{c.plays}) << "the waiting slot is gone";
    }
    EXPECT_NE(later(game::sound_play_character_once_later, 6, 0), 0) << "no delay plays at once";
    // A play without delay gets the ordinary character owner at once, not the routine that counts
    // a delay down.
    EXPECT_EQ(read_u32(slot(count() - 1) + ps::callback), game::fn::sound_owner_character.address);
    // So does the effect: its sound is on a channel before any frame.
    call(game::sound_positional_reset);
    EXPECT_NE(later(game::sound_play_character_effect_later, 7, 0), 0);
    const auto ids = channel_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 1);
}

TEST_F(SoundOwners, ACharacterSlotFollowsItsCharacterAndEndsWithIt) {
    // Across these tests the send is bits 7 and 8 of the floor word shifted right by two: 0x80
    // gives 0x20, 0x100 gives 0x40 and 0x180 gives 0x60.
    write_u32(character + cr::floor_word, 0x100);  // bit 8 alone: a send of 0x40
    const uint16_t voice = play(game::sound_play_character_voice, 1);
    const uint16_t once = play(game::sound_play_character_once, 2);
    make_looping(voice);
    frame();  // a new slot rests its first frame
    // The fractions show that positions are cut toward zero: 120.9 must give 120 where rounding
    // gives 121, and -3.7 must give -3 where rounding down gives -4.
    place(character, 120.9f, -3.7f, -400.5f);
    frame();
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(read_u8(slot(i) + ps::fx), 0x40);
        EXPECT_EQ(s16(read_u16(slot(i) + ps::x)), 120);
        EXPECT_EQ(s16(read_u16(slot(i) + ps::y)), -3);
        EXPECT_EQ(s16(read_u16(slot(i) + ps::z)), -400);
    }
    // The record stays at its address but now belongs to another character. The owner notices
    // because the id byte in the slot's key no longer matches the record's.
    write_u8(character + cr::id, id_byte + 1);
    const vaddr voice_state = state_of(voice);
    frame();
    EXPECT_TRUE(stop_pending(voice_state)) << "a looping sound ends with the change";
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(read_u16(slot(0) + ps::handle), once) << "a one-shot is left to finish";
    EXPECT_TRUE(valid(once));
}

// The slot lives while its character is active and its animation is one of those in the list.
// Moving from 0x31 to 0x32 keeps it, 0x33 ends it, and so does an inactive character even at 0x32.
// Ending can start closing sounds: 719 brings 727, 722 brings 730, both with a randomly picked
// 748, 202 brings 203 without a random call, and 500 brings none.
TEST_F(SoundOwners, ACharacterSetSlotClosesWithItsSounds) {
    const vaddr list = reserve(8);
    write_u16(list, 0x31);
    write_u16(list + 2, 0x32);
    struct Case {
        uint16_t id, anim_id;
        bool active, ends;
        std::vector<uint16_t> closing;
        uint32_t random_calls;
    };
    const Case cases[] = {
        {719, 0x32, true, false, {}, 0},
        {719, 0x33, true, true, {727, 748}, 1},
        {719, 0x32, false, true, {727, 748}, 1},
        {722, 0x32, false, true, {730, 748}, 1},
        {202, 0x32, false, true, {203}, 0},
        {500, 0x32, false, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " anim " << c.anim_id << " active " << c.active);
        call(game::sound_positional_reset);
        for (uint32_t ch = 0; ch < channel_count; ch++) write_u16(channel(ch) + sound_channel::id_word, 0);
        write_u32(character + cr::class_word, 1);
        write_u16(character + cr::anim_id, 0x31);
        write_u32(character + cr::floor_word, 0x180);  // a send of 0x60
        call(game::sound_play_at_position, c.id, 0, 0, -500, 0x7FFF, 2000, 1000, game::fn::sound_owner_character_set.address,
             character, list, 0, 0);
        ASSERT_EQ(count(), 1u);
        // The slot rests through this frame with its starting animation, so whatever happens in
        // the next frame comes from the changes made below.
        frame();
        const uint16_t h = read_u16(slot(0) + ps::handle);
        const vaddr state = state_of(h);
        write_u16(character + cr::anim_id, c.anim_id);
        write_u32(character + cr::class_word, c.active ? 1 : 0);
        std::vector<uint16_t> want = c.closing;
        if (!c.ends) want.push_back(c.id);
        std::sort(want.begin(), want.end());
        int randoms = 0;
        // Replaced after the sound has started, so that the count covers just the random words
        // drawn while the owner runs in the next frame.
        neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) {
            randoms++;
            x->r2 = 4;  // 4 % 3 = 1: the second after-sound
        });
        frame();
        EXPECT_EQ(count(), c.ends ? 0u : 1u);
        EXPECT_EQ(channel_ids(), want);
        for (uint32_t ch = 0; ch < channel_count; ch++) {
            const uint16_t id = read_u16(channel(ch) + sound_channel::id_word) & 0x7FFF;
            // What remains after this line are the closing sounds, which must take over the ended
            // slot's pan and send and not start with defaults.
            if (id == 0 || id == c.id) continue;
            const vaddr closing = state_of(read_u16(channel(ch) + sound_channel::handle));
            EXPECT_EQ(read_u8(closing + ss::pan), 64) << id << ": the slot's pan, straight ahead";
            EXPECT_EQ(read_u8(closing + ss::fx_mix), 0x60) << id << ": the slot's send";
        }
        EXPECT_EQ(randoms, S32(c.random_calls));
        EXPECT_EQ(stop_pending(state), c.ends);
    }
}

// The hold owner keeps the slot when its sound goes. At volume 0 the sound is stopped and the
// slot's handle becomes 0; when the sound ends by itself, the dead flag set by the update pass is
// cleared again. The first slot therefore still exists when the second is made, which puts the
// second at index 1.
TEST_F(SoundOwners, AHeldSlotLetsGoOfItsSoundWhileSilentAndSurvivesItsEnd) {
    const auto hold = [&] {
        return static_cast<uint16_t>(call(game::sound_play_at_position, 1, 0, 0, -500, 0x7FFF, 2000, 1000,
                                          game::fn::sound_owner_hold.address, 0, 0, 0, 0));
    };
    const uint16_t silenced = hold();
    ASSERT_NE(silenced, 0);
    frame();  // a new slot rests its first frame
    write_u32(slot(0) + ps::volume, 0);
    const vaddr state = state_of(silenced);
    frame();
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(read_u16(slot(0) + ps::handle), 0);
    EXPECT_TRUE(stop_pending(state));

    const uint16_t ended = hold();
    frame();
    finish(ended);
    frame();
    ASSERT_EQ(count(), 2u) << "marked dead by the pass, kept by its owner";
    EXPECT_EQ(read_u32(slot(1) + ps::flags) & sf::dead, 0u);
}

} // namespace character_sounds_test
