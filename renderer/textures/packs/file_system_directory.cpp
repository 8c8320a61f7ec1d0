// A pack in a folder: a recursive walk for the listing, and plain file reads.
// Folder queries never throw: a failure prints one line and marks the file
// system failed, so the pack is left out instead of the program failing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "prism/packs/file_system.h"

namespace Prism {
namespace fs = std::filesystem;
namespace {

// A path that names something inside the folder: relative, no ".." part.
bool staysInside(const fs::path& path) {
    if (path.empty() || path.has_root_path()) return false;
    for (const fs::path& part : path) {
        if (part == "..") return false;
    }
    return true;
}

bool isAbsence(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// The path of `full` relative to the folder, links resolved in both, as
// the listing and canonicalPath name it; empty when either cannot be
// resolved.
fs::path relativeToRoot(const fs::path& full, const fs::path& root, std::error_code& error) {
    const fs::path resolved = fs::weakly_canonical(full, error);
    if (error) return {};
    const fs::path base = fs::weakly_canonical(root, error);
    if (error) return {};
    return resolved.lexically_relative(base);
}

class FileSystemDirectoryIterator final : public FileSystemIteratorImplementation {
public:
    // At the end position until start() begins the walk.
    explicit FileSystemDirectoryIterator(const FileSystemDirectory& owner) : owner(owner) {}

    void start() {
        std::error_code error;
        walk = fs::recursive_directory_iterator(owner.rootPath(), error);
        if (error) return fail(owner.rootPath(), error);
        settle();
    }

    const std::string& value() override {
        if (!cached) {
            std::error_code error;
            const fs::path relative = relativeToRoot(walk->path(), owner.rootPath(), error);
            if (error) {
                owner.reportFailure(walk->path(), error);
                cachedValue = walk->path().lexically_relative(owner.rootPath()).string();
            } else {
                cachedValue = relative.string();
            }
            cached = true;
        }
        return cachedValue;
    }

    void increment() override {
        cached = false;
        advance();
        settle();
    }

    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* same = dynamic_cast<const FileSystemDirectoryIterator*>(&other);
        return same != nullptr && walk == same->walk;
    }

private:
    void fail(const fs::path& path, const std::error_code& error) {
        owner.reportFailure(path, error);
        walk = {};
    }

    void advance() {
        std::error_code error;
        walk.increment(error);
        if (error) fail(owner.rootPath(), error);
    }

    // Moves on until the walk stands on a regular file (links followed)
    // that lies inside the folder, or is exhausted. Entries that vanish
    // while the walk passes are skipped.
    void settle() {
        for (; walk != fs::recursive_directory_iterator(); advance()) {
            std::error_code error;
            const fs::file_status status = walk->status(error);
            if (error && !isAbsence(error)) return fail(walk->path(), error);
            if (error || !fs::is_regular_file(status)) continue;
            if (!walk->is_symlink(error)) return;
            // A linked file counts only when it lies inside the folder.
            const fs::path relative = relativeToRoot(walk->path(), owner.rootPath(), error);
            if (error) return fail(walk->path(), error);
            if (staysInside(relative)) return;
        }
    }

    const FileSystemDirectory& owner;
    fs::recursive_directory_iterator walk;
    std::string cachedValue;
    bool cached = false;
};

} // namespace

std::unique_ptr<FileSystemDirectory> FileSystemDirectory::create(const fs::path& root) {
    return std::make_unique<FileSystemDirectory>(root);
}

FileSystemDirectory::FileSystemDirectory(fs::path rootPath)
    : root(std::move(rootPath)), endIterator(std::make_shared<FileSystemDirectoryIterator>(*this)) {}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemDirectory::begin() const {
    auto iterator = std::make_shared<FileSystemDirectoryIterator>(*this);
    iterator->start();
    return iterator;
}

bool FileSystemDirectory::load(const std::string& path, uint8_t* buffer, size_t bufferSize) const {
    if (!staysInside(path)) return false;
    const int fd = ::open((root / path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A file shorter than the buffer leaves the rest of the buffer as it was.
    for (size_t done = 0; ok && done < bufferSize;) {
        const ssize_t n = ::read(fd, buffer + done, bufferSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

uint64_t FileSystemDirectory::getSize(const std::string& path) const {
    if (!staysInside(path)) return 0;
    std::error_code error;
    const uintmax_t size = fs::file_size(root / path, error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) const {
    if (!staysInside(path)) return false;
    std::error_code error;
    const fs::file_status status = fs::status(root / path, error);
    if (error && !isAbsence(error)) reportFailure(root / path, error);
    return !error && fs::exists(status);
}

std::string FileSystemDirectory::canonicalPath(const std::string& path) const {
    if (!staysInside(path)) return {};
    std::error_code error;
    const fs::path full = fs::canonical(root / path, error);
    if (error) return {};
    const fs::path relative = relativeToRoot(full, root, error);
    if (error || !staysInside(relative)) return {};
    return relative.string();
}

void FileSystemDirectory::reportFailure(const fs::path& path, const std::error_code& error) const {
    std::fprintf(stderr, "Failed to read the pack folder at %s: %s\n", path.c_str(), error.message().c_str());
    failure.store(true, std::memory_order_relaxed);
}

} // namespace Prism
