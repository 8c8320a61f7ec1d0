/*
 * Keeps and draws two kinds of ribbon trail, both stored as rings of points in a lit object with
 * private state in its tail. The object trail follows a character: sampling lays points according
 * to the distance moved, and ageing drops expired points and fades the rest. The follow trail
 * takes its position from a routine chosen by kind, records one point per running frame, is cut to
 * a maximum length, and carries a flash effect along. Both kinds are drawn by draw_band, with a
 * BandLook supplying the differences. Routines work on a local Ring copy, so changes to its
 * indices last only after store_ring.
 */
#include "game/spray_effects/object_trails.h"

#include <initializer_list>

#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {
namespace ot = object_trail;
namespace op = object_trail_point;
namespace ft = follow_trail;
namespace fp = follow_trail_point;
namespace od = object_trail_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
// Message codes: the first reports that a record is gone, the second that two records have changed
// places.
constexpr uint32_t removed = 0, exchanged = 45;
constexpr uint32_t flash_position = 0x40;  // the effect object's copy of its template position

vaddr tail_of(uint8_t* rdram, vaddr trail) { return load(rdram, trail, lo::tail); }

// Clears whole words, so a byte count that is not a multiple of 4 is rounded up: 10 would clear
// 12.
void clear_words(uint8_t* rdram, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, 0);
}

// The id comparison catches a record that has been reused for another character at the same
// address. The range check comes first so that the field reads stay inside RAM.
bool character_live(uint8_t* rdram, vaddr c, uint8_t id) {
    return in_ram(c, character_record::size) && load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::id) == id;
}

// A lit object's ring of points (the layout every trail shares).
struct Ring {
    vaddr points;
    uint32_t size;
    int count, oldest, next, capacity;
    vaddr at(int i) const { return points + size * static_cast<uint32_t>(i); }
    // A C++ remainder keeps the sign of its dividend, so the capacity is added before the second
    // one. With a capacity of 8, -1 becomes 7.
    int wrap(int i) const { return ((i % capacity) + capacity) % capacity; }
    // Meaningful only while count is above 0; on an empty ring it still returns a slot number.
    int newest() const { return wrap(next - 1); }
    // Returns the slot with its old contents, so the caller has to fill in every field.
    vaddr add() {
        const vaddr p = at(next);
        next = wrap(next + 1);
        count++;
        // The ring is full, so the oldest point is given up. With a capacity of 4 and slots 0 to 2
        // in use, the next point goes into slot 3, next wraps to 0, oldest becomes 1 and the count
        // stays 3.
        if (next == oldest) {
            oldest = wrap(oldest + 1);
            count--;
        }
        return p;
    }
    // The points older than i go; i becomes the oldest.
    void keep_from(int i) {
        oldest = i;
        // With a capacity of 8, next at 2 and i at 6, this gives 4: slots 6, 7, 0 and 1. A
        // difference of 0 is taken as a full ring, not an empty one.
        count = wrap(next - i);
        if (count == 0) count = capacity;
    }
};

// Loads a working copy. A capacity of 0 or less becomes 1 so the remainders never divide by zero,
// and both indices are brought into range before anything uses them.
Ring ring_of(uint8_t* rdram, vaddr trail, uint32_t point_size) {
    const int capacity = load(rdram, trail, lo::part_count);
    const int c = capacity > 0 ? capacity : 1;
    auto index = [&](int v) { return ((v % c) + c) % c; };
    return {load(rdram, trail, lo::parts), point_size, load(rdram, trail, lo::live),
            index(load(rdram, trail, lo::first_part)), index(load(rdram, trail, lo::end_part)), c};
}

// Count and indices go back as signed bytes, so none of them may exceed 127.
void store_ring(uint8_t* rdram, vaddr trail, const Ring& r) {
    store(rdram, trail, lo::live, static_cast<int8_t>(r.count));
    store(rdram, trail, lo::first_part, static_cast<int8_t>(r.oldest));
    store(rdram, trail, lo::end_part, static_cast<int8_t>(r.next));
}

