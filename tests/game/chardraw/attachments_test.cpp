// Character attachments: the list, creation and its failures, the frame
// update and its matrices, drawing, side effects and the update handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <tuple>

#include "attachment_fixture.h"
#include "game/behaviours/block2/attachment_trail.h"
#include "game/behaviours/block2/ground_spray.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/block4/level_entity_handlers.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/player_stats.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/segment_library.h"
#include "game/lights/light_controllers.h"
#include "game/player/player_state.h"
#include "game/scripting/bot_board.h"
#include "support/display_list_decoder.h"
#include "support/length_spy.h"

namespace {

using game::vaddr;
namespace ca = game::char_attachment;
namespace cr = game::character_record;
using game::heap::Align;

// Runs the attachment routines on records laid out in emulated memory, then reads the records back
// or checks what the faked neighbours were asked to do. A test starts with model 20 planted and
// one owner `c` of id 7. `create` makes a record, `update` runs the per-frame pass, and `drawn`
// decodes the commands of one draw. Handler tests call a handler directly with the record and its
// owner instead. Order matters: a model is planted before a record is made from it, and a record
// is updated before it is drawn.
class Attachments : public test::AttachmentFixture {
protected:
    // Two tests call this again inside their loops to start each round from the base state. `c` is
    // then assigned anew, so anything a test wrote into the previous owner, such as its draw
    // flags, has to be written again afterwards.
    void SetUp() override {
        AttachmentFixture::SetUp();
        // Model 20 is also the default of `Create`, so `create(c, {})` works without planting
        // anything more. Other model numbers have to be planted first.
        plant_model(20);
        // The id must not be 0: an owner of id 0 is treated as having no attachments, and its
        // lookups find nothing.
        c = owner(0, 7);
    }

    // Display-list commands of one attachment draw.
    std::vector<test::DlRecord> drawn(vaddr r, uint32_t view = 0) {
        const vaddr start = list_start();
        // The draw routine returns the address just past its last command. A draw that emits
        // nothing therefore returns `start`, and the decoded list is empty, which is how tests see
        // that an attachment was skipped.
        const vaddr end = U32(call(game::attachment_draw, start, r, c, view, 0u));
        return test::decode_display_list(rdram, start, end);
    }
    // Matches the whole first word, not just the command byte, so 0xDB060018 and 0xDB06001C are
    // told apart. The second words come back in list order, which lets a test compare the sequence
    // of drawn display lists as well as their values.
    static std::vector<uint32_t> words_of(const std::vector<test::DlRecord>& list, uint32_t w0) {
        std::vector<uint32_t> out;
        for (const test::DlRecord& d : list) {
            if (d.w0 == w0) out.push_back(d.w1);
        }
        return out;
    }
    // Returns the record's address, or 0 when the owner has no such record in the set. `n` counts
    // from 0 at the newest record.
    vaddr find(vaddr owner, uint32_t set, uint32_t n) { return U32(call(game::char_find_attachment, owner, set, n)); }
    // Each call stands for one frame: it takes `frame_ticks` off the limited lifetimes, runs the
    // update handlers and rebuilds the matrices. The fixture sets `frame_ticks` to 1, and tests
    // that count time raise it first.
    void update(uint32_t frames = 1) {
        for (uint32_t i = 0; i < frames; i++) call(game::attachments_update);
    }
    // A routine address in the handler table at `index`.
    // Update handlers the tests plant in the handler table, where no routine lies.
    static constexpr game::vaddr planted_handler = 0x80500000;
    // The table holds four-byte routine addresses, indexed by the handler byte of the record:
    // index 3 is written 12 bytes in. A planted address has no code behind it, so it must also be
    // faked in `neighbours` before an update reaches it.
    void handler(uint8_t index, game::vaddr routine) {
        write_u32(game::attachment_data::attachment_update_handlers + 4 * index, routine);
    }

    // An attachment whose model is an instance with its own AnimState.
    vaddr prop(uint8_t model, float frames) {
        // A model planted without animation data gets no instance at creation, so the helper can
        // hang its own block on the record. The result of `create` is not checked here: a second
        // copy of the same model in the same set would yield 0, and callers have to avoid that.
        const vaddr r = create(c, {.model = model});
        const vaddr inst = alloc(game::model_instance::size);
        // Clears the block so that unset fields have known values. In particular the pose-ready
        // byte is 0, which makes the instance count as not yet posed until a test sets it.
        for (uint32_t i = 0; i < game::model_instance::size; i += 4) write_u32(inst + i, 0);
        // The last frame is one less than this count: a prop of 30 frames is held at 29.
        write_f32(inst + game::anim_state::frame_count, frames);
        write_u32(r + ca::instance, inst);
        return r;
    }

    vaddr c = 0;
};

TEST_F(Attachments, LookupsCountFromTheNewest) {
    const vaddr first = create(c, {.set = 5});
    EXPECT_EQ(find(c, 5, 0), first);
    EXPECT_EQ(find(c, 5, 1), 0u) << "one record: n = 1 finds nothing";
    plant_model(21);
    // A different model is needed because a second record of the same owner, set and model is
    // refused without the duplicates flag.
    const vaddr second = create(c, {.model = 21, .set = 5});
    EXPECT_EQ(find(c, 5, 0), second);
    EXPECT_EQ(find(c, 5, 1), first) << "n = 1 is the older";
    EXPECT_EQ(U32(call(game::char_first_attachment, c)), second);

    const vaddr other = owner(1, 9);
    EXPECT_EQ(U32(call(game::attachment_find_in_set, 5u, other)), second) << "nobody's own: the newest of anyone";
    // This record is now the newest in set 5. That separates the two rules checked next: a search
    // for `c` must still prefer its own `second`, while a search without a character must return
    // this one.
    const vaddr others = create(other, {.set = 5});
    EXPECT_EQ(U32(call(game::attachment_find_in_set, 5u, c)), second) << "the character's own before a newer one of another";
    EXPECT_EQ(U32(call(game::attachment_find_in_set, 5u, 0u)), others) << "no character: the newest of anyone";
    EXPECT_EQ(U32(call(game::attachment_find_in_set, 6u, c)), 0u);

    // The character's records, newest first; the opacity of the n-th of a set.
    const vaddr out = data(16);
    // The routine returns the number of records and writes their addresses one after another, four
    // bytes each. The record of the other owner must not be counted, although it is in the same
    // list.
    EXPECT_EQ(U32(call(game::char_attachments_collect, c, out)), 2u);
    EXPECT_EQ(read_u32(out), second);
    EXPECT_EQ(read_u32(out + 4), first);
    // The arguments are owner, set, opacity and position. Position 1 is the second newest, so
    // `first` changes while `second` keeps the 255 it was created with.
    call(game::char_attachment_set_opacity, c, 5u, 77u, 1u);
    EXPECT_EQ(read_u8(first + ca::alpha), 77u);
    EXPECT_EQ(read_u8(second + ca::alpha), 255u);
    call(game::char_attachment_set_opacity, c, 5u, 66u, 2u);
    EXPECT_EQ(read_u8(first + ca::alpha), 77u) << "no third: nothing";
    EXPECT_EQ(read_u8(others + ca::alpha), 255u);

    write_u8(c + cr::id, 0);
    EXPECT_EQ(find(c, 5, 0), 0u) << "id 0 has no attachments";
}

// A record of an animated model gets a model instance of that animation
// set, sharing the model's lists.
TEST_F(Attachments, AnAnimatedModelGetsAnInstance) {
    const vaddr asset = plant_model(30);
    // The word at offset 0x0C makes the model an animated one. It also gives the joint count: 32
    // leads to 2 joints, 16 bytes for each.
    write_u32(asset + 0x0C, 32);
    const vaddr r = create(c, {.model = 30, .instance_set = 12});
    ASSERT_NE(r, 0u);
    const vaddr inst = read_u32(r + ca::instance);
    ASSERT_NE(inst, 0u);
    EXPECT_EQ(read_u8(inst + game::model_instance::anim_type), 12u);
    EXPECT_EQ(read_u8(inst + game::model_instance::joint_count), 2u);
    // The record points at the table inside the planted model, not at a copy, so the model has to
    // stay in the cache for as long as the record lives.
    EXPECT_EQ(read_u32(r + ca::lists), read_u32(asset));
}

TEST_F(Attachments, RemovalByPositionOrWholeSet) {
    plant_model(21);
    plant_model(22);
    // Three models are used because all three records share owner and set, and equal models would
    // be refused as duplicates.
    const vaddr oldest = create(c, {.model = 20});
    const vaddr middle = create(c, {.model = 21});
    const vaddr newest = create(c, {.model = 22});
    // Counting from the newest, model 22 is 0, model 21 is 1 and model 20 is 2, so this removes
    // the middle record. It is the case where both neighbours need their links rewritten.
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 1u), 1u);
    EXPECT_EQ(listed(), (std::vector<vaddr>{newest, oldest})) << "n = 1 of three removes the second newest";
    // The backward link is checked on its own because `listed` follows only the forward links and
    // would not notice a stale one.
    EXPECT_EQ(read_u32(oldest + ca::prev), newest) << "the links are joined around it";
    // A position past the end returns 0 and leaves the two remaining records in place.
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 7u), 0u);
    // Position 255 is not a count but means the whole set: both remaining records go in one call,
    // and the result is 1, not 2.
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 255u), 1u);
    EXPECT_TRUE(listed().empty());
    (void)middle;
}

TEST_F(Attachments, DuplicatesNeedTheirFlag) {
    EXPECT_NE(create(c, {}), 0u);
    EXPECT_EQ(create(c, {}), 0u) << "same owner, set and model";
    EXPECT_NE(create(c, {.flags = game::attachment_flags::duplicates}), 0u);
    // Two and not three: the refused creation must not leave a record linked in the list.
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(Attachments, CreationFillsTheRecordFromItsDescriptor) {
    // No record of set 4 exists at this point. Creation accepts a parent that is not there yet; a
    // missing parent matters only in the update, which then removes the child.
    const vaddr r = create(c, {.joint = 3, .flags = 0x04, .byte4 = 9, .lifetime = 0, .set = 6, .handler = 2,
                               .filter = {12, 0, 0}, .parent_set = 4, .parent_joint = 2});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u8(r + ca::owner_id), 7u);
    EXPECT_EQ(read_u8(r + ca::alpha), 255u);
    EXPECT_EQ(read_u16(r + ca::lifetime), 0xFFFFu) << "lifetime 0 never expires";
    EXPECT_EQ(read_u16(r + ca::anim_filter[0]), 12u);
    EXPECT_EQ(read_u8(r + ca::list_count), 2u);
    EXPECT_NE(read_u32(r + ca::matrix_buffer), 0u) << "flag bit 2";
    // The owner is not lit by the level here, so both vertex pointers name the model's own data
    // and the ownership byte stays 0. With draw flag 8 the record would get two copies of its own
    // instead.
    EXPECT_EQ(read_u32(r + ca::vertices[0]), read_u32(r + ca::vertices[1])) << "shared vertex data";
    EXPECT_EQ(read_u8(r + ca::own_vertices), 0u);
    EXPECT_EQ(read_f32(r + ca::scale), 1.0f);
}

// A model instance that cannot get its record or either matrix buffer
// frees what it took and gives back the model it took a user of.
TEST_F(Attachments, AnInstanceWithoutRoomGivesBackWhatItTook) {
    namespace mi = game::model_instance;
    // `served` is the number of requests the heap can still satisfy. With 0 the instance block
    // fails, with 1 the first matrix buffer, and with 2 the second, so every allocation of the
    // routine fails once.
    for (size_t served = 0; served < 3; served++) {
        SCOPED_TRACE(served);
        SetUp();
        const vaddr model = plant_model(30);
        write_u32(model + 0x0C, 32);  // two joints: 128 bytes of matrices a parity
        const vaddr outs = data(32);
        // Sizes and alignments have to be those the routine asks for, in the same order. Each
        // entry leaves one hole, and a request that does not fit its hole would fail earlier than
        // the round intends.
        starve({{mi::size, Align::mode2}, {128, Align::mode2}, {128, Align::mode2}}, served);
        // Taken after the heap was filled, so the blocks `starve` keeps are part of the picture
        // and only what the routine itself leaves behind can make a difference.
        const auto before = ledger();
        // A result of 1 reports the failure here, unlike record creation, which reports it by
        // returning 0.
        EXPECT_EQ(U32(call(game::model_instance_create, 30u, 50u, outs, outs + 4, outs + 8, 0u, outs + 12)), 1u);
        EXPECT_EQ(ledger(), before) << "nothing stays allocated";
        // The user of the model is taken after the instance block and before the matrix buffers.
        // When the block itself fails there is nothing to give back; in the two later failures
        // model 30 must be released exactly once.
        EXPECT_EQ(released, served == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{30}) << "the model's user given back";
    }
}

