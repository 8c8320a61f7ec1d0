// A bot's aim and fire step over a planted shooter (slot 0 at the origin)
// and target (slot 1, 500 ahead along x). The angle of a delta is faked with
// a plain atan2 so that yaw errors can be planted in whole degrees; the
// wrap routines are the game's own.
#include <cmath>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"
#include "support/game_fixture.h"
#include "game/characters/character_services.h"
#include "game/characters/turning.h"
#include "game/hud/trig.h"
#include "game/behaviours/block2/spray_stream.h"

namespace bot_aim_test {

using game::vaddr;
namespace bb = game::bot_board;
namespace bd = game::board;

constexpr vaddr board = 0x80300000, ps = 0x80400000, cam = 0x80410000, pad = 0x80420000, view = 0x80430000;

constexpr vaddr frame_ticks = 0x800BE9E4, viewports = 0x800BE628;

vaddr rec(uint32_t slot) { return game::character_of_slot(slot); }

struct Delta {
    float a, b;
};

class BotAim : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake(game::fn::char_by_placement_index, [](uint8_t*, recomp_context* c) {
            const uint32_t i = U32(c->r4);
            c->r2 = i < 26 ? game::character_of_slot(i) : 0;
        });
        // Degrees anticlockwise from +a towards +b, as a 16-bit turn.
        neighbours.fake(game::fn::yaw16_from_delta, [this](uint8_t*, recomp_context* c) {
            deltas.push_back({c->f12.fl, c->f14.fl});
            double t = std::atan2(static_cast<double>(c->f14.fl), static_cast<double>(c->f12.fl)) / (2 * M_PI);
            if (t < 0) t += 1.0;
            c->r2 = static_cast<uint32_t>(std::lround(t * 65536.0)) & 0xFFFF;
        });
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::msg_send_type2_code68);
        for (uint32_t o = 0; o < bd::size; o += 4) write_u32(board + o, 0);
        write_u32(bb::current, board);
        for (uint32_t s = 0; s < 2; s++) {
            for (uint32_t o = 0; o < game::character_record::size; o += 4) write_u32(rec(s) + o, 0);
        }
        for (uint32_t o = 0; o < 0x200; o += 4) write_u32(ps + o, 0);
        write_u32(rec(0) + 0x31C, ps);
        write_f32(rec(1) + 0x14, 500.0f);
        write_f32(rec(1) + 0x2C, 500.0f);  // standing still
        write_f32(ps + 0x140, 40.0f);      // eye level with the aim height: no pitch
        write_f32(board + bd::aim_rate, 1.0f);
        write_f32(board + bd::tick_scale, 1.0f);
        write_u32(frame_ticks, 1);
        write_u8(bb::bot_level, 0);
    }

    void hold(uint8_t kind, float yaw) {
        write_u8(ps + 0x78, kind);
        write_f32(ps + 0x16C, yaw);
    }
    int32_t step(uint32_t fire = 0, uint32_t head = 0, int32_t side = 0, int32_t up = 0, uint32_t target = 1) {
        deltas.clear();
        return static_cast<int32_t>(call(game::bot_aim_fire, 0u, target, fire, head, static_cast<uint32_t>(side),
                                         static_cast<uint32_t>(up)));
    }
    int8_t s8(vaddr at) { return static_cast<int8_t>(read_u8(at)); }
    float aim(uint32_t axis) { return read_f32(board + bd::aim_point + 0x40 * axis); }

    std::vector<Delta> deltas;  // every angle asked for: the yaw first, then the pitch
};

