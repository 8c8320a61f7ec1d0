// Hit kinds by type and state, and the break-apart of a character: sound
// and ribbon, start burst, and the piece generator of its class.
#include <gtest/gtest.h>

#include <optional>

#include "emitter_fixture.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/explosions.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/break_apart.h"
#include "game/effects/break_pieces.h"
#include "game/effects/debris_class.h"
#include "game/effects/hit_splatter.h"
#include "game/fire_effects/impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace dd = game::debris_class_data;
namespace re = game::ribbon_emitter;
namespace cb = game::chunk_burst;

// Fixture for the hit and break-apart tests. The functions under test run for real while the
// effects, sounds and piece generators they call are replaced by fakes that log their arguments,
// so a test compares that log with a table of cases. Three fakes do more than log: the joint
// transform writes a known point, the sound call returns a known handle, and the debris burst
// copies its input. SetUp leaves a living character with the modes of classes 0 to 19 at zero;
// tests then change type, state or mode before calling.
class BreakApart : public test::EmitterFixture {
protected:
    static constexpr vaddr from = 0x80640000, to = 0x80640010, direction = 0x80640020;

    void SetUp() override {
        EmitterFixture::SetUp();
        neighbours.fake_all(game::fn::hit_splatter, game::fn::hit_effect_chunks, game::fn::flash_burst_spawn,
                            game::fn::particle_burst_wrap, game::fn::floor_contact_from_object,
                            game::fn::break_pieces_four, game::fn::break_pieces_four_extra,
                            game::fn::break_pieces_scaled, game::fn::break_pieces_three,
                            game::fn::break_pieces_two_sets, game::fn::break_pieces_two,
                            game::fn::break_pieces_burst_only, game::fn::break_pieces_generic);
        // Gives a fixed break point of (5, 6, 7), so a test that finds these numbers further down
        // the chain knows the joint's output was passed on. back() is the call being handled,
        // because the log already holds it when the fake runs.
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t*, recomp_context*) {
            write_point(neighbours.calls_to(game::fn::joint_point_to_world).back().address("out"), {5, 6, 7});
        });
        // The returned handle has two different nonzero bytes, so the ribbon test can find it at
        // 0x2C and 0x2D and would notice swapped bytes.
        neighbours.fake(game::fn::sound_play_at_position, 0x1234);
        // Copies both input blocks while the call is running, so later checks don't depend on what
        // that memory holds after the caller returns. The copies keep the latest burst;
        // clear_calls does not reset them.
        neighbours.fake(game::fn::debris_burst_from_ranges, [this](uint8_t*, recomp_context*) {
            const auto call = neighbours.calls_to(game::fn::debris_burst_from_ranges).back();
            for (uint32_t i = 0; i < 8; i++) angles[i] = read_u8(call.address("angles") + i);
            for (uint32_t i = 0; i < cb::size; i++) burst[i] = read_u8(call.address("ranges") + i);
        });
        // Mode 0 lets sound, ribbon, burst and pieces through. Tests that need mode 1 or 2
        // overwrite the entry of the class they use.
        for (uint32_t c = 0; c < 20; c++) write_u8(dd::info_of(uint8_t(c)) + dd::info_mode.offset, 0);
        game::store(rdram, character, cr::life, uint8_t{6});
        // Each coordinate tests one conversion in the sound call: a negative fraction, a value too
        // large for 16 bits, and a positive fraction that rounding would turn into 3.
        set_character_position({-1.5f, 70000.0f, 2.9f});
    }
    void set_type(uint8_t type) { game::store(rdram, character, cr::type, type); }
    void hit(vaddr who = character) { call(game::func_15137610, who, from, to, direction, 21u, 1u); }
    void break_apart() { call(game::func_15138C80, character, 21u, 1u); }
    // Lists the called addresses in call order, so comparisons check sequence as well as presence.
    // Random draws and object creation are left out; tests that care about them count them
    // separately.
    std::vector<uint32_t> callees() {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls()) {
            if (c.vram != game::fn::rand_u32.address && c.vram != game::fn::object_create.address) {
                v.push_back(c.vram);
            }
        }
        return v;
    }
    // Joins two copied bytes with the high byte first, matching the big-endian layout of the
    // block.
    uint32_t burst_u16(uint32_t o) { return uint32_t{burst[o]} << 8 | burst[o + 1]; }

    std::array<uint8_t, 8> angles{};
    std::array<uint8_t, cb::size> burst{};
};

