// The lit model effect on the real heap, object lists, lights and model
// cache, with model instances made by a stand-in that takes a use of a
// cached model and blocks from the real heap (the real one starts an
// animation from cartridge data), the animation start and pose step
// recorded, and recording fakes as its callbacks: the class its flags pick, the instance
// that holds its root matrices, a failed instance, light arrays by view,
// the callbacks and fade of its update, the lists its draw emits, and the
// matrices and steps of its own callbacks.
#include <gtest/gtest.h>

#include "game/attach_effects/lit_effects.h"
#include "game/characters/character_frame.h"
#include "game/chardraw/model_assets.h"
#include "game/effects/particles.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game/scripting/object_commands.h"
#include "game/modes/object_messages.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/cursor_fakes.h"
#include "blend_fakes.h"
#include "game/attach_effects/textured_quad.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_messages.h"

namespace lit_model_effect_test {

using game::vaddr;
namespace lm = game::lit_model_effect;
namespace lmd = game::lit_model_data;
namespace mb = game::effect_motion_block;
namespace mi = game::model_instance;
namespace cd = game::object_class_descriptor;

// Two update callbacks and a pre-draw callback, each a bare address that SetUp puts in a table and
// backs with a recording fake.
constexpr vaddr callback_a = 0x15AC0000, callback_b = 0x15AC0100, predraw_routine = 0x15AC0200;
constexpr uint32_t model = 12;

// SetUp plants a cached model, a template and the callback tables. Tests change the template
// through set() before create(), or write to the effect afterwards, then run one routine. Template
// changes do not reach an effect that already exists.
class LitModelEffectTest : public test::GameFixture {
protected:
    static constexpr vaddr templ = 0x80600000, asset = 0x80640000, list = 0x80660000, block = 0x80670000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x30000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // The flags can pick any of these three classes, so each needs the real destroy and free
        // routines for an effect to end properly.
        for (uint32_t cls : {lmd::class_plain, lmd::class_76, lmd::class_91}) {
            write_u32(game::object_class_descriptor_of(cls) + cd::destroy, game::fn::lit_matrix_effect_destroy.address);
            write_u32(game::object_class_descriptor_of(cls) + cd::free, game::fn::lit_matrix_effect_free.address);
        }
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_f32(game::character_frame::frame_time_inverse, 1.0f);
        write_u32(game::particle_globals::last_view_index, 0);
        // A model already in the cache: two lists, one joint.
        write_u8(game::model_cache::model_asset_refcounts + model, 1);
        write_u32(game::model_cache::model_asset_pointers + 4 * model, asset);
        // The header gives the address of the list table and its size in bytes. Eight bytes of
        // four-byte entries make the two lists that the draw later calls.
        write_u32(asset, asset + 0x40);
        write_u32(asset + 4, 8);
        write_u32(asset + 8, asset + 0x60);
        write_u32(asset + 0x0C, 16);
        write_u32(asset + 0x40, 0x06001000);
        write_u32(asset + 0x44, 0x06002000);
        // Zeroing first makes every field a test does not set start from a known value. The
        // callback indices then need -1, since 0 would be a valid table index.
        for (uint32_t i = 0; i < lm::template_size; i += 4) write_u32(templ + i, 0);
        set(lm::update_a, -1);
        set(lm::update_b, -1);
        set(lm::predraw, -1);
        set(lm::postdraw, -1);
        set(lm::asset, model);
        // Eight bytes cover both colours with their alphas, so an effect is fully opaque unless a
        // test lowers one.
        for (uint32_t i = 0; i < 8; i++) write_u8(templ + (lm::first_colour - 0x10) + i, 255);
        // Callback A sits at index 1 of its table and callback B at index 2 of its own, so looking
        // an index up in the wrong table would miss the fake.
        write_u32(lmd::lit_matrix_callbacks_a + 4, callback_a);
        write_u32(lmd::lit_matrix_callbacks_b + 8, callback_b);
        write_u32(lmd::lit_matrix_predraw + 4, predraw_routine);
        neighbours.fake(callback_a, [this](uint8_t*, recomp_context* c) { c->r2 = a_result; });
        neighbours.fake(callback_b, [this](uint8_t*, recomp_context* c) { c->r2 = b_result; });
        // The callback answers in two ways: it writes whether to show the model through its fifth
        // argument, and it returns the list cursor, here unmoved.
        neighbours.fake(predraw_routine, [this](uint8_t* r, recomp_context* c) {
            game::write_u8(r, game::arg_word(r, c, 4), shown);
            c->r2 = c->r4;
        });
        neighbours.fake(game::fn::model_instance_create, [this](uint8_t* r, recomp_context* c) { make_instance(r, c); });
        // The animation start and the pose step are only recorded, so tests can check their
        // arguments and how often they run.
        neighbours.fake(game::fn::model_instance_set_animation);
        neighbours.fake(game::fn::model_instance_update_pose);
    }

