#pragma once
// The host's side of the game's rooms: room changes go to the event trace,
// the intro skip sends the game from its opening (room 0x25) straight to the
// front end (room 0x1D) with drawing suspended until the front end settles,
// and the rooms that must look as on a 4:3 screen keep a 4:3 projection and
// the game's own culling in a wide window.
#include <cstdint>

#include "recomp.h"

namespace fennik {

enum class SkipIntroState : int32_t { idle = 0, armed = 1, jump_issued = 2, settling = 3, done = 4 };

// Tests read them: the skip's state and whether drawing is suspended.
SkipIntroState skip_intro_state();
// Whether the skip has told the graphics thread to acknowledge frames
// without drawing them.
bool skip_intro_drawing_suspended();

// Room change, at entry: a2 = the room being entered, current_room the room
// being left. Records the change, logs it under FENNIK_PROBE and arms or ends
// the skip.
void skip_intro_on_room_change(uint8_t* rdram, recomp_context* ctx);
// Room change, last: leaves the front end as the game's own return to it.
void skip_intro_settle(uint8_t* rdram, recomp_context* ctx);
// Transition set-up, once current_room holds the room entered: the room the
// host's records and scripted input count as the one last entered, also
// after an entry that came without the room change.
void note_room_entered(uint8_t* rdram, recomp_context* ctx);
// The opening routine, at exit: asks the game for the front end instead.
void skip_intro_goto(uint8_t* rdram, recomp_context* ctx);
// Every retrace, once the game has started.
void skip_intro_tick(uint8_t* rdram);
// True while START is to be held for player 0 (the controller-input path).
bool skip_intro_settling();
// After a save state was loaded: a running skip ends and drawing resumes.
void skip_intro_cancel();

// current_room is one of the rooms kept at 4:3.
bool room_keeps_4_3_view(uint8_t* rdram);
// Projection build: narrows the angles in a2 and a3 to a 4:3 picture.
void keep_4_3_fov(uint8_t* rdram, recomp_context* ctx);
// Projection build: shifts the float projection for a 4:3 picture during the
// room's first 260 frames.
void keep_4_3_view_planes(uint8_t* rdram, recomp_context* ctx);
// View cone factors, at exit (v0 = the view record): the aim-zoom correction,
// then the wide-screen culling value unless the room stays 4:3.
void cull_widen_scale_hook(uint8_t* rdram, recomp_context* ctx);
// Culling planes, at exit (s0 = the view record): publishes wider_than_4_3,
// then the wide-screen side planes unless the room stays 4:3.
void cull_widen_planes_hook(uint8_t* rdram, recomp_context* ctx);

void install_room_hooks();
// Tests only: the skip back to idle with drawing on.
void reset_rooms();

} // namespace fennik