TEST_F(BreakApart, HitKindByTypeAndState) {
    const uint32_t splatter = game::fn::hit_splatter.address, chunks = game::fn::hit_effect_chunks.address,
                   flash = game::fn::flash_burst_spawn.address, wrap = game::fn::particle_burst_wrap.address;
    // An empty draw means the case must not touch the random generator at all. The variant matters
    // just for cases that reach the splatter, since it is compared inside the loop over splatter
    // calls.
    struct Case {
        const char* name;
        uint8_t type, reaction, busy;
        std::optional<uint32_t> draw;
        std::vector<uint32_t> calls;
        uint32_t variant;
    } cases[] = {
        {"plain type", 0, 0, 0, {}, {splatter}, 0},
        {"plain type, busy", 0, 0, 3, {}, {}, 0},
        {"plain type, reacting", 0, 7, 0, {}, {}, 0},
        {"kind 3 whatever the state", 173, 9, 9, {}, {splatter}, 1},
        {"type 40, odd draw", 40, 0, 0, 1, {}, 0},
        {"type 40, even draw", 40, 9, 9, 2, {flash}, 0},
        {"type 66, one low bit", 66, 0, 0, 2, {}, 0},
        {"type 66, both clear", 66, 0, 0, 4, {flash}, 0},
        {"type 91 while reacting", 91, 7, 7, {}, {wrap, flash}, 0},
        {"type 90 at 255, draw 32", 90, 255, 0, 32, {chunks}, 0},
        {"type 90 at 255, draw 1", 90, 255, 0, 1, {}, 0},
        {"type 90 reacting", 90, 3, 0, {}, {}, 0},
        {"type 90 calm", 90, 0, 0, {}, {chunks}, 0},
    };
    // The log and the scripted draws are cleared per case, otherwise calls or unused numbers from
    // one row would count against the next. For type 66, draw 2 is even but has bit 1 set, so
    // nothing spawns, while 4 has both low bits clear and gives a flash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws().clear();
        set_type(c.type);
        game::store(rdram, character, cr::hit_immunity, c.reaction);
        game::store(rdram, character, cr::action_hold, c.busy);
        if (c.draw) draws().script_u32({*c.draw});
        hit();
        EXPECT_EQ(callees(), c.calls);
        // Catches a draw made where the outcome is already decided, which would shift the random
        // sequence for whatever draws next. Type 90 draws at reaction 255 but not at 3 or 0.
        EXPECT_EQ(draws().u32_draws(), c.draw ? 1u : 0u);
        for (const auto& call : neighbours.calls_to(game::fn::hit_splatter))
            EXPECT_EQ(call.words({"from", "to", "given", "variant", "tag", "group"}),
                      (std::vector<uint32_t>{from, to, direction, c.variant, 21, 1}));
        for (const auto& call : neighbours.calls_to(game::fn::hit_effect_chunks))
            EXPECT_EQ(call.words({"a", "b", "direction", "drops", "chunks", "sparks", "tag", "group"}),
                      (std::vector<uint32_t>{from, to, direction, 1, 1, 1, 21, 1}));
        // The flash and the wrap take different argument lists, but both must receive the hit's
        // start point first.
        for (const auto& call : neighbours.calls()) {
            if (call.vram == flash || call.vram == wrap) {
                EXPECT_EQ(call.args[0], from);
            }
        }
    }
}

// Type 173 splatters whatever the reaction and busy state, so silence here can come only from zero
// life or a null joint pointer. The log is not cleared between the hits, so one check covers both.
TEST_F(BreakApart, HitsNeedAPoseAndLife) {
    set_type(173);
    game::store(rdram, character, cr::life, uint8_t{0});
    hit();
    game::store(rdram, character, cr::life, uint8_t{6});
    game::store(rdram, character, cr::joints, 0u);
    hit();
    EXPECT_EQ(callees(), std::vector<uint32_t>{});
    // A null character skips the life and joint conditions and still splatters, with variant 0.
    // Exactly one logged splatter also confirms that the two earlier hits added none.
    hit(0);  // no character: kind 0
    const auto splatter = neighbours.calls_to(game::fn::hit_splatter);
    ASSERT_EQ(splatter.size(), 1u);
    EXPECT_EQ(splatter[0].u32("variant"), 0u);
}

