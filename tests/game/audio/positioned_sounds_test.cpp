// Positioned sounds over the real channels and sound player: creation and
// its limits, the slot pass (ends, keeps, mirror, changes only, Doppler),
// the stops and look-ups by key, the sound manager's callbacks, and the
// frame update with its pause and packing.
#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/placements.h"

namespace positioned_sounds_test {

using namespace audio_test;
using namespace game::audio;
using game::vaddr;
namespace at = game::audio_at;
namespace ps = positioned_sound;
namespace sf = slot_flag;
namespace ss = sound_state;
namespace se = game::audio::sound_event;
using Events = std::vector<std::pair<uint16_t, uint32_t>>;

// The tests create slots through sound_play_at_position, change them by writing their fields in
// place, and run sound_frame_update to see what a pass does. Results are read in two places: the
// slot records with their count, and the state and event list of the sound that a slot's handle
// leads to. Creation runs a first pass of its own and leaves the slot fresh. The next frame only
// clears that bit, so many tests spend one frame before they change anything. A faked owner
// routine stands in for the callback where a test needs to steer its result.
constexpr vaddr owner_routine = 0x15FF0000;

class PositionedSounds : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        plant_listener_at_origin();
        // The routine reads owner_result on each call, so a test can change the answer between
        // frames. A result of 1 ends the slot and 0 lets it go on.
        neighbours.fake(owner_routine, [this](uint8_t*, recomp_context* c) {
            owner_calls++;
            c->r2 = owner_result;
        });
    }
    // The defaults place a sound 500 straight ahead, inside the near distance of 1000, so it plays
    // at full volume. Designated initialisers must follow the order of these fields.
    struct NewSlot {
        uint32_t id = 1;
        int32_t x = 0, y = 0, z = -500;
        uint32_t volume = 0x7FFF, far = 2000;
        int32_t near = 1000;
        vaddr callback = 0;
        uint32_t data1 = 0, data2 = 0, flags = 0;
        int32_t pitch = 0;
    };
    // Returns the 16-bit handle of the started sound. A 0 means that nothing is playing, not that
    // no slot was taken: an inaudible slot with the keep flag returns 0 and still counts.
    uint16_t create(const NewSlot& s) {
        return static_cast<uint16_t>(call(game::sound_play_at_position, s.id, s.x, s.y, s.z, s.volume, s.far, s.near,
                                          s.callback, s.data1, s.data2, s.flags, s.pitch));
    }
    vaddr slot(uint32_t i) { return at::sound_positional_slots + ps::size * i; }
    uint32_t count() { return read_u32(at::sound_positional_count); }
    uint32_t flags(uint32_t i) { return read_u32(slot(i) + ps::flags); }
    uint16_t handle(uint32_t i) { return read_u16(slot(i) + ps::handle); }
    void frame() { call(game::sound_frame_update); }
    // Writes the 16-bit coordinates straight into the slot and leaves y alone. The sound hears of
    // the move only when a later pass works out its levels again.
    void move(uint32_t i, int32_t x, int32_t z) {
        write_u16(slot(i) + ps::x, static_cast<uint16_t>(x));
        write_u16(slot(i) + ps::z, static_cast<uint16_t>(z));
    }
    // The events of a slot's sound other than its start.
    Events changes(uint16_t h) {
        Events out;
        for (const auto& e : events_for(state_of(h))) {
            if (e.first != se::prepare) out.push_back(e);
        }
        return out;
    }

    int owner_calls = 0;
    uint32_t owner_result = 0;
};

