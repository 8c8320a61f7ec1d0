// Messages on an X display: the dialog program's answer, and the box of the
// program's own on a display whose server resets when its last client
// leaves. Each server's audit log tells how many connections the message
// made.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_dialog.h"
#include "support/needs.h"
#include "support/scripted_picker.h"
#include "support/temp_folder.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;

// The connections the server's audit log shows made to it.
int connections_in(const fs::path& log) {
    std::ifstream in(log);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(" connected from ") != std::string::npos;
    return count;
}

// A mapped top-level window of the program's own box (class "Fennik").
bool box_shown(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; i++) {
        XWindowAttributes attributes;
        XClassHint hint{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
            XGetClassHint(display, children[i], &hint) == 0) {
            continue;
        }
        shown = hint.res_class != nullptr && std::string(hint.res_class) == "Fennik";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children != nullptr) XFree(children);
    return shown;
}

class XMessage : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        unsetenv("WAYLAND_DISPLAY");
        // A window the test looks at may go between the tree's listing and
        // a request to it (a box closing): the request fails and the test
        // goes on, where Xlib's own handler would end the test's process.
        previous_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        XSetErrorHandler(previous_handler);
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    XErrorHandler previous_handler = nullptr;
    test::ScriptedPicker picker;
    test::TempFolder folder;
};

// With no other client on the display (no window of the program's yet, no
// window manager: xvfb-run's server), the box shows at every start, on the
// one connection the message makes: a second one opened after the first
// closed would meet the server resetting and be refused. A stop asked at
// the box's first wait tells a box that was up (stopped) from none.
TEST_F(XMessage, TheOwnBoxShowsOnADisplayWhoseServerResetsWhenItsLastClientLeaves) {
    for (int start = 0; start < 4; start++) {
        SCOPED_TRACE("start " + std::to_string(start));
        const fs::path log = folder / ("audit" + std::to_string(start));
        platform::MessageAnswer answer = platform::MessageAnswer::not_shown;
        {
            rhitest::Xvfb server;
            std::string why;
            if (!server.start_resetting(why, log.string())) SKIP_FOR_MISSING_NEED("no X server: " << why);
            setenv("DISPLAY", server.display().c_str(), 1);
            answer = platform::show_message_dialog("Title", "text", [] { return true; });
        }
        EXPECT_EQ(answer, platform::MessageAnswer::stopped) << "no box";
        EXPECT_EQ(connections_in(log), 1);
    }
}