// The class number in the table is just a trace label; the code under test derives the class from
// the type. An extra value, where present, is the generator's third argument: 0x3F19999A is the
// float 0.6, and the two-set and four-extra generators take 0 or 1.
TEST_F(BreakApart, ClassChoosesThePieces) {
    struct Case {
        uint8_t type, c;
        std::optional<uint32_t> generator;
        std::optional<uint32_t> extra;
    } cases[] = {
        {0, 0, game::fn::break_pieces_four.address, {}},
        {17, 1, game::fn::break_pieces_three.address, {}},
        {90, 2, game::fn::break_pieces_scaled.address, game::float_bits(1.0f)},
        {177, 15, game::fn::break_pieces_scaled.address, 0x3F19999Au},
        {88, 3, game::fn::break_pieces_four_extra.address, 1u},
        {156, 5, game::fn::break_pieces_four_extra.address, 0u},
        {22, 4, game::fn::break_pieces_burst_only.address, {}},
        {160, 8, game::fn::break_pieces_two_sets.address, 0u},
        {159, 9, game::fn::break_pieces_two_sets.address, 1u},
        {180, 16, game::fn::break_pieces_two.address, {}},
        {112, 17, game::fn::particle_burst_wrap.address, {}},
        {71, 10, {}, {}},
        {171, 18, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.c));
        neighbours.clear_calls();
        set_type(c.type);
        break_apart();
        // The four common steps come in this order before any generator. Classes 10 and 18 stop
        // after them, so having no generator does not suppress sound, contact or burst.
        std::vector<uint32_t> expected = {game::fn::joint_point_to_world.address,
                                          game::fn::sound_play_at_position.address,
                                          game::fn::floor_contact_from_object.address,
                                          game::fn::debris_burst_from_ranges.address};
        if (c.generator) expected.push_back(*c.generator);
        EXPECT_EQ(callees(), expected);
        if (!c.generator) continue;
        const auto g = neighbours.calls().back();
        // This callee takes the point itself as first argument and the tag as second, without
        // character or contact, so it is checked apart from the other generators.
        if (*c.generator == game::fn::particle_burst_wrap.address) {
            EXPECT_EQ(point_at(g.args[0]), (test::Point{5, 6, 7}));
            EXPECT_EQ(g.args[1], 21u);
            continue;
        }
        EXPECT_EQ(g.args[0], character);
        EXPECT_EQ(point_at(g.args[1]), (test::Point{5, 6, 7}));
        const uint32_t contact = neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact");
        // The extra argument pushes the rest along by one: contact moves from the third to the
        // fourth register argument, and the tag from the fourth register to the first stack slot.
        if (c.extra) {
            EXPECT_EQ(g.args[2], *c.extra);
            EXPECT_EQ(g.args[3], contact);
            EXPECT_EQ(g.stack[0], 21u);
        } else {
            EXPECT_EQ(g.args[2], contact);
            EXPECT_EQ(g.args[3], 21u);
        }
    }
    // The point is placed through joint 12 with the class's local offset.
    const auto placed = neighbours.calls_to(game::fn::joint_point_to_world).at(0);
    // The log was cleared per case, so this is the placement made for the last row, type 171,
    // whose class is 18.
    EXPECT_EQ(placed.address("offset"), dd::info_of(18));
    // Matrices are 64 bytes apart, so joint 12 starts 768 bytes into the array.
    EXPECT_EQ(placed.address("matrix"), joints + 12 * 64);
}

