#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), message(std::move(other.message)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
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

} // namespace platform
