// Character and point explosions, the aftermath and scorch marks, the type
// death explosion, ground flashes, the small and break-up bursts and the
// joint break effects, with every effect service recording and the
// generator scripted.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "support/library_copies.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/quad_effects.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/spray_debris.h"

using game::float_bits;

// Adds nothing to the shared fixture; it gives the tests below their own suite name.
class Explosions : public test::ExplosionFixture {};

namespace {

// Kept as a raw word because the argument lists compare floats by their bits. The type death test
// hides this name with a local one.
constexpr uint32_t factor = xd::falloff_factor_bits;

// The call passes tag 9 and group 1, which must turn up in the effects that take them. What
// belongs on the ground, the splat and the lingering emitter, uses the floor point at y 12; the
// rumble and the attack use the centre at y 70.
TEST_F(Explosions, CharacterExplosionRunsItsSequenceInOrder) {
    make_character(52);
    floor_at(game::fn::floor_find_cached, 12.0f);
    // The first number names the argument that holds an address, the second how many bytes to copy
    // from it during the call. Twelve bytes are one point, so a point built in short-lived memory
    // can still be checked afterwards.
    capture(game::fn::splat_random_on_surface, 3, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::rumble_at_position, 0, 12);
    capture(game::fn::area_attack_pair, 0, 12);
    // Two fractions and four words feed the whole sequence, and a draw moved or added in the code
    // would shift later values into the wrong effect. Word 10 gives the splat's byte 155 + 10 =
    // 165, word 3 the ring's opacity 200 + 3 = 203, and fraction 0.25 the ring's 12 + 4 x 0.25 =
    // 13.
    draws->script_unit({0.5f, 0.25f});
    draws->script_u32({10, 700, 61, 3});
    call(game::explosion_effect, character, 9u, 1u);

    // order keeps the calls to the listed services in the order they were made. The sound service
    // is named once in the request but stands twice in the answer, since two sounds play ahead of
    // the other listed effects.
    EXPECT_EQ(order({game::fn::sound_play_character_once.address, game::fn::splat_random_on_surface.address, game::fn::rumble_at_position.address,
                     game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address, game::fn::light_flash_random.address,
                     game::fn::simple_object_with_payload.address, game::fn::particle_ring_spawn.address, game::fn::char_debris_effects.address,
                     game::fn::area_attack_pair.address}),
              (std::vector<vaddr>{game::fn::sound_play_character_once.address, game::fn::sound_play_character_once.address,
                                  game::fn::splat_random_on_surface.address, game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address,
                                  game::fn::burst_preset_spawn.address, game::fn::light_flash_random.address, game::fn::simple_object_with_payload.address,
                                  game::fn::particle_ring_spawn.address, game::fn::char_debris_effects.address, game::fn::area_attack_pair.address}));
    const auto& sounds = captured(game::fn::sound_play_character_once);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(sounds[0].args.begin(), sounds[0].args.begin() + 5),
              (std::vector<uint32_t>{699, character, 0x7FFF, 1000, 2000}));
    EXPECT_EQ(sounds[1].u32("id"), 698u);

    ASSERT_EQ(probes.size(), 1u);
    // The probe starts 100 above the centre, at 70 + 100 = 170, so a floor a little higher than
    // the centre is still found. It gives up 200 below the centre, at -130.
    test::expect_vec_near(probes[0].from, {100.0f, 170.0f, -200.0f}, 0.0f, "probe");
    EXPECT_EQ(probes[0].lowest, -130.0f);

    const auto& splat = captured(game::fn::splat_random_on_surface).at(0);
    EXPECT_EQ(splat.arg_float(0), 266.5f);
    EXPECT_EQ(splat.u32("byte_10"), 165u);
    // The triangle address points 4 bytes into the contact record that floor_contact_from_object
    // was given, so both calls work on one record and the splat must come while it still holds
    // this floor.
    EXPECT_EQ(splat.address("triangle"), captured(game::fn::floor_contact_from_object).at(0).address("contact") + 4);
    test::expect_vec_near(floats3(splat, 0), {100.0f, 12.0f, -200.0f}, 0.0f, "floor point");
    EXPECT_EQ(std::vector<uint32_t>(splat.args.begin() + 4, splat.args.begin() + 12),
              (std::vector<uint32_t>{596, 0, 1, 0, 0, 0, 9, 0}))
        << "the splat lives in group 0";

