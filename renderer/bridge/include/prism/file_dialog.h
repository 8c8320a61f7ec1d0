#pragma once
// Modal native pickers for the developer inspectors. Each returns the chosen
// path, or an empty path when the user cancelled or the picker failed.
#include <atomic>
#include <filesystem>
#include <vector>

#include "prism/utf.h"

namespace Prism::FileDialog {

// True while a picker is shown: the window's listeners then keep keys and
// clicks meant for the picker away from the inspector.
extern std::atomic<bool> isOpen;

// Set-up and shut-down of the picker machinery: the pickers run as separate
// programs here, so there is nothing to prepare or release.
void initialize();
void finish();

std::filesystem::path getDirectoryPath();
std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters);
std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters);

} // namespace Prism::FileDialog
