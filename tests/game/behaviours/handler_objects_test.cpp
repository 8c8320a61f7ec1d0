// Generic handler objects on the real object lists: creation, the update's
// countdown, expiry and destruction, the draw and message dispatch, the
// shared end forms and owner messages, and the footstep marker kind.
#include "game/behaviours/common/handler_objects.h"
#include "object_family_fixture.h"
#include "game/attach_effects/attach_list.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace {

using game::vaddr;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace tm = game::char_timer_marker;
namespace at = game::behaviours_at;

// Flags 0 to 3 cover both values of bit 0 beside both values of bit 1, so the class is shown to
// depend on bit 1 alone: 0 and 1 give class 35, 2 and 3 give class 95.
TEST_F(HandlerObjects, SpawnFillsTheHeaderAndPicksTheClassByFlagBit1) {
    for (uint8_t flags : {0, 1, 2, 3}) {
        SCOPED_TRACE(int{flags});
        const vaddr o = spawn(-5, 2, 7, 4, flags, 33, 20, 1);
        ASSERT_NE(o, 0u);
        const uint32_t cls = (flags & 2) ? 95 : 35;
        EXPECT_TRUE(listed(cls, o, 1));
        EXPECT_EQ(read_u8(o + 0x0C), 0x21u) << "tag";
        EXPECT_EQ(timer(o), -5);
        // The routine numbers and the kind are single bytes in the header. The one at 0x10 is read
        // as signed because -1 there means no routine.
        EXPECT_EQ(std::vector<int>({read_u8(o + 0x0D), static_cast<int8_t>(read_u8(o + 0x10)), read_u8(o + 0x11),
                                    read_u8(o + 0x12), read_u8(o + 0x13)}),
                  std::vector<int>({flags, 2, 7, 4, 33}));
        for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(read_u32(o + so::scratch_slots + i), 0u);
        EXPECT_GE(game::heap::data_size(rdram, o), 60u) << "header and payload";
    }
    // The draw number goes in as 0xFF. Only the low byte is stored, and read back as a signed byte
    // it is -1, the same "none" that the other spawns pass directly.
    const vaddr nq = U32(call(game::spawn_simple_object_nq, 10u, 1u, 0xFFFFFFFFu, 1u, 0u, 10u, 0xFFu, 0u));
    ASSERT_NE(nq, 0u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(nq + 0x12)), -1) << "no draw routine";
    EXPECT_EQ(read_u8(nq + 0x0D), 1u);

    // With object creation answering 0, the spawn has to give that 0 back to its caller, so
    // callers can test the result for failure.
    neighbours.fake(game::fn::object_create, 0);
    EXPECT_EQ(spawn(10, -1, -1, -1, 0, 0), 0u);
}

TEST_F(HandlerObjects, UpdateCountsDownExpiresAndDestroysInOneUpdate) {
    // Both routines append to this one vector, so it records their order as well as the fact that
    // each ran once.
    std::vector<std::string> order;
    const vaddr expire = routine_at(sd::expire_handlers, 3, [&](uint8_t*, recomp_context*) { order.push_back("expire"); });
    routine_at(sd::update_handlers, 97, [&](uint8_t*, recomp_context*) { order.push_back("update"); });
    write_u32(at::frame_ticks, 2);
    // The timer starts at 0 and two ticks pass, so the countdown takes it to -2. Below zero is
    // what counts as expired; the kept object further down shows that 0 itself is still alive.
    const vaddr o = spawn(0, 3, 97, -1, so::counts_down, 0);
    call(game::simple_object_update, o);
    EXPECT_EQ(order, (std::vector<std::string>{"update", "expire"}));
    // The expire routine is given the object as its first argument, while the object is still
    // valid.
    EXPECT_EQ(neighbours.calls_to(expire).at(0).args[0], o);
    EXPECT_EQ(class_of(o), retired) << "destroyed in the same update";

    // Without the countdown the timer stays; a negative one still ends it.
    const vaddr kept = spawn(0, -1, -1, -1, 0, 0), negative = spawn(-1, -1, -1, -1, 0, 0);
    // Neither object has counts_down set, so the two ticks are not taken off: 0 stays 0 and
    // survives, and -1 ends the object although nothing was counted.
    call(game::simple_object_update, kept);
    call(game::simple_object_update, negative);
    EXPECT_EQ(timer(kept), 0);
    EXPECT_TRUE(listed(35, kept));
    EXPECT_EQ(class_of(negative), retired);
}

