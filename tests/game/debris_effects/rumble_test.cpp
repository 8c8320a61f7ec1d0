// Rumble objects over recording fakes of the controller service, the object
// lists, fades and cameras: the start gate, the per-frame strength updates,
// the distance fall-off and the per-view spawners.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/characters/character_frame.h"
#include "game/debris_effects/rumble.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/vectors.h"
#include "game/framework/controllers.h"
#include "game/lights/view_shake.h"
#include "game/menus/iris.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "support/game_fixture.h"
#include "game/gfx/leaf_maths.h"
#include "game/menus/screen_fades.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace data = game::rumble_data;
namespace ro = game::rumble_object;
namespace fb = game::falloff_block;
// This address goes into slot 0 of the strength handler table, so counting calls to it tells how
// often an update ran handler 0.
constexpr vaddr handler_routine = 0x15AA0000;

// Runs the rumble routines with every service they call replaced by a recording fake.
// object_create returns the fixed address object, so a test can read the new object's fields
// directly after a start.
class RumbleTest : public test::GameFixture {
protected:
    static constexpr vaddr descriptor = 0x80600000;
    static constexpr vaddr object = 0x80600100;
    static constexpr vaddr eye = 0x80600200;
    static constexpr vaddr position = 0x80600300;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake(game::fn::object_create, object);
        neighbours.fake_all(game::fn::rumble_pulse_set, game::fn::rumble_stop, game::fn::fade_level,
                            game::fn::object_destroy, game::fn::object_retire, game::fn::object_unlink_free,
                            game::fn::object_broadcast_classes, game::fn::func_15164F0C, game::fn::rand_u32);
        neighbours.fake(handler_routine);
        neighbours.fake(game::fn::camera_eye_position, eye);
        write_u32(data::strength_handlers, handler_routine);
        // Comes last in the set-up because open_gate also empties the call log, so each test
        // starts with no recorded calls.
        open_gate();
    }

    void set_descriptor(uint8_t flags, int16_t duration, uint8_t strength, uint8_t mask, int8_t handler = -1) {
        // The eight descriptor bytes are flags, an unused zero, the duration high byte first,
        // strength, player mask, handler index and a zero. A duration of 300 is 0x012C and goes in
        // as 0x01, 0x2C; the default handler -1 goes in as 0xFF.
        write_bytes(descriptor, {flags, 0, static_cast<uint8_t>(duration >> 8), static_cast<uint8_t>(duration), strength,
                                 mask, static_cast<uint8_t>(handler), 0});
    }

    // Nothing on screen stands in a rumble's way.
    void open_gate() {
        write_u8(data::frontend_screen, 0);
        write_u32(data::pause_bytes, 0);
        write_u32(data::last_view_index, 0);
        // Player p gets controller p, and each of the four controllers has a pack, so any mask
        // passes the controller check until a test changes one of these bytes.
        for (uint32_t p = 0; p < 4; p++) {
            write_u8(data::controller_of_player + p, static_cast<uint8_t>(p));
            write_u8(data::pack_of_controller + p, 1);
        }
        // Faking the iris and the fade again here undoes whatever an earlier case in the same test
        // made them answer.
        neighbours.fake(game::fn::iris_is_clear, 1);
        neighbours.fake(game::fn::fade_level);
        neighbours.clear_calls();
    }

    vaddr start() { return U32(call(game::rumble_start, descriptor, 0u, 0xFFu, 0u)); }

    // (player, strength) of every pulse, stop as strength -1, in call order.
    std::vector<std::pair<uint32_t, int>> motor_calls() {
        // One walk over the log collects both routines, so the order of stops and pulses relative
        // to each other survives. Two separate queries would lose it.
        std::vector<std::pair<uint32_t, int>> out;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            if (c.vram == game::fn::rumble_pulse_set.address) {
                const test::DeclaredCall pulse(game::fn::rumble_pulse_set.shape, c);
                out.push_back({pulse.u32("player"), static_cast<int>(pulse.u32("strength"))});
            }
            if (c.vram == game::fn::rumble_stop.address)
                out.push_back({test::DeclaredCall(game::fn::rumble_stop.shape, c).u32("player"), -1});
        }
        return out;
    }
};

