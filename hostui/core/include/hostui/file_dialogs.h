#pragma once
// The desktop's open-file pickers, modal on the calling thread: each calls
// its callback once, after the picker closes. Cancelling and failing are
// alike (success false, nothing chosen) and nothing is shown or logged.
#include <filesystem>
#include <functional>
#include <list>

namespace hostui {

void open_file_dialog(std::function<void(bool success, const std::filesystem::path& path)> callback);
// Paths in the order the picker reports them.
void open_file_dialog_multiple(
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback);

} // namespace hostui
