// Lit pieces, lit chunks, lit tumblers and model pieces over recording
// creators: the colour draws in their order and at their minimums, the
// piece's descriptor and state handed to the lit-object creator, the fixed
// look of the ring pieces, the tumblers' missing middle spin and the model
// template's class bits.
#include <cmath>
#include <string>

#include "game/behaviours/common/lit_objects.h"
#include "game/attach_effects/lit_effects.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/emitters/lit_tumbler.h"
#include "piece_burst_fixture.h"

namespace lit_piece_bursts_test {

using game::float_bits;
namespace lod = game::lit_object_desc;

// A velocity worked out in the burst matches the game's dir_from_angles.
void expect_velocity(const std::vector<uint8_t>& r, uint32_t at, const game::Vec3& want) {
    // Compares x, y and z at consecutive four-byte offsets. The small tolerance allows for
    // rounding, since the burst and the helper need not reach the last bit by the same steps.
    EXPECT_NEAR(PieceBurstFixture::real_of(r, at), want.x, 1e-4f);
    EXPECT_NEAR(PieceBurstFixture::real_of(r, at + 4), want.y, 1e-4f);
    EXPECT_NEAR(PieceBurstFixture::real_of(r, at + 8), want.z, 1e-4f);
}

// Fixture for bursts that create one lit object per piece. The fake creator keeps the descriptor
// bytes in records and the object address in answers, so a test can check both what was handed in
// and what was written to the object afterwards.
class LitPieceBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        // Lit objects whose tail lies right after a 0xA0-byte header.
        neighbours.fake(game::fn::lit_object_create, [this](uint8_t*, recomp_context* c) {
            // The descriptor is copied while the call is running, because the argument is only a
            // pointer and its bytes may have changed by the time the test looks.
            std::vector<uint8_t> desc(lod::size);
            for (uint32_t i = 0; i < lod::size; i++)
                desc[i] = read_u8(neighbours.last(game::fn::lit_object_create).address("descriptor") + i);
            records[game::fn::lit_object_create.address].push_back(desc);
            // A refusal answers 0 and leaves next_object alone, so refused pieces use up no object
            // slot.
            const vaddr object = refuse_objects ? 0 : made_objects + object_stride * next_object++;
            if (object != 0) {
                clear(object, object_stride);
                // The burst finds the state area through this pointer. Aiming it right behind the
                // header is what lets piece_state work out the same address from the object alone.
                write_u32(object + game::lit_object::tail.offset, object + game::lit_object::header_size);
            }
            // Refusals are logged too, as 0, so index i in answers is the i-th creator call and
            // not the i-th object that exists.
            answers[game::fn::lit_object_create.address].push_back(object);
            c->r2 = game::reg_of(object);
        });
        // A baseline record that each test then adjusts. The values differ from one another, so a
        // field copied from the wrong offset shows up in the checks.
        write_u32(record + 0x00, 1);                       // one piece
        game::write_vec3(rdram, record + 0x08, {4.0f, 5.0f, 6.0f});
        write_u16(record + 0x40, 0x41);                    // descriptor flags
        const uint8_t fixed[] = {1, 2, 3};
        for (uint32_t i = 0; i < 3; i++) write_u8(record + 0x42 + i, fixed[i]);
        // This word and the float below are expected unchanged in the piece's state, at +0x24 and
        // +0x34.
        write_u32(record + 0x5C, 0x00200005);
        put_f(record + 0x6C, 1.5f);
    }
    // Colour minimums 10·(i+1) and ranges `range` for the nine bytes
    // (A's four, B's four, then +0x1F).
    void colours(uint8_t range) {
        // Minimums and ranges alternate in groups of four, and the extra 4 skips the group
        // between. For i = 0..3 the minimums are at 0x45..0x48 and the ranges at 0x49..0x4C; for i
        // = 4..7 they are at 0x4D..0x50 and 0x51..0x54.
        for (uint32_t i = 0; i < 8; i++) {
            write_u8(record + 0x45 + i + (i >= 4 ? 4 : 0), static_cast<uint8_t>(10 * (i + 1)));
            write_u8(record + 0x49 + i + (i >= 4 ? 4 : 0), range);
        }
        write_u8(record + 0x55, 90);
        write_u8(record + 0x56, range);
    }
    // Copies the first 60 bytes of the state of the i-th created object. Use it only for a call
    // that was not refused, since a refused one has 0 as its address.
    std::vector<uint8_t> piece_state(size_t i = 0) {
        const vaddr tail = answers[game::fn::lit_object_create.address].at(i) + game::lit_object::header_size;
        std::vector<uint8_t> out(60);
        for (uint32_t b = 0; b < 60; b++) out[b] = read_u8(tail + b);
        return out;
    }
    // The fake reads this on every call, so a test can set it after SetUp and still have the next
    // burst refused.
    bool refuse_objects = false;
};

