// The streak effect on the real heap, object lists, frame scratch and
// render-state cache: what the creator copies and clears, how head and tail
// travel and the alpha fades, the triangle its draw writes into its own
// scratch half, and both ends handing the scratch back.
#include <gtest/gtest.h>

#include "game/attach_effects/streak_effect.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/guarded_scratch.h"

namespace streak_effect_test {

using game::vaddr;
namespace sd = game::streak_desc;
namespace sk = game::streak_effect;
namespace cd = game::object_class_descriptor;

// Fixture that gives each test a running heap, both streak classes wired to their four routines
// and a descriptor with usable defaults. A test changes the descriptor first and then calls
// create(), because life, alpha, speeds and colours are taken from it at creation.
class StreakEffectTest : public test::GameFixture {
protected:
    static constexpr vaddr desc = 0x80600000, cameras = 0x80610000, list = 0x80620000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The creator gives class_83 for kind 1 and class_plain for kinds 0 and 2, so both
        // descriptors need the same four routines.
        for (uint32_t cls : {sk::class_plain, sk::class_83}) {
            const vaddr d = game::object_class_descriptor_of(cls);
            write_u32(d + cd::update, game::fn::streak_effect_update.address);
            write_u32(d + cd::draw, game::fn::streak_effect_draw.address);
            write_u32(d + cd::destroy, game::fn::streak_effect_destroy.address);
            write_u32(d + cd::free, game::fn::streak_effect_free.address);
        }
        write_u32(game::camera_records, cameras);
        // With one tick and a frame time of 1.0, one update takes exactly 1 off the life and moves
        // each end by exactly its velocity, which keeps the expected values whole.
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        // Fields that a test leaves alone must read as zero: flags of 0 mean no countdown, and the
        // start is the origin. The loop writes whole words, so the size has to be a multiple of 4.
        for (uint32_t i = 0; i < sd::size; i += 4) write_u32(desc + i, 0);
        // All eight colour bytes differ, so a swapped end or channel shows up in the vertex words.
        write_bytes(desc + sd::head_colour, {10, 20, 30, 40});
        write_bytes(desc + sd::tail_colour, {50, 60, 70, 80});
        write_f32(desc + sd::half_width, 4.0f);
        write_u8(desc + sd::alpha, 200);
        write_u16(desc + sd::life, 30);
    }

    // The direction is used as given, not scaled to unit length: (0.5, -2, 3) at head speed 5 must
    // give (2.5, -10, 15).
    void direction(game::Vec3 d, float head, float tail) {
        game::write_vec3(rdram, desc + sd::direction, d);
        write_f32(desc + sd::head_speed, head);
        write_f32(desc + sd::tail_speed, tail);
    }
    // Here `tail` is the number of extra bytes wanted behind the streak's own, not the streak's
    // tail end.
    vaddr create(uint8_t kind, uint32_t tail = 0) { return U32(call(game::class83_effect_create, desc, kind, tail, 0xFFu, 0u)); }
    game::Vec3 head(vaddr s) { return game::read_vec3(rdram, s + sk::head); }
    game::Vec3 tail(vaddr s) { return game::read_vec3(rdram, s + sk::tail); }
    // The heap keeps a block's owner in the byte 4 below the address it hands out.
    uint8_t owner_of(vaddr block) { return read_u8(block - 4); }
};

