#include "archive/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace archive {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : view(std::exchange(other.view, nullptr)), length(std::exchange(other.length, 0)) {}

bool MappedFile::open(const std::filesystem::path& path) {
    int error = 0;
    switch (map(path, error)) {
        case Failure::None: return true;
        case Failure::Open:
            std::fprintf(stderr, "CreateFileW for %s failed with error %lu.\n", path.c_str(),
                         static_cast<unsigned long>(error));
            break;
        case Failure::Size:
            std::fprintf(stderr, "GetFileSizeEx failed with error %lu.\n", static_cast<unsigned long>(error));
            break;
        case Failure::Empty:
            std::fprintf(stderr, "CreateFileMappingW failed with error %lu.\n", static_cast<unsigned long>(error));
            break;
        case Failure::Map:
            std::fprintf(stderr, "MapViewOfFile failed with error %lu.\n", static_cast<unsigned long>(error));
            break;
    }
    return false;
}

MappedFile::Failure MappedFile::openQuietly(const std::filesystem::path& path) {
    int error = 0;
    return map(path, error);
}

MappedFile::Failure MappedFile::map(const std::filesystem::path& path, int& error) {
    close();
    // Non-blocking, so that a named pipe given as a path cannot hang here.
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
    // Only a regular file opens as a file to map; a folder or a device is
    // refused at the opening step.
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
    void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    error = errno;
    // The mapping keeps the file's pages reachable; the descriptor is not needed.
    ::close(fd);
    if (mapped == MAP_FAILED) return Failure::Map;
    view = static_cast<const uint8_t*>(mapped);
    length = info.st_size;
    return Failure::None;
}

void MappedFile::close() {
    if (view != nullptr) {
        munmap(const_cast<uint8_t*>(view), static_cast<size_t>(length));
    }
    view = nullptr;
    length = 0;
}

} // namespace archive
