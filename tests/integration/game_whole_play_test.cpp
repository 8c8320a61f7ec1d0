// The program as users start it, with the game's own code and nothing faked,
// plays the test cartridge from its front end into the first room of play:
// the presses take the logo room to the title room, the title page to the
// menu room, whose page continues the level's first task, and the game
// starts in room 1 with the player on the floor the collision gives (the
// run: whole_game_run.h). There the player stands, walks with the stick
// held forward and jumps, with the follow camera keeping it in the picture.
// One run serves every check.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/effects/sprite_effects.h"
#include "game/framework/room_data.h"
#include "game/framework/save_records.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/record_view.h"
#include "host/hooks/game_ram.h"
#include "game/scripting/level_entity.h"
#include "game/spray_effects/area_emitters.h"
#include "listed_objects.h"
#include "support/test_cartridge.h"
#include "whole_game_run.h"
#include "support/needs.h"

// Named: the program's files are built as one unit.
namespace game_whole_play {

namespace tc = test::test_cart;
namespace cr = game::character_record;
namespace cam = game::camera_record;

constexpr int run_seconds = 37;
// A guard against a run that hangs, not a speed check: a run in lockstep
// takes as long as the machine needs, near 120 s on two cores shared with a
// build.
constexpr auto run_limit = std::chrono::seconds(400);
// The pictures, each a time of the game in its room: the logo 3 s in (the
// front end); room 1 four seconds in, once its entry iris has opened (its
// wobble draws black), and 6.5 s in, standing; walking, half-way through
// the walk; the walk's end, stopped; and after the jump, landed. Counted in
// game time from the room's entry, they fall on the same moments of the
// game however slowly a loaded machine runs it. The walk starts half a
// second after the standing ends, the jump half a second after the walk's
// end.
const char* const front_end = "3@25";
const char* const room_still = "4@1";
const char* const room_later = "6.5@1";
const char* const walking = "8.5@1";
const char* const walked = "11@1";
const char* const after_jump = "13.5@1";
constexpr double walk_from = 7.0, walk_seconds = 3.0;
constexpr double jump_at = 11.5, jump_held = 0.3;

// Then, in room 1, the stick held fully forward and the jump's A.
std::string play_script() {
    char play[96];
    std::snprintf(play, sizeof play, ",+%.2f:y=1:%.2f:%X,+%.2f:8000:%.2f:%X", walk_from, walk_seconds, tc::play_room,
                  jump_at, jump_held, tc::play_room);
    return play;
}

// The player's character as a dump holds it.
struct Player {
    uint32_t room = 0, kind = 0, type = 0, state = 0, camera = 0, frames = 0;
    float x = 0, y = 0, z = 0, floor_distance = 0;
};

Player player_of(const test::Page& page) {
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const game::vaddr r = game::character_of_slot(0);
    Player p;
    p.room = page.room;
    p.kind = game::load(rdram, r, cr::class_word);
    p.type = game::load(rdram, r, cr::type);
    p.state = game::load(rdram, r, cr::player_state);
    p.camera = game::load(rdram, r, cr::camera);
    p.frames = game::load(rdram, r, cr::update_count);
    p.x = game::load(rdram, r, cr::pos[0]);
    p.y = game::load(rdram, r, cr::pos[1]);
    p.z = game::load(rdram, r, cr::pos[2]);
    p.floor_distance = game::load(rdram, r, cr::floor_dist);
    return p;
}

// The camera's forward direction on the floor (x, z), of length 1.
std::pair<float, float> camera_forward(const test::Page& page, const Player& p) {
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const float dx = game::load(rdram, p.camera, cam::lookat[0]) - game::load(rdram, p.camera, cam::eye[0]);
    const float dz = game::load(rdram, p.camera, cam::lookat[2]) - game::load(rdram, p.camera, cam::eye[2]);
    const float length = std::hypot(dx, dz);
    return {dx / length, dz / length};
}

// Where the player's feet fall in the picture of view 0.
test::OnScreen project(const test::Page& page, const Player& p) { return test::project(page, {p.x, p.y, p.z}); }

// The distance the player's control gives a stick held fully forward for
// `seconds` and then let go, until the player stops: each game frame of two
// ticks (frame factor 1) the speed moves towards the stick's (its magnitude
// times the stick scale, at most 35), up by 1 a frame and down by 2.5 once
// let go, and the player moves half its speed along its heading.
double walk_distance(double seconds) {
    const double stick = 82.0;  // a stick held fully forward
    const double target = std::min(stick * tc::stick_scale, 35.0);
    const int frames = static_cast<int>(std::lround(seconds * 30.0));
    double speed = 0.0, moved = 0.0;
    for (int f = 0; f < frames || speed > 0.0; f++) {
        if (f < frames) {
            speed = std::min(target, speed + (target - 1.0 < speed ? tc::walk_speed_factor : 1.0));
        } else {
            speed = std::max(0.0, speed - 2.5);
        }
        moved += speed / 2.0;
    }
    return moved;
}

// The track lines of the run after `from`: time, position.
struct Track {
    float t = 0, x = 0, y = 0, z = 0;
};

std::vector<Track> tracks_of(const std::string& out, size_t from) {
    std::vector<Track> tracks;
    for (size_t at = out.find("[track] ", from); at != std::string::npos; at = out.find("[track] ", at + 1)) {
        Track k;
        if (std::sscanf(out.c_str() + at, "[track] %fs at %f %f %f", &k.t, &k.x, &k.y, &k.z) == 4) tracks.push_back(k);
    }
    return tracks;
}

// The input script's first announcement of an entry with these buttons
// after `from`: its time (negative when none) and where it is in the output.
std::pair<float, size_t> input_time(const std::string& out, size_t from, const char* buttons) {
    const std::string line = std::string(": buttons ") + buttons;
    for (size_t at = out.find("[input] ", from); at != std::string::npos; at = out.find("[input] ", at + 1)) {
        float t = 0;
        if (out.compare(out.find(':', at), line.size(), line) == 0 && std::sscanf(out.c_str() + at, "[input] %fs", &t) == 1) {
            return {t, at};
        }
    }
    return {-1.0f, out.size()};
}

// One case: ctest runs each case in a program of its own, and a run of the
// game is what costs. Its parts follow the steps of the play, each on what
// the run left (a step whose moments are missing fails on its own).
class GameWholePlay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!game.start(reason)) SKIP_FOR_MISSING_NEED("no X server for the renderer's window: " << reason);
    }

    const test::Page* page(const char* label) const {
        const auto found = game.pages.find(label);
        return found == game.pages.end() ? nullptr : &found->second;
    }

    // The start went the front end's own way: title room, menu room, the
    // continue of the first task, whose record names room 1, and the room
    // change into it. Where the run's output of play starts.
    void starts_play() {
        size_t at = 0;
        for (const uint32_t room : {tc::second_room, tc::menu_room, tc::play_room}) {
            char entered[32];
            std::snprintf(entered, sizeof entered, "-> %02X\n", room);
            at = game.out.find(entered, at);
            ASSERT_NE(at, std::string::npos) << entered << why;
        }
        EXPECT_NE(game.out.find("[continue] room=00000001"), std::string::npos) << why;
        in_play = at;
        tracks = tracks_of(game.out, in_play);
        // The stick's entry has no buttons; the jump's A comes after it.
        const auto [walk_time, walk_line] = input_time(game.out, in_play, "0000");
        walk_start = walk_time;
        jump_start = input_time(game.out, walk_line, "8000").first;
    }

    // Standing: the player's character of the player type, with its state
    // block and the camera that follows it, at the floor's height on the
    // start point with the collision's floor under the feet (with no floor
    // found the distance counts from -10000), over at least 60 frames of
    // the player's updates and at every tracked moment before the walk.
    void stands() {
        const test::Page* still = page(room_still);
        const test::Page* later = page(room_later);
        ASSERT_NE(still, nullptr) << why;
        ASSERT_NE(later, nullptr) << why;
        const Player a = player_of(*still), b = player_of(*later);
        EXPECT_EQ(a.kind, 1u);
        EXPECT_EQ(a.type, tc::player_type);
        EXPECT_NE(a.state, 0u);
        EXPECT_NE(a.camera, 0u);
        for (const Player& p : {a, b}) {
            SCOPED_TRACE(&p == &a ? room_still : room_later);
            EXPECT_EQ(p.room, tc::play_room);
            EXPECT_NEAR(p.y, tc::floor_height, 0.5f);
            EXPECT_NEAR(p.floor_distance, 0.0f, 0.5f);
            EXPECT_NEAR(p.x, tc::start_x, 0.5f);
            EXPECT_NEAR(p.z, tc::start_z, 0.5f);
        }
        EXPECT_GE(b.frames - a.frames, 60u) << "frames " << a.frames << " to " << b.frames;
        ASSERT_GT(walk_start, 0.0f) << "the walk did not start\n" << why;
        int standing = 0;
        for (const Track& k : tracks) {
            if (k.t >= walk_start) break;
            standing++;
            // The first moment off the floor says it all.
            if (std::fabs(k.y - tc::floor_height) > 0.5f) {
                ADD_FAILURE() << "at " << k.t << " s at the height " << k.y;
                break;
            }
        }
        EXPECT_GE(standing, 4) << why;
    }

    // Walking: the stick held forward for 3 s moves the player along the
    // camera's forward direction as the walk started, over the floor, as
    // far as the control's speed rules take it (within 10 %).
    void walks() {
        const test::Page* from = page(room_later);
        const test::Page* half = page(walking);
        const test::Page* to = page(walked);
        ASSERT_NE(from, nullptr) << why;
        ASSERT_NE(half, nullptr) << why;
        const Player b = player_of(*from), w = player_of(*half);
        EXPECT_EQ(w.room, tc::play_room);
        EXPECT_NEAR(w.y, tc::floor_height, 0.5f) << "half-way through the walk";
        EXPECT_NEAR(w.floor_distance, 0.0f, 0.5f) << "half-way through the walk";
        ASSERT_NE(to, nullptr) << "no moment at the walk's end\n" << why;
        const Player e = player_of(*to);
        EXPECT_EQ(e.room, tc::play_room);
        EXPECT_NEAR(e.y, tc::floor_height, 0.5f) << "at the walk's end";
        EXPECT_NEAR(e.floor_distance, 0.0f, 0.5f) << "at the walk's end";
        const auto [fx, fz] = camera_forward(*from, b);
        const float dx = e.x - b.x, dz = e.z - b.z;
        const float distance = std::hypot(dx, dz);
        const double expected = walk_distance(walk_seconds);
        EXPECT_NEAR(distance, expected, 0.1 * expected) << "moved " << dx << ", " << dz << "\n" << why;
        ASSERT_GT(distance, 0.0f) << why;
        EXPECT_GT((dx * fx + dz * fz) / distance, std::cos(10.0 * 3.14159265 / 180.0))
            << "moved " << dx << ", " << dz << "; the camera looks along " << fx << ", " << fz;
        // Half-way it has gone some way, not all.
        const float half_way = std::hypot(w.x - b.x, w.z - b.z);
        EXPECT_GT(half_way, 0.2f * distance);
        EXPECT_LT(half_way, 0.8f * distance);
    }

    // The jump: the height rises above the floor and comes down onto it
    // again, where the player stays.
    void jumps() {
        ASSERT_GT(jump_start, walk_start) << "no jump pressed\n" << why;
        float highest = -1e9f, landed_at = -1.0f;
        for (const Track& k : tracks) {
            if (k.t < jump_start) continue;
            highest = std::max(highest, k.y);
            if (highest > tc::floor_height + 20.0f && landed_at < 0.0f && std::fabs(k.y - tc::floor_height) < 0.5f) {
                landed_at = k.t;
            }
            if (landed_at >= 0.0f && std::fabs(k.y - tc::floor_height) > 0.5f) {
                ADD_FAILURE() << "off the floor again at " << k.t << " s at the height " << k.y;
                break;
            }
        }
        EXPECT_GT(highest, tc::floor_height + 20.0f) << "no rise\n" << why;
        EXPECT_GT(landed_at, jump_start) << "no landing\n" << why;
        const test::Page* after = page(after_jump);
        ASSERT_NE(after, nullptr) << why;
        const Player j = player_of(*after);
        EXPECT_NEAR(j.y, tc::floor_height, 0.5f);
        EXPECT_NEAR(j.floor_distance, 0.0f, 0.5f);
    }

    // The follow camera keeps the player in the picture: its feet, projected
    // with the view the dump holds, fall inside it at every picture of play,
    // and the eye follows, near its distance behind the player (a camera
    // left at the start would see the walk straight ahead too).
    void camera_keeps_the_player_in_the_picture() {
        for (const char* label : {room_still, room_later, walking, walked, after_jump}) {
            SCOPED_TRACE(label);
            const test::Page* p = page(label);
            ASSERT_NE(p, nullptr) << why;
            const Player player = player_of(*p);
            uint8_t* rdram = const_cast<uint8_t*>(p->ram.data());
            const float behind = std::hypot(game::load(rdram, player.camera, cam::eye[0]) - player.x,
                                            game::load(rdram, player.camera, cam::eye[2]) - player.z);
            EXPECT_GT(behind, 0.5f * tc::camera_behind);
            EXPECT_LT(behind, 2.0f * tc::camera_behind);
            const test::OnScreen s = project(*p, player);
            EXPECT_GT(s.w, 0.0f) << "behind the eye";
            EXPECT_GE(s.x, 0.0f);
            EXPECT_LT(s.x, static_cast<float>(p->width));
            EXPECT_GE(s.y, 0.0f);
            EXPECT_LT(s.y, static_cast<float>(p->height));
        }
    }

    // The pictures the real renderer drew on llvmpipe at those moments:
    // none of one colour, each different from the one before.
    void pictures() {
        const char* const labels[] = {front_end, room_still, walking, after_jump};
        const char* const names[] = {"play_1_front_end.png", "play_2_room_1.png", "play_3_walking.png",
                                     "play_4_after_the_jump.png"};
        const test::Page* before = nullptr;
        for (size_t i = 0; i < std::size(labels); i++) {
            SCOPED_TRACE(labels[i]);
            const test::Page* p = page(labels[i]);
            ASSERT_NE(p, nullptr) << why;
            ASSERT_NE(p->width, 0u) << why;
            test::WholeGameRun::keep(*p, "game_whole_play", names[i]);
            EXPECT_TRUE(test::has_two_colours(*p)) << "a picture of one colour\n" << why;
            if (before != nullptr) {
                EXPECT_TRUE(before->rgba != p->rgba) << "the same picture as the one before";
            }
            before = p;
        }
        EXPECT_EQ(page(front_end)->room, tc::first_room);
    }

    test::WholeGameRun game;
    std::string why;
    size_t in_play = 0;
    std::vector<Track> tracks;
    float walk_start = -1.0f, jump_start = -1.0f;
};

