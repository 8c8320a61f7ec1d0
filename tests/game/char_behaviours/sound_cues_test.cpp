/*
 * Drives sound command words through the cue, step and splash routines and checks which sound is
 * started, on which player, how loud and over what distances. The audio routines are fakes whose
 * answers come from the fixture's fields, so a test sets a field, runs a word and reads the
 * outcome back. run() stores the word where the cues look for it and clears the recorded calls;
 * plays() then turns the calls made since into comparable Play values. A cue first resolves its
 * word in place, which may use up a random draw, and then plays what is left. Steps have a word
 * format of their own and can be deferred to a second command.
 */
#include <optional>
#include <string>

#include "behaviour_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/names.h"
#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/dialogue/speech.h"
#include "game/gfx/viewports.h"
#include "game/player/player_state.h"
#include "support/random_draws.h"

namespace sound_cues_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace sc = game::sound_cues;

// One started sound. The distances are signed because a near distance of 0xFFFF has to compare as
// -1.
struct Play {
    uint32_t routine, id, volume;
    int32_t near, far;
    bool operator==(const Play&) const = default;
};

// The audio code's players and queries, faked: busy channels, the id
// sound_random_id picks (first + pick), and what the footstep table answers.
class SoundCues : public Behaviours {
protected:
    void SetUp() override {
        Behaviours::SetUp();
        c = character(1, 30);
        draws.emplace(neighbours);
        neighbours.fake_all(game::fn::sound_play_character_voice, game::fn::sound_play_character_effect,
                            game::fn::sound_play_character_once, game::fn::sound_play_speech_nearest,
                            game::fn::sound_stop_character_voice, game::fn::sound_stop_character_effect,
                            game::fn::char_sound_once);
        // r2 carries a routine's return value and r4 its first argument. The fakes read the fields
        // when they are called, so a test can change an answer later without faking the routine
        // again.
        neighbours.fake(game::fn::sound_character_voice_active, [this](uint8_t*, recomp_context* x) { x->r2 = voice_busy; });
        neighbours.fake(game::fn::sound_character_effect_active, [this](uint8_t*, recomp_context* x) { x->r2 = effect_busy; });
        neighbours.fake(game::fn::voice_stream_get_state, [this](uint8_t*, recomp_context* x) { x->r2 = stream_state; });
        neighbours.fake(game::fn::sound_random_id, [this](uint8_t*, recomp_context* x) { x->r2 = x->r4 + pick; });
        neighbours.fake(game::fn::sound_id_playing, [this](uint8_t*, recomp_context* x) { x->r2 = id_playing; });
        neighbours.fake(game::fn::sound_handle_sound_id, [this](uint8_t*, recomp_context* x) { x->r2 = handle_plays; });
        neighbours.fake(game::fn::sound_surface_id, [this](uint8_t* r, recomp_context* x) {
            // The volume pointer may be 0, as it is for steps under water, and must not be written
            // through then.
            if (U32(x->r5) != 0) game::write_u16(r, U32(x->r5), surface_volume);
            x->r2 = surface_sound;
        });
        // Only set 3 gets a table, and the character is put on set 3. The resolve test fills entry
        // 20 of that table; other sets keep no table.
        write_u32(sc::char_sound_tables + 4 * 3, data_at + 0x400);
        write_u8(c + cr::sound_bank, 3);
    }

    // Plays: (routine, id, volume, near, far) of every sound started.
    std::vector<Play> plays() const {
        std::vector<Play> out;
        for (const NeighbourCall& k : neighbours.calls()) {
            if (k.vram == game::fn::sound_play_character_voice.address || k.vram == game::fn::sound_play_character_effect.address ||
                k.vram == game::fn::sound_play_character_once.address || k.vram == game::fn::sound_play_speech_nearest.address) {
                // Arguments are looked up by their declared parameter names; the speech player
                // calls its sound "clip" where the others say "id".
                const test::DeclaredCall d(*game::declared_routine(k.vram), k);
                const bool speech = k.vram == game::fn::sound_play_speech_nearest.address;
                out.push_back({k.vram, d.u32(speech ? "clip" : "id"), d.u32("volume"), static_cast<int32_t>(d.u32("near")),
                               static_cast<int32_t>(d.u32("far"))});
            }
        }
        return out;
    }

