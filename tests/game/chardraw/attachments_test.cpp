// Character attachments: the list, creation and its failures, the frame
// update and its matrices, drawing, side effects and the update handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "attachment_fixture.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/segment_library.h"
#include "game/player/player_state.h"
#include "support/display_list_decoder.h"

namespace {

using game::vaddr;
namespace ca = game::char_attachment;
namespace cr = game::character_record;
using game::heap::Align;

class Attachments : public test::AttachmentFixture {
protected:
    void SetUp() override {
        AttachmentFixture::SetUp();
        plant_model(20);
        c = owner(0, 7);
    }

    // Display-list commands of one attachment draw.
    std::vector<test::DlRecord> drawn(vaddr r, uint32_t view = 0) {
        const vaddr start = list_start();
        const vaddr end = U32(call(game::attachment_draw, start, r, c, view, 0u));
        return test::decode_display_list(rdram, start, end);
    }
    static std::vector<uint32_t> words_of(const std::vector<test::DlRecord>& list, uint32_t w0) {
        std::vector<uint32_t> out;
        for (const test::DlRecord& d : list) {
            if (d.w0 == w0) out.push_back(d.w1);
        }
        return out;
    }
    vaddr find(vaddr owner, uint32_t set, uint32_t n) { return U32(call(game::char_find_attachment, owner, set, n)); }
    void update(uint32_t frames = 1) {
        for (uint32_t i = 0; i < frames; i++) call(game::attachments_update);
    }
    // A routine address in the handler table at `index`.
    // Update handlers the tests plant in the handler table, where no routine lies.
    static constexpr game::vaddr planted_handler = 0x80500000;
    void handler(uint8_t index, game::vaddr routine) {
        write_u32(game::attachment_data::attachment_update_handlers + 4 * index, routine);
    }

    // An attachment whose model is an instance with its own AnimState.
    vaddr prop(uint8_t model, float frames) {
        const vaddr r = create(c, {.model = model});
        const vaddr inst = alloc(game::model_instance::size);
        for (uint32_t i = 0; i < game::model_instance::size; i += 4) write_u32(inst + i, 0);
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
    const vaddr second = create(c, {.model = 21, .set = 5});
    EXPECT_EQ(find(c, 5, 0), second);
    EXPECT_EQ(find(c, 5, 1), first) << "n = 1 is the older";
    EXPECT_EQ(U32(call(game::char_first_attachment, c)), second);

    const vaddr other = owner(1, 9);
    EXPECT_EQ(U32(call(game::attachment_find_in_set, 5u, other)), second) << "nobody's own: the newest of anyone";
    write_u8(c + cr::id, 0);
    EXPECT_EQ(find(c, 5, 0), 0u) << "id 0 has no attachments";
}

TEST_F(Attachments, RemovalByPositionOrWholeSet) {
    plant_model(21);
    plant_model(22);
    const vaddr oldest = create(c, {.model = 20});
    const vaddr middle = create(c, {.model = 21});
    const vaddr newest = create(c, {.model = 22});
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 1u), 1u);
    EXPECT_EQ(listed(), (std::vector<vaddr>{newest, oldest})) << "n = 1 of three removes the second newest";
    EXPECT_EQ(read_u32(oldest + ca::prev), newest) << "the links are joined around it";
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 7u), 0u);
    EXPECT_EQ(call(game::char_remove_attachment_nth, c, 5u, 255u), 1u);
    EXPECT_TRUE(listed().empty());
    (void)middle;
}

