// The falling stream: creation by kind, the set piece's delayed start, the
// fall to the floor with its drops and fades, the impact's debris, puffs,
// marks and first sound, the parts spread along the source's path with the
// source's puffs, and the ribbon across the view's yaw in a guarded scratch
// block.
#include <cmath>

#include "stream_fixture.h"
#include "support/game_maths.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_services.h"

namespace {

using game::vaddr;
using game::Vec3;
using test::Vertex;
namespace ft = game::fall_tail;
namespace fp = game::fall_part;
namespace fd = game::falling_stream_data;
namespace lo = game::lit_object;
namespace cr = game::character_record;

using Words = std::vector<std::vector<uint32_t>>;

// A record a fake was handed, and its big-endian fields.
std::vector<uint8_t> bytes_at(uint8_t* rdram, vaddr at, uint32_t n) {
    // The copy holds the record as it stood during the call, so checks made after the call do not
    // depend on what later becomes of that memory.
    std::vector<uint8_t> out(n);
    for (uint32_t i = 0; i < n; i++) out[i] = game::read_u8(rdram, at + i);
    return out;
}
// The two bytes are joined high byte first and the cast then brings back the sign: AB CD becomes
// 0xABCD, read as -21555. The at() calls throw on an offset past the copied record instead of
// reading beyond it.
int16_t half_at(const std::vector<uint8_t>& b, uint32_t at) { return static_cast<int16_t>(b.at(at) << 8 | b.at(at + 1)); }
// The first byte is widened to uint32_t before the shift, because a byte of 0x80 or more shifted
// by 24 as a promoted int would run into the sign bit.
uint32_t word_at(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}


TEST_F(SprayStream, FallingKindsAndTheSetPieceCharacter) {
    // Kinds 6 and 200 are refused with 0, and the listing check that follows shows a refusal
    // leaves no stream object behind. Kind 2 is then refused in the same way, for want of its
    // character.
    EXPECT_EQ(make_falling(6), 0u);
    EXPECT_EQ(make_falling(200), 0u);
    EXPECT_EQ(listed_kind(5), 0u);
    EXPECT_EQ(make_falling(2), 0u) << "no character 6";
    EXPECT_EQ(listed_kind(5), 0u);
    // From here the character lookup finds a record, so kind 3 can be made. The floor then follows
    // the character's animation: 6 gives 498 and 7 gives -37.
    neighbours.fake(game::fn::char_lookup, falling_character);
    for (const auto& [anim, floor] : {std::pair<uint16_t, float>{6, 498.0f}, {7, -37.0f}}) {
        game::store(rdram, falling_character, cr::anim_id, anim);
        const vaddr o = make_falling(3);
        ASSERT_NE(o, 0u);
        const vaddr t = game::load(rdram, o, lo::tail);
        EXPECT_EQ(game::load(rdram, t, ft::floor), floor);
        EXPECT_EQ(read_u8(o + 0x25), 30u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x1C)), 160);
        EXPECT_EQ(game::load(rdram, t, ft::emit_ticks), 110);
        // Zero means the first part to reach the floor sounds without waiting; the floor test
        // below relies on this start value.
        EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 0u) << "the impact countdown starts at 0";
        // Each round removes its stream, so the second animation is tested on a freshly made
        // object and the pour made later starts without them.
        destroy(o);
    }
    const vaddr pour = make_falling(0);
    ASSERT_NE(pour, 0u);
    const vaddr t = game::load(rdram, pour, lo::tail);
    EXPECT_EQ(std::vector<int>({read_u8(pour + 0x25), read_u8(pour + 0x2F), read_u8(pour + 0x30), read_u8(pour + 0x31),
                                static_cast<int>(read_u32(pour + 0x20))}),
              std::vector<int>({25, 4, 4, 4, 5}));
    EXPECT_EQ(game::load(rdram, t, ft::source_x), 5.0f);
    EXPECT_EQ(game::load(rdram, t, ft::source_puff_rate), 0.0f) << "the pour makes no source puffs";
    EXPECT_EQ(game::load(rdram, t, ft::sound), 440);
    EXPECT_EQ(game::load(rdram, t, ft::texture_set), 24u);
}

TEST_F(SprayStream, FallingTheSetPieceStartsItsStreamWhenTheCountdownPasses) {
    namespace sd = game::simple_object_data;
    // Slots in this table are 4 bytes wide, so this fills slot 2. It is planted before the
    // countdown object exists, since the stream is expected out of that object's own update.
    write_u32(sd::expire_handlers + 4 * 2, 0x150DDF88);
    neighbours.fake(game::fn::char_lookup, falling_character);
    // The byte at +0x72 decides whether the set piece starts anything: 0xFA leaves the object list
    // empty, 0xFD puts one countdown object on it.
    write_u8(falling_piece + 0x72, 0xFA);
    call(game::setpiece_fall_stream_start, falling_piece);
    EXPECT_EQ(read_u32(game::object_list_head(0, game::simple_object::object_class)), 0u) << "nothing left";
    write_u8(falling_piece + 0x72, 0xFD);
    call(game::setpiece_fall_stream_start, falling_piece);
    const vaddr s = read_u32(game::object_list_head(0, game::simple_object::object_class));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s + 0x28), 4u);
    // The moment of the start is pinned from both sides: 100 updates leave no stream, and the
    // single update after them makes it.
    for (int f = 0; f < 100; f++) call(game::simple_object_update, s);
    EXPECT_EQ(listed_kind(5), 0u) << "not before the countdown passes zero";
    call(game::simple_object_update, s);
    const vaddr o = listed_kind(5);
    ASSERT_NE(o, 0u);
    const vaddr t = game::load(rdram, o, lo::tail);
    EXPECT_EQ(game::load(rdram, t, ft::source_x), read_f32(0x800A0CB0)) << "kind 4";
}

