#pragma once
// The frame's two display-list buffers, enlarged for what the wide picture
// and the host add, the fill limit moved with them, the image-sky buffers
// made four times larger, and the black frame clear forced every frame.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// Commands per display-list buffer: the level's count n (after the game's
// +400) plus half of what lies above 400, at least 1,000 and at most 4,000.
// 0 when the level header is out of reach: the hooks then leave the game's
// sizes and limit as they are.
uint32_t display_list_commands(uint8_t* rdram);

// Hook bodies of the display-list pool set-up (t9, t2: buffer bytes; t7: the
// fill limit), the level resources (s1, v1: image-sky buffer bytes) and the
// frame begin (t8: the frame-clear flag).
void display_list_bytes_a(uint8_t* rdram, recomp_context* ctx);
void display_list_bytes_b(uint8_t* rdram, recomp_context* ctx);
void display_list_enlarge(uint8_t* rdram, recomp_context* ctx);
void quadruple_buffer_sizes(uint8_t* rdram, recomp_context* ctx);
void frame_clear_force(uint8_t* rdram, recomp_context* ctx);

} // namespace fennik
