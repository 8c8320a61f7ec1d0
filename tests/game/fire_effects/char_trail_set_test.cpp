// The character trail set on the real heap, lists, lit objects, tracked
// emitters and lights: what is made for how many views and players, the
// ring and its emission and ageing, the messages, the ribbon's decoded
// vertices in a guarded scratch block, the spray pieces' draws, and the
// order in which a lost owner ends the three pieces.
#include <cmath>

#include "char_sets_fixture.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/type_effects/ranged_sprays.h"
#include "support/guarded_scratch.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/render_state_cache.h"

namespace char_trail_set_test {

using game::vaddr;
namespace ct = game::char_trail;
namespace cp = game::char_trail_point;
namespace cd = game::char_trail_data;
namespace lo = game::lit_object;
namespace te = game::tracked_emitter;

constexpr uint8_t tag = 0x21;
constexpr vaddr list = 0x80640000, scratch_block = 0x80650000, eye_at = 0x80602000;
constexpr uint32_t light_class = 53;

class CharTrailSet : public test::CharSetsFixture {
protected:
    void SetUp() override {
        CharSetsFixture::SetUp();
        write_f32(cd::emit_rate, 0.1f);  // a point per 10 units at frame time 1
        write_f32(cd::u_rate, 2.0f);
        write_f32(cd::spray_rate, 3.0f);
        write_f32(cd::detail_scale, 0.5f);
        write_u32(cd::last_view_index, 0);
        neighbours.fake(game::fn::effect_spray_random);
    }
    void make() { call(game::lit_object_light_pair, character, uint32_t{tag}, 1u); }
    vaddr trail() { return only(lo::object_class); }
    vaddr tail(vaddr t) { return read_u32(t + lo::tail.offset); }
    int count(vaddr t) { return static_cast<int8_t>(read_u8(t + lo::live.offset)); }
    int oldest(vaddr t) { return static_cast<int8_t>(read_u8(t + lo::first_part.offset)); }
    int next(vaddr t) { return static_cast<int8_t>(read_u8(t + lo::end_part.offset)); }
    vaddr point(vaddr t, int i) { return read_u32(t + lo::parts.offset) + ct::point_size * static_cast<uint32_t>(i); }
    int16_t timer(vaddr p) { return static_cast<int16_t>(read_u16(p + cp::timer.offset)); }
    uint8_t alpha(vaddr p) { return read_u8(p + cp::alpha.offset); }
    void emit(vaddr t) { call(game::trail_emit_update, t); }
    void age(vaddr t) { call(game::trail_age_update, t); }
};

TEST_F(CharTrailSet, FewViewsAndPlayersGetTheSprayEmitterOthersOnlyTrailAndLight) {
    struct Case {
        int32_t last_view;
        int8_t players;
        bool spray;
    } cases[] = {{0, 1, true}, {1, 4, true}, {2, 1, false}, {3, 2, false}, {0, 5, false}, {1, -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "last view " << c.last_view << ", players " << int{c.players});
        write_u32(cd::last_view_index, static_cast<uint32_t>(c.last_view));
        write_u8(cd::player_count, static_cast<uint8_t>(c.players));
        make();
        const auto sprays = listed(te::object_class);
        ASSERT_EQ(sprays.size(), c.spray ? 1u : 0u);
        ASSERT_NE(trail(), 0u);
        ASSERT_EQ(listed(light_class).size(), 1u);
        if (c.spray) {
            const vaddr s = sprays[0];
            EXPECT_EQ(read_u32(s + 0x10), character + 0x14) << "follows the character's x, y, z";
            EXPECT_EQ(read_u32(s + 0x18), character + 0x1C);
            EXPECT_EQ(read_f32(s + te::spread.offset), 15.0f);
            EXPECT_EQ(read_f32(s + te::rate.offset), 1.5f) << "rate 3.0 times detail 0.5";
            EXPECT_EQ(read_u8(s + te::flags.offset), 6u) << "keep-alive on, first update skipped";
            EXPECT_EQ(read_u8(s + te::emit_kind.offset), 4u);
            EXPECT_EQ(read_u8(s + te::message_mode.offset), 1u);
            EXPECT_EQ(read_u8(s + te::condition.offset), 0u);
            EXPECT_EQ(read_u32(s + 0x40), character);
            EXPECT_EQ(read_u8(s + 0x44), id);
            EXPECT_EQ(read_u8(s + game::listed_object::tag.offset), tag);
        }
        const vaddr t = trail();
        EXPECT_EQ(read_u32(t + lo::kind.offset), 12u);
        EXPECT_EQ(read_u8(t + lo::part_count.offset), 40u);
        EXPECT_EQ(read_u16(t + lo::flags.offset), 6u);
        EXPECT_EQ(count(t), 0);
        EXPECT_EQ(read_u32(tail(t)), character);
        EXPECT_EQ(read_u8(tail(t) + 4), id);
        EXPECT_EQ(game::read_vec3(rdram, tail(t) + ct::last).x, 100.0f);
        EXPECT_EQ(read_f32(tail(t) + ct::owner_u.offset), -16384.0f);
        const vaddr light = listed(light_class)[0];
        EXPECT_EQ(read_u32(light + 0x18), character + 0x14) << "the light follows the character's coordinates";
        EXPECT_EQ(read_u32(light + 0x28), character);
        EXPECT_EQ(read_u8(light + 0x2C), id);
        namespace lr = game::light_record;
        const vaddr record = read_u32(light + game::light_controller::light.offset);
        ASSERT_NE(record, 0u);
        EXPECT_EQ((std::vector<uint32_t>{read_u8(record + lr::strength.offset), read_u8(record + lr::colour.offset),
                                         read_u8(record + lr::group_mask.offset), read_u8(record + lr::off.offset)}),
                  (std::vector<uint32_t>{40, 255, 255, 0}))
            << "strength 40, white, in every group, on";
        for (uint32_t cls : {uint32_t{te::object_class}, uint32_t{lo::object_class}, light_class}) {
            for (vaddr o : listed(cls)) call(game::object_destroy, o);
        }
    }
}

TEST_F(CharTrailSet, AStillOwnerEmitsNothingAFastOneSeveralEvenlySpacedPoints) {
    make();
    const vaddr t = trail();
    emit(t);
    EXPECT_EQ(count(t), 0) << "the owner has not moved";
    EXPECT_EQ(game::read_vec3(rdram, t + lo::position).x, 100.0f);

    place(character, {135.0f, 0.0f, 0.0f});  // 35 units: 3.5 points owed
    emit(t);
    ASSERT_EQ(count(t), 3);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const vaddr p = point(t, i);
        EXPECT_NEAR(read_f32(p), 100.0f + 10.0f * static_cast<float>(i), 1e-3f);
        EXPECT_EQ(timer(p), 12);
        EXPECT_EQ(alpha(p), 100u);
        // u runs from -16384 towards -16384 + 35 x 2 in 3.5 steps of 20.
        EXPECT_NEAR(read_f32(p + cp::u.offset), -16384.0f + 20.0f * static_cast<float>(i), 1e-2f);
    }
    EXPECT_NEAR(read_f32(tail(t) + ct::owed.offset), 0.5f, 1e-5f) << "the fraction stays owed";
    EXPECT_NEAR(game::read_vec3(rdram, tail(t) + ct::last).x, 130.0f, 1e-3f);
}

