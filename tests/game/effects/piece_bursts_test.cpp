// The burst of class pieces, their countdown, and the full break-apart
// that leaves a ground sprite and remains and finishes the character.
#include <gtest/gtest.h>

#include "emitter_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/entities.h"
#include "game/effects/break_pieces.h"
#include "game/effects/debris_class.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_messages.h"
#include "game/spray_effects/pulse_particles.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace dd = game::debris_class_data;
namespace pr = game::particle_ranges;
namespace fc = game::floor_contact;
namespace pt = game::particle_template;

// Floats are compared by bit pattern so they can sit in one vector of words beside integer fields;
// 0.0f and -0.0f would count as different here.
uint32_t bits(float f) { return game::float_bits(f); }

// Drives the burst routines against faked neighbours. Blocks passed by address are copied inside
// the fakes, while the call is still running, because the caller may reuse that memory afterwards.
class PieceBursts : public test::EmitterFixture {
protected:
    static constexpr vaddr centre = 0x80640000, contact = 0x80640100, sprite_lists = 0x80650000;

    void SetUp() override {
        EmitterFixture::SetUp();
        // Copies the ranges block and three payload words out as raw words on every call, so
        // grouped and payload hold the latest burst. Tests index grouped by word: 2 to 4 are the
        // position, 12 the scale.
        neighbours.fake(game::fn::particle_burst_sprite_list, [this](uint8_t*, recomp_context*) {
            const auto call = neighbours.calls_to(game::fn::particle_burst_sprite_list).back();
            grouped.clear();
            for (uint32_t i = 0; i < pr::grouped_size / 4; i++) grouped.push_back(read_u32(call.address("ranges") + 4 * i));
            payload.clear();
            const vaddr p = call.address("payload");
            for (uint32_t i = 0; i < 3; i++) payload.push_back(read_u32(p + 4 * i));
        });
        // The two data words are ORed together, so a result of 0 proves that both were zero.
        neighbours.fake(game::fn::object_broadcast_classes, [this](uint8_t*, recomp_context*) {
            const vaddr data = neighbours.calls_to(game::fn::object_broadcast_classes).back().address("data");
            broadcast_data = read_u32(data) | read_u32(data + 4);
        });
        // Every full break-apart sees its body centre at (1, 2, 3), whatever the character's own
        // position. Positions expected later, such as x 1 and z 3 of the ground sprite, come from
        // here.
        neighbours.fake(game::fn::char_bounds, [this](uint8_t*, recomp_context*) {
            write_point(neighbours.calls_to(game::fn::char_bounds).back().address("centre"), {1, 2, 3});
        });
        // r2 is the register that carries a routine's return value, so a fake answers its caller
        // by setting it.
        neighbours.fake(game::fn::pos_in_world_bounds, [this](uint8_t*, recomp_context* c) { c->r2 = in_bounds; });
        // Height and flags are filled in even when floor_found is 0. A caller that looked at the
        // contact without checking the return value would therefore act on a floor that was not
        // found.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const vaddr found = neighbours.calls_to(game::fn::floor_find_cached).back().address("contact");
            game::store(r, found, fc::height, 40.0f);
            game::store(r, found, fc::flags, floor_flags);
            c->r2 = floor_found;
        });
        // Size, growth and position are taken during the call; the plain integer arguments are
        // read later from the recorded call.
        neighbours.fake(game::fn::scatter_sprites_random, [this](uint8_t*, recomp_context*) {
            const auto call = neighbours.calls_to(game::fn::scatter_sprites_random).back();
            ground_sprite = {call.f32("size"), call.f32("growth")};
            ground_point = point_at(call.address("position"));
        });
        neighbours.fake_all(game::fn::floor_contact_from_object, game::fn::particle_burst_from_ranges,
                            game::fn::func_151B5BF0, game::fn::pulse_particle_spawn_b, game::fn::char_mark_finished);
        // Fills the tables for classes 0 to 19 with values that differ by class, so reading a
        // wrong row shows up. Class 19, for example, gets count 29 and sprite list sprite_lists +
        // 0x1300. Mode 0 is the setting under which a break-apart can do everything.
        for (uint32_t c = 0; c < 20; c++) {
            write_u32(dd::piece_counts + 4 * c, 10 + c);
            write_u32(dd::burst_bytes + 4 * c, 0x1200 + c);
            write_u32(dd::piece_sprites + 4 * c, sprite_lists + 0x100 * c);
            write_u8(dd::info_of(uint8_t(c)) + dd::info_mode.offset, 0);
        }
        // Writes 1 to 6 into six consecutive floats. The descriptor test expects 1, 2, 3 as
        // gravity, gravity range and spin for the usual classes and 4, 5, 6 for class 13.
        for (vaddr a = 0x800A4938; a <= 0x800A494C; a += 4) write_f32(a, float(a - 0x800A4938) / 4 + 1);
        // These three floats scale, in order, the ground sprite's size, its growth and the size of
        // the remains. They differ so that a swap changes the expected results.
        write_f32(0x800A481C, 2.0f);
        write_f32(0x800A4820, 4.0f);
        write_f32(0x800A4824, 0.5f);
        // Unequal scales make the mean, 1.5, distinct from either axis, which the test of the
        // piece count relies on.
        game::store(rdram, character, cr::scale_x, 1.0f);
        game::store(rdram, character, cr::scale_y, 2.0f);
        game::store(rdram, character, cr::type, uint8_t{0});  // class 0
        write_point(centre, {1, 2, 3});
    }

    // Calls the class burst directly, without a break-apart around it. The 0.5 is the scale, and
    // the 9 is expected back in the top byte of the last ranges word, 0x09000000.
    void burst(uint8_t c, int32_t count = 12) {
        call(game::class_piece_burst, centre, sprite_lists, dd::piece_size_factors, uint32_t(count), bits(0.5f),
             uint32_t{c}, 9u, character, contact, 21u, 1u);
    }
    void break_full(vaddr who = character) { call(game::char_break_apart_full, who, 21u, 1u); }
    // Lists the called routines in order but leaves out the two random generators, so the sequence
    // can be compared without depending on how many draws a branch makes.
    std::vector<uint32_t> callees() {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls()) {
            if (c.vram != game::fn::rand_u32.address && c.vram != game::fn::rand_unit.address) {
                v.push_back(c.vram);
            }
        }
        return v;
    }

    std::vector<uint32_t> grouped, payload;
    // Starts nonzero, so the check for 0 fails if the broadcast never happens.
    uint32_t broadcast_data = 0xEEEE;
    // The defaults describe a character inside the world above a floor that was found and has its
    // flag set; tests switch off what they need to.
    uint32_t in_bounds = 1, floor_found = 1;
    uint8_t floor_flags = 1;
    std::pair<float, float> ground_sprite{};
    test::Point ground_point{};
};

