// Particles on screen: the frame's preparation, the draw as exact display-
// list words through the real render-state cache, the matrix routines with
// the real builders, joints, messages, variant forwarding and the texture
// segments of the draw callbacks.
#include <string>
#include <vector>

#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_record.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/floor_contact.h"
#include "game/screen_globals.h"
#include "game/spray_effects/swing_lamps.h"
#include "particle_fixture.h"

namespace {

using game::vaddr;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pr = game::particle;
namespace pd = game::particle_data;
namespace cr = game::character_record;

using Words = std::vector<uint32_t>;

// Each test calls a game routine directly on the particle the base fixture planted, then reads
// console memory back. The draw tests compare whole command words, so an extra, absent or
// reordered command fails them just as a wrong value does.
class ParticleDraw : public test::ParticleFixture {
protected:
    static constexpr vaddr list = 0x80680000, owner = 0x80610000, joints = 0x80640000;

    // The base set-up has to come first, because it enters the game routines and zeroes the
    // particle; a position written before it would be wiped. The three position components differ
    // so that a swapped axis shows.
    void SetUp() override {
        ParticleFixture::SetUp();
        game::render_state_cache_reset(rdram);
        // The fake has to behave like a list writer: it puts two recognisable words at the list
        // address it was handed and returns the address after them. The draw goes on from that
        // returned address, so a wrong advance would leave a gap or overwrite the marks.
        neighbours.fake(game::fn::object_lights_emit, [this](uint8_t* r, recomp_context* c) {
            const vaddr dl = neighbours.calls_to(game::fn::object_lights_emit).back().address("list");
            game::write_u32(r, dl, 0x11111111);  // stands for the light commands
            game::write_u32(r, dl + 4, 0x22222222);
            c->r2 = game::reg_of(dl + 8);
        });
        set_vec(pt::position, {5, 6, 7});
    }

    // Runs the draw into the fixed list address and returns the words between the start and the
    // returned end. A draw that writes nothing returns the start address itself, which gives an
    // empty vector; the preparation test relies on that to tell drawn from not drawn.
    Words draw(uint32_t view = 1) {
        const vaddr end = U32(call(game::particle_draw, list, particle, view));
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }
    // Reads one element of a fixed-point matrix: sixteen signed integer halves come first, and the
    // sixteen fraction halves follow 32 bytes later. Row 3, column 2 gives i = 28, so the halves
    // lie at slot + 28 and slot + 60. Only the integer half is signed: -6.5 is stored as -7 with
    // fraction 0x8000.
    double fixed(vaddr slot, int row, int col) {
        const uint32_t i = 2 * static_cast<uint32_t>(4 * row + col);
        return static_cast<int16_t>(read_u16(slot + i)) + read_u16(slot + 32 + i) / 65536.0;
    }
};

TEST_F(ParticleDraw, DrawWordsFollowAlphaLightingAndParity) {
    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t alpha, parity;
        Words words;
    };
    // The particle keeps two 64-byte matrices, and the frame parity picks the one the draw refers
    // to: parity 1 must name slot1 and parity 0 slot0.
    const vaddr slot0 = particle + pr::matrices, slot1 = slot0 + 64;
    // Alpha 254 and 255 sit on either side of the opaque test: 254 selects the translucent set-up
    // list, 255 the opaque one. The alpha also ends up in the low byte of the word after
    // 0xFB000000. Only the lit case contains the two light marks, placed before the matrix
    // command.
    const Case cases[] = {
        {"lit with the option, translucent", pf::lit | pf::light_option, 254, 1,
         {0xDB060020, pd::translucent_setup, 0xE7000000, 0, 0xFB000000, 0x000000FE, 0xD9F2F9FF, 0, 0xD9FFFFFF,
          0x00620005, 0x11111111, 0x22222222, 0xDA380003, slot1, 0xDE000000, group_list}},
        {"unlit, opaque", 0, 255, 0,
         {0xDB060020, pd::opaque_setup, 0xE7000000, 0, 0xFB000000, 0x000000FF, 0xD9B0F9FF, 0, 0xD9FFFFFF,
          0x00200005, 0xDA380003, slot0, 0xDE000000, group_list}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected words include the render-state commands in full, so each case starts from a
        // reset cache and does not depend on the state the previous case left in it.
        game::render_state_cache_reset(rdram);
        write_u8(game::frame_parity, c.parity);
        set(pt::flags, c.flags | pf::visible | pf::matrix_valid);
        set(pt::alpha, c.alpha);
        EXPECT_EQ(draw(), c.words);
    }
    // The lights of the viewport drawn, with the contact's surface word.
    set(pt::light_mode, 3);
    set(pt::owner, owner);
    set(pt::owner_id, 9);
    // The surface word is stored in the particle's contact record, outside the body, and must come
    // back as the light_word argument of the light call.
    game::store(rdram, particle + pr::contact, game::floor_contact::surface, 0x1234u);
    neighbours.clear_calls();
    set(pt::flags, pf::lit | pf::visible | pf::matrix_valid);
    // The lit case above has already recorded a light call, so the calls were cleared to make
    // entry 0 belong to this draw. View 2 differs from the default 1, which proves that the
    // viewport argument comes from the caller.
    draw(2);
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit).at(0);
    EXPECT_EQ((Words{lights.address("block"), lights.u32("mode"), lights.address("character"), lights.u32("id"),
                     lights.u32("viewport"), lights.address("position"),
                     lights.u32("flags"), lights.u32("light_word")}),
              (Words{particle + pr::light_block, 3, owner, 9, 2, body + pt::position, 0, 0x1234}));
}

