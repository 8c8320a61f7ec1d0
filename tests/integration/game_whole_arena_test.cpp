// The arena runs: the program as users start it, with the game's own code
// on the test cartridge and nothing faked, plays from the front end into
// room 1, where the player is placed inside room 1's second warp volume,
// which takes the game into the arena (whole_game_run.h has the run). There
// the player stands, then walks towards the guard, which walks its path
// until it sees the player and turns to face it; walking on past it, the
// player enters the scene's trigger: the scene cuts to its camera, opens a
// dialogue box and plays its voice clip, and the player's L skips the rest;
// after the scene the player walks on over the gun's pickup and takes the
// gun, is placed on the lift, which carries it up and back down, and then
// on the trap, which cuts it in half. A second run beside it does the same
// up to the trap, then is placed in the arena's warp into the broken room,
// whose set-up stops the game with a fatal error. The two runs serve every
// check of the suite; its parts follow the moments of the runs, each on
// what the runs left (a part whose moments are missing fails on its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/camera/camera_record.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/rumble.h"
#include "game/dialogue/dialogue_box.h"
#include "game/effects/emitters.h"
#include "game/effects/template_effects.h"
#include "game/framework/particle_clusters.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/kit.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/player/player_state.h"
#include "game/scripting/bot_board.h"
#include "host/hooks/game_ram.h"
#include "arena_script.h"
#include "listed_objects.h"
#include "support/heap_walk.h"
#include "support/test_cartridge.h"
#include "whole_game_run.h"
#include "support/needs.h"

// Named: the program's files are built as one unit.
namespace game_whole_arena {

namespace tc = test::test_cart;
namespace cr = game::character_record;
namespace as = game::anim_state;
using game::vaddr;
// The script, the placements and the shots' classes.
using namespace test::arena;

constexpr int run_seconds = 47;
// A guard against a run that hangs, not a speed check: the two runs side by
// side take 230 s under the sanitizers on two otherwise idle cores, over
// 400 s on two shared with a build.
constexpr auto run_limit = std::chrono::seconds(900);
// The second run: the same, and 39.5 s in (after the gun) the player is
// placed inside the arena's warp into the broken room, whose set-up stops
// the game.
constexpr double broken_warp_at = 39.5;
constexpr const char* broken_warp = "39.5:-2500:120:2500:0";
// Both runs: 38.5 s in (after the gun) the player is placed on the lift,
// which steps it up, waits and steps it back down.
constexpr const char* on_the_lift = "38.5:1200:161:-400:0";
// The first run: 43 s in (back down from the lift) the player is placed on
// the trap.
constexpr const char* on_the_trap = "43:-1200:141:-400:0";
// The moments, in game time from the arena's entry: standing (twice), the
// walk (a second in and a third of a second later), near the guard, in the
// scene with its dialogue box shown, and after the skip.
const char* const standing = "1.5@3";
const char* const still_standing = "3@3";
const char* const walking = "5@3";
const char* const walking_on = "5.3@3";
const char* const near_guard = "9@3";
const char* const in_scene = "13.2@3";
const char* const after_skip = "15.5@3";
// The gun (picked up on the walk): drawn with B, fired while Z is held
// (its first shot meets the guard), let go (the guard dead).
const char* const aiming = "18.8@3";
const char* const first_hit = "19.6@3";
const char* const muzzle_flash = "19.78@3";  // a shot's flash of light, a few frames long
const char* const firing = "20.5@3";
const char* const fired = "22.3@3";
// On the lift: rising, back at home.
const char* const lift_rising = "23.8@3";
const char* const lift_home = "27.1@3";
// Cut in half by the trap.
const char* const cut = "29@3";
const std::vector<std::string> moments = {standing, still_standing, walking, walking_on, near_guard,  in_scene, after_skip,
                                          aiming,   first_hit,      muzzle_flash, firing, fired, lift_rising, lift_home, cut};
uint8_t* ram_of(const test::Page& page) { return const_cast<uint8_t*>(page.ram.data()); }

// The first of the level objects that `match` takes, or 0.
template <typename Match>
vaddr level_object(uint8_t* rdram, Match match) {
    for (uint32_t i = 0; i < game::read_u32(rdram, game::dbobj_count); i++) {
        const vaddr o = game::dbobj_at(rdram, i);
        if (match(rdram, o)) return o;
    }
    return 0;
}

// A row-vector 4x4 matrix as the game keeps joint matrices.
struct Matrix {
    float m[4][4];
    std::array<float, 3> apply(const std::array<float, 3>& p) const {
        std::array<float, 3> out{};
        for (uint32_t c = 0; c < 3; c++) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
        return out;
    }
};

// Joint j of a character's matrices as the dump holds them: float during
// the frame, the RSP's fixed point (whole parts, then fractions) once the
// frame's end has converted them.
Matrix joint_matrix(uint8_t* rdram, vaddr c, uint32_t j) {
    const vaddr at = game::load(rdram, c, cr::joints) + 64 * j;
    const bool fixed = game::read_u8(rdram, 0x800C3E90) != 0;
    Matrix m{};
    for (uint32_t i = 0; i < 16; i++) {
        m.m[i / 4][i % 4] = fixed ? static_cast<float>(game::read_s16(rdram, at + 2 * i)) +
                                        static_cast<float>(game::read_u16(rdram, at + 32 + 2 * i)) / 65536.0f
                                  : game::read_f32(rdram, at + 4 * i);
    }
    return m;
}

// A leg's swing: the x-axis rotation of joint `leg` against the body
// (joint 0), in degrees.
float leg_swing(uint8_t* rdram, vaddr c, uint32_t leg) {
    const Matrix l = joint_matrix(rdram, c, leg), b = joint_matrix(rdram, c, 0);
    float local[3];
    for (uint32_t k = 0; k < 3; k++) local[k] = l.m[1][0] * b.m[k][0] + l.m[1][1] * b.m[k][1] + l.m[1][2] * b.m[k][2];
    return static_cast<float>(std::atan2(local[2], local[1]) * 180.0 / std::numbers::pi);
}

// The walk's swing of a leg at animation time t (the cartridge's keys: a
// sine of the cycle, 127 key steps of 360/2048 degrees either side).
float walk_swing(float t, bool left) {
    const double s = std::sin(2 * std::numbers::pi * t / tc::walk_frames);
    return static_cast<float>(-22.5 + (128 + (left ? 127 : -127) * s) * 360.0 / 2048);
}

using test::OnScreen;
using test::project;

struct Colour {
    int r = 0, g = 0, b = 0;
    int brightness() const { return (r + g + b) / 3; }
};
Colour pixel(const test::Page& page, const OnScreen& s) {
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    if (x < 0 || y < 0 || x >= static_cast<int>(page.width) || y >= static_cast<int>(page.height)) return {-1, -1, -1};
    const size_t i = 4 * (static_cast<size_t>(y) * page.width + x);
    return {page.rgba[i], page.rgba[i + 1], page.rgba[i + 2]};
}

// The middle of a box of the characters' model, in its joint's frame: the
// body from the hips up, the legs down from them (the cartridge's biped, at
// its scale).
std::array<float, 3> body_middle(float scale) { return {0, 30 * scale, 0}; }
std::array<float, 3> leg_middle(float scale) { return {0, -35 * scale, 0}; }

// The picture shows the box of joint j in the colours of its texture: the
// pixel where the box's middle falls passes the test.
template <typename Test>
void box_shows(const test::Page& page, vaddr c, uint32_t j, const std::array<float, 3>& middle, Test test, const char* what) {
    const OnScreen s = project(page, joint_matrix(ram_of(page), c, j).apply(middle));
    ASSERT_GT(s.w, 0.0f) << what << " behind the eye";
    const Colour p = pixel(page, s);
    EXPECT_TRUE(test(p)) << what << " at " << s.x << ", " << s.y << " shows " << p.r << " " << p.g << " " << p.b;
}
// Whether a pixel a few off where a point falls passes the test (effects
// are placed by the view of the frame before).
template <typename Test>
bool shown_near(const test::Page& page, const OnScreen& o, Test test) {
    for (int dy = -4; dy <= 4; dy++) {
        for (int dx = -4; dx <= 4; dx++) {
            if (test(pixel(page, {o.x + dx, o.y + dy, o.w}))) return true;
        }
    }
    return false;
}
bool reddish_or_white(const Colour& p) { return p.r > p.b + 40 || (p.r > 150 && p.g > 150 && p.b > 150); }
bool bluish(const Colour& p) { return p.b > p.r + 40 && p.b > p.g + 20; }
bool greenish(const Colour& p) { return p.g > p.r + 30 && p.g > p.b + 30; }

// Times at which the sound rises above `level` after a quiet spell: each
// 5 ms window's loudness is compared.
std::vector<double> rises(const test::Sound& sound, double from, double to, double level) {
    std::vector<double> at;
    bool quiet = true;
    for (double t = from; t < to; t += 0.005) {
        const double l = sound.loudness(t, t + 0.005);
        if (quiet && l > level) at.push_back(t);
        quiet = l < level / 4;
    }
    return at;
}

// One case: ctest runs each case in a program of its own, and a run of the
// game is what costs. Its parts follow the moments of the run.
class GameWholeArena : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!game.start(reason) || !broken.start(reason)) SKIP_FOR_MISSING_NEED("no X server for the renderer's window: " << reason);
        // The second run's fatal stop ends once its message is closed, as a
        // player closes it.
        if (!broken.takes_input(reason)) SKIP_FOR_MISSING_NEED(reason);
    }

    const test::Page* page(const char* label) const {
        const auto found = game.pages.find(label);
        return found == game.pages.end() ? nullptr : &found->second;
    }
    // The game time of the arena's entry: a page's tick count less its
    // time in the room.
    double arena_entry() const {
        const test::Page* p = page(standing);
        return p == nullptr ? -1.0 : game::read_u32(ram_of(*p), fennik::game_ram::ticks_total) / 60.0 - 1.5;
    }

