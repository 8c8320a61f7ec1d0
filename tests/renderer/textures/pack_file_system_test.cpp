// Pack file systems over synthetic folders and archives: what they list,
// what they load, and how they fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "prism/packs/file_system.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using Prism::FileSystem;
using Prism::FileSystemDirectory;
using Prism::FileSystemZip;
using test::Bytes;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::multiset<std::string> listing(const FileSystem& fileSystem) {
    std::multiset<std::string> out;
    const auto end = fileSystem.end();
    for (auto it = fileSystem.begin(); !it->equals(*end); it->increment()) out.insert(it->value());
    return out;
}

void write_zip(const fs::path& path, const Bytes& zip) { test::write_text(path, std::string(zip.begin(), zip.end())); }

std::unique_ptr<FileSystemZip> zip_pack(const test::TempFolder& folder, const std::vector<test::ZipMember>& members,
                                        const std::string& base = "") {
    write_zip(folder / "pack.rtz", test::zip_archive(members));
    return FileSystemZip::create(folder / "pack.rtz", base);
}

// The bytes a load writes into a buffer filled with '#'; "<failed>" when it
// reports failure.
std::string load_text(const FileSystem& fileSystem, const std::string& path, size_t buffer_size) {
    std::string buffer(buffer_size, '#');
    if (!fileSystem.load(path, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size())) return "<failed>";
    return buffer;
}

TEST(PackFileSystemZip, BaseFolderChoosesTheVisibleEntries) {
    test::TempFolder folder;
    const std::vector<test::ZipMember> members = {{.name = "textures/a/b.png", .data = bytes_of("ab")},
                                                  {.name = "texturesX/c.png"},
                                                  {.name = "other/d.png"}};
    const auto based = zip_pack(folder, members, "textures");
    ASSERT_TRUE(based);
    EXPECT_EQ(listing(*based), std::multiset<std::string>{"a/b.png"});
    EXPECT_TRUE(based->exists("a/b.png"));
    EXPECT_EQ(based->getSize("a/b.png"), 2u);
    EXPECT_FALSE(based->exists("X/c.png"));
    EXPECT_FALSE(based->exists("textures/a/b.png"));

    const auto whole = zip_pack(folder, members);
    ASSERT_TRUE(whole);
    EXPECT_EQ(listing(*whole), (std::multiset<std::string>{"textures/a/b.png", "texturesX/c.png", "other/d.png"}));

    const auto nothing_below = zip_pack(folder, members, "missing");
    ASSERT_TRUE(nothing_below);
    EXPECT_TRUE(nothing_below->begin()->equals(*nothing_below->end()));
}

TEST(PackFileSystemZip, NamesUseForwardSlashesAndTheLaterDuplicateWins) {
    test::TempFolder folder;
    const auto pack = zip_pack(folder, {{.name = "a\\b.png", .data = bytes_of("first")},
                                        {.name = "a/b.png", .data = bytes_of("second"), .method = 8},
                                        {.name = "c.png", .data = bytes_of("c"), .method = 12},
                                        {.name = "d.png", .data = bytes_of("dd"), .method = 14}});
    ASSERT_TRUE(pack);
    EXPECT_EQ(listing(*pack), std::multiset<std::string>{"a/b.png"});
    EXPECT_EQ(load_text(*pack, "a/b.png", 6), "second");
    for (const char* unsupported : {"c.png", "d.png"}) {
        EXPECT_FALSE(pack->exists(unsupported)) << unsupported;
        EXPECT_EQ(pack->getSize(unsupported), 0u) << unsupported;
        EXPECT_EQ(load_text(*pack, unsupported, 8), "<failed>") << unsupported;
    }
    // Names are compared byte for byte; canonicalPath keeps what it is given.
    EXPECT_EQ(pack->canonicalPath("a/B.png"), "a/B.png");
    EXPECT_FALSE(pack->exists("a/B.png"));
    EXPECT_EQ(pack->getSize("missing.png"), 0u);
}

