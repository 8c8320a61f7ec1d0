#pragma once
// What the two halves of the condition evaluator share: the question being
// answered (character, code, operands) and the reads both halves make.
#include <optional>

#include "game/frame.h"
#include "game/hud/script_conditions.h"

namespace game::script_condition_kit {

struct Question {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr rec;        // the character of the target placement
    uint32_t target;  // the command's target id
    uint32_t code;
    vaddr block;      // argument words: command, code, op1, op2, ...

    int32_t op(uint32_t n) const { return read_s32(rdram, block + 4 * (n + 1)); }
    vaddr op_address(uint32_t n) const { return block + 4 * (n + 1); }
    float f(uint32_t offset) const { return read_f32(rdram, rec + offset); }
    uint8_t u8(uint32_t offset) const { return read_u8(rdram, rec + offset); }
    int32_t slot() const;
    // The character an operand designates by placement, or 0.
    vaddr character(uint32_t n) const;
};

// A room placement's route points and their count (0 without a route).
struct Route {
    vaddr points;
    uint32_t count;
};
Route placement_route(uint8_t* rdram, uint32_t placement_index);

// The answer to a position, marker or route question, or nothing for a code
// that is not one.
std::optional<uint32_t> position_answer(const Question& q);

} // namespace game::script_condition_kit
