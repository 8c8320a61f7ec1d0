// The screen presentation's requests on the real heap, object lists and
// class-94 objects; the class-90 effect of request 1 is a fake that makes a
// real object, so destroying it is real too.
#include <gtest/gtest.h>

#include <vector>

#include "game/behaviours/block1/screen_sequence.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "modes/object_fixture.h"
#include "game/spray_effects/screen_filter.h"

namespace screen_sequence_test {

using game::vaddr;
namespace fn = game::fn;
namespace sq = game::screen_seq;
namespace ss = game::screen_sprite;
namespace lo = game::listed_object;
constexpr uint32_t effect_class = 90;

// A test writes a request number to the state byte, runs the presentation once and looks at the
// slots, the effect pointer and the sprites they refer to. The sprites and their updates are real,
// so a test can also play an animation through to its end.
class ScreenSequence : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        neighbours.fake(fn::effect_class90_create, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::effect_class90_create);
            effect_args.push_back(
                {received.u32("kind"), received.u32("frames"), received.u32("red"), received.u32("green"), received.u32("view")});
            // The arguments are noted first, then a real object is made and its address is
            // returned in r2, so the presentation holds a pointer that can truly be destroyed
            // later.
            c->r2 = game::call(r, c, game::object_create, effect_class, 0u, 32u, 0u, 0xFFu, 1u);
        });
        // One tick per update keeps the sums in the tests simple. The width of 320 decides how far
        // out the bracket pieces start.
        write_u32(game::frame_ticks, 1);
        write_u32(game::view_sizes_w, 320);
        // The hook table pairs the callbacks with their indices.
        const std::pair<int, vaddr> hooks[] = {{sq::scroll, fn::screen_sprite_scroll_cb.address}, {sq::reel_item, fn::screen_reel_item_cb.address},
                                               {sq::grow, fn::screen_sprite_grow_cb.address}, {sq::converge, fn::screen_sprite_converge_cb.address},
                                               {sq::reel_result, fn::screen_reel_result_cb.address}};
        // The table has four bytes per index. A sprite stores only the index, so its update could
        // not reach a callback missing from here.
        for (auto [i, at] : hooks) write_u32(game::sprite_data::object_event_hooks + 4 * i, at);
    }

    void request(uint8_t r) {
        write_u8(sq::state, r);
        call(game::func_150B6BC0);
    }

    vaddr slot(uint32_t i) { return read_u32(sq::slot(i)); }
    // Destroying an object changes its class number, and the record can still be read afterwards.
    // That is how tests check old addresses they have kept.
    bool retired(vaddr o) { return read_u8(o + lo::class_no) == game::object_data::retired_class; }
    // The test for 0 comes first, so an empty slot is never read through.
    bool live_sprite(vaddr o) { return o != 0 && read_u8(o + lo::class_no) == ss::cls; }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    std::vector<vaddr> slots() {
        std::vector<vaddr> out;
        for (uint32_t i = 0; i < sq::slot_count; i++) out.push_back(slot(i));
        return out;
    }
    // Records destroys of both classes, in order, instead of retiring.
    std::vector<vaddr> watch_destroys() {
        // The handler takes the object from r4, the first argument register in the MIPS calling
        // convention. It only notes the address, so the order of the calls can be compared
        // afterwards.
        const vaddr h = handler([this](uint8_t*, recomp_context* c) { destroyed.push_back(U32(c->r4)); });
        set_handler(ss::cls, game::object_class_descriptor::destroy, h);
        set_handler(effect_class, game::object_class_descriptor::destroy, h);
        return {};
    }

    std::vector<std::vector<uint32_t>> effect_args;
    std::vector<vaddr> destroyed;
};

// The values lie around and between the requests 1, 2 and 4 to 10. The state byte must keep its
// value and not turn idle, and no class-90 effect may be made.
TEST_F(ScreenSequence, StatesOutsideTheRequestsDoNothing) {
    for (uint8_t s : {0, 3, 11, 200}) {
        write_u32(sq::slot(4), 0x80123450);  // a planted word no request here may touch
        request(s);
        EXPECT_EQ(read_u8(sq::state), s);
        EXPECT_EQ(slot(4), 0x80123450u) << int{s};
    }
    EXPECT_TRUE(effect_args.empty());
}

