/*
 * Finds the program's folders: a stored app folder wins over the user's data folder.
 */
#include "hostui/paths.h"

#include "hostui/program_config.h"
#include "platform/user_folders.h"
#include "recomp/app_folders.h"

namespace hostui {

std::filesystem::path get_app_folder_path() {
    if (std::filesystem::path stored = recomp::get_app_folder_path(); !stored.empty()) {
        return stored;
    }
    return platform::data_folder(programconfig::get_program_id());
}

std::filesystem::path get_program_folder_path() {
    return {};
}

std::filesystem::path get_asset_path(const char* name) {
    // The program folder is empty, so "logo.png" gives the relative path assets/logo.png.
    return get_program_folder_path() / "assets" / name;
}

} // namespace hostui
