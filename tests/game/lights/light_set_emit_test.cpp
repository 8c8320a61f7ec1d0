// Light sets as the renderer receives them: the pool, the choice of the
// nearest reaching lights, the exact light commands, the cached re-emission
// and the per-view set-up words.
#include <algorithm>
#include <array>

#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "light_fixture.h"
#include "support/length_spy.h"

namespace {

using game::vaddr;
namespace lr = game::light_record;
namespace lg = game::light_globals;

// Each test plants lights in the fixture's heap, runs one emission and compares the display list,
// the slot records, the count byte and the list of chosen lights with exact values. An emission
// picks the nearest lights that pass the group, view and reach tests and fills one 48-byte slot
// for each. It then adds a fill light and points one command at each slot and at the ambient
// record. The cached emission rebuilds the same commands from the count byte alone. The per-view
// set-up tests work on projection matrices and need no lights. This address stands in the commands
// wherever an odd number of lights has to be made even.
constexpr uint32_t blank = 0x800DCD40;

class LightSetEmit : public test::LightFixture {
protected:
    // Parity 0 makes the slots start at the buffer itself. The ambient colour gets a different
    // value per channel, 100, 101 and 102, so a swapped channel shows up in the tests that read it
    // back.
    void SetUp() override {
        LightFixture::SetUp();
        write_u8(game::frame_parity, 0);
        for (uint32_t c = 0; c < 3; c++) write_u8(lg::ambient_color + c, static_cast<uint8_t>(100 + c));
    }

