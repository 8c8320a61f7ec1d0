#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/char_behaviours/state_handlers.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/player/player_moves.h"
#include "player/context_fixture.h"

namespace action_requests_test {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
using Calls = std::vector<std::vector<uint32_t>>;
using test::button_a;
using test::button_b;

class ActionRequests : public test::ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        fake_all(game::fn::char_attach, game::fn::current_char_listener_override, game::fn::char_find_by_type);
        write_f32(cd::plain_b_speed, 1.75f);
    }
    void request(uint32_t pressed, float height = 0.0f, uint32_t machine = 0, uint32_t no_animation = 0) {
        write_u32(game::player_control_data::pad_pressed_port, pressed);
        call(game::func_150642AC, r, pressed, bits(height), no_animation, machine);
    }
    void post(uint8_t k) { set(state, ps::kind_request, k); }
};

TEST_F(ActionRequests, ARequestLastsOneCall) {
    struct Case {
        uint8_t k;
        uint32_t pressed;
        uint32_t machine;
        Calls anims;
    } cases[] = {
        {13, 0, 0, {}},                    // out of range: only cleared
        {200, 0, 0, {}},
        {7, 0, 0, {}},                     // a request without an action
        {6, 0, 0, {}},                     // 6 and 8 need B
        {8, button_a, 0, {}},
        {8, button_b, 0, {{0, 51}}},
        {6, button_b, 1000, {}},           // the machine handled the frame: B is gone
        {9, 0, 0, {{0, 557}}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(state, ps::aim_look, 1);  // keeps the plain B action out of this table
        post(c.k);
        request(c.pressed, 0.0f, c.machine);
        EXPECT_EQ(get(state, ps::kind_request), 0) << int(c.k);
        Calls expected = c.anims;
        for (auto& a : expected) a[0] = r;
        EXPECT_EQ(args_of(game::fn::char_set_animation, 2), expected) << int(c.k);
    }
}

TEST_F(ActionRequests, AMachineResultRemovesBFromThePort) {
    request(button_b | button_a, 0.0f, 999);
    EXPECT_EQ(read_u32(game::player_control_data::pad_pressed_port), button_a);
    EXPECT_TRUE(animations().empty()) << "no plain B action either";
}

TEST_F(ActionRequests, SetRequestsAnimateOnlyFromTheFloor) {
    struct Case {
        uint8_t k;
        float height;
        uint8_t water;
        uint8_t phase;
        uint32_t anim;
        bool attaches;
        size_t detaches;
    } cases[] = {
        {3, 0.5f, 0, 1, 337, false, 0},  // truncated to 0: still the floor
        {3, 1.0f, 0, 2, 0, true, 0},
        {3, 0.0f, 2, 2, 0, true, 0},
        {4, 0.0f, 0, 3, 334, false, 0},
        {4, 3.0f, 0, 0, 0, false, 1},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::water, c.water);
        set(state, ps::aim_look, 1);
        post(c.k);
        request(0, c.height);
        EXPECT_EQ(read_u32(game::character_frame::current_command_word), c.k == 3 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::current_char_listener_override), 1u);
        EXPECT_EQ(get(state, ps::action_phase), c.phase) << int(c.k) << " " << c.height;
        EXPECT_EQ(animations(), (c.anim ? Calls{{r, c.anim}} : Calls{})) << int(c.k) << " " << c.height;
        EXPECT_EQ(args_of(game::fn::char_attach, 4), (c.attaches ? Calls{{r, 23, bits(1.0f), 0}} : Calls{}));
        EXPECT_EQ(neighbours.count(game::fn::char_detach), c.detaches);
        if (c.anim) {
            EXPECT_EQ(get(r, cr::jump_lock), 255);
        }
        set(r, cr::jump_lock, 0);
    }
}

TEST_F(ActionRequests, AWalkToAPointTakesItsTargetFromTheRecord) {
    set(r, cr::held, 0xFF380064);  // x -200, z 100
    set(r, cr::tether, 0x12345678);
    post(1);
    request(0);
    EXPECT_EQ(get(state, ps::drift_target[0]), -200.0f);
    EXPECT_EQ(get(state, ps::drift_target[1]), 100.0f);
    EXPECT_EQ(get(state, ps::drift_time), 13);
    EXPECT_EQ(get(r, cr::heading), 0x5678);
    EXPECT_EQ(animations(), (Calls{{r, 150}}));
}

