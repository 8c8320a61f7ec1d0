#pragma once
// Native file pickers, shown by running "zenity" or "kdialog" (whichever is
// installed) as a child process with an argument vector; never through a
// shell. Modal: the call returns when the picker closes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// open_files: several files in one picker.
enum class FileDialogMode { pick_folder, open_file, save_file, open_files };

struct FileDialogFilter {
    std::string description;  // "Image Files"
    std::string extensions;   // "dds,png": comma-separated, without dots
};

// unavailable: neither picker program is installed, so nothing was shown.
enum class FileDialogStatus { chosen, cancelled, failed, unavailable };

// The picker programs' names as Debian packages them, for messages that tell
// the user what to install.
inline constexpr const char* file_dialog_packages = "zenity or kdialog";

struct FileDialogResult {
    FileDialogStatus status = FileDialogStatus::failed;
    std::filesystem::path path;  // set when chosen: the first path
    // Every path chosen, in the order the picker reported them (one in the
    // single-choice modes).
    std::vector<std::filesystem::path> paths;
};

// The two command-line conventions a picker program can follow.
enum class FileDialogTool { zenity, kdialog };

FileDialogResult show_file_dialog(FileDialogMode mode, const std::vector<FileDialogFilter>& filters);

// Asked about ten times a second while a picker is open; true (the program
// is ending) closes the picker, and the call returns cancelled. Null: never.
void set_file_dialog_stop(bool (*stop)());

// The arguments (after the program name) that ask `tool` for a picker.
std::vector<std::string> file_dialog_arguments(FileDialogTool tool, FileDialogMode mode,
                                               const std::vector<FileDialogFilter>& filters);

// Runs `program` instead of the installed picker (and for the messages of
// message_dialog.h); an empty path goes back to searching PATH. For tests,
// which script a fake picker.
void set_file_dialog_program(const std::filesystem::path& program, FileDialogTool tool);
// Searches these colon-separated folders for the dialog programs instead of
// PATH; nullopt goes back to PATH. For tests, which must not depend on what
// the machine has installed.
void set_file_dialog_search_path(const std::optional<std::string>& folders);

} // namespace platform