public:
    void enters_the_arena();
    void the_second_run_agrees_until_its_fatal_error();
    void player_in_the_pose_of_the_moment();
    void footsteps();
    void guard_walks_then_faces_the_player();
    void floor_shadows();
    void scene_cuts_speaks_and_is_skipped();
    void the_panels_stripes_flow();
    void the_lift_carries_the_player();
    void the_zone_starts_a_cluster();
    void the_trap_cuts_the_player_in_half();
    void pickup_gives_the_gun();
    void z_fires_the_gun();
    void shots_hit_the_guard();
    void the_shots_effects_end();

protected:
    test::WholeGameRun game, broken;
    std::string why;
};

TEST_F(GameWholeArena, CharactersDrawnAnimatedAndHeardAndASecondRunAgreesUntilItsFatalStop) {
    game.heap_fill = test::first_heap_fill;
    broken.heap_fill = test::second_heap_fill;
    game.launch(run_seconds, moments, arena_script(),
                "FENNIK_TEST_PLACE='" + std::string(arena_warp) + ";" + facing_the_guard + ";" + on_the_lift + ";" + on_the_trap +
                    "' FENNIK_TEST_TRACK=1");
    broken.close_error_boxes = true;
    broken.launch(run_seconds, {}, arena_script(),
                  "FENNIK_TEST_PLACE='" + std::string(arena_warp) + ";" + facing_the_guard + ";" + on_the_lift + ";" +
                      broken_warp + "'");
    game.finish(run_limit);
    broken.finish(run_limit);
    why = game.trouble();
    {
        SCOPED_TRACE("the second run");
        the_second_run_agrees_until_its_fatal_error();
    }
    enters_the_arena();
    ASSERT_FALSE(HasFatalFailure());
    const std::pair<const char*, void (GameWholeArena::*)()> parts[] = {
        {"the player's pose", &GameWholeArena::player_in_the_pose_of_the_moment},
        {"the footsteps", &GameWholeArena::footsteps},
        {"the guard", &GameWholeArena::guard_walks_then_faces_the_player},
        {"the floor shadows", &GameWholeArena::floor_shadows},
        {"the scene", &GameWholeArena::scene_cuts_speaks_and_is_skipped},
        {"the flowing panel", &GameWholeArena::the_panels_stripes_flow},
        {"the lift", &GameWholeArena::the_lift_carries_the_player},
        {"the ambient zone", &GameWholeArena::the_zone_starts_a_cluster},
        {"the trap", &GameWholeArena::the_trap_cuts_the_player_in_half},
        {"the pickup", &GameWholeArena::pickup_gives_the_gun},
        {"the gun", &GameWholeArena::z_fires_the_gun},
        {"the shots' hits", &GameWholeArena::shots_hit_the_guard},
        {"the shots' effects", &GameWholeArena::the_shots_effects_end},
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        (this->*part)();
    }
}

// The run went the way it was meant to, with no error of the game: into
// room 1, through the warp into the arena, to its end.
void GameWholeArena::enters_the_arena() {
    EXPECT_FALSE(game.timed_out) << why;
    EXPECT_EQ(game.status, 0) << why;
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer", "ran past its command budget"}) {
        EXPECT_EQ(game.err.find(bad), std::string::npos) << bad << "\n" << why;
    }
    char asked[48];
    std::snprintf(asked, sizeof asked, "[goto] a0=00000001 a1=%08X", tc::arena_room);
    const size_t in_play = game.out.find("-> 01\n");
    ASSERT_NE(in_play, std::string::npos) << why;
    EXPECT_NE(game.out.find(asked, in_play), std::string::npos) << why;
    for (const std::string& label : moments) {
        const test::Page* p = page(label.c_str());
        ASSERT_NE(p, nullptr) << label << "\n" << why;
        EXPECT_EQ(p->room, tc::arena_room) << label;
    }
}

