// The death effects of character types, the lit piece bursts and the wall
// splat, with the effect services recording what they are handed.
#include <cmath>
#include <limits>

#include "death_effect_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/external_routines.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/modes/sprite_objects.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/debris.h"
#include "game/effects/debris_class.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/emitters/lit_tumbler.h"
#include "game/fire_effects/impact_effects.h"
#include "game/lights/light_controllers.h"
#include "game/menus/flash_overlays.h"
#include "game/behaviours/common/lit_objects.h"

namespace {

namespace g = game;

// The real lit piece burst makes base + U % (range + 1) pieces.
TEST_F(DeathEffects, LitPieceBurstsMakeTheirCountOfPieces) {
    // The real burst takes the recorder's place, so its pieces can be counted one level down.
    // lit_object_create answers 0 and the whole count is still expected: a piece that was not made
    // must not end the loop.
    real(game::fn::lit_piece_burst, g::lit_piece_burst);
    neighbours.fake(game::fn::lit_object_create, 0);
    // The large burst has base 13 and range 8, so a draw of 8 gives 13 + 8 % 9 = 21 and 9 wraps to
    // 13. The small one has 5 and 5: 5 gives 10 and 6 wraps to 5. The wrapping rows would catch a
    // modulus of range instead of range + 1.
    const struct {
        const char* name;
        recomp_func_t* burst;
        uint32_t drawn;
        size_t pieces;
    } rows[] = {
        {"large, lowest", g::char_lit_piece_burst, 0, 13}, {"large, highest", g::char_lit_piece_burst, 8, 21},
        {"large, wraps", g::char_lit_piece_burst, 9, 13},  {"small, lowest", g::lit_piece_burst_small, 0, 5},
        {"small, highest", g::lit_piece_burst_small, 5, 10}, {"small, wraps", g::lit_piece_burst_small, 6, 5},
    };
    const vaddr at = vec(data, 1.0f, 2.0f, 3.0f);
    for (const auto& row : rows) {
        const size_t before = neighbours.count(game::fn::lit_object_create);
        const size_t flashes = calls(game::fn::effect_from_template), lights = calls(game::fn::light_at_position);
        // One whole-number draw is scripted, so the count has to be the first such draw the burst
        // makes; a flash or light drawn ahead of it would take the value.
        draws->script_u32({row.drawn});
        call(row.burst, at, 9u, 1u);
        EXPECT_EQ(neighbours.count(game::fn::lit_object_create) - before, row.pieces) << row.name;
        // The flash and the light belong to the burst, not to its pieces: one of each whether 5 or
        // 21 pieces are made.
        EXPECT_EQ(calls(game::fn::effect_from_template) - flashes, 1u) << row.name;
        EXPECT_EQ(calls(game::fn::light_at_position) - lights, 1u) << row.name;
    }
}

// Each burst hands lit_piece_burst its own record: the small one a fixed
// size base and its ranges from the first three floats, the large one all
// four from the next four; the rest from its column of the table.
TEST_F(DeathEffects, LitPieceBurstsFillTheirRecords) {
    // The 116 bytes of the record are copied at the call, up to and including the four bytes from
    // 0x70 that are compared last.
    capture(game::fn::lit_piece_burst, 0, 116);
    // The floats are a whole step apart, so a read from the wrong slot gives a visibly different
    // value: slot 3 holds 4.5, which must turn up as the large burst's size and nowhere in the
    // small one.
    for (uint32_t i = 0; i < 7; i++) write_f32(fd::lit_piece_floats + 4 * i, 1.5f + static_cast<float>(i));
    // The columns hold what differs between the two records; the fields compared with literals
    // below are common to both bursts.
    const struct {
        const char* name;
        recomp_func_t* burst;
        uint32_t count, count_range;
        float size, size_range, extra, extra_range, speed, speed_range;
        int pitch, pitch_range, life_range, blue;
    } rows[] = {
        {"small", g::lit_piece_burst_small, 5, 5, 20.0f, 1.5f, 2.5f, 3.5f, 39.0f, 35.0f, -31, 80, 30, 255},
        {"large", g::char_lit_piece_burst, 13, 8, 4.5f, 5.5f, 6.5f, 7.5f, 152.0f, 100.0f, -20, 50, 15, 180},
    };
    const vaddr at = vec(data, 10.5f, -20.25f, 30.125f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The tag is passed wider than a byte: 0x109 must reach the burst as 0x109 & 0xFF = 9,
        // while the group goes through as 1.
        call(row.burst, at, 0x109u, 1u);
        const auto& d = captured(game::fn::lit_piece_burst).back();
        EXPECT_EQ(d.words({"tag", "group"}), (std::vector<uint32_t>{9, 1}));
        EXPECT_EQ((std::vector<uint32_t>{d.word(0x00), d.word(0x04)}), (std::vector<uint32_t>{row.count, row.count_range}));
        EXPECT_EQ((std::vector<float>{d.real(0x08), d.real(0x0C), d.real(0x10)}), (std::vector<float>{10.5f, -20.25f, 30.125f}));
        EXPECT_EQ((std::vector<float>{d.real(0x14), d.real(0x18), d.real(0x1C), d.real(0x20), d.real(0x24), d.real(0x28)}),
                  (std::vector<float>{row.size, row.size_range, row.extra, row.extra_range, row.speed, row.speed_range}));
        // Read as signed halfwords, as the pitch bases -31 and -20 would otherwise show as 65505
        // and 65516.
        EXPECT_EQ((std::vector<int>{d.shalf(0x2C), d.shalf(0x2E), d.shalf(0x30), d.shalf(0x32)}),
                  (std::vector<int>{0, 255, row.pitch, row.pitch_range}));
        EXPECT_EQ((std::vector<uint32_t>{d.word(0x34), d.word(0x38)}), (std::vector<uint32_t>{3, 2}));
        EXPECT_EQ((std::vector<int>{d.shalf(0x3C), d.shalf(0x3E), d.half(0x40)}), (std::vector<int>{20, row.life_range, 1}));
        // The end is exclusive, so this takes the 23 bytes 0x42 to 0x58. The row's blue is in
        // there twice, at 0x47 and 0x4F, and both must follow the burst's own value.
        const std::vector<uint8_t> bytes(d.record.begin() + 0x42, d.record.begin() + 0x59);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 2, 3, 255, 255, static_cast<uint8_t>(row.blue), 255, 0, 0, 0, 0, 255, 255,
                                               static_cast<uint8_t>(row.blue), 255, 0, 0, 0, 0, 255, 0, 3, 36}));
        EXPECT_EQ((std::vector<uint32_t>{d.word(0x5C), d.word(0x60)}), (std::vector<uint32_t>{0x00200005, 0x00060600}));
        EXPECT_EQ((std::vector<int>{d.shalf(0x64), d.shalf(0x66), d.shalf(0x68), d.byte(0x6A)}), (std::vector<int>{8, 31, 1, 0}));
        EXPECT_EQ(d.real(0x6C), 1.0f);
        EXPECT_EQ(std::vector<uint8_t>(d.record.begin() + 0x70, d.record.end()), (std::vector<uint8_t>{255, 0, 255, 255}));
    }
}

// Both routines take the same centre, tag and group, but the flash hands on a 112-byte template
// while the light passes its strength and colours as plain arguments and its position through a
// pointer. Their draws are scripted separately, just before each call.
TEST_F(DeathEffects, BurstFlashAndLightDrawTheirRanges) {
    capture(game::fn::effect_from_template, 0, 112);
    capture(game::fn::light_at_position, 0, 6);
    // Fractions on x and y, one of them negative, let the light's conversion to whole numbers show
    // which way it rounds.
    const vaddr at = vec(data, 10.7f, -2.5f, 3.0f);
    draws->script_u32({6, 1, 0});
    // The flash's size comes from this one unit draw; at the middle of the range it is 750.
    draws->script_unit({0.5f});
    call(g::burst_flash_effect, at, 9u, 1u);
    const auto& t = captured(game::fn::effect_from_template)[0];
    EXPECT_EQ(t.shalf(0x0A), 10);
    EXPECT_FLOAT_EQ(t.real(0x28), 750.0f);
    EXPECT_EQ(t.word(0x58), 0xC241u);
    EXPECT_EQ(t.byte(0x1D), 43);
    EXPECT_EQ(t.words({"kind", "payload", "tag", "group"}), (std::vector<uint32_t>{1, 0, 9, 1}));
    draws->script_u32({8, 100});
    call(g::burst_light, at, 9u, 1u);
    const auto& l = captured(game::fn::light_at_position)[0];
    EXPECT_EQ(l.shalf(0x02), 11);
    // The drawn range is the strength; the colour stays white.
    EXPECT_EQ(l.words({"strength", "red", "green", "blue", "group_mask"}),
              (std::vector<uint32_t>{155, 255, 255, 255, 255}));
    EXPECT_EQ(read_u32(l.address("position")), 10u);  // truncated toward zero
    // -2.5 becomes -2. Rounding down would give -3, so the negative coordinate is what separates
    // truncation from a floor.
    EXPECT_EQ(static_cast<int32_t>(read_u32(l.address("position") + 4)), -2);
    EXPECT_EQ(l.u32("tag"), 9u);
}

// Two calls check both ends of the drawn ranges. Alpha is 200 + U % 56 and is drawn first: 55
// gives 255 and 56 wraps to 200. Lifetime is 15 + U % 11: 10 gives 25 and 11 wraps to 15.
TEST_F(DeathEffects, ShotImpactFlashIsAPaleBlueOverlay) {
    capture(game::fn::flash_overlay_create, 0, 0);
    draws->script_u32({55, 10, 56, 11});
    call(g::shot_impact_flash, 0x1234u, 1u);
    call(g::shot_impact_flash, 0x1234u, 1u);
    const auto& a = captured(game::fn::flash_overlay_create);
    // The first eight argument words in order: three colour bytes, alpha, lifetime, a zero, then
    // tag and group. The tag 0x1234 is cut to its low byte 0x34.
    EXPECT_EQ((std::vector<uint32_t>(a[0].args.begin(), a[0].args.begin() + 8)),
              (std::vector<uint32_t>{0xCC, 0xCC, 0xFF, 255, 25, 0, 0x34, 1}));
    EXPECT_EQ(a[1].u32("alpha"), 200u);
    EXPECT_EQ(a[1].u32("lifetime"), 15u);
}

// Three updates of one hand-built handler. Each update tries the character first and the joint
// second, with a separate draw and chance for either, and a burst that is made takes a further
// draw for its flash, so the scripted draws only line up if that order is kept.
TEST_F(DeathEffects, LitBurstUpdateComparesStrictlyAndEndsWithItsCharacter) {
    capture(game::fn::lit_piece_burst, 0, 0x14);
    make_character(20);
    // The first chance is the one for a burst on the character, the second the one for a burst at
    // the joint.
    write_f32(fd::burst_probabilities, 0.5f);
    write_f32(fd::burst_probabilities + 4, 0.25f);
    const vaddr h = 0x80370000;
    // The handler's fields: its character at +0x28, that character's identity byte at +0x2C, the
    // timer at +0x0E, the tag at +0x0C and the group at +0x01. The timer is set well above zero so
    // that running out cannot be mistaken for the ending tested below.
    write_u32(h + 0x28, character);
    write_u8(h + 0x2C, 7);
    write_u16(h + 0x0E, 100);
    write_u8(h + 0x0C, 0x44);
    write_u8(h + 0x01, 1);
    // Joint 5 (matrix +0x140) offset by the burst's joint point.
    vec(fd::burst_joint_offset, 2.0f, 3.0f, 4.0f);
    const auto centre = [&](size_t k) {
        const auto& d = captured(game::fn::lit_piece_burst).at(k);
        return std::vector<float>{d.real(0x08), d.real(0x0C), d.real(0x10)};
    };
    // A draw equal to the character's chance 0.5 makes no burst there, one
    // just below the joint's 0.25 bursts at the joint; then draws of 0.3 burst
    // on the character only (each burst's flash draws its size between).
    draws->script_unit({0.5f, 0.2499f, 0.9f, 0.3f, 0.9f, 0.3f});
    call(g::char_lit_burst_update, h);
    ASSERT_EQ(calls(game::fn::lit_piece_burst), 1u);
    // Joint 5 stands at (5, 1005, -5) in the test model; adding the offset (2, 3, 4) gives (7,
    // 1008, -1).
    EXPECT_EQ(centre(0), (std::vector<float>{7.0f, 1008.0f, -1.0f})) << "the joint's point";
    // The burst carries the handler's own tag and group, not fixed values.
    EXPECT_EQ(captured(game::fn::lit_piece_burst)[0].words({"tag", "group"}), (std::vector<uint32_t>{0x44, 1}));
    // The second update draws 0.3, below 0.5, and bursts on the character; 0.9 goes to the flash;
    // the last 0.3 is not below 0.25, so the joint stays quiet.
    call(g::char_lit_burst_update, h);
    ASSERT_EQ(calls(game::fn::lit_piece_burst), 2u);
    EXPECT_EQ(centre(1), (std::vector<float>{100.0f, 50.0f, -200.0f})) << "the character's position";
    write_u8(h + 0x2C, 8);  // the slot holds another character now
    call(g::char_lit_burst_update, h);
    // A timer of -1 ends the handler. The identity is checked before any burst is tried, so the
    // count stays at 2.
    EXPECT_EQ(static_cast<int16_t>(read_u16(h + 0x0E)), -1);
    EXPECT_EQ(calls(game::fn::lit_piece_burst), 2u);
}

