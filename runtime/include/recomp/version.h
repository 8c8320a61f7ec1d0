#pragma once
// Version numbers of the program and of mods: three numbers and an optional
// suffix such as "-beta" or "+build". Versions are ordered by their numbers
// alone; the suffix never takes part.
#include <cstdint>
#include <string>
#include <string_view>

namespace recomp {

struct Version {
    int32_t major = -1;
    int32_t minor = -1;
    int32_t patch = -1;
    std::string suffix;

    // Reads "MAJOR.MINOR.PATCH" followed by nothing or by a suffix that starts
    // with '+' or '-'. Each number is one or more ASCII digits (leading zeros
    // allowed) worth at most 65535.
    // On failure `out` is left as it was.
    static bool from_string(std::string_view text, Version& out);
    std::string to_string() const;

    // -1, 0 or 1 as this version's numbers are below, equal to or above other's.
    int compare_numbers(const Version& other) const;
};

// The program's own version, set by the host at start; mods' minimum program
// versions are checked against it, and mod configuration files record it.
Version get_project_version();
void set_project_version(const Version& version);
// The program's name as messages about mods give it, set by the host at
// start; "this program" until then.
std::string get_project_name();
void set_project_name(const std::string& name);

} // namespace recomp
