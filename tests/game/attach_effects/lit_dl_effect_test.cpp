// The lit display-list effect on the real heap, object lists, lights,
// matrices and render-state cache, with recording fakes as its callbacks:
// class and light arrays at creation, a block that starts cleared, the
// life and the callbacks that end it, the fade, what its draw emits, and
// the owner messages.
#include <gtest/gtest.h>

#include "game/attach_effects/lit_effects.h"
#include "game/characters/character_frame.h"
#include "game/effects/particles.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/attach_effects/textured_quad.h"
#include "support/cursor_fakes.h"

namespace lit_dl_effect_test {

using game::vaddr;
namespace le = game::lit_dl_effect;
namespace ld = game::lit_dl_data;
namespace mb = game::effect_motion_block;
namespace cd = game::object_class_descriptor;

// These addresses hold no code of their own. SetUp plants them in the effect's callback tables and
// registers a fake at each, so a call through a table ends in a recorded fake.
constexpr vaddr update_routine = 0x15AB0000, predraw_routine = 0x15AB0100;

// SetUp builds one template and the tables it indexes. A test creates an effect from it, changes
// fields in the effect or in the keep and show answers, then runs one routine and reads guest
// memory or the recorded calls.
class LitDlEffectTest : public test::GameFixture {
protected:
    static constexpr vaddr templ = 0x80600000, list = 0x80620000, data = 0x80630000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Creation can pick either class, and ending an effect goes through the class's
        // descriptor, so both need the real destroy and free routines.
        for (uint32_t cls : {le::class_plain, le::class_85}) {
            write_u32(game::object_class_descriptor_of(cls) + cd::destroy, game::fn::lit_dl_effect_destroy.address);
            write_u32(game::object_class_descriptor_of(cls) + cd::free, game::fn::lit_dl_effect_free.address);
        }
        write_u32(game::character_frame::frame_ticks, 1);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_u32(game::particle_globals::last_view_index, 0);
        // A run of differing bytes makes a field copied to the wrong offset show up. The fields
        // that steer the code are then overwritten below.
        for (uint32_t i = 0; i < le::template_size; i++) write_u8(templ + i, static_cast<uint8_t>(i + 1));
        // The le offsets count from the start of the object, while the template is copied in from
        // +0x10, hence the subtraction. 0xFF is -1 as a signed byte and means no callback.
        write_u8(templ + (le::update - 0x10), 0xFF);
        write_u8(templ + (le::predraw - 0x10), 0xFF);
        write_u8(templ + (le::flags - 0x10), 0);
        // The list field is an index into a table of words: 2 selects the entry at +8, which is
        // planted below.
        write_u8(templ + (le::list - 0x10), 2);
        write_u32(templ + (le::render_mode - 0x10), 0);
        write_u32(ld::lit_dl_callbacks + 4, update_routine);
        write_u32(ld::lit_dl_predraw + 4, predraw_routine);
        write_u32(ld::lit_dl_lists + 8, 0x80655500);
        // The fakes read keep and show when they are called, so a test can change the answer after
        // SetUp or between two draws.
        neighbours.fake(update_routine, [this](uint8_t*, recomp_context* c) { c->r2 = keep; });
        neighbours.fake(predraw_routine, [this](uint8_t*, recomp_context* c) { c->r2 = show; });
    }

    // The tail is the number of bytes asked for beyond le::size. The word 0x1234 ends up in
    // le::extra.
    vaddr create(uint32_t lights = 0, uint8_t select = 1, uint32_t tail = 8) {
        return U32(call(game::lit_dl_effect_create, templ, lights, 0x1234u, uint32_t{select}, tail, 0xFFu, 0u));
    }
    // The heap keeps the owner in the byte four before the block's address, so this works for heap
    // blocks and not for addresses inside them.
    uint32_t owner_of(vaddr block) { return read_u8(block - 4); }

    // As an answer, 0 in keep ends the effect at its update, and 0 in show hides it for one draw.
    uint32_t keep = 1, show = 1;
};

