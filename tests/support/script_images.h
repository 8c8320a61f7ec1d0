#pragma once
// Script images for the script machine's tests: a small assembler that lays
// out the 32-byte ScriptHeader and the code halfwords, and the machine's
// game data (arity bytes and handler table) in the standard opcode order.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/kit.h"

namespace test {

// Opcodes as the planted handler table numbers them.
enum ScriptOp : uint8_t {
    op_add, op_sub, op_mul, op_div, op_rem, op_neg, op_lnot, op_not, op_and, op_or, op_xor, op_shl, op_sar,
    op_load_index, op_store_index, op_move, op_jump, op_jump_if_zero, op_jump_if_nonzero, op_lt, op_gt, op_le,
    op_ge, op_eq, op_ne, op_push, op_call, op_enter, op_return_value, op_return, op_end,
};

// One operand: its kind (0 frame, 1 data, 2 static, 3 immediate, 5 result,
// 6 native) and the value written to the stream.
struct ScriptArg {
    uint8_t kind;
    int32_t value;
};
inline ScriptArg frame(int16_t offset) { return {0, offset}; }
inline ScriptArg data(int16_t offset) { return {1, offset}; }
inline ScriptArg statics(int16_t offset) { return {2, offset}; }
inline ScriptArg imm(int32_t value) { return {3, value}; }
inline ScriptArg result_cell() { return {5, 0}; }
inline ScriptArg native(int32_t number) { return {6, number}; }

class ScriptAssembler {
public:
    ScriptAssembler();

    // Appends an instruction; a first immediate outside 16 bits sets the
    // long-immediate bit and takes two halfwords. Returns its code offset.
    uint32_t op(ScriptOp opcode, std::initializer_list<ScriptArg> args = {});
    // Appends a raw halfword.
    uint32_t half(uint16_t h);
    // The code offset the next instruction gets.
    uint32_t here() const { return static_cast<uint32_t>(bytes_.size()); }
    // Rewrites the halfword at a code offset (a jump target known later).
    void patch(uint32_t offset, uint16_t h);

    void set_id(uint16_t id_flags) { put16(0x00, id_flags); }
    void set_entry(unsigned entry, uint32_t offset) { put16(0x0E + 2 * (entry - 1), static_cast<uint16_t>(offset)); }
    void set_data_size(uint16_t size) { put16(0x06, size); }
    // Appends a static block (words) and points the header at it.
    uint32_t add_static(std::initializer_list<uint32_t> words);

    // The image with its size word filled in.
    std::vector<uint8_t> image() const;
    // Writes the image at `at`, gives the data block (data_size bytes, zeroed)
    // the next 8-byte boundary behind it and fills in size and data offset as
    // a load would; returns the header address.
    game::vaddr place(uint8_t* rdram, game::vaddr at) const;

private:
    void put16(uint32_t at, uint16_t h);
    std::vector<uint8_t> bytes_;
};

// The machine's game data: arity per opcode and the handler table in
// ScriptOp order.
void plant_script_machine(uint8_t* rdram);

} // namespace test
