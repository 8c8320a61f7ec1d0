#pragma once
// A character's collision body against every collision set the room uses,
// the size of the box it is tested with, and the small neighbours of that
// code: the ledge-result reset, a triangle turned into a local frame and an
// empty routine.
#include "game/characters/character_record.h"
#include "game/kit.h"

namespace game {

namespace probe_data {
inline constexpr vaddr col_set_enabled = 0x80089120;  // u8 per set 0..3, game data: 1 takes part
inline constexpr vaddr col_ready = 0x800DBE62;        // u8: the room's collision is loaded
inline constexpr vaddr sweep_contacts = 0x800CBDF4;   // two floats the sweeps write
inline constexpr vaddr sweep_mode = 0x800CBDD3;       // u8: kept across a probe
inline constexpr vaddr probe_height = 0x800CBDD8;     // float
inline constexpr vaddr probe_centre_height = 0x800CBDDC;  // float
inline constexpr vaddr ledge_result = 0x800CBD9C;     // word
inline constexpr float no_contact = -32768.0f;
inline constexpr uint32_t probe_mark = 0x275;          // CharacterRecord byte the sweeps set
inline constexpr uint32_t ignores_characters = 0x200;  // CharacterRecord flags: set 3 is skipped
} // namespace probe_data

// The number of contacts.
GAME_ROUTINE(char_col_probe_sets, 0x15044380, int32_t(FloatReg x, FloatReg y, float z, OutTo<character_record::record> character, int32_t option, int32_t ledges));
GAME_ROUTINE(col_tri_to_local, 0x1504452C, void(Ptr vertices, Out out, float a, float b, float ox, float oy, float oz, uint32_t base));
GAME_ROUTINE(col_stub_empty, 0x15044658, void());
// Sets probe_height and probe_centre_height.
GAME_ROUTINE(char_probe_height_set, 0x15044660, void(Ptr character, float x, float y, float z));
GAME_ROUTINE(ledge_result_reset, 0x15044370, void());

} // namespace game
