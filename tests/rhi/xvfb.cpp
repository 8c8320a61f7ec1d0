#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "support/needs.h"

extern char** environ;

namespace rhitest {

bool Xvfb::start(std::string& reason, const std::string& screen) { return start_server(reason, screen, {}); }

bool Xvfb::start_resetting(std::string& reason, const std::string& audit_log) {
    return start_server(reason, "1024x768x24", audit_log);
}

bool Xvfb::start_server(std::string& reason, const std::string& screen, const std::string& audit_log) {
    int fds[2];
    if (pipe(fds) != 0) {
        reason = "cannot make a pipe";
        return false;
    }
    // The server writes the display number it picked to this descriptor.
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {test::needs::xvfb, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    if (audit_log.empty()) {
        args.push_back("-noreset");
    } else {
        args.insert(args.end(), {"-audit", "2"});
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither of the test's outputs: a test that dies leaves the server
    // behind, and ctest would wait on its output for as long as it runs.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, audit_log.empty() ? "/dev/null" : audit_log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&pid_, test::needs::xvfb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        pid_ = -1;
        reason = "Xvfb is not installed";
        return false;
    }
    // The number comes once the server is up, or the pipe ends with the
    // server: a loaded machine takes its time over a start, so the wait is
    // for either, with a bound only for a server that hangs.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 120000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        reason = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number;
    return true;
}

Xvfb::~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace rhitest
