// Every light controller creator: the template, the kind block and the light
// each makes from its arguments and the game's presets; presets out of range;
// and the room lights-out switch.
#include <functional>
#include <optional>

#include "game/characters/character_record.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/dbobj.h"
#include "game/modes/object_lists.h"
#include "light_fixture.h"
#include "support/library_copies.h"

namespace {

using game::LightBlock;
using game::ptr;
using game::vaddr;
namespace fn = game::fn;
namespace lc = game::light_controller;
namespace lp = game::light_presets;
namespace lr = game::light_record;
namespace lg = game::light_globals;

// Every case builds into the same controller address, because the object_create fake returns it on
// each call. The scratch area receives the expected block, so the expected and the made bytes are
// both read from game memory.
constexpr vaddr controller = 0x80460000, given_light = 0x80490100, scratch = 0x80491000;
constexpr vaddr character = 0x80470000, dbobj_249 = 0x804B0000, dbobj_77 = 0x804B0100;
constexpr vaddr args = 0x80492000;  // the pointer arguments' data
constexpr vaddr constants_start = 0x800A6AD4, constants_end = 0x800A6B14;

// The value planted at a constant's address depends on its place in the range, so a creator that
// loads the wrong constant gives a different number. 0x800A6AD8 is the second word and holds 0.25;
// scaled by the scripted draw of 0.5 it gives kind_i a phase of 0.125.
float constant(vaddr at) { return 0.125f * static_cast<float>((at - constants_start) / 4 + 1); }

struct NewLightFields {
    int x, y, z, strength, red, green, blue, mask;
};

// A creator called through its declaration with a case's words.
using Create = std::function<vaddr(uint8_t* rdram, recomp_context* ctx)>;
template <typename Routine, typename... Words>
Create creating(const Routine& routine, Words... words) {
    // The routine is held by reference and must outlive the returned function, which the fn
    // entries do. The words are copied when the case is built, so a case can be called after
    // creator_cases has returned.
    return [&routine, words...](uint8_t* rdram, recomp_context* ctx) -> vaddr { return routine(rdram, ctx, words...); };
}

// One row serves two tests: the first checks the object that results, the second what is handed to
// the controller-making entries.
struct CreatorCase {
    const char* name;
    Create create;
    game::LightControllerTemplate expected;  // flags include the owning bit for lights they make
    LightBlock block;
    // Part of the requested size only: these bytes are not compared with anything. For kind_h a
    // float and a byte make a block of 5, and 3 extra bytes bring the size after the header to 8.
    uint32_t extra;  // bytes beyond the block in the object's size
    // Whether this is set also decides which entry the creator must go through: light_at_position
    // when it makes a light, light_controller_create when it drives the given one.
    std::optional<NewLightFields> light;  // none: the given light is driven
};

class LightCreators : public test::LightFixture {
protected:
    // The base SetUp comes first because it creates the heap and the scripted draws that the tests
    // rely on. The calls are cleared last, so a test starts with an empty record.
    void SetUp() override {
        LightFixture::SetUp();
        neighbours.fake(game::fn::object_create, controller);
        // The id arrives by address, so it is loaded through r4 and not taken from the register.
        // Any id but 249 and 77 gives 0, which is how the test of refused arguments gets a missing
        // object with id 12.
        neighbours.fake(game::fn::dbobj_find, [](uint8_t*, recomp_context* c) {
            c->r2 = U32(c->r4) == 249 ? dbobj_249 : U32(c->r4) == 77 ? dbobj_77 : 0;
        });
        neighbours.fake(game::fn::backdrop_select);
        plant_presets();
        game::store(rdram, character, game::character_record::class_word, 1u);
        game::store(rdram, character, game::character_record::id, 0x2A);
        // The position becomes -4.5, 5.5, 15.5, and at_position_c expects its light at -4, 5, 15.
        // The fractions show that the conversion truncates toward zero: rounding down would give
        // -5, and rounding to nearest would give 6.
        for (uint32_t i = 0; i < 3; i++) game::store(rdram, character, game::character_record::pos[i], -4.5f + 10.0f * i);
        // These three halfwords are the position that dbobj_light's new light must take: 100, 200,
        // 300.
        write_u16(dbobj_77 + 0x10, 100);
        write_u16(dbobj_77 + 0x12, 200);
        write_u16(dbobj_77 + 0x14, 300);
        // Nine floats from 1.5 to 9.5 fill the first 36 bytes of args. The templates and the
        // position that creator_cases writes start at +0x40, so they leave these values intact.
        for (uint32_t i = 0; i < 9; i++) write_f32(args + 4 * i, 1.5f + i);  // offsets, aims, coordinates
        neighbours.clear_calls();
    }

