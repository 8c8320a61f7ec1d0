// Object trails and follow trails on the real heap, lists and lit objects:
// creation and the start flashes, sampling and ageing of the object trail,
// recording, cutting and fading of the follow trail, their messages and
// destroy routines, the two band draws decoded from a guarded scratch block,
// and the player's carry services reaching them through the tables.
#include <cmath>
#include <optional>
#include <vector>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/spray_effects/object_trails.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "support/cursor_fakes.h"
#include "game/behaviours/common/render_state_cache.h"

namespace object_trails_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ot = game::object_trail;
namespace op = game::object_trail_point;
namespace ft = game::follow_trail;
namespace fp = game::follow_trail_point;
namespace od = game::object_trail_data;
namespace lo = game::lit_object;

// The frame globals stand in for the running game. A tick count of 0 makes the follow trail record
// nothing, and the frame time scales the object trail's budget and the life its points lose.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
constexpr vaddr camera_records = 0x800DBFF0;
// Records are 812 bytes apart, so these are slots 2 and 4 of the character table. The second
// serves as the partner in a swap and as a pointer that should not match.
constexpr vaddr character = 0x800CC2D0 + 812 * 2, other = 0x800CC2D0 + 812 * 4;
// Plain RDRAM addresses for what the tests hand to the routines. The draw tests measure output as
// the returned cursor minus list, so nothing else may be planted in the space after it.
constexpr vaddr list = 0x80700000, scratch_block = 0x80690000, cameras = 0x80682000, message = 0x80683000;
constexpr vaddr follow_data = 0x80684000, particle = 0x80685000;
constexpr uint8_t id = 5, tag = 0x44;

// Shared ground for both trail kinds: a real heap and object lists, with the routine tables and
// tuning values planted in RDRAM by hand. Creation, updates, messages and destroys therefore run
// as real code, while effect_from_template is replaced by a fake that keeps the template it was
// given and returns whatever flash holds. Random words come from draws, so a test scripts them
// before the call that consumes them.
class TrailFixture : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        // Tuning values that the expected numbers below rest on. Some tests override the density:
        // 0.125 keeps the budget exact, and 0.3 makes the rounding visible.
        write_f32(od::density, 0.1f);
        write_f32(od::texture_rate, 1000.0f);
        write_f32(od::alpha_factor, 2.0f);
        write_f32(od::flash_growth, 1.5f);
        write_f32(od::follow_length, 100.0f);
        write_f32(od::follow_size, 50.0f);
        // The follow trail's flash picks one of these four by a random word masked with 3, so word
        // 6 gives entry 2, sprite 0x62.
        for (uint32_t i = 0; i < 4; i++) write_u32(od::follow_sprites + 4 * i, 0x60 + i);
        game::write_vec3(rdram, od::origin, {1.0f, 2.0f, 3.0f});
        // Both tables are indexed by the second argument of lit_object_with_effect: 0 follows a
        // character, 1 follows a particle. The null second message entry means that messages to a
        // particle's trail do nothing.
        write_u32(od::position_routines, game::fn::follow_point_object.address);
        write_u32(od::position_routines + 4, game::fn::follow_point_behind_particle.address);
        write_u32(od::message_routines, game::fn::follow_object_message.address);
        write_u32(od::message_routines + 4, 0);
        // The kinds' routines of the lit-object tables (game data).
        namespace ld = game::lit_object_data;
        // The numbers are the kind words the two creators store: 13 for the object trail and 16
        // for the follow trail. A trail whose kind has no row here would have no destroy, free or
        // message routine planted.
        const struct {
            int32_t kind;
            vaddr destroy, free, message;
        } kinds[] = {{13, game::fn::lit_object_destroy_retire.address, game::fn::lit_object_destroy_free.address, game::fn::object_trail_message.address}, {16, game::fn::follow_trail_destroy.address, game::fn::follow_trail_free.address, game::fn::follow_trail_message.address}};
        // Class 34's destroy and free pass to the kind's routines.
        write_u32(game::object_class_descriptor_of(lo::object_class) + game::object_class_descriptor::destroy, game::fn::lit_object_kind_destroy.address);
        write_u32(game::object_class_descriptor_of(lo::object_class) + game::object_class_descriptor::free, game::fn::lit_object_kind_hook.address);
        test::plant_game_maths(rdram);
        // The table indices must equal the selector bytes that creation writes into the trail: 11
        // in first and second for the object trail, 14 in second and 2 in third for the follow
        // trail. With another index, lit_object_update would not reach these routines.
        write_u32(ld::update_a + 4 * 11, game::fn::object_trail_age.address);
        write_u32(ld::update_b + 4 * 11, game::fn::object_trail_sample.address);
        write_u32(ld::update_b + 4 * 14, game::fn::follow_trail_record.address);
        write_u32(ld::update_c + 4 * 2, game::fn::follow_trail_limit.address);
        for (const auto& k : kinds) {
            write_u32(ld::kind_destroy + 4 * k.kind, k.destroy);
            write_u32(ld::kind_free + 4 * k.kind, k.free);
            write_u32(ld::kind_message + 4 * k.kind, k.message);
        }
        // A zero class word marks an empty slot, so clearing both records leaves neither character
        // present until the class word is written.
        for (vaddr c : {character, other}) {
            for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        }
        write_u32(character + cr::class_word, 7);
        write_u8(character + cr::id, id);
        // The speed has to be high enough for sampling to go on: 20 keeps the trail running, while
        // 14.9 ends it in the slow-character test.
        place({0.0f, 0.0f, 0.0f}, 20.0f);
        // The 112 bytes are copied out during the call, so the tests can look at them after the
        // routine has returned, whatever becomes of the source block. The result register gets
        // flash, which is 0 unless a test sets it, so by default the trail is told that no effect
        // was made.
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
            templates.emplace_back();
            game::read_bytes(r, received.address("source"), templates.back().data(), 112);
            template_args.push_back({received.u32("kind"), received.address("contact"), received.u32("payload")});
            c->r2 = flash;
        });
    }
    void place(const game::Vec3& p, float speed) {
        game::write_vec3(rdram, character + cr::pos, p);
        write_f32(character + cr::speed, speed);
    }
    // Walks the live list of one group and class from its head along the next links, so the order
    // is list order. An object that has been destroyed or freed is recognised by its absence here.
    std::vector<vaddr> objects(uint32_t group, uint32_t cls) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
    bool listed(uint32_t group, uint32_t cls, vaddr o) {
        for (vaddr e : objects(group, cls)) {
            if (e == o) return true;
        }
        return false;
    }
    vaddr tail(vaddr trail) { return read_u32(trail + lo::tail); }
    // The ring's counters are signed bytes in the object, hence the cast before widening.
    int count(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::live)); }
    int oldest(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::first_part)); }
    // This is the slot the next point will be written to, one past the newest, and it wraps with
    // the ring.
    int next(vaddr trail) { return static_cast<int8_t>(read_u8(trail + lo::end_part)); }
    // The index is a ring slot and not an age: after points have been dropped, the oldest one is
    // at oldest(trail). The two trail kinds have different point sizes, so the caller passes the
    // size that fits.
    vaddr point(vaddr trail, int i, uint32_t size) { return read_u32(trail + lo::parts) + size * static_cast<uint32_t>(i); }
    game::Vec3 vec(vaddr a) { return game::read_vec3(rdram, a); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    // Template fields are big-endian, as on the console, so the bytes are joined from the highest
    // down: 0x00 0x21 at 0x0A reads as 33. Floats are reinterpreted from the same 32 bits instead
    // of being converted. An offset near the end must leave room for the whole type, since the
    // inner index is not checked.
    template <typename T>
    T from_template(size_t n, uint32_t offset) {
        const auto& b = templates.at(n);
        uint32_t v = 0;
        for (uint32_t i = 0; i < sizeof(T); i++) v = (v << 8) | b[offset + i];
        if constexpr (std::is_same_v<T, float>) return __builtin_bit_cast(float, v);
        else return static_cast<T>(v);
    }

    // An optional because it is bound to the fixture's neighbours and is built in SetUp, before
    // any test scripts its draws.
    std::optional<test::RandomDraws> draws;
    std::vector<std::array<uint8_t, 112>> templates;
    std::vector<std::array<uint32_t, 3>> template_args;
    // What the faked effect_from_template returns. The follow trail stores it and later destroys
    // it, so a test that sets it must use a real listed object; 0 means that the trail has no
    // flash.
    vaddr flash = 0;
};

