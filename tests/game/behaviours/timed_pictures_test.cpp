// Timed screen pictures created for real on the heap and class-94 lists,
// their callbacks run through the real class-94 update and the hook table.
#include <gtest/gtest.h>

#include "game/behaviours/block4/timed_pictures.h"
#include "game/kernel/scheduler.h"
#include "game/modes/sprite_objects.h"
#include "modes/object_fixture.h"

namespace timed_pictures_test {

using game::vaddr;
namespace ss = game::screen_sprite;
namespace tp = game::timed_picture;

// Pictures sit at real heap addresses. Some tests call one callback directly on a picture built
// field by field, others go through the spawners and the full update.
class TimedPictures : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        // One tick per frame, so each update takes exactly 1 off the lifetime and the expected
        // alphas can be worked out by hand.
        write_u32(game::frame_ticks, 1);
        // The hook table has four bytes per entry, indexed by the callback number that a picture
        // keeps in its event hook byte. Both entries must be filled before an update can reach a
        // callback.
        write_u32(game::sprite_data::object_event_hooks + 4 * tp::zoom_fade_callback, 0x150F5590);
        write_u32(game::sprite_data::object_event_hooks + 4 * tp::span_alpha_callback, 0x150F55C8);
    }

    // The size check does not stop the test. An empty list gives 0, so callers assert a nonzero
    // address before they read through it.
    vaddr only_picture() {
        const auto all = list(0, ss::cls);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? 0 : all.front();
    }

    // Builds a picture without a spawner. The total is the sum of the three spans, and the
    // lifetime is left for the caller to set, because it decides which span the picture is in.
    vaddr picture(int32_t fade_in, uint32_t hold, int32_t fade_out) {
        const vaddr o = create(ss::cls, 0, 0xFF, ss::size);
        write_u16(o + tp::fade_in, static_cast<uint16_t>(fade_in));
        write_u16(o + tp::hold, static_cast<uint16_t>(hold));
        write_u16(o + tp::fade_out, static_cast<uint16_t>(fade_out));
        write_u16(o + tp::total, static_cast<uint16_t>(fade_in + hold + fade_out));
        return o;
    }
};

// Time runs downwards: elapsed time is total minus lifetime. With spans 20/30/50, 90 left means 10
// elapsed and alpha 10 x 255 / 20 = 127, while 25 left is halfway through the fade-out, 25 x 255 /
// 50 = 127. Both divisions drop the fraction.
TEST_F(TimedPictures, AlphaRisesHoldsAndFallsOverTheSpans) {
    struct Row {
        int32_t fade_in, hold, fade_out, left;
        uint8_t alpha;
    };
    const Row rows[] = {
        {20, 30, 50, 100, 0},   // start of the fade-in
        {20, 30, 50, 90, 127},  // 10 x 255 / 20
        {20, 30, 50, 80, 255},  // total - fade-in: the hold begins
        {20, 30, 50, 51, 255},
        {20, 30, 50, 50, 255},  // the fade-out starts at full
        {20, 30, 50, 25, 127},
        {20, 30, 50, 0, 0},
        {20, 30, 0, 0, 0},      // no fade-out span: no division
        {0, 10, 0, 10, 255},
    };
    // Each row gets its own picture, so nothing carries over from the row before.
    for (const Row& r : rows) {
        const vaddr o = picture(r.fade_in, static_cast<uint32_t>(r.hold), r.fade_out);
        write_u16(o + ss::lifetime, static_cast<uint16_t>(r.left));
        call(game::class94_span_alpha, o);
        EXPECT_EQ(read_u8(o + ss::prim[3]), r.alpha) << r.fade_in << "/" << r.hold << "/" << r.fade_out << " at " << r.left;
    }
}

// The scale is 0x1000 minus four times the time left: 512 left gives 4096 - 2048 = 0x800. It is
// not clamped at zero, so 1100 left gives 4096 - 4400 = -304, which is why the scale is read back
// as signed.
TEST_F(TimedPictures, ZoomScaleComesFromTheTimeLeft) {
    const std::pair<int32_t, int16_t> rows[] = {{0, 0x1000}, {512, 0x800}, {1024, 0}, {1100, -304}};
    for (auto [left, scale] : rows) {
        const vaddr o = picture(10, 10, 2000);
        write_u16(o + ss::lifetime, static_cast<uint16_t>(left));
        call(game::class94_zoom_fade_update, o);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + ss::scale_x)), scale) << left;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + ss::scale_y)), scale) << left;
        // With a fade-out of 2000, each of these lifetimes lies inside the last span, so the alpha
        // is the time left over 2000: 512 gives 65.
        EXPECT_EQ(read_u8(o + ss::prim[3]), left * 255 / 2000) << "then the span alpha";
    }
}

