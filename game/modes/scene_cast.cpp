// The scene's cast: the characters and movable scenery its tracks name.
// At the start the paths are anchored in the world, the characters are taken
// over or created and the scenery is held; while the scene runs other game
// code asks who belongs to it and where its characters look; at the end the
// player goes back into play, the created characters are removed and the
// scenery is let go.
#include <cmath>

#include "game/characters/character_record.h"
#include "game/characters/placements.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/modes/scene_player.h"
#include "game/kit.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/hud/hud_meters.h"
#include "game/hud/trig.h"
#include "game/characters/character_services.h"

namespace game {

using namespace scene_data;

namespace {

namespace cr = character_record;
namespace ts = scene_track_state;

// Per slot: the characters the scene created (slot indices) and the
// scenery it holds (DbObject ids).
constexpr vaddr cast_char_counts = 0x800C3510;
constexpr vaddr cast_chars = 0x800C3518;
// Two slots of 25 bytes run from 0x800C3518 to 0x800C354A, exactly where the scenery counts begin,
// so the slot number can only be 0 or 1.
constexpr uint32_t cast_chars_stride = 25;
constexpr vaddr held_dbobj_counts = 0x800C354A;
constexpr vaddr held_dbobjs = 0x800C3550;
constexpr uint32_t held_dbobjs_stride = 30;

constexpr uint16_t character_kind = 2, scenery_kind = 3, anchor_on_subject = 6, anchor_rotated = 7;
constexpr uint8_t facing_channel = 7;
constexpr int8_t keeps_facing_event = 7;  // a track whose first event is of this type is not turned
constexpr uint8_t unset_marker = 0xFF;
constexpr uint8_t player_sub_kind = 4, free_sub_kind = 3;
// Bits 1, 3 and 5.
constexpr uint32_t leader_flags_cleared = 0x2A;
constexpr uint32_t alert_scene_bit = 0x200;
// An anchor is three 16-bit coordinates at offsets 0, 2 and 4, then the facing as a float at this
// offset.
constexpr uint32_t anchor_facing = 8;
constexpr uint32_t event_header_bytes = 32;
constexpr uint32_t camera_eye = 0x2F8;
constexpr int32_t hook_room = 11, hook_scene = 2, hook_track = 5;

// Guest addresses of a count byte and of the item bytes it governs. The struct holds no data
// itself, so copies of it refer to the same list.
struct List {
    vaddr count, items;
};
List cast_list(uint32_t slot) { return {slot_byte(cast_char_counts, slot), cast_chars + cast_chars_stride * slot}; }
List held_list(uint32_t slot) { return {slot_byte(held_dbobj_counts, slot), held_dbobjs + held_dbobjs_stride * slot}; }

// Keeps each value once: adding 7 to a list of 3 and 7 changes nothing, while adding 9 stores it
// at index 2 and raises the count to 3.
void list_add(uint8_t* rdram, List l, uint8_t value) {
    const uint8_t n = read_u8(rdram, l.count);
    for (uint32_t k = 0; k < n; ++k) {
        if (read_u8(rdram, l.items + k) == value) return;
    }
    write_u8(rdram, l.items + n, value);
    write_u8(rdram, l.count, static_cast<uint8_t>(n + 1));
}

template <typename F>
void list_each(uint8_t* rdram, List l, F&& f) {
    // The count is read again on each step, so a callback that changes the list also changes how
    // far this loop goes.
    for (uint32_t k = 0; k < read_u8(rdram, l.count); ++k) f(read_u8(rdram, l.items + k));
}

// A track without path keys doesn't count as part of the cast, even if its kind fits.
bool is_character_track(const Track& t) { return t.path_keys != 0 && t.kind == character_kind; }
bool is_scenery_track(const Track& t) { return t.path_keys != 0 && t.kind == scenery_kind; }

// The first character track of the slot whose subject is this id; -1 none.
int32_t character_track_of(uint8_t* rdram, uint32_t slot, uint8_t id) {
    // When several tracks name the same character the lowest index wins, and later ones aren't
    // looked at.
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        const Track t(rdram, slot, j);
        if (is_character_track(t) && t.subject(rdram) == id) return static_cast<int32_t>(j);
    }
    return -1;
}

bool slot_running(uint8_t* rdram, uint32_t slot) { return read_u8(rdram, slot_byte(scene_running, slot)) == 1; }

vaddr path_keys_of(uint8_t* rdram, uint32_t slot, uint32_t j) { return read_u32(rdram, track_word(path_keys, slot, j)); }

// Every path key of every track of the slot that has path keys.
template <typename F>
void each_path_key(uint8_t* rdram, uint32_t slot, F&& f) {
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        const Track t(rdram, slot, j);
        const vaddr keys = path_keys_of(rdram, slot, j);
        // The callback gets the address of each key and may rewrite it in place. Any value taken
        // from a key that the whole loop needs must therefore be copied beforehand.
        for (uint32_t n = 0; n < t.path_keys; ++n) f(keys + key_bytes * n);
    }
}

