#pragma once
// The stack blocks effect routines fill for a creator to copy, and the
// tails they copy into what was made: cleared first, so bytes no field sets
// are 0; copied a word at a time, or with memcpy where the game's routine
// calls it (StagedTail).
#include <bit>
#include <initializer_list>

#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

inline void zero_words(uint8_t* rdram, vaddr at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, at + 4 * i, 0);
}

inline void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, to + 4 * i, read_u32(rdram, from + 4 * i));
}

// For the blocks that are not whole words (model data copied per object).
inline void copy_bytes(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// A tail a routine fills on its own stack and, once its object is made,
// copies in with memcpy, as the game's creators do. Its fields are stored at
// their object offsets from fields() (the block less the tail's offset in
// the object); the block starts cleared.
class StagedTail {
public:
    StagedTail(uint8_t* rdram, recomp_context* ctx, uint32_t offset_in_object, uint32_t size)
        : frame_(rdram, ctx, size), offset_(offset_in_object), size_(size) {
        for (uint32_t i = 0; i < size; i++) write_u8(rdram, frame_.at(i), 0);
    }
    vaddr block() const { return frame_.at(0); }
    vaddr fields() const { return frame_.at(0) - offset_; }
    void copy_into(uint8_t* rdram, recomp_context* ctx, vaddr object) const {
        fn::memcpy(rdram, ctx, into(object + offset_), ptr(block()), size_);
    }

private:
    StackFrame frame_;
    uint32_t offset_, size_;
};

// One fixed value of a descriptor block: the effect routines write their
// constant fields from a table of these, then the few that vary by hand.
struct BlockValue {
    uint16_t offset;
    uint8_t width;  // 1, 2 or 4 bytes
    uint32_t bits;
};
constexpr BlockValue block_byte(uint16_t offset, int32_t v) { return {offset, 1, static_cast<uint32_t>(v)}; }
constexpr BlockValue block_half(uint16_t offset, int32_t v) { return {offset, 2, static_cast<uint32_t>(v)}; }
constexpr BlockValue block_word(uint16_t offset, uint32_t v) { return {offset, 4, v}; }
constexpr BlockValue block_float(uint16_t offset, float v) { return {offset, 4, std::bit_cast<uint32_t>(v)}; }

inline void fill_block(uint8_t* rdram, vaddr at, std::initializer_list<BlockValue> values) {
    for (const BlockValue& v : values) {
        if (v.width == 1) write_u8(rdram, at + v.offset, static_cast<uint8_t>(v.bits));
        else if (v.width == 2) write_u16(rdram, at + v.offset, static_cast<uint16_t>(v.bits));
        else write_u32(rdram, at + v.offset, v.bits);
    }
}

} // namespace game
