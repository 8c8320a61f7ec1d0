#pragma once
// How the mod loader reaches a loaded mod's code, whatever its form: a
// native library built ahead of time, or MIPS code recompiled at load.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <variant>

#include "platform/dynamic_library.h"
#include "recomp.h"
#include "recomp/mods/types.h"

namespace mipsrecomp {
class Context;
}

namespace recomp::mods {

// A function of the translated-code shape. Using an empty one throws
// std::bad_variant_access.
using GenericFunction = std::variant<recomp_func_t*>;

// Function index of a context to hook slot number.
using FunctionHookMap = std::unordered_map<size_t, size_t>;

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    // The code is usable.
    virtual bool good() = 0;
    virtual int32_t get_api_version() = 0;
    // Binds the mod's import of that index to a function.
    virtual void set_imported_function(size_t import_index, GenericFunction function) = 0;
    // Resolves the mod's references to game functions.
    virtual CodeModLoadError populate_reference_symbols(const mipsrecomp::Context& context,
                                                        std::string& error_param) = 0;
    // The global number of the mod's first event.
    virtual uint32_t get_base_event_index() = 0;
    virtual void set_local_section_address(size_t section_index, int32_t address) = 0;
    virtual GenericFunction get_function_handle(size_t function_index) = 0;
};

// A loaded native library and the version of the mod interface it was built
// for (-1 when it does not say). Destroying it unloads the library.
struct DynamicLibrary {
    platform::DynamicLibrary module;
    int32_t api_version = -1;
};

// Loads the library at the absolute form of `path`; it finds its own
// dependencies through its RUNPATH ($ORIGIN: beside it). A library that did
// not load has no module and version -1.
DynamicLibrary load_dynamic_library(const std::filesystem::path& path);

// The only interface version accepted is 1: -1 (not stated) gives
// NoApiVersion with the library's file name as the detail, any other value
// UnsupportedApiVersion with "<file name>:<version>".
CodeModLoadError check_api_version(int32_t api_version, const std::string& library_file_name,
                                   std::string& error_param);

} // namespace recomp::mods