using ObjectTrail = TrailFixture;

// Creation and the flash are called separately here, so the template count of 1 belongs to
// object_trail_flash alone.
TEST_F(ObjectTrail, TheTrailAndItsStartFlash) {
    place({10.0f, 20.0f, 30.0f}, 20.0f);
    call(game::object_trail_create, character, uint32_t{tag}, 1u);
    const auto made = objects(1, lo::object_class);
    ASSERT_EQ(made.size(), 1u);
    const vaddr trail = made[0], t = tail(trail);
    EXPECT_EQ(read_u16(trail + lo::flags), 6u);
    EXPECT_EQ(read_u32(trail + lo::kind), 13u);
    EXPECT_EQ(read_u8(trail + lo::part_count), 10u);
    // One value, 11, serves as the index into three different tables: ageing through first,
    // sampling through second, and the band draw.
    for (auto h : {lo::first, lo::second, lo::draw}) EXPECT_EQ(read_u8(trail + h), 11u);
    EXPECT_EQ(read_u32(trail + lo::lights), 0u) << "an unlit trail";
    EXPECT_EQ(read_u32(trail + lo::parts), t + ot::tail_size) << "the points after the tail";
    EXPECT_EQ(read_u8(trail + 0x0C), tag);
    EXPECT_EQ(read_u32(t + ot::character), character);
    EXPECT_EQ(read_u8(t + ot::character_id), id);
    EXPECT_EQ(vec(t + ot::last).y, 20.0f);
    // The target and the next coordinate start equal, at the lowest value the stored range allows.
    // Movement pushes the target ahead, and sampling then steps the coordinate towards it.
    EXPECT_EQ(read_f32(t + ot::texture_target), -16384.0f);
    EXPECT_EQ(read_f32(t + ot::next_coordinate), -16384.0f);

    // The flash's draws: the 0x40 bit, the 0x80 bit, the alpha, the life, the size.
    draws->script_u32({1, 2, 10, 13});
    draws->script_unit({0.5f});
    call(game::object_trail_flash, character, uint32_t{tag}, 1u);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(draws->order(), "UUUUR");
    EXPECT_EQ(from_template<uint32_t>(0, 0x58), 0x0001CE41u);
    EXPECT_EQ(from_template<uint8_t>(0, 0x1B), 210u);
    EXPECT_EQ(from_template<int16_t>(0, 0x0A), 33);
    EXPECT_EQ(from_template<float>(0, 0x28), 114.0f);
    EXPECT_EQ(from_template<float>(0, 0x24), 1.5f);
    EXPECT_EQ(from_template<uint8_t>(0, 0x1D), 41u);
    EXPECT_EQ(from_template<float>(0, 0x34), 20.0f);
    EXPECT_EQ(from_template<uint16_t>(0, 0x08), 0x0E03u);
    EXPECT_EQ(template_args[0], (std::array<uint32_t, 3>{1, 0, 0}));
    // Its two colours, the 255 byte and sprite, the fade-out length and
    // step and the growth start; then the routine bytes.
    const std::vector<uint8_t> look{221, 211, 205, 255, 87, 85, 90, 210, 255, 41, 0, 18, 0, 14, 0, 40};
    const std::vector<uint8_t> routines{3, 3, 0xFF, 0xFF, 0xFF, 0};
    std::vector<uint8_t> got_look, got_routines;
    for (uint32_t i = 0; i < look.size(); i++) got_look.push_back(from_template<uint8_t>(0, 0x14 + i));
    for (uint32_t i = 0; i < routines.size(); i++) got_routines.push_back(from_template<uint8_t>(0, 0x60 + i));
    EXPECT_EQ(got_look, look);
    EXPECT_EQ(got_routines, routines);
    EXPECT_EQ(from_template<float>(0, 0x2C), 114.0f) << "both sizes";
}

