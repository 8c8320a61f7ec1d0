#pragma once
// Host routines the game calls in place of, or alongside, its own: cartridge
// word reads, the serial-interface queue and accessory probe of controller
// start-up, pacing of the sound player's busy-wait handshakes, and the stop on
// a MIPS syscall. The routines with the translated-function shape take their
// arguments from and leave their results in the context's registers.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// Points the game's uncached and PI reads at the stored cartridge image,
// installs the routines below in the game's host-extras hooks and puts the
// host's message path behind a syscall in game code.
void install_libultra_extras();

// A big-endian word of the stored cartridge image at a PI cartridge address;
// false outside the image.
bool rom_read_word(uint32_t pi_address, uint32_t& out);
// A 32-bit load from an uncached (0xA0000000 to 0xBFFFFFFF) address: the
// cartridge word, or the RAM word for the first 8 MiB; 0 (reported) otherwise.
uint32_t kseg1_read_word(uint8_t* rdram, uint32_t address);

// a0 PI device address, a1 destination: the cartridge word into the
// destination and v0 0, or v0 -1 past the image.
RECOMP_FUNC void pi_read_rom_word(uint8_t* rdram, recomp_context* ctx);
// Creates the serial-interface queue the controller start-up expects unless
// it exists already.
RECOMP_FUNC void ensure_si_message_queue(uint8_t* rdram, recomp_context* ctx);
// a2 port: v0 11 (a rumble accessory) for a connected controller that can
// rumble, else 1 (no accessory).
RECOMP_FUNC void controller_pak_query(uint8_t* rdram, recomp_context* ctx);

// The sound player's start and status handshakes spin for millions of
// iterations on the console; these keep them short. Slots 0 to 2 only.
RECOMP_FUNC void sound_player_mark_started(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_step_limited(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_player_report_busy(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_player_clear_mark(uint8_t* rdram, recomp_context* ctx);

// What the front end knows of one controller port.
struct ControllerPortStatus {
    uint32_t connected;
    uint32_t rumble;
};
using ControllerPortStatusSource = ControllerPortStatus(int32_t port);
// The front end's port status; null: every port empty.
void set_controller_port_status_source(ControllerPortStatusSource* source);

// The host's handling of a syscall in game code: reports the address and the
// caller, shows the message box and ends the program with status 1.
[[noreturn]] void stop_on_game_syscall(uint8_t* rdram, recomp_context* ctx, uint32_t vram);

} // namespace fennik
