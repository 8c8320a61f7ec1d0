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

// Whether two files hold the same bytes; false when either cannot be read.
bool same_content(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec_a, ec_b;
    const uintmax_t size_a = std::filesystem::file_size(a, ec_a);
    const uintmax_t size_b = std::filesystem::file_size(b, ec_b);
    if (ec_a || ec_b || size_a != size_b) {
        return false;
    }
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    char block_a[4096], block_b[4096];
    while (in_a && in_b) {
        in_a.read(block_a, sizeof block_a);
        in_b.read(block_b, sizeof block_b);
        if (in_a.gcount() != in_b.gcount() || std::memcmp(block_a, block_b, size_t(in_a.gcount())) != 0) {
            return false;
        }
    }
    return in_a.eof() && in_b.eof();
}

// Copies the file to `to` as the writers put files in place: through
// "<to>.temp", flushed, then renamed, so that `to` holds its old content or
// the whole copy whenever the program ends.
bool replace_with_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    const std::filesystem::path temp = with_suffix(to, ".temp");
    std::error_code ec;
    std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec && sync_path(temp, O_RDONLY)) {
        std::filesystem::rename(temp, to, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temp, ec);
    return false;
}

FileRead unreadable(std::string problem) {
    return {FileRead::Outcome::unreadable, {}, std::move(problem)};
}

} // namespace

FileRead read_file(const std::filesystem::path& path, size_t max_size) {
    // Not blocking: a pipe or a device in the file's place must not hang the
    // open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return unreadable(std::generic_category().message(errno));
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return unreadable(std::generic_category().message(errno));
    if (S_ISDIR(info.st_mode)) return unreadable("is a folder");
    if (!S_ISREG(info.st_mode)) return unreadable("is not a plain file");
    const std::string too_large = "is larger than " + std::to_string(max_size) + " bytes";
    if (static_cast<uint64_t>(info.st_size) > max_size) return unreadable(too_large);

    // The size is only a hint (files of the system's own report 0): the
    // file is read to its end, and never past the limit.
    FileRead result{FileRead::Outcome::read, {}, {}};
    result.bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(std::generic_category().message(errno));
        if (n == 0) return result;
        if (static_cast<size_t>(n) > max_size - result.bytes.size()) return unreadable(too_large);
        result.bytes.insert(result.bytes.end(), block, block + n);
    }
}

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

std::ifstream open_input_file_or_backup(const std::filesystem::path& path, std::ios_base::openmode mode) {
    std::ifstream stream{path, mode};
    if (!stream.good()) {
        stream = std::ifstream{backup_file_path(path), mode};
    }
    return stream;
}

std::ifstream open_input_backup_file(const std::filesystem::path& path) {
    return std::ifstream{backup_file_path(path), std::ios_base::in | std::ios_base::binary};
}

std::ofstream open_output_file_with_backup(const std::filesystem::path& path, std::ios_base::openmode mode) {
    return std::ofstream{temp_file_path(path), mode | std::ios_base::out | std::ios_base::trunc};
}

bool finalize_output_file_with_backup(const std::filesystem::path& path) {
    const std::filesystem::path temp = temp_file_path(path);
    std::error_code ec;

    std::filesystem::file_status status = std::filesystem::status(path, ec);
    // The same content again changes nothing: no backup that equals its file.
    if (!ec && std::filesystem::is_regular_file(status) && same_content(temp, path)) {
        std::filesystem::remove(temp, ec);
        return true;
    }
    if (!ec && std::filesystem::exists(status) && !replace_with_copy(path, backup_file_path(path))) {
        return false;
    }

    if (!sync_path(temp, O_RDONLY)) {
        return false;
    }
    if (testing::FinalizeHook hook = finalize_hook.load()) {
        hook(path);
    }
    // A rename replaces the target atomically; copying over it could leave a
    // torn file behind if the process died half-way.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        return false;
    }
    std::filesystem::path folder = path.parent_path();
    sync_path(folder.empty() ? std::filesystem::path{"."} : folder, O_RDONLY | O_DIRECTORY);
    return true;
}

namespace testing {
void set_finalize_hook(FinalizeHook hook) {
    finalize_hook.store(hook);
}
} // namespace testing

} // namespace recomp
