#pragma once
// The mod symbol file ("N64RSYMS", version 1): how a mod's binary image is
// cut into sections and functions, relocated, and linked with the game and
// with other mods. Both files come from mods: every count, offset and length
// is checked against the file before it is used.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "mipsrecomp/context.h"

namespace mipsrecomp {

enum class ModSymbolsResult : uint8_t {
    Ok = 0,
    NotSymbolFile = 1,        // shorter than 12 bytes, or the wrong magic
    UnknownVersion = 2,
    Corrupt = 3,              // the rest of the file failed to parse
    FunctionOutOfBounds = 4,  // a function extends past the end of the binary
};

// ROM address of each of the game's code sections to its section index.
using GameSectionMap = std::unordered_map<uint32_t, uint16_t>;

// Reads both files into the context. Any result other than Ok leaves the
// context empty.
ModSymbolsResult read_mod_symbol_file(std::span<const uint8_t> symbol_file,
                                      std::span<const uint8_t> binary,
                                      const GameSectionMap& game_sections_by_vrom,
                                      Context& context);

// Parses everything after the 12-byte header. The functions' words stay
// empty: their byte sizes go to function_sizes (one per function) so that
// nothing is allocated for them before their extent is checked against the
// binary, which read_mod_symbol_file does.
bool parse_mod_symbols(std::span<const uint8_t> symbol_file, const GameSectionMap& game_sections_by_vrom,
                       Context& context, std::vector<uint32_t>& function_sizes);

// Serializes a context built by a tool (functions listed per section in
// function_indices_of_section). Gives an empty vector when a relocation
// cannot be written.
std::vector<uint8_t> write_mod_symbol_file(const Context& context);

}  // namespace mipsrecomp
