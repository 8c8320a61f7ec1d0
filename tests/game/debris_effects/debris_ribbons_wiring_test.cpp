// The landed callers into the real joint beam, hand trails and joint
// handler objects, with every game routine entered and no fake between: the
// behaviour cue forwarding kind 85, the gun kind's release, and a kind-29
// attachment whose handler object character drawing's code 61 ends.
#include <algorithm>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_services.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/modes/object_lists.h"
#include "player/context_fixture.h"
#include "support/game_heap.h"
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_sounds.h"
#include "game/characters/expressions.h"
#include "game/player/context_actions.h"

namespace debris_ribbons_wiring_test {

using game::vaddr;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace ocd = game::object_class_descriptor;
namespace ps = game::player_state;
namespace pe = game::player_effect;
namespace jt = game::joint_tracker;
namespace jb = game::joint_beam;
namespace ca = game::char_attachment;

// An arbitrary free address where the kind-29 test builds its attachment record by hand. The id
// below goes into both the character and that record, so the two match.
constexpr vaddr attachment = 0x80760000;
constexpr uint8_t id = 5;

// The inherited fixture supplies the character r and its player state. Nothing here records the
// created objects: a test runs a caller, then walks the game's own object list to see what was
// really made.
class DebrisRibbonsWiring : public test::ContextFixture {
protected:
    // The order counts: the game routines are entered first, then the chosen neighbours are
    // replaced with fakes on top of them. Faking first would let the real routines take those
    // places back.
    void SetUp() override {
        ContextFixture::SetUp();
        enter_game_routines();
        // The caller's own neighbours stay recording fakes; the routines of
        // this subsystem it reaches are the real ones.
        fake_all(game::fn::char_set_animation, game::fn::char_effect_sound, game::fn::char_detach, game::fn::stream_create,
                  game::fn::char_set_base_expression, game::fn::func_150DBD70, game::fn::char_yaw_to_target);
        fake_kind_neighbours();
        // These two are entered after fake_kind_neighbours, so the real effect routines stand at
        // their addresses whatever that helper put there. The hand trails in the gun test depend
        // on them.
        enter(game::fn::player_effect_pair.address, game::player_effect_pair);
        enter(game::fn::player_effect_spawn.address, game::player_effect_spawn);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Both object classes get the same three routines, because event_classes below names one
        // class in each of its two entries and an object may be made in either.
        for (uint32_t cls : {so::object_class, so::object_class_b}) {
            write_u32(game::object_class_descriptor_of(cls) + ocd::message, game::fn::simple_object_message.address);
            write_u32(game::object_class_descriptor_of(cls) + ocd::destroy, game::fn::simple_object_kind_hook_a.address);
            write_u32(game::object_class_descriptor_of(cls) + ocd::free, game::fn::simple_object_kind_hook_b.address);
        }
        // Game data: the event classes, and the kind-54 routines.
        write_u32(sd::event_classes, so::object_class);
        write_u32(sd::event_classes + 4, so::object_class_b);
        // The three kind tables hold one four-byte routine address per object kind, so kind 54 has
        // its entry 216 bytes in. A kind left out here has no routine planted by this fixture.
        write_u32(sd::kind_destroy + 4 * jt::object_kind, game::fn::simple_object_destroy_retire.address);
        write_u32(sd::kind_free + 4 * jt::object_kind, game::fn::simple_object_destroy_free.address);
        write_u32(sd::kind_message + 4 * jt::object_kind, game::fn::char_handler_message_dispatch.address);
        // Only the first entry of this table is filled, which is the word at its base.
        write_u32(game::joint_tracker_data::message_routines, game::fn::char_handler_message.address);
        set(r, game::character_record::id, id);
    }
    // Collects the live objects of one kind in list order by following the next links until a
    // zero. It looks at list 1 of object_class alone, so an object filed under object_class_b is
    // not found.
    std::vector<vaddr> objects(uint8_t kind) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(1, so::object_class)); o != 0;
             o = read_u32(o + game::listed_object::next.offset)) {
            if (read_u8(o + so::kind.offset) == kind) out.push_back(o);
        }
        return out;
    }
};