// The ring makes 10 + U % 8 effects, so draws of 0 and 7 give 10 and 17, the two ends of the
// range. The real ring routine runs here, which is what lets the effects themselves be counted.
TEST_F(DeathEffects, DeathRingThrowsItsEffectsAndParticlesThirtyUp) {
    capture(game::fn::particle_burst_from_ranges, 0, 60);
    real(game::fn::ring_effect_burst, g::ring_effect_burst);
    make_character(127);
    for (uint32_t drawn : {0u, 7u}) {
        // The ring's effects may go through either of two creators, so the counts of both are
        // added; watching one alone would miss part of the ring.
        const size_t before = calls(game::fn::effect_from_template) + calls(game::fn::effect_from_template_std);
        draws->script_u32({drawn});
        call(g::type_death_ring_particles, character, 0x21u, 3u);
        EXPECT_EQ(calls(game::fn::effect_from_template) + calls(game::fn::effect_from_template_std) - before,
                  10u + drawn);
    }
    const auto& p = captured(game::fn::particle_burst_from_ranges)[0];
    EXPECT_EQ(p.word(0x00), 36u);
    EXPECT_EQ(p.word(0x04), 10u);
    // The character stands at y 50, and the particles start 30 above it.
    EXPECT_FLOAT_EQ(p.real(0x0C), 80.0f);
    EXPECT_EQ(p.shalf(0x18), -40);
    EXPECT_EQ(p.address("ids"), fd::ring_particle_sprites);
    EXPECT_EQ(p.u32("n"), 5u);
    // Compared as bits, which demands the exact float 65 and not a value that rounds to it.
    EXPECT_EQ(game::float_bits(p.f32("start_offset")), g::float_bits(65.0f));
    EXPECT_EQ(p.words({"tag", "group"}), (std::vector<uint32_t>{0x21, 3}));
    // The ring's effects keep the caller's tag; 255 is the template byte.
    ASSERT_FALSE(captured(game::fn::effect_from_template).empty());
    for (const auto& e : captured(game::fn::effect_from_template)) {
        EXPECT_EQ(e.words({"tag", "group"}), (std::vector<uint32_t>{0x21, 3}));
    }
}

// Both descriptors field by field, with the game-data floats planted apart
// (0.5, 1.5, ... from the size factor at 0x8009F7DC to the spin range).
TEST_F(DeathEffects, DeathRingDescriptorsCarryTheirRangesAndGameDataFloats) {
    // 108 bytes reach to the end of the ring descriptor's last float at 0x68; the particle
    // record's last float at 0x38 ends at 60.
    capture(game::fn::ring_effect_burst, 0, 108);
    capture(game::fn::particle_burst_from_ranges, 0, 60);
    // Ten floats, 0.5 to 9.5, each expected in one place: the ring takes the first five (0x2C,
    // 0x30, 0x54, 0x58, 0x68) and the particle burst the other five (0x24, 0x28, 0x30, 0x34,
    // 0x38). A shifted or doubled read breaks at least one of the comparisons.
    for (uint32_t i = 0; i < 10; i++) write_f32(fd::ring_particle_floats + 4 * i, 0.5f + static_cast<float>(i));
    make_character(127);
    call(g::type_death_ring_particles, character, 0x21u, 3u);
    ASSERT_EQ(calls(game::fn::ring_effect_burst), 1u);
    const auto& r = captured(game::fn::ring_effect_burst)[0];
    EXPECT_EQ(r.words({"template_byte", "tag", "group"}), (std::vector<uint32_t>{255, 0x21, 3}));
    // The pair 10 and 7 is the count's base and range, the same numbers the previous test sees as
    // 10 to 17 effects.
    EXPECT_EQ((std::vector<int16_t>{r.shalf(0x00), r.shalf(0x02), r.shalf(0x10), r.shalf(0x12)}),
              (std::vector<int16_t>{10, 7, 30, 15}));
    EXPECT_EQ(r.byte(0x04), 108u);
    EXPECT_EQ(r.half(0x06), 0x5103u);
    EXPECT_EQ(r.word(0x08), 0x00200005u);
    // Or-ing the three words checks in one go that all of them are zero, since a single set bit in
    // any would survive.
    EXPECT_EQ(r.word(0x0C) | r.word(0x14) | r.word(0x18), 0u);
    EXPECT_EQ(std::vector<uint8_t>(r.record.begin() + 0x1C, r.record.begin() + 0x26),
              (std::vector<uint8_t>{127, 75, 6, 255, 128, 83, 0, 100, 100, 255}));
    EXPECT_EQ((std::vector<int16_t>{r.shalf(0x26), r.shalf(0x28), r.shalf(0x2A)}), (std::vector<int16_t>{32, 7, 32}));
    EXPECT_EQ((std::vector<float>{r.real(0x2C), r.real(0x30), r.real(0x34)}), (std::vector<float>{0.5f, 1.5f, 200.0f}));
    EXPECT_EQ((std::vector<float>{r.real(0x38), r.real(0x3C), r.real(0x40)}),
              (std::vector<float>{100.0f, 80.0f, -200.0f})) << "30 above the character";
    // Bases and ranges are interleaved in memory: yaw base 0x44, pitch base 0x46, yaw range 0x48,
    // pitch range 0x4A. The list reads them out of address order to keep each base beside its
    // range. A yaw range of 255 covers the whole circle of byte angles.
    EXPECT_EQ((std::vector<int16_t>{r.shalf(0x44), r.shalf(0x48), r.shalf(0x46), r.shalf(0x4A)}),
              (std::vector<int16_t>{0, 255, -25, 21})) << "yaw base and range, pitch base and range";
    EXPECT_EQ((std::vector<float>{r.real(0x4C), r.real(0x50), r.real(0x54), r.real(0x58)}),
              (std::vector<float>{5.0f, 25.0f, 2.5f, 3.5f}));
    EXPECT_EQ(r.word(0x5C), 0x00040E07u);
    EXPECT_EQ(std::vector<uint8_t>(r.record.begin() + 0x60, r.record.begin() + 0x65),
              (std::vector<uint8_t>{16, 255, 8, 6, 1}));
    EXPECT_EQ(r.real(0x68), 4.5f) << "each effect's payload";

    ASSERT_EQ(calls(game::fn::particle_burst_from_ranges), 1u);
    const auto& p = captured(game::fn::particle_burst_from_ranges)[0];
    EXPECT_EQ((std::vector<uint32_t>{p.word(0x00), p.word(0x04)}), (std::vector<uint32_t>{36, 10}));
    // The particle burst shares the ring's centre, the character's position with 30 added to y, so
    // the two stay concentric.
    EXPECT_EQ((std::vector<float>{p.real(0x08), p.real(0x0C), p.real(0x10)}),
              (std::vector<float>{100.0f, 80.0f, -200.0f}));
    EXPECT_EQ((std::vector<int16_t>{p.shalf(0x14), p.shalf(0x16), p.shalf(0x18), p.shalf(0x1A)}),
              (std::vector<int16_t>{0, 255, -40, 20}));
    // 11 and 8 are fixed in the routine; 5.5 and 6.5 are the sixth and seventh planted floats.
    EXPECT_EQ((std::vector<float>{p.real(0x1C), p.real(0x20), p.real(0x24), p.real(0x28)}),
              (std::vector<float>{11.0f, 8.0f, 5.5f, 6.5f}));
    EXPECT_EQ((std::vector<int16_t>{p.shalf(0x2C), p.shalf(0x2E)}), (std::vector<int16_t>{34, 15}));
    EXPECT_EQ((std::vector<float>{p.real(0x30), p.real(0x34), p.real(0x38)}), (std::vector<float>{7.5f, 8.5f, 9.5f}));
    EXPECT_EQ((std::vector<vaddr>{p.address("ids"), p.address("scales")}),
              (std::vector<vaddr>{fd::ring_particle_sprites, fd::ring_particle_scales}));
    EXPECT_EQ(p.words({"n", "switch_100000", "tag", "group"}), (std::vector<uint32_t>{5, 0, 0x21, 3}));
    EXPECT_EQ(p.f32("start_offset"), 65.0f);
}

// This form takes the character alone, so the tag 255 and group 1 seen on the ring are its own
// choice, unlike the particle ring, which passes on its caller's.
TEST_F(DeathEffects, DebrisRingLeaves105AboveTheFloor) {
    capture(game::fn::ring_effect_burst, 0, 108);
    capture(game::fn::char_debris_effects, 0, 0);
    make_character(16);
    call(g::type_death_debris_ring, character);
    const auto& d = captured(game::fn::char_debris_effects)[0];
    // The character comes first and the other seven words are constants, so a swapped flag among
    // them would show here.
    EXPECT_EQ((std::vector<uint32_t>(d.args.begin(), d.args.begin() + 8)),
              (std::vector<uint32_t>{character, 0, 0, 1, 0, 0, 255, 1}));
    const auto& r = captured(game::fn::ring_effect_burst)[0];
    EXPECT_EQ(r.shalf(0x00), 17);
    EXPECT_EQ(r.shalf(0x02), 7);
    EXPECT_FLOAT_EQ(r.real(0x3C), 115.0f);
    // The word differs from the death ring's 0x00040E07 in the single bit 0x40000000.
    EXPECT_EQ(r.word(0x5C), 0x40040E07u);
    EXPECT_EQ((std::vector<uint32_t>{r.u32("template_byte"), r.u32("tag"), r.u32("group")}),
              (std::vector<uint32_t>{255, 255, 1}));
}

// A particle reaching the floor ends in a shower and a ring 20 above the
// floor height it was given, with the game data's floats each in its field.
TEST_F(DeathEffects, AFloorHitRingBurstShowersAndRingsTwentyAboveTheFloor) {
    capture(game::fn::particle_burst_from_ranges, 0, 60);
    capture(game::fn::ring_effect_burst, 0, 108);
    // Nine floats from 1.25 to 9.25. The shower takes slots 0 to 4 and the ring slots 5 to 8, with
    // slot 5 used twice, at 0x54 and 0x58.
    for (uint32_t i = 0; i < 9; i++) write_f32(fd::floor_ring_floats + 4 * i, 1.25f + static_cast<float>(i));
    const auto k = [](uint32_t i) { return 1.25f + static_cast<float>(i); };
    particle_at(0.0f);
    // The particle's own y of 99 is a decoy: x and z must come from it, but the height must come
    // from the floor argument, 40 + 20 = 60.
    vec(particle + 0x38, 7.0f, 99.0f, -8.0f);
    write_u8(particle + 0x0C, 0x21);
    write_u8(particle + 0x01, 1);
    // The floor height travels as the bits of a float in the fifth argument. The answer 0 tells
    // the caller that the particle is finished.
    EXPECT_EQ(U32(call(g::particle_floor_hit_ring_burst, particle, 0u, 0u, 0u, g::float_bits(40.0f), 0u)), 0u);
    ASSERT_EQ(calls(game::fn::particle_burst_from_ranges), 1u);
    const auto& p = captured(game::fn::particle_burst_from_ranges)[0];
    EXPECT_EQ((std::vector<uint32_t>{p.word(0x00), p.word(0x04)}), (std::vector<uint32_t>{5, 4}));
    EXPECT_EQ((std::vector<float>{p.real(0x08), p.real(0x0C), p.real(0x10)}), (std::vector<float>{7.0f, 60.0f, -8.0f}));
    EXPECT_EQ((std::vector<int16_t>{p.shalf(0x14), p.shalf(0x16), p.shalf(0x18), p.shalf(0x1A), p.shalf(0x2C), p.shalf(0x2E)}),
              (std::vector<int16_t>{0, 255, -64, 34, 30, 15}));
    EXPECT_EQ((std::vector<float>{p.real(0x1C), p.real(0x20), p.real(0x24), p.real(0x28), p.real(0x30), p.real(0x34), p.real(0x38)}),
              (std::vector<float>{12.0f, 8.0f, k(0), k(1), k(2), k(3), k(4)}));
    // One sprite and one scale are in the lists, so n is 1, and switch_100000 is on here while the
    // death ring leaves it off. Tag and group are the particle's, read from +0x0C and +0x01.
    EXPECT_EQ(p.words({"ids", "scales", "n", "start_offset", "switch_100000", "tag", "group"}),
              (std::vector<uint32_t>{fd::floor_ring_sprite, fd::floor_ring_scale, 1, 0, 1, 0x21, 1}));
    ASSERT_EQ(calls(game::fn::ring_effect_burst), 1u);
    const auto& r = captured(game::fn::ring_effect_burst)[0];
    // The halfwords are listed by address: the counts 5 and 8 first, and at the end the angles in
    // the layout yaw base, pitch base, yaw range, pitch range, that is 0, -40, 255, 40.
    EXPECT_EQ((std::vector<int16_t>{r.shalf(0x00), r.shalf(0x02), r.shalf(0x10), r.shalf(0x12), r.shalf(0x26), r.shalf(0x28),
                                    r.shalf(0x2A), r.shalf(0x44), r.shalf(0x46), r.shalf(0x48), r.shalf(0x4A)}),
              (std::vector<int16_t>{5, 8, 30, 15, 14, 18, 14, 0, -40, 255, 40}));
    EXPECT_EQ((std::vector<uint32_t>{r.byte(0x23), r.byte(0x24), r.word(0x5C)}), (std::vector<uint32_t>{100, 155, 0x00840E07}));
    // 218, 19 and 8 are constants of the routine sitting between fields from game data, so a float
    // written one field too far lands on one of them and is noticed.
    EXPECT_EQ((std::vector<float>{r.real(0x2C), r.real(0x30), r.real(0x34), r.real(0x38), r.real(0x3C), r.real(0x40), r.real(0x4C),
                                  r.real(0x50), r.real(0x54), r.real(0x58), r.real(0x68)}),
              (std::vector<float>{k(6), 218.0f, k(7), 7.0f, 60.0f, -8.0f, 19.0f, 8.0f, k(5), k(5), k(8)}));
    EXPECT_EQ(r.words({"template_byte", "tag", "group"}), (std::vector<uint32_t>{255, 0x21, 1}));
}

