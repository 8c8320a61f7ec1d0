#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace archive {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

} // namespace

ArchiveFile::Failure ArchiveFile::openQuietly(const std::filesystem::path& path, int* error) {
    int reason = 0;
    const Failure failure = openDescriptor(path, reason);
    if (error != nullptr) *error = reason;
    return failure;
}

ArchiveFile::Failure ArchiveFile::openDescriptor(const std::filesystem::path& path, int& error) {
    close();
    // Non-blocking, so that a named pipe given as a path cannot hang here;
    // reads of a regular file are not affected.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return Failure::Open;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return Failure::Size;
    }
    // Only a regular file opens; a folder or a device is refused at the
    // opening step.
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
        ::close(fd);
        return Failure::Open;
    }
    if (info.st_size <= 0) {
        error = EINVAL;
        ::close(fd);
        return Failure::Empty;
    }
    descriptor = fd;
    length = info.st_size;
    modified = info.st_mtim;
    spoiled.store(false);
    return Failure::None;
}

void ArchiveFile::close() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
    length = 0;
}

bool ArchiveFile::read(uint64_t offset, std::span<uint8_t> out) const {
    if (spoiled.load(std::memory_order_relaxed)) return false;
    if (offset > uint64_t(length) || out.size() > uint64_t(length) - offset) return false;
    for (size_t done = 0; done < out.size();) {
        const ssize_t n = pread(descriptor, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            spoiled.store(true);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool ArchiveFile::unchanged() const {
    if (spoiled.load(std::memory_order_relaxed)) return false;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || info.st_size != length) {
        spoiled.store(true);
        return false;
    }
    return true;
}

void ArchiveFile::noteWrongBytes() const {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !same_time(info.st_mtim, modified)) spoiled.store(true);
}

} // namespace archive
