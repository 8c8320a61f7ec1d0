#pragma once
// The player's context action machine under test: the player of the moves
// fixture with the machine's neighbours faked, the real start service
// entered, and one call of the machine with named arguments.
#include <vector>

#include "game/characters/external_routines.h"
#include "game/player/context_actions.h"
#include "game/player/player_control.h"
#include "player/player_moves_fixture.h"

namespace test {

inline constexpr uint32_t button_a = 0x8000, button_b = 0x4000, button_z = 0x2000;

class ContextFixture : public PlayerMovesFixture {
protected:
    void SetUp() override {
        PlayerMovesFixture::SetUp();
        namespace at = game::characters_at;
        namespace cx = game::context_at;
        fake_all({at::char_set_animation, at::char_effect_sound, at::char_detach, cx::kind3_start_effects,
                  cx::char_set_base_expression, cx::func_150DBD70, cx::char_yaw_to_target});
        enter(cx::context_try_start, game::context_try_start);
    }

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
