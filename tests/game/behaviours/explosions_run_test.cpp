// The landed callers running the real explosion routines through the game's
// tables, nothing faked at the caller or the routine: the character-type
// death dispatcher, the effect system's hit effect, and the host's own
// wide-screen bodies in the edge crack's hook slots.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/owner_effects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/characters/character_services.h"
#include "game/characters/player_life.h"
#include "game/chardraw/model_parts.h"
#include "game/effects/break_apart.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/host_hooks.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_messages.h"
#include "game/spray_effects/bolts.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen_culling.h"
#include "osemu/renderer_context.h"

using game::float_bits;

// Adds the host state that the wide-screen test changes: the two shift slots and the published
// window size with its aspect option. That state belongs to the host and not to the emulated
// memory, so it is put back after each test.
class ExplosionsRun : public test::ExplosionFixture {
protected:
    void TearDown() override {
        // The slots are emptied and the window zeroed before the base fixture is torn down;
        // otherwise the host bodies and the last window would still be in place when another test
        // runs.
        game::hooks::widescreen_shift_item_left.install(nullptr);
        game::hooks::widescreen_shift_item_right.install(nullptr);
        set_window(0, 0, 0);
        ExplosionFixture::TearDown();
    }
    static void set_window(int32_t width, int32_t height, int32_t ar_option) {
        // Starts from the current settings and replaces the aspect option alone, so the rest of
        // the graphics configuration survives the write back.
        osemu::renderer::GraphicsConfig config = osemu::renderer::get_graphics_config();
        config.ar_option = ar_option;
        osemu::renderer::set_graphics_config(config);
        fennik::publish_window_size(width, height);
    }
};

namespace {

TEST_F(ExplosionsRun, TypeSeventyFourDeathRunsTheTypeDeathExplosion) {
    neighbours.fake(game::fn::char_part_mask_add);
    make_character(74);
    call(game::func_1507D754, character);
    ASSERT_EQ(calls(game::fn::sound_play_3d), 1u);
    const uint32_t sound = captured(game::fn::sound_play_3d)[0].u32("id");
    EXPECT_TRUE(sound == 694 || sound == 702) << sound;
    ASSERT_EQ(calls(game::fn::particle_burst_sprite_list), 1u);
    EXPECT_EQ(captured(game::fn::particle_burst_sprite_list)[0].address("ids"), xd::group_sprites);
    EXPECT_EQ(captured(game::fn::particle_burst_sprite_list)[0].real(0x0C), 70.0f) << "20 above the feet";
    EXPECT_EQ(captured(game::fn::particle_burst_from_ranges).at(0).address("ids"), xd::spray_sprites);
}

TEST_F(ExplosionsRun, EffectSystemHitRunsTheSmallParticleBurst) {
    make_character(91);
    write_u8(character + 0x1CA, 6);
    vec(point, 4.0f, 5.0f, 6.0f);
    call(game::func_15137610, character, point, point, 0u, 9u, 1u);
    const auto& burst = captured(game::fn::particle_burst_from_ranges).at(0);
    EXPECT_EQ(burst.address("ids"), xd::wrap_sprite);
    EXPECT_EQ(burst.word(0x00), 8u);
    test::expect_vec_near(floats3(burst, 0x08), {4.0f, 5.0f, 6.0f}, 0.0f);
    // The 9 and the final 1 match the last two arguments given to the hit effect above.
    EXPECT_EQ(std::vector<uint32_t>(burst.args.begin() + 5, burst.args.begin() + 8), (std::vector<uint32_t>{1, 9, 1}));
}

TEST_F(ExplosionsRun, HostBodiesMoveSideCracksToTheWideEdges) {
    game::hooks::widescreen_shift_item_left.install(fennik::widescreen_shift_item_left);
    game::hooks::widescreen_shift_item_right.install(fennik::widescreen_shift_item_right);
    // On a screen 320 wide the 4:3 position is 145 - 25 = 120 from the centre. A window twice as
    // wide shows half a screen, 160, more on either side, so edge 0 lands at 120 + 160 = 280 and
    // edge 1 at the mirrored -280.
    write_u32(xd::screen_width, 320);
    set_window(640, 240, 1);  // twice as wide as 4:3
    for (uint32_t edge : {0u, 1u}) {
        draws->script_u32({edge, 0});
        draws->script_unit({0.5f});
        // The size is a float in first place, which the MIPS calling convention passes in f12, so
        // it is set here as well as in the argument words. It is set again before each call
        // because a callee may overwrite f12.
        ctx.f12.fl = 25.0f;
        call(game::screen_crack_at_edge, float_bits(25.0f), 500u, 9u, 100u, 255u, 64u, 3u, 0u, 0u, 255u, 0u);
        EXPECT_NEAR(captured(game::fn::effect_template_create).back().real(0x00), edge == 0 ? 280.0f : -280.0f, 1e-3)
            << edge;
    }
    // 320 by 240 is 4:3 itself: the host bodies are still installed but add no shift, so 120 stays
    // 120.
    set_window(320, 240, 1);
    draws->script_u32({0, 0});
    draws->script_unit({0.5f});
    ctx.f12.fl = 25.0f;
    call(game::screen_crack_at_edge, float_bits(25.0f), 500u, 9u, 100u, 255u, 64u, 3u, 0u, 0u, 255u, 0u);
    EXPECT_NEAR(captured(game::fn::effect_template_create).back().real(0x00), 120.0f, 1e-3)
        << "a 4:3 view keeps 145 - size";
}

TEST_F(ExplosionsRun, BeamCuesStartAndStopTheComposite) {
    const vaddr parent = 0x80380000;
    // The captured sprite maker hands this block back as the new object, so what the cue writes
    // into it can be read below.
    for (vaddr a = parent; a < parent + 0x200; a += 4) write_u32(a, 0);
    capture(game::fn::sprite_effect_create, 0, 88, parent);
    for (vaddr a : {game::fn::class45_effect_create.address, game::fn::halo_create.address,
                    game::fn::light_at_position.address, game::fn::lit_piece_burst.address})
        capture_at(a, 0, 0);
    capture(game::fn::object_broadcast_classes, 2, 6);
    capture_at(0x15FF0000, 0, 0);  // the glow's image routine named by game data
    // The routine is reached through this word, so it must hold the same address that was captured
    // just above.
    write_u32(0x8008FD00, 0x15FF0000);
    make_character(30);
    // The cue call takes just the cue number; the character is found through this word and ends up
    // as the owner at parent + 0x110.
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, 0x15070690, 62u);
    ASSERT_EQ(calls(game::fn::sprite_effect_create), 1u);
    EXPECT_EQ(read_u32(parent + 0x110), character);
    EXPECT_EQ(read_u8(parent + 0x11D), 0u);
    EXPECT_EQ(calls(game::fn::lit_piece_burst), 1u) << "the sparks at the joint";