void put_coord(uint8_t* rdram, vaddr key, uint32_t axis, float v) {
    // Rounds toward zero and keeps 16 bits: 12.9 becomes 12 and -12.9 becomes -12.
    write_u16(rdram, key + 2 * axis, static_cast<uint16_t>(trunc_w_s(v)));
}
float coord(uint8_t* rdram, vaddr key, uint32_t axis) { return static_cast<float>(read_s16(rdram, key + 2 * axis)); }

void anchor_store(uint8_t* rdram, recomp_context* ctx, vaddr k0, float facing) {
    // The coordinates travel as raw 16-bit patterns. scene_anchor_store keeps just the low half of
    // each word, so negative values survive without sign extension.
    fn::scene_anchor_store(rdram, ctx, read_u16(rdram, k0), read_u16(rdram, k0 + 2), read_u16(rdram, k0 + 4), facing);
}

// Kind 6: the paths move by the offset of the subject from the first key.
void anchor_on_subject_setup(uint8_t* rdram, recomp_context* ctx, uint32_t slot, const Track& t, vaddr k0) {
    // An anchor that is already set is kept. This happens before the subject is looked up, so the
    // first key is recorded even if the lookup then fails and the paths stay where they are.
    if (read_u8(rdram, scene_anchor_set) == 0) anchor_store(rdram, ctx, k0, 0.0f);
    const uint8_t who = load(rdram, t.descriptor, scene_descriptor::second);
    float ref[3];
    // On this kind of track the subject field isn't an id but a selector: 0 takes a character, 1 a
    // DbObject, and the descriptor's second field holds the id.
    switch (t.subject(rdram)) {
    case 0: {
        const vaddr c = fn::char_lookup(rdram, ctx, who);
        if (c == 0) return;
        for (uint32_t k = 0; k < 3; ++k) ref[k] = load(rdram, c, cr::pos[k]);
        break;
    }
    case 1: {
        const vaddr o = fn::dbobj_find(rdram, ctx, who);
        if (o == 0) return;
        for (uint32_t k = 0; k < 3; ++k) ref[k] = static_cast<float>(read_s16(rdram, o + dbobj::pos + 2 * k));
        break;
    }
    default: return;
    }
    float d[3];
    // The offset is worked out once, before the loop, because k0 is itself one of the keys being
    // moved. With k0 at x 100 and the subject at 340 it is 240, so a key at 150 goes to 390.
    for (uint32_t k = 0; k < 3; ++k) d[k] = ref[k] - coord(rdram, k0, k);
    // Covers the keys of all tracks in the slot, not just the anchor track, so the paths keep
    // their positions relative to each other.
    each_path_key(rdram, slot, [&](vaddr key) {
        for (uint32_t k = 0; k < 3; ++k) put_coord(rdram, key, k, coord(rdram, key, k) + d[k]);
    });
}