    // Field offsets count from the start of the effect, but the template holds what lands at +0x10
    // onwards, so the base is moved back by 0x10.
    template <typename T, typename V>
    void set(game::RecordField<T> f, V v) {
        game::store(rdram, templ - 0x10, f, v);
    }
    // The fixed arguments are animation 3 at speed 0.5 and the extra word 0x77, which the creation
    // test looks for again.
    vaddr create(uint32_t lights = 0, uint32_t tail = 0) {
        return U32(call(game::lit_matrix_effect_create, templ, 3u, game::float_bits(0.5f), lights, 0x77u, tail, 0xFFu, 0u));
    }
    uint8_t class_of(vaddr e) { return read_u8(e + game::listed_object::class_no); }
    // Valid for the address of a heap block only, as the owner byte lies in the header just before
    // it.
    uint8_t owner_of(vaddr b) { return read_u8(b - 4); }

    // (model, word, table*, count*, sp: base*, word*, instance*) -> 0, or 1
    // with the instance word left stale, as the real one leaves it.
    void make_instance(uint8_t* r, recomp_context* c) {
        const uint32_t n = U32(c->r4);
        const vaddr table_out = U32(c->r6), count_out = U32(c->r7);
        const vaddr base_out = game::arg_word(r, c, 4), instance_out = game::arg_word(r, c, 6);
        // Every call starts with a pointer that looks usable but is not. A caller must go by the
        // result, since testing the instance word for zero would take a failure for success.
        write_u32(instance_out, 0x80123450);
        c->r2 = 1;
        if (n != model) return;
        const vaddr inst = game::heap::alloc(r, c, {mi::size, game::heap::Owner::level});
        // The instance starts zeroed, so root matrix pointers found in it later were put there by
        // the effect's creation.
        for (uint32_t i = 0; i < mi::size; i += 4) write_u32(inst + i, 0);
        // One joint needs one matrix of 64 bytes, and there is a block for each frame parity.
        for (uint32_t p = 0; p < 2; p++) {
            write_u32(inst + mi::joint_matrices + 4 * p, game::heap::alloc(r, c, {64, game::heap::Owner::level}));
        }
        // Success takes one use of the model. Destroy and free must give back exactly one, which
        // the tests check by comparing this count.
        write_u8(game::model_cache::model_asset_refcounts + n, read_u8(game::model_cache::model_asset_refcounts + n) + 1);
        write_u32(table_out, read_u32(asset));
        // The header stores the table's size in bytes, so 8 becomes a count of 2.
        write_u8(count_out, static_cast<uint8_t>(read_u32(asset + 4) / 4));
        write_u32(base_out, asset + 0x18);
        // The stale pointer is replaced only here, once the instance is complete, and the result
        // turns to 0 for success.
        write_u32(instance_out, inst);
        c->r2 = 0;
    }

    // The answers of callbacks A and B, read when the fakes run; 0 ends the effect.
    uint32_t a_result = 1, b_result = 1;
    uint8_t shown = 1;
};

