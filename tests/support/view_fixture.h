#pragma once
// A console with a 320 x 240 screen, its layout tables and the game-data
// constants the view routines read, and fakes for the routines of other
// subsystems they call: sine and cosine, the angle helpers, the heap, the
// room's view set-up and the projection builders. use_real_maths() puts the
// game's own maths in place of the fakes.
#include <cmath>
#include <numbers>

#include "game/frame.h"
#include "game/framework/level_resets.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/hook_recorder.h"
#include "support/view_constants.h"

namespace test {

class ViewFixture : public GameFixture {
protected:
    static constexpr game::vaddr heap_base = 0x80300000;

    void SetUp() override {
        GameFixture::SetUp();
        using namespace game;
        write_u32(screen_width, 320);
        write_u32(screen_height, 240);
        // Layout sizes and centres: one screen, two views stacked, three and
        // four views in quarters. Layout 0 lists its centre five times, as
        // the full-screen record of a split screen takes entry last + 1.
        const int32_t sizes[4][2] = {{320, 240}, {320, 120}, {160, 120}, {160, 120}};
        const int16_t centres[4][5][2] = {
            {{160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}},
            {{160, 60}, {160, 180}},
            {{80, 60}, {240, 60}, {80, 180}},
            {{80, 60}, {240, 60}, {80, 180}, {240, 180}},
        };
        for (uint32_t l = 0; l < 4; l++) {
            write_u32(view_sizes_w + 4 * l, static_cast<uint32_t>(sizes[l][0]));
            write_u32(view_sizes_h + 4 * l, static_cast<uint32_t>(sizes[l][1]));
            for (uint32_t e = 0; e < 5; e++) {
                write_u16(view_centres + 20 * l + 4 * e, static_cast<uint16_t>(centres[l][e][0]));
                write_u16(view_centres + 20 * l + 4 * e + 2, static_cast<uint16_t>(centres[l][e][1]));
            }
        }
        plant_view_constants(rdram);
        write_f32(near_plane, 10.0f);
        write_f32(far_plane, 5000.0f);

        neighbours.fake(fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        neighbours.fake(fn::atan2f_positive, [](uint8_t*, recomp_context* c) {
            float a = std::atan2(c->f12.fl, c->f14.fl);
            c->f0.fl = a < 0 ? a + 2 * std::numbers::pi_v<float> : a;
        });
        neighbours.fake(fn::angle_delta_deg, [](uint8_t*, recomp_context* c) {
            float d = c->f14.fl - c->f12.fl;
            if (d > 180) d -= 360;
            else if (d < -180) d += 360;
            c->f0.fl = d;
        });
        neighbours.fake(fn::heap_alloc, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(next_block_);
            next_block_ += (U32(c->r4) + 15) & ~15u;
        });
        neighbours.fake(fn::level_view_setup);
        neighbours.fake(fn::util_mtx_ortho_fixed);
        // The projection: the identity times scale, with the horizontal and
        // vertical angles in elements 0 and 5 so tests can see them.
        neighbours.fake(fn::mtx_perspective_f, [](uint8_t* rdram, recomp_context* c) {
            const game::vaddr out = U32(c->r4);
            const float scale = game::arg_float(rdram, c, 6);
            for (int i = 0; i < 16; i++) game::write_f32(rdram, out + 4 * i, i % 5 == 0 ? scale : 0.0f);
            game::write_f32(rdram, out, game::bits_float(c->r7));
            game::write_f32(rdram, out + 20, game::bits_float(c->r6));
            if (U32(c->r5) != 0) game::write_u16(rdram, U32(c->r5), 0x1234);
        });
        neighbours.fake(fn::util_mtx_fixed_to_float, [](uint8_t* rdram, recomp_context* c) {
            for (uint32_t i = 0; i < 16; i++) {
                const uint32_t in = U32(c->r5);
                const int32_t v = static_cast<int32_t>((uint32_t{game::read_u16(rdram, in + 2 * i)} << 16) |
                                                       game::read_u16(rdram, in + 32 + 2 * i));
                game::write_f32(rdram, U32(c->r4) + 4 * i, static_cast<float>(v) / 65536.0f);
            }
        });
    }

    // The real sine, cosine, angle helpers and projection builder, with
    // their game data planted, where the fakes were.
    void use_real_maths() {
        using namespace game;
        plant_game_maths(rdram);
        enter(fn::sinf.address, game::sinf);
        enter(fn::cosf.address, game::cosf);
        enter(fn::atan2f_positive.address, game::atan2f_positive);
        enter(fn::angle_delta_deg.address, game::angle_delta_deg);
        enter(fn::mtx_perspective_f.address, game::mtx_perspective_f);
    }

    game::vaddr record(uint32_t i) { return read_u32(game::viewports) + game::viewport_record::size * i; }
    float field(uint32_t i, uint32_t offset) { return read_f32(record(i) + offset); }

    game::vaddr next_block_ = heap_base;
};

} // namespace test