TEST_F(StreakEffectTest, CreationCopiesTheDescriptorAndClearsTheRest) {
    // A block handed back dirty comes out again for the streak.
    const uint32_t tail_bytes = 12;
    // The size includes the extra bytes so that the creator's request fits this block again once
    // it is freed. Filled with 0xAB, it exposes any byte the creator neither writes nor clears.
    const vaddr dirty = game::heap::alloc(rdram, &ctx, {sk::size + tail_bytes, game::heap::Owner::level, game::heap::Align::mode1,
                                                          game::heap::Direction::lowest});
    for (uint32_t i = 0; i < sk::size + tail_bytes; i++) write_u8(dirty + i, 0xAB);
    game::heap::free(rdram, &ctx, dirty);
    game::write_vec3(rdram, desc + sd::start, {1, 2, 3});
    direction({0.5f, -2.0f, 3.0f}, 5.0f, 2.0f);
    write_u8(desc + sd::flags, 9);
    write_u16(desc + sd::render, 0x1601);
    const vaddr s = create(0, tail_bytes);
    // In a different block the zero checks below could pass on memory that was never dirty, so the
    // test stops here.
    ASSERT_EQ(s, dirty) << "the test needs the dirty block back";
    EXPECT_EQ(read_u8(s + game::listed_object::class_no), sk::class_plain);
    EXPECT_EQ(head(s).x, 1.0f);
    EXPECT_EQ(head(s).y, 2.0f);
    EXPECT_EQ(head(s).z, 3.0f);
    EXPECT_EQ(tail(s).x, 1.0f);
    EXPECT_EQ(tail(s).y, 2.0f);
    EXPECT_EQ(tail(s).z, 3.0f);
    // Each component of the direction times its own speed.
    const float head_velocity[3] = {2.5f, -10.0f, 15.0f}, tail_velocity[3] = {1.0f, -4.0f, 6.0f};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_f32(s + sk::head_velocity + 4 * i), head_velocity[i]) << i;
        EXPECT_EQ(read_f32(s + sk::tail_velocity + 4 * i), tail_velocity[i]) << i;
    }
    EXPECT_EQ(read_u8(s + sk::flags), 9);
    EXPECT_EQ(read_u16(s + sk::render), 0x1601);
    // Vertices are 16 bytes apart with the colour in the last four: 50, 60, 70, 80 is 0x323C4650.
    // Vertices 1 and 2 both carry the head colour.
    EXPECT_EQ(read_u32(s + sk::vertices + 12), 0x323C4650u) << "vertex 0 has the tail colour";
    EXPECT_EQ(read_u32(s + sk::vertices + 16 + 12), 0x0A141E28u);
    EXPECT_EQ(read_u32(s + sk::vertices + 32 + 12), 0x0A141E28u);
    for (uint32_t i = 0x52; i < sk::size + tail_bytes; i++) {
        // Skips only the colour bytes checked above, offsets 12 to 15 of each vertex; for vertex 1
        // these are 28 to 31 from the start of the vertices.
        if (i >= sk::vertices + 12 && i < sk::vertices + 48 && (i - sk::vertices) % 16 >= 12) continue;
        ASSERT_EQ(read_u8(s + i), 0) << "byte 0x" << std::hex << i;
    }
    for (uint8_t kind : {1, 2}) {
        const vaddr other = create(kind);
        ASSERT_NE(other, 0u);
        EXPECT_EQ(read_u8(other + game::listed_object::class_no), kind == 1 ? sk::class_83 : sk::class_plain);
    }
}