// Kind 7: the paths turn about the first key onto the anchor, and the
// facing keys turn with them.
void anchor_rotated_setup(uint8_t* rdram, recomp_context* ctx, uint32_t slot, uint32_t j, vaddr k0) {
    // The track's own starting direction, taken from its first facing key. It stays 0 when the
    // track has none.
    float h = 0.0f;
    const vaddr channels = read_u32(rdram, track_word(channel_keys, slot, j));
    const uint32_t channel_count = track_count_of(rdram, channel_key_counts, slot, j);
    for (uint32_t n = 0; n < channel_count; ++n) {
        // In a channel key the float value is at offset 0 and the channel number is the byte at
        // offset 5.
        if (read_u8(rdram, channels + key_bytes * n + 5) == facing_channel) {
            h = read_f32(rdram, channels + key_bytes * n);
            break;
        }
    }
    // If no anchor was set, the track's own first key becomes the anchor. The rotation is then
    // zero and the anchor equals the origin, so the paths stay where they are.
    if (read_u8(rdram, scene_anchor_set) == 0) anchor_store(rdram, ctx, k0, h);
    // The turn needed to bring the track's starting direction onto the anchor's: an anchor facing
    // 90 with a first key of 30 gives 60 degrees.
    const float rotation = read_f32(rdram, scene_anchor + anchor_facing) - h;
    write_f32(rdram, scene_rotation, rotation);
    const float theta = rotation * read_f32(rdram, degrees_to_radians);
    const float cs = fn::cosf(rdram, ctx, theta);
    const float sn = fn::sinf(rdram, ctx, theta);
    float anchor[3], origin[3];
    for (uint32_t k = 0; k < 3; ++k) {
        anchor[k] = static_cast<float>(read_s16(rdram, scene_anchor + 2 * k));
        // The origin is copied before any key is written, since k0 is among the keys the loop
        // below rewrites.
        origin[k] = coord(rdram, k0, k);
    }
    each_path_key(rdram, slot, [&](vaddr key) {
        const float dx = coord(rdram, key, 0) - origin[0], dz = coord(rdram, key, 2) - origin[2];
        // Both differences are taken from the old x and z before either is stored. With a rotation
        // of 90 degrees, a key 10 units along x from the origin lands at the anchor's x and 10
        // units below its z.
        put_coord(rdram, key, 0, anchor[0] + (dx * cs + dz * sn));
        put_coord(rdram, key, 2, anchor[2] + (-dx * sn + dz * cs));
        // Height is only shifted, not turned, because the rotation is about the vertical axis.
        put_coord(rdram, key, 1, coord(rdram, key, 1) + (anchor[1] - origin[1]));
    });
    for (uint32_t t = 0; t < tracks_of(rdram, slot); ++t) {
        const vaddr list = read_u32(rdram, track_word(event_lists, slot, t));
        // The event count is tested first, so the list is read only when the track has events. The
        // first event lies right behind the 32-byte header.
        if (track_count_of(rdram, event_unit_counts, slot, t) != 0 && read_s8(rdram, list + event_header_bytes) == keeps_facing_event) continue;
        const vaddr keys = read_u32(rdram, track_word(channel_keys, slot, t));
        for (uint32_t n = 0; n < track_count_of(rdram, channel_key_counts, slot, t); ++n) {
            const vaddr key = keys + key_bytes * n;
            // The sum isn't wrapped here: 350 plus 60 is stored as 410. place_on_track brings the
            // facing back into one turn when it uses it.
            if (read_u8(rdram, key + 5) == facing_channel) write_f32(rdram, key, read_f32(rdram, key) + rotation);
        }
    }
}

