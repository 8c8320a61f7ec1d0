// Ranged sprays over a recording templated-effect creator and the game's
// real maths: the piece's template and tail, the burst's draws and the
// values each piece gets along its line, both entry forms, and the piece's
// per-frame fade and damping.
#include <optional>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/characters/character_frame.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/type_effects/ranged_sprays.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace ranged_sprays_test {

using game::bits_float;
using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace et = game::effect_template;
namespace pt = game::spray_piece_tail;
namespace rd = game::ranged_spray_data;

// Drives the two ranged-spray entries and the per-frame piece hook against a fake templated-effect
// creator. The fake keeps a copy of each template it is handed and answers with a piece address,
// so a test reads the template of piece i through seen(i) and the values written after creation at
// pieces + object_offset. Random values are scripted where a test needs exact numbers and left to
// the helper otherwise; order() records the kind of each draw, U for a whole number and R for a
// unit float. The count in `made` ties template i to piece i.
class RangedSprayTest : public test::GameFixture {
protected:
    static constexpr vaddr origin = 0x80600000, line = 0x80600010, offset = 0x80600020, velocity = 0x80600030;
    static constexpr vaddr pieces = 0x80610000;     // the objects the creator hands out, 0xC0 apart
    static constexpr vaddr templates = 0x80620000;  // each template as the creator saw it

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        neighbours.fake(game::fn::effect_from_template_std, [this](uint8_t*, recomp_context* c) {
            // The bytes are copied during the call, so a test later sees what this piece was
            // created from even if the caller reuses its template memory for the next one.
            const vaddr seen = templates + et::size * made;
            for (uint32_t i = 0; i < et::size; i++)
                write_u8(seen + i, read_u8(neighbours.last(game::fn::effect_from_template_std).address("source") + i));
            // `made` is read before it is raised, which keeps piece i at pieces + 0xC0 × i in step
            // with the template at seen(i). A refused call answers 0 and still counts.
            c->r2 = refuse ? 0 : game::reg_of(pieces + 0xC0 * made);
            made++;
        });
        game::write_vec3(rdram, origin, {1.0f, 2.0f, 3.0f});
        game::write_vec3(rdram, line, {40.0f, 0.0f, -20.0f});
        // Four triples of red, green and blue. A colour draw of 2 picks 30, 31, 32, read back as
        // 0x1E1F20 followed by 255.
        const uint8_t colours[12] = {10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42};
        for (uint32_t i = 0; i < 12; i++) write_u8(rd::spray_colors + i, colours[i]);
        // Lies between the scripted trigger draws: 0.25 is below it and arms the trigger, 0.75 is
        // not.
        write_f32(rd::event_chance, 0.5f);
    }

    // ranged_spray_vector: size base 6, per t 4, spread 0, damping 0.9,
    // gravity -2 + 1 × r, life 30 + r % 11, alpha 100 + r % 51, fades 8 and 5.
    void vector_spray(uint32_t count, uint32_t fade = 8, uint32_t fade_out = 5, vaddr v = line) {
        // The last three arguments are the event index (0xFF is stored as -1), the tag and the
        // group. The tag is passed as 0x1AB to show that the creator receives its low byte, 0xAB.
        call(game::ranged_spray_vector, origin, v, float_bits(6.0f), float_bits(4.0f), count, float_bits(0.0f),
             float_bits(0.9f), float_bits(-2.0f), float_bits(1.0f), 30u, 10u, 100u, 50u, fade, fade_out, 0xFFu, 0x1ABu,
             3u);
    }
    vaddr seen(uint32_t i) { return templates + et::size * i; }

    uint32_t made = 0;
    bool refuse = false;
    std::optional<test::RandomDraws> draws;
};

// A count of 0 must leave the random sequence alone, not merely create nothing.
TEST_F(RangedSprayTest, NoPiecesNoDraws) {
    vector_spray(0);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(made, 0u);
}

