// Drifting puffs and sphere pieces: the emitters' spawn budget, their
// draws, the templates and envelopes they hand the class-5 creator (faked
// to record them), the starters on the real handler objects, and the
// envelope hooks on synthetic pieces.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/sprite_puffs.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/random_draws.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/modes/sprite_objects.h"
#include "game/behaviours/common/angles.h"

namespace sprite_puffs_test {

using game::vaddr;
namespace pe = game::piece_emitter;
namespace spd = game::sprite_piece_data;

// Drives the emitter updates, piece hooks and starters against hand-laid records at fixed guest
// addresses. A test fills the emitter block, sets the owed budget and scripts the random draws,
// then calls an update. The faked creator copies each 56-byte template and returns one shared
// piece block, where the envelope is then read. Hook tests set that piece's remaining life and
// read back position, alpha, size and colours. Because the piece is shared, an update that spawns
// several leaves the last envelope there, while templates and extras gain one entry per spawn.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, cos_table = 0x8009A220;
constexpr vaddr emitter = 0x805D0000, piece = 0x805E0000;

class SpritePuffs : public test::GameFixture {
protected:
    // Lays out the common start: one tick per frame, a 16-frame sprite, and a zeroed emitter with
    // speed 256 and size 1000. Radius, rate and the range fields stay 0, so a piece sits at the
    // emitter with the minimum speed and size until a test writes more.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // A quarter wave of 65 entries, cosine of 0 to 90 degrees, 256 byte angles making a full
        // turn. Entry 64 is written as an exact 0 because std::cos near pi/2 returns a tiny
        // nonzero value, which would leak into axes that should not move.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(cos_table + 4 * i, i == 64 ? 0.0f : static_cast<float>(std::cos(i * 3.14159265358979 / 128.0)));
        }
        write_u8(spd::sprite + spd::frame_count, 16);
        for (uint32_t i = 0; i < 0x50; i += 4) write_u32(emitter + i, 0);
        write_u8(emitter + game::listed_object::tag, 7);
        write_u8(emitter + game::listed_object::group, 2);
        write_f32(emitter + pe::position, 100.0f);
        write_f32(emitter + pe::position + 4, 50.0f);
        write_f32(emitter + pe::position + 8, -20.0f);
        write_u16(emitter + pe::speed_min, 256);
        write_u16(emitter + pe::size_min, 1000);
        // The template is copied while the call runs, because the caller may reuse that memory
        // before the test looks at it. last() already holds the running call here, so its
        // arguments can be read by name.
        neighbours.fake(game::fn::object_create_from_template56, [this](uint8_t* rd, recomp_context* cx) {
            const test::DeclaredCall received = neighbours.last(game::fn::object_create_from_template56);
            std::vector<uint8_t> t(56);
            for (uint32_t i = 0; i < 56; i++) t[i] = game::read_u8(rd, received.address("source") + i);
            templates.push_back(t);
            extras.push_back(received.u32("extra"));
            cx->r2 = game::reg_of(piece);
        });
        for (uint32_t i = 0; i < 0x80; i += 4) write_u32(piece + i, 0);
    }
    // Joins two template bytes high byte first, the guest's big-endian order.
    uint16_t tu16(size_t n, uint32_t off) { return uint16_t(templates[n][off] << 8 | templates[n][off + 1]); }
    int16_t env(uint32_t i) { return static_cast<int16_t>(read_u16(piece + spd::envelope + 2 * i)); }
    // Scripts one piece: yaw, pitch, radius fraction, two mirror draws, speed, size.
    void script_piece(uint32_t yaw, uint32_t pitch, float unit, uint32_t m4, uint32_t m8) {
        draws->script_u32({yaw, pitch});
        draws->script_unit({unit});
        draws->script_u32({m4, m8, 0, 0});
    }

    std::optional<test::RandomDraws> draws;
    std::vector<std::vector<uint8_t>> templates;
    std::vector<uint32_t> extras;
};

