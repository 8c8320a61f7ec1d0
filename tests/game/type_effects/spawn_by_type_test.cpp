// Spawn-by-type handlers on the real heap and object lists: the timed link
// an attached emitter's scale follows, the floor mark's surface flag, the
// followers of spawn records, and the per-type particle spawns handed to
// recording particle creators.
#include <vector>

#include "game/frame.h"
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/spawn_by_type.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/collision/height_queries.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"

namespace spawn_by_type_test {

using game::vaddr;
namespace sl = game::spawn_link;
namespace sd = game::spawn_by_type_data;
namespace cr = game::character_record;

// The handlers read the frame's tick count from this address. The set-up writes 1, and the link
// test raises it to 2 so that one update can overshoot a link's remaining time.
constexpr vaddr frame_ticks = 0x800BE9E4;

class SpawnByType : public test::GameFixture {
protected:
    // Scratch addresses spaced 0x1000 apart, so the offsets the tests use in one structure cannot
    // reach into the next.
    static constexpr vaddr owner = 0x80520000, record = 0x80521000, character = 0x80522000, object = 0x80523000;
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        // The link spawn takes a real object from the heap, so the heap has to be running before
        // any test calls it.
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        // Clears 17 words, of which the next loop fills the first eight. What stays zero from 0x20
        // on includes the two blocks that link() passes by address.
        for (uint32_t i = 0; i < 68; i += 4) write_u32(record + i, 0);
        const float values[] = {1, 2, 3, 4, 5, 6, 0.5f, 0.25f};
        // Position at 0x00, second vector at 0x0C, two sizes at 0x18 and 0x1C. The values stay
        // exact in binary after scaling (0.5 times 10 is 5), so the tests can compare floats with
        // plain equality.
        for (uint32_t i = 0; i < 8; i++) write_f32(record + 4 * i, values[i]);
        // Drops calls recorded during set-up, so counts and call indexes in a test start from its
        // own first call.
        neighbours.clear_calls();
    }
    // Spawns a link whose owner's word is first set to 0x1234. That value is rewritten on every
    // spawn, so a test can tell a word that was cleared from one that was kept.
    vaddr link(int16_t ticks, uint8_t keep = 0) {
        write_u32(owner + sl::owner_link, 0x1234);
        return U32(call(game::type_spawn_class38, static_cast<int32_t>(ticks), owner, uint32_t{keep}, record + 0x30,
                        record + 0x20, 0x21u, 0u));
    }
    // Judges by the class byte left in the object's memory, so it can still be asked after an
    // update has removed the link.
    bool alive(vaddr o) { return read_u8(o + game::listed_object::class_no) == sl::object_class; }
};

TEST_F(SpawnByType, ALinkCountsDownAndDropsItsOwnersWord) {
    const vaddr l = link(0);
    ASSERT_NE(l, 0u);
    EXPECT_EQ(read_u32(l + sl::flags), 1u);
    EXPECT_EQ(read_u32(l + sl::block_a), record + 0x30);
    EXPECT_EQ(read_u32(l + sl::block_b), record + 0x20);
    EXPECT_EQ(read_u32(l + sl::owner), owner);
    EXPECT_EQ(read_u8(l + game::listed_object::tag), 0x21u);
    call(game::spawn_link_update, l);
    EXPECT_FALSE(alive(l)) << "0 ticks end on the first update";
    EXPECT_EQ(read_u32(owner + sl::owner_link), 0u);

    const vaddr kept = link(1, 1);
    // Two ticks pass against a link that has one left, so the count must also end when it steps
    // past zero instead of landing on it.
    write_u32(frame_ticks, 2);
    call(game::spawn_link_update, kept);
    EXPECT_FALSE(alive(kept));
    EXPECT_EQ(read_u32(owner + sl::owner_link), 0x1234u) << "keep leaves the owner's word";

    const vaddr still = link(3);
    write_u32(still + sl::flags, 0);
    // The frame still counts 2 ticks, so five updates would use up 10 against the 3 available. The
    // link survives with its count untouched only because bit 0 is clear.
    for (int i = 0; i < 5; i++) call(game::spawn_link_update, still);
    EXPECT_TRUE(alive(still)) << "bit 0 clear: no counting";
    EXPECT_EQ(read_u16(still + sl::ticks), 3u);
}