TEST_F(TimedPictures, SecondDispatcherPictureHoldsItsSpansInTwoWords) {
    // The vertical screen position is read from this global, so a distinctive value shows that it
    // reaches the picture.
    write_f32(0x800A26A0, 44.5f);
    call(game::class94_effect_spawn_b, 10u, 20u, 30u);
    const vaddr o = only_picture();
    ASSERT_NE(o, 0u);
    // Two 16-bit values share each word, the first in the upper half: 10 and 20 here, then 30 and
    // the total of 60 in the next word.
    EXPECT_EQ(read_u32(o + 0x18), 0x000A0014u);
    EXPECT_EQ(read_u32(o + 0x1C), 0x001E003Cu);
    EXPECT_EQ(read_u32(o + 0x20), 10000u);
    EXPECT_EQ(read_u16(o + ss::lifetime), 60);
    EXPECT_EQ(read_u32(o + ss::header), 0x800917ECu);
    EXPECT_EQ(read_f32(o + ss::screen_x), 228.0f);
    EXPECT_EQ(read_f32(o + ss::screen_y), 44.5f);
    EXPECT_EQ(read_u16(o + ss::scale_x), 6396);
    EXPECT_EQ(read_u16(o + ss::scale_y), 6674);
    EXPECT_EQ(read_u16(o + ss::width), 64);
    EXPECT_EQ(read_u16(o + ss::height), 32);
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + ss::event_hook)), tp::span_alpha_callback);
    EXPECT_EQ(read_u8(o + ss::frame_count), 1);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u8(o + ss::prim[i]), 255);
    EXPECT_EQ(read_u8(o + ss::combine_mode), 17);
    EXPECT_EQ(read_u8(o + ss::blend), 0);
    EXPECT_EQ(read_u8(o + ss::flags), 0);
    EXPECT_EQ(read_u8(o + ss::othermode_entry), 7);
    EXPECT_EQ(read_u8(o + ss::prim[3]), 0);
    // Through the real update: the fade-in starts from the first tick.
    call(game::object_class94_update, o);
    // At 60 left nothing has elapsed when the callback runs. The count then drops to 59, so the
    // second update sees one tick elapsed and gives 25.
    EXPECT_EQ(read_u8(o + ss::prim[3]), 0) << "the callback runs before the count-down";
    call(game::object_class94_update, o);
    EXPECT_EQ(read_u8(o + ss::prim[3]), 25) << "1 x 255 / 10";
}

// Variant 0 starts at full scale with the plain alpha callback. The zooming variants start at
// scale 0 and leave the growing to their callback. Variant -1 gets the same look as 3.
TEST_F(TimedPictures, PresetLooksByVariant) {
    struct Row {
        int8_t variant;
        vaddr picture;
        uint16_t scale, width, height;
        int8_t callback;
        uint8_t render, flags;
    };
    const Row rows[] = {
        {0, 0x800917F8, 0x1000, 160, 192, tp::span_alpha_callback, 24, 32},
        {1, 0x80091930, 0, 270, 124, tp::zoom_fade_callback, 8, 16},
        {2, 0x80091948, 0, 240, 186, tp::zoom_fade_callback, 8, 16},
        {3, 0x8009193C, 0, 270, 124, tp::zoom_fade_callback, 8, 16},
        {-1, 0x8009193C, 0, 270, 124, tp::zoom_fade_callback, 8, 16},
    };
    for (const Row& r : rows) {
        // The signed variant is widened with its sign, so -1 arrives as 0xFFFFFFFF.
        call(game::class94_effect_spawn, 5u, 6u, 7u, static_cast<uint32_t>(r.variant));
        const vaddr o = only_picture();
        ASSERT_NE(o, 0u);
        EXPECT_EQ(read_u32(o + ss::header), r.picture) << int{r.variant};
        EXPECT_EQ(read_u16(o + ss::scale_x), r.scale) << int{r.variant};
        EXPECT_EQ(read_u16(o + ss::width), r.width);
        EXPECT_EQ(read_u16(o + ss::height), r.height);
        EXPECT_EQ(static_cast<int8_t>(read_u8(o + ss::event_hook)), r.callback);
        EXPECT_EQ(read_u8(o + ss::othermode_entry), r.render);
        EXPECT_EQ(read_u8(o + ss::flags), r.flags);
        // 5 + 6 + 7 = 18, stored both as the fixed total and as the lifetime that counts down.
        EXPECT_EQ(read_u16(o + tp::total), 18);
        EXPECT_EQ(read_u16(o + ss::lifetime), 18);
        EXPECT_EQ(read_f32(o + ss::screen_x), 146.0f);
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u8(o + ss::prim[i]), 255);
        // The next round looks for exactly one picture in the list, so this one has to go first.
        call(game::object_destroy, o);
    }
}

} // namespace timed_pictures_test