    void run(recomp_func_t* f, uint32_t word) {
        write_u32(bf::current_command_word, word);
        // Cleared before the call, so that plays() reports this run alone.
        neighbours.clear_calls();
        call(f);
    }

    vaddr c = 0;
    std::optional<RandomDraws> draws;  // entered after the game's own routines
    uint32_t voice_busy = 0, effect_busy = 0, stream_state = 0, pick = 0, id_playing = 0, surface_volume = 32000,
             surface_sound = 0;
    // -1 matches no sound id, so a unique step counts as not playing unless a test says otherwise.
    int32_t handle_plays = -1;
};

constexpr uint32_t voice = game::fn::sound_play_character_voice.address;
constexpr uint32_t effect = game::fn::sound_play_character_effect.address;
constexpr uint32_t once = game::fn::sound_play_character_once.address;

// As the cases show, a word holds a chance in its top byte, a flag 0x00200000 that holds it back
// while its channel is busy, a count of alternatives from 0x00010000 up, and an id in the low
// half. Id 2020 (0x7E4) stands for entry 2020 - 2000 = 20 of the character's table.
struct ResolveCase {
    const char* name;
    uint32_t word;
    uint32_t channel;
    uint32_t entry;   // entry 20 of the character's sound table
    bool busy;
    int32_t random;   // the random byte drawn; -1: no draw may be made
    uint32_t pick;    // what sound_random_id adds to its first id
    uint32_t result;  // 0: nothing to play
    uint32_t stored;
};

// A chance passes when the random byte is not above it: 0x40 plays at 64 and not at 65. A caller's
// word with upper bits set uses its own chance, even 0, in place of the entry's. For 0x002007E4,
// entry 0x7F030155 supplies three ids from 0x155, so a pick of 2 gives 0x157. A word that does not
// play is left as it was.
TEST_F(SoundCues, WordsResolveThroughTablesChancesAndAlternatives) {
    const ResolveCase cases[] = {
        {"plain id, no draw", 0x00000123, sc::voice, 0, false, -1, 0, 1, 0x123},
        {"bit 15 kept alone", 0x00008123, sc::voice, 0, false, -1, 0, 1, 0x8123},
        {"two alternatives", 0xFF020144, sc::effect, 0, false, 0xFF, 1, 1, 0x145},
        {"bit 15 dropped with a count", 0xFF018123, sc::effect, 0, false, 0x10, 0, 1, 0x123},
        {"chance 0x40 at 64", 0x40000010, sc::voice, 0, false, 0x40, 0, 1, 0x10},
        {"chance 0x40 at 65", 0x40000010, sc::voice, 0, false, 0x41, 0, 0, 0x40000010},
        {"busy channel", 0x002007E4, sc::effect, 0x7F030155, true, -1, 0, 0, 0x002007E4},
        {"table: caller's chance 0, byte 0", 0x002007E4, sc::effect, 0x7F030155, false, 0, 2, 1, 0x157},
        {"table: caller's chance 0, byte 1", 0x002007E4, sc::effect, 0x7F030155, false, 1, 0, 0, 0x002007E4},
        {"table: the entry's own chance", 0x000007E4, sc::effect, 0x7F030155, true, 0x7F, 0, 1, 0x155},
        {"table entry 0", 0x000007E4, sc::voice, 0, false, -1, 0, 0, 0x000007E4},
        {"speech stream busy", 0x00200005, sc::speech, 0, true, -1, 0, 0, 0x00200005},
        {"other channels never busy", 0x00200005, 7, 0, true, 0, 0, 1, 0x5},
    };
    const vaddr word_at = data_at + 0x100;
    for (const ResolveCase& k : cases) {
        write_u32(data_at + 0x400 + 4 * 20, k.entry);
        voice_busy = effect_busy = k.busy;
        stream_state = k.busy ? 1 : 0;
        pick = k.pick;
        // The upper bytes are filled with other digits to show that only the low byte is compared
        // with the chance.
        if (k.random >= 0) draws->script_u32({0x12345600u | static_cast<uint32_t>(k.random)});
        draws->clear();
        write_u32(word_at, k.word);
        // The routine works in place: it returns 1 and leaves the bare id at word_at, or returns
        // 0.
        EXPECT_EQ(U32(call(game::char_sound_resolve, c, word_at, k.channel)), k.result) << k.name;
        EXPECT_EQ(read_u32(word_at), k.stored) << k.name;
        EXPECT_EQ(draws->u32_draws(), k.random >= 0 ? 1u : 0u) << k.name;
        EXPECT_EQ(draws->unused(), 0u) << k.name;
    }
    // Each channel asks after its own sounds: a busy voice holds back a
    // voice word only, a busy effect an effect word only.
    for (const auto& [busy_voice, channel, plays] :
         {std::tuple{true, sc::voice, 0u}, std::tuple{true, sc::effect, 1u}, std::tuple{false, sc::voice, 1u},
          std::tuple{false, sc::effect, 0u}}) {
        voice_busy = busy_voice ? 1 : 0;
        effect_busy = busy_voice ? 0 : 1;
        stream_state = 0;
        // The chance byte is 0, so a free channel plays only on a random byte of 0; no draw is
        // scripted here, and the expected 1 relies on the unscripted one giving that.
        write_u32(word_at, 0x00200005);
        EXPECT_EQ(U32(call(game::char_sound_resolve, c, word_at, channel)), plays) << busy_voice << " " << channel;
    }
}

