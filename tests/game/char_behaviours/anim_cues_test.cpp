/*
 * Runs the animation cue routines on a planted character and checks the calls they make to
 * neighbouring routines, together with the record fields they change. Recording fakes take the
 * place of the animation start, the fade, the expression and the player's death, so a cue's effect
 * shows up as a list of arguments. The cues take no character argument; they find the character,
 * and where needed the command word, in cells of game memory that the tests fill first. Recorded
 * calls pile up within a test, so rounds that compare complete lists clear them in between.
 */
#include "behaviour_fixture.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/characters/expressions.h"
#include "game/characters/player_life.h"
#include "game/characters/visibility.h"
#include "game/frame.h"
#include "game/player/player_state.h"

namespace anim_cues_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;
namespace ac = game::anim_cues;

// Builds on the slot fixture: character() plants a type 30 record in slot 2 and also writes the
// current_character cell, which is how the argument-free cues come to work on c.
class AnimationCues : public Behaviours {
protected:
    void SetUp() override {
        Behaviours::SetUp();
        c = character(2, 30);
        neighbours.fake(game::fn::char_set_animation);
        neighbours.fake(game::fn::char_fade);
        neighbours.fake(game::fn::char_set_expression);
        neighbours.fake(game::fn::func_1507CD64);
    }

    // char_set_animation's arguments: (index, speed, blend, start, loop-back, once).
    struct Start {
        uint32_t index;
        float speed, blend, start, loop;
        uint32_t once;
        bool operator==(const Start&) const = default;
    };
    // Reads the recorded starts back by argument name and checks on the way that each was made for
    // c, so comparing the lists covers the character too.
    std::vector<Start> starts() const {
        std::vector<Start> out;
        for (const test::DeclaredCall& k : neighbours.calls_to(game::fn::char_set_animation)) {
            EXPECT_EQ(k.address("character"), c);
            out.push_back({k.u32("id"), k.f32("rate"), k.f32("blend"), k.f32("start"), k.f32("loop"), k.u32("hold")});
        }
        return out;
    }

    vaddr c = 0;
};

struct FixedCase {
    game::RoutineOf<void(uint8_t)> at;
    uint32_t index;
    float speed, blend;
    uint8_t landing_flags, mark, stance;  // after the call, from 0x09, 0 and 7
};

TEST_F(AnimationCues, FixedAnimationsSetTheirBytesFirstThenStart) {
    const FixedCase cases[] = {
        {game::fn::current_char_anim_reset, 0x38, 1.0f, 5.0f, 0x05, 0, 7}, {game::fn::func_1506AFE0, 0x48, 1.0f, 5.0f, 0x09, 0, 7},
        {game::fn::func_1506B020, 0x39, 1.0f, 5.0f, 0x09, 1, 7}, {game::fn::func_1506B1E8, 0x3C, 1.0f, 3.0f, 0x09, 0, 7},
        {game::fn::func_1506B228, 0x54, 1.0f, 3.0f, 0x09, 0, 7}, {game::fn::func_1506B268, 0x0F, 1.0f, 6.0f, 0x09, 0, 0},
        {game::fn::func_1506B328, 0x3E, 1.0f, 5.0f, 0x09, 0, 7}, {game::fn::func_1506B860, 0xB5, 0.63f, 5.0f, 0x09, 0, 7},
        {game::fn::func_1506B88C, 0xB6, 1.0f, 4.0f, 0x09, 0, 7}, {game::fn::func_1506B8F4, 0xDE, 0.75f, 4.0f, 0x09, 0, 7},
        {game::fn::func_1506B91C, 0xBF, 1.0f, 4.0f, 0x09, 0, 7}, {game::fn::func_1506B944, 0xC5, 1.0f, 4.0f, 0x09, 0, 0},
        {game::fn::func_1506B984, 0xAF, 1.0f, 4.0f, 0x09, 0, 7},
    };
    for (const FixedCase& k : cases) {
        // The bytes are set again for each row because rows change them. The reset turns 0x09 into
        // 0x05, dropping bit 3 and setting bit 2 while bit 0 stays; one row sets the mark and two
        // rows clear the stance.
        write_u8(c + cr::landing_flags, 0x09);
        write_u8(c + cr::mark_byte, 0);
        write_u8(c + cr::landing_stance, 7);
        write_u8(c + cr::landing_marker, 7);
        neighbours.clear_calls();
        k.at(rdram, &ctx, 0u);
        EXPECT_EQ(starts(), (std::vector<Start>{{k.index, k.speed, k.blend, 0, 0, 0}})) << std::hex << k.at.shape.address;
        EXPECT_EQ(read_u8(c + cr::landing_flags), k.landing_flags) << std::hex << k.at.shape.address;
        EXPECT_EQ(read_u8(c + cr::mark_byte), k.mark) << std::hex << k.at.shape.address;
        EXPECT_EQ(read_u8(c + cr::landing_stance), k.stance) << std::hex << k.at.shape.address;
        // The marker shares the stance's expected value: both start at 7, and the rows that clear
        // one clear the other.
        EXPECT_EQ(read_u8(c + cr::landing_marker), k.stance) << std::hex << k.at.shape.address;
    }
    // The reset sets the settled bit only when the settling bit was set.
    write_u8(c + cr::landing_flags, 0x01);
    call(game::current_char_anim_reset);
    EXPECT_EQ(read_u8(c + cr::landing_flags), 0x01);
}

