/*
 * Keeps each forwarding handler as one table row holding its name, its console address and the
 * calls it makes, so the declaration and the behaviour come from the same text. A list macro
 * applies whatever macro it is given as X to its rows; here X only declares, and the call parts
 * are dropped. The list macros stay defined after the header, so an including source can expand
 * the same rows again with an X that uses the calls. A handler receives just the event kind; the
 * character, its slot and the command word are shared state that the caller must set before the
 * handler runs.
 */
#pragma once
// Event handlers that start routines of the effect, message, rumble, camera
// and firing subsystems on the current character with fixed arguments, and
// the effect cues that pick their effect from the command word or a test.
//
// Forwarders are rows (name, address, calls...): each call a callee and its
// arguments, c the current character, s its slot, w the command word,
// variant(base) the event kind less base as a byte, camera the current
// camera's record, data_byte/data_float game data read at the call.
#include "game/kit.h"

// Dust, sprays, impacts, messages, debris, stomps, breaks and shakes.
#define GAME_EFFECT_FORWARDERS(X)                                                                          \
    X(func_1506F004, 0x1506F004, call(fn::type_shatter_chip.address, c))                                           \
    X(func_1506F02C, 0x1506F02C, call(fn::handler_object_random.address, c, n(0xFF), n(0)))                        \
    X(func_1506F05C, 0x1506F05C, call(fn::func_151925C4.address, c, n(50), n(0xFF), n(1)))                         \
    X(func_1506F090, 0x1506F090, call(fn::func_151925C4.address, c, n(0xFFFFFFFF), n(0xFF), n(1)))                 \
    X(func_1506F0C4, 0x1506F0C4, call(fn::char_joint_sparkle.address, c, n(0)))                                    \
    X(func_1506F0F0, 0x1506F0F0, call(fn::char_joint_sparkle.address, c, n(1)))                                    \
    X(func_1506F11C, 0x1506F11C, call(fn::char_ground_impact.address, c, n(0), n(0xFF)))                           \
    X(func_1506F14C, 0x1506F14C, call(fn::char_ground_impact.address, c, n(1), n(0xFF)))                           \
    X(func_1506F17C, 0x1506F17C, call(fn::chunk_burst_sin.address, c, n(0xFF)))                                    \
    X(func_1506F524, 0x1506F524, call(fn::msg_send_type2_code8.address, c))                                        \
    X(func_1506F8C0, 0x1506F8C0, call(fn::empty_callback_b.address, c, n(0), n(0)))                                \
    X(func_1506FBE8, 0x1506FBE8, call(fn::surface_handler_effect.address, c, n(70), n(255), n(0)))                 \
    X(func_1506FC1C, 0x1506FC1C, call(fn::surface_handler_effect.address, c, n(40), n(255), n(0)))                 \
    X(func_1506FC50, 0x1506FC50, call(fn::trail_pair_cancel.address))                                            \
    X(func_1506FC74, 0x1506FC74, call(fn::trail_pair_delay_start.address, c))                               \
    X(func_1506FC9C, 0x1506FC9C, call(fn::char_joint_ring_burst.address, c, n(255)))                              \
    X(func_1506FCC8, 0x1506FCC8, call(fn::joint_stream_create.address, c, n(6), n(255), n(0)))                    \
    X(func_1506FCFC, 0x1506FCFC, call(fn::joint_stream_create.address, c, n(5), n(255), n(0)))                    \
    X(func_1506FDF0, 0x1506FDF0, call(fn::char_ground_debris.address, c, n(0)))                                    \
    X(func_1506FE1C, 0x1506FE1C, call(fn::char_ground_debris.address, c, n(1)))                                    \
    X(func_1506FE48, 0x1506FE48, call(fn::char_ground_debris.address, c, n(0)))                                    \
    X(func_1506FE74, 0x1506FE74, call(fn::char_ground_debris.address, c, n(1)))                                    \
    X(func_1506FEA0, 0x1506FEA0, call(fn::char_ground_debris.address, c, n(2)))                                    \
    X(func_1506FECC, 0x1506FECC, call(fn::char_ground_debris.address, c, n(3)))                                    \
    X(func_1506FEF8, 0x1506FEF8, call(fn::empty_callback.address, c, n(0)))                                        \
    X(func_1506FF24, 0x1506FF24, call(fn::empty_callback.address, c, n(1)))                                        \
    X(func_1506FF50, 0x1506FF50, call(fn::char_spray_emitter_create.address, c))                                   \
    X(func_1506FF78, 0x1506FF78, call(fn::char_stomp_effect.address, c, n(0), n(1), n(255)))                       \
    X(func_1506FFAC, 0x1506FFAC, call(fn::char_stomp_effect.address, c, n(1), n(1), n(255)))                       \
    X(func_1506FFE0, 0x1506FFE0, call(fn::char_stomp_effect.address, c, n(2), n(1), n(255)))                       \
    X(func_15070014, 0x15070014, call(fn::heavy_ground_impact.address, c))                                         \
    X(func_1507003C, 0x1507003C, call(fn::char_burst_by_class.address, c, n(0)),                                   \
      call(fn::char_drip_emitter_spawn.address, c, n(0), n(1000), n(255), n(0)))                                   \
    X(func_15070084, 0x15070084, call(fn::char_ground_splash_burst.address, c, n(255), n(1)))                      \
    X(func_150700B4, 0x150700B4, call(fn::char_ground_splash_burst_wide.address, c, n(255), n(1)))                 \
    X(func_150700E4, 0x150700E4, call(fn::char_joint_effect.address, c, n(255), n(1)))                             \
    X(func_15070114, 0x15070114, call(fn::effect_class41_wrap.address, c, n(255), n(1)))                           \
    X(func_150701F4, 0x150701F4, call(fn::explosion_effect_b.address, c, n(255), n(1)))                            \
    X(func_15070690, 0x15070690, call(fn::beam_start.address, c, variant(62)))                                     \
    X(func_150706C4, 0x150706C4, call(fn::broadcast_message4_code67.address, c, variant(62)))                      \
    X(func_15070C18, 0x15070C18, call(fn::char_joint_chains_end.address, c))                                       \
    X(func_15071278, 0x15071278, call(fn::shake_object_spawn.address, c, n(0), n(1), char_byte(0x85)))             \
    X(func_150714E8, 0x150714E8,                                                                           \
      call(fn::char_spray_at_joints.address, c, n(0x800A2148), n(0x800A2154), data_byte(0x80088BB0), fl(1.0f),     \
           n(255), n(1)))                                                                                  \
    X(func_15071544, 0x15071544, call(fn::broadcast_event_code60.address, c),                                      \
      call(fn::player_effect_spawn.address, c, n(4), n(120), n(255), n(1)))                                        \
    X(func_1507158C, 0x1507158C, call(fn::broadcast_event_code60.address, c),                                      \
      call(fn::player_effect_spawn.address, c, n(2), n(120), n(255), n(1)))                                        \
    X(func_150715D4, 0x150715D4, call(fn::broadcast_event_code60.address, c),                                      \
      call(fn::player_effect_spawn.address, c, n(3), n(120), n(255), n(1)))                                        \
    X(func_15071628, 0x15071628, call(fn::char_joint_beam_spawn.address, c, variant(85), n(255), n(1)))            \
    X(func_15071668, 0x15071668, call(fn::broadcast_char_code24.address, c))                                       \
    X(func_15071830, 0x15071830, call(fn::char_sprite_rumble_light.address, c, n(255), n(1)))                      \
    X(func_15071860, 0x15071860, call(fn::char_effects_release_notice.address, c))                                 \
    X(func_15071888, 0x15071888,                                                                           \
      call(fn::char_spray_at_joints.address, c, n(0x800A1FB0), n(0x800A1FBC), data_byte(0x80088B90),               \
           data_float(0x80099F30), n(255), n(1)))                                                          \
    X(func_15071998, 0x15071998, call(fn::char_break_effects.address, c, n(0), n(255), n(1)))                      \
    X(func_150719CC, 0x150719CC, call(fn::char_break_effects.address, c, n(1), n(255), n(1)))                      \
    X(func_15071A00, 0x15071A00, call(fn::char_break_effects.address, c, n(2), n(255), n(1)))                      \
    X(func_15071A34, 0x15071A34, call(fn::body_break_burst.address, c, n(255), n(1)))                            \
    X(func_15071D08, 0x15071D08, call(fn::char_joint_flash_random.address, c, n(255), n(1)))                       \
    X(func_15071DC8, 0x15071DC8, call(fn::char_step_reactions.address, c, w))                                      \
    X(func_15071DF4, 0x15071DF4, call(fn::char_surface_effect.address, c, w))                              \
    X(func_15073078, 0x15073078, call(fn::camera_shake_start.address, camera, w, n(1)))