TEST_F(ParticleDraw, DrawCallbackRunsAfterTheSetUpList) {
    constexpr vaddr planted_callback = 0x15F10000;  // a draw callback the test plants, where no routine lies
    // The table holds four-byte entries, so offset 8 is entry 2, the index written to the
    // particle's draw_callback below.
    write_u32(pd::draw_callbacks + 8, planted_callback);
    // The callback receives the list in r4 and the view in r6, and returns the advanced list in
    // r2. Writing r6 into the list lets the test see which view was passed on.
    neighbours.fake(planted_callback, [](uint8_t* r, recomp_context* c) {
        game::write_u32(r, U32(c->r4), 0x33333333);
        game::write_u32(r, U32(c->r4) + 4, U32(c->r6));
        c->r2 = c->r4 + 8;
    });
    set(pt::flags, pf::draw_callback | pf::visible | pf::matrix_valid);
    set(pt::alpha, 255);
    set(pt::draw_callback, int8_t{2});
    Words words = draw(3);
    // This must stop the test on a short list, because the next line forms iterators up to the
    // fourth word. Words 0 and 1 are the set-up list's command; the callback's own two words
    // follow at 2 and 3.
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(Words(words.begin() + 2, words.begin() + 4), (Words{0x33333333, 3}));
    // -1 names no callback even with the flag.
    set(pt::draw_callback, int8_t{-1});
    // The first draw did enter the callback, so its record has to go before a count of zero can
    // mean anything.
    neighbours.clear_calls();
    draw();
    EXPECT_EQ(neighbours.count(planted_callback), 0u);
}