TEST_F(RangedSprayTest, OnePieceFliesTheWholeLineWithTheDrawnValues) {
    // life, yaw, pitch, reach, colour, gravity, alpha, trigger; then the two mirror bits.
    draws->script_u32({14, 0, 0, 2, 77, 1, 0});
    // Whole and unit draws come from separate scripts. The first gives life 14, yaw 0, pitch 0,
    // colour 2, alpha 77 and mirror bits 1 and 0; the second gives reach 0, gravity 0.5 and
    // trigger 0.25.
    draws->script_unit({0.0f, 0.5f, 0.25f});
    vector_spray(1);
    ASSERT_EQ(made, 1u);
    EXPECT_EQ(draws->order(), "UUURURURUU");
    const vaddr t = seen(0);
    EXPECT_EQ(read_u32(t + et::geometry_set), 0x00200005u);
    EXPECT_EQ(read_u16(t + et::combiner), 0x5203);
    // 14 % 11 is 3, so the timer holds 30 + 3 + 5 = 38. The trailing 5 is the smaller of the fades
    // 8 and 5.
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + et::timer)), 30 + 14 % 11 + 5) << "life + the shorter fade";
    EXPECT_EQ(read_u32(t + 0x14), 0x1E1F20FFu) << "colour triple 2, then 255";
    EXPECT_EQ(read_u32(t + 0x18), 0xFFFFFF00u | (100 + 77 % 51));
    EXPECT_EQ(read_u32(t + 0x1C), 0xFF270008u) << "255, sprite 39, fade 8";
    EXPECT_EQ(read_u32(t + 0x20), (uint32_t{255 / 8} << 16) | 1);
    EXPECT_EQ(read_f32(t + et::resize_factor), 1.0f);
    EXPECT_EQ(read_f32(t + et::width), 6.0f);
    EXPECT_EQ(read_f32(t + et::height), 6.0f);
    EXPECT_EQ(game::read_vec3(rdram, t + et::position).z, 3.0f);
    const Vec3 v = game::read_vec3(rdram, t + et::velocity);
    // The first piece has t = 0 and keeps the full line as its velocity.
    EXPECT_EQ(v.x, 40.0f);
    EXPECT_EQ(v.z, -20.0f);
    EXPECT_EQ(read_f32(t + et::vertical_acceleration), -2.0f + 0.5f);
    EXPECT_EQ(read_u32(t + et::flags), 0x0080D207u | 0x40u) << "the first mirror bit alone";
    EXPECT_EQ(read_u32(t + 0x5C), 0u);
    EXPECT_EQ(read_u32(t + 0x60), 0x070211FFu);
    EXPECT_EQ(read_u32(t + 0x64), 0xFF020000u);

    const auto create = neighbours.calls_to(game::fn::effect_from_template_std).at(0);
    EXPECT_EQ(std::vector<uint32_t>({create.u32("kind"), create.u32("payload"), create.u32("tag"), create.u32("group")}),
              (std::vector<uint32_t>{1, 16, 0xAB, 3}));
    // The tail belongs to the object the creator returned, not to the template, so it is read at
    // the piece's own address.
    const vaddr tail = pieces + pt::object_offset;
    EXPECT_EQ(read_f32(tail + pt::damping), 0.9f);
    // Ticks and step of the fade share a word: 5 ticks and 255 / 5 = 51, which is 0x33.
    EXPECT_EQ(read_u32(tail + 4), 0x00050033u);
    EXPECT_EQ(read_u32(tail + 8), 0x00050033u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tail + pt::trigger_life)), 25) << "0.25 is under the chance";
    EXPECT_EQ(read_u16(tail + 0x0E), 0xFF00u) << "event -1, then 0";
}