    // Each entry is a base for its table plus its index, so a wrong table or index shows up in the
    // block: flicker preset 23 must read 123, 33 and 223. The number of entries planted is also
    // the limit for each kind of preset, and OutOfRangeOrMissingMakesNothing asks for the first
    // index past it.
    void plant_presets() {
        for (uint32_t n = 0; n < 24; n++) {
            write_f32(lp::flicker_middle + 4 * n, 100.0f + n);
            write_f32(lp::flicker_low + 4 * n, 10.0f + n);
            write_f32(lp::flicker_high + 4 * n, 200.0f + n);
        }
        for (uint32_t n = 0; n < 9; n++) write_f32(lp::flash_peaks + 4 * n, 50.0f + n);
        for (uint32_t n = 0; n < 3; n++) {
            // A preset is a row of three floats, 12 bytes apart. Preset 1 has base 2, 3, 4 and
            // amplitude 5, 6, 7, and its rate below is 0.5; kind_f's block holds these seven
            // values with a zero before the rate.
            for (uint32_t c = 0; c < 3; c++) {
                write_f32(lp::colour_base + 12 * n + 4 * c, 1.0f + n + c);
                write_f32(lp::colour_amplitude + 12 * n + 4 * c, 4.0f + n + c);
            }
            write_f32(lp::colour_rate + 4 * n, 0.25f * (n + 1));
        }
        // The order must match cycle_values below. Preset 1 reads 201, 11, 13, 9, 6, 21, and the
        // cycle block stores sums of the times: the low part ends at 9, the rise at 9 + 6 = 15,
        // the high part at 15 + 21 = 36 and the fall at 36 + 6 = 42. The start of 13 lies between
        // 9 and 15, hence on the rise. The block also keeps the span 201 - 11 = 190 and the step
        // 1/6.
        const vaddr cycle[6] = {lp::cycle_high, lp::cycle_low, lp::cycle_start, lp::cycle_low_time, lp::cycle_ramp_time,
                                lp::cycle_high_time};
        // Each table its own values (the low level and the low time differ).
        const float cycle_values[6] = {200, 10, 12, 8, 5, 20};
        for (uint32_t t = 0; t < 6; t++) {
            for (uint32_t n = 0; n < 5; n++) write_f32(cycle[t] + 4 * n, cycle_values[t] + n);
        }
        // Nine tables of three words lie back to back, 12 bytes each. The tens digit names the
        // table and the units digit the variant, so variant 2 of table 8 is 82.
        for (uint32_t t = 0; t < 9; t++) {
            for (uint32_t v = 0; v < 3; v++) write_u32(lp::burst + 12 * t + 4 * v, 10 * t + v);
        }
        // Variant 4 gives kind_b 34, 24 and 4.5. The green pulses of dbobj_light and
        // char_light_random expect 36, 26 and 6.5, which is variant 6.
        for (uint32_t v = 0; v < 14; v++) {
            write_f32(lp::pulse_base + 4 * v, 30.0f + v);
            write_f32(lp::pulse_amplitude + 4 * v, 20.0f + v);
            write_f32(lp::pulse_speed + 4 * v, 0.5f + v);
        }
        for (vaddr a = constants_start; a < constants_end; a += 4) write_f32(a, constant(a));
        for (uint32_t i = 0; i < 3; i++) write_f32(lp::char_light_offset + 4 * i, 7.0f + i);
    }

    // Each creator with its arguments and what it makes.
    std::vector<CreatorCase> creator_cases();

    // The template's bytes at +0x0E.
    std::vector<uint8_t> template_bytes() {
        // Five bytes in a row: flags, kind, lifetime high byte, lifetime low byte, type. Reading
        // single bytes also checks the order of the lifetime's halves.
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < 5; i++) out.push_back(read_u8(controller + lc::flags + i));
        return out;
    }
};