TEST_F(LitModelEffectTest, CreationPicksTheClassAndHandsTheInstanceItsRootMatrices) {
    const struct {
        uint8_t flags;
        uint32_t cls;
    } cases[] = {{0, 54}, {lm::class_76, 76}, {lm::class_91, 91}, {lm::class_91 | lm::class_76, 91}};
    // The last case sets both flags, and class 91 wins over class 76.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.flags});
        set(lm::flags, c.flags);
        // Each case expects exactly one animation start, so the calls of earlier cases must go.
        neighbours.clear_calls();
        const vaddr e = create();
        ASSERT_NE(e, 0u);
        EXPECT_EQ(class_of(e), c.cls);
        EXPECT_EQ(read_u8(e + lm::flags), c.flags);
        const vaddr inst = read_u32(e + lm::instance);
        ASSERT_NE(inst, 0u);
        // The matrices live inside the effect and the instance just points at them, one per
        // parity, 64 bytes apart. The instance therefore must not be used after the effect's
        // memory is gone.
        EXPECT_EQ(read_u32(inst + mi::root_matrix), e + lm::root_matrices);
        EXPECT_EQ(read_u32(inst + mi::root_matrix + 4), e + lm::root_matrices + 64);
        // Creation has to fill both matrices, so the check looks at the last element of the second
        // one.
        EXPECT_EQ(read_f32(e + lm::root_matrices + 64 + 4 * 15), 1.0f) << "identity";
        EXPECT_EQ(read_u32(e + lm::lists), asset + 0x40);
        EXPECT_EQ(read_u8(e + lm::list_count), 2);
        EXPECT_EQ(read_u32(e + lm::model_base), asset + 0x18);
        EXPECT_EQ(read_u32(e + lm::extra), 0x77u);
        const auto starts = neighbours.calls_to(game::fn::model_instance_set_animation);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].address("instance"), inst);
        EXPECT_EQ(starts[0].u32("restart"), 1u);
        EXPECT_EQ(starts[0].u32("index"), 3u);
        EXPECT_EQ(starts[0].f32("speed"), 0.5f);
    }
}

TEST_F(LitModelEffectTest, AFailedInstanceEndsTheEffectAtOnce) {
    set(lm::asset, game::model_cache::model_count);  // no such model
    // The count is taken before the attempt, because a failed creation must not give back a use it
    // never took.
    const uint8_t users = read_u8(game::model_cache::model_asset_refcounts + model);
    neighbours.clear_calls();
    EXPECT_EQ(create(3), 0u);
    EXPECT_TRUE(neighbours.count(game::fn::model_instance_set_animation) == 0);
    EXPECT_EQ(read_u8(game::model_cache::model_asset_refcounts + model), users);
    // The one object made went to the retired class.
    uint32_t retired = 0;
    // The limit of 8 keeps a damaged list from looping forever; one entry is expected.
    for (vaddr o = read_u32(game::object_list_head(0, game::object_data::retired_class)); o != 0 && retired < 8;
         o = read_u32(o + game::listed_object::next)) {
        retired++;
    }
    EXPECT_EQ(retired, 1u);
    // Undoing a half-made effect must leave the heap's block chain intact.
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(LitModelEffectTest, LightArraysGoToAtMostFourViewsAndComeBackWithTheModel) {
    const struct {
        int32_t last_view;
        uint32_t arrays;
    } cases[] = {{0, 1}, {2, 3}, {3, 4}, {7, 4}};
    // The count is the last view index plus one, at most four: index 2 gives 3 arrays, and index 7
    // gives 4 rather than 8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last_view);
        write_u32(game::particle_globals::last_view_index, static_cast<uint32_t>(c.last_view));
        const vaddr e = create(2);
        for (uint32_t v = 0; v < 4; v++) EXPECT_EQ(read_u32(e + lm::light_arrays + 4 * v) != 0, v < c.arrays) << v;
        ASSERT_NE(read_u32(e + lm::light_state), 0u);
        // Read after creation, so it includes this effect's use, and destroy must bring it down by
        // one.
        const uint8_t users = read_u8(game::model_cache::model_asset_refcounts + model);
        call(game::object_destroy, e);
        // The light state is not freed at once but passed to another owner, and its header stays
        // readable.
        EXPECT_EQ(owner_of(read_u32(e + lm::light_state)), static_cast<uint32_t>(game::heap::Owner::three_frames));
        EXPECT_EQ(read_u8(game::model_cache::model_asset_refcounts + model), users - 1) << "the model's use goes back";
        EXPECT_EQ(class_of(e), game::object_data::retired_class);
    }
}