// Two line spawns of kind 13 along the root joint's points: A2 to A3 aimed
// along C2 - B2, then A3 to A0 along C3 - B3, each of 14 to 20 points.
TEST_F(DeathEffects, JointLineSpawnsRunAlongTheRootJointsPoints) {
    // One recorded call: the float arguments in the order they are read below, the direction
    // copied out of memory, and the three words compared at the end.
    struct Line {
        std::vector<float> words;
        std::array<float, 3> direction;
        uint32_t kind, word, tag;
    };
    std::vector<Line> lines;
    // The direction arrives as a pointer, so it has to be copied while the call is running. Read
    // after the routine has returned, the same memory could hold the second line's direction or
    // something else entirely.
    neighbours.fake(game::fn::line_spawn_callback, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::line_spawn_callback);
        Line l{};
        for (const char* w : {"x0", "y0", "z0", "x1", "y1", "z1", "count", "callback_float"}) l.words.push_back(got.f32(w));
        const vaddr d = got.u32("callback_word_b");
        l.direction = {g::read_f32(rd, d), g::read_f32(rd, d + 4), g::read_f32(rd, d + 8)};
        l.kind = got.u32("kind");
        l.word = got.u32("callback_word");
        l.tag = got.u32("callback_byte");
        lines.push_back(l);
    });
    // Three groups of four points, 48 bytes a group and 12 a point. A point i of group t is (100t
    // + i(t + 1), 10i, -t): A2 is (2, 20, 0), B2 is (104, 20, -1) and C2 is (206, 20, -2). The
    // factor t + 1 makes the difference between groups depend on i, so a wrong index shows.
    for (uint32_t t = 0; t < 3; t++) {
        for (uint32_t i = 0; i < 4; i++) {
            vec(fd::line_offsets + 48 * t + 12 * i, 100.0f * t + static_cast<float>(i * (t + 1)), 10.0f * i, -1.0f * t);
        }
    }
    // Both early exits are tried before the real case: a null character, then one without joints.
    // Neither may reach the spawner.
    call(g::char_joint_line_spawns, 0u, 0x1C5u, 1u);
    make_character(30, false);
    call(g::char_joint_line_spawns, character, 0x1C5u, 1u);
    EXPECT_TRUE(lines.empty()) << "no character, no joints: nothing";
    make_character(30);
    // The count is 14 + 6u and is handed on as a float without rounding: 0.5 gives 17 and 0.25
    // gives 15.5.
    draws->script_unit({0.5f, 0.25f});
    call(g::char_joint_line_spawns, character, 0x1C5u, 1u);
    ASSERT_EQ(lines.size(), 2u);
    // World points: the offset moved by joint 0 to (0, 1000, 0).
    EXPECT_EQ(lines[0].words, (std::vector<float>{2.0f, 1020.0f, 0.0f, 3.0f, 1030.0f, 0.0f, 17.0f, 0.0f}));
    // A difference of two points, so the joint's 1000 of height cancels: (206 - 104, 0, -2 + 1) =
    // (102, 0, -1). A y of 1000 here would mean that only one end had been moved into the world.
    EXPECT_EQ(lines[0].direction, (std::array<float, 3>{102.0f, 0.0f, -1.0f})) << "C2 - B2";
    EXPECT_EQ(lines[1].words, (std::vector<float>{3.0f, 1030.0f, 0.0f, 0.0f, 1000.0f, 0.0f, 15.5f, 0.0f}));
    EXPECT_EQ(lines[1].direction, (std::array<float, 3>{103.0f, 0.0f, -1.0f})) << "C3 - B3";
    for (const Line& l : lines) {
        // The tag 0x1C5 is cut to its low byte.
        EXPECT_EQ((std::vector<uint32_t>{l.kind, l.word, l.tag}), (std::vector<uint32_t>{13, 0, 0xC5}));
    }
}

// The source faces byte 0x50: the spray's centre, a quarter turn on, is the
// byte 0x90 read back signed (-112). Game data's floats are planted apart,
// so each record shows which float went where.
TEST_F(DeathEffects, SprayByVictimType) {
    neighbours.fake(game::fn::char_yaw_byte, 0x50);
    // Each float is 0.5 plus its own offset, so a recorded value names the slot it came from: 16.5
    // is the one at 0x10. The four words below 0x10 are not planted, as the routine passes on
    // their addresses and not their values.
    for (uint32_t at = 0x10; at < 0x50; at += 4) write_f32(fd::spray_floats + at, 0.5f + static_cast<float>(at));
    const auto k = [](uint32_t at) { return g::float_bits(0.5f + static_cast<float>(at)); };
    capture(game::fn::flash_burst_spawn, 0, 12);
    capture(game::fn::particle_burst_from_ranges, 0, 60);
    // The debris burst's arguments are mostly pointers, so this holds copies: four angles, the
    // seventeen words of ranges, the address of the floor contact, and the tag and group.
    struct Debris {
        std::array<int16_t, 4> angles;
        std::vector<uint32_t> words;
        vaddr contact;
        std::vector<uint32_t> tag_group;
    };
    std::vector<Debris> debris;
    // Both pointed-to records are read during the call, as the routine calls this service twice
    // and may fill the same memory again for the second kind.
    neighbours.fake(game::fn::debris_burst_from_ranges, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::debris_burst_from_ranges);
        Debris d{};
        for (uint32_t i = 0; i < 4; i++) d.angles[i] = static_cast<int16_t>(g::read_u16(rd, got.address("angles") + 2 * i));
        for (uint32_t i = 0; i < 0x44; i += 4) d.words.push_back(g::read_u32(rd, got.address("ranges") + i));
        d.contact = got.address("collision");
        d.tag_group = got.words({"tag", "group"});
        debris.push_back(d);
    });
    // The whole 60-byte record is compared as fifteen words, so no field of it goes unchecked.
    const auto spray = [&](const Capture& c) {
        std::vector<uint32_t> w;
        for (uint32_t at = 0; at < 60; at += 4) w.push_back(c.word(at));
        return w;
    };
    // Packs two signed halfwords as they lie in one big-endian word. The mask on the second is
    // needed, or its sign extension would overwrite the first: halves(-45, 26) is 0xFFD3001A.
    const auto halves = [](int32_t a, int32_t b) { return (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFF); };
    using g::float_bits;
    const uint32_t x = float_bits(100.0f), y = float_bits(50.0f), z = float_bits(-200.0f);
    // Type 166 gets the flash and the steep spray but no debris.
    make_character(166);
    call(g::char_death_spray_burst, character, 0x80380000u, 0x21u, 3u);
    ASSERT_EQ(calls(game::fn::flash_burst_spawn), 1u);
    EXPECT_FLOAT_EQ(captured(game::fn::flash_burst_spawn)[0].real(4), 100.0f);
    EXPECT_EQ(captured(game::fn::flash_burst_spawn)[0].words({"tag", "group"}), (std::vector<uint32_t>{0x21, 3}));
    EXPECT_TRUE(debris.empty());
    ASSERT_EQ(calls(game::fn::particle_burst_from_ranges), 1u);
    const auto& steep = captured(game::fn::particle_burst_from_ranges)[0];
    // The yaw base -152 with range 80 is centred on -112, 40 to either side. The floats come from
    // 0x10 to 0x20 of the table.
    EXPECT_EQ(spray(steep), (std::vector<uint32_t>{10, 10, x, y, z, halves(-152, 80), halves(-45, 26), float_bits(7.0f),
                                                   float_bits(17.0f), k(0x10), k(0x14), halves(25, 25), k(0x18), k(0x1C),
                                                   k(0x20)}));
    EXPECT_EQ(steep.words({"ids", "scales", "n", "switch_100000", "tag", "group"}),
              (std::vector<uint32_t>{fd::spray_floats, fd::spray_floats + 4, 1, 0, 0x21, 3}));
    // Type 62 gets no flash, so that count stays at 1, but a flatter spray and two debris bursts.
    make_character(62);
    call(g::char_death_spray_burst, character, 0x80380000u, 0x21u, 3u);
    EXPECT_EQ(calls(game::fn::flash_burst_spawn), 1u);
    ASSERT_EQ(calls(game::fn::particle_burst_from_ranges), 2u);
    const auto& flat = captured(game::fn::particle_burst_from_ranges)[1];
    // The same counts, centre and yaw as the steep spray; the pitch pair is -21 and 13, and the
    // floats are the next five of the table, 0x24 to 0x34.
    EXPECT_EQ(spray(flat), (std::vector<uint32_t>{10, 10, x, y, z, halves(-152, 80), halves(-21, 13), float_bits(7.0f),
                                                  float_bits(17.0f), k(0x24), k(0x28), halves(25, 25), k(0x2C), k(0x30),
                                                  k(0x34)}));
    // The lists of sprites and scales move along too, from +0 and +4 to +8 and +12.
    EXPECT_EQ(flat.words({"ids", "scales"}), (std::vector<uint32_t>{fd::spray_floats + 8, fd::spray_floats + 12}));
    ASSERT_EQ(debris.size(), 2u);
    for (uint32_t kind = 0; kind < 2; kind++) {
        const Debris& d = debris[kind];
        // The debris fans wider than the spray about the same centre: -112 - 60 = -172 with a
        // range of 120.
        EXPECT_EQ(d.angles, (std::array<int16_t, 4>{-172, 120, -30, 16})) << kind;
        // The two bursts agree in every word but one: the kind, 0 or 1, is the top byte of the
        // fourteenth.
        EXPECT_EQ(d.words, (std::vector<uint32_t>{x, y, z, k(0x38), k(0x3C), k(0x40), k(0x44), k(0x48), k(0x4C),
                                                  halves(7, 3), halves(3, 2), halves(20, 20), halves(155, 100),
                                                  kind << 24, float_bits(0.5f), halves(16, 15), 0}))
            << kind;
        EXPECT_EQ(d.contact, debris[0].contact) << "the victim's one floor contact";
        EXPECT_EQ(d.tag_group, (std::vector<uint32_t>{0x21, 3}));
    }
    // The shared contact is the very one floor_contact_from_object was last asked to fill, so the
    // floor is looked up before the debris is thrown.
    EXPECT_EQ(captured(game::fn::floor_contact_from_object).back().address("contact"), debris[0].contact);
}

