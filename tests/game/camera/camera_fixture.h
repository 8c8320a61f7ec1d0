/*
 * Builds a small game world in emulated memory on which camera routines can run one at a time.
 * SetUp plants the maths and the game-data floats, replaces neighbouring routines with recording
 * fakes, and then links cameras, characters, player states and pads by address. Tests derive from
 * the fixture, change records with get and put, run a routine on a camera, and read the records,
 * the command ring or the recorded calls. Because the links are made last, a test that wants more
 * views calls set_views again, which writes the starting values of each linked record anew.
 */
#pragma once
// A console with the camera's records and game data planted: up to four
// camera records with their views, pads, command rings and view matrices,
// each following the player character of its slot with a PlayerState, the
// game's own maths entered, and recording fakes for every routine of
// another subsystem the camera calls (the collision queries included, so a
// test scripts what they report).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "game/attach_effects/water_effects.h"
#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/characters/player_stats.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/collision_probe.h"
#include "game/menus/frontend.h"
#include "game/player/player_state.h"
#include "game/screen_globals.h"
#include "game/scripting/camera_commands.h"
#include "game/scripting/level_object_commands.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/record_dump.h"

namespace test {

namespace cam = game::camera_record;
namespace chr = game::character_record;
namespace ps = game::player_state;

// Values the fixture plants for the camera's game-data floats.
namespace camera_planted {
// Stands for "nothing here" in heights, in the orbit pitch override and in the stored yaw. Records
// and game-data floats must get the same number, since the two are meant to match when a record
// holds no value.
inline constexpr float no_surface = -32000.0f;
inline constexpr float no_floor_base = -5000.0f;
inline constexpr float jump_follow = 0.01f;
inline constexpr float sway_still = 0.02f;
// Entries 0..3; entry 4 (preset 0's) is the two floats after the table.
inline constexpr float presets[4][2] = {{500, 110}, {120, 40}, {200, 60}, {300, 80}};
} // namespace camera_planted

// Fakes and planted values can be replaced after SetUp: a derived fixture enters the real routine
// over a fake, or gives the fake a body, before it runs the code under test.
class CameraFixture : public GameFixture {
protected:
    // These blocks are spaced so that four views fit without overlap; four player states, for
    // example, end at 0x80210800, below the pads at 0x80211000.
    static constexpr game::vaddr records = 0x80200000;
    static constexpr game::vaddr states = 0x80210000;
    static constexpr game::vaddr pads = 0x80211000;
    static constexpr game::vaddr pad_pointers = 0x80211100;
    static constexpr game::vaddr rings = 0x80212000;
    static constexpr game::vaddr viewport_array = 0x80213000;
    static constexpr game::vaddr matrices = 0x80214000;  // parity 0; parity 1 at +0x100

    void SetUp() override {
        GameFixture::SetUp();
        // The real routines go in first and the fakes later, so an address covered by both ends up
        // with the fake.
        enter_game_routines();
        plant_game_maths(rdram);
        plant_camera_data();
        fake_neighbours();
        set_views(1);
    }

    void plant_camera_data() {
        using namespace game::camera_data;
        // Every angle factor gets the true value of about 0.01745, so tests can think in degrees.
        // A test that must tell two factors apart plants its own over them.
        const float to_radians = std::numbers::pi_v<float> / 180.0f;
        for (game::vaddr a : {turn_to_radians, behind_auto_radians, behind_radians, track_radians, poi_radians,
                              orbit_radians, orbit_pitch_radians, pivot_radians, swing_radians, reset_radians,
                              slow_radians, front_radians, pitch_radians, yaw_radians, cutscene_radians,
                              follow_radians, view_yaw_radians, blend_radians, fly_radians, fly_yaw_radians,
                              mode1_radians}) {
            write_f32(a, to_radians);
        }
        write_f32(pitch_degrees, 180.0f / std::numbers::pi_v<float>);
        write_f32(poi_degrees_a, 180.0f / std::numbers::pi_v<float>);
        write_f32(poi_degrees_b, 180.0f / std::numbers::pi_v<float>);
        write_f32(seconds_per_tick, 1.0f / 60.0f);
        write_f32(view_angle_ease, 0.5f);
        // The unqualified names are addresses in the game data, while the camera_planted name of
        // the same spelling is the value written there.
        for (game::vaddr a : {no_surface, no_surface_height, no_surface_lookat, no_override, stored_yaw_empty,
                              orbit_no_pitch}) {
            write_f32(a, camera_planted::no_surface);
        }
        write_f32(game::camera_data::no_floor_base, camera_planted::no_floor_base);
        write_f32(game::camera_data::jump_follow, camera_planted::jump_follow);
        write_f32(game::camera_data::sway_still, camera_planted::sway_still);
        write_f32(sway_moving, 0.04f);
        write_f32(sway_speed, 0.1f);
        // Limit and step are both one full turn, so a sway phase that passes the limit comes back
        // near zero: 6.30 becomes about 0.017.
        write_f32(sway_wrap_at, 6.2831855f);
        write_f32(sway_wrap_by, 6.2831855f);
        write_f32(sway_damping, 0.4f);
        write_f32(side_damping, 1.5f);
        write_f32(height_damping, 2.5f);  // the side's and the height's springs differ
        write_f32(probe_facing, 0.0f);
        write_f32(offset_height_share, 0.5f);
        write_f32(swing_step, 0.25f);
        write_f32(orbit_decay, 0.1f);
        write_f32(probe_hit_ease, 0.5f);
        write_f32(probe_miss_ease, 0.25f);
        // Each preset takes eight bytes, two floats in a row. Preset 2 lies at offset 16 and holds
        // 200, followed by 60 at offset 20.
        for (uint32_t p = 0; p < 4; p++) {
            write_f32(distance_presets + 8 * p, camera_planted::presets[p][0]);
            write_f32(distance_presets + 8 * p + 4, camera_planted::presets[p][1]);
        }
    }