TEST_F(LitModelEffectTest, UpdateRunsBothCallbacksPosesAndFades) {
    struct Case {
        const char* name;
        uint8_t flags;
        int16_t life;
        uint32_t a, b;
        size_t a_calls, b_calls, poses;
        bool ends;
        uint8_t alpha;
    };
    // Both callbacks run before either answer counts, so B is still called when A has said 0.
    // Ending skips the pose step. A spent life ends the effect before any callback. In the last
    // row the life drops from 5 to 4 first, is below the start of 8, and gives an alpha of 4 x 10
    // = 40.
    const Case cases[] = {
        {"both keep it", 0, 5, 1, 1, 1, 1, 1, false, 255},
        {"B runs in the update where A ends it", 0, 5, 0, 1, 1, 1, 0, true, 255},
        {"B ends it", 0, 5, 1, 0, 1, 1, 0, true, 255},
        {"life runs out first", lm::counts_down, 0, 1, 1, 0, 0, 0, true, 255},
        {"the fade lowers the first alpha", lm::counts_down | lm::fades, 5, 1, 1, 1, 1, 1, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(lm::flags, c.flags);
        set(lm::life, c.life);
        set(lm::update_a, 1);
        set(lm::update_b, 2);
        set(lm::fade_start, 8);
        set(lm::fade_rate, 10);
        a_result = c.a;
        b_result = c.b;
        const vaddr e = create();
        // Dropping the calls made by creation leaves those of the single update to count.
        neighbours.clear_calls();
        call(game::lit_matrix_effect_update, e);
        EXPECT_EQ(neighbours.calls_to(callback_a).size(), c.a_calls);
        EXPECT_EQ(neighbours.calls_to(callback_b).size(), c.b_calls);
        EXPECT_EQ(neighbours.count(game::fn::model_instance_update_pose), c.poses);
        EXPECT_EQ(class_of(e) == game::object_data::retired_class, c.ends);
        EXPECT_EQ(read_u8(e + lm::first_alpha), c.alpha);
    }
}

TEST_F(LitModelEffectTest, TheDrawPicksTheSegmentEightListByAlpha) {
    struct Case {
        const char* name;
        uint8_t flags, first_alpha, second_alpha;
        vaddr segment8;
    };
    // The opaque list is used only when both alphas are 255; 254 in one is enough for the
    // translucent list. The second_lists flag switches to the other pair under the same rule. An
    // alpha of 0 still draws.
    const Case cases[] = {
        {"opaque", 0, 255, 255, lmd::opaque_list},
        {"faded", 0, 254, 255, lmd::translucent_list},
        {"second colour translucent", 0, 255, 10, lmd::translucent_list},
        {"second pair, opaque", lm::second_lists, 255, 255, lmd::opaque_list_b},
        {"second pair, faded", lm::second_lists, 0, 255, lmd::translucent_list_b},
    };
    for (const Case& c : cases) {
        for (uint8_t parity : {0, 1}) {
            SCOPED_TRACE(c.name);
            write_u8(game::frame_parity, parity);
            set(lm::flags, c.flags);
            const vaddr e = create();
            // The alphas are set on the effect itself, because the template gave it 255 for both.
            write_u8(e + lm::first_alpha, c.first_alpha);
            write_u8(e + lm::second_alpha, c.second_alpha);
            const vaddr end = U32(call(game::lit_matrix_effect_draw, list, e, 0u));
            ASSERT_GE(end, list + 56);
            // The tail under test is 14 words, seven commands of eight bytes. Whatever the draw
            // emits before it is not compared here.
            const vaddr at = end - 56;
            const vaddr inst = read_u32(e + lm::instance);
            // The segment words come ahead of the two list calls, because a called list resolves
            // its addresses with the segments as they stand at that moment. In those words the low
            // byte is four times the segment number, so 0x20 sets segment 8. The joint matrices
            // follow the frame parity.
            const uint32_t expected[] = {0xE7000000, 0, 0xF8000000, 0xFF, 0xDB06000C,
                                         read_u32(inst + mi::joint_matrices + 4 * parity), 0xDB060004, asset + 0x18,
                                         0xDB060020, c.segment8, 0xDE000000, 0x06001000, 0xDE000000, 0x06002000};
            for (uint32_t i = 0; i < 14; i++) EXPECT_EQ(read_u32(at + 4 * i), expected[i]) << "word " << i;
        }
    }
}

TEST_F(LitModelEffectTest, TheDrawHandsItsRenderStateAndLightWords) {
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                game::fn::rs_set_prim_color, game::fn::rs_set_combine, game::fn::rs_set_othermode,
                                game::fn::object_lights_emit);
    // Two blends with different answers reveal a draw that mixes up the primitive and the
    // environment colour.
    test::fake_distinct_blends(neighbours);
    set(lm::high_a, 0x00100000u);
    set(lm::geometry_set, 0x00200004u);
    set(lm::geometry_clear, 0x001F0601u);
    set(lm::render_mode, 3u);
    set(lm::combine, 34);
    set(lm::high_b, 0x80u);
    set(lm::high_c, 0x20u);
    set(lm::flags, static_cast<uint8_t>(lm::lit | lm::light_flag));
    set(lm::owner, 0x80500000u);
    set(lm::owner_id, 9);
    set(lm::light_mode, 2);
    // Pairs are eight bytes long, so render mode 3 reads from +24 and +28.
    write_u32(game::textured_quad_data::render_mode_pairs + 24, 0x00440000);
    write_u32(game::textured_quad_data::render_mode_pairs + 28, 0x00000202);
    const vaddr e = create();
    call(game::lit_matrix_effect_draw, list, e, 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x00200004, 0x001F0601}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 34u);
    // The high word ORs the template's three parts with two fixed values, giving 0x00182CA0; the
    // low word joins the two halves of the pair.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x00100000u | 0x00080000u | 0x2C00u | 0x80u | 0x20u, 0x00440202u}));
    // The two blends answer (1, 2, 3, 4) for the primitive colour and (5, 6, 7, 8) for the environment's.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_env_color).at(0).words({"r", "g", "b", "a"}),
              (std::vector<uint32_t>{5, 6, 7, 8}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_prim_color).at(0).words({"min_level", "fraction", "r", "g", "b", "a"}),
              (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
    test::expect_cursor_kept(neighbours, list, game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                             game::fn::rs_set_prim_color, game::fn::rs_set_combine, game::fn::rs_set_othermode,
                             game::fn::object_lights_emit);
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit).at(0);
    EXPECT_EQ(lights.address("block"), e + lm::light_block);
    EXPECT_EQ(lights.address("character"), 0x80500000u);
    EXPECT_EQ(lights.address("position"), e + lm::position);
    // In order: the mode and owner id from the template, view 0, 1 because light_flag is set, and
    // a light word of 0.
    EXPECT_EQ(lights.words({"mode", "id", "viewport", "flags", "light_word"}), (std::vector<uint32_t>{2, 9, 0, 1, 0}));

    neighbours.clear_calls();
    set(lm::flags, 0);
    // The new flags are in the template alone, so the check needs a new effect; the first one is
    // still lit.
    call(game::lit_matrix_effect_draw, list, create(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_lights_emit), 0u) << "unlit";
}

