// Joint streams and joint trails on the real heap, object lists, lit and
// handler objects, joint points and attachment lists: creation from table
// rows, emission along the joint's path, the point rings, the hooks and
// messages, the re-attacher and the pair of trails 3 and 4, and the landed
// callers reaching them through the function tables.
#include <optional>
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"

namespace joint_stream_test {

using game::vaddr;
namespace cr = game::character_record;
namespace js = game::joint_stream;
namespace je = game::joint_stream_entry;
namespace jp = game::joint_stream_point;
namespace jd = game::joint_stream_data;
namespace jt = game::joint_trail;
namespace te = game::joint_trail_entry;
namespace tp = game::joint_trail_point_field;
namespace td = game::joint_trail_data;
namespace tw = game::trail_watch;
namespace lo = game::lit_object;
namespace so = game::simple_object;
namespace ocd = game::object_class_descriptor;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_time_inverse = 0x800BE9A8;
constexpr vaddr records = 0x800CC2D0;
constexpr vaddr character = records + 812 * 2, other = records + 812 * 3;
constexpr vaddr joints = 0x80500000, other_joints = 0x80500400;
constexpr vaddr spark_spawn = jd::spark_spawn_at;
constexpr vaddr sound_play = 0x10010F30, sound_update_position = 0x1000F91C;
constexpr vaddr char_hit_from_object = 0x1505D024, func_1518D1C0 = 0x1518D1C0;
constexpr vaddr char_attachment_add = 0x1514EC1C, attachment_list_find = 0x1514ED3C;
constexpr vaddr object_destroy = 0x1516972C;

class JointEffects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        write_f32(frame_time_inverse, 1.0f);
        // Messages of the lit-object broadcast reach lit and handler objects.
        const vaddr d34 = game::object_class_descriptor_of(lo::object_class);
        write_u32(d34 + ocd::message, 0x15147D1C);
        write_u32(d34 + ocd::destroy, 0x151479E0);
        const vaddr d35 = game::object_class_descriptor_of(so::object_class);
        write_u32(d35 + ocd::update, 0x15149264);
        write_u32(d35 + ocd::message, 0x15149434);
        write_u32(d35 + ocd::destroy, 0x15149394);
        write_u32(d35 + ocd::free, 0x151493E4);
        write_u32(game::lit_object_data::event_classes, lo::object_class);
        write_u32(game::lit_object_data::event_classes + 4, so::object_class);
        for (uint32_t k = 0; k < game::lit_object_data::kind_count; k++) {
            write_u32(game::lit_object_data::kind_destroy + 4 * k, 0x151478F4);
            write_u32(game::lit_object_data::kind_message + 4 * k, 0);
        }
        write_u32(game::lit_object_data::kind_message + 4 * 3, 0x15198054);
        write_u32(game::lit_object_data::kind_message + 4 * 4, 0x1519E1F4);
        write_u32(game::lit_object_data::kind_destroy + 4 * 4, 0x1519CFD0);
        for (uint32_t k = 0; k < game::simple_object_data::kind_count; k++) {
            write_u32(game::simple_object_data::kind_destroy + 4 * k, 0x1514933C);
            write_u32(game::simple_object_data::kind_free + 4 * k, 0x15149368);
            write_u32(game::simple_object_data::kind_message + 4 * k, 0);
        }
        write_u32(game::simple_object_data::kind_message + 4 * td::end_kind, 0x1519E61C);
        write_u32(game::simple_object_data::kind_message + 4 * td::delay_kind, 0x1519E818);
        write_u32(game::simple_object_data::kind_destroy + 4 * td::delay_kind, 0x1519E924);
        write_u32(td::trail_pair_delay, 0);
        make_character(character, 5, joints, {100.0f, 50.0f, 0.0f});
        make_character(other, 9, other_joints, {400.0f, 50.0f, 0.0f});
        neighbours.fake(spark_spawn);
        stream_row(1, {});
        for (uint32_t n = 0; n < td::table_rows; n++) trail_row(n, {});
    }

    void make_character(vaddr c, uint8_t id, vaddr m, game::Vec3 joint1) {
        for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        write_u32(c + cr::class_word, 7);
        write_u8(c + cr::id, id);
        write_u32(c + cr::joints, m);
        for (uint32_t j = 0; j < 4; j++) test::write_float_matrix(rdram, m + 64 * j, test::translation_matrix(0, 0, 0));
        move_joint(c, joint1);
    }
    void move_joint(vaddr c, game::Vec3 p) {
        test::write_float_matrix(rdram, read_u32(c + cr::joints) + 64, test::translation_matrix(p.x, p.y, p.z));
    }

    struct StreamRow {
        float rate = 3.5f, gravity = 0.0f, size = 4.0f, growth = 0.0f;
        uint32_t capacity = 8;
        int8_t spread_fn = -1;
        uint8_t life = 50, delay = 0, loss = 1;
        int8_t hooks[7] = {-1, -1, -1, -1, -1, -1, -1};
        uint16_t flags = 0;
    };
    void stream_row(uint32_t n, const StreamRow& r) {
        const vaddr e = jd::table + je::row_size * n;
        for (uint32_t i = 0; i < je::row_size; i += 4) write_u32(e + i, 0);
        write_u16(e + je::lifetime, 100);
        write_f32(e + je::gravity, r.gravity);
        write_f32(e + je::rate, r.rate);
        write_u8(e + je::grey, 90);
        write_u32(e + je::capacity, 0x100 | r.capacity);
        write_u8(e + je::joint, 1);
        write_f32(e + je::offset_b[1], 10.0f);
        write_u8(e + je::spread_fn, static_cast<uint8_t>(r.spread_fn));
        write_u8(e + je::life_loss, r.loss);
        write_u8(e + je::life, r.life);
        write_u8(e + je::delay, r.delay);
        write_f32(e + je::growth, r.growth);
        write_f32(e + je::size, r.size);
        for (uint32_t i = 0; i < 7; i++) write_u8(e + je::hooks[i], static_cast<uint8_t>(r.hooks[i]));
        write_u16(e + je::flags, r.flags);
        write_u8(e + je::spark_below, 0);
        write_bytes(e + je::ramp, {3, 85, 0, 0});
    }

    struct TrailRow {
        float rate = 2.5f, gravity = 0.0f, size = 3.0f, growth = 0.0f, drag = 1.0f, follow = 1.0f;
        uint32_t capacity = 8;
        int16_t life = 40, delay = 0, loss = 1, phase_step = 4, phase_range = 0;
    };
    void trail_row(uint32_t n, const TrailRow& r) {
        const vaddr e = td::table + te::row_size * n;
        for (uint32_t i = 0; i < te::row_size; i += 4) write_u32(e + i, 0);
        write_f32(e + te::gravity, r.gravity);
        write_f32(e + te::rate, r.rate);
        write_u8(e + te::draw_byte, 6);
        write_u32(e + te::capacity, r.capacity);
        write_u8(e + te::joint, 1);
        write_f32(e + te::offset[1], 2.0f);
        write_u16(e + te::life, static_cast<uint16_t>(r.life));
        write_u16(e + te::delay, static_cast<uint16_t>(r.delay));
        write_u16(e + te::life_loss, static_cast<uint16_t>(r.loss));
        write_f32(e + te::size, r.size);
        write_f32(e + te::growth, r.growth);
        write_f32(e + te::drag, r.drag);
        write_f32(e + te::follow, r.follow);
        write_u16(e + te::phase_step, static_cast<uint16_t>(r.phase_step));
        write_u16(e + te::phase_range, static_cast<uint16_t>(r.phase_range));
        write_bytes(e + te::draw_bytes, {1, 2, 3, 4});
    }

    vaddr stream(uint32_t n = 1, vaddr c = character) {
        return U32(call(game::joint_stream_create, c, n, 255u, 0u));
    }
    vaddr trail(uint32_t n = 0, vaddr c = character, bool timed = false) {
        return U32(call(game::joint_trail_create, c, n, 300u, timed ? 1u : 0u, 255u, 0u));
    }
    vaddr tail(vaddr o) { return read_u32(o + lo::tail); }
    vaddr point(vaddr o, int i, uint32_t size = 36) { return read_u32(o + lo::parts) + size * U32(i); }
    int count(vaddr o) { return read_u8(o + lo::live); }
    int oldest(vaddr o) { return static_cast<int8_t>(read_u8(o + lo::first_part)); }
    int next(vaddr o) { return static_cast<int8_t>(read_u8(o + lo::end_part)); }
    game::Vec3 vec(vaddr at) { return game::read_vec3(rdram, at); }
    std::vector<vaddr> objects(uint32_t cls, uint32_t group = 0) {
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + game::listed_object::next)) {
            out.push_back(o);
        }
        return out;
    }
    std::vector<vaddr> trails_numbered(uint8_t n) {
        std::vector<vaddr> out;
        for (vaddr o : objects(lo::object_class)) {
            if (read_u32(o + lo::kind) == 4u && read_u8(tail(o) + jt::number) == n) out.push_back(o);
        }
        return out;
    }
    std::vector<vaddr> handlers_of_kind(uint8_t kind) {
        std::vector<vaddr> out;
        for (vaddr o : objects(so::object_class)) {
            if (read_u8(o + so::kind) == kind) out.push_back(o);
        }
        return out;
    }
    bool alive(vaddr o) { return read_u8(o + game::listed_object::class_no) == lo::object_class; }
    // Stream points with these lives (oldest first) at x = 10 * index.
    void fill_stream(vaddr s, std::initializer_list<int16_t> lives) {
        int i = 0;
        for (int16_t life : lives) {
            const vaddr p = point(s, i);
            game::write_vec3(rdram, p + jp::pos, {10.0f * i, 50.0f, 0.0f});
            game::write_vec3(rdram, p + jp::vel, {0.0f, 0.0f, 0.0f});
            write_f32(p + jp::size, 2.0f);
            write_u16(p + jp::life, static_cast<uint16_t>(life));
            write_u8(p + jp::delay, 0);
            write_u8(p + jp::sparked, 1);
            i++;
        }
        write_u8(s + lo::live, static_cast<uint8_t>(i));
        write_u8(s + lo::first_part, 0);
        write_u8(s + lo::end_part, static_cast<uint8_t>(i));
    }

    std::optional<test::RandomDraws> draws;
};