// What decides the object's fate is the timer as the routines leave it, not the value it had when
// the update began. Each routine here writes the timer and nothing else.
TEST_F(HandlerObjects, RoutinesEndOrKeepTheObjectThroughTheTimer) {
    // The timer has to be looked at again after the expire routine returns; otherwise the 40
    // stored here would come too late to stop the destruction.
    routine_at(sd::expire_handlers, 1, [](uint8_t* r, recomp_context* c) {
        game::store(r, U32(c->r4), so::timer, int16_t{40});  // re-armed
    });
    routine_at(sd::update_handlers, 5, [](uint8_t* r, recomp_context* c) {
        game::store(r, U32(c->r4), so::timer, int16_t{-1});  // ends itself
    });
    // frame_ticks is left as the fixture has it and must be at least 1: a timer of 0 has to go
    // negative before the expire routine is called.
    const vaddr rearmed = spawn(0, 1, -1, -1, so::counts_down, 0);
    call(game::simple_object_update, rearmed);
    EXPECT_TRUE(listed(35, rearmed));
    EXPECT_EQ(timer(rearmed), 40);

    // A timer of 300 without counts_down cannot run out by itself, so the -1 stored by update
    // routine 5 is the sole cause of the end. Expire number -1 leaves nothing to re-arm it.
    const vaddr ended = spawn(300, -1, 5, -1, 0, 0);
    call(game::simple_object_update, ended);
    EXPECT_EQ(class_of(ended), retired);

    // Same start as the object above but with expire routine 1: the update routine stores -1, the
    // expire routine then stores 40, and the object stays listed.
    const vaddr saved = spawn(300, 1, 5, -1, 0, 0);
    call(game::simple_object_update, saved);
    EXPECT_TRUE(listed(35, saved)) << "the expire routine runs after the update routine ended it";
}

TEST_F(HandlerObjects, DrawReturnsTheCursorOrTheRoutinesList) {
    const vaddr draw = routine_at(sd::draw_handlers, 5, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 24; });
    const vaddr none = spawn(300, -1, -1, -1, 0, 0), drawn = spawn(300, -1, -1, 5, 0, 0);
    // Draw number -1 means no routine is looked up, and the cursor comes back unchanged, so the
    // caller can carry on writing at the same place.
    EXPECT_EQ(U32(call(game::simple_object_draw, 0x80700000u, none, 1u)), 0x80700000u);
    EXPECT_EQ(neighbours.count(draw), 0u);
    // The view is passed with junk in its upper half. Cut to 16 bits, 0xFFFF0002 is 2, and that is
    // the word the routine must see.
    EXPECT_EQ(U32(call(game::simple_object_draw, 0x80700000u, drawn, 0xFFFF0002u)), 0x80700018u);
    const auto c = neighbours.calls_to(draw).at(0);
    EXPECT_EQ(test::declared_words(c, 3), (std::vector<uint32_t>{0x80700000u, drawn, 2u}))
        << "the view as a signed 16-bit value";
}