TEST_F(PositionedSounds, CreationStartsAtOnceUpToThirtyTwoSlots) {
    const uint16_t h = create({});
    ASSERT_NE(h, 0);
    EXPECT_EQ(flags(0), sf::follow | sf::playing | sf::fresh);
    // Full volume at full gain loses one step in the shift: 0x7FFF * 0x7FFF >> 15 is 0x7FFE.
    EXPECT_EQ(read_u16(state_of(h) + ss::volume), (0x7FFF * 0x7FFF) >> 15);

    write_u32(game::audio_ext::last_view_index, 0);
    // At 5000 the point lies beyond the far distance of 2000, so no sound starts. The keep flag
    // holds the slot all the same, which fills the table without using up channels.
    for (uint32_t i = 1; i < 32; i++) EXPECT_EQ(create({.z = -5000, .flags = sf::keep}), 0) << "inaudible, kept";
    EXPECT_EQ(count(), 32u);
    EXPECT_EQ(create({}), 0) << "the thirty-third";
    EXPECT_EQ(count(), 32u);

    call(game::sound_positional_reset);
    struct Row {
        vaddr callback;
        uint32_t flags, stored;
    } rows[] = {
        {0, sf::doppler | sf::path, sf::follow},
        {0, sf::keep | sf::centre | sf::mirror, sf::keep | sf::centre | sf::follow},
        {owner_routine, sf::doppler | sf::mirror, sf::doppler | sf::mirror | sf::callback | sf::follow},
    };
    neighbours.fake(game::fn::room_placement_index, 7);
    for (const Row& r : rows) {
        call(game::sound_positional_reset);
        // Keep is added to each row because the point is out of hearing and the slot must outlast
        // the creation's pass for its flags to be read. The comparison then masks keep and fresh
        // out.
        create({.z = -5000, .callback = r.callback, .flags = r.flags | sf::keep});
        EXPECT_EQ(flags(0) & ~(sf::fresh | sf::keep), r.stored & ~sf::keep) << std::hex << r.flags;
    }
    call(game::sound_positional_reset);
    neighbours.fake(game::fn::room_placement_index, -1);
    EXPECT_EQ(create({.callback = owner_routine, .flags = sf::path}), 0);
    EXPECT_EQ(count(), 0u) << "a path that is not in the room gives the slot back";
}

// A path sound is heard from the path's point nearest the listener, its
// volume scaled after the path's law as a point's is within it.
TEST_F(PositionedSounds, APathSoundIsHeardFromItsNearestPoint) {
    // Lays a two-point path across the listener's front, from x = -3000 to 3000 at one depth. Its
    // nearest point is (0, z), between the two ends. Both ends are more than 3000 away, past the
    // far distance of 2000, so a sound measured from an end would be silent.
    const auto set_path = [&](int16_t z) {
        const vaddr path = reserve(24), paths = reserve(16), counts = reserve(4);
        const int16_t xs[2] = {-3000, 3000};
        for (uint32_t k = 0; k < 2; k++) {
            write_u16(path + 8 * k, static_cast<uint16_t>(xs[k]));
            write_u16(path + 8 * k + 4, static_cast<uint16_t>(z));
        }
        // The faked placement index is 2, so the path pointer goes in the third word, at 4 * 2 =
        // 8, and the point count in the third byte. Index and offsets must change together.
        write_u32(paths + 8, path);
        write_u8(counts + 2, 2);
        write_u32(game::audio_ext::placement_script_ptrs, paths);
        write_u32(game::audio_ext::placement_kinds, counts);
    };
    neighbours.fake(game::fn::room_placement_index, 2);
    const uint16_t point = create({.z = -1500, .volume = 0x4000});
    ASSERT_NE(point, 0);
    const uint16_t heard = read_u16(state_of(point) + ss::volume);
    ASSERT_GT(heard, 0u);
    // Full gain would give 0x4000 * 0x7FFF >> 15 = 0x3FFF. A lower value proves that 1500 lies
    // within the fall-off, so the comparison below really depends on the distance.
    ASSERT_LT(heard, 0x3FFFu);
    call(game::sound_positional_reset);

    set_path(-1500);
    // The slot's own point stays at the default 500 ahead, where the volume would be full.
    // Matching the value heard at 1500 therefore shows that the path was used and not this point.
    const uint16_t along = create({.volume = 0x4000, .callback = owner_routine, .flags = sf::path});
    ASSERT_NE(along, 0);
    EXPECT_EQ(read_u16(state_of(along) + ss::volume), heard);
    call(game::sound_positional_reset);
    // 1800 is still inside the far distance of 2000, so the sound starts, only fainter.
    set_path(-1800);
    const uint16_t farther = create({.volume = 0x4000, .callback = owner_routine, .flags = sf::path});
    ASSERT_NE(farther, 0);
    EXPECT_LT(read_u16(state_of(farther) + ss::volume), heard);
}

