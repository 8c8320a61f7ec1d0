// Speech clips, a character's line, room changes, the busy test and the
// decoder's message ring. The stream player and the asset lookup are
// recorded fakes; the listener law and the ring are the real ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "channel_fixture.h"
#include "game/audio/external_routines.h"
#include "game/audio/names.h"
#include "game/audio/speech.h"
#include "game/characters/character_record.h"
#include "game/dialogue/speech.h"
#include "game/framework/asset_tree.h"
#include "game/hud/message_ring.h"

namespace speech_test {

using namespace audio_test;
using game::vaddr;
namespace at = game::audio_at;
namespace ext = game::audio_ext;
namespace cr = game::character_record;

namespace fn = game::fn;

// Filter for stream_calls: a recorded call counts as a stream call when its address is one of
// these five. The state query and the asset lookup are faked too but stay out of the list, so the
// tables below need not mention them.
constexpr vaddr stream_routines[] = {fn::voice_stream_start.address, fn::voice_stream_stop.address,
                                     fn::voice_stream_set_volume.address, fn::voice_stream_set_pan.address,
                                     fn::voice_stream_set_filter.address};

// A stream call: (routine, first argument, second argument), 0 for a word it does not take.
using StreamCall = std::tuple<vaddr, uint32_t, uint32_t>;

// Runs the speech routines against recorded fakes. A test sets stream_state, clips and the
// character's record, enters a game routine, then compares stream_calls with the calls it expects,
// in order.
class Speech : public ChannelFixture {
protected:
    void SetUp() override {
        // The base goes first because the fakes below must replace what it stands at the same
        // addresses.
        ChannelFixture::SetUp();
        plant_listener_at_origin();
        neighbours.fake_all(fn::voice_stream_start, fn::voice_stream_stop, fn::voice_stream_set_volume,
                            fn::voice_stream_set_pan, fn::voice_stream_set_filter);
        // The channel fixture stands a fake at the speech routine to watch
        // the channels' speech events; here the placed line reaches the real
        // one through its address.
        neighbours.fake(game::fn::sound_play_speech,
                        [](uint8_t* r, recomp_context* c) { game::sound_play_speech(r, c); });
        // The lambda reads the member at each call, so a test changes the answer by assigning
        // stream_state, with no new fake.
        neighbours.fake(game::fn::voice_stream_get_state,
                        [this](uint8_t*, recomp_context* c) { c->r2 = stream_state; });
        // The clips of group 22: (cartridge address, length).
        neighbours.fake(game::fn::asset_find, [this](uint8_t* rdram, recomp_context* c) {
            EXPECT_EQ(U32(c->r5), 2u);
            EXPECT_EQ(U32(c->r6), game::audio::speech_group);
            const auto it = clips.find(U32(c->r7));
            const std::pair<uint32_t, uint32_t> found = it == clips.end() ? std::pair{0u, 0u} : it->second;
            game::write_u32(rdram, U32(c->r4), found.second);
            c->r2 = found.first;
        });
        character = reserve(cr::size);
        // Calls recorded during the set-up must not count in a test's first comparison.
        neighbours.clear_calls();
    }
    std::vector<StreamCall> stream_calls() {
        std::vector<StreamCall> out;
        for (const auto& c : neighbours.calls()) {
            if (std::find(std::begin(stream_routines), std::end(stream_routines), c.vram) != std::end(stream_routines)) {
                // The words each routine's declaration names; the stop takes none.
                const game::RoutineShape& shape = *game::declared_routine(c.vram);
                const std::vector<uint32_t> w = test::declared_words(c, shape.words);
                // Missing words become 0, so a stop is recorded as (address, 0, 0) and compares
                // equal to a row written that way.
                out.emplace_back(c.vram, w.size() > 0 ? w[0] : 0, w.size() > 1 ? w[1] : 0);
            }
        }
        return out;
    }
    uint16_t last_clip() { return read_u16(at::sound_speech_clip); }

    // Clips 5 and 210 can be played and differ in the filter they get; clip 8 has an address but
    // no length.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> clips = {
        {5, {0x00400000, 0x1200}}, {210, {0x00410000, 0x800}}, {8, {0x00420000, 0}}};
    uint32_t stream_state = 0;
    vaddr character = 0;
};

// The comparison is ordered: volume, pan and filter must be set before the start. Clip 5 is
// filtered with (10, 11000), while clip 210 gets (0, 0).
TEST_F(Speech, AClipStartsOnlyWhenItExistsAndAlwaysBecomesTheLastClip) {
    struct Row {
        uint32_t clip;
        std::vector<StreamCall> calls;
    } rows[] = {
        {5,
         {{fn::voice_stream_set_volume.address, 20000, 0},
          {fn::voice_stream_set_pan.address, 30, 1},
          {fn::voice_stream_set_filter.address, 10, 11000},
          {fn::voice_stream_start.address, 0x00400000, 0x1200}}},
        {210,
         {{fn::voice_stream_set_volume.address, 20000, 0},
          {fn::voice_stream_set_pan.address, 30, 1},
          {fn::voice_stream_set_filter.address, 0, 0},
          {fn::voice_stream_start.address, 0x00410000, 0x800}}},
        {7, {}},  // no asset
        {8, {}},  // an asset of no length
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.clip);
        neighbours.clear_calls();
        call(game::sound_play_speech, r.clip, 20000, 30);
        EXPECT_EQ(stream_calls(), r.calls);
        // Checked for the silent rows too: clips 7 and 8 make no stream call, yet their number is
        // stored.
        EXPECT_EQ(last_clip(), r.clip);
    }
}

