// Footprints of heavy characters and the block's other ground impacts on
// the ground-impact fixture (ground_impact_fixture.h).
#include <algorithm>
#include <string>
#include <tuple>

#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/block1/burst_set_piece.h"
#include "game/behaviours/block1/ground_impacts.h"
#include "game/behaviours/block1/script_entity_burst.h"
#include "game/behaviours/block2/composite_spawn_burst.h"
#include "game/behaviours/block2/death_explosion.h"
#include "game/behaviours/block2/floor_splat_death.h"
#include "game/behaviours/block2/footprints.h"
#include "game/behaviours/block2/ground_ring_pieces.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/block2/shot_impacts.h"
#include "game/behaviours/block2/spawn_sprite_quads.h"
#include "game/behaviours/block2/stomp_bursts.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/emitters/effect_queue.h"
#include "game/framework/room_data.h"
#include "game/lights/light_controllers.h"
#include "game/lights/quad_effects.h"
#include "game/menus/flash_overlays.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/splash_emitters.h"
#include "game/spray_effects/spray_debris.h"
#include "game/sprite_particles/model_pieces.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/sprite_particles/particle_emitters.h"
#include "game/type_effects/joint_effects.h"
#include "game/type_effects/ranged_sprays.h"
#include "ground_impact_fixture.h"
#include "support/library_copies.h"

namespace {

namespace pa = game::footprint_at;
namespace pd = game::footprint_data;
using game::vaddr;


// Steps on alternate feet feed one list that holds 12 prints, so the thirteenth push releases the
// print that went in first. The test then ages that print by hand, writing its life and calling
// the sprite's update, to pin the fade separately from the list.
TEST_F(GroundImpacts, ThirteenStepsLeaveTwelvePrintsTheOldestFading) {
    for (int i = 0; i < 13; i++) step(1 + i % 2);
    ASSERT_EQ(prints_.size(), 13u);
    EXPECT_EQ(read_u32(read_u32(pd::footprint_list) + game::effect_queue::count), 12u);
    // Bit 0 of the word at +0x58 marks a released print, and the release also raises the life at
    // +0x1C from the 2 set by the template to 32. The other twelve must keep both values, or they
    // would start to run out while still on the list.
    for (size_t i = 0; i < prints_.size(); i++) {
        const vaddr p = prints_[i].at;
        EXPECT_EQ(read_u32(p + 0x58) & 1, i == 0 ? 1u : 0u) << i;
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + 0x1C)), i == 0 ? 32 : 2) << i;
    }
    // Only the list's node of the released print goes; no print is destroyed.
    for (const auto& d : captured(game::fn::object_destroy)) {
        // The list destroys its own node through the same object_destroy, so a count of calls
        // would prove nothing here. The check compares addresses instead: a released print must
        // stay alive for its fade.
        for (const Print& p : prints_) EXPECT_NE(d.address("object"), p.at);
    }
    // The fade over the released print's 32 ticks: 8 x life, never raised.
    const vaddr p = prints_[0].at;
    // 160 is 8 x 20, which puts the edge of the fade at a life of 20: there the limit equals the
    // alpha, and one tick later it falls to 8 x 19 = 152.
    write_u8(p + 0x5C, 160);
    write_u32(pa::frame_ticks, 1);
    // The alpha becomes the smaller of its present value and 8 x life. A life of 31 would allow
    // 248 but leaves 160, 10 gives 80, and 0 ends at nothing. The lives run downwards because the
    // alpha carries over from row to row.
    const std::pair<int16_t, uint8_t> fade[] = {{31, 160}, {20, 160}, {19, 152}, {10, 80}, {0, 0}};
    for (auto [life, alpha] : fade) {
        write_u16(p + 0x1C, static_cast<uint16_t>(life));
        EXPECT_EQ(call(game::footprint_sprite_update, p), 1u);
        EXPECT_EQ(read_u8(p + 0x5C), alpha) << life;
    }
    // Not yet released: no fade however low the life.
    write_u16(prints_[1].at + 0x1C, 1);
    // With a life of 1 the fade would cut the alpha to 8, so an unchanged template alpha shows
    // that the release flag is what starts the fade, not the life.
    call(game::footprint_sprite_update, prints_[1].at);
    EXPECT_EQ(read_u8(prints_[1].at + 0x5C), prints_[1].tmpl[0x44]);
}

// Drives one step per foot value and reads the results from the recorded print: the sprite set
// from the template, the x of the joint used, and the turn from the seventh argument.
TEST_F(GroundImpacts, FeetPickSetsJointsAndTurns) {
    struct Case {
        uint32_t foot;
        uint16_t set;
        float x;
        uint32_t angle;
    } const cases[] = {{1, 76, 40.0f, 72}, {2, 75, 47.0f, 56}, {0x101, 75, 40.0f, 56}};
    // The value 0x101 gets foot 1's x of 40 but foot 2's set 75 and turn 56. The joint choice and
    // the set choice therefore read the argument differently, and masking it once for both would
    // change the third row.
    for (const Case& k : cases) {
        // The fixture adds prints to the same vector, so it is emptied to make index 0 this row's
        // print.
        prints_.clear();
        step(k.foot);
        ASSERT_EQ(prints_.size(), 1u) << k.foot;
        EXPECT_EQ(prints_[0].tmpl.at(0x00), k.set) << "the sprite set is the template's first byte";
        EXPECT_EQ(prints_[0].tmpl.at(0x01), 0u) << "the behaviour kind is not set";
        EXPECT_EQ(prints_[0].real(0x1C), k.x);
        EXPECT_EQ(prints_[0].args[6], k.angle);
    }
}

// Goes through five steps that must be refused, with one total at the end. The first two use foot
// values that name no foot, the next two put the floor just outside the search range around the
// foot joint at 1040, and the last removes the joints.
TEST_F(GroundImpacts, NoJointsFootOrFloorMakesNothing) {
    step(0);
    step(3);
    floor_ = 1040.0f - 501.0f;  // below the 500 searched
    step(1);
    floor_ = 1141.0f;           // above the 100 searched from
    step(1);
    floor_ = 700.0f;
    // The floor is back at a usable 700 before the joints pointer at +0x1D4 is cleared, so the
    // missing joints are the one reason left for this step to make nothing.
    write_u32(c_ + 0x1D4, 0);
    step(1);
    EXPECT_EQ(effects(), 0u);
}

// Scripts the random draws so that the print's template, its vertex colours, the shake, the rumble
// and both rings have fixed values. The order of the scripted numbers matters: a draw added or
// moved in the step shifts the values that come after it.
TEST_F(GroundImpacts, PrintTemplateShakeAndRings) {
    draws->script_u32({30, 2, 7, 9});
    draws->script_unit({0.5f, 0.5f, 0.0f, 1.0f});
    step(1);
    ASSERT_EQ(prints_.size(), 1u);
    const Print& p = prints_[0];
    EXPECT_EQ(p.half(0x02), 0x2603);
    EXPECT_EQ(p.half(0x04), 2);
    EXPECT_EQ(p.word(0x08), 0u);
    EXPECT_EQ(p.word(0x10), 0xFFFFFFFFu);
    // With a draw of 0.5 the size is (25 + 37) x 0.5 = 31, and width and height share it because
    // the print is square.
    const float size = (0.5f * 50.0f + 37.0f) * 0.5f;
    EXPECT_EQ(p.real(0x14), size);
    EXPECT_EQ(p.real(0x18), size);
    EXPECT_EQ(p.real(0x20), 710.0f);  // the floor + 10
    EXPECT_EQ(p.real(0x24), -40.0f);
    EXPECT_EQ(p.real(0x28), 0.0f);
    EXPECT_EQ(p.real(0x3C), 1.0f);
    EXPECT_EQ(p.word(0x40), 0x401C0000u);
    // The top byte is the alpha, 160 plus the drawn 30, which is 190. The fade later works on this
    // value once it has been copied into the sprite.
    EXPECT_EQ(p.word(0x44), (uint32_t{160 + 30} << 24) | 0x00FF0006u);
    for (uint32_t i = 0x48; i < game::sprite_template::size; i++) EXPECT_EQ(p.tmpl[i], 0u) << "the last 16 bytes, +" << i;
    // Tint at z -40: 255 - (83, 113, 173) x 0.4, truncated.
    // Four corners of halfwords {r, g, b, 255, 0}, as the quad reads them.
    const uint8_t corner[] = {0, 221, 0, 209, 0, 185, 0, 255, 0, 0};
    // A corner takes ten bytes, five big-endian halfwords, so the index modulo 10 repeats the
    // pattern over four corners and the high bytes are 0. Red, for example, is 255 - 83 x 0.4 =
    // 221.8, cut to 221; rounding would give 222.
    for (uint32_t i = 0; i < 40; i++) EXPECT_EQ(p.colours[i], corner[i % 10]) << i;
    EXPECT_EQ((std::vector<uint32_t>{p.args[2], p.args[3], p.args[4], p.args[5]}), (std::vector<uint32_t>{0, 23, 0, 0}));
    EXPECT_EQ(p.args[7], game::float_bits(500.0f));
    EXPECT_EQ((std::vector<uint32_t>(p.args.begin() + 11, p.args.end())), (std::vector<uint32_t>{1, 8, 255, 0}));
    EXPECT_EQ(static_cast<int16_t>(read_u16(p.at + 0x128)), 9);
    // The growth rate at +0x12C follows from the print's size: 45 x 31 x 0.1 = 139.5 per unit of
    // frame time. It works together with the countdown of 9 at +0x128, which decides how long the
    // print spreads.
    EXPECT_FLOAT_EQ(read_f32(p.at + 0x12C), 45.0f * size * 0.1f);

    ASSERT_EQ(calls(game::fn::camera_shake_start), 1u);
    // Camera records lie 2464 bytes apart, so this address is the record with index 2, not the
    // first one.
    EXPECT_EQ(captured(game::fn::camera_shake_start)[0].address("camera"), camera0 + 2 * 2464);
    EXPECT_EQ(captured(game::fn::camera_shake_start)[0].u32("preset"), 7u);
    const auto& rumble = captured(game::fn::rumble_at_position).at(0);
    EXPECT_EQ(rumble.arg_float(1), 1502.0f);
    // The slope is compared by its bits, so a constant that is off in the last binary place fails
    // even where a printed decimal would look the same.
    EXPECT_EQ(game::float_bits(rumble.f32("slope")), 0x39AEC33Eu);
    EXPECT_EQ(rumble.u32("minimum"), 12u);
    EXPECT_EQ(rumble.u32("range"), 15u);

    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 2u);
    // Both rings at the foot joint's height, not the floor's.
    EXPECT_EQ(rings[0].arg_float(1), 1040.0f);
    EXPECT_EQ(rings[0].arg_float(3), 80.0f);
    EXPECT_EQ((std::vector<uint32_t>{rings[0].u32("count"), rings[0].u32("kind"), rings[0].u32("callback_word_b")}),
              (std::vector<uint32_t>{17, 14, 0}));
    for (const auto& ring : rings) {
        EXPECT_EQ(ring.words({"angle_a", "angle_b", "callback_byte"}), (std::vector<uint32_t>{0, 255, 255})) << "whole rings";
    }
    EXPECT_EQ(rings[1].arg_float(1), 1040.0f);
    EXPECT_EQ(rings[1].arg_float(3), 129.0f);
    EXPECT_EQ(rings[1].u32("count"), 14u);
    EXPECT_EQ(rings[1].u32("kind"), 15u);
    // The second ring carries the print's tint as three plain bytes, the same 221, 209, 185 that
    // fill the print's corners as halfwords. Both must come from one calculation, or dust and
    // print would differ in colour.
    EXPECT_EQ(rings[1].record, (std::vector<uint8_t>{221, 209, 185}));
    // Both at the print's x and z, with no callback words but the kind's.
    for (const auto& ring : rings) {
        EXPECT_EQ(ring.f32("x"), p.real(0x1C));
        EXPECT_EQ(ring.f32("z"), -40.0f);
        EXPECT_EQ(ring.f32("callback_float"), 0.0f);
        EXPECT_EQ(ring.u32("callback_word"), 0u);
    }
}

// Clearing the list pointer makes the push fail after the print has been created. The step must
// then destroy the new print itself, as no list would later release it.
TEST_F(GroundImpacts, PrintTheListCannotHoldIsDestroyed) {
    write_u32(pd::footprint_list, 0);
    step(2);
    ASSERT_EQ(prints_.size(), 1u);
    ASSERT_EQ(calls(game::fn::object_destroy), 1u);
    EXPECT_EQ(captured(game::fn::object_destroy)[0].address("object"), prints_[0].at);
    // The rings do not depend on the list, so both still appear when the print is dropped.
    EXPECT_EQ(calls(game::fn::ring_spawn_callback), 2u);
}