// Pieces on a sphere of the radius about the centre, its y squashed by the
// height scale, thrown outwards along the same angles; game data's eight
// floats planted apart and the generator scripted piece by piece.
TEST_F(DeathEffects, SpherePiecesSitOnTheSquashedSphereAndTakeGameDatasFloats) {
    const float F[8] = {2.0f, 3.0f, 5.0f, 7.0f, 11.0f, 0.5f, 13.0f, 0.25f};  // F0..F7
    // The slots are not in address order: F4 and F3 lie below F0, at 0x8009FD68 and 0x8009FD6C.
    // Planting by this list keeps the formulas below readable in terms of F0 to F7.
    const vaddr at[8] = {0x8009FD70, 0x8009FD74, 0x8009FD78, 0x8009FD6C, 0x8009FD68, 0x8009FD7C, 0x8009FD80, 0x8009FD84};
    for (uint32_t i = 0; i < 8; i++) write_f32(at[i], F[i]);
    // Radius and height scale are passed by address and not by value, so each needs its own word
    // in memory.
    const vaddr centre = vec(data, 10.0f, 20.0f, 30.0f), radius = data + 0x10, squash = data + 0x14;
    write_f32(radius, 40.0f);
    struct Piece {
        std::array<float, 3> position, rotation, velocity, spin;
        std::vector<uint32_t> words;
    };
    std::vector<Piece> pieces;
    // Positions, angles and velocities arrive by pointer and are copied at the call, before the
    // next of the 35 pieces can replace them.
    neighbours.fake(game::fn::lit_tumbler_spawn, [&](uint8_t* rd, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::lit_tumbler_spawn);
        const auto three = [&](vaddr a) {
            return std::array<float, 3>{g::read_f32(rd, a), g::read_f32(rd, a + 4), g::read_f32(rd, a + 8)};
        };
        pieces.push_back({three(got.address("position")), three(got.address("angles")), three(got.address("velocity")),
                          three(got.address("spin")),
                          got.words({"scale", "gravity", "drag", "model", "life", "pair", "extra", "tag", "group"})});
    });
    // A height scale of 0 lays the pieces in the centre's plane.
    for (const float height_scale : {0.5f, 0.0f}) {
        SCOPED_TRACE(height_scale);
        pieces.clear();
        write_f32(squash, height_scale);
        // 35 pieces; the first at yaw 64 and pitch 0 - 63, life 75 + 0.
        draws->script_u32({0, 64, 0, 0});
        // Eight unit draws in the order used: three for the rotation, one for the speed, one each
        // for the spin about x and z, then scale and gravity.
        draws->script_unit({0.1f, 0.2f, 0.3f, 0.5f, 0.25f, 0.75f, 0.5f, 0.25f});
        // The order string keeps growing over both passes, so the second pass has to look from its
        // own start.
        const size_t before = draws->order().size();
        // The second argument is a recognisable filler; the pieces do not depend on it.
        call(g::lit_piece_sphere_burst, centre, 0x12345678u, radius, squash);
        ASSERT_EQ(pieces.size(), 35u);
        // The life is drawn last, after the eight unit draws, so a change in the order of draws
        // would give pieces different values even with the same formulas.
        EXPECT_EQ(draws->order().substr(before, 12), "UUURRRRRRRRU") << "the count, then the first piece's draws";
        const Piece& p = pieces[0];
        // dir_from_angles(64, -63, r): (r cos(-63) sin(64), -r sin(-63), r cos(-63) cos(64)).
        const float c63 = static_cast<float>(std::cos(-63 * std::numbers::pi / 128));
        const float s63 = static_cast<float>(std::sin(-63 * std::numbers::pi / 128));
        EXPECT_NEAR(p.position[0], 10.0f + 40.0f * c63, 1e-3f);
        // The pitch is almost straight up, so with a scale of 0.5 the piece is nearly 20 above the
        // centre's 20, and with 0 it is exactly level with it.
        EXPECT_NEAR(p.position[1], -40.0f * s63 * height_scale + 20.0f, 1e-3f);
        EXPECT_NEAR(p.position[2], 30.0f, 1e-3f);
        EXPECT_EQ(p.rotation, (std::array<float, 3>{0.1f * 360.0f, 0.2f * 360.0f, 0.3f * 360.0f}));
        // (0.5 x 3 + 5) x 2 = 13.
        const float speed = (0.5f * F[1] + F[2]) * F[0];
        EXPECT_NEAR(p.velocity[0], speed * c63, 1e-3f);
        // The height scale does not enter the velocity. With a scale of 0 the pieces start in a
        // flat disc but this one is still thrown upwards at nearly the full 13.
        EXPECT_NEAR(p.velocity[1], -speed * s63, 1e-3f);
        // The spin about x is (0.25 x 7 + 11) x 2 = 25.5 and about z (0.75 x 7 + 11) x 2 = 32.5; y
        // gets none and takes no draw.
        EXPECT_EQ(p.spin, (std::array<float, 3>{(0.25f * F[3] + F[4]) * F[0], 0.0f, (0.75f * F[3] + F[4]) * F[0]}));
        // Scale (52 + 78) x 0.5 = 65 and gravity (3.25 - 1064) x 0.5 = -530.375, followed by the
        // drag straight from F7. The tag 255 and group 1 are constants, as the routine receives
        // neither.
        EXPECT_EQ(p.words, (std::vector<uint32_t>{g::float_bits((0.5f * 104.0f + 78.0f) * F[5]),
                                                  g::float_bits((0.25f * F[6] - 1064.0f) * F[5]), g::float_bits(F[7]), 1,
                                                  75, 0, 0, 255, 1}));
    }
}

// A count of zero must plant no handler at all, rather than one with a joint read from beyond the
// table.
TEST_F(DeathEffects, EmptyJointTableMakesNoHandler) {
    start_handler_objects();
    joint_table({});
    call(g::type_death_handler, character);
    EXPECT_TRUE(handlers().empty());
}

// An entry in the last word of RAM is read whole; the next lies past it.
TEST_F(DeathEffects, AJointTableRunningPastTheEndOfRamStopsThere) {
    start_handler_objects();
    // The count claims two entries, but the pointer leaves room for one: its joint is the byte at
    // ram_end - 4 and its delay the halfword at ram_end - 2. The second entry would start at
    // ram_end itself, so the loop has to check the address as well as the count.
    write_u32(fd::death_joint_table, 2);
    write_u32(fd::death_joint_table + 4, game::ram_end - 4);
    write_u8(game::ram_end - 4, 9);
    write_u16(game::ram_end - 2, 20);
    call(g::type_death_handler, character);
    ASSERT_EQ(handlers().size(), 1u);
    EXPECT_EQ(read_u8(handlers()[0] + 0x2D), 9u) << "its joint";
}

// The table gives pairs of joint and delay. Each entry becomes its own handler, which bursts once
// when its delay runs out and then goes away, so 45 ticks cover the longest delay of 40 and leave
// no handler behind.
TEST_F(DeathEffects, JointsBurstTenTicksApart) {
    start_handler_objects();
    joint_table({{4, 10}, {9, 20}, {12, 30}, {20, 40}});
    call(g::type_death_handler, character);
    ASSERT_EQ(handlers().size(), 4u);
    const auto bursts = run(45);
    ASSERT_EQ(bursts.size(), 4u);
    // In the test model joint i stands at x = i, so the x of a burst tells which joint it came
    // from.
    const int16_t joint_x[] = {4, 9, 12, 20};
    for (size_t i = 0; i < 4; i++) {
        // Measured from the first burst, so the test fixes the spacing of 10 ticks without
        // depending on the exact tick on which a delay of 10 ends.
        EXPECT_EQ(bursts[i].first - bursts[0].first, static_cast<int>(10 * i));
        EXPECT_EQ(bursts[i].second, joint_x[i]);
    }
    // Each burst makes between 12 and 20 chunks, so four of them make 48 to 80.
    EXPECT_GE(calls(game::fn::lit_model_chunk_create), 4u * 12);
    EXPECT_LE(calls(game::fn::lit_model_chunk_create), 4u * 20);
    EXPECT_TRUE(handlers().empty());
}

// Every chunk of a joint burst gets callbacks A 1 and B 2, no lights, no
// floor contact, and the handler's own tag and group; the puff its template
// and no end hook. The handler's tag and group are planted apart from each
// other and from the chunk's other words (0x2A, group 1).
TEST_F(DeathEffects, JointBurstChunksAndPuffTakeTheirCallbacksTagAndGroup) {
    using game::fn::lit_model_chunk_create, game::fn::object_create_from_template56;
    start_handler_objects();
    joint_table({{4, 2}});
    call(g::type_death_handler, character);
    ASSERT_EQ(handlers().size(), 1u);
    // The handler is run by hand here: its list unlinks it by the group it was made in.
    const vaddr handler = handlers()[0];
    write_u8(handler + game::listed_object::tag.offset, 0x2A);
    write_u8(handler + game::listed_object::group.offset, 1);
    call(g::joint_chunk_burst_expire, handler);
    // The group goes back to the one the handler was listed under, so that later unlinking looks
    // in the right list.
    write_u8(handler + game::listed_object::group.offset, 0);
    const auto chunks = neighbours.calls_to(lit_model_chunk_create);
    // Twelve is the smallest burst; the draws are not scripted here, so the exact count is left
    // open while the loop checks each chunk that was made.
    ASSERT_GE(chunks.size(), 12u);
    for (const test::DeclaredCall& k : chunks) {
        EXPECT_EQ(k.u32("extra"), 0u);
        EXPECT_EQ(k.u32("first_routine"), 1u) << "callback A";
        EXPECT_EQ(k.u32("second_routine"), 2u) << "callback B";
        // For chunks, the value 0 stands for no routine; the puff below uses all ones for having
        // no end hook. The two conventions must not be mixed up.
        EXPECT_EQ((std::vector<uint32_t>{k.u32("end_routine"), k.u32("floor_routine"), k.u32("water_routine"),
                                         k.u32("setting_f")}),
                  (std::vector<uint32_t>{0, 0, 0, 0}));
        EXPECT_EQ(k.u32("lights"), 0u);
        EXPECT_EQ(k.u32("light_word"), 0u);
        EXPECT_NE(k.address("render"), 0u);
        EXPECT_EQ(k.address("contact"), 0u);
        EXPECT_EQ(k.u32("tag"), 0x2Au);
        EXPECT_EQ(k.u32("group"), 1u);
    }
    const auto puffs = neighbours.calls_to(object_create_from_template56);
    ASSERT_EQ(puffs.size(), 1u);
    EXPECT_EQ(puffs[0].u32("use_alt_class"), 0u);
    EXPECT_EQ(puffs[0].u32("extra"), 0u);
    EXPECT_EQ(puffs[0].u32("end_hook"), 0xFFFFFFFFu);
    EXPECT_EQ(puffs[0].u32("tag"), 0x2Au);
    EXPECT_EQ(puffs[0].u32("group"), 1u);
}