TEST_F(GameWholePlay, TheFrontEndStartsPlayInRoomOneWithThePlayerOnTheFloor) {
    game.run(run_seconds, {front_end, room_still, room_later, walking, walked, after_jump},
             test::front_end_into_play_presses() + play_script(),
             "FENNIK_TEST_TRACK=1 FENNIK_TEST_TRACK_FAST=1", run_limit);
    why = game.trouble();

    // The run ended by itself, with no error of the game.
    EXPECT_FALSE(game.timed_out) << why;
    EXPECT_EQ(game.status, 0) << why;
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer", "ran past its command budget"}) {
        EXPECT_EQ(game.err.find(bad), std::string::npos) << bad << "\n" << why;
    }

    starts_play();
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("standing");
        stands();
    }
    {
        SCOPED_TRACE("walking");
        walks();
    }
    {
        SCOPED_TRACE("jumping");
        jumps();
    }
    {
        SCOPED_TRACE("the camera");
        camera_keeps_the_player_in_the_picture();
    }
    {
        SCOPED_TRACE("the pictures");
        pictures();
    }
}

// The game's front-end set-up record, written by the save service when play
// starts in room 1 (the room's set-up asks for it), is in the EEPROM file
// the runtime keeps in the user data folder, with its checksum and the
// option bytes the game had; a second start of the program on the same
// folder, which stays in the menu room, reads that record back there (the
// menu room's set-up asks for the read).
//
// The first run is also where the player's menus are seen over play: once
// in room 1, Escape opens the menu, drawn over the game's picture in the
// window; Escape again closes it and the game goes on, shown again; the
// window manager's close brings the quit prompt, seen over the game; and
// SIGTERM then ends the program with status 0 before its time is up, with
// the save memory written out (which the second run reads).
TEST_F(GameWholePlay, TheSaveRecordWrittenInPlayIsReadBackByASecondRun) {
    std::string reason;
    if (!game.takes_input(reason)) SKIP_FOR_MISSING_NEED(reason);
    namespace sd = game::save_data;
    const char* const in_play = "1@1";
    const char* const menu_open = "2.5@1";
    const char* const menu_closed = "4@1";
    const char* const quit_prompt = "5.5@1";
    constexpr int first_run_seconds = 24;
    game.after = {{in_play, test::press_keys({XK_Escape})},
                  {menu_open, test::press_keys({XK_Escape})},
                  {menu_closed, test::close_window()},
                  {quit_prompt, test::terminate()}};
    game.ui_open = {menu_open, quit_prompt};
    game.run(first_run_seconds, {in_play, menu_open, menu_closed, quit_prompt}, test::front_end_into_play_presses(), "",
             run_limit);
    const std::string first_why = game.trouble();
    ASSERT_FALSE(game.timed_out) << first_why;
    ASSERT_EQ(game.status, 0) << first_why;
    EXPECT_EQ(game.out.find("[host] " + std::to_string(first_run_seconds) + " seconds"), std::string::npos)
        << "the run ended at its time, not at SIGTERM\n" << first_why;
    const test::Page* play = page(in_play);
    ASSERT_NE(play, nullptr) << "room 1 never reached\n" << first_why;
    ASSERT_EQ(play->room, tc::play_room);
    {
        SCOPED_TRACE("the menus over play");
        const char* const names[] = {"menus_1_play.png", "menus_2_menu_open.png", "menus_3_menu_closed.png",
                                     "menus_4_quit_prompt.png"};
        const char* const labels[] = {in_play, menu_open, menu_closed, quit_prompt};
        uint32_t timer = 0;
        for (size_t i = 0; i < std::size(labels); i++) {
            SCOPED_TRACE(labels[i]);
            const test::Page* p = page(labels[i]);
            ASSERT_NE(p, nullptr) << first_why;
            test::WholeGameRun::keep(*p, "game_whole_play", names[i]);
            EXPECT_EQ(p->room, tc::play_room);
            EXPECT_GT(p->timer, timer) << "the game stood still";
            timer = p->timer;
        }
        for (const char* label : {menu_open, quit_prompt}) {
            EXPECT_FALSE(page(label)->window_likeness.matches()) << label << ": the window shows only the game";
        }
    }

    // The EEPROM image: 2,048 bytes, the record in blocks 0 to 3 and
    // nothing else written.
    const std::string file = test::read_whole_text(test::save_memory_file(game));
    ASSERT_EQ(file.size(), 2048u) << test::save_memory_file(game) << "\n" << first_why;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
    const size_t at = tc::options_record_at;
    uint32_t sum = 0xCC;
    for (size_t i = 2; i < tc::options_record_checked; i++) sum += uint32_t{byte(at + i)} << (i & 3);
    EXPECT_EQ(uint32_t{byte(at)} << 8 | byte(at + 1), sum & 0xFFFF) << "the record's checksum";
    for (size_t i = tc::options_record_size; i < file.size(); i++) {
        ASSERT_EQ(byte(i), 0u) << "EEPROM byte " << i << " written";
    }
    // As the game wrote it: the option bytes it had in play, the record
    // buffer it sent out block by block.
    uint8_t* ram = const_cast<uint8_t*>(play->ram.data());
    for (uint32_t i = 2; i < tc::options_record_checked; i++) {
        EXPECT_EQ(byte(at + i), game::read_u8(ram, sd::frontend_setup_bytes + i - 2)) << "option byte " << i - 2;
    }
    for (uint32_t i = 0; i < tc::options_record_size; i++) {
        EXPECT_EQ(byte(at + i), game::read_u8(ram, sd::save_buffer + i)) << "record byte " << i;
    }
    EXPECT_EQ(game::read_u8(ram, sd::save_request_byte), 0u) << "the request was carried out";

    // The second start: the same user data folder, the presses of the logo
    // and title rooms only, so it stays in the menu room and writes nothing.
    std::string second_presses;
    for (int half = 11; half <= 40; half++) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "%s%.2f:8000:0.25:%X", second_presses.empty() ? "" : ",", half / 2.0,
                      half <= 26 ? tc::first_room : tc::second_room);
        second_presses += entry;
    }
    game.pages.clear();
    game.after.clear();
    game.ui_open.clear();
    char in_menu[16];
    std::snprintf(in_menu, sizeof in_menu, "2@%X", tc::menu_room);
    game.run(17, {in_menu}, second_presses, "", run_limit);
    const std::string why = game.trouble();
    ASSERT_FALSE(game.timed_out) << why;
    EXPECT_EQ(game.status, 0) << why;
    const test::Page* menu = page(in_menu);
    ASSERT_NE(menu, nullptr) << "the menu room never reached\n" << why;
    ram = const_cast<uint8_t*>(menu->ram.data());
    EXPECT_EQ(game::read_s8(ram, sd::frontend_options_loaded), 1) << why;
    // The record read into the game's record buffer, whole, and its option
    // bytes taken (all but the one the game never takes from the EEPROM).
    for (uint32_t i = 0; i < tc::options_record_size; i++) {
        EXPECT_EQ(game::read_u8(ram, sd::save_buffer + i), byte(at + i)) << "record byte " << i << " read back";
    }
    for (uint32_t i = 2; i < tc::options_record_checked; i++) {
        if (sd::frontend_setup_bytes + i - 2 == sd::frontend_kept_byte) continue;
        EXPECT_EQ(game::read_u8(ram, sd::frontend_setup_bytes + i - 2), byte(at + i)) << "option byte " << i - 2;
    }
    EXPECT_EQ(test::read_whole_text(test::save_memory_file(game)), file) << "the second run wrote the EEPROM";
}



