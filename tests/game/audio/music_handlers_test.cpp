// Music requests and the track handlers, over the real music slots: the
// MIDI messages a handler posts to its slot's player are what it did.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/audio/music_service.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/framework/weather.h"
#include "game/scripting/entity_volumes.h"
#include "music_fixture.h"

namespace music_handlers_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace ext = game::audio_ext;
namespace mt = music_track;
using Messages = std::vector<std::array<uint8_t, 3>>;

// Runs the music request functions and the track handlers one frame at a time and compares what
// they leave behind: the returned state, the request words, the records' volumes and the MIDI
// messages on a slot's player. A handler keeps what it needs between frames in the state word it
// returns, so the tests feed that word back in or make one up to reach a given point. Requests
// pass through three shared words, which some handlers clear and others leave. The messages wait
// unplayed on the queue, and fresh takes them off so that the next look sees one step's output
// alone.
constexpr uint8_t controller = 0xB0;
// The second byte of a controller message, after the status byte with the channel in its low four
// bits. In the handlers' use, 252 sets a channel's level at once, while 253 and 255 go as a pair,
// the time and then the target.
constexpr uint8_t gate = 252, pan = 10, flag65 = 65, fade_time = 253, fade_target = 255;

class MusicRequests : public MusicFixture {
protected:
    void SetUp() override {
        MusicFixture::SetUp();
        // Faked so that the ambient handler's call is recorded with its level and can be counted,
        // including the frames where no call is expected.
        neighbours.fake(game::fn::ambient_level_set);
    }
    uint32_t value() { return read_u32(at::music_request_value); }
    uint32_t arg() { return read_u32(at::music_request_arg); }
    uint32_t flags() { return read_u32(at::music_request_flags); }
    void clear_requests() {
        for (vaddr w : {at::music_request_value, at::music_request_arg, at::music_request_flags}) write_u32(w, 0);
    }
    // The messages a slot's player got since the last look, taken off its queue.
    Messages fresh(uint32_t slot) {
        const Messages all = messages(player_of(slot));
        // Only the MIDI messages are flushed. Stops stay on the queue, which is why the tests
        // compare stops with a count taken earlier instead of expecting an absolute number.
        call(game::event_queue_flush_type, player_of(slot) + music::sp::queue, seq_type::midi);
        return all;
    }
    uint32_t run(recomp_func_t* handler, uint32_t state, uint32_t slot = 0) {
        // The three zero words stand where some handlers take the camera's place as floats; tests
        // that need a place make the call themselves.
        return U32(call(handler, state, slot, 0, 0, 0));
    }
    // The one listener, hearing and seeing from (x, y, z), facing -z.
    void listener_at(int32_t x, int32_t y, int32_t z) {
        plant_listener_law();
        const int32_t p[3] = {x, y, z};
        // The hearing point and the eye are put at the same place, so the distance heard does not
        // depend on which of the two a routine reads.
        for (uint32_t k = 0; k < 3; k++) {
            write_u32(at::sound_listeners + sound_listener::hear[k], static_cast<uint32_t>(p[k]));
            write_u32(at::sound_listeners + sound_listener::eye[k], static_cast<uint32_t>(p[k]));
        }
    }
    struct Heard {
        uint32_t volume, pan;
    };
    // What the listener hears of a point, through the routine the handlers ask.
    Heard heard(int32_t x, int32_t y, int32_t z, uint32_t volume, uint32_t far, uint32_t near) {
        // Expected levels come from the same routine the handlers ask, so these tests check what a
        // handler does with a level and not the law itself. Far is passed before near.
        const vaddr out = reserve(12);
        call(game::sound_point_to_listener, x, y, z, volume, far, near, out, out + 4, out + 8);
        return {read_u32(out + 4), read_u32(out)};
    }
    // The stops waiting on a slot's player.
    size_t stops(uint32_t slot) {
        size_t n = 0;
        const vaddr queue = player_of(slot) + music::sp::queue;
        // The first word of an item leads to the next one, and 0 ends the list. The walk changes
        // nothing on the queue.
        for (vaddr i = read_u32(queue + game::audio::event_queue::pending); i != 0; i = read_u32(i)) {
            n += read_u16(i + game::audio::event_item::event) == seq_type::stop;
        }
        return n;
    }
};

// Each channel of a mask: one message, then (with two) a second.
Messages per_channel(uint32_t mask, std::array<uint8_t, 2> first, std::optional<std::array<uint8_t, 2>> second = {}) {
    // Channels go from 0 up, and both messages of a channel stand together before the next channel
    // starts. The tests compare whole lists, so a handler that sent the first message to its whole
    // group before the second would not match.
    Messages m;
    for (uint8_t c = 0; c < 16; c++) {
        if (!(mask & (1u << c))) continue;
        const uint8_t status = static_cast<uint8_t>(controller | c);
        m.push_back({status, first[0], first[1]});
        if (second) m.push_back({status, (*second)[0], (*second)[1]});
    }
    return m;
}
Messages gates(uint32_t mask, uint8_t level) { return per_channel(mask, {gate, level}); }
// The pan byte is split over two controllers because a MIDI data byte carries seven bits: 0x90
// becomes 0x10 for controller 10 and 1 for controller 65. Here the pan goes first; the layer
// handler sends controller 65 before it, so its tests spell their messages out.
Messages pans(uint32_t mask, uint8_t pan_byte) {
    return per_channel(mask, {pan, static_cast<uint8_t>(pan_byte & 0x7F)}, {{flag65, static_cast<uint8_t>(pan_byte >> 7)}});
}
Messages fades(uint32_t mask, uint8_t time, uint8_t target) {
    return per_channel(mask, {fade_time, time}, {{fade_target, target}});
}
// Every channel of a slot's player given controller 92 = value.
Messages controller92_everywhere(uint8_t value) {
    // Sixteen messages whatever the track uses, one for each channel of the player.
    Messages all;
    for (uint8_t c = 0; c < 16; c++) all.push_back({static_cast<uint8_t>(controller | c), 92, value});
    return all;
}

