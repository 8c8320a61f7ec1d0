/*
 * Traces shots and flies their tracers. ray_hit_trace normalises the aim, has ray_trace_segment
 * find where the line ends, and creates an object whose payload holds velocity, time left and the
 * hit record. A step grows the trail, tests for characters, moves, then counts the time down; the
 * first step runs at creation and later ones in shot_tracer_update. The order matters, since the
 * character test starts from the position before the move. Reaching the end of the time calls the
 * impact hooks, and drawing builds a camera-facing quad from head to tail.
 */
#include "game/fire_effects/shot_trace.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/camera/camera_record.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/audio/listeners.h"
#include "game/audio/music_handlers.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/collision/height_queries.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/hit_reactions.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"
#include "game/collision/segment_test.h"

namespace game {

namespace {

namespace cr = character_record;
namespace rh = ray_hit;
namespace tr = shot_tracer;
namespace sd = shot_data;

// Also reported when the index is inside the table but its entry is 0.
RefusalLog handler_index_log("shot tracer impact handler index outside its table: nothing called");

// An exact comparison: a start that differs in the last bit counts as another point and makes the
// caller aim again.
bool same_point(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
Vec3 scaled(const Vec3& v, float k) { return {v.x * k, v.y * k, v.z * k}; }
Vec3 added(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The arguments of one ray cast, filled by position at the call sites, so the field order is part
// of the contract. The segment trace gives a reach of 0, the tracer's step its own length.
struct Cast {
    vaddr caster;
    Vec3 start, direction;
    float reach;
    bool skip_world, skip_chars, plain;
    int32_t filter;
    uint32_t filter_argument, skip_mask;
};

void cast(uint8_t* rdram, recomp_context* ctx, vaddr out, const Cast& c) {
    // A filter of -1 goes over as 0xFFFFFFFF, and the flags are widened to whole words.
    fn::ray_cast_world_chars(rdram, ctx, ptr(c.caster), c.start.x, c.start.y, c.start.z, c.direction.x, c.direction.y,
                             c.direction.z, into(out), c.reach, uint32_t{c.skip_world}, uint32_t{c.skip_chars},
                             uint32_t{c.plain}, static_cast<uint32_t>(c.filter), c.filter_argument, c.skip_mask);
}

// The world along a line, unlimited, written into the record's point,
// distance, triangle and surface fields; the object index goes to `index`
// (left as it was on a miss).
bool world_test(uint8_t* rdram, recomp_context* ctx, vaddr record, const Vec3& from, const Vec3& d, vaddr index) {
    return fn::col_segment_test(rdram, ctx, from.x, from.y, from.z, d.x, d.y, d.z, nullptr, into(record + rh::triangle),
                                into(record + rh::point), into(record + rh::point + 4), into(record + rh::point + 8),
                                into(record + rh::distance), into(index), into(record + rh::surface), 0.0f) != 0;
}

// Direction := point - S, start := S, the direction normalised in place
// with its length into the distance; false for a zero vector.
bool reaim_at(uint8_t* rdram, recomp_context* ctx, vaddr record, const Vec3& s) {
    // With the point at (3, 0, 4) and S at the origin, the direction becomes (0.6, 0, 0.8) and the
    // distance 5. On failure the record's start and direction have already been overwritten.
    write_vec3(rdram, record + rh::direction, sub3(read_vec3(rdram, record + rh::point), s));
    write_vec3(rdram, record + rh::start, s);
    return fn::vec3_normalize(rdram, ctx, ptr(record + rh::direction), into(record + rh::direction),
                              into(record + rh::distance), nullptr) != 0;
}

void clear_flag_bits(uint8_t* rdram, vaddr flags, uint32_t bits) {
    // A null or out-of-range address is skipped, so callers may pass no flags. Clearing bits 3
    // from 0x0B leaves 0x08.
    if (in_ram(flags)) write_u8(rdram, flags, read_u8(rdram, flags) & ~bits);
}

// The payload is embedded in the object at a fixed offset, so it has no lifetime of its own.
vaddr payload_of(vaddr object) { return object + tr::object_offset; }

} // namespace

// Fills a hit record and the flight time for a line from S, by one of three routes: reuse a
// previous record, skip the trace and take the miss time, or cast for real. The result is 1 when
// the record can be used and 0 when no direction could be formed.
RECOMP_FUNC void ray_trace_segment(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[18];
    for (unsigned i = 0; i < 18; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr prev = a[0], out = a[1], start = a[2], dir = a[3], out_time = a[4];
    const float scale = bits_float(a[5]), miss_value = bits_float(a[11]);
    const bool trace = (a[6] & 0xFF) != 0, test_chars = (a[14] & 0xFF) != 0, part_test = (a[15] & 0xFF) != 0;
    const bool recheck = (a[17] & 0xFF) != 0;
    const vaddr aim_origin = a[7], aim_dir = a[8], flags = a[9], shooter = a[12];
    const uint32_t clear_bits = a[10] & 0xFF, skip_mask = a[16];
    // The filter is a signed byte, so 0xFF means -1.
    const int32_t filter = static_cast<int8_t>(a[13] & 0xFF);
    const Vec3 s = read_vec3(rdram, start);
    // Room for a second hit record, then a word for the index of the object that was hit.
    StackFrame frame(rdram, ctx, rh::size + 8);
    const vaddr local = frame.at(0), index_at = frame.at(rh::size);
    ctx->r2 = 0;

    if (prev != 0) {
        // Work goes on in the copy, so the caller's previous record is not changed and can serve
        // further shots.
        copy_bytes(rdram, out, prev, rh::size);
        if (!same_point(read_vec3(rdram, out + rh::start), s) && !reaim_at(rdram, ctx, out, s)) return;
        const uint8_t kind = load(rdram, out, rh::kind);
        // The earlier shot ended on a character. A new cast that skips characters looks for the
        // world along the new line; if it finds nothing, the copied record stands.
        if (recheck && (kind == rh::body || kind == rh::zone_hit)) {
            cast(rdram, ctx, local, {shooter, read_vec3(rdram, out + rh::start), read_vec3(rdram, out + rh::direction), 0.0f,
                                     false, true, true, -1, 0, skip_mask});
            if (load(rdram, local, rh::kind) != rh::nothing) copy_bytes(rdram, out, local, rh::size);
        }
        // The time is the distance times the caller's scale: 500 at a scale of 0.01 gives 5.
        write_f32(rdram, out_time, load(rdram, out, rh::distance) * scale);
        ctx->r2 = 1;
        return;
    }
    // Without a trace there is no impact, so the caller's flag bits are cleared and the time is
    // the miss value. The shot's own direction is preferred to the aim direction; with neither the
    // result stays 0.
    if (!trace) {
        clear_flag_bits(rdram, flags, clear_bits);
        write_f32(rdram, out_time, miss_value);
        write_vec3(rdram, out + rh::start, s);
        if (dir != 0 || aim_dir != 0) {
            write_vec3(rdram, out + rh::direction, read_vec3(rdram, dir != 0 ? dir : aim_dir));
            ctx->r2 = 1;
        }
        return;
    }

    // Stands for no object. The world test leaves the word alone on a miss, so it must hold a
    // value beforehand.
    write_u32(rdram, index_at, 0xFFFFFFFF);
    // Both halves of the aim are needed. Otherwise the shot's own direction is read, so it must
    // not be null then; ray_hit_trace sees to that by forming it.
    const bool aimed = aim_origin != 0 && aim_dir != 0;
    write_vec3(rdram, out + rh::start, aimed ? read_vec3(rdram, aim_origin) : s);
    write_vec3(rdram, out + rh::direction, read_vec3(rdram, aimed ? aim_dir : dir));
    // Testing body parts has an effect only together with testing characters.
    cast(rdram, ctx, out, {shooter, read_vec3(rdram, out + rh::start), read_vec3(rdram, out + rh::direction), 0.0f, false,
                           !test_chars, !(part_test && test_chars), filter, 0, skip_mask});
    const vaddr object = load(rdram, out, rh::object);
    const uint32_t dbobjs = read_u32(rdram, sd::dbobjs);
    // The cast reports an object's address but the world test an index, so the address is turned
    // into an index here and back at the end. An object three records past the base gives 3.
    write_u32(rdram, index_at, object != 0 ? (object - dbobjs) / dbobj::size : 0xFFFFFFFF);

    bool hit = false;
    const uint8_t kind = load(rdram, out, rh::kind);
    if (kind == rh::world) {
        // A world hit already ends the line. A character hit does not: the line must go on to the
        // world behind the character, which the next branch looks for.
        hit = true;
    } else if (kind == rh::body || kind == rh::zone_hit) {
        if (aimed) {
            // Turns the line to run from S to the point on the character, since the aim may have
            // started elsewhere.
            if (!reaim_at(rdram, ctx, out, s)) return;
            const float l0 = load(rdram, out, rh::distance);
            hit = world_test(rdram, ctx, out, read_vec3(rdram, out + rh::point), read_vec3(rdram, out + rh::direction),
                             index_at);
            if (hit) {
                // The test started at the character's point, so its distance lacks the first leg:
                // 300 to the character and 200 beyond make 500.
                store(rdram, out, rh::distance, load(rdram, out, rh::distance) + l0);
                // Keeps the record's start at S, so the comparison further down does not aim it
                // again.
                write_vec3(rdram, out + rh::start, s);
            }
        } else {
            // This line starts at S itself, so the distance needs no correction.
            hit = world_test(rdram, ctx, out, s, read_vec3(rdram, out + rh::direction), index_at);
        }
    }
    // Reached when the cast found nothing or no world lies behind the character. The direction is
    // still usable, so the shot flies for the miss time with its impact bits cleared.
    if (!hit) {
        clear_flag_bits(rdram, flags, clear_bits);
        write_f32(rdram, out_time, miss_value);
        ctx->r2 = (dir != 0 || aim_dir != 0) ? 1 : 0;
        return;
    }
    write_f32(rdram, out_time, load(rdram, out, rh::distance) * scale);
    // A world hit found from the aim origin is turned into a line from S to the same point, so the
    // tracer leaves from S and still heads for the hit.
    if (!same_point(read_vec3(rdram, out + rh::start), s) && !reaim_at(rdram, ctx, out, s)) return;
    // Sounded for a newly traced hit; the routes that reuse a record or skip the trace have
    // returned before this.
    fn::surface_hit_sound(rdram, ctx, ptr(shooter), ptr(out + rh::point), ptr(out + rh::direction),
                          load(rdram, out, rh::surface), load(rdram, out, rh::distance));
    const int32_t index = read_s32(rdram, index_at);
    // An index of -1 becomes a null address.
    store(rdram, out, rh::object, index == -1 ? 0u : dbobjs + static_cast<uint32_t>(index) * dbobj::size);
    ctx->r2 = 1;
}

// Posts the sound of a shot meeting a surface, by one of two routes. Outside multiplayer, with a
// camera on the shooter, volume and pan come from the distance and the camera's yaw; otherwise
// they come from the listeners. A null shooter makes no sound.
RECOMP_FUNC void surface_hit_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr shooter = U32(ctx->r4), point = U32(ctx->r5), direction = U32(ctx->r6);
    const uint32_t surface = U32(ctx->r7);
    const float distance = arg_float(rdram, ctx, 4);
    if (shooter == 0) return;
    const vaddr header = read_u32(rdram, sd::level_info_header);
    // An unreadable header gives level 0, which is in neither list below, so nothing sounds.
    const int16_t level = in_ram(header, 0x30) ? read_s16(rdram, header + 0x2C) : 0;
    const vaddr camera = load(rdram, shooter, cr::camera);
    StackFrame frame(rdram, ctx, 8);
    const vaddr pan_at = frame.at(0), level_at = frame.at(4);
    if (read_u8(rdram, sd::multiplayer) == 0 && camera != 0) {
        if (level != 36 && level != 19) return;
        const float volume = 255.0f - distance * read_f32(rdram, sd::distance_volume);
        // Written as a negated comparison so that NaN is refused too. With a factor of 0.1, a
        // distance of 1000 gives a volume of 155, and one of 2390 or more is silent.
        if (!(volume > 16.0f)) return;
        const uint32_t yaw = float_to_unsigned(read_f32(rdram, camera + sd::camera_yaw) * read_f32(rdram, sd::yaw_factor));
        const Vec3 d = read_vec3(rdram, direction);
        const uint32_t pan = fn::sound_pan_from_direction(rdram, ctx, d.x, d.z, yaw);
        const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, surface));
        // Three values are packed in one word: kind + 1 from bit 0, volume from bit 8, pan from
        // bit 16. Kind 2, volume 155 and pan 64 give 0x409B03.
        fn::sound_post_request(rdram, ctx, 8u, (kind + 1) | (U32(trunc_w_s(volume)) << 8) | (pan << 16));
        return;
    }
    if (level != 36 && level != 19 && level != 77 && level != 133 && level != 147) return;
    const Vec3 p = read_vec3(rdram, point);
    // Cleared first, so a level that is not written counts as silence.
    write_u32(rdram, pan_at, 0);
    write_u32(rdram, level_at, 0);
    fn::sound_point_to_listener(rdram, ctx, U32(trunc_w_s(p.x)), U32(trunc_w_s(p.y)), U32(trunc_w_s(p.z)), 32767u,
                                1000u, 100u, into(pan_at), into(level_at), nullptr);
    const uint32_t heard = read_u32(rdram, level_at);
    if (heard <= 4096) return;
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, surface));
    // The shift by 7 brings the level down to a byte: 32767 becomes 255 and 4097, the lowest level
    // that passes, becomes 32.
    fn::sound_post_request(rdram, ctx, 8u, (kind + 1) | ((heard >> 7) << 8) | (read_u32(rdram, pan_at) << 16));
}

