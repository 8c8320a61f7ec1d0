// Room 26's flicker lamps with the random draws, light messages and asset
// loads faked; the hanging lamp's parts as real class-84 objects on the real
// heap with the real maths, its creators and the world ray faked; and the
// messages of the scene actions reaching the lamp through the real
// broadcast and the real asset-effect message handler.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "game/behaviours/block4/hanging_lamp.h"
#include "game/behaviours/block4/room26_lamps.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/asset_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/screen_globals.h"
#include "game/collision/segment_test.h"
#include "modes/object_fixture.h"
#include "support/game_maths.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"

namespace lamps_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace rl = game::room26_lamps;
namespace ls = game::lamp_swing;
namespace ld = game::lamp_data;
namespace ae = game::asset_effect;
// The two clocks differ in type: frame_time is a float that scales the swing phases, while
// frame_ticks is an integer taken off the hold timer.
constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4, cutscene_flag = 0x800C35EA;

// Fakes the outside calls of the flicker code and records what it sends. A test queues its random
// numbers, calls an update and then compares lamp states, messages and the number of draws.
class RoomLamps : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        enter_game_routines();
        neighbours.fake(fn::rand_u32, [this](uint8_t*, recomp_context* c) {
            draws++;
            // An empty queue yields 999, which is above both flip limits, so a lamp without a
            // queued number keeps its state.
            c->r2 = randoms.empty() ? 999 : randoms.front();
            if (!randoms.empty()) randoms.pop_front();
        });
        neighbours.fake(fn::light_controllers_message, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::light_controllers_message);
            // Messages are kept in arrival order, which lets a test check that one comes before
            // another.
            messages.push_back({received.u32("type"), received.u32("message")});
        });
        // Lamp i answers to light group 40 + i, so a message for lamp 2 must name group 42.
        for (uint32_t i = 0; i < rl::lamp_count; i++) write_u8(rl::group_ids + i, static_cast<uint8_t>(40 + i));
        for (uint32_t i = 0; i < 5; i++) write_u32(rl::asset_ids + 4 * i, 700 + i);
        neighbours.fake(fn::asset_load_inflate, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::asset_load_inflate);
            // Asset 700 + k loads at 0x80400000 + 0x1000 x k, so an address tells which asset was
            // asked for. Asset 704 returns 0x80000000 and stands for a load that fails.
            c->r2 = received.u32("n") == 704 ? 0x80000000u : 0x80400000u + 0x1000u * (received.u32("n") - 700);
        });
    }
    std::deque<uint32_t> randoms;
    uint32_t draws = 0;
    std::vector<std::pair<uint32_t, uint32_t>> messages;  // (light group, message)
};

// State 0 is lit and 1 is dark. The random number is reduced modulo 1000 and flips a lit lamp
// below 35 and a dark one below 70, so each limit is tried from both sides.
TEST_F(RoomLamps, FlipsAtThirtyFivePerMilleLitAndSeventyDark) {
    struct Row {
        const char* what;
        uint8_t state;
        uint32_t r;
        uint8_t after;
        std::vector<uint32_t> sent;
    };
    const Row rows[] = {
        {"lit, 34", 0, 34, 1, {24}},         {"lit, 35 stays", 0, 35, 0, {}},
        {"lit, 2034 is 34", 0, 2034, 1, {24}}, {"dark, 69 lights: the buzz first", 1, 69, 0, {28, 23}},
        {"dark, 70 stays", 1, 70, 1, {}},
    };
    for (const Row& r : rows) {
        messages.clear();
        for (uint32_t i = 0; i < 5; i++) write_u8(rl::lamp_states + i, 0);
        write_u8(rl::lamp_states + 2, r.state);
        // Lamps draw in index order, so the third number belongs to lamp 2 and the 999s hold the
        // other four still.
        randoms = {999, 999, r.r, 999, 999};
        call(game::lamp_flicker_update, 0u);
        EXPECT_EQ(read_u8(rl::lamp_states + 2), r.after) << r.what;
        std::vector<std::pair<uint32_t, uint32_t>> want;
        // Going dark sends message 24 alone. Lighting up sends 28 and then 23, and comparing whole
        // lists fixes that order too.
        for (uint32_t m : r.sent) want.push_back({42, m});
        EXPECT_EQ(messages, want) << r.what << ": lamp 2's own group";
    }
    // The counter runs on over all rows: 5 rows x 5 lamps = 25.
    EXPECT_EQ(draws, 25u) << "one draw per lamp per call";
}

