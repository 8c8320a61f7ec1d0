#pragma once
// The console addresses of the game's audio routines and globals, under the
// names of game/audio/names.inc, and that table itself for lookups: one name
// per address, with the other names the same thing goes by.
#include <cstdint>
#include <span>
#include <string_view>

#include "game/kit.h"

namespace game::audio_at {

#define AUDIO_ROUTINE(address, name, others) inline constexpr vaddr name = address;
#define AUDIO_GLOBAL(address, name, others) inline constexpr vaddr name = address;
#define AUDIO_UNPLACED(name, others)
#define AUDIO_RECORD(name, size, others)
#include "game/audio/names.inc"
#undef AUDIO_ROUTINE
#undef AUDIO_GLOBAL
#undef AUDIO_UNPLACED
#undef AUDIO_RECORD

} // namespace game::audio_at

namespace game::audio {

enum class NameKind : uint8_t { routine, unplaced_routine, global, record };

struct AudioName {
    NameKind kind;
    uint32_t address;  // console address; a record's size in bytes (0 when open)
    const char* name;
    const char* other_names;  // comma-separated, "" when none
};

// Tests check the table through these: every line of it, in its order.
std::span<const AudioName> audio_names();

// The line of a routine or global at a console address, or of a name (the
// owner's or another), or nullptr; tests look names up.
const AudioName* audio_name_at(uint32_t address);
const AudioName* audio_name_called(std::string_view name);

// True when name is one of the line's other names; tests use it as well.
bool is_other_name(const AudioName& line, std::string_view name);

} // namespace game::audio

// A row of the audio function table: the routine's address is its line's.
// No document gives the MIPS sizes of the audio routines.
#define AUDIO_FUNC(name)                                                                                         \
    ::game::GameFunction{#name, ::game::declared_address(::game::audio_at::name, ::game::fn::name), 0, ::game::name, \
                         &::game::fn::name.shape}