// The second run repeats the first frame for frame (the shown picture and
// all of console memory, at every fifth frame) until the player is placed
// in the broken room's warp; that room's set-up asks the heap for more than
// it holds, a request that may not fail, and the game stops as a fatal
// error stops it: the trap's message on standard error and in the window's
// message, which closed (Return), the program ends with status 1.
void GameWholeArena::the_second_run_agrees_until_its_fatal_error() {
    const std::string why_broken = broken.trouble();
    ASSERT_FALSE(broken.timed_out) << why_broken;
    EXPECT_EQ(broken.status, 1) << why_broken;
    EXPECT_EQ(broken.error_boxes_closed, 1) << why_broken;
    const char* stopped = "The game stopped with an error (syscall at 0x150AD770, called from 0x10003C6C).";
    EXPECT_NE(broken.err.find(std::string("[extras] ") + stopped), std::string::npos) << why_broken;
    EXPECT_NE(broken.out.find(std::string("[ERROR] ") + stopped), std::string::npos) << why_broken;
    EXPECT_NE(broken.err.find("Exiting with exit status '1'"), std::string::npos) << why_broken;
    char asked[48];
    std::snprintf(asked, sizeof asked, "[goto] a0=00000001 a1=%08X", tc::broken_room);
    EXPECT_NE(broken.out.find(asked), std::string::npos) << why_broken;

    const std::vector<test::FrameHash> a = test::read_frame_hashes(game.frame_hashes());
    const std::vector<test::FrameHash> b = test::read_frame_hashes(broken.frame_hashes());
    size_t compared = 0;
    std::map<uint32_t, size_t> rooms;
    for (size_t i = 4; i < a.size() && i < b.size() && b[i].ticks < broken_warp_at * 60; i += 5) {
        SCOPED_TRACE("frame " + std::to_string(a[i].number) + ", tick " + std::to_string(a[i].ticks));
        ASSERT_EQ(a[i].number, b[i].number);
        EXPECT_EQ(a[i].ticks, b[i].ticks);
        EXPECT_EQ(a[i].picture, b[i].picture) << "the pictures differ";
        ASSERT_EQ(a[i].ram, b[i].ram) << "console memory differs (the first difference stops the comparison)";
        rooms[a[i].room]++;
        compared++;
    }
    EXPECT_GT(compared, 100u);
    EXPECT_GT(rooms[tc::arena_room], 20u);
    // The broken run's last frames are the arena's: the stop came in the
    // broken room's set-up, before any frame of it.
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back().room, tc::arena_room);
    EXPECT_GE(b.back().ticks, broken_warp_at * 60);
}

// The player's character drawn and animated: standing it holds the standing
// pose (both legs straight), walking its legs swing as the walk's keys say
// at the moment of the pose, and the pictures show its boxes in their
// textures' colours where its joint matrices put them.
void GameWholeArena::player_in_the_pose_of_the_moment() {
    const vaddr player = game::character_of_slot(0);
    for (const char* label : {standing, still_standing}) {
        SCOPED_TRACE(label);
        const test::Page* p = page(label);
        ASSERT_NE(p, nullptr) << why;
        uint8_t* rdram = ram_of(*p);
        EXPECT_EQ(game::load(rdram, player, cr::type), tc::player_type);
        EXPECT_EQ(game::load(rdram, player, cr::anim_id), tc::stand_animation);
        ASSERT_NE(game::load(rdram, player, cr::joints), 0u) << "no joint matrices this frame";
        EXPECT_NEAR(leg_swing(rdram, player, 2), 0.0f, 1.0f);
        EXPECT_NEAR(leg_swing(rdram, player, 3), 0.0f, 1.0f);
        box_shows(*p, player, 0, body_middle(1.0f), reddish_or_white, "the shirt");
        box_shows(*p, player, 2, leg_middle(1.0f), bluish, "the left leg");
    }
    for (const char* label : {walking, walking_on}) {
        SCOPED_TRACE(label);
        const test::Page* p = page(label);
        ASSERT_NE(p, nullptr) << why;
        uint8_t* rdram = ram_of(*p);
        ASSERT_NE(game::load(rdram, player, cr::joints), 0u) << "no joint matrices this frame";
        // The pose was taken before this frame's animation step: a rate's
        // worth of time earlier.
        const vaddr a = game::load(rdram, player, cr::anim_state);
        float t = game::load(rdram, a, as::frame) - game::load(rdram, a, as::rate);
        if (t < 0) t += tc::walk_frames;
        const float left = leg_swing(rdram, player, 2), right = leg_swing(rdram, player, 3);
        EXPECT_NEAR(left, walk_swing(t, true), 3.0f) << "at the walk's time " << t;
        EXPECT_NEAR(right, walk_swing(t, false), 3.0f) << "at the walk's time " << t;
        box_shows(*p, player, 0, body_middle(1.0f), reddish_or_white, "the shirt");
        box_shows(*p, player, 3, leg_middle(1.0f), bluish, "the right leg");
    }
    test::WholeGameRun::keep(*page(standing), "game_whole_arena", "arena_1_standing.png");
    test::WholeGameRun::keep(*page(walking), "game_whole_arena", "arena_2_walking.png");
    EXPECT_TRUE(page(walking)->rgba != page(walking_on)->rgba) << "the walk's pictures are the same";
}