    const auto& rumble = captured(game::fn::rumble_at_position).at(0);
    test::expect_vec_near(floats3(rumble, 0), {100.0f, 70.0f, -200.0f}, 0.0f, "centre");
    // Six words: the rumble takes no tag or group, the shake does.
    EXPECT_EQ(std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 6),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), factor, 15, 20}));
    const auto& shake = captured(game::fn::view_shake_at_position).at(0);
    EXPECT_EQ(std::vector<uint32_t>(shake.args.begin() + 1, shake.args.begin() + 7),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), factor, 5, 9, 1}));

    const auto& linger = captured(game::fn::simple_object_with_payload).at(0);
    test::expect_vec_near(floats3(linger, 0), {100.0f, 12.0f, -200.0f}, 0.0f, "lingering emitter on the floor");
    EXPECT_EQ(linger.u32("lifetime"), 181u);
    const auto& ring = captured(game::fn::particle_ring_spawn).at(0);
    EXPECT_EQ(std::vector<uint32_t>(ring.args.begin() + 1, ring.args.begin() + 7),
              (std::vector<uint32_t>{float_bits(13.0f), xd::ring_curve_bits, float_bits(203.0f), 0, 9, 1}));
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::char_debris_effects).at(0).args.begin(),
                                    captured(game::fn::char_debris_effects).at(0).args.begin() + 8),
              (std::vector<uint32_t>{character, 1, 1, 1, 1, 0, 9, 1}));
    // The character stands in both the third and the fourth word, the places where the ground
    // flash puts its owner and its subject.
    const auto& attack = captured(game::fn::area_attack_pair).at(0);
    test::expect_vec_near(floats3(attack, 0), {100.0f, 70.0f, -200.0f}, 0.0f, "attack centre");
    EXPECT_EQ(std::vector<uint32_t>(attack.args.begin() + 1, attack.args.begin() + 8),
              (std::vector<uint32_t>{0, character, character, 0, 22, 21, 0}));
    // A value left over would mean that some step drew less often than the script allows for.
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(Explosions, CharacterExplosionEdgeCases) {
    call(game::explosion_effect, 0u, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty()) << "a null character makes nothing, not even a draw";

    // No floor below: no splat, the emitter sits at the centre.
    make_character(52);
    capture(game::fn::simple_object_with_payload, 0, 12);
    // No floor is scripted yet, so the probe finds nothing. The splat needs a triangle and is
    // dropped, while the emitter needs just a position and falls back to the centre.
    call(game::explosion_effect, character, 255u, 1u);
    EXPECT_EQ(calls(game::fn::splat_random_on_surface), 0u);
    test::expect_vec_near(floats3(captured(game::fn::simple_object_with_payload).at(0), 0), {100.0f, 70.0f, -200.0f},
                          0.0f);

    // A floor without its usable bit is no floor either.
    floor_at(game::fn::floor_find_cached, 12.0f, 0x02);
    call(game::explosion_effect, character, 255u, 1u);
    // calls counts captured records, which build up over the test, so 0 covers this explosion and
    // the one before it.
    EXPECT_EQ(calls(game::fn::splat_random_on_surface), 0u);

    // In a cutscene the explosion is silent but complete.
    write_u8(xd::cutscene_flag, 1);
    // The two explosions above attacked and threw debris as well. Without this reset the order
    // check below would find six calls instead of two, and the sound count would include theirs.
    neighbours.clear_calls();
    call(game::explosion_effect, character, 255u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_character_once), 0u);
    EXPECT_EQ(order({game::fn::area_attack_pair.address, game::fn::char_debris_effects.address}).size(), 2u);
}

