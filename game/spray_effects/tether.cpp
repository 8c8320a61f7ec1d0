/*
 * Strings ribbons on a pair of characters and changes the set when the link between them changes.
 * A watcher object remembers the pair; its update works out state 1 or 2 and, on a change,
 * destroys its children and builds the new ones: three ribbons for state 1, two ribbons and a flat
 * strip for state 2. The children's addresses are kept in the watcher's payload, and the children
 * carry the watcher's address so that they can be unhooked. Characters are remembered by address
 * and id together, and an exchange message rewrites both.
 */
#include "game/spray_effects/tether.h"

#include <cmath>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/spray_effects/ribbons.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {
namespace tw = tether_watcher;
namespace js = joint_strip;
namespace td = tether_data;
namespace rt = ribbon_template;
namespace jt = joint_pair_tail;
namespace rd = ribbon_data;
namespace so = simple_object;
namespace cr = character_record;

constexpr uint32_t removed = 0, exchanged = 45;
constexpr uint8_t b_id = 1, endpoint_joint_pair = 1, shape_spring = 3;
// Offset of the strip's address in the watcher's payload. It has to be one of the four words
// tether_children_destroy walks, or the strip would outlive its watcher.
constexpr uint32_t strip_slot = 0x1C;
constexpr float ribbon_scale = 0.0015f, band_half_width = 5.0f;

vaddr payload(vaddr w) { return w + so::payload; }

// The character in the slot is still the one kept beside the pointer.
bool kept(uint8_t* rdram, vaddr c, uint8_t id) {
    // The range is checked before the record is read. Class word, type and id then tell a live,
    // unchanged character from a record that was cleared or taken by another.
    return in_ram(c, cr::size) && load(rdram, c, cr::class_word) != 0 && load(rdram, c, cr::type) != cr::no_type &&
           load(rdram, c, cr::id) == id;
}

// One end of a ribbon: the character with the id it should still have, the joint it hangs from,
// and the address of an offset from that joint.
struct End {
    vaddr character;
    uint8_t id, joint;
    vaddr offset;  // game data: three floats
};

// All that differs from one ribbon to the next. The slot is the index among the ribbon words of
// the watcher's payload, and spring is the address of two floats in a row.
struct RibbonSpec {
    uint32_t slot;
    End first, second;
    float length;
    int16_t lifetime;
    uint8_t colour;
    vaddr spring;  // gain, factor
};

// Builds a ribbon template with a joint-pair tail behind it, creates the ribbon, records it in its
// slot of the watcher and then fills the new ribbon's tail. The offsets and spring values are read
// from game data here, at build time.
void build_ribbon(uint8_t* rdram, recomp_context* ctx, vaddr w, const RibbonSpec& s) {
    StackFrame frame(rdram, ctx, 0x18 + rt::size + jt::size);
    const vaddr t = frame.at(0x18), tail = t + rt::size;
    // One loop clears both blocks, which works because the tail directly follows the template in
    // the frame.
    for (uint32_t i = 0; i < rt::size + jt::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, rt::lifetime, s.lifetime);
    // The template gets the two characters' own positions as its ends. The joints and offsets go
    // into the tail further down.
    write_vec3(rdram, t + rt::start.offset, read_vec3(rdram, s.first.character + cr::pos.offset));
    write_vec3(rdram, t + rt::end.offset, read_vec3(rdram, s.second.character + cr::pos.offset));
    store(rdram, t, rt::first_hook, static_cast<int8_t>(endpoint_joint_pair));
    store(rdram, t, rt::second_hook, static_cast<int8_t>(endpoint_joint_pair));
    store(rdram, t, rt::colour_hook, s.colour);
    store(rdram, t, rt::half_width, band_half_width);
    store(rdram, t, rt::shape_hook, static_cast<int8_t>(shape_spring));
    store(rdram, t, rt::length, s.length);
    store(rdram, t, rt::spring_gain, read_f32(rdram, s.spring));
    store(rdram, t, rt::spring_factor, read_f32(rdram, s.spring + 4));
    const End* ends[2] = {&s.first, &s.second};
    for (uint32_t i = 0; i < 2; i++) {
        // The first end starts at the beginning of the tail and the second at jt::second. Within
        // an end the address is at 0, the id at 4, the joint at 5 and the offset at 8.
        const uint32_t at_end = i == 0 ? 0 : jt::second.offset;
        write_u32(rdram, tail + at_end, ends[i]->character);
        write_u8(rdram, tail + at_end + 4, ends[i]->id);
        write_u8(rdram, tail + at_end + 5, ends[i]->joint);
        write_vec3(rdram, tail + at_end + 8, read_vec3(rdram, ends[i]->offset));
    }
    // The ribbon carries its watcher and slot number, which together give the payload word that
    // holds its address.
    store(rdram, tail, jt::owner, w);
    store(rdram, tail, jt::owner_slot, static_cast<uint8_t>(s.slot));
    const vaddr r = U32(fn::ribbon_create(rdram, ctx, ptr(t), ribbon_scale, jt::size, 255u, 0u));
    // Stored before the null test, so a failed creation leaves a zero that tether_children_destroy
    // skips.
    write_u32(rdram, payload(w) + tw::ribbons.offset + 4 * s.slot, r);
    if (r == 0) return;
    for (uint32_t i = 0; i < jt::size; i += 4) write_u32(rdram, r + ribbon::tail + i, read_u32(rdram, tail + i));
}

