// The joint emitter pair on the real object lists, heap, broadcast and
// class-41 emitters: its timed life and its replacement.
#include "game/behaviours/block2/joint_emitter_pair.h"
#include "game/effects/emitters.h"
#include "object_family_fixture.h"

namespace joint_emitter_pair_test {

using game::vaddr;
namespace re = game::ribbon_emitter;
namespace ed = game::emitter_data;
namespace ocd = game::object_class_descriptor;

class JointEmitterPairs : public HandlerObjects {
protected:
    // The destroy and free tables are filled at the slot for the owner_messages kind, 4 bytes an
    // entry, because ending a pair has to reach real routines.
    void SetUp() override {
        HandlerObjects::SetUp();
        bind(re::object_class, ocd::update, 0x15134E48);
        bind(re::object_class, ocd::message, 0x15135480);
        bind(re::object_class, ocd::destroy, 0x1513532C);
        bind(re::object_class, ocd::free, 0x151353A8);
        write_u32(ed::ribbon_destroy_routines + 4 * game::joint_emitter_data::owner_messages, 0x151352EC);
        write_u32(ed::ribbon_free_routines + 4 * game::joint_emitter_data::owner_messages, 0x1513530C);
        write_u32(char_a, 1);
    }
    // Returns a copy of the class list, so a caller can go on stepping each emitter while updates
    // unlink them from the live list.
    std::vector<vaddr> emitters() {
        std::vector<vaddr> found;
        for (vaddr o = read_u32(game::object_list_head(0, re::object_class)); o != 0; o = read_u32(o + game::listed_object::next)) {
            found.push_back(o);
        }
        return found;
    }
};

TEST_F(JointEmitterPairs, A500TickPairEndsAfter500TicksAndASecondReplacesIt) {
    call(game::effect_class41_pair, char_a, 500u, 255u, 1u);
    const std::vector<vaddr> first = emitters();
    ASSERT_EQ(first.size(), 2u);
    // Each emitter gets its own 500 updates. Both must still be listed after them, and the single
    // extra update below must end both, which pins the end to update 501.
    for (int tick = 0; tick < 500; tick++) {
        for (vaddr e : first) call_address(0x15134E48, e);
    }
    EXPECT_EQ(emitters().size(), 2u) << "alive through its 500 ticks";
    for (vaddr e : first) call_address(0x15134E48, e);
    EXPECT_TRUE(emitters().empty()) << "ended in the tick after them";

    // A lifetime argument of 0 asks for an untimed pair; 600 updates take it past the 500 that the
    // timed pair lived.
    call(game::effect_class41_pair, char_a, 0u, 255u, 1u);
    const std::vector<vaddr> untimed = emitters();
    ASSERT_EQ(untimed.size(), 2u);
    for (int tick = 0; tick < 600; tick++) {
        for (vaddr e : untimed) call_address(0x15134E48, e);
    }
    EXPECT_EQ(emitters().size(), 2u) << "untimed pairs stay";
    // Without the replacement the list would hold four emitters here.
    call(game::effect_class41_pair, char_a, 0u, 255u, 1u);
    const std::vector<vaddr> second = emitters();
    ASSERT_EQ(second.size(), 2u) << "the new pair replaced the old";
    // A new untimed pair reads 300 in its life field although its lifetime argument was 0.
    for (vaddr e : second) EXPECT_EQ(game::read_s16(rdram, e + re::life.offset), 300);
}

} // namespace joint_emitter_pair_test