// The comparison includes the chance itself, so bytes 0 to 64 pass, which makes 65 of 256.
TEST_F(SoundCues, AChanceByteOf0x40PlaysFor65OfTheRandomBytes) {
    int played = 0;
    for (uint32_t r = 0; r < 256; r++) {
        draws->script_u32({r});
        run(game::char_voice_cue_300_1800, 0x40000010);
        played += static_cast<int>(plays().size());
    }
    EXPECT_EQ(played, 65);
}

// Ids 2000 and 2001 need the character's table, and neither set can supply one. Both runs are
// silent, and together they write exactly one line to the log.
TEST_F(SoundCues, SoundSetsWithoutATableStaySilent) {
    write_u8(c + cr::sound_bank, 9);  // beyond the eight sets
    ::testing::internal::CaptureStderr();
    run(game::char_voice_cue_300_1800, 2000);
    write_u8(c + cr::sound_bank, 4);  // a set whose table is 0
    run(game::char_voice_cue_300_1800, 2001);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// Holds the declared routine itself, so the table can both call it and print its address when a
// row fails.
struct CueCase {
    game::RoutineOf<void(uint8_t)> at;
    uint32_t routine;
    uint32_t volume;
    int32_t near, far;
};

// The quiet cues play at half the volume, 14000 instead of 28000. The grounded and unique cues
// belong here too, because the fixture starts with the character on the floor, no catch timer and
// no sound playing.
TEST_F(SoundCues, EachCuePlaysOnItsChannelWithItsDistances) {
    const CueCase cases[] = {
        {game::fn::char_voice_cue_300_1800, voice, 28000, 300, 1800},  {game::fn::char_voice_cue_100_800, voice, 28000, 100, 800},
        {game::fn::char_voice_cue_190_1300, voice, 28000, 190, 1300},  {game::fn::char_voice_cue_300_3000, voice, 28000, 300, 3000},
        {game::fn::char_voice_cue_700_4000, voice, 28000, 700, 4000},  {game::fn::char_voice_cue_3000_8000, voice, 28000, 3000, 8000},
        {game::fn::char_voice_cue_quiet_300_1800, voice, 14000, 300, 1800},  {game::fn::char_voice_cue_quiet_300_3000, voice, 14000, 300, 3000},
        {game::fn::char_voice_cue_grounded, voice, 28000, 300, 1800},  {game::fn::char_voice_cue_unique_80_800, voice, 28000, 80, 800},
        {game::fn::char_speech_cue_300_1800, game::fn::sound_play_speech_nearest.address, 28000, 300, 1800},
        {game::fn::char_effect_cue_300_1800, effect, 28000, 300, 1800}, {game::fn::char_effect_cue_100_800, effect, 28000, 100, 800},
        {game::fn::char_effect_cue_190_1300, effect, 28000, 190, 1300}, {game::fn::char_effect_cue_300_3000, effect, 28000, 300, 3000},
        {game::fn::char_effect_cue_700_4000, effect, 28000, 700, 4000}, {game::fn::char_effect_cue_3000_8000, effect, 28000, 3000, 8000},
        {game::fn::char_effect_cue_quiet_300_3000, effect, 14000, 300, 3000},
    };
    for (const CueCase& k : cases) {
        write_u32(bf::current_command_word, 0x00010077);  // one alternative: a draw and sound_random_id
        draws->script_u32({0});
        neighbours.clear_calls();
        // Called through its declaration instead of run(), which is why the word and the recorded
        // calls are prepared by hand above.
        k.at(rdram, &ctx, 0u);
        EXPECT_EQ(plays(), (std::vector<Play>{{k.routine, 0x77, k.volume, k.near, k.far}})) << std::hex << k.at.shape.address;
        // The resolved id is written back over the command word, with the count gone.
        EXPECT_EQ(read_u32(bf::current_command_word), 0x77u) << std::hex << k.at.shape.address;
    }
}

TEST_F(SoundCues, PlayersUseFixedLoudnessForThePlayerAndStopOnWordZero) {
    // A non-zero camera marks the character as the player. The cue's own 700 and 4000 then give
    // way to 500 and 2500, and the volume becomes 24000, or 12000 for a quiet cue.
    write_u32(c + cr::camera, 0x80600000);
    run(game::char_voice_cue_700_4000, 0x00000123);
    EXPECT_EQ(plays(), (std::vector<Play>{{voice, 0x123, 24000, 500, 2500}}));
    run(game::char_effect_cue_quiet_300_3000, 0x00000124);
    EXPECT_EQ(plays(), (std::vector<Play>{{effect, 0x124, 12000, 500, 2500}}));
    // Word 0: the normal players stop their channel; the quiet ones play id 0.
    write_u32(bf::current_command_word, 0);
    neighbours.clear_calls();
    // These play whatever is in the command word without resolving it first, so word 0 reaches
    // them unchanged.
    call(game::char_voice_play_current, 300u, 1800u);
    call(game::char_effect_play_current, 300u, 1800u);
    call(game::char_voice_play_current_quiet, 300u, 1800u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_character_voice), 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_character_effect), 1u);
    EXPECT_EQ(plays(), (std::vector<Play>{{voice, 0, 12000, 500, 2500}}));
    // Speech keeps the given distances for the player too; a negative near
    // distance travels as a signed halfword.
    write_u32(bf::current_command_word, 5);
    neighbours.clear_calls();
    // The volume also stays at 28000 here, although the camera set above still marks the character
    // as the player.
    call(game::char_speech_play_current, 0xFFFFu, 900u);
    EXPECT_EQ(plays(), (std::vector<Play>{{game::fn::sound_play_speech_nearest.address, 5, 28000, -1, 900}}));
}