// Every allocation of a creation can fail: nothing stays linked, nothing
// stays allocated, and a model already taken is given back.
TEST_F(Attachments, AHeapFailureAtAnyStepLeavesNothing) {
    write_u8(c + cr::draw_flags, 8);  // lit by the level: private vertex copies
    // The requests in the order creation makes them: the 92-byte record, a matrix buffer of two
    // 64-byte halves, and two vertex copies of 64 bytes, the default size in `plant_model`. A
    // change of the record's size or of this order has to be followed here.
    const std::vector<Need> needs = {{92, Align::mode0}, {128, Align::mode2}, {64, Align::mode2}, {64, Align::mode2}};
    const char* const steps[] = {"record", "matrix buffer", "first vertex copy", "second vertex copy"};
    for (size_t served = 0; served < needs.size(); served++) {
        SCOPED_TRACE(steps[served]);
        SetUp();
        // `SetUp` has just made a new owner, so the flag that asks for private vertex copies must
        // be set on it again. Without it the last two requests would not be made, and those rounds
        // would succeed.
        write_u8(c + cr::draw_flags, 8);
        starve(needs, served);
        const auto before = ledger();
        released.clear();
        EXPECT_EQ(create(c, {.flags = 0x04}), 0u);
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(ledger(), before);
        // The record and the matrix buffer are allocated before the model is taken, so rounds 0
        // and 1 release nothing. Rounds 2 and 3 fail in the vertex copies, after the model was
        // taken, and release it once.
        EXPECT_EQ(released.size(), served >= 2 ? 1u : 0u) << "the model is given back once it was taken";
    }
    SetUp();
    // The use count is a single byte and stands at its highest value, so one more user cannot be
    // counted.
    write_u8(game::model_cache::model_asset_refcounts + 20, 255);  // the model refuses another user
    // Leaves room for the record and the matrix buffer only, so creation gets as far as the model.
    // Its refusal then has to undo both allocations.
    starve(needs, 2);
    const auto before = ledger();
    EXPECT_EQ(create(c, {.flags = 0x04}), 0u);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(ledger(), before);
}

TEST_F(Attachments, PrivateCopiesAndNormalRemovalKeepBuffersForTheDrawnFrames) {
    // Flag 8 on the owner asks for private vertices. The model allows them because `plant_model`
    // gives it a non-zero third section by default.
    write_u8(c + cr::draw_flags, 8);
    const vaddr r = create(c, {.flags = 0x04});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u8(r + ca::own_vertices), 1u);
    // The addresses are read before the removal because the record that holds them is freed at
    // once.
    const vaddr a = read_u32(r + ca::vertices[0]), b = read_u32(r + ca::vertices[1]), m = read_u32(r + ca::matrix_buffer);
    EXPECT_NE(a, b);
    // `plant_model` fills the vertex data with its own index, so byte 5 holds 5. It is read from
    // the second copy, which shows that both copies are filled and not only the first.
    EXPECT_EQ(read_u8(b + 5), 5u) << "a copy of the model's vertex data";
    EXPECT_EQ(call(game::char_remove_attachments, c, 5u), 1u);
    EXPECT_TRUE(listed().empty());
    auto tags = ledger();
    for (vaddr block : {a, b, m}) {
        // Display lists that were already built may still point at these blocks, so they must
        // outlive the record for a while. The tag hands them to the later sweep; freeing them at
        // once could let new data overwrite what is being drawn.
        EXPECT_EQ(tags[block], 4u) << "handed back to the heap's sweep, not freed";
    }
    EXPECT_EQ(tags.count(r), 0u) << "the record itself goes at once";
    EXPECT_EQ(released, std::vector<uint32_t>{20});
}

TEST_F(Attachments, SwappingOwnersTwiceRestoresThem) {
    const vaddr other = owner(1, 9);
    const vaddr mine = create(c, {});
    const vaddr theirs = create(other, {});
    // Both directions have to be handled in one pass. Renaming 7 to 9 and afterwards 9 to 7 would
    // give both records the same owner; here `mine` must become 9 while `theirs` becomes 7.
    call(game::attachments_swap_owner, 7u, 9u);
    EXPECT_EQ(read_u8(mine + ca::owner_id), 9u);
    EXPECT_EQ(read_u8(theirs + ca::owner_id), 7u);
    call(game::attachments_swap_owner, 7u, 9u);
    EXPECT_EQ(read_u8(mine + ca::owner_id), 7u);
    EXPECT_EQ(read_u8(theirs + ca::owner_id), 9u);
}

TEST_F(Attachments, ChildrenUpdateAfterTheirParents) {
    std::vector<vaddr> order;
    // Notes the record each call is about, taken from the first argument, and returns 0. A
    // non-zero result would make the update remove the record.
    neighbours.fake(planted_handler, [&](uint8_t*, recomp_context* x) {
        order.push_back(U32(x->r4));
        x->r2 = 0;
    });
    handler(1, planted_handler);
    plant_model(21);
    const vaddr parent = create(c, {.model = 20, .flags = 0x04, .set = 4, .handler = 1});
    // Created later, so it stands in front of its parent in the list. A plain walk from the head
    // would update it first, before the parent's matrix for this frame exists.
    const vaddr child = create(c, {.model = 21, .flags = 0x04, .set = 6, .handler = 1, .parent_set = 4});
    ASSERT_EQ(listed().front(), child) << "the child stands first";
    game::FloatMatrix joint = identity();
    // Different values on two axes, both far from 0, so that a child left at the origin or with
    // its axes mixed up cannot pass.
    joint.at(3, 0) = 40.0f;
    joint.at(3, 2) = -25.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    EXPECT_EQ(order, (std::vector<vaddr>{parent, child}));
    EXPECT_EQ(read_u8(child + ca::updated), 1u);
    // The child stands on its parent's frame (kept in fixed point), not on
    // the parent's joint.
    const uint32_t at = 64 * (read_u8(game::frame_parity) & 1);
    // A matrix buffer holds two 64-byte matrices, one for each frame parity. The update writes the
    // half of the current parity, so the other half must not be read here.
    const game::FloatMatrix on_parent = read_fixed(read_u32(child + ca::matrix_buffer) + at);
    EXPECT_NEAR(on_parent.at(3, 0), 40.0f, 1e-3);
    EXPECT_NEAR(on_parent.at(3, 2), -25.0f, 1e-3);

    // Only the parent's set 4 is named; the child is in set 6 and survives this call. It is the
    // next update that finds the parent gone and removes it.
    call(game::char_remove_attachments, c, 4u);
    update();
    EXPECT_TRUE(listed().empty()) << "a child without its parent goes";
}

TEST_F(Attachments, LifetimesFiltersAndHandlersEndRecords) {
    write_u32(game::character_frame::frame_ticks, 3);
    // At 3 ticks a frame the lifetime runs 5, 2, 0. The second step stops at 0 instead of passing
    // below it, where an unsigned 16-bit field would wrap to a huge value.
    const vaddr timed = create(c, {.lifetime = 5});
    update();
    EXPECT_EQ(read_u16(timed + ca::lifetime), 2u);
    update();
    // A stored 0 means the record goes at the next update. This differs from a lifetime of 0 given
    // to creation, which is stored as 0xFFFF and does not run out.
    EXPECT_EQ(read_u16(timed + ca::lifetime), 0u);
    ASSERT_EQ(listed().size(), 1u) << "still there at 0";
    update();
    EXPECT_TRUE(listed().empty());

    write_u16(c + cr::anim_id, 12);
    // The owner is in animation 12, which the filter's first entry allows. The record may use
    // model 20 again because the timed one is already gone.
    const vaddr only12 = create(c, {.model = 20, .filter = {12, 0, 0}});
    plant_model(21);
    // The matching animation is in the second entry and the first is 0. The first entry decides
    // whether the filter counts at all, so this record stays in any animation.
    const vaddr second_entry = create(c, {.model = 21, .filter = {0, 12, 0}});
    update();
    EXPECT_EQ(listed().size(), 2u);
    write_u16(c + cr::anim_id, 13);
    update();
    EXPECT_EQ(listed(), std::vector<vaddr>{second_entry}) << "a first entry of 0 filters nothing";
    (void)only12;

    // A separate address keeps this fake apart from the one at `planted_handler`.
    neighbours.fake(planted_handler + 0x10, [](uint8_t*, recomp_context* x) { x->r2 = 1; });
    handler(3, planted_handler + 0x10);
    // Changing the byte in a live record is enough, because the update looks the routine up by
    // this index in each pass.
    write_u8(second_entry + ca::handler, 3);
    update();
    EXPECT_TRUE(listed().empty()) << "a handler's non-zero result removes it";

    create(c, {});
    // A class word of 0 marks a character slot that has been freed. The memory and the id are
    // still there, so the update must test this word before it relies on the owner.
    write_u32(c + cr::class_word, 0);
    update();
    EXPECT_TRUE(listed().empty()) << "an owner that is gone";
}

TEST_F(Attachments, SpinTurnsAboutTheJointsThirdAxis) {
    const vaddr r = create(c, {.matrix_mode = 4});
    // Angles are 16-bit values with 65536 to a full turn, so 16384 is a quarter turn.
    write_s16(r + ca::spin, 16384);
    write_f32(r + ca::scale, 2.0f);
    game::FloatMatrix joint = identity();
    joint.at(0, 0) = 3.0f;  // a scaled joint: mode 4 drops the scale
    joint.at(3, 0) = 10.0f;
    joint.at(3, 1) = 20.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    const game::FloatMatrix f = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    // The quarter turn sends the first axis to the second and the second to the negative first.
    // Each axis has length 2 from the record's scale; had the joint's 3 been kept, the first row
    // would read 6. The place 10, 20, 0 is not scaled.
    const float expected[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 10, 20, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(f.m[i], expected[i], 1e-3) << "element " << i;
}

TEST_F(Attachments, OffsetsKeepAnAttachmentAtItsPlaceOnTheJoint) {
    const vaddr r = create(c, {});
    // Three lengths and then three angles in degrees, handed over as the bit patterns of floats.
    // The record was made without a matrix buffer, so this call must also provide one, since the
    // joint's matrix alone can no longer serve for drawing.
    call(game::char_attachment_set_offset, r, game::float_bits(5.0f), game::float_bits(0.0f), game::float_bits(0.0f),
         game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(0.0f));
    ASSERT_NE(read_u32(r + ca::offset), 0u);
    ASSERT_NE(read_u32(r + ca::matrix_buffer), 0u) << "an offset needs a matrix buffer";
    game::FloatMatrix joint = identity();
    joint.at(3, 2) = 100.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    const game::FloatMatrix f = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    // The joint is not turned, so the offset adds up directly: 5 on the first axis from the offset
    // and 100 on the third from the joint.
    EXPECT_NEAR(f.at(3, 0), 5.0f, 1e-3);
    EXPECT_NEAR(f.at(3, 2), 100.0f, 1e-3);

    // Turned by the offset's third angle and scaled by the record's scale:
    // each axis keeps the length of the scale whatever the turn.
    call(game::char_attachment_set_offset, r, game::float_bits(5.0f), game::float_bits(0.0f), game::float_bits(0.0f),
         game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(90.0f));
    write_f32(r + ca::scale, 2.0f);
    update();
    const game::FloatMatrix turned = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    for (int row = 0; row < 3; row++) {
        const float x = turned.at(row, 0), y = turned.at(row, 1), z = turned.at(row, 2);
        // The length of a row does not depend on the direction of the turn, so this checks the
        // scale alone. The check after the loop then looks at the turn.
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2.0f, 1e-2) << "axis " << row;
    }
    EXPECT_NEAR(std::fabs(turned.at(0, 0)), 0.0f, 1e-2) << "a quarter turn moves the first axis off itself";
}

// Before the offset or the spin is applied, each of the base's first three
// rows is measured by fast_vec3_length: the offset form divides the row by
// its length, matrix mode 4 multiplies it by scale / length. The joint is
// slanted and unevenly scaled, so x / l and x * (1 / l) part.
TEST_F(Attachments, TheBasesRowsAreMeasuredThenDividedOrScaled) {
    // Uneven rows that are neither unit length nor at right angles. An identity would divide and
    // multiply without rounding and could not show which arithmetic was used.
    const float rows[3][3] = {{1.7f, 2.3f, 0.9f}, {-0.6f, 1.1f, 2.9f}, {2.2f, -1.3f, 0.4f}};
    game::FloatMatrix joint = identity();
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) joint.at(row, col) = rows[row][col];
    }
    joint.at(3, 0) = 10.0f;
    joint.at(3, 1) = -20.0f;
    joint.at(3, 2) = 30.0f;
    // The sum is grouped as (x * x + y * y) + z * z on purpose. Float addition depends on its
    // order, and the results below are compared for exact equality.
    const auto length = [&](int row) {
        const float x = rows[row][0], y = rows[row][1], z = rows[row][2];
        return std::sqrt((x * x + y * y) + z * z);
    };
    // Looks for at least one element where dividing by the length and multiplying by its
    // reciprocal round differently. If there were none, the exact comparison below would accept
    // either form and prove nothing.
    bool parted = false;
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) parted = parted || rows[row][col] / length(row) != rows[row][col] * (1.0f / length(row));
    }
    ASSERT_TRUE(parted) << "the fixture must tell a division from a reciprocal";

    struct Case {
        const char* name;
        bool offset;
        float scale;
    };
    std::vector<game::FloatMatrix> multiplied;
    // Notes the second operand and then runs the real product, so the update carries on with true
    // values. The operand is read first because the product may write its result over an input.
    neighbours.fake(game::fn::mtx_mul, [&](uint8_t* m, recomp_context* x) {
        multiplied.push_back(game::read_float_matrix(m, neighbours.last(game::fn::mtx_mul).address("b")));
        game::mtx_mul(m, x);
    });
    for (const Case& k : {Case{"offset", true, 1.3f}, Case{"matrix mode 4", false, 1.9f}}) {
        SCOPED_TRACE(k.name);
        multiplied.clear();
        // The offset case uses mode 0 so that only the offset brings in the row division. The
        // other case uses mode 4 without an offset, so each form is seen alone.
        const vaddr r = create(c, {.matrix_mode = static_cast<uint8_t>(k.offset ? 0 : 4)});
        if (k.offset) {
            call(game::char_attachment_set_offset, r, game::float_bits(5.0f), game::float_bits(6.0f), game::float_bits(7.0f),
                 game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(0.0f));
        } else {
            write_s16(r + ca::spin, 5000);
        }
        write_f32(r + ca::scale, k.scale);
        write_matrix(read_u32(c + cr::joints), joint);
        // Made anew for each case, so a length measured in the first case cannot satisfy the check
        // of the second.
        test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
        update();
        for (int row = 0; row < 3; row++) {
            EXPECT_TRUE(lengths.saw({rows[row][0], rows[row][1], rows[row][2]})) << "row " << row;
        }
        // The frame matrix's product is the update's last: (L or R, N).
        ASSERT_FALSE(multiplied.empty());
        const game::FloatMatrix& n = multiplied.back();
        for (int row = 0; row < 3; row++) {
            for (int col = 0; col < 3; col++) {
                const float x = rows[row][col];
                // Row 0 has a length of about 2.998. In the offset case its first element is 1.7 /
                // 2.998, about 0.567, and the scale 1.3 is not in this matrix. In mode 4 it is 1.7
                // * (1.9 / 2.998), about 1.077. The brackets matter: (x * scale) / length may
                // round differently and fail the exact comparison.
                const float expected = k.offset ? x / length(row) : x * (k.scale / length(row));
                EXPECT_EQ(n.at(row, col), expected) << "row " << row << " column " << col;
            }
            EXPECT_EQ(n.at(row, 3), 0.0f);
        }
        // The fourth row is the joint's place and is copied as it is; only the three axis rows are
        // measured and changed.
        EXPECT_EQ(n.at(3, 0), 10.0f);
        EXPECT_EQ(n.at(3, 1), -20.0f);
        EXPECT_EQ(n.at(3, 2), 30.0f);
        EXPECT_EQ(n.at(3, 3), 1.0f);
        // The next case creates the same owner, set and model again, which would be refused while
        // this record lives. It also leaves one record in the list, so the last product belongs to
        // the record under test.
        call(game::char_attachment_free, r, 1u);
    }
}

