// Character bounds from both size sets, and the motion tracker on the real
// object lists: creation, the per-frame displacement, its timer and slot
// checks, its attachment as kind 22, messages and the frame hook.
#include <array>
#include <functional>

#include "attach_fixture.h"
#include "game/attach_effects/char_bounds.h"

namespace char_bounds_test {

using game::vaddr;
namespace cr = game::character_record;
namespace mt = game::char_motion_tracker;
namespace at = game::attach_at;

// Cases plant character fields in game memory, let tracker() fill a creation block and make an
// object from it, then step that object with update() and read its fields back. SetUp enters the
// tracker's routines in its class descriptor before a case makes one. Characters, frame globals
// and the creation block are shared, so a case that goes through several trackers has to rewrite
// what an earlier one changed.
class CharBounds : public AttachFixture {
protected:
    static constexpr vaddr out = 0x80540000;  // centre, radius, height
    static constexpr vaddr block = 0x80540100;
    static constexpr vaddr message_data = 0x80540200;

    void SetUp() override {
        AttachFixture::SetUp();
        namespace ocd = game::object_class_descriptor;
        // The general object_destroy and object_free are handed only an object, so the routines
        // particular to its class have to be in the descriptor before either is called.
        const vaddr d = game::object_class_descriptor_of(mt::object_class);
        write_u32(d + ocd::update, game::fn::class50_tracker_update.address);
        write_u32(d + ocd::message, game::fn::class50_tracker_message.address);
        write_u32(d + ocd::destroy, game::fn::class50_tracker_destroy.address);
        write_u32(d + ocd::free, game::fn::class50_tracker_free.address);
        write_u32(at::frame_ticks, 1);
        // An inverse frame time of 2 stands for half-second frames: a move of 3 units in one frame
        // shows as 6 per second, so a missing multiplication can't pass unnoticed.
        write_f32(at::frame_time_inv, 2.0f);
        place(char_a, 10.0f, 20.0f, 30.0f);
    }

