// The joint-piece death, the two object impacts, the character explosion,
// its floor ring and the owner-flag callbacks over recording creators: the
// pieces, descriptors and points they hand on, the order of their calls and
// random draws, and what a missing floor, wall or joint leaves out. The
// splats and the handler objects with a payload are the real ones: decals
// fitted to the triangle handed over and simple objects on the real heap,
// read back from their lists.
#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "fire_fixture.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/decals.h"
#include "game/effects/particles.h"
#include "game/fire_effects/death_impact_effects.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/attach_effects/bursts.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/chardraw/decompose.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/debris_class.h"
#include "game/lights/light_controllers.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/impact_rings.h"
#include "support/collision_world.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "game/collision/segment_test.h"

namespace death_impact_test {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace cr = game::character_record;
namespace dd = game::death_impact_data;
namespace pt = game::particle_template;

// The bytes of the block a creator was handed, read while it runs.
struct Block {
    std::vector<uint8_t> bytes;
    // The bytes are in the game's order, high byte first, so the value is put together by hand
    // instead of by a host cast. The first byte is widened to uint32_t before its shift, since
    // 0x80 << 24 does not fit an int. No offset is checked: the size given to capture must reach
    // past the highest offset a test reads.
    uint32_t u32(uint32_t at) const {
        return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    }
    int32_t s32(uint32_t at) const { return static_cast<int32_t>(u32(at)); }
    // The two bytes are joined as an int and then narrowed, which brings the sign back: 0xFF and
    // 0xC1 give 0xFFC1, read as -63.
    int16_t s16(uint32_t at) const { return static_cast<int16_t>(bytes[at] << 8 | bytes[at + 1]); }
    uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); }
    uint8_t u8(uint32_t at) const { return bytes[at]; }
    float f32(uint32_t at) const { return std::bit_cast<float>(u32(at)); }
    Vec3 vec(uint32_t at) const { return {f32(at), f32(at + 4), f32(at + 8)}; }
};

// The fixture puts a fake behind each creator. Some copy the block they are handed into one of the
// vectors below, the floor search answers from the floor_ members, and three are tied to the real
// functions, so their calls are recorded and their objects made as well. A test sets the members,
// makes one call and then reads vectors, recorded calls and object lists.
class DeathImpact : public test::FireFixture {
protected:
    static constexpr vaddr character_at = 0x80540000, joints = 0x80548000;

