// The character draw pass: the matrix store, preparation order, culling,
// level of detail, the passes' choice of characters and the headless frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "attachment_fixture.h"
#include "draw_fixture.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_life.h"
#include "game/characters/visibility.h"
#include "game/chardraw/decompose.h"
#include "game/chardraw/model_parts.h"
#include "game/chardraw/reflections.h"
#include "game/chardraw/region_checks.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/gfx/shadows.h"
#include "game/gfx/skeletal_pose.h"
#include "game/host_hooks.h"
#include "game/hud/sprites.h"
#include "game/kernel/scheduler.h"
#include "game/modes/game_modes.h"
#include "game/modes/object_lists.h"
#include "game/player/player_state.h"
#include "support/display_list_decoder.h"
#include "support/library_copies.h"
#include "support/matrix_constants.h"
#include "support/sprites.h"

namespace draw_pass_test {

using game::vaddr;
namespace cr = game::character_record;
using namespace game::pose_data;

// Plants character types and records in emulated memory, runs the game's own routines for posing,
// culling, level of detail and list writing, and checks the records, the recorded neighbour calls
// and the display-list commands they leave. The usual path is plant_type for the model tables,
// drawable for a slot, chars_prepare_all or one routine of it, then a draw into the current
// frame's list. A draw reads the joint pointers that preparation stored, so preparation has to
// come first. Both use the matrix store that char_draw_buffers_swap restarts, so tests with
// several rows swap again when the counts matter. A draw without a given cursor starts at the head
// of the list and writes over the previous one.
class CharacterDrawing : public test::DrawFixture {
protected:
    // Commands one call of chars_draw_all writes.
    uint32_t drawn_commands(uint32_t mode, uint32_t view = 0) { return commands(list_start(), draw(mode, view)); }
    // A pass that draws nobody still writes these two commands, so tests compare against this
    // number and not against 0. Anything above it belongs to characters.
    static constexpr uint32_t empty_pass = 2;  // the set-up and restore calls
};

// The store holds 100 matrices and the limit is inclusive. 40 joints after 60 used make exactly
// 100 and fit, while 41 would make 101 and are refused. In life state 5 the same 40-joint type
// takes one matrix, so it still fits after 99 and is refused after 100.
TEST_F(CharacterDrawing, APoseTakesMatricesOnlyWhenTheyFit) {
    plant_type(10, 40);
    plant_type(11, 41);
    // The start of this frame's half of the store, chosen by the swap in SetUp. Every expected
    // address below is this base plus 64 bytes per matrix already used.
    const vaddr base = read_u32(char_matrix_base);
    struct Row {
        uint8_t type, life;
        uint32_t used;
        bool posed;
    };
    const Row rows[] = {{10, 0, 60, true}, {11, 0, 60, false}, {10, 5, 99, true}, {10, 5, 100, false}};
    test::watch_library_copies(neighbours);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << int(r.type) << " life " << int(r.life) << " used " << r.used);
        const vaddr c = drawable(3, r.type);
        write_u8(c + cr::sub_kind, r.life);
        // The cursor is an address and the count is a number of matrices, and they have to be
        // planted together. Here they pretend that earlier characters of the frame took r.used
        // matrices.
        write_u32(char_matrix_cursor, base + 64 * r.used);
        write_u16(char_matrix_count, static_cast<uint16_t>(r.used));
        neighbours.clear_calls();
        // The second argument asks for the single-matrix form, which the preparation passes for
        // life state 5 and leaves at 0 otherwise.
        call(game::char_pose_build, 3u, r.life == 5 ? 1u : 0u);
        if (r.life == 5) {
            // The single matrix is the root, copied in by memcpy.
            const auto copies = neighbours.calls_to(game::fn::memcpy);
            // The count is asserted before copies[0] is read, and a refused row must not have
            // copied anything, since a full store has no room even for the root.
            ASSERT_EQ(copies.size(), r.posed ? 1u : 0u);
            if (r.posed) EXPECT_EQ(copies[0].words({"destination", "length"}), (std::vector<uint32_t>{base + 64 * r.used, 64}));
        }
        // A refusal is all or nothing: the joint pointer is 0, and neither the count nor the
        // cursor moves, so a smaller character later in the frame could still use the room. Both
        // accepted rows end at exactly 100.
        EXPECT_EQ(read_u32(c + cr::joints), r.posed ? base + 64 * r.used : 0u);
        EXPECT_EQ(read_u16(char_matrix_count), r.posed ? 100u : r.used);
        EXPECT_EQ(read_u32(char_matrix_cursor), base + 64 * (r.posed ? 100u : r.used));
    }
    // Without matrices nothing is drawn.
    EXPECT_EQ(drawn_commands(1), empty_pass);
}

// A scale of exactly 0 takes the game's default, with its base; a
// character whose model cannot be loaded, or whose animation block cannot
// be made, gets no matrices.
TEST_F(CharacterDrawing, DefaultScalesAndPosesThatCannotBeMade) {
    plant_type(12, 3);
    write_f32(game::pose_data::default_scale_x, 1.25f);
    write_f32(game::pose_data::default_scale_y, 0.75f);
    const vaddr c = drawable(3, 12);
    write_f32(c + cr::scale_x, 0.0f);
    // A negative scale separates a test for exactly 0 from a test for 0 or less: -2 has to survive
    // the first pose, and the y default arrives only after the field is written as 0.
    write_f32(c + cr::scale_y, -2.0f);
    call(game::char_pose_build, 3u, 0u);
    EXPECT_EQ(read_f32(c + cr::scale_x), 1.25f);
    EXPECT_EQ(read_f32(c + cr::base_scale_x), 1.25f);
    EXPECT_EQ(read_f32(c + cr::scale_y), -2.0f) << "a negative scale stays";
    write_f32(c + cr::scale_y, 0.0f);
    call(game::char_pose_build, 3u, 0u);
    EXPECT_EQ(read_f32(c + cr::scale_y), 0.75f);
    EXPECT_EQ(read_f32(c + cr::base_scale_y), 0.75f);

    // Type 13 has no model: its load fails, or succeeds without one.
    for (uint32_t result : {1u, 0u}) {
        SCOPED_TRACE(result);
        // Result 1 stands for a failed load. Result 0 reports success while type 13 still has no
        // model table entry, so the caller has to look at the table again and not rely on the
        // result alone.
        neighbours.fake(game::fn::char_type_load_model, result);
        const vaddr m = drawable(4, 13);
        // A stale, non-zero joint pointer is planted so that the 0 expected below proves the
        // routine cleared it. A pointer left over from an earlier frame would otherwise be drawn
        // from.
        write_u32(m + cr::joints, 0x80123450);
        call(game::char_pose_joints, data(64), 4u);
        EXPECT_EQ(read_u32(m + cr::joints), 0u);
        const auto loads = neighbours.calls_to(game::fn::char_type_load_model);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].words({"type", "load_textures"}), (std::vector<uint32_t>{13, 1}));
        // Calls pile up until cleared, and the assertion above wants exactly one load per result.
        neighbours.clear_calls();
    }

    // No animation block: one is made first; when that fails, or a
    // jointed type still has none, there is no pose.
    neighbours.clear_calls();
    // The block that drawable made is kept aside so that the fake can put it back in the record as
    // if it had just been allocated.
    const vaddr state = read_u32(c + cr::anim_state);
    for (uint32_t result : {1u, 0u}) {
        SCOPED_TRACE(testing::Message() << "init result " << result);
        // A failed start may still leave a block; a good one here makes none.
        neighbours.fake(game::fn::char_anim_state_init, [&, result](uint8_t*, recomp_context* x) {
            // The two results cover opposite halves. With 1 the block is there but the start
            // reports failure; with 0 the start reports success but leaves the pointer null.
            // Neither may reach the pose, because this type has three joints to read from the
            // block.
            if (result != 0) write_u32(c + cr::anim_state, state);
            x->r2 = result;
        });
        write_u32(c + cr::anim_state, 0);
        call(game::char_pose_joints, data(64), 3u);
        EXPECT_EQ(neighbours.count(game::fn::skel_pose_matrices), 0u);
        const auto init = neighbours.calls_to(game::fn::char_anim_state_init);
        ASSERT_EQ(init.size(), 1u);
        EXPECT_EQ(init[0].address("character"), c);
        // The character is started on animation 0 with option 0, and the next check adds the
        // normal rate of 1. Those are the values a character gets when the pose is the first to
        // need its block.
        EXPECT_EQ(init[0].words({"anim", "option"}), (std::vector<uint32_t>{0, 0}));
        EXPECT_EQ(init[0].f32("rate"), 1.0f);
        neighbours.clear_calls();
    }
}

// The root of a character of its own: its pitch, facing and lean turn it
// (about x, then z, then y), its scales stretch the rows (x, y, x), and it
// stands at its position raised by its scaled height and, while no animation
// data is loaded, its drawing offset. The pose is handed that root, the
// character's own animation block and its type's skeleton.
TEST_F(CharacterDrawing, ThePoseIsHandedTheRootTheStateAndTheSkeleton) {
    namespace as = game::anim_state;
    test::plant_matrix_constants(rdram);
    struct Case {
        float pitch, facing, lean, sx, sy;
        uint32_t data_key;
        float y;  // the root's height
        int16_t height;
    };
    // pos y 200, type height 40, drawing offset 7.
    const Case cases[] = {{30.0f, 50.0f, -20.0f, 2.0f, 0.5f, 0, 200 + 20 + 7, 3},
                          {-70.0f, 135.0f, 15.0f, 0.75f, 1.5f, 0x80300000, 200 + 60, 10}};
    // Three joints are enough here; what matters is that the pose receives this type's own
    // skeleton table and joint count.
    plant_type(12, 3);
    const vaddr skeleton = read_u32(game::type_assets::char_type_skeletons + 4 * 12);
    // Each skeleton word carries its own offset, so the word at +4 must read 0x5E000004. That
    // shows the contents are reachable through the address handed over, beyond the address being
    // equal.
    for (uint32_t i = 0; i < 16 * 3; i += 4) write_u32(skeleton + i, 0x5E000000 + i);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pitch);
        const vaddr c = drawable(3, 12);
        const vaddr state = read_u32(c + cr::anim_state);
        // A data key of 0 means that no animation data is loaded, and then the drawing offset
        // counts in the root's height: 200 + 40 x 0.5 + 7 = 227. With a key set the 7 drops out:
        // 200 + 40 x 1.5 = 260.
        write_u32(state + as::data_key, k.data_key);
        // A recognisable bit pattern, not a sensible rate. It is read back as a word inside the
        // fake to show that the state handed over is this character's block.
        write_u32(state + as::rate, 0x57A7E000);
        write_f32(c + cr::pitch, k.pitch);
        write_f32(c + cr::facing, k.facing);
        write_f32(c + cr::lean_angle, k.lean);
        write_f32(c + cr::scale_x, k.sx);
        write_f32(c + cr::scale_y, k.sy);
        write_f32(c + cr::pos, 100.0f);
        write_f32(c + cr::pos + 4, 200.0f);
        write_f32(c + cr::pos + 8, 300.0f);
        write_f32(c + cr::type_height, 40.0f);
        // The pose's own height argument is expected as 3 and 10, which is what 7 x 0.5 = 3.5 and
        // 7 x 1.5 = 10.5 give once the fraction is dropped. It does not depend on the data key,
        // unlike the root's y.
        write_u16(c + cr::draw_offset, 7);
        std::array<float, 16> root{};
        uint32_t state_word = 0, skeleton_word = 0;
        // This replaces the fixture's pose for the test. The root is copied while the call is
        // running, so the checks see what the pose was handed and not what that memory holds
        // afterwards. It writes no matrices and leaves the cursor alone.
        neighbours.fake(game::fn::skel_pose_matrices, [&](uint8_t*, recomp_context*) {
            const test::DeclaredCall pose = neighbours.last(game::fn::skel_pose_matrices);
            for (uint32_t i = 0; i < 16; i++) root[i] = read_f32(pose.address("root") + 4 * i);
            EXPECT_EQ(pose.address("state"), state);
            EXPECT_EQ(pose.address("skeleton"), skeleton);
            state_word = read_u32(pose.address("state") + as::rate);
            skeleton_word = read_u32(pose.address("skeleton") + 4);
            EXPECT_EQ(pose.u32("count"), 3u);
            EXPECT_EQ(static_cast<int16_t>(pose.u32("height")), k.height);
        });
        call(game::char_pose_build, 3u, 0u);
        ASSERT_EQ(neighbours.count(game::fn::skel_pose_matrices), 1u);
        // Cleared inside the loop so that the next case again expects one pose call.
        neighbours.clear_calls();
        EXPECT_EQ(state_word, 0x57A7E000u);
        EXPECT_EQ(skeleton_word, 0x5E000004u);

        const double d = std::numbers::pi / 180;
        const double ca = std::cos(k.pitch * d), sa = std::sin(k.pitch * d), cb = std::cos(k.facing * d),
                     sb = std::sin(k.facing * d), cc = std::cos(k.lean * d), sc = std::sin(k.lean * d);
        // The product of the turns about x (a, pitch), z (c, lean) and y (b, facing) for row
        // vectors, written out in double precision. Row 0 has no a in it because a turn about x
        // leaves the x axis where it is. Another order of turns would move the products of sines
        // to other elements.
        const double rows[3][3] = {{cc * cb, sc, -cc * sb},
                                   {sa * sb - ca * sc * cb, ca * cc, ca * sc * sb + sa * cb},
                                   {sa * sc * cb + ca * sb, -sa * cc, ca * cb - sa * sc * sb}};
        // The scale belongs to a whole row, and the third row takes the x scale again, since a
        // character has no z scale here.
        const double scales[3] = {k.sx, k.sy, k.sx};
        for (int r = 0; r < 3; r++) {
            for (int col = 0; col < 3; col++) EXPECT_NEAR(root[4 * r + col], rows[r][col] * scales[r], 2e-4) << r << col;
            EXPECT_EQ(root[4 * r + 3], 0.0f) << r;
        }
        // Compared exactly, without the tolerance of the rotation: the position is not passed
        // through any turn or scale, and only the height has terms added to it.
        EXPECT_EQ((std::array<float, 4>{root[12], root[13], root[14], root[15]}), (std::array<float, 4>{100.0f, k.y, 300.0f, 1.0f}));
    }
}

