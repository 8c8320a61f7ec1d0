#include "dialog_programs.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::mutex override_mutex;
std::optional<DialogProgram> override_program;
// Folders searched instead of PATH; set: the PATH variable is not read.
std::optional<std::string> search_override;

std::filesystem::path find_in_path(const char* name) {
    std::string search;
    {
        std::lock_guard lock(override_mutex);
        if (search_override) {
            search = *search_override;
        } else {
            const char* path = std::getenv("PATH");
            search = path != nullptr ? path : "/usr/bin:/bin";
        }
    }
    std::stringstream folders(search);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty() || folder[0] != '/') {
            continue;  // relative entries would depend on the working directory
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

constexpr int stop_poll_ms = 100;
constexpr int stop_grace_polls = 20;

} // namespace

std::optional<DialogProgram> find_dialog_program() {
    {
        std::lock_guard lock(override_mutex);
        if (override_program) {
            return override_program;
        }
    }
    if (auto zenity = find_in_path("zenity"); !zenity.empty()) {
        return DialogProgram{zenity, FileDialogTool::zenity};
    }
    if (auto kdialog = find_in_path("kdialog"); !kdialog.empty()) {
        return DialogProgram{kdialog, FileDialogTool::kdialog};
    }
    return std::nullopt;
}

DialogOutcome run_dialog_program(const DialogProgram& dialog, const std::vector<std::string>& arguments,
                                 bool (*stop)()) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);

    const std::string program = dialog.program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return {};
    }

    DialogOutcome outcome{.started = true};
    char buffer[4096];
    int waits_since_stop = 0;
    for (;;) {
        // Looked at between waits: a program that is ending closes the
        // dialog rather than wait for the user (one that stays is killed).
        if (!outcome.stopped && stop != nullptr && stop()) {
            kill(child, SIGTERM);
            outcome.stopped = true;
        } else if (outcome.stopped && ++waits_since_stop == stop_grace_polls) {
            kill(child, SIGKILL);
        }
        pollfd readable{pipe_fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, stop_poll_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t n = ready > 0 ? read(pipe_fds[0], buffer, sizeof(buffer)) : -1;
        if (n > 0) {
            outcome.output.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_fds[0]);

    while (waitpid(child, &outcome.status, 0) < 0) {
        if (errno != EINTR) {
            return {};
        }
    }
    return outcome;
}

void set_file_dialog_search_path(const std::optional<std::string>& folders) {
    std::lock_guard lock(override_mutex);
    search_override = folders;
}

void set_file_dialog_program(const std::filesystem::path& program, FileDialogTool tool) {
    std::lock_guard lock(override_mutex);
    if (program.empty()) {
        override_program.reset();
    } else {
        override_program = DialogProgram{program, tool};
    }
}

} // namespace platform