// Kind 200 is stored as given and is replaced by 0 when a table is indexed. Message, destroy and
// free each do their own lookup, so all three are tried.
TEST_F(HandlerObjects, KindsBeyondTheTablesUseKindZero) {
    const vaddr heard = routine_at(sd::kind_message, 0);
    const vaddr o = spawn(300, -1, -1, -1, 0, 200);
    message(o, 12);
    ASSERT_EQ(neighbours.count(heard), 1u);
    EXPECT_EQ(neighbours.calls_to(heard)[0].args[2], 12u);

    const vaddr freed = spawn(300, -1, -1, -1, 0, 200);
    destroy(o);
    EXPECT_EQ(class_of(o), retired) << "kind 0's destroy form";
    // Freeing differs from destroying in where the object ends up: a destroyed one moves to the
    // retired class, a freed one is in neither list.
    free(freed);
    EXPECT_FALSE(listed(35, freed));
    EXPECT_FALSE(listed(retired, freed));

    // A kind whose message entry is 0 ignores messages.
    write_u32(sd::kind_message, 0);
    const vaddr quiet = spawn(300, -1, -1, -1, 0, 3);
    message(quiet, 0);
    EXPECT_TRUE(listed(35, quiet));
}

// The class destroy and free routines hand the kind's routine every word
// they were given and give back what it answers.
TEST_F(HandlerObjects, KindHooksPassEveryWordAndGiveTheKindsResult) {
    const vaddr o = spawn(300, -1, -1, -1, 0, 5);
    // The two answers differ, 0x5D and 0xF5, so a hook that indexed the other one's table would
    // show up in the result.
    const vaddr destroyer = answering(sd::kind_destroy, 5, 0x5D), freer = answering(sd::kind_free, 5, 0xF5);
    EXPECT_EQ(game::fn::simple_object_kind_hook_a(rdram, &ctx, game::ptr(o), 11u, 22u, 33u, 44u), 0x5Du);
    EXPECT_EQ(game::fn::simple_object_kind_hook_b(rdram, &ctx, game::ptr(o), 11u, 22u, 33u, 44u), 0xF5u);
    // The calling convention passes four words in registers, so the fifth, 44, travels on the
    // stack. A hook that forwarded registers alone would lose it.
    for (const vaddr r : {destroyer, freer}) {
        ASSERT_EQ(neighbours.count(r), 1u);
        const test::NeighbourCall c = neighbours.calls_to(r)[0];
        EXPECT_EQ((std::vector<uint32_t>{c.args[0], c.args[1], c.args[2], c.args[3], c.stack[0]}),
                  (std::vector<uint32_t>{o, 11, 22, 33, 44}));
    }
}

TEST_F(HandlerObjects, DestroyFormsReleaseScratchThenRetireOrFree) {
    const vaddr o = spawn(300, -1, -1, -1, 0, 0);
    const vaddr a = heap_block(64), b = heap_block(64);
    // Slots 1 and 3 are filled while 0 and 2 stay zero, so the release has to step over an empty
    // slot and carry on instead of stopping at the first one.
    write_u32(o + so::scratch_slots + 4, a);
    write_u32(o + so::scratch_slots + 12, b);
    call(game::simple_object_destroy_retire, o);
    EXPECT_EQ(class_of(o), retired);
    // Releasing re-tags a block as 3 and does not give it back to the heap, where the tag would
    // read 0.
    EXPECT_EQ(heap_tag(a), 3u);
    EXPECT_EQ(heap_tag(b), 3u);
    EXPECT_EQ(read_u32(o + so::scratch_slots + 4), a) << "the slots keep their blocks";

    // Never drawn: nothing to re-tag, still retired; a second destroy does nothing.
    const vaddr bare = spawn(300, -1, -1, -1, 0, 0);
    // The slots are checked inside the fake, at the moment of the call, because the object changes
    // hands right after it.
    neighbours.fake(game::fn::frame_scratch_release, [this](uint8_t* r, recomp_context* c) {
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_EQ(game::read_u32(r, neighbours.last(game::fn::frame_scratch_release).address("slots") + 4 * i), 0u);
    });
    destroy(bare);
    EXPECT_EQ(class_of(bare), retired);
    destroy(bare);
    // The first object was destroyed before the fake was installed and is not in this count. The 1
    // is the first destroy of bare; the second destroy added nothing.
    EXPECT_EQ(neighbours.count(game::fn::frame_scratch_release), 1u);

    const vaddr freed = spawn(300, -1, -1, -1, 0, 0);
    // This form releases the scratch blocks too, which takes the count from 1 to 2, but it skips
    // the retired class.
    call(game::simple_object_destroy_free, freed);
    EXPECT_EQ(neighbours.count(game::fn::frame_scratch_release), 2u);
    EXPECT_EQ(heap_tag(freed), 0u) << "back in the heap at once";
}