TEST_F(Explosions, PointExplosionThrowsFifteenParticlesFromThePlantedOffsets) {
    const vaddr camera = 0x80370000;
    write_u32(xd::camera_records, camera);
    write_u32(xd::current_view_index, 0);
    write_f32(camera + xd::camera_yaw, 90.0f);
    // A yaw of 90 degrees times this factor is 90 x 256 / 360 = 64, a quarter turn in byte angles.
    // The spray's arc is built round that value.
    write_f32(xd::yaw_to_byte, 256.0f / 360.0f);
    write_f32(xd::horizontal_scale, 0.5f);
    write_f32(xd::point_far, 2000.0f);
    write_f32(xd::point_far_factor, 0.0005f);
    // Three classes of debris with base rises of 0, 10 and 20. The extra of 2 is multiplied by the
    // scripted fraction 0.5, so particle i must rise by 10 x (i % 3) + 1.
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(xd::rise_base + 4 * k, 10.0f * k);
        write_f32(xd::rise_extra + 4 * k, 2.0f);
    }
    // Offsets and speeds grow with i, so a particle that reads a neighbour's row shows up. Each
    // particle uses two fractions and two words, and i serves as the second word so that its
    // parity alternates.
    for (uint32_t i = 0; i < 15; i++) {
        vec(xd::debris_offsets + 12 * i, 1.0f * i, 2.0f * i, 3.0f * i);
        write_f32(xd::debris_class + 4 * i, static_cast<float>(i % 3));
        write_f32(xd::debris_dir_x + 4 * i, 1.0f);
        write_f32(xd::debris_dir_z + 4 * i, -2.0f);
        write_f32(xd::debris_speed + 4 * i, static_cast<float>(i));
        draws->script_unit({0.5f, 0.25f});
        draws->script_u32({5, i});
    }
    // One fraction and two words are left for the effects that draw after the fifteen particles.
    // They are queued last because the script is used up in order.
    draws->script_unit({0.0f});
    draws->script_u32({0, 6});
    // The fake must answer a real object, because the explosion goes on to write its point into
    // that object's payload at 0x28. With an answer of 0 there would be no payload to check.
    capture_answers(game::fn::spawn_simple_object, 0, 0, {object});
    vec(point, 10.7f, 20.2f, -30.9f);
    // The watch has to be in place before the explosion runs, since it notes copies as they
    // happen.
    test::watch_library_copies(neighbours);
    call(game::point_explosion_effect, point, 9u, 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_copy(object + 0x28, point, 12)})
        << "the point goes into the aftermath's payload with memcpy";

    const auto& particles = captured(game::fn::particle_spawn);
    ASSERT_EQ(particles.size(), 15u);
    for (uint32_t i = 0; i < 15; i++) {
        SCOPED_TRACE(i);
        const auto& k = particles[i];
        // The sums are made in float arithmetic, so a small tolerance takes up the rounding. The
        // exact checks that follow use values a float holds without loss.
        test::expect_vec_near(floats3(k, 0x28), {10.7f + i, 20.2f + 2.0f * i, -30.9f + 3.0f * i}, 1e-4f);
        EXPECT_EQ(k.real(0x38), 1.0f + 10.0f * (i % 3));
        // Sideways movement is direction x speed x scale. For i = 4 that is 1 x 4 x 0.5 = 2 along
        // x and -2 x 4 x 0.5 = -4 along z; particle 0 has speed 0 and does not drift.
        EXPECT_EQ(k.real(0x40), 0.5f * i);
        EXPECT_EQ(k.real(0x48), -1.0f * i);
        EXPECT_EQ(k.half(0x54), 135u);
        // The parity of the second word decides: odd gives 196, even gives 197.
        EXPECT_EQ(k.half(0x56), i % 2 == 1 ? 196u : 197u);
        EXPECT_EQ(k.real(0x00), 15.0f);
        EXPECT_EQ(k.word(0x50), 0x29E9u);
        EXPECT_EQ(k.word(0x60), 0xFF0D000Au);
        EXPECT_EQ(k.half(0x72), 35u);
        EXPECT_EQ(k.half(0x74), 7u);
        EXPECT_EQ(k.byte(0x59), 0u) << "bytes the template leaves are zero";
        EXPECT_EQ(std::vector<uint32_t>(k.args.begin() + 1, k.args.begin() + 7),
                  (std::vector<uint32_t>{3, 255, 0, 0, 9, 1}));
    }
    // This effect takes the point as whole numbers, cut towards zero: 10.7 gives 10 and -30.9
    // gives -30, where rounding down would give -31. The particles and the spray keep the
    // fractions.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::effect_class4_create).at(0).args.begin(),
                                    captured(game::fn::effect_class4_create).at(0).args.begin() + 9),
              (std::vector<uint32_t>{0xFFFFFFFF, 10, 20, static_cast<uint32_t>(-30), 30, 50, 0, 9, 1}));
    const auto& rumble = captured(game::fn::rumble_at_position).at(0);
    // Span and slope come from the planted words here, where the character explosion passes a span
    // of 1013.
    EXPECT_EQ(rumble.f32("span"), 2000.0f);
    EXPECT_EQ(rumble.f32("slope"), 0.0005f);

    const auto& spray = captured(game::fn::spray_burst_spawn).at(0);
    EXPECT_EQ(spray.half(0x00), 5u);
    test::expect_vec_near(floats3(spray, 0x04), {10.7f, 20.2f, -30.9f}, 0.0f);
    // The arc starts at 64 - 64 = 0 and is 128 wide. Its start moves with the camera's yaw, so the
    // camera record and the view index must be set before the explosion runs.
    EXPECT_EQ(spray.shalf(0x18), 0) << "a half circle centred on the camera's byte yaw 64";
    EXPECT_EQ(spray.shalf(0x1A), 128);
    EXPECT_EQ(spray.shalf(0x1C), -63);
    EXPECT_EQ(spray.shalf(0x1E), 90);
    EXPECT_EQ(spray.real(0x3C), 0.25f);
    EXPECT_EQ(spray.half(0x58), 50u);
    EXPECT_EQ(spray.u32("mode"), 0u);

    // The 12 is the payload size, three floats for the point. The object is made first and filled
    // afterwards by the copy checked above.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::spawn_simple_object).at(0).args.begin(),
                                    captured(game::fn::spawn_simple_object).at(0).args.begin() + 9),
              (std::vector<uint32_t>{15, 8, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 12, 9, 1}));
    test::expect_vec_near(vec(object + 0x28), {10.7f, 20.2f, -30.9f}, 0.0f, "aftermath payload");
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(Explosions, AftermathLeavesAnEmitterAndScattersFloorEffects) {
    // The payload holds the explosion point, and the object's own bytes at 0x0C and 0x01 supply
    // the tag and group for whatever it leaves behind. That is why 33 and 1 come out again in the
    // emitter and scatter calls.
    vec(object + 0x28, 5.0f, 100.0f, 7.0f);
    write_u8(object + 0x0C, 33);
    write_u8(object + 0x01, 1);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::scatter_on_floor, 0, 12);
    floor_at(game::fn::floor_find, 40.0f);
    // Word 10 gives the emitter's lifetime 120 + 10 = 130, and word 2 gives 3 + 2 = 5 scatter
    // points, the top of the range.
    draws->script_u32({10, 2});
    call(game::explosion_aftermath_expire, object);
    ASSERT_EQ(probes.size(), 1u);
    // The search reaches 500 either way from the stored point: from 100 + 500 = 600 down to 100 -
    // 500 = -400.
    test::expect_vec_near(probes[0].from, {5.0f, 600.0f, 7.0f}, 0.0f);
    EXPECT_EQ(probes[0].lowest, -400.0f);
    const auto& linger = captured(game::fn::simple_object_with_payload).at(0);
    test::expect_vec_near(floats3(linger, 0), {5.0f, 40.0f, 7.0f}, 0.0f);
    EXPECT_EQ(std::vector<uint32_t>(linger.args.begin() + 1, linger.args.begin() + 4), (std::vector<uint32_t>{130, 33, 1}));
    const auto& scatter = captured(game::fn::scatter_on_floor).at(0);
    // The scatter is measured from the floor that was found, not from the explosion: it starts at
    // 40 + 500 = 540 and ends at 40 - 500 = -460.
    test::expect_vec_near(floats3(scatter, 0), {5.0f, 540.0f, 7.0f}, 0.0f);
    EXPECT_EQ(scatter.arg_float(1), -460.0f);
    EXPECT_EQ(scatter.arg_float(2), 250.0f);
    EXPECT_EQ(std::vector<uint32_t>(scatter.args.begin() + 4, scatter.args.begin() + 9),
              (std::vector<uint32_t>{5, 1, 0, 33, 1}))
        << "three to five points for floor routine 1";

    // Without a floor the emitter stays at the explosion point.
    capture(game::fn::floor_find, 0, 0);
    // The captured list still holds the emitter of the first run, so the one made here is at index
    // 1.
    call(game::explosion_aftermath_expire, object);
    test::expect_vec_near(floats3(captured(game::fn::simple_object_with_payload).at(1), 0), {5.0f, 100.0f, 7.0f}, 0.0f);
}

