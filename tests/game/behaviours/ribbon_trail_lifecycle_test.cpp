// Ribbon trails on the real heap and object lists: creation with its
// looping sound, the ring-size refusals, the stop message reached through the
// lit-object kind table, the end through the class update and both destroy
// forms, and the chunks shed per whole unit of the shed accumulator.
#include <bit>
#include <cmath>
#include <map>
#include <numbers>

#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/block1/setpiece_burst.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/frame.h"
#include "game/framework/main_loop.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "object_family_fixture.h"
#include "support/random_draws.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/spawn_patterns.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/camera/camera.h"
#include "game/spray_effects/spray_debris.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace rt = game::ribbon_trail;
namespace tl = game::ribbon_tail;
namespace rr = game::ribbon_trail_routines;
namespace rd = game::ribbon_trail_data;
namespace sr = game::ribbon_shed_record;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;
namespace lc = game::lit_chunk;

// Creates ribbon trails through the real object code with the sound routines faked, so the tests
// can follow a trail from its creation to its removal from the lists. The second half of the class
// sets up the set-piece burst, whose effect routines are faked and whose argument records are
// copied for later checks.
class RibbonTrails : public HandlerObjects {
protected:
    static constexpr vaddr params = 0x80530000, position = 0x80530100;

    void SetUp() override {
        HandlerObjects::SetUp();
        // The table covers a quarter turn, both ends included: 256 steps make a circle, so entry
        // 64 is the cosine of a right angle.
        for (uint32_t i = 0; i <= 64; i++) {
            write_f32(game::byte_cos_table + 4 * i, static_cast<float>(std::cos(i * std::numbers::pi / 128)));
        }
        neighbours.fake(game::fn::sound_play_at_position);
        neighbours.fake(game::fn::sound_stop_at_position);
        // Lit objects find their routines through tables indexed by kind or by hook number. The
        // entries have to be in place before a test sends a message, updates or frees a trail.
        write_u32(ld::kind_destroy + 4 * rd::kind, 0x150B3E74);
        write_u32(ld::kind_free + 4 * rd::kind, 0x150B3EE8);
        write_u32(ld::kind_message + 4 * rd::kind, 0x150B538C);
        write_u32(ld::update_a + 4 * rd::hooks, 0x150B40E8);
        write_u32(ld::update_b + 4 * rd::hooks, 0x150B4294);
        // Neighbouring bytes get different values, so a parameter copied to the wrong offset shows
        // up. The fields whose values matter to the routines are overwritten afterwards.
        for (uint32_t i = 0; i < tl::params_size; i++) write_u8(params + i, static_cast<uint8_t>(0x80 + i));
        game::write_vec3(rdram, params + tl::emission, {1, 0, 0});
        game::store(rdram, params, tl::scale_base, 2.0f);
        game::store(rdram, params, tl::scale_amplitude, 0.5f);
        // Bit 0 is clear in 6, which lets the stop message show itself by turning the flags into
        // 7.
        game::store(rdram, params, tl::flags, uint8_t{6});
    }

    // Returns the new trail, or 0 when the ring size is refused. The default position has
    // fractions and a negative part, so whole-number conversions have something to cut.
    vaddr create(uint32_t ring_size, game::Vec3 at = {100.9f, -5.5f, 7}) {
        game::write_vec3(rdram, position, at);
        return U32(call(game::ribbon_emitter_create, params, position, ring_size));
    }
    // Takes the first four words of the first call to a sound routine, the part in which a start
    // and its stop have to agree. With no such call, at(0) throws and the test fails.
    std::vector<uint32_t> sound_at(vaddr routine) {
        return test::declared_words(neighbours.calls_to(routine).at(0), 4);
    }

    // The set-piece burst with every effect routine faked: each record is
    // kept as it was when the routine was called.
    static constexpr vaddr records = 0x80710000;
    static constexpr game::Vec3 spot{1000, 50, -2000};

