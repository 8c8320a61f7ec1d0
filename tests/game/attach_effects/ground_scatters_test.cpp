// Ground sprite scatters and the compound ground burst over recording
// creators and a floor at one height: counts that make nothing and draw
// nothing, fixed lives and a life spread of -1 that would divide by zero,
// scatter counts counted down in floats, and the four parts of the ground
// impact in their order, or nothing without a floor within reach.
#include <string>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "piece_burst_fixture.h"

namespace ground_scatters_test {

using game::float_bits;

// Calls the ground sprite routines with planted factors and scripted random draws, then compares
// the blocks their creator received byte by offset. SetUp makes that creator a recorder of 72
// bytes per sprite, and sprites() returns what it kept. Records and draws pile up within a case
// until cleared, so a case with several calls clears them before counting again. The compound
// burst is checked from the order of calls to its four creators instead.
class GroundScatter : public PieceBurstFixture {
protected:
    static constexpr vaddr position = 0x80600380, contact = 0x80600390;
    void SetUp() override {
        PieceBurstFixture::SetUp();
        // The blocks are read up to the float at +0x44, which ends at byte 72, so a shorter record
        // would cut off the last field.
        creator(game::fn::ground_sprite_effect.address, 72);
        game::write_vec3(rdram, position, {100.0f, 150.0f, -20.0f});
    }
    // Makes a ring of radius 10 around (1, 2, 3) with expiry kind 4. Both size values have base 1
    // and spread 0, leaving the count and the life as the only things a case varies.
    void ring(int16_t count, int16_t life_base, int16_t life_spread) {
        // The first two float arguments travel in registers f12 and f14, which call() does not
        // fill from its word list, so they are set by hand before the call.
        ctx.f12.fl = 1.0f;
        ctx.f14.fl = 2.0f;
        call(game::ground_sprite_ring, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), float_bits(10.0f),
             static_cast<uint32_t>(count), float_bits(1.0f), float_bits(0.0f), float_bits(1.0f), float_bits(0.0f),
             static_cast<uint32_t>(life_base), static_cast<uint32_t>(life_spread), 4u);
    }
    const std::vector<std::vector<uint8_t>>& sprites() { return records[game::fn::ground_sprite_effect.address]; }
};

TEST_F(GroundScatter, RingCountsAndLives) {
    // The count is signed: -3 has to make nothing, not wrap round to a huge number of sprites.
    for (int16_t count : {0, -3}) ring(count, 5, 0);
    EXPECT_TRUE(sprites().empty());
    EXPECT_EQ(draws->order(), "") << "no sprite, no draw";

    // The life is a drawn word modulo (spread + 1), plus the base. A spread of 0 gives modulo 1,
    // hence exactly 5 whatever is drawn, and the life draw is still taken.
    ring(3, 5, 0);
    ASSERT_EQ(sprites().size(), 3u);
    for (const auto& s : sprites()) {
        EXPECT_EQ(half(s, 0x24), 5);
        EXPECT_EQ(real(s, 0x04), 2.0f) << "on the ring's height";
        EXPECT_EQ(s[0x2F], 4) << "the caller's expiry kind";
        EXPECT_EQ((std::vector<uint32_t>{s[0x26], s[0x27], s[0x28], s[0x29], s[0x2C], s[0x34]}),
                  (std::vector<uint32_t>{0, 0, 0, 255, 255, 15}));
    }
    const auto c = neighbours.calls_to(game::fn::ground_sprite_effect).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("vertex"), c.u32("region"), c.u32("variant"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{10, 0, 0, 0xFF, 1}));
    // Angle, radius, size, scale, life per sprite.
    EXPECT_EQ(draws->order(), "URRRU" "URRRU" "URRRU");

    records.clear();
    // Here spread + 1 is 0, which cannot be a divisor, so the life has to be the base 7 without
    // the modulo.
    ring(2, 7, -1);
    ASSERT_EQ(sprites().size(), 2u) << "a spread of -1 still makes the sprites";
    for (const auto& s : sprites()) EXPECT_EQ(half(s, 0x24), 7);
}

