/*
 * Looks up a name in the app folder and tells absent, present and failed lookups apart, the last
 * with a message.
 */
#include "host/hooks/data_markers.h"

#include <filesystem>

#include "recomp/app_folders.h"

namespace fennik {

MarkerLookup find_data_marker(const char* name) {
    const std::filesystem::path path = recomp::get_app_folder_path() / name;
    std::error_code error;
    // Links aren't followed, so a dangling one counts as present. Absence is tested before the
    // error, which may be set for it too.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (error) return {false, "couldn't look for " + path.string() + " (" + error.message() + ")"};
    return {true, {}};
}

} // namespace fennik
