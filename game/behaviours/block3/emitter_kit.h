#pragma once
// What the block-3 emitters share: the credit rule, the game-data floats
// they read, templates written field by field, and the mirror bits.
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::block3_emitters {

inline float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
inline float frame_time(uint8_t* rdram) { return read_f32(rdram, emitter_frame::frame_time); }

// Adds rate x frame time to the credit word; true when a unit is due.
inline bool gain(uint8_t* rdram, vaddr credit_at, float rate) {
    const float credit = read_f32(rdram, credit_at) + rate * frame_time(rdram);
    write_f32(rdram, credit_at, credit);
    return credit > 1.0f;
}
// Takes one unit; true while another is due.
inline bool spend(uint8_t* rdram, vaddr credit_at) {
    const float credit = read_f32(rdram, credit_at) - 1.0f;
    write_f32(rdram, credit_at, credit);
    return credit > 1.0f;
}

// A template on the stack, zeroed, written by offset.
struct Block {
    uint8_t* rdram;
    vaddr at;
    Block(uint8_t* r, vaddr a, uint32_t size) : rdram(r), at(a) { zero_words(r, a, size / 4); }
    const Block& u8(uint32_t o, uint32_t v) const { write_u8(rdram, at + o, static_cast<uint8_t>(v)); return *this; }
    const Block& u16(uint32_t o, int32_t v) const { write_u16(rdram, at + o, static_cast<uint16_t>(v)); return *this; }
    const Block& u32(uint32_t o, uint32_t v) const { write_u32(rdram, at + o, v); return *this; }
    const Block& f(uint32_t o, float v) const { write_f32(rdram, at + o, v); return *this; }
    const Block& v3(uint32_t o, const Vec3& v) const { write_vec3(rdram, at + o, v); return *this; }
    const Block& bytes(uint32_t o, std::initializer_list<uint8_t> list) const {
        uint32_t i = 0;
        for (uint8_t b : list) write_u8(rdram, at + o + i++, b);
        return *this;
    }
};

// Flag bits 0x80 then 0x40, each set when its draw is odd.
inline uint32_t mirror_bits(uint8_t* rdram, recomp_context* ctx) {
    uint32_t bits = 0;
    if (draw_u32(rdram, ctx) & 1) bits |= 0x80;
    if (draw_u32(rdram, ctx) & 1) bits |= 0x40;
    return bits;
}

inline uint32_t tag_of(uint8_t* rdram, vaddr object) { return read_u8(rdram, object + 0x0C); }
inline uint32_t group_of(uint8_t* rdram, vaddr object) { return read_u8(rdram, object + 0x01); }


} // namespace game::block3_emitters