// The walk's step events sound the footstep (the footstep table's sound for
// the floor's surface) at each step, in the recording; standing, nothing.
void GameWholeArena::footsteps() {
    const double entry = arena_entry();
    ASSERT_GT(entry, 0.0) << why;
    const test::Sound sound = test::read_sound(game.sound());
    ASSERT_GT(sound.rate, 0u) << why;
    ASSERT_GT(sound.seconds(), entry + walk_from + walk_seconds) << why;
    constexpr double silent = 0.002;
    EXPECT_LT(sound.loudness(entry + 0.5, entry + walk_from), silent) << "standing at " << entry << " s";
    // From the walk's start on: the speed (and with it the walk's rate)
    // builds up over half a second; then a step every quarter cycle.
    const std::vector<double> steps = rises(sound, entry + walk_from, entry + walk_from + walk_seconds, 0.01);
    ASSERT_GE(steps.size(), 8u) << "steps heard from " << entry + walk_from << " s";
    std::vector<double> gaps;
    for (size_t i = 1; i < steps.size(); i++) gaps.push_back(steps[i] - steps[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    // Running, the walk's rate is the speed's (35) / 23 frames a game frame:
    // half a cycle of 24 frames in about a quarter second.
    const double step = tc::walk_frames / 2.0 / (35.0 / 23.0) / 30.0;
    EXPECT_NEAR(gaps[gaps.size() / 2], step, 0.05);
    const double pitch = static_cast<double>(sound.rate) / tc::footstep_period;
    const double first = steps[steps.size() / 2];
    EXPECT_NEAR(sound.frequency(first, first + 0.06), pitch, pitch * 0.1);
    std::printf("footsteps: %zu from %.2f s, every %.3f s at %.0f Hz\n", steps.size(), steps.front(), gaps[gaps.size() / 2],
                sound.frequency(first, first + 0.06));
}

// The guard, the arena's character of the second type: placed by the room,
// it walks the four points of its path; once the player is in its sight it
// stands and faces the player; the pictures show it in its colours.
void GameWholeArena::guard_walks_then_faces_the_player() {
    const vaddr guard = game::character_of_slot(1);
    const test::Page* a = page(standing);
    const test::Page* b = page(still_standing);
    ASSERT_NE(a, nullptr) << why;
    ASSERT_NE(b, nullptr) << why;
    const auto at = [&](const test::Page& p) {
        uint8_t* rdram = ram_of(p);
        return std::array<float, 2>{game::load(rdram, guard, cr::pos[0]), game::load(rdram, guard, cr::pos[2])};
    };
    for (const test::Page* p : {a, b}) {
        uint8_t* rdram = ram_of(*p);
        EXPECT_EQ(game::load(rdram, guard, cr::class_word), 2u);
        EXPECT_EQ(game::load(rdram, guard, cr::type), tc::guard_type);
        EXPECT_EQ(game::load(rdram, guard, cr::anim_id), tc::walk_animation);
        EXPECT_NEAR(game::load(rdram, guard, cr::pos[1]), tc::floor_height, 0.5f);
        // On the square of its path.
        const auto [x, z] = at(*p);
        const float to_edge = std::min({std::fabs(std::fabs(x) - 400.0f), std::fabs(z + 1400.0f), std::fabs(z + 2200.0f)});
        EXPECT_LT(to_edge, 20.0f) << "at " << x << ", " << z;
        box_shows(*p, guard, 0, body_middle(1.15f), greenish, "the guard's tunic");
    }
    const auto [x0, z0] = at(*a);
    const auto [x1, z1] = at(*b);
    const float moved = std::hypot(x1 - x0, z1 - z0);
    // 1.5 s at its speed: half its speed a frame.
    EXPECT_NEAR(moved, 1.5f * 30 * tc::guard_speed / 2.0f, 60.0f) << "from " << x0 << ", " << z0 << " to " << x1 << ", " << z1;

    const test::Page* n = page(near_guard);
    ASSERT_NE(n, nullptr) << why;
    uint8_t* rdram = ram_of(*n);
    const vaddr player = game::character_of_slot(0);
    const float dx = game::load(rdram, player, cr::pos[0]) - game::load(rdram, guard, cr::pos[0]);
    const float dz = game::load(rdram, player, cr::pos[2]) - game::load(rdram, guard, cr::pos[2]);
    EXPECT_LT(std::hypot(dx, dz), tc::guard_sight);
    EXPECT_EQ(game::load(rdram, guard, cr::move_mode), 3u) << "not the facing step";
    EXPECT_EQ(game::load(rdram, guard, cr::target_slot), 0u);
    EXPECT_EQ(game::load(rdram, guard, cr::speed), 0.0f);
    EXPECT_EQ(game::load(rdram, guard, cr::anim_id), tc::stand_animation);
    // A yaw's direction is (cos a, -sin a) in (x, z).
    const double yaw = game::load(rdram, guard, cr::yaw) * std::numbers::pi / 32768;
    const double facing = (std::cos(yaw) * dx - std::sin(yaw) * dz) / std::hypot(dx, dz);
    EXPECT_GT(facing, std::cos(10 * std::numbers::pi / 180)) << "towards " << dx << ", " << dz;
    box_shows(*n, guard, 0, body_middle(1.15f), greenish, "the guard's tunic");
    test::WholeGameRun::keep(*n, "game_whole_arena", "arena_3_guard_faces.png");
}

// Both characters cast their floor shadows: a shadow object (class 75) each,
// owned by the character, laid on the floor under it, and the picture is
// darker there than either floor colour.
void GameWholeArena::floor_shadows() {
    const test::Page* p = page(still_standing);
    ASSERT_NE(p, nullptr) << why;
    uint8_t* rdram = ram_of(*p);
    namespace lo = game::listed_object;
    for (const uint32_t slot : {0u, 1u}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const vaddr c = game::character_of_slot(slot);
        const vaddr shadow = game::load(rdram, c, cr::owned_object);
        ASSERT_NE(shadow, 0u);
        EXPECT_EQ(game::load(rdram, shadow, lo::class_no), 75u);
        EXPECT_EQ(game::read_u32(rdram, shadow + 0x110), c) << "its owner";
        EXPECT_EQ(game::read_u8(rdram, shadow + 0x123), 1u) << "no quad this frame";
        EXPECT_NEAR(game::read_f32(rdram, shadow + 0x11C), tc::floor_height, 0.5f);
    }
    // Beside the player's feet, towards the eye (where the legs cover
    // nothing of the floor), the picture is darker than further out on the
    // same floor tile (the tiles' edges run through the player's x).
    const vaddr player = game::character_of_slot(0);
    const float x = game::load(rdram, player, cr::pos[0]), z = game::load(rdram, player, cr::pos[2]);
    const float y = tc::floor_height;
    const Colour shaded = pixel(*p, project(*p, {x - 30.0f, y, z + 45.0f}));
    const Colour open = pixel(*p, project(*p, {x - 140.0f, y, z + 45.0f}));
    ASSERT_GE(shaded.r, 0) << "beside the feet off the picture";
    ASSERT_GE(open.r, 0) << "the floor beside off the picture";
    EXPECT_LT(shaded.brightness(), 0.8 * open.brightness()) << "no shadow beside the feet";
}

// The scene: walking into its trigger starts it; its camera stands at its
// point looking at the guard, which the scene holds at its home facing the
// camera; its dialogue box shows the line, the picture showing the box's
// colour and its text's dark glyphs; the voice clip, decoded by the game's
// speech decoder, sounds its tone from the box's opening on; the L press
// skips the rest (a fade, then the scene's end), cutting the clip short.
void GameWholeArena::scene_cuts_speaks_and_is_skipped() {
    namespace sd = game::scene_data;
    namespace cam = game::camera_record;
    namespace dr = game::scene_dialogue_record;
    namespace db = game::dialogue_box_record;
    constexpr uint32_t cutscene_mode = 0x40000;
    const test::Page* p = page(in_scene);
    const test::Page* q = page(after_skip);
    ASSERT_NE(p, nullptr) << why;
    ASSERT_NE(q, nullptr) << why;
    uint8_t* rdram = ram_of(*p);
    ASSERT_EQ(game::read_u8(rdram, sd::scene_running), 1u) << "no scene";
    EXPECT_EQ(game::read_u8(rdram, sd::scene_number), tc::arena_scene);
    const int32_t clock = game::read_s32(rdram, sd::scene_clock);
    const double started = game::read_u32(rdram, fennik::game_ram::ticks_total) / 60.0 - clock / 60.0;

    // The cut: the camera at the scene's point, looking at the guard's
    // middle (the track's height over its feet), in the scene's mode.
    const vaddr camera = game::read_u32(rdram, sd::camera_records);
    const vaddr guard = game::character_of_slot(1);
    EXPECT_NE(game::load(rdram, camera, cam::mode_flags) & cutscene_mode, 0u);
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_NEAR(game::load(rdram, camera, cam::eye[k]), tc::scene_camera[k], 1.0f) << "eye " << k;
        const float lift = k == 1 ? 100.0f : 0.0f;
        EXPECT_NEAR(game::load(rdram, camera, cam::lookat[k]), game::load(rdram, guard, cr::pos[k]) + lift, 1.0f) << "look " << k;
    }
    EXPECT_NEAR(game::load(rdram, guard, cr::pos[0]), tc::guard_home.first, 1.0f);
    EXPECT_NEAR(game::load(rdram, guard, cr::pos[2]), tc::guard_home.second, 1.0f);
    box_shows(*p, guard, 0, body_middle(1.15f), greenish, "the guard's tunic");

    // The box: the scene's dialogue record owns it; shown with its line.
    const vaddr record = sd::dialogue_records;
    ASSERT_NE(game::load(rdram, record, dr::owner), 0) << "no dialogue record in use";
    const vaddr box = game::load(rdram, record, dr::box);
    ASSERT_NE(box, 0u) << "no dialogue box";
    EXPECT_EQ(game::load(rdram, box, db::object_class), db::object_class_id);
    EXPECT_EQ(game::load(rdram, box, db::state), game::dialogue_state::shown);
    EXPECT_EQ(game::load(rdram, box, db::text_alpha), 255u);
    std::string line;
    for (vaddr c = game::load(rdram, box, db::line_text); game::read_u8(rdram, c) != 0 && line.size() < 64; c++) {
        line.push_back(static_cast<char>(game::read_u8(rdram, c)));
    }
    EXPECT_EQ(line, tc::dialogue_text);
    // In the picture: the body in the box's colour (the tinted sprite), and
    // inside the line's rectangle dark glyph pixels. The console's filter
    // blends each magnified texel square along one diagonal, so the glyphs'
    // edges carry in-between colours: some of the body's pixels are
    // neither.
    const float bx = game::load(rdram, box, db::body_x), by = game::load(rdram, box, db::body_y);
    const float w = game::load(rdram, box, db::width), h = game::load(rdram, box, db::height);
    const float tx = game::load(rdram, box, db::text_x), ty = game::load(rdram, box, db::text_y);
    const float hw = game::load(rdram, box, db::half_line_w), hh = game::load(rdram, box, db::half_line_h);
    const auto count = [&](float x0, float x1, float y0, float y1, auto test) {
        size_t n = 0, all = 0;
        for (float y = y0; y < y1; y += 1.0f) {
            for (float x = x0; x < x1; x += 1.0f) {
                all++;
                if (test(pixel(*p, {x, y, 1.0f}))) n++;
            }
        }
        return all == 0 ? 0.0 : static_cast<double>(n) / all;
    };
    const auto pale_yellow = [](const Colour& c) { return c.r > 180 && c.g > 160 && c.r > c.b + 40; };
    const auto dark = [](const Colour& c) { return c.r >= 0 && c.brightness() < 90; };
    EXPECT_GT(count(bx - 0.45f * w, bx + 0.45f * w, by - 0.45f * h, by + 0.45f * h,
                    [&](const Colour& c) { return pale_yellow(c) || dark(c); }),
              0.85)
        << "the body at " << bx << ", " << by << " (" << w << " x " << h << ")";
    const double glyphs = count(tx - hw, tx + hw, ty - hh, ty + hh, dark);
    EXPECT_GT(glyphs, 0.1) << "the line at " << tx << ", " << ty;
    EXPECT_GT(count(bx - 0.45f * w, bx + 0.45f * w, by - 0.45f * h, by + 0.45f * h, pale_yellow), 0.3);
    test::WholeGameRun::keep(*p, "game_whole_arena", "arena_4_scene.png");

    // The voice: a tone at line 40's middle frequency (at the 22,050 Hz of
    // the clip's frames) from the box's opening; the skip fades it out and
    // stops it long before the clip's end.
    const test::Sound sound = test::read_sound(game.sound());
    ASSERT_GT(sound.rate, 0u) << why;
    const double opened = started + tc::dialogue_at_ticks / 60.0;
    const double clip_end = opened + tc::voice_frames * 576 / 22050.0;
    const double pressed = arena_entry() + skip_at;
    ASSERT_GT(sound.seconds(), pressed + 2.0) << why;
    ASSERT_LT(pressed + 2.0, clip_end) << "the press comes after the clip";
    // Silent before the box (the walk's steps have stopped), the clip ramping
    // up from the box's opening.
    EXPECT_LT(sound.loudness(opened - 0.3, opened - 0.02), 0.002);
    double heard = -1;
    for (double t = opened - 0.3; t < opened + 0.5 && heard < 0; t += 0.005) {
        if (sound.loudness(t, t + 0.005) > 0.02) heard = t;
    }
    ASSERT_GE(heard, 0.0) << "no voice from " << opened << " s";
    EXPECT_NEAR(heard, opened + 0.1, 0.15) << "the box opened at " << opened << " s";
    const double tone = (tc::voice_line + 0.5) * 22050 / 1152;
    // Counted by zero crossings, which the two lines' beat at the granules'
    // seams moves a little.
    EXPECT_NEAR(sound.frequency(opened + 0.5, opened + 1.5), tone, tone * 0.04);
    EXPECT_GT(sound.loudness(opened + 0.5, opened + 1.5), 0.05);
    EXPECT_LT(sound.loudness(pressed + 0.8, pressed + 1.6), 0.005) << "still sounding after the press at " << pressed << " s";
    std::printf("scene: started %.2f s, box and voice at %.2f s (heard %.2f s, %.0f Hz), L at %.2f s\n", started, opened,
                heard, sound.frequency(opened + 0.5, opened + 1.5), pressed);

    // After the skip: no scene, the skip done, the box gone, the camera
    // back in play; well before the scene's own end.
    uint8_t* after = ram_of(*q);
    EXPECT_EQ(game::read_u8(after, sd::scene_running), 0u);
    EXPECT_EQ(game::read_u8(after, sd::skip_performed), 1u);
    EXPECT_EQ(game::load(after, record, dr::owner), 0);
    EXPECT_EQ(game::load(after, game::read_u32(after, sd::camera_records), cam::mode_flags) & cutscene_mode, 0u);
    EXPECT_LT(game::read_u32(after, fennik::game_ram::ticks_total) / 60.0, started + tc::scene_end_ticks / 60.0);
    test::WholeGameRun::keep(*q, "game_whole_arena", "arena_5_after_skip.png");
}

// The arena's panel, a level object whose flag word asks for the shared
// texture scroll offsets: the room's per-frame routine steps the four
// offsets at its rates every tick; the object is drawn with its striped
// texture, and while player and camera stand still its stripes move.
void GameWholeArena::the_panels_stripes_flow() {
    const test::Page* a = page(standing);
    const test::Page* b = page(still_standing);
    ASSERT_NE(a, nullptr) << why;
    ASSERT_NE(b, nullptr) << why;
    const vaddr offsets = game::texture_animation_data::texture_scroll_offsets;
    const int64_t ticks = int64_t{game::read_u32(ram_of(*b), fennik::game_ram::ticks_total)} -
                          game::read_u32(ram_of(*a), fennik::game_ram::ticks_total);
    ASSERT_GT(ticks, 60);
    for (uint32_t i = 0; i < 4; i++) {
        const int32_t step = static_cast<int32_t>(game::read_u32(ram_of(*b), offsets + 4 * i) -
                                                  game::read_u32(ram_of(*a), offsets + 4 * i));
        EXPECT_EQ(step, tc::arena_scroll_rates[i] * ticks) << "offset " << i << " over " << ticks << " ticks";
    }
    // The panel's face sampled on a grid inside its edges (where the
    // picture holds it): most samples in one of its stripes' colours (the
    // rest blends of the two at the stripes' edges, which the console's
    // filter draws about a texel wide), both colours seen, and many samples
    // changed colour between the two moments.
    const auto stripe = [](const Colour& c) {
        if (c.r > 150 && c.g > 110 && c.b < 110) return 1;
        if (c.b > c.r + 50 && c.b > c.g + 50) return 2;
        return 0;
    };
    size_t samples = 0, striped = 0, changed = 0, seen[3] = {};
    for (int i = -8; i <= 8; i++) {
        for (int j = 1; j < 16; j++) {
            const std::array<float, 3> p = {tc::panel_x + i * tc::panel_half_width / 10.0f,
                                            tc::floor_height + j * tc::panel_height / 16.0f, static_cast<float>(tc::panel_z)};
            const OnScreen sa = project(*a, p), sb = project(*b, p);
            ASSERT_GT(sa.w, 0.0f) << "the panel behind the eye";
            if (pixel(*a, sa).r < 0 || pixel(*b, sb).r < 0) continue;
            const int ka = stripe(pixel(*a, sa)), kb = stripe(pixel(*b, sb));
            samples++;
            if (ka != 0 && kb != 0) striped++;
            seen[ka]++;
            if (ka != kb) changed++;
        }
    }
    ASSERT_GT(samples, 100u) << "the panel off the picture";
    EXPECT_GT(striped, samples * 3 / 4) << "the panel's colours not shown";
    EXPECT_GT(seen[1], samples / 5);
    EXPECT_GT(seen[2], samples / 5);
    EXPECT_GT(changed, samples / 5) << "the stripes stand still";
    test::WholeGameRun::keep(*b, "game_whole_arena", "arena_6_flowing_panel.png");
}

// The lift, a level object whose update handler steps it: placed on it, the
// player stands on it, so it steps up a tenth of its travel a frame to its
// target carrying the player, waits there and steps back home; drawn in
// its checker's colours under the player's feet.
void GameWholeArena::the_lift_carries_the_player() {
    namespace db = game::dbobj;
    const auto lift_of = [](uint8_t* rdram) {
        return level_object(rdram, [](uint8_t* r, vaddr o) { return game::read_u16(r, o + db::model_id) == tc::lift_model; });
    };
    const vaddr player = game::character_of_slot(0);
    struct Moment {
        const char* label;
        int lowest, highest;  // the lift's height
    };
    const int step = (tc::lift_target - tc::floor_height) / tc::lift_steps;
    for (const Moment& m : {Moment{lift_rising, tc::floor_height + step, tc::lift_target - step},
                            Moment{lift_home, tc::floor_height, tc::floor_height}}) {
        SCOPED_TRACE(m.label);
        const test::Page* p = page(m.label);
        ASSERT_NE(p, nullptr) << why;
        uint8_t* rdram = ram_of(*p);
        const vaddr lift = lift_of(rdram);
        ASSERT_NE(lift, 0u) << "no lift";
        const int y = game::read_s16(rdram, lift + db::pos + 2);
        EXPECT_GE(y, m.lowest);
        EXPECT_LE(y, m.highest);
        EXPECT_EQ((y - tc::floor_height) % step, 0) << "at " << y << ", not a whole number of steps";
        EXPECT_NEAR(game::load(rdram, player, cr::pos[1]), y + tc::lift_height, 2.0f) << "the player not on the lift";
        EXPECT_NEAR(game::load(rdram, player, cr::pos[0]), tc::lift_x, 2.0f);
        EXPECT_NEAR(game::load(rdram, player, cr::pos[2]), tc::lift_z, 2.0f);
    }
    // In the picture, the lift's top round the player's feet as it rises.
    const test::Page* p = page(lift_rising);
    ASSERT_NE(p, nullptr) << why;
    const auto checker = [](const Colour& c) { return c.r > c.g + 50 && c.g > c.b && c.b < 90; };
    size_t samples = 0, shown = 0;
    const float top = game::read_s16(ram_of(*p), lift_of(ram_of(*p)) + db::pos + 2) + tc::lift_height;
    for (int i = -4; i <= 4; i++) {
        for (int j = -4; j <= 4; j++) {
            if (std::abs(i) < 2 && std::abs(j) < 2) continue;  // the player's feet
            const float d = tc::lift_half_side / 5.0f;
            const Colour c = pixel(*p, project(*p, {tc::lift_x + i * d, top, tc::lift_z + j * d}));
            if (c.r < 0) continue;
            samples++;
            if (checker(c)) shown++;
        }
    }
    ASSERT_GT(samples, 40u) << "the lift's top off the picture";
    EXPECT_GT(shown, samples * 3 / 4) << "the lift's top not shown";
    test::WholeGameRun::keep(*p, "game_whole_arena", "arena_7_lift_rising.png");
}

// The ambient zone: entered, it starts a particle cluster at its place, a
// controller (class 58) holding still there and its sprites (class 59)
// round it, each showing one of the cluster's sprite frames, drawn in the
// sprites' colour; the cluster stays for the room.
void GameWholeArena::the_zone_starts_a_cluster() {
    namespace cc = game::cluster_controller;
    namespace cs = game::cluster_sprite;
    const auto listed = [](uint8_t* rdram, uint32_t cls) { return test::listed_objects(rdram, 0, cls); };
    const std::array<int, 3> place = {tc::cluster_zone_x, 16 * tc::cluster_height_steps,
                                      tc::cluster_zone_z};
    for (const char* label : {in_scene, after_skip, lift_home}) {
        SCOPED_TRACE(label);
        const test::Page* p = page(label);
        ASSERT_NE(p, nullptr) << why;
        uint8_t* rdram = ram_of(*p);
        const std::vector<vaddr> controllers = listed(rdram, cc::class_no);
        ASSERT_EQ(controllers.size(), 1u) << "not one cluster";
        const vaddr c = controllers[0];
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(game::load(rdram, c, cc::centre[i]), place[i]) << "its centre " << i;
        if (label == in_scene) {
            EXPECT_EQ(game::load(rdram, c, cc::view_mask), 1u) << "not seen in view 0";
        }
        const std::vector<vaddr> sprites = listed(rdram, cs::class_no);
        ASSERT_EQ(sprites.size(), tc::cluster_sprites);
        for (const vaddr s : sprites) {
            EXPECT_EQ(game::load(rdram, s, cs::controller), c);
            const int x = game::load(rdram, s, cs::pos[0]), y = game::load(rdram, s, cs::pos[1]);
            const int z = game::load(rdram, s, cs::pos[2]);
            EXPECT_LT(std::hypot(x - place[0], z - place[2]), 50.0) << "at " << x << ", " << z;
            EXPECT_GE(y, place[1] - 78);
            EXPECT_LE(y, place[1] + 177);
            const uint32_t frame = game::load(rdram, s, cs::frame);
            bool known = false;
            for (uint32_t f = 6; f < 10; f++) known = known || frame == game::read_u32(rdram, game::cluster_data::sprite_table + 4 * f);
            EXPECT_TRUE(known) << "frame " << std::hex << frame;
        }
    }
    // In the picture, each sprite in its colour where it stands (or a few
    // pixels off: the sprites are placed by the view of the frame before).
    const test::Page* p = page(in_scene);
    ASSERT_NE(p, nullptr) << why;
    uint8_t* rdram = ram_of(*p);
    const auto coloured = [](const Colour& c) { return c.r > c.g + 100 && c.b > c.g + 80; };
    for (const vaddr s : listed(rdram, cs::class_no)) {
        std::array<float, 3> at;
        for (uint32_t i = 0; i < 3; i++) at[i] = game::load(rdram, s, cs::pos[i]);
        const OnScreen o = project(*p, at);
        ASSERT_GE(pixel(*p, o).r, 0) << "a sprite off the picture";
        EXPECT_TRUE(shown_near(*p, o, coloured)) << "no sprite near " << o.x << ", " << o.y;
    }
    test::WholeGameRun::keep(*p, "game_whole_arena", "arena_8_cluster.png");
}

// The trap, a level object the arena's per-frame room routine watches:
// once the player has stood on it, the routine cuts the player in half.
// The player's record becomes the lower half and a new character of its
// type the upper one (both of the halves' class, thrown apart: the lower
// half down, the upper up, turned a quarter turn on), each with its
// pulse, the upper drawn with its own joint matrices in the player's shirt.
void GameWholeArena::the_trap_cuts_the_player_in_half() {
    constexpr uint32_t half_class = 40;
    // Each half's vertical throw.
    const auto fall = cr::pitch_rate;
    const test::Page* p = page(cut);
    ASSERT_NE(p, nullptr) << why;
    uint8_t* rdram = ram_of(*p);
    const vaddr lower = game::character_of_slot(0);
    EXPECT_EQ(game::load(rdram, lower, cr::class_word), half_class);
    EXPECT_EQ(game::load(rdram, lower, cr::speed), -3.0f);
    EXPECT_LE(game::load(rdram, lower, fall), -10.0f);
    EXPECT_GT(game::load(rdram, lower, fall), -15.0f);
    vaddr upper = 0;
    for (uint32_t slot = 1; slot < game::character_data::slot_count && upper == 0; slot++) {
        const vaddr c = game::character_of_slot(slot);
        if (game::load(rdram, c, cr::class_word) == half_class) upper = c;
    }
    ASSERT_NE(upper, 0u) << "no upper half";
    EXPECT_EQ(game::load(rdram, upper, cr::type), game::load(rdram, lower, cr::type));
    EXPECT_EQ(game::load(rdram, upper, cr::speed), 10.0f);
    EXPECT_GE(game::load(rdram, upper, fall), 10.0f);
    EXPECT_LT(game::load(rdram, upper, fall), 15.0f);
    const float quarter_on = static_cast<float>(game::load(rdram, lower, cr::heading) + 0x4000) * 360.0f / 65536.0f;
    EXPECT_FLOAT_EQ(game::load(rdram, upper, cr::facing), quarter_on);
    for (uint32_t i : {0u, 2u}) {
        EXPECT_NEAR(game::load(rdram, upper, cr::pos[i]), game::load(rdram, lower, cr::pos[i]), 1.0f);
    }
    EXPECT_NEAR(game::load(rdram, lower, cr::pos[0]), tc::trap_x, tc::trap_half_side);
    EXPECT_NEAR(game::load(rdram, lower, cr::pos[2]), tc::trap_z, tc::trap_half_side);
    // Each half's pulse: a ribbon emitter on it.
    namespace re = game::ribbon_emitter;
    std::vector<vaddr> owners;
    for (const vaddr o : test::listed_objects(rdram, 0, re::object_class)) owners.push_back(game::load(rdram, o, re::owner));
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (std::vector<vaddr>{std::min(lower, upper), std::max(lower, upper)})) << "not a pulse on each half";
    ASSERT_NE(game::load(rdram, upper, cr::joints), 0u) << "the upper half not drawn";
    box_shows(*p, upper, 0, body_middle(1.0f), reddish_or_white, "the upper half's shirt");
    test::WholeGameRun::keep(*p, "game_whole_arena", "arena_9_cut.png");
}