TEST_F(SpritePuffs, TheBudgetSpendsOnlyWholeUnitsAbove1) {
    // Each update first adds rate times frame time, then spends 1.0 per spawn while more than 1.0
    // is owed. The first call reaches 1.0 and spawns nothing; the second reaches 2.0, spawns one
    // and returns to 1.0.
    write_f32(emitter + pe::rate, 1.0f);
    call(game::puff_emitter_update, emitter);
    EXPECT_TRUE(templates.empty()) << "1.0 owed is not above 1.0";
    EXPECT_EQ(read_f32(emitter + pe::owed), 1.0f);
    call(game::puff_emitter_update, emitter);
    EXPECT_EQ(templates.size(), 1u);
    EXPECT_EQ(read_f32(emitter + pe::owed), 1.0f);
    write_f32(emitter + pe::rate, 2.5f);
    write_f32(frame_time, 2.0f);
    call(game::sphere_emitter_b_update, emitter);
    EXPECT_EQ(templates.size(), 6u) << "1.0 + 5.0 makes five";
    EXPECT_EQ(read_f32(emitter + pe::owed), 1.0f);
}

TEST_F(SpritePuffs, APuffDriftsTowardItsPointInTheSphere) {
    // Pitch 0 and yaw 64 aim along +x; a negative radius turns it round,
    // so the puff drifts -12 over its first half of 8 ticks.
    write_f32(emitter + pe::radius, -24.0f);
    write_f32(emitter + pe::owed, 1.5f);
    // The unit draw 0.5 scales the radius -24 to -12, so the target is x 88. Life 16 has a half of
    // 8 ticks, and -12 / 8 gives the -1.5 a tick checked below.
    script_piece(64, 0, 0.5f, 1, 2);
    call(game::puff_emitter_update, emitter);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(extras[0], spd::drift_size);
    EXPECT_EQ(draws->order(), "UURUUUU");
    EXPECT_EQ(tu16(0, 0x10), 100u) << "from the emitter";
    EXPECT_EQ(templates[0][0x1F], spd::puff_hook);
    EXPECT_EQ(tu16(0, 0x28), 16u) << "16 frames at a frame a tick";
    EXPECT_EQ(tu16(0, 0x34), 0x124u) << "the first mirror draw was odd";
    // The two drift words are taken separately: -1.5 truncates to -1, while -1.5 * 256 = -384 has
    // the low byte 0x80. Put together again they make -256 + 128 = -128, which is the -0.5 a tick
    // the hook applies further down.
    EXPECT_EQ(env(7), -1) << "-1.5 a tick: integer part -1";
    EXPECT_EQ(env(10), 0x80) << "and fraction 0x80";
    EXPECT_EQ(env(8), 0);
    EXPECT_EQ(env(0), 255 / 4);
    EXPECT_EQ(env(3), 1000 / 8);

    // The drift moves -0.5 a tick in 16.8 fixed point while above half life.
    write_u16(piece + 0x20, 100);
    write_u8(piece + 0x2C, 0);
    // Halfword 0x38 counts the remaining life down from 16. At 13 the piece is 3 ticks old, inside
    // its first quarter and above the half of 8, so it both fades in and drifts; at 3 it is in its
    // last quarter and does neither of those.
    write_u16(piece + 0x38, 13);
    write_u32(frame_ticks, 2);
    call(game::puff_drift_envelope, piece);
    EXPECT_EQ(static_cast<int16_t>(read_u16(piece + 0x20)), 99);
    EXPECT_EQ(read_u8(piece + 0x2C), 0u) << "100 - 1.0";
    EXPECT_EQ(read_u8(piece + 0x3F), uint8_t((16 - 13) * (255 / 4))) << "fading in";
    write_u16(piece + 0x38, 3);
    call(game::puff_drift_envelope, piece);
    EXPECT_EQ(static_cast<int16_t>(read_u16(piece + 0x20)), 99) << "no drift after half life";
    EXPECT_EQ(read_u8(piece + 0x3F), uint8_t(3 * (255 / 4))) << "fading out";
    EXPECT_EQ(static_cast<int16_t>(read_u16(piece + 0x34)), 3 * (1000 / 8));
}