TEST_F(SprayStream, FallingAPartBelowTheFloorDropsAllOlderOnes) {
    const vaddr o = make_falling(0);
    // Heights are planted newest first from slot 6 downwards, so -5 sits in slot 4 with 30 and 20
    // in the older slots 3 and 2. Those two are above the floor, yet they go as well, because the
    // live parts must stay one unbroken run. Slots 4 to 6 remain, hence a count of 3 at +0x2C.
    const vaddr t = game::load(rdram, o, lo::tail);
    game::store(rdram, t, ft::floor, 0.0f);
    game::store(rdram, t, ft::pull, 0.0f);
    plant_falling(o, {50, 40, -5, 30, 20}, 6);
    // The first draw picks the sound as an offset from the pour's base of 440: 3 gives 443 here,
    // and 7 gives 447 later in the test.
    draws->script_u32({3, 8});
    EXPECT_EQ(U32(call(game::fall_stream_drop_update, o)), 1u) << "whatever its last call answered";
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3);
    EXPECT_EQ(read_u8(o + 0x2D), 4u) << "the impact part is the oldest";
    // The impact part is lifted from -5 to the floor itself, so the stream's lower end rests on
    // the floor and does not poke through it.
    EXPECT_EQ(game::load(rdram, fall_part_at(o, 4), fp::y), 0.0f);
    const int ramp[4] = {0, 63, 127, 190};
    // The fade runs from the impact part towards newer ones, transparent at the floor. It covers
    // four slots whatever the count: with three parts left it reaches slot 7, one past the newest.
    for (int k = 0; k < 4; k++) EXPECT_EQ(game::load(rdram, fall_part_at(o, 4 + k), fp::alpha), ramp[k]) << k;
    EXPECT_EQ(args_of(game::fn::sound_play.address, 5), (Words{{443, 0x7FFF, 0x40, 0, 0}})) << "the first fall plays at once";
    EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 8u);
    // The impact point is kept in the object at +0x54. Planted parts stand 10 apart in x, so the
    // third one, at 2 x 10, gives 20.
    EXPECT_EQ(game::read_vec3(rdram, o + 0x54).x, 20.0f);
    // The countdown runs by the frame's ticks; the next sound plays when it
    // is no longer above 0.
    frame(3, 1.0f);
    call(game::fall_stream_drop_update, o);
    EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 5u);
    // A countdown of 8 less 3 ticks leaves 5, so the count of played sounds stays at one.
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u);
    // Five ticks bring the remaining 5 to exactly 0, the edge case: 0 is already enough for the
    // next sound to play.
    frame(5, 1.0f);
    draws->script_u32({7, 5});
    call(game::fall_stream_drop_update, o);
    EXPECT_EQ(args_of(game::fn::sound_play.address, 5), (Words{{443, 0x7FFF, 0x40, 0, 0}, {447, 0x7FFF, 0x40, 0, 0}}));
    EXPECT_EQ(game::load(rdram, t, ft::sound_ticks), 4u);
}

TEST_F(SprayStream, FallingEmissionEndFadesTheNewestFour) {
    const vaddr o = make_falling(0);
    const vaddr t = game::load(rdram, o, lo::tail);
    // With a rate of 0 the update adds no parts, so the planted ones keep their slots, 8 for the
    // newest down to 3 for the oldest, and the alphas can be checked by slot.
    game::store(rdram, t, ft::rate, 0.0f);
    plant_falling(o, {50, 40, 30, 20, 10, 5}, 8);
    // One tick is left, so the first update counts as still emitting and leaves alpha at 255. The
    // second finds the time used up and ends the emission.
    game::store(rdram, t, ft::emit_ticks, int16_t{1});
    call(game::fall_stream_emit_update, o);
    EXPECT_EQ(game::load(rdram, fall_part_at(o, 8), fp::alpha), 255) << "a tick left still emits";
    call(game::fall_stream_emit_update, o);
    const int ramp[4] = {0, 63, 127, 190};
    // This ramp runs the other way from the one at the floor: the newest part is transparent and
    // older ones grow more solid, which softens the upper end where the stream broke off.
    for (int k = 0; k < 4; k++) EXPECT_EQ(game::load(rdram, fall_part_at(o, 8 - k), fp::alpha), ramp[k]) << k;
    EXPECT_EQ(read_u8(o + 0x30), 0u);
    // Bit 1 is the flag that makes the ribbon begin at the source base. With it cleared, the
    // ribbon begins at the newest part and so comes away from the source.
    EXPECT_EQ(read_u16(o + 0x1E) & 2, 0);
}

TEST_F(SprayStream, FallingEmitsTheWholePartsOwed) {
    const vaddr o = make_falling(0);
    const vaddr t = game::load(rdram, o, lo::tail);
    write_f32(fd::emit_threshold, 0.0f);
    game::store(rdram, t, ft::rate, 3.5f);
    // No pull and a floor at -1000 keep the new parts clear of the floor during the full update,
    // so the count read afterwards is purely the number emitted.
    game::store(rdram, t, ft::pull, 0.0f);
    game::store(rdram, t, ft::floor, -1000.0f);
    call(game::lit_object_update, o);
    EXPECT_TRUE(listed(34, o, 1));
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3);
    // A rate of 3.5 pays out three whole parts and carries 0.5 into the next frame, so fractional
    // rates even out over time.
    EXPECT_EQ(game::load(rdram, t, ft::owed), 0.5f);
    // The carried half is cleared so that adding a rate of 1.0 lands exactly on 1.0. The
    // comparison is strict, so the count stays at 3.
    game::store(rdram, t, ft::owed, 0.0f);
    game::store(rdram, t, ft::rate, 1.0f);
    call(game::fall_stream_emit_update, o);
    EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3) << "exactly 1.0 emits none";
}

