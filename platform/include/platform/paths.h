#pragma once
// Where the program lives.
#include <filesystem>

namespace platform {

// The running executable's full path.
std::filesystem::path program_path();
// The folder holding the running executable.
std::filesystem::path program_directory();

} // namespace platform
