#pragma once
// Named matrix groups around every character model and the effect pass, so
// the renderer can match their transforms from one game frame to the next
// when it draws frames in between. Game thread only.
#include <cstdint>

#include "recomp.h"

namespace fennik {

// Writes the three push commands (enable, push with the id, mode word) at
// *cursor and advances it by 24; the pop advances it by 8. Nothing is written
// (and the cursor stays) when the commands would not lie in console RAM.
bool push_matrix_group(uint8_t* rdram, uint32_t* cursor, uint32_t id, uint32_t mode);
bool pop_matrix_group(uint8_t* rdram, uint32_t* cursor);

// Hook bodies in the character model drawer and the effect pass.
void tag_object_matrix_push(uint8_t* rdram, recomp_context* ctx);
void tag_object_matrix_pop(uint8_t* rdram, recomp_context* ctx);
void tag_effect_matrix_push(uint8_t* rdram, recomp_context* ctx);
void tag_effect_matrix_pop(uint8_t* rdram, recomp_context* ctx);

// Once per game frame, from the wide-screen frame start.
void matrix_group_frame_advance();

} // namespace fennik