// The update acts for hook 0 and does nothing for hook 1, so a frame that calls both advances the
// animation once. The counter is a byte, so 255 is followed by 0.
TEST_F(RoomLamps, OnlyTheFirstHookStepsTheCounter) {
    write_u8(rl::shared_anim_frame, 255);
    call(game::lamp_flicker_update, 1u);
    call(game::lamp_flicker_noop, 0u);
    EXPECT_EQ(read_u8(rl::shared_anim_frame), 255);
    EXPECT_EQ(draws, 0u);
    call(game::lamp_flicker_update, 0u);
    EXPECT_EQ(read_u8(rl::shared_anim_frame), 0) << "wraps";
}

TEST_F(RoomLamps, SegmentsFollowTheAnimationAndTheLamps) {
    constexpr vaddr dl = 0x80300000;
    struct Row {
        uint8_t frame;
        uint8_t states[5];
        uint32_t first, second;
    };
    // In these rows the second animation entry follows the first in a cycle of three: 0 is paired
    // with 1, and 2 with 0.
    for (const Row& r : {Row{0, {0, 0, 0, 0, 0}, 0, 1}, Row{11, {1, 0, 1, 0, 0}, 2, 0}, Row{255, {0, 1, 0, 0, 1}, 0, 1}}) {
        write_u8(rl::shared_anim_frame, r.frame);
        for (uint32_t i = 0; i < 5; i++) write_u8(rl::lamp_states + i, r.states[i]);
        // Two viewports of one frame write the same commands.
        for (vaddr at : {dl, dl + 0x100}) {
            // The routine returns the address just past its commands, where the caller can go on
            // writing the display list.
            EXPECT_EQ(U32(call(game::block4_assets_load, at)), at + rl::command_bytes);
            // Segments 2 and 3 take the animation entries, and segments 4 to 8 take one lamp each:
            // entry 3 when lit, entry 4 when dark.
            const uint32_t entries[7] = {r.first, r.second, 3u + r.states[0], 3u + r.states[1], 3u + r.states[2],
                                         3u + r.states[3], 3u + r.states[4]};
            for (uint32_t n = 0; n < 7; n++) {
                // Each command is 8 bytes. The low half of its first word is the segment number
                // times four, so segment 2 gives 0xDB060008 and segment 8 gives 0xDB060020. The
                // second word is the address the segment will stand for.
                EXPECT_EQ(read_u32(at + 8 * n), 0xDB060000u | ((2 + n) * 4)) << int{r.frame} << " segment " << 2 + n;
                // Entry 4 is the asset whose load fails, and its result is written into the
                // command unchanged.
                const uint32_t want = entries[n] == 4 ? 0x80000000u : 0x80400000u + 0x1000u * entries[n];
                EXPECT_EQ(read_u32(at + 8 * n + 4), want) << int{r.frame} << " segment " << 2 + n
                                                          << (entries[n] == 4 ? ": a failed load passes through" : "");
            }
        }
    }
    for (const auto& c : neighbours.calls_to(fn::asset_load_inflate)) {
        EXPECT_EQ(c.u32("retain"), rl::keep_level);
        EXPECT_EQ(c.u32("add_ref"), 0u) << "a lookup each viewport raises no use count";
    }
}

// Lamp parts: real class-84 objects with a LampSwingState after a vertex area.
class HangingLamp : public test::ObjectFixture {
protected:
    // Room for two parities x four views x 0x40 bytes = 0x200. The swing state starts straight
    // after this area.
    static constexpr uint32_t copies_bytes = 0x200;
    static constexpr vaddr light = 0x80310000, spawns = 0x80311000, eye = 0x80312000;

