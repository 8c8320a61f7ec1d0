// The sound, music and speech commands and their support routines: the
// sound manager's calls in order and width, handles packed for scripts.
#include "game/characters/character_record.h"
#include "game/framework/room_data.h"
#include "game/scripting/sound_commands.h"
#include "dispatcher_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/behaviours/block4/site_sounds.h"
#include "game/characters/character_services.h"
#include "game/dialogue/speech.h"
#include "game/gfx/dbobj.h"
#include "game/audio/positioned_sounds.h"

namespace sound_commands_test {

using game::vaddr;
using test::Call;

// Runs the script dispatchers for sound, music and speech against a faked sound manager and
// compares the calls that come out, word for word. The fixture supplies one character at a known
// position and fixed handles for the players, so a result can be traced to the call that produced
// it. Most tests are tables: a row's words go through a dispatcher, then its result and its
// trimmed call list are checked. The busy and started members steer the character effect fakes, so
// a test sets them before the call they are meant to affect.
class SoundCommands : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        neighbours.fake(game::fn::char_by_placement_index, [c = character](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 5 ? c : 0; });
        // The flat and the positioned player give different handles, so a result tells which one
        // ran: 0x0123 packs to 0x01237000 and 0x0456 to 0x04567000.
        neighbours.fake(game::fn::sound_play, 0x0123);
        neighbours.fake(game::fn::sound_play_3d, 0x0456);
        // Stands in for the random pick with the last id of the range: first 0x42 and count 4 give
        // 0x45. A wrong count would therefore show up as a wrong id in the play call.
        neighbours.fake(game::fn::sound_random_id, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) + U32(x->r5) - 1; });
        // Captures the fixture and not a value, so a change to busy made halfway through a test
        // reaches the next call.
        neighbours.fake(game::fn::sound_character_effect_active, [this](uint8_t*, recomp_context* x) { x->r2 = busy; });
        neighbours.fake(game::fn::sound_play_character_effect, [this](uint8_t*, recomp_context* x) { x->r2 = started; });
        // Positions reach the sound manager as whole numbers cut toward zero: 10.9 becomes 10 and
        // -20.5 becomes -20, not -21.
        write_f32(character + 0x14, 10.9f);
        write_f32(character + 0x18, -20.5f);
        write_f32(character + 0x1C, 30.0f);
    }
    // The calls besides the character lookups, each cut to the words expected.
    std::vector<Call> made(const std::vector<Call>& expected) {
        std::vector<Call> out;
        // Twelve words a call exceed the longest list expected here, which has ten, so the resize
        // below trims and does not pad with zeros.
        for (const Call& c : calls(12)) {
            if (c.vram != game::fn::char_by_placement_index.address) out.push_back(c);
        }
        // Only the words are trimmed. A surplus or absent call still leaves lists of different
        // lengths, and the comparison fails.
        for (size_t i = 0; i < out.size() && i < expected.size(); i++) out[i].args.resize(expected[i].args.size());
        return out;
    }
    const vaddr character = game::character_of_slot(6);
    gpr busy = 0, started = 1;
};

