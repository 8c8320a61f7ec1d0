// The program as users start it, with the game's own code and nothing faked,
// plays the test cartridge from its front end into the first room of play:
// the presses take the logo room to the title room, the title page to the
// menu room, whose page continues the level's first task, and the game
// starts in room 1 with the player on the floor the collision gives (the
// run: whole_game_run.h). There the player stands, walks with the stick
// held forward and jumps, with the follow camera keeping it in the picture.
// One run serves every check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/record_view.h"
#include "support/test_cartridge.h"
#include "whole_game_run.h"

// Named: the program's files are built as one unit.
namespace game_whole_play {

namespace tc = test::test_cart;
namespace cr = game::character_record;
namespace cam = game::camera_record;
namespace vr = game::viewport_record;

constexpr int run_seconds = 37;
constexpr auto run_limit = std::chrono::seconds(120);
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

// A held a quarter second every half second, each run of presses only in
// its room: the logo's stages (see GameWholeBoot), the title page, which a
// press fades out towards the menu room, and the menu room's page, which a
// press takes on to the continue of the first task.
std::string presses() {
    std::string script;
    const struct {
        int first_half, last_half;
        uint32_t room;
    } runs[] = {{11, 26, tc::first_room}, {18, 40, tc::second_room}, {18, 44, tc::menu_room}};
    for (const auto& run : runs) {
        for (int half = run.first_half; half <= run.last_half; half++) {
            char entry[48];
            std::snprintf(entry, sizeof entry, "%s%.2f:8000:0.25:%X", script.empty() ? "" : ",", half / 2.0, run.room);
            script += entry;
        }
    }
    return script;
}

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

// Where the player's feet fall in the picture of view 0, as the game
// projects a point (view_project_point): the frame's view-projection matrix
// (row vectors), then the view's centre and half size with its margin.
struct OnScreen {
    float x = 0, y = 0, w = 0;
};

OnScreen project(const test::Page& page, const Player& p) {
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const game::vaddr m = game::view_proj_matrices;
    float out[4];
    for (uint32_t c = 0; c < 4; c++) {
        out[c] = game::read_f32(rdram, m + 4 * c) * p.x + game::read_f32(rdram, m + 16 + 4 * c) * p.y +
                 game::read_f32(rdram, m + 32 + 4 * c) * p.z + game::read_f32(rdram, m + 48 + 4 * c);
    }
    const game::vaddr v = game::read_u32(rdram, game::viewports);
    const float half_w = game::read_f32(rdram, v + vr::half_width), half_h = game::read_f32(rdram, v + vr::half_height);
    OnScreen s;
    s.w = out[3];
    s.x = (half_w + 5.0f) * out[0] / out[3] + game::read_f32(rdram, v + vr::centre_x);
    s.y = game::read_f32(rdram, v + vr::centre_y) - (half_h + 5.0f) * out[1] / out[3];
    return s;
}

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
        if (!game.start(reason)) GTEST_SKIP() << "no X server for the renderer's window: " << reason;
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
            const OnScreen s = project(*p, player);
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
    game.run(run_seconds, {front_end, room_still, room_later, walking, walked, after_jump}, presses() + play_script(),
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

} // namespace game_whole_play
