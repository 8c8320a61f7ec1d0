#pragma once
// The records that describe the translated game's code sections, handed to
// recomp::overlays::register_overlays.
#include <cstddef>
#include <cstdint>

#include "recomp.h"

// One translated routine. rom_size 0 marks an entry whose body the runtime or
// the host supplies (a console-library replacement).
struct SectionFunctionEntry {
    recomp_func_t* func;
    uint32_t offset;
    uint32_t rom_size;
};

// Relocation records are read only by the mod loader, which owns their layout.
struct RelocEntry;

struct CodeSectionEntry {
    uint32_t rom;
    uint32_t ram;
    uint32_t size;
    SectionFunctionEntry* funcs;
    size_t num_funcs;
    RelocEntry* relocs;
    size_t num_relocs;
    size_t index;
};

struct SectionTable {
    CodeSectionEntry* code_sections;
    size_t num_code_sections;
    size_t total_num_sections;
};

struct OverlayTable {
    uint32_t* table;
    size_t len;
};

// Lists of these end at the first entry whose func is null.
struct ManualPatchSymbol {
    uint32_t vram;
    recomp_func_t* func;
};

// Lists of these end at the first entry whose name is null.
struct PatchExport {
    const char* name;
    uint32_t vram;
};
