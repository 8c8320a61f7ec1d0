#pragma once
// Move operations that set parameters of the current character (executor
// bytes, flag words, class, health, reaction, scale, a timed ramp) and that
// make it heard and seen: sounds, music, speech, expressions, fades and
// tints, broken-off parts, detaching, camera shakes, attachment messages and
// game routines called by number.
#include "game/attach_effects/attach_list.h"
#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/field_writes.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_parts.h"

// Rows (name, address, writes...) of operations that only copy operands.
#define GAME_MOVE_SETTING_WRITERS(X)                                                                     \
    X(move_op_param_235, 0x15075E98, u8(0x235, From::op0))                                               \
    X(move_op_params_234, 0x15075F00, u8(0x234, From::op0), u8(0x236, From::op1), u8(0x237, From::op2)) \
    X(move_op_param_236, 0x15076394, u8(0x236, From::op0))                                               \
    X(move_op_param_238, 0x150764C8, u8(0x238, From::op0))                                               \
    X(move_op_param_239, 0x150764E4, u8(0x239, From::op0))                                               \
    X(move_op_param_22e, 0x15076500, u16(0x22E, From::op01))                                             \
    X(move_op_param_24a, 0x15076608, u8(0x24A, From::op0))                                               \
    X(move_op_anim_param, 0x15076E10, u8(0x1D0, From::op0), bits_on(0x22C, From::op1, 2))                \
    X(move_op_param_10e, 0x15077174, u8(0x10E, From::op0))                                               \
    X(move_op_set_life_state, 0x15076B78, u8(0x005, From::op0))                                          \
    X(move_op_set_class, 0x15076DF4, u32(0x000, From::op0))                                              \
    X(move_op_flags_set, 0x15076624, bits_on(0x0F8, From::operand_word))                                 \
    X(move_op_flags_clear, 0x15076678, bits_off(0x0F8, From::operand_word))

// Rows (name, address, calls...) of operations that only forward operands.
#define GAME_MOVE_FORWARDERS(X)                                                                            \
    X(move_op_sound_channel, 0x15076250,                                                                   \
      call(fn::char_sound_play_channel.address, oppair(0), c, n(32000), n(0xFFFFFF9C), n(500), n(2500), opb(2)))  \
    X(move_op_music_param, 0x150762B0, call(fn::music_set_fade1.address, opb(0)))                            \
    X(move_op_alpha_set, 0x15076C7C, call(fn::char_fade.address, c, n(1), opb(0), n(0), n(0)))                     \
    X(move_op_part_mask, 0x150772E8, call(fn::char_part_mask_add.address, c, opb(0), n(0xFFFFFFFF)))               \
    X(move_op_effect_sound, 0x15077B44, call(fn::char_effect_sound.address, oppair(0), c))                         \
    X(move_op_speech, 0x15077E9C,                                                                          \
      call(fn::sound_play_speech_nearest.address, oppair(0), c, n(24000), n(500), n(2500)))                  \
    X(move_op_base_expression, 0x15079988, call(fn::char_set_base_expression.address, c, opb(0)))                  \
    X(move_op_part_mask_n, 0x1507A270, call(fn::char_part_mask_add.address, c, opb(0), opsb(1)))                   \
    X(move_op_detach, 0x1507A7DC, call(fn::char_detach.address, c, opb(0)))                                        \
    X(move_op_camera_shake, 0x1507A878, call(fn::camera_shake_start.address, camera, opb(0), opb(1)))              \
    X(move_op_attachment_message, 0x15079390, call(fn::attach_kind_message.address, c, opb(0), opb(1), opb(2)))

// Sound cues: (name, address, channel, play routine, near, far). Each puts
// the operand word in the command word, resolves it on its channel and, when
// there is a sound to play, plays it with its distances.
#define GAME_MOVE_SOUND_CUES(X)                                                               \
    X(move_op_effect_cue_300_1800, 0x1507B234, effect, char_effect_play_current, 300, 1800)   \
    X(move_op_effect_cue_300_3000, 0x1507B280, effect, char_effect_play_current, 300, 3000)   \
    X(move_op_voice_cue_300_1800, 0x1507B2CC, voice, char_voice_play_current, 300, 1800)      \
    X(move_op_voice_cue_300_3000, 0x1507B318, voice, char_voice_play_current, 300, 3000)      \
    X(move_op_effect_cue_700_4000, 0x1507B364, effect, char_effect_play_current, 700, 4000)   \
    X(move_op_voice_cue_700_4000, 0x1507B3B0, voice, char_voice_play_current, 700, 4000)      \
    X(move_op_effect_cue_3000_8000, 0x1507B3FC, effect, char_effect_play_current, 3000, 8000) \
    X(move_op_effect_cue_190_1300, 0x1507B448, effect, char_effect_play_current, 190, 1300)   \
    X(move_op_voice_cue_190_1300, 0x1507B494, voice, char_voice_play_current, 190, 1300)      \
    X(move_op_effect_cue_100_800, 0x1507B4E0, effect, char_effect_play_current, 100, 800)     \
    X(move_op_voice_cue_100_800, 0x1507B52C, voice, char_voice_play_current, 100, 800)

// Rows (name, address) of the operations written out.
#define GAME_MOVE_EFFECTS(X)                             \
    X(move_op_param_233, 0x15075BE8)                     \
    X(move_op_misc_flag, 0x15077318)                     \
    X(move_op_set_reaction, 0x1507652C)                  \
    X(move_op_health, 0x15077294)                        \
    X(move_op_set_scale, 0x15076D3C)                     \
    X(move_op_ramp_set, 0x15077364)                      \
    X(move_op_ramp_step, 0x15077404)                     \
    X(move_op_sound_once, 0x15077190)                    \
    X(move_op_effect13, 0x150762D4)                      \
    X(move_op_burst_or_message, 0x15076768)              \
    X(move_op_fade_or_tint, 0x150771F0)                  \
    X(move_op_effect_sound_random, 0x150799B4)           \
    X(move_op_sound_once_random, 0x1507BA48)             \
    X(move_op_expression, 0x15079928)                    \
    X(move_op_call_routine, 0x1507B884)

namespace game {

namespace move_effects {
inline constexpr vaddr scale_unit = 0x8009A144;     // float, game data
inline constexpr vaddr routine_table = 0x80086150;  // game data: routine addresses by number, 0 none
inline constexpr float burst_height = -390.0f;
} // namespace move_effects

GAME_MOVE_SETTING_WRITERS(GAME_FIELD_WRITER_DECLARE)
GAME_MOVE_FORWARDERS(GAME_MOVE_FORWARDER_DECLARE)
GAME_MOVE_SOUND_CUES(GAME_MOVE_OP_DECLARE)
GAME_MOVE_EFFECTS(GAME_MOVE_OP_DECLARE)

} // namespace game
