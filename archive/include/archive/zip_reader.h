#pragma once
// Reading zip archives: the central directory once, then any entry from the
// archive's bytes (in memory, or read from its file) into a caller's buffer
// of the entry's size.
//
// Entries that name no file of their own are not listed: folders, symbolic
// links, and names that are empty, absolute ("/a", "C:a") or climb with a
// ".." part. Names are given with "/" between folders ("\" is read as "/").
// A central directory whose records do not fit the archive (a record past
// its end, entry data reaching into the directory, a stored entry longer
// than its data, two records sharing bytes of the archive) makes the whole
// archive unreadable.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"

namespace archive {

enum class Compression : uint32_t {
    Stored = 0,      // method 0
    Deflate = 1,     // method 8, raw deflate
    Zstd = 2,        // method 93
    Unsupported = 3, // any other method, or an encrypted entry
};

struct ZipEntry {
    std::string name;
    uint64_t localHeaderOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc32 = 0; // as recorded; never verified
    uint16_t method = 0;
    Compression compression = Compression::Unsupported;
};

class ZipReader {
public:
    // Reads the central directory (zip64 included) of the archive held in
    // `bytes`, which must stay alive and unchanged as long as the reader.
    // Nothing when the bytes are not a zip archive or the directory is
    // damaged.
    static std::optional<ZipReader> open(std::span<const uint8_t> bytes);
    // The same for the archive in `file`, which must stay open as long as
    // the reader. Entries are read from the file piece by piece, each read
    // of the directory or of an entry on a descriptor of its own; a read fails
    // once the file is seen to have changed since it was opened
    // (ArchiveFile::unchanged), so its bytes are never taken from two
    // versions of it.
    static std::optional<ZipReader> open(const ArchiveFile& file);

    // Entries in central-directory order; a name may appear twice.
    const std::vector<ZipEntry>& entries() const { return list; }

    // Writes the entry's uncompressedSize bytes to the start of `out`. False
    // when `out` is smaller, the method is unsupported, the local header is
    // not one or the data reaches past the archive, or decompression fails
    // or gives more bytes than recorded. A deflate stream that ends early is
    // accepted (only its bytes are written), and a deflated entry of no bytes
    // at all reads as empty when its recorded size is 0 and its CRC-32 that of
    // no bytes; a Zstandard entry must give exactly its size. Safe to call
    // from several threads at once.
    bool read(const ZipEntry& entry, std::span<uint8_t> out) const;

    // read, then the bytes must match the entry's recorded CRC-32: a damaged
    // entry that still decompresses is refused too, and an archive file
    // written since it was opened then counts as changed
    // (ArchiveFile::noteWrongBytes).
    bool readVerified(const ZipEntry& entry, std::span<uint8_t> out) const;

    // The first entry stored under exactly this name (case-sensitive, folder
    // prefix included), or null.
    const ZipEntry* find(std::string_view name) const;

    // False when the entry's data cannot expand to its recorded size: more
    // than a stored entry holds, or beyond the best ratio deflate (1032:1)
    // or Zstandard (32768:1) can reach. Lets a caller refuse a size before
    // allocating for it.
    static bool sizeIsPossible(const ZipEntry& entry);

private:
    std::span<const uint8_t> bytes; // the archive in memory, or empty
    const ArchiveFile* file = nullptr; // else the archive's file
    uint64_t size = 0;
    std::vector<ZipEntry> list;

    bool readDirectory();
};

// An archive file, read while it is read (ArchiveFile), with its reader.
class ZipFile {
public:
    // Nothing when the file cannot be opened or is not a readable zip
    // archive; nothing is printed. Why a file that cannot be opened could
    // not, in a player's words, goes in `problem` ("it is empty", the
    // system's reason); it stays empty for a file that opened but holds no zip.
    static std::unique_ptr<ZipFile> open(const std::filesystem::path& path, std::string& problem);

    const ZipReader& reader() const { return *zip; }
    const std::vector<ZipEntry>& entries() const { return zip->entries(); }
    bool read(const ZipEntry& entry, std::span<uint8_t> out) const { return zip->read(entry, out); }
    // The same, false too when the bytes do not match the entry's checksum.
    bool readVerified(const ZipEntry& entry, std::span<uint8_t> out) const { return zip->readVerified(entry, out); }
    // False once the file was seen to change since it was opened: no entry
    // reads from it any more.
    bool unchanged() const { return file.unchanged(); }

private:
    ArchiveFile file;
    std::optional<ZipReader> zip;
};

} // namespace archive