Messages joined(std::initializer_list<Messages> parts) {
    Messages all;
    for (const Messages& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Kind 6 has bits 2 and 4 and is handled as 2, adding 9 to the sum and 1 to the count. Kind 4
// stores its value plus one, so 7 becomes 8. For kind 8 the low byte picks a layer (0x0A gives 1,
// 7 gives 3, and 0, 4 and 5 give 2), and the bits above it go to the argument word. Kinds 32 and 0
// leave the words alone.
TEST_F(MusicRequests, OnlyTheLowestKindBitCounts) {
    struct Row {
        uint32_t kind, value;
        uint32_t flags, value_word, arg_word;
    } rows[] = {
        {1, 99, 1, 0, 0},         {6, 9, 0, 9, 1},       {4, 7, 4, 8, 0},          {8, 0x123405, 0, 2, 0x1234},
        {8, 0x0A, 0, 1, 0},       {8, 0x107, 0, 3, 1},   {8, 0x104, 0, 2, 1},      {8, 0x200, 0, 2, 2},      {0x18, 0x0A, 0, 1, 0},
        {16, 5, 0x10, 0, 0},      {32, 5, 0, 0, 0},      {0, 5, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " value " << r.value);
        clear_requests();
        call(game::sound_post_request, r.kind, r.value);
        EXPECT_EQ(flags(), r.flags);
        EXPECT_EQ(value(), r.value_word);
        EXPECT_EQ(arg(), r.arg_word);
    }
    // Kind 2 keeps a running sum and count.
    clear_requests();
    // The sum and the count share the words that the layer requests use for layer and argument, so
    // the words mean different things by kind. Here 5 + 7 + 9 leaves 21 and 3.
    for (uint32_t v : {5u, 7u, 9u}) call(game::sound_post_request, 2, v);
    const vaddr out = reserve(8);
    write_u32(at::music_request_flags, 0x14);
    EXPECT_EQ(call(game::music_requests_get, out, out + 4), 0x14u);
    EXPECT_EQ(read_u32(out), 21u);
    EXPECT_EQ(read_u32(out + 4), 3u);
    // A null address is skipped.
    write_u32(out, 0);
    // Reading does not use the requests up: the same sum and count come back in the later calls.
    call(game::music_requests_get, 0, out);
    EXPECT_EQ(read_u32(out), 3u);
    call(game::music_requests_get, out, 0);
    EXPECT_EQ(read_u32(out), 21u);

    call(game::music_set_handler_param, static_cast<uint32_t>(-9));
    EXPECT_EQ(S32(read_u32(at::music_handler_level)), -5);
}

TEST_F(MusicRequests, LayersComeInOnChannelsTenToTwelveAndAreHeld) {
    // Layer 2 at level 0x60, pan 0x90 (bit 7 for controller 65).
    write_u32(at::music_request_value, 2);
    // The low byte is the level and the high byte the pan. Layer 2 plays on channel 11, and the
    // state keeps the layer in bits 0-1, the ticks still held in bits 2-7 and this word in the
    // bits above.
    write_u32(at::music_request_arg, 0x9060);
    uint32_t state = run(game::music_handler_layers, 0);
    EXPECT_EQ(state & 3, 2u);
    EXPECT_EQ((state >> 2) & 0x3F, 29u) << "held 30 ticks, one gone";
    EXPECT_EQ(fresh(0), (Messages{{controller | 11, gate, 0x60}, {controller | 11, flag65, 1}, {controller | 11, pan, 0x10}}));
    EXPECT_EQ(value(), 0u) << "consumed";

    // Held: a request for layer 1 is ignored, one for layer 2 restarts the
    // hold and sends only what changed.
    write_u32(at::music_request_value, 1);
    // The level and pan are remembered in the state, so passing the state on from run to run is
    // what lets the later requests send only differences. Starting again from 0 would send the
    // whole set.
    state = run(game::music_handler_layers, state);
    EXPECT_EQ(state & 3, 2u);
    EXPECT_TRUE(fresh(0).empty());
    write_u32(at::music_request_value, 2);
    write_u32(at::music_request_arg, 0x9070);
    state = run(game::music_handler_layers, state);
    EXPECT_EQ((state >> 2) & 0x3F, 29u);
    EXPECT_EQ(fresh(0), (Messages{{controller | 11, gate, 0x70}}));
    // A new pan: controller 65 goes first, and only when bit 7 changes.
    write_u32(at::music_request_value, 2);
    write_u32(at::music_request_arg, 0x1070);
    state = run(game::music_handler_layers, state);
    EXPECT_EQ(fresh(0), (Messages{{controller | 11, flag65, 0}, {controller | 11, pan, 0x10}}));
    write_u32(at::music_request_value, 2);
    write_u32(at::music_request_arg, 0x2070);
    state = run(game::music_handler_layers, state);
    EXPECT_EQ(fresh(0), (Messages{{controller | 11, pan, 0x20}}));

    // Thirty ticks without a request: back to no layer, its channel closed.
    write_u32(ext::frame_ticks, 30);
    state = run(game::music_handler_layers, state);
    EXPECT_EQ(state & 0xFF, 0u);
    EXPECT_EQ(fresh(0), (Messages{{controller | 11, gate, 0}}));
}

TEST_F(MusicRequests, PairFadeOnChannelsSixAndSeven) {
    // Bit 0x10 asks for the pair and is cleared when taken, while bit 1 belongs to another handler
    // and must stay. The count of 255 goes to the top byte, and with one tick in the frame, half
    // of it rounds to 0, so 0xFF is still there.
    write_u32(at::music_request_flags, 0x11);
    uint32_t state = run(game::music_handler_layers, 0, 1);
    EXPECT_EQ(state >> 24, 0xFFu);
    EXPECT_EQ(flags(), 1u) << "only the pair bit is taken";
    EXPECT_EQ(fresh(1), (Messages{{controller | 6, gate, 0x80}, {controller | 7, gate, 0x80}}));

    write_u32(ext::frame_ticks, 20);  // ten in the top byte
    state = run(game::music_handler_layers, state, 1);
    EXPECT_EQ(state >> 24, 0xF5u);
    // Asked again while running: the count restarts at 255 (and loses this
    // frame's ten), the channels are not set again.
    write_u32(at::music_request_flags, 0x10);
    state = run(game::music_handler_layers, state, 1);
    EXPECT_EQ(state >> 24, 0xF5u);
    EXPECT_TRUE(fresh(1).empty());

    // The count runs out: both channels fade to 0 over 90 (15 steps).
    write_u32(ext::frame_ticks, 510);
    state = run(game::music_handler_layers, state, 1);
    EXPECT_EQ(state >> 24, 0u);
    EXPECT_EQ(fresh(1), (Messages{{controller | 6, fade_time, 15},
                                  {controller | 6, fade_target, 0},
                                  {controller | 7, fade_time, 15},
                                  {controller | 7, fade_target, 0}}));
}

// Three equal requests make the average equal to one of them. It is scaled by 255 / 8000: 4000
// gives 127.5, cut to 127, and 16000 is held at 255. The sum and count are cleared in each run,
// otherwise one row would leak into the average of the next.
TEST_F(MusicRequests, AverageInRoomFourDrivesChannelTwelveOfTrack19) {
    write_u32(ext::current_room, 4);
    host(2, 19);
    struct Row {
        uint32_t each;
        uint8_t gate_value;
    } rows[] = {{8000, 255}, {16000, 255}, {4000, 127}};
    uint32_t state = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.each);
        for (int i = 0; i < 3; i++) call(game::sound_post_request, 2, r.each);
        state = run(game::music_handler_average, state, 2);
        EXPECT_EQ(state, 3u);
        EXPECT_EQ(fresh(2), (Messages{{controller | 12, gate, r.gate_value}}));
        EXPECT_EQ(value(), 0u);
        EXPECT_EQ(arg(), 0u);
    }
    const vaddr h = host_at(2);
    // The level starts from silence and climbs to full by the ramp's step. Three rows have run by
    // now, so a handler that dropped the level in each of them would also show 0 here; the state
    // bit 2 that stays set is what carries the fact on.
    EXPECT_EQ(ramp(h, mt::level_ramp, mt::current), 0) << "dropped once";
    EXPECT_EQ(ramp(h, mt::level_ramp, mt::target), full);
    EXPECT_EQ(ramp(h, mt::level_ramp, mt::step), 0x200);

    // Without requests the channel fades out once.
    state = run(game::music_handler_average, state, 2);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(fresh(2), (Messages{{controller | 12, fade_time, 0}, {controller | 12, fade_target, 0}}));
    EXPECT_EQ(run(game::music_handler_average, state, 2), 2u);
    EXPECT_TRUE(fresh(2).empty());

    // Elsewhere it is the layer handler.
    write_u32(ext::current_room, 5);
    write_u32(at::music_request_value, 3);
    write_u32(at::music_request_arg, 0x40);
    EXPECT_EQ(run(game::music_handler_average, 0, 2) & 3, 3u);
}

