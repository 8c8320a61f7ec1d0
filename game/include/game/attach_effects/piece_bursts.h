#pragma once
// Bursts of single pieces: particles with sprite lists, ring and pulse
// particles, lit chunks and lit pieces, model pieces, sprites, templated
// effects, streaks and template objects, surface marks and ground sprites.
// Every property is drawn from the (minimum, range) fields of the caller's
// descriptor, one draw at a time in the order the game makes them.
#include "game/kit.h"

namespace game {

// Particles with sprite lists.
// (ParticleSpriteBurst, AngleRange, tag, group).
GAME_ROUTINE(particle_burst_dir, 0x15150400, uint32_t(Ptr d, uint32_t angles, uint32_t tag, uint32_t group));
// (ParticleBurstRangesEx, ids, scales, n, sp: payload or 0, payload size,
// variant byte, countdown switch, draw handler, collision block or 0, start
// offset f32, large switch, 0x100000 switch, tag, group): each sprite at most once.
GAME_ROUTINE(particle_burst_sprite_list, 0x1515080C, void(Ptr d, Ptr ids, Ptr scales, uint32_t a3, uint32_t payload, uint32_t payload_size, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t collision, float w10, uint32_t w11, uint32_t w12, uint32_t tag, uint32_t group));
// (SurfaceParticleSpray, ids, scales, n, sp: tag, group).
GAME_ROUTINE(surface_particle_spray, 0x15151D6C, uint32_t(Ptr d, Ptr ids, Ptr scales, uint32_t n, uint32_t tag, uint32_t group));

// Ring and pulse particles: (position, lifetime f32, growth f32, start alpha
// f32, sp: height f32, tag, group) and (position, lifetime, peak size, peak
// alpha, sp: tag, group) -> particle or 0; the ring's motion handler
// (particle) -> 1 alive, 0 ended.
GAME_ROUTINE(particle_ring_spawn, 0x151541B8, uint32_t(uint32_t position, float a1, float a2, float a3, float w4, uint32_t tag, uint32_t group));
GAME_ROUTINE(ring_particle_motion, 0x1515452C, uint32_t(uint32_t a0));
GAME_ROUTINE(pulse_particle_spawn, 0x15154884, uint32_t(uint32_t position, float a1, float a2, float a3, uint32_t tag, uint32_t group));

// Lit model chunks: (SurfaceChunkBurst or RingChunkBurst, tag, group) and
// (RingPieceBurst, tag), the last always in group 1.
GAME_ROUTINE(surface_chunk_burst, 0x15151670, uint32_t(uint32_t d, uint32_t tag, uint32_t group));
GAME_ROUTINE(ring_burst_sin, 0x15151A38, uint32_t(uint32_t d, uint32_t tag, uint32_t group));
GAME_ROUTINE(ring_piece_burst, 0x15152F70, uint32_t(Ptr d, uint32_t tag));

// Lit pieces: (LitPieceBurst, tag, group); (descriptor, extra tail bytes,
// LitPieceState, FloorContact or 0, tag, sp: group) -> piece or 0.
GAME_ROUTINE(lit_piece_burst, 0x15152B38, uint32_t(Ptr d, uint32_t tag, uint32_t group));
GAME_ROUTINE(lit_piece_spawn, 0x1515C2F0, uint32_t(Out desc, uint32_t extra, uint32_t params, PtrOrNull contact, uint32_t tag, uint32_t group));
// (LitPairBurst, variant switch, tag, group): lit display-list effects.
GAME_ROUTINE(lit_pair_burst_random, 0x15150F90, uint32_t(Ptr d, uint32_t variant, uint32_t tag, uint32_t group));
// (ModelPieceBurst, tag, group): animated model pieces.
GAME_ROUTINE(func_15152520, 0x15152520, uint32_t(Ptr d, uint32_t tag, uint32_t group));

// Sprites: (SurfaceSpriteBurst, tag, group); (SpritePieceBurst, tag, group);
// the colour picker (four bytes out).
GAME_ROUTINE(surface_sprite_burst, 0x151511FC, uint32_t(Ptr d, uint32_t tag, uint32_t group));
GAME_ROUTINE(sprite_piece_burst, 0x15152874, uint32_t(Ptr d, uint32_t tag, uint32_t group));
GAME_ROUTINE(random_color_of_five, 0x15152ABC, uint32_t(Out out));

// Templated effects, streaks, template objects: (RingEffectBurst, template
// byte +0x66, tag, group); (EffectSprayRanges, tag, group); (StreakBurst,
// tag); (Template56Burst, tag, group).
GAME_ROUTINE(ring_effect_burst, 0x15153634, uint32_t(Ptr d, uint32_t byte_66, uint32_t tag, uint32_t group));
GAME_ROUTINE(effect_spray_ranges, 0x15154684, uint32_t(Ptr d, uint32_t tag, uint32_t group));
GAME_ROUTINE(class83_effect_burst, 0x151539B4, uint32_t(Ptr d, uint32_t tag));
GAME_ROUTINE(template56_ring, 0x15153298, uint32_t(Ptr d, uint32_t tag, uint32_t group));

// (SplatBurst, tag, group): marks where rays from a point meet geometry.
GAME_ROUTINE(splat_below_point, 0x15150D1C, uint32_t(Ptr d, uint32_t tag, uint32_t group));

// Ground sprites: (x, y, z, radius, count, size base, size spread, scale
// base, scale spread, life base, life spread, expiry kind); (position, tag,
// group) twice; (position, FloorContact, tag, group) for the whole impact.
GAME_ROUTINE(ground_sprite_ring, 0x1514AB5C, void(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t w4, float w5, float w6, float w7, float w8, uint32_t w9, uint32_t w10, uint32_t w11));
GAME_ROUTINE(player_ground_sprites, 0x1514AD9C, uint32_t(Ptr position, uint32_t tag, uint32_t group));
GAME_ROUTINE(ground_sprite_scatter, 0x1514B034, void(Ptr position, uint32_t tag, uint32_t group));
GAME_ROUTINE(complex_burst_effect, 0x1514B364, uint32_t(Ptr position, uint32_t contact, uint32_t tag, uint32_t group));

// Game data the bursts read.
namespace piece_burst_data {
inline constexpr vaddr sprite_list_rebound = 0x800A5FF8;  // float: template +0x04 of the sprite-list particles
inline constexpr vaddr five_colours = 0x800A5FE0;         // five colours of three bytes
inline constexpr vaddr colour_pickers = 0x8008AC60;       // routine words: (four bytes out)
inline constexpr uint32_t colour_picker_count = 1;        // entries the table holds
inline constexpr vaddr ring_spins = 0x800A6004;           // six floats: ranges and minimums of the ring spins
inline constexpr vaddr pulse_constants = 0x800A601C;      // phase constant, then four spin floats
} // namespace piece_burst_data

} // namespace game
