#include <gtest/gtest.h>

#include <climits>
#include <numbers>
#include <stdexcept>

#include "game/angles.h"
#include "game/division.h"
#include "game/frame.h"
#include "game/record_view.h"
#include "support/console_fixture.h"
#include "support/record_dump.h"

namespace {

using game::vaddr;

#define TEST_WIDGET_FIELDS(X)      \
    X(level, 0x00, int8_t, 1)      \
    X(count, 0x01, uint8_t, 1)     \
    X(angle, 0x02, int16_t, 1)     \
    X(speed, 0x04, float, 1)       \
    X(points, 0x08, uint16_t, 3)

namespace widget {
TEST_WIDGET_FIELDS(GAME_RECORD_FIELD)
inline constexpr game::FieldInfo fields[] = {TEST_WIDGET_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace widget

using RecordViews = test::ConsoleFixture;

TEST_F(RecordViews, FieldsReadAndWriteWithTheirOwnWidthAndSign) {
    const vaddr w = 0x80100000;
    game::store(rdram, w, widget::level, -3);
    game::store(rdram, w, widget::count, 0x1FF);  // kept as its low byte
    game::store(rdram, w, widget::angle, 0xC000);
    game::store(rdram, w, widget::speed, 2.5f);
    game::store(rdram, w, widget::points[2], 7);
    EXPECT_EQ(game::load(rdram, w, widget::level), -3);
    EXPECT_EQ(game::load(rdram, w, widget::count), 0xFF);
    EXPECT_EQ(game::load(rdram, w, widget::angle), -0x4000);
    EXPECT_EQ(game::load(rdram, w, widget::speed), 2.5f);
    EXPECT_EQ(read_u16(w + 0x0C), 7) << "element 2 of a halfword array";
    EXPECT_EQ(read_u32(w), 0xFDFFC000u) << "console byte order";
    EXPECT_EQ(widget::fields[4].count, 3u);
    EXPECT_EQ(widget::fields[2].kind, game::FieldKind::s16);
}

TEST_F(RecordViews, SnapshotsNameTheFieldsACallChanged) {
    const vaddr w = 0x80100000;
    const test::RecordSnapshot before(rdram, w, widget::fields);
    game::store(rdram, w, widget::speed, 1.0f);
    game::store(rdram, w, widget::points[1], 4);
    const test::RecordSnapshot after(rdram, w, widget::fields);
    EXPECT_EQ(after.changed_since(before), (std::vector<std::string>{"speed", "points[1]"}));
    EXPECT_NE(after.describe().find("speed = 1\n"), std::string::npos);
}

// A routine that writes its result through an address, as game routines
// hand out outputs.
void writes_through_a1(uint8_t* rdram, recomp_context* ctx) {
    game::write_u32(rdram, U32(ctx->r5), U32(ctx->r4) * 2);
    game::write_u16(rdram, U32(ctx->r6), 0xFFFF);
}

TEST_F(RecordViews, StackFrameSlotsPassOutputsByAddress) {
    const game::RecordField<int32_t> result{0x18};
    const game::RecordField<int16_t> flag{0x1C};
    const gpr sp = ctx.r29;
    {
        game::StackFrame frame(rdram, &ctx, 0x22);
        EXPECT_EQ(U32(ctx.r29), U32(sp) - 0x28 - game::frame_guard_bytes) << "rounded to 8, the guard above";
        frame.set(rdram, result, 0);
        game::call(rdram, &ctx, writes_through_a1, 21, frame.at(result), frame.at(flag));
        EXPECT_EQ(frame.get(rdram, result), 42);
        EXPECT_EQ(frame.get(rdram, flag), -1);
    }
    EXPECT_EQ(ctx.r29, sp);
}

// A routine whose frame holds `frame_size` bytes of slots and hands the
// slot at `slot` to a callee that writes `written` bytes there.
uint32_t frame_size, slot, written;
void writes_bytes(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t k = 0; k < U32(ctx->r5); k++) game::write_u8(rdram, U32(ctx->r4) + k, static_cast<uint8_t>(0x40 + k));
}
RECOMP_FUNC void hands_a_slot(uint8_t* rdram, recomp_context* ctx) {
    game::StackFrame frame(rdram, ctx, frame_size);
    game::call(rdram, ctx, writes_bytes, frame.at(slot), written);
}

// The debug and sanitizer builds keep guard bytes past each frame's slots:
// a callee that writes past the slot it was handed into them stops the
// program when the frame ends, naming the routine that opened it. Writes
// within the slots, up to the last byte, pass.
TEST_F(RecordViews, AWritePastAFrameStopsTheProgramNamingItsRoutine) {
#ifdef NDEBUG
    GTEST_SKIP() << "release frames have no guard";
#else
    struct Row {
        uint32_t size, slot, written;
        const char* stop;  // nullptr: the frame ends as it should
    } rows[] = {
        {0x40, 0x30, 0x10, nullptr},
        {0x22, 0x10, 0x12, nullptr},
        {0x40, 0x30, 0x11, "hands_a_slot\\): a write past its stack frame of 64 bytes.*frame \\+ 64\\) holds 0x50"},
        {0x22, 0x10, 0x13, "frame of 34 bytes.*frame \\+ 34\\)"},  // the frame's rounding is guarded too
        {0x18, 0x00, 0x18 + game::frame_guard_bytes, "frame \\+ 24\\)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.written);
        frame_size = r.size, slot = r.slot, written = r.written;
        const gpr sp = ctx.r29;
        if (r.stop == nullptr) {
            game::call(rdram, &ctx, hands_a_slot);
            EXPECT_EQ(ctx.r29, sp);
        } else {
            EXPECT_DEATH(game::call(rdram, &ctx, hands_a_slot), r.stop);
        }
    }
#endif
}

// A frame an exception leaves (a stop a test catches) is not checked: its
// routine never reached its end.
TEST_F(RecordViews, AFrameLeftByAnExceptionIsNotChecked) {
    const gpr sp = ctx.r29;
    try {
        game::StackFrame frame(rdram, &ctx, 8);
        game::write_u32(rdram, frame.at(8), 0);
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ctx.r29, sp);
}

TEST(Division, EachSiteNamesItsZeroDivisorResult) {
    struct Row {
        int32_t a, b, quotient, remainder;
    };
    const Row rows[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {5, 0, 99, 99}, {INT32_MIN, -1, INT32_MIN, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(game::div_or(r.a, r.b, 99), r.quotient) << r.a << " / " << r.b;
        EXPECT_EQ(game::rem_or(r.a, r.b, 99), r.remainder) << r.a << " % " << r.b;
    }
    EXPECT_EQ(game::divu_or(0xFFFFFFFF, 16, 0), 0x0FFFFFFFu);
    EXPECT_EQ(game::remu_or(9, 0, 5), 5u);
}

using Angles = test::ConsoleFixture;

TEST_F(Angles, ConversionsFollowTheGameUnitsAndItsConstants) {
    EXPECT_EQ(game::angle::byte_of_yaw16(0xC0FF), 0xC0);
    EXPECT_EQ(game::angle::yaw16_of_byte(0x40), 0x4000);
    EXPECT_EQ(game::angle::yaw16_delta(0x0010, 0xFFF0), 0x20) << "the short way across zero";
    EXPECT_EQ(game::angle::yaw16_delta(0x8000, 0), -0x8000);
    EXPECT_EQ(game::angle::facing_degrees(0), 90.0f);
    EXPECT_EQ(game::angle::facing_degrees(0xC000), 360.0f);

    const vaddr units_per_radian = 0x80099000, radians_per_unit = 0x80099004;
    write_f32(units_per_radian, 32768.0f / std::numbers::pi_v<float>);
    write_f32(radians_per_unit, std::numbers::pi_v<float> / 32768.0f);
    EXPECT_EQ(game::angle::yaw16_of_radians(rdram, std::numbers::pi_v<float> / 2, units_per_radian), 0x4000);
    EXPECT_EQ(game::angle::yaw16_of_radians(rdram, -0.00005f, units_per_radian), 0) << "truncated toward zero";
    EXPECT_EQ(game::angle::yaw16_of_radians(rdram, -std::numbers::pi_v<float> / 2, units_per_radian), 0xC000);
    EXPECT_NEAR(game::angle::yaw16_radians(rdram, 0xC000, radians_per_unit), 3 * std::numbers::pi / 2, 1e-6)
        << "yaws are unsigned";
}

} // namespace