// The grounded cue needs a floor distance of exactly 0 and a catch timer of 0; either one alone is
// not enough. The unique cue asks whether its id is already playing and stays silent if so.
TEST_F(SoundCues, GroundedAndUniqueCuesWaitForTheirConditions) {
    struct {
        float above;
        uint8_t hit;
        size_t plays;
    } const grounded[] = {{0.0f, 0, 1}, {0.5f, 0, 0}, {0.0f, 60, 0}};
    for (const auto& k : grounded) {
        write_f32(c + cr::floor_dist, k.above);
        write_u8(c + cr::catch_timer, k.hit);
        run(game::char_voice_cue_grounded, 0x31);
        EXPECT_EQ(plays().size(), k.plays) << k.above << " " << int(k.hit);
    }
    id_playing = 1;
    run(game::char_voice_cue_unique_80_800, 0x31);
    EXPECT_TRUE(plays().empty());
    ASSERT_EQ(neighbours.calls_to(game::fn::sound_id_playing).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_id_playing)[0].u32("id"), 0x31u);
    id_playing = 0;
    run(game::char_voice_cue_unique_80_800, 0x31);
    EXPECT_EQ(plays(), (std::vector<Play>{{voice, 0x31, 28000, 80, 800}}));
    run(game::char_voice_stop, 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop_character_voice).at(0).address("character"), c);
    run(game::char_effect_stop, 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop_character_effect).at(0).address("character"), c);
}

