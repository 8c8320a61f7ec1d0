#include "recomp/app_folders.h"

#include <mutex>

namespace recomp {

namespace {
// Never destroyed: the mod manager's save thread may still write a file while
// the program's globals are torn down.
std::mutex app_folder_mutex;
std::filesystem::path& app_folder = *new std::filesystem::path;
} // namespace

std::filesystem::path get_app_folder_path() {
    std::lock_guard lock{app_folder_mutex};
    return app_folder;
}

void set_app_folder_path(const std::filesystem::path& path) {
    std::lock_guard lock{app_folder_mutex};
    app_folder = path;
}

std::filesystem::path get_mods_folder_path() {
    return get_app_folder_path() / "mods";
}

} // namespace recomp
