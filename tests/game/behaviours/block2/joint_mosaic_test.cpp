// The class-52 mosaic box on the real heap and object lists, over a
// synthetic 16-bit frame buffer: the rectangle a projected joint gives,
// the in-place mosaic, the messages that follow or end its character, and a
// box spawned by the scene dispatcher running under the real class-52
// update and pass.
#include <gtest/gtest.h>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/frame.h"
#include "game/lights/class52.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "object_family_fixture.h"
#include "support/game_maths.h"
#include "game/behaviours/common/matrix_builders.h"

namespace joint_mosaic_test {

using game::vaddr;
namespace jm = game::joint_mosaic;
namespace c52 = game::class52;

// The frame buffer takes 320 x 240 x 2 = 0x25800 bytes and ends at 0x80425800, well below the
// joint matrices, so a mosaic over the whole screen could not reach the other blocks.
constexpr vaddr buffer = 0x80400000, joints = 0x80580000, data_block = 0x80581000, position = 0x80582000;
constexpr uint32_t width = 320, height = 240;

class JointMosaic : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        test::plant_game_maths(rdram);
        namespace ocd = game::object_class_descriptor;
        bind(c52::object_class, ocd::destroy, 0x15169804);  // retire
        bind(c52::object_class, ocd::free, 0x15169824);
        // The three tables are indexed by the kinds an object carries. The scene test below reads
        // update kind 1 and pass kind 0 from its box, so these entries are what the class-52
        // update and pass run for it.
        write_u32(c52::kind_table + 4 * 1, 0x150CE200);
        write_u32(c52::pass_table + 4 * 0, 0x150CE450);
        write_u32(c52::message_table + 4 * 2, 0x150CE694);
        write_u32(jm::screen_width, width);
        // With this half size a projected scale of 2 gives 20 pixels each way, and a scale of 1
        // gives 10. The expected rectangles in the tests rest on it.
        write_f32(jm::half_size, 10.0f);
        write_f32(jm::right_limit, 300.0f);
        write_u32(char_a, 1);  // a live record
        write_u32(char_a + 0x1D4, joints);
        // Each matrix takes 64 bytes, and its diagonal floats lie five elements, 20 bytes, apart.
        for (uint32_t i = 0; i < 4; i++) write_f32(joints + 64 * jm::joint + 20 * i, 1.0f);  // identity
        // The projection is replaced, so a test picks the screen point directly. The lambda reads
        // the fixture's members when it is called, so an aim() made after SetUp applies to the
        // next update.
        neighbours.fake(game::fn::world_to_screen, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::world_to_screen);
            game::write_f32(r, received.address("screen"), screen_x);
            game::write_f32(r, received.address("screen") + 4, screen_y);
            game::write_f32(r, received.address("inverse_w"), scale);
            // The answer in r2 tells whether the joint is in front of the camera; the outputs are
            // written either way.
            c->r2 = in_front ? 1 : 0;
        });
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) write_u16(pixel(x, y), original(x, y));
        }
    }
    static vaddr pixel(uint32_t x, uint32_t y) { return buffer + 2 * (y * width + x); }
    // A pixel's value is its own index, so a copied pixel tells where it came from. The 16 bits
    // wrap at index 65536, which is x 256 of row 204; the mosaic tests stay in the top rows, where
    // values are unique.
    static uint16_t original(uint32_t x, uint32_t y) { return static_cast<uint16_t>(y * width + x); }
    // The lifetime is widened from a signed 16-bit value, so a negative one would reach the
    // spawner sign-extended.
    vaddr box(int16_t lifetime = 100) {
        return U32(call(game::type_spawn_mosaic_box, char_a, static_cast<uint32_t>(lifetime), 0x21u, 0u));
    }
    void aim(float x, float y, float s = 2.0f, bool front = true) {
        screen_x = x, screen_y = y, scale = s, in_front = front;
    }
    int32_t rect(vaddr o, game::RecordField<int32_t> f) { return game::load(rdram, o, f); }
    // Bit 0 alone carries the visibility; the other bits of the field are masked off.
    bool visible(vaddr o) { return (game::load(rdram, o, jm::visible) & 1) != 0; }
    // Compares the whole screen with the starting pattern, so a stray write outside the rectangle
    // raises the count as well.
    uint32_t changed_pixels() {
        uint32_t n = 0;
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) n += read_u16(pixel(x, y)) != original(x, y);
        }
        return n;
    }

    float screen_x = 0, screen_y = 0, scale = 1;
    bool in_front = true;
};