// An owner's bus flags choose the effect bus; neither takes the room's.
TEST_F(PositionedSounds, TheBusFlagsChooseTheEffectBus) {
    write_u32(synth + synthesizer::fx_bus_count, 2);
    struct Row {
        uint32_t flags;
        uint8_t room_bus, bus;
    } rows[] = {{0, 1, 1}, {0, 0, 0}, {sf::bus0, 1, 0}, {sf::bus1, 0, 1}, {sf::bus0 | sf::bus1, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.flags << " " << int{r.room_bus});
        call(game::sound_positional_reset);
        write_u8(at::sound_default_bus, r.room_bus);
        const uint16_t h = create({.callback = owner_routine, .flags = r.flags});
        ASSERT_NE(h, 0);
        EXPECT_EQ(read_u8(state_of(h) + ss::fx_bus), r.bus);
    }
}

TEST_F(PositionedSounds, AFinishedOneShotIsGoneAfterTheFramePackingInOrder) {
    for (int32_t x : {-300, 0, 300}) create({.x = x});
    frame();  // clears the fresh bits
    const uint16_t middle = handle(1);
    // The slot learns of the end on the next pass, and that frame's packing then moves the third
    // slot down to index 1. A slot index held across a frame may therefore name another slot.
    finish(middle);
    frame();
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(read_u16(slot(0) + ps::x), static_cast<uint16_t>(-300));
    EXPECT_EQ(read_u16(slot(1) + ps::x), 300);
    EXPECT_TRUE(valid(handle(0)));
    EXPECT_TRUE(valid(handle(1)));
}

TEST_F(PositionedSounds, AKeptSlotStopsWhenSilentAndStartsAgainWhenAudible) {
    const uint16_t first = create({.flags = sf::keep});
    frame();
    // The state address is taken while the handle is still known, because the pass that silences
    // the slot clears the handle to 0.
    const vaddr first_state = state_of(first);
    // 4000 is past the far distance of 2000. With keep set the sound is stopped but the slot
    // stays, ready to start a new sound under a new handle.
    move(0, 0, -4000);
    frame();
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(handle(0), 0);
    EXPECT_EQ(flags(0) & sf::playing, 0u);
    EXPECT_TRUE(stop_pending(first_state));
    move(0, 0, -500);
    frame();
    EXPECT_NE(handle(0), 0);
    EXPECT_NE(handle(0), first);
    EXPECT_TRUE(valid(handle(0)));

    const uint16_t second = handle(0);
    finish(second);
    frame();
    EXPECT_TRUE(valid(handle(0))) << "its sound ended while audible: started again in the same pass";
    EXPECT_NE(handle(0), second);
}

TEST_F(PositionedSounds, AFaintOneShotEnds) {
    // 1500 is just inside the far distance of 1600, so the sound starts. The later move to 3000
    // puts it out of hearing, and without the keep flag that ends the slot as well as the sound.
    create({.x = 0, .z = -1500, .far = 1600});
    frame();
    move(0, 0, -3000);
    const uint16_t h = handle(0);
    const vaddr s = state_of(h);
    frame();
    EXPECT_EQ(count(), 0u);
    EXPECT_TRUE(stop_pending(s));
}