TEST_F(Attachments, AttachingAtAJointKeepsThePlaceRelativeToIt) {
    enter(game::fn::char_attachment_create.address, game::char_attachment_create);
    // Attach set 3: one static model-20 descriptor on joint 0.
    const vaddr descriptor = data(16);
    write_u8(descriptor + 0, 20);
    write_u8(descriptor + 3, 1);
    // Attach sets are numbered from 1 and take eight bytes each, so set 3 is entry 2 of the table,
    // 16 bytes in. The descriptor's address is its first word.
    write_u32(game::character_life_data::attach_sets + 8 * 2, descriptor);
    write_u8(game::character_life_data::attach_sets + 8 * 2 + 4, 1);
    // The joint turned 30 degrees about the vertical: the attacher's place
    // is kept relative to the turned joint, not the other way round.
    game::FloatMatrix joint = identity();
    const float c30 = std::cos(std::numbers::pi_v<float> / 6), s30 = std::sin(std::numbers::pi_v<float> / 6);
    joint.at(0, 0) = c30;
    joint.at(0, 2) = -s30;
    joint.at(2, 0) = s30;
    joint.at(2, 2) = c30;
    joint.at(3, 0) = 10.0f;
    joint.at(3, 1) = 20.0f;
    joint.at(3, 2) = 30.0f;
    const vaddr joints = read_u32(c + cr::joints);
    // Joint 2, at 2 * 64 = 128 bytes. Joint 0 stays an identity, so a record that ended up on the
    // descriptor's joint would miss the place and turn checked below.
    write_matrix(joints + 128, joint);
    const vaddr attacher = owner(1, 9);
    // The attacher stands 5 units from the joint along the world's first axis. Seen from the
    // turned joint that is about (4.33, 0, 2.5): 5 * cos 30 and 5 * sin 30. Turned back by the
    // joint in the update it must give 5 again, for a place of 15; the inverse turn used the wrong
    // way round would not.
    write_f32(attacher + cr::pos[0], 15.0f);
    write_f32(attacher + cr::pos[1], 20.0f);
    write_f32(attacher + cr::pos[2], 30.0f);
    // Its own turn about each axis apart: the object keeps it in the world,
    // scaled by the attacher's first scale.
    write_f32(attacher + cr::scale_x, 1.5f);
    // Differs from the first scale, so an object scaled by the wrong one of the two shows up in
    // the axis checks.
    write_f32(attacher + cr::scale_y, 0.5f);
    write_f32(attacher + cr::pitch, 20.0f);
    write_f32(attacher + cr::facing, 35.0f);
    write_f32(attacher + cr::lean_angle, 10.0f);
    const vaddr turn = data(64);
    // The expected turn is built by the game's own routine with unit scales, so it follows the
    // same order of the three angles. The scale of 1.5 is put in by the comparison instead.
    call(game::mtx_rotate_scale, turn, game::float_bits(20.0f), game::float_bits(35.0f), game::float_bits(10.0f),
         game::float_bits(1.0f), game::float_bits(1.0f), game::float_bits(1.0f));
    const game::FloatMatrix own = game::read_float_matrix(rdram, turn);
    struct Row {
        uint32_t zero;
        float x;
    };
    // The second row sets the zero flag: the place is dropped and the object sits at the joint's
    // own 10. The attacher's turn is kept in both rows.
    for (const Row row : {Row{0, 15.0f}, Row{1, 10.0f}}) {
        SCOPED_TRACE(row.zero);
        // The target's matrices are in the fixed form by the time game
        // logic runs.
        write_matrix(joints + 128, joint);
        // Converted in place, source and target being the same block. The attach call reads this
        // form when it works out the relative place, while the update reads floats, so the pose
        // has to be written again between the two.
        call(game::util_mtx_float_to_fixed, joints + 128, joints + 128);
        const vaddr r = U32(call(game::char_attach_to_joint, attacher, c, 3u, 2u, 0u, row.zero));
        ASSERT_NE(r, 0u);
        // The joint named in the call wins over the joint 0 of the descriptor.
        EXPECT_EQ(read_u8(r + ca::joint), 2u);
        write_matrix(joints + 128, joint);  // a new frame's float pose
        update();
        const game::FloatMatrix f = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
        EXPECT_NEAR(f.at(3, 0), row.x, 1e-2) << "the attacher's place, or the joint's origin with the zero flag";
        EXPECT_NEAR(f.at(3, 1), 20.0f, 1e-2);
        EXPECT_NEAR(f.at(3, 2), 30.0f, 2e-2);
        // Within the table sines and arcsines of the game's maths.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(f.at(i, j), 1.5f * own.at(i, j), 5e-2) << "the attacher's own turn at " << i << j;
        // The second row attaches the same set to the same owner, which would be refused as a
        // duplicate if this record stayed.
        call(game::char_remove_attachments, c, 3u);
    }
}

TEST_F(Attachments, DrawnAlphaAndPass) {
    const vaddr r = create(c, {});
    // A record is not drawn before its first update, so both passes would be empty without this.
    update();
    write_u8(r + ca::alpha, 128);
    // The level's colours of view 0, each channel its own.
    for (uint32_t i = 0; i < 3; i++) {
        // Gives 0x11, 0x22 and 0x33 here and 0x44, 0x55 and 0x66 for the environment colour. All
        // six differ, so a swapped channel or a mix-up of the two colours changes the expected
        // words.
        write_u8(game::emission_data::level_prim_colours + i, static_cast<uint8_t>(0x11 * (i + 1)));
        write_u8(game::emission_data::level_env_colours + i, static_cast<uint8_t>(0x44 + 0x11 * i));
    }
    struct Row {
        uint8_t owner_alpha;
        uint32_t pass;
        uint32_t env_alpha;
        uint32_t modes;
    };
    // An attachment's own alpha keeps it in the opaque pass; the owner's
    // view alpha sends it to the translucent pass and scales it.
    // (A view alpha of 129 with the character's 255 reads 128.)
    const Row rows[] = {{255, 0, 128, game::attachment_data::translucent_modes},
                        {129, 1, 64, game::attachment_data::translucent_modes}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.owner_alpha));
        // With 255 the record's alpha of 128 is kept. With 129 the owner's alpha comes to 128,
        // about half, and the drawn alpha is halved to 64.
        write_u8(c + cr::view_alpha[0], row.owner_alpha);
        for (uint32_t pass = 0; pass < 2; pass++) {
            const vaddr start = list_start();
            const vaddr end = U32(call(game::attachments_draw_pass, start, 0u, pass));
            const auto list = test::decode_display_list(rdram, start, end);
            // The attachment must appear in exactly one of the two passes; in the other nothing is
            // written at all, not even the colour setup.
            if (pass != row.pass) {
                EXPECT_TRUE(list.empty());
                continue;
            }
            ASSERT_EQ(words_of(list, 0xFB000000).size(), 1u);
            EXPECT_EQ(words_of(list, 0xFB000000)[0], 0x44556600u | row.env_alpha) << "the level's environment colour";
            EXPECT_EQ(words_of(list, 0xFA00F200), std::vector<uint32_t>{0x11223300}) << "the level's primitive colour";
            EXPECT_EQ(words_of(list, 0xDB060020), std::vector<uint32_t>{row.modes});
            EXPECT_EQ(words_of(list, 0xF8000000), std::vector<uint32_t>{0x000000FF}) << "untinted: black, the fog's full alpha";
        }
    }
}

// The lighting commands by the owner's lighting bits, the ambient request
// and the record's lit flag; a lit owner's light set is kept from the
// last frame, or worked out afresh for a new block, a posed-alone owner or
// one without a blend.
TEST_F(Attachments, LightingOfAnAttachment) {
    namespace fn = game::fn;
    using game::attachment_data::ambient_request;
    const vaddr r = create(c, {});
    update();
    // The state block holds one eight-byte ambient entry for each frame parity, and the checks
    // below pick the entry by that parity.
    const vaddr block = data(0x40), state = data(16);
    write_u32(c + cr::light_state, state);
    write_u8(c + cr::light_count, 3);
    // The halves show how the place is turned into whole numbers: it is cut towards zero, so 10.5
    // gives 10 and -20.5 gives -20, not -21.
    write_f32(c + cr::pos[0], 10.5f);
    write_f32(c + cr::pos[1], -20.5f);
    write_f32(c + cr::pos[2], 30.5f);
    write_u32(c + cr::floor_word, 0x1234);
    // Stands for the allocation by storing a block in the owner's first light slot. The draw has
    // to read the slot again after the call to find it.
    neighbours.fake(fn::char_lights_alloc, [&](uint8_t*, recomp_context*) { write_u32(c + cr::lights[0], block); });
    constexpr uint32_t set_light = 0x00020000, off_point = 0x00400000, both = 0x00420000;
    struct Row {
        const char* what;
        uint8_t lighting, flags;
        uint32_t ambient;
        std::vector<std::pair<uint32_t, uint32_t>> modes;  // the geometry-mode commands before the colours
        int light;  // 0 none, 1 kept set, 2 worked out
    };
    // A geometry-mode command clears the bits that are 0 in the low 24 bits of its first word and
    // sets those of the second. 0xD9FFFFFF only sets, and clearing `off_point` alone gives
    // 0xD9BFFFFF. Owner value 0x0C is lit in any case, 0x08 only with an ambient request, and 0x04
    // only through the record's own lit flag.
    const Row rows[] = {
        {"lit", 0x0C, 0, 0, {{0xD9FFFFFF, set_light}, {0xD9000000 | (~off_point & 0xFFFFFF), 0}}, 1},
        {"lit with an ambient request", 0x08, 0, 1, {{0xD9FFFFFF, both}}, 1},
        {"mode 8 without one", 0x08, 0, 0, {{0xD9000000 | (~both & 0xFFFFFF), 0}}, 0},
        {"an unlit owner, the record lit", 0x04, 1, 1, {{0xD9FFFFFF, both}}, 1},
        {"unlit", 0x04, 0, 1, {{0xD9000000 | (~both & 0xFFFFFF), 0}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        write_u8(c + cr::draw_flags, row.lighting);
        write_u8(r + ca::flags, row.flags);
        write_u32(ambient_request, row.ambient);
        // A block that is there, together with a blend of 7 and a life state of 0, is what allows
        // the kept set. Changing any one of them leads to the fresh calculation tested further
        // down.
        write_u32(c + cr::lights[0], block);
        write_u8(c + cr::light_blend, 7);
        std::vector<std::pair<uint32_t, uint32_t>> modes;
        // Geometry commands whose second word is 0x400 alone are passed over, since the table
        // lists only those that depend on the lighting choice.
        for (const test::DlRecord& d : drawn(r)) {
            if (d.w0 >> 24 == 0xD9 && d.w1 != 0x400) modes.emplace_back(d.w0, d.w1);
        }
        EXPECT_EQ(modes, row.modes);
        EXPECT_EQ(neighbours.count(fn::light_set_emit_cached), row.light == 1 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(fn::light_set_emit), 0u);
        if (row.light == 1) {
            const auto kept = neighbours.calls_to(fn::light_set_emit_cached).at(0);
            EXPECT_EQ(kept.address("lights"), block);
            // Both numbers come from the owner: 3 is the light count and 7 the blend value written
            // above.
            EXPECT_EQ(kept.words({"slots", "count"}), (std::vector<uint32_t>{3, 7}));
            EXPECT_EQ(kept.address("ambient"), state + 8 * (read_u8(game::frame_parity) & 1));
        }
    }

    // Worked out afresh: a new block (mode 10), posed alone or without a
    // blend (mode 2, or 10 while the owner's light mode flag is set).
    write_u8(c + cr::draw_flags, 0x0C);
    struct Fresh {
        const char* what;
        bool new_block;
        uint8_t life, blend, mode_flag;
        uint32_t mode;
    };
    // Each case changes what the kept set relies on: no block, life state 5, or a blend of 0. Mode
    // 10 is 2 with bit 8 added; a new block brings that bit, and so does the owner's light mode
    // flag, as the last case shows against the second.
    for (const Fresh& f : {Fresh{"a new block", true, 0, 7, 0, 10}, Fresh{"posed alone", false, 5, 7, 0, 2},
                           Fresh{"no blend", false, 0, 0, 0, 2}, Fresh{"the light mode flag", false, 5, 7, 1, 10}}) {
        SCOPED_TRACE(f.what);
        neighbours.clear_calls();
        // An empty slot makes the draw ask for a block. The fake then stores the same `block`, so
        // the checks below hold for all four cases.
        write_u32(c + cr::lights[0], f.new_block ? 0u : block);
        write_u8(c + cr::sub_kind, f.life);
        write_u8(c + cr::light_blend, f.blend);
        write_u8(c + cr::new_count, f.mode_flag);
        drawn(r);
        EXPECT_EQ(neighbours.count(fn::char_lights_alloc), f.new_block ? 1u : 0u);
        EXPECT_EQ(neighbours.count(fn::light_set_emit_cached), 0u);
        const auto emitted = neighbours.calls_to(fn::light_set_emit);
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0].words({"view", "x", "y", "z", "shade", "slots", "group_mask", "flags"}),
                  (std::vector<uint32_t>{0, 10, static_cast<uint32_t>(-20), 30, 0x1234, 3, 2, f.mode}));
        EXPECT_EQ(emitted[0].address("lights"), block);
        EXPECT_EQ(emitted[0].address("ambient"), state + 8 * (read_u8(game::frame_parity) & 1));
        // The count and the previous colour are passed as addresses inside the character, not as
        // values, so the routine works on the owner's own fields.
        EXPECT_EQ(emitted[0].address("count"), c + cr::light_blend.offset);
        EXPECT_EQ(emitted[0].address("previous"), c + cr::colour_a.offset);
        EXPECT_EQ(emitted[0].address("chosen"), game::attachment_data::light_context);
    }
    write_u8(c + cr::sub_kind, 0);
    write_u8(c + cr::new_count, 0);
    write_u32(ambient_request, 0);
}