// Puts the player back on its feet, in or out of water.
void settle_in_world(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr ps) {
    const float y = load(rdram, p, cr::pos[1]), w = load(rdram, p, cr::water_y), floor = load(rdram, p, cr::floor_y);
    // Counts as dry when the water height is the no-water mark, compared by its bits, or when the
    // player isn't strictly below the surface.
    if (read_u32(rdram, p + cr::water_y.offset) == read_u32(rdram, cast_no_water) || !(y < w)) {
        store(rdram, p, cr::water, 0);
        store(rdram, p, cr::carried, 0);
        store(rdram, p, cr::speed_y, -4.0f);
        // On land the player is put exactly on the floor, whatever height the scene left it at. In
        // water the position is left alone.
        store(rdram, p, cr::pos[1], floor);
        store(rdram, p, cr::fall_start_y, floor);
        store(rdram, p, cr::gravity, 5.0f);
        return;
    }
    // In water, vertical speed and gravity are cleared so that nothing carried over from the scene
    // pulls the player up or down.
    store(rdram, p, cr::water, 1);
    store(rdram, p, cr::speed_y, 0.0f);
    store(rdram, p, cr::gravity, 0.0f);
    // Despite its name, this is true when the eye point is higher than 50 units below the surface.
    // With the surface at 200, an eye at 160 passes and one at 140 doesn't.
    const bool deep = w - 50.0f < static_cast<float>(load(rdram, p, cr::eye_point[1]));
    if (deep || (ps != 0 && (read_u8(rdram, ps + 0x20) & 1) != 0)) {
        store(rdram, p, cr::carried, 0);
        fn::hud_reset(rdram, ctx);
    }
}

} // namespace

// Returns 0 when the character isn't in the scene, 1 when a track names it, and 2 when a track
// names its owner instead.
RECOMP_FUNC void scene_has_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    ctx->r2 = 0;
    // Without path key counts for slot 0 the answer is 0, even for a character that would be
    // looked up in slot 1.
    if (c == 0 || load(rdram, c, cr::class_word) == 0 || read_u32(rdram, slot_word(path_key_counts, 0)) == 0) return;
    // Matches scene_track_char_claim, which marks the free characters it takes for slot 1 with
    // this same sub kind.
    const uint32_t slot = load(rdram, c, cr::sub_kind) == player_sub_kind ? 1 : 0;
    const uint8_t owner = load(rdram, c, cr::owner);
    // The owner field holds slot + 1, so that 0 can mean no owner: a value of 3 refers to
    // character slot 2.
    const uint8_t id = owner != 0 ? load(rdram, character_of_slot(owner - 1u), cr::id) : load(rdram, c, cr::id);
    if (character_track_of(rdram, slot, id) >= 0) ctx->r2 = owner != 0 ? 2 : 1;
}

RECOMP_FUNC void scene_holds_scenery(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4), slot = U32(ctx->r5);
    // The argument is an index into the object array, while tracks name objects by id, so it's
    // translated first.
    const uint8_t id = read_u8(rdram, read_u32(rdram, dbobjs) + dbobj::size * n + dbobj::id);
    ctx->r2 = 0;
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        const Track t(rdram, slot, j);
        if (t.path_keys != 0 && t.subject(rdram) == id) {
            ctx->r2 = 1;
            return;
        }
    }
}