    // The order matters at both ends: the base set-up comes before anything is added to
    // neighbours, and the record is cleared last, so the tests that expect no calls at all start
    // from an empty one.
    void SetUp() override {
        FireFixture::SetUp();
        // Each size is the length copied out of game memory, so it also limits what a test may
        // look at: the burst block of 0x5C bytes covers the byte read at 0x58, for instance.
        capture(game::fn::particle_spawn.address, pt::size, particles);
        capture(game::fn::burst_spawn_ranged.address, 0x5C, bursts);
        // Two blocks lying one behind the other are taken in one copy: 0x24 bytes with direction
        // and triangle, then 84 bytes whose own offsets count from 0x24.
        capture(game::fn::orient_from_triangle.address, 0x24 + 84, surface_blocks);
        capture(game::fn::surface_particle_spray.address, 0x58, sprays);
        capture(game::fn::particle_burst_from_ranges.address, 0x3C, particle_bursts);
        // Stands in for taking the angles out of a matrix: the three out pointers in argument
        // words 4 to 6 receive 10, 20 and 30. Different values per axis let a test see which angle
        // an offset was added to, such as 30 + 3 = 33 for z.
        neighbours.fake(game::fn::mtx_decompose_fixed, [](uint8_t* r, recomp_context* c) {
            for (unsigned i = 0; i < 3; i++) game::write_f32(r, game::arg_word(r, c, 4 + i), 10.0f * (i + 1));
        });
        // The member is read at the time of the call, so a test can change the answer between two
        // runs without a new fake.
        neighbours.fake(game::fn::dbobj_flag_test, [this](uint8_t*, recomp_context* c) { c->r2 = marks_allowed; });
        // Point and limit are kept before the answer is chosen, so a test can check where the
        // search looked even when it finds nothing. On a miss the result is 0 and the contact
        // stays unwritten; on a hit the height goes to offset 0, the nine triangle halfwords to 4
        // and the flag byte to 0x1C.
        neighbours.fake(game::fn::floor_find_cached, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::floor_find_cached);
            floor_probe = game::read_vec3(r, received.address("point"));
            floor_lowest = received.f32("limit");
            c->r2 = 0;
            if (!floor_height) return;
            const vaddr contact = received.address("contact");
            game::write_f32(r, contact, *floor_height);
            game::write_u8(r, contact + 0x1C, floor_flags);
            for (uint32_t i = 0; i < 9; i++)
                game::write_u16(r, contact + 4 + 2 * i, static_cast<uint16_t>(floor_triangle[i]));
            c->r2 = 1;
        });
        neighbours.fake_all(game::fn::burst_preset_spawn, game::fn::light_flash_random, game::fn::char_debris_effects,
                            game::fn::sound_play_3d);
        write_f32(dd::piece_unit, 1.5f);  // the unit factor k: not 1, so every use of it counts
        // With a minimum of 1 and the unit factor 1.5, a draw of 0.25 gives (0.25 x 2 + 1) x 1.5 =
        // 2.25 and a draw of 0.75 gives 3.75, the two spins checked below.
        write_f32(dd::spin_range, 2.0f);
        write_f32(dd::spin_minimum, 1.0f);
        // The real decals and simple objects need a working heap, so it is started before any test
        // can reach the three functions tied in below.
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        // Handing over the real function as the fake keeps both sides: the call still lands in the
        // record, where count and calls_to find it, and the object is really made and can be read
        // from its list.
        neighbours.fake(game::fn::splat_random_on_surface, game::splat_random_on_surface);
        neighbours.fake(game::fn::decal_on_surface, game::decal_on_surface);
        neighbours.fake(game::fn::simple_object_with_payload, game::simple_object_with_payload);
        neighbours.clear_calls();
    }

    // The objects of a class in a group, newest first.
    std::vector<vaddr> listed(uint32_t group, uint32_t cls) {
        // Follows the link at offset 8 of each object until it is 0; an empty list gives an empty
        // vector. Callers take element 0 as the object made last.
        std::vector<vaddr> out;
        for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0; o = read_u32(o + 8)) out.push_back(o);
        return out;
    }
    // Splats are decals of class 74 (their template's class bit), in group 0.
    std::vector<vaddr> marks() { return listed(0, game::decal::class_74); }
    // A mark's corners: all at height y, centred on (x, z), twice the drawn
    // size across (the size is the mark's half extent).
    void expect_mark_on_floor(vaddr mark, float x, float y, float z, float size, const std::string& what) {
        // The limits start far outside any 16-bit coordinate, so the first corner replaces all
        // four. Corners are 16 bytes apart with x, y and z as signed halfwords; being whole
        // numbers, they are compared with a tolerance of 1.
        float lo_x = 1e9f, hi_x = -1e9f, lo_z = 1e9f, hi_z = -1e9f, sum_x = 0, sum_z = 0;
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr at = mark + game::decal::quad + 16 * v;
            const float cx = static_cast<int16_t>(read_u16(at)), cz = static_cast<int16_t>(read_u16(at + 4));
            EXPECT_NEAR(static_cast<int16_t>(read_u16(at + 2)), y, 1.0f) << what << ": on the floor";
            lo_x = std::min(lo_x, cx), hi_x = std::max(hi_x, cx), lo_z = std::min(lo_z, cz), hi_z = std::max(hi_z, cz);
            sum_x += cx, sum_z += cz;
        }
        EXPECT_NEAR(sum_x / 4, x, 1.0f) << what;
        EXPECT_NEAR(sum_z / 4, z, 1.0f) << what;
        // A size of 0 leaves the width unchecked, for the callers that do not script the size
        // draw. Otherwise the wider of the two extents counts: a size of 266.5 asks for 533
        // across, give or take 3.
        if (size > 0) { EXPECT_NEAR(std::max(hi_x - lo_x, hi_z - lo_z), 2 * size, 3.0f) << what << ": the drawn size"; }
    }
    // The newest handler object with a payload: its point and handler.
    void expect_payload_object(uint32_t group, Vec3 at, const std::string& what) {
        namespace so = game::simple_object;
        const auto made = listed(group, so::object_class);
        // A failed ASSERT leaves this helper only, not the test that called it. It is needed here
        // because made[0] below must not be read from an empty vector.
        ASSERT_FALSE(made.empty()) << what;
        // The payload starts with the point, three floats in 12 bytes, and one more float follows
        // at offset 12.
        const Vec3 p = game::read_vec3(rdram, made[0] + so::payload);
        EXPECT_EQ(p.x, at.x) << what;
        EXPECT_EQ(p.y, at.y) << what;
        EXPECT_EQ(p.z, at.z) << what;
        EXPECT_EQ(read_f32(made[0] + so::payload + 12), 0.0f) << what << ": no credit yet";
        EXPECT_EQ(game::load(rdram, made[0], so::update), 40) << what << ": the flash-cloud handler";
    }

    // Installs a fake that copies the block while the creator is being called, because a block on
    // the game's stack may be overwritten once the caller goes on. The vector is held by
    // reference: it has to outlive the fake, which the fixture's members do, and a test may clear
    // it between runs.
    void capture(vaddr at, uint32_t size, std::vector<Block>& into) {
        neighbours.fake(at, [size, &into](uint8_t* r, recomp_context* c) {
            Block b{std::vector<uint8_t>(size)};
            game::read_bytes(r, U32(c->r4), b.bytes.data(), size);
            into.push_back(std::move(b));
            // The caller gets 0 back, as if no object had been made. The joint pieces carry on
            // regardless, as the test with twelve recorded particles shows.
            c->r2 = 0;
        });
    }

    // The id 77 is there to be found again: the pieces are expected to carry it at offset 0x70,
    // next to the character's address at 0x6C.
    vaddr character(Vec3 at) {
        const vaddr c = target(3, at, 40);
        game::store(rdram, c, cr::id, 77);
        return c;
    }
    void point(vaddr at, Vec3 v) { game::write_vec3(rdram, at, v); }

    // The joints of a body standing at (100, 0, 0): joint 1 is a translation.
    void body(vaddr c) {
        // Without this pointer the character has no joint matrices and a joint death stops after
        // its burst. A matrix takes 0x40 bytes, so the one written is index 1, and a start point
        // with x 1 comes out at x 101.
        game::store(rdram, c, cr::joints, joints);
        test::write_float_matrix(rdram, joints + 0x40, test::translation_matrix(100, 0, 0));
    }

    std::vector<Block> particles, bursts, surface_blocks, sprays, particle_bursts;
    uint32_t marks_allowed = 1;
    // Left empty, the search reports no floor; any number, negative ones included, is a hit at
    // that height.
    std::optional<float> floor_height;
    // The value that goes to offset 0x1C of the contact. The explosion test sets it to 0 to have a
    // floor that is found but not scorched.
    uint8_t floor_flags = 1;
    // Three corners, (0, 0, 0), (0, 0, 100) and (100, 0, 0), level at y 0. They need not lie at
    // floor_height: the explosion test reports -5 with this triangle and expects the mark at -5.
    int16_t floor_triangle[9] = {0, 0, 0, 0, 0, 100, 100, 0, 0};
    Vec3 floor_probe{};
    float floor_lowest = 0;
};

// ---------------------------------------------------------------------------
// The joint pieces.