TEST_F(SpawnByType, TheFloorMarkTakesItsFlagFromTheSurfaceKind) {
    // Answers with the low five bits of the surface word it is handed, so the kind written to the
    // character's floor word below comes back unchanged and each case selects its own surface.
    neighbours.fake(game::fn::col_surface_kind, [this](uint8_t*, recomp_context* cx) {
        cx->r2 = neighbours.last(game::fn::col_surface_kind).u32("surface") & 0x1F;
    });
    // Every spawn returns the same object, which puts the payload at a known address.
    neighbours.fake(game::fn::spawn_simple_object_nq, game::reg_of(object));
    write_f32(character + cr::pos[0], 7.0f);
    write_f32(character + cr::pos[2], -8.0f);
    write_f32(character + cr::floor_y, 90.0f);
    struct Case {
        uint32_t kind;
        uint8_t flag;
    };
    for (const Case& c : {Case{15, 1}, Case{17, 1}, Case{10, 0}, Case{3, 0}}) {
        SCOPED_TRACE(c.kind);
        write_u32(character + cr::floor_word, c.kind);
        // A value that is neither 0 nor 1, so the cases expecting 0 pass only if the handler
        // really writes the flag.
        write_u8(object + 0x34, 0xEE);
        call(game::surface_handler_effect, character, 40u, 0xFFu, 1u);
        EXPECT_EQ(read_u8(object + 0x34), c.flag);
        EXPECT_EQ(read_f32(object + 0x28), 7.0f);
        // The height comes from the character's floor height, while x and z come from its
        // position. The payload runs from 0x28 to 0x3B, which matches the 20 bytes asked for in
        // the spawn.
        EXPECT_EQ(read_f32(object + 0x2C), 90.0f);
        EXPECT_EQ(read_f32(object + 0x30), -8.0f);
    }
    const auto made = neighbours.calls_to(game::fn::spawn_simple_object_nq).at(0);
    EXPECT_EQ(test::declared_words(made, 0, 8), (std::vector<uint32_t>{40, 0xFFFFFFFFu, 1, 1, 0, 20, 0xFF, 1}))
        << "lifetime, no expire routine, update routine 1, counting, kind 0, 20-byte payload, tag, group";
    EXPECT_EQ(read_f32(object + 0x38), 0.0f);
    neighbours.clear_calls();
    write_u8(sd::cutscene_flag, 1);
    call(game::surface_handler_effect, character, 40u, 0xFFu, 1u);
    // The flag goes back to 0 before the second call, so that call can be turned away only for its
    // null character.
    write_u8(sd::cutscene_flag, 0);
    call(game::surface_handler_effect, 0u, 40u, 0xFFu, 1u);
    EXPECT_EQ(neighbours.count(game::fn::spawn_simple_object_nq), 0u) << "a cutscene or no character";
}

// The sprite that follows a spawn record starts from a template built from
// the record, and keeps the record's address in its tail for its hook.
TEST_F(SpawnByType, TheFollowingSpriteIsMadeFromItsRecordAndKeepsIt) {
    constexpr vaddr kept = 0x80527000, sprite = 0x80528000;
    // The fake captures this by reference, so changing it later turns the same fake into one that
    // refuses.
    vaddr answer = sprite;
    neighbours.fake(game::fn::sprite_effect_create, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr from = neighbours.last(game::fn::sprite_effect_create).address("source");
        // Copies the 88-byte template while the call is in progress, because the caller's memory
        // may be reused once it returns.
        for (uint32_t i = 0; i < 88; i += 4) game::write_u32(rd, kept + i, game::read_u32(rd, from + i));
        cx->r2 = game::reg_of(answer);
    });
    write_u32(sprite + 0x110, 0);
    call(game::type_spawn_sprite, record, 0x1C5u, static_cast<uint32_t>(-30), 0x21u, 1u);
    const auto calls = neighbours.calls_to(game::fn::sprite_effect_create);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(test::declared_words(calls[0], 1, 12),
              (std::vector<uint32_t>{sd::default_animation, 39, 0, 0, 23, 0, 3, 255, 4, 0x21, 1}));
    // Narrowing shows here: 0x1C5 is stored as the byte 0xC5, and -30 as the halfword 0xFFE2.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(kept), read_u8(kept + 1), read_u16(kept + 2), read_u16(kept + 4),
                                     read_u16(kept + 6), read_u32(kept + 8), read_u32(kept + 0x0C), read_u32(kept + 0x10),
                                     read_u32(kept + 0x40), read_u8(kept + 0x44), read_u8(kept + 0x45), read_u8(kept + 0x46),
                                     read_u8(kept + 0x47), read_u32(kept + 0x48), read_u8(kept + 0x4C), read_u8(kept + 0x4D),
                                     read_u16(kept + 0x4E), read_u32(kept + 0x50), read_u16(kept + 0x54), read_u16(kept + 0x56)}),
              (std::vector<uint32_t>{0xC5, 0, 0x3B03, 0xFFE2, 0, 0, 0, 0xFFFFFFFFu, 0x045C0081u, 255, 255, 0, 7, 0, 255, 0, 0, 0,
                                     1, 255}));
    std::vector<float> floats;
    for (uint32_t at = 0x14; at < 0x40; at += 4) floats.push_back(read_f32(kept + at));
    EXPECT_EQ(floats, (std::vector<float>{5.0f, 2.5f, 1, 2, 3, 4, 5, 6, 1, 1, 1}))
        << "the two sizes times 10, the position, the second vector, then ones";
    EXPECT_EQ(read_u32(sprite + 0x110), record);
    answer = 0;
    call(game::type_spawn_sprite, record, 0u, 0u, 0x21u, 1u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), 2u) << "a refused sprite is not written to";
}

