#pragma once
// An archive file held open and read by position.
//
// Reads copy the file's bytes into the caller's memory; the file is never
// mapped. This platform has no share-deny mode: another program may cut or
// rewrite a file while it is open (a new pack copied over the old one), or
// its drive may go away, and touching mapped pages past a file's new end
// ends the program with SIGBUS. Here such a read fails instead, and the file
// counts as changed from then on.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>

namespace archive {

class ArchiveFile {
public:
    ArchiveFile() = default;
    explicit ArchiveFile(const std::filesystem::path& path) { openQuietly(path); }
    ~ArchiveFile() { close(); }
    // Readers keep a reference to the file: it stays where it was opened.
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens the file for reading, printing nothing: says which step failed
    // (opening, reading the size, or an empty file, which holds no archive),
    // leaving the object closed, and puts the errno value of a failed open
    // or size read in `error`. Callers tell a player why in their own words.
    enum class Failure { None, Open, Size, Empty };
    Failure openQuietly(const std::filesystem::path& path, int* error = nullptr);
    void close();

    bool isOpen() const { return descriptor >= 0; }
    // The size the file had when it was opened.
    int64_t size() const { return length; }

    // Fills `out` with the bytes at `offset`. False when they lie past the
    // size the file was opened with; false too when they are not all there
    // any more (the file was cut since) or cannot be read (its drive went
    // away): the file then counts as changed, and every later read fails.
    // Safe to call from several threads at once.
    bool read(uint64_t offset, std::span<uint8_t> out) const;

    // True while every read came whole and the file keeps the size it had
    // when opened. A new time, new permissions or a new file renamed over
    // its name (this one still reads) are no change; bytes rewritten in
    // place are found by the checksums of what is read (noteWrongBytes).
    // Once false, stays false.
    bool unchanged() const;

    // Bytes read from the file proved wrong (an entry's checksum failed):
    // when the file was written since it was opened (its modification time
    // moved), it counts as changed from then on; else those bytes were
    // wrong in the file as opened, or were rewritten within the time its
    // drive tells apart, and only that read fails.
    void noteWrongBytes() const;

private:
    int descriptor = -1;
    int64_t length = 0;
    timespec modified{};
    mutable std::atomic<bool> spoiled{false};

    Failure openDescriptor(const std::filesystem::path& path, int& error);
};

} // namespace archive