// Checks the growth at the start of a print's life: the rate at +0x12C times the frame time is
// added to the width at +0x2C and the height at +0x30 while the countdown at +0x128 is running.
TEST_F(GroundImpacts, PrintSpreadsWhileItsCountdownRuns) {
    const vaddr p = prints_at;
    write_u16(p + 0x128, 2);
    write_f32(p + 0x12C, 10.0f);
    write_f32(p + 0x2C, 4.0f);
    write_f32(p + 0x30, 6.0f);
    write_u32(pa::frame_ticks, 1);
    write_f32(pa::frame_time, 0.5f);
    call(game::footprint_sprite_update, p);
    call(game::footprint_sprite_update, p);
    // Two updates add a single growth step of 10 x 0.5 = 5, so 4 becomes 9 and not 14. The
    // countdown going from 2 to 1 still spreads the print, while going from 1 to 0 does not, as
    // happens when it is lowered before it is tested.
    EXPECT_EQ(read_f32(p + 0x2C), 9.0f);
    EXPECT_EQ(read_f32(p + 0x30), 11.0f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(p + 0x128)), 0);
}

TEST_F(GroundImpacts, DecalFadeAndConstantHandler) {
    const vaddr d = prints_at;
    // Each row gives life, starting alpha and expected alpha, where the result is the smaller of
    // the alpha and 8 x life. At a life of 20 an alpha of 200 is cut to 160 but 100 stays, so the
    // fade can lower the alpha and cannot raise it.
    const std::tuple<int16_t, uint8_t, uint8_t> cases[] = {{32, 200, 200}, {31, 200, 200}, {20, 200, 160},
                                                           {20, 100, 100}, {10, 200, 80},   {10, 50, 50}};
    // The two routines must give the same results, so they share one table. Life and alpha are
    // rewritten before every call because the routine changes the alpha in place.
    for (auto fade : {game::decal_fade_last_ticks, game::decal_fade_last_ticks_b}) {
        for (auto [life, alpha, want] : cases) {
            write_u16(d + 0x1C, static_cast<uint16_t>(life));
            write_u8(d + 0x28, alpha);
            EXPECT_EQ(call(fade, d), 1u);
            EXPECT_EQ(read_u8(d + 0x28), want) << life;
        }
    }
    EXPECT_EQ(call(game::const_handler_11, 5u, 6u), 11u);
}


// Follows a death over a floor the search accepts. The splat goes on the triangle found, while the
// marker object and the ring of pieces take their height from that floor and not from the height
// stored in the character.
TEST_F(GroundImpacts, FloorSplatDeathMarkMarkerAndRing) {
    capture(game::fn::splat_random_on_surface, 3, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::ring_effect_burst, 0, 108);
    // These data floats get four different values so that each can be recognised in the ring's
    // block: -1.5 at +0x2C, 2 at +0x54, 3 at +0x58 and 0.25 at +0x68. Two addresses read in the
    // wrong order would show at once.
    write_f32(game::floor_splat_data::piece_resize, -1.5f);
    write_f32(game::floor_splat_data::piece_rise, 2.0f);
    write_f32(game::floor_splat_data::piece_rise + 4, 3.0f);
    write_f32(game::floor_splat_data::piece_tail, 0.25f);
    // The stored floor of 20 centres the search, which therefore accepts heights from 120 down to
    // -180. The -150 used here is inside that range and far enough from 20 to show which height a
    // piece used.
    write_f32(c_ + 0x180, 20.0f);
    floor_ = -150.0f;  // within 100 above and 200 below the stored floor
    draws->script_u32({96, 250, 61});
    draws->script_unit({1.0f});
    call(game::type_death_floor_splat, c_);
    ASSERT_EQ(calls(game::fn::splat_random_on_surface), 1u);
    const auto& m = captured(game::fn::splat_random_on_surface)[0];
    EXPECT_EQ(m.arg_float(0), 249.0f);
    EXPECT_EQ(m.f12, 249.0f) << "the splat reads its size from f12";
    EXPECT_EQ(m.words({"byte_10", "tag"}), (std::vector<uint32_t>{180, 255})) << "170 + 96 % 86, untagged";
    EXPECT_EQ(read_u16(m.address("triangle")), 1);  // the contact's triangle
    EXPECT_EQ(m.real(0), 100.0f);
    EXPECT_EQ(m.real(4), -150.0f);
    EXPECT_EQ(m.u32("lifetime"), 750u);
    EXPECT_EQ((std::vector<uint32_t>(m.args.begin() + 5, m.args.begin() + 12)), (std::vector<uint32_t>{0, 1, 0, 0, 0, 255, 0}));
    const auto& o = captured(game::fn::simple_object_with_payload).at(0);
    EXPECT_EQ(o.real(4), -150.0f);
    EXPECT_EQ((std::vector<uint32_t>{o.u32("lifetime"), o.u32("tag"), o.u32("group")}),
              (std::vector<uint32_t>{181, 0xFF, 1}));
    const auto& r = captured(game::fn::ring_effect_burst).at(0);
    EXPECT_EQ((std::vector<uint32_t>{r.u32("template_byte"), r.u32("tag"), r.u32("group")}),
              (std::vector<uint32_t>{0xFF, 0xFF, 1}));
    // The ring: 26 + 0..7 pieces, pitch -16 + 0..20, from 35 above the mark.
    EXPECT_EQ(r.shalf(0x00), 26);
    EXPECT_EQ(r.shalf(0x02), 7);
    EXPECT_EQ(r.byte(0x04), 108);
    EXPECT_EQ(r.byte(0x05), 0);
    EXPECT_EQ(r.half(0x06), 0x5103);
    EXPECT_EQ(r.word(0x08), 0x00200005u);
    EXPECT_EQ(r.word(0x10), 0x001E000Au);
    EXPECT_EQ(r.word(0x1C), 0xB9C7C4FFu);
    EXPECT_EQ(r.word(0x20), 0x95917E64u);
    EXPECT_EQ(r.word(0x24), 0x9BFF001Eu);
    EXPECT_EQ(r.word(0x28), 0x0008001Eu);
    EXPECT_EQ(r.real(0x2C), -1.5f);
    EXPECT_EQ(r.real(0x30), 150.0f);
    EXPECT_EQ(r.real(0x34), 298.0f);
    // The ring's height is the found floor of -150 plus 35. The next test sees the same 35 added
    // to the stored floor when no floor is usable.
    EXPECT_EQ(r.real(0x3C), -115.0f);
    EXPECT_EQ(r.shalf(0x44), 0);
    EXPECT_EQ(r.shalf(0x46), -16);
    EXPECT_EQ(r.shalf(0x48), 255);
    EXPECT_EQ(r.shalf(0x4A), 20);
    EXPECT_EQ(r.real(0x4C), 18.0f);
    EXPECT_EQ(r.real(0x54), 2.0f);
    EXPECT_EQ(r.real(0x58), 3.0f);
    EXPECT_EQ(r.word(0x5C), 0x00840E07u);
    EXPECT_EQ(r.word(0x60), 0x10FF0806u);
    EXPECT_EQ(r.word(0x64), 0x01000000u);
    EXPECT_EQ(r.real(0x68), 0.25f);
}

TEST_F(GroundImpacts, FloorSplatWithoutAUsableFloorKeepsMarkerAndRing) {
    capture(game::fn::splat_random_on_surface, 3, 12);
    capture(game::fn::simple_object_with_payload, 0, 12);
    capture(game::fn::ring_effect_burst, 0, 108);
    write_f32(c_ + 0x180, 20.0f);
    // The first pair has a height in range but contact flags of 2, which do not qualify. The
    // second has the accepted flags of 1 but lies at -181, one unit below the limit of 20 - 200.
    // Both must skip the splat.
    for (auto [floor, flags] : {std::pair{-150.0f, uint8_t{2}}, {-181.0f, uint8_t{1}}}) {
        floor_ = floor;
        contact_flags_ = flags;
        call(game::type_death_floor_splat, c_);
    }
    EXPECT_EQ(calls(game::fn::splat_random_on_surface), 0u);
    ASSERT_EQ(calls(game::fn::simple_object_with_payload), 2u);
    // Without a usable floor the height falls back to the stored 20, so the marker stands at 20
    // and the ring at 20 + 35 = 55. These pieces appear for both pairs.
    for (const auto& o : captured(game::fn::simple_object_with_payload)) EXPECT_EQ(o.real(4), 20.0f);
    for (const auto& r : captured(game::fn::ring_effect_burst)) EXPECT_EQ(r.real(0x3C), 55.0f);
}

namespace gd = game::ground_impact_data;

// The heavy-step fixture: camera 1 looks along yaw 30 (A = 30 with the
// scale 1), the real four-entry footprint list with a recording release.
struct HeavySteps {
    // The first address stands for a release routine that records what it is handed. The second is
    // the base from which made-up decals are numbered, so a decal can be told apart by its address
    // alone.
    static constexpr vaddr released_fake = 0x15FF0300, decals_at = 0x803A0000;
};

// Runs one accepted step of foot 0 and checks its pieces in turn: the shake, the flash, the two
// rings and the footprint decal. The flash and rings are placed by the character's floor height,
// the decal by the floor that the search finds.
TEST_F(GroundImpacts, HeavyStepFlashRingsAndFootprint) {
    capture(game::fn::player_entity_shake_rumble, 0, 0);
    capture(game::fn::decal_on_surface_at, 0, 0x28, HeavySteps::decals_at);
    write_u32(gd::camera_records, camera0);
    write_u32(gd::current_view_index, 1);
    // The field at +0x380 of the second camera record is the view's yaw. Times the scale of 1.5 it
    // gives A = 30, and the first ring spans A + 60 = 90 down to A - 60 = -30, so the fan turns
    // with the view.
    write_f32(camera0 + 2464 + 0x380, 20.0f);
    write_f32(gd::step_yaw_scale, 1.5f);  // A = 30
    floor_ = 0.0f;                       // joint 17 stands at 1017; the floor height 10 is used
    draws->script_unit({0.5f, 0.25f, 1.0f});
    draws->script_u32({3, 1000, 0x1AB, 1, 3, 2});
    call(game::char_ground_impact, c_, 0u, 0x42u);
    const auto& shake = captured(game::fn::player_entity_shake_rumble);
    ASSERT_EQ(shake.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{shake[0].u32("preset"), shake[0].u32("entity_id")}),
              (std::vector<uint32_t>{5, 0x4022}));
    const auto& flash = captured(game::fn::effect_class4_create).at(0);
    // The flash takes the x and z of joint 17, which are 17 and -17, but its y of 16 lies close to
    // the floor height 10 and not at the joint's 1017.
    EXPECT_EQ((std::vector<uint32_t>(flash.args.begin(), flash.args.begin() + 9)),
              (std::vector<uint32_t>{0xFFFFFFFFu, 17, 16, static_cast<uint32_t>(-17), 25, 18, 0, 0x42, 1}));
    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].arg_float(1), 10.0f);
    // The radius is 0.5 x 50 + 40 = 65 from the first unit draw, and the count of 33 in the words
    // below is 30 plus the drawn 3.
    EXPECT_EQ(rings[0].arg_float(3), 65.0f);
    EXPECT_EQ((std::vector<uint32_t>(rings[0].args.begin() + 4, rings[0].args.begin() + 12)),
              (std::vector<uint32_t>{90, static_cast<uint32_t>(-30), 33, 5, 0, 0, 0, 0x42}));
    EXPECT_EQ(rings[1].arg_float(3), 100.0f);
    EXPECT_EQ((std::vector<uint32_t>{rings[1].u32("count"), rings[1].u32("kind")}), (std::vector<uint32_t>{8, 6}));
    const auto& decal = captured(game::fn::decal_on_surface_at).at(0);
    EXPECT_EQ(decal.word(0x00), 0x7340u);
    EXPECT_EQ(decal.shalf(0x04), 300);
    EXPECT_EQ(decal.byte(0x06), 42);
    EXPECT_EQ(decal.word(0x0C), 3000u);
    EXPECT_EQ(decal.word(0x10), 0xFFFF0000u);
    EXPECT_EQ(decal.word(0x14), 0x00FF000Du);
    EXPECT_EQ(decal.word(0x18), 0x00170002u);
    EXPECT_EQ(decal.word(0x20), 0xFF000000u);
    EXPECT_EQ(decal.arg_float(5), 0.0f);  // the floor found
    EXPECT_EQ(decal.arg_float(7), 250.0f);
    // The draw 0x1AB arrives as 0xAB, so just its low byte is passed on. The caller's tag 0x42
    // follows a little later in the list, as it does for the flash and the first ring.
    EXPECT_EQ((std::vector<uint32_t>(decal.args.begin() + 9, decal.args.begin() + 14)),
              (std::vector<uint32_t>{0xAB, 2 + 1, 4, 0x42, 0}));
}

