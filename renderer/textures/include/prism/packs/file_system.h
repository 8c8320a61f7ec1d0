#pragma once
// The read-only file system of one replacement pack: a folder, or a zip
// archive whose pack may sit in a base folder inside it. Files are named by
// UTF-8 paths relative to the pack's root, with "/" between folders, and
// compared byte for byte (case matters). A path that is absolute or climbs
// out with ".." names nothing in any pack.
//
// After creation a file system is read-only: getSize, load, exists and
// canonicalPath may be called from several threads at once. Iterators
// belong to one thread and must not outlive their file system.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "archive/zip_reader.h"

namespace Prism {

using ZipCompression = archive::Compression;

class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's path; the reference lasts until the next increment.
    virtual const std::string& value() = 0;
    virtual void increment() = 0;
    // Only ever given an iterator of the same file system.
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A new iterator at the first file; equal to end() when there is none.
    virtual std::shared_ptr<FileSystemIteratorImplementation> begin() const = 0;
    // The file system's one end iterator.
    virtual std::shared_ptr<FileSystemIteratorImplementation> end() const = 0;
    // Places the file in buffer[0, bufferSize); false when it is missing,
    // larger than the buffer (archives) or cannot be read.
    virtual bool load(const std::string& path, uint8_t* buffer, size_t bufferSize) const = 0;
    // The file's size; 0 when it cannot be measured.
    virtual uint64_t getSize(const std::string& path) const = 0;
    // The file whole into `bytes`; false (bytes empty) when it is missing,
    // empty or unreadable, or when no buffer of its size can be had, which
    // prints "Not enough memory for %s (%llu bytes) of the texture pack.".
    // Pack files are outside input: every caller that allocates for one goes
    // through here.
    bool loadWhole(const std::string& path, std::vector<uint8_t>& bytes) const;
    virtual bool exists(const std::string& path) const = 0;
    // The name under which iteration lists the same file, or "" when there
    // is no such file inside the pack.
    virtual std::string canonicalPath(const std::string& path) const = 0;
    // True once a query of the pack's folder failed for another reason than
    // a missing file (a line was printed): its listing is then incomplete
    // and the pack names no replacement.
    virtual bool failed() const { return false; }
};

class FileSystemDirectory final : public FileSystem {
public:
    // Looks nothing up on disk; never null.
    static std::unique_ptr<FileSystemDirectory> create(const std::filesystem::path& root);
    explicit FileSystemDirectory(std::filesystem::path root);

    std::shared_ptr<FileSystemIteratorImplementation> begin() const override;
    std::shared_ptr<FileSystemIteratorImplementation> end() const override { return endIterator; }
    bool load(const std::string& path, uint8_t* buffer, size_t bufferSize) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string canonicalPath(const std::string& path) const override;
    bool failed() const override { return failure.load(std::memory_order_relaxed); }

    const std::filesystem::path& rootPath() const { return root; }
    // Prints "Failed to read the pack folder at %s: %s" once per failure
    // and marks the file system failed.
    void reportFailure(const std::filesystem::path& path, const std::error_code& error) const;

private:
    std::filesystem::path root;
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
    mutable std::atomic<bool> failure{false};
};

class FileSystemZip final : public FileSystem {
public:
    // Null when the archive cannot be opened (the failed step's line is
    // printed) or is not a readable zip archive. With a base folder, only
    // the entries below "baseFolder/" are visible, named relative to it.
    // A visible entry whose recorded size its data cannot reach refuses the
    // whole pack with "The texture pack %s claims %llu bytes for %s from
    // %llu.": its sizes cannot be trusted for any buffer.
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& path, const std::string& baseFolder);

    std::shared_ptr<FileSystemIteratorImplementation> begin() const override;
    std::shared_ptr<FileSystemIteratorImplementation> end() const override { return endIterator; }
    // Once the archive changed on disk (another program cut or rewrote it,
    // its drive went away) no load succeeds any more, and the first that
    // fails for it prints "The texture pack %s changed while it was in use;
    // it gives no more textures until it is loaded again.".
    bool load(const std::string& path, uint8_t* buffer, size_t bufferSize) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string canonicalPath(const std::string& path) const override;

    // Visible file name to its entry; a later entry of the same name wins.
    using Table = std::unordered_map<std::string, const archive::ZipEntry*>;

private:
    FileSystemZip() = default;

    std::unique_ptr<archive::ZipFile> zip;
    std::filesystem::path archivePath;
    Table table;
    std::shared_ptr<FileSystemIteratorImplementation> endIterator;
    mutable std::atomic<bool> changeTold{false};
};

} // namespace Prism