// Each case breaks a single condition of an otherwise open gate. A refusal has to return 0, create
// no object and leave the motors untouched.
TEST_F(RumbleTest, StartGateRefusals) {
    struct Case {
        const char* name;
        uint8_t mask;
        std::function<void()> arrange;
    };
    // The pack case clears controller 0's pack alone, which is enough because mask 1 selects just
    // player 0. Mask 0b0110 starts at player 1, whose controller number 4 lies past the four
    // controllers; player 2 is fine but does not rescue the start.
    const Case cases[] = {
        {"front end shown", 1, [&] { write_u8(data::frontend_screen, 1); }},
        {"pause active", 1, [&] { write_u8(data::pause_bytes, 1); }},
        {"pause requested", 1, [&] { write_u8(data::pause_bytes + 1, 1); }},
        {"pause releasing", 1, [&] { write_u8(data::pause_bytes + 2, 3); }},
        {"start pressed", 1, [&] { write_u8(data::pause_bytes + 3, 1); }},
        {"empty mask", 0, [] {}},
        {"no pack anywhere", 1, [&] { write_u8(data::pack_of_controller, 0); }},
        {"masked player without controller first", 0b0110, [&] { write_u8(data::controller_of_player + 1, 4); }},
        {"one masked view faded", 0b0011,
         [&] {
             // With last view 1 both masked views are on screen. The fake then reports a fade for
             // channel 1 alone, so one faded view is enough to refuse the whole start.
             write_u32(data::last_view_index, 1);
             neighbours.fake(game::fn::fade_level, [this](uint8_t*, recomp_context* c) {
                 c->r2 = neighbours.last(game::fn::fade_level).u32("channel") == 1 ? 1 : 0;
             });
         }},
        {"iris closing on a masked view", 0b0001, [&] { neighbours.fake(game::fn::iris_is_clear, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate is reopened before each case, otherwise the pause bytes and table entries of
        // earlier cases would pile up and a later refusal could come from the wrong cause.
        open_gate();
        c.arrange();
        set_descriptor(1, 30, 5, c.mask);
        EXPECT_EQ(start(), 0u);
        EXPECT_EQ(neighbours.count(game::fn::object_create), 0u);
        EXPECT_TRUE(motor_calls().empty());
    }
}

TEST_F(RumbleTest, StartPulsesEveryMaskedPlayerAndCopiesTheDescriptor) {
    // Player 1 has no pack, yet the first masked player decides; view 2 lies
    // past the last view, so its fade is not asked.
    write_u8(data::pack_of_controller + 1, 0);
    // Mask 0b0111 names players 0 to 2 while the last view index is 0. The fade is asked for
    // channel 0 alone, yet all three players are pulsed.
    set_descriptor(1, 300, 9, 0b0111, 0);
    ASSERT_EQ(start(), object);
    const auto create = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ(create.u32("cls"), data::object_class);
    EXPECT_EQ(create.u32("size"), ro::header_size);
    EXPECT_EQ(create.u32("request"), 1u) << "level lifetime";
    for (const auto& fade : neighbours.calls_to(game::fn::fade_level)) EXPECT_EQ(fade.u32("channel"), 0u);
    EXPECT_EQ(motor_calls(), (std::vector<std::pair<uint32_t, int>>{{0, 9}, {1, 9}, {2, 9}}))
        << "the descriptor's 9 as it is: the pulse service takes it as 8";
    EXPECT_EQ(read_u8(object + ro::strength), 9);
    EXPECT_EQ(read_u8(object + ro::sent_strength), 9);
    EXPECT_EQ(read_u16(object + ro::duration), 300);

    neighbours.clear_calls();
    // The strength and the sent strength are both 9 after the start, and the handler fake changes
    // neither, so the update finds nothing to send.
    call(game::rumble_object_update, object);  // handler 0 leaves the strength alone
    EXPECT_TRUE(motor_calls().empty()) << "an unchanged strength sends nothing";
}

// Follows one object through a strength change, its running out, the untimed form and out-of-range
// handler indexes, all on the same address.
TEST_F(RumbleTest, UpdateRepulsesOnChangeAndEndsWhenTimeRunsOut) {
    set_descriptor(1, 0, 3, 0b1010);
    ASSERT_EQ(start(), object);
    neighbours.clear_calls();
    // Zero ticks hold the countdown still, so this first update tests the strength change by
    // itself.
    write_u32(game::character_frame::frame_ticks, 0);
    write_u8(object + ro::strength, 6);
    call(game::rumble_object_update, object);
    // Mask 0b1010 selects players 1 and 3. Each is stopped and then pulsed with the new strength
    // before the next player is handled.
    EXPECT_EQ(motor_calls(), (std::vector<std::pair<uint32_t, int>>{{1, -1}, {1, 6}, {3, -1}, {3, 6}}));
    EXPECT_EQ(read_u8(object + ro::sent_strength), 6);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u) << "a duration of 0 has not run out";

    // One tick takes the duration from 0 to below 0, and that is the point where the object is
    // destroyed.
    write_u32(game::character_frame::frame_ticks, 1);
    call(game::rumble_object_update, object);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);

    // Untimed objects live on whatever the ticks.
    write_u8(object + ro::flags, 0);
    // The duration goes back to 0 and the ticks stay at 1, the same values that destroyed the
    // object just above, so the cleared flag byte is what keeps it alive.
    write_u16(object + ro::duration, 0);
    neighbours.clear_calls();
    call(game::rumble_object_update, object);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);

    // A handler index past the table runs nothing.
    for (int8_t index : {4, -2, 0}) {
        // The index is a signed byte, so -2 is stored as 0xFE. Index 0 comes last to show that the
        // same object still runs its handler once the index is in range.
        neighbours.clear_calls();
        write_u8(object + ro::handler, static_cast<uint8_t>(index));
        call(game::rumble_object_update, object);
        EXPECT_EQ(neighbours.count(handler_routine), index == 0 ? 1u : 0u) << int{index};
    }
}

