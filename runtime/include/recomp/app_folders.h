#pragma once
// The program's data folder and the folders inside it.
#include <filesystem>

namespace recomp {

// The folder under the data folder that holds the cartridge save files.
inline constexpr const char* save_folder_name = "saves";

// The data folder: the per-user folder, or the program's folder in portable
// mode. Empty until the host sets it at start.
std::filesystem::path get_app_folder_path();
void set_app_folder_path(const std::filesystem::path& path);
// The data folder joined with "mods".
std::filesystem::path get_mods_folder_path();

} // namespace recomp