// ---- Streams ----

TEST_F(JointEffects, AStreamIsMadeFromItsRowAtTheJointPoints) {
    StreamRow r;
    r.hooks[3] = 0;  // the start hook plays the stream's sound
    stream_row(1, r);
    write_u32(jd::start_fns, 0x15198C60);
    neighbours.fake(sound_play, 77);
    const vaddr s = stream();
    ASSERT_NE(s, 0u);
    EXPECT_EQ(read_u8(s), lo::object_class);
    EXPECT_EQ(read_u32(s + lo::kind), 3u);
    EXPECT_EQ(read_u8(s + lo::part_count), 8u) << "the capacity word's low byte";
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + lo::timer)), 100);
    EXPECT_EQ((std::vector<uint8_t>{read_u8(s + lo::first), read_u8(s + lo::second), read_u8(s + lo::draw)}),
              (std::vector<uint8_t>{2, 2, 2}));
    const vaddr t = tail(s);
    EXPECT_EQ(read_u32(t + js::character), character);
    EXPECT_EQ(read_u8(t + js::character_id), 5u);
    EXPECT_EQ(read_u8(t + js::state), js::fade_oldest);
    EXPECT_EQ(read_u16(t + js::sound), 77u);
    ASSERT_EQ(neighbours.calls_to(sound_play).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(sound_play)[0].args[0], 426u);
    EXPECT_EQ(vec(s + lo::position).x, 100.0f);
    EXPECT_EQ(vec(t + js::last_a).y, 50.0f);
    EXPECT_EQ(vec(t + js::last_b).y, 60.0f) << "point B sits at its offset from the joint";
    EXPECT_EQ(read_f32(t + js::spread), 0.0f);
    EXPECT_EQ(read_f32(t + js::spread_target), 0.0f) << "set even without a spread function";
    EXPECT_EQ(read_u8(t + js::old_step), 85u);
}

TEST_F(JointEffects, StreamCreationRefusals) {
    EXPECT_EQ(stream(1, 0), 0u);
    EXPECT_EQ(stream(jd::table_rows), 0u) << "past the table";
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(stream(), 0u) << "no joint matrices";
    EXPECT_TRUE(objects(lo::object_class).empty());
}

TEST_F(JointEffects, EmissionAtOrBelowOneEmitsNothingAndKeepsItsCarry) {
    StreamRow r;
    r.rate = 1.0f;
    stream_row(1, r);
    const vaddr s = stream();
    write_f32(tail(s) + js::age_carry, 0.25f);
    EXPECT_EQ(call(game::joint_stream_emit, s), 1u);
    EXPECT_EQ(count(s), 0);
    EXPECT_EQ(read_f32(tail(s) + js::owed), 1.0f);
    EXPECT_EQ(read_f32(tail(s) + js::age_carry), 0.25f);
}

TEST_F(JointEffects, ThreePointsAreLaidAlongThePathWithTheirAges) {
    StreamRow r;
    r.spread_fn = 0;
    r.gravity = -1.0f;
    stream_row(1, r);
    write_u32(jd::spread_fns, 0x151979F8);
    write_f32(jd::const_a, 0.5f);
    const vaddr s = stream();
    move_joint(character, {135.0f, 50.0f, 0.0f});
    draws->script_u32({0, 5, 2});
    EXPECT_EQ(call(game::joint_stream_emit, s), 1u);
    ASSERT_EQ(count(s), 3);
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::owed), 0.5f);
    const float k = 1.0f / 3.5f, step = k;
    for (int i = 0; i < 3; i++) {
        const vaddr p = point(s, i);
        const float age = 1.0f - step * static_cast<float>(i);
        const float vy = 5.0f - age;  // (B - A) x 0.5, then gravity for its age
        EXPECT_FLOAT_EQ(read_f32(p + jp::pos), 100.0f + 35.0f * k * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(read_f32(p + jp::vel + 4), vy) << i;
        EXPECT_FLOAT_EQ(read_f32(p + jp::pos + 4), 50.0f + vy * age) << i;
        EXPECT_EQ(read_u8(p + jp::alpha), 255u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(p + jp::life)), 50);
    }
    EXPECT_EQ((std::vector<uint8_t>{read_u8(point(s, 0) + jp::phase), read_u8(point(s, 1) + jp::phase),
                                    read_u8(point(s, 2) + jp::phase)}),
              (std::vector<uint8_t>{0, 3, 11}));
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::age_carry), 1.0f - 3.0f * step);
    EXPECT_FLOAT_EQ(vec(tail(s) + js::last_a).x, 100.0f + 3.0f * 35.0f * k);
}

