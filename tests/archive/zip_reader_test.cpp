// The zip reader on synthetic archives: which entries it lists, zip64, the
// damaged directories it refuses, and archives read from their files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/zip_reader.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace {

// Opened as the texture packs open one; why one could not is not read here.
std::unique_ptr<archive::ZipFile> open_zip_file(const std::filesystem::path& path) {
    std::string problem;
    return archive::ZipFile::open(path, problem);
}

using archive::Compression;
using archive::ZipReader;
using test::Bytes;
using test::ZipMember;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Keeps the order of the reader's entries, so comparing the result checks order and duplicates as
// well as names.
std::vector<std::string> names(const ZipReader& reader) {
    std::vector<std::string> out;
    for (const auto& e : reader.entries()) out.push_back(e.name);
    return out;
}

// Returns a marker in place of the text when the read fails, so that one comparison covers both
// outcomes. The buffer is as large as the entry's recorded size, which is not checked first: don't
// use this on entries that claim huge sizes.
std::string read_text(const ZipReader& reader, const archive::ZipEntry& entry) {
    std::string out(entry.uncompressedSize, '\0');
    if (!reader.read(entry, {reinterpret_cast<uint8_t*>(out.data()), out.size()})) return "<failed>";
    return out;
}

TEST(ZipReaderEntries, ListsFilesOnlyUnderSafeNames) {
    struct Case {
        ZipMember member;
        const char* listed; // nullptr: not listed
    };
    // The high byte, 3, says the entry was made on Unix, which gives the upper half of the
    // external attributes its meaning as a file mode.
    const uint16_t unix_made = 0x031E;
    const Case cases[] = {
        {{.name = "plain.png"}, "plain.png"},
        {{.name = "a\\b\\c.png"}, "a/b/c.png"},
        {{.name = "a/..b/c.png"}, "a/..b/c.png"},
        {{.name = "./here.png"}, "./here.png"},
        {{.name = "/etc/passwd"}, nullptr},
        {{.name = "\\windows\\x.dll"}, nullptr},
        {{.name = "C:/x.png"}, nullptr},
        {{.name = "../up.png"}, nullptr},
        {{.name = "a/../../up.png"}, nullptr},
        {{.name = "a\\..\\up.png"}, nullptr},
        {{.name = "a/.."}, nullptr},
        {{.name = ""}, nullptr},
        {{.name = "folder/"}, nullptr},
        {{.name = "dosfolder", .external_attributes = 0x10}, nullptr},
        {{.name = "unixfolder", .made_by = unix_made, .external_attributes = test::unix_mode(0040755)}, nullptr},
        {{.name = "link.png", .data = bytes_of("target.png"), .made_by = unix_made,
          .external_attributes = test::unix_mode(0120777)},
         nullptr},
        {{.name = "unixfile.png", .made_by = unix_made, .external_attributes = test::unix_mode(0100644)}, "unixfile.png"},
    };
    for (const Case& c : cases) {
        const Bytes zip = test::zip_archive({c.member});
        const auto reader = ZipReader::open(zip);
        // A name that is not listed must not make the archive itself fail to open; the entry is
        // just left out.
        ASSERT_TRUE(reader) << c.member.name;
        if (c.listed) {
            EXPECT_EQ(names(*reader), std::vector<std::string>{c.listed}) << c.member.name;
        } else {
            EXPECT_TRUE(reader->entries().empty()) << c.member.name;
        }
    }
}