TEST_F(Attachments, DuplicatesNeedTheirFlag) {
    EXPECT_NE(create(c, {}), 0u);
    EXPECT_EQ(create(c, {}), 0u) << "same owner, set and model";
    EXPECT_NE(create(c, {.flags = game::attachment_flags::duplicates}), 0u);
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(Attachments, CreationFillsTheRecordFromItsDescriptor) {
    const vaddr r = create(c, {.joint = 3, .flags = 0x04, .byte4 = 9, .lifetime = 0, .set = 6, .handler = 2,
                               .filter = {12, 0, 0}, .parent_set = 4, .parent_joint = 2});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u8(r + ca::owner_id), 7u);
    EXPECT_EQ(read_u8(r + ca::alpha), 255u);
    EXPECT_EQ(read_u16(r + ca::lifetime), 0xFFFFu) << "lifetime 0 never expires";
    EXPECT_EQ(read_u16(r + ca::anim_filter[0]), 12u);
    EXPECT_EQ(read_u8(r + ca::list_count), 2u);
    EXPECT_NE(read_u32(r + ca::matrix_buffer), 0u) << "flag bit 2";
    EXPECT_EQ(read_u32(r + ca::vertices[0]), read_u32(r + ca::vertices[1])) << "shared vertex data";
    EXPECT_EQ(read_u8(r + ca::own_vertices), 0u);
    EXPECT_EQ(read_f32(r + ca::scale), 1.0f);
}

// Every allocation of a creation can fail: nothing stays linked, nothing
// stays allocated, and a model already taken is given back.
TEST_F(Attachments, AHeapFailureAtAnyStepLeavesNothing) {
    write_u8(c + cr::draw_flags, 8);  // lit by the level: private vertex copies
    const std::vector<Need> needs = {{92, Align::mode0}, {128, Align::mode2}, {64, Align::mode2}, {64, Align::mode2}};
    const char* const steps[] = {"record", "matrix buffer", "first vertex copy", "second vertex copy"};
    for (size_t served = 0; served < needs.size(); served++) {
        SCOPED_TRACE(steps[served]);
        SetUp();
        write_u8(c + cr::draw_flags, 8);
        starve(needs, served);
        const auto before = ledger();
        released.clear();
        EXPECT_EQ(create(c, {.flags = 0x04}), 0u);
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(ledger(), before);
        EXPECT_EQ(released.size(), served >= 2 ? 1u : 0u) << "the model is given back once it was taken";
    }
    SetUp();
    write_u8(game::model_cache::model_asset_refcounts + 20, 255);  // the model refuses another user
    starve(needs, 2);
    const auto before = ledger();
    EXPECT_EQ(create(c, {.flags = 0x04}), 0u);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(ledger(), before);
}

TEST_F(Attachments, PrivateCopiesAndNormalRemovalKeepBuffersForTheDrawnFrames) {
    write_u8(c + cr::draw_flags, 8);
    const vaddr r = create(c, {.flags = 0x04});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u8(r + ca::own_vertices), 1u);
    const vaddr a = read_u32(r + ca::vertices[0]), b = read_u32(r + ca::vertices[1]), m = read_u32(r + ca::matrix_buffer);
    EXPECT_NE(a, b);
    EXPECT_EQ(read_u8(b + 5), 5u) << "a copy of the model's vertex data";
    EXPECT_EQ(call(game::char_remove_attachments, c, 5u), 1u);
    EXPECT_TRUE(listed().empty());
    auto tags = ledger();
    for (vaddr block : {a, b, m}) {
        EXPECT_EQ(tags[block], 4u) << "handed back to the heap's sweep, not freed";
    }
    EXPECT_EQ(tags.count(r), 0u) << "the record itself goes at once";
    EXPECT_EQ(released, std::vector<uint32_t>{20});
}

TEST_F(Attachments, SwappingOwnersTwiceRestoresThem) {
    const vaddr other = owner(1, 9);
    const vaddr mine = create(c, {});
    const vaddr theirs = create(other, {});
    call(game::attachments_swap_owner, 7u, 9u);
    EXPECT_EQ(read_u8(mine + ca::owner_id), 9u);
    EXPECT_EQ(read_u8(theirs + ca::owner_id), 7u);
    call(game::attachments_swap_owner, 7u, 9u);
    EXPECT_EQ(read_u8(mine + ca::owner_id), 7u);
    EXPECT_EQ(read_u8(theirs + ca::owner_id), 9u);
}