TEST_F(LitModelEffectTest, MessagesGoThroughTheOwnerHelper) {
    neighbours.fake(game::fn::object_message_owner_helper);
    const vaddr e = create();
    // Only the low byte of the message counts, so 0x12D must reach the helper as 0x2D.
    call(game::lit_matrix_effect_message, e, 0x80550000u, 0x12Du);
    const auto c = neighbours.calls_to(game::fn::object_message_owner_helper).at(0);
    // The helper gets the addresses of the owner word and the id byte, not their values, so it can
    // change both in place. The effect itself is the fifth argument, on the stack.
    EXPECT_EQ((std::vector<uint32_t>{c.raw().args[0], c.raw().args[1], c.raw().args[2], c.raw().args[3], c.raw().stack[0]}),
              (std::vector<uint32_t>{0x80550000u, 0x2Du, e + lm::owner.offset, e + lm::owner_id.offset, e}));
}

TEST_F(LitModelEffectTest, APreDrawCallbackOrTheViewMaskCanHideTheModel) {
    // The mask is a halfword at +2 of the block the effect points to, with bit n standing for view
    // n.
    write_u16(block + 2, 0x0001);  // drawn in view 0 only
    set(lm::flags, lm::masked);
    set(lm::view_mask, block);
    set(lm::predraw, 1);
    const vaddr e = create();
    EXPECT_GT(U32(call(game::lit_matrix_effect_draw, list, e, 0u)), list);
    // View 1 has no bit in the mask, so the cursor comes back unmoved.
    EXPECT_EQ(U32(call(game::lit_matrix_effect_draw, list, e, 1u)), list);
    EXPECT_EQ(neighbours.calls_to(predraw_routine).size(), 2u) << "the callback still runs first";
    // View 0 passes the mask, so what hides the model now is the callback's answer alone.
    shown = 0;
    EXPECT_EQ(U32(call(game::lit_matrix_effect_draw, list, e, 0u)), list);
}

