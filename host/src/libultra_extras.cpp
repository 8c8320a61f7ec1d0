/*
 * Supplies host versions of services the game expects from the console: cartridge reads, the
 * serial message queue, the accessory probe, sound-player state and the stop on a syscall. They
 * are installed as hooks that take arguments from the recompiled code's registers and return
 * results in r2 or in game memory. The sound hooks share a small table of start marks, one for
 * each slot.
 */
#include "host/libultra_extras.h"

#include <cstdio>
#include <string>

#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "game/kit.h"
#include "recomp/pi.h"
#include "osemu/clock.h"
#include "osemu/errors.h"
#include "osemu/messages.h"
#include "recomp/pi.h"

namespace fennik {

namespace {

constexpr uint32_t ram_size = 0x800000;

// The game's serial-interface queue and its one-message buffer.
constexpr uint32_t si_queue = 0x80042A78;
constexpr uint32_t si_queue_count = si_queue + 0x10;
constexpr uint32_t si_queue_buffer = 0x80042A90;

// Replies of the accessory probe.
constexpr uint64_t accessory_rumble = 11;
constexpr uint64_t accessory_none = 1;

// Sound-player slots with a start in flight and when each began (host ns).
constexpr uint32_t sound_slots = 3;
constexpr int64_t sound_busy_window_ns = 500'000'000;
constexpr uint32_t sound_poll_step = 3000;
bool sound_started[sound_slots];
int64_t sound_start_time[sound_slots];

ControllerPortStatusSource* port_status_source = nullptr;

uint32_t low_word(gpr value) {
    return static_cast<uint32_t>(value);
}

} // namespace

void install_libultra_extras() {
    game::set_kseg1_reader(kseg1_read_word);
    game::hooks::pi_read_rom_word.install(pi_read_rom_word);
    game::hooks::ensure_si_message_queue.install(ensure_si_message_queue);
    game::hooks::controller_pak_query.install(controller_pak_query);
    game::hooks::sound_player_mark_started.install(sound_player_mark_started);
    game::hooks::sound_step_limited.install(sound_step_limited);
    game::hooks::sound_player_report_busy.install(sound_player_report_busy);
    game::hooks::sound_player_clear_mark.install(sound_player_clear_mark);
    recomp::set_syscall_handler(stop_on_game_syscall);
}

// Reads a big-endian word. Addresses below the ROM base are refused before the subtraction, which
// would otherwise wrap, and the 64-bit offset keeps the end check from overflowing. On failure out
// is left untouched.
bool rom_read_word(uint32_t pi_address, uint32_t& out) {
    const auto rom = recomp::get_rom();
    if (pi_address < recomp::rom_bus_base) return false;
    const uint64_t offset = pi_address - recomp::rom_bus_base;
    if (offset + 4 > rom.size()) return false;
    out = (uint32_t{rom[offset]} << 24) | (uint32_t{rom[offset + 1]} << 16) | (uint32_t{rom[offset + 2]} << 8) |
          uint32_t{rom[offset + 3]};
    return true;
}

// Masking off the segment bits gives the physical address, which selects ROM or RAM. For example
// 0xA0001002 becomes 0x1002 and is read as the aligned word at 0x80001000. An address that fits
// neither is logged and reads as 0.
uint32_t kseg1_read_word(uint8_t* rdram, uint32_t address) {
    const uint32_t physical = address & 0x1FFFFFFF;
    if (physical >= recomp::rom_bus_base) {
        uint32_t word = 0;
        if (!rom_read_word(physical, word)) {
            std::fprintf(stderr, "[extras] KSEG1 read past the ROM: %08X\n", address);
        }
        return word;
    }
    if (physical < ram_size) return game::read_u32(rdram, 0x80000000u | (physical & ~3u));
    std::fprintf(stderr, "[extras] unhandled KSEG1 read: %08X\n", address);
    return 0;
}

// Takes the device address in r4 and the destination in r5. Setting the ROM base bits accepts an
// offset with or without them. On failure the destination is not written and r2 becomes -1.
RECOMP_FUNC void pi_read_rom_word(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t device_address = low_word(ctx->r4);
    uint32_t word = 0;
    if (rom_read_word((device_address & 0x0FFFFFFF) | recomp::rom_bus_base, word)) {
        game::write_u32(rdram, low_word(ctx->r5), word);
        ctx->r2 = 0;
    } else {
        std::fprintf(stderr, "[extras] PI read outside the ROM: %08X\n", device_address);
        ctx->r2 = ~gpr{0};
    }
}

RECOMP_FUNC void ensure_si_message_queue(uint8_t* rdram, recomp_context* ctx) {
    // A zero count marks a queue not yet created, so repeated calls leave an existing queue and
    // its messages alone.
    if (game::read_u32(rdram, si_queue_count) == 0) {
        osemu::message_queue_create(rdram, static_cast<int32_t>(si_queue), static_cast<int32_t>(si_queue_buffer), 1);
    }
}

void set_controller_port_status_source(ControllerPortStatusSource* source) {
    port_status_source = source;
}

// The port comes in r6. Only a controller that is connected and has rumble gets the rumble reply;
// with no source set, a default status decides.
RECOMP_FUNC void controller_pak_query(uint8_t* rdram, recomp_context* ctx) {
    const ControllerPortStatus status =
        port_status_source != nullptr ? port_status_source(static_cast<int32_t>(ctx->r6)) : ControllerPortStatus{};
    ctx->r2 = status.connected == 1 && status.rumble != 0 ? accessory_rumble : accessory_none;
}

RECOMP_FUNC void sound_player_mark_started(uint8_t* rdram, recomp_context* ctx) {
    // The slot is taken from the game's stack frame: in big-endian order, offset 0x43 is the
    // lowest byte of the word at 0x40.
    const uint32_t slot = game::read_u8(rdram, low_word(ctx->r29) + 0x43);
    if (slot < sound_slots) {
        sound_started[slot] = true;
        sound_start_time[slot] = osemu::time_since_start();
    }
}

// Moves the counter in r16 towards the limit in r17 by at most 3000, after letting pending
// messages through. With a limit of 10000, 1000 becomes 4000 and 9000 becomes 10000. Comparing the
// remaining distance avoids an overflow near the top of the range, and a counter past the limit is
// set back to it.
RECOMP_FUNC void sound_step_limited(uint8_t* rdram, recomp_context* ctx) {
    osemu::yield_to_messages(rdram);
    uint32_t counter = low_word(ctx->r16);
    const uint32_t limit = low_word(ctx->r17);
    counter = counter < limit && limit - counter > sound_poll_step ? counter + sound_poll_step : limit;
    ctx->r16 = counter;
}

// Covers the gap between a start request and the player reporting itself busy. A reply of 0 at 200
// ms after the start is turned into 1, while at 600 ms it stands. Once the player reports busy
// itself, or the window has passed, the mark is cleared and later replies go through unchanged.
RECOMP_FUNC void sound_player_report_busy(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = ctx->r5 & 0xFF;
    if (slot >= sound_slots || !sound_started[slot]) return;
    if (low_word(ctx->r2) == 0 && osemu::time_since_start() - sound_start_time[slot] <= sound_busy_window_ns) {
        ctx->r2 = 1;
    } else {
        sound_started[slot] = false;
    }
}

RECOMP_FUNC void sound_player_clear_mark(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = ctx->r4 & 0xFF;
    if (slot < sound_slots) sound_started[slot] = false;
}

void stop_on_game_syscall(uint8_t* rdram, recomp_context* ctx, uint32_t vram) {
    char message[128];
    std::snprintf(message, sizeof message, "The game stopped with an error (syscall at 0x%08X, called from 0x%08X).", vram,
                  low_word(ctx->r31));
    // The note is appended to a string, so the fixed buffer cannot cut it short.
    const std::string text = std::string(message) + recomp::cartridge_overrun_note();
    std::fprintf(stderr, "[extras] %s\n", text.c_str());
    osemu::show_error_message(text);
    osemu::fatal_exit("host/src/libultra_extras", __LINE__, "recomp_syscall_handler", 1);
}

} // namespace fennik