TEST_F(Explosions, ScorchMarksMakeOneMainAndUpToThreeSmallMarks) {
    // Constant i holds 10 + i, so a value below names the word it came from: 17 at 0x44 in the
    // main mark is constant 7, and the 18 in the small marks is constant 8.
    for (uint32_t i = 0; i < 11; i++) write_f32(xd::scorch_constants + 4 * i, 10.0f + i);
    // The answer is (3, 4) whatever the angle and distance, so the expected offset does not depend
    // on real trigonometry. The angles passed in are checked on their own at the end.
    neighbours.fake(game::fn::polar_to_xz, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz);
        game::write_f32(r, received.address("x"), 3.0f);
        game::write_f32(r, received.address("z"), 4.0f);
    });
    vec(point, 1.0f, 2.0f, 3.0f);
    draws->script_unit({0.0f, 1.0f / 2, 0.0f, 0.0f, 0.0f, 0.0f});
    // The order is the main mark's life and byte (10, 20), then 1, which makes two small marks,
    // then an angle, a life and a byte for each of them: 64, 30, 40 and 128, 5, 6.
    draws->script_u32({10, 20, 1, 64, 30, 40, 128, 5, 6});
    call(game::scorch_marks_at, point, 0u, 0u, 9u, 1u);
    const auto& marks = captured(game::fn::ground_sprite_effect);
    ASSERT_EQ(marks.size(), 3u);
    const auto& main = marks[0];
    test::expect_vec_near(floats3(main, 0), {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ(main.real(0x0C), 10.0f);
    EXPECT_EQ(main.real(0x10), 12.0f * 1.25f);
    EXPECT_EQ(main.half(0x20), 0x6231u);
    // The main mark's life is 150 + 10 and its byte at 0x2C is 100 + 20, from the first two words.
    // The byte at 0x2F is 1 here and 0 in the small marks.
    EXPECT_EQ(main.half(0x24), 160u);
    EXPECT_EQ(main.word(0x26), 0x000000FFu);
    EXPECT_EQ(main.byte(0x2C), 120u);
    EXPECT_EQ(main.byte(0x2F), 1u);
    EXPECT_EQ(main.byte(0x34), 15u);
    EXPECT_EQ(main.real(0x44), 10.0f + 7);
    EXPECT_EQ(std::vector<uint32_t>(main.args.begin() + 1, main.args.begin() + 6), (std::vector<uint32_t>{10, 0, 0, 9, 1}));
    const uint32_t small_lives[] = {30 + 150, 5 + 150}, small_bytes[] = {40 + 100, 6 + 100};
    for (size_t i = 1; i < 3; i++) {
        // (1, 2, 3) moved by 3 along x and 4 along z gives (4, 2, 7), with the height of the point
        // kept. The fields at 0x0C and 0x10 also carry a factor of 0.75: 10 becomes 7.5 and 18
        // becomes 13.5.
        test::expect_vec_near(floats3(marks[i], 0), {4.0f, 2.0f, 7.0f}, 0.0f, "offset from the point");
        EXPECT_EQ(marks[i].real(0x0C), 10.0f * 0.75f);
        EXPECT_EQ(marks[i].real(0x10), (10.0f + 8) * 0.75f);
        EXPECT_EQ(marks[i].half(0x24), small_lives[i - 1]) << "U % 151 + 150";
        EXPECT_EQ(marks[i].byte(0x2C), small_bytes[i - 1]) << "U % 156 + 100";
        EXPECT_EQ(marks[i].byte(0x2F), 0u);
        EXPECT_EQ(std::vector<uint32_t>(marks[i].args.begin() + 1, marks[i].args.begin() + 6), (std::vector<uint32_t>{10, 0, 0, 9, 1}));
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::polar_to_xz).at(0).u32("angle"), 64u);
    EXPECT_EQ(neighbours.calls_to(game::fn::polar_to_xz).at(1).u32("angle"), 128u);
}

