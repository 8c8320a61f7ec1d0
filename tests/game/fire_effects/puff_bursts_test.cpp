// The fixed debris, drop and puff bursts: debris and drops through the real
// burst engines down to recording chunk and drop creators, the white flash
// into the real flash overlay, the tinted sprite's template and mirror
// draws, and the puff emitter's owed fraction.
#include <bit>
#include <optional>
#include <vector>

#include "game/behaviours/block4/follow_streaks.h"
#include "game/debris_effects/puff_bursts.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/menus/flash_overlays.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/descriptor_fields.h"
#include "support/game_heap.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/effects/sprite_effects.h"

namespace puff_bursts_test {

using game::float_bits;
using game::vaddr;
namespace pd = game::puff_burst_data;
namespace pe = game::puff_emitter;
namespace et = game::effect_template;

// Fakes stand at the leaves: the chunk, drop, companion, light and sprite creators record their
// calls, while the two burst engines above them stay real. A test that wants to see an engine's
// input fakes that engine itself, as the descriptor test does with debris_burst_from_ranges and
// effect_burst_directed.
class PuffBursts : public test::GameFixture {
protected:
    // The blocks lie 0x10000 apart so that writes to one do not reach the next. An arena block is
    // 0x100 long, so 256 of them fit before the arena would run into emitter.
    static constexpr vaddr point = 0x80600000, arena = 0x80610000, emitter = 0x80620000, overlay = 0x80630000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // An optional, because the scripted draws are built from neighbours and must wait until
        // the base SetUp has run.
        draws.emplace(neighbours);
        neighbours.fake_all(game::fn::debris_chunk_spawn, game::fn::drop_effect_create,
                            game::fn::follow_sprite_companion, game::fn::light_flash_random_b,
                            game::fn::particle_burst_from_ranges);
        // The 88 template bytes are copied during the call, so a test reads what was handed over
        // even if the caller reuses the block. This fake and the one for effect_from_template
        // append to the same vector, so an index into templates counts calls to either.
        neighbours.fake(game::fn::sprite_effect_create_b, [this](uint8_t* r, recomp_context* c) {
            templates.push_back(test::bytes_at(r, neighbours.last(game::fn::sprite_effect_create_b).address("source"), 88));
            c->r2 = 0;
        });
        // Clears 0x40 bytes at overlay, puts the timer asked for into the halfword at 0x0E and
        // returns the address. The caller can then write its colours there, and a test reads both
        // colours and timer back from this one block.
        neighbours.fake(game::fn::spawn_simple_object, [this](uint8_t* r, recomp_context* c) {
            for (uint32_t i = 0; i < 0x40; i += 4) game::write_u32(r, overlay + i, 0);
            game::write_u16(r, overlay + 0x0E,
                            static_cast<uint16_t>(neighbours.last(game::fn::spawn_simple_object).u32("timer")));
            c->r2 = overlay;
        });
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            templates.push_back(test::bytes_at(r, neighbours.last(game::fn::effect_from_template).address("source"), et::size));
            // The copy has already been pushed, so size() - 1 is this call's own index: the first
            // template gets arena, the second arena + 0x100. Clearing templates between cases
            // therefore also rewinds the arena, and the puff test counts on that to find its first
            // block at arena again.
            const vaddr made = arena + 0x100 * static_cast<uint32_t>(templates.size() - 1);
            // A rewound arena hands out the same block twice, so it is zeroed here; otherwise
            // bytes from an earlier case could satisfy a later check.
            for (uint32_t i = 0; i < 0x100; i += 4) game::write_u32(r, made + i, 0);
            c->r2 = refuse_effects ? 0 : made;
        });
        game::write_vec3(rdram, point, {10, 20, 30});
    }

    // Puts four bytes together high byte first, the console's order: 00 80 DE 87 gives 0x0080DE87.
    // There is no bounds check, so at + 3 must lie inside the copy.
    static uint32_t u32_of(const std::vector<uint8_t>& b, uint32_t at) {
        return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
    }
    static float f32_of(const std::vector<uint8_t>& b, uint32_t at) { return std::bit_cast<float>(u32_of(b, at)); }

    std::optional<test::RandomDraws> draws;
    std::vector<std::vector<uint8_t>> templates;
    bool refuse_effects = false;
};

