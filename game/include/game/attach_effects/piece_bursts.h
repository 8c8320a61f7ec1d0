#pragma once
// Bursts of single pieces: particles with sprite lists, ring and pulse
// particles, lit chunks and lit pieces, model pieces, sprites, templated
// effects, streaks and template objects, surface marks and ground sprites.
// Every property is drawn from the (minimum, range) fields of the caller's
// descriptor, one draw at a time in the order the game makes them.
#include "game/behaviours/common/lit_objects.h"
#include "game/hud/floor_contact.h"
#include "game/kit.h"

namespace game {

// Particles with sprite lists: a ParticleSpriteBurst with an AngleRange; a
// ParticleBurstRangesEx using each sprite at most once; a SurfaceParticleSpray.
GAME_ROUTINE(particle_burst_dir, 0x15150400, void(Ptr burst, Ptr angles, uint8_t tag, uint32_t group));
GAME_ROUTINE(particle_burst_sprite_list, 0x1515080C, void(Ptr ranges, Ptr ids, Ptr scales, int32_t n, PtrOrNull payload, uint32_t payload_size, uint8_t variant, uint8_t countdown, int8_t draw_handler, PtrOrNull collision, float start_offset, uint8_t large, uint8_t switch_100000, uint8_t tag, uint32_t group));
GAME_ROUTINE(surface_particle_spray, 0x15151D6C, void(Ptr spray, Ptr ids, Ptr scales, uint32_t n, uint8_t tag, uint32_t group));

// Ring and pulse particles (height 0.0: a free tumbling ring); the ring's
// motion handler -> 1 alive, 0 ended.
GAME_ROUTINE(particle_ring_spawn, 0x151541B8, PtrOrNull(Ptr position, float lifetime, float growth, float alpha, float height, uint8_t tag, uint32_t group));
GAME_ROUTINE(ring_particle_motion, 0x1515452C, uint32_t(Out particle));
GAME_ROUTINE(pulse_particle_spawn, 0x15154884, PtrOrNull(Ptr position, float lifetime, float peak_size, float peak_alpha, uint8_t tag, uint32_t group));

// Lit model chunks: a SurfaceChunkBurst, a RingChunkBurst and a
// RingPieceBurst, the last always in group 1.
GAME_ROUTINE(surface_chunk_burst, 0x15151670, void(Ptr burst, uint8_t tag, uint32_t group));
GAME_ROUTINE(ring_burst_sin, 0x15151A38, void(Ptr burst, uint8_t tag, uint32_t group));
GAME_ROUTINE(ring_piece_burst, 0x15152F70, void(Ptr burst, uint8_t tag));

// Lit pieces: a LitPieceBurst; one piece from a descriptor, extra tail bytes
// and a LitPieceState.
GAME_ROUTINE(lit_piece_burst, 0x15152B38, void(Ptr burst, uint8_t tag, uint32_t group));
GAME_ROUTINE(lit_piece_spawn, 0x1515C2F0, PtrOrNull(OutTo<lit_object_desc::record> descriptor, uint32_t extra, Ptr params, PtrOrNull contact, uint8_t tag, uint32_t group));
// Lit display-list effects from a LitPairBurst.
GAME_ROUTINE(lit_pair_burst_random, 0x15150F90, void(Ptr burst, uint8_t variant, uint8_t tag, uint32_t group));
// Animated model pieces from a ModelPieceBurst.
GAME_ROUTINE(func_15152520, 0x15152520, void(Ptr burst, uint8_t tag, uint32_t group));

// Sprites: a SurfaceSpriteBurst, a SpritePieceBurst; the colour picker (four
// bytes).
GAME_ROUTINE(surface_sprite_burst, 0x151511FC, void(Ptr burst, uint8_t tag, uint32_t group));
GAME_ROUTINE(sprite_piece_burst, 0x15152874, void(Ptr burst, uint8_t tag, uint8_t group));
GAME_ROUTINE(random_color_of_five, 0x15152ABC, void(Out colour));

// Templated effects, streaks, template objects: a RingEffectBurst (the
// template's byte +0x66 given), EffectSprayRanges, a StreakBurst, a
// Template56Burst.
GAME_ROUTINE(ring_effect_burst, 0x15153634, void(Ptr burst, uint8_t template_byte, uint8_t tag, uint32_t group));
GAME_ROUTINE(effect_spray_ranges, 0x15154684, void(Ptr ranges, uint8_t tag, uint32_t group));
GAME_ROUTINE(class83_effect_burst, 0x151539B4, void(Ptr burst, uint8_t tag));
GAME_ROUTINE(template56_ring, 0x15153298, void(Ptr burst, uint8_t tag, uint32_t group));

// Marks where rays from the point of a SplatBurst meet geometry.
GAME_ROUTINE(splat_below_point, 0x15150D1C, void(Ptr burst, uint8_t tag, uint32_t group));

// Ground sprites: a ring, one at a position, a scatter, and the whole impact.
GAME_ROUTINE(ground_sprite_ring, 0x1514AB5C, void(FloatReg x, FloatReg y, float z, float radius, int16_t count, float size_base, float size_spread, float scale_base, float scale_spread, int16_t life_base, int16_t life_spread, uint8_t expiry));
GAME_ROUTINE(player_ground_sprites, 0x1514AD9C, void(Ptr position, uint8_t tag, int32_t group));
GAME_ROUTINE(ground_sprite_scatter, 0x1514B034, void(Ptr position, uint8_t tag, int32_t group));
GAME_ROUTINE(complex_burst_effect, 0x1514B364, void(Ptr position, OutTo<floor_contact::record> contact, uint8_t tag, int32_t group));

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
