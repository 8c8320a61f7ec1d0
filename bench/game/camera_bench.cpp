// The camera's frame pass for four views in follow mode, each following a
// moving character, with the collision probes and the camera steps of other
// subsystems answered by empty stand-ins (goal: under 100 us a frame). The
// reference is the view build alone for the same four cameras.
#include <benchmark/benchmark.h>

#include <numbers>

#include "game/attach_effects/water_effects.h"
#include "game/camera/camera.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/characters/player_stats.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/frame.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/collision_probe.h"
#include "game/player/player_state.h"
#include "game/scripting/camera_commands.h"
#include "game/scripting/level_object_commands.h"
#include "game/sections.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_maths.h"

namespace {

using game::vaddr;
namespace cam = game::camera_record;
namespace chr = game::character_record;

void answer_zero(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
void answer_one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }

// Four cameras, each tied to the character slot of the same index. The fake records sit at fixed
// addresses outside any heap, so growing one area means checking where the next begins: four
// states of 0x200 bytes end at 0x80210800, below the pads at 0x80211000.
class Cameras : public bench::GameConsole {
public:
    static constexpr uint32_t views = 4;
    static constexpr vaddr records = 0x80200000, states = 0x80210000, pads = 0x80211000, pad_pointers = 0x80211100;
    static constexpr vaddr rings = 0x80212000, viewport_array = 0x80213000, matrices = 0x80214000;

    Cameras() {
        using namespace game;
        register_game_routines();
        for (vaddr a : {game::fn::camera_aim_step.address, game::fn::camera_aim_toggle.address,
                        game::fn::camera_underwater_mode_update.address, game::fn::camera_kind42_shot.address,
                        game::fn::camera_kind_script_update.address, game::fn::camera_input_filter.address,
                        game::fn::camera_aim_view_step.address, game::fn::camera_aim_view_exit.address,
                        game::fn::func_15128CB0.address, game::fn::camera_occlusion_update.address,
                        game::fn::camera_recoil_advance.address, game::fn::camera_mode_400000_stub.address,
                        game::fn::camera_shake_update.address, game::fn::camera_rail_update.address,
                        game::fn::camera_close_behind_view.address, game::fn::camera_shot_update.address,
                        game::fn::camera_room_handler.address, game::fn::char_col_probe_sets.address,
                        game::fn::vec3_rotate_y_about.address, game::fn::camera_dir_to_target.address,
                        game::fn::col_tri_height_at.address, game::fn::col_segment_test.address,
                        game::fn::view_set_perspective.address, game::fn::col_probe_surfaces.address,
                        game::fn::col_find_floor.address, game::fn::camera_water_hook_above.address,
                        game::fn::camera_water_hook_under.address, game::fn::camera_water_hook_surface_quiet.address,
                        game::fn::camera_water_hook_surface.address, game::fn::camera_water_hook_dive.address,
                        game::fn::camera_water_hook_dive_b.address}) {
            recomp::overlays::add_loaded_function(a, answer_zero);
        }
        // This one needs an answer other than zero, so it is kept out of the list above.
        recomp::overlays::add_loaded_function(game::fn::func_150859AC.address, answer_one);
        // The maths have to be in place before plant, which already runs a game routine for each
        // camera.
        test::plant_game_maths(rdram);
        plant();
    }

