#pragma once
// What can stand where a reader expects a file: a folder (empty, or with a
// file in it), a named pipe, a file it may not read, and one whose read
// fails. Each puts its fault at the path (replacing what is there) and says
// whether it could.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace test {

enum class FileFault { folder, folder_with_file, pipe, no_read_permission, read_error };

inline const char* file_fault_name(FileFault fault) {
    switch (fault) {
    case FileFault::folder: return "a folder";
    case FileFault::folder_with_file: return "a folder with a file in it";
    case FileFault::pipe: return "a named pipe";
    case FileFault::no_read_permission: return "a file without read permission";
    case FileFault::read_error: return "a file whose read fails";
    }
    return "";
}

inline constexpr FileFault all_file_faults[] = {FileFault::folder, FileFault::folder_with_file, FileFault::pipe,
                                                FileFault::no_read_permission, FileFault::read_error};

// What a reader gives as the reason for each fault (read_file's words).
inline const char* file_fault_problem(FileFault fault) {
    switch (fault) {
    case FileFault::folder:
    case FileFault::folder_with_file: return "is a folder";
    case FileFault::pipe: return "is not a plain file";
    case FileFault::no_read_permission: return "Permission denied";
    case FileFault::read_error: return "Input/output error";
    }
    return "";
}

// The reason as a clause of the program's sentences: "it is a folder",
// "Permission denied".
inline std::string file_fault_clause(FileFault fault) {
    const std::string reason = file_fault_problem(fault);
    return reason.starts_with("is ") ? "it " + reason : reason;
}

// What stands at the path, as the faults tell apart: a file's bytes and
// whether they may be read, a folder with what is in it, a pipe, a link.
// The same text before and after a run: kept byte for byte.
inline std::string what_stands(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) return "nothing";
    if (fs::is_symlink(status)) return "a link to " + fs::read_symlink(path, error).string();
    if (fs::is_fifo(status)) return "a pipe";
    if (fs::is_directory(status)) {
        std::vector<std::string> inside;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            inside.push_back(entry.path().filename().string() + ": " + what_stands(entry.path()));
        }
        std::sort(inside.begin(), inside.end());
        std::string text = "a folder";
        for (const std::string& entry : inside) text += "; " + entry;
        return text;
    }
    // A file without read permission is read as its owner would, once
    // allowed for a moment.
    const fs::perms perms = status.permissions();
    const bool unreadable = (perms & fs::perms::owner_read) == fs::perms::none;
    if (unreadable) fs::permissions(path, fs::perms::owner_read, fs::perm_options::add, error);
    std::ifstream stream{path, std::ios_base::binary};
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (unreadable) fs::permissions(path, perms, error);
    return std::string(unreadable ? "a file no one may read: " : "a file: ") + bytes;
}

// While alive, the calling thread reads files as an unprivileged user would:
// a process run as root has its permission overrides taken from its
// effective set (it keeps them permitted, and gets them back at the end).
class WithoutFilePermissionOverride {
public:
    WithoutFilePermissionOverride() {
        if (syscall(SYS_capget, &header, saved) != 0) return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ok = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutFilePermissionOverride() {
        if (lowered_ok) syscall(SYS_capset, &header, saved);
    }
    WithoutFilePermissionOverride(const WithoutFilePermissionOverride&) = delete;
    WithoutFilePermissionOverride& operator=(const WithoutFilePermissionOverride&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool lowered_ok = false;
};

// The words that start a program so that it reads files as an unprivileged
// user would: run as root, without the permission overrides in its bounding
// set (so that neither it nor what it starts has them); run as anyone else,
// none. Empty, with `why` set, when a process run as root cannot give them
// up here (a container without the capability to change its bounding set).
inline std::string unprivileged_runner(std::string& why) {
    if (::geteuid() != 0) return " ";
    const std::string runner = "setpriv --bounding-set -dac_override,-dac_read_search";
    if (std::system((runner + " true >/dev/null 2>&1").c_str()) != 0) {
        why = "the tests run as root, and cannot start a program without the permission overrides (setpriv "
              "--bounding-set needs the capability to change the bounding set)";
        return {};
    }
    return runner;
}

// Puts the fault at the path. A file without read permission holds `text`
// (so that a reader that ignored the permission would find something), and
// so does the file in a folder; a failing read is a link to the reading
// process's own memory, whose first page is never mapped, so reading from its
// start fails with an I/O error.
inline bool plant_file_fault(const std::filesystem::path& path, FileFault fault, const std::string& text = "{}") {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (fault) {
    case FileFault::folder:
        return std::filesystem::create_directory(path, ec);
    case FileFault::folder_with_file:
        if (!std::filesystem::create_directory(path, ec)) return false;
        std::ofstream{path / "inside", std::ios_base::binary} << text;
        return std::filesystem::exists(path / "inside", ec);
    case FileFault::pipe:
        return ::mkfifo(path.c_str(), 0644) == 0;
    case FileFault::no_read_permission:
        std::ofstream{path, std::ios_base::binary} << text;
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, ec);
        return !ec;
    case FileFault::read_error:
        std::filesystem::create_symlink("/proc/self/mem", path, ec);
        return !ec;
    }
    return false;
}

// While alive, no file this process writes grows past `bytes`: a write
// that meets the limit fails with "File too large", as it does in a program
// that takes the limit as a write error (its signal is ignored meanwhile).
// How a test makes a write fail part-way: a full disk, for the writer.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved_action_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &saved_action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    struct sigaction saved_action_ {};
};

// A read error that passes: while alive, the first read of the file's
// content, by any process, fails with "Operation not permitted"; every later
// one reads it as it is. The file must be a plain file. The system holds the
// reader until the answer is given, so nothing here depends on timing. Needs
// the capability to watch the file system (fanotify); without it ready()
// is false and `why` says so.
class PassingReadError {
public:
    explicit PassingReadError(const std::filesystem::path& path) {
        fd_ = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, path.c_str()) != 0) {
            why_ = std::string("a passing read error needs fanotify (the tests' capability to watch the file "
                               "system): ") + std::strerror(errno);
            return;
        }
        answerer_ = std::thread([this] { answer(); });
    }
    ~PassingReadError() {
        stop_ = true;
        if (answerer_.joinable()) answerer_.join();
        // Closing allows whatever still waits.
        if (fd_ >= 0) ::close(fd_);
    }
    PassingReadError(const PassingReadError&) = delete;
    PassingReadError& operator=(const PassingReadError&) = delete;

    bool ready(std::string& why) const {
        why = why_;
        return why_.empty();
    }
    // The reads refused so far (one at most).
    int refused() const { return refused_.load(); }

private:
    void answer() {
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                const bool refuse = refused_.load() == 0;
                if (refuse) refused_++;
                const fanotify_response response{event->fd, static_cast<uint32_t>(refuse ? FAN_DENY : FAN_ALLOW)};
                [[maybe_unused]] const ssize_t written = ::write(fd_, &response, sizeof response);
                if (event->fd >= 0) ::close(event->fd);
            }
        }
    }

    int fd_ = -1;
    std::string why_;
    std::atomic<bool> stop_{false};
    std::atomic<int> refused_{0};
    std::thread answerer_;
};

} // namespace test
