#pragma once
// The game heap for tests of routines that create and free blocks: the real
// heap over `bytes` of console RAM from its start address, with synthetic
// alignment tables (modes 0-4 align to 4, 8, 16, 64 and 4096 bytes) and the
// console-library neighbours its start-up calls faked.
#include <array>
#include <cstdint>
#include <vector>

#include "recomp.h"
#include "support/neighbours.h"

namespace test {

void start_game_heap(uint8_t* rdram, recomp_context* ctx, Neighbours& neighbours, uint32_t bytes);

// The same heap where the caller has registered the console-library
// routines its start-up calls (benchmarks register plain stand-ins).
void init_game_heap(uint8_t* rdram, recomp_context* ctx, uint32_t bytes);

// The bytes of the largest free block, as the heap reckons it.
uint32_t game_heap_largest_free(uint8_t* rdram);

// Takes every block the heap can give, leaving free only one block of each
// size in `holes` (mode 0 sizes, at the heap's lowest addresses, apart), so
// a request that fits none of them finds no room.
void use_up_game_heap(uint8_t* rdram, recomp_context* ctx, const std::vector<uint32_t>& holes = {});

// The words of the heap's last request, as it keeps them: size, owner,
// alignment mode, direction, policy.
std::array<uint32_t, 5> last_heap_request(uint8_t* rdram);

} // namespace test