// The two channel levels are added. A sum of 14 counts as silence, 20 is passed on unchanged and
// 300 is held at 254. The state is the level plus one, so 0 can mean that nothing has been set so
// far, and a level equal to the remembered one makes no call.
TEST_F(MusicRequests, AmbientFollowsChannelsZeroAndSix) {
    const vaddr ch0 = channel(0), ch6 = channel(6);  // slot 2's player
    struct Row {
        uint8_t a, b;
        uint32_t state, result;
        int32_t set;  // -1 when nothing is set
    } rows[] = {
        {7, 7, 0, 1, 0}, {200, 100, 0, 255, 254}, {200, 100, 255, 255, -1}, {20, 0, 0, 21, 20}, {0, 14, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.a} << " + " << int{r.b});
        neighbours.clear_calls();
        write_u8(ch0 + channel_state::level, r.a);
        write_u8(ch6 + channel_state::level, r.b);
        EXPECT_EQ(run(game::music_handler_ambient, r.state, 2), r.result);
        const auto calls = neighbours.calls_to(game::fn::ambient_level_set);
        if (r.set < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].u32("level"), static_cast<uint32_t>(r.set));
        }
    }
}

TEST_F(MusicRequests, Track84FollowsTheCameraFlagOutsideRoom55) {
    const vaddr camera = reserve(0x600);
    write_u32(ext::camera_records, camera);
    write_u32(ext::current_room, 12);
    host(0, 3);
    // The handlers find track 84 although it does not host the slot: it waits behind track 3. A
    // loose record would not be found by the look-up, and its volume would stay as it was.
    const vaddr r = waiting(0, 84);
    // The returned state is the chosen volume with bit 31 set. That bit lets a volume of 0 be told
    // from a state of 0, as the first check in room 55 shows with 0x80000000.
    struct Row {
        recomp_func_t* handler;
        uint32_t flag, volume;
    } rows[] = {
        {game::music_handler_fade_near, 1, 0x7FFF},
        {game::music_handler_fade_near, 0, 12000},
        {game::music_handler_swell_near, 1, 24000},
    };
    for (const Row& row : rows) {
        write_u32(camera + ext::camera_env_flags, row.flag);
        EXPECT_EQ(run(row.handler, 0), row.volume | 0x80000000u);
        EXPECT_EQ(read_u32(r + mt::base_volume), row.volume);
    }
    write_u32(ext::current_room, 55);
    EXPECT_EQ(run(game::music_handler_swell_near, 0), 0x80000000u) << "the flag silences it in room 55";
    EXPECT_EQ(run(game::music_handler_fade_near, 0), 0x7FFF | 0x80000000u) << "and holds the other at full";

    // In room 55 with the flag clear both follow the point (2200, 1066,
    // -1600) as heard with their own volume, in whole steps of 256.
    write_u32(camera + ext::camera_env_flags, 0);
    listener_at(2200, 1066, -1600 + 2000);
    // At 2,000 between 1500 and 3000 the gain is 32767 - 10922 = 21845. Of 12000 that leaves 7999,
    // cut to 7936, and the fading track gets the rest, 4064. Of 24000 it leaves 15999, cut to
    // 15872, which the swelling track takes as it is.
    const uint32_t fading = heard(2200, 1066, -1600, 12000, 3000, 1500).volume & 0xFF00,
                   swelling = heard(2200, 1066, -1600, 24000, 3000, 1500).volume & 0xFF00;
    ASSERT_GT(fading, 0u);
    ASSERT_NE(swelling, fading);
    EXPECT_EQ(run(game::music_handler_fade_near, 0), (12000 - fading) | 0x80000000u);
    EXPECT_EQ(read_u32(r + mt::base_volume), 12000 - fading);
    EXPECT_EQ(run(game::music_handler_swell_near, 0), swelling | 0x80000000u);
    EXPECT_EQ(read_u32(r + mt::base_volume), swelling);
}