// Who is posed although unseen, and who is left unposed.
TEST_F(CharacterDrawing, UnseenCharactersArePosedOnlyWhenTheyMustBe) {
    plant_type(10, 3);
    const vaddr player_state = data(game::player_state::size);
    // The state counts as first person while aim is requested, so hanging this block on a
    // character is enough to put it in first person.
    write_u8(player_state + game::player_state::aim_requested, 1);
    struct Row {
        const char* what;
        uint8_t alpha_view_0, alpha_view_1, hidden, draw_flags;
        bool ridden, first_person, posed;
    };
    // The first three rows go by visibility alone. The last three have alpha 0 and all four hide
    // bits set, so the one remaining field of each row has to force the pose. Such characters are
    // needed though unseen, for instance because another stands on their joints.
    const Row rows[] = {
        {"seen in view 0", 255, 0, 0, 0, false, false, true},
        {"seen only in a view past the last one drawn", 0, 255, 0, 0, false, false, false},
        {"hidden in every view", 255, 255, 0x0F, 0, false, false, false},
        {"always posed", 0, 0, 0x0F, 0x20, false, false, true},
        {"stood on", 0, 0, 0x0F, 0, true, false, true},
        {"in first person", 0, 0, 0x0F, 0, false, true, true},
    };
    // View 0 is the last view drawn, so the alpha of 255 that the second row gives to view 1 must
    // not count as being seen.
    write_u32(game::current_viewport, 0);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts with an empty store, so a pose that is refused can only be refused for
        // visibility and not for lack of room.
        call(game::char_draw_buffers_swap);
        const vaddr c = drawable(3, 10);
        write_u8(c + cr::view_alpha[0], r.alpha_view_0);
        write_u8(c + cr::view_alpha[1], r.alpha_view_1);
        write_u8(c + cr::idle_bits, r.hidden);
        write_u8(c + cr::draw_flags, r.draw_flags);
        // The mask has one bit per slot, and the character sits in slot 3.
        write_u32(char_ridden_mask, r.ridden ? 1u << 3 : 0u);
        write_u32(c + cr::player_state, r.first_person ? player_state : 0u);
        call(game::char_pose_build, 3u, 0u);
        EXPECT_EQ(read_u32(c + cr::joints) != 0, r.posed);
    }
    write_u32(char_ridden_mask, 0);
}

// An owned character hangs on its owner's joint: the joint's rows scaled by
// its own scales (x, y, x), first made unit length with misc bit 0x04; with
// bit 0x10 it keeps its own turn and only takes the joint's place.
TEST_F(CharacterDrawing, AnOwnedCharactersRootHangsOnItsOwnersJoint) {
    test::plant_matrix_constants(rdram);
    plant_type(10, 3);
    const vaddr owner = drawable(4, 10);
    const vaddr joints = data(64 * 2);
    // Rows of lengths 5, 3 and 2 whose columns have other lengths, so a
    // row is told from a column and from its neighbours.
    const float joint[16] = {3, 0, 4, 0, 1, 2, 2, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    // Written at +64, the second matrix of the owner's block, because the character's link_arg
    // below names joint 1. Joint 0 is left alone, so taking the wrong joint would show.
    for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 + 4 * i, joint[i]);
    std::array<float, 16> root{};
    neighbours.fake(game::fn::skel_pose_matrices, [&](uint8_t* r, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::skel_pose_matrices).address("root");
        for (uint32_t i = 0; i < 16; i++) root[i] = game::read_f32(r, at + 4 * i);
    });
    struct Row {
        const char* what;
        uint8_t misc;
        bool owner_posed;
        std::array<float, 16> root;  // none when the character is not posed
    };
    // With x scale 0.5 and y scale 2 the first joint row (3, 0, 4) becomes (1.5, 0, 2). Made unit
    // length first, it is (0.6, 0, 0.8) and then (0.3, 0, 0.4). With bit 0x10 the joint's rows are
    // ignored and the untilted character gives a plain diagonal of 0.5, 2, 0.5. The owner's offset
    // of 7 is added in that row and not in the two above.
    const Row rows[] = {
        {"the joint scaled", 0x00, true, {1.5f, 0, 2, 0, 2, 4, 4, 0, 0, 0, 1, 0, 10, 20, 30, 1}},
        {"unit rows scaled", 0x04, true,
         {0.3f, 0, 0.4f, 0, 2.0f / 3, 4.0f / 3, 4.0f / 3, 0, 0, 0, 0.5f, 0, 10, 20, 30, 1}},
        {"its own turn at the joint, raised by the owner's offset", 0x10, true,
         {0.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, 10, 20 + 7, 30, 1}},
        {"no owner matrices, no pose", 0x00, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // An owner without matrices has no joint to hang on, so the owned character is not posed
        // either. This is why owners have to be prepared first.
        write_u32(owner + cr::joints, r.owner_posed ? joints : 0u);
        write_u16(owner + cr::draw_offset, 7);  // the owner's animation has no data loaded
        const vaddr c = drawable(3, 10);
        // The owner field holds the slot plus one, so 5 means slot 4 and 0 means no owner.
        write_u8(c + cr::owner, 5);
        write_u32(c + cr::link_arg, 1);
        write_u8(c + cr::catch_flags, r.misc);
        write_f32(c + cr::scale_x, 0.5f);
        write_f32(c + cr::scale_y, 2.0f);
        // The character's own height is set far from the joint's, so a root that used its own
        // position and not the joint's would miss by hundreds.
        write_f32(c + cr::pos[1], 500.0f);
        call(game::char_pose_build, 3u, 0u);
        ASSERT_EQ(neighbours.count(game::fn::skel_pose_matrices), r.owner_posed ? 1u : 0u);
        if (!r.owner_posed) continue;
        for (uint32_t i = 0; i < 16; i++) EXPECT_NEAR(root[i], r.root[i], 1e-4) << i;
    }
}

// The root motion the pose reports: a displacement in 1/32768 over a cycle
// in 1/32 units.
TEST_F(CharacterDrawing, RootMotionAndTheRateThatFollowsSpeed) {
    namespace as = game::anim_state;
    plant_type(10, 3);
    struct Row {
        const char* what;
        int32_t cycle;
        uint8_t flags, move_flags;
        float pos;
        float delta, pos_after;
        uint8_t flags_after;
        float rate_after;
    };
    // Cycle 64 (2 units), displacement 3; speed 4, scale 2, 8 frames.
    const Row rows[] = {
        {"the change since the last pose", 64, 0x00, 0, 1.0f, 2.0f, 3.0f, 0x01, 1.0f},
        {"a cycle restart first takes one cycle off", 64, 0x04, 0, 5.0f, 0.0f, 3.0f, 0x05, 1.0f},
        {"bit 2 gives the speed instead", 64, 0x03, 0, 1.0f, 4.0f, 3.0f, 0x00, 1.0f},
        {"the rate follows the speed", 64, 0x00, 0x40, 1.0f, 2.0f, 3.0f, 0x01, 4.0f},
        {"no cycle, no root motion", 0, 0x00, 0x40, 1.0f, 9.0f, 1.0f, 0x00, 1.0f},
    };
    // The displacement of 3 x 32768 reads as 3. From position 1 that is a change of 2. With the
    // restart bit the stored 5 first loses the cycle of 2, giving 3, and the change is 0 where a
    // plain subtraction would report -2. In each of these rows the new position is stored as 3.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The store is restarted for each row so that every pose gets its matrices, which the
        // assertion on the joint pointer depends on.
        call(game::char_draw_buffers_swap);
        const vaddr c = drawable(3, 10);
        const vaddr state = read_u32(c + cr::anim_state);
        write_f32(state + as::rate, 1.0f);
        write_f32(state + as::frame_count, 8.0f);
        write_u32(root_cycle_length, static_cast<uint32_t>(r.cycle));
        write_u32(root_displacement, 3 * 32768);
        // Bit 0x01 comes out set after a pose that measured a change. Bit 0x02 goes in when the
        // last position is no use, makes the pose report the speed of 4, and then both are
        // cleared. Bit 0x04 is still set after the restart row.
        write_u8(c + cr::anim_flags, r.flags);
        write_u8(c + cr::move_anim_flags, r.move_flags);
        write_f32(c + cr::root_motion_pos, r.pos);
        // A marker of 9 that no row would compute. It must survive in the row without a cycle,
        // which shows that the field is not written at all when there is no root motion to report.
        write_f32(c + cr::turn_speed_floor, 9.0f);
        write_f32(c + cr::speed, 4.0f);
        write_f32(c + cr::scale_x, 2.0f);
        call(game::char_pose_build, 3u, 0u);
        ASSERT_NE(read_u32(c + cr::joints), 0u);
        EXPECT_EQ(read_f32(c + cr::turn_speed_floor), r.delta);
        EXPECT_EQ(read_f32(c + cr::root_motion_pos), r.pos_after);
        EXPECT_EQ(read_u8(c + cr::anim_flags), r.flags_after);
        // The rate moves off 1 only with move flag 0x40 and a cycle. The last row sets the flag
        // too, but a cycle of 0 leaves the rate as it was.
        EXPECT_EQ(read_f32(state + as::rate), r.rate_after);
    }
    write_u32(root_cycle_length, 0);
}

TEST_F(CharacterDrawing, JointFlagsCoverTheWholeSkeleton) {
    // One hundred joints, more than the 68 flag bytes the game's own area has, so the flags of
    // joints 90 and 99 show whether the area was sized by the skeleton.
    plant_type(12, 100);
    const vaddr info = data(0x40);
    write_u8(info + game::char_type_info::has_look_state, 1);
    write_u32(game::character_data::char_type_info + 4 * 12, info);
    const vaddr pairs = data(8);
    // Pairs of joint and flag, ended by 255: joint 90 gets 7 and joint 3 gets 1. Joint 120 lies
    // past the 100 joints, and writing its 9 would land outside the flag area, so it has to be
    // skipped without ending the list.
    write_bytes(pairs, {90, 7, 3, 1, 120, 9, 255});
    write_u32(joint_flag_lists + 4, pairs);
    write_u8(look_hook_counter, 5);
    static uint8_t seen[3];
    // The flag bytes are in a stack area of the caller, so they have to be read while the pose
    // call is running. After it returns the area no longer belongs to anyone.
    neighbours.fake(game::fn::skel_pose_matrices, [this](uint8_t* r, recomp_context*) {
        const vaddr flags = neighbours.last(game::fn::skel_pose_matrices).address("callbacks");
        seen[0] = game::read_u8(r, flags + 90);
        seen[1] = game::read_u8(r, flags + 3);
        seen[2] = game::read_u8(r, flags + 99);
    });
    drawable(3, 12);
    test::watch_library_copies(neighbours);
    call(game::char_pose_build, 3u, 0u);
    const std::vector<std::string> library = test::library_copies(neighbours, stack_top);
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(library[0], test::library_clear(test::on_stack, 100)) << "one flag byte per joint, cleared by bzero";
    EXPECT_EQ(seen[0], 7u) << "a joint beyond the game's 68-byte area";
    EXPECT_EQ(seen[1], 1u);
    EXPECT_EQ(seen[2], 0u) << "cleared, and joint 120 (beyond the skeleton) ignored";
    // The counter starts at 5 to show that building the pose of this character puts it back to 0.
    EXPECT_EQ(read_u8(look_hook_counter), 0u);
}