TEST_F(SoundCommands, SpeechAndMusicTakeTheirOptionalArgumentsByCount) {
    neighbours.fake_all(game::fn::sound_play_speech, game::fn::voice_stream_set_volume, game::fn::voice_stream_stop, game::fn::music_crossfade, game::fn::music_stop, game::fn::music_set_track_param, game::fn::music_pause_track);
    // These two give 5 and 6 where the other commands report 1, which shows that their own results
    // are passed back to the script.
    neighbours.fake(game::fn::music_set_volume, 5);
    neighbours.fake(game::fn::music_goto_marker, 6);
    struct Case {
        recomp_func_t* dispatcher;
        uint32_t code, sub;
        // Rows come in pairs with and without the optional word, to pin each default: 0x7FFF for
        // speech, 0 for the second voice volume word, 60 for the last music volume word, 1 for the
        // pause and the track itself for a marker jump.
        std::vector<int32_t> words;
        int32_t result;
        // A track loses its upper bits on the way: 0x1005 arrives as 5 and 0x1009 as 9. Music
        // sub-commands 2 and 5 make the same call and differ only in its last word, 0 or 1. An
        // unknown sub-command makes no call and gives 0.
        std::vector<Call> made;
    } cases[] = {
        {game::script_voice_command, 9, 0, {}, 1, {{game::fn::sound_play_speech.address, {9, 0x7FFF, 0x40}}}},
        {game::script_voice_command, 9, 0, {0x1000}, 1, {{game::fn::sound_play_speech.address, {9, 0x1000, 0x40}}}},
        {game::script_voice_command, 9, 1, {3}, 1, {{game::fn::voice_stream_set_volume.address, {3, 0}}}},
        {game::script_voice_command, 9, 1, {3, 4}, 1, {{game::fn::voice_stream_set_volume.address, {3, 4}}}},
        {game::script_voice_command, 9, 2, {}, 1, {{game::fn::voice_stream_stop.address, {}}}},
        {game::script_voice_command, 9, 3, {}, 0, {}},
        {game::func_1509E730, 0x1005, 0, {2, 30}, 1, {{game::fn::music_crossfade.address, {5, 2, 30}}}},
        {game::func_1509E730, 5, 1, {30}, 1, {{game::fn::music_stop.address, {5, 30}}}},
        {game::func_1509E730, 5, 2, {7}, 1, {{game::fn::music_set_track_param.address, {5, 7, 0}}}},
        {game::func_1509E730, 5, 5, {7}, 1, {{game::fn::music_set_track_param.address, {5, 7, 1}}}},
        {game::func_1509E730, 5, 3, {80, 3}, 5, {{game::fn::music_set_volume.address, {5, 80, 3, 60}}}},
        {game::func_1509E730, 5, 3, {80, 3, 10}, 5, {{game::fn::music_set_volume.address, {5, 80, 3, 10}}}},
        {game::func_1509E730, 5, 4, {1, 2}, 6, {{game::fn::music_goto_marker.address, {5, 1, 2, 5}}}},
        {game::func_1509E730, 5, 4, {1, 2, 0x1009}, 6, {{game::fn::music_goto_marker.address, {5, 1, 2, 9}}}},
        {game::func_1509E730, 5, 6, {}, 1, {{game::fn::music_pause_track.address, {5, 1}}}},
        {game::func_1509E730, 5, 6, {0}, 1, {{game::fn::music_pause_track.address, {5, 0}}}},
        {game::func_1509E730, 5, 7, {}, 0, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(run_code(k.dispatcher, k.code, k.sub, k.words), k.result) << k.sub << " " << k.words.size();
        EXPECT_EQ(made(k.made), k.made) << k.sub << " " << k.words.size();
    }
    neighbours.fake(game::fn::voice_stream_get_state, 1);
    EXPECT_EQ(run_code(game::script_voice_query, 0, 3, {}), 1);
    EXPECT_EQ(run_code(game::script_voice_query, 0, 2, {}), 0);
    neighbours.fake(game::fn::music_track_active, 11);
    neighbours.fake(game::fn::music_track_slot_flags, 12);
    // Sub-commands 7 and 8 hand back what their callee gives, unchanged; 6 is not a query and
    // gives 0.
    EXPECT_EQ(run_code(game::script_music_query, 4, 7, {}), 11);
    EXPECT_EQ(run_code(game::script_music_query, 4, 8, {}), 12);
    EXPECT_EQ(run_code(game::script_music_query, 4, 6, {}), 0);
}

TEST_F(SoundCommands, ASoundWordPlaysAndStopsExactlyItsSound) {
    neighbours.fake(game::fn::sound_stop);
    fill(0x0042, 0, {});
    // Set after the block is filled. A count of 1 covers the sound word alone, so the sound plays
    // with the defaults 0x7FFF and 0x40.
    write_u32(game::script_vm::arg_count, 1);
    const int32_t word = static_cast<int32_t>(call(game::func_1509EFF0, 0x42u, test::block));
    // The handle moves up 16 bits and dispatcher 7 goes into bits 12 to 15: 0x0123 gives
    // 0x01230000 + 0x7000.
    EXPECT_EQ(word, 0x01237000);
    EXPECT_EQ(made({{game::fn::sound_play.address, {0x42, 0x7FFF, 0x40, 0, 0}}}), (std::vector<Call>{{game::fn::sound_play.address, {0x42, 0x7FFF, 0x40, 0, 0}}}));
    // The script issues the word itself: dispatcher 7, the handle in its upper half.
    write_u32(test::block, U32(word));
    neighbours.clear_calls();
    // The stop routine gets the word with its dispatcher digit cleared, 0x01230000, and takes
    // 0x0123 from the upper half.
    EXPECT_EQ(call(game::script_sound_stop, U32(word) & ~0xF000u, test::block), 1);
    EXPECT_EQ(calls(1), (std::vector<Call>{{game::fn::sound_stop.address, {0x0123}}}));
    neighbours.clear_calls();
    // A zero handle still reports 1 but must not reach the sound manager, even though the block
    // holds the earlier word.
    EXPECT_EQ(call(game::script_sound_stop, 0u, test::block), 1);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);
}