// A dialog program that shows the message under the test's eye: it names
// its process in a file (itself, or a process it starts, as a wrapper
// would), waits for the test to say it has been seen, and ends with the
// status; it may close its output first. The test maps the window.
fs::path seen_dialog(const fs::path& folder, bool from_child, int status, bool closes_output) {
    const fs::path program = folder / "dialog";
    const std::string named = (folder / "named").string(), seen = (folder / "seen").string();
    const std::string show = "echo $$ > '" + named + "'; while [ ! -e '" + seen + "' ]; do sleep 0.05; done";
    std::ofstream out(program);
    out << "#!/bin/sh\n" << (closes_output ? "exec >/dev/null 2>&1\n" : "")
        << (from_child ? "sh -c \"" + show + "\"" : show) << "\nexit " << status << "\n";
    out.close();
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// Under a window manager, a dialog program was answered once a window was
// mapped while it ran, whatever its status: its own or one of a process it
// started (_NET_WM_PID), one that names no process (a toolkit that sets
// none) or another process (one that draws it for the program), one mapped
// after it closed its output, or one that went again between two looks (it
// was answered at once). One that ended without a window ever mapped (at
// once, with OK's status or a cancelled one's) makes way for the box, so
// that the message is shown once, never twice nor not at all. However long
// either runs, the message asks the desktop on one connection.
TEST_F(XMessage, ADialogProgramWasAnsweredOnlyWhenItShowedItsWindow) {
    static std::atomic<bool> box_seen{false};
    enum class Shows { nothing, its_window, a_childs_window, an_unnamed_window, another_process_window, a_moment };
    const struct {
        Shows shows;
        int status;
        bool box;
        bool closes_output = false;
    } rows[] = {
        {Shows::nothing, 0, true},
        {Shows::nothing, 1, true},
        {Shows::its_window, 0, false},
        {Shows::a_childs_window, 0, false},
        {Shows::its_window, 1, false},
        {Shows::an_unnamed_window, 0, false},
        {Shows::another_process_window, 1, false},
        {Shows::its_window, 0, false, true},
        {Shows::a_moment, 0, false},
    };
    int row_number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(row_number));
        const fs::path log = folder / ("audit" + std::to_string(row_number++));
        fs::remove(folder / "named");
        fs::remove(folder / "seen");
        box_seen = false;
        platform::MessageAnswer answer = platform::MessageAnswer::not_shown;
        {
            rhitest::Xvfb server;
            std::string why;
            if (!server.start_resetting(why, log.string())) SKIP_FOR_MISSING_NEED("no X server: " << why);
            setenv("DISPLAY", server.display().c_str(), 1);
            // The test's connection announces a window manager, as one does.
            Display* desktop = XOpenDisplay(server.display().c_str());
            ASSERT_NE(desktop, nullptr);
            const Window root = DefaultRootWindow(desktop);
            const Window check = XCreateSimpleWindow(desktop, root, 0, 0, 1, 1, 0, 0, 0);
            XChangeProperty(desktop, root, XInternAtom(desktop, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
            XSync(desktop, False);
            if (row.shows == Shows::nothing) {
                picker.script(platform::FileDialogTool::zenity, "", row.status);
            } else {
                platform::set_file_dialog_program(
                    seen_dialog(folder.path(), row.shows == Shows::a_childs_window, row.status, row.closes_output),
                    platform::FileDialogTool::zenity);
            }

            std::future<platform::MessageAnswer> shown = std::async(std::launch::async, [] {
                return platform::show_message_dialog("Title", "text", [] { return box_seen.load(); });
            });
            // The dialog's window is mapped once it names its process, and
            // left up for some of the message's looks; a box, once it shows,
            // is closed; a minute bounds a message that hangs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::optional<std::chrono::steady_clock::time_point> mapped;
            while (shown.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                if (box_shown(desktop) || std::chrono::steady_clock::now() > deadline) box_seen = true;
                if (row.shows != Shows::nothing && !mapped && fs::exists(folder / "named")) {
                    unsigned long pid = 0;
                    std::ifstream(folder / "named") >> pid;
                    if (pid == 0) continue;
                    if (row.shows == Shows::another_process_window) pid = 1;
                    const Window window = XCreateSimpleWindow(desktop, root, 0, 0, 50, 50, 0, 0, 0);
                    if (row.shows != Shows::an_unnamed_window) {
                        XChangeProperty(desktop, window, XInternAtom(desktop, "_NET_WM_PID", False), XA_CARDINAL, 32,
                                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
                    }
                    XMapWindow(desktop, window);
                    XSync(desktop, False);
                    mapped = std::chrono::steady_clock::now();
                    if (row.shows == Shows::a_moment) {
                        XDestroyWindow(desktop, window);
                        XSync(desktop, False);
                        std::ofstream(folder / "seen") << "";
                    }
                }
                if (mapped && std::chrono::steady_clock::now() - *mapped > std::chrono::milliseconds(600)) {
                    std::ofstream(folder / "seen") << "";
                }
            }
            answer = shown.get();
            XCloseDisplay(desktop);
        }
        EXPECT_EQ(box_seen.load(), row.box);
        EXPECT_EQ(answer, row.box ? platform::MessageAnswer::stopped : platform::MessageAnswer::answered);
        EXPECT_EQ(connections_in(log), 2) << "the test's and the message's";
    }
}

} // namespace
