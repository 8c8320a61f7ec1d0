// The character kind's effect set over recording creators and the real
// class-41 creator and matrix maths: the light's words, the mirrored side
// ribbons, the asset effect's viewport mask and its per-view texture
// coordinates, its messages; and the motion sound loop's slot callback,
// with recording sound routines and a slot and cells of its own.
#include "char_sets_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/effects/asset_effects.h"
#include "game/audio/character_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/lights/light_controllers.h"
#include "support/joint_matrices.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/modes/object_lists.h"

namespace char_kind_effects_test {

using game::vaddr;
namespace kd = game::char_kind_data;
namespace ms = game::motion_sound;
namespace ps = game::audio::positioned_sound;
namespace ae = game::asset_effect;
namespace cr = game::character_record;

// Fixed blocks that must not overlap: the twenty 16-byte vertices fill 0x140 bytes, far short of
// the joints 0x2000 further on.
constexpr vaddr effect = 0x80610000, vertices = 0x80612000, joints = 0x80614000;
constexpr vaddr camera = 0x80615000, state = 0x80616000;

// Objects that the tests judge by their arguments come from recording fakes, and destruction is
// recorded without being carried out, so an effect can still be read and used after it was told to
// end.
class CharKindEffects : public test::CharSetsFixture {
protected:
    void SetUp() override {
        CharSetsFixture::SetUp();
        neighbours.fake(game::fn::light_follow_create);
        neighbours.fake(game::fn::object_destroy);
        // Stands in for the creator by clearing a fixed block and returning its address in r2, the
        // MIPS return register. The caller writes the owner into the returned object, so the block
        // has to be real, writable memory.
        neighbours.fake(game::fn::asset_effect_create, [](uint8_t* r, recomp_context* c) {
            for (uint32_t i = 0; i < 0x110; i += 4) game::write_u32(r, effect + i, 0);
            c->r2 = effect;
        });
        // At a scale of 1 a texture coordinate moves by one for each world unit, so the expected
        // values can be worked out from positions directly.
        write_f32(kd::texture_scale, 1.0f);
    }
    // The effect of `owner`, with its vertex copy for view 1 of parity 0
    // and an owner whose joint 1 sits at (1000.5, 2050.25, 0).
    void prepared_effect(vaddr owner) {
        for (uint32_t i = 0; i < 0x110; i += 4) write_u32(effect + i, 0);
        // The effect holds its owner's address and a copy of the owner's id. The copy is taken
        // from the record here, so they agree until a test changes the record's id, which makes
        // the owner count as lost.
        write_u32(effect + ae::vertex_copies, owner);
        write_u8(effect + ae::vertex_copies + 4, read_u8(owner + cr::id.offset));
        write_u32(ae::copy_slot(effect, 0, 1), vertices);
        // Vertex i sits at (10 * i, 67, 159) relative to the joint. The texture coordinates at +8
        // and +10 start at 0, so a value found there later was written by the routine.
        for (uint32_t i = 0; i < 20; i++) {
            const vaddr v = vertices + 16 * i;
            for (uint32_t b = 0; b < 16; b += 4) write_u32(v + b, 0);
            write_u16(v, static_cast<uint16_t>(10 * i));
            write_u16(v + 2, 67);
            write_u16(v + 4, 159);
        }
        write_u32(owner + cr::joints.offset, joints);
        // Joint 0 gets a position far from joint 1's, so using the wrong joint would show in the
        // results.
        test::write_float_matrix(rdram, joints, test::translation_matrix(-9.0f, -9.0f, -9.0f));
        test::write_float_matrix(rdram, joints + 64, test::translation_matrix(1000.5f, 2050.25f, 0.0f));
        // Identity view matrices make view space equal to world space, which keeps the expected
        // coordinates simple.
        for (uint32_t v = 0; v < 4; v++) test::write_float_matrix(rdram, kd::view_matrices + 64 * v, test::translation_matrix(0, 0, 0));
        write_u8(frame_parity, 0);
    }
    // Read as signed halfwords, since a vertex's texture coordinates may be negative.
    int16_t s_of(uint32_t i) { return static_cast<int16_t>(read_u16(vertices + 16 * i + 8)); }
    int16_t t_of(uint32_t i) { return static_cast<int16_t>(read_u16(vertices + 16 * i + 10)); }
    // Returns 1 when the effect is to be drawn in this view and 0 when it is to be skipped.
    uint32_t prepare(uint32_t view) { return U32(call(game::projected_asset_effect_prepare, effect, view)); }
};

TEST_F(CharKindEffects, TheFollowingLightIsWhiteForThreeHundredTicks) {
    // The scale travels as raw float bits: 0x3F800000 is 1.0 and must arrive unchanged as the
    // fifth argument. The lifetime of 300 is the seventh.
    write_u32(kd::light_scale, 0x3F800000);
    call(game::char_light_follow_start, character);
    call(game::char_light_follow_start, 0u);
    const auto made = calls_to(game::fn::light_follow_create);
    ASSERT_EQ(made.size(), 1u) << "character 0 makes nothing";
    EXPECT_EQ(test::declared_words(made[0], 0, 16),
              (std::vector<uint32_t>{character, 1, kd::light_offset_a, kd::light_offset_b, 0x3F800000, 2, 300, 255, 255,
                                     255, 255, 1, 0, 0, 255, 1}));
}

TEST_F(CharKindEffects, TheSideRibbonsAreMirroredAcrossTheCharacter) {
    write_f32(kd::side_factor, 0.75f);
    call(game::char_side_effect_pair_create, character, 255u, 1u);
    call(game::char_side_effect_pair_create, 0u, 255u, 1u);
    // The ribbons are listed under group 0, not the helper's default of group 1, so the group has
    // to be given.
    const auto ribbons = listed(41, 0);
    ASSERT_EQ(ribbons.size(), 2u) << "two, and none for character 0";
    float first_x[2], second_x[2];
    for (size_t n = 0; n < 2; n++) {
        // The creation record is kept inside the object from +0x18 on, with the owner's id in its
        // first byte and the owner's address 4 bytes later.
        const vaddr o = ribbons[n], t = o + 0x18;
        EXPECT_EQ(read_u8(t), id);
        EXPECT_EQ(read_u32(t + 4), character);
        EXPECT_EQ(read_u8(t + 8), 1u);
        first_x[n] = read_f32(t + 0x0C);
        second_x[n] = read_f32(t + 0x18);
        EXPECT_EQ(read_f32(t + 0x10), -34.0f);
        EXPECT_EQ(read_f32(t + 0x20), -182.0f);
        EXPECT_EQ(read_u16(t + 0x26), 50u);
        EXPECT_EQ(read_u16(t + 0x2A), 300u);
        EXPECT_EQ(read_u32(t + 0x2C) & 0xFFFFFF, 0x000404u) << "+0x2E, +0x2F = 4, 4; +0x2C unset";
        EXPECT_EQ(read_u8(t + 0x30), 3u);
        EXPECT_EQ(read_f32(t + 0x34), 0.75f);
        EXPECT_EQ(read_u16(t + 0x38), 0x05FFu);
        EXPECT_EQ(read_u16(o + 0x80), 0u) << "the two-byte payload";
    }
    // Comparing one ribbon with the negative of the other, and the size apart from the sign, makes
    // the test independent of the order in which the two are listed.
    EXPECT_EQ(first_x[0], -first_x[1]);
    EXPECT_EQ(std::abs(first_x[0]), 31.0f);
    EXPECT_EQ(second_x[0], -second_x[1]);
    EXPECT_EQ(std::abs(second_x[0]), 35.0f);
}

TEST_F(CharKindEffects, TheViewportMaskLeavesOutOneViewInSomeLayouts) {
    // The mask is 255 less one view's bit. In layout 2 both slots lose bit 1, giving 255 - 2 =
    // 253; in layout 4 slot 0 loses bit 2 (251) and slot 1 bit 3 (247). Layout 3, a cleared flag,
    // and slots 2 and 5 leave it whole.
    struct Case {
        uint32_t slot;
        int8_t hides, layout;
        uint8_t mask;
    } cases[] = {{0, 1, 2, 253}, {1, 1, 2, 253}, {0, 1, 4, 251}, {1, 1, 4, 247}, {0, 0, 4, 255},
                 {0, 1, 3, 255}, {2, 1, 2, 255}, {5, 1, 4, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ", layout " << int{c.layout});
        const vaddr ch = game::character_of_slot(c.slot);
        make_character(ch, 30, {0, 0, 0});
        // Flags are planted for slots 0 and 1. The cases with slots 2 and 5 set them too, and show
        // that a later slot is not masked by them.
        for (uint32_t s = 0; s < 2; s++) write_u8(kd::slot_hides_view + s, static_cast<uint8_t>(c.hides));
        write_u8(kd::view_layout, static_cast<uint8_t>(c.layout));
        // Earlier cases leave their calls recorded; without clearing them the count of one below
        // would fail from the second case on.
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::char_projected_asset_effect_create, ch, 0x12u, 1u)), effect);
        const auto made = calls_to(game::fn::asset_effect_create);
        ASSERT_EQ(made.size(), 1u);
        // The template is read back through the address the fake recorded, after the creator has
        // returned.
        const vaddr t = made[0].address("source");
        EXPECT_EQ(read_u8(t + 0x39), c.mask);
        EXPECT_EQ((std::vector<uint32_t>{made[0].u32("choice"), made[0].u32("tail"), made[0].u32("tag"),
                                         made[0].u32("group")}),
                  (std::vector<uint32_t>{1, 8, 0x12, 1}));
        EXPECT_EQ(read_u32(t), 0x02FF0300u) << "mask applies, no update, draw callback 3";
        EXPECT_EQ(read_u16(t + 4), 300u);
        EXPECT_EQ(read_u32(t + 0x0C), 0x00200205u);
        EXPECT_EQ(read_u32(t + 0x30), 9u);
        EXPECT_EQ(read_u32(t + 0x34), 429u);
        EXPECT_EQ(read_u8(t + 0x38), 2u);
        // The eight-byte tail asked for above holds the owner's address and then its id, written
        // into the object once the creator has returned it.
        EXPECT_EQ(read_u32(effect + 0xF8), ch) << "the owner in the payload tail";
        EXPECT_EQ(read_u8(effect + 0xFC), 30u);
    }
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::char_projected_asset_effect_create, 0u, 0x12u, 1u)), 0u);
    EXPECT_EQ(calls_to(game::fn::asset_effect_create).size(), 0u);
}

