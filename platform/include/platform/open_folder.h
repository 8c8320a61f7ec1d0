#pragma once
// Shows a folder in the desktop's file manager through "xdg-open", started
// as a child process with the folder as its one argument (never through a
// shell). Returns at once; the child is reaped in the background.
#include <filesystem>

namespace platform {

// False when the opener could not be started.
bool open_folder(const std::filesystem::path& folder);

// Runs `program` (looked up in PATH when it has no folder) in place of
// "xdg-open"; an empty path goes back to it. For tests, which script a fake.
void set_folder_opener(const std::filesystem::path& program);

} // namespace platform