// The sound of play, in a run of its own: room 1's track, and the sound of
// the jump's hover, which a second A while the player is in the air starts.
// The case's presses join the start of play's, before its walk: a jump
// at hover_jump_at seconds into room 1 and the hover's A at hover_press_at.
constexpr int sound_run_seconds = 20;
constexpr double hover_jump_at = 3.0, hover_press_at = 3.6;
// A stretch is silent when its level (root mean square, full scale 1) is
// below this; the track and the hover sound play at 0.1 and more.
constexpr double silent = 0.001;
// A dump a second into room 1, whose tick count gives the entry's moment.
const char* const second_into_play = "1@1";

TEST_F(GameWholePlay, TheRoomsMusicAndTheJumpsHoverSoundReachTheSoundFile) {
    char play[96];
    std::snprintf(play, sizeof play, ",+%.2f:8000:0.30:%X,+%.2f:8000:0.20:%X", hover_jump_at, tc::play_room,
                  hover_press_at, tc::play_room);
    game.run(sound_run_seconds, {second_into_play}, test::front_end_into_play_presses() + play, "", run_limit);
    const std::string why = game.trouble();
    ASSERT_FALSE(game.timed_out) << why;
    EXPECT_EQ(game.status, 0) << why;
    const size_t in_play = game.out.find("-> 01\n");
    ASSERT_NE(in_play, std::string::npos) << why;
    const test::Page* still = page(second_into_play);
    ASSERT_NE(still, nullptr) << why;

    // The moments, in game time: room 1's entry, where its set-up starts
    // the track (the picture a second later counts its game ticks, 60 a
    // second), and the hover's press as the input script saw it.
    const double entry = game::read_u32(const_cast<uint8_t*>(still->ram.data()), fennik::game_ram::ticks_total) / 60.0 - 1.0;
    double press = -1;
    for (size_t at = game.out.find("[input] ", in_play); at != std::string::npos; at = game.out.find("[input] ", at + 1)) {
        double t = 0;
        unsigned buttons = 0;
        if (std::sscanf(game.out.c_str() + at, "[input] %lfs: buttons %x", &t, &buttons) == 2 && buttons == 0x8000 &&
            std::abs(t - (entry + hover_press_at)) < 0.3) {
            press = t;
        }
    }
    ASSERT_GE(press, 0.0) << "no hover press near " << entry + hover_press_at << " s\n" << why;

    const test::Sound sound = test::read_sound(game.sound());
    ASSERT_GT(sound.rate, 0u) << why;
    ASSERT_GT(sound.seconds(), press + 0.5) << why;
    const std::string moments = "room 1 at " + std::to_string(entry) + " s, the hover's press at " + std::to_string(press) + " s\n";

    // Nothing sounds in the front end's first room (its first 10 s) nor in
    // the moments before room 1. (Between the two the title page's presses
    // can make the player there jump and hover too.)
    EXPECT_LT(sound.loudness(0.5, 10.0), silent) << moments;
    EXPECT_LT(sound.loudness(entry - 0.4, entry - 0.05), silent) << moments;

    // The track from room 1's start: its note for music_ticks (1.5 s) at
    // the instrument's pitch (a sine of music_period samples), then silence.
    const double music = sound.onset(entry - 0.05, entry + 0.5);
    ASSERT_GE(music, 0.0) << "no sound at room 1's start\n" << moments;
    EXPECT_NEAR(music, entry, 0.3) << moments;
    for (double t = music; t < music + 1.4; t += 0.1) EXPECT_GT(sound.loudness(t, t + 0.1), 0.01) << "at " << t << " s\n" << moments;
    const double music_pitch = static_cast<double>(sound.rate) / tc::music_period;
    EXPECT_NEAR(sound.frequency(music + 0.2, music + 1.2), music_pitch, music_pitch * 0.03) << moments;
    EXPECT_LT(sound.loudness(music + 1.7, press - 0.05), silent) << moments;

    // The hover's sound from its press, a sine of hover_sound_period
    // samples. It lasts only until the positioned sound's owner routine
    // finds that the player's animation is not the hover's (the test
    // player has none), a frame or two.
    const double hover = sound.onset(press - 0.05, press + 0.4);
    ASSERT_GE(hover, 0.0) << "no sound at the hover's press\n" << moments;
    std::printf("sound: room 1 at %.3f s, its track from %.3f s at %.1f Hz; the hover's press at %.1f s, its sound from "
                "%.3f s at %.1f Hz\n",
                entry, music, sound.frequency(music + 0.2, music + 1.2), press, hover, sound.frequency(hover, hover + 0.03));
    EXPECT_LT(hover, press + 0.35) << moments;
    EXPECT_GT(sound.loudness(hover, hover + 0.03), 0.01) << moments;
    const double hover_pitch = static_cast<double>(sound.rate) / tc::hover_sound_period;
    EXPECT_NEAR(sound.frequency(hover, hover + 0.03), hover_pitch, hover_pitch * 0.15) << moments;
}

} // namespace game_whole_play