TEST_F(PositionedSounds, MirrorSwapsSidesAndTheRearFlag) {
    struct Row {
        uint32_t flags;
        uint8_t pan, send;
    } rows[] = {{0, 0x5F, 0x80}, {sf::mirror, 33, 0}, {sf::centre, 0x40, 0}};
    for (const Row& r : rows) {
        call(game::sound_positional_reset);
        // Only the mirror row has an owner, since creation drops the mirror bit from a slot
        // without a callback.
        const uint16_t h = create({.x = 500, .z = 0, .callback = r.flags == sf::mirror ? owner_routine : 0,
                                   .flags = r.flags});
        ASSERT_NE(h, 0);
        EXPECT_EQ(read_u8(state_of(h) + ss::pan), r.pan) << r.flags;
        EXPECT_EQ(read_u8(state_of(h) + ss::fx_mix), r.send) << r.flags;
    }
}

TEST_F(PositionedSounds, OnlyChangedParametersAreSent) {
    const uint16_t h = create({.z = -1500});
    frame();
    // The first frame clears the fresh bit and the second is a full pass, so the empty list below
    // comes from comparing values and not from a skipped slot.
    frame();
    EXPECT_EQ(changes(h), Events{}) << "nothing changed";
    write_u32(slot(0) + ps::volume, 0x4000);
    frame();
    // The sound is 500 into a fall-off 1000 wide: 500 * 32768 / 1000 = 16384, and 0x7FFF - 16384
    // leaves 16383. The volume sent is then 0x4000 * 16383 >> 15 = 8191.
    const uint32_t gain = 0x7FFF - (-500 * 32768) / -1000;
    EXPECT_EQ(changes(h), (Events{{se::volume, (0x4000 * gain) >> 15}}));
    // The distance stays 1500, only the direction turns to the side, so no second volume event is
    // due. The pan and the rear flag join the one volume event to make three.
    move(0, -1500, 0);
    frame();
    EXPECT_EQ(changes(h).size(), 3u) << "then the pan and the rear flag";
}

TEST_F(PositionedSounds, DopplerFollowsTheApproachSpeed) {
    constexpr float k = 380.0f, smoothing = 0.375f;
    game::write_f32(rdram, at::doppler_constant, k);
    game::write_f32(rdram, at::doppler_smoothing, smoothing);
    write_u32(game::audio_ext::frame_ticks, 2);
    call(game::cents_to_ratio, 300);
    // The ratio comes back in f0, which a later call may overwrite, so it is copied at once.
    const float pitch = ctx.f0.fl;
    const uint16_t h =
        create({.z = -1500, .far = 3000, .callback = owner_routine, .flags = sf::doppler, .pitch = 300});
    ASSERT_NE(h, 0);
    EXPECT_EQ(game::read_f32(rdram, slot(0) + ps::ratio), pitch) << "started at the pitch's own ratio";
    frame();  // fresh
    // Each pass: v = (last distance - distance) x 2 / 3; the factor is
    // K / (367 - v) within 0.5..2.0, or 2.0 from v = 367 on; the applied
    // ratio moves R of the way toward factor x the pitch's ratio.
    // Only the volume may change besides: at the near distance and within
    // it the volume is full.
    struct Row {
        int32_t z;
        float factor;
        bool volume_changes;
        const char* what;
    } rows[] = {
        {-1500, k / 367.0f, false, "at rest: K / 367"},
        {-1399, k / 300.0f, true, "101 nearer: v = 202 / 3 = 67"},
        {-1000, 2.0f, true, "399 nearer: v = 266, K / 101 held at 2.0"},
        {-400, 2.0f, false, "600 nearer: v = 400, past 367"},
        {-1400, 0.5f, true, "1,000 farther: v = -666, K / 1033 held at 0.5"},
    };
    float ratio = pitch;
    size_t before = changes(h).size();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        move(0, 0, r.z);
        frame();
        // From a ratio equal to the pitch's, a factor of 2.0 would move it by 0.375 of the gap, to
        // 1.375 times the pitch's ratio. The comparison is exact, so the order of the float
        // operations matters here.
        ratio = ratio + (r.factor * pitch - ratio) * smoothing;
        EXPECT_EQ(game::read_f32(rdram, slot(0) + ps::ratio), ratio);
        const Events all = changes(h);
        // Cuts this pass's events from the growing list. The volume is expected ahead of the
        // pitch.
        Events sent(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        before = all.size();
        Events expected;
        if (r.volume_changes) expected.push_back({se::volume, read_u16(slot(0) + ps::last_volume)});
        expected.push_back({se::pitch, game::float_bits(ratio)});
        EXPECT_EQ(sent, expected) << "the ratio sent as one";
    }
}

