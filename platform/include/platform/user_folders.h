#pragma once
// Per-user folders.
#include <filesystem>
#include <string>

namespace platform {

// The user's data folder root: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. Empty when neither can be found.
std::filesystem::path user_data_root();

// The program's data folder: the program's own folder when "portable.txt"
// stands beside the program, else user_data_root() / program_id (empty when
// there is no root or no id).
std::filesystem::path data_folder(const std::string& program_id);

// One program per data folder: a second would write the same settings and
// saves beside the first. The lock is on the folder itself (nothing is made
// in it), held while the object lives; the system drops it when the process
// ends, however it ends, and at an exec (the descriptor is not inherited).
class FolderLock {
public:
    // `taken`: another process holds it. `unavailable`: the folder cannot be
    // opened or its file system cannot lock it; `problem` says why.
    enum class State { held, taken, unavailable };

    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    const std::string& problem() const { return problem_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
    std::string problem_;
};

} // namespace platform