// Checks the complete ranges block by class. Class 13 has its own pitch, speed and gravity, class
// 19 loses its floor chance in room 60 alone of the two rooms tried, and class 1 adds a callback
// and team data to the payload.
TEST_F(PieceBursts, ClassPieceDescriptor) {
    struct Case {
        const char* name;
        uint8_t c;
        uint32_t room;
        uint8_t team;
        // The halves are signed: 0xFFC0000C starts at -64 with a range of 12, and 0xFFD20014
        // starts at -46 with a range of 20.
        uint32_t pitch;  // start and range as one word
        float speed, speed_range, gravity, gravity_range, spin, floor_chance;
        uint32_t callback;
        std::vector<uint32_t> payload;
    } cases[] = {
        {"usual", 0, 60, 0, 0xFFC0000C, 13, 5, 1, 2, 3, 1.0f, 0xFFFFFFFF, {4, 0, 0}},
        {"class 13", 13, 1, 0, 0xFFD20014, 15, 8, 4, 5, 6, 1.0f, 0xFFFFFFFF, {4, 0, 0}},
        {"class 19 in room 60", 19, 60, 0, 0xFFC0000C, 13, 5, 1, 2, 3, 0.0f, 0xFFFFFFFF, {4, 0, 0}},
        {"class 19 elsewhere", 19, 61, 0, 0xFFC0000C, 13, 5, 1, 2, 3, 1.0f, 0xFFFFFFFF, {4, 0, 0}},
        {"class 1, team past the table", 1, 1, 9, 0xFFC0000C, 13, 5, 1, 2, 3, 1.0f, 1, {4, 0xFFFE0600, 3}},
    };
    // Four halfwords, 0xFFFB to 0xFFFE. Team 9 is beyond them and must get the last one, so 0xFFFE
    // appears in the upper half of class 1's second payload word.
    for (uint32_t i = 0; i < 4; i++) write_u16(0x800A4258 + 2 * i, uint16_t(0xFFFB + i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, at(0) would return the first case's burst and the count of broadcasts
        // would grow from case to case.
        neighbours.clear_calls();
        write_u32(0x800BE9F0, c.room);
        game::store(rdram, character, cr::team, c.team);
        burst(c.c);
        // The 17 words in memory order. Words 2 to 4 hold the centre, and words 6 to 10 together
        // with 14 and 15 are the ones that vary by class or room.
        const std::vector<uint32_t> expected = {
            40,          0,          bits(1),     bits(2),          bits(3),     0x000000FF,  c.pitch,
            bits(c.speed), bits(c.speed_range), bits(c.gravity), bits(c.gravity_range), 0x01E000F0, bits(0.5f),
            bits(0.0f),  bits(c.spin), bits(c.floor_chance), 0x09000000,
        };
        EXPECT_EQ(grouped, expected);
        EXPECT_EQ(payload, c.payload);
        const auto g = neighbours.calls_to(game::fn::particle_burst_sprite_list).at(0);
        EXPECT_EQ((std::vector<uint32_t>{g.address("ids"), g.address("scales"), g.u32("n")}),
                  (std::vector<uint32_t>{sprite_lists, dd::piece_size_factors, 12}));
        // The payload size of 12 bytes matches the three words copied by the fake. The callback is
        // 0xFFFFFFFF except for class 1, which passes 1.
        EXPECT_EQ((std::vector<uint32_t>{g.u32("payload_size"), g.u32("variant"), g.u32("countdown"), g.u32("draw_handler"),
                                         g.address("collision"), game::float_bits(g.f32("start_offset")), g.u32("large"), g.u32("switch_100000"),
                                          g.u32("tag"), g.u32("group")}),
                  (std::vector<uint32_t>{12, 6, 1, c.callback, contact, bits(5.0f), 1, 0, 21, 1}));
        // Every burst counts the pieces already out down once.
        const auto sent = neighbours.calls_to(game::fn::object_broadcast_classes);
        ASSERT_EQ(sent.size(), 1u);
        // Message 69 is the one piece_countdown_message counts, which ties each new burst to the
        // ageing of earlier pieces.
        EXPECT_EQ(sent[0].u32("message"), 69u);
        EXPECT_EQ(broadcast_data, 0u);
    }
    // In a shared-screen game the pieces keep their sprite group loaded.
    write_u8(game::particle_globals::multiplayer_flag, 1);
    neighbours.clear_calls();
    burst(0, -2);
    const auto g = neighbours.calls_to(game::fn::particle_burst_sprite_list).at(0);
    EXPECT_EQ(g.u32("switch_100000"), 1u);
    EXPECT_EQ(g.u32("n"), 0u);  // a negative count serves as none
}

// The count starts at 4, the first payload word a class burst gives its pieces. Messages take it
// through 3, 2, 1 and 0, and the fifth, which brings it to -1, sets flag 0x80 again.
TEST_F(PieceBursts, CountdownLetsAPieceAgeAgain) {
    const vaddr piece = emitter, flags = piece + game::particle::body + pt::flags;
    game::store(rdram, piece + game::particle::payload, game::piece_countdown::count, 4);
    // Bit 0x100 is set beforehand to show that the countdown adds 0x80 and leaves other flags
    // alone: 0x100 becomes 0x180.
    write_u32(flags, 0x100);  // its ageing was stopped in the meantime
    for (uint32_t n = 1; n <= 5; n++) {
        call(game::piece_countdown_message, piece, message, 68u);  // not counted
        EXPECT_EQ(read_u32(flags), 0x100u) << n;
        call(game::piece_countdown_message, piece, message, 69u);
        EXPECT_EQ(read_u32(flags), n < 5 ? 0x100u : 0x180u) << n;
    }
    // Ten messages were sent but five were counted, giving 4 - 5 = -1. Had message 68 counted too,
    // the result would be -6.
    EXPECT_EQ(read_u32(piece + game::particle::payload), uint32_t(-1));
}

// Compares the whole call sequence, so both the choice of steps and their order are fixed: pieces
// and broadcast first, marking the character finished last.
TEST_F(PieceBursts, FullBreakApartByPlaceAndClass) {
    const uint32_t grouped_at = game::fn::particle_burst_sprite_list.address,
                   told = game::fn::object_broadcast_classes.address,
                   small = game::fn::particle_burst_from_ranges.address,
                   finished = game::fn::char_mark_finished.address;
    // The centre and contact are obtained before the bounds check. A centre outside the world ends
    // the routine there, with the character not marked finished.
    const std::vector<uint32_t> start = {game::fn::char_bounds.address, game::fn::floor_contact_from_object.address,
                                         game::fn::pos_in_world_bounds.address};
    // Builds a sequence for a centre inside the world: the three opening calls, the floor search,
    // then the steps particular to the case.
    const auto with = [&](std::vector<uint32_t> tail) {
        std::vector<uint32_t> v = start;
        v.push_back(game::fn::floor_find_cached.address);
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    // A floor matters for the ground sprite and remains but not for the pieces or the finish. Mode
    // 2 drops the small burst, sprite and remains even over a good floor, and type 21 makes no
    // call at all.
    struct Case {
        const char* name;
        uint8_t type, mode;
        uint32_t in_bounds, found;
        uint8_t flags;
        std::vector<uint32_t> calls;
    } cases[] = {
        {"on the floor", 0, 0, 1, 1, 1,
         with({grouped_at, told, small, game::fn::scatter_sprites_random.address,
               game::fn::pulse_particle_spawn_b.address, finished})},
        {"no floor below", 0, 0, 1, 0, 1, with({grouped_at, told, small, finished})},
        {"a floor that does not carry", 0, 0, 1, 1, 0, with({grouped_at, told, small, finished})},
        {"pieces only", 0, 2, 1, 1, 1, with({grouped_at, told, finished})},
        {"outside the world", 0, 0, 0, 1, 1, start},
        {"no debris class", 21, 0, 1, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        game::store(rdram, character, cr::type, c.type);
        write_u8(dd::info_of(0) + dd::info_mode.offset, c.mode);
        in_bounds = c.in_bounds;
        floor_found = c.found;
        floor_flags = c.flags;
        draws().script_u32({0, 0, 0, 2});  // remains b
        break_full();
        EXPECT_EQ(callees(), c.calls);
        // Sequences no longer than the opening one never reach the finish, so there is no such
        // call to inspect for them.
        if (c.calls.size() > start.size()) {
            EXPECT_EQ(neighbours.calls_to(game::fn::char_mark_finished).at(0).address("character"), character);
        }
    }
    // A null character must return before touching any neighbour.
    neighbours.clear_calls();
    break_full(0);
    EXPECT_EQ(callees(), std::vector<uint32_t>{});
}

// The count from the class table includes two leading list entries that this burst skips, so 42
// asks for 40. A count of 1 would give -1 and is held at 0.
TEST_F(PieceBursts, FullBreakApartAsksForTwoFewerPieces) {
    // The low byte of this word, 0x34, must arrive in the top byte of ranges word 16.
    write_u32(dd::burst_bytes, 0x1234);
    for (auto [count, asked] : {std::pair{2, 0}, std::pair{7, 5}, std::pair{42, 40}, std::pair{1, 0}}) {
        SCOPED_TRACE(count);
        // With no floor found, the routine makes neither ground sprite nor remains, which keeps
        // this test to the pieces.
        floor_found = 0;
        write_u32(dd::piece_counts, uint32_t(count));
        break_full();
        // Calls are not cleared between rounds, so the latest burst is the one to read.
        const auto g = neighbours.calls_to(game::fn::particle_burst_sprite_list).back();
        EXPECT_EQ(g.address("ids"), sprite_lists + 8);  // the first two entries are skipped
        EXPECT_EQ(g.u32("n"), uint32_t(asked));
        EXPECT_EQ(point_at(g.address("ranges") + pr::position), (test::Point{1, 2, 3}));  // the body centre
        EXPECT_EQ(grouped[12], bits(1.5f));  // the mean scale
        EXPECT_EQ(grouped[16] >> 24, 0x34u);  // the class's landing routine
    }
}

TEST_F(PieceBursts, GroundSpriteAndRemains) {
    // An odd draw leaves the first remains, an even one the lit second.
    struct Case {
        uint32_t draw;
        const game::RoutineShape *maker, *other;
    };
    for (const Case& c : {Case{1, &game::fn::func_151B5BF0.shape, &game::fn::pulse_particle_spawn_b.shape},
                          Case{2, &game::fn::pulse_particle_spawn_b.shape, &game::fn::func_151B5BF0.shape}}) {
        SCOPED_TRACE(c.draw);
        neighbours.clear_calls();
        draws().clear();
        // The first two draws set the ground sprite: 0.5 gives size (12.5 + 75) x 2 = 175, and
        // 0.25 gives growth (26.5 + 75) x 4 = 406.
        draws().script_unit({0.5f, 0.25f});
        draws().script_u32({100, 50, 55, c.draw});  // alpha 255, grey 150, lifetime 258; which remains
        draws().script_unit({0.5f, 0.25f, 0.75f, 0.5f});
        break_full();
        // R is a unit draw and U a word: two for the sprite's size and growth, four words ending
        // with the choice of remains, then four for the remains. Reordering them would hand the
        // scripted values to other fields.
        EXPECT_EQ(draws().order(), "RRUUUURRRR");
        const auto probe = neighbours.calls_to(game::fn::floor_find_cached).at(0);
        EXPECT_EQ(game::float_bits(probe.f32("limit")), bits(102.0f - 500.0f));
        const auto sprite = neighbours.calls_to(game::fn::scatter_sprites_random).at(0);
        EXPECT_EQ(ground_sprite.first, (25.0f * 0.5f + 75.0f) * 2.0f);
        EXPECT_EQ(ground_sprite.second, (106.0f * 0.25f + 75.0f) * 4.0f);
        EXPECT_EQ(sprite.u32("alpha"), 255u);
        EXPECT_EQ(sprite.u32("grey"), 150u);
        EXPECT_EQ(sprite.u32("lifetime"), 258u);
        // The sprite takes x and z from the body centre and its height, 40, from the floor.
        EXPECT_EQ(ground_point, (test::Point{1, 40, 3}));
        EXPECT_EQ((std::vector<uint32_t>{sprite.u32("render_choice"), sprite.u32("lit"), sprite.u32("tag"), sprite.u32("group")}),
                  (std::vector<uint32_t>{1, 1, 21, 1}));
        ASSERT_EQ(neighbours.count(c.other->address), 0u);
        // The two makers are separate routines, so the recorded call is read through the shape of
        // whichever was expected. That lets one set of checks by argument name serve both.
        const test::DeclaredCall remains(*c.maker, neighbours.calls_to(c.maker->address).at(0));
        // The remains start 10 above the floor height of 40 and at rest.
        EXPECT_EQ(point_at(remains.address("position")), (test::Point{1, 50, 3}));
        EXPECT_EQ(point_at(remains.address("velocity")), (test::Point{0, 0, 0}));
        // (50.5 + 600) x 0.5 = 325.25, the last factor being the third scale float from SetUp.
        EXPECT_EQ(game::float_bits(remains.f32("size")), bits((0.5f * 101.0f + 600.0f) * 0.5f));
        // Draws of 0.5, 0.25 and 0.75 of a full turn give 180, 90 and 270 degrees.
        EXPECT_EQ(point_at(remains.address("vector")), (test::Point{180, 90, 270}));
        EXPECT_EQ(point_at(remains.address("rates")), (test::Point{0, 0, 0}));
        EXPECT_EQ((std::vector<uint32_t>{game::float_bits(remains.f32("gravity")), remains.u32("lifetime"), remains.u32("alpha"),
                                         remains.u32("not_read_a"), game::float_bits(remains.f32("bounce")),
                                         remains.u32("fade_shift"), remains.u32("flag"), remains.u32("tag"), remains.u32("group")}),
                  (std::vector<uint32_t>{bits(0.0f), 1000, 255, 255, bits(1.0f), 3, 0, 21, 1}));
    }
}

} // namespace