TEST(ZipReaderEntries, MethodsAndEncryptionGiveTheCompression) {
    const Bytes text = bytes_of("the quick brown fox jumps over the lazy dog, again and again and again");
    // Method 12 is bzip2, and flag bit 0 marks encryption. The encrypted member keeps the default
    // method, stored, so its Unsupported result can come from the flag alone. The order here is
    // the order of `expected`.
    const Bytes zip = test::zip_archive({
        {.name = "stored", .data = text},
        {.name = "deflated", .data = text, .method = 8},
        {.name = "zstd", .data = text, .method = 93},
        {.name = "bzip2", .data = text, .method = 12},
        {.name = "encrypted", .data = text, .flags = 1},
    });
    const auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    const Compression expected[] = {Compression::Stored, Compression::Deflate, Compression::Zstd,
                                    Compression::Unsupported, Compression::Unsupported};
    ASSERT_EQ(reader->entries().size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        const auto& e = reader->entries()[i];
        EXPECT_EQ(e.compression, expected[i]) << e.name;
        // The size is still listed for the two entries that cannot be read.
        EXPECT_EQ(e.uncompressedSize, text.size()) << e.name;
        EXPECT_EQ(read_text(*reader, e), i < 3 ? std::string(text.begin(), text.end()) : "<failed>") << e.name;
    }
}