// A step word is laid out differently from a cue word: the id in the low 11 bits, the mode in the
// next three, then 0x4000 for "only this type" and 0x8000 for "not this type", with the type in
// the top byte. 0x3923 is thus id 0x123 in mode 7, the unique one.
struct StepCase {
    const char* name;
    uint32_t word;
    int32_t handle_plays;
    std::vector<std::pair<uint32_t, uint32_t>> plays;  // (routine, id)
};

// Modes 0, 2, 6 and 7 start a sound here, while 1, 3 and 5 are silent. Mode 7 compares the id with
// the sound its handle is playing: 0x99 lets 0x123 start, 0x123 does not. The type filters see 44
// and not 30, so "only type 30" is silent and "not type 30" plays.
TEST_F(SoundCues, StepSoundModesAndTypeFilters) {
    // Type 30 has variants: it steps as the type of its variant list's first record, 44.
    const vaddr info = data_at + 0x600;
    write_u32(game::character_data::char_type_info + 4 * 30, info);
    write_u8(info + game::char_type_info::base_variants.offset, 2);
    write_u8(info + game::char_type_info::variant_list.offset, 5);
    write_u32(game::character_life_data::variant_lists + 4 * 5, data_at + 0x680);
    write_u8(data_at + 0x680, 44);
    const StepCase cases[] = {
        {"voice", 0x00000123, -1, {{voice, 0x123}}},
        {"effect", 0x00001123, -1, {{effect, 0x123}}},
        {"once", 0x00003123, -1, {{once, 0x123}}},
        {"unique, not playing", 0x00003923, 0x99, {{voice, 0x123}}},
        {"unique, playing", 0x00003923, 0x123, {}},
        {"mode 1", 0x00000923, -1, {}},
        {"mode 3", 0x00001923, -1, {}},
        {"mode 5", 0x00002923, -1, {}},
        {"only type 44", 0x2C004123, -1, {{voice, 0x123}}},
        {"only type 30", 0x1E004123, -1, {}},
        {"not type 44", 0x2C008123, -1, {}},
        {"not type 30", 0x1E008123, -1, {{voice, 0x123}}},
        {"both filter bits", 0x1E00C123, -1, {{voice, 0x123}}},
    };
    for (const StepCase& k : cases) {
        handle_plays = k.handle_plays;
        // A leftover deferred step must be dropped by every new step, including those that play
        // nothing.
        write_u32(sc::pending_step_sound, 7);
        run(game::char_step_sound, k.word);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const Play& p : plays()) {
            got.push_back({p.routine, p.id});
            EXPECT_EQ(p.volume, 32000u) << k.name;
            EXPECT_EQ(p.near, 500) << k.name;
            EXPECT_EQ(p.far, 2500) << k.name;
        }
        EXPECT_EQ(got, k.plays) << k.name;
        EXPECT_EQ(read_u32(sc::pending_step_sound), 0u) << k.name;
    }
}