// Three and two joints make five matrices, and the conversion has to stop exactly there and stay
// in the buffer of the current parity.
TEST_F(CharacterDrawing, ConversionTakesExactlyThisFramesMatrices) {
    plant_type(10, 3);
    plant_type(11, 2);
    // Parity is set before the swap because the swap picks the buffer by it; parity 1 takes the
    // second one.
    write_u8(game::frame_parity, 1);
    call(game::char_draw_buffers_swap);
    drawable(0, 10);
    drawable(1, 11);
    call(game::chars_prepare_all);
    ASSERT_EQ(read_u16(char_matrix_count), 5u);
    const vaddr mine = read_u32(char_matrix_buffers + 4), other = read_u32(char_matrix_buffers);
    // Markers in the two places a wrong bound or a wrong buffer would reach: the matrix just past
    // the five and the first one of the other parity's buffer. Both have to keep the float pattern
    // of 1.
    game::write_f32(rdram, mine + 64 * 5, 1.0f);
    game::write_f32(rdram, other, 1.0f);
    EXPECT_EQ(read_u8(game::char_matrices_fixed), 0u);
    call(game::char_matrices_to_fixed);
    // A fixed matrix stores its integer halves first, two to a word. The faked pose writes
    // identity matrices, so the first word packs the 1 and the 0 that begin the first row. Left as
    // a float it would read 0x3F800000.
    for (uint32_t m = 0; m < 5; m++) EXPECT_EQ(read_u32(mine + 64 * m), 0x00010000u) << m;  // halves 1 and 0
    EXPECT_EQ(read_f32(mine + 64 * 5), 1.0f);
    EXPECT_EQ(read_f32(other), 1.0f);
    EXPECT_EQ(read_u8(game::char_matrices_fixed), 1u);
    // A frame that took none is marked converted as well.
    call(game::char_draw_buffers_swap);
    // The mark is cleared by hand so that setting it again is seen to come from the second
    // conversion, which has no matrices to go through. The joint splitting code goes by this mark
    // when it chooses how to read a matrix.
    write_u8(game::char_matrices_fixed, 0);
    call(game::char_matrices_to_fixed);
    EXPECT_EQ(read_u8(game::char_matrices_fixed), 1u);
}

// After the pose: the extra routines a character's flags ask for, and the
// mark of a character that got no matrices.
TEST_F(CharacterDrawing, ThePreparationsTail) {
    plant_type(10, 3);
    const vaddr c = drawable(3, 10);
    // The flag and the variant block below ask for the two extra routines, the mesh update and the
    // morph. They are set together here and cleared together at the end.
    write_u32(c + cr::flags, 0x4000);
    write_u32(c + cr::variant_block, 1);
    write_u8(c + cr::face_frame, 6);
    write_u8(c + cr::face_frame_timer, 9);
    call(game::char_draw_prepare, c, 3u);
    ASSERT_NE(read_u32(c + cr::joints), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::col_update_char_mesh).at(0).address("character"), c);
    const auto morphs = neighbours.calls_to(game::fn::char_morph_update);
    ASSERT_EQ(morphs.size(), 1u);
    EXPECT_EQ(morphs[0].words({"shape", "ticks", "slot"}), (std::vector<uint32_t>{6, 9, 3}));

    // Without matrices it is marked, and the extra routines still run.
    neighbours.clear_calls();
    write_u8(c + cr::anim_flags, 0);
    // A store of 0 matrices makes the pose fail for lack of room. The swap that follows is needed
    // for the new, empty buffers to come into use.
    store_capacity(0);  // no room: no matrices
    call(game::char_draw_buffers_swap);
    call(game::char_draw_prepare, c, 3u);
    EXPECT_EQ(read_u32(c + cr::joints), 0u);
    // Bit 0x02 says that there was no pose to measure from. The next successful pose then reports
    // the speed as its root motion and not a jump from an old position, as the root motion test
    // shows.
    EXPECT_EQ(read_u8(c + cr::anim_flags), 2u);
    EXPECT_EQ(neighbours.count(game::fn::col_update_char_mesh), 1u);
    EXPECT_EQ(neighbours.count(game::fn::char_morph_update), 1u);

    neighbours.clear_calls();
    write_u32(c + cr::flags, 0);
    write_u32(c + cr::variant_block, 0);
    call(game::char_draw_prepare, c, 3u);
    EXPECT_EQ(neighbours.count(game::fn::col_update_char_mesh) + neighbours.count(game::fn::char_morph_update), 0u)
        << "only when the flags ask";
}

