// Reading a pack's file whole, for every kind of pack.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "prism/packs/file_system.h"

namespace Prism {

bool FileSystem::loadWhole(const std::string& path, std::vector<uint8_t>& bytes) const {
    bytes.clear();
    const uint64_t size = getSize(path);
    if (size == 0) return false;
    // A size is checked against what the pack's data can hold, yet a
    // legitimate one may still exceed the memory at hand.
    try {
        if (size > bytes.max_size()) throw std::length_error("pack file");
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        bytes = {};
    } catch (const std::length_error&) {
        bytes = {};
    }
    if (bytes.size() != size) {
        std::fprintf(stderr, "Not enough memory for %s (%llu bytes) of the texture pack.\n", path.c_str(),
                     static_cast<unsigned long long>(size));
        return false;
    }
    if (!load(path, bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace Prism
