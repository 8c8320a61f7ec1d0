// The landed callers into the lamp, pulsing and splash routines with the
// game's routines entered and nothing faked between: the particle message
// kicks a lamp, the full break-apart leaves a pulsing particle, and scene
// command 10 starts a splash emitter on the real heap and object lists.
#include "../modes/scene_fixture.h"
#include "game/characters/character_record.h"
#include "game/effects/break_pieces.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/spray_effects/pulse_particles.h"
#include "game/spray_effects/splash_emitters.h"
#include "game/spray_effects/swing_lamps.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/entities.h"
#include "game/collision/point_queries.h"
#include "game/effects/decals.h"
#include "game/effects/halos.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_messages.h"

namespace prop_effects_wiring_test {

using game::vaddr;
namespace cr = game::character_record;
namespace dd = game::debris_class_data;
namespace fc = game::floor_contact;
namespace pt = game::particle_template;
using test::SceneEvent;
using test::SceneEventList;
using test::SceneTrack;
// Emulated addresses chosen by hand. Particles are handed out 0x400 bytes apart from 0x80500000,
// so 64 of them fit before the next one would overlap the controller at 0x80510000.
constexpr vaddr particles = 0x80500000, controller = 0x80510000;
constexpr uint32_t particle_stride = 0x400;
// Character records lie 812 bytes apart, so this is the record with index 3.
constexpr vaddr character = 0x800CC2D0 + 812 * 3;

class PropEffectsWiring : public test::SceneFixture {
protected:
    // The game's routines over whatever the scene fixture faked, then the
    // maths, the generator and a recording particle creator.
    void enter_game() {
        // This has to come first: it puts the game's routines in place of earlier fakes, so a
        // particle creator faked before it would be replaced and nothing would be recorded.
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        // One tick and a frame time of 1.0 keep amounts scaled by the frame equal to their
        // per-frame values.
        write_u32(0x800BE9E4, 1);
        write_f32(0x800BE9A4, 1.0f);
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* rd, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::particle_spawn_simple);
            const vaddr p = particles + particle_stride * made++;
            // The whole block is cleared before the template is copied to 0x10, so a field behind
            // the template reads 0 until the routine that asked for the particle writes it.
            for (uint32_t i = 0; i < particle_stride; i += 4) game::write_u32(rd, p + i, 0);
            game::write_u8(rd, p, game::particle::class_default);
            for (uint32_t i = 0; i < pt::size; i++)
                game::write_u8(rd, p + 0x10 + i, game::read_u8(rd, received.address("source") + i));
            // The payload size is kept because the particle itself doesn't show it; entry n
            // belongs to particle n, as both grow once per call.
            tail_sizes.push_back(received.u32("payload"));
            c->r2 = game::reg_of(p);
        });
    }

    std::optional<test::RandomDraws> draws;
    std::vector<uint32_t> tail_sizes;
    uint32_t made = 0;
};

TEST_F(PropEffectsWiring, MessageTwentySevenKicksASpriteThirtyFourLamp) {
    enter_game();
    neighbours.fake(game::fn::coltree_find_region, 0);
    neighbours.fake(game::fn::light_controller_create, controller);
    neighbours.fake(game::fn::halo_create, 0);
    // The controller is plain memory that no real creator has filled, so its first 0x40 bytes are
    // cleared here.
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(controller + i, 0);
    write_f32(game::swing_lamp_data::sizes, 2.0f);
    write_f32(game::swing_lamp_data::kick_amplitude_ramp, 4.0f);
    write_f32(game::swing_lamp_data::kick_speed_ramp, 2.0f);
    call(game::swing_lamp_spawn, 0x80520000u, 0u, 9u, 1u);
    const vaddr lamp = particles;
    ASSERT_EQ(made, 1u);
    write_u32(game::particle_data::variant_messages, 0);
    // Checked before the message is sent, so that the 5.0 below can only come from the kick and
    // not from the spawn.
    EXPECT_EQ(read_f32(lamp + game::swing_lamp::kick_time.offset), 0.0f);
    call(game::particle_message, lamp, 0x80530000u, 27u);
    EXPECT_EQ(read_f32(lamp + game::swing_lamp::kick_time.offset), 5.0f);
    // Both ramps arrive unchanged from the planted data words, 4.0 and 2.0; different values show
    // that they are not swapped.
    EXPECT_EQ(read_f32(lamp + game::swing_lamp::amplitude_ramp.offset), 4.0f);
    EXPECT_EQ(read_f32(lamp + game::swing_lamp::speed_ramp.offset), 2.0f);
}