    // The stop goes out as a broadcast whose data names the character in word 0 and the beam in
    // byte 5, rather than as a call on the sprite.
    game::call_address(rdram, &ctx, 0x150706C4, 63u);
    const auto& stop = captured(game::fn::object_broadcast_classes).at(0);
    EXPECT_EQ(stop.u32("message"), 67u);
    EXPECT_EQ(stop.word(0), character);
    EXPECT_EQ(stop.byte(5), 1u) << "cue 63 stops beam 1";
}

TEST_F(ExplosionsRun, AuraCueStartsTheGlowAndTheDustTrail) {
    const vaddr records = 0x800CC2D0;
    for (vaddr a = records; a < records + 812; a += 4) write_u32(a, 0);
    write_u32(records, 2);
    // The id byte of the first record; the lookup checked below is asked for this same 18 and
    // answers with this record.
    write_u8(records + 0x3B, 18);
    vec(records + 0x14, 1.0f, 2.0f, 3.0f);
    capture(game::fn::light_at_position_c, 0, 0);
    capture(game::fn::char_lookup, 0, 0, records);
    capture(game::fn::effect_from_template, 0, 112);
    game::fn::func_15071764(rdram, &ctx, 0u);
    ASSERT_EQ(calls(game::fn::effect_from_template), 1u);
    EXPECT_EQ(captured(game::fn::effect_from_template)[0].u32("payload"), 20u) << "the glow's tail";
    ASSERT_EQ(calls(game::fn::spawn_simple_object), 1u);
    EXPECT_EQ(captured(game::fn::spawn_simple_object)[0].u32("update"), 76u) << "the dust trail's update";
    EXPECT_EQ(captured(game::fn::char_lookup).at(0).u32("id"), 18u);
    // An orange light on the character, strength 70 for 300 ticks.
    ASSERT_EQ(calls(game::fn::light_at_position_c), 1u);
    EXPECT_EQ(captured(game::fn::light_at_position_c)[0].call->describe(),
              "light_at_position_c character=0x800CC2D0 sub_type=1 flags=2 lifetime=300 strength=70 red=255 green=130 "
              "blue=0 tag=255 group=1");
}

} // namespace
