// Debris chunks over a recording lit-chunk creator, and the two composite
// bursts' angle records and range descriptors byte for byte.
#include <bit>
#include <vector>

#include "game/debris_effects/debris.h"
#include "game/frame.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/hud/floor_contact.h"
#include "support/game_fixture.h"
#include "support/library_copies.h"
#include "record_bytes.h"

namespace {

using game::vaddr;
using Bytes = std::vector<uint8_t>;
namespace dd = game::debris_data;

// Big-endian bytes of a record as a test expects them.
using debris_effect_test::Record;

// Calls the real chunk spawner with its creator faked. The fake copies the three guest records
// into host vectors during the call, because the spawner builds them in its stack frame and they
// cannot be relied on after it returns.
class DebrisTest : public test::GameFixture {
protected:
    // Position and velocity are three floats each, 12 bytes, so a spacing of 0x10 keeps them
    // apart. The floor address is only passed along and compared; nothing is stored there.
    static constexpr vaddr position = 0x80600000;
    static constexpr vaddr velocity = 0x80600010;
    static constexpr vaddr object = 0x80600100;
    static constexpr vaddr payload = object + 0xA0;
    static constexpr vaddr floor = 0x80600400;

    void SetUp() override {
        GameFixture::SetUp();
        // Gives position (10, 20, 30) and velocity (-1, -2, -3), so a swapped axis or a swapped
        // vector shows up in the expected bytes.
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(position + 4 * i, 10.0f * (i + 1));
            write_f32(velocity + 4 * i, -1.0f * (i + 1));
        }
        // The faked creator builds no object, so the pointer through which the spawner finds its
        // tail has to be planted by hand.
        write_u32(object + dd::tail_pointer, payload);
        write_f32(dd::header_14, 0.25f);
        // The material tables are indexed by material number. The tests in this fixture spawn
        // material 6, so that entry is filled, and 33 reappears at header byte 0x19.
        write_u8(dd::material_sprite + 6, 33);
        neighbours.fake(game::fn::lit_model_chunk_create, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
            record = read(received.address("descriptor"), 28);
            header = read(received.address("header"), 32);
            const vaddr motion = game::arg_word(rdram, c, 11);
            motion_data = read(motion, 30);
            // The result register carries the new object, or zero when a test wants the creation
            // refused.
            c->r2 = create_fails ? 0 : object;
        });
    }

    // Returns a host copy of guest memory, so later writes by the game code cannot change what a
    // test compares.
    Bytes read(vaddr from, size_t n) {
        Bytes out(n);
        game::read_bytes(rdram, from, out.data(), n);
        return out;
    }

    // The eighteen arguments with the variable ones given.
    vaddr spawn(int16_t lifetime_base, uint8_t second_motion, uint8_t lit, uint8_t material) {
        // Floats travel as their bit patterns. Some integers are wider than their field on
        // purpose: 0x177 must arrive as the byte 0x77 and 0x1FE as 0xFE. A negative lifetime goes
        // through uint16_t, so -16 is passed as 0xFFF0.
        return U32(call(game::debris_chunk_spawn, position, velocity, game::float_bits(2.5f),
                        static_cast<uint32_t>(static_cast<uint16_t>(lifetime_base)), 0x177u, game::float_bits(1.5f),
                        5u, uint32_t{second_motion}, game::float_bits(0.75f), game::float_bits(0.5f), uint32_t{lit},
                        uint32_t{material}, floor, 0x1234u, 0xFFFEu, 0xCAFEF00Du, 0x1FEu, 3u));
    }

    Bytes record, header, motion_data;
    bool create_fails = false;
};