TEST_F(ParticleDraw, PreparationDecidesWhatIsDrawn) {
    struct Case {
        const char* name;
        uint32_t flags;
        // The answer of the planted matrix routine: 1 means a matrix was written, 0 that there is
        // none this frame, and -1 that the particle has lost what it follows and is to be
        // destroyed.
        gpr matrix;
        bool owner_hidden;
        bool drawn, destroyed, matrix_built;
    };
    // The case answering 0 begins with matrix_valid already set, so a flag left over from an
    // earlier frame cannot get the particle drawn. The two fixed-matrix cases never enter the
    // routine: what they draw depends on matrix_valid alone.
    const Case cases[] = {
        {"matrix written", 0, 1, false, true, false, true},
        {"no matrix this frame", pf::matrix_valid, 0, false, false, false, true},
        {"owner or joint gone", 0, static_cast<gpr>(-1), false, false, true, true},
        {"never drawn", pf::never_drawn | pf::matrix_valid, 1, false, false, false, false},
        {"hidden with its view owner", pf::hidden_with_owner | pf::matrix_valid, 1, true, false, false, false},
        {"view owner visible somewhere", pf::hidden_with_owner, 1, false, true, false, true},
        {"fixed matrix, valid", pf::fixed_matrix | pf::matrix_valid, 1, false, true, false, false},
        {"fixed matrix, never built", pf::fixed_matrix, 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // Every call plants a fake at a new address, so the count of this routine starts at zero
        // for each case. Entry 1 matches the matrix index set on the particle below.
        const vaddr routine = plant_routine(pd::matrix_routines, 1, c.matrix);
        neighbours.fake(game::fn::object_hidden_in_all_views, c.owner_hidden ? 1 : 0);
        set(pt::flags, c.flags);
        set(pt::matrix, 1);
        set(pt::view_owner, 0x80650000u);
        // Not drawn before its preparation, whatever the matrix flag says.
        EXPECT_TRUE(draw().empty());
        // With parity 1 the preparation must hand the routine the second matrix, 64 bytes into the
        // pair, which the address check further down confirms.
        write_u8(game::frame_parity, 1);
        call(game::particle_prepare_frame, particle);
        EXPECT_EQ(!draw().empty(), c.drawn);
        EXPECT_EQ(destroyed(), c.destroyed);
        // The preparation may change these two flags only. They are masked out of both sides, so
        // that any other bit gained or lost fails the comparison. Destroyed particles are left out
        // of this check.
        constexpr uint32_t decided = pf::visible | pf::matrix_valid;
        if (!c.destroyed) {
            EXPECT_EQ(get(pt::flags) & ~decided, c.flags & ~decided) << "no other flag changes";
        }
        // An assertion rather than an expectation, because the next step takes call 0 and needs it
        // to exist.
        ASSERT_EQ(neighbours.count(routine), c.matrix_built ? 1u : 0u);
        if (c.matrix_built) {
            EXPECT_EQ(neighbours.calls_to(routine).at(0).args[0], particle + pr::matrices + 64);
        }
        // The update hides it again until the next preparation.
        call(game::particle_update, particle);
        EXPECT_TRUE(draw().empty());
    }
}

TEST_F(ParticleDraw, MatrixRoutinesScaleRowsAndTranslate) {
    set(pt::width, 3.0f);
    set(pt::height, 4.0f);
    set_vec(pt::scale, {2.0f, 1.0f, 0.5f});
    const vaddr slot = particle + pr::matrices;
    struct Case {
        recomp_func_t* routine;
        double diagonal[3];
    };
    // The scaled routine multiplies width, height and width again by the three scales: 3 * 2 = 6,
    // 4 * 1 = 4, 3 * 0.5 = 1.5. The plain routine ignores the scale and gives 3, 4, 3. The angles
    // are still zero from the fixture, so the products stay on the diagonal and row 3 holds the
    // position.
    const Case cases[] = {{game::particle_matrix_scaled, {6.0, 4.0, 1.5}}, {game::particle_matrix_plain, {3.0, 4.0, 3.0}}};
    for (const Case& c : cases) {
        EXPECT_EQ(S32(call(c.routine, slot, particle)), 1);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(fixed(slot, i, i), c.diagonal[i], 1e-3) << i;
        EXPECT_NEAR(fixed(slot, 0, 1), 0.0, 1e-3);
        EXPECT_NEAR(fixed(slot, 3, 0), 5.0, 1e-3);
        EXPECT_NEAR(fixed(slot, 3, 2), 7.0, 1e-3);
        EXPECT_NEAR(fixed(slot, 3, 3), 1.0, 1e-3);
    }
}

// Turned by three distinct angles, at a position apart on every axis: the
// slot holds what each real builder makes of the words its description
// gives, in that order.
TEST_F(ParticleDraw, MatrixRoutinesHandTheirBuildersEveryWordInOrder) {
    namespace fn = game::fn;
    set(pt::width, 3.0f);
    set(pt::height, 4.0f);
    set_vec(pt::angles, {10.0f, 25.0f, 40.0f});
    set_vec(pt::scale, {2.0f, 1.0f, 0.5f});
    set_vec(pt::position, {5.0f, -6.0f, 7.5f});
    const vaddr slot = particle + pr::matrices, expected = 0x80660000;
    // Compares all 64 bytes exactly, with no tolerance: both sides come from the same builder, so
    // equal arguments must give equal bits.
    const auto same_words = [&] {
        for (uint32_t i = 0; i < 64; i += 4) {
            if (read_u32(slot + i) != read_u32(expected + i)) return false;
        }
        return true;
    };
    EXPECT_EQ(S32(call(game::particle_matrix_scaled, slot, particle)), 1);
    fn::mtx_fixed_scaled_rotation(rdram, &ctx, game::into(expected), 3.0f, 4.0f, 10.0f, 25.0f, 40.0f, 2.0f, 1.0f, 0.5f,
                                  5.0f, -6.0f, 7.5f);
    EXPECT_TRUE(same_words()) << "the scaled matrix";
    EXPECT_EQ(S32(call(game::particle_matrix_plain, slot, particle)), 1);
    // The scale is still set on the particle but is not among this builder's arguments. Both
    // addresses are reused, so a plain routine that wrote nothing would leave the scaled matrix in
    // the slot and fail the comparison.
    fn::mtx_fixed_rot_scale2_trans(rdram, &ctx, game::into(expected), 3.0f, 4.0f, 10.0f, 25.0f, 40.0f, 5.0f, -6.0f,
                                   7.5f);
    EXPECT_TRUE(same_words()) << "the plain matrix";
}

TEST_F(ParticleDraw, JointMatrixFollowsTheOwnerWhileItLives) {
    struct Case {
        const char* name;
        vaddr owner_record;
        uint32_t class_word;
        uint8_t type, id, idle;
        vaddr joint_matrices;
        int32_t result;
    };
    // The results are the answers the preparation acts on. An owner counts as gone (-1) when the
    // pointer is null, the class word is 0, the type is 255, or its id differs from the 9 the
    // particle remembers; the last catches a record taken over by someone else. An owner that is
    // present but has no usable pose gives 0, so the particle skips a frame instead of being
    // destroyed.
    const Case cases[] = {
        {"no owner", 0, 1, 3, 9, 0, joints, -1},
        {"empty slot", owner, 0, 3, 9, 0, joints, -1},
        {"no type", owner, 1, 255, 9, 0, joints, -1},
        {"slot reused by another character", owner, 1, 3, 8, 0, joints, -1},
        {"not posed yet", owner, 1, 3, 9, 0, 0, 0},
        {"idle without a pose", owner, 1, 3, 9, 0x1F, joints, 0},
        {"posed", owner, 1, 3, 9, 0x10, joints, 1},
    };
    const vaddr out = 0x80660000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(pt::owner, c.owner_record);
        set(pt::owner_id, 9);
        game::store(rdram, owner, cr::class_word, c.class_word);
        game::store(rdram, owner, cr::type, c.type);
        game::store(rdram, owner, cr::id, c.id);
        game::store(rdram, owner, cr::idle_bits, c.idle);
        game::store(rdram, owner, cr::joints, c.joint_matrices);
        EXPECT_EQ(S32(call(game::particle_joint_matrix, out, particle)), c.result);
    }
}

