/*
 * Asks the game's own collision code whether a camera can stand at a point, how far it can move
 * along a direction, and how high the floor is. Each question runs a game routine on a scratch
 * frame and hands over the list of game words to keep across the call. The clearance search is
 * built on the yes-or-no collision probe, advancing from points already found free; the ground
 * probe works by itself. The answers come back as plain values, and a call that can't be made
 * reads as blocked or as no floor.
 */
#include "host/hooks/camera_probes.h"

#include <algorithm>
#include <array>

#include "game/collision/probe.h"
#include "game/hud/collision_probe.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/scratch_call.h"

namespace fennik {

namespace {

using game::Vec3;

// Game RAM the collision probe changes as a side effect: its sixteen
// scratch words and the four collision-set enable bytes.
constexpr uint32_t probe_scratch = 0x800CBDC0;
constexpr uint32_t probe_scratch_words = 16;
// Both option addresses lie within the sixteen scratch words, 0x800CBDC0 to 0x800CBDFF, so keeping
// those words covers them too.
constexpr uint32_t probe_option_half = 0x800CBDD2;
constexpr uint32_t probe_option_byte = 0x800CBDD4;
constexpr uint32_t set_enables = 0x80089120;
// One byte of 1 for each of the four sets, written as a single word; with equal bytes the byte
// order makes no difference.
constexpr uint32_t all_sets_enabled = 0x01010101;

// Seventeen word addresses worked out at compile time: the scratch words four bytes apart, then
// the word holding the set enables.
constexpr auto kept_game_words = [] {
    std::array<uint32_t, probe_scratch_words + 1> words{};
    for (uint32_t i = 0; i < probe_scratch_words; i++) words[i] = probe_scratch + 4 * i;
    words[probe_scratch_words] = set_enables;
    return words;
}();

// The camera record's fields the body record is made from.
constexpr uint32_t camera_height_base = 0x354;
constexpr uint32_t camera_yaw_word = 0x37C;
constexpr uint32_t camera_word_644 = 0x644;
constexpr uint32_t camera_probe_radius = 0x95C;
// 2464 is 0x9A0, so a record that passes the RAM check includes the farthest field used here, the
// radius at 0x95C.
constexpr uint32_t camera_record_size = 2464;

// The body record handed to the collision probe, in the scratch frame.
constexpr uint32_t collision_scratch_bytes = 1024;
// The record fills bytes 64 to 895 of the 1024-byte frame. A change to its offset or size has to
// stay within collision_scratch_bytes.
constexpr uint32_t body_offset = 64;
constexpr uint32_t body_size = 832;
constexpr uint32_t camera_body_kind = 45;
namespace body {
constexpr uint32_t kind = 0;
constexpr uint32_t position = 20;
constexpr uint32_t floor_distance = 40;
constexpr uint32_t yaw = 64;
constexpr uint32_t height_base = 384;
constexpr uint32_t word_392 = 392;
constexpr uint32_t camera = 792;
} // namespace body

constexpr uint32_t ground_scratch_bytes = 256;
constexpr uint32_t ground_result = 96;

// Farthest the probe may leave the end point and still count as free.
constexpr float free_distance_squared = 4.0f;

Vec3 along(const Vec3& origin, const Vec3& direction, float distance) {
    return {origin.x + direction.x * distance, origin.y + direction.y * distance, origin.z + direction.z * distance};
}

} // namespace

// Places a body at the end point, lets the game move it, and compares where it ended up with where
// it was put. A camera outside RAM or a call that did not run also gives false, so callers treat
// failure as an obstacle.
bool camera_collision_probe(uint8_t* rdram, recomp_context* ctx, uint32_t camera, const Vec3& start, const Vec3& end,
                            float radius) {
    if (!game::in_ram(camera, camera_record_size)) return false;
    // The radius address depends on the camera, so it is added here as the eighteenth word to
    // keep.
    std::array<uint32_t, kept_game_words.size() + 1> kept{};
    std::copy(kept_game_words.begin(), kept_game_words.end(), kept.begin());
    kept.back() = camera + camera_probe_radius;

    Vec3 reached = end;
    const bool called = call_game_on_scratch_frame(rdram, ctx, {
        .scratch_bytes = collision_scratch_bytes,
        .kept_words = kept,
        .call = [&](uint8_t* rdram, recomp_context* c, uint32_t sp) {
            const uint32_t record = sp + body_offset;
            // Only seven fields are filled in below; clearing first makes the others zero instead
            // of whatever the stack held.
            clear_guest_bytes(rdram, record, body_size);
            game::write_u32(rdram, record + body::kind, camera_body_kind);
            game::write_vec3(rdram, record + body::position, end);
            game::write_f32(rdram, record + body::floor_distance,
                            end.y - game::read_f32(rdram, camera + camera_height_base));
            game::write_u32(rdram, record + body::yaw, game::read_u32(rdram, camera + camera_yaw_word));
            game::write_u32(rdram, record + body::height_base, game::read_u32(rdram, camera + camera_height_base));
            game::write_u32(rdram, record + body::word_392, game::read_u32(rdram, camera + camera_word_644));
            game::write_u32(rdram, record + body::camera, camera);

            // The radius is no argument of the call: it goes into the camera's own record, which
            // the body record points to.
            game::write_f32(rdram, camera + camera_probe_radius, radius);
            game::write_u16(rdram, probe_option_half, 0);
            game::write_u8(rdram, probe_option_byte, 0);
            game::write_u32(rdram, set_enables, all_sets_enabled);

            game::fn::char_col_probe_sets(rdram, c, start.x, start.y, start.z, game::into(record), 0u, 0u);
            // Read inside the callback, while the scratch frame holding the record is still in
            // use.
            reached = game::read_vec3(rdram, record + body::position);
        },
    });
    if (!called) return false;
    const float dx = reached.x - end.x, dy = reached.y - end.y, dz = reached.z - end.z;
    // Compared as squares: a shift of (1, 1, 1) gives 3 and is free, (2, 1, 0) gives 5 and is
    // blocked.
    return dx * dx + dy * dy + dz * dz <= free_distance_squared;
}

// Returns the distance from origin found free, between 0 and maximum. A maximum of zero or less
// skips the probing and gives 0.
float camera_clearance_search(uint8_t* rdram, recomp_context* ctx, uint32_t camera, const Vec3& origin,
                              const Vec3& direction, float maximum) {
    struct Pass {
        float radius, step;
    };
    // A thick probe first; thinner ones only to come closer than 60 units.
    constexpr Pass passes[] = {{36.0f, 36.0f}, {20.0f, 20.0f}, {8.0f, 12.0f}};
    constexpr float thin_probes_below = 60.0f;
    constexpr int bisections = 4;

    float cleared = 0.0f;
    for (const Pass& pass : passes) {
        while (cleared < maximum) {
            // The clamp makes the last step end exactly at maximum, which also ends the loop.
            const float reach = std::min(maximum, cleared + pass.step);
            const Vec3 from = along(origin, direction, cleared);
            if (camera_collision_probe(rdram, ctx, camera, from, along(origin, direction, reach), pass.radius)) {
                cleared = reach;
                continue;
            }
            // Four halvings narrow a blocked 36-unit step to 2.25 units. With space up to 50 and a
            // maximum of 100, the step from 36 to 72 tries 54, 45, 49.5 and 51.75, and leaves
            // cleared at 49.5.
            float low = cleared, high = reach;
            for (int i = 0; i < bisections; i++) {
                const float middle = (low + high) * 0.5f;
                if (camera_collision_probe(rdram, ctx, camera, along(origin, direction, cleared),
                                           along(origin, direction, middle), pass.radius)) {
                    cleared = low = middle;
                } else {
                    high = middle;
                }
            }
            break;
        }
        // In that example 49.5 is below 60, so the 20-unit probe carries on from there. A maximum
        // of 40 that is fully cleared stops after the first pass.
        if (cleared >= std::min(maximum, thin_probes_below)) break;
    }
    return cleared;
}

float camera_ground_probe(uint8_t* rdram, recomp_context* ctx, float x, float y, float z) {
    float floor = no_floor;
    call_game_on_scratch_frame(rdram, ctx, {
        .scratch_bytes = ground_scratch_bytes,
        .kept_words = kept_game_words,
        .call = [&](uint8_t* rdram, recomp_context* c, uint32_t sp) {
            const uint32_t result = sp + ground_result;
            // Set beforehand so that a search that writes no result still reads back as no floor.
            game::write_f32(rdram, result, no_floor);
            // The floor under (x, y, z) alone: no other result asked for, no
            // object skipped and no character; no_fallback set.
            game::fn::col_find_floor(rdram, c, nullptr, nullptr, game::into(result), nullptr, nullptr, nullptr, x, y, z,
                                     y, 0, nullptr, no_floor, y, 1u);
            floor = game::read_f32(rdram, result);
        },
    });
    return floor;
}

} // namespace fennik
