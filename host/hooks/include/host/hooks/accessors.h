#pragma once
// What host hooks use to read and change a game routine's registers and game
// RAM. Registers hold 64 bits with 32-bit values sign-extended; console
// memory is the window of the runtime, with words in host order, halfwords at
// address XOR 2 and bytes at address XOR 3.
#include <cstdint>
#include <optional>
#include <type_traits>

#include "recomp.h"

namespace fennik {

// The low word a register holds (a console address or a 32-bit value).
inline uint32_t reg_word(gpr reg) { return static_cast<uint32_t>(reg); }

// Writes a 32-bit value as a MIPS `addiu` or `lw` result would: sign-extended.
inline void set_reg(gpr& reg, uint32_t value) { reg = static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(value))); }

// The game variable of T's width at a console address, in place.
template <typename T>
T& guest(uint8_t* rdram, uint32_t address) {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    constexpr uint32_t swizzle = sizeof(T) == 1 ? 3 : sizeof(T) == 2 ? 2 : 0;
    return *reinterpret_cast<T*>(rdram + RECOMP_ADDR(static_cast<int32_t>(address ^ swizzle)));
}

// The float stored at base + offset (a console address and a byte offset).
float read_guest_float(uint8_t* rdram, uint32_t base, int32_t offset);
void write_guest_float(uint8_t* rdram, uint32_t base, int32_t offset, float value);

// A float truncated toward zero; a value no int holds saturates, NaN reads 0.
int32_t truncate_to_int(float value);

// The float at the given offset of view record `view` (viewports), truncated
// as truncate_to_int does.
// Tests read it; the hooks read viewport bounds through view_record, which checks the record lies in memory.
int32_t game_view_int(uint8_t* rdram, uint32_t view, uint32_t offset);
// The console address of view record `view`, when the whole record lies in
// console RAM.
std::optional<uint32_t> view_record(uint8_t* rdram, uint32_t view);

// Stores a display-list command (w0, w1) at *cursor, a console address, and
// advances the cursor by 8; returns the address of w1.
uint32_t write_gbi_command(uint8_t* rdram, uint32_t* cursor, uint32_t w0, uint32_t w1);

// Fills `size` bytes of game RAM from `address` with zero.
void clear_guest_bytes(uint8_t* rdram, uint32_t address, uint32_t size);

} // namespace fennik
