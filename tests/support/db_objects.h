#pragma once
// A table of level database objects (DbObject, 160 bytes each) planted in
// console memory as the level loader leaves it: zeroed records with unit
// scale, the state byte 4, full alpha and the handler due this frame, the
// table pointer, the count and a contact-mask word per object. Player
// characters 0..n-1 are planted as records that the handlers read.
#include <cstdint>

#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/kit.h"

namespace test {

class DbObject {
public:
    DbObject(uint8_t* rdram, game::vaddr at) : rdram_(rdram), at(at) {}

    DbObject& params(uint32_t word) { return u32(game::dbobj::routine_params, word); }
    DbObject& routine(game::vaddr handler) { return u32(game::dbobj::routine, handler); }
    DbObject& contact_routine(game::vaddr handler) { return u32(game::dbobj::contact_routine, handler); }
    DbObject& position(int16_t x, int16_t y, int16_t z) {
        return u16(game::dbobj::pos, static_cast<uint16_t>(x))
            .u16(game::dbobj::pos + 2, static_cast<uint16_t>(y))
            .u16(game::dbobj::pos + 4, static_cast<uint16_t>(z));
    }
    // Bits 0-1 of +0x73 and the lock flag (bit 2).
    DbObject& state(uint32_t s, bool locked = false) { return u8(game::dbobj::set_up_byte, (s & 3) | (locked ? 4 : 0)); }
    // What the player update leaves for an object a player stands on.
    DbObject& player_on(bool on) {
        const uint8_t flags = game::read_u8(rdram_, at + game::dbobj::collision_flags);
        return u8(game::dbobj::collision_flags, on ? flags | game::dbobj::carries : flags & ~game::dbobj::carries);
    }
    DbObject& angle(uint32_t axis, float degrees) { return f32(game::dbobj::angles + 4 * axis, degrees); }

    DbObject& u8(uint32_t off, uint32_t v) {
        game::write_u8(rdram_, at + off, static_cast<uint8_t>(v));
        return *this;
    }
    DbObject& u16(uint32_t off, uint32_t v) {
        game::write_u16(rdram_, at + off, static_cast<uint16_t>(v));
        return *this;
    }
    DbObject& u32(uint32_t off, uint32_t v) {
        game::write_u32(rdram_, at + off, v);
        return *this;
    }
    DbObject& f32(uint32_t off, float v) {
        game::write_f32(rdram_, at + off, v);
        return *this;
    }

    int16_t x() const { return s16(game::dbobj::pos); }
    int16_t y() const { return s16(game::dbobj::pos + 2); }
    int16_t z() const { return s16(game::dbobj::pos + 4); }
    uint32_t state() const { return game::read_u8(rdram_, at + game::dbobj::set_up_byte) & 3; }
    float angle(uint32_t axis) const { return f32(game::dbobj::angles + 4 * axis); }
    int16_t s16(uint32_t off) const { return game::read_s16(rdram_, at + off); }
    uint32_t u32(uint32_t off) const { return game::read_u32(rdram_, at + off); }
    int32_t s32(uint32_t off) const { return game::read_s32(rdram_, at + off); }
    float f32(uint32_t off) const { return game::read_f32(rdram_, at + off); }
    uint8_t u8(uint32_t off) const { return game::read_u8(rdram_, at + off); }

private:
    uint8_t* rdram_;

public:
    const game::vaddr at;
};

class DbObjects {
public:
    static constexpr game::vaddr table = 0x80500000;
    static constexpr game::vaddr masks = 0x8050F000;
    static constexpr game::vaddr characters = 0x800CC2D0;
    static constexpr uint32_t character_size = 812;
    static constexpr game::vaddr player_count = 0x8008FD8C;
    static constexpr game::vaddr frame_ticks = 0x800BE9E4;

    DbObjects(uint8_t* rdram, uint32_t count) : rdram_(rdram) {
        game::write_u32(rdram, game::dbobjs, table);
        game::write_u32(rdram, game::dbobj_count, count);
        game::write_u32(rdram, game::dbobj_contact_masks, masks);
        game::write_u32(rdram, game::dbobj_group_count, 0);
        for (uint32_t i = 0; i < count; i++) {
            DbObject o = (*this)[i];
            for (uint32_t w = 0; w < game::dbobj::size; w += 4) o.u32(w, 0);
            for (uint32_t k = 0; k < 3; k++) o.f32(game::dbobj::scale + 4 * k, 1.0f);
            o.u8(game::dbobj::set_up_byte, 4).u8(game::dbobj::opacity, 255).u8(game::dbobj::index, i);
            o.u8(game::dbobj::state, game::dbobj::update_now);
            game::write_u32(rdram, masks + 4 * i, 0);
        }
        ticks(1);
    }

    DbObject operator[](uint32_t i) const { return {rdram_, table + game::dbobj::size * i}; }

    void ticks(int32_t n) const { game::write_u32(rdram_, frame_ticks, static_cast<uint32_t>(n)); }

    // Players 0..n-1: class word 1, player index at +0x127, at (x, y, z).
    game::vaddr player(uint32_t slot, float x, float y, float z) const {
        const game::vaddr c = characters + character_size * slot;
        game::write_u32(rdram_, c, 1);
        game::write_u8(rdram_, c + 0x127, static_cast<uint8_t>(slot));
        game::write_f32(rdram_, c + 0x14, x);
        game::write_f32(rdram_, c + 0x18, y);
        game::write_f32(rdram_, c + 0x1C, z);
        if (static_cast<int8_t>(game::read_u8(rdram_, player_count)) <= static_cast<int8_t>(slot)) {
            game::write_u8(rdram_, player_count, static_cast<uint8_t>(slot + 1));
        }
        return c;
    }

    // Character slot s touched object i this frame (the contact pass reads it).
    void touch(uint32_t i, uint32_t slot) const {
        game::write_u32(rdram_, masks + 4 * i, game::read_u32(rdram_, masks + 4 * i) | (1u << slot));
    }

private:
    uint8_t* rdram_;
};

} // namespace test