TEST_F(JointEffects, AFullStreamRingDropsItsOldest) {
    StreamRow r;
    r.capacity = 4;
    stream_row(1, r);
    const vaddr s = stream();
    call(game::joint_stream_emit, s);
    EXPECT_EQ(count(s), 3);
    call(game::joint_stream_emit, s);  // 0.5 + 3.5: three more
    EXPECT_EQ(count(s), 3) << "capacity 4 holds 3";
    EXPECT_EQ(next(s), 2);
    EXPECT_EQ(oldest(s), 3);
}

TEST_F(JointEffects, AStreamWhoseCharacterLostItsJointsStopsEmitting) {
    const vaddr s = stream();
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_stream_emit, s), 0u);
    EXPECT_EQ(count(s), 0);
}

TEST_F(JointEffects, AgeingEndsItsWalkAtTheFirstNegativeLife) {
    const vaddr s = stream();
    fill_stream(s, {8, 3, 0, 10});  // the newest is 10
    write_u8(tail(s) + js::state, 0);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 1u);
    EXPECT_EQ(count(s), 2);
    EXPECT_EQ(oldest(s), 2);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 2) + jp::life)), 0);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 3) + jp::life)), 9);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 1) + jp::life)), 3) << "the walk ended before it";
    EXPECT_EQ(read_f32(s + lo::light_position), 20.0f) << "the light follows the oldest point";
}

TEST_F(JointEffects, AgeingRampsTheOldestAlphasAndSparksOnce) {
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30, 30});
    write_u8(tail(s) + js::spark_below, 40);
    write_u8(point(s, 4) + jp::sparked, 0);
    write_u8(point(s, 1) + jp::delay, 3);
    call(game::joint_stream_particles_step, s);
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 5; i++) alphas.push_back(read_u8(point(s, i) + jp::alpha));
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 85, 170, 255, 255}));
    ASSERT_EQ(neighbours.calls_to(spark_spawn).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(spark_spawn)[0].args[1], 4u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(point(s, 1) + jp::delay)), 2) << "a delayed point ages by its delay";
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(s, 1) + jp::life)), 30);
}

TEST_F(JointEffects, AgeingEndsAStoppedStreamAndOneWhoseEmitterEnds) {
    StreamRow r;
    r.hooks[1] = 0;  // the emitter slot holds the stream emitter
    stream_row(1, r);
    write_u32(jd::emitter_fns, 0x15196B4C);
    const vaddr s = stream();
    fill_stream(s, {30, 30});
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 1u);
    write_u32(character + cr::joints, 0);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 0u) << "the emitter found no joints";
    write_u32(character + cr::joints, joints);
    fill_stream(s, {30});
    call(game::joint_stream_stop, s);
    EXPECT_EQ(call(game::joint_stream_particles_step, s), 0u);
    EXPECT_EQ(read_u8(s + lo::second), 0u);
    EXPECT_EQ(read_u8(tail(s) + js::state) & 5u, 5u);
}

TEST_F(JointEffects, BodiesOfOtherCharactersCutTheStream) {
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30});  // x 0, 10, 20, 30
    write_f32(jd::cut_margin, 0.0f);
    for (vaddr c : {character, other}) {
        game::write_vec3(rdram, c + cr::pos, {10.0f, 50.0f, 0.0f});
        write_u16(c + 0xE4, 4);
        write_u16(c + 0xE6, 20);
        write_u16(c + 0xE8, 0);
    }
    write_u8(other + 0x65, 1);
    call(game::joint_stream_cut, s);
    EXPECT_EQ(count(s), 4) << "the stream's own character and a held one do not cut";
    write_u8(other + 0x65, 0);
    EXPECT_EQ(call(game::joint_stream_cut, s), 1u);
    EXPECT_EQ(count(s), 3);
    EXPECT_EQ(oldest(s), 1);
}

TEST_F(JointEffects, TouchingThePlayerHitsOnceAndDropsTheOlderPoints) {
    const vaddr player = records;
    make_character(player, 1, 0x80500800, {0, 0, 0});
    game::write_vec3(rdram, player + cr::pos, {15.0f, 50.0f, 0.0f});
    write_u16(player + 0xE4, 12);
    write_u16(player + 0xE6, 20);
    write_u16(player + 0x7A, 0x1234);
    neighbours.fake(char_hit_from_object);
    neighbours.fake(func_1518D1C0);
    const vaddr s = stream();
    fill_stream(s, {30, 30, 30, 30});  // 0, 10, 20 are inside
    EXPECT_EQ(call(game::joint_stream_touch_player, s), 1u);
    ASSERT_EQ(neighbours.calls_to(char_hit_from_object).size(), 1u);
    const auto hit = neighbours.calls_to(char_hit_from_object)[0];
    EXPECT_EQ((std::vector<uint32_t>(hit.args, hit.args + 4)), (std::vector<uint32_t>{player, 0x00060006, 0x1234, 2}));
    ASSERT_EQ(neighbours.calls_to(func_1518D1C0).size(), 1u);
    EXPECT_EQ(neighbours.calls_to(func_1518D1C0)[0].args[1], 11u);
    EXPECT_EQ(neighbours.calls_to(func_1518D1C0)[0].stack[2], jd::touch_block);
    EXPECT_EQ(count(s), 2) << "the newest touching point stays";
    EXPECT_EQ(oldest(s), 2);
}

TEST_F(JointEffects, OwnerMessagesStopDestroyAndHandOver) {
    const vaddr data = 0x80600000;
    struct Case {
        const char* name;
        vaddr routine;
        uint32_t code;
        vaddr who;
        uint8_t id;
        bool stops, destroys;
    } cases[] = {
        {"stop on 8 by record", 0x15198054, 8, character, 0, true, false},
        {"stop on 8 by id", 0x15198054, 8, other, 5, true, false},
        {"stop ignores 38", 0x15198054, 38, character, 5, false, false},
        {"stop on 0", 0x15198054, 0, character, 0, true, false},
        {"destroy on 38", 0x1519986C, 38, character, 5, false, true},
        {"destroy ignores 8", 0x1519986C, 8, character, 5, false, false},
        {"another character", 0x15198054, 8, other, 9, false, false},
    };
    for (const Case& c : cases) {
        const vaddr s = stream();
        write_u32(data, c.who);
        write_u8(data + 4, c.id);
        game::call_address(rdram, &ctx, c.routine, s, data, c.code);
        EXPECT_EQ(read_u8(s + lo::second) == 0, c.stops) << c.name;
        EXPECT_EQ(!alive(s), c.destroys) << c.name;
    }
    const vaddr s = stream();
    write_u32(data, 0x800CC000);
    write_u32(data + 4, other);
    write_u8(data + 8, 1);
    write_u8(data + 9, 9);
    call(game::stream_owner_message_stop, s, data, 45u);
    EXPECT_EQ(read_u32(tail(s) + js::character), character) << "45 naming neither owner";
    write_u32(data, character);
    call(game::stream_owner_message_destroy, s, data, 45u);
    EXPECT_EQ(read_u32(tail(s) + js::character), other);
    EXPECT_EQ(read_u8(tail(s) + js::character_id), 9u);
}