// A falling stream of the pour whose spawns a test follows: the game's
// maths planted, the object's tag and group distinct, the tail set field
// by field.
class FallingSpawns : public SprayStream {
protected:
    void SetUp() override {
        SprayStream::SetUp();
        // The maths data goes in before the stream is made, because S() and the routines under
        // test read their sines and cosines from the game's memory.
        test::plant_game_maths(rdram);
        o = make_falling(0);
        t = game::load(rdram, o, lo::tail);
        // The tag at +0x0C and the group at +0x01 get recognisable values, so the debris and puff
        // checks can prove that both were handed on from the stream.
        write_u8(o + 0x0C, 0x2B);
        write_u8(o + 0x01, 1);
    }
    // A full turn is 256 steps and a quarter is 64, so S(a) is the cosine of a and S(a - 64) its
    // sine. The mask wraps negative angles: S(16 - 64) looks up step 208.
    float S(int a) { return game::cosine_of_byte_angle(rdram, &ctx, static_cast<uint32_t>(a) & 0xFF); }
    // Writes a float field of the tail that SetUp stored in t; h does the same for signed
    // halfwords. The field's type fixes the width, so using the wrong helper does not compile.
    void f(game::RecordField<float> at, float v) { game::store(rdram, t, at, v); }
    void h(game::RecordField<int16_t> at, int16_t v) { game::store(rdram, t, at, v); }
    vaddr o = 0, t = 0;
};