TEST_F(Attachments, ChildrenUpdateAfterTheirParents) {
    std::vector<vaddr> order;
    neighbours.fake(planted_handler, [&](uint8_t*, recomp_context* x) {
        order.push_back(U32(x->r4));
        x->r2 = 0;
    });
    handler(1, planted_handler);
    plant_model(21);
    const vaddr parent = create(c, {.model = 20, .flags = 0x04, .set = 4, .handler = 1});
    const vaddr child = create(c, {.model = 21, .flags = 0x04, .set = 6, .handler = 1, .parent_set = 4});
    ASSERT_EQ(listed().front(), child) << "the child stands first";
    game::FloatMatrix joint = identity();
    joint.at(3, 0) = 40.0f;
    joint.at(3, 2) = -25.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    EXPECT_EQ(order, (std::vector<vaddr>{parent, child}));
    EXPECT_EQ(read_u8(child + ca::updated), 1u);
    // The child stands on its parent's frame (kept in fixed point), not on
    // the parent's joint.
    const uint32_t at = 64 * (read_u8(game::frame_parity) & 1);
    const game::FloatMatrix on_parent = read_fixed(read_u32(child + ca::matrix_buffer) + at);
    EXPECT_NEAR(on_parent.at(3, 0), 40.0f, 1e-3);
    EXPECT_NEAR(on_parent.at(3, 2), -25.0f, 1e-3);

    call(game::char_remove_attachments, c, 4u);
    update();
    EXPECT_TRUE(listed().empty()) << "a child without its parent goes";
}

TEST_F(Attachments, LifetimesFiltersAndHandlersEndRecords) {
    write_u32(game::character_frame::frame_ticks, 3);
    const vaddr timed = create(c, {.lifetime = 5});
    update();
    EXPECT_EQ(read_u16(timed + ca::lifetime), 2u);
    update();
    EXPECT_EQ(read_u16(timed + ca::lifetime), 0u);
    ASSERT_EQ(listed().size(), 1u) << "still there at 0";
    update();
    EXPECT_TRUE(listed().empty());

    write_u16(c + cr::anim_id, 12);
    const vaddr only12 = create(c, {.model = 20, .filter = {12, 0, 0}});
    plant_model(21);
    const vaddr second_entry = create(c, {.model = 21, .filter = {0, 12, 0}});
    update();
    EXPECT_EQ(listed().size(), 2u);
    write_u16(c + cr::anim_id, 13);
    update();
    EXPECT_EQ(listed(), std::vector<vaddr>{second_entry}) << "a first entry of 0 filters nothing";
    (void)only12;

    neighbours.fake(planted_handler + 0x10, [](uint8_t*, recomp_context* x) { x->r2 = 1; });
    handler(3, planted_handler + 0x10);
    write_u8(second_entry + ca::handler, 3);
    update();
    EXPECT_TRUE(listed().empty()) << "a handler's non-zero result removes it";

    create(c, {});
    write_u32(c + cr::class_word, 0);
    update();
    EXPECT_TRUE(listed().empty()) << "an owner that is gone";
}

TEST_F(Attachments, SpinTurnsAboutTheJointsThirdAxis) {
    const vaddr r = create(c, {.matrix_mode = 4});
    write_s16(r + ca::spin, 16384);
    write_f32(r + ca::scale, 2.0f);
    game::FloatMatrix joint = identity();
    joint.at(0, 0) = 3.0f;  // a scaled joint: mode 4 drops the scale
    joint.at(3, 0) = 10.0f;
    joint.at(3, 1) = 20.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    const game::FloatMatrix f = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
    const float expected[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 10, 20, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(f.m[i], expected[i], 1e-3) << "element " << i;
}

TEST_F(Attachments, OffsetsKeepAnAttachmentAtItsPlaceOnTheJoint) {
    const vaddr r = create(c, {});
    call(game::char_attachment_set_offset, r, game::float_bits(5.0f), game::float_bits(0.0f), game::float_bits(0.0f),
         game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(0.0f));
    ASSERT_NE(read_u32(r + ca::offset), 0u);
    ASSERT_NE(read_u32(r + ca::matrix_buffer), 0u) << "an offset needs a matrix buffer";
    game::FloatMatrix joint = identity();
    joint.at(3, 2) = 100.0f;
    write_matrix(read_u32(c + cr::joints), joint);
    update();
    const game::FloatMatrix f = read_fixed(read_u32(r + ca::matrix_buffer) + 64 * (read_u8(game::frame_parity) & 1));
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
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 2.0f, 1e-2) << "axis " << row;
    }
    EXPECT_NEAR(std::fabs(turned.at(0, 0)), 0.0f, 1e-2) << "a quarter turn moves the first axis off itself";
}