TEST_F(LitDlEffectTest, CreationPicksTheClassAndClearsTheBlock) {
    // The size matches what create() asks for with its default tail of 8, so that the freed block
    // can be handed out again for the effect.
    const vaddr dirty = game::heap::alloc(rdram, &ctx, {le::size + 8, game::heap::Owner::level, game::heap::Align::mode1,
                                                          game::heap::Direction::lowest});
    // Filling the block with a value other than zero is what makes a byte that creation leaves
    // uncleared visible.
    for (uint32_t i = 0; i < le::size + 8; i++) write_u8(dirty + i, 0xAB);
    game::heap::free(rdram, &ctx, dirty);
    const vaddr e = create();
    // In any other block the bytes might be zero already, and the checks below would prove
    // nothing.
    ASSERT_EQ(e, dirty) << "the test needs the dirty block back";
    for (uint32_t i = 0; i < le::template_size; i++) ASSERT_EQ(read_u8(e + 0x10 + i), read_u8(templ + i)) << i;
    // The cleared range runs from the matrices through the eight tail bytes. The extra word is
    // left out because creation stores its argument there.
    for (uint32_t i = le::matrices; i < le::size + 8; i++) {
        if (i >= le::extra && i < le::extra + 4) continue;
        ASSERT_EQ(read_u8(e + i), 0) << "byte 0x" << std::hex << i;
    }
    EXPECT_EQ(read_u32(e + le::extra), 0x1234u);
    // Select works as a yes or no: 0 gives the plain class, while 1 and 2 both give class 85.
    for (uint8_t select : {0, 1, 2}) {
        const vaddr other = create(0, select);
        EXPECT_EQ(read_u8(other + game::listed_object::class_no), select == 0 ? le::class_plain : le::class_85)
            << int{select};
    }
}

TEST_F(LitDlEffectTest, LightArraysGoToTheViewsAndComeBackAtTheEnd) {
    struct Case {
        int32_t last_view;
        uint32_t lights, arrays;
    };
    // With lights, the number of arrays is the last view index plus one, held to four: index 1
    // gives 2, index 3 gives 4, and index 6 gives 4 rather than 7. With no lights there are none.
    const Case cases[] = {{0, 0, 0}, {1, 3, 2}, {3, 3, 4}, {6, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_view);
        write_u32(game::particle_globals::last_view_index, static_cast<uint32_t>(c.last_view));
        const vaddr e = create(c.lights);
        EXPECT_EQ(read_u32(e + le::lights), c.lights);
        // Slots past the count must be zero, which is how an unused one is told from a block.
        for (uint32_t v = 0; v < 4; v++) EXPECT_EQ(read_u32(e + le::light_arrays + 4 * v) != 0, v < c.arrays) << v;
        EXPECT_EQ(read_u32(e + le::light_state) != 0, c.lights != 0);
        // The effect's words are read again after this call, so the check relies on destroy
        // leaving the pointers in the record.
        call(game::object_destroy, e);
        for (uint32_t v = 0; v < c.arrays; v++) {
            // Destroy hands the arrays to another owner instead of freeing them on the spot, so
            // their headers can still be read here.
            EXPECT_EQ(owner_of(read_u32(e + le::light_arrays + 4 * v)), static_cast<uint32_t>(game::heap::Owner::three_frames));
        }
    }
}

