/*
 * Opens the given bytes as a zip archive and checks what the reader promises about each entry it
 * lists: separate spans, a harmless relative name, a place inside the input and a working lookup
 * by name. Entries of moderate size are then read into a buffer with guard bytes behind it. A
 * broken promise aborts the process, while an input the reader refuses is a normal result.
 */
#include "zip_fuzz_one.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive/zip_reader.h"

namespace archive {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "zip fuzz: %s\n", what);
    std::abort();
}

constexpr uint8_t canary = 0xA5;
constexpr size_t canary_bytes = 64;
// Inputs are small; an entry claiming more than this is not worth a buffer.
constexpr uint64_t largest_read = 1u << 22;

} // namespace

int fuzz_one(const uint8_t* data, size_t size) {
    const std::optional<ZipReader> reader = ZipReader::open({data, size});
    if (!reader) return 0;
    // Listed entries never share bytes: their headers and data lie apart.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const ZipEntry& entry : reader->entries()) spans.emplace_back(entry.localHeaderOffset, entry.compressedSize);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); i++) {
        // 30 is the fixed part of a zip local header. An entry at 0 with 100 compressed bytes
        // pushes the next one to 130 or later; name and extra field are not counted, so this is a
        // lower bound.
        if (spans[i].first < spans[i - 1].first + 30 + spans[i - 1].second) fail("entries share bytes");
    }
    for (const ZipEntry& entry : reader->entries()) {
        const std::string& name = entry.name;
        if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) fail("unsafe name listed");
        if (name == ".." || name.starts_with("../") || name.ends_with("/..") || name.find("/../") != std::string::npos) {
            fail("climbing name listed");
        }
        // The offset is compared first, so the subtraction cannot wrap below zero.
        if (entry.localHeaderOffset > size || entry.compressedSize > size - entry.localHeaderOffset) {
            fail("entry outside the archive");
        }
        if (reader->find(name) == nullptr) fail("a listed name is not found");
        if (entry.uncompressedSize > largest_read) continue;
        // The reader is handed only the front part of the buffer; the canary bytes after it must
        // survive both reads.
        std::vector<uint8_t> out(entry.uncompressedSize + canary_bytes, canary);
        const std::span<uint8_t> target{out.data(), static_cast<size_t>(entry.uncompressedSize)};
        // The results are ignored because a damaged entry may fail to read; only a write past the
        // target counts.
        reader->read(entry, target);
        reader->readVerified(entry, target);
        for (size_t i = entry.uncompressedSize; i < out.size(); i++) {
            if (out[i] != canary) fail("write past the entry's size");
        }
    }
    return 0;
}

} // namespace archive