    // Each table gets values that name their own index, so an expected number can be traced back
    // to the marker or the float it came from.
    void arm_setpiece() {
        namespace sd = game::setpiece_burst_data;
        write_u32(game::camera_records, records);
        write_u32(game::main_loop_data::requested_last_view, 1);
        for (uint32_t i = 0; i < 3; i++) {
            // A marker takes 16 bytes, three floats and then a facing byte at offset 12. Marker 1
            // therefore stands at x 1001 and faces 17.
            game::write_vec3(rdram, sd::burst_markers + 16 * i, {spot.x + i, spot.y, spot.z});
            write_u8(sd::burst_markers + 16 * i + 12, static_cast<uint8_t>(16 + i));
            // The words differ in their low bytes, 0x40 + i in one table and 0x80 + i in the
            // other, and the low byte is what the broadcast sends.
            write_u32(sd::broadcast_bytes_a + 4 * i, 0x1140 + i);
            write_u32(sd::broadcast_bytes_b + 4 * i, 0x2280 + i);
        }
        // Each float is 100 plus its byte offset: a 124 in a record was read from offset 24, a 128
        // from offset 28 and a 172 from offset 72.
        for (uint32_t i = 0; i <= 0x48; i += 4) write_f32(sd::floats + i, 100.0f + i);
        neighbours.fake_all(game::fn::camera_shake_start, game::fn::arc_spawn_callback, game::fn::sound_play_3d);
        keep(game::fn::spray_burst_spawn.address, 0x5A);
        keep(game::fn::class83_effect_burst.address, 0x48);
        keep(game::fn::ring_piece_burst.address, 0x56);
        keep(game::fn::broadcast_event.address, 1);
    }
    // Fakes a routine whose first argument is the address of a record and copies that record
    // during the call, since the caller may reuse the memory for its next one. An entry in the map
    // appears only when a routine is really called.
    void keep(vaddr routine, uint32_t size) {
        neighbours.fake(routine, [this, routine, size](uint8_t* r, recomp_context*) {
            std::vector<uint8_t>& bytes = kept[routine].emplace_back(size);
            const vaddr from = test::declared_words(neighbours.calls().back(), 1)[0];
            for (uint32_t i = 0; i < size; i++) bytes[i] = game::read_u8(r, from + i);
        });
    }
    // Puts a signed halfword together from the copied bytes, which are in big-endian order.
    static int16_t half(const std::vector<uint8_t>& b, uint32_t at) {
        return static_cast<int16_t>(b[at] << 8 | b[at + 1]);
    }
    // The four bytes form the bit pattern of the float, so the value comes back exactly, without a
    // numeric conversion.
    static float real(const std::vector<uint8_t>& b, uint32_t at) {
        return std::bit_cast<float>(uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3]);
    }

    std::map<vaddr, std::vector<std::vector<uint8_t>>> kept;
};