    void SetUp() override {
        heap_bytes = 0x40000;
        ObjectFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // Phases wrap at this span, so it has to be in memory before an update runs.
        write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
        write_u32(ld::room_spawn_records, spawns);
        // Record 3 gets a height of 512 at +4, well away from the resting 226, so a test can tell
        // which of the two a lamp hangs from.
        write_f32(spawns + 3 * game::scene_track_state::size + 4, 512.0f);
    }

    // Builds one part at rest: height 226, lamp on, and spawn index 999, which means that no hold
    // is active. Tests then change just the fields they are about.
    vaddr make_part(uint32_t group = 1) {
        const vaddr p = create(ae::class_other, group, 0xFF, ae::vertex_copies + copies_bytes + ls::size);
        // The recorded size must equal the space reserved above, as state() finds the swing state
        // at the same distance.
        write_u32(p + ae::copies_size.offset, copies_bytes);
        // The family decides whether the class handler passes messages on to the part; one with
        // family 0 ignores them.
        write_u8(p + ae::family.offset, game::asset_effect_data::family_toggle);
        // Parity p, view v: its own 0x40 bytes of the area (four vertices).
        for (uint32_t par = 0; par < 2; par++)
            for (uint32_t v = 0; v < 4; v++) write_u32(ae::copy_slot(p, par, v), p + ae::vertex_copies + 0x100 * par + 0x40 * v);
        vaddr s = state(p);
        // Clears the phases, angles, timer and hold before the resting values go in.
        for (uint32_t i = 0; i < ls::size; i += 4) write_u32(s + i, 0);
        write_f32(s + ls::height.offset, 226.0f);
        write_u32(s + ls::spawn_index.offset, 999);
        write_u8(s + ls::on.offset, 1);
        return p;
    }
    vaddr state(vaddr part) { return part + ae::vertex_copies + copies_bytes; }
    // Signed reads are needed for a timer of -1 and for light coordinates below zero.
    int32_t read_s32(vaddr a) { return static_cast<int32_t>(read_u32(a)); }
    int16_t read_s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
};

