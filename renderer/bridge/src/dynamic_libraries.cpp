/*
 * Opens the libraries of a table from the program's own folder, in table order. The built-in table
 * is empty, so load() succeeds once that folder is known.
 */
#include "prism/dynamic_libraries.h"

#include <cstdio>

#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace Prism::DynamicLibraries {

const std::span<const Library> libraries;

bool load() {
    const std::filesystem::path folder = platform::program_directory();
    if (folder.empty()) {
        std::fprintf(stderr, "[prism] Cannot find the program's folder (reading /proc/self/exe failed)\n");
        return false;
    }
    return loadFrom(folder, libraries);
}

bool loadFrom(const std::filesystem::path& folder, std::span<const Library> table) {
    for (const Library& entry : table) {
        const std::filesystem::path path = folder / entry.name;
        platform::DynamicLibrary library = platform::DynamicLibrary::open(path);
        if (!library.is_open()) {
            // The first required library that fails ends the loop; an optional one is skipped
            // without a message.
            if (entry.required) {
                std::fprintf(stderr, "[prism] dlopen with path %s failed: %s\n", path.c_str(), library.error().c_str());
                return false;
            }
            continue;
        }
        // The wrapper object dies at the end of this iteration, so the handle is released from it
        // first.
        library.release();
    }
    return true;
}

} // namespace Prism::DynamicLibraries
