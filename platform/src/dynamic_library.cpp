/*
 * Loads a shared library and looks up its symbols; each object owns at most one dlopen handle,
 * which a move passes on and the destructor closes. A failed open still returns an object, with a
 * null handle and the loader's text in message, and symbol lookups on it give null.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <utility>

namespace platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), message(std::move(other.message)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed first, since overwriting it would leave its library
        // loaded.
        if (handle != nullptr) {
            dlclose(handle);
        }
        handle = std::exchange(other.handle, nullptr);
        message = std::move(other.message);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

DynamicLibrary DynamicLibrary::open(const std::filesystem::path& path) {
    DynamicLibrary library;
    // A name without a slash would make dlopen search the library path.
    const std::filesystem::path explicit_path = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    library.handle = dlopen(explicit_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        const char* error = dlerror();
        library.message = error != nullptr ? error : "unknown error";
    }
    return library;
}

void* DynamicLibrary::symbol(const char* name) const {
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

void* DynamicLibrary::symbol(const char* name, std::size_t& size) const {
    size = 0;
    void* address = symbol(name);
    Dl_info info;
    void* entry = nullptr;
    // dladdr1 also matches addresses inside a symbol, so the size is taken only when the symbol
    // starts exactly here; otherwise it stays 0.
    if (address != nullptr && dladdr1(address, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr &&
        info.dli_saddr == address) {
        size = static_cast<const ElfW(Sym)*>(entry)->st_size;
    }
    return address;
}

} // namespace platform
