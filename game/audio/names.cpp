/*
 * Builds one constant table of audio names out of names.inc and searches it by address or by name,
 * walking it from the top so that the first match wins.
 */
#include "game/audio/names.h"

namespace game::audio {

namespace {

const AudioName lines[] = {
#define AUDIO_ROUTINE(address, name, others) {NameKind::routine, address, #name, others},
#define AUDIO_UNPLACED(name, others) {NameKind::unplaced_routine, 0, #name, others},
#define AUDIO_GLOBAL(address, name, others) {NameKind::global, address, #name, others},
#define AUDIO_RECORD(name, size, others) {NameKind::record, size, #name, others},
#include "game/audio/names.inc"
#undef AUDIO_ROUTINE
#undef AUDIO_UNPLACED
#undef AUDIO_GLOBAL
#undef AUDIO_RECORD
};

// An unplaced routine holds 0 in the address field and a record holds its size there, so neither
// may be matched by address.
bool placed(const AudioName& line) {
    return line.kind == NameKind::routine || line.kind == NameKind::global;
}

} // namespace

std::span<const AudioName> audio_names() {
    return lines;
}

const AudioName* audio_name_at(uint32_t address) {
    for (const AudioName& line : lines) {
        if (placed(line) && line.address == address) return &line;
    }
    return nullptr;
}

const AudioName* audio_name_called(std::string_view name) {
    for (const AudioName& line : lines) {
        if (name == line.name) return &line;
    }
    // A second walk, so that a main name anywhere in the table goes before another line's
    // alternative name.
    for (const AudioName& line : lines) {
        if (is_other_name(line, name)) return &line;
    }
    return nullptr;
}

// The list is split at commas and compared whole, spaces included: "a,bc" matches "bc" but not
// "b".
bool is_other_name(const AudioName& line, std::string_view name) {
    std::string_view rest = line.other_names;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace game::audio
