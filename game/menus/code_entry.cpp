#include "game/menus/match.h"
#include "game/tables.h"

namespace game {

namespace {
constexpr vaddr code_bits = 0x800E9D00;  // word: one bit per accepted code
} // namespace

RECOMP_FUNC void frontend_word_clear(uint8_t* rdram, recomp_context* ctx) { write_u32(rdram, code_bits, 0); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(frontend_word_clear, 0x151EEFF0, 0),
};
} // namespace

const FunctionTable code_entry_functions = functions;

} // namespace game