TEST_F(AnimationCues, NextHurtSlowAndSplashAnimations) {
    // 0xFFFF + 1 wraps to 0 in 16 bits, hence index 0 below. The fake start leaves anim_id as it
    // was, so the second call counts from 0xFFFF again and differs from the first just in its last
    // argument.
    write_u16(c + cr::anim_id, 0xFFFF);
    write_f32(c + cr::anim_rate, 1.25f);
    call(game::current_char_next_animation);
    call(game::current_char_next_animation_once);
    write_u16(c + cr::anim_id, 0x41);
    call(game::current_char_anim_slow);
    EXPECT_EQ(starts(), (std::vector<Start>{{0, 1.25f, 3.0f, 0, 0, 0}, {0, 1.25f, 3.0f, 0, 0, 1}, {0x41, 0.01f, 0.0f, 0, 0, 0}}));

    // Hurt, with or without the two-handed weapon; at life 0 the player's death of kind 1 instead.
    const vaddr ps = data_at + 0x200;
    write_u32(c + cr::player_state, ps);
    write_u8(c + cr::life, 3);
    write_u8(ps + game::player_state::action_kind, 0x25);
    neighbours.clear_calls();
    call(game::current_char_hurt_or_die);
    write_u8(ps + game::player_state::action_kind, 0x24);
    call(game::current_char_hurt_or_die);
    EXPECT_EQ(starts(), (std::vector<Start>{{0x1AB, 1.5f, 3.0f, 0, 0, 0}, {0xF0, 1.5f, 3.0f, 0, 0, 0}}));
    neighbours.clear_calls();
    write_u8(c + cr::life, 0);
    call(game::current_char_hurt_or_die);
    EXPECT_TRUE(starts().empty());
    ASSERT_EQ(neighbours.calls_to(game::fn::func_1507CD64).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1507CD64)[0].address("character"), c);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_1507CD64)[0].u32("kind"), 1u);

    // The splash's speed grows with the height over the water's surface - 150.
    write_f32(ac::splash_rate_factor, 0.02f);
    write_f32(c + cr::water_y, 100.0f);
    neighbours.clear_calls();
    for (float y : {0.0f, -100.0f}) {
        write_f32(c + cr::pos[1], y);
        call(game::current_char_splash);
    }
    EXPECT_EQ(starts(), (std::vector<Start>{{0xD1, 2.0f, 4.0f, 0, 0, 0}, {0xD1, 1.0f, 4.0f, 0, 0, 0}}));
}

TEST_F(AnimationCues, FreezeHoldAndRestartTouchTheRunningAnimation) {
    const vaddr a = read_u32(c + cr::anim_state);
    // The rate exists twice, in the record and in the AnimState. Both start at 1.0 so that a
    // freeze that stops just one of them is noticed.
    write_f32(c + cr::anim_rate, 1.0f);
    write_f32(a + game::anim_state::rate, 1.0f);
    write_u16(a + game::anim_state::anim, 0x0123);
    call(game::current_char_freeze_fade);
    const auto fades = neighbours.calls_to(game::fn::char_fade);
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{fades[0].address("character"), fades[0].u32("command"), fades[0].u32("level"), fades[0].u32("speed"), fades[0].u32("view")}),
              (std::vector<uint32_t>{c, 2, 7, 8, 0}));
    EXPECT_EQ(read_f32(c + cr::anim_rate), 0.0f);
    EXPECT_EQ(read_f32(a + game::anim_state::rate), 0.0f);
    call(game::current_char_anim_hold_end);
    EXPECT_EQ(read_u16(a + game::anim_state::anim), 0x8123);
    write_u32(bf::current_command_word, 0x12345678);
    call(game::current_char_anim_restart_set);
    EXPECT_EQ(read_u8(c + cr::anim_restart), 0x78);
}