// The ring's point, sizes and tail floats: distinct factors, bases and
// spreads, and an angle whose two sines differ, so that a swapped sine, s
// taken for t, a factor of another field or a draw grouped otherwise shows.
TEST_F(GroundScatter, RingPlacesAndSizesEachSpriteFromItsOwnDraws) {
    // The first five factors feed the sizes at +0x0C, +0x14, +0x10, +0x18 and +0x1C in that order;
    // the last two go unchanged to +0x40 and +0x44.
    for (const auto& [at, value] : {std::pair{0x800A57B8u, 2.0f}, {0x800A57BCu, 3.0f}, {0x800A57C0u, 5.0f},
                                    {0x800A57C4u, 7.0f}, {0x800A57C8u, 11.0f}, {0x800A57B0u, 13.0f},
                                    {0x800A57B4u, 17.0f}}) {
        write_f32(at, value);
    }
    // The words are the angle 20 and the life draw 7; the unit values are those for radius, s and
    // t. Words and units are scripted apart, so each list follows only the order of its own kind.
    draws->script_u32({20, 7});
    draws->script_unit({0.5f, 0.25f, 0.75f});
    ctx.f12.fl = 1.0f;
    ctx.f14.fl = 2.0f;
    call(game::ground_sprite_ring, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), float_bits(10.0f), 1u,
         float_bits(3.0f), float_bits(8.0f), float_bits(1.0f), float_bits(4.0f), 5u, 2u, 4u);
    ASSERT_EQ(sprites().size(), 1u);
    const auto& s = sprites()[0];
    // r = 0.5 x 10; s = 0.25 x 8 + 3 = 5; t = 0.75 x 4 + 1 = 4.
    const float across = game::cosine_of_byte_angle(rdram, &ctx, (20 - 64) & 0xFF);
    // A full turn is 256 steps, so taking 64 off the angle turns its cosine into a sine. The x
    // offset uses that shifted value, (20 - 64) & 0xFF = 212, and the z offset uses the plain
    // angle.
    const float along = game::cosine_of_byte_angle(rdram, &ctx, 20);
    EXPECT_EQ((std::vector<float>{real(s, 0x00), real(s, 0x04), real(s, 0x08)}),
              (std::vector<float>{1.0f + 5.0f * across, 2.0f, 3.0f + 5.0f * along}));
    // The first and third are s times 2 and 3, giving 10 and 15; the others are t times 5, 7 and
    // 11, giving 20, 28 and 44.
    EXPECT_EQ((std::vector<float>{real(s, 0x0C), real(s, 0x10), real(s, 0x14), real(s, 0x18), real(s, 0x1C)}),
              (std::vector<float>{10.0f, 20.0f, 15.0f, 28.0f, 44.0f}));
    EXPECT_EQ((std::vector<float>{real(s, 0x38), real(s, 0x3C), real(s, 0x40), real(s, 0x44)}),
              (std::vector<float>{0.0f, 0.0f, 13.0f, 17.0f}));
    EXPECT_EQ(half(s, 0x24), 6) << "7 mod 3 + 5";
}

TEST_F(GroundScatter, ScatterCountsDownInFloats) {
    write_f32(0x800A5808, 1.0f);
    struct Case {
        float factor;
        size_t sprites;
    };
    // 29 × factor with the first draw 0: 0.90625, 1.8125, 3.625.
    for (const Case c : {Case{0.03125f, 0}, Case{0.0625f, 1}, Case{0.125f, 3}}) {
        SCOPED_TRACE(c.factor);
        records.clear();
        write_f32(0x800A580C, c.factor);
        // Only the draw for the count is scripted; the sprites' own draws are left open, which is
        // why the checks after the loop are ranges.
        draws->script_unit({0.0f});
        call(game::ground_sprite_scatter, position, 0x1FEu, 2u);
        EXPECT_EQ(sprites().size(), c.sprites);
    }
    // These are the three sprites of the last case, as the records were cleared before each. The
    // life is a word modulo 31 plus 20, hence 20 to 50; the alpha is a word modulo 156 plus 100,
    // which stays within a byte.
    for (const auto& s : sprites()) {
        const int16_t life = half(s, 0x24);
        EXPECT_GE(life, 20);
        EXPECT_LE(life, 50);
        EXPECT_GE(s[0x2C], 100);
    }
}