// The real engine makes a minimum count plus a random part. type_spawn_debris hands over the count
// asked for as the minimum and a range of 0 (the halfwords at 0x24 and 0x26 in the descriptor
// test), so 0, 1 and 5 must come out exactly, and 0 must make no chunk.
TEST_F(PuffBursts, TypeSpawnDebrisMakesExactlyTheCountAsked) {
    for (uint32_t n : {0u, 1u, 5u}) {
        // Recorded calls pile up across the loop: without this the last round would count 0 + 1 +
        // 5 = 6 chunks.
        neighbours.clear_calls();
        call(game::type_spawn_debris, point, n, 6u, 255u, 1u);
        const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
        ASSERT_EQ(chunks.size(), n) << "count range 0";
        for (const auto& c : chunks) {
            EXPECT_EQ(game::read_f32(rdram, c.address("position") + 4), 20.0f) << "the descriptor starts with the position";
            EXPECT_EQ(c.u32("material"), 6u) << "the model kind";
            EXPECT_EQ(c.address("contact"), 0u);
            EXPECT_EQ(c.u32("tag"), 255u);
        }
    }
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), 0u);
}

// The angle blocks and range descriptors the debris and drop bursts hand on,
// with every game-data float planted apart.
TEST_F(PuffBursts, TheDebrisAndDropDescriptorsCarryTheirRanges) {
    using F = test::DescriptorField;
    constexpr vaddr contact = 0x80640000;
    // Different from each other and from the 255 and 1 used by the other tests, so swapped or
    // fixed arguments would show.
    constexpr uint32_t tag = 0x5A, group = 3;
    // No two values within a table are equal, so a field loaded from the wrong slot fails. All are
    // exact in binary and can be compared for equality. For example, debris_floats[3] = 0.875 must
    // appear at 0x20 of the first debris descriptor and pair_floats[0] = 1.25 at 0x14 of the
    // second.
    const float data[] = {0.25f, 0.375f, 0.625f, 0.875f};
    for (uint32_t i = 0; i < 4; i++) write_f32(pd::debris_floats + 4 * i, data[i]);
    const float pair[] = {1.25f, 1.5f, 1.75f, 2.25f, 0.125f};
    for (uint32_t i = 0; i < 5; i++) write_f32(pd::pair_floats + 4 * i, pair[i]);
    const float flash[] = {7.0f, -2.5f, -3.5f, 0.0625f};
    for (uint32_t i = 0; i < 4; i++) write_f32(pd::flash_floats + 4 * i, flash[i]);
    // One burst as its engine received it: copies of the two memory blocks and the words passed
    // beside them. Copies are needed because the checks run after all three bursts have returned.
    struct Handed {
        std::vector<uint8_t> angles, ranges;
        vaddr word;
        uint32_t tag, group;
    };
    std::vector<Handed> debris, drops;
    // The fake outlives this lambda's own call, so what it captures matters. size is a parameter
    // and is taken by value; into and routine are references to the test's vectors and to the
    // game's routine descriptors, which live at least as long as the fake is used.
    auto capture = [&](std::vector<Handed>& into, const auto& routine, uint32_t size) {
        neighbours.fake(routine, [&into, &routine, size, this](uint8_t* r, recomp_context*) {
            const auto c = neighbours.last(routine);
            into.push_back({test::bytes_at(r, c.address("angles"), 8), test::bytes_at(r, c.address("ranges"), size),
                            c.address("collision"), c.u32("tag"), c.u32("group")});
        });
    };
    // The sizes reach just past the last field checked: a word at 0x40 makes 68 bytes for debris,
    // a float at 0x3C makes 64 for drops.
    capture(debris, game::fn::debris_burst_from_ranges, 68);
    capture(drops, game::fn::effect_burst_directed, 64);

    // The order of these calls fixes the indices used below: the first fills debris[0], the second
    // adds debris[1] and drops[0], the third adds drops[1].
    call(game::type_spawn_debris, point, 4u, 6u, tag, group);
    call(game::debris_and_effect_burst, point, contact, 9u, tag, group);
    call(game::white_flash_burst, point, tag, group);
    // Asserted rather than expected, since the case table binds references to these elements and
    // would index past the end if a burst had not arrived.
    ASSERT_EQ(debris.size(), 2u);
    ASSERT_EQ(drops.size(), 2u);
    // Every descriptor starts with the burst's position; each debris chunk
    // also gets 16, 15 and the extra word 0, each drop the wobble flag.
    const std::vector<F> at_point = {{0x00, F::f32, 10.0f}, {0x04, F::f32, 20.0f}, {0x08, F::f32, 30.0f}};
    const std::vector<F> every_chunk = {{0x3C, F::s16, 16}, {0x3E, F::s16, 15}, {0x40, F::u32, 0}};
    const std::vector<F> every_drop = {{0x38, F::u8, 1}};
    // The handed references point into debris and drops, so no further burst may be fired while
    // the table is in use: a push_back could move the elements.
    const struct {
        const char* what;
        const Handed& handed;
        const std::vector<F>& fixed;
        vaddr word;
        int16_t pitch_range;
        std::vector<F> ranges;
    } cases[] = {
        {"type_spawn_debris", debris[0], every_chunk, 0, 46,
         {{0x0C, F::f32, 5.5f}, {0x10, F::f32, 0.25f}, {0x14, F::f32, 0.375f}, {0x18, F::f32, 0.625f},
          {0x1C, F::f32, 10.0f}, {0x20, F::f32, 0.875f}, {0x24, F::s16, 4}, {0x26, F::s16, 0},
          {0x28, F::s16, 3}, {0x2A, F::s16, 2}, {0x2C, F::s16, 30}, {0x2E, F::s16, 30},
          {0x30, F::s16, 155}, {0x32, F::s16, 100}, {0x34, F::u8, 6}, {0x38, F::f32, 0.5f}}},
        {"debris_and_effect_burst, its debris", debris[1], every_chunk, contact, 40,
         {{0x0C, F::f32, 3.0f}, {0x10, F::f32, 2.0f}, {0x14, F::f32, 1.25f}, {0x18, F::f32, 1.5f},
          {0x1C, F::f32, 8.0f}, {0x20, F::f32, 5.0f}, {0x24, F::s16, 8}, {0x26, F::s16, 6},
          {0x28, F::s16, 3}, {0x2A, F::s16, 0}, {0x2C, F::s16, 60}, {0x2E, F::s16, 40},
          {0x30, F::s16, 100}, {0x32, F::s16, 100}, {0x34, F::u8, 9}, {0x38, F::f32, 1.0f}}},
        {"debris_and_effect_burst, its drops", drops[0], every_drop, contact, 26,
         {{0x0C, F::s16, 12}, {0x0E, F::s16, 6}, {0x10, F::f32, 7.0f}, {0x14, F::f32, 3.0f},
          {0x18, F::s16, 35}, {0x1A, F::s16, 15}, {0x1C, F::f32, 1.75f}, {0x20, F::f32, 2.25f},
          {0x24, F::u8, 155}, {0x25, F::u8, 100}, {0x28, F::f32, 59.0f}, {0x2C, F::f32, 59.0f},
          {0x31, F::u8, 9}, {0x34, F::f32, 0.125f}, {0x3C, F::f32, 0.0f}}},
        {"white_flash_burst", drops[1], every_drop, 0, 60,
         {{0x0C, F::s16, 12}, {0x0E, F::s16, 7}, {0x10, F::f32, 8.0f}, {0x14, F::f32, 10.0f},
          {0x18, F::s16, 36}, {0x1A, F::s16, 60}, {0x1C, F::f32, -2.5f}, {0x20, F::f32, -3.5f},
          {0x24, F::u8, 200}, {0x25, F::u8, 55}, {0x28, F::f32, 280.0f}, {0x2C, F::f32, 390.0f},
          {0x31, F::u8, 12}, {0x34, F::f32, 0.0625f}, {0x3C, F::f32, 1.0f}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ((std::vector<uint32_t>{k.handed.word, k.handed.tag, k.handed.group}),
                  (std::vector<uint32_t>{k.word, tag, group}));
        // Four halfwords, of which the first three are 0, 255 and -64 for all four bursts. The
        // last, the pitch range, is what tells them apart: 46, 40, 26 and 60.
        test::expect_fields(k.handed.angles, {{0, F::s16, 0}, {2, F::s16, 255}, {4, F::s16, -64}, {6, F::s16, static_cast<double>(k.pitch_range)}});
        test::expect_fields(k.handed.ranges, at_point);
        test::expect_fields(k.handed.ranges, k.fixed);
        test::expect_fields(k.handed.ranges, k.ranges);
    }
}

// The draws are not scripted here, so counts are checked as bounds, taken from the minimum and
// range in the descriptors: 8 plus up to 6 chunks, 12 plus up to 6 drops, and 12 plus up to 7
// drops for the white flash. The flags can be checked exactly because chances of 0.0 and 1.0 leave
// nothing to the draw.
TEST_F(PuffBursts, DebrisAndEffectDropsNeverBounceTheWhiteFlashDropsAlwaysDo) {
    constexpr vaddr contact = 0x80640000;
    call(game::debris_and_effect_burst, point, contact, 9u, 255u, 1u);
    const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_GE(chunks.size(), 8u);
    ASSERT_LE(chunks.size(), 14u);
    for (const auto& c : chunks) {
        EXPECT_EQ(c.u32("second_motion"), 1u) << "threshold 1.0: the flag always";
        EXPECT_EQ(c.address("contact"), contact);
        EXPECT_EQ(c.u32("material"), 9u);
    }
    const auto drops = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_GE(drops.size(), 12u);
    ASSERT_LE(drops.size(), 18u);
    for (const auto& d : drops) {
        EXPECT_EQ(d.u32("bounce"), 0u) << "bounce chance 0.0";
        EXPECT_EQ(d.address("contact"), contact);
        EXPECT_EQ(d.u32("kind"), 9u);
    }

    neighbours.clear_calls();
    call(game::white_flash_burst, point, 255u, 1u);
    const auto bouncing = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_GE(bouncing.size(), 12u);
    ASSERT_LE(bouncing.size(), 19u);
    for (const auto& d : bouncing) {
        EXPECT_EQ(d.u32("bounce"), 1u) << "bounce chance 1.0";
        EXPECT_EQ(d.address("contact"), 0u) << "no floor contact";
        EXPECT_EQ(d.u32("kind"), 12u);
    }
}

// The companion is the real one: a template effect of kind 1 on the heap,
// read back from its object list.
TEST_F(PuffBursts, TheWhiteFlashIsACompanionDropsALightAndAWhiteOverlay) {
    test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
    write_u8(game::object_data::object_cursor_count, 0xFF);
    neighbours.fake(game::fn::follow_sprite_companion, game::follow_sprite_companion);
    neighbours.fake(game::fn::effect_from_template, game::effect_from_template);
    // The burst's descriptor is in the flash's frame: read it during the call.
    int16_t pitch_range = 0;
    // Replacing the engine also keeps its draws out of the sequence, so the order string at the
    // end holds just the eight made by the flash and its companion.
    neighbours.fake(game::fn::effect_burst_directed, [&](uint8_t* r, recomp_context* c) {
        pitch_range = game::read_s16(r, neighbours.last(game::fn::effect_burst_directed).address("angles") + 6);
    });
    write_f32(pd::flash_floats, 7.0f);
    // Values are used up in order: 7 sets the companion's timer (12 + 2 + 1 = 15), and the last
    // two give the overlay its alpha (150 + 12 = 162) and its ticks (8 + 3 = 11). A draw added or
    // dropped on the way shifts the later ones and changes the order string.
    draws->script_u32({7, 60, 0, 1, 0, 12, 13});  // the companion's sprite and mirrors between
    draws->script_unit({0.5f});
    call(game::white_flash_burst, point, 6u, 1u);  // a tag apart from the view mask
    namespace te = game::template_effect;
    const vaddr companion = read_u32(game::object_list_head(1, te::class_kind1));
    ASSERT_NE(companion, 0u) << "one companion effect in the flash's group";
    EXPECT_EQ(read_u32(companion + 8), 0u) << "and only one";
    EXPECT_EQ(read_u8(companion + 0x0C), 6u) << "the tag";
    const vaddr t = companion + te::body;
    EXPECT_EQ(game::load(rdram, t, et::timer), 15) << "12 + 7 % 5, plus one";
    EXPECT_EQ(game::load(rdram, t, et::colour_b_alpha), 204u);
    EXPECT_EQ(game::load(rdram, t, et::width), 307.0f);
    EXPECT_EQ(game::load(rdram, t, et::height), 307.0f);
    const game::Vec3 at = game::read_vec3(rdram, t + et::position);
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 20.0f);
    EXPECT_EQ(at.z, 30.0f);
    EXPECT_EQ(game::load(rdram, t, et::viewport_mask), 255u) << "every view";
    EXPECT_EQ(game::load(rdram, t, et::flags), 0x0084C241u) << "mirrored across only";
    const auto burst = neighbours.calls_to(game::fn::effect_burst_directed).at(0);
    EXPECT_EQ(pitch_range, 60) << "pitch range";
    EXPECT_EQ(burst.address("collision"), 0u);
    EXPECT_EQ(neighbours.count(game::fn::light_flash_random_b), 1u);
    EXPECT_EQ(read_u8(overlay + game::flash_overlay::red), 255u);
    EXPECT_EQ(read_u8(overlay + game::flash_overlay::blue), 255u);
    EXPECT_EQ(read_u8(overlay + game::flash_overlay::alpha), 162u) << "150 + 12 % 51";
    EXPECT_EQ(game::read_s16(rdram, overlay + 0x0E), 11) << "8 + 13 % 5 ticks";
    EXPECT_EQ(draws->order(), "UURUUUUU");
}

TEST_F(PuffBursts, TheTintedSpriteMirrorsOneWayAtMost) {
    // A tint takes three bytes, so tint 2, the one the call below asks for, starts at byte 6.
    write_bytes(pd::tint_colours + 3 * 2, {11, 22, 33});
    struct Case {
        uint32_t r1, r2, flip;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}, {3, 5, 2}};
    for (const Case& k : cases) {
        neighbours.clear_calls();
        templates.clear();
        // The expected flips agree with adding the low bits of the first two draws: 3 and 5 give 1
        // + 1 = 2, just as 1 and 1 do. The third draw is cut to its low byte for the angle, 0x1234
        // to 0x34.
        draws->script_u32({k.r1, k.r2, 0x1234});
        call(game::tinted_sprite_spawn, 2u, float_bits(40.0f), float_bits(3.0f), 90u, point, 0x80650000u, 150u,
             k.r1 == 3 ? 1u : 0u, 255u, 1u);
        const auto made = neighbours.calls_to(game::fn::sprite_effect_create_b).at(0);
        EXPECT_EQ(made.u32("flip"), k.flip) << k.r1 << " " << k.r2 << ": never both mirrors (3)";
        EXPECT_EQ(made.u32("angle"), 0x34u);
        EXPECT_EQ(made.f32("half_width"), 40.0f);
        EXPECT_EQ(made.f32("half_height"), 40.0f);
        EXPECT_EQ(made.address("pointer"), 0u);
        EXPECT_EQ(made.address("packed"), 0x80650000u) << "the placement word";
        EXPECT_EQ((std::vector<uint32_t>{made.u32("motion"), made.u32("motion2"), made.u32("end")}),
                  (std::vector<uint32_t>{11, 17, 0}));
        const auto& t = templates.at(0);
        EXPECT_EQ(t[0x00], 56u);
        // The case whose first draw is 3 is also the one that passes 1 as the mode argument, which
        // turns this byte from 1 into 2.
        EXPECT_EQ(t[0x02], k.r1 == 3 ? 2u : 1u) << "the second mode";
        EXPECT_EQ((std::vector<uint8_t>{t[0x10], t[0x11], t[0x12], t[0x13]}), (std::vector<uint8_t>{11, 22, 33, 255}));
        EXPECT_EQ(f32_of(t, 0x34), 3.0f);
        EXPECT_EQ(f32_of(t, 0x20), 20.0f);
        EXPECT_EQ(u32_of(t, 0x40), 0x466C0001u);
        EXPECT_EQ(t[0x44], 150u);
        EXPECT_EQ(u32_of(t, 0x0C), 0x4000u);
    }
}