TEST_F(DebrisTest, ChunkRecordsAndTail) {
    ASSERT_EQ(spawn(-16, 0, 1, 6), object);
    // The halfword at 0x0C is the lifetime base plus 16, so the base of -16 gives 0 and also shows
    // that the argument is treated as signed.
    EXPECT_EQ(record, Record(28).f32(0, 10).f32(4, 20).f32(8, 30).u16(0x0C, 0).u16(0x0E, 0x35).u32(0x10, 1)
                          .u8(0x14, 0xFF).u8(0x15, 5).u32(0x18, 0xCAFEF00D).bytes);
    // The velocity sits after the 1.5 at offset 0, the 0.25 comes from game data, and flag byte
    // 0x48 is the plain value with both material flags clear and no second motion.
    EXPECT_EQ(header, Record(32).f32(0, 1.5f).f32(4, -1).f32(8, -2).f32(12, -3).f32(0x10, 2.5f).f32(0x14, 0.25f)
                          .u8(0x18, 0x48).u8(0x19, 33).u8(0x1A, 0xFF).u8(0x1B, 0x77).u16(0x1C, 0x1234)
                          .u16(0x1E, 0xFFFE).bytes);
    EXPECT_EQ(motion_data, Record(30).u32(4, 0x00220005).u32(8, 0x00050600).u32(12, 3).u32(16, 70).u32(20, 128)
                               .u32(24, 32).u8(29, 12).bytes);
    const auto create = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
    // The creator is asked for 16 extra bytes, while the spawner copies 12 of its own into them,
    // starting at caller_tail.
    EXPECT_EQ(create.u32("extra"), 16u) << "tail size";
    EXPECT_EQ(create.u32("first_routine"), 1u) << "motion handler";
    // With lit set, the light count is 2 and the light word 255. The floor pointer passes through
    // unchanged and the tag has lost its upper byte.
    EXPECT_EQ(test::declared_words(create, 4, 15),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 2, 255, create.address("render"), floor, 0xFE, 3}));
    // All 12 bytes are compared, including the three after the material byte, so stray values
    // there would fail too.
    EXPECT_EQ(read(payload + dd::caller_tail, 12), Record(12).f32(0, 0.75f).f32(4, 0.5f).u8(8, 6).bytes);
}

// The position, the velocity and the tail are copies made with the game's
// memcpy, so a replaced memcpy sees all three, in the routine's order.
TEST_F(DebrisTest, EveryCopyGoesThroughTheLibraryCopy) {
    // The watch has to be in place before the spawn, or the copies would go unrecorded.
    test::watch_library_copies(neighbours);
    ASSERT_EQ(spawn(20, 1, 0, 6), object);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(test::on_stack, position, 12),
                                        test::library_copy(test::on_stack, velocity, 12),
                                        test::library_copy(payload + dd::caller_tail, test::on_stack, 12)}));
    // Checks the contents as well as the calls: the watched copies must still move the data, or
    // the records would hold no position or velocity.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 12), Record(12).f32(0, 10).f32(4, 20).f32(8, 30).bytes);
    EXPECT_EQ(Bytes(header.begin() + 4, header.begin() + 16), Record(12).f32(0, -1).f32(4, -2).f32(8, -3).bytes);
}

// Each row sets the inputs and gives the resulting flag byte. From the base 0x48, fade adds 0x20,
// bright adds 0x80 and the second motion adds 0x03, so the last row makes 0xEB. Lighting leaves
// the byte alone, as the 0x68 row shows.
TEST_F(DebrisTest, HeaderFlagsMotionBytesAndLights) {
    struct Case {
        bool fade, bright, second, lit;
        uint8_t flags;
    };
    const Case cases[] = {
        {false, false, false, false, 0x48},
        {true, false, false, true, 0x68},
        {false, true, false, false, 0xC8},
        {true, true, true, true, 0xEB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int{c.flags});
        write_u8(dd::material_fade_flag + 6, c.fade);
        write_u8(dd::material_bright_flag + 6, c.bright);
        // Without clearing, at(0) below would keep returning the first case's call.
        neighbours.clear_calls();
        spawn(40, c.second, c.lit, 6);
        EXPECT_EQ(header.at(0x18), c.flags);
        // The lifetime is a big-endian halfword at 0x0C, so its low byte is at 0x0D: 40 + 16 = 56.
        EXPECT_EQ(record.at(0x0D), 56) << "lifetime base + 16";
        const auto create = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
        // The second motion alone selects the floor and water routines, and the lit argument alone
        // selects the lights. The first three rows keep the second motion off while lit changes.
        EXPECT_EQ(create.u32("floor_routine"), c.second ? 7u : 0u);
        EXPECT_EQ(create.u32("water_routine"), c.second ? 4u : 0u);
        EXPECT_EQ(create.u32("lights"), c.lit ? 2u : 0u);
        EXPECT_EQ(create.u32("light_word"), c.lit ? 255u : 0u);
    }
}