namespace {
// The record is read without a null check, so the caller must pass a real character.
bool other_live_character(uint8_t* rdram, vaddr c, vaddr shooter) {
    return c != shooter && load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::type) != cr::no_type;
}
} // namespace

RECOMP_FUNC void ray_filter_other_char(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = other_live_character(rdram, U32(ctx->r4), U32(ctx->r5)) ? 1 : 0;
}

RECOMP_FUNC void ray_filter_other_player(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    // The player field is read just for characters that pass the first test; && binds tighter than
    // ?:, so the whole condition picks the 1.
    ctx->r2 = other_live_character(rdram, c, U32(ctx->r5)) && load(rdram, c, cr::player) != cr::not_a_player ? 1 : 0;
}

// Starts one tracer and returns its object, or 0 when no direction can be formed, the trace fails,
// the object cannot be created or its first step already ends it.
RECOMP_FUNC void ray_hit_trace(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[28];
    // Filled from index 1, so a[n] is the n-th argument counted from one, and a[0] is not used.
    for (unsigned i = 1; i <= 27; i++) a[i] = arg_word(rdram, ctx, i - 1);
    const vaddr s_at = a[1], d_at = a[2], e_at = a[3], de_at = a[4], prev = a[6], shooter = a[13];
    const bool e_and_de = e_at != 0 && de_at != 0;
    const int32_t filter = static_cast<int8_t>(a[24] & 0xFF);
    const auto byte = [&](unsigned n) { return (a[n] & 0xFF) != 0; };
    // The payload, an 88-byte sprite template and two vectors for the normalised directions, in
    // that order.
    StackFrame frame(rdram, ctx, tr::size + 88 + 24);
    const vaddr payload = frame.at(0), templ = frame.at(tr::size), d_unit = frame.at(tr::size + 88),
                de_unit = frame.at(tr::size + 100);
    // The zeros matter: the trail grows from nothing, and a sound handle of 0 means the fly-by has
    // not started.
    zero_words(rdram, payload, tr::size / 4);
    ctx->r2 = 0;

    // Step 1: a unit aim direction is taken as it is.
    vaddr de_formed = (byte(5) && de_at != 0) ? de_at : 0;
    uint8_t flags = (byte(18) ? tr::object_hook : 0) | (byte(19) ? tr::impact_handler : 0) |
                    (byte(15) ? tr::test_chars : 0) | (byte(16) ? tr::hit_parts : 0);
    // Stored before the trace, because ray_trace_segment clears the low two bits in place when
    // nothing is hit.
    store(rdram, payload, tr::flags, flags);
    uint32_t skip_mask = 0xFFFFFFFF;
    // A chance in 256: 64 gives one shot in four, 0 gives none, and 255 all but one value of the
    // draw.
    store(rdram, payload, tr::flyby_wanted, (draw_u32(rdram, ctx) & 0xFF) < (a[17] & 0xFF) ? 1 : 0);

    vaddr d_formed = 0, origin, direction;
    // With a full aim pair the line is cast from the aim origin. Otherwise it runs from the muzzle
    // along the shot's own direction, which must then exist and not be zero.
    if (e_and_de) {
        if (de_formed == 0) {
            if (fn::vec3_normalize(rdram, ctx, ptr(de_at), into(de_unit), nullptr, nullptr) == 0) return;
            de_formed = de_unit;
        }
        origin = e_at;
        direction = de_formed;
    } else {
        if (d_at == 0 || fn::vec3_normalize(rdram, ctx, ptr(d_at), into(d_unit), nullptr, nullptr) == 0) return;
        d_formed = d_unit;
        origin = s_at;
        direction = d_formed;
    }
    // Without character tests the mask keeps all its bits set. It is stored in the payload below,
    // so later steps cast with the same mask.
    if (byte(15)) skip_mask = U32(fn::ray_char_hit_test(rdram, ctx, ptr(origin), ptr(direction), ptr(shooter), U32(filter),
                                                        0u));

    const uint32_t traced =
        U32(fn::ray_trace_segment(rdram, ctx, ptr(prev), into(payload + tr::trace), ptr(s_at), ptr(d_formed),
                                  into(payload + tr::time_left.offset), bits_float(a[8]), a[14] & 0xFF, ptr(e_at),
                                  ptr(e_and_de ? de_formed : 0u), into(payload + tr::flags.offset), 3u,
                                  bits_float(a[11]), ptr(shooter), filter, a[15] & 0xFF, a[16] & 0xFF, skip_mask, 0u));
    if (traced == 0) return;

    const Vec3 r = read_vec3(rdram, payload + tr::trace + rh::direction);
    const float speed = bits_float(a[7]), trail_length = bits_float(a[10]);
    // The traced direction has unit length, so these vectors have lengths equal to the speed and
    // the trail length. The full trail is the goal the visible trail grows towards.
    write_vec3(rdram, payload + tr::velocity, scaled(r, speed));
    write_vec3(rdram, payload + tr::full_trail, scaled(r, trail_length));
    store(rdram, payload, tr::shooter, shooter);
    // With no shooter there is no record to read an id from, so 99 stands in.
    store(rdram, payload, tr::shooter_id, shooter != 0 ? load(rdram, shooter, cr::id) : uint8_t{99});
    store(rdram, payload, tr::speed, speed);
    store(rdram, payload, tr::handler, static_cast<int8_t>(a[20] & 0xFF));
    store(rdram, payload, tr::hit_flags, a[21]);
    store(rdram, payload, tr::filter, static_cast<int8_t>(filter));
    store(rdram, payload, tr::skip_mask, skip_mask);

    zero_words(rdram, templ, 88 / 4);
    write_u8(rdram, templ + 0x00, 65);
    write_u8(rdram, templ + 0x01, 4);
    write_u16(rdram, templ + 0x02, 0x4503);
    write_u16(rdram, templ + 0x04, 300);
    write_u8(rdram, templ + 0x13, 255);
    // This word and the next are copied as raw bits, without a conversion.
    write_u32(rdram, templ + 0x14, a[9]);
    write_u32(rdram, templ + 0x18, a[10]);
    write_vec3(rdram, templ + 0x1C, read_vec3(rdram, s_at));
    write_u32(rdram, templ + 0x40, 0xC04C0008);
    write_u8(rdram, templ + 0x44, a[12] & 0xFF);
    write_u8(rdram, templ + 0x45, 255);
    write_u8(rdram, templ + 0x4C, a[23] & 0xFF);
    // The object gets room for the payload plus the number of extra bytes the caller asks for.
    const vaddr object = U32(fn::sprite_effect_create(rdram, ctx, ptr(templ), ptr(sd::vertex_colours), 22u, 0u, 0u, 20u, 0u, 0u,
                                                      0u, tr::size + a[25], a[26] & 0xFF, a[27]));
    if (object == 0) return;
    const vaddr p = payload_of(object);
    // From here the copy inside the object is the live one; changes to the local payload would be
    // lost.
    fn::memcpy(rdram, ctx, into(p), ptr(payload), tr::size);

    const uint32_t head_start = a[22];
    // The first step uses the caller's head start in place of a frame's time. A head start of 1.5
    // grows the trail by one whole tick but moves the tracer by 1.5.
    fn::shot_tracer_trail_grow(rdram, ctx, ptr(object), into(p), U32(trunc_w_s(bits_float(head_start))));
    const float lead = bits_float(head_start);
    bool spent = fn::shot_tracer_step_hits(rdram, ctx, ptr(object), ptr(p), lead) == 0;
    fn::shot_tracer_move(rdram, ctx, into(object), ptr(p), lead);
    // The call stands to the left of the || so that it runs even when a character was hit.
    spent = (fn::shot_tracer_time_out(rdram, ctx, object, into(p), lead) == 0) || spent;
    if (spent) {
        // A tracer used up in its first step is removed here, and 0 is returned so that the caller
        // keeps no address of a destroyed object.
        fn::object_destroy(rdram, ctx, into(object));
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = object;
}

namespace {

// The fly-by sound of a tracer that flies on: started once for the first
// camera it is about to pass, then moved with it until it ends.
void flyby_sound(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr p) {
    const float speed = load(rdram, p, tr::speed);
    const Vec3 position = read_vec3(rdram, object + tr::position);
    const uint32_t handle = load(rdram, p, tr::flyby_handle);
    vaddr camera = 0;
    uint32_t sound_id = 0;
    const vaddr cameras = read_u32(rdram, sd::camera_records);
    if (handle == 0) {
        // One of eight entries of four bytes: a sound id and a signed lead time. A new one is
        // drawn on each update until a camera qualifies.
        const uint32_t entry = draw_u32(rdram, ctx) & 7;
        sound_id = read_u16(rdram, sd::flyby_sounds + 4 * entry);
        const float lead = static_cast<float>(read_s16(rdram, sd::flyby_sounds + 4 * entry + 2));
        const Vec3 flight = read_vec3(rdram, p + tr::trace + rh::direction);
        const int32_t last = read_s32(rdram, sd::last_view_index);
        // The last index is inclusive, and the loop stops after four views whatever it says.
        for (int32_t v = 0; v <= last && v < 4; v++) {
            const vaddr record = cameras + camera_record::size * static_cast<uint32_t>(v);
            const Vec3 d = sub3(read_vec3(rdram, record + sd::camera_eye), position);
            const float along = dot3(d, flight), length = vec3_length_of(rdram, ctx, d);
            // The camera must lie ahead by a flight time between lead - 10 and lead: a lead of 30
            // at speed 20 accepts 400 to 600 units. It must also be nearer than the tracer's
            // remaining flight and within the cone, where along / length is the cosine of the
            // angle. The length is tested for zero before the division.
            if (along < lead * speed && along > (lead - 10.0f) * speed && length != 0.0f &&
                length < load(rdram, p, tr::time_left) * speed && along / length > read_f32(rdram, sd::flyby_cone)) {
                store(rdram, p, tr::flyby_view, v);
                camera = record;
                break;
            }
        }
    } else if (fn::sound_handle_valid(rdram, ctx, handle) != 0) {
        // The camera chosen at the start is kept, even if another is nearer by now.
        camera = cameras + camera_record::size * load(rdram, p, tr::flyby_view);
    } else {
        // The sound has ended. Clearing the wish stops further calls, so a tracer has one fly-by
        // at most.
        store(rdram, p, tr::flyby_wanted, 0);
        return;
    }
    if (camera == 0) return;

    StackFrame frame(rdram, ctx, 8);
    const vaddr pan_at = frame.at(0), level_at = frame.at(4);
    // Starting values for the listener call's results.
    write_u32(rdram, pan_at, 64);
    write_u32(rdram, level_at, 0);
    const Vec3 d = sub3(position, read_vec3(rdram, camera + sd::camera_eye));
    const uint32_t x = U32(trunc_w_s(d.x)), y = U32(trunc_w_s(d.y)), z = U32(trunc_w_s(d.z));
    fn::sound_listener_relative(rdram, ctx, x, y, z, read_f32(rdram, camera + sd::camera_listener), x, y, z, 10000u,
                                9999u, into(pan_at), into(level_at), nullptr);
    const uint32_t pan = read_u32(rdram, pan_at);
    if (handle == 0) {
        // The low seven bits of the pan and its top bit go over separately: 0xC5 splits into 0x45
        // and 0x80. If the handle returned is 0, the next update tries again.
        const uint32_t h = U32(fn::sound_play(rdram, ctx, sound_id, 26000u, pan & 0x7F, 0u, pan & 0x80));
        store(rdram, p, tr::flyby_handle, h);
    } else {
        fn::sound_set_param(rdram, ctx, handle, 4u, pan & 0x7F);
        fn::sound_set_param(rdram, ctx, handle, 256u, pan & 0x80);
    }
}

} // namespace

// Runs one frame of flight and returns 0 when the tracer is finished. The trail grows by whole
// ticks, while the other steps use the frame time as a float.
RECOMP_FUNC void shot_tracer_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), p = payload_of(object);
    const float dt = read_f32(rdram, sd::frame_time);
    fn::shot_tracer_trail_grow(rdram, ctx, ptr(object), into(p), read_u32(rdram, sd::frame_ticks));
    bool keep = fn::shot_tracer_step_hits(rdram, ctx, ptr(object), ptr(p), dt) != 0;
    fn::shot_tracer_move(rdram, ctx, into(object), ptr(p), dt);
    // Placed to the left of the && so that the time counts down, and the impact calls can run,
    // even in the step that hit a character.
    keep = (fn::shot_tracer_time_out(rdram, ctx, object, into(p), dt) != 0) && keep;
    if (keep && load(rdram, p, tr::flyby_wanted) != 0) flyby_sound(rdram, ctx, object, p);
    ctx->r2 = keep ? 1 : 0;
}

