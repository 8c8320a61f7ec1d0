#pragma once
// The run state shared by the start path and the threads it starts: whether a
// game was requested, whether the program is ending, the save type of the
// running game, and the signal that lets the graphics thread shut the
// renderer down once the main thread no longer draws through it.
#include <atomic>
#include <cstdint>

namespace recomp {

// 0 waiting for a start request, 1 start requested (and then running),
// 2 quitting. Waited on and notified by the start path.
std::atomic<int32_t>& game_start_state();
bool is_game_started();

// Set once when the program is to end; long-lived threads end when they see it.
std::atomic<bool>& exit_flag();

void release_renderer();
void wait_for_renderer_release();

// Hands the console OS the run state above and the console threads' entry
// (run_game_thread_entry). Done by start() and by anything else that starts
// console or event threads; any number of calls, from any thread.
void link_console_os();

// Save kinds: 0 none, 1 EEPROM 512 bytes, 2 EEPROM 2,048 bytes, 3 SRAM,
// 4 flash memory, 5 every kind allowed.
enum class SaveMemoryType : uint32_t { none = 0, eeprom_4k = 1, eeprom_16k = 2, sram = 3, flash = 4, all_allowed = 5 };
void set_save_type(SaveMemoryType type);
SaveMemoryType get_save_type();
bool save_type_allows_eeprom();
bool save_type_allows_sram();

} // namespace recomp