// The offset leaves the origin by the two drawn angle bytes at a drawn
// share of the spread; a draw at or above the chance gives no trigger.
TEST_F(RangedSprayTest, TheOffsetTakesTheDrawnAnglesAndAMissedChanceNoTrigger) {
    // Yaw 0x140 and pitch 0x1E0 exceed a byte on purpose; they must act as 0x40 and 0xE0. The
    // reach draw of 0.5 on a spread of 10 gives the distance 5 used below.
    draws->script_u32({0, 0x140, 0x1E0, 0, 0});
    draws->script_unit({0.5f, 0.0f, 0.75f});
    call(game::ranged_spray_vector, origin, line, float_bits(6.0f), float_bits(4.0f), 1u, float_bits(10.0f),
         float_bits(0.9f), float_bits(-2.0f), float_bits(1.0f), 30u, 10u, 100u, 50u, 8u, 5u, 3u, 0x1ABu, 3u);
    ASSERT_EQ(made, 1u);
    game::StackFrame frame(rdram, &ctx, 16);
    // The expected offset comes from the same game routine with the same inputs, so the comparison
    // can be exact.
    call(game::dir_from_angles, 0x40u, 0xE0u, float_bits(5.0f), frame.at(0));
    const Vec3 want = game::read_vec3(rdram, frame.at(0)), got = game::read_vec3(rdram, seen(0) + et::draw_offset);
    EXPECT_EQ((std::vector<float>{got.x, got.y, got.z}), (std::vector<float>{want.x, want.y, want.z}))
        << "yaw & 0xFF, pitch & 0xFF, half the spread";
    const Vec3 at = game::read_vec3(rdram, seen(0) + et::position);
    EXPECT_EQ((std::vector<float>{at.x, at.y, at.z}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    const vaddr tail = pieces + pt::object_offset;
    EXPECT_EQ(static_cast<int16_t>(read_u16(tail + pt::trigger_life)), -1) << "0.75 is not under the chance";
    // The event index is stored even when the missed chance leaves the trigger at -1.
    EXPECT_EQ(read_u8(tail + pt::event_index.offset), 3u);
}

TEST_F(RangedSprayTest, PiecesAlongTheLineShrinkTheirSpeedAndGrow) {
    vector_spray(4);
    ASSERT_EQ(made, 4u);
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // t is i / count, so it stops at 0.75: the x speeds are 40, 30, 20, 10 and the widths 6,
        // 7, 8, 9.
        const float t = 0.25f * static_cast<float>(i);
        EXPECT_EQ(read_f32(seen(i) + et::velocity), 40.0f * (1.0f - t));
        EXPECT_EQ(read_f32(seen(i) + et::width), 6.0f + 4.0f * t);
        const int16_t life = static_cast<int16_t>(read_u16(seen(i) + et::timer));
        // Life is unscripted here: 30 to 40 from the draw plus the shorter fade of 5.
        EXPECT_GE(life, 35);
        EXPECT_LE(life, 45);
    }
}

TEST_F(RangedSprayTest, AnglesEntryAimsTheLineByYawAndPitch) {
    call(game::ranged_spray_angles, origin, 64u, 32u, float_bits(50.0f), float_bits(1.0f), float_bits(0.0f), 2u,
         float_bits(0.0f), float_bits(1.0f), float_bits(0.0f), float_bits(0.0f), 10u, 0u, 200u, 0u, 4u, 4u, 2u, 0xFFu,
         0u);
    ASSERT_EQ(made, 2u);
    game::StackFrame frame(rdram, &ctx, 16);
    for (uint32_t i = 0; i < 2; i++) {
        // Two pieces give t = 0 and 0.5, hence lengths 50 and 25 along the same direction.
        call(game::dir_from_angles, 64u, 32u, float_bits(50.0f * (1.0f - 0.5f * static_cast<float>(i))), frame.at(0));
        const Vec3 want = game::read_vec3(rdram, frame.at(0)), got = game::read_vec3(rdram, seen(i) + et::velocity);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        EXPECT_EQ(read_u8(seen(i) + et::colour_b_alpha), 200);
    }
}

TEST_F(RangedSprayTest, FadesBelowOneAndMissingInputsAreHeld) {
    // Fade 0 and fade 0xFFFF, which is -1 as a signed half-word, are both raised to 1. That keeps
    // 255 / fade defined and makes the step 255.
    vector_spray(1, 0, 0xFFFF, 0);
    ASSERT_EQ(made, 1u);
    EXPECT_EQ(read_u16(seen(0) + et::fade_start), 1);
    EXPECT_EQ(read_u16(seen(0) + et::fade_rate), 255);
    EXPECT_EQ(read_u16(pieces + pt::object_offset + pt::fade_out_ticks), 1);
    EXPECT_EQ(read_u16(pieces + pt::object_offset + pt::fade_out_step), 255);
    EXPECT_EQ(read_f32(seen(0) + et::velocity), 0.0f) << "no line vector: no speed";

    // A refused piece: the burst goes on with the next.
    refuse = true;
    made = 0;
    draws->clear();
    vector_spray(2);
    EXPECT_EQ(made, 2u);
    // Ten draws for each of the two refused pieces: refusal does not shorten the random sequence.
    EXPECT_EQ(draws->order().size(), 20u);
}

TEST_F(RangedSprayTest, PieceHookFadesTheSecondByteAndDamps) {
    // The template fields sit 0x10 into a created piece, which is why t is offset from it.
    const vaddr piece = pieces, t = piece + 0x10, tail = piece + pt::object_offset;
    write_u16(t + et::timer, 3);
    write_u8(t + et::intensity, 255);
    write_u16(tail + pt::fade_out_ticks, 5);
    write_u16(tail + pt::fade_out_step, 51);
    write_f32(tail + pt::damping, 0.5f);
    game::write_vec3(rdram, t + et::velocity, {8.0f, 0.0f, 0.0f});
    write_u32(game::character_frame::frame_ticks, 2);
    EXPECT_EQ(call(game::spray_piece_hook, piece, origin), 1u);
    // With 3 ticks left of a 5-tick fade the byte becomes 3 × 51 = 153.
    EXPECT_EQ(read_u8(t + et::intensity), 153);
    // Damping applies once per tick: 8 × 0.5 × 0.5 = 2 for two ticks.
    EXPECT_EQ(read_f32(t + et::velocity), 2.0f);
    write_u16(t + et::timer, 5);
    write_u8(t + et::intensity, 255);
    call(game::spray_piece_hook, piece, origin);
    EXPECT_EQ(read_u8(t + et::intensity), 255);
}

} // namespace ranged_sprays_test