TEST_F(ScreenSequence, EveryRequestEndsIdle) {
    for (uint8_t r = 1; r <= 10; r++) {
        // State 3 is no request: the presentation leaves it as it is, so it would not end idle.
        // The others run in turn on one heap, each on top of what the earlier ones left.
        if (r == 3) continue;
        request(r);
        EXPECT_EQ(read_u8(sq::state), sq::idle) << int{r};
    }
}

// The stop request has to pass over empty slots without writing through address 0. With a reel
// present it sets word3 to 1 in slots 5 to 7, the flag the item callback looks for, and leaves the
// panel in slot 9 alone.
TEST_F(ScreenSequence, ReelStopWithEmptySlotsOnlyIdlesAndFlagsHeldItems) {
    request(2);
    EXPECT_EQ(read_u8(sq::state), sq::idle);
    for (vaddr s : slots()) EXPECT_EQ(s, 0u);
    request(10);
    request(2);
    for (uint32_t i = 5; i <= 7; i++) EXPECT_EQ(read_u32(slot(i) + sq::word3), 1u) << i;
    EXPECT_EQ(read_u32(slot(9) + sq::word3), 0u) << "the panel is no reel item";
}

// Request 1 treats its two kinds of pointer differently: the old effect is destroyed before a new
// one is made, while the slots are merely set to 0 and their sprites live on.
TEST_F(ScreenSequence, StartTwiceEndsTheFirstEffectAndForgetsTheSlots) {
    write_u32(0x800BE9E8, 2);  // the shaking camera
    request(5);
    const vaddr badge = slot(0);
    ASSERT_TRUE(live_sprite(badge));
    request(1);
    const vaddr first = read_u32(sq::effect);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_TRUE(live_sprite(badge)) << "forgotten, not destroyed";
    request(1);
    EXPECT_TRUE(retired(first));
    EXPECT_NE(read_u32(sq::effect), 0u);
    ASSERT_EQ(effect_args.size(), 2u);
    // The last value is the 2 planted as the camera at the start of the test; it reaches the
    // effect as its view.
    EXPECT_EQ(effect_args[0], (std::vector<uint32_t>{0, 0, 255, 0, 2}));
}

// The order of the requests matters. Request 1 comes first because it empties the slots, and 8 and
// 10 later clear slots 1 and 2, so the clear also meets empty slots it must skip.
TEST_F(ScreenSequence, ClearDestroysTheEffectThenTheSlotsInOrder) {
    request(1);
    request(5);
    request(7);
    request(9);
    request(8);
    request(10);
    const vaddr effect = read_u32(sq::effect);
    // Collected before request 4, which sets the pointers to 0.
    std::vector<vaddr> expected{effect};
    for (vaddr s : slots()) if (s != 0) expected.push_back(s);
    // Hooked up only now, so the sprites that requests 8 and 10 replaced do not appear among the
    // destroys.
    watch_destroys();
    request(4);
    EXPECT_EQ(destroyed, expected);
    EXPECT_EQ(read_u32(sq::effect), 0u);
    for (vaddr s : slots()) EXPECT_EQ(s, 0u);
}

// Request 5 fills slot 0 and request 6 clears it again in favour of slot 3. Requests 7 and 9 make
// the same panel in slots 1 and 2, different only in x.
TEST_F(ScreenSequence, BadgeAndPanelsGrowFromTheirTemplates) {
    request(5);
    const vaddr badge = slot(0);
    request(6);
    EXPECT_TRUE(retired(badge));
    EXPECT_EQ(slot(0), 0u);
    const vaddr animated = slot(3);
    ASSERT_TRUE(live_sprite(animated));
    EXPECT_EQ(read_u8(animated + ss::frame_count), 15);
    EXPECT_EQ(read_u16(animated + ss::frame_speed), 77);
    EXPECT_EQ(read_u16(animated + ss::scale_x), 0x1000);
    request(6);
    EXPECT_TRUE(retired(animated)) << "a second animation replaces the first";

    request(7);
    request(9);
    struct Row {
        uint32_t slot;
        float x;
    };
    for (Row r : {Row{1, 60.0f}, Row{2, 230.0f}}) {
        const vaddr p = slot(r.slot);
        ASSERT_TRUE(live_sprite(p));
        EXPECT_EQ(read_u32(p + ss::header), sq::panel_sprite);
        EXPECT_EQ(read_f32(p + ss::screen_x), r.x);
        EXPECT_EQ(read_f32(p + ss::screen_y), 170.0f);
        EXPECT_EQ(read_u16(p + ss::scale_x), 0x51);
        EXPECT_EQ(read_u16(p + ss::width), 88);
        EXPECT_EQ(read_u16(p + ss::height), 64);
        EXPECT_EQ(static_cast<int8_t>(read_u8(p + ss::event_hook)), sq::grow);
        EXPECT_EQ(read_u8(p + ss::combine_mode), 0x15);
        EXPECT_EQ(read_u8(p + lo::tag), 0xFF);
    }
    // The panels grow through the real update: width first, 16 ticks each.
    const vaddr p = slot(1);
    // Each tick adds 0x100. After 15 ticks the width is 0x51 + 0xF00 = 0xF51, and the 16th would
    // make 0x1051 but is held at 0x1000. The height does not move until the width is full, so it
    // needs 16 ticks more.
    for (int i = 0; i < 16; i++) call(game::object_class94_update, p);
    EXPECT_EQ(read_u16(p + ss::scale_x), 0x1000);
    EXPECT_EQ(read_u16(p + ss::scale_y), 0x51);
    for (int i = 0; i < 16; i++) call(game::object_class94_update, p);
    EXPECT_EQ(read_u16(p + ss::scale_y), 0x1000);
}