TEST(PackFileSystemZip, LoadsExactlyTheRecordedSizeOrFails) {
    test::TempFolder folder;
    const Bytes text = test::text_bytes(3000, 5);
    Bytes cut = test::deflate_raw(text);
    cut.resize(cut.size() / 2);
    std::vector<size_t> local;
    const Bytes zip = test::zip_archive(
        {{.name = "stored", .data = bytes_of("hello")},
         {.name = "zstd_short", .data = bytes_of("abc"), .method = 93, .recorded_size = 5},
         {.name = "deflate_short", .data = bytes_of("abc"), .method = 8, .recorded_size = 5},
         {.name = "deflate_cut", .data = text, .method = 8, .payload = cut},
         {.name = "deflate_long", .data = bytes_of("0123456789"), .method = 8, .recorded_size = 6},
         {.name = "zstd", .data = bytes_of("zstandard"), .method = 93},
         {.name = "bad_signature", .data = bytes_of("sig")},
         {.name = "long_local_name", .data = bytes_of("name")}},
        {.local_headers = &local});
    Bytes damaged = zip;
    damaged[local[6]] = 'Q';
    damaged[local[7] + 26] = 0xFF;
    damaged[local[7] + 27] = 0xFF;
    write_zip(folder / "pack.rtz", damaged);
    const auto pack = FileSystemZip::create(folder / "pack.rtz", "");
    ASSERT_TRUE(pack);

    struct Case {
        const char* path;
        size_t buffer;
        std::string expected;
    };
    const Case cases[] = {
        {"stored", 4, "<failed>"},
        {"stored", 5, "hello"},
        {"stored", 8, "hello###"},
        {"zstd", 9, "zstandard"},
        {"zstd_short", 5, "<failed>"},
        // Its bytes past the stream's end are not the entry's: its checksum
        // refuses them.
        {"deflate_short", 5, "<failed>"},
        {"deflate_cut", text.size(), "<failed>"},
        {"deflate_long", 6, "<failed>"},
        {"bad_signature", 3, "<failed>"},
        {"long_local_name", 4, "<failed>"},
    };
    for (const Case& c : cases) EXPECT_EQ(load_text(*pack, c.path, c.buffer), c.expected) << c.path << " " << c.buffer;
}

// A pack that cannot be opened is named with why in a player's words; one
// the system has no descriptor left for says so, not what the open call was.
TEST(PackFileSystemZip, FilesThatAreNoArchiveAreRefused) {
    test::TempFolder folder;
    test::write_text(folder / "empty.rtz", "");
    test::write_text(folder / "ten.rtz", "0123456789");
    const test::Bytes good = test::zip_archive({{"a.png", {'a'}}});
    test::write_text(folder / "good.rtz", {good.begin(), good.end()});
    struct Case {
        fs::path path;
        std::string reason;
        bool out_of_files = false;
    };
    const Case cases[] = {
        {folder / "empty.rtz", "it is empty"},
        {folder / "ten.rtz", ""}, // opened: the caller tells it is no archive
        {folder / "missing.rtz", "No such file or directory"},
        {folder.path(), "Is a directory"},
        {folder / "good.rtz", "the program has as many files open as the system lets it",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        std::vector<int> filling;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
        if (c.out_of_files) {
            rlimit lowered = saved;
            lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filling.push_back(fd);
        }
        const bool refused = FileSystemZip::create(c.path, "") == nullptr;
        for (const int fd : filling) ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_TRUE(refused);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.reason.empty() ? "" : "The texture pack " + c.path.string() + " cannot be opened: " + c.reason + ".\n");
    }
}

class PackFileSystemFolder : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "sub" / "deeper");
        fs::create_directories(root / "emptydir");
        test::write_text(root / "file.png", "0123456789");
        test::write_text(root / "sub" / "deeper" / "x.dds", "dds");
        test::write_text(folder / "secret.png", "outside");
        fs::create_symlink("file.png", root / "alias.png");
        fs::create_symlink(folder / "secret.png", root / "outside.png");
        fs::create_symlink("missing.png", root / "dangling.png");
    }

    test::TempFolder folder;
    fs::path root = folder / "pack";
};

