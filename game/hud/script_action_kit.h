#pragma once
// What the action dispatcher's files share: the action being run (character,
// code, operands) and the groups of actions each file answers.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/script_actions.h"
#include "game/hud/script_conditions.h"
#include "game/scripting/script_vm.h"

namespace game::script_action_kit {

inline constexpr uint32_t ps_pointer = 0x31C;

struct Action {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr rec;
    uint32_t target;  // the command's target id
    uint32_t code;
    vaddr block;

    int32_t op(uint32_t n) const { return read_s32(rdram, block + 4 * (n + 1)); }
    uint32_t uop(uint32_t n) const { return U32(op(n)); }
    float fixed(uint32_t n) const { return static_cast<float>(op(n)) * (1.0f / 65536.0f); }
    // The word count of the argument block (command, code, operands).
    int32_t arg_count() const { return read_s32(rdram, script_vm::arg_count); }
    uint32_t operand_count() const {
        const int32_t n = arg_count() - 2;
        return n > 0 ? U32(n) : 0;
    }
    uint32_t slot() const { return slot_of_character(rec); }
    // The character's PlayerState when it has one in RAM, else 0.
    vaddr player_state() const {
        const vaddr ps = read_u32(rdram, rec + ps_pointer);
        return in_ram(ps, 0x200) ? ps : 0;
    }
    void word_bits(uint32_t offset, bool set, uint32_t bits) const {
        const uint32_t v = read_u32(rdram, rec + offset);
        write_u32(rdram, rec + offset, set ? v | bits : v & ~bits);
    }
    void byte_bits(uint32_t offset, bool set, uint32_t bits) const {
        const uint8_t v = read_u8(rdram, rec + offset);
        write_u8(rdram, rec + offset, static_cast<uint8_t>(set ? v | bits : v & ~bits));
    }
    void byte(uint32_t offset, uint32_t v) const { write_u8(rdram, rec + offset, static_cast<uint8_t>(v)); }
    // Element i of a byte run of the given length, when i lies in it.
    void indexed_byte(uint32_t offset, uint32_t length, uint32_t i, uint32_t v) const {
        if (i < length) byte(offset + i, v);
    }
};

// Each group runs the action when its code is one of the group's and says
// whether it was.
bool service_action(const Action& a);    // moves, animation, attachments, links, fades, hits
bool placement_action(const Action& a);  // positions, turning, marker targets, route points
bool player_action(const Action& a);     // player state, statistics, input, text, screen

// Starts the move of the given key on the character, as the move services
// expect: the character and its slot are the current ones.
void start_move(const Action& a, uint32_t key);

} // namespace game::script_action_kit
