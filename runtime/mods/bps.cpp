/*
 * Applies a BPS patch to a source image and hands the result over only after the sizes and all
 * three checksums agree. BpsApplication carries the output written so far, the read position in
 * the patch and two copy cursors from one action to the next. apply_bps_patch reads the header
 * numbers, checks the patch's own checksum, then runs actions until the position reaches the
 * checksums at the end. One refused action ends the whole run, so a state that a failed action
 * left half moved is never used again.
 */
#include "recomp/mods/bps.h"

#include <cstring>
#include <zlib.h>

namespace recomp::mods {

namespace {

constexpr uint8_t magic[4] = {'B', 'P', 'S', '1'};
constexpr size_t checksums_size = 12;

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    // The running value is passed back into each call, so the chunks give the same result as one
    // pass. An empty range skips the loop and gives 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    while (!bytes.empty()) {
        const size_t chunk = std::min<size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(chunk));
        bytes = bytes.subspan(chunk);
    }
    return static_cast<uint32_t>(crc);
}

uint32_t read_le32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Room for `length` more bytes within the declared target.
bool fits_target(const BpsApplication& state, uint64_t length) {
    // The subtraction cannot wrap, because every action passes this check before it appends and so
    // the output never grows beyond target_size. Adding length to the output size instead could
    // overflow for a huge length.
    return length <= state.target_size - state.output.size();
}

// cursor + delta, when it stays within [0, limit].
bool moved_cursor(int64_t cursor, int64_t delta, int64_t& out) {
    // Only the lower bound and overflow are tested here. The callers compare the result with the
    // source size or with the bytes written so far.
    return !__builtin_add_overflow(cursor, delta, &out) && out >= 0;
}

} // namespace

// Each byte gives seven bits, lowest group first, and a set high bit marks the last byte. Every
// further byte also adds its weight, so no value has two spellings: 0x80 is 0, while 0x00 0x80 is
// 0 + 128 + 0 = 128. Overflow or a patch that ends mid-number gives false, with position and value
// unchanged.
bool bps_read_number(std::span<const uint8_t> patch, size_t& position, uint64_t& value) {
    uint64_t result = 0;
    uint64_t weight = 1;
    size_t at = position;
    while (at < patch.size()) {
        const uint8_t byte = patch[at++];
        uint64_t part = 0;
        if (__builtin_mul_overflow(uint64_t(byte & 0x7F), weight, &part) ||
            __builtin_add_overflow(result, part, &result)) {
            return false;
        }
        if (byte & 0x80) {
            position = at;
            value = result;
            return true;
        }
        if (__builtin_mul_overflow(weight, uint64_t(128), &weight) ||
            __builtin_add_overflow(result, weight, &result)) {
            return false;
        }
    }
    return false;
}

bool bps_read_signed_number(std::span<const uint8_t> patch, size_t& position, int64_t& value) {
    uint64_t raw = 0;
    if (!bps_read_number(patch, position, raw)) {
        return false;
    }
    // The lowest bit is the sign and the rest the magnitude: 4 gives 2 and 5 gives -2. After the
    // shift the magnitude fits in 63 bits, so negating it cannot overflow.
    const int64_t magnitude = static_cast<int64_t>(raw >> 1);
    value = (raw & 1) ? -magnitude : magnitude;
    return true;
}

bool bps_read_u32(std::span<const uint8_t> patch, size_t& position, uint32_t& value) {
    if (position > patch.size() || patch.size() - position < 4) {
        return false;
    }
    value = read_le32(patch.data() + position);
    position += 4;
    return true;
}

// Copies source bytes from the same offset the output has reached: with 100 bytes written, a
// length of 4 takes source bytes 100 to 103. The source cursor is neither used nor moved.
bool bps_source_read(BpsApplication& state, uint64_t length) {
    const uint64_t offset = state.output.size();
    if (!fits_target(state, length) || offset > state.source.size() || length > state.source.size() - offset) {
        return false;
    }
    const uint8_t* from = state.source.data() + offset;
    state.output.insert(state.output.end(), from, from + length);
    return true;
}

bool bps_target_read(BpsApplication& state, uint64_t length) {
    // The bound is the whole patch, checksums included. A read that runs into them leaves the
    // position past the end of the actions, which the caller refuses after its loop.
    if (!fits_target(state, length) || length > state.patch.size() - state.position) {
        return false;
    }
    const uint8_t* from = state.patch.data() + state.position;
    state.output.insert(state.output.end(), from, from + length);
    state.position += length;
    return true;
}

