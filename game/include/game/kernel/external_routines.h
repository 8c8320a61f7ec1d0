#pragma once
// Console addresses of routines other subsystems own (console-library
// replacements of the runtime, the game's text printer) that kernel routines
// call through the function registry.
#include "game/kit.h"

namespace game::at {

inline constexpr vaddr set_interrupt_mask_recomp = 0x10024880;
inline constexpr vaddr text_init = 0x15042D50;
inline constexpr vaddr clock_get_count_recomp = 0x10024770;
inline constexpr vaddr thread_start_recomp = 0x10022A60;
inline constexpr vaddr thread_stop_recomp = 0x10022E00;
inline constexpr vaddr message_receive_recomp = 0x10023440;
inline constexpr vaddr message_send_recomp = 0x10023580;
inline constexpr vaddr message_queue_create_recomp = 0x10023790;
inline constexpr vaddr pi_start_dma_recomp = 0x10024920;
inline constexpr vaddr thread_create_recomp = 0x100037F0;
inline constexpr vaddr dcache_writeback_all_recomp = 0x10024F10;
inline constexpr vaddr virtual_to_physical_recomp = 0x100233C0;

} // namespace game::at
