#pragma once
// The desktop's open-file pickers, modal on the calling thread: each calls
// its callback once, after the picker closes. Cancelling and failing are
// alike (success false, nothing chosen) and nothing is shown or logged. When
// no picker program is installed at all the user is told so (show_message:
// the terminal and the window's message modal) with the packages to install
// and, when given, `instead`: what they can do without a picker.
#include <filesystem>
#include <functional>
#include <list>
#include <string>

namespace hostui {

void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback,
                      const std::string& instead = {});
// Paths in the order the picker reports them.
void open_file_dialog_multiple(
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback,
    const std::string& instead = {});

// The message when no picker program is installed.
std::string no_file_picker_message(const std::string& instead);

} // namespace hostui