bool bps_source_copy(BpsApplication& state, uint64_t length) {
    int64_t delta = 0;
    int64_t cursor = 0;
    // The cursor is compared with the source size before the subtraction, which would otherwise
    // wrap. The delta is relative to where the previous source copy ended, not to the start of the
    // source.
    if (!bps_read_signed_number(state.patch, state.position, delta) ||
        !moved_cursor(state.source_cursor, delta, cursor) || !fits_target(state, length) ||
        uint64_t(cursor) > state.source.size() || length > state.source.size() - uint64_t(cursor)) {
        return false;
    }
    const uint8_t* from = state.source.data() + cursor;
    state.output.insert(state.output.end(), from, from + length);
    state.source_cursor = cursor + static_cast<int64_t>(length);
    return true;
}

bool bps_target_copy(BpsApplication& state, uint64_t length) {
    int64_t delta = 0;
    int64_t cursor = 0;
    // The cursor must point at a byte already written. Cursor and output then grow together, so it
    // stays inside for any length: with output "AB", cursor 1 and length 3 the result is "ABBBB".
    if (!bps_read_signed_number(state.patch, state.position, delta) ||
        !moved_cursor(state.target_cursor, delta, cursor) || uint64_t(cursor) >= state.output.size() ||
        !fits_target(state, length)) {
        return false;
    }
    // Byte by byte: a cursor close to the end repeats the bytes just written.
    for (uint64_t i = 0; i < length; i++) {
        state.output.push_back(state.output[static_cast<size_t>(cursor++)]);
    }
    state.target_cursor = cursor;
    return true;
}

BpsResult apply_bps_patch(std::span<const uint8_t> source, std::span<const uint8_t> patch,
                          std::vector<uint8_t>& output) {
    // The shortest patch accepted here is 16 bytes, which also keeps the later subtractions of the
    // checksum sizes from wrapping.
    if (patch.size() < sizeof(magic) + checksums_size || std::memcmp(patch.data(), magic, sizeof(magic)) != 0) {
        return BpsResult::InvalidPatch;
    }
    BpsApplication state;
    state.source = source;
    state.patch = patch;
    state.position = sizeof(magic);
    uint64_t source_size = 0;
    uint64_t metadata_size = 0;
    if (!bps_read_number(patch, state.position, source_size) ||
        !bps_read_number(patch, state.position, state.target_size) ||
        !bps_read_number(patch, state.position, metadata_size) ||
        metadata_size >= patch.size() - state.position) {
        return BpsResult::InvalidPatch;
    }
    state.position += metadata_size;

    // The last 12 bytes are three little-endian checksums: the source's at 0, the target's at 4
    // and the patch's at 8. The last one covers everything before itself, including the other two.
    const size_t actions_end = patch.size() - checksums_size;
    const uint8_t* checksums = patch.data() + actions_end;
    if (state.position > actions_end || crc32_of(patch.first(patch.size() - 4)) != read_le32(checksums + 8) ||
        state.target_size > max_bps_target_size) {
        return BpsResult::InvalidPatch;
    }
    if (source_size != source.size()) {
        return BpsResult::WrongSource;
    }

    // The declared size has passed the max_bps_target_size check by now, so a patch cannot ask for
    // an unbounded reservation.
    state.output.reserve(state.target_size);
    while (state.position < actions_end) {
        uint64_t action = 0;
        if (!bps_read_number(patch, state.position, action)) {
            return BpsResult::InvalidPatch;
        }
        // The low two bits choose the action and the rest is the length less one, so no action is
        // empty: 13 is action 1 with length 3 + 1 = 4.
        const uint64_t length = (action >> 2) + 1;
        bool done = false;
        switch (action & 3) {
            case 0: done = bps_source_read(state, length); break;
            case 1: done = bps_target_read(state, length); break;
            case 2: done = bps_source_copy(state, length); break;
            case 3: done = bps_target_copy(state, length); break;
        }
        if (!done) {
            return BpsResult::InvalidPatch;
        }
    }
    // The last action must end exactly where the checksums start. The
    // source's checksum is only compared now: a malformed patch is reported
    // as malformed rather than as meant for another image.
    if (state.position != actions_end) {
        return BpsResult::InvalidPatch;
    }
    if (crc32_of(source) != read_le32(checksums)) {
        return BpsResult::WrongSource;
    }
    if (state.output.size() != state.target_size || crc32_of(state.output) != read_le32(checksums + 4)) {
        return BpsResult::InvalidPatch;
    }
    // The caller's vector is touched only here, so any result but Applied leaves it as it was.
    output = std::move(state.output);
    return BpsResult::Applied;
}

} // namespace recomp::mods