// Delivers the look direction in one of two ways. A result of 1 means three track values were
// written through a, b and c; 0 means either that a point was written to target or, when the slot
// isn't running or has no track for the character, that nothing was written.
RECOMP_FUNC void scene_char_look_target(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), c = U32(ctx->r6), target = U32(ctx->r7);
    // The character slot and the scene slot are the fifth and sixth arguments, so they don't come
    // from the four argument registers.
    const uint32_t n = arg_word(rdram, ctx, 4), slot = arg_word(rdram, ctx, 5);
    ctx->r2 = 0;
    if (!slot_running(rdram, slot)) return;
    const int32_t j = character_track_of(rdram, slot, load(rdram, character_of_slot(n), cr::id));
    if (j < 0) return;
    const vaddr markers = read_u32(rdram, track_word(path_markers, slot, static_cast<uint32_t>(j)));
    const vaddr list = read_u32(rdram, track_word(event_lists, slot, static_cast<uint32_t>(j)));
    auto set_target = [&](float x, float y, float z) {
        write_f32(rdram, target, x);
        write_f32(rdram, target + 4, y);
        write_f32(rdram, target + 8, z);
    };
    // The marker at offset 2 is tested first and overrides the one at offset 1. Each holds the
    // index of an entry in the track's event list, or 0xFF for none.
    if (const uint8_t m2 = read_u8(rdram, markers + 2); m2 != unset_marker) {
        const vaddr r = list + key_bytes * m2;
        // The entry's byte 5 is the index of the track to look at, and the 16-bit value at offset
        // 6 is added to that track's height.
        const vaddr other = read_u32(rdram, slot_word(track_states, slot)) + ts::size * static_cast<uint32_t>(read_s8(rdram, r + 5));
        set_target(read_f32(rdram, other), read_f32(rdram, other + 4) + static_cast<float>(read_s16(rdram, r + 6)), read_f32(rdram, other + 8));
        return;
    }
    const uint8_t m1 = read_u8(rdram, markers + 1);
    if (m1 == unset_marker) {
        // With neither marker set, all three coordinates get the no-target value, so the caller
        // finds a definite mark instead of old numbers.
        const float v = read_f32(rdram, cast_no_target);
        set_target(v, v, v);
        return;
    }
    const vaddr r = list + key_bytes * m1;
    // A zero in byte 5 selects the track's own look values. Note the order: a receives the second,
    // b the first and c the third.
    if (read_s8(rdram, r + 5) == 0) {
        const Track t(rdram, slot, static_cast<uint32_t>(j));
        write_f32(rdram, a, t.value(rdram, ts::look[1]));
        write_f32(rdram, b, t.value(rdram, ts::look[0]));
        write_f32(rdram, c, t.value(rdram, ts::look[2]));
        ctx->r2 = 1;
        return;
    }
    // A non-zero byte 5 makes the character look at the camera's eye point, raised by the entry's
    // height value.
    const vaddr eye = read_u32(rdram, camera_records) + camera_eye;
    set_target(read_f32(rdram, eye), read_f32(rdram, eye + 4) + static_cast<float>(read_s16(rdram, r + 6)), read_f32(rdram, eye + 8));
}

RECOMP_FUNC void scene_char_look_angles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr yaw = U32(ctx->r4), pitch = U32(ctx->r5);
    const uint32_t n = U32(ctx->r6), slot = U32(ctx->r7);
    ctx->r2 = 0;
    if (!slot_running(rdram, slot)) return;
    const int32_t j = character_track_of(rdram, slot, load(rdram, character_of_slot(n), cr::id));
    if (j < 0) return;
    const Track t(rdram, slot, static_cast<uint32_t>(j));
    const uint32_t unset_bits = read_u32(rdram, look_unset);
    // Each output is two floats, and both receive the same number. An unset value is delivered as
    // 0, so the caller never gets the mark itself.
    auto pair = [&](vaddr out, uint32_t offset) {
        const float v = read_u32(rdram, t.state + offset) == unset_bits ? 0.0f : t.value(rdram, offset);
        write_f32(rdram, out, v);
        write_f32(rdram, out + 4, v);
    };
    // On a character track these two camera fields carry the look angles: camera_b the pitch and
    // camera_c the yaw.
    pair(pitch, ts::camera_b.offset);
    pair(yaw, ts::camera_c.offset);
    ctx->r2 = 1;
}

namespace {
void store_anchor(uint8_t* rdram, recomp_context* ctx, vaddr at) {
    for (uint32_t k = 0; k < 3; ++k) write_u16(rdram, at + 2 * k, static_cast<uint16_t>(arg_word(rdram, ctx, k)));
    // The facing is copied as a raw word, so the float's bits arrive unchanged.
    write_u32(rdram, at + anchor_facing, arg_word(rdram, ctx, 3));
}
} // namespace

RECOMP_FUNC void scene_anchor_store(uint8_t* rdram, recomp_context* ctx) {
    store_anchor(rdram, ctx, scene_anchor);
    // The flag makes the anchor setups keep this anchor instead of storing the track's first key
    // over it.
    write_u8(rdram, scene_anchor_set, 1);
}

// Writes the same layout to a separate place and doesn't raise the anchor flag, so the anchor in
// use is unaffected.
RECOMP_FUNC void scene_next_anchor_store(uint8_t* rdram, recomp_context* ctx) { store_anchor(rdram, ctx, scene_next_anchor); }

