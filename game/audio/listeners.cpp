// The listener law (distance, gain and pan of a point relative to a
// listener), the listeners' refresh and choice, path sources, the pan of a
// direction, and sounds started or updated at a point.
#include "game/audio/listeners.h"

#include <cmath>
#include <cstring>

#include "game/audio/external_routines.h"
#include "game/audio/names.h"
#include "game/audio/sound_channels.h"
#include "game/division.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"

namespace game {

using namespace audio;
namespace li = sound_listener;
namespace cam = listener_camera;

namespace {

constexpr uint32_t horizontal_only = 0x8000;
constexpr int32_t faintest_gain = 401, full_gain = 0x7FFF;
constexpr int32_t centre_radius = 31;
constexpr uint32_t centre = 0x40, rear_flag = 0x80;
constexpr int16_t pan_only_near = 32760, pan_only_far = 32765;
constexpr int32_t vertex_radius_sq = 28001;

struct Point {
    int32_t x, y, z;
};

Point listener_point(uint8_t* rdram, vaddr listener, RecordField<int32_t> field) {
    return {load(rdram, listener, field[0]), load(rdram, listener, field[1]), load(rdram, listener, field[2])};
}
Point minus(const Point& a, const Point& b) {
    return {low32(int64_t{a.x} - b.x), low32(int64_t{a.y} - b.y), low32(int64_t{a.z} - b.z)};
}
// Squared length in the console's 32-bit arithmetic.
uint32_t length_sq(const Point& d) {
    return U32(d.x) * U32(d.x) + U32(d.y) * U32(d.y) + U32(d.z) * U32(d.z);
}

vaddr listener_at(uint32_t i) { return audio_at::sound_listeners + li::size * i; }

// The pan zones around the listener's heading, for a signed byte angle:
// the front quarter spans the whole range, farther round the pan returns to
// the centre and carries the rear flag.
uint32_t pan_of_angle(int8_t angle) {
    if (angle >= -32 && angle <= 31) return centre + 2 * angle;
    int32_t offset = 0;
    if (angle >= 32 && angle <= 95) offset = 95 - angle;
    else if (angle >= -96 && angle <= -33) offset = -95 - angle;
    return static_cast<uint32_t>(offset + static_cast<int32_t>(centre)) | rear_flag;
}

// The direction of (x, z) in byte angles, 0 straight ahead (z < 0), +-64 to
// the sides, +-128 behind.
int16_t direction_angle(uint8_t* rdram, recomp_context* ctx, float x, float z, float r) {
    const float s = r > read_f32(rdram, audio_at::listener_pan_threshold) ? x / r : r;
    const float a = fn::asinf_table(rdram, ctx, s);
    const double scale = std::bit_cast<double>(read_u64(rdram, audio_at::listener_asin_to_angle));
    int16_t angle = static_cast<int16_t>(trunc_w_d(a * scale));
    if (z > 0.0f) angle = static_cast<int16_t>(angle < 0 ? -128 - angle : 128 - angle);
    return angle;
}

// The listener nearest to a point by its eye; ties keep the lower index, and
// no view in use (a negative count) means listener 0.
vaddr nearest_listener(uint8_t* rdram, const Point& p) {
    const int32_t last = read_s32(rdram, audio_ext::last_view_index);
    uint32_t best = 0xFFFFFFFF, chosen = 0;
    for (int32_t i = 0; i <= last && last > 0; i++) {
        const uint32_t d = length_sq(minus(p, listener_point(rdram, listener_at(i), li::eye)));
        if (d < best) {
            best = d;
            chosen = static_cast<uint32_t>(i);
        }
    }
    return listener_at(chosen);
}

// The law for a point and a listener's eye, heading and hearing point.
gpr hear_point(uint8_t* rdram, recomp_context* ctx, const Point& p, const Point& eye, uint32_t heading,
               const Point& hear, uint32_t far, uint32_t near, vaddr pan_out, vaddr gain_out, vaddr distance_out) {
    const Point e = minus(p, eye), h = minus(p, hear);
    return fn::sound_listener_relative(rdram, ctx, e.x, e.y, e.z, bits_float(heading), h.x, h.y, h.z, far, near,
                                       into(pan_out), into(gain_out), into(distance_out));
}
gpr hear_at_listener(uint8_t* rdram, recomp_context* ctx, vaddr listener, const Point& p, uint32_t far, uint32_t near,
                     vaddr pan_out, vaddr gain_out, vaddr distance_out) {
    return hear_point(rdram, ctx, p, listener_point(rdram, listener, li::eye),
                      read_u32(rdram, listener + li::heading), listener_point(rdram, listener, li::hear), far, near,
                      pan_out, gain_out, distance_out);
}

Point s16_point(uint32_t x, uint32_t y, uint32_t z) {
    return {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
}
uint32_t s16_word(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }

// The gain of a point at its nearest listener; the pan word keeps what it
// held when the point is too faint for a pan. The caller's unread word is
// handed on as it came, for a replacement that reads it.
uint32_t levels_at(uint8_t* rdram, recomp_context* ctx, uint32_t ignored, const Point& p, vaddr pan_out, int16_t near,
                   int16_t far) {
    return U32(fn::sound_levels_at(rdram, ctx, ignored, p.x, p.y, p.z, into(pan_out), static_cast<int32_t>(near),
                                   static_cast<int32_t>(far)));
}

// A volume and its pan for a point, through a console pan word that starts
// centred: a point too faint for a pan keeps the centre (with volume 0).
struct Heard {
    uint32_t volume, pan;
};
Heard heard_at(uint8_t* rdram, recomp_context* ctx, uint16_t volume, uint32_t ignored, const Point& p, int16_t near,
               int16_t far) {
    const StackFrame frame(rdram, ctx, 8);
    const vaddr pan = frame.at(0);
    write_u32(rdram, pan, centre);
    const uint32_t vol = (uint32_t{volume} * levels_at(rdram, ctx, ignored, p, pan, near, far)) >> 15;
    return {vol, read_u32(rdram, pan)};
}
// The point and distances of a routine's arguments n .. n + 4.
struct Placed {
    Point p;
    int16_t near, far;
};
Placed placed_args(uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    return {s16_point(arg_word(rdram, ctx, n), arg_word(rdram, ctx, n + 1), arg_word(rdram, ctx, n + 2)),
            static_cast<int16_t>(arg_word(rdram, ctx, n + 3)), static_cast<int16_t>(arg_word(rdram, ctx, n + 4))};
}

void set_param(uint8_t* rdram, recomp_context* ctx, uint32_t handle, int16_t selector, uint32_t value) {
    fn::sound_set_param(rdram, ctx, handle, static_cast<int32_t>(selector), value);
}

// A path point of the room: three signed halfwords in 8 bytes.
Point path_point(uint8_t* rdram, vaddr path, uint32_t k) {
    const vaddr at = path + 8 * k;
    return {read_s16(rdram, at), read_s16(rdram, at + 2), read_s16(rdram, at + 4)};
}

Vec3 floats(const Point& p) { return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}; }

// A segment a..b seen from a point, through the game's vector services:
// d = b - a and e = to - a (floats) in a frame, s = d . e, and the squared
// length as the game takes it (the length, then squared), which the first
// try asks for only when s is not negative.
class Segment {
public:
    Segment(uint8_t* rdram, recomp_context* ctx) : frame_(rdram, ctx, 0x20) {}
    void aim(uint8_t* rdram, recomp_context* ctx, const Point& a, const Point& b, const Point& to) {
        write_vec3(rdram, d(), floats(minus(b, a)));
        write_vec3(rdram, e(), floats(minus(to, a)));
        s = fn::fast_vec3_dot(rdram, ctx, ptr(d()), ptr(e()));
    }
    void measure(uint8_t* rdram, recomp_context* ctx) {
        const float l = fn::fast_vec3_length(rdram, ctx, ptr(d()));
        ll = l * l;
    }
    // d scaled onto the foot of the perpendicular, or left whole (the end
    // point) when the foot lies beyond it.
    Vec3 offset(uint8_t* rdram, recomp_context* ctx) {
        if (ll > s) fn::vec3_scale(rdram, ctx, ptr(d()), s / ll, into(d()));
        return read_vec3(rdram, d());
    }
    float s = 0.0f, ll = 0.0f;

private:
    vaddr d() const { return frame_.at(0); }
    vaddr e() const { return frame_.at(0x10); }
    StackFrame frame_;
};

} // namespace

namespace audio {
void sound_listeners_refresh(uint8_t* rdram) {
    const int32_t last = read_s32(rdram, audio_ext::last_view_index);
    const vaddr cameras = read_u32(rdram, audio_ext::camera_records);
    for (int32_t i = 0; i <= last; i++) {
        const vaddr camera = cameras + cam::size * static_cast<uint32_t>(i);
        const vaddr listener = listener_at(static_cast<uint32_t>(i));
        const bool eye_hears = last != 0 || (load(rdram, camera, cam::flags) & cam::eye_hears);
        const RecordField<float> hear = eye_hears ? cam::eye : cam::point;
        for (uint32_t k = 0; k < 3; k++) {
            store(rdram, listener, li::hear[k], trunc_w_s(load(rdram, camera, hear[k])));
            store(rdram, listener, li::eye[k], trunc_w_s(load(rdram, camera, cam::eye[k])));
        }
        write_u32(rdram, listener + li::heading, load(rdram, camera, cam::heading));
    }
}
} // namespace audio

RECOMP_FUNC void sound_listener_relative(uint8_t* rdram, recomp_context* ctx) {
    const int32_t eye_dx = S32(ctx->r4), eye_dz = S32(ctx->r6);
    const float heading = bits_float(ctx->r7);
    const int32_t hear_dx = S32(arg_word(rdram, ctx, 4)), hear_dy = S32(arg_word(rdram, ctx, 5)),
                  hear_dz = S32(arg_word(rdram, ctx, 6));
    uint32_t far = arg_word(rdram, ctx, 7);
    const int32_t near = S32(arg_word(rdram, ctx, 8));
    const vaddr pan_out = arg_word(rdram, ctx, 9), gain_out = arg_word(rdram, ctx, 10),
                distance_out = arg_word(rdram, ctx, 11);
    int32_t d;
    if (far & horizontal_only) {
        far &= 0x7FFF;
        d = S32(fn::dist2d_approx(rdram, ctx, hear_dx, hear_dz, 0, 0));
    } else {
        d = S32(fn::dist3d_approx(rdram, ctx, hear_dx, hear_dy, hear_dz));
    }
    const int32_t span = low32(int64_t{near} - S32(far));
    // The console's divide check: callers never pass near equal to far.
    if (span == 0) do_break(fn::sound_listener_relative.address);
    const int32_t scaled = low32(int64_t{low32(int64_t{near} - d)} * 32768);
    const int32_t gain = low32(int64_t{full_gain} - div_or(scaled, span, 0));
    if (gain < faintest_gain) {
        write_u32(rdram, gain_out, 0);
    } else {
        if (pan_out != 0) {
            uint32_t pan = centre;
            if (S32(fn::dist2d_approx(rdram, ctx, eye_dx, eye_dz, 0, 0)) >= centre_radius) {
                const float r = std::sqrt(static_cast<float>(low32(int64_t{eye_dx} * eye_dx + int64_t{eye_dz} * eye_dz)));
                const int16_t angle = direction_angle(rdram, ctx, static_cast<float>(eye_dx), static_cast<float>(eye_dz), r);
                const float turn = heading * read_f32(rdram, audio_at::listener_heading_to_angle);
                pan = pan_of_angle(static_cast<int8_t>(trunc_w_s(static_cast<float>(angle) + turn)));
            }
            write_u32(rdram, pan_out, pan);
        }
        write_u32(rdram, gain_out, static_cast<uint32_t>(gain > full_gain ? full_gain : gain));
    }
    if (distance_out != 0) write_u32(rdram, distance_out, static_cast<uint32_t>(d));
    ctx->r2 = reg_of(static_cast<uint32_t>(d));
}

RECOMP_FUNC void sound_pan_from_direction(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, z = ctx->f14.fl;
    const int32_t offset = S32(ctx->r6);
    const int16_t u = direction_angle(rdram, ctx, x, z, std::sqrt(x * x + z * z));
    ctx->r2 = pan_of_angle(static_cast<int8_t>(static_cast<uint8_t>(u + offset)));
}

RECOMP_FUNC void sound_levels_at(uint8_t* rdram, recomp_context* ctx) {
    const Point p = s16_point(U32(ctx->r5), U32(ctx->r6), U32(ctx->r7));
    const vaddr pan_out = arg_word(rdram, ctx, 4);
    const uint32_t near = s16_word(arg_word(rdram, ctx, 5)), far = s16_word(arg_word(rdram, ctx, 6));
    const StackFrame frame(rdram, ctx, 8);
    const vaddr gain = frame.at(0);
    hear_at_listener(rdram, ctx, nearest_listener(rdram, p), p, far, near, pan_out, gain, 0);
    ctx->r2 = read_u32(rdram, gain);
}

RECOMP_FUNC void sound_point_to_listener(uint8_t* rdram, recomp_context* ctx) {
    const Point p{S32(ctx->r4), S32(ctx->r5), S32(ctx->r6)};
    const uint32_t volume = U32(ctx->r7);
    const uint32_t far = arg_word(rdram, ctx, 4), near = arg_word(rdram, ctx, 5);
    const vaddr pan_out = arg_word(rdram, ctx, 6), volume_out = arg_word(rdram, ctx, 7),
                distance_out = arg_word(rdram, ctx, 8);
    const StackFrame frame(rdram, ctx, 8);
    const vaddr factor = frame.at(0);
    const gpr distance =
        hear_at_listener(rdram, ctx, nearest_listener(rdram, p), p, far, near, pan_out, factor, distance_out);
    write_u32(rdram, volume_out, (read_u32(rdram, factor) * volume) >> 15);
    ctx->r2 = distance;
}

RECOMP_FUNC void sound_path_to_listener(uint8_t* rdram, recomp_context* ctx) {
    const int16_t path_index = static_cast<int16_t>(ctx->r4);
    const Point eye{S32(ctx->r5), S32(ctx->r6), S32(ctx->r7)};
    const uint32_t facing = arg_word(rdram, ctx, 4);
    const Point hear{S32(arg_word(rdram, ctx, 5)), S32(arg_word(rdram, ctx, 6)), S32(arg_word(rdram, ctx, 7))};
    const uint32_t far = arg_word(rdram, ctx, 8), near = arg_word(rdram, ctx, 9);
    const vaddr pan_out = arg_word(rdram, ctx, 10), volume_out = arg_word(rdram, ctx, 11),
                distance_out = arg_word(rdram, ctx, 12);
    const uint32_t n = read_u8(rdram, read_u32(rdram, audio_ext::placement_kinds) + static_cast<uint32_t>(path_index));
    if (n == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr path = read_u32(rdram, read_u32(rdram, audio_ext::placement_script_ptrs) + 4u * static_cast<uint32_t>(path_index));
    const auto sq = [&](uint32_t k) { return S32(length_sq(minus(path_point(rdram, path, k), hear))); };
    uint32_t nearest = 0;
    int32_t best = sq(0);
    for (uint32_t k = 1; k < n; k++) {
        const int32_t d = sq(k);
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    Point source = path_point(rdram, path, nearest);
    if (n > 1 && best >= vertex_radius_sq) {
        const bool last = nearest == n - 1;
        const int32_t before = nearest == 0 ? INT32_MAX : sq(nearest - 1);
        const bool toward_before = last || before < sq(nearest + 1);
        // The segment on the nearer side first; when the foot falls outside
        // it, the other one (which a path's end vertex lacks).
        uint32_t first = toward_before ? nearest - 1 : nearest;
        Segment g(rdram, ctx);
        g.aim(rdram, ctx, path_point(rdram, path, first), path_point(rdram, path, first + 1), hear);
        if (g.s >= 0.0f) g.measure(rdram, ctx);
        bool usable = true;
        if (g.s < 0.0f || g.ll < g.s) {
            usable = toward_before ? !last : nearest != 0;
            first = toward_before ? nearest : nearest - 1;
            if (usable) {
                g.aim(rdram, ctx, path_point(rdram, path, first), path_point(rdram, path, first + 1), hear);
                g.measure(rdram, ctx);
            }
        }
        if (usable && g.ll != 0.0f) {
            const Vec3 d = g.offset(rdram, ctx);
            const Point a = path_point(rdram, path, first);
            source = {trunc_w_s(static_cast<float>(a.x) + d.x), trunc_w_s(static_cast<float>(a.y) + d.y),
                      trunc_w_s(static_cast<float>(a.z) + d.z)};
        }
    }
    ctx->r2 = hear_point(rdram, ctx, source, eye, facing, hear, far, near, pan_out, volume_out, distance_out);
}

RECOMP_FUNC void sound_play_3d_impl(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4), id = U32(ctx->r5);
    const uint16_t volume = static_cast<uint16_t>(ctx->r6);
    const uint32_t pitch = s16_word(U32(ctx->r7));
    const uint32_t fx = arg_word(rdram, ctx, 4) & 0xFF;
    const Placed at = placed_args(rdram, ctx, 6);
    const Heard h = heard_at(rdram, ctx, volume, arg_word(rdram, ctx, 5), at.p, at.near, at.far);
    if (h.volume == 0) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = reg_of(fn::sound_start_channel(rdram, ctx, handle, id, h.volume & 0xFFFF, h.pan & 0x7F, pitch,
                                             fx | (h.pan & rear_flag), read_u8(rdram, audio_at::sound_default_bus)));
}

RECOMP_FUNC void sound_update_position(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4);
    const uint16_t volume = static_cast<uint16_t>(ctx->r5);
    const uint32_t pitch = s16_word(U32(ctx->r6)), fx = U32(ctx->r7) & 0xFF;
    const Placed at = placed_args(rdram, ctx, 5);
    const Heard h = heard_at(rdram, ctx, volume, arg_word(rdram, ctx, 4), at.p, at.near, at.far);
    set_param(rdram, ctx, handle, sound_param::volume, h.volume);
    set_param(rdram, ctx, handle, sound_param::pan, h.pan & 0x7F);
    set_param(rdram, ctx, handle, sound_param::fx_send, (h.pan & rear_flag) | fx);
    set_param(rdram, ctx, handle, sound_param::pitch_cents, pitch);
}

RECOMP_FUNC void sound_update_pan(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t handle = U32(ctx->r4);
    const Point p = s16_point(U32(ctx->r5), U32(ctx->r6), U32(ctx->r7));
    const uint32_t pan = heard_at(rdram, ctx, 0, 0xFFFFFFFF, p, pan_only_near, pan_only_far).pan;
    set_param(rdram, ctx, handle, sound_param::pan, pan & 0x7F);
    set_param(rdram, ctx, handle, sound_param::fx_send, pan & rear_flag);
}

RECOMP_FUNC void sound_listener_set_override(uint8_t* rdram, recomp_context* ctx) {
    // Mode 3 moved game sounds to bus 0; leaving it gives them bus 1 again.
    if (read_u32(rdram, audio_at::sound_env_override1) == 3) write_u8(rdram, audio_at::sound_default_bus, 1);
    write_u32(rdram, audio_at::sound_env_override1, U32(ctx->r4));
}

RECOMP_FUNC void sound_listener_set_override2(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, audio_at::sound_env_override2, U32(ctx->r4));
}

} // namespace game