// Weapon fire that forwards to one firing routine.
#define GAME_FIRE_FORWARDERS(X)                                                                            \
    X(func_150701C4, 0x150701C4, call(fn::char_gun_fire_d.address, c, n(255), n(1)))                               \
    X(func_15070760, 0x15070760, call(fn::char_gun_fire_c.address, c, n(0), n(255), n(1)))                         \
    X(func_15070794, 0x15070794, call(fn::char_gun_fire_c.address, c, n(1), n(255), n(1)))                         \
    X(func_150707C8, 0x150707C8, call(fn::char_gun_fire_e.address, c, n(255), n(1)))                               \
    X(func_150707F8, 0x150707F8, call(fn::gun_e_muzzle_burst.address, c, n(255), n(1), n(0), n(0)))                   \
    X(func_15070830, 0x15070830, call(fn::func_150FE320.address, c, n(255), n(1)))                               \
    X(func_15070860, 0x15070860, call(fn::gun_h_muzzle_burst.address, c, n(255), n(1), n(0), n(0)))                   \
    X(func_15071434, 0x15071434, call(fn::char_gun_fire_b.address, c, n(1), n(0), n(255), n(1)))                   \
    X(func_15071470, 0x15071470, call(fn::char_gun_fire_b.address, c, n(0), n(0), n(255), n(1)))                   \
    X(func_150714AC, 0x150714AC, call(fn::char_gun_fire_b.address, c, n(0), n(1), n(255), n(1)))