// A puff aimed off every axis (yaw 40, pitch 100): its drift words are
// d / H of d = target - position with target = position + (r S(p) S(y - 64),
// -r S(p - 64), r S(p) S(y)), and while above half life the drift moves x,
// y and z each by its own integer part and fraction byte (y's fraction at
// +0x2E, z's at +0x2D).
TEST_F(SpritePuffs, ASlantedPuffDriftsOnEachAxisByItsOwnWords) {
    write_f32(emitter + pe::radius, 37.0f);
    write_f32(emitter + pe::owed, 1.5f);
    script_piece(40, 100, 0.5f, 0, 0);
    call(game::puff_emitter_update, emitter);
    ASSERT_EQ(templates.size(), 1u);
    ASSERT_EQ(tu16(0, 0x28), 16u) << "T 16, H 8";
    // The mask wraps negative angles into a byte: 40 - 64 = -24 becomes 232. The cosine comes from
    // the game's own routine, so the expected values use the same table as the emitter.
    const auto S = [&](uint32_t a) { return game::fn::cos_byte_angle(rdram, &ctx, a & 0xFF); };
    const float r = 0.5f * 37.0f, sp = S(100);
    const game::Vec3 c{100.0f, 50.0f, -20.0f};
    // The position is added here and subtracted again on the next line on purpose, so that the
    // expected drift carries the same float rounding as a target minus position. The results are
    // about -1.49, -1.47 and -0.99, so x and y share the whole part -1 and differ by their
    // fractions.
    const game::Vec3 target{c.x + r * sp * S(40 - 64), c.y + -r * S(100 - 64), c.z + r * sp * S(40)};
    const float v[3] = {(target.x - c.x) / 8.0f, (target.y - c.y) / 8.0f, (target.z - c.z) / 8.0f};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        ASSERT_NE(static_cast<int32_t>(v[i] * 256.0f) & 0xFF, 0) << "a fraction on every axis";
        EXPECT_EQ(env(7 + i), static_cast<int16_t>(std::trunc(v[i])));
        EXPECT_EQ(env(10 + i) & 0xFF, static_cast<int32_t>(v[i] * 256.0f) & 0xFF);
    }
    EXPECT_NE(env(7), env(9)) << "x and z apart";
    EXPECT_NE(env(10), env(11));
    EXPECT_NE(env(11), env(12));

    const struct Axis {
        uint32_t whole, fraction;
        int16_t at;
        uint8_t bits;
    } axes[3] = {{0x20, 0x2C, 100, 0x10}, {0x22, 0x2E, 50, 0x20}, {0x24, 0x2D, -20, 0x30}};
    for (const Axis& a : axes) {
        write_u16(piece + a.whole, static_cast<uint16_t>(a.at));
        write_u8(piece + a.fraction, a.bits);
    }
    write_u16(piece + 0x38, 13);
    write_u32(frame_ticks, 2);
    call(game::puff_drift_envelope, piece);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // Position and drift are both rebuilt as whole * 256 + fraction, and the drift is doubled
        // for the 2 ticks of this frame. The shift then gives the whole part and the low byte the
        // fraction, with carries between them included.
        const int32_t moved = int32_t{axes[i].at} * 256 + axes[i].bits + (int32_t{env(7 + i)} * 256 + (env(10 + i) & 0xFF)) * 2;
        EXPECT_EQ(static_cast<int16_t>(read_u16(piece + axes[i].whole)), static_cast<int16_t>(moved >> 8));
        EXPECT_EQ(read_u8(piece + axes[i].fraction), static_cast<uint8_t>(moved));
    }
}