TEST_F(CharTrailSet, FortySlotsHoldThirtyNinePointsAndTheFortiethDropsTheOldest) {
    make();
    const vaddr t = trail();
    place(character, {100.0f + 10.0f * 39.5f, 0.0f, 0.0f});
    emit(t);
    EXPECT_EQ(count(t), 39);
    EXPECT_EQ(oldest(t), 0);
    EXPECT_EQ(next(t), 39);
    place(character, {100.0f + 10.0f * 40.5f, 0.0f, 0.0f});
    emit(t);
    EXPECT_EQ(count(t), 39) << "never more than capacity - 1";
    EXPECT_EQ(next(t), 0);
    EXPECT_EQ(oldest(t), 1);
    EXPECT_NEAR(read_f32(point(t, 39)), 100.0f + 10.0f * 39.0f, 1e-2f) << "the newest in the last slot";
}

TEST_F(CharTrailSet, StoredTextureCoordinatesStayWithinTheVertexRange) {
    make();
    const vaddr t = trail();
    write_f32(tail(t) + ct::last_u.offset, 16380.0f);
    write_f32(tail(t) + ct::owner_u.offset, 16380.0f);
    place(character, {125.0f, 0.0f, 0.0f});  // u target 16430, 2.5 points
    emit(t);
    ASSERT_EQ(count(t), 2);
    EXPECT_EQ(read_f32(point(t, 0) + cp::u.offset), 16380.0f);
    EXPECT_NEAR(read_f32(point(t, 1) + cp::u.offset), 16400.0f - 32768.0f, 1e-2f) << "stored less 32768";
    EXPECT_NEAR(read_f32(tail(t) + ct::last_u.offset), 16420.0f, 1e-2f) << "the running u does not wrap";
}