TEST_F(RibbonTrails, CreationKeepsTheParametersAndStartsTheSound) {
    test::RandomDraws draws(neighbours);
    draws.script_u32({0xFFFFFFC0});
    test::watch_library_copies(neighbours);
    // The size 0x114 is taken as its low byte, 0x14, which lies in the allowed range; x is too
    // large for a signed halfword.
    const vaddr trail = create(0x114, {40000.5f, -5.5f, 7});
    ASSERT_NE(trail, 0u);
    // The parameters into the local tail, the tail into the trail's: memcpy both.
    const std::vector<std::string> copies = test::library_copies(neighbours, stack_top);
    // Other copies may lie between these two, so only the first and the last are compared.
    ASSERT_GE(copies.size(), 2u);
    EXPECT_EQ(copies.front(), test::library_copy(test::on_stack, params, tl::params_size));
    EXPECT_EQ(copies.back(), test::library_copy(game::load(rdram, trail, rt::tail), test::on_stack, tl::size));
    EXPECT_TRUE(listed(lo::object_class, trail, 1));
    EXPECT_EQ(read_u8(trail + 0x0C), 0xFFu);
    EXPECT_EQ(game::load(rdram, trail, lo::kind), rd::kind);
    EXPECT_EQ(game::load(rdram, trail, lo::flags), rt::from_emitter);
    EXPECT_EQ(game::load(rdram, trail, lo::timer), 500);
    EXPECT_EQ(game::load(rdram, trail, rt::ring_size), 0x14u) << "the low byte of the size";
    EXPECT_EQ(std::vector<int>({read_u8(trail + 0x2F), read_u8(trail + 0x30), read_u8(trail + 0x31)}),
              std::vector<int>({7, 7, 7}));
    EXPECT_EQ(game::load(rdram, trail, rt::live), 0);
    EXPECT_EQ(read_u32(trail + lo::lights.offset), 0u) << "no light sets";

    const vaddr tail = game::load(rdram, trail, rt::tail);
    for (uint32_t i = 0; i < tl::params_size; i++) EXPECT_EQ(read_u8(tail + i), read_u8(params + i)) << i;
    // The starting scale is the base plus the whole amplitude, 2.0 + 0.5, and the target begins at
    // the same value.
    EXPECT_EQ(game::load(rdram, tail, tl::scale), 2.5f);
    EXPECT_EQ(game::load(rdram, tail, tl::target_scale), 2.5f);
    // These cells lie beyond the copied parameters, so they have to be cleared by the creation
    // itself.
    EXPECT_EQ(std::vector<uint32_t>({read_u32(tail + 0x44), read_u8(tail + 0x48), read_u8(tail + 0x50),
                                     read_u32(tail + 0x54)}),
              std::vector<uint32_t>(4, 0));

    const auto play = neighbours.calls_to(game::fn::sound_play_at_position).at(0);
    // The position is cut to whole numbers and then to signed halfwords: 40000.5 becomes 0x9C40,
    // which extends to 0xFFFF9C40, and -5.5 becomes -5.
    EXPECT_EQ(std::vector<uint32_t>({play.u32("id"), play.u32("x"), play.u32("y"), play.u32("z")}),
              (std::vector<uint32_t>{545, 0xFFFF9C40u, 0xFFFFFFFBu, 7}));
    // Words 4 to 11 of the call; the second bound is exclusive.
    EXPECT_EQ(test::declared_words(play, 4, 12),
              (std::vector<uint32_t>{25000, 4000, 600, game::fn::sound_owner_hold.address, 0, 0, 8, 0x40}));
}

TEST_F(RibbonTrails, RingSizesOutsideOneTo127AreRefused) {
    // 0x100 is refused because its low byte is 0, and 128 and 255 lie above the upper limit of
    // 127.
    for (uint32_t size : {0u, 128u, 255u, 0x100u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(create(size), 0u);
    }
    EXPECT_TRUE(neighbours.calls_to(game::fn::sound_play_at_position).empty()) << "no sound for a refused trail";
    EXPECT_NE(create(1), 0u);
    EXPECT_NE(create(127), 0u);
}

TEST_F(RibbonTrails, MessageFiveStopsAndTheEmptyTrailEndsAtItsNextUpdate) {
    const vaddr trail = create(20, {-40000.5f, 3, 2});
    const vaddr tail = game::load(rdram, trail, rt::tail);
    // The 5 in the second byte has no effect: only the low byte selects the message, so none of
    // these codes stops the trail.
    for (uint8_t code : {0, 4, 6, 45}) call(game::lit_object_message, trail, message_data, 0x500u | code);
    EXPECT_EQ(game::load(rdram, trail, lo::second), 7u) << "other messages are ignored";
    EXPECT_EQ(game::load(rdram, tail, tl::flags), 6u);

    call(game::lit_object_message, trail, message_data, 5u);
    EXPECT_EQ(game::load(rdram, trail, lo::second), 0u);
    EXPECT_EQ(game::load(rdram, trail, lo::flags), 0u);
    // The stop sets bit 0 and keeps the others, 6 becoming 7.
    EXPECT_EQ(game::load(rdram, tail, tl::flags), 7u);
    // The message only marks the trail. It stays in its class list until an update finds it
    // stopped and without live pieces.
    EXPECT_EQ(class_of(trail), lo::object_class);

    call(game::lit_object_update, trail);
    EXPECT_EQ(class_of(trail), retired);
    // The stop has to repeat the words of the start, including the wrapped x: -40000 does not fit
    // a signed halfword and becomes 25536.
    EXPECT_EQ(sound_at(game::fn::sound_stop_at_position.address), sound_at(game::fn::sound_play_at_position.address));
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop_at_position).at(0).u32("far"), rr::sound_key);
}