// A replaced simple_object_release_scratch is reached by the free form only:
// the retire form hands the slots to frame_scratch_release itself.
TEST_F(HandlerObjects, OnlyTheFreeFormReleasesThroughTheScratchWrapper) {
    // Faking the wrapper also cuts off the call it would make to frame_scratch_release. That is
    // why the second count below stays at 1 after the free form has run.
    neighbours.fake(game::fn::simple_object_release_scratch);
    neighbours.fake(game::fn::frame_scratch_release);
    const vaddr retired_one = spawn(300, -1, -1, -1, 0, 0), freed = spawn(300, -1, -1, -1, 0, 0);
    call(game::simple_object_destroy_retire, retired_one);
    EXPECT_EQ(class_of(retired_one), retired);
    EXPECT_EQ(neighbours.count(game::fn::simple_object_release_scratch), 0u);
    ASSERT_EQ(neighbours.count(game::fn::frame_scratch_release), 1u);
    EXPECT_EQ(neighbours.last(game::fn::frame_scratch_release).address("slots"), retired_one + so::scratch_slots);
    call(game::simple_object_destroy_free, freed);
    ASSERT_EQ(neighbours.count(game::fn::simple_object_release_scratch), 1u);
    EXPECT_EQ(neighbours.last(game::fn::simple_object_release_scratch).address("object"), freed);
    EXPECT_EQ(neighbours.count(game::fn::frame_scratch_release), 1u);
    EXPECT_EQ(heap_tag(freed), 0u);
}

TEST_F(HandlerObjects, OwnerMessagesFollowOrEndTheMarker) {
    // An address that belongs to neither character, for the cases where the owner word must not
    // match.
    constexpr vaddr other = 0x80500800;
    struct Case {
        const char* what;
        vaddr owner;
        uint8_t id;
        uint8_t code;
        vaddr first, second;  // code 0: the character and (low byte) its id
        bool ended;
        vaddr owner_after;
        uint8_t id_after;
    };
    // For code 0 either match is enough: an owner of char_a with id 7 ends on (other, 7) as well
    // as on (char_a, 2). Code 45 swaps: a marker on (char_a, 7) moves to (char_b, 9), and one on
    // char_b moves back to (char_a, 7).
    const Case cases[] = {
        {"0: the owner word matches", char_a, 7, 0, char_a, 2, true, 0, 0},
        {"0: the id matches", char_a, 7, 0, other, 7, true, 0, 0},
        {"0: neither", char_a, 7, 0, other, 2, false, char_a, 7},
        {"45: A becomes B", char_a, 7, 45, char_a, char_b, false, char_b, 9},
        {"45: B becomes A", char_b, 9, 45, char_a, char_b, false, char_a, 7},
        {"45: neither", other, 3, 45, char_a, char_b, false, other, 3},
        {"45: A equal to B", char_a, 7, 45, char_a, char_a, false, char_a, 7},
        {"another code", char_a, 7, 26, char_a, 7, false, char_a, 7},
    };
    // The marker's rule is its own: a mod's owner-message routine does not
    // change it.
    neighbours.fake(game::fn::effect_message_default, [](uint8_t*, recomp_context*) {});
    neighbours.fake(game::fn::object_message_owner_helper, [](uint8_t*, recomp_context*) {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vaddr m = marker(c.owner, c.id);
        write_u32(message_data, c.first);
        // The two codes lay out their data differently. Code 45 carries both character words, then
        // both ids as bytes 8 and 9, read from offset 0x3B of each character. Code 0 has one word
        // and the id in byte 4.
        if (c.code == 45) {
            write_u32(message_data + 4, c.second);
            write_u8(message_data + 8, read_u8(c.first + 0x3B));
            write_u8(message_data + 9, read_u8(c.second + 0x3B));
        } else {
            // Code 26 shares this layout, and its data matches the marker's owner and id. The
            // marker still stays, so the code alone makes it ignore the message.
            write_u8(message_data + 4, static_cast<uint8_t>(c.second));
        }
        // The extra 0x100 must be dropped, since the code is a single byte: 0x12D has to be
        // handled as 45.
        call(game::simple_object_message, m, message_data, 0x100u | c.code);
        if (c.ended) {
            EXPECT_EQ(class_of(m), retired);
            continue;
        }
        // A surviving marker must have its owner word and its id agreeing, since code 0 matches on
        // either one.
        EXPECT_TRUE(listed(35, m));
        EXPECT_EQ(game::load(rdram, m, tm::character), c.owner_after);
        EXPECT_EQ(game::load(rdram, m, tm::id), c.id_after);
    }
    // With both default routines faked to do nothing and not called once, the results above come
    // from the marker's own handling.
    EXPECT_EQ(neighbours.count(game::fn::effect_message_default), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_message_owner_helper), 0u);
}