TEST_F(DebrisTest, RefusedChunkWritesNoTail) {
    create_fails = true;
    // A marker value in the tail area. The tail pointer still leads there, so a spawner that
    // ignored the zero result would overwrite it.
    write_u32(payload + dd::caller_tail, 0x5A5A5A5A);
    EXPECT_EQ(spawn(0, 0, 0, 6), 0u);
    EXPECT_EQ(read_u32(payload + dd::caller_tail), 0x5A5A5A5Au);
}

// Runs the burst routines against two faked engines. Each burst hands an angle record and a range
// record to either engine, and the fakes store them in call order for byte comparison.
class CompositeBurstTest : public DebrisTest {
protected:
    void SetUp() override {
        // Each planted float equals the low byte of its own address, so an expected value names
        // the word it came from: 0x5C, or 92, is read from 0x800AB25C. The second block adds a
        // half to tell the two apart, as with 208.5 from 0x800AB4D0.
        DebrisTest::SetUp();
        // Game-data floats the bursts read, each distinct.
        for (vaddr a = 0x800AB25C; a <= 0x800AB274; a += 4) write_f32(a, static_cast<float>(a & 0xFF));
        for (vaddr a = 0x800AB4D0; a <= 0x800AB4E0; a += 4) write_f32(a, static_cast<float>(a & 0xFF) + 0.5f);
        // Both engines take (angles, ranges, collision, tag, group).
        const auto engine = [this](const auto& routine) {
            // Capturing the reference is sound after this helper returns, because it refers to the
            // entry in game::fn and not to a local.
            neighbours.fake(routine, [this, &routine](uint8_t*, recomp_context*) {
                const std::vector<uint32_t> records = test::declared_words(neighbours.last(routine), 0, 2);
                angles.push_back(read(records[0], 8));
                // The first record is read as 68 bytes and the next as 64, which relies on the
                // debris engine being called before the effect engine and on one burst per test.
                ranges.push_back(read(records[1], ranges.empty() ? 68 : 64));
            });
        };
        engine(game::fn::debris_burst_from_ranges);
        engine(game::fn::effect_burst_directed);
        neighbours.fake(game::fn::floor_contact_from_object);
    }

    // Takes signed values and stores them as halfwords, so a pitch of -43 is expected as 0xFFD5.
    static Bytes angle_bytes(int16_t yaw_min, int16_t yaw_range, int16_t pitch_min, int16_t pitch_range) {
        return Record(8).u16(0, yaw_min).u16(2, yaw_range).u16(4, pitch_min).u16(6, pitch_range).bytes;
    }

    std::vector<Bytes> angles, ranges;
};