// Bit 0x00010000 defers a step: nothing plays, and the word plus one is kept, 0x00011004 as
// 0x00011005. The next command brings up to three further ids, packed from bits 0, 11 and 22, and
// the choice plays in the mode of the deferred word.
TEST_F(SoundCues, ADeferredStepPlaysOneOfItsAlternativesInItsMode) {
    run(game::char_step_sound, 0x00011004);  // effect mode, id 4, deferred
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(read_u32(sc::pending_step_sound), 0x00011005u);
    pick = 2;  // the third of (4, 5, 6, 7)
    run(game::char_step_sound_alternatives, 5u | (6u << 11) | (7u << 22));
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_random_id).at(0).u32("first"), 4u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_random_id).at(0).u32("count"), 4u);
    EXPECT_EQ(plays(), (std::vector<Play>{{effect, 6, 32000, 500, 2500}}));
    EXPECT_EQ(read_u32(sc::pending_step_sound), 0u);
    // One further id: two candidates. Nothing deferred: nothing at all.
    run(game::char_step_sound, 0x00011004);
    pick = 1;
    // The fake answers 4 + 1 = 5, yet 9 is played: only the distance from the first id counts, as
    // an index into the candidates (4, 9).
    run(game::char_step_sound_alternatives, 9);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_random_id).at(0).u32("count"), 2u);
    EXPECT_EQ(plays(), (std::vector<Play>{{effect, 9, 32000, 500, 2500}}));
    // The run before used up the deferred step, so the same word now makes no call of any kind.
    run(game::char_step_sound_alternatives, 9);
    EXPECT_TRUE(neighbours.calls().empty());
    // No further ids: the deferred one itself.
    run(game::char_step_sound, 0x00010004);
    run(game::char_step_sound_alternatives, 0);
    EXPECT_EQ(plays(), (std::vector<Play>{{voice, 4, 32000, 500, 2500}}));
}

// One step in mode 4, where the sound comes from the floor and not from an id in the word.
struct FootstepCase {
    const char* name;
    int32_t last_view;
    uint32_t surface;
    int16_t draw_offset;
    float water_y, pos_y;
    float speed;          // the player's speed
    uint32_t table_sound; // the footstep table's answer
    std::vector<Play> plays;
    uint32_t surface_kind_asked;  // 0: the table is not asked
};

// Loudness runs from half at speed 0 or below to full: of 20000, speed -4 gives 10000, 15 gives
// 15000 and 80 gives 20000. Under water the table is asked for surface 8 and the base is 32000, so
// 15 gives 24000. On surface 12 a speed of 5 already gives three quarters. With a last view index
// of 2 nothing is asked or played.
TEST_F(SoundCues, FootstepsFollowTheSurfaceTheWaterAndTheSpeed) {
    const float no_water = -30000.0f;
    write_f32(sc::no_water_step, no_water);
    // The player's speed is the first float of this PlayerState, written for each row below.
    write_u32(c + cr::player_state, data_at + 0x700);
    surface_volume = 20000;
    const FootstepCase cases[] = {
        {"dry, half speed", 0, 3, 0, no_water, 10.0f, 15.0f, 0x77, {{voice, 0x77, 15000, 500, 2500}}, 3},
        {"dry, fast", 1, 3, 0, 0.0f, 10.0f, 80.0f, 0x77, {{voice, 0x77, 20000, 500, 2500}}, 3},
        {"dry, standing", 1, 3, 0, 0.0f, 10.0f, -4.0f, 0x77, {{voice, 0x77, 10000, 500, 2500}}, 3},
        {"no table sound", 0, 3, 0, no_water, 10.0f, 15.0f, 0, {}, 3},
        {"three views", 2, 3, 0, no_water, 10.0f, 15.0f, 0x77, {}, 0},
        {"under water", 0, 3, 0, 50.0f, 10.0f, 15.0f, 0x77, {{once, 0x77, 24000, 500, 2500}}, 8},
        {"ice crunch", 0, 12, -16, no_water, 10.0f, 5.0f, 0x77, {{voice, 0x9D, 24000, 500, 2500}}, 0},
        {"sunk into ice", 0, 12, -17, no_water, 10.0f, 5.0f, 0x77, {{voice, 0x77, 15000, 500, 2500}}, 12},
    };
    for (const FootstepCase& k : cases) {
        write_u32(game::last_view_index, static_cast<uint32_t>(k.last_view));
        // The 0x1000 is a stray bit above the surface number; the table must still be asked for
        // the bare surface.
        write_u32(c + cr::floor_word, 0x1000 | k.surface);
        write_u16(c + cr::draw_offset, static_cast<uint16_t>(k.draw_offset));
        write_f32(c + cr::water_y, k.water_y);
        write_f32(c + cr::pos[1], k.pos_y);
        write_f32(data_at + 0x700, k.speed);
        surface_sound = k.table_sound;
        // Matters for the ice crunch alone: its 0x9D is a first id of 0x9C plus this pick. The
        // crunch is heard at a draw offset of -16, while at -17 the table answers instead.
        pick = 1;
        // 0x2005 is mode 4 with 5 in the id bits, which reaches the table as the action.
        run(game::char_step_sound, 0x00002005);
        EXPECT_EQ(plays(), k.plays) << k.name;
        const auto asked = neighbours.calls_to(game::fn::sound_surface_id);
        EXPECT_EQ(asked.size(), k.surface_kind_asked != 0 ? 1u : 0u) << k.name;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].u32("surface"), k.surface_kind_asked) << k.name;
            EXPECT_EQ(asked[0].address("volume") != 0, k.surface_kind_asked != 8) << k.name;  // under water: no volume cell
            EXPECT_EQ(asked[0].u32("action"), 5u) << k.name;
        }
    }
    // Without a PlayerState the speed is the vertical speed, not the
    // horizontal one: 15 of 30 gives three quarters of the volume.
    write_u32(c + cr::player_state, 0);
    write_u32(game::last_view_index, 0);
    write_u32(c + cr::floor_word, 0x1003);
    write_f32(c + cr::water_y, no_water);
    write_f32(c + cr::speed_y, 15.0f);
    // Fast enough for the full 20000, so the expected 15000 can only come from the vertical speed.
    write_f32(c + cr::speed, 80.0f);
    surface_sound = 0x77;
    run(game::char_step_sound, 0x00002005);
    EXPECT_EQ(plays(), (std::vector<Play>{{voice, 0x77, 15000, 500, 2500}}));
}