TEST_F(JointEffects, MessageEightReachesTheCharactersStreams) {
    const vaddr mine = stream(), theirs = stream(1, other);
    call(game::msg_send_type2_code8, 0u);
    EXPECT_NE(read_u8(mine + lo::second), 0u) << "a null character sends nothing";
    call(game::msg_send_type2_code8, character);
    EXPECT_EQ(read_u8(mine + lo::second), 0u);
    EXPECT_NE(read_u8(theirs + lo::second), 0u);
}

TEST_F(JointEffects, TheSoundFollowsTheOldestPointOnlyWithPointsAndASound) {
    neighbours.fake(sound_update_position);
    neighbours.fake(0x100111C8);
    const vaddr s = stream();
    write_u16(tail(s) + js::sound, 12);
    call(game::joint_stream_sound_follow, s);
    call(game::joint_stream_sound_stop, s);
    EXPECT_EQ(neighbours.count(sound_update_position) + neighbours.count(0x100111C8), 0u) << "no points";
    fill_stream(s, {30, 30});
    write_f32(point(s, 0) + 4, 50.7f);
    call(game::joint_stream_sound_follow, s);
    ASSERT_EQ(neighbours.calls_to(sound_update_position).size(), 1u);
    const auto c = neighbours.calls_to(sound_update_position)[0];
    EXPECT_EQ(c.args[0], 12u);
    EXPECT_EQ((std::vector<uint32_t>(c.stack + 1, c.stack + 6)), (std::vector<uint32_t>{0, 50, 0, 500, 5000}));
    call(game::joint_stream_sound_stop, s);
    EXPECT_EQ(neighbours.count(0x100111C8), 1u);
}

TEST_F(JointEffects, TheEmitterFlingsChunksAndParticlesByTheirRates) {
    constexpr vaddr chunk_create = 0x15147DA0, template56 = 0x15167D84;
    neighbours.fake(chunk_create, 0);
    neighbours.fake(template56, 0);
    std::vector<uint32_t> options;
    neighbours.fake(chunk_create, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr o = game::arg_word(rd, cx, 11);
        for (uint32_t i = 0; i < 0x20; i += 4) options.push_back(game::read_u32(rd, o + i));
        cx->r2 = 0;
    });
    const vaddr s = stream();
    write_f32(tail(s) + js::chunk_rate, 0.6f);
    write_f32(tail(s) + js::particle_rate, 1.5f);
    call(game::joint_stream_emit, s);  // three points
    EXPECT_EQ(neighbours.count(chunk_create), 1u) << "0.6, 1.2 makes one, 0.8";
    EXPECT_EQ(neighbours.count(template56), 4u) << "1.5 makes one, 2.0 one (1.0 stays), 2.5 two";
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::chunk_owed), 0.8f);
    EXPECT_FLOAT_EQ(read_f32(tail(s) + js::particle_owed), 0.5f);
    ASSERT_EQ(options.size(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(options.begin(), options.begin() + 7),
              (std::vector<uint32_t>{0, 1, 0x00160600, 3, 16, 128, 32}));
    EXPECT_EQ(options[7] >> 16, 0x0009u) << "bytes 0 and 9";
    const auto p = neighbours.calls_to(template56)[0];
    EXPECT_EQ(p.args[3], 0xFFFFFFFFu);
    EXPECT_EQ(p.stack[0], 255u);
}

TEST_F(JointEffects, ConvertingObjectsNeedsAPlayerOwnerThatKeepsTheStream) {
    const vaddr s = stream();
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 0u) << "no player state";
    const vaddr state = 0x80640000;
    write_u32(character + 0x31C, state);
    write_u8(state + 0x58, 0);
    write_u16(character + 0x2F8, 0x0103);
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 0u);
    EXPECT_EQ(read_u16(character + 0x2F8), 0x0003u);
    write_u8(state + 0x58, 1);
    write_bytes(jd::convert_classes, {60, 61, 62});
    EXPECT_EQ(call(game::joint_stream_convert_objects, s), 1u);
}

// ---- Drawing and sparks ----

class JointStreamDrawing : public JointEffects {
protected:
    void SetUp() override {
        JointEffects::SetUp();
        write_u32(camera_records, cameras);
        game::write_vec3(rdram, cameras + 0x2F8, {0.0f, 1000.0f, 0.0f});
        write_u8(0x800BE9C0, 0);  // frame parity
    }
    // Points along x at y 50 with these phases (oldest first), life 256.
    void phased(vaddr s, const std::vector<uint8_t>& phases) {
        for (size_t i = 0; i < phases.size(); i++) {
            const vaddr p = point(s, static_cast<int>(i));
            game::write_vec3(rdram, p + jp::pos, {10.0f * static_cast<float>(i), 50.0f, 0.0f});
            write_f32(p + jp::size, 2.0f);
            write_u16(p + jp::life, 256);
            write_u8(p + jp::alpha, 200);
            write_u8(p + jp::phase, phases[i]);
        }
        write_u8(s + lo::live, static_cast<uint8_t>(phases.size()));
        write_u8(s + lo::first_part, 0);
        write_u8(s + lo::end_part, static_cast<uint8_t>(phases.size()));
    }
    // The vertex loads of the band (the render state commands come first).
    std::vector<vaddr> loads(vaddr from, vaddr to) {
        std::vector<vaddr> out;
        for (vaddr c = from; c < to; c += 8) {
            if (read_u32(c) == 0x01004008u) out.push_back(read_u32(c + 4));
        }
        return out;
    }
    vaddr draw(vaddr s) { return U32(call(game::joint_stream_draw, s, list, 0u)); }
    int16_t s_at(vaddr v) { return static_cast<int16_t>(read_u16(v + 8)); }

    static constexpr vaddr camera_records = 0x800DBFF0, cameras = 0x80610000, list = 0x80620000;
};

TEST_F(JointStreamDrawing, TwoPointsMakeOneQuadOrTwoFromTheLiveHead) {
    const vaddr s = stream();
    phased(s, {0, 4});
    const vaddr end = draw(s);
    const auto one = loads(list, end);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(read_u32(end - 16), 0x05000204u);
    EXPECT_EQ(read_u32(end - 8), 0x05020604u);
    EXPECT_EQ(s_at(one[0]), (4 + 256) * 64);
    EXPECT_EQ(read_u8(one[0] + 15), (200 * 256) >> 8);
    EXPECT_EQ(read_u16(one[0] + 10), 0x47C0u);
    EXPECT_EQ(read_u16(one[0] + 16 + 10), 0x4000u);
    write_u16(s + lo::flags, js::live_head);
    EXPECT_EQ(loads(list, draw(s)).size(), 2u) << "head to newest, then newest to oldest";
    phased(s, {0});
    EXPECT_EQ(draw(s), list) << "one point draws nothing";
}

TEST_F(JointStreamDrawing, APhaseWrapAddsTwoVerticesWithSLowered) {
    const vaddr s = stream();
    phased(s, {250, 5, 10});  // the oldest wrapped
    const auto v = loads(list, draw(s));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], v[0] + 2 * 16);
    EXPECT_EQ(s_at(v[1] + 2 * 16), (250 + 256) * 64 - 0x4000) << "this quad ends a turn lower";
    EXPECT_EQ(s_at(v[1] + 3 * 16), (250 + 256) * 64 - 0x4000);
    EXPECT_EQ(s_at(v[1] + 4 * 16), (250 + 256) * 64) << "the copy starts the next turn";
    EXPECT_EQ(read_u16(v[1] + 4 * 16), read_u16(v[1] + 2 * 16)) << "the copies share the position";
}

