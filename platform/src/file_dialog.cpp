#include "platform/file_dialog.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

struct Picker {
    std::filesystem::path program;
    FileDialogTool tool;
};

std::mutex override_mutex;
std::optional<Picker> override_picker;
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

std::optional<Picker> find_picker() {
    {
        std::lock_guard lock(override_mutex);
        if (override_picker) {
            return override_picker;
        }
    }
    if (auto zenity = find_in_path("zenity"); !zenity.empty()) {
        return Picker{zenity, FileDialogTool::zenity};
    }
    if (auto kdialog = find_in_path("kdialog"); !kdialog.empty()) {
        return Picker{kdialog, FileDialogTool::kdialog};
    }
    return std::nullopt;
}

// "dds,png" as glob patterns: {"*.dds", "*.png"}.
std::vector<std::string> patterns(const std::string& extensions) {
    std::vector<std::string> result;
    std::stringstream list(extensions);
    for (std::string extension; std::getline(list, extension, ',');) {
        const auto first = extension.find_first_not_of(' ');
        const auto last = extension.find_last_not_of(' ');
        if (first != std::string::npos) {
            result.push_back("*." + extension.substr(first, last - first + 1));
        }
    }
    return result;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

constexpr int stop_poll_ms = 100;
constexpr int stop_grace_polls = 20;
std::atomic<bool (*)()> stop_check{nullptr};

bool stop_requested() {
    bool (*check)() = stop_check.load();
    return check != nullptr && check();
}

// Runs the picker and collects what it prints on standard output.
FileDialogResult run(const Picker& picker, const std::vector<std::string>& arguments, bool several) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);

    const std::string program = picker.program.string();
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

    std::string output;
    char buffer[4096];
    bool stopped = false;
    int waits_since_stop = 0;
    for (;;) {
        // Looked at between waits: a program that is ending closes the picker
        // rather than wait for the user (one that stays is killed).
        if (!stopped && stop_requested()) {
            kill(child, SIGTERM);
            stopped = true;
        } else if (stopped && ++waits_since_stop == stop_grace_polls) {
            kill(child, SIGKILL);
        }
        pollfd readable{pipe_fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, stop_poll_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t n = ready > 0 ? read(pipe_fds[0], buffer, sizeof(buffer)) : -1;
        if (n > 0) {
            output.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_fds[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return {};
        }
    }
    if (stopped) {
        return {FileDialogStatus::cancelled, {}, {}};
    }
    if (!WIFEXITED(status)) {
        return {};
    }
    if (WEXITSTATUS(status) == 1) {
        return {FileDialogStatus::cancelled, {}, {}};
    }
    if (WEXITSTATUS(status) != 0) {
        return {};
    }
    // One path followed by a line break; several paths one a line.
    FileDialogResult result{FileDialogStatus::chosen, {}, {}};
    if (several) {
        std::stringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                result.paths.emplace_back(line);
            }
        }
    } else {
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
            output.pop_back();
        }
        if (!output.empty()) {
            result.paths.emplace_back(output);
        }
    }
    if (result.paths.empty()) {
        return {FileDialogStatus::cancelled, {}, {}};
    }
    result.path = result.paths.front();
    return result;
}

} // namespace

std::vector<std::string> file_dialog_arguments(FileDialogTool tool, FileDialogMode mode,
                                               const std::vector<FileDialogFilter>& filters) {
    std::vector<std::string> arguments;
    if (tool == FileDialogTool::zenity) {
        arguments.push_back("--file-selection");
        if (mode == FileDialogMode::pick_folder) {
            arguments.push_back("--directory");
            return arguments;
        }
        if (mode == FileDialogMode::save_file) {
            arguments.push_back("--save");
            arguments.push_back("--confirm-overwrite");
        }
        if (mode == FileDialogMode::open_files) {
            arguments.push_back("--multiple");
            arguments.push_back("--separator=\n");
        }
        for (const FileDialogFilter& filter : filters) {
            arguments.push_back("--file-filter=" + filter.description + " | " + joined(patterns(filter.extensions)));
        }
        return arguments;
    }

    switch (mode) {
    case FileDialogMode::pick_folder:
        arguments.push_back("--getexistingdirectory");
        return arguments;
    case FileDialogMode::open_file:
    case FileDialogMode::open_files:
        arguments.push_back("--getopenfilename");
        break;
    case FileDialogMode::save_file:
        arguments.push_back("--getsavefilename");
        break;
    }
    // kdialog takes a starting folder, then one filter argument with a line
    // per filter: "Image Files (*.dds *.png)".
    arguments.push_back(".");
    if (!filters.empty()) {
        std::string list;
        for (const FileDialogFilter& filter : filters) {
            list += (list.empty() ? "" : "\n") + filter.description + " (" + joined(patterns(filter.extensions)) + ")";
        }
        arguments.push_back(list);
    }
    if (mode == FileDialogMode::open_files) {
        arguments.push_back("--multiple");
        arguments.push_back("--separate-output");
    }
    return arguments;
}

FileDialogResult show_file_dialog(FileDialogMode mode, const std::vector<FileDialogFilter>& filters) {
    const std::optional<Picker> picker = find_picker();
    if (!picker) {
        return {FileDialogStatus::unavailable, {}, {}};
    }
    return run(*picker, file_dialog_arguments(picker->tool, mode, filters), mode == FileDialogMode::open_files);
}

void set_file_dialog_stop(bool (*stop)()) {
    stop_check.store(stop);
}

void set_file_dialog_search_path(const std::optional<std::string>& folders) {
    std::lock_guard lock(override_mutex);
    search_override = folders;
}

void set_file_dialog_program(const std::filesystem::path& program, FileDialogTool tool) {
    std::lock_guard lock(override_mutex);
    if (program.empty()) {
        override_picker.reset();
    } else {
        override_picker = Picker{program, tool};
    }
}

} // namespace platform
