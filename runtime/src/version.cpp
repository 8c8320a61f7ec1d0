/*
 * Parses, prints and compares three-number versions with an optional suffix, and holds the running
 * program's own version and name. Parsing puts each number through the same digit check and keeps
 * the suffix as written, so printing can append it unchanged. The program's version and name share
 * one mutex, and their getters return copies, so no caller keeps a reference into the guarded
 * state.
 */
#include "recomp/version.h"

#include <mutex>

namespace recomp {

namespace {

// A whole run of decimal digits worth at most 65535, nothing else.
bool parse_component(std::string_view digits, int32_t& out) {
    if (digits.empty()) {
        return false;
    }
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checked after each digit, so value is at most 65535 before the next multiplication and
        // cannot wrap, however long the run of digits is.
        if (value > 0xFFFF) {
            return false;
        }
    }
    out = static_cast<int32_t>(value);
    return true;
}

// Never destroyed, like the data folder path: the mod manager's save thread
// may still write a mod configuration while globals are torn down.
std::mutex project_version_mutex;
Version& project_version = *new Version;
std::string& project_name = *new std::string("this program");

} // namespace

// The result is built in a local and moved to out only once the whole text has passed, so a failed
// parse leaves out as it was.
bool Version::from_string(std::string_view text, Version& out) {
    size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos) {
        return false;
    }
    size_t second_dot = text.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) {
        return false;
    }
    Version parsed;
    if (!parse_component(text.substr(0, first_dot), parsed.major) ||
        !parse_component(text.substr(first_dot + 1, second_dot - first_dot - 1), parsed.minor)) {
        return false;
    }
    std::string_view rest = text.substr(second_dot + 1);
    size_t digits_end = 0;
    // For "1.12.3-beta" the rest is "3-beta": digits_end stops at 1, which gives patch 3 and
    // suffix "-beta".
    while (digits_end < rest.size() && rest[digits_end] >= '0' && rest[digits_end] <= '9') {
        digits_end++;
    }
    if (!parse_component(rest.substr(0, digits_end), parsed.patch)) {
        return false;
    }
    std::string_view suffix = rest.substr(digits_end);
    if (!suffix.empty() && suffix.front() != '+' && suffix.front() != '-') {
        return false;
    }
    parsed.suffix = std::string(suffix);
    out = std::move(parsed);
    return true;
}

std::string Version::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + suffix;
}

// The first differing number decides, so 1.10.0 is above 1.9.9. The suffix takes no part:
// 1.2.3-beta and 1.2.3 compare as 0.
int Version::compare_numbers(const Version& other) const {
    const int32_t mine[3] = {major, minor, patch};
    const int32_t theirs[3] = {other.major, other.minor, other.patch};
    for (int i = 0; i < 3; i++) {
        if (mine[i] != theirs[i]) {
            return mine[i] < theirs[i] ? -1 : 1;
        }
    }
    return 0;
}

Version get_project_version() {
    std::lock_guard lock{project_version_mutex};
    return project_version;
}

void set_project_version(const Version& version) {
    std::lock_guard lock{project_version_mutex};
    project_version = version;
}

std::string get_project_name() {
    std::lock_guard lock{project_version_mutex};
    return project_name;
}

void set_project_name(const std::string& name) {
    std::lock_guard lock{project_version_mutex};
    project_name = name;
}

} // namespace recomp