TEST_F(Attachments, AttachingAtAJointKeepsThePlaceRelativeToIt) {
    enter(game::fn::char_attachment_create.address, game::char_attachment_create);
    // Attach set 3: one static model-20 descriptor on joint 0.
    const vaddr descriptor = data(16);
    write_u8(descriptor + 0, 20);
    write_u8(descriptor + 3, 1);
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
    write_matrix(joints + 128, joint);
    const vaddr attacher = owner(1, 9);
    write_f32(attacher + cr::pos[0], 15.0f);
    write_f32(attacher + cr::pos[1], 20.0f);
    write_f32(attacher + cr::pos[2], 30.0f);
    // Its own turn about each axis apart: the object keeps it in the world,
    // scaled by the attacher's first scale.
    write_f32(attacher + cr::scale_x, 1.5f);
    write_f32(attacher + cr::scale_y, 0.5f);
    write_f32(attacher + cr::pitch, 20.0f);
    write_f32(attacher + cr::facing, 35.0f);
    write_f32(attacher + cr::lean_angle, 10.0f);
    const vaddr turn = data(64);
    call(game::mtx_rotate_scale, turn, game::float_bits(20.0f), game::float_bits(35.0f), game::float_bits(10.0f),
         game::float_bits(1.0f), game::float_bits(1.0f), game::float_bits(1.0f));
    const game::FloatMatrix own = game::read_float_matrix(rdram, turn);
    struct Row {
        uint32_t zero;
        float x;
    };
    for (const Row row : {Row{0, 15.0f}, Row{1, 10.0f}}) {
        SCOPED_TRACE(row.zero);
        // The target's matrices are in the fixed form by the time game
        // logic runs.
        write_matrix(joints + 128, joint);
        call(game::util_mtx_float_to_fixed, joints + 128, joints + 128);
        const vaddr r = U32(call(game::char_attach_to_joint, attacher, c, 3u, 2u, 0u, row.zero));
        ASSERT_NE(r, 0u);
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
        call(game::char_remove_attachments, c, 3u);
    }
}

