// The blot thrown onto the view with its droplets, its spread and run down
// the screen, and the falling drip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "emitter_fixture.h"
#include "game/attach_effects/screen_template.h"
#include "game/effects/screen_splashes.h"

namespace {

using game::vaddr;
namespace se = game::screen_effect;
namespace ss = game::screen_splash;
namespace sd = game::screen_splash_data;

// The tests catch what a splash creates and then move the results by hand. A fake in place of the
// template creator copies each template into `made` and hands back the blot's address first and
// the droplet's after that. Random numbers are scripted, so sizes, speeds and sprites can be
// worked out, and the order of the draws is itself checked. The move and drip tests skip creation
// and store their state straight into the emitter's memory.
class ScreenSplashes : public test::EmitterFixture {
protected:
    static constexpr vaddr centre = 0x80640000, droplet = 0x80650000;

    // One creation as the creator saw it. The template is copied because its source may be filled
    // again for the next droplet; offsets are those of the object, so se::body is taken off, and
    // words are put together with the high byte first.
    struct Made {
        std::array<uint8_t, se::template_size> bytes;
        uint32_t routine, list_word, count, payload;
        uint8_t get_u8(uint32_t object_offset) const { return bytes[object_offset - se::body]; }
        uint32_t get_u32(uint32_t object_offset) const {
            const uint32_t o = object_offset - se::body;
            return uint32_t{bytes[o]} << 24 | uint32_t{bytes[o + 1]} << 16 | uint32_t{bytes[o + 2]} << 8 | bytes[o + 3];
        }
        float get_f32(uint32_t object_offset) const { return std::bit_cast<float>(get_u32(object_offset)); }
    };

    void SetUp() override {
        EmitterFixture::SetUp();
        neighbours.fake(game::fn::effect_template_create, [this](uint8_t*, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::effect_template_create).back();
            Made m{};
            for (uint32_t i = 0; i < se::template_size; i++) m.bytes[i] = read_u8(call.address("source") + i);
            m.routine = call.u32("behaviour");
            const vaddr kinds = call.address("kinds");
            // The list address may be 0, as it is for droplets, and then nothing may be read
            // through it; 0 stands for the missing list.
            m.list_word = kinds != 0 ? read_u32(kinds) : 0;
            m.count = call.u32("count");
            m.payload = call.u32("tail");
            made.push_back(m);
            // The new entry is already in `made`, so a size of 1 marks the blot. A test that
            // splashes twice must clear `made`, or the second blot would be answered as a droplet.
            c->r2 = made.size() == 1 ? (refuse_blot ? 0 : game::reg_of(emitter)) : game::reg_of(droplet);
        });
        // These ten floats become neutral factors. The named values are written afterwards so that
        // they stand wherever they fall into this range.
        for (vaddr a = 0x800A45B0; a <= 0x800A45D4; a += 4) write_f32(a, 1.0f);
        // The blot's factors apart from 1 and from each other.
        write_f32(sd::growth, 1.5f);
        write_f32(sd::speed_x, 0.75f);
        write_f32(sd::speed_y, 1.25f);
        write_f32(sd::droplet_distance, 0.5f);
        write_u8(sd::blot_sprites, 57);
        write_u8(sd::blot_sprites + 1, 58);
        // The first two bytes are overlap kinds: 2 goes to the blot and 3 to the droplets.
        write_u32(sd::overlap_kinds, 0x02030000);
        write_u8(sd::droplet_sprites, 40);
        write_u8(sd::droplet_sprites + 1, 41);
        write_f32(centre, 10.0f);
        write_f32(centre + 4, -20.0f);
    }
    // Unlike values let each argument be traced to its field: 0.75 is the gravity, 0.5 the
    // stretch, 150 the alpha, 200 the fade level, 5 the spreading ticks, 4 and 64 the fade's start
    // and factor, 21 and 3 the tag and group.
    vaddr splash(float size = 1.0f) {
        return static_cast<vaddr>(call(game::type_spawn_template_pair, centre, game::float_bits(size),
                                       game::float_bits(0.75f), game::float_bits(0.5f), 150u, 200u, 5u, 90u, 4u,
                                       64u, 21u, 3u));
    }