// A range r gives minimum + draw % (r + 1), so range 0 is % 1 and adds nothing whatever was drawn.
// With range 200 the draws 1 to 9 pass through whole: 10 + 1 = 11 up to 90 + 9 = 99. As each draw
// is different, two colour bytes filled in the wrong order would fail.
TEST_F(LitPieceBurst, ColourRangesOfZeroGiveTheMinimumsAndADrawsBeforeB) {
    struct Case {
        const char* name;
        uint8_t range;
        uint8_t expected[9];
    };
    const Case cases[] = {
        {"ranges 0: the minimums, the draws still made", 0, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"draws 1..9 land in A, B, then the last byte", 200, {11, 22, 33, 44, 55, 66, 77, 88, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colours(c.range);
        // Without this, piece_state would read index 0 from the previous case and compare the
        // wrong object.
        answers.clear();
        draws->clear();
        // Count, parts, timer, yaw, pitch, then the nine colour draws.
        draws->script_u32({0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        call(game::lit_piece_burst, record, 0x1FEu, 7u);
        // U is an integer draw and R a unit draw. The fourteen U's match the fourteen scripted
        // integers, so each colour draw lands on its own byte.
        EXPECT_EQ(draws->order(), "UUURRUURUUUUUUUUU");
        const auto state = piece_state();
        for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(state[0x17 + i], c.expected[i]) << "byte " << i;
    }
}

TEST_F(LitPieceBurst, PiecesGetTheirDescriptorStateAndCreatorArguments) {
    // The stored range is one less than the modulus: 2 here gives draw % 3, and the 8 at +0x3E
    // gives draw % 9.
    write_u32(record + 0x34, 3);  // slot count 3 + draw % 3
    write_u32(record + 0x38, 2);
    put_h(record + 0x3C, -4);     // timer -4 + draw % 9
    put_h(record + 0x3E, 8);
    put_f(record + 0x14, 2.0f);   // scale 2 + 4·R
    put_f(record + 0x18, 4.0f);
    put_f(record + 0x24, 10.0f);  // speed 10
    put_h(record + 0x2C, 40);     // yaw and pitch apart, so swapped fields or words fail
    put_h(record + 0x30, 24);
    // In order: count, parts, timer, yaw, pitch. Parts become 3 + 7 % 3 = 4 and the timer -4 + 11
    // % 9 = -2. The first unit draw makes the scale 2 + 4 · 0.5 = 4.
    draws->script_u32({0, 7, 11, 0, 0});
    draws->script_unit({0.5f, 0.0f, 0.0f});
    call(game::lit_piece_burst, record, 0x1FEu, 7u);
    ASSERT_EQ(records[game::fn::lit_object_create.address].size(), 1u);
    const auto& desc = records[game::fn::lit_object_create.address][0];
    EXPECT_EQ(real(desc, 0), 4.0f);
    EXPECT_EQ(real(desc, 8), 6.0f);
    // The result is -2, so this also shows that the timer minimum is taken as a signed halfword.
    EXPECT_EQ(half(desc, lod::timer.offset), -4 + 11 % 9);
    EXPECT_EQ(half(desc, lod::flags.offset), 0x41);
    EXPECT_EQ(word(desc, lod::kind.offset), 10u);
    EXPECT_EQ(desc[lod::part_count.offset], 3 + 7 % 3);
    const auto c = neighbours.calls_to(game::fn::lit_object_create).at(0);
    // The tag went in as 0x1FE and is expected as 0xFE, its low byte, while the group 7 passes
    // through unchanged.
    EXPECT_EQ((std::vector<uint32_t>{c.u32("tail_size"), c.u32("part_size"), c.u32("first_update"),
                                     c.u32("second_update"), c.u32("draw"), c.u32("lights"), c.u32("light_word"),
                                     c.address("contact"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{64, 16, 8, 8, 8, 0, 0, 0, 0xFE, 7}));
    const auto state = piece_state();
    EXPECT_EQ(real(state, 0x00), 4.0f);
    expect_velocity(state, 0x04, direction(40, 24, 10.0f));
    EXPECT_EQ((std::vector<uint8_t>{state[0x14], state[0x15], state[0x16]}), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(word(state, 0x24), 0x00200005u);
    EXPECT_EQ(real(state, 0x34), 1.5f);
}

// Each refused piece still makes its full set of sixteen draws, and the count is drawn once for
// the whole burst. A refusal therefore does not shift the random sequence for the pieces that
// follow.
TEST_F(LitPieceBurst, ARefusedPieceCopiesNothingAndTheLoopGoesOn) {
    refuse_objects = true;
    write_u32(record + 0x00, 3);
    call(game::lit_piece_burst, record, 0x1FEu, 7u);
    EXPECT_EQ(neighbours.count(game::fn::lit_object_create), 3u);
    EXPECT_EQ(draws->order(), "U"
                                  "UURRUURUUUUUUUUU"
                                  "UURRUURUUUUUUUUU"
                                  "UURRUURUUUUUUUUU");
    // Both the count and its range must be 0, or the draw could still raise the count. The count
    // draw itself is made even when nothing follows it.
    write_u32(record + 0x00, 0);
    write_u32(record + 0x04, 0);
    draws->clear();
    call(game::lit_piece_burst, record, 0x1FEu, 7u);
    EXPECT_EQ(draws->order(), "U") << "a count of 0 ends the burst";
}

// Fixture for bursts that create model chunks. Each creator call is kept as one Chunk holding
// copies of the three blocks it was pointed at, so several chunks can be compared even if the
// burst reuses the same memory for each.
class LitChunkBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        neighbours.fake(game::fn::lit_model_chunk_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::lit_model_chunk_create);
            Chunk k;
            for (uint32_t i = 0; i < 28; i++) k.desc.push_back(read_u8(received.address("descriptor") + i));
            for (uint32_t i = 0; i < 32; i++) k.motion.push_back(read_u8(received.address("header") + i));
            const vaddr render = received.address("render");
            for (uint32_t i = 0; i < 32; i++) k.render.push_back(read_u8(render + i));
            chunks.push_back(k);
            // The answer is 0 every time. The tests still expect one call per chunk, so the loop
            // must not depend on getting an object back.
            c->r2 = 0;
        });
    }
    struct Chunk {
        std::vector<uint8_t> desc, motion, render;
    };
    std::vector<Chunk> chunks;
};

// Ring pieces take position, speed, slots and a few bytes from the record, while the class, the
// kind, the render words and the group are expected as constants.
TEST_F(LitChunkBurst, RingPiecesHaveTheFixedLookAndGroupOne) {
    game::write_vec3(rdram, record, {1.0f, 2.0f, 3.0f});
    put_h(record + 0x24, 2);     // two chunks
    put_h(record + 0x2C, 64);    // pitch 64: level
    put_f(record + 0x1C, 8.0f);  // speed
    put_h(record + 0x30, 3);
    write_u8(record + 0x38, 0x21);
    write_u8(record + 0x39, 0x07);
    // Six words 0x100 to 0x105. Only their low bytes 0 to 5 are expected at the creator, so
    // passing a whole word would fail.
    for (uint32_t i = 0; i < 6; i++) write_u32(record + 0x3C + 4 * i, 0x100 + i);
    write_u8(record + 0x54, 200);
    write_u8(record + 0x55, 77);
    call(game::ring_piece_burst, record, 0x1FEu);
    ASSERT_EQ(chunks.size(), 2u);
    // What is copied per chunk is checked for both chunks; the plain arguments are checked below
    // on the first call.
    for (const Chunk& k : chunks) {
        EXPECT_EQ(half(k.desc, 0x0E), 1);
        EXPECT_EQ(word(k.desc, 0x10), 1u);
        EXPECT_EQ(k.desc[0x15], 3);
        // The first two bytes cross over: record +0x39 goes to motion +0x18 and record +0x38 to
        // motion +0x19.
        EXPECT_EQ((std::vector<uint8_t>{k.motion[0x18], k.motion[0x19], k.motion[0x1A], k.motion[0x1B]}),
                  (std::vector<uint8_t>{0x07, 0x21, 200, 77}))
            << "+0x55 copied without a draw";
        EXPECT_EQ((std::vector<uint32_t>{word(k.render, 0), word(k.render, 4), word(k.render, 8), word(k.render, 12),
                                         word(k.render, 16), word(k.render, 20), word(k.render, 24),
                                         word(k.render, 28)}),
                  (std::vector<uint32_t>{0, 1, 0x160600, 3, 16, 128, 32, 0x00090000}));
        expect_velocity(k.motion, 0x04, direction(0, 64, 8.0f));
    }
    const auto c = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
    EXPECT_EQ(c.u32("extra"), 0u);
    // The setting words reach the routine as the bytes it keeps.
    EXPECT_EQ(c.u32("first_routine"), 0x00u);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("second_routine"), c.u32("end_routine"), c.u32("floor_routine"),
                                     c.u32("water_routine"), c.u32("setting_f"), c.u32("lights"), c.u32("light_word"),
                                     c.address("contact"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0, 0, 0, 0xFE, 1}))
        << "settings, no lights, no contact, the tag and group 1";
    // yaw, pitch, speed, slots, timer, scale, value per chunk.
    EXPECT_EQ(draws->order(), "U" "UURUURR" "UURUURR");
}

// The look is a block inside the record that supplies class, alpha, lights, timer and render
// settings. It starts at +0x30 for this burst and at +0x4C for the surface burst, with the same
// offsets inside it.
TEST_F(LitChunkBurst, AngleChunksTakeTheirLookFromTheChunkLook) {
    put_h(record + 0x24, 1);
    put_f(record + 0x1C, 5.0f);
    const vaddr look = record + 0x30;
    write_u8(look + 0x08, 9);
    write_u8(look + 0x09, 0x40);  // the second lit-object class
    write_u8(look + 0x25, 100);   // alpha 100 + draw % 1
    write_u32(look + 0x28, 2);
    write_u32(look + 0x54, 0xABCD);
    put_h(look + 0x00, 4);      // slot count
    put_h(look + 0x04, 70);     // timer
    write_u8(look + 0x0A, 0x13);  // motion +0x18
    write_u8(look + 0x24, 160);   // motion +0x1A
    put_h(look + 0x50, 11);     // motion +0x1C, +0x1E
    // A negative value, so the halfword's sign has to survive the copy into motion +0x1E.
    put_h(look + 0x52, -6);
    write_u32(look + 0x2C, 0x5A);
    call(game::ring_burst_sin, record, 0x1FEu, 3u);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].desc[0x15], 4);
    EXPECT_EQ(half(chunks[0].desc, 0x0C), 70);
    EXPECT_EQ((std::vector<uint8_t>{chunks[0].motion[0x18], chunks[0].motion[0x1A]}), (std::vector<uint8_t>{0x13, 160}));
    EXPECT_EQ(half(chunks[0].motion, 0x1C), 11);
    EXPECT_EQ(half(chunks[0].motion, 0x1E), -6);
    EXPECT_EQ(half(chunks[0].desc, 0x0E), 0x40);
    EXPECT_EQ(word(chunks[0].desc, 0x18), 0xABCDu);
    EXPECT_EQ(chunks[0].motion[0x19], 9);
    EXPECT_EQ(chunks[0].motion[0x1B], 100);
    expect_velocity(chunks[0].motion, 0x04, direction(0, 0, 5.0f));
    const auto c = neighbours.calls_to(game::fn::lit_model_chunk_create).at(0);
    EXPECT_EQ(c.u32("lights"), 2u) << "lights per array";
    EXPECT_EQ(c.u32("light_word"), 0x5Au);
    // The creator gets the address inside the record itself and not a copy. The block is 32 bytes,
    // look +0x30 to +0x4F, and ends just before the halfwords at +0x50.
    EXPECT_EQ(c.address("render"), look + 0x30) << "the look's render block";
    EXPECT_EQ(c.u32("group"), 3u);
    // Eight draws per chunk against seven for the ring pieces. The extra one is the alpha, drawn
    // after the speed; it is made even though its range is 0.
    EXPECT_EQ(draws->order(), "U" "UURUUURR");
}

