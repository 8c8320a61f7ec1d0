// The entity-to-entity particle stream: the latch that allows one object,
// the particles per frame on scripted draws, a data table without kinds,
// and the two messages that end it.
#include <gtest/gtest.h>

#include "block4_emitters_fixture.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/block4/entity_stream.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "support/library_copies.h"

namespace block4_stream_test {

using game::vaddr;
namespace fn = game::fn;
namespace es = game::entity_stream;
namespace ed = game::entity_stream_data;

// Guest addresses for the planted data. The entity records are 52 bytes apart, so record 35 starts
// at records + 0x71C, well below rows. Three rows of 2 bytes likewise end before scales.
constexpr vaddr records = 0x80690000, rows = 0x80692000, scales = 0x80692100;

// Plants a three-kind data table and replaces the two routines around the emitter: the one that
// yields an entity's point and the one that takes a finished particle. Tests then script the
// draws, run one step through update and read what was captured in particles.
class EntityStream : public BlockFourEmitters {
protected:
    void SetUp() override {
        BlockFourEmitters::SetUp();
        write_u32(0x800D3098, records);
        // Record 35 answers (1, 2, 3) and any other entity (4, 5, 6), so a swap of source and
        // target shows in the captured points.
        neighbours.fake(fn::func_1514470C, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall call = neighbours.last(fn::func_1514470C);
            const float base = call.address("entity") == records + 52 * 35 ? 1.0f : 4.0f;
            for (uint32_t i = 0; i < 3; i++) write_f32(call.address("point") + 4 * i, base + i);
        });
        // Both 12-byte points are captured with the argument words, so tests can look at them
        // after the step has returned.
        neighbours.fake(fn::helix_particle_spawn, [this](uint8_t* r, recomp_context* c) { record(r, c, particles, 12, 1, 12); });
        write_u8(ed::kind_count, 3);
        write_u32(ed::kind_bytes, rows);
        write_u32(ed::kind_scales, scales);
        // Each kind gets its own byte and scale: kind 2 has 0x42 in its row's second byte and a
        // scale of 6, so a wrong index shows in both.
        for (uint32_t k = 0; k < 3; k++) {
            write_u8(rows + 2 * k + 1, static_cast<uint8_t>(0x40 + k));
            write_f32(scales + 4 * k, 2.0f * (k + 1));
        }
        // With these two values the gain per unit of time is 0.25 + draw x 2.
        write_f32(ed::rate, 0.25f);
        write_f32(ed::rate_range, 2.0f);
    }
    // Goes through the script command, so the latch applies: a test can get only one object this
    // way.
    vaddr stream() {
        call(game::handler_object_script, 9u, 1u);
        return only_object(1);
    }
    // Runs one step of length dt and returns the particles it emitted. Tests script their draws
    // before calling this, so draws->clear() must drop only the log of past draws and leave the
    // scripted answers waiting.
    uint32_t update(vaddr o, float dt) {
        write_f32(0x800BE9A4, dt);
        particles.clear();
        draws->clear();
        call(game::entity_stream_update, o);
        return static_cast<uint32_t>(particles.size());
    }
    std::vector<Recorded> particles;
};

TEST_F(EntityStream, TheLatchAllowsOneStreamObjectFromRecords35To34) {
    // A refused object leaves the latch clear for a later command.
    neighbours.fake(fn::spawn_simple_object, 0);
    // The spawn answers 0 here, so a latch set before checking the result would block the stream
    // for good.
    call(game::handler_object_script, 9u, 1u);
    EXPECT_EQ(read_u8(ed::spawned_flag), 0u);
    // The real spawn runs behind a fake from here on, so the object's own fields and payload can
    // be checked.
    neighbours.fake(fn::spawn_simple_object, [](uint8_t* r, recomp_context* c) { game::spawn_simple_object(r, c); });
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();

    const vaddr o = stream();
    ASSERT_NE(o, 0u);
    const auto copies = neighbours.calls_to(fn::memcpy);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{o + 0x28, 12})) << "the payload by memcpy";
    EXPECT_EQ(read_u8(ed::spawned_flag), 1u);
    // The 9 at 0x0C is the command's first argument, and the particles carry the same 9 and 1
    // further on.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(o + 0x11), read_u8(o + 0x13), read_u8(o + 0x0D), read_u8(o + 0x0C)}),
              (std::vector<uint32_t>{87, 70, 0, 9}));
    // The payload is the source record, the target record and an accumulator starting at 0.
    EXPECT_EQ((std::vector<uint32_t>{payload_u32(o, 0), payload_u32(o, 4), payload_u32(o, 8)}),
              (std::vector<uint32_t>{records + 52 * 35, records + 52 * 34, 0}));
    call(game::handler_object_script, 9u, 1u);
    EXPECT_EQ(objects(1).size(), 1u) << "a second command makes nothing";
}

