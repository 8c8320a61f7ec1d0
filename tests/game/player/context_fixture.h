/*
 * Lets a test make one call of the machine on a prepared player and see everything it caused. The
 * set-up swaps the functions around the machine for recording fakes but keeps the start service
 * real, so refusals and held-state changes come from game code. A test writes the player's record
 * and state, calls run or press, then checks the returned animation id, the memory left behind and
 * the recorded calls. Tests of held items call fake_kind_neighbours before their first run,
 * because those kinds reach further subsystems.
 */
#pragma once
// The player's context action machine under test: the player of the moves
// fixture with the machine's neighbours faked, the real start service
// entered, and one call of the machine with named arguments.
#include <vector>

#include "game/attach_effects/startup_effects.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/behaviours/block4/twin_guns.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/command_setters.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/characters/talk.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/dialogue/speech.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "player/player_moves_fixture.h"

namespace test {

inline constexpr uint32_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10, button_c_down = 0x4;

class ContextFixture : public PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        // With char_set_animation faked, an id the machine starts is recorded but does not reach
        // the record's anim_id. A test that needs that animation playing on the next call writes
        // it with playing.
        fake_all(game::fn::char_set_animation, game::fn::char_effect_sound, game::fn::char_detach, game::fn::stream_create,
                  game::fn::char_set_base_expression, game::fn::func_150DBD70, game::fn::char_yaw_to_target);
        // Calls to this address reach the real function, which sets the phase, the kind and
        // jump_lock when it accepts a start.
        enter(game::fn::context_try_start.address, game::context_try_start);
    }

    // Recording fakes for everything the held, carried and talking kinds
    // call in other subsystems and in the services beside the machine.
    void fake_kind_neighbours() {
        fake_all(game::fn::char_attach, game::fn::camera_recoil_start, game::fn::player_aim_steer, game::fn::sound_random_id,
                  game::fn::sound_play_at_position, game::fn::sound_stop_positional_by_owner,
                  game::fn::sound_positional_find, game::fn::sound_play_character_effect_later,
                  game::fn::sound_play_character_once, game::fn::sound_play_character_once_later,
                  game::fn::sound_character_effect_active, game::fn::sound_stop_character_voice,
                  game::fn::sound_stop_character_effect, game::fn::broadcast_event_code60, game::fn::player_effect_pair,
                  game::fn::player_effect_spawn, game::fn::command_routine_call, game::fn::char_voice_cue_300_1800,
                  game::fn::char_lookup, game::fn::char_find_attachment, game::fn::talk_dialogue_open,
                  game::fn::talk_dialogue_close, game::fn::talk_dialogue_idle, game::fn::voice_stream_get_state,
                  game::fn::char_set_expression, game::fn::char_reset_expression, game::fn::char_spawn_from_command,
                  game::fn::char_set_scale, game::fn::handler_effect_pair_wrap, game::fn::shake_object_spawn,
                  game::fn::spawn_kind_at, game::fn::player_drop_held_item, game::fn::char_find_carried_of_type,
                  game::fn::player_equip_kind9, game::fn::player_unequip, game::fn::char_find_target);
        // The swing choice stays real, while the target search it relies on, char_find_target, is
        // among the fakes above.
        enter(game::fn::context_combo_pick.address, game::context_combo_pick);
    }
    // The animation the character plays now.
    void playing(uint16_t anim) { game::store(rdram, r, game::character_record::anim_id, anim); }
    // Sets the button halfword in pad memory, separate from Args.held, which goes to the machine
    // as an argument.
    void hold(uint16_t buttons) { write_u16(pad, buttons); }

    // The defaults describe an idle call on the floor. Tests fill this with designated
    // initializers, which must follow the declaration order, so reordering the members breaks
    // their compilation.
    struct Args {
        uint32_t held = 0, pressed = 0;
        float height = 0.0f;
        uint32_t forced = 0, hit = 0, expired = 0, no_animation = 0;
    };
    uint32_t run(uint32_t kind, Args a) {
        // The pressed buttons go in twice, through this port and as an argument, and the two must
        // agree. A forced end also strips buttons from the port, so a test can read the result
        // there afterwards.
        write_u32(game::player_control_data::pad_pressed_port, a.pressed);
        return U32(call(game::func_15065A5C, r, a.held, a.pressed, bits(a.height), a.forced, kind, a.hit, a.expired,
                        a.no_animation));
    }
    // Held stays 0, so a button given here counts as newly pressed but not as held down.
    uint32_t press(uint32_t kind, uint32_t buttons = button_b) { return run(kind, {.pressed = buttons}); }
    std::vector<std::vector<uint32_t>> animations() { return args_of(game::fn::char_set_animation, 2); }
};

} // namespace test
