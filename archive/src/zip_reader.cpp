#include "archive/zip_reader.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>

namespace archive {
namespace {

constexpr uint32_t end_of_directory_signature = 0x06054b50;
constexpr uint32_t zip64_locator_signature = 0x07064b50;
constexpr uint32_t zip64_end_signature = 0x06064b50;
constexpr uint32_t directory_record_signature = 0x02014b50;
constexpr uint32_t local_header_signature = 0x04034b50;

constexpr size_t end_of_directory_size = 22;
constexpr size_t zip64_locator_size = 20;
constexpr size_t zip64_end_size = 56;
constexpr size_t directory_record_size = 46;
constexpr size_t local_header_size = 30;
constexpr size_t max_comment = 0xFFFF;

constexpr uint16_t zip64_extra_id = 0x0001;
constexpr uint16_t unix_host = 3;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// True when [offset, offset + length) lies within `size` bytes.
bool fits(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// An entry's compressed data is read from a file in pieces of at most this
// size. Reading the directory, a local header takes this much after it, so
// that the headers of small neighbouring entries come in one read.
constexpr uint64_t file_piece = 256 * 1024;
constexpr uint64_t header_read_ahead = 4096;

// The archive's bytes by position: pointed at in memory, or read from the
// file into a buffer that keeps them until the next request they do not
// cover.
class Window {
public:
    Window(std::span<const uint8_t> memory, ArchiveFile::Reading* file, uint64_t size, uint64_t readAhead)
        : memory(memory), file(file), size(size), readAhead(readAhead) {}

    // The `length` bytes at `offset`, valid until the next call; null when
    // they lie outside the archive or cannot be read.
    const uint8_t* get(uint64_t offset, uint64_t length) {
        static const uint8_t nothing = 0;
        if (!fits(offset, length, size)) return nullptr;
        if (length == 0) return &nothing;
        if (file == nullptr) return memory.data() + offset;
        if (offset >= bufferAt && fits(offset - bufferAt, length, buffer.size())) {
            return buffer.data() + (offset - bufferAt);
        }
        const uint64_t wanted = std::min(std::max(length, readAhead), size - offset);
        try {
            buffer.resize(wanted);
        } catch (const std::bad_alloc&) {
            buffer = {};
            return nullptr;
        } catch (const std::length_error&) {
            buffer = {};
            return nullptr;
        }
        bufferAt = offset;
        if (!file->read(offset, buffer)) {
            buffer.clear();
            return nullptr;
        }
        return buffer.data();
    }

private:
    std::span<const uint8_t> memory;
    ArchiveFile::Reading* file;
    uint64_t size;
    uint64_t readAhead;
    std::vector<uint8_t> buffer;
    uint64_t bufferAt = 0;
};

// An entry's compressed bytes handed out in pieces: straight from memory, or
// read from the file a piece at a time into one buffer.
class Pieces {
public:
    explicit Pieces(std::span<const uint8_t> memory) : memory(memory), remaining(memory.size()) {}
    Pieces(ArchiveFile::Reading& file, uint64_t start, uint64_t length)
        : file(&file), at(start), remaining(length), bufferSize(std::min(length, file_piece)),
          buffer(std::make_unique_for_overwrite<uint8_t[]>(bufferSize)) {}

    uint64_t left() const { return remaining; }
    // The next at most `most` bytes; empty once none are left or when a read
    // failed.
    std::span<const uint8_t> next(uint64_t most) {
        const uint64_t length = std::min(remaining, most);
        if (length == 0) return {};
        std::span<const uint8_t> piece;
        if (file == nullptr) {
            piece = memory.subspan(memory.size() - remaining, length);
        } else {
            const std::span<uint8_t> room(buffer.get(), std::min(length, bufferSize));
            if (!file->read(at, room)) return {};
            piece = room;
        }
        at += piece.size();
        remaining -= piece.size();
        return piece;
    }

private:
    std::span<const uint8_t> memory;
    ArchiveFile::Reading* file = nullptr;
    uint64_t at = 0;
    uint64_t remaining;
    uint64_t bufferSize = 0;
    std::unique_ptr<uint8_t[]> buffer;
};

struct Directory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t count = 0;
    uint64_t end = 0; // where the records must stop: the first end record
};

std::optional<Directory> findDirectory(Window& window, uint64_t size) {
    if (size < end_of_directory_size) return std::nullopt;
    const uint64_t last = size - end_of_directory_size;
    const uint64_t first = last > max_comment ? last - max_comment : 0;
    // From far enough back that a zip64 locator before any end record found
    // is in hand too.
    const uint64_t from = first - std::min<uint64_t>(first, zip64_locator_size);
    const uint8_t* tail = window.get(from, size - from);
    if (tail == nullptr) return std::nullopt;
    for (uint64_t at = last + 1; at-- > first;) {
        const uint8_t* record = tail + (at - from);
        if (le32(record) != end_of_directory_signature) continue;
        if (at + end_of_directory_size + le16(record + 20) > size) continue;
        Directory dir{le32(record + 16), le32(record + 12), le16(record + 10), at};
        const bool wide = dir.count == 0xFFFF || dir.size == 0xFFFFFFFF || dir.offset == 0xFFFFFFFF;
        if (wide && at >= zip64_locator_size && le32(record - zip64_locator_size) == zip64_locator_signature) {
            const uint64_t wideAt = le64(record - zip64_locator_size + 8);
            if (!fits(wideAt, zip64_end_size, at - zip64_locator_size)) return std::nullopt;
            const uint8_t* wideRecord = window.get(wideAt, zip64_end_size);
            if (wideRecord == nullptr || le32(wideRecord) != zip64_end_signature) return std::nullopt;
            dir = {le64(wideRecord + 48), le64(wideRecord + 40), le64(wideRecord + 32), wideAt};
        }
        if (!fits(dir.offset, dir.size, dir.end)) return std::nullopt;
        if (dir.count > dir.size / directory_record_size) return std::nullopt;
        return dir;
    }
    return std::nullopt;
}

// The zip64 extra field replaces, in this order, each 32-bit field that
// holds its all-ones marker. False when the field is too short for them.
bool readZip64Extra(const uint8_t* extra, size_t length, ZipEntry& entry) {
    const bool wideUncompressed = entry.uncompressedSize == 0xFFFFFFFF;
    const bool wideCompressed = entry.compressedSize == 0xFFFFFFFF;
    const bool wideOffset = entry.localHeaderOffset == 0xFFFFFFFF;
    if (!wideUncompressed && !wideCompressed && !wideOffset) return true;
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = le16(extra + at);
        const size_t fieldLength = le16(extra + at + 2);
        const uint8_t* field = extra + at + 4;
        if (at + 4 + fieldLength > length) return false;
        if (id == zip64_extra_id) {
            size_t used = 0;
            for (auto [wide, value] : {std::pair{wideUncompressed, &entry.uncompressedSize},
                                       std::pair{wideCompressed, &entry.compressedSize},
                                       std::pair{wideOffset, &entry.localHeaderOffset}}) {
                if (!wide) continue;
                if (used + 8 > fieldLength) return false;
                *value = le64(field + used);
                used += 8;
            }
            return true;
        }
        at += 4 + fieldLength;
    }
    return false;
}

bool isFolder(const std::string& name, uint16_t madeBy, uint32_t attributes) {
    constexpr uint32_t dos_folder = 0x10;
    const bool unixFolder = madeBy >> 8 == unix_host && (attributes >> 16 & 0xF000) == 0x4000;
    return (!name.empty() && name.back() == '/') || (attributes & dos_folder) != 0 || unixFolder;
}

bool isSymbolicLink(uint16_t madeBy, uint32_t attributes) {
    return madeBy >> 8 == unix_host && (attributes >> 16 & 0xF000) == 0xA000;
}

// A name that stays inside wherever the archive is placed.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

Compression compressionOf(uint16_t method, uint16_t flags) {
    constexpr uint16_t encrypted = 0x1;
    if (flags & encrypted) return Compression::Unsupported;
    switch (method) {
        case 0: return Compression::Stored;
        case 8: return Compression::Deflate;
        case 93: return Compression::Zstd;
        default: return Compression::Unsupported;
    }
}

// Raw inflate of `in` into at most `out.size()` bytes, fed in pieces that
// fit zlib's 32-bit counters. True when the stream's final block was read
// without needing more room than `out`.
bool inflateRaw(Pieces& in, std::span<uint8_t> out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    uint64_t outLeft = out.size();
    // zlib refuses a null output pointer even when no byte is to be
    // written: an empty entry still needs its stream read to the end.
    uint8_t noRoom = 0;
    z.next_out = out.empty() ? &noRoom : out.data();
    int result = Z_OK;
    while (result == Z_OK) {
        if (z.avail_in == 0 && in.left() != 0) {
            const std::span<const uint8_t> piece = in.next(UINT_MAX);
            if (piece.empty()) break; // the file could not be read
            z.next_in = const_cast<uint8_t*>(piece.data());
            z.avail_in = static_cast<uInt>(piece.size());
        }
        if (z.avail_out == 0 && outLeft != 0) {
            z.avail_out = static_cast<uInt>(std::min<uint64_t>(outLeft, UINT_MAX));
            outLeft -= z.avail_out;
        }
        // With all input and room handed over, zlib keeps no window copy.
        result = inflate(&z, in.left() == 0 && outLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// Zstandard frames fed in pieces into exactly `out`: true when every frame
// was complete and they gave exactly out.size() bytes, as a single-shot
// decompression of all of `in` would.
bool decompressZstd(Pieces& in, std::span<uint8_t> out) {
    ZSTD_DCtx* context = ZSTD_createDCtx();
    if (context == nullptr) return false;
    ZSTD_outBuffer target{out.data(), out.size(), 0};
    size_t frameLeft = 0; // 0 between frames
    bool good = true;
    while (good && in.left() != 0) {
        const std::span<const uint8_t> piece = in.next(file_piece);
        ZSTD_inBuffer source{piece.data(), piece.size(), 0};
        good = !piece.empty();
        while (good && source.pos < source.size) {
            const size_t read = source.pos, written = target.pos;
            frameLeft = ZSTD_decompressStream(context, &target, &source);
            // No step forward: more output than `out` holds.
            good = !ZSTD_isError(frameLeft) && (source.pos != read || target.pos != written);
        }
    }
    ZSTD_freeDCtx(context);
    return good && frameLeft == 0 && target.pos == out.size();
}

// Where one directory record puts its entry: the local header and the
// compressed data after it.
struct EntrySpan {
    uint64_t header = 0;
    uint64_t compressedSize = 0;
};

// True when no two records share a byte of the archive. Records that point
// at one compressed block could otherwise expand a small file without bound
// (a thousand names for one block of a megabyte each). Every record is
// checked, also those not listed (folders, unsafe names): they claim their
// bytes all the same. A local header that is unreadable here makes its entry
// unreadable later; it is counted as its fixed part only.
bool rangesAreApart(Window& window, std::vector<EntrySpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const EntrySpan& a, const EntrySpan& b) { return a.header < b.header; });
    uint64_t claimedTo = 0;
    for (size_t i = 0; i < spans.size(); i++) {
        const EntrySpan& span = spans[i];
        if (i > 0 && span.header < claimedTo) return false;
        const uint8_t* local = window.get(span.header, local_header_size); // inside: checked with the record
        if (local == nullptr) return false;
        const uint64_t variable =
            le32(local) == local_header_signature ? uint64_t(le16(local + 26)) + le16(local + 28) : 0;
        claimedTo = span.header + local_header_size + variable + span.compressedSize;
    }
    return true;
}

} // namespace

std::optional<ZipReader> ZipReader::open(std::span<const uint8_t> bytes) {
    ZipReader reader;
    reader.bytes = bytes;
    reader.size = bytes.size();
    if (!reader.readDirectory()) return std::nullopt;
    return reader;
}

std::optional<ZipReader> ZipReader::open(const ArchiveFile& file) {
    if (!file.isOpen()) return std::nullopt;
    ZipReader reader;
    reader.file = &file;
    reader.size = uint64_t(file.size());
    // A file changed while its directory was read may have given records of
    // two versions.
    if (!reader.readDirectory() || !file.unchanged()) return std::nullopt;
    return reader;
}

bool ZipReader::readDirectory() {
    // One descriptor for the whole directory, none for memory.
    std::optional<ArchiveFile::Reading> reading;
    if (file != nullptr) reading.emplace(*file);
    Window window(bytes, reading ? &*reading : nullptr, size, header_read_ahead);
    const std::optional<Directory> dir = findDirectory(window, size);
    if (!dir) return false;
    list.reserve(dir->count);
    std::vector<EntrySpan> spans;
    spans.reserve(dir->count);
    const uint8_t* data = window.get(dir->offset, dir->size);
    if (data == nullptr) return false;
    uint64_t at = 0;
    for (uint64_t i = 0; i < dir->count; i++) {
        if (!fits(at, directory_record_size, dir->size)) return false;
        const uint8_t* record = data + at;
        if (le32(record) != directory_record_signature) return false;
        const size_t nameLength = le16(record + 28), extraLength = le16(record + 30), commentLength = le16(record + 32);
        const uint64_t recordLength = directory_record_size + nameLength + extraLength + commentLength;
        if (!fits(at, recordLength, dir->size)) return false;

        ZipEntry entry;
        const uint16_t madeBy = le16(record + 4), flags = le16(record + 8);
        const uint32_t attributes = le32(record + 38);
        entry.method = le16(record + 10);
        entry.crc32 = le32(record + 16);
        entry.compressedSize = le32(record + 20);
        entry.uncompressedSize = le32(record + 24);
        entry.localHeaderOffset = le32(record + 42);
        const uint8_t* name = record + directory_record_size;
        if (!readZip64Extra(name + nameLength, extraLength, entry)) return false;
        // Every byte of an entry lies before the directory.
        if (!fits(entry.localHeaderOffset, local_header_size, dir->offset) ||
            !fits(entry.localHeaderOffset + local_header_size, entry.compressedSize, dir->offset)) {
            return false;
        }
        if (entry.method == 0 && entry.uncompressedSize > entry.compressedSize) return false;
        spans.push_back({entry.localHeaderOffset, entry.compressedSize});
        at += recordLength;

        entry.name.assign(reinterpret_cast<const char*>(name), nameLength);
        std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
        if (isFolder(entry.name, madeBy, attributes) || isSymbolicLink(madeBy, attributes) || !isSafeName(entry.name)) {
            continue;
        }
        entry.compression = compressionOf(entry.method, flags);
        list.push_back(std::move(entry));
    }
    return rangesAreApart(window, std::move(spans));
}

bool ZipReader::read(const ZipEntry& entry, std::span<uint8_t> out) const {
    if (out.size() < entry.uncompressedSize || entry.compression == Compression::Unsupported) return false;
    const uint64_t header = entry.localHeaderOffset;
    // One descriptor for the whole entry, none for memory.
    std::optional<ArchiveFile::Reading> reading;
    if (file != nullptr) reading.emplace(*file);
    Window window(bytes, reading ? &*reading : nullptr, size, local_header_size);
    const uint8_t* local = window.get(header, local_header_size);
    if (local == nullptr || le32(local) != local_header_signature) return false;
    // The local header's own lengths place the data; its sizes are not used.
    const uint64_t start = header + local_header_size + le16(local + 26) + le16(local + 28);
    if (!fits(start, entry.compressedSize, size)) return false;
    const std::span<uint8_t> target = out.first(entry.uncompressedSize);
    auto pieces = [&] {
        return reading ? Pieces(*reading, start, entry.compressedSize)
                               : Pieces(bytes.subspan(start, entry.compressedSize));
    };
    bool good = false;
    switch (entry.compression) {
        case Compression::Stored:
            if (entry.uncompressedSize > entry.compressedSize) return false;
            if (reading) {
                good = reading->read(start, target);
            } else {
                if (!target.empty()) std::memcpy(target.data(), bytes.data() + start, target.size());
                good = true;
            }
            break;
        case Compression::Deflate: {
            // An empty file may be deflated into no bytes at all, without
            // even the final block; it is empty by all that is recorded.
            if (entry.compressedSize == 0) {
                good = entry.uncompressedSize == 0 && entry.crc32 == 0;
                break;
            }
            Pieces in = pieces();
            good = inflateRaw(in, target);
            break;
        }
        case Compression::Zstd:
            if (reading) {
                Pieces in = pieces();
                good = decompressZstd(in, target);
            } else {
                good = ZSTD_decompress(target.data(), target.size(), bytes.data() + start, entry.compressedSize) ==
                       target.size();
            }
            break;
        case Compression::Unsupported:
            break;
    }
    // Bytes read from a file count only when it did not change meanwhile.
    return good && (file == nullptr || file->unchanged());
}

bool ZipReader::readVerified(const ZipEntry& entry, std::span<uint8_t> out) const {
    if (!read(entry, out)) return false;
    // zlib's counter is 32 bits wide: feed the entry in pieces.
    uLong crc = crc32(0, nullptr, 0);
    for (std::span<const uint8_t> left = out.first(entry.uncompressedSize); !left.empty();) {
        const size_t piece = std::min<size_t>(left.size(), UINT_MAX);
        crc = crc32(crc, left.data(), static_cast<uInt>(piece));
        left = left.subspan(piece);
    }
    if (crc == entry.crc32) return true;
    if (file != nullptr) file->noteWrongBytes();
    return false;
}

const ZipEntry* ZipReader::find(std::string_view name) const {
    for (const ZipEntry& entry : list) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool ZipReader::sizeIsPossible(const ZipEntry& entry) {
    // At best two bits per 258-byte match for deflate, four bytes per 128 KiB
    // run-length block for Zstandard. A small allowance covers the smallest
    // streams.
    constexpr uint64_t deflate_ratio = 1032, zstd_ratio = 32768, allowance = 1024;
    const uint64_t compressed = entry.compressedSize, size = entry.uncompressedSize;
    auto within = [&](uint64_t ratio) {
        return compressed >= (UINT64_MAX - allowance) / ratio || size <= compressed * ratio + allowance;
    };
    switch (entry.compression) {
        case Compression::Stored: return size <= compressed;
        case Compression::Deflate: return within(deflate_ratio);
        case Compression::Zstd: return within(zstd_ratio);
        case Compression::Unsupported: return true;
    }
    return true;
}

std::unique_ptr<ZipFile> ZipFile::open(const std::filesystem::path& path, std::string& problem) {
    auto file = std::unique_ptr<ZipFile>(new ZipFile);
    int error = 0;
    switch (file->file.openQuietly(path, &error)) {
        case ArchiveFile::Failure::None: break;
        case ArchiveFile::Failure::Empty: problem = "it is empty"; return nullptr;
        case ArchiveFile::Failure::Open:
        case ArchiveFile::Failure::Size:
            // Packs and mods hold no file between reads: what uses up the
            // files the system lets the program open is said as that.
            problem = error == EMFILE || error == ENFILE
                          ? "the program has as many files open as the system lets it"
                          : std::error_code(error, std::generic_category()).message();
            return nullptr;
    }
    file->zip = ZipReader::open(file->file);
    if (!file->zip) return nullptr;
    return file;
}

} // namespace archive
