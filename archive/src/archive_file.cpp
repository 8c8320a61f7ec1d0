/*
 * Recognises a file across separate openings by the device, inode and size recorded at the first
 * one. Each run of reads opens the path again, compares those values, then reads by position on
 * its own descriptor. The const methods share one atomic flag, `spoiled`: a mismatch or failed
 * read sets it, later reads check it first, and only a new successful open clears it.
 */
#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace archive {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Non-blocking, so that a named pipe given as a path cannot hang here;
// reads of a regular file are not affected.
int open_for_reading(const std::filesystem::path& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A refusal that says nothing of the file: no descriptor or memory free.
bool passing_refusal(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

} // namespace

ArchiveFile::Failure ArchiveFile::openQuietly(const std::filesystem::path& path, int* error) {
    int reason = 0;
    const Failure failure = openDescriptor(path, reason);
    if (error != nullptr) *error = reason;
    return failure;
}

ArchiveFile::Failure ArchiveFile::openDescriptor(const std::filesystem::path& file_path, int& error) {
    close();
    const int fd = open_for_reading(file_path);
    if (fd < 0) {
        error = errno;
        return Failure::Open;
    }
    struct stat info {};
    const bool measured = fstat(fd, &info) == 0;
    // Saved before the descriptor is closed, since close may overwrite errno.
    if (!measured) error = errno;
    ::close(fd);
    if (!measured) return Failure::Size;
    // Only a regular file opens; a folder or a device is refused at the
    // opening step.
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
        return Failure::Open;
    }
    if (info.st_size <= 0) {
        error = EINVAL;
        return Failure::Empty;
    }
    // Members are filled only once every check has passed, so a failed open leaves the object
    // closed.
    path = file_path;
    opened = true;
    device = info.st_dev;
    inode = info.st_ino;
    length = info.st_size;
    modified = info.st_mtim;
    spoiled.store(false);
    return Failure::None;
}

void ArchiveFile::close() {
    opened = false;
    length = 0;
}

int ArchiveFile::openAgain() const {
    if (!opened || spoiled.load(std::memory_order_relaxed)) return -1;
    const int fd = open_for_reading(path);
    if (fd < 0) {
        if (!passing_refusal(errno)) spoiled.store(true);
        return -1;
    }
    struct stat info {};
    // Checks the descriptor rather than the path, so the file compared is the very one the reads
    // will use, even if the name is replaced right after.
    if (fstat(fd, &info) != 0 || info.st_dev != device || info.st_ino != inode || info.st_size != length) {
        ::close(fd);
        spoiled.store(true);
        return -1;
    }
    return fd;
}

ArchiveFile::Reading::~Reading() {
    if (descriptor >= 0) ::close(descriptor);
}

bool ArchiveFile::Reading::read(uint64_t offset, std::span<uint8_t> out) {
    if (file.spoiled.load(std::memory_order_relaxed)) return false;
    // Subtracting avoids the wrap that offset + size could have: with length 100 and offset 90, 20
    // bytes are refused because only 10 remain.
    if (offset > uint64_t(file.length) || out.size() > uint64_t(file.length) - offset) return false;
    if (out.empty()) return true;
    if (descriptor < 0) descriptor = file.openAgain();
    if (descriptor < 0) return false;
    for (size_t done = 0; done < out.size();) {
        const ssize_t n = pread(descriptor, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // The range lay within the recorded length, so 0 (end of file) means the file has since
        // become shorter.
        if (n <= 0) {
            file.spoiled.store(true);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool ArchiveFile::unchanged() const {
    if (spoiled.load(std::memory_order_relaxed)) return false;
    struct stat info {};
    // Asks by path, because an open descriptor would go on showing the old file after another was
    // renamed over it.
    if (stat(path.c_str(), &info) != 0 || info.st_dev != device || info.st_ino != inode || info.st_size != length) {
        spoiled.store(true);
        return false;
    }
    return true;
}

// The modification time counts only here, so a file merely touched stays readable while its
// checksums match.
void ArchiveFile::noteWrongBytes() const {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || info.st_dev != device || info.st_ino != inode ||
        !same_time(info.st_mtim, modified)) {
        spoiled.store(true);
    }
}

} // namespace archive
