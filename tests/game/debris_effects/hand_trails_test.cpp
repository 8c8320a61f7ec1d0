// Hand trails on the real heap and object lists: the point a getter gives,
// the puffs a slow move sheds (their template, tail and the order of the
// random draws), the moves that shed none, the messages that stop or
// restart a trail, and the puffs' own step.
#include <vector>

#include "behaviours/object_family_fixture.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "support/random_draws.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/template_effects.h"

namespace hand_trails_test {

using game::vaddr;
namespace pe = game::player_effect;
namespace td = game::joint_trail_data;
namespace bd = game::bound_group_data;

// Spawned puffs are laid out 0x100 apart from the second address, so the first puff lies at
// 0x80560000 and the next at 0x80560100.
constexpr vaddr joints = 0x80530000, puffs = 0x80560000;
constexpr vaddr frame_time = 0x800BE9A4;

// The trail runs on real objects, while its point getter, template spawn and random draws are
// fakes. A test sets the next point, steps the trail, then reads back the getter's arguments, the
// templates captured at spawn time and the order of draws.
class HandTrails : public HandlerObjects {
protected:
    void SetUp() override {
        HandlerObjects::SetUp();
        write_u32(char_a, 1);
        write_u8(char_a + 0x04, 3);
        write_u32(char_a + 0x1D4, joints);
        write_u8(char_a + 0x74, 0x0F);  // hidden until a test shows it
        namespace sd = game::simple_object_data;
        write_u32(sd::kind_destroy + 4 * pe::object_kind, game::fn::simple_object_destroy_retire.address);
        write_u32(sd::kind_free + 4 * pe::object_kind, game::fn::simple_object_destroy_free.address);
        // The lambda reads next_point when it runs, so each step can give the trail a new position
        // without installing the routine again.
        routine_at(bd::start_callbacks, 1, [this](uint8_t* rd, recomp_context* c) {
            getter_args.push_back({U32(c->r4), U32(c->r5)});
            game::write_vec3(rd, U32(c->r6), next_point);
        });
        // The template is copied byte by byte during the call, because later spawns may reuse the
        // source buffer. The push comes before the return value is worked out, so size() - 1 is
        // the index of this puff: 0 for the first, 1 for the second.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* rd, recomp_context* c) {
            std::vector<uint8_t> t(game::effect_template::size);
            for (uint32_t i = 0; i < game::effect_template::size; i++)
                t[i] = game::read_u8(rd, neighbours.last(game::fn::effect_from_template).address("source") + i);
            templates.push_back(t);
            c->r2 = game::reg_of(puffs + 0x100 * static_cast<uint32_t>(templates.size() - 1));
        });
        draws = std::make_unique<test::RandomDraws>(neighbours);
        // With rate_random at 0 the draws can't change the puff count: (0 + 2.5) x 1 = 2.5 owed in
        // one step, so two puffs and half of one carried over.
        write_f32(frame_time, 1.0f);
        write_f32(td::rate_base, 2.5f);
        write_f32(td::rate_random, 0.0f);
        write_f32(td::ticks_per_time, 2.0f);
        write_f32(td::velocity_scale, 0.5f);
        write_f32(td::drift_random, 4.0f);
        write_f32(td::drift_base, 1.0f);
        write_f32(td::size_factor, 0.75f);
        write_f32(td::damping, 0.9f);
    }
    // The new trail is taken from the head of object list 0, so the result is valid only straight
    // after the spawn, before another object joins that list.
    vaddr trail() {
        call(game::player_effect_spawn, char_a, 1u, 80u, 0x21u, 0u);
        return read_u32(game::object_list_head(0, game::simple_object::object_class));
    }
    void step(vaddr t, game::Vec3 p) {
        next_point = p;
        call(game::joint_trail_update, t);
    }
    // Game memory is big-endian, so the byte at the lowest offset becomes the top one. Shifting
    // the result right by 16 gives the halfword at the offset itself, and masking with 0xFFFF
    // gives the one two bytes later.
    uint32_t word(const std::vector<uint8_t>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    }
    float real(const std::vector<uint8_t>& t, uint32_t at) { return std::bit_cast<float>(word(t, at)); }

    std::vector<std::pair<uint32_t, uint32_t>> getter_args;
    std::vector<std::vector<uint8_t>> templates;
    game::Vec3 next_point{};
    std::unique_ptr<test::RandomDraws> draws;
};

