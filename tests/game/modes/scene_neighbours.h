/*
 * Installs in one call the fakes that cut the scene player off from the audio, camera, character
 * and object code around it. Calls land in the Neighbours object passed in, and a test reads them
 * back from there by function. The list does not cover everything a scene start needs:
 * SceneFixture adds fakes for the list clears and its own asset_download, which has to return a
 * real asset table.
 */
#pragma once
// The scene player's neighbours in other subsystems, each faked from its
// declaration, for the scene tests and the scene-asset fuzz target alike.
#include "game/audio/music_tracks.h"
#include "game/audio/speech.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/talk.h"
#include "game/characters/texture_animation.h"
#include "game/characters/visibility.h"
#include "game/collision/probe.h"
#include "game/dialogue/speech.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/view_setup.h"
#include "game/kernel/heap.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_messages.h"
#include "game/modes/scene_player.h"
#include "game/player/frame_pass.h"
#include "support/neighbours.h"

namespace test {

// Call this before the first scene_start, as SetUp does right after starting the game heap. It is
// inline because several test sources include this header, and each would otherwise bring its own
// definition to the link. A neighbour that the player newly calls needs an entry here or a fake
// from the caller.
inline void fake_scene_player_neighbours(Neighbours& n) {
    n.fake_all(game::fn::music_stop_kinds_1_and_3, game::fn::voice_stream_busy, game::fn::func_1501C730,
               game::fn::char_nth_child, game::fn::music_sync_char_events, game::fn::view_set_angles_saved,
               game::fn::camera_queue_command, game::fn::object_broadcast_all, game::fn::fade_start,
               game::fn::char_lookup, game::fn::char_reset_expression, game::fn::char_remove,
               game::fn::voice_stream_stop, game::fn::voice_stream_get_state, game::fn::voice_stream_set_volume,
               game::fn::func_1502460C, game::fn::func_150265CC, game::fn::scene_event_actions_media,
               game::fn::dbobj_find, game::fn::player_frame_update, game::fn::char_fade,
               game::fn::char_texture_anim_update, game::fn::char_look_reset, game::fn::char_set_scale,
               game::fn::char_expression_tick, game::fn::player_state_tick, game::fn::col_probe_surfaces,
               game::fn::func_15128CB0, game::fn::flipbook_quad_add_for_view, game::fn::scene_origin_setup,
               game::fn::scene_chars_claim_all, game::fn::scene_dbobjs_hold_all, game::fn::scene_chars_place_all,
               game::fn::scene_player_settle, game::fn::scene_chars_remove_all, game::fn::scene_dbobjs_release_all);
}

} // namespace test
