/*
 * Feeds scene event records to the game's record driver and checks what they start, write or leave
 * alone. A test describes a scene as tracks with records, starts it, and offers one record to a
 * chain of three dispatchers, which are asked in turn until one takes it. The routines the
 * dispatchers start are fakes that record their arguments, so a result is either a recorded call
 * or a value in console memory. Tables of rows share one memory image, so a row drops its scene,
 * and sets back the state it changed for later rows, before the next one begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/behaviours/block1/screen_sequence.h"
#include "game/behaviours/block3/gunfire.h"
#include "game/behaviours/block4/arcs.h"
#include "game/characters/anim_state.h"
#include "game/chardraw/attachments.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/dialogue/dialogue_box.h"
#include "game/effects/screen_splashes.h"
#include "game/emitters/char_effect_stream.h"
#include "game/emitters/drip_emitters.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/type_effects/spawn_by_type.h"
#include "game/behaviours/block2/heavy_impact.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/effects/decals.h"
#include "game/effects/emitters.h"
#include "game/fire_effects/stat_pickup.h"
#include "game/frame.h"
#include "game/hud/angles.h"
#include "game/hud/floor_contact.h"
#include "game/sprite_particles/emitter_presets.h"
#include "game/gfx/dbobj.h"
#include "game/modes/scene_action_routines.h"
#include "game/modes/scene_player.h"
#include "scene_fixture.h"
#include "support/library_copies.h"
#include "support/random_draws.h"

namespace scene_actions_test {

using game::float_bits;
using game::vaddr;
using namespace game::scene_data;
using test::SceneAsset;
using test::SceneEvent;
using test::SceneEventList;
using test::SceneTrack;

// The character is the fourth record of an array that starts with the player's, each record being
// 812 bytes long. Using a record other than the player's makes an action on the wrong one visible.
constexpr vaddr player = 0x800CC2D0, character = player + 812 * 3;
// Scratch blocks that SetUp connects: the state is reached through the pointer at player + 0x31C,
// and the attachment is what the faked lookup answers for set 3.
constexpr vaddr player_state = 0x80500700, attachment = 0x80500600;
constexpr vaddr scenery = 0x80500000;
// Both are reached through pointers that SetUp plants, the second through the entry for character
// type 83.
constexpr vaddr level_info = 0x80500100, type_info = 0x80500200;
// The ids differ from each other, from slot 3 and from scene 6. A handler that passes the wrong
// one of these numbers therefore fails its row.
constexpr uint8_t character_id = 7, scenery_id = 8;
constexpr uint32_t scene = 6;        // the fixture's scene number, apart from the character's slot 3
constexpr uint32_t ignored = 0xFFFFFFFF;  // an argument the row does not check
constexpr uint8_t untouched = 0xAA;  // planted in a row's global before the record runs
// Three floats in a row, x, y and z, at +0x14 of the character record. Many handlers are expected
// to pass on this address itself.
constexpr vaddr position = character + 0x14;
// Two bytes the dialogue records depend on. With the first at 0 a dialogue record is declined, and
// the second decides which record types open a box.
constexpr vaddr dialogue_enabled = 0x800E0BF4, text_language = 0x800BEAAB;
// Positions in the chain, in the order the dispatchers are asked. They double as the numbers
// stored in asked and taken.
constexpr int first = 0, second = 1, media = 2, nobody = -1;

// Arguments are compared as 32-bit words, so -1 has to be written as 0xFFFFFFFF, and a float as
// its bit pattern, which the next helper gives.
uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t f(float v) { return float_bits(v); }

// The records of a row run one at a time through the record driver with the
// three dispatchers entered for real; each dispatcher is watched for being
// asked and for taking the record. Everything they start is a fake.
class SceneActions : public test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
// Makes one fake per routine in the project's list, so that a routine added there is covered
// without a change here. heap_alloc is left out because it has to run for real.
#define FAKE_ACTION_ROUTINE(name) \
    if (std::string_view(#name) != "heap_alloc") neighbours.fake(test::neighbour_address(#name));
        GAME_SCENE_ACTION_ROUTINES(FAKE_ACTION_ROUTINE)
#undef FAKE_ACTION_ROUTINE
        test::watch_library_copies(neighbours);
        neighbours.fake_all(game::fn::dialogue_box_destroy, game::fn::char_set_animation,
                            game::fn::char_set_expression);
        // A handler that asks for a block gets real memory it can fill. If the routine can't be
        // entered, SetUp stops here and the tests do not run on a heap that hands out nothing.
        ASSERT_TRUE(test::enter_game_routine("heap_alloc"));
        // Answers by the id of the call being served, which is already the last one recorded when
        // the fake's body runs. Another id gets 0, as for a character that is not there.
        neighbours.fake(game::fn::char_lookup, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::char_lookup).back().u32("id") == character_id ? character : 0;
        });
        // The same scheme for scenery: id 8 finds the object and another id finds nothing.
        neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::dbobj_find).back().u32("id") == scenery_id ? scenery : 0;
        });
        // The order has to match the constants first, second and media, because the loop index
        // below is what gets recorded.
        const std::pair<vaddr, recomp_func_t*> dispatchers[] = {
            {game::fn::func_1502460C.address, game::func_1502460C},
            {game::fn::func_150265CC.address, game::func_150265CC},
            {game::fn::scene_event_actions_media.address, game::scene_event_actions_media}};
        for (int n = 0; n < 3; ++n) {
            // Wraps the real dispatcher so that it still does its work. The index and the routine
            // are captured by value, since the loop variable and this array are gone by the time a
            // record runs.
            neighbours.fake(dispatchers[n].first, [this, n, run = dispatchers[n].second](uint8_t* r, recomp_context* c) {
                asked.push_back(n);
                run(r, c);
                // A dispatcher reports that it took the record by returning 1 in r2. This is read
                // after the real routine has run, so a record that was asked about but declined
                // stays out of taken.
                if (c->r2 == 1) taken.push_back(n);
            });
        }
        // The dispatchers and the two lookups are called even for records that do nothing, so
        // effects() has to leave them out.
        for (vaddr name_addr : {dispatcher_names[0], dispatcher_names[1], dispatcher_names[2], lookup_names[0], lookup_names[1]}) quiet.push_back(name_addr);
        write_u8(character + 0x04, 83);
        write_u8(character + 0x3B, character_id);
        // The x of 10.5 has a fraction on purpose: a row can tell a float that was passed on,
        // 10.5, from a coordinate cut to a whole unit, 10.
        for (auto [at, v] : {std::pair{0u, 10.5f}, {4u, 20.0f}, {8u, 30.0f}}) write_f32(position + at, v);
        // Values that count up show which bytes a handler picked. Colour entries are three bytes
        // wide, so entry 2 starts at byte 6 and reads 76, 77, 78.
        for (uint32_t n = 0; n < 9; ++n) write_u8(0x80084118 + n, static_cast<uint8_t>(70 + n));  // dialogue colours
        // Entries are four bytes long and the kind is the second half of each, hence the + 2.
        write_u16(0x8008412C + 4 * 1 + 2, 17);  // emitter kind entry 1
        write_u16(0x8008412C + 4 * 3 + 2, 18);  // emitter kind entry 3
        // Entry 1 starts at 3 * 1, so the tint row with +5 = 1 expects 13, 14, 15. Entry 3 lies
        // past these nine bytes and must start nothing.
        for (uint32_t n = 0; n < 9; ++n) write_u8(0x8008413C + n, static_cast<uint8_t>(10 + n));  // tint colours
        // Read the same way by the fade rows: entry 1 gives 43, 44, 45 and entry 2 gives 46, 47,
        // 48.
        for (uint32_t n = 0; n < 9; ++n) write_u8(fade_colours + n, static_cast<uint8_t>(40 + n));
        write_u32(0x800B0DF0, level_info);
        // A table of 4-byte pointers indexed by character type. Only the entry for type 83 is
        // filled here.
        write_u32(0x800D1C90 + 4 * 83, type_info);
        // Command 114 is expected to turn this whole number into the float 70.0 at +0xC8 of the
        // character.
        write_u16(type_info + 6, 70);
        write_f32(0x80096BFC, 0.5f);  // the badge's slide scale
        write_f32(0x80096DD0, 1.5f), write_f32(0x80096DCC, 0.75f);  // the floor particles' two scales
        write_f32(0x80096BE0, 7.5f);  // the lit prop's bottom
        // Four different scales, so a row shows which one was used: command 101 with +5 = 1, 2, 3
        // and 4 expects 1.5, 2.5, 3.5 and 4.5 in turn.
        for (auto [at, v] : {std::pair{0x80096C68u, 1.5f}, {0x80096C6Cu, 2.5f}, {0x80096C70u, 3.5f}, {0x80096C74u, 4.5f}}) {
            write_f32(at, v);  // the placed handlers' scales
        }
        write_u32(0x80090214, 0x0000AAAA);  // attachment values 0 and 1
        // The type-13 rows pick value 1 and expect its low half, 0x5678, in the attachment. Value
        // 0 differs, so a wrong index is noticed.
        write_u32(0x80090214 + 4, 0x12345678);
        write_u32(player + 0x31C, player_state);
        // Finds the attachment for set 3 alone. The type-13 records carry 2 and ask for set 3, one
        // higher, so a handler that forgot the step would get 0 here.
        neighbours.fake(game::fn::char_find_attachment, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::char_find_attachment).back().u32("set") == 3 ? attachment : 0;
        });
    }

    // Starts a scene whose track 0 holds the records (on the character, or
    // a track of `kind`), then offers its first record (time 0) to the chain.
    void run(std::vector<SceneEvent> records, uint16_t kind = 2, const std::function<void()>& before = {}, std::vector<SceneTrack> more = {}) {
        SceneTrack t;
        t.kind = kind;
        // The subject id has to suit the kind of track: 7 is looked up as a character and 8 as
        // scenery. Other kinds have no subject and get 0.
        t.subject = kind == 2 ? character_id : kind == 3 ? scenery_id : 0;
        // One path key, at (10, 20, 30). It nearly matches the character's place but has a whole
        // x, which separates what comes from the path from what comes from the subject.
        t.path = {{10, 20, 30}};
        // The scene ends at tick 1000. An effect without an end mark of its own can run to this
        // time, so 1000 turns up as a length in some rows.
        t.events = SceneEventList{.scene_end = 1000, .records = std::move(records)};
        SceneAsset a;
        a.tracks = {t};
        // Extra tracks come after the one that holds the records, so they are numbered from 1.
        for (SceneTrack& m : more) a.tracks.push_back(std::move(m));
        // Three data blocks, numbered 0 to 2, so block 3 is the first past the end. Two begin with
        // a marker byte and the middle one with plain text, for the dialogue test.
        a.blocks = {{0xBE, 'H', 'i', 0}, {'O', 'k', 0, 0}, {0xBF, 'Y', 'o', 0}};
        start(a, scene);
        // Called between start and record, because track states exist only once the scene has
        // started and a value planted earlier could be overwritten by the start.
        if (before) before();
        // Starting a scene can make calls and run records of its own. Clearing here leaves just
        // what the offered record causes.
        neighbours.clear_calls();
        asked.clear();
        taken.clear();
        // After the record come the track, 0, and the record's unit index. Records are 8 bytes
        // long and the first one lies 32 bytes into its list, so its unit is 32 / 8 = 4. The
        // fourth value is the time.
        game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 0u, 0u);
    }
    // The first entry of event_lists belongs to track 0. The 32 bytes in front of the first record
    // are the list's own head.
    vaddr first_record() { return read_u32(event_lists) + 32; }

    // The calls the dispatchers made to the routines they start.
    std::vector<test::NeighbourCall> effects() {
        std::vector<test::NeighbourCall> out;
        for (const auto& c : neighbours.calls()) {
            // Keeps the order of the calls, so a failing row can name the first routine that
            // should not have been started.
            if (std::find(quiet.begin(), quiet.end(), c.vram) == quiet.end()) out.push_back(c);
        }
        return out;
    }
    // The leading words of the one call to `routine`, where its declaration
    // puts them (a float in f12/f14 as its bits).
    void expect_call(const char* routine, const std::vector<uint32_t>& args) {
        const auto calls = calls_to(routine);
        // Exactly one call is required. This is an assertion because the lines below read the
        // first call.
        ASSERT_EQ(calls.size(), 1u) << routine;
        const std::vector<uint32_t> words = test::declared_words(calls[0], args.size());
        for (size_t n = 0; n < args.size(); ++n) {
            // A stack address or another value that the row can't know in advance is marked as
            // ignored and passed over, without losing the position of the arguments after it.
            if (args[n] != ignored) {
                EXPECT_EQ(words[n], args[n]) << routine << " argument " << n;
            }
        }
    }

    // Filled by the wrapped dispatchers and emptied at the start of each run, so they describe one
    // record.
    std::vector<int> asked, taken;
    // Filled by a fake in the test for bolts and chunks, which has to copy the arrays while the
    // call is running.
    std::vector<float> burst_angles;
    std::vector<int16_t> burst_ranges;
    std::vector<vaddr> quiet;
    // Kept as members next to lookup_names so that SetUp can add both to quiet in a single loop.
    const vaddr dispatcher_names[3] = {game::fn::func_1502460C.address, game::fn::func_150265CC.address,
                                       game::fn::scene_event_actions_media.address};
    const vaddr lookup_names[2] = {game::fn::char_lookup.address, game::fn::dbobj_find.address};
};

// One row per record kind and command code: the record (the first runs; a
// later one is its end mark, 30 ticks on), the dispatcher that takes it, and
// what it does: one call of a routine with its leading arguments, a global
// and its value, or nothing at all.
struct Row {
    std::string what;
    std::vector<SceneEvent> records;
    int taker;
    // Without a routine the row expects either a changed global or no started effect at all. The
    // check that follows the run tells these cases apart.
    const char* routine = nullptr;
    std::vector<uint32_t> args = {};
    // Address 0 stands for no global. Any other address is filled with a marker byte before the
    // record runs and compared with value afterwards.
    vaddr global = 0;
    uint32_t value = 0;
    // Number of bytes compared. A wider global keeps the planted marker in its first byte unless
    // the command writes that byte too.
    int width = 1;
    uint8_t character_type = 83;
    // Single bytes written after the scene has started. A pointer therefore has to be given as
    // four entries, highest byte first.
    std::vector<std::pair<vaddr, uint8_t>> pokes = {};
};

// The delay is the time to the next record. Its default of 30 is why so many rows expect a length
// of 30 once an end mark follows.
SceneEvent command(int16_t code, int8_t p4 = 0, int8_t p5 = 0, int16_t p6 = 0, uint8_t delay = 30) { return {5, delay, code, p4, p5, p6}; }
// +4 = 1 makes it the end of an effect. The command code and +5 have to match the start, as +5
// tells effects of one command apart.
SceneEvent end_mark(int16_t code, int8_t p4 = 1, int8_t p5 = 0) { return {5, 0, code, p4, p5}; }

// The character's joint matrices at +0x1D4, planted byte by byte.
constexpr vaddr joints = 0x80500800;
// Spells the address 0x80500800 one byte at a time, because pokes are bytes and console memory has
// the highest byte first.
const std::vector<std::pair<vaddr, uint8_t>> joints_poke = {
    {character + 0x1D4, 0x80}, {character + 0x1D5, 0x50}, {character + 0x1D6, 0x08}, {character + 0x1D7, 0x00}};

// A record passes if the right dispatcher takes it, no later one is asked, and its one visible
// result matches. The rows are independent: each starts its own scene on the same character and
// puts back what it switched on.
TEST_F(SceneActions, EachRecordIsTakenByExactlyOneDispatcherAndActs) {
    // A length comes from the next fitting record. A type-4 record with its successor 30 ticks on
    // stores 30 / 2 = 15, one with 600 ticks would give 300 and is capped at 255, and one at the
    // same time stores 1. Rows whose index lies past a table still name a taker: the record counts
    // as handled although nothing starts.
    const std::vector<Row> rows = {
        // Dialogue, character state and scene control.
        {"dialogue opens a box", {{7, 0, 0, 0, 1}}, first, "dialogue_box_create", {0, 0, 0, 0, dialogue_records + 4, scene}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"dialogue of another language", {{18, 0, 0, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"language 2 opens only type 15", {{15, 0, 0, 0, 1}}, first, "dialogue_box_create", {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 2}}},
        {"language 3 opens type 16", {{16, 0, 0, 0, 1}}, first, "dialogue_box_create", {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 3}}},
        {"language 4 opens type 14", {{14, 0, 0, 0, 1}}, first, "dialogue_box_create", {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 4}}},
        {"language 3 takes type 14 silently", {{14, 0, 0, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 3}}},
        {"language 2 takes type 7 silently", {{7, 0, 0, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 2}}},
        {"dialogue while boxes are off is declined", {{7, 0, 0, 0, 1}}, nobody, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 0}}},
        {"dialogue text past the scene's blocks", {{7, 0, 3, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"dialogue colour out of range", {{7, 0, 0, 0, 3}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"type 1 sets the variant", {{1, 0, 5}}, first, nullptr, {}, character + 0x1C9, 5},
        {"type 1 with 0 clears it", {{1, 0, 0}}, first, nullptr, {}, character + 0x1C9, 255},
        {"type 4 holds half the time to the next", {{4, 30, 9}, {4, 0, 0, 1}}, first, nullptr, {}, character + 0x135, 15},
        {"type 4 far ahead holds 255", {{4, 0, 9}, {0, 0, 600}, {4, 0, 0, 1}}, first, nullptr, {}, character + 0x135, 255},
        {"type 4 at the same time holds 1", {{4, 0, 9}, {4, 0, 0, 1}}, first, nullptr, {}, character + 0x135, 1},
        {"type 9 sets an eye shape", {{9, 0, 3, 1}}, first, nullptr, {}, character + 0x6D, 13},
        {"type 9 past the eye shapes", {{9, 0, 3, 2}}, first, nullptr, {}, character + 0x6E, untouched},
        {"type 12 expression to the next", {{12, 20, 4, 1}, {12, 0, 0}}, first, "char_set_expression", {character, 4, 3, 20, 1}},
        {"type 12 held expression", {{12, 20, 4, 0, 1}}, first, "char_set_expression", {character, 4, 3, 0xFFFF, 0}},
        {"type 12 base expression", {{12, 0, 4, 0, 0, 1}}, first, "char_set_base_expression", {character, 4}},
        {"type 12 without expression", {{12, 0, 0, 2, 0, 1}}, first},
        {"type 13 attaches", {{13, 0, 2, 0}}, first, "char_attach", {character, 3, f(1.0f), 0}},
        {"type 13 detaches", {{13, 0, 2, 1}}, first, "char_detach", {character, 3}},
        {"type 13 sets its attachment's first word", {{13, 0, 2, 2, 1}}, first, nullptr, {}, attachment + 0x18, 0x5678, 2},
        {"type 13 sets its attachment's second word", {{13, 0, 2, 3, 1}}, first, nullptr, {}, attachment + 0x1A, 0x5678, 2},
        {"command 3 marks a scenery object", {command(3, 0, 1, scenery_id)}, first, nullptr, {}, scenery + 0x73, 0xA9},
        {"command 5 starts an emitter", {command(5, 0, 1), end_mark(5, 1, 1)}, first, "func_1518D1C0", {character, 17, 30, 0, scene}},
        {"command 5 with +5 = 7 uses entry 3", {command(5, 0, 7)}, first, "func_1518D1C0", {character, 18}},
        // An end mark of another +5 at 10 ticks, its own at 30.
        {"command 5 lasts to its own end mark", {command(5, 0, 1, 0, 10), {5, 20, 5, 1, 2}, end_mark(5, 1, 1)}, first, "func_1518D1C0",
         {character, 17, 30}},
        {"command 5 below the table", {command(5, 0, -1)}, first},
        {"command 8", {command(8)}, first, nullptr, {}, 0x800C3656, 1},
        {"command 9 off", {command(9, 1)}, first, nullptr, {}, 0x800C3658, 0},
        {"command 13", {command(13)}, first, nullptr, {}, scene_free_play, 1},
        {"command 18", {command(18)}, first, nullptr, {}, 0x800C365A, 1},
        {"command 19", {command(19, 6)}, first, nullptr, {}, 0x800C365C, 6},
        {"command 20 kills", {command(20)}, first, "char_die", {character}},
        {"command 20 removes", {command(20, 1)}, first, "char_remove", {character, 0}},
        {"command 21", {command(21)}, first, nullptr, {}, 0x800C365E, 1},
        {"command 22", {command(22, 0, 4, 9)}, first, nullptr, {}, character + 0x206, 5},
        {"command 23", {command(23, 0, 4, 9)}, first, nullptr, {}, character + 0x201, 9},
        {"command 24", {command(24)}, first},
        {"command 30 chains a scene", {command(30, 4)}, first, nullptr, {}, chained_scene, 5},
        {"command 37", {command(37, 40)}, first, "view_set_clip", {0, f(40.0f)}},
        {"command 48", {command(48, 2)}, first, "attach_kind_message", {character, 13, 7, 0}},
        {"command 54 lit effect", {command(54)}, first, "joint_trail_create", {character, 0, 300, 0, scene, 0}},
        {"command 54 message", {command(54, 1)}, first, "broadcast_event_b", {ignored, 7}},
        {"command 55 tint", {command(55, 0, 1), end_mark(55)}, first, "screen_tint_set", {13, 14, 15, 127, 30, 0}},
        {"command 55 tint colour out of range", {command(55, 0, 3)}, first},
        {"command 55 with +4 set clears the tint word", {command(55, 1)}, first, nullptr, {}, 0x800DDE10, 0, 2},
        {"command 56 pulse", {command(56, 0, 2), end_mark(56)}, first, "screen_pulse_start", {2, 30, 4, 127, 1}},
        {"command 60 part flags", {command(60, 1, 0, 5)}, first, nullptr, {}, character + 0x94, 0x10005, 4},
        // The word's first byte holds the row's marker 0xAA, the rest is planted.
        {"command 60 adds part flags", {command(60, 1, 1, 5)}, first, nullptr, {}, character + 0x94, 0xAA210007, 4, 83,
         {{character + 0x95, 0x20}, {character + 0x96, 0x00}, {character + 0x97, 0x02}}},
        {"command 60 clears part flags and bit 0", {command(60, 1, 2, 4)}, first, nullptr, {}, character + 0x94, 0xAA10000A, 4, 83,
         {{character + 0x95, 0x11}, {character + 0x96, 0x00}, {character + 0x97, 0x0F}}},
        {"command 61 owner", {command(61, 0, 4, 8)}, first, nullptr, {}, character + 0x65, 1},
        {"command 61 owner's word, sign-extended", {command(61, 0, -3, 8)}, first, nullptr, {}, character + 0x5C, 0xFFFFFFFD, 4},
        {"command 61 lets the owner go", {command(61, 1)}, first, nullptr, {}, character + 0x65, 0},
        {"command 66", {command(66, 1)}, first, nullptr, {}, 0x800D9890, 4},
        {"command 66 with +4 = 2 leaves it", {command(66, 2)}, first, nullptr, {}, 0x800D9890, untouched},
        {"command 67", {command(67), end_mark(67)}, first, "class94_quad_spawn", {ignored, ignored, 30, scene}},
        {"command 68 room change", {command(68, 12, 1, 3)}, first, "func_1501C730", {2, 12, 3, 0, 0}},
        {"command 68 mode request", {command(68, 12, 0, 3)}, first, "func_1501C730", {1, 12, 0, 0, 0}},
        {"command 69", {command(69), end_mark(69)}, first, "effect_class90_create", {0, 30, 255, 0, 0}},
        {"command 70", {command(70)}, first, "attach_kind_test_21", {character}},
        {"command 70 with +4 = 1", {command(70, 1)}, first, "attach_kind_test_21b", {character}},
        {"command 29 off a scenery track", {command(29)}, first, nullptr, {}, scenery + 0x6E, untouched},
        {"command 73", {command(73, 1, 0, -2)}, first, nullptr, {}, character + 0x2E8, w(-2), 4},
        {"command 74", {command(74, 0, 9)}, first, "sound_listener_set_override", {9}},
        {"command 75", {command(75, 1, 2, 3)}, first, nullptr, {}, character + 0x9C, 0x01020003, 4},
        {"command 84 with +4 = 1", {command(84, 1)}, first, nullptr, {}, 0x800C3660, 0xFE},
        {"command 85", {command(85, 3)}, first, "ambient_level_set", {3}},
        {"command 88", {command(88, 0, 0, 7)}, first, "view_set_clip", {0, ignored, f(70.0f)}},
        {"command 89", {command(89, 1)}, first, nullptr, {}, fade_in_at_end, 1},
        {"command 90 catches", {command(90)}, first, "char_catch_target", {character, f(156.0f), 1, 4, 0, 10, 255, 0, 1, 0}},
        {"command 92 outside its rooms", {command(92, 0, 1)}, first},
        {"command 98", {command(98)}, first, nullptr, {}, level_info + 8, 0},
        {"command 99", {command(99, 0, 0, 300)}, first, nullptr, {}, 0x80041FDC, 300, 4},
        {"command 102", {command(102)}, first},
        {"command 103", {command(103)}, first, "frontend_return", {}},
        {"command 105 floats", {command(105)}, first, nullptr, {}, character + 0x24, f(4.0f), 4},
        {"command 105 floats cleared", {command(105, 1)}, first, nullptr, {}, character + 0x20, f(0.0f), 4},
        {"command 105 drops what it holds", {command(105, 2)}, first, "char_detach", {character, 17}},
        {"command 105 ties it to the player", {command(105, 3)}, first, "char_link_to", {character, 0}, player + 0x13C, 103},
        {"command 105 tied: its owner is the player", {command(105, 3)}, first, "char_link_to", {character, 0}, character + 0x65, 1},
        {"command 105 marks the player's state", {command(105, 4)}, first, nullptr, {}, player_state + 0x17, 1},
        {"command 105 clears the character's own player state byte", {command(105, 6)}, first, nullptr, {}, player_state + 0x4E, 0, 1, 83,
         {{character + 0x31C, 0x80}, {character + 0x31D, 0x50}, {character + 0x31E, 0x07}, {character + 0x31F, 0x00}}},
        {"command 105 sets the attachment timer of the character", {command(105, 5)}, first, "char_attachment_word_set", {}, 0x800D154C, character, 4},
        {"command 106", {command(106, 0, 0, 12)}, first, nullptr, {}, camera_override_a, f(12.0f), 4},
        {"command 107", {command(107)}, first},
        {"command 108 broadcast", {command(108, 2, 1)}, first, "broadcast_event", {0, 43}},
        {"command 108 light", {command(108, 7)}, first, "light_set_by_owner", {3, 1}},
        {"command 108 object broadcast", {command(108, 16)}, first, "object_broadcast_all", {0, 78}},
        {"command 108 effect", {command(108, 22)}, first, "effect_class41_wrap", {character}},
        {"command 108 pickup at the track", {command(108, 0)}, first, "stat_pickup_create", {ignored, ignored, 1, 0, 2, 255, 1}},
        {"command 108 lit prop", {command(108, 1)}, first, "lit_prop_with_light", {5, 1, 0, ignored, f(7.5f), f(100.0f), w(-1), scene, 1}},
        {"command 108 room lights", {command(108, 4, 6)}, first, "room_light_groups_setup", {6}},
        {"command 108 light controllers", {command(108, 5)}, first, "light_controllers_message", {40, 23, 0}},
        {"command 108 channel 23", {command(108, 6, 3)}, first, "broadcast_event_code23", {3}},
        {"command 108 ribbon preset", {command(108, 8, 2)}, first, "ribbon_trail_preset", {2}},
        {"command 108 camera overlay", {command(108, 10)}, first, "camera_overlay_scripted_set", {camera_at, 0, 0, scene, 1}},
        {"command 108 camera broadcast", {command(108, 11)}, first, "broadcast_event33_all", {camera_at}},
        {"command 108 light group toggle", {command(108, 12)}, first, "light_group_toggle_b", {}},
        {"command 108 light groups event", {command(108, 13)}, first, "light_groups_toggle_event", {}},
        {"command 108 light group message", {command(108, 14)}, first, "light_group_message", {}},
        {"command 108 handler script", {command(108, 15)}, first, "handler_object_script", {255, 1}},
        {"command 108 object broadcast 79", {command(108, 17)}, first, "object_broadcast_all", {0, 79}},
        {"command 108 channel 24", {command(108, 18, 4)}, first, "broadcast_event_code24", {4}},
        {"command 108 light 11 on", {command(108, 19)}, first, "light_set_by_owner", {11, 0}},
        {"command 108 class broadcast", {command(108, 20)}, first, "broadcast_class_62_42", {character}},
        {"command 108 class broadcast: the listed classes", {command(108, 20)}, first, "listed_class_broadcast", {0, 73}},
        {"command 108 broadcast 86", {command(108, 21)}, first, "broadcast_event", {0, 86}},
        {"command 108 character pair", {command(108, 23)}, first, "broadcast_event_pair", {ignored, 80}},
        {"command 109", {command(109)}, first, nullptr, {}, byte_3662, 1},
        {"command 110", {command(110)}, first, "func_1519003C", {character}},
        {"command 111", {command(111, 2, 6)}, first, nullptr, {}, character + 0x6A, 6},
        {"command 111 past the face bytes", {command(111, 6, 6)}, first, nullptr, {}, character + 0x6E, untouched},
        {"command 112", {command(112)}, first, nullptr, {}, walking_stop, 1},
        {"command 113", {command(113)}, first, nullptr, {}, character + 0x13C, 0},
        {"command 114", {command(114)}, first, nullptr, {}, character + 0xC8, f(70.0f), 4},
        {"command 115", {command(115)}, first, "round_end", {0}},
        {"command 116", {command(116, 0, 4)}, first, nullptr, {}, 0x800BEA0C, 4},
        {"command 120", {command(120, 1)}, first, nullptr, {}, fade_hold, 1},
        {"command 122", {command(122, 0, 2, 5)}, first, nullptr, {}, camera_override_word, 120, 4},
        {"command 123 outside room 29", {command(123)}, first, nullptr, {}, keep_camera_once, untouched},
        {"command 124", {command(124)}, first, nullptr, {}, 0x800C3681, 1},
        {"command 125", {command(125)}, first, nullptr, {}, character + 0x05, 1},
        {"command 126", {command(126)}, first, nullptr, {}, 0x800D18D0, 3},
        {"command 127", {command(127, 1)}, first, nullptr, {}, 0x800DBEAC, 1},
        {"command 128", {command(128, 9)}, first, nullptr, {}, 0x800BE9ED, 9},
        {"command 129", {command(129, 1, 0, 7)}, first, "hud_element_enable", {0}, 0x800D2450, 210, 4},
        {"command 130 limits to 100", {command(130, -56)}, first, nullptr, {}, byte_3C9D, 100},
        {"command 131", {command(131, 0, 0, 0x1234)}, first, nullptr, {}, half_3C9E, 0x1234, 2},
        {"command 132", {command(132)}, first, nullptr, {}, 0x800C3682, 1},
        {"command 133", {command(133, 1)}, first, nullptr, {}, byte_3683, 0},
        // Speech, path markers and effects.
        {"speech starts at full volume", {{11, 0, 12, 0, 0, 0}}, second, "sound_play_speech", {12, 65536, 64}},
        {"speech at 255 is full volume", {{11, 0, 12, 0, 0, 255}}, second, "sound_play_speech", {12, 65536, 64}},
        // 90 ticks to the end mark: 22020 x 90 / 60 samples.
        {"speech ramp", {{11, 90, 12, 1, 0, 0}, {11, 0, 12, 2}}, second, "voice_stream_set_volume", {65536, 33030}},
        {"speech stops", {{11, 0, 12, 3}}, second, "voice_stream_stop", {}},
        {"command 0", {command(0)}, second, "char_sound_effect_group4", {character, scene}},
        {"command 2 with +6 = -1", {command(2, 0, 0, -1)}, second, "type_spawn_floor_particles", {position, f(30.0f), f(1.0f), 1, 30, 100, scene}},
        {"command 2 with +6 = 0", {command(2, 0, 0, 0)}, second, "type_spawn_floor_particles", {position, f(0.0f)}},
        {"command 2 scaled by +5", {command(2, 0, 3, 0)}, second, "type_spawn_floor_particles", {position, f(0.0f), f(4.5f), 1}},
        {"command 6", {command(6)}, second},
        {"command 7", {command(7)}, second, "type_spawn_flash_ring", {character, 9, w(-1)}},
        {"command 10", {command(10), end_mark(10)}, second, "effect_class7_create", {3, 3, 0, 0, 0, 800, 1200, 400, 200, 102, 455, 2, 30, position, scene, 0}},
        {"command 10 end mark", {command(10, 1)}, second},
        {"command 11", {command(11), end_mark(11)}, second, "effect_class7_create", {47, 1, 0, 0, 0, 2000, 1000, 400, 200, 1024, 1024, 6, 30, position, scene, 0}},
        {"command 15", {command(15), end_mark(15)}, second, "effect_class41_pair", {character, 30}},
        {"command 16 with +4 = 30", {command(16, 30)}, second, "type_spawn_joint_debris", {character, 0, scene, 0}},
        {"command 25", {command(25), end_mark(25)}, second, "particle_cluster_spawn", {12, position, 255, 10, 20, 30}},
        {"command 25 with its sprites and small word", {command(25, 0, 5, 7, 25), end_mark(25)}, second, "particle_cluster_spawn",
         {5, position, 255, 10, 20, 30, 0, 25, scene, 0, 7}},
        {"command 26 lit line", {command(26, 1)}, second, "type_spawn_lit_effect", {ignored, ignored, scene, 1}},
        {"command 26 bolt from the first path key", {command(26)}, second, "class11_spawn_facing", {0, f(10.0f), f(20.0f), f(30.0f), ignored, ignored, ignored, f(40.0f), f(0.0f), f(8.0f), f(60.0f), 600, 35}},
        {"command 27 emitter", {command(27, 0, 4, 0), end_mark(27)}, second, "emitter_preset_spawn_a", {position, 30, 4, scene, 0}},
        {"command 27 bolt", {command(27, 0, 0, 1), end_mark(27)}, second, "class11_spawn_b", {30}},
        {"command 27 handler", {command(27, 0, 0, 3), end_mark(27)}, second, "type_spawn_handler_d", {position, 30, 1, 1, scene, 0}},
        {"command 27 handler without its flags", {command(27, 0, 0, 4), end_mark(27)}, second, "type_spawn_handler_d", {position, 30, 0, 0, scene, 0}},
        {"command 27 end mark", {command(27, 1, 0, 0)}, second},
        {"command 28", {command(28, 1)}, second, "class11_spawn_facing_wrap", {character, character_id, 2, w(-1), f(0.0f), f(0.0f), f(156.0f), f(0.0f), f(0.0f), f(636.0f), 3, 10}},
        {"command 31", {command(31)}, second, "handler_object_random", {character, scene, 1}},
        {"command 32", {command(32)}, second, "effect_class4_create", {w(-1), 10, 20, 30, 20, 20, 1, scene, 1}},
        {"command 33", {command(33), end_mark(33)}, second, "type_spawn_class42", {position, position + 4, position + 8, 30, scene, 0}},
        {"command 34", {command(34), end_mark(34)}, second, "emitter_preset_spawn_b", {3, 30, scene, 0}},
        {"command 35", {command(35), end_mark(35)}, second, "emitter_preset_spawn_c", {3, 30, 30, 0, scene, 0}},
        {"command 36 with +5 = 20", {command(36, 0, 20)}, second, "type_spawn_debris", {ignored, 10, 0, scene, 0}},
        {"command 38", {command(38), end_mark(38)}, second, nullptr, {}, character + 0x276, 1},
        {"command 39", {command(39, 2)}, second, "type_spawn_floor_particles_wrap", {position, f(0.0f), f(1.0f), 2, scene}},
        {"command 39 scaled by +5", {command(39, 0, 2)}, second, "type_spawn_floor_particles_wrap", {position, f(0.0f), f(1.5f), 1, scene}},
        {"command 40", {command(40)}, second, "spawn_hook_burst", {character, scene}},
        {"command 41", {command(41)}, second, "spawn_hook_remove", {character}},
        {"command 43 rings the position", {command(43)}, second, "palette_particle_ring", {f(10.5f), f(20.0f), f(30.0f), scene, 0}},
        {"command 46", {command(46)}, second, "type_spawn_ring_burst_b", {scene}},
        {"command 47", {command(47), end_mark(47)}, second, "emitter_preset_spawn_e", {3, 30, scene, 0}},
        {"command 49", {command(49)}, second, "type_spawn_joint_sprites", {character, 0, scene, 0}},
        {"command 51 with +4 = 40", {command(51, 40)}, second, "type_spawn_chunk", {15, f(10.5f), f(20.0f), f(30.0f)}},
        {"command 53", {command(53, 5)}, second, "type_spawn_composite", {character, 1, scene}},
        {"command 57", {command(57), end_mark(57)}, second, "type_spawn_class42_b", {position}},
        {"command 58", {command(58)}, second, "type_spawn_debris", {ignored, 10, 6, scene, 0}},
        {"command 64", {command(64)}, second, "surface_handler_effect", {character, 40, scene, 1}},
        {"command 71", {command(71)}, second, "func_151925C4", {character, 50, scene, 0}},
        {"command 76", {command(76, 0, 4), end_mark(76)}, second, "func_1518D1C0", {character, 4, 30, 0, scene}},
        {"command 79", {command(79)}, second, "debris_burst_from_ranges", {ignored, ignored, 0, scene, 1}},
        {"command 80", {command(80), end_mark(80)}, second, "type_spawn_class41_b", {character, 30}},
        {"command 81", {command(81), end_mark(81)}, second, "type_spawn_joint_effect", {character, 30}},
        {"command 82: a radius of 90.0", {command(82)}, second, "type_spawn_floor_splats",
         {character, game::float_bits(90.0f), scene, 1}},
        {"command 83", {command(83), end_mark(83)}, second, "effect_class42_create", {ignored, 0, scene, 0}},
        {"command 91", {command(91), end_mark(91)}, second, "type_spawn_char_pair_handler", {30, scene, 0}},
        {"command 93", {command(93), end_mark(93)}, second, "type_spawn_handler_b", {character, 30, scene, 0}},
        {"command 94 with +5 = 1", {command(94, 1, 1)}, second, "char_drip_emitter_spawn", {character, 0, 1000, scene, 0}},
        {"command 94 to its end mark", {command(94), end_mark(94)}, second, "char_drip_emitter_spawn", {character, 0, 30, scene, 0}},
        {"command 95 broadcast 30", {command(95, 1)}, second, "type_spawn_broadcast30", {}},
        {"command 95 joint sprites of type 74", {command(95, 2, 5)}, second, "type_spawn_joint_sprites_b", {character, 5, scene, 1}, {}, {}, 1, 74},
        {"command 95 joint spray of type 134", {command(95, 2)}, second, "type_spawn_joint_spray", {character, scene, 1}, {}, {}, 1, 134},
        {"command 95 joint sprites of type 151", {command(95, 2)}, second, "type_spawn_joint_sprites_c", {character, scene, 1}, {}, {}, 1, 151},
        {"command 95 muzzle burst of type 152", {command(95, 2)}, second, "type_spawn_muzzle_burst", {character, scene, 1}, {}, {}, 1, 152},
        {"command 95 of another type", {command(95, 2)}, second, nullptr, {}, {}, {}, 1, 83},
        {"command 95 pickup", {command(95, 3)}, second, "stat_pickup_create", {ignored, ignored, 1, 0, 2}},
        {"command 95 gun fire", {command(95, 5, 7)}, second, "char_gun_fire", {character, 7, 1, 0, 165, scene, 1}},
        {"command 95 ground impact", {command(95, 6)}, second, "type_spawn_ground_impact", {character, 9, w(-1)}},
        {"command 95 explosion", {command(95, 7)}, second, "explosion_effect", {character, scene, 1}},
        {"command 95 blast", {command(95, 8)}, second, "type_spawn_blast", {ignored, scene, 1}},
        {"command 95 debris", {command(95, 9)}, second, "char_debris_effects", {character, 1, 1, 1, 1, 0, scene, 1}},
        {"command 95 flash burst", {command(95, 12)}, second, "char_flash_burst", {character, ignored, ignored, scene, 1}},
        {"command 95 particle burst", {command(95, 14)}, second, "type_spawn_particle_burst", {ignored, 0, ignored, scene, 1}},
        {"command 95 joint glow", {command(95, 16, 3, 0x0209)}, second, "char_joint_glow", {character, 3, 9, scene, 1}},
        {"command 95 rumble", {command(95, 17)}, second, "rumble_start", {ignored, 0, scene, 1}},
        {"command 95 hook debris", {command(95, 20)}, second, "spawn_hook_debris", {ignored, 1, 1, 2, scene, 0}},
        {"command 95 drops the items", {command(95, 21)}, second, "char_drop_items", {character}},
        {"command 95 drops the items: the follow-up", {command(95, 21)}, second, "func_15138C80", {character, scene, 0}},
        {"command 95 joint effect", {command(95, 22)}, second, "char_joint_effect", {character, scene, 0}},
        {"command 95 past its sub-codes", {command(95, 23)}, second},
        {"command 95 death burst", {command(95, 4)}, second, "char_death_burst", {character, scene, 1}},
        {"command 95 camera broadcast", {command(95, 13)}, second, "broadcast_event_code70", {camera_at}},
        {"command 96", {command(96), end_mark(96)}, second, "type_spawn_mosaic_box", {character, 30, scene, 0}},
        {"command 101 placed effect", {command(101, 0, 5), end_mark(101, 1, 5)}, second, "type_spawn_handler_c", {character, 30, scene, 1}},
        {"command 101 handler e", {command(101, 0, 1), end_mark(101, 1, 1)}, second, "type_spawn_handler_e", {character, 30, w(-1), 0, f(1.5f), 0, scene, 1}},
        {"command 101 handler e, the second", {command(101, 0, 2), end_mark(101, 1, 2)}, second, "type_spawn_handler_e", {character, 30, w(-1), 1, f(2.5f), 0, scene, 1}},
        {"command 101 light", {command(101, 0, 6), {5, 20, 101, 1, 7}, end_mark(101, 1, 6)}, second, "type_spawn_light", {0, 50, scene, 1}},
        {"command 101 broadcast 29", {command(101, 0, 7), end_mark(101, 1, 7)}, second, "type_spawn_broadcast29", {0, 30, scene}},
        {"command 101 drip emitter", {command(101, 0, 9), end_mark(101, 1, 9)}, second, "char_drip_emitter_create", {ignored, 0, scene, 1}},
        {"command 101 particles at the track", {command(101, 0, 10), end_mark(101, 1, 10)}, second, "type_spawn_particle_a", {ignored, 30, scene, 1}},
        {"command 101 handler a", {command(101, 0, 12), end_mark(101, 1, 12)}, second, "type_spawn_handler_a", {character, 30, scene, 1}},
        {"command 101 particle b", {command(101, 0, 13), end_mark(101, 1, 13)}, second, "type_spawn_particle_b", {ignored, 0, 30, scene, 1}},
        {"command 101 effect pair", {command(101, 0, 14), end_mark(101, 1, 14)}, second, "handler_effect_pair", {character, 30, scene, 1}, character + 0x2EC, 1, 4},
        {"command 101 effect pair's rate", {command(101, 0, 15), end_mark(101, 1, 15)}, second, "handler_effect_pair", {character, 30, scene, 1}, character + 0x2DC, f(1.0f / 15.0f), 4},
        {"command 101 class 41", {command(101, 0, 16), end_mark(101, 1, 16)}, second, "type_spawn_class41_a", {character, 30, scene, 1}},
        {"command 101 template 87", {command(101, 0, 19), end_mark(101, 1, 19)}, second, "type_spawn_template87", {30, scene, 1}},
        {"command 101 effect 20", {command(101, 0, 20), end_mark(101, 1, 20)}, second, "func_151925C4", {character, 30, scene, 1}},
        {"command 101 corner caption", {command(101, 0, 21, 1), end_mark(101, 1, 21)}, second, "type_spawn_caption_corner", {1, ignored, 30, scene, 1}},
        {"command 101 sprite", {command(101, 0, 22), end_mark(101, 1, 22)}, second, "type_spawn_sprite", {ignored, 0, 30, scene, 1}},
        {"command 101 lit matrix", {command(101, 0, 23), end_mark(101, 1, 23)}, second, "type_spawn_lit_matrix", {30, scene, 1}},
        {"command 101 rumble", {command(101, 0, 26), end_mark(101, 1, 26)}, second, "rumble_start", {ignored, 0, scene, 1}},
        {"command 101 handler with a data block", {command(101, 0, 17, 1), end_mark(101, 1, 17)}, second, "type_spawn_caption_centre", {1, ignored, 30, scene, 1}},
        {"command 101 handler past the blocks", {command(101, 0, 18, 5), end_mark(101, 1, 18)}, second, "type_spawn_caption_typed", {5, 0, 30, scene, 1}},
        {"command 101 mark with +5 = 20", {command(101, 2, 20)}, second},
        {"command 101 mark of a caption", {command(101, 2, 17, 0x1234)}, second, "broadcast_event", {ignored, 81}},
        {"command 101 mark slides the badge", {command(101, 2, 19, 5)}, second, "type_spawn_event82", {f(600.0f)}},
        {"speech pauses", {{11, 0, 12, 4}}, second, "voice_stream_pause", {}},
        {"speech resumes", {{11, 0, 12, 5}}, second, "voice_stream_resume", {}},
        {"command 95 flash at the attachment of type 90", {command(95, 2)}, second, "muzzle_sprite_spawn_d", {character, ignored, 0, scene, 1}, {}, {}, 1, 90},
        {"command 95 light at the attachment of type 116", {command(95, 2)}, second, "light_flash_at_pos_b", {ignored, scene, 1}, {}, {}, 1, 116},
        {"command 95 attachment of type 117", {command(95, 2)}, second, "char_attachment_world_positions", {character, 0, 0, ignored, ignored, 1}, {}, {}, 1, 117},
        {"command 95 attachment of type 122", {command(95, 2)}, second, "light_flash_at_pos_b", {ignored, scene, 1}, {}, {}, 1, 122},
        {"command 95 the floor under the character", {command(95, 0)}, second, "floor_find_cached", {ignored, 0, f(20.0f - 300.0f)}},
        {"command 95 joint flash without joints", {command(95, 10)}, second},
        {"command 95 joint flash", {command(95, 10)}, second, "flash_burst_spawn", {ignored, scene, 1}, {}, {}, 1, 83, joints_poke},
        {"command 95 glow at joint 0", {command(95, 18, 5)}, second, "type_spawn_templated", {ignored, ignored, scene, 0}, {}, {}, 1, 83, joints_poke},
        {"command 95 glow at the chosen joint", {command(95, 19, 5)}, second, "type_spawn_templated", {ignored, ignored, scene, 0}, {}, {}, 1, 83, joints_poke},
        {"command 101 scatter looks for the floor", {command(101, 0, 24), end_mark(101, 1, 24)}, second, "floor_find_cached",
         {ignored, 0, f(20.0f + 100.0f - 1000.0f)}},
        // Animation, sound, music and fades; every other type-5 code ends here.
        {"music starts", {{8, 0, 9, 0}}, media, "music_crossfade", {9, 0, 0}},
        {"music channels", {{8, 0, 9, 1, 3, 1}}, media, "music_set_channel_gates", {9, 100, 4}},
        {"music channel 0 is bit 31", {{8, 0, 9, 1, 0, 0}}, media, "music_set_channel_gates", {9, 0, 0x80000000}},
        {"music parameter", {{8, 0, 9, 2, 0, 2}}, media, "music_set_track_param", {9, 656, 1}},
        {"music volume ramp", {{8, 30, 9, 4, 1, 50}, {8, 0, 9, 5, 1}}, media, "music_set_volume", {9, 50, 1, 30}},
        // End marks of another music track (5 ticks) and another channel (10 ticks) come first.
        {"music volume ramp to its own end mark", {{8, 5, 9, 4, 1, 50}, {8, 5, 7, 5, 1}, {8, 20, 9, 5, 2}, {8, 0, 9, 5, 1}}, media,
         "music_set_volume", {9, 50, 1, 30}},
        {"music parameter ramp at one time", {{8, 0, 9, 6, 0, 1}, {8, 0, 9, 7}}, media, "music_set_track_param", {9, 328, 1}},
        {"music value", {{8, 0, 9, 8, 0, 4}}, media, "music_goto_marker", {9, 5, 0, w(-1)}},
        {"music stops", {{8, 0, 9, 9}}, media, "music_stop", {9, 0}},
        {"fade", {command(1, 0, 1), end_mark(1)}, media, "fade_start", {43, 44, 45, 30, 1, 0}},
        {"part change", {command(4, 2)}, media, "char_part_mask_add", {character, 2, 1}, {}, {}, 1, 75},
        {"part change of another type", {command(4, 2)}, media},
        {"after-image", {command(45, 0, 3), end_mark(45)}, media, "char_afterimage_start", {character, 30, 3}},
        {"weather starts", {command(86)}, media, "weather_request", {3}},
        {"weather request", {command(86, 1, 1)}, media, "weather_request", {1}},
        {"effect group 1", {command(87), end_mark(87)}, media, "trigger_marker_show", {0, 30, f(0.0f)}},
        {"full-screen image", {command(118, 1, 0, 6)}, media, "screen_effect_pass_switch", {6, 0}},
        {"full-screen image by +5", {command(118, 0, 1, 6)}, media, "screen_effect_pass_switch", {6, 2}},
        {"full-screen image, the other mode", {command(118, 2, 0, 6)}, media, "screen_effect_pass_switch", {6, 1}},
        {"weather request off", {command(86, 1, 0)}, media, "weather_request", {0}},
        {"an effect group mark without a skip", {command(87, 1)}, media},
        {"an after-image mark without a skip", {command(45, 1)}, media},
        {"an unknown command", {command(200)}, media},
        {"an unknown type", {{19}}, nobody},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Set before the run because some commands choose their effect by character type. Most
        // rows keep 83.
        write_u8(character + 0x04, row.character_type);
        run(row.records, 2, [&] {
            // The pokes go in first and the marker last, so a poke at the marked byte itself would
            // be lost. Rows that need known bytes in a wider global poke the bytes after the
            // first.
            for (auto [a, v] : row.pokes) write_u8(a, v);
            if (row.global != 0) write_u8(row.global, untouched);
        });
        // An empty list is expected if nobody takes the record, otherwise exactly one entry. Two
        // takers would mean that one record acted twice.
        EXPECT_EQ(taken, row.taker == nobody ? std::vector<int>{} : std::vector<int>{row.taker});
        ASSERT_FALSE(asked.empty());
        // The chain must stop at the taker. If nobody takes the record, the last dispatcher in the
        // chain must still have been asked.
        EXPECT_EQ(asked.back(), row.taker == nobody ? media : row.taker) << "nobody after the taker is asked";
        if (row.routine != nullptr) {
            expect_call(row.routine, row.args);
        } else if (row.global == 0 || row.value == untouched) {
            // Reached by rows that name neither a call nor a changed value. A global still
            // expected to hold the marker belongs here too: the command has to leave memory alone
            // and start nothing.
            EXPECT_TRUE(effects().empty()) << "called " << std::hex << effects().front().vram;
        }
        if (row.global != 0) {
            // Reads with the width of the row, so the neighbours of a single byte are not
            // compared.
            const uint32_t got = row.width == 1 ? read_u8(row.global) : row.width == 2 ? read_u16(row.global) : read_u32(row.global);
            EXPECT_EQ(got, row.value);
        }
        // Ends the scene so that the next row can start one with its own records.
        drop_scene();
        // Both bytes outlive the scene. Left on, they would let a later dialogue row open a box it
        // expects to be declined.
        write_u8(dialogue_enabled, 0);
        write_u8(text_language, 0);
    }
}

// Effects at the character's feet, beside it or at one of its joints: the
// floor found, the two puff streams to either side of its facing, the joint
// +5 picks.
TEST_F(SceneActions, EffectsOnTheFloorBesideTheCharacterAndAtItsJoints) {
    // Puts a floor at -40 through the contact address it is given and returns 1 for found. The
    // value is far from the character's y of 20, so a handler that ignored the answer would show.
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t*, recomp_context* c) {
        const vaddr contact = neighbours.last(game::fn::floor_find_cached).address("contact");
        write_f32(contact + game::floor_contact::height.offset, -40.0f);
        c->r2 = 1;
    });
    // Sine and cosine are fixed at 0.5 and -0.25, which differ in size and sign, so a swapped or
    // unsigned use gives other speeds.
    neighbours.fake(game::fn::byte_angle_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f; });
    neighbours.fake(game::fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = -0.25f; });
    write_f32(0x80096BF8, 12.0f);  // the streams' height above the character

    run({command(95, 0)});
    auto rings = neighbours.calls_to(game::fn::type_spawn_ring_spawn);
    ASSERT_EQ(rings.size(), 1u);
    const vaddr ring = rings[0].address("point");
    // x and z are the character's own and y is the floor's, so just the height may change.
    EXPECT_EQ((std::array{read_f32(ring), read_f32(ring + 4), read_f32(ring + 8)}), (std::array{10.5f, -40.0f, 30.0f}))
        << "on the floor found";
    drop_scene();

    // The low byte is 0xFF to show that the angle is cut and not rounded: 0x40FF must give 0x40
    // and not 0x41.
    write_u16(character + 0x7A, 0x40FF);
    run({command(27, 0, 0, 2), end_mark(27)});
    const auto streams = neighbours.calls_to(game::fn::emitter_preset_spawn_f);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(neighbours.last(game::fn::byte_angle_sinf).u32("angle"), 0x40u) << "the facing's high byte";
    // At (10.5 + 20, 20 + 12, 30) for 30 ticks; speeds 8 x (cos, -sin), then the mirror.
    const std::initializer_list<std::string_view> words = {"x", "y", "z", "life", "speed_x_high", "speed_y", "speed_z_high", "tag"};
    // 8 * -0.25 is -2, which is 0xFE as a byte, and -(8 * 0.5) is -4, or 0xFC. The second stream
    // has the signs turned, 2 and 4. x is 10.5 + 20 = 30.5, cut to 30, for both.
    EXPECT_EQ(streams[0].words(words), (std::vector<uint32_t>{30, 32, 30, 30, 0xFE, 0, 0xFC, scene}));
    EXPECT_EQ(streams[1].words(words), (std::vector<uint32_t>{30, 32, 30, 30, 0x02, 0, 0x04, scene}));
    drop_scene();

    run({command(101, 0, 24), end_mark(101, 1, 24)});
    const auto scatter = neighbours.calls_to(game::fn::scatter_sprites_random);
    ASSERT_EQ(scatter.size(), 1u);
    const vaddr at = scatter[0].address("position");
    // The scatter has to use the floor that the lookup found and not the raised point from which
    // the search began.
    EXPECT_EQ(read_f32(at + 4), -40.0f);
    EXPECT_EQ(scatter[0].u32("lifetime"), 30u);
    drop_scene();

    // Gives the character its joint matrices; without them the joint effects do nothing.
    write_u32(character + 0x1D4, joints);
    run({command(95, 19, 21)});
    const auto points = neighbours.calls_to(game::fn::joint_point_to_world);
    ASSERT_EQ(points.size(), 1u);
    // Matrices are 64 bytes each and the joint number wraps at the number of joints, 21 - 16 = 5,
    // so a large +5 still points inside the array.
    EXPECT_EQ(points[0].address("matrix"), joints + 64 * 5) << "21 picks joint 5 of 16";
}

TEST_F(SceneActions, ArbitraryRecordsFromModsAreTakenOnceAndStayInBounds) {
    // Scene data may come from mods: any record on any subject, with any
    // field values, runs without leaving console memory and is taken by at
    // most one dispatcher. Index fields past their tables do nothing.
    std::mt19937 random(41);
    // Both ends are included, so a range such as -128 to 127 covers the whole field.
    auto any_of = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int n = 0; n < 1500; ++n) {
        // Goes up to 19, a type that no dispatcher takes, so the path where a record is declined
        // is exercised as well.
        const int8_t type = static_cast<int8_t>(any_of(0, 19));
        // For type 5 this field is the command code, so it stays near the known codes and also
        // goes past them. For other types it is often an index and takes the full 16-bit range.
        const int16_t p2 = static_cast<int16_t>(type == 5 ? any_of(0, 140) : any_of(-32768, 32767));
        // Braces evaluate their parts from left to right, so it is fixed which draw goes to which
        // field.
        const SceneEvent record{type, static_cast<uint8_t>(any_of(0, 255)), p2, static_cast<int8_t>(any_of(-128, 127)),
                                static_cast<int8_t>(any_of(-128, 127)), static_cast<int16_t>(any_of(-32768, 32767))};
        // Repeats the type, code and +5 of the record, so that it can pair with it. +4 runs over
        // the small values by which start, end and ramp marks are told apart.
        const SceneEvent mark{type, 0, p2, static_cast<int8_t>(any_of(0, 3)), record.p5};
        const uint16_t kind = static_cast<uint16_t>(any_of(1, 4));
        // The inputs are random, so the trace has to spell the record out; a failure could not be
        // read otherwise.
        SCOPED_TRACE(testing::Message() << "type " << int{type} << " +2 " << p2 << " +4 " << int{record.p4} << " +5 " << int{record.p5} << " +6 "
                                        << record.p6 << " kind " << kind);
        run({record, mark}, kind, [&] {
            // Dialogue is switched on so that its records get past the first check. The skip state
            // is drawn as 0 or 2, which sends some records down the fast-forward path.
            write_u8(dialogue_enabled, 1);
            write_u8(text_language, static_cast<uint8_t>(any_of(0, 4)));
            write_u8(skip_state, static_cast<uint8_t>(any_of(0, 1) * 2));
        });
        // None at all is allowed, as for type 19. Two would mean that the chain went on after a
        // record was taken.
        EXPECT_LE(taken.size(), 1u);
        // Put back before the scene is dropped, so that neither the drop nor the next start runs
        // as a fast-forward.
        write_u8(skip_state, 0);
        drop_scene();
    }
}

TEST_F(SceneActions, RampedEffectsMeasureTheirMarksInTheirRooms) {
    // Start at 0, ramp-in end at 10, ramp-out start at 30, end at 45.
    const std::vector<SceneEvent> marked = {command(92, 0, 4, 0, 10), command(92, 2, 4, 0, 20), command(92, 3, 4, 0, 15), end_mark(92, 1, 4)};
    struct Row {
        std::string what;
        int32_t room;
        std::vector<SceneEvent> records;
        const char* routine;
        std::vector<uint32_t> args;
    };
    // The effect gets three lengths and not three times: 10 up, 30 - 10 = 20 held and 45 - 30 = 15
    // down. With no marks there are no ramps, and the hold runs to the scene end at 1000.
    const Row rows[] = {
        {"room 24", 24, marked, "class94_effect_spawn", {10, 20, 15, 4}},
        {"room 33", 33, marked, "class94_effect_spawn_b", {10, 20, 15}},
        {"without marks the scene end stands in", 24, {command(92, 0, 4)}, "class94_effect_spawn", {0, 1000, 0, 4}},
        {"another room", 5, marked, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The room is changed after the start and set back at the end of the row, since it stays
        // in memory when the scene is dropped.
        run(row.records, 2, [&] { write_u32(current_room, static_cast<uint32_t>(row.room)); });
        if (row.routine != nullptr) expect_call(row.routine, row.args);
        else EXPECT_TRUE(effects().empty());
        write_u32(current_room, room);
        drop_scene();
    }
}

TEST_F(SceneActions, FastForwardRunsOnlyTheEndStates) {
    struct Row {
        std::string what;
        std::vector<SceneEvent> records;
        // The second dispatcher is missing from this list in each row: with the skip state at 2
        // its records are passed over, and the chain goes from the first straight to the media
        // one.
        std::vector<int> asked;
        const char* routine;
        std::vector<uint32_t> args;
    };
    // What is left is what would still be seen or heard after the scene. A held sound with a stop
    // would be over by then, so it is not started, while one without a stop is. A fade or volume
    // ramp jumps to its end, with length 0 or an immediate setting.
    const Row rows[] = {
        {"speech is not started", {{11, 0, 12}}, {first, media}, nullptr, {}},
        {"a fade is 0 long", {command(1, 0, 2), end_mark(1)}, {first, media}, "fade_start", {46, 47, 48, 0, 1, 0}},
        {"a part change removes the character", {command(4, 2)}, {first, media}, "char_remove", {character, 1}},
        {"a held sound without a stop still starts", {{10, 0, 33}}, {first, media}, "sound_play_at_position", {33}},
        {"a held sound with a stop does not", {{10, 10, 33}, {10, 0, 33, 1}}, {first, media}, nullptr, {}},
        {"a one-shot sound does not", {{6, 0, 33}}, {first, media}, nullptr, {}},
        {"weather stops", {command(86, 1)}, {first, media}, "weather_request", {2}},
        {"weather does not start", {command(86)}, {first, media}, nullptr, {}},
        {"an after-image mark removes it", {command(45, 1)}, {first, media}, "char_afterimage_remove", {character}},
        {"an effect group mark finishes it", {command(87, 1)}, {first, media}, "trigger_marker_to_trigger", {}},
        {"music already playing is not restarted", {{8, 0, 9, 0}}, {first, media}, nullptr, {}},
        {"a volume ramp is set at once", {{8, 30, 9, 4, 1, 50}, {8, 0, 9, 5, 1}}, {first, media}, "music_set_channel_gates", {9, 50, 1}},
    };
    // Answers 1 for any track, which the music rows rely on. As a mere question it is added to
    // quiet, or it would be counted as a started effect.
    neighbours.fake(game::fn::music_track_is_kind_1_or_3, 1);
    quiet.push_back(game::fn::music_track_is_kind_1_or_3.address);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Set after the start, so that the scene itself begins normally and just the offered
        // record is fast-forwarded.
        run(row.records, 2, [&] { write_u8(skip_state, 2); });
        // Compared as a whole list: it shows both who was asked and that the second dispatcher was
        // left out.
        EXPECT_EQ(asked, row.asked);
        if (row.routine != nullptr) expect_call(row.routine, row.args);
        else EXPECT_TRUE(effects().empty());
        // Must be 0 again before the next scene starts.
        write_u8(skip_state, 0);
        drop_scene();
    }
}

TEST_F(SceneActions, AFadeEndMarkAtSkipRepeatsTheLatestFadeStart) {
    // Fades start at 0 (colour 0, rising) and 10 (colour 2, falling); the end mark at 40.
    const std::vector<SceneEvent> records = {command(1, 1, 0, 0, 0), command(1, 0, 0, 0, 10), command(1, 0, 2, 1, 30), end_mark(1)};
    // Built by hand instead of through run(), which offers its record at time 0.
    SceneTrack t;
    t.subject = character_id;
    t.path = {{0, 0, 0}};
    t.events = SceneEventList{.scene_end = 1000, .records = records};
    SceneAsset a;
    a.tracks = {t};
    start(a);
    write_u8(skip_state, 2);
    // The clock is set to the same time that is handed to the driver, so both agree on which fades
    // lie in the past.
    write_u32(scene_clock, 40);
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 40u, 0u);
    // Length 0 puts the screen into its final state at once. The 0 after the tag-like 0 length is
    // the direction: this start has +6 = 1, where a start with +6 = 0 gives 1.
    expect_call("fade_start", {46, 47, 48, 0, 0, 0});
    EXPECT_EQ(read_u8(skip_fade_rule), 0);
}

TEST_F(SceneActions, SoundRecordsCarryVolumeLengthAndRamps) {
    struct Row {
        std::string what;
        std::vector<SceneEvent> records;
        uint16_t volume, length, ramp_in, ramp_out;
        uint32_t flags;
    };
    // The volumes fit v * 32767 / 256, rounded down: 255 gives 32639 and 128 gives 16383. A field
    // of 0 counts as 255, but 256 has a low byte of 0 and is silent. In the ramp row 15 + 60 + 25
    // = 100 ticks, and the ramp-out lasts 100 - 75 = 25.
    const Row rows[] = {
        {"+6 = 0 plays at 255", {{6, 0, 33, 0, 0, 0}}, 32639, 0xFFFF, 0, 0, 0x400},
        {"only the low byte counts", {{6, 0, 33, 2, 0, 256}}, 0, 0xFFFF, 0, 0, 0x800},
        {"a held sound without a stop", {{10, 0, 33, 0, 0, 128}}, 16383, 0xFFFF, 0, 0, 0},
        // Marks at 15 (ramp-in end) and 75 (ramp-out start) of a 100-tick sound.
        {"a held sound with ramps", {{10, 15, 33}, {10, 60, 33, 2}, {10, 25, 33, 3}, {10, 0, 33, 1}}, 32639, 100, 15, 25, 0},
        {"marks past the stop are ignored", {{10, 20, 33}, {10, 0, 33, 1}, {10, 0, 33, 2}}, 32639, 20, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run(row.records);
        const auto calls = neighbours.calls_to(game::fn::sound_play_at_position);
        // Asserted before the first call is read.
        ASSERT_EQ(calls.size(), 1u);
        const auto& c = calls[0];
        // The subject's x of 10.5 arrives as a whole number.
        EXPECT_EQ(c.u32("x"), 10u) << "x of the subject";
        // The volume is checked twice, here as the starting volume and below in the sound's own
        // record, since the two are stored separately.
        EXPECT_EQ(c.u32("volume"), row.volume);
        EXPECT_EQ(c.u32("callback"), 0x150238D8u) << "the scene sound update";
        EXPECT_EQ(c.u32("flags"), row.flags);
        namespace sound = game::scene_sound_record;
        // The word is the address of the record that travels with the sound. Its fields are read
        // through their declarations, which supply offset and width.
        const vaddr d = c.u32("data1");
        EXPECT_EQ(game::load(rdram, d, sound::volume), row.volume);
        // 0xFFFF stands for a sound without a stop.
        EXPECT_EQ(game::load(rdram, d, sound::ticks_left), row.length);
        EXPECT_EQ(game::load(rdram, d, sound::ramp_in), row.ramp_in);
        EXPECT_EQ(game::load(rdram, d, sound::ramp_out), row.ramp_out);
        EXPECT_EQ(game::load(rdram, d, sound::scene), scene);
        drop_scene();
    }
}

TEST_F(SceneActions, AnimationBlendsHoldsAndPacesToTheNextRecord) {
    constexpr vaddr anim_state = 0x80500400;
    write_u32(character + 0x2D0, anim_state);
    // The rate is worked out from this value and the time to the next record: 45 over 30 ticks is
    // 1.5, and the expected rate of 3.0 is twice that.
    write_f32(anim_state + 0x18, 45.0f);
    struct Row {
        std::string what;
        std::vector<SceneEvent> records;
        uint16_t playing;
        int16_t start;
        size_t calls;
        float blend, rate;
        uint32_t hold;
    };
    // A new animation takes two calls, one to start it and one to pace it; the one already playing
    // takes one. The blend is 5 by default, 2 for a +6 of 3, and 0 if the record stands at the
    // scene's start time. With no time before the next record there is nothing to divide by, and
    // the rate is 0.
    const Row rows[] = {
        {"a new animation paced to the next", {{2, 30, 6}, {2, 0, 7}}, 1, -5, 2, 5.0f, 3.0f, 1},
        {"the one already playing only gets its rate", {{2, 30, 6}, {2, 0, 7}}, 6, -5, 1, 5.0f, 3.0f, 1},
        {"at the scene's start time no blend", {{2, 30, 6, 0, 0, 3}, {2, 0, 7}}, 1, 0, 2, 0.0f, 3.0f, 1},
        {"a free rate and a blend from +6", {{2, 30, 6, 0, 1, 3}, {2, 0, 7}}, 1, -5, 2, 2.0f, 0.0f, 1},
        {"an end mark that loops on", {{2, 30, 6}, {2, 0, 6, 1, 0}}, 1, -5, 2, 5.0f, 3.0f, 0},
        {"an end mark that holds", {{2, 30, 6}, {2, 0, 6, 1, 1}}, 1, -5, 2, 5.0f, 3.0f, 1},
        {"an end mark at the same time: no pace", {{2, 0, 6}, {2, 0, 6, 1, 1}}, 6, -5, 1, 5.0f, 0.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The number of the animation already playing. The records ask for 6, so a row with 6 here
        // takes the path without a restart.
        write_u16(character + 0x84, row.playing);
        // Written after the start. At -5 the record at time 0 lies inside the scene; at 0 it
        // stands at its very beginning, where blending is left out.
        run(row.records, 2, [&] { write_u16(start_time, static_cast<uint16_t>(row.start)); });
        const auto calls = neighbours.calls_to(game::fn::char_set_animation);
        ASSERT_EQ(calls.size(), row.calls);
        // Both calls must agree in everything but the rate, so the pacing call can't undo the
        // blend or the hold.
        for (const auto& c : calls) {
            EXPECT_EQ(c.u32("id"), 6u);
            EXPECT_EQ(c.f32("blend"), row.blend);
            EXPECT_EQ(c.u32("hold"), row.hold);
            EXPECT_EQ(c.f32("start"), 0.0f);
            EXPECT_EQ(c.f32("loop"), 0.0f);
        }
        // A new animation starts at rate 1 before it is paced.
        if (calls.size() == 2) { EXPECT_EQ(calls.front().f32("rate"), 1.0f); }
        // The last call decides how the animation goes on, so this is where the paced rate has to
        // appear.
        EXPECT_EQ(calls.back().f32("rate"), row.rate);
        drop_scene();
    }
}

TEST_F(SceneActions, CameraCutsOnlyToAnotherCameraTrack) {
    // Two copies of this track follow the character's, so track 0 is a character, 1 and 2 are
    // cameras, and 3 is past the end.
    SceneTrack camera;
    camera.kind = 1;
    camera.path = {{0, 0, 0}};
    struct Row {
        std::string what;
        int16_t track;
        uint8_t chosen;
    };
    // 0xFF means that no camera track is chosen. In the second row the asked track is already in
    // use, so the number stays at 2 and no cut happens.
    const Row rows[] = {{"a camera track", 1, 1}, {"the camera track in use", 2, 2}, {"a character track", 0, 0xFF}, {"past the tracks", 3, 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run({{3, 0, row.track}}, 2, [&] {
            // Prepares the case where the track is already in use; the other rows begin without a
            // camera track.
            write_u8(scene_camera_track, row.track == 2 ? 2 : 0xFF);
            write_u8(camera0_timer, 0);
            write_u32(camera_at + 0x5F0, 0);
        }, {camera, camera});
        // The record is taken even if there is no cut, so a wrong track number does not send it
        // further down the chain.
        EXPECT_EQ(taken, std::vector<int>{first});
        EXPECT_EQ(read_u8(scene_camera_track), row.chosen);
        const bool cut = row.track == 1;
        // A cut sets two counters to 4. Both were cleared before the run, so a value of 0 shows
        // that no cut took place.
        EXPECT_EQ(read_u8(camera0_timer), cut ? 4 : 0);
        EXPECT_EQ(read_u32(camera_at + 0x5F0), cut ? 4u : 0u);
        drop_scene();
    }
}

// Command 67's screen quad stands at the track state's x and y, in whole units.
TEST_F(SceneActions, TheScreenQuadStandsAtTheStatesPlace) {
    run({command(67), end_mark(67)}, 2, [&] {
        // The fractions show the direction of the cut: 120.75 becomes 120, and -45.5 becomes -45
        // and not -46, so it goes toward zero.
        write_f32(state_of(0) + 0x24, 120.75f);
        write_f32(state_of(0) + 0x28, -45.5f);
    });
    const auto quads = neighbours.calls_to(game::fn::class94_quad_spawn);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ((std::array{static_cast<int32_t>(quads[0].u32("x")), static_cast<int32_t>(quads[0].u32("y"))}),
              (std::array{120, -45}));
}

// The commands handed "a copy of the subject position" get one the kernel's
// memcpy made of the subject's three floats, never the subject's own place.
TEST_F(SceneActions, PositionCopiesAreTheKernelsCopiesOfTheSubjectPosition) {
    struct Row {
        const char* what;
        SceneEvent record;
        // The shape supplies the routine's address and the names of its arguments, so one loop can
        // serve effects whose positions stand in different places.
        const game::RoutineShape& effect;
    };
    const Row rows[] = {{"command 36 debris", command(36), game::fn::type_spawn_debris.shape},
                        {"command 58 debris", command(58), game::fn::type_spawn_debris.shape},
                        {"command 95 pickup", command(95, 3), game::fn::stat_pickup_create.shape},
                        {"command 95 blast", command(95, 8), game::fn::type_spawn_blast.shape}};
    // A mix of signs and fractions that floats hold exactly, so the copies can be compared for
    // equality.
    for (auto [at, v] : {std::pair{0u, -10.25f}, {4u, 20.75f}, {8u, 31.5f}}) write_f32(position + at, v);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run({row.record});
        const auto copies = neighbours.calls_to(game::fn::memcpy);
        // One copy per record; the lines below rely on it to know which destination belongs to the
        // effect.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].address("source"), position);
        // Three floats of 4 bytes each.
        EXPECT_EQ(copies[0].u32("length"), 12u);
        EXPECT_EQ(copies[0].held<float>("source", 3), (std::vector<float>{-10.25f, 20.75f, 31.5f}));
        const auto effects = neighbours.calls_to(row.effect.address);
        ASSERT_EQ(effects.size(), 1u);
        const test::DeclaredCall handed(row.effect, effects[0]);
        // The chain is closed here: the effect's position must be the very block that memcpy
        // filled.
        EXPECT_EQ(handed.address("position"), copies[0].address("destination")) << "the copy, not the subject's floats";
        EXPECT_EQ(handed.held<float>("position", 3), (std::vector<float>{-10.25f, 20.75f, 31.5f}));
        drop_scene();
    }
}

// Command 26's bolt flies from the first path key towards the state's
// point, raised by the state's height; command 79's chunks take the position as
// their angles and the game's range table.
TEST_F(SceneActions, BoltsAndChunksTakeTheirPointsFromTheTrack) {
    // Reads both arrays while the call is running, because they are handed over by address and
    // their memory may be reused afterwards.
    neighbours.fake(game::fn::debris_burst_from_ranges, [this](uint8_t*, recomp_context*) {
        const auto burst = neighbours.last(game::fn::debris_burst_from_ranges);
        for (uint32_t n = 0; n < 3; ++n) burst_angles.push_back(read_f32(burst.address("angles") + 4 * n));
        for (uint32_t n = 0; n < 10; ++n) burst_ranges.push_back(static_cast<int16_t>(read_u16(burst.address("ranges") + 2 * n)));
    });
    // Raises the target by 5: the state's height is at +0x38, and the expected y is 20 + 5 = 25.
    run({command(26)}, 2, [&] { write_f32(state_of(0) + 0x38, 5.0f); });
    const auto bolts = neighbours.calls_to(game::fn::class11_spawn_facing);
    ASSERT_EQ(bolts.size(), 1u);
    // Takes all 28 argument words. Words 4 to 6 are the point the bolt flies to and the last six
    // are two further points.
    const auto words = test::declared_words(bolts[0], 0, 28);
    EXPECT_EQ((std::vector<uint32_t>(words.begin() + 4, words.begin() + 7)), (std::vector<uint32_t>{f(10.0f), f(25.0f), f(30.0f)}))
        << "the state's point (10, 20, 30), 5 higher";
    EXPECT_EQ((std::vector<uint32_t>(words.begin() + 22, words.end())), std::vector<uint32_t>(6, f(0.0f)))
        << "no joint-space points";
    drop_scene();

    run({command(79)});
    // The position is used unchanged as the three angles.
    EXPECT_EQ(burst_angles, (std::vector<float>{10.5f, 20.0f, 30.0f}));
    EXPECT_EQ(burst_ranges, (std::vector<int16_t>{6, 4, 0, 256, 8, 16, 10, 10, 40, 40}));
}

// Command 51's chunk ring takes its parts, angles, speed, timer, parameter and
// gravity from the track state, each scaled by its own game float and grouped
// as written: (facing + 180) x the angle scale, height x the size scale + 0.5.
TEST_F(SceneActions, AChunkRingTakesItsShapeFromTheTrackState) {
    struct Row {
        int8_t p5;
        uint32_t timer;
    };
    // With +5 at 0 the timer falls back to 100; otherwise +5 is the timer itself.
    for (const Row& row : {Row{0, 100}, Row{9, 9}}) {
        SCOPED_TRACE(int{row.p5});
        // Each scale has a different value, so a factor taken from the wrong place changes the
        // result. 30 * 2.0 gives 60 parts, and (45 + 180) * 0.5 = 112.5 is cut to 112. Scaling
        // before adding 180 would give 202.
        run({command(51, 3, row.p5)}, 2, [&] {
            write_f32(0x80096DC0, 0.5f);   // angles
            write_f32(0x80096DC4, 0.25f);  // speed, parameter, gravity
            write_f32(0x80096DC8, 2.0f);   // parts
            for (auto [offset, v] : {std::pair{0x20u, 30.0f}, {0x10u, 45.0f}, {0x0Cu, 10.0f}, {0x38u, 6.0f}, {0x18u, 8.0f}, {0x1Cu, 20.0f}}) {
                write_f32(state_of(0) + offset, v);
            }
        });
        expect_call("type_spawn_chunk",
                    {3, f(10.5f), f(20.0f), f(30.0f), 60, 112, 5, f(2.0f), row.timer, f(3.0f), f(5.0f), scene});
        drop_scene();
    }
}

// Command 101 kind 25 starts a vector-following strafing fire: its source is
// the track state's position, its aim point starts at that position raised by
// the state's height, and the fire itself reads that start as integers.
TEST_F(SceneActions, AStrafingFireStartsAtTheRaisedStatePositionInWholeUnits) {
    // The routine in between runs for real and just the last step is a fake, so the conversion to
    // whole units is part of what is tested.
    enter(game::fn::strafe_start_vector.address, game::strafe_start_vector);
    neighbours.fake(game::fn::strafe_create);
    run({command(101, 0, 25), end_mark(101, 1, 25)}, 2, [&] {
        const vaddr s = state_of(0);
        // Written straight into the track state, which exists only after the start, hence inside
        // the callback.
        for (auto [at, v] : {std::pair{0u, 100.75f}, {4u, -20.5f}, {8u, 33.9f}, {0x38u, 7.25f}}) write_f32(s + at, v);
    });
    const auto made = neighbours.calls_to(game::fn::strafe_create);
    ASSERT_EQ(made.size(), 1u);
    const test::DeclaredCall& fire = made[0];
    // -20.5 + 7.25 = -13.25: truncated toward zero.
    const int32_t start[3] = {100, -13, 33};
    const char* start_words[3] = {"x", "y", "z"};
    const char* target_words[3] = {"target_x", "target_y", "target_z"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(static_cast<int32_t>(fire.u32(start_words[n])), start[n]) << start_words[n];
        // The fire aims at its own starting point at first; the target moves later, as it follows
        // the state.
        EXPECT_EQ(static_cast<int32_t>(fire.u32(target_words[n])), start[n]) << target_words[n];
    }
    // The source keeps the state's floats, neither cut nor raised, unlike the start.
    EXPECT_EQ(fire.f32("source_x"), 100.75f);
    EXPECT_EQ(fire.f32("source_y"), -20.5f);
    EXPECT_EQ(fire.f32("source_z"), 33.9f);
    // The address of the state is handed over, not a copy of its position, so the fire can follow
    // the track while it runs.
    EXPECT_EQ(fire.address("vector_target"), state_of(0));
    EXPECT_EQ(fire.u32("life"), 30u);
}

// Command 26 with +4 = 1 runs a lit line from the track's first path key to
// the track state's position raised by the state's height.
TEST_F(SceneActions, ALitLineRunsFromThePathKeyToTheRaisedStatePosition) {
    std::vector<std::vector<float>> ends;
    // The two ends are passed by address, so their floats are read inside the fake, while the call
    // is being served.
    neighbours.fake(game::fn::type_spawn_lit_effect, [&](uint8_t*, recomp_context*) {
        const auto received = neighbours.last(game::fn::type_spawn_lit_effect);
        for (const char* end : {"a", "b"}) {
            const vaddr at = received.address(end);
            ends.push_back({read_f32(at), read_f32(at + 4), read_f32(at + 8)});
        }
    });
    run({command(26, 1)}, 2, [&] {
        const vaddr s = state_of(0);
        for (auto [at, v] : {std::pair{0u, 100.75f}, {4u, -20.5f}, {8u, 33.9f}, {0x38u, 7.25f}}) write_f32(s + at, v);
    });
    // Two points mean exactly one call, since each call adds a and b.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], (std::vector<float>{10.0f, 20.0f, 30.0f})) << "from the path key";
    // -20.5 + 7.25 = -13.25. The line keeps the fraction, unlike the whole units of the strafing
    // fire.
    EXPECT_EQ(ends[1], (std::vector<float>{100.75f, -13.25f, 33.9f})) << "to the state's position, raised";
}

// Command 95's hook debris breaks a record that holds the subject's point,
// 50 units up, where the debris reads a level object's position.
TEST_F(SceneActions, HookDebrisBreaksARecordAtTheRaisedPoint) {
    std::vector<int16_t> at;
    neighbours.fake(game::fn::spawn_hook_debris, [&](uint8_t*, recomp_context*) {
        const vaddr record = neighbours.last(game::fn::spawn_hook_debris).address("object");
        // The three coordinates are 16-bit whole numbers at +0x10 of the record.
        for (uint32_t n = 0; n < 3; ++n) at.push_back(static_cast<int16_t>(read_u16(record + 0x10 + 2 * n)));
    });
    for (auto [off, v] : {std::pair{0u, -10.5f}, {4u, 20.75f}, {8u, 30.0f}}) write_f32(position + off, v);
    run({command(95, 20)});
    // 20.75 + 50 = 70.75 is cut to 70, and -10.5 to -10, toward zero.
    EXPECT_EQ(at, (std::vector<int16_t>{-10, 70, 30}));
}

// The emitter creators copy the whole blocks commands 83 and 101/9 hand
// them: past the bytes the command sets, they hold 0, not what earlier
// calls left on the stack.
TEST_F(SceneActions, HandedEmitterBlocksAreClearPastWhatTheCommandSets) {
    // Returns the bytes of a block from a given offset to its end, the part that a command is not
    // expected to fill with values of its own.
    const auto tail = [](uint8_t* r, vaddr block, uint32_t from, uint32_t size) {
        std::vector<uint8_t> bytes(size - from);
        game::read_bytes(r, block + from, bytes.data(), bytes.size());
        return bytes;
    };
    // Fills the 4 KiB below the top of the stack with a pattern. Fresh memory could be 0 by
    // chance, and then a block that was not cleared would pass unnoticed.
    const auto stale_stack = [this] {
        for (vaddr a = stack_top - 0x1000; a < stack_top; a += 4) write_u32(a, 0xA5A5A5A5);
    };
    constexpr uint32_t tracked_size = game::tracked_emitter::template_size, drip_size = game::drip_request::size;
    std::vector<uint8_t> tracked, drip;
    neighbours.fake(game::fn::effect_class42_create, [&](uint8_t* r, recomp_context*) {
        // The command sets the first 24 bytes itself, so the check starts behind them.
        tracked = tail(r, neighbours.last(game::fn::effect_class42_create).address("source"), 24, tracked_size);
    });
    neighbours.fake(game::fn::char_drip_emitter_create, [&](uint8_t* r, recomp_context*) {
        // Here 8 bytes are set by the command. The block is read during the call, as it lives in
        // memory that later calls can overwrite.
        drip = tail(r, neighbours.last(game::fn::char_drip_emitter_create).address("spec"), 8, drip_size);
    });
    // Passed as the callback, so the pattern goes in after the start and right before the record
    // runs.
    run({command(83), end_mark(83)}, 2, stale_stack);
    EXPECT_EQ(tracked, std::vector<uint8_t>(tracked_size - 24, 0)) << "the message mode, condition and pad";
    drop_scene();
    run({command(101, 0, 9), end_mark(101, 1, 9)}, 2, stale_stack);
    EXPECT_EQ(drip, std::vector<uint8_t>(drip_size - 8, 0)) << "the flags and kind";
}

// On a scenery track the commands that take the subject object act on it.
TEST_F(SceneActions, SceneryTracksActOnTheirObject) {
    struct Row {
        std::string what;
        std::vector<SceneEvent> records;
        int taker;
        const char* routine;
        std::vector<uint32_t> args;
        // A whole word is planted and compared, so that a write beside the intended byte is seen
        // too.
        vaddr global = 0;
        uint32_t before = 0, after = 0;
    };
    // Command 29 writes the byte at +0x6E, the third of the word at +0x6C, so 0xAAAAAAAA becomes
    // 0xAAAA01AA or 0xAAAA00AA and its neighbours keep their marker.
    const Row rows[] = {
        {"command 29 frees it", {command(29)}, first, nullptr, {}, scenery + 0x6C, 0xAAAAAAAA, 0xAAAA01AA},
        {"command 29 holds it", {command(29, 1)}, first, nullptr, {}, scenery + 0x6C, 0xAAAAAAAA, 0xAAAA00AA},
        {"command 121 stops its motion", {command(121)}, first, nullptr, {}, scenery + 0x80, 0x12345678, 0},
        {"command 40 bursts from its edges", {command(40)}, second, "dbobj_edge_burst", {scenery, scene, 0}},
        {"command 41 breaks it by room", {command(41)}, second, "spawn_hook_debris_by_room", {scenery, scene, 0}},
        {"command 101 handler f", {command(101, 0, 3), end_mark(101, 1, 3)}, second, "type_spawn_handler_f", {scenery, 30, w(-1), 0, f(3.5f), 0, scene, 1}},
        {"command 101 handler f, the second", {command(101, 0, 4), end_mark(101, 1, 4)}, second, "type_spawn_handler_f", {scenery, 30, w(-1), 1, f(4.5f), 0, scene, 1}},
        {"command 45 after-images of the object", {command(45, 0, 2), end_mark(45)}, media, "dbobj_afterimage_start", {scenery, 30, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Kind 3 makes the subject the scenery object with id 8 in place of the character.
        run(row.records, 3, [&] {
            if (row.global != 0) write_u32(row.global, row.before);
        });
        EXPECT_EQ(taken, std::vector<int>{row.taker});
        if (row.routine != nullptr) expect_call(row.routine, row.args);
        if (row.global != 0) { EXPECT_EQ(read_u32(row.global), row.after); }
        drop_scene();
    }
}

// Commands that point game code at the track's own state values.
TEST_F(SceneActions, CommandsPointTheGameAtTheTracksState) {
    // Two colours of three bytes, counting up from 0x61, so colour 1 begins at 0x64.
    for (uint32_t n = 0; n < 6; ++n) write_u8(0x80084124 + n, static_cast<uint8_t>(0x61 + n));  // glow colours
    run({command(59)});
    // What is stored is the address of a value inside the track state, so the game sees changes to
    // the track without another command.
    EXPECT_EQ(read_u32(0x800DDE18), state_of(0) + 0x28);
    drop_scene();
    run({command(59, 1)});
    // +4 = 1 takes the pointer away again. This matters because the state it points to goes away
    // with the scene.
    EXPECT_EQ(read_u32(0x800DDE18), 0u);
    drop_scene();

    run({command(65, 0, 1)});
    // The character gets a pointer into the track state, then a switch byte at +0xA4 and its
    // colour in the three bytes behind it.
    EXPECT_EQ(read_u32(character + 0xA0), state_of(0) + 0x30);
    EXPECT_EQ(read_u8(character + 0xA4), 1);
    for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(read_u8(character + 0xA5 + n), 0x64 + n) << "glow colour 1";
    drop_scene();
    run({command(65, 1)});
    // Switching off clears both the pointer and the switch byte.
    EXPECT_EQ(read_u32(character + 0xA0), 0u);
    EXPECT_EQ(read_u8(character + 0xA4), 0);
    drop_scene();

    run({command(100)});
    // One switch byte and three pointers. The pointers are to neighbouring state values but are
    // not stored in the order of their offsets: +0x28, +0x24, +0x2C.
    EXPECT_EQ(read_u8(0x800DDE40), 1);
    EXPECT_EQ(read_u32(0x800DDE44), state_of(0) + 0x28);
    EXPECT_EQ(read_u32(0x800DDE48), state_of(0) + 0x24);
    EXPECT_EQ(read_u32(0x800DDE4C), state_of(0) + 0x2C);
    drop_scene();
    run({command(100, 1)});
    EXPECT_EQ(read_u8(0x800DDE40), 0);
    drop_scene();

    // The same command is expected to leave the byte alone in other rooms, so the room is changed
    // for this run and restored below.
    run({command(123)}, 2, [&] { write_u32(current_room, 29); });
    EXPECT_EQ(read_u8(keep_camera_once), 1) << "room 29 keeps the camera once";
    write_u32(current_room, room);
    drop_scene();
}

// The character's effect lists: command 110 and, for types 73 and 88,
// command 76 start the entry +6 picks; command 52 restarts the effects of a
// kind in the character's list.
TEST_F(SceneActions, EffectListCommandsStartThePickedEntry) {
    constexpr vaddr list = 0x80500800;
    // The entries are 11, 22 and 33, so the number that reaches the effect tells which one was
    // picked.
    for (uint32_t n = 0; n < 3; ++n) write_u8(list + n, static_cast<uint8_t>(11 * (n + 1)));
    // The routine reports the length through an address it is given and returns the list itself,
    // so the fake has to do both.
    neighbours.fake(game::fn::func_1519003C, [&](uint8_t*, recomp_context* c) {
        write_u32(neighbours.last(game::fn::func_1519003C).address("count"), 3);
        c->r2 = list;
    });
    struct Row {
        std::string what;
        uint8_t type;
        std::vector<SceneEvent> records;
        std::vector<uint32_t> args;  // empty: nothing attached
    };
    // +6 counts from 0: 2 picks 33, the last entry, and 3 equals the count and attaches nothing.
    // Command 110 passes -1 and 255 where command 76 passes its length of 30 and the scene number.
    const Row rows[] = {
        {"command 110", 83, {command(110, 0, 0, 2)}, {character, 33, w(-1), w(-1), w(-1), w(-1), 0, 0, 255, 1}},
        {"command 110 past the list", 83, {command(110, 0, 0, 3)}, {}},
        {"command 76 on type 73", 73, {command(76, 0, 0, 1), end_mark(76)}, {character, 22, 30, w(-1), w(-1), w(-1), 0, 0, scene, 1}},
        {"command 76 on type 88", 88, {command(76, 0, 0, 0), end_mark(76)}, {character, 11, 30, w(-1), w(-1), w(-1), 0, 0, scene, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u8(character + 0x04, row.type);
        run(row.records);
        // Command 110 belongs to the first dispatcher and 76 to the second, even though both end
        // in the same routine. The record counts as taken also if the index is past the list.
        EXPECT_EQ(taken, (std::vector<int>{row.records.front().p2 == 110 ? first : second}));
        if (row.args.empty()) EXPECT_TRUE(calls_to("char_effect_attach").empty());
        else expect_call("char_effect_attach", row.args);
        drop_scene();
    }
    // Back to the usual type for the second half of the test.
    write_u8(character + 0x04, 83);

    // Two effects in the list: kind 12, a parent of 13 but not of its kin,
    // and kind 13.
    constexpr vaddr effects = 0x80500900, data = 0x80500A00, kind_entries = 0x80500B00;
    // Each kind gets an 8-byte entry of four halves, set to 0xFFFF so that neither has relatives
    // before the next line links them.
    for (uint32_t k : {12u, 13u}) {
        const vaddr entry = kind_entries + 8 * (k - 12);
        write_u32(game::attach_data::attach_kind_entries + 4 * k, entry);
        for (uint32_t n = 0; n < 8; n += 2) write_u16(entry + n, 0xFFFF);
    }
    write_u16(kind_entries + 4, 13);  // kind 12's first child
    // Kind 12 is the parent of 13, so it must not pass as a descendant of 13. A check made the
    // wrong way round would also restart the first effect.
    enter(game::fn::attach_kind_descends_from.address, game::attach_kind_descends_from);  // the real kind tree
    // Builds a list of two effects by hand. A node has its data pointer at +0x10, the next node at
    // +0x14 and its kind at +0x1C, and a next pointer of 0 ends the list.
    write_u32(character + 0x2F4, effects);
    write_u32(effects + 0x14, effects + 0x40);
    write_u16(effects + 0x1C, 12);
    write_u32(effects + 0x10, data);
    write_u32(effects + 0x40 + 0x14, 0);
    write_u16(effects + 0x40 + 0x1C, 13);
    write_u32(effects + 0x40 + 0x10, data + 0x40);
    // Marks the first effect's data, so that a write to the wrong effect is noticed.
    write_u32(data + 0x30, 0xAAAAAAAA);
    // Returns a recognisable address, which the command should store with the effect it restarted.
    neighbours.fake(game::fn::type_spawn_class38, 0x80512340u);
    run({command(52), end_mark(52)});
    // The call receives the data of the second node, at data + 0x40, so the kind-12 node in front
    // of it was passed over.
    expect_call("type_spawn_class38", {30, data + 0x40, 0, state_of(0) + 0x30, state_of(0) + 0x20, scene, 0});
    EXPECT_EQ(read_u32(data + 0x40 + 0x30), 0x80512340u) << "the kind-13 effect keeps its new object";
    EXPECT_EQ(read_u32(data + 0x30), 0xAAAAAAAAu);
    // Takes the hand-made list off the character again.
    write_u32(character + 0x2F4, 0);
}

// Command 12's template object at the position raised by +4, and command
// 17's sparks in the picked colour, at most 200 of them.
TEST_F(SceneActions, TemplateSpritesAndSparksAtThePosition) {
    write_u32(0x8008CA50, 0xABCD0123);
    std::vector<uint8_t> t(24);
    // Copies the 24 bytes while the creation call runs, because the template is handed over by
    // address.
    neighbours.fake(game::fn::object_create_from_template24, [&](uint8_t* r, recomp_context*) {
        game::read_bytes(r, neighbours.last(game::fn::object_create_from_template24).address("source"), t.data(), t.size());
    });
    run({command(12, 7)});
    expect_call("object_create_from_template24", {ignored, scene, 1});
    // Joins two bytes with the higher one first, the order in which console memory holds them.
    const auto half = [&](size_t at) { return static_cast<int16_t>(t[at] << 8 | t[at + 1]); };
    EXPECT_EQ(uint32_t{t[0]} << 24 | uint32_t{t[1]} << 16 | t[2] << 8 | t[3], 0xABCD0123u);
    // The third to fifth values are the position in whole units, with y raised by +4: 20 + 7 = 27.
    const int16_t fields[] = {0, 256, 10, 27, 30, 1500, 1500};
    for (size_t n = 0; n < std::size(fields); ++n) EXPECT_EQ(half(4 + 2 * n), fields[n]) << "half at " << 4 + 2 * n;
    EXPECT_EQ(static_cast<int8_t>(t[0x12]), -10);
    EXPECT_EQ(t[0x14], 0);
    drop_scene();

    // Eighteen bytes that count up from 0x30, read as three entries that lie six bytes apart.
    for (uint32_t n = 0; n < 18; ++n) write_u8(0x80084148 + n, static_cast<uint8_t>(0x30 + n));
    struct Row {
        int8_t entry;
        int16_t count_field;
        uint32_t colour, count;
    };
    // Entry 1 starts at 0x30 + 6 = 0x36 and entry 2 at 0x3C. Entry 3 is past the table and falls
    // back to entry 0. A count of 50 is kept, while 0 stands for the full 200 and 300 is cut down
    // to it.
    for (const Row& row : {Row{1, 50, 0x36, 50}, Row{3, 0, 0x30, 200}, Row{2, 300, 0x3C, 200}}) {
        SCOPED_TRACE(testing::Message() << "entry " << int{row.entry} << " count " << row.count_field);
        run({command(17, 0, row.entry, row.count_field), end_mark(17)});
        const auto made = neighbours.calls_to(game::fn::particle_emitter_create);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].u32("x"), 10u);
        EXPECT_EQ(made[0].u32("y"), 20u);
        EXPECT_EQ(made[0].u32("z"), 30u);
        EXPECT_EQ(made[0].u32("r"), row.colour);
        EXPECT_EQ(made[0].u32("g"), row.colour + 1);
        EXPECT_EQ(made[0].u32("b"), row.colour + 2);
        EXPECT_EQ(made[0].u32("count"), row.count);
        EXPECT_EQ(made[0].u32("life"), 30u);
        EXPECT_EQ(made[0].u32("tag"), scene);
        drop_scene();
    }
}

// Command 72 draws its offset, then its three unit randoms, then the alpha's
// and the spreading's draws in the order the effect takes them.
// The flash burst's yaw is the first draw's low byte, its pitch the second
// draw within -64..63.
TEST_F(SceneActions, AFlashBurstTurnsByItsTwoDraws) {
    test::RandomDraws draws(neighbours);
    // The first draw, 0x130, is larger than a byte, so a yaw of 0x30 shows that the high part is
    // dropped. The second gives 10 - 64 = -54.
    draws.script_u32({0x130, 10});
    run({command(95, 12)});
    const auto burst = neighbours.last(game::fn::char_flash_burst);
    EXPECT_EQ((std::array{static_cast<int16_t>(burst.u32("yaw")), static_cast<int16_t>(burst.u32("pitch"))}),
              (std::array<int16_t, 2>{0x30, 10 - 64}));
}

TEST_F(SceneActions, ATemplatePairTakesItsRandomDrawsInOrder) {
    test::RandomDraws draws(neighbours);
    // Scripted values replace the random ones, so results that depend on chance can be worked out
    // by hand.
    draws.script_u32({1000, 2000, 3000, 4000});
    draws.script_unit({0.25f, 0.5f, 0.75f});
    write_f32(0x80096C8C, 2.0f);
    float centre[3] = {};
    neighbours.fake(game::fn::type_spawn_template_pair, [&](uint8_t*, recomp_context*) {
        // The centre is passed by address and is read during the call.
        const vaddr at = neighbours.last(game::fn::type_spawn_template_pair).address("centre");
        for (int n = 0; n < 3; ++n) centre[n] = read_f32(at + 4 * n);
    });
    run({command(72, 0, 6, 0, 10), {5, 20, 72, 1, 5}, end_mark(72, 1, 6)});
    // U is a whole-number draw and R a unit draw: two for the offset, three for the units, two for
    // alpha and spreading. The sequence is shared, so a changed order would give later values to
    // the wrong fields even if the total stayed the same.
    EXPECT_EQ(draws.order(), "UURRRUU");
    // 1000 % 201 - 100 and 2000 % 301 - 150.
    EXPECT_EQ(centre[0], 96.0f);
    // 1000 % 201 is 196, less 100 is 96, and 2000 % 301 is 194, less 150 is 44. The character's
    // position is not added in, since its x of 10.5 does not show.
    EXPECT_EQ(centre[1], 44.0f);
    EXPECT_EQ(centre[2], 0.0f);
    // Alpha 100 + 3000 % 101, spreading 4 + 4000 % 3; the length runs to the
    // end mark of the same +5 (at 30, past another's at 10).
    expect_call("type_spawn_template_pair",
                {ignored, f(15.0f), f(135.0f), f(640.0f), 171, 255, 5, 30, 4, 64, scene, 1});
}

TEST_F(SceneActions, PathMarkersHoldTheUnitIndexOrClear) {
    // Type-17 records run at the start's own walk; the marker array is the track's.
    SceneTrack t;
    // A track of kind 4 has no subject, and the records need none: they work on the marker array.
    t.kind = 4;
    t.path = {{0, 0, 0}};
    // The third field is the index and the fourth sets or clears the marker. Index 16 is the first
    // that does not fit.
    t.events = SceneEventList{.scene_end = 1000, .records = {{17, 0, 3, 1}, {17, 0, 5, 0}, {17, 0, 16, 1}}};
    SceneAsset a;
    a.tracks = {t};
    start(a);
    const vaddr markers = read_u32(path_markers);
    // The stored number is the record's place in its list in 8-byte units, 32 / 8 = 4 for the
    // first record.
    EXPECT_EQ(read_u8(markers + 3), 4) << "the first record's unit index";
    EXPECT_EQ(read_u8(markers + 5), 0xFF);
    // The first and last marker are looked at because a write that wrapped or was clamped would
    // land on one of them.
    for (uint32_t n : {0u, 15u}) EXPECT_EQ(read_u8(markers + n), 0xFF) << "index 16 lies past the array";
}

TEST_F(SceneActions, DialogueHoldAndCloseKeepTheTracksRecord) {
    write_u8(dialogue_enabled, 1);
    // Three records on one track at ticks 0, 10 and 20, with units 4, 5 and 6. Their +4 values 0,
    // 2 and 1 open the dialogue, hold it and close it.
    run({{7, 10, 0, 0, 2}, {7, 10, 0, 2, 1, 3}, {7, 0, 0, 1, 1}});
    const vaddr r = dialogue_records;
    EXPECT_EQ(read_u32(r + 4), 0x8013u | 0x40000u) << "a 0xBE text with the wide colour";
    // Colour entry 2 starts at byte 3 * 2 = 6 of the table.
    EXPECT_EQ(read_u8(r + 0x2C), read_u8(0x80084118 + 6));
    const uint32_t box = 0x80600000;
    // The faked creation gives no box address to work with, so one is planted in the record by
    // hand.
    write_u32(r + 0x34, box);
    // Returns another address than the one it was given, so the test can tell whether the record
    // takes over the box that comes back.
    neighbours.fake(game::fn::dialogue_box_advance_instant, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(neighbours.calls_to(game::fn::dialogue_box_advance_instant).back().address("box") + 0x100);
    });
    // The second record: one unit of 8 bytes further on, at tick 10.
    const vaddr hold = first_record() + 8;
    game::call(rdram, &ctx, game::scene_event_run, hold, 0u, 5u, 10u, 0u);
    EXPECT_EQ(read_u32(r + 0x34), box + 0x100) << "the marked box";
    EXPECT_EQ(read_u32(r + 4), 0x8013u | 0x40000u) << "colour entry 2 keeps the wide flag";
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, hold + 8, 0u, 6u, 20u, 0u);
    // The address from the hold step must be destroyed, not the one planted at first.
    expect_call("dialogue_box_destroy", {box + 0x100});
    // The leading half of the record says whether it is in use: 1 after opening, 0 after closing.
    EXPECT_EQ(read_u16(r), 0) << "released";

    // Opening again while the record's box still shows destroys it first.
    write_u32(r + 0x34, box + 0x200);
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 0u, 0u);
    const auto destroyed = neighbours.calls_to(game::fn::dialogue_box_destroy);
    ASSERT_FALSE(destroyed.empty());
    // The old box has to go before the new one is made. Its address would otherwise be overwritten
    // in the record, and nothing could close it any more.
    EXPECT_EQ(destroyed[0].address("box"), box + 0x200);
    expect_call("dialogue_box_create", {0, 0, 0, 0, r + 4, scene});
    EXPECT_EQ(read_u16(r), 1) << "the track's again";
}

// A dialogue text's leading byte picks its box kind and is not shown.
TEST_F(SceneActions, ADialogueTextsLeadingByteMarksItsBox) {
    struct Case {
        int8_t block;
        uint32_t flags;
        char first_shown;
    };
    // Block 0 begins with 0xBE and block 2 with 0xBF; both are skipped, so the text starts at H
    // and Y. Block 1 has no such marker, so its first letter, O, is shown and the plain flags are
    // used.
    for (const Case& k : {Case{0, 0x8013, 'H'}, Case{1, 0x8011, 'O'}, Case{2, 0x8019, 'Y'}}) {
        SCOPED_TRACE(int{k.block});
        write_u8(dialogue_enabled, 1);
        run({{7, 0, k.block, 0, 1}});
        // With a single track, its dialogue record is the first of the array.
        const vaddr r = dialogue_records;
        EXPECT_EQ(game::load(rdram, r, game::scene_dialogue_record::box_flags), k.flags);
        EXPECT_EQ(read_u8(game::load(rdram, r, game::scene_dialogue_record::text)), static_cast<uint8_t>(k.first_shown));
        drop_scene();
    }
}

// Command 108 with +4 = 3 turns one of light owners 1 and 2 on and the other
// off, by +5.
TEST_F(SceneActions, ALightSwitchTurnsOneOfTwoOwnersOn) {
    // Both settings are run, since a fixed assignment of the owners would pass one of them.
    for (int8_t p5 : {0, 1}) {
        SCOPED_TRACE(int{p5});
        run({command(108, 3, p5)});
        const auto calls = calls_to("light_set_by_owner");
        ASSERT_EQ(calls.size(), 2u);
        // The exclusive or gives owner 1 the opposite of owner 2: +5 = 0 sends (1, 1) and (2, 0),
        // and +5 = 1 sends (1, 0) and (2, 1).
        const uint32_t on = p5 != 0 ? 1 : 0;
        EXPECT_EQ(test::declared_words(calls[0], 2), (std::vector<uint32_t>{1, on ^ 1}));
        EXPECT_EQ(test::declared_words(calls[1], 2), (std::vector<uint32_t>{2, on}));
        drop_scene();
    }
}

} // namespace scene_actions_test