// The impact's three spawns with every tail value distinct: one debris
// chunk, one floor puff and one surface mark, their words and templates
// from the part that met the floor, the draws in the routines' order.
TEST_F(FallingSpawns, ImpactThrowsDebrisAPuffAndAMarkFromThePart) {
    game::store(rdram, t, ft::floor, 2.5f);
    game::store(rdram, t, ft::pull, 0.0f);
    // With no base sound the update makes no sound draws. The draw order checked below therefore
    // holds the three spawns' draws and nothing else.
    game::store(rdram, t, ft::sound, int16_t{0});
    plant_falling(o, {50, -5}, 6);
    const vaddr part = fall_part_at(o, 5);
    write_f32(part + 8, -20.0f);  // the impact part at (10, -5, -20)
    write_f32(fd::debris_spin, 0.875f);
    // Debris: one owed.
    f(ft::debris_owed, 0.5f), f(ft::debris_rate, 0.75f), f(ft::debris_radius, 40.0f);
    // Whole-number ranges include their upper end: the draw is taken modulo the range plus one. A
    // range of 9 with a draw of 13 adds 13 % 10 = 3, which turns the base of 20 into 23.
    h(ft::debris_pitch, 8), h(ft::debris_pitch_range, 7);
    // Float ranges are scaled by a unit draw instead: speed is 3 + 0.5 x 2 = 4, and the sixth
    // value is 0.25 + 0.75 x 0.5 = 0.625.
    f(ft::debris_speed, 3.0f), f(ft::debris_speed_range, 2.0f), f(ft::debris_sixth, 0.25f), f(ft::debris_sixth_range, 0.5f);
    f(ft::debris_scale, 1.5f), f(ft::debris_scale_range, 1.0f);
    h(ft::debris_kind, 33), h(ft::debris_seventh, 20), h(ft::debris_seventh_range, 9);
    // Floor puffs: one owed.
    f(ft::floor_puff_owed, 0.5f), f(ft::floor_puff_rate, 0.75f), f(ft::floor_puff_radius, 30.0f);
    h(ft::floor_pitch, 20), h(ft::floor_pitch_range, 3);
    f(ft::floor_speed, 5.0f), f(ft::floor_speed_range, 4.0f);
    h(ft::floor_w28, 0x2828), h(ft::floor_w22, 70), h(ft::floor_w22_range, 5), h(ft::floor_b2a, 40), h(ft::floor_b2a_range, 10);
    h(ft::floor_size, 12), f(ft::floor_size_range, 8.0f);
    game::store(rdram, t, ft::floor_word, 0xF4F4F4F4u);
    // The field is a full word but the template takes just its low half. The high half 0x1234 is
    // there to show up if the wrong end were copied.
    game::store(rdram, t, ft::floor_h0e, 0x1234ABCDu);
    game::store(rdram, t, ft::floor_b1f, int8_t{-7});
    // Surface marks: one owed.
    f(ft::mark_height, -1.25f), f(ft::mark_owed, 0.5f), f(ft::mark_rate, 0.75f), f(ft::mark_size, 6.0f),
        f(ft::mark_size_range, 4.0f);
    // The texture set changes two debris arguments: set 24 gives shade 125 and material 7, set 3
    // gives 255 and 2. The other expectations are the same in both passes.
    for (const uint8_t set : {24, 3}) {
        SCOPED_TRACE(int{set});
        // Recorded calls and draws are dropped first, so at(0) and the draw order refer to this
        // pass and not to the one before.
        neighbours.clear_calls();
        draws->clear();
        game::store(rdram, t, ft::texture_set, set);
        // The previous pass left 0.25 in each account, and 0.25 + 0.75 is just 1.0. Starting again
        // from 0.5 gives 1.25, enough for one spawn with 0.25 left over.
        f(ft::debris_owed, 0.5f), f(ft::floor_puff_owed, 0.5f), f(ft::mark_owed, 0.5f);
        // The update moved the impact part to the floor and faded it, so the parts are planted
        // anew. Planting also resets the part's z, which is why -20 is written again.
        plant_falling(o, {50, -5}, 6);
        write_f32(part + 8, -20.0f);
        std::vector<float> debris_at;
        // The spawn receives addresses, so the fake reads the vectors while the call is running:
        // three floats of position, then three of velocity.
        neighbours.fake(game::fn::debris_chunk_spawn, [&](uint8_t* r, recomp_context*) {
            const test::DeclaredCall c = neighbours.last(game::fn::debris_chunk_spawn);
            for (const vaddr v : {c.address("position"), c.address("velocity")}) {
                for (uint32_t i = 0; i < 3; i++) debris_at.push_back(game::read_f32(r, v + 4 * i));
            }
        });
        std::vector<uint8_t> puff;
        neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* r, recomp_context* c) {
            puff = bytes_at(r, neighbours.last(game::fn::object_create_from_template56).address("source"), 56);
            // Register r2 carries a MIPS function's result, so the caller is handed a nonzero
            // object address as if the creation had worked.
            c->r2 = 0x80561000;
        });
        std::vector<uint8_t> mark;
        neighbours.fake(game::fn::decal_create_flat, [&](uint8_t* r, recomp_context* c) {
            mark = bytes_at(r, neighbours.last(game::fn::decal_create_flat).address("source"), game::decal_template::size);
            c->r2 = 0x80562000;
        });
        // Unit draws and integer draws are scripted in separate queues, so these lines group
        // values by type within a spawn. How the two interleave is checked by the order string.
        draws->script_unit({0.5f, 0.25f, 0.5f, 0.75f});  // debris: speed, r, scale, sixth
        draws->script_u32({16, 3, 13});                  // debris: yaw, pitch, seventh
        draws->script_unit({0.5f, 0.5f});                // puff: speed, r
        draws->script_u32({48, 6, 9, 25});               // puff: yaw, pitch, +0x22, +0x2A
        draws->script_unit({0.25f, 0.5f});               // puff size; mark size
        draws->script_u32({1, 0x1C5, 1, 1});             // mark: sprite, angle, two mirror bits
        call(game::fall_stream_drop_update, o);
        // R is a unit draw and U an integer draw, one string for each spawn. With the unused count
        // at zero, an added, missing or reordered draw shows up here and not as a puzzling value
        // further down.
        EXPECT_EQ(draws->order(), "RUURRRU" "RUURUUR" "RUUUU");
        EXPECT_EQ(draws->unused(), 0u);

        // Debris: speed 4 along yaw 16 and pitch 8 + 3 % 8, 10 out from the part.
        const float sy = S(16 - 64), cy = S(16), sp = S(11 - 64), cp = S(11);
        ASSERT_EQ(debris_at.size(), 6u);
        // The height is the floor's 2.5 and not the part's planted -5. The distance of 10 is the
        // radius 40 x 0.25, and the upward speed is the negated sine of the pitch.
        EXPECT_EQ(debris_at, (std::vector<float>{10.0f + 10.0f * sy, 2.5f, -20.0f + 10.0f * cy, 4.0f * cp * sy,
                                                 -(4.0f * sp), 4.0f * cp * cy}));
        const auto d = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
        // The field names do not line up with the argument names: debris_scale, 1.5 + 0.5 = 2,
        // arrives as scalar_b, while debris_sixth, 0.625, arrives as scale.
        EXPECT_EQ((std::vector<float>{d.f32("scalar_b"), d.f32("scale"), d.f32("landing_a"), d.f32("landing_b")}),
                  (std::vector<float>{1.5f + 0.5f * 1.0f, 0.25f + 0.75f * 0.5f, 0.875f, 0.875f}));
        EXPECT_EQ((std::vector<uint32_t>{d.u32("lifetime"), d.u32("shade"), d.u32("history"), d.u32("second_motion"),
                                         d.u32("lit"), d.u32("material"), d.address("contact"), d.u32("header_1c"),
                                         d.u32("header_1e"), d.u32("creation_word"), d.u32("tag"), d.u32("group")}),
                  (std::vector<uint32_t>{33, set == 24 ? 125u : 255u, 20 + 13 % 10, 1, 1, set == 24 ? 7u : 2u, 0, 16,
                                         15, 0, 0x2B, 1}));

        // The floor puff: 15 out from the part along yaw 48, at the floor.
        ASSERT_EQ(puff.size(), 56u);
        const float py = S(48 - 64), pcy = S(48), pps = S(22 - 64), ppc = S(22);  // pitch 20 + 6 % 4
        const auto half = [&](uint32_t at) { return half_at(puff, at); };
        EXPECT_EQ(word_at(puff, 0x00), 0xF4F4F4F4u);
        // Template positions are halfwords cut towards zero, so the floor height 2.5 is stored as
        // 2.
        EXPECT_EQ((std::vector<int16_t>{half(0x0C), half(0x0E), half(0x10), half(0x12), half(0x14)}),
                  (std::vector<int16_t>{0, static_cast<int16_t>(0xABCD), static_cast<int16_t>(10.0f + 15.0f * py), 2,
                                        static_cast<int16_t>(-20.0f + 15.0f * pcy)}));
        // The velocity is not stored as three neighbours: x and z are at +0x16 and +0x18, the
        // vertical part separately at +0x20. The speed is 5 + 0.5 x 4 = 7.
        EXPECT_EQ((std::vector<int16_t>{half(0x16), half(0x18), half(0x20)}),
                  (std::vector<int16_t>{static_cast<int16_t>(7.0f * ppc * py), static_cast<int16_t>(7.0f * ppc * pcy),
                                        static_cast<int16_t>(-(7.0f * pps))}));
        EXPECT_EQ((std::vector<uint32_t>{puff[0x1C], puff[0x1D], puff[0x1E], puff[0x1F]}), (std::vector<uint32_t>{0, 0, 0, 0xF9}));
        // The size is 12 + 0.25 x 8 = 14 and fills both +0x24 and +0x26. The 18 at +0x34 does not
        // follow it: the source puff below has size 15 and the same 18.
        EXPECT_EQ((std::vector<int16_t>{half(0x22), half(0x24), half(0x26), half(0x28), half(0x34)}),
                  (std::vector<int16_t>{70 + 9 % 6, 14, 14, 0x2828, 18}));
        EXPECT_EQ(puff[0x2A], 40 + 25 % 11);
        EXPECT_EQ(word_at(puff, 0x2C), 0xFFFFFFFFu);
        EXPECT_EQ((std::vector<uint32_t>{puff[0x30], puff[0x31], puff[0x32]}), (std::vector<uint32_t>{0, 0, 0}));
        const auto made = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
        EXPECT_EQ((std::vector<uint32_t>{made.u32("use_alt_class"), made.u32("extra"), made.u32("end_hook"), made.u32("tag"),
                                         made.u32("group")}),
                  (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 0x2B, 1}));

        // The mark at the part's x and z, at the mark height, of size 6 + 0.5 x 4.
        ASSERT_EQ(mark.size(), game::decal_template::size);
        // The creator copies the whole 40-byte template: its light word, viewport
        // mask and fades are the template's zeros, not what lies past it.
        EXPECT_EQ(std::vector<uint8_t>(mark.begin() + 0x1C, mark.end()), std::vector<uint8_t>(12, 0));
        EXPECT_EQ((std::vector<uint32_t>{word_at(mark, 0x00), word_at(mark, 0x08), word_at(mark, 0x0C),
                                         word_at(mark, 0x18)}),
                  (std::vector<uint32_t>{1, 0, 0, 0x00030001}));
        EXPECT_EQ(half_at(mark, 0x04), 100);
        EXPECT_EQ(mark[0x06], 30) << "an odd draw: sprite 30";
        EXPECT_EQ((std::vector<uint8_t>(mark.begin() + 0x10, mark.begin() + 0x16)),
                  (std::vector<uint8_t>{255, 255, 0, 0, 0, 255}));
        const auto m = neighbours.calls_to(game::fn::decal_create_flat).at(0);
        EXPECT_EQ((std::vector<float>{m.f32("x"), m.f32("y"), m.f32("z"), m.f32("half_width"), m.f32("half_length")}),
                  (std::vector<float>{10.0f, -1.25f, -20.0f, 8.0f, 8.0f}));
        // The angle is cut to its low byte, 0x1C5 to 0xC5. Unlike the debris and the puff, the
        // mark does not take the stream's tag and group but is made with 255 and 0.
        EXPECT_EQ((std::vector<uint32_t>{m.address("colours"), m.u32("motion"), m.u32("end"), m.u32("angle"), m.u32("flip"),
                                         m.u32("tail"), m.u32("tag"), m.u32("group")}),
                  (std::vector<uint32_t>{0, 5, 0, 0xC5, 2, 0, 255, 0}));
        EXPECT_EQ(game::load(rdram, t, ft::debris_owed), 0.25f);
        EXPECT_EQ(game::load(rdram, t, ft::floor_puff_owed), 0.25f);
        EXPECT_EQ(game::load(rdram, t, ft::mark_owed), 0.25f);
    }

    // Marks owed one step of the last place above 1 still make one.
    neighbours.fake(game::fn::debris_chunk_spawn);
    // The earlier fakes hold references to vectors local to the loop body, which are gone by now.
    // They must be replaced before the next update, or a spawn would write through dead
    // references.
    neighbours.fake(game::fn::object_create_from_template56, [](uint8_t*, recomp_context* c) { c->r2 = 0x80561000; });
    neighbours.fake(game::fn::decal_create_flat, [](uint8_t*, recomp_context* c) { c->r2 = 0x80562000; });
    // Debris and puffs still have 0.25 owed from the last pass. A rate of 0 keeps them below one,
    // so the mark is the spawn under test.
    f(ft::debris_rate, 0.0f), f(ft::floor_puff_rate, 0.0f);
    f(ft::mark_owed, 0.0f), f(ft::mark_rate, std::nextafter(1.0f, 2.0f));
    plant_falling(o, {50, -5}, 6);
    write_f32(part + 8, -20.0f);
    neighbours.clear_calls();
    call(game::fall_stream_drop_update, o);
    EXPECT_EQ(neighbours.count(game::fn::decal_create_flat), 1u);
    EXPECT_EQ(game::load(rdram, t, ft::mark_owed), std::nextafter(1.0f, 2.0f) - 1.0f);
}