TEST_F(RumbleTest, EveryEndingStopsTheMaskedPlayers) {
    set_descriptor(0, 0, 4, 0b0101);
    ASSERT_EQ(start(), object);
    // Pairs each ending with the routine it must finish through: the destroy form ends in
    // object_retire and the free form in object_unlink_free. Both first stop players 0 and 2 from
    // mask 0b0101.
    const struct {
        recomp_func_t* routine;
        const game::RoutineShape* follow_up;
    } endings[] = {{game::rumble_object_destroy, &game::fn::object_retire.shape},
                   {game::rumble_object_free, &game::fn::object_unlink_free.shape}};
    for (const auto& e : endings) {
        neighbours.clear_calls();
        call(e.routine, object);
        EXPECT_EQ(motor_calls(), (std::vector<std::pair<uint32_t, int>>{{0, -1}, {2, -1}}));
        const test::DeclaredCall follow_up(*e.follow_up, neighbours.calls_to(e.follow_up->address).at(0));
        EXPECT_EQ(follow_up.address("object"), object);
    }
}

TEST_F(RumbleTest, HaltAllRequestsMotorStopAndSends88) {
    call(game::rumble_halt_all);
    EXPECT_EQ(read_u8(data::motor_stop_request), 1);
    const auto broadcast = neighbours.calls_to(game::fn::object_broadcast_classes).at(0);
    EXPECT_EQ(broadcast.address("classes"), data::class_list);
    EXPECT_EQ(broadcast.u32("count"), 1u);
    EXPECT_EQ(broadcast.address("data"), 0u);
    EXPECT_EQ(broadcast.u32("message"), 88u);

    // Message codes count by their low byte: 0x158 keeps 0x58, which is 88, and destroys. 87 sits
    // next to an accepted code and must do nothing.
    const std::pair<uint32_t, bool> codes[] = {{0, false}, {71, true}, {88, true}, {87, false}, {0x158, true}};
    for (auto [code, destroys] : codes) {
        neighbours.clear_calls();
        call(game::msg_destroy_on_88_or_71, object, 0u, code);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), destroys ? 1u : 0u) << code;
    }
}