// The gun's pickup: the arena's match script made its data the bots' board
// and runs the pickup pass every frame. Lying ready at its spot until the
// player walks over it after the scene, it is then (seen while the gun
// fires, which the next part checks) the player's (carried by slot 0), the
// player's pending kind is the gun's and the pickup has shrunk away.
void GameWholeArena::pickup_gives_the_gun() {
    namespace b = game::board;
    const test::Page* before = page(after_skip);
    const test::Page* after = page(firing);
    ASSERT_NE(before, nullptr) << why;
    ASSERT_NE(after, nullptr) << why;
    const auto board = [](const test::Page& p) { return game::read_u32(ram_of(p), game::bot_board::current); };
    const auto pending_kind = [](const test::Page& p) {
        uint8_t* rdram = ram_of(p);
        return game::load(rdram, game::load(rdram, game::character_of_slot(0), cr::player_state), game::player_state::trigger[1]) & 0x7F;
    };
    const auto pickup = [](const test::Page& p) {
        return level_object(ram_of(p), [](uint8_t* r, vaddr o) { return game::read_u8(r, o + game::dbobj::id) == tc::pickup_id; });
    };
    const vaddr data = board(*before);
    ASSERT_NE(data, 0u) << "no board";
    uint8_t* rdram = ram_of(*before);
    ASSERT_NE(pickup(*before), 0u) << "no pickup";
    EXPECT_EQ(game::read_s32(rdram, data + b::pickup_state), 0) << "not lying ready";
    EXPECT_EQ(game::read_s32(rdram, data + b::carried_pickup), -1);
    EXPECT_EQ(pending_kind(*before), 0u);
    EXPECT_EQ(game::read_u8(rdram, pickup(*before) + game::dbobj::no_collision), 0u) << "shown";

    ASSERT_EQ(board(*after), data);
    rdram = ram_of(*after);
    EXPECT_EQ(game::read_s32(rdram, data + b::pickup_state), -1) << "not carried";
    EXPECT_EQ(game::read_s32(rdram, data + b::pickup_carrier), 0x2000) << "not slot 0's";
    EXPECT_EQ(game::read_s32(rdram, data + b::carried_pickup), 0);
    EXPECT_EQ(pending_kind(*after), tc::weapon_kind);
    EXPECT_EQ(game::read_s32(rdram, pickup(*after) + game::dbobj::update_state), 0) << "the touch not taken";
    EXPECT_EQ(game::read_u8(rdram, pickup(*after) + game::dbobj::no_collision), 1u) << "still shown";
}