// Only the count is reset. The old item bytes stay in memory but are out of reach, since the list
// is read up to its count.
RECOMP_FUNC void scene_char_list_clear(uint8_t* rdram, recomp_context* ctx) { write_u8(rdram, cast_list(U32(ctx->r4)).count, 0); }

RECOMP_FUNC void scene_dbobj_list_clear(uint8_t* rdram, recomp_context* ctx) { write_u8(rdram, held_list(U32(ctx->r4)).count, 0); }

RECOMP_FUNC void scene_char_list_add(uint8_t* rdram, recomp_context* ctx) {
    // The value comes in r4 and the slot in r5, and only the low byte of the value is stored.
    list_add(rdram, cast_list(U32(ctx->r5)), static_cast<uint8_t>(ctx->r4));
}

RECOMP_FUNC void scene_dbobj_list_add(uint8_t* rdram, recomp_context* ctx) {
    list_add(rdram, held_list(U32(ctx->r5)), static_cast<uint8_t>(ctx->r4));
}

RECOMP_FUNC void scene_char_face_reset(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t j = U32(ctx->r4), slot = U32(ctx->r5);
    const Track t(rdram, slot, j);
    if (!is_character_track(t)) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr c = fn::char_lookup(rdram, ctx, t.subject(rdram));
    if (c == 0) return;
    for (auto f : {cr::eye_a, cr::eye_b, cr::eyelid_a, cr::eyelid_b}) store(rdram, c, f, 0);
    // These fields are cleared through their offsets, as 16-bit writes.
    for (uint32_t offset : {cr::look_time.offset, cr::tex_scroll_s[0].offset, cr::tex_scroll_s[1].offset, cr::tex_scroll_t[0].offset,
                            cr::tex_scroll_t[1].offset}) {
        write_u16(rdram, c + offset, 0);
    }
    fn::char_set_expression(rdram, ctx, into(c), 0u, 3u, 0xFFFFu, 10u);
    // Comes after the expression call, so the mode ends at 0 whatever that call leaves there.
    store(rdram, c, cr::expression_mode, 0);
}

// Makes sure the character named by a track exists. One already in the room is taken over;
// otherwise it's created from its placement and entered in the slot's cast list.
RECOMP_FUNC void scene_track_char_claim(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t j = U32(ctx->r4), slot = U32(ctx->r5);
    const Track t(rdram, slot, j);
    if (!is_character_track(t)) return;
    StackFrame frame(rdram, ctx, 48);
    const uint8_t id = t.subject(rdram);
    const int32_t p = S32(fn::room_placement_index(rdram, ctx, id));
    if (p == -1) return;
    // A character found here isn't added to the cast list, so scene_chars_remove_all won't remove
    // it when the scene ends.
    if (const vaddr c = fn::char_by_placement_index(rdram, ctx, U32(p)); c != 0) {
        // Only sub kind 3 is changed: to 0 for slot 0 and to 4 for slot 1, which is how
        // scene_has_character later tells which slot to search.
        if (load(rdram, c, cr::sub_kind) == free_sub_kind) store(rdram, c, cr::sub_kind, slot == 0 ? 0 : player_sub_kind);
        if (id == 1) store(rdram, c, cr::state_flags, load(rdram, c, cr::state_flags) & ~leader_flags_cleared);
        return;
    }
    // The index is about to be used on the placement array, so it must lie within the room's
    // count.
    if (p < 0 || p >= read_u8(rdram, placement_data::placement_count)) return;
    const vaddr placement = read_u32(rdram, placement_data::room_placements) + room_placement::size * U32(p);
    fn::char_init_from_placement(rdram, ctx, ptr(placement), U32(p), 0u, slot, 0u);
    // Creation is checked by looking the character up again. If it isn't there, nothing is
    // recorded for removal.
    const vaddr c = fn::char_by_placement_index(rdram, ctx, U32(p));
    if (c == 0) return;
    fn::char_set_animation(rdram, ctx, into(c), 0u, 0.0f, 0.0f, 0.0f, 0.0f, 1u);
    fn::scene_char_list_add(rdram, ctx, slot_of_character(c), slot);
}