TEST_F(PackFileSystemFolder, ListsTheFilesInsideUnderTheirRelativePaths) {
    const auto pack = FileSystemDirectory::create(root);
    // A link names the file it leads to; links out of the folder and
    // dangling links are not part of the pack.
    EXPECT_EQ(listing(*pack), (std::multiset<std::string>{"file.png", "file.png", "sub/deeper/x.dds"}));
    EXPECT_FALSE(pack->failed());

    const auto it = pack->begin();
    const std::string first = it->value();
    EXPECT_EQ(pack->canonicalPath("./" + first), first);
    EXPECT_EQ(pack->canonicalPath("sub/deeper/x.dds"), "sub/deeper/x.dds");
    EXPECT_EQ(pack->canonicalPath("alias.png"), "file.png");

    test::TempFolder only_folders;
    fs::create_directories(only_folders / "a" / "b");
    const auto empty = FileSystemDirectory::create(only_folders.path());
    EXPECT_TRUE(empty->begin()->equals(*empty->end()));
}

TEST_F(PackFileSystemFolder, PathsOutsideThePackNameNothing) {
    const auto pack = FileSystemDirectory::create(root);
    const std::string absolute = (root / "file.png").string();
    for (const std::string& path : {std::string("missing.png"), std::string("outside.png"), std::string("dangling.png"),
                                    std::string("../secret.png"), std::string("sub/../../secret.png"),
                                    std::string("sub/../file.png"), absolute, std::string("")}) {
        EXPECT_EQ(pack->canonicalPath(path), "") << path;
        if (path != "outside.png") {
            EXPECT_FALSE(pack->exists(path)) << path;
            EXPECT_EQ(pack->getSize(path), 0u) << path;
            EXPECT_EQ(load_text(*pack, path, 4), "<failed>") << path;
        }
    }
    EXPECT_FALSE(pack->failed());
}

TEST_F(PackFileSystemFolder, FoldersExistButHoldNoBytes) {
    const auto pack = FileSystemDirectory::create(root);
    EXPECT_TRUE(pack->exists("emptydir"));
    EXPECT_TRUE(pack->exists("sub"));
    EXPECT_EQ(pack->getSize("emptydir"), 0u);
    EXPECT_EQ(load_text(*pack, "emptydir", 4), "<failed>");

    EXPECT_EQ(pack->getSize("file.png"), 10u);
    EXPECT_EQ(load_text(*pack, "file.png", 4), "0123");
    // A file shorter than the buffer loads; the rest keeps what it held.
    EXPECT_EQ(load_text(*pack, "sub/deeper/x.dds", 6), "dds###");
}

TEST_F(PackFileSystemFolder, FolderErrorsFailThePackWithOneLine) {
    fs::create_symlink("loop", root / "loop");
    const auto pack = FileSystemDirectory::create(root);
    testing::internal::CaptureStderr();
    listing(*pack);
    const std::string walk_line = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pack->failed());
    EXPECT_NE(walk_line.find("Failed to read the pack folder at " + (root / "loop").string() + ": "), std::string::npos)
        << walk_line;
    EXPECT_EQ(std::count(walk_line.begin(), walk_line.end(), '\n'), 1);

    const auto other = FileSystemDirectory::create(root);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other->exists("loop/x.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(other->failed());

    const auto missing = FileSystemDirectory::create(folder / "gone");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(missing->begin()->equals(*missing->end()));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(missing->failed());
}