TEST_F(SpawnByType, FollowersCopyTheirRecord) {
    write_f32(sd::particle_follow_scale, 3.0f);
    const vaddr sprite = 0x80524000, particle = 0x80525000;
    // Each follower finds its record through the address in its tail, at 0x110 in a sprite and
    // 0x170 in a particle, so both are planted by hand here.
    write_u32(sprite + 0x110, record);
    write_u32(particle + 0x170, record);
    EXPECT_EQ(call(game::sprite_follow_source, sprite), 1u);
    EXPECT_EQ(read_f32(sprite + 0x2C), 5.0f);
    EXPECT_EQ(read_f32(sprite + 0x30), 2.5f);
    EXPECT_EQ(read_f32(sprite + 0x34), 1.0f);
    EXPECT_EQ(read_f32(sprite + 0x48), 6.0f);
    EXPECT_EQ(call(game::particle_follow_source, particle), 1u);
    // The particle's sizes use the scale in memory (0.5 times 3 is 1.5), while the sprite's use a
    // fixed 10.
    EXPECT_EQ(read_f32(particle + 0x18), 1.5f);
    EXPECT_EQ(read_f32(particle + 0x1C), 0.75f);
    // The particle holds the second vector before the position, the reverse of the sprite: 0x20 is
    // the second vector's x and 0x40 the position's z.
    EXPECT_EQ(read_f32(particle + 0x20), 4.0f);
    EXPECT_EQ(read_f32(particle + 0x40), 3.0f);
}

TEST_F(SpawnByType, ParticleSpawnsPerType) {
    const vaddr position = 0x80526000;
    // Plants 10 to 14 in the burst's float table, so the values can be recognised in the ranges
    // block.
    for (uint32_t i = 0; i < 5; i++) write_f32(sd::burst_floats + 4 * i, 10.0f + i);
    std::vector<uint32_t> seen;
    neighbours.fake(game::fn::particle_burst_from_ranges, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::particle_burst_from_ranges);
        const vaddr d = received.address("ranges");
        // Collects 15 words of ranges, then the first id, the first scale and the count, 18 words
        // in all, in the order of the expected list.
        for (uint32_t i = 0; i < 60; i += 4) seen.push_back(game::read_u32(rd, d + i));
        seen.push_back(game::read_u32(rd, received.address("ids")));
        seen.push_back(game::read_u32(rd, received.address("scales")));
        seen.push_back(received.u32("n"));
    });
    game::write_vec3(rdram, position, {1.0f, 2.0f, 3.0f});
    call(game::type_spawn_particle_burst, position, 0u, game::float_bits(2.5f), 0x2Au, 6u);
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_burst_from_ranges).at(0).words({"switch_100000", "tag", "group"}),
              (std::vector<uint32_t>{0u, 0x2Au, 6u}));
    // The pair 10 and 7 is the least number of particles and the spread above it. The word 50u <<
    // 16 | 20 is two halfwords compared as one.
    const std::vector<uint32_t> expected = {
        10, 7, game::float_bits(1), game::float_bits(2), game::float_bits(3), 255, 0xFFCB0018,
        game::float_bits(10), game::float_bits(8), game::float_bits(10), game::float_bits(11), 50u << 16 | 20,
        game::float_bits(12), game::float_bits(13), game::float_bits(14), 0, game::float_bits(2.5f), 1};
    EXPECT_EQ(seen, expected) << "ten to seventeen, sprite 0 passed on";

    // The still particle: refused leaves the record alone.
    const vaddr p = 0x80527000;
    neighbours.fake(game::fn::particle_spawn, 0);
    call(game::type_spawn_particle_b, record, 9u, 77u, 0xFFu, 1u);
    EXPECT_EQ(read_u32(p + 0x170), 0u);
    neighbours.fake(game::fn::particle_spawn, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::particle_spawn);
        EXPECT_EQ(game::read_u32(rd, received.address("source") + 0x50), 0x980u);
        EXPECT_EQ(game::read_u16(rd, received.address("source") + 0x54), 77u);
        // The arguments land in reverse order: 77, passed third, is stored at 0x54, and 9, passed
        // second, at 0x56.
        EXPECT_EQ(game::read_u16(rd, received.address("source") + 0x56), 9u);
        EXPECT_EQ(received.u32("light_sets"), 3u);
        cx->r2 = game::reg_of(p);
    });
    call(game::type_spawn_particle_b, record, 9u, 77u, 0x12Au, 6u);  // the tag is the low byte
    EXPECT_EQ(read_u32(p + 0x170), record);
    // The payload of 4 bytes is the tail word that holds the record's address.
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn).back().words({"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3u, 255u, 4u, 0x2Au, 6u}));
}

} // namespace spawn_by_type_test