// The slow case works in two steps. Sampling still returns 1, so the trail lives on, but it clears
// its own selector and sets the finished flag; ageing then returns 0 once a finished trail has
// fewer than two points. With no point laid, that happens on the very first ageing.
TEST_F(ObjectTrail, ASlowCharacterFinishesTheTrailAtOnce) {
    place({0.0f, 0.0f, 0.0f}, 14.9f);
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0);
    EXPECT_EQ(call(game::object_trail_sample, trail), 1u);
    EXPECT_EQ(read_u8(trail + lo::second), 0u);
    EXPECT_EQ(read_u16(trail + lo::flags) & ot::finished, ot::finished);
    EXPECT_EQ(call(game::object_trail_age, trail), 0u) << "finished with fewer than two points";
}

TEST_F(ObjectTrail, SamplingLaysPointsByDistanceAndTime) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0), t = tail(trail);
    // A power of two keeps the budget exact. The first move must give exactly 1.0, the edge at
    // which no point is laid yet.
    write_f32(od::density, 0.125f);
    place({4.0f, 0.0f, 0.0f}, 20.0f);
    write_f32(frame_time, 2.0f);
    call(game::object_trail_sample, trail);
    EXPECT_EQ(read_f32(t + ot::budget), 1.0f) << "4 x 0.125 x 2: not above 1";
    EXPECT_EQ(read_f32(t + ot::carried_time), 0.0f) << "nothing laid, no time carried";
    EXPECT_EQ(count(trail), 0);
    // The trail's live position follows the character even when no point is laid, while the start
    // of the next stretch stays where it was. That is why the next move below is 16 units long and
    // not 12.
    EXPECT_EQ(vec(trail + lo::position).x, 4.0f);

    // 16 units from the start: budget 1 + 4 = 5, four points 16 / 5 apart.
    place({16.0f, 0.0f, 0.0f}, 20.0f);
    call(game::object_trail_sample, trail);
    ASSERT_EQ(count(trail), 4);
    // Points are spread in time as well as in space. The frame of 2.0 is split into 5 steps of
    // 0.4, so point 0 has already aged 2.0 and starts at life 11.0, while point 3 has aged 0.8 and
    // starts at 12.2.
    const float time_step = 2.0f / 5.0f;
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const vaddr p = point(trail, i, ot::point_size);
        EXPECT_NEAR(vec(p).x, 3.2f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(read_f32(p + op::life), 13.0f - (2.0f - time_step * static_cast<float>(i)), 1e-5f);
        EXPECT_EQ(read_u8(p + op::alpha), 155u);
        EXPECT_NEAR(read_f32(p + op::distance), 3.2f * static_cast<float>(i), 1e-5f);
    }
    // The texture coordinate runs unwrapped from -16384 towards the target
    // (4 and 16 units of 1000 on top), and is stored back within range.
    const float s_step = (-16384.0f + 20000.0f + 16384.0f) / 5.0f;
    EXPECT_NEAR(read_f32(point(trail, 3, ot::point_size) + op::coordinate), -16384.0f + 3.0f * s_step, 0.01f);
    EXPECT_NEAR(read_f32(t + ot::next_coordinate), -16384.0f + 4.0f * s_step, 0.01f);
    // A jump long enough to lay more than forty points in one call, so the ring overruns and the
    // oldest points are overwritten. One slot of the ten stays free.
    place({200.0f, 0.0f, 0.0f}, 20.0f);
    call(game::object_trail_sample, trail);
    EXPECT_EQ(count(trail), 9) << "a ring of 10 keeps 9";
    // Walks from the oldest point round the ring, because slot order no longer matches age after
    // the overrun.
    for (int n = 0, i = oldest(trail); n < count(trail); n++, i = (i + 1) % 10) {
        const float s = read_f32(point(trail, i, ot::point_size) + op::coordinate);
        EXPECT_LE(s, 16384.0f);
        EXPECT_GE(s, -16384.0f);
    }
    // The running coordinate itself is left unwrapped here; only the copies stored in the points
    // are brought back into range.
    EXPECT_GT(read_f32(t + ot::next_coordinate), 16384.0f);
}

// A slanted movement with a density and frame time that are not powers of
// two: the budget is L x D x frame_time grouped as written, and the steps
// between laid points are divisions by the budget, not products with its
// reciprocal (each guard shows the other form would give another value).
TEST_F(ObjectTrail, SamplingGroupsItsBudgetAndDividesItsSteps) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0), t = tail(trail);
    constexpr float density = 0.3f, dt = 0.7f;
    const game::Vec3 d{7.3f, -4.1f, 2.9f};
    write_f32(od::density, density);
    write_f32(frame_time, dt);
    place(d, 20.0f);
    game::write_vec3(rdram, message, d);
    // The length comes from the game's own routine, with the message block used as a spare vector,
    // so that the expected values carry the same rounding and can be compared for exact equality.
    const float length = game::fn::vec3_length(rdram, &ctx, game::ptr(message));
    // About 8.861 x 0.3 x 0.7 = 1.861, so one point is laid and 0.861 stays in the budget for the
    // next call.
    const float budget = length * density * dt;
    ASSERT_NE(budget, length * (density * dt)) << "the fixture tells the groupings apart";
    ASSERT_GT(budget, 1.0f);
    ASSERT_LT(budget, 2.0f) << "one point laid";
    const float reciprocal = 1.0f / budget;
    ASSERT_TRUE(d.x / budget != d.x * reciprocal || d.y / budget != d.y * reciprocal || d.z / budget != d.z * reciprocal);

    call(game::object_trail_sample, trail);
    ASSERT_EQ(count(trail), 1);
    EXPECT_EQ(read_f32(t + ot::budget), budget - 1.0f);
    const game::Vec3 last = vec(t + ot::last);
    EXPECT_EQ((std::vector<float>{last.x, last.y, last.z}), (std::vector<float>{d.x / budget, d.y / budget, d.z / budget}))
        << "the next point starts one position step (d / B) on";
    // The same division applies to each running quantity: position, distance and time all advance
    // by one budget step. The carried time is what remains of the frame, 0.7 - 0.7 / 1.861, or
    // about 0.324.
    EXPECT_EQ(read_f32(t + ot::distance), length / budget);
    EXPECT_EQ(read_f32(t + ot::carried_time), dt - dt / budget);
    // The first point stands at the start of the stretch, so it has aged by the whole frame: 13 -
    // 0.7 = 12.3.
    EXPECT_EQ(read_f32(point(trail, 0, ot::point_size) + op::life), 13.0f - dt);
}

