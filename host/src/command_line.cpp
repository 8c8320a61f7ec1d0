#include "host/command_line.h"

#include <cstdlib>
#include <string_view>

namespace fennik {

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine result;
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--rom" && has_value) {
            result.rom = argv[++i];
        } else if (argument == "--seconds" && has_value) {
            result.seconds = std::atoi(argv[++i]);
        } else if (!argument.empty() && argument[0] != '-' && result.rom.empty()) {
            result.rom = argv[i];
        }
    }
    return result;
}

std::vector<std::string> runtime_arguments(const std::string& program, int32_t seconds) {
    std::vector<std::string> arguments{program};
    if (seconds > 0) {
        arguments.insert(arguments.end(), {"--game", "fennik"});
    }
    return arguments;
}

} // namespace fennik
