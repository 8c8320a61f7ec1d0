// Mod symbol files and the binaries they describe come from mods: any pair is
// read into a context or refused, and a refusal leaves the context empty.
// Input: the binary's length (two bytes, little-endian), the symbol file,
// then the binary.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mipsrecomp/mod_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t binary_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    // Copies of their exact sizes, so that a read past either end is caught.
    const std::vector<uint8_t> symbols(data + 2, data + size - binary_size);
    const std::vector<uint8_t> binary(data + size - binary_size, data + size);
    static const mipsrecomp::GameSectionMap game_sections{{0x1000, 3}, {0x5000, 0}};

    mipsrecomp::Context context;
    const auto result = mipsrecomp::read_mod_symbol_file(symbols, binary, game_sections, context);
    if (result != mipsrecomp::ModSymbolsResult::Ok &&
        !(context.sections.empty() && context.functions.empty() && context.dependencies.empty())) {
        std::abort();
    }
    return 0;
}