TEST_F(RibbonTrails, TheFreeFormStopsTheSoundAndFreesTheTrail) {
    // Both x and y exceed a signed halfword here, 70000 wrapping to 4464, so start and stop must
    // convert the position in the same way.
    const vaddr trail = create(20, {40000.5f, 70000, -1.5f});
    free(trail);
    EXPECT_FALSE(listed(lo::object_class, trail, 1));
    // Freeing takes the trail out of its class list at once and does not pass it through the
    // retired list, unlike the end through an update.
    EXPECT_FALSE(listed(retired, trail, 1));
    EXPECT_EQ(sound_at(game::fn::sound_stop_at_position.address), sound_at(game::fn::sound_play_at_position.address));
}

TEST_F(RibbonTrails, ShedChunksTakeOneAttemptPerWholeUnitOwed) {
    const vaddr trail = create(20, {5, 6, 7});
    const vaddr tail = game::load(rdram, trail, rt::tail);
    // This is record 1, one record size into the table, matching the index stored in the tail on
    // the next lines.
    const vaddr record = rd::shed_records + sr::size;
    game::store(rdram, tail, tl::shed_record, uint8_t{1});
    game::store(rdram, tail, tl::grey, uint8_t{0x80});
    game::store(rdram, tail, tl::alpha_scale, int16_t{0x1A0});
    // Three whole units are owed, so there are three attempts, and the remaining half carries over
    // to a later call.
    game::store(rdram, tail, tl::sparks_owed, 3.5f);
    game::store(rdram, record, sr::spread, 2.7f);
    game::store(rdram, record, sr::speed_base, 3.0f);
    game::store(rdram, record, sr::speed_range, 1.0f);
    game::store(rdram, record, sr::width_base, 10.0f);
    game::store(rdram, record, sr::width_range, 4.0f);
    game::store(rdram, record, sr::gravity_base, 1.0f);
    game::store(rdram, record, sr::gravity_range, 2.0f);
    game::store(rdram, record, sr::life_base, int16_t{60});
    game::store(rdram, record, sr::life_range, int16_t{9});
    game::store(rdram, record, sr::length_base, int16_t{3});
    game::store(rdram, record, sr::length_range, int16_t{2});
    game::write_vec3(rdram, tail + tl::emission, {1.5f, -0.75f, 2.25f});
    test::RandomDraws draws(neighbours);
    // Speed 3.5; yaw 24, pitch 11; length 3 + 1, life 60 + 3; width 11,
    // gravity 2.
    draws.script_unit({0.5f, 0.25f, 0.5f});
    // The whole-number draws are reduced by the range plus one: the length takes 4 % 3 = 1 and the
    // life 13 % 10 = 3. Unit draws scale the range, so the width is 10 + 0.25 x 4 = 11 and the
    // gravity 1 + 0.5 x 2 = 2.
    draws.script_u32({24, 11, 4, 13});

    call(game::ribbon_emitter_shed_chunks, trail);
    EXPECT_EQ(game::load(rdram, tail, tl::sparks_owed), 0.5f);
    // R is a unit draw and U a whole number. One chunk draws speed, yaw, pitch, length, life,
    // width and gravity in that order; changing it would hand the scripted values to the wrong
    // fields.
    EXPECT_EQ(draws.order().substr(0, 7), "RUUUURR");
    std::vector<vaddr> chunks;
    // The link to the next object is at offset 8. Chunks share the trail's class list, so the
    // trail itself has to be left out.
    for (vaddr o = read_u32(game::object_list_head(1, lo::object_class)); o != 0; o = read_u32(o + 8)) {
        if (o != trail) chunks.push_back(o);
    }
    ASSERT_EQ(chunks.size(), 3u);
    const vaddr first = chunks.back();  // each new object goes to the head of its list
    const vaddr chunk_tail = game::load(rdram, first, lo::tail);
    EXPECT_EQ(read_u8(first + 0x0C), 0xFFu) << "the trail's tag";
    EXPECT_EQ(game::load(rdram, first, lo::kind), lc::kind);
    EXPECT_EQ(game::load(rdram, first, lo::flags), lo::counts_down);
    EXPECT_EQ(game::load(rdram, first, lo::timer), 63);
    EXPECT_EQ(game::load(rdram, first, lo::part_count), 4u);
    EXPECT_EQ(game::read_vec3(rdram, first + lo::position).x, 5.0f);
    EXPECT_EQ(game::load(rdram, chunk_tail, lc::half_width), 11.0f);
    EXPECT_EQ(game::load(rdram, chunk_tail, lc::gravity), 2.0f);
    // The emission pushed by the spread along yaw 24 and pitch 11, each
    // product taken left to right, then times the speed 3.5.
    const auto S = [&](int32_t a) {
        call(game::cos_byte_angle, static_cast<uint32_t>(a) & 0xFF);
        return ctx.f0.fl;
    };
    // The vertical part is subtracted, so a positive pitch lowers y.
    const float d[3] = {1.5f + 2.7f * S(11) * S(24 - 64), -0.75f - 2.7f * S(11 - 64), 2.25f + 2.7f * S(11) * S(24)};
    const game::RecordField<float> velocity[3] = {lc::velocity_x, lc::velocity_y, lc::velocity_z};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(game::float_bits(game::load(rdram, chunk_tail, velocity[i])), game::float_bits(3.5f * d[i])) << i;
    }
    // The chunk has one byte for the alpha scale, so 0x1A0 is kept as 0xA0, next to the grey value
    // 0x80.
    EXPECT_EQ(std::vector<int>({read_u8(chunk_tail + 0x18), read_u8(chunk_tail + 0x19), read_u8(chunk_tail + 0x1A),
                                read_u8(chunk_tail + 0x1B), read_u8(chunk_tail + 0x20), read_u8(chunk_tail + 0x21)}),
              std::vector<int>({8, 6, 0x80, 0xA0, 1, 7}));
}