    template <typename T>
    T load(vaddr object, game::RecordField<T> f) { return game::load(rdram, object, f); }
    template <typename T, typename V>
    void store(vaddr object, game::RecordField<T> f, V v) { game::store(rdram, object, f, static_cast<T>(v)); }

    std::vector<Made> made;
    bool refuse_blot = false;
};

TEST_F(ScreenSplashes, BlotWithDropletsInTheDrawOrder) {
    // Size 2: the growth, count and distance scale by it, the droplets' sizes by its square.
    write_f32(sd::droplet_count, 3.5f / 500.0f);  // n = 3.5: three droplets
    write_f32(sd::droplet_scale_x, 0.5f);
    write_f32(sd::droplet_scale_y, 0.25f);
    write_f32(sd::droplet_distance_base, 20.0f);
    // Fractions and whole words are scripted in separate queues, so order matters only within a
    // queue. These six fractions serve the two groups of three that the blot draws around its
    // three words.
    draws().script_unit({0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.0f});
    draws().script_u32({1, 1, 1, 64});  // sprite 58, both mirror bits; first droplet angle 64
    draws().script_unit({0.1f});        // its distance (30 + 20) x 2 x 0.5
    draws().script_u32({1, 0, 1});      // droplet sprite 41, bit 0x04 only
    EXPECT_EQ(splash(2.0f), emitter);
    // The blot takes nine draws and each droplet five: angle, distance, sprite and two mirror
    // bits. An added or dropped draw would shift the numbers of everything after it.
    EXPECT_EQ(draws().order(), "RRRUUURRR" "URUUU" "URUUU" "URUUU");
    ASSERT_EQ(made.size(), 4u);

    const Made& blot = made[0];
    EXPECT_EQ(blot.routine, 3u);
    EXPECT_EQ(blot.list_word, 0x02030000u);
    EXPECT_EQ(blot.count, 1u);
    EXPECT_EQ(blot.payload, ss::payload_size);
    for (const auto& create : neighbours.calls_to(game::fn::effect_template_create))
        EXPECT_EQ(create.words({"tag", "group"}), (std::vector<uint32_t>{21, 3})) << "the splash's own tag and group";
    EXPECT_EQ(blot.get_u8(se::sprite.offset), 58);
    EXPECT_EQ(blot.get_u32(se::flags.offset) >> 16, 0x0Fu);
    EXPECT_EQ(blot.get_u8(se::overlap_kind.offset), 2);
    EXPECT_EQ(blot.get_u32(se::colour_a), 0xFFFFFF96u);  // alpha 150
    EXPECT_EQ(blot.get_u32(se::colour_b), 0xFFFFFFFFu);
    EXPECT_EQ(blot.get_u8(se::fade_level.offset), 200);
    EXPECT_EQ(blot.get_u32(se::other_bits_b.offset), 128u);
    EXPECT_EQ(blot.get_u32(se::other_bits_c.offset), 32u);
    EXPECT_EQ(blot.get_u32(se::fade_start.offset), 0x00040040u);  // start 4, factor 64

    EXPECT_EQ(load(emitter, ss::spreading), 5);
    // The size of 2 is already in the 300, and the planted factor 1.5 makes it 450. The speeds are
    // scaled by the centre's own coordinates, so the blot runs outwards from the middle of the
    // view.
    EXPECT_EQ(load(emitter, ss::growth), 300.0f * 1.5f);
    EXPECT_EQ(load(emitter, ss::speed_x), 6.0f * 0.25f * 10.0f * 0.75f);
    EXPECT_EQ(load(emitter, ss::speed_y), 6.0f * 0.5f * -20.0f * 1.25f);
    EXPECT_EQ(load(emitter, ss::gravity), 0.75f);
    EXPECT_EQ(load(emitter, ss::stretch), 0.5f);

    // Only this first droplet has scripted draws for its angle, distance and sprite.
    const Made& drop = made[1];
    EXPECT_EQ(drop.routine, 0u);
    EXPECT_EQ(drop.list_word, 0u);
    EXPECT_EQ(drop.payload, 0u);
    EXPECT_EQ(drop.get_u8(se::sprite.offset), 41);
    // The blot with both mirror bits has 0x0F. Here the first mirror draw is 0, which leaves out
    // 0x02, and the second is 1, which sets 0x04, so 0x0D remains.
    EXPECT_EQ(drop.get_u32(se::flags.offset) >> 16, 0x0Du);
    EXPECT_NEAR(drop.get_f32(se::x.offset), 10.0f, 1e-3f);  // a quarter turn: straight along y
    // The angle counts 256 steps to a turn, so 64 points along y, and the distance of 50 takes the
    // droplet from -20 to 30.
    EXPECT_NEAR(drop.get_f32(se::y.offset), -20.0f + 50.0f, 1e-3f);
    EXPECT_EQ(drop.get_f32(se::scale_x.offset), 140.0f * 4.0f * 0.5f);
    EXPECT_EQ(drop.get_f32(se::scale_y.offset), 80.0f * 4.0f * 0.25f);
    EXPECT_EQ(drop.get_u8(se::overlap_kind.offset), 3);
    EXPECT_EQ(drop.get_u32(se::other_bits_b.offset), 64u);
    EXPECT_EQ(drop.get_u32(se::other_bits_c.offset), 0u);
    EXPECT_EQ(drop.get_u32(se::lifetime.offset), 0x0032000Du);
    // All droplets share the scales drawn before the loop.
    EXPECT_EQ(made[3].get_f32(se::scale_x.offset), 140.0f * 4.0f * 0.5f);
    // Blot and droplets draw alike: render mode 7, combiner 60, blends 0 and 9.
    for (const Made& m : made) {
        EXPECT_EQ((std::vector<uint32_t>{m.get_u32(se::render_mode.offset), m.get_u8(se::combiner.offset),
                                         m.get_u8(se::prim_blend.offset), m.get_u8(se::env_blend.offset)}),
                  (std::vector<uint32_t>{7, 60, 0, 9}));
    }
}