// The gun: with the gun's kind pending, B draws it (its draw animation,
// whose end lets the locks go) and the player holds it; while Z is held each
// fire animation's fire event shoots once from the hand, counted off the
// clip of 60, some shots with a flash of light at the muzzle; letting go of
// Z starts a trail at each hand (simple objects of the trails' kind owned
// by the player).
void GameWholeArena::z_fires_the_gun() {
    namespace ps = game::player_state;
    namespace so = game::simple_object;
    const vaddr player = game::character_of_slot(0);
    const auto state = [&](uint8_t* rdram) { return game::load(rdram, player, cr::player_state); };
    const test::Page* during = page(firing);
    const test::Page* after = page(fired);
    ASSERT_NE(during, nullptr) << why;
    ASSERT_NE(after, nullptr) << why;
    uint8_t* rdram = ram_of(*during);
    EXPECT_EQ(game::load(rdram, state(rdram), ps::action_kind), tc::weapon_kind) << "the gun not drawn";
    const uint16_t anim = game::load(rdram, player, cr::anim_id);
    EXPECT_TRUE(anim == tc::gun_fire_animation || anim == tc::gun_held_animation) << "animation " << anim;
    const int16_t clip = game::load(rdram, state(rdram), ps::kind_timer);
    EXPECT_LT(clip, 60) << "no shot while Z is held";

    // A shot flashes a light at the muzzle: a timed light of the flash's warm
    // white, held by a light controller (the shots' effects' end finds it
    // gone with its controller).
    const test::Page* flash = page(muzzle_flash);
    ASSERT_NE(flash, nullptr) << why;
    uint8_t* lit = ram_of(*flash);
    namespace lr = game::light_record;
    namespace lc = game::light_controller;
    const uint8_t warm_white[3] = {255, 232, 171};
    size_t flashes = 0;
    for (const vaddr c : test::listed_objects(lit, lc::object_class)) {
        const vaddr l = game::load(lit, c, lc::light);
        bool warm = (game::load(lit, c, lc::flags) & lc::timed) != 0;
        for (uint32_t i = 0; i < 3; i++) warm = warm && game::read_u8(lit, l + lr::colour.offset + i) == warm_white[i];
        const float dx = game::load(lit, l, lr::pos[0]) - game::load(lit, player, cr::pos[0]);
        const float dz = game::load(lit, l, lr::pos[2]) - game::load(lit, player, cr::pos[2]);
        flashes += warm && std::hypot(dx, dz) < 150.0f;
    }
    EXPECT_EQ(flashes, 1u) << "no muzzle flash at the player's gun";

    rdram = ram_of(*after);
    const int16_t left = game::load(rdram, state(rdram), ps::kind_timer);
    // About two shots a second for the three seconds Z is held.
    EXPECT_LT(left, clip);
    EXPECT_LE(left, 60 - 5);
    EXPECT_GE(left, 60 - 12);
    EXPECT_NE(game::load(rdram, player, cr::anim_id), tc::gun_fire_animation) << "still firing";
    size_t trails = 0;
    for (const vaddr o : test::listed_objects(rdram, 1, so::object_class)) {
        if (game::load(rdram, o, so::kind) == game::player_effect::object_kind &&
            game::load(rdram, o, game::player_effect::owner) == player) {
            trails++;
        }
    }
    EXPECT_EQ(trails, 2u) << "not a trail at each hand";
}