TEST_F(SoundCues, StepsAboveWaterAndSplashes) {
    write_f32(c + cr::water_y, 20.0f);
    write_f32(c + cr::pos[1], 10.0f);
    run(game::char_step_sound_above_water, 0x00000042);
    EXPECT_TRUE(plays().empty());
    // Standing exactly at the surface counts as above water; only a lower position is silent.
    write_f32(c + cr::pos[1], 20.0f);
    run(game::char_step_sound_above_water, 0x00000042);
    EXPECT_EQ(plays().size(), 1u);

    const float no_water = -30000.0f;
    write_f32(sc::no_water_splash, no_water);
    // Less than 60 below the surface, the low two bits of the draw choose among four sounds: 5
    // acts as 1 and gives 0x90, 7 acts as 3 and gives 1557. At 20 - (-40) = 60 the sound is 9 and
    // no draw is made. Without water the depth is ignored, so even -1000 draws, and 4 acts as 0.
    struct {
        float water_y, pos_y;
        int32_t random;  // -1: no draw
        uint32_t sound;
    } const splashes[] = {
        {20.0f, -39.0f, 0, 0x8F}, {20.0f, -39.0f, 5, 0x90}, {20.0f, -39.0f, 2, 1556}, {20.0f, -39.0f, 7, 1557},
        {20.0f, -40.0f, -1, 9},   {no_water, -1000.0f, 4, 0x8F},
    };
    for (const auto& k : splashes) {
        write_f32(c + cr::water_y, k.water_y);
        write_f32(c + cr::pos[1], k.pos_y);
        if (k.random >= 0) draws->script_u32({static_cast<uint32_t>(k.random)});
        draws->clear();
        run(game::char_splash_sound, 0);
        const auto sounds = neighbours.calls_to(game::fn::char_sound_once);
        // Stops the test when no sound was recorded, since the lines below read the first entry.
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].u32("id"), k.sound) << k.pos_y << " " << k.random;
        EXPECT_EQ(sounds[0].address("character"), c);
        EXPECT_EQ(draws->u32_draws(), k.random >= 0 ? 1u : 0u);
    }
}

} // namespace sound_cues_test