// Call this from inside a test: it writes two templates and a position into game memory, and the
// expected blocks rely on what SetUp planted. The last two words of each call are the tag 3 and
// the group 1, which both tests look for.
std::vector<CreatorCase> LightCreators::creator_cases() {
    const auto burst = [](uint32_t t) { return 10 * t + 2; };  // variant 2 of burst table t
    const vaddr tmpl_ex = args + 0x40, tmpl_coords = args + 0x50, position = args + 0x60;
    // Laid out as the creators read a template: flags 0, kind 2, lifetime 0x0032 = 50, type 14.
    // The case expects flags 2, since the owning bit is added when the light is made. In the next
    // template the bytes 0x01, 0x2C are a lifetime of 300.
    write_bytes(tmpl_ex, {0, 2, 0, 50, 14, 0});
    write_bytes(tmpl_coords, {0, 14, 0x01, 0x2C, 31, 0});
    // The cast keeps the bit pattern of -12, so the case also covers a negative coordinate passing
    // through as a signed word.
    for (uint32_t i = 0; i < 3; i++) write_u32(position + 4 * i, static_cast<uint32_t>(std::array<int, 3>{11, -12, 13}[i]));
    // Four blocks begin with the character's address and its id. Each case takes its own copy
    // before adding to it, because the builder calls change the block they are called on.
    LightBlock follow_head;
    follow_head.word(character).byte(0x2A);

    // A block lists its fields in memory order. A factor of 0.5f in a row is the scripted random
    // draw, so it must change together with the script_unit value in the tests. A kind of -1 is
    // stored as the byte 0xFF.
    return {
        {"kind_i: a sine pulse from a random phase",
         creating(fn::light_controller_kind_i, ptr(given_light), 3, 1), {0, 1, 300, 5},
         std::move(LightBlock().f32(50).f32(40).f32(0.5f * constant(0x800A6AD8)).f32(constant(0x800A6ADC))), 0, {}},
        {"kind_l: a fixed flicker", creating(fn::light_controller_kind_l, ptr(given_light), 3, 1), {0, 2, 300, 6},
         std::move(LightBlock().f32(20).f32(1).f32(50).f32(1).f32(0).f32(10).f32(constant(0x800A6AE0)).f32(127)), 0, {}},
        {"on_dbobj: scenery 249", creating(fn::light_controller_on_dbobj, ptr(given_light), 3, 1), {0, 3, 300, 8},
         std::move(LightBlock().word(dbobj_249)), 0, {}},
        {"kind_j: a steady pulse", creating(fn::light_controller_kind_j, ptr(given_light), 3, 1), {0, 1, 300, 5},
         std::move(LightBlock().f32(127).f32(100).f32(0).f32(constant(0x800A6AE4))), 0, {}},
        {"kind_g: a faint pulse", creating(fn::light_controller_kind_g, ptr(given_light), 3, 1), {0, 1, 300, 5},
         std::move(LightBlock().f32(28).f32(27).f32(0.5f * constant(0x800A6AE8)).f32(constant(0x800A6AEC))), 0, {}},
        {"kind_c: flashes at their peak",
         creating(fn::light_controller_kind_c, ptr(given_light), 1, 2, 14, 3, 1), {0, 4, 300, 14},
         std::move(LightBlock().f32(52).f32(52).f32(0).f32(0).half(0).byte(1).pad(1)), 0, {}},
        {"kind_k: another fixed flicker", creating(fn::light_controller_kind_k, ptr(given_light), 3, 1), {0, 2, 300, 6},
         std::move(LightBlock().f32(22).f32(15).f32(45).f32(1).f32(0).f32(10).f32(constant(0x800A6AF0)).f32(127)), 0, {}},
        {"kind_f: colour pulse preset 1",
         creating(fn::light_controller_kind_f, ptr(given_light), 1, 22, 2, 0xFF, 100, 3, 1),
         {2, -1, 100, 22}, std::move(LightBlock().f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(0).f32(0.5f)), 0, {}},
        {"kind_a: flicker preset 23", creating(fn::light_controller_kind_a, ptr(given_light), 23, 14, 0, 300, 2, 3, 1),
         {0, 2, 300, 14},
         std::move(LightBlock().f32(123).f32(33).f32(223).f32(1).f32(0).f32(10).f32(constant(0x800A6AF8)).f32(127)), 0,
         {}},
        {"cycle: preset 1 starting on the rise",
         creating(fn::light_controller_cycle_create, ptr(given_light), 1, 22, 2, 300, 12, 0xFF, 0, 2, 1, 1, 3, 1),
         {2, 12, 300, 22},
         std::move(LightBlock().f32(201).f32(11).f32(190).f32(13).f32(9).f32(15).f32(36).f32(42).f32(1.0f / 6).byte(1)
                       .byte(0xFF).byte(0).byte(2).byte(1).pad(7)),
         1, {}},
        {"at_position_ex: flicker preset 5 on a new light",
         creating(fn::light_at_position_ex, ptr(tmpl_ex), ptr(position), 9, 8, 7, 6, 0, 4, 5, 3, 1), {2, 2, 50, 14},
         std::move(LightBlock().f32(105).f32(15).f32(205).f32(1).f32(0).f32(10).f32(constant(0x800A6AFC)).f32(127)), 4,
         NewLightFields{11, -12, 13, 0, 9, 8, 7, 6}},
        {"at_character: a light at a joint",
         creating(fn::light_at_character, ptr(character), 3, ptr(args), 1, 60, 90, 1, 2, 3, 0xDEAD, 0xBEEF, 0, 16, 2, 3,
                  1),
         {3, 5, 60, 16},
         std::move(LightBlock(follow_head).byte(3).pad(2).f32(1.5f).f32(2.5f).f32(3.5f).byte(0).byte(2).pad(2)), 16,
         NewLightFields{0, 0, 0, 90, 1, 2, 3, 0xFF}},
        // The beam switch alone sets bit 0, the reaction switch alone bit 1.
        {"follow: a beam from a joint",
         creating(fn::light_follow_create, ptr(character), 4, ptr(args), ptr(args + 12), 2.5f, 0, 300, 70, 4, 5, 6, 6,
                  9, 0, 3, 1),
         {2, 6, 300, 17},
         std::move(LightBlock(follow_head).byte(4).pad(2).f32(1.5f).f32(2.5f).f32(3.5f).f32(4.5f).f32(5.5f).f32(6.5f)
                       .f32(2.5f).byte(1).byte(9).pad(2)),
         0, NewLightFields{0, 0, 0, 70, 4, 5, 6, 0xFF}},
        {"follow: a light that reacts, no beam",
         creating(fn::light_follow_create, ptr(character), 4, ptr(args), ptr(args + 12), 2.5f, 0, 300, 70, 4, 5, 6, 0,
                  9, 5, 3, 1),
         {2, 6, 300, 17},
         std::move(LightBlock(follow_head).byte(4).pad(2).f32(1.5f).f32(2.5f).f32(3.5f).f32(4.5f).f32(5.5f).f32(6.5f)
                       .f32(2.5f).byte(2).byte(9).pad(2)),
         0, NewLightFields{0, 0, 0, 70, 4, 5, 6, 0xFF}},
        {"at_position_c: a light at a character",
         creating(fn::light_at_position_c, ptr(character), 2, 1, 40, 60, 7, 8, 9, 3, 1),
         {3, 10, 40, 21}, std::move(LightBlock(follow_head).byte(2).pad(2)), 0, NewLightFields{-4, 5, 15, 60, 7, 8, 9, 0xFF}},
        {"type_spawn_light: a white light for a spawn record",
         creating(fn::type_spawn_light, 4, 90, 3, 1), {3, 9, 90, 20},
         std::move(LightBlock().word(4)), 0, NewLightFields{0, 0, 0, 255, 255, 255, 255, 0xFF}},
        {"kind_e: burst variant 2",
         creating(fn::light_controller_kind_e, ptr(given_light), 2, 0, 2, 300, 13, 3, 1), {2, 13, 300, 0},
         std::move(LightBlock().f32(0).word(burst(0)).f32(0).word(burst(1)).word(burst(2)).word(0).word(burst(3))
                       .word(burst(4)).f32(0).word(burst(5)).word(burst(6)).word(burst(7)).word(burst(8))),
         0, {}},
        {"kind_b: pulse preset 4",
         creating(fn::light_controller_kind_b, ptr(given_light), 4, 36, 300, 0, 0x77, 3, 1), {0, 1, 300, 36},
         std::move(LightBlock().f32(34).f32(24).f32(0.5f * constant(0x800A6B00)).f32(4.5f)), 0, {}},
        {"plain: answers messages only",
         creating(fn::light_controller_plain_create, ptr(given_light), 32, 3, 1), {0, -1, 300, 32},
         LightBlock(), 0, {}},
        {"kind_d: the caller writes the block",
         creating(fn::light_controller_kind_d, ptr(given_light), 2, 16, 300, 0, 12, 3, 1),
         {2, 16, 300, 0}, LightBlock(), 12, {}},
        {"kind_h: a flash for id 7", creating(fn::light_controller_kind_h, ptr(given_light), 7, 3, 1), {0, 20, 300, 39},
         std::move(LightBlock().f32(0).byte(7)), 3, {}},
        {"follow_coords: a light on three floats",
         creating(fn::light_follow_coords_create, ptr(tmpl_coords), ptr(args), ptr(args + 4), ptr(args + 8), 0xFF, 2,
                  40, 255, 254, 253, 3, 0, 8, 3, 1),
         {2, 14, 300, 31},
         std::move(LightBlock().word(args).word(args + 4).word(args + 8).byte(0xFF).byte(2)), 10,
         NewLightFields{1, 2, 3, 40, 255, 254, 253, 3}},
        {"dbobj_light: a green pulse on scenery 77", creating(fn::dbobj_light_create, 77, 3, 1), {2, 17, 300, 5},
         std::move(LightBlock().f32(36).f32(26).f32(0.5f * constant(0x800A6B08)).f32(6.5f).word(dbobj_77)), 0,
         NewLightFields{100, 200, 300, 36, 0, 255, 0, 0xFF}},
        {"char_light_random: a green pulse at joint 1",
         creating(fn::char_light_random, ptr(character), 3, 1), {2, 5, 300, 16},
         std::move(LightBlock(follow_head).byte(1).pad(2).f32(7).f32(8).f32(9).byte(0).byte(1).pad(2).f32(36).f32(26)
                       .f32(0.5f * constant(0x800A6B0C)).f32(6.5f)),
         0, NewLightFields{0, 0, 0, 100, 0, 255, 0, 0xFF}},
    };
}

