// Flashes, tracer impacts, surface hits, impact bursts and hit chunks over
// recording effect creators: the descriptors and templates they hand on,
// what each chance, detail level, room and flag leaves out, and the order of
// the four effects every impact burst starts with.
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "fire_fixture.h"
#include "game/effects/piece_landing.h"
#include "game/fire_effects/impact_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/random_effects.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/decals.h"
#include "game/behaviours/common/geometry.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/lights/light_controllers.h"
#include "support/game_maths.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace rh = game::ray_hit;
namespace tr = game::shot_tracer;
namespace cr = game::character_record;
namespace id = game::impact_data;

// The first bytes of the block a creator was handed, read while it runs.
class Captured {
public:
    Captured(test::Neighbours& n, vaddr at, uint32_t size, unsigned arg = 0) {
        n.fake(at, [this, size, arg](uint8_t* r, recomp_context* c) {
            const vaddr block = game::arg_word(r, c, arg);
            std::vector<uint8_t> bytes(size);
            game::read_bytes(r, block, bytes.data(), size);
            blocks.push_back(bytes);
            c->r2 = result;
        });
    }
    // Joins four bytes with the most significant first, the order in which they were captured.
    // `blocks.at(i)` throws when there was no such call, but `b[at]` is not range checked, so `at
    // + 3` must lie below the size given to the constructor.
    uint32_t u32(size_t i, uint32_t at) const {
        const auto& b = blocks.at(i);
        return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
    }
    int32_t s32(size_t i, uint32_t at) const { return static_cast<int32_t>(u32(i, at)); }
    // Reads a signed big-endian halfword. The cast makes 0xFFC3 come out as -61, which the tests
    // rely on for negative fields.
    int16_t s16(size_t i, uint32_t at) const {
        const auto& b = blocks.at(i);
        return static_cast<int16_t>(b[at] << 8 | b[at + 1]);
    }
    uint8_t u8(size_t i, uint32_t at) const { return blocks.at(i)[at]; }
    float f32(size_t i, uint32_t at) const { return std::bit_cast<float>(u32(i, at)); }

    // One copy per call, oldest first. Clearing the neighbours' call list does not empty this, so
    // a test that clears one and not the other must take the last block rather than block 0.
    std::vector<std::vector<uint8_t>> blocks;
    // What the routine hands back in r2. The default of 0 stands for a creator that made nothing;
    // a test that needs the effect written to afterwards sets an address here.
    uint32_t result = 0;
};

class ImpactEffects : public test::FireFixture {
protected:
    static constexpr vaddr tracer = 0x80580000;

    void SetUp() override {
        FireFixture::SetUp();
        // Zeroes the first 0x200 bytes of the tracer so that a field a test does not set reads as
        // 0, not as something left in memory.
        for (uint32_t i = 0; i < 0x200; i += 4) write_u32(tracer + i, 0);
        const vaddr trace = tracer + tr::object_offset + tr::trace;
        // The end point has fractions and a negative z, so a rounded or sign-stripped coordinate
        // would show. The direction is one unit along z, which makes a step back along the flight
        // easy to predict.
        game::write_vec3(rdram, trace + rh::point, {100.6f, 20, -30.2f});
        game::write_vec3(rdram, trace + rh::direction, {0, 0, 1});
        game::store(rdram, trace, rh::surface, 0x41u);
        // Byte 0x0C is the tag and byte 0x01 the group that effects take from their source. The
        // values 5 and 2 differ so that a swap of the two is caught in the expectations below.
        write_u8(tracer + 0x0C, 5);
        write_u8(tracer + 0x01, 2);
        // Neutral tuning values: at a detail scale of 1 and an impact chance of 1 the light and
        // the pieces are made along with the mark. Tests that want parts left out lower these
        // themselves.
        write_f32(id::detail_scale, 1.0f);
        write_f32(id::impact_chance, 1.0f);
    }
    // The four creators in the order they must be called: light, particle ring, view shake,
    // rumble. Tests compare a whole call list with this, so both a different order and an extra
    // creator fail.
    const std::vector<vaddr> basic = {game::fn::light_at_position.address, game::fn::particle_ring_spawn.address, game::fn::view_shake_at_position.address,
                                      game::fn::rumble_at_position.address};
};

TEST_F(ImpactEffects, TracerImpactPiecesByDetailShift) {
    Captured pieces(neighbours, game::fn::lit_piece_burst.address, 116);
    struct Case {
        uint8_t shift;
        int32_t min, range;
    };
    // Minimum and range are 5 and 4 shifted right by the detail shift: shift 1 gives 2 and 2,
    // shift 2 gives 1 and 1, shift 3 gives 0 and 0.
    for (const Case& c : {Case{0, 5, 4}, Case{1, 2, 2}, Case{2, 1, 1}, Case{3, 0, 0}}) {
        SCOPED_TRACE(c.shift);
        write_u8(detail_shift, c.shift);
        draws->script_unit({0.25f});  // the mark's size draw: 8 + 30 x 0.25
        call(game::shot_tracer_impact, tracer);
        // The block of the call just made. The pieces routine is expected to be called even at
        // shift 3, with counts of 0: if it were skipped, the last block would still be the one of
        // shift 2 and its 1 would not match.
        const size_t i = pieces.blocks.size() - 1;
        EXPECT_EQ(pieces.s32(i, 0x00), c.min);
        EXPECT_EQ(pieces.s32(i, 0x04), c.range);
    }
    // The rest of the 116 bytes, byte for byte where they are fixed.
    const size_t i = 0;
    EXPECT_FLOAT_EQ(pieces.f32(i, 0x08), 100.6f);
    EXPECT_EQ(pieces.f32(i, 0x14), 8.25f);
    EXPECT_EQ(pieces.f32(i, 0x24), 7.0f);
    EXPECT_EQ(pieces.f32(i, 0x28), 16.0f);
    EXPECT_EQ(pieces.s16(i, 0x2E), 255);
    EXPECT_EQ(pieces.s16(i, 0x30), -61);
    EXPECT_EQ(pieces.s16(i, 0x32), 80);
    EXPECT_EQ(pieces.s32(i, 0x34), 3);
    EXPECT_EQ(pieces.s32(i, 0x38), 1);
    EXPECT_EQ(pieces.s16(i, 0x3C), 12);
    EXPECT_EQ(pieces.s16(i, 0x3E), 10);
    EXPECT_EQ(pieces.s16(i, 0x40), 1);
    // Two groups of four bytes, the first all 255 and the second all 0. A block shifted by a
    // single byte would fail at the border between 0x48 and 0x49.
    for (uint32_t b = 0x45; b <= 0x48; b++) EXPECT_EQ(pieces.u8(i, b), 255u);
    for (uint32_t b = 0x49; b <= 0x4C; b++) EXPECT_EQ(pieces.u8(i, b), 0u);
    EXPECT_EQ(pieces.u8(i, 0x57), 3u);
    EXPECT_EQ(pieces.u8(i, 0x58), 36u);
    EXPECT_EQ(pieces.u32(i, 0x5C), 0x00200005u);
    EXPECT_EQ(pieces.u32(i, 0x60), 0x00060600u);
    EXPECT_EQ(pieces.s16(i, 0x64), 10);
    EXPECT_EQ(pieces.s16(i, 0x66), 25);
    EXPECT_EQ(pieces.f32(i, 0x6C), 1.0f);
    EXPECT_EQ(pieces.u8(i, 0x70), 0xFFu);
    EXPECT_EQ(pieces.u8(i, 0x72), 0xFFu);
    EXPECT_EQ(pieces.u8(i, 0x73), 0xFFu);
    // The mark first, with the trace's triangle, end point and surface word.
    const auto marks = calls_to(game::fn::surface_kind_decal);
    // One mark for each of the four shifts, so the detail shift thins the pieces and leaves the
    // mark alone.
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0].address("triangle"), tracer + tr::object_offset + tr::trace + rh::triangle);
    EXPECT_EQ(marks[0].f32("size"), 15.5f) << "the mark's size travels in f12 alone";
    EXPECT_EQ(marks[0].u32("surface"), 0x41u);
    EXPECT_EQ(marks[0].u32("tag"), 5u);
    EXPECT_EQ(marks[0].address("point"), tracer + tr::object_offset + tr::trace + rh::point);
    EXPECT_EQ(marks[0].words({"colour", "lit", "render", "group"}), (std::vector<uint32_t>{255, 1, 1, 2}));
    // The lifetime draw is not scripted here, so only its bounds can be checked: 25 up to and
    // including 70.
    EXPECT_GE(marks[0].u32("lifetime"), 25u);
    EXPECT_LT(marks[0].u32("lifetime"), 71u);
    const auto lights = calls_to(game::fn::light_at_position);
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_GE(lights[0].u32("strength"), 12u);
    EXPECT_LE(lights[0].u32("strength"), 20u);
}

