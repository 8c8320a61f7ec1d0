#pragma once
// Class-52 handler objects: a listed object with an 8-byte template naming an
// update kind, a pass handler the kernel's scheduler runs and a message
// routine, each an index into a small game-data table, and a payload for
// the handlers' own data.
#include "game/record_view.h"

namespace game {

namespace class52 {
inline constexpr uint32_t object_class = 52;
inline constexpr uint32_t head_size = 24;
inline constexpr uint32_t template_at = 0x0E;  // the creator's 8 template bytes
inline constexpr uint32_t template_size = 8;
inline constexpr RecordField<uint8_t> flags{0x0E};
inline constexpr RecordField<int8_t> update_kind{0x0F};  // -1 none
inline constexpr RecordField<int8_t> pass_kind{0x10};    // -1 none
inline constexpr RecordField<int16_t> lifetime{0x12};
inline constexpr RecordField<uint8_t> message_type{0x14};
inline constexpr uint32_t payload = 0x18;

// Bits of flags.
inline constexpr uint8_t timed = 1, not_in_cutscene = 2, skip_next_pass = 4, only_while_clear = 8;

// Game-data tables of routine addresses and the entries each holds.
inline constexpr vaddr kind_table = 0x8008B0D0;
inline constexpr vaddr pass_table = 0x8008B0D8;
inline constexpr vaddr message_table = 0x8008B0E4;
inline constexpr uint32_t kinds = 2, passes = 3, messages = 3;

// Game-data scale floats of the tuning block's four float values.
inline constexpr vaddr tuning_scales = 0x800A6674;
} // namespace class52

GAME_ROUTINE(light_class52_create, 0x1515FF74, PtrOrNull(Ptr templ, uint32_t size, uint8_t tag, uint32_t group));
GAME_ROUTINE(class52_scheduler_pass, 0x1515FDA0, void(uint32_t word));
GAME_ROUTINE(light_class52_update, 0x1515FFEC, void(Out object));
GAME_ROUTINE(light_class52_message, 0x15160090, void(Ptr object, Ptr data, uint8_t message));
GAME_ROUTINE(light_block_tuning_defaults, 0x151600D8, uint32_t(Out object));

} // namespace game