TEST_F(DeathImpact, EvenChanceDrawsGiveTheTwoFixedPiecesOnly) {
    // Covers the smallest death with joints. Pieces 1 and 2 are made without a chance draw; the
    // ten others each draw one whole number and are left out when it is even.
    const vaddr c = character({5, 10, 15});
    body(c);
    // Start and end differ by (1, 0, 0), so the velocity has an x part only and shows the speed
    // factor directly: (0.5 x 200 + 83) x 1.5 = 274.5.
    point(dd::piece1_start, {1, 2, 3});
    point(dd::piece1_end, {2, 2, 3});
    point(dd::piece2_start, {0, 0, 0});
    // Piece 2 has two possible ends, 12 bytes apart. They lie on opposite sides of the start in y,
    // so the sign of the velocity tells which was picked.
    point(dd::piece2_ends, {0, 1, 0});
    point(dd::piece2_ends + 12, {0, -1, 0});
    // Thirteen zeros cover the whole call: one for piece 1, two for piece 2, which also draws its
    // end, and one chance for each of the ten other pieces.
    draws->script_u32({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The 0.5 goes into piece 1's speed, the 0.25 and 0.75 into the two spin values checked below.
    draws->script_unit({0.5f, 0.0f, 0.25f, 0.75f});
    call(game::type_death_joint_particles, c, 255u, 1u);

    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].vec(0x10).y, 35.0f) << "the burst starts 25 above the feet";
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(draws->order(), "RURRR" "RURURR" "UUUUUUUUUU") << "skipped pieces draw their chance only";
    const Block& p1 = particles[0];
    EXPECT_EQ(p1.u16(0x56), 39u);
    EXPECT_EQ(p1.f32(0x08), 0.75f);
    EXPECT_EQ(p1.s16(0x54), 30) << "30 + 0 % 36";
    const Vec3 at = p1.vec(pt::position), v = p1.vec(pt::velocity);
    EXPECT_EQ(at.x, 101.0f) << "the start point in the body matrix";
    EXPECT_EQ(v.x, 274.5f) << "(end - start) x (0.5 x 200 + 83) x k, not normalised";
    EXPECT_EQ(v.y, 0.0f);
    // The 10 comes from the decompose fake, so the sum separates the matrix angle from the
    // constant. Piece 2, further down, shows the bare 10.
    EXPECT_EQ(p1.vec(pt::angles).x, 10.0f + 109.0f) << "piece 1 alone adds 109 to x";
    EXPECT_EQ(p1.vec(pt::angles).y, 20.0f);
    EXPECT_EQ(p1.f32(pt::spin), 2.25f) << "(0.25 x 2 + 1) x k";
    EXPECT_EQ(p1.f32(pt::spin + 8), 3.75f);
    EXPECT_EQ(p1.u32(0x50), 0x39E9u);
    EXPECT_EQ(p1.u32(0x6C), c);
    EXPECT_EQ(p1.u8(0x70), 77u);
    EXPECT_EQ(p1.f32(0x4C), -488.0f * 1.5f) << "-488 x k";
    const Block& p2 = particles[1];
    EXPECT_EQ(p2.u16(0x56), 40u);
    EXPECT_EQ(p2.vec(pt::angles).x, 10.0f) << "no constant on piece 2";
    EXPECT_GT(p2.vec(pt::velocity).y, 0.0f) << "an even draw picks the first end";
    EXPECT_EQ(count(game::fn::particle_spawn), 2u);
    const auto spawn = calls_to(game::fn::particle_spawn)[0];
    EXPECT_EQ(spawn.u32("light_sets"), 3u);
    EXPECT_EQ(spawn.u32("light_word"), 255u);
    EXPECT_EQ(spawn.u32("payload"), 0u);
    EXPECT_EQ(spawn.u32("tag"), 255u);
    EXPECT_EQ(spawn.u32("group"), 1u);
}

TEST_F(DeathImpact, OddDrawsGiveAllTwelveAndThePairSharesItsStart) {
    // The counterpart to the even draws: every optional piece passes its chance, so all twelve are
    // made and their order can be checked against the sprite list.
    const vaddr c = character({0, 0, 0});
    body(c);
    point(dd::piece2_ends, {0, 1, 0});
    point(dd::piece2_ends + 12, {0, -1, 0});
    // The pair has one start, two ends and two angle offsets. The ends are 1 and 2 above the
    // start, and only the second angle entry is filled in, so that it can be told from the first.
    point(dd::pair_start, {7, 8, 9});
    point(dd::pair_ends, {7, 9, 9});
    point(dd::pair_ends + 12, {7, 10, 9});
    point(dd::pair_angles + 12, {1, 2, 3});
    write_f32(dd::pair_size, 0.3f);
    // The sizes are floats, so offset 12 is the fourth entry, which belongs to the last of the
    // twelve pieces.
    write_f32(dd::limb_sizes + 12, 0.9f);
    // The 23 draws are one for piece 1, two for piece 2 and two for each of the ten others: the
    // chance and then the value at 0x54. That value becomes 30 + 1 = 31.
    for (int i = 0; i < 23; i++) draws->script_u32({1});
    call(game::type_death_joint_particles, c, 255u, 1u);

    ASSERT_EQ(particles.size(), 12u);
    // The groups in order of creation: the two fixed pieces, four with sprite 41, the pair with 43
    // and the four limbs with 44.
    const uint16_t sprites[12] = {39, 40, 41, 41, 41, 41, 43, 43, 44, 44, 44, 44};
    for (size_t i = 0; i < 12; i++) EXPECT_EQ(particles[i].u16(0x56), sprites[i]) << "piece " << i + 1;
    EXPECT_LT(particles[1].vec(pt::velocity).y, 0.0f) << "an odd draw picks piece 2's second end";
    EXPECT_EQ(particles[6].vec(pt::position).x, 107.0f);
    EXPECT_EQ(particles[7].vec(pt::position).x, 107.0f) << "one start for both pieces of the pair";
    EXPECT_EQ(particles[6].f32(0x08), 0.3f);
    EXPECT_EQ(particles[7].vec(pt::angles).z, 33.0f) << "the pair's second angle offset";
    EXPECT_EQ(particles[11].f32(0x08), 0.9f) << "the fourth limb's size";
    EXPECT_EQ(particles[2].s16(0x54), 31);
    // A leftover draw would mean that a piece was skipped or had stopped drawing, so this backs up
    // the count of 23.
    EXPECT_EQ(draws->unused(), 0u);
}