// Puffs ahead of the current character's slot.
#define GAME_PUFF_FORWARDERS(X)                                                                            \
    X(current_char_puff_pair, 0x1506DE04,                                                                  \
      call(fn::char_spawn_puff_ahead.address, s, n(10), n(18), n(12), n(0x199), n(4), n(0xAA), n(0xFF), n(0)),     \
      call(fn::char_spawn_puff_ahead.address, s, n(10), n(18), n(12), n(0x199), n(4), n(0xAA), n(0xFF), n(0)))

// Handlers that do nothing.
#define GAME_EMPTY_HANDLERS(X)                                                                         \
    X(func_1507161C, 0x1507161C) X(func_1507304C, 0x1507304C) X(func_15073070, 0x15073070)              \
    X(func_1506B070, 0x1506B070) X(func_1506B368, 0x1506B368) X(func_1506B3B0, 0x1506B3B0)              \
    X(func_1506B5A4, 0x1506B5A4) X(func_1506B5AC, 0x1506B5AC) X(func_1506D4EC, 0x1506D4EC)              \
    X(func_1506D950, 0x1506D950) X(func_1506DCF8, 0x1506DCF8) X(func_1506DDB8, 0x1506DDB8)

namespace game {

// The variadic part takes the calls of a row and discards them, so none of the helper words or
// callee names in a row need a meaning where this header is included. It has to be variadic
// because a row may hold several calls: func_1507003C has two, and the comma between them splits
// them into separate macro arguments, while commas inside a call are shielded by its parentheses.
// The parameter is kind because rows with variant read it: with variant(62), kind 63 passes 1 and
// kind 62 passes 0, and a kind below 62 would wrap, 61 giving 255.
#define GAME_HANDLER_DECLARE(name, address, ...) GAME_ROUTINE(name, address, void(uint8_t kind));
// Takes exactly a name and an address, so a row with a call put into the empty list by mistake
// fails to expand instead of losing its call silently. The function type is the same as for the
// forwarders, since a parameter's name is not part of it; an empty handler can therefore stand
// wherever a forwarder's address is expected and is called the same way.
#define GAME_EMPTY_HANDLER_DECLARE(name, address) GAME_ROUTINE(name, address, void(uint8_t not_read_a));
// The declaring macro supplies the semicolon, so rows need no separator and the list needs none
// after it. The expansion has to stay inside namespace game, because macros ignore namespaces and
// the names land wherever the list is expanded. Rows with equal calls are not spare: func_1506FDF0
// and func_1506FE48 both pass 0 to char_ground_debris, yet each has its own console address. In
// the rows, n(0x800A2148) passes the address itself as a number, while data_byte(0x80088BB0)
// passes the byte stored at that address. n(0xFFFFFFFF) has all 32 bits set, which is -1 when read
// as signed.
GAME_EFFECT_FORWARDERS(GAME_HANDLER_DECLARE)
GAME_FIRE_FORWARDERS(GAME_HANDLER_DECLARE)
GAME_PUFF_FORWARDERS(GAME_HANDLER_DECLARE)
GAME_EMPTY_HANDLERS(GAME_EMPTY_HANDLER_DECLARE)
#undef GAME_HANDLER_DECLARE
#undef GAME_EMPTY_HANDLER_DECLARE

// The effect by the command word (0 to 13; others do nothing).
GAME_ROUTINE(func_1506DE84, 0x1506DE84, void(uint8_t not_read_a));
// This handler and those declared after it are in none of the row lists, so expanding a list again
// for definitions or function-table rows does not cover them; each has to be named there
// separately. They keep the forwarders' signature, one byte in and nothing out, so they can be
// called through the same kind of pointer.
GAME_ROUTINE(current_char_dust_ring_large, 0x1506E0EC, void(uint8_t not_read_a));
// The byte argument is not read, so it cannot choose between the large and the small ring; the
// choice is made by which of the two routines is called.
GAME_ROUTINE(current_char_dust_ring_small, 0x1506E2CC, void(uint8_t not_read_a));
// Separate from current_char_puff_pair, which is a forwarder row that calls char_spawn_puff_ahead
// twice with identical arguments. Changing the numbers in that row does not change this routine.
GAME_ROUTINE(current_char_puff_ahead, 0x1506DA94, void(uint8_t not_read_a));
GAME_ROUTINE(current_char_emitter_if_room, 0x1506DDC0, void(uint8_t not_read_a));
// Type 0x8C is 140 in decimal, inside the 187 character types counted by type_count, so the
// exception concerns an ordinary type number and not an end marker.
GAME_ROUTINE(func_1506EFC8, 0x1506EFC8, void(uint8_t not_read_a));  // a swirl unless type 0x8C
// A burst at the piece point of a drawn character.
GAME_ROUTINE(func_15071690, 0x15071690, void(uint8_t not_read_a));
// A rumble for the players near the character.
GAME_ROUTINE(func_150716EC, 0x150716EC, void(uint8_t not_read_a));
// Effects and a message at the character of id 18, when there is one.
GAME_ROUTINE(func_15071764, 0x15071764, void(uint8_t not_read_a));
// With its argument unread, whatever this handler depends on comes from memory, such as the
// current character set by the caller. It also returns nothing, as do the other handlers here, so
// a handler can influence a running event pass only through shared state like anim_event_result
// and anim_event_continue.
GAME_ROUTINE(func_150717E0, 0x150717E0, void(uint8_t not_read_a));

} // namespace game
