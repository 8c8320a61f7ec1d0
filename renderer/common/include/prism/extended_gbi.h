#pragma once
// The words of the renderer's extended display-list commands, shared by the
// host that writes them into the game's display lists and the interpreter
// that reads them. Every command is two 32-bit words (w0, w1).
#include <cstdint>

namespace Prism::extended_gbi {

// The console's no-op command (0xE0) carrying the renderer's tag in its low
// 24 bits; its w1 selects sub-operation 1, "set extended mode", with the
// extended opcode.
inline constexpr uint32_t tag = 0x525464;
inline constexpr uint32_t enable_w0 = 0xE0000000 | tag;
inline constexpr uint32_t enable_w1 = 0x10000064;

// Extended commands carry this opcode in their first byte.
inline constexpr uint32_t opcode = 0x64;

// Texture rectangle: (w0, w1 | tile), then (ulx << 16 | uly, lrx << 16 | lry)
// with signed 16-bit corners in quarter pixels, then (s << 16 | t,
// dsdx << 16 | dtdy) as in the console's texture rectangle.
inline constexpr uint32_t texture_rect_w0 = 0x64000002;
inline constexpr uint32_t texture_rect_w1 = 0x04004000;
// Fill rectangle: (w0, w1), then the corners as for the texture rectangle.
inline constexpr uint32_t fill_rect_w0 = 0x64000003;
inline constexpr uint32_t fill_rect_w1 = 0x00800800;
// Push matrix group (w1 = group id); the next command's w0 is the mode word
// (bit 0 push, bit 1 projection, bit 2 mode, two-bit fields at bits 3, 5, 7,
// 9, 11, 13, 15, 17, 20, 22 and 24, a one-bit field at bit 19), its w1 0.
inline constexpr uint32_t push_matrix_group = 0x6400000C;
// Pop matrix group (w1 = number of groups).
inline constexpr uint32_t pop_matrix_group = 0x6400000D;
// Screen-pass mode (w1 = 1 or 3 before a pass's rectangles, 0 after them).
inline constexpr uint32_t screen_pass_mode = 0x64000033;

// The console's branch without return (display-list call, no push); w1 is
// a physical address.
inline constexpr uint32_t branch_w0 = 0xDE010000;
// Physical addresses of the display lists the host writes: the ring of the
// wide-screen rewrites, then the pause-background pool.
inline constexpr uint32_t host_lists_begin = 0x00F00000;
inline constexpr uint32_t host_lists_end = 0x00F20000;

} // namespace Prism::extended_gbi