TEST_F(ObjectTrail, AgeingDropsBehindAnExpiredPointAndFadesByDistance) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0);
    // The lives are chosen so that the first ageing of 0.25 leaves point 1 at 0.15 and the second
    // takes it to -0.1. Point 0 is expired from the beginning, but it must stay until the point
    // after it expires, because it still anchors the last segment.
    const float lives[] = {-3.0f, 0.4f, 5.0f, 5.0f, 5.0f};
    const float distances[] = {0.0f, 10.0f, 50.0f, 90.0f, 200.0f};
    for (int i = 0; i < 5; i++) {
        const vaddr p = point(trail, i, ot::point_size);
        game::write_vec3(rdram, p, {static_cast<float>(i), 0.0f, 0.0f});
        write_f32(p + op::life, lives[i]);
        write_f32(p + op::distance, distances[i]);
    }
    // The points are planted directly, so the ring's counters have to be set to match: five live
    // points from slot 0, with slot 5 as the next to write.
    write_u8(trail + lo::live, 5);
    write_u8(trail + lo::end_part, 5);
    write_f32(frame_time, 0.25f);
    EXPECT_EQ(call(game::object_trail_age, trail), 1u);
    EXPECT_EQ(count(trail), 5) << "a negative oldest life waits for a newer point to expire";
    // The alpha is twice the distance from the oldest point, capped at 155: 10 gives 20, 50 gives
    // 100, and 90 would give 180 but is held at 155.
    const uint8_t alphas[] = {0, 20, 100, 155, 155};
    for (int i = 0; i < 5; i++) EXPECT_EQ(read_u8(point(trail, i, ot::point_size) + op::alpha), alphas[i]) << i;
    EXPECT_EQ(call(game::object_trail_age, trail), 1u);
    EXPECT_EQ(count(trail), 4) << "point 1 expired and took the older one";
    EXPECT_EQ(oldest(trail), 1);
    EXPECT_EQ(read_u8(point(trail, 1, ot::point_size) + op::alpha), 0u);
    // The fade is measured from the new oldest point, at distance 10, so point 2 now gives (50 -
    // 10) x 2 = 80 where it gave 100 before.
    EXPECT_EQ(read_u8(point(trail, 2, ot::point_size) + op::alpha), 80u);
    EXPECT_EQ(vec(trail + lo::light_position).x, 1.0f);
}

TEST_F(ObjectTrail, MessagesStopOrRebindTheFollowedCharacter) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0), t = tail(trail);
    // Message 45 carries two character pointers followed by their two id bytes. The trail must
    // take over both the pointer and the id of the partner, or it would go on holding an id that
    // belongs to the other record.
    write_u32(message, character);
    write_u32(message + 4, other);
    write_u8(message + 8, id);
    write_u8(message + 9, 9);
    call(game::object_trail_message, trail, message, 45u);
    EXPECT_EQ(read_u32(t + ot::character), other);
    EXPECT_EQ(read_u8(t + ot::character_id), 9u);
    // The trail's character second in the pair: it takes the first's place.
    call(game::object_trail_message, trail, message, 45u);
    EXPECT_EQ(read_u32(t + ot::character), character);
    EXPECT_EQ(read_u8(t + ot::character_id), id);
    // A third exchange puts the trail back on the second character, so the removal further down
    // has to name other to match.
    call(game::object_trail_message, trail, message, 45u);
    write_u32(message, 0x80001000);
    call(game::object_trail_message, trail, message, 0u);
    EXPECT_EQ(read_u8(trail + lo::second), 11u) << "another character's removal";
    write_u32(message, other);
    call(game::object_trail_message, trail, message, 0u);
    // Removal only switches sampling off. The ageing selector is untouched, so the points already
    // laid can still fade out, and the trail stays in its list until then.
    EXPECT_EQ(read_u8(trail + lo::second), 0u);
    EXPECT_TRUE(listed(0, lo::object_class, trail)) << "stopped, its points run out";
}

using FollowTrail = TrailFixture;

// The follow data is a pointer plus the id the character had at the time. Both are checked,
// because a slot can be occupied again by another character: a nonzero class word with a different
// id counts as gone just as an empty slot does. The refusal has to come before the flash is made,
// since there would be no trail to own it.
TEST_F(FollowTrail, AFollowedObjectThatIsGoneGivesNoTrail) {
    struct Case {
        const char* what;
        uint32_t class_word;
        uint8_t id_byte;
    };
    for (const Case& c : {Case{"empty slot", 0, id}, Case{"id changed", 7, id + 1}}) {
        SCOPED_TRACE(c.what);
        write_u32(character + cr::class_word, c.class_word);
        write_u32(follow_data, character);
        write_u8(follow_data + 4, id);
        write_u8(character + cr::id, c.id_byte);
        EXPECT_EQ(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u), 0u);
        EXPECT_TRUE(objects(1, lo::object_class).empty());
        EXPECT_TRUE(templates.empty()) << "no flash";
    }
}

