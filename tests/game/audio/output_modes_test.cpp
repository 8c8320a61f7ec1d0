// Effect-bus modes under the output modes, and sound group volumes reaching
// the sounds that play.
#include <gtest/gtest.h>

#include "game/audio/event_queue.h"
#include "game/audio/names.h"
#include "game/audio/output_modes.h"
#include "game/audio/records.h"
#include "support/audio_fixture.h"

namespace output_modes_test {

using namespace game::audio;
using game::vaddr;

namespace at = game::audio_at;

class BusModes : public test::AudioFixture {
protected:
    // Both flags are byte arrays indexed by bus. The pair is stereo first, then invert, the order
    // the expected values follow.
    std::pair<uint8_t, uint8_t> flags(uint32_t bus) { return {read_u8(at::fx_bus_stereo + bus), read_u8(at::fx_bus_invert + bus)}; }
};

// Mode 2 inverts only under surround, and mode 3 is stereo only under surround. Mode 4 is stereo
// and mode 5 both, unless mono is set; mono wins even with surround on. Modes 1 and 6 set neither
// flag.
TEST_F(BusModes, AModeDependsOnTheOutputMode) {
    const struct {
        uint32_t mode;
        uint8_t surround, mono;
        uint8_t stereo, invert;
    } rows[] = {
        {2, 0, 0, 0, 0}, {2, 1, 0, 0, 1}, {3, 0, 0, 0, 0}, {3, 1, 0, 1, 0}, {4, 0, 0, 1, 0}, {4, 0, 1, 0, 0},
        {5, 0, 0, 1, 1}, {5, 1, 1, 0, 0}, {1, 1, 0, 0, 0}, {6, 1, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mode << " surround " << int(row.surround) << " mono " << int(row.mono));
        write_u8(at::audio_surround_flag, row.surround);
        write_u8(at::audio_mono_flag, row.mono);
        // Both flags start at 1, so a row expecting 0 shows that the call clears them and doesn't
        // just leave them alone.
        write_u8(at::fx_bus_stereo + 1, 1);
        write_u8(at::fx_bus_invert + 1, 1);
        call(game::fx_bus_set_mode, 1, row.mode);
        EXPECT_EQ(flags(1), std::make_pair(row.stereo, row.invert));
        // The mode is stored even when it yields no flags, since a later change of output mode
        // works from it.
        EXPECT_EQ(read_u8(at::fx_bus_mode + 1), row.mode);
    }
    EXPECT_EQ(flags(0), std::make_pair(uint8_t{0}, uint8_t{0})) << "the other bus is left alone";
}

// The output mode re-applies each bus's stored mode.
TEST_F(BusModes, TheOutputModeReappliesTheBuses) {
    call(game::fx_bus_set_mode, 0, 2);
    call(game::fx_bus_set_mode, 1, 4);
    // With surround and mono both off, mode 2 gives no flags and mode 4 gives stereo.
    EXPECT_EQ(flags(0), std::make_pair(uint8_t{0}, uint8_t{0}));
    EXPECT_EQ(flags(1), std::make_pair(uint8_t{1}, uint8_t{0}));
    const struct {
        uint32_t mode;
        uint8_t surround, mono, narrow;
        std::pair<uint8_t, uint8_t> bus0, bus1;
    } rows[] = {
        {4, 1, 0, 0, {0, 1}, {1, 0}},
        {1, 0, 1, 0, {0, 0}, {0, 0}},
        {3, 0, 0, 1, {0, 0}, {1, 0}},
        {0, 0, 0, 0, {0, 0}, {1, 0}},
        // The mode is a byte: the rest of the word is not looked at.
        {0x104, 1, 0, 0, {0, 1}, {1, 0}},
        {0x201, 0, 1, 0, {0, 0}, {0, 0}},
    };
    // Nothing is reset between rows, so each call must also clear what the one before it set. For
    // example, mode 4 turns surround on and bus 0 inverts; mode 1 then drops surround, sets mono
    // and takes stereo from bus 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        call(game::audio_output_mode_set, row.mode);
        EXPECT_EQ(read_u8(at::audio_surround_flag), row.surround);
        EXPECT_EQ(read_u8(at::audio_mono_flag), row.mono);
        EXPECT_EQ(read_u8(at::audio_narrow_pan_flag), row.narrow);
        EXPECT_EQ(flags(0), row.bus0);
        EXPECT_EQ(flags(1), row.bus1);
    }
    // A bus whose stored mode is 0 ends with neither flag.
    write_u8(at::fx_bus_mode, 0);
    // Set beforehand so that the clearing can be seen.
    write_u8(at::fx_bus_stereo, 1);
    call(game::fx_bus_set_mode, 0, 0);
    EXPECT_EQ(flags(0), std::make_pair(uint8_t{0}, uint8_t{0}));
}