// One burst with every draw that decides a field scripted apart from the
// others and the game-data floats planted apart: the first chunk's records
// and the puff's template, field by field.
TEST_F(DeathEffects, JointBurstFillsItsChunksAndPuffFromTheDrawsInOrder) {
    start_handler_objects();
    write_f32(character + 0x180, 37.5f);  // floor height
    write_u32(character + 0x184, 0x60);   // surface: brightness 255 - (3 << 6) = 63
    write_f32(fd::joint_chunk_speed, 6.0f);
    for (const auto& [at, v] : {std::pair{0u, 3.0f}, {4u, 1.5f}, {8u, 5.0f}, {12u, 0.125f}}) {
        write_f32(fd::joint_chunk_motion + at, v);  // M1k, M1b, M2k, M2b
    }
    write_u32(fd::puff_sprite, 0x5A5A1234);
    joint_table({{4, 2}});
    call(g::type_death_handler, character);
    ASSERT_EQ(handlers().size(), 1u);
    struct ChunkRecords {
        std::vector<Capture> record, motion;  // the 28-byte chunk record, the 32-byte motion record
    };
    // Shared ownership, with the pointer copied into the fake, keeps the records alive for as long
    // as the fake itself exists.
    auto records = std::make_shared<ChunkRecords>();
    neighbours.fake(game::fn::lit_model_chunk_create, [this, records](uint8_t* r, recomp_context* c) {
        records->record.push_back(take(r, game::fn::lit_model_chunk_create.address, 0, 28));
        records->motion.push_back(take(r, game::fn::lit_model_chunk_create.address, 1, 32));
        // A non-zero answer stands for a chunk that was made.
        c->r2 = 0x80390000;
    });
    // 12 chunks; the first: yaw 0xA5 (of 0x1A5), tilt 0x1234 % 51 = 19, life 35 + 11;
    // speed 0.75 x 0.5 + 6, motion values 0.25 x 3 + 1.5 and 0.5 x 5 + 0.125.
    draws->script_u32({0, 0x1A5, 0x1234, 0x2B});
    draws->script_unit({0.75f, 0.25f, 0.5f});
    // The other eleven chunks take three unit draws each. They are filled with 0.5 so that the two
    // values scripted after them reach the puff.
    for (int i = 0; i < 11 * 3; i++) draws->script_unit({0.5f});
    draws->script_unit({0.5f, 0.25f});  // t = 3, then m = 650
    call(g::joint_chunk_burst_expire, handlers()[0]);
    // Nothing is left over, so the burst took at least the 3 x 12 unit draws of its chunks and the
    // two of the puff.
    EXPECT_EQ(draws->unused(), 0u);
    ASSERT_EQ(records->record.size(), 12u);
    const auto& k = records->record[0];
    EXPECT_EQ((std::vector<float>{k.real(0x00), k.real(0x04), k.real(0x08)}), (std::vector<float>{4, 1004, -4}))
        << "the joint's position";
    EXPECT_EQ(k.shalf(0x0C), 46);
    EXPECT_EQ(k.half(0x0E), 1u);
    EXPECT_EQ(k.byte(0x15), 4u);
    const auto& m = records->motion[0];
    // 0.75 x 0.5 + 6 = 6.375, the chunk's speed.
    const float s = 0.75f * 0.5f + 6.0f;
    EXPECT_EQ(m.real(0x00), 0.25f * 3.0f + 1.5f);
    EXPECT_FLOAT_EQ(m.real(0x04), s * S(19) * S(0xA5 - 64));
    // Tilt is measured from the vertical: S(a - 64) is minus the cosine of a, so a tilt of 0 would
    // throw the chunk straight up at the full speed and 19 leans it by about 27 degrees.
    EXPECT_FLOAT_EQ(m.real(0x08), -s * S(19 - 64));
    EXPECT_FLOAT_EQ(m.real(0x0C), s * S(19) * S(0xA5));
    EXPECT_EQ(m.real(0x10), 0.5f * 5.0f + 0.125f);
    // The floor height is taken from the character at +0x180 and handed to the chunk.
    EXPECT_EQ(m.real(0x14), 37.5f);
    EXPECT_EQ(m.word(0x18), 0x08003FFFu) << "flags 8, 0, brightness 63, alpha 255";
    EXPECT_EQ(m.word(0x1C), 0u);
    const auto& puff = captured(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ(puff.word(0x00), 0x5A5A1234u);
    // 650 / 3 is 216.67, cut to 216. The undivided 650 is in the template as well, at 0x1A.
    EXPECT_EQ(puff.word(0x04), 216u) << "(int)(650 / 3)";
    EXPECT_EQ(puff.word(0x08), 0u);
    EXPECT_EQ((std::vector<int16_t>{puff.shalf(0x10), puff.shalf(0x12), puff.shalf(0x14)}),
              (std::vector<int16_t>{4, 1004, -4}));
    EXPECT_EQ(puff.shalf(0x1A), 650);
    EXPECT_EQ(puff.byte(0x1F), 11u);
    EXPECT_EQ(puff.shalf(0x28), 100);
    EXPECT_EQ(puff.word(0x2C), 0xFFFFFFFFu);
    // The remaining halfwords must be zero. Checking them one by one catches a template that is
    // filled without being cleared first.
    for (uint32_t at : {0x0Cu, 0x0Eu, 0x16u, 0x18u, 0x20u, 0x22u, 0x24u, 0x26u, 0x2Au, 0x30u, 0x32u, 0x34u, 0x36u}) {
        EXPECT_EQ(puff.half(at), 0u) << "+0x" << std::hex << at;
    }
    EXPECT_EQ((std::vector<uint8_t>{puff.byte(0x1C), puff.byte(0x1D), puff.byte(0x1E)}),
              (std::vector<uint8_t>{0, 0, 0}));
}

// The character's identity byte is changed after the handler was planted, as if the slot had been
// given to someone else. When the delay of 3 runs out within the 6 ticks, the handler must notice
// the mismatch, make nothing and still remove itself.
TEST_F(DeathEffects, AReusedOwnerSlotAtExpiryMakesNothing) {
    start_handler_objects();
    joint_table({{4, 3}});
    call(g::type_death_handler, character);
    write_u8(character + 0x3B, 8);
    EXPECT_TRUE(run(6).empty());
    EXPECT_EQ(calls(game::fn::lit_model_chunk_create), 0u);
    EXPECT_TRUE(handlers().empty());
}

// The null test has to come before anything else: no service is called and no random number is
// drawn, so the generator's sequence is left as it was.
TEST_F(DeathEffects, JointBurstOfNullCharacterMakesNothing) {
    call(g::type_death_joint_burst, 0u, 255u, 1u);
    EXPECT_EQ(service_calls(), 0u);
    EXPECT_EQ(draws->order(), "");
}

// Without a model the joints sit 130 above, 20 to either side along x, and
// the body is measured by char_bounds (a zero radius gives the ratio 1).
TEST_F(DeathEffects, JointBurstWithoutModel) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    capture(game::fn::ring_burst_sin, 0, 136);
    capture(game::fn::effect_from_template_std, 0, 112);
    capture(game::fn::lit_tumbler_spawn, 0, 12);  // the piece's start
    // The measured body has radius 0, which would make height over radius a division by zero; the
    // centre and height are ordinary values so that the results below can be told apart.
    neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_bounds);
        g::write_vec3(r, received.address("centre"), {1.0f, 2.0f, 3.0f});
        g::write_f32(r, received.address("radius"), 0.0f);
        g::write_f32(r, received.address("height"), 40.0f);
    });
    make_character(13, false);
    call(g::type_death_joint_burst, character, 0x21u, 3u);
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 2u);
    const auto& a = captured(game::fn::particle_spawn_simple)[0];
    const auto& b = captured(game::fn::particle_spawn_simple)[1];
    EXPECT_FLOAT_EQ(a.real(0x28), 120.0f);
    EXPECT_FLOAT_EQ(a.real(0x2C), 180.0f);
    EXPECT_FLOAT_EQ(b.real(0x28), 80.0f);
    EXPECT_EQ(a.word(0x50), 0x197Du);
    EXPECT_EQ(a.u32("light_word"), 2u);
    // There is one ring burst for each joint; the second starts at the second joint's x.
    EXPECT_FLOAT_EQ(captured(game::fn::ring_burst_sin)[1].real(0x00), 80.0f);
    const auto& glow = captured(game::fn::effect_from_template_std)[0];
    // The glow is 20 times the measured body: 0 x 20 wide and 40 x 20 = 800 high. The centre's x
    // follows at 0x30.
    EXPECT_FLOAT_EQ(glow.real(0x28), 0.0f);
    EXPECT_FLOAT_EQ(glow.real(0x2C), 800.0f);
    EXPECT_FLOAT_EQ(glow.real(0x30), 1.0f);
    // The pieces in the character's list (tag 0x21, group 3); the sparks in group 0.
    using Words = std::vector<uint32_t>;
    EXPECT_EQ(glow.call->words({"kind", "payload", "tag", "group"}), (Words{1, 0, 0x21, 3}));
    // The sparks take the caller's tag but not its group: they are made in group 0, while the glow
    // and the rings go to group 3.
    for (const auto& spark : captured(game::fn::particle_spawn_simple)) {
        EXPECT_EQ(spark.call->words({"light_sets", "light_word", "payload", "tag", "group"}), (Words{3, 2, 0, 0x21, 0}));
    }
    for (const auto& ring : captured(game::fn::ring_burst_sin)) EXPECT_EQ(ring.call->words({"tag", "group"}), (Words{0x21, 3}));
    // The number of pieces is drawn, 35 at the least and 60 at the most.
    EXPECT_GE(calls(game::fn::lit_tumbler_spawn), 35u);
    EXPECT_LE(calls(game::fn::lit_tumbler_spawn), 60u);
    // A sphere of the zero radius: every piece starts at the centre.
    for (const auto& piece : captured(game::fn::lit_tumbler_spawn))
        EXPECT_EQ((std::vector<float>{piece.real(0), piece.real(4), piece.real(8)}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(calls(game::fn::ring_spawn_callback), 0u) << "no floor below: no floor ring";
}

// With a model: joints 4 and 5, the body measured from three points the
// model's matrix gives (height |M.y - A.y|, radius the horizontal distance
// A to B, their ratio), and each particle thrown with the character's speed
// along its yaw; the size factors differ, one of them above 1.
TEST_F(DeathEffects, JointBurstWithModelMeasuresTheBodyAndCarriesTheSpeed) {
    capture(game::fn::particle_spawn_simple, 0, 124);
    capture(game::fn::ring_burst_sin, 0, 136);
    capture(game::fn::effect_from_template_std, 0, 112);
    // The real joint lookup is needed here, as the positions expected below are those of joints 4
    // and 5 of the test model.
    real(game::fn::joint_translation, game::joint_translation);
    std::vector<std::pair<vaddr, vaddr>> measured;  // (offset, matrix)
    neighbours.fake(game::fn::joint_point_to_world, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::joint_point_to_world);
        measured.push_back({got.address("offset"), got.address("matrix")});
        // The answers go by call order: the centre M, then A, then B. The height is |2 - 9.5| =
        // 7.5, and the horizontal step from A to B is (2.5, 6), whose length is 6.5. The y of B is
        // far off, so a distance taken in three dimensions would be noticed.
        static constexpr std::array<float, 3> points[] = {{1.5f, 2.0f, 3.0f}, {4.0f, 9.5f, -2.0f}, {6.5f, 0.0f, 4.0f}};
        const auto& p = points[(measured.size() - 1) % 3];
        g::write_vec3(r, got.address("out"), {p[0], p[1], p[2]});
    });
    std::vector<float> body;  // centre, height, radius, ratio as handed to the lit pairs
    // Centre, radius and height scale are passed as addresses and read at the call. The height is
    // picked up through the second argument, which the sphere burst itself makes no use of.
    neighbours.fake(game::fn::lit_piece_sphere_burst, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall got = neighbours.last(game::fn::lit_piece_sphere_burst);
        const vaddr m = got.address("centre");
        body = {read_f32(m), read_f32(m + 4), read_f32(m + 8), read_f32(got.u32("not_read_a")),
                read_f32(got.address("radius")), read_f32(got.address("height_scale"))};
    });
    make_character(13);
    // The factors lie on either side of 1: 0.8 passes the clamp unchanged and 1.3 is cut to 1,
    // which shows at once where the clamp is applied and where it is not.
    write_f32(character + 0x14C, 0.8f);
    write_f32(character + 0x150, 1.3f);
    write_f32(character + 0x3C, 4.0f);    // forward speed
    write_u16(character + 0x76, 0x2A80);  // yaw byte 42
    write_f32(fd::joint_burst_floats + 8, 0.7f);  // K3
    // The first four belong to the glow. Then come yaw and pitch for each joint: 0x93 is masked to
    // 0x13 and 0x25 gives -32 - 5 = -37; 0x2B stays as it is and 0x0A gives -42.
    draws->script_u32({5, 6, 7, 8, 0x93, 0x25, 0x2B, 0x0A});
    draws->script_unit({0.3f, 0.6f, 0.1f, 0.7f, 0.2f, 0.9f});
    call(g::type_death_joint_burst, character, 0x21u, 3u);
    EXPECT_EQ(draws->order(), "UUUURUURRRUURR") << "the glow's four, then speed, yaw, pitch and two spins a joint";

    ASSERT_EQ(measured.size(), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(measured[i].first, fd::body_offsets + 12 * i);
        // Matrices are 0x40 bytes apart, so +0x80 is joint 2: the body is measured from that one
        // joint with three offsets.
        EXPECT_EQ(measured[i].second, joints + 0x80);
    }
    EXPECT_EQ(body, (std::vector<float>{1.5f, 2.0f, 3.0f, 7.5f, 6.5f, 7.5f / 6.5f}));
    ASSERT_EQ(calls(game::fn::effect_from_template_std), 1u);
    const auto& glow = captured(game::fn::effect_from_template_std)[0];
    EXPECT_EQ((std::vector<float>{glow.real(0x28), glow.real(0x2C), glow.real(0x30), glow.real(0x34), glow.real(0x38)}),
              (std::vector<float>{6.5f * 20, 7.5f * 20, 1.5f, 2.0f, 3.0f}));

    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 2u);
    const auto& first = captured(game::fn::particle_spawn_simple)[0];
    // 14 x (0.8 + 1) = 25.2 for the size, then 3 x 0.8 and 3 x 1 for its two parts.
    EXPECT_EQ((std::vector<float>{first.real(0x00), first.real(0x08), first.real(0x0C)}),
              (std::vector<float>{14.0f * (0.8f + 1.0f), 3.0f * 0.8f, 3.0f * 1.0f}))
        << "the size factors clamped to [0.5, 1]";
    // The character's own motion along its yaw, sine for x and cosine for z; it is added to the
    // throw's horizontal part and leaves the vertical alone.
    const float vx = 4.0f * S(42), vz = 4.0f * S(42 + 64);
    struct Throw {
        std::array<float, 3> joint;
        float unit, spin_a, spin_b;
        int32_t yaw, pitch;
    } const throws[] = {{{4.0f, 1004.0f, -4.0f}, 0.3f, 0.6f, 0.1f, 0x13, -37},
                        {{5.0f, 1005.0f, -5.0f}, 0.7f, 0.2f, 0.9f, 0x2B, -42}};
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Throw& t = throws[i];
        const auto& p = captured(game::fn::particle_spawn_simple)[i];
        EXPECT_EQ((std::array<float, 3>{p.real(0x28), p.real(0x2C), p.real(0x30)}), t.joint);
        // For the first joint 0.3 x 30 x 1.3 + 10 = 21.7.
        const float v = t.unit * 30.0f * 1.3f + 10.0f;  // the vertical factor unclamped
        EXPECT_FLOAT_EQ(p.real(0x34), v * S(t.pitch) * S(t.yaw - 64) + vx);
        EXPECT_FLOAT_EQ(p.real(0x38), -v * S(t.pitch - 64));
        EXPECT_FLOAT_EQ(p.real(0x3C), v * S(t.pitch) * S(t.yaw) + vz);
        // A unit draw is turned into a spin between -30 and 30, so 0.5 would mean no spin.
        EXPECT_EQ((std::vector<float>{p.real(0x40), p.real(0x44)}),
                  (std::vector<float>{30.0f - t.spin_a * 60.0f, 30.0f - t.spin_b * 60.0f}));
        const auto& ring = captured(game::fn::ring_burst_sin)[i];
        EXPECT_EQ((std::array<float, 3>{ring.real(0x00), ring.real(0x04), ring.real(0x08)}), t.joint);
        // (0.8 + 1.3) / 2 / 0.7 = 1.5. With the clamped factors it would be 0.9 / 0.7, about 1.29,
        // so the test tells the two apart.
        const float scale = (0.8f + 1.3f) * 0.5f / 0.7f;  // unclamped, over K3
        EXPECT_EQ((std::vector<float>{ring.real(0x0C), ring.real(0x10), ring.real(0x1C), ring.real(0x20)}),
                  (std::vector<float>{3 * scale, 3 * scale, 15 * scale, 10 * scale}));
    }
}