TEST_F(BotAim, TheYawErrorBecomesAStickDeflectionOrLookAngles) {
    struct Case {
        uint8_t kind;
        float yaw;  // current look yaw; the target lies at 0
        int32_t away;
        int8_t stick_x;
        float yaw_after, steadiness;
    } cases[] = {
        {21, 5.0f, 0, 40, 5.0f, -5.0f},      // 1.5 x 40 - 20 = 40 over -80
        {20, 5.0f, 0, 0, 0.0f, -5.0f},       // looks straight at the target yaw
        {21, 1.0f, 0, 8, 1.0f, -10.0f},      // 12 < 20: the full -80
        {21, 30.0f, 0, 90, 30.0f, 4.375f},    // 240 clamped to 90; towards 35
        {21, 50.0f, 1, 90, 50.0f, 4.375f},
        {21, 310.0f, 1, -90, 310.0f, 4.375f}, // -50
        {20, 350.0f, 0, 0, 0.0f, 2.5f},       // -10 turns back through 0
    };
    for (const Case& c : cases) {
        write_f32(ps + 0x90, 0.0f);
        write_u8(ps + 0x85, 0x55);
        hold(c.kind, c.yaw);
        EXPECT_EQ(step(), c.away) << c.yaw;
        EXPECT_EQ(s8(ps + 0x85), c.stick_x) << c.yaw;
        EXPECT_EQ(s8(ps + 0x86), 0) << c.yaw;
        EXPECT_NEAR(read_f32(ps + 0x16C), c.yaw_after, 1e-3) << c.yaw;
        EXPECT_NEAR(read_f32(ps + 0x90), c.steadiness, 1e-3) << c.yaw;
        EXPECT_EQ(read_u16(ps + 0x8A) & 0x10, 0x10);
        EXPECT_EQ(read_u8(ps + 0x8E), 1);
    }
    EXPECT_EQ(read_u32(ps + 0x174), read_u32(ps + 0x16C));  // the copies follow a direct aim
}

// The eye 100 above the aim point 500 away: the pitch error tilts the stick
// (its y the negated deflection) or sets the look pitch, and the stick's
// length sets the steadiness target.
TEST_F(BotAim, ThePitchErrorTiltsTheStickOrSetsTheLookPitch) {
    write_f32(ps + 0x140, 140.0f);
    const float pitch = static_cast<float>(std::lround(std::atan2(100.0, 500.0) / (2 * M_PI) * 65536.0)) * 360.0f / 65536.0f;
    struct Case {
        uint8_t kind;
        float look_pitch;
        int8_t stick_y;
        float steadiness;
    } cases[] = {
        {21, 0.0f, 30, -25.0f * 0.125f},  // 8 x -11.3 clamped to -30; 1.5 x |(40, -30)| - 20 = 55 over -80
        {21, 10.0f, 10, (-80.0f + 1.5f * std::sqrt(1600.0f + 8.0f * (pitch - 10.0f) * 8.0f * (pitch - 10.0f)) - 20.0f) * 0.125f},
        {20, 0.0f, 0, -25.0f * 0.125f},  // a direct aim takes the pitch at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.look_pitch);
        write_f32(ps + 0x90, 0.0f);
        write_f32(ps + 0x170, c.look_pitch);
        write_u32(ps + 0x178, 0);
        write_u8(ps + 0x86, 0x55);
        hold(c.kind, 5.0f);
        step();
        ASSERT_EQ(deltas.size(), 2u);
        EXPECT_FLOAT_EQ(deltas[1].a, 500.0f);
        EXPECT_FLOAT_EQ(deltas[1].b, 100.0f) << "eye height less the aim point's";
        EXPECT_EQ(s8(ps + 0x86), c.stick_y);
        EXPECT_NEAR(read_f32(ps + 0x90), c.steadiness, 1e-3);
        const bool direct = c.kind == 20;
        EXPECT_FLOAT_EQ(read_f32(ps + 0x170), direct ? pitch : c.look_pitch);
        EXPECT_EQ(read_u32(ps + 0x178), direct ? read_u32(ps + 0x170) : 0u);
    }
}

