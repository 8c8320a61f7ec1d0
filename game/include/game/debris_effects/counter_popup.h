#pragma once
// A counter value floating over a character: a lit model turning to face
// view 0's camera 120 units above it, and a text label that prints the
// first player's HUD counter and fades out at the end of its life.
#include "game/kit.h"

namespace game {

namespace counter_popup {
inline constexpr uint32_t template_size = 88, record_size = 20;
inline constexpr uint32_t label_kind = 99, label_life = 150, payload_size = 16;
inline constexpr uint32_t stats_field = 6, script_block = 131;
inline constexpr vaddr script_word = 0x64;  // in script data 131
inline constexpr int32_t fade_ticks = 8, alpha_step = 31;
inline constexpr vaddr label_payload = 0x48, label_timer = 0x0E;  // label: payload pointer, s16 timer
// Payload: character word, id byte, value word, fade length, alpha step.
inline constexpr vaddr p_character = 0x00, p_id = 0x04, p_value = 0x08, p_fade = 0x0C, p_step = 0x0E;
inline constexpr vaddr model_character = 0x4C, model_matrices = 0x7C;
inline constexpr vaddr char_id = 0x3B;
inline constexpr float height = 120.0f, yaw_turn = 25.0f;
// Game data.
inline constexpr vaddr model_vector = 0x800A5480;  // three floats
inline constexpr vaddr text_source = 0x800AB250;   // word
inline constexpr vaddr value_format = 0x800AB254;
inline constexpr vaddr model_scale = 0x800AB278;   // float
} // namespace counter_popup

// The model and the label.
GAME_ROUTINE(counter_popup_spawn, 0x151D6BFC, void(Ptr character, uint8_t tag, uint32_t group));
// Faces the camera above its character.
GAME_ROUTINE(counter_popup_model_step, 0x151D6E60, void(Out model));
// -> 0 once its character is gone, else the text print's result.
GAME_ROUTINE(counter_popup_label_draw, 0x151D7000, void(Ptr label));
// Goes or follows when its character does.
GAME_ROUTINE(counter_popup_label_message, 0x151D70CC, void(Out label, Ptr data, uint8_t code));

} // namespace game
