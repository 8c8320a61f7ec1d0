#pragma once
// What can stand where a reader expects a file: a folder (empty, or with a
// file in it), a named pipe, a file it may not read, and one whose read
// fails. Each puts its fault at the path (replacing what is there) and says
// whether it could.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

} // namespace test
