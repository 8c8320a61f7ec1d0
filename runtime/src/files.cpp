#include "recomp/files.h"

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

// Writes the bytes as the whole content of `to`, as the writers put files in
// place: through "<to>.temp", flushed, then renamed, so that `to` holds its
// old content or all of the new whenever the program ends. Opened without
// blocking: a pipe left at the temporary name is refused, not waited on.
bool replace_with_bytes(const std::filesystem::path& to, const std::vector<uint8_t>& bytes, std::string& problem) {
    const std::filesystem::path temp = with_suffix(to, ".temp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        problem = system_text(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && ::fsync(fd) == 0;
    if (!written) problem = system_text(errno);
    ::close(fd);
    std::error_code ec;
    if (written) {
        std::filesystem::rename(temp, to, ec);
        if (!ec) return true;
        problem = ec.message();
    }
    std::filesystem::remove(temp, ec);
    return false;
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

// finalize_output_file_with_backup's steps; `why` is set on failure.
bool put_in_place(const std::filesystem::path& path, std::string& why) {
    const std::filesystem::path temp = temp_file_path(path);
    const FileRead current = read_file(path, max_data_file_size);
    // What cannot be read is the player's as it stands: neither it nor the
    // backup (an older copy of it) is replaced, and the new content, which
    // nothing will put in place, goes.
    std::error_code ec;
    if (current.outcome == FileRead::Outcome::unreadable) {
        why = current.problem.starts_with("is ") ? current.reason() : "it cannot be read: " + current.problem;
        std::filesystem::remove(temp, ec);
        return false;
    }
    const FileRead next = read_file(temp, max_data_file_size);
    if (next.outcome != FileRead::Outcome::read) {
        why = next.outcome == FileRead::Outcome::missing ? "its new content was not written" : next.reason();
        return false;
    }
    // The same content again changes nothing: no backup that equals its file.
    if (current.outcome == FileRead::Outcome::read && current.bytes == next.bytes) {
        std::filesystem::remove(temp, ec);
        return true;
    }
    if (current.outcome == FileRead::Outcome::read && !replace_with_bytes(backup_file_path(path), current.bytes, why)) {
        why = "its backup cannot be written: " + why;
        return false;
    }
    if (!sync_path(temp, O_RDONLY)) {
        why = system_text(errno);
        return false;
    }
    if (testing::FinalizeHook hook = finalize_hook.load()) {
        hook(path);
    }
    // A rename replaces the target atomically; copying over it could leave a
    // torn file behind if the process died half-way.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    std::filesystem::path folder = path.parent_path();
    sync_path(folder.empty() ? std::filesystem::path{"."} : folder, O_RDONLY | O_DIRECTORY);
    return true;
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

std::filesystem::path temp_file_path(const std::filesystem::path& path) {
    return with_suffix(path, ".temp");
}

std::filesystem::path backup_file_path(const std::filesystem::path& path) {
    return with_suffix(path, ".bak");
}

std::ofstream open_output_file_with_backup(const std::filesystem::path& path, std::ios_base::openmode mode) {
    return std::ofstream{temp_file_path(path), mode | std::ios_base::out | std::ios_base::trunc};
}

bool finalize_output_file_with_backup(const std::filesystem::path& path, std::string* problem) {
    std::string why;
    if (put_in_place(path, why)) return true;
    if (problem != nullptr) *problem = why;
    return false;
}

namespace testing {
void set_finalize_hook(FinalizeHook hook) {
    finalize_hook.store(hook);
}
} // namespace testing

} // namespace recomp