// A white sphere piece appears at its drawn point (16.8 fixed point, the
// fractions in x, z, y order) with its own envelope; a mirror bit drawn for
// one piece stays set for the later pieces of the same update.
TEST_F(SpritePuffs, AWhitePieceSitsAtItsPointWithItsEnvelopeAndKeepsTheMirrorBits) {
    write_f32(emitter + pe::position + 4, 50.25f);
    write_f32(emitter + pe::position + 8, -20.25f);
    write_f32(emitter + pe::radius, 25.0f);
    write_f32(emitter + pe::owed, 2.5f);
    write_u16(emitter + pe::speed_min, 128);
    write_u16(emitter + pe::size_range, 10);
    // The first piece draws mirrors (1, 0) and the second (0, 1). Had the bits been cleared
    // between pieces, the second would read 0x128 rather than 0x12C.
    for (const uint32_t m4 : {1u, 0u}) {
        draws->script_u32({64, 0});  // pitch 0 and yaw 64 aim along +x
        draws->script_unit({0.5f});
        draws->script_u32({m4, 1 - m4, 0, 7});  // mirror draws, speed, size
    }
    call(game::sphere_emitter_b_update, emitter);
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(draws->order(), "UURUUUUUURUUUU");
    // The whole part truncates toward zero while the fraction is the low byte of the value times
    // 256. For z, -20.25 * 256 = -5184 ends in 0xC0 and the whole part is -20, or 0xFFEC.
    EXPECT_EQ((std::vector<uint32_t>{tu16(0, 0x10), tu16(0, 0x12), tu16(0, 0x14), templates[0][0x1C], templates[0][0x1D],
                                     templates[0][0x1E]}),
              (std::vector<uint32_t>{112, 50, 0xFFEC, 0x80, 0xC0, 0x40}))
        << "x 112.5, y 50.25, z -20.25";
    EXPECT_EQ((std::vector<uint32_t>{tu16(0, 0x00), tu16(0, 0x02), tu16(0, 0x04), tu16(0, 0x06), tu16(0, 0x0E), templates[0][0x1F],
                                     tu16(0, 0x24), tu16(0, 0x26), tu16(0, 0x28), templates[0][0x2C], templates[0][0x2D],
                                     templates[0][0x2E], templates[0][0x2F]}),
              (std::vector<uint32_t>{0x8009, 0x0D34, 12, 1, 128, spd::white_hook, 2000, 2000, 32, 255, 255, 255, 0}))
        << "16 frames at half a frame a tick: life 32";
    EXPECT_EQ((std::vector<uint32_t>{tu16(0, 0x34), tu16(1, 0x34)}), (std::vector<uint32_t>{0x124, 0x12C}))
        << "the first piece's 4 stays with the second's 8";
    const auto made = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ(test::declared_words(made, 1, 6), (std::vector<uint32_t>{0, spd::white_size, 0xFFFFFFFFu, 7, 2}));
    std::vector<int32_t> envelope;
    for (uint32_t i = 0; i < 10; i++) envelope.push_back(env(i));
    EXPECT_EQ(envelope, (std::vector<int32_t>{255 / 8, 32, 24, 1007 / 16, 32, 16, 8, 255 / 8, 16, 1007 / 16}))
        << "L 32, q 8, h 16, peak 1000 + 7";
}

// An odd life T (15) has a half H of 7: the size grows by P div (T - H) = P / 8
// but shrinks by P div H = P / 7.
TEST_F(SpritePuffs, AnOddLifeGrowsOverItsLongerPartAndShrinksOverItsHalf) {
    // An even life cannot tell the two divisions apart, since T - H equals H. With 15 frames the
    // growth is 1000 / 8 = 125 and the shrink 1000 / 7 = 142. The shrink step sits at a different
    // envelope index for the two kinds, hence the field.
    struct Case {
        const char* what;
        recomp_func_t* update;
        uint32_t shrink_at;  // the envelope halfword of the shrink step
    } const cases[] = {{"puff", game::puff_emitter_update, 16}, {"white", game::sphere_emitter_b_update, 9}};
    write_u8(spd::sprite + spd::frame_count, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        templates.clear();
        write_f32(emitter + pe::owed, 1.5f);
        script_piece(64, 0, 0.5f, 1, 2);
        call(c.update, emitter);
        ASSERT_EQ(templates.size(), 1u);
        EXPECT_EQ(tu16(0, 0x28), 15u) << "15 frames at a frame a tick";
        EXPECT_EQ((std::vector<int32_t>{env(1), env(2), env(5)}), (std::vector<int32_t>{15, 15 - 3, 7})) << "q 3, h 7";
        EXPECT_EQ(env(3), 1000 / 8) << "growth";
        EXPECT_EQ(env(c.shrink_at), 1000 / 7) << "shrink";
    }
}

