#include "platform/paths.h"

namespace platform {

std::filesystem::path program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : path;
}

std::filesystem::path program_directory() {
    return program_path().parent_path();
}

} // namespace platform
