/*
 * Gathers the block's death, burst, ring and particle-contact routines into one table that pairs
 * each function with an address, and exports it for use elsewhere. It holds no behaviour of its
 * own.
 */
#include "game/behaviours/block1/death_effects.h"
#include "game/tables.h"

namespace game {

namespace {
// Rows ascend by address within each commented group, but not across the table: the first group
// ends at 0x150BFFE0 and the second starts at 0x150B5950. Code that needs sorted addresses cannot
// rely on this order. Where the last number is not zero it fits a length in bytes: 0x150AE790 plus
// 1036 (0x40C) is 0x150AEB9C, the address of the next row. A zero there gives no length to work
// with.
const GameFunction functions[] = {
    // Death effects of character types and the bursts they share.
    GAME_FUNC(joint_chunk_burst_expire, 0x150AE790, 1036),
    GAME_FUNC(type_death_handler, 0x150AEB9C, 304),
    GAME_FUNC(chunk_burst_sin, 0x150AEEB0, 784),
    GAME_FUNC(type_death_ring_particles, 0x150B0348, 708),
    GAME_FUNC(char_death_spray_burst, 0x150B06B0, 0),
    GAME_FUNC(type_spawn_flash_ring, 0x150B2494, 0),
    GAME_FUNC(type_death_joint_burst, 0x150B7B40, 1936),
    GAME_FUNC(lit_piece_sphere_burst, 0x150B82D0, 0),
    GAME_FUNC(death_bounds_flash, 0x150B85C0, 476),
    GAME_FUNC(char_shed_particle, 0x150BB760, 1020),
    GAME_FUNC(type_death_shatter, 0x150BBB5C, 2348),
    GAME_FUNC(type_death_shatter_b, 0x150BC488, 1844),
    GAME_FUNC(type_shatter_chip, 0x150BCBBC, 1020),
    GAME_FUNC(char_joint_line_spawns, 0x150BD740, 0),
    GAME_FUNC(type_death_debris_ring, 0x150BFFE0, 508),
    // Lit piece bursts.
    GAME_FUNC(char_lit_burst_update, 0x150B5950, 236),
    GAME_FUNC(lit_piece_burst_small, 0x150B5A3C, 508),
    GAME_FUNC(char_lit_piece_burst, 0x150B5C38, 508),
    GAME_FUNC(burst_flash_effect, 0x150B5E34, 460),
    GAME_FUNC(burst_light, 0x150B6000, 224),
    GAME_FUNC(char_burst_joint_point, 0x150B60E0, 48),
    GAME_FUNC(shot_impact_flash, 0x150B6754, 140),
    // Ring-spawn callbacks and the character rings.
    GAME_FUNC(ring_cb_class83_spark, 0x150B2570, 0),
    GAME_FUNC(ring_cb_particle_fling, 0x150B2EB4, 724),
    GAME_FUNC(ring_cb_particle_tuned, 0x150B3188, 1316),
    GAME_FUNC(char_joint_ring_burst, 0x150B3AB0, 348),
    GAME_FUNC(ring_cb_class83_pair, 0x150B3C0C, 452),
    GAME_FUNC(ring_cb_glow_puff, 0x150B879C, 580),
    GAME_FUNC(ring_cb_templated_spark, 0x150BAFEC, 0),
    GAME_FUNC(ring_cb_particle_spark, 0x150BB498, 616),
    GAME_FUNC(ring_cb_lit_streak, 0x150BD954, 488),
    GAME_FUNC(char_joint_sparkle, 0x150C1260, 1024),
    GAME_FUNC(ring_cb_lit_chunk, 0x150C16C0, 696),
    GAME_FUNC(ring_cb_tmpl56_splash, 0x150C1E34, 300),
    GAME_FUNC(ring_cb_chunk_ring, 0x150C2558, 424),
    GAME_FUNC(ring_cb_directed_burst, 0x150C2700, 260),
    // Small table entries.
    GAME_FUNC(lit_chunk_fade_cap_x8, 0x150BDB3C, 52),
    GAME_FUNC(type33_pose_entries, 0x150BE438, 92),
    GAME_FUNC(empty_table_entry, 0x150BEF70, 12),
    GAME_FUNC(lit_chunk_fade_by_life, 0x150C1978, 72),
    GAME_FUNC(handler_return_7, 0x150C1A2C, 20),
    GAME_FUNC(lit_chunk_fade_by_life_b, 0x150C251C, 60),
    // Particle contact handlers and bursts.
    GAME_FUNC(particle_floor_settle_bounce, 0x150B36AC, 224),
    GAME_FUNC(particle_floor_hit_splash, 0x150B89E0, 0),
    GAME_FUNC(particle_wall_splat, 0x150B8F44, 1564),
    GAME_FUNC(particle_player_kick_update, 0x150B963C, 0),
    GAME_FUNC(particle_floor_hit_bounce, 0x150BCFB8, 0),
    GAME_FUNC(particle_floor_hit_ring_burst, 0x150C01DC, 740),
    GAME_FUNC(particle_burst_dir_wrap, 0x150C04C0, 392),
    GAME_FUNC(particle_floor_hit_shatter, 0x150C0648, 872),
    GAME_FUNC(impact_spray_effect, 0x150C2898, 344),
};
} // namespace

// The array has internal linkage, so its plain name can be repeated in other source files; this
// distinctly named object is what they link to. The extern is needed because a const here would
// otherwise be local as well.
extern const FunctionTable block1_effect_functions = functions;

} // namespace game