TEST_F(SoundCommands, SoundSubCommandsAddressCharactersObjectsAndEntities) {
    neighbours.fake(game::fn::char_sound_loop_effect);
    // Only object 8 exists. Its address has to appear as the first word of the object sound call.
    neighbours.fake(game::fn::dbobj_find, [](uint8_t*, recomp_context* x) { x->r2 = U32(x->r4) == 8 ? 0x80350000 : 0; });
    neighbours.fake(game::fn::object_sound_update);
    neighbours.fake(game::fn::script_sound_char_random, 0x99);  // its draws have their own test
    const vaddr entities = 0x80360000;
    write_u32(game::room_data::entities, entities);
    // With two entities the valid indices are 0 and 1, so the word 0x4002 below is the first one
    // past the end.
    write_u32(game::room_data::entity_count, 2);
    // Entry 1 starts 52 bytes in: three halfwords of position, then 300. The row for 0x4001
    // expects 299 and 300 as its distances, and the 500 in its words does not appear.
    write_u16(entities + 52 + 0, 1);
    write_u16(entities + 52 + 2, 2);
    write_u16(entities + 52 + 4, 3);
    write_u16(entities + 52 + 6, 300);
    const uint32_t x = 10, y = static_cast<uint32_t>(-20), z = 30;
    struct Case {
        // The top digit of a target word picks its kind: 0x2005 is character 5, 0x3008 object 8
        // and 0x4001 entity 1, while 0x1234 plays without a position. For sub-command 0 the words
        // open with the last id, so 0x45 after 0x42 makes a range of 0x45 - 0x42 + 1 = 4.
        std::vector<int32_t> words;  // sub-command, then w1...
        // Flat sounds and sub-command 3 give a packed handle, but the entity row gives the bare
        // 0x0456. Sub-command 4 gives 0x7000, the dispatcher digit with a zero handle.
        int32_t result;
        // Words are narrowed before the call: 0x18001 becomes the signed halfword -32767, and
        // 0x110 is cut to 0x10. One word more than that form takes brings 0x40 back in place of
        // the 0x10.
        std::vector<Call> made;
    } cases[] = {
        {{1, 0x5000}, 0x01237000, {{game::fn::sound_play.address, {0x42, 0x5000, 0x40, 0, 0}}}},
        {{1, 0x5000, 0x18001}, 0x01237000, {{game::fn::sound_play.address, {0x42, 0x5000, 0x40, static_cast<uint32_t>(-32767), 0}}}},
        {{1, 0x5000, 2, 0x110}, 0x01237000, {{game::fn::sound_play.address, {0x42, 0x5000, 0x10, 2, 0}}}},
        {{1, 0x5000, 2, 0x10, 9}, 0x01237000, {{game::fn::sound_play.address, {0x42, 0x5000, 0x40, 2, 0}}}},
        {{3, 0x6000, 0x2005, 100, 900}, 0x04567000, {{game::fn::sound_play_3d.address, {0x42, 0x6000, 0, 0, 0, x, y, z, 100, 900}}}},
        {{3, 0x6000, 0x2004, 100, 900}, 0, {}},
        {{4, 0x6000, 0x2005, 100, 900}, 0x7000, {{game::fn::char_sound_loop_effect.address, {0x42, 5, 0x6000, 100, 900}}}},
        {{0, 0x45, 0, 0x7000, 0x1234}, 0x01237000, {{game::fn::sound_random_id.address, {0x42, 4}}, {game::fn::sound_play.address, {0x45, 0x7000, 0x40, 0, 0}}}},
        {{0, 0x45, 0, 0x7000, 0x3008, 100, 900}, 0, {{game::fn::dbobj_find.address, {8}}, {game::fn::sound_random_id.address, {0x42, 4}},
                                                 {game::fn::object_sound_update.address, {0x80350000, 0x45, 0x7000, 100, 900, 0}}}},
        {{0, 0x45, 0, 0x7000, 0x4001, 500}, 0x0456, {{game::fn::sound_random_id.address, {0x42, 4}},
                                                   {game::fn::sound_play_3d.address, {0x45, 0x7000, 0, 0, 0, 1, 2, 3, 299, 300}}}},
        {{0, 0x45, 6, 0x7000, 0x2005, 100, 900}, 0x99, {{game::fn::script_sound_char_random.address, {0x42, 0x45, 6, 0x7000, 5, 100, 900}}}},
        {{0, 0x45, 0, 0x7000, 0x4002, 500}, 0, {}},  // past the entity table
        {{0, 0x30, 0, 0x7000, 0x1234}, 0, {}},       // last before first
        {{0, 0x62, 0, 0x7000, 0x1234}, 0, {}},       // 33 ids
        {{5}, 0, {}},
    };
    for (const Case& k : cases) {
        // The sub-command travels apart from the words after it, so rest begins at w1.
        std::vector<int32_t> rest(k.words.begin() + 1, k.words.end());
        EXPECT_EQ(run_block(game::func_1509EFF0, 0x42, U32(k.words[0]), rest), k.result) << k.words[0] << " " << rest.size();
        EXPECT_EQ(made(k.made), k.made) << k.words[0] << " " << rest.size();
    }
}