// The light position is taken from the oldest point, or set to the origin when the ring is empty.
void set_oldest_position(uint8_t* rdram, vaddr trail, const Ring& r) {
    write_vec3(rdram, trail + lo::light_position, r.count > 0 ? read_vec3(rdram, r.at(r.oldest)) : Vec3{0.0f, 0.0f, 0.0f});
}

// Ends the laying of points but leaves those already laid. object_trail_age keeps fading them and
// uses the finished flag to decide when the trail is over.
void stop_sampling(uint8_t* rdram, vaddr trail) {
    store(rdram, trail, lo::second, 0);
    store(rdram, trail, lo::flags, static_cast<uint16_t>(load(rdram, trail, lo::flags) | ot::finished));
}

bool coin(uint8_t* rdram, recomp_context* ctx) { return (draw_u32(rdram, ctx) & 1) != 0; }

void put_bytes(uint8_t* rdram, vaddr at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) write_u8(rdram, at++, b);
}

// The draws differ only in these (the object trail's reaches up to the
// character and carries its coordinate along s).
struct BandLook {
    vaddr texture;
    uint32_t sprite;  // its number: the render-state cache knows the loaded image by it
    bool sets_env_colour;
    uint32_t combiner;
    // The two looks set geometry mode and combiner in opposite orders, and this keeps each
    // sequence of commands as it is.
    bool geometry_before_combiner;
    float half_width;
    StripTexture strip;
    uint32_t point_size, coordinate_at;  // 0: no coordinate along the band
};

constexpr BandLook object_look{od::object_texture, od::object_sprite, true, od::object_combiner, false,
                               od::object_half_width, {0, 2047, true, 0, false}, ot::point_size, op::coordinate};
constexpr BandLook follow_look{od::follow_texture, od::follow_sprite, false, od::follow_combiner, true,
                               od::follow_half_width, {5, 8100, false, 0, false, false, 0.0f, 0.0f, true, true},
                               ft::point_size, 0};

struct BandPoint {
    Vec3 at;
    float coordinate;
    uint8_t alpha;
};

// Both point layouts have the position at the start and the alpha at offset 0x10, which lets one
// reader serve them. The coordinate is read only for a look that has one.
BandPoint band_point(uint8_t* rdram, vaddr p, const BandLook& look) {
    return {read_vec3(rdram, p), look.coordinate_at != 0 ? read_f32(rdram, p + look.coordinate_at) : 0.0f,
            read_u8(rdram, p + 0x10)};
}

// Appends the band to the display list in r5 and returns the end of the list in r2. Where nothing
// is drawn it returns the incoming list, so the caller can go on appending either way.
void draw_band(uint8_t* rdram, recomp_context* ctx, const BandLook& look) {
    const vaddr trail = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    const Ring r = ring_of(rdram, trail, look.point_size);
    if (r.count < 2) return;
    // Allows 32 bytes per point of capacity plus 160: a capacity of 20 asks for 800 bytes. It is
    // sized by capacity, not by the current count.
    const uint32_t bytes = uint32_t{load(rdram, trail, lo::part_count)} * 32 + 160;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34);
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(trail + lo::scratch_slots), static_cast<uint32_t>(int32_t{view}), bytes, into(out),
                          nullptr);
    const vaddr scratch = read_u32(rdram, out);
    // The scratch call may have changed v0, so the unchanged list is set as the result again
    // before the next early return.
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(int32_t{view}))));

    write_u8(rdram, sync, 1);
    vaddr dl = list;
    // Each state call takes the current end of the list and returns the new one. Dropping a
    // returned value would let the next call overwrite those commands.
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(look.texture), 0u, 0u, 0u, 0u, look.sprite, 0u, nullptr,
                                into(sync), 3u));
    const auto geometry = [&] {
        dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    };
    if (look.sets_env_colour) dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    if (look.geometry_before_combiner) geometry();
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), look.combiner, into(sync)));
    if (!look.geometry_before_combiner) geometry();
    // Picks entry 3 of a table with 8-byte entries; its two words are combined below into one mode
    // word.
    const vaddr mode = od::render_modes + 8 * 3;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, od::palette_mode) | 0x00082CA0u,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    CameraFacingStrip strip(rdram, ctx, scratch, bytes, eye, dl, look.strip);
    // The walk runs from newest to oldest. With from_live_point set, the live position comes first
    // and the newest stored point second; otherwise the two newest stored points open the band.
    int older = r.newest();
    BandPoint newer = band_point(rdram, r.at(older), look);
    if (load(rdram, trail, lo::flags) & ot::from_live_point) {
        // The band reaches up to the character: alpha 128, coordinate 0.
        newer = {read_vec3(rdram, trail + lo::position), 0.0f, 128};
    } else {
        older = r.wrap(older - 1);
    }
    BandPoint o = band_point(rdram, r.at(older), look);
    // The first point has no newer neighbour, so its direction comes from the segment behind it.
    // Later points use the segment ahead of them.
    strip.add({newer.at, sub3(newer.at, o.at), look.half_width, 0, newer.alpha, 0, newer.coordinate});
    // With points in slots 3, 4 and 5 and no live point, slot 5 is already added, the loop adds 4
    // and then 3, and it stops at the oldest. A false result from the strip ends the band early.
    for (int segments = 0; segments < r.count; segments++) {
        if (!strip.add({o.at, sub3(newer.at, o.at), look.half_width, 0, o.alpha, 0, o.coordinate})) break;
        if (older == r.oldest) break;
        newer = o;
        older = r.wrap(older - 1);
        o = band_point(rdram, r.at(older), look);
    }
    ctx->r2 = reg_of(strip.display_list());
}

