#pragma once
// Per-user folders.
#include <filesystem>
#include <string>

namespace platform {

// The user's home folder: $HOME when it is an absolute path, else the
// account's; empty when neither is known.
std::filesystem::path home_folder();

// The user's data folder root: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. Empty when neither can be found.
std::filesystem::path user_data_root();

// The program's data folder: the program's own folder when "portable.txt"
// stands beside the program, else user_data_root() / program_id (empty when
// there is no root or no id).
std::filesystem::path data_folder(const std::string& program_id);

} // namespace platform