TEST_F(LitChunkBurst, SurfaceChunksLeaveAlongTheSurface) {
    game::write_vec3(rdram, record, {7.0f, 8.0f, 9.0f});
    game::write_vec3(rdram, record + 0x0C, {0.0f, 1.0f, 0.0f});
    // Three corners as x, y, z halfwords: (0, 0, 0), (100, 0, 0) and (0, 0, 100). They lie flat in
    // the y = 0 plane, so the surface faces along the y axis.
    const int16_t corners[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
    for (uint32_t i = 0; i < 9; i++) put_h(record + 0x18 + 2 * i, corners[i]);
    put_f(record + 0x40, 0.25f);  // speed
    put_h(record + 0x48, 2);
    write_u8(record + 0x4C + 0x09, 0x40);
    // The watch has to be in place before the burst runs, since the check below compares the cone
    // routines reached with those expected for two chunks.
    watch_cone_routines();
    call(game::surface_chunk_burst, record, 0x1FEu, 3u);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(cone_routines_reached(), surface_cone_routines(2));
    for (const Chunk& k : chunks) {
        EXPECT_EQ(real(k.desc, 0x04), 8.0f);
        EXPECT_EQ(half(k.desc, 0x0E), 0x40);
        // The velocity runs along the surface's y axis, and speed 0.25 gives 250, a factor of
        // 1000.
        EXPECT_FLOAT_EQ(real(k.motion, 0x08), 250.0f) << "the cone's axis at speed 0.25";
    }
    // Count; per chunk the cone's angle and radius, speed, alpha, slots,
    // timer, scale, value.
    EXPECT_EQ(draws->order(), "U" "URRUUURR" "URRUUURR");

    // Chunks and draws from the first burst must go, or the two emptiness checks below would see
    // them.
    chunks.clear();
    draws->clear();
    // Offsets +12 and +16 are the third corner's x and z. It becomes (100, 0, 0), the same as the
    // second corner, so the triangle has no area and no facing; the burst stops before even the
    // count is drawn.
    put_h(record + 0x18 + 12, 100);
    put_h(record + 0x18 + 16, 0);
    call(game::surface_chunk_burst, record, 0x1FEu, 3u);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(draws->order(), "") << "a degenerate triangle ends the burst first";
}

// Fixture for model pieces and tumblers. Model templates are read back through records, while the
// tumbler fake keeps just the spin vector, reached through the pointer in argument 4.
class ModelPieceBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        creator(game::fn::lit_matrix_motion_create.address, 88);
        neighbours.fake(game::fn::lit_tumbler_spawn, [this](uint8_t*, recomp_context* c) {
            spins.push_back(game::read_vec3(rdram, game::arg_word(rdram, c, 4)));
        });
    }
    std::vector<game::Vec3> spins;
};