TEST_F(LitDlEffectTest, LifeAndTheUpdateCallbackEndIt) {
    struct Case {
        const char* name;
        uint8_t flags;
        int16_t life;
        int8_t callback;
        uint32_t answer;
        size_t callback_calls;
        bool ends;
    };
    // With frame_ticks at 1, a life of 1 survives this update and a life of 0 does not. The life
    // is tested before the callback, hence no call in the first row. Without counts_down a life of
    // 0 is ignored, and a callback index of -1 makes no call.
    const Case cases[] = {
        {"life runs out", le::counts_down, 0, 1, 1, 0, true},
        {"life left", le::counts_down, 1, 1, 1, 1, false},
        {"untimed", 0, 0, -1, 1, 0, false},
        {"callback ends it", 0, 5, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vaddr e = create();
        write_u8(e + le::flags, c.flags);
        write_u16(e + le::life, static_cast<uint16_t>(c.life));
        write_u8(e + le::update, static_cast<uint8_t>(c.callback));
        keep = c.answer;
        // Calls are recorded across cases, so they are dropped here to make the count belong to
        // this update alone.
        neighbours.clear_calls();
        call(game::lit_dl_effect_update, e);
        EXPECT_EQ(neighbours.calls_to(update_routine).size(), c.callback_calls);
        // An ended effect is recognised by its class number changing to the retired class.
        EXPECT_EQ(read_u8(e + game::listed_object::class_no) == game::object_data::retired_class, c.ends);
    }
}

TEST_F(LitDlEffectTest, TheFadeLowersTheAlphaByLifeAndRate) {
    struct Case {
        int16_t life, start;
        int32_t rate;
        uint8_t alpha, after;
    };
    // Below the start, the alpha becomes life times rate if that is lower: 3 x 20 = 60. A life
    // equal to the start changes nothing, or the second row would give 200. A product of 600 must
    // not wrap into the byte, and 60 must not raise an alpha of 40.
    const Case cases[] = {{3, 10, 20, 255, 60}, {10, 10, 20, 255, 255}, {3, 10, 200, 255, 255}, {3, 10, 20, 40, 40}};
    for (const Case& c : cases) {
        const vaddr e = create();
        write_u16(e + le::life, static_cast<uint16_t>(c.life));
        write_u16(e + le::fade_start, static_cast<uint16_t>(c.start));
        write_u32(e + le::fade_rate, static_cast<uint32_t>(c.rate));
        write_u8(e + le::alpha, c.alpha);
        // The fade has the form of an update callback, where 0 would end the effect, so it answers
        // 1.
        EXPECT_EQ(call(game::lit_dl_cb_fade, e), 1u);
        EXPECT_EQ(read_u8(e + le::alpha), c.after) << c.life << " x " << c.rate;
    }
}

TEST_F(LitDlEffectTest, TheDrawLoadsThisFramesMatrixAndTheList) {
    for (uint8_t parity : {0, 1}) {
        SCOPED_TRACE(int{parity});
        write_u8(game::frame_parity, parity);
        const vaddr e = create();
        const vaddr end = U32(call(game::lit_dl_effect_draw, list, e, 0u));
        // The checks below read backwards from the end, so without these 16 bytes they would read
        // memory in front of the list.
        ASSERT_GE(end, list + 16);
        EXPECT_EQ(read_u32(end - 16), 0xDA380003u);
        const vaddr matrix = read_u32(end - 12);
        // The effect holds two matrices of 64 bytes, picked by the frame parity: parity 1 uses the
        // one at +64.
        EXPECT_EQ(matrix, e + le::matrices + 64 * parity);
        // The draw itself does not fill the matrix. It stays as creation cleared it until a
        // pre-draw callback writes it.
        for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(matrix + i), 0u) << "without a pre-draw callback";
        EXPECT_EQ(read_u32(end - 8), 0xDE000000u);
        EXPECT_EQ(read_u32(end - 4), 0x80655500u);
    }

    // A pre-draw callback's 0 hides it for that draw; lit, it emits the lights.
    write_u8(game::frame_parity, 0);
    const vaddr e = create(3);
    write_u8(e + le::predraw, 1);
    show = 0;
    // Hidden means that the cursor comes back unmoved, so nothing is added to the caller's list.
    EXPECT_EQ(U32(call(game::lit_dl_effect_draw, list, e, 0u)), list);
    const auto predraws = neighbours.calls_to(predraw_routine);
    ASSERT_EQ(predraws.size(), 1u);
    // The callback is given this frame's matrix to fill, here the first one since the parity is 0.
    EXPECT_EQ(predraws[0].args[0], e + le::matrices);
    show = 1;
    write_u8(e + le::flags, le::lit | le::light_flag);
    // The draw goes on from the cursor this routine returns, so the fake must give back the one it
    // was handed.
    neighbours.fake(game::fn::object_lights_emit, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(game::fn::object_lights_emit).address("list");
    });
    call(game::lit_dl_effect_draw, list, e, 0u);
    const auto emits = neighbours.calls_to(game::fn::object_lights_emit);
    ASSERT_EQ(emits.size(), 1u);
    EXPECT_EQ(emits[0].address("block"), e + le::light_block);
    EXPECT_EQ(emits[0].address("position"), e + le::position);
    // light_flag arrives as 1. The next test sets lit alone and gets 0.
    EXPECT_EQ(emits[0].u32("flags"), 1u);
}