    // Each frame every character steps along its own direction.
    void move_characters(uint32_t frame) {
        // All four move along pos[0] and differ in speed: at frame 199 the second character stands
        // at 3 * 199 * 2 = 1194, and at frame 200 it jumps back to 0. The wrap keeps coordinates
        // bounded however many iterations run.
        for (uint32_t i = 0; i < views; i++) {
            const vaddr ch = game::character_of_slot(i);
            game::store(rdram, ch, chr::pos[0], 3.0f * static_cast<float>(frame % 200) * static_cast<float>(i + 1));
            // Three degrees a frame, a full turn in 120 frames, with the characters a quarter turn
            // apart. The fourth at frame 100 faces (300 + 270) % 360 = 210.
            game::store(rdram, ch, chr::facing, static_cast<float>((frame * 3 + 90 * i) % 360));
        }
    }

private:
    void plant() {
        using namespace game;
        using namespace camera_data;
        const float to_radians = std::numbers::pi_v<float> / 180.0f;
        // These constants live in the game's data, which is not loaded here. Left at zero, each
        // would turn any angle it multiplies into 0.
        for (vaddr a : {behind_radians, pivot_radians, reset_radians, slow_radians, pitch_radians, yaw_radians,
                        view_yaw_radians, follow_radians, mode1_radians}) {
            write_f32(rdram, a, to_radians);
        }
        write_f32(rdram, pitch_degrees, 180.0f / std::numbers::pi_v<float>);
        // Goes with the two ticks a frame set below: a frame lasts 2 / 60 of a second.
        write_f32(rdram, seconds_per_tick, 1.0f / 60.0f);
        write_f32(rdram, view_angle_ease, 0.5f);
        // The same -32000 is stored as each record's surface height and override below, so that
        // the cameras start with no surface. The values have to change together.
        write_f32(rdram, no_surface, -32000.0f);
        write_f32(rdram, no_surface_height, -32000.0f);
        // The entry for preset 3, which each camera selects below: at two floats a preset it
        // starts at 3 * 8 = 24. Choosing another preset means filling another pair.
        write_f32(rdram, distance_presets + 24, 300.0f);
        write_f32(rdram, distance_presets + 28, 80.0f);
        write_u32(rdram, camera_records, records);
        // An index, not a count: 3 for four views.
        write_u32(rdram, last_view_index, views - 1);
        write_u32(rdram, viewports, viewport_array);
        write_u32(rdram, pad_table, pad_pointers);
        write_u32(rdram, command_rings, rings);
        // Two matrix sets 0x100 bytes apart, which is room for four matrices of 64 bytes in each.
        write_u32(rdram, camera_view_matrices, matrices);
        write_u32(rdram, camera_view_matrices + 4, matrices + 0x100);
        write_u32(rdram, raw_frame_ticks, 2);
        write_u32(rdram, frame_ticks, 2);
        write_f32(rdram, frame_time, 1.0f);
        for (uint32_t i = 0; i < views; i++) {
            // The camera, its character and the state refer to one another, so the same three
            // addresses are used for every link below. A mismatch would have a camera follow one
            // character while reading another's state.
            const vaddr c = records + i * cam::size, ch = character_of_slot(i), s = states + 0x200 * i;
            write_u32(rdram, pad_pointers + 4 * i, pads + 8 * i);
            write_f32(rdram, viewport_array + i * viewport_record::size + 0x84, 1.0f);
            store(rdram, c, cam::camera_index, i);
            store(rdram, c, cam::mode_flags, 1);
            store(rdram, c, cam::behaviour_flags, 0xE);
            store(rdram, c, cam::followed, ch);
            store(rdram, c, cam::followed_state, s);
            store(rdram, c, cam::reset_count, 1);
            store(rdram, c, cam::distance_preset, 3);
            store(rdram, c, cam::view_profile, 1);
            store(rdram, c, cam::surface_height, -32000.0f);
            store(rdram, c, cam::surface_override, -32000.0f);
            store(rdram, ch, chr::class_word, 1);
            store(rdram, ch, chr::player_state, s);
            store(rdram, ch, chr::camera, c);
            store(rdram, ch, chr::ceiling_y, 10000.0f);
            store(rdram, s, player_state::aim_height, 100);
            // Runs game code on the record just filled, so it comes after the preset number and
            // the links, and after the preset table above.
            call(rdram, &ctx, camera_apply_distance_preset, c);
        }
    }
};

void BM_CamerasUpdate(benchmark::State& state) {
    // Built once, outside the timing. The records carry over from frame to frame, so the cameras
    // keep following from where they were.
    Cameras cameras;
    uint32_t frame = 0;
    for (auto _ : state) {
        cameras.move_characters(frame++);
        game::call(cameras.rdram, &cameras.ctx, game::cameras_update_all);
    }
}
BENCHMARK(BM_CamerasUpdate);

void BM_CamerasUpdateReference(benchmark::State& state) {
    Cameras cameras;
    uint32_t frame = 0;
    for (auto _ : state) {
        cameras.move_characters(frame++);
        // Calls the view build directly for each record, with the same movement in the loop as
        // above; the difference between the two results is the rest of the pass.
        for (uint32_t i = 0; i < Cameras::views; i++) {
            game::call(cameras.rdram, &cameras.ctx, game::camera_compute_view, Cameras::records + i * cam::size);
        }
    }
}
BENCHMARK(BM_CamerasUpdateReference);

} // namespace