TEST_F(CharTrailSet, PointsFadeInTheirLastTicksAndTheOldestExpiredStaysAsTheEnd) {
    make();
    const vaddr t = trail();
    place(character, {135.0f, 0.0f, 0.0f});
    emit(t);
    ASSERT_EQ(count(t), 3);
    write_u16(point(t, 0) + cp::timer.offset, 5);
    write_u16(point(t, 1) + cp::timer.offset, 4);
    write_u32(frame_ticks, 1);
    age(t);
    EXPECT_EQ(timer(point(t, 2)), 11);
    EXPECT_EQ(alpha(point(t, 2)), 100u);
    EXPECT_EQ(alpha(point(t, 1)), 75u) << "3 ticks left: 25 x 3";
    EXPECT_EQ(alpha(point(t, 0)), 100u) << "4 ticks left: 100 is below 25 x 4";
    write_u32(frame_ticks, 4);
    age(t);
    EXPECT_EQ(count(t), 2) << "the point expired now is the end, the older one goes";
    EXPECT_EQ(oldest(t), 1);
    EXPECT_EQ(game::read_vec3(rdram, t + lo::light_position).x, read_f32(point(t, 1)));
    age(t);
    EXPECT_EQ(count(t), 2) << "an expired end stays while the newer point lives";
    EXPECT_EQ(alpha(point(t, 2)), 75u);
    age(t);
    EXPECT_EQ(count(t), 1) << "the newer point expired: it becomes the end";
    EXPECT_EQ(oldest(t), 2);
}

TEST_F(CharTrailSet, MessagesEndOnlyTheirOwnersTrailAndFollowAnExchange) {
    make();
    const vaddr t = trail();
    call(game::trail_message, t, gone(other, other_id), 0u);
    EXPECT_EQ(read_u8(t + lo::second.offset), 10u) << "another character's removal";
    call(game::trail_message, t, swap(character, id, other, other_id), 45u);
    EXPECT_EQ(read_u32(tail(t)), other);
    EXPECT_EQ(read_u8(tail(t) + 4), other_id);
    call(game::trail_message, t, swap(character, id, other, other_id), 45u);
    EXPECT_EQ(read_u32(tail(t)), character) << "B becomes A again";
    call(game::trail_message, t, gone(0x80123450, id), 0u);
    EXPECT_EQ(read_u8(t + lo::second.offset), 0u) << "the id byte alone names the owner";
    EXPECT_TRUE(read_u16(t + lo::flags.offset) & ct::dying);
}

