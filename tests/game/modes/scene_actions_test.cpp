#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/dialogue/dialogue_box.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/modes/scene_action_routines.h"
#include "game/modes/scene_player.h"
#include "scene_fixture.h"

namespace scene_actions_test {

using game::float_bits;
using game::vaddr;
using namespace game::scene_data;
using test::SceneAsset;
using test::SceneEvent;
using test::SceneEventList;
using test::SceneTrack;

constexpr vaddr character = 0x800CC2D0 + 812 * 3;
constexpr vaddr scenery = 0x80500000;
constexpr vaddr level_info = 0x80500100, type_info = 0x80500200;
constexpr uint8_t character_id = 7, scenery_id = 8;
constexpr uint32_t scene = 3;        // the fixture's scene number
constexpr uint32_t ignored = 0xFFFFFFFF;  // an argument the row does not check
constexpr uint8_t untouched = 0xAA;  // planted in a row's global before the record runs
constexpr vaddr position = character + 0x14;
constexpr vaddr dialogue_enabled = 0x800E0BF4, text_language = 0x800BEAAB;
constexpr int first = 0, second = 1, media = 2, nobody = -1;

uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }
uint32_t f(float v) { return float_bits(v); }

// The records of a row run one at a time through the record driver with the
// three dispatchers entered for real; each dispatcher is watched for being
// asked and for taking the record. Everything they start is a fake.
class SceneActions : public test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
#define FAKE_ACTION_ROUTINE(name) \
    if (std::string_view(#name) != "heap_alloc") neighbours.fake(test::neighbour_address(#name));
        GAME_SCENE_ACTION_ROUTINES(FAKE_ACTION_ROUTINE)
#undef FAKE_ACTION_ROUTINE
        neighbours.fake_all(game::fn::dialogue_box_destroy, game::fn::char_set_animation,
                            game::fn::char_set_expression);
        ASSERT_TRUE(test::enter_game_routine("heap_alloc"));
        neighbours.fake(game::fn::char_lookup, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::char_lookup).back().u32("id") == character_id ? character : 0;
        });
        neighbours.fake(game::fn::dbobj_find, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::dbobj_find).back().u32("id") == scenery_id ? scenery : 0;
        });
        const std::pair<vaddr, recomp_func_t*> dispatchers[] = {
            {game::fn::func_1502460C.address, game::func_1502460C},
            {game::fn::func_150265CC.address, game::func_150265CC},
            {game::fn::scene_event_actions_media.address, game::scene_event_actions_media}};
        for (int n = 0; n < 3; ++n) {
            neighbours.fake(dispatchers[n].first, [this, n, run = dispatchers[n].second](uint8_t* r, recomp_context* c) {
                asked.push_back(n);
                run(r, c);
                if (c->r2 == 1) taken.push_back(n);
            });
        }
        for (vaddr name_addr : {dispatcher_names[0], dispatcher_names[1], dispatcher_names[2], lookup_names[0], lookup_names[1]}) quiet.push_back(name_addr);
        write_u8(character + 0x04, 83);
        write_u8(character + 0x3B, character_id);
        for (auto [at, v] : {std::pair{0u, 10.5f}, {4u, 20.0f}, {8u, 30.0f}}) write_f32(position + at, v);
        for (uint32_t n = 0; n < 9; ++n) write_u8(0x80084118 + n, static_cast<uint8_t>(70 + n));  // dialogue colours
        write_u16(0x8008412C + 4 * 1 + 2, 17);  // emitter kind entry 1
        write_u16(0x8008412C + 4 * 3 + 2, 18);  // emitter kind entry 3
        for (uint32_t n = 0; n < 9; ++n) write_u8(0x8008413C + n, static_cast<uint8_t>(10 + n));  // tint colours
        for (uint32_t n = 0; n < 9; ++n) write_u8(fade_colours + n, static_cast<uint8_t>(40 + n));
        write_u32(0x800B0DF0, level_info);
        write_u32(0x800D1C90 + 4 * 83, type_info);
        write_u16(type_info + 6, 70);
    }

    // Starts a scene whose track 0 holds the records (on the character, or
    // a track of `kind`), then offers its first record (time 0) to the chain.
    void run(std::vector<SceneEvent> records, uint16_t kind = 2, const std::function<void()>& before = {}, std::vector<SceneTrack> more = {}) {
        SceneTrack t;
        t.kind = kind;
        t.subject = kind == 2 ? character_id : kind == 3 ? scenery_id : 0;
        t.path = {{10, 20, 30}};
        t.events = SceneEventList{.scene_end = 1000, .records = std::move(records)};
        SceneAsset a;
        a.tracks = {t};
        for (SceneTrack& m : more) a.tracks.push_back(std::move(m));
        a.blocks = {{0xBE, 'H', 'i', 0}, {'O', 'k', 0, 0}};
        start(a);
        if (before) before();
        neighbours.clear_calls();
        asked.clear();
        taken.clear();
        game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 0u, 0u);
    }
    vaddr first_record() { return read_u32(event_lists) + 32; }

    // The calls the dispatchers made to the routines they start.
    std::vector<test::NeighbourCall> effects() {
        std::vector<test::NeighbourCall> out;
        for (const auto& c : neighbours.calls()) {
            if (std::find(quiet.begin(), quiet.end(), c.vram) == quiet.end()) out.push_back(c);
        }
        return out;
    }
    // The leading words of the one call to `routine`, where its declaration
    // puts them (a float in f12/f14 as its bits).
    void expect_call(const char* routine, const std::vector<uint32_t>& args) {
        const auto calls = calls_to(routine);
        ASSERT_EQ(calls.size(), 1u) << routine;
        const std::vector<uint32_t> words = test::declared_words(calls[0], args.size());
        for (size_t n = 0; n < args.size(); ++n) {
            if (args[n] != ignored) {
                EXPECT_EQ(words[n], args[n]) << routine << " argument " << n;
            }
        }
    }

    std::vector<int> asked, taken;
    std::vector<vaddr> quiet;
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
    const char* routine = nullptr;
    std::vector<uint32_t> args = {};
    vaddr global = 0;
    uint32_t value = 0;
    int width = 1;
    uint8_t character_type = 83;
    std::vector<std::pair<vaddr, uint8_t>> pokes = {};
};