// Both ends start at the origin, so after two updates the signed length is 2 * (head - tail):
// speeds 1 and 2 give -2, the tail having passed the head.
TEST_F(StreakEffectTest, HeadAndTailTravelByTheirSpeeds) {
    struct Case {
        const char* name;
        float head, tail, length_after;
    };
    const Case cases[] = {{"equal speeds keep the length", 3.0f, 3.0f, 0.0f},
                          {"a tail at rest grows from the start", 3.0f, 0.0f, 6.0f},
                          {"a faster tail shrinks and turns it", 1.0f, 2.0f, -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        direction({1, 0, 0}, c.head, c.tail);
        const vaddr s = create(0);
        call(game::streak_effect_update, s);
        call(game::streak_effect_update, s);
        EXPECT_EQ(head(s).x, 2 * c.head);
        EXPECT_EQ(head(s).x - tail(s).x, c.length_after);
    }
}

// Below the fade start the alpha becomes the smaller of itself and life times rate. The product
// must be compared before it is narrowed to a byte: 270 cut to 8 bits would be 14 and win over
// 200. Life 4 gives 120, which lowers 200 but leaves 100 alone.
TEST_F(StreakEffectTest, TheFadeLowersTheAlphaAndNeverRaisesIt) {
    write_u8(desc + sd::flags, sk::counts_down | sk::fades);
    write_u16(desc + sd::fade_start, 10);
    write_u16(desc + sd::fade_rate, 30);
    struct Case {
        int16_t life;
        uint8_t alpha, after;
    };
    // Life 9 after the tick: 270 is above 200; life 4: 120.
    const Case cases[] = {{10, 200, 200}, {5, 200, 120}, {5, 100, 100}, {11, 200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        write_u16(desc + sd::life, static_cast<uint16_t>(c.life));
        write_u8(desc + sd::alpha, c.alpha);
        const vaddr s = create(0);
        call(game::streak_effect_update, s);
        EXPECT_EQ(read_u8(s + sk::alpha), c.after);
    }
}

// The countdown takes life 0 to -1 on the first update, which ends the streak.
TEST_F(StreakEffectTest, ALifeBelowZeroEndsItAndBothEndsReleaseTheScratch) {
    write_u8(desc + sd::flags, sk::counts_down);
    write_u16(desc + sd::life, 0);
    direction({1, 0, 0}, 1.0f, 1.0f);
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroy" : "free");
        const vaddr s = create(0);
        // The draw has to come first, since it is the scratch in use after a draw that both ends
        // must hand back.
        call(game::streak_effect_draw, list, s, 0u);
        // Kept in a local because the streak holding the pointer is about to end.
        const vaddr block = read_u32(s + sk::scratch);
        ASSERT_NE(block, 0u);
        EXPECT_EQ(owner_of(block), static_cast<uint32_t>(game::heap::Owner::level));
        if (destroy) {
            call(game::streak_effect_update, s);
            // Its speed of 1 would have put the head at x = 1, so 0 shows that the life is tested
            // before the movement.
            EXPECT_EQ(head(s).x, 0.0f) << "an ending streak does not move";
            EXPECT_EQ(read_u8(s + game::listed_object::class_no), game::object_data::retired_class);
        } else {
            call(game::object_free, s);
        }
        // The block is not freed at once but passes to the two_frames owner; the display list just
        // built still refers to its vertices.
        EXPECT_EQ(owner_of(block), static_cast<uint32_t>(game::heap::Owner::two_frames));
    }
}

TEST_F(StreakEffectTest, TheDrawWritesOneTriangleFacingTheEye) {
    struct Case {
        const char* name;
        game::Vec3 eye;
        // Coordinates are cut toward zero, not rounded: head minus offset is (121.97, -19.05,
        // -25.81) and is stored as (121, -19, -25).
        int16_t beside[2][3];  // vertices 1 and 2: head plus and minus the offset
    };
    // Head (100, 20, -30), tail (40, -10, 5), no axis shared: n = (head -
    // tail) x (head - eye) = (-17300, 30750, -3300), and 45 / |n| of it is
    // (-21.97, 39.05, -4.19); a swapped, negated or dropped term of the cross
    // product, or another length, moves a vertex.
    const Case cases[] = {{"eye to one side", {70, 60, 500}, {{78, 59, -34}, {121, -19, -25}}},
                          {"eye on the line", {220, 80, -100}, {{100, 20, -30}, {100, 20, -30}}}};
    // In the second case head - eye is (-120, -60, 70), minus twice head - tail, so n is zero. The
    // draw must then use no offset instead of dividing by the length, and both vertices land on
    // the head. `c` must stay a reference, as the first draw is recognised by its address.
    for (const Case& c : cases) {
        // The frame parity selects the scratch half, so each case runs once in either half.
        for (uint8_t parity : {0, 1}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int{parity});
            write_u8(game::frame_parity, parity);
            // The eye goes into the second camera record, matching the 1 passed to the draw as its
            // last argument.
            game::write_vec3(rdram, cameras + game::camera_record::size + game::camera_record::eye, c.eye);
            direction({1, 0, 0}, 10.0f, 4.0f);
            write_f32(desc + sd::half_width, 45.0f);
            const vaddr s = create(0);
            // Written after creation, because the creator puts both ends at the same start point.
            game::write_vec3(rdram, s + sk::head, {100, 20, -30});
            game::write_vec3(rdram, s + sk::tail, {40, -10, 5});
            // 48 bytes hold the three 16-byte vertices of one half.
            const test::GuardedScratch scratch(rdram, s + sk::scratch, 1, 0x80640000, 48, parity);
            const vaddr end = U32(call(game::streak_effect_draw, list, s, 1u));
            ASSERT_GE(end, list + 16);
            // The render states, through the real state cache: the first
            // draw sets them (the alpha in the environment colour), later
            // draws find them set.
            const bool first = &c == cases && parity == 0;
            // The last 16 bytes are left out, as they hold the drawing commands checked below. The
            // alpha of 200 appears as 0xC8 in the environment colour.
            EXPECT_EQ(test::display_list_texts(rdram, list, end - 16),
                      first ? (std::vector<std::string>{"geometry mode keep 0xE0F9FF set 0x00000000",
                                                        "geometry mode keep 0xFFFFFF set 0x00200005", "pipe sync",
                                                        "env colour 0x000000C8", "combine 0x000000 0x00000000",
                                                        "other mode 0x082CAF 0x00000000"})
                            : std::vector<std::string>{});
            // Two commands of 8 bytes close the list: one loads three vertices from the current
            // half, the other draws a triangle from them, its indices 0, 1, 2 stored doubled as 00
            // 02 04.
            EXPECT_EQ(read_u32(end - 16), 0x01003006u);
            EXPECT_EQ(read_u32(end - 12), scratch.current());
            EXPECT_EQ(read_u32(end - 8), 0x05000204u);
            EXPECT_EQ(read_u32(end - 4), 0u);
            const vaddr v = scratch.current();
            const int16_t at_tail[3] = {40, -10, 5};
            for (uint32_t i = 0; i < 3; i++) {
                SCOPED_TRACE(i);
                // Coordinates are signed 16-bit values; without the cast, -10 would read as 65526.
                EXPECT_EQ(static_cast<int16_t>(read_u16(v + 2 * i)), at_tail[i]) << "the tip at the tail";
                EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 + 2 * i)), c.beside[0][i]);
                EXPECT_EQ(static_cast<int16_t>(read_u16(v + 32 + 2 * i)), c.beside[1][i]);
            }
            // Checked last, so that it covers everything the draw wrote outside its own half.
            EXPECT_TRUE(scratch.intact());
        }
    }
}

} // namespace streak_effect_test