TEST_F(JointStreamDrawing, ARingOf200PointsStaysInItsBlock) {
    StreamRow r;
    r.capacity = 201;
    stream_row(1, r);
    const vaddr s = stream();
    std::vector<uint8_t> phases;
    for (int i = 0; i < 200; i++) phases.push_back(i % 2 ? 0 : 200);  // a wrap every other point
    phased(s, phases);
    const vaddr end = draw(s);
    const auto v = loads(list, end);
    EXPECT_EQ(v.size(), 199u);
    const uint32_t size = (201 * 2 + 10) * 16;
    const vaddr half = read_u32(s + lo::scratch_slots) + size;  // parity 0 draws into the second half
    for (vaddr at : v) {
        EXPECT_GE(at, half);
        EXPECT_LE(at + 4 * 16, half + size);
    }
}

TEST_F(JointStreamDrawing, CoincidentPointsGiveAZeroSide) {
    const vaddr s = stream();
    phased(s, {0, 0});
    game::write_vec3(rdram, point(s, 1) + jp::pos, {0.0f, 50.0f, 0.0f});
    const auto v = loads(list, draw(s));
    ASSERT_EQ(v.size(), 1u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(v[0] + 16 * i + 2)), 50);
}

TEST_F(JointStreamDrawing, TrailBandsFadeTheirEndsAndWrapTheirColumns) {
    const vaddr tr = trail();
    auto lay = [&](const std::vector<uint8_t>& columns) {
        for (size_t i = 0; i < columns.size(); i++) {
            const vaddr p = point(tr, static_cast<int>(i));
            game::write_vec3(rdram, p + tp::pos, {10.0f * static_cast<float>(i), 50.0f, 0.0f});
            write_f32(p + tp::size, 2.0f);
            write_u16(p + tp::life, 256);
            write_u8(p + tp::alpha, 255);
            write_u8(p + tp::phase, columns[i]);
        }
        write_u8(tr + lo::live, static_cast<uint8_t>(columns.size()));
        write_u8(tr + lo::first_part, 0);
        write_u8(tr + lo::end_part, static_cast<uint8_t>(columns.size()));
    };
    write_u32(0x80090B60 + 12 * 31, 0x80650000);  // the trail sprite's frame table
    write_f32(0x800DD1E8, 1.0f);  // view 0 looks along its yaw 0
    write_f32(0x800DD1D8, 0.0f);
    write_u8(tail(tr) + jt::state, 0);
    lay({0, 4});
    write_u16(tr + lo::flags, 0);
    EXPECT_EQ(loads(list, U32(call(game::func_1519D9F4, tr, list, 0u))).size(), 1u);
    write_u16(tr + lo::flags, jt::live_head);
    EXPECT_EQ(loads(list, U32(call(game::func_1519D9F4, tr, list, 0u))).size(), 2u);
    write_u16(tr + lo::flags, 0);
    lay({250, 4});
    const auto v = loads(list, U32(call(game::func_1519D9F4, tr, list, 0u)));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(s_at(v[0]), 4 * 64);
    EXPECT_EQ(s_at(v[0] + 2 * 16), 250 * 64 - 0x4000) << "the older end of the wrapped quad";
    EXPECT_EQ(s_at(v[0] + 4 * 16), 250 * 64) << "the copy";
    EXPECT_EQ(static_cast<int16_t>(read_u16(v[0])), 12) << "the newest point outer: x + cos x width";
    // A fade length of 0 ramps the whole ring in from a transparent oldest point.
    lay({0, 4, 8, 12});
    write_u8(tail(tr) + jt::state, jt::soft_start);
    write_bytes(tail(tr) + jt::draw_bytes[0], {0, 60, 0, 0});
    call(game::func_1519D9F4, tr, list, 0u);
    std::vector<uint32_t> scales;
    for (int i = 0; i < 4; i++) scales.push_back(read_u8(point(tr, i) + tp::alpha));
    EXPECT_EQ(scales, (std::vector<uint32_t>{0, 60, 120, 180}));
}

TEST_F(JointStreamDrawing, SparkRateTwoAndAHalfGivesTwoTwoAndThree) {
    const vaddr s = stream();
    phased(s, {0, 0, 0});
    write_f32(tail(s) + js::spark_rate, 2.5f);
    neighbours.fake(0x1513D524, 0);
    std::vector<size_t> made;
    for (int call_no = 0; call_no < 3; call_no++) {
        call(game::joint_stream_spark_spawn, s, 0u);  // the real spawner; the ageing tests fake its address
        made.push_back(neighbours.count(0x1513D524));
    }
    EXPECT_EQ(made, (std::vector<size_t>{2, 4, 7}));
    EXPECT_EQ(read_u8(point(s, 0) + jp::sparked), 1u);
    const auto c = neighbours.calls_to(0x1513D524)[0];
    EXPECT_EQ((std::vector<uint32_t>{c.args[1], c.args[2], c.args[3], c.stack[0], c.stack[2]}),
              (std::vector<uint32_t>{10, 11, 0xFFFFFFFF, 9, 92}));
    neighbours.clear_calls();
    call(game::joint_stream_spark_spawn, s, 2u);
    EXPECT_EQ(neighbours.count(0x1513D524), 0u) << "the newest point has no younger neighbour";
}

TEST_F(JointStreamDrawing, SparksFadeMoveAndMakeTheirVertices) {
    const vaddr k = 0x80630000;
    namespace sk = game::stream_spark;
    for (uint32_t i = 0; i < 0x170; i += 4) write_u32(k + i, 0);
    write_f32(k + sk::half_width, 4.0f);
    write_u16(k + sk::fade_below, 8);
    write_u16(k + sk::fade_step, 32);
    for (auto [life, alpha] : {std::pair{7, 224}, std::pair{0, 0}}) {
        write_u8(k + sk::alpha, 99);
        write_u16(k + sk::life, static_cast<uint16_t>(life));
        call(game::spark_damp_fade, k);
        EXPECT_EQ(read_u8(k + sk::alpha), static_cast<uint32_t>(alpha)) << life;
    }
    write_f32(k + sk::drag_a, 1.0f);
    write_f32(k + sk::drag_b, 1.0f);
    game::write_vec3(rdram, k + sk::vel_a, {1.0f, 2.0f, 3.0f});
    call(game::stream_spark_move, k);
    call(game::stream_spark_move, k);
    EXPECT_EQ(read_f32(k + sk::end_a + 8), 6.0f) << "a straight line at constant speed";
    for (uint32_t i = 0; i < 64; i += 4) write_u32(k + sk::vertex_template + i, 0x11111111u * (i / 4 + 1));
    write_f32(k + sk::fraction, 0.0f);
    const vaddr v = U32(call(game::stream_spark_vertices, k, 0u));
    ASSERT_NE(v, 0u);
    const vaddr both = read_u32(k + sk::scratch_slots);
    EXPECT_EQ(read_u32(both + 12), 0x44444444u) << "the first half from the template";
    EXPECT_EQ(read_u32(both + 64 + 8), 0x33333333u) << "the second half from the template";
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int16_t>(read_u16(v + 16 * i + 4)), 6) << i;
    EXPECT_EQ(read_u32(v + 12), 0x44444444u) << "colours stay as the template has them";
}

// ---- Trails ----