// The white piece fades in over its first quarter and out over its last,
// grows to its peak over the first half and shrinks back over the second.
TEST_F(SpritePuffs, TheWhiteHookRampsAlphaAndSizeByItsEnvelope) {
    const int16_t envelope[] = {31, 32, 24, 62, 32, 16, 8, 31, 16, 62};
    for (uint32_t i = 0; i < 10; i++) write_u16(piece + spd::envelope + 2 * i, static_cast<uint16_t>(envelope[i]));
    struct Case { int16_t life; int32_t alpha, size; };
    // With life 32, alpha ramps above 24 and from 8 down, and size turns at 16. At 30 they are 2 *
    // 31 = 62 and 2 * 62 = 124. Lives 20 and 12 lie between the fades, so -1 marks an alpha byte
    // that must keep its planted 0xAA.
    for (const Case c : {Case{30, (32 - 30) * 31, (32 - 30) * 62}, Case{20, -1, (32 - 20) * 62}, Case{12, -1, 12 * 62},
                         Case{5, 5 * 31, 5 * 62}}) {
        SCOPED_TRACE(c.life);
        write_u8(piece + 0x3F, 0xAA);
        write_u16(piece + 0x34, 0xBBBB);
        write_u16(piece + 0x36, 0xBBBB);
        write_u16(piece + 0x38, static_cast<uint16_t>(c.life));
        call(game::sphere_piece_b_hook, piece);
        EXPECT_EQ(read_u8(piece + 0x3F), c.alpha < 0 ? 0xAAu : static_cast<uint8_t>(c.alpha)) << "alpha";
        EXPECT_EQ((std::vector<uint32_t>{read_u16(piece + 0x34), read_u16(piece + 0x36)}),
                  (std::vector<uint32_t>(2, static_cast<uint16_t>(c.size))))
            << "both sizes";
    }
}

TEST_F(SpritePuffs, PuffsOutsideTheDivisionsAreSkipped) {
    write_f32(emitter + pe::owed, 1.5f);
    write_u16(emitter + pe::speed_min, 0);
    call(game::puff_emitter_update, emitter);
    EXPECT_TRUE(templates.empty()) << "speed 0";
    EXPECT_EQ(read_f32(emitter + pe::owed), 0.5f) << "the budget still drops";
    write_f32(emitter + pe::owed, 1.5f);
    // Speed 200 still plays one frame a tick, so 3 frames give a life of 3, whose quarter is 0 and
    // could not divide the alpha.
    write_u16(emitter + pe::speed_min, 200);
    write_u8(spd::sprite + spd::frame_count, 3);
    call(game::puff_emitter_update, emitter);
    EXPECT_TRUE(templates.empty()) << "a life of 3 ticks";
}

// A sphere emitter's payload promises speeds of 1 to 256 and lives of 4
// ticks or more: outside that a division meets 0 and the game stops at the
// division's break (a speed of 0, a speed above 256 giving a life of 0, a
// life of 3 ticks giving a quarter of 0), where a puff is only skipped.
TEST_F(SpritePuffs, SpherePiecesOutsideTheirPayloadContractReachTheBreak) {
    struct Case {
        const char* what;
        recomp_func_t* emitter_update;
        uint16_t speed;
        uint8_t frames;
        const char* address;
    };
    const Case cases[] = {
        {"white, speed 0", game::sphere_emitter_b_update, 0, 16, "0x151A1998"},
        {"white, speed 300", game::sphere_emitter_b_update, 300, 16, "0x151A1998"},
        {"dark, life 3", game::sphere_emitter_c_update, 256, 3, "0x151A1FB4"},
        {"dark, speed 0", game::sphere_emitter_c_update, 0, 16, "0x151A1FB4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_f32(emitter + pe::owed, 1.5f);
        write_u16(emitter + pe::speed_min, c.speed);
        write_u8(spd::sprite + spd::frame_count, c.frames);
        // The statement runs in a child process, so the break ends that process and leaves this
        // test's memory alone. EXPECT_EXIT matches against stderr, so the child first points
        // stdout there to have the message seen whichever stream it is printed to.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                call(c.emitter_update, emitter);
            },
            ::testing::ExitedWithCode(1), std::string("Encountered break at original vram ") + c.address);
    }
}

