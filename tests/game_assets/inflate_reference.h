#pragma once
// The game decoder's entry in its plain form, for differential tests: same
// registers in, same registers and memory out.
#include "game/kernel/inflate.h"

namespace test::reference {

void inflate(uint8_t* rdram, recomp_context* ctx);
// The block decoder entered with the state registers as they stand.
void inflate_decode_block(uint8_t* rdram, recomp_context* ctx);

} // namespace test::reference
