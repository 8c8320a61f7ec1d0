#include "dialog_programs.h"
#include "child_programs.h"
#include "x_desktop.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Counts the requests to bring the open dialog to the front.
std::atomic<unsigned> front_requests{0};

} // namespace

void bring_file_dialog_to_front() { front_requests.fetch_add(1); }

std::vector<DialogProgram> find_dialog_programs() {
    {
        std::lock_guard lock(override_mutex);
        if (override_program) {
            return {*override_program};
        }
    }
    std::vector<DialogProgram> found;
    for (const auto& [name, tool] : {std::pair{"zenity", FileDialogTool::zenity}, std::pair{"kdialog", FileDialogTool::kdialog}}) {
        if (auto program = find_in_path(name); !program.empty()) {
            found.push_back({program, tool});
        }
    }
    return found;
}

DialogOutcome run_dialog_program(const DialogProgram& dialog, const std::vector<std::string>& arguments,
                                 bool (*stop)(), unsigned long parent_window, _XDisplay* watch_on) {
    // Standard output carries the answer; standard error what the toolkit
    // says, which tells a program that could not reach the display.
    int out_fds[2], err_fds[2];
    if (pipe2(out_fds, O_CLOEXEC) != 0) {
        return {};
    }
    if (pipe2(err_fds, O_CLOEXEC) != 0) {
        close(out_fds[0]);
        close(out_fds[1]);
        return {};
    }
    const std::string program = dialog.program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // Watched from before it starts, so that no window of its is missed.
    MappedWindowWatch watch(watch_on);
    // The dialog never outlives this process.
    const pid_t child = start_child_program(program.c_str(), argv.data(), {out_fds[1], err_fds[1], true});
    close(out_fds[1]);
    close(err_fds[1]);
    if (child < 0) {
        close(out_fds[0]);
        close(err_fds[0]);
        return {};
    }

    DialogOutcome outcome;
    outcome.started = true;
    pollfd streams[2] = {{out_fds[0], POLLIN, 0}, {err_fds[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.output, &outcome.errors};
    char buffer[4096];
    int waits_since_stop = 0;
    // Readable once the program has ended (where the system gives process
    // descriptors): the wait for its end after its output closed then takes
    // no poll's time.
    pollfd end_of_program{static_cast<int>(syscall(SYS_pidfd_open, child, 0)), POLLIN, 0};
    // With a parent window: the dialog is tied to it once it shows, and
    // raised over it when asked.
    const XConnection own(parent_window != 0 && watch_on == nullptr);
    _XDisplay* const desktop = watch_on != nullptr ? watch_on : own.get();
    bool tied = parent_window == 0 || desktop == nullptr;
    unsigned fronted = front_requests.load();
    // Until the program ends, not only while its output is open: one may
    // close its output early and show its window after.
    bool ended = false;
    while (!ended) {
        if (!tied) tied = tie_dialog_window(desktop, parent_window, child);
        if (!outcome.window_seen) outcome.window_seen = watch.seen();
        if (const unsigned asked = front_requests.load(); parent_window != 0 && desktop != nullptr && asked != fronted) {
            fronted = asked;
            raise_dialog_window(desktop, parent_window, child);
        }
        // Looked at between waits: a program that is ending closes the
        // dialog rather than wait for the user (one that stays is killed).
        if (!outcome.stopped && stop != nullptr && stop()) {
            kill(child, SIGTERM);
            outcome.stopped = true;
        } else if (outcome.stopped && ++waits_since_stop == stop_grace_polls) {
            kill(child, SIGKILL);
        }
        if (streams[0].fd < 0 && streams[1].fd < 0) {
            const pid_t waited = waitpid(child, &outcome.status, WNOHANG);
            if (waited < 0 && errno != EINTR) break;
            ended = waited == child;
            if (!ended) poll(&end_of_program, 1, stop_poll_ms);
            continue;
        }
        const int ready = poll(streams, 2, stop_poll_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        for (int i = 0; i < 2; i++) {
            // A poll that failed otherwise reads nothing more.
            if (ready < 0 && streams[i].fd >= 0) {
                close(streams[i].fd);
                streams[i].fd = -1;
            }
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            const ssize_t n = read(streams[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                texts[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(streams[i].fd);
                streams[i].fd = -1;  // poll passes over it from now on
            }
        }
    }
    if (end_of_program.fd >= 0) close(end_of_program.fd);
    if (!ended) return {};
    // A window it mapped just before it ended counts too.
    if (!outcome.window_seen) outcome.window_seen = watch.seen();
    return outcome;
}

std::string dialog_failure(const DialogProgram& dialog, const DialogOutcome& outcome) {
    const std::string name = dialog.program.filename().string();
    if (!outcome.started) return name + " could not be started";
    if (outcome.stopped) return {};
    if (WIFSIGNALED(outcome.status)) {
        // Ended from outside (Ctrl+C in the terminal reaches it too): closed.
        const int signal = WTERMSIG(outcome.status);
        const bool ended = signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGKILL;
        return ended ? std::string() : name + " ended on signal " + std::to_string(signal);
    }
    const int status = WEXITSTATUS(outcome.status);
    if (status == 1) {
        // Both toolkits end with 1 when the display cannot be reached, as
        // for a cancelled dialog: only their words tell the two apart.
        std::string errors = outcome.errors;
        std::transform(errors.begin(), errors.end(), errors.begin(), [](unsigned char c) { return std::tolower(c); });
        if (errors.find("open display") != std::string::npos || errors.find("connect to display") != std::string::npos) {
            return name + " could not open the display";
        }
    }
    return status == 0 || status == 1 ? std::string() : name + " ended with status " + std::to_string(status);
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
