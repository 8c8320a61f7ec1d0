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

// One relocation inside a code section, read by the mod loader when it
// recompiles a game routine that mods hook. Tables are ordered by offset.
struct RelocEntry {
    uint32_t offset;         // of the relocated instruction, inside the section
    uint32_t target_section; // a game section index, or a special index (0xFFFC: an event)
    uint32_t target_offset;  // inside the target section; the event number for an event
    uint8_t type;            // MIPS ELF relocation type
};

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
