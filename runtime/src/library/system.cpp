// Interrupt, cache, start-up and constant replacements. The host has no
// interrupts to mask and its memory is coherent, so most do nothing. Those
// that hand back the previous interrupt state give the state of a console
// whose interrupts are all enabled: the game only ever gives the value back.
#include "osemu/callbacks.h"
#include "recomp/console_library.h"

namespace {
constexpr uint32_t console_memory_size = 0x800000;
constexpr uint32_t interrupts_enabled = 1;          // the status register's IE bit
constexpr uint32_t every_interrupt_mask = 0x3FFF01;  // the mask a console starts with
}

extern "C" {

RECOMP_FUNC void disable_interrupts_recomp(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = interrupts_enabled; }
RECOMP_FUNC void restore_interrupts_recomp(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void set_interrupt_mask_recomp(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = every_interrupt_mask; }
RECOMP_FUNC void dcache_writeback_recomp(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void dcache_invalidate_recomp(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void dcache_writeback_all_recomp(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void icache_invalidate_recomp(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void console_init_common_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::console_init();
}

RECOMP_FUNC void console_init_recomp(uint8_t* rdram, recomp_context* ctx) {
    osemu::console_init();
}

RECOMP_FUNC void fpu_set_control_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

RECOMP_FUNC void get_memory_size_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = console_memory_size;
}

RECOMP_FUNC void noop_stub_recomp(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void zero_stub_recomp(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
}

} // extern "C"