namespace game_whole_rooms {

namespace tc = test::test_cart;
namespace cr = game::character_record;
namespace ae = game::area_emitter;
namespace so = game::simple_object;
using game::vaddr;

// Room 1 is entered about 12 s into the run, the stick is held forward from
// a second into it and the entrance crossed some 5 s of walking later, room 2
// entered at about 18 s; a second run takes a state in room 2 and loads it
// again.
constexpr int rooms_run_seconds = 25;
constexpr auto rooms_run_limit = std::chrono::seconds(400);
const char* const room_one = "4@1";  // walking, once the entry iris has opened
const char* const room_two = "3@2";
// The save state: seconds of the run (the harness counts them from the
// start, not from a room), some seconds into room 2 for the script below.
constexpr const char* state_save_at = "22";
constexpr const char* state_load_at = "22.7";

// The presses of the first case, then the stick held fully forward from a
// second after the entry into room 1 for 9 s, only while the game is there.
std::string walk_script() { return test::front_end_into_play_presses() + ",+1:y=80:9:1"; }

// The area emitters of kind 34 (simple objects of class 35, both groups)
// that follow one of the room's level entities, by entity index.
std::map<uint32_t, vaddr> lit_prop_emitters(uint8_t* rdram) {
    std::map<uint32_t, vaddr> found;
    const uint32_t count = game::read_u32(rdram, game::room_data::entity_count);
    for (const vaddr o : test::listed_objects(rdram, so::object_class)) {
        if (game::load(rdram, o, so::kind) != ae::kind) continue;
        const vaddr entity = game::load(rdram, o, ae::entity);
        for (uint32_t i = 0; i < count; i++) {
            if (entity == game::level_entity_at(rdram, i)) found[i] = o;
        }
    }
    return found;
}

// The sprites of class 73 (both groups): the lit props' puffs.
std::vector<vaddr> puffs(uint8_t* rdram) { return test::listed_objects(rdram, game::sprite_effect::class_73); }

// The dynamic lights of the given colour.
uint32_t lights_of_colour(uint8_t* rdram, const std::array<uint8_t, 3>& colour) {
    namespace li = game::light_record;
    uint32_t n = 0, guard = 0;
    for (vaddr l = game::read_u32(rdram, game::light_globals::light_list); l != 0 && guard < 256;
         l = game::load(rdram, l, li::next), guard++) {
        bool same = true;
        for (uint32_t i = 0; i < 3; i++) same = same && game::read_u8(rdram, l + li::colour.offset + i) == colour[i];
        if (same) n++;
    }
    return n;
}

} // namespace game_whole_rooms

