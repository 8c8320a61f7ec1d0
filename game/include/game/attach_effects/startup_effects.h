#pragma once
// Start-up effects of placed characters: which set-up routines of game data
// a character gets by its type, the room and its id in that room, the
// player's trigger marker, and the release of everything attached to a
// character when it is removed; the set-up routines themselves, which make
// follow sprites, lights, watchers, emitters and handler objects and attach
// those that live and die with the character.
#include "game/kit.h"

namespace game {

namespace startup_data {
inline constexpr vaddr char_setup_kind_fx = 0x800A5ED8;      // byte per kind index: handler number, 0 none
inline constexpr vaddr char_setup_room_fx = 0x800A5EC0;      // byte per room set (22): handler number, 0 none
inline constexpr vaddr char_setup_member_fx = 0x8008AB90;    // word per room set: a byte list by member
inline constexpr vaddr char_setup_handlers = 0x8008AA70;     // set-up routines (character)
inline constexpr vaddr char_setup_common_hook = 0x8008AACC;  // one set-up every character gets
inline constexpr vaddr current_room = 0x800BE9F0;            // s32
inline constexpr vaddr multiplayer_flag = 0x800BE616;        // byte
inline constexpr vaddr room_entry_frame = 0x800BE9B4;        // byte: non-zero while a room is entered
inline constexpr vaddr script_progress = 0x800D2E4C;         // pointer to 27 bytes of progress bits
inline constexpr uint32_t room_sets = 22;
inline constexpr uint32_t kind_indices = 28;
// The classification's flags.
inline constexpr uint8_t member_found = 1, room_found = 2, kind_found = 4;
} // namespace startup_data

// -> flags; out words without a value stay untouched.
GAME_ROUTINE(func_1514CA80, 0x1514CA80, uint8_t(Ptr character, OutTo<uint32_t> member, OutTo<uint32_t> room_set, OutTo<uint32_t> kind));
// -> 1 when the set-ups ran, 0 when skipped.
GAME_ROUTINE(char_group1_init, 0x1514D15C, int32_t(Out character));
// -> 1: every attached object released, every node destroyed.
GAME_ROUTINE(char_group1_cleanup, 0x1514D310, int32_t(Out character));

// Set-ups with attachments.
GAME_ROUTINE(char_attach_class70_effect, 0x1514D564, void(Out character));
GAME_ROUTINE(char_attach_sprites_9_10, 0x1514D64C, void(Out character));
GAME_ROUTINE(char_attach_set60_lights, 0x1514DE94, void(Out character));
GAME_ROUTINE(char_attach_sprite6_a, 0x1514E00C, void(Out character));
GAME_ROUTINE(char_attach_sprite6_b, 0x1514E194, void(Out character));
GAME_ROUTINE(char_attach_sprite7_light, 0x1514E31C, void(Out character));
GAME_ROUTINE(char_attach_light25_sprite, 0x1514EECC, void(Out character));
GAME_ROUTINE(char_setup_effect_bundle, 0x1514F194, void(Out character));
GAME_ROUTINE(char_setup_effect_bundle_wrap, 0x1514DB98, void(Out character));
GAME_ROUTINE(char_setup_effect_bundle_wrap_b, 0x1514F110, void(Out character));
GAME_ROUTINE(char_attach_class46_32, 0x1514D978, void(Out character));
GAME_ROUTINE(char_attach_class46_48, 0x1514D9F4, void(Out character));
GAME_ROUTINE(char_attach_class46_28, 0x1514DA38, void(Out character));
GAME_ROUTINE(char_attach_class46_8, 0x1514DAA4, void(Out character));
GAME_ROUTINE(char_attach_class46, 0x1514DB18, void(Out character));
GAME_ROUTINE(char_attach_emitter_light_a, 0x1514E508, void(Out character));
GAME_ROUTINE(char_attach_emitter_light_b, 0x1514E5B8, void(Out character));
GAME_ROUTINE(char_attach_emitter_light_c, 0x1514E668, void(Out character));
GAME_ROUTINE(char_attach_emitter_light_d, 0x1514E718, void(Out character));
GAME_ROUTINE(char_attach_emitter15, 0x1514E7C8, void(Out character));
GAME_ROUTINE(char_attach_effect22, 0x1514EE70, void(Out character));
GAME_ROUTINE(char_attach_emitter13, 0x1514F44C, void(Out character));

// Set-ups without attachments.
GAME_ROUTINE(char_setup_none_a, 0x1514D96C, void(Ptr character));
GAME_ROUTINE(char_setup_none_b, 0x1514DB58, void(Ptr character));
GAME_ROUTINE(char_setup_none_c, 0x1514DE2C, void(Ptr character));
GAME_ROUTINE(char_setup_none_d, 0x1514DE38, void(Ptr character));
GAME_ROUTINE(char_setup_none_e, 0x1514DE44, void(Ptr character));
GAME_ROUTINE(char_setup_none_f, 0x1514DE88, void(Ptr character));
GAME_ROUTINE(char_setup_none_g, 0x1514E824, void(Ptr character));
GAME_ROUTINE(char_setup_room20_handler, 0x1514DB64, void(Ptr character));
GAME_ROUTINE(char_setup_light_white, 0x1514DBB8, void(Out character));
GAME_ROUTINE(char_setup_handler_u69, 0x1514DC38, void(Ptr character));
GAME_ROUTINE(char_setup_handler95_0, 0x1514DC5C, void(Ptr character));
GAME_ROUTINE(char_setup_flag_94_2, 0x1514DC84, void(Out character));
GAME_ROUTINE(char_setup_flags_94_710, 0x1514DC98, void(Out character));
GAME_ROUTINE(char_give_sets_35_68, 0x1514DCAC, void(Out character));
GAME_ROUTINE(char_give_set_23, 0x1514DCF4, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_a, 0x1514DD2C, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_b, 0x1514DD4C, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_c, 0x1514DD6C, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_d, 0x1514DD8C, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_e, 0x1514DDAC, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_f, 0x1514DDCC, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_g, 0x1514DDEC, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_h, 0x1514DE0C, void(Out character));
GAME_ROUTINE(char_give_sets_35_68_if_progress, 0x1514DE50, void(Out character));
GAME_ROUTINE(char_setup_link_slot9, 0x1514DFD0, void(Out character));
GAME_ROUTINE(char_setup_follow_light, 0x1514F308, void(Ptr character));
GAME_ROUTINE(char_setup_handler_u58, 0x1514F3CC, void(Ptr character));
GAME_ROUTINE(char_setup_timed_handler_1, 0x1514F4A8, void(Ptr character));
GAME_ROUTINE(char_setup_timed_handler_2, 0x1514F4D8, void(Ptr character));
GAME_ROUTINE(char_setup_timed_handler_3, 0x1514F508, void(Ptr character));
GAME_ROUTINE(char_setup_timed_handler_4, 0x1514F538, void(Ptr character));
GAME_ROUTINE(handler_effect_pair_wrap, 0x1514F568, void(Ptr character));
GAME_ROUTINE(char_setup_handlers_84_85, 0x1514F590, void(Ptr character));
GAME_ROUTINE(char_setup_effect28, 0x1514F5CC, void(Ptr character));

} // namespace game