// The cases share one fixture, so the loop restores the state that a previous case could have
// changed. A failed ASSERT ends the whole test and leaves the later cases unrun.
TEST_F(LightCreators, EveryCreatorBuildsItsTemplateBlockAndLight) {
    for (const CreatorCase& c : creator_cases()) {
        SCOPED_TRACE(c.name);
        // With an empty list, the light that a creator makes must become the head, and the check
        // below reads it from there.
        write_u32(lg::light_list, 0);
        // The fill covers the header and the block, so a field that the creator fails to write
        // shows as 0xEE and not as a leftover from the previous case.
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(controller + i, 0xEEEEEEEE);
        draws->script_unit({0.5f});
        neighbours.clear_calls();
        const vaddr made = c.create(rdram, &ctx);
        ASSERT_EQ(made, controller);
        const auto create = neighbours.calls_to(game::fn::object_create);
        ASSERT_EQ(create.size(), 1u);
        // The requested size is the 24-byte header, the block and the extra bytes: at_position_ex
        // asks for 24 + 32 + 4 = 60.
        EXPECT_EQ((std::vector<uint32_t>{create[0].u32("cls"), create[0].u32("group"), create[0].u32("size"), create[0].u32("alignment"),
                                         create[0].u32("tag"), create[0].u32("request")}),
                  (std::vector<uint32_t>{53, 1, 24 + c.block.size() + c.extra, 1, 3, 1}));
        // The expected bytes in the order of template_bytes, high byte of the lifetime first: 300
        // gives 0x01, 0x2C.
        const std::vector<uint8_t> tmpl{c.expected.flags, static_cast<uint8_t>(c.expected.kind),
                                        static_cast<uint8_t>(c.expected.lifetime >> 8),
                                        static_cast<uint8_t>(c.expected.lifetime), c.expected.type};
        EXPECT_EQ(template_bytes(), tmpl);
        c.block.copy_to(rdram, scratch);
        for (uint32_t i = 0; i < c.block.size(); i++) {
            EXPECT_EQ(read_u8(controller + lc::block + i), read_u8(scratch + i)) << "block byte " << i;
        }
        const vaddr light = game::load(rdram, controller, lc::light);
        // A given light is only pointed to: nothing is planted at its address, so there are no
        // fields to compare.
        if (!c.light) {
            EXPECT_EQ(light, given_light);
            continue;
        }
        EXPECT_EQ(read_u32(lg::light_list), light);
        const NewLightFields& l = *c.light;
        // The two zeros at the end are the off field and the owner id: a new light starts switched
        // on and without an owner. Loading by field keeps the sign of a coordinate such as -4.
        EXPECT_EQ((std::vector<int>{game::load(rdram, light, lr::pos[0]), game::load(rdram, light, lr::pos[1]),
                                    game::load(rdram, light, lr::pos[2]), game::load(rdram, light, lr::strength),
                                    game::load(rdram, light, lr::colour[0]), game::load(rdram, light, lr::colour[1]),
                                    game::load(rdram, light, lr::colour[2]), game::load(rdram, light, lr::group_mask),
                                    game::load(rdram, light, lr::off), game::load(rdram, light, lr::owner_id)}),
                  (std::vector<int>{l.x, l.y, l.z, l.strength, l.red, l.green, l.blue, l.mask, 0, 0}));
    }
}