// With the level's fog on, the fog level comes from the owner's fog; the
// record's two textures are bound to segments 6 and 7.
TEST_F(Attachments, FogAndTexturesOfAnAttachment) {
    namespace fn = game::fn;
    const vaddr r = create(c, {});
    update();
    const vaddr info = read_u32(game::state_data::level_info_header);
    // The level's flag decides whether the owner's fog is asked for at all. It is put back to 0 at
    // the end of the test.
    write_u16(info + game::emission_data::level_fog_flag, 1);
    neighbours.fake(fn::char_fog_level);
    write_u16(r + ca::texture_a, 0x101);
    write_u16(r + ca::texture_b, 0x202);
    // Answers with an address that contains the asset number, so a segment command shows which
    // texture it was given: asset 0x101 becomes 0x80700101.
    neighbours.fake(fn::asset_load_inflate, [](uint8_t*, recomp_context* x) { x->r2 = static_cast<gpr>(static_cast<int32_t>(0x80700000 + U32(x->r4))); });
    // Drawn for view 2 so that the view number passed on to the fog routine differs from the
    // default 0.
    const auto list = drawn(r, 2);
    const auto fog = neighbours.calls_to(fn::char_fog_level);
    ASSERT_EQ(fog.size(), 1u);
    EXPECT_EQ(fog[0].address("character"), c);
    EXPECT_EQ(fog[0].u32("view"), 2u);
    // The low part of the command is the segment number times four: 6 * 4 = 0x18 here and 7 * 4 =
    // 0x1C for the second texture.
    EXPECT_EQ(words_of(list, 0xDB060018), std::vector<uint32_t>{0x80700101});
    EXPECT_EQ(words_of(list, 0xDB06001C), std::vector<uint32_t>{0x80700202});
    const auto loads = neighbours.calls_to(fn::asset_load_inflate);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].words({"n", "retain", "add_ref"}), (std::vector<uint32_t>{0x101, 0x3E, 0}));
    EXPECT_EQ(loads[1].u32("n"), 0x202u);
    write_u16(info + game::emission_data::level_fog_flag, 0);
}

// The matrix an attachment is drawn with, by its kind: an instance's own
// once posed, a matrix buffer's half for this parity over the owner's
// joint, a child's parent's frame moved to the parent joint, or the joint.
TEST_F(Attachments, TheMatrixEachKindIsDrawnWith) {
    namespace mi = game::model_instance;
    // With parity 1 the second half of each buffer is wanted. With 0 the offset would be 0, and a
    // routine that forgot the parity would pass.
    write_u8(game::frame_parity, 1);
    const vaddr joints = read_u32(c + cr::joints);
    const vaddr out = data(8);
    const auto world = [&](vaddr r) {
        // Filled with a pattern so that an output the routine did not write is visible in the
        // comparison.
        write_u32(out, 0xEEEEEEEE);
        write_u32(out + 4, 0xEEEEEEEE);
        const uint32_t ok = U32(call(game::attachment_world_matrix, r, c, out, out + 4));
        return std::tuple{ok, read_u32(out), read_u32(out + 4)};
    };
    const vaddr plain = create(c, {.joint = 2});
    // Without a buffer both outputs name the joint's matrix: joint 2 at 2 * 64 = 128 bytes.
    EXPECT_EQ(world(plain), std::tuple(1u, joints + 128, joints + 128));
    plant_model(21);
    const vaddr buffered = create(c, {.model = 21, .joint = 3, .flags = 4, .set = 7});
    const vaddr buffer = read_u32(buffered + ca::matrix_buffer);
    ASSERT_NE(buffer, 0u);
    // The first output is the matrix to draw with, the buffer's half for parity 1 at 64 bytes. The
    // second is the matrix of the owner's joint 3, at 192 bytes.
    EXPECT_EQ(world(buffered), std::tuple(1u, buffer + 64, joints + 192));
    const vaddr child = create(c, {.joint = 1, .set = 8, .parent_set = 7, .parent_joint = 5});
    // The parent's frame is moved on by the parent joint: 64 for the parity and 5 * 64 for joint
    // 5. The second output is the parent's joint 3; the child's own joint 1 does not enter.
    EXPECT_EQ(world(child), std::tuple(1u, buffer + 64 + 5 * 64, joints + 192));
    const vaddr orphan = create(c, {.set = 9, .parent_set = 12});
    EXPECT_EQ(std::get<0>(world(orphan)), 0u) << "no parent";

    plant_model(22);
    const vaddr posed = prop(22, 10.0f);
    const vaddr inst = read_u32(posed + ca::instance);
    // Only the entries for parity 1 are given. The entries for parity 0 are still zero from
    // `prop`, so a wrong index would return 0.
    write_u32(inst + mi::joint_matrices[1], 0x80650000);
    write_u32(inst + mi::root_matrix[1], 0x80660000);
    EXPECT_EQ(std::get<0>(world(posed)), 0u) << "never posed";
    write_u8(inst + mi::pose_ready, 1);
    EXPECT_EQ(world(posed), std::tuple(1u, 0x80650000u, 0x80660000u));
    write_u8(game::frame_parity, 0);
}