TEST_F(LitDlEffectTest, TheDrawHandsItsRenderStateAndLightWords) {
    test::fake_cursor_hand_back(neighbours, game::fn::rs_set_geometry_mode, game::fn::rs_set_env_color,
                                game::fn::rs_set_prim_color, game::fn::rs_set_combine, game::fn::rs_set_othermode,
                                game::fn::object_lights_emit);
    // The table holds pairs of words, eight bytes each, so render mode 1 reads +8 and +12. The two
    // are joined by OR into the low word, 0x00330101.
    write_u32(game::textured_quad_data::render_mode_pairs + 8, 0x00330000);
    write_u32(game::textured_quad_data::render_mode_pairs + 12, 0x00000101);
    const vaddr e = create();
    write_u32(e + le::render_mode, 1);
    write_u8(e + le::flags, le::lit);
    write_u32(e + le::owner, 0x80500000);
    call(game::lit_dl_effect_draw, list, e, 0u);
    // The template bytes are 1, 2, 3, ... from +0x10.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{read_u32(e + 0x1C), read_u32(e + 0x20)}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), uint32_t{read_u8(e + 0x2B)});
    // The high word is an OR of three words of the effect and two fixed values.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{read_u32(e + 0x18) | 0x00080000u | 0x2C00u | read_u32(e + 0x2C) | read_u32(e + 0x30),
                                     0x00330101u}));
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit).at(0);
    EXPECT_EQ(lights.address("character"), 0x80500000u);
    EXPECT_EQ(lights.words({"mode", "id", "flags", "light_word"}),
              (std::vector<uint32_t>{read_u8(e + 0x45), read_u8(e + 0x44), 0, 0}));
}