// A frame's parts lie along the source's path from the old point to the
// new one, the later ones integrated over less of the frame; the source
// puffs stand on the circle round the base.
TEST_F(FallingSpawns, PartsSpreadAlongTheSourcePath) {
    write_f32(fd::emit_threshold, 0.0f);
    game::write_vec3(rdram, o + lo::position, {100.0f, 60.0f, -40.0f});
    f(ft::wobble_x, 30.0f), f(ft::wobble_z, 50.0f);
    // Two ticks: the wobble phases step by their draws twice, to 16 and 208.
    frame(2, 1.0f);
    // One draw for each axis serves both ticks: x goes 10 + 3 + 3 = 16 and z goes 200 + 4 + 4 =
    // 208.
    game::store(rdram, t, ft::phase_x, uint8_t{10});
    game::store(rdram, t, ft::phase_z, uint8_t{200});
    game::store(rdram, t, ft::phase_x_range, int16_t{7});
    game::store(rdram, t, ft::phase_z_range, int16_t{5});
    // The old source point is (70, -10). The rate of 3.5 with nothing owed makes three parts and
    // leaves half a part over.
    f(ft::source_x, 70.0f), f(ft::source_z, -10.0f), f(ft::pull, -1.0f), f(ft::rate, 3.5f), f(ft::owed, 0.0f);
    f(ft::new_speed, -2.0f), f(ft::width_base, 5.0f), f(ft::width_swing, 2.0f);
    game::store(rdram, t, ft::width_phase, uint8_t{100});  // then 101, 103, 106: once per part, not per tick
    game::store(rdram, t, ft::width_phase_range, int16_t{3});
    game::store(rdram, t, ft::new_alpha, uint8_t{200});
    // The texture phase is used first and stepped afterwards, so the first part gets 250 itself.
    // The width phase is stepped first, so the first part gets 101 and not 100.
    game::store(rdram, t, ft::next_phase, uint8_t{250});
    game::store(rdram, t, ft::phase_step, uint8_t{10});
    game::store(rdram, t, ft::phase_step_range, int16_t{4});
    // No source puffs means none of their draws, which leaves exactly the eight scripted integers
    // to consume.
    f(ft::source_puff_rate, 0.0f), f(ft::source_puff_owed, 0.0f);
    game::store(rdram, t, ft::emit_ticks, int16_t{100});
    // The ring bookkeeping is cleared so that the frame's three parts land in slots 0, 1 and 2,
    // where the loop below looks for them.
    write_u8(o + 0x2C, 0), write_u8(o + 0x2D, 0), write_u8(o + 0x2E, 0);
    draws->script_u32({3, 4, 1, 1, 2, 2, 3, 3});  // the two wobbles, then width and texture step per part
    call(game::fall_stream_emit_update, o);
    EXPECT_EQ(draws->order(), "UU" "UU" "UU" "UU");
    ASSERT_EQ(static_cast<int8_t>(read_u8(o + 0x2C)), 3);
    EXPECT_EQ(game::load(rdram, t, ft::phase_x), 16u);
    EXPECT_EQ(game::load(rdram, t, ft::phase_z), 208u);
    // New source: the base plus each amplitude times the sine of its phase;
    // three steps of a 3.5th of the way from (70, -10).
    const float new_x = 100.0f + 30.0f * S(16 - 64), new_z = -40.0f + 50.0f * S(208 - 64);
    // sx and sz are the source's movement for one part, and st is the share of the frame between
    // two parts.
    const float sx = (new_x - 70.0f) / 3.5f, sz = (new_z - -10.0f) / 3.5f, st = 1.0f / 3.5f;
    const uint8_t phases[3] = {250, 5, 17};  // 250 + 10 + 1 wraps to 5, then + 10 + 2
    const int width_phases[3] = {101, 103, 106};
    for (uint32_t j = 0; j < 3; j++) {
        SCOPED_TRACE(j);
        const vaddr p = fall_part_at(o, j);
        // The speed takes in the pull over the part's remaining share of the frame, and the height
        // then uses that new speed. Part 0 has the whole frame: speed -2 - 1 = -3, height 60 - 3 =
        // 57. Part 1 has about 0.714 left: speed -2.714, height about 58.06.
        const float left = 1.0f - j * st, speed = -2.0f - 1.0f * left;
        EXPECT_NEAR(read_f32(p + 0x00), 70.0f + j * sx, 1e-3);
        EXPECT_NEAR(read_f32(p + 0x04), 60.0f + speed * left, 1e-3);
        EXPECT_NEAR(read_f32(p + 0x08), -10.0f + j * sz, 1e-3);
        EXPECT_NEAR(game::load(rdram, p, fp::fall_speed), speed, 1e-4);
        EXPECT_NEAR(game::load(rdram, p, fp::half_width), 5.0f + 2.0f * S(width_phases[j] - 64), 1e-5);
        EXPECT_EQ(game::load(rdram, p, fp::alpha), 200);
        EXPECT_EQ(game::load(rdram, p, fp::phase), phases[j]);
    }
    // The stored source stops at the last step paid for, not at the new point. The next frame then
    // continues from there, and the owed half part leaves no gap in the path.
    EXPECT_NEAR(game::load(rdram, t, ft::source_x), 70.0f + 3 * sx, 1e-3) << "three steps along, half a part owed";
    EXPECT_NEAR(game::load(rdram, t, ft::source_z), -10.0f + 3 * sz, 1e-3);
    EXPECT_EQ(game::load(rdram, t, ft::owed), 0.5f);
    EXPECT_EQ(game::load(rdram, t, ft::next_phase), 30u);
    EXPECT_EQ(game::load(rdram, t, ft::width_phase), 106u);
    EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 0u) << "no source puffs owed";
}