TEST_F(SpritePuffs, DarkPiecesSwitchAtHalfLifeAndRiseOnce) {
    write_f32(emitter + pe::owed, 1.5f);
    write_u16(emitter + pe::growth_min, 7);
    script_piece(0, 0, 0.0f, 0, 1);
    draws->script_u32({0, 20});  // growth, then rise
    call(game::sphere_emitter_c_update, emitter);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(extras[0], spd::dark_size);
    EXPECT_EQ(templates[0][0x1F], spd::dark_hook);
    EXPECT_EQ(templates[0][0x2C], 5u);
    EXPECT_EQ(tu16(0, 0x34), 0x128u);
    EXPECT_EQ(env(11), 7) << "growth";
    EXPECT_EQ(env(13), 100) << "rise 80 + 20";
    write_u16(piece + 0x38, 9);
    call(game::sphere_piece_c_hook, piece);
    EXPECT_EQ(read_u8(piece + 0x2F), 0u) << "not yet at half life";
    // Life 16 has its half at 8, so 9 is still the early phase and 7 the late one. The size is
    // planted at 500 to show one more growth step of 7 in the same pass as the switch.
    write_u16(piece + 0x38, 7);
    write_u16(piece + 0x34, 500);
    call(game::sphere_piece_c_hook, piece);
    EXPECT_EQ(read_u8(piece + 0x2F), spd::dark_late_hook);
    EXPECT_EQ(read_u32(piece + 0x14), 0x00520003u);
    EXPECT_EQ(read_u16(piece + 0x44) & 0x101, 0x101);
    EXPECT_EQ(read_u16(piece + 0x32), 100u);
    EXPECT_EQ(env(12), -9999);
    EXPECT_EQ(static_cast<int16_t>(read_u16(piece + 0x34)), 507) << "growing on";
    EXPECT_EQ((std::vector<uint32_t>{read_u8(piece + 0x40), read_u8(piece + 0x41), read_u8(piece + 0x42)}),
              (std::vector<uint32_t>(3, 7 * (255 / 8))))
        << "the environment colour steps down from half life";
    write_u16(piece + 0x38, 3);
    write_u8(piece + 0x3F, 0xAA);
    call(game::sphere_piece_c_hook, piece);
    EXPECT_EQ(read_u8(piece + 0x3F), uint8_t(3 * (255 / 4))) << "fading out over the last quarter";
    // Clearing halfword 0x32 by hand exposes a second write: a hook that set the rise on each late
    // pass would bring 100 back here.
    write_u16(piece + 0x32, 0);
    write_u16(piece + 0x38, 3);
    call(game::puff_fade_envelope, piece);
    EXPECT_EQ(read_u16(piece + 0x32), 0u) << "the rise is set once";
    EXPECT_EQ(read_u8(piece + 0x40), uint8_t(3 * (255 / 8)));
}

TEST_F(SpritePuffs, TheStartersCopyTheirSourcePayload) {
    neighbours.fake(game::fn::spawn_simple_object_nq, game::reg_of(emitter));
    const vaddr source = 0x805F0000;
    for (uint32_t i = 0; i < 0x50; i += 4) write_u32(source + i, 0);
    write_u8(source + game::listed_object::tag, 9);
    write_f32(source + 0x28, 1.0f);
    write_f32(source + 0x34, 30.0f);
    write_f32(source + 0x38, 0.75f);
    write_u16(source + 0x3C, 120);
    // Six different values, laid in a row from 0x3E, make a field copied from the wrong place
    // visible: the first must land in speed_min, the fourth in size_range and the sixth in
    // growth_range.
    const uint16_t halves[] = {10, 20, 30, 40, 50, 60};
    for (uint32_t i = 0; i < 6; i++) write_u16(source + 0x3E + 2 * i, halves[i]);
    write_f32(emitter + pe::owed, 3.0f);
    call(game::sphere_emitter_c_spawn, source);
    const auto s = neighbours.calls_to(game::fn::spawn_simple_object_nq).at(0);
    EXPECT_EQ(s.u32("timer"), 120u);
    EXPECT_EQ(s.u32("update"), 4u);
    EXPECT_EQ(s.u32("flags"), 1u) << "timed";
    EXPECT_EQ(s.u32("payload_size"), 36u);
    EXPECT_EQ(s.u32("tag"), 9u);
    EXPECT_EQ(read_f32(emitter + pe::radius), 30.0f);
    EXPECT_EQ(read_f32(emitter + pe::owed), 0.0f);
    EXPECT_EQ(read_f32(emitter + pe::rate), 0.75f);
    EXPECT_EQ(read_u16(emitter + pe::speed_min), 10u);
    EXPECT_EQ(read_u16(emitter + pe::growth_range), 60u);
    // The earlier spawn left 60 here. It is cleared because both starters get the same emitter
    // block, and the puff's payload is 4 bytes shorter and must stop before the growth pair.
    write_u16(emitter + pe::growth_range, 0);
    call(game::puff_emitter_start, source);
    EXPECT_EQ(neighbours.calls_to(game::fn::spawn_simple_object_nq).at(1).u32("update"), 3u);
    EXPECT_EQ(read_u16(emitter + pe::size_range), 40u);
    EXPECT_EQ(read_u16(emitter + pe::growth_range), 0u) << "a 32-byte payload";
}

} // namespace sprite_puffs_test
