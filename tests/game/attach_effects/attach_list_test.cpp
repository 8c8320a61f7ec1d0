// Character attachment lists on the real heap: adds at the head, removal in
// every order, owners under several kinds and characters, the searches and
// the release of an owner whose node cannot be made.
#include <algorithm>
#include <array>
#include <string>

#include "attach_fixture.h"

namespace attach_list_test {

using game::vaddr;
namespace node = game::char_attachment_node;

// Runs the routines that add, remove, unlink and search attachment nodes, then reads the links
// back from game memory. Tests build a list with add, which returns the new node or 0, and compare
// the walk given by owners with the expected order. Nodes and owners are separate objects:
// removing a node must leave its owner alive, which class_of shows. The searches go through find,
// which joins the flag and the out word into one pair to compare.
class AttachList : public AttachFixture {
protected:
    // (start node, key, out) through one of the searches; {flag, out word}.
    std::pair<uint32_t, vaddr> find(recomp_func_t* search, vaddr start, uint32_t key) {
        // The out word starts as a marker, so a search that finds nothing must itself write 0
        // there; the pair {0, 0} cannot come from an untouched word.
        constexpr vaddr out = 0x80520000;
        write_u32(out, 0xDEADBEEF);
        const uint32_t flag = U32(call(search, start, key, out));
        return {flag, read_u32(out)};
    }
};

TEST_F(AttachList, AddsGoInAtTheHead) {
    const vaddr first = make_owner(), second = make_owner(), third = make_owner();
    const vaddr n1 = add(first, char_a, 5);
    const vaddr n2 = add(second, char_a, 6);
    const vaddr n3 = add(third, char_a, 5);
    ASSERT_NE(n1, 0u);
    EXPECT_EQ(owners(char_a), (std::vector<vaddr>{third, second, first}));
    EXPECT_EQ(head(char_a), n3);
    EXPECT_EQ(read_u8(n2 + game::listed_object::group), node::group);
    EXPECT_EQ(read_u8(n2 + game::listed_object::tag), 0xFF);
    EXPECT_EQ(static_cast<int16_t>(read_u16(n2 + node::kind)), 6);
    // The newest node of a kind first; searching on from its next link finds the older one.
    EXPECT_EQ(find(game::char_attachment_find_kind, head(char_a), 5), std::make_pair(1u, n3));
    // n3's next link leads to n2, of kind 6, so the search has to pass over it to reach n1.
    EXPECT_EQ(find(game::char_attachment_find_kind, read_u32(n3 + node::next), 5), std::make_pair(1u, n1));
    EXPECT_EQ(find(game::attachment_list_find, head(char_a), second), std::make_pair(1u, n2));
    EXPECT_TRUE(owners(char_b).empty());
}

TEST_F(AttachList, SearchesThatFindNothing) {
    const vaddr owner = make_owner();
    add(owner, char_a, 5);
    EXPECT_EQ(find(game::char_attachment_find_kind, 0, 5), std::make_pair(0u, vaddr{0})) << "start node 0";
    EXPECT_EQ(find(game::attachment_list_find, 0, owner), std::make_pair(0u, vaddr{0}));
    EXPECT_EQ(find(game::char_attachment_find_kind, head(char_a), -5), std::make_pair(0u, vaddr{0}))
        << "kinds compare as signed halfwords";
    // Owners match by exact address: 4 bytes past a real owner is no match.
    EXPECT_EQ(find(game::attachment_list_find, head(char_a), owner + 4), std::make_pair(0u, vaddr{0}));
    EXPECT_EQ(call(game::char_attachment_find_kind, head(char_a), 5u, 0u), 1u) << "out 0: the flag only";
}

TEST_F(AttachList, RemovalInEveryOrderKeepsBothLinks) {
    // The order starts sorted, and next_permutation returns false once it wraps back to that, so
    // the loop covers all six orders.
    std::array<int, 3> order = {0, 1, 2};  // head, middle, tail of the list
    do {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        write_u32(char_a + game::character_record::effect_list, 0);
        std::vector<vaddr> left(3), nodes(3);
        // Adds go in at the head, so filling from index 2 down to 0 makes left[0] the head and
        // left[2] the tail.
        for (int i = 2; i >= 0; i--) {
            left[i] = make_owner();
            nodes[i] = add(left[i], char_a, 1);
        }
        ASSERT_EQ(owners(char_a), left);
        std::vector<int> removed;
        for (int position : order) {
            call(game::char_attachment_remove, left[position], char_a);
            EXPECT_EQ(class_of(nodes[position]), retired) << "the node goes";
            EXPECT_EQ(class_of(left[position]), owner_class) << "the owner stays";
            removed.push_back(position);
            std::vector<vaddr> expected;
            for (int i = 0; i < 3; i++) {
                // For the order 1, 0, 2 the expected lists are {left[0], left[2]}, then {left[2]},
                // then empty.
                if (std::find(removed.begin(), removed.end(), i) == removed.end()) expected.push_back(left[i]);
            }
            EXPECT_EQ(owners(char_a), expected);
            if (!expected.empty()) {
                EXPECT_EQ(read_u32(head(char_a) + node::owner), expected.front());
            }
        }
        EXPECT_EQ(head(char_a), 0u);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(AttachList, AnOwnerLosesAllItsNodesInOneListOnly) {
    const vaddr shared = make_owner(), other = make_owner();
    add(shared, char_a, 3);
    add(other, char_a, 3);
    add(shared, char_a, 4);
    add(shared, char_b, 3);
    // From the head the list is shared, other, shared, so removal has to walk on past its first
    // match and link around a node that stays.
    call(game::char_attachment_remove, shared, char_a);
    EXPECT_EQ(owners(char_a), (std::vector<vaddr>{other}));
    EXPECT_EQ(owners(char_b), (std::vector<vaddr>{shared})) << "another character's node stays";
    call(game::char_attachment_remove, shared, char_a);
    call(game::char_attachment_remove, make_owner(), char_a);
    EXPECT_EQ(owners(char_a), (std::vector<vaddr>{other})) << "an owner without nodes changes nothing";
    EXPECT_EQ(class_of(shared), owner_class);
}

TEST_F(AttachList, UnlinkGivesTheOwner) {
    const vaddr owner = make_owner();
    const vaddr n = add(owner, char_a, 2);
    EXPECT_EQ(U32(call(game::attachment_node_unlink, n, char_a)), owner);
    EXPECT_EQ(head(char_a), 0u);
    EXPECT_EQ(class_of(n), retired);
}

TEST_F(AttachList, AnOwnerThatCannotBeAttachedIsReleased) {
    struct Case {
        const char* name;
        int16_t release;
        bool destroyed;  // else only release handler `release` ran
    };
    const Case cases[] = {{"no release handler", -1, true}, {"handler 0", 0, false}, {"handler 2", 2, false}};
    const vaddr handlers[] = {routine(), routine(), routine()};
    for (uint32_t i = 0; i < 3; i++) write_u32(game::attach_data::attach_release_handlers + 4 * i, handlers[i]);
    std::vector<vaddr> owner_of_case;
    // Owners and the kept node are made while the heap still has room; after exhaust_heap an add
    // makes no node and gives 0.
    for (size_t i = 0; i < std::size(cases); i++) owner_of_case.push_back(make_owner());
    const vaddr kept = make_owner();
    add(kept, char_a, 1);
    exhaust_heap();
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // The third argument picks the release handler for kind 8. With -1 there is none and the
        // owner is destroyed; 0 or 2 runs that handler alone and leaves the owner's class as it
        // was.
        kind(8, -1, c.release);
        const vaddr owner = owner_of_case[i];
        EXPECT_EQ(add(owner, char_a, 8), 0u);
        EXPECT_EQ(owners(char_a), (std::vector<vaddr>{kept})) << "the list is unchanged";
        EXPECT_EQ(class_of(owner), c.destroyed ? retired : owner_class);
        for (uint32_t h = 0; h < 3; h++) {
            const bool ran = !c.destroyed && static_cast<int16_t>(h) == c.release;
            ASSERT_EQ(neighbours.count(handlers[h]), ran ? 1u : 0u) << "handler " << h;
            if (ran) {
                EXPECT_EQ(neighbours.calls_to(handlers[h])[0].args[0], owner);
            }
        }
    }
    neighbours.clear_calls();
    // Kind 8 still names release handler 2 from the last case, so an empty call record shows that
    // owner 0 stops before any release.
    EXPECT_EQ(add(0, char_a, 8), 0u) << "owner 0";
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(AttachList, ALoopInTheLinksEndsTheWalk) {
    const vaddr owner = make_owner();
    const vaddr n = add(owner, char_a, 1);
    add(make_owner(), char_a, 2);
    write_u32(n + node::next, head(char_a));  // the tail points back at the head
    testing::internal::CaptureStderr();
    // Neither value searched for is in the ring of two nodes, and no link is 0, so only a limit on
    // the walk itself can end it.
    EXPECT_EQ(find(game::char_attachment_find_kind, head(char_a), 3), std::make_pair(0u, vaddr{0}));
    EXPECT_EQ(find(game::attachment_list_find, head(char_a), 0x80001234), std::make_pair(0u, vaddr{0}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[game]"), std::string::npos);
    // Both searches ran within one capture, yet the first and last match of the tag must be at the
    // same position.
    EXPECT_EQ(log.find("[game]"), log.rfind("[game]")) << "logged once";
}

} // namespace attach_list_test