// Each size, tail float and alpha of a block comes from its own game-data
// factor and its own draw: the factors planted here all differ, so a factor
// or a draw taken for another field shows.
TEST_F(GroundScatter, PlayerSpriteAndScatterFillTheirBlocksFromTheirOwnFactors) {
    struct Factor {
        vaddr at;
        float value;
    };
    // The size s is built from the factors at D4, D8 and DC, and t from E8, EC and F0. E0 and E4
    // then multiply s, while F4, F8 and FC multiply t.
    for (const Factor f : {Factor{0x800A57CC, 7.0f}, {0x800A57D0, 9.0f}, {0x800A57D4, 2.0f}, {0x800A57D8, 3.0f},
                           {0x800A57DC, 0.5f}, {0x800A57E0, 10.0f}, {0x800A57E4, 20.0f}, {0x800A57E8, 4.0f},
                           {0x800A57EC, 1.0f}, {0x800A57F0, 0.25f}, {0x800A57F4, 40.0f}, {0x800A57F8, 80.0f},
                           {0x800A57FC, 160.0f}, {0x800A5800, 8.0f}, {0x800A5804, 3.0f}}) {
        write_f32(f.at, f.value);
    }
    // Scripted to match the order checked below: the units serve size, scale and +0x38, the words
    // life and alpha.
    draws->script_unit({0.5f, 0.5f, 0.25f});
    draws->script_u32({5, 57});
    call(game::player_ground_sprites, position, 0x1FEu, 3u);
    EXPECT_EQ(draws->order(), "RRURU") << "size, scale, life, +0x38, alpha";
    ASSERT_EQ(sprites().size(), 1u);
    const auto& p = sprites()[0];
    EXPECT_EQ(real(p, 0x00), 100.0f);
    EXPECT_EQ(real(p, 0x08), -20.0f);
    // s = (0.5 x 2 + 3) x 0.5 = 2, t = (0.5 x 4 + 1) x 0.25 = 0.75.
    EXPECT_EQ((std::vector<float>{real(p, 0x0C), real(p, 0x10), real(p, 0x14), real(p, 0x18), real(p, 0x1C)}),
              (std::vector<float>{20.0f, 30.0f, 40.0f, 60.0f, 120.0f}));
    EXPECT_EQ(half(p, 0x24), 21) << "5 mod 17 + 16";
    EXPECT_EQ(real(p, 0x38), 156.0f) << "(0.25 x 8 + 50) x 3";
    EXPECT_EQ((std::vector<float>{real(p, 0x3C), real(p, 0x40), real(p, 0x44)}), (std::vector<float>{0.0f, 7.0f, 9.0f}));
    // The alpha is the drawn 57 plus 100.
    EXPECT_EQ((std::vector<uint32_t>{p[0x2C], p[0x2F], p[0x34]}), (std::vector<uint32_t>{157, 1, 28}));
    const auto c = neighbours.calls_to(game::fn::ground_sprite_effect).at(0);
    // The tag is passed on as its low byte, 0x1FE becoming 0xFE, while the group arrives
    // unchanged.
    EXPECT_EQ((std::vector<uint32_t>{c.u32("tag"), c.u32("group")}), (std::vector<uint32_t>{0xFE, 3}));

    // With 0.0625 and a first draw of 0 the count is 29 x 0.0625 = 1.8125, so exactly one sprite
    // uses up the scripted draws.
    for (const Factor f : {Factor{0x800A5808, 1.0f}, {0x800A580C, 0.0625f}, {0x800A5810, 2.0f}, {0x800A5814, 8.0f},
                           {0x800A5818, 1.0f}, {0x800A581C, 2.0f}, {0x800A5820, 16.0f}, {0x800A5824, 0.5f},
                           {0x800A5828, 0.25f}, {0x800A582C, 0.125f}, {0x800A5830, 6.0f}}) {
        write_f32(f.at, f.value);
    }
    records.clear();
    // Clearing comes before the new script, so that the order string below holds the scatter's
    // draws alone.
    draws->clear();
    // The count (one sprite), the radius 0, then +0x40, +0x44, size, scale and +0x38.
    draws->script_unit({0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // The words are the angle, the life and the alpha. The angle doesn't matter here, since the
    // radius drawn is 0.
    draws->script_u32({0, 10, 3});
    call(game::ground_sprite_scatter, position, 0x1FEu, 3u);
    // The first R is the count, drawn once. The rest belongs to the sprite: angle, radius, +0x40,
    // +0x44, size, scale, life, +0x38, alpha.
    EXPECT_EQ(draws->order(), "R" "URRRRRURU");
    ASSERT_EQ(sprites().size(), 1u);
    const auto& s = sprites()[0];
    EXPECT_EQ((std::vector<float>{real(s, 0x40), real(s, 0x44)}), (std::vector<float>{74.0f, 1400.0f}));
    // s = (0.5 x 8 + 304) x 2 = 616, t = (0.5 x 16 + 504) x 2 = 1024.
    EXPECT_EQ((std::vector<float>{real(s, 0x0C), real(s, 0x10), real(s, 0x14), real(s, 0x18), real(s, 0x1C)}),
              (std::vector<float>{616.0f, 512.0f, 1232.0f, 256.0f, 128.0f}));
    EXPECT_EQ(half(s, 0x24), 30) << "10 mod 31 + 20";
    EXPECT_EQ(real(s, 0x38), 6.0f) << "0.5 x 6 x 2";
    EXPECT_EQ(s[0x2C], 103) << "3 mod 156 + 100";
}

TEST_F(GroundScatter, TheGroundImpactRunsItsFourPartsInOrderOverAFloor) {
    // A floor at height 0: found when it lies between the probe and the
    // lowest height asked for.
    neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
        const float top = game::read_f32(r, received.address("point") + 4), lowest = received.f32("limit");
        c->r2 = top >= 0.0f && lowest <= 0.0f ? 1 : 0;
    });
    write_f32(0x800A5808, 1.0f);
    // A first draw of 0 then gives a count of 1.8125 and so one sprite; a count below 1 would
    // leave the third part out of the order.
    write_f32(0x800A580C, 0.0625f);
    // Each call hands out a fresh, zeroed stretch of memory. Its tail pointer is aimed just behind
    // the header, so that fields written through it land inside this object and not at address 0.
    neighbours.fake(game::fn::lit_object_create, [this](uint8_t*, recomp_context* c) {
        const vaddr object = made_objects + object_stride * next_object++;
        clear(object, object_stride);
        write_u32(object + game::lit_object::tail.offset, object + game::lit_object::header_size);
        c->r2 = game::reg_of(object);
    });
    neighbours.fake(game::fn::lit_model_chunk_create);
    neighbours.fake(game::fn::sprite_effect_create_b);
    const vaddr parts[] = {game::fn::lit_object_create.address, game::fn::lit_model_chunk_create.address, game::fn::ground_sprite_effect.address,
                           game::fn::sprite_effect_create_b.address};
    // Turns the recorded calls into letters, one per unbroken run of the same creator. Other
    // calls, such as random draws, are skipped and do not end a run. A part that came back later
    // would repeat its letter, so "abcd" also proves that the parts do not interleave.
    auto order = [&] {
        std::string out;
        for (const auto& c : neighbours.calls()) {
            for (size_t i = 0; i < 4; i++) {
                if (c.vram == parts[i] && (out.empty() || out.back() != static_cast<char>('a' + i))) {
                    out += static_cast<char>('a' + i);
                }
            }
        }
        return out;
    };
    // Every word drawn is 43 (odd): the flash's mirror mode is 1 + 1.
    neighbours.fake(game::fn::rand_u32, 43);
    call(game::complex_burst_effect, position, contact, 0x1FEu, 5u);
    EXPECT_EQ(order(), "abcd") << "lit pieces, piece ring, ground sprites, flash";
    EXPECT_EQ(neighbours.count(game::fn::lit_object_create), 10u);
    EXPECT_GE(neighbours.count(game::fn::lit_model_chunk_create), 8u);
    const auto flash = neighbours.calls_to(game::fn::sprite_effect_create_b).at(0);
    EXPECT_EQ(flash.address("colours"), 0x800A4AA0u);
    EXPECT_EQ(flash.words({"motion", "motion2", "end", "flip", "angle", "half_width", "half_height", "pointer", "mode", "tail",
                           "tag", "group"}),
              (std::vector<uint32_t>{18, 29, 0, 2, 43, float_bits(100.0f), float_bits(100.0f), 0, 0, 0, 0xFE, 5}));
    EXPECT_EQ(flash.address("packed"), contact + 4) << "the floor's cached triangle";
    // The record holds the block's address, not its bytes, so the fields are read from memory
    // after the burst has returned and before the second burst runs.
    const vaddr source = flash.address("source");
    EXPECT_EQ(read_u8(source + 0x00), 56);
    EXPECT_EQ((std::vector<uint32_t>{read_u16(source + 0x02), read_u16(source + 0x04), read_u32(source + 0x0C)}),
              (std::vector<uint32_t>{1, 50, 0x6666}));
    // Read as a whole word, so a change to any of its four bytes shows.
    EXPECT_EQ(read_u32(source + 0x40), 0x400C0001u);
    EXPECT_EQ((std::vector<uint32_t>{read_u8(source + 0x44), read_u8(source + 0x10), read_u8(source + 0x11)}),
              (std::vector<uint32_t>{43 + 100, 43 + 180, 43})) << "alpha, red and green drawn";
    // The piece ring does not take the caller's group 5, unlike the flash, which does.
    EXPECT_EQ(neighbours.calls_to(game::fn::lit_model_chunk_create).at(0).u32("group"), 1u) << "the ring in group 1";

    // The recorded calls are dropped but the fakes stay in place, so the empty order and zero
    // counts below describe the second burst alone.
    neighbours.clear_calls();
    // The floor is now 250 units below instead of 150, which puts it beyond the reach of 200.
    game::write_vec3(rdram, position, {100.0f, 250.0f, -20.0f});
    call(game::complex_burst_effect, position, contact, 0x1FEu, 5u);
    EXPECT_EQ(order(), "") << "no floor within 200 units";
    // Draws are counted through the calls to both random routines, because the fixed 43 replaced
    // the scripted words. A draw taken before the floor check would shift the random sequence for
    // whatever draws next.
    EXPECT_EQ(neighbours.count(game::fn::rand_u32) + neighbours.count(game::fn::rand_unit), 0u) << "and no draw";
}

} // namespace ground_scatters_test