TEST_F(DeathImpact, WithoutJointsOrWithAnIdleNibbleOnlyTheBurst) {
    // Only the low four bits of the idle byte matter: 0x0F and 0xFF both hold 15 there and stop
    // the pieces, while 0x0E, one less, lets them through. The burst is made in all four rows.
    struct Case {
        const char* name;
        bool joints;
        uint8_t idle;
        size_t pieces;
    } cases[] = {{"no joint matrices", false, 0, 0}, {"nibble 15", true, 0x0F, 0}, {"byte 0xFF", true, 0xFF, 0},
                 {"nibble 14", true, 0x0E, 2}};
    for (const Case& k : cases) {
        particles.clear();
        bursts.clear();
        const vaddr c = character({0, 0, 0});
        if (k.joints) body(c);
        game::store(rdram, c, cr::idle_bits, k.idle);
        // Draws are scripted only for the row that makes pieces. The rows that stop early must not
        // be given any, or the check for unused draws would fail.
        if (k.pieces != 0)
            for (int i = 0; i < 13; i++) draws->script_u32({0});
        call(game::type_death_joint_particles, c, 255u, 1u);
        EXPECT_EQ(bursts.size(), 1u) << k.name;
        EXPECT_EQ(particles.size(), k.pieces) << k.name;
        EXPECT_EQ(draws->unused(), 0u) << k.name;
    }
}

TEST_F(DeathImpact, TheJointBurstThinsWithViewsAndPlayers) {
    // The rows tell two conditions apart. Last view 2 lowers the count range from 5 to 2 and also
    // narrows the integer range; last view 1 with eight players keeps the 5 but still takes the
    // narrow range 1 and the byte 0xFF.
    struct Case {
        int32_t last_view;
        int8_t players;
        uint32_t count_range, integer_range;
        uint8_t last_byte;
    } cases[] = {{0, 1, 5, 3, 0}, {2, 1, 2, 1, 0xFF}, {1, 8, 5, 1, 0xFF}};
    for (const Case& k : cases) {
        bursts.clear();
        write_u32(dd::last_view_index, static_cast<uint32_t>(k.last_view));
        write_u8(dd::player_count, static_cast<uint8_t>(k.players));
        // No joints are given to this character: the burst is made before they are needed, so the
        // test needs no piece draws.
        call(game::type_death_joint_particles, character({0, 0, 0}), 255u, 1u);
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_EQ(bursts[0].u32(0x0C), k.count_range) << k.last_view << " " << int{k.players};
        EXPECT_EQ(bursts[0].u32(0x34), 6u) << "the joint burst's integer value runs from 6";
        EXPECT_EQ(bursts[0].u32(0x38), k.integer_range);
        EXPECT_EQ(bursts[0].u8(0x58), k.last_byte);
        EXPECT_EQ(bursts[0].s16(0x04), -63);
        EXPECT_EQ(bursts[0].f32(0x1C), 50.0f);
    }
}

// ---------------------------------------------------------------------------
// The impacts.