// The expected flags are the record's byte with 0x02 set: 0x80 gives 0x82, 0x00 gives 0x02, and
// 0x92 stays 0x92 because it already has that bit. The last case also sets both 0x80 and 0x10, and
// both must be kept.
TEST_F(ModelPieceBurst, TheTemplateAlwaysSetsBit2AndKeepsTheClassBits) {
    struct Case {
        uint8_t flags, expected;
    };
    // Bit 0x80 makes the piece's class 91, else bit 0x10 76, else 54.
    for (const Case c : {Case{0x80, 0x82}, Case{0x10, 0x12}, Case{0x00, 0x02}, Case{0x92, 0x92}}) {
        // Emptied per case so that at(0) is this case's template. The neighbour's call log keeps
        // growing instead, which is why the call is taken with back() further down.
        records.clear();
        write_u32(record + 0x00, 1);
        write_u8(record + 0x70, c.flags);
        write_u8(record + 0x71, 0x33);
        write_u32(record + 0x34, 0x06001000);
        put_f(record + 0x24, 0.9f);
        call(game::func_15152520, record, 0x1FEu, 2u);
        const auto& t = records[game::fn::lit_matrix_motion_create.address].at(0);
        EXPECT_EQ(t[0], c.expected);
        EXPECT_EQ((std::vector<uint32_t>{t[2], t[3], t[4], t[0x2D], t[0x41]}),
                  (std::vector<uint32_t>{1, 255, 255, 8, 2}));
        EXPECT_EQ(word(t, 0x08), 0x06001000u);
        EXPECT_EQ(word(t, 0x14), 0x220405u);
        const auto m = neighbours.calls_to(game::fn::lit_matrix_motion_create).back();
        EXPECT_EQ(read_u8(m.address("block") + 0x30), 0x33);
        EXPECT_EQ(read_f32(m.address("block") + 0x2C), 0.9f);
        EXPECT_EQ((std::vector<uint32_t>{m.u32("lights"), m.u32("extra"), m.u32("tail"), m.u32("tag"), m.u32("group")}),
                  (std::vector<uint32_t>{0, 0, 0, 0xFE, 2}))
            << "no lights, no extra word, no tail";
    }
    // The draw log runs on over all four cases, so only the first fifteen entries are compared:
    // the count, the thirteen draws of the first piece and its final one.
    EXPECT_EQ(draws->order().substr(0, 15), "U" "URRRRUURRRRRR" "U") << "life first, the animation start last";
}