TEST_F(Attachments, DrawnAlphaAndPass) {
    const vaddr r = create(c, {});
    update();
    write_u8(r + ca::alpha, 128);
    // The level's colours of view 0, each channel its own.
    for (uint32_t i = 0; i < 3; i++) {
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
        write_u8(c + cr::view_alpha[0], row.owner_alpha);
        for (uint32_t pass = 0; pass < 2; pass++) {
            const vaddr start = list_start();
            const vaddr end = U32(call(game::attachments_draw_pass, start, 0u, pass));
            const auto list = test::decode_display_list(rdram, start, end);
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

TEST_F(Attachments, HiddenListsAndTheOverflowGuard) {
    plant_model(21, 4);
    const vaddr r = create(c, {.model = 21});
    update();
    write_u8(r + ca::hidden_lists, 0x05);
    const vaddr lists = read_u32(r + ca::lists);
    EXPECT_EQ(words_of(drawn(r), 0xDE000000), (std::vector<uint32_t>{read_u32(lists + 4), read_u32(lists + 12)}));

    write_u8(r + ca::updated, 0);
    EXPECT_TRUE(drawn(r).empty()) << "not drawn before its first update";
    write_u8(r + ca::updated, 1);

    const uint32_t used = U32(drawn(r).size());
    const vaddr start = list_start() + 8 * 40;
    write_u32(game::frame_data::dl_command_limit, 40 + used - 1);
    EXPECT_EQ(U32(call(game::attachment_draw, start, r, c, 0u, 0u)), start) << "an attachment that does not fit is dropped";
    write_u32(game::frame_data::dl_command_limit, 40 + used);
    EXPECT_EQ(U32(call(game::attachment_draw, start, r, c, 0u, 0u)), start + 8 * used);
}

TEST_F(Attachments, HiddenJointModelsCollapseTheirJointsWhileTheyLive) {
    plant_model(144);
    plant_type(10, 8);
    const vaddr r = create(c, {.model = 144});
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u32(c + cr::zone_off_mask), 0x70u);
    call(game::chars_secondary_pass);
    const vaddr m = read_u32(c + cr::joints);
    for (uint32_t j = 0; j < 8; j++) {
        EXPECT_EQ(read_f32(m + 64 * j), (j >= 4 && j <= 6) ? 0.0f : 1.0f) << "joint " << j;
        EXPECT_EQ(read_f32(m + 64 * j + 60), 1.0f) << "the fourth column stays";
    }
    call(game::char_remove_attachments, c, 5u);
    EXPECT_EQ(read_u32(c + cr::zone_off_mask), 0u);

    write_u8(game::game_paused, 1);
    write_u32(c + cr::zone_off_mask, 1);
    write_matrix(m, identity());
    call(game::chars_secondary_pass);
    EXPECT_EQ(read_f32(m), 1.0f) << "nothing while paused";
}

TEST_F(Attachments, OnlyTheFirst32JointsCanCollapse) {
    plant_type(10, 40);
    const vaddr big = owner(1, 9, 40);
    write_u32(big + cr::zone_off_mask, 0xFFFFFFFF);
    call(game::char_joints_collapse_hidden, big);
    const vaddr m = read_u32(big + cr::joints);
    EXPECT_EQ(read_f32(m + 64 * 31), 0.0f);
    for (uint32_t j = 32; j < 40; j++) EXPECT_EQ(read_f32(m + 64 * j), 1.0f) << "joint " << j;
}

TEST_F(Attachments, StopEffectsOfModelsAndSets) {
    std::vector<std::string> sent;
    for (auto [address, name] : {std::pair{game::fn::broadcast_message4_code26.address, "code26"}, {game::fn::broadcast_event_code60.address, "code60"},
                                 {game::fn::broadcast_event_code61.address, "code61"}}) {
        neighbours.fake(address, [&sent, name](uint8_t*, recomp_context*) { sent.push_back(name); });
    }
    create(c, {.set = 137});
    call(game::char_remove_attachments, c, 137u);
    EXPECT_EQ(sent, (std::vector<std::string>{"code26", "code60"})) << "the set's broadcasts with no model effect";
    sent.clear();
    plant_model(29);
    neighbours.fake(game::fn::joint_handler_create);
    create(c, {.model = 29});
    call(game::char_remove_all_attachments, c);
    EXPECT_EQ(sent, std::vector<std::string>{"code61"});
}

TEST_F(Attachments, TextureAndWaterHandlers) {
    const vaddr r = create(c, {});
    for (uint32_t i = 0; i < 3; i++) write_u32(0x800902BC + 4 * i, 100 + i);
    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 12; frame++) {
        call(game::attach_handler_texture_cycle, r, c);
        shown.push_back(read_u16(r + ca::texture_a) - 100);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0}));

    write_f32(0x80097B68, -30000.0f);
    write_f32(c + cr::water_y, 0.0f);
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
    const Row rows[] = {
        {"model 17 in a listed animation", game::attach_handler_anim_whitelist, 17, 0, 313, 0, 0, 0, 0, 0},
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
    write_f32(c + cr::floor_y, 0.0f);
    write_f32(c + cr::water_y, -100.0f);
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 1u) << "made on dry ground: gone at once";
    write_u8(c + cr::water, 1);
    EXPECT_EQ(U32(call(game::attach_handler_dry_timer, r, c)), 0u);
    EXPECT_EQ(static_cast<int32_t>(read_u32(r + ca::handler_word)), 30);
    write_u8(c + cr::water, 0);
    uint32_t kept = 0;
    while (U32(call(game::attach_handler_dry_timer, r, c)) == 0 && kept < 20) kept++;
    EXPECT_EQ(kept, 9u) << "30 ticks at 3 a frame";

    // Spin: models 39 and 53 turn 2730 per tick on a single-matrix owner.
    struct Spin {
        uint8_t model, life;
        uint8_t joint_after;
        uint16_t spin_after;
    };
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
    write_u32(r + ca::handler_word, 0);
    write_u32(r + ca::handler_word2, 0);
    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 8; frame++) {
        call(game::attach_handler_texture_blink, r, c);
        shown.push_back(read_u16(r + ca::texture_a) - 700);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 0, 0, 1, 1, 1, 1, 0}));

    // Play once: an instance holding at its end removes the record at the
    // last frame.
    write_u8(r + ca::model, 99);  // not a second copy of model 20 in the set
    const vaddr once = prop(20, 30.0f);
    ASSERT_NE(once, 0u);
    const vaddr inst = read_u32(once + ca::instance);
    write_u16(inst + game::anim_state::anim, 0x8000);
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
    write_f32(c + cr::pos[0], 10.7f);
    write_f32(c + cr::pos[1], 20.2f);
    write_f32(c + cr::pos[2], -30.9f);
    neighbours.fake(game::fn::sound_play_at_position, 0x55u);
    neighbours.fake_all(game::fn::sound_stop_positional_by_owner, game::fn::sound_play_for_object, game::fn::sound_stop);
    auto started = [&] { return neighbours.calls_to(game::fn::sound_play_at_position); };

    // The loop: started once (its handle marked with bit 31), stopped while
    // frozen, started again after.
    call(game::attach_handler_loop_sound, r, c);
    call(game::attach_handler_loop_sound, r, c);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(started()[0].words({"id", "x", "y", "z", "volume", "far", "near", "callback", "data1", "data2"}),
              (std::vector<uint32_t>{1096, 10, 20, static_cast<uint32_t>(-30), 32000, 1000, 500,
                                     game::fn::attach_sound_callback.address, r, c}));
    EXPECT_EQ(read_u32(r + ca::handler_word2), 0x80000055u);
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
    EXPECT_EQ(read_u32(late + ca::handler_word), 1299u);
    EXPECT_EQ(read_u32(late + ca::handler_word2), 0x55u);

    // The callback: the slot's position follows the owner; a silent other
    // model ends, model 55 keeps its slot and clears the copied id.
    const vaddr slot = data(0x28), volume = data(4), id_copy = data(4);
    write_u32(slot + 0x18, late);
    write_u32(slot + 0x1C, c);
    write_u32(volume, 0);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(slot + 6)), -30);
    write_u8(late + ca::model, 55);
    write_u16(slot + 0x24, 9);
    write_u16(id_copy, 77);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), 9u);
    EXPECT_EQ(read_u16(slot + 0x24), 0u);
    EXPECT_EQ(read_u16(id_copy), 0u);
    // Audible, another model: a player's charge below 120 turns 1299 into 929.
    const vaddr p = data(game::player_state::size);
    write_u32(c + cr::player_state, p);
    write_u8(late + ca::model, 21);
    write_u32(volume, 1000);
    write_u16(p + game::player_state::carry_timer, 119);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u);
    EXPECT_EQ(read_u32(late + ca::handler_word), 929u);
    EXPECT_EQ(started().back().u32("id"), 929u);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 0u) << "only from 1299";
    write_u32(slot + 0x1C, 0);
    EXPECT_EQ(U32(call(game::attach_sound_callback, slot, 0u, volume, 0u, 0u, 0u, id_copy)), 1u) << "no owner: ends";
    write_u32(c + cr::player_state, 0);
}

TEST_F(Attachments, TheScrollStepWrapsItsTile) {
    const vaddr list = data(8 * 6);
    for (uint32_t i = 0; i < 4; i++) write_u32(list + 8 * i, 0xF2000000);
    write_u32(list + 8 * 3, 0xF2000000 | 50u << 12 | 7);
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
    EXPECT_EQ(read_u32(list + 24), 0xF2000000u | 206u << 12 | 7);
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
    write_u16(c + cr::anim_id, 95);
    EXPECT_EQ(call(game::func_15031FC8, cap, c), 0u);
    write_u16(c + cr::anim_id, 97);
    EXPECT_EQ(call(game::func_15031FC8, cap, c), 1u) << "model 131 lives only in its animations";
}

} // namespace
