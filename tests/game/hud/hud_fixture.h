#pragma once
// The single-player HUD's suites: every game routine entered with the
// game's maths and a real heap, the sound and asset neighbours faked, the
// meter's hidden position at x -100 and its shown position at x 0 (so a
// slide in takes two one-tick frames), and readers of the commands written.
#include <gtest/gtest.h>

#include <vector>

#include "game/audio/sound_channels.h"
#include "game/emitters/effect_assets.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/hud_meters.h"
#include "hud/sprite_fixture.h"
#include "support/frame_stepper.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace test {

class HudFixture : public GameFixture {
protected:
    static constexpr game::vaddr list = 0x80300000;
    static constexpr float hidden_x = -100.0f, shown_x = 0.0f;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        neighbours.fake(game::fn::sound_play);
        neighbours.fake(game::fn::effect_asset_load, 0x80200000);
        // Assets answer an address made from their number.
        neighbours.fake(game::fn::asset_load_inflate,
                        [](uint8_t*, recomp_context* c) { c->r2 = 0x80100000 + 0x10 * U32(c->r4); });
        namespace hs = game::hud_state;
        const int16_t hidden[3] = {-100, 20, -300}, shown[3] = {0, 20, -300};
        for (uint32_t i = 0; i < 3; i++) {
            write_u16(hs::hidden_pos + 2 * i, static_cast<uint16_t>(hidden[i]));
            write_u16(hs::shown_pos + 2 * i, static_cast<uint16_t>(shown[i]));
        }
        write_f32(hs::shake_damping, 0.9f);
        write_f32(hs::shake_spring, -0.5f);
        write_f32(hs::slide_out_min, 10.0f);
        write_f32(hs::slide_out_factor, 0.25f);
        write_f32(hs::growth_first, 0.25f);
        write_f32(hs::growth_rest, 0.125f);
        for (uint32_t i = 0; i < hs::max_pieces; i++) write_f32(hs::piece_scale + 4 * i, 1.0f);
        write_u32(hs::frame_ticks, 1);
    }

    // The meter at the shown position with this health followed and drawn.
    void meter_shown(uint8_t health) {
        namespace hs = game::hud_state;
        write_f32(hs::meter_pos, shown_x);
        write_u8(hs::player + hs::health, health);
        write_u8(hs::health_shown, health);
        write_u8(hs::pieces_drawn, health);
    }
    void meter_hidden(uint8_t health) {
        meter_shown(health);
        write_f32(game::hud_state::meter_pos, hidden_x);
    }

    std::vector<Words> commands(game::vaddr to) {
        std::vector<Words> out;
        for (game::vaddr a = list; a < to; a += 8) out.push_back({read_u32(a), read_u32(a + 4)});
        return out;
    }
};

} // namespace test