// A floor within 2,000 below the body's centre gets 30 to 40 spawns of kind
// 25 round the body 31 above it.
TEST_F(DeathEffects, JointBurstRingsTheFloorBelow) {
    neighbours.fake(game::fn::char_bounds, [this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_bounds);
        g::write_vec3(r, received.address("centre"), {1.0f, 2.0f, 3.0f});
        g::write_f32(r, received.address("radius"), 45.0f);
        g::write_f32(r, received.address("height"), 40.0f);
    });
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall got = neighbours.last(game::fn::floor_find_cached);
        // The search starts 100 above the body's centre, 2 + 100, and its limit is 2 - 2000 =
        // -1998, so the depth is counted from the centre and not from the raised starting point.
        EXPECT_EQ(vec(got.address("point")), (std::array<float, 3>{1.0f, 102.0f, 3.0f}));
        EXPECT_EQ(got.f32("limit"), -1998.0f);
        // The floor is reported at -6, which puts the ring at -6 + 31 = 25.
        g::write_f32(r, got.address("contact"), -6.0f);
        c->r2 = 1;
    });
    make_character(13, false);
    call(g::type_death_joint_burst, character, 0x21u, 3u);
    ASSERT_EQ(neighbours.count(game::fn::ring_spawn_callback), 1u);
    const test::DeclaredCall ring = neighbours.last(game::fn::ring_spawn_callback);
    EXPECT_EQ((std::vector<float>{ring.f32("x"), ring.f32("y"), ring.f32("z"), ring.f32("radius")}),
              (std::vector<float>{1.0f, 25.0f, 3.0f, 45.0f}));
    // The count is a signed halfword within its argument word, so the cast drops whatever the
    // upper half holds.
    const int32_t count = static_cast<int16_t>(ring.u32("count"));
    EXPECT_GE(count, 30);
    EXPECT_LE(count, 40);
    // Angles 0 to 255 go all the way round, and the caller's tag is passed on as the callback's
    // byte.
    EXPECT_EQ(ring.words({"angle_a", "angle_b", "kind", "callback_word", "callback_float", "callback_word_b", "callback_byte"}),
              (std::vector<uint32_t>{0, 255, 25, 0, 0, 0, 0x21}));
}

// The limit for a soft contact is the falling speed plus 6: with a fall of 2 that is 8. A speed of
// exactly 8 is still soft and keeps the particle, while 8.01 is hard and ends it. Either way one
// sound is played.
TEST_F(DeathEffects, WallContactSixAboveTheFallIsSoft) {
    // The corrected point is at +0x14 of the probe. vec returns the address it wrote to, so taking
    // 0x14 off again gives the start of the probe.
    const vaddr probe = vec(0x80390000 + 0x14, 1.0f, 2.0f, 3.0f) - 0x14;
    for (float speed : {8.0f, 8.01f}) {
        particle_at(-2.0f, speed);
        const size_t sounds = calls(game::fn::sound_play_3d);
        const uint32_t kept = U32(call(g::particle_wall_splat, particle, probe, 0u, 0u, 0u));
        EXPECT_EQ(kept, speed == 8.0f ? 1u : 0u) << speed;
        EXPECT_EQ(calls(game::fn::sound_play_3d) - sounds, 1u);
    }
    // The particle is set up again because the last pass of the loop was the hard hit.
    particle_at(-2.0f, 8.0f);
    call(g::particle_wall_splat, particle, probe, 0u, 0u, 0u);
    // The sideways motion is stopped, and the y position is taken over from the probe's point.
    EXPECT_FLOAT_EQ(read_f32(particle + 0x44), 0.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x48), -2.0f) << "a falling particle keeps its fall";
    EXPECT_FLOAT_EQ(read_f32(particle + 0x3C), 2.0f);
    EXPECT_FLOAT_EQ(read_f32(particle + 0x50), 4.0f);
}

// The wall test reports a hit on object 3, but the flag test does not answer 1 for it. The sprite
// must then be left out, while the chunk spray, the sound and the end of the particle still
// follow.
TEST_F(DeathEffects, HardHitOnAnUnmarkedObjectSpraysAndSoundsWithoutSplat) {
    capture(game::fn::surface_chunk_burst, 0, 164);
    neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::col_segment_test);
        g::write_f32(r, call.address("out_x"), 5.0f);
        g::write_f32(r, call.address("out_y"), 7.0f);
        g::write_f32(r, call.address("out_z"), -9.0f);
        g::write_u32(r, call.address("out_object"), 3);
        c->r2 = 1;
    });
    particle_at(-2.0f, 30.0f);
    // The particle is now at x 10 and its last place is passed as x 4, so it was moving along +x
    // into the wall.
    vec(particle + 0x38, 10.0f, 0.0f, 0.0f);
    const vaddr probe = 0x80390000;
    EXPECT_EQ(U32(call(g::particle_wall_splat, particle, probe, g::float_bits(4.0f), 0u, 0u)), 0u);
    EXPECT_EQ(calls(game::fn::sprite_spawn_at), 0u);
    ASSERT_EQ(calls(game::fn::surface_chunk_burst), 1u);
    const auto& s = captured(game::fn::surface_chunk_burst)[0];
    EXPECT_EQ((std::array<float, 3>{s.real(0x00), s.real(0x04), s.real(0x08)}),
              (std::array<float, 3>{5.0f, 7.0f, -9.0f}))
        << "the burst at the hit point";
    // Last place minus present place, 4 - 10: the spray goes back the way the particle came.
    EXPECT_FLOAT_EQ(s.real(0x0C), -6.0f);  // back from the wall
    EXPECT_EQ(s.shalf(0x48), 6);
    EXPECT_EQ(calls(game::fn::sound_play_3d), 1u);
}

// A hard hit on a wall that takes marks: the splat sprite laid on the wall's
// triangle, the spray off it and one of the two hit sounds, with the
// particle's own words handed to each and the draws in the routine's order.
TEST_F(DeathEffects, HardHitOnAMarkedObjectLaysASplatOnTheWall) {
    constexpr vaddr sprite = 0x80380000;
    // An answer of 1 from the flag test means that the object takes marks; the splat depends on
    // it.
    capture(game::fn::dbobj_flag_test, 0, 0, 1);
    capture(game::fn::sprite_spawn_at, 0, 88, sprite);
    capture(game::fn::surface_chunk_burst, 0, 164);
    vaddr triangle = 0;
    std::vector<float> segment;
    std::vector<uint32_t> unasked;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::col_segment_test);
        for (const char* name : {"x", "y", "z", "dx", "dy", "dz"}) segment.push_back(call.f32(name));
        unasked = call.words({"out_tri", "out_distance", "out_word"});
        // The routine supplies the memory for the triangle. Its address is kept, as the same
        // memory must later be handed to the sprite, and its nine halfwords are numbered 100 to
        // 108 so that a copy can be recognised.
        triangle = call.address("out_vertices");
        for (uint32_t i = 0; i < 9; i++) g::write_u16(r, triangle + 2 * i, static_cast<uint16_t>(100 + i));
        g::write_f32(r, call.address("out_x"), 5.0f);
        g::write_f32(r, call.address("out_y"), 7.0f);
        g::write_f32(r, call.address("out_z"), -9.0f);
        g::write_u32(r, call.address("out_object"), 3);
        c->r2 = 1;
    });
    write_f32(fd::wall_splat_floats, 0.5f);      // sprite size factor
    write_f32(fd::wall_splat_floats + 4, 2.0f);  // payload factor
    write_u32(fd::hit_sounds, 0x111);
    write_u32(fd::hit_sounds + 4, 0x222);
    particle_at(-2.0f, 30.0f);
    vec(particle + 0x38, 10.7f, -3.5f, 7.9f);
    write_u8(particle + 0x01, 1);
    write_u8(particle + 0x0C, 0x21);
    // Three words of the particle, planted with their own offsets as values, must reappear in both
    // the sprite and the spray.
    write_u32(particle + 0x128, 0x01280128);
    write_u32(particle + 0x14C, 0x014C014C);
    write_u32(particle + 0x168, 0x01680168);
    // In order: 45 for the life, 3 and 4 for the two mirror bits, 0x1AB for the rotation and 1 for
    // the choice of sound.
    draws->script_u32({45, 3, 4, 0x1AB, 1});
    draws->script_unit({0.4f, 0.25f});
    EXPECT_EQ(U32(call(g::particle_wall_splat, particle, 0x80390000u, g::float_bits(4.0f), g::float_bits(1.5f),
                       g::float_bits(-2.0f))),
              0u);
    EXPECT_EQ(draws->order(), "URRUUUU") << "life, size, payload, mirror, mirror, rotation, sound";
    // The test takes a starting point and a step, not two end points: from (4, 1.5, -2) by the
    // present place minus that.
    EXPECT_EQ(segment, (std::vector<float>{4.0f, 1.5f, -2.0f, 10.7f - 4.0f, -3.5f - 1.5f, 7.9f + 2.0f}))
        << "the wall test from the particle's last place along its step";
    EXPECT_EQ(unasked, (std::vector<uint32_t>{0, 0, 0})) << "only the triangle, hit point and object are asked for";

    ASSERT_EQ(calls(game::fn::sprite_spawn_at), 1u);
    const auto& t = captured(game::fn::sprite_spawn_at)[0];
    // The life is 40 + 45 % 31 = 54.
    EXPECT_EQ((std::vector<uint32_t>{t.byte(0x00), t.byte(0x01), t.half(0x02), t.half(0x04)}),
              (std::vector<uint32_t>{4, 0, 0x3B02, 40 + 45 % 31}));
    EXPECT_EQ(t.word(0x10), 0xFFFFFFFFu);
    // (0.4 x 25 + 25) x 0.5 = 17.5. Width and height share the one draw, so the splat is square.
    EXPECT_FLOAT_EQ(t.real(0x14), (0.4f * 25 + 25) * 0.5f);
    EXPECT_FLOAT_EQ(t.real(0x18), (0.4f * 25 + 25) * 0.5f);
    EXPECT_EQ((std::array<float, 3>{t.real(0x1C), t.real(0x20), t.real(0x24)}), (std::array<float, 3>{5.0f, 7.0f, -9.0f}));
    for (uint32_t at = 0x28; at < 0x40; at += 4) EXPECT_EQ(t.word(at), 0u) << at;
    EXPECT_EQ((std::vector<uint32_t>{t.word(0x40), t.word(0x44), t.word(0x50), t.half(0x54), t.half(0x56)}),
              (std::vector<uint32_t>{0x0C5C0001, 0xFFFF0007, 0x01280128, 25, 10}));
    // The flip is (3 & 1) x 2 + (4 & 1) = 2, so the first of the two draws sets the upper bit. The
    // rotation 0x1AB is cut to the byte 0xAB.
    EXPECT_EQ((std::vector<uint32_t>{t.address("colours"), t.u32("motion"), t.u32("motion2"), t.u32("end"), t.u32("flip"),
                                     t.u32("angle"), t.address("packed"), t.u32("lights"), t.u32("light_parameter"),
                                     t.u32("mode"), t.u32("tail"), t.u32("tag"), t.u32("group")}),
              (std::vector<uint32_t>{fd::splat_animation, 24, 0, 0, (3 & 1) * 2 + (4 & 1), 0xAB, triangle, 0x014C014C,
                                     0x01680168, 0, 8, 0x21, 1}));
    EXPECT_EQ((std::vector<float>{t.f32("half_width"), t.f32("half_height")}), (std::vector<float>{500.0f, 500.0f}));
    EXPECT_EQ(t.address("pointer"), 0u);
    // Written into the sprite after it has been made: (0.25 x 80 + 50) x 2 = 140. It needs the
    // address sprite_spawn_at returned, which is why the capture answers with one.
    EXPECT_FLOAT_EQ(read_f32(sprite + 0x128), (0.25f * 80 + 50) * 2.0f) << "the payload's first word";

    ASSERT_EQ(calls(game::fn::surface_chunk_burst), 1u);
    const auto& spray = captured(game::fn::surface_chunk_burst)[0];
    // The spray carries its own copy of the nine halfwords, starting at 0x18, so it does not
    // depend on the sprite.
    for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(spray.half(0x18 + 2 * i), 100 + i) << "the wall triangle";
    EXPECT_EQ((std::vector<uint32_t>{spray.word(0x74), spray.word(0x78), spray.word(0xA0)}),
              (std::vector<uint32_t>{0x014C014C, 0x01680168, 0x01280128}));
    EXPECT_EQ((std::vector<uint32_t>{spray.u32("tag"), spray.u32("group")}), (std::vector<uint32_t>{0x21, 1}));

    ASSERT_EQ(calls(game::fn::sound_play_3d), 1u);
    const auto& sound = captured(game::fn::sound_play_3d)[0];
    // The draw of 1 picks the second sound. The position is the particle's and not the hit
    // point's, truncated toward zero: 10.7 to 10, -3.5 to -3 and 7.9 to 7.
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("id"), sound.u32("volume"), sound.u32("x"), sound.u32("y"), sound.u32("z"),
                                     sound.u32("near"), sound.u32("far")}),
              (std::vector<uint32_t>{0x222, 32000, 10, static_cast<uint32_t>(-3), 7, 1000, 4000}))
        << "the second sound, at the particle truncated";
}