// Unhooks compare first: only a slot still holding this child is cleared.
void clear_if_holding(uint8_t* rdram, vaddr slot, vaddr child) {
    if (in_ram(slot, 4) && read_u32(rdram, slot) == child) write_u32(rdram, slot, 0);
}

} // namespace

RECOMP_FUNC void tether_watcher_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4);
    if (a == 0) return;
    StackFrame frame(rdram, ctx, 0x28);
    // The second character is looked up by id 1 and stored as the lookup gave it.
    // tether_watcher_update does the checking and ends the watcher if the character is unusable.
    const vaddr b = U32(fn::char_lookup(rdram, ctx, 1u));
    const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{tw::update_handler}, 0u,
                                                   uint32_t{tw::kind}, tw::size, 255u, 1u));
    if (w == 0) return;
    const vaddr p = payload(w);
    // Clearing the payload leaves the state at 0, which is neither 1 nor 2. The first update that
    // finds both characters therefore sees a change and builds a set, and until then the child
    // slots read as empty.
    for (uint32_t i = 0; i < tw::size; i += 4) write_u32(rdram, p + i, 0);
    store(rdram, p, tw::a, a);
    // The id is read just when the address lies in memory. Otherwise it stays 0, and the range
    // check in kept refuses the address anyway.
    if (in_ram(a, cr::size)) store(rdram, p, tw::a_id, load(rdram, a, cr::id));
    store(rdram, p, tw::b, b);
    store(rdram, p, tw::b_id, b_id);
}

// Answers 1 when b's record names a as its owner with a link argument of 1, and 2 in all other
// cases, including unusable addresses.
RECOMP_FUNC void tether_state_of(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = payload(U32(ctx->r4));
    const vaddr a = load(rdram, p, tw::a), b = load(rdram, p, tw::b);
    ctx->r2 = 2;
    // An address below the record array is refused first, since the unsigned subtraction on the
    // next line would wrap to a huge slot number.
    if (!in_ram(b, cr::size) || a < character_data::character_records) return;
    const uint32_t slot = (a - character_data::character_records) / cr::size;
    // The owner field counts from one. If a is the third record its slot is 2, and b's owner must
    // read 3.
    if (load(rdram, b, cr::owner) == slot + 1 && load(rdram, b, cr::link_arg) == 1) ctx->r2 = 1;
}

RECOMP_FUNC void tether_watcher_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr p = payload(w);
    // Either character gone or replaced: the simple-object update ends the
    // watcher, and its destroy routine takes the children.
    if (!kept(rdram, load(rdram, p, tw::a), load(rdram, p, tw::a_id)) ||
        !kept(rdram, load(rdram, p, tw::b), load(rdram, p, tw::b_id))) {
        store(rdram, w, so::timer, -1);
        return;
    }
    const auto now = static_cast<uint8_t>(U32(fn::tether_state_of(rdram, ctx, ptr(w))));
    const uint8_t before = load(rdram, p, tw::state);
    // The new state is stored before the comparison returns, so an unchanged state costs nothing
    // more and the children are rebuilt on a change alone.
    store(rdram, p, tw::state, now);
    if (now == before) return;
    // The old children must go before the new ones are built. Building overwrites the slots, and
    // those addresses would then be lost with the children still alive.
    fn::tether_children_destroy(rdram, ctx, ptr(w));
    pick(now == 1, fn::tether_build_state1, fn::tether_build_state2)(rdram, ctx, into(w));
}