// Mode 2 drops sound, ribbon and burst but keeps the point and floor contact that the pieces need.
// Without joint matrices there is no break point, so what depends on it is skipped while the sound
// and ribbon still come. A type without a class does nothing.
TEST_F(BreakApart, ModeAndPoseLimitWhatComes) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t mode;
        bool joints;
        std::vector<uint32_t> calls;
    } cases[] = {
        {"no class", 21, 0, true, {}},
        {"pieces only", 0, 2, true,
         {game::fn::joint_point_to_world.address, game::fn::floor_contact_from_object.address,
          game::fn::break_pieces_four.address}},
        {"no joint matrices", 0, 0, false, {game::fn::sound_play_at_position.address}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        set_type(c.type);
        // The mode is written to class 0, the class of type 0; it has no bearing on the type 21
        // row, which has no class.
        write_u8(dd::info_of(0) + dd::info_mode.offset, c.mode);
        game::store(rdram, character, cr::joints, c.joints ? joints : 0u);
        break_apart();
        EXPECT_EQ(callees(), c.calls);
        EXPECT_EQ(neighbours.count(game::fn::object_create), c.calls.empty() || c.mode == 2 ? 0u : 1u);  // the ribbon
    }
}

// Class 17 normally goes to the particle wrap. The simple variant must hand the class number to
// the generic generator instead, while still making the start burst.
TEST_F(BreakApart, SimpleBreakApartUsesTheGenericPieces) {
    set_type(112);  // class 17: no generator of its own
    call(game::char_break_apart_simple, character, 21u, 1u);
    const auto g = neighbours.calls_to(game::fn::break_pieces_generic);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].u32("cls"), 17u);
    EXPECT_EQ(g[0].address("contact"), neighbours.calls_to(game::fn::floor_contact_from_object).at(0).address("contact"));
    EXPECT_EQ(read_f32(g[0].address("point") + 4), 6.0f) << "the break point the joint gave";
    EXPECT_EQ(neighbours.count(game::fn::particle_burst_wrap), 0u);
    EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 1u);
}

// Calls the sound step directly with a class, so the character's type plays no part. Rows show
// what varies: class 9 gives life 240 with part flags 0 and 0x11, joint flag 1 selects joint 12
// and 0 selects joint 1, and modes 0 and 1 put 5 and 6 in the emit byte.
TEST_F(BreakApart, SoundAndTheRibbonThatOwnsIt) {
    struct Case {
        uint8_t c;
        uint32_t items, joint_flag;
        uint8_t mode;
        int16_t life;
        uint8_t joint;
        int8_t emit;
    } cases[] = {
        {8, 0x4, 1, 0, 120, 12, 5}, {9, 0, 1, 0, 240, 12, 5}, {9, 0x11, 0, 1, 240, 1, 6}, {0, 0xE, 1, 1, 600, 12, 6},
    };
    game::store(rdram, character, cr::id, uint8_t{44});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.c));
        neighbours.clear_calls();
        // Zeroes the emitter between rows, so a byte the code fails to write shows as zero and not
        // as the previous row's value.
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(emitter + i, 0);
        write_u8(dd::info_of(c.c) + dd::info_mode.offset, c.mode);
        game::store(rdram, character, cr::part_flags, c.items);
        call(game::break_apart_sound_effect, character, uint32_t{c.c}, c.joint_flag);
        const auto sound = neighbours.calls_to(game::fn::sound_play_at_position).at(0);
        EXPECT_EQ(sound.u32("id"), 0x4FEu);
        EXPECT_EQ(static_cast<int32_t>(sound.u32("x")), -1);  // -1.5 toward zero
        // The height is cut to its low 16 bits: 70000 - 65536 = 4464.
        EXPECT_EQ(sound.u32("y"), 70000u & 0xFFFF);
        EXPECT_EQ(sound.u32("z"), 2u);
        EXPECT_EQ((std::vector<uint32_t>{sound.u32("volume"), sound.u32("far"), sound.u32("near"),
                                         sound.u32("callback"), sound.u32("data1"), sound.u32("data2"),
                                          sound.u32("flags"), sound.u32("pitch")}),
                  (std::vector<uint32_t>{24000, 600, 300, 0x1000EBC4, 120, 0, 0, 0}));
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < re::template_size; i++) bytes.push_back(read_u8(emitter + re::body + i));
        // Starting from zeros and filling in the known bytes makes the comparison cover the whole
        // template, so a stray write to an unlisted byte fails too.
        std::vector<uint8_t> expected(re::template_size, 0);
        expected[0x00] = 44;
        for (uint32_t i = 0; i < 4; i++) expected[0x04 + i] = uint8_t(character >> (24 - 8 * i));
        expected[0x08] = c.joint;
        expected[0x1C] = 0x41;  // B.y 20.0
        expected[0x1D] = 0xA0;
        expected[0x24] = 2;
        expected[0x27] = 40;
        expected[0x29] = 16;
        // Life is stored as a big-endian half: 600 is 0x0258, giving 0x02 then 0x58.
        expected[0x2A] = uint8_t(c.life >> 8);
        expected[0x2B] = uint8_t(c.life);
        // The two bytes from 0x2C are the handle the faked sound call returned, which is how the
        // ribbon comes to hold its sound.
        expected[0x2C] = 0x12;
        expected[0x2D] = 0x34;
        expected[0x2E] = 5;
        expected[0x2F] = uint8_t(c.emit);
        expected[0x30] = 0xFF;
        expected[0x34] = 0x3F;  // rate 1.0
        expected[0x35] = 0x80;
        expected[0x39] = 0xFF;
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);
    }
}