TEST_F(BotAim, WobbleShiftsTheAimSidewaysAndCloseUpNeverLowersIt) {
    // The target at distance d along (0.8, 0.6) in (x, z): a sideways shift s
    // turns the line to (0.8d - 0.6s, 0.6d + 0.8s).
    struct Case {
        uint8_t kind;
        float distance;
        int32_t side, up;
        float shift, aim_y;  // sideways shift; aim height
    } cases[] = {
        {20, 500.0f, 50, 0, 50.0f, 40.0f},
        {9, 500.0f, -50, 0, -62.5f, 40.0f},   // kind 9 shifts a quarter more
        {20, 500.0f, 0, 20, 0.0f, 20.0f},     // far enough: lowered by the wobble
        {20, 80.0f, 0, 20, 50.0f, 40.0f},     // close: shifted 50 instead
        {20, 80.0f, -30, 20, -30.0f, 40.0f},
    };
    for (const Case& c : cases) {
        const float x = 0.8f * c.distance, z = 0.6f * c.distance;
        write_f32(rec(1) + 0x14, x);
        write_f32(rec(1) + 0x2C, x);
        write_f32(rec(1) + 0x1C, z);
        write_f32(rec(1) + 0x34, z);
        write_f32(board + bd::aim_point + 0x40, 40.0f);
        hold(c.kind, 0.0f);
        step(0, 0, c.side, c.up);
        ASSERT_EQ(deltas.size(), 2u);
        EXPECT_NEAR(deltas[0].a, x - 0.6f * c.shift, 1e-3) << c.side;
        EXPECT_NEAR(deltas[0].b, -(z + 0.8f * c.shift), 1e-3) << c.side;
        EXPECT_FLOAT_EQ(aim(1), c.aim_y) << c.up;
    }
}

TEST_F(BotAim, ProjectilesAreLedOnlyInTheHarderMatches) {
    // The target 560 away in three dimensions (160, 240, 480), 506 across;
    // moved (10, 5) in x and z since the last frame; last pass 2 ticks long.
    write_f32(0x8009DA70, 0.01f);  // kind 20: 560 x 0.01 / 2 = 2.8 ticks ahead
    write_f32(rec(1) + 0x14, 160.0f);
    write_f32(rec(1) + 0x18, 240.0f);
    write_f32(rec(1) + 0x1C, 480.0f);
    write_f32(rec(1) + 0x2C, 150.0f);
    write_f32(rec(1) + 0x34, 475.0f);
    write_f32(board + bd::tick_scale, 2.0f);
    struct Case {
        int8_t level;
        int16_t script;
        uint8_t kind;
        float aim_x, aim_z;
    } cases[] = {{2, 0xB7, 20, 160.0f, 480.0f}, {3, 0xB7, 20, 188.0f, 494.0f}, {2, 0xB9, 20, 188.0f, 494.0f},
                 {3, 0xB7, 21, 160.0f, 480.0f}};
    for (const Case& c : cases) {
        write_f32(board + bd::aim_point, 0.0f);
        write_f32(board + bd::aim_point + 0x80, 0.0f);
        write_u8(bb::bot_level, static_cast<uint8_t>(c.level));
        write_u16(board + bd::script_id, static_cast<uint16_t>(c.script));
        hold(c.kind, 0.0f);
        step();
        EXPECT_NEAR(aim(0), c.aim_x, 1e-3) << int{c.level} << " " << int{c.kind};
        EXPECT_NEAR(aim(2), c.aim_z, 1e-3) << int{c.level} << " " << int{c.kind};
    }
    // A low aim rate trails the goal.
    write_u8(bb::bot_level, 0);
    write_f32(board + bd::aim_point, 0.0f);
    write_f32(board + bd::aim_rate, 0.125f);
    write_u32(frame_ticks, 2);
    step();
    EXPECT_FLOAT_EQ(aim(0), 40.0f);
}