// A post-draw callback gets the list's end, the effect and the view, and
// its result is the draw's.
TEST_F(LitModelEffectTest, APostDrawCallbackEndsTheList) {
    constexpr vaddr post = 0x15F00100;
    // The table holds words, so index 2 is the entry at +8.
    write_u32(lmd::lit_matrix_postdraw + 8, post);
    std::vector<uint32_t> seen;
    neighbours.fake(post, [&](uint8_t*, recomp_context* c) {
        seen = {U32(c->r4), U32(c->r5), U32(c->r6)};
        // This end lies well past anything the draw emits, so a draw that returned its own cursor
        // instead would not match.
        c->r2 = game::reg_of(list + 0x400);
    });
    set(lm::postdraw, 2);
    const vaddr e = create();
    EXPECT_EQ(U32(call(game::lit_matrix_effect_draw, list, e, 0x0003u)), list + 0x400);
    ASSERT_EQ(seen.size(), 3u);
    // The command just before the cursor has to be a list call, which shows that the model is
    // already in the list when the callback runs.
    EXPECT_EQ(read_u32(seen[0] - 8) >> 24, 0xDEu) << "handed the list past the model's last call";
    EXPECT_EQ((std::vector<uint32_t>{seen[1], seen[2]}), (std::vector<uint32_t>{e, 3}));
}