TEST_F(FollowTrail, RecordingCuttingAndFadingWithItsFlash) {
    // A real listed object, because the trail will destroy it later and the test checks that it
    // left its list.
    flash = game::fn::object_create(rdram, &ctx, 82u, 1u, 0x100u, 1u, uint8_t{255}, uint8_t{1});
    ASSERT_NE(flash, 0u);
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    // Word 6 selects the sprite, word 1 sets the 0x40 bit and word 0 leaves 0x80 clear. The unit
    // draw 0.25 becomes the size 250.
    draws->script_u32({6, 1, 0});
    draws->script_unit({0.25f});
    place({10.0f, 0.0f, 0.0f}, 0.0f);
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    const vaddr t = tail(trail);
    EXPECT_EQ(read_u16(trail + lo::flags), 0x14u);
    EXPECT_EQ(read_u32(trail + lo::kind), 16u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(trail + lo::third)), 2);
    EXPECT_EQ(read_u8(trail + lo::first), 0u);
    EXPECT_EQ(read_u8(trail + lo::second), 14u);
    EXPECT_EQ(read_u32(t + ft::flash), flash);
    // The data pointer leads into the trail's own tail, not back to the block that was passed in.
    EXPECT_EQ(read_u32(t + ft::data), t + 16);
    EXPECT_EQ(read_u32(t + ft::followed), character);
    EXPECT_EQ(vec(trail + lo::position).x, 10.0f) << "the first position is taken at once";
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(draws->order(), "URUU") << "sprite, size, then the two flag bits";
    EXPECT_EQ(from_template<uint8_t>(0, 0x1D), 0x62u) << "sprite of word 6 & 3";
    EXPECT_EQ(from_template<float>(0, 0x28), 250.0f);
    EXPECT_EQ(from_template<uint32_t>(0, 0x58), 0x0004C040u);
    EXPECT_EQ(from_template<float>(0, 0x4C), 2.0f) << "the velocity is the origin vector";
    EXPECT_EQ(from_template<uint16_t>(0, 0x08), 0x1303u);
    EXPECT_EQ(from_template<int16_t>(0, 0x0A), 300);
    EXPECT_EQ(from_template<float>(0, 0x24), 1.0f);
    EXPECT_EQ(from_template<float>(0, 0x2C), 250.0f) << "both sizes";
    EXPECT_EQ(template_args[0], (std::array<uint32_t, 3>{1, 0, 0}));
    // White and opaque, then the fade words 1, 255, 1; then the routine bytes.
    const std::vector<uint8_t> look{255, 255, 255, 255, 255, 255, 255, 255, 255, 0x62, 0, 1, 0, 255, 0, 1};
    const std::vector<uint8_t> routines{6, 5, 0xFF, 0xFF, 0xFF, 0, 0xFF};
    std::vector<uint8_t> got_look, got_routines;
    for (uint32_t i = 0; i < look.size(); i++) got_look.push_back(from_template<uint8_t>(0, 0x14 + i));
    for (uint32_t i = 0; i < routines.size(); i++) got_routines.push_back(from_template<uint8_t>(0, 0x60 + i));
    EXPECT_EQ(got_look, look);
    EXPECT_EQ(got_routines, routines);

    // One point a frame; a frame without ticks records nothing.
    for (float x : {40.0f, 80.0f}) {
        place({x, 0.0f, 0.0f}, 0.0f);
        EXPECT_EQ(call(game::follow_trail_record, trail), 1u);
    }
    write_u32(frame_ticks, 0);
    place({500.0f, 0.0f, 0.0f}, 0.0f);
    // The result is still 1 although nothing is recorded: 0 is kept for a followed object that is
    // gone. The jump to 500 must leave no trace in the points or in the flash.
    EXPECT_EQ(call(game::follow_trail_record, trail), 1u);
    write_u32(frame_ticks, 1);
    ASSERT_EQ(count(trail), 2);
    EXPECT_EQ(read_f32(point(trail, 1, ft::point_size) + fp::length), 40.0f);
    EXPECT_EQ(vec(flash + 0x40).x, 80.0f) << "the flash rides on the point";
    place({140.0f, 0.0f, 0.0f}, 0.0f);
    call(game::follow_trail_record, trail);
    // 60 + 40 + 30 (the oldest's own 30 never counts): the cut at 100 falls
    // exactly on the oldest kept point.
    call(game::follow_trail_limit, trail);
    // Reaching the limit exactly drops nothing: 60 + 40 equals 100, and only a sum above it cuts.
    EXPECT_EQ(count(trail), 3);
    place({200.0f, 0.0f, 0.0f}, 0.0f);
    call(game::follow_trail_record, trail);
    call(game::follow_trail_limit, trail);
    // 60 + 60 > 100: point 1 (x 80) moves onto the cut at x 100, point 0 goes.
    EXPECT_EQ(count(trail), 3);
    EXPECT_EQ(oldest(trail), 1);
    // The excess is 20 of the 60 between x 80 and x 140, so f is 1/3 and the point moves to 80 +
    // 60 / 3 = 100. Point 2 then keeps 40 as its length.
    EXPECT_FLOAT_EQ(vec(point(trail, 1, ft::point_size)).x, 100.0f);
    EXPECT_FLOAT_EQ(read_f32(point(trail, 2, ft::point_size) + fp::length), 40.0f);
    EXPECT_EQ(read_u8(point(trail, 3, ft::point_size) + fp::alpha), 255u);
    // The alpha is the part of the limit still left at that point: 100 - 60 = 40 leaves 0.4 x 255
    // = 102. The newest point has everything left and the one on the cut has nothing.
    EXPECT_EQ(read_u8(point(trail, 2, ft::point_size) + fp::alpha), 102u) << "40 of 100 left";
    EXPECT_EQ(read_u8(point(trail, 1, ft::point_size) + fp::alpha), 0u);

    // The followed character goes: the record refuses and the trail's destroy
    // takes the flash with it.
    write_u32(character + cr::class_word, 0);
    // Called directly first to see the refusal itself. The update that follows has to turn that 0
    // into a destroy through the class and kind tables planted in SetUp.
    EXPECT_EQ(call(game::follow_trail_record, trail), 0u);
    call(game::lit_object_update, trail);
    EXPECT_FALSE(listed(1, lo::object_class, trail));
    EXPECT_FALSE(listed(1, 82, flash));
}