// A class-31 target is aimed at 80 above its position and never at its
// head; a kind the table does not list leads nothing.
TEST_F(BotAim, AHighTargetIsAimedAboveItsPositionNeverAtItsHead) {
    write_u16(rec(1) + 0x1A4, 300);  // the head point, away from the body
    write_u16(rec(1) + 0x1A6, 33);
    write_u16(rec(1) + 0x1A8, 77);
    write_f32(0x8009DA70, 0.01f);
    write_f32(rec(1) + 0x2C, 490.0f);  // moving: a leading kind would aim ahead
    write_u8(bb::bot_level, 3);
    struct Case {
        uint32_t target_class;
        uint8_t kind;
        float goal_x, goal_z, aim_y;
    } cases[] = {
        {0, 20, 300.0f, 77.0f, 33.0f},    // at the head point, led from there
        {31, 20, 550.0f, 0.0f, 80.0f},    // class 31: the body, 80 up
        {0, 99, 300.0f, 77.0f, 33.0f},    // an unlisted kind: no lead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target_class << " " << int{c.kind});
        write_u32(rec(1), c.target_class);
        write_f32(board + bd::aim_point, 0.0f);
        write_f32(board + bd::aim_point + 0x80, 0.0f);
        write_f32(board + bd::aim_point + 0x40, 0.0f);
        hold(c.kind, 0.0f);
        step(0, 1);
        const float lead = c.kind == 20 && c.target_class == 0 ? 50.0f : 0.0f;
        EXPECT_FLOAT_EQ(aim(0), c.goal_x + lead);
        EXPECT_FLOAT_EQ(aim(2), c.goal_z);
        EXPECT_FLOAT_EQ(aim(1), c.aim_y);
    }
}

// An aim point on the shooter itself turns nowhere sideways: its distance
// counts as 1 and the wobble is not applied.
TEST_F(BotAim, AnAimPointOnTheShooterTakesNoSidewaysShift) {
    write_f32(rec(1) + 0x14, 0.0f);
    write_f32(rec(1) + 0x2C, 0.0f);
    hold(20, 0.0f);
    step(0, 0, 50, 20);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_FLOAT_EQ(deltas[0].a, 0.0f);
    EXPECT_FLOAT_EQ(deltas[0].b, 0.0f);
    EXPECT_FLOAT_EQ(deltas[1].a, 1.0f) << "the pitch over a distance of 1";
}

TEST_F(BotAim, TheFireButtonFollowsTheWeaponKind) {
    write_u8(0x800872D8, 5);  // kind 9 holds while the fire timer is at most 5
    struct Case {
        uint8_t kind;
        uint32_t fire;
        int32_t fire_timer;
        uint16_t held, pressed;
        uint8_t press_count;
    } cases[] = {
        {24, 0, 0, 0x2010, 0x1234, 0}, {24, 1, 0, 0x0010, 0, 0},        // charge and release
        {20, 1, 0, 0x0011, 0x2000, 1}, {20, 0, 0, 0x0011, 0x1234, 0},   // press
        {9, 0, 3, 0x2010, 0x1234, 0},  {9, 0, 6, 0x0010, 0x1234, 0},  {9, 1, -1, 0x0011, 0x1234, 0},
        {56, 1, 0, 0x2010, 0x1234, 0}, {56, 0, 0, 0x0010, 0x1234, 0},
        {21, 0, 0, 0x2010, 0x1234, 0},
    };
    for (const Case& c : cases) {
        write_u16(ps + 0x8A, 0x0001);
        write_u16(ps + 0x8C, 0x1234);
        write_u8(ps + 0x8F, 0);
        write_u32(board + bd::fire_timer, static_cast<uint32_t>(c.fire_timer));
        hold(c.kind, 0.0f);
        step(c.fire);
        EXPECT_EQ(read_u16(ps + 0x8A), c.held) << int{c.kind} << " " << c.fire << " " << c.fire_timer;
        EXPECT_EQ(read_u16(ps + 0x8C), c.pressed) << int{c.kind} << " " << c.fire;
        EXPECT_EQ(read_u8(ps + 0x8F), c.press_count) << int{c.kind} << " " << c.fire;
    }
}