// The motion form hands its motion block to the effect's motion words; the
// free form ends the effect as the destroy form does, through the unlink and
// free; the three-class broadcast names game data's class list.
TEST_F(LitModelEffectTest, TheMotionFormTheFreeFormAndTheThreeClassBroadcast) {
    // Each word gets its own multiple, 0x01020304 and then 0x02040608, so a word that is skipped,
    // repeated or shifted in the copy shows.
    for (uint32_t i = 0; i < game::effect_motion_block::size; i += 4) write_u32(block + 0x100 + i, 0x01020304u * (i / 4 + 1));
    const vaddr e = U32(call(game::lit_matrix_motion_create, templ, block + 0x100, 3u, game::float_bits(0.5f), 0u, 0x77u, 0u,
                             0xFFu, 0u));
    ASSERT_NE(e, 0u);
    for (uint32_t i = 0; i < game::effect_motion_block::size; i += 4) {
        EXPECT_EQ(read_u32(e + lm::motion + i), 0x01020304u * (i / 4 + 1)) << i;
    }
    // The count is read while the effect holds its use, so that the free can be seen giving it
    // back.
    const uint8_t users = read_u8(game::model_cache::model_asset_refcounts + model);
    // Faking the last step keeps the effect's memory in place, and the recorded call shows that
    // the free form reaches it.
    neighbours.fake(game::fn::object_unlink_free);
    call(game::lit_matrix_effect_free, e);
    EXPECT_EQ(read_u8(game::model_cache::model_asset_refcounts + model), users - 1) << "the model's use goes back";
    ASSERT_EQ(neighbours.count(game::fn::object_unlink_free), 1u);
    EXPECT_EQ(neighbours.last(game::fn::object_unlink_free).address("object"), e);

    neighbours.fake(game::fn::object_broadcast_classes);
    // The message is cut to its low byte here too, while the data pointer passes through
    // unchanged.
    call(game::broadcast_event_table3, block, 0x12Du);
    ASSERT_EQ(neighbours.count(game::fn::object_broadcast_classes), 1u);
    EXPECT_EQ(neighbours.last(game::fn::object_broadcast_classes).words({"classes", "count", "data", "message"}),
              (std::vector<uint32_t>{game::object_commands::event_table3_classes, 3, block, 0x2D}));
}

TEST_F(LitModelEffectTest, ThePoseCallbacksFillThisFramesRootMatrix) {
    // The tail leaves room for the motion block. Its angles are never set before the first pose,
    // so that pose has no rotation.
    const vaddr e = create(0, mb::size);
    game::write_vec3(rdram, e + lm::position, {10, 20, 30});
    write_f32(e + lm::motion + mb::scale, 2.0f);
    write_f32(e + lm::motion + mb::middle_row_scale, 3.0f);
    write_u8(game::frame_parity, 1);
    // With parity 1 the callbacks must write the second matrix. These hold floats, unlike the
    // fixed-point matrices of the display-list effect.
    const vaddr m = e + lm::root_matrices + 64;
    call(game::lit_matrix_cb_pose, e);
    // The scale of 2 falls on the diagonal and leaves the position alone. The middle row scale of
    // 3 plays no part in the plain pose, so element 5 is 2 and not 3.
    const float posed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_f32(m + 4 * i), posed[i]) << i;
    // This is still the identity from creation; a pose written to the wrong matrix would have made
    // it 2.
    EXPECT_EQ(read_f32(e + lm::root_matrices), 1.0f) << "the other parity's matrix is left alone";
    // Turned 30 degrees about z, so that scaling rows and scaling columns
    // differ: rows 0 and 2 by 2, row 1 by 3.
    write_f32(e + lm::motion + mb::angles + 8, 30.0f);
    const vaddr turn = 0x80680000;
    // The game's own routine builds the expected rotation, so the test does not depend on the
    // direction or the rounding of the turn.
    call(game::mtx_from_angles, turn, game::float_bits(0.0f), game::float_bits(0.0f), game::float_bits(30.0f));
    // On a purely diagonal matrix, scaling rows and scaling columns give the same result, and the
    // check below could not tell them apart.
    ASSERT_NE(read_f32(turn + 4 * 1), 0.0f) << "the test needs a turn off the diagonal";
    call(game::lit_matrix_cb_pose_stretch, e);
    const float row_scale[3] = {2.0f, 3.0f, 2.0f};
    for (uint32_t r = 0; r < 3; r++) {
        for (uint32_t k = 0; k < 3; k++) {
            // The factor goes by row. Element 1, in row 0, is scaled by 2; scaling by column would
            // make it 3.
            EXPECT_FLOAT_EQ(read_f32(m + 4 * (4 * r + k)), read_f32(turn + 4 * (4 * r + k)) * row_scale[r]) << r << k;
        }
    }
    EXPECT_EQ(read_f32(m + 4 * 13), 20.0f);
    // This must undo the pose completely, including the position, so element 13 goes from 20 back
    // to 0.
    call(game::lit_matrix_cb_identity, e);
    EXPECT_EQ(read_f32(m), 1.0f);
    EXPECT_EQ(read_f32(m + 4 * 13), 0.0f);
}