    // Every routine of another subsystem the camera calls answers 0 and
    // records its call; a test gives one a body where it matters.
    void fake_neighbours() {
        // The list includes the aim view's step and exit, so tests of other camera code do not run
        // that view by accident. Its own tests call the step directly and enter the exit again.
        for (game::vaddr a :
             {game::fn::camera_aim_step.address, game::fn::camera_aim_toggle.address, game::fn::camera_underwater_mode_update.address, game::fn::camera_kind42_shot.address,
              game::fn::camera_kind_script_update.address, game::fn::camera_input_filter.address,
              game::fn::camera_aim_view_step.address, game::fn::camera_aim_view_exit.address,
              game::fn::func_15128CB0.address, game::fn::camera_occlusion_update.address,
              game::fn::camera_mode_400000_stub.address,
              game::fn::camera_shake_stop.address, game::fn::camera_shake_update.address,
              game::fn::camera_rail_update.address, game::fn::camera_close_behind_view.address,
              game::fn::camera_shot_update.address, game::fn::camera_room_handler.address,
              game::fn::char_col_probe_sets.address, game::fn::func_1507C3E0.address,
              game::fn::char_joint_position.address, game::fn::vec3_rotate_y_about.address,
              game::fn::view_project_point.address, game::fn::camera_dir_to_target.address,
              game::fn::col_tri_height_at.address, game::fn::col_segment_test.address,
              game::fn::view_set_perspective.address, game::fn::col_probe_surfaces.address,
              game::fn::col_find_floor.address, game::fn::camera_water_hook_above.address,
              game::fn::camera_water_hook_under.address, game::fn::camera_water_hook_surface_quiet.address,
              game::fn::camera_water_hook_surface.address, game::fn::camera_water_hook_dive.address,
              game::fn::camera_water_hook_dive_b.address,
              game::fn::frontend_carousel_update.address}) {
            neighbours.fake(a, 0);
        }
        // Answers whether a slot has a character. It looks at present when called, so a test can
        // empty a slot after SetUp. The index is unsigned and checked first, so 4 and above, or a
        // negative number, answer 0 without reading past the array.
        neighbours.fake(game::fn::func_150859AC, [this](uint8_t*, recomp_context* c) {
            const uint32_t i = static_cast<uint32_t>(c->r4);
            c->r2 = i < 4 && present[i] ? 1 : 0;
        });
    }