TEST_F(DeathImpact, ObjectZeroMakesNoImpactAtAll) {
    // The wall stands at x 50, between the two points, so the object number 0 alone has to stop
    // the call. The record must be empty altogether, which covers the line test too.
    const vaddr a = vec(0, {0, 0, 0}), b = vec(1, {100, 0, 0});
    wall_x = 50.0f;
    call(game::func_151BB61C, 0u, a, b, 255u);
    call(game::midpoint_impact_effect, 0u, a, b, 255u, 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

TEST_F(DeathImpact, ALineMeetingNothingRunsOnlyTheOpening) {
    const vaddr c = character({0, 0, 0});
    // The opening effects are made before the line is tested, so they appear on a miss as well.
    // Sound, shake, rumble, ring and light come in that order, and the segment test follows them.
    call(game::func_151BB61C, c, vec(0, {0, 0, 0}), vec(1, {-100, 0, 0}), 255u);
    EXPECT_EQ(order_of({game::fn::sound_random_at.address, game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
                        game::fn::particle_ring_spawn.address, game::fn::light_at_position.address, game::fn::col_segment_test.address}),
              (std::vector<vaddr>{game::fn::sound_random_at.address, game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
                                  game::fn::particle_ring_spawn.address, game::fn::light_at_position.address, game::fn::col_segment_test.address}));
    // The four counts are unsigned, so their sum is 0 only when each of them is 0.
    EXPECT_EQ(count(game::fn::splat_random_on_surface) + surface_blocks.size() + sprays.size() +
                  count(game::fn::simple_object_with_payload),
              0u);
    const auto light = calls_to(game::fn::light_at_position).at(0);
    EXPECT_EQ(light.u32("red"), 255u);
    EXPECT_EQ(light.u32("green"), 97u);
    EXPECT_EQ(light.u32("blue"), 54u) << "orange";
}

TEST_F(DeathImpact, AWallHitBurstsAndSpraysAndMarksWhenTheSurfaceAllows) {
    // The wall lies beyond the second point: the line from (0, 0, 0) through (100, 10, 0) is
    // followed past its end and reaches x 500 after five lengths, at y 5 x 10 = 50.
    wall_x = 500.0f;
    // The allowed pass has to come first. The object lists are not emptied between the passes, so
    // the single mark still found in the second one proves that the refused pass added none. The
    // value also serves as the expected number of splats.
    for (uint32_t allowed : {1u, 0u}) {
        neighbours.clear_calls();
        surface_blocks.clear();
        sprays.clear();
        marks_allowed = allowed;
        // Nine different ids, 60 to 68, so that the last one read back shows the whole list was
        // copied.
        for (uint32_t i = 0; i < 9; i++) write_u32(dd::surface_sprite_ids + 4 * i, 60 + i);
        call(game::func_151BB61C, character({0, 0, 0}), vec(0, {0, 0, 0}), vec(1, {100, 10, 0}), 255u, 3u);
        // The group (the fifth word, on the stack) reaches every effect made.
        for (vaddr at : {game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
                         game::fn::particle_ring_spawn.address, game::fn::light_at_position.address,
                         game::fn::orient_from_triangle.address, game::fn::surface_particle_spray.address}) {
            // The look-ups with [0] further down rely on these lists having an entry, so a missing
            // call ends the test here.
            ASSERT_FALSE(neighbours.calls_to(at).empty()) << std::hex << at;
        }
        EXPECT_EQ(calls_to(game::fn::orient_from_triangle)[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 3}));
        EXPECT_EQ(calls_to(game::fn::surface_particle_spray)[0].words({"tag", "group"}), (std::vector<uint32_t>{255, 3}));
        EXPECT_EQ(calls_to(game::fn::view_shake_at_position)[0].u32("group"), 3u);
        const auto flag = calls_to(game::fn::dbobj_flag_test);
        // The surface is asked exactly once per impact, whether or not the answer allows a mark.
        ASSERT_EQ(flag.size(), 1u);
        EXPECT_EQ(flag[0].u32("index"), 0xFFFFFFFFu) << "the static world";
        ASSERT_EQ(count(game::fn::splat_random_on_surface), allowed);
        if (allowed) {
            const auto splat = calls_to(game::fn::splat_random_on_surface)[0];
            const Vec3 h = vec_at(splat.address("position"));
            EXPECT_EQ(h.x, 500.0f);
            EXPECT_FLOAT_EQ(h.y, 50.0f);
            // The mark goes to group 0 although the impact was called with group 3, which is why
            // marks() reads the lists of group 0.
            EXPECT_EQ(splat.words({"lit", "seventh", "byte_12", "byte_13", "byte_14", "tag", "group"}),
                      (std::vector<uint32_t>{1, 1, 0, 0, 0, 255, 0}));
        }
        // The one real mark (the first pass's) stands in the wall's plane.
        const auto made = marks();
        ASSERT_EQ(made.size(), 1u);
        for (uint32_t v = 0; v < 4; v++)
            EXPECT_NEAR(static_cast<int16_t>(read_u16(made[0] + game::decal::quad + 16 * v)), 500, 1.0f);
        ASSERT_EQ(surface_blocks.size(), 1u);
        const Block& b = surface_blocks[0];
        // The direction is the first point minus the second, (0 - 100, 0 - 10, 0), and keeps its
        // full length. The spray block carries the same vector from offset 0x14.
        EXPECT_EQ(b.vec(0).x, -100.0f) << "thrown back along the line";
        EXPECT_EQ(b.vec(0).y, -10.0f);
        EXPECT_EQ(b.s16(0x0C), 500) << "the wall's triangle";
        EXPECT_EQ(b.f32(0x20), 494.0f);
        // From 0x24 on this is the second block. Its offset 8 holds the point of impact, with the
        // same y of 50 as the splat.
        EXPECT_EQ(b.u32(0x24), 3u);
        EXPECT_EQ(b.u32(0x28), 4u);
        EXPECT_FLOAT_EQ(b.vec(0x24 + 8).y, 50.0f);
        ASSERT_EQ(sprays.size(), 1u);
        const Block& s = sprays[0];
        EXPECT_EQ(s.u32(0x00), 6u);
        EXPECT_EQ(s.u32(0x04), 6u);
        EXPECT_EQ(s.vec(0x14).x, -100.0f);
        EXPECT_EQ(s.f32(0x34), 456.0f);
        EXPECT_EQ(s.s16(0x48), 50);
        EXPECT_EQ(s.s16(0x4A), 20);
        const auto spray = calls_to(game::fn::surface_particle_spray)[0];
        EXPECT_EQ(spray.u32("n"), 9u);
        EXPECT_EQ(read_u32(spray.address("ids") + 8 * 4), 68u) << "the nine ids copied to the stack";
        EXPECT_EQ(count(game::fn::simple_object_with_payload), 0u) << "an upright wall is no overhang";
    }
}

TEST_F(DeathImpact, TheMidpointImpactLooksForAFloorWithinReach) {
    // The midpoint is (50, 100, 0). All three coordinates differ, so a swapped axis would show in
    // the points checked below.
    const vaddr a = vec(0, {0, 0, 0}), b = vec(1, {100, 200, 0});
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(dd::midpoint_sprite_ids + 4 * i, 81 + i);
        write_f32(dd::midpoint_sprite_sizes + 4 * i, 0.5f + static_cast<float>(i));
    }
    // The last two rows have the same three corners with the second and third exchanged. That only
    // turns the facing round, and it alone decides whether the object with a payload is made; the
    // splat is made for both.
    struct Case {
        const char* name;
        std::optional<float> floor;
        int16_t triangle[9];
        size_t splats, timed;
    } cases[] = {{"no floor", std::nullopt, {}, 0, 0},
                 {"a floor", 40.0f, {0, 40, 0, 100, 40, 0, 0, 40, 100}, 1, 0},
                 {"an overhang", 40.0f, {0, 40, 0, 0, 40, 100, 100, 40, 0}, 1, 1}};
    for (const Case& k : cases) {
        neighbours.clear_calls();
        bursts.clear();
        particle_bursts.clear();
        floor_height = k.floor;
        // The floor fake reads the member when it is called, so copying the row before the call is
        // enough. The row without a floor copies zeros that are never handed out.
        std::copy(std::begin(k.triangle), std::end(k.triangle), floor_triangle);
        call(game::midpoint_impact_effect, character({0, 0, 0}), a, b, 255u, 1u);
        EXPECT_EQ(floor_probe.y, 200.0f) << k.name << ": 100 above the midpoint";
        // The search ends 1000 below the midpoint: 100 - 1000 = -900.
        EXPECT_EQ(floor_lowest, -900.0f) << k.name;
        ASSERT_EQ(count(game::fn::splat_random_on_surface), k.splats) << k.name;
        if (k.splats) {
            const Vec3 p = vec_at(calls_to(game::fn::splat_random_on_surface)[0].address("position"));
            EXPECT_EQ(p.x, 50.0f);
            EXPECT_EQ(p.y, 40.0f) << "at the floor height";
            // Marks from earlier rows stay in the list, so the newest at the front is the one this
            // row made.
            expect_mark_on_floor(marks().at(0), 50.0f, 40.0f, 0.0f, 0.0f, k.name);
        }
        EXPECT_EQ(count(game::fn::simple_object_with_payload), k.timed) << k.name;
        EXPECT_EQ(bursts.size(), 1u);
        EXPECT_EQ(particle_bursts.size(), 1u) << k.name << ": the particle burst either way";
    }
    // The record is cleared at the start of each row, so everything from here on looks at the last
    // row, the overhang. Only the seven effects common to all rows are put in order.
    EXPECT_EQ(order_of({game::fn::particle_ring_spawn.address, game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
                        game::fn::sound_random_at.address, game::fn::light_at_position.address, game::fn::burst_spawn_ranged.address,
                        game::fn::particle_burst_from_ranges.address}),
              (std::vector<vaddr>{game::fn::particle_ring_spawn.address, game::fn::view_shake_at_position.address, game::fn::rumble_at_position.address,
                                  game::fn::sound_random_at.address, game::fn::light_at_position.address, game::fn::burst_spawn_ranged.address,
                                  game::fn::particle_burst_from_ranges.address}));
    const auto shake = calls_to(game::fn::view_shake_at_position).at(0);
    EXPECT_EQ((std::vector<uint32_t>{shake.u32("kind"), shake.u32("tag"), shake.u32("group")}),
              (std::vector<uint32_t>{5, 255, 1}))
        << "the impact's tag and group";
    const Block& r = bursts[0];
    EXPECT_EQ(r.vec(0x10).y, 100.0f);
    EXPECT_EQ(r.s16(0x04), -64);
    EXPECT_EQ(r.s16(0x06), 71);
    EXPECT_EQ(r.u32(0x0C), 4u);
    EXPECT_EQ(r.u32(0x34), 7u) << "the integer value runs from 7";
    // The second number is a width, not an upper end: 7 with 3 runs from 7 to 10, and the crowded
    // case at the end, 7 with 1, from 7 to 8.
    EXPECT_EQ(r.u32(0x38), 3u);
    const Block& p = particle_bursts[0];
    EXPECT_EQ(p.u32(0x04), 8u);
    EXPECT_EQ(p.s16(0x18), -63);
    EXPECT_EQ(p.s16(0x1A), 87);
    const auto burst = calls_to(game::fn::particle_burst_from_ranges)[0];
    EXPECT_EQ(burst.u32("n"), 3u);
    EXPECT_EQ(burst.f32("start_offset"), 0.0f);
    EXPECT_EQ(burst.u32("switch_100000"), 1u) << "lit";
    // The lists the burst picks from, still on the stack it was handed (the burst is the last call).
    EXPECT_EQ(read_u32(burst.address("ids") + 4), 82u);
    EXPECT_EQ(read_f32(burst.address("scales") + 4), 1.5f);
    EXPECT_EQ(calls_to(game::fn::sound_random_at).at(0).words({"x", "y", "z"}),
              (std::vector<uint32_t>{float_bits(50.0f), float_bits(100.0f), float_bits(0.0f)}))
        << "at the midpoint";

    // Set only after the checks above, because it changes the burst they read. Clearing the bursts
    // makes entry 0 the one from the new call.
    write_u32(dd::last_view_index, 2);
    bursts.clear();
    call(game::midpoint_impact_effect, character({0, 0, 0}), a, b, 255u, 1u);
    EXPECT_EQ(bursts.at(0).u32(0x0C), 2u) << "three views: 6 to 8 items";
    EXPECT_EQ(bursts.at(0).u8(0x58), 0xFFu);
    EXPECT_EQ(bursts.at(0).u32(0x34), 7u);
    EXPECT_EQ(bursts.at(0).u32(0x38), 1u) << "crowded: 7 to 8";
}

