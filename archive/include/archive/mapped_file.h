#pragma once
// A whole file mapped read-only into memory.
//
// This platform has no share-deny mode: another process may still write to
// or truncate a mapped file, and touching pages past its new end raises
// SIGBUS.
#include <cstdint>
#include <filesystem>
#include <span>

namespace archive {

class MappedFile {
public:
    MappedFile() = default;
    explicit MappedFile(const std::filesystem::path& path) { open(path); }
    ~MappedFile() { close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) = delete;

    // Maps the whole file. A failing step prints its line on standard error
    // and leaves the object closed: opening ("CreateFileW for %s failed with
    // error %lu."), reading the size ("GetFileSizeEx ..."), creating the
    // mapping, which an empty file cannot have ("CreateFileMappingW ..."),
    // and mapping the view ("MapViewOfFile ..."); the numbers are errno
    // values.
    bool open(const std::filesystem::path& path);

    // The same steps with nothing printed; says which step failed.
    enum class Failure { None, Open, Size, Empty, Map };
    Failure openQuietly(const std::filesystem::path& path);
    void close();

    bool isOpen() const { return view != nullptr; }
    const uint8_t* data() const { return view; }
    int64_t size() const { return length; }
    std::span<const uint8_t> bytes() const { return {view, static_cast<size_t>(length)}; }

private:
    const uint8_t* view = nullptr;
    int64_t length = 0;

    Failure map(const std::filesystem::path& path, int& error);
};

} // namespace archive