// A flags value of 1 means that the trail has a previous point to measure from. The test walks
// through gaining it, jumping, hiding and losing it.
TEST_F(HandTrails, TheFirstValidPointAndLargeJumpsShedNoPuffs) {
    const vaddr t = trail();
    EXPECT_EQ(game::load(rdram, t, pe::flags), 0u) << "hidden at the start: no point yet";
    write_u8(char_a + 0x74, 0);
    step(t, {10.0f, 0.0f, 0.0f});
    EXPECT_EQ(game::load(rdram, t, pe::flags), 1u);
    ASSERT_EQ(getter_args.size(), 1u);
    EXPECT_EQ(getter_args[0].first, char_a);
    EXPECT_EQ(getter_args[0].second, 0xFFFFFFFFu) << "selector -1";
    EXPECT_TRUE(templates.empty());
    // Not even the rate draw happens on a step that sheds nothing, so such steps leave the random
    // sequence untouched for later users.
    EXPECT_EQ(draws->order(), "");
    step(t, {15.5f, 0.0f, 0.0f});  // 5.5 > 5
    EXPECT_TRUE(templates.empty());
    EXPECT_EQ(draws->order(), "");
    // Hidden again: the point stays, so the next frames shed at that point.
    write_u8(char_a + 0x74, 0x0F);
    // While the character is hidden the 99 is ignored and the stored 15.5 stays. That value also
    // shows that the large jump moved the point although it shed nothing. Two puffs match a single
    // step's 2.5, so the earlier steps left nothing owed.
    step(t, {99.0f, 0.0f, 0.0f});
    EXPECT_EQ(game::read_vec3(rdram, t + pe::point).x, 15.5f);
    EXPECT_EQ(templates.size(), 2u);
    EXPECT_EQ(real(templates[0], 0x48), 0.0f) << "no move, no drift";
    // A restart message forgets the point: its next one only starts the path.
    write_u32(message_data, char_a);
    write_u8(message_data + 4, 7);
    call(game::func_151D4C38, t, message_data, 4u);
    EXPECT_EQ(game::load(rdram, t, pe::flags), 0u);
    write_u8(char_a + 0x74, 0);
    // This is only 0.5 away from the old 15.5, a move slow enough to shed puffs had the point
    // survived the message. An unchanged count of two therefore proves that it was forgotten.
    step(t, {16.0f, 0.0f, 0.0f});
    EXPECT_EQ(templates.size(), 2u);
}