TEST_F(ParticleDraw, JointMatrixInEitherLayout) {
    // Joint matrices are 64 bytes apart, and the first payload byte names the joint: index 2 puts
    // the source at 0x80640080.
    const vaddr out = 0x80660000, joint = joints + 2 * 64;
    set(pt::owner, owner);
    set(pt::owner_id, 9);
    game::store(rdram, owner, cr::class_word, 1u);
    game::store(rdram, owner, cr::id, 9);
    game::store(rdram, owner, cr::joints, joints);
    write_u8(particle + pr::payload, 2);

    // Fixed point already: copied as it stands.
    write_u8(pd::joints_fixed, 1);
    for (uint32_t i = 0; i < 64; i += 4) write_u32(joint + i, 0xA0000000 + i);
    EXPECT_EQ(S32(call(game::particle_joint_matrix, out, particle)), 1);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(out + i), 0xA0000000 + i);

    // Floats: the fourth column becomes (0, 0, 0, 1) and the rest converts.
    write_u8(pd::joints_fixed, 0);
    // Rows are stored one after another, so the 5, 5, 5, 9 at the row ends form the fourth column.
    // They are deliberately unlike (0, 0, 0, 1), so a conversion that skipped the replacement
    // would show. The last row carries the translation 10, 20, 30.
    const float m[16] = {1, 0, 0, 5, 0, 2, 0, 5, 0, 0, 1, 5, 10, 20, 30, 9};
    for (uint32_t i = 0; i < 16; i++) write_f32(joint + 4 * i, m[i]);
    EXPECT_EQ(S32(call(game::particle_joint_matrix, out, particle)), 1);
    EXPECT_NEAR(fixed(out, 1, 1), 2.0, 1e-4);
    EXPECT_NEAR(fixed(out, 3, 1), 20.0, 1e-4);
    for (int row = 0; row < 3; row++) EXPECT_NEAR(fixed(out, row, 3), 0.0, 1e-4) << row;
    EXPECT_NEAR(fixed(out, 3, 3), 1.0, 1e-4);
    EXPECT_FLOAT_EQ(read_f32(joint + 12), 5.0f);  // the owner's matrix is left alone
}

