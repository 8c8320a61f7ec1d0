#pragma once
// The desktop's dialog programs, which draw the file pickers and, where a
// desktop runs, the messages: "zenity" or "kdialog" (whichever is
// installed), run as a child process with an argument vector (never through
// a shell) and waited for while a stop check is asked.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog.h"

namespace platform {

struct DialogProgram {
    std::filesystem::path program;
    FileDialogTool tool;
};

// The program set_file_dialog_program gave, else zenity, else kdialog in the
// search path; nullopt when neither is installed.
std::optional<DialogProgram> find_dialog_program();

struct DialogOutcome {
    bool started = false;
    // `stop` said the program is ending: the child was asked to close (and
    // killed when it stayed).
    bool stopped = false;
    int status = 0;      // as waitpid gives it
    std::string output;  // what it printed on standard output
};

// Runs the program and waits for it, asking `stop` (null: never) about ten
// times a second.
DialogOutcome run_dialog_program(const DialogProgram& dialog, const std::vector<std::string>& arguments,
                                 bool (*stop)());

} // namespace platform
