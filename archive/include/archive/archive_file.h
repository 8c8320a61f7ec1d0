#pragma once
// An archive file read by position, opened only while it is read.
//
// Reads copy the file's bytes into the caller's memory; the file is never
// mapped. This platform has no share-deny mode: another program may cut or
// rewrite a file while it is in use (a new pack copied over the old one), or
// its drive may go away, and touching mapped pages past a file's new end
// ends the program with SIGBUS. Here such a read fails instead, and the file
// counts as changed from then on.
//
// Between reads the file holds no descriptor, so that any number of packs
// and mods leave the program room under its open-file limit: each run of
// reads (a directory, one entry) opens the file again and takes it only
// while it is the very file first opened, of the size it had then.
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
    // Readers keep a reference to the file: it stays where it was opened.
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens the file for reading, printing nothing: says which step failed
    // (opening, reading the size, or an empty file, which holds no archive),
    // leaving the object closed, and puts the errno value of a failed open
    // or size read in `error`. Callers tell a player why in their own words.
    // The descriptor is closed again before it returns.
    enum class Failure { None, Open, Size, Empty };
    Failure openQuietly(const std::filesystem::path& path, int* error = nullptr);
    void close();

    bool isOpen() const { return opened; }
    // The size the file had when it was opened.
    int64_t size() const { return length; }

    // A run of reads of the file on one descriptor, opened at the first and
    // closed with the object. One per thread.
    class Reading {
    public:
        explicit Reading(const ArchiveFile& file) : file(file) {}
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        // As ArchiveFile::read.
        bool read(uint64_t offset, std::span<uint8_t> out);

    private:
        const ArchiveFile& file;
        int descriptor = -1;
    };

    // Fills `out` with the bytes at `offset`. False when they lie past the
    // size the file was opened with; false too when they are not all there
    // any more (the file was cut since), cannot be read (its drive went
    // away) or the name holds another file now (a new one renamed over it,
    // or none): the file then counts as changed, and every later read
    // fails. A read that finds no descriptor free (the program at its
    // open-file limit) fails alone. Safe to call from several threads at
    // once.
    bool read(uint64_t offset, std::span<uint8_t> out) const { return Reading(*this).read(offset, out); }

    // True while every read came whole and the name still holds the file
    // first opened, of the size it had then. A new time or new permissions
    // are no change; bytes rewritten in place are found by the checksums of
    // what is read (noteWrongBytes). Once false, stays false.
    bool unchanged() const;

    // Bytes read from the file proved wrong (an entry's checksum failed):
    // when the file was written since it was opened (its modification time
    // moved), it counts as changed from then on; else those bytes were
    // wrong in the file as opened, or were rewritten within the time its
    // drive tells apart, and only that read fails.
    void noteWrongBytes() const;

private:
    std::filesystem::path path;
    bool opened = false;
    uint64_t device = 0, inode = 0;
    int64_t length = 0;
    timespec modified{};
    mutable std::atomic<bool> spoiled{false};

    Failure openDescriptor(const std::filesystem::path& path, int& error);
    // A descriptor of the file first opened, or -1 (the file counting as
    // changed, unless no descriptor was free).
    int openAgain() const;
};

} // namespace archive
