/*
 * Runs the game's object routines against console memory and checks the lists they keep, one per
 * group and class, after objects are created, moved, unlinked, destroyed or freed. A test calls a
 * routine through the fixture and compares the list, read head first, with the expected one. The
 * walk tests destroy objects while a walk is open: the walk keeps its place in a shared cursor,
 * and unlinking has to step that cursor past a removed object. The cursor count is -1 while no
 * walk is open, so several tests end by checking it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "game/modes/object_lists.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/modes/object_messages.h"
#include "modes/object_fixture.h"

namespace object_lists_test {

using game::vaddr;
using namespace game::object_data;
namespace lo = game::listed_object;
namespace desc = game::object_class_descriptor;

class ObjectLists : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Binds the routine to its game address. WalkSurvival stores that address as a destroy
        // handler, and a handler is reached by address, not through the C++ function.
        enter(game::fn::object_unlink_free.address, game::object_unlink_free);
    }

    void destroy(vaddr o) { call(game::object_destroy, o); }
    void unlink(vaddr o) { call(game::object_unlink, o); }
    void move(vaddr o, uint32_t cls) { call(game::object_move_to_class, o, cls); }
};

// New objects go in at the head, so creating a, b, c reads back as "cba". The steps take out a
// middle, a tail, a head and a sole object, as each of these changes a different set of links.
TEST_F(ObjectLists, LinkingMovingAndUnlinkingKeepEveryListIntact) {
    // Objects are named by letter; each step leaves the lists of classes 5
    // and 6 (group 0) as given, head first.
    std::map<char, vaddr> obj;
    struct Step {
        const char* what;
        std::function<void()> op;
        std::string class5, class6;
    };
    // The rows build on one another: each starts from the lists the row before left, so none can
    // be moved or dropped alone. Moving b out of "cba" leaves "ca" and puts b in front of d,
    // giving "bd".
    const Step steps[] = {
        {"create a, b, c", [&] { for (char c : {'a', 'b', 'c'}) obj[c] = create(5); }, "cba", ""},
        {"create d in 6", [&] { obj['d'] = create(6); }, "cba", "d"},
        {"move b (middle) to 6", [&] { move(obj['b'], 6); }, "ca", "bd"},
        {"move a (tail) to 6", [&] { move(obj['a'], 6); }, "c", "abd"},
        {"move d (tail of 6) back to 5", [&] { move(obj['d'], 5); }, "dc", "ab"},
        {"unlink a (head of 6)", [&] { unlink(obj['a']); }, "dc", "b"},
        {"unlink c (tail of 5)", [&] { unlink(obj['c']); }, "d", "b"},
        {"unlink d (only one)", [&] { unlink(obj['d']); }, "", "b"},
        {"re-link d into 6", [&] { call(game::object_link, obj['d'], 6u); }, "", "db"},
    };
    for (const Step& s : steps) {
        s.op();
        auto names = [&](uint32_t cls) {
            std::string out;
            for (vaddr o : list(0, cls)) {
                for (auto& [name, at] : obj) {
                    if (at == o) out += name;
                }
            }
            return out;
        };
        EXPECT_EQ(names(5), s.class5) << s.what;
        EXPECT_EQ(names(6), s.class6) << s.what;
        // Both lists are checked after each step, even if it touched one, so damage shows at the
        // step that did it.
        expect_intact(0, 5, s.what);
        expect_intact(0, 6, s.what);
    }
}

TEST_F(ObjectLists, CreationWritesTheHeaderAndHonoursTheGroup) {
    const vaddr a = create(7, 1, 9);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(read_u8(a + lo::class_no), 7);
    EXPECT_EQ(read_u8(a + lo::group), 1);
    EXPECT_EQ(read_u8(a + lo::tag), 9);
    EXPECT_EQ(list(1, 7), std::vector<vaddr>{a});
    EXPECT_TRUE(list(0, 7).empty());
}

// Creation asks heap_alloc_block itself for the lowest fit, with the
// caller's alignment mode and request kind.
TEST_F(ObjectLists, CreationAsksTheFullHeapRoutine) {
    // heap_alloc is faked so that its calls can be counted. The fake of heap_alloc_block passes
    // the call on to the real routine, so the creation still gets its block while the arguments
    // are recorded.
    neighbours.fake(game::fn::heap_alloc);
    neighbours.fake(game::fn::heap_alloc_block, [](uint8_t* r, recomp_context* c) { game::heap_alloc_block(r, c); });
    EXPECT_NE(call(game::object_create, 8u, 1u, 40u, 2u, 0x33u, 1u), 0u);
    EXPECT_EQ(neighbours.count(game::fn::heap_alloc), 0u);
    const auto asked = neighbours.calls_to(game::fn::heap_alloc_block);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].words({"size", "owner", "mode", "direction", "policy"}), (std::vector<uint32_t>{40, 1, 2, 0, 1}));
}

TEST_F(ObjectLists, LowPriorityRequestsFailWhileTheHeapIsLow) {
    // A 20 KiB heap is below the 30,720 bytes under which request kind 1
    // gives up at once; kind 2 still gets a block that fits.
    start_game_heap(rdram, &ctx, neighbours, 20 * 1024);
    // 20 * 1024 is 20,480 bytes, so the request of kind 1 returns 0 although 32 bytes would fit.
    // The same request with kind 2 shows that the size was not the reason.
    EXPECT_EQ(call(game::object_create, 8u, 0u, 32u, 0u, 0xFFu, 1u), 0u);
    EXPECT_TRUE(list(0, 8).empty());
    EXPECT_NE(call(game::object_create, 8u, 0u, 32u, 0u, 0xFFu, 2u), 0u);
    EXPECT_EQ(list(0, 8).size(), 1u);
}

TEST_F(ObjectLists, DestroyRetiresOrCallsTheHandlerAndLeavesParkedAndRetiredAlone) {
    const vaddr plain = create(20);
    destroy(plain);
    EXPECT_EQ(list(0, retired_class), std::vector<vaddr>{plain}) << "no destroy handler: retired";

    // plain already sits in the retired list, so this second destroy has to change nothing. Once
    // parked, it must also survive a third.
    destroy(plain);
    call(game::object_park, plain);
    destroy(plain);
    EXPECT_EQ(list(0, parked_class), std::vector<vaddr>{plain}) << "classes 0 and 1 stay as they are";

    std::vector<vaddr> destroyed;
    // The handler gets the object in r4 and just records it. The object staying in list 21 shows
    // that object_destroy leaves the removal to the handler.
    set_handler(21, desc::destroy, handler([&](uint8_t*, recomp_context* c) { destroyed.push_back(U32(c->r4)); }));
    const vaddr handled = create(21);
    destroy(handled);
    EXPECT_EQ(destroyed, std::vector<vaddr>{handled});
    EXPECT_EQ(list(0, 21), std::vector<vaddr>{handled}) << "the handler decides what happens to it";
}

TEST_F(ObjectLists, FreeWithoutAHandlerReturnsTheBlockToTheHeap) {
    const uint32_t before = test::game_heap_largest_free(rdram);
    const vaddr a = create(30, 0, 0xFF, 400);
    // Asserted first, because the last check would also hold if the creation had not touched the
    // largest free block.
    ASSERT_LT(test::game_heap_largest_free(rdram), before);
    call(game::object_free, a);
    EXPECT_TRUE(list(0, 30).empty());
    EXPECT_EQ(test::game_heap_largest_free(rdram), before);
}

TEST_F(ObjectLists, EndHooksRunOnDestroyAndFree) {
    // Being static, the vector can be reached from a lambda without captures. It is cleared in
    // case the test runs more than once in a process.
    static std::vector<vaddr> ended;
    ended.clear();
    game::set_object_end_hook(40, [](uint8_t*, recomp_context*, vaddr o) { ended.push_back(o); });
    const vaddr a = create(40);
    const vaddr b = create(40);
    const vaddr other = create(41);
    destroy(a);
    call(game::object_free, b);
    destroy(other);
    game::set_object_end_hook(40, nullptr);
    EXPECT_EQ(ended, (std::vector<vaddr>{a, b}));
}

// Walks that survive the destruction of objects. Class 10's objects a, b, c
// (walked c, b, a) are destroyed through object_unlink_free, so a visit of a
// destroyed object would also show up as a second free of its block.
class WalkSurvival : public ObjectLists {
protected:
    void SetUp() override {
        ObjectLists::SetUp();
        set_handler(10, desc::destroy, game::fn::object_unlink_free.address);
        set_handler(11, desc::destroy, game::fn::object_unlink_free.address);
        // Created in this order, the list reads c, b, a. c's tag 7 differs from the scene number 3
        // of the broadcast test, so c outlives that broadcast.
        a = create(10), b = create(10), c = create(10, 0, 7);
    }

    std::vector<vaddr> walk(std::function<void(vaddr)> visit) {
        std::vector<vaddr> seen;
        game::object_walk(rdram, &ctx, 0, 10, [&](vaddr o) {
            seen.push_back(o);
            visit(o);
        });
        EXPECT_EQ(cursor_count(), -1);
        return seen;
    }

    vaddr a = 0, b = 0, c = 0;
};

TEST_F(WalkSurvival, AHandlerDestroysItsOwnObject) {
    // Once o is freed its link can't be relied on, so the walk must know its next object before
    // the visit begins.
    EXPECT_EQ(walk([&](vaddr o) { destroy(o); }), (std::vector<vaddr>{c, b, a}));
    EXPECT_TRUE(list(0, 10).empty());
}

TEST_F(WalkSurvival, AHandlerDestroysTheNextObject) {
    EXPECT_EQ(walk([&](vaddr o) {
                  // b is the object after c, so unlinking it has to move the open cursor on to a.
                  // A walk that kept its old place would visit b's freed block.
                  if (o == c) destroy(b);
              }),
              (std::vector<vaddr>{c, a}));
    expect_intact(0, 10, "after");
}

TEST_F(WalkSurvival, AnInnerWalkDestroysTheObjectTheOuterWalkHolds) {
    create(11);
    EXPECT_EQ(walk([&](vaddr o) {
                  if (o != c) return;
                  game::object_walk(rdram, &ctx, 0, 11, [&](vaddr inner) {
                      // The count is the index of the innermost level: 0 for one open walk, 1 for
                      // two. destroy(b) runs at level 1 but has to correct the outer cursor at
                      // level 0.
                      EXPECT_EQ(cursor_count(), 1);
                      destroy(b);
                      destroy(inner);
                  });
              }),
              (std::vector<vaddr>{c, a}));
    EXPECT_TRUE(list(0, 11).empty());
}

TEST_F(WalkSurvival, ABroadcastFromAHandlerDestroysTheNextObject) {
    // b is walked after c; c's visit ends the scene b is tagged with.
    write_u8(b + lo::tag, 3);
    const vaddr scene = 0x80300000;
    write_u8(scene, 3);
    EXPECT_EQ(walk([&](vaddr o) {
                  // Message 16 ends the scene whose number is the first byte of the block. It
                  // destroys b, tagged 3, and leaves c, tagged 7, alone.
                  if (o == c) call(game::object_broadcast_class, 10u, scene, 16u);
              }),
              (std::vector<vaddr>{c, a}));
    EXPECT_EQ(list(0, 10), (std::vector<vaddr>{c, a}));
}

TEST_F(WalkSurvival, AnEmptyListStillRaisesAndLowersTheLevel) {
    int visits = 0;
    game::object_walk(rdram, &ctx, 1, 50, [&](vaddr) { visits++; });
    EXPECT_EQ(visits, 0);
    EXPECT_EQ(cursor_count(), -1);
}

TEST_F(WalkSurvival, ASeventhNestedWalkStopsTheGameWithoutWritingPastTheCursors) {
    // The word right behind the array of 4-byte slots. A cursor written one slot too far would
    // replace the marker.
    const vaddr after_cursors = object_cursors + 4 * cursor_slots;
    write_u32(after_cursors, 0x12345678);
    // Goes deeper on c alone, so each level opens exactly one more walk. There is no depth limit
    // here; the stop ends the recursion.
    std::function<void(int)> nest = [&](int depth) {
        game::object_walk(rdram, &ctx, 0, 10, [&](vaddr o) {
            if (o == c) nest(depth + 1);
        });
    };
    const auto stop = stop_of([&] { nest(1); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(read_u32(game::run_phase), game::fatal_word(game::FatalCode::EFFECTS_STACK_OVERFLOW));
    EXPECT_EQ(read_u32(after_cursors), 0x12345678u);
    EXPECT_EQ(cursor_count(), cursor_slots - 1);
}

TEST_F(ObjectLists, NumbersOutsideTheListsAreIgnored) {
    // The word after the heads is the cursor count, the class-104 head of
    // group 1; a link there would overwrite it.
    EXPECT_EQ(call(game::object_create, 104u, 0u, 32u, 0u, 0xFFu, 1u), 0u);
    EXPECT_EQ(call(game::object_create, 3u, 2u, 32u, 0u, 0xFFu, 1u), 0u);
    const vaddr a = create(12, 1);
    call(game::object_link, a, 104u);
    EXPECT_EQ(cursor_count(), -1);
    // 0xFFFFFFFF is class -1. The number must be refused before the object is unlinked, or a would
    // end up in no list.
    move(a, 0xFFFFFFFF);
    EXPECT_EQ(list(1, 12), std::vector<vaddr>{a});

    std::vector<uint32_t> reached;
    set_handler(12, desc::message, handler([&](uint8_t*, recomp_context*) { reached.push_back(12); }));
    const vaddr classes = 0x80300000;
    // -1 and 200 are skipped and 12 is still reached, so one bad number does not end the loop over
    // the array.
    for (int32_t i = 0; const int32_t cls : {-1, 200, 12}) write_u32(classes + 4 * i++, static_cast<uint32_t>(cls));
    call(game::object_broadcast_classes, classes, 3u, 0u, 50u);
    call(game::object_broadcast_class, 0xFFFFFFFFu, 0u, 50u);
    EXPECT_EQ(reached, std::vector<uint32_t>{12});
    EXPECT_EQ(cursor_count(), -1);
}

#ifndef NDEBUG
TEST_F(ObjectLists, ACheckingBuildRefusesToUnlinkAnObjectFromAListItIsNotIn) {
    const vaddr a = create(5), b = create(5), stray = create(6);
    write_u8(stray + lo::class_no, 5);  // says class 5, sits in class 6
    unlink(stray);
    EXPECT_EQ(list(0, 5), (std::vector<vaddr>{b, a}));
    EXPECT_EQ(list(0, 6), std::vector<vaddr>{stray});
}
#endif

} // namespace object_lists_test
