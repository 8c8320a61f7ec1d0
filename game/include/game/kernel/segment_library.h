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
RECOMP_FUNC void util_mtx_identity_float(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_mtx_identity_fixed(uint8_t* rdram, recomp_context* ctx);
// (matrix, left, right, bottom, sp+0x10 top, near, far, scale); floats as bits.
RECOMP_FUNC void util_mtx_ortho_float(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_mtx_ortho_fixed(uint8_t* rdram, recomp_context* ctx);
// (float matrix, fixed matrix): elements that do not fit, and NaN, give
// 0x80000000.
RECOMP_FUNC void util_mtx_float_to_fixed(uint8_t* rdram, recomp_context* ctx);
// (float matrix out, fixed matrix).
RECOMP_FUNC void util_mtx_fixed_to_float(uint8_t* rdram, recomp_context* ctx);
// (A, B, out): out = A x B; out may be A or B.
RECOMP_FUNC void util_mtx_float_concat(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_mtx_fixed_concat(uint8_t* rdram, recomp_context* ctx);
// (matrix, x, y, z, sp+0x10 x out, y out, z out).
RECOMP_FUNC void util_mtx_float_transform_point(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_mtx_fixed_transform_point(uint8_t* rdram, recomp_context* ctx);
// (pointers to x, y, z): scaled to length 1 in place.
RECOMP_FUNC void util_normalize3(uint8_t* rdram, recomp_context* ctx);

// v0 = the next value, 0..0x3FFFFFFF; it is also the new seed.
RECOMP_FUNC void util_random(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_sqrtf(uint8_t* rdram, recomp_context* ctx);
// (buffer, format, arguments...) -> v0 = characters written before the NUL.
RECOMP_FUNC void sprintf(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sprintf_out(uint8_t* rdram, recomp_context* ctx);
// (feature bits): gamma, dither, divot, dither filter and anti-alias bits of
// the next video state.
RECOMP_FUNC void util_vi_set_special_features(uint8_t* rdram, recomp_context* ctx);
// v0:v1 = the 64-bit time.
RECOMP_FUNC void util_time_get(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_byte_sum16(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_block_checksum(uint8_t* rdram, recomp_context* ctx);
// (command byte): one status request per controller in the command buffer.
RECOMP_FUNC void util_controller_query_request(uint8_t* rdram, recomp_context* ctx);
// (presence bits out, 4-byte status records out).
RECOMP_FUNC void util_controller_query_read(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void util_controller_status_stub(uint8_t* rdram, recomp_context* ctx);

} // namespace game