TEST_F(PropEffectsWiring, TheFullBreakApartOnAFloorLeavesAPulsingParticle) {
    enter_game();
    // The break-apart's other effects are silenced. Without this they could create particles of
    // their own, and the check for exactly one new particle would no longer single out the
    // remains.
    neighbours.fake_all(game::fn::particle_burst_sprite_list, game::fn::object_broadcast_classes,
                        game::fn::floor_contact_from_object, game::fn::scatter_sprites_random,
                        game::fn::particle_burst_from_ranges, game::fn::char_mark_finished);
    neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context* c) {
        game::write_vec3(r, neighbours.last(game::fn::char_bounds).address("centre"), {1, 2, 3});
    });
    neighbours.fake(game::fn::pos_in_world_bounds, 1);
    // The floor answer goes back in two ways, through the contact block whose address the caller
    // passes and through the return value. The height of 40 is what the particle's 50 is measured
    // from.
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
        game::store(r, received.address("contact"), fc::height, 40.0f);
        game::store(r, received.address("contact"), fc::flags, 1);
        c->r2 = 1;
    });
    write_u32(dd::piece_counts, 10);
    write_u32(dd::piece_sprites, 0x80540000);
    write_u8(dd::info_of(0) + dd::info_mode.offset, 0);
    write_f32(0x800A4824, 0.5f);
    game::store(rdram, character, cr::class_word, 5u);
    game::store(rdram, character, cr::scale_x, 1.0f);
    game::store(rdram, character, cr::scale_y, 1.0f);
    game::store(rdram, character, cr::type, uint8_t{0});
    // The last draw before the remains picks the kind: odd the sound kind
    // (sprite 2), even the lit kind (sprite 3).
    for (uint32_t pick : {1u, 2u}) {
        // The break-apart uses up scripted draws, so both passes script the full set again. Unit
        // draws and integer draws are scripted separately, and the last integer is the pick.
        draws->script_unit({0.5f, 0.25f});
        draws->script_u32({100, 50, 55, pick});
        draws->script_unit({0.5f, 0.25f, 0.75f, 0.5f});
        // Particles of earlier passes stay in place, so the count before the call is also the
        // index of the new one: 0 in the first pass, 1 in the second.
        const uint32_t before = made;
        call(game::char_break_apart_full, character, 21u, 1u);
        ASSERT_EQ(made, before + 1) << pick;
        const vaddr p = particles + particle_stride * before;
        EXPECT_EQ(read_u16(p + 0x10 + pt::sprite.offset), pick == 1 ? 2u : 3u);
        EXPECT_EQ(tail_sizes.back(), 8u);
        // With a draw of 0.5 this is 50.5 + 600 = 650.5, halved to 325.25.
        const float size = (0.5f * 101.0f + 600.0f) * 0.5f;
        EXPECT_EQ(read_f32(p + game::pulse_tail::phase.offset), 0.0f);
        EXPECT_EQ(read_f32(p + game::pulse_tail::base_size.offset), size);
        EXPECT_EQ(read_f32(p + 0x10 + pt::position + 4), 50.0f) << "10 above the floor";
        EXPECT_EQ(read_u16(p + 0x10 + pt::life.offset), 1032u);
    }
}

TEST_F(PropEffectsWiring, SceneCommandTenStartsASplashEmitter) {
    SceneTrack t;
    t.kind = 2;
    t.subject = 7;
    t.path = {{10, 20, 30}};
    t.events = SceneEventList{.scene_end = 1000, .records = {{5, 30, 10, 0, 0, 0}, {5, 0, 10, 1, 0, 0}}};
    test::SceneAsset a;
    a.tracks = {t};
    a.blocks = {{0xBE, 'H', 'i', 0}};
    start(a);
    // The scene is started while the fixture's fakes still stand. Entering the game afterwards
    // brings in the real routines, which the dispatcher needs to reach the real emitter code.
    enter_game();
    write_u8(game::object_data::object_cursor_count, 0xFF);
    const vaddr position = 0x80560000;
    game::write_vec3(rdram, position, {10.5f, 20.0f, 30.0f});
    const vaddr record = read_u32(game::scene_data::event_lists) + 32;
    EXPECT_EQ(call(game::func_150265CC, record, 0u, 4u, 0u, 0u, character, 0u, position, 3u, 0u), 1u);
    const vaddr e = read_u32(game::object_list_head(0, game::splash_emitter::object_class));
    ASSERT_NE(e, 0u);
    namespace se = game::splash_emitter;
    EXPECT_EQ(read_u8(e + se::preset.offset), 3u);
    EXPECT_EQ(read_u8(e + se::variant.offset), 3u);
    // The emitter keeps the address of the position and not a copy of its coordinates, so that
    // memory has to stay valid for as long as the emitter reads it.
    EXPECT_EQ(read_u32(e + se::followed.offset), position);
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + se::per_frame.offset)), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(e + se::lifetime.offset)), 30) << "until the end mark";
    EXPECT_EQ(read_u8(e + 0x0C), 3u) << "the scene's tag";

    // One update throws its two droplets and the four fast ones.
    call(game::splash_emitter_update, e);
    uint32_t droplets = 0;
    // Sprites are linked through the word at offset 8 and a zero ends the list. Counting the list
    // itself shows that the droplets were really created: 2 per frame plus 4 fast ones.
    for (vaddr d = read_u32(game::object_list_head(0, game::sprite_object::cls)); d != 0; d = read_u32(d + 8)) droplets++;
    EXPECT_EQ(droplets, 6u);
}

} // namespace prop_effects_wiring_test
