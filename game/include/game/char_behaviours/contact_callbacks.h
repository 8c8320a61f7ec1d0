#pragma once
// Contact callbacks: routines that game data names per character type or
// spawn kind, run when the character they belong to (a) meets another (b);
// the third argument is the address of a result byte (r).
#include "game/kit.h"

namespace game {

#define GAME_CONTACT_CALLBACKS(X)                                                                       \
    X(contact_cb_nop_a, 0x15074BD8) X(contact_cb_nop_b, 0x15074BEC) X(contact_cb_burst_if_239, 0x15074C00) \
    X(contact_cb_projectile, 0x15074C80) X(contact_cb_mark_2e8, 0x15074DEC)                            \
    X(contact_cb_emitters, 0x15074E04) X(contact_cb_burst_grab, 0x15074E80) X(contact_cb_grab, 0x15074EE8) \
    X(contact_cb_grab_hit, 0x15074FD4) X(contact_cb_set_move, 0x15074F30)                              \
    X(contact_cb_launch_to_point, 0x15074F48) X(contact_cb_bounce, 0x15075050)                         \
    X(contact_cb_gravity5, 0x150750A4) X(contact_cb_finish_target, 0x150750C4)

#define GAME_CONTACT_CALLBACK_DECLARE(name, address) GAME_ROUTINE(name, address, void(Out character, Out other, Out result));
GAME_CONTACT_CALLBACKS(GAME_CONTACT_CALLBACK_DECLARE)
#undef GAME_CONTACT_CALLBACK_DECLARE

} // namespace game