SceneEvent command(int16_t code, int8_t p4 = 0, int8_t p5 = 0, int16_t p6 = 0, uint8_t delay = 30) { return {5, delay, code, p4, p5, p6}; }
SceneEvent end_mark(int16_t code, int8_t p4 = 1, int8_t p5 = 0) { return {5, 0, code, p4, p5}; }

TEST_F(SceneActions, EachRecordIsTakenByExactlyOneDispatcherAndActs) {
    const std::vector<Row> rows = {
        // Dialogue, character state and scene control.
        {"dialogue opens a box", {{7, 0, 0, 0, 1}}, first, "dialogue_box_create", {0, 0, 0, 0, dialogue_records + 4, scene}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"dialogue of another language", {{18, 0, 0, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
        {"language 2 opens only type 15", {{15, 0, 0, 0, 1}}, first, "dialogue_box_create", {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 2}}},
        {"language 2 takes type 7 silently", {{7, 0, 0, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}, {text_language, 2}}},
        {"dialogue while boxes are off is declined", {{7, 0, 0, 0, 1}}, nobody, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 0}}},
        {"dialogue text past the scene's blocks", {{7, 0, 2, 0, 1}}, first, nullptr, {}, {}, {}, 1, 83, {{dialogue_enabled, 1}}},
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
        {"command 3 marks a scenery object", {command(3, 0, 1, scenery_id)}, first, nullptr, {}, scenery + 0x73, 0xA9},
        {"command 5 starts an emitter", {command(5, 0, 1), end_mark(5, 1, 1)}, first, "func_1518D1C0", {character, 17, 30, 0, scene}},
        {"command 5 with +5 = 7 uses entry 3", {command(5, 0, 7)}, first, "func_1518D1C0", {character, 18}},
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
        {"command 56 pulse", {command(56, 0, 2), end_mark(56)}, first, "screen_pulse_start", {2, 30, 4, 127, 1}},
        {"command 60 part flags", {command(60, 1, 0, 5)}, first, nullptr, {}, character + 0x94, 0x10005, 4},
        {"command 61 owner", {command(61, 0, 4, 8)}, first, nullptr, {}, character + 0x65, 1},
        {"command 66", {command(66, 1)}, first, nullptr, {}, 0x800D9890, 4},
        {"command 66 with +4 = 2 leaves it", {command(66, 2)}, first, nullptr, {}, 0x800D9890, untouched},
        {"command 67", {command(67), end_mark(67)}, first, "class94_quad_spawn", {ignored, ignored, 30, scene}},
        {"command 68 room change", {command(68, 12, 1, 3)}, first, "func_1501C730", {2, 12, 3, 0, 0}},
        {"command 68 mode request", {command(68, 12, 0, 3)}, first, "func_1501C730", {1, 12, 0, 0, 0}},
        {"command 69", {command(69), end_mark(69)}, first, "effect_class90_create", {0, 30, 255, 0, 0}},
        {"command 70", {command(70)}, first, "attach_kind_test_21", {character}},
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
        {"command 106", {command(106, 0, 0, 12)}, first, nullptr, {}, camera_override_a, f(12.0f), 4},
        {"command 107", {command(107)}, first},
        {"command 108 broadcast", {command(108, 2, 1)}, first, "broadcast_event", {0, 43}},
        {"command 108 light", {command(108, 7)}, first, "light_set_by_owner", {3, 1}},
        {"command 108 object broadcast", {command(108, 16)}, first, "object_broadcast_all", {0, 78}},
        {"command 108 effect", {command(108, 22)}, first, "effect_class41_wrap", {character}},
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
        {"command 129", {command(129, 1)}, first, "hud_element_enable", {0}},
        {"command 130 limits to 100", {command(130, -56)}, first, nullptr, {}, byte_3C9D, 100},
        {"command 131", {command(131, 0, 0, 0x1234)}, first, nullptr, {}, half_3C9E, 0x1234, 2},
        {"command 132", {command(132)}, first, nullptr, {}, 0x800C3682, 1},
        {"command 133", {command(133, 1)}, first, nullptr, {}, byte_3683, 0},
        // Speech, path markers and effects.
        {"speech starts at full volume", {{11, 0, 12, 0, 0, 0}}, second, "sound_play_speech", {12, 65536, 64}},
        {"speech at 255 is full volume", {{11, 0, 12, 0, 0, 255}}, second, "sound_play_speech", {12, 65536, 64}},
        {"speech ramp", {{11, 60, 12, 1, 0, 0}, {11, 0, 12, 2}}, second, "voice_stream_set_volume", {65536, 22020}},
        {"speech stops", {{11, 0, 12, 3}}, second, "voice_stream_stop", {}},
        {"command 0", {command(0)}, second, "char_sound_effect_group4", {character, scene}},
        {"command 2 with +6 = -1", {command(2, 0, 0, -1)}, second, "type_spawn_floor_particles", {position, f(30.0f), f(1.0f), 1, 30, 100, scene}},
        {"command 2 with +6 = 0", {command(2, 0, 0, 0)}, second, "type_spawn_floor_particles", {position, f(0.0f)}},
        {"command 6", {command(6)}, second},
        {"command 7", {command(7)}, second, "type_spawn_flash_ring", {character, 9, w(-1)}},
        {"command 10", {command(10), end_mark(10)}, second, "effect_class7_create", {3, 3, 0, 0, 0, 800, 1200, 400, 200, 102, 455, 2, 30, position, scene, 0}},
        {"command 10 end mark", {command(10, 1)}, second},
        {"command 15", {command(15), end_mark(15)}, second, "effect_class41_pair", {character, 30}},
        {"command 16 with +4 = 30", {command(16, 30)}, second, "type_spawn_joint_debris", {character, 0, scene, 0}},
        {"command 25", {command(25), end_mark(25)}, second, "particle_cluster_spawn", {12, position, 255}},
        {"command 27 handler", {command(27, 0, 0, 3), end_mark(27)}, second, "type_spawn_handler_d", {position, 30, 1, 1, scene, 0}},
        {"command 28", {command(28, 1)}, second, "class11_spawn_facing_wrap", {character, character_id, 2, w(-1)}},
        {"command 31", {command(31)}, second, "handler_object_random", {character, scene, 1}},
        {"command 33", {command(33), end_mark(33)}, second, "type_spawn_class42", {position, position + 4, position + 8, 30, scene, 0}},
        {"command 34", {command(34), end_mark(34)}, second, "emitter_preset_spawn_b", {3, 30, scene, 0}},
        {"command 35", {command(35), end_mark(35)}, second, "emitter_preset_spawn_c", {3, 30, 30, 0, scene, 0}},
        {"command 36 with +5 = 20", {command(36, 0, 20)}, second, "type_spawn_debris", {ignored, 10, 0, scene, 0}},
        {"command 38", {command(38), end_mark(38)}, second, nullptr, {}, character + 0x276, 1},
        {"command 39", {command(39, 2)}, second, "type_spawn_floor_particles_wrap", {position, f(0.0f), f(1.0f), 2, scene}},
        {"command 40", {command(40)}, second, "spawn_hook_burst", {character, scene}},
        {"command 41", {command(41)}, second, "spawn_hook_remove", {character}},
        {"command 43", {command(43)}, second, "palette_particle_ring", {f(10.5f), f(20.0f), f(30.0f), scene, 0}},
        {"command 46", {command(46)}, second, "type_spawn_ring_burst_b", {scene}},
        {"command 47", {command(47), end_mark(47)}, second, "emitter_preset_spawn_e", {3, 30, scene, 0}},
        {"command 49", {command(49)}, second, "type_spawn_joint_sprites", {character, 0, scene, 0}},
        {"command 51 with +4 = 40", {command(51, 40)}, second, "type_spawn_chunk", {15}},
        {"command 53", {command(53, 5)}, second, "type_spawn_composite", {character, 1, scene}},
        {"command 57", {command(57), end_mark(57)}, second, "type_spawn_class42_b", {position}},
        {"command 58", {command(58)}, second, "type_spawn_debris", {ignored, 10, 6, scene, 0}},
        {"command 64", {command(64)}, second, "surface_handler_effect", {character, 40, scene, 1}},
        {"command 71", {command(71)}, second, "func_151925C4", {character, 50, scene, 0}},
        {"command 76", {command(76, 0, 4), end_mark(76)}, second, "func_1518D1C0", {character, 4, 30, 0, scene}},
        {"command 80", {command(80), end_mark(80)}, second, "type_spawn_class41_b", {character, 30}},
        {"command 81", {command(81), end_mark(81)}, second, "type_spawn_joint_effect", {character, 30}},
        {"command 82: a radius of 90.0", {command(82)}, second, "type_spawn_floor_splats",
         {character, game::float_bits(90.0f), scene, 1}},
        {"command 91", {command(91), end_mark(91)}, second, "type_spawn_char_pair_handler", {30, scene, 0}},
        {"command 93", {command(93), end_mark(93)}, second, "type_spawn_handler_b", {character, 30, scene, 0}},
        {"command 94 with +5 = 1", {command(94, 1, 1)}, second, "char_drip_emitter_spawn", {character, 0, 1000, scene, 0}},
        {"command 95 death burst", {command(95, 4)}, second, "char_death_burst", {character, scene, 1}},
        {"command 95 camera broadcast", {command(95, 13)}, second, "broadcast_event_code70", {camera_at}},
        {"command 96", {command(96), end_mark(96)}, second, "type_spawn_mosaic_box", {character, 30, scene, 0}},
        {"command 101 placed effect", {command(101, 0, 5), end_mark(101, 1, 5)}, second, "type_spawn_handler_c", {character, 30, scene, 1}},
        {"command 101 handler with a data block", {command(101, 0, 17, 1), end_mark(101, 1, 17)}, second, "type_spawn_caption_centre", {1, ignored, 30, scene, 1}},
        {"command 101 handler past the blocks", {command(101, 0, 18, 5), end_mark(101, 1, 18)}, second, "type_spawn_caption_typed", {5, 0, 30, scene, 1}},
        {"command 101 mark with +5 = 20", {command(101, 2, 20)}, second},
        // Animation, sound, music and fades; every other type-5 code ends here.
        {"music starts", {{8, 0, 9, 0}}, media, "music_crossfade", {9, 0, 0}},
        {"music channels", {{8, 0, 9, 1, 3, 1}}, media, "music_set_channel_gates", {9, 100, 4}},
        {"music channel 0 is bit 31", {{8, 0, 9, 1, 0, 0}}, media, "music_set_channel_gates", {9, 0, 0x80000000}},
        {"music parameter", {{8, 0, 9, 2, 0, 2}}, media, "music_set_track_param", {9, 656, 1}},
        {"music volume ramp", {{8, 30, 9, 4, 1, 50}, {8, 0, 9, 5, 1}}, media, "music_set_volume", {9, 50, 1, 30}},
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
        {"an unknown command", {command(200)}, media},
        {"an unknown type", {{19}}, nobody},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u8(character + 0x04, row.character_type);
        run(row.records, 2, [&] {
            for (auto [a, v] : row.pokes) write_u8(a, v);
            if (row.global != 0) write_u8(row.global, untouched);
        });
        EXPECT_EQ(taken, row.taker == nobody ? std::vector<int>{} : std::vector<int>{row.taker});
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), row.taker == nobody ? media : row.taker) << "nobody after the taker is asked";
        if (row.routine != nullptr) {
            expect_call(row.routine, row.args);
        } else if (row.global == 0 || row.value == untouched) {
            EXPECT_TRUE(effects().empty()) << "called " << std::hex << effects().front().vram;
        }
        if (row.global != 0) {
            const uint32_t got = row.width == 1 ? read_u8(row.global) : row.width == 2 ? read_u16(row.global) : read_u32(row.global);
            EXPECT_EQ(got, row.value);
        }
        drop_scene();
        write_u8(dialogue_enabled, 0);
        write_u8(text_language, 0);
    }
}