// An instance is posed each frame from its base: the owner's joint, or
// nothing while the owner has no matrices; a child of an instance takes
// the parent's joint matrix as its base.
TEST_F(Attachments, InstancesArePosedFromTheirBase) {
    namespace mi = game::model_instance;
    std::vector<vaddr> roots;
    // The root is noted at the moment the pose is asked for, from the entry of the current parity.
    // The fake poses nothing, so the instance's matrices stay as the test plants them.
    neighbours.fake(game::fn::model_instance_update_pose, [&](uint8_t*, recomp_context* x) {
        roots.push_back(read_u32(U32(x->r4) + mi::root_matrix[read_u8(game::frame_parity) & 1]));
    });
    plant_model(22);
    const vaddr r = prop(22, 10.0f);
    write_u8(r + ca::joint, 2);
    const vaddr joints = read_u32(c + cr::joints);
    update();
    EXPECT_EQ(roots, std::vector<vaddr>{joints + 128});
    write_u32(c + cr::joints, 0);
    update();
    // The pose is still asked for without the owner's matrices, only with a root of 0, so the
    // routine has to put 0 there rather than leave the address of the last frame.
    EXPECT_EQ(roots.back(), 0u) << "no matrices: no root";
    write_u32(c + cr::joints, joints);

    // The child's base: the parent instance's joint 2, from fixed point.
    const vaddr inst = read_u32(r + ca::instance);
    const vaddr fixed = data(64 * 3);
    for (uint32_t j = 0; j < 3; j++) {
        for (uint32_t i = 0; i < 16; i++) {
            // Every fifth element is on the diagonal and is 1.0 in 16.16 fixed point. The other
            // elements of the last row are the place, different for each joint: for joint 2 they
            // are 2 * 10 + 12 - 11 = 21, then 22 and 23.
            const int32_t v = i % 5 == 0 ? 0x10000 : i >= 12 ? static_cast<int32_t>((j * 10 + i - 11) << 16) : 0;
            // The fixed form keeps the sixteen integer halves first and the sixteen fraction
            // halves 32 bytes later, so each value is split between the two parts.
            write_u16(fixed + 64 * j + 2 * i, static_cast<uint16_t>(U32(v) >> 16));
            write_u16(fixed + 64 * j + 32 + 2 * i, static_cast<uint16_t>(U32(v)));
        }
    }
    write_u32(inst + mi::joint_matrices[read_u8(game::frame_parity) & 1], fixed);
    // The pose routine is faked and does not set this, and an instance that was not posed gives a
    // child no matrix to stand on.
    write_u8(inst + mi::pose_ready, 1);
    // The parent is found by its set. With a set of its own, the child's `parent_set` of 7 can
    // mean only this record.
    write_u8(r + ca::set, 7);
    plant_model(21);
    const vaddr child = create(c, {.model = 21, .flags = 4, .set = 8, .parent_set = 7, .parent_joint = 2});
    update();
    const game::FloatMatrix m = read_fixed(read_u32(child + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    // Exact comparison is right here, since whole numbers pass through the fixed form without
    // loss. Joint 1 would have given 11, 12 and 13.
    EXPECT_EQ(m.at(3, 0), 21.0f);
    EXPECT_EQ(m.at(3, 1), 22.0f);
    EXPECT_EQ(m.at(3, 2), 23.0f);
}

TEST_F(Attachments, HiddenListsAndTheOverflowGuard) {
    plant_model(21, 4);
    const vaddr r = create(c, {.model = 21});
    update();
    // Bit n hides list n: 0x05 has bits 0 and 2, so lists 1 and 3 remain, found at 4 and 12 bytes
    // in the table.
    write_u8(r + ca::hidden_lists, 0x05);
    const vaddr lists = read_u32(r + ca::lists);
    EXPECT_EQ(words_of(drawn(r), 0xDE000000), (std::vector<uint32_t>{read_u32(lists + 4), read_u32(lists + 12)}));

    write_u8(r + ca::updated, 0);
    EXPECT_TRUE(drawn(r).empty()) << "not drawn before its first update";
    write_u8(r + ca::updated, 1);

    // Counts the commands of a complete draw with the two lists still hidden. The limits below are
    // set from this number, so nothing that changes the command count may happen in between.
    const uint32_t used = U32(drawn(r).size());
    const vaddr start = list_start() + 8 * 40;
    // The limit counts commands from the start of the list, eight bytes each. The draw begins at
    // command 40, so this limit is one command too small for it.
    write_u32(game::frame_data::dl_command_limit, 40 + used - 1);
    // The address that was passed in comes back unchanged, so the caller goes on writing from
    // there and no part of the attachment stays in the list.
    EXPECT_EQ(U32(call(game::attachment_draw, start, r, c, 0u, 0u)), start) << "an attachment that does not fit is dropped";
    // Exactly enough room is accepted: the list may be filled up to the limit itself.
    write_u32(game::frame_data::dl_command_limit, 40 + used);
    EXPECT_EQ(U32(call(game::attachment_draw, start, r, c, 0u, 0u)), start + 8 * used);
}

TEST_F(Attachments, HiddenJointModelsCollapseTheirJointsWhileTheyLive) {
    plant_model(144);
    plant_type(10, 8);
    const vaddr r = create(c, {.model = 144});
    ASSERT_NE(r, 0u);
    // 0x70 has bits 4, 5 and 6, one for each joint this model hides. The loop below expects the
    // same three joints to collapse.
    EXPECT_EQ(read_u32(c + cr::zone_off_mask), 0x70u);
    call(game::chars_secondary_pass);
    const vaddr m = read_u32(c + cr::joints);
    for (uint32_t j = 0; j < 8; j++) {
        EXPECT_EQ(read_f32(m + 64 * j), (j >= 4 && j <= 6) ? 0.0f : 1.0f) << "joint " << j;
        // Byte 60 is the last of the sixteen floats. It has to stay 1 in a collapsed joint too, or
        // the matrix would no longer give usable points.
        EXPECT_EQ(read_f32(m + 64 * j + 60), 1.0f) << "the fourth column stays";
    }
    call(game::char_remove_attachments, c, 5u);
    EXPECT_EQ(read_u32(c + cr::zone_off_mask), 0u);

    write_u8(game::game_paused, 1);
    // The mask is set by hand because the removal has just cleared it. Joint 0 would now collapse
    // if the pass ran, so an unchanged matrix shows that the pause stopped it.
    write_u32(c + cr::zone_off_mask, 1);
    write_matrix(m, identity());
    call(game::chars_secondary_pass);
    EXPECT_EQ(read_f32(m), 1.0f) << "nothing while paused";
}

TEST_F(Attachments, OnlyTheFirst32JointsCanCollapse) {
    plant_type(10, 40);
    const vaddr big = owner(1, 9, 40);
    // The mask has 32 bits and the character 40 joints, so the last eight have no bit of their
    // own.
    write_u32(big + cr::zone_off_mask, 0xFFFFFFFF);
    call(game::char_joints_collapse_hidden, big);
    const vaddr m = read_u32(big + cr::joints);
    EXPECT_EQ(read_f32(m + 64 * 31), 0.0f);
    // With the whole mask set, a shift count taken modulo 32 would read bit 0 for joint 32 and
    // collapse it. Only a real limit on the joint number keeps these eight unchanged.
    for (uint32_t j = 32; j < 40; j++) EXPECT_EQ(read_f32(m + 64 * j), 1.0f) << "joint " << j;
}

TEST_F(Attachments, StopEffectsOfModelsAndSets) {
    std::vector<std::string> sent;
    for (auto [address, name] : {std::pair{game::fn::broadcast_message4_code26.address, "code26"}, {game::fn::broadcast_event_code60.address, "code60"},
                                 {game::fn::broadcast_event_code61.address, "code61"}}) {
        neighbours.fake(address, [&sent, name](uint8_t*, recomp_context*) { sent.push_back(name); });
    }
    // Model 20 has no stop effect, so whatever is sent comes from the set number. Set 98 is the
    // counter-example next to 99.
    for (uint8_t set : {22, 99, 137, 98}) {
        create(c, {.set = set});
        call(game::char_remove_attachments, c, set);
        const std::vector<std::string> broadcasts{"code26", "code60"};
        EXPECT_EQ(sent, set == 98 ? std::vector<std::string>{} : broadcasts)
            << "the set's broadcasts with no model effect, set " << int(set);
        sent.clear();
    }
    plant_model(29);
    // Making a record of model 29 calls this routine, so it needs a fake although the test looks
    // only at the removal.
    neighbours.fake(game::fn::joint_handler_create);
    create(c, {.model = 29});
    call(game::char_remove_all_attachments, c);
    // The model's own message alone: the record is in set 5, which has no broadcasts.
    EXPECT_EQ(sent, std::vector<std::string>{"code61"});
}

// Each model's start effect when it is made and its stop effect when it is
// removed normally, as calls about the owner (C) and the record (R); the
// messages about the owner carry a block (B) of its address and its id.
TEST_F(Attachments, StartAndStopEffectsOfModels) {
    namespace fn = game::fn;
    const test::RoutineList watched =
        test::routines(fn::joint_handler_create, fn::char_draw_handler_object_b, fn::char_sprite_handler,
                       fn::char_light_random, fn::char_attachment_lit_sound, fn::char_draw_handler_object,
                       fn::broadcast_event_code60, fn::broadcast_event_code61, fn::broadcast_event_code59,
                       fn::broadcast_event_code72, fn::sound_stop_positional_by_owner, fn::light_controllers_message,
                       fn::broadcast_event_b, fn::broadcast_event);
    neighbours.fake_all(watched);
    vaddr block = 0;
    // The block is examined while the message is being sent, as its contents need not outlast the
    // call. Its address is kept so that `said` can name it afterwards.
    const auto block_of = [&](vaddr b) {
        block = b;
        EXPECT_EQ(read_u32(b), c);
        EXPECT_EQ(read_u8(b + 4), 7u) << "the owner's id";
    };
    neighbours.fake(fn::light_controllers_message,
                    [&](uint8_t*, recomp_context*) { block_of(neighbours.last(fn::light_controllers_message).u32("value")); });
    neighbours.fake(fn::broadcast_event_b,
                    [&](uint8_t*, recomp_context*) { block_of(neighbours.last(fn::broadcast_event_b).address("data")); });
    neighbours.fake(fn::broadcast_event,
                    [&](uint8_t*, recomp_context*) { block_of(neighbours.last(fn::broadcast_event).address("data")); });
    // Turns the calls made so far into text and replaces the three addresses by letters, so the
    // expected lines do not depend on where blocks were allocated. It also clears the record of
    // calls, so each use reports only what happened since the last.
    const auto said = [&](vaddr r) {
        std::vector<std::string> out = test::described_calls(neighbours, watched);
        for (std::string& s : out) {
            for (auto [address, name] : {std::pair{c, "C"}, {r, "R"}, {block, "B"}}) {
                for (const char* form : {"0x%08X", "0x%X"}) {
                    char text[16];
                    std::snprintf(text, sizeof text, form, address);
                    // Replaces each occurrence, since an address can appear more than once in a
                    // line. An address of 0 is skipped: `block` is 0 while no message has carried
                    // one, and its text would match ordinary zeros.
                    for (size_t at; address != 0 && (at = s.find(text)) != std::string::npos;) s.replace(at, std::strlen(text), name);
                }
            }
        }
        neighbours.clear_calls();
        return out;
    };
    struct Row {
        uint8_t model;
        std::vector<std::string> start, stop;
    };
    const Row rows[] = {
        {29, {"joint_handler_create character=C index=0 routine=2 tag=255 group=1"}, {"broadcast_event_code61 character=C"}},
        {130, {"joint_handler_create character=C index=6 routine=-1 tag=255 group=1"}, {"broadcast_event_code61 character=C"}},
        {55, {"char_draw_handler_object_b character=C"},
         {"sound_stop_positional_by_owner callback=0x15033BDC data1=R data2=C", "broadcast_event_code72 character=C"}},
        {75, {}, {"sound_stop_positional_by_owner callback=0x15033BDC data1=R data2=C"}},
        {61, {"char_sprite_handler character=C tag=255 group=1"}, {"broadcast_event_code59 character=C"}},
        {26, {}, {"broadcast_event_code60 character=C"}},
        {102, {}, {"broadcast_event_code60 character=C"}},
        {73, {"char_light_random character=C tag=255 group=1"}, {"light_controllers_message type=16 message=41 value=B"}},
        {93, {"char_attachment_lit_sound character=C tag=255 group=1", "char_draw_handler_object character=C tag=255 group=1"},
         {"broadcast_event_b data=B message=46", "broadcast_event data=B message=47"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.model));
        plant_model(row.model);
        // Forgets the block of the previous model, whose address could otherwise be taken for
        // something in this row.
        block = 0;
        const vaddr r = create(c, {.model = row.model});
        ASSERT_NE(r, 0u);
        EXPECT_EQ(said(r), row.start);
        call(game::char_remove_all_attachments, c);
        // The record is already gone here. `r` serves only as a number to find in the text, and
        // nothing is read through it.
        EXPECT_EQ(said(r), row.stop);
    }
}

// Model 90 lends a player 170 of extra height while it lives; model 141
// wears the first texture while player 0's stat 6 is below 100.
TEST_F(Attachments, StartEffectsOnAPlayersState) {
    namespace ps = game::player_state;
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    // A start value other than 0 shows that the 170 is added to what is there and that the removal
    // leads back to 1000.
    write_u16(p + ps::extra_height, 1000);
    plant_model(90);
    create(c, {.model = 90});
    EXPECT_EQ(read_u16(p + ps::extra_height), 1170u);
    call(game::char_remove_all_attachments, c);
    EXPECT_EQ(read_u16(p + ps::extra_height), 1000u);

    plant_model(141);
    // The texture number is the low half of the table word, so 0xABCD0011 must give 0x11. The
    // upper half is filled to show that it is dropped.
    write_u32(0x80090228, 0xABCD0011);
    write_u32(0x8009022C, 0xABCD0022);
    // The two sides of the limit: 99 is still below 100 and takes the first texture, while 100
    // takes the second.
    for (auto [stat, texture] : {std::pair{99, 0x11u}, {100, 0x22u}}) {
        neighbours.fake(game::fn::func_150859AC, stat);
        const vaddr r = create(c, {.model = 141});
        ASSERT_NE(r, 0u);
        EXPECT_EQ(neighbours.calls_to(game::fn::func_150859AC).back().words({"player", "field"}),
                  (std::vector<uint32_t>{0, 6}));
        EXPECT_EQ(read_u16(r + ca::texture_a), texture) << "stat " << stat;
        // The next round needs a fresh creation, as the texture is chosen when the record is made,
        // and a second copy beside this one would be refused.
        call(game::char_remove_all_attachments, c);
    }
}

TEST_F(Attachments, TextureAndWaterHandlers) {
    const vaddr r = create(c, {});
    for (uint32_t i = 0; i < 3; i++) write_u32(0x800902BC + 4 * i, 100 + i);
    std::vector<uint32_t> shown;
    // Twelve calls cover two full rounds of six. The cycle runs up and down the three textures and
    // shows each end twice.
    for (int frame = 0; frame < 12; frame++) {
        call(game::attach_handler_texture_cycle, r, c);
        shown.push_back(read_u16(r + ca::texture_a) - 100);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0}));

    write_f32(0x80097B68, -30000.0f);
    write_f32(c + cr::water_y, 0.0f);
    // The water surface is at 0. An owner less than 300 above it hides the attachment, and one at
    // exactly 300 shows it.
    for (auto [height, alpha] : {std::pair{299.0f, 0u}, {300.0f, 255u}}) {
        write_f32(c + cr::pos[1], height);
        EXPECT_EQ(call(game::attach_handler_water_hide, r, c), 0u);
        EXPECT_EQ(read_u8(r + ca::alpha), alpha) << height;
    }
    write_u8(c + cr::water, 1);
    EXPECT_EQ(call(game::attach_handler_water_hide, r, c), 1u) << "in the water it goes";
}

TEST_F(Attachments, HandlersThatEndAnAttachmentByItsOwnersState) {
    namespace ps = game::player_state;
    const vaddr r = create(c, {});
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    struct Row {
        const char* what;
        recomp_func_t* handler;
        uint8_t model, life;
        uint16_t anim;
        uint8_t held, phase, cutscene;
        uint32_t removes;
        uint8_t phase_after;
    };
    // The weapon rows share one rule: outside a cutscene, a phase of 1 or 2 with another kind in
    // hand ends the record and sets the phase to 0, while phase 3 changes nothing. The last column
    // checks that side effect on the player, which the return value does not show.
    const Row rows[] = {
        {"model 17 in animation 61", game::attach_handler_anim_whitelist, 17, 0, 61, 0, 0, 0, 0, 0},
        {"model 17 in animation 62", game::attach_handler_anim_whitelist, 17, 0, 62, 0, 0, 0, 0, 0},
        {"model 17 in animation 65", game::attach_handler_anim_whitelist, 17, 0, 65, 0, 0, 0, 0, 0},
        {"model 17 in animation 217", game::attach_handler_anim_whitelist, 17, 0, 217, 0, 0, 0, 0, 0},
        {"model 17 in animation 312", game::attach_handler_anim_whitelist, 17, 0, 312, 0, 0, 0, 0, 0},
        {"model 17 in animation 313", game::attach_handler_anim_whitelist, 17, 0, 313, 0, 0, 0, 0, 0},
        {"model 17 in another", game::attach_handler_anim_whitelist, 17, 0, 314, 0, 0, 0, 1, 0},
        {"another model in a listed animation", game::attach_handler_anim_whitelist, 18, 0, 61, 0, 0, 0, 1, 0},
        {"owner in life state 3", game::attach_handler_owner_state3, 20, 3, 0, 0, 0, 0, 1, 0},
        {"owner in life state 2", game::attach_handler_owner_state3, 20, 2, 0, 0, 0, 0, 0, 0},
        {"still holding kind 9", game::attach_handler_weapon9, 20, 0, 0, 9, 1, 0, 0, 1},
        {"kind 9 put away", game::attach_handler_weapon9, 20, 0, 0, 5, 1, 0, 1, 0},
        {"another kind while held away", game::attach_handler_weapon9, 20, 0, 0, 5, 3, 0, 0, 3},
        {"in a cutscene nothing ends", game::attach_handler_weapon9, 20, 0, 0, 5, 1, 1, 0, 1},
        {"kind 22 counts as 12", game::attach_handler_weapon12, 20, 0, 0, 22, 1, 0, 0, 1},
        {"kind 12", game::attach_handler_weapon12, 20, 0, 0, 12, 1, 0, 0, 1},
        {"kind 9 is not 12", game::attach_handler_weapon12, 20, 0, 0, 9, 2, 0, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The handlers read the model from the record each time, so one record can stand for all
        // rows without planting the other models.
        write_u8(r + ca::model, row.model);
        write_u8(c + cr::sub_kind, row.life);
        write_u16(c + cr::anim_id, row.anim);
        write_u8(p + ps::action_kind, row.held);
        write_u8(p + ps::action_phase, row.phase);
        write_u8(game::character_frame::scene_running, row.cutscene);
        EXPECT_EQ(U32(call(row.handler, r, c)), row.removes);
        EXPECT_EQ(read_u8(p + ps::action_phase), row.phase_after);
    }
    write_u8(game::character_frame::scene_running, 0);
}

TEST_F(Attachments, TimedSpinningBlinkingAndPlayOnceHandlers) {
    write_u32(game::character_frame::frame_ticks, 3);
    // The dry timer: reset to 30 in water, then counts down on dry ground.
    const vaddr r = create(c, {});
    // The floor lies above the water surface, which is what the timer counts as dry ground.
    write_f32(c + cr::floor_y, 0.0f);
    write_f32(c + cr::water_y, -100.0f);
    // The handler's word is still 0 from creation, so there is no time left to count down.
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 1u) << "made on dry ground: gone at once";
    write_u8(c + cr::water, 1);
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 0u);
    EXPECT_EQ(static_cast<int32_t>(read_u32(r + ca::handler_word)), 30);
    write_u8(c + cr::water, 0);
    uint32_t kept = 0;
    while (U32(call(game::attach_handler_dry_timer, r, c)) == 0 && kept < 20) kept++;
    // The timer runs 27, 24 and so on down to 3 over nine calls that keep the record. The tenth
    // reaches 0 and ends it.
    EXPECT_EQ(kept, 9u) << "30 ticks at 3 a frame";

    // Spin: models 39 and 53 turn 2730 per tick on a single-matrix owner.
    struct Spin {
        uint8_t model, life;
        uint8_t joint_after;
        uint16_t spin_after;
    };
    // One frame of 3 ticks gives 3 * 2730 = 8190. Life state 5 means an owner with a single
    // matrix, so the record has to move to joint 0, the only one there. Model 41 moves but does
    // not turn; with life state 0, or with model 20, nothing changes.
    for (const Spin& s : {Spin{39, 5, 0, 8190}, Spin{53, 5, 0, 8190}, Spin{41, 5, 0, 0}, Spin{39, 0, 4, 0}, Spin{20, 5, 4, 0}}) {
        write_u8(r + ca::model, s.model);
        write_u8(r + ca::joint, 4);
        write_u16(r + ca::spin, 0);
        write_u8(c + cr::sub_kind, s.life);
        EXPECT_EQ(U32(call(game::attach_handler_spin, r, c)), 0u);
        EXPECT_EQ(read_u8(r + ca::joint), s.joint_after) << int(s.model) << " life " << int(s.life);
        EXPECT_EQ(read_u16(r + ca::spin), s.spin_after) << int(s.model) << " life " << int(s.life);
    }
    write_u8(c + cr::sub_kind, 0);

    // Blink: toggles once 16 ticks have gathered: every fourth frame at 4.
    write_u32(game::character_frame::frame_ticks, 4);
    write_u32(0x800902FC, 700);
    write_u32(0x80090300, 701);
    // The handlers use the same two words for different things. What the dry timer left in them
    // would upset the count of ticks, so both are cleared first.
    write_u32(r + ca::handler_word, 0);
    write_u32(r + ca::handler_word2, 0);
    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 8; frame++) {
        call(game::attach_handler_texture_blink, r, c);
        shown.push_back(read_u16(r + ca::texture_a) - 700);
    }
    // The ticks gather as 4, 8, 12, 16. The fourth call reaches 16 and shows the second texture at
    // once, and four calls later the first comes back.
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 0, 0, 1, 1, 1, 1, 0}));

    // Play once: an instance holding at its end removes the record at the
    // last frame.
    write_u8(r + ca::model, 99);  // not a second copy of model 20 in the set
    const vaddr once = prop(20, 30.0f);
    ASSERT_NE(once, 0u);
    const vaddr inst = read_u32(once + ca::instance);
    // The top bit says that the animation is held at its end; the rest is animation 0. Without the
    // bit the handler would start the animation instead of waiting for its end.
    write_u16(inst + game::anim_state::anim, 0x8000);
    // The last frame of 30 is 29. Being within a frame of it, as 28.5 is, does not end the record
    // yet.
    for (auto [time, removes] : {std::pair{28.5f, 0u}, {29.0f, 1u}}) {
        write_f32(inst + game::anim_state::frame, time);
        EXPECT_EQ(U32(call(game::attach_handler_play_once, once, c)), removes) << time;
    }
}