TEST_F(EntityStream, ParticlesRunFromTheSourceVolumeToTheTarget) {
    const vaddr o = stream();
    // The order R U R R U shares these out: 0.6 sets the gain, 5 picks the kind, and 0.5 goes into
    // the scale of 9.
    draws->script_unit({0.6f, 0.2f, 0.5f});
    draws->script_u32({5, 4});
    ASSERT_EQ(update(o, 1.0f), 1u);
    EXPECT_EQ(draws->order(), "RURRU");
    const Recorded& p = particles[0];
    EXPECT_EQ(vec(p, 0), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ((std::array<float, 3>{p.f32b(0), p.f32b(4), p.f32b(8)}), (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(p.args[2], 0x42u) << "kind 5 mod 3";
    EXPECT_EQ(std::bit_cast<float>(p.args[3]), 35.0f);
    EXPECT_EQ(std::bit_cast<float>(p.args[4]), 1.0f / 35.0f);
    EXPECT_EQ(std::bit_cast<float>(p.args[5]), 9.0f) << "(0.5 + 1) x 6";
    EXPECT_EQ((std::vector<uint32_t>{p.args[6], p.args[7], p.args[8], p.args[9]}), (std::vector<uint32_t>{1, 751, 9, 1}));
    EXPECT_NEAR(game::load(rdram, o + 0x28, es::accumulator), 0.45f, 1e-6f) << "0.25 + 0.6 x 2, one particle";

    EXPECT_EQ(update(o, 0.0f), 0u) << "no time, no particles";
    // Only the gain is scripted, since just the count matters here: 0.45 + 1.25 x 3 = 4.2.
    draws->script_unit({0.5f});
    EXPECT_EQ(update(o, 3.0f), 4u) << "0.45 + (0.25 + 0.5 x 2) x 3: four, 0.2 kept";
    EXPECT_NEAR(game::load(rdram, o + 0x28, es::accumulator), 0.2f, 1e-5f);
    // The gain is 0.1 + 0.45 x 2 = 1.0 from an empty accumulator, so this tells a strict
    // comparison with 1 from an inclusive one.
    draws->script_unit({0.45f});
    game::store(rdram, o + 0x28, es::accumulator, 0.0f);
    write_f32(ed::rate, 0.1f);
    EXPECT_EQ(update(o, 1.0f), 0u) << "exactly 1.0 waits for the next frame";
    EXPECT_EQ(game::load(rdram, o + 0x28, es::accumulator), 1.0f);

    // No kinds in the data: nothing, and no division by zero.
    write_u8(ed::kind_count, 0);
    // The gain is still drawn, (0.1 + 0.9 x 2) x 2 = 3.8 on top of the 1.0 kept, but no kind is.
    // The accumulator must still end at 1 or less, so emissions owed do not pile up while the
    // table is empty.
    draws->script_unit({0.9f});
    EXPECT_EQ(update(o, 2.0f), 0u);
    EXPECT_EQ(draws->order(), "R");
    EXPECT_LE(game::load(rdram, o + 0x28, es::accumulator), 1.0f);
}

TEST_F(EntityStream, Messages78And79EndIt) {
    const vaddr o = stream();
    // 77 and 80 sit just outside the accepted pair, so a range that is one too wide fails here.
    for (uint32_t code : {0u, 77u, 80u}) call(game::entity_stream_message, o, 0u, code);
    EXPECT_NE(class_of(o), retired);
    // 0x14F has 79 as its low byte.
    call(game::entity_stream_message, o, 0u, 0x100u + 79u);
    EXPECT_EQ(class_of(o), retired) << "the code is a byte";
    // The first stream is already retired, so 78 needs an object of its own. It is spawned
    // directly with the same 87 and 70, because the latch would refuse a second command.
    const vaddr other = spawn(300, -1, 87, -1, 0, 70);
    call(game::entity_stream_message, other, 0u, 78u);
    EXPECT_EQ(class_of(other), retired);
}

} // namespace block4_stream_test