TEST_F(RumbleTest, DistanceFallOff) {
    struct Case {
        float distance, near, span, slope;
        uint8_t strength;
    };
    // Full strength is 8 up to near, then it falls along the slope. At distance 200 with near 100
    // and slope 1/200 it is 8 x (1 - 0.5) = 4. At 250 with slope 0.01 the factor would be 1 - 1.5
    // = -0.5, so the result is held at 0.
    const Case cases[] = {
        {50, 100, 200, 1.0f / 200, 8},   {100, 100, 200, 1.0f / 200, 8}, {200, 100, 200, 1.0f / 200, 4},
        {301, 100, 200, 1.0f / 200, 0},  {250, 100, 200, 0.01f, 0},  // slope x span > 1: 0, not 255
    };
    const vaddr block = object + ro::block;
    write_f32(eye, 10);
    write_f32(eye + 4, 20);
    write_f32(eye + 8, 30);
    for (const Case& c : cases) {
        write_f32(block, 10);
        // The block sits straight above the eye, which has y 20, so the distance between the two
        // is exactly the case's number.
        write_f32(block + 4, 20 + c.distance);
        write_f32(block + 8, 30);
        write_f32(block + fb::near, c.near);
        write_f32(block + fb::span, c.span);
        write_f32(block + fb::slope, c.slope);
        write_u8(block + fb::view, 2);
        // 0x55 is none of the expected strengths, so a routine that failed to write the byte would
        // show.
        write_u8(object + ro::strength, 0x55);
        call(game::rumble_strength_by_distance, object);
        EXPECT_EQ(read_u8(object + ro::strength), c.strength) << "distance " << c.distance << " slope " << c.slope;
        EXPECT_EQ(neighbours.calls().back().vram, game::fn::camera_eye_position.address);
        EXPECT_EQ(neighbours.last(game::fn::camera_eye_position).u32("viewport"), 2u) << "the block's view camera";
    }
}

TEST_F(RumbleTest, TheDistanceIsTheLengthOfTheOffsetFromTheEye) {
    // The eye-to-block offset measures about 54 (full strength); the length
    // routine answers 200, half way down the fall-off.
    std::vector<game::Vec3> offsets;
    neighbours.fake(game::fn::vec3_length, [&](uint8_t* r, recomp_context* c) {
        // The vector is read while the call is running, since the caller may keep it in stack
        // memory that is reused once it returns.
        offsets.push_back(game::read_vec3(r, neighbours.last(game::fn::vec3_length).address("v")));
        c->f0.fl = 200.0f;
    });
    const vaddr block = object + ro::block;
    game::write_vec3(rdram, eye, {10.0f, 20.0f, 30.0f});
    // From the eye at (10, 20, 30) this gives the offset (17-10, 61-20, -5-30) = (7, 41, -35). The
    // sign shows that the eye is subtracted from the block and not the other way round.
    game::write_vec3(rdram, block, {17.0f, 61.0f, -5.0f});
    write_f32(block + fb::near, 100);
    write_f32(block + fb::span, 200);
    write_f32(block + fb::slope, 1.0f / 200);
    call(game::rumble_strength_by_distance, object);
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].x, 7.0f);
    EXPECT_EQ(offsets[0].y, 41.0f);
    EXPECT_EQ(offsets[0].z, -35.0f);
    EXPECT_EQ(read_u8(object + ro::strength), 4u);
}

