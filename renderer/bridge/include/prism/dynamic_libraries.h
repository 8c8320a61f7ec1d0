#pragma once
// Libraries the renderer loads from the program's folder before it creates a
// device. They stay loaded for the life of the process.
#include <filesystem>
#include <span>

namespace Prism::DynamicLibraries {

struct Library {
    const char* name;
    bool required;
};

// What load() brings in. Shaders compile through a library linked into the
// program, so this platform needs nothing beside the program.
extern const std::span<const Library> libraries;

// Loads `libraries` from the program's folder. False (with a line on
// standard error) when the folder cannot be found or a required library
// does not load.
bool load();
// Loads each entry of `table` from `folder`, in order. A required library
// that fails prints "[prism] dlopen with path ... failed: ..." and stops at once;
// an optional one is skipped.
bool loadFrom(const std::filesystem::path& folder, std::span<const Library> table);

} // namespace Prism::DynamicLibraries
