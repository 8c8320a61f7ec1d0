// A pack in a zip archive: the archive, opened only while it is read, and a
// table of the visible entries by name. Entries are read from the file as
// they are asked for.
#include "prism/packs/file_system.h"

#include <cstdio>

namespace Prism {
namespace {

class FileSystemZipIterator final : public FileSystemIteratorImplementation {
public:
    explicit FileSystemZipIterator(FileSystemZip::Table::const_iterator position) : position(position) {}

    const std::string& value() override { return position->first; }
    void increment() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override {
        const auto* same = dynamic_cast<const FileSystemZipIterator*>(&other);
        return same != nullptr && position == same->position;
    }

private:
    FileSystemZip::Table::const_iterator position;
};

} // namespace

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& path, const std::string& baseFolder) {
    std::string problem;
    std::unique_ptr<archive::ZipFile> zip = archive::ZipFile::open(path, problem);
    if (!zip) {
        if (!problem.empty()) {
            std::fprintf(stderr, "The texture pack %s cannot be opened: %s.\n", path.string().c_str(), problem.c_str());
        }
        return nullptr;
    }
    std::unique_ptr<FileSystemZip> fileSystem(new FileSystemZip);
    const std::string prefix = baseFolder.empty() ? std::string() : baseFolder + "/";
    fileSystem->table.reserve(zip->entries().size());
    for (const archive::ZipEntry& entry : zip->entries()) {
        if (entry.compression == ZipCompression::Unsupported || !entry.name.starts_with(prefix)) continue;
        if (!archive::ZipReader::sizeIsPossible(entry)) {
            std::fprintf(stderr, "The texture pack %s claims %llu bytes for %s from %llu.\n", path.string().c_str(),
                         static_cast<unsigned long long>(entry.uncompressedSize), entry.name.c_str(),
                         static_cast<unsigned long long>(entry.compressedSize));
            return nullptr;
        }
        fileSystem->table[entry.name.substr(prefix.size())] = &entry;
    }
    fileSystem->zip = std::move(zip);
    fileSystem->archivePath = path;
    fileSystem->endIterator = std::make_shared<FileSystemZipIterator>(fileSystem->table.cend());
    return fileSystem;
}

std::shared_ptr<FileSystemIteratorImplementation> FileSystemZip::begin() const {
    return std::make_shared<FileSystemZipIterator>(table.cbegin());
}

bool FileSystemZip::load(const std::string& path, uint8_t* buffer, size_t bufferSize) const {
    const auto found = table.find(path);
    if (found == table.end()) return false;
    // Checked against the entry's checksum: a pack rewritten in place gives
    // no wrong texture, whatever its file's times say.
    if (zip->readVerified(*found->second, {buffer, bufferSize})) return true;
    if (!zip->unchanged() && !changeTold.exchange(true)) {
        std::fprintf(stderr,
                     "The texture pack %s changed while it was in use; it gives no more textures until it is loaded "
                     "again.\n",
                     archivePath.string().c_str());
    }
    return false;
}

uint64_t FileSystemZip::getSize(const std::string& path) const {
    const auto found = table.find(path);
    // Refused at creation already; checked again since callers allocate it.
    if (found == table.end() || !archive::ZipReader::sizeIsPossible(*found->second)) return 0;
    return found->second->uncompressedSize;
}

bool FileSystemZip::exists(const std::string& path) const { return table.contains(path); }

std::string FileSystemZip::canonicalPath(const std::string& path) const { return path; }

} // namespace Prism