namespace game_whole_play {

// Room 1's entrance (a warp volume on the walk's line) asks for room 2, the
// transition sets room 2 up with the player at the start point of the
// entrance named, and room 2's level entities start their lit props. A
// second run beside it takes a save state in room 2 and loads it again: the
// next frame is the first run's frame of that tick, and both runs agree at
// every fifth frame before the load, in both rooms of play.
TEST_F(GameWholePlay, WalkingThroughTheEntranceChangesToRoomTwo) {
    using namespace game_whole_rooms;
    test::WholeGameRun saved;
    std::string reason;
    if (!saved.start(reason)) SKIP_FOR_MISSING_NEED("no X server for the second run: " << reason);
    const std::filesystem::path state = saved.folder / "room2.state";
    game.heap_fill = test::first_heap_fill;
    saved.heap_fill = test::second_heap_fill;
    game.launch(rooms_run_seconds, {room_one, room_two}, walk_script(), "FENNIK_TEST_TRACK=1");
    saved.launch(rooms_run_seconds, {}, walk_script(),
                 "FENNIK_TEST_STATE_SAVE='" + std::string(state_save_at) + ":" + state.string() +
                     "' FENNIK_TEST_STATE_LOAD='" + state.string() + "' FENNIK_TEST_STATE_LOAD_AT=" + state_load_at);
    game.finish(rooms_run_limit);
    saved.finish(rooms_run_limit);
    const std::string why = game.trouble();
    const std::string& out = game.out;
    ASSERT_FALSE(game.timed_out) << why;
    ASSERT_EQ(game.status, 0) << why;
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer", "ran past its command budget"}) {
        EXPECT_EQ(game.err.find(bad), std::string::npos) << bad << "\n" << why;
    }