// The routine of a follow kind's table, 0 for kinds past the table's two.
vaddr follow_routine(uint8_t* rdram, vaddr table, vaddr trail) {
    const uint8_t kind = load(rdram, tail_of(rdram, trail), ft::follow_kind);
    return kind < 2 ? read_u32(rdram, table + 4 * uint32_t{kind}) : 0;
}

// True only if the kind has a routine and that routine reports a position, which it writes to out.
bool follow_point(uint8_t* rdram, recomp_context* ctx, vaddr trail, vaddr out) {
    const vaddr routine = follow_routine(rdram, od::position_routines, trail);
    return routine != 0 && call_address(rdram, ctx, routine, trail, out) != 0;
}

} // namespace

RECOMP_FUNC void object_trail_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x30 + ot::tail_size + lod::size);
    // The tail image and the description sit next to each other in one frame, so a single clear
    // covers both.
    const vaddr t = frame.at(0x30), desc = t + ot::tail_size;
    clear_words(rdram, t, ot::tail_size + lod::size);
    const Vec3 p = read_vec3(rdram, c + cr::pos);
    store(rdram, t, ot::character, c);
    store(rdram, t, ot::character_id, load(rdram, c, cr::id));
    write_vec3(rdram, t + ot::last, p);
    // Target and running coordinate start out equal, so the first points advance only by the
    // distance actually travelled.
    store(rdram, t, ot::texture_target, ot::start_coordinate);
    store(rdram, t, ot::next_coordinate, ot::start_coordinate);
    write_vec3(rdram, desc + lod::position, p);
    store(rdram, desc, lod::timer, 300);
    store(rdram, desc, lod::flags, 6);
    store(rdram, desc, lod::kind, ot::kind);
    store(rdram, desc, lod::part_count, ot::capacity);
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), ot::tail_size, ot::point_size,
                                                  uint32_t{ot::handler}, uint32_t{ot::handler}, uint32_t{ot::handler},
                                                  0u, 0u, nullptr, tag, group));
    if (trail == 0) return;
    const vaddr into = tail_of(rdram, trail);
    // lit_object_create was given the tail's size but not its contents, so the prepared image is
    // copied in once the object exists.
    for (uint32_t i = 0; i < ot::tail_size; i += 4) write_u32(rdram, into + i, read_u32(rdram, t + i));
}

