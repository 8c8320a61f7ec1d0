/*
 * Runs the game's weather routines on emulated memory and checks their phases, timers, drops,
 * splashes and sound calls. The base fixture sets up the heap, camera and random generator, fakes
 * the sound, sprite, object and floor routines, and resets the weather last. The creation fake
 * records what the weather makes and the destroy fake forgets it, so the live set can be held
 * against the weather's own table and count. A simulated frame is the weather's step followed by
 * the update of the live drops. A derived fixture plants one drop in a hand-made table to test its
 * update alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "game/audio/sound_channels.h"
#include "game/camera/camera_record.h"
#include "game/collision/height_queries.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/weather.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/kernel/scheduler.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace weather_test {

using game::vaddr;
using namespace game::weather_data;
namespace drop = game::weather_drop;
namespace qb = game::sprite_quad_block;

constexpr vaddr cameras = 0x80330000, objects = 0x80500000;
constexpr uint32_t object_stride = 0xC0, handle = 0x1234;
constexpr int32_t eye_x = 1000, eye_y = 50, eye_z = -2000;
constexpr float no_floor = -10000.0f;

// The weather on the real heap and the seeded generator, with camera 0
// looking along -z from (1000, 50, -2000), so the cube's centre is
// (1000, 50, -2500). Sprite objects come from an arena; every live drop runs
// its update once after each frame's step, as the sprite objects' pass
// would, and splashes are only kept.
class Weather : public test::GameFixture {
protected:
    // An object the creation fake handed out, with a copy of the quad block the weather passed in
    // for it.
    struct Created {
        vaddr object;
        std::vector<uint8_t> block;
    };

    // The order matters at the end: the reset is called once the heap, the camera and the fakes
    // stand ready. The largest free block is noted before the weather has run, so that later tests
    // can tell whether its table was given back.
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        random.emplace(neighbours);
        write_u64(game::rand_state, 0x0123456789ABCDEFull);
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
        free_at_start = test::game_heap_largest_free(rdram);
        write_u32(game::camera_records, cameras);
        const float eye[3] = {eye_x, eye_y, eye_z};
        for (uint32_t i = 0; i < 3; i++) game::store(rdram, cameras, game::camera_record::eye[i], eye[i]);
        write_f32(slant_damping, 0.9f);
        write_f32(no_floor_height, no_floor);
        neighbours.fake(game::fn::sound_play, handle);
        neighbours.fake(game::fn::sound_set_param);
        neighbours.fake(game::fn::sound_stop);
        neighbours.fake(game::fn::sprite_quad_init);
        neighbours.fake(game::fn::sprite_object_create, [this](uint8_t* mem, recomp_context* c) {
            // The block is copied out before the refusal check, and its bytes then go into the new
            // object at the offset where the object keeps them. After that the drop fields can be
            // read from the object itself.
            const vaddr block = neighbours.last(game::fn::sprite_object_create).address("block");
            std::vector<uint8_t> bytes(qb::size);
            for (uint32_t i = 0; i < qb::size; i++) bytes[i] = game::read_u8(mem, block + i);
            // A refusal returns a null object and records nothing, so neither the lists nor the
            // next arena address move.
            if (refusals > 0) {
                refusals--;
                c->r2 = 0;
                return;
            }
            // Drops and splashes share one arena, so the next free index is the sum of both lists.
            // With 3 drops and 1 splash made, the next object lies at objects + 4 * 0xC0. Clearing
            // a list makes addresses come round again.
            const vaddr o = objects + object_stride * static_cast<vaddr>(created.size() + splashes.size());
            for (uint32_t i = 0; i < qb::size; i++) game::write_u8(mem, o + qb::in_object + i, bytes[i]);
            // Behaviour 1 marks a falling drop, which joins the live set and gets updates.
            // Whatever has another behaviour is kept as a splash and is not updated.
            if (game::load(mem, o, drop::behaviour) == 1) {
                created.push_back({o, bytes});
                live.insert(o);
            } else {
                splashes.push_back({o, bytes});
            }
            // The cast keeps the address as a signed 32-bit value, because a 32-bit result sits
            // sign-extended in a MIPS register.
            c->r2 = static_cast<int32_t>(o);
        });
        neighbours.fake(game::fn::object_destroy, [this](uint8_t*, recomp_context*) {
            // Destroying only takes the address out of the live set. The object's bytes stay in
            // memory, so a test can still use them afterwards.
            live.erase(neighbours.last(game::fn::object_destroy).address("object"));
        });
        neighbours.fake(game::fn::col_height_nearest, [this](uint8_t*, recomp_context* c) { c->r2 = floor_height; });
        call(game::weather_reset);
    }

    // One frame: the weather's step with these ticks, then every drop's update.
    void frame(uint32_t ticks = 1) {
        step(ticks);
        drops_fall();
    }
    void step(uint32_t ticks) {
        write_u32(game::frame_ticks, ticks);
        call(game::func_15179008, 0u);
    }
    void drops_fall() {
        // Walks a copy of the set, because an update may destroy its drop and the fake then erases
        // it from live, which would invalidate an iterator into the set.
        for (const vaddr o : std::vector<vaddr>(live.begin(), live.end())) call(game::weather_particle_update, o);
    }

    void request(int32_t r) { call(game::weather_request, static_cast<uint32_t>(r)); }

    int8_t phase() { return static_cast<int8_t>(read_u8(weather_state)); }
    int16_t count() { return static_cast<int16_t>(read_u16(weather_drop_count)); }
    int16_t timer() { return static_cast<int16_t>(read_u16(weather_timer)); }
    vaddr table() { return read_u32(weather_drops); }

    // The drops the table holds, in slot order.
    std::vector<vaddr> tracked() {
        std::vector<vaddr> out;
        // Without a table the result is empty. Zero slots are skipped, so a position in the result
        // equals the slot number only while the table has no gaps.
        for (uint32_t i = 0; table() != 0 && i < 300; i++)
            if (const vaddr d = read_u32(table() + 4 * i); d != 0) out.push_back(d);
        return out;
    }

    // Fills the weather to 300 drops with request 4.
    void fill() {
        request(start_now);
        // Filling takes 77 frames: one to start, 75 with four drops each, and one more to enter
        // the full phase. The bound of 80 stops the loop if the phase never comes.
        for (int i = 0; i < 80 && phase() != full; i++) frame();
        // A failed assertion here leaves this helper only, and the calling test goes on. The calls
        // are cleared afterwards so that the tests count just what follows the fill.
        ASSERT_EQ(phase(), full);
        neighbours.clear_calls();
    }

    std::optional<test::RandomDraws> random;
    std::vector<Created> created, splashes;  // drops, splashes
    std::set<vaddr> live;
    uint32_t free_at_start = 0;
    // How many of the next creation calls are turned down; the fake counts it back to zero.
    int refusals = 0;
    // The floor query's answer for whatever position is asked.
    int32_t floor_height = 0;
};

TEST_F(Weather, AShowerStartsFillsHoldsThinsAndEnds) {
    request(shower);
    frame();
    EXPECT_EQ(phase(), filling) << "the reset left the wait over: the shower starts in the next frame";
    EXPECT_NE(table(), 0u);
    EXPECT_EQ(count(), 0);
    const auto played = neighbours.calls_to(game::fn::sound_play);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(
                  {played[0].u32("id"), played[0].u32("volume"), played[0].u32("pan"), played[0].u32("pitch"), played[0].u32("fx")}),
              (std::vector<uint32_t>{0x6F, 200, 0x40, 0, 0x80}));
    // Four drops a frame up to 300; the volume follows from the 12th tick.
    for (int f = 1; f <= 75; f++) {
        neighbours.clear_calls();
        frame();
        ASSERT_EQ(count(), 4 * f) << "frame " << f;
        const auto volume = neighbours.calls_to(game::fn::sound_set_param);
        // One tick passes per frame, so frames 12 to 74 set the volume. In frame 12 there are 48
        // drops, and 48 * 16384 / 300 is 2621 in whole numbers. Frame 75 reaches 300 drops and
        // makes no volume call.
        if (f <= 11 || f == 75) {
            EXPECT_TRUE(volume.empty()) << "frame " << f;
        } else {
            ASSERT_EQ(volume.size(), 2u) << "frame " << f;
            EXPECT_EQ(volume[0].u32("selector"), 8u);
            EXPECT_EQ(volume[0].u32("value"), static_cast<uint32_t>(4 * f * 16384 / 300));
            EXPECT_EQ(volume[1].u32("selector"), 0x2000u);
        }
    }
    EXPECT_EQ(tracked().size(), 300u);
    frame();
    EXPECT_EQ(phase(), full);
    // 120 ticks at full strength; they stand still while the cutscene byte is set.
    const struct {
        uint32_t ticks;
        bool cutscene;
        int16_t timer;
    } hold[] = {{50, false, 50}, {50, true, 50}, {30, true, 50}, {60, false, 110}, {9, false, 119}};
    // The ticks add up as 50, then 80 that do not count, then 60 and 9, which leaves the timer at
    // 119, one short of the limit.
    for (const auto& h : hold) {
        write_u8(game::cutscene_flag, h.cutscene);
        frame(h.ticks);
        EXPECT_EQ(phase(), full);
        EXPECT_EQ(timer(), h.timer);
    }
    write_u8(game::cutscene_flag, 0);
    // Two frames of one tick carry the timer past 119. The phase is looked at only after the
    // second, so this does not pin which of them starts the thinning.
    frame(1);
    frame(1);
    EXPECT_EQ(phase(), thinning);
    // Thinning: four more drops retire each frame and go when they leave
    // the cube; the volume falls with the count from half.
    int frames = 0;
    while (phase() == thinning && frames++ < 300) {
        neighbours.clear_calls();
        // The step and the falling are split here, because the volume is worked out from the count
        // during the step and the drops' updates then lower that count. Twenty ticks move a drop
        // at least 200 units down a cube 1000 high, so retired drops leave within a few frames.
        step(20);
        for (const auto& v : neighbours.calls_to(game::fn::sound_set_param))
            EXPECT_EQ(v.u32("value"), static_cast<uint32_t>(count() * 8192 / 300)) << "frame " << frames;
        drops_fall();
        // A drop that goes must clear its slot and lower the count together, so the two have to
        // agree after each pass.
        ASSERT_EQ(count(), static_cast<int16_t>(tracked().size()));
    }
    EXPECT_EQ(phase(), idle);
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(table(), 0u);
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), handle);
    // The size of the largest free block returns to its first value only if the table's memory is
    // released and joined up with its surroundings again.
    EXPECT_EQ(test::game_heap_largest_free(rdram), free_at_start) << "the table is freed";
    EXPECT_EQ(read_u8(weather_request_byte), shower) << "the request stays";
}

TEST_F(Weather, SplashAttemptsFollowTheCountEachFrame) {
    request(start_now);
    for (int f = 0; f < 80 && phase() != full; f++) {
        neighbours.clear_calls();
        frame();
        // The attempts use the count after the frame's new drops are in: the frame that goes from
        // 28 to 32 drops already makes 32 / 30 = 1 attempt. Each attempt asks for the floor height
        // once, which is why the queries can be counted in its place.
        EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), static_cast<size_t>(count() / 30)) << "count " << count();
    }
    neighbours.clear_calls();
    frame();
    EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), 10u);
}

TEST_F(Weather, ARefusedDropIsTriedAgainAndTheFillStopsAt300) {
    // The refusal hits the first of the four tries in the second frame, so the count falls out of
    // step with multiples of four: 3, then 3 + 74 * 4 = 299. Only one place is then left for the
    // last frame.
    refusals = 1;
    request(start_now);
    frame();
    frame();
    EXPECT_EQ(count(), 3);
    for (int f = 0; f < 74; f++) frame();
    EXPECT_EQ(count(), 299);
    frame();
    EXPECT_EQ(count(), 300) << "one drop, not four";
    EXPECT_EQ(created.size(), 300u);
    std::vector<int16_t> slots;
    for (const vaddr d : tracked()) slots.push_back(game::load(rdram, d, drop::slot));
    // The slots run from 0 to 299 without a gap, so a refused drop used up no slot number.
    for (size_t i = 0; i < slots.size(); i++) ASSERT_EQ(slots[i], static_cast<int16_t>(i));
}

TEST_F(Weather, StartsAfterTheWaitOrAtOnceOnRequestFour) {
    // Each case runs one frame of 5 ticks from a given request and timer. The wait is 600 ticks
    // and is compared before the ticks are added: 595 becomes 600 and stays idle, while a timer
    // already at 600 starts the weather and goes back to 0.
    struct Case {
        int32_t request;
        int16_t timer;
        bool cutscene;
        int8_t phase_after;
        int16_t timer_after;
    };
    const Case cases[] = {
        {thin_out, 599, false, idle, 599}, {stop_quickly, 0, false, idle, 5},  {shower, 594, true, idle, 594},
        {shower, 595, false, idle, 600},   {stop_quickly, 600, false, filling, 0}, {start_now, 0, true, filling, 0},
    };
    for (const Case& c : cases) {
        call(game::weather_reset);
        // The request is written straight into its byte, so the case tests the step without what
        // the request routine does at once. The timer has to be written after the reset, since the
        // reset leaves the wait over.
        write_u8(weather_request_byte, static_cast<uint8_t>(c.request));
        write_u16(weather_timer, static_cast<uint16_t>(c.timer));
        write_u8(game::cutscene_flag, c.cutscene);
        frame(5);
        EXPECT_EQ(phase(), c.phase_after) << c.request << " at " << c.timer;
        EXPECT_EQ(timer(), c.timer_after) << c.request << " at " << c.timer;
        // Ends weather that a case has started, so its drops and table are gone before the next
        // reset.
        request(stop_now);
    }
}

TEST_F(Weather, RequestTwoClearsEverythingAtOnce) {
    fill();
    request(stop_now);
    // The fill cleared the recorded calls, so these 300 come from the request alone, without a
    // frame in between.
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 300u);
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(table(), 0u);
    EXPECT_EQ(test::game_heap_largest_free(rdram), free_at_start);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_stop).at(0).u32("handle"), handle);
    EXPECT_EQ(phase(), idle);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(read_u8(weather_request_byte), 0);
    // Without a table it still stops the sound and clears the counters.
    write_u16(weather_drop_count, 7);
    request(stop_now);
    EXPECT_EQ(neighbours.count(game::fn::sound_stop), 2u);
    EXPECT_EQ(count(), 0);
}

TEST_F(Weather, RequestOneRetiresEveryDropInOneStep) {
    fill();
    request(stop_quickly);
    // With zero ticks nothing moves, so the two phase changes can be seen apart from any falling.
    // The first frame enters the clearing phase; the second marks the drops and turns the request
    // into thin_out.
    frame(0);
    EXPECT_EQ(phase(), clearing);
    frame(0);
    EXPECT_EQ(phase(), thinning);
    EXPECT_EQ(read_u8(weather_request_byte), thin_out);
    for (const vaddr d : tracked()) ASSERT_TRUE(game::load(rdram, d, drop::flags) & drop::retiring);
}

TEST_F(Weather, RequestThreeRefillsWhileThinningAndOnlyStoresOtherwise) {
    fill();
    request(thin_out);
    frame();
    ASSERT_EQ(phase(), thinning);
    request(shower);
    EXPECT_EQ(phase(), filling);
    EXPECT_EQ(read_u8(weather_request_byte), shower);
    // The full phase and a timer of 33 are set by hand, so that a request which restarted the
    // filling or the wait would show in either value.
    write_u8(weather_state, full);
    write_u16(weather_timer, 33);
    request(shower);
    EXPECT_EQ(phase(), full);
    EXPECT_EQ(timer(), 33);
    // A number outside the named requests is stored as it is.
    request(9);
    EXPECT_EQ(read_u8(weather_request_byte), 9);
}

TEST_F(Weather, CalmAndGustTakeTurnsForTheirSpans) {
    EXPECT_EQ(read_u8(weather_flash_timer), 240);
    EXPECT_EQ(read_u8(weather_flash_level), 20);
    // One tick short of the first span of 240, the level must still be the calm one from the
    // reset.
    write_u32(game::frame_ticks, 239);
    call(game::func_15179008, 0u);
    EXPECT_EQ(read_u8(weather_flash_level), 20) << "the first gust comes after 240 ticks";
    int gusts = 0, calms = 0;
    for (int i = 0; i < 400; i++) {
        // A level under 40 tells calm from gust, because the calm levels lie in 20..35 and the
        // gust levels in 170..185.
        const bool was_calm = read_u8(weather_flash_level) < 40;
        // Giving the step exactly the ticks that remain ends one span per call, so 400 calls
        // change sides 400 times, starting with a gust.
        write_u32(game::frame_ticks, read_u8(weather_flash_timer));
        call(game::func_15179008, 0u);
        const uint8_t span = read_u8(weather_flash_timer), level = read_u8(weather_flash_level);
        if (was_calm) {
            gusts++;
            // The braces turn the byte into an int, so a failure prints a number and not a
            // character.
            ASSERT_TRUE(span >= 20 && span <= 50) << int{span};
            ASSERT_TRUE(level >= 170 && level <= 185) << int{level};
        } else {
            calms++;
            ASSERT_TRUE(span >= 60 && span <= 122) << int{span};
            ASSERT_TRUE(level >= 20 && level <= 35) << int{level};
        }
    }
    EXPECT_EQ(gusts, 200);
    EXPECT_EQ(calms, 200);
}

TEST_F(Weather, ANewDropFallsFromAboveOrAnywhereAroundTheEye) {
    call(game::weather_reset);
    // The table is planted at a fixed address, so the spawn routine can be called without starting
    // the weather.
    write_u32(weather_drops, 0x80480000);
    for (uint32_t mode : {0u, 1u}) {
        for (int i = 0; i < 60; i++) {
            const size_t before = created.size();
            // The count chooses the slot for the next drop. Setting it to the number of objects
            // made keeps slot, count and arena index equal through both modes, from 0 to 119.
            write_u16(weather_drop_count, static_cast<uint16_t>(before));
            call(game::weather_particle_spawn, mode, 5u);
            ASSERT_EQ(created.size(), before + 1);
            const vaddr o = created.back().object;
            EXPECT_EQ(read_u32(0x80480000 + 4 * static_cast<vaddr>(before)), o);
            EXPECT_EQ(count(), static_cast<int16_t>(before + 1));
            const int16_t x = game::load(rdram, o, drop::pos[0]), y = game::load(rdram, o, drop::pos[1]),
                          z = game::load(rdram, o, drop::pos[2]);
            // New drops are spread around the eye itself, in z as well, and not around the cube's
            // centre 500 units ahead.
            ASSERT_LE(std::abs(x - eye_x), 499);
            ASSERT_LE(std::abs(z - eye_z), 499);
            if (mode == 0) {
                ASSERT_EQ(y, eye_y + 500);
            } else {
                ASSERT_LE(std::abs(y - eye_y), 499);
            }
            // One draw r from 0 to 9 sets both the speed and the length: with r = 4 the drop falls
            // 14 a tick and is 39 long, so faster drops are longer.
            const int r = game::load(rdram, o, drop::fall_speed) - 10;
            ASSERT_TRUE(r >= 0 && r <= 9);
            EXPECT_EQ(game::load(rdram, o, drop::sizes[1]), 35 + r);
            EXPECT_EQ(game::load(rdram, o, drop::sizes[0]), 4);
            EXPECT_EQ(game::load(rdram, o, drop::slot), static_cast<int16_t>(before));
            EXPECT_EQ(game::load(rdram, o, drop::flags), 5u);
            EXPECT_EQ(game::load(rdram, o, drop::frame_speed), 0x33);
            EXPECT_EQ(game::load(rdram, o, drop::sprite_flags), 0x8C00);
            EXPECT_EQ(game::load(rdram, o, drop::sprite), 17);
            EXPECT_EQ(game::load(rdram, o, drop::behaviour), 1);
            EXPECT_EQ(game::load(rdram, o, drop::slant), 0);
        }
    }
    // The quad's colour is set up with sprite 17 and no mirroring.
    const auto init = neighbours.calls_to(game::fn::sprite_quad_init);
    ASSERT_FALSE(init.empty());
    EXPECT_EQ(std::vector<uint32_t>({init[0].u32("r"), init[0].u32("g"), init[0].u32("b"), init[0].u32("a")}),
              (std::vector<uint32_t>{255, 255, 255, 0x50}));
    // That makes 180 draws for the first mode and 240 for the second, 420 in all. The check stands
    // before the refused spawn below, which might draw as well.
    EXPECT_EQ(random->u32_draws(), 60 * 3 + 60 * 4u) << "x, z and r; y too when the height is random";
    refusals = 1;
    call(game::weather_particle_spawn, 1u, 1u);
    EXPECT_EQ(count(), 120) << "a refused drop changes nothing";
}

// The cube's centre stands 500 units ahead of camera 0's eye (taken in
// whole units), along its view angles, and follows it every frame with drops.
TEST_F(Weather, TheCubeStandsAheadOfTheCameraAndFollowsIt) {
    namespace cr = game::camera_record;
    const auto centre = [&] {
        return std::array<int16_t, 3>{static_cast<int16_t>(read_u16(weather_centre)), static_cast<int16_t>(read_u16(weather_centre + 2)),
                                      static_cast<int16_t>(read_u16(weather_centre + 4))};
    };
    // The fractions show that the eye is cut towards zero: -2000.9 gives -2000 and so a centre at
    // -2500, where rounding down would give -2501.
    const float eye[3] = {1000.7f, 50.9f, -2000.9f};
    for (uint32_t i = 0; i < 3; i++) game::store(rdram, cameras, cr::eye[i], eye[i]);
    call(game::weather_anchor_update);
    EXPECT_EQ(centre(), (std::array<int16_t, 3>{1000, 50, -2500}));
    struct Case {
        float pitch, yaw;
        std::array<int, 3> ahead;  // where 500 units ahead lies from the eye
    };
    constexpr float quarter = 1.5707964f;
    // The last case has a pitch and a yaw of no quarter turn: the pitch's
    // cosine scales the x and z terms.
    for (const Case c : {Case{0.0f, quarter, {-500, 0, 0}}, Case{0.0f, -quarter, {500, 0, 0}}, Case{quarter, 0.0f, {0, 500, 0}},
                         Case{0.5f, 0.8f, {-315, 239, -305}}}) {
        game::store(rdram, cameras, cr::pitch_radians, c.pitch);
        game::store(rdram, cameras, cr::view_yaw_radians, c.yaw);
        call(game::weather_anchor_update);
        const std::array<int16_t, 3> at = centre();
        const int whole_eye[3] = {1000, 50, -2000};
        for (uint32_t i = 0; i < 3; i++) EXPECT_NEAR(at[i], whole_eye[i] + c.ahead[i], 2) << c.pitch << " " << c.yaw << " " << i;
    }

    // A frame with drops moves the centre along with the camera.
    game::store(rdram, cameras, cr::pitch_radians, 0.0f);
    game::store(rdram, cameras, cr::view_yaw_radians, 0.0f);
    request(start_now);
    frame();  // starts
    frame();  // the first drops
    ASSERT_GT(count(), 0);
    game::store(rdram, cameras, cr::eye[0], 3000.0f);
    frame();
    EXPECT_EQ(centre()[0], 3000);
}

// One drop's update against the centre (1000, 50, -2500).
class WeatherDrop : public Weather {
protected:
    // Plants one drop in slot 6 of a hand-made table with a count of 10, as if nine others were
    // there. The gust level is set to 0, since even the calm level of 20 would lean the fall and
    // spoil exact positions.
    void SetUp() override {
        Weather::SetUp();
        const int16_t centre[3] = {1000, 50, -2500};
        for (uint32_t i = 0; i < 3; i++) write_u16(weather_centre + 2 * i, static_cast<uint16_t>(centre[i]));
        write_u32(weather_drops, drops_table);
        write_u32(drops_table + 4 * slot, d);
        write_u16(weather_drop_count, 10);
        write_u8(weather_flash_level, 0);
        place(1000, 50, -2500);
        game::store(rdram, d, drop::fall_speed, 10);
        game::store(rdram, d, drop::slot, slot);
        game::store(rdram, d, drop::flags, 0);
        // The drop was not made by the creation fake, so it must be entered here for its
        // destruction to show.
        live.insert(d);
        write_u32(game::frame_ticks, 1);
    }

    void place(int16_t x, int16_t y, int16_t z) {
        game::store(rdram, d, drop::pos[0], x);
        game::store(rdram, d, drop::pos[1], y);
        game::store(rdram, d, drop::pos[2], z);
    }
    std::array<int16_t, 3> pos() {
        return {game::load(rdram, d, drop::pos[0]), game::load(rdram, d, drop::pos[1]), game::load(rdram, d, drop::pos[2])};
    }
    void update() { call(game::weather_particle_update, d); }

    // The drop lies at the arena's first address, which the creation fake would also hand out
    // first.
    static constexpr vaddr d = objects, drops_table = 0x80480000;
    static constexpr uint32_t slot = 6;
};

TEST_F(WeatherDrop, OpacityFallsWithTheHorizontalDistanceFromTheEye) {
    // The opacity fits 80 * (1 - distance / 1000), cut to a whole number, with height left out. At
    // (1180, -2240) the drop is 180 and 240 away, which makes 300 and gives 56; at 999 the result
    // is below 1 and becomes 0.
    struct Case {
        int16_t x, y, z;
        uint8_t opacity;
        float eye_at_x = static_cast<float>(eye_x);
    };
    // The eye is taken as it is: 500.5 away gives 39 (a truncated eye, 500 away, 40).
    const Case cases[] = {{1000, 300, -2000, 80}, {1000, 50, -2500, 40}, {1180, 50, -2240, 56}, {1000, 50, -2999, 0},
                          {500, 50, -2000, 39, 1000.5f}};
    for (const Case& c : cases) {
        game::store(rdram, cameras, game::camera_record::eye[0], c.eye_at_x);
        place(c.x, c.y, c.z);
        update();
        EXPECT_EQ(game::load(rdram, d, drop::opacity), c.opacity) << c.x << ", " << c.z;
    }
}

TEST_F(WeatherDrop, FallsStraightWhileCalmAndWrapsAtTheCubesFaces) {
    // The cube reaches 500 to each side of the centre, faces included, so y may run from -450 to
    // 550. From -420, three ticks of 10 end on -450 and stay, while four reach -460 and come back
    // 1000 higher at 540. Zero ticks test the x and z faces without a fall.
    struct Case {
        int16_t x, y, z;
        uint32_t ticks;
        std::array<int16_t, 3> after;
        bool wrapped;
    };
    const Case cases[] = {
        {1000, 50, -2500, 3, {1000, 20, -2500}, false},
        {1000, -420, -2500, 3, {1000, -450, -2500}, false},
        {1000, -420, -2500, 4, {1000, 540, -2500}, true},
        {1501, 50, -2500, 0, {501, 50, -2500}, true},
        {1500, 50, -2000, 0, {1500, 50, -2000}, false},
        {499, 50, -3001, 0, {1499, 50, -2001}, true},
    };
    for (const Case& c : cases) {
        // The hidden flag is set again for each case, because a wrap clears it, and a cleared flag
        // tells that a wrap took place.
        game::store(rdram, d, drop::flags, drop::hidden_until_wrap);
        game::store(rdram, d, drop::slant, 0);
        place(c.x, c.y, c.z);
        write_u32(game::frame_ticks, c.ticks);
        update();
        EXPECT_EQ(pos(), c.after) << c.x << ", " << c.y << ", " << c.z;
        EXPECT_EQ(game::load(rdram, d, drop::flags), c.wrapped ? 0u : drop::hidden_until_wrap);
        if (!c.wrapped) {
            EXPECT_EQ(game::load(rdram, d, drop::opacity), 0) << "hidden until it first wraps";
        }
    }
}

TEST_F(WeatherDrop, GustsLeanTheFallUpToTheLimit) {
    write_u8(weather_flash_level, 185);
    uint16_t most = 0;
    for (int i = 0; i < 200; i++) {
        // The drop is put back each time so that it stays well inside the cube. Its slant is left
        // alone and builds up over the 200 updates.
        place(1000, 50, -2500);
        update();
        const uint16_t slant = game::load(rdram, d, drop::slant);
        ASSERT_LE(slant, drop::max_slant);
        most = std::max(most, slant);
    }
    EXPECT_EQ(most, drop::max_slant);
    game::store(rdram, d, drop::slant, drop::max_slant);
    place(1000, 50, -2500);
    write_u32(game::frame_ticks, 10);
    update();
    const auto p = pos();
    EXPECT_GT(p[0], 1000) << "a lean of a byte angle 0x32 drifts towards +x";
    EXPECT_LT(p[1], 50);
    // Ten ticks at speed 10 cover 100 units along the lean, so the downward part must be less than
    // 100.
    EXPECT_GT(p[1], 50 - 100);
}

// The lean: the gust strength times a drawn 128..383, shifted by 9, added and
// damped (K 0.75 here); the fall of 10 a tick for 2 ticks leans by the lean's
// byte angle, the sine on x and the cosine on y.
TEST_F(WeatherDrop, TheGustLeansTheFallByItsDrawnShare) {
    write_f32(slant_damping, 0.75f);
    write_u8(weather_flash_level, 185);
    write_u32(game::frame_ticks, 2);
    struct Case {
        uint16_t slant;
        uint32_t draw;
        uint16_t slant_after;  // (slant + ((185 x 16 x (draw & 0xFF + 128)) >> 9)) x 0.75
    };
    // First case: 0x40 + 128 is 192, 2960 * 192 >> 9 is 1110, and 1110 * 0.75 is cut to 832.
    // Second case: only the draw's low byte counts, so 255 + 128 is 383, 2960 * 383 >> 9 is 2214,
    // and (8192 + 2214) * 0.75 is cut to 7804.
    const Case cases[] = {{0, 0x40, 832}, {0x2000, 0xFFFFFFFF, 7804}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slant);
        game::store(rdram, d, drop::slant, c.slant);
        place(1000, 50, -2500);
        random->script_u32({c.draw});
        update();
        // Nothing left over in the script means that the update did take the draw it was given.
        EXPECT_EQ(random->unused(), 0u);
        EXPECT_EQ(game::load(rdram, d, drop::slant), c.slant_after);
        const uint32_t angle = c.slant_after >> 8;
        // The game's own sine and cosine give the expected position, so it can be compared
        // exactly. Each result must be read from f0 before the next call replaces it.
        call(game::byte_angle_sinf, angle);
        const float sine = ctx.f0.fl;
        call(game::byte_angle_cosf, angle);
        const float cosine = ctx.f0.fl;
        EXPECT_EQ(pos(), (std::array{static_cast<int16_t>(1000.0f + 20.0f * sine), static_cast<int16_t>(50.0f - 20.0f * cosine),
                                     int16_t{-2500}}));
    }
}

TEST_F(WeatherDrop, ARetiringDropGoesWhenItLeavesTheCube) {
    game::store(rdram, d, drop::flags, drop::retiring);
    place(1000, 50, -2500);
    update();
    EXPECT_EQ(live.count(d), 1u) << "still inside";
    // One tick takes the drop from -449 to -459, past the lower face at -450. A drop that is not
    // retiring would wrap here.
    place(1000, -449, -2500);
    write_u32(game::frame_ticks, 1);
    update();
    EXPECT_EQ(live.count(d), 0u);
    EXPECT_EQ(read_u32(drops_table + 4 * slot), 0u);
    EXPECT_EQ(count(), 9);
}

TEST_F(WeatherDrop, ADropOfWeatherAlreadyClearedLeavesTableAndCountAlone) {
    // A drop may outlive the weather's table. Its update must then destroy the object without
    // writing through the null table or taking the count below 0.
    write_u32(weather_drops, 0);
    write_u16(weather_drop_count, 0);
    game::store(rdram, d, drop::flags, drop::retiring);
    place(1000, -449, -2500);
    update();
    EXPECT_EQ(live.count(d), 0u) << "it still goes";
    EXPECT_EQ(count(), 0);
    // A slot outside the table is not written either.
    live.insert(d);
    write_u32(weather_drops, drops_table);
    write_u16(weather_drop_count, 10);
    // The table's last slot is 299, so 300 names the word just behind it. The marker 0xABCD there
    // must survive, and the count must stay at 10.
    game::store(rdram, d, drop::slot, 300);
    write_u32(drops_table + 4 * 300, 0xABCD);
    place(1000, -449, -2500);
    update();
    EXPECT_EQ(read_u32(drops_table + 4 * 300), 0xABCDu);
    EXPECT_EQ(count(), 10);
}

TEST_F(Weather, MarkingRetiresTheHighestDropStillFalling) {
    const vaddr t = 0x80480000;
    write_u32(weather_drops, t);
    write_u16(weather_drop_count, 5);
    const vaddr a = objects, b = objects + object_stride, c = objects + 2 * object_stride;
    // The search runs down from the count. Slot 3 is already retiring, so slot 2 is marked first
    // and then slot 0. Slots 1 and 4 are left unwritten, and slot 5 holds an object although the
    // count of 5 ends the range at slot 4.
    write_u32(t + 4 * 0, a);
    write_u32(t + 4 * 2, b);
    write_u32(t + 4 * 3, c);
    write_u32(t + 4 * 5, objects + 3 * object_stride);  // beyond the count
    game::store(rdram, c, drop::flags, drop::retiring);
    const auto flags = [&](vaddr o) { return game::load(rdram, o, drop::flags) & drop::retiring; };
    call(game::weather_particle_mark_one);
    EXPECT_TRUE(flags(b));
    EXPECT_FALSE(flags(a));
    call(game::weather_particle_mark_one);
    EXPECT_TRUE(flags(a));
    // With no falling drop left in range, the third call must change nothing, least of all the
    // object in slot 5.
    call(game::weather_particle_mark_one);
    EXPECT_FALSE(flags(objects + 3 * object_stride));
}

TEST_F(Weather, SplashesLandOnTheFloorAroundTheCentre) {
    const int16_t centre[3] = {1000, 50, -2500};
    for (uint32_t i = 0; i < 3; i++) write_u16(weather_centre + 2 * i, static_cast<uint16_t>(centre[i]));
    floor_height = -120;
    call(game::weather_splashes_spawn, 0u);
    // The number is taken as signed: -3 makes no attempt, where an unsigned reading would make
    // billions.
    call(game::weather_splashes_spawn, static_cast<uint32_t>(-3));
    EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), 0u);
    call(game::weather_splashes_spawn, 40u);
    ASSERT_EQ(splashes.size(), 40u);
    for (size_t i = 0; i < splashes.size(); i++) {
        const vaddr o = splashes[i].object;
        const auto q = neighbours.calls_to(game::fn::col_height_nearest)[i];
        EXPECT_EQ(static_cast<int16_t>(q.u32("x")), game::load(rdram, o, drop::pos[0]));
        EXPECT_EQ(static_cast<int16_t>(q.u32("z")), game::load(rdram, o, drop::pos[2]));
        // The query starts from a height of 10000, and a null tri_out asks for no triangle back.
        EXPECT_EQ(q.u32("y"), 10000u);
        EXPECT_EQ(q.address("tri_out"), 0u);
        ASSERT_LE(std::abs(game::load(rdram, o, drop::pos[0]) - 1000), 499);
        ASSERT_LE(std::abs(game::load(rdram, o, drop::pos[2]) + 2500), 499);
        EXPECT_EQ(game::load(rdram, o, drop::pos[1]), -120);
        EXPECT_EQ(game::load(rdram, o, drop::flags), 0u);
        EXPECT_EQ(game::load(rdram, o, drop::frame_speed), 128);
        EXPECT_EQ(game::load(rdram, o, drop::sizes[0]), 25);
        EXPECT_EQ(game::load(rdram, o, drop::sizes[1]), 25);
        EXPECT_EQ(game::load(rdram, o, drop::sprite_flags), 0x9804);
        EXPECT_EQ(game::load(rdram, o, drop::sprite), 18);
        EXPECT_EQ(game::load(rdram, o, drop::fall_speed), 0);
        EXPECT_EQ(game::load(rdram, o, drop::behaviour), 14);
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::sprite_quad_init).at(0).u32("a"), 255u);
    const auto made = neighbours.calls_to(game::fn::sprite_object_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{made.u32("tag"), made.u32("group")}), (std::vector<uint32_t>{0xFF, 0}));
    splashes.clear();
    // The floor query now answers with the very value that stands for no floor. Five more attempts
    // bring the queries from 40 to 45, one for each attempt.
    floor_height = static_cast<int32_t>(no_floor);
    call(game::weather_splashes_spawn, 5u);
    EXPECT_TRUE(splashes.empty()) << "no floor, no splash, no second try";
    EXPECT_EQ(neighbours.count(game::fn::col_height_nearest), 45u);
}

} // namespace weather_test
