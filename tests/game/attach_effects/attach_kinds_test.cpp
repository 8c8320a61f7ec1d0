// The kind tree and kind messages: searches over a planted first-child,
// next-sibling tree, messages reaching a kind's subtree through recording
// handlers, the result of the last handler, and a tree whose links loop.
#include <string>

#include "attach_fixture.h"

namespace attach_kinds_test {

using game::vaddr;

class AttachKinds : public AttachFixture {
protected:
    void SetUp() override {
        AttachFixture::SetUp();
        // 21 has children 30 and 31; 30 has child 40; 21's next sibling 22 has child 50.
        kind(21, 0, -1, 30, 22);
        kind(30, 0, -1, 40, 31);
        kind(31, 0);
        kind(40, 0);
        kind(22, 0, -1, 50);
        kind(50, 0);
        handler = routine([this](uint8_t*, recomp_context* c) { c->r2 = answer_of[U32(c->r4)]; });
        write_u32(game::attach_data::attach_message_handlers, handler);
        neighbours.clear_calls();
    }

    uint32_t descends(int16_t start, int16_t wanted) {
        return U32(call(game::attach_kind_descends_from, static_cast<int32_t>(start), static_cast<int32_t>(wanted)));
    }
    uint32_t message(int16_t k, uint32_t m = 1, uint32_t argument = 0x55) {
        return U32(call(game::attach_kind_message, char_a, static_cast<int32_t>(k), m, argument));
    }
    // The owners whose handler ran, in call order.
    std::vector<vaddr> reached() {
        std::vector<vaddr> out;
        for (const test::NeighbourCall& c : neighbours.calls_to(handler)) out.push_back(c.args[0]);
        return out;
    }

    vaddr handler = 0;
    std::map<vaddr, uint32_t> answer_of;  // a handler's answer by owner
};

TEST_F(AttachKinds, SearchesSiblingsAndDescendants) {
    struct Case {
        int16_t start, wanted;
        uint32_t found;
    };
    const Case cases[] = {
        {-1, -1, 0}, {-1, 21, 0},           // no start finds nothing
        {99, 99, 1},                        // the start itself, with no entry to read
        {30, 30, 1}, {30, 31, 1}, {30, 40, 1},  // the first child of 21 reaches 21's subtree
        {30, 21, 0}, {30, 22, 0}, {30, 50, 0},  // ... and nothing above or beside it
        {31, 40, 0},                        // a later sibling does not reach an earlier one's children
        {21, 50, 1},                        // a kind's siblings' subtrees count from the kind itself
    };
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(descends(c.start, c.wanted), c.found) << c.start << " -> " << c.wanted;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every entry read was planted";
}

TEST_F(AttachKinds, AMessageReachesTheKindsSubtreeNewestFirst) {
    std::map<int16_t, vaddr> owner;
    for (int16_t k : {21, 30, 31, 40, 22, 50}) {
        owner[k] = make_owner();
        add(owner[k], char_a, k);
    }
    for (auto& [k, o] : owner) answer_of[o] = 1;
    EXPECT_EQ(message(21, 4, 0x99), 1u);
    EXPECT_EQ(reached(), (std::vector<vaddr>{owner[40], owner[31], owner[30], owner[21]}));
    for (const test::NeighbourCall& c : neighbours.calls_to(handler)) {
        EXPECT_EQ(c.args[1], 4u);
        EXPECT_EQ(c.args[2], 0x99u);
    }
    neighbours.clear_calls();
    message(30);
    EXPECT_EQ(reached(), (std::vector<vaddr>{owner[40], owner[30]})) << "30's subtree holds no 31";
}

TEST_F(AttachKinds, TheResultIsTheOldestHandledNodes) {
    struct Node {
        int16_t k;
        uint32_t answer;
    };
    struct Case {
        const char* name;
        std::vector<Node> oldest_first;
        uint32_t result;
        size_t handlers_run;
    };
    // 60 (no messages) and 61 (handler 1) join 21's subtree as later siblings of 31.
    kind(31, 0, -1, -1, 60);
    kind(60, -1, -1, -1, 61);
    kind(61, 1);
    const vaddr accept = routine(7);  // a non-zero answer counts as handled
    write_u32(game::attach_data::attach_message_handlers + 4, accept);
    const Case cases[] = {
        {"no attachments", {}, 0, 0},
        {"newer 1, older 0", {{21, 0}, {30, 1}}, 0, 2},
        {"newer 0, older 1", {{21, 1}, {30, 0}}, 1, 2},
        {"oldest takes no messages", {{60, 0}, {21, 1}}, 1, 1},
        {"only a kind without messages", {{60, 0}}, 0, 0},
        {"non-zero answer", {{61, 0}, {21, 0}}, 1, 2},
        {"unrelated kinds", {{22, 1}, {50, 1}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_u32(char_a + game::character_record::effect_list, 0);
        for (const Node& n : c.oldest_first) {
            const vaddr o = make_owner();
            answer_of[o] = n.answer;
            add(o, char_a, n.k);
        }
        neighbours.clear_calls();
        EXPECT_EQ(message(21), c.result);
        EXPECT_EQ(reached().size() + neighbours.count(accept), c.handlers_run);
    }
}

TEST_F(AttachKinds, AHandlerMayEndItsOwnNode) {
    const vaddr older = make_owner(), newer = make_owner();
    add(older, char_a, 30);
    add(newer, char_a, 31);
    neighbours.fake(handler, [this](uint8_t* r, recomp_context* c) {
        const vaddr o = U32(c->r4);
        game::call(r, c, game::char_attachment_remove, o, char_a);
        c->r2 = 1;
    });
    EXPECT_EQ(message(21), 1u);
    EXPECT_EQ(neighbours.count(handler), 2u) << "the walk goes on past a removed node";
    EXPECT_TRUE(owners(char_a).empty());
}

TEST_F(AttachKinds, ATreeWhoseLinksLoopEndsWithOneLogLine) {
    kind(31, 0, -1, 40, 30);  // 31's next sibling leads back to 30
    kind(40, 0, -1, 31);      // and 40's child back to 31
    for (int i = 0; i < 3; i++) add(make_owner(), char_a, 77);  // not in the tree
    testing::internal::CaptureStderr();
    EXPECT_EQ(message(21), 0u);
    EXPECT_EQ(descends(30, 40), 1u);
    EXPECT_EQ(descends(30, 22), 0u);
    EXPECT_EQ(descends(40, 99), 0u);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(reached().empty());
    EXPECT_NE(log.find("[game]"), std::string::npos);
    EXPECT_EQ(log.find("[game]"), log.rfind("[game]")) << "logged once";
}

} // namespace attach_kinds_test