    // The defaults describe view 0 seen from the origin, with room for three lights and the fill
    // light, group 2 to match the planted lights' default mask, and a zero previous-colour
    // address, which leaves the ambient unsmoothed. A test names just the fields it changes, in
    // this order, as designated initialisers require.
    struct Emit {
        uint32_t view = 0;
        int32_t x = 0, y = 0, z = 0;
        uint32_t n = 4, group = 2, flags = 0;
        vaddr previous = 0;
    };
    // Returns the address just past the last command written, which words_to needs to know where
    // the list stops.
    vaddr emit(const Emit& e) {
        return U32(call(game::light_set_emit, dl, e.view, U32(e.x), U32(e.y), U32(e.z), 0u, buffer, e.n, ambient, count_byte,
                        e.group, e.previous, e.flags, chosen));
    }
    std::vector<vaddr> chosen_list(uint32_t entries) {
        std::vector<vaddr> out;
        for (uint32_t i = 0; i < entries; i++) out.push_back(read_u32(chosen + 4 * i));
        return out;
    }
    // The lights the command list points at, in order (blank, fill and ambient included).
    std::vector<vaddr> pointed(vaddr end) {
        std::vector<vaddr> out;
        const std::vector<uint32_t> w = words_to(end);
        for (size_t i = 2; i + 1 < w.size(); i += 2) out.push_back(w[i + 1]);
        return out;
    }
};

TEST_F(LightSetEmit, WorkedExampleGivesTheExactCommands) {
    const auto l = plant_lights({{10, 0, 0, 10}, {20, 0, 0, 10}, {30, 0, 0, 10}});
    // Three lights fill entries 0 to 2. Dirtying entry 3 first proves that the closing zero is
    // really written and was not there by chance.
    write_u32(chosen + 12, 0xFFFFFFFF);
    const vaddr end = emit({});
    // The light count is in units of 48: three lights, the blank and the fill make 5, and 5 x 48 =
    // 0xF0; the ambient is not counted. Each following command moves its destination byte on by 6,
    // from 0x0C to 0x2A. The blank takes a command but no buffer slot, so the fill record lies at
    // slot 3, 0x90.
    EXPECT_EQ(words_to(end), (std::vector<uint32_t>{0xDB020000, 0xF0, 0xDC280C0A, buffer, 0xDC28120A, buffer + 0x30,
                                                    0xDC28180A, buffer + 0x60, 0xDC281E0A, 0x800DCD40, 0xDC28240A,
                                                    buffer + 0x90, 0xDC282A0A, ambient}));
    // The low bits hold the 5 counted entries and bit 7 records that one of them is the blank.
    EXPECT_EQ(read_u8(count_byte), 0x85);
    EXPECT_EQ(chosen_list(4), (std::vector<vaddr>{l[0], l[1], l[2], 0}));
    // The first light's record: colour twice, direction (0, 0, 127) without
    // the balance flag, strength, view-space position twice.
    const uint8_t expected[] = {10, 20, 30, 0, 10, 20, 30, 0, 0, 0, 127, 0, 10};
    for (uint32_t i = 0; i < sizeof expected; i++) EXPECT_EQ(read_u8(buffer + i), expected[i]) << "byte " << i;
    EXPECT_EQ(read_u16(buffer + 32), 10);
    EXPECT_EQ(read_u16(buffer + 40), 10);
    for (uint32_t c = 0; c < 3; c++) {
        EXPECT_EQ(read_u8(ambient + c), 100 + c);
        EXPECT_EQ(read_u8(ambient + 4 + c), 100 + c);
    }
}

// The set takes its ambient and balance from their routines' entries and
// fills each light's record through light_record_fill's.
TEST_F(LightSetEmit, AmbientBalanceAndRecordsComeThroughTheirEntries) {
    const auto l = plant_lights({{10, 0, 0, 10}});
    // Faking these three entries replaces their results with chosen numbers, so what remains in
    // the output is the set's own arithmetic and its argument passing.
    neighbours.fake(game::fn::light_object_ambient, [&](uint8_t*, recomp_context*) {
        const vaddr to = neighbours.last(game::fn::light_object_ambient).address("out");
        for (uint32_t c = 0; c < 3; c++) write_u8(to + c, static_cast<uint8_t>(40 + c));
    });
    neighbours.fake(game::fn::light_zone_balance, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall b = neighbours.last(game::fn::light_zone_balance);
        for (uint32_t c = 0; c < 3; c++) {
            write_u8(b.address("fill") + c, std::array<uint8_t, 3>{128, 64, 200}[c]);
            write_u8(b.address("tint") + c, std::array<uint8_t, 3>{255, 100, 30}[c]);
        }
        write_u8(b.address("fill_lift"), 16);
        write_u8(b.address("ambient_lift"), 64);
    });
    neighbours.fake(game::fn::light_record_fill);
    // For red, 40 + 215 x 64 / 256 gives 93, and 93 x 255 / 256 gives 92. Green goes 41, 94, 36
    // and blue 42, 95, 11, with each step truncated.
    emit({.view = 1, .x = 3, .y = 4, .z = 5, .n = 3, .group = 2, .flags = 0x02});
    // Ambient 40..42 lifted by 64/256 towards 255 and tinted; the fill from
    // the same ambient, lifted by 16/256 and tinted by its own tint.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(ambient), read_u8(ambient + 1), read_u8(ambient + 2)}),
              (std::vector<uint32_t>{92, 36, 11}));
    // One light occupies slot 0, so the fill light follows in slot 1; the blank that evens the
    // count lies outside the buffer. Red is lifted from 40 by 215 x 16 / 256 to 53 and halved by
    // its tint of 128 to 26.
    const vaddr fill_slot = buffer + 1 * 48;
    EXPECT_EQ((std::vector<uint32_t>{read_u8(fill_slot), read_u8(fill_slot + 1), read_u8(fill_slot + 2)}),
              (std::vector<uint32_t>{26, 13, 42}));
    const test::DeclaredCall asked = neighbours.last(game::fn::light_object_ambient);
    EXPECT_EQ((std::vector<uint32_t>{asked.u32("x"), asked.u32("y"), asked.u32("z"), asked.u32("mask"), asked.u32("flags")}),
              (std::vector<uint32_t>{3, 4, 5, 2, 0x02}));
    const auto fills = neighbours.calls_to(game::fn::light_record_fill);
    // One light passed the choice, so exactly one record is filled, and it goes to the start of
    // the buffer with the caller's view, position and flags unchanged.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{fills[0].address("light"), fills[0].u32("view"), fills[0].address("record"),
                                     fills[0].u32("x"), fills[0].u32("y"), fills[0].u32("z"), fills[0].u32("flags")}),
              (std::vector<uint32_t>{l[0], 1, buffer, 3, 4, 5, 0x02}));
}

