#pragma once
// The registry of code sections: which sections are loaded where, the map from
// console address to native routine behind every indirect call, and the named
// registries mods reach the base program through. Written during start-up on
// one thread; only read afterwards, without locks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "recomp/sections.h"

typedef void(recomp_ext_func_t)(uint8_t* rdram, recomp_context* ctx, const std::string& mod_id);

namespace recomp::overlays {

// Row of the pseudo-section that holds manual patch symbols.
constexpr uint16_t manual_patch_row = 0xFFFE;

void register_overlays(const SectionTable& sections, const OverlayTable& overlays);
void reset_code_sections();
void load_overlays(uint32_t rom, int32_t ram, uint32_t size);
void load_section_at(size_t row, int32_t address);
// Enters one routine (a mod's); a null routine removes the entry.
void add_loaded_function(uint32_t vram, recomp_func_t* func);
void unload_overlays(int32_t ram, uint32_t size);

bool find_function_containing(uint32_t vram, uint32_t& start, uint32_t& rom, uint32_t& size);

bool find_section_function(uint16_t row, uint32_t offset, SectionFunctionEntry& out);
uint32_t get_section_ram_address(uint16_t row);
std::pair<const RelocEntry*, size_t> get_section_relocs(uint16_t row);
const std::unordered_map<uint32_t, uint16_t>& get_code_sections_by_rom();
recomp_func_t* get_base_function_by_section(uint16_t row, uint32_t offset);
recomp_func_t* get_base_function_by_vram(uint32_t section_rom, uint32_t vram);

// One address per section number: the link address of a code section, or
// where it was loaded last. Mod code reads this array directly.
int32_t* get_base_section_addresses();
// The same addresses by code-section row: the section numbering of
// get_code_sections_by_rom and the section queries below, which mod code and
// code recompiled at load time use; get_num_code_sections entries. Made by
// reset_code_sections.
int32_t* get_code_section_addresses();
size_t get_num_code_sections();
// Both tables last for the life of the process: code handed them reads them
// as it runs, also while the process exits. A later reset refills them in
// place when they are large enough.

void register_patches(const char* bytes, size_t length, CodeSectionEntry* sections, size_t count);
size_t copy_patch_code(uint8_t* rdram, uint32_t address);
std::pair<const char*, size_t> get_patch_data();
bool find_patch_section_function(uint16_t row, uint32_t offset, SectionFunctionEntry& out);
recomp_func_t* get_patch_section_function(uint16_t row, size_t index);
// The patch section's function table entry at that index; false when there is none.
bool get_patch_section_function_entry(uint16_t row, size_t index, SectionFunctionEntry& out);
uint32_t get_patch_section_rom(uint16_t row);
uint32_t get_patch_section_address(uint16_t row);
std::pair<const RelocEntry*, size_t> get_patch_section_relocs(uint16_t row);
const std::unordered_map<uint32_t, uint16_t>& get_patch_sections_by_rom();
std::unordered_map<recomp_func_t*, std::pair<uint16_t, size_t>> get_patched_functions();
void register_patch_exports(const PatchExport* exports);

void register_base_export(const std::string& name, recomp_func_t* func);
void register_ext_base_export(const std::string& name, recomp_ext_func_t* func);
recomp_func_t* get_base_export(const std::string& name);
recomp_ext_func_t* get_ext_base_export(const std::string& name);

void register_manual_patch_symbols(const ManualPatchSymbol* symbols);

// Forgets every registration, as at process start. For a runtime that starts
// a game again, and for tests that need a fresh registry.
void clear_registry();

} // namespace recomp::overlays

namespace recomp {

void register_base_events(const char* const* names);
int64_t get_base_event_index(const std::string& name);
size_t num_base_events();

} // namespace recomp