// ---------------------------------------------------------------------------
// The explosion.

TEST_F(DeathImpact, ANullCharacterExplodesIntoNothing) {
    call(game::explosion_effect_b, 0u, 255u, 1u);
    // The character is tested before anything else: no effect is called and no random number is
    // drawn, so later draws would not shift.
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(draws->order(), "");
}

TEST_F(DeathImpact, AGroundedExplosionScorchesTheFloorBelowItsCentre) {
    // The centre lies 135 above the character's feet, and the search runs from there down to 135 -
    // 200 = -65. The middle row finds a floor but with flag byte 0, and must behave exactly like
    // the row with no floor.
    struct Case {
        const char* name;
        std::optional<float> floor;
        uint8_t flags;
        bool scorch;
    } cases[] = {{"on the floor", -5.0f, 1, true}, {"no owner on the floor", -5.0f, 0, false},
                 {"no floor within reach", std::nullopt, 1, false}};
    for (const Case& k : cases) {
        neighbours.clear_calls();
        draws->clear();
        floor_height = k.floor;
        floor_flags = k.flags;
        const vaddr c = character({10, 0, 20});
        call(game::explosion_effect_b, c, 255u, 1u);
        EXPECT_EQ(floor_probe.y, 135.0f) << k.name;
        EXPECT_EQ(floor_lowest, -65.0f) << k.name << ": 200 below the centre";
        ASSERT_EQ(count(game::fn::splat_random_on_surface), k.scorch ? 1u : 0u) << k.name;
        const Vec3 object_at = vec_at(calls_to(game::fn::simple_object_with_payload).at(0).address("position"));
        EXPECT_EQ(object_at.y, k.scorch ? -5.0f : 135.0f) << k.name << ": the handler object at F, else at E";
        EXPECT_EQ(count(game::fn::char_debris_effects), 1u) << k.name;
        EXPECT_EQ(count(game::fn::ring_spawn_pair_variant), 0u) << k.name;
        // Both orders end in URU: the handler object's lifetime, the ring's lifetime and the
        // ring's alpha. A scorch puts one R and five U in front of these.
        EXPECT_EQ(draws->order(), k.scorch ? "RUUUUUURU" : "URU") << k.name << ": the splat's three draws";
        expect_payload_object(1, {10, k.scorch ? -5.0f : 135.0f, 20}, k.name);
        if (!k.scorch) continue;
        // One mark is right only because a single row scorches; the list is not emptied between
        // rows.
        ASSERT_EQ(marks().size(), 1u);
        expect_mark_on_floor(marks()[0], 10.0f, -5.0f, 20.0f, 0.0f, k.name);
        const auto splat = calls_to(game::fn::splat_random_on_surface)[0];
        const Vec3 f = vec_at(splat.address("position"));
        EXPECT_EQ(f.x, 10.0f);
        EXPECT_EQ(f.y, -5.0f) << "at the floor height under E";
        EXPECT_EQ(splat.u32("tag"), 255u);
        EXPECT_EQ(splat.u32("group"), 0u) << "the scorch mark is always in group 0";
    }
    // These checks see the last row, the one without a floor, and so show that debris, rumble,
    // shake and sound do not depend on a scorch.
    const auto debris = calls_to(game::fn::char_debris_effects)[0];
    EXPECT_EQ((std::vector<uint32_t>{debris.u32("splats"), debris.u32("scatter"), debris.u32("pieces"), debris.u32("spray"),
                                     debris.u32("fewer_pieces"), debris.u32("tag"), debris.u32("group")}),
              (std::vector<uint32_t>{0, 0, 1, 0, 0, 255, 1}));
    const auto rumble = calls_to(game::fn::rumble_at_position)[0];
    EXPECT_EQ(rumble.f32("near"), 506.0f);
    EXPECT_EQ(rumble.f32("span"), 1013.0f);
    EXPECT_EQ(rumble.f32("slope"), game::bits_float(0x3A8163D3u));
    EXPECT_EQ(rumble.u32("minimum"), 15u);
    EXPECT_EQ(rumble.u32("range"), 20u);
    EXPECT_EQ(rumble.u32("not_read_a"), 255u) << "the tag and the group follow the range";
    EXPECT_EQ(rumble.u32("not_read_b"), 1u);
    EXPECT_EQ(calls_to(game::fn::view_shake_at_position)[0].words({"near", "span", "slope", "kind", "tag", "group"}),
              (std::vector<uint32_t>{float_bits(506.0f), float_bits(1013.0f), 0x3A8163D3u, 5, 255, 1}));
    // This sound takes the centre as whole numbers, (10, 135, 20), unlike the midpoint impact's
    // sound, whose coordinates arrive as float bits.
    const auto sound = calls_to(game::fn::sound_play_3d)[0];
    EXPECT_EQ((std::vector<uint32_t>{sound.u32("id"), sound.u32("volume"), sound.u32("x"), sound.u32("y"),
                                     sound.u32("z"), sound.u32("near"), sound.u32("far")}),
              (std::vector<uint32_t>{0x60D, 32000, 10, 135, 20, 500, 1000}));
}