// Inside a level entity of kind 1 a hard hit leaves no marks: no wall test,
// no sprite, no spray, only the sound, and the particle ends.
TEST_F(DeathEffects, HardHitInAKindOneEntityOnlySounds) {
    capture(game::fn::entity_find_for_object, 0, 0, 0x80330000);
    // The flag test would allow marks, so it is the entity alone that keeps them away.
    capture(game::fn::dbobj_flag_test, 0, 0, 1);
    particle_at(-2.0f, 30.0f);
    const vaddr probe = vec(0x80390000 + 0x14, 12.9f, -40.2f, 300.6f) - 0x14;
    EXPECT_EQ(U32(call(g::particle_wall_splat, particle, probe, 0u, 0u, 0u)), 0u);
    ASSERT_EQ(calls(game::fn::entity_find_for_object), 1u);
    const auto& find = captured(game::fn::entity_find_for_object)[0];
    // The point is truncated toward zero, so -40.2 is looked up as -40.
    EXPECT_EQ((std::vector<uint32_t>{find.u32("sub_kind"), find.u32("x"), find.u32("y"), find.u32("z")}),
              (std::vector<uint32_t>{1, 12, static_cast<uint32_t>(-40), 300}))
        << "kind 1 at the probe's corrected point";
    // The entity is looked for before the wall, so the wall test is not even run.
    EXPECT_EQ(calls(game::fn::col_segment_test), 0u);
    EXPECT_EQ(calls(game::fn::sprite_spawn_at), 0u);
    EXPECT_EQ(calls(game::fn::surface_chunk_burst), 0u);
    EXPECT_EQ(calls(game::fn::sound_play_3d), 1u);
}

// A soft contact slides the particle to the probe's point: a rising one is
// slowed by its squash factor, and the slide sound plays at that point.
TEST_F(DeathEffects, SoftContactSlowsARisingParticle) {
    write_u32(fd::slide_sound, 0x333);
    const vaddr probe = vec(0x80390000 + 0x14, 1.9f, -2.5f, 3.2f) - 0x14;
    // Rising at 3 with a speed of 8 is still below the limit for a hard hit.
    particle_at(3.0f, 8.0f);
    EXPECT_EQ(U32(call(g::particle_wall_splat, particle, probe, 0u, 0u, 0u)), 1u);
    EXPECT_EQ(vec(particle + 0x44), (std::array<float, 3>{0.0f, 1.5f, 0.0f})) << "3 x the squash factor 0.5";
    // The particle is moved to the probe's corrected point with its fractions kept; only the
    // sound's position is cut to whole numbers.
    EXPECT_EQ(vec(particle + 0x38), (std::array<float, 3>{1.9f, -2.5f, 3.2f}));
    EXPECT_EQ(vec(particle + 0x50), (std::array<float, 3>{4.0f, 2.0f, 1.0f}));
    ASSERT_EQ(calls(game::fn::sound_play_3d), 1u);
    const auto& sound = captured(game::fn::sound_play_3d)[0];
    // The slide plays at volume 64000, twice that of a hard hit, with the same near and far
    // distances of 1000 and 4000.
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("id"), sound.u32("volume"), sound.u32("pitch"), sound.u32("fx"),
                                     sound.u32("spare"), sound.u32("x"), sound.u32("y"), sound.u32("z"),
                                     sound.u32("near"), sound.u32("far")}),
              (std::vector<uint32_t>{0x333, 64000, 0, 0, 0, 1, static_cast<uint32_t>(-2), 3, 1000, 4000}));
    // The entity lookup belongs to hard hits and is skipped here.
    EXPECT_EQ(calls(game::fn::entity_find_for_object), 0u);
}

// Each of the four routines checks the type for itself and answers 1 for any other without
// touching a service, so the answer does not tell whether something was made.
TEST_F(DeathEffects, ShattersAndShedOnlyForType32) {
    make_character(31);
    for (recomp_func_t* f : {g::type_death_shatter, g::type_death_shatter_b, g::type_shatter_chip, g::char_shed_particle}) {
        EXPECT_EQ(U32(call(f, character)), 1u);
    }
    EXPECT_EQ(service_calls(), 0u);
}

// The shed particle starts inside the cylinder and is pushed backward
// within 45 degrees of the heading, plus half the character's own speed; a
// heading off the axes, distinct radius and height and distinct game floats
// make a swapped sine and cosine, a sign or a missing half show.
TEST_F(DeathEffects, ShedParticleLeavesTheCylinderBackwardWithHalfTheSpeed) {
    make_character(32);
    // The heading is the high byte of the halfword: 0x29 = 41.
    write_u16(character + 0x76, 0x2900);  // heading 41
    write_f32(character + 0x3C, 6.5f);
    const float k[5] = {3.0f, 1.5f, 5.0f, 0.75f, 0.125f};
    for (uint32_t i = 0; i < 5; i++) write_f32(fd::shed_floats + 4 * i, k[i]);
    capture(game::fn::particle_spawn_simple, 0, 124);
    // The first is masked to the starting angle 0x34, the second, 42, sets the direction, and the
    // low five bits of 0x47 give 7 for the life.
    draws->script_u32({0x1234, 0x2A, 0x47});
    draws->script_unit({0.3f, 0.7f, 0.2f, 0.6f, 0.1f, 0.2f, 0.3f, 0.45f, 0.8f, 0.15f, 0.9f, 0.35f});
    call(g::char_shed_particle, character);
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 1u);
    // The starting angle and radius come first, then direction and speed, nine more unit draws,
    // the life, and at the end the scale.
    EXPECT_EQ(draws->order(), "URUR" + std::string(9, 'R') + "UR");
    const auto& t = captured(game::fn::particle_spawn_simple)[0];
    // Straight back would be 41 - 64, as S(b - 64) is then -S(41). The direction starts 32 steps
    // to one side of that and the draw moves it across, here to 41 - 32 - 42 = -33, or 223 as a
    // byte.
    const int32_t a = 0x34, b = (41 - 42 - 32) & 0xFF;
    const float rr = 0.3f * 30.0f, s3 = 0.7f * 5.0f + 3.0f;
    EXPECT_EQ(t.real(0x28), 100.0f + rr * S(a));
    // The height is 50 + 0.45 x 60 + 4 = 81.
    EXPECT_EQ(t.real(0x2C), 50.0f + 0.45f * 60.0f + 4.0f);
    EXPECT_EQ(t.real(0x30), -200.0f - rr * S(a - 64));
    // The push is 0.7 x 5 + 3 = 6.5, and half the forward speed, 3.25 along the heading, is added
    // to it.
    EXPECT_EQ(t.real(0x34), s3 * S(b - 64) + 0.5f * 6.5f * S(41));
    EXPECT_EQ(t.real(0x38), 0.8f * 5.0f + 3.0f);
    EXPECT_EQ(t.real(0x3C), s3 * S(b) + 0.5f * 6.5f * S(41 + 64));
    const float A = 0.2f * 3.0f + 1.5f, B = 0.6f * 5.0f + 0.75f;
    // The two sizes are 2.1 and 3.75, each with its own pair of floats, and the field at 0x00 is
    // their mean.
    EXPECT_EQ((std::vector<float>{t.real(0x08), t.real(0x0C), t.real(0x00)}),
              (std::vector<float>{A, B, (A + B) * 0.5f}));
    EXPECT_EQ((std::vector<float>{t.real(0x10), t.real(0x14), t.real(0x18)}),
              (std::vector<float>{0.1f * 360.0f, 0.2f * 360.0f, 0.3f * 360.0f}));
    // Spins run from -25 to 25: 0.15 gives 17.5 and 0.9 gives -20. The third axis has none.
    EXPECT_EQ((std::vector<float>{t.real(0x40), t.real(0x44), t.real(0x48)}),
              (std::vector<float>{25.0f - 0.15f * 50.0f, 25.0f - 0.9f * 50.0f, 0.0f}));
    EXPECT_EQ(t.shalf(0x54), 60 + 7) << "60 + (U & 31)";
    EXPECT_EQ(t.real(0x04), 0.35f * 0.125f + 0.25f);
    EXPECT_EQ(t.real(0x4C), -1.0f);
    EXPECT_EQ(t.word(0x50), 0x29E9u);
    EXPECT_EQ(t.word(0x6C), character);
    EXPECT_EQ(t.byte(0x70), 7);
    EXPECT_EQ(t.words({"light_sets", "light_word", "payload", "tag", "group"}), (std::vector<uint32_t>{3, 255, 0, 255, 0}));
}

// The full break-up's first shard, first chunk and first piece, each from
// its own draws, with the forward drift of a character heading off the axes
// and distinct game floats: a swapped sine and cosine, a lost drift, a sign
// or a reordered draw shows.
TEST_F(DeathEffects, ShatterShardChunkAndPieceTakeTheirDrawsAndTheDrift) {
    make_character(32);
    write_u16(character + 0x76, 0x2900);  // heading 41
    write_f32(character + 0x3C, 6.5f);
    write_f32(character + 0x14C, 1.5f);
    write_f32(character + 0x150, 1.25f);
    // The character's three rotation angles are not side by side, at +0xB8, +0x40 and +0xC4.
    // Planted as 12, 34 and 56 they must come together in the piece.
    vec(character + 0xB8, 12.0f, 0.0f, 0.0f);
    write_f32(character + 0x40, 34.0f);
    write_f32(character + 0xC4, 56.0f);
    const float k[5] = {0.625f, 2.0f, 0.5f, 0.875f, -0.625f};
    for (uint32_t i = 0; i < 5; i++) write_f32(fd::shatter_floats + 4 * i, k[i]);
    capture(game::fn::particle_spawn_simple, 0, 124);
    capture(game::fn::debris_chunk_spawn, 0, 12);
    // 6 shards and 10 chunks; the first of each scripted, the rest plain.
    draws->script_u32({0, 0, 0x1234, 0x2A});
    draws->script_unit({0.3f, 0.7f, 0.2f, 0.6f, 0.1f, 0.2f, 0.3f, 0.45f, 0.8f, 0.15f, 0.9f});
    // A shard takes two whole and eleven unit draws. The five that are not examined get plain
    // values so that the scripted ones after them fall to the first chunk.
    for (int i = 0; i < 5 * 2; i++) draws->script_u32({0});
    for (int i = 0; i < 5 * 11; i++) draws->script_unit({0.5f});
    // A chunk takes four whole and five unit draws: the angle, lifetime, shade and history here,
    // radius, speed, height, rise and scale below.
    draws->script_u32({0x99, 0x0D, 0x1F5, 7});
    draws->script_unit({0.35f, 0.55f, 0.65f, 0.25f, 0.4f});
    for (int i = 0; i < 9 * 4; i++) draws->script_u32({0});
    for (int i = 0; i < 9 * 5; i++) draws->script_unit({0.5f});
    // The first piece's life, yaw and pitch, in that order, then its speed and two spins.
    draws->script_u32({0x1C, 0x95, 0x0B});
    draws->script_unit({0.5f, 0.1f, 0.7f});
    call(g::type_death_shatter, character);
    // Six shards and two pieces go through the same service, which is why the first piece is found
    // at index 6.
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 8u);
    ASSERT_EQ(calls(game::fn::debris_chunk_spawn), 10u);
    std::string order = "UU";
    for (int i = 0; i < 6; i++) order += "URURRRRRRRRRR";
    // Each shard adds 13 letters to the two counts, and the last nine compared are the first
    // chunk's.
    EXPECT_EQ(draws->order().substr(0, order.size() + 9), order + "RRURRUURU");
    // Half the forward speed along the heading; shard, chunk and piece all get this same drift.
    const float fx = 6.5f * S(41) * 0.5f, fz = 6.5f * S(41 + 64) * 0.5f;

    const auto& shard = captured(game::fn::particle_spawn_simple)[0];
    const int32_t a = 0x34, b = 0x2A;
    // The shard starts 0.3 x 30 = 9 from the axis and is thrown sideways at 0.7 x 4 + 2 = 4.8.
    const float r = 0.3f * 30.0f, s = 0.7f * 4.0f + 2.0f;
    EXPECT_EQ((std::vector<float>{shard.real(0x28), shard.real(0x2C), shard.real(0x30)}),
              (std::vector<float>{100.0f + S(a) * r, 0.45f * 60.0f + 50.0f + 5.0f, -200.0f + -S(a - 64) * r}));
    EXPECT_EQ((std::vector<float>{shard.real(0x34), shard.real(0x38), shard.real(0x3C)}),
              (std::vector<float>{fx + S(b - 64) * s, 0.8f * 7.0f + 13.0f, fz + S(b) * s}));
    const float A = 0.2f * 2.0f + 2.0f, B = 0.6f * 2.0f + 2.0f;
    EXPECT_EQ((std::vector<float>{shard.real(0x08), shard.real(0x0C), shard.real(0x00)}),
              (std::vector<float>{A, B, (A + B) * 0.5f}));
    EXPECT_EQ((std::vector<float>{shard.real(0x40), shard.real(0x44)}),
              (std::vector<float>{25.0f - 0.15f * 50.0f, 25.0f - 0.9f * 50.0f}));
    EXPECT_EQ(shard.real(0x04), 0.625f);

    const int32_t ca = 0x99;
    const float cr = 0.35f * 30.0f, cs = 0.55f * 7.0f + 7.0f;
    const auto& chunk = captured(game::fn::debris_chunk_spawn)[0];
    EXPECT_EQ(chunk.call->held<float>("position", 3),
              (std::vector<float>{100.0f + S(ca) * cr, 0.65f * 60.0f + 50.0f + 5.0f, -200.0f - S(ca - 64) * cr}));
    // One drawn angle serves both place and velocity, but with sine and cosine exchanged and one
    // sign turned, so apart from the drift the chunk flies at a right angle to its offset from the
    // axis.
    EXPECT_EQ(chunk.call->held<float>("velocity", 3),
              (std::vector<float>{S(ca - 64) * cs + fx, 0.25f * 9.0f + 15.0f, S(ca) * cs + fz}));
    // Lifetime 5 + 25 = 30, shade 0x75 + 128 = 245, scale 0.4 x 0.5 x 30 + 13 = 19 and history 3 +
    // 2 = 5; the masks keep the shade within 128 to 255.
    EXPECT_EQ(chunk.words({"scalar_b", "lifetime", "shade", "scale", "history"}),
              (std::vector<uint32_t>{game::float_bits(1.6f), (0x0D & 7) + 25, (0x1F5 & 0x7F) + 128,
                                     game::float_bits(0.4f * 0.5f * 30.0f + 13.0f), (7 & 3) + 2}));

    const auto& piece = captured(game::fn::particle_spawn_simple)[6];
    // The yaw 0x95 is masked to 0x15 and the pitch is -32 - 11 = -43.
    const int32_t pa = 0x95 & 0x7F, pb = -32 - 0x0B;
    // 0.5 x 30 x 1.25 + 10 = 28.75, with the character's vertical factor from +0x150.
    const float v = 0.5f * 30.0f * 1.25f + 10.0f;
    EXPECT_EQ((std::vector<float>{piece.real(0x34), piece.real(0x38), piece.real(0x3C)}),
              (std::vector<float>{v * S(pb) * S(pa - 64) + fx, -v * S(pb - 64), v * S(pb) * S(pa) + fz}));
    EXPECT_EQ((std::vector<float>{piece.real(0x00), piece.real(0x08), piece.real(0x0C)}),
              (std::vector<float>{1.5f * 20.0f, 3.0f, 3.0f}));
    EXPECT_EQ((std::vector<float>{piece.real(0x10), piece.real(0x14), piece.real(0x18)}),
              (std::vector<float>{12.0f, 34.0f, 56.0f}));
    EXPECT_EQ((std::vector<float>{piece.real(0x28), piece.real(0x2C), piece.real(0x30)}),
              (std::vector<float>{100.0f, 50.0f, -200.0f}));
    EXPECT_EQ((std::vector<float>{piece.real(0x40), piece.real(0x44), piece.real(0x04), piece.real(0x4C)}),
              (std::vector<float>{30.0f - 0.1f * 60.0f, 30.0f - 0.7f * 60.0f, 0.875f, -0.625f}));
    EXPECT_EQ(piece.shalf(0x54), 28) << "(U & 15) + 16";
}