TEST_F(MusicRequests, PointLevelGatesChannels13And14OfTrack77AndPassesTheRestToTheLayers) {
    host(1, 77);
    // At 3,600 between 3000 and 4000 the gain is 13107, which makes the level 0x33, or 51. The
    // asserts keep it between 0 and 100, where the gate is level * 255 / 100 and stays within a
    // byte: 51 gives 130.
    listener_at(0, -377, 8227 + 3600);
    const uint32_t level = (heard(0, -377, 8227, 0x7FFF, 4000, 3000).volume >> 8) & 0xFF;
    ASSERT_GT(level, 0u);
    ASSERT_LT(level, 100u);
    const uint8_t g = static_cast<uint8_t>((level * 256 - level) / 100);

    // Layer 3 asked at level 0x50, pan 0x20: the layers run on the handler's
    // own slot, the gates on track 77's.
    write_u32(at::music_request_value, 3);
    write_u32(at::music_request_arg, 0x2050);
    const uint32_t state = run(game::music_handler_point_level, 0, 0);
    // The top byte holds the point's level here, where the layer handler alone keeps its pair
    // count. Below it are the pan 0x20, the level 0x50, the hold of 29 and layer 3.
    EXPECT_EQ(state, level << 24 | 0x205000 | 29 << 2 | 3);
    EXPECT_EQ(fresh(0), (Messages{{controller | 12, gate, 0x50}, {controller | 12, flag65, 0}, {controller | 12, pan, 0x20}}));
    EXPECT_EQ(fresh(1), gates(0x6000, g));

    // The request was consumed in the first run, so the hold now goes down to 28. The level in the
    // state matches the one just heard, and no gate is sent.
    EXPECT_EQ(run(game::music_handler_point_level, state, 0), level << 24 | 0x205000 | 28 << 2 | 3);
    EXPECT_TRUE(fresh(1).empty()) << "the gates go only when the level changes";
}

// The point handler asks for its point's volume and pan and for no
// distance, so a replacement of the level routine is handed 0 there.
TEST_F(MusicRequests, PointLevelAsksForNoDistance) {
    host(1, 77);
    // The fake stores the volume through the address it is handed and returns something else,
    // 1234. The gates that follow show that the handler uses the stored volume: 0x3456 gives level
    // 0x34, and 52 * 255 / 100 is 132.
    neighbours.fake(game::fn::sound_point_to_listener, [](uint8_t* r, recomp_context* c) {
        game::write_u32(r, game::arg_word(r, c, 7), 0x3456);
        c->r2 = 1234;
    });
    run(game::music_handler_point_level, 0, 0);
    ASSERT_EQ(neighbours.count(game::fn::sound_point_to_listener), 1u);
    const test::DeclaredCall levels = neighbours.last(game::fn::sound_point_to_listener);
    EXPECT_EQ(levels.describe(), "sound_point_to_listener x=0 y=-377 z=8227 volume=32767 far=4000 near=3000");
    EXPECT_NE(levels.address("pan"), 0u);
    EXPECT_NE(levels.address("volume_out"), 0u);
    EXPECT_EQ(levels.address("distance"), 0u);
    EXPECT_EQ(fresh(1), gates(0x6000, 0x34 * 255 / 100)) << "the level is the volume's bits 8-15";
}