// The shots meet the guard (facing the player, who faces it): each shot
// that meets it while it is not in a hit reaction takes one of its lives
// and starts its reaction, the flinch, and the shot's splatter (a spray of
// templated effects flying on past it, drawn in its colour, and debris
// chunks at the hit point); the last life gone, its body fades out and it
// is removed.
void GameWholeArena::shots_hit_the_guard() {
    const vaddr guard = game::character_of_slot(1);
    const test::Page* before = page(aiming);
    const test::Page* hit = page(first_hit);
    const test::Page* dead = page(fired);
    const test::Page* gone = page(lift_rising);
    for (const test::Page* p : {before, hit, dead, gone}) ASSERT_NE(p, nullptr) << why;
    EXPECT_EQ(game::load(ram_of(*before), guard, cr::life), tc::guard_lives);

    uint8_t* rdram = ram_of(*hit);
    EXPECT_EQ(game::load(rdram, guard, cr::life), tc::guard_lives - 1) << "the first shot took no life";
    EXPECT_NE(game::load(rdram, guard, cr::action_hold), 0u) << "no hit reaction";
    EXPECT_EQ(game::load(rdram, guard, cr::anim_id), tc::flinch_animation) << "not flinching";
    box_shows(*hit, guard, 0, body_middle(1.15f), greenish, "the guard's tunic");
    test::WholeGameRun::keep(*hit, "game_whole_arena", "arena_10_hit.png");
    const std::array<float, 3> at = {game::load(rdram, guard, cr::pos[0]), game::load(rdram, guard, cr::pos[1]),
                                     game::load(rdram, guard, cr::pos[2])};
    const auto beside_the_guard = [&](vaddr point) {
        const game::Vec3 p = game::read_vec3(rdram, point);
        return std::hypot(p.x - at[0], p.z - at[2]) < 150.0f && p.y > at[1] && p.y < at[1] + 300.0f;
    };
    // The spray is drawn where it flies, in its dark red (some of it may
    // be behind the guard).
    const auto dark_red = [](const Colour& c) { return c.r > c.g + 40 && c.r > c.b + 40 && c.r < 200; };
    size_t sprays = 0, sprays_drawn = 0, chunks = 0;
    for (const vaddr o : test::listed_objects(rdram, spray_class)) {
        const vaddr position = o + game::template_effect::body + game::effect_template::position;
        if (!beside_the_guard(position)) continue;
        sprays++;
        const game::Vec3 v = game::read_vec3(rdram, position);
        sprays_drawn += shown_near(*hit, project(*hit, {v.x, v.y, v.z}), dark_red);
    }
    for (const vaddr o : test::listed_objects(rdram, chunk_class)) chunks += beside_the_guard(o + game::lit_object::position);
    EXPECT_GT(sprays, 0u) << "no spray of the hit beside the guard";
    EXPECT_GT(sprays_drawn, 0u) << "the hit's spray is not drawn";
    EXPECT_GT(chunks, 0u) << "no debris of the hit at the guard";

    EXPECT_EQ(game::load(ram_of(*dead), guard, cr::life), 0u) << "alive after the shots";
    EXPECT_EQ(game::load(ram_of(*dead), guard, cr::class_word), fading_body) << "its body does not fade";
    EXPECT_EQ(game::load(ram_of(*gone), guard, cr::class_word), 0u) << "not removed";
}

