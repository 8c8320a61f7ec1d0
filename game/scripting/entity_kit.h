#pragma once
// What the level entity routines share: the entity table's records and
// sets, 64-bit set bits made and read through the console library's shift
// routines, the point object a query builds on its stack, and the addresses
// of the neighbours they call.
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/entity_volumes.h"

namespace game::entity_kit {

namespace ent = level_entity;
namespace eg = entity_globals;

inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
// Camera eye and previous eye (3 floats each).
inline constexpr uint32_t camera_eye = 0x2F8;
inline constexpr uint32_t camera_prev_eye = 0x304;

inline uint32_t entity_count(uint8_t* rdram) { return read_u32(rdram, eg::count); }
inline vaddr entity_at(uint8_t* rdram, uint32_t i) { return read_u32(rdram, eg::table) + ent::size * i; }
inline uint32_t kind_of(uint8_t* rdram, vaddr e) { return read_u8(rdram, e + ent::kind_shape) >> 2; }
inline uint32_t shape_of(uint8_t* rdram, vaddr e) { return read_u8(rdram, e + ent::kind_shape) & 3; }
inline vaddr character_at(uint32_t slot) { return character_records + character_record::size * slot; }
inline uint32_t slot_of(vaddr character) { return (character - character_records) / character_record::size; }
inline vaddr camera_at(uint8_t* rdram, uint32_t c) { return read_u32(rdram, camera_records) + camera_record::size * c; }
// The word of a set that holds entity id.
inline vaddr set_word(vaddr set, uint32_t id) { return set + 8 * (id >> 6); }
inline vaddr mask_of(uint32_t slot) { return eg::player_masks + eg::set_bytes * slot; }

// Bits of the 64-bit set words, shifted by the console library's routines.
uint64_t bit64(uint8_t* rdram, recomp_context* ctx, uint32_t n);
uint64_t shift_right64(uint8_t* rdram, recomp_context* ctx, uint64_t value, uint32_t n);
inline bool has_bit64(uint8_t* rdram, recomp_context* ctx, uint64_t value, uint32_t n) {
    return (shift_right64(rdram, ctx, value, n) & 1) != 0;
}
// Whether entity id is in a set in console memory.
inline bool set_has(uint8_t* rdram, recomp_context* ctx, vaddr set, uint32_t id) {
    return has_bit64(rdram, ctx, read_u64(rdram, set_word(set, id)), id & 63);
}

// A point object on the caller's console stack: position and previous
// position, and the floor at the point's height.
class PointObject {
public:
    PointObject(uint8_t* rdram, recomp_context* ctx, const float pos[3], const float prev[3]);
    vaddr address() const { return frame_.at(0x20); }

private:
    StackFrame frame_;
};

// entity_volume_test(object, entity, pad) == 0.
bool inside(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr entity, bool pad);
// A camera's eye against an entity.
bool camera_inside(uint8_t* rdram, recomp_context* ctx, uint32_t camera, vaddr entity);

// The entry halves of the music zones that the trigger pass runs inline:
// kind 7 whenever a player is inside, kind 14 on entry.
void music_layers_enter(uint8_t* rdram, recomp_context* ctx, vaddr entity);
void music_change_enter(uint8_t* rdram, recomp_context* ctx, vaddr entity);

} // namespace game::entity_kit