// One of the n slots is kept for the fill light, so at most n - 1 lights fit. With n = 0 the list
// shrinks to the light count command, and with n = 1 a light in reach is still left out. Parity 1
// moves the start by n x 48 bytes, 6 x 48 = 288 here, so two frames never write the same slots.
TEST_F(LightSetEmit, SlotCountsAndParity) {
    struct Case {
        const char* name;
        uint32_t n, lights, parity;
        std::vector<uint32_t> words;  // with B = buffer, A = ambient
        uint8_t count;
    };
    const uint32_t B = buffer, A = ambient;
    const Case cases[] = {
        {"no slots", 0, 1, 0, {0xDB020000, 0}, 0},
        {"one slot: fill and ambient only", 1, 1, 0, {0xDB020000, 0x30, 0xDC280C0A, B, 0xDC28120A, A}, 1},
        {"two slots, one light: blank makes it even", 2, 1, 0,
         {0xDB020000, 0x90, 0xDC280C0A, B, 0xDC28120A, blank, 0xDC28180A, B + 0x30, 0xDC281E0A, A}, 0x83},
        {"parity 1 starts at the second half", 6, 2, 1,
         {0xDB020000, 0x90, 0xDC280C0A, B + 288, 0xDC28120A, B + 336, 0xDC28180A, B + 384, 0xDC281E0A, A}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<test::PlantedLight> planted{{5, 0, 0, 10}, {6, 0, 0, 10}};
        planted.resize(c.lights);
        // Emptying the list head drops the lights of the previous case, which would otherwise
        // compete with the new ones.
        write_u32(lg::light_list, 0);
        const auto l = plant_lights(planted);
        write_u8(game::frame_parity, static_cast<uint8_t>(c.parity));
        // The ambient record is cleared for each case, because a value left by the case before
        // would satisfy the check below even if this emission wrote nothing.
        write_u8(ambient, 0);
        const vaddr end = emit({.n = c.n});
        EXPECT_EQ(words_to(end), c.words);
        EXPECT_EQ(read_u8(count_byte), c.count);
        EXPECT_EQ(read_u8(ambient), 100) << "the ambient record is written whatever n is";
        if (c.n == 2) {
            EXPECT_EQ(chosen_list(2), (std::vector<vaddr>{l[0], 0}));
        }
    }
}

// Candidates pass the group, view and reach tests first and are then ranked by squared distance.
// In the full-table case n = 3 has room for two lights and the list runs from far to near, so
// later lights must push out earlier ones.
TEST_F(LightSetEmit, ChoiceOfLights) {
    struct Case {
        const char* name;
        std::vector<test::PlantedLight> lights;
        Emit call;
        std::vector<int> chosen;  // planted indices, nearest first
    };
    // The reach limit is inclusive: 1024 x 1024 + 512 x 512 is exactly 1,310,720, and one more
    // unit in z makes 1,310,721, which is out. In the last case the first light is 64,000 away on
    // each axis, and its squared sum of 12,288,000,000 would turn negative in 32 signed bits and
    // rank nearest. It is dropped even though flag 0x04 lifts the reach test, while the second
    // light's 2,048,000,000 still fits.
    const Case cases[] = {
        {"equal distances keep list order, a nearer one goes first",
         {{0, 0, 30, 10}, {30, 0, 0, 10}, {0, 30, 0, 10}, {0, 0, 5, 10}}, {.n = 11}, {3, 0, 1, 2}},
        {"a full table drops the farthest", {{40, 0, 0, 10}, {30, 0, 0, 10}, {20, 0, 0, 10}, {10, 0, 0, 10}}, {.n = 3},
         {3, 2}},
        {"strength 10 reaches 1,310,720 exactly", {{1024, 512, 0, 10}, {1024, 512, 1, 10}}, {}, {0}},
        {"no reach test", {{1024, 512, 1, 10}}, {.flags = 0x04}, {0}},
        {"group masks must meet", {{1, 0, 0, 10, 4}, {2, 0, 0, 10, 2}}, {}, {1}},
        {"a world light needs the scene pass's mark", {{1, 0, 0, 10, 3}}, {}, {}},
        {"the scene pass takes world lights", {{1, 0, 0, 10, 3}}, {.group = 1, .flags = 0x20}, {0}},
        {"distances beyond the 32-bit range are out of reach", {{32000, 32000, 32000, 255}, {-32000, 0, 0, 255}},
         {.x = -32000, .y = -32000, .z = -32000, .flags = 0x04}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_u32(lg::light_list, 0);
        const std::vector<vaddr> l = plant_lights(c.lights);
        const vaddr end = emit(c.call);
        const uint32_t k = static_cast<uint32_t>(c.chosen.size());
        std::vector<vaddr> expected;
        for (int i : c.chosen) expected.push_back(l[static_cast<size_t>(i)]);
        EXPECT_EQ(chosen_list(k), expected);
        // The list ends with the fill command and then the ambient command, so the fill's first
        // word lies 16 bytes before the end. An odd k is rounded up for the blank: one light gives
        // (1 + 1 + 2) x 6 = 24.
        EXPECT_EQ(read_u32(end - 16), 0xDC280000 | (((k + (k & 1) + 2) * 6) << 8) | 0x0A) << "fill light after k lights";
        // With flag 0x20 the emission also marks each light it picks with the bit of its view,
        // which is 1 for view 0. Later passes rely on that mark for lights whose mask has bit 0.
        if (c.call.flags & 0x20) {
            for (int i : c.chosen) EXPECT_EQ(game::load(rdram, l[static_cast<size_t>(i)], lr::level_chosen), 1);
        }
    }
}

// Each of the three lights is kept out of view 0 for a different reason. The marks are bit masks
// by view, so 2 stands for view 1 and 1 for view 0.
TEST_F(LightSetEmit, ViewMarksExclusionAndKinds) {
    const auto l = plant_lights({{1, 0, 0, 10, 3}, {2, 0, 0, 10, 2}, {3, 0, 0, 10, 2}});
    game::store(rdram, l[0], lr::level_chosen, 2);   // chosen by the scene pass of view 1
    game::store(rdram, l[1], lr::view_exclude, 1);   // never in view 0
    game::store(rdram, l[2], lr::kind, 1);           // no position to rank
    // The count of 1 is the fill light alone, so all three lights have failed here, although they
    // are near and there is room for ten.
    emit({.view = 0, .n = 11});
    EXPECT_EQ(read_u8(count_byte), 1) << "nothing chosen in view 0";
    // View 1 matches the first light's mark and is not excluded by the second, so both return
    // without any change to their records.
    emit({.view = 1, .n = 11});
    EXPECT_EQ(chosen_list(2), (std::vector<vaddr>{l[0], l[1]}));
}

// Flag 0x02 turns each light's direction into its normalised offset from the position, and flag
// 0x01 ranks lights from a point ahead of the camera.
TEST_F(LightSetEmit, BalanceDirectionsAndTheReferencePoint) {
    const auto l = plant_lights({{0, 50, 0, 10}, {0, 0, 0, 10}});
    emit({.n = 3, .flags = 0x02});
    // A light at the position has an offset of length 0, which cannot be normalised, so it gets
    // the fixed direction (127, 0, 0). The shift drops the fourth byte of the word, which is not
    // part of the direction.
    EXPECT_EQ(read_u32(buffer + 8) >> 8, 0x7F0000u) << "at the position itself";
    EXPECT_EQ(read_u32(buffer + 48 + 8) >> 8, 0x007F00u) << "straight above";
    EXPECT_EQ(chosen_list(2), (std::vector<vaddr>{l[1], l[0]})) << "nearest first";

    // A camera whose eye is its look-at point: distances from the position.
    const vaddr camera = 0x80500000;
    write_u32(game::camera_records, camera);
    for (uint32_t i = 0; i < 3; i++) {
        game::store(rdram, camera, game::camera_record::eye[i], 5.0f);
        game::store(rdram, camera, game::camera_record::lookat[i], 5.0f);
    }
    write_u32(lg::light_list, 0);
    plant_lights({{0, 0, 300, 1}, {0, 0, 1000, 1}});
    emit({.n = 3, .flags = 0x01});
    // One light, the blank and the fill: the light at 1000 is out of reach for its strength of 1,
    // though a second light would have fitted.
    EXPECT_EQ(read_u8(count_byte), 0x83);
    EXPECT_EQ(read_u32(chosen), lights);
    // Looking along +z, the reference lies 1000 units ahead.
    game::store(rdram, camera, game::camera_record::lookat[2], 50.0f);
    // The sight vector is now (0, 0, 45), scaled to 1000 and added to the position, so the far
    // light lies on the reference point. The one at 300 is now 700 away and out of reach.
    emit({.n = 3, .flags = 0x01});
    EXPECT_EQ(read_u32(chosen), lights + 64);
}

// Both lengths the set tests against 0 are the length service's, on the
// vectors themselves: the light's offset for its direction, the camera's
// line of sight for the reference point.
TEST_F(LightSetEmit, DirectionsAndTheReferencePointMeasureThroughTheLengthService) {
    const vaddr camera = 0x80500000;
    write_u32(game::camera_records, camera);
    const float eye[3] = {10.0f, 20.0f, 30.0f}, sight[3] = {300.0f, -400.0f, 1200.0f};  // |sight| = 1300
    for (uint32_t i = 0; i < 3; i++) {
        game::store(rdram, camera, game::camera_record::eye[i], eye[i]);
        game::store(rdram, camera, game::camera_record::lookat[i], eye[i] + sight[i]);
    }
    // R = (5, 7, -9) + sight x 1000 / 1300 = (235, -300, 914), truncated.
    const auto l = plant_lights({{236, -301, 913, 100}, {5, 7, -9, 100}});
    // The spy records the vectors handed to the length service, so the test can tell which lengths
    // were asked for as well as what came of them.
    test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    // Two slots leave room for one light. The second planted light sits on the position itself and
    // would win if distances were still taken from there; from the reference point it is about
    // 1000 units away, against less than 2 for the first.
    emit({.x = 5, .y = 7, .z = -9, .n = 2, .flags = 0x03});
    EXPECT_EQ(chosen_list(1), (std::vector<vaddr>{l[0]})) << "the light next to the reference point";
    // D = (231, -308, 922): each component x 127 / |D| (999.15), truncated.
    EXPECT_EQ(read_u8(buffer + 8), 29);
    EXPECT_EQ(static_cast<int8_t>(read_u8(buffer + 9)), -39);
    EXPECT_EQ(read_u8(buffer + 10), 117);
    // One length is for the line of sight and one for the chosen light. The light that was passed
    // over costs no measurement, and the direction is taken from the position, not from the
    // reference point.
    ASSERT_EQ(lengths.seen().size(), 2u);
    EXPECT_TRUE(lengths.saw({300.0f, -400.0f, 1200.0f})) << "the line of sight";
    EXPECT_TRUE(lengths.saw({231.0f, -308.0f, 922.0f})) << "the light's offset";
}

// With a previous colour given, the ambient moves a quarter of the way to its target: from 0
// towards 150 gives 37, truncated. Flag 0x08 skips the smoothing and takes the target at once.
// Either way the result is written back as the starting point for the next call.
TEST_F(LightSetEmit, SmoothingOfThePreviousColour) {
    for (uint32_t c = 0; c < 3; c++) write_u8(lg::ambient_color + c, std::array<uint8_t, 3>{200, 150, 100}[c]);
    for (const auto& [flags, expected] : {std::pair<uint32_t, std::array<uint8_t, 3>>{0, {50, 37, 25}},
                                          {0x08, {200, 150, 100}}}) {
        for (uint32_t c = 0; c < 3; c++) write_u8(previous + c, 0);
        emit({.n = 1, .flags = flags, .previous = previous});
        for (uint32_t c = 0; c < 3; c++) {
            EXPECT_EQ(read_u8(ambient + c), expected[c]) << "flags " << flags;
            EXPECT_EQ(read_u8(previous + c), expected[c]);
        }
    }
}

TEST_F(LightSetEmit, CachedReemission) {
    plant_lights({{10, 0, 0, 10}, {20, 0, 0, 10}, {30, 0, 0, 10}});
    const vaddr computed_end = emit({});
    const std::vector<uint32_t> computed = words_to(computed_end);
    // Clearing the first list leaves nothing for the comparison to match except words the cached
    // routine writes itself.
    for (vaddr a = dl; a < computed_end; a += 4) write_u32(a, 0);
    // The count byte 0x85 is enough to rebuild the list: 5 entries less the blank and the fill
    // leave three lights. The slots and the ambient record are pointed at as they stand.
    const vaddr end = U32(call(game::light_set_emit_cached, dl, buffer, 4u, 0x85u, ambient));
    EXPECT_EQ(words_to(end), computed);
    const vaddr empty = U32(call(game::light_set_emit_cached, dl, buffer, 4u, 0u, ambient));
    EXPECT_EQ(words_to(empty), (std::vector<uint32_t>{0xDB020000, 0}));
}

// A light's transformed position is kept in its record, with one bit per view to say it is
// current, so many sets in a frame can share one transform.
TEST_F(LightSetEmit, ViewSpacePositionsAreComputedOncePerViewAndFrame) {
    const auto l = plant_lights({{10, 20, 30, 10}});
    emit({.view = 2});
    emit({.view = 2});
    EXPECT_EQ(neighbours.count(game::fn::mtx_xform_point), 1u);
    // View 2 sets bit 2, which is 4. Positions are stored as three values per view, so index 2 x 3
    // + 1 = 7 is y in view 2, still 20 under the identity transform.
    EXPECT_EQ(game::load(rdram, l[0], lr::view_cached), 4);
    EXPECT_EQ(game::load(rdram, l[0], lr::view_pos[7]), 20);
    // The frame reset must run before the next frame's emissions; without it the old bits would
    // keep stale positions in use after the camera moved.
    call(game::light_frame_reset);
    EXPECT_EQ(game::load(rdram, l[0], lr::view_cached), 0);
    emit({.view = 2});
    EXPECT_EQ(neighbours.count(game::fn::mtx_xform_point), 2u);
}

// Fourteen lights compete for a request of 40 slots, so just the clamp to 11 limits the result.
// Ten lights are even and need no blank, which is why bit 7 of the count byte is clear.
TEST_F(LightSetEmit, SlotCountIsClampedToEleven) {
    std::vector<test::PlantedLight> many;
    for (int16_t i = 0; i < 14; i++) many.push_back({i, 0, 0, 10});
    plant_lights(many);
    const vaddr end = emit({.n = 40});
    EXPECT_EQ(read_u8(count_byte), 11) << "ten lights and the fill light";
    EXPECT_EQ(words_to(end)[1], 11u * 48);
    EXPECT_EQ(read_u32(end - 12), buffer + 10 * 48) << "the fill slot of an 11-slot set";
}

// Lights are appended at the tail, and each record's first word links to the next. That order
// matters because it settles ties when two lights are equally near.
TEST_F(LightSetEmit, LightPool) {
    const auto add = [&](uint32_t owner) {
        return U32(call(game::light_add, 1u, 2u, 3u, 40u, 5u, 6u, 7u, 0x42u, 1u, owner));
    };
    const auto list = [&] {
        std::vector<vaddr> out;
        for (vaddr l = read_u32(lg::light_list); l != 0; l = read_u32(l)) out.push_back(l);
        return out;
    };
    const vaddr a = add(9), b = add(9), c = add(8);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, b, c}));
    EXPECT_EQ(read_u8(a + 0x2C), 127);
    EXPECT_EQ(read_u8(a + lr::view_exclude), 0);
    EXPECT_EQ(game::load(rdram, a, lr::strength), 40);
    EXPECT_EQ(game::load(rdram, a, lr::pos[2]), 3);
    EXPECT_EQ(game::load(rdram, a, lr::owner_id), 9);

    // Every light with the owner is changed, not just the first. The light of owner 8 keeps the 1
    // it was added with.
    call(game::light_set_by_owner, 9u, 0u);
    EXPECT_EQ(game::load(rdram, a, lr::off) + game::load(rdram, b, lr::off), 0);
    EXPECT_EQ(game::load(rdram, c, lr::off), 1);

    call(game::light_remove, 0x80123450u);  // not a light of the list
    EXPECT_EQ(list(), (std::vector<vaddr>{a, b, c}));
    // The removals take a middle light, then the head, then the last one left, so each way of
    // relinking the list is covered.
    call(game::light_remove, b);
    EXPECT_EQ(list(), (std::vector<vaddr>{a, c}));
    call(game::light_remove, a);
    EXPECT_EQ(list(), (std::vector<vaddr>{c}));
    call(game::light_remove, c);
    EXPECT_TRUE(list().empty());

    // A block left dirty by an earlier owner comes back cleared.
    const vaddr dirty = game::heap::alloc(rdram, &ctx, {1056, game::heap::Owner::level, game::heap::Align::mode2});
    for (uint32_t i = 0; i < 1056; i += 4) write_u32(dirty + i, 0xAAAAAAAA);
    game::heap::free(rdram, &ctx, dirty);
    // Eleven slots of 48 bytes for each of the two parities make 1056 bytes. The block is dirtied
    // and freed first, so zeros here must come from the allocation.
    const vaddr set = U32(call(game::light_array_alloc, 11u));
    ASSERT_NE(set, 0u);
    EXPECT_GE(game::heap::data_size(rdram, set), 1056u);
    for (uint32_t i = 0; i < 1056; i += 4) ASSERT_EQ(read_u32(set + i), 0u) << "byte " << i;
}