TEST_F(BotAim, AViewedCharacterSteersThroughItsControllerPad) {
    write_u32(rec(0) + 0x318, cam);
    for (uint32_t o = 0; o < 0x370; o += 4) write_u32(cam + o, 0);
    write_u32(cam + 0x36C, pad);
    write_u32(pad, 0);
    write_u32(viewports, view);
    write_f32(view + 0x6C, 4.0f);
    write_f32(view + 0x70, 3.0f);
    hold(27, 5.0f);
    write_u32(board + bd::sight_mask, 1u << 17);  // clear line to slot 1
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(s8(pad + 2), 40);
    EXPECT_EQ(s8(ps + 0x85), 0);
    EXPECT_EQ(read_u16(pad), 0x0010);
    EXPECT_FLOAT_EQ(read_f32(cam + 0x1A4), -5.0f);
    EXPECT_FLOAT_EQ(read_f32(cam + 0x1A8), -3.75f);
    EXPECT_EQ(read_u16(ps + 0x8A), 0x0010);  // not steady enough to fire
    EXPECT_FLOAT_EQ(read_f32(ps + 0x90), 0.0f);

    hold(27, 0.0f);
    write_f32(cam + 0x1A4, -80.0f);
    step();
    EXPECT_EQ(read_u16(ps + 0x8A), 0x2010);  // steady and linked: fires
    write_u16(ps + 0x8A, 0);
    write_u32(board + bd::sight_mask, 0);
    step();
    EXPECT_EQ(read_u16(ps + 0x8A), 0x0010);

    // Kinds 9, 21 and 56 never touch the pad's stick.
    write_u8(pad + 2, 0);
    hold(21, 5.0f);
    step();
    EXPECT_EQ(s8(pad + 2), 0);
    EXPECT_EQ(s8(ps + 0x85), 40);
}

TEST_F(BotAim, AThrowTurnsTheBodyAndSendsItsStrength) {
    write_f32(0x8009DA84, 2.0f);  // scale
    write_f32(0x8009DA88, 1.0f);  // base
    write_f32(0x8009DA7C, 0.25f);  // phase per tick
    write_f32(0x8009DA80, 0.1f);   // wobble
    write_u32(0x800BE9AC, 70);     // the tick count's low 6 bits: 6
    write_u8(ps + 0x78, 3);
    write_u16(rec(0) + 0x76, 0x4000);
    write_f32(rec(0) + 0x40, 95.0f);  // body yaw 5 degrees off the target
    write_f32(board + bd::aim_rate, 0.0f);  // a throw aims at once whatever the rate
    EXPECT_EQ(step(1, 1, 50, 50), 0);
    EXPECT_FLOAT_EQ(aim(0), 500.0f);
    EXPECT_FLOAT_EQ(aim(1), 40.0f);            // no wobble, no head
    EXPECT_FLOAT_EQ(deltas[0].b, 0.0f);
    EXPECT_EQ(read_u16(rec(0) + 0x76), 0x4000 - 640);
    EXPECT_EQ(read_u16(rec(0) + 0x7A), 0x4000 - 640);
    EXPECT_FLOAT_EQ(read_f32(rec(0) + 0x40), static_cast<float>(0x8000 - 640) * 360.0f / 65536.0f);
    EXPECT_FLOAT_EQ(read_f32(ps + 0x90), 4.375f);  // towards 35
    const auto sent = neighbours.calls_to(game::fn::msg_send_type2_code68);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address("character"), rec(0));
    EXPECT_FLOAT_EQ(sent[0].f32("speed"), ((500.0f - 136.0f) / 664.0f + std::sin(6.0f * 0.25f) * 0.1f) * 2.0f + 1.0f);
}

TEST_F(BotAim, NoTargetOrAMissingOneChangesNothing) {
    hold(20, 5.0f);
    EXPECT_EQ(step(1, 0, 0, 0, 0xFFFFFFFF), 0);
    EXPECT_EQ(step(1, 0, 0, 0, 30), 1);
    EXPECT_FLOAT_EQ(read_f32(ps + 0x16C), 5.0f);
    EXPECT_EQ(read_u16(ps + 0x8A), 0);
    EXPECT_TRUE(deltas.empty());
}

} // namespace bot_aim_test