TEST_F(MusicRequests, ThreePointsSetTrack34UpAndServeItsRequestsInRoom29) {
    // Bit 7 of the state marks the set-up as done. In room 12 the handler still does the set-up
    // and then posts a stop, so both are seen after one run.
    const vaddr r34 = host(0, 34);
    // Set up once, wherever the track plays; outside room 29 it is stopped.
    write_u8(ext::cutscene_flag, 1);
    write_u32(ext::current_room, 12);
    const size_t stopped = stops(0);
    EXPECT_EQ(run(game::music_handler_three_points, 0), 0x80u);
    EXPECT_EQ(read_u32(r34 + mt::base_volume), 24000u);
    EXPECT_EQ(ramp(r34, mt::level_ramp, mt::current), 20);
    EXPECT_EQ(ramp(r34, mt::level_ramp, mt::target), 20);
    EXPECT_EQ(stops(0), stopped + 1);
    // An odd value planted in the record shows whether the set-up is repeated: with bit 7 in the
    // state, 777 has to survive.
    write_u32(r34 + mt::base_volume, 777);
    EXPECT_EQ(run(game::music_handler_three_points, 0x80), 0x80u);
    EXPECT_EQ(read_u32(r34 + mt::base_volume), 777u) << "set up once";
    write_u8(ext::cutscene_flag, 0);
    // The level target gets its own planted value, because without the cut-scene flag the set-up
    // still runs but must leave the level as it is.
    write_u16(r34 + mt::level_ramp[mt::target], 0x8000);
    run(game::music_handler_three_points, 0);
    EXPECT_EQ(ramp(r34, mt::level_ramp, mt::target), 0x8000) << "the level only after a cut-scene";
    // Throws away what the set-up runs posted, so the room 29 checks start from an empty queue.
    fresh(0);

    // Room 29: the three points as heard decide channels 1-2, 0 and 3-4.
    write_u32(ext::current_room, 29);
    listener_at(-1800, 0, 500);
    const Heard p1 = heard(-351, 0, 407, 0x7FFF, 3000, 300), p2 = heard(-64, 0, 543, 0x7FFF, 3000, 300),
               p3 = heard(-294, 0, 656, 0x7FFF, 3000, 300);
    // The asserts pin the cases the expected lists rely on. The second point is below 0x4000, so
    // its level is raised to 0x40; the first and third differ in level and pan, so mixing their
    // channels up would show.
    ASSERT_LT(p2.volume, 0x4000u) << "the second point is heard at the floor";
    ASSERT_GE(p1.volume, 0x4000u);
    ASSERT_NE(p3.volume >> 8, p1.volume >> 8);
    ASSERT_NE(p1.pan, p3.pan);
    const uint8_t level1 = static_cast<uint8_t>(p1.volume >> 8), level3 = static_cast<uint8_t>(p3.volume >> 8);
    const uint8_t pan1 = static_cast<uint8_t>(p1.pan), pan3 = static_cast<uint8_t>(p3.pan);
    // The state remembers the first point alone, its level in bits 16-23 and its pan in bits 8-15.
    // A change there resends all three points' pans or gates, as the two runs with one bit flipped
    // show.
    const uint32_t last = uint32_t{level1} << 16 | uint32_t{pan1} << 8;
    const Messages points = joined({gates(0x6, level1), pans(0x6, pan1), gates(0x1, 0x40), pans(0x1, 0x40),
                                    gates(0x18, level3), pans(0x18, pan3)});
    EXPECT_EQ(run(game::music_handler_three_points, 0x80), last | 0x80);
    EXPECT_EQ(fresh(0), points);
    EXPECT_EQ(run(game::music_handler_three_points, last | 0x80), last | 0x80);
    EXPECT_TRUE(fresh(0).empty()) << "nothing changed";
    run(game::music_handler_three_points, (last ^ 0x100) | 0x80);
    EXPECT_EQ(fresh(0), joined({pans(0x6, pan1), pans(0x1, 0x40), pans(0x18, pan3)})) << "only the pan changed";
    run(game::music_handler_three_points, (last ^ 0x10000) | 0x80);
    EXPECT_EQ(fresh(0), joined({gates(0x6, level1), gates(0x1, 0x40), gates(0x18, level3)})) << "only the level";

    // Request 2 closes the upper channels (over the set-up frame's time 1
    // on the first frame) and starts a countdown of 30.
    struct Row {
        uint32_t request, state, ticks, result;
        Messages sent;
        uint32_t env_mode;
    } rows[] = {
        {2, 0, 1, 0xF8, joined({points, controller92_everywhere(1), fades(0xFE0, 1, 0)}), 4},
        {2, 0x80, 1, 0xF8, joined({controller92_everywhere(1), fades(0xFE0, 0, 0)}), 4},
        // Request 1 counts down by half the ticks, then opens them.
        {1, 0xF8, 11, 0xE4, fades(0xFE0, 0, 255), 0},
        {1, 0xE4, 60, 0x81, joined({controller92_everywhere(0), fades(0xFE0, 0, 255)}), 0},
        {1, 0x81, 60, 0x81, {}, 0},
        {1, 0x80, 60, 0x80, fades(0xFE0, 0, 255), 0},
        {3, 0x80, 1, 0x80, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "request " << row.request << " state " << row.state);
        write_u32(at::sound_env_mode_base, 0);
        write_u32(at::music_request_value, row.request);
        write_u32(ext::frame_ticks, row.ticks);
        // The remembered level and pan are put back into the state for each row, so the points
        // themselves send nothing and the row's own messages stand alone. The first row has no
        // set-up bit and therefore gets the points as well.
        EXPECT_EQ(run(game::music_handler_three_points, last | row.state), last | row.result);
        EXPECT_EQ(fresh(0), row.sent);
        EXPECT_EQ(read_u32(at::sound_env_mode_base), row.env_mode);
        EXPECT_EQ(value(), row.request) << "left for the other handlers";
    }
}