TEST_F(AnimationCues, AnAirborneLoopHoldsTheAnimationUntilTheCharacterComesDown) {
    constexpr uint8_t kind = 6;
    write_u32(bf::anim_event_handlers + 4 * kind, 0x1506EC50);
    // The event sits at frame 20. The low bits of its word, 0x0C, are frame 12, to which the loop
    // sends the animation back; 0x8000 adds the comparison with the player's height.
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{20.0f, kind, 0x0000800C}}));
    write_f32(ac::airborne_loop_height, 30.0f);
    write_f32(c + cr::floor_dist, 50.0f);
    write_f32(c + cr::pos[1], 100.0f);
    write_f32(game::character_of_slot(0) + cr::pos[1], 0.0f);  // the player, below
    auto pass = [&](float from, float to) {
        write_f32(c + cr::anim_frame, from);
        call(game::char_anim_events_run, c, game::float_bits(to), 0u);
        return ctx.f0.fl;
    };
    // Nothing is reset between the rounds except the frame, so the handler itself has to put the
    // event index back to 0, or the second round would run past the event.
    for (int loop = 0; loop < 3; loop++) {
        EXPECT_EQ(pass(12.0f, 21.0f), 12.0f) << loop;
        EXPECT_EQ(read_u8(c + cr::anim_event_next), 0) << loop;  // armed again
        EXPECT_EQ(read_u32(bf::anim_event_continue), 0u);
    }
    // With the player above the character, bit 15 lets the event pass.
    write_f32(game::character_of_slot(0) + cr::pos[1], 100.0f);
    EXPECT_EQ(pass(12.0f, 21.0f), 0.0f);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 1);
    // Without bit 15 only the height counts; landed, it passes.
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{20.0f, kind, 0x0000000C}}));
    write_u8(c + cr::anim_event_next, 0);
    EXPECT_EQ(pass(12.0f, 21.0f), 12.0f);
    write_f32(c + cr::floor_dist, 30.0f);
    EXPECT_EQ(pass(12.0f, 21.0f), 0.0f);
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 1);
}

struct ExpressionCase {
    const char* name;
    uint8_t base;
    float rate;
    uint32_t word;
    bool set;
    uint32_t e, m, t;
};

// The word holds the expression in bits 24-31, the priority in 16-23 and frames in the low half.
// Frames are divided by the rate: 100 / 2 = 50, and 7 / 2 is cut to 3. 0xFFFF goes through
// undivided. Rate 0 falls back to 0.5, so 100 becomes 200; 0x4000 / 0.25 is 65,536, whose low 16
// bits are 0.
TEST_F(AnimationCues, ExpressionsTurnFramesIntoTicksAtTheAnimationsRate) {
    write_f32(ac::expression_default_rate, 0.5f);
    const vaddr a = read_u32(c + cr::anim_state);
    const ExpressionCase cases[] = {
        {"rate 2", 0, 2.0f, 0x29030064, true, 0x29, 3, 50},
        {"truncated", 0, 2.0f, 0x29030007, true, 0x29, 3, 3},
        {"no limit", 0, 2.0f, 0x2C00FFFF, true, 0x2C, 0, 0xFFFF},
        {"rate 0: the default", 0, 0.0f, 0x01020064, true, 1, 2, 200},
        {"low 16 bits kept", 0, 0.25f, 0x01024000, true, 1, 2, 0},
        {"locked expression", 0x2A, 2.0f, 0x29030064, false, 0, 0, 0},
    };
    for (const ExpressionCase& k : cases) {
        write_u8(c + cr::base_expression, k.base);
        write_f32(a + game::anim_state::rate, k.rate);
        write_u32(bf::current_command_word, k.word);
        neighbours.clear_calls();
        call(game::current_char_expression);
        const auto sets = neighbours.calls_to(game::fn::char_set_expression);
        ASSERT_EQ(sets.size(), k.set ? 1u : 0u) << k.name;
        if (k.set) {
            EXPECT_EQ((std::vector<uint32_t>{sets[0].address("character"), sets[0].u32("expression"), sets[0].u32("priority"), sets[0].u32("time"), sets[0].u32("face_timer")}),
                      (std::vector<uint32_t>{c, k.e, k.m, k.t, 0})) << k.name;
        }
    }
}

TEST_F(AnimationCues, UnderWaterTheExpressionFollowsTheLife) {
    write_f32(ac::no_water_expression, -30000.0f);
    write_f32(read_u32(c + cr::anim_state) + game::anim_state::rate, 1.0f);
    // The eye's height of 40 is the boundary: water at 39 sets nothing, water at 40 does. Life 6
    // gives 0x2C and life 1 gives 0x29.
    write_u16(c + cr::eye_point[1], 40);
    struct {
        float water;
        uint8_t life;
        uint32_t expression;  // 0: none set
    } const cases[] = {{-30000.0f, 6, 0}, {39.0f, 6, 0}, {40.0f, 6, 0x2C}, {90.0f, 1, 0x29}};
    for (const auto& k : cases) {
        write_f32(c + cr::water_y, k.water);
        write_u8(c + cr::life, k.life);
        // The top bytes 0x77 and 0x55 must not survive: the cue writes its own expression and
        // priority 0 over them and keeps the low half, which at rate 1 is 16 ticks.
        write_u32(bf::current_command_word, 0x77550010);
        neighbours.clear_calls();
        call(game::current_char_expression_in_water);
        const auto sets = neighbours.calls_to(game::fn::char_set_expression);
        ASSERT_EQ(sets.size(), k.expression != 0 ? 1u : 0u) << k.water;
        if (k.expression != 0) {
            EXPECT_EQ(sets[0].u32("expression"), k.expression);
            EXPECT_EQ(sets[0].u32("priority"), 0u);
            EXPECT_EQ(sets[0].u32("time"), 0x10u);
            EXPECT_EQ(read_u32(bf::current_command_word), (k.expression << 24) | 0x10);
        }
    }
}

} // namespace anim_cues_test
