// Limits of the zip reader on archives built to probe them: empty entries
// of every method, and central directories whose records share bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "support/zip_writer.h"

namespace {

using archive::ZipReader;
using test::Bytes;
using test::ZipMember;

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit. The caller keeps at + 3 inside the buffer.
uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// The archive's data as it is, then its one directory record `copies` times
// (named f000, f001, ...), each edited by `edit`, and an end record for them.
template <typename Edit>
Bytes with_repeated_record(const Bytes& one, size_t copies, Edit edit) {
    // An end record with no comment is 22 bytes long, so `one` must have been written without a
    // comment.
    const size_t end = one.size() - 22;
    // As `one` holds a single record, the directory's size is also that record's size: 46 fixed
    // bytes and the 4 of "f000" make 50.
    const uint32_t dir_size = le32(one, end + 12), dir_offset = le32(one, end + 16);
    // The copies begin where the old directory began, so the directory offset in the end record
    // stays right and is not rewritten below.
    Bytes out(one.begin(), one.begin() + dir_offset);
    for (size_t i = 0; i < copies; i++) {
        Bytes record(one.begin() + dir_offset, one.begin() + dir_offset + dir_size);
        // For i = 7, "1007" becomes "007". Three digits keep the names distinct for up to 1000
        // copies.
        const std::string name = std::to_string(1000 + i).substr(1);
        for (size_t c = 0; c < 3; c++) record[46 + 1 + c] = uint8_t(name[c]);
        edit(record, i);
        out.insert(out.end(), record.begin(), record.end());
    }
    Bytes end_record(one.begin() + end, one.end());
    // The end record holds the entry count twice, for this disk and for the whole archive, and the
    // two have to agree.
    put16(end_record, 8, uint32_t(copies));
    put16(end_record, 10, uint32_t(copies));
    put32(end_record, 12, uint32_t(copies * dir_size));
    out.insert(out.end(), end_record.begin(), end_record.end());
    return out;
}

TEST(ZipLimits, EmptyEntriesOfEveryMethodReadAsEmpty) {
    const Bytes text = test::text_bytes(200, 3);
    for (uint16_t method : {0, 8, 93}) {
        const Bytes zip = test::zip_archive({{.name = "before", .data = text, .method = method},
                                             {.name = "empty", .data = {}, .method = method},
                                             {.name = "after", .data = text, .method = method}});
        const auto reader = ZipReader::open(zip);
        ASSERT_TRUE(reader) << "method " << method;
        const archive::ZipEntry* empty = reader->find("empty");
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->uncompressedSize, 0u);
        // Into no buffer at all, and into a larger one that keeps its bytes.
        EXPECT_TRUE(reader->readVerified(*empty, {})) << "method " << method;
        Bytes room(4, 0xEE);
        EXPECT_TRUE(reader->read(*empty, room)) << "method " << method;
        EXPECT_EQ(room, Bytes(4, 0xEE));
        Bytes after(text.size());
        // Reading the entry behind the empty one shows that the empty one did not shift where its
        // neighbour's data is found.
        EXPECT_TRUE(reader->readVerified(*reader->find("after"), after)) << "method " << method;
        EXPECT_EQ(after, text);
    }
}

// One compressed megabyte named a thousand times is a gigabyte that every
// read verifies; general-purpose readers refuse records that share bytes.
TEST(ZipLimits, RecordsSharingBytesMakeTheArchiveUnreadable) {
    const Bytes zeros(1 << 20, 0);
    const Bytes one = test::zip_archive({{.name = "f000", .data = zeros, .method = 8}});
    ASSERT_LT(one.size(), 2048u);
    std::vector<size_t> headers;
    const Bytes two = test::zip_archive(
        {{.name = "f000", .data = zeros, .method = 8}, {.name = "f001", .data = zeros, .method = 8}},
        {.local_headers = &headers});
    ASSERT_EQ(headers.size(), 2u);
    // The directory offset plus the first record's 46 fixed bytes and 4-byte name, so 50 bytes in.
    const size_t second_record = le32(two, two.size() - 22 + 16) + 46 + 4;

    struct Case {
        const char* what;
        Bytes zip;
        bool opens;
    };
    const Case cases[] = {
        {"a thousand records on one block", with_repeated_record(one, 1000, [](Bytes&, size_t) {}), false},
        {"two records on one block", with_repeated_record(one, 2, [](Bytes&, size_t) {}), false},
        {"a header inside the first entry's data",
         [&] {
             Bytes zip = two;
             // Field 42 is the local header offset. The first entry's data begins 30 + 4 = 34
             // bytes after its header, so 40 lies six bytes into that data.
             put32(zip, second_record + 42, uint32_t(headers[0] + 40));
             return zip;
         }(),
         false},
        {"the first entry's data claimed into the second's header",
         [&] {
             Bytes zip = two;
             const size_t first_record = le32(two, two.size() - 22 + 16);
             // Field 20 is the compressed size; one byte more makes the first entry's data overlap
             // the local header that follows it.
             put32(zip, first_record + 20, le32(zip, first_record + 20) + 1);
             return zip;
         }(),
         false},
        {"two entries side by side", two, true},
    };
    for (const Case& c : cases) {
        const auto reader = ZipReader::open(c.zip);
        EXPECT_EQ(reader.has_value(), c.opens) << c.what;
        if (c.opens) {
            Bytes out(zeros.size());
            for (const archive::ZipEntry& entry : reader->entries()) EXPECT_TRUE(reader->readVerified(entry, out));
        }
    }
}

} // namespace