TEST_F(Speech, ACharactersLineIsCentredForAPlayerAndPlacedByTheLawOtherwise) {
    // Writes x and z of the position; y, the word between them, is left alone.
    const auto place = [&](float x, float z) {
        game::write_f32(rdram, character + cr::pos, x);
        game::write_f32(rdram, character + cr::pos + 8, z);
    };
    const auto line = [&] {
        neighbours.clear_calls();
        EXPECT_EQ(call(game::sound_play_speech_nearest, 5, character, 20000, 500, 3000), 1u);
        const std::vector<StreamCall> calls = stream_calls();
        // An ASSERT cannot be used in a lambda that returns a value. If calls are missing, at()
        // throws instead of reading past the end.
        EXPECT_EQ(calls.size(), 4u);
        return std::pair{std::get<1>(calls.at(0)), std::get<1>(calls.at(1))};  // volume, balance
    };

    place(-1500, 0);
    // A camera word other than 0 makes the character count as a player: though it stands 1500 to
    // one side, the line keeps its full volume of 20000 and the middle balance of 64.
    write_u32(character + cr::camera, reserve(16));
    EXPECT_EQ(line(), std::pair(20000u, 64u));

    // Behind and to the side of the listener the law sets its rear bit; the
    // balance keeps the pan bits alone.
    write_u32(character + cr::camera, 0);
    // The distance is about 2121, between the 500 and 3000 passed with the line, so the volume is
    // reduced but not silent.
    place(1500, 1500);
    const vaddr out = reserve(16);
    // The law takes 3000 before 500, the reverse of their order in the line's own call.
    call(game::sound_point_to_listener, 1500, 0, 1500, 20000, 3000, 500, out, out + 4, out + 8);
    const uint32_t law_pan = read_u32(out), law_volume = read_u32(out + 4);
    // These guard the final comparison: without the rear bit the masking would go untested, and a
    // volume of 0 or 20000 would not show that the law was applied.
    ASSERT_NE(law_pan & 0x80, 0u);
    ASSERT_GT(law_volume, 0u);
    ASSERT_LT(law_volume, 20000u);
    EXPECT_EQ(line(), std::pair(law_volume, law_pan & 0x7F));
}

// State 1 fades the line by setting volume 0 with 11010, states 2 and 6 stop it, and state 0 needs
// no call. The exception has a direction: 27 to 30 leaves the line alone, but 30 to 27 fades it.
TEST_F(Speech, RoomChangeFadesOrStopsALineExceptFrom27To30) {
    struct Row {
        int32_t room, previous;
        uint32_t state;
        std::vector<StreamCall> calls;
    } rows[] = {
        {30, 27, 1, {}},
        {30, 27, 2, {}},
        {30, 12, 1, {{fn::voice_stream_set_volume.address, 0, 11010}}},
        {27, 30, 1, {{fn::voice_stream_set_volume.address, 0, 11010}}},
        {8, 3, 2, {{fn::voice_stream_stop.address, 0, 0}}},
        {8, 3, 6, {{fn::voice_stream_stop.address, 0, 0}}},
        {8, 3, 0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.previous << " -> " << r.room << " in state " << r.state);
        neighbours.clear_calls();
        // The routine takes the new room as its argument and reads the old one from memory, so
        // this must be written before the call.
        write_u32(ext::previous_room, static_cast<uint32_t>(r.previous));
        stream_state = r.state;
        call(game::speech_room_change, static_cast<uint32_t>(r.room));
        EXPECT_EQ(stream_calls(), r.calls);
    }
}

TEST_F(Speech, BusyWhilePlayingPausedOrStarting) {
    // State 6 is not busy here, although a room change does stop it.
    for (uint32_t state = 0; state <= 7; state++) {
        stream_state = state;
        EXPECT_EQ(call(game::voice_stream_busy), state == 1 || state == 2 || state == 5 ? 1u : 0u) << state;
    }
}

TEST_F(Speech, DecoderMessagesPassThroughTheRing) {
    call(game::msg_ring_init, at::speech_message_ring, at::speech_message_storage, 64);
    const auto push = [&](const std::string& text) {
        const vaddr at = place(std::vector<uint8_t>(text.begin(), text.end()));
        return call(game::speech_message_hook, 0xDEAD, at, static_cast<uint32_t>(text.size()));
    };
    const vaddr buffer = reserve(64);
    const auto read = [&](uint32_t capacity) {
        const uint32_t length = U32(call(game::speech_message_read, buffer, capacity));
        // The string is built up to the first 0, so a missing terminator would show as extra text.
        return std::pair{length, std::string(reinterpret_cast<const char*>(bytes_at(buffer, 64).data()))};
    };

    EXPECT_EQ(push("blink"), 0u);
    EXPECT_EQ(push("mouth open"), 0u);
    EXPECT_EQ(push(std::string(60, 'x')), 1u) << "no room: dropped";
    EXPECT_EQ(read(16).second, "blink");
    // Too long for the buffer: cut with a 0, the rest skipped.
    EXPECT_EQ(read(6).second, "mouth");
    EXPECT_EQ(read(16).first, 0u) << "empty";
}

} // namespace speech_test
