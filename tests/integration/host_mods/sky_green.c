// The native library of the test cartridge's "sky_green" mod, built as a
// mod author builds one: the interface version and the function the mod's
// MIPS code imports, of the shape of every recompiled function.
#include <stdint.h>

typedef struct recomp_context recomp_context;

int32_t recomp_api_version = 1;

// The green byte of the backdrop colour (console 0x800DBEA9): console
// memory holds words in host order, so a byte lies at its address XOR 3.
void sky_green(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    rdram[(0x800DBEA9u - 0x80000000u) ^ 3u] = 0x20;
}
