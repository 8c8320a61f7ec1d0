/*
 * Assembles a script in one byte vector that starts with a zeroed header, so the offsets returned
 * by op, half and add_static count from the header's first byte and fit set_entry and patch
 * unchanged. Halfwords are stored high byte first. image fills in the size on a copy, and place
 * writes that copy to memory before adjusting its header for the data block behind it.
 * plant_script_machine needs no assembler and writes the two opcode tables.
 */
#include "support/script_images.h"

#include "game/scripting/script_vm.h"

namespace test {

namespace {

// Runs parallel to handler_at, both indexed by ScriptOp: entry 15 belongs to op_move in either
// table. A new opcode needs an entry at the same position in both.
constexpr uint8_t arity[] = {4, 4, 4, 4, 4, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 3, 2, 3, 3, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 1, 1};
constexpr game::vaddr handler_at[] = {
    game::fn::script_op_add.address, game::fn::script_op_sub.address, game::fn::script_op_mul.address, game::fn::script_op_div.address, game::fn::script_op_rem.address, game::fn::script_op_neg.address, game::fn::script_op_lnot.address, game::fn::script_op_not.address,
    game::fn::script_op_and.address, game::fn::script_op_or.address, game::fn::script_op_xor.address, game::fn::script_op_shl.address, game::fn::script_op_sar.address, game::fn::script_op_load_index.address, game::fn::script_op_store_index.address, game::fn::script_op_move.address,
    game::fn::script_op_jump.address, game::fn::script_op_jump_if_zero.address, game::fn::script_op_jump_if_nonzero.address, game::fn::script_op_lt.address, game::fn::script_op_gt.address, game::fn::script_op_le.address, game::fn::script_op_ge.address, game::fn::script_op_eq.address,
    game::fn::script_op_ne.address, game::fn::script_op_push.address, game::fn::script_op_call.address, game::fn::script_op_enter.address, game::fn::script_op_return_value.address, game::fn::script_op_return.address, game::fn::script_op_end.address,
};

} // namespace

ScriptAssembler::ScriptAssembler() : bytes_(game::script_header::size_bytes, 0) {}

// Overwrites two bytes that must already exist; it neither grows the vector nor checks the offset.
void ScriptAssembler::put16(uint32_t at, uint16_t h) {
    bytes_[at] = static_cast<uint8_t>(h >> 8);
    bytes_[at + 1] = static_cast<uint8_t>(h);
}

uint32_t ScriptAssembler::half(uint16_t h) {
    const uint32_t at = here();
    bytes_.push_back(static_cast<uint8_t>(h >> 8));
    bytes_.push_back(static_cast<uint8_t>(h));
    return at;
}

void ScriptAssembler::patch(uint32_t offset, uint16_t h) { put16(offset, h); }

// Packs the operand kinds into bits 13, 10 and 7 upwards, above the opcode, which allows at most
// three operands. op_sub with a frame, a data and a small immediate operand gives 0 | 1 << 10 | 3
// << 7 | 1 = 0x0581, followed by the operands in order.
uint32_t ScriptAssembler::op(ScriptOp opcode, std::initializer_list<ScriptArg> args) {
    uint16_t w = opcode;
    const unsigned shifts[3] = {13, 10, 7};
    bool long_first = false, seen_immediate = false;
    unsigned i = 0;
    for (const ScriptArg& a : args) {
        w |= static_cast<uint16_t>(a.kind << shifts[i++]);
        const bool immediate = a.kind == 3 || a.kind == 4 || a.kind == 6;
        // The first immediate alone decides the long form: 70000 sets the bit and is written as
        // 0x0001, 0x1170. A later immediate gets one halfword, so it has to fit in 16 bits.
        if (immediate && !seen_immediate) {
            seen_immediate = true;
            long_first = a.value < -32768 || a.value > 32767;
        }
    }
    if (long_first) w |= game::script_vm::long_immediate;
    const uint32_t at = half(w);
    bool long_pending = long_first;
    for (const ScriptArg& a : args) {
        const bool immediate = a.kind == 3 || a.kind == 4 || a.kind == 6;
        if (immediate && long_pending) {
            half(static_cast<uint16_t>(static_cast<uint32_t>(a.value) >> 16));
            long_pending = false;
        }
        half(static_cast<uint16_t>(a.value));
    }
    return at;
}

// Pads to a word boundary before taking the offset. The header has one static offset, so a second
// call points it at the newer block.
uint32_t ScriptAssembler::add_static(std::initializer_list<uint32_t> words) {
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    const uint32_t at = here();
    for (uint32_t w : words) {
        half(static_cast<uint16_t>(w >> 16));
        half(static_cast<uint16_t>(w));
    }
    put16(0x08, static_cast<uint16_t>(at));
    return at;
}

std::vector<uint8_t> ScriptAssembler::image() const {
    std::vector<uint8_t> out = bytes_;
    // The size field has 16 bits, so the image must stay below 65536 bytes. bytes_ is left alone,
    // and more code can be appended afterwards.
    out[4] = static_cast<uint8_t>(out.size() >> 8);
    out[5] = static_cast<uint8_t>(out.size());
    return out;
}

game::vaddr ScriptAssembler::place(uint8_t* rdram, game::vaddr at) const {
    namespace sh = game::script_header;
    const std::vector<uint8_t> img = image();
    game::write_bytes(rdram, at, img.data(), img.size());
    const uint32_t data_size = game::load(rdram, at, sh::data_size);
    // Adding 8 before masking puts the data strictly behind the image: 42 bytes give 48, and 48
    // bytes give 56.
    const uint32_t doff = (static_cast<uint32_t>(img.size()) + 8) & ~7u;
    for (uint32_t i = 0; i < data_size; i++) game::write_u8(rdram, at + doff + i, 0);
    game::store(rdram, at, sh::data_offset, doff);
    // Replaces the image's own size with one that includes the data block: 42 bytes of image and
    // 10 of data give 48 + 10 = 58.
    game::store(rdram, at, sh::size, doff + data_size);
    return at;
}

void plant_script_machine(uint8_t* rdram) {
    using namespace game::script_vm;
    for (uint32_t i = 0; i < handler_count; i++) {
        game::write_u8(rdram, op_arity + i, arity[i]);
        game::write_u32(rdram, handlers + 4 * i, handler_at[i]);
    }
}

} // namespace test
