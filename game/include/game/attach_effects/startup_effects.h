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

// (character, member out, room set out, kind out) -> flags; out words without
// a value stay untouched.
RECOMP_FUNC void func_1514CA80(uint8_t* rdram, recomp_context* ctx);
// (character) -> 1 when the set-ups ran, 0 when skipped.
RECOMP_FUNC void char_group1_init(uint8_t* rdram, recomp_context* ctx);
// (character) -> 1: every attached object released, every node destroyed.
RECOMP_FUNC void char_group1_cleanup(uint8_t* rdram, recomp_context* ctx);

// Set-ups with attachments (character).
RECOMP_FUNC void char_attach_class70_effect(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_sprites_9_10(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_set60_lights(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_sprite6_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_sprite6_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_sprite7_light(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_light25_sprite(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_effect_bundle(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_effect_bundle_wrap(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_effect_bundle_wrap_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_class46_32(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_class46_48(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_class46_28(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_class46_8(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_class46(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter_light_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter_light_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter_light_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter_light_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter15(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_effect22(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_attach_emitter13(uint8_t* rdram, recomp_context* ctx);

// Set-ups without attachments (character).
RECOMP_FUNC void char_setup_none_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_e(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_f(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_none_g(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_room20_handler(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_light_white(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_handler_u69(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_handler95_0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_flag_94_2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_flags_94_710(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_set_23(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_d(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_e(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_f(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_g(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_h(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_give_sets_35_68_if_progress(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_link_slot9(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_follow_light(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_handler_u58(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_timed_handler_1(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_timed_handler_2(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_timed_handler_3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_timed_handler_4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_effect_pair_wrap(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_handlers_84_85(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_setup_effect28(uint8_t* rdram, recomp_context* ctx);

} // namespace game