// The set-up depends on the cut-scene flag and the entry byte together. Entry 3 gives a quiet 250
// during a cut-scene but 25000 without one, and entry 6 leaves the volume alone, which the planted
// 777 shows.
TEST_F(MusicRequests, LayerSwitchSetsTrack35UpByTheCutSceneAndFadesItsGroupsInRoom29) {
    const vaddr r35 = host(0, 35);
    write_u32(ext::current_room, 12);
    const size_t stopped = stops(0);
    struct Setup {
        uint8_t cutscene, entry;
        uint32_t volume;
        Messages sent;
        bool weather_stopped;
    } setups[] = {
        {1, 3, 250, {}, true},
        {1, 6, 777, joined({gates(0x1E, 1), gates(0x1, 0x40)}), true},
        {1, 5, 25000, {}, false},
        {0, 3, 25000, joined({gates(0x1E, 1), gates(0x1, 1)}), false},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(testing::Message() << int{s.cutscene} << " " << int{s.entry});
        write_u8(ext::cutscene_flag, s.cutscene);
        write_u8(ext::entry_sequence_byte, s.entry);
        write_u32(r35 + mt::base_volume, 777);
        write_u16(game::weather_data::weather_timer, 77);
        // Bit 7 is added to the state and the low bits are kept, so 0x05 comes back as 0x85. The
        // set-up returns before the room is looked at, hence no stop in room 12 yet.
        EXPECT_EQ(run(game::music_handler_layer_switch, 0x05), 0x85u);
        EXPECT_EQ(read_u32(r35 + mt::base_volume), s.volume);
        EXPECT_EQ(fresh(0), s.sent);
        EXPECT_EQ(read_u16(game::weather_data::weather_timer), s.weather_stopped ? 0 : 77);
        EXPECT_EQ(stops(0), stopped) << "the set-up frame does nothing else";
    }

    // Set up: outside room 29 the track stops, in it a new request fades the
    // groups and is kept.
    EXPECT_EQ(run(game::music_handler_layer_switch, 0x80), 0x80u);
    EXPECT_EQ(stops(0), stopped + 1);
    write_u32(ext::current_room, 29);
    // The low bits of the state hold the last request, so repeating request 1 sends nothing.
    // Requests 5 and 0 have no fades of their own but are still stored, which means that a later 1
    // or 2 counts as new. Request 2 opens channels 3 and 4, closes 1 and 2 and brings channel 0
    // down to 1.
    struct Row {
        uint32_t request, state, result;
        Messages sent;
    } rows[] = {
        {1, 0x80, 0x81, joined({fades(0x1E, 0, 0), fades(0x1, 0, 0x40)})},
        {1, 0x81, 0x81, {}},
        {2, 0x81, 0x82, joined({fades(0x18, 0, 0xFF), fades(0x6, 0, 0), fades(0x1, 0, 1)})},
        {5, 0x82, 0x85, {}},
        {0, 0x85, 0x80, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "request " << row.request << " state " << row.state);
        write_u32(at::music_request_value, row.request);
        EXPECT_EQ(run(game::music_handler_layer_switch, row.state), row.result);
        EXPECT_EQ(fresh(0), row.sent);
    }
}

TEST_F(MusicRequests, TheEventLayerBringsChannel15InWithTheEventFlag) {
    // The table row has to be written before the record is made, so that the host starts with a
    // volume above the limit of 500 tested further down and the event is not cancelled.
    row(1, 0x4000);
    const vaddr one = host(0, 1);
    const vaddr channel15 = read_u32(player_of(0) + sequence_player::channels) + 60 * 15;
    // The channels faded out while the event plays, by room.
    struct Room {
        int32_t room;
        std::vector<uint8_t> faded;
    } rooms[] = {{5, {1, 3, 6, 7}}, {1, {12, 13, 14}}, {12, {12, 13, 14}}, {7, {}}};
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.room);
        write_u32(ext::current_room, static_cast<uint32_t>(room.room));
        // Coming in fades the room's channels to 0, going out fades them back to 0xFF, with the
        // same channels in the same order. In room 7 the list is empty and channel 15's gate goes
        // out alone.
        const auto fades = [&](uint8_t to) {
            Messages m;
            for (uint8_t c : room.faded) {
                m.push_back({static_cast<uint8_t>(controller | c), fade_time, 0});
                m.push_back({static_cast<uint8_t>(controller | c), fade_target, to});
            }
            return m;
        };
        write_u32(at::music_request_flags, 1);
        EXPECT_EQ(run(game::music_cb_event_layer, 0), 1u);
        Messages in = {{0xBF, gate, 255}};
        for (const auto& m : fades(0)) in.push_back(m);
        EXPECT_EQ(fresh(0), in);
        // The flag on channel 15 follows the event along with the gate. It is written straight to
        // the channel and does not wait for the player to take a message.
        EXPECT_EQ(read_u8(channel15 + channel_state::report_flags), 1);
        EXPECT_EQ(run(game::music_cb_event_layer, 1), 1u);
        EXPECT_TRUE(fresh(0).empty()) << "nothing while the event goes on";

        write_u32(at::music_request_flags, 0);
        EXPECT_EQ(run(game::music_cb_event_layer, 1), 0u);
        Messages out = {{0xBF, gate, 0}};
        for (const auto& m : fades(0xFF)) out.push_back(m);
        EXPECT_EQ(fresh(0), out);
        EXPECT_EQ(read_u8(channel15 + channel_state::report_flags), 0);
    }
    // A quiet host cancels the event.
    write_u32(one + mt::applied_volume, 499);
    write_u32(at::music_request_flags, 3);
    EXPECT_EQ(run(game::music_cb_event_layer, 0), 0u);
    EXPECT_EQ(read_u32(at::music_request_flags), 2u);
    EXPECT_TRUE(fresh(0).empty());
    write_u32(one + mt::applied_volume, 500);

    // Room 39 holds controller 92 on track 1 and the closed setting.
    write_u32(ext::current_room, 39);
    // State 2 marks that controller 92 is held. The messages go out on entering and leaving, while
    // the mode word is written on each frame in the room; the tests set it to 0 between runs to
    // see that write again.
    EXPECT_EQ(run(game::music_cb_event_layer, 0), 2u);
    EXPECT_EQ(fresh(0), controller92_everywhere(1));
    EXPECT_EQ(read_u32(at::sound_env_mode_base), 4u);
    write_u32(at::sound_env_mode_base, 0);
    EXPECT_EQ(run(game::music_cb_event_layer, 2), 2u);
    EXPECT_TRUE(fresh(0).empty()) << "held once";
    EXPECT_EQ(read_u32(at::sound_env_mode_base), 4u) << "every frame";
    write_u32(at::sound_env_mode_base, 0);
    write_u32(ext::current_room, 38);
    EXPECT_EQ(run(game::music_cb_event_layer, 2), 0u);
    EXPECT_EQ(fresh(0), controller92_everywhere(0));
    EXPECT_EQ(read_u32(at::sound_env_mode_base), 0u);
}