// Request 8 destroys the panel of request 7 as well as its own earlier pair. The old addresses are
// kept in locals because the slots are overwritten.
TEST_F(ScreenSequence, MarqueeTwiceReplacesSlotsFourAndEight) {
    request(7);
    const vaddr left = slot(1);
    request(8);
    EXPECT_TRUE(retired(left));
    const vaddr marquee = slot(4), panel = slot(8);
    ASSERT_TRUE(live_sprite(marquee));
    ASSERT_TRUE(live_sprite(panel));
    request(8);
    EXPECT_TRUE(retired(marquee));
    EXPECT_TRUE(retired(panel));
    EXPECT_EQ(slot(1), 0u);
    const vaddr m = slot(4), q = slot(8);
    EXPECT_EQ(read_u32(m + ss::header), sq::marquee_sprite);
    EXPECT_EQ(read_u32(m + ss::image_ref), sq::marquee_back_sprite);
    // Read as signed: the scroll starts at -2048 and counts upwards.
    EXPECT_EQ(s16(m + ss::extra_a), -2048);
    EXPECT_EQ(s16(m + ss::extra_b), 9);
    EXPECT_EQ(read_u8(m + ss::flags), 3);
    EXPECT_EQ(read_u8(m + ss::blend), 2);
    EXPECT_EQ(read_u8(m + ss::othermode_entry), 13);
    EXPECT_EQ(read_u8(m + ss::combine_mode), 18);
    EXPECT_EQ(static_cast<int8_t>(read_u8(m + ss::event_hook)), sq::scroll);
    EXPECT_EQ(read_u32(q + ss::header), sq::panel_sprite);
    EXPECT_EQ(s16(q + ss::extra_a), 0);
    EXPECT_EQ(read_u16(q + ss::width), 88);
    EXPECT_EQ(read_u8(q + ss::event_hook), 0);
    EXPECT_EQ(read_u8(q + ss::othermode_entry), 7);
    EXPECT_EQ(read_u8(q + ss::combine_mode), 17);
    EXPECT_EQ(read_u8(q + ss::blend), 1);
    EXPECT_EQ(read_u8(q + ss::flags), 3) << "the panel keeps the marquee's flags";
}

