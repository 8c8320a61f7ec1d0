// The timed attach tests and the attach and animation traces.
#include "game/characters/character_life.h"
#include "photo_fixture.h"

namespace {

class PhotoTraces : public test::PhotoFixture {
protected:
    // Game frames at 60 a second until `seconds` of game time; each attach
    // or detach call is noted with the game time it came at.
    void run_until(double seconds) {
        while (fennik::vi_seconds() < seconds - 1e-9) {
            advance(1.0 / 60);
            frame();
        }
    }
    // Each call on the player is noted with its set and the game time; an
    // attach answers 0x80123456, a detach gives nothing.
    void note_wear_calls() {
        neighbours.fake(game::fn::char_attach, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall call = neighbours.last(game::fn::char_attach);
            EXPECT_EQ(call.address("character"), player);
            EXPECT_EQ(call.f32("speed"), 0.0f);
            wear_calls.push_back({game::fn::char_attach.address, call.u32("set"), fennik::vi_seconds()});
            c->r2 = game::reg_of(0x80123456);
        });
        neighbours.fake(game::fn::char_detach, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall call = neighbours.last(game::fn::char_detach);
            EXPECT_EQ(call.address("character"), player);
            wear_calls.push_back({game::fn::char_detach.address, call.u32("set"), fennik::vi_seconds()});
        });
    }
    struct WearCall {
        uint32_t routine, set;
        double time;
    };
    std::vector<WearCall> wear_calls;
};

TEST_F(PhotoTraces, TheSingleTestMountsAndRemovesAtItsTimes) {
    struct Case {
        const char* value;
        size_t calls;
        const char* log;
    };
    const Case cases[] = {
        {"12.5:35:20", 2, "[attach] test: mounted 35 on Fennik, returned 80123456\n[attach] test: step 2 for 35\n"},
        {"12.5:35", 1, "[attach] test: mounted 35 on Fennik, returned 80123456\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        start_camera_again();
        fennik::reset_attach_traces();
        wear_calls.clear();
        log.clear();
        note_wear_calls();
        set_variable("FENNIK_TEST_ATTACH", c.value);
        run_until(25.0);
        EXPECT_EQ(log, c.log);
        ASSERT_EQ(wear_calls.size(), c.calls);
        EXPECT_EQ(wear_calls[0].routine, game::fn::char_attach.address);
        EXPECT_EQ(wear_calls[0].set, 35u);
        EXPECT_NEAR(wear_calls[0].time, 12.5, 1e-9);
        if (c.calls == 2) {
            EXPECT_EQ(wear_calls[1].routine, game::fn::char_detach.address);
            EXPECT_EQ(wear_calls[1].set, 35u);
            EXPECT_NEAR(wear_calls[1].time, 20.0, 1e-9);
        }
    }
}

TEST_F(PhotoTraces, TheSweepWearsEachSetFor1Point6SecondsEveryTwoSeconds) {
    note_wear_calls();
    set_variable("FENNIK_TEST_ATTACH_SWEEP", "30:35,23,60");
    run_until(40.0);
    EXPECT_EQ(log, "[sweep] 35 on\n[sweep] 23 on\n[sweep] 60 on\n");
    const uint32_t on = game::fn::char_attach.address, off = game::fn::char_detach.address;
    const WearCall expected[] = {{on, 35, 30.0},  {off, 35, 31.6}, {on, 23, 32.0},
                                 {off, 23, 33.6}, {on, 60, 34.0},  {off, 60, 35.6}};
    ASSERT_EQ(wear_calls.size(), std::size(expected));
    for (size_t i = 0; i < wear_calls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wear_calls[i].routine, expected[i].routine);
        EXPECT_EQ(wear_calls[i].set, expected[i].set);
        EXPECT_NEAR(wear_calls[i].time, expected[i].time, 1.0 / 60 + 1e-9);
    }
}

TEST_F(PhotoTraces, EachDistinctAttachCallIsLoggedOnce) {
    const auto call = [&](int kind, uint32_t object, uint32_t id) {
        ctx.r4 = game::reg_of(object);
        ctx.r5 = id;
        ctx.r6 = 1;
        ctx.r7 = game::reg_of(0xFFFFFFFF);
        ::testing::internal::CaptureStdout();
        fennik::attach_trace(rdram, &ctx, kind);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(call(1, player, 35), "");
    set_variable("FENNIK_TRACE_ANIM", "");
    advance(1.5);
    EXPECT_EQ(call(1, player, 35), "[attach] f1 obj 800CC2D0 id 35 a2 00000001 a3 FFFFFFFF (1.5 s)\n");
    EXPECT_EQ(call(1, player, 35), "");
    EXPECT_EQ(call(2, player, 35), "[attach] f2 obj 800CC2D0 id 35 a2 00000001 a3 FFFFFFFF (1.5 s)\n");
    EXPECT_NE(call(1, player + record_size, 35), "");
    EXPECT_NE(call(1, player, 36), "");
    // Only the id's low 16 bits tell calls apart.
    EXPECT_EQ(call(1, player, 0x10000 + 35), "");
}

TEST_F(PhotoTraces, OnlyThePlayersAnimationsAreLogged) {
    const auto call = [&](uint32_t character) {
        ctx.r4 = game::reg_of(character);
        ctx.r5 = 0xAB;
        ctx.r31 = game::reg_of(0x8002A0F4);
        ::testing::internal::CaptureStdout();
        fennik::anim_trace(rdram, &ctx);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(call(player), "");
    set_variable("FENNIK_TRACE_ANIM", "1");
    EXPECT_EQ(call(player), "[anim] AB from 8002A0F4 (0.0 s)\n");
    EXPECT_EQ(call(player + record_size), "");
}

} // namespace