TEST_F(Explosions, TypeDeathExplosionDescriptorsAreGolden) {
    // Every range of game data its own value, so a swapped word shows.
    write_f32(xd::group_field4c_min, 1.5f);
    write_f32(0x800A1900, 2.5f);  // the group's +0x4C range
    write_f32(xd::group_spin, 7.0f);
    write_f32(0x800A1908, 3.25f);  // the spray's +0x4C minimum and range
    write_f32(0x800A190C, 4.75f);
    write_f32(xd::spray_size_min, 0.25f);
    write_f32(xd::spray_size_range, 0.75f);
    write_f32(0x800A1918, 11.0f);  // the spray's spin
    make_character(74);
    // The two scales differ so that their mean, (2 + 4) / 2 = 3, cannot be mistaken for either of
    // them.
    write_f32(character + 0x14C, 2.0f);
    write_f32(character + 0x150, 4.0f);
    capture(game::fn::rumble_at_position, 0, 12);
    // 8 is the smallest word with bit 3 set and picks sound 702. The 7 used near the end has all
    // the bits below it set and must pick 694, so the lower bits are shown to have no say.
    draws->script_u32({8, 61});
    draws->script_unit({0.75f});
    call(game::type_death_explosion, character, 9u, 1u);

    // Spelled out as bits here instead of taken from the shared constant, so a wrong constant
    // cannot agree with itself.
    const uint32_t factor = 0x3A8163D3;  // the nearest float to 1 / 1013
    EXPECT_EQ(captured(game::fn::rumble_at_position).at(0).words({"near", "span", "slope", "minimum", "range"}),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), factor, 15, 20}));
    EXPECT_EQ(captured(game::fn::view_shake_at_position).at(0).words({"near", "span", "slope", "kind", "tag", "group"}),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), factor, 5, 9, 1}));
    EXPECT_EQ(captured(game::fn::particle_ring_spawn).at(0).words({"lifetime", "growth", "alpha", "height", "tag", "group"}),
              (std::vector<uint32_t>{float_bits(15.0f), 0x3FD20C49, float_bits(205.0f), float_bits(0.0f), 9, 1}))
        << "radius 4 x 0.75 + 12, opacity 200 + 61 mod 56";

    // The sound follows the rumble, the shake and the preset burst here, while the character
    // explosion plays its sounds first. The two particle bursts come last.
    EXPECT_EQ(order({game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address, game::fn::sound_play_3d.address,
                     game::fn::light_flash_random.address, game::fn::particle_ring_spawn.address, game::fn::particle_burst_sprite_list.address,
                     game::fn::particle_burst_from_ranges.address}),
              (std::vector<vaddr>{game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address,
                                  game::fn::sound_play_3d.address, game::fn::light_flash_random.address, game::fn::particle_ring_spawn.address,
                                  game::fn::particle_burst_sprite_list.address, game::fn::particle_burst_from_ranges.address}));
    test::expect_vec_near(floats3(captured(game::fn::rumble_at_position).at(0), 0), {100.0f, 70.0f, -200.0f}, 0.0f);
    // The sound takes its position as three whole numbers and not as an address, so -200 appears
    // as a signed word.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::sound_play_3d).at(0).args.begin(),
                                    captured(game::fn::sound_play_3d).at(0).args.begin() + 10),
              (std::vector<uint32_t>{702, 0x7FFF, 0, 0, 0, 100, 70, static_cast<uint32_t>(-200), 4000, 6000}));

    const auto& group = captured(game::fn::particle_burst_sprite_list).at(0);
    EXPECT_EQ(std::vector<uint32_t>(group.args.begin() + 1, group.args.begin() + 15),
              (std::vector<uint32_t>{xd::group_sprites, xd::group_sizes, 3, 0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0, 9, 1}));
    EXPECT_EQ(group.word(0x00), 3u);
    EXPECT_EQ(group.word(0x04), 0u);
    test::expect_vec_near(floats3(group, 0x08), {100.0f, 70.0f, -200.0f}, 0.0f);
    EXPECT_EQ(group.word(0x14), 0x000000FFu);
    EXPECT_EQ(group.shalf(0x18), -64);
    EXPECT_EQ(group.shalf(0x1A), 44);
    EXPECT_EQ(group.real(0x1C), 30.0f);
    EXPECT_EQ(group.real(0x20), 20.0f);
    // The group must carry its own planted words, 1.5, 2.5 and a spin of 7, and not the spray's
    // 3.25, 4.75 and 11, which lie close by in the game data.
    EXPECT_EQ(group.real(0x24), 1.5f);
    EXPECT_EQ(group.real(0x28), 2.5f);
    EXPECT_EQ(group.word(0x2C), 0x003C0014u);
    EXPECT_EQ(group.real(0x30), 3.0f) << "the mean scale";
    EXPECT_EQ(group.real(0x34), 0.0f);
    EXPECT_EQ(group.real(0x38), 7.0f);
    EXPECT_EQ(group.real(0x3C), 0.0f);
    EXPECT_EQ(group.byte(0x40), 12u);

    const auto& spray = captured(game::fn::particle_burst_from_ranges).at(0);
    EXPECT_EQ(std::vector<uint32_t>(spray.args.begin() + 1, spray.args.begin() + 8),
              (std::vector<uint32_t>{xd::spray_sprites, xd::spray_sizes, 2, 0, 0, 9, 1}));
    EXPECT_EQ(spray.word(0x00), 5u);
    EXPECT_EQ(spray.word(0x04), 3u);
    EXPECT_EQ(spray.shalf(0x1A), 30);
    EXPECT_EQ(spray.real(0x1C), 25.0f);
    EXPECT_EQ(spray.real(0x20), 15.0f);
    EXPECT_EQ(spray.real(0x24), 3.25f);
    EXPECT_EQ(spray.real(0x28), 4.75f);
    EXPECT_EQ(spray.real(0x38), 11.0f);
    EXPECT_EQ(spray.word(0x2C), 0x00460014u);
    // The spray reads its size range, 0.25 and 0.75, from game data, where the group used the
    // character's mean scale with a range of 0.
    EXPECT_EQ(spray.real(0x30), 0.25f);
    EXPECT_EQ(spray.real(0x34), 0.75f);

    // Bit 3 of the draw picks the sound; a null character makes nothing.
    draws->script_u32({7});
    call(game::type_death_explosion, character, 9u, 1u);
    // Index 1 is the second explosion; the records of the first are still in the list.
    EXPECT_EQ(captured(game::fn::sound_play_3d).at(1).u32("id"), 694u);
    neighbours.clear_calls();
    call(game::type_death_explosion, 0u, 9u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(Explosions, GroundFlashAttacksByMode) {
    make_character(20);
    vec(point, 1.0f, 2.0f, 3.0f);
    // Mode 0 is the flash without an attack. Modes 1 and 3 share one pair of values, and mode 2
    // has a pair of its own.
    const struct {
        uint8_t mode;
        bool attacks;
        uint32_t a, b;
    } rows[] = {{0, false, 0, 0}, {1, true, 0x2B, 0x2A}, {2, true, 0x42, 0x41}, {3, true, 0x2B, 0x2A}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int{row.mode});
        // Capturing again in each pass drops the records of the pass before. Without this the
        // attack count would reach 2 at mode 2, and index 0 would still be the attack of mode 1.
        capture(game::fn::area_attack_pair, 0, 0);
        capture(game::fn::sound_random_at, 0, 0);
        call(game::char_ground_flash, 0x80390000u, character, point, uint32_t{row.mode}, 77u, 9u, 1u);
        ASSERT_EQ(calls(game::fn::area_attack_pair), row.attacks ? 1u : 0u);
        if (row.attacks) {
            // The attack gets the point by address, then the owner and the subject as separate
            // words, and the 77 goes through unchanged from the call.
            EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::area_attack_pair)[0].args.begin(),
                                            captured(game::fn::area_attack_pair)[0].args.begin() + 8),
                      (std::vector<uint32_t>{point, 0, 0x80390000u, character, 0, row.a, row.b, 77}));
        }
        // The sound is handed the point as three floats by value, and it plays in mode 0 as well,
        // so it does not depend on the attack.
        EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::sound_random_at).at(0).args.begin(),
                                        captured(game::fn::sound_random_at).at(0).args.begin() + 5),
                  (std::vector<uint32_t>{0, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), 1}));
    }
    // No floor: no mark, the handler object at the point itself.
    EXPECT_EQ(calls(game::fn::splat_random_on_surface), 0u);
    // The address itself is compared: with no floor to move it to, the object is handed the
    // caller's own point.
    EXPECT_EQ(captured(game::fn::simple_object_with_payload).at(0).address("position"), point);
    EXPECT_EQ(captured(game::fn::floor_contact_from_object).at(0).address("character"), character)
        << "the subject seeds the floor";

    // With a floor: the mark first, then the object on the floor point.
    floor_at(game::fn::floor_find_cached, -5.0f);
    capture(game::fn::simple_object_with_payload, 0, 12);
    neighbours.clear_calls();
    call(game::char_ground_flash, 0x80390000u, character, point, 0u, 0u, 9u, 1u);
    // The light comes ahead of the floor work and the ring comes last. Mode 0 makes no attack, so
    // none is listed.
    EXPECT_EQ(order({game::fn::light_flash_random.address, game::fn::splat_random_on_surface.address, game::fn::simple_object_with_payload.address,
                     game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address, game::fn::sound_random_at.address,
                     game::fn::particle_ring_spawn.address}),
              (std::vector<vaddr>{game::fn::light_flash_random.address, game::fn::splat_random_on_surface.address, game::fn::simple_object_with_payload.address,
                                  game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address,
                                  game::fn::sound_random_at.address, game::fn::particle_ring_spawn.address}));
    test::expect_vec_near(floats3(captured(game::fn::simple_object_with_payload).at(0), 0), {1.0f, -5.0f, 3.0f}, 0.0f);
    // The search ends 100 below the point, at 2 - 100 = -98, where the character explosion looks
    // 200 below its centre.
    EXPECT_EQ(probes.back().lowest, -98.0f);
    ASSERT_EQ(calls(game::fn::splat_random_on_surface), 1u);
    const auto& mark = captured(game::fn::splat_random_on_surface).back();
    // No draws are scripted in this test, so the byte is known just by its lower bound of 155.
    EXPECT_GE(mark.u32("byte_10"), 155u);
    // The mark is put in group 0 although the call passed group 1, as with the splat of the
    // character explosion. The tag 9 is kept.
    EXPECT_EQ(mark.call->words({"lit", "seventh", "byte_12", "byte_13", "byte_14", "tag", "group"}),
              (std::vector<uint32_t>{0, 1, 0, 0, 0, 9, 0}));
    EXPECT_EQ(captured(game::fn::rumble_at_position).back().call->words({"minimum", "range"}), (std::vector<uint32_t>{15, 20}));

    neighbours.clear_calls();
    // Mode 2 would attack with an owner present, so an empty call list shows that the owner is
    // checked before the first effect.
    call(game::char_ground_flash, 0u, character, point, 2u, 0u, 9u, 1u);
    EXPECT_TRUE(neighbours.calls().empty()) << "owner 0: nothing at all";
}