// lamp_create makes the body, then its light controller, then the beam. The fakes copy the
// templates byte by byte during the call and hand out parts made beforehand, so both the request
// and the state written afterwards can be checked.
TEST_F(HangingLamp, CreateMakesBodyControllerAndBeam) {
    std::vector<std::vector<uint8_t>> templates;
    std::deque<vaddr> parts = {make_part(), make_part()};
    neighbours.fake(fn::asset_effect_create, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::asset_effect_create);
        std::vector<uint8_t> t;
        for (uint32_t i = 0; i < ae::template_size; i++) t.push_back(game::read_u8(r, received.address("source") + i));
        templates.push_back(t);
        // The tail asks for room behind the effect itself, exactly enough for the swing state.
        EXPECT_EQ(received.u32("tail"), ls::size);
        EXPECT_EQ(received.words({"choice", "tag", "group"}), (std::vector<uint32_t>{1, 0xFF, 1}));
        // The first request gets the body and the second the beam. A further request would get 0.
        c->r2 = parts.empty() ? 0 : parts.front();
        if (!parts.empty()) parts.pop_front();
    });
    constexpr vaddr controller = 0x80320000;
    std::vector<uint8_t> controller_template;
    neighbours.fake(fn::light_controller_create, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::light_controller_create);
        for (uint32_t i = 0; i < 6; i++) controller_template.push_back(game::read_u8(r, received.address("templ") + i));
        EXPECT_EQ(received.address("light"), light);
        EXPECT_EQ(received.u32("size"), 4u);
        c->r2 = controller;
    });
    const vaddr body = parts[0], beam = parts[1];
    // make_part already leaves 999 here, so the index is set to 0 first. The 999 found below must
    // then come from lamp_create.
    for (vaddr p : {body, beam}) write_u32(state(p) + ls::spawn_index.offset, 0);
    call(game::lamp_create, light);
    ASSERT_EQ(templates.size(), 2u);
    // update, pre-draw, second path index, message kind
    EXPECT_EQ(templates[0][1], 0);
    // Bytes 1 and 2 choose the update and pre-draw routines. Body and beam differ in both, as the
    // beam also follows the lamp's state and redoes its texture coordinates.
    EXPECT_EQ(templates[0][2], 1);
    EXPECT_EQ(templates[1][1], 1);
    EXPECT_EQ(templates[1][2], 4);
    for (uint32_t k = 0; k < 2; k++) {
        const auto& t = templates[k];
        // Template words are big-endian, so they are put together from the highest byte down.
        auto word = [&](uint32_t at) { return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3]; };
        EXPECT_EQ(word(0x30), 9u);
        EXPECT_EQ(word(0x34), k == 0 ? 427u : 428u);
        EXPECT_EQ(t[0x38], 1) << "the lamp's message kind";
        // These seven words run from +0x08 to +0x20 and are the same for both parts.
        const uint32_t written[7] = {1, 0x00220205u, 0x00040600u, 1, 54, 128, 32};
        for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(word(0x08 + 4 * i), written[i]) << "template word +" << 0x08 + 4 * i;
        EXPECT_EQ(uint32_t{t[0x04]} << 8 | t[0x05], 300u) << "the lifetime";
        EXPECT_EQ((std::vector<uint32_t>{t[0x00], t[0x24], t[0x25]}), (std::vector<uint32_t>{0, 0, 0}))
            << "not timed, no viewport mask";
    }
    EXPECT_EQ(controller_template, (std::vector<uint8_t>{2, 8, 1, 44, 19, controller_template[5]}));
    // The controller keeps the body's address, which is how lamp_light_follow gets from a light to
    // its lamp.
    EXPECT_EQ(read_u32(controller + game::light_controller::block), body);
    for (vaddr p : {body, beam}) {
        const vaddr s = state(p);
        EXPECT_EQ(read_f32(s + ls::height.offset), 226.0f);
        EXPECT_EQ(read_s32(s + ls::spawn_index.offset), 999);
        EXPECT_EQ(read_u8(s + ls::hold.offset), 255);
        // A timer of -1 goes with index 999: both say that no hold is running.
        EXPECT_EQ(read_s32(s + ls::timer.offset), -1);
        EXPECT_EQ(read_u8(s + ls::on.offset), 1);
    }

    // A body that cannot be made: no controller, the beam still is.
    templates.clear();
    // The first half of the test made a controller, so the recorded calls must go before the count
    // below can mean anything.
    neighbours.clear_calls();
    parts = {0, make_part()};
    neighbours.fake(fn::asset_effect_create, [&](uint8_t*, recomp_context* c) {
        templates.push_back({});
        c->r2 = parts.front();
        parts.pop_front();
    });
    call(game::lamp_create, light);
    EXPECT_EQ(templates.size(), 2u);
    EXPECT_EQ(neighbours.count(fn::light_controller_create), 0u);
}

