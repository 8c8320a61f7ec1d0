#include "recomp/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace recomp {

namespace {

std::atomic<testing::FinalizeHook> finalize_hook{nullptr};

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// Flushes a file's (or folder's) content to the disk, so that a rename that
// follows cannot reach the disk before the data it names.
bool sync_path(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The system's text for an error number.
std::string system_text(int error) {
    return std::generic_category().message(error);
}

// Writes the bytes as the whole content of the temporary file and flushes
// them; on failure the temporary file goes and `problem` says why. The file
// is one this write makes: whatever stands at its name (a cut copy an
// earlier run left, a link to a file elsewhere, a pipe) is unlinked, never
// opened, and a link or file put there meanwhile fails the write rather
// than be written through.
bool write_temporary(const std::filesystem::path& temporary, std::span<const uint8_t> bytes, std::string& problem) {
    const auto refuse = [&](int error) {
        problem = error == EISDIR ? temporary.filename().string() + " is a folder" : system_text(error);
        return false;
    };
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return refuse(errno);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return refuse(errno);
    size_t done = 0;
    // A write that takes nothing, with no error of its own, is a full disk.
    int error = ENOSPC;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool written = done == bytes.size();
    if (written && ::fsync(fd) != 0) written = false, error = errno;
    if (::close(fd) != 0 && written) written = false, error = errno;
    if (written) return true;
    problem = system_text(error);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

// Puts the written temporary file in place of the path in one step (a copy
// over it could leave a torn file behind if the process died half-way),
// then flushes the folder; on failure the temporary file goes.
bool rename_over(const std::filesystem::path& temporary, const std::filesystem::path& path, std::string& problem) {
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // A folder in the file's place is the one failure told in its own words.
        problem = ec == std::errc::is_a_directory ? "it is a folder" : ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    const std::filesystem::path folder = path.parent_path();
    sync_path(folder.empty() ? std::filesystem::path{"."} : folder, O_RDONLY | O_DIRECTORY);
    return true;
}

FileRead unreadable(std::string problem) {
    return {FileRead::Outcome::unreadable, {}, std::move(problem)};
}

} // namespace

std::string FileRead::reason() const {
    return problem.starts_with("is ") ? "it " + problem : problem;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd(other.fd), outcome(other.outcome), size(other.size), problem(std::move(other.problem)) {
    other.fd = -1;
}

InputFile::~InputFile() {
    if (fd >= 0) ::close(fd);
}

InputFile open_input_file(const std::filesystem::path& path) {
    InputFile file;
    // Not blocking: a pipe or a device in the file's place must not hang the
    // open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            file.outcome = FileRead::Outcome::unreadable;
            file.problem = system_text(errno);
        }
        return file;
    }
    file.outcome = FileRead::Outcome::unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        file.problem = system_text(errno);
    } else if (S_ISDIR(info.st_mode)) {
        file.problem = "is a folder";
    } else if (!S_ISREG(info.st_mode)) {
        file.problem = "is not a plain file";
    } else {
        file.fd = fd;
        file.outcome = FileRead::Outcome::read;
        file.size = static_cast<uint64_t>(info.st_size);
        return file;
    }
    ::close(fd);
    return file;
}

std::FILE* open_log_file(const std::filesystem::path& path, std::string& problem) {
    // Emptied only once it is known to be a plain file: a device keeps what
    // it holds. A link is not followed: the file it leads to is not this
    // log's to empty.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0) {
        // A pipe that no one reads refuses a writer that does not wait.
        problem = errno == EISDIR   ? "it is a folder"
                  : errno == ENXIO  ? "it is not a plain file"
                  : errno == ELOOP  ? "it is a link"
                                    : system_text(errno);
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = system_text(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = "it is not a plain file";
    } else if (::ftruncate(fd, 0) != 0) {
        problem = system_text(errno);
    } else if (std::FILE* file = ::fdopen(fd, "w")) {
        return file;
    } else {
        problem = system_text(errno);
    }
    ::close(fd);
    return nullptr;
}

