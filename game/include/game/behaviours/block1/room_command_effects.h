#pragma once
// The effects the room command tracks start: timed class-52 lights, the lit
// particle fired from a point of an entry towards its spawn position, the
// type-46 set-piece burst (chunk rings, a directed burst, two lines of
// ring-spawn callbacks) and the class-42 follower. None keeps state of its
// own: each builds its descriptors on the stack and hands them to the
// effect services. Every object made carries the command's tag byte.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// Game data the effects read (floats of the cartridge's read-only data).
namespace room_command_data {
inline constexpr vaddr lit_effect_size = 0x8009F7D8;  // float
inline constexpr vaddr lit_effect_spin = 0x800A5480;  // three floats
inline constexpr vaddr burst_floats = 0x800A0230;     // the set-piece burst's floats, to 0x800A026C
inline constexpr vaddr follower_floats = 0x800A0280;  // two floats of the class-42 block
inline constexpr uint32_t lit_payload = 0x170;        // the lit object riding on the particle, 0 none
inline constexpr vaddr pair_colours = 0x800A0340;     // four words: the effect's colour byte
inline constexpr vaddr pair_spreads = 0x800A03AC;     // two floats of the effect's tail
inline constexpr vaddr pair_payload_float = 0x800A03B4;
inline constexpr vaddr pair_joint_offsets = 0x800A0350, pair_joints = 0x800A0374;             // 3 vectors, 3 bytes
inline constexpr vaddr pair_attachment_offsets = 0x800A0378, pair_attachment_joints = 0x800A03A8;  // 4 and 4
inline constexpr vaddr pair_floats = 0x800A03B8;     // joint step, flash and puff rates, puff ranges, to 0x800A03E0
inline constexpr vaddr current_room = 0x800BE9F0;    // s32
inline constexpr vaddr frame_time = 0x800BE9A4;      // float
} // namespace room_command_data

// The character effect handler (simple object kind 64): a class-82 effect
// tied to a character for a while, moved and fed by update handler 83.
namespace char_effect_handler {
inline constexpr uint8_t kind = 64, update_handler = 83;
inline constexpr uint32_t payload_size = 28, tail_size = 16, effect_tail = 0xA8;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr RecordField<float> work_a{0x30}, work_b{0x38};
inline constexpr RecordField<uint32_t> effect{0x34}, sound{0x40};
inline constexpr RecordField<int16_t> attachment{0x3C};
inline constexpr RecordField<uint8_t> flags{0x3E};
inline constexpr uint8_t use_attachment = 1, held_down = 2;  // bit 1: message 86 sets, 85 clears
inline constexpr uint8_t attached_type = 52;
inline constexpr int16_t attached_kind = 84;
} // namespace char_effect_handler

GAME_ROUTINE(type_spawn_light52, 0x150AF738, void(int16_t duration, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_lit_effect, 0x150B0094, void(Ptr a, Ptr b, uint8_t tag, uint32_t group));
// The held lit object is destroyed when it is still the one stored.
GAME_ROUTINE(lit_effect_particle_release, 0x150B02C0, void(Out particle));
GAME_ROUTINE(lit_effect_particle_destroy, 0x150B02F0, void(Out particle));
// The free form of the destroy handler: the release, then the particle's
// sprite-group reference freed with the particle.
GAME_ROUTINE(lit_effect_particle_free, 0x150B031C, void(Out particle));
// The three parts of the type-46 burst, called in this order.
GAME_ROUTINE(type_spawn_ring_burst_b, 0x150C1F60, void(uint8_t tag));
GAME_ROUTINE(type_spawn_ring_burst, 0x150C2290, void(uint8_t tag));
GAME_ROUTINE(type_spawn_point_lines, 0x150C2424, void(uint8_t tag));
// The floats to follow; -> the class-42 object or 0
GAME_ROUTINE(type_spawn_class42_b, 0x150C2804,
             PtrOrNull(Ptr x, Ptr y, Ptr z, int16_t duration, uint8_t tag, uint32_t group));
// Duration -1: none.
GAME_ROUTINE(handler_effect_pair, 0x150C4120, void(Ptr character, int16_t duration, uint8_t tag, uint32_t group));
// The held effect destroyed when it is still the one stored.
GAME_ROUTINE(char_effect_handler_release, 0x150C4AD8, void(Out object));
GAME_ROUTINE(char_effect_handler_destroy_retire, 0x150C4B08, void(Out object));
GAME_ROUTINE(char_effect_handler_destroy_free, 0x150C4B34, void(Out object));
// Update handler 83, placing and feeding the effect.
GAME_ROUTINE(char_effect_pair_update, 0x150C44A4, void(Out object));
GAME_ROUTINE(char_effect_handler_message, 0x150C4B60, void(Out object, PtrOrNull data, uint8_t code));

} // namespace game