#include "support/game_maths.h"

namespace spawn_by_type_test {

// The still particle takes its place, its second vector and its two sizes
// (times the game's scale) each from its own field of the spawn record, and
// the still velocity twice.
TEST_F(SpawnByType, TheStillParticleReadsEachFieldOfItsSpawnRecord) {
    const float fields[8] = {1, 2, 3, 4, 5, 6, 7, 8};  // position, second vector, the two sizes
    for (uint32_t i = 0; i < 8; i++) write_f32(record + 4 * i, fields[i]);
    // A scale under which no scaled size equals another field read raw.
    write_f32(sd::particle_b_scale, 1.5f);
    // Distinct bit patterns instead of round floats, so a swapped or converted component would
    // show.
    for (uint32_t i = 0; i < 3; i++) write_u32(sd::still_velocity + 4 * i, 0x11110000u + i);
    std::vector<uint32_t> t;
    neighbours.fake(game::fn::particle_spawn, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr source = neighbours.last(game::fn::particle_spawn).address("source");
        for (uint32_t i = 0; i < 0x4C; i += 4) t.push_back(game::read_u32(rd, source + i));
        cx->r2 = 0;
    });
    call(game::type_spawn_particle_b, record, 9u, 77u, 0xFFu, 1u);
    // 0x4C bytes make 19 words, so this also proves that the spawn was called exactly once.
    ASSERT_EQ(t.size(), 19u);
    auto f = [](float v) { return game::float_bits(v); };
    // In order: two ones, the sizes 7 and 8 times 1.5, the second vector, three ones, the
    // position, then the velocity twice.
    const std::vector<uint32_t> expected = {f(1), f(1), f(10.5f), f(12), f(4), f(5), f(6), f(1), f(1), f(1),
                                            f(1), f(2), f(3), 0x11110000u, 0x11110001u, 0x11110002u,
                                            0x11110000u, 0x11110001u, 0x11110002u};
    EXPECT_EQ(t, expected);
}

TEST_F(SpawnByType, ABurstTriesTenToSeventeenAndGoesOnWhenRefused) {
    // Here the burst routine itself runs and only the single spawn beneath it is faked, so the
    // game's maths routines must be in place first.
    test::plant_game_maths(rdram);
    const vaddr position = 0x80526000;
    game::write_vec3(rdram, position, {1.0f, 2.0f, 3.0f});
    uint32_t accepted = 0;
    neighbours.fake(game::fn::particle_spawn_simple, [&](uint8_t*, recomp_context* cx) {
        // The particle system's limit: it takes three and refuses the rest.
        cx->r2 = accepted < 3 ? game::reg_of(0x80527000 + 0x200 * accepted++) : 0;
    });
    // The number of tries may differ from burst to burst, so the range is checked over eight of
    // them.
    for (int burst = 0; burst < 8; burst++) {
        neighbours.clear_calls();
        // Without this reset, later bursts would be refused from the first try and the check for 3
        // would pass on the old count.
        accepted = 0;
        call(game::type_spawn_particle_burst, position, 5u, game::float_bits(2.0f), 0xFFu, 1u);
        const size_t tried = neighbours.count(game::fn::particle_spawn_simple);
        // A burst that stopped at its first refusal would make only four tries, three accepted and
        // one refused.
        EXPECT_GE(tried, 10u);
        EXPECT_LE(tried, 17u);
        EXPECT_EQ(accepted, 3u);
    }
}

} // namespace spawn_by_type_test