// Destroys what the four slots hold without clearing them here. The strip clears its own word
// through joint_strip_unhook, and a ribbon's tail carries the owner and slot number needed to do
// the same.
RECOMP_FUNC void tether_children_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = payload(U32(ctx->r4));
    for (uint32_t slot = 0; slot < 4; slot++) {
        const vaddr child = read_u32(rdram, p + tw::ribbons.offset + 4 * slot);
        if (child != 0) fn::object_destroy(rdram, ctx, into(child));
    }
}

RECOMP_FUNC void tether_children_destroy_call(uint8_t* rdram, recomp_context* ctx) {
    fn::tether_children_destroy(rdram, ctx, ptr(U32(ctx->r4)));
}

RECOMP_FUNC void tether_build_state1(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr p = payload(w);
    const vaddr a = load(rdram, p, tw::a), b = load(rdram, p, tw::b);
    // Two of the three ribbons run from one character to the other, so nothing is built unless
    // both records can be read.
    if (!in_ram(a, cr::size) || !in_ram(b, cr::size)) return;
    const uint8_t ai = load(rdram, p, tw::a_id), bi = load(rdram, p, tw::b_id);
    // Rows give slot, first end, second end, length, lifetime, colour and spring. The first joins
    // joints 5 and 10 of b; the other two run from joint 5 of a to those same joints of b.
    const RibbonSpec set[] = {
        {2, {b, bi, 5, td::carried_offsets[2]}, {b, bi, 10, td::b_loop_end}, 80.0f, 1000, 0, td::carried_spring},
        {1, {a, ai, 5, td::a_offsets[0]}, {b, bi, 5, td::carried_offsets[0]}, 170.0f, 1000, 0, td::carried_spring},
        {0, {a, ai, 5, td::a_offsets[1]}, {b, bi, 10, td::carried_offsets[1]}, 170.0f, 1000, 0, td::carried_spring},
    };
    for (const RibbonSpec& s : set) build_ribbon(rdram, ctx, w, s);
}

// Builds the set that hangs on a alone, so b is not checked here. Both ribbons run from joint 5 to
// joint 2, and a flat strip is added at joint 2.
RECOMP_FUNC void tether_build_state2(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr p = payload(w);
    const vaddr a = load(rdram, p, tw::a);
    if (!in_ram(a, cr::size)) return;
    const uint8_t ai = load(rdram, p, tw::a_id);
    const RibbonSpec set[] = {
        {1, {a, ai, 5, td::a_offsets[0]}, {a, ai, 2, td::loop_offsets[0]}, 180.0f, 100, 1, td::loop_spring},
        {0, {a, ai, 5, td::a_offsets[1]}, {a, ai, 2, td::loop_offsets[1]}, 180.0f, 100, 1, td::loop_spring},
    };
    for (const RibbonSpec& s : set) build_ribbon(rdram, ctx, w, s);

    StackFrame frame(rdram, ctx, 0x28);
    const vaddr strip = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u, 0u,
                                                    uint32_t{js::kind}, js::size, 255u, 1u));
    // Stored before the null test, as with the ribbons: a failed spawn leaves an empty slot, and
    // the two ribbons stay.
    write_u32(rdram, p + strip_slot, strip);
    if (strip == 0) return;
    const vaddr s = strip + so::payload;
    for (uint32_t i = 0; i < js::size; i += 4) write_u32(rdram, s + i, 0);
    store(rdram, s, js::character, a);
    store(rdram, s, js::character_id, ai);
    store(rdram, s, js::joint, static_cast<uint8_t>(2));
    // These are the same two offsets at joint 2 where the ribbons end, so the strip spans the gap
    // between the ribbon ends.
    write_vec3(rdram, s + js::first_offset.offset, read_vec3(rdram, td::loop_offsets[0]));
    write_vec3(rdram, s + js::second_offset.offset, read_vec3(rdram, td::loop_offsets[1]));
    store(rdram, s, js::half_width, band_half_width);
    // joint_strip_unhook needs this address to find and clear the watcher's strip slot.
    store(rdram, s, js::owner, w);
}

