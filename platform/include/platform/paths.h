#pragma once
// Where the program lives, and starting it afresh in its own place.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The running executable's full path.
std::filesystem::path program_path();
// The folder holding the running executable.
std::filesystem::path program_directory();
// Replaces this process by `program` run with `arguments` (the first is the
// name it is given), with the same environment. Returns only when that
// cannot be done, with the reason.
std::string replace_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace platform