    // Into room 1 as the first case goes, then the walk into the entrance:
    // the warp's request of room 2 (the game-mode change of mode 1, which
    // keeps the entrance the warp stored).
    const size_t in_play = out.find("-> 01\n");
    ASSERT_NE(in_play, std::string::npos) << why;
    char request[48];
    std::snprintf(request, sizeof request, "[goto] a0=00000001 a1=%08X", tc::next_room);
    const size_t asked = out.find(request, in_play);
    ASSERT_NE(asked, std::string::npos) << "no request of room 2 after the entry into room 1\n" << why;
    // The walk went along the line to the entrance: the last position
    // tracked in room 1 before the request lies within the entrance.
    float last_x = 0, last_z = 0;
    int tracked = 0;
    for (size_t t_at = out.find("[track] ", in_play); t_at != std::string::npos && t_at < asked;
         t_at = out.find("[track] ", t_at + 1)) {
        float t = 0, x = 0, y = 0, z = 0;
        if (std::sscanf(out.c_str() + t_at, "[track] %fs at %f %f %f", &t, &x, &y, &z) != 4) continue;
        last_x = x;
        last_z = z;
        tracked++;
    }
    ASSERT_GT(tracked, 0) << why;
    EXPECT_LT(std::hypot(last_x - tc::entrance_x, last_z - tc::entrance_z), tc::entrance_radius + 40.0f)
        << "last tracked at " << last_x << " " << last_z;