TEST_F(PuffBursts, ThePuffEmitterPaysWhatItOwesAboveOne) {
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(emitter + i, 0);
    game::write_vec3(rdram, emitter + pe::position, {1, 2, 3});
    write_u8(emitter + 0x0C, 7);
    write_u8(emitter + 0x01, 4);
    // The rate: 0.5 + u x 2.0, owed per unit of frame time.
    write_f32(pd::puff_floats, 0.5f);
    write_f32(pd::puff_floats + 0x04, 2.0f);
    write_f32(pd::puff_floats + 0x08, 0.125f);
    write_f32(pd::puff_floats + 0x10, 5.0f);
    // With no frame time the accumulator stays at exactly 1.0 whatever rate comes up. The rate is
    // still drawn, hence the single R below.
    write_f32(pd::frame_time, 0.0f);
    game::store(rdram, emitter, pe::accumulator, 1.0f);
    call(game::func_151DC97C, emitter);
    EXPECT_TRUE(templates.empty()) << "exactly 1.0 emits nothing";
    EXPECT_EQ(game::load(rdram, emitter, pe::accumulator), 1.0f);
    EXPECT_EQ(draws->order(), "R");

    // At a rate of 1.0 the first case owes 0.5 + 1.0 x 2.0 = 2.5, which runs down to 1.5 and then
    // 0.5: two puffs, 0.5 left. The second owes 0.25 + 1.0 = 1.25: one puff, 0.25 left.
    struct Case {
        uint8_t colour_mode;
        float owed, frame_time;
        size_t puffs;
        float left;
    } cases[] = {{0, 0.5f, 2.0f, 2, 0.5f}, {1, 0.25f, 1.0f, 1, 0.25f}};
    write_bytes(pd::puff_colours_a + 3, {1, 2, 3});
    write_bytes(pd::puff_colours_b + 3, {4, 5, 6});
    for (const Case& k : cases) {
        // Emptying templates sends the next puff back to the start of the arena, where tail is
        // read below. Clearing the draws keeps any left over from shifting this case's script.
        templates.clear();
        draws->clear();
        write_u8(emitter + 0x38, k.colour_mode);
        write_f32(pd::frame_time, k.frame_time);
        game::store(rdram, emitter, pe::accumulator, k.owed);
        // u = 0.25: a rate of 1.0, which only the whole sum times the frame time gives.
        draws->script_unit({0.25f, 0.5f, 0.25f, 0.0f, 0.5f});
        draws->script_u32({1, 2, 1, 0, 10, 3, 4});
        call(game::func_151DC97C, emitter);
        ASSERT_EQ(templates.size(), k.puffs);
        EXPECT_EQ(game::load(rdram, emitter, pe::accumulator), k.left);
        // The template checks stay with the first puff, whose draws follow directly on the rate's.
        // A second puff's template is just counted.
        const auto& t = templates[0];
        EXPECT_EQ(u32_of(t, 0x58), 0x0080DE07u | 0x80u) << "bit 7 from the first mirror draw";
        EXPECT_EQ(t[0x1B], 210u) << "200 + 10 % 56";
        EXPECT_EQ(static_cast<int16_t>(t[0x0A] << 8 | t[0x0B]), 113) << "110 + 3 % 36";
        EXPECT_EQ(f32_of(t, 0x28), 190.0f) << "0.5 x 370 + 5";
        EXPECT_EQ(f32_of(t, 0x30), 1.0f);
        EXPECT_EQ(t[0x62], 22u);
        const std::vector<uint8_t> a{t[0x14], t[0x15], t[0x16]}, b{t[0x18], t[0x19], t[0x1A]};
        EXPECT_EQ(a, (k.colour_mode ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>{239, 224, 205}));
        EXPECT_EQ(b, (k.colour_mode ? std::vector<uint8_t>{4, 5, 6} : std::vector<uint8_t>{48, 48, 48}));
        const vaddr tail = arena + 0xA8;
        // The fake returned a zeroed block, so these values were written by the emitter after
        // creation, into the 16-byte payload it asked for.
        EXPECT_EQ((std::vector<uint8_t>{read_u8(tail), read_u8(tail + 1), read_u8(tail + 2), read_u8(tail + 3)}),
                  (std::vector<uint8_t>{0, 0, 5, 6}));
        EXPECT_EQ(game::read_f32(rdram, tail + 4), 25.0f);
        EXPECT_EQ(game::read_f32(rdram, tail + 0x0C), 0.125f);
        // Calls are not cleared between the cases, so back() is what picks a call of the current
        // one.
        const auto made = neighbours.calls_to(game::fn::effect_from_template).back();
        EXPECT_EQ(made.u32("kind"), 0u);
        EXPECT_EQ(made.u32("payload"), 16u);
        EXPECT_EQ(made.u32("tag"), 7u) << "the emitter's tag";
        EXPECT_EQ(made.u32("group"), 4u) << "and group";
    }
}