TEST_F(Explosions, GroundFlashHandsEachEffectItsDrawnValues) {
    make_character(20);
    vec(point, 1.0f, 2.0f, 3.0f);
    floor_at(game::fn::floor_find_cached, -5.0f);
    capture(game::fn::splat_random_on_surface, 3, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::rumble_at_position, 0, 12);
    // Mark size, colour and life; the object's life; the ring's duration and size.
    draws->script_unit({0.5f, 0.25f});
    // The script is the same as for the character explosion and comes out as the same numbers:
    // 165, 596, 181, 13 and 203. The two effects draw in the same order, so a draw added to one of
    // them parts them.
    draws->script_u32({10, 700, 61, 3});
    call(game::char_ground_flash, 0x80390000u, character, point, 0u, 0u, 9u, 1u);
    EXPECT_EQ(draws->unused(), 0u);

    ASSERT_EQ(probes.size(), 1u);
    // The probe starts 100 above the point, 2 + 100 = 102, and keeps its x and z.
    test::expect_vec_near(probes[0].from, {1.0f, 102.0f, 3.0f}, 0.0f, "probe");
    const auto& mark = captured(game::fn::splat_random_on_surface).at(0);
    EXPECT_EQ(mark.arg_float(0), 266.5f);
    EXPECT_EQ(mark.u32("byte_10"), 165u);
    EXPECT_EQ(mark.address("triangle"), captured(game::fn::floor_contact_from_object).at(0).address("contact") + 4);
    EXPECT_EQ(mark.u32("lifetime"), 596u);
    EXPECT_EQ(captured(game::fn::simple_object_with_payload).at(0).u32("lifetime"), 181u);

    const auto& rumble = captured(game::fn::rumble_at_position).at(0);
    test::expect_vec_near(floats3(rumble, 0), {1.0f, 2.0f, 3.0f}, 0.0f, "rumble centre");
    EXPECT_EQ(std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 6),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), factor, 15, 20}));
    const auto& shake = captured(game::fn::view_shake_at_position).at(0);
    // The first word is compared as an address, so the shake must be handed the caller's point and
    // not a copy. The rumble above is checked by the three floats it saw.
    EXPECT_EQ(std::vector<uint32_t>(shake.args.begin(), shake.args.begin() + 7),
              (std::vector<uint32_t>{point, float_bits(506.0f), float_bits(1013.0f), factor, 5, 9, 1}));
    const auto& ring = captured(game::fn::particle_ring_spawn).at(0);
    EXPECT_EQ(std::vector<uint32_t>(ring.args.begin(), ring.args.begin() + 7),
              (std::vector<uint32_t>{point, float_bits(13.0f), xd::ring_curve_bits, float_bits(203.0f), 0, 9, 1}));
    EXPECT_EQ(captured(game::fn::burst_preset_spawn).at(0).call->words({"position", "tag", "group"}),
              (std::vector<uint32_t>{point, 9, 1}));
    EXPECT_EQ(captured(game::fn::light_flash_random).at(0).call->words({"position", "tag", "group"}),
              (std::vector<uint32_t>{point, 9, 1}));

    // A floor found without its solid bit takes no mark; the object stays at the point.
    floor_at(game::fn::floor_find_cached, -5.0f, 0x02);
    // Clearing the call list leaves the captured records alone. The mark count below is therefore
    // still 1 from the first flash, and the newest object has to be read with back().
    neighbours.clear_calls();
    call(game::char_ground_flash, 0x80390000u, character, point, 0u, 0u, 9u, 1u);
    EXPECT_EQ(calls(game::fn::splat_random_on_surface), 1u) << "only the first call's mark";
    test::expect_vec_near(floats3(captured(game::fn::simple_object_with_payload).back(), 0), {1.0f, 2.0f, 3.0f}, 0.0f,
                          "object at the point");
}