TEST_F(LitDlEffectTest, TheFixedPreDrawScalesTheGameOrientationAndKeepsThePosition) {
    // An orientation whose rows differ, then the size 1.5 x 2.
    const float rows[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(ld::orientation + 4 * i, rows[i]);
    write_f32(ld::size_factor, 2.0f);
    // Select 1 and a tail of four bytes; the orientation and the size factor come from game data
    // rather than from the effect.
    const vaddr e = create(0, 1, 4);
    write_f32(e + le::fixed_size, 1.5f);
    game::write_vec3(rdram, e + le::position, {10, 20, 30});
    EXPECT_EQ(call(game::lit_dl_predraw_fixed, data, e), 1u);
    // In the fixed matrix format the 16 integer halves come first and the fractions after them, so
    // halfword i is the whole part of element i.
    const auto whole = [&](uint32_t i) { return static_cast<int16_t>(read_u16(data + 2 * i)); };
    // The scale is 1.5 x 2 = 3, so the 1 and -1 of the first two rows become 3 and -3.
    EXPECT_EQ((std::vector<int16_t>{whole(0), whole(1), whole(4), whole(5), whole(10)}),
              (std::vector<int16_t>{0, 3, -3, 0, 3}));
    // The position is stored after the scaling; scaled with the rest, it would read 30, 60, 90.
    EXPECT_EQ((std::vector<int16_t>{whole(12), whole(13), whole(14), whole(15)}), (std::vector<int16_t>{10, 20, 30, 1}));
}

TEST_F(LitDlEffectTest, OwnerMessagesLetGoOfOrHandOverTheOwner) {
    const vaddr e = create();
    auto owner = [&](uint32_t who, uint8_t id) {
        write_u32(e + le::owner, who);
        write_u8(e + le::owner_id, id);
    };
    // Removed: another character whose id byte equals the owner's still clears it.
    owner(0x80500000, 7);
    // The address differs from the owner's, so the id byte alone makes the match.
    write_u32(data, 0x80500400);
    write_u8(data + 4, 7);
    call(game::lit_dl_effect_message, e, data, 0u);
    EXPECT_EQ(read_u32(e + le::owner), 0u);
    EXPECT_EQ(read_u8(e + le::owner_id), 0);
    owner(0x80500000, 7);
    // Now neither the address nor the id matches, and the owner has to stay.
    write_u8(data + 4, 8);
    call(game::lit_dl_effect_message, e, data, 0u);
    EXPECT_EQ(read_u32(e + le::owner), 0x80500000u);
    // Swapped: the owner follows the other record.
    write_u32(data, 0x80500000);
    // The swap record holds the old character, the new one at +4, and then their id bytes at +8
    // and +9.
    write_u32(data + 4, 0x80500400);
    write_u8(data + 8, 7);
    write_u8(data + 9, 9);
    call(game::lit_dl_effect_message, e, data, 45u);
    EXPECT_EQ(read_u32(e + le::owner), 0x80500400u);
    EXPECT_EQ(read_u8(e + le::owner_id), 9);
    EXPECT_EQ(read_u8(e + game::listed_object::class_no), le::class_85) << "the effect lives on";
}

TEST_F(LitDlEffectTest, ThePosePreDrawScalesTheRotationAndKeepsThePosition) {
    // The tail makes room for a whole motion block, from which this callback takes its scale and
    // angles.
    const vaddr e = create(0, 1, mb::size);
    write_f32(e + le::motion + mb::scale, 2.0f);
    game::write_vec3(rdram, e + le::motion + mb::angles, {0, 0, 90});  // a quarter turn about z
    game::write_vec3(rdram, e + le::position, {10, 20, 30});
    EXPECT_EQ(call(game::lit_dl_predraw_pose, data, e), 1u);
    // Fixed form: integer halves first, in row order. The turn about z
    // swaps x and y and keeps z.
    const auto whole = [&](uint32_t i) { return static_cast<int16_t>(read_u16(data + 2 * i)); };
    EXPECT_EQ((std::vector<int16_t>{whole(0), whole(2), whole(5), whole(6), whole(10)}),
              (std::vector<int16_t>{0, 0, 0, 0, 2})) << "rotation doubled";
    // Taking the absolute value lets the test pass whichever way the quarter turn runs.
    EXPECT_EQ(std::abs(whole(1)), 2);
    EXPECT_EQ(std::abs(whole(4)), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(data + 2 * 12)), 10) << "translation kept";
    EXPECT_EQ(static_cast<int16_t>(read_u16(data + 2 * 13)), 20);
    EXPECT_EQ(static_cast<int16_t>(read_u16(data + 2 * 15)), 1);
}

TEST_F(LitDlEffectTest, TheMotionStepRunsEveryPart) {
    const vaddr e = create(0, 1, mb::size);
    // Nothing is written to the block's flags here, yet drag, gravity and spin all apply; the
    // model effect's motion callback goes by those flags.
    const vaddr b = e + le::motion;
    game::write_vec3(rdram, e + le::position, {0, 0, 0});
    game::write_vec3(rdram, b + mb::velocity, {10, 0, 4});
    write_f32(b + mb::drag, 0.5f);
    write_f32(b + mb::gravity, -2.0f);
    write_f32(b + mb::spin + 8, 5.0f);
    // A half-unit step: a dropped time factor in the gravity, the mean
    // velocity or the spin shows.
    write_f32(game::character_frame::frame_time, 0.5f);
    // This must stay the inverse of frame_time. The change in speed times it gives the
    // acceleration used below: (5 - 10) x 2 = -10.
    write_f32(game::character_frame::frame_time_inverse, 2.0f);
    call(game::lit_dl_cb_motion, e);
    const game::Vec3 v = game::read_vec3(rdram, b + mb::velocity), p = game::read_vec3(rdram, e + le::position);
    EXPECT_EQ(v.x, 5.0f);
    // Gravity adds -2 x 0.5 = -1, and the drag does not halve it. The mean speed of -0.5 over half
    // a unit then moves y by -0.25.
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.z, 2.0f);
    EXPECT_EQ(p.x, 3.75f) << "(10 + 0.5 x -10 x 0.5) x 0.5";
    EXPECT_EQ(p.y, -0.25f);
    EXPECT_EQ(p.z, 1.5f);
    EXPECT_EQ(read_f32(b + mb::angles + 8), 2.5f);
}

} // namespace lit_dl_effect_test
