#include "recomp/mods/file_handles.h"

#include <new>

#include "recomp/files.h"

namespace recomp::mods {

ZipModFileHandle::ZipModFileHandle(const std::filesystem::path& path, ModOpenError& error, uint64_t max_file_size)
    : max_file_size(max_file_size) {
    switch (file.openQuietly(path)) {
        case archive::ArchiveFile::Failure::None:
            break;
        case archive::ArchiveFile::Failure::Empty:
            error = ModOpenError::InvalidZip;
            return;
        default:
            error = ModOpenError::FileReadError;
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
    const archive::ZipEntry* entry = reader ? reader->find(name) : nullptr;
    if (entry == nullptr || entry->uncompressedSize > max_file_size || !archive::ZipReader::sizeIsPossible(*entry)) {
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
    exists = true;
    return bytes;
}

bool ZipModFileHandle::file_exists(const std::string& name) {
    return reader && reader->find(name) != nullptr;
}

LooseModFileHandle::LooseModFileHandle(std::filesystem::path root, ModOpenError& error) : root(std::move(root)) {
    error = ModOpenError::Good;
}

std::vector<char> LooseModFileHandle::read_file(const std::string& name, bool& exists) {
    const FileRead file = recomp::read_file(root / name, max_mod_file_size);
    exists = file.outcome == FileRead::Outcome::read;
    return exists ? std::vector<char>(file.bytes.begin(), file.bytes.end()) : std::vector<char>{};
}

bool LooseModFileHandle::file_exists(const std::string& name) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(root / name, ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

} // namespace recomp::mods