TEST_F(ParticleDraw, MessagesFollowTheOwnerAndReachTheVariant) {
    constexpr vaddr data = 0x80670000, a = 0x80611000, b = 0x80612000;
    struct Case {
        const char* name;
        uint8_t message;
        vaddr word0, word1;
        uint8_t byte0, byte1;
        vaddr owner_after;
        uint8_t id_after;
    };
    // Every case starts with owner a and id 7. In an exchange the owner takes the other record
    // together with that record's byte: if a is word0 the particle gets word1 and byte1, giving b
    // and 2; if a is word1 it gets word0 and byte0, giving b and 1. A removal clears both fields
    // when either the record or the id matches. Message 3 carries data that would match a removal,
    // yet changes nothing.
    const Case cases[] = {
        {"exchange: owner is the first", 45, a, b, 1, 2, b, 2},
        {"exchange: owner is the second", 45, b, a, 1, 2, b, 1},
        {"exchange naming neither", 45, 0x80613000, 0x80614000, 1, 2, a, 7},
        {"removal by record", 0, a, 0, 0, 0, 0, 0},
        {"removal by id byte", 0, b, 0, 7, 0, 0, 0},
        {"removal of another", 0, b, 0, 8, 0, a, 7},
        {"another message", 3, a, 0, 7, 0, a, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        const vaddr variant = plant_routine(pd::variant_messages, 6);
        set(pt::flags, pf::variant);
        set(pt::variant, 6);
        set(pt::owner, a);
        set(pt::owner_id, 7);
        write_u32(data, c.word0);
        // The two messages lay out their data differently: an exchange has two record words and
        // then the id bytes at 8 and 9, while a removal has one record word and its id byte at 4.
        if (c.message == 45) {
            write_u32(data + 4, c.word1);
            write_u8(data + 8, c.byte0);
            write_u8(data + 9, c.byte1);
        } else {
            write_u8(data + 4, c.byte0);
        }
        call(game::particle_message, particle, data, uint32_t{c.message});
        EXPECT_EQ(get(pt::owner), c.owner_after);
        EXPECT_EQ(get(pt::owner_id), c.id_after);
        // The variant's routine must get the message in every case, including those where the
        // owner stays as it was, with the particle, data and message number unchanged.
        const test::NeighbourCall v = neighbours.calls_to(variant).at(0);
        EXPECT_EQ((Words{v.args[0], v.args[1], v.args[2]}), (Words{particle, data, c.message}));
    }
}

TEST_F(ParticleDraw, KickMessageReachesOnlyItsSprite) {
    neighbours.fake(game::fn::swing_lamp_kick);
    write_u32(pd::variant_messages, 0);  // entry 0: no routine
    // Sprite 35 is the control: the same message 27 on a neighbouring sprite number must not reach
    // the lamp routine.
    for (uint16_t sprite : {uint16_t{34}, uint16_t{35}}) {
        neighbours.clear_calls();
        set(pt::sprite, sprite);
        call(game::particle_message, particle, 0x80670000u, 27u);
        EXPECT_EQ(neighbours.count(game::fn::swing_lamp_kick), sprite == 34 ? 1u : 0u) << sprite;
    }
}

TEST_F(ParticleDraw, VariantDispatchForwardsTheWholeCall) {
    const vaddr entry3 = plant_routine(pd::variant_table_b, 3, 77);
    const vaddr entry0 = plant_routine(pd::variant_table_b, 0, 55);
    set(pt::variant, 3);
    // Without the variant flag the dispatch must use entry 0, even though the variant field still
    // holds 3. The different results, 77 and 55, show which entry answered.
    for (bool flagged : {true, false}) {
        neighbours.clear_calls();
        set(pt::flags, flagged ? pf::variant : 0u);
        // Through the declaration: the further words go on and the entry's result comes back.
        EXPECT_EQ(static_cast<int32_t>(game::fn::particle_variant_dispatch_b(rdram, &ctx, game::into(particle), 11u, 22u,
                                                                             33u, 44u, 66u)),
                  flagged ? 77 : 55);
        const test::NeighbourCall c = neighbours.calls_to(flagged ? entry3 : entry0).at(0);
        // The first four words travel in argument registers and the fifth and sixth on the stack,
        // so 44 and 66 are found there. A dispatch that passed on only the registers would lose
        // them.
        EXPECT_EQ((Words{c.args[0], c.args[1], c.args[2], c.args[3], c.stack[0], c.stack[1]}),
                  (Words{particle, 11, 22, 33, 44, 66}));
    }
}

// Adds a fake asset loader that always returns the same texel address and size, which makes every
// segment address in the expected words a fixed sum.
class EffectTextureSegments : public ParticleDraw {
protected:
    static constexpr vaddr texels = 0x80700000, id_word = 0x80690000;
    static constexpr uint32_t asset_bytes = 0x1000;

    void SetUp() override {
        ParticleDraw::SetUp();
        neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t* r, recomp_context* c) {
            // The loader reports the size through a pointer argument. The palette address is
            // worked out from that size, so the fake has to fill it in as well as return the
            // texels.
            game::write_u32(r, neighbours.calls_to(game::fn::asset_load_inflate).back().address("size"),
                            asset_bytes);
            c->r2 = game::reg_of(texels);
        });
    }
    // Plants one 12-byte sprite record. Its first word is not the asset number but the address of
    // a word holding it, so sprite 40 leads through its own id word to asset 540.
    void sprite(uint32_t index, uint8_t format, uint8_t palette) {
        const vaddr record = game::effect_data::effect_sprites + 12 * index;
        write_u32(record, id_word + 4 * index);
        write_u32(id_word + 4 * index, 500 + index);
        write_u8(record + 0x0A, format);
        write_u8(record + 0x0B, palette);
    }
    // A binding takes eight bytes: the texture index, the segment number at 2 and the owner tag at
    // 4.
    void bind(vaddr at, uint16_t texture, uint8_t segment, uint32_t owner_tag) {
        write_u16(at, texture);
        write_u8(at + 2, segment);
        write_u32(at + 4, owner_tag);
    }
    Words words_between(vaddr from, vaddr to) {
        Words w;
        for (vaddr a = from; a < to; a += 4) w.push_back(read_u32(a));
        return w;
    }
};

