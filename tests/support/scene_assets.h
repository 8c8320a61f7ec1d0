#pragma once
// Synthetic scene assets as the asset loader hands them to the scene start:
// a table of (address, size) pairs whose last size word has its top bit set,
// pointing at the header (N, NL, NE, NB), each track's path keys, the track
// descriptors, the channel-key lists, the event lists and the data blocks.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/kit.h"

namespace test {

struct ScenePathKey {
    int16_t x, y, z;
    uint16_t form = 0;  // 0: the segment from this key is curved
};

struct SceneChannelKey {
    uint8_t channel;
    int16_t time;
    float value;
    uint8_t form = 0;  // 0: curved to the next key of the channel
};

struct SceneEvent {
    int8_t type;
    uint8_t delay = 0;
    int16_t p2 = 0;
    int8_t p4 = 0, p5 = 0;
    int16_t p6 = 0;
};

struct SceneEventList {
    int16_t start = 0;
    int16_t track_end = 0;
    int16_t scene_end = -9999;
    std::vector<SceneEvent> records;
};

struct SceneTrack {
    uint16_t kind = 2;
    uint8_t subject = 0, second = 0;
    int16_t height = 0;
    std::vector<ScenePathKey> path;
    std::vector<SceneChannelKey> channels;
    std::optional<SceneEventList> events;
};

struct SceneAsset {
    std::vector<SceneTrack> tracks;
    // Header counts; by default as many lists as reach the last track that has one.
    std::optional<uint16_t> channel_lists, event_lists;
    std::vector<std::vector<uint8_t>> blocks;
};

// Writes the asset from `at` on; returns the address of its pair table.
game::vaddr write_scene_asset(uint8_t* rdram, game::vaddr at, const SceneAsset& scene);

// The game constants the scene player reads, as the scene tests plant them:
// the unset marker (in each copy), the no-override values, steps of 0.01,
// the angle conversions, the water height that means none (the collision's
// nothing found) and the arctangent's multiples of pi.
namespace scene_planted {
inline constexpr float unset = -12345.0f;
inline constexpr float no_override = -1.0f;
inline constexpr float no_water = -10000.0f;
} // namespace scene_planted
void plant_scene_constants(uint8_t* rdram);

} // namespace test