// Request 10 destroys the panel of request 9 and, when repeated, its own four sprites.
TEST_F(ScreenSequence, ReelHasThreeItemsAndItsPanel) {
    request(9);
    const vaddr right = slot(2);
    request(10);
    // Saved before the second request 10 puts new addresses in these slots.
    const std::vector<vaddr> first{slot(5), slot(6), slot(7), slot(9)};
    request(10);
    EXPECT_TRUE(retired(right));
    EXPECT_EQ(slot(2), 0u);
    for (vaddr o : first) EXPECT_TRUE(retired(o));
    struct Row {
        uint32_t slot;
        uint32_t index;
        float y;
        uint8_t alpha;
    };
    // The index goes up by 0x100 per item and doubles as the starting frame position. Word2 keeps
    // the item's own row as an integer, so the item can find it again after spinning. The centre
    // row, 170, starts opaque and the two beside it at 128.
    for (Row r : {Row{5, 0, 150.0f, 128}, Row{6, 0x100, 170.0f, 255}, Row{7, 0x200, 190.0f, 128}}) {
        const vaddr o = slot(r.slot);
        EXPECT_EQ(read_u32(o + ss::header), sq::reel_sprite);
        EXPECT_EQ(read_u32(o + sq::word1), r.index);
        EXPECT_EQ(read_u16(o + ss::frame_pos), r.index);
        EXPECT_EQ(read_u32(o + sq::word2), static_cast<uint32_t>(r.y));
        EXPECT_EQ(read_f32(o + ss::screen_y), r.y);
        EXPECT_EQ(read_u8(o + ss::prim[3]), r.alpha);
        EXPECT_EQ(read_u8(o + ss::frame_count), 3);
    }
    const vaddr panel = slot(9);
    EXPECT_EQ(read_u32(panel + ss::header), sq::panel_sprite);
    EXPECT_EQ(read_u8(panel + ss::frame_count), 0);
    // The panel carries the same two words as the third item, 0x200 and 190, although it is drawn
    // at 170.
    EXPECT_EQ(read_u32(panel + sq::word1), 0x200u);
    EXPECT_EQ(read_u32(panel + sq::word2), 190u);
    EXPECT_EQ(read_f32(panel + ss::screen_y), 170.0f);
}

// The reel plays out through the real class-94 update and the hook table.
TEST_F(ScreenSequence, ReelStopsOnRequestAndTheCentreBecomesTheResult) {
    request(10);
    const vaddr items[3] = {slot(5), slot(6), slot(7)};
    // An item moves 3 pixels per tick round a loop of 60, so 200 updates take it round ten times.
    // Word3 must still be 0, since only request 2 sets it.
    for (int f = 0; f < 200; f++) for (vaddr o : items) call(game::object_class94_update, o);
    for (vaddr o : items) EXPECT_EQ(read_u32(o + sq::word3), 0u) << "without a stop the reel spins on";
    request(2);
    // An item passes its own row every 20 updates, but its frame changes once per loop, so row and
    // frame agree only every third loop, or 60 updates. The 400 leave ample time for that and for
    // the result's slide.
    for (int f = 0; f < 400; f++) for (vaddr o : items) call(game::object_class94_update, o);
    EXPECT_EQ(read_f32(items[0] + ss::screen_y), 150.0f);
    // The resting alpha of a side item. While spinning, the same row gives 95.
    EXPECT_EQ(read_u8(items[0] + ss::prim[3]), 75);
    EXPECT_EQ(read_f32(items[2] + ss::screen_y), 190.0f);
    // The centre item is not replaced by a new object: the same record gets another header, hook
    // and size, and its word1 changes from the item's index to the progress of the slide.
    const vaddr result = items[1];
    EXPECT_EQ(read_u32(result + ss::header), sq::result_sprite);
    EXPECT_EQ(static_cast<int8_t>(read_u8(result + ss::event_hook)), sq::reel_result);
    EXPECT_EQ(read_u16(result + ss::width), 128);
    EXPECT_EQ(read_u32(result + sq::word1), 30u);
    EXPECT_EQ(read_f32(result + ss::screen_x), 146.0f);
    EXPECT_EQ(read_f32(result + ss::screen_y), 120.0f);
}

class ScreenSpriteCallbacks : public ScreenSequence {
protected:
    // Made on first use and then shared within a test. The bracket tests count every class-94
    // object in the list, so a sprite made in SetUp would be a fifth piece there.
    vaddr sprite() {
        if (o_ == 0) {
            o_ = create(ss::cls, 0, 0xFF, ss::size);
            // Clearing starts at the payload, so the fields before it that object_create filled in
            // stay intact.
            for (uint32_t i = lo::payload; i < ss::size; i += 4) write_u32(o_ + i, 0);
        }
        return o_;
    }
    vaddr o_ = 0;
};

TEST_F(ScreenSpriteCallbacks, MarqueeOffsetJumpsBackPast2048) {
    struct Row {
        int16_t before;
        int32_t ticks;
        int16_t after;
    };
    // The offset grows by 48 per tick. 2000 + 48 is exactly 2048 and stays, while 2001 + 48 is
    // past it and becomes -3072. The excess is dropped: 2000 + 6 x 48 = 2288 also lands on -3072.
    for (Row r : {Row{2000, 1, 2048}, Row{2001, 1, -3072}, Row{-3072, 2, -2976}, Row{2000, 6, -3072}}) {
        write_u32(game::frame_ticks, static_cast<uint32_t>(r.ticks));
        write_u16(sprite() + ss::extra_a, static_cast<uint16_t>(r.before));
        call(game::screen_sprite_scroll_cb, sprite());
        EXPECT_EQ(s16(sprite() + ss::extra_a), r.after) << r.before << " + 48 x " << r.ticks;
    }
}