RECOMP_FUNC void object_trail_flash(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    if (!in_ram(c, character_record::size)) return;
    StackFrame frame(rdram, ctx, 0x20 + effect_template::size);
    const vaddr e = frame.at(0x20);
    clear_words(rdram, e, effect_template::size);
    // Two separate coin tosses set bits 0x40 and 0x80, giving four equally likely combinations.
    // They are drawn before alpha, life and size, and that order matters to the generator.
    uint32_t flags = 0x0001CE01;
    if (coin(rdram, ctx)) flags |= 0x40;
    if (coin(rdram, ctx)) flags |= 0x80;
    const int32_t alpha = draw_range(rdram, ctx, 200, 55);
    const int32_t life = draw_range(rdram, ctx, 30, 9);
    const float size = 89.0f + 50.0f * draw_unit(rdram, ctx);
    write_u32(rdram, e + 0x00, 0x00200005);
    write_u16(rdram, e + 0x08, 0x0E03);
    write_u16(rdram, e + 0x0A, static_cast<uint16_t>(life));
    // These ten bytes fill offsets 0x14 to 0x1D, with the drawn alpha landing at 0x1B; the
    // halfword at 0x1E follows directly.
    put_bytes(rdram, e + 0x14, {221, 211, 205, 255, 87, 85, 90, static_cast<uint8_t>(alpha), 255, 41});
    write_u16(rdram, e + 0x1E, 18);
    write_u16(rdram, e + 0x20, 14);
    write_u16(rdram, e + 0x22, 40);
    write_f32(rdram, e + 0x24, read_f32(rdram, od::flash_growth));
    write_f32(rdram, e + 0x28, size);
    write_f32(rdram, e + 0x2C, size);
    write_vec3(rdram, e + 0x30, read_vec3(rdram, c + cr::pos));
    write_u32(rdram, e + 0x58, flags);
    put_bytes(rdram, e + 0x60, {3, 3, 0xFF, 0xFF, 0xFF, 0});
    fn::effect_from_template(rdram, ctx, ptr(e), 1u, nullptr, 0u, tag, group);
}

// Returns 0 once the trail is finished and can no longer form a segment, and 1 otherwise.
RECOMP_FUNC void object_trail_age(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    Ring r = ring_of(rdram, trail, ot::point_size);
    ctx->r2 = 0;
    // Expiry always leaves one point in the ring, because the first expired point is kept. The
    // test is therefore for fewer than two points; waiting for zero would never end the trail.
    if (r.count < 2 && (load(rdram, trail, lo::flags) & ot::finished)) return;
    const float dt = read_f32(rdram, frame_time);
    for (int n = 0, i = r.newest(); n < r.count; n++, i = r.wrap(i - 1)) {
        const vaddr p = r.at(i);
        const float life = load(rdram, p, op::life) - dt;
        store(rdram, p, op::life, life);
        // Newer points have more life left, so the walk can stop at the first expired one. It
        // stays as the band's end and everything older goes: if the fourth point from the newest
        // expires, the count becomes 4.
        if (life < 0.0f) {
            r.oldest = i;
            r.count = n + 1;
            break;
        }
    }
    store_ring(rdram, trail, r);
    if (r.count > 0) {
        // Alpha grows with the distance from the oldest point, which itself gets 0, and is capped
        // at laid_alpha. It is recomputed here because the oldest point may just have changed.
        const float from = load(rdram, r.at(r.oldest), op::distance), factor = read_f32(rdram, od::alpha_factor);
        for (int n = 0, i = r.oldest; n < r.count; n++, i = r.wrap(i + 1)) {
            const vaddr p = r.at(i);
            const int32_t alpha = trunc_w_s((load(rdram, p, op::distance) - from) * factor);
            store(rdram, p, op::alpha, static_cast<uint8_t>(alpha > ot::laid_alpha ? ot::laid_alpha : alpha));
        }
    }
    set_oldest_position(rdram, trail, r);
    ctx->r2 = 1;
}

