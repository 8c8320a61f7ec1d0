/*
 * Chooses where the program keeps its data and locks a folder against a second holder. data_folder
 * prefers the program's own folder when portable.txt is there, else a folder named by program_id
 * below XDG_DATA_HOME or the home folder's .local/share; without a root or an id the path is
 * empty.
 */
#include "platform/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {

namespace {

// HOME counts only when it is an absolute path; otherwise the user database is asked, and an empty
// path means neither gave one.
std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

} // namespace

std::filesystem::path user_data_root() {
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const std::filesystem::path home = home_folder();
    return home.empty() ? home : home / ".local" / "share";
}

std::filesystem::path data_folder(const std::string& program_id) {
    const std::filesystem::path program_folder = program_directory();
    std::error_code ec;
    if (!program_folder.empty() && std::filesystem::exists(program_folder / "portable.txt", ec)) {
        return program_folder;
    }
    const std::filesystem::path root = user_data_root();
    if (root.empty() || program_id.empty()) {
        return {};
    }
    return root / program_id;
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        problem_ = std::generic_category().message(errno);
        return;
    }
    // LOCK_NB makes flock return at once; EWOULDBLOCK then means that another open of the folder
    // holds the lock, even one in this same process.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    // Saved first, as the calls below, close among them, may change errno.
    const int error = errno;
    state_ = error == EWOULDBLOCK ? State::taken : State::unavailable;
    problem_ = std::generic_category().message(error);
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    // Closing the last descriptor drops the lock.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace platform