// First collects the calls that must do nothing, checked by one sum over three spawners, and then
// the partial case in which the floor is missing but the step itself counts.
TEST_F(GroundImpacts, HeavyStepRefusalsAndNoFloor) {
    capture(game::fn::player_entity_shake_rumble, 0, 0);
    capture(game::fn::decal_on_surface_at, 0, 0x28, HeavySteps::decals_at);
    floor_ = 0.0f;
    call(game::char_ground_impact, 0u, 0u, 255u);
    // Foot values 0 and 1 are the ones a step accepts, so 2 is refused although the character is
    // fine.
    call(game::char_ground_impact, c_, 2u, 255u);
    // The step also looks at the character's first word: 8 and 0 both stop it, while the 3 set
    // further down lets it through.
    write_u32(c_, 8);
    call(game::char_ground_impact, c_, 0u, 255u);
    write_u32(c_, 0);
    call(game::char_ground_impact, c_, 0u, 255u);
    // The first word moves off the refused 0 before the joints are cleared, so this call does not
    // repeat the refusal just checked.
    write_u32(c_, 2);
    write_u32(c_ + 0x1D4, 0);
    call(game::char_ground_impact, c_, 1u, 255u);
    EXPECT_EQ(calls(game::fn::player_entity_shake_rumble) + calls(game::fn::effect_class4_create) +
                  calls(game::fn::ring_spawn_callback),
              0u);
    // No floor within 100: the flash and both rings, no footprint.
    make_character(3);
    // The search starts from the character's floor height of 10 and goes 100 down, to -90. A floor
    // at -91 is one unit too low, which costs the step its decal and nothing else.
    floor_ = -91.0f;
    call(game::char_ground_impact, c_, 1u, 255u);
    EXPECT_EQ(calls(game::fn::effect_class4_create), 1u);
    EXPECT_EQ(calls(game::fn::ring_spawn_callback), 2u);
    EXPECT_EQ(calls(game::fn::decal_on_surface_at), 0u);
    EXPECT_EQ(captured(game::fn::effect_class4_create)[0].u32("x"), 26u);  // joint 26 for foot 1
}

// Uses a real list and two fakes to follow who disposes of a decal. A full list releases its
// oldest entry through the table; a missing list sends the new decal there straight away; with no
// routine in the table the step destroys the decal itself.
TEST_F(GroundImpacts, FifthFootprintReleasesTheFirstOnce) {
    capture(game::fn::player_entity_shake_rumble, 0, 0);
    std::vector<vaddr> made;
    // Every made-up decal gets its own address, 0x100 after the one before, returned through r2,
    // the register that carries a function's result. With one shared address, the release of the
    // first and of the last could not be told apart.
    neighbours.fake(game::fn::decal_on_surface_at, [&made](uint8_t*, recomp_context* c) {
        made.push_back(HeavySteps::decals_at + 0x100 * static_cast<uint32_t>(made.size()));
        c->r2 = made.back();
    });
    std::vector<vaddr> released;
    neighbours.fake(HeavySteps::released_fake, [&released](uint8_t*, recomp_context* c) { released.push_back(U32(c->r4)); });
    // The table holds one four-byte routine address per kind, so the fake goes in at 4 x the
    // footprint kind. It records r4, the first argument, and destroys nothing.
    write_u32(game::effect_queue::release_table + 4 * gd::footprint_release_kind, HeavySteps::released_fake);
    // The list is built by calling the game's own routine with a capacity of 4, so the counting
    // and the release checked below are the game's. That capacity is why the fifth step is the
    // first to release anything.
    write_u32(gd::footprint_decal_list, U32(game::call_address(rdram, &ctx, 0x1518AADC, 4u, 1000u, 1u)));
    floor_ = 0.0f;
    for (int i = 0; i < 5; i++) call(game::char_ground_impact, c_, 0u, 255u);
    ASSERT_EQ(made.size(), 5u);
    // Comparing the whole vector proves two things at once: the first decal was released, and the
    // other four were not.
    EXPECT_EQ(released, std::vector<vaddr>{made[0]});
    // A list that cannot take one hands it to the release routine only.
    write_u32(gd::footprint_decal_list, 0);
    call(game::char_ground_impact, c_, 0u, 255u);
    EXPECT_EQ(released.back(), made.back());
    // The list's own nodes go through object_destroy too; count the decals.
    const auto decals_destroyed = [&] {
        std::vector<vaddr> list;
        for (const auto& d : captured(game::fn::object_destroy)) {
            if (std::find(made.begin(), made.end(), d.address("object")) != made.end())
                list.push_back(d.address("object"));
        }
        return list;
    };
    // Six decals have been made by now and two were handed to the release routine. None may also
    // reach object_destroy from the step, or a decal would be destroyed twice once the routine did
    // its own work.
    EXPECT_TRUE(decals_destroyed().empty());
    // Without a release routine the routine destroys it itself.
    write_u32(game::effect_queue::release_table + 4 * gd::footprint_release_kind, 0);
    call(game::char_ground_impact, c_, 0u, 255u);
    // With the table entry at 0 and still no list, the seventh decal has no owner left, so the
    // step destroys that one and no other.
    EXPECT_EQ(decals_destroyed(), std::vector<vaddr>{made.back()});
}

// Covers the helper that picks a character's floor point, then the room impact built on it, in
// three stages: no floor in reach, a floor in reach, and no model.
TEST_F(GroundImpacts, RoomImpactAndFloorPoint) {
    capture(game::fn::player_entity_shake_rumble, 0, 0);
    // The stored floor height is 10, equal to the threshold, and equality is not enough: the point
    // takes the character's own y of 50. At 10.5 the stored height is above it and is used.
    write_f32(gd::floor_threshold, 10.0f);
    const vaddr out = prints_at;
    // The floor field not above the threshold: the character's own y.
    EXPECT_EQ(call(game::char_floor_point, out, c_, 0u, 0u), 1u);
    EXPECT_EQ(read_f32(out + 4), 50.0f);
    write_f32(c_ + 0x180, 10.5f);
    call(game::char_floor_point, out, c_, 0u, 0u);
    EXPECT_EQ(read_f32(out + 4), 10.5f);
    // No floor within 100: rumble and shake only.
    floor_ = 111.0f;
    // The search reaches 100 above the point, to 110.5, so the floor at 111 is just too high. The
    // rumble and the shake are made all the same, which shows that they do not wait for the floor.
    call(game::type_spawn_ground_impact, c_, 9u, 0xFFFFFFFFu);
    EXPECT_EQ(calls(game::fn::rumble_at_position), 1u);
    ASSERT_EQ(calls(game::fn::player_entity_shake_rumble), 1u);
    EXPECT_EQ(captured(game::fn::player_entity_shake_rumble)[0].words({"preset", "entity_id"}),
              (std::vector<uint32_t>{5, 0x4022}));
    EXPECT_EQ(calls(game::fn::effect_class4_create) + calls(game::fn::ring_spawn_callback), 0u);
    const auto& rumble = captured(game::fn::rumble_at_position)[0];
    // The rumble takes six words: no tag or group.
    EXPECT_EQ((std::vector<uint32_t>(rumble.args.begin() + 1, rumble.args.begin() + 6)),
              (std::vector<uint32_t>{game::float_bits(1307.0f), game::float_bits(2000.0f), 0x3A03126Fu, 12, 15}));
    floor_ = 0.0f;
    // The fan turns by the room impact's own scale of the view's yaw: A = 20 x 0.5.
    write_u32(gd::camera_records, camera0);
    write_u32(gd::current_view_index, 1);
    write_f32(camera0 + 2464 + 0x380, 20.0f);
    // The two yaw scales get different values on purpose. With 0.5 the angle A is 10 and the fan
    // runs from 70 to -50; reading the step's 1.5 instead would give 90 to -30.
    write_f32(gd::spawn_yaw_scale, 0.5f);
    write_f32(gd::step_yaw_scale, 1.5f);
    draws->script_unit({0.3f});
    draws->script_u32({10});
    call(game::type_spawn_ground_impact, c_, 9u, 0xFFFFFFFFu);
    ASSERT_EQ(calls(game::fn::ring_spawn_callback), 1u);
    const auto& ring = captured(game::fn::ring_spawn_callback)[0];
    EXPECT_EQ(ring.arg_float(1), 10.5f);
    // The radius uses the same 50 x draw + 40 as the heavy step, here 55, and the count of 40 is
    // again 30 plus the draw, now 10.
    EXPECT_EQ(ring.arg_float(3), 0.3f * 50.0f + 40.0f);
    EXPECT_EQ((std::vector<uint32_t>(ring.args.begin() + 4, ring.args.begin() + 6)),
              (std::vector<uint32_t>{70, static_cast<uint32_t>(-50)}));
    EXPECT_EQ((std::vector<uint32_t>{ring.u32("count"), ring.u32("kind"), ring.u32("callback_byte")}),
              (std::vector<uint32_t>{40, 5, 255}));
    EXPECT_EQ(calls(game::fn::effect_class4_create), 1u);
    // No model: nothing, not even the rumble.
    write_u32(c_ + 0x1D4, 0);
    call(game::type_spawn_ground_impact, c_, 9u, 0xFFFFFFFFu);
    // The total stays at 2, one rumble for each of the two calls that had a model.
    EXPECT_EQ(calls(game::fn::rumble_at_position), 2u);
}

// One call makes five kinds of effect at the character's position. Some take that position as
// whole numbers and some as floats, so the test checks which form each receives.
TEST_F(GroundImpacts, BurstSetPieceAtACharacter) {
    for (vaddr a : {game::fn::effect_class7_create.address, game::fn::model_piece_burst.address,
                    game::fn::particle_spark_burst.address})
        capture_at(a, 0, 0);
    capture(game::fn::light_at_position, 0, 6);
    std::vector<uint32_t> emitter;
    // The emitter is given a fake of its own because its complete list of 49 declared words is
    // compared, stack arguments included. The fake copies them while the call is the latest one
    // recorded.
    neighbours.fake(game::fn::particle_emitter_create, [&emitter, this](uint8_t*, recomp_context*) {
        emitter = test::declared_words(neighbours.calls().back(), 49);
    });
    write_u32(game::burst_set_piece_data::model_piece_float, game::float_bits(0.125f));
    // The coordinates have fractions that tell the conversions apart. Cutting towards zero gives
    // -10, 30 and 7, while rounding down would give -11 and rounding to nearest would give 8 for
    // the last.
    vec(c_ + 0x14, -10.75f, 30.5f, 7.9f);
    draws->script_u32({25, 60});
    call(game::spawn_burst_set_piece, c_);
    const auto& e7 = captured(game::fn::effect_class7_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>(e7.args.begin(), e7.args.begin() + 16)),
              (std::vector<uint32_t>{47, 1, static_cast<uint32_t>(-10), 30, 7, 1400, 1280, 800, 1200, 512, 512, 30, 1, 0, 0xFF, 0}));
    const auto& models = captured(game::fn::model_piece_burst).at(0);
    EXPECT_EQ(models.arg_float(2), -10.75f);  // the exact floats
    EXPECT_EQ(models.arg_float(4), 7.9f);
    EXPECT_EQ((std::vector<uint32_t>(models.args.begin() + 9, models.args.begin() + 14)),
              (std::vector<uint32_t>{3, 60, game::float_bits(0.125f), 0xFF, 0}));
    // The sparks start 20 above the whole-number y: 30 + 20 = 50. Their x and z are cut in the
    // same way as for the first effect.
    const auto& particles = captured(game::fn::particle_spark_burst).at(0);
    EXPECT_EQ((std::vector<uint32_t>(particles.args.begin(), particles.args.begin() + 7)),
              (std::vector<uint32_t>{static_cast<uint32_t>(-10), 50, 7, 10, game::float_bits(2000.0f), 0xFF, 0}));
    ASSERT_EQ(emitter.size(), 49u);
    // All 49 in argument order; argument 45, the class flag, 0: class 17.
    EXPECT_EQ(emitter, (std::vector<uint32_t>{static_cast<uint32_t>(-10), 30, 7, 13, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0,
                                              0, 0xFF, 0, 0, 0, 20, 20, 2, 0, 0, 0, 0, 81, 81, 81, 81, 10, 1, 0, 0xFF,
                                              10, 1400, 400, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0xFF, 0}));
    const auto& light = captured(game::fn::light_at_position).at(0);
    EXPECT_EQ(light.word(0), 0x03FF0000u | 13u);
    EXPECT_EQ(light.byte(4), 0);
    // The light receives a pointer to its position, and the words behind it are whole numbers too,
    // so the first is compared as an integer -10 and not as float bits.
    EXPECT_EQ(read_u32(light.address("position")), static_cast<uint32_t>(-10));
    EXPECT_EQ((std::vector<uint32_t>(light.args.begin() + 2, light.args.begin() + 11)),
              (std::vector<uint32_t>{48, 0xFF, 0xFF, 90, 0xFF, 0, 0, 0xFF, 1}));
}