TEST_F(CharTrailSet, ALostOwnerEndsTheSprayThenTheTrailBelowTwoPointsThenTheLight) {
    make();
    const vaddr t = trail();
    place(character, {135.0f, 0.0f, 0.0f});
    call(game::lit_object_update, t);
    ASSERT_EQ(count(t), 3);
    const vaddr light = listed(light_class)[0];
    write_u32(character, 0);  // the slot is emptied
    call(game::tracked_emitter_update, listed(te::object_class)[0]);
    EXPECT_TRUE(listed(te::object_class).empty()) << "the keep-alive ends the spray at its next update";
    EXPECT_EQ(U32(call(game::trail_light_keep_alive, light)), 0u);
    write_u8(character + 0x00, 0x07);  // back in use but with another id
    write_u8(character + game::character_record::id.offset, 77);
    EXPECT_EQ(U32(call(game::trail_light_keep_alive, light)), 0u) << "a new id breaks the reference too";
    write_u8(character + game::character_record::id.offset, id);
    EXPECT_EQ(U32(call(game::trail_light_keep_alive, light)), 1u);
    write_u32(character, 0);

    int frames = 0;
    write_u32(frame_ticks, 4);
    while (trail() != 0 && frames < 10) {
        call(game::lit_object_update, t);
        frames++;
    }
    EXPECT_EQ(trail(), 0u) << "the dying trail ended";
    EXPECT_EQ(frames, 5) << "at 16 ticks the newest expires and is left alone; the next update ends it";
}

TEST_F(CharTrailSet, SprayMessagesAndKeepAliveFollowTheTailsOwner) {
    make();
    const vaddr s = listed(te::object_class)[0];
    EXPECT_EQ(U32(call(game::trail_spray_keep_alive, s)), 1u);
    call(game::tracked_emitter_message, s, swap(other, other_id, character, id), 45u);
    EXPECT_EQ(read_u32(s + 0x40), other);
    EXPECT_EQ(read_u8(s + 0x44), other_id);
    call(game::tracked_emitter_message, s, gone(character, id), 0u);
    EXPECT_EQ(listed(te::object_class).size(), 1u) << "no longer its owner";
    call(game::tracked_emitter_message, s, gone(other, other_id), 0u);
    EXPECT_TRUE(listed(te::object_class).empty());
}

TEST_F(CharTrailSet, ASprayPieceDrawsInOrderAndPushesAlongTheOwnersMotion) {
    write_f32(cd::piece_speed, 0.0f);  // no random direction: only the push
    write_f32(cd::piece_push, 0.5f);
    write_f32(cd::frame_time_inverse, 1.0f / 0.05f);  // a three-tick frame
    write_f32(cd::piece_fall_scale, 10.0f);
    write_f32(cd::piece_fall_base, 1.0f);
    write_f32(cd::piece_fall_factor, -2.0f);
    const vaddr source = scratch;
    write_u8(source + 0x0C, 0x44);
    write_u8(source + 0x01, 1);
    draws->script_u32({7, 64, 0x13, 450});
    draws->script_unit({0.5f, 0.3f, 0.25f, 0.5f});
    game::call_with_float_pair(rdram, &ctx, game::spray_piece_from_point, 1.0f, 2.0f, game::float_bits(3.0f),
                               game::float_bits(-4.3f), game::float_bits(1.3f), game::float_bits(0.0f), source);
    EXPECT_EQ(draws->order(), "UURRRRUU");
    const auto spray = calls_to(game::fn::effect_spray_random);
    ASSERT_EQ(spray.size(), 1u);
    const auto& c = spray[0];
    EXPECT_EQ(game::read_vec3(rdram, c.address("origin")).z, 3.0f);
    // (-v) x T x ((0.3 x 202 + 208) x 0.5), multiplied from the left; at
    // these values (-v) x (T x bracket) is a different float.
    const float t = 1.0f / 0.05f, push = (0.3f * 202.0f + 208.0f) * 0.5f;
    ASSERT_NE(4.3f * t * push, 4.3f * (t * push));
    ASSERT_NE(-1.3f * t * push, -1.3f * (t * push));
    const game::Vec3 pushed = game::read_vec3(rdram, c.address("velocity"));
    EXPECT_EQ((std::vector<float>{pushed.x, pushed.y, pushed.z}), (std::vector<float>{4.3f * t * push, -1.3f * t * push, 0.0f}));
    EXPECT_EQ(c.f32("damping"), 1.0f);
    EXPECT_EQ(c.f32("gravity"), (0.25f * 10.0f + 1.0f) * -2.0f);
    EXPECT_EQ(c.f32("size"), 0.5f * 124.0f + 202.0f);
    EXPECT_EQ(c.u32("life"), 20u + 3u) << "20 + (0x13 & 15)";
    EXPECT_EQ(c.u32("alpha"), 55u + 450u % 201u);
    EXPECT_EQ((std::vector<uint32_t>{c.u32("fade_ticks"), c.u32("fade_out_ticks"), c.u32("trigger_life"), c.u32("event_index"), c.u32("red"), c.u32("green"),
                                     c.u32("blue"), c.u32("tag"), c.u32("group")}),
              (std::vector<uint32_t>{15, 15, 0, 0xFFFFFFFF, 203, 0, 0, 0x44, 1}));
}

