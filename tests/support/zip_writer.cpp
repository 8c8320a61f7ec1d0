/*
 * Writes zip archives in memory, field by field. zip_archive walks the members once, putting each
 * local header and payload into the output while it builds the matching directory entry in a
 * second buffer, because the directory has to follow all the members. It then appends that buffer,
 * the zip64 records if asked for, and the end record. A member may replace its payload or recorded
 * size, so the headers can disagree with the data.
 */
#include "support/zip_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace test {
namespace {

// Low byte first, as zip stores numbers; higher bits are dropped, so 0x12345 writes 45 23.
void put16(Bytes& out, uint64_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& out, uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16 & 0xFFFF);
}
void put64(Bytes& out, uint64_t v) {
    put32(out, v & 0xFFFFFFFF);
    put32(out, v >> 32);
}
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void append(Bytes& out, const std::string& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes payload_of(const ZipMember& m) {
    if (m.payload) return *m.payload;
    switch (m.method) {
        case 8: return deflate_raw(m.data);
        case 93: return zstd_compress(m.data);
        default: return m.data;
    }
}

} // namespace

Bytes zstd_compress(const Bytes& data, int level) {
    // Room for the worst case, so that compression can't run out of space; the resize below cuts
    // it to what was written.
    Bytes out(ZSTD_compressBound(data.size()));
    const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
    if (ZSTD_isError(n)) throw std::runtime_error("ZSTD_compress");
    out.resize(n);
    return out;
}

Bytes zip_archive(const std::vector<ZipMember>& members, const ZipOptions& options) {
    constexpr uint32_t wide = 0xFFFFFFFF;
    Bytes out, directory;
    for (const ZipMember& m : members) {
        const Bytes payload = payload_of(m);
        const uint64_t size = m.recorded_size.value_or(m.data.size());
        // Taken over the uncompressed data even where a payload replaces it, so a payload that
        // unpacks to other bytes fails the check.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
        // Read before the header is written, so that it is the header's own position, which the
        // directory entry stores.
        const uint64_t offset = out.size();
        if (options.local_headers) options.local_headers->push_back(offset);

        put32(out, 0x04034b50);
        put16(out, options.zip64 ? 45 : 20);
        put16(out, m.flags);
        put16(out, m.method);
        put32(out, 0); // time and date
        put32(out, crc);
        put32(out, options.zip64 ? wide : payload.size());
        put32(out, options.zip64 ? wide : size);
        put16(out, m.name.size());
        put16(out, 0);
        append(out, m.name);
        append(out, payload);

        put32(directory, 0x02014b50);
        put16(directory, m.made_by);
        put16(directory, options.zip64 ? 45 : 20);
        put16(directory, m.flags);
        put16(directory, m.method);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, options.zip64 ? wide : payload.size());
        put32(directory, options.zip64 ? wide : size);
        put16(directory, m.name.size());
        // 28 is the extra field's 4-byte head plus three 8-byte values.
        put16(directory, options.zip64 ? 28 : 0);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, m.external_attributes);
        put32(directory, options.zip64 ? wide : offset);
        append(directory, m.name);
        if (options.zip64) {
            put16(directory, 0x0001);
            put16(directory, 24);
            // The format fixes this order, uncompressed size first, the reverse of the 32-bit
            // fields above.
            put64(directory, size);
            put64(directory, payload.size());
            put64(directory, offset);
        }
    }
    const uint64_t directory_offset = out.size();
    append(out, directory);
    if (options.zip64) {
        const uint64_t wide_end = out.size();
        put32(out, 0x06064b50);
        // The record's length without its first 12 bytes (signature and this field): 56 - 12 = 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, members.size());
        put64(out, members.size());
        put64(out, directory.size());
        put64(out, directory_offset);
        put32(out, 0x07064b50);
        put32(out, 0);
        // The locator points back at the zip64 end record, so its position had to be kept before
        // that record was written.
        put64(out, wide_end);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, options.zip64 ? 0xFFFF : members.size());
    put16(out, options.zip64 ? 0xFFFF : members.size());
    put32(out, options.zip64 ? wide : directory.size());
    put32(out, options.zip64 ? wide : directory_offset);
    put16(out, options.comment.size());
    append(out, options.comment);
    return out;
}

} // namespace test