TEST_F(EffectTextureSegments, PaletteSegmentFollowsTheFormat) {
    struct Case {
        uint8_t format, palette;
        Words words;
    };
    // Segment n appears in the command as 4 * n, so segment 5 gives 0x14. Format 2 also sets the
    // next segment, 0x18, to a palette at the end of the asset: 512 bytes back with palette byte
    // 1, 32 bytes back with 0. With 0x1000 bytes loaded these are texels + 0xE00 and texels +
    // 0xFE0. Format 1 sets no palette segment, even with palette byte 1.
    const Case cases[] = {
        {2, 1, {0xDB060014, texels, 0xDB060018, texels + asset_bytes - 512}},
        {2, 0, {0xDB060014, texels, 0xDB060018, texels + asset_bytes - 32}},
        {1, 1, {0xDB060014, texels}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.format} << "/" << int{c.palette});
        neighbours.clear_calls();
        sprite(40, c.format, c.palette);
        const vaddr end = U32(call(game::effect_texture_load, list, 40u, 5u, 3u));
        EXPECT_EQ(words_between(list, end), c.words);
        const auto load = neighbours.calls_to(game::fn::asset_load_inflate).at(0);
        EXPECT_EQ((Words{load.u32("n"), load.u32("retain"), load.u32("add_ref")}), (Words{540, 3, 0}));
    }
}