// Sound states in the sound player's active list, each playing a sound whose
// key map names a group.
class GroupVolumes : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        player = reserve(0x60);
        write_u32(at::sound_player, player);
        const vaddr items = reserve(event_item::size * 8);
        call(game::event_queue_init, player + sound_player::queue, items, 8);
        // Volumes are 16 bits each. The extra 16 bytes hold eight more entries past the last
        // group, filled with the same value, so a write beyond the table shows up.
        table = reserve(2 * sound_player::group_count + 16);
        write_u32(at::sound_group_volumes, table);
        for (uint32_t g = 0; g < sound_player::group_count + 8; g++) write_u16(table + 2 * g, 0x7FFF);
    }
    // A state at the head of the active list; group -1: no sound loaded.
    vaddr add_state(int group) {
        // For group -1 the sound pointer is not written, which gives the list a state without a
        // key map to read.
        const vaddr state = reserve(sound_state::size);
        if (group >= 0) {
            const vaddr sound = reserve(16), keys = reserve(8);
            write_u32(sound + bank_sound::key_map, keys);
            // Group 3 is stored as 0xE3; the low five bits carry the group.
            write_u8(keys + key_map::key_min, static_cast<uint8_t>(0xE0 | group));  // the top bits are not the group's
            write_u32(state + sound_state::sound, sound);
        }
        // The old head is linked before it is replaced, so the list runs from the newest state to
        // the oldest.
        write_u32(state + sound_state::next, read_u32(at::sound_states_active_head));
        write_u32(at::sound_states_active_head, state);
        return state;
    }
    // The pending events: (type, state).
    std::vector<std::pair<uint16_t, vaddr>> posted() {
        std::vector<std::pair<uint16_t, vaddr>> out;
        // The first word of an item is its link to the next, and 0 ends the list. Reading doesn't
        // remove events, so they add up over a test.
        for (vaddr item = read_u32(player + sound_player::queue + event_queue::pending); item != 0; item = read_u32(item)) {
            EXPECT_EQ(read_u32(item + event_item::delta), 0u);
            // The state's address lies four bytes after the event type.
            out.emplace_back(read_u16(item + event_item::event), read_u32(item + event_item::event + 4));
        }
        return out;
    }
    vaddr player = 0, table = 0;
};

TEST_F(GroupVolumes, AGroupLevelReachesItsPlayingSounds) {
    const vaddr a = add_state(3);
    add_state(2);
    add_state(-1);
    const vaddr b = add_state(3);
    // Both arguments are wider than what is used: 0x103 selects group 3, and 0x12000 is stored as
    // 0x2000.
    call(game::sound_set_group_volume, 0x103, 0x12000);
    EXPECT_EQ(read_u16(table + 2 * 3), 0x2000u);
    using Posted = std::vector<std::pair<uint16_t, vaddr>>;
    // State b was added last, so it heads the list and gets its event first. The group 2 state and
    // the one without a sound get none.
    EXPECT_EQ(posted(), (Posted{{0x800, b}, {0x800, a}}));

    call(game::sound_set_group_volume, 5, 0x100);
    EXPECT_EQ(read_u16(table + 2 * 5), 0x100u);
    // The two events from the first call are still pending; the second call adds none, though it
    // stores the volume.
    EXPECT_EQ(posted().size(), 2u) << "no sound of group 5 plays";
}

TEST_F(GroupVolumes, AGroupBeyondTheTableIsIgnored) {
    // A listed state names group 8, so a call that accepted the group would have a sound to post
    // an event for.
    add_state(8);
    call(game::sound_set_group_volume, 8, 0x100);
    // 31 is the largest group that five bits can hold.
    call(game::sound_set_group_volume, 31, 0x100);
    for (uint32_t g = 0; g < sound_player::group_count + 8; g++) EXPECT_EQ(read_u16(table + 2 * g), 0x7FFFu) << g;
    EXPECT_TRUE(posted().empty());
}

} // namespace output_modes_test