// The floor search itself over a collision world: the scorch lies on the
// floor triangle found, as wide as drawn, and the handler object sits on it.
TEST_F(DeathImpact, AGroundedExplosionScorchesTheRealFloorUnderIt) {
    // The real search runs here, so its maths and collision constants must be in memory before the
    // call. The world is one level square at y -5, 500 out from the origin each way.
    test::plant_game_maths(rdram);
    test::plant_collision_constants(rdram);
    test::CollisionWorldBuilder world(rdram, 0x80300000, 0x100000);
    world.static_set(0, test::floor_square(-500, -500, 500, 500, -5));
    world.finish();
    // The searches start from the game's lowest height: the floor lies below 0.
    for (vaddr start : {game::floor_data::floor_start_static, game::floor_data::floor_start_objects_a,
                        game::floor_data::floor_start_objects_b})
        write_f32(start, test::col_constants::no_floor);
    // Replaces the answer set up by the fixture, so floor_height and floor_triangle play no part
    // in this test.
    neighbours.fake(game::fn::floor_find_cached, game::floor_find_cached);
    const vaddr c = character({10, 0, 20});
    game::store(rdram, c, cr::floor_word, 0u);
    // A size draw of 0.5 gives 0.5 x 125 + 204 = 266.5, which is half the width of the mark.
    draws->script_unit({0.5f});
    draws->script_u32({250, 700, 0, 0, 0});  // the mark's byte and lifetime draws first
    call(game::explosion_effect_b, c, 255u, 1u);
    const auto made = marks();
    ASSERT_EQ(made.size(), 1u) << "one scorch";
    expect_mark_on_floor(made[0], 10.0f, -5.0f, 20.0f, 0.5f * 125.0f + 204.0f, "the real floor");
    // 250 % 101 is 48, and 155 + 48 = 203. For the lifetime, 700 % 302 is 96, and 500 + 96 + 20 =
    // 616. Both draws are larger than their modulus, so a missing remainder would show.
    EXPECT_EQ(game::load(rdram, made[0], game::decal::alpha_level), 203u) << "155 + 250 % 101";
    EXPECT_EQ(game::load(rdram, made[0], game::decal::life), 616) << "500 + 700 % 302, plus 20";
    expect_payload_object(1, {10, -5, 20}, "the real floor");
}