// Each update adds rate x frame time to the two phases, wraps them at 360 and derives the two
// swing angles from their sines.
TEST_F(HangingLamp, PhasesWrapAndTheBeamShowsWithTheLamp) {
    // Phase rates per unit of frame time, then swing sizes; the beam has its own.
    const float rates[4] = {20.0f, 40.0f, 3.0f, 5.0f}, beam_rates[4] = {30.0f, 8.0f, 2.0f, 7.0f};
    // Each table holds the rate of phase a, the rate of phase b, the swing about x and the swing
    // about z, in that order.
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(ld::body_rates + 4 * i, rates[i]);
        write_f32(ld::beam_rates + 4 * i, beam_rates[i]);
    }
    write_f32(frame_time, 0.5f);
    const vaddr body = make_part(), beam = make_part();
    for (vaddr p : {body, beam}) {
        write_f32(state(p) + ls::phase_a.offset, 355.0f);
        write_f32(state(p) + ls::phase_b.offset, 100.0f);
    }
    EXPECT_EQ(call(game::lamp_swing_update, body), 1u);
    const vaddr s = state(body);
    EXPECT_FLOAT_EQ(read_f32(s + ls::phase_a.offset), 5.0f) << "355 + 20 x 0.5 wraps";
    EXPECT_FLOAT_EQ(read_f32(s + ls::phase_b.offset), 120.0f);
    // The phase itself is the sine's argument.
    EXPECT_NEAR(read_f32(s + ls::angle_x.offset), std::sin(5.0f) * 3.0f, 1e-3f);
    // The second phase drives the z angle, and the last float of the table sets its size, here 5.
    EXPECT_NEAR(read_f32(s + ls::angle_z.offset), std::sin(120.0f) * 5.0f, 1e-3f);

    for (auto [on, kind] : {std::pair{uint8_t{1}, ld::beam_shown}, {uint8_t{0}, ld::beam_hidden}}) {
        write_u8(state(beam) + ls::on.offset, on);
        // The beam's update steps its phases as well as choosing the draw kind, so these two
        // passes move phase a from 355 through 370, which wraps to 10, to 25, and phase b from 100
        // through 104 to 108.
        EXPECT_EQ(call(game::lamp_swing_update_lit, beam), 1u);
        EXPECT_EQ(static_cast<int8_t>(read_u8(beam + ae::draw_kind.offset)), kind);
    }
    // The beam swings by its own floats: two updates of 30 x 0.5 and 8 x 0.5.
    const vaddr b = state(beam);
    EXPECT_FLOAT_EQ(read_f32(b + ls::phase_a.offset), 25.0f) << "355 + 2 x 15 wraps";
    EXPECT_FLOAT_EQ(read_f32(b + ls::phase_b.offset), 108.0f);
    EXPECT_NEAR(read_f32(b + ls::angle_x.offset), std::sin(25.0f) * 2.0f, 1e-3f);
    EXPECT_NEAR(read_f32(b + ls::angle_z.offset), std::sin(108.0f) * 7.0f, 1e-3f);
}

// A hold hangs the lamp at a spawn record's height. Its timer falls by the elapsed ticks whether
// or not a cutscene runs, but the height follows the record during a cutscene only. An index that
// leads to no usable record leaves the lamp at 226 while the hold itself goes on.
TEST_F(HangingLamp, HoldFollowsTheSpawnRecordInCutscenesUntilTheTimerRunsOut) {
    struct Row {
        const char* what;
        int32_t index, timer;
        uint8_t cutscene;
        int32_t ticks;
        int32_t index_after, timer_after;
        float height;
    };
    const Row rows[] = {
        {"no hold", 999, 5, 1, 2, 999, 5, 226.0f},
        {"held in a cutscene", 3, 5, 1, 2, 3, 3, 512.0f},
        {"held outside a cutscene", 3, 5, 0, 2, 3, 3, 226.0f},
        {"timer reaches 0: still held", 3, 2, 1, 2, 3, 0, 512.0f},
        {"timer below 0 ends it", 3, 1, 1, 2, 999, -1, 226.0f},
        {"an index past memory rests", 0x7FFFFFF, 50, 1, 2, 0x7FFFFFF, 48, 226.0f},
        {"a negative index rests", -5, 50, 1, 2, -5, 48, 226.0f},
    };
    // One part serves every row, so the height carries over. The 226 that follows a 512 shows that
    // the resting height is written back, not just left alone.
    const vaddr p = make_part();
    const vaddr s = state(p);
    for (const Row& r : rows) {
        write_u32(s + ls::spawn_index.offset, U32(r.index));
        write_u32(s + ls::timer.offset, U32(r.timer));
        write_u8(cutscene_flag, r.cutscene);
        write_u32(frame_ticks, U32(r.ticks));
        // The timer must run before the height. In the row that starts at 1 with 2 ticks, the hold
        // ends at -1 and the height is back at 226 in the same pass.
        call(game::lamp_attach_timer, p);
        call(game::lamp_hang_height, p);
        EXPECT_EQ(read_s32(s + ls::spawn_index.offset), r.index_after) << r.what;
        EXPECT_EQ(read_s32(s + ls::timer.offset), r.timer_after) << r.what;
        EXPECT_EQ(read_f32(s + ls::height.offset), r.height) << r.what;
    }
}

