#include "platform/message_dialog.h"

#include <cstdlib>
#include <sys/wait.h>

#include "dialog_programs.h"
#include "x_desktop.h"
#include "x_message_box.h"

namespace platform {

namespace {

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// zenity reads escapes in its text ("\n" becomes a line break): a
// backslash of the message is written as two.
std::string zenity_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

} // namespace

std::vector<std::string> message_dialog_arguments(FileDialogTool tool, const std::string& title,
                                                  const std::string& text) {
    if (tool == FileDialogTool::zenity) {
        return {"--error", "--no-markup", "--title=" + title, "--text=" + zenity_text(text)};
    }
    return {"--title", title, "--error", text};
}

MessageAnswer show_message_dialog(const std::string& title, const std::string& text, bool (*stop)()) {
    const bool x = env_set("DISPLAY"), wayland = env_set("WAYLAND_DISPLAY");
    if (!x && !wayland) return MessageAnswer::not_shown;
    // One connection from the first question to the box's end: the server
    // of a display with no other client resets when the last one leaves,
    // and refuses a connection made while it does.
    const XConnection desktop(x);
    // The dialog program's window gets the keyboard from the desktop's
    // window manager; without one it would wait for a pointer over it. One
    // that cannot show the message (it cannot reach the display) makes way
    // for the next, and the last resort is the box of the program's own. On
    // an X desktop, where its window can be seen, so does one that ended
    // without ever showing a window, whatever its status (a broken one that
    // exits at once, saying nothing, with OK's or a cancelled one's): no one
    // can have read it. Its window is the one its process names, or a
    // process it started (a wrapper that runs the dialog in another).
    const bool watch = desktop.get() != nullptr && !wayland;
    if (wayland || (desktop.get() != nullptr && announced_manager(desktop.get()))) {
        for (const DialogProgram& dialog : find_dialog_programs()) {
            const DialogOutcome outcome = run_dialog_program(dialog, message_dialog_arguments(dialog.tool, title, text),
                                                             stop, 0, watch ? desktop.get() : nullptr);
            const bool unseen = watch && !outcome.window_seen && WIFEXITED(outcome.status);
            if (dialog_failure(dialog, outcome).empty() && (outcome.stopped || !unseen)) {
                return outcome.stopped ? MessageAnswer::stopped : MessageAnswer::answered;
            }
        }
    }
    return desktop.get() != nullptr ? show_x_message_box(desktop.get(), title, text, stop) : MessageAnswer::not_shown;
}

} // namespace platform
