/*
 * Gives zip archives and loose folders the same way to read a mod's files by name. In both, a read
 * that comes back with exists false is told apart by read_problem_: empty means the file is not
 * there, a text says why a present file could not be read.
 */
#include "recomp/mods/file_handles.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "recomp/files.h"

namespace recomp::mods {

namespace {

// Why a file the archive reader refused cannot be read, as the system says it
// ("Permission denied"), or what stands there ("is a folder", "is
// missing"); empty when it reads (as an empty file does). A file of the
// system that claims no size is read from to tell.
std::string read_problem_of(const std::filesystem::path& path) {
    const InputFile input = open_input_file(path);
    if (input.outcome == FileRead::Outcome::missing) return "is missing";
    if (input.fd < 0) return input.problem;
    char byte = 0;
    // Opening can succeed where reading fails, so one byte is tried; an empty file returns 0 here,
    // which is no error.
    if (::read(input.fd, &byte, 1) < 0) return std::error_code(errno, std::generic_category()).message();
    return {};
}

} // namespace

// A refused file ends in one of two errors: FileReadError when there is a reason to show,
// InvalidZip when the file reads but is empty. Only a file that opened gets a reader, and
// InvalidZip then means its content was not accepted.
ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error, uint64_t max_file_size)
    : max_file_size(max_file_size) {
    const archive::ArchiveFile::Failure failure = file.openQuietly(path);
    if (failure != archive::ArchiveFile::Failure::None) {
        open_problem_ = read_problem_of(path);
        // A file that reads but cannot be opened is still one not read.
        if (open_problem_.empty() && failure != archive::ArchiveFile::Failure::Empty) open_problem_ = "cannot be opened";
        error = open_problem_.empty() ? ModOpenError::InvalidZip : ModOpenError::FileReadError;
        return;
    }
    reader = archive::ZipReader::open(file);
    error = reader ? ModOpenError::Good : ModOpenError::InvalidZip;
}

ZipModFileHandle::ZipModFileHandle(std::span<const uint8_t> bytes, ModOpenError& error, uint64_t max_file_size)
    : reader(archive::ZipReader::open(bytes)), max_file_size(max_file_size) {
    error = reader ? ModOpenError::Good : ModOpenError::InvalidZip;
}

std::vector<char> ZipModFileHandle::read_file(const std::string& name, bool& exists) {
    exists = false;
    read_problem_.clear();
    const archive::ZipEntry* entry = reader ? reader->find(name) : nullptr;
    if (entry == nullptr) {
        return {};
    }
    // Set ahead of the checks so that the early returns below leave a reason behind; success
    // clears it again.
    read_problem_ = "it is damaged in the archive";
    if (entry->uncompressedSize > max_file_size) {
        read_problem_ = "it is larger than " + std::to_string(max_file_size) + " bytes";
        return {};
    }
    // The size comes from the archive's own entry, so it is tested before that much memory is
    // requested.
    if (!archive::ZipReader::sizeIsPossible(*entry)) {
        return {};
    }
    std::vector<char> bytes;
    try {
        bytes.resize(entry->uncompressedSize);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!reader->readVerified(*entry, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()})) {
        return {};
    }
    read_problem_.clear();
    exists = true;
    return bytes;
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return reader && reader->find(name) != nullptr;
}

// The folder itself is not looked at here; a wrong root shows up when files are read.
LooseModFileHandle::LooseModFileHandle(std::filesystem::path root, ModOpenError& error) : root(std::move(root)) {
    error = ModOpenError::Good;
}

std::vector<char> LooseModFileHandle::read_file(const std::string& name, bool& exists) {
    const FileRead file = recomp::read_file(root / name, max_mod_file_size);
    exists = file.outcome == FileRead::Outcome::read;
    read_problem_ = file.outcome == FileRead::Outcome::unreadable ? file.reason() : std::string{};
    return exists ? std::vector<char>(file.bytes.begin(), file.bytes.end()) : std::vector<char>{};
}

bool LooseModFileHandle::file_exists(const std::string& name) {
    // With an error code, a failed lookup does not throw. A folder of the given name does not
    // count as a file.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(root / name, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace recomp::mods