TEST_F(FallingSpawns, SourcePuffStandsOnTheCircleRoundTheBase) {
    write_f32(fd::emit_threshold, 0.0f);
    // The height 60.7 has a fraction on purpose: the template's halfword must hold 60, cut and not
    // rounded.
    game::write_vec3(rdram, o + lo::position, {100.0f, 60.7f, -40.0f});
    f(ft::rate, 1.0f), f(ft::owed, 0.5f);  // one part
    // The owed 0.5 + 0.75 makes one puff and keeps 0.25. The radius is used in full: there is no
    // draw for it, so the puff stands on the rim, while a floor puff lies somewhere inside its
    // circle.
    f(ft::source_puff_owed, 0.5f), f(ft::source_puff_rate, 0.75f), f(ft::source_puff_radius, 25.0f);
    h(ft::source_pitch, 8), h(ft::source_pitch_range, 7);
    f(ft::source_speed, 3.0f), f(ft::source_speed_range, 2.0f);
    // The range for +0x22 is a float here and scaled by a unit draw, 70 + 0.25 x 8 = 72. The floor
    // puff uses an integer range and a modulo for the same template field.
    h(ft::source_w28, 0x2828), h(ft::source_w22, 70), f(ft::source_w22_range, 8.0f);
    h(ft::source_b2a, 40), h(ft::source_b2a_range, 10), h(ft::source_size, 12), f(ft::source_size_range, 4.0f);
    game::store(rdram, t, ft::source_word, 0x90909090u);
    game::store(rdram, t, ft::source_h0e, 0x5678CDEFu);
    game::store(rdram, t, ft::source_b1f, int8_t{-9});
    game::store(rdram, t, ft::emit_ticks, int16_t{100});
    std::vector<uint8_t> puff;
    neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* r, recomp_context* c) {
        puff = bytes_at(r, neighbours.last(game::fn::object_create_from_template56).address("source"), 56);
        c->r2 = 0x80561000;
    });
    draws->script_u32({0, 0});           // the wobbles
    draws->script_unit({0.5f});          // speed
    draws->script_u32({16, 3});          // yaw, pitch
    draws->script_unit({0.25f});         // +0x22
    draws->script_u32({25});             // +0x2A
    draws->script_unit({0.75f});         // size
    draws->script_u32({0, 0});           // the part's width and texture steps
    call(game::fall_stream_emit_update, o);
    // The source puff's draws fall between the wobble and the new part's steps, so changing that
    // order would shift the random sequence for what follows.
    EXPECT_EQ(draws->order(), "UU" "RUURUR" "UU");
    ASSERT_EQ(puff.size(), 56u);
    const float sy = S(16 - 64), cy = S(16), sp = S(11 - 64), cp = S(11);
    const auto half = [&](uint32_t at) { return half_at(puff, at); };
    EXPECT_EQ(word_at(puff, 0x00), 0x90909090u);
    EXPECT_EQ((std::vector<int16_t>{half(0x0C), half(0x0E), half(0x10), half(0x12), half(0x14)}),
              (std::vector<int16_t>{0, static_cast<int16_t>(0xCDEF), static_cast<int16_t>(100.0f + 25.0f * sy), 60,
                                    static_cast<int16_t>(-40.0f + 25.0f * cy)}))
        << "on the circle round the base, at the base's height";
    EXPECT_EQ((std::vector<int16_t>{half(0x16), half(0x18), half(0x20)}),
              (std::vector<int16_t>{static_cast<int16_t>(4.0f * cp * sy), static_cast<int16_t>(4.0f * cp * cy),
                                    static_cast<int16_t>(-(4.0f * sp))}));
    EXPECT_EQ(puff[0x1F], 0xF7);
    EXPECT_EQ((std::vector<int16_t>{half(0x22), half(0x24), half(0x26), half(0x28), half(0x34)}),
              (std::vector<int16_t>{72, 15, 15, 0x2828, 18}));
    EXPECT_EQ(puff[0x2A], 40 + 25 % 11);
    EXPECT_EQ(word_at(puff, 0x2C), 0xFFFFFFFFu);
    const auto made = neighbours.calls_to(game::fn::object_create_from_template56).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("end_hook"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{0xFFFFFFFF, 0x2B, 1}));
    EXPECT_EQ(game::load(rdram, t, ft::source_puff_owed), 0.25f);
}