TEST_F(SceneActions, ArbitraryRecordsFromModsAreTakenOnceAndStayInBounds) {
    // Scene data may come from mods: any record on any subject, with any
    // field values, runs without leaving console memory and is taken by at
    // most one dispatcher. Index fields past their tables do nothing.
    std::mt19937 random(41);
    auto any_of = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int n = 0; n < 1500; ++n) {
        const int8_t type = static_cast<int8_t>(any_of(0, 19));
        const int16_t p2 = static_cast<int16_t>(type == 5 ? any_of(0, 140) : any_of(-32768, 32767));
        const SceneEvent record{type, static_cast<uint8_t>(any_of(0, 255)), p2, static_cast<int8_t>(any_of(-128, 127)),
                                static_cast<int8_t>(any_of(-128, 127)), static_cast<int16_t>(any_of(-32768, 32767))};
        const SceneEvent mark{type, 0, p2, static_cast<int8_t>(any_of(0, 3)), record.p5};
        const uint16_t kind = static_cast<uint16_t>(any_of(1, 4));
        SCOPED_TRACE(testing::Message() << "type " << int{type} << " +2 " << p2 << " +4 " << int{record.p4} << " +5 " << int{record.p5} << " +6 "
                                        << record.p6 << " kind " << kind);
        run({record, mark}, kind, [&] {
            write_u8(dialogue_enabled, 1);
            write_u8(text_language, static_cast<uint8_t>(any_of(0, 4)));
            write_u8(skip_state, static_cast<uint8_t>(any_of(0, 1) * 2));
        });
        EXPECT_LE(taken.size(), 1u);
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
    const Row rows[] = {
        {"room 24", 24, marked, "class94_effect_spawn", {10, 20, 15, 4}},
        {"room 33", 33, marked, "class94_effect_spawn_b", {10, 20, 15}},
        {"without marks the scene end stands in", 24, {command(92, 0, 4)}, "class94_effect_spawn", {0, 1000, 0, 4}},
        {"another room", 5, marked, nullptr, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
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
        std::vector<int> asked;
        const char* routine;
        std::vector<uint32_t> args;
    };
    const Row rows[] = {
        {"speech is not started", {{11, 0, 12}}, {first, media}, nullptr, {}},
        {"a fade is 0 long", {command(1, 0, 2), end_mark(1)}, {first, media}, "fade_start", {46, 47, 48, 0, 1, 0}},
        {"a part change removes the character", {command(4, 2)}, {first, media}, "char_remove", {character, 1}},
        {"a held sound without a stop still starts", {{10, 0, 33}}, {first, media}, "sound_play_at_position", {33}},
        {"a held sound with a stop does not", {{10, 10, 33}, {10, 0, 33, 1}}, {first, media}, nullptr, {}},
        {"a one-shot sound does not", {{6, 0, 33}}, {first, media}, nullptr, {}},
        {"weather stops", {command(86, 1)}, {first, media}, "weather_request", {2}},
        {"music already playing is not restarted", {{8, 0, 9, 0}}, {first, media}, nullptr, {}},
        {"a volume ramp is set at once", {{8, 30, 9, 4, 1, 50}, {8, 0, 9, 5, 1}}, {first, media}, "music_set_channel_gates", {9, 50, 1}},
    };
    neighbours.fake(game::fn::music_track_is_kind_1_or_3, 1);
    quiet.push_back(game::fn::music_track_is_kind_1_or_3.address);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run(row.records, 2, [&] { write_u8(skip_state, 2); });
        EXPECT_EQ(asked, row.asked);
        if (row.routine != nullptr) expect_call(row.routine, row.args);
        else EXPECT_TRUE(effects().empty());
        write_u8(skip_state, 0);
        drop_scene();
    }
}