TEST_F(PositionedSounds, KeysFindStopAndRekeySlots) {
    const uint32_t any = 0xFFFFFFFF;
    create({.callback = owner_routine, .data1 = 1, .data2 = 2});
    create({.callback = owner_routine, .data1 = any, .data2 = any});
    create({.callback = owner_routine, .data1 = 3, .data2 = 4});
    // In a look-up, 0xFFFFFFFF matches every data word, and the lowest matching slot is returned.
    // It does not work the other way round: a search for 3 passes over slot 1, whose stored word
    // is 0xFFFFFFFF, and finds slot 2.
    EXPECT_EQ(S32(call(game::sound_positional_find, owner_routine, any, any)), 0);
    EXPECT_EQ(S32(call(game::sound_positional_find, owner_routine, 3, any)), 2);
    EXPECT_EQ(S32(call(game::sound_positional_find, owner_routine + 4, any, any)), -1);
    call(game::sound_stop_positional_by_owner, owner_routine, any, any);
    // A stop only marks the slot dead. No frame runs in this test, so nothing is packed and
    // indexes 0 to 3 keep their meaning throughout.
    EXPECT_EQ(flags(0) & sf::dead, 0u);
    EXPECT_NE(flags(1) & sf::dead, 0u) << "exact keys: only the slot whose data words are -1";
    EXPECT_EQ(flags(2) & sf::dead, 0u);
    EXPECT_EQ(S32(call(game::sound_positional_find, owner_routine, any, any)), 0) << "dead slots are not found";

    EXPECT_EQ(S32(call(game::sound_positional_find_handle, handle(2), 3, 4)), 2);
    EXPECT_EQ(S32(call(game::sound_positional_find_handle, handle(2), 3, 5)), -1);
    EXPECT_EQ(S32(call(game::sound_positional_find_handle, 0, 3, 4)), -1);
    call(game::sound_positional_rekey, owner_routine, 3, 4, owner_routine, 7, 8);
    EXPECT_EQ(S32(call(game::sound_positional_find, owner_routine, 7, 8)), 2);

    create({.id = 5, .x = 10, .y = 20, .z = -30, .far = 0x8000 | 900, .near = 100});
    call(game::sound_positional_stop_handle, 0);
    EXPECT_EQ(flags(3) & sf::dead, 0u);
    // The stop is given a far distance of 900 although the slot was created with 0x8000 | 900, so
    // the top bit takes no part in the match.
    call(game::sound_stop_at_position, 5, 10, 20, -30, 900);
    EXPECT_NE(flags(3) & sf::dead, 0u);
    const uint16_t h = handle(0);
    const vaddr s = state_of(h);
    call(game::sound_positional_stop_handle, h);
    EXPECT_NE(flags(0) & sf::dead, 0u);
    EXPECT_TRUE(stop_pending(s));
    // Four slots exist, so index 4 is the first one past the end. The call answers 1 for it.
    EXPECT_EQ(call(game::sound_positional_stop_slot, at::sound_positional_slots, 4, at::sound_positional_count), 1u);
}

