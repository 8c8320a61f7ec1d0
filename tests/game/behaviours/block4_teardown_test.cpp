// The destroy and free handlers of block 4's objects run their family's
// release through its own routine, then the generic end: a mod that replaces
// a release is reached whichever way the object ends.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/behaviours/block4/aim_dots.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/block4/burn_sprites.h"
#include "game/behaviours/block4/joint_beams.h"
#include "game/attach_effects/attach_list.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"

namespace block4_teardown_test {

namespace fn = game::fn;
using game::vaddr;

// The plain game fixture is enough: the handlers get a bare address, and the routines they are
// expected to reach are faked.
class Teardowns : public test::GameFixture {};

// Runs every handler against fakes and compares the full list of calls, so a missing, extra,
// reordered or misdirected call fails the row.
TEST_F(Teardowns, EachHandlerRunsItsReleaseRoutineThenTheGenericEnd) {
    // Each family has two rows, one for retiring and one for freeing, with the same release but
    // different ends. Burn and beam sprites finish through the sprite effect ends, the other three
    // families through the simple object ends.
    const struct {
        recomp_func_t* handler;
        const game::RoutineShape& release;
        const game::RoutineShape& end;
    } rows[] = {
        {game::burn_sprite_destroy_retire, fn::burn_sprite_release.shape, fn::sprite_effect_destroy_retire.shape},
        {game::burn_sprite_destroy_free, fn::burn_sprite_release.shape, fn::sprite_effect_destroy_free.shape},
        {game::aim_dot_destroy_retire, fn::aim_dot_release.shape, fn::simple_object_destroy_retire.shape},
        {game::aim_dot_destroy_free, fn::aim_dot_release.shape, fn::simple_object_destroy_free.shape},
        {game::arc_chain_destroy_retire, fn::arc_chain_release.shape, fn::simple_object_destroy_retire.shape},
        {game::arc_chain_destroy_free, fn::arc_chain_release.shape, fn::simple_object_destroy_free.shape},
        {game::joint_beam_destroy_retire, fn::joint_beam_release.shape, fn::simple_object_destroy_retire.shape},
        {game::joint_beam_destroy_free, fn::joint_beam_release.shape, fn::simple_object_destroy_free.shape},
        {game::beam_sprite_destroy_retire, fn::beam_sprite_release.shape, fn::sprite_effect_destroy_retire.shape},
        {game::beam_sprite_destroy_free, fn::beam_sprite_release.shape, fn::sprite_effect_destroy_free.shape},
    };
    // Both routines are replaced at their own addresses, so a handler that did the work inline
    // would leave no call to them.
    for (const auto& row : rows) neighbours.fake_all(test::RoutineList{&row.release, &row.end});
    // What the releases themselves call: none of it may be reached but through them.
    neighbours.fake_all(fn::object_destroy, fn::sound_stop, fn::char_attachment_remove);
    // Only a marker, as no object is built there. It moves on by 0x100 before each call, so the
    // first row uses 0x80412440 and an address left over from another row cannot match.
    vaddr object = 0x80412340;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.release.name);
        // Without this the calls of earlier rows would stay in the list compared below.
        neighbours.clear_calls();
        object += 0x100;
        call(row.handler, object);
        std::vector<std::pair<vaddr, uint32_t>> seen;
        // Keeps each call's address and its first argument word, in the order the calls were made.
        for (const test::NeighbourCall& c : neighbours.calls()) seen.emplace_back(c.vram, test::declared_words(c, 1)[0]);
        // For the first row this expects burn_sprite_release and then
        // sprite_effect_destroy_retire, both given 0x80412440. The release has to come first,
        // while the object has not yet been ended.
        EXPECT_EQ(seen, (std::vector<std::pair<vaddr, uint32_t>>{{row.release.address, object}, {row.end.address, object}}));
    }
}

} // namespace block4_teardown_test