TEST_F(RibbonTrails, PresetsTakeTheirVariantsValues) {
    namespace pd = game::ribbon_preset_data;
    game::write_vec3(rdram, pd::origin, {1000, 20, -500});
    for (uint32_t v = 0; v < 3; v++) {
        game::write_vec3(rdram, pd::positions + 12 * v, {100.0f * v, 7, -3});
        write_f32(pd::lift + 4 * v, -0.5f - v);
        write_f32(pd::growth + 4 * v, 2.0f + v);
        write_f32(pd::half_width + 4 * v, 30.0f + v);
        write_u16(pd::life + 2 * v, static_cast<uint16_t>(20 + v));
        // Ring sizes are halfwords placed four bytes apart, unlike the lives above, which are
        // packed two bytes apart.
        write_u16(pd::ring_size + 4 * v, static_cast<uint16_t>(40 + v));
    }
    write_f32(pd::scale_base, 1.5f);
    write_f32(pd::scale_amplitude, 0.25f);
    write_f32(pd::rate, 12.0f);
    write_f32(pd::shed_rate, 0.3f);
    // Works from the standard library and not from the game's table, so emissions are compared
    // within a tolerance later on.
    const auto cosine = [](double a) { return static_cast<float>(std::cos(a * std::numbers::pi / 128)); };
    // The emission of variants 1 and 2: yaw -69 and 24, pitch 28 and 15, 9.35 long.
    const auto direction = [&](double yaw, double pitch) {
        // A cosine at yaw - 64 is the sine of the yaw. The minus on the middle term makes a
        // positive pitch point down.
        return game::Vec3{9.35f * cosine(pitch) * cosine(yaw - 64), -9.35f * cosine(pitch - 64),
                          9.35f * cosine(pitch) * cosine(yaw)};
    };
    // 0xAA is 0xEA - 64, so the pair is the sine and the cosine of the same angle, 0xEA. Variant 0
    // pours along that direction and starts 150 units behind the origin, without using its entry
    // in the position table.
    const float x0 = cosine(0xAA), z0 = cosine(0xEA);
    const struct {
        game::Vec3 emission, position;
    } expected[] = {
        {{10 * x0, 3, 10 * z0}, {1000 - 150 * x0, 20, -500 - 150 * z0}},
        {direction(-69, 28), {100, 7, -3}},
        {direction(24, 15), {200, 7, -3}},
    };
    for (uint32_t v = 0; v < 3; v++) {
        SCOPED_TRACE(v);
        // Dropping the earlier calls makes the sound count at the end of the loop belong to this
        // variant alone.
        neighbours.clear_calls();
        // The 0x300 has to be ignored: the variant is the low byte.
        call(game::ribbon_trail_preset, v | 0x300u);
        // New objects go to the head of the list, so the head is the trail just made even though
        // the earlier variants are still listed.
        const vaddr trail = read_u32(game::object_list_head(1, lo::object_class));
        ASSERT_NE(trail, 0u);
        const vaddr tail = game::load(rdram, trail, rt::tail);
        const game::Vec3 emission = game::read_vec3(rdram, tail + tl::emission);
        const game::Vec3 at = game::read_vec3(rdram, trail + rt::emitter);
        EXPECT_NEAR(emission.x, expected[v].emission.x, 1e-4f);
        EXPECT_NEAR(emission.y, expected[v].emission.y, 1e-4f);
        EXPECT_NEAR(emission.z, expected[v].emission.z, 1e-4f);
        EXPECT_NEAR(at.x, expected[v].position.x, 1e-3f);
        EXPECT_EQ(at.y, expected[v].position.y);
        EXPECT_NEAR(at.z, expected[v].position.z, 1e-3f);
        EXPECT_EQ(game::load(rdram, trail, rt::ring_size), 40 + v);
        EXPECT_EQ(game::load(rdram, tail, tl::lift), -0.5f - v);
        EXPECT_EQ(game::load(rdram, tail, tl::growth), 2.0f + v);
        EXPECT_EQ(game::load(rdram, tail, tl::new_half_width), 30.0f + v);
        EXPECT_EQ(game::load(rdram, tail, tl::new_life), static_cast<int16_t>(20 + v));
        // Base plus amplitude again, 1.5 + 0.25.
        EXPECT_EQ(game::load(rdram, tail, tl::scale), 1.75f);
        EXPECT_EQ(game::load(rdram, tail, tl::rate), 12.0f);
        EXPECT_EQ(game::load(rdram, tail, tl::spark_rate), 0.3f);
        // These settings do not depend on the variant, so one list serves all three.
        EXPECT_EQ(std::vector<int>({read_u8(tail + 0x10), read_u8(tail + 0x1C), read_u8(tail + 0x24),
                                    static_cast<int16_t>(read_u16(tail + 0x26)), read_u8(tail + 0x30),
                                    read_u8(tail + 0x31), read_u8(tail + 0x32), read_u8(tail + 0x33),
                                    read_u8(tail + 0x34), read_u8(tail + 0x35), read_u8(tail + 0x38)}),
                  std::vector<int>({4, 6, 128, 255, 2, 5, 5, 51, 3, 85, 0}));
        EXPECT_EQ(neighbours.calls_to(game::fn::sound_play_at_position).size(), 1u);
    }
    neighbours.clear_calls();
    // The head is remembered because a refused variant has to leave the list as it was; a created
    // trail would replace it.
    const vaddr newest = read_u32(game::object_list_head(1, lo::object_class));
    call(game::ribbon_trail_preset, 3u);
    EXPECT_EQ(read_u32(game::object_list_head(1, lo::object_class)), newest) << "variant 3 lies outside the tables";
    EXPECT_TRUE(neighbours.calls_to(game::fn::sound_play_at_position).empty());
}