TEST_F(JointEffects, ATrailIsMadeAtItsJointPoint) {
    const vaddr tr = trail(0, character, true);
    ASSERT_NE(tr, 0u);
    EXPECT_EQ(read_u32(tr + lo::kind), 4u);
    EXPECT_EQ(read_u16(tr + lo::flags), jt::timed | jt::live_head | jt::placed);
    EXPECT_EQ(vec(tr + lo::position).y, 52.0f);
    const vaddr t = tail(tr);
    EXPECT_EQ(vec(t + jt::last).y, 52.0f);
    EXPECT_EQ(read_u8(t + jt::state), jt::soft_start);
    EXPECT_EQ(read_u8(t + jt::number), 0u);
    EXPECT_EQ(read_u8(t + jt::draw_bytes[3]), 4u);
    EXPECT_EQ(trail(td::table_rows), 0u) << "past the table";
    EXPECT_EQ(trail(0, 0), 0u);
}

TEST_F(JointEffects, TwoAndAHalfGiveTwoPointsAndTheFirstFrameInheritsNoSpeed) {
    write_u32(character + cr::joints, 0);
    const vaddr tr = trail();
    EXPECT_EQ(read_u16(tr + lo::flags), jt::live_head) << "no joints: the head waits";
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    EXPECT_EQ(count(tr), 0);
    write_u32(character + cr::joints, joints);
    EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
    EXPECT_EQ(read_u16(tr + lo::flags) & jt::placed, jt::placed);
    EXPECT_EQ(count(tr), 2);
    EXPECT_FLOAT_EQ(read_f32(tail(tr) + jt::owed), 0.5f);
    EXPECT_EQ(read_f32(point(tr, 0) + tp::vel), 0.0f);
    move_joint(character, {106.0f, 50.0f, 0.0f});
    call(game::joint_trail_emit, tr);
    EXPECT_EQ(count(tr), 4) << "0.5 + 2.5 gives two more";
    EXPECT_FLOAT_EQ(read_f32(point(tr, 3) + tp::vel), 6.0f) << "the head's speed";
    EXPECT_EQ(read_f32(point(tr, 3) + tp::vel + 4), 0.0f);
}

TEST_F(JointEffects, ATrailRingHoldsOneLessThanItsCapacity) {
    TrailRow r;
    r.capacity = 4;
    r.rate = 10.0f;
    trail_row(0, r);
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);
    EXPECT_EQ(count(tr), 3);
}

TEST_F(JointEffects, TrailPointsRideWithTheCharacterAndAge) {
    const vaddr tr = trail();
    call(game::joint_trail_emit, tr);
    const float x0 = read_f32(point(tr, 0) + tp::pos);
    write_f32(character + cr::pos[0], 5.0f);
    call(game::joint_trail_emit, tr);
    EXPECT_FLOAT_EQ(read_f32(point(tr, 0) + tp::pos), x0 + 5.0f);
    write_u16(point(tr, 1) + tp::life, 0);
    EXPECT_EQ(call(game::joint_trail_age, tr), 1u);
    EXPECT_EQ(oldest(tr), 1);
    EXPECT_EQ(static_cast<int16_t>(read_u16(point(tr, 1) + tp::life)), 0);
    EXPECT_EQ(read_u8(tail(tr) + jt::state) & jt::soft_start, 0u);
}

TEST_F(JointEffects, LostJointsStopTheTrailAndLeaveAReattacher) {
    for (bool registered : {false, true}) {
        const vaddr tr = trail(2);
        call(game::joint_trail_emit, tr);
        if (registered) game::call_address(rdram, &ctx, char_attachment_add, tr, character, 5u);
        write_u32(character + cr::joints, 0);
        EXPECT_EQ(call(game::joint_trail_emit, tr), 1u);
        EXPECT_EQ(read_u8(tr + lo::second), 0u);
        EXPECT_EQ(read_u8(tail(tr) + jt::state) & 5u, 5u);
        const auto waiting = handlers_of_kind(td::reattach_kind);
        ASSERT_EQ(waiting.size(), 1u);
        const vaddr w = waiting[0];
        EXPECT_EQ(read_u32(w + tw::character), character);
        EXPECT_EQ(read_u32(w + tw::word), 2u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), 300);
        const bool has_node = game::call_address(rdram, &ctx, attachment_list_find, read_u32(character + cr::effect_list), w, 0u) != 0;
        EXPECT_EQ(has_node, registered);
        // The re-attacher waits for the joints, then makes trail 2 again.
        call(game::streak_starter_update, w);
        EXPECT_EQ(trails_numbered(2).size(), 1u);
        write_u32(character + cr::joints, joints);
        call(game::streak_starter_update, w);
        EXPECT_EQ(trails_numbered(2).size(), 2u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), -1) << "it ends itself";
        for (vaddr o : objects(lo::object_class)) game::call_address(rdram, &ctx, object_destroy, o);
        for (vaddr o : objects(so::object_class)) game::call_address(rdram, &ctx, object_destroy, o);
    }
}

TEST_F(JointEffects, MessageSixStopsTrailsOfThatNumberOfEveryCharacter) {
    const vaddr a = trail(3), b = trail(3, other), c = trail(4);
    call(game::streak_stop_kind, 3u);
    EXPECT_EQ(read_u8(a + lo::second), 0u);
    EXPECT_EQ(read_u8(b + lo::second), 0u);
    EXPECT_NE(read_u8(c + lo::second), 0u);
    const vaddr data = 0x80600000;
    write_u32(data, 0x800CC000);
    write_u32(data + 4, 0x800CC100);
    call(game::joint_trail_message, c, data, 45u);
    EXPECT_EQ(read_u32(tail(c) + jt::character), character) << "45 naming neither owner";
    write_u32(data, other);
    write_u8(data + 4, 0);
    call(game::joint_trail_message, c, data, 7u);
    EXPECT_NE(read_u8(c + lo::second), 0u);
    write_u8(data + 4, 5);
    call(game::joint_trail_message, c, data, 7u);
    EXPECT_EQ(read_u8(c + lo::second), 0u) << "7 by id byte";
}

// ---- The pair ----

TEST_F(JointEffects, LeavingTheHeldAnimationStartsThePairOnlyPast200) {
    for (int32_t reached : {200, 201}) {
        call(game::trail_pair_delay_start, character);
        const vaddr w = read_u32(td::trail_pair_delay);
        ASSERT_NE(w, 0u);
        call(game::trail_pair_delay_start, character);
        EXPECT_EQ(read_u32(td::trail_pair_delay), w) << "one watcher";
        EXPECT_EQ(handlers_of_kind(td::delay_kind).size(), 1u);
        write_u16(character + cr::anim_id, td::held_animation);
        write_u32(frame_ticks, static_cast<uint32_t>(reached - 1));
        call(game::streak_watcher_update, w);
        EXPECT_EQ(read_u32(td::trail_pair_delay), w) << "counting while held";
        write_u16(character + cr::anim_id, 3);
        write_u32(frame_ticks, 1);
        call(game::streak_watcher_update, w);
        EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(w + so::timer)), -1);
        const bool started = reached > 200;
        EXPECT_EQ(trails_numbered(3).size(), started ? 1u : 0u) << reached;
        EXPECT_EQ(trails_numbered(4).size(), started ? 1u : 0u) << reached;
        EXPECT_EQ(handlers_of_kind(td::end_kind).size(), started ? 1u : 0u) << reached;
        game::call_address(rdram, &ctx, object_destroy, w);
    }
}