TEST_F(CharKindEffects, TextureCoordinatesComeFromViewSpaceLessTheReferencesWholeTiles) {
    prepared_effect(character);
    // Joint 1 at (1000.5, 2050.25, 0) plus vertex 0 at (0, 67, 159) gives R. Along x, 1000.5 is
    // below one tile and keeps its value, cut to 1000; along y, 2117.25 - 2048 = 69.25 is cut to
    // 69.
    EXPECT_EQ(prepare(1), 1u);
    // R = (1000.5, 2117.25, 159): tiles of 1024 taken off are 0 and 2048.
    EXPECT_EQ(s_of(0), 1000);
    EXPECT_EQ(t_of(0), 69);
    // 1030.5 lies past 1024 but isn't wrapped. The tiles taken off are those of the reference
    // point, the same for each vertex, so the texture runs on without a jump inside the effect.
    EXPECT_EQ(s_of(3), 1030) << "30 units further along x";
    // The N64 fixed-point matrix keeps its sixteen whole parts in the first 32 bytes and the
    // fractions in the next 32. The x translation is element 12, so byte 24 of each half: 1000.5
    // is stored as 1000 and 0x8000.
    EXPECT_EQ(read_u16(ae::matrix_of(effect, 0) + 24), 1000u) << "the joint's translation, whole part";
    EXPECT_EQ(read_u16(ae::matrix_of(effect, 0) + 32 + 24), 0x8000u) << "and its half";
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
}