RECOMP_FUNC void shot_tracer_trail_grow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r5);
    const int32_t n = S32(ctx->r6);
    const float k = read_f32(rdram, sd::trail_growth);
    Vec3 trail = read_vec3(rdram, p + tr::trail);
    const Vec3 full = read_vec3(rdram, p + tr::full_trail);
    // Each tick closes the same share of the remaining gap: with a growth of 0.25 towards 100, the
    // length goes 25, then 43.75. A count of zero or less leaves the trail as it is.
    for (int32_t i = 0; i < n; i++) trail = added(trail, scaled(sub3(full, trail), k));
    write_vec3(rdram, p + tr::trail, trail);
}

// Casts along the stretch this step will cover and returns 0 when a character is hit, 1 otherwise.
RECOMP_FUNC void shot_tracer_step_hits(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), p = U32(ctx->r5);
    const float dt = bits_float(ctx->r6);
    ctx->r2 = 1;
    const uint8_t flags = load(rdram, p, tr::flags);
    if (!(flags & tr::test_chars)) return;
    const float left = load(rdram, p, tr::time_left);
    // The step is cut to the time left, so nobody beyond the end of the flight is hit: speed 100
    // with 0.5 left and a dt of 1 tests 50 units.
    const float step = load(rdram, p, tr::speed) * (left < dt ? left : dt);
    // A reach of 0 is what the segment trace passes for a line without a set length, so an empty
    // step must not get as far as the cast.
    if (step == 0.0f) return;
    StackFrame frame(rdram, ctx, rh::size);
    const vaddr local = frame.at(0);
    const vaddr shooter = load(rdram, p, tr::shooter);
    // The world is skipped, because the time left already marks where the flight ends.
    cast(rdram, ctx, local, {shooter, read_vec3(rdram, object + tr::position), read_vec3(rdram, p + tr::trace + rh::direction),
                             step, true, false, !(flags & tr::hit_parts), load(rdram, p, tr::filter), 0,
                             load(rdram, p, tr::skip_mask)});
    const uint8_t kind = load(rdram, local, rh::kind);
    if (kind == rh::body || kind == rh::zone_hit) {
        fn::shot_tracer_hit_char(rdram, ctx, into(load(rdram, local, rh::character)), ptr(shooter), ptr(object),
                                 ptr(local + rh::point), ptr(local + rh::exit_point), ptr(local));
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void shot_tracer_hit_char(uint8_t* rdram, recomp_context* ctx) {
    const vaddr hit = U32(ctx->r4), shooter = U32(ctx->r5), object = U32(ctx->r6), point = U32(ctx->r7);
    // The hit flags and the direction come from the tracer's payload, which therefore still has to
    // exist; the callers destroy the object later.
    const vaddr second = arg_word(rdram, ctx, 4), record = arg_word(rdram, ctx, 5), p = payload_of(object);
    fn::char_take_hit_effects(rdram, ctx, into(hit), ptr(shooter), ptr(point), ptr(second), ptr(record),
                              load(rdram, p, tr::hit_flags), ptr(p + tr::trace + rh::direction),
                              uint32_t{read_u8(rdram, object + 0x0C)}, uint32_t{read_u8(rdram, object + 0x01)});
}

RECOMP_FUNC void shot_tracer_move(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), p = U32(ctx->r5);
    const float dt = bits_float(ctx->r6);
    // Moves the head in a straight line. It has to follow step_hits, which casts from the old
    // position.
    write_vec3(rdram, object + tr::position,
               added(read_vec3(rdram, object + tr::position), scaled(read_vec3(rdram, p + tr::velocity), dt)));
}