// An empty file deflated into no bytes at all (not even the final block)
// reads as empty, as general-purpose readers read it, but only when nothing
// recorded says it held more.
TEST(ZipReaderEntries, ADeflatedEntryOfNoBytesIsEmptyWhenItsRecordsSaySo) {
    struct Case {
        const char* what;
        ZipMember member;
        bool read;
    };
    // `payload` stands in for the compressed bytes while `data` still supplies the recorded size
    // and CRC, and `recorded_size` overrides the size. The third row therefore records size 0 with
    // the CRC of "x", leaving the CRC as the one sign that something was lost.
    const Case cases[] = {
        {"no bytes, size 0, CRC of no bytes", {.name = "e", .method = 8, .payload = Bytes{}}, true},
        {"the final block alone", {.name = "e", .method = 8}, true},
        {"no bytes but the CRC of one", {.name = "e", .data = bytes_of("x"), .method = 8, .payload = Bytes{},
                                         .recorded_size = 0}, false},
        {"no bytes but a size of 3", {.name = "e", .data = bytes_of("abc"), .method = 8, .payload = Bytes{}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes zip = test::zip_archive({c.member});
        const auto reader = ZipReader::open(zip);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->entries().size(), 1u);
        const archive::ZipEntry& entry = reader->entries().front();
        std::vector<uint8_t> out(entry.uncompressedSize);
        // The plain read gives the same answer as the verified one here, so for an entry of no
        // bytes it too has to refuse a CRC that does not fit.
        EXPECT_EQ(reader->read(entry, out), c.read);
        EXPECT_EQ(reader->readVerified(entry, out), c.read);
    }
}

TEST(ZipReaderEntries, Zip64RecordsAndCommentsAreRead) {
    const Bytes big = test::text_bytes(70000, 4);
    for (bool zip64 : {false, true}) {
        // The comment contains the end record's own signature. A search backwards from the end of
        // the file meets those four bytes before the real record and must not settle on them.
        const Bytes zip = test::zip_archive({{.name = "a.txt", .data = bytes_of("first")},
                                             {.name = "b/big.txt", .data = big, .method = 8}},
                                            {.zip64 = zip64, .comment = "made by a test, PK\x05\x06 inside"});
        const auto reader = ZipReader::open(zip);
        ASSERT_TRUE(reader) << zip64;
        ASSERT_EQ(names(*reader), (std::vector<std::string>{"a.txt", "b/big.txt"}));
        EXPECT_EQ(read_text(*reader, reader->entries()[0]), "first");
        EXPECT_EQ(read_text(*reader, reader->entries()[1]), std::string(big.begin(), big.end()));
        // The second local header follows the first entry's 30-byte header, 5-byte name and 5
        // bytes of data, at offset 40. The same number is expected with zip64 on.
        EXPECT_EQ(reader->entries()[1].localHeaderOffset, 30u + 5 + 5);
    }
}

// Mods and installers look files up by name: only the exact stored name
// (letter case and folder prefix included) finds an entry.
TEST(ZipReaderEntries, FindTakesOnlyTheExactStoredName) {
    const Bytes zip = test::zip_archive({{.name = "mod.json", .data = bytes_of("first")},
                                         {.name = "Sub/Thumb.png", .data = bytes_of("png"), .method = 8},
                                         {.name = "mod.json", .data = bytes_of("second")}});
    const auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    // Two entries carry this name, and the first in the directory wins.
    const archive::ZipEntry* manifest = reader->find("mod.json");
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(read_text(*reader, *manifest), "first");
    ASSERT_NE(reader->find("Sub/Thumb.png"), nullptr);
    EXPECT_EQ(read_text(*reader, *reader->find("Sub/Thumb.png")), "png");
    // Listing turns backslashes into slashes, but a lookup does not: "Sub\Thumb.png" finds nothing
    // although "Sub/Thumb.png" is there.
    for (const char* missing : {"Mod.json", "MOD.JSON", "mod.json ", "Thumb.png", "sub/Thumb.png", "Sub\\Thumb.png",
                                "/Sub/Thumb.png", "Sub", ""}) {
        EXPECT_EQ(reader->find(missing), nullptr) << missing;
    }
}

// A damaged entry can still decompress to its recorded size; the verified
// read compares the bytes with the recorded CRC-32.
TEST(ZipReaderDamage, AFlippedDataByteFailsTheVerifiedRead) {
    const Bytes text = test::text_bytes(3000, 3);
    for (uint16_t method : {0, 8, 93}) {
        std::vector<size_t> local;
        const test::ZipMember member{.name = "code.bin", .data = text, .method = method};
        const Bytes good = test::zip_archive({member}, {.local_headers = &local});
        const auto reader = ZipReader::open(good);
        ASSERT_TRUE(reader);
        const archive::ZipEntry entry = reader->entries().front();
        Bytes out(entry.uncompressedSize);
        ASSERT_TRUE(reader->readVerified(entry, out)) << method;
        EXPECT_EQ(out, text) << method;

        // The data starts after the 30-byte local header and the name: 38 bytes past the header's
        // offset for "code.bin". This holds while the writer adds no extra field there.
        const size_t start = local[0] + 30 + member.name.size();
        // The first, middle and last compressed bytes, so that damage to a stream's opening, body
        // and end is tried for each method.
        for (size_t at : {start, start + entry.compressedSize / 2, start + entry.compressedSize - 1}) {
            Bytes damaged = good;
            damaged[at] ^= 0x10;
            const auto damaged_reader = ZipReader::open(damaged);
            // Opening still succeeds, since the directory is untouched; the damage shows when the
            // data is read.
            ASSERT_TRUE(damaged_reader);
            // `out` was sized from the undamaged entry and still fits, because the flipped bit
            // lies outside the recorded sizes.
            EXPECT_FALSE(damaged_reader->readVerified(damaged_reader->entries().front(), out))
                << "method " << method << ", byte " << at - start;
        }
    }
}

// A recorded size is the archive's claim; a caller asks whether the data
// could reach it before allocating for it. The best real ratios must pass.
TEST(ZipReaderDamage, SizesTheDataCannotReachAreImpossible) {
    const Bytes zeros(4 << 20, 0);
    // 3 GiB is above what a signed 32-bit number holds but still fits the ordinary 32-bit size
    // field, so no zip64 record is needed to claim it.
    const uint64_t huge = 3ull << 30;
    struct Case {
        const char* what;
        test::ZipMember member;
        bool possible;
    };
    // Deflate cannot expand its input much beyond 1000 to 1, and long runs of zeros come close to
    // that. The 4 MiB of zeros must therefore pass, while the same data claiming 16 MiB must not.
    // Too strict a bound fails the second and third rows, too loose a one the last.
    const Case cases[] = {
        {"stored", {.name = "s", .data = bytes_of("hello")}, true},
        {"deflated zeros", {.name = "d", .data = zeros, .method = 8}, true},
        {"Zstandard zeros", {.name = "z", .data = zeros, .method = 93}, true},
        {"deflated, 3 GiB claimed", {.name = "d", .data = bytes_of("hello"), .method = 8, .recorded_size = huge},
         false},
        {"Zstandard, 3 GiB claimed", {.name = "z", .data = bytes_of("hello"), .method = 93, .recorded_size = huge},
         false},
        {"deflated zeros, four times the size claimed",
         {.name = "d", .data = zeros, .method = 8, .recorded_size = 4 * zeros.size()}, false},
    };
    for (const Case& c : cases) {
        const Bytes zip = test::zip_archive({c.member});
        const auto reader = ZipReader::open(zip);
        ASSERT_TRUE(reader) << c.what;
        const archive::ZipEntry& entry = reader->entries().front();
        // The answer comes from the entry's records alone, without a reader or a buffer.
        EXPECT_EQ(ZipReader::sizeIsPossible(entry), c.possible) << c.what;
        // Only sizes judged possible are allocated, so the 3 GiB claims cost no memory.
        if (c.possible) {
            Bytes out(entry.uncompressedSize);
            EXPECT_TRUE(reader->readVerified(entry, out)) << c.what;
        }
    }
}

// Each edit damages the central directory or the records it points at;
// the reader must refuse the archive rather than list what it cannot trust.
TEST(ZipReaderDamage, DamagedDirectoriesAreRefused) {
    const Bytes text = test::text_bytes(300, 9);
    std::vector<size_t> local;
    const Bytes good = test::zip_archive({{.name = "a.txt", .data = text}, {.name = "b.txt", .data = text, .method = 8}},
                                         {.local_headers = &local});
    const size_t end = good.size() - 22;
    // Two records of 46 fixed bytes and a 5-byte name each end where the end record begins. The
    // second record is therefore at directory + 51.
    const size_t directory = end - 2 * 46 - 2 * 5;
    // Shows that the undamaged archive opens, so each refusal below is due to its edit.
    ASSERT_TRUE(ZipReader::open(good));

    auto put32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
    };
    // In the end record, 10 is the total entry count, 12 the directory's size, 16 its offset and
    // 20 the comment length. In a directory record, 20 is the compressed size, 24 the uncompressed
    // size, 28 the name length and 42 the local header offset. Several edits go just one past the
    // limit: the directory is 2 * 46 + 10 = 102 bytes and is given as 103, and the stored entry
    // has 300 bytes and claims 301.
    const Case cases[] = {
        {"no end record", [&](Bytes& b) { b[end] = 'X'; }},
        {"ten bytes", [&](Bytes& b) { b.resize(10); }},
        {"directory offset past the end", [&](Bytes& b) { put32(b, end + 16, static_cast<uint32_t>(b.size())); }},
        {"directory size past the end record", [&](Bytes& b) { put32(b, end + 12, 46 * 2 + 10 + 1); }},
        {"more entries than records", [&](Bytes& b) { b[end + 10] = 3; }},
        {"record signature", [&](Bytes& b) { b[directory + 46 + 5] = 0; }},
        {"name length past the directory", [&](Bytes& b) { b[directory + 28] = 0xFF; }},
        {"data reaching into the directory", [&](Bytes& b) { put32(b, directory + 46 + 5 + 20, 0x10000); }},
        {"local header offset past the data", [&](Bytes& b) { put32(b, directory + 42, static_cast<uint32_t>(directory)); }},
        {"stored entry longer than its data", [&](Bytes& b) { put32(b, directory + 24, 301); }},
        {"comment longer than the file", [&](Bytes& b) { b[end + 20] = 1; }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one edit from hiding the effect of the next.
        Bytes damaged = good;
        c.edit(damaged);
        EXPECT_FALSE(ZipReader::open(damaged)) << c.what;
    }

    Bytes zip64 = test::zip_archive({{.name = "a.txt", .data = text}}, {.zip64 = true});
    // The zip64 locator is 20 bytes long and stands directly before the end record. The offset of
    // the zip64 end record is at its byte 8.
    const size_t locator = zip64.size() - 22 - 20;
    put32(zip64, locator + 8, 0x7FFFFFFF);
    EXPECT_FALSE(ZipReader::open(zip64)) << "zip64 end record out of the file";
}

// Local headers are only trusted as far as the bytes go: a record that
// points a header or its data past the end fails to read.
TEST(ZipReaderDamage, LocalHeadersPastTheEndFailToRead) {
    const Bytes zip = test::zip_archive({{.name = "a.txt", .data = bytes_of("hello")}});
    const auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    // A copy, so that its offset can be changed below while the reader's own entries stay as they
    // were.
    archive::ZipEntry entry = reader->entries().front();
    std::string out(16, '\0');
    const std::span<uint8_t> buffer{reinterpret_cast<uint8_t*>(out.data()), out.size()};

    Bytes long_name = zip;
    // Bytes 26 and 27 of the local header hold its name length. The single entry's header is at
    // offset 0, so a length of 65535 puts the data far past the end. The directory is unharmed,
    // which is why opening succeeds and the read has to notice.
    long_name[26] = 0xFF;
    long_name[27] = 0xFF;
    EXPECT_FALSE(ZipReader::open(long_name)->read(entry, buffer));

    // Ten bytes remain from here, too few for a 30-byte local header.
    entry.localHeaderOffset = zip.size() - 10;
    EXPECT_FALSE(reader->read(entry, buffer));
    // This is 2^64 - 6. Adding the header's 30 bytes wraps round to 24, which would pass a bounds
    // check done on the sum.
    entry.localHeaderOffset = ~0ull - 5;
    EXPECT_FALSE(reader->read(entry, buffer));
}

TEST(ZipFileOpen, OpensAFileAndReadsItsEntries) {
    test::TempFolder folder;
    const Bytes zip = test::zip_archive({{.name = "x/y.bin", .data = bytes_of("payload"), .method = 93}});
    test::write_text(folder / "pack.rtz", std::string(zip.begin(), zip.end()));
    // More than 22 bytes, so the file is refused for having no end record and not merely for being
    // too short to hold one.
    test::write_text(folder / "notes.txt", "not an archive, but longer than twenty-two bytes");

    const auto file = open_zip_file(folder / "pack.rtz");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->entries().size(), 1u);
    EXPECT_EQ(read_text(file->reader(), file->entries()[0]), "payload");

    // A failed open must leave stderr empty; its reason goes into the string passed to
    // ZipFile::open.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_zip_file(folder / "notes.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Read from its file, piece by piece, an archive gives what it gives from
// memory: entries larger than one piece of the file, Zstandard frames one
// after another, and the streams that must fail.
TEST(ZipFileOpen, EntriesReadFromTheFileAsFromMemory) {
    test::TempFolder folder;
    // Random bytes hardly compress, so the deflated and Zstandard streams stay about as large as
    // the data and also span several pieces of the file.
    const Bytes big = test::random_bytes(700 * 1024, 7);
    const Bytes first = test::random_bytes(300 * 1024, 8), second = test::text_bytes(5000, 9);
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    Bytes frames = test::zstd_compress(first);
    const Bytes second_frame = test::zstd_compress(second);
    frames.insert(frames.end(), second_frame.begin(), second_frame.end());
    Bytes cut_frames = frames;
    // Drops half of the second frame. The first frame is still complete, so a reader that stops
    // after one good frame would miss the cut.
    cut_frames.resize(frames.size() - second_frame.size() / 2);
    // The two rows with a wrong `recorded_size` miss the 5000 bytes of `second` by one in each
    // direction, so neither a stream that goes on nor one that stops early may pass.
    const struct {
        ZipMember member;
        bool reads;
    } rows[] = {
        {{.name = "stored", .data = big}, true},
        {{.name = "deflated", .data = big, .method = 8}, true},
        {{.name = "zstd", .data = big, .method = 93}, true},
        {{.name = "zstd frames", .data = both, .method = 93, .payload = frames}, true},
        {{.name = "zstd frames cut", .data = both, .method = 93, .payload = cut_frames}, false},
        {{.name = "zstd longer than recorded", .data = second, .method = 93, .recorded_size = 4999}, false},
        {{.name = "zstd shorter than recorded", .data = second, .method = 93, .recorded_size = 5001}, false},
        {{.name = "zstd empty", .method = 93}, true},
        {{.name = "deflated into nothing", .method = 8, .payload = Bytes{}}, true},
    };
    std::vector<ZipMember> members;
    for (const auto& row : rows) members.push_back(row.member);
    for (const test::ZipOptions& options : {test::ZipOptions{}, test::ZipOptions{.zip64 = true, .comment = "note"}}) {
        SCOPED_TRACE(options.zip64 ? "zip64" : "zip");
        const Bytes zip = test::zip_archive(members, options);
        test::write_text(folder / "pack.rtz", std::string(zip.begin(), zip.end()));
        const auto file = open_zip_file(folder / "pack.rtz");
        const auto memory = ZipReader::open(zip);
        ASSERT_TRUE(file);
        ASSERT_TRUE(memory);
        // The loop below pairs rows and entries by index, so both readers must first list the same
        // names in the same order.
        ASSERT_EQ(names(file->reader()), names(*memory));
        for (size_t i = 0; i < std::size(rows); i++) {
            const ZipMember& member = rows[i].member;
            const std::string expected = rows[i].reads ? std::string(member.data.begin(), member.data.end()) : "<failed>";
            EXPECT_EQ(read_text(file->reader(), file->entries()[i]), expected) << member.name;
            EXPECT_EQ(read_text(*memory, memory->entries()[i]), expected) << member.name;
        }
        // Some rows have just failed to read. A stream that is bad in itself must not be taken for
        // a file that changed.
        EXPECT_TRUE(file->unchanged());
    }
}

// Another program cuts or rewrites an archive while it is open (a new pack
// copied over it): no read crashes, and from the first sign of it every
// entry fails to read, also those whose bytes are still there. A rewrite of
// the same size is found by an entry's checksum; on a drive whose times
// cannot tell it (it kept the file's time) only the entries that differ
// fail. A new file renamed over the name is a change too (the archive is
// opened again for each read); a new time or new permissions are none.
TEST(ZipFileOpen, AFileChangedWhileOpenGivesNoMoreEntries) {
    namespace fs = std::filesystem;
    test::TempFolder folder;
    const auto path = folder / "pack.rtz";
    // Builds archives that differ in the stored text of "a". With texts of equal length the layout
    // is the same too, so offsets taken from one hold for the other. The 64 KiB of "pad" puts "c"
    // many pages behind "b".
    const auto archive_with = [](const std::string& first_text, std::vector<size_t>* local) {
        return test::zip_archive({{.name = "a", .data = bytes_of(first_text)},
                                  {.name = "b", .data = test::text_bytes(20000, 3), .method = 8},
                                  {.name = "pad", .data = test::random_bytes(64 * 1024, 4)},
                                  {.name = "c", .data = bytes_of("third"), .method = 93}},
                                 {.local_headers = local});
    };
    std::vector<size_t> local;
    const Bytes zip = archive_with("first entry", &local);
    const Bytes other = archive_with("FIRST ENTRY", nullptr);
    // Equal sizes are what the rewrite cases rest on: the change has to be found by something
    // other than the file's length.
    ASSERT_EQ(zip.size(), other.size());
    const auto rewrite = [&](bool keep_time) {
        // Taken before the write, which would replace it with the present time.
        const fs::file_time_type before = fs::last_write_time(path);
        test::write_text(path, std::string(other.begin(), other.end()));
        if (keep_time) fs::last_write_time(path, before);
    };
    // Uses the verified read because a rewritten "a" has the same length and is stored: its bytes
    // would read without an error, and the CRC is what tells them apart.
    const auto verified = [](const ZipReader& reader, const char* name) {
        const archive::ZipEntry& entry = *reader.find(name);
        std::string out(entry.uncompressedSize, '\0');
        if (!reader.readVerified(entry, {reinterpret_cast<uint8_t*>(out.data()), out.size()})) return std::string("<failed>");
        return out;
    };
    // The reader that lends the entry is a temporary; it lives to the end of this statement, long
    // enough for the read.
    const std::string b_text = read_text(*ZipReader::open(zip), ZipReader::open(zip)->entries()[1]);
    const struct {
        const char* what;
        std::function<void()> change;
        const char* entry; // read right after the change
        bool changed;      // then every entry fails
    } cases[] = {
        {"cut inside an entry", [&] { fs::resize_file(path, local[1] + 40); }, "b", true},
        {"cut pages before an entry", [&] { fs::resize_file(path, local[2]); }, "c", true},
        {"rewritten in place", [&] { rewrite(false); }, "a", true},
        {"rewritten in place, its time kept", [&] { rewrite(true); }, "a", false},
        {"touched", [&] { fs::last_write_time(path, fs::file_time_type::clock::now()); }, nullptr, false},
        {"given new permissions", [&] { fs::permissions(path, fs::perms::owner_read); }, nullptr, false},
        {"renamed over",
         [&] {
             test::write_text(folder / "new.rtz", std::string(other.begin(), other.end()));
             fs::rename(folder / "new.rtz", path);
         },
         "a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        test::write_text(path, std::string(zip.begin(), zip.end()));
        // An hour in the past, so that a later write gets a clearly different time even where file
        // times are coarse.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        const auto file = open_zip_file(path);
        ASSERT_TRUE(file);
        const ZipReader& reader = file->reader();
        // Reads once before the change, so a failure afterwards cannot be blamed on how the
        // archive was opened.
        ASSERT_EQ(verified(reader, "a"), "first entry");
        c.change();
        if (c.entry != nullptr) EXPECT_EQ(verified(reader, c.entry), "<failed>");
        // In the row that keeps the file's time, "a" has just failed its checksum and the file
        // must still count as unchanged.
        EXPECT_EQ(file->unchanged(), !c.changed);
        if (c.changed) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
            // Puts the original bytes back. The entries must go on failing, so a change once seen
            // is remembered and not judged anew at each read.
            test::write_text(path, std::string(zip.begin(), zip.end()));
            for (const char* name : {"a", "b", "c"}) EXPECT_EQ(verified(reader, name), "<failed>") << name;
        } else {
            // "b" and "c" have the same bytes in both archives, so they still read correctly after
            // the rewrite that kept the file's time.
            EXPECT_EQ(verified(reader, "b"), b_text);
            EXPECT_EQ(verified(reader, "c"), "third");
        }
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// However many archives are open, none holds a descriptor between its
// reads: far more of them than the open-file limit lets a process hold
// (1,100 texture packs at a limit of 1,024) each open and read. In a child,
// whose limit is a few descriptors above those it holds.
TEST(ZipFileOpen, MoreArchivesThanTheOpenFileLimitAllowsEachOpenAndRead) {
    namespace fs = std::filesystem;
    test::TempFolder folder;
    const Bytes zip = test::zip_archive({{.name = "image.png", .data = test::random_bytes(3000, 5), .method = 8},
                                         {.name = "note", .data = bytes_of("pack"), .method = 93}});
    test::write_text(folder / "pack.rtz", std::string(zip.begin(), zip.end()));
    constexpr int archives = 150;
    // The limit is lowered in a child process, so the tests that run after this one keep theirs.
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        // Counts the descriptors already open through /proc, which ties this test to Linux. The
        // one used to list the folder may be counted as well, which merely loosens the limit
        // slightly.
        const auto held = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
        // Changes the soft limit alone. Eight spare descriptors are enough for opening and reading
        // one archive at a time, but far below the 150 that would be needed if each archive kept
        // its own.
        limit.rlim_cur = rlim_t(held) + 8;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
        // Holds each archive open until the child exits; letting them go inside the loop would
        // leave nothing to prove.
        std::vector<std::unique_ptr<archive::ZipFile>> open;
        for (int i = 0; i < archives; i++) {
            open.push_back(open_zip_file(folder / "pack.rtz"));
            if (!open.back()) _exit(11);
        }
        // Reading starts after the last archive is open, so each read has to get a descriptor
        // while 150 archives exist.
        for (const auto& file : open) {
            if (read_text(file->reader(), *file->reader().find("note")) != "pack") _exit(12);
        }
        // _exit ends the child without running destructors or exit handlers, so it cleans up
        // nothing that the parent still uses, such as the folder, and does not carry on with the
        // test run.
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if the child was ended by a signal, in which case it has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: not set up, 11: an archive did not open, 12: an entry did not read";
}

} // namespace
