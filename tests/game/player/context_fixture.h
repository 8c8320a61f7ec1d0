#pragma once
// The player's context action machine under test: the player of the moves
// fixture with the machine's neighbours faked, the real start service
// entered, and one call of the machine with named arguments.
#include <vector>

#include "game/characters/expressions.h"
#include "game/characters/external_routines.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "player/player_moves_fixture.h"

namespace test {

inline constexpr uint32_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000, button_r = 0x10, button_c_down = 0x4;

class ContextFixture : public PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        namespace at = game::characters_at;
        namespace cx = game::context_at;
        fake_all({at::char_set_animation, at::char_effect_sound, at::char_detach, cx::stream_create,
                  cx::char_set_base_expression, cx::func_150DBD70, cx::char_yaw_to_target});
        enter(cx::context_try_start, game::context_try_start);
    }

    // Recording fakes for everything the held, carried and talking kinds
    // call in other subsystems and in the services beside the machine.
    void fake_kind_neighbours() {
        namespace at = game::characters_at;
        namespace cx = game::context_at;
        fake_all({cx::char_attach, cx::camera_recoil_start, cx::player_aim_steer, cx::sound_random_id,
                  cx::sound_play_at_position, cx::sound_stop_positional_by_owner, cx::sound_find_positional,
                  cx::sound_play_character_effect_at, cx::sound_play_character_once, cx::sound_play_positional_for_char,
                  cx::sound_character_effect_active, cx::sound_stop_character_voice, cx::sound_stop_character_effect,
                  cx::broadcast_event_code60, cx::player_effect_pair, cx::player_effect_spawn, cx::command_word_table_lookup,
                  cx::char_voice_cue_300_1800, cx::char_lookup, cx::char_find_attachment, cx::talk_dialogue_open,
                  cx::talk_dialogue_close, cx::talk_dialogue_idle, cx::voice_stream_get_state, cx::char_set_expression,
                  game::fn::char_reset_expression.address, cx::char_spawn_from_command, cx::char_set_scale, cx::handler_effect_pair_wrap,
                  cx::shake_object_spawn, game::fn::spawn_kind_at.address, cx::player_drop_held_item, cx::char_find_carried_of_type,
                  cx::player_equip_kind9, cx::player_unequip, cx::char_find_target});
        enter(cx::context_combo_pick, game::context_combo_pick);
    }
    // The animation the character plays now.
    void playing(uint16_t anim) { game::store(rdram, r, game::character_record::anim_id, anim); }
    void hold(uint16_t buttons) { write_u16(pad, buttons); }

    struct Args {
        uint32_t held = 0, pressed = 0;
        float height = 0.0f;
        uint32_t forced = 0, hit = 0, expired = 0, no_animation = 0;
    };
    uint32_t run(uint32_t kind, Args a) {
        write_u32(game::player_control_data::pad_pressed_port, a.pressed);
        return U32(call(game::func_15065A5C, r, a.held, a.pressed, bits(a.height), a.forced, kind, a.hit, a.expired,
                        a.no_animation));
    }
    uint32_t press(uint32_t kind, uint32_t buttons = button_b) { return run(kind, {.pressed = buttons}); }
    std::vector<std::vector<uint32_t>> animations() { return args_of(game::characters_at::char_set_animation, 2); }
};

} // namespace test