// Each game-data float of the four constant sets holds its own value
// (2 + k/8 for the k-th word), and the draws differ, so a row that reads a
// neighbour's address, or a draw taken in another order, changes a result.
// Each case spells out its row's formulas with the row's addresses.
namespace ring_pieces {
// The upper address is exclusive, so the range covers 145 floats and its last word is 0x800A07E0,
// the one the fourth debris routine reads for its size.
constexpr vaddr first_float = 0x800A05A0, last_float = 0x800A07E4;
// Steps of one eighth are exact in a float, so the expected values can be compared without
// tolerance. Word 3, at 0x800A05AC, holds 2.375, which makes the first puff's size 800 + 0.25 x
// 2.375 = 800.59375.
float planted(uint32_t k) { return 2.0f + static_cast<float>(k) / 8.0f; }
} // namespace ring_pieces

// Runs four routines of the same shape against a table of what differs between them: the formulas
// for life, alpha, size and speed, the fade times, the handler number and the damping factor. A
// change to one routine should touch one row.
TEST_F(GroundImpacts, RingDustPuffsByTable) {
    using namespace ring_pieces;
    for (vaddr a = first_float; a < last_float; a += 4) write_f32(a, planted((a - first_float) / 4));
    const auto F = [this](vaddr a) { return read_f32(a); };
    const float u_size = 0.25f, u_length = 0.75f;
    struct Case {
        recomp_func_t* routine;
        int16_t life;
        uint8_t alpha;
        float size, length;
        uint32_t fades;  // +0x1E, +0x20 halves
        int16_t size_start;
        float size_factor;
        uint8_t handler;
        float damping;
    } const cases[] = {
        // draws u32: life 100, alpha 156, pitch 0, the two bits 1 and 0
        {game::ring_spawn_dust_puff, 25 + 100 % 26, 100 + 156 % 156, 800 + u_size * F(0x800A05AC),
         (300 * u_length + 498) * F(0x800A05B0), 0x0019000A, 32, F(0x800A05B4), 9, F(0x800A05B8)},
        {game::ring_spawn_dust_puff_b, 40 + 100 % 41, 0, 300 + u_size * F(0x800A0624),
         (500 * u_length + 1000) * F(0x800A0628), 0x0019000A, 60, F(0x800A062C), 7, F(0x800A0630)},
        {game::ring_spawn_dust_puff_c, 20 + (100 & 15), 100 + 156 % 156, 300 + u_size * F(0x800A06CC),
         (200 * u_length + 350) * F(0x800A06D0), 0x000A0019, 27, F(0x800A06D4), 8, F(0x800A06D8)},
        {game::ring_spawn_dust_puff_d, 50 + 100 % 41, 100 + 156 % 101, 404 + u_size * F(0x800A07B4),
         (150 * u_length + 150) * F(0x800A07B8), 0x001E0008, 70, F(0x800A07BC), 10, F(0x800A07C0)},
    };
    const vaddr effect = 0x80380000;
    test::watch_library_copies(neighbours);
    for (const Case& k : cases) {
        // Capturing again for each row makes index 0 this row's template. It also returns a fixed
        // effect address, whose field at +0xA8 is cleared first so that an old damping factor
        // cannot pass for the new one.
        capture(game::fn::effect_from_template_std, 0, 0x70, effect);
        write_f32(effect + 0xA8, 0.0f);
        draws->script_u32({100, 156, 0, 1, 0});
        draws->script_unit({u_size, u_length});
        neighbours.clear_calls();
        EXPECT_EQ(ring_point(k.routine, {1, 2, 3}, {0, 0, 0}, 0, 0, 10.0f, 0.0f, 0, 0x33), 1u);
        const auto copies = neighbours.calls_to(game::fn::memcpy);
        ASSERT_EQ(copies.size(), 1u) << "the damping factor goes in by memcpy";
        EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{effect + 0xA8, 4}));
        const auto& t = captured(game::fn::effect_from_template_std).at(0);
        EXPECT_EQ(t.shalf(0x0A), k.life);
        EXPECT_EQ(t.byte(0x1B), k.alpha);
        // The two fade times are packed in one number in the table: its upper half belongs at
        // +0x1E, the low half of this word, and its lower half at +0x20. For the first row that is
        // 0x19 and then 0x0A.
        EXPECT_EQ(t.word(0x1C), 0xFF290000u | (k.fades >> 16));
        EXPECT_EQ(t.half(0x20), k.fades & 0xFFFF);
        EXPECT_EQ(t.shalf(0x22), k.size_start);
        EXPECT_EQ(t.real(0x24), k.size_factor);
        EXPECT_EQ(t.real(0x28), k.size);
        EXPECT_EQ(t.real(0x2C), k.size);
        EXPECT_EQ(t.real(0x38), 3.0f);
        const float vx = t.real(0x48), vy = t.real(0x4C), vz = t.real(0x50);
        // The velocity is checked by its length, since its direction comes from the drawn angles.
        // The length is rebuilt through squares and a root, so it is allowed an error of one part
        // in a thousand.
        EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), k.length, k.length * 1e-3f);
        EXPECT_EQ(t.word(0x58), 0x0E45u);
        // The number in the third byte differs between the routines, 9, 7, 8 and 10, while the
        // bytes around it stay the same. It has to agree with the routine that made the effect.
        EXPECT_EQ(t.word(0x60), 0x03030000u | uint32_t{k.handler} << 8 | 0xFF);
        EXPECT_EQ(t.word(0x3C), 0u);
        EXPECT_EQ((std::vector<uint32_t>{t.u32("kind"), t.u32("payload"), t.u32("tag"), t.u32("group")}),
                  (std::vector<uint32_t>{1, 4, 0x33, 1}));
        EXPECT_EQ(read_f32(effect + 0xA8), k.damping);
    }
    // No effect made: no tail, the ring goes on.
    capture(game::fn::effect_from_template_std, 0, 0, 0);
    EXPECT_EQ(ring_point(game::ring_spawn_dust_puff_b, {1, 2, 3}, {0, 0, 0}, 0, 0, 10.0f, 0.0f, 0, 0x33), 1u);
}

// The debris counterpart of the puff test: four routines share one template layout and one order
// of draws, and the table spells out how each turns the draws and its own data floats into values.
TEST_F(GroundImpacts, RingDebrisChunksByTable) {
    using namespace ring_pieces;
    for (vaddr a = first_float; a < last_float; a += 4) write_f32(a, planted((a - first_float) / 4));
    const auto F = [this](vaddr a) { return read_f32(a); };
    // Unit draws in order: length, first spin, third spin, acceleration, size.
    const float u_length = 0.5f, u_spin1 = 0.25f, u_spin3 = 0.875f, u_accel = 0.375f, u_size = 0.625f;
    struct Case {
        recomp_func_t* routine;
        float word4, length, spin1, spin3;
        int16_t life;
        float gravity, size;
        uint8_t alpha, motion;
    } const cases[] = {
        // draws u32: pitch 0, life 40, alpha 80
        {game::ring_spawn_debris_chunk, F(0x800A05BC), (204 * u_length + 500) * F(0x800A05C0),
         (260 * u_spin1 - 130) * F(0x800A05C4), (260 * u_spin3 - 130) * F(0x800A05C8), 50 + 40,
         (1008 * u_accel + F(0x800A05CC)) * F(0x800A05D0), (u_size * F(0x800A05D4) + 200) * F(0x800A05D8),
         180 + 80 % 76, 4},
        {game::ring_spawn_debris_chunk_b, F(0x800A0604), (200 * u_length + 200) * F(0x800A0608),
         (300 * u_spin1 - 149) * F(0x800A060C), (300 * u_spin3 - 149) * F(0x800A0610), 32 + 40 % 33,
         (u_accel * F(0x800A0614) + F(0x800A0618)) * F(0x800A061C), (300 * u_size + 101) * F(0x800A0620), 155 + 80,
         2},
        {game::ring_spawn_debris_chunk_c, F(0x800A06DC), (200 * u_length + 300) * F(0x800A06E0),
         (260 * u_spin1 - 130) * F(0x800A06E4), (260 * u_spin3 - 130) * F(0x800A06E8), 50 + 40,
         (u_accel * F(0x800A06EC) + F(0x800A06F0)) * F(0x800A06F4), (500 * u_size + 100) * F(0x800A06F8), 155 + 80,
         3},
        {game::ring_spawn_debris_chunk_d, F(0x800A07C4), (101 * u_length + 150) * F(0x800A07C8),
         (260 * u_spin1 - 130) * F(0x800A07CC), (260 * u_spin3 - 130) * F(0x800A07D0), 50 + 40 % 21,
         (u_accel * F(0x800A07D4) + F(0x800A07D8)) * F(0x800A07DC), (302 * u_size + 52) * F(0x800A07E0),
         180 + 80 % 76, 8},
    };
    for (const Case& k : cases) {
        capture(game::fn::particle_spawn_simple, 0, 0x7C);
        draws->script_u32({0, 40, 80});
        draws->script_unit({u_length, u_spin1, u_spin3, u_accel, u_size});
        EXPECT_EQ(ring_point(k.routine, {1, 2, 3}, {0, 0, 0}, 64, 0, 10.0f, 0.0f, 0, 0x21), 1u);
        const auto& t = captured(game::fn::particle_spawn_simple).at(0);
        EXPECT_EQ(t.real(0x00), 1.0f);
        EXPECT_EQ(t.real(0x04), k.word4);
        EXPECT_EQ(t.real(0x08), k.size);
        EXPECT_EQ(t.real(0x0C), k.size);
        EXPECT_EQ(t.real(0x10), 0.0f);
        EXPECT_EQ(t.real(0x24), 1.0f);
        EXPECT_EQ(t.real(0x28), 1.0f);
        const float vx = t.real(0x34), vy = t.real(0x38), vz = t.real(0x3C);
        EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), k.length, k.length * 1e-3f);
        EXPECT_EQ(t.real(0x40), k.spin1);
        EXPECT_EQ(t.real(0x48), k.spin3);
        EXPECT_EQ(t.real(0x4C), k.gravity);
        EXPECT_EQ(t.word(0x50), 0x29E8u);
        EXPECT_EQ(t.shalf(0x54), k.life);
        EXPECT_EQ(t.shalf(0x56), 32);
        EXPECT_EQ(t.byte(0x60), k.alpha);
        EXPECT_EQ(t.byte(0x61), k.motion);
        EXPECT_EQ(t.half(0x6A), 0x0200);  // light mode 2, a byte
        EXPECT_EQ(t.word(0x70), 0x00000020u);
        EXPECT_EQ(t.shalf(0x74), 7);
        EXPECT_EQ((std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 6)), (std::vector<uint32_t>{3, 255, 0, 0x21, 0}));
    }
}

// Shot impacts with the shared impact effects and the ranged spray burst
// real; their spawners record.
TEST_F(GroundImpacts, RingPieceHandlerCopies) {
    const vaddr e = scratch + 0x200;
    for (auto damp : {game::effect_damp_horizontal, game::effect_damp_horizontal_b, game::effect_damp_horizontal_c}) {
        // The factor at +0xA8 is applied once per elapsed tick. No ticks leave 8 and -4 as they
        // are; three ticks multiply them by 0.5 three times, giving 1 and -0.5. A frame covering
        // several ticks thus slows the effect as much as single ones would.
        for (auto [ticks, x, z] : {std::tuple{0u, 8.0f, -4.0f}, {3u, 1.0f, -0.5f}}) {
            write_f32(e + 0x58, 8.0f);
            write_f32(e + 0x5C, 5.0f);
            write_f32(e + 0x60, -4.0f);
            write_f32(e + 0xA8, 0.5f);
            write_u32(game::ground_ring_at::frame_ticks, ticks);
            EXPECT_EQ(call(damp, e, scratch), 1u);
            EXPECT_EQ(read_f32(e + 0x58), x) << ticks;
            EXPECT_EQ(read_f32(e + 0x5C), 5.0f);  // the vertical velocity is left alone
            EXPECT_EQ(read_f32(e + 0x60), z) << ticks;
        }
    }
    const vaddr p = scratch + 0x300;
    write_f32(game::ground_ring_at::frame_time, 0.5f);
    for (auto motion : {game::debris_particle_motion, game::debris_particle_motion_b, game::debris_particle_motion_c,
                        game::debris_particle_motion_d}) {
        // +0x1C marker, angles, three untouched words, position, velocity, spins, acceleration.
        const float start[] = {0.25f, 0, 0, 0, 7, 7, 7, 1, 2, 3, 2, 4, 6, 1, 2, 3, -8};
        // The seventeen floats run from +0x1C to +0x5C, so entry i lies at +0x1C + 4 x i: angles
        // from +0x20, position from +0x38, velocity from +0x44, spins from +0x50 and the
        // acceleration at +0x5C. The three 7s in the middle show stray writes.
        for (uint32_t i = 0; i < 17; i++) write_f32(p + 0x1C + 4 * i, start[i]);
        // The position uses the velocity from before this step and the velocity is changed
        // afterwards: y moves by 4 x 0.5 - 4 x 0.25 = 1 to 3, and then the vertical velocity goes
        // from 4 to 4 - 8 x 0.5 = 0.
        EXPECT_EQ(call(motion, p), 1u);
        EXPECT_EQ(read_f32(p + 0x1C), 0.25f);
        EXPECT_EQ(vec(p + 0x20), (std::array<float, 3>{0.5f, 1.0f, 1.5f}));  // angles by spins
        EXPECT_EQ(vec(p + 0x38), (std::array<float, 3>{2.0f, 3.0f, 6.0f}));  // y: 2 + 4/2 - 8/8
        EXPECT_EQ(vec(p + 0x44), (std::array<float, 3>{2.0f, 0.0f, 6.0f}));
        EXPECT_EQ(vec(p + 0x2C), (std::array<float, 3>{7.0f, 7.0f, 7.0f}));
        EXPECT_EQ(read_f32(p + 0x5C), -8.0f);
    }
    // The fall's dt² is squared before it scales the half acceleration:
    // (a / 2 x dt) x dt comes out a step lower.
    write_f32(game::ground_ring_at::frame_time, 1.3f);
    for (auto motion : {game::debris_particle_motion, game::debris_particle_motion_b, game::debris_particle_motion_c,
                        game::debris_particle_motion_d}) {
        write_f32(p + 0x3C, 13.9f);
        write_f32(p + 0x48, 4.1f);
        write_f32(p + 0x5C, -9.7f);
        call(motion, p);
        // The sum is 13.9 + 4.1 x 1.3 - 4.85 x 1.69, about 11.0335. It is compared exactly, so
        // rearranging the products fails even though the results agree to several places.
        EXPECT_EQ(read_f32(p + 0x3C), 11.033500671386719f);
        EXPECT_EQ(read_f32(p + 0x48), -8.510000228881836f);
    }
}

