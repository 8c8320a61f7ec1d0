// A native mod library as a mod author builds one: the mod's two functions
// and the variables the loader fills. Variants (compile definitions) leave
// out one symbol or state another interface version.
//
// The register context is reached by byte offset, as the binary interface
// fixes it: general register n at 8n.
#include <stdint.h>

typedef struct recomp_context recomp_context;
typedef void recomp_func_t(uint8_t* rdram, recomp_context* ctx);

#define GPR(ctx, n) (((uint64_t*)(ctx))[n])

int helper_offset(void); // from the helper library beside this one

#ifndef OMIT_API_VERSION
#ifndef API_VERSION
#define API_VERSION 1
#endif
int32_t recomp_api_version = API_VERSION;
#endif

recomp_func_t* imported_funcs[2];
uint64_t reference_symbol_funcs[3];
uint32_t base_event_index;
void (*recomp_trigger_event)(uint8_t* rdram, recomp_context* ctx, uint32_t event);
recomp_func_t* (*get_function)(uint32_t vram);
void (*cop0_status_write)(recomp_context* ctx, uint64_t value);
uint64_t (*cop0_status_read)(recomp_context* ctx);
void (*switch_error)(const char* function, uint32_t vram, uint32_t table_vram);
void (*do_break)(uint32_t vram);
int32_t* reference_section_addresses;
#if defined(UNSIZED_SECTION_ADDRESSES)
// Defined without a recorded size, as hand-written assembly may leave it.
__asm__(".data\n.globl section_addresses\n.balign 4\nsection_addresses:\n.long 0, 0\n.text\n");
#elif !defined(OMIT_SECTION_ADDRESSES)
#ifndef SECTION_COUNT
#define SECTION_COUNT 2
#endif
int32_t section_addresses[SECTION_COUNT];
#endif

// Function 0, exported by the mod as "hat_size": v0 = import 0's v0 plus the
// helper's offset.
#ifdef NAME_BY_INDEX
void mod_func_0(uint8_t* rdram, recomp_context* ctx) {
#else
void hat_size(uint8_t* rdram, recomp_context* ctx) {
#endif
    imported_funcs[0](rdram, ctx);
    GPR(ctx, 2) += helper_offset();
}

// Function 1, not exported: calls the game routine of reference slot 1 and
// triggers the mod's second event.
void mod_func_1(uint8_t* rdram, recomp_context* ctx) {
    ((recomp_func_t*)reference_symbol_funcs[1])(rdram, ctx);
    recomp_trigger_event(rdram, ctx, base_event_index + 1);
}
