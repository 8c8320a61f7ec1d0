#pragma once
// Cartridge reads: blocking and background transfers through the runtime's
// cartridge DMA, a chunked blocking read, and a direct word-by-word read
// through the uncached cartridge window for small reads of the main thread.
// Cartridge addresses are offsets into the cartridge image.
#include "game/kit.h"

namespace game {

namespace cart_io {
inline constexpr vaddr command_slots = 0x800380E0;     // 200 message slots
inline constexpr vaddr completion_slots = 0x80038400;  // 300 message slots
inline constexpr vaddr command_queue = 0x800388B0;
inline constexpr vaddr completion_queue = 0x800388C8;  // background reads
inline constexpr vaddr reply_slots = 0x800388F8;       // one word per reply queue
inline constexpr vaddr reply_queues = 0x80038908;      // 3 queues of 24 bytes: threads 3, 4, 5
inline constexpr vaddr request_ring = 0x80038950;      // 300 IoRequest records
inline constexpr uint32_t ring_size = 300;
inline constexpr vaddr ring_next = 0x8003A570;         // byte
inline constexpr vaddr pending_reads = 0x8003A571;     // byte
inline constexpr vaddr direct_active = 0x8003A572;     // byte
inline constexpr vaddr manager_serving = 0x8003A573;   // byte
inline constexpr vaddr manager_parked = 0x8003A575;    // byte
inline constexpr vaddr manager_thread = 0x80035910;
inline constexpr vaddr running_thread = 0x8002BE00;
inline constexpr vaddr cart_base = 0x80000308;
inline constexpr uint32_t direct_limit = 200;
inline constexpr uint32_t chunk_size = 0x14000;
} // namespace cart_io

// IoRequest kinds.
enum class IoKind : uint16_t { loopback = 10, read = 11, write = 12, handle_read = 15, handle_write = 16 };

GAME_ROUTINE(cart_io_setup, 0x10004470, void());
GAME_ROUTINE(rom_dma_read, 0x10004514, void(uint32_t addr, Out dst, uint32_t size, uint32_t wait));
// Blocking, at most 0x14000 bytes a transfer.
GAME_ROUTINE(rom_read_chunked, 0x100046E4, void(uint32_t addr, Out dst, uint32_t size));
// The size made even, word reads.
GAME_ROUTINE(rom_read_direct, 0x1000480C, void(uint32_t addr, Out dst, uint32_t size));
GAME_ROUTINE(rom_dma_wait_all, 0x10004674, void());
// The cartridge I/O manager's thread body; never returns.
GAME_ROUTINE(func_10002E50, 0x10002E50, void(Ptr manager));

// The system's PI word read (v0 0 or -1), served by the host through
// hooks::pi_read_rom_word.
GAME_ROUTINE(pi_read_rom_word, 0x151EF040, int32_t(uint32_t device_address, Out destination));

// The system's uncached word read: the big-endian cartridge word for an
// address with bit 28 set, the RAM word below 8 MiB. The host installs the
// reader that sees the cartridge image; the default one knows only RAM.
using Kseg1Reader = uint32_t(uint8_t* rdram, uint32_t address);
Kseg1Reader* set_kseg1_reader(Kseg1Reader* reader);
uint32_t kseg1_read_word(uint8_t* rdram, uint32_t address);

} // namespace game