namespace quads {
namespace qd = game::spawn_quad_data;
// One address is where the made-up sprite lives, the other the base of the per-view scratch
// blocks. Blocks lie 0x100 apart, enough for the two 64-byte halves that the vertex routines use.
constexpr vaddr sprite = 0x803A0000, scratch_block = 0x803B0000;
} // namespace quads

// A quad's frame scratch: one block per view, fresh on its first request.
#define FAKE_QUAD_SCRATCH(fresh_calls, refuse)                                                                  \
    neighbours.fake(game::fn::frame_scratch_get, [&](uint8_t* r, recomp_context*) {                              \
        const test::DeclaredCall received = neighbours.last(game::fn::frame_scratch_get);                        \
        const uint32_t view = received.u32("index");                                                             \
        game::write_u32(r, received.address("slots") + 4 * view, quads::scratch_block + 0x100 * view);           \
        game::write_u32(r, received.address("result"), refuse ? 0u : quads::scratch_block + 0x100 * view);       \
        game::write_u8(r, received.address("fresh"), (fresh_calls)++ == 0 ? 1 : 0);                              \
    })

// Spawns a quad from a line between two offsets on a joint. The line, times the velocity scale,
// becomes the velocity, and its horizontal direction gives the quad's facing. The first part
// checks the refusals, the second the template and the tail.
TEST_F(GroundImpacts, JointSpriteQuadSpawnsAcrossItsLine) {
    using namespace quads;
    // The sprite is filled with a pattern that no field should hold, so tail fields left unwritten
    // stand out when they are read back.
    for (vaddr a = sprite; a < sprite + 0x140; a += 4) write_u32(a, 0xEEEEEEEE);
    capture(game::fn::sprite_effect_create_std, 0, 0x58, sprite);
    vec(qd::offset_a, 0.0f, 0.0f, 0.0f);
    vec(qd::offset_b, 3.0f, 5.0f, 4.0f);
    write_u32(qd::joint, 7);
    write_f32(qd::velocity_scale, 2.0f);
    write_u16(qd::lifetime, 40);
    write_f32(qd::size, 10.0f);
    write_f32(qd::growth, 4.0f);
    write_f32(qd::damping, 0.5f);
    write_u8(qd::alpha_step, 100);
    write_f32(qd::width_rate, 1.0f);
    write_f32(qd::height_rate, -1.0f);
    write_f32(qd::min_line, 1.0f);
    // No character, no joints, or a line (almost) straight up: nothing.
    call(game::type_spawn_joint_sprites, 0u, 0u, 0x21u, 0u);
    // The pointer is put back after the check without joints, because the spawns below read joint
    // 7 from it.
    const vaddr joints = read_u32(c_ + 0x1D4);
    write_u32(c_ + 0x1D4, 0);
    call(game::type_spawn_joint_sprites, c_, 0u, 0x21u, 0u);
    write_u32(c_ + 0x1D4, joints);
    // The limit applies to the squared horizontal length after scaling: 0.6 squared twice is 0.72,
    // below the minimum of 1. The vertical 5 does not count, since a line straight up gives no
    // facing.
    vec(qd::offset_b, 0.3f, 5.0f, 0.3f);  // q = 0.72
    call(game::type_spawn_joint_sprites, c_, 0u, 0x21u, 0u);
    EXPECT_EQ(calls(game::fn::sprite_effect_create_std), 0u);
    // The limit judges the scaled line: 1.28 passes where the unscaled 0.32 would not.
    vec(qd::offset_b, 0.4f, 5.0f, 0.4f);
    call(game::type_spawn_joint_sprites, c_, 0u, 0x21u, 0u);
    EXPECT_EQ(calls(game::fn::sprite_effect_create_std), 1u);
    capture(game::fn::sprite_effect_create_std, 0, 0x58, sprite);

    vec(qd::offset_b, 3.0f, 5.0f, 4.0f);
    call(game::type_spawn_joint_sprites, c_, 0u, 0x21u, 0u);
    ASSERT_EQ(calls(game::fn::sprite_effect_create_std), 1u);
    const auto& k = captured(game::fn::sprite_effect_create_std)[0];
    // The 44 matches the size of the tail behind the sprite, which starts at +0x110 and whose last
    // field, one byte, lies 40 bytes further on. A new tail field would need this number to grow.
    EXPECT_EQ(std::vector<uint32_t>(k.args.begin() + 1, k.args.begin() + 9),
              (std::vector<uint32_t>{9, 0, 0, 7, 0, 44, 0x21, 0}));
    EXPECT_EQ(k.byte(0x00), 23);
    EXPECT_EQ(k.half(0x02), 0x0401);
    EXPECT_EQ(k.shalf(0x04), 40);
    EXPECT_EQ(k.word(0x08), 0u);
    EXPECT_EQ(k.word(0x0C), 0x243Au);
    EXPECT_EQ(k.word(0x10), 0xC8C8C8C8u);
    // Joint 7 stands at (7, 1007, -7) and offset A is zero, so that is the start point. The scaled
    // line is (6, 10, 8) with a horizontal length of 10, which makes the facing (0.8, 0, 0.6),
    // with x and z exchanged.
    const float want[] = {0, 0, 7, 1007, -7, 0.8f, 0, 0.6f, 1, 1, 1};  // +0x14.. size, point A, (dz, 0, dx)/10, scale
    for (uint32_t i = 0; i < 11; i++) EXPECT_FLOAT_EQ(k.real(0x14 + 4 * i), want[i]) << i;
    EXPECT_EQ(k.word(0x40), 0x401u);
    EXPECT_EQ(k.half(0x44), 0xFFFF);
    for (uint32_t o = 0x46; o < 0x58; o++) EXPECT_EQ(k.byte(o), 0) << o;  // unwritten bytes are zero
    EXPECT_EQ(vec(sprite + 0x110), (std::array<float, 3>{6.0f, 10.0f, 8.0f}));
    // The tail holds, in order, the size, its growth, the two scales starting at 1, the rates of
    // the scales and the damping. The update reads them from these same offsets, so the two
    // routines must change together.
    const float tail[] = {10, 4, 1, 1, 1, -1, 0.5f};
    for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(read_f32(sprite + 0x11C + 4 * i), tail[i]) << i;
    EXPECT_EQ(read_u8(sprite + 0x138), 100);

    // A refused sprite leaves its tail alone.
    capture(game::fn::sprite_effect_create_std, 0, 0, 0);
    for (vaddr a = sprite; a < sprite + 0x140; a += 4) write_u32(a, 0xEEEEEEEE);
    call(game::type_spawn_joint_sprites, c_, 0u, 0x21u, 0u);
    EXPECT_EQ(read_u32(sprite + 0x110), 0xEEEEEEEEu);
}

// Runs three updates by hand on a tail like the one the spawn writes, then builds the vertices for
// one view. The updates cover the bouncing scales, the growth, the fade and the motion.
TEST_F(GroundImpacts, JointSpriteQuadBouncesFadesAndDraws) {
    using namespace quads;
    for (vaddr a = sprite; a < sprite + 0x140; a += 4) write_u32(a, 0);
    write_f32(game::ground_ring_at::frame_time, 0.5f);
    write_f32(qd::scale_top, 1.2f);
    write_f32(qd::floor_after_top, 0.9f);
    write_f32(qd::scale_floor, 0.5f);
    vec(sprite + 0x110, 6.0f, 10.0f, 8.0f);
    const float tail[] = {10, 4, 1, 1, 1, -1, 0.5f};
    for (uint32_t i = 0; i < 7; i++) write_f32(sprite + 0x11C + 4 * i, tail[i]);
    write_u8(sprite + 0x138, 100);
    write_u8(sprite + 0x5C, 255);
    // At half a tick the width goes from 1 to 1.5, is held at 1.2 and turns back; in that frame
    // the height's 0.5 is raised to 0.9. Next the height is held at the top and the width falls to
    // 0.7. Last, the width's 0.2 is raised to 0.5.
    struct Frame {
        float ws, hs, wr, hr, size;
        uint8_t alpha;
        uint32_t live;
    } const frames[] = {
        // The width bounces at the top, so the height stops at the other floor.
        {1.2f, 0.9f, -1.0f, 1.0f, 12.0f, 155, 1},
        {0.7f, 1.2f, -1.0f, -1.0f, 14.0f, 55, 1},
        {0.5f, 0.7f, 1.0f, -1.0f, 16.0f, 0, 0},  // the step outruns the alpha: spent
    };
    for (const Frame& f : frames) {
        // The update returns 1 while the sprite lives. In the third frame the alpha of 55 is less
        // than the step of 100, so it is set to 0 instead of wrapping round, and the result is 0.
        EXPECT_EQ(call(game::joint_sprite_update, sprite), f.live);
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x124), f.ws);
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x128), f.hs);
        EXPECT_EQ(read_f32(sprite + 0x12C), f.wr);
        EXPECT_EQ(read_f32(sprite + 0x130), f.hr);
        // The drawn width and height are the growing size times their own scale: 12 x 1.2 and 12 x
        // 0.9 in the first frame. The size itself gains 4 x 0.5 = 2 per frame.
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x2C), f.size * f.ws);
        EXPECT_FLOAT_EQ(read_f32(sprite + 0x30), f.size * f.hs);
        EXPECT_EQ(read_u8(sprite + 0x5C), f.alpha);
    }
    // Velocity halves each frame; the position follows over half a tick.
    EXPECT_EQ(vec(sprite + 0x110), (std::array<float, 3>{0.75f, 1.25f, 1.0f}));
    // The velocity is damped before the move, so x gains (3 + 1.5 + 0.75) x 0.5 = 2.625. Moving
    // first would give 5.25.
    EXPECT_EQ(vec(sprite + 0x34), (std::array<float, 3>{2.625f, 4.375f, 3.5f}));

    int fresh = 0;
    bool refuse = false;
    // The fake holds references to both variables, so setting refuse later changes its answer
    // without installing it again. The counter makes the first request fresh and the following
    // ones not.
    FAKE_QUAD_SCRATCH(fresh, refuse);
    for (uint32_t i = 0; i < 16; i++) write_u32(sprite + 0xC0 + 4 * i, 0xA0A0A000u + i);
    write_f32(sprite + 0x2C, 10.0f);
    write_f32(sprite + 0x30, 5.0f);
    vec(sprite + 0x34, 100.5f, 50.5f, -20.5f);
    write_f32(sprite + 0x40, 0.8f);
    write_f32(sprite + 0x48, 0.6f);
    // The half width of 10 runs along (0.8, -0.6) in x and z, so the corners lie at 100.5 + 8 =
    // 108.5 and -20.5 - 6 = -26.5, or at 92.5 and -14.5. They are cut towards zero to 108, -26, 92
    // and -14.
    const int16_t want[4][3] = {{108, 55, -26}, {108, 45, -26}, {92, 45, -14}, {92, 55, -14}};
    test::watch_library_copies(neighbours);
    // The first pass gets a fresh block and must copy the sprite's vertices into both halves. The
    // second gets the same block again and must not copy, yet the positions are still written.
    for (int pass = 0; pass < 2; pass++) {
        const vaddr block = quads::scratch_block + 0x100;
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::joint_sprite_vertices, sprite, 1u)), block);
        // A fresh slot takes the vertex block into both halves with memcpy.
        EXPECT_EQ(test::library_copies(neighbours, stack_top),
                  pass == 0 ? (std::vector<std::string>{test::library_copy(block, sprite + 0xC0, 64),
                                                        test::library_copy(block + 64, sprite + 0xC0, 64)})
                            : std::vector<std::string>{});
        for (uint32_t v = 0; v < 4; v++) {
            for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(static_cast<int16_t>(read_u16(block + 16 * v + 2 * c)), want[v][c]);
            // The copied block has a nonzero halfword here, the low half of its second word, so
            // the 0 shows that the writer clears it along with setting the position.
            EXPECT_EQ(read_u16(block + 16 * v + 6), 0);
            EXPECT_EQ(read_u32(block + 16 * v + 8), 0xA0A0A002u + 4 * v);  // texture words copied
            EXPECT_EQ(read_u32(block + 64 + 16 * v), 0xA0A0A000u + 4 * v);  // the other half untouched by the writer
        }
    }
    refuse = true;
    EXPECT_EQ(call(game::joint_sprite_vertices, sprite, 1u), 0u);
}