// The sound's own handler fades it out after its 120 ticks: a ribbon the
// object lists refuse leaves it playing, as it would with the ribbon.
TEST_F(BreakApart, RefusedRibbonLeavesTheSoundToFade) {
    // GoogleTest builds a new fixture object per test, so this setting does not carry over to the
    // others.
    refuse_objects = true;
    call(game::break_apart_sound_effect, character, 0u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 1u);
    EXPECT_EQ(neighbours.count(game::fn::object_create), 1u) << "the ribbon was asked for";
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u);
}

TEST_F(BreakApart, StartBurstDescriptor) {
    const vaddr point = 0x80650000, contact = 0x80650100;
    write_point(point, {5, 6, 7});
    // Fills the five floats with 1 to 5, so results computed from them are predictable and a read
    // of the wrong entry gives a different number.
    for (vaddr a = 0x800A4830; a <= 0x800A4840; a += 4) write_f32(a, float(a - 0x800A4830 + 1));
    // Modes 0 and 1 both make the burst and differ here in its kind byte, which equals the mode.
    for (auto [mode, kind] : {std::pair{uint8_t{0}, 0}, std::pair{uint8_t{1}, 1}}) {
        neighbours.clear_calls();
        write_u8(dd::info_of(3) + dd::info_mode.offset, mode);
        call(game::break_apart_debris_burst, point, 3u, contact, 21u, 1u);
        const auto made = neighbours.calls_to(game::fn::debris_burst_from_ranges).at(0);
        EXPECT_EQ(made.address("collision"), contact);
        EXPECT_EQ(made.u32("tag"), 21u);
        EXPECT_EQ(made.u32("group"), 1u);
        // Read as big-endian signed halves, these bytes are 0, 255, -63 and 78.
        EXPECT_EQ(angles, (std::array<uint8_t, 8>{0, 0, 0, 0xFF, 0xFF, 0xC1, 0, 78}));
        EXPECT_EQ(burst[cb::kind.offset], kind);
    }
    // Pairs of offset and 16-bit value, checked on the copy left by the mode 1 pass. For floats
    // this is the upper half: 0x40A0 is 5.0, 0x4110 is 9.0, 0x4150 is 13.0 and 0x4188 is 17.0. A
    // difference confined to a float's lower half would not show.
    const std::pair<uint32_t, uint32_t> halves[] = {
        {0x00, 0x40A0}, {0x0C, 0x3F80}, {0x10, 0x40A0}, {0x14, 0x4110}, {0x18, 0x4150}, {0x1C, 0x4080},
        {0x20, 0x4110}, {0x24, 18},     {0x26, 7},      {0x28, 3},      {0x2A, 3},      {0x2C, 20},
        {0x2E, 30},     {0x30, 155},    {0x32, 100},    {0x38, 0x4188}, {0x3C, 16},     {0x3E, 15},
        {0x40, 0},      {0x42, 0},
    };
    for (auto [offset, value] : halves) EXPECT_EQ(burst_u16(offset), value) << offset;
    neighbours.clear_calls();
    // Mode 2 suppresses the burst inside this function too, so a direct caller need not test the
    // mode first. The log must be cleared beforehand or the mode 1 call would still be counted.
    write_u8(dd::info_of(3) + dd::info_mode.offset, 2);
    call(game::break_apart_debris_burst, point, 3u, contact, 21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::debris_burst_from_ranges), 0u);
}

} // namespace