TEST_F(JointMosaic, TheRectangleIsClampedToTheScreen) {
    const vaddr o = box();
    ASSERT_NE(o, 0u);
    // The step is checked at creation, before any update has run.
    EXPECT_EQ(game::load(rdram, o, jm::step), 10000u);
    EXPECT_FALSE(visible(o)) << "clear at creation";
    struct Row {
        const char* what;
        float x, y;
        bool shows;
        int32_t left, top, right, bottom;
    };
    // Half sizes 10 x scale 2: 20 each way.
    const Row rows[] = {
        {"inside", 100, 100, true, 80, 80, 120, 120},
        {"over the left and top edges", 5, 5, true, 0, 0, 25, 25},
        {"over the right and bottom edges", 290, 210, true, 270, 190, 291, 215},
        {"left edge on the limit", 320, 100, true, 300, 80, 291, 120},
        {"top edge on 215", 100, 235, true, 80, 215, 120, 215},
        {"wholly right", 400, 100, false, 380, 80, 420, 120},
        {"wholly above", 100, -30, false, 80, -50, 120, -10},
    };
    // One box goes through all the rows, so each update has to replace the rectangle and the
    // visible bit left by the row before. The last two rows follow visible ones and therefore show
    // the bit being cleared.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        aim(r.x, r.y);
        // The update answers 1 for hidden boxes too: being off the screen does not end a box. At
        // (290, 210) the raw right and bottom are 310 and 230, clamped to 291 and 215.
        EXPECT_EQ(call(game::joint_screen_rect_update, o), 1u);
        EXPECT_EQ(visible(o), r.shows);
        // Clamping can leave left beyond right: at x 320 the left is 300, still within the right
        // limit, while the right is cut from 340 to 291, and the box counts as visible. Wholly
        // hidden rows keep their raw edges, such as 380 to 420.
        EXPECT_EQ(rect(o, jm::left), r.left);
        EXPECT_EQ(rect(o, jm::top), r.top);
        EXPECT_EQ(rect(o, jm::right), r.right);
        EXPECT_EQ(rect(o, jm::bottom), r.bottom);
    }
}

TEST_F(JointMosaic, SamplesSpanSevenColumnsThenRepeatInPlace) {
    const vaddr o = box();
    aim(40, 20, 1.0f);  // columns 30..50 by rows 10..30: the two maps differ
    call(game::joint_screen_rect_update, o);
    ASSERT_TRUE(visible(o));
    call(game::joint_screen_rect_mosaic, o, buffer);
    // From the first index f: f..f+6 sample f, f+7..f+13 sample f+6; the
    // remainder carries, so f+14..f+19 sample f+13 and f+20 samples f+19.
    const auto source = [](uint32_t i, uint32_t f) {
        // For example column 44 has d = 14 and samples column 43, and row 17 has d = 7 and samples
        // row 16.
        const uint32_t d = i - f;
        return f + (d <= 6 ? 0u : d <= 13 ? 6u : d <= 19 ? 13u : 19u);
    };
    for (uint32_t y = 10; y <= 30; y++) {
        for (uint32_t x = 30; x <= 50; x++) {
            // The expected value comes from the starting pattern, not from the current buffer.
            // Column 36 is itself overwritten with column 30's pixel, yet columns 37 to 43 must
            // show what column 36 held before.
            ASSERT_EQ(read_u16(pixel(x, y)), original(source(x, 30), source(y, 10))) << x << "," << y;
        }
    }
    // One pixel just beyond each of the four sides, since both ends of the rectangle are
    // inclusive.
    EXPECT_EQ(read_u16(pixel(29, 10)), original(29, 10)) << "outside the rectangle";
    EXPECT_EQ(read_u16(pixel(51, 30)), original(51, 30));
    EXPECT_EQ(read_u16(pixel(30, 31)), original(30, 31));
    EXPECT_EQ(read_u16(pixel(30, 9)), original(30, 9));
    // Only offset 0 samples itself, so of the 441 pixels just (30, 10) keeps its value and 440
    // change.
    EXPECT_EQ(changed_pixels(), 21u * 21u - 1u) << "every pixel but the first sample's own";
}

