#include "prism/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Prism {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

} // namespace

FileReplaceResult replaceFileContents(const std::filesystem::path& target, std::string_view bytes, FileSync sync) {
    std::filesystem::path temporary = target;
    temporary += ".new";
    // The temporary file is made anew: what an earlier run left at its name
    // (a link to a file elsewhere among them) is unlinked, never written
    // through.
    if (unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return FileReplaceResult::CannotCreate;
    }
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return FileReplaceResult::CannotCreate;
    }
    const bool written = writeAll(fd, bytes) && (sync == FileSync::Unflushed || fsync(fd) == 0);
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return FileReplaceResult::WriteFailed;
    }
    return FileReplaceResult::Replaced;
}

} // namespace Prism