TEST_F(ScreenSplashes, OnlyTheSecondBlotSpriteDrawsItsSecondMirror) {
    for (auto [pick, draws_seen] : {std::pair{0u, "RRRUU"}, std::pair{1u, "RRRUUU"}}) {
        SCOPED_TRACE(pick);
        made.clear();
        draws().clear();
        // Refusing the blot ends the splash right after its sprite and mirror draws, so the order
        // string shows those alone.
        refuse_blot = true;
        draws().script_u32({pick, 0});
        if (pick == 1) draws().script_u32({0});
        EXPECT_EQ(splash(), 0u);
        // A refused blot: no payload, no droplet count, no droplets.
        EXPECT_EQ(draws().order(), draws_seen);
        EXPECT_EQ(made.size(), 1u);
    }
}

TEST_F(ScreenSplashes, FewDropletsGiveTheBlotAlone) {
    // A count has to exceed 1 before droplets appear: 3.5 gave three above, while 1.0 gives none.
    write_f32(sd::droplet_count, 1.0f / 400.0f);  // n = 1.0 at most
    draws().script_unit({0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(splash(), emitter);
    EXPECT_EQ(made.size(), 1u);
}

// While spreading, the blot moves by speed times 2 on both axes and grows by 1.5 x 2 = 3. After
// that x stands still, y moves by -4 x 2 plus half of gravity times 2 squared, which is -6, and
// the scale grows by 0.5 x 3 x 2 = 3. The edge at 200 still counts as inside.
TEST_F(ScreenSplashes, BlotSpreadsThenRunsDown) {
    struct Case {
        const char* name;
        int16_t spreading;
        float x, y, speed_x;
        int16_t spreading_after;
        float x_after, y_after, scale_after, speed_y_after;
        uint32_t keep;
    } cases[] = {
        // dt 2, 2 ticks; speed y -4, growth 1.5, gravity 1, stretch 0.5
        {"spreading", 3, 0, 0, 3, 1, 6, -8, 13, -4, 1},
        {"spreading to the left", 3, 0, 0, -3, 1, -6, -8, 13, -4, 1},
        {"running down", 0, 0, 0, 3, 0, 0, -8 + 2, 10 + 3, -2, 1},
        {"running down, stretched by the x speed's size", 0, 0, 0, -3, 0, 0, -8 + 2, 10 + 3, -2, 1},
        {"leaves the square", -1, 0, -195, 3, -1, 0, -201, 13, -2, 0},
        {"on its edge", -1, 0, -194, 3, -1, 0, -200, 13, -2, 1},
        {"spreads out of it", 1, 197, 0, 3, -1, 203, -8, 13, -4, 0},
    };
    set_frame(2, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The move changes the object in place, so every field it works on is written again for
        // each case.
        store(emitter, ss::spreading, c.spreading);
        store(emitter, se::x, c.x);
        store(emitter, se::y, c.y);
        store(emitter, se::scale_x, 10.0f);
        store(emitter, se::scale_y, 10.0f);
        store(emitter, ss::speed_x, c.speed_x);
        store(emitter, ss::speed_y, -4.0f);
        store(emitter, ss::growth, 1.5f);
        store(emitter, ss::gravity, 1.0f);
        store(emitter, ss::stretch, 0.5f);
        EXPECT_EQ(call(game::screen_splash_move, emitter), c.keep);
        EXPECT_EQ(load(emitter, ss::spreading), c.spreading_after);
        EXPECT_EQ(load(emitter, se::x), c.x_after);
        EXPECT_EQ(load(emitter, se::y), c.y_after);
        EXPECT_EQ(load(emitter, se::scale_x), c.scale_after);
        EXPECT_EQ(load(emitter, se::scale_y), c.scale_after);
        EXPECT_EQ(load(emitter, ss::speed_y), c.speed_y_after);
    }
}

// Two ticks take 4 off the alpha. A result of 0 still lives, but one below 0 ends the drip and
// leaves the stored alpha as it was. A drip past the bottom, here at 130.5, ends before it fades.
TEST_F(ScreenSplashes, DripFallsAndFades) {
    struct Case {
        const char* name;
        float y;
        uint8_t alpha;
        uint32_t keep;
        uint8_t alpha_after;
    } cases[] = {
        {"fades", 0, 5, 1, 1},
        {"would go below 0", 0, 1, 0, 1},
        {"down to 0", 0, 4, 1, 0},
        {"past the bottom", 129.5f, 200, 0, 200},
    };
    set_frame(2, 1.0f);
    write_f32(sd::drip_stretch, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(emitter, se::y, c.y);
        store(emitter, se::scale_y, 4.0f);
        store(emitter, se::alpha, c.alpha);
        store(emitter, game::screen_drip::speed, 0.875f);
        store(emitter, game::screen_drip::stretch_rate, 1.0f);
        EXPECT_EQ(call(game::screen_drip_fall, emitter), c.keep);
        EXPECT_EQ(load(emitter, se::alpha), c.alpha_after);
        // The position and the stretch are updated even in the frame that ends the drip. The step
        // of 1.0 is more than the speed of 0.875 alone would give.
        EXPECT_EQ(load(emitter, se::y), c.y + 1.0f);
        EXPECT_EQ(load(emitter, se::scale_y), 5.5f);
    }
}

} // namespace