TEST_F(ScreenSpriteCallbacks, GrowthWidensFirstAndClampsAtFullSize) {
    struct Row {
        uint16_t x, y;
        int32_t ticks;
        uint16_t x_after, y_after;
    };
    // In the second row the width is brought back to 0x1000, and the height still waits for the
    // next call. In the third, 0xF80 + 2 x 0x100 = 0x1180 is cut to 0x1000.
    for (Row r : {Row{0x51, 0x51, 1, 0x151, 0x51}, Row{0x1100, 0x51, 1, 0x1000, 0x51}, Row{0x1000, 0xF80, 2, 0x1000, 0x1000},
                  Row{0x1000, 0x1000, 3, 0x1000, 0x1000}}) {
        write_u32(game::frame_ticks, static_cast<uint32_t>(r.ticks));
        write_u16(sprite() + ss::scale_x, r.x);
        write_u16(sprite() + ss::scale_y, r.y);
        call(game::screen_sprite_grow_cb, sprite());
        EXPECT_EQ(read_u16(sprite() + ss::scale_x), r.x_after) << std::hex << r.x;
        EXPECT_EQ(read_u16(sprite() + ss::scale_y), r.y_after) << std::hex << r.y;
    }
}

TEST_F(ScreenSpriteCallbacks, SpinningItemsFadeByTheirDistanceFromTheCentreLine) {
    const vaddr o = sprite();
    // The frame position counts 0x100 per frame, so with three frames it must go back to 0 on
    // reaching 0x300.
    write_u8(o + ss::frame_count, 3);
    struct Row {
        float y_before, y_after;
        uint8_t alpha;
        uint16_t frame_after;
    };
    // Alpha is 255 less 8 for each pixel between the new y and 170: at 150 that is 255 - 160 = 95.
    // The last row crosses the top: 142 - 3 = 139 is moved down by 60 to 199, and only then does
    // the frame advance.
    for (Row r : {Row{173, 170, 255, 0}, Row{153, 150, 95, 0}, Row{193, 190, 95, 0}, Row{203, 200, 15, 0},
                  Row{142, 199, 23, 0x100}}) {
        write_u16(o + ss::frame_pos, 0);
        write_f32(o + ss::screen_y, r.y_before);
        call(game::screen_reel_item_cb, o);
        EXPECT_EQ(read_f32(o + ss::screen_y), r.y_after) << r.y_before;
        EXPECT_EQ(read_u8(o + ss::prim[3]), r.alpha) << r.y_before;
        EXPECT_EQ(read_u16(o + ss::frame_pos), r.frame_after) << r.y_before;
    }
    // The last frame wraps to the first; a stopped item off its own frame spins on.
    write_u16(o + ss::frame_pos, 0x200);
    write_f32(o + ss::screen_y, 141.0f);
    write_u32(o + sq::word3, 1);
    write_u32(o + sq::word2, 150);
    call(game::screen_reel_item_cb, o);
    EXPECT_EQ(read_u16(o + ss::frame_pos), 0);
    // 141 - 3 = 138 goes on to 198. That is not the row 150 held in word2, so the stop flag alone
    // does not halt the item.
    EXPECT_EQ(read_f32(o + ss::screen_y), 198.0f);
}

TEST_F(ScreenSpriteCallbacks, ResultSlidesToItsCornerThenBlinks) {
    const vaddr o = sprite();
    write_u32(game::frame_ticks, 6);
    write_u8(o + ss::prim[3], 255);
    // Progress gains 2 per tick, so 6 ticks give 12 of 30. The y offset is then -50 x 12 / 30 =
    // -20, from 170 to 150.
    call(game::screen_reel_result_cb, o);
    EXPECT_EQ(read_u32(o + sq::word1), 12u);
    EXPECT_EQ(read_f32(o + ss::screen_x), 230.0f - 33.0f);  // -84 x 12 / 30 = -33.6, truncated
    EXPECT_EQ(read_f32(o + ss::screen_y), 150.0f);
    call(game::screen_reel_result_cb, o);
    call(game::screen_reel_result_cb, o);
    EXPECT_EQ(read_u32(o + sq::word1), 30u) << "progress stops at 30";
    EXPECT_EQ(read_u8(o + ss::prim[3]), 255) << "no blink before the slide is done";
    // The blink adds 8 per tick. 255 + 48 = 303 would leave 47 in a byte, but the expected value
    // is 0: past the top, alpha starts again from 0.
    call(game::screen_reel_result_cb, o);
    EXPECT_EQ(read_u8(o + ss::prim[3]), 0) << "255 + 48 wraps to 0";
    call(game::screen_reel_result_cb, o);
    EXPECT_EQ(read_u8(o + ss::prim[3]), 48);
}