// The preparation by life state and type: a single-matrix object is posed
// with one matrix and nothing more, a sprite only advances its frames, a
// hidden one or one of no type is left alone; a slot whose model parts
// are in use updates them after the pose.
TEST_F(CharacterDrawing, PreparationByLifeState) {
    namespace fn = game::fn;
    // Here the steps themselves are fakes, so the test sees which are called and in what order,
    // and none of their effects.
    plant_type(10, 3);
    const test::RoutineList steps =
        test::routines(fn::char_pose_build, fn::char_sprite_advance, fn::char_view_cull, fn::char_parts_update);
    // From here on no matrices are handed out, which is also why the joint pointer can be expected
    // to stay 0 after every row.
    neighbours.fake_all(steps);
    struct Row {
        const char* what;
        uint8_t life, type, parts;
        std::vector<std::string> calls;
    };
    // The cull comes before the pose because the pose leaves out characters that are hidden, and
    // the cull is what writes the hide mask. The parts come last because they follow the pose. A
    // single-matrix object skips the cull altogether.
    const Row rows[] = {
        {"single matrix", 5, 10, 0, {"char_pose_build slot=3 single=1"}},
        {"a sprite", 2, 10, 0, {"char_sprite_advance slot=3"}},
        {"not drawn", 3, 10, 0, {}},
        {"no type", 0, 255, 0, {}},
        {"drawn", 0, 10, 0, {"char_view_cull slot=3", "char_pose_build slot=3 single=0"}},
        {"with model parts", 0, 10, 1, {"char_view_cull slot=3", "char_pose_build slot=3 single=0", "char_parts_update slot=3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        neighbours.clear_calls();
        const vaddr c = drawable(3, row.type);
        write_u8(c + cr::sub_kind, row.life);
        // Non-zero on the way in, so the 0 checked below is the preparation's own clearing. It
        // happens even for rows in which no step is called.
        write_u32(c + cr::joints, 0x80123400);
        // Each slot has 16 bytes of part state, so slot 3 begins at byte 48. A non-zero first byte
        // means that the slot's parts are in use.
        write_u8(game::draw_pass_data::model_part_states + 16 * 3, row.parts);
        call(game::char_draw_prepare, c, 3u);
        EXPECT_EQ(test::described_calls(neighbours, steps), row.calls);
        EXPECT_EQ(read_u32(c + cr::joints), 0u) << "cleared first";
    }
    write_u8(game::draw_pass_data::model_part_states + 16 * 3, 0);
}

// Slot 25 lies past the 25 slots 0 to 24 that the passes walk. It is given a type, full alpha and
// a joint pointer, everything that would get an ordinary slot drawn.
TEST_F(CharacterDrawing, TheScratchSlotIsNeverPreparedOrDrawn) {
    plant_type(10, 3);
    drawable(0, 10);
    const vaddr scratch = drawable(25, 10);
    write_u32(scratch + cr::joints, 0x80600000);
    call(game::chars_prepare_all);
    EXPECT_EQ(posed, std::vector<uint32_t>{0});
    EXPECT_EQ(read_u32(scratch + cr::joints), 0x80600000u);
    const uint32_t one = drawn_commands(1);
    // Type 255 means no type, which takes slot 0 out of the pass. Whatever is still drawn after
    // this would have to come from the scratch slot.
    character(0, 255);
    EXPECT_EQ(drawn_commands(1), empty_pass) << "slot 25 adds nothing, " << one << " with slot 0";
}

// The owner fields hold slot plus one: 7 and 9 belong to slot 5, and 2 belongs to slot 7. Walking
// the slots in order would pose slot 2 first, before the joints it hangs on exist. The expected
// order goes down by depth: 5, then 7 and 9, then 2.
TEST_F(CharacterDrawing, OwnersArePreparedBeforeWhatTheyOwn) {
    plant_type(10, 3);
    drawable(5, 10);
    write_u8(drawable(7, 10) + cr::owner, 6);
    write_u8(drawable(9, 10) + cr::owner, 6);
    write_u8(drawable(2, 10) + cr::owner, 8);  // depth 2, lower slot
    call(game::chars_prepare_all);
    EXPECT_EQ(posed, (std::vector<uint32_t>{5, 7, 9, 2}));
    // Matrices are handed out in pose order, so the last one posed follows the one before it
    // directly, 3 x 64 = 192 bytes on, although its slot number is lower.
    EXPECT_EQ(read_u32(game::character_of_slot(2) + cr::joints) - read_u32(game::character_of_slot(9) + cr::joints), 3u * 64);
}

// Modes 1 and 2 share the characters between them by alpha and life state, so none is drawn in
// both. Modes 3 to 5 draw each of these rows, mode 6 takes the overlay alone, and mode 0 has
// nothing to draw here.
TEST_F(CharacterDrawing, EachPassDrawsItsCharacters) {
    plant_type(10, 3);
    struct Row {
        const char* what;
        uint8_t life, view_alpha;
        bool modes[7];  // drawn in modes 0..6
    };
    const Row rows[] = {
        {"full alpha: the opaque pass", 0, 255, {false, true, false, true, true, true, false}},
        {"below it: the translucent pass", 0, 254, {false, false, true, true, true, true, false}},
        {"life state 4 is never translucent", 4, 254, {false, true, false, true, true, true, false}},
        {"life state 1 is always translucent", 1, 255, {false, false, true, true, true, true, false}},
        {"the screen overlay", 7, 255, {false, false, false, true, true, true, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        call(game::char_draw_buffers_swap);
        const vaddr c = drawable(3, 10);
        write_u8(c + cr::sub_kind, r.life);
        call(game::chars_prepare_all);
        // Written after the preparation, so the pose is made at full alpha and only the choice
        // made by the pass sees the lower value. 254 is the closest value that is not opaque.
        write_u8(c + cr::view_alpha[0], r.view_alpha);
        // All seven modes draw from one preparation: a draw reads the matrices without using them
        // up, and each list starts again at the head.
        for (uint32_t mode = 0; mode < 7; mode++) {
            EXPECT_EQ(drawn_commands(mode) > empty_pass, r.modes[mode]) << "mode " << mode;
        }
    }
}

// A list cut in the middle of a character would leave the graphics state half set. So when a
// character runs past the limit its commands are taken back, and the closing call goes where they
// began.
TEST_F(CharacterDrawing, ACharacterPassingTheLimitIsDroppedWhole) {
    plant_type(10, 3);
    drawable(1, 10);
    drawable(2, 10);
    call(game::chars_prepare_all);
    const uint32_t both = drawn_commands(1);
    // Both characters have the same type and state, so they write the same number of commands and
    // half of the difference is one of them.
    const uint32_t each = (both - empty_pass) / 2;
    // Room for the opening command, the whole first character and half of the second. The second
    // starts within the limit and passes it while being written.
    write_u32(game::frame_data::dl_command_limit, 1 + each + each / 2);
    const vaddr end = draw(1);
    EXPECT_EQ(commands(list_start(), end), empty_pass + each);
    EXPECT_EQ(read_u32(end - 8), 0xDE000000u) << "the restore call follows the first character";
    EXPECT_EQ(read_u32(end - 4), game::emission_data::restore_list);
}

TEST_F(CharacterDrawing, ThePhotoHookHidesACharacter) {
    plant_type(10, 3);
    drawable(2, 10);
    drawable(3, 10);
    call(game::chars_prepare_all);
    const uint32_t both = drawn_commands(1);
    // The hook is global to the process, so it is taken out by a destructor. That also happens if
    // the test leaves early, and later tests do not lose their slot 3.
    struct Restore {
        ~Restore() { game::hooks::photo_hide_object.install(nullptr); }
    } restore;
    game::hooks::photo_hide_object.install([](uint8_t*, recomp_context* c) -> int {
        // The second argument is the slot, and 0 lets the game's routine go on. For slot 3 the
        // hook returns 1 and hands the incoming list cursor back as the result, so the character
        // adds no command.
        if (U32(c->r5) != 3) return 0;
        c->r2 = c->r4;
        return 1;
    });
    EXPECT_EQ(drawn_commands(1), empty_pass + (both - empty_pass) / 2);
}

TEST_F(CharacterDrawing, CullingByView) {
    plant_type(10, 3);
    const vaddr info = data(0x40);
    write_u16(info + game::char_type_info::fixed_height, 10);
    write_u16(info + 0x3E, 500);  // near distance 500 x scale
    write_u32(game::character_data::char_type_info + 4 * 10, info);
    // Views 0 and 1 are in use. Hide bits 2 and 3 therefore stay set even for a seen character,
    // which is why seen reads 0x0C in the rows and hidden reads 0x0F.
    write_u32(game::last_view_index, 1);
    struct Row {
        const char* what;
        uint8_t life;
        int32_t depth;
        uint8_t draw_flags, cutscene;
        uint8_t hidden;  // low nibble of the hide mask after the cull
    };
    // Depths in front of the camera are negative and 0 means outside the view. The near test is
    // inclusive: 500 away is hidden and 501 is seen. The two exceptions use a depth of -10, far
    // inside the limit, so nothing but the flag or the cutscene can explain their being seen.
    const Row rows[] = {
        {"a depth equal to the near distance is too close", 0, -500, 0, 0, 0x0F},
        {"one unit further is seen", 0, -501, 0, 0, 0x0C},
        {"out of the view", 0, 0, 0, 0, 0x0F},
        {"never near-culled", 0, -10, 0x80, 0, 0x0C},
        {"nobody is too close in a cutscene", 0, -10, 0, 1, 0x0C},
        {"the screen overlay is everywhere", 7, 0, 0, 0, 0x00},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = drawable(3, 10);
        write_u8(c + cr::sub_kind, r.life);
        write_u8(c + cr::draw_flags, r.draw_flags);
        // Bits 0x50 lie above the four view bits and belong to something else. The cull has to
        // replace the low nibble and keep these.
        write_u8(c + cr::idle_bits, 0x50);
        write_u8(game::cutscene_flag, r.cutscene);
        depth[0] = depth[1] = r.depth;
        call(game::char_view_cull, 3u);
        EXPECT_EQ(read_u8(c + cr::idle_bits), 0x50 | r.hidden) << "bits 4-7 are kept";
    }
    write_u8(game::cutscene_flag, 0);

    // The near distance by the type's kind: 0 the character's own radius,
    // 1 none; the character's flag 0x80 takes it away too.
    struct Near {
        uint16_t kind;
        uint8_t flags;
        int32_t depth;
        uint8_t hidden;
    };
    // With kind 0 the radius of 20 is the limit, so -20 is hidden and -21 is seen. Kind 1 is a
    // code and not a distance, so even -1 is seen. The last entry has a real distance of 500 that
    // flag 0x80 cancels.
    for (const Near& n : {Near{0, 0, -20, 0x0F}, Near{0, 0, -21, 0x0C}, Near{1, 0, -1, 0x0C}, Near{500, 0x80, -10, 0x0C}}) {
        SCOPED_TRACE(testing::Message() << "kind " << n.kind << " flags " << int(n.flags) << " depth " << n.depth);
        write_u16(info + 0x3E, n.kind);
        const vaddr c = drawable(3, 10);
        write_s16(c + cr::bounds_radius, 20);
        write_u8(c + cr::catch_flags, n.flags);
        write_u8(c + cr::idle_bits, 0x50);
        depth[0] = depth[1] = n.depth;
        call(game::char_view_cull, 3u);
        EXPECT_EQ(read_u8(c + cr::idle_bits), 0x50 | n.hidden);
    }
    write_u16(info + 0x3E, 500);

    // An owned character copies its owner's mask whatever its own sphere.
    const vaddr owner = drawable(4, 10);
    // A mask that no two-view cull would give: hidden in views 0 and 2, shown in 1 and 3. The
    // owned character's own sphere at -2000 would give 0x0C, so reading 0x05 proves the copy.
    write_u8(owner + cr::idle_bits, 0x05);
    const vaddr owned = drawable(3, 10);
    write_u8(owned + cr::owner, 5);
    depth[0] = depth[1] = -2000;
    call(game::char_view_cull, 3u);
    EXPECT_EQ(read_u8(owned + cr::idle_bits), 0x05);

    // A player in first person is hidden in its own view.
    const vaddr camera = read_u32(game::camera_records);
    write_u32(camera + game::camera_record::mode_flags, 0x10000);
    const vaddr player = drawable(0, 10);
    write_u32(player + cr::camera, camera);
    call(game::char_view_cull, 0u);
    // 0x0D is bit 0 for the player's own view plus bits 2 and 3 for the unused views. Bit 1 is
    // clear because the other player still sees the body.
    EXPECT_EQ(read_u8(player + cr::idle_bits) & 0x0F, 0x0D);

    // The sphere each view's test is handed: the character's place raised by
    // its view centre and sink times its height scale, the type's height
    // times each scale, and the game's far distance.
    const vaddr seen = drawable(3, 10);
    // The centre's height works out as 20 + (6 + 4) x 2 = 40. The radius is 10 x 1.5 = 15 across
    // and 10 x 2 = 20 up and down. The two scales differ so that swapping them would show.
    game::write_vec3(rdram, seen + cr::pos[0], {10.0f, 20.0f, 30.0f});
    write_f32(seen + cr::scale_x, 1.5f);
    write_f32(seen + cr::scale_y, 2.0f);
    write_u16(info + game::char_type_info::view_height, 6);
    write_s16(seen + cr::draw_offset, 4);
    write_f32(game::draw_pass_data::cull_far_distance, 4000.0f);
    neighbours.clear_calls();
    call(game::char_view_cull, 3u);
    const auto asked = neighbours.calls_to(game::fn::sphere_in_view);
    // One test for each view up to the last index, which is 1, and each with its own viewport
    // record and view matrix.
    ASSERT_EQ(asked.size(), 2u);
    for (uint32_t v = 0; v < 2; v++) {
        SCOPED_TRACE(v);
        EXPECT_EQ(asked[v].address("viewport"), read_u32(game::viewports) + game::viewport_record::size * v);
        EXPECT_EQ(asked[v].address("matrix"), game::visibility_data::view_matrices + 64 * v);
        EXPECT_EQ((std::vector<float>{asked[v].f32("x"), asked[v].f32("y"), asked[v].f32("z"), asked[v].f32("radius"),
                                      asked[v].f32("vertical_radius"), asked[v].f32("far")}),
                  (std::vector<float>{10.0f, 20.0f + (6 + 4) * 2.0f, 30.0f, 10 * 1.5f, 10 * 2.0f, 4000.0f}));
    }
}

// A character of the region test is hidden in a view unless the level's
// regions say it is in one marked for that view; not asked in a cutscene.
TEST_F(CharacterDrawing, RegionCharactersShowOnlyInTheirRegions) {
    plant_type(10, 3);
    write_u32(game::last_view_index, 1);
    neighbours.fake(game::fn::char_fade);
    uint32_t answer = 0;
    // The region test is scripted here: 1 means that the place is not in a region marked for the
    // view, 0 that it is. RegionChecks below covers the real lookup.
    neighbours.fake(game::fn::col_region_at, [&](uint8_t*, recomp_context* x) { x->r2 = answer; });
    struct Row {
        uint32_t answer;
        uint8_t cutscene;
        uint8_t hidden;
        size_t asked;
    };
    // The depth of -800 is in view for every row, so hidden comes from the regions alone. In the
    // last row the answer would hide the character, but the cutscene keeps the question from being
    // asked and it stays seen.
    for (const Row& r : {Row{1, 0, 0x0F, 2}, Row{0, 0, 0x0C, 2}, Row{1, 1, 0x0C, 0}}) {
        SCOPED_TRACE(testing::Message() << "answer " << r.answer << " cutscene " << int(r.cutscene));
        neighbours.clear_calls();
        answer = r.answer;
        const vaddr c = drawable(3, 10);
        write_u16(c + cr::start_value, 1000);
        write_u32(c + cr::flags, game::region_data::region_flag);
        write_f32(c + cr::pos[0], -70000.7f);  // truncated to 16 bits
        write_f32(c + cr::pos[2], 123.9f);
        write_u8(game::cutscene_flag, r.cutscene);
        write_u8(game::draw_pass_data::cutscene_keeps_fades, r.cutscene);  // the fades go on in this one
        depth[0] = depth[1] = -800;
        call(game::char_view_cull, 3u);
        EXPECT_EQ(read_u8(c + cr::idle_bits) & 0x0F, r.hidden);
        const auto asked = neighbours.calls_to(game::fn::col_region_at);
        ASSERT_EQ(asked.size(), r.asked);
        for (uint32_t v = 0; v < asked.size(); v++) {
            // -70000 does not fit in 16 bits and wraps to -4464, which is then sign-extended into
            // the argument word. The fraction is dropped first, so 123.9 becomes 123. The bit
            // asked for is the number of the view.
            EXPECT_EQ(asked[v].words({"x", "z", "bit"}), (std::vector<uint32_t>{static_cast<uint32_t>(static_cast<int16_t>(-70000)), 123, v}));
        }
    }
    write_u8(game::cutscene_flag, 0);
    write_u8(game::draw_pass_data::cutscene_keeps_fades, 0);
}

// The fade commands each view gets: 8 out beyond the fade distance, 9 in
// within it (each around the region test), 10 when out of the view; no fade
// distance, a first-person view (fade distance 100000) or a player in its
// own view snaps in.
TEST_F(CharacterDrawing, DistanceFadesByView) {
    plant_type(10, 3);
    write_u32(game::last_view_index, 0);
    const vaddr first_person_state = data(game::player_state::size);
    write_u8(first_person_state + game::player_state::aim_requested, 1);
    const vaddr camera = read_u32(game::camera_records);
    using Fade = std::array<uint32_t, 2>;  // command, level
    struct Row {
        const char* what;
        uint32_t slot;
        uint16_t fade_distance;
        int32_t depth;
        bool first_person_view;
        std::vector<Fade> fades;
        bool snap;
    };
    // At 1500 away and a fade distance of 1000 the character fades out, and at 800 it fades in. In
    // the first-person row the same 1500 is well within 100000, so it fades in too. The two
    // snapping rows get a single command and the mark in view_bits.
    const std::vector<Row> rows = {
        {"beyond the fade distance", 3, 1000, -1500, false, {{8, 0}, {8, 1}}, false},
        {"within it", 3, 1000, -800, false, {{9, 0}, {9, 1}}, false},
        {"out of the view", 3, 1000, 0, false, {{10, 1}}, false},
        {"no fade distance", 3, 0, -1500, false, {{9, 0}}, true},
        {"a first-person view fades nobody", 3, 1000, -1500, true, {{9, 0}, {9, 1}}, false},
        {"a player in its own view", 0, 1000, -1500, false, {{9, 0}}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.fake(game::fn::char_fade);
        neighbours.clear_calls();
        const vaddr c = drawable(r.slot, 10);
        write_u16(c + cr::start_value, r.fade_distance);
        // Cleared before each call so that bit 0x10 afterwards can only be the snap of this row.
        write_u8(c + cr::view_bits, 0);
        // Whether a view is in first person is found through the state that its camera follows,
        // not through the character being culled. A null pointer means an ordinary view.
        write_u32(camera + game::camera_record::followed_state, r.first_person_view ? first_person_state : 0u);
        depth[0] = r.depth;
        call(game::char_view_cull, r.slot);
        std::vector<Fade> fades;
        for (const test::DeclaredCall& f : neighbours.calls_to(game::fn::char_fade)) {
            EXPECT_EQ(f.address("character"), c);
            EXPECT_EQ(f.words({"speed", "view"}), (std::vector<uint32_t>{0, 0}));
            fades.push_back({f.u32("command"), f.u32("level")});
        }
        EXPECT_EQ(fades, r.fades);
        EXPECT_EQ((read_u8(c + cr::view_bits) & 0x10) != 0, r.snap);
    }
    write_u32(camera + game::camera_record::followed_state, 0);
}

TEST_F(CharacterDrawing, LevelOfDetailByDistance) {
    life_neighbours();
    for (uint8_t t = 10; t < 15; t++) plant_type(t, 3);
    write_f32(game::draw_pass_data::lod_distance_1, 1000.0f);
    write_f32(game::draw_pass_data::lod_distance_2, 1500.0f);
    const vaddr list = data(8);
    // The list holds types 10 to 14 in order, so the type found on the record is 10 plus the level
    // and both can be checked from one number.
    write_bytes(list, {10, 11, 12, 13, 14});
    struct Row {
        const char* what;
        float distance, speed;
        uint8_t lod_count, cutscene;
        uint8_t level;
    };
    // The finest level needs a distance strictly below 500. At 2500 a moving character gets level
    // 4 and a standing one level 3. With a list of three entries the level is held to the last
    // index, 2.
    const Row rows[] = {
        {"exactly 500 is not the finest", 500, 5, 5, 0, 1},
        {"closer is", 499, 5, 5, 0, 0},
        {"far and standing", 2500, 0, 5, 0, 3},
        {"far and moving", 2500, 5, 5, 0, 4},
        {"bounded by the list", 2500, 5, 3, 0, 2},
        {"a cutscene draws the finest", 2500, 5, 5, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = drawable(3, 10);
        write_u32(c + cr::variants, list);
        write_u8(c + cr::variant_base, r.lod_count);
        write_u8(c + cr::variant_count, r.lod_count);
        // View 0's camera has its eye at the origin and the other axes are 0, so x alone is the
        // distance.
        write_f32(c + cr::pos[0], r.distance);
        write_f32(c + cr::speed, r.speed);
        write_u8(game::cutscene_flag, r.cutscene);
        call(game::char_lod_select, 3u, 0u);
        EXPECT_EQ(read_u8(c + cr::model_pair), r.level);
        EXPECT_EQ(read_u8(c + cr::type), 10 + r.level) << "the level's type set up on the character's own slot";
    }
    write_u8(game::cutscene_flag, 0);

    // The distance is taken from the view's own camera over all three axes:
    // 519.6 from view 1's eye (level 1); without any one axis it would be
    // 424 (level 0), and from view 0's eye at the origin 2343 (level 4).
    {
        const vaddr eye = game::camera_of_view(rdram, 1);
        const float at[3] = {2000, -50, 40};
        for (uint32_t i = 0; i < 3; i++) write_f32(eye + game::camera_record::eye[i], at[i]);
        const vaddr c = drawable(3, 10);
        write_u32(c + cr::variants, list);
        write_u8(c + cr::variant_base, 5);
        write_u8(c + cr::variant_count, 5);
        write_f32(c + cr::pos[0], 2300);
        write_f32(c + cr::pos[1], 250);
        write_f32(c + cr::pos[2], 340);
        write_f32(c + cr::speed, 5);
        call(game::char_lod_select, 3u, 1u);
        EXPECT_EQ(read_u8(c + cr::model_pair), 1u) << "in view 1, off every axis";
        for (uint32_t i = 0; i < 3; i++) write_f32(eye + game::camera_record::eye[i], 0.0f);
    }

    // Lists led by type 0 take level 1 in a match; led by type 90, never
    // the finest.
    const vaddr led = data(8);
    struct Led {
        uint8_t first, match;
        float distance;
        uint8_t level;
    };
    // Type 0 in a match gives level 1 at 2500 and at 499 alike, and outside a match 499 gives the
    // finest again. Type 90 turns the finest into level 1 at 499 but leaves 2500 at level 4, in a
    // match or out of one.
    for (const Led& r : {Led{0, 1, 2500, 1}, Led{0, 1, 499, 1}, Led{0, 0, 499, 0}, Led{90, 0, 499, 1}, Led{90, 0, 2500, 4},
                         Led{90, 1, 2500, 4}}) {
        SCOPED_TRACE(testing::Message() << "led by " << int(r.first) << " match " << int(r.match) << " at " << r.distance);
        write_bytes(led, {r.first, 11, 12, 13, 14});
        const vaddr c = drawable(3, 10);
        write_u32(c + cr::variants, led);
        write_u8(c + cr::variant_base, 5);
        write_u8(c + cr::variant_count, 5);
        // 7 is past the end of the list, so every expected level has to have been written by this
        // call.
        write_u8(c + cr::model_pair, 7);
        write_f32(c + cr::pos[0], r.distance);
        write_f32(c + cr::speed, 5);
        write_u8(game::mode_data::multiplayer_active, r.match);
        call(game::char_lod_select, 3u, 0u);
        EXPECT_EQ(read_u8(c + cr::model_pair), r.level);
    }
    write_u8(game::mode_data::multiplayer_active, 0);

    // The detail hook sees the chosen level with the slot and the character.
    static uint32_t seen[3];
    struct Restore {
        ~Restore() { game::hooks::detail_always_highest_hook.install(nullptr); }
    } restore;
    // The hook runs in the middle of the routine and finds its values in registers and on the
    // stack: the chosen level in r3, the slot at stack offset 0x50 and the character in r7.
    // Writing 0 to r3 replaces the level. The values go to static storage because the hook
    // captures nothing.
    game::hooks::detail_always_highest_hook.install([](uint8_t* r, recomp_context* c) {
        seen[0] = U32(c->r3);
        seen[1] = game::read_u32(r, U32(c->r29) + 0x50);
        seen[2] = U32(c->r7);
        c->r3 = 0;
    });
    const vaddr c = drawable(3, 10);
    write_u32(c + cr::variants, list);
    write_u8(c + cr::variant_base, 5);
    write_u8(c + cr::model_pair, 2);
    write_f32(c + cr::pos[0], 2500);
    write_f32(c + cr::speed, 5);
    call(game::char_lod_select, 3u, 0u);
    EXPECT_EQ(seen[0], 4u);
    EXPECT_EQ(seen[1], 3u);
    EXPECT_EQ(seen[2], c);
    // The routine had chosen 4 and the record held 2, so 0 can only be what the hook put in r3.
    // The hook therefore has to run before the level is applied.
    EXPECT_EQ(read_u8(c + cr::model_pair), 0u);
}

TEST_F(CharacterDrawing, RequestedVariants) {
    life_neighbours();
    for (uint8_t t = 10; t < 13; t++) plant_type(t, 3);
    // Types 10 and 11 share an animation table; type 12 has its own of 5.
    const vaddr shared = data(16), own = data(16);
    using game::character_data::char_anim_tables;
    write_u32(char_anim_tables + 4 * 10, shared);
    write_u32(char_anim_tables + 4 * 11, shared);
    write_u32(char_anim_tables + 4 * 12, own);
    // The new table has animations 0 to 4. Id 4 can be carried over to it, while 7 would read past
    // its end and is replaced by 0.
    write_u16(game::type_assets::char_type_anim_counts + 2 * 12, 5);
    struct Started {
        uint32_t id;
        uint8_t cast_only;  // room_cast_only as the animation starts
    };
    std::vector<Started> started;
    // The lock is read as the animation starts, since it is put back before the routine returns
    // and could not be seen from outside.
    neighbours.fake(game::fn::char_set_animation, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall made = neighbours.last(game::fn::char_set_animation);
        started.push_back({made.u32("id"), game::read_u8(r, game::draw_pass_data::room_cast_only)});
    });
    const vaddr list = data(4);
    write_bytes(list, {12, 10, 11});
    struct Row {
        const char* what;
        uint8_t request, variant_count, lod_before;
        uint16_t anim_id;
        uint8_t cutscene;
        uint8_t type_after, lod_after, request_after;
        std::vector<uint32_t> started;
    };
    // A request is an entry number plus one, so 3 asks for entry 2, and 0 asks for nothing. 255
    // applies entry 0 even when it is already in force and then clears the request. Other requests
    // stay on the record, which is why an entry already in force has to be recognised and passed
    // over.
    const Row rows[] = {
        {"255 re-applies entry 0, restarting on the new table", 255, 3, 0, 4, 0, 12, 0, 0, {4}},
        {"an id beyond the new table's count starts animation 0", 255, 3, 0, 7, 0, 12, 0, 0, {0}},
        {"an entry at or beyond the variant count stays requested", 3, 2, 1, 4, 0, 10, 1, 3, {}},
        // (the record's type is 11 here, so applying entry 1 would show)
        {"the entry in force is not applied again", 2, 3, 1, 4, 0, 11, 1, 2, {}},
        {"the same table keeps the animation", 3, 3, 1, 4, 0, 11, 2, 3, {}},
        {"in a cutscene the cast lock is lifted for the restart", 1, 3, 1, 4, 1, 12, 0, 1, {4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        started.clear();
        const vaddr c = drawable(3, r.request == 2 ? 11 : 10);
        write_u32(c + cr::variants, list);
        write_u8(c + cr::variant_count, r.variant_count);
        write_u8(c + cr::model_pair, r.lod_before);
        write_u8(c + cr::variant_sel, r.request);
        write_u16(c + cr::anim_id, r.anim_id);
        write_u8(game::cutscene_flag, r.cutscene);
        // The lock is on exactly in the cutscene row. Left on, it would stand in the way of the
        // restart, so it is lifted for that one call and has to be back afterwards.
        write_u8(game::draw_pass_data::room_cast_only, r.cutscene);
        call(game::char_variant_apply, c);
        EXPECT_EQ(read_u8(c + cr::type), r.type_after);
        EXPECT_EQ(read_u8(c + cr::model_pair), r.lod_after);
        EXPECT_EQ(read_u8(c + cr::variant_sel), r.request_after);
        std::vector<uint32_t> ids;
        for (const Started& s : started) {
            ids.push_back(s.id);
            EXPECT_EQ(s.cast_only, 0);
        }
        EXPECT_EQ(ids, r.started);
        EXPECT_EQ(read_u8(game::draw_pass_data::room_cast_only), r.cutscene) << "the lock is back after it";
    }
    write_u8(game::cutscene_flag, 0);
    write_u8(game::draw_pass_data::room_cast_only, 0);
}

TEST_F(CharacterDrawing, SpriteFramesWrapAroundTheirSheet) {
    const vaddr header = test::SpriteHeader{0, 16, 16, 16}.write(rdram, data(16));
    write_u32(game::draw_pass_data::sprite_table + 4 * 11, header);
    struct Row {
        int16_t position, step;
        uint8_t paused;
        int16_t after;
    };
    // The sheet is 4096 long in the units of the position: 4080 + 20 = 4100 wraps to 4, and 10 -
    // 20 = -10 wraps to 4086. The paused row has a step that would move it, so staying at 10 is
    // due to the pause.
    const Row rows[] = {{4080, 20, 0, 4}, {10, -20, 0, 4086}, {10, -20, 1, 10}};
    for (const Row& r : rows) {
        const vaddr c = drawable(3, 255);
        write_u8(c + cr::sprite_index, 200);  // beyond the table: sprite 11
        write_u16(c + cr::sprite_frame, static_cast<uint16_t>(r.position));
        write_u16(c + cr::sprite_step, static_cast<uint16_t>(r.step));
        write_u8(game::game_paused, r.paused);
        call(game::char_sprite_advance, 3u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(c + cr::sprite_frame)), r.after) << r.position << " + " << r.step;
    }
}

// The alpha a character's colours carry (the environment colour's) and the
// matrices its segment 3 names, drawn alone in one view and mode.
// The fog value of a character drawn in a view: the character's fog in
// that view while the level has distance fog, else the full 255.
TEST_F(CharacterDrawing, TheFogValueOfACharacterInAView) {
    plant_type(10, 3);
    write_u32(game::last_view_index, 1);
    const vaddr c = drawable(0, 10);
    call(game::chars_prepare_all);
    ASSERT_NE(read_u32(c + cr::joints), 0u);
    // The level is returned through memory, in the fourth word of the block passed as second
    // argument. The fake writes 99 there, a value that cannot be taken for the default of 255.
    neighbours.fake(game::fn::char_fog_level, [](uint8_t* m, recomp_context* x) { game::write_u32(m, U32(x->r5) + 12, 99); });
    std::vector<uint32_t> fog;
    neighbours.fake(game::fn::char_draw_model, [&](uint8_t*, recomp_context* x) {
        fog.push_back(read_u32(neighbours.last(game::fn::char_draw_model).address("values") + 12));
        x->r2 = x->r4;
    });
    const vaddr info = read_u32(game::state_data::level_info_header);
    for (uint16_t level_fog : {uint16_t{0}, uint16_t{1}}) {
        write_u16(info + game::emission_data::level_fog_flag, level_fog);
        call(game::char_draw_in_view, list_start(), 0u, 1u, 1u, 0u);
    }
    EXPECT_EQ(fog, (std::vector<uint32_t>{255, 99}));
    const auto asked = neighbours.calls_to(game::fn::char_fog_level);
    // The level is worked out once over the two draws, so without distance fog the routine is not
    // called and the 255 is the drawing code's own.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].address("character"), c);
    EXPECT_EQ(asked[0].u32("view"), 1u);
    write_u16(info + game::emission_data::level_fog_flag, 0);
}

TEST_F(CharacterDrawing, TheAlphaAndMatricesAModelIsDrawnWith) {
    plant_type(10, 3);
    write_u32(game::last_view_index, 1);
    const vaddr c = drawable(0, 10);
    const vaddr variants = data(4);
    write_u8(variants, 10);
    write_u32(c + cr::variants, variants);
    const vaddr camera = read_u32(game::camera_records);
    write_u32(c + cr::camera, camera);
    write_u8(c + cr::player, 0);  // its own view is view 0
    call(game::chars_prepare_all);
    const vaddr joints = read_u32(c + cr::joints);
    ASSERT_NE(joints, 0u);
    // The first word of a command that points segment 3 somewhere. Model commands name their
    // matrices relative to this segment, so the second word tells which set a draw really uses.
    const uint32_t segment_3 = game::dl::move_word(game::dl::mw_segment, 4 * 3, 0).w0;
    struct Drawn {
        int32_t alpha = -1;
        vaddr matrices = 0;
    };
    // Draws into the head of the list and scans what was written. If a command appears more than
    // once the last one counts, and an alpha of -1 would mean that no environment colour was sent.
    auto drawn = [&](uint32_t view, uint32_t mode) {
        Drawn d;
        const vaddr start = list_start();
        const vaddr end = U32(call(game::char_draw_in_view, start, 0u, view, mode, 0u));
        for (vaddr at = start; at < end; at += 8) {
            if (read_u32(at) >> 24 == 0xFB) d.alpha = static_cast<int32_t>(read_u32(at + 4) & 0xFF);
            if (read_u32(at) == segment_3) d.matrices = read_u32(at + 4);
        }
        return d;
    };
    struct Row {
        const char* what;
        uint32_t camera_mode;
        uint32_t view, mode;
        int32_t alpha;
        bool afterimage;
    };
    // The body is see-through for its own player and solid for the others, but only in camera mode
    // 0x100; in mode 0x200 the other view gets 127 as well. An after-image multiplies the two
    // alphas: 64 x 127 >> 8 = 31.
    const Row rows[] = {
        {"its own alpha in its own view", 0x100, 0, 2, 127, false},
        {"opaque in another player's view", 0x100, 1, 2, 255, false},
        {"another camera mode keeps the alpha", 0x200, 1, 2, 127, false},
        {"after-images scale the alpha and use their matrices", 0, 0, 4, (64 * 127) >> 8, true},
    };
    const vaddr saved = data(64 * 3);
    write_u32(game::draw_pass_data::afterimage_matrices, saved);
    write_u8(game::draw_pass_data::afterimage_alpha, 64);
    for (uint32_t v = 0; v < 2; v++) write_u8(c + cr::view_alpha[v], 128);  // 128 x 255 >> 8 = 127
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(camera + game::camera_record::mode_flags, r.camera_mode);
        const Drawn d = drawn(r.view, r.mode);
        EXPECT_EQ(d.alpha, r.alpha);
        EXPECT_EQ(d.matrices, r.afterimage ? saved : joints);
    }
}

TEST_F(CharacterDrawing, ASpriteCharacterIsABillboardAtItsPlace) {
    const vaddr header = test::SpriteHeader{0, 16, 16, 16}.write(rdram, data(16));
    write_u32(game::draw_pass_data::sprite_table + 4 * 11, header);
    std::vector<int16_t> billboard;  // x, y, z, width, height as drawn
    std::vector<uint8_t> billboard_bytes;  // alpha (+0xA) and flags (+0xD)
    neighbours.fake(game::fn::sprite_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    neighbours.fake(game::fn::sprite_draw_at_world, [&](uint8_t* r, recomp_context* c) {
        const vaddr at = U32(c->r5);
        // The record begins with five signed 16-bit fields in a row, position first and then size.
        // It is copied during the call, as the drawing code may reuse its memory for the next
        // sprite.
        for (uint32_t i = 0; i < 5; i++) billboard.push_back(static_cast<int16_t>(game::read_u16(r, at + 2 * i)));
        billboard_bytes = {game::read_u8(r, at + 0xA), game::read_u8(r, at + 0xD)};
        c->r2 = c->r4;
    });
    struct Row {
        uint32_t class_word;
        int16_t size;  // 5 units of 19, or of 15 for class 3
    };
    // The size of 5 becomes 5 x 19 = 95, or 5 x 15 = 75 for class 3. Width and height are the
    // same, so the billboard is square.
    for (const Row& r : {Row{4, 95}, Row{3, 75}}) {
        SCOPED_TRACE(r.class_word);
        neighbours.clear_calls();
        billboard.clear();
        const vaddr c = drawable(3, 255);
        write_u32(c + cr::class_word, r.class_word);
        write_u8(c + cr::sub_kind, game::life_state::sprite);
        write_u8(c + cr::sprite_index, 70);  // beyond the table: sprite 11
        write_u8(c + cr::sprite_size, 5);
        write_u8(c + cr::alpha, 200);
        write_u16(c + cr::sprite_frame, static_cast<uint16_t>(-300));
        write_f32(c + cr::pos[0], 10.7f);
        write_f32(c + cr::pos[1], 20.9f);  // + 5 / 2 in whole units
        write_f32(c + cr::pos[2], -30.9f);
        const vaddr start = list_start();
        const vaddr end = U32(call(game::char_draw_sprite, start, 3u, 0u));
        const auto drawn = neighbours.calls_to(game::fn::sprite_draw);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].address("header"), header);
        EXPECT_EQ(static_cast<int32_t>(drawn[0].u32("frame")), -300);
        EXPECT_EQ(drawn[0].words({"tmem", "tile", "s_offset", "clamp", "tag"}), (std::vector<uint32_t>{0, 0, 0, 2, 3}));
        EXPECT_EQ(drawn[0].address("instance"), neighbours.calls_to(game::fn::sprite_draw_at_world)[0].address("instance"));
        // Fractions are dropped towards zero, so -30.9 gives -30 and not -31. The height is whole
        // before the half size is added: 20 + 5 / 2 = 20 + 2 = 22.
        EXPECT_EQ(billboard, (std::vector<int16_t>{10, 22, -30, r.size, r.size}));
        EXPECT_EQ(billboard_bytes, (std::vector<uint8_t>{200, 0}));
        // Both sprite routines are fakes that write nothing, so these three commands are the
        // character code's own framing around them.
        ASSERT_EQ(commands(start, end), 3u) << "set-up call, pipe sync, restore call";
        EXPECT_EQ(read_u32(start + 4), game::draw_pass_data::sprite_setup_list);
        EXPECT_EQ(read_u32(start + 8), 0xE7000000u);
        EXPECT_EQ(read_u32(end - 4), game::draw_pass_data::sprite_restore_list);
    }

    // Paused or invisible: nothing is drawn and the list stays where it was.
    for (const uint8_t paused : {uint8_t{1}, uint8_t{0}}) {
        neighbours.clear_calls();
        const vaddr c = drawable(3, 255);
        write_u8(c + cr::sub_kind, game::life_state::sprite);
        // Each round has one reason not to draw: paused at full alpha, then running at alpha 0.
        // With both in one round, a lost check would go unseen.
        write_u8(c + cr::alpha, paused != 0 ? 255 : 0);
        write_u8(game::game_paused, paused);
        EXPECT_EQ(U32(call(game::char_draw_sprite, list_start(), 3u, 0u)), list_start());
        EXPECT_EQ(neighbours.count(game::fn::sprite_draw), 0u);
    }
    write_u8(game::game_paused, 0);
}

// Calls the model writer directly with chosen alpha, mode and fog, leaving out the choices that
// the pass makes before it. posed_character has to run first: it makes the joint matrices and the
// values block that emitted passes on. The block's fourth word is the fog level, 255 unless a test
// changes it.
class ModelEmission : public CharacterDrawing {
protected:
    using Command = std::pair<uint32_t, uint32_t>;

    // A posed character of type 10 in slot 3 with `parts` parts.
    vaddr posed_character(uint32_t parts = 2) {
        plant_type(10, 3, parts);
        const vaddr c = drawable(3, 10);
        call(game::chars_prepare_all);
        values = data(16);
        write_u32(values + 12, 255);
        return c;
    }
    // Reads the commands back as pairs of words. Every call writes over the list of the one
    // before, while the character's record keeps what a draw changed on it, such as the drawn_once
    // mark.
    std::vector<Command> emitted(uint32_t alpha, uint32_t mode, uint32_t setup = 0) {
        const vaddr c = game::character_of_slot(3);
        const vaddr start = list_start();
        const vaddr end =
            U32(call(game::char_draw_model, start, 3u, 0u, read_u32(c + cr::joints), alpha, values, mode, setup));
        std::vector<Command> out;
        for (vaddr at = start; at < end; at += 8) out.emplace_back(read_u32(at), read_u32(at + 4));
        return out;
    }
    // The opcode is the top byte of a command's first word. The order is kept, and the geometry
    // test relies on that.
    static std::vector<Command> only(const std::vector<Command>& commands, uint32_t opcode) {
        std::vector<Command> out;
        for (const Command& k : commands) {
            if (k.first >> 24 == opcode) out.push_back(k);
        }
        return out;
    }
    vaddr values = 0;
};

TEST_F(ModelEmission, RenderModeCullingAndLighting) {
    const vaddr c = posed_character();
    const vaddr variants = data(4);
    write_u8(variants, 10);
    write_u32(c + cr::variants, variants);
    // A geometry command keeps the bits set in the low 24 bits of its first word and then adds
    // those of its second. 0xFFF9FF clears both culling bits, 0x600, and 0xBDFFFF clears 0x420000,
    // lighting and smooth shading together. back_not_front does both at once: it clears 0x200 and
    // sets 0x400.
    const Command no_cull{0xD9FFF9FF, 0}, front{0xD9FFFFFF, 0x200}, back{0xD9FFFFFF, 0x400},
        lighting{0xD9FFFFFF, 0x20000}, shade_off{0xD9BFFFFF, 0}, both_on{0xD9FFFFFF, 0x420000}, both_off{0xD9BDFFFF, 0},
        back_not_front{0xD9FFFDFF, 0x400};
    struct Row {
        const char* what;
        uint32_t mode, alpha;
        uint8_t draw_flags;
        uint32_t ambient_changed;
        uint32_t render_list;
        std::vector<Command> geometry;
        bool lit;
    };
    using namespace game::emission_data;
    // Culling is cleared first and then set for one side, since a bit left over from the previous
    // model would cull both. The mirrored model culls front faces, because mirroring turns the
    // winding round, and ends with the ordinary setting for whatever is drawn next. Mode 3 sets
    // its lighting bits and takes them off again, so no light set is sent.
    const std::vector<Row> rows = {
        {"opaque, unlit", 1, 255, 0x00, 0, opaque_mode_list, {no_cull, back, both_off}, false},
        {"translucent below 255", 2, 254, 0x04, 0, translucent_mode_list, {no_cull, back, both_off}, false},
        {"fully lit", 1, 255, 0x0C, 0, opaque_mode_list, {no_cull, back, lighting, shade_off}, true},
        {"ambient-lit while the ambient colour changed", 1, 255, 0x08, 1, opaque_mode_list, {no_cull, back, both_on}, true},
        {"ambient-lit otherwise unlit", 1, 255, 0x08, 0, opaque_mode_list, {no_cull, back, both_off}, false},
        {"mirrored culls front faces and ends culling back ones", 0, 255, 0x00, 0, opaque_mode_list,
         {no_cull, front, both_off, back_not_front}, false},
        {"mode 3 is never lit", 3, 255, 0x0C, 0, alternate_mode_list, {no_cull, back, lighting, shade_off, both_off}, false},
        {"mode 5 takes the alternate list", 5, 254, 0x00, 0, alternate_mode_list, {no_cull, back, both_off}, false},
    };
    const uint32_t segment_8 = game::dl::move_word(game::dl::mw_segment, 4 * 8, 0).w0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u8(c + cr::draw_flags, r.draw_flags);
        write_u32(ambient_changed, r.ambient_changed);
        const std::vector<Command> commands = emitted(r.alpha, r.mode);
        uint32_t render_list = 0;
        for (const Command& k : commands) {
            // The model's render mode is reached through segment 8, so the list that the segment
            // points to tells which of the three modes was chosen.
            if (k.first == segment_8) render_list = k.second;
        }
        EXPECT_EQ(render_list, r.render_list);
        EXPECT_EQ(only(commands, 0xD9), r.geometry);
        EXPECT_EQ(neighbours.count(game::fn::light_set_emit), r.lit ? 1u : 0u);
    }
}

TEST_F(ModelEmission, TheLightSetIsToldWhetherTheCharacterWasDrawnBefore) {
    const vaddr c = posed_character();
    write_u8(c + cr::draw_flags, 0x0C);
    // Bit 8 is the first draw's; the light flag gives it to every draw.
    struct Row {
        uint8_t light_flag;
        uint32_t first, later;
    };
    for (const Row& r : {Row{0, 10, 2}, Row{1, 10, 10}}) {
        neighbours.clear_calls();
        // Each row starts as a character that has not been drawn. The first emitted call then
        // marks it, and the second call sees the mark.
        write_u8(c + cr::drawn_once, 0);
        write_u8(game::emission_data::light_flag, r.light_flag);
        emitted(255, 1);
        emitted(255, 1);
        const auto calls = neighbours.calls_to(game::fn::light_set_emit);
        ASSERT_EQ(calls.size(), 2u);
        // 10 is bit 8 plus bit 2. Without the light flag the later draw loses the 8 and sends 2;
        // with the flag it stays at 10.
        EXPECT_EQ(calls[0].u32("flags"), r.first);
        EXPECT_EQ(calls[1].u32("flags"), r.later);
        EXPECT_EQ(calls[0].address("chosen"), game::emission_data::light_argument);
    }
    write_u8(game::emission_data::light_flag, 0);
}

// Parts hidden or plain by bit (part mod 32); the colour registers are sent
// again only when a part switches between plain and the character's own.
TEST_F(ModelEmission, PartsByTheirHiddenAndPlainBits) {
    // More than 32 parts, so that the 32-bit masks wrap: part 33 shares bit 1 with part 1, and
    // part 34 shares bit 2 with part 2, which is drawn.
    const vaddr c = posed_character(35);
    write_u32(c + cr::part_flags, 1u << 1);   // parts 1 and 33
    write_u32(c + cr::plain_parts, 1u << 3);  // parts 3 and 35 (there is none)
    write_u8(game::emission_data::level_env_colours, 0x11);
    write_u8(game::emission_data::level_env_colours + 1, 0x22);
    write_u8(game::emission_data::level_env_colours + 2, 0x33);
    const vaddr lists = read_u32(game::type_assets::char_type_display_lists + 4 * 10);
    std::vector<std::string> seen;  // the parts drawn and the colour sets between them
    for (const Command& k : emitted(200, 2)) {
        // The character's own colour is the level's 0x112233 with the alpha 200, 0xC8, behind it.
        // A plain part gets black at full alpha, 0x000000FF. The "?" would make any other colour
        // fail the comparison.
        if (k.first >> 24 == 0xFB) seen.push_back(k.second == 0x112233C8 ? "own" : k.second == 0xFF ? "plain" : "?");
        if (k.first != 0xDE000000) continue;
        for (uint32_t i = 0; i < 35; i++) {
            // plant_type gives every part its own list, so the address called tells which part it
            // is. Calls to shared lists match none and are left out.
            if (read_u32(lists + 4 * i) == k.second) seen.push_back(std::to_string(i));
        }
    }
    // Only part 3 is plain, so the colour goes to plain before it and back to the character's own
    // after it. The hidden parts 1 and 33 cause no colour change, and parts on the same colour
    // send none between them.
    std::vector<std::string> expected = {"own", "0", "2", "plain", "3", "own"};
    for (uint32_t i = 4; i < 35; i++) {
        if (i != 33) expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(seen, expected);
}

// The fog colour register: black with the fog level as alpha; the level's
// fog colour while the level has distance fog; a tint's colour and weight
// in place of either.
TEST_F(ModelEmission, TheFogColourIsTheLevelsOrTheTints) {
    using namespace game::emission_data;
    const vaddr c = posed_character();
    write_u32(values + 12, 200);
    const vaddr info = read_u32(game::state_data::level_info_header);
    for (uint32_t i = 0; i < 3; i++) write_u8(level_fog_colour + i, static_cast<uint8_t>(0x12 + 0x22 * i));
    const auto fog = [&] { return only(emitted(255, 1), 0xF8); };
    EXPECT_EQ(fog(), (std::vector<Command>{{0xF8000000, 0x000000C8}}));
    write_u16(info + level_fog_flag, 1);
    EXPECT_EQ(fog(), (std::vector<Command>{{0xF8000000, 0x123456C8}})) << "the level's fog colour";
    write_u16(info + level_fog_flag, 0);
    write_u8(c + cr::tint_mode, game::tint_mode::flash_decay);
    write_u8(c + cr::glow[0], 255);
    // The top byte, 0x80, is the tint's weight and the rest is its colour, pure red. The weight
    // scaled by the glow of 255 is 127, and taken from 255 that leaves 128, or 0x80, as the fog
    // alpha.
    write_u32(c + cr::tint_colour, 0x80FF0000);
    EXPECT_EQ(fog(), (std::vector<Command>{{0xF8000000, 0xFF000080}})) << "red at 255 - (255 x 128 >> 8)";
    write_u8(c + cr::tint_mode, 0);
}

TEST_F(ModelEmission, TypeKeepAlive) {
    using game::type_assets::type_keep_alive;
    const vaddr c = character(3, 10);
    const vaddr placement = data(0x30);
    struct Row {
        const char* what;
        uint32_t room;
        uint8_t preload, before;
        int32_t placement_byte;  // -1: no placement
        uint8_t after;
    };
    // The countdown is in frames at 30 for each second: placement byte 4 gives 120. It is only
    // raised, so 200 stays. 255 is a permanent mark that neither raises nor falls, except that
    // room 29 overwrites everything with 2 unless the preload byte is set.
    const Row rows[] = {
        {"seconds of keep-alive raise the countdown", 1, 0, 10, 4, 120},
        {"a higher countdown stays", 1, 0, 200, 4, 200},
        {"placement byte 255 leaves it", 1, 0, 10, 255, 10},
        {"placement byte 0 sets 3", 1, 0, 10, 0, 3},
        {"no placement sets 3", 1, 0, 10, -1, 3},
        {"255 is kept for good", 1, 0, 255, 4, 255},
        {"room 29 sets 2, even over 255", 29, 0, 255, 4, 2},
        {"room 29 with the preload byte set goes by the placement", 29, 1, 10, 4, 120},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(game::state_data::current_room, r.room);
        write_u8(game::emission_data::preload_flag, r.preload);
        write_u8(type_keep_alive + 10, r.before);
        // For -1 the record has no placement at all. The byte written below then goes to a
        // placement that nothing points to and has no effect on the row.
        write_u32(c + cr::placement_rec, r.placement_byte < 0 ? 0 : placement);
        write_u8(placement + game::emission_data::placement_keep_alive, static_cast<uint8_t>(r.placement_byte));
        call(game::char_type_keep_alive, c);
        EXPECT_EQ(read_u8(type_keep_alive + 10), r.after);
    }
    write_u32(game::state_data::current_room, 0);
    write_u8(game::emission_data::preload_flag, 0);
}

TEST_F(ModelEmission, LightShadeOfTheShadedMode) {
    const vaddr c = character(3, 10);
    // Two colours of three bytes each. The shade is 255 less their average: (10 + 50) / 2 = 30
    // gives 225. The last pair adds up to the odd number 101, whose half drops to 50 and gives
    // 205.
    const uint8_t colours[6] = {10, 20, 30, 50, 60, 71};
    for (uint32_t i = 0; i < 6; i++) write_u8(c + cr::colour_a[0] + i, colours[i]);
    const vaddr out = data(12);
    for (const uint8_t flags : {uint8_t{0x04}, uint8_t{0x0C}, uint8_t{0x00}}) {
        write_u8(c + cr::draw_flags, flags);
        call(game::char_light_shade, 3u, out);
        const std::vector<uint32_t> words = {read_u32(out), read_u32(out + 4), read_u32(out + 8)};
        // Flag 0x04 has to stand alone. With 0x08 beside it, or with neither, the shade is plain
        // white.
        EXPECT_EQ(words, flags == 0x04 ? (std::vector<uint32_t>{225, 215, 205}) : (std::vector<uint32_t>{255, 255, 255}))
            << "draw flags " << int(flags);
    }
}

// Clip distances 0.5 and 1 and a scale of 1/256 put the fog between
// 1 / w = 1.25 (full fog) and 1.75 (none) for the ranges 64 and 192.
TEST_F(ModelEmission, FogByTheDepthBetweenTheLevelsRange) {
    using namespace game::emission_data;
    const vaddr c = character(3, 10);
    write_f32(view_depth_near, 0.5f);
    write_f32(view_depth_far, 1.0f);
    write_f32(fog_scale, 1.0f / 256.0f);
    write_f32(fog_w_default, 1.0f);
    write_u16(level_fog_range, 64);
    write_u16(level_fog_range + 2, 192);
    const vaddr clip = world_clip_matrices + 64;  // view 1: w = z
    for (uint32_t i = 0; i < 16; i++) write_f32(clip + 4 * i, 0.0f);
    // Element [2][3] copies z into w and [3][2] gives a constant depth of 1, so the z a row plants
    // on the character is the w that the fog is worked out from.
    write_f32(clip + 4 * (4 * 2 + 3), 1.0f);
    write_f32(clip + 4 * (4 * 3 + 2), 1.0f);
    const vaddr out = data(16);
    struct Row {
        float z;
        uint32_t fog;
    };
    // The register value runs the other way from the fog: 255 is clear and 0 is full fog. At 1 / w
    // = 1.5, halfway, it is 127, and at 1.375, a quarter of the way, 63. Values outside the range
    // are held at the ends. A point behind the eye has a negative w and counts as clear. At z 0
    // there is no reciprocal, and the result is the one a w of 1 gives.
    const Row rows[] = {{0.5f, 255}, {0.55f, 255}, {1.0f / 1.5f, 127}, {1.0f / 1.375f, 63}, {0.8f, 0}, {1.0f, 0}, {-2.0f, 255}, {0.0f, 0}};
    for (const Row& r : rows) {
        write_f32(c + cr::pos[2], r.z);
        call(game::char_fog_level, c, out, 1u);
        EXPECT_EQ(read_u32(out + 12), r.fog) << "z " << r.z;
    }
}

TEST_F(ModelEmission, TextureScrollTilesOfTheTypesTextureRecord) {
    using namespace game::type_assets;
    const vaddr records = data(12 * 6);
    write_u16(records + 12 * 5 + 8, 32);  // types 1 to 4 size by record 5
    write_u16(records + 12 * 5 + 10, 16);
    write_u16(records + 8, 64);  // record 0, for another type
    write_u16(records + 10, 64);
    for (const uint8_t type : {uint8_t{2}, uint8_t{9}}) {
        write_u32(char_type_textures + 4 * type, records);
        write_u16(char_type_texture_counts + 2 * type, 6);
    }
    const vaddr c = character(3, 2);
    // Chosen to cross both ends of the 12-bit tile coordinate. Each scroll has 2 added and is cut
    // to 12 bits: -3 gives 0xFFF and 4094 gives 0x000, while 100 and 0 simply become 0x066 and
    // 0x002.
    const int16_t s[2] = {-3, 100}, t[2] = {4094, 0};
    for (uint32_t i = 0; i < 2; i++) {
        write_u16(c + cr::tex_scroll_s[i], static_cast<uint16_t>(s[i]));
        write_u16(c + cr::tex_scroll_t[i], static_cast<uint16_t>(t[i]));
    }
    auto tiles = [&] {
        const vaddr start = list_start();
        const vaddr end = U32(call(game::char_texture_scroll_tiles, start, 3u));
        std::vector<Command> out;
        for (vaddr at = start; at < end; at += 8) out.emplace_back(read_u32(at), read_u32(at + 4));
        return out;
    };
    // Tile 5 takes the first scroll pair and tile 4 the second. Sizes are in quarter texels less
    // 2: 32 x 4 - 2 = 0x7E and 16 x 4 - 2 = 0x3E. Type 9 is sized by record 0 instead, so 64 gives
    // 0xFE both ways.
    EXPECT_EQ(tiles(), (std::vector<Command>{{0xF2FFF000, 0x0507E03E}, {0xF2066002, 0x0407E03E}}));
    write_u8(c + cr::type, 9);
    EXPECT_EQ(tiles(), (std::vector<Command>{{0xF2FFF000, 0x050FE0FE}, {0xF2066002, 0x040FE0FE}}));
    // Without texture records there is no size to work with, so nothing may be written, not even
    // for a scroll that is set.
    write_u8(c + cr::type, 7);  // no texture records
    EXPECT_TRUE(tiles().empty());
    write_u8(c + cr::type, 137);
    EXPECT_TRUE(tiles().empty());
    EXPECT_EQ(neighbours.count(game::fn::char_timer_gauge_scroll), 1u);
    write_u8(c + cr::type, 186);
    tiles();
    EXPECT_EQ(neighbours.count(game::fn::char_timer_gauge_scroll), 2u) << "type 186's gauge too";

    // The record that sizes the tiles by type: its width is 8 (i + 1) here.
    const vaddr many = data(12 * 15);
    for (uint32_t i = 0; i < 15; i++) {
        write_u16(many + 12 * i + 8, static_cast<uint16_t>(8 * (i + 1)));
        write_u16(many + 12 * i + 10, 8);
    }
    // Types 1 and 4 are the two ends of the range that uses record 5, and 0 and 5 are the
    // neighbours just outside it. Since every record has its own width, the size in the command
    // names the record: record 5 has width 48, which gives 190.
    for (auto [type, record] : {std::pair{0, 14}, {150, 7}, {40, 4}, {1, 5}, {4, 5}, {5, 0}}) {
        SCOPED_TRACE(type);
        write_u32(char_type_textures + 4 * type, many);
        write_u16(char_type_texture_counts + 2 * type, 15);
        write_u8(c + cr::type, static_cast<uint8_t>(type));
        const auto list = tiles();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].second >> 12 & 0xFFF, (32u * (record + 1) - 2) & 0xFFF);
    }
}

TEST_F(CharacterDrawing, ShadowsOfTheSeen) {
    plant_type(10, 3);
    plant_type(77, 3);
    for (const uint8_t type : {uint8_t{10}, uint8_t{77}}) {
        neighbours.clear_calls();
        const vaddr c = drawable(3, type);
        // The shadow's size. The "no shadow size" row further down sets it to 0, which alone is
        // enough to lose the shadow.
        write_u16(c + cr::type_value, 20);
        call(game::chars_shadows_update);
        const auto made = neighbours.calls_to(game::fn::shadow_create);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].address("owner"), c);
        EXPECT_EQ(made[0].u32("texture"), type == 77 ? 2u : 0u);
        EXPECT_EQ(made[0].u32("fade"), type == 77 ? 1u : 0u);
        EXPECT_EQ(read_u32(c + cr::owned_object), shadow_object);
        // The second update finds the shadow already on the record. Making another would lose the
        // pointer to the first, so the count must stay at one.
        call(game::chars_shadows_update);
        EXPECT_EQ(neighbours.calls_to(game::fn::shadow_create).size(), 1u) << "kept while seen";
    }

    // Each condition that takes the shadow away destroys it.
    neighbours.fake(game::fn::object_destroy);
    const vaddr c = game::character_of_slot(3);
    struct Row {
        const char* what;
        std::function<void()> make, undo;
    };
    // Each row spoils a single condition and undoes it again, so that the next row starts from a
    // character that would keep its shadow.
    const Row rows[] = {
        {"not drawn", [&] { write_u8(c + cr::sub_kind, 3); }, [&] { write_u8(c + cr::sub_kind, 0); }},
        {"no shadow wanted", [&] { write_u8(c + cr::sub_mark, 1); }, [&] { write_u8(c + cr::sub_mark, 0); }},
        {"draw flag 0x10", [&] { write_u8(c + cr::draw_flags, 0x10); }, [&] { write_u8(c + cr::draw_flags, 0); }},
        {"no shadow size", [&] { write_u16(c + cr::type_value, 0); }, [&] { write_u16(c + cr::type_value, 20); }},
        {"owned", [&] { write_u8(c + cr::owner, 1); }, [&] { write_u8(c + cr::owner, 0); }},
        {"sunk below -150",
         [&] {
             write_u8(c + cr::shadow_depth_check, 1);
             write_u16(c + cr::draw_offset, static_cast<uint16_t>(-151));
         },
         [&] {
             write_u8(c + cr::shadow_depth_check, 0);
             write_u16(c + cr::draw_offset, 0);
         }},
        {"seen in no view", [&] { write_u8(c + cr::view_alpha[0], 0); }, [&] { write_u8(c + cr::view_alpha[0], 255); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row's update clears the pointer, so a shadow is put back by hand before the next
        // condition is tried.
        write_u32(c + cr::owned_object, shadow_object);
        neighbours.clear_calls();
        row.make();
        call(game::chars_shadows_update);
        EXPECT_EQ(read_u32(c + cr::owned_object), 0u);
        ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
        row.undo();
    }
    // The limit is exclusive: -150 keeps the shadow and -151, in the rows above, loses it. With
    // the check switched off -151 keeps it as well.
    write_u8(c + cr::shadow_depth_check, 1);
    write_u16(c + cr::draw_offset, static_cast<uint16_t>(-150));
    write_u32(c + cr::owned_object, shadow_object);
    call(game::chars_shadows_update);
    EXPECT_EQ(read_u32(c + cr::owned_object), shadow_object) << "-150 itself keeps it";
    write_u8(c + cr::shadow_depth_check, 0);
    write_u16(c + cr::draw_offset, static_cast<uint16_t>(-151));
    call(game::chars_shadows_update);
    EXPECT_EQ(read_u32(c + cr::owned_object), shadow_object) << "sunk, but not checked";
}

// Builds small region trees by hand and asks the real lookup about points in them. It also covers
// the cursor that steps through the characters under the region test.
class RegionChecks : public test::DrawFixture {
protected:
    // A node: region bits, sibling and child offsets, half size, centre.
    void node(vaddr at, int16_t bits, int16_t next, uint16_t half, int16_t cx, int16_t cz, int16_t child) {
        // Seven 16-bit fields, 14 bytes, placed 16 apart by the test. The sibling and child
        // offsets are in bytes from the node itself, and 0 means that there is none.
        const int16_t fields[7] = {0, bits, next, static_cast<int16_t>(half), cx, cz, child};
        for (uint32_t i = 0; i < 7; i++) write_u16(at + 2 * i, static_cast<uint16_t>(fields[i]));
    }
    uint32_t at(int16_t x, int16_t z, uint32_t bit) {
        // The coordinates are sign-extended into the argument words, so a negative place reaches
        // the lookup as a negative number.
        return U32(call(game::col_region_at, 0u, U32(static_cast<int32_t>(x)), U32(static_cast<int32_t>(z)), bit));
    }
};

TEST_F(RegionChecks, RegionsDecideByTheFirstContainingSibling) {
    neighbours.fake(game::fn::col_select_set);
    const vaddr tree = data(0x100);
    write_u32(game::region_data::collision_root, 0);
    EXPECT_EQ(at(0, 0, 0), 1u) << "an empty tree";
    write_u32(game::region_data::collision_root, tree);
    // Root 0 at (0, 0) half 100, marked 1; its children: a leaf at (-50, 0)
    // half 50 marked 1, then a leaf at (50, 0) half 50 unmarked. Root 1 at
    // (300, 0) half 100, unmarked, then root 2 over the same square, marked.
    node(tree, 0x3, 0x10, 100, 0, 0, 0x30);
    node(tree + 0x10, 0x0, 0x10, 100, 300, 0, 0);
    node(tree + 0x20, 0x1, 0, 100, 300, 0, 0);
    node(tree + 0x30, 0x1, 0x10, 50, -50, 0, 0);
    node(tree + 0x40, 0x0, 0, 50, 50, 0, 0);
    struct Row {
        int16_t x, z;
        uint32_t bit, result;
    };
    // A result of 0 means in a region marked for the bit. (0, 50) lies on the shared edge of both
    // leaves and the first one, marked, decides; edges and corners count as inside. (0, 80) is in
    // a marked parent but in neither child, which gives 1. (300, 0) stops at the unmarked root and
    // never gets to the marked one behind it.
    const Row rows[] = {{-50, 0, 0, 0}, {0, 50, 0, 0},   {60, 0, 0, 1},     {-50, 0, 1, 1},
                        {0, 80, 0, 1},  {0, 101, 0, 1},  {300, 0, 0, 1},    {-100, -50, 0, 0}};
    for (const Row& r : rows) EXPECT_EQ(at(r.x, r.z, r.bit), r.result) << r.x << ", " << r.z << " bit " << r.bit;
}

TEST_F(RegionChecks, TheCursorCyclesOverFlaggedCharacters) {
    write_u8(game::region_data::region_cursor_active, 1);
    write_u8(game::region_data::region_cursor, 4);
    write_u32(drawable(4, 10) + cr::flags, game::region_data::region_flag);
    call(game::char_region_cursor_advance);
    // With no other flagged character the search goes all the way round and comes back to slot 4.
    EXPECT_EQ(read_u8(game::region_data::region_cursor), 4u) << "a single flagged character keeps it";
    write_u32(drawable(2, 10) + cr::flags, game::region_data::region_flag);
    call(game::char_region_cursor_advance);
    // From 4 the search looks at 5 to 24 first and finds nobody, then starts again at 0 and meets
    // slot 2.
    EXPECT_EQ(read_u8(game::region_data::region_cursor), 2u) << "wrapping from 24 to 0";
}

// Adds nothing of its own; it names a suite over the fixture that can also plant attachment models
// and list the attachments made.
class CharacterFrameHeadless : public test::AttachmentFixture {};

// Five frames of the whole character drawing: an owner with an attachment
// that reflects in the floor below it, an owned character and a sprite.
TEST_F(CharacterFrameHeadless, FramesStayTheSame) {
    plant_type(10, 5);
    plant_type(11, 3);
    const vaddr player = drawable(0, 10);
    write_u8(player + cr::id, 7);
    const vaddr owned = drawable(1, 11);
    // Owner 1 is slot 0, the player, so this character hangs on one of the joints posed just
    // before it.
    write_u8(owned + cr::owner, 1);
    write_u32(owned + cr::link_arg, 2);
    const vaddr sprite = drawable(2, 255);
    write_u8(sprite + cr::sub_kind, game::life_state::sprite);
    write_u8(sprite + cr::sprite_size, 4);
    write_u16(sprite + cr::sprite_step, 256);
    test::plant_texture_size_tables(rdram);
    test::plant_loaded_asset(rdram, 1, data(512), 512);
    write_u32(game::draw_pass_data::sprite_table + 4 * 0, test::SpriteHeader{1, 4, 16, 16}.write(rdram, data(16)));
    plant_model(20, 3);
    write_f32(player + cr::pos[1], 50.0f);
    for (uint32_t i = 0; i < 3; i++) write_u8(game::emission_data::level_env_colours + i, static_cast<uint8_t>(0x44 + 0x11 * i));
    call(game::char_draw_buffers_swap);
    ASSERT_NE(create(player, {.flags = 0x04}), 0u);

    std::vector<uint32_t> counts;
    size_t blocks = 0;
    for (uint32_t frame = 0; frame < 5; frame++) {
        SCOPED_TRACE(frame);
        // The parity alternates, so the frames take turns with the two matrix buffers and the two
        // display lists. It has to be set before the swap, which reads it.
        write_u8(game::frame_parity, static_cast<uint8_t>(frame & 1));
        call(game::char_draw_buffers_swap);
        call(game::reflections_clear);
        // The order of the steps matters: the reflection mirrors a body that must already be
        // posed, and the fixed-point conversion comes after the steps that still work on the
        // matrices as floats.
        call(game::chars_prepare_all);
        call(game::char_reflection_add, 1u, 0u, game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(0.0f),
             game::float_bits(0.0f), game::float_bits(100.0f), game::float_bits(150.0f), game::float_bits(127.0f));
        call(game::chars_shadows_update);
        vaddr dl = list_start();
        // The cursor is passed from step to step, so the opaque pass, the reflections and the
        // translucent pass form one continuous list, the order in which blending needs them.
        dl = draw(1, 0, dl);
        dl = U32(call(game::reflections_draw_bodies, dl, 0u));
        dl = draw(2, 0, dl);
        call(game::chars_secondary_pass);
        call(game::char_matrices_to_fixed);
        counts.push_back(commands(list_start(), dl));
        // The player's 5 joints and the owned character's 3, and then 5 more for the mirrored
        // player. The sprite takes no matrices.
        EXPECT_EQ(read_u16(char_matrix_count), 8u + 5u) << "the poses and the mirrored body";
        EXPECT_EQ(read_u8(game::reflection_data::reflection_count), 2u) << "the body and its attachment";
        EXPECT_EQ(read_u8(game::char_matrices_fixed), 1u);
        // The player in slot 0 is posed first and takes five matrices, so the owned character's
        // begin 5 x 64 bytes into the buffer of this parity.
        EXPECT_EQ(read_u32(owned + cr::joints), read_u32(char_matrix_buffers + 4 * (frame & 1)) + 5 * 64);
        // Measured at the end of the second frame, when both parities have been through once.
        // After that, a block count that changes from frame to frame would mean allocations that
        // are not given back.
        if (frame == 1) blocks = ledger().size();
        if (frame > 1) {
            EXPECT_EQ(ledger().size(), blocks) << "the heap does not grow";
        }
    }
    // Nothing in the scene moves except the sprite's frame, so each frame has to write the same
    // number of commands.
    for (uint32_t c : counts) EXPECT_EQ(c, counts[0]);
    // The attachment's three lists are drawn twice: in the opaque pass and
    // mirrored with its owner's reflection.
    const auto list = test::decode_display_list(rdram, list_start(), list_start() + 8 * counts.back());
    const vaddr lists = read_u32(listed().front() + game::char_attachment::lists);
    // A plain call to the first of the attachment's lists. That address belongs to the attachment
    // alone, so counting the calls counts how often it was drawn.
    const auto calls_first_list = [&](const test::DlRecord& d) { return d.w0 == 0xDE000000 && d.w1 == read_u32(lists); };
    EXPECT_EQ(std::count_if(list.begin(), list.end(), calls_first_list), 2);
    // Every environment colour drawn, the mirrored attachment's too, is the
    // level's in its own order.
    size_t env_colours = 0;
    for (const test::DlRecord& d : list) {
        if (d.w0 != 0xFB000000) continue;
        env_colours++;
        // The alpha byte is shifted out because it differs between passes. The remaining 0x445566
        // has three different bytes, so a swapped colour order would show.
        EXPECT_EQ(d.w1 >> 8, 0x445566u);
    }
    // Makes sure that the loop compared something: a list without any environment colour would
    // pass the check above without proving anything.
    EXPECT_GE(env_colours, 2u);
}

} // namespace draw_pass_test