TEST_F(HangingLamp, MessagesHoldAndToggle) {
    const vaddr p = make_part(), s = state(p);
    constexpr vaddr record = 0x80313000;
    // The hold record is a spawn index, a timer and, at +8, one byte for the hold value.
    write_u32(record, 3);
    write_u32(record + 4, 90);
    write_u8(record + 8, 7);
    call(game::lamp_message, p, record, 29u);
    EXPECT_EQ(read_s32(s + ls::spawn_index.offset), 3);
    EXPECT_EQ(read_s32(s + ls::timer.offset), 90);
    EXPECT_EQ(read_u8(s + ls::hold.offset), 7);
    // Code 31 is unknown to the lamp, and code 29 comes here without a record. Neither may disturb
    // the hold set above.
    call(game::lamp_message, p, 0u, 31u);
    call(game::lamp_message, p, 0u, 29u);
    EXPECT_EQ(read_u8(s + ls::on.offset), 1) << "other codes change nothing";
    EXPECT_EQ(read_s32(s + ls::spawn_index.offset), 3) << "a hold without its record is ignored";
    call(game::lamp_message, p, 0u, 30u);
    EXPECT_EQ(read_u8(s + ls::on.offset), 0);
    // 0x11E has the low byte 0x1E, which is 30, so this is a second toggle.
    call(game::lamp_message, p, 0u, 0x11Eu);  // only the low byte is the code
    EXPECT_EQ(read_u8(s + ls::on.offset), 1) << "two toggles restore the lamp";
}

// The controller's update casts a ray from the pivot along the beam and puts the light where it
// hits, or at the beam's end when nothing is hit.
TEST_F(HangingLamp, LightSitsAtTheRayHitOrTheBeamEnd) {
    // The beam is 1108 units long before scaling, so its end lies 554 below the pivot: 226 - 554 =
    // -328.
    write_f32(ld::light_scale, 0.5f);
    const vaddr body = make_part();
    constexpr vaddr controller = 0x80320000;
    write_u32(controller + game::light_controller::light.offset, light);
    write_u32(controller + game::light_controller::block, body);
    struct Row {
        const char* what;
        bool hit;
        uint8_t on;
        int16_t x, y, z;
        uint8_t off;
    };
    // Hit coordinates are cut towards zero when stored as 16-bit integers: -12.9 becomes -12, not
    // -13.
    const Row rows[] = {
        {"no hit: 1108 x 0.5 below the pivot", false, 1, 0, 226 - 554, 0, 0},
        {"hit: the hit point, truncated", true, 1, -12, 40, 7, 0},
        {"lamp off", true, 0, -12, 40, 7, 1},
    };
    for (const Row& r : rows) {
        write_u8(state(body) + ls::on.offset, r.on);
        neighbours.clear_calls();
        neighbours.fake(fn::col_segment_test, [&](uint8_t* m, recomp_context* c) {
            // The outputs are written for a hit alone, so in the first row the light's position
            // has to come from the beam's end.
            if (r.hit) {
                const test::DeclaredCall call = neighbours.last(fn::col_segment_test);
                game::write_f32(m, call.address("out_x"), -12.9f);
                game::write_f32(m, call.address("out_y"), 40.5f);
                game::write_f32(m, call.address("out_z"), 7.2f);
            }
            c->r2 = r.hit ? 1 : 0;
        });
        EXPECT_EQ(call(game::lamp_light_follow, controller), 1u);
        const auto calls = neighbours.calls_to(game::fn::col_segment_test);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].f32("y"), 226.0f) << "from the pivot";
        // The direction carries the whole length of the beam and is not a unit vector.
        EXPECT_EQ(calls[0].f32("dy"), -554.0f) << "towards the beam's end";
        EXPECT_EQ(calls[0].f32("max_distance"), 0.0f) << "no distance limit";
        EXPECT_EQ(read_s16(light + 0x0E), r.x) << r.what;
        EXPECT_EQ(read_s16(light + 0x10), r.y) << r.what;
        // A lamp that is off still has its light moved; the byte at +0x09 is what turns the light
        // off.
        EXPECT_EQ(read_s16(light + 0x12), r.z) << r.what;
        EXPECT_EQ(read_u8(light + 0x09), r.off) << r.what;
    }
    // Swung 30 about x, the beam leans out along z as far as the sine takes it.
    write_f32(state(body) + ls::angle_x.offset, 30.0f);
    neighbours.clear_calls();
    call(game::lamp_light_follow, controller);
    const auto swung = neighbours.calls_to(game::fn::col_segment_test).at(0);
    EXPECT_NEAR(swung.f32("dx"), 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(swung.f32("dz")), 554.0f * 0.5f, 1e-2f);
}