TEST_F(RibbonTrails, SetPieceBurstFollowsTheMarkersFacing) {
    arm_setpiece();
    test::RandomDraws draws(neighbours);
    draws.script_u32({1, 1, 5, 0});
    draws.script_unit({0.5f, 0.0f});
    // Both arguments are cut to a byte: 0x101 selects marker 1 and 0x233 becomes the tag 0x33.
    call(game::setpiece_burst_at_marker, 0x101u, 0x233u);  // marker 1, facing 17
    constexpr int f = 17;

    const auto shake = neighbours.calls_to(game::fn::camera_shake_start).at(0);
    EXPECT_EQ(std::vector<uint32_t>({shake.address("camera"), shake.u32("preset"), shake.u32("tracking")}),
              (std::vector<uint32_t>{records + 2464, 7, 1}));
    const auto& spray = kept[game::fn::spray_burst_spawn.address].at(0);
    EXPECT_EQ(half(spray, 0), 4) << "3 + one draw's low bit";
    EXPECT_EQ(real(spray, 4), spot.x + 1);
    EXPECT_EQ(std::vector<int>({half(spray, 0x18), half(spray, 0x1A), half(spray, 0x1C), half(spray, 0x1E)}),
              std::vector<int>({f - 32, 65, -40, 80})) << "sprays from f - 32 to f + 33";
    EXPECT_EQ(real(spray, 0x44), -1.0f);
    // 124 identifies the float at offset 24 of the table.
    EXPECT_EQ(real(spray, 0x48), 124.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::spray_burst_spawn).at(0).u32("tag"), 0x33u);

    // Two upright rings across the facing: radius R x 73 + 31, U % 3 + 4 spawns.
    const auto arcs = neighbours.calls_to(game::fn::arc_spawn_callback);
    ASSERT_EQ(arcs.size(), 2u);
    // The scripted draws give 0.5 x 73 + 31 = 67.5 with 5 % 3 + 4 = 6 spawns, then 0 x 73 + 31 =
    // 31 with 0 % 3 + 4 = 4.
    const std::pair<float, uint32_t> rings[] = {{67.5f, 6}, {31.0f, 4}};
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(arcs[i].f32("radius"), rings[i].first);
        // The centre's x and y travel in f12 and f14, z as bits in a2.
        EXPECT_EQ(arcs[i].f32("x"), spot.x + 1);
        EXPECT_EQ(arcs[i].f32("y"), spot.y);
        EXPECT_EQ(arcs[i].f32("z"), spot.z);
        // The first word is the facing plus a quarter turn, 17 + 64 = 81, which stands the ring
        // across it. The last word is the tag already cut to 0x33.
        EXPECT_EQ(test::declared_words(arcs[i], 4, 13),
                  (std::vector<uint32_t>{f + 64, 0, 255, rings[i].second, 9, 0, game::float_bits(128.0f), 0, 0x33}));
    }

    const auto& sparks = kept[game::fn::class83_effect_burst.address].at(0);
    EXPECT_EQ(std::vector<int>({half(sparks, 0x10), half(sparks, 0x14), sparks[0x30], half(sparks, 0x36) & 0xFFFF}),
              std::vector<int>({f - 64, 128, 9, 0x1601}));

    const auto& waves = kept[game::fn::ring_piece_burst.address];
    ASSERT_EQ(waves.size(), 2u);
    for (const auto& w : waves) {
        // A span of 50 that starts 25 below the facing is centred on it.
        EXPECT_EQ(half(w, 0x28), f - 25);
        EXPECT_EQ(half(w, 0x2A), 50);
        EXPECT_EQ(real(w, 0x0C), 10.0f);
    }
    // Collects the fields in which the two waves differ, so each can be compared with one list.
    const auto wave = [&](const std::vector<uint8_t>& w) {
        return std::vector<int>({half(w, 0x24), half(w, 0x26), half(w, 0x34), half(w, 0x36), w[0x39], w[0x4B]});
    };
    EXPECT_EQ(wave(waves[0]), std::vector<int>({15, 8, 60, 20, 8, 0}));
    EXPECT_EQ(wave(waves[1]), std::vector<int>({10, 6, 100, 0, 9, 5}));

    const auto& sent = kept[game::fn::broadcast_event.address];
    // Both broadcasts go through the same fake, so their records appear in the order they were
    // sent.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::vector<int>({sent[0][0], sent[1][0]}), std::vector<int>({0x41, 0x81}))
        << "marker 1's low bytes, first table first";
    EXPECT_EQ(neighbours.calls_to(game::fn::broadcast_event).at(1).u32("message"), 23u);

    // The ribbon: 150 units behind the marker, pouring along its facing, tag 0xFF.
    const vaddr trail = read_u32(game::object_list_head(1, lo::object_class));
    ASSERT_NE(trail, 0u);
    EXPECT_EQ(read_u8(trail + 0x0C), 0xFFu);
    EXPECT_EQ(game::load(rdram, trail, rt::ring_size), 20u);
    // Facing f points along the sine on x and the cosine on z, with 128 steps to half a turn.
    const float along_x = static_cast<float>(std::sin(f * std::numbers::pi / 128));
    const float along_z = static_cast<float>(std::cos(f * std::numbers::pi / 128));
    const game::Vec3 at = game::read_vec3(rdram, trail + rt::emitter);
    EXPECT_NEAR(at.x, spot.x + 1 - 150 * along_x, 1e-3f);
    EXPECT_EQ(at.y, spot.y);
    EXPECT_NEAR(at.z, spot.z - 150 * along_z, 1e-3f);
    const vaddr tail = game::load(rdram, trail, rt::tail);
    EXPECT_NEAR(read_f32(tail + tl::emission), 10 * along_x, 1e-5f);
    EXPECT_NEAR(read_f32(tail + tl::emission + 8), 10 * along_z, 1e-5f);
    EXPECT_EQ(game::load(rdram, tail, tl::new_half_width), 47.0f);
    EXPECT_EQ(game::load(rdram, tail, tl::new_life), 30);
    // 172 identifies the last float that was filled in, at offset 72.
    EXPECT_EQ(game::load(rdram, tail, tl::spark_rate), 172.0f);

    const auto sounds = neighbours.calls_to(game::fn::sound_play_3d);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(
        std::vector<uint32_t>({sounds[0].u32("id"), sounds[0].u32("fx"), sounds[1].u32("id"), sounds[1].u32("fx")}),
        (std::vector<uint32_t>{0xE7, 2, 0x22, 0}));
    for (const auto& sound : sounds) {
        // The position is passed in whole numbers: marker 1's x of 1001, then 50 and -2000.
        EXPECT_EQ(test::declared_words(sound, 4, 10),
                  (std::vector<uint32_t>{0, 1001, 50, static_cast<uint32_t>(-2000), 1000, 3000}));
    }
    // The order is fixed because the draws are shared: an added or moved draw would shift the
    // scripted values into other effects.
    EXPECT_EQ(draws.order(), "UURURUU") << "the last draw is the ribbon's sound";
}

TEST_F(RibbonTrails, SetPieceMarkerIndicesAboveTwoFireNothing) {
    arm_setpiece();
    // 0x103 is cut to 3 before the range check, so it is refused like a plain 3.
    for (uint32_t index : {3u, 0x103u, 255u}) call(game::setpiece_burst_at_marker, index, 0x33u);
    EXPECT_TRUE(neighbours.calls_to(game::fn::camera_shake_start).empty());
    // The map gains an entry only when a faked routine runs, so an empty map shows that no spray,
    // spark, wave or broadcast started.
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(read_u32(game::object_list_head(1, lo::object_class)), 0u);
}

} // namespace