TEST_F(CharKindEffects, HiddenOwnersAndFirstPersonViewsAreNotDrawn) {
    prepared_effect(character);
    write_u32(character + cr::joints.offset, 0);
    EXPECT_EQ(prepare(1), 0u) << "no joint matrices";
    // Prepared afresh to give the owner its joints back, so that the idle bits alone decide the
    // next result.
    prepared_effect(character);
    // The upper nibble is set as well, to show that the test is on the low nibble and not on the
    // whole byte.
    write_u8(character + cr::idle_bits.offset, 0x1F);
    EXPECT_EQ(prepare(1), 0u) << "low nibble 15";
    write_u8(character + cr::idle_bits.offset, 0);
    // First person: slot 0's camera and player state, when single player.
    write_u32(kd::slot0_camera, camera);
    write_u32(kd::slot0_player_state, state);
    write_u8(camera + 0x23D, 1);
    write_u8(state + 0x197, 1);
    EXPECT_EQ(prepare(1), 0u) << "the aiming player's own view";
    write_u8(camera + 0x23D, 2);
    EXPECT_EQ(prepare(1), 1u) << "another view";
    write_u8(kd::multiplayer, 1);
    write_u8(camera + 0x23D, 1);
    EXPECT_EQ(prepare(1), 1u) << "in multiplayer the owner's own camera counts, and it has none";
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u) << "hidden, but kept";
}