RECOMP_FUNC void tether_watcher_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = payload(U32(ctx->r4)), data = U32(ctx->r5);
    // Just the exchange is handled. A character that was removed is noticed by the checks in
    // tether_watcher_update instead.
    if ((U32(ctx->r6) & 0xFF) != exchanged || !in_ram(data, 10)) return;
    const vaddr x = read_u32(rdram, data), y = read_u32(rdram, data + 4);
    const struct {
        vaddr character, id;
    } kept_ones[2] = {{p + tw::a.offset, p + tw::a_id.offset}, {p + tw::b.offset, p + tw::b_id.offset}};
    for (const auto& k : kept_ones) {
        // Read once before the tests, so a slot changed from x to y is not turned back by the
        // second one. When the pair itself is exchanged, a and b swap over.
        const vaddr c = read_u32(rdram, k.character);
        if (c == x) {
            write_u32(rdram, k.character, y);
            // The id travels with the address, byte 9 for y and byte 8 for x. With a stale id the
            // next update would take the character for a different one and end the watcher.
            write_u8(rdram, k.id, read_u8(rdram, data + 9));
        } else if (c == y) {
            write_u32(rdram, k.character, x);
            write_u8(rdram, k.id, read_u8(rdram, data + 8));
        }
    }
}

RECOMP_FUNC void tether_watcher_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    // The children come first because their addresses are in the watcher's payload, and the
    // strip's unhook also reads and writes there.
    fn::tether_children_destroy(rdram, ctx, ptr(w));
    fn::simple_object_destroy_retire(rdram, ctx, into(w));
}

// Keeps the same order as tether_watcher_destroy, children before watcher, but ends by freeing the
// object instead of retiring it.
RECOMP_FUNC void tether_watcher_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    fn::tether_children_destroy(rdram, ctx, ptr(w));
    fn::simple_object_destroy_free(rdram, ctx, ptr(w));
}

// Draws one camera-facing quad between two points fixed to the same joint, and answers the list
// position after it. The early exits answer the list as it was given. If the character has gone or
// been replaced, the strip's timer is set to -1 and nothing is drawn.
RECOMP_FUNC void joint_strip_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), strip = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    const vaddr s = strip + so::payload;
    const vaddr c = load(rdram, s, js::character);
    if (!in_ram(c, cr::size) || load(rdram, c, cr::class_word) == 0 || load(rdram, c, cr::id) != load(rdram, s, js::character_id)) {
        store(rdram, strip, so::timer, -1);
        return;
    }
    const vaddr matrices = load(rdram, c, cr::joints);
    if (matrices == 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr out = frame.at(0x20), sync = frame.at(0x24), p1_at = frame.at(0x30), p2_at = frame.at(0x40);
    // Cleared first, so that a request that writes no address reads back as zero and the draw is
    // left out.
    write_u32(rdram, out, 0);
    // The 64 bytes hold four vertices of 16 bytes. The view number goes into the request along
    // with the strip's own scratch slots.
    fn::frame_scratch_get(rdram, ctx, into(strip + so::scratch_slots), static_cast<uint32_t>(int32_t{view}), 64u, into(out),
                          nullptr);
    const vaddr scratch = read_u32(rdram, out);
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    // Matrices are 64 bytes apart, so joint 2 starts 128 bytes in. Both offsets go through this
    // one matrix, which makes the strip turn with the joint and keeps the offsets fixed relative
    // to each other.
    const vaddr matrix = matrices + 64 * uint32_t{load(rdram, s, js::joint)};
    fn::joint_point_to_world(rdram, ctx, ptr(s + js::first_offset.offset), into(p1_at), ptr(matrix));
    fn::joint_point_to_world(rdram, ctx, ptr(s + js::second_offset.offset), into(p2_at), ptr(matrix));
    const Vec3 p1 = read_vec3(rdram, p1_at), p2 = read_vec3(rdram, p2_at);

    write_u8(rdram, sync, 1);
    vaddr dl = list;
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x00060600u));
    dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(rd::sprite), 0u, 0u, 0u, 0u, rd::sprite_index, 0u, nullptr,
                                into(sync), 3u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 43u, into(sync)));
    const vaddr mode = rd::render_modes + 8 * 5;
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, rd::palette_mode) | 0x00082CA0u,
                                  read_u32(rdram, mode) | read_u32(rdram, mode + 4), into(sync)));

    const vaddr camera = read_u32(rdram, rd::camera_records) + camera_record::size * static_cast<uint32_t>(int32_t{view});
    const Vec3 eye = read_vec3(rdram, camera + rd::camera_eye);
    const Vec3 d = sub3(p2, p1);
    const Vec3 mid{p1.x + 0.5f * d.x, p1.y + 0.5f * d.y, p1.z + 0.5f * d.z};
    // At right angles both to the strip and to the line from the eye to its middle, which turns
    // the strip's flat side to the camera.
    const Vec3 cr3 = cross3(d, sub3(mid, eye));
    const float length_squared = dot3(cr3, cr3);
    Vec3 off{0.0f, 0.0f, 0.0f};
    // Equal offsets, or a strip seen end-on: no width rather than a division by zero.
    if (length_squared != 0.0f) {
        // Scales the vector to exactly half_width. It is added on one side and subtracted on the
        // other, so the strip is twice that wide, 10 with the value set at build time.
        const float k = load(rdram, s, js::half_width) / std::sqrt(length_squared);
        off = {cr3.x * k, cr3.y * k, cr3.z * k};
    }
    // Only position and texture coordinates: the colour bytes stay as the
    // scratch holds them.
    const struct {
        Vec3 at;
        int16_t s, t;
    } corners[4] = {{{p2.x + off.x, p2.y + off.y, p2.z + off.z}, 0, 0},
                    {{p2.x - off.x, p2.y - off.y, p2.z - off.z}, 960, 0},
                    {{p1.x - off.x, p1.y - off.y, p1.z - off.z}, 960, 960},
                    {{p1.x + off.x, p1.y + off.y, p1.z + off.z}, 0, 960}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = scratch + 16 * i;
        write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(corners[i].at.x)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(corners[i].at.y)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(corners[i].at.z)));
        write_u16(rdram, v + 8, static_cast<uint16_t>(corners[i].s));
        write_u16(rdram, v + 10, static_cast<uint16_t>(corners[i].t));
    }
    DisplayListWriter out_dl(rdram, dl);
    out_dl.put(dl::vertex(4, 0, scratch));
    out_dl.put(dl::triangle(0, 1, 2));
    out_dl.put(dl::triangle(0, 2, 3));
    ctx->r2 = reg_of(out_dl.position());
}