TEST_F(DeathImpact, AnAirborneExplosionRingsTheKeptFloorLast) {
    // A floor is on offer here on purpose: a search would succeed, so the count of 0 below shows
    // that an airborne character never asks for one.
    floor_height = -5.0f;
    const vaddr c = character({10, 300, 20});
    game::store(rdram, c, game::blast_character::airborne, 1.0f);
    // Chosen apart from both the character's height of 300 and the offered floor at -5, so the
    // ring's y of 33 + 2 = 35 can only come from this field.
    game::store(rdram, c, cr::floor_y, 33.0f);
    // Whole and unit draws are scripted as two separate lists, each used up in its own order. The
    // 10 gives 120 + 10 % 62 = 130, the 30 an alpha of 230, and the 0.25 below a ring lifetime of
    // 8.5.
    draws->script_u32({10, 30});  // the handler object's lifetime, then the ring's alpha
    draws->script_unit({0.25f});  // the ring's lifetime
    call(game::explosion_effect_b, c, 255u, 1u);
    EXPECT_EQ(count(game::fn::floor_find_cached), 0u) << "no floor search";
    EXPECT_EQ(calls_to(game::fn::simple_object_with_payload).at(0).u32("lifetime"), 130u) << "120 + 10 % 62";
    const auto ring_words = calls_to(game::fn::particle_ring_spawn).at(0);
    EXPECT_EQ((std::vector<float>{ring_words.f32("lifetime"), ring_words.f32("alpha"), ring_words.f32("height")}),
              (std::vector<float>{2.0f * 0.25f + 8.0f, 230.0f, 0.0f}));
    EXPECT_EQ(count(game::fn::splat_random_on_surface) + count(game::fn::char_debris_effects), 0u);
    EXPECT_EQ(vec_at(calls_to(game::fn::simple_object_with_payload).at(0).address("position")).y, 435.0f) << "at E";
    expect_payload_object(1, {10, 435, 20}, "airborne");
    EXPECT_TRUE(marks().empty());
    const auto order = order_of({game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address,
                                 game::fn::light_flash_random.address, game::fn::simple_object_with_payload.address, game::fn::particle_ring_spawn.address,
                                 game::fn::sound_play_3d.address, game::fn::ring_spawn_pair_variant.address});
    EXPECT_EQ(order, (std::vector<vaddr>{game::fn::rumble_at_position.address, game::fn::view_shake_at_position.address, game::fn::burst_preset_spawn.address,
                                         game::fn::light_flash_random.address, game::fn::simple_object_with_payload.address,
                                         game::fn::particle_ring_spawn.address, game::fn::sound_play_3d.address, game::fn::ring_spawn_pair_variant.address}));
    const auto ring = calls_to(game::fn::ring_spawn_pair_variant).at(0);
    const Vec3 p = vec_at(ring.address("centre"));
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 35.0f) << "2.0 above the stored floor, not at the character's height";
    EXPECT_EQ(p.z, 20.0f);
    EXPECT_EQ(ring.u32("pair"), 2u);
    EXPECT_EQ(ring.u32("tag"), 255u);
    EXPECT_EQ(ring.u32("group"), 1u);
    const auto ring_particles = calls_to(game::fn::particle_ring_spawn).at(0);
    EXPECT_EQ(ring_particles.f32("growth"), game::bits_float(0x401DB3FAu));
    EXPECT_GE(ring_particles.f32("lifetime"), 8.0f) << "8 to 10";
    EXPECT_EQ(ring_particles.f32("height"), 0.0f);
}

// ---------------------------------------------------------------------------
// The owner-flag callbacks.

TEST_F(DeathImpact, OwnerFlagCallbacksFollowTheByteOnEveryCall) {
    constexpr vaddr controller = 0x80560000, light = 0x80560100, followed = 0x80560200, emitter = 0x80561000,
                    out = 0x80562000;
    // The callback reaches both objects through pointers in the controller: the light at 0x14 and
    // the followed object at 0x18, whose byte at 0x6F decides.
    write_u32(controller + 0x14, light);
    write_u32(controller + 0x18, followed);
    // The result depends on the followed byte alone. Rows two and three show that any nonzero
    // value is stored as 1, not copied; the last row shows that an off byte of 1 is taken back to
    // 0.
    struct Case {
        uint8_t followed, off_before, off_after;
    } light_cases[] = {{0, 0, 0}, {1, 0, 1}, {200, 0, 1}, {0, 1, 0}};
    for (const Case& k : light_cases) {
        write_u8(followed + 0x6F, k.followed);
        write_u8(light + 0x09, k.off_before);
        EXPECT_EQ(call(game::light_cb_owner_flag, controller), 1);
        EXPECT_EQ(read_u8(light + 0x09), k.off_after) << int{k.followed} << " over " << int{k.off_before};
    }
    write_u32(emitter + 0x188, followed);
    // The sense is the reverse of the light's: an owner byte of 0 writes 1 to the output, and a
    // nonzero byte writes 0 and clears bit 1 of the word at 0x58, 0xFF to 0xFD.
    for (uint8_t owner_byte : {uint8_t{0}, uint8_t{3}}) {
        write_u8(followed + 0x6F, owner_byte);
        write_u32(emitter + 0x58, 0xFF);
        // Starts as neither 0 nor 1, so a path that forgot to write the output would fail in both
        // rounds.
        write_u8(out, 0x55);
        EXPECT_EQ(call(game::emitter_cond_owner_flag, emitter, out), 1);
        EXPECT_EQ(read_u8(out), owner_byte == 0 ? 1u : 0u);
        EXPECT_EQ(read_u32(emitter + 0x58), owner_byte == 0 ? 0xFFu : 0xFDu) << "bit 1 cleared on the set path only";
    }
}

} // namespace death_impact_test
