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

// (template, payload size, tag, group) -> object or 0
RECOMP_FUNC void light_class52_create(uint8_t* rdram, recomp_context* ctx);
// (word handed to every pass handler)
RECOMP_FUNC void class52_scheduler_pass(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_class52_update(uint8_t* rdram, recomp_context* ctx);
// (object, data, message)
RECOMP_FUNC void light_class52_message(uint8_t* rdram, recomp_context* ctx);
// (object) -> 1
RECOMP_FUNC void light_block_tuning_defaults(uint8_t* rdram, recomp_context* ctx);

} // namespace game
