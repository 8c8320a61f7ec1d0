/*
 * Turns a SceneAsset into bytes in console memory, and separately plants the float constants for
 * scene code. write_scene_asset must know its number of pairs before writing, because the data
 * begins right behind the pair table. One Writer then moves forward through the data, while begin
 * and end bracket a block and fill in the next pair. The order in which blocks are written is
 * therefore the order of the table: header, paths, descriptors, channel lists, event lists, raw
 * blocks.
 */
#include "support/scene_assets.h"

#include <algorithm>
#include <numbers>
#include <utility>

#include "game/hud/angles.h"
#include "game/modes/scene_player.h"

namespace test {

namespace {

using game::vaddr;

// A cursor that advances by the size of what it writes. Signed values passed to u16 wrap to their
// two's complement, so a scene_end of -9999 is stored as 0xD8F1.
class Writer {
public:
    Writer(uint8_t* rdram, vaddr at) : rdram_(rdram), at_(at) {}
    vaddr at() const { return at_; }
    void u8(uint8_t v) { game::write_u8(rdram_, at_++, v); }
    void u16(uint16_t v) { game::write_u16(rdram_, at_, v), at_ += 2; }
    void u32(uint32_t v) { game::write_u32(rdram_, at_, v), at_ += 4; }
    void f32(float v) { game::write_f32(rdram_, at_, v), at_ += 4; }
    // Rounds up to a multiple of 16 and leaves an aligned address alone: 0x1008 becomes 0x1010.
    // The skipped bytes are not written and keep what the memory held.
    void align() { at_ = (at_ + 15) & ~15u; }

private:
    uint8_t* rdram_;
    vaddr at_;
};

// Returns the index of the last matching track plus one, or 0 if none matches. With lists on
// tracks 0 and 2 the result is 3: track 1 still gets an empty list, so that a list's index stays
// its track's index.
template <typename Has>
uint16_t lists_reaching(const SceneAsset& scene, Has has) {
    uint16_t n = 0;
    for (size_t j = 0; j < scene.tracks.size(); ++j) {
        if (has(scene.tracks[j])) n = static_cast<uint16_t>(j + 1);
    }
    return n;
}

} // namespace

vaddr write_scene_asset(uint8_t* rdram, vaddr at, const SceneAsset& scene) {
    const uint16_t n = static_cast<uint16_t>(scene.tracks.size());
    const uint16_t nl = scene.channel_lists.value_or(lists_reaching(scene, [](const SceneTrack& t) { return !t.channels.empty(); }));
    const uint16_t ne = scene.event_lists.value_or(lists_reaching(scene, [](const SceneTrack& t) { return t.events.has_value(); }));
    // Must equal the number of pairs filled in below, since it places the data and decides which
    // pair gets the end bit. Two tracks, one channel list, two event lists and one block make 1 +
    // 4 + 1 + 2 + 1 = 9 pairs, so the data starts no earlier than 72 bytes in.
    const uint32_t pairs = 1 + 2u * n + nl + ne + static_cast<uint32_t>(scene.blocks.size());
    const vaddr table = at;
    Writer data(rdram, at + 8 * pairs);
    uint32_t pair = 0;
    auto begin = [&] {
        data.align();
        return data.at();
    };
    auto end = [&](vaddr start) {
        const bool last = pair + 1 == pairs;
        game::write_u32(rdram, table + 8 * pair, start);
        // The padding before a block is not part of its size, as begin aligns before it returns
        // the start. An empty block gets size 0.
        game::write_u32(rdram, table + 8 * pair + 4, (data.at() - start) | (last ? 0x80000000u : 0u));
        ++pair;
    };

    vaddr start = begin();
    data.u16(n), data.u16(nl), data.u16(ne), data.u16(static_cast<uint16_t>(scene.blocks.size()));
    end(start);
    for (const SceneTrack& t : scene.tracks) {
        start = begin();
        for (const ScenePathKey& k : t.path) data.u16(k.x), data.u16(k.y), data.u16(k.z), data.u16(k.form);
        end(start);
    }
    const vaddr descriptors = begin();
    for (const SceneTrack& t : scene.tracks) data.u16(t.kind), data.u8(t.subject), data.u8(t.second), data.u16(t.height), data.u16(0);
    for (uint16_t j = 0; j < n; ++j) {
        // Only the first descriptor pair's address is used; each covers its own 8 bytes.
        game::write_u32(rdram, table + 8 * pair, descriptors + 8 * j);
        // These pairs bypass end, so the end bit is tested here too: without lists and blocks, the
        // last descriptor is the last pair of the table.
        game::write_u32(rdram, table + 8 * pair + 4, 8u | (pair + 1 == pairs ? 0x80000000u : 0u));
        ++pair;
    }
    for (uint16_t j = 0; j < nl; ++j) {
        start = begin();
        // An explicit count may exceed the number of tracks; the surplus lists are written empty.
        if (j < n) {
            for (const SceneChannelKey& k : scene.tracks[j].channels) data.f32(k.value), data.u8(k.form), data.u8(k.channel), data.u16(k.time);
        }
        end(start);
    }
    for (uint16_t j = 0; j < ne; ++j) {
        start = begin();
        if (j < n && scene.tracks[j].events) {
            const SceneEventList& list = *scene.tracks[j].events;
            // Sixteen halfwords precede the records, with the three times at byte offsets 2, 10
            // and 18 and zeros elsewhere. A track without events gets an empty block, not a zeroed
            // head.
            for (uint32_t h = 0; h < 16; ++h) {
                const uint16_t word = h == 1 ? list.start : h == 5 ? list.track_end : h == 9 ? list.scene_end : 0;
                data.u16(word);
            }
            for (const SceneEvent& e : list.records) {
                data.u8(static_cast<uint8_t>(e.type)), data.u8(e.delay), data.u16(e.p2);
                data.u8(static_cast<uint8_t>(e.p4)), data.u8(static_cast<uint8_t>(e.p5)), data.u16(e.p6);
            }
        }
        end(start);
    }
    for (const std::vector<uint8_t>& b : scene.blocks) {
        start = begin();
        for (uint8_t v : b) data.u8(v);
        end(start);
    }
    return table;
}

void plant_scene_constants(uint8_t* rdram) {
    using namespace game::scene_data;
    for (vaddr a : {unset_value, apply_unset, place_unset, look_unset}) game::write_f32(rdram, a, scene_planted::unset);
    // A character on a track faces the track's facing (degrees) in yaw units;
    // at zero every character on a track would face the same way.
    game::write_f32(rdram, degrees_to_yaw, 65536.0f / 360.0f);
    game::write_f32(rdram, degrees_to_radians, std::numbers::pi_v<float> / 180.0f);
    for (vaddr a : {apply_no_water, cast_no_water}) game::write_f32(rdram, a, scene_planted::no_water);
    for (vaddr a : {no_override_reset, no_override_a, no_override_b}) game::write_f32(rdram, a, scene_planted::no_override);
    for (vaddr a : {eval_step, position_scale, facing_scale, measure_start, measure_step, table_step}) game::write_f32(rdram, a, 0.01f);
    game::write_f32(rdram, angle_scale, 180.0f / std::numbers::pi_v<float>);
    namespace at = game::atan2_data;
    const float pi = std::numbers::pi_v<float>;
    // The first entry spells out std::pair so that the element type can be deduced; the bare
    // braces after it convert to that type.
    for (auto [a, v] : {std::pair{at::pi, pi}, {at::half_pi, pi / 2}, {at::three_half_pi, 1.5f * pi}, {at::two_pi, 2 * pi}}) {
        game::write_f32(rdram, a, v);
    }
}

} // namespace test