TEST_F(RumbleTest, PositionSpawnersStartOneEffectPerView) {
    write_f32(position, 1);
    write_f32(position + 4, 2);
    write_f32(position + 8, 3);
    std::vector<std::string> descriptors;
    // The duration is the minimum 15 plus the random value modulo 20 + 1, so 17 gives 32 and the
    // possible range is 15 to 35.
    neighbours.fake(game::fn::rand_u32, 17);
    neighbours.fake(game::fn::rumble_start, [&](uint8_t*, recomp_context* c) {
        const vaddr descriptor = neighbours.last(game::fn::rumble_start).address("descriptor");
        std::string bytes;
        for (uint32_t i = 0; i < 8; i++) bytes += std::to_string(read_u8(descriptor + i)) + " ";
        descriptors.push_back(bytes);
        // View 1 is refused; the others get objects 0x40 bytes apart.
        const uint32_t view = read_u8(descriptor + 5) >> 1;
        // The shifted mask is 0, 1, 2 and 4 for views 0 to 3, so it is good for picking out view 1
        // but is not a view number. Addresses go by the number of starts so far, the first object
        // at +0x40 and the fourth at +0x100.
        c->r2 = view == 1 ? 0 : object + 0x40 * descriptors.size();
    });
    // This is where the refused view's block would have gone, as the second start corresponds to
    // +0x80. The 0xAA must survive to the end of the test.
    write_u8(object + 0x80 + ro::block + fb::view, 0xAA);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    for (int32_t last : {0, 3}) {
        SCOPED_TRACE(last);
        // Emptying the list also restarts the object addresses, because the fake derives them from
        // its size.
        descriptors.clear();
        write_u32(data::last_view_index, static_cast<uint32_t>(last));
        call(game::rumble_at_position, position, game::float_bits(800), game::float_bits(2000), game::float_bits(0.0005f), 15u, 20u,
             0x33u, 1u);
        ASSERT_EQ(descriptors.size(), static_cast<size_t>(last + 1));
        const std::string duration = "0 " + std::to_string(15 + 17 % 21) + " 0 ";
        for (size_t v = 0; v < descriptors.size(); v++) {
            // The full string for view 2 is 1 0 0 32 0 4 0 0: a timed rumble lasting 32, starting
            // at strength 0, with mask 1 << 2 and handler 0.
            EXPECT_EQ(descriptors[v], "1 0 " + duration + std::to_string(1 << v) + " 0 0 ");
        }
        const auto starts = neighbours.calls_to(game::fn::rumble_start);
        EXPECT_EQ(starts.back().u32("block_size"), fb::rumble_size);
        // Each object made gets the block with memcpy; the refused view none.
        std::vector<std::string> blocks;
        for (size_t v = 0; v < descriptors.size(); v++) {
            if (v != 1) blocks.push_back(test::library_copy(object + 0x40 * (v + 1) + ro::block, test::on_stack, fb::rumble_size));
        }
        EXPECT_EQ(test::library_copies(neighbours, stack_top), blocks);
        EXPECT_EQ(starts.back().u32("tag"), 0xFFu);
        EXPECT_EQ(starts.back().u32("group"), 0u);
        neighbours.clear_calls();
    }
    // The last view's object got the block with its own view byte.
    const vaddr last_object = object + 0x40 * 4;
    EXPECT_EQ(read_f32(last_object + ro::block + fb::y), 2.0f);
    EXPECT_EQ(read_f32(last_object + ro::block + fb::span), 2000.0f);
    EXPECT_EQ(read_u8(last_object + ro::block + fb::view), 3);
    EXPECT_EQ(read_u8(object + 0x40 * 2 + ro::block + fb::view), 0xAA) << "a refused view's block is not written";

    write_u32(data::last_view_index, 3);
    // Kind and tag are taken as bytes, so 0x105 arrives as 5 and 0x1FF as 0xFF.
    call(game::view_shake_at_position, position, game::float_bits(800), game::float_bits(2000), game::float_bits(0.0005f), 0x105u, 0x1FFu,
         2u);
    const auto shakes = neighbours.calls_to(game::fn::func_15164F0C);
    ASSERT_EQ(shakes.size(), 4u);
    for (uint32_t v = 0; v < 4; v++) {
        EXPECT_EQ(shakes[v].u32("kind"), 5u);
        EXPECT_EQ(shakes[v].u32("viewport"), v);
        EXPECT_EQ(shakes[v].u32("tag"), 0xFFu);
        EXPECT_EQ(shakes[v].u32("group"), 2u);
    }
}

} // namespace