    // Room 2 set up: the room number, the player at entrance 1's start point
    // on room 2's floor (not entrance 0's), standing on the floor the
    // collision gives.
    const test::Page* one = page(room_one);
    const test::Page* two = page(room_two);
    ASSERT_NE(one, nullptr) << why;
    ASSERT_NE(two, nullptr) << why;
    EXPECT_EQ(one->room, tc::play_room);
    ASSERT_EQ(two->room, tc::next_room) << why;
    uint8_t* rdram = const_cast<uint8_t*>(two->ram.data());
    const vaddr player = game::character_of_slot(0);
    EXPECT_EQ(game::load(rdram, player, cr::class_word), 1u);
    EXPECT_NEAR(game::load(rdram, player, cr::pos[0]), tc::next_start_x, 1.0f);
    EXPECT_NEAR(game::load(rdram, player, cr::pos[1]), tc::floor_height, 0.5f);
    EXPECT_NEAR(game::load(rdram, player, cr::pos[2]), tc::next_start_z, 1.0f);
    EXPECT_NEAR(game::load(rdram, player, cr::floor_dist), 0.0f, 0.5f);

    // Room 2's level entities: its lit props, each followed by an area
    // emitter (started by the entities' set-up at the room's entry, still
    // live and switched on), with its light of the kind's colour, and the
    // emitters' sprites.
    ASSERT_EQ(game::read_u32(rdram, game::room_data::entity_count), tc::lit_props.size());
    const std::map<uint32_t, vaddr> emitters = lit_prop_emitters(rdram);
    EXPECT_EQ(emitters.size(), tc::lit_props.size());
    for (const auto& [index, emitter] : emitters) {
        SCOPED_TRACE("lit prop " + std::to_string(index));
        EXPECT_NE(game::load(rdram, emitter, ae::flags) & ae::on, 0u);
        EXPECT_GT(game::load(rdram, emitter, ae::area), 0.0f);
    }
    EXPECT_EQ(lights_of_colour(rdram, tc::lit_prop_light), tc::lit_props.size());
    // The emitters run: their sprites (class 73) stand on room 2's floor
    // inside the props' footprints, where the emitters dropped them, and
    // flicker: made 0 wide, their sizes ease toward random targets.
    const std::vector<vaddr> sprites = puffs(rdram);
    EXPECT_FALSE(sprites.empty()) << "no sprite of the lit props";
    EXPECT_TRUE(std::ranges::any_of(
        sprites, [&](vaddr o) { return game::load(rdram, o, game::sprite_effect::half_width) > 0.0f; }))
        << "the puffs do not flicker (every one is as wide as when it was made)";
    for (const vaddr o : sprites) {
        const game::Vec3 at = game::read_vec3(rdram, o + game::sprite_effect::position);
        bool inside = false;
        for (const auto& [x, z] : tc::lit_props) inside = inside || std::hypot(at.x - x, at.z - z) < tc::lit_prop_radius;
        EXPECT_TRUE(inside) << "a sprite at " << at.x << " " << at.z;
        EXPECT_NEAR(at.y, tc::floor_height, 0.5f);
    }