TEST_F(ScreenSpriteCallbacks, BracketPiecesStartAtTheFartherEdgeAndCloseIn) {
    struct Row {
        int32_t x;
        int32_t reach;
    };
    // The reach is the larger of x and 320 - x, so 159 gives 161 and 300 gives 300. All four
    // pieces use it, the vertical pair included.
    for (Row r : {Row{160, 160}, Row{159, 161}, Row{0, 320}, Row{300, 300}}) {
        call(game::class94_quad_spawn, static_cast<uint32_t>(r.x), 100u, 10u, 7u);
        const auto pieces = list(0, ss::cls);
        ASSERT_EQ(pieces.size(), 4u);
        // The list holds the newest first: right, left, bottom, top.
        const float starts[4][2] = {{float(r.x + r.reach), 100}, {float(r.x - r.reach), 100},
                                    {float(r.x), float(100 + r.reach)}, {float(r.x), float(100 - r.reach)}};
        const uint8_t flags[4] = {0, ss::mirror_s, ss::mirror_t, 0};
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(read_f32(pieces[i] + ss::screen_x), starts[i][0]) << r.x << " piece " << i;
            EXPECT_EQ(read_f32(pieces[i] + ss::screen_y), starts[i][1]) << r.x << " piece " << i;
            EXPECT_EQ(read_u8(pieces[i] + ss::flags), flags[i]);
            EXPECT_EQ(read_u8(pieces[i] + lo::tag), 7);
            // The target is packed in one word, x in the upper half and y in the lower, so the
            // callback can work out the piece's place from it.
            EXPECT_EQ(read_u32(pieces[i] + sq::word1), static_cast<uint32_t>(r.x) << 16 | 100u);
        }
        EXPECT_EQ(read_u16(pieces[0] + ss::frame_pos), 0x100);
        EXPECT_EQ(read_u16(pieces[3] + ss::frame_pos), 0);
        // Halfway through its life a piece is halfway in.
        write_u16(pieces[3] + ss::lifetime, 5);
        call(game::screen_sprite_converge_cb, pieces[3]);
        // The shift rounds down, not towards zero: a reach of 161 gives -161 >> 1 = -81 and a y of
        // 19.
        EXPECT_EQ(read_f32(pieces[3] + ss::screen_y), float(100 + ((-r.reach) >> 1))) << r.x;
        // Destroyed before the next row, which again expects exactly four in the list.
        for (vaddr p : pieces) call(game::object_destroy, p);
    }
}

// With a life of 1 the first update is also the last. The callback must run before the piece is
// retired, and a duration of 0 is raised to 1, so it behaves the same way.
TEST_F(ScreenSpriteCallbacks, ShortBracketsShowTheirStartAndEndOnTheFirstUpdate) {
    for (uint32_t d : {1u, 0u}) {
        call(game::class94_quad_spawn, 40u, 50u, d, 0xFFu);
        const auto pieces = list(0, ss::cls);
        ASSERT_EQ(pieces.size(), 4u);
        const vaddr top = pieces[3];
        EXPECT_EQ(read_u16(top + ss::lifetime), 1) << "duration " << d << " counts as 1";
        call(game::object_class94_update, top);
        // For x 40 the reach is 320 - 40 = 280, so the top piece is still at its starting place,
        // 50 - 280 = -230.
        EXPECT_EQ(read_f32(top + ss::screen_y), 50.0f - 280.0f) << "the callback ran before the life ended";
        EXPECT_TRUE(retired(top));
        // Stops short of index 3, the top piece, which its own update has already retired.
        for (size_t i = 0; i < 3; i++) call(game::object_destroy, pieces[i]);
    }
}

} // namespace screen_sequence_test
