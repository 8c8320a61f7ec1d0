#pragma once
// The cartridge save memory: one byte buffer in the console's byte order,
// sized by the game's save type and mirrored to one file under the data
// folder. The game's EEPROM calls and SRAM transfers copy to and from the
// buffer at once; a writer thread gathers each burst of changes into one
// file write. Transfers reach only the bytes the buffer has: the part of a
// range outside it is left out and reported.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "recomp.h"
#include "recomp/run_state.h"

namespace recomp {

// Buffer and file size of a save type (0 for none or an unknown type).
uint32_t save_memory_size(SaveMemoryType type);

// Console byte (ram_address + i) XOR 3 to and from buffer byte offset + i.
void save_read(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count);
void save_write(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count);
// For flash-type saves: `count` bytes copied from host memory.
void save_write_from_host(const uint8_t* data, uint32_t offset, uint32_t count);
// Replaces the buffer's size; new bytes are zero.
void resize_save_memory(uint32_t size);

// Sizes the buffer for the current save type, loads "saves/<game_id>.bin"
// (or its backup, or zeros: load_save_file) and starts the writer. Called once the save type
// is known and before the game's code runs; nothing when already running.
void start_save_memory(uint8_t* rdram, std::string_view game_id);
// Ends the writer after it has written every change made before the call.
void stop_save_memory();
// Writes the buffer now when a change has not reached the file yet; false
// when that write failed.
bool flush_save_memory();

// The save file: the data folder, "saves", the sub-folder when not empty,
// then `name` with ".bin". Both are single plain names (no separators, not
// "." or ".."); false, with nothing changed, when one is not.
bool set_save_file_path(std::string_view sub_folder, std::string_view name);
std::filesystem::path get_save_file_path();
// Fills the whole buffer from the save file, its backup or zeros; the size
// stays. A file (or, the file missing, its backup) that is there and cannot
// be read is the player's save as it stands: the error message names it and
// the reason, and nothing is written over it until another file is chosen
// (the game plays on from the backup when that reads, else from zeros).
// Creates the save folder; a folder that cannot be made is fatal.
void load_save_file();
// Writes pending changes to the current file, then switches to the other file
// and loads it. False, with nothing changed, when the names are refused or
// the pending changes cannot be written.
bool change_save_file(std::string_view sub_folder, std::string_view name);

} // namespace recomp

// Console-library replacements for the EEPROM.
extern "C" {
void eeprom_probe_recomp(uint8_t* rdram, recomp_context* ctx);
void osEepromRead_recomp(uint8_t* rdram, recomp_context* ctx);
void osEepromWrite_recomp(uint8_t* rdram, recomp_context* ctx);
void osEepromLongRead_recomp(uint8_t* rdram, recomp_context* ctx);
void osEepromLongWrite_recomp(uint8_t* rdram, recomp_context* ctx);
}