// Draws of 3 and 3 ask for 6 + 3 = 9 shards and 10 + 3 = 13 chunks. The full form tries all of
// them and both pieces although none is made. The fast form stops its shards at the first refusal.
TEST_F(DeathEffects, WithTheParticlePoolFullOnlyTheFullShatterGoesOn) {
    make_character(32);
    draws->script_u32({3, 3});
    call(g::type_death_shatter, character);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple), 9u + 2);
    EXPECT_EQ(calls(game::fn::sprite_object_create), 1u);
    EXPECT_EQ(calls(game::fn::debris_chunk_spawn), 13u);
    EXPECT_EQ(calls(game::fn::sound_play_3d), 1u);
    // Every shard lit (sets 3, word 255) untagged in group 0; every chunk
    // lit, of material 1, untagged; the crash at the character's feet.
    for (const auto& shard : captured(game::fn::particle_spawn_simple)) {
        EXPECT_EQ(shard.words({"light_sets", "light_word", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{3, 255, 0, 255, 0}));
    }
    for (const auto& chunk : captured(game::fn::debris_chunk_spawn)) {
        EXPECT_EQ(chunk.words({"second_motion", "lit", "material", "header_1c", "header_1e", "creation_word", "tag",
                               "group"}),
                  (std::vector<uint32_t>{0, 1, 1, 16, 15, 0, 255, 0}));
    }
    const auto& crash = captured(game::fn::sound_play_3d)[0];
    EXPECT_EQ(crash.words({"id", "volume", "pitch", "fx", "spare", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{170, 26000, 0, 0, 0, 100, 50, static_cast<uint32_t>(-200), 200, 2000}));
    // The quad and the crash are still counted once after the second call, so they belong to the
    // full form alone.
    make_character(32);
    const size_t shards = calls(game::fn::particle_spawn_simple);
    call(g::type_death_shatter_b, character);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple) - shards, 1u);
    EXPECT_EQ(calls(game::fn::sprite_object_create), 1u);
    EXPECT_EQ(calls(game::fn::sound_play_3d), 1u);
}

// The fast-falling form stops its shards at the first refusal, then throws
// as many pieces as its two bits give, with the pieces' own scale and
// gravity of game data and their life of 16 to 31.
TEST_F(DeathEffects, TheFallingShatterThrowsUpToTwoPieces) {
    make_character(32);
    // The falling form has its own scale and gravity further along the table, at +0x34 and +0x38,
    // apart from those the full form's pieces use.
    write_f32(fd::shatter_floats + 0x34, 3.25f);
    write_f32(fd::shatter_floats + 0x38, -0.75f);
    capture(game::fn::particle_spawn_simple, 0, 124);
    // All ones give the largest value of any masked draw, so the life is 15 + 16 = 31. A hundred
    // are queued, more than the routine needs, so that it does not matter which draw decides what.
    for (int i = 0; i < 100; i++) draws->script_u32({0xFFFFFFFFu});
    call(g::type_death_shatter_b, character);
    ASSERT_EQ(calls(game::fn::particle_spawn_simple), 3u) << "one refused shard, then both pieces";
    for (uint32_t i = 1; i < 3; i++) {
        const auto& piece = captured(game::fn::particle_spawn_simple)[i];
        EXPECT_EQ(piece.real(0x04), 3.25f) << i;
        EXPECT_EQ(piece.real(0x4C), -0.75f) << i;
        EXPECT_EQ(piece.shalf(0x54), 31) << "(U & 15) + 16";
        EXPECT_EQ(piece.word(0x50), 0x39E8u);
    }
}

// Without joints the word is 255 whatever the surface. With them it follows the surface word: 0x40
// >> 5 is 2 and 255 - (2 << 6) = 127.
TEST_F(DeathEffects, ShatterQuadCallbackWordFollowsTheJoints) {
    capture(game::fn::sprite_quad_init, 0, 168);
    make_character(32, false);
    write_u32(character + 0x184, 0x40);
    call(g::type_death_shatter, character);
    EXPECT_EQ(captured(game::fn::sprite_quad_init)[0].word(0x80), 255u);
    make_character(32);
    write_u32(character + 0x184, 0x40);
    call(g::type_death_shatter, character);
    EXPECT_EQ(captured(game::fn::sprite_quad_init)[1].word(0x80), 127u);
    EXPECT_EQ(captured(game::fn::sprite_quad_init)[1].shalf(0x8E), 70);
}

// A single draw decides: 0 makes nothing and 1 makes one shard, so many calls in a row shed a chip
// now and then.
TEST_F(DeathEffects, ChipMakesAtMostOneShard) {
    make_character(32);
    draws->script_u32({0});
    call(g::type_shatter_chip, character);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple), 0u);
    draws->script_u32({1});
    call(g::type_shatter_chip, character);
    EXPECT_EQ(calls(game::fn::particle_spawn_simple), 1u);
}

// The first chunk of a burst with each draw scripted apart from the others;
// its refusal ends the burst after exactly its eight draws.
TEST_F(DeathEffects, ChunkBurstFillsAChunkFromItsEightDrawsInOrder) {
    make_character(19);
    write_f32(character + 0x180, 12.5f);  // floor height
    write_u32(character + 0x184, 0x60);   // brightness 63
    struct ChunkRecords {
        std::vector<Capture> record, motion;  // the 28-byte chunk record, the 32-byte motion record
    };
    auto records = std::make_shared<ChunkRecords>();
    neighbours.fake(game::fn::lit_model_chunk_create, [this, records](uint8_t* r, recomp_context* c) {
        records->record.push_back(take(r, game::fn::lit_model_chunk_create.address, 0, 28));
        records->motion.push_back(take(r, game::fn::lit_model_chunk_create.address, 1, 32));
        // Refusing the first chunk ends the burst, which leaves just one chunk's draws to compare.
        c->r2 = 0;
    });
    // Yaw 0xC7 (of 0x3C7), tilt -40 - 47 % 21 = -45 (byte 211), 3 + 12 % 7 = 8
    // entries, life 35 + 30 % 26 = 39; speed 0.4 x 5 + 10 = 12, height jitter
    // 0.2 x 15 = 3, motion values 0.75 x 6 + 2 and 0.125 + 1.
    draws->script_u32({0x3C7, 47, 12, 30});
    draws->script_unit({0.4f, 0.2f, 0.75f, 0.125f});
    call(g::chunk_burst_sin, character, 0x2Du);
    // Yaw and tilt, speed and height jitter, entries and life, then the two motion values.
    EXPECT_EQ(draws->order(), "UURRUURR");
    ASSERT_EQ(records->record.size(), 1u);
    const auto& k = records->record[0];
    // The chunks start on a circle of radius 100 round the character, and the same yaw gives the
    // throw its direction, so they fly outwards.
    EXPECT_FLOAT_EQ(k.real(0x00), 100.0f + 100.0f * S(0xC7 - 64));
    // 50 + 0.2 x 15 = 53.
    EXPECT_EQ(k.real(0x04), 53.0f);
    EXPECT_FLOAT_EQ(k.real(0x08), -200.0f + 100.0f * S(0xC7));
    EXPECT_EQ(k.shalf(0x0C), 39);
    EXPECT_EQ(k.half(0x0E), 1u);
    EXPECT_EQ(k.word(0x10), 1u);
    EXPECT_EQ(k.byte(0x15), 8u);
    const auto& m = records->motion[0];
    EXPECT_EQ(m.real(0x00), 6.5f);
    EXPECT_FLOAT_EQ(m.real(0x04), 12.0f * S(211) * S(0xC7 - 64));
    // The tilt -45 is held as the byte 211, and 211 - 64 = 147 has a negative sine, which the
    // leading minus turns into an upward speed.
    EXPECT_FLOAT_EQ(m.real(0x08), -12.0f * S(211 - 64));
    EXPECT_FLOAT_EQ(m.real(0x0C), 12.0f * S(211) * S(0xC7));
    EXPECT_GT(m.real(0x08), 0.0f) << "thrown upwards";
    EXPECT_EQ(m.real(0x10), 1.125f);
    EXPECT_EQ(m.word(0x18), 0x28083FFFu) << "flags 40, 8, brightness 63, alpha 255";
}

// A null character must leave both the services and the generator alone. With twelve chunks
// granted, the thirteenth is refused and ends the burst: 13 calls and 13 x 8 = 104 draws, as the
// refused chunk has already used its eight.
TEST_F(DeathEffects, ChunkBurstStopsAtTheFirstRefusal) {
    call(g::chunk_burst_sin, 0u, 255u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(service_calls(), 0u);
    capture_answers(game::fn::lit_model_chunk_create, 0, 28, std::vector<uint32_t>(12, 0x80390000u));
    make_character(19);
    call(g::chunk_burst_sin, character, 7u);
    EXPECT_EQ(calls(game::fn::lit_model_chunk_create), 13u);
    EXPECT_EQ(draws->order().size(), 13u * 8);
    for (const auto& k : captured(game::fn::lit_model_chunk_create)) {
        // The character is at x 100 and z -200, so adding 200 gives the chunk's distance along z;
        // whatever the yaw, the two together must make 100.
        const float dx = k.real(0x00) - 100.0f, dz = k.real(0x08) + 200.0f;
        EXPECT_NEAR(std::hypot(dx, dz), 100.0f, 1e-2f);
        EXPECT_EQ(k.u32("tag"), 7u);
        // The second routine is 3 here, where the joint burst's chunks use 2.
        EXPECT_EQ(k.u32("second_routine"), 3u);
    }
}

} // namespace