TEST_F(CharKindEffects, ALostOwnerRetiresTheEffectButItIsDrawnThisOnce) {
    prepared_effect(character);
    // The effect still carries id 5 while the record now says 44, so the owner is taken as lost.
    // The joints are still there, so the effect is posed and drawn once more although its
    // destruction has been asked for.
    write_u8(character + cr::id.offset, 44);
    EXPECT_EQ(prepare(1), 1u);
    const auto destroyed = calls_to(game::fn::object_destroy);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].address("object"), effect);
    // Retired and unposed: not drawn, whatever the retiring left in v0.
    neighbours.fake(game::fn::object_destroy);
    // Preparing copies the current id of 44 into the effect, so a new id of 45 is needed to lose
    // the owner again. Without joints nothing can be posed, and the result must be 0.
    prepared_effect(character);
    write_u8(character + cr::id.offset, 45);
    write_u32(character + cr::joints.offset, 0);
    EXPECT_EQ(prepare(1), 0u);
    // Faking the routine again keeps the earlier recorded call, so the total is one from each half
    // of the test.
    EXPECT_EQ(calls_to(game::fn::object_destroy).size(), 2u);
}

TEST_F(CharKindEffects, MessagesCompareTheOwnersCurrentIdAndFollowExchanges) {
    prepared_effect(character);
    call(game::char_asset_effect_message, effect, gone(other, other_id), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    // The message still names the other character's address, and the effect's own copy still says
    // 5. Changing the record's id to 9 is enough to make it match, so the comparison goes by the
    // owner's current id byte.
    write_u8(character + cr::id.offset, other_id);  // the owner's id byte now matches
    call(game::char_asset_effect_message, effect, gone(other, other_id), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    // Code 45 names two characters with their ids. The effect belongs to the second of the pair
    // and passes to the first, taking its address and its id together.
    call(game::char_asset_effect_message, effect, swap(other, other_id, character, id), 45u);
    EXPECT_EQ(read_u32(effect + 0xF8), other);
    EXPECT_EQ(read_u8(effect + 0xFC), other_id);
    call(game::char_asset_effect_message, effect, gone(character, 1), 7u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u) << "other codes do nothing";
}

// The motion sound loop.
class CharMotionSound : public test::CharSetsFixture {
protected:
    // The slot is the sound's own record; the cells are the six values the callback receives by
    // address, 4 bytes apart. The tests use the volume at +4, the pitch at +12 and the sound id at
    // +20.
    static constexpr vaddr slot = 0x80620000, cells = 0x80620100;
    void SetUp() override {
        CharSetsFixture::SetUp();
        neighbours.fake(game::fn::sound_play_at_position);
        neighbours.fake(game::fn::sound_stop);
        neighbours.fake(game::fn::sound_play_character_voice);
        // The second id of the range asked for: 1188 of the four clips from 1187.
        neighbours.fake(game::fn::sound_random_id, [this](uint8_t*, recomp_context* c) {
            const auto asked = neighbours.last(game::fn::sound_random_id);
            c->r2 = asked.u32("count") > 1 ? asked.u32("first") + 1 : asked.u32("first");
        });
        // The flag is read when the call happens, so a test can change voice_busy after set-up and
        // have it take effect on the next run.
        neighbours.fake(game::fn::sound_character_effect_active, [this](uint8_t*, recomp_context* c) { c->r2 = voice_busy; });
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(slot + i, 0);
        game::store(rdram, slot, ps::data1, character);
        // The fractions are there to show how positions become whole numbers: 100.7 gives 100 and
        // -20.2 gives -20, so they are cut towards zero, not rounded down.
        place(character, {100.7f, -20.2f, 5.0f});
        write_f32(character + cr::pitch.offset, 2.0f);
    }
    // s and q pick the motion state.
    void moving(float s, float q) {
        write_f32(character + cr::speed.offset, s);
        write_f32(character + cr::speed_target.offset, q);
    }
    // Runs the callback for one frame and returns nonzero when the slot is to end. The recorded
    // calls are cleared first, so started() shows this frame alone, and the pitch cell is zeroed
    // so that a later 0 means it was left untouched.
    uint32_t run(uint16_t id, uint32_t word, uint32_t volume = 12000) {
        game::store(rdram, slot, ps::data2, word);
        write_u16(cells + 20, id);
        write_u32(cells + 4, volume);
        write_u32(cells + 12, 0);
        neighbours.clear_calls();
        return U32(call(game::char_motion_sound_update, slot, cells, cells + 4, cells + 8, cells + 12, cells + 16,
                        cells + 20));
    }
    // A frame of the same slot, its state word kept.
    uint32_t again(uint16_t id, uint32_t volume = 12000) { return run(id, state_word(), volume); }
    // The state word packs the motion state in its low bits, the fade-in flag in bit 7, the level
    // in bits 8 to 15 and the timer in the upper half.
    uint32_t state_word() { return game::load(rdram, slot, ps::data2); }
    uint32_t volume() { return read_u32(cells + 4); }
    // Gives an empty list when there was no such call, so a test can check that nothing started
    // without indexing into an empty record.
    std::vector<uint32_t> started(size_t n = 0) {
        const auto c = calls_to(game::fn::sound_play_at_position);
        if (c.size() <= n) return {};
        return test::declared_words(c[n], 0, 12);
    }
    uint32_t voice_busy = 0;
};

TEST_F(CharMotionSound, TheIdleSoundStartsOnTheCharacter) {
    call(game::char_motion_sound_start, character);
    // The update routine is handed over as the slot's callback with the character as its first
    // data word, which is how the later frames find their owner. The second data word, the state,
    // starts at 0.
    EXPECT_EQ(started(), (std::vector<uint32_t>{1191, 100, static_cast<uint32_t>(-20), 5, 8192, 800, 200, game::fn::char_motion_sound_update.address, character, 0, 8, 0}));
}

TEST_F(CharMotionSound, MovingSwapsTheIdleSoundForTheLoopAndAChangePlaysAClip) {
    // Reversing both signs gives the same state. A speed of 6 counts as state 2 even with a target
    // of 0 or of the opposite sign, but 3 against -1 counts as no motion, and so does 0.5.
    struct Case {
        float s, q;
        uint32_t m;
        uint32_t clip;  // 0: none
    } cases[] = {{2.0f, 1.0f, 1, 1188}, {-2.0f, -1.0f, 1, 1188}, {6.0f, 0.0f, 2, 1189}, {-6.0f, 0.5f, 2, 1189},
                 {3.0f, -1.0f, 0, 0},   {0.5f, 1.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "s " << c.s << ", q " << c.q);
        moving(c.s, c.q);
        const uint32_t ended = run(ms::idle, 0, 8192);
        const auto voices = calls_to(game::fn::sound_play_character_voice);
        if (c.m == 0) {
            EXPECT_EQ(ended, 0u) << "the idle sound stays";
            EXPECT_TRUE(started().empty());
            EXPECT_TRUE(voices.empty());
            EXPECT_EQ(volume(), 8192u) << "never faded";
            EXPECT_EQ(read_u32(cells + 12), 0u) << "nor its pitch changed";
            continue;
        }
        EXPECT_EQ(ended, 1u) << "this slot ends, the new one carries on";
        const auto s = started();
        ASSERT_EQ(s.size(), 12u);
        EXPECT_EQ(s[0], 1192u);
        EXPECT_EQ(s[4], 12000u);
        // The top half 0x012C is 300, the next byte 0xFF is the full level, and the low bits hold
        // the motion state, 1 or 2.
        EXPECT_EQ(s[9], c.m | 0x012CFF00u) << "level 255, timer 300";
        ASSERT_EQ(voices.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{voices[0].u32("id"), voices[0].address("character"), voices[0].u32("volume"),
                                         voices[0].u32("near"), voices[0].u32("far")}),
                  (std::vector<uint32_t>{c.clip, character, 28000, 300, 1800}));
    }
    moving(6.0f, 0.0f);
    voice_busy = 1;
    run(ms::idle, 0, 8192);
    EXPECT_TRUE(calls_to(game::fn::sound_play_character_voice).empty()) << "no clip over the character's own sound";
}

TEST_F(CharMotionSound, TheLoopTimerRunsThreeHundredThenNineHundredOrFourteenTwelve) {
    moving(2.0f, 1.0f);
    // With 100 ticks a frame the timer of 300 runs 200, 100, 0: two quiet frames, and the layer
    // starts on the third.
    write_u32(frame_ticks, 100);
    EXPECT_EQ(run(ms::moving, ms::state(1, 0, 255, 300)), 0u);
    EXPECT_EQ(again(ms::moving), 0u);
    EXPECT_TRUE(started().empty());
    EXPECT_EQ(volume(), 12000u) << "the loop never fades";
    EXPECT_EQ(read_u32(cells + 12), 2u) << "pitch |2| x 2 x 0.5";
    // One draw is used each time the timer is reloaded, as 900 plus the draw masked with 0x200.
    // The first gives 900 + 512 = 1412 and the second 900 + 0, so no value between the two can
    // occur.
    draws->script_u32({0x200, 0x1FF});
    EXPECT_EQ(again(ms::moving), 0u);
    auto s = started();
    ASSERT_EQ(s.size(), 12u) << "300 ticks: the layer starts";
    EXPECT_EQ(s[0], 1193u);
    EXPECT_EQ(s[9], 1u | 0x880u) << "fade-in, level 8, timer 0";
    EXPECT_EQ(state_word() >> 16, 1412u);
    // A frame as long as the whole timer makes it expire at once, which brings on the second
    // reload.
    write_u32(frame_ticks, 1412);
    EXPECT_EQ(again(ms::moving), 0u);
    EXPECT_EQ(started().size(), 12u);
    EXPECT_EQ(state_word() >> 16, 900u) << "(0x1FF & 0x200) = 0";

    moving(0.0f, 0.0f);
    EXPECT_EQ(again(ms::moving), 1u) << "stopping brings the idle sound back";
    EXPECT_EQ(started()[0], 1191u);
    EXPECT_EQ(run(ms::layer, ms::state(1, 1, 8, 0)), 1u) << "the layer ends with the motion";
}

TEST_F(CharMotionSound, ALayerFadesInEightAFrameStaysThenFadesOutAndFreesItsSlot) {
    moving(2.0f, 1.0f);
    EXPECT_EQ(run(ms::layer, ms::state(1, 1, 8, 0)), 0u);
    // The volume uses the level as it stood before this frame's step: 12000 * 8 / 256 = 375.
    EXPECT_EQ(volume(), (12000u * 8) >> 8);
    int frames = 1;
    // A draw of 0 is scripted for the end of the fade-in, where the hold time is set; the timer is
    // then 300.
    draws->script_u32({0});
    // Bit 7 is set while the layer fades in. The limit of 100 frames makes a flag that never
    // clears fail the count below instead of hanging the test.
    while ((state_word() & 0x80) && frames < 100) {
        again(ms::layer);
        frames++;
    }
    // 8 + 31 * 8 = 256 is more than the level's byte can hold, so it is kept at 255.
    EXPECT_EQ(frames, 31) << "8 to 256 in 31 steps of 8";
    EXPECT_EQ((state_word() >> 8) & 0xFF, 255u);
    EXPECT_EQ(state_word() >> 16, 300u);
    // A single long frame uses up the hold. The volume is still full on that frame, and the
    // fade-out begins with the next one.
    write_u32(frame_ticks, 300);
    EXPECT_EQ(again(ms::layer), 0u);
    EXPECT_EQ(volume(), 12000u) << "held at full level";
    EXPECT_EQ(state_word() >> 16, 0u);
    EXPECT_TRUE(started().empty()) << "a layer starts no layer";
    frames = 0;
    uint32_t result = 0;
    while (result == 0 && frames < 100) {
        result = again(ms::layer);
        frames++;
    }
    EXPECT_EQ(result, 1u);
    // After 31 steps 255 - 248 = 7 is left; the next step goes below 1, and the callback returns 1
    // to free the slot.
    EXPECT_EQ(frames, 32) << "255 falls below 1 after 32 steps";
}

TEST_F(CharMotionSound, ASilentOrFinishedSlotStopsItsSoundAndADeadOwnerEndsIt) {
    // Motion matching the state word keeps the slot from ending for lack of movement, so the
    // result of 0 comes from the stop alone.
    moving(2.0f, 1.0f);
    game::store(rdram, slot, ps::handle, uint16_t{0x33});
    game::store(rdram, slot, ps::flags, 0x80u | 0x10u);
    EXPECT_EQ(run(ms::moving, ms::state(1, 0, 255, 300)), 0u);
    ASSERT_EQ(calls_to(game::fn::sound_stop).size(), 1u);
    EXPECT_EQ(calls_to(game::fn::sound_stop)[0].u32("handle"), 0x33u);
    EXPECT_EQ(game::load(rdram, slot, ps::handle), 0u);
    EXPECT_EQ(read_u16(cells + 20), 0u);
    // Stopping clears the 0x80 flag and must leave the other flag bit as it was.
    EXPECT_EQ(game::load(rdram, slot, ps::flags), 0x10u);
    EXPECT_EQ(volume(), 0u);

    write_u8(character + cr::life.offset, 0);
    EXPECT_EQ(run(ms::moving, ms::state(1, 0, 255, 300)), 1u);
    // An owner of 0 ends the slot as well, and so does a dead one; in both cases no idle sound is
    // started in its place.
    game::store(rdram, slot, ps::data1, 0u);
    EXPECT_EQ(run(ms::moving, ms::state(1, 0, 255, 300)), 1u);
    EXPECT_TRUE(started().empty());
}

} // namespace char_kind_effects_test