// Lays points evenly between the last position and the character's present one. A character that
// is gone or slower than the limit ends the sampling. The result is 1 in either case.
RECOMP_FUNC void object_trail_sample(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    ctx->r2 = 1;
    const vaddr c = load(rdram, t, ot::character);
    if (!character_live(rdram, c, load(rdram, t, ot::character_id)) || load(rdram, c, cr::speed) < ot::slowest) {
        stop_sampling(rdram, trail);
        return;
    }
    const Vec3 live = read_vec3(rdram, c + cr::pos), last = read_vec3(rdram, t + ot::last);
    write_vec3(rdram, trail + lo::position, live);
    const Vec3 d = sub3(live, last);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr d_at = frame.at(0x10);
    write_vec3(rdram, d_at, d);
    const float length = fn::vec3_length(rdram, ctx, ptr(d_at)), dt = read_f32(rdram, frame_time);
    ctx->r2 = 1;  // the result again: the call may have changed v0
    // The budget is the number of points owed, and it grows with distance, density and frame time.
    // Up to 1 nothing is laid, and last stays put, so the next call measures from the same place.
    float budget = load(rdram, t, ot::budget) + length * read_f32(rdram, od::density) * dt;
    const float target = load(rdram, t, ot::texture_target) + length * read_f32(rdram, od::texture_rate);
    store(rdram, t, ot::budget, budget);
    store(rdram, t, ot::texture_target, target);
    if (!(budget > 1.0f)) return;
    // The divisor keeps the fraction. A budget of 3.4 lays three points at steps of d / 3.4,
    // leaves 0.4 owed, and the next point is due three steps from last, short of the character.
    const float n = budget;
    // time is how long ago the point about to be laid was due. It falls with every step, so points
    // further back start with less life, as object_trail_age expects from its early stop.
    float time = load(rdram, t, ot::carried_time) + dt, s = load(rdram, t, ot::next_coordinate);
    float travelled = load(rdram, t, ot::distance);
    const Vec3 step{d.x / n, d.y / n, d.z / n};
    const float time_step = time / n, s_step = (target - s) / n, distance_step = length / n;
    Vec3 p = last;
    Ring r = ring_of(rdram, trail, ot::point_size);
    while (budget > 1.0f) {
        const vaddr q = r.add();
        write_vec3(rdram, q + op::position, p);
        store(rdram, q, op::alpha, ot::laid_alpha);
        // The stored coordinate stays within the vertex's 16-bit range; the
        // running one does not wrap.
        float stored = s;
        while (stored > 16384.0f) stored -= 32768.0f;
        store(rdram, q, op::coordinate, stored);
        store(rdram, q, op::life, ot::life - time);
        store(rdram, q, op::distance, travelled);
        time -= time_step;
        p = {p.x + step.x, p.y + step.y, p.z + step.z};
        s += s_step;
        travelled += distance_step;
        budget -= 1.0f;
    }
    store_ring(rdram, trail, r);
    store(rdram, t, ot::budget, budget);
    // The place where the next point is due is saved together with its coordinate, distance and
    // time, so the spacing runs on across frames.
    write_vec3(rdram, t + ot::last, p);
    store(rdram, t, ot::next_coordinate, s);
    store(rdram, t, ot::distance, travelled);
    store(rdram, t, ot::carried_time, time);
}

RECOMP_FUNC void object_trail_draw(uint8_t* rdram, recomp_context* ctx) { draw_band(rdram, ctx, object_look); }

// Keeps the trail attached to the right record. When its character is removed the trail stops
// growing and fades out; when two records are exchanged it moves to the other one.
RECOMP_FUNC void object_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr t = tail_of(rdram, trail);
    const vaddr c = load(rdram, t, ot::character);
    if (code == removed && in_ram(data, 4)) {
        if (read_u32(rdram, data) == c) stop_sampling(rdram, trail);
    } else if (code == exchanged && in_ram(data, 10)) {
        // The message holds two record addresses at offsets 0 and 4 and their ids at 8 and 9. A
        // trail on the first address takes the second one with the id at 9, and the other branch
        // does the reverse.
        if (read_u32(rdram, data) == c) {
            store(rdram, t, ot::character, read_u32(rdram, data + 4));
            store(rdram, t, ot::character_id, read_u8(rdram, data + 9));
        } else if (read_u32(rdram, data + 4) == c) {
            store(rdram, t, ot::character, read_u32(rdram, data));
            store(rdram, t, ot::character_id, read_u8(rdram, data + 8));
        }
    }
}