TEST_F(PositionedSounds, OwnerSettingsReachTheSoundOnTheNextPass) {
    const uint16_t h = create({.z = -500, .callback = owner_routine, .data1 = 9});
    frame();
    call(game::cents_to_ratio, 1200);
    const uint32_t octave = game::float_bits(ctx.f0.fl);
    // The data words are keys here: 9 as created and 0 by default. The slot lies inside its near
    // distance, so the new volume meets full gain and 0x2000 * 0x7FFF >> 15 = 0x1FFF is sent.
    call(game::sound_positional_set_by_owner, owner_routine, 9, 0, 0x2000, 1200);
    frame();
    EXPECT_EQ(changes(h), (Events{{se::volume, (0x2000 * 0x7FFF) >> 15}, {se::pitch, octave}}));
    frame();
    EXPECT_EQ(changes(h).size(), 2u) << "and only once";
}

TEST_F(PositionedSounds, OwnerRoutineEndsItsSlot) {
    create({.callback = owner_routine});
    EXPECT_EQ(owner_calls, 1) << "the creation's own pass";
    frame();
    EXPECT_EQ(owner_calls, 1) << "a fresh slot is left alone once";
    owner_result = 1;
    frame();
    EXPECT_EQ(owner_calls, 2);
    EXPECT_EQ(count(), 0u);
}

TEST_F(PositionedSounds, TimedFadeEndsOnTheThirdPassAfterItsCountdown) {
    create({.callback = game::fn::sound_cb_timed_fade.address, .data1 = 1, .flags = 0});
    // Volume and countdown are written after creation because the creation's own pass has already
    // run the callback once. From 2500 the fade takes 1000 a pass, and the pass after 500 ends the
    // slot.
    write_u32(slot(0) + ps::volume, 2500);
    write_u32(slot(0) + ps::data1, 1);
    std::vector<int32_t> volumes;
    for (int pass = 0; pass < 4 && count() == 1; pass++) {
        frame();
        if (count() == 1) volumes.push_back(S32(read_u32(slot(0) + ps::volume)));
    }
    EXPECT_EQ(volumes, (std::vector<int32_t>{2500, 1500, 500})) << "the first frame only clears the fresh bit";
    EXPECT_EQ(count(), 0u);
}

TEST_F(PositionedSounds, DelayedOneShotPlaysOnTheThirdPass) {
    write_u32(game::audio_ext::frame_ticks, 2);
    // At 2 ticks a pass the delay of 5 falls to 3 at creation and to 1 on the second frame, then
    // runs out on the third. The fresh frame does not count down.
    create({.id = 4, .callback = game::fn::sound_cb_delayed_one_shot.address, .data1 = 5});
    write_u8(slot(0) + ps::fx, 0x21);
    // The id is moved to the second data word and cleared in the slot, which keeps the slot pass
    // from starting the sound before its delay is over.
    EXPECT_EQ(read_u16(slot(0) + ps::id), 0);
    EXPECT_EQ(read_u32(slot(0) + ps::data2), 4u);
    EXPECT_EQ(read_u16(channel(0) + sound_channel::handle), 0) << "the slot never plays it itself";
    frame();  // fresh
    frame();
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(read_u16(channel(0) + sound_channel::id_word), 0);
    frame();
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(read_u16(channel(0) + sound_channel::id_word), 4) << "played by sound_play as the slot ends";
    const vaddr played = state_of(read_u16(channel(0) + sound_channel::handle));
    EXPECT_EQ(read_u8(played + sound_state::pan), 64) << "straight ahead";
    EXPECT_EQ(read_u8(played + sound_state::fx_mix), 0x21) << "the slot's send";
}