// Takes the step off the time left and returns 1 while some remains. At exactly 0 the flight is
// over: the impact calls are made and the result is 0.
RECOMP_FUNC void shot_tracer_time_out(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), p = U32(ctx->r5);
    const float left = load(rdram, p, tr::time_left) - bits_float(ctx->r6);
    store(rdram, p, tr::time_left, left);
    if (left > 0.0f) {
        ctx->r2 = 1;
        return;
    }
    const uint8_t flags = load(rdram, p, tr::flags);
    const vaddr hook = read_u32(rdram, sd::object_impact_hook);
    const vaddr dynamic = load(rdram, p + tr::trace, rh::object);
    // Needs a hook, its flag and a hit object. The hook is given the address of the hit point and
    // the object's index, worked back from its address.
    if (hook != 0 && (flags & tr::object_hook) && dynamic != 0) {
        call_address(rdram, ctx, hook, p + tr::trace + rh::point, (dynamic - read_u32(rdram, sd::dbobjs)) / dbobj::size);
    }
    const int8_t index = load(rdram, p, tr::handler);
    // An index of -1 means no handler and passes silently. Other indices outside the table, or
    // with an empty entry, are logged and nothing is called.
    if ((flags & tr::impact_handler) && index != -1) {
        const vaddr handler = index >= 0 && static_cast<uint32_t>(index) < sd::impact_handler_count
                                  ? read_u32(rdram, sd::impact_handlers + 4 * static_cast<uint32_t>(index))
                                  : 0;
        if (handler != 0) call_address(rdram, ctx, handler, object, 0u, p);
        else handler_index_log.report();
    }
    ctx->r2 = 0;
}