// Word 0 of the fourth tile-size command of the first list: s 2, t from
// the owner's animation (25 at most, 2 at least).
TEST_F(Attachments, TheTextureFollowsTheOwnersAnimation) {
    const vaddr r = create(c, {});
    const vaddr list = data(8 * 6), table = data(4);
    // Command 2 is of another kind, so the fourth tile-size command is number 4 and not number 3.
    // A routine that counted all commands would change the wrong one.
    for (uint32_t i = 0; i < 5; i++) write_u32(list + 8 * i, i == 2 ? 0xE7000000 : 0xF2000000);
    write_u32(list + 8 * 5, 0xDF000000);
    write_u32(table, list);
    write_u32(r + ca::lists, table);
    write_f32(0x800970DC, 1.0f / 120.0f);
    const vaddr state = read_u32(c + cr::anim_state);
    struct Row {
        uint16_t anim;
        float time;
        uint32_t word;
    };
    // The low 24 bits hold s and t in twelve bits each. 0x00201B is s 2 and t 27, the base of 2
    // plus the full 25. At time 60, half of the 120 range, 12.5 is cut to 12 and t is 14. Times
    // outside the range, 130 and -1, leave t at 2.
    for (const Row& row : {Row{85, 200.0f, 0xF200201B}, Row{86, 0.0f, 0xF2002002}, Row{5, 60.0f, 0xF200200E},
                           Row{5, 130.0f, 0xF2002002}, Row{5, -1.0f, 0xF2002002}}) {
        write_u16(c + cr::anim_id, row.anim);
        write_f32(state + game::anim_state::frame, row.time);
        EXPECT_EQ(U32(call(game::attach_handler_texture_by_anim, r, c)), 0u);
        EXPECT_EQ(read_u32(list + 8 * 4), row.word) << row.anim << " at " << row.time;
        EXPECT_EQ(read_u32(list + 8 * 3), 0xF2000000u) << "only the fourth";
    }
}

TEST_F(Attachments, APropFollowsTheHeldIndexAndTheOwnersTime) {
    plant_model(143);
    const vaddr r = prop(143, 10.0f);
    const vaddr inst = read_u32(r + ca::instance);
    const vaddr state = read_u32(c + cr::anim_state);
    neighbours.fake(game::fn::model_instance_set_animation);
    struct Row {
        uint32_t held;
        float time;
        int32_t index;  // -1: no animation set
        float prop_time;
    };
    // The low byte of the held word is the animation index, and 0xFF in it means none, whatever
    // the upper bytes hold. The time is copied in both rows: the owner's 12 is past the end of a
    // 10-frame prop and becomes 9.
    for (const Row& row : {Row{0x1234FF, 4.0f, -1, 4.0f}, Row{0x000007, 12.0f, 7, 9.0f}}) {
        neighbours.clear_calls();
        write_u32(c + cr::held, row.held);
        write_f32(state + game::anim_state::frame, row.time);
        EXPECT_EQ(U32(call(game::attach_handler_follow_anim_index, r, c)), 0u);
        const auto set = neighbours.calls_to(game::fn::model_instance_set_animation);
        ASSERT_EQ(set.size(), row.index < 0 ? 0u : 1u);
        if (row.index >= 0) {
            EXPECT_EQ(set[0].words({"restart", "index", "once"}), (std::vector<uint32_t>{0, U32(row.index), 1}));
            EXPECT_EQ(set[0].f32("speed"), 1.0f);
        }
        EXPECT_EQ(read_f32(inst + game::anim_state::frame), row.prop_time) << "held at the prop's last frame";
    }
}

// Looping and delayed sounds start with the record and owner as their keys;
// the callback moves them with the owner and decides when they end.
TEST_F(Attachments, AttachmentSounds) {
    using game::character_frame::time_divisor;
    const vaddr r = create(c, {.model = 20});
    // Fractions on purpose: the sound takes whole numbers cut towards zero, so 10.7 becomes 10 and
    // -30.9 becomes -30.
    write_f32(c + cr::pos[0], 10.7f);
    write_f32(c + cr::pos[1], 20.2f);
    write_f32(c + cr::pos[2], -30.9f);
    neighbours.fake(game::fn::sound_play_at_position, 0x55u);
    neighbours.fake_all(game::fn::sound_stop_positional_by_owner, game::fn::sound_play_for_object, game::fn::sound_stop);
    auto started = [&] { return neighbours.calls_to(game::fn::sound_play_at_position); };

    // The loop: started once (its handle marked with bit 31), stopped while
    // frozen, started again after.
    call(game::attach_handler_loop_sound, r, c);
    // The second call finds the handle in the record and must not start another sound.
    call(game::attach_handler_loop_sound, r, c);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0].words({"id", "x", "y", "z", "volume", "far", "near", "callback", "data1", "data2"}),
              (std::vector<uint32_t>{1096, 10, 20, static_cast<uint32_t>(-30), 32000, 1000, 500,
                                     game::fn::attach_sound_callback.address, r, c}));
    EXPECT_EQ(read_u32(r + ca::handler_word2), 0x80000055u);
    // A non-zero divisor means that time is frozen. The loop is stopped and its handle cleared, so
    // the first call after the freeze starts it again.
    write_u8(time_divisor, 1);
    call(game::attach_handler_loop_sound, r, c);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_positional_by_owner), 1u);
    EXPECT_EQ(read_u32(r + ca::handler_word2), 0u);
    write_u8(time_divisor, 0);
    call(game::attach_handler_loop_sound, r, c);
    EXPECT_EQ(started().size(), 2u);

    // The delayed sound: 1299 once 30 ticks have gathered, then nothing more.
    neighbours.clear_calls();
    const vaddr late = create(c, {.model = 20, .flags = 8});  // a second copy
    ASSERT_NE(late, 0u);
    write_u32(game::character_frame::frame_ticks, 10);
    for (int frame = 0; frame < 4; frame++) call(game::attach_handler_delayed_sound, late, c);
    ASSERT_EQ(started().size(), 1u) << "three frames to gather 30, the fourth starts it";
    call(game::attach_handler_delayed_sound, late, c);
    ASSERT_EQ(started().size(), 1u) << "once";
    EXPECT_EQ(started()[0].u32("id"), 1299u);
    // The word that gathered the ticks now holds the number of the sound. That is how a later call
    // knows it has been started, and it is also what the sound callback looks at.
    EXPECT_EQ(read_u32(late + ca::handler_word), 1299u);
    // The plain handle, without the top bit that the loop handler adds to its own.
    EXPECT_EQ(read_u32(late + ca::handler_word2), 0x55u);

    // The callback: the slot's position follows the owner; a silent other
    // model ends, model 55 keeps its slot and clears the copied id.
    const vaddr slot = data(0x28), volume = data(4), id_copy = data(4);
    // The slot carries the two keys the sound was started with: the record at 0x18 and its owner
    // at 0x1C.
    write_u32(slot + 0x18, late);
    write_u32(slot + 0x1C, c);
    // A volume of 0 means the sound can no longer be heard. For most models that ends the slot,
    // reported by a result of 1.
    write_u32(volume, 0);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u);
    // The place is stored in 16-bit whole numbers and is brought up to date in the very call that
    // ends the slot.
    EXPECT_EQ(static_cast<int16_t>(read_u16(slot + 6)), -30);
    write_u8(late + ca::model, 55);
    write_u16(slot + 0x24, 9);
    write_u16(id_copy, 77);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 0u);
    // Only the playing handle is stopped and cleared. The slot itself is kept, so the sound can
    // come back when its owner is near enough again.
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), 9u);
    EXPECT_EQ(read_u16(slot + 0x24), 0u);
    EXPECT_EQ(read_u16(id_copy), 0u);
    // Audible, another model: a player's charge below 120 turns 1299 into 929.
    const vaddr p = data(game::player_state::size);
    write_u32(c + cr::player_state, p);
    write_u8(late + ca::model, 21);
    write_u32(volume, 1000);
    write_u16(p + game::player_state::carry_timer, 119);
    // The result 1 ends the slot that plays 1299, and sound 929 is started in its place by the
    // same call.
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u);
    EXPECT_EQ(read_u32(late + ca::handler_word), 929u);
    EXPECT_EQ(started().back().u32("id"), 929u);
    // The record's word is now 929, so the exchange is not made again although the charge is still
    // below the limit.
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 0u) << "only from 1299";
    write_u32(slot + 0x1C, 0);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u) << "no owner: ends";
    write_u32(c + cr::player_state, 0);
}

TEST_F(Attachments, TheScrollStepWrapsItsTile) {
    const vaddr list = data(8 * 6);
    for (uint32_t i = 0; i < 4; i++) write_u32(list + 8 * i, 0xF2000000);
    // s is 50 and t is 7, both below the tile's size, so the first step needs no reduction of t.
    write_u32(list + 8 * 3, 0xF2000000 | 50u << 12 | 7);
    // The far corner, 254 and 30, gives the size: two more on each axis, 256 and 32.
    write_u32(list + 8 * 3 + 4, 254u << 12 | 30);
    write_u32(list + 8 * 4, 0xDF000000);
    const vaddr table = data(4);
    write_u32(table, list);
    const vaddr r = create(c, {});
    write_u32(r + ca::lists, table);
    call(game::attach_texture_scroll_step, r, c);
    EXPECT_EQ(read_u32(list + 24), 0xF2000000u | 50u << 12 | 7) << "model 20 has no scroll";
    write_u8(r + ca::model, 55);
    call(game::attach_texture_scroll_step, r, c);
    // Only s moves for model 55. The change from 50 to 206 is the same step modulo 256 as the one
    // from 400 to 44 below.
    EXPECT_EQ(read_u32(list + 24), 0xF2000000u | 206u << 12 | 7);
    write_u32(list + 8 * 3, 0xF2000000 | 400u << 12 | 40);
    call(game::attach_texture_scroll_step, r, c);
    // t has no step of its own here, yet it is brought back into range as well: 40 - 32 = 8.
    EXPECT_EQ(read_u32(list + 24), 0xF2000000u | 44u << 12 | 8) << "past the size both wrap back by it (W 256, H 32)";
}

TEST_F(Attachments, PropsFollowTheirOwnersAnimation) {
    plant_model(143);
    plant_model(131);
    const vaddr state = read_u32(c + cr::anim_state);
    write_f32(state + game::anim_state::frame_count, 100.0f);
    const vaddr arm = prop(143, 30.0f);
    const vaddr inst = read_u32(arm + ca::instance);
    struct Row {
        uint16_t owner_anim;
        float owner_time;
        uint32_t prop_anim;
        float prop_time;
    };
    // Owner animation 450 chooses prop animation 49, and 300 falls back to 0. The last row is past
    // the end of the 30-frame prop and is held at 29, while the owner's own animation of 100
    // frames goes on.
    const Row rows[] = {{450, 10.0f, 49, 10.0f}, {300, 12.0f, 0, 12.0f}, {450, 40.0f, 49, 29.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.owner_anim);
        write_u16(c + cr::anim_id, row.owner_anim);
        write_f32(state + game::anim_state::frame, row.owner_time);
        EXPECT_EQ(call(game::func_15031FC8, arm, c), 0u);
        EXPECT_EQ(read_u16(inst + game::anim_state::anim) & 0x7FFF, row.prop_anim);
        EXPECT_EQ(read_u16(inst + game::anim_state::anim) & game::anim_state::hold, game::anim_state::hold) << "played once";
        EXPECT_EQ(read_f32(inst + game::anim_state::frame), row.prop_time) << "held at the prop's last frame";
    }
    const vaddr cap = prop(131, 10.0f);
    // Animation 95 is on the list of model 131 and 97 is not, so the same record is first kept and
    // then removed.
    write_u16(c + cr::anim_id, 95);
    EXPECT_EQ(call(game::func_15031FC8, cap, c), 0u);
    write_u16(c + cr::anim_id, 97);
    EXPECT_EQ(call(game::func_15031FC8, cap, c), 1u) << "model 131 lives only in its animations";
}