// Each marker must be changed once per broadcast. If A to B and B to A were applied one after the
// other to the same marker, m0 would end up back on char_a.
TEST_F(HandlerObjects, SwapBroadcastReachesEveryOwnedObject) {
    const vaddr m0 = marker(char_a, 7), m1 = marker(char_b, 9);
    call(game::broadcast_all_code45, char_a, char_b);
    EXPECT_EQ(game::load(rdram, m0, tm::character), char_b);
    EXPECT_EQ(game::load(rdram, m0, tm::id), 9u);
    EXPECT_EQ(game::load(rdram, m1, tm::character), char_a);
    EXPECT_EQ(game::load(rdram, m1, tm::id), 7u);
}

TEST_F(HandlerObjects, EventsGoToTheListedClassesOnly) {
    const vaddr heard = routine_at(sd::kind_message, 4);
    write_u32(sd::event_classes, 95);
    write_u32(sd::event_classes + 4, 60);
    // Both objects have kind 4 and so share one message routine; only the class, chosen by flag
    // value 2, separates them. Class 35 is not in the list written above, so a single call is
    // expected.
    const vaddr in_95 = spawn(300, -1, -1, -1, 2, 4, 12, 1), in_35 = spawn(300, -1, -1, -1, 0, 4);
    call(game::broadcast_event, message_data, 0x130u);
    ASSERT_EQ(neighbours.count(heard), 1u);
    const auto c = neighbours.calls_to(heard)[0];
    // The code arrives cut to its low byte, 0x130 as 0x30, and the data address is passed through
    // as it is.
    EXPECT_EQ(test::declared_words(c, 3), (std::vector<uint32_t>{in_95, message_data, 0x30u}));
    (void)in_35;
}

TEST_F(HandlerObjects, TheFootstepMarkerDetachesAndEnds) {
    const vaddr m = marker(char_a, 7);
    write_u32(at::frame_ticks, 1);
    // A timer of 0 with one tick goes to -1, so this single update is the one that expires the
    // marker.
    game::store(rdram, m, so::timer, int16_t{0});
    game::store(rdram, m, so::flags, so::counts_down);
    call(game::simple_object_update, m);
    ASSERT_EQ(neighbours.count(game::fn::char_attachment_remove), 1u);
    const auto c = neighbours.calls_to(game::fn::char_attachment_remove)[0];
    // The detach call gets the marker and the character it was on, so the owner word has to be
    // intact when the marker ends.
    EXPECT_EQ(test::declared_words(c, 0, 2), (std::vector<uint32_t>{m, char_a}));
    EXPECT_EQ(class_of(m), retired) << "ended, not left for the next update";

    const vaddr freed = marker(char_b, 9);
    // Freeing without an expiry must detach as well, or char_b would keep an attachment to memory
    // already back in the heap. This is the second recorded call, hence index 1.
    free(freed);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_attachment_remove).at(1).address("character"), char_b);
    EXPECT_EQ(heap_tag(freed), 0u) << "freed at once";
}

} // namespace