    void place(vaddr character, float x, float y, float z) {
        write_f32(character + cr::pos[0], x);
        write_f32(character + cr::pos[1], y);
        write_f32(character + cr::pos[2], z);
    }
    std::array<float, 3> floats(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // Fills the creation block (character at +0, its id at +4, flags at +5, timer at +6) and
    // returns the new object, or 0 when creation refuses. The id is copied from the character as
    // it stands now, so changes to the slot must come after this call. With character 0 the id is
    // not read, since there is no record behind it.
    vaddr tracker(vaddr character, uint8_t flags, int16_t timer, uint32_t extra = 0, uint32_t group = 1) {
        write_u32(block, character);
        write_u8(block + 4, character != 0 ? read_u8(character + cr::id) : 0);
        write_u8(block + 5, flags);
        write_u16(block + 6, static_cast<uint16_t>(timer));
        return U32(call(game::class50_tracker_create, block, extra, 0x21u, group));
    }
    void update(vaddr t) { call(game::class50_tracker_update, t); }
};

TEST_F(CharBounds, BoundsFromEitherSizeSet) {
    write_u16(char_a + cr::bounds_b_radius, 40);
    write_u16(char_a + cr::bounds_b_height, 90);
    // Stored as 0xFFFB, this must be read back signed: 20 - 5 gives the expected centre height of
    // 15, where an unsigned read would give 65551.
    write_u16(char_a + cr::bounds_b_centre, static_cast<uint16_t>(-5));
    write_u16(char_a + cr::bounds_radius, 12);
    write_u16(char_a + cr::bounds_height, 34);
    write_u16(char_a + cr::bounds_centre, 17);
    struct Case {
        uint8_t type;
        recomp_func_t* routine;
        std::array<float, 3> centre;
        float radius, height;
    };
    // Type 186 is the last to use the stored sizes. From 187 on, both routines fall back to the
    // bare position with radius and height 1. Only the vertical coordinate takes the centre
    // offset: 20 + 17 = 37 from one set and 20 - 5 = 15 from the other. All stored sizes differ,
    // so a field read from the wrong set shows.
    const Case cases[] = {
        {0, game::char_bounds, {10, 37, 30}, 12, 34},
        {186, game::char_bounds, {10, 37, 30}, 12, 34},
        {186, game::char_bounds_b, {10, 15, 30}, 40, 90},
        {187, game::char_bounds, {10, 20, 30}, 1, 1},
        {187, game::char_bounds_b, {10, 20, 30}, 1, 1},
        {255, game::char_bounds, {10, 20, 30}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        write_u8(char_a + cr::type, c.type);
        call(c.routine, char_a, out, out + 12, out + 16);
        EXPECT_EQ(floats(out), c.centre);
        EXPECT_EQ(read_f32(out + 12), c.radius);
        EXPECT_EQ(read_f32(out + 16), c.height);
    }
}

TEST_F(CharBounds, ATrackerStartsAtItsCharacter) {
    EXPECT_EQ(tracker(0, 0, 300), 0u) << "no character";
    // The 8 extra bytes lie directly behind the tracker's own fields, at mt::size, where the last
    // check reads them as one 64-bit value.
    const vaddr t = tracker(char_a, 0, 300, 8);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(read_u8(t + game::listed_object::class_no), mt::object_class);
    EXPECT_EQ(read_u8(t + game::listed_object::group), 1u);
    EXPECT_EQ(read_u8(t + game::listed_object::tag), 0x21u);
    EXPECT_EQ(read_u32(t + mt::enable), 1u);
    EXPECT_EQ(read_u32(t + mt::word_14), 0u);
    EXPECT_EQ(read_u32(t + mt::character), char_a);
    EXPECT_EQ(read_u8(t + mt::character_id), 7u);
    EXPECT_EQ(read_u16(t + mt::timer), 300u);
    EXPECT_EQ(floats(t + mt::current), (std::array<float, 3>{10, 20, 30}));
    // Current and previous both start at the character, so the first update finds no movement; a
    // previous position left at zero would give a false jump of (-20, -40, -60).
    EXPECT_EQ(floats(t + mt::previous), (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(floats(t + mt::displacement), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(read_u32(t + mt::frame_word), 0u);
    EXPECT_EQ(read_u32(t + mt::frame_index), 0xFFFFFFFFu);
    EXPECT_EQ(read_u64(t + mt::size), 0u) << "the extra bytes are zeroed";
}

TEST_F(CharBounds, TheDisplacementIsLastFramesMoveReversedPerSecond) {
    const vaddr t = tracker(char_a, 0, 300);
    update(t);
    EXPECT_EQ(floats(t + mt::displacement), (std::array<float, 3>{0, 0, 0})) << "the first frame";
    place(char_a, 13.0f, 19.0f, 30.5f);
    update(t);
    // Each axis is (previous - current) x 2: (10 - 13) x 2 = -6, (20 - 19) x 2 = 2 and (30 - 30.5)
    // x 2 = -1.
    EXPECT_EQ(floats(t + mt::displacement), (std::array<float, 3>{-6, 2, -1}));
    EXPECT_EQ(floats(t + mt::previous), (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(floats(t + mt::current), (std::array<float, 3>{13, 19, 30.5f}));
    // The character still jumps from (13, 19, 30.5) to the origin, so the zero result comes from
    // the frame time and not from standing still.
    write_f32(at::frame_time_inv, 0.0f);
    place(char_a, 0, 0, 0);
    update(t);
    EXPECT_EQ(floats(t + mt::displacement), (std::array<float, 3>{0, 0, 0})) << "a zero frame time";
    EXPECT_EQ(read_u16(t + mt::timer), 300u) << "flags 0: the timer never runs";
}

TEST_F(CharBounds, ATrackerEndsWithItsTimerOrItsCharactersSlot) {
    struct Case {
        const char* name;
        uint8_t flags;
        int16_t timer;
        uint32_t ticks;
        std::function<void()> change;
        int updates_alive;  // updates the tracker survives
    };
    // The ticks are subtracted first and the tracker ends once the timer is below zero. From 2
    // with one tick it goes 1, 0, -1, so two updates are survived; 5 - 6 = -1 ends it on the
    // first. With flag 1 clear, even a timer of -3 is ignored. The slot cases end an untimed
    // tracker through the character's first word or a changed id.
    const Case cases[] = {
        {"timer runs out", 1, 2, 1, [] {}, 2},
        {"a big step", 1, 5, 6, [] {}, 0},
        {"untimed", 0, -3, 6, [] {}, 5},
        {"slot emptied", 0, 300, 1, [this] { write_u32(char_a, 0); }, 0},
        {"slot reused", 0, 300, 1, [this] { write_u8(char_a + cr::id, 8); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot cases leave the first word at 0 or the id at 8, and the untimed tracker
        // outlives its case with its node still listed. Resetting all three keeps the next case's
        // creation and node count independent of them.
        write_u32(char_a, 2);
        write_u8(char_a + cr::id, 7);
        write_u32(char_a + cr::effect_list, 0);
        write_u32(at::frame_ticks, c.ticks);
        const vaddr t = tracker(char_a, c.flags, c.timer);
        add(t, char_a, 22);
        // The change comes after creation and attachment, so that the tracker holds id 7 while the
        // slot already says otherwise.
        c.change();
        for (int i = 0; i < 5; i++) {
            update(t);
            const bool alive = i < c.updates_alive;
            ASSERT_EQ(read_u8(t + game::listed_object::class_no), alive ? mt::object_class : retired) << "update " << i;
            // A retired object is not updated again; the node count below then reflects that
            // single ending.
            if (!alive) break;
        }
        EXPECT_EQ(owners(char_a).size(), c.updates_alive >= 5 ? 1u : 0u) << "its end removes its node";
    }
}

TEST_F(CharBounds, TheKind22AttachmentGivesTheDisplacement) {
    constexpr vaddr result = 0x80540300;
    // The marker shows whether a failed search writes to the result.
    write_u32(result, 0x5555);
    EXPECT_EQ(call(game::char_find_attachment_kind22, 0u, result), 0u) << "no character";
    const vaddr other = make_owner();
    add(other, char_a, 21);
    EXPECT_EQ(call(game::char_find_attachment_kind22, char_a, result), 0u) << "no kind 22";
    EXPECT_EQ(read_u32(result), 0x5555u) << "left alone";
    const vaddr t = tracker(char_a, 0, 300);
    add(t, char_a, 22);
    // With kinds 21 and 23 also attached, the search has to match the kind exactly rather than
    // take whichever node it meets first or last.
    add(make_owner(), char_a, 23);
    EXPECT_EQ(call(game::char_find_attachment_kind22, char_a, result), 1u);
    // The result is an address inside the tracker, not a copy of the three floats, so it is only
    // meaningful while that tracker exists.
    EXPECT_EQ(read_u32(result), t + mt::displacement);
}

TEST_F(CharBounds, EndingATrackerRemovesItsNodes) {
    // One tracker goes through each way of ending, with an unrelated owner attached between them,
    // so removing a node must keep the rest of the list linked.
    const vaddr retiring = tracker(char_a, 0, 300), freed = tracker(char_a, 0, 300);
    const vaddr kept = make_owner();
    add(retiring, char_a, 22);
    add(kept, char_a, 5);
    add(freed, char_a, 22);
    call(game::object_destroy, retiring);
    EXPECT_EQ(read_u8(retiring + game::listed_object::class_no), retired);
    call(game::object_free, freed);
    EXPECT_EQ(owners(char_a), (std::vector<vaddr>{kept}));
    // The word at +8 links to the next object. A destroyed tracker is only marked retired, whereas
    // a freed one must already be gone from its class list.
    for (vaddr o = read_u32(game::object_list_head(1, mt::object_class)); o != 0; o = read_u32(o + 8)) {
        EXPECT_NE(o, freed) << "freed at once";
    }
}

TEST_F(CharBounds, MessagesEndOrMoveTheTracker) {
    const vaddr moved = tracker(char_a, 0, 300), ended = tracker(char_b, 0, 300);
    // Message 45 carries the old character at +0, the new one at +4, and their ids at +8 and +9;
    // the tracker takes over the second of each.
    write_u32(message_data, char_a);
    write_u32(message_data + 4, char_b);
    write_u8(message_data + 8, 7);
    write_u8(message_data + 9, 9);
    call(game::class50_tracker_message, moved, message_data, 45u);
    EXPECT_EQ(read_u32(moved + mt::character), char_b);
    EXPECT_EQ(read_u8(moved + mt::character_id), 9u);
    write_u32(message_data, char_b);
    // The ending message has another layout, with the id byte at +4 where message 45 held a
    // pointer, so the data is rewritten between the two calls.
    write_u8(message_data + 4, 9);
    call(game::class50_tracker_message, ended, message_data, 0x100u);  // only the low byte counts
    EXPECT_EQ(read_u8(ended + game::listed_object::class_no), retired);
}

TEST_F(CharBounds, TheFrameHookResetsEveryTracker) {
    // The trackers cover groups 0 and 1 and two characters, so a hook that walked a single group
    // would miss one.
    const vaddr a = tracker(char_a, 0, 300, 0, 0), b = tracker(char_a, 0, 300, 0, 1), c = tracker(char_b, 0, 300, 0, 1);
    for (vaddr t : {a, b, c}) {
        // Creation already leaves 0 and 0xFFFFFFFF in these fields, so other values are planted
        // first; otherwise a hook that did nothing would pass.
        write_u32(t + mt::frame_word, 0x77);
        write_u32(t + mt::frame_index, 3);
    }
    call(game::class50_trackers_reset);
    for (vaddr t : {a, b, c}) {
        EXPECT_EQ(read_u32(t + mt::frame_word), 0u);
        EXPECT_EQ(read_u32(t + mt::frame_index), 0xFFFFFFFFu);
    }
}

} // namespace char_bounds_test