// The failure handling of the handlers: without the instance, display list
// or animation block they work on they do nothing and keep the record.
TEST_F(Attachments, HandlersWithoutWhatTheyWorkOnDoNothing) {
    plant_model(55);
    const vaddr r = create(c, {.model = 55});
    ASSERT_NE(r, 0u);
    neighbours.fake(game::fn::model_instance_set_animation);
    const vaddr list = data(8 * 5), table = data(4);
    // The tile starts at 300, which a scroll step of model 55 would bring below 256. An unchanged
    // word therefore shows that the handlers did not touch it.
    for (uint32_t i = 0; i < 4; i++) write_u32(list + 8 * i, 0xF2000000 | 300u << 12);
    write_u32(list + 8 * 4, 0xDF000000);
    write_u32(table, list);
    // Index 3 is a valid one, so the missing instance is the only reason left for setting no
    // animation.
    write_u32(c + cr::held, 3);
    write_u16(c + cr::anim_id, 85);
    for (recomp_func_t* h : {game::attach_handler_follow_anim_index, game::attach_handler_play_once, game::func_15031FC8}) {
        EXPECT_EQ(U32(call(h, r, c)), 0u);
    }
    EXPECT_EQ(neighbours.count(game::fn::model_instance_set_animation), 0u) << "no instance";
    for (vaddr lists : {vaddr{0}, data(4)}) {  // no table, or an empty first list
        write_u32(r + ca::lists, lists);
        EXPECT_EQ(U32(call(game::attach_texture_scroll_step, r, c)), 0u);
        EXPECT_EQ(U32(call(game::attach_handler_texture_by_anim, r, c)), 0u);
    }
    write_u32(r + ca::lists, table);
    const vaddr state = read_u32(c + cr::anim_state);
    // The list is in place again, and animation 85 would write to it. Only the missing animation
    // block stops the handler now.
    write_u32(c + cr::anim_state, 0);
    EXPECT_EQ(U32(call(game::attach_handler_texture_by_anim, r, c)), 0u);
    EXPECT_EQ(read_u32(list + 24), 0xF2000000u | 300u << 12) << "no animation block";
    write_u32(c + cr::anim_state, state);

    // The follower with an instance but an owner without its block: the
    // held index is still set, the time left alone.
    write_u8(r + ca::model, 99);
    const vaddr follower = prop(20, 10.0f);
    const vaddr inst = read_u32(follower + ca::instance);
    // Any copied time would replace this value; the owner has no block to copy from, so it must
    // stay.
    write_f32(inst + game::anim_state::frame, 6.5f);
    write_u32(c + cr::anim_state, 0);
    call(game::attach_handler_follow_anim_index, follower, c);
    EXPECT_EQ(neighbours.calls_to(game::fn::model_instance_set_animation).at(0).u32("index"), 3u);
    EXPECT_EQ(read_f32(inst + game::anim_state::frame), 6.5f);
    write_u32(c + cr::anim_state, state);
}

// Play once starts animation 0 on an instance not yet holding one; the
// water handlers keep still in a cutscene and treat the no-water marker as
// dry ground.
TEST_F(Attachments, PlayOnceStartAndTheWaterHandlersEdges) {
    namespace ps = game::player_state;
    neighbours.fake(game::fn::model_instance_set_animation);
    const vaddr once = prop(20, 30.0f);
    const vaddr inst = read_u32(once + ca::instance);
    // Animation 4 without the hold bit: not one that is being played once. The handler must start
    // animation 0 in that way and keep the record, even though the time is nowhere near the end.
    write_u16(inst + game::anim_state::anim, 0x0004);
    write_f32(inst + game::anim_state::frame, 3.0f);
    EXPECT_EQ(U32(call(game::attach_handler_play_once, once, c)), 0u);
    const auto set = neighbours.calls_to(game::fn::model_instance_set_animation);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].address("instance"), inst);
    EXPECT_EQ(set[0].words({"restart", "index", "once"}), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(set[0].f32("speed"), 1.0f);
    EXPECT_EQ(set[0].f32("blend"), 0.0f);

    // Another set, because set 5 already holds a copy of model 20 for this owner.
    const vaddr r = create(c, {.set = 6});
    ASSERT_NE(r, 0u);
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    constexpr float marker = -30000.0f;
    write_f32(0x80097B68, marker);
    write_f32(c + cr::water_y, marker);
    // Taken as a real surface, the marker would lie far above the owner and hide the attachment.
    // The alpha of 9 written next makes sure that the 255 is set by the handler.
    write_f32(c + cr::pos[1], marker - 1000.0f);
    write_u8(r + ca::alpha, 9);
    call(game::attach_handler_water_hide, r, c);
    EXPECT_EQ(read_u8(r + ca::alpha), 255u) << "far below the marker, but the marker is no water";

    // The owner is in the water with a weapon phase of 2, so outside a cutscene both handlers
    // would act. The timer must keep its 5 instead of going back to 30.
    write_u8(game::character_frame::scene_running, 1);
    write_u8(c + cr::water, 1);
    write_u8(p + ps::action_phase, 2);
    write_u32(r + ca::handler_word, 5);
    EXPECT_EQ(U32(call(game::attach_handler_water_hide, r, c)), 0u) << "in a cutscene";
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 0u) << "in a cutscene";
    EXPECT_EQ(read_u32(r + ca::handler_word), 5u);
    EXPECT_EQ(read_u8(p + ps::action_phase), 2u);
    write_u8(game::character_frame::scene_running, 0);
    EXPECT_EQ(U32(call(game::attach_handler_water_hide, r, c)), 1u);
    EXPECT_EQ(read_u8(p + ps::action_phase), 0u) << "the held state is let go in the water";

    // Out of the water but with the surface at or above the floor: the
    // timer waits as in the water.
    write_u8(c + cr::water, 0);
    // Surface and floor at the same height: the equal case counts as wet, so the timer is set back
    // to 30.
    write_f32(c + cr::floor_y, 10.0f);
    write_f32(c + cr::water_y, 10.0f);
    write_u32(r + ca::handler_word, 5);
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 0u);
    EXPECT_EQ(read_u32(r + ca::handler_word), 30u);

    // Kind 5 with phase 1 would end the record if the player's state were still linked to the
    // owner. The handler has to check the link before it reads either field.
    write_u32(c + cr::player_state, 0);
    write_u8(p + ps::action_kind, 5);
    write_u8(p + ps::action_phase, 1);
    EXPECT_EQ(U32(call(game::attach_handler_weapon9, r, c)), 0u) << "an owner without a player's state keeps it";
}

// The flash's kind and condition come from the attachment's set; it starts
// aimed in first person (kind 6 in any view) and, once running, goes on
// only while aiming in third person with kind 4 or 5.
TEST_F(Attachments, TheFlashStartsAndEndsByItsSetsCondition) {
    namespace ps = game::player_state;
    neighbours.fake_all(game::fn::func_151026BC, game::fn::broadcast_message4_code26);
    const vaddr p = data(ps::size);
    write_u32(c + cr::player_state, p);
    const vaddr r = create(c, {});
    struct Row {
        const char* what;
        uint8_t set;
        uint16_t anim;
        uint8_t beam_mode, first_person;
        uint16_t buttons, cooldown;
        uint32_t running;
        int32_t started;  // the kind started, -1 none
        bool ended;
        uint32_t running_after;
    };
    // Set 5 gives kind 5, set 22 kind 4 and set 137 kind 6, each with animations of its own.
    // Starting needs the 0x2000 button bit, no cooldown, and first person for kinds 4 and 5 or
    // beam mode 2 for kind 6. Going on has a different rule, so a flash started in first person
    // ends at the next call there.
    const Row rows[] = {
        {"kind 5 aimed in first person", 5, 343, 0, 1, 0x2000, 0, 0, 5, false, 1},
        {"kind 4 by set 22", 22, 357, 0, 1, 0x2000, 0, 0, 4, false, 1},
        {"set 22 wants its own animation", 22, 343, 0, 1, 0x2000, 0, 0, -1, false, 0},
        {"kind 6 in third person", 137, 795, 2, 0, 0x2000, 0, 0, 6, false, 1},
        {"kind 6 needs beam mode 2, not 1", 137, 545, 1, 0, 0x2000, 0, 0, -1, false, 0},
        {"kind 6 needs beam mode 2, not 3", 137, 545, 3, 0, 0x2000, 0, 0, -1, false, 0},
        {"kind 5 not in third person", 5, 343, 0, 0, 0x2000, 0, 0, -1, false, 0},
        {"not armed", 5, 343, 0, 1, 0x0000, 0, 0, -1, false, 0},
        {"blocked", 5, 343, 0, 1, 0x2000, 1, 0, -1, false, 0},
        {"running in third person goes on", 5, 343, 0, 0, 0x2000, 0, 1, -1, false, 1},
        {"running in first person ends", 5, 343, 0, 1, 0x2000, 0, 1, -1, true, 0},
        {"running kind 6 ends", 137, 547, 2, 0, 0x2000, 0, 1, -1, true, 0},
        {"running, disarmed, ends", 22, 357, 0, 0, 0x0000, 0, 1, -1, true, 0},
        {"running out of its animation ends", 22, 343, 0, 0, 0x2000, 0, 1, -1, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        write_u8(r + ca::set, row.set);
        write_u16(c + cr::anim_id, row.anim);
        write_u8(p + ps::aim_look, row.beam_mode);
        write_u8(p + ps::aim_requested, row.first_person);
        write_u16(p + ps::buttons, row.buttons);
        write_u16(p + ps::fire_cooldown, row.cooldown);
        // The handler keeps its running state in the record's word, so a row can begin in the
        // middle of a flash without having started one.
        write_u32(r + ca::handler_word, row.running);
        // The result is 0 in each row: the end of a flash is announced by a broadcast and does not
        // remove the attachment.
        EXPECT_EQ(U32(call(game::attach_handler_flash, r, c)), 0u);
        const auto started = neighbours.calls_to(game::fn::func_151026BC);
        ASSERT_EQ(started.size(), row.started < 0 ? 0u : 1u);
        if (row.started >= 0) {
            EXPECT_EQ(started[0].address("character"), c);
            EXPECT_EQ(started[0].words({"lifetime", "kind", "aim", "tag", "group"}),
                      (std::vector<uint32_t>{0xFFFFFFFF, U32(row.started), 1, 255, 1}));
        }
        EXPECT_EQ(neighbours.count(game::fn::broadcast_message4_code26), row.ended ? 1u : 0u);
        EXPECT_EQ(read_u32(r + ca::handler_word), row.running_after);
    }
    write_u32(c + cr::player_state, 0);
}

// The sounds' edges: a freeze with nothing playing stops nothing; in a
// match the delayed sound marks a danger sphere at its owner; the callback
// ends a slot whose keys are gone, plays model 55's steps when its owner
// enters animation 351, and turns 1299 into 929 only below a charge of 120.
TEST_F(Attachments, AttachmentSoundEdges) {
    namespace ps = game::player_state;
    neighbours.fake(game::fn::sound_play_at_position, 0x66u);
    // The step sound is 1092 plus a pick made from the random number; this value gives 2.
    neighbours.fake(game::fn::rand_u32, 0x1236u);
    neighbours.fake_all(game::fn::sound_stop_positional_by_owner, game::fn::sound_play_for_object, game::fn::sound_stop,
                        game::fn::danger_sphere_add);
    write_f32(c + cr::pos[0], 10.0f);
    write_f32(c + cr::pos[1], 20.0f);
    write_f32(c + cr::pos[2], 30.0f);
    const vaddr r = create(c, {.model = 20});
    write_u8(game::character_frame::time_divisor, 1);
    call(game::attach_handler_loop_sound, r, c);
    // The record holds no handle yet, so the freeze has nothing to stop. The stop call is made
    // only for a sound that was started.
    EXPECT_EQ(neighbours.count(game::fn::sound_stop_positional_by_owner), 0u);
    write_u8(game::character_frame::time_divisor, 0);
    write_u8(game::character_frame::scene_running, 1);
    call(game::attach_handler_loop_sound, r, c);
    EXPECT_EQ(neighbours.count(game::fn::sound_play_at_position), 0u) << "nothing starts in a cutscene";
    write_u8(game::character_frame::scene_running, 0);

    // The sphere is added on the first call, while the ticks for the sound are still being
    // gathered, so it does not wait for the sound to start.
    write_u8(game::character_frame::multiplayer_active, 1);
    call(game::attach_handler_delayed_sound, r, c);
    write_u8(game::character_frame::multiplayer_active, 0);
    const auto sphere = neighbours.calls_to(game::fn::danger_sphere_add);
    ASSERT_EQ(sphere.size(), 1u);
    EXPECT_EQ(sphere[0].f32("x"), 10.0f);
    EXPECT_EQ(sphere[0].f32("y"), 20.0f);
    EXPECT_EQ(sphere[0].f32("z"), 30.0f);
    EXPECT_EQ(sphere[0].f32("radius"), 900.0f);

    const vaddr slot = data(0x28), volume = data(4), id_copy = data(4);
    write_u32(volume, 1000);
    // Writes both keys before each call, so a missing record and a missing owner can be tested one
    // at a time on the same slot.
    const auto callback = [&](vaddr record, vaddr owner) {
        write_u32(slot + 0x18, record);
        write_u32(slot + 0x1C, owner);
        return U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy));
    };
    EXPECT_EQ(callback(0, c), 1u) << "no record";
    const vaddr empty = character(3, 10);
    // The address is valid, but the class word says that the slot is free. A test for a null owner
    // alone would let this sound go on.
    write_u32(empty + cr::class_word, 0);
    EXPECT_EQ(callback(r, empty), 1u) << "an owner whose slot was freed";

    write_u8(r + ca::model, 55);
    // For model 55 the word holds the owner's last animation. The calls see 350 to 351, then 351
    // again, then 352, and only the first of these enters 351 and plays a step.
    write_u32(r + ca::handler_word, 350);
    for (uint16_t anim : {uint16_t{351}, uint16_t{351}, uint16_t{352}}) {
        write_u16(c + cr::anim_id, anim);
        EXPECT_EQ(callback(r, c), 0u);
        EXPECT_EQ(read_u32(r + ca::handler_word), anim);
    }
    const auto steps = neighbours.calls_to(game::fn::sound_play_for_object);
    ASSERT_EQ(steps.size(), 1u) << "on entering 351 only";
    EXPECT_EQ(steps[0].words({"handle", "id", "volume", "pitch", "fx"}), (std::vector<uint32_t>{0, 1092 + 2, 24000, 0, 0}));
    EXPECT_EQ(steps[0].address("object"), c);
    write_u32(volume, 0);
    // There is no handle to stop, but the copied id still has to be cleared so that nothing is
    // played for the silent slot.
    write_u16(slot + 0x24, 0);
    write_u16(id_copy, 5);
    EXPECT_EQ(callback(r, c), 0u);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 0u) << "no handle to stop";
    EXPECT_EQ(read_u16(id_copy), 0u);

    write_u32(volume, 1000);
    write_u8(r + ca::model, 20);
    const vaddr p = data(ps::size);
    // Without a player's state the sound is left alone; with one, 120 is not below the limit and
    // 119 is.
    for (auto [player, charge, ends] : {std::tuple{false, 0, 0u}, {true, 120, 0u}, {true, 119, 1u}}) {
        write_u32(c + cr::player_state, player ? p : 0);
        write_u16(p + ps::carry_timer, static_cast<uint16_t>(charge));
        // Set again for each case, because the exchange depends on this word and the last case
        // changes it to 929.
        write_u32(r + ca::handler_word, 1299);
        EXPECT_EQ(callback(r, c), ends) << "charge " << charge;
        EXPECT_EQ(read_u32(r + ca::handler_word), ends ? 929u : 1299u);
    }
    write_u32(c + cr::player_state, 0);
}