TEST_F(HandTrails, ASlowMoveShedsPuffsAlongItsPathAndKeepsTheFraction) {
    write_u8(char_a + 0x74, 0);
    const vaddr t = trail();
    ASSERT_EQ(game::load(rdram, t, pe::flags), 1u) << "posed: the start fills the first point";
    // Starting from the origin makes the move equal to d, whose length is about 3.44 and so below
    // the limit of 5.
    game::write_vec3(rdram, t + pe::point, {0.0f, 0.0f, 0.0f});
    // Rate terms and factors at which a dropped term, a swapped pair of
    // constants or another grouping of the drift changes the result.
    const float ticks = 1.1f, scale = 0.3f;
    write_f32(frame_time, 2.0f);
    write_f32(td::rate_base, 0.75f);
    write_f32(td::rate_random, 2.0f);
    write_f32(td::ticks_per_time, ticks);
    write_f32(td::velocity_scale, scale);
    // Draws made while spawning the trail must not count towards the order checked below.
    draws->clear();
    // The script covers the rate draw and the whole first puff: six unit values and eight words.
    // The second puff is checked by its draw order alone.
    draws->script_unit({0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 1.0f / 6});
    draws->script_u32({3, 10, 1, 0, 0x123, 7, 6, 9});
    const game::Vec3 d{3.0f, 1.5f, 0.75f};
    step(t, d);
    ASSERT_EQ(templates.size(), 2u) << "(0.25 x 2 + 0.75) x 2 = 2.5 owed: two puffs, 0.5 kept";
    EXPECT_EQ(game::load(rdram, t, pe::accumulator), 0.5f);
    EXPECT_EQ(draws->order(), "R" "RRUURUUUUUURR" "RRUURUUUUUURR");
    const auto& p = templates[0];
    EXPECT_EQ((std::vector<float>{real(p, 0x30), real(p, 0x34), real(p, 0x38)}),
              (std::vector<float>{1.5f, 0.75f, 0.375f})) << "half way along the path";
    // The move times the tick factor, then times the scale: 3 x (1.1 x 0.3)
    // would round otherwise.
    EXPECT_EQ((std::vector<float>{real(p, 0x48), real(p, 0x4C), real(p, 0x50)}),
              (std::vector<float>{d.x * ticks * scale, d.y * ticks * scale, d.z * ticks * scale}));
    EXPECT_NE(real(p, 0x48), d.x * (ticks * scale)) << "the fixture tells the groupings apart";
    EXPECT_EQ(real(p, 0x28), 50.0f);
    EXPECT_EQ(real(p, 0x2C), 50.0f);
    EXPECT_EQ(word(p, 0x08) >> 16, 0x5103u);
    EXPECT_EQ(word(p, 0x08) & 0xFFFF, 73u);
    EXPECT_EQ(p[0x1B], 70u);
    // A unit draw of 0.5 with drift_random 4 and drift_base 1 gives 0.5 x 4 + 1 = 3.
    EXPECT_EQ(real(p, 0x54), 3.0f);
    EXPECT_EQ(word(p, 0x58), 0x0090DE87u) << "bit 7 from the first bit drawn, bit 6 from the second";
    EXPECT_EQ(word(p, 0x00), 0x00200005u);
    EXPECT_EQ(real(p, 0x24), 0.75f);
    EXPECT_EQ(word(p, 0x14), 0xDDD3CDFFu);
    EXPECT_EQ(word(p, 0x1C) >> 16, 0xFF6Cu);
    EXPECT_EQ(word(p, 0x60), 0x080620FFu);
    EXPECT_EQ(p[0x64], 255u);
    const auto calls = neighbours.calls_to(game::fn::effect_from_template);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].u32("kind"), 1u);
    EXPECT_EQ(calls[0].address("contact"), 0u);
    EXPECT_EQ(calls[0].u32("payload"), td::tail_size);
    EXPECT_EQ(calls[0].u32("tag"), 0x21u);
    // The tail: phases, rates, amplitudes, damping.
    EXPECT_EQ(read_u8(puffs + 0xA8), 0x23u);
    EXPECT_EQ(read_u8(puffs + 0xA9), 7u);
    // The draws behind the two rates are 6 and 9, so these bytes are not the raw draws.
    EXPECT_EQ(read_u8(puffs + 0xAA), 5u);
    EXPECT_EQ(read_u8(puffs + 0xAB), 8u);
    EXPECT_EQ(read_f32(puffs + 0xAC), 3.0f);
    EXPECT_EQ(read_f32(puffs + 0xB0), 1.0f);
    EXPECT_EQ(read_f32(puffs + 0xB4), 0.9f);
}

TEST_F(HandTrails, MessagesStopTheTrailsOfTheirCharacterOnly) {
    const vaddr t = trail();
    write_u32(message_data, char_b);
    write_u8(message_data + 4, 9);
    call(game::func_151D4C38, t, message_data, 60u);
    EXPECT_NE(class_of(t), retired);
    // Between the two calls only this byte changes, from 9 to 7, while the word before it still
    // names char_b. The byte therefore decides whether the trail stops.
    write_u8(message_data + 4, 7);
    call(game::func_151D4C38, t, message_data, 60u);
    EXPECT_EQ(class_of(t), retired);
    // A gone owner ends the trail through its timer.
    const vaddr u = trail();
    // Clearing the record's first word is what makes the owner count as gone.
    write_u32(char_a, 0);
    step(u, {});
    EXPECT_EQ(timer(u), -1);
}

// The puff is bare memory here, since both helpers are fakes and just the addresses and the factor
// matter. The offsets must agree with the tail that the trail writes: phases at 0xA8, speeds at
// 0xAA, amplitudes at 0xAC and damping at 0xB4.
TEST_F(HandTrails, APuffWobblesAndSlowsDown) {
    neighbours.fake(game::fn::wobble_2axis_update);
    neighbours.fake(game::fn::vec3_damp_per_tick);
    write_f32(puffs + 0xB4, 0.9f);
    EXPECT_EQ(call(game::trail_puff_update, puffs), 1u);
    const auto w = neighbours.calls_to(game::fn::wobble_2axis_update);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address("object"), puffs);
    EXPECT_EQ(w[0].address("amplitudes"), puffs + 0xAC);
    EXPECT_EQ(w[0].address("phases"), puffs + 0xA8);
    EXPECT_EQ(w[0].address("speeds"), puffs + 0xAA);
    const auto d = neighbours.calls_to(game::fn::vec3_damp_per_tick);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].address("vector"), puffs + 0x58);
    EXPECT_EQ(d[0].f32("factor"), 0.9f);
}

} // namespace hand_trails_test