// The ribbon: decoded vertices in a guarded scratch half.
class CharTrailDraw : public CharTrailSet {
protected:
    void SetUp() override {
        CharTrailSet::SetUp();
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_env_color,
                                    game::fn::rs_set_combine, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_othermode);
        neighbours.fake(game::fn::camera_eye_position, [](uint8_t*, recomp_context* cx) { cx->r2 = eye_at; });
        game::write_vec3(rdram, eye_at, {0.0f, 0.0f, 1000.0f});
        write_u8(frame_parity, 1);
        make();
        t = trail();
    }
    struct Vertex {
        int16_t x, y, z, s, t;
        uint8_t r, alpha;
    };
    Vertex vertex(vaddr v) {
        const auto s16 = [&](vaddr a) { return static_cast<int16_t>(read_u16(a)); };
        return {s16(v), s16(v + 2), s16(v + 4), s16(v + 8), s16(v + 10), read_u8(v + 12), read_u8(v + 15)};
    }
    // Points along x (oldest first at x = 10, 20, ...), u 100 per point.
    void fill(int n) {
        for (int i = 0; i < n; i++) {
            const vaddr p = point(t, i);
            game::write_vec3(rdram, p, {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
            write_u16(p + cp::timer.offset, 12);
            write_u8(p + cp::alpha.offset, static_cast<uint8_t>(50 + i));
            write_f32(p + cp::u.offset, 100.0f * static_cast<float>(i) + 0.75f);
        }
        write_u8(t + lo::live.offset, static_cast<uint8_t>(n));
        write_u8(t + lo::first_part.offset, 0);
        write_u8(t + lo::end_part.offset, static_cast<uint8_t>(n));
    }
    uint32_t segments(vaddr end) { return (end - list) / 24; }
    vaddr t = 0;
};

TEST_F(CharTrailDraw, FewerThanTwoPointsWriteNothing) {
    test::GuardedScratch scratch(rdram, t + lo::scratch_slots, 0, scratch_block, 40 * 32 + 160, 1);
    fill(1);
    EXPECT_EQ(U32(call(game::trail_draw, t, list, 0u)), list);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
    EXPECT_TRUE(scratch.intact());
}

TEST_F(CharTrailDraw, TheRibbonReachesTheOwnerAndFacesTheEye) {
    test::GuardedScratch scratch(rdram, t + lo::scratch_slots, 1, scratch_block, 40 * 32 + 160, 1);
    fill(3);
    game::write_vec3(rdram, t + lo::position, {40.0f, 0.0f, 0.0f});
    write_u32(cd::othermode_base, 0x00100000);
    write_u32(cd::render_modes + 8 * 3, 0x00550000);
    write_u32(cd::render_modes + 8 * 3 + 4, 0x000049D8);
    const vaddr end = U32(call(game::trail_draw, t, list, 1u));
    ASSERT_EQ(segments(end), 3u) << "owner to newest, then two more";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(0).words({"high", "low"}),
              (std::vector<uint32_t>{0x00100000u | 0x00080000u | 0x2CA0u, 0x005549D8u}));
    EXPECT_EQ(read_u32(list), 0x01004008u);
    EXPECT_EQ(read_u32(list + 8), 0x05000204u);
    EXPECT_EQ(read_u32(list + 16), 0x05020604u);
    const vaddr v = scratch.current();
    EXPECT_EQ(read_u32(list + 4), v);
    const Vertex plus = vertex(v), minus = vertex(v + 16);
    EXPECT_EQ(plus.x, 40) << "the owner's point";
    EXPECT_EQ(std::abs(plus.y), 35) << "half width 35 across the eye line";
    EXPECT_EQ(minus.y, -plus.y);
    EXPECT_EQ(plus.s, 0);
    EXPECT_EQ(plus.t, 0);
    EXPECT_EQ(minus.t, 2047);
    EXPECT_EQ(plus.alpha, 128u);
    EXPECT_EQ(plus.r, 255u);
    const Vertex newest = vertex(v + 32);
    EXPECT_EQ(newest.x, 30);
    EXPECT_EQ(newest.s, 200) << "trunc(200.75)";
    EXPECT_EQ(newest.alpha, 52u);
    EXPECT_EQ(vertex(v + 6 * 16).x, 10) << "the tail's pair ends the strip";
    EXPECT_TRUE(scratch.intact());

    EXPECT_EQ(calls_to(game::fn::rs_set_texture)[0].address("sprite_header"), cd::texture);
    EXPECT_EQ(calls_to(game::fn::rs_set_combine)[0].u32("mode"), 78u);
    EXPECT_EQ(calls_to(game::fn::rs_set_geometry_mode)[0].u32("set"), 0x00200005u);
    EXPECT_EQ(calls_to(game::fn::rs_set_geometry_mode)[0].u32("clear"), 0x001F0600u);

    write_u16(t + lo::flags.offset, 0);
    const vaddr from_points = U32(call(game::trail_draw, t, list, 1u));
    EXPECT_EQ(segments(from_points), 2u) << "without flag 2 the strip starts at the newest point";
    EXPECT_EQ(vertex(v).x, 30);
}