TEST_F(JointMosaic, AJointBehindTheCameraChangesNothing) {
    const vaddr o = box();
    // The box is made visible first, so the cleared bit below is the work of the second update and
    // not the state at creation.
    aim(100, 100);
    call(game::joint_screen_rect_update, o);
    ASSERT_TRUE(visible(o));
    aim(100, 100, 2.0f, false);
    EXPECT_EQ(call(game::joint_screen_rect_update, o), 1u);
    EXPECT_FALSE(visible(o));
    // The mosaic must check the visible bit itself, as it is called here on a hidden box.
    call(game::joint_screen_rect_mosaic, o, buffer);
    EXPECT_EQ(changed_pixels(), 0u);
    // No joint matrices: alive and hidden; an emptied record ends it.
    write_u32(char_a + 0x1D4, 0);
    EXPECT_EQ(call(game::joint_screen_rect_update, o), 1u);
    EXPECT_FALSE(visible(o));
    // The matrices are put back before the id changes, so the 0 answer can come only from the id.
    write_u32(char_a + 0x1D4, joints);
    write_u8(char_a + 0x3B, 8);
    EXPECT_EQ(call(game::joint_screen_rect_update, o), 0u) << "the record now carries another id";
}

TEST_F(JointMosaic, MessagesFollowTheCharacterAndRemovalByIdAlone) {
    const vaddr o = box();
    // For message 45 the block holds the new record at 0, the old record at 4 and the ids from
    // byte 8. A box reacts only when the old record is its own character.
    write_u32(data_block, 0x80508000);
    write_u32(data_block + 4, 0x80509000);
    write_bytes(data_block + 8, {1, 2});
    call(game::joint_screen_rect_message, o, data_block, 45u);
    EXPECT_EQ(game::load(rdram, o, jm::character), char_a) << "a hand-over between two others";
    write_u32(data_block + 4, char_a);
    call(game::joint_screen_rect_message, o, data_block, 45u);
    EXPECT_EQ(game::load(rdram, o, jm::character), 0x80508000u) << "B becomes A";
    // The id moves along with the record; it is the first of the two id bytes.
    EXPECT_EQ(game::load(rdram, o, jm::id), 1);
    // For message 0 the block holds a record at 0 and an id in the byte at 4. The record here is a
    // stranger's throughout, so the removal below rests on the id.
    write_u32(data_block, 0x8050A000);
    write_u8(data_block + 4, 9);
    call(game::joint_screen_rect_message, o, data_block, 0u);
    EXPECT_TRUE(listed(c52::object_class, o)) << "neither the record nor the id";
    write_u8(data_block + 4, 1);
    // Id 1 is the one the box took over in the hand-over above, not the one it was spawned with.
    call(game::joint_screen_rect_message, o, data_block, 0u);
    EXPECT_FALSE(listed(c52::object_class, o)) << "the id alone";
    EXPECT_EQ(call(game::type_spawn_mosaic_box, 0u, 100u, 0x21u, 0u), 0u) << "no character";
}

TEST_F(JointMosaic, ASceneSpawnedBoxRunsUnderTheClass52UpdateAndPass) {
    // Scene command 96 for char_a: the box lives until the next command 96
    // (none: the scene's end, 30 ticks on).
    constexpr vaddr record = 0x80583000;
    write_bytes(record, {5, 0, 0, 96, 0, 0, 0, 0});
    call(game::func_150265CC, record, 0u, 0u, static_cast<uint32_t>(-30), 0u, char_a, 0u, position, 3u, 0u);
    // The dispatcher's result is not used; the box is taken from the head of the class list.
    const vaddr o = read_u32(game::object_list_head(0, c52::object_class));
    ASSERT_NE(o, 0u);
    EXPECT_EQ(game::load(rdram, o, c52::lifetime), 30);
    EXPECT_EQ(game::load(rdram, o, c52::update_kind), 1);
    EXPECT_EQ(game::load(rdram, o, c52::pass_kind), 0);
    // The rectangle becomes columns and rows 10 to 30.
    aim(20, 20, 1.0f);
    // With 1 in this word the update leaves the box alive. With 31, further down, the next update
    // uses up a lifetime that started at 30.
    write_u32(0x800BE9E4, 1);
    call(game::light_class52_update, o);
    ASSERT_TRUE(visible(o));
    call(game::class52_scheduler_pass, buffer);
    // Pixel (30, 30) is at offset 20 from the first index 10 on both axes, so it samples offset
    // 19, which is (29, 29).
    EXPECT_EQ(read_u16(pixel(30, 30)), original(29, 29));
    EXPECT_EQ(changed_pixels(), 21u * 21u - 1u) << "every pixel but the first sample's own";
    write_u32(0x800BE9E4, 31);
    call(game::light_class52_update, o);
    EXPECT_FALSE(listed(c52::object_class, o)) << "the lifetime ran out";
}

} // namespace joint_mosaic_test