TEST_F(SoundCommands, CharacterEffectsForceOnlyWithTheirFifthArgument) {
    struct Case {
        std::vector<int32_t> words;  // w1..
        // Busy holds back an effect unless the fifth argument is there and not zero: a fifth word
        // of 0 behaves like none. Forcing does not help when the character is not found, as with
        // 0x2006.
        gpr busy;
        bool plays;
    } cases[] = {
        {{0x6000, 0x2005, 100, 900}, 0, true},   {{0x6000, 0x2005, 100, 900}, 1, false},
        {{0x6000, 0x2005, 100, 900, 1}, 1, true}, {{0x6000, 0x2005, 100, 900, 0}, 1, false},
        {{0x6000, 0x2006, 100, 900, 1}, 0, false},
    };
    for (const Case& k : cases) {
        busy = k.busy;
        // The id is 0x42 without the upper bits of 0x1042, and the result is 0 whether or not the
        // effect played.
        EXPECT_EQ(run_block(game::func_1509EFF0, 0x1042, 2, k.words), 0);
        const auto played = neighbours.calls_to(game::fn::sound_play_character_effect);
        ASSERT_EQ(played.size(), k.plays ? 1u : 0u) << k.words.size() << " " << k.busy;
        if (k.plays) {
            EXPECT_EQ(test::declared_words(played[0].raw(), 5), (std::vector<uint32_t>{0x42, character, 0x6000, 100, 900}));
        }
    }
}