// The side across the eye line is the vector routines' cross product of
// the segment and the eye line, scaled to the half width by their length:
// a length routine answering 2500 where the product measures about 10143
// widens the ribbon four times.
TEST_F(CharTrailDraw, TheSideIsTheCrossProductScaledByTheLengthRoutine) {
    test::GuardedScratch scratch(rdram, t + lo::scratch_slots, 1, scratch_block, 40 * 32 + 160, 1);
    fill(3);
    game::write_vec3(rdram, t + lo::position, {40.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, eye_at, {3.0f, 170.0f, 1000.0f});
    std::vector<game::Vec3> measured;
    std::vector<std::pair<game::Vec3, game::Vec3>> crossed;
    neighbours.fake(game::fn::vec3_cross, [&](uint8_t* r, recomp_context*) {
        const auto& call = neighbours.last(game::fn::vec3_cross);
        const game::Vec3 a = game::read_vec3(r, call.address("a")), b = game::read_vec3(r, call.address("b"));
        crossed.emplace_back(a, b);
        game::write_vec3(r, call.address("out"), game::cross3(a, b));
    });
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* r, recomp_context* c) {
        measured.push_back(game::read_vec3(r, neighbours.last(game::fn::vec3_length).address("v")));
        c->f0.fl = 2500.0f;
    });
    call(game::trail_draw, t, list, 1u);
    ASSERT_FALSE(crossed.empty());
    EXPECT_EQ(crossed[0].first.x, 10.0f) << "the segment, newer minus older";
    const game::Vec3 to_point = crossed[0].second;
    EXPECT_EQ(to_point.x, 37.0f);
    EXPECT_EQ(to_point.y, -170.0f);
    EXPECT_EQ(to_point.z, -1000.0f);
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured[0].y, 10000.0f);
    EXPECT_EQ(measured[0].z, -1700.0f);
    const Vertex plus = vertex(scratch.current());
    EXPECT_EQ(plus.x, 40);
    EXPECT_EQ(plus.y, 140) << "10000 x 35 / 2500";
    EXPECT_EQ(plus.z, -23) << "-1700 x 35 / 2500, truncated";
    EXPECT_TRUE(scratch.intact());
}

} // namespace char_trail_set_test