TEST_F(ModelPieceBurst, TumblersNeverSpinAboutTheMiddleAxis) {
    write_u32(record + 0x00, 4);
    put_f(record + 0x2C, 50.0f);  // spin jitter
    call(game::lit_pair_burst_random, record, 1u, 0x1FEu, 3u);
    // Stops the test here if no tumbler was spawned, as the loop below would otherwise pass
    // without checking anything.
    ASSERT_EQ(spins.size(), 4u);
    for (const game::Vec3& s : spins) {
        // Exact equality is right here: the middle spin is not drawn at all, as the draw order in
        // the next test shows, so it has no rounding to allow for.
        EXPECT_EQ(s.y, 0.0f);
        EXPECT_LE(std::abs(s.x), 50.0f);
    }
    const auto c = neighbours.calls_to(game::fn::lit_tumbler_spawn).at(0);
    // The position is passed as the address of the record's own vector, not as a copy.
    EXPECT_EQ(c.address("position"), record + 0x08);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("pair"), c.u32("extra"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{1, 0, 0xFE, 3}))
        << "the variant switch, 0, the tag and the group";
}

TEST_F(ModelPieceBurst, TumblersTakeTheirDrawsInOrder) {
    write_u32(record + 0x00, 1);
    put_f(record + 0x14, 2.0f);  // scale 2 + 4·R
    put_f(record + 0x18, 4.0f);
    put_h(record + 0x1C, 64);    // yaw and pitch
    put_h(record + 0x20, 64);
    put_f(record + 0x24, 3.0f);  // speed
    put_f(record + 0x30, -5.0f);  // gravity -5 + 2·R
    put_f(record + 0x34, 2.0f);
    put_f(record + 0x38, 0.9f);  // drag
    write_u8(record + 0x3C, 7);
    put_h(record + 0x3E, 40);    // life 40 + draw % 10
    put_h(record + 0x40, 9);
    // Integer and unit draws are scripted apart, though the burst mixes them. The integers are
    // count, yaw, pitch and life, so life is 40 + 13 % 10 = 43.
    draws->script_u32({0, 0, 0, 13});
    // Three turns, speed, two spins, scale, gravity. The second turn is 0.5 of 360 = 180 degrees,
    // the scale 2 + 4 · 0.25 = 3 and the gravity -5 + 2 · 0.75 = -3.5.
    draws->script_unit({0.25f, 0.5f, 0.75f, 0.0f, 0.5f, 0.5f, 0.25f, 0.75f});
    call(game::lit_pair_burst_random, record, 0u, 0x1FEu, 3u);
    // Count; three turns, yaw, pitch, speed, two spins, scale, gravity, life.
    EXPECT_EQ(draws->order(), "U" "RRRUURRRRRU");
    const auto c = neighbours.calls_to(game::fn::lit_tumbler_spawn).at(0);
    EXPECT_EQ(game::read_vec3(rdram, c.address("angles")).y, 180.0f);
    const game::Vec3 v = game::read_vec3(rdram, c.address("velocity"));
    EXPECT_EQ(c.f32("scale"), 3.0f);
    EXPECT_EQ(c.f32("gravity"), -3.5f);
    EXPECT_EQ(c.f32("drag"), 0.9f);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("model"), c.u32("life"), c.u32("pair")}), (std::vector<uint32_t>{7, 43, 0}));
    const game::Vec3 want = direction(64, 64, 3.0f);
    EXPECT_NEAR(v.x, want.x, 1e-4f);
    EXPECT_NEAR(v.z, want.z, 1e-4f);
}

} // namespace lit_piece_bursts_test