TEST_F(ImpactEffects, ADetailScaleOfZeroLeavesOnlyTheMark) {
    write_f32(id::detail_scale, 0.0f);
    call(game::shot_tracer_impact, tracer);
    EXPECT_EQ(count(game::fn::surface_kind_decal), 1u);
    // The two counts are added because a sum of 0 is possible only when both are 0.
    EXPECT_EQ(count(game::fn::light_at_position) + count(game::fn::lit_piece_burst), 0u);
}

TEST_F(ImpactEffects, FlashesAreSquareAndEachPartIsMadeAlone) {
    Captured sprite(neighbours, game::fn::effect_from_template.address, 112);
    Captured pieces(neighbours, game::fn::lit_piece_burst.address, 116);
    struct Case {
        const char* name;
        recomp_func_t* burst;
        int32_t count_min, count_range;
        float size_min, size_max;
        int16_t timer_min, timer_max;
        // The pieces' two float pairs (game data), speed, byte range, life
        // pair; the sprite's fade start and rate.
        float pairs[4], speed_min, speed_range;
        int32_t byte_range;
        int16_t life_min, life_range, fade_start, fade_rate;
    };
    const Case cases[] = {{"flash", game::flash_burst_spawn, 5, 7, 106.0f, 302.0f, 6, 12, {1.5f, 2.5f, 3.5f, 4.5f},
                           15.0f, 30.0f, 1, 20, 15, 3, 85},
                          {"small flash", game::flash_burst_spawn_b, 8, 6, 80.0f, 140.0f, 4, 8, {5.5f, 6.5f, 7.5f, 8.5f},
                           10.0f, 8.0f, 0, 15, 10, 2, 127}};
    // Writes 1.5, 2.5 and so on to 8.5 over the eight floats. The first burst must read the first
    // four and the second the last four, so a wrong table offset or a swapped pair gives a value
    // that belongs to another slot.
    for (uint32_t i = 0; i < 8; i++) write_f32(id::flash_floats + 4 * i, 1.5f + static_cast<float>(i));
    const vaddr point = vec(0, {1, 2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a draw of 0.25 the flash is 106 + 196 x 0.25 = 155 wide and the small one 80 + 60 x
        // 0.25 = 95. The script is given before the call because it feeds the draws the burst
        // makes.
        draws->script_unit({0.25f});  // the sprite's size draw
        call(c.burst, point, 9u, 1u);
        {
            // Both captures keep collecting over the two cases and their repeated shots, so the
            // newest block is the one this call produced.
            const size_t j = pieces.blocks.size() - 1, i = sprite.blocks.size() - 1;
            EXPECT_EQ(sprite.f32(i, 0x28), c.size_min + (c.size_max - c.size_min) * 0.25f) << "a quarter of the span";
            EXPECT_EQ((std::vector<float>{pieces.f32(j, 0x14), pieces.f32(j, 0x18), pieces.f32(j, 0x1C), pieces.f32(j, 0x20),
                                          pieces.f32(j, 0x24), pieces.f32(j, 0x28)}),
                      (std::vector<float>{c.pairs[0], c.pairs[1], c.pairs[2], c.pairs[3], c.speed_min, c.speed_range}));
            EXPECT_EQ(pieces.s32(j, 0x38), c.byte_range);
            EXPECT_EQ(pieces.s16(j, 0x3C), c.life_min);
            EXPECT_EQ(pieces.s16(j, 0x3E), c.life_range);
            EXPECT_EQ(pieces.s16(j, 0x30), -64);
            EXPECT_EQ(pieces.s16(j, 0x64), 8);
            EXPECT_EQ(pieces.s16(j, 0x66), 31);
            EXPECT_EQ(sprite.s16(i, 0x1E), c.fade_start);
            EXPECT_EQ(sprite.s16(i, 0x20), c.fade_rate);
        }
        // Eight more shots on unscripted draws. Sizes, timers and the light's strength now vary,
        // so they are held to their ranges, while fixed fields must match on each shot.
        for (int shot = 0; shot < 8; shot++) {
            neighbours.clear_calls();
            // Every creator refuses: the others are still asked.
            call(c.burst, point, 9u, 1u);
            // Pieces, then sprite, then light. All three must appear although the pieces and the
            // sprite return 0, so the burst must not stop at the first creator that fails.
            EXPECT_EQ(order_of({game::fn::lit_piece_burst.address, game::fn::effect_from_template.address, game::fn::light_at_position.address}),
                      (std::vector<vaddr>{game::fn::lit_piece_burst.address, game::fn::effect_from_template.address, game::fn::light_at_position.address}));
            const size_t i = sprite.blocks.size() - 1;
            // One draw has to serve both sides: two separate draws from the same span would give a
            // rectangle.
            EXPECT_EQ(sprite.f32(i, 0x28), sprite.f32(i, 0x2C)) << "square";
            EXPECT_GE(sprite.f32(i, 0x28), c.size_min);
            EXPECT_LT(sprite.f32(i, 0x28), c.size_max);
            EXPECT_GE(sprite.s16(i, 0x0A), c.timer_min);
            EXPECT_LE(sprite.s16(i, 0x0A), c.timer_max);
            // Bits 6 and 7 may differ from shot to shot and are masked off before the comparison.
            // The remaining flag bits must be exactly 0xC201.
            EXPECT_EQ(sprite.u32(i, 0x58) & ~0xC0u, 0xC201u);
            EXPECT_EQ(sprite.u8(i, 0x1D), 43u);
            EXPECT_EQ(sprite.u8(i, 0x65), 4u);
            EXPECT_EQ(calls_to(game::fn::effect_from_template).back().words({"kind", "payload", "tag", "group"}),
                      (std::vector<uint32_t>{1, 0, 9, 1}))
                << "in the burst's tag and group";
            const size_t j = pieces.blocks.size() - 1;
            EXPECT_EQ(pieces.s32(j, 0), c.count_min);
            EXPECT_EQ(pieces.s32(j, 4), c.count_range);
            const uint32_t range = calls_to(game::fn::light_at_position)[0].u32("strength");
            EXPECT_TRUE(range == 5 || range == 6);
        }
    }
}

// Runs one tracer hit through rooms, surface kinds and chances. The mark, streak and ring depend
// on the room and surface having a class as well as on their chance; the light depends on its
// chance alone.
TEST_F(ImpactEffects, SurfaceHitChancesRoomsAndMultiplayer) {
    Captured mark(neighbours, game::fn::decal_on_surface.address, 0x28);
    Captured streak(neighbours, game::fn::sprite_effect_create.address, 88);
    Captured ring(neighbours, game::fn::ring_effect_burst.address, 0x6C);
    struct Case {
        const char* name;
        int32_t room;
        uint32_t surface;
        float chance;
        bool multiplayer;
        size_t made;  // mark, streak and ring each
        uint8_t mark_shape;
    };
    // A chance of 1.5 lies above any unit draw and so succeeds every time, while 0 never does.
    // That leaves the room and surface pair to decide: room 14 makes the effects for kind 10 but
    // not for kind 3, and room 48 with kind 5 selects shape 6 in place of 7.
    const Case cases[] = {
        {"chance 0 never", 43, 1, 0.0f, false, 0, 0},
        {"above 1 always", 43, 1, 1.5f, false, 1, 7},
        {"class 4 has the other shape", 48, 5, 1.5f, false, 1, 6},
        {"a room without a class", 7, 1, 1.5f, false, 0, 0},
        {"room 14, kind 10", 14, 10, 1.5f, false, 1, 7},
        {"room 14, kind 3 has no class", 14, 3, 1.5f, false, 0, 0},
        {"multiplayer", 39, 1, 1.5f, true, 1, 7},
    };
    // Two light colours, each byte far from the light's range of 10 to 15.
    const uint8_t light_colours[6] = {200, 90, 40, 120, 230, 70};
    // Two red, green, blue triples: (200, 90, 40) and (120, 230, 70). No byte is shared between
    // them, so a colour mixed from both cannot pass.
    for (uint32_t i = 0; i < 6; i++) write_u8(id::light_colours + i, light_colours[i]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls and captured blocks are emptied together, so that index 0 below means this case in
        // either list and a size of 0 means that nothing was made in it.
        neighbours.clear_calls();
        mark.blocks.clear();
        streak.blocks.clear();
        ring.blocks.clear();
        write_u32(current_room, static_cast<uint32_t>(c.room));
        write_u8(multiplayer, c.multiplayer ? 1 : 0);
        game::store(rdram, tracer + tr::object_offset + tr::trace, rh::surface, c.surface);
        // The script fits only the cases where everything is made. Where mark, streak and ring are
        // left out their draws may not happen, and the values meant for them would then reach the
        // light.
        if (c.made) {
            // The mark's timer, alpha and turn, the streak's lifetime and
            // fade, then the light's lifetime, colour (the second) and range.
            draws->script_u32({7, 9, 0x5A, 0, 0, 0, 1, 0});
            draws->script_unit({0.0f, 0.5f});  // the mark's chance, then its size
        }
        // The four chances travel as raw float bits. The last three arguments come back in
        // separate places: 3 as the mark's byte 0x20, 0x0F as the ring's template byte and 0x21 as
        // the streak's byte 0x4C.
        call(game::surface_hit_effects, tracer, float_bits(c.chance), float_bits(c.chance), float_bits(c.chance),
             float_bits(c.chance), 3u, 0x0Fu, 0x21u);
        EXPECT_EQ(mark.blocks.size(), c.made);
        EXPECT_EQ(streak.blocks.size(), c.made);
        EXPECT_EQ(ring.blocks.size(), c.made);
        // In room 7 the three classed effects are absent but the light must still be there, so a
        // routine that returned early for a room without a class would fail here.
        EXPECT_EQ(count(game::fn::light_at_position), c.chance > 1.0f ? 1u : 0u) << "the light has no class rule";
        using Words = std::vector<uint32_t>;
        if (c.chance > 1.0f) {
            EXPECT_EQ(calls_to(game::fn::light_at_position)[0].words({"group_mask", "off", "size", "tag", "group"}),
                      (Words{255, 0, 0, 5, 2}));
            const auto light = calls_to(game::fn::light_at_position)[0];
            EXPECT_GE(light.u32("strength"), 10u);
            EXPECT_LE(light.u32("strength"), 15u);
            // The three channels are compared as one triple. In the cases without a script either
            // colour is allowed, but all its channels must come from the same entry.
            const Words rgb = light.words({"red", "green", "blue"});
            EXPECT_TRUE(rgb == (Words{200, 90, 40}) || rgb == (Words{120, 230, 70})) << "one of the two colours";
        }
        if (c.made) {
            EXPECT_EQ(mark.u8(0, 0x17), c.mark_shape);
            // Two halfwords seen as one word. The upper one is 72 for shape 6 and 59 for shape 7,
            // the lower one is 2, which gives 0x00480002 or 0x003B0002.
            EXPECT_EQ(mark.u32(0, 0x18), (c.mark_shape == 6 ? 72u : 59u) * 65536u + 2u);
            EXPECT_EQ(calls_to(game::fn::light_at_position)[0].words({"red", "green", "blue"}), (Words{120, 230, 70}))
                << "the second light colour";
            // Multiplayer adds one flag, and its position differs by effect: 0x20000 in the mark,
            // 0x40000000 in the streak and 0x00800000 in the ring. The other flag bits must stay
            // as they are in a single game.
            EXPECT_EQ(mark.u32(0, 0x00), 0xBF01u | (c.multiplayer ? 0x20000u : 0u));
            EXPECT_EQ(mark.u8(0, 0x20), 3u);
            EXPECT_EQ(streak.u32(0, 0x40), 0x08DC0009u | (c.multiplayer ? 0x40000000u : 0u));
            EXPECT_EQ(streak.u8(0, 0x4C), 0x21u);
            // The trace ends at z = -30.2 and flies along +z with length 1, so the point behind it
            // is -30.2 - 1 = -31.2. Adding the direction would give -29.2.
            EXPECT_FLOAT_EQ(streak.f32(0, 0x28 + 8), -31.2f) << "the streak points back along the flight";
            EXPECT_EQ(ring.u32(0, 0x5C), 0x00040E07u | (c.multiplayer ? 0x00800000u : 0u));
            EXPECT_EQ(calls_to(game::fn::ring_effect_burst)[0].u32("template_byte"), 0x0Fu);
            EXPECT_EQ(calls_to(game::fn::decal_on_surface)[0].address("packed"),
                      tracer + tr::object_offset + tr::trace + rh::triangle);
            // Each effect in the tracer's list (tag 5, group 2), with the
            // routines the surface hit names for it.
            const test::DeclaredCall decal = calls_to(game::fn::decal_on_surface)[0];
            // The angle 0x5A is the third scripted integer draw, the mark's turn. Finding it here
            // shows that the timer and alpha were drawn before it.
            EXPECT_EQ(decal.words({"motion", "end", "angle", "flip", "lights", "light_parameter", "tail", "tag", "group"}),
                      (Words{0, 0, 0x5A, 0, 0, 0, 0, 5, 2}));
            EXPECT_EQ((std::vector<float>{decal.f32("x"), decal.f32("y"), decal.f32("z")}),
                      (std::vector<float>{100.6f, 20, -30.2f})) << "on the trace's end";
            EXPECT_EQ(decal.f32("half_width"), decal.f32("half_length")) << "square";
            EXPECT_EQ(decal.f32("half_width"), 22.5f) << "15 + 15 x 0.5";
            EXPECT_EQ(calls_to(game::fn::sprite_effect_create)[0].words(
                          {"motion", "motion2", "end", "builder", "flip", "lights", "light_parameter", "tail", "tag",
                           "group"}),
                      (Words{34, 0, 0, 28, 2, 0, 0, 0, 5, 2}));
            EXPECT_EQ(calls_to(game::fn::ring_effect_burst)[0].words({"tag", "group"}), (Words{5, 2}));
        }
    }
}

// All three bursts get 0 for their extras flag. What is left must be the same four calls with the
// same settings, whichever kind of impact it was.
TEST_F(ImpactEffects, WithoutExtrasABurstIsTheFourBasicEffectsInOrder) {
    const vaddr p = vec(0, {10, 20, 30}), d = vec(1, {0, -1, 0}), triangle = scratch + 0x100;
    const vaddr c = target(3, {10, 0, 30});
    struct Case {
        const char* name;
        // The three routines take different arguments. Wrapping each in a closure lets one loop
        // run the same checks on all of them.
        std::function<void()> run;
    };
    const Case cases[] = {
        {"spray", [&] { call(game::impact_burst_spray, p, d, 0u, 7u, 2u); }},
        {"surface", [&] { call(game::impact_burst_surface, triangle, p, d, 0u, 7u, 2u); }},
        {"character", [&] { call(game::group5_setpiece_burst, p, c, 0u, 7u, 2u); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        k.run();
        std::vector<vaddr> made;
        // Random draws pass through the neighbours as well, so they are filtered out. Any other
        // call stays in the list, which makes the comparison below also prove that no extra effect
        // was made.
        for (const test::NeighbourCall& call : neighbours.calls())
            if (call.vram != game::fn::rand_u32.address && call.vram != game::fn::rand_unit.address)
                made.push_back(call.vram);
        EXPECT_EQ(made, basic);
        // Addresses are compared, not coordinates: the ring, the shake and the rumble must be
        // given the caller's own position pointer.
        EXPECT_EQ(calls_to(game::fn::particle_ring_spawn)[0].address("position"), p);
        EXPECT_EQ(calls_to(game::fn::view_shake_at_position)[0].address("position"), p);
        EXPECT_EQ(calls_to(game::fn::rumble_at_position)[0].address("position"), p);
        const auto rumble = calls_to(game::fn::rumble_at_position)[0];
        // The slope is written as bits so that it must match exactly. It is the float nearest to
        // 0.0005, which is 1 divided by the span of 2000.
        EXPECT_EQ((std::vector<float>{rumble.f32("near"), rumble.f32("span"), rumble.f32("slope")}),
                  (std::vector<float>{800.0f, 2000.0f, game::bits_float(0x3A03126Fu)}));
        // The tag 7 and the group 2 end up in the two parameters named as not read. They are
        // checked all the same because the caller still passes them.
        EXPECT_EQ((std::vector<uint32_t>{rumble.u32("minimum"), rumble.u32("range"), rumble.u32("not_read_a"),
                                         rumble.u32("not_read_b")}),
                  (std::vector<uint32_t>{15u, 20u, 7u, 2u}))
            << "then the tag and the group";
        EXPECT_EQ(calls_to(game::fn::view_shake_at_position)[0].u32("kind"), 5u);
        EXPECT_EQ(calls_to(game::fn::particle_ring_spawn)[0].f32("growth"), game::bits_float(0x3F974EB9u));
        const float lifetime = calls_to(game::fn::particle_ring_spawn)[0].f32("lifetime");
        EXPECT_TRUE(lifetime >= 14.0f && lifetime <= 18.0f) << lifetime;
        EXPECT_GE(calls_to(game::fn::particle_ring_spawn)[0].f32("alpha"), 200.0f);
        EXPECT_EQ(calls_to(game::fn::particle_ring_spawn)[0].f32("height"), 0.0f);
    }
}

TEST_F(ImpactEffects, ExtrasSprayBackMarkAndTime) {
    // Both captures hold a spray descriptor behind a different header: 0x10 bytes for the basis
    // call and 0x24 for the oriented one. The sizes 0x61 and 0x75 each reach up to and including
    // the descriptor's byte 0x50.
    Captured basis(neighbours, game::fn::effect_along_basis.address, 0x61);
    Captured oriented(neighbours, game::fn::orient_from_triangle.address, 0x75);
    // The direction has length 2 on purpose. The -2 expected below shows that it is reversed but
    // not normalised.
    const vaddr p = vec(0, {10, 20, 30}), d = vec(1, {0, 0, 2}), triangle = scratch + 0x100;
    // A triangle whose normal points down.
    const int16_t corners[9] = {0, 0, 0, 0, 0, 100, 100, 0, 0};
    // Nine signed halfwords, three to a corner, so each corner takes six bytes.
    for (uint32_t i = 0; i < 9; i++) write_u16(triangle + 2 * i, static_cast<uint16_t>(corners[i]));
    call(game::impact_burst_spray, p, d, 1u, 7u, 2u);
    ASSERT_EQ(basis.blocks.size(), 1u);
    EXPECT_EQ(basis.f32(0, 0x08), -2.0f) << "thrown back against the direction";
    EXPECT_EQ(basis.f32(0, 0x0C), 494.0f);
    EXPECT_EQ(basis.f32(0, 0x10 + 0x08), 10.0f) << "the origin is the impact";
    EXPECT_EQ(basis.s32(0, 0x10 + 0x04), 4) << "one view: not thinned";
    // Every integer draw 300, above each modulus (the generator's own draws
    // may be 0, where neither the remainder nor its sign would show).
    draws->script_u32({300, 300, 300, 300, 300, 300, 300, 300, 300, 300});
    call(game::impact_burst_surface, triangle, p, d, 1u, 7u, 2u);
    ASSERT_EQ(oriented.blocks.size(), 1u);
    // The triangle is copied to 0x0C of the block. Ten bytes further on is the z of its second
    // corner, the 100 written above, so this checks that the corners themselves are passed and not
    // a pointer.
    EXPECT_EQ(oriented.s16(0, 0x0C + 10), 100);
    EXPECT_EQ(oriented.f32(0, 0x20), 494.0f);
    ASSERT_EQ(count(game::fn::splat_random_on_surface), 1u);
    const auto mark = neighbours.calls_to(game::fn::splat_random_on_surface)[0];
    EXPECT_EQ(mark.address("triangle"), triangle);
    EXPECT_EQ(mark.address("position"), p);
    EXPECT_EQ(mark.u32("tag"), 7u);
    EXPECT_EQ(mark.u32("byte_10"), 200u + 300u % 56u) << "the colour, 200 + a draw % 56";
    EXPECT_EQ(mark.words({"lit", "seventh", "byte_12", "byte_13", "byte_14", "group"}),
              (std::vector<uint32_t>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(static_cast<int16_t>(mark.u32("lifetime")), 299 + 300 % 205) << "299 + a draw % 205";
    // The oriented spray's descriptor follows the triangle and spread at +0x24.
    EXPECT_EQ(oriented.s32(0, 0x24), 3);
    EXPECT_EQ((std::vector<int32_t>{oriented.s32(0, 0x24 + 0x2C), oriented.s32(0, 0x24 + 0x30)}),
              (std::vector<int32_t>{7, 3}))
        << "the integer minimum and range";
    EXPECT_EQ(oriented.s32(0, 0x24 + 0x04), 4) << "one view: not thinned";
    EXPECT_EQ(oriented.f32(0, 0x24 + 0x1C), 45.0f);
    // Of the two windings of one triangle exactly one faces down.
    for (uint32_t i = 0; i < 3; i++) {
        // Swaps the second and third corners: corner two takes values 6 to 8 and corner three
        // takes values 3 to 5. The points stay the same while the winding, and with it the normal,
        // is reversed.
        write_u16(triangle + 6 + 2 * i, static_cast<uint16_t>(corners[6 + i]));
        write_u16(triangle + 12 + 2 * i, static_cast<uint16_t>(corners[3 + i]));
    }
    call(game::impact_burst_surface, triangle, p, d, 1u, 7u, 2u);
    // The calls were not cleared after the first surface burst, so this counts both windings
    // together. One timed object in total means that one winding made it and the other did not.
    EXPECT_EQ(count(game::fn::simple_object_with_payload), 1u);
    // A degenerate triangle: no timed object, but the mark and the oriented spray.
    neighbours.clear_calls();
    // With all corners at the origin there is no normal to test for facing. The burst has to cope
    // with that and lose only the timed object.
    for (uint32_t i = 0; i < 9; i++) write_u16(triangle + 2 * i, 0);
    call(game::impact_burst_surface, triangle, p, d, 1u, 7u, 2u);
    EXPECT_EQ(count(game::fn::simple_object_with_payload), 0u);
    EXPECT_EQ(count(game::fn::splat_random_on_surface), 1u);
    EXPECT_EQ(count(game::fn::orient_from_triangle), 1u);
    // No triangle: no mark, no timed object, the spray along the basis.
    neighbours.clear_calls();
    // A null triangle must not be read. The burst then falls back to the spray along the
    // direction, which needs no surface.
    call(game::impact_burst_surface, 0u, p, d, 1u, 7u, 2u);
    EXPECT_EQ(count(game::fn::splat_random_on_surface) + count(game::fn::simple_object_with_payload) +
                  count(game::fn::orient_from_triangle),
              0u);
    EXPECT_EQ(count(game::fn::effect_along_basis), 1u);
    // Three views thin the spray.
    write_u32(last_view_index, 2);
    call(game::impact_burst_spray, p, d, 1u, 7u, 2u);
    EXPECT_EQ(basis.s32(basis.blocks.size() - 1, 0x10 + 0x04), 2);
    EXPECT_EQ(basis.s32(basis.blocks.size() - 1, 0x10 + 0x30), 1);
    EXPECT_EQ(basis.u8(basis.blocks.size() - 1, 0x10 + 0x50), 0xFFu);
}

TEST_F(ImpactEffects, ACharacterBurstMarksTheFloorWithinReach) {
    // The impact is at height 500 and the floor search reaches 1,000 down, which gives the limit
    // of -500 expected below.
    const vaddr p = vec(0, {10, 500, 30});
    const vaddr c = target(3, {10, 0, 30});
    struct Case {
        const char* name;
        vaddr character;
        bool floor;
        size_t splats, timed;
    };
    const Case cases[] = {{"no floor within 1,000", c, false, 0, 0},
                          {"a floor", c, true, 1, 1},
                          {"no character", 0, true, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        neighbours.clear_calls();
        float lowest = 0.0f;
        vaddr contact = 0;
        neighbours.fake(game::fn::floor_find_cached, [&lowest, &contact, &k, this](uint8_t* r, recomp_context* ctx) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            lowest = received.f32("limit");
            contact = received.address("contact");
            game::write_f32(r, received.address("contact"), 120.0f);
            ctx->r2 = k.floor ? 1 : 0;
        });
        Vec3 splat{};
        // Reads the position during the call, since the point moved down to the floor may sit in
        // storage that does not outlive the burst.
        neighbours.fake(game::fn::splat_random_on_surface, [&splat, this](uint8_t* r, recomp_context* ctx) {
            splat = game::read_vec3(r, neighbours.last(game::fn::splat_random_on_surface).address("position"));
        });
        call(game::group5_setpiece_burst, p, k.character, 1u, 7u, 2u);
        // The ranged burst is made in all three cases. Only the splat and the timed object depend
        // on having both a character and a floor.
        EXPECT_EQ(count(game::fn::burst_spawn_ranged), 1u);
        EXPECT_EQ(count(game::fn::splat_random_on_surface), k.splats);
        EXPECT_EQ(count(game::fn::simple_object_with_payload), k.timed);
        // Without a character the limit is not checked, as the outcome there is just that neither
        // floor effect is made.
        if (k.character) { EXPECT_EQ(lowest, -500.0f); }
        if (k.splats) {
            EXPECT_EQ(splat.y, 120.0f);
            EXPECT_EQ(calls_to(game::fn::splat_random_on_surface)[0].u32("group"), 0u) << "the splat is always group 0";
            // The contact starts with the four-byte height, and the triangle follows it.
            EXPECT_EQ(calls_to(game::fn::splat_random_on_surface)[0].address("triangle"), contact + 4)
                << "on the floor's triangle";
            EXPECT_EQ(vec_at(calls_to(game::fn::simple_object_with_payload)[0].address("position")).y, 500.0f)
                << "at the impact, not the floor";
        }
    }
}

TEST_F(ImpactEffects, TheExclusionFilter) {
    const vaddr shooter = target(0, {}), other = target(1, {}), list = scratch + 0x200;
    // The list holds the shooter and then the other target. With a count of 1 the second entry
    // lies beyond the end, so the same list serves both the listed and the not listed case.
    write_u32(list, shooter);
    write_u32(list + 4, other);
    struct Case {
        const char* name;
        vaddr candidate;
        int32_t count;
        uint32_t class_word;
        uint8_t type;
        uint32_t accepted;
    };
    // A count of -3 must act like an empty list; taken as unsigned it would run far past the two
    // entries. A class word of 0 or a type of 255 rejects a candidate whatever the list says. The
    // last case has an empty list, so the shooter is refused through the second argument alone.
    const Case cases[] = {{"listed", other, 2, 2, 10, 0},     {"not listed", other, 1, 2, 10, 1},
                          {"empty list", other, 0, 2, 10, 1}, {"negative count", other, -3, 2, 10, 1},
                          {"free slot", other, 0, 0, 10, 0},  {"no type", other, 0, 2, 255, 0},
                          {"the excluded", shooter, 0, 2, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::store(rdram, c.candidate, cr::class_word, c.class_word);
        game::store(rdram, c.candidate, cr::type, c.type);
        EXPECT_EQ(U32(call(game::char_filter_not_listed, c.candidate, shooter, static_cast<uint32_t>(c.count), list)),
                  c.accepted);
        // Puts the record back to an accepted state, so that a free slot or missing type from one
        // case cannot decide the next.
        game::store(rdram, c.candidate, cr::class_word, 2);
        game::store(rdram, c.candidate, cr::type, 10);
    }
}

TEST_F(ImpactEffects, HitChunksNeedAPointAndAFrame) {
    // The two points lie 10 apart on z, so the hit runs along an axis and sparks, drops and chunks
    // can be told to start at the second point by z = 10.
    const vaddr a = vec(0, {0, 0, 0}), b = vec(1, {0, 0, 10}), d = vec(2, {0, 1, 0});
    // After the direction come three flags: drops, chunks and sparks, in that order. All are set
    // here, yet without a point the routine must return before its first random draw, which would
    // otherwise shift later draws.
    call(game::hit_effect_chunks, 0u, 0u, d, 1u, 1u, 1u, 7u, 2u);
    EXPECT_EQ(draws->order(), "") << "no point: nothing drawn";
    call(game::hit_effect_chunks, a, 0u, 0u, 1u, 1u, 1u, 7u, 2u);
    EXPECT_EQ(draws->order(), "") << "one point and no direction: a zero vector";
    // With two points the direction comes from the first to the second, so the null direction is
    // no obstacle. All three flags are clear.
    call(game::hit_effect_chunks, a, b, 0u, 0u, 0u, 0u, 7u, 2u);
    EXPECT_EQ(count(game::fn::effect_template_random_b), 1u);
    EXPECT_EQ(calls_to(game::fn::effect_template_random_b).at(0).words({"material", "tag", "group"}),
              (std::vector<uint32_t>{1, 7, 2}))
        << "the flash of material 1 with the hit's tag and group";
    // R stands for a unit draw and U for an integer draw. The flash takes one R and two U, and
    // nothing may be drawn for parts whose flag is clear.
    EXPECT_EQ(draws->order(), "RUU") << "flags clear: only the flash";
    Captured spark(neighbours, game::fn::effect_from_template.address, 112);
    call(game::hit_effect_chunks, a, b, 0u, 1u, 1u, 1u, 7u, 2u);
    const size_t chunks = count(game::fn::debris_chunk_spawn), drops = count(game::fn::drop_effect_create);
    EXPECT_GE(chunks, 5u);
    EXPECT_LE(chunks, 7u);
    EXPECT_GE(drops, 5u);
    EXPECT_LE(drops, 10u);
    ASSERT_GE(spark.blocks.size(), 3u);
    EXPECT_LE(spark.blocks.size(), 9u);
    EXPECT_EQ(spark.f32(0, 0x30 + 8), 10.0f) << "sparks start at the second point";
    // Byte 0x62 is the callback, which depends on who makes the spark: 16 here, and 10 or 29 from
    // the templated maker, depending on its flag.
    EXPECT_EQ(spark.u8(0, 0x62), 16u);
    EXPECT_EQ(spark.f32(0, 0x28), spark.f32(0, 0x2C));
    EXPECT_EQ(calls_to(game::fn::effect_from_template).at(0).words({"kind", "payload", "tag", "group"}),
              (std::vector<uint32_t>{1, 4, 7, 2}));
    const auto drop = calls_to(game::fn::drop_effect_create)[0];
    EXPECT_FLOAT_EQ(vec_at(drop.address("position")).z, 10.0f);
    for (const test::DeclaredCall& drop : neighbours.calls_to(game::fn::drop_effect_create)) {
        EXPECT_EQ(drop.words({"kind", "callback", "lit", "contact", "wobble", "bounce", "tag", "group"}), (std::vector<uint32_t>{1, 0, 1, 0, 1, 0, 7, 2}));
        EXPECT_EQ((std::vector<float>{drop.f32("splat_scale"), drop.f32("splash_scale")}), (std::vector<float>{1, 1}));
    }

    // Chunks alone, every draw 0 but the first chunk's angle: the other four
    // at angle 0 fly along the frame's up vector (0, 1, 0) of a hit along z,
    // 60 times the radius factor; the first, drawn 0x140, turns a quarter
    // (only the angle's low byte counts).
    neighbours.clear_calls();
    test::plant_game_maths(rdram);
    // With the radius draw at 0 a chunk's speed is 60 x 2 = 120, the length expected of the
    // velocities below.
    write_f32(0x800AAACC, 2.0f);  // the chunks' radius factor
    // The flash takes two integers and the count one, then each of the five chunks takes four: 2 +
    // 1 + 5 x 4 = 23. The fourth value is therefore the first chunk's angle. 0x140 is 320, whose
    // low byte is 64, a quarter of 256. The unit draws come to 1 + 5 x 3 = 16.
    draws->script_u32({0, 0, 0, 0x140, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    draws->script_unit({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Every chunk's velocity is handed in one slot: read it as each is made.
    std::vector<Vec3> velocities;
    neighbours.fake(game::fn::debris_chunk_spawn, [&, this](uint8_t* r, recomp_context*) {
        velocities.push_back(game::read_vec3(r, neighbours.last(game::fn::debris_chunk_spawn).address("velocity")));
    });
    call(game::hit_effect_chunks, a, b, 0u, 0u, 1u, 0u, 7u, 2u);
    const auto made = calls_to(game::fn::debris_chunk_spawn);
    // A count draw of 0 gives the minimum of five chunks. Both sizes are asserted before indexing,
    // since a missing chunk would make the checks below read past the end.
    ASSERT_EQ(made.size(), 5u);
    ASSERT_EQ(velocities.size(), 5u);
    EXPECT_FLOAT_EQ(velocities[0].x, 120.0f) << "a quarter turn lies along the frame's other vector (1, 0, 0)";
    EXPECT_NEAR(velocities[0].y, 0.0f, 1e-3f);
    for (size_t i = 1; i < velocities.size(); i++) {
        const Vec3& v = velocities[i];
        EXPECT_NEAR(v.x, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(v.y, 120.0f);
        EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    }
    for (const test::DeclaredCall& chunk : made) {
        // With each draw at 0 the lifetime of 18 and the shade of 100 are their bare minimums.
        EXPECT_EQ(chunk.words({"lifetime", "shade", "history", "second_motion", "lit", "material", "contact", "header_1c",
                               "header_1e", "creation_word", "tag", "group"}),
                  (std::vector<uint32_t>{18, 100, 3, 0, 1, 1, 0, 16, 15, 0, 7, 2}));
    }
}

// The draws of a whole hit, part by part in their order, and the spark look
// both spark makers share.
TEST_F(ImpactEffects, AHitDrawsPartByPartAndItsSparksShareTheLook) {
    Captured spark(neighbours, game::fn::effect_from_template.address, 112);
    const vaddr a = vec(0, {0, 0, 0}), b = vec(1, {0, 0, 10});
    call(game::hit_effect_chunks, a, b, 0u, 1u, 1u, 1u, 7u, 2u);
    const size_t chunks = count(game::fn::debris_chunk_spawn), drops = count(game::fn::drop_effect_create),
                 sparks = spark.blocks.size();
    // The flash's RUU and then the single integer draw that sets the number of chunks. The drops
    // and the sparks have a count draw of their own in front of their group too.
    std::string order = "RUU" + std::string("U");
    for (size_t i = 0; i < chunks; i++) order += "RURUURU";  // radius, angle, four values and one unused
    order += "U";
    for (size_t i = 0; i < drops; i++) order += "RRUUR";  // speed, lift, lifetime, alpha, size
    order += "U";
    for (size_t i = 0; i < sparks; i++) order += "UURRUUUUR";  // yaw, pitch, length, lift, two mirrors, alpha, timer, size
    // Comparing the whole string fixes the number of draws as well as their order. One draw more
    // or less in any part would change what every later draw of the shared generator decides.
    EXPECT_EQ(draws->order(), order);
    ASSERT_GE(sparks, 3u);
    // Called after the hit so that its block follows the hit's sparks. Index `sparks` is then the
    // templated spark and index 0 the first one from the hit.
    call(game::effect_template_random, a, b, float_bits(-3.0f), float_bits(0.25f), 200u, 40u, float_bits(50.0f), 0u, 0u,
         7u, 2u);
    // Geometry, combiner and render mode; colours A and B; intensity and
    // animation; fade and resize; colour modes and callbacks.
    const std::vector<uint32_t> look{0x00200005, 0, 81, 3, 226, 178, 96, 255, 57, 15, 0, 255, 108, 20, 12, 1, 8, 6, 0xFF, 0xFF, 0};
    // Both blocks are held against the same list, field by field. What may differ between the two
    // makers, such as callback, alpha, size and acceleration, is left out of the list and checked
    // separately.
    for (size_t i : {size_t{0}, sparks}) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<uint32_t>{spark.u32(i, 0x00), spark.u32(i, 0x04), spark.u8(i, 0x08), spark.u8(i, 0x09),
                                         spark.u8(i, 0x14), spark.u8(i, 0x15), spark.u8(i, 0x16), spark.u8(i, 0x17),
                                         spark.u8(i, 0x18), spark.u8(i, 0x19), spark.u8(i, 0x1A), spark.u8(i, 0x1C),
                                         spark.u8(i, 0x1D), static_cast<uint32_t>(spark.s16(i, 0x1E)),
                                         static_cast<uint32_t>(spark.s16(i, 0x20)), static_cast<uint32_t>(spark.s16(i, 0x22)),
                                         spark.u8(i, 0x60), spark.u8(i, 0x61), spark.u8(i, 0x63), spark.u8(i, 0x64),
                                         spark.u8(i, 0x65)}),
                  look);
        EXPECT_EQ(spark.f32(i, 0x24), 1.0f);
    }
    EXPECT_EQ(spark.u8(sparks, 0x62), 10u) << "flag clear: callback 10";
    EXPECT_EQ(spark.u8(sparks, 0x1B), 200u);
    EXPECT_EQ(spark.f32(sparks, 0x2C), 50.0f);
    EXPECT_EQ(spark.f32(sparks, 0x54), -3.0f);
}

// Every draw of a hit lands in its own field: distinct draws and factors, a
// hit off every axis and a chunk angle whose cosine and sine differ, so a
// swapped pair of draws, a swapped basis term or a regrouped value fails.
TEST_F(ImpactEffects, EachDrawOfAHitLandsInItsOwnField) {
    test::plant_game_maths(rdram);
    // The points differ by (3, 4, 12), which has length 13. All three components are non-zero and
    // different, so an exchanged axis cannot go unnoticed.
    const vaddr a = vec(0, {1, -2, 3}), b = vec(1, {4, 2, 15});
    // The hit's direction (3, 4, 12) / 13 and the basis its owner gives it.
    const Vec3 normal{3.0f / 13.0f, 4.0f / 13.0f, 12.0f / 13.0f};
    const vaddr n = vec(4, normal), t1 = vec(5, {}), t2 = vec(6, {});
    // The two perpendicular vectors are taken from the same routine the hit uses, so the
    // expectation does not depend on which pair of perpendiculars it picks. A result of 0 would
    // mean no basis and is ruled out first.
    ASSERT_NE(U32(call(game::vec3_perpendicular_basis, n, t1, t2)), 0u);
    const Vec3 u = vec_at(t1), w = vec_at(t2);
    // The factors are set to small distinct numbers. A value scaled by the wrong one, or with
    // scale and base exchanged, then gives a different result.
    write_f32(0x800AAACC, 2.0f);   // the chunks' radius factor
    write_f32(0x800AAAD0, 3.0f);   // scale and base of their third value
    write_f32(0x800AAAD4, 5.0f);
    write_f32(0x800AAADC, 2.0f);   // the drops' speed factor
    write_f32(0x800AAAE0, -3.0f);  // scale and base of their vertical acceleration
    write_f32(0x800AAAE4, -5.0f);
    write_f32(0x800AAAEC, 2.0f);   // the sparks' vertical acceleration factor

    // Flash (unit, u32, u32), then the count (5 chunks), then a chunk:
    // radius, angle 21, third value, lifetime, shade, size, one unused.
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.75f});
    draws->script_u32({0, 0, 0, 21, 3, 7, 99});
    // The velocity is the second argument, hence index 1, and its three floats take 12 bytes.
    Captured chunk(neighbours, game::fn::debris_chunk_spawn.address, 12, 1);
    call(game::hit_effect_chunks, a, b, 0u, 0u, 1u, 0u, 7u, 2u);
    ASSERT_FALSE(chunk.blocks.empty());
    // The radius is (60 + 16.5) x 2 = 153. Angle 21 of 256 is about 29.5 degrees, so x is about
    // 75.4 and z about 133.1, far enough apart for a swap of sine and cosine to exceed the
    // tolerance.
    const float radius = (60.0f + 33.0f * 0.5f) * 2.0f, angle = 21.0f * 6.2831853f / 256.0f;
    // polar_to_xz's x output is the sine, its z output the cosine (its owner's
    // record).
    const float x = radius * std::sin(angle), z = radius * std::cos(angle);
    EXPECT_NEAR(chunk.f32(0, 0), u.x * x + w.x * z, 0.05f);
    EXPECT_NEAR(chunk.f32(0, 4), u.y * x + w.y * z, 0.05f);
    EXPECT_NEAR(chunk.f32(0, 8), u.z * x + w.z * z, 0.05f);
    const auto first = calls_to(game::fn::debris_chunk_spawn).at(0);
    // 0.25 x 3 + 5 = 5.75. Scale and base exchanged would give 0.25 x 5 + 3 = 4.25.
    EXPECT_FLOAT_EQ(first.f32("scalar_b"), 0.25f * 3.0f + 5.0f);
    EXPECT_EQ(first.words({"lifetime", "shade"}), (std::vector<uint32_t>{18 + 3, 100 + 7}));
    EXPECT_FLOAT_EQ(first.f32("scale"), 4.0f + 4.0f * 0.75f);

    // Drops: speed, vertical acceleration, lifetime (first u32), alpha
    // (second u32), size.
    neighbours.clear_calls();
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.75f});
    draws->script_u32({0, 0, 0, 3, 7});
    Captured drop(neighbours, game::fn::drop_effect_create.address, 12, 1);
    call(game::hit_effect_chunks, a, b, 0u, 1u, 0u, 0u, 7u, 2u);
    ASSERT_FALSE(drop.blocks.empty());
    // (200 + 75) x 2 = 550, thrown straight along the hit's direction. Unlike the chunks, the
    // drops use no perpendicular vectors.
    const float speed = (200.0f + 150.0f * 0.5f) * 2.0f;
    EXPECT_NEAR(drop.f32(0, 0), normal.x * speed, 1e-3f);
    EXPECT_NEAR(drop.f32(0, 4), normal.y * speed, 1e-3f);
    EXPECT_NEAR(drop.f32(0, 8), normal.z * speed, 1e-3f);
    const auto thrown = calls_to(game::fn::drop_effect_create).at(0);
    // 0.25 x -3 - 5 = -5.75, so the drop is pulled downwards. The lifetime comes to 8, the alpha
    // to 107 and the size to 80 + 45 = 125.
    EXPECT_FLOAT_EQ(thrown.f32("acceleration"), 0.25f * -3.0f + -5.0f);
    EXPECT_EQ(thrown.words({"lifetime", "alpha"}), (std::vector<uint32_t>{5 + 3, 100 + 7}));
    EXPECT_FLOAT_EQ(thrown.f32("size"), 80.0f + 60.0f * 0.75f);

    // Sparks: yaw, pitch, length, lift, the two mirror draws (bit 7 first),
    // alpha, timer, size.
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.75f});
    // After two flash draws and the count come yaw 10, pitch 5, the mirrors 1 and 0, alpha 3 and
    // timer 4. The mirrors differ so that their order can be seen in the flag word.
    draws->script_u32({0, 0, 0, 10, 5, 1, 0, 3, 4});
    Captured spark(neighbours, game::fn::effect_from_template.address, 112);
    call(game::hit_effect_chunks, a, b, 0u, 0u, 0u, 1u, 7u, 2u);
    ASSERT_FALSE(spark.blocks.empty());
    EXPECT_EQ(spark.u32(0, 0x58), 0x0080D207u | 0x80u) << "the first mirror draw is bit 7";
    EXPECT_EQ(spark.u8(0, 0x1B), 190u + 3u);
    EXPECT_EQ(spark.s16(0, 0x0A), 44 + 4);
    EXPECT_FLOAT_EQ(spark.f32(0, 0x28), 77.0f + 122.0f * 0.75f);
    // (117 x 0.25 - 197) x 2 = (29.25 - 197) x 2 = -335.5. The factor applies to the whole sum and
    // not just to the drawn part.
    EXPECT_FLOAT_EQ(spark.f32(0, 0x54), (117.0f * 0.25f - 197.0f) * 2.0f);
    const Vec3 v{spark.f32(0, 0x48), spark.f32(0, 0x4C), spark.f32(0, 0x50)};
    // Yaw and pitch turn the velocity without changing its length, so the length draw can be
    // checked alone: 2 + 7 x 0.5 = 5.5.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f + 7.0f * 0.5f, 1e-2f);

    // The templated spark draws its mirrors the other way round: bit 6 first.
    spark.blocks.clear();
    draws->script_u32({1, 0});
    call(game::effect_template_random, a, b, float_bits(-3.0f), float_bits(0.25f), 200u, 40u, float_bits(50.0f), 0u, 0u,
         7u, 2u);
    ASSERT_EQ(spark.blocks.size(), 1u);
    // A first draw of 1 sets bit 6 here, where in the hit's own sparks it set bit 7. Bit 0 is set
    // because the lifetime of 40 is not -1.
    EXPECT_EQ(spark.u32(0, 0x58), 0x0080C206u | 0x40u | 1u);
}

// The swept drop: its start, velocity and drawn settings come from the
// settings routine; the drop is lit, wobbles, has no floor contact and
// takes the source's tag and group.
TEST_F(ImpactEffects, AJitterDropFallsWithTheSweptSettings) {
    const vaddr a = vec(0, {1, 2, 3}), b = vec(1, {4, 5, 6}), va = vec(2, {7, 8, 9}), vb = vec(3, {10, 11, 12});
    const vaddr source = scratch + 0x200;
    // Clears the source object so that the tag 0x31 and group 3 written next are the only non-zero
    // bytes a drop could pick up from it.
    for (uint32_t i = 0; i < 0x80; i += 4) write_u32(source + i, 0);
    write_u8(source + 0x0C, 0x31);
    write_u8(source + 0x01, 3);
    // Stands in for the settings routine and fills its output arguments with values that all
    // differ. Widths matter: the lifetime is a halfword and the alpha a single byte, so a caller
    // that reserved or read another width would get a wrong number.
    neighbours.fake(game::fn::swept_burst_settings, [](uint8_t* r, recomp_context* c) {
        const auto out = [&](unsigned n) { return game::arg_word(r, c, n); };
        game::write_vec3(r, out(6), {21, 22, 23});
        game::write_vec3(r, out(8), {-4, 5, -6});
        game::write_f32(r, out(9), -7.5f);
        game::write_u16(r, out(10), static_cast<uint16_t>(-99));
        game::write_u8(r, out(11), 200);
        game::write_f32(r, out(12), 50.5f);
    });
    std::vector<Vec3> handed;
    // Start and velocity are pointers in the first two argument registers. They are read during
    // the call because they may point into the burst's own temporary storage.
    neighbours.fake(game::fn::drop_effect_create, [&](uint8_t* r, recomp_context* c) {
        handed = {game::read_vec3(r, U32(c->r4)), game::read_vec3(r, U32(c->r5))};
        c->r2 = 0;
    });
    call(game::hit_jitter_burst, a, b, va, vb, float_bits(0.5f), source);
    const auto settings = calls_to(game::fn::swept_burst_settings).at(0);
    EXPECT_EQ((std::vector<vaddr>{settings.address("a"), settings.address("b"), settings.address("velocity_a"),
                                  settings.address("velocity_b"), settings.address("object")}),
              (std::vector<vaddr>{a, b, va, vb, source}));
    EXPECT_EQ(settings.f32("time"), 0.5f);
    const auto drop = calls_to(game::fn::drop_effect_create).at(0);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].y, 22.0f) << "from the swept start";
    EXPECT_EQ(handed[1].x, -4.0f);
    EXPECT_EQ(handed[1].z, -6.0f);
    EXPECT_EQ(drop.f32("acceleration"), -7.5f);
    // The lifetime goes through as a signed halfword. The cast drops the upper half of the
    // argument word, so the check holds however the word was extended.
    EXPECT_EQ(static_cast<int16_t>(drop.u32("lifetime")), -99);
    EXPECT_EQ(drop.f32("size"), 50.5f);
    EXPECT_EQ(drop.words({"kind", "alpha", "callback", "lit", "wobble", "bounce", "tag", "group"}),
              (std::vector<uint32_t>{1, 200, 0, 1, 1, 0, 0x31, 3}));
    EXPECT_EQ((std::vector<float>{drop.f32("splat_scale"), drop.f32("splash_scale")}), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(drop.address("contact"), 0u);
}

TEST_F(ImpactEffects, TemplatedSparksAndTheirBurst) {
    Captured spark(neighbours, game::fn::effect_from_template.address, 112);
    // A non-zero result makes the creator succeed, so the routine goes on to write into the new
    // effect. The address must be usable memory, as the test reads 0xA8 and 0xB0 from it.
    spark.result = 0x80590000;
    const vaddr p = vec(0, {1, 2, 3}), v = vec(1, {4, 5, 6}), floor = scratch + 0x300;
    // A lifetime of -1 is a special case: the timer becomes 300 and flag bit 0 is clear. Any
    // ordinary value such as 40 is used as it is, with bit 0 set.
    for (int16_t lifetime : {int16_t{-1}, int16_t{40}}) {
        SCOPED_TRACE(lifetime);
        spark.blocks.clear();
        // The lifetime goes through uint16_t first, so -1 arrives as 0x0000FFFF. The routine has
        // to look at the low halfword as signed to recognise it.
        const uint32_t e = U32(call(game::effect_template_random, p, v, float_bits(-3.0f), float_bits(0.25f), 200u,
                                    static_cast<uint32_t>(static_cast<uint16_t>(lifetime)), float_bits(50.0f), 1u, floor,
                                    7u, 2u));
        EXPECT_EQ(e, 0x80590000u);
        EXPECT_EQ(spark.s16(0, 0x0A), lifetime == -1 ? 300 : 40);
        EXPECT_EQ(spark.u32(0, 0x58) & 1u, lifetime == -1 ? 0u : 1u);
        EXPECT_EQ(spark.u8(0, 0x62), 29u);
        EXPECT_EQ(spark.f32(0, 0x48 + 4), 5.0f);
        // These two are written to the effect after it was created, not handed over in the
        // template: the fourth argument at 0xA8 and the flag at 0xB0.
        EXPECT_EQ(read_f32(0x80590000 + 0xA8), 0.25f);
        EXPECT_EQ(read_u8(0x80590000 + 0xB0), 1u);
        EXPECT_EQ(calls_to(game::fn::effect_from_template)[0].address("contact"), floor);
        EXPECT_EQ(calls_to(game::fn::effect_from_template)[0].words({"kind", "payload", "tag", "group"}),
                  (std::vector<uint32_t>{1, 16, 7, 2}));
    }
    Captured ranges(neighbours, game::fn::effect_spray_ranges.address, 60);
    // The burst hands on a block of ranges instead of making sparks itself. Position and floor are
    // stored in it as addresses, so both must stay valid while the spray routine runs.
    call(game::debris_spark_burst, p, floor, 7u, 2u);
    ASSERT_EQ(ranges.blocks.size(), 1u);
    EXPECT_EQ(ranges.s16(0, 0), 10);
    EXPECT_EQ(ranges.s16(0, 2), 4);
    EXPECT_EQ(ranges.u32(0, 4), p);
    EXPECT_EQ(ranges.s16(0, 0x0A), -24);
    EXPECT_EQ(ranges.f32(0, 0x34), 1.0f) << "the flag is always set";
    EXPECT_EQ(ranges.u32(0, 0x38), floor);
    // The type filter.
    for (auto [type, ok] : {std::pair<uint8_t, uint32_t>{90, 0}, {116, 0}, {122, 0}, {91, 1}, {0, 1}}) {
        const vaddr c = target(6, {}, type);
        EXPECT_EQ(U32(call(game::char_type_not_90_116_122, c, 0u, 0u)), ok) << int{type};
    }
}

} // namespace