TEST_F(SceneActions, AFadeEndMarkAtSkipRepeatsTheLatestFadeStart) {
    // Fades start at 0 (colour 0, rising) and 10 (colour 2, falling); the end mark at 40.
    const std::vector<SceneEvent> records = {command(1, 1, 0, 0, 0), command(1, 0, 0, 0, 10), command(1, 0, 2, 1, 30), end_mark(1)};
    SceneTrack t;
    t.subject = character_id;
    t.path = {{0, 0, 0}};
    t.events = SceneEventList{.scene_end = 1000, .records = records};
    SceneAsset a;
    a.tracks = {t};
    start(a);
    write_u8(skip_state, 2);
    write_u32(scene_clock, 40);
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 40u, 0u);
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
    const Row rows[] = {
        {"+6 = 0 plays at 255", {{6, 0, 33, 0, 0, 0}}, 32639, 0xFFFF, 0, 0, 0x400},
        {"only the low byte counts", {{6, 0, 33, 2, 0, 256}}, 0, 0xFFFF, 0, 0, 0x800},
        {"a held sound without a stop", {{10, 0, 33, 0, 0, 128}}, 16383, 0xFFFF, 0, 0, 0},
        {"a held sound with ramps", {{10, 20, 33}, {10, 60, 33, 2}, {10, 20, 33, 3}, {10, 0, 33, 1}}, 32639, 100, 20, 20, 0},
        {"marks past the stop are ignored", {{10, 20, 33}, {10, 0, 33, 1}, {10, 0, 33, 2}}, 32639, 20, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run(row.records);
        const auto calls = neighbours.calls_to(game::fn::sound_play_at_position);
        ASSERT_EQ(calls.size(), 1u);
        const auto& c = calls[0];
        EXPECT_EQ(c.u32("x"), 10u) << "x of the subject";
        EXPECT_EQ(c.u32("volume"), row.volume);
        EXPECT_EQ(c.u32("callback"), 0x150238D8u) << "the scene sound update";
        EXPECT_EQ(c.u32("flags"), row.flags);
        namespace sound = game::scene_sound_record;
        const vaddr d = c.u32("data1");
        EXPECT_EQ(game::load(rdram, d, sound::volume), row.volume);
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
    const Row rows[] = {
        {"a new animation paced to the next", {{2, 30, 6}, {2, 0, 7}}, 1, -5, 2, 5.0f, 3.0f, 1},
        {"the one already playing only gets its rate", {{2, 30, 6}, {2, 0, 7}}, 6, -5, 1, 5.0f, 3.0f, 1},
        {"at the scene's start time no blend", {{2, 30, 6, 0, 0, 3}, {2, 0, 7}}, 1, 0, 2, 0.0f, 3.0f, 1},
        {"a free rate and a blend from +6", {{2, 30, 6, 0, 1, 3}, {2, 0, 7}}, 1, -5, 2, 2.0f, 0.0f, 1},
        {"an end mark that loops on", {{2, 30, 6}, {2, 0, 6, 1, 0}}, 1, -5, 2, 5.0f, 3.0f, 0},
        {"an end mark that holds", {{2, 30, 6}, {2, 0, 6, 1, 1}}, 1, -5, 2, 5.0f, 3.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u16(character + 0x84, row.playing);
        run(row.records, 2, [&] { write_u16(start_time, static_cast<uint16_t>(row.start)); });
        const auto calls = neighbours.calls_to(game::fn::char_set_animation);
        ASSERT_EQ(calls.size(), row.calls);
        for (const auto& c : calls) {
            EXPECT_EQ(c.u32("id"), 6u);
            EXPECT_EQ(c.f32("blend"), row.blend);
            EXPECT_EQ(c.u32("hold"), row.hold);
            EXPECT_EQ(c.f32("start"), 0.0f);
            EXPECT_EQ(c.f32("loop"), 0.0f);
        }
        // A new animation starts at rate 1 before it is paced.
        if (calls.size() == 2) EXPECT_EQ(calls.front().f32("rate"), 1.0f);
        EXPECT_EQ(calls.back().f32("rate"), row.rate);
        drop_scene();
    }
}

TEST_F(SceneActions, CameraCutsOnlyToAnotherCameraTrack) {
    SceneTrack camera;
    camera.kind = 1;
    camera.path = {{0, 0, 0}};
    struct Row {
        std::string what;
        int16_t track;
        uint8_t chosen;
    };
    const Row rows[] = {{"a camera track", 1, 1}, {"the camera track in use", 2, 2}, {"a character track", 0, 0xFF}, {"past the tracks", 3, 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        run({{3, 0, row.track}}, 2, [&] {
            write_u8(scene_camera_track, row.track == 2 ? 2 : 0xFF);
            write_u8(camera0_timer, 0);
            write_u32(camera_at + 0x5F0, 0);
        }, {camera, camera});
        EXPECT_EQ(taken, std::vector<int>{first});
        EXPECT_EQ(read_u8(scene_camera_track), row.chosen);
        const bool cut = row.track == 1;
        EXPECT_EQ(read_u8(camera0_timer), cut ? 4 : 0);
        EXPECT_EQ(read_u32(camera_at + 0x5F0), cut ? 4u : 0u);
        drop_scene();
    }
}

TEST_F(SceneActions, PathMarkersHoldTheUnitIndexOrClear) {
    // Type-17 records run at the start's own walk; the marker array is the track's.
    SceneTrack t;
    t.kind = 4;
    t.path = {{0, 0, 0}};
    t.events = SceneEventList{.scene_end = 1000, .records = {{17, 0, 3, 1}, {17, 0, 5, 0}, {17, 0, 16, 1}}};
    SceneAsset a;
    a.tracks = {t};
    start(a);
    const vaddr markers = read_u32(path_markers);
    EXPECT_EQ(read_u8(markers + 3), 4) << "the first record's unit index";
    EXPECT_EQ(read_u8(markers + 5), 0xFF);
    for (uint32_t n : {0u, 15u}) EXPECT_EQ(read_u8(markers + n), 0xFF) << "index 16 lies past the array";
}

TEST_F(SceneActions, DialogueHoldAndCloseKeepTheTracksRecord) {
    write_u8(dialogue_enabled, 1);
    run({{7, 10, 0, 0, 2}, {7, 10, 0, 2, 1, 3}, {7, 0, 0, 1, 1}});
    const vaddr r = dialogue_records;
    EXPECT_EQ(read_u32(r + 4), 0x8013u | 0x40000u) << "a 0xBE text with the wide colour";
    EXPECT_EQ(read_u8(r + 0x2C), read_u8(0x80084118 + 6));
    const uint32_t box = 0x80600000;
    write_u32(r + 0x34, box);
    neighbours.fake(game::fn::dialogue_box_advance_instant, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(neighbours.calls_to(game::fn::dialogue_box_advance_instant).back().address("box") + 0x100);
    });
    const vaddr hold = first_record() + 8;
    game::call(rdram, &ctx, game::scene_event_run, hold, 0u, 5u, 10u, 0u);
    EXPECT_EQ(read_u32(r + 0x34), box + 0x100) << "the marked box";
    EXPECT_EQ(read_u32(r + 4), 0x8013u | 0x40000u) << "colour entry 2 keeps the wide flag";
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, hold + 8, 0u, 6u, 20u, 0u);
    expect_call("dialogue_box_destroy", {box + 0x100});
    EXPECT_EQ(read_u16(r), 0) << "released";

    // Opening again while the record's box still shows destroys it first.
    write_u32(r + 0x34, box + 0x200);
    neighbours.clear_calls();
    game::call(rdram, &ctx, game::scene_event_run, first_record(), 0u, 4u, 0u, 0u);
    const auto destroyed = neighbours.calls_to(game::fn::dialogue_box_destroy);
    ASSERT_FALSE(destroyed.empty());
    EXPECT_EQ(destroyed[0].address("box"), box + 0x200);
    expect_call("dialogue_box_create", {0, 0, 0, 0, r + 4, scene});
    EXPECT_EQ(read_u16(r), 1) << "the track's again";
}

} // namespace scene_actions_test