// Creates a follow trail and its flash. The caller's size bytes are copied behind the tail's head,
// so the caller's buffer is not needed afterwards. Returns the trail, or 0 if creation fails or
// the first position cannot be found.
RECOMP_FUNC void lit_object_with_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint8_t kind = static_cast<uint8_t>(ctx->r5);
    const uint32_t size = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    StackFrame frame(rdram, ctx, 0x30 + lod::size + effect_template::size);
    const vaddr desc = frame.at(0x30), e = desc + lod::size;
    clear_words(rdram, desc, lod::size);
    const Vec3 origin = read_vec3(rdram, od::origin);
    write_vec3(rdram, desc + lod::position, origin);
    store(rdram, desc, lod::timer, 300);
    store(rdram, desc, lod::flags, ft::flags);
    store(rdram, desc, lod::kind, ft::kind);
    store(rdram, desc, lod::third, static_cast<int8_t>(ft::limit_handler));
    store(rdram, desc, lod::part_count, ft::capacity);
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), size + ft::head_size, ft::point_size, 0u,
                                                  uint32_t{ft::handler}, uint32_t{ft::handler}, 0u, 0u, nullptr, tag,
                                                  group));
    if (trail == 0) return;
    const vaddr t = tail_of(rdram, trail);
    // Set to 0 before the failure path below, because follow_trail_flash_destroy takes any other
    // value here for an object to destroy.
    store(rdram, t, ft::flash, 0u);
    store(rdram, t, ft::data, t + ft::head_size);
    // The kind and the copied data must be in place before follow_point runs: the kind selects the
    // routine, and the routine reads what it follows from the tail.
    store(rdram, t, ft::follow_kind, kind);
    for (uint32_t i = 0; i < size; i++) write_u8(rdram, t + ft::head_size + i, read_u8(rdram, data + i));
    // Also gives the trail a real starting position, from which follow_trail_record measures its
    // first segment.
    if (!follow_point(rdram, ctx, trail, trail + lo::position)) {
        fn::object_destroy(rdram, ctx, into(trail));
        ctx->r2 = 0;
        return;
    }
    clear_words(rdram, e, effect_template::size);
    const uint32_t pick = draw_u32(rdram, ctx) & 3;
    const float flash_size = 800.0f * draw_unit(rdram, ctx) + read_f32(rdram, od::follow_size);
    uint32_t flags = 0x0004C000;
    if (coin(rdram, ctx)) flags |= 0x40;
    if (coin(rdram, ctx)) flags |= 0x80;
    write_u32(rdram, e + 0x00, 0x00200005);
    write_u16(rdram, e + 0x08, 0x1303);
    write_u16(rdram, e + 0x0A, 300);
    // Takes the last byte of one of four 4-byte entries; a pick of 2 reads offset 11.
    put_bytes(rdram, e + 0x14, {255, 255, 255, 255, 255, 255, 255, 255, 255, read_u8(rdram, od::follow_sprites + 4 * pick + 3)});
    write_u16(rdram, e + 0x1E, 1);
    write_u16(rdram, e + 0x20, 255);
    write_u16(rdram, e + 0x22, 1);
    write_f32(rdram, e + 0x24, 1.0f);
    write_f32(rdram, e + 0x28, flash_size);
    write_f32(rdram, e + 0x2C, flash_size);
    // The flash starts at the origin. follow_trail_record moves it to the trail's position each
    // time a point is recorded.
    for (uint32_t at_ : {0x30u, 0x3Cu, 0x48u}) write_vec3(rdram, e + at_, origin);
    write_u32(rdram, e + 0x58, flags);
    put_bytes(rdram, e + 0x60, {6, 5, 0xFF, 0xFF, 0xFF, 0, 0xFF});
    // May store 0 when no effect was made; recording and destruction both test for that.
    store(rdram, t, ft::flash, U32(fn::effect_from_template(rdram, ctx, ptr(e), 1u, nullptr, 0u, tag, group)));
    ctx->r2 = reg_of(trail);
}

// Reports the followed record's position. If the record is no longer live it returns 0 and leaves
// out untouched.
RECOMP_FUNC void follow_point_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = tail_of(rdram, U32(ctx->r4)), out = U32(ctx->r5);
    const vaddr o = load(rdram, t, ft::followed);
    ctx->r2 = 0;
    if (!character_live(rdram, o, load(rdram, t, ft::followed_id))) return;
    write_vec3(rdram, out, read_vec3(rdram, o + cr::pos));
    ctx->r2 = 1;
}