RECOMP_FUNC void scene_chars_claim_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!slot_running(rdram, slot)) return;
    StackFrame frame(rdram, ctx, 24);
    write_u8(rdram, scene_cast_lock, 0);
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        // The claim must come before the face reset: it may create the character that the reset
        // then looks up.
        fn::scene_track_char_claim(rdram, ctx, j, slot);
        fn::scene_char_face_reset(rdram, ctx, j, slot);
    }
    write_u8(rdram, scene_cast_lock, 1);
}

RECOMP_FUNC void scene_chars_place_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        const Track t(rdram, slot, j);
        if (!t.enabled() || t.kind != character_kind) continue;
        const vaddr c = fn::char_lookup(rdram, ctx, t.subject(rdram));
        // The track index is passed on, so the character is placed by this track alone. Whether
        // the slot is running is checked inside scene_char_place.
        if (c != 0) fn::scene_char_place(rdram, ctx, into(c), slot, j);
    }
}

RECOMP_FUNC void scene_chars_remove_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    list_each(rdram, cast_list(slot), [&](uint8_t n) {
        const vaddr c = character_of_slot(n);
        // A class of 0 marks an empty slot, so a created character that has already gone isn't
        // removed a second time.
        if (load(rdram, c, cr::class_word) != 0) fn::char_remove(rdram, ctx, into(c), 0u);
    });
}

RECOMP_FUNC void scene_track_dbobj_hold(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t j = U32(ctx->r4), slot = U32(ctx->r5);
    const Track t(rdram, slot, j);
    if (!is_scenery_track(t)) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr o = fn::dbobj_find(rdram, ctx, t.subject(rdram));
    // Only objects whose flag is 1 are held and listed. One that was already 0 is left out, so
    // releasing the scene doesn't switch its flag to 1. This also skips a second track naming the
    // same object.
    if (o == 0 || read_u8(rdram, o + dbobj::no_collision) != 1) return;
    fn::scene_dbobj_list_add(rdram, ctx, read_u8(rdram, o + dbobj::id), slot);
    write_u8(rdram, o + dbobj::no_collision, 0);
}

RECOMP_FUNC void scene_dbobjs_hold_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) fn::scene_track_dbobj_hold(rdram, ctx, j, slot);
}

RECOMP_FUNC void scene_dbobjs_release_all(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    list_each(rdram, held_list(slot), [&](uint8_t id) {
        // Gives the flag back the value it had when the object was held. An id that no longer
        // finds an object is passed over.
        if (const vaddr o = fn::dbobj_find(rdram, ctx, id); o != 0) write_u8(rdram, o + dbobj::no_collision, 1);
    });
}

// Looks for the first track of kind 6 or 7 with path keys and lets it place the whole slot.
RECOMP_FUNC void scene_origin_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 40);
    for (uint32_t j = 0; j < tracks_of(rdram, slot); ++j) {
        const Track t(rdram, slot, j);
        if (t.path_keys == 0 || (t.kind != anchor_on_subject && t.kind != anchor_rotated)) continue;
        const vaddr k0 = path_keys_of(rdram, slot, j);
        if (t.kind == anchor_on_subject) anchor_on_subject_setup(rdram, ctx, slot, t, k0);
        else anchor_rotated_setup(rdram, ctx, slot, j, k0);
        // Stops after one anchor track. Its setup has already moved the keys of all tracks, and a
        // second one would move them again.
        return;
    }
}

