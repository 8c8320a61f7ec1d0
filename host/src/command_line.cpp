/*
 * Turns the program's arguments into a CommandLine record and composes the help and version texts,
 * printing nothing itself. parse_command_line reads to the end even after a mistake, keeping the
 * first error and collecting warnings for options it does not know. runtime_arguments then builds
 * the separate, shorter list meant for the runtime.
 */
#include "host/command_line.h"

#include <charconv>
#include <string_view>

#include "host/frontend.h"

namespace fennik {

namespace {

// A whole decimal number that fits 32 bits: no sign, no blanks, no suffix.
bool read_seconds(std::string_view text, int32_t& seconds) {
    // from_chars would accept a leading minus, so the first character has to be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Both tests are needed: "2147483648" fails by its range, while "10s" reads as 10 but stops
    // before the end.
    return error == std::errc{} && end == text.data() + text.size();
}

// "--rom=x" is the known option written with "=": said so, with its form.
std::string unknown_option_warning(std::string_view argument) {
    for (const std::string_view known : {"--rom", "--seconds"}) {
        // The length is compared before the character after the name is read. "--romx" does not
        // match and gets the general warning below.
        if (argument.starts_with(known) && argument.size() > known.size() && argument[known.size()] == '=') {
            const char* value = known == "--rom" ? "<path>" : "<n>";
            return "ignoring '" + std::string(argument) + "': " + std::string(known) +
                   " takes its value after a blank: " + std::string(known) + " " + value;
        }
    }
    return "ignoring the unknown option '" + std::string(argument) + "' (--help lists the options)";
}

} // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine result;
    const auto refuse = [&result](std::string text) {
        // Later mistakes do not replace the first, which is often the cause of the others.
        if (result.error.empty()) result.error = std::move(text);
    };
    for (int i = 1; i < argc; i++) {
        const std::string_view argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            result.help = true;
        } else if (argument == "--version") {
            result.version = true;
        } else if (argument == "--forget-release") {
            result.forget_release = true;
        } else if (argument == "--rom") {
            if (!has_value || argv[i + 1][0] == '\0') {
                refuse("--rom needs the path of a ROM file: --rom <path>");
                // Steps over an empty value; when `--rom` is the last argument there is nothing to
                // step over.
                i += has_value ? 1 : 0;
                continue;
            }
            // The next argument is taken whatever it looks like, so "--rom --help" names a file
            // called "--help". A later `--rom` replaces an earlier path.
            result.rom = argv[++i];
        } else if (argument == "--seconds") {
            if (!has_value) {
                refuse("--seconds needs a number of seconds: --seconds <n>");
                continue;
            }
            const std::string_view value = argv[++i];
            if (!read_seconds(value, result.seconds)) {
                // read_seconds may already have stored a number, such as the 10 of "10s", so it is
                // cleared. This also drops the value of an earlier, valid `--seconds`.
                result.seconds = 0;
                refuse("--seconds takes a whole number of seconds (0 or more), not '" + std::string(value) + "'");
            }
        } else if (!argument.empty() && argument[0] != '-') {
            // A bare path only fills an empty place: "a.z64 --rom b.z64" ends with b.z64, and so
            // does "--rom b.z64 a.z64".
            if (result.rom.empty()) result.rom = argv[i];
        } else if (!argument.empty()) {
            // A lone "-" lands here as well, while an empty argument is passed over without a
            // warning.
            result.warnings.push_back(unknown_option_warning(argument));
        }
    }
    return result;
}

// The paragraph on `--seconds` has two endings, chosen by `unattended_runs_draw`, so that the help
// tells whether such a run opens a window. Changes to the options in parse_command_line need to be
// repeated in this text by hand.
std::string usage_text(const std::string& program, bool unattended_runs_draw) {
    return "Usage: " + program +
           " [--rom <path>] [--seconds <n>] [--forget-release]\n"
           "       " + program + " --help | --version\n"
           "\n"
           "Starts " + std::string(program_name) +
           ", a native port of Fennik's Long Night Out, at its launcher.\n"
           "\n"
           "  --rom <path>    checks the ROM file (the US release, or a hack of it that keeps\n"
           "                  its code) and keeps a copy in the data folder; later starts use\n"
           "                  that copy. A path without --rom is taken the same way.\n"
           "  --seconds <n>   starts the game at once and quits after n seconds of game\n"
           "                  time; needs a stored ROM. 0 opens the launcher, as a start\n"
           "                  without --seconds does.\n" +
           std::string(unattended_runs_draw
                           ? "                  It opens the window and shows the game in it, as a start from\n"
                             "                  the launcher does (a display is needed: xvfb-run without one).\n"
                           : "                  It opens no window: the game runs unseen, its sound plays.\n") +
           "  --forget-release\n"
           "                  forgets the release data taken from the first ROM given\n"
           "                  (release.json in the data folder), so that the next ROM,\n"
           "                  given with --rom or in the launcher, is examined afresh;\n"
           "                  the stored ROM stays.\n"
           "  --help          prints this text.\n"
           "  --version       prints the program's version.\n"
           "\n"
           "The data folder holds the stored ROM, the saves, the settings and the mods\n"
           "(its \"mods\" folder): $XDG_DATA_HOME/" + std::string(program_id) + ", else ~/.local/share/" +
           std::string(program_id) + ",\n"
           "or the program's own folder when a file \"portable.txt\" stands beside it.\n"
           "Without a display, run it under xvfb-run.\n";
}

std::string version_text() {
    return std::string(program_name) + " " + std::to_string(program_version.major) + "." +
           std::to_string(program_version.minor) + "." + std::to_string(program_version.patch) + "\n";
}

std::vector<std::string> runtime_arguments(const std::string& program, int32_t seconds) {
    std::vector<std::string> arguments{program};
    // Only whether there is a time limit matters here; the number itself is not passed on. 30
    // gives the program name, "--game" and "fennik"; 0 gives the name alone, which leads to the
    // launcher.
    if (seconds > 0) {
        arguments.insert(arguments.end(), {"--game", "fennik"});
    }
    return arguments;
}

} // namespace fennik
