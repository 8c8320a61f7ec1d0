#pragma once
// A mod's files, read from a folder or from a zip archive (a file on disk or
// bytes in memory). Names are exact: a zip entry is found only under its full
// stored name, in the same letter case.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "archive/zip_reader.h"
#include "recomp/mods/types.h"

namespace recomp::mods {

// An archive entry larger than this is refused, not read: nothing a mod
// carries (code, a ROM patch, a thumbnail) comes near it, and the size is
// the archive's own claim.
inline constexpr uint64_t max_mod_file_size = uint64_t{256} << 20;

class ZipModFileHandle final : public ModFileHandle {
public:
    // The archive file is read from for as long as the handle lives (opened
    // only while it is read: ArchiveFile). `error`:
    // FileReadError when the file cannot be opened or read (open_problem()
    // says why), InvalidZip when it holds no zip archive (an empty file
    // included), else Good.
    ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error,
                     uint64_t max_file_size = max_mod_file_size);
    // Bytes of a whole archive, which must outlive the handle. `error`:
    // InvalidZip when they hold no zip archive, else Good.
    ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error, uint64_t max_file_size = max_mod_file_size);

    // Not found, larger than the limit or than its data can expand to,
    // damaged (its CRC-32 does not match): `exists` false and no bytes.
    std::vector<char> read_file(const std::string& name, bool& exists) override;
    bool file_exists(const std::string& name) override;
    const std::string& read_problem() const override { return read_problem_; }
    // The system's reason the archive file could not be read ("Permission
    // denied", "Input/output error"); empty when it was.
    const std::string& open_problem() const { return open_problem_; }

    // The archive's entries, for callers that look further than one name;
    // null when the handle failed to open.
    const archive::ZipReader* zip_reader() const { return reader ? &*reader : nullptr; }

private:
    archive::ArchiveFile file; // stays closed for an archive in memory
    std::optional<archive::ZipReader> reader;
    uint64_t max_file_size;
    std::string open_problem_;
    std::string read_problem_;
};

class LooseModFileHandle final : public ModFileHandle {
public:
    // Always Good: the folder is only read from when a file is asked for.
    LooseModFileHandle(std::filesystem::path root, ModOpenError& error);

    // A regular file (links followed) read whole through recomp::read_file,
    // up to max_mod_file_size; anything else (a pipe is refused, not waited
    // on), or a read that fails, gives `exists` false and no bytes.
    std::vector<char> read_file(const std::string& name, bool& exists) override;
    // Anything at the name but a folder.
    bool file_exists(const std::string& name) override;
    const std::string& read_problem() const override { return read_problem_; }

private:
    std::filesystem::path root;
    std::string read_problem_;
};

} // namespace recomp::mods
