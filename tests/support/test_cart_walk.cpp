// The game data the player's walk and jump read on the test cartridge: the
// angle conversions the heading and its direction go through, the speed
// update's factors, the gravity's sub-steps and the water heights that mean
// "no water", and the follow camera's time step and its yaw's degrees to
// radians.
#include <numbers>

#include "game/camera/camera.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "support/collision_world.h"
#include "support/test_cartridge.h"

namespace test {

void plant_walk_constants(uint8_t* rdram) {
    namespace td = game::turning_data;
    namespace pd = game::player_control_data;
    namespace md = game::motion_data;
    constexpr float pi = std::numbers::pi_v<float>;
    // Without them every heading is 0x4000 whatever the stick and the
    // camera, and every direction +x.
    game::write_f32(rdram, td::radians_per_degree, pi / 180);
    game::write_f32(rdram, td::radians_per_unit, pi / 32768);
    game::write_f32(rdram, td::units_per_radian, 32768 / pi);
    // The speed update's brakes in water, in the air and after a landing,
    // and its rise near the target speed: as on dry, level ground. At zero
    // the speed would stop one step short of the stick's.
    for (const game::vaddr a : {td::water_brake, td::override_brake, td::airborne_brake, td::landing_brake,
                                td::near_target_accel}) {
        game::write_f32(rdram, a, test_cart::walk_speed_factor);
    }
    // Gravity in the air: sub-steps of half a frame, each moving the height
    // by half the vertical speed per frame, as on the floor (where a frame
    // moves it by v x 0.5). At zero a jump would never leave the floor.
    game::write_f32(rdram, md::gravity_substep, test_cart::gravity_substep);
    game::write_f32(rdram, md::gravity_height_first, test_cart::gravity_height);
    game::write_f32(rdram, md::gravity_height_rest, test_cart::gravity_height);
    // A jump whose A is let go early falls back at twice the jump's own
    // gravity (4). At zero it would rise for ever.
    game::write_f32(rdram, game::jump_data::release_gravity, 8.0f);
    // The water height that means none is the collision's "nothing found".
    for (const game::vaddr a : {pd::entry_no_water, pd::big_fall_no_water, pd::walk_no_water, game::swim_data::no_water,
                                game::swim_data::ladder_no_water, game::jump_data::no_water, md::no_water,
                                pd::ledge_no_floor, pd::no_floor}) {
        game::write_f32(rdram, a, col_constants::no_floor);
    }
    game::write_f32(rdram, pd::bottomless_floor, 2 * col_constants::no_floor);
    game::write_f32(rdram, pd::entry_fall_factor, 0.5f);
    // The camera's springs step by the frame's ticks times this: at zero the
    // eye never moves towards its distance behind the player, and the walk
    // leaves it where it started.
    namespace cd = game::camera_data;
    game::write_f32(rdram, cd::seconds_per_tick, 1.0f / 60);
    // The follow camera's yaw in radians, as each mode step and the
    // placement convert it; at zero the eye stays at +z of the look-at
    // whatever the yaw.
    for (const game::vaddr a : {cd::behind_auto_radians, cd::behind_radians, cd::track_radians, cd::poi_radians,
                                cd::pivot_radians, cd::swing_radians, cd::reset_radians, cd::slow_radians,
                                cd::front_radians}) {
        game::write_f32(rdram, a, pi / 180);
    }
    game::write_f32(rdram, game::swim_data::pitch_rate_max, 10.0f);
    game::write_f32(rdram, game::swim_data::pitch_rate_min, -10.0f);
}

} // namespace test