// This quad stores pointers instead of values. The spawn takes five addresses, and the update and
// the vertex routine read through them on each call, so the record must stay valid for as long as
// the sprite does.
TEST_F(GroundImpacts, RecordSpriteQuadFollowsLiveValues) {
    using namespace quads;
    capture(game::fn::sprite_effect_create_std, 0, 0x58, sprite);
    const vaddr rec = scratch + 0x400;
    vec(rec, 100.5f, 50.5f, -20.5f);
    write_f32(rec + 0x10, 45.8f);   // turn
    write_f32(rec + 0x18, 10.0f);   // half width
    write_f32(rec + 0x1C, 300.0f);  // opacity
    write_f32(rec + 0x20, 3.0f);    // half height
    write_f32(qd::turn_to_angle, 0.5f);  // 22.9: angle 22 (rounding would give 23, a division 91)
    const uint32_t args[] = {rec, rec + 0x10, rec + 0x18, rec + 0x1C, rec + 0x20};
    // Each address is set to 0 in turn while the other four stay good, so every one of the five
    // checks is tried alone. A lifetime of 0 after the loop is refused as well.
    for (uint32_t null = 0; null < 5; null++) {
        uint32_t a[5];
        std::copy(std::begin(args), std::end(args), a);
        a[null] = 0;
        call(game::type_spawn_record_sprite, a[0], a[1], a[2], a[3], a[4], 30u, 5u, 0u);
    }
    call(game::type_spawn_record_sprite, args[0], args[1], args[2], args[3], args[4], 0u, 5u, 0u);
    EXPECT_EQ(calls(game::fn::sprite_effect_create_std), 0u);
    call(game::type_spawn_record_sprite, args[0], args[1], args[2], args[3], args[4], 0xFFFFu, 5u, 0u);
    ASSERT_EQ(calls(game::fn::sprite_effect_create_std), 1u);
    const auto& k = captured(game::fn::sprite_effect_create_std)[0];
    EXPECT_EQ(std::vector<uint32_t>(k.args.begin() + 1, k.args.begin() + 9),
              (std::vector<uint32_t>{0, 10, 0, 8, 0, 20, 5, 0}));
    // The lifetime is stored as a signed halfword, so the 0xFFFF passed in reads back as -1.
    EXPECT_EQ(k.shalf(0x04), -1);
    for (uint32_t o = 0x14; o < 0x40; o++) EXPECT_EQ(k.byte(o), 0) << o;  // no size, place, direction or scale
    // The stored order is not the order of the arguments: the half height comes before the opacity
    // in the tail, although the opacity is passed first. The five addresses fill the 20 bytes
    // asked for in the create call.
    const uint32_t tail[] = {rec, rec + 0x10, rec + 0x18, rec + 0x20, rec + 0x1C};
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u32(sprite + 0x110 + 4 * i), tail[i]) << i;

    // The opacity is limited to 0..255 and then cut to a whole number: 300 gives 255, -5 gives 0
    // and 127.9 gives 127. Without the limits, 300 would wrap round to 44 in a byte.
    for (auto [v, a] : {std::pair{300.0f, 255}, {-5.0f, 0}, {127.9f, 127}, {255.0f, 255}}) {
        write_f32(rec + 0x1C, v);
        EXPECT_EQ(call(game::record_sprite_alpha_follow, sprite), 1u);
        EXPECT_EQ(read_u8(sprite + 0x5C), a) << v;
    }
    int fresh = 0;
    bool refuse = false;
    FAKE_QUAD_SCRATCH(fresh, refuse);
    // Angle 22: the width runs (10 cos, -10 sin) off the axes.
    const float c = game::cosine_of_byte_angle(rdram, &ctx, 22), n = game::cosine_of_byte_angle(rdram, &ctx, 22 - 64);
    const auto at = [](float v) { return static_cast<int16_t>(v); };
    const float ex = 10.0f * c, ez = -10.0f * n;
    const int16_t want[4][3] = {{at(100.5f + ex), 53, at(-20.5f + ez)},
                                {at(100.5f + ex), 47, at(-20.5f + ez)},
                                {at(100.5f - ex), 47, at(-20.5f - ez)},
                                {at(100.5f - ex), 53, at(-20.5f - ez)}};
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::record_sprite_vertices, sprite, 0u)), quads::scratch_block);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(quads::scratch_block, sprite + 0xC0, 64),
                                        test::library_copy(quads::scratch_block + 64, sprite + 0xC0, 64)}));
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t c = 0; c < 3; c++) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(quads::scratch_block + 16 * v + 2 * c)), want[v][c]) << v << c;
        }
    }
    write_f32(rec + 0x18, 20.0f);  // read through the pointer every frame
    call(game::record_sprite_vertices, sprite, 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(quads::scratch_block + 4)), at(-20.5f + -20.0f * n));
    refuse = true;
    EXPECT_EQ(call(game::record_sprite_vertices, sprite, 0u), 0u);
}

// One call with a variant starts either a single joint stream or the full set of four parts. The
// test compares both the order of the calls and the blocks, and then checks the small ring that an
// update makes later.
TEST_F(GroundImpacts, CompositeBurstPartsByVariant) {
    namespace cd = game::composite_burst_data;
    const vaddr parts[] = {game::fn::joint_stream_create.address, game::fn::ring_piece_burst.address, game::fn::spawn_simple_object_nq.address, game::fn::template56_ring.address};
    // Installs the four captures again and clears the call log, so that index 0 and the order seen
    // below belong to the next call alone.
    const auto fresh = [&] {
        capture(game::fn::joint_stream_create, 0, 0);
        capture(game::fn::ring_piece_burst, 0, cd::burst_block_size);
        capture(game::fn::spawn_simple_object_nq, 0, 0);
        capture(game::fn::template56_ring, 0, cd::ring_block_size);
        neighbours.clear_calls();
    };
    // Reduces the log to the four parts of interest, in the order they were called. Other calls
    // made on the way are ignored, so helpers may change without breaking the order check.
    const auto order = [&] {
        std::vector<vaddr> seen;
        for (const auto& k : neighbours.calls()) {
            if (std::find(std::begin(parts), std::end(parts), k.vram) != std::end(parts)) seen.push_back(k.vram);
        }
        return seen;
    };
    // 0x800A0C00.. : 10, 11, 12, ... through the trickle's second-float base (23).
    for (uint32_t i = 0; i < 13; i++) write_f32(cd::burst_origin + 4 * i, 10.0f + static_cast<float>(i));
    // No character, or a variant other than 0/1: nothing.
    for (auto [c, v] : {std::pair{vaddr{0}, 0u}, {c_, 2u}, {c_, 0xFFFFFFFFu}}) {
        fresh();
        call(game::type_spawn_composite, c, v, 0x44u);
        EXPECT_TRUE(order().empty()) << v;
    }
    fresh();
    // Variant 1 makes the joint stream with stream number 2 and nothing else, while variant 0 uses
    // stream 1. The tag 0x144 arrives as 0x44, cut to a byte.
    call(game::type_spawn_composite, c_, 1u, 0x144u);
    ASSERT_EQ(order(), std::vector<vaddr>{game::fn::joint_stream_create.address});
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::joint_stream_create)[0].args.begin(),
                                    captured(game::fn::joint_stream_create)[0].args.begin() + 4),
              (std::vector<uint32_t>{c_, 2, 0x44, 0}));

    // Variant 0: every part, in order, even with the joint piece refused.
    fresh();
    call(game::type_spawn_composite, c_, 0u, 0x44u);
    EXPECT_EQ(order(), (std::vector<vaddr>{game::fn::joint_stream_create.address, game::fn::ring_piece_burst.address, game::fn::spawn_simple_object_nq.address,
                                           game::fn::template56_ring.address}));
    EXPECT_EQ(captured(game::fn::joint_stream_create)[0].u32("stream"), 1u);
    const auto& b = captured(game::fn::ring_piece_burst)[0];
    EXPECT_EQ(b.u32("tag"), 0x44u);
    const float floats[] = {10, 11, 12, 3, 3, 13, 0, 9, 8};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(b.real(4 * i), floats[i]) << i;
    const int16_t halves[] = {8, 8, -75, 22, -38, 35, 3, 2, 41, 0};  // count, yaw, pitch, items, life
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(b.shalf(0x24 + 2 * i), halves[i]) << i;
    EXPECT_EQ(b.half(0x38), 0x0A28);
    EXPECT_EQ(b.word(0x3C), 1u);
    for (uint32_t o = 0x40; o < 0x54; o++) EXPECT_EQ(b.byte(o), 0) << o;
    EXPECT_EQ(b.half(0x54), 0xFFFF);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::spawn_simple_object_nq)[0].args.begin(),
                                    captured(game::fn::spawn_simple_object_nq)[0].args.begin() + 8),
              (std::vector<uint32_t>{30, 0xFFFFFFFF, 0, 1, 0, 0, 0x44, 0}));
    const auto& r = captured(game::fn::template56_ring)[0];
    EXPECT_EQ(r.u32("tag"), 0x44u);
    EXPECT_EQ(r.u32("group"), 1u);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(r.real(4 * i), 14.0f + static_cast<float>(i));
    const int16_t ring[] = {6, 3, -74, 21, -38, 35};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(r.shalf(0x0C + 2 * i), ring[i]) << i;
    EXPECT_EQ(r.real(0x18), 17.0f);
    EXPECT_EQ(r.real(0x1C), 18.0f);
    EXPECT_EQ(r.shalf(0x20), 14);
    EXPECT_EQ(r.shalf(0x26), 28);
    EXPECT_EQ(r.half(0x28), 0xFF12);
    EXPECT_EQ(r.shalf(0x2A), 6);
    EXPECT_EQ(r.shalf(0x2C), 6);
    EXPECT_EQ(r.shalf(0x2E), 0);
    EXPECT_EQ(r.shalf(0x32), 115);
    EXPECT_EQ(r.shalf(0x36), 135);
    EXPECT_EQ(r.word(0x38), 0x80090514u);
    EXPECT_EQ(r.half(0x3C), 0xFFFF);

    // The trickle: a smaller ring from the second point with the object's tag.
    fresh();
    const vaddr o = scratch + 0x500;
    // The update has no tag argument, so it takes the tag from the byte at +0xC of its own object.
    write_u8(o + 0xC, 0x37);
    call(game::composite_trickle_update, o);
    ASSERT_EQ(calls(game::fn::ring_piece_burst), 1u);
    const auto& t = captured(game::fn::ring_piece_burst)[0];
    EXPECT_EQ(t.u32("tag"), 0x37u);
    const float trickle[] = {19, 20, 21, 2, 2, 22, 0, 7, 5};
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(t.real(4 * i), trickle[i]) << i;
    EXPECT_EQ(t.shalf(0x24), 1);
    EXPECT_EQ(t.shalf(0x26), 2);
}

// The character at y 50 gives a search down to 50 - 100 = -50. A floor at -60 is out of reach and
// makes no rings; one at exactly -50 still counts, so the lower limit is included.
TEST_F(GroundImpacts, LandingRingsOnTheFloorUnderTheCharacter) {
    write_f32(game::stomp_data::landing_depth, 100.0f);  // character at y 50: floor from 1050 down to -50
    call(game::char_floor_ring_burst, 0u, 7u, 1u);
    floor_ = -60.0f;
    call(game::char_floor_ring_burst, c_, 7u, 1u);
    EXPECT_EQ(calls(game::fn::ring_spawn_callback), 0u);
    floor_ = -50.0f;
    draws->script_u32({0x1F, 45});
    call(game::char_floor_ring_burst, c_, 0x107u, 1u);
    const auto& rings = captured(game::fn::ring_spawn_callback);
    ASSERT_EQ(rings.size(), 2u);
    struct Want {
        float radius;
        uint32_t count, kind;
    } const want[] = {{251.0f, 35 + 15, 23}, {290.0f, 30 + 45 % 21, 24}};
    // The counts show two ways of limiting a draw: 0x1F leaves 15, for 35 + 15 = 50 pieces, and 45
    // % 21 leaves 3, for 33. Both rings are centred on the floor point under the character, and
    // the tag 0x107 is cut to 7.
    for (size_t i = 0; i < 2; i++) {
        const auto& r = rings[i];
        EXPECT_EQ(std::vector<float>({r.arg_float(0), r.arg_float(1), r.arg_float(2), r.arg_float(3)}),
                  (std::vector<float>{100.0f, -50.0f, -200.0f, want[i].radius}));
        EXPECT_EQ(std::vector<uint32_t>(r.args.begin() + 4, r.args.begin() + 12),
                  (std::vector<uint32_t>{0, 255, want[i].count, want[i].kind, 0, 0, 0, 7}));
    }
}