TEST_F(SprayStream, FallingRibbonNeedsTwoPartsAndStaysInItsHalf) {
    const vaddr o = make_falling(0);
    // With sine 0 and cosine 1 the ribbon's width lies purely along x, so a half width of 5 shows
    // up as x + 5 and x - 5 with z unchanged.
    write_f32(fd::view_yaw_sin, 0.0f);
    write_f32(fd::view_yaw_cos, 1.0f);
    // Rows are 12 bytes wide and 24 is the pour's texture set. The 3 at +6 gives the across
    // coordinate its far end: (3 - 1) x 64 = 128.
    write_u16(fd::texture_sets + 12 * 24 + 6, 3);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 25 * 32 + 160, 0);
    plant_falling(o, {50}, 3);
    // One part has no second end to join to, so the display list pointer comes back unchanged and
    // no texture is set.
    EXPECT_EQ(U32(call(game::fall_stream_ribbon_draw, o, dl, 0u)), dl);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
    plant_falling(o, {50, 40}, 3);
    // The newer part is at phase 1 and the older at 254, so the byte wrapped between them. Taken
    // as they are, s would run from 64 to 16256 across one quad. Taking off a full cycle of 256 x
    // 64 = 0x4000 gives -128, the true short step.
    write_u8(fall_part_at(o, 3) + 0x16, 1);
    write_u8(fall_part_at(o, 2) + 0x16, 254);
    const auto loads = segment_loads(U32(call(game::fall_stream_ribbon_draw, o, dl, 0u)));
    const vaddr v = scratch->current();
    ASSERT_EQ(loads, std::vector<vaddr>{v});
    EXPECT_EQ(vertex(v), (Vertex{5, 50, 0, 64, 0, 255}));
    EXPECT_EQ(vertex(v + 16), (Vertex{-5, 50, 0, 64, 128, 255}));
    EXPECT_EQ(vertex(v + 32).s, 254 * 64 - 0x4000) << "the phase wrapped";
    // The older part's vertices are written a second time without the shift, so a following quad
    // can start from the ordinary coordinate.
    EXPECT_EQ(vertex(v + 64).s, 254 * 64) << "the unshifted copy";
    EXPECT_TRUE(scratch->intact());
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).back().words({"set", "clear"}),
              (std::vector<uint32_t>{0x1, 0x00160600}));
}