// Freed at a level change, the trail takes its flash with it.
// The cut off the axes and at a fraction that is no power of two: the older
// end moves towards the newer by f = (T - Lmax) / length, a division, in
// all three coordinates, and the cut segment keeps (1 - f) of its length.
TEST_F(FollowTrail, TheCutMovesTheOlderEndAlongTheSlantedSegment) {
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    const game::Vec3 at[] = {{12.0f, -7.5f, 30.25f}, {55.5f, 20.0f, -4.0f}, {90.0f, 61.0f, 11.0f}};  // oldest first
    // The lengths are planted on their own and do not match the distances between the positions;
    // the segment stored as 70.3 really spans about 61.8. The cut has to work from the stored
    // lengths.
    const float lengths[] = {33.0f, 70.3f, 45.3f};  // the oldest own length never counts
    for (int i = 0; i < 3; i++) {
        const vaddr p = point(trail, i, ft::point_size);
        game::write_vec3(rdram, p, at[i]);
        write_f32(p + fp::length, lengths[i]);
    }
    write_u8(trail + lo::live, 3);
    write_u8(trail + lo::first_part, 0);
    write_u8(trail + lo::end_part, 3);
    EXPECT_EQ(call(game::follow_trail_limit, trail), 1u);

    const float total = lengths[2] + lengths[1];
    // 45.3 + 70.3 = 115.6, so f is 15.6 / 70.3, or about 0.222. The oldest point's x then moves
    // from 12 to about 21.65.
    const float f = (total - 100.0f) / lengths[1];
    ASSERT_NE(f, (total - 100.0f) * (1.0f / lengths[1])) << "the fixture tells a division from a reciprocal";
    const game::Vec3 j = vec(point(trail, 0, ft::point_size));
    // Compared for exact equality, so each expression must keep the order of its operations: older
    // minus newer, times f, taken from the older.
    EXPECT_EQ((std::vector<float>{j.x, j.y, j.z}),
              (std::vector<float>{at[0].x - (at[0].x - at[1].x) * f, at[0].y - (at[0].y - at[1].y) * f,
                                  at[0].z - (at[0].z - at[1].z) * f}));
    EXPECT_EQ(read_f32(point(trail, 1, ft::point_size) + fp::length), lengths[1] * (1.0f - f));
    EXPECT_EQ(count(trail), 3) << "nothing older than the moved point to drop";
    EXPECT_EQ(vec(point(trail, 2, ft::point_size)).x, 90.0f) << "the newer points stay";
}

// The free routine is called directly, without a destroy before it, and must release the flash
// itself. Otherwise the flash would stay in its list with no trail left to remove it.
TEST_F(FollowTrail, TheFreeTakesTheFlashWithTheTrail) {
    flash = game::fn::object_create(rdram, &ctx, 82u, 1u, 0x100u, 1u, uint8_t{255}, uint8_t{1});
    ASSERT_NE(flash, 0u);
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    draws->script_u32({6, 1, 0});
    draws->script_unit({0.25f});
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    ASSERT_EQ(read_u32(tail(trail) + ft::flash), flash);
    call(game::follow_trail_free, trail);
    EXPECT_FALSE(listed(1, lo::object_class, trail));
    EXPECT_FALSE(listed(1, 82, flash));
}

// Points recorded on one spot have length 0, so the limit is never reached and cuts nothing; the
// ring's own size bounds the trail instead. After 25 frames 19 points are kept of 20 slots. With
// no length at all there is also nothing to share the alpha out over, and each slot must read 0,
// the newest included.
TEST_F(FollowTrail, AStandingPointFadesEverything) {
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    EXPECT_EQ(read_u32(tail(trail) + ft::flash), 0u) << "no flash: the trail works without";
    for (int frame = 0; frame < 25; frame++) {
        call(game::follow_trail_record, trail);
        call(game::follow_trail_limit, trail);
    }
    EXPECT_EQ(count(trail), 19);
    for (int i = 0; i < 20; i++) EXPECT_EQ(read_u8(point(trail, i, ft::point_size) + fp::alpha), 0u);
}

TEST_F(FollowTrail, MessagesAndTheParticleKind) {
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    // The pointer names another character throughout, and only the id byte changes between the two
    // calls. The match therefore rests on the id alone.
    write_u32(message, other);
    write_u8(message + 4, 9);
    call(game::follow_trail_message, trail, message, 0u);
    EXPECT_TRUE(listed(1, lo::object_class, trail));
    write_u8(message + 4, id);
    call(game::follow_trail_message, trail, message, 0u);
    EXPECT_FALSE(listed(1, lo::object_class, trail)) << "named by its id";

    // 250 units behind a particle along its local -z, scaled by its size x.
    for (uint32_t i = 0; i < 0x50; i += 4) write_u32(particle + i, 0);
    // The two sizes differ so that scaling by the wrong axis would show: 250 x 2 = 500, where the
    // y size would give 750.
    write_f32(particle + 0x18, 2.0f);
    write_f32(particle + 0x1C, 3.0f);
    game::write_vec3(rdram, particle + 0x38, {10.0f, 20.0f, 30.0f});
    write_u32(follow_data, particle);
    const vaddr behind = U32(call(game::lit_object_with_effect, follow_data, 1u, 8u, uint32_t{tag}, 0u));
    ASSERT_NE(behind, 0u);
    const game::Vec3 p = vec(behind + lo::position);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, 20.0f);
    EXPECT_FLOAT_EQ(p.z, 30.0f - 500.0f);
    // Turned a quarter about y, the particle's -z lies along x.
    write_f32(particle + 0x24, 90.0f);
    const vaddr turned = U32(call(game::lit_object_with_effect, follow_data, 1u, 8u, uint32_t{tag}, 0u));
    ASSERT_NE(turned, 0u);
    const game::Vec3 q = vec(turned + lo::position);
    // The absolute value accepts either side: the test fixes the distance along x but not the
    // direction of the turn.
    EXPECT_NEAR(std::fabs(q.x - 10.0f), 500.0f, 1e-2f);
    EXPECT_NEAR(q.y, 20.0f, 1e-2f);
    EXPECT_NEAR(q.z, 30.0f, 1e-2f);
    // The message still carries the id held in the follow data, so only the missing routine in
    // table entry 1 keeps this trail alive.
    call(game::follow_trail_message, behind, message, 0u);
    EXPECT_TRUE(listed(0, lo::object_class, behind)) << "kind 1 has no message routine";
}