// Here the value at +0x128 is a limit to compare the life with, not a countdown as in the
// footprint. The print grows while its life is above the limit and fades near the end, and neither
// happens until bit 0 at +0x58 is set.
TEST_F(GroundImpacts, StompPrintSpreadsThenFades) {
    const vaddr s = scratch + 0x600;
    for (vaddr a = s; a < s + 0x130; a += 4) write_u32(a, 0);
    write_f32(pa::frame_time, 0.5f);
    write_u16(s + 0x128, 40);      // spreads while more than 40 ticks are left
    write_f32(s + 0x12C, 6.0f);
    write_u8(s + 0x5C, 100);
    write_f32(s + 0x2C, 10.0f);
    write_f32(s + 0x30, 20.0f);
    // Without the countdown flag nothing changes.
    write_u16(s + 0x1C, 5);
    EXPECT_EQ(call(game::stomp_dust_sprite_update, s), 1u);
    EXPECT_EQ(read_u8(s + 0x5C), 100);
    EXPECT_EQ(read_f32(s + 0x2C), 10.0f);
    write_u32(s + 0x58, 1);
    // At a life of 41 the width grows once by 6 x 0.5 = 3, and at 40 it stops. The alpha of 100
    // holds at 13, where the limit is 104, and drops to 96 at 12. Going back to 14 would allow 112
    // but leaves 96.
    struct Tick {
        int16_t life;
        uint8_t alpha;
        float width;
    } const ticks[] = {{41, 100, 13.0f}, {40, 100, 13.0f}, {31, 100, 13.0f}, {13, 100, 13.0f},
                       {12, 96, 13.0f},  {14, 96, 13.0f},  {3, 24, 13.0f}};  // the alpha never rises
    for (const Tick& t : ticks) {
        write_u16(s + 0x1C, static_cast<uint16_t>(t.life));
        EXPECT_EQ(call(game::stomp_dust_sprite_update, s), 1u);
        EXPECT_EQ(read_u8(s + 0x5C), t.alpha) << t.life;
        EXPECT_EQ(read_f32(s + 0x2C), t.width) << t.life;
        EXPECT_EQ(read_f32(s + 0x30), t.width + 10.0f) << t.life;
    }
}

// Checks a routine that fills a burst description and leaves the position to its caller. One byte
// of it depends on the views and players; the rest is fixed numbers and data floats.
TEST_F(GroundImpacts, RangedBurstDescriptorFill) {
    namespace ed = game::death_explosion_data;
    const vaddr b = scratch + 0x700, out = scratch + 0x7F0;
    write_f32(ed::out_value, 9.5f);
    write_f32(ed::speed_min, 1.5f);
    write_f32(ed::speed_range, 2.5f);
    write_f32(ed::pass_b, 3.5f);
    write_f32(ed::pass_d, 4.5f);
    struct Case {
        int32_t last_view;
        int8_t players;
        uint8_t side;
    } const cases[] = {{0, 1, 0}, {1, 7, 0}, {2, 1, 0xFF}, {0, 8, 0xFF}, {-1, -3, 0}};
    // The byte becomes 0xFF when the last view index is above 1 or there are 8 players or more, as
    // 1 against 2 and 7 against 8 show. The negative row gives 0, so both values are compared as
    // signed numbers.
    for (const Case& k : cases) {
        // Filling the block with a pattern first shows which words the routine leaves alone: the
        // three from +0x08 must still hold it afterwards.
        for (vaddr a = b; a < b + 0x54; a += 4) write_u32(a, 0xEEEEEEEE);
        write_u32(ed::last_view_index, static_cast<uint32_t>(k.last_view));
        write_u8(ed::player_count, static_cast<uint8_t>(k.players));
        call(game::ranged_burst_desc_fill, b, out);
        EXPECT_EQ(read_u32(b + 0x00), 6u);
        EXPECT_EQ(read_u32(b + 0x04), 3u);
        for (vaddr a = b + 0x08; a < b + 0x14; a += 4) EXPECT_EQ(read_u32(a), 0xEEEEEEEEu);  // the caller's position
        const float floats[] = {1.5f, 2.5f, 150, 105, 396, 612};
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_f32(b + 0x14 + 4 * i), floats[i]) << i;
        EXPECT_EQ(read_u32(b + 0x2C), 4u);
        EXPECT_EQ(read_u32(b + 0x30), 3u);
        const float pass[] = {25, 3.5f, -2, 4.5f};
        for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_f32(b + 0x34 + 4 * i), pass[i]) << i;
        const uint16_t halves[] = {20, 30, 100, 100, 12, 20};
        for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u16(b + 0x44 + 2 * i), halves[i]) << i;
        EXPECT_EQ(read_u8(b + 0x50), k.side) << k.last_view << "/" << int{k.players};
        EXPECT_EQ(read_f32(out), 9.5f);
    }
}

// Calls four small routines one after another. New draws are scripted before each of them, so a
// different number of draws in one does not shift the values expected from the next.
TEST_F(GroundImpacts, DeathExplosionClosingPieces) {
    namespace ed = game::death_explosion_data;
    for (vaddr a : {game::fn::particle_ring_spawn.address, game::fn::pulse_particle_spawn.address, game::fn::random_decal_b.address, game::fn::flash_overlay_create.address}) {
        capture_at(a, 0, 0);
    }
    write_f32(ed::spray_scale, 2.0f);
    write_f32(ed::spray_base, 1.0f);
    const vaddr q = scratch + 0x40, t = scratch + 0x80, h = scratch + 0xA0;
    // Floats and whole numbers are mixed in the argument lists, so everything is compared as raw
    // words and the expected floats are turned into their bits.
    const auto bits = [](float f) { return game::float_bits(f); };
    draws->script_unit({0.5f});
    draws->script_u32({57});
    call(game::death_explosion_ring, q, 0x1FFu, 1u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::particle_ring_spawn)[0].args.begin(),
                                    captured(game::fn::particle_ring_spawn)[0].args.begin() + 7),
              (std::vector<uint32_t>{q, bits(17.0f), 0x3FAFF1E9, bits(201.0f), 0, 0xFF, 1}));
    draws->script_unit({1.0f, 0.5f, 0.0f});
    call(game::death_explosion_spray, q, 0xFFu, 1u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::pulse_particle_spawn)[0].args.begin(),
                                    captured(game::fn::pulse_particle_spawn)[0].args.begin() + 6),
              (std::vector<uint32_t>{q, bits(11.0f), bits(2.0f), bits(100.0f), 0xFF, 1}));
    draws->script_unit({0.25f});
    draws->script_u32({71 + 70, 30});
    call(game::death_explosion_decal, t, h, 0xFFu, 1u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::random_decal_b)[0].args.begin(),
                                    captured(game::fn::random_decal_b)[0].args.begin() + 9),
              (std::vector<uint32_t>{bits(175.0f), 200, t, h, 80, 0, 1, 0xFF, 1}));
    draws->script_u32({55, 11});
    call(game::death_explosion_flash, 2u, 0xFFu, 1u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::flash_overlay_create)[0].args.begin(),
                                    captured(game::fn::flash_overlay_create)[0].args.begin() + 8),
              (std::vector<uint32_t>{255, 255, 255, 255, 30, 2, 0xFF, 1}));
}

TEST_F(GroundImpacts, ShotImpactBurstMakesSixToTenPieces) {
    capture(game::fn::particle_ring_spawn, 0, 0);
    capture(game::fn::view_shake_at_position, 0, 0);
    capture(game::fn::ranged_spray_angles, 0, 0);
    write_u32(game::shot_impact_data::burst_floats, game::float_bits(0.5f));
    const vaddr at = vec(prints_at, 10.0f, 20.0f, 30.0f);
    // The number of pieces is 6 plus the draw modulo 5: 0 gives 6, 4 gives 10, and 10 wraps back
    // to 6.
    for (auto [drawn, pieces] : {std::pair{0u, 6u}, {4u, 10u}, {10u, 6u}}) {
        capture(game::fn::ranged_spray_angles, 0, 0);
        draws->script_u32({0, drawn});  // the ring draws first
        call(game::shot_impact_burst, at, 0x1FFu, 1u);
        EXPECT_EQ(calls(game::fn::ranged_spray_angles), pieces) << drawn;
    }
    // The spray capture is installed again in every round and so counts one round, while these
    // three go on counting and end at one call per burst.
    EXPECT_EQ(calls(game::fn::particle_ring_spawn), 3u);
    EXPECT_EQ(calls(game::fn::view_shake_at_position), 3u);
    EXPECT_EQ(calls(game::fn::rumble_at_position), 3u);
    const auto& piece = captured(game::fn::ranged_spray_angles).at(0);
    EXPECT_EQ(read_f32(piece.address("origin") + 4), 20.0f);  // from the impact point
    EXPECT_EQ(piece.u32("tag"), 0xFFu);
    EXPECT_EQ(piece.u32("group"), 1u);
}

