/*
 * Finds the running program through /proc/self/exe, where an unreadable link gives an empty path
 * and so an empty directory, and can replace the process with another program.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::filesystem::path program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : path;
}

std::filesystem::path program_directory() {
    return program_path().parent_path();
}

// Returns only if execv fails, with the error's text; arguments must begin with the new program's
// argv[0].
std::string replace_process(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return std::strerror(errno);
}

} // namespace platform
