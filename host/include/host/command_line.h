#pragma once
// What the program takes from its command line: a cartridge to store
// ("--rom <path>", or the first argument that is not an option), a run-time
// limit for unattended runs ("--seconds <n>"), a fresh start of the release
// data ("--forget-release"), and the two questions a user asks before
// anything starts ("--help", "--version").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fennik {

struct CommandLine {
    std::filesystem::path rom;  // empty: none given
    int32_t seconds = 0;        // above 0: quit after that many seconds of retraces
    bool help = false;
    bool version = false;
    // "--forget-release": drop the release data kept from the first
    // cartridge, so that the next one chosen is examined afresh.
    bool forget_release = false;
    // Set when the line cannot be followed: one sentence naming the argument.
    // The program prints it and ends with status 2 before doing anything.
    std::string error;
    // Options it does not know, one sentence each; the start goes on.
    std::vector<std::string> warnings;
};

// Reads argv[1] onward. "--rom" replaces any path given before; a bare path
// counts only when none is set yet. "--seconds" takes a whole number of 0 or
// more (0: no limit is set, the launcher opens as without it). An option without its value, an empty "--rom" path and
// a "--seconds" that is not such a number set `error` (the first one found);
// options the program does not know are ignored with a warning each, empty
// arguments without one.
CommandLine parse_command_line(int argc, const char* const* argv);

// The text "--help" prints: what the program is, its options (whether an
// unattended run opens a window and draws the game, as the build decides)
// and where its data folder is looked for.
std::string usage_text(const std::string& program, bool unattended_runs_draw);
// "Fennik LNO: Encore 1.4.8": what "--version" prints.
std::string version_text();

// The arguments handed to the runtime: the program path, and "--game fennik"
// when a limit is set, so the game starts without the launcher. Nothing the
// user typed is passed on.
std::vector<std::string> runtime_arguments(const std::string& program, int32_t seconds);

} // namespace fennik