// The prop follower's choice by owner type, then by model: the prop
// animation (-1: the instance's own kept), the joint and parent it moves
// to, the shell texture, or removal.
TEST_F(Attachments, PropChoicesByOwnerTypeAndModel) {
    // The texture number is the low half of each word, 0x31 and 0x32 here. The row with a tether
    // takes the second, and the other shell rows take the first.
    write_u32(0x800902D0, 0xAAAA0031);
    write_u32(0x800902D4, 0xAAAA0032);
    // `keep` and `removed` are outside the range of animation numbers. `removed` is expected as a
    // result of 1, and `keep` as an unchanged animation in the instance.
    constexpr int32_t keep = -1, removed = -2;
    struct Row {
        uint8_t model, type, life;
        uint16_t anim;
        float gravity, speed;
        uint32_t tether;
        int32_t prop;
        uint8_t joint;
        uint16_t parent_set = 0, parent_joint = 7, texture = 0;
    };
    // The owner's type is looked at before its animation: model 155 in animation 5 gives prop 3 on
    // joint 18 for type 88. Where a row has life state 5 the prop goes to joint 0. Some pairs
    // differ in one field only, such as the speed for model 133 or the gravity for model 145, and
    // choose different animations. Parent, joint and texture are given only where they change from
    // what the loop writes first.
    const Row rows[] = {
        {155, 88, 0, 39, 0, 0, 0, 3, 18},
        {155, 88, 0, 5, 0, 0, 0, 3, 18},
        {155, 88, 0, 3, 0, 0, 0, 0, 18},
        {131, 88, 0, 2, 0, 0, 0, 1, 4},
        {131, 88, 0, 40, 0, 0, 0, 4, 4},
        {131, 88, 0, 5, 0, 0, 0, 0, 4},
        {131, 116, 0, 81, 0, 0, 0, 20, 4, 0, 7, 0x31},
        {131, 122, 0, 82, 0, 0, 0, 6, 4, 0, 7, 0x31},
        {131, 90, 0, 80, 0, 0, 1, 19, 4, 0, 7, 0x32},
        {131, 90, 0, 43, 0, 0, 0, 6, 4, 0, 7, 0x31},
        {131, 90, 0, 42, 0, 0, 0, 3, 4, 0, 7, 0x31},
        {131, 90, 0, 41, 0, 0, 0, 6, 4, 0, 7, 0x31},
        {131, 90, 0, 0, 0, 0, 0, 5, 4, 0, 7, 0x31},
        {131, 91, 0, 5, 0, 0, 0, 0, 4},
        {133, 10, 0, 318, 0, 0, 0, 5, 4},
        {133, 10, 0, 5, 0, 1.0f, 0, 1, 4},
        {133, 10, 0, 5, 0, 0, 0, 0, 4},
        {135, 10, 0, 378, 0, 0, 0, 3, 4},
        {135, 10, 0, 5, 0, 0, 0, removed, 4},
        {136, 10, 0, 38, 0, 0, 0, 1, 4},
        {136, 10, 0, 5, 0, 0, 0, 2, 4},
        {137, 10, 5, 71, 0, 0, 0, 3, 0},
        {137, 10, 0, 73, 0, 0, 0, 0, 9},
        {137, 10, 0, 129, 0, 0, 0, 2, 19},
        {137, 10, 0, 5, 0, 0, 0, removed, 4},
        {141, 10, 0, 804, 0, 0, 0, 2, 4},
        {141, 10, 0, 5, 0, 0, 0, 0, 4},
        {142, 10, 0, 221, 0, 0, 0, 3, 4},
        {142, 10, 0, 5, 0, 0, 0, removed, 4},
        {144, 10, 0, 845, 0, 0, 0, 240, 4},
        {144, 10, 0, 170, 0, 0, 0, 0, 4},
        {145, 10, 5, 16, 0.0f, 0, 0, 3, 0},
        {145, 10, 5, 16, -1.0f, 0, 0, 0, 0},
        {145, 10, 0, 18, 0, 0, 0, 2, 14},
        {145, 10, 0, 5, 0, 0, 0, 4, 14},
        {152, 139, 0, 300, 0, 0, 0, 5, 6},
        {152, 10, 0, 856, 0, 0, 0, 2, 4},
        {152, 10, 0, 5, 0, 0, 0, removed, 4},
        {154, 135, 0, 5, 0, 0, 0, 2, 18},
        {154, 153, 0, 20, 0, 0, 0, 3, 21},
        {154, 153, 0, 24, 0, 0, 0, 7, 21},
        {154, 153, 0, 35, 0, 0, 0, 17, 21},
        {154, 153, 0, 25, 0, 0, 0, 0, 21},
        {154, 100, 0, 20, 0, 0, 0, keep, 4},
        {155, 139, 5, 19, 0, 0, 0, 0, 0},
        {155, 139, 0, 19, 0, 0, 0, 7, 6},
        {155, 10, 0, 558, 0, 0, 0, 5, 9},
        {157, 139, 0, 34, 0, 0, 0, 3, 6},
        {157, 10, 0, 577, 0, 0, 0, 2, 9},
        {159, 181, 5, 55, 0, 0, 0, 0, 0},
        {159, 181, 0, 55, 0, 0, 0, 4, 18},
        {159, 10, 0, 55, 0, 0, 0, 0, 9},
        {156, 10, 0, 5, 0, 0, 0, 8, 4},
        {158, 10, 0, 470, 0, 0, 0, 1, 9, 65, 1},
        {158, 10, 0, 599, 0, 0, 0, 4, 19, 0, 1},
        {158, 10, 0, 5, 0, 0, 0, keep, 9, 65, 1},
        {160, 10, 0, 5, 0, 0, 0, keep, 4},
    };
    std::map<uint8_t, vaddr> props;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "model " << int(row.model) << " type " << int(row.type) << " anim " << row.anim);
        // One record per model is made and used again, since a second copy in the same set would
        // be refused.
        if (!props.contains(row.model)) {
            plant_model(row.model);
            props[row.model] = prop(row.model, 300.0f);
            ASSERT_NE(props[row.model], 0u);
        }
        const vaddr r = props[row.model], inst = read_u32(r + ca::instance);
        write_u8(c + cr::type, row.type);
        write_u8(c + cr::sub_kind, row.life);
        write_u16(c + cr::anim_id, row.anim);
        write_f32(c + cr::gravity, row.gravity);
        write_f32(c + cr::speed, row.speed);
        write_u32(c + cr::tether, row.tether);
        // The handler writes into the record, and the record is shared between rows. All fields it
        // may change are put back first, so a value left by an earlier row cannot pass for a
        // result of this one.
        write_u8(r + ca::joint, 4);
        write_u16(r + ca::parent_set, 0);
        write_u16(r + ca::parent_joint, 7);
        write_u16(r + ca::texture_a, 0);
        // Animation 250 is not expected in any row, so finding it afterwards means the handler
        // left the instance's own animation alone.
        write_u16(inst + game::anim_state::anim, 250);
        EXPECT_EQ(U32(call(game::func_15031FC8, r, c)), row.prop == removed ? 1u : 0u);
        // A removed prop has no expected joint, parent or texture, so the remaining checks do not
        // apply.
        if (row.prop == removed) continue;
        EXPECT_EQ(read_u16(inst + game::anim_state::anim) & 0x7FFF, row.prop == keep ? 250u : U32(row.prop));
        EXPECT_EQ(read_u8(r + ca::joint), row.joint);
        EXPECT_EQ(read_u16(r + ca::parent_set), row.parent_set);
        EXPECT_EQ(read_u16(r + ca::parent_joint), row.parent_joint);
        EXPECT_EQ(read_u16(r + ca::texture_a), row.texture);
    }
    write_u8(c + cr::type, 10);
    write_u8(c + cr::sub_kind, 0);
}

// The prop takes its owner's blend: its previous pose is pushed when it
// stays in the animation the owner's fresh blend starts from, and the
// blend words are copied unless the instance still blends keyed channels,
// or the model is 158.
TEST_F(Attachments, APropTakesItsOwnersBlend) {
    namespace as = game::anim_state;
    const vaddr state = read_u32(c + cr::anim_state);
    write_u16(state + as::blend_step, 77);
    write_f32(state + as::frame, 12.0f);
    plant_model(133);
    plant_model(158);
    const vaddr arm = prop(133, 300.0f), other = prop(158, 300.0f);
    const vaddr inst = read_u32(arm + ca::instance);
    // Model 133 answers owner animation 318 with prop animation 5, so an instance noting 5 stays
    // where it is and one noting 6 changes.
    write_u16(c + cr::anim_id, 318);  // prop animation 5
    // Weight 1023 is that of a blend that has just begun; at 1022 it is already under way. The
    // push needs both the fresh weight and the same animation, and each of the other two cases
    // lacks one of them.
    for (auto [noted, weight, pushed] : {std::tuple{5, 1023, true}, {5, 1022, false}, {6, 1023, false}}) {
        SCOPED_TRACE(testing::Message() << "noted " << noted << " weight " << weight);
        write_u16(inst + as::anim, static_cast<uint16_t>(0x8000 | noted));
        write_f32(inst + as::frame, 3.0f);
        // A mark that survives unless the pose is pushed. When it is, the noted animation 5 with
        // its hold bit, 0x8005, takes its place.
        write_u16(inst + as::prev_anim, 0x1234);
        write_u16(state + as::blend_weight, static_cast<uint16_t>(weight));
        call(game::func_15031FC8, arm, c);
        EXPECT_EQ(read_u16(inst + as::prev_anim), pushed ? 0x8005u : 0x1234u);
        // The time follows the owner in all three cases, whether or not the previous pose was
        // pushed.
        EXPECT_EQ(read_f32(inst + as::frame), 12.0f);
    }
    write_u16(state + as::blend_weight, 600);
    write_u16(c + cr::anim_id, 5);  // no prop animation for model 158: its own kept
    struct Copy {
        vaddr r;
        int8_t key_step;
        uint8_t key_size;
        bool copied;
    };
    // A step of 0 with a non-zero size means that keyed channels are still being blended, and the
    // owner's words must not disturb them. With either condition missing they are copied. Model
    // 158 keeps its own words even though its instance is free.
    for (const Copy& row : {Copy{arm, 0, 0, true}, Copy{arm, 0, 3, false}, Copy{arm, 1, 3, true}, Copy{other, 1, 0, false}}) {
        const vaddr i = read_u32(row.r + ca::instance);
        write_u8(i + as::prev_pose_state, static_cast<uint8_t>(row.key_step));
        write_u8(i + as::prev_frame_bytes, row.key_size);
        // Values that differ from the owner's 77 and 600, so that a copy and an untouched instance
        // can be told apart.
        write_u16(i + as::blend_step, 1);
        write_u16(i + as::blend_weight, 2);
        call(game::func_15031FC8, row.r, c);
        SCOPED_TRACE(testing::Message() << "step " << int(row.key_step) << " size " << int(row.key_size));
        EXPECT_EQ(read_u16(i + as::blend_step), row.copied ? 77u : 1u);
        EXPECT_EQ(read_u16(i + as::blend_weight), row.copied ? 600u : 2u);
    }
}

} // namespace