// The two bands, decoded.
class TrailRibbonDraw : public TrailFixture {
protected:
    void SetUp() override {
        TrailFixture::SetUp();
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_env_color, game::fn::rs_set_combine, game::fn::rs_set_othermode);
        write_u32(camera_records, cameras);
        // The eye sits on the z axis and the planted points run along x, so the band's width falls
        // along y and can be read from one coordinate.
        game::write_vec3(rdram, cameras + 0x2F8, {0.0f, 0.0f, 1000.0f});
        write_u8(frame_parity, 0);
        // Entry 3 of a table of word pairs, 3 x 8 = 24 bytes in. The two words have no bits in
        // common, so the expected 0x005049D8 proves that both were used.
        write_u32(od::render_modes + 24, 0x00500000);
        write_u32(od::render_modes + 28, 0x000049D8);
    }
    // Points at x = 10, 20, ... (oldest first) with these alphas.
    void fill(vaddr trail, uint32_t size, std::initializer_list<uint8_t> alphas) {
        int i = 0;
        for (uint8_t a : alphas) {
            const vaddr p = point(trail, i, size);
            game::write_vec3(rdram, p, {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
            write_u8(p + 0x10, a);
            if (size == ot::point_size) write_f32(p + op::coordinate, 100.0f * static_cast<float>(i) + 0.75f);
            i++;
        }
        write_u8(trail + lo::live, static_cast<uint8_t>(i));
        write_u8(trail + lo::first_part, 0);
        write_u8(trail + lo::end_part, static_cast<uint8_t>(i));
    }
    // Picks the five render-state setters out of the recorded calls in call order, so a test can
    // check both the sequence and that no further one of them was used.
    std::vector<uint32_t> state_order() {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls()) {
            if (c.vram == game::fn::rs_set_texture.address || c.vram == game::fn::rs_set_geometry_mode.address || c.vram == game::fn::rs_set_env_color.address || c.vram == game::fn::rs_set_combine.address || c.vram == game::fn::rs_set_othermode.address) {
                out.push_back(c.vram);
            }
        }
        return out;
    }
};

TEST_F(TrailRibbonDraw, TheObjectTrailReachesTheCharacter) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0);
    // Room for 10 pairs of 16-byte vertices, nine kept points and the live position, plus 160
    // bytes. A write outside that is caught by intact().
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 10 * 32 + 160, 0);
    fill(trail, ot::point_size, {50});
    EXPECT_EQ(U32(call(game::object_trail_draw, trail, list, 0u)), list);
    EXPECT_TRUE(state_order().empty()) << "fewer than two points: nothing at all";

    fill(trail, ot::point_size, {50, 90, 150});
    game::write_vec3(rdram, trail + lo::position, {45.0f, 0.0f, 0.0f});
    const vaddr end = U32(call(game::object_trail_draw, trail, list, 0u));
    // The pairs stand at x 45, 30, 20 and 10, the live position first, which makes three segments.
    // Each takes 24 bytes, that is three 8-byte commands.
    ASSERT_EQ((end - list) / 24, 3u) << "one more pair than points";
    EXPECT_EQ(state_order(), (std::vector<uint32_t>{game::fn::rs_set_texture.address, game::fn::rs_set_env_color.address, game::fn::rs_set_combine.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_othermode.address}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].address("sprite_header"), od::object_texture);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].words({"frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 31, 0}))
        << "frame 0 of sprite 31";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 78u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode)[0].u32("low"), 0x005049D8u) << "render-mode entry 3, both words";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode)[0].u32("set"), 0x00200005u);
    const vaddr v = scratch.current();
    // The first pair belongs to the live position: its alpha of 128 and coordinate 0 come from
    // none of the planted points.
    EXPECT_EQ(s16(v), 45);
    EXPECT_EQ(read_u8(v + 15), 128u);
    EXPECT_EQ(s16(v + 8), 0);
    EXPECT_EQ(std::abs(s16(v + 2)), 10) << "half-width 10";
    EXPECT_EQ(s16(v + 32), 30);
    // The newest stored point holds 200.75, and the vertex gets 200.
    EXPECT_EQ(s16(v + 32 + 8), 200) << "the coordinate truncated";
    EXPECT_EQ(s16(v + 32 + 10), 0);
    // The two vertices of a pair lie at opposite edges of the texture, t 0 and t 2047, so here the
    // image runs along the trail in s.
    EXPECT_EQ(s16(v + 48 + 10), 2047);
    // White with the point's own alpha, 0x96 = 150.
    EXPECT_EQ(read_u32(v + 32 + 12), 0xFFFFFF96u);
    EXPECT_EQ(read_u32(list + 8), 0x05000204u);
    EXPECT_TRUE(scratch.intact());
}