TEST_F(Explosions, SmallAndBreakUpBurstsAreGolden) {
    // Each planted value differs, so a swapped field shows: size goes to 0x30 and 0x34, gravity to
    // 0x24 and 0x28, and spin to 0x38 of the burst's descriptor.
    write_f32(xd::wrap_size_min, 0.5f);
    write_f32(xd::wrap_size_range, 0.25f);
    write_f32(xd::wrap_gravity, -1.5f);
    write_f32(xd::wrap_gravity_range, 0.75f);
    write_f32(xd::wrap_spin, 3.0f);
    vec(point, 1.0f, 2.0f, 3.0f);
    call(game::particle_burst_wrap, point, 9u, 1u);
    const auto& wrap = captured(game::fn::particle_burst_from_ranges).at(0);
    EXPECT_EQ(std::vector<uint32_t>(wrap.args.begin() + 1, wrap.args.begin() + 8),
              (std::vector<uint32_t>{xd::wrap_sprite, xd::wrap_size, 1, 0, 1, 9, 1}));
    EXPECT_EQ(wrap.word(0x00), 8u);
    EXPECT_EQ(wrap.word(0x04), 4u);
    test::expect_vec_near(floats3(wrap, 0x08), {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ(wrap.shalf(0x1A), 93);
    EXPECT_EQ(wrap.real(0x1C), 8.0f);
    EXPECT_EQ(wrap.real(0x20), 4.0f);
    EXPECT_EQ(wrap.word(0x2C), 0x0014000Au);
    EXPECT_EQ(wrap.word(0x14), 0x000000FFu) << "yaw 0, range 255";
    EXPECT_EQ(wrap.shalf(0x18), -64);
    EXPECT_EQ(wrap.real(0x24), -1.5f);
    EXPECT_EQ(wrap.real(0x28), 0.75f);
    EXPECT_EQ(wrap.real(0x30), 0.5f);
    EXPECT_EQ(wrap.real(0x34), 0.25f);
    EXPECT_EQ(wrap.real(0x38), 3.0f);

    // One size value is planted for the break-up burst, and 2 must appear twice: as the minimum at
    // 0x30 and as the range at 0x34.
    write_f32(xd::breakup_size_min, 2.0f);
    write_f32(xd::breakup_gravity, -6.5f);
    write_f32(xd::breakup_gravity_range, 1.25f);
    write_f32(xd::breakup_spin, 4.5f);
    make_character(30);
    capture(game::fn::simple_object_with_payload, 0, 12);
    // This one word sets the marker's life: a draw of 200 gives 700.
    draws->script_u32({200});
    neighbours.clear_calls();
    call(game::char_breakup_burst, character, 9u, 1u);
    const auto& marker = captured(game::fn::simple_object_with_payload).at(0);
    test::expect_vec_near(floats3(marker, 0), {100.0f, 50.0f, -200.0f}, 0.0f);
    EXPECT_EQ(marker.u32("lifetime"), 700u);
    // Index 1, since the wrap burst at the top of the test used the same service and is still at
    // index 0.
    const auto& burst = captured(game::fn::particle_burst_from_ranges).at(1);
    EXPECT_EQ(std::vector<uint32_t>(burst.args.begin() + 1, burst.args.begin() + 8),
              (std::vector<uint32_t>{xd::breakup_sprite, xd::breakup_size, 1, float_bits(40.0f), 0, 9, 1}));
    EXPECT_EQ(burst.word(0x00), 15u);
    EXPECT_EQ(burst.word(0x04), 8u);
    // The burst starts 30 above the marker, at 50 + 30 = 80, with the same x and z.
    test::expect_vec_near(floats3(burst, 0x08), {100.0f, 80.0f, -200.0f}, 0.0f);
    EXPECT_EQ(burst.shalf(0x1A), 41);
    EXPECT_EQ(burst.word(0x2C), 0x00270014u);
    EXPECT_EQ(burst.word(0x14), 0x000000FFu) << "yaw 0, range 255";
    EXPECT_EQ(burst.shalf(0x18), -64);
    EXPECT_EQ((std::vector<float>{burst.real(0x1C), burst.real(0x20), burst.real(0x24), burst.real(0x28), burst.real(0x38)}),
              (std::vector<float>{8.0f, 10.0f, -6.5f, 1.25f, 4.5f})) << "speed, gravity and spin";
    EXPECT_EQ(burst.real(0x30), 2.0f);
    EXPECT_EQ(burst.real(0x34), 2.0f);
    // The fifth word is 0 here, where the character explosion passes 1; the other words after the
    // character are the same.
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::char_debris_effects).at(0).args.begin(),
                                    captured(game::fn::char_debris_effects).at(0).args.begin() + 8),
              (std::vector<uint32_t>{character, 1, 1, 1, 0, 0, 9, 1}));
    EXPECT_EQ(order({game::fn::simple_object_with_payload.address, game::fn::particle_burst_from_ranges.address, game::fn::char_debris_effects.address}),
              (std::vector<vaddr>{game::fn::simple_object_with_payload.address, game::fn::particle_burst_from_ranges.address,
                                  game::fn::char_debris_effects.address}));
}