RECOMP_FUNC void scene_player_settle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr leader = character_of_slot(0);
    // This bit is cleared on slot 0's character in every case, even when the rest is skipped
    // because command104_seen is set.
    store(rdram, leader, cr::alert_flags, load(rdram, leader, cr::alert_flags) & ~alert_scene_bit);
    if (read_u8(rdram, command104_seen) != 0) return;
    StackFrame frame(rdram, ctx, 24);
    // The player is looked up by id 1, which needn't be the character in slot 0 used above.
    const vaddr p = fn::char_lookup(rdram, ctx, 1);
    if (p == 0) return;
    write_u8(rdram, current_slot, static_cast<uint8_t>(slot_of_character(p)));
    const vaddr ps = load(rdram, p, cr::player_state);
    store(rdram, p, cr::speed, 0.0f);
    if (ps != 0) write_f32(rdram, ps, 0.0f);
    store(rdram, p, cr::aim_pitch, 0.0f);
    store(rdram, p, cr::draw_offset, 0);
    store(rdram, p, cr::attack_no, 0);
    settle_in_world(rdram, ctx, p, ps);
    for (auto f : {cr::motion_state, cr::landing_stance, cr::landing_marker, cr::jump_lock, cr::action_hold}) store(rdram, p, f, 0);
    // Has to follow settle_in_world, which may change the height. After landing on the floor this
    // gives 0.
    store(rdram, p, cr::floor_dist, load(rdram, p, cr::pos[1]) - load(rdram, p, cr::floor_y));
    // The current character is set ahead of the next call, just as current_slot was set earlier.
    write_u32(rdram, character_data::current_character, p);
    fn::func_1507F640(rdram, ctx);
    if (ps != 0) write_u8(rdram, ps + 0x23, 0);
    store(rdram, p, cr::look_texture_mode, 0);
    store(rdram, p, cr::look_time, 0);
    store(rdram, p, cr::spawn_kind, 0);
    for (uint32_t k = 0; k < 4; ++k) store(rdram, p, cr::look_offsets[k], 0);
}

RECOMP_FUNC void scene_hook_bind_track5(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4), scene = S32(ctx->r5);
    const uint32_t slot = U32(ctx->r6), arg = U32(ctx->r7);
    // Applies to one scene of one room only; any other pair leaves the descriptors as they are.
    if (room != hook_room || scene != hook_scene) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr c = fn::char_by_placement_index(rdram, ctx, arg);
    if (c == 0) return;
    const Track t(rdram, slot, hook_track);
    // Writes the character's id into the descriptor of track 5, so later lookups by that track's
    // subject find the character created from the given placement.
    store(rdram, t.descriptor, scene_descriptor::subject, load(rdram, c, cr::id));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scene_char_look_target, 0x15021DB8, 0),
    GAME_FUNC(scene_char_look_angles, 0x15022024, 0),
    GAME_FUNC(scene_anchor_store, 0x15022190, 0),
    GAME_FUNC(scene_next_anchor_store, 0x150221E8, 0),
    GAME_FUNC(scene_char_list_clear, 0x15022234, 0),
    GAME_FUNC(scene_dbobj_list_clear, 0x15022248, 0),
    GAME_FUNC(scene_char_list_add, 0x1502225C, 0),
    GAME_FUNC(scene_char_face_reset, 0x150222E0, 0),
    GAME_FUNC(scene_track_char_claim, 0x15022398, 0),
    GAME_FUNC(scene_chars_place_all, 0x15022528, 0),
    GAME_FUNC(scene_dbobj_list_add, 0x15022640, 0),
    GAME_FUNC(scene_track_dbobj_hold, 0x150226BC, 0),
    GAME_FUNC(scene_dbobjs_hold_all, 0x15022754, 0),
    GAME_FUNC(scene_dbobjs_release_all, 0x150227BC, 0),
    GAME_FUNC(scene_chars_claim_all, 0x15022848, 0),
    GAME_FUNC(scene_chars_remove_all, 0x150228E4, 0),
    GAME_FUNC(scene_has_character, 0x150229E4, 0),
    GAME_FUNC(scene_holds_scenery, 0x15022B08, 0),
    GAME_FUNC(scene_origin_setup, 0x15022BA4, 0),
    GAME_FUNC(scene_player_settle, 0x150235DC, 0),
    GAME_FUNC(scene_hook_bind_track5, 0x15023870, 0),
};
} // namespace

extern const FunctionTable scene_cast_functions = functions;

} // namespace game