TEST_F(DebrisRibbonsWiring, TheCueOfKind85StartsAKindZeroJointBeam) {
    // The cue is entered by its game address, with 85 as the one argument, so the kind is
    // dispatched as it is in the game.
    game::call_address(rdram, &ctx, 0x15071628, 85u);
    const auto beams = objects(jb::object_kind);
    // This must be an ASSERT, since the lines below index beams[0] and an empty vector would be
    // read out of bounds.
    ASSERT_EQ(beams.size(), 1u);
    EXPECT_EQ(game::load(rdram, beams[0], jb::kind), 0u);
    EXPECT_EQ(game::load(rdram, beams[0], jb::owner), r);
    EXPECT_EQ(game::load(rdram, beams[0], jb::owner_id), id);
    EXPECT_EQ(read_u8(beams[0] + so::draw.offset), jb::draw_handler);
    EXPECT_EQ(read_u8(beams[0] + game::listed_object::tag.offset), 0xFFu);
}

// Drives the gun action to its last step and expects two trail objects that differ in kind but
// share timer, handler and owner.
TEST_F(DebrisRibbonsWiring, TheGunKindsReleaseStartsBothHandTrails) {
    // The clip ran out: the gun is put away and both hands leave trails.
    set(state, ps::action_kind, 9);
    set(state, ps::action_phase, 2);
    playing(0);
    set(state, ps::kind_timer, 0);
    set(state, ps::last_buttons, 0);
    EXPECT_EQ(run(9, {}), 282u);
    const auto trails = objects(pe::object_kind);
    ASSERT_EQ(trails.size(), 2u);
    // The kinds are gathered rather than checked in place, because the order of the two trails on
    // the list is not part of what is tested.
    std::vector<uint32_t> getters;
    for (vaddr t : trails) {
        getters.push_back(game::load(rdram, t, pe::kind));
        EXPECT_EQ(static_cast<int16_t>(read_u16(t + so::timer.offset)), 80);
        EXPECT_EQ(read_u8(t + so::update.offset), pe::update_handler);
        EXPECT_EQ(game::load(rdram, t, pe::owner), r);
        // The mask picks out the countdown bit, so other flag bits may be set without failing the
        // test.
        EXPECT_EQ(read_u8(t + so::flags.offset) & so::counts_down, so::counts_down);
    }
    // After sorting, the pair must be exactly 0 and 1. Two trails of the same kind would give 0, 0
    // or 1, 1 and fail, even though the count of two is right.
    std::sort(getters.begin(), getters.end());
    EXPECT_EQ(getters, (std::vector<uint32_t>{0, 1}));
}

// Follows one handler object through its life: the first call creates it for model 29, the second
// ends it through the same attachment record.
TEST_F(DebrisRibbonsWiring, AKind29AttachmentsHandlerObjectEndsWithCode61) {
    // Clears the whole record a word at a time, so each field the test does not set reads as zero
    // and not as leftover memory.
    for (uint32_t i = 0; i < ca::size; i += 4) write_u32(attachment + i, 0);
    game::store(rdram, attachment, ca::owner_id, id);
    game::store(rdram, attachment, ca::model, uint8_t{29});
    call(game::func_15031A50, attachment, r);
    const auto handlers = objects(jt::object_kind);
    ASSERT_EQ(handlers.size(), 1u);
    // The address is kept because the object can no longer be found through the list once it has
    // ended, yet its memory is still inspected below.
    const vaddr h = handlers[0];
    EXPECT_EQ(game::load(rdram, h, jt::owner), r);
    EXPECT_EQ(game::load(rdram, h, jt::point_index), 0u);
    EXPECT_EQ(game::load(rdram, h, jt::hide), 2);
    EXPECT_EQ(read_u8(h + so::update.offset), jt::update_handler);
    // The attachment finds its owner through the character lookup, faked
    // by the fixture: it answers the owner's id with the owner.
    neighbours.fake(game::fn::char_lookup, r);
    call(game::func_15031C14, attachment);
    EXPECT_TRUE(objects(jt::object_kind).empty());
    // Leaving the list is not enough: the first byte of the object must also have changed to the
    // retired class, which shows that the destroy path ran.
    EXPECT_EQ(read_u8(h), game::object_data::retired_class);
}

} // namespace debris_ribbons_wiring_test
