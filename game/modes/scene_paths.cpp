// Scene track evaluation: each frame a track's state is rebuilt from its
// kind's defaults, its keyed channels at the scene clock and its position on
// a Catmull-Rom path parameterised by arc length. A path's lengths are
// measured once at scene start; the segment in use is cached with its
// coefficients and an arc-length table, rebuilt only when the segment changes.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "game/frame.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/hud/angles.h"
#include "osemu/vi.h"

namespace game {

using namespace scene_data;

namespace {

namespace pc = scene_path_cache;
namespace ts = scene_track_state;

constexpr uint32_t channel_count = 15;
constexpr uint32_t percentage_channel = 10, facing_channel = 7;
constexpr float full_percentage = 100.0f;
// Bounds the length sampling whatever step the game data gives.
constexpr uint32_t max_length_samples = 4096;

struct Vec3 {
    float x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float distance(const Vec3& a, const Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

Vec3 read_vec(uint8_t* rdram, vaddr a) { return {read_f32(rdram, a), read_f32(rdram, a + 4), read_f32(rdram, a + 8)}; }
void write_vec(uint8_t* rdram, vaddr a, Vec3 v) {
    write_f32(rdram, a, v.x);
    write_f32(rdram, a + 4, v.y);
    write_f32(rdram, a + 8, v.z);
}

Vec3 path_key(uint8_t* rdram, vaddr keys, uint32_t n) {
    const vaddr k = keys + key_bytes * n;
    return {static_cast<float>(read_s16(rdram, k)), static_cast<float>(read_s16(rdram, k + 2)), static_cast<float>(read_s16(rdram, k + 4))};
}
bool segment_curved(uint8_t* rdram, vaddr keys, uint32_t s) { return read_u16(rdram, keys + key_bytes * s + 6) == 0; }

std::array<Vec3, 4> control_points(uint8_t* rdram, vaddr keys, uint32_t s, uint32_t k) {
    const Vec3 p1 = path_key(rdram, keys, s), p2 = path_key(rdram, keys, s + 1);
    return {s >= 1 ? path_key(rdram, keys, s - 1) : p1, p1, p2, s + 2 < k ? path_key(rdram, keys, s + 2) : p2};
}

struct Cubic {
    Vec3 c0, c1, c2, c3;
    // Component by component, as distance is: these run for every length
    // sample, and the sanitizer builds would copy each Vec3 of the operator
    // form through a checked memory copy.
    Vec3 at(float t) const {
        const auto f = [t](float a, float b, float c, float d) { return a + (b + (c + d * t) * t) * t; };
        return {f(c0.x, c1.x, c2.x, c3.x), f(c0.y, c1.y, c2.y, c3.y), f(c0.z, c1.z, c2.z, c3.z)};
    }
};

Cubic catmull_rom(const std::array<Vec3, 4>& p) {
    return {p[1], p[0] * -0.5f + p[2] * 0.5f, p[0] - p[1] * 2.5f + p[2] * 2.0f - p[3] * 0.5f,
            p[0] * -0.5f + p[1] * 1.5f - p[2] * 1.5f + p[3] * 0.5f};
}

// One track's path: the track and player slot, its keys and cache.
struct Path {
    uint32_t track, slot;
    vaddr keys;
    uint32_t count;
    vaddr cache;

    Path(uint8_t* rdram, uint32_t j, uint32_t i)
        : track(j), slot(i), keys(read_u32(rdram, track_word(path_keys, i, j))),
          count(track_count_of(rdram, path_key_counts, i, j)),
          cache(read_u32(rdram, slot_word(path_caches, i)) + pc::size * j) {}

    float cumulative(uint8_t* rdram, uint32_t s) const { return read_f32(rdram, load(rdram, cache, pc::cumulative) + 4 * s); }
    float arc(uint8_t* rdram, uint32_t m) const { return read_f32(rdram, load(rdram, cache, pc::arc_table) + 4 * m); }
    Cubic cubic(uint8_t* rdram) const {
        return {read_vec(rdram, cache + pc::c0), read_vec(rdram, cache + pc::c1), read_vec(rdram, cache + pc::c2),
                read_vec(rdram, cache + pc::c3)};
    }
};

// The game's search of a sorted table for the interval [v[mid], v[mid+1]]
// holding d; it keeps the last probe when d lies outside. The probe stays
// below last so that v[mid + 1] is inside the table, and a d above the whole
// table (or not a number) ends the search on the last interval: probing that
// one again would never end.
template <typename Value>
uint32_t interval_search(Value&& v, uint32_t last, float d) {
    int32_t lo = 0, hi = static_cast<int32_t>(last), mid = 0;
    while (lo <= hi) {
        if ((lo + hi) / 2 >= static_cast<int32_t>(last)) break;
        mid = (lo + hi) / 2;
        if (v(mid) <= d && d <= v(mid + 1)) break;
        if (d < v(mid)) hi = mid - 1;
        else lo = mid + 1;
    }
    return static_cast<uint32_t>(std::max(mid, 0));
}

float fraction(float d, float from, float to) { return from == to ? 0.0f : (d - from) / (to - from); }

void cache_segment(uint8_t* rdram, const Path& path, uint32_t s) {
    if (s + 1 >= path.count) return;
    if (segment_curved(rdram, path.keys, s)) {
        const Cubic c = catmull_rom(control_points(rdram, path.keys, s, path.count));
        write_vec(rdram, path.cache + pc::c0, c.c0);
        write_vec(rdram, path.cache + pc::c1, c.c1);
        write_vec(rdram, path.cache + pc::c2, c.c2);
        write_vec(rdram, path.cache + pc::c3, c.c3);
        const vaddr table = load(rdram, path.cache, pc::arc_table);
        const float step = read_f32(rdram, table_step);
        float length = path.cumulative(rdram, s);
        write_f32(rdram, table, length);
        Vec3 previous = c.c0;
        uint32_t m = 1;
        for (; m < pc::arc_entries && static_cast<float>(m) * step <= 1.0f; ++m) {
            const Vec3 point = c.at(static_cast<float>(m) * step);
            length += distance(point, previous);
            previous = point;
            write_f32(rdram, table + 4 * m, length);
        }
        // A coarser step leaves entries the search still reads: they hold the end.
        for (; m < pc::arc_entries; ++m) write_f32(rdram, table + 4 * m, length);
    }
    store(rdram, path.cache, pc::segment, s);
}

struct Located {
    uint32_t segment;
    uint32_t sample;  // curved segments only
    Vec3 points[2];
};

Located locate(uint8_t* rdram, recomp_context* ctx, const Path& path, float d) {
    Located r{};
    r.segment = interval_search([&](int32_t n) { return path.cumulative(rdram, n); }, path.count - 1, d);
    if (load(rdram, path.cache, pc::segment) != r.segment) {
        fn::scene_path_segment_cache(rdram, ctx, S32(path.track), S32(r.segment), S32(path.slot));
    }
    if (segment_curved(rdram, path.keys, r.segment)) {
        r.sample = interval_search([&](int32_t n) { return path.arc(rdram, n); }, pc::arc_entries - 1, d);
        const Cubic c = path.cubic(rdram);
        const float q = read_f32(rdram, eval_step);
        r.points[0] = c.at(static_cast<float>(r.sample) * q);
        r.points[1] = c.at(static_cast<float>(r.sample + 1) * q);
    } else {
        const auto p = control_points(rdram, path.keys, r.segment, path.count);
        const float f = fraction(d, path.cumulative(rdram, r.segment), path.cumulative(rdram, r.segment + 1));
        r.points[0] = r.points[1] = p[1] + (p[2] - p[1]) * f;
    }
    return r;
}

float clamped_distance(uint8_t* rdram, const Path& path, float percentage, vaddr scale) {
    const float p = std::clamp(percentage, 0.0f, full_percentage);
    return read_f32(rdram, path.cache + pc::total) * p * read_f32(rdram, scale);
}

// The distance located through the path's locate routine.
Located located(uint8_t* rdram, recomp_context* ctx, const Path& path, float d) {
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr points = frame.at(0x10), segment = frame.at(0x28);
    Located r{};
    r.sample = U32(fn::scene_path_locate(rdram, ctx, S32(path.track), d, into(points), S32(path.slot), into(segment)));
    r.points[0] = read_vec(rdram, points);
    r.points[1] = read_vec(rdram, points + 12);
    r.segment = read_u32(rdram, segment);
    return r;
}

Vec3 position_at(uint8_t* rdram, recomp_context* ctx, const Path& path, float percentage) {
    const float d = clamped_distance(rdram, path, percentage, position_scale);
    const Located l = located(rdram, ctx, path, d);
    if (!segment_curved(rdram, path.keys, l.segment)) return l.points[0];
    const float f = fraction(d, path.arc(rdram, l.sample), path.arc(rdram, l.sample + 1));
    return l.points[0] + (l.points[1] - l.points[0]) * f;
}

float yaw_at(uint8_t* rdram, recomp_context* ctx, const Path& path, float percentage) {
    const float d = clamped_distance(rdram, path, percentage, facing_scale);
    const Located l = located(rdram, ctx, path, d);
    float a, b;
    if (segment_curved(rdram, path.keys, l.segment)) {
        a = l.points[0].x - l.points[1].x;
        b = l.points[0].z - l.points[1].z;
    } else {
        const auto p = control_points(rdram, path.keys, l.segment, path.count);
        a = p[2].x - p[1].x;
        b = p[2].z - p[1].z;
    }
    return fn::atan2f_positive(rdram, ctx, a, b) * read_f32(rdram, angle_scale);
}

void measure(uint8_t* rdram, const Path& path) {
    if (path.count < 2) return;
    store(rdram, path.cache, pc::segment, pc::no_segment);
    const vaddr cumulative = load(rdram, path.cache, pc::cumulative);
    const float start = read_f32(rdram, measure_start), step = read_f32(rdram, measure_step);
    float total = 0.0f;
    for (uint32_t s = 0; s + 1 < path.count; ++s) {
        write_f32(rdram, cumulative + 4 * s, total);
        const auto p = control_points(rdram, path.keys, s, path.count);
        if (!segment_curved(rdram, path.keys, s)) {
            total += distance(p[2], p[1]);
            continue;
        }
        const Cubic c = catmull_rom(p);
        Vec3 previous = p[1];
        for (uint32_t n = 0; n < max_length_samples; ++n) {
            const float t = start + static_cast<float>(n) * step;
            if (!(t <= 1.0f)) break;
            const Vec3 point = c.at(t);
            total += distance(point, previous);
            previous = point;
        }
    }
    write_f32(rdram, cumulative + 4 * (path.count - 1), total);
    store(rdram, path.cache, pc::total, total);
}

// The track state's fields the defaults of a kind set. A default is a value,
// the game's "unset" value, the scene's rotation, or "not reset".
enum class Default : uint8_t { value, unset, rotation, keep };
struct FieldDefault {
    Default how;
    float value;
};
constexpr FieldDefault v(float f) { return {Default::value, f}; }
constexpr FieldDefault unset{Default::unset, 0.0f}, rotation{Default::rotation, 0.0f}, keep{Default::keep, 0.0f};

// Values +0x0C to +0x40 (the position is set apart).
constexpr uint32_t first_value = 3;
using Defaults = std::array<FieldDefault, ts::values - first_value>;
constexpr Defaults kind4_defaults = {v(64.0f), v(0.0f), v(20.0f), v(255.0f), v(62.5f), v(50.0f), v(0.0f), v(0.0f),
                                     v(0.0f), keep, v(0.0f), v(0.0f), keep, keep};

Defaults defaults_of(uint16_t kind) {
    Defaults d = {v(0.0f), rotation, v(0.0f), unset, unset, unset, v(0.0f), v(0.0f), v(0.0f), unset, keep, v(0.0f), unset, unset};
    constexpr uint32_t scale_a = 6 - first_value, scale_b = 7 - first_value, alpha = 13 - first_value;
    switch (kind) {
    case 1: d[alpha] = unset; break;
    case 2:
    case 3: d[alpha] = v(255.0f); break;
    case 4: return kind4_defaults;
    case 5:
        d[scale_a] = d[scale_b] = v(32.0f);
        d[alpha] = v(1.0f);
        break;
    default: break;
    }
    return d;
}

// The state field each channel drives (the percentage and facing apart).
constexpr uint32_t channel_field[channel_count] = {0x2C, 0x24, 0x28, 0x20, 0x1C, 0x18, 0x14, 0x10,
                                                   0x0C, 0x34, 0,    0x38, 0x40, 0x3C, 0x30};

// What the evaluation needs of a channel at the clock: the keys that matter,
// by address (values are read only for those). "next" is the channel's first
// key, in list order, whose time is not before the clock.
struct ChannelScan {
    uint32_t keys = 0;
    vaddr first = 0, last = 0;
    vaddr before[2] = {};  // the two keys ahead of next, nearest first
    vaddr next = 0, after = 0;
};

float key_value(uint8_t* rdram, vaddr key) { return read_f32(rdram, key); }
int32_t key_time(uint8_t* rdram, vaddr key) { return read_s16(rdram, key + 6); }

// Each channel's keys in list order and the position of its next key, kept
// between frames: the clock moves a few ticks a frame, so next is found by
// stepping on from where it was instead of a pass over every key of the
// track. Every key before next is earlier than a clock that only grew, so
// stepping on finds what a fresh pass would, whatever order the times are in.
// Only the layout is kept (values are read each frame); it is built again for
// another console, key list or key count, after a scene load and after console
// memory was replaced (a save state loaded), and a clock gone back starts the
// search from the first key again.
struct TrackCursors {
    const uint8_t* rdram = nullptr;
    vaddr list = 0;
    uint32_t count = 0;
    uint64_t memory_loads = 0, loads = 0;
    int32_t clock = 0;
    std::array<std::vector<vaddr>, channel_count> keys;
    std::array<uint32_t, channel_count> next{};
};

constexpr uint32_t cursor_slots = 2;
std::array<std::array<TrackCursors, max_tracks>, cursor_slots> track_cursors;
uint64_t scene_loads = 1;

void build_cursors(uint8_t* rdram, TrackCursors& t, vaddr list, uint32_t count, uint64_t memory_loads) {
    t.rdram = rdram;
    t.list = list;
    t.count = count;
    t.memory_loads = memory_loads;
    t.loads = scene_loads;
    for (auto& k : t.keys) k.clear();
    for (uint32_t n = 0; n < count; ++n) {
        const vaddr k = list + key_bytes * n;
        const uint32_t c = read_u8(rdram, k + 5);
        if (c < channel_count) t.keys[c].push_back(k);
    }
    t.next.fill(0);
    t.clock = std::numeric_limits<int32_t>::min();
}

std::array<ChannelScan, channel_count> scan_channels(uint8_t* rdram, TrackCursors& t, vaddr list, uint32_t count, int32_t clock) {
    const uint64_t memory_loads = osemu::console_memory_loads();
    if (t.rdram != rdram || t.list != list || t.count != count || t.memory_loads != memory_loads || t.loads != scene_loads) {
        build_cursors(rdram, t, list, count, memory_loads);
    }
    if (clock < t.clock) t.next.fill(0);
    t.clock = clock;
    std::array<ChannelScan, channel_count> scans{};
    for (uint32_t c = 0; c < channel_count; ++c) {
        const std::vector<vaddr>& keys = t.keys[c];
        const auto n = static_cast<uint32_t>(keys.size());
        if (n == 0) continue;
        uint32_t& p = t.next[c];
        while (p < n && key_time(rdram, keys[p]) < clock) ++p;
        ChannelScan& s = scans[c];
        s.keys = n;
        s.first = keys.front();
        s.last = keys.back();
        if (p >= 1) s.before[0] = keys[p - 1];
        if (p >= 2) s.before[1] = keys[p - 2];
        if (p < n) s.next = keys[p];
        if (p + 1 < n) s.after = keys[p + 1];
    }
    return scans;
}

// The channel's value, or false when it has no key.
bool channel_value(uint8_t* rdram, recomp_context* ctx, const ChannelScan& s, int32_t clock, vaddr spline, float& out) {
    if (s.keys == 0) return false;
    const vaddr prev = s.before[0];
    if (prev == 0) out = key_value(rdram, s.first);
    else if (s.next == 0) out = key_value(rdram, s.last);
    else {
        const int32_t prev_time = key_time(rdram, prev);
        const float u = static_cast<float>(clock - prev_time) / static_cast<float>(key_time(rdram, s.next) - prev_time);
        const float from = key_value(rdram, prev), to = key_value(rdram, s.next);
        if (read_u8(rdram, prev + 4) != 0) {
            out = from + (to - from) * u;
        } else {
            const float p[4] = {key_value(rdram, s.before[1] != 0 ? s.before[1] : prev), from, to,
                                key_value(rdram, s.after != 0 ? s.after : s.next)};
            for (uint32_t n = 0; n < 4; ++n) write_f32(rdram, spline + 4 * n, p[n]);
            out = fn::catmull_rom_f(rdram, ctx, ptr(spline), 0u, u);
        }
    }
    return true;
}

void evaluate_track(uint8_t* rdram, recomp_context* ctx, uint32_t i, uint32_t j, vaddr spline) {
    const vaddr state = read_u32(rdram, slot_word(track_states, i)) + ts::size * j;
    const uint16_t kind = load(rdram, read_u32(rdram, slot_word(descriptors, i)) + scene_descriptor::size * j, scene_descriptor::kind);
    const Path path(rdram, j, i);
    write_vec(rdram, state + ts::position, path.count > 0 ? path_key(rdram, path.keys, 0) : Vec3{0.0f, 0.0f, 0.0f});
    const Defaults defaults = defaults_of(kind);
    for (uint32_t n = 0; n < defaults.size(); ++n) {
        const vaddr field = state + 4 * (first_value + n);
        switch (defaults[n].how) {
        case Default::value: write_f32(rdram, field, defaults[n].value); break;
        case Default::unset: write_u32(rdram, field, read_u32(rdram, unset_value)); break;
        case Default::rotation: write_u32(rdram, field, read_u32(rdram, scene_rotation)); break;
        case Default::keep: break;
        }
    }
    store(rdram, state, ts::height, 0.0f);

    const uint32_t key_count = track_count_of(rdram, channel_key_counts, i, j);
    if (key_count == 0) return;
    const int32_t clock = read_s32(rdram, slot_word(scene_clock, i));
    TrackCursors scratch;
    TrackCursors& cursors = i < cursor_slots && j < max_tracks ? track_cursors[i][j] : scratch;
    const auto scans = scan_channels(rdram, cursors, read_u32(rdram, track_word(channel_keys, i, j)), key_count, clock);
    float values[channel_count];
    bool set[channel_count];
    for (uint32_t c = 0; c < channel_count; ++c) set[c] = channel_value(rdram, ctx, scans[c], clock, spline, values[c]);

    const float percentage = set[percentage_channel] ? values[percentage_channel] : 0.0f;
    const bool follows_path = read_u8(rdram, read_u32(rdram, track_word(path_markers, i, j))) != 0xFF;
    if (follows_path) {
        fn::scene_path_yaw_at(rdram, ctx, S32(j), percentage, into(state + ts::facing), S32(i));
    } else if (set[facing_channel]) {
        store(rdram, state, ts::facing, values[facing_channel]);
    }
    for (uint32_t c = 0; c < channel_count; ++c) {
        if (c == percentage_channel || c == facing_channel || !set[c]) continue;
        write_f32(rdram, state + channel_field[c], values[c]);
    }
    const vaddr position = state + ts::position;
    fn::scene_path_position_at(rdram, ctx, S32(j), percentage, into(position), into(position + 4), into(position + 8),
                               S32(i));
}

} // namespace

RECOMP_FUNC void scene_tracks_evaluate(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    if (read_u8(rdram, slot_byte(scene_running, i)) != 1) return;
    StackFrame frame(rdram, ctx, 40);
    write_u8(rdram, scene_cast_lock, 0);
    for (uint32_t j = 0; j < read_u8(rdram, slot_byte(scene_track_count, i)); ++j) evaluate_track(rdram, ctx, i, j, frame.at(0x18));
    write_u8(rdram, scene_cast_lock, 1);
}

void scene_key_cursors_clear() { ++scene_loads; }

RECOMP_FUNC void scene_path_measure(uint8_t* rdram, recomp_context* ctx) {
    measure(rdram, Path(rdram, U32(ctx->r4), U32(ctx->r5)));
}

RECOMP_FUNC void scene_path_segment_cache(uint8_t* rdram, recomp_context* ctx) {
    cache_segment(rdram, Path(rdram, U32(ctx->r4), U32(ctx->r6)), U32(ctx->r5));
}

RECOMP_FUNC void scene_path_locate(uint8_t* rdram, recomp_context* ctx) {
    const Path path(rdram, U32(ctx->r4), U32(ctx->r7));
    const vaddr out = U32(ctx->r6), segment_out = arg_word(rdram, ctx, 4);
    const Located l = locate(rdram, ctx, path, bits_float(ctx->r5));
    write_vec(rdram, out, l.points[0]);
    write_vec(rdram, out + 12, l.points[1]);
    write_u32(rdram, segment_out, l.segment);
    ctx->r2 = l.sample;
}

RECOMP_FUNC void scene_path_position_at(uint8_t* rdram, recomp_context* ctx) {
    const vaddr outs[3] = {U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4)};
    const Path path(rdram, U32(ctx->r4), arg_word(rdram, ctx, 5));
    if (path.count < 2) return;
    const Vec3 p = position_at(rdram, ctx, path, bits_float(ctx->r5));
    write_f32(rdram, outs[0], p.x);
    write_f32(rdram, outs[1], p.y);
    write_f32(rdram, outs[2], p.z);
}

RECOMP_FUNC void scene_path_yaw_at(uint8_t* rdram, recomp_context* ctx) {
    const Path path(rdram, U32(ctx->r4), U32(ctx->r7));
    const vaddr out = U32(ctx->r6);
    if (path.count < 2) return;
    const float percentage = bits_float(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    write_f32(rdram, out, yaw_at(rdram, ctx, path, percentage));
}

RECOMP_FUNC void scene_path_control_points(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const auto p = control_points(rdram, U32(ctx->r5), U32(ctx->r6), U32(ctx->r7));
    for (uint32_t n = 0; n < 4; ++n) write_vec(rdram, out + 12 * n, p[n]);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_tracks_evaluate, 0x1501EC38, 0),
    GAME_FUNC(scene_path_locate, 0x1501F72C, 0),
    GAME_FUNC(scene_path_position_at, 0x1501FC8C, 0),
    GAME_FUNC(scene_path_yaw_at, 0x1501FE68, 0),
    GAME_FUNC(scene_path_control_points, 0x1501FFE8, 0),
    GAME_FUNC(scene_path_measure, 0x15020388, 0),
    GAME_FUNC(scene_path_segment_cache, 0x15020878, 0),
};
} // namespace

extern const FunctionTable scene_path_functions = functions;

} // namespace game