TEST_F(MusicRequests, TrackSixteenFollowsTheCameraFlagAndTrackTwentyGetsController92Once) {
    const vaddr camera = reserve(0x600);
    write_u32(ext::camera_records, camera);
    const vaddr sixteen = host(1, 16);
    struct Row {
        uint32_t flag, state, result, volume;
    } rows[] = {{1, 0, 1, 1000}, {1, 1, 1, 777}, {0, 1, 0, 18000}, {0, 0, 0, 777}};
    // The volume is written only when the camera flag and the state differ. The planted 777
    // survives in the two rows where they agree, so a volume set by something else in between
    // would be kept.
    for (const Row& r : rows) {
        write_u32(sixteen + mt::base_volume, 777);
        write_u32(camera + ext::camera_env_flags, r.flag);
        EXPECT_EQ(run(game::music_cb_camera_volume, r.state, 1), r.result) << r.flag << " " << r.state;
        EXPECT_EQ(read_u32(sixteen + mt::base_volume), r.volume) << r.flag << " " << r.state;
    }

    host(2, 20);
    // State 1 stands for done, and the second run returns it unchanged without sending the sixteen
    // messages again.
    EXPECT_EQ(run(game::music_cb_controller92_once, 0, 2), 1u);
    EXPECT_EQ(fresh(2), controller92_everywhere(1));
    EXPECT_EQ(run(game::music_cb_controller92_once, 1, 2), 1u);
    EXPECT_TRUE(fresh(2).empty());
}

TEST_F(MusicRequests, Room66HoldsController92OnTrack88AndClosesChannel12Once) {
    const vaddr eighty_eight = host(0, 88);
    write_u32(ext::current_room, 66);
    // Bit 0 of the state holds controller 92 while in the room, and bit 1 records that channel 12
    // has been closed. Leaving drops bit 0 alone, so 3 becomes 2 and a return to the room would
    // find the channel already dealt with.
    EXPECT_EQ(run(game::music_cb_room66, 0), 3u);
    Messages first = controller92_everywhere(1);
    first.push_back({0xBC, fade_time, 1});
    first.push_back({0xBC, fade_target, 0});
    EXPECT_EQ(fresh(0), first);
    EXPECT_EQ(read_u32(at::sound_env_mode_base), 4u);
    write_u32(at::sound_env_mode_base, 0);
    EXPECT_EQ(run(game::music_cb_room66, 3), 3u);
    EXPECT_TRUE(fresh(0).empty());
    // The mode word was set to 0 before this run, so the 4 shows that it is written again on a
    // frame where no messages go out.
    EXPECT_EQ(read_u32(at::sound_env_mode_base), 4u);

    write_u32(ext::current_room, 65);
    EXPECT_EQ(run(game::music_cb_room66, 3), 2u);
    EXPECT_EQ(fresh(0), controller92_everywhere(0));
    EXPECT_EQ(read_u32(eighty_eight + mt::base_volume), 16000u);
}

// Room 19: set up once (channels 0 and 1 fade to 0x10, channel 2 shut);
// in the room channels 0 and 1 open with the camera's nearness to the
// room's point and channel 2 with its depth, while player 0 is in entity
// 0x041. A gate goes out only when it changes: channels 0 and 1 against the
// state, channel 2 against its level.
TEST_F(MusicRequests, Room19GatesChannelsZeroToTwoByTheCamerasPlace) {
    // The fake returns this value when asked about player 0: 0 stands for inside the entity and 1
    // for outside. The checks in it pin the arguments of the question.
    uint32_t outside = 0;
    neighbours.fake(game::fn::entity_test_for_player, [&](uint8_t*, recomp_context* c) {
        EXPECT_EQ(U32(c->r4), 0u);
        EXPECT_EQ(U32(c->r5), 0x4041u);
        c->r2 = outside;
    });
    const vaddr level2 = read_u32(player_of(1) + music::sp::channels) + 60 * 2 + channel_state::level;
    const auto camera = [&](uint32_t state, float x, float y, float z) {
        return U32(call(game::music_cb_room19_distance, state, 1, game::float_bits(x), game::float_bits(y),
                        game::float_bits(z)));
    };
    write_u32(ext::current_room, 18);
    // The first run only sets up and returns 1, a value that also serves as the remembered gate.
    // It does so in room 18 too, where the second run then has nothing to send.
    EXPECT_EQ(camera(0, 600, -250, 800), 1u);
    EXPECT_EQ(fresh(1), joined({fades(0x3, 0, 0x10), gates(0x4, 0)}));
    EXPECT_EQ(camera(1, 600, -250, 800), 1u);
    EXPECT_TRUE(fresh(1).empty()) << "outside the room nothing more";

    // 1,000 from the point of 3,000: 4 + 251 x 2/3; 250 below of 1,000: 0x20 + 223 / 4.
    write_u32(ext::current_room, 19);
    // 600 and 800 across x and z make 1,000, a third of the reach, so 251 * 2 / 3 = 167 is added
    // to 4. The depth of 250 is a quarter of 1,000 and adds 55 to 0x20. The returned 171 is the
    // gate just sent.
    EXPECT_EQ(camera(1, 600, -250, 800), 171u);
    EXPECT_EQ(fresh(1), joined({gates(0x3, 171), gates(0x4, 0x20 + 55)}));
    // The queued gate is not played in this test, so the channel's level is written by hand. The
    // handler compares against that level and would otherwise send the same gate again.
    game::write_u8(rdram, level2, 0x20 + 55);
    EXPECT_EQ(camera(171, 600, -250, 800), 171u);
    EXPECT_TRUE(fresh(1).empty()) << "nothing changed";

    // Past the reach, above the height, then with player 0 outside the entity.
    EXPECT_EQ(camera(171, 2800, 40, -1300), 4u);
    EXPECT_EQ(fresh(1), joined({gates(0x3, 4), gates(0x4, 0x20)}));
    game::write_u8(rdram, level2, 0x20);
    outside = 1;
    // A depth of 5,000 would open channel 2 if the place alone counted; outside the entity it is
    // shut all the same. Channels 0 and 1 match the state of 4 and are not sent again.
    EXPECT_EQ(camera(4, 2800, -5000, -1300), 4u);
    EXPECT_EQ(fresh(1), gates(0x4, 0));
}