TEST_F(CompositeBurstTest, FloorBurstOnTheCharactersFloor) {
    constexpr vaddr piece = 0x80600500, character = 0x80600600;
    // The piece keeps its position as signed halfwords. The -100 is stored as 0xFF9C and must come
    // out as -100.0f in both range records; an unsigned read would give 65436.
    write_u16(piece + 0x10, static_cast<uint16_t>(-100));
    write_u16(piece + 0x12, 20);
    write_u16(piece + 0x14, 300);
    call(game::floor_debris_effect_burst, piece, character);

    const auto fill = neighbours.calls_to(game::fn::floor_contact_from_object).at(0);
    EXPECT_EQ(fill.address("character"), character);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(angles[0], angle_bytes(0, 255, -43, 32));
    EXPECT_EQ(ranges[0], Record(68).f32(0, -100).f32(4, 20).f32(8, 300).f32(0x0C, 0x5C).f32(0x10, 0x60)
                             .f32(0x14, 0x64).f32(0x18, 0x68).f32(0x1C, 17).f32(0x20, 3.5f).u16(0x24, 3).u16(0x26, 3)
                             .u16(0x28, 3).u16(0x2A, 2).u16(0x2C, 40).u16(0x2E, 20).u16(0x30, 155).u16(0x32, 100)
                             .u8(0x34, 9).f32(0x38, 0x6C).u16(0x3C, 16).u16(0x3E, 15).bytes);
    EXPECT_EQ(angles[1], angle_bytes(0, 100, 16, 15));
    // The second record starts with the same position but has its own layout from 0x0C on, with
    // halfwords where the first has floats.
    EXPECT_EQ(ranges[1], Record(64).f32(0, -100).f32(4, 20).f32(8, 300).u16(0x0C, 15).u16(0x0E, 6).f32(0x10, 10)
                             .f32(0x14, 6).u16(0x18, 60).u16(0x1A, 45).f32(0x1C, 0x70).f32(0x20, 0x74).u8(0x24, 200)
                             .u8(0x25, 55).f32(0x28, 44).f32(0x2C, 88).u8(0x30, 1).u8(0x31, 9).f32(0x34, 1)
                             .f32(0x3C, 1).bytes);
    const auto debris = neighbours.calls_to(game::fn::debris_burst_from_ranges).at(0);
    const auto effects = neighbours.calls_to(game::fn::effect_burst_directed).at(0);
    EXPECT_EQ(debris.address("collision"), fill.address("contact")) << "the filled floor goes to both engines";
    EXPECT_EQ(effects.address("collision"), fill.address("contact"));
    EXPECT_EQ(debris.u32("tag"), 255u);
    EXPECT_EQ(debris.u32("group"), 1u);
    // The two engines get different groups here, 1 and 6, whereas burst B hands its single group
    // argument to both.
    EXPECT_EQ(effects.u32("group"), 6u);
}

TEST_F(CompositeBurstTest, BurstBPassesItsMaterialFloorTagAndGroup) {
    // Material 0x107 and tag 0x1FE are too wide for a byte, so the records must show 7 and the
    // calls 0xFE. The zero is the floor, which reaches both engines as a null collision address.
    call(game::debris_effect_burst_b, position, 0u, 0x107u, 0x1FEu, 4u);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(angles[0], angle_bytes(0, 255, -64, 40));
    EXPECT_EQ(ranges[0], Record(68).f32(0, 10).f32(4, 20).f32(8, 30).f32(0x0C, 3).f32(0x10, 4).f32(0x14, 208.5f)
                             .f32(0x18, 212.5f).f32(0x1C, 12).f32(0x20, 11).u16(0x24, 10).u16(0x26, 10).u16(0x28, 3)
                             .u16(0x2A, 1).u16(0x2C, 60).u16(0x2E, 40).u16(0x30, 100).u16(0x32, 100).u8(0x34, 7)
                             .f32(0x38, 1).u16(0x3C, 16).u16(0x3E, 15).bytes);
    EXPECT_EQ(angles[1], angle_bytes(0, 255, -64, 36));
    EXPECT_EQ(ranges[1], Record(64).f32(0, 10).f32(4, 20).f32(8, 30).u16(0x0C, 12).u16(0x0E, 6).f32(0x10, 6)
                             .f32(0x14, 8).u16(0x18, 35).u16(0x1A, 15).f32(0x1C, 216.5f).f32(0x20, 220.5f)
                             .u8(0x24, 155).u8(0x25, 100).f32(0x28, 123).f32(0x2C, 134).u8(0x30, 1).u8(0x31, 7)
                             .f32(0x34, 224.5f).u8(0x38, 1).f32(0x3C, 0).bytes);
    // One loop serves both engines because burst B gives them the same floor, tag and group.
    for (const auto& c : {neighbours.calls_to(game::fn::debris_burst_from_ranges).at(0),
                          neighbours.calls_to(game::fn::effect_burst_directed).at(0)}) {
        EXPECT_EQ(c.address("collision"), 0u) << "no floor";
        EXPECT_EQ(c.u32("tag"), 0xFEu);
        EXPECT_EQ(c.u32("group"), 4u);
    }
}

} // namespace
