#pragma once
// The two forms a mod's code comes in: a native library built ahead of time
// (DynamicLibraryCodeHandle) and MIPS code translated by the live generator
// when the mod loads (LiveRecompilerCodeHandle, which also holds the game
// routines rebuilt because mods hook them).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "mipsrecomp/context.h"
#include "mipsrecomp/live_generator.h"
#include "recomp.h"
#include "recomp/mods/code_handle.h"
#include "recomp/mods/events.h"

namespace recomp::mods {

// The runtime entry points every code handle hands to its code. The entry
// points default to the runtime's own; the table of game section addresses
// is the caller's to set: recomp::overlays::get_code_section_addresses, by
// the section numbering that mod symbol files and the section queries use.
struct ModCodeHandleInputs {
    uint32_t base_event_index = 0;
    void (*recomp_trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event) = recomp::mods::recomp_trigger_event;
    recomp_func_t* (*get_function)(uint32_t vram) = ::get_function;
    void (*cop0_status_write)(recomp_context* ctx, gpr value) = ::cop0_status_write;
    gpr (*cop0_status_read)(recomp_context* ctx) = ::cop0_status_read;
    void (*switch_error)(const char* function, uint32_t vram, uint32_t table_vram) = ::switch_error;
    void (*do_break)(uint32_t vram) = ::do_break;
    int32_t* reference_section_addresses = nullptr;
};

// A native mod library. It exports one function per function of the mod's
// context, by the function's export name or else "mod_func_<index>", and the
// contract's variables, which the loader fills: "imported_funcs",
// "reference_symbol_funcs", "base_event_index", "recomp_trigger_event",
// "get_function", "cop0_status_write", "cop0_status_read", "switch_error",
// "do_break", "reference_section_addresses" and "section_addresses".
class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& path, const mipsrecomp::Context& context,
                             const ModCodeHandleInputs& inputs);

    bool good() override;
    int32_t get_api_version() override;
    void set_imported_function(size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const mipsrecomp::Context& context, std::string& error_param) override;
    uint32_t get_base_event_index() override;
    void set_local_section_address(size_t section_index, int32_t address) override;
    GenericFunction get_function_handle(size_t function_index) override;

    // Why a library that loaded is not usable: an array its code would index
    // past ("" otherwise).
    const std::string& failure() const { return failure_; }

private:
    bool is_good = false;
    std::string failure_;
    DynamicLibrary library;
    std::vector<recomp_func_t*> functions;
    recomp_func_t** imported_funcs = nullptr;
    uint64_t* reference_symbol_funcs = nullptr;
    uint32_t* base_event_index = nullptr;
    size_t num_imports = 0;
    size_t num_reference_symbols = 0;
    size_t num_sections = 0;
    int32_t* section_addresses = nullptr;

    bool bind_contract(const mipsrecomp::Context& context, const ModCodeHandleInputs& inputs);
};

// MIPS code translated to native code when the handle is made. For a mod the
// hook maps name its replacements of hooked game routines and the code reads
// the handle's own section addresses; for game routines rebuilt because mods
// hook them (`regenerated`), the maps name the routines themselves, and the
// code reads the game's section addresses through game_section_indices (one
// game section index per section of the context).
class LiveRecompilerCodeHandle final : public ModCodeHandle {
public:
    LiveRecompilerCodeHandle(const mipsrecomp::Context& context, const ModCodeHandleInputs& inputs,
                             const FunctionHookMap& entry_hooks, const FunctionHookMap& return_hooks,
                             std::vector<uint64_t> game_section_indices, bool regenerated);

    bool good() override;
    int32_t get_api_version() override;
    void set_imported_function(size_t import_index, GenericFunction function) override;
    CodeModLoadError populate_reference_symbols(const mipsrecomp::Context& context, std::string& error_param) override;
    uint32_t get_base_event_index() override;
    void set_local_section_address(size_t section_index, int32_t address) override;
    GenericFunction get_function_handle(size_t function_index) override;

    // Why the code is not good: the first failing function's messages or the
    // generator's reason ("" when good).
    const std::string& failure() const { return failure_; }

private:
    uint32_t base_event_index;
    mipsrecomp::LiveRecompilerOutput output;
    bool is_good = false;
    std::unique_ptr<int32_t[]> section_addresses; // null when regenerated
    size_t num_sections = 0;
    std::string failure_;
};

// "section: <n> func offset: 0x<offset>", the detail of a reference to a
// game function that does not exist.
std::string reference_symbol_detail(uint16_t section_index, uint32_t offset);

// The high and low halves of a relocated address are read, as the compiled
// code runs, from a table of section addresses at the relocation's section:
// the game's code sections for a reference to game code, the code's own
// sections otherwise. Names the first relocation whose section lies past
// its table; empty when there is none.
std::string relocation_past_its_table(const mipsrecomp::Context& context, size_t game_sections);

} // namespace recomp::mods
