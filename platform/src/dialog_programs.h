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

struct _XDisplay;

namespace platform {

struct DialogProgram {
    std::filesystem::path program;
    FileDialogTool tool;
};

// The program set_file_dialog_program gave (that one alone), else zenity
// then kdialog as the search path has them; empty when neither is installed.
std::vector<DialogProgram> find_dialog_programs();

struct DialogOutcome {
    bool started = false;
    // `stop` said the program is ending: the child was asked to close (and
    // killed when it stayed).
    bool stopped = false;
    int status = 0;      // as waitpid gives it
    std::string output;  // what it printed on standard output
    std::string errors;  // and on standard error (kept off the terminal)
    // Asked to watch for it: a window of the program's was seen mapped on
    // the X display while it ran.
    bool window_seen = false;
};

// Runs the program and waits for it, asking `stop` (null: never) about ten
// times a second; with a parent window, its dialog is brought over that
// window when bring_file_dialog_to_front asks. With a connection to watch
// on, whether it showed a window is looked at between those waits. What it
// asks of the X desktop goes on that one connection (the run opens one of
// its own for a parent window when given none).
DialogOutcome run_dialog_program(const DialogProgram& dialog, const std::vector<std::string>& arguments,
                                 bool (*stop)(), unsigned long parent_window = 0, _XDisplay* watch_on = nullptr);

// Why the program showed no dialog, or empty when it did (answered,
// cancelled, stopped or ended from outside): it could not be started,
// crashed (a signal other than those that end a program), ended with a
// status neither program gives for an answer (127: a program or library it
// needs is missing), or said it cannot open the display ("zenity could not
// open the display").
std::string dialog_failure(const DialogProgram& dialog, const DialogOutcome& outcome);

} // namespace platform