TEST_F(PuffBursts, ThePlayerBurstIsOneUnlitSpriteFromAStartRadius) {
    using F = test::DescriptorField;
    // Four different floats: the first must turn up twice, at 0x30 and 0x34, and the others once,
    // at 0x24, 0x28 and 0x38.
    write_f32(pd::player_floats, 0.5f);
    write_f32(pd::player_floats + 4, -0.25f);
    write_f32(pd::player_floats + 8, -0.75f);
    write_f32(pd::player_floats + 12, 6.5f);
    std::vector<uint8_t> ranges;
    neighbours.fake(game::fn::particle_burst_from_ranges, [&](uint8_t* r, recomp_context*) {
        ranges = test::bytes_at(r, neighbours.last(game::fn::particle_burst_from_ranges).address("ranges"), 0x3C);
    });
    call(game::player_particle_burst, point, 255u, 1u);
    // The size factor's minimum and range are the one float; the two lift floats follow it.
    test::expect_fields(ranges, {{0x00, F::s32, 12},     {0x04, F::s32, 5},      {0x08, F::f32, 10.0f},  {0x0C, F::f32, 20.0f},
                                 {0x10, F::f32, 30.0f},  {0x14, F::s16, 0},      {0x16, F::s16, 255},    {0x18, F::s16, -64},
                                 {0x1A, F::s16, 49},     {0x1C, F::f32, 3.0f},   {0x20, F::f32, 9.0f},   {0x24, F::f32, -0.25f},
                                 {0x28, F::f32, -0.75f}, {0x2C, F::s16, 25},     {0x2E, F::s16, 20},     {0x30, F::f32, 0.5f},
                                 {0x34, F::f32, 0.5f},   {0x38, F::f32, 6.5f}});
    const auto burst = neighbours.calls_to(game::fn::particle_burst_from_ranges).at(0);
    EXPECT_EQ(burst.address("ids"), pd::player_sprite_ids);
    EXPECT_EQ(burst.address("scales"), pd::player_sprite_sizes);
    EXPECT_EQ(burst.u32("n"), 1u);
    EXPECT_EQ(burst.f32("start_offset"), 26.0f);
    EXPECT_EQ(burst.u32("switch_100000"), 0u) << "unlit";
    EXPECT_EQ(burst.u32("tag"), 255u);
    EXPECT_EQ(burst.u32("group"), 1u);
}

// The addresses fail in different ways. 0 and 0x1000 lie below console memory; 0x807FFFF8 starts
// inside it, but a 12-byte vector from there ends at 0x80800004, past the end of 8 MB at
// 0x80800000. A check of the first byte alone would let that one through.
TEST_F(PuffBursts, APositionOutsideConsoleMemoryMakesNothing) {
    call(game::type_spawn_debris, 0u, 3u, 1u, 255u, 1u);
    call(game::debris_and_effect_burst, 0x00001000u, 0u, 1u, 255u, 1u);
    call(game::white_flash_burst, 0x807FFFF8u, 255u, 1u);
    call(game::player_particle_burst, 0u, 255u, 1u);
    call(game::tinted_sprite_spawn, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 0u, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

} // namespace puff_bursts_test