// The beam's texture coordinates are worked out again for each view, from the direction in which
// the eye sees the lamp from above. Parity and view together choose the vertex copy that is
// rewritten.
TEST_F(HangingLamp, BeamTextureFacesTheCamera) {
    write_f32(ld::beam_scale, 2.0f);
    write_f32(ld::eye_guard, 1.0f);
    write_f32(ld::beam_u_factor, 0.5f);
    write_f32(ld::beam_t_factor, 0.25f);
    // The routine returns a pointer to the eye position, so each row can move the camera by
    // writing to that address.
    neighbours.fake(fn::camera_eye_position, [](uint8_t*, recomp_context* c) { c->r2 = eye; });
    write_u8(game::frame_parity, 1);
    const vaddr beam = make_part();
    // Seventeen vertices in a buffer of their own: only sixteen are redone.
    constexpr vaddr vertices = 0x80314000;
    // A slot from make_part has room for four vertices, too few for this test, so the slot of
    // parity 1 and view 2 is pointed at a larger buffer.
    write_u32(ae::copy_slot(beam, 1, 2), vertices);
    for (uint32_t i = 0; i < 17; i++) {
        write_u16(vertices + 16 * i, 10);
        write_u16(vertices + 16 * i + 2, static_cast<uint16_t>(-20));
        write_u16(vertices + 16 * i + 4, 4);
        // The texture coordinates start as sentinels, so a vertex that was skipped can be
        // recognised.
        write_u16(vertices + 16 * i + 8, 0x1111);
        write_u16(vertices + 16 * i + 10, 0x2222);
    }
    struct Row {
        const char* what;
        float ex, ez;
        uint16_t s, t;
    };
    // Away from the pivot, the across direction is (ez, -ex) divided by the eye's horizontal
    // distance. For an eye at (9, 0) it is (0, -1), and s = (-8 x 0.5 + 26) x 32 = 704.
    const Row rows[] = {
        // The vertex scaled by 2 is (20, -40, 8): s = (20 x 0.5 + 26) x 32 with x across;
        // y = -40 + 226 gives t = (186 x 0.25 + 81) x 32.
        {"eye above the pivot: across is x", 0.5f, -1.0f, 1152, 4080},
        {"eye along z", 0.0f, 7.0f, 1152, 4080},
        {"eye along x: across is -z", 9.0f, 0.0f, 704, 4080},
        {"eye at (3, 4)", 3.0f, 4.0f, 1011, 4080},  // (20 x 0.8 - 8 x 0.6) x 0.5 + 26 = 31.6
    };
    for (const Row& r : rows) {
        write_f32(eye, r.ex);
        // The eye's height is the same in each row and has no part in the expected values.
        write_f32(eye + 4, 1000.0f);
        write_f32(eye + 8, r.ez);
        EXPECT_EQ(call(game::lamp_beam_predraw, beam, 2u), 1u);
        EXPECT_EQ(read_u16(vertices + 8), r.s) << r.what;
        EXPECT_EQ(read_u16(vertices + 10), r.t) << r.what;
        // Index 15 is the last vertex to be redone, so it must match the first.
        EXPECT_EQ(read_u16(vertices + 16 * 15 + 8), r.s) << r.what;
        EXPECT_EQ(read_u16(vertices + 16 * 16 + 8), 0x1111) << "the seventeenth stays";
    }
    // The frame's matrix: the swing (none) scaled, with the pivot height.
    constexpr vaddr m = 0x80315000, fixed = 0x80315100;
    // The scale stands on the diagonal and the pivot height in the last row, where the scale does
    // not touch it: 226, not 452.
    const float want[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 226, 0, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, want[i]);
    // The expected matrix goes through the game's own conversion, so both sides round alike and
    // can be compared word for word.
    call(game::mtx_to_fixed, m, fixed);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(ae::matrix_of(beam, 1) + i), read_u32(fixed + i)) << i;

    // The body's pre-draw writes the same kind of matrix, with its own scale.
    write_f32(ld::body_scale, 3.0f);
    const float body_want[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 226, 0, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, body_want[i]);
    call(game::mtx_to_fixed, m, fixed);
    // The body's routine runs on the same part and overwrites the matrix of the same parity, so
    // the new scale of 3 proves that it wrote there.
    EXPECT_EQ(call(game::lamp_body_predraw, beam, 0u), 1u);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(ae::matrix_of(beam, 1) + i), read_u32(fixed + i)) << i;
}