TEST_F(SoundCommands, RandomCharacterSoundsPlayEachIdOnceACycle) {
    uint32_t draw = 0;
    // Counts up in place of random draws, so each id can be worked out: draw 1 over four ids takes
    // 10 + 1 = 11, and draw 4 wraps round to 10.
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* x) { x->r2 = draw++; });
    uint32_t mask = 0;
    std::vector<uint32_t> ids;
    for (int n = 0; n < 5; n++) {
        neighbours.clear_calls();
        // The mask goes back in on each turn, as it carries the cycle from one call to the next.
        // Bit n stands for id 10 + n, and a set bit means not yet played.
        mask = U32(call(game::script_sound_char_random, 10u, 13u, mask, 0x9000u, 5u, 100u, 900u));
        const auto played = neighbours.calls_to(game::fn::sound_play_character_effect);
        ASSERT_EQ(played.size(), 1u);
        ids.push_back(played[0].u32("id"));
        EXPECT_EQ(played[0].u32("volume"), 0x7FFFu);  // volume capped
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{10, 11, 12, 13, 10}));
    // The fifth call began a new cycle of 0b1111 and cleared the bit of id 10.
    EXPECT_EQ(mask, 0b1110u);
    // Nothing while the effect slot plays, nothing started, a stale mask.
    busy = 1;
    // While busy the mask 6 (ids 11 and 12 left) comes back whole and no number is drawn.
    EXPECT_EQ(call(game::script_sound_char_random, 10u, 13u, 6u, 0x100u, 5u, 100u, 900u), 6u);
    busy = 0;
    started = 0;
    // This call uses up draw 5, which picks id 11, but a sound that did not start must stay in the
    // mask.
    EXPECT_EQ(call(game::script_sound_char_random, 10u, 13u, 6u, 0x100u, 5u, 100u, 900u), 6u);
    started = 1;
    // A mask with none of the four ids starts a fresh cycle: draw 6 takes id 12.
    EXPECT_EQ(call(game::script_sound_char_random, 10u, 13u, 0x100u, 0x100u, 5u, 100u, 900u), 0b1011u);
}

TEST_F(SoundCommands, CharacterSoundCommandsAndStubs) {
    neighbours.fake_all(game::fn::sound_stop_character_effect, game::fn::sound_stop_character_voice, game::fn::sound_update_position);
    EXPECT_EQ(run_code(game::script_char_sound_command, 0, 0, {0x2005}), 1);
    EXPECT_EQ(made({{game::fn::sound_stop_character_effect.address, {character}}}), (std::vector<Call>{{game::fn::sound_stop_character_effect.address, {character}}}));
    EXPECT_EQ(run_code(game::script_char_sound_command, 0, 1, {0x2005}), 1);
    EXPECT_EQ(made({{game::fn::sound_stop_character_voice.address, {character}}}), (std::vector<Call>{{game::fn::sound_stop_character_voice.address, {character}}}));
    // The handle 0x123 comes from the upper half of the word. 0x18000 is cut to a signed halfword,
    // -32768, and the character's position is filled in ahead of the two distances.
    fill(0x01237000, 2, {0x2005, 0x18000, 100, 900});
    EXPECT_EQ(call(game::script_char_sound_command, 0x01230000u, 2u, test::block), 1);
    const std::vector<Call> follow{{game::fn::sound_update_position.address, {0x123, 0x7FFF, static_cast<uint32_t>(-32768), 0, 0, 10,
                                                 static_cast<uint32_t>(-20), 30, 100, 900}}};
    EXPECT_EQ(made(follow), follow);
    EXPECT_EQ(run_code(game::script_char_sound_command, 0, 3, {0x2005}), 0);
    // A character that is not found still counts as handled: the result is 1, though nothing is
    // stopped.
    EXPECT_EQ(run_code(game::script_char_sound_command, 0, 0, {0x2004}), 1);
    EXPECT_TRUE(made({}).empty());
    EXPECT_EQ(run_code(game::script_command_empty_a, 1, 1, {}), 0);
    EXPECT_EQ(run_code(game::script_command_empty_b, 1, 1, {}), 0);
    // The halt command stops the game as a fatal error does.
    const auto stop = stop_of([&] { call(game::script_halt_command, 0u, 0u, 0u); });
    // Asserted, not just expected, because the next line reads through the result.
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
}

} // namespace sound_commands_test