// The ranges as handed to the ranged burst, field by field.
TEST_F(GroundImpacts, ShotImpactBurstHandsItsRanges) {
    capture(game::fn::particle_ring_spawn, 0, 0);
    capture(game::fn::view_shake_at_position, 0, 0);
    capture(game::fn::burst_spawn_ranged, 0, 0x59);
    for (uint32_t i = 0; i < 3; i++) write_f32(game::shot_impact_data::burst_floats + 4 * i, 0.5f + static_cast<float>(i));
    const vaddr at = vec(prints_at, 10.0f, 20.0f, 30.0f);
    call(game::shot_impact_burst, at, 0x1FFu, 1u);
    ASSERT_EQ(calls(game::fn::burst_spawn_ranged), 1u);
    const auto& d = captured(game::fn::burst_spawn_ranged)[0];
    std::vector<int> halves;
    for (uint32_t o : {0x00, 0x02, 0x04, 0x06, 0x4C, 0x4E, 0x50, 0x52, 0x54, 0x56}) halves.push_back(d.shalf(o));
    EXPECT_EQ(halves, (std::vector<int>{0, 255, -64, 71, 25, 15, 100, 100, 12, 20})) << "the angle ranges, then S1..S6";
    EXPECT_EQ((std::vector<uint32_t>{d.word(0x08), d.word(0x0C), d.word(0x34), d.word(0x38)}), (std::vector<uint32_t>{6, 4, 7, 3}));
    std::vector<float> floats;
    // The words at +0x34 and +0x38 are whole numbers among the floats and were checked above, so
    // the loop leaves them out. The remaining thirteen start with the impact position and end with
    // the three planted values.
    for (uint32_t o = 0x10; o < 0x4C; o += 4) {
        if (o != 0x34 && o != 0x38) floats.push_back(d.real(o));
    }
    EXPECT_EQ(floats, (std::vector<float>{10, 20, 30, 23, 30, 45, 53, 203, 414, 15, 0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(d.byte(0x58), 0u);
    EXPECT_EQ((std::vector<uint32_t>{d.u32("tag"), d.u32("group")}), (std::vector<uint32_t>{0xFF, 1}));
}

// The same impact takes one of two routes: with a triangle the effect is oriented by it, and with
// a null triangle it uses the direction alone. Both routes rumble.
TEST_F(GroundImpacts, ShotImpactSurfaceWithAndWithoutTriangle) {
    capture(game::fn::particle_ring_spawn, 0, 0);
    capture(game::fn::view_shake_at_position, 0, 0);
    capture(game::fn::orient_from_triangle, 0, 0x78);
    capture(game::fn::effect_along_basis, 0, 0x78);
    const vaddr at = vec(prints_at, 10.0f, 20.0f, 30.0f), dir = vec(prints_at + 0x10, 1.0f, -2.0f, 0.5f);
    const vaddr tri = prints_at + 0x20;
    for (uint32_t i = 0; i < 9; i++) write_u16(tri + 2 * i, static_cast<uint16_t>(100 + i));
    call(game::shot_impact_surface, tri, at, dir, 0x1FFu, 1u);
    ASSERT_EQ(calls(game::fn::orient_from_triangle), 1u);
    const auto& r = captured(game::fn::orient_from_triangle)[0];
    // The direction is reversed before it is passed on, so the spray comes back out of the surface
    // against the shot.
    EXPECT_EQ(r.real(0x00), -1.0f);
    EXPECT_EQ(r.real(0x04), 2.0f);
    EXPECT_EQ(r.real(0x08), -0.5f);
    // The nine halfwords, three corners of three coordinates, are copied into the block, and the
    // halfword after them is 0, which brings the next float to a multiple of four.
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(r.shalf(0x0C + 2 * i), 100 + static_cast<int>(i));
    EXPECT_EQ(r.half(0x1E), 0);
    EXPECT_EQ(r.real(0x20), 494.0f);  // the fill's spray scale
    EXPECT_EQ(r.real(0x2C), 10.0f);
    EXPECT_EQ(r.real(0x34), 30.0f);
    EXPECT_EQ((std::vector<uint32_t>{r.u32("tag"), r.u32("group")}), (std::vector<uint32_t>{0xFF, 1}));
    call(game::shot_impact_surface, 0u, at, dir, 0xFFu, 1u);
    ASSERT_EQ(calls(game::fn::effect_along_basis), 1u);
    const auto& b = captured(game::fn::effect_along_basis)[0];
    EXPECT_EQ(b.real(0x00), -1.0f);
    // This block has no triangle in it, so its fields lie 20 bytes earlier than in the other: the
    // spray scale at +0x0C instead of +0x20 and the position at +0x18 instead of +0x2C.
    EXPECT_EQ(b.real(0x0C), 494.0f);
    EXPECT_EQ(b.real(0x18), 10.0f);
    EXPECT_EQ(b.real(0x20), 30.0f);
    EXPECT_EQ(calls(game::fn::rumble_at_position), 2u);
}

// Scatters particles and effects between two room entities named by a pair of byte indices, then
// shakes the view at the first. Entity records are 52 bytes long and begin with the position as
// three signed halfwords.
TEST_F(GroundImpacts, ScriptBurstBetweenTwoEntities) {
    constexpr vaddr table = 0x803B0000;
    write_u32(game::room_data::entities, table);
    write_u32(game::room_data::entity_count, 2);
    for (vaddr a = table; a < table + 2 * 52; a += 4) write_u32(a, 0);
    write_u16(table + 0, static_cast<uint16_t>(-300));
    write_u16(table + 2, 40);
    write_u16(table + 4, 900);
    // The halfword holds two indices, one per byte: 0 for the first entity and 1 for the second.
    write_u16(game::script_burst_data::entity_indices, 0x0001);
    capture(game::fn::func_1514470C, 0, 0);
    capture(game::fn::particle_spawn, 0, 0x7C);
    capture(game::fn::effect_from_template, 0, 0x70);
    capture(game::fn::view_shake_at_position, 0, 12);
    capture(game::fn::rumble_at_position, 0, 12);
    draws->script_u32({8});  // 21 particles
    call(game::script_entity_burst, 0x1FFu, 1u);
    const size_t particles = calls(game::fn::particle_spawn), effects = calls(game::fn::effect_from_template);
    EXPECT_EQ(particles, 21u);
    // The number of effects is left to an unscripted draw here, so just its range of 17 to 25 is
    // checked. Each piece must still have asked for one start point, whatever the total.
    EXPECT_GE(effects, 17u);
    EXPECT_LE(effects, 25u);
    EXPECT_EQ(calls(game::fn::func_1514470C), particles + effects);
    const auto& part = captured(game::fn::particle_spawn)[0];
    EXPECT_EQ(part.word(0x50), 0x12DE8u);
    EXPECT_EQ(part.word(0x68), 0x02FF0200u);  // light mode +0x6A is a byte
    EXPECT_EQ(part.word(0x70), 0x0000000Cu);
    EXPECT_EQ((std::vector<uint32_t>(part.args.begin() + 1, part.args.begin() + 7)), (std::vector<uint32_t>{3, 255, 0, 0, 0xFF, 1}));
    const auto& eff = captured(game::fn::effect_from_template)[0];
    EXPECT_EQ(eff.word(0x14), 0xD4AA08FFu);
    EXPECT_EQ(eff.half(0x0A), eff.half(0x22));
    // Two bits of this word are drawn at random for each effect, so they are masked out before the
    // rest is compared.
    EXPECT_EQ(eff.word(0x58) & ~0xC0u, 0x0082CE07u);
    EXPECT_EQ(eff.word(0x60), 0x080610FFu);
    EXPECT_EQ((std::vector<uint32_t>(eff.args.begin() + 1, eff.args.begin() + 6)), (std::vector<uint32_t>{1, 0, 4, 0xFF, 1}));
    // Shake and rumble on the first entity.
    const auto& shake = captured(game::fn::view_shake_at_position).at(0);
    EXPECT_EQ(shake.real(0), -300.0f);
    EXPECT_EQ(shake.real(8), 900.0f);
    EXPECT_EQ((std::vector<uint32_t>(shake.args.begin() + 1, shake.args.begin() + 7)),
              (std::vector<uint32_t>{0, game::float_bits(1000.0f), game::float_bits(0.001f), 5, 0xFF, 1}));
    const auto& rumble = captured(game::fn::rumble_at_position).at(0);
    EXPECT_EQ(rumble.real(4), 40.0f);
    EXPECT_EQ((std::vector<float>{rumble.f32("near"), rumble.f32("span")}), (std::vector<float>{506.0f, 1013.0f}));
    EXPECT_EQ((std::vector<uint32_t>(rumble.args.begin() + 3, rumble.args.begin() + 6)), (std::vector<uint32_t>{0x3A8163D3u, 15, 20}));
}

// With one entity in the table, index 5 lies past its end. Pieces that draw this entity are
// dropped and the others go on, so the number made varies but must match the number of start
// points.
TEST_F(GroundImpacts, ScriptBurstSkipsPiecesOfABadEntity) {
    constexpr vaddr table = 0x803B0000;
    write_u32(game::room_data::entities, table);
    write_u32(game::room_data::entity_count, 1);
    write_u16(game::script_burst_data::entity_indices, 0x0005);  // E1 past the table
    capture(game::fn::func_1514470C, 0, 0);
    capture(game::fn::particle_spawn, 0, 0);
    capture(game::fn::effect_from_template, 0, 0);
    capture(game::fn::view_shake_at_position, 0, 0);
    call(game::script_entity_burst, 0xFFu, 1u);
    for (const auto& k : captured(game::fn::func_1514470C)) EXPECT_EQ(k.address("entity"), table);
    EXPECT_EQ(calls(game::fn::particle_spawn) + calls(game::fn::effect_from_template), calls(game::fn::func_1514470C));
    EXPECT_EQ(calls(game::fn::view_shake_at_position), 1u);
    // The first entity bad too: no pieces at all, and no centre to shake.
    write_u16(game::script_burst_data::entity_indices, 0x0505);
    call(game::script_entity_burst, 0xFFu, 1u);
    // The shake count is still 1 from the first call, since the second has no valid first entity
    // to use as its centre. The piece totals still match too.
    EXPECT_EQ(calls(game::fn::view_shake_at_position), 1u);
    EXPECT_EQ(calls(game::fn::particle_spawn) + calls(game::fn::effect_from_template), calls(game::fn::func_1514470C));
}

// Each piece draws its values in order from the game's ranges: bases and
// ranges all distinct, so a base taken for a range, a wrong modulus, the
// entities swapped or the yaw and pitch words swapped show.
TEST_F(GroundImpacts, ScriptBurstPiecesTakeTheirDrawsAndRanges) {
    constexpr vaddr table = 0x803B0000, made = 0x803C0000;
    write_u32(game::room_data::entities, table);
    write_u32(game::room_data::entity_count, 2);
    write_u16(game::script_burst_data::entity_indices, 0x0001);
    // The layout is irregular, which is why the values differ. The particle spin has its base
    // first and its range second, the next pairs are the other way round, and for the effects the
    // size pair, 40 and 30, sits between the two speed values, 11 and 3.
    const float ranges[16] = {-12.5f, 25.0f, 6.0f, 2.5f, 4.0f, 9.0f, -0.5f, -1.25f,
                              1.03f,  0.7f,  11.0f, 40.0f, 30.0f, 3.0f, -0.25f, -0.75f};
    for (uint32_t i = 0; i < 16; i++) write_f32(game::script_burst_data::particle_floats + 4 * i, ranges[i]);
    capture(game::fn::func_1514470C, 0, 0);
    capture(game::fn::dir_from_angles, 0, 0);
    capture(game::fn::particle_spawn, 0, 0x7C);
    capture(game::fn::effect_from_template, 0, 0x70, made);
    // 13 particles: the first (life, entity E1, yaw, pitch) then twelve more.
    draws->script_u32({0, 30, 1, 100, 50});
    draws->script_unit({0.25f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.5f, 0.8f});
    // Filler draws for the other twelve particles, four whole and eight unit draws each. They keep
    // the queue in step, so the values scripted below reach the first effect.
    for (int i = 0; i < 12 * 4; i++) draws->script_u32({0});
    for (int i = 0; i < 12 * 8; i++) draws->script_unit({0.5f});
    // 17 effects with the first flag bit only; the first (life, alpha, E0, yaw, pitch).
    draws->script_u32({0, 1, 0, 45, 200, 0, 60, 80});
    draws->script_unit({0.3f, 0.25f, 0.6f});
    call(game::script_entity_burst, 0xFFu, 1u);
    ASSERT_EQ(calls(game::fn::particle_spawn), 13u);
    ASSERT_EQ(calls(game::fn::effect_from_template), 17u);
    // The first U sets the number of particles; the twelve letters after it are one whole
    // particle. A refactoring has to keep this order, because later draws depend on it.
    EXPECT_EQ(draws->order().substr(0, 13), "UURRRRRRUUURR");
    const auto& part = captured(game::fn::particle_spawn)[0];
    EXPECT_EQ(part.shalf(0x54), 44) << "40 + U % 26";
    EXPECT_EQ(part.real(0x08), 0.25f * 6.0f + 2.5f);
    EXPECT_EQ(part.real(0x0C), part.real(0x08));
    EXPECT_EQ(part.real(0x10), 0.1f * 360.0f);
    EXPECT_EQ(part.real(0x14), 0.2f * 360.0f);
    EXPECT_EQ(part.real(0x18), 0.3f * 360.0f);
    EXPECT_EQ(part.real(0x40), 0.4f * 25.0f + -12.5f);
    EXPECT_EQ(part.real(0x48), 0.6f * 25.0f + -12.5f);
    EXPECT_EQ(part.real(0x4C), 0.8f * -0.5f + -1.25f);
    const auto& start = captured(game::fn::func_1514470C)[0];
    EXPECT_EQ(start.address("entity"), table + 52) << "an odd draw picks the second entity";
    // The start point and, below, the direction are written straight into the template, at +0x28
    // and +0x34. The addresses are therefore measured from the template handed to the spawner.
    EXPECT_EQ(start.address("point"), part.args[0] + 0x28);
    const auto& aim = captured(game::fn::dir_from_angles)[0];
    // The angles are negative and get cut to the width of their arguments: -77 becomes 65459 as a
    // halfword, and the pitch of -21 becomes 235 as a byte.
    EXPECT_EQ(aim.u32("yaw"), static_cast<uint16_t>(7 - 84)) << "100 % 31 - 84";
    EXPECT_EQ(aim.u32("pitch"), static_cast<uint8_t>(24 - 45)) << "50 % 26 - 45";
    EXPECT_EQ(aim.f32("length"), 0.5f * 4.0f + 9.0f);
    EXPECT_EQ(aim.address("out"), part.args[0] + 0x34);

    const auto& eff = captured(game::fn::effect_from_template)[0];
    EXPECT_EQ(eff.shalf(0x0A), 44) << "30 + U % 31";
    EXPECT_EQ(eff.shalf(0x22), 44);
    EXPECT_EQ(eff.byte(0x1B), 254) << "155 + U % 101";
    EXPECT_EQ(eff.real(0x24), 1.03f);
    EXPECT_EQ(eff.real(0x28), 0.3f * 30.0f + 40.0f);
    EXPECT_EQ(eff.real(0x2C), eff.real(0x28));
    EXPECT_EQ(eff.real(0x54), 0.6f * -0.25f + -0.75f);
    EXPECT_EQ(eff.word(0x58), 0x0082CE47u);
    // Index 13 is the first effect, because the thirteen particles made one call each before it.
    // An even draw picked the first entity this time.
    const auto& eff_start = captured(game::fn::func_1514470C)[13];
    EXPECT_EQ(eff_start.address("entity"), table);
    EXPECT_EQ(eff_start.address("point"), eff.args[0] + 0x30);
    const auto& eff_aim = captured(game::fn::dir_from_angles)[13];
    EXPECT_EQ(eff_aim.u32("yaw"), static_cast<uint16_t>(19 - 89)) << "60 % 41 - 89";
    EXPECT_EQ(eff_aim.u32("pitch"), static_cast<uint8_t>(29 - 64)) << "80 % 51 - 64";
    EXPECT_EQ(eff_aim.f32("length"), 0.25f * 11.0f + 3.0f);
    EXPECT_EQ(eff_aim.address("out"), eff.args[0] + 0x48);
    // The spawner returns the same address for all 17 effects, so this reads what was written last
    // behind the template part. The value is the tenth of the planted floats.
    EXPECT_EQ(read_f32(made + 0xA8), 0.7f) << "each effect's payload float";
}

} // namespace