    // n views, each camera following the character of its slot.
    void set_views(uint32_t n) {
        using namespace game;
        write_u32(camera_records, records);
        // Holds the highest index and not the count, so n must be at least 1; zero would wrap to
        // 0xFFFFFFFF. The upper limit is 4, the size of present.
        write_u32(last_view_index, n - 1);
        write_u32(viewports, viewport_array);
        write_u32(camera_data::pad_table, pad_pointers);
        write_u32(camera_data::command_rings, rings);
        write_u32(camera_view_matrices, matrices);
        write_u32(camera_view_matrices + 4, matrices + 0x100);
        for (uint32_t i = 0; i < n; i++) {
            const vaddr c = camera(i), ch = character(i), s = state(i);
            // A pad takes eight bytes and is reached through a table of pointers. The camera
            // record below gets the same address, so both ways lead to the same buttons.
            write_u32(pad_pointers + 4 * i, pads + 8 * i);
            write_f32(viewport_array + i * viewport_record::size + 0x84, 1.0f);
            store(rdram, c, cam::camera_index, i);
            store(rdram, c, cam::mode_flags, 1);
            store(rdram, c, cam::behaviour_flags, 0xE);
            // The links must agree in all directions: camera to character and state, character
            // back to camera and state. Changing one of them alone leaves a camera following a
            // character that names another.
            store(rdram, c, cam::followed, ch);
            store(rdram, c, cam::followed_state, s);
            store(rdram, c, cam::pad, pads + 8 * i);
            store(rdram, c, cam::time_step, 1.0f / 30.0f);
            store(rdram, c, cam::follow_distance, 300.0f);
            store(rdram, c, cam::held_distance, -1.0f);
            store(rdram, c, cam::held_height, -1.0f);
            // Matches the value planted for the game-data floats, so a new camera starts with no
            // surface and no override.
            store(rdram, c, cam::surface_height, camera_planted::no_surface);
            store(rdram, c, cam::surface_override, camera_planted::no_surface);
            store(rdram, c, cam::orbit_pitch_override, camera_planted::no_surface);
            store(rdram, ch, chr::class_word, 1);
            store(rdram, ch, chr::player_state, s);
            store(rdram, ch, chr::camera, c);
            // A ceiling of 10000 over a floor at 0 leaves open space, so the bounds do not get in
            // the way unless a test moves them.
            store(rdram, ch, chr::ceiling_y, 10000.0f);
            store(rdram, ch, chr::floor_y, 0.0f);
            store(rdram, ch, chr::life, 6);
            store(rdram, s, ps::aim_height, 100);
            store(rdram, s, ps::stored_yaw, camera_planted::no_surface);
            // Slots are marked but not cleared, so a later call with a smaller n leaves the higher
            // ones present.
            present[i] = true;
        }
        // Two ticks at the planted 1/60 second make 1/30 second, the same as the time step written
        // to each camera. Change them together to keep the clock consistent.
        write_u32(game::camera_data::frame_ticks, 2);
        write_f32(game::camera_data::frame_time, 1.0f);
        write_u32(game::camera_data::raw_frame_ticks, 2);
    }

    static game::vaddr camera(uint32_t i) { return records + i * cam::size; }
    static game::vaddr character(uint32_t i) { return game::character_of_slot(i); }
    static game::vaddr state(uint32_t i) { return states + 0x200 * i; }

    template <typename T>
    T get(game::vaddr record, game::RecordField<T> f) { return game::load(rdram, record, f); }
    // The value has its own template type, so a plain 2 can be stored in a byte, word or float
    // field; with a shared type the two arguments would conflict.
    template <typename T, typename V>
    void put(game::vaddr record, game::RecordField<T> f, V v) { game::store(rdram, record, f, v); }
    void put_vec(game::vaddr record, game::RecordField<float> f, float x, float y, float z) {
        put(record, f[0], x), put(record, f[1], y), put(record, f[2], z);
    }

    // Runs one of the camera's routines on a camera.
    gpr run(recomp_func_t* fn, game::vaddr c) { return call(fn, c); }

    RecordSnapshot snapshot(game::vaddr c) { return RecordSnapshot(rdram, c, cam::fields); }

    // Writes the raw button halfword and leaves the stick bytes behind it alone. Routines that
    // read the camera's own pressed_buttons need press() instead, as nothing here copies one to
    // the other.
    void hold(uint32_t view, uint16_t buttons) { write_u16(pads + 8 * view, buttons); }

    // The (kind, argument) commands waiting in a camera's ring, oldest
    // first, taken out through the ring's own reader.
    using Commands = std::vector<std::pair<uint32_t, uint32_t>>;
    // Empties the ring, so a second call returns nothing until new commands arrive. The loop
    // relies on camera_next_command moving the ring forward, and each slot is two words: the kind,
    // then its argument at offset 4.
    Commands take_commands(game::vaddr c) {
        Commands out;
        while (call(game::camera_queue_empty, c) == 0) {
            const game::vaddr slot = static_cast<game::vaddr>(call(game::camera_next_command, c));
            out.emplace_back(read_u32(slot), read_u32(slot + 4));
        }
        return out;
    }
    void press(game::vaddr c, uint16_t buttons) { put(c, cam::pressed_buttons, buttons); }

    // Argument word n of the last call to a neighbour, where its declaration
    // puts it (a word it does not take throws).
    uint32_t last_arg(game::vaddr vram, uint32_t n) {
        // Counting starts at 0, so n + 1 words are asked for to reach word n. With no recorded
        // call the test is marked as failed and 0 is returned, which avoids taking the last
        // element of an empty list.
        const auto calls = neighbours.calls_to(vram);
        EXPECT_FALSE(calls.empty());
        if (calls.empty()) return 0;
        return declared_words(calls.back(), n + 1)[n];
    }
    template <game::vaddr A, typename S>
    uint32_t last_arg(const game::Routine<A, S>&, uint32_t n) {
        // The address is part of the routine's type, so the object itself is not read.
        return last_arg(A, n);
    }

    bool present[4] = {};
};

} // namespace test