// Returns the address of four vertices for the given view, or 0 when there is nothing to draw.
RECOMP_FUNC void shot_tracer_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int16_t view = static_cast<int16_t>(U32(ctx->r5) & 0xFFFF);
    const vaddr p = payload_of(object);
    StackFrame frame(rdram, ctx, 8);
    const vaddr block_at = frame.at(0), fresh_at = frame.at(4);
    write_u32(rdram, block_at, 0);
    write_u32(rdram, fresh_at, 0);
    fn::frame_scratch_get(rdram, ctx, into(object + tr::scratch_slots), static_cast<uint32_t>(view), 64u, into(block_at),
                          into(fresh_at));
    const vaddr block = read_u32(rdram, block_at);
    ctx->r2 = 0;
    // The view number indexes the object's four scratch slots below, so it must be within 0 to 3.
    if (block == 0 || view < 0 || view > 3) return;
    // A fresh buffer has two halves of 64 bytes, each four vertices of 16, and both are filled
    // from the template. The loop below rewrites position and alpha, so the other vertex fields
    // keep the template's values.
    if (read_u8(rdram, fresh_at) != 0) {
        const vaddr whole = read_u32(rdram, object + tr::scratch_slots + 4 * static_cast<uint32_t>(view));
        fn::memcpy(rdram, ctx, into(whole), ptr(object + tr::vertex_template), 64u);
        fn::memcpy(rdram, ctx, into(whole + 64), ptr(object + tr::vertex_template), 64u);
    }
    const vaddr eye_at = U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(view)));
    const Vec3 eye = read_vec3(rdram, eye_at);
    const Vec3 h = read_vec3(rdram, object + tr::position);
    // The trail points along the flight, so the tail lies behind the head.
    const Vec3 t = sub3(h, read_vec3(rdram, p + tr::trail));
    const Vec3 along = sub3(t, h);
    const Vec3 v = sub3(added(h, scaled(along, 0.5f)), eye);
    // The cross product of the trail and the line from the eye to its middle. It is perpendicular
    // to both, which turns the quad's width towards the camera.
    const Vec3 n{along.y * v.z - v.y * along.z, along.z * v.x - v.z * along.x, along.x * v.y - v.x * along.y};
    const float nn = dot3(n, n);
    // Scales the normal to the half width: a half width of 4 and a squared length of 400 give a
    // factor of 0.2. With an empty trail, or the eye in line with it, the normal is zero; the
    // width is then zero too, which avoids the division.
    const Vec3 w = nn == 0.0f ? Vec3{} : scaled(n, read_f32(rdram, object + tr::half_width) / std::sqrt(nn));
    const uint8_t head = read_u8(rdram, object + tr::head_alpha);
    // The corners run round the quad: head, tail, tail, head. The tail's alpha of 0 makes the
    // streak fade out towards its end.
    const struct {
        Vec3 at;
        uint8_t alpha;
    } corners[4] = {{sub3(h, w), head}, {sub3(t, w), 0}, {added(t, w), 0}, {added(h, w), head}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr vtx = block + 16 * i;
        // Vertex positions are 16-bit integers, so the fractions are dropped.
        write_u16(rdram, vtx + 0, static_cast<uint16_t>(trunc_w_s(corners[i].at.x)));
        write_u16(rdram, vtx + 2, static_cast<uint16_t>(trunc_w_s(corners[i].at.y)));
        write_u16(rdram, vtx + 4, static_cast<uint16_t>(trunc_w_s(corners[i].at.z)));
        write_u16(rdram, vtx + 6, 0);
        write_u8(rdram, vtx + 15, corners[i].alpha);
    }
    ctx->r2 = block;
}

