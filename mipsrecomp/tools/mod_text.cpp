// Prints a mod's MIPS functions as source text of the translated-function
// shape, for reading what the live recompiler makes of a mod.
//
//   mipsrecomp-text SYMBOLS BINARY [FUNCTION...]
//
// SYMBOLS and BINARY are the mod's "mod_syms.bin" and "mod_binary.bin";
// FUNCTION is a function's name or index (every function when none is given).
// Exit status: 0 done, 1 a file or function that cannot be read or
// translated, 2 a usage error.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/c_generator.h"
#include "mipsrecomp/instruction.h"
#include "mipsrecomp/mod_symbols.h"

namespace {

constexpr const char* usage =
    "usage: mipsrecomp-text SYMBOLS BINARY [FUNCTION...]\n"
    "Prints the mod's functions (all, or those named or numbered) as translated source text.\n";

std::optional<std::vector<uint8_t>> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

const char* result_text(mipsrecomp::ModSymbolsResult result) {
    switch (result) {
        case mipsrecomp::ModSymbolsResult::NotSymbolFile: return "not a mod symbol file";
        case mipsrecomp::ModSymbolsResult::UnknownVersion: return "unknown symbol file version";
        case mipsrecomp::ModSymbolsResult::Corrupt: return "corrupt symbol file";
        case mipsrecomp::ModSymbolsResult::FunctionOutOfBounds: return "a function extends past the end of the binary";
        default: return "unreadable";
    }
}

// The function a command-line word names: its index, or its name.
std::optional<size_t> find_function(const mipsrecomp::Context& context, std::string_view word) {
    size_t index = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), index);
    if (error == std::errc() && end == word.data() + word.size()) {
        if (index < context.functions.size()) return index;
        return std::nullopt;
    }
    for (size_t i = 0; i < context.functions.size(); i++) {
        if (context.functions[i].name == word) return i;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << usage;
        return 2;
    }
    const auto symbols = read_file(argv[1]);
    const auto binary = symbols ? read_file(argv[2]) : std::nullopt;
    if (!symbols || !binary) {
        std::cerr << "mipsrecomp-text: cannot read " << (symbols ? argv[2] : argv[1]) << "\n";
        return 1;
    }
    mipsrecomp::Context context;
    const mipsrecomp::ModSymbolsResult result = mipsrecomp::read_mod_symbol_file(*symbols, *binary, {}, context);
    if (result != mipsrecomp::ModSymbolsResult::Ok) {
        std::cerr << "mipsrecomp-text: " << argv[1] << ": " << result_text(result) << "\n";
        return 1;
    }
    // Unnamed functions need a name in the text.
    char name[16];
    for (mipsrecomp::Function& function : context.functions) {
        if (!function.name.empty()) continue;
        std::snprintf(name, sizeof name, "func_%08X", function.vram);
        function.name = name;
    }

    std::vector<size_t> chosen;
    for (int i = 3; i < argc; i++) {
        const std::optional<size_t> index = find_function(context, argv[i]);
        if (!index) {
            std::cerr << "mipsrecomp-text: no function " << argv[i] << "\n";
            return 1;
        }
        chosen.push_back(*index);
    }
    if (argc == 3) {
        for (size_t i = 0; i < context.functions.size(); i++) chosen.push_back(i);
    }

    mipsrecomp::disable_decoder_pseudo_instructions();
    mipsrecomp::StaticFunctionLists statics(context.sections.size());
    for (size_t index : chosen) {
        try {
            if (!mipsrecomp::recompile_function_text(context, index, std::cout, statics, true)) return 1;
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "mipsrecomp-text: " << context.functions[index].name << ": " << e.what() << "\n";
            return 1;
        }
        std::cout << "\n";
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