// Computes a point 250 units along the particle's own negative z axis, using its angles, scale and
// position.
RECOMP_FUNC void follow_point_behind_particle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = tail_of(rdram, U32(ctx->r4)), out = U32(ctx->r5);
    const vaddr p = load(rdram, t, ft::followed);
    StackFrame frame(rdram, ctx, 0x20 + 64);
    const vaddr m = frame.at(0x20);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, p + 0x20), read_f32(rdram, p + 0x24),
                        read_f32(rdram, p + 0x28));
    const float sx = read_f32(rdram, p + 0x18), sy = read_f32(rdram, p + 0x1C);
    // Scales the rotation rows: the x and z axes by sx, the y axis by sy. The offset runs along z,
    // so an sx of 2 puts the point 500 units away.
    for (uint32_t row = 0; row < 3; row++) {
        const float k = row == 1 ? sy : sx;
        for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 16 * row + 4 * col, read_f32(rdram, m + 16 * row + 4 * col) * k);
    }
    // The position goes into the fourth matrix row as raw words, without passing through a float.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, m + 48 + 4 * i, read_u32(rdram, p + 0x38 + 4 * i));
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, 0.0f, -250.0f, into(out), into(out + 4), into(out + 8));
    ctx->r2 = 1;
}

RECOMP_FUNC void follow_trail_record(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    ctx->r2 = 1;
    // While no ticks pass, no point is added, yet the result is still 1. Otherwise a halted game
    // would fill the ring with points in one place.
    if (read_s32(rdram, frame_ticks) <= 0) return;
    // Saved first because follow_point overwrites the same field, and the segment's length needs
    // both positions.
    const Vec3 old = read_vec3(rdram, trail + lo::position);
    if (!follow_point(rdram, ctx, trail, trail + lo::position)) {
        ctx->r2 = 0;
        return;
    }
    const Vec3 now = read_vec3(rdram, trail + lo::position);
    const vaddr flash = load(rdram, tail_of(rdram, trail), ft::flash);
    if (flash != 0) write_vec3(rdram, flash + flash_position, now);
    Ring r = ring_of(rdram, trail, ft::point_size);
    const vaddr p = r.add();
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr d_at = frame.at(0x10);
    write_vec3(rdram, d_at, sub3(now, old));
    write_vec3(rdram, p + fp::position, now);
    // The length belongs to the segment from the previous point to this one and is stored with the
    // newer end. follow_trail_limit depends on that when it walks back.
    store(rdram, p, fp::length, fn::vec3_length(rdram, ctx, ptr(d_at)));
    store(rdram, p, fp::alpha, 255);
    store_ring(rdram, trail, r);
    ctx->r2 = 1;
}

// Shortens the band to the maximum length and spreads the alpha over what is left. Returns 1 in
// every case.
RECOMP_FUNC void follow_trail_limit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    ctx->r2 = 1;
    Ring r = ring_of(rdram, trail, ft::point_size);
    if (r.count < 2) return;
    const float limit = read_f32(rdram, od::follow_length);
    float total = 0.0f;
    // Stops before the oldest point, whose stored length describes a segment that is no longer in
    // the ring.
    for (int n = 0, i = r.newest(); n < r.count && i != r.oldest; n++, i = r.wrap(i - 1)) {
        const vaddr pi = r.at(i);
        const float length = load(rdram, pi, fp::length);
        total += length;
        if (total > limit) {
            // The band is cut where it reaches the limit: the older end of
            // this segment moves onto the cut and everything behind it goes.
            const int j = r.wrap(i - 1);
            const vaddr pj = r.at(j);
            if (length != 0.0f) {
                // f is the share of this segment beyond the limit. With a limit of 100, a sum of
                // 130 and a segment of 40, f is 0.75: the older end moves three quarters of the
                // way to the newer one, and the stored length becomes 10.
                const float f = (total - limit) / length;
                const Vec3 a = read_vec3(rdram, pj), b = read_vec3(rdram, pi);
                write_vec3(rdram, pj, {a.x - (a.x - b.x) * f, a.y - (a.y - b.y) * f, a.z - (a.z - b.z) * f});
                store(rdram, pi, fp::length, length * (1.0f - f));
            }
            r.keep_from(j);
            total = limit;
            break;
        }
    }
    store_ring(rdram, trail, r);
    // When all points coincide the total is 0; a scale of 0 avoids the division and makes the band
    // fully transparent.
    const float scale = total == 0.0f ? 0.0f : 255.0f / total;
    if (r.count < 2) return;
    float remaining = total;
    // Alpha falls from 255 at the newest point to 0 at the oldest in proportion to the length
    // remaining. Segments of 30 and 21 give a scale of 5 and alphas of 255, 105 and 0.
    for (int n = 0, i = r.newest(); n < r.count; n++, i = r.wrap(i - 1)) {
        const vaddr p = r.at(i);
        store(rdram, p, fp::alpha, static_cast<uint8_t>(static_cast<uint32_t>(trunc_w_s(remaining * scale))));
        remaining -= load(rdram, p, fp::length);
    }
}