// With flag bit 1 the ribbon starts at the source base, which takes the
// newest part's phase and half width; the newest and the older part follow.
TEST_F(SprayStream, FallingRibbonFromTheSourceBase) {
    const vaddr o = make_falling(0);
    write_f32(fd::view_yaw_sin, 0.0f);
    write_f32(fd::view_yaw_cos, 1.0f);
    write_u16(fd::texture_sets + 12 * 24 + 6, 3);
    scratch.emplace(rdram, o + lo::scratch_slots, 0, block, 25 * 32 + 160, 0);
    plant_falling(o, {50, 40}, 3);
    const vaddr newer = fall_part_at(o, 3), older = fall_part_at(o, 2);
    game::store(rdram, older, fp::half_width, 8.0f);
    write_u8(newer + 0x16, 3);
    write_u8(older + 0x16, 2);
    write_u16(o + 0x1E, read_u16(o + 0x1E) | 2);
    game::write_vec3(rdram, o + lo::position, {-20.0f, 70.0f, 3.0f});
    const auto loads = segment_loads(U32(call(game::fall_stream_ribbon_draw, o, dl, 0u)));
    const vaddr v = scratch->current();
    // Three ends make two quads. The phase does not wrap here, so the second load begins at v + 32
    // and shares the middle pair instead of needing a copy.
    ASSERT_EQ(loads, (std::vector<vaddr>{v, v + 32}));
    const auto place = [&](vaddr at) {
        const Vertex x = vertex(at);
        return std::vector<int>{x.x, x.y, x.z, x.s, x.t};
    };
    EXPECT_EQ(place(v), (std::vector<int>{-15, 70, 3, 192, 0}));
    EXPECT_EQ(place(v + 16), (std::vector<int>{-25, 70, 3, 192, 128}));
    // A quad's sides take the half width of its older end. The first quad ends at the newest part,
    // so the base and that part both get 5, and the wider 8 appears at the last pair.
    EXPECT_EQ(place(v + 32), (std::vector<int>{5, 50, 0, 192, 0}));
    EXPECT_EQ(place(v + 48), (std::vector<int>{-5, 50, 0, 192, 128}));
    EXPECT_EQ(place(v + 64), (std::vector<int>{18, 40, 0, 128, 0}));
    EXPECT_EQ(place(v + 80), (std::vector<int>{2, 40, 0, 128, 128}));
    EXPECT_TRUE(scratch->intact());
}

// The ribbon's state and its first quad across a turned view: combiner and
// other-mode entry from the two nibbles of +0x42, the grey level, the
// texture set's row; sides (w c, 0, -w s) with w the older part's half width
// for both pairs; with texture axis 2 the phase runs along t and the across
// coordinate (0, (N - 1) x 64) along s; each pair takes its own part's alpha.
TEST_F(SprayStream, FallingRibbonStateSidesAndAxes) {
    const vaddr o = make_falling(0);
    const vaddr t = tail(o);
    // The values for index 1 are planted 4 bytes in, to match the 1 passed to the draw. Sine 0.25
    // and cosine 0.75 are not a real angle, but they keep the products exact: 8 x 0.75 = 6 and 8 x
    // 0.25 = 2.
    write_f32(fd::view_yaw_sin + 4, 0.25f);
    write_f32(fd::view_yaw_cos + 4, 0.75f);
    write_u16(fd::texture_sets + 12 * 24 + 6, 3);
    // The high nibble 7 is the combiner mode and the low nibble 3 picks the 8-byte other-mode
    // entry filled in below.
    game::store(rdram, t, ft::modes, uint8_t{0x73});
    game::store(rdram, t, ft::grey, uint8_t{0x80});
    game::store(rdram, t, ft::texture_axis, uint8_t{2});
    write_u32(fd::othermodes + 8 * 3, 0x00100000);
    write_u32(fd::othermodes + 8 * 3 + 4, 0x00000204);
    write_u32(fd::sprite_tlut_mode, 0x8000);
    scratch.emplace(rdram, o + lo::scratch_slots, 1, block, 25 * 32 + 160, 0);
    plant_falling(o, {50, 40}, 3);
    const vaddr newer = fall_part_at(o, 3), older = fall_part_at(o, 2);
    game::store(rdram, older, fp::half_width, 8.0f);
    game::store(rdram, newer, fp::alpha, int16_t{200});
    game::store(rdram, older, fp::alpha, int16_t{100});
    write_u8(newer + 0x16, 3);
    write_u8(older + 0x16, 2);
    const auto loads = segment_loads(U32(call(game::fall_stream_ribbon_draw, o, dl, 1u)));
    const vaddr v = scratch->current();
    ASSERT_EQ(loads, std::vector<vaddr>{v});
    // The newer part at (0, 50, 0), the older at (10, 40, 0); phases 3 and 2.
    EXPECT_EQ(vertex(v), (Vertex{6, 50, -2, 0, 192, 200}));
    // The newer part's own half width is 5, but its sides come out at 6 and 2, which are the older
    // part's 8 times cosine and sine. Its alpha of 200 is still its own.
    EXPECT_EQ(vertex(v + 16), (Vertex{-6, 50, 2, 128, 192, 200}));
    EXPECT_EQ(vertex(v + 32), (Vertex{16, 40, -2, 0, 128, 100}));
    EXPECT_EQ(vertex(v + 48), (Vertex{4, 40, 2, 128, 128, 100}));
    EXPECT_TRUE(scratch->intact());

    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(texture.address("sprite_header"), fd::texture_sets + 12 * 24);
    EXPECT_EQ(texture.u32("selector"), 24u);
    EXPECT_EQ(texture.words({"frame", "clamp_mode", "s_offset", "t_offset", "source_kind", "retention"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 3}));
    EXPECT_EQ(test::declared_words(neighbours.calls_to(game::fn::rs_set_env_color).at(0), 1, 5),
              (std::vector<uint32_t>{0x80, 0x80, 0x80, 255}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 7u);
    const auto other = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    // The high word joins the planted sprite mode bit to fixed bits. Both words of the chosen
    // entry go into the low word: 0x00100000 with 0x204 gives 0x00100204.
    EXPECT_EQ(other.u32("high"), 0x8000u | 0x00082CA0u);
    EXPECT_EQ(other.u32("low"), 0x00100204u);
}

} // namespace
