#pragma once
// What the program takes from its command line: a cartridge to store
// ("--rom <path>", or the first argument that is not an option) and a
// run-time limit for unattended runs ("--seconds <n>").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fennik {

struct CommandLine {
    std::filesystem::path rom;  // empty: none given
    int32_t seconds = 0;        // above 0: quit after that many seconds of retraces
};

// Reads argv[1] onward. "--rom" replaces any path given before; a bare path
// counts only when none is set yet; "--seconds" reads its value as atoi does
// (text gives 0); either option as the last argument, and every other
// option, is ignored.
CommandLine parse_command_line(int argc, const char* const* argv);

// The arguments handed to the runtime: the program path, and "--game fennik"
// when a limit is set, so the game starts without the launcher. Nothing the
// user typed is passed on.
std::vector<std::string> runtime_arguments(const std::string& program, int32_t seconds);

} // namespace fennik
