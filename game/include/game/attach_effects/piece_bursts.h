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
RECOMP_FUNC void particle_burst_dir(uint8_t* rdram, recomp_context* ctx);
// (ParticleBurstRangesEx, ids, scales, n, sp: payload or 0, payload size,
// variant byte, countdown switch, draw handler, collision block or 0, start
// offset f32, large switch, 0x100000 switch, tag, group): each sprite at most once.
RECOMP_FUNC void particle_burst_sprite_list(uint8_t* rdram, recomp_context* ctx);
// (SurfaceParticleSpray, ids, scales, n, sp: tag, group).
RECOMP_FUNC void surface_particle_spray(uint8_t* rdram, recomp_context* ctx);

// Ring and pulse particles: (position, lifetime f32, growth f32, start alpha
// f32, sp: height f32, tag, group) and (position, lifetime, peak size, peak
// alpha, sp: tag, group) -> particle or 0; the ring's motion handler
// (particle) -> 1 alive, 0 ended.
RECOMP_FUNC void particle_ring_spawn(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_particle_motion(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void pulse_particle_spawn(uint8_t* rdram, recomp_context* ctx);

// Lit model chunks: (SurfaceChunkBurst or RingChunkBurst, tag, group) and
// (RingPieceBurst, tag), the last always in group 1.
RECOMP_FUNC void surface_chunk_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_burst_sin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ring_piece_burst(uint8_t* rdram, recomp_context* ctx);

// Lit pieces: (LitPieceBurst, tag, group); (descriptor, extra tail bytes,
// LitPieceState, FloorContact or 0, tag, sp: group) -> piece or 0.
RECOMP_FUNC void lit_piece_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void lit_piece_spawn(uint8_t* rdram, recomp_context* ctx);
// (LitPairBurst, variant switch, tag, group): lit display-list effects.
RECOMP_FUNC void lit_pair_burst_random(uint8_t* rdram, recomp_context* ctx);
// (ModelPieceBurst, tag, group): animated model pieces.
RECOMP_FUNC void func_15152520(uint8_t* rdram, recomp_context* ctx);

// Sprites: (SurfaceSpriteBurst, tag, group); (SpritePieceBurst, tag, group);
// the colour picker (four bytes out).
RECOMP_FUNC void surface_sprite_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprite_piece_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void random_color_of_five(uint8_t* rdram, recomp_context* ctx);

// Templated effects, streaks, template objects: (RingEffectBurst, template
// byte +0x66, tag, group); (EffectSprayRanges, tag, group); (StreakBurst,
// tag); (Template56Burst, tag, group).
RECOMP_FUNC void ring_effect_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void effect_spray_ranges(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void class83_effect_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void template56_ring(uint8_t* rdram, recomp_context* ctx);

// (SplatBurst, tag, group): marks where rays from a point meet geometry.
RECOMP_FUNC void splat_below_point(uint8_t* rdram, recomp_context* ctx);

// Ground sprites: (x, y, z, radius, count, size base, size spread, scale
// base, scale spread, life base, life spread, expiry kind); (position, tag,
// group) twice; (position, FloorContact, tag, group) for the whole impact.
RECOMP_FUNC void ground_sprite_ring(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_ground_sprites(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void ground_sprite_scatter(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void complex_burst_effect(uint8_t* rdram, recomp_context* ctx);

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
