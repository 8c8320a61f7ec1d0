#pragma once
// What the emitters share: the followed character's state, the emission
// rule along the path a point travelled, and the per-kind routine tables.
#include "game/characters/character_record.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "effect_kit.h"

namespace game::emitter_kit {

using effect_kit::V3;

// The record is empty, or holds another character than the one followed.
inline bool character_gone(uint8_t* rdram, vaddr character, uint8_t id) {
    return load(rdram, character, character_record::class_word) == 0 ||
           load(rdram, character, character_record::id) != id;
}
// No joint matrices yet, or no pose (low four bits of the idle byte all set).
inline bool pose_missing(uint8_t* rdram, vaddr character) {
    return load(rdram, character, character_record::joints) == 0 ||
           (load(rdram, character, character_record::idle_bits) & 0xF) == 0xF;
}
inline vaddr joint_matrix(uint8_t* rdram, vaddr character, uint8_t joint) {
    return load(rdram, character, character_record::joints) + 64u * joint;
}

inline float frame_time(uint8_t* rdram) { return read_f32(rdram, character_frame::frame_time); }
inline int32_t frame_ticks(uint8_t* rdram) { return read_s32(rdram, character_frame::frame_ticks); }

// The accumulator after this update's share: a base rate plus a rate per
// distance travelled, at most 7.
inline float accumulate(uint8_t* rdram, float accumulator, float inverse_width, float distance, float rate) {
    const float sum = accumulator + (inverse_width * distance + 1.0f) * frame_time(rdram) * rate;
    return sum > 7.0f ? 7.0f : sum;
}

// While the accumulator exceeds 1: one piece at a random point of the path
// from `point` back along `back`, jittered by ±spread per axis, through the
// emit routine (x, y, z, dx, dy, dz, emitter) when there is one. The
// position along the path is drawn even without a routine. Returns what is
// left of the accumulator.
float emit_along_path(uint8_t* rdram, recomp_context* ctx, float accumulator, vaddr routine, V3 point, V3 back,
                      float spread, vaddr emitter);

// Runs entry `kind` of a per-kind routine table (kind 0 for kinds past the
// table) with the registers as they are.
void run_kind_routine(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t kind, uint32_t kinds);

// The index's routine of a table when the index is not -1; 0 otherwise.
inline vaddr routine_at(uint8_t* rdram, vaddr table, int8_t index) {
    return index < 0 ? 0 : read_u32(rdram, table + 4u * static_cast<uint32_t>(index));
}

} // namespace game::emitter_kit