TEST_F(ActionRequests, ThePlainBActionDependsOnRideModeAndRoom) {
    struct Case {
        const char* name;
        uint8_t link, multiplayer, mode, lock_on;
        uint32_t options, room;
        int16_t wobble;
        uint32_t anim;
        float speed, blend;
    } cases[] = {
        {"on foot", 0, 0, 0, 0, 0, 1, 0, 70, 1.0f, 0.0f},
        {"locked on", 0, 0, 0, 1, 0, 1, 0, 476, 1.75f, 4.0f},
        {"multiplayer without options", 0, 1, 0, 1, 0, 1, 0, 476, 1.75f, 4.0f},
        {"multiplayer option 0x400", 0, 1, 0, 1, 0x400, 1, 0, 853, 1.75f, 4.0f},
        {"multiplayer option 0x800", 0, 1, 0, 1, 0x800, 1, 0, 852, 1.75f, 4.0f},
        {"multiplayer on foot", 0, 1, 0, 0, 0x400, 1, 0, 70, 1.0f, 0.0f},
        {"wobbling", 0, 0, 0, 0, 0, 1, 5, 51, 0.0f, 4.0f},
        {"room 45", 0, 0, 0, 0, 0, 45, 0, 0, 0.0f, 0.0f},
        {"mode 1", 0, 0, 0x11, 0, 0, 1, 0, 0, 0.0f, 0.0f},
        {"riding", 100, 0, 2, 0, 0, 1, 0, 214, 2.5f, 4.0f},
        {"riding in multiplayer", 100, 1, 2, 0, 0, 1, 0, 280, 1.0f, 4.0f},
        {"riding in room 48", 100, 0, 2, 0, 0, 48, 0, 653, 2.5f, 4.0f},
    };
    write_f32(cd::ride_b_speed, 2.5f);
    for (const Case& c : cases) {
        neighbours.clear_calls();
        set(r, cr::link, c.link);
        set(r, cr::landing_marker, 0);
        set(r, cr::speed_y, 0.0f);
        set(state, ps::movement_mode, c.mode);
        set(state, ps::scripted_control, c.lock_on);
        set(state, ps::wobble_timer, c.wobble);
        set(state, ps::action_heading, 0x2222);
        write_u8(game::character_frame::multiplayer_active, c.multiplayer);
        write_u32(cd::frontend_option_word, c.options);
        write_u32(game::control_data::current_room, c.room);
        request(button_b);
        if (c.anim == 0) {
            EXPECT_TRUE(animations().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(args_of(game::fn::char_set_animation, 4), (Calls{{r, c.anim, bits(c.speed), bits(c.blend)}})) << c.name;
        EXPECT_EQ(get(r, cr::landing_stance), 255) << c.name;
        if (c.anim == 70) {
            EXPECT_EQ(get(r, cr::speed_y), -4.0f);
            EXPECT_EQ(get(r, cr::heading), 0x2222);
            EXPECT_EQ(get(r, cr::turn_enable), 1);
        }
    }
}

TEST_F(ActionRequests, ThePlainBActionWaitsForPendingKindsAndLocks) {
    const std::function<void()> blockers[] = {
        [this] { set(state, ps::trigger[1], 5); },
        [this] { set(state, ps::second_pending_kind, 5); },
        [this] { set(r, cr::landing_marker, 255); },
        [this] { set(state, ps::aim_look, 2); },
    };
    for (const auto& block : blockers) {
        SCOPED_TRACE(&block - blockers);
        set(state, ps::trigger[1], 0);
        set(state, ps::second_pending_kind, 0);
        set(state, ps::aim_look, 0);
        set(r, cr::landing_marker, 0);
        block();
        request(button_b);
        EXPECT_TRUE(animations().empty());
    }
    request(button_b, 0.5f);
    EXPECT_TRUE(animations().empty()) << "in the air";
}

} // namespace action_requests_test