// Sizes recorded in a pack are outside input: callers allocate them whole.
TEST(PackLimits, EntriesClaimingMoreThanTheirDataCanHoldRefuseThePack) {
    test::TempFolder folder;
    const Bytes database = bytes_of("{\"configuration\":{},\"textures\":[]}");
    struct Case {
        const char* what;
        std::vector<test::ZipMember> members;
        test::ZipOptions options;
        std::string base;
        const char* message; // "" when the pack loads
    };
    const Case cases[] = {
        {"a deflated database claiming nearly 4 GiB",
         {{.name = "prism.json", .data = database, .method = 8, .recorded_size = 0xFFFF0000u}}, {}, "",
         "claims 4294901760 bytes for prism.json from"},
        {"a zip64 image claiming 2^62 bytes",
         {{.name = "prism.json", .data = database, .method = 8},
          {.name = "a.dds", .data = bytes_of("DDS "), .method = 93, .recorded_size = 1ull << 62}},
         {.zip64 = true}, "", "claims 4611686018427387904 bytes for a.dds from"},
        {"a stored entry is checked by the reader already", {{.name = "a.png", .data = bytes_of("png")}}, {}, "", ""},
        {"an impossible entry outside the base folder stays invisible",
         {{.name = "pack/prism.json", .data = database, .method = 8},
          {.name = "other/big.dds", .data = bytes_of("x"), .method = 8, .recorded_size = 1ull << 40}},
         {}, "pack", ""},
    };
    for (const Case& c : cases) {
        write_zip(folder / "pack.rtz", test::zip_archive(c.members, c.options));
        testing::internal::CaptureStderr();
        const auto pack = FileSystemZip::create(folder / "pack.rtz", c.base);
        const std::string printed = testing::internal::GetCapturedStderr();
        if (*c.message == '\0') {
            ASSERT_TRUE(pack) << c.what;
            EXPECT_EQ(printed, "") << c.what;
            for (const std::string& name : listing(*pack)) {
                std::vector<uint8_t> bytes;
                EXPECT_TRUE(pack->loadWhole(name, bytes)) << c.what << ": " << name;
            }
        } else {
            EXPECT_FALSE(pack) << c.what;
            EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
            EXPECT_NE(printed.find("pack.rtz"), std::string::npos) << c.what << ": the pack is named";
        }
    }
}

// A file system that claims any size and loads nothing.
class ClaimingFileSystem final : public FileSystem {
public:
    explicit ClaimingFileSystem(uint64_t size) : size(size) {}
    std::shared_ptr<Prism::FileSystemIteratorImplementation> begin() const override { return nullptr; }
    std::shared_ptr<Prism::FileSystemIteratorImplementation> end() const override { return nullptr; }
    bool load(const std::string&, uint8_t* buffer, size_t bufferSize) const override {
        if (bufferSize != size) return false;
        std::memset(buffer, 'x', bufferSize);
        return true;
    }
    uint64_t getSize(const std::string&) const override { return size; }
    bool exists(const std::string&) const override { return true; }
    std::string canonicalPath(const std::string& path) const override { return path; }

private:
    uint64_t size;
};

// Sizes a possible entry may still have that no buffer holds end in a
// refusal, never in an exception out of a pack's reader thread. (The
// sanitizer build's allocator ends the program on an allocation it cannot
// serve instead of throwing, so only sizes beyond any buffer are tried.)
TEST(PackLimits, FilesTooLargeForAnyBufferAreRefusedWithoutThrowing) {
    const struct {
        uint64_t size;
        bool loads;
    } rows[] = {{~0ull, false}, {uint64_t(std::vector<uint8_t>().max_size()) + 1, false}, {0, false}, {3, true}};
    for (const auto& row : rows) {
        const ClaimingFileSystem pack(row.size);
        std::vector<uint8_t> bytes(7, 1);
        testing::internal::CaptureStderr();
        bool loaded = false;
        EXPECT_NO_THROW(loaded = pack.loadWhole("a.dds", bytes)) << row.size;
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded, row.loads) << row.size;
        EXPECT_EQ(bytes, row.loads ? std::vector<uint8_t>(3, 'x') : std::vector<uint8_t>{}) << row.size;
        if (row.size > 3) {
            EXPECT_NE(printed.find("Not enough memory for a.dds"), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
    }
}

} // namespace
