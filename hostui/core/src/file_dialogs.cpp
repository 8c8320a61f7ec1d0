#include "hostui/file_dialogs.h"

#include "platform/file_dialog.h"

namespace hostui {

void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback) {
    const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    const bool chosen = result.status == platform::FileDialogStatus::chosen;
    callback(chosen, chosen ? result.path : std::filesystem::path{});
}

void open_file_dialog_multiple(
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback) {
    const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_files, {});
    std::list<std::filesystem::path> paths;
    const bool chosen = result.status == platform::FileDialogStatus::chosen;
    if (chosen) {
        paths.assign(result.paths.begin(), result.paths.end());
    }
    callback(chosen, paths);
}

} // namespace hostui