TEST_F(JointEffects, CancellingStopsEveryPairAndMessageZeroEndsTheEndTimers) {
    call(game::trail_pair_start, character, 300u, 255u, 0u);
    call(game::trail_pair_start, other, 300u, 255u, 0u);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 1u) << "a start cancels the running pair";
    const auto threes = trails_numbered(3);
    ASSERT_EQ(threes.size(), 2u);
    int stopped = 0;
    for (vaddr o : threes) stopped += read_u8(o + lo::second) == 0;
    EXPECT_EQ(stopped, 1);
    const vaddr data = 0x80600000;
    write_u32(data, 0x800CC000);
    write_u8(data + 4, 0xEE);
    game::call_address(rdram, &ctx, 0x15147D64, data, 0u);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 0u) << "any message 0";
    call(game::trail_pair_start, character, 300u, 255u, 0u);
    call(game::trail_pair_cancel);
    EXPECT_EQ(handlers_of_kind(td::end_kind).size(), 0u);
    for (vaddr o : trails_numbered(4)) EXPECT_EQ(read_u8(o + lo::second), 0u);
}

TEST_F(JointEffects, AWatchedCharacterGoingAwayEndsTheWatchers) {
    call(game::trail_pair_delay_start, character);
    const vaddr w = read_u32(td::trail_pair_delay);
    const vaddr data = 0x80600000;
    write_u32(data, other);
    write_u8(data + 4, 5);
    call(game::streak_watcher_message, w, data, 0u);
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u) << "matched by id byte";
    write_u32(0x80600100, character);
    write_u8(0x80600104, 5);
    const vaddr bound = U32(game::call_address(rdram, &ctx, 0x151491F4, 10u, 0xFFFFFFFFu, 0u, 0u, 7u, 12u, 255u, 0u));
    write_u32(bound + tw::character, character);
    write_u8(bound + tw::character_id, 5);
    call(game::func_1519CD64, bound);
    EXPECT_NE(static_cast<int16_t>(read_u16(bound + so::timer)), -1);
    write_u8(character + 0x04, 255);
    call(game::func_1519CD64, bound);
    EXPECT_EQ(static_cast<int16_t>(read_u16(bound + so::timer)), -1) << "type 255 is gone";
}

TEST_F(JointEffects, TheWatchersDestroyClearsThePairDelayWhateverItNames) {
    const vaddr w = U32(game::call_address(rdram, &ctx, 0x151491F4, 10u, 0xFFFFFFFFu, 0u, 0u, 4u, 12u, 255u, 0u));
    write_u32(td::trail_pair_delay, 0x80123450);
    call(game::sequence_watch_destroy, w);
    EXPECT_EQ(read_u32(td::trail_pair_delay), 0u);
}

TEST_F(JointEffects, AnEndingEffectBurstsLitPiecesAtItsPosition) {
    constexpr vaddr lit_piece_burst = 0x15152B38;
    std::vector<float> where;
    std::vector<uint32_t> counts;
    neighbours.fake(lit_piece_burst, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr d = U32(cx->r4);
        for (uint32_t i = 0; i < 3; i++) where.push_back(game::read_f32(rd, d + 8 + 4 * i));
        counts = {game::read_u32(rd, d), game::read_u32(rd, d + 4), game::read_u32(rd, d + 0x5C)};
        where.push_back(game::read_f32(rd, d + 0x14));
    });
    const vaddr e = 0x80660000;
    for (uint32_t i = 0; i < 0x80; i += 4) write_u32(e + i, 0);
    write_u8(e + 0x0C, 7);
    game::write_vec3(rdram, e + 0x40, {1.0f, 2.0f, 3.0f});
    game::write_vec3(rdram, e + 0x4C, {10.0f, 20.0f, 30.0f});
    write_f32(e + 0x38, 4.0f);
    write_f32(e + 0x3C, 8.0f);
    write_f32(0x800A8D3C, 0.5f);
    for (bool offset : {false, true}) {
        where.clear();
        write_u32(e + 0x68, offset ? 0x1000u : 0x0FFFu);
        call(game::effect_end_piece_burst, e);
        const float k = offset ? 1.0f : 0.0f;
        EXPECT_EQ(where, (std::vector<float>{1.0f + 10 * k, 2.0f + 20 * k, 3.0f + 30 * k, 3.0f})) << offset;
    }
    EXPECT_EQ(counts, (std::vector<uint32_t>{10, 15, 0x00200005}));
    EXPECT_EQ(neighbours.calls_to(lit_piece_burst)[0].args[1], 7u);
}

// ---- Chain upkeep ----

class JointChainUpkeep : public JointEffects {
protected:
    vaddr chain(vaddr c = character) {
        const vaddr desc = 0x80670000;
        for (uint32_t i = 0; i < 28; i += 4) write_u32(desc + i, 0);
        write_u16(desc + 0x0C, 300);
        write_u16(desc + 0x0E, 0x1A);
        write_u32(desc + 0x10, 14);
        write_u8(desc + 0x15, 8);
        const vaddr o = U32(game::call_address(rdram, &ctx, 0x15147A80, desc, 344u, 40u, 12u, 12u, 12u, 0u, 0u, 0u, 255u, 0u));
        const vaddr t = tail(o);
        for (uint32_t i = 0; i < 344; i += 4) write_u32(t + i, 0);
        write_u32(t, c);
        write_u8(t + 4, read_u8(c + cr::id));
        for (uint32_t off : {0x34u, 0x35u, 0x36u, 0x37u, 0x38u, 0x39u, 0x48u}) write_u8(t + off, 0xFF);
        return o;
    }
    void two_points(vaddr o) {
        for (int i = 0; i < 2; i++) {
            const vaddr p = point(o, i, 40);
            game::write_vec3(rdram, p, {10.0f * static_cast<float>(i), 0.0f, 0.0f});
            game::write_vec3(rdram, p + 12, {1.0f, 4.0f, 0.0f});
            write_f32(p + 0x18, 2.0f);
        }
        write_u8(o + lo::live, 2);
        write_u8(o + lo::first_part, 0);
        write_u8(o + lo::end_part, 2);
    }
};

TEST_F(JointChainUpkeep, PointsFlyOnExactParabolasAndTheFlagsClear) {
    const vaddr o = chain();
    two_points(o);
    write_f32(tail(o) + 0x20, -2.0f);
    write_f32(tail(o) + 0x30, 0.5f);
    write_u8(tail(o) + 0x150, 0x11 | 0x04);
    write_f32(frame_time, 2.0f);
    EXPECT_EQ(call(game::joint_chain_update, o), 1u);
    const vaddr p = point(o, 0, 40);
    EXPECT_EQ(read_f32(p), 2.0f);
    EXPECT_EQ(read_f32(p + 4), 4.0f * 2.0f + 0.5f * -2.0f * 4.0f) << "u.y t + g t^2 / 2";
    EXPECT_EQ(read_f32(p + 16), 0.0f) << "v.y + g t";
    EXPECT_EQ(read_f32(p + 0x18), 3.0f);
    EXPECT_EQ(read_u8(tail(o) + 0x150), 0x04u);
    EXPECT_EQ(read_f32(o + lo::light_position), 2.0f);
}