TEST_F(LightSetEmit, ByReferencePositionsFollowTheirVector) {
    const vaddr vector = 0x80420000;
    write_f32(vector, 9.7f);
    write_f32(vector + 4, 0.0f);
    write_f32(vector + 8, -3.9f);
    // An x of -32768 marks a light whose position is read through a pointer, and y and z carry the
    // upper and lower halves of that address. Such a light cannot stand at that x itself.
    const vaddr l = U32(call(game::light_add, 0xFFFF8000u, vector >> 16, vector & 0xFFFF, 10u, 1u, 1u, 1u, 2u, 0u, 0u));
    emit({});
    EXPECT_EQ(read_u32(chosen), l);
    // The floats are truncated toward zero when the light is used: 9.7 becomes 9 and -3.9 becomes
    // -3, where rounding down would give -4.
    EXPECT_EQ(read_u16(buffer + 32), 9);
    EXPECT_EQ(static_cast<int16_t>(read_u16(buffer + 36)), -3);
}

// The set-up inverts four projection elements into 16.16 words and loads them as packed halves.
// Integer halves of words 0 and 1 share one command word, their fractions another, and each packed
// word is sent twice, eight bytes apart.
TEST_F(LightSetEmit, FrameSetupFromTheProjection) {
    const vaddr records = 0x80500000;
    write_u32(game::viewports, records);
    write_f32(lg::proj_fixed_limit, 1000.0f);
    write_f32(lg::proj_int_limit, 1000.0f);
    // Fixed-point matrices: integer halves, then fraction halves.
    const auto plant = [&](vaddr m, std::array<int16_t, 4> diagonal) {
        for (uint32_t i = 0; i < 64; i += 4) write_u32(m + i, 0);
        const uint32_t elements[4] = {0, 5, 10, 14};
        // Element 14 is not on the diagonal; it is the depth term, which the inverse uses negated
        // and as a whole number instead of as a reciprocal.
        for (uint32_t i = 0; i < 4; i++) write_u16(m + 2 * elements[i], static_cast<uint16_t>(diagonal[i]));
    };
    // View records are 384 bytes apart, and each holds two projections, at +0x100 for parity 0 and
    // +0x140 for parity 1. Giving the second one different numbers shows which was read.
    const vaddr view1 = records + 384;
    plant(view1 + 0x100, {1, 2, -1, -2});
    plant(view1 + 0x140, {4, 4, 4, 4});
    const vaddr end = U32(call(game::light_frame_setup, dl, 1u));
    EXPECT_EQ(words_to(end),
              (std::vector<uint32_t>{0xDB020000, 0x00000000, 0xD9FFFFFF, 0x00020000, 0xDB100000, 0x00010000, 0xDB100008,
                                     0x00010000, 0xDB100004, 0xFFFF0000, 0xDB10000C, 0xFFFF0000, 0xDB100010, 0x00008000,
                                     0xDB100018, 0x00008000, 0xDB100014, 0x00000000, 0xDB10001C, 0x00000000, 0xDB100020,
                                     0x00000000, 0xDB100024, 0x00020000, 0xDB100028, 0x00000000, 0xDB10002C,
                                     0x00020000}));
    EXPECT_EQ(read_u32(lg::inv_proj_words + 4), 0x8000u);
    EXPECT_EQ(read_u32(lg::inv_proj_words + 12), 2u);
    write_u8(game::frame_parity, 1);
    call(game::light_frame_setup, dl, 1u);
    EXPECT_EQ(read_u32(lg::inv_proj_words), 0x4000u) << "parity 1 reads +0x140";
    EXPECT_EQ(read_u32(lg::inv_proj_words + 12), static_cast<uint32_t>(-4));
    // An element 0 ends at the limits instead of an undefined conversion.
    plant(view1 + 0x140, {0, 0, 0, 0});
    call(game::light_inverse_projection, view1 + 0x140);
    // 1 / 0 is held at the planted limit of 1000 before the conversion to fixed point, so the word
    // is 1000 x 65536.
    EXPECT_EQ(read_u32(lg::inv_proj_words), U32(trunc_w_s(1000.0f * 65536.0f)));

    // Elements 0.75, 0x6666/65536, -1.25 and -3.5 give words whose halves all
    // differ (0x00015555, 0x00028002, 0xFFFF3334, 3), so each lane shows
    // which word and which half it takes.
    const vaddr view2 = records + 2 * 384 + 0x100;
    for (uint32_t i = 0; i < 64; i += 4) write_u32(view2 + i, 0);
    const struct {
        uint32_t element;
        int16_t integer;
        uint16_t fraction;
    } parts[] = {{0, 0, 0xC000}, {5, 0, 0x6666}, {10, -2, 0xC000}, {14, -4, 0x8000}};
    // The fraction is always added, so a negative value needs the next lower integer half: -2 with
    // 0xC000 is -2 + 0.75 = -1.25. Fraction halves lie 32 bytes after the integer halves.
    for (const auto& p : parts) {
        write_u16(view2 + 2 * p.element, static_cast<uint16_t>(p.integer));
        write_u16(view2 + 32 + 2 * p.element, p.fraction);
    }
    write_u8(game::frame_parity, 0);
    const vaddr end2 = U32(call(game::light_frame_setup, dl, 2u));
    EXPECT_EQ(words_to(end2),
              (std::vector<uint32_t>{0xDB020000, 0x00000000, 0xD9FFFFFF, 0x00020000, 0xDB100000, 0x00010002, 0xDB100008,
                                     0x00010002, 0xDB100004, 0xFFFF0000, 0xDB10000C, 0xFFFF0000, 0xDB100010, 0x55558002,
                                     0xDB100018, 0x55558002, 0xDB100014, 0x33340000, 0xDB10001C, 0x33340000, 0xDB100020,
                                     0x00000000, 0xDB100024, 0x00030000, 0xDB100028, 0x00000000, 0xDB10002C,
                                     0x00030000}));
}