// Room 49 hands track 62 to 61 (controller 92 off, full volume) unless
// track 9 plays, then holds; elsewhere the state follows the handler level
// word and track 62 quietens by 10 a unit of distance from (-4000, 0).
TEST_F(MusicRequests, Room49HandsTrack62OverAndElsewhereSetsItsVolumeByDistance) {
    row(61, 0x3000);
    row(62, 0x4000);
    const vaddr sixty_two = host(0, 62);
    // The height passed is -700 in each call, and the volumes expected below fit the distance
    // across x and z alone, so the height plays no part in them.
    const auto camera = [&](uint32_t state, float x, float z) {
        return U32(call(game::music_cb_room49, state, 0, game::float_bits(x), game::float_bits(-700.0f),
                        game::float_bits(z)));
    };
    write_u32(ext::current_room, 49);
    EXPECT_EQ(camera(0, 0, 0), 2u);
    EXPECT_EQ(fresh(0), controller92_everywhere(0));
    EXPECT_EQ(read_u32(sixty_two + mt::base_volume), 0x7FFFu);
    EXPECT_NE(U32(call(game::music_find_track, 61)), 0u) << "the crossfade queues track 61";
    ASSERT_NE(successor(sixty_two), 0u);
    EXPECT_EQ(track(successor(sixty_two)), 0) << "and an empty record ends 62's slot";
    EXPECT_EQ(camera(2, 0, 0), 0u) << "state 2 gives 0";
    EXPECT_TRUE(fresh(0).empty());

    // Resets the records, since the crossfade has queued track 61 and changed the slot's chain.
    // Without it the look-up for 61 at the end of this part would still find the old one.
    call(game::music_setup);
    const vaddr held = host(0, 62);
    host(1, 9);
    // Planted to show that with track 9 playing the volume is not raised to full. State 5 still
    // turns into 2, the same state as after a handover.
    write_u32(held + mt::base_volume, 1234);
    EXPECT_EQ(camera(5, 0, 0), 2u);
    EXPECT_TRUE(fresh(0).empty()) << "track 9 plays: nothing is handed over";
    EXPECT_EQ(read_u32(held + mt::base_volume), 1234u);
    EXPECT_EQ(successor(held), 0u);
    EXPECT_EQ(U32(call(game::music_find_track, 61)), 0u);

    write_u32(ext::current_room, 48);
    write_u32(at::music_handler_level, 0);
    // 300 and 400 make a distance of 500, so 5,000 comes off 0x7FFF and leaves 27767. At (1000,
    // 4000) the distance is about 6,403, and ten times that is more than the full volume, so the
    // lower limit of 100 applies.
    EXPECT_EQ(camera(2, -4000 + 300, 400), 1u) << "a level word of 0 counts as 1";
    EXPECT_EQ(read_u32(held + mt::base_volume), static_cast<uint32_t>(0x7FFF - 10 * 500));
    write_u32(at::music_handler_level, 7);
    EXPECT_EQ(camera(1, 1000, 4000), 7u);
    EXPECT_EQ(read_u32(held + mt::base_volume), 100u) << "no quieter than 100";
    EXPECT_EQ(camera(7, -4000, 0), 7u);
    EXPECT_EQ(read_u32(held + mt::base_volume), 0x7FFFu);
}

TEST_F(MusicRequests, TheOriginDistanceOpensChannels13And14AsTheListenerMovesAway) {
    host(1, 147);
    write_u32(ext::last_view_index, 0);
    // The hearing point and the eye both lie 3,150 from the origin along z, so a single axis makes
    // up the distance.
    for (uint32_t k = 0; k < 3; k++) {
        write_u32(at::sound_listeners + sound_listener::hear[k], k == 2 ? 3150 : 0);
        write_u32(at::sound_listeners + sound_listener::eye[k], k == 2 ? 3150 : 0);
    }
    const vaddr heard = reserve(12);
    // 3,150 is halfway between 2600 and 3700, so the gain is 16383 and the volume heard 16379. The
    // level is what is missing from full volume, (32767 - 16379) >> 8 = 64, and so grows with the
    // distance. The gate is then 64 * 255 / 100 = 163.
    call(game::sound_point_to_listener, 0, 0, 0, 0x7FF8, 3700, 2600, heard, heard + 4, heard + 8);
    const uint32_t level = (0x7FFF - read_u32(heard + 4)) >> 8;
    ASSERT_GT(level, 0u);
    ASSERT_LT(level, 100u);
    const uint8_t g = static_cast<uint8_t>((level * 256 - level) / 100);

    // The low 24 bits are the channel requests' state, passed through them.
    EXPECT_EQ(run(game::music_cb_origin_distance, 0x00AB00, 1), level << 24 | 0x00AB00);
    EXPECT_EQ(fresh(1), (Messages{{0xBD, gate, g}, {0xBE, gate, g}}));
    // The level now stands in the top byte of the state, so the same distance gives the same state
    // back and no gates go out.
    EXPECT_EQ(run(game::music_cb_origin_distance, level << 24 | 0x00AB00, 1), level << 24 | 0x00AB00);
    EXPECT_TRUE(fresh(1).empty()) << "the gates go only when the level changes";
}

} // namespace music_handlers_test