TEST_F(LitModelEffectTest, TheMotionCallbackStepsByTheBlocksFlags) {
    struct Case {
        const char* name;
        uint8_t flags;
        uint32_t ticks;
        game::Vec3 velocity, position;
    };
    // Drag applies once per tick to x and z only: 10 x 0.5 x 0.5 x 0.5 = 1.25. The position moves
    // by the mean of the old and new speed, (10 + 1.25) / 2 = 5.625. Gravity takes y from 4 to 2
    // and moves it by 3. Without the moves flag, gravity does nothing either.
    const Case cases[] = {
        {"drag 0.5 over three ticks", mb::moves | mb::drags, 3, {1.25f, 4, 1.25f}, {5.625f, 4, 5.625f}},
        {"one tick", mb::moves | mb::drags, 1, {5, 4, 5}, {7.5f, 4, 7.5f}},
        {"gravity without the move flag", mb::falls, 1, {10, 4, 10}, {0, 0, 0}},
        {"gravity", mb::moves | mb::falls, 1, {10, 2, 10}, {10, 3, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vaddr e = create(0, mb::size);
        const vaddr b = e + lm::motion;
        game::write_vec3(rdram, e + lm::position, {0, 0, 0});
        game::write_vec3(rdram, b + mb::velocity, {10, 4, 10});
        write_f32(b + mb::drag, 0.5f);
        write_f32(b + mb::gravity, -2.0f);
        write_u8(b + mb::flags, c.flags);
        // The ticks set how often the drag applies. The time step stays at 1.0, so three ticks do
        // not triple the distance.
        write_u32(game::character_frame::frame_ticks, c.ticks);
        EXPECT_EQ(call(game::lit_matrix_cb_motion, e), 1u);
        const game::Vec3 v = game::read_vec3(rdram, b + mb::velocity), p = game::read_vec3(rdram, e + lm::position);
        EXPECT_EQ(v.x, c.velocity.x);
        EXPECT_EQ(v.y, c.velocity.y);
        EXPECT_EQ(v.z, c.velocity.z);
        EXPECT_EQ(p.x, c.position.x);
        EXPECT_EQ(p.y, c.position.y);
        EXPECT_EQ(p.z, c.position.z);
    }
}

TEST_F(LitModelEffectTest, TheOverlayPairSwapsTheViewAndBack) {
    const vaddr e = create();
    const vaddr records = 0x80680000, views = 0x80690000;
    write_u32(game::viewports, records);
    // There is one pointer for each parity; the one at +4 goes with the parity of 1 set below.
    write_u32(game::camera_view_matrices + 4, views);
    write_u8(game::frame_parity, 1);
    const vaddr draw = 0x806A0000;
    // Starting at 0 means that the 1 found afterwards was written by the callback.
    write_u8(draw, 0);
    vaddr end = U32(call(game::lit_matrix_predraw_overlay, list, e, 2u, 0x806A0004u, draw));
    EXPECT_EQ(end, list + 16);
    EXPECT_EQ(read_u8(draw), 1);
    // The identity replaces the model matrix and a fixed projection replaces the camera's.
    // Projections are 64 bytes each, so view 2 is at +128.
    const uint32_t overlay[] = {0xDA380003, game::identity_fixed_matrix, 0xDA380007, lmd::overlay_projections + 128};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u32(list + 4 * i), overlay[i]) << i;
    // This writes from the start of the list again, over the overlay's commands, which have been
    // checked by now.
    end = U32(call(game::lit_matrix_postdraw_restore, list, e, 2u));
    EXPECT_EQ(end, list + 16);
    // The viewport's projection for parity 1 is loaded first, then view 2's camera matrix is
    // multiplied onto it. The order matters, as a load replaces whatever was there before.
    const uint32_t restore[] = {0xDA380007, records + 2 * game::viewport_record::size + 0x100 + 64, 0xDA380005,
                                views + 128};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u32(list + 4 * i), restore[i]) << i;
}

} // namespace lit_model_effect_test
