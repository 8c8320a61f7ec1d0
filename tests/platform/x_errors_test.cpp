// Errors of the X server on the program's connections: told, once a kind,
// and passed over.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x_errors.h"
#include "support/needs.h"
#include "support/temp_folder.h"
#include "xvfb.h"

namespace {

// Requests about a window that is gone, on two connections of one process,
// as when another program's window went meanwhile; what is told goes to
// `told`. Xlib's own handler would end the process at the first.
[[noreturn]] void fail_requests_on_two_connections(const std::string& display, const std::filesystem::path& told) {
    const int out = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    platform::install_x_error_handler();
    constexpr Window gone = 0x1fffff;
    std::vector<Display*> connections;
    for (int i = 0; i < 2; i++) {
        Display* connection = XOpenDisplay(display.c_str());
        if (connection == nullptr) _exit(3);
        connections.push_back(connection);
        Window child = 0;
        int x = 0, y = 0;
        for (int twice = 0; twice < 2; twice++) {
            XTranslateCoordinates(connection, gone, DefaultRootWindow(connection), 0, 0, &x, &y, &child);
        }
        XWindowAttributes attributes;
        if (i == 1) XGetWindowAttributes(connection, gone, &attributes);
        XSync(connection, False);
    }
    for (Display* connection : connections) XCloseDisplay(connection);
    std::fflush(stdout);
    _exit(0);
}

// Each kind is told once, with the request it failed in, whichever
// connection it came on; the process goes on to its own end.
TEST(XErrors, AreToldOnceAKindOnEveryConnectionAndEndNothing) {
    rhitest::Xvfb server;
    std::string why;
    if (!server.start(why)) SKIP_FOR_MISSING_NEED("no X server: " << why);
    test::TempFolder folder;
    const std::filesystem::path told = folder / "told";
    // The child forks from here (no re-execution): the server and the file are these.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(fail_requests_on_two_connections(server.display(), told), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::istringstream lines(test::read_text(told));
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    const std::string start = "[desktop] the X server refused a request, passed over: BadWindow (invalid Window parameter) in ";
    EXPECT_EQ(seen, (std::vector<std::string>{start + "X_TranslateCoords (resource 0x1fffff)",
                                              start + "X_GetWindowAttributes (resource 0x1fffff)"}));
}

} // namespace