TEST_F(PositionedSounds, RandomChirpWaitsThenPicksOneOfThreeIds) {
    write_u32(game::audio_ext::frame_ticks, 1);
    create({.id = 0, .callback = game::fn::sound_cb_random_chirp.address, .data1 = 2});
    // The creation's pass has taken one tick off the wait of 2. The next frame only clears the
    // fresh bit, and the one after it brings the wait to its end, starts a chirp and draws a new
    // wait.
    EXPECT_EQ(read_u32(slot(0) + ps::data1), 1u);
    EXPECT_EQ(read_u16(channel(0) + sound_channel::handle), 0);
    frame();
    frame();
    const uint32_t wait = read_u32(slot(0) + ps::data1);
    EXPECT_GE(wait, 128u);
    EXPECT_LE(wait, 255u);
    const uint16_t id = static_cast<uint16_t>(call(game::sound_handle_sound_id, read_u16(channel(0))));
    EXPECT_GE(id, 0x6C);
    EXPECT_LE(id, 0x6E);
    const uint16_t chirp = handle(0);
    frame();
    EXPECT_EQ(handle(0), 0) << "the chirp is left to play alone";
    EXPECT_TRUE(valid(chirp));
    write_u8(game::audio_ext::character_records + game::audio_ext::character_quiet_byte, 1);
    // The wait is forced to be due. A chirp would have drawn a new wait of 128 to 255, so a wait
    // still at 0 shows that none was started.
    write_u32(slot(0) + ps::data1, 0);
    frame();
    EXPECT_EQ(read_u32(slot(0) + ps::data1), 0u) << "a quiet player: no new chirp";
}

TEST_F(PositionedSounds, PauseFreezesTheSlots) {
    const uint16_t h = create({.flags = sf::keep});
    frame();
    call(game::sound_set_paused, 1);
    // Out of hearing, this slot would lose its handle on the next running pass. An unchanged
    // handle therefore proves that no pass touched it.
    move(0, 0, -4000);
    frame();
    frame();
    EXPECT_EQ(handle(0), h) << "paused: not updated";
    EXPECT_EQ(changes(h), Events{});
    call(game::sound_set_paused, 0);
    frame();
    EXPECT_EQ(handle(0), h) << "the resume frame still holds";
    frame();
    EXPECT_EQ(handle(0), 0) << "then the slot follows again";
}

// The one-shot hands each of its words to the start at a point: the level
// computation gets the spare word and the point, the start the id, volume,
// pitch and send.
TEST_F(PositionedSounds, TheOneShotHandsItsWordsToTheStartAtAPoint) {
    // The fake stores a pan of 0x45 through the address in argument word 4 and returns a level of
    // 0x6000, so both can be recognised in the started sound.
    neighbours.fake(game::fn::sound_levels_at, [](uint8_t* r, recomp_context* c) {
        game::write_u32(r, game::arg_word(r, c, 4), 0x45);
        c->r2 = 0x6000;
    });
    const uint16_t h = static_cast<uint16_t>(
        call(game::sound_play_3d, 1, 0x5000, 100, 0x21, 0xC0FFEE, 410, -37, -720, 130, 2300));
    ASSERT_NE(h, 0);
    EXPECT_EQ(neighbours.last(game::fn::sound_levels_at).describe(),
              "sound_levels_at not_read_a=0xC0FFEE x=410 y=-37 z=-720 near=130 far=2300");
    const vaddr s = state_of(h);
    call(game::cents_to_ratio, 100);
    EXPECT_EQ(game::read_f32(rdram, s + ss::requested_pitch), ctx.f0.fl);
    EXPECT_EQ(read_u16(s + ss::volume), (0x5000 * 0x6000) >> 15);
    EXPECT_EQ(read_u8(s + ss::pan), 0x45);
    EXPECT_EQ(read_u8(s + ss::fx_mix), 0x21);
}

TEST_F(PositionedSounds, OneShotAtAPointBeyondFarStartsNothing) {
    EXPECT_EQ(call(game::sound_play_3d, 1, 0x7FFF, 0, 0, 0, 0, 0, -3000, 1000, 2000), 0u);
    EXPECT_EQ(read_u16(channel(0) + sound_channel::handle), 0);
    // The same call at 1500, inside the far distance of 2000, does start a sound, so the 0 above
    // is due to the distance alone.
    EXPECT_NE(call(game::sound_play_3d, 1, 0x7FFF, 0, 0, 0, 0, 0, -1500, 1000, 2000), 0u);
}

} // namespace positioned_sounds_test
