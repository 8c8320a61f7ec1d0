#pragma once
// The desktop's open-file pickers. A picker runs on a thread of its own,
// never under the UI's lock: the window keeps drawing and answering its
// desktop while it is open, and a program that is ending (the window
// closed, SIGTERM) closes it at once. While it is open the menus take no
// input, as under any modal dialog, and no second picker opens. Its callback
// runs once, on the UI thread in the frame after the picker closed.
// Cancelling and failing are alike (success false, nothing chosen); nothing
// is shown or logged for a cancel. When no picker program is installed, or
// none could show its picker, the user is told so (show_message: the
// terminal and the window's message modal) with the packages to install or
// what went wrong and, when given, `instead`: what they can do without a
// picker.
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace hostui {

// What a picker shows: its title (what to choose) and its filters, the first
// chosen when it opens. It opens on the folder of the last file a picker
// gave, else the user's home folder.
struct FileDialogOptions {
    std::string title;
    std::vector<platform::FileDialogFilter> filters;
};

void open_file_dialog(const FileDialogOptions& options,
                      std::function<void(bool success, const std::filesystem::path& path)> callback,
                      const std::string& instead = {});
// Paths in the order the picker reports them.
void open_file_dialog_multiple(
    const FileDialogOptions& options,
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback,
    const std::string& instead = {});

// From the picker's opening until its callback has run.
bool is_file_dialog_open();

// The message when no picker program is installed (`problem` empty) or none
// could show its picker (`problem` says why).
std::string no_file_picker_message(const std::string& instead, const std::string& problem = {});

namespace detail {
// The frame runs the callback of a picker that has closed.
void finish_file_dialog();
// The UI goes: an open picker's callback never runs.
void forget_file_dialog();
// For tests: waits for the open picker to close, then runs its callback on
// this thread as the frame would; false when none is open.
bool finish_file_dialog_once_closed();
} // namespace detail

} // namespace hostui