FileRead read_file(const std::filesystem::path& path, size_t max_size) {
    const InputFile file = open_input_file(path);
    if (file.fd < 0) return {file.outcome, {}, file.problem};
    const std::string too_large = "is larger than " + std::to_string(max_size) + " bytes";
    if (file.size > max_size) return unreadable(too_large);

    // The size is only a hint (files of the system's own report 0): the
    // file is read to its end, and never past the limit.
    FileRead result{FileRead::Outcome::read, {}, {}};
    result.bytes.reserve(static_cast<size_t>(file.size));
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(system_text(errno));
        if (n == 0) return result;
        if (static_cast<size_t>(n) > max_size - result.bytes.size()) return unreadable(too_large);
        result.bytes.insert(result.bytes.end(), block, block + n);
    }
}

namespace {

// write_file_with_backup's steps; `why` is set on failure.
bool put_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why) {
    const FileRead current = read_file(path, max_data_file_size);
    // What cannot be read is the player's as it stands: neither it nor the
    // backup (an older copy of it) is replaced.
    if (current.outcome == FileRead::Outcome::unreadable) {
        why = current.problem.starts_with("is ") ? current.reason() : "it cannot be read: " + current.problem;
        return false;
    }
    // The same content again changes nothing: no backup that equals its file.
    if (current.outcome == FileRead::Outcome::read && std::ranges::equal(current.bytes, bytes)) return true;
    // The new content is written before the backup changes: a write that
    // fails (a full disk) leaves the backup as it was.
    const std::filesystem::path temporary = temp_file_path(path);
    if (!write_temporary(temporary, bytes, why)) return false;
    if (current.outcome == FileRead::Outcome::read &&
        replace_file(backup_file_path(path), temp_file_path(backup_file_path(path)), current.bytes, why) !=
            FileReplacement::replaced) {
        why = "its backup cannot be written: " + why;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    if (testing::FinalizeHook hook = finalize_hook.load()) hook(path);
    return rename_over(temporary, path, why);
}

} // namespace

std::string escape_file_name(std::string_view text) {
    if (text == "." || text == "..") {
        return text.size() == 1 ? "%2E" : "%2E%2E";
    }
    std::string name;
    name.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '%': name += "%25"; break;
            case '/': name += "%2F"; break;
            case '\\': name += "%5C"; break;
            case '\0': name += "%00"; break;
            default: name += c; break;
        }
    }
    return name;
}

std::filesystem::path set_aside_damaged(const std::filesystem::path& path) {
    for (int n = 0; n < 1000; n++) {
        std::filesystem::path aside = path;
        aside += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
        std::error_code error;
        // Nothing at all may stand there, not even a link to nothing.
        if (std::filesystem::symlink_status(aside, error).type() != std::filesystem::file_type::not_found) continue;
        std::filesystem::rename(path, aside, error);
        return error ? std::filesystem::path() : aside;
    }
    return {};
}

std::filesystem::path temp_file_path(const std::filesystem::path& path) {
    return with_suffix(path, ".temp");
}

std::filesystem::path backup_file_path(const std::filesystem::path& path) {
    return with_suffix(path, ".bak");
}

FileReplacement replace_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                             std::span<const uint8_t> bytes, std::string& problem) {
    if (!write_temporary(temporary, bytes, problem)) return FileReplacement::temporary_not_written;
    return rename_over(temporary, path, problem) ? FileReplacement::replaced : FileReplacement::not_replaced;
}

bool write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string* problem) {
    std::string why;
    if (put_in_place(path, bytes, why)) return true;
    if (problem != nullptr) *problem = why;
    return false;
}

namespace testing {
void set_finalize_hook(FinalizeHook hook) {
    finalize_hook.store(hook);
}
} // namespace testing

} // namespace recomp