// The scene actions' messages reach both parts of every lamp through the
// real class broadcast and the real class-84 message handler.
TEST_F(HangingLamp, BroadcastsReachTheLampThroughTheAssetEffectHandler) {
    // The broadcast reaches an object through its class's message slot, so the handler must be in
    // place before the first message goes out.
    set_handler(ae::class_other, game::object_class_descriptor::message, 0x1513BA78);
    // Each list names two classes, with the lamp's class second here and first in the hold list. A
    // broadcast that stopped after one entry would miss the toggle.
    write_u32(ld::toggle_classes, 56);
    write_u32(ld::toggle_classes + 4, ae::class_other);
    write_u32(ld::hold_classes, ae::class_other);
    write_u32(ld::hold_classes + 4, 56);
    // The parts are put in different groups to show that a broadcast does not stop at one of them.
    const vaddr body = make_part(1), beam = make_part(0);
    const vaddr other = make_part(1);
    write_u8(other + ae::family.offset, 0);  // an asset effect of no family ignores them
    call(game::type_spawn_broadcast30);
    EXPECT_EQ(read_u8(state(body) + ls::on.offset), 0);
    EXPECT_EQ(read_u8(state(beam) + ls::on.offset), 0) << "both groups";
    EXPECT_EQ(read_u8(state(other) + ls::on.offset), 1);
    call(game::type_spawn_broadcast30);
    EXPECT_EQ(read_u8(state(body) + ls::on.offset), 1) << "two messages 30 restore it";

    // The three arguments become the hold's index, timer and hold value. The last is kept as a
    // byte, so 0x1FF arrives as 0xFF.
    call(game::type_spawn_broadcast29, 3u, 45u, 0x1FFu);
    for (vaddr p : {body, beam}) {
        EXPECT_EQ(read_s32(state(p) + ls::spawn_index.offset), 3);
        EXPECT_EQ(read_s32(state(p) + ls::timer.offset), 45);
        EXPECT_EQ(read_u8(state(p) + ls::hold.offset), 0xFF);
    }
    // The message-30 toggle straight through the class handler.
    call(game::asset_effect_message, body, 0u, 30u);
    // The hold left the lamp on after its two toggles, so this third one turns it off.
    EXPECT_EQ(read_u8(state(body) + ls::on.offset), 0);
}

} // namespace lamps_test