RECOMP_FUNC void follow_trail_draw(uint8_t* rdram, recomp_context* ctx) { draw_band(rdram, ctx, follow_look); }

// Passes the message on to the routine for the trail's kind. A kind without a routine ignores it.
RECOMP_FUNC void follow_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr routine = follow_routine(rdram, od::message_routines, U32(ctx->r4));
    if (routine != 0) call_address(rdram, ctx, routine, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void follow_object_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != removed || !in_ram(data, 5)) return;
    const vaddr t = tail_of(rdram, trail);
    // Either a matching record address or a matching id is enough to destroy the trail. Unlike the
    // object trail, it goes at once and does not fade.
    if (read_u32(rdram, data) == load(rdram, t, ft::followed) || read_u8(rdram, data + 4) == load(rdram, t, ft::followed_id)) {
        fn::object_destroy(rdram, ctx, into(trail));
    }
}

RECOMP_FUNC void follow_trail_flash_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flash = load(rdram, tail_of(rdram, U32(ctx->r4)), ft::flash);
    if (flash != 0) fn::object_destroy(rdram, ctx, into(flash));
}

// The flash goes first because its address is kept in the trail's tail. The trail's own address is
// held in a local, since the first call may change r4.
RECOMP_FUNC void follow_trail_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    fn::follow_trail_flash_destroy(rdram, ctx, ptr(trail));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(trail));
}

// Same order as follow_trail_destroy, but the trail itself ends through lit_object_destroy_free.
RECOMP_FUNC void follow_trail_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    fn::follow_trail_flash_destroy(rdram, ctx, ptr(trail));
    fn::lit_object_destroy_free(rdram, ctx, ptr(trail));
}

namespace {
// Ties each routine to its guest address and its length in bytes.
const GameFunction functions[] = {
    GAME_FUNC(object_trail_create, 0x151B6320, 256),
    GAME_FUNC(object_trail_age, 0x151B6420, 436),
    GAME_FUNC(object_trail_sample, 0x151B65D4, 852),
    GAME_FUNC(object_trail_draw, 0x151B6928, 1932),
    GAME_FUNC(object_trail_message, 0x151B70B4, 144),
    GAME_FUNC(object_trail_flash, 0x151B7144, 484),
    GAME_FUNC(lit_object_with_effect, 0x151B7328, 848),
    GAME_FUNC(follow_point_object, 0x151B7678, 84),
    GAME_FUNC(follow_point_behind_particle, 0x151B76CC, 296),
    GAME_FUNC(follow_trail_record, 0x151B77F4, 420),
    GAME_FUNC(follow_trail_limit, 0x151B7998, 672),
    GAME_FUNC(follow_trail_draw, 0x151B7C38, 1684),
    GAME_FUNC(follow_trail_message, 0x151B82CC, 76),
    GAME_FUNC(follow_object_message, 0x151B8318, 88),
    GAME_FUNC(follow_trail_flash_destroy, 0x151B8370, 48),
    GAME_FUNC(follow_trail_destroy, 0x151B83A0, 44),
    GAME_FUNC(follow_trail_free, 0x151B83CC, 52),
};
} // namespace

// extern gives the const table external linkage, which it would not have by default.
extern const FunctionTable object_trail_functions = functions;

} // namespace game