// A bent trail seen from off every axis: the first pair leans along the
// first segment, every later pair along the segment it is the older end
// of, and the plus vertex lies on the side of s x (Q - eye), s the
// segment's newer end minus its older end, half-width 10.
TEST_F(TrailRibbonDraw, EachPairLeansAlongTheSegmentItEnds) {
    call(game::object_trail_create, character, uint32_t{tag}, 0u);
    const vaddr trail = objects(0, lo::object_class).at(0);
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 10 * 32 + 160, 0);
    const game::Vec3 eye{-300.0f, 450.0f, 800.0f};
    game::write_vec3(rdram, cameras + 0x2F8, eye);
    fill(trail, ot::point_size, {50, 90, 150});
    const game::Vec3 stored[] = {{0.0f, 0.0f, 0.0f}, {40.0f, 10.0f, -20.0f}, {60.0f, 70.0f, 15.0f}};  // oldest first
    for (int i = 0; i < 3; i++) game::write_vec3(rdram, point(trail, i, ot::point_size), stored[i]);
    const game::Vec3 live{100.0f, 60.0f, 90.0f};
    game::write_vec3(rdram, trail + lo::position, live);
    ASSERT_EQ((U32(call(game::object_trail_draw, trail, list, 0u)) - list) / 24, 3u);

    const game::Vec3 chain[] = {live, stored[2], stored[1], stored[0]};  // newest first
    // Works out the expected offset independently: the cross product of the segment and the line
    // from the eye to the point, scaled to length 10. It is undefined for a segment aimed at the
    // eye, so the planted points must avoid that case.
    const auto side = [&](const game::Vec3& n, const game::Vec3& o, const game::Vec3& q) {
        const game::Vec3 s{n.x - o.x, n.y - o.y, n.z - o.z}, v{q.x - eye.x, q.y - eye.y, q.z - eye.z};
        const game::Vec3 p{s.y * v.z - v.y * s.z, s.z * v.x - v.z * s.x, s.x * v.y - v.x * s.y};
        const float k = 10.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return game::Vec3{p.x * k, p.y * k, p.z * k};
    };
    // The casts drop the fraction towards zero, as the s16 vertex fields are expected to hold.
    const auto corner = [](const game::Vec3& q, const game::Vec3& off, float sign) {
        return std::vector<int>{static_cast<int>(q.x + sign * off.x), static_cast<int>(q.y + sign * off.y),
                                static_cast<int>(q.z + sign * off.z)};
    };
    const vaddr v = scratch.current();
    const auto written = [&](vaddr at) { return std::vector<int>{s16(at), s16(at + 2), s16(at + 4)}; };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // Pair 0 has no newer neighbour and so borrows the segment that starts at it.
        const game::Vec3 off = i == 0 ? side(chain[0], chain[1], chain[0]) : side(chain[i - 1], chain[i], chain[i]);
        EXPECT_EQ(written(v + 32 * i), corner(chain[i], off, 1.0f)) << "plus";
        EXPECT_EQ(written(v + 32 * i + 16), corner(chain[i], off, -1.0f)) << "minus";
        // Only the two inner points lie between two segments. For them the guard proves that the
        // other segment would give different vertices; the oldest has no further point to compare
        // with.
        if (i == 1 || i == 2) {
            // The segment it starts would lean it otherwise.
            ASSERT_NE(corner(chain[i], side(chain[i], chain[i + 1], chain[i]), 1.0f), corner(chain[i], off, 1.0f));
        }
    }
    EXPECT_TRUE(scratch.intact());
}

TEST_F(TrailRibbonDraw, TheFollowTrailGoesAcrossAndKeepsTheScratchColours) {
    write_u32(follow_data, character);
    write_u8(follow_data + 4, id);
    const vaddr trail = U32(call(game::lit_object_with_effect, follow_data, 0u, 8u, uint32_t{tag}, 1u));
    ASSERT_NE(trail, 0u);
    test::GuardedScratch scratch(rdram, trail + lo::scratch_slots, 0, scratch_block, 20 * 32 + 160, 0);
    // Marks the first four vertices beforehand, so that bytes the draw leaves alone keep a
    // recognisable value.
    for (uint32_t i = 0; i < 4 * 16; i += 4) write_u32(scratch.current() + i, 0x12345678);
    fill(trail, ft::point_size, {0, 100, 255});
    game::write_vec3(rdram, cameras + 0x2F8, {0.0f, 0.0f, 1000.0f});
    const vaddr end = U32(call(game::follow_trail_draw, trail, list, 0u));
    // Three stored points give three pairs and two segments, with no extra pair for the live
    // position. A segment is 16 bytes here, two commands where the object trail needs three.
    ASSERT_EQ((end - list) / 16, 2u) << "from the newest stored point, one G_TRI2 a segment";
    EXPECT_EQ(read_u32(list + 8), 0x06000204u);
    // Vertex numbers are doubled in the command: the first triangle takes 0, 1 and 2, the second
    // 1, 3 and 2, which together fill the quad between two pairs.
    EXPECT_EQ(read_u32(list + 12), 0x00020604u);
    EXPECT_EQ(state_order(), (std::vector<uint32_t>{game::fn::rs_set_texture.address, game::fn::rs_set_geometry_mode.address, game::fn::rs_set_combine.address, game::fn::rs_set_othermode.address}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].address("sprite_header"), od::follow_texture);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture)[0].words({"frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 120, 0}))
        << "sprite 120's own number: the cache knows the loaded image by it";
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine)[0].u32("mode"), 86u);
    const vaddr v = scratch.current();
    EXPECT_EQ(s16(v), 30);
    EXPECT_EQ(std::abs(s16(v + 2)), 29);
    // Here s changes from one vertex of a pair to the other, 5 to 8100, while t is 0, so the image
    // runs across the band.
    EXPECT_EQ(s16(v + 8), 5);
    EXPECT_EQ(s16(v + 16 + 8), 8100);
    EXPECT_EQ(s16(v + 10), 0);
    EXPECT_EQ(read_u32(v + 12), 0x123456FFu) << "only the alpha byte is written";
    EXPECT_TRUE(scratch.intact());

    // A segment aimed at the eye: both vertices on the point.
    game::write_vec3(rdram, cameras + 0x2F8, {1000.0f, 0.0f, 0.0f});
    call(game::follow_trail_draw, trail, list, 0u);
    // Six vertices for three points. They are read through the pointer taken before the second
    // draw, where the first draw had left a width in y, so a 0 shows that the second draw
    // overwrote it.
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(s16(v + 16 * i + 2), 0);
        EXPECT_EQ(s16(v + 16 * i + 4), 0);
    }
}

} // namespace object_trails_test