// The set-up takes the inverse through light_inverse_projection's entry, and
// that routine reads and stores through its three helpers' entries.
TEST_F(LightSetEmit, FrameSetupReachesTheProjectionRoutinesThroughTheirEntries) {
    const vaddr records = 0x80500000;
    write_u32(game::viewports, records);
    // With the inverse faked, the set-up can be checked for the matrix it passes on. The direct
    // call further down still runs the real routine.
    neighbours.fake(game::fn::light_inverse_projection);
    call(game::light_frame_setup, dl, 2u);
    EXPECT_EQ(neighbours.last(game::fn::light_inverse_projection).address("m"), records + 2 * 384 + 0x100);

    // Each element reads as its index plus one, so elements 0, 5, 10 and 14 become 1, 6, 11 and
    // 15. The stored values then show which element each came from: 1/6 can only be element 5, and
    // -15 the negated element 14.
    neighbours.fake(game::fn::mtx_fixed_element, [&](uint8_t*, recomp_context* c) {
        c->f0.fl = static_cast<float>(neighbours.last(game::fn::mtx_fixed_element).u32("index") + 1);
    });
    neighbours.fake_all(game::fn::light_proj_store_fixed, game::fn::light_proj_store_int);
    call(game::light_inverse_projection, 0x80510000u);
    const auto elements = neighbours.calls_to(game::fn::mtx_fixed_element);
    std::vector<uint32_t> read;
    for (const auto& e : elements) read.push_back(e.u32("index"));
    EXPECT_EQ(read, (std::vector<uint32_t>{0, 5, 10, 14}));
    const auto fixed = neighbours.calls_to(game::fn::light_proj_store_fixed);
    ASSERT_EQ(fixed.size(), 3u);
    EXPECT_EQ((std::vector<float>{fixed[0].f32("value"), fixed[1].f32("value"), fixed[2].f32("value")}),
              (std::vector<float>{1.0f, 1.0f / 6.0f, 1.0f / 11.0f}));
    EXPECT_EQ((std::vector<uint32_t>{fixed[0].u32("index"), fixed[1].u32("index"), fixed[2].u32("index")}),
              (std::vector<uint32_t>{0, 1, 2}));
    const test::DeclaredCall depth = neighbours.last(game::fn::light_proj_store_int);
    EXPECT_EQ(depth.f32("value"), -15.0f);
    EXPECT_EQ(depth.u32("index"), 3u);
}

} // namespace