// What a mod puts in place of light_controller_create or light_at_position
// is what every creator reaches: each hands the template it built (and, for
// a light it makes, the position and the light's bytes) to those entries,
// and copies its block in with memcpy.
TEST_F(LightCreators, CreatorsMakeTheirControllersThroughTheTwoEntries) {
    // Needed before the first creator runs, since the checks at the end of the loop read the
    // recorded memcpy calls.
    test::watch_library_copies(neighbours);
    std::vector<uint8_t> handed_template;
    std::vector<int32_t> handed_position;
    // The template and position are read while the entry is being called, because the memory
    // behind the two addresses need not keep its contents once the creator returns. A position of
    // 0 leaves the list empty.
    const auto keep = [&](game::vaddr templ, game::vaddr position) {
        handed_template.clear();
        for (uint32_t i = 0; i < 5; i++) handed_template.push_back(read_u8(templ + i));
        handed_position.clear();
        for (uint32_t i = 0; position != 0 && i < 3; i++) handed_position.push_back(static_cast<int32_t>(read_u32(position + 4 * i)));
    };
    // The fake must return an address, as the creator copies its block to that controller
    // afterwards.
    neighbours.fake(game::fn::light_controller_create, [&](uint8_t*, recomp_context* c) {
        keep(neighbours.last(game::fn::light_controller_create).address("templ"), 0);
        c->r2 = controller;
    });
    neighbours.fake(game::fn::light_at_position, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(game::fn::light_at_position);
        keep(call.address("templ"), call.address("position"));
        c->r2 = controller;
    });
    for (const CreatorCase& c : creator_cases()) {
        SCOPED_TRACE(c.name);
        write_u32(lg::light_list, 0);
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(controller + i, 0xEEEEEEEE);
        draws->script_unit({0.5f});
        neighbours.clear_calls();
        ASSERT_EQ(c.create(rdram, &ctx), controller);
        // Both entries are faked, so an object_create call here could only come from a creator
        // that goes around them.
        EXPECT_EQ(neighbours.count(game::fn::object_create), 0u);
        const auto creates = neighbours.calls_to(game::fn::light_controller_create);
        const auto makes = neighbours.calls_to(game::fn::light_at_position);
        ASSERT_EQ(creates.size() + makes.size(), 1u);
        // The sum above does not tell which entry was used. If the creator took the wrong one,
        // at(0) throws and the test fails.
        const test::DeclaredCall& made = c.light ? makes.at(0) : creates.at(0);
        // The size handed over leaves out the header: kind_h passes 5 + 3 = 8 here, while
        // object_create is asked for 32 in the test above.
        EXPECT_EQ((std::vector<uint32_t>{made.u32("size"), made.u32("tag"), made.u32("group")}),
                  (std::vector<uint32_t>{c.block.size() + c.extra, 3, 1}));
        // light_at_position itself marks the light as the controller's.
        const uint8_t owning = c.light ? game::light_controller::owns_light : 0;
        EXPECT_EQ(handed_template.at(0) | owning, c.expected.flags);
        EXPECT_EQ((std::vector<uint8_t>(handed_template.begin() + 1, handed_template.end())),
                  (std::vector<uint8_t>{static_cast<uint8_t>(c.expected.kind), static_cast<uint8_t>(c.expected.lifetime >> 8),
                                        static_cast<uint8_t>(c.expected.lifetime), c.expected.type}));
        c.block.copy_to(rdram, scratch);
        for (uint32_t i = 0; i < c.block.size(); i++) {
            EXPECT_EQ(read_u8(controller + lc::block + i), read_u8(scratch + i)) << "block byte " << i;
        }
        // A running total, so each copy has to start where the one before it ended. A gap, an
        // overlap or a changed order fails on the destination. For at_position_ex the total may
        // lie between 32 and 36 bytes.
        uint32_t copied = 0;
        for (const test::DeclaredCall& copy : neighbours.calls_to(game::fn::memcpy)) {
            EXPECT_EQ(copy.address("destination"), controller + lc::block + copied) << "the block, piece after piece";
            copied += copy.u32("length");
        }
        // The whole block by memcpy (with the padding a case counts among its extra bytes).
        EXPECT_GE(copied, c.block.size());
        EXPECT_LE(copied, c.block.size() + c.extra);
        if (!c.light) {
            EXPECT_EQ(made.address("light"), given_light);
            continue;
        }
        const NewLightFields& l = *c.light;
        // The position is already in whole numbers at this point: follow_coords reads 1.5, 2.5,
        // 3.5 and hands over 1, 2, 3.
        EXPECT_EQ(handed_position, (std::vector<int32_t>{l.x, l.y, l.z}));
        EXPECT_EQ((std::vector<uint32_t>{made.u32("strength"), made.u32("red"), made.u32("green"), made.u32("blue"),
                                         made.u32("group_mask"), made.u32("off")}),
                  (std::vector<uint32_t>{uint32_t(l.strength), uint32_t(l.red), uint32_t(l.green), uint32_t(l.blue),
                                         uint32_t(l.mask), 0}));
        EXPECT_EQ(read_u32(lg::light_list), 0u) << "the light is light_at_position's to make";
    }
}

