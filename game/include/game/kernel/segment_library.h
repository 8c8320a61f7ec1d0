#pragma once
// What is left of the console library's copy in the game segment once the
// runtime replaces its controller, timer and cartridge code: matrix
// construction and conversion, point transforms, a vector normalisation, the
// game's pseudo-random generator, a square root, sprintf, the video
// special-features switch, a 64-bit time read, two checksums and the
// controller status routines.
#include "game/kit.h"

namespace game {

inline constexpr vaddr util_random_seed = 0x80091970;

// State of the console library these routines share with its replaced code.
namespace console_library {
inline constexpr vaddr vi_next_state = 0x8002BDE4;        // word: the next video state record
inline constexpr vaddr timer_base_time = 0x800429B0;      // 64-bit time at the last timer update
inline constexpr vaddr timer_base_count = 0x800429B8;     // the count register then
inline constexpr vaddr controller_buffer = 0x80042A10;    // 64-byte command buffer
inline constexpr vaddr controller_control = 0x80042A4C;   // its last word
inline constexpr vaddr controller_last_command = 0x80042A50;
inline constexpr vaddr controller_count = 0x80042A51;     // byte

// The console has four controller ports: a larger count byte is taken as 4,
// so that no routine runs past the command buffer or the pad records.
inline constexpr uint32_t max_controllers = 4;
} // namespace console_library

// Float matrices: 16 row-major floats, points as row vectors, translation in
// row 3. Fixed matrices: 16.16 elements, the 16 integer halfwords in bytes
// 0-31 and the 16 fraction halfwords in bytes 32-63.
GAME_ROUTINE(util_mtx_identity_float, 0x151EFE00, void(OutTo<float[16]> matrix));
GAME_ROUTINE(util_mtx_identity_fixed, 0x151EFE88, void(Out fixed));
GAME_ROUTINE(util_mtx_ortho_float, 0x151EF800,
             void(OutTo<float[16]> matrix, float left, float right, float bottom, float top, float near, float far, float scale));
GAME_ROUTINE(util_mtx_ortho_fixed, 0x151EF954, void(Out fixed, float left, float right, float bottom, float top, float near, float far, float scale));
// Elements that do not fit, and NaN, give 0x80000000.
GAME_ROUTINE(util_mtx_float_to_fixed, 0x151EFD00, void(Ptr matrix, Out fixed));
GAME_ROUTINE(util_mtx_fixed_to_float, 0x151EFEB8, void(OutTo<float[16]> matrix, Ptr fixed));
// out = a x b; out may be a or b.
GAME_ROUTINE(util_mtx_float_concat, 0x151F01E0, void(Ptr a, Ptr b, OutTo<float[16]> out));
GAME_ROUTINE(util_mtx_fixed_concat, 0x151F00E0, void(Ptr a, Ptr b, Out out));
GAME_ROUTINE(util_mtx_float_transform_point, 0x151F0140,
             void(Ptr matrix, float x, float y, float z, Out x_out, Out y_out, Out z_out));
GAME_ROUTINE(util_mtx_fixed_transform_point, 0x151F0080, void(Ptr fixed, float x, float y, float z, Out x_out, Out y_out, Out z_out));
// Scales the vector to length 1 in place.
GAME_ROUTINE(util_normalize3, 0x151EFFF0, void(OutTo<float> px, OutTo<float> py, OutTo<float> pz));

// v0 = the next value, 0..0x3FFFFFFF; it is also the new seed.
GAME_ROUTINE(util_random, 0x151EF610, uint32_t());
GAME_ROUTINE(util_sqrtf, 0x151EF080, float(FloatReg value));
// (buffer, format, arguments...) -> v0 = characters written before the NUL.
GAME_ROUTINE(sprintf, 0x151EFF94, uint32_t(Out buffer, Ptr format, uint32_t first, uint32_t second, Words more));
GAME_ROUTINE(sprintf_out, 0x151EFF70, Ptr(Out position, Ptr piece, uint32_t length));
// (feature bits): gamma, dither, divot, dither filter and anti-alias bits of
// the next video state.
GAME_ROUTINE(util_vi_set_special_features, 0x151EF640, void(uint32_t bits));
GAME_ROUTINE(util_time_get, 0x151F04C0, uint64_t());
// v0 = the bytes' 16-bit sum, 0 for a count of 0 or less.
GAME_ROUTINE(util_byte_sum16, 0x151F0550, uint32_t(Ptr bytes, int32_t count));
// Both sums over the 28-byte block's 14 halfwords; v0 = 0.
GAME_ROUTINE(util_block_checksum, 0x151F05AC, uint32_t(Ptr block, Out sum, Out complement_sum));
// One status request per controller in the command buffer.
GAME_ROUTINE(util_controller_query_request, 0x151EF358, void(uint8_t command));
// Status: 4-byte records.
GAME_ROUTINE(util_controller_query_read, 0x151EF288, void(Out presence, Out status));
GAME_ROUTINE(util_controller_status_stub, 0x151EF504, void());

} // namespace game
