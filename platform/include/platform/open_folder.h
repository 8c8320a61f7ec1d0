#pragma once
// Shows a folder in the desktop's file manager through "xdg-open", started
// as a child process with the folder as its one argument (never through a
// shell). Returns at once; the child is waited for in the background.
#include <filesystem>
#include <functional>

namespace platform {

// False when the opener could not be started. When it starts but ends with
// a failure (xdg-open finds nothing on this desktop that opens a folder),
// `failed` runs once, on the thread that waited for it.
bool open_folder(const std::filesystem::path& folder, std::function<void()> failed = {});

// Runs `program` (looked up in PATH when it has no folder) in place of
// "xdg-open"; an empty path goes back to it. For tests, which script a fake.
void set_folder_opener(const std::filesystem::path& program);

} // namespace platform
