/*
 * Shows the platform's file dialogs and returns the chosen path, or an empty path for any other
 * outcome. The public pickers differ only in the mode and filters they give to pick, which keeps
 * isOpen true while the dialog call runs.
 */
#include "prism/file_dialog.h"

#include "platform/file_dialog.h"

namespace Prism::FileDialog {

std::atomic<bool> isOpen{false};

// No state needs setting up or tearing down here, so both hooks are empty.
void initialize() {}

void finish() {}

namespace {

std::string toUtf8(const std::u16string& text) {
    // The path class does the conversion: it takes UTF-16 and stores the platform's narrow
    // encoding.
    return std::filesystem::path(text).string();
}

std::filesystem::path pick(platform::FileDialogMode mode, const std::vector<FileFilter>& filters) {
    isOpen.exchange(true);
    std::vector<platform::FileDialogFilter> native;
    native.reserve(filters.size());
    for (const FileFilter& filter : filters) {
        native.push_back({toUtf8(filter.description), toUtf8(filter.extensions)});
    }
    const platform::FileDialogResult result = platform::show_file_dialog(mode, native);
    isOpen.exchange(false);
    return result.status == platform::FileDialogStatus::chosen ? result.path : std::filesystem::path();
}

} // namespace

std::filesystem::path getDirectoryPath() {
    return pick(platform::FileDialogMode::pick_folder, {});
}

std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters) {
    return pick(platform::FileDialogMode::open_file, filters);
}

std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters) {
    return pick(platform::FileDialogMode::save_file, filters);
}

} // namespace Prism::FileDialog