RECOMP_FUNC void joint_strip_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr strip = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // The length check depends on the code: a removal reads 5 bytes and an exchange 10. Other
    // codes are dropped here.
    if ((code != removed && code != exchanged) || !in_ram(data, code == removed ? 5 : 10)) return;
    const vaddr s = strip + so::payload;
    StackFrame frame(rdram, ctx, 0x20);
    // The helper gets the addresses of the stored character and id rather than their values, so it
    // can change both in place.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(s + js::character.offset),
                                    into(s + js::character_id.offset), into(strip));
}

// Empties the watcher's strip slot, provided it still holds this strip, so that a later
// tether_children_destroy does not destroy an address that is no longer a strip.
RECOMP_FUNC void joint_strip_unhook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr strip = U32(ctx->r4);
    const vaddr owner = load(rdram, strip + so::payload, js::owner);
    if (owner != 0) clear_if_holding(rdram, payload(owner) + strip_slot, strip);
}

RECOMP_FUNC void joint_strip_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr strip = U32(ctx->r4);
    // Unhooking comes before the retire because the owner's address is read from the strip's own
    // payload.
    fn::joint_strip_unhook(rdram, ctx, ptr(strip));
    fn::simple_object_destroy_retire(rdram, ctx, into(strip));
}

// As joint_strip_destroy, with the object freed at the end. The unhook must again come first,
// while the payload can still be read.
RECOMP_FUNC void joint_strip_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr strip = U32(ctx->r4);
    fn::joint_strip_unhook(rdram, ctx, ptr(strip));
    fn::simple_object_destroy_free(rdram, ctx, ptr(strip));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(tether_watcher_spawn, 0x151B2060, 160),
    GAME_FUNC(tether_watcher_update, 0x151B2100, 268),
    GAME_FUNC(tether_children_destroy_call, 0x151B220C, 32),
    GAME_FUNC(tether_children_destroy, 0x151B222C, 112),
    GAME_FUNC(tether_watcher_destroy, 0x151B229C, 44),
    GAME_FUNC(tether_watcher_free, 0x151B22C8, 44),
    GAME_FUNC(tether_state_of, 0x151B22F4, 84),
    GAME_FUNC(tether_build_state1, 0x151B2348, 840),
    GAME_FUNC(tether_build_state2, 0x151B2690, 704),
    GAME_FUNC(joint_strip_draw, 0x151B2974, 1360),
    GAME_FUNC(joint_strip_message, 0x151B2EC4, 64),
    GAME_FUNC(tether_watcher_message, 0x151B2F04, 156),
    GAME_FUNC(joint_strip_unhook, 0x151B2FD0, 24),
    GAME_FUNC(joint_strip_destroy, 0x151B2FE8, 44),
    GAME_FUNC(joint_strip_free, 0x151B3014, 44),
};
} // namespace

extern const FunctionTable tether_functions = functions;

} // namespace game