// The shots' effects end: while Z is held the shots leave a rumble object
// (the pad's); a few seconds after the last shot every effect list is empty
// again and the level heap holds no block it did not hold before the first
// shot but the characters' own (the player's buffers are remade as it
// moves; the guard's went with it) and the graphics kept for the room.
void GameWholeArena::the_shots_effects_end() {
    std::vector<uint32_t> effect_classes(std::begin(shot_classes), std::end(shot_classes));
    effect_classes.insert(effect_classes.end(), {spray_class, chunk_class, game::rumble_data::object_class});
    const auto effects = [&](const test::Page& p, uint32_t cls) { return test::listed_objects(ram_of(p), cls).size(); };
    const auto level_blocks = [](const test::Page& p) {
        std::vector<test::HeapBlock> blocks;
        for (const test::HeapBlock& b : test::heap_blocks(ram_of(p))) {
            if (b.owner == 1) blocks.push_back(b);
        }
        return blocks;
    };
    const test::Page* before = page(aiming);
    const test::Page* during = page(first_hit);
    const test::Page* after = page(lift_home);
    for (const test::Page* p : {before, during, after}) ASSERT_NE(p, nullptr) << why;
    for (const uint32_t cls : effect_classes) EXPECT_EQ(effects(*before, cls), 0u) << "class " << cls << " before the first shot";
    EXPECT_GT(effects(*during, game::rumble_data::object_class), 0u) << "no rumble";
    // The rumble reaches the scripted pad: on while the shots fire, off
    // once they stop.
    const size_t on = game.out.find(": port 0 on");
    EXPECT_NE(on, std::string::npos) << "the pad never rumbles\n" << why;
    EXPECT_NE(game.out.find(": port 0 off", on), std::string::npos) << "the pad's rumble never stops\n" << why;
    for (const uint32_t cls : effect_classes) EXPECT_EQ(effects(*after, cls), 0u) << "class " << cls << " left";
    const std::vector<test::HeapBlock> had = level_blocks(*before);
    uint8_t* rdram = ram_of(*after);
    const auto a_characters = [&](const test::HeapBlock& b) {
        for (uint32_t slot = 0; slot < game::character_data::slot_count; slot++) {
            for (uint32_t offset = 0; offset < cr::size; offset += 4) {
                const uint32_t word = game::read_u32(rdram, game::character_of_slot(slot) + offset);
                if (word >= b.at && word < b.at + 12 + b.size) return true;
            }
        }
        return false;
    };
    // A graphic the effects loaded stays for the room when its load asked
    // to keep it (the spray's image does).
    const auto kept_graphic = [&](const test::HeapBlock& b) {
        for (uint32_t n = 0; n < game::assets::asset_count; n++) {
            if (game::read_u32(rdram, game::assets::texture_slot_keys + 4 * n) == b.at + 12) {
                return game::read_s8(rdram, game::assets::texture_slot_state + n) > 3;
            }
        }
        return false;
    };
    for (const test::HeapBlock& b : level_blocks(*after)) {
        if (std::find(had.begin(), had.end(), b) != had.end()) continue;
        EXPECT_TRUE(a_characters(b) || kept_graphic(b)) << "the shots leaked a level block at " << std::hex << b.at << std::dec << " (" << b.size
                                     << " bytes)";
    }
}

} // namespace game_whole_arena
