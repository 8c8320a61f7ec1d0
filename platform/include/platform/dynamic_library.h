#pragma once
// Shared libraries loaded at run time (native mods, optional tools).
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    // Unloads the library unless it was released.
    ~DynamicLibrary();

    // Loads the library at `path` (never searched for: a path without a
    // folder is taken relative to the working directory). On failure the
    // object stays empty and error() says why.
    static DynamicLibrary open(const std::filesystem::path& path);

    bool is_open() const { return handle != nullptr; }
    const std::string& error() const { return message; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // The same, with the size in bytes its definition records (0 when the
    // library does not say).
    void* symbol(const char* name, std::size_t& size) const;
    // Keeps the library loaded for the life of the process.
    void release() { handle = nullptr; }

private:
    void* handle = nullptr;
    std::string message;
};

} // namespace platform