    // Room 2's picture, kept with room 1's: of more than one colour, its own.
    test::WholeGameRun::keep(*one, "game_whole_play", "rooms_1_room_1.png");
    test::WholeGameRun::keep(*two, "game_whole_play", "rooms_2_room_2.png");
    EXPECT_TRUE(test::has_two_colours(*two)) << "room 2's picture is of one colour\n" << why;
    EXPECT_TRUE(one->rgba != two->rgba) << "rooms 1 and 2 look the same";

    // The second run: the same frames up to its load, through the front
    // end and both rooms of play; the frame after the load is the first
    // run's frame of the same tick, in room 2.
    const std::string why_saved = "second run: " + saved.trouble();
    ASSERT_FALSE(saved.timed_out) << why_saved;
    ASSERT_EQ(saved.status, 0) << why_saved;
    EXPECT_NE(saved.out.find("[savestate] saved after"), std::string::npos) << why_saved;
    ASSERT_NE(saved.out.find("[savestate] loaded"), std::string::npos) << why_saved;
    const std::vector<test::FrameHash> a = test::read_frame_hashes(game.frame_hashes());
    const std::vector<test::FrameHash> b = test::read_frame_hashes(saved.frame_hashes());
    size_t load = b.size();
    for (size_t i = 1; i < b.size(); i++) {
        if (b[i].ticks < b[i - 1].ticks) {
            load = i;
            break;
        }
    }
    std::map<uint32_t, size_t> rooms;
    for (size_t i = 4; i < load && i < a.size(); i += 5) {
        SCOPED_TRACE("frame " + std::to_string(a[i].number) + ", tick " + std::to_string(a[i].ticks));
        ASSERT_EQ(a[i].number, b[i].number);
        EXPECT_EQ(a[i].ticks, b[i].ticks);
        EXPECT_EQ(a[i].picture, b[i].picture) << "the pictures differ";
        ASSERT_EQ(a[i].ram, b[i].ram) << "console memory differs (the first difference stops the comparison)";
        rooms[a[i].room]++;
    }
    EXPECT_GT(rooms[tc::play_room], 0u);
    EXPECT_GT(rooms[tc::next_room], 0u);
    ASSERT_LT(load, b.size()) << "no frame after the load\n" << why_saved;
    const test::FrameHash& after = b[load];
    EXPECT_EQ(after.room, tc::next_room);
    const test::FrameHash* same = nullptr;
    for (const test::FrameHash& f : a) {
        if (f.ticks == after.ticks) same = &f;
    }
    ASSERT_NE(same, nullptr) << "the first run has no frame of tick " << after.ticks;
    // The state was taken in room 2: the first run was there before the
    // state's tick.
    const auto entered = std::find_if(a.begin(), a.end(), [](const test::FrameHash& f) { return f.room == tc::next_room; });
    ASSERT_NE(entered, a.end());
    EXPECT_LT(entered->ticks, after.ticks);
    EXPECT_EQ(after.picture, same->picture) << "tick " << after.ticks;
    EXPECT_EQ(after.ram, same->ram) << "tick " << after.ticks;
}

} // namespace game_whole_play