TEST_F(JointChainUpkeep, AShortChainOrARefusingKeepAliveEndsIt) {
    const vaddr o = chain();
    two_points(o);
    write_u8(o + lo::live, 1);
    write_u8(o + lo::first_part, 1);
    EXPECT_EQ(call(game::joint_chain_update, o), 0u) << "flag 0x8 with one point";
    two_points(o);
    constexpr vaddr refuse = 0x15FFFF00;
    neighbours.fake(refuse, 0);
    write_u32(game::joint_chain_data::keep_alive_fns, refuse);
    write_u8(tail(o) + 0x48, 0);
    EXPECT_EQ(call(game::joint_chain_update, o), 0u);
    EXPECT_EQ(read_f32(point(o, 0, 40)), 0.0f) << "nothing moved";
}

TEST_F(JointChainUpkeep, TheLinkedLightFollowsTheOldestPoint) {
    const vaddr o = chain();
    two_points(o);
    const vaddr controller = 0x80680000, light = 0x80680100;
    write_u32(controller + 0x14, light);
    write_u32(tail(o) + 0x148, controller);
    game::write_vec3(rdram, point(o, 0, 40), {-7.9f, 3.2f, 100.5f});
    write_f32(frame_time, 0.0f);
    call(game::joint_chain_update, o);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x0E)), -7);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x10)), 3);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light + 0x12)), 100);
}

TEST_F(JointChainUpkeep, AttacksAreSpacedAlongTheChainOnePerSegment) {
    constexpr vaddr area_attack_at = 0x1505D1C4;
    neighbours.fake(area_attack_at);
    const vaddr o = chain();
    two_points(o);  // oldest at x 0, newest at x 10
    game::write_vec3(rdram, o + lo::position, {20.0f, 0.0f, 0.0f});
    write_f32(point(o, 1, 40) + 0x1C, 10.0f);
    write_f32(point(o, 0, 40) + 0x1C, 10.0f);
    write_f32(tail(o) + 0x14C, 20.0f);
    write_u16(character + 0x76, 0x4000);
    call(game::joint_chain_attack_a, o);
    const auto hits = neighbours.calls_to(area_attack_at);
    ASSERT_EQ(hits.size(), 2u) << "two equal segments at 0.25";
    EXPECT_EQ(hits[0].f12, 20.0f) << "the first at the head";
    EXPECT_EQ(hits[1].f12, 15.0f) << "a quarter of the length on, along the second segment";
    EXPECT_EQ((std::vector<uint32_t>{hits[0].args[3], hits[0].stack[0], hits[0].stack[1]}),
              (std::vector<uint32_t>{28, 2, 0x4000}));
    neighbours.clear_calls();
    write_f32(point(o, 1, 40) + 0x1C, 0.0f);  // the newest point sits at the head's distance 0
    write_f32(tail(o) + 0x14C, 10.0f);
    call(game::joint_chain_attack_along, o, game::float_bits(0.5f), 29u);
    const auto flat = neighbours.calls_to(area_attack_at);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].f12, 10.0f) << "an attack in a zero-length segment is made at the point";
    EXPECT_EQ(flat[1].f12, 5.0f);
}

TEST_F(JointChainUpkeep, HooksHoldTheAnimationFlagTheOwnerAndCarryTheSound) {
    const vaddr o = chain();
    const vaddr t = tail(o);
    write_u32(t + 0x158, 0xFFFF);
    write_u32(t + 0x15C, 0xFFFF);
    write_u16(character + cr::anim_id, 0xFFFF);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 1u);
    write_u16(character + cr::anim_id, 3);
    EXPECT_EQ(call(game::joint_chain_anim_hold, o), 0u);
    const vaddr registered = 0x80690000;
    write_u8(registered + 0x14, 7);
    write_bytes(0x800A8A9C, {1, 2, 3, 4, 6, 8});
    write_u32(0x800E0900 + 4 * 4, registered);
    call(game::joint_chain_owner_flag_set, o);
    EXPECT_EQ(read_u8(registered + 0x14), 7u) << "id 5 is in no slot";
    write_u8(character + cr::id, 6);
    call(game::joint_chain_owner_flag_set, o);
    EXPECT_EQ(read_u8(registered + 0x14), 1u);
    call(game::joint_chain_owner_flag_clear, o);
    EXPECT_EQ(read_u8(registered + 0x14), 0u);
    neighbours.fake(sound_update_position);
    write_u16(t + 0x130, 9);
    call(game::joint_chain_sound_follow, o);
    EXPECT_EQ(neighbours.count(sound_update_position), 0u) << "no points";
    two_points(o);
    call(game::joint_chain_sound_follow, o);
    EXPECT_EQ(neighbours.count(sound_update_position), 1u);
    const vaddr controller = 0x80680000;
    write_u32(controller + 0x38, o);
    write_u32(t + 0x148, controller);
    call(game::joint_chain_light_detach, controller);
    EXPECT_EQ(read_u32(t + 0x148), 0u);
}

// ---- The landed callers ----

class JointEffectsWiring : public JointEffects {};

TEST_F(JointEffectsWiring, TheCueMakesStreamSixOnTheCurrentCharacter) {
    stream_row(6, {});
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, 0x1506FCC8, character, 0u, 0u, 0u);
    const auto made = objects(lo::object_class);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_u32(made[0] + lo::kind), 3u);
    EXPECT_EQ(read_u32(tail(made[0]) + js::character), character);
    EXPECT_EQ(read_u8(made[0] + game::listed_object::tag), 255u);
}

TEST_F(JointEffectsWiring, SceneCommand54MakesTrailZero) {
    const vaddr record = 0x80600000;
    write_u8(record, 5);
    write_u16(record + 2, 54);
    write_u32(record + 4, 0);
    game::call_address(rdram, &ctx, 0x1502460C, record, 0u, 0u, 0u, 2u, character, 0u, 0u, 7u, 0u);
    const auto made = trails_numbered(0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(read_u8(made[0] + game::listed_object::tag), 7u) << "the scene's tag";
    EXPECT_EQ(static_cast<int16_t>(read_u16(made[0] + lo::timer)), 300);
}

TEST_F(JointEffectsWiring, TheCueEndsTheCurrentCharactersChains) {
    write_u32(game::lit_object_data::kind_message + 4 * 14, 0x1519986C);
    write_u32(game::lit_object_data::kind_destroy + 4 * 14, 0x15199928);
    const vaddr desc = 0x80670000;
    auto make = [&](vaddr c) {
        for (uint32_t i = 0; i < 28; i += 4) write_u32(desc + i, 0);
        write_u32(desc + 0x10, 14);
        write_u8(desc + 0x15, 8);
        const vaddr o = U32(game::call_address(rdram, &ctx, 0x15147A80, desc, 344u, 40u, 12u, 12u, 12u, 0u, 0u, 0u, 255u, 0u));
        for (uint32_t i = 0; i < 344; i += 4) write_u32(tail(o) + i, 0xFFFFFFFFu);
        write_u32(tail(o), c);
        write_u8(tail(o) + 4, read_u8(c + cr::id));
        write_u32(tail(o) + 0x148, 0);
        return o;
    };
    const vaddr mine = make(character), theirs = make(other);
    write_u32(0x800D154C, character);
    game::call_address(rdram, &ctx, 0x15070C18, character, 0u, 0u, 0u);
    EXPECT_FALSE(alive(mine));
    EXPECT_TRUE(alive(theirs));
}

} // namespace joint_stream_test