TEST_F(EffectTextureSegments, DrawCallbacksReadTheirBindings) {
    sprite(1, 1, 0);
    sprite(2, 2, 1);
    const vaddr payload = particle + pr::payload;
    // Each load: the asset of the binding's texture, kept by the binding's own owner tag.
    const auto loads = [this] {
        // Collecting the loads also clears the record, so each check sees only the calls made
        // since the one before.
        std::vector<Words> seen;
        for (const auto& load : neighbours.calls_to(game::fn::asset_load_inflate)) {
            seen.push_back({load.u32("n"), load.u32("retain")});
        }
        neighbours.clear_calls();
        return seen;
    };
    bind(payload, 1, 9, 2);
    EXPECT_EQ(words_between(list, U32(call(game::particle_texture_setup_a, list, particle, 0u))),
              (Words{0xDB060024, texels}));
    EXPECT_EQ(loads(), (std::vector<Words>{{501, 2}}));
    // The second callback reads its binding four bytes into the payload, which overlaps the owner
    // tag of the binding at the start. The first callback therefore has to be checked before this
    // write.
    bind(payload + 4, 2, 10, 3);
    EXPECT_EQ(words_between(list, U32(call(game::particle_texture_setup_b, list, particle, 0u))),
              (Words{0xDB060028, texels, 0xDB06002C, texels + asset_bytes - 512}));
    EXPECT_EQ(loads(), (std::vector<Words>{{502, 3}}));

    // A list: count 0 writes nothing; two bindings chain in payload order.
    write_u8(payload, 0);
    // With no bindings the list address must come back unchanged, because the caller continues
    // writing from it.
    EXPECT_EQ(U32(call(game::particle_texture_setup_list, list, particle, 0u)), list);
    EXPECT_EQ(loads(), std::vector<Words>{});
    write_u8(payload, 2);
    bind(payload + 4, 2, 10, 4);
    // The list form keeps its count in the first payload byte and its bindings from offset 4,
    // eight bytes apart, so the second lies at 12. The first binding uses segments 10 and 11
    // because its sprite has a palette; this one uses only segment 4.
    bind(payload + 12, 1, 4, 1);
    EXPECT_EQ(words_between(list, U32(call(game::particle_texture_setup_list, list, particle, 0u))),
              (Words{0xDB060028, texels, 0xDB06002C, texels + asset_bytes - 512, 0xDB060010, texels}));
    EXPECT_EQ(loads(), (std::vector<Words>{{502, 4}, {501, 1}}));
}

} // namespace