// Message 45 carries two character addresses followed by their ids in bytes 8 and 9. If the
// shooter is one of them, the tracer passes to the other, together with that one's id. The else
// keeps the second test from undoing the exchange; a tracer of anyone else is unchanged.
RECOMP_FUNC void shot_tracer_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), message = U32(ctx->r5), p = payload_of(object);
    if ((U32(ctx->r6) & 0xFF) != 45) return;
    const vaddr a = read_u32(rdram, message), b = read_u32(rdram, message + 4), shooter = load(rdram, p, tr::shooter);
    if (shooter == a) {
        store(rdram, p, tr::shooter, b);
        store(rdram, p, tr::shooter_id, read_u8(rdram, message + 9));
    } else if (shooter == b) {
        store(rdram, p, tr::shooter, a);
        store(rdram, p, tr::shooter_id, read_u8(rdram, message + 8));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(surface_hit_sound, 0x151C2050, 588),
    GAME_FUNC(ray_hit_trace, 0x151C229C, 1176),
    GAME_FUNC(shot_tracer_update, 0x151C2734, 924),
    GAME_FUNC(shot_tracer_draw, 0x151C2AD0, 892),
    GAME_FUNC(ray_filter_other_char, 0x151C2E4C, 72),
    GAME_FUNC(ray_filter_other_player, 0x151C2E94, 92),
    GAME_FUNC(shot_tracer_hit_char, 0x151C2EF0, 88),
    GAME_FUNC(shot_tracer_trail_grow, 0x151C436C, 116),
    GAME_FUNC(shot_tracer_step_hits, 0x151C43E0, 304),
    GAME_FUNC(shot_tracer_move, 0x151C4510, 76),
    GAME_FUNC(shot_tracer_time_out, 0x151C455C, 232),
    GAME_FUNC(shot_tracer_message, 0x151C4AB0, 92),
    GAME_FUNC(ray_trace_segment, 0x151C4B0C, 1908),
};
} // namespace

extern const FunctionTable shot_trace_functions = functions;

} // namespace game
