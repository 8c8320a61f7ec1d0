#pragma once
// Where the UI finds the program's per-user data and its asset files.
#include <filesystem>

namespace hostui {

// The program's data folder: the one the host stored at start-up, before
// that the folder the one data-folder rule gives for the program id (beside
// the program in portable mode, else the per-user folder). Not created here.
// Throws std::runtime_error while no program id is set.
std::filesystem::path get_app_folder_path();
// An empty path: program files are found relative to the working directory,
// which the host makes the program's folder at start-up.
std::filesystem::path get_program_folder_path();
// get_program_folder_path() / "assets" / name.
std::filesystem::path get_asset_path(const char* name);

} // namespace hostui
