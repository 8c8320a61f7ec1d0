#include "hostui/file_dialogs.h"

#include "hostui/message_box.h"
#include "platform/file_dialog.h"

namespace hostui {

namespace {

// Told before the callback runs, so that what it shows comes after.
bool chosen_or_told(const platform::FileDialogResult& result, const std::string& instead) {
    if (result.status == platform::FileDialogStatus::unavailable) {
        show_message(no_file_picker_message(instead));
    }
    return result.status == platform::FileDialogStatus::chosen;
}

} // namespace

std::string no_file_picker_message(const std::string& instead) {
    std::string text = std::string("No file picker could be opened: install ") + platform::file_dialog_packages +
                       " (on Debian: sudo apt install zenity).";
    if (!instead.empty()) text += " " + instead;
    return text;
}

void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback,
                      const std::string& instead) {
    const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_file, {});
    const bool chosen = chosen_or_told(result, instead);
    callback(chosen, chosen ? result.path : std::filesystem::path{});
}

void open_file_dialog_multiple(
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback,
    const std::string& instead) {
    const platform::FileDialogResult result = platform::show_file_dialog(platform::FileDialogMode::open_files, {});
    std::list<std::filesystem::path> paths;
    const bool chosen = chosen_or_told(result, instead);
    if (chosen) {
        paths.assign(result.paths.begin(), result.paths.end());
    }
    callback(chosen, paths);
}

} // namespace hostui
