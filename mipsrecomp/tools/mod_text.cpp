// Prints a mod's MIPS functions as source text of the translated-function
// shape, for reading what the live recompiler makes of a mod.
//
//   mipsrecomp-text [--game-section ROM=INDEX]... SYMBOLS BINARY [FUNCTION...]
//
// SYMBOLS and BINARY are the mod's "mod_syms.bin" and "mod_binary.bin";
// FUNCTION is a function's name or index (every function when none is given).
// A mod that refers to the game's code names its sections by ROM address:
// --game-section gives each such section the index the text shows for it.
// Exit status: 0 done, 1 a file or function that cannot be read or
// translated, 2 a usage error.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "mipsrecomp/c_generator.h"
#include "mipsrecomp/instruction.h"
#include "mipsrecomp/mod_symbols.h"

namespace {

constexpr const char* usage =
    "usage: mipsrecomp-text [--game-section ROM=INDEX]... SYMBOLS BINARY [FUNCTION...]\n"
    "Prints the mod's functions (all, or those named or numbered) as translated source text.\n"
    "--game-section numbers a game code section the mod refers to by its ROM address (hex).\n";

// "ROM=INDEX": a hexadecimal ROM address and a decimal section index.
bool parse_game_section(std::string_view text, mipsrecomp::GameSectionMap& sections) {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return false;
    std::string_view rom = text.substr(0, equals), index = text.substr(equals + 1);
    if (rom.starts_with("0x") || rom.starts_with("0X")) rom.remove_prefix(2);
    uint32_t address = 0;
    uint16_t number = 0;
    auto [rom_end, rom_error] = std::from_chars(rom.data(), rom.data() + rom.size(), address, 16);
    auto [index_end, index_error] = std::from_chars(index.data(), index.data() + index.size(), number);
    if (rom.empty() || rom_error != std::errc() || rom_end != rom.data() + rom.size() || index.empty() ||
        index_error != std::errc() || index_end != index.data() + index.size()) {
        return false;
    }
    sections[address] = number;
    return true;
}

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
    mipsrecomp::GameSectionMap game_sections;
    int first = 1;
    while (first < argc && std::string_view(argv[first]) == "--game-section") {
        if (first + 1 >= argc || !parse_game_section(argv[first + 1], game_sections)) {
            std::cerr << usage;
            return 2;
        }
        first += 2;
    }
    if (argc - first < 2) {
        std::cerr << usage;
        return 2;
    }
    const char* symbols_path = argv[first];
    const char* binary_path = argv[first + 1];
    const auto symbols = read_file(symbols_path);
    const auto binary = symbols ? read_file(binary_path) : std::nullopt;
    if (!symbols || !binary) {
        std::cerr << "mipsrecomp-text: cannot read " << (symbols ? binary_path : symbols_path) << "\n";
        return 1;
    }
    mipsrecomp::Context context;
    const mipsrecomp::ModSymbolsResult result =
        mipsrecomp::read_mod_symbol_file(*symbols, *binary, game_sections, context);
    if (result != mipsrecomp::ModSymbolsResult::Ok) {
        std::cerr << "mipsrecomp-text: " << symbols_path << ": " << result_text(result) << "\n";
        return 1;
    }
    // As when a mod is loaded: the image holds the binary (jump tables are
    // read from it), and the game's sections are placed when the game runs,
    // so references to them stay relocations.
    context.rom_image.insert(context.rom_image.end(), binary->begin(), binary->end());
    context.reference_sections_relocatable = true;
    // Unnamed functions need a name in the text.
    char name[16];
    for (mipsrecomp::Function& function : context.functions) {
        if (!function.name.empty()) continue;
        std::snprintf(name, sizeof name, "func_%08X", function.vram);
        function.name = name;
    }

    std::vector<size_t> chosen;
    for (int i = first + 2; i < argc; i++) {
        const std::optional<size_t> index = find_function(context, argv[i]);
        if (!index) {
            std::cerr << "mipsrecomp-text: no function " << argv[i] << "\n";
            return 1;
        }
        chosen.push_back(*index);
    }
    if (first + 2 == argc) {
        for (size_t i = 0; i < context.functions.size(); i++) chosen.push_back(i);
    }

    mipsrecomp::disable_decoder_pseudo_instructions();
    mipsrecomp::StaticFunctionLists statics(context.sections.size());
    for (size_t index : chosen) {
        // Each function's text is written whole or not at all: a reader must
        // not take the start of a function that failed for all of it.
        std::ostringstream text;
        try {
            if (!mipsrecomp::recompile_function_text(context, index, text, statics, true)) {
                std::cout.flush();
                std::cerr << "mipsrecomp-text: " << context.functions[index].name << " cannot be translated\n";
                return 1;
            }
        } catch (const std::exception& e) {
            std::cout.flush();
            std::cerr << "mipsrecomp-text: " << context.functions[index].name << ": " << e.what() << "\n";
            return 1;
        }
        std::cout << text.str() << "\n";
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
