/*
 * Checks the table of audio names from both sides: address to line and name to line. Each test
 * walks the table or looks lines up in it, then compares them with the registered audio routines,
 * the memory ranges for their kind, a fixed list of settled names, or the names other subsystems
 * use. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "game/audio/names.h"
#include "game/sections.h"
#include "game/tables.h"
#include "support/game_neighbours.h"

namespace {

using game::audio::AudioName;
using game::audio::NameKind;

// Splits the comma-separated list: "a,b" gives "a" and "b". An empty list gives no names, and a
// trailing comma adds no empty one. Spaces are kept as part of a name.
std::vector<std::string> other_names(const AudioName& line) {
    std::vector<std::string> names;
    std::string rest = line.other_names;
    // The last name has no comma after it. npos + 1 would wrap to 0 and erase nothing, so the loop
    // would never end; the whole rest is erased instead.
    for (size_t comma; !rest.empty(); rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1)) {
        comma = rest.find(',');
        names.push_back(rest.substr(0, comma));
    }
    return names;
}

// Kinds whose address must be unique; lines of another kind are left out of that check.
bool placed(const AudioName& line) { return line.kind == NameKind::routine || line.kind == NameKind::global; }

TEST(AudioNames, EveryRegisteredRoutineIsItsLine) {
    // An empty list would pass without the loop checking anything.
    ASSERT_FALSE(game::audio_functions.empty());
    for (const game::GameFunction& f : game::audio_functions) {
        const AudioName* line = game::audio::audio_name_at(f.vram);
        ASSERT_NE(line, nullptr) << f.name;
        EXPECT_EQ(line->kind, NameKind::routine) << f.name;
        EXPECT_STREQ(line->name, f.name);
    }
}

// One name per address and one address per name; another name never hides
// an owner's, except where a name two documents use for two routines was
// settled for its owner.
TEST(AudioNames, OneNamePerThing) {
    std::set<uint32_t> addresses;
    std::map<std::string, const AudioName*> owners;
    for (const AudioName& line : game::audio::audio_names()) {
        if (placed(line)) {
            EXPECT_TRUE(addresses.insert(line.address).second) << std::hex << line.address;
        }
        EXPECT_TRUE(owners.emplace(line.name, &line).second) << line.name;
    }
    std::set<std::string> others;
    std::set<std::string> shadowing;
    // A second pass, because another name may belong to a line further down; owners has to be
    // complete first.
    for (const AudioName& line : game::audio::audio_names()) {
        for (const std::string& other : other_names(line)) {
            EXPECT_NE(other, line.name);
            EXPECT_TRUE(others.insert(other).second) << other << " is another name twice";
            // Clashes are collected, not failed at once. The exact comparison below then fails
            // both for a new clash and if the settled one disappears.
            if (owners.contains(other)) shadowing.insert(other);
        }
    }
    EXPECT_EQ(shadowing, std::set<std::string>{"synth_init"});
}

TEST(AudioNames, RoutinesLieInTheBootSegmentAndGlobalsInRam) {
    const game::SectionLayout& boot = game::game_sections[0];
    for (const AudioName& line : game::audio::audio_names()) {
        if (line.kind == NameKind::routine) {
            // The end is exclusive: an offset equal to the size already lies outside.
            EXPECT_TRUE(line.address >= boot.ram && line.address - boot.ram < boot.size) << line.name;
        } else if (line.kind == NameKind::global) {
            EXPECT_TRUE(line.address >= 0x80000000 && line.address < 0x80800000) << line.name;
        }
    }
}

// The names the two halves of the documentation give one routine each, as
// settled: the owner's at its address, the other half's found as well.
TEST(AudioNames, SettledNamesHoldTheirAddresses) {
    const struct {
        uint32_t address;
        const char* name;
        const char* other;
    } rows[] = {
        {0x10018E60, "synth_init", "synth_new"},
        {0x10018DA0, "audio_init", "synth_init"},
        {0x1001C224, "event_post", "event_queue_post"},
        {0x1001C108, "event_next", "event_queue_next"},
        {0x100189D0, "cseq_read_byte", "seq_track_byte"},
        {0x1001FB40, "synth_pull_chunk", "main_bus_pull"},
        {0x10019AB0, "cents_to_ratio", "sound_pitch_ratio"},
        {0x1001E530, "fx_bus_pull", "bus_pull"},
        {0x10008180, "sound_init", nullptr},
        {0x10012E04, "osc_start", "osc_init"},
    };
    for (const auto& row : rows) {
        const AudioName* line = game::audio::audio_name_at(row.address);
        ASSERT_NE(line, nullptr) << row.name;
        EXPECT_STREQ(line->name, row.name);
        // A null other name means the row checks only the name at the address.
        if (row.other != nullptr) {
            EXPECT_TRUE(game::audio::is_other_name(*line, row.other)) << row.other;
        }
    }
    // synth_init is also another name of the line at 0x10018DA0, so this proves that the lookup
    // prefers the owner.
    EXPECT_EQ(game::audio::audio_name_called("synth_init")->address, 0x10018E60u);
    EXPECT_EQ(game::audio::audio_name_called("synth_new")->address, 0x10018E60u);
    EXPECT_EQ(game::audio::audio_name_called("SeqReader")->kind, NameKind::record);
    EXPECT_EQ(game::audio::audio_name_called("no_such_routine"), nullptr);
}

// Other subsystems call audio routines by address under names of their own
// documents; each is this table's name or one of its other names.
TEST(AudioNames, OtherSubsystemsNamesAreKnown) {
    for (const test::NamedNeighbour& n : test::game_neighbours()) {
        const AudioName* line = game::audio::audio_name_at(n.vram);
        // Neighbours at addresses without an audio line are passed over.
        if (line == nullptr) continue;
        EXPECT_TRUE(n.name == std::string(line->name) || game::audio::is_other_name(*line, n.name))
            << n.name << " at " << std::hex << n.vram;
    }
}

} // namespace
