#pragma once
// Native file pickers, shown by running "zenity" or "kdialog" (whichever is
// installed) as a child process with an argument vector; never through a
// shell. Modal: the call returns when the picker closes. A picker program
// that starts but cannot show its picker (it cannot reach the display, a
// library it needs is missing) makes way for the next one installed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// open_files: several files in one picker.
enum class FileDialogMode { pick_folder, open_file, save_file, open_files };

struct FileDialogFilter {
    std::string description;  // "Image Files"
    // "dds,png": comma-separated, without dots; "*" stands for every file.
    // A name matches in lower or upper case ("a.png", "A.PNG").
    std::string extensions;
};

// What a picker asks for.
struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::open_file;
    // The picker's title, saying what to choose; empty: the program's own.
    std::string title;
    // The first is the one chosen when the picker opens.
    std::vector<FileDialogFilter> filters;
    // The folder it opens on; empty: the user's home folder.
    std::filesystem::path folder;
    // Asked about ten times a second while it is open; true (the program is
    // ending) closes it, and the call returns cancelled. Null: the check
    // set_file_dialog_stop gave.
    bool (*stop)() = nullptr;
    // The X window of the program the picker belongs to: the picker is made
    // transient for it (kept over it by the window manager), and
    // bring_file_dialog_to_front raises it over it. 0: none.
    unsigned long parent_window = 0;
};

// unavailable: neither picker program is installed, so nothing was shown.
// failed: none could show its picker (`problem` says why).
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
    // When failed: what became of each program tried ("zenity could not
    // open the display"), one after the other.
    std::string problem;
};

// The two command-line conventions a picker program can follow.
enum class FileDialogTool { zenity, kdialog };

FileDialogResult show_file_dialog(const FileDialogRequest& request);
inline FileDialogResult show_file_dialog(FileDialogMode mode, const std::vector<FileDialogFilter>& filters) {
    FileDialogRequest request;
    request.mode = mode;
    request.filters = filters;
    return show_file_dialog(request);
}

// The check a request without its own asks (null: never).
void set_file_dialog_stop(bool (*stop)());

// A press on the window a picker belongs to, which the window's menus do not
// take while it is open: the open picker (one with a parent window) comes
// back over the window and gets the keyboard, within a tenth of a second.
// Any thread; nothing happens while no picker is open.
void bring_file_dialog_to_front();

// The arguments (after the program name) that ask `tool` for the picker; a
// request without a folder has it filled in already.
std::vector<std::string> file_dialog_arguments(FileDialogTool tool, const FileDialogRequest& request);

// Runs `program` instead of the installed picker (and for the messages of
// message_dialog.h); an empty path goes back to searching PATH. For tests,
// which script a fake picker.
void set_file_dialog_program(const std::filesystem::path& program, FileDialogTool tool);
// Searches these colon-separated folders for the dialog programs instead of
// PATH; nullopt goes back to PATH. For tests, which must not depend on what
// the machine has installed.
void set_file_dialog_search_path(const std::optional<std::string>& folders);

} // namespace platform