// A refusal has to come before any effect: the creator returns 0 with no object requested, no
// light linked and no random number drawn. A draw taken first would shift the random sequence for
// whatever draws next.
TEST_F(LightCreators, OutOfRangeOrMissingMakesNothing) {
    const vaddr tmpl = args + 0x40;
    // A valid template, so that preset 24 is the one reason for at_position_ex to refuse.
    write_bytes(tmpl, {0, 2, 0, 50, 14, 0});
    const struct {
        const char* name;
        Create create;
    } cases[] = {
        {"kind_c preset 9", creating(fn::light_controller_kind_c, ptr(given_light), 1, 9, 14, 3, 1)},
        {"kind_f preset 3", creating(fn::light_controller_kind_f, ptr(given_light), 3, 22, 2, 0xFF, 100, 3, 1)},
        {"kind_a preset 24", creating(fn::light_controller_kind_a, ptr(given_light), 24, 14, 0, 300, 2, 3, 1)},
        {"cycle preset 5",
         creating(fn::light_controller_cycle_create, ptr(given_light), 5, 22, 2, 300, 12, 0, 0, 0, 0, 1, 3, 1)},
        {"at_position_ex preset 24",
         creating(fn::light_at_position_ex, ptr(tmpl), ptr(args), 9, 8, 7, 6, 0, 4, 24, 3, 1)},
        {"kind_e variant 3", creating(fn::light_controller_kind_e, ptr(given_light), 3, 0, 2, 300, 13, 3, 1)},
        {"kind_b variant 14", creating(fn::light_controller_kind_b, ptr(given_light), 14, 36, 300, 0, 0, 3, 1)},
        {"dbobj_light unknown id", creating(fn::dbobj_light_create, 12, 3, 1)},
        {"at_character without a character",
         creating(fn::light_at_character, nullptr, 3, ptr(args), 1, 60, 90, 1, 2, 3, 0, 0, 0, 16, 2, 3, 1)},
        {"follow without a character",
         creating(fn::light_follow_create, nullptr, 4, ptr(args), ptr(args), 0.0f, 0, 300, 70, 4, 5, 6, 1, 3, 5, 3, 1)},
        {"at_position_c without a character", creating(fn::light_at_position_c, nullptr, 2, 1, 40, 60, 7, 8, 9, 3, 1)},
        {"char_light_random without a character", creating(fn::char_light_random, nullptr, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_u32(lg::light_list, 0);
        neighbours.clear_calls();
        EXPECT_EQ(c.create(rdram, &ctx), 0u);
        EXPECT_EQ(neighbours.count(game::fn::object_create), 0u);
        EXPECT_EQ(read_u32(lg::light_list), 0u) << "no light either";
        EXPECT_EQ(draws->unit_draws(), 0u);
        // Resets the count of draws, so that a draw in one case is not reported again in the next.
        draws->clear();
    }
}

TEST_F(LightCreators, RoomLightsOutSwitch) {
    // Names what happens to two colours, the ambient one and the one at info + 5: left alone, set
    // to the normal values, or set to the dark ones.
    enum Colours { none, normal, dark };
    struct Case {
        int32_t room;
        uint8_t lights_out;
        int owner_off;  // -1: untouched
        uint32_t backdrop;  // 0: none selected
        Colours colours;
    };
    // Each room is run with the lights out and then with them back on. Room 6 alone changes the
    // owned light, room 57 goes dark without selecting a backdrop, room 41 selects one only when
    // the lights return, and room 3 reacts to neither.
    const Case cases[] = {
        {6, 1, 1, 4, dark},    {6, 0, 0, 6, normal},   {7, 1, -1, 0, none},   {7, 0, -1, 6, normal},
        {11, 1, -1, 4, none},  {11, 0, -1, 6, none},   {12, 1, -1, 0, none},  {12, 0, -1, 6, normal},
        {41, 1, -1, 0, none},  {41, 0, -1, 1, none},   {57, 1, -1, 0, dark},  {57, 0, -1, 6, normal},
        {3, 1, -1, 0, none},   {3, 0, -1, 0, none},
    };
    const vaddr info = 0x804C0000;
    write_u32(0x800B0DF0, info);
    // Three colours at a stride of four bytes. Dark uses 1, 2, 3 for the ambient colour and 4, 5,
    // 6 for info + 5; normal uses 7, 8, 9 for the ambient colour, with 255 in all three bytes at
    // info + 5.
    write_bytes(lp::lights_out_ambient, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " lights out " << int{c.lights_out});
        write_u32(lg::light_list, 0);
        // The two lights differ only in their last word, the owner id: 10 here and 11 for the
        // other. Both start with an off value of 5, which the switch does not write in any case,
        // so an untouched light can be told from one set to 0 or 1.
        const vaddr owned = U32(call(game::light_add, 0u, 0u, 0u, 1u, 1u, 1u, 1u, 2u, 5u, 10u));
        const vaddr other = U32(call(game::light_add, 0u, 0u, 0u, 1u, 1u, 1u, 1u, 2u, 5u, 11u));
        // 50 and 60 occur in neither the dark nor the normal colours, so they survive only if
        // nothing was written.
        write_bytes(lg::ambient_color, {50, 50, 50});
        write_bytes(info + 5, {60, 60, 60});
        write_u32(0x800BE9F0, static_cast<uint32_t>(c.room));
        neighbours.clear_calls();
        call(game::room_light_groups_setup, uint32_t{c.lights_out});
        // The flag is stored in every room tried, including room 3, where nothing else changes.
        EXPECT_EQ(read_u8(lg::room_lights_out), c.lights_out);
        EXPECT_EQ(game::load(rdram, owned, lr::off), c.owner_off < 0 ? 5 : c.owner_off);
        EXPECT_EQ(game::load(rdram, other, lr::off), 5);
        const auto backdrops = neighbours.calls_to(game::fn::backdrop_select);
        ASSERT_EQ(backdrops.size(), c.backdrop != 0 ? 1u : 0u);
        if (c.backdrop != 0) {
            EXPECT_EQ(backdrops[0].u32("value"), c.backdrop);
        }
        // The first three bytes are the ambient colour and the last three the colour at info + 5.
        const std::array<uint8_t, 6> expected = c.colours == dark     ? std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}
                                                : c.colours == normal ? std::array<uint8_t, 6>{7, 8, 9, 255, 255, 255}
                                                                      : std::array<uint8_t, 6>{50, 50, 50, 60, 60, 60};
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(read_u8(lg::ambient_color + i), expected[i]);
            EXPECT_EQ(read_u8(info + 5 + i), expected[3 + i]);
        }
    }
}

} // namespace
