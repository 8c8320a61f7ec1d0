/*
 * Runs the cluster spawner, the mover, the sprite update, the calls that pick clusters by kind and
 * the puff effect against emulated memory, then reads the results back. The fixture fakes sound,
 * view tests, drawing and object removal, and plants a frame table and a camera record. A
 * controller and its sprites are separate listed objects, tied by the controller word in each
 * sprite. Most tests spawn a cluster, overwrite a few fields, run an update and compare fields,
 * faked calls or random draws with numbers worked out by hand. Scripted random words are consumed
 * in order, so they must follow the order of the draws.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "scene_effect_fixture.h"
#include "support/length_spy.h"

namespace particle_clusters_test {

using game::vaddr;
namespace cc = game::cluster_controller;
namespace cs = game::cluster_sprite;
using namespace game::cluster_data;

// An address in emulated memory that SetUp stores as the camera record pointer. Tests write a view
// yaw through it before they update a sprite, since the sprite's frame depends on the camera's
// direction.
constexpr vaddr camera = 0x80310000;

// Controllers and sprites with a scripted view mask.
class ParticleClusters : public test::SceneEffectFixture {
protected:
    // The base set-up must run first, because the fakes and memory writes below use what it
    // prepares. The 0x0707 given to sound_play_3d is the handle a mover should store and later
    // pass on when it updates the sound.
    void SetUp() override {
        SceneEffectFixture::SetUp();
        neighbours.fake(game::fn::object_unlink_free);
        neighbours.fake(game::fn::sound_stop);
        neighbours.fake(game::fn::sound_play_3d, 0x0707);
        neighbours.fake(game::fn::sound_update_position);
        neighbours.fake(game::fn::object_create_from_template56);
        // Stands for a draw that adds one 8-byte display list command: it returns the incoming
        // pointer plus 8. A sprite that is skipped leaves the pointer as it was, so the returned
        // address alone tells the two apart.
        neighbours.fake(game::fn::sprite_object_draw, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(neighbours.last(game::fn::sprite_object_draw).address("dl") + 8);
        });
        // The nth view test since views_tested was last zeroed answers with bit n of visible. With
        // 0b10 the first test says no and the second yes.
        neighbours.fake(game::fn::sphere_in_view, [this](uint8_t*, recomp_context* c) {
            c->r2 = (visible >> static_cast<uint32_t>(views_tested++)) & 1;
        });
        // Entry i holds an address ending in i, so a frame word read back from a sprite names the
        // table index it came from: 0x80090006 is entry 6.
        for (uint32_t i = 0; i < 10; i++) write_u32(sprite_table + 4 * i, 0x80090000 + i);
        // Degrees to byte angles, 256 to a full turn: a yaw of 90 degrees becomes 64.
        write_f32(camera_to_byte_angle, 256.0f / 360.0f);
        write_u32(game::camera_records, camera);
    }

    // Spawns at the point (100, 50, -300) and returns the head of the controller list. That is the
    // new controller because new ones go in at the head; if the controller itself were refused,
    // the head would be an older cluster or 0.
    vaddr spawn(uint32_t sprites, uint32_t kind, vaddr followed = 0, uint32_t small = 0) {
        call(game::particle_cluster_spawn, sprites, followed, kind, 100u, 50u, static_cast<uint32_t>(-300), 0u, 0x33u, 0xFFu,
             1u, small);
        return read_u32(game::object_list_head(0, cc::class_no));
    }
    // Walks the whole sprite list and keeps those whose controller word matches, in list order.
    // The result is a copy, so it can still be compared after the sprites have been destroyed.
    std::vector<vaddr> sprites_of(vaddr c) {
        std::vector<vaddr> out;
        for (vaddr s = read_u32(game::object_list_head(0, cs::class_no)); s != 0; s = read_u32(s + game::listed_object::next))
            if (read_u32(s + cs::controller) == c) out.push_back(s);
        return out;
    }

    uint32_t visible = 0;
    int views_tested = 0;
};

// The placement checks are ranges because the draws are not scripted here; the next test fixes the
// draws and checks exact values.
TEST_F(ParticleClusters, ASpawnedClusterScattersItsSpritesRoundThePoint) {
    const vaddr c = spawn(20, 4);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create)
                  .at(0)
                  .words({"cls", "group", "size", "alignment", "tag", "request"}),
              (std::vector<uint32_t>{cc::class_no, 0, cc::size, 0, 0xFF, 1}))
        << "the controller, of its own size";
    EXPECT_EQ(read_u8(c + cc::kind), 4);
    EXPECT_EQ(read_u8(c + cc::sprites), 20);
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), 800);
    EXPECT_EQ(read_u16(c + cc::sound), 0);
    EXPECT_EQ(read_u8(c + cc::sound_on), 1);
    EXPECT_EQ(read_u8(c + cc::view_mask), 0);
    // The point is packed in halfwords, x above y: 100 and 50 give 0x00640032. The z halfword
    // follows in the next word, and -300 is 0xFED4 there. The low half of that word is 0 for a
    // fixed point and changes when a vector is followed.
    EXPECT_EQ(read_u32(c + cc::follow), 100u << 16 | 50u);
    EXPECT_EQ(read_u32(c + cc::follow_z), 0xFED40000u) << "z, then 0";
    EXPECT_EQ(static_cast<int32_t>(read_u32(c + cc::centre[2])), -300);
    const auto sprites = sprites_of(c);
    ASSERT_EQ(sprites.size(), 20u);
    for (vaddr s : sprites) {
        EXPECT_EQ(read_u32(s + cs::frame), 0x80090006u);
        // Positions are signed halfwords, so they are sign-extended before the spawn point is
        // taken away; without that, a z of -300 would read as 65236.
        const double dx = static_cast<int16_t>(read_u16(s + cs::pos[0])) - 100.0;
        const double dz = static_cast<int16_t>(read_u16(s + cs::pos[2])) + 300.0;
        // One unit above 50, since the stored coordinates have been cut to whole numbers and can
        // lie slightly outside the circle.
        EXPECT_LE(std::hypot(dx, dz), 51.0);
        const int32_t y = static_cast<int16_t>(read_u16(s + cs::pos[1]));
        // The height is a byte less 78, so it runs from 0 - 78 to 255 - 78 = 177 about the point's
        // y.
        EXPECT_GE(y, 50 - 78);
        EXPECT_LE(y, 50 + 177);
        // Seven plus a draw of 0 to 7.
        EXPECT_GE(read_u8(s + cs::turn_rate), 7);
        EXPECT_LE(read_u8(s + cs::turn_rate), 14);
        // The offsets after the 0x10 are the same ones the puff test reads directly in its
        // template.
        EXPECT_EQ(static_cast<int16_t>(read_u16(s + 0x10 + 0x24)), 280);
        EXPECT_EQ(read_u8(s + cs::end_byte), 0xFF);
    }
    // A followed vector; a small cluster; none at all still has its controller.
    const vaddr d = spawn(0, 5, 0x80500000, 1);
    EXPECT_EQ(read_u32(d + cc::follow), 0x80500000u);
    EXPECT_EQ(read_u32(d + cc::follow_z), cc::follows_vector);
    EXPECT_TRUE(sprites_of(d).empty());
    // A refused sprite ends the cluster with those made so far.
    refuse_after = 3;
    // The controller and two sprites come through before the refusal. The controller's sprite
    // count still holds the ten asked for, so that field must not be taken as the number of
    // sprites alive.
    const vaddr e = spawn(10, 6);
    EXPECT_EQ(sprites_of(e).size(), 2u);
    EXPECT_EQ(read_u8(e + cc::sprites), 10);
}

// One sprite from scripted draws: its heading 21 (a byte angle whose sine and
// cosine differ), distance 25, height 156 - 78 above the point and turn rate
// 7 + 5.
TEST_F(ParticleClusters, ASpritesPlaceAndTurnRateComeFromItsFourDraws) {
    // Only the low bits of each word count: 0x15 is heading 21, 0x8000 out of 0x10000 is half of
    // the 50 reach, 0x9C is 156 and the low three bits of 0x0D are 5. The high bits are filled in
    // some words so that a wider read would give another result.
    random->script_u32({0x12345615, 0x00008000, 0xFFFFFF9C, 0x0000000D});
    const vaddr c = spawn(1, 2);
    EXPECT_EQ(random->unused(), 0u);
    // The game's own sine and cosine give the expected values, so the comparison can be exact.
    // Each result has to be copied out of f0 before the next call overwrites it.
    call(game::byte_angle_sinf, 21u);
    const float sine = ctx.f0.fl;
    call(game::byte_angle_cosf, 21u);
    const float cosine = ctx.f0.fl;
    const vaddr s = sprites_of(c).at(0);
    // Heading 21 is about 29.5 degrees, so x is 100 + 12.3, cut to 112, and z is -300 + 21.7, cut
    // towards zero to -278. The height is 50 + 156 - 78 = 128.
    EXPECT_EQ((std::array{static_cast<int16_t>(read_u16(s + cs::pos[0])), static_cast<int16_t>(read_u16(s + cs::pos[1])),
                          static_cast<int16_t>(read_u16(s + cs::pos[2]))}),
              (std::array{static_cast<int16_t>(100.0f + 25.0f * sine), int16_t{50 + 156 - 78},
                          static_cast<int16_t>(-300.0f + 25.0f * cosine)}))
        << "x by the sine, z by the cosine";
    EXPECT_EQ(read_u8(s + cs::turn_rate), 12);
    EXPECT_EQ(read_u8(s + 0x10 + 0x1F), 6);
    EXPECT_EQ(read_u16(s + 0x10 + 0x28), 0x33) << "the caller's halfword";
    EXPECT_EQ(read_u16(s + 0x10 + 0x26), 280);
}

TEST_F(ParticleClusters, ScriptsFindMoveMeasureAndEndClustersByKind) {
    spawn(0, 3);
    // The two spawns run from left to right, so the kind 8 cluster is the newest and heads the
    // list. The search for kind 3 therefore has to pass over it before it finds second.
    const vaddr second = spawn(0, 3), other = spawn(2, 8);
    EXPECT_EQ(static_cast<vaddr>(call(game::cluster_find, 3u)), second) << "the list's first, the newest";
    EXPECT_EQ(static_cast<vaddr>(call(game::cluster_find, 9u)), 0u);
    // Following a vector replaces the packed x and y with an address and sets the marker in the
    // next word, which tells the mover how to read the first one.
    call(game::cluster_follow_ref, 8u, 0x80500000u, 40u);
    EXPECT_EQ(read_u32(other + cc::follow), 0x80500000u);
    EXPECT_EQ(read_u32(other + cc::follow_z), cc::follows_vector);
    EXPECT_EQ(static_cast<int16_t>(read_u16(other + cc::height_offset)), 40);
    call(game::cluster_set_point, 8u, 7u, static_cast<uint32_t>(-2), 9u, 11u);
    // The -2 is masked to its halfword, 0xFFFE, before it is joined to x. Sign-extended, it would
    // overwrite the 7 in the upper half.
    EXPECT_EQ(read_u32(other + cc::follow), 0x0007FFFEu);
    // The low half is back to 0, so the cluster has stopped following the vector it was given
    // before.
    EXPECT_EQ(read_u32(other + cc::follow_z), 0x00090000u);
    // Distance from character 2 to the centre (100, 50, -300).
    const vaddr ch = game::character_of_slot(2);
    write_f32(ch + game::character_record::pos[0], 130.9f);
    write_f32(ch + game::character_record::pos[1], 90.9f);
    write_f32(ch + game::character_record::pos[2], -300.0f);
    EXPECT_EQ(call(game::cluster_distance_to_char, 8u, 2u), 50) << "30 and 40 apart, each truncated first (51 unrounded)";
    // The answer for a kind that is not there is 1, not 0 or a negative value, so a caller cannot
    // tell it from a cluster one unit away.
    EXPECT_EQ(call(game::cluster_distance_to_char, 9u, 2u), 1) << "a missing kind";
    // Ending kind 8 ends its own sprites only, reading each next link first.
    const auto mine = sprites_of(other);
    spawn(2, 3);
    call(game::cluster_destroy_by_kind, 8u);
    std::vector<uint32_t> destroyed;
    for (const auto& c : neighbours.calls_to(game::fn::object_destroy)) destroyed.push_back(c.address("object"));
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{mine[0], mine[1]}));
    // The controller is released by object_unlink_free while its sprites go through
    // object_destroy, so the two calls are counted apart.
    ASSERT_EQ(neighbours.count(game::fn::object_unlink_free), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free)[0].address("object"), other);
    // The stop is called even though no mover update has run here to start a sound.
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 1u);
}

TEST_F(ParticleClusters, CalmSpritesReAimEvery11thUpdateAgitatedEvery3rd) {
    // 800 is the last calm spread and 801 the first agitated one, so the pair checks both the
    // limit and the side on which it falls.
    for (int16_t spread : {800, 801}) {
        SCOPED_TRACE(spread);
        const vaddr c = spawn(1, 1);
        write_u16(c + cc::spread, static_cast<uint16_t>(spread));
        const vaddr s = sprites_of(c)[0];
        // The low four bits of this word count down the updates to the next choice. At zero the
        // very first update chooses, which gives the sequences below a known start.
        write_u32(s + cs::aim, 0);
        std::vector<int> choices;
        for (int u = 0; u < 23; u++) {
            // Clears the draw count, so that u32_draws() covers this update alone.
            random->clear();
            call(game::cluster_sprite_update, s);
            // A choice draws the heading's error besides the two climb draws.
            if (random->u32_draws() == 3) choices.push_back(u);
        }
        const std::vector<int> expected = spread > 800 ? std::vector<int>{0, 3, 6, 9, 12, 15, 18, 21} : std::vector<int>{0, 11, 22};
        EXPECT_EQ(choices, expected);
    }
}

TEST_F(ParticleClusters, ASpriteTurnsTheShorterWayAndPicksItsFrame) {
    const vaddr c = spawn(1, 1);
    const vaddr s = sprites_of(c)[0];
    // The aim word packs the target heading above a four-bit countdown: target 250 with five
    // updates left. As the countdown is not zero, this update keeps its target and only turns
    // towards it.
    write_u32(s + cs::aim, 250u << 4 | 5);
    write_u16(s + cs::heading, 10);
    write_u8(s + cs::turn_rate, 7);
    write_u16(s + cs::climb, 0x500);
    write_f32(camera + game::camera_record::view_yaw, 90.0f);
    call(game::cluster_sprite_update, s);
    // From 10 to 250 is 240 steps up but 16 down through 0, so the turn rate of 7 is subtracted:
    // 10 - 7 = 3.
    EXPECT_EQ(read_u16(s + cs::heading), 3) << "down through 0";
    EXPECT_EQ(read_u32(s + cs::aim), 250u << 4 | 4);
    EXPECT_EQ(static_cast<int16_t>(read_u16(s + cs::climb)), 0x400);
    // Heading 3 at speed 800 with the camera turned a quarter: a little
    // across the view, mostly along it, away from the camera's front.
    const int32_t vx = static_cast<int16_t>(read_u16(s + cs::velocity_x)), vz = static_cast<int16_t>(read_u16(s + cs::velocity_z));
    EXPECT_GT(vx, 0);
    EXPECT_LT(vx, 100);
    EXPECT_LT(vz, -790);
    EXPECT_EQ(read_u32(s + cs::frame), 0x80090009u);
    EXPECT_EQ(read_u16(s + cs::mirror), 0);
}

// An agitated cluster's sprite choosing a heading: the angle of the way to
// the centre (250) plus its error (31 - 15) gives 266, which turns heading 5
// the shorter way down to 247 (the stored 10 would turn it up to 19); it
// climbs or dives round the raised centre; its frame comes from its motion
// across and along a camera turned 30 and 77.5 degrees.
TEST_F(ParticleClusters, ANewHeadingClimbAndFrameFromTheSpritesDraws) {
    const vaddr c = spawn(1, 1);
    write_u16(c + cc::spread, 801);
    write_u16(c + cc::height_offset, 40);  // the centre (100, 50, -300) raised to 90
    const vaddr s = sprites_of(c)[0];
    // The angle service is faked, so the wanted direction is 250 whatever vector it is given. The
    // vector itself is checked separately below.
    neighbours.fake(game::fn::byte_angle_of_xz, 250u);
    auto byte_sin = [&](uint32_t a) { call(game::byte_angle_sinf, a); return ctx.f0.fl; };
    auto byte_cos = [&](uint32_t a) { call(game::byte_angle_cosf, a); return ctx.f0.fl; };
    // The speed is the spread, 801, and z takes the negated cosine. For heading 247, about 12.7
    // degrees below zero, this gives roughly -175 and -781, cut to whole units.
    const int32_t vx = static_cast<int32_t>(byte_sin(247) * 801.0f), vz = static_cast<int32_t>(-byte_cos(247) * 801.0f);
    struct Case {
        int16_t y;       // the sprite's height against 90 + 50 + 7
        float yaw;
        int16_t wanted;  // +0x32
        uint32_t frame;
        uint16_t mirror;
    };
    // The heights lie on the two sides of the limit of 147: a sprite at 148 is above it and dives,
    // while one at exactly 147 still climbs.
    const Case cases[] = {{148, 30.0f, -105, 6, 0}, {147, 77.5f, 105, 9, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yaw);
        // The update changes these fields, so each case plants them again. Left alone, the second
        // case would begin at heading 247 with a countdown of 2 and would make no choice.
        write_u32(s + cs::aim, 0);
        write_u16(s + cs::heading, 5);
        write_u8(s + cs::turn_rate, 7);
        write_u16(s + cs::pos[0], 40);
        write_u16(s + cs::pos[1], static_cast<uint16_t>(k.y));
        write_u16(s + cs::pos[2], static_cast<uint16_t>(-200));
        write_f32(camera + game::camera_record::view_yaw, k.yaw);
        neighbours.clear_calls();
        random->script_u32({0x0000001F, 0x00000085, 0x00000047});
        call(game::cluster_sprite_update, s);
        EXPECT_EQ(random->unused(), 0u);
        EXPECT_EQ(neighbours.last(game::fn::byte_angle_of_xz).held<float>("v", 3), (std::vector<float>{60.0f, 0.0f, -100.0f}))
            << "from the sprite to the centre";
        // The step here is 14, twice the turn rate of 7: 5 - 14 wraps to 247. The calm sprite in
        // the previous test, which made no choice, turned by 7.
        EXPECT_EQ(read_u16(s + cs::heading), 247);
        // 266 keeps only its low byte, 10, when stored. A countdown of 2 lets two updates pass
        // before the next choice, which gives the every-third rhythm of the agitated case above.
        EXPECT_EQ(read_u32(s + cs::aim), 10u << 4 | 2) << "the target's low byte, and a countdown of 2";
        EXPECT_EQ((std::array{static_cast<int32_t>(static_cast<int16_t>(read_u16(s + cs::velocity_x))),
                              static_cast<int32_t>(static_cast<int16_t>(read_u16(s + cs::velocity_z)))}),
                  (std::array{vx, vz}));
        EXPECT_EQ(static_cast<int16_t>(read_u16(s + cs::climb_wanted)), k.wanted);
        EXPECT_EQ(read_u32(s + cs::frame), 0x80090000u + k.frame);
        EXPECT_EQ(read_u16(s + cs::mirror), k.mirror);
    }
}

TEST_F(ParticleClusters, AMoverStepsSixteenUnitsSpreadsWhileFarAndGathersAtItsPoint) {
    const vaddr c = spawn(0, 1);
    // The point is three consecutive halfwords, x and y in the follow word and z at the start of
    // the next. Writing z leaves the halfword after it at 0, so this stays a fixed point.
    write_u16(c + cc::follow, 110);
    write_u16(c + cc::follow + 2, 50);
    write_u16(c + cc::follow_z, static_cast<uint16_t>(-300));
    call(game::target_mover_update, c);
    EXPECT_EQ(static_cast<int32_t>(read_u32(c + cc::centre[0])), 116) << "10 away: 6 beyond";
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::previous[0])), 100);
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), 800) << "near: at the lower bound";
    // The mover always takes a full step when it is off its point: from 116 the target 110 is 6
    // away, and 16 back lands on 100 again. It swings about a near point and does not settle on
    // it.
    call(game::target_mover_update, c);
    EXPECT_EQ(static_cast<int32_t>(read_u32(c + cc::centre[0])), 100);
    // Far from the point the spread grows by ticks + 40 up to 1600.
    write_u16(c + cc::follow, 1000);
    for (int i = 0; i < 5; i++) call(game::target_mover_update, c);
    // One tick plus 40 makes 41 for each update, so five updates reach 1005.
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), 800 + 5 * 41);
    // 1590 + 41 would be 1631, so this update has to stop at the upper bound.
    write_u16(c + cc::spread, 1590);
    call(game::target_mover_update, c);
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), 1600);

    // At its point the spread shrinks by ticks + 40, down to 800.
    const int32_t at[3] = {100, 50, -300};
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(c + cc::centre[i].offset, static_cast<uint32_t>(at[i]));
        write_u16(c + cc::follow + 2 * i, static_cast<uint16_t>(at[i]));
    }
    // 900 - 41 is 859, while 810 - 41 = 769 falls under the lower bound and is raised to 800. The
    // distance is zero in both cases, so the centre must stay where it is.
    for (auto [before, after] : {std::pair{900, 859}, std::pair{810, 800}}) {
        write_u16(c + cc::spread, static_cast<uint16_t>(before));
        call(game::target_mover_update, c);
        EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), after) << before;
    }
    // A followed vector gives the point as three floats.
    write_f32(0x80500000, 150.0f), write_f32(0x80500004, 50.0f), write_f32(0x80500008, -300.0f);
    // The address and the marker go together: without the marker the mover would read the two
    // halves of the address as x and y.
    write_u32(c + cc::follow, 0x80500000);
    write_u32(c + cc::follow_z, cc::follows_vector);
    call(game::target_mover_update, c);
    EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(read_u32(c + cc::centre[0].offset)),
                                    static_cast<int32_t>(read_u32(c + cc::centre[1].offset)),
                                    static_cast<int32_t>(read_u32(c + cc::centre[2].offset))}),
              (std::vector<int32_t>{116, 50, -300}));
}

// Off every axis the way is measured by the length service and the step
// keeps its direction: a per-axis step, an estimate of the length or the
// length of x and z alone each end elsewhere.
TEST_F(ParticleClusters, AMoverMeasuresItsWayWithTheLengthServiceAndStepsAlongIt) {
    // Notes the vectors passed to the length routine while the real routine still supplies the
    // answer, so the step below is a true one.
    test::LengthSpy lengths(neighbours, game::fn::fast_vec3_length, game::fast_vec3_length);
    const vaddr c = spawn(0, 1);
    const int16_t target[3] = {130, 90, -240};
    for (uint32_t i = 0; i < 3; i++) write_u16(c + cc::follow + 2 * i, static_cast<uint16_t>(target[i]));
    call(game::target_mover_update, c);
    EXPECT_TRUE(lengths.saw({30.0f, 40.0f, 60.0f}));
    // The way is 78.1 long, so the factor is 16 / 78.1 = 0.205. That gives 106.1, 58.2 and -287.7,
    // and cutting towards zero makes the last one -287.
    EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(read_u32(c + cc::centre[0].offset)),
                                    static_cast<int32_t>(read_u32(c + cc::centre[1].offset)),
                                    static_cast<int32_t>(read_u32(c + cc::centre[2].offset))}),
              (std::vector<int32_t>{106, 58, -287}))
        << "16 units along (30, 40, 60) / 78.1, each coordinate truncated";
    // At its point, the height offset alone puts the point 150 above it:
    // the spread grows (the offset does not move the mover).
    const int32_t at[3] = {100, 50, -300};
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(c + cc::centre[i].offset, static_cast<uint32_t>(at[i]));
        write_u16(c + cc::follow + 2 * i, static_cast<uint16_t>(at[i]));
    }
    write_u16(c + cc::height_offset, 150);
    write_u16(c + cc::spread, 900);
    call(game::target_mover_update, c);
    EXPECT_EQ(static_cast<int32_t>(read_u32(c + cc::centre[1].offset)), 50);
    EXPECT_EQ(static_cast<int16_t>(read_u16(c + cc::spread)), 941);
}

TEST_F(ParticleClusters, TheMoversMaskDecidesWhereItsSpritesAreDrawn) {
    const vaddr c = spawn(1, 1);
    for (uint32_t i = 0; i < 3; i++) write_u32(c + cc::centre[i].offset, U32(int32_t{30 - 25 * static_cast<int32_t>(i)}));
    // The index of the last view, not a count: 1 makes the mover test two views.
    write_u32(game::last_view_index, 1);
    constexpr vaddr records = 0x80340000;
    write_u32(game::viewports, records);
    write_f32(mover_view_depth, 2345.5f);
    // The first view refuses the sphere and the second accepts it, so the mask must come out with
    // bit 1 alone.
    visible = 0b10;
    call(game::target_mover_update, c);
    EXPECT_EQ(read_u8(c + cc::view_mask), 0b10);
    const auto seen = neighbours.last(game::fn::sphere_in_view);
    EXPECT_EQ((std::array{seen.address("viewport"), seen.address("matrix")}),
              (std::array{records + game::viewport_record::size, game::view_matrices + 64}))
        << "view 1's record and matrix";
    EXPECT_EQ(seen.f32("far"), 2345.5f);
    // Read back after the update, because the mover steps first and tests its new position.
    EXPECT_EQ((std::array{seen.f32("x"), seen.f32("y"), seen.f32("z"), seen.f32("radius"), seen.f32("vertical_radius")}),
              (std::array{static_cast<float>(static_cast<int32_t>(read_u32(c + cc::centre[0].offset))),
                          static_cast<float>(static_cast<int32_t>(read_u32(c + cc::centre[1].offset))),
                          static_cast<float>(static_cast<int32_t>(read_u32(c + cc::centre[2].offset))), 100.0f, 100.0f}))
        << "a sphere of 100 round the mover";
    EXPECT_EQ(read_u16(c + cc::sound), 0x0707) << "the sound plays whatever the mask";
    // It sounds where the mover now is, heard from 100 to 800.
    std::vector<uint32_t> at;
    for (uint32_t i = 0; i < 3; i++) at.push_back(read_u32(c + cc::centre[i].offset));
    const std::vector<uint32_t> sound_words = {game::cluster_data::mover_sound, 10000, 0, 0, at[0], at[1], at[2], 100, 800};
    EXPECT_EQ(neighbours.last(game::fn::sound_play_3d).words({"id", "volume", "pitch", "fx", "x", "y", "z", "near", "far"}),
              sound_words);
    const vaddr s = sprites_of(c)[0];
    // Bit 0 of the mask is clear, so for view 0 the display list pointer comes back unchanged. For
    // view 1 the faked draw moves it on by 8.
    EXPECT_EQ(static_cast<vaddr>(call(game::cluster_sprite_draw, 0x80330000u, s, 0u)), 0x80330000u);
    EXPECT_EQ(static_cast<vaddr>(call(game::cluster_sprite_draw, 0x80330000u, s, 1u)), 0x80330008u);
    // The first update used up two answers. Starting again at zero makes bits 0 and 1 of visible
    // stand for views 0 and 1 once more.
    views_tested = 0;
    call(game::target_mover_update, c);
    // The stored handle is no longer 0, so the second update moves the playing sound and does not
    // start another.
    EXPECT_EQ(neighbours.count(game::fn::sound_update_position), 1u);
    at.clear();
    for (uint32_t i = 0; i < 3; i++) at.push_back(read_u32(c + cc::centre[i].offset));
    EXPECT_EQ(neighbours.last(game::fn::sound_update_position).words({"handle", "volume", "pitch", "fx", "x", "y", "z", "near", "far"}),
              (std::vector<uint32_t>{0x0707, 10000, 0, 0, at[0], at[1], at[2], 100, 800}));
}

TEST_F(ParticleClusters, APuffGoesAheadOfTheCharacterUnlessItIsInWater) {
    const vaddr ch = game::character_of_slot(1);
    // The puff is made only while the character's water level equals this value, so both are set
    // to -10000 to make the character count as dry.
    write_f32(puff_water_level, -10000.0f);
    write_f32(ch + game::character_record::water_y, -10000.0f);
    write_f32(ch + game::character_record::pos[0], 200.25f);
    write_f32(ch + game::character_record::pos[1], 20.75f);
    write_f32(ch + game::character_record::pos[2], -50.0f);
    write_f32(facing_to_radians, 3.14159265f / 180.0f);
    write_f32(ch + game::character_record::facing, 30.0f);
    // Spread 7 from words read as signed (-10 and -15: -3 and -1; unsigned
    // they would give 1 and 3), then range 6 from an unsigned word (1; -3 signed).
    random->script_u32({0xFFFFFFF6, 0xFFFFFFF1, 0xFFFFFFFD});
    call(game::char_spawn_puff_ahead, 1u, 7u, 4u, 6u, 0x199u, 0x77u, 0xAAu, 0xFFu, 3u);
    EXPECT_EQ(random->unused(), 0u);
    const auto puffs = neighbours.calls_to(game::fn::object_create_from_template56);
    ASSERT_EQ(puffs.size(), 1u);
    const vaddr t = puffs[0].address("source");
    // 10 ahead along the facing: x less 10 sin 30, z less 10 cos 30.
    EXPECT_EQ((std::array{static_cast<int16_t>(read_u16(t + 0x10)), static_cast<int16_t>(read_u16(t + 0x12)),
                          static_cast<int16_t>(read_u16(t + 0x14))}),
              (std::array<int16_t, 3>{192, 25, -59}));
    EXPECT_EQ(read_u32(t), 0x80090000u);
    EXPECT_EQ(read_u32(t + 4), 4u + 1u) << "the caller's word plus the range's draw";
    EXPECT_EQ(read_u32(t + 8), 0x77u);
    EXPECT_EQ((std::array{read_u16(t + 0x0C), read_u16(t + 0x0E), read_u16(t + 0x20), read_u16(t + 0x24), read_u16(t + 0x26),
                          read_u16(t + 0x28)}),
              (std::array<uint16_t, 6>{0, 0x100, 0xAA, 0x199, 0x199, 0x200}));
    EXPECT_EQ(read_u8(t + 0x1F), 5);
    EXPECT_EQ(read_u32(t + 0x2C), 0xFFFFFFFFu);
    EXPECT_EQ(puffs[0].words({"use_alt_class", "extra", "end_hook", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFFu, 0xFF, 3}))
        << "in the caller's group, no extra";
    // In water, or with another water level, nothing is made and nothing drawn.
    for (auto setup : {+[](uint8_t* r, vaddr c) { game::write_u8(r, c + game::character_record::water, 1); },
                       +[](uint8_t* r, vaddr c) { game::write_f32(r, c + game::character_record::water_y, 0.0f); }}) {
        const vaddr other = game::character_of_slot(2);
        game::write_f32(rdram, other + game::character_record::water_y, -10000.0f);
        // The plus sign turns both lambdas into plain function pointers, which gives the list a
        // single element type. They can capture nothing, so memory is passed to them.
        setup(rdram, other);
        random->clear();
        call(game::char_spawn_puff_ahead, 2u, 8u, 4u, 3u, 0x199u, 4u, 0xAAu, 0xFFu, 0u);
        // The one call counted is the puff made earlier in the test, since the log has not been
        // cleared.
        EXPECT_EQ(neighbours.count(game::fn::object_create_from_template56), 1u);
        EXPECT_EQ(random->u32_draws(), 0u);
    }
}

} // namespace particle_clusters_test
