// The functions mods import from the base program about themselves: their
// configuration values, version and paths, the save file, and their
// dependencies. Seven act for the calling mod, which linking names by id.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "recomp.h"
#include "recomp/app_folders.h"
#include "recomp/heap.h"
#include "recomp/memory_map.h"
#include "recomp/mods.h"
#include "recomp/overlays.h"
#include "recomp/save_memory.h"

namespace recomp::mods {

namespace {

using memory_map::window_start;
using memory_map::window_end;

uint8_t& string_byte(uint8_t* rdram, uint64_t address) {
    return rdram[(address - window_start) ^ 3];
}

// The zero-terminated console string at the address; it ends at the end of
// console memory at the latest, and an address outside it reads as "".
std::string read_string(uint8_t* rdram, gpr address) {
    std::string text;
    for (uint64_t at = static_cast<uint32_t>(address); at >= window_start && at < window_end; at++) {
        const char c = static_cast<char>(string_byte(rdram, at));
        if (c == '\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

// A copy of the text in a new runtime heap block the mod owns; v0 = 0 when
// the heap cannot hold it.
void return_string(uint8_t* rdram, recomp_context* ctx, const std::string& text) {
    const uint64_t size = (uint64_t(text.size()) + 16) & ~uint64_t(15);
    void* block = size <= UINT32_MAX ? recomp::alloc(rdram, static_cast<uint32_t>(size)) : nullptr;
    if (block == nullptr) {
        ctx->r2 = 0;
        return;
    }
    const uint64_t address = window_start + static_cast<uint64_t>(static_cast<uint8_t*>(block) - rdram);
    for (size_t i = 0; i < text.size(); i++) {
        string_byte(rdram, address + i) = static_cast<uint8_t>(text[i]);
    }
    string_byte(rdram, address + text.size()) = 0;
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(address))));
}

// A path as an absolute UTF-8 console string; a path that cannot be made
// absolute gives 0 and a log line rather than an exception on a console thread.
void return_path(uint8_t* rdram, recomp_context* ctx, const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        std::fprintf(stderr, "[mods] Cannot make the path %s absolute: %s\n", path.c_str(), error.message().c_str());
        ctx->r2 = 0;
        return;
    }
    const std::u8string text = absolute.u8string();
    return_string(rdram, ctx, std::string(text.begin(), text.end()));
}

std::optional<size_t> mod_index(const std::string& mod_id) {
    return find_mod_index(mod_id);
}

config::ConfigValue option_value(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    return get_mod_config_value(mod_id, read_string(rdram, ctx->r4));
}

void set_v0(recomp_context* ctx, uint32_t value) {
    ctx->r2 = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value)));
}

void get_config_u32(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_id);
    uint32_t result = 0;
    if (const uint32_t* number = std::get_if<uint32_t>(&value)) {
        result = *number;
    } else if (const double* real = std::get_if<double>(&value)) {
        // Toward zero, held at the 32-bit range (a plain cast of a value
        // outside it is undefined).
        const double whole = std::trunc(*real);
        result = std::isnan(whole) ? 0
                 : whole <= double(INT32_MIN) ? static_cast<uint32_t>(INT32_MIN)
                 : whole >= double(UINT32_MAX) ? UINT32_MAX
                 : whole < 0 ? static_cast<uint32_t>(static_cast<int32_t>(whole))
                             : static_cast<uint32_t>(whole);
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1 : 0;
    }
    set_v0(ctx, result);
}

void get_config_double(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_id);
    double result = 0.0;
    if (const uint32_t* number = std::get_if<uint32_t>(&value)) {
        result = *number;
    } else if (const double* real = std::get_if<double>(&value)) {
        result = *real;
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1.0 : 0.0;
    }
    ctx->f0.d = result;
}

void get_config_string(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_id);
    if (const std::string* text = std::get_if<std::string>(&value)) {
        return_string(rdram, ctx, *text);
    } else {
        ctx->r2 = 0;
    }
}

RECOMP_FUNC void free_config_string(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t address = static_cast<uint32_t>(ctx->r4);
    if (address == 0) {
        return;
    }
    if (address < window_start || address >= window_end) {
        std::fprintf(stderr, "[mods] Refused to free 0x%08X: not in console memory\n", address);
        return;
    }
    recomp::free(rdram, rdram + (address - window_start));
}

void get_mod_version(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const std::optional<size_t> index = mod_index(mod_id);
    const Version version = index ? get_mod_version_by_index(*index) : Version{};
    MEM_W(0, ctx->r4) = version.major;
    MEM_W(0, ctx->r5) = version.minor;
    MEM_W(0, ctx->r6) = version.patch;
}

void change_save_file(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    // Names that are not one plain file name are refused with a message,
    // and the current file stays.
    recomp::change_save_file(mod_id, read_string(rdram, ctx->r4));
}

RECOMP_FUNC void get_save_file_path(uint8_t* rdram, recomp_context* ctx) {
    return_path(rdram, ctx, recomp::get_save_file_path());
}

RECOMP_FUNC void get_mod_folder_path(uint8_t* rdram, recomp_context* ctx) {
    return_path(rdram, ctx, recomp::get_mods_folder_path());
}

void get_mod_file_path(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const std::optional<size_t> index = mod_index(mod_id);
    if (!index) {
        ctx->r2 = 0;
        return;
    }
    return_path(rdram, ctx, get_mod_path_by_index(*index));
}

void is_dependency_met(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id) {
    const std::optional<size_t> index = mod_index(mod_id);
    const std::string dependency = read_string(rdram, ctx->r4);
    set_v0(ctx, static_cast<uint32_t>(index ? get_dependency_status(*index, dependency)
                                            : DependencyStatus::NotDeclared));
}

} // namespace

void register_config_exports() {
    overlays::register_ext_base_export("recomp_get_config_u32", get_config_u32);
    overlays::register_ext_base_export("recomp_get_config_double", get_config_double);
    overlays::register_ext_base_export("recomp_get_config_string", get_config_string);
    overlays::register_base_export("recomp_free_config_string", free_config_string);
    overlays::register_ext_base_export("recomp_get_mod_version", get_mod_version);
    overlays::register_ext_base_export("recomp_change_save_file", change_save_file);
    overlays::register_base_export("recomp_get_save_file_path", get_save_file_path);
    overlays::register_base_export("recomp_get_mod_folder_path", get_mod_folder_path);
    overlays::register_ext_base_export("recomp_get_mod_file_path", get_mod_file_path);
    overlays::register_ext_base_export("recomp_is_dependency_met", is_dependency_met);
}

} // namespace recomp::mods