TEST_F(Explosions, BreakEffectsAtJointFive) {
    // Every effect here starts from a joint's place in the world, so a character without matrices
    // has to be turned away before the first of them.
    make_character(30, false);
    call(game::char_break_effects, character, 0u, 9u, 1u);
    EXPECT_TRUE(neighbours.calls().empty()) << "without joint matrices nothing, not even the flash";

    make_character(30);
    // The fake puts the joint at (1, 2, 3), and the debris, the glow and the flash must all be
    // found there. A step that used the character's own position would stand out.
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++)
            game::write_f32(r, neighbours.last(game::fn::joint_point_to_world).address("out") + 4 * k, 1.0f + k);
    });
    capture(game::fn::flash_burst_spawn, 0, 12);
    // The answer has to be a real object, because the glow's five floats are written into it from
    // 0xA8 on and read back from there at the end.
    capture_answers(game::fn::effect_from_template, 0, 112, {object});
    write_f32(xd::break_glow_float, 0.125f);
    write_f32(xd::break_second_flag, 0.5f);
    // In list order the six words get 1.25, 2.5, 3.75, 5, 6.25 and 7.5. The first four must turn
    // up in the debris burst, and the gravity pair, 6.25 and 7.5, in the directed burst.
    const vaddr data[6] = {xd::break_chunk_float, xd::break_size_min, xd::break_size_range,
                           xd::break_speed_range, xd::break_gravity, xd::break_gravity_range};
    for (uint32_t i = 0; i < 6; i++) write_f32(data[i], 1.25f * (i + 1));
    // r1 = 0.9 makes v = 12.7, where s / (v x v) and s / v / v come apart.
    draws->script_unit({0.9f, 0.5f});
    draws->script_u32({1, 0});
    call(game::char_break_effects, character, 2u, 9u, 1u);

    const test::DeclaredCall joint = neighbours.calls_to(game::fn::joint_point_to_world).at(0);
    // The call asks for point 2, and a point takes 12 bytes, so its offset is 24. The matrix is
    // joint 5's: 5 x 64 bytes = 0x140.
    EXPECT_EQ(joint.address("offset"), xd::break_points + 24);
    EXPECT_EQ(joint.address("matrix"), joints + 0x140);
    const auto& debris = captured(game::fn::debris_burst_from_ranges).at(0);
    test::expect_vec_near(floats3(debris, 0), {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ((std::vector<float>{debris.real(0x0C), debris.real(0x10), debris.real(0x14), debris.real(0x18),
                                  debris.real(0x1C), debris.real(0x20), debris.real(0x38)}),
              (std::vector<float>{4.0f, 1.25f, 2.5f, 3.75f, 12.0f, 5.0f, 1.0f}));
    EXPECT_EQ(debris.word(0x24), 0x00090006u);
    EXPECT_EQ(debris.word(0x2C), 0x001E0032u);
    EXPECT_EQ(debris.byte(0x34), 1u);
    EXPECT_EQ(debris.word(0x3C), 0x0010000Fu);
    // The debris burst gets the contact record from its start, unlike the splat of the explosions,
    // which gets the address 4 bytes in.
    EXPECT_EQ(debris.address("collision"), captured(game::fn::floor_contact_from_object).at(0).address("contact"));
    const auto& pieces = captured(game::fn::effect_burst_directed).at(0);
    EXPECT_EQ(pieces.word(0x0C), 0x00070006u);
    EXPECT_EQ((std::vector<float>{pieces.real(0x10), pieces.real(0x14), pieces.real(0x1C), pieces.real(0x20),
                                  pieces.real(0x28), pieces.real(0x2C), pieces.real(0x34), pieces.real(0x3C)}),
              (std::vector<float>{8.0f, 10.0f, 6.25f, 7.5f, 123.0f, 104.0f, 1.0f, 0.5f}));
    EXPECT_EQ((std::vector<uint32_t>{pieces.word(0x18), pieces.byte(0x24), pieces.byte(0x25), pieces.byte(0x30),
                                     pieces.byte(0x31), pieces.byte(0x38)}),
              (std::vector<uint32_t>{0x0023000Bu, 100, 100, 1, 1, 1}));

    const auto& glow = captured(game::fn::effect_from_template).at(0);
    // The 20 is the size of the tail, five floats of 4 bytes.
    EXPECT_EQ(std::vector<uint32_t>(glow.args.begin() + 1, glow.args.begin() + 6), (std::vector<uint32_t>{1, 0, 20, 9, 1}));
    EXPECT_EQ(glow.word(0x00), 0x00200005u);
    EXPECT_EQ(glow.half(0x08), 0x4403u);
    EXPECT_EQ(glow.half(0x0A), 300u);
    EXPECT_EQ(glow.word(0x14), 0xFFFFFFFFu);
    EXPECT_EQ(glow.word(0x18), 0xDCDCFF96u) << "alpha is the truncated size 150";
    EXPECT_EQ(glow.word(0x1C) >> 16, 0xFF79u);
    test::expect_vec_near(floats3(glow, 0x30), {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ(glow.word(0x58), 0x0004C080u);
    EXPECT_EQ(glow.word(0x60), 0x060627FFu);
    EXPECT_EQ(glow.word(0x64), 0xFF00FF00u);
    // v is 12.7, and with a size of 150 the last tail value is 150 / 161.29, about 0.93. The
    // comparison is exact, so the code must divide once by v x v; dividing by v twice rounds
    // differently and would fail here.
    const float v = 10.0f + 3.0f * 0.9f;
    const float tail[] = {0.0f, v, 0.125f, 150.0f, 150.0f / (v * v)};
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_f32(object + 0xA8 + 4 * i), tail[i]) << i;
    // Guards the choice of 0.9. With a fraction for which both groupings round to the same float,
    // the loop above would pass for either one.
    EXPECT_NE(tail[4], 150.0f / v / v) << "the fixture tells the two groupings apart";
    test::expect_vec_near(floats3(captured(game::fn::flash_burst_spawn).at(0), 0), {1.0f, 2.0f, 3.0f}, 0.0f);
}

} // namespace
