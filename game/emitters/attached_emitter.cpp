/*
 * Ties particle emitters to characters. func_1518D1C0 turns a kind number into an owner block, and
 * attached_emitter_create copies that block into a new object. From then on
 * attached_emitter_update does the work: it checks the owner, runs the timer, chooses a setting,
 * moves the children held in the slots, lets expired ones fly free and fills empty slots. The
 * slots, the attached count and the accumulator belong together, and attached_emitter_clear resets
 * them as one. Both destroy routines clear the children and unhook the emitter from its owner
 * before the object itself goes.
 */
#include "game/emitters/attached_emitter.h"

#include <algorithm>

#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/joints.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ae = attached_emitter_object;
namespace ed = emitter_data;
namespace slot = emitter_child_slot;
namespace tail = emitter_child_tail;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;
// Multiplies the distance a child moved since the last update to give its speed when it is let go.
constexpr vaddr frame_time_inverse = 0x800BE9A8;

RefusalLog bad_setting_log("attached emitter: its setting data lies outside RAM; the emitter rests this update");
RefusalLog slot_count_log("attached emitter: a setting asks for more than 100 child slots; 100 are used");
RefusalLog bad_look_log("attached emitter: a child template names no look of the table; the child keeps its template");
RefusalLog bad_points_log("attached emitter: a slot's joint point lies outside RAM; the child stays where it was");
RefusalLog bad_expiry_log("attached emitter: an expiry index names no routine of the table; the emitter ends");

// One kind's row: timer, timed rule, expiry routine, setting set.
enum class Timed : uint8_t { no, yes, while_alive, unless_999 };
// An expiry of -1 ends the emitter when its time runs out; other values index
// emitter_expiry_routines. The set indexes emitter_set_configs.
struct KindRow {
    int16_t timer;  // -1: the duration argument
    Timed timed;
    int8_t expiry;
    uint8_t set;
};
constexpr int16_t duration = -1;
// Kinds count from 1, so kind 3 is the third row: 200 ticks, timed, no expiry routine, set 8.
// Kinds 10 and 12 have equal rows.
constexpr KindRow kind_rows[18] = {
    {500, Timed::yes, 0, 1},           {3000, Timed::yes, 1, 7},         {200, Timed::yes, -1, 8},
    {200, Timed::yes, -1, 9},          {3000, Timed::no, -1, 2},         {3000, Timed::no, -1, 3},
    {3000, Timed::no, -1, 4},          {3000, Timed::no, -1, 5},         {3000, Timed::no, -1, 6},
    {75, Timed::while_alive, 1, 7},    {75, Timed::while_alive, 0, 1},   {75, Timed::while_alive, 1, 7},
    {duration, Timed::unless_999, -1, 10}, {duration, Timed::yes, -1, 11}, {duration, Timed::unless_999, -1, 12},
    {duration, Timed::unless_999, -1, 13}, {300, Timed::yes, -1, 14},      {duration, Timed::yes, -1, 15},
};

vaddr slot_at(vaddr emitter, uint32_t i) { return emitter + ae::slots + ae::slot_size * i; }

void destroy(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::object_destroy(rdram, ctx, into(object));
}

// Builds the owner block of a kind on the stack and hands it on.
vaddr attach(uint8_t* rdram, recomp_context* ctx, vaddr owner, int32_t kind, int16_t length, uint32_t tag) {
    // Kinds outside 1..18 give 0, the same result as a failed creation.
    if (kind < 1 || kind > 18) return 0;
    const KindRow& row = kind_rows[kind - 1];
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr block = frame.at(0x18);
    // Only rows marked duration use the length argument. Kind 13 with length 999 stores a timer of
    // 999 but leaves it untimed, so the timer never counts down; with length 300 it runs for 300
    // ticks.
    const int16_t timer = row.timer == duration ? length : row.timer;
    uint8_t timed = 0;
    switch (row.timed) {
    case Timed::no: timed = 0; break;
    case Timed::yes: timed = 1; break;
    case Timed::while_alive: timed = load(rdram, owner, cr::life) != 0 ? 1 : 0; break;
    case Timed::unless_999: timed = length == 999 ? 0 : 1; break;
    }
    // Bytes +0x5 and +0xB are not the kind's business: zero.
    for (uint32_t i = 0; i < ae::owner_block_size; i++) write_u8(rdram, block + i, 0);
    // The offsets written here must match the emitter's own fields from ae::owner on, because
    // attached_emitter_create copies the block there byte for byte. The expiry of -1 is stored as
    // 255 and read back as a signed byte.
    write_u32(rdram, block, owner);
    write_u8(rdram, block + 4, load(rdram, owner, cr::id));
    write_u16(rdram, block + 6, static_cast<uint16_t>(timer));
    write_u8(rdram, block + 8, timed);
    write_u8(rdram, block + 9, static_cast<uint8_t>(row.expiry));
    write_u8(rdram, block + 10, row.set);
    return U32(fn::attached_emitter_create(rdram, ctx, ptr(block), tag));
}

// The setting an update uses: the set record's row for the owner's model
// selector, the default or the state list matching its animation.
struct Choice {
    uint8_t mode;
    vaddr setting;
};
// Fills out and returns true only if the setting and its template both lie in RAM. A false result
// may leave out partly written, so it must not be used then.
bool choose(uint8_t* rdram, vaddr emitter, vaddr owner, Choice& out) {
    const uint32_t set = load(rdram, emitter, ae::setting_set);
    const vaddr record = set < 16 ? read_u32(rdram, ed::emitter_set_configs + 4 * set) : 0;
    if (!in_ram(record, 12)) return false;
    const vaddr rows = read_u32(rdram, record);
    const int32_t n = read_s16(rdram, record + 4);
    const vaddr lists = read_u32(rdram, record + 8);
    if (n < 0) return false;
    // Each model's row holds n state settings, then the default, then the world setting. With n =
    // 3 and selector 2 the row starts 2 * 4 * 5 = 40 bytes in, with the default at +12 and the
    // world setting at +16.
    const vaddr row = rows + static_cast<uint32_t>(load(rdram, owner, cr::model_pair)) * 4u * static_cast<uint32_t>(n + 2);
    if (!in_ram(row, 4u * static_cast<uint32_t>(n + 2))) return false;
    // Skeleton mode needs joints and at least one of the four low idle bits clear; otherwise the
    // emitter follows the owner's position.
    const bool all_hidden = (load(rdram, owner, cr::idle_bits) & 0xF) == 0xF;
    if (load(rdram, owner, cr::joints) != 0 && !all_hidden) {
        out.mode = ae::mode_skeleton;
        out.setting = read_u32(rdram, row + 4u * static_cast<uint32_t>(n));
        const uint32_t anim = load(rdram, owner, cr::anim_id);
        // The lists hold bytes, so an animation above 255 cannot match and keeps the default. The
        // first list containing the animation wins, so list order matters when one appears twice.
        for (int32_t i = 0; i < n && anim <= 255; i++) {
            const vaddr list = lists + 8u * static_cast<uint32_t>(i);
            if (!in_ram(list, 8)) return false;
            const int32_t count = read_s16(rdram, list);
            const vaddr bytes = read_u32(rdram, list + 4);
            bool hit = false;
            for (int32_t b = 0; b < count && !hit; b++) hit = read_u8(rdram, bytes + static_cast<uint32_t>(b)) == anim;
            if (hit) {
                out.setting = read_u32(rdram, row + 4u * static_cast<uint32_t>(i));
                break;
            }
        }
    } else {
        out.mode = ae::mode_world;
        out.setting = read_u32(rdram, row + 4u * static_cast<uint32_t>(n + 1));
    }
    // The lengths cover the last fields read later: the setting's joint byte at 0x34 and the
    // template's look byte at 0x3F. The update relies on this and does not check them again.
    return in_ram(out.setting, 0x38) && in_ram(read_u32(rdram, out.setting), 0x40);
}

// EmitterSetting fields.
namespace es {
// The rate is added once per update, not per tick. The limit caps the attached children, while
// slots says how many slots are walked.
inline constexpr uint32_t templ = 0x00, slots = 0x04, points = 0x08, rate = 0x0C, limit = 0x10;
inline constexpr uint32_t life = 0x14, life_range = 0x16, shape = 0x18, placement = 0x19;
inline constexpr uint32_t radius = 0x1C, height = 0x20, lift = 0x24, joint_point = 0x28, joint = 0x34;
} // namespace es

vaddr joint_matrix(uint8_t* rdram, vaddr owner, uint32_t joint) {
    return load(rdram, owner, cr::joints) + 64 * joint;
}

// The slot number picks the point, so slot 5 uses the record 80 bytes in for as long as the
// setting stays the same. A bad point address leaves out untouched.
void place_on_joint(uint8_t* rdram, recomp_context* ctx, vaddr owner, vaddr setting, uint32_t i, vaddr out) {
    const vaddr point = read_u32(rdram, setting + es::points) + 16 * i;
    if (!in_ram(point, 16)) return bad_points_log.report();
    fn::joint_point_to_world(rdram, ctx, ptr(point), into(out),
                             ptr(joint_matrix(rdram, owner, static_cast<uint16_t>(read_s16(rdram, point + 0x0C)))));
}

// A new offset of the spread shape.
void spread(uint8_t* rdram, recomp_context* ctx, vaddr setting, vaddr offset) {
    const uint8_t shape = read_u8(rdram, setting + es::shape);
    // A full turn is 256 steps, so subtracting 64 turns the cosine into a sine. The mask handles
    // the wrap: for a = 10, a - 64 becomes 202, the same angle as -54.
    const auto s = [&](uint32_t a) { return cosine_of_byte_angle(rdram, ctx, a & 0xFF); };
    // Shape 1 picks two angles and a distance, giving a point in a ball. The distance is scaled
    // evenly, so points lie denser towards the centre.
    if (shape == 1) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        const uint32_t b = draw_u32(rdram, ctx) & 0xFF;
        const float r = draw_unit(rdram, ctx) * read_f32(rdram, setting + es::radius);
        write_f32(rdram, offset, r * s(b) * s(a - 64));
        write_f32(rdram, offset + 4, -r * s(b - 64));
        write_f32(rdram, offset + 8, r * s(b) * s(a));
    } else if (shape == 2) {
        // Shape 2 gives a point in an upright cylinder that starts at the emitter point. Any other
        // shape writes nothing, so the slot keeps the offset it had, which is zero after a clear.
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        const float r = draw_unit(rdram, ctx) * read_f32(rdram, setting + es::radius);
        const float h = draw_unit(rdram, ctx) * read_f32(rdram, setting + es::height);
        write_f32(rdram, offset, r * s(a));
        write_f32(rdram, offset + 4, h);
        write_f32(rdram, offset + 8, -r * s(a - 64));
    }
}

// EmitterParticleTemplate fields.
namespace pt {
// The attached routines take three bytes from 0x38 and the free ones four from 0x3B, which leaves
// 0x3F for the look.
inline constexpr uint32_t width_a = 0x00, width_b = 0x04, height_a = 0x08, height_b = 0x0C, flare = 0x10;
inline constexpr uint32_t rate_a = 0x14, rate_b = 0x18, gravity = 0x1C, damping = 0x20, shrink = 0x24;
inline constexpr uint32_t fade_start = 0x28, alpha_step = 0x2A, trail = 0x2C, lean = 0x30;
inline constexpr uint32_t free_life = 0x34, free_range = 0x36, attached_routines = 0x38, free_routines = 0x3B;
inline constexpr uint32_t look = 0x3F;
} // namespace pt

// The frame: the sprite template of this update's children, their tail and
// the flip bits.
constexpr uint32_t template_at = 0x30, tail_at = template_at + 88, flip_at = tail_at + tail::size;
constexpr uint32_t frame_size = flip_at + 8;

// Fills the sprite template and the tail once per update, and all children made in that update
// share them. A fresh batch starts at its middle size: widths 2 and 4 at scale 1.5 give 4.5. Other
// children start at size 0.
void build_child(uint8_t* rdram, vaddr t, vaddr templ, vaddr tl, float scale, bool fresh) {
    // Both areas lie on the stack and only some of their bytes are set below, so old contents have
    // to be wiped first.
    for (uint32_t i = 0; i < 88; i++) write_u8(rdram, templ + i, 0);
    for (uint32_t i = 0; i < tail::size; i++) write_u8(rdram, tl + i, 0);
    const auto f = [&](uint32_t at) { return read_f32(rdram, t + at); };
    // The mean of the two rates is cut to a whole number: 3 and 4 give 3.
    write_u32(rdram, templ + 0x0C, static_cast<uint32_t>(trunc_w_s((f(pt::rate_a) + f(pt::rate_b)) * 0.5f)));
    const float width = fresh ? (f(pt::width_a) + f(pt::width_b)) * scale * 0.5f : 0.0f;
    const float height = fresh ? (f(pt::height_a) + f(pt::height_b)) * scale * 0.5f : 0.0f;
    write_f32(rdram, templ + 0x14, width);
    write_f32(rdram, templ + 0x18, height);
    write_f32(rdram, templ + 0x34, 1.0f);
    write_f32(rdram, templ + 0x38, 0.0f);
    write_f32(rdram, templ + 0x3C, 1.0f);
    write_u32(rdram, templ + 0x40, 0x40000000);
    write_u8(rdram, templ + 0x44, 255);
    write_u8(rdram, templ + 0x45, 255);
    write_f32(rdram, tl + tail::width_a, f(pt::width_a) * scale);
    write_f32(rdram, tl + tail::width_b, f(pt::width_b) * scale);
    write_f32(rdram, tl + tail::width_target, width);
    write_f32(rdram, tl + tail::height_a, f(pt::height_a) * scale);
    write_f32(rdram, tl + tail::height_b, f(pt::height_b) * scale);
    write_f32(rdram, tl + tail::height_flare, f(pt::flare) * scale);
    write_f32(rdram, tl + tail::height_target, height);
    write_f32(rdram, tl + tail::rate_a, f(pt::rate_a));
    write_f32(rdram, tl + tail::rate_b, f(pt::rate_b));
    write_f32(rdram, tl + tail::gravity, f(pt::gravity));
    write_f32(rdram, tl + tail::damping, f(pt::damping));
    write_f32(rdram, tl + tail::shrink, f(pt::shrink));
    write_u16(rdram, tl + tail::fade_start, read_u16(rdram, t + pt::fade_start));
    write_u16(rdram, tl + tail::alpha_step, read_u16(rdram, t + pt::alpha_step));
    write_f32(rdram, tl + tail::trail, f(pt::trail));
    write_f32(rdram, tl + tail::lean, f(pt::lean));
    // Keeping the template's address lets the update read the free-flight values from the child
    // itself, even if the emitter has moved on to another setting by then.
    write_u32(rdram, tl + tail::templ, t);
}

void copy_point(uint8_t* rdram, vaddr from, vaddr to) {
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

// A child's position is at 0x34 and its previous one at 0x40, so callers that need the movement
// copy the old position before calling this.
void set_position(uint8_t* rdram, vaddr child, vaddr point, vaddr offset) {
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(rdram, child + 0x34 + 4 * i, read_f32(rdram, point + 4 * i) + read_f32(rdram, offset + 4 * i));
    }
}

} // namespace

RECOMP_FUNC void attached_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    const vaddr owner = read_u32(rdram, block);
    ctx->r2 = 0;
    // An owner outside RAM or of the type that takes no emitter gives 0, before any object is
    // made.
    if (!in_ram(owner, cr::size) || load(rdram, owner, cr::type) == ed::no_emitter_type) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr e = U32(fn::object_create(rdram, ctx, ae::object_class, ae::group, ae::size, 1u, tag, 1u));
    if (e == 0) {
        // The call to object_create may have changed r2, so the zero is set again.
        ctx->r2 = 0;
        return;
    }
    for (uint32_t i = 0; i < ae::owner_block_size; i++) write_u8(rdram, e + ae::owner + i, read_u8(rdram, block + i));
    store(rdram, e, ae::flags, 1u);
    store(rdram, e, ae::word_14, 0u);
    store(rdram, e, ae::accumulator, 0.0f);
    store(rdram, e, ae::attached, 0);
    // The mark keeps the first update from seeing a change of mode or placement. A new emitter
    // therefore builds up at its rate instead of starting with a full batch.
    store(rdram, e, ae::last_mode, ae::fresh_object);
    store(rdram, e, ae::last_placement, uint8_t{4});
    store(rdram, e, ae::scale_link, 0u);
    store(rdram, e, ae::scale, 1.0f);
    for (uint32_t i = 0; i < 3; i++) store(rdram, e, ae::point[i], 0.0f);
    // A zero child word is what marks a slot as empty, so the slots must be zeroed before the
    // first update walks them.
    for (uint32_t i = 0; i < ae::slot_count * ae::slot_size; i++) write_u8(rdram, e + ae::slots + i, 0);
    ctx->r2 = reg_of(e);
}

// Arguments are the owner, the kind, the length, a purge flag and, as the fifth, a tag. Returns
// the new emitter or 0.
RECOMP_FUNC void func_1518D1C0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int32_t kind = static_cast<int16_t>(ctx->r5);
    const int16_t length = static_cast<int16_t>(ctx->r6);
    const bool purge = (U32(ctx->r7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF;
    ctx->r2 = 0;
    if (owner == 0) return;
    if (!in_ram(owner, cr::size)) return;
    StackFrame frame(rdram, ctx, 32);
    // The purge destroys emitters that match the owner's address or its id, in every group. It
    // must run before attach, or it would find the new emitter as well.
    if (purge) {
        const uint8_t id = load(rdram, owner, cr::id);
        for (uint32_t group = 0; group < object_data::group_count; group++) {
            object_walk(rdram, ctx, group, ae::object_class, [&](vaddr e) {
                if (load(rdram, e, ae::owner) == owner || load(rdram, e, ae::owner_id) == id) destroy(rdram, ctx, e);
            });
        }
    }
    ctx->r2 = reg_of(attach(rdram, ctx, owner, kind, length, tag));
}

// Only children still held in a slot are destroyed; those already in free flight have left their
// slots and live on. The last mode and placement are not changed, so callers that want a full
// batch afterwards must see to that themselves.
RECOMP_FUNC void attached_emitter_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    store(rdram, emitter, ae::attached, 0);
    store(rdram, emitter, ae::accumulator, 0.0f);
    for (uint32_t i = 0; i < ae::slot_count; i++) {
        const vaddr child = read_u32(rdram, slot_at(emitter, i) + slot::child);
        if (child != 0) destroy(rdram, ctx, child);
    }
    for (uint32_t i = 0; i < ae::slot_count * ae::slot_size; i++) write_u8(rdram, emitter + ae::slots + i, 0);
}

RECOMP_FUNC void attached_emitter_clear_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const uint8_t set = static_cast<uint8_t>(ctx->r5);
    // Asking for the set already in use keeps the children. A new set takes effect at the next
    // update, when choose reads it.
    if (load(rdram, e, ae::setting_set) == set) return;
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_clear(rdram, ctx, into(e));
    store(rdram, e, ae::setting_set, set);
}

// Shared first half of both destroy routines. The emitter's memory must still be valid afterwards,
// because they pass it on to be retired or freed.
RECOMP_FUNC void attached_emitter_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_clear(rdram, ctx, into(e));
    fn::char_attachment_remove(rdram, ctx, e, into(load(rdram, e, ae::owner)));
}

RECOMP_FUNC void attached_emitter_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_release(rdram, ctx, into(e));
    fn::object_retire(rdram, ctx, into(e));
}

RECOMP_FUNC void attached_emitter_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_release(rdram, ctx, into(e));
    fn::object_unlink_free(rdram, ctx, into(e));
}

namespace {
// Starts a successor on the same owner while the old emitter runs on for another 128 ticks, so the
// two overlap. With expiry set to -1 it then simply ends.
void expire_to(uint8_t* rdram, recomp_context* ctx, int32_t kind) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const vaddr owner = load(rdram, e, ae::owner);
    // The purge argument has to be 0 here, since a purge would match this emitter's own owner and
    // destroy it. The length of 0 has no effect because kinds 3 and 4 have fixed timers of 200.
    fn::func_1518D1C0(rdram, ctx, ptr(owner), kind, 0u, 0u, uint32_t{load(rdram, e, listed_object::tag)});
    store(rdram, e, ae::timer, int16_t{128});
    store(rdram, e, ae::expiry, int8_t{-1});
    // The update destroys the emitter when an expiry routine returns nonzero, so 0 keeps it alive
    // for the extra time.
    ctx->r2 = 0;
}
} // namespace

RECOMP_FUNC void attached_emitter_expire_to_kind3(uint8_t* rdram, recomp_context* ctx) { expire_to(rdram, ctx, 3); }
RECOMP_FUNC void attached_emitter_expire_to_kind4(uint8_t* rdram, recomp_context* ctx) { expire_to(rdram, ctx, 4); }

RECOMP_FUNC void listed_class_broadcast(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    // The broadcast takes a list of classes by address, so the single class word is put on the
    // stack and passed with a count of 1.
    frame.set(rdram, RecordField<uint32_t>{0x18}, read_u32(rdram, ed::effect_listed_class));
    fn::object_broadcast_classes(rdram, ctx, ptr(frame.at(0x18)), 1u, ptr(data), message);
}

RECOMP_FUNC void attached_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 32);
    fn::object_message_owner_helper(rdram, ctx, ptr(data), message, into(e + ae::owner), into(e + ae::owner_id), into(e));
    // Character creation sends 73 once with no block: it names nobody.
    if (message != ed::message_by_id || data == 0 || !in_ram(data, 5)) return;
    // The helper may have ended the emitter on message 0 only, so it is still here.
    if (read_u32(rdram, data) == load(rdram, e, ae::owner) || read_u8(rdram, data + 4) == load(rdram, e, ae::owner_id)) {
        destroy(rdram, ctx, e);
    }
}

RECOMP_FUNC void attached_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, frame_size);
    // While flag bit 0 is clear the emitter stands still: its timer does not run and its owner is
    // not checked. Children are cleared once, and the stored mode makes the next active update
    // start with a full batch.
    if (!(load(rdram, e, ae::flags) & 1)) {
        if (load(rdram, e, ae::attached) != 0) {
            fn::attached_emitter_clear(rdram, ctx, into(e));
            store(rdram, e, ae::last_mode, ae::cleared);
        }
        return;
    }
    const vaddr owner = load(rdram, e, ae::owner);
    // The owner's record may have been emptied or given to another character since the last
    // update, so the class word and id are checked as well as the address.
    if (owner == 0 || !in_ram(owner, cr::size) || load(rdram, owner, cr::class_word) == 0 ||
        load(rdram, owner, cr::id) != load(rdram, e, ae::owner_id)) {
        destroy(rdram, ctx, e);
        return;
    }
    const vaddr link = load(rdram, e, ae::scale_link);
    // Without a link the scale keeps its stored value, which is 1 after creation.
    if (link != 0) {
        store(rdram, e, ae::scale, read_f32(rdram, read_u32(rdram, link + 0x18)) * read_f32(rdram, ed::scale_factor));
    }
    const int32_t ticks = read_s32(rdram, frame_ticks);
    bool ending = false;
    if (load(rdram, e, ae::timed) & 1) {
        const int16_t left = static_cast<int16_t>(load(rdram, e, ae::timer) - ticks);
        store(rdram, e, ae::timer, left);
        // The timer must fall below 0: with 2 left and 2 ticks it reaches 0 and the emitter gets
        // one more update.
        if (left < 0) {
            const int8_t expiry = load(rdram, e, ae::expiry);
            if (expiry == -1) {
                ending = true;
            } else if (expiry < 0 || static_cast<uint32_t>(expiry) >= ed::expiry_routines ||
                       read_u32(rdram, ed::emitter_expiry_routines + 4 * static_cast<uint32_t>(expiry)) == 0) {
                bad_expiry_log.report();
                ending = true;
            } else {
                // A routine that returns 0 has to set the timer again, as expire_to does.
                // Otherwise the timer stays negative and the routine is called at each further
                // timed update.
                ending = U32(call_address(rdram, ctx, read_u32(rdram, ed::emitter_expiry_routines + 4 * static_cast<uint32_t>(expiry)), e)) != 0;
            }
        }
    }
    const uint32_t view = read_u32(rdram, ed::view_current);
    Choice choice{};
    // The owner is idle in the current view, so its children are removed. The cleared bit stops
    // this from repeating, and or-ing it in keeps the mark of an emitter that has not emitted yet.
    if (view < 8 && (load(rdram, owner, cr::idle_bits) >> view) & 1) {
        if (!(load(rdram, e, ae::last_mode) & ae::cleared)) {
            fn::attached_emitter_clear(rdram, ctx, into(e));
            store(rdram, e, ae::last_mode, static_cast<uint8_t>(load(rdram, e, ae::last_mode) | ae::cleared));
        }
    } else if (!choose(rdram, e, owner, choice)) {
        // The children stay in their slots but neither move nor age in this update.
        bad_setting_log.report();
    } else {
        const vaddr s = choice.setting;
        const uint8_t placement = read_u8(rdram, s + es::placement);
        bool fresh = false;
        const uint8_t last = load(rdram, e, ae::last_mode);
        // A changed mode or placement, or an earlier clearing, starts over with a full batch. With
        // limit 20 and rate 0.5 the accumulator becomes 20.5, enough for 20 children, and 0.5 is
        // left.
        if (!(last & ae::fresh_object) && (choice.mode != last || placement != load(rdram, e, ae::last_placement))) {
            fn::attached_emitter_clear(rdram, ctx, into(e));
            fresh = true;
            // This must follow the clear, which sets the accumulator to 0.
            store(rdram, e, ae::accumulator, static_cast<float>(read_s32(rdram, s + es::limit)));
        }
        const vaddr point = e + ae::point;
        // True when children sit at one common point plus their slot's offset; otherwise each slot
        // has a joint point of its own.
        const bool around_point = placement == 2 || choice.mode == ae::mode_world;
        if (choice.mode == ae::mode_world) {
            store(rdram, e, ae::point[0], load(rdram, owner, cr::pos[0]));
            store(rdram, e, ae::point[1], load(rdram, owner, cr::pos[1]) + read_f32(rdram, s + es::lift));
            store(rdram, e, ae::point[2], load(rdram, owner, cr::pos[2]));
        } else if (placement == 2) {
            fn::mtx_xform_point(rdram, ctx, ptr(joint_matrix(rdram, owner, read_u8(rdram, s + es::joint))),
                                read_f32(rdram, s + es::joint_point), read_f32(rdram, s + es::joint_point + 4),
                                read_f32(rdram, s + es::joint_point + 8), into(point), into(point + 4), into(point + 8));
        }
        int32_t slots = read_s32(rdram, s + es::slots);
        if (slots > static_cast<int32_t>(ae::slot_count)) {
            slot_count_log.report();
            slots = ae::slot_count;
        }
        const float inverse = read_f32(rdram, frame_time_inverse);
        uint32_t free = 0;
        int32_t current = -1, first = -1;
        for (int32_t i = 0; i < slots; i++) {
            const vaddr sl = slot_at(e, static_cast<uint32_t>(i));
            const vaddr child = read_u32(rdram, sl + slot::child);
            if (child != 0) {
                // The old position must be saved before the move, because the release below takes
                // its speed from the difference.
                copy_point(rdram, child + 0x34, child + 0x40);
                if (around_point) set_position(rdram, child, point, sl + slot::offset);
                else place_on_joint(rdram, ctx, owner, s, static_cast<uint32_t>(i), child + 0x34);
                const int32_t life = read_s32(rdram, sl + slot::life) - ticks;
                write_u32(rdram, sl + slot::life, static_cast<uint32_t>(life));
                // A life of 0 still counts as attached: with 2 ticks per update a life of 3 goes
                // to 1 and then to -1, when the child is let go.
                if (life >= 0) continue;
                // Released into free flight.
                const auto v = [&](uint32_t at) {
                    // The speed is held within 10 either way, so a sudden jump of the owner cannot
                    // fling the child off. The vertical part is set to 0 instead of measured.
                    return std::clamp((read_f32(rdram, child + 0x34 + at) - read_f32(rdram, child + 0x40 + at)) * inverse,
                                      -10.0f, 10.0f);
                };
                write_f32(rdram, child + tail::at + tail::velocity, v(0));
                write_f32(rdram, child + tail::at + tail::velocity + 4, 0.0f);
                write_f32(rdram, child + tail::at + tail::velocity + 8, v(8));
                const vaddr t = read_u32(rdram, child + tail::at + tail::templ);
                fn::sprite_set_handler_kinds(rdram, ctx, into(child), uint32_t{read_u8(rdram, t + pt::free_routines)},
                                             uint32_t{read_u8(rdram, t + pt::free_routines + 1)},
                                             uint32_t{read_u8(rdram, t + pt::free_routines + 2)},
                                             uint32_t{read_u8(rdram, t + pt::free_routines + 3)});
                // From here the child's own life at 0x1C, drawn from the template, replaces the
                // slot's life.
                const int32_t fl = draw_range(rdram, ctx, read_s16(rdram, t + pt::free_life), read_s16(rdram, t + pt::free_range));
                write_u16(rdram, child + 0x1C, static_cast<uint16_t>(fl));
                write_u32(rdram, child + 0x58, read_u32(rdram, child + 0x58) | 1);
                // Emptying the slot gives the child up, so a later clear will not destroy it. The
                // code then falls through to the linking below, and the slot can be filled again
                // in this same update.
                write_u32(rdram, sl + slot::child, 0);
                store(rdram, e, ae::attached, load(rdram, e, ae::attached) - 1);
            }
            // A free slot: each links to the one found before it; the first
            // links to the last once the walk ends.
            write_u32(rdram, sl + slot::link, current >= 0 ? static_cast<uint32_t>(current) : 0);
            if (first < 0) first = i;
            current = i;
            free++;
        }
        if (free > 0) {
            // Closes the ring. With free slots 2, 5 and 7 the walk links 7 to 5 and 5 to 2, and
            // this line links 2 to 7. A single free slot links to itself.
            write_u32(rdram, slot_at(e, static_cast<uint32_t>(first)) + slot::link, static_cast<uint32_t>(current));
            // From here on the link of previous leads to current. The removal below depends on
            // that.
            int32_t previous = first;
            // The rate is added only when a slot is free, so a full emitter saves up nothing.
            float acc = load(rdram, e, ae::accumulator) + read_f32(rdram, s + es::rate);
            store(rdram, e, ae::accumulator, acc);
            // Exactly 1 is not enough to start. At a rate of 0.25 the fifth update reaches 1.25,
            // makes one child and leaves 0.25.
            if (acc > 1.0f) {
                const vaddr t = read_u32(rdram, s + es::templ);
                const vaddr templ = frame.at(template_at), tl = frame.at(tail_at), flips = frame.at(flip_at);
                write_u8(rdram, flips, 0);
                const int32_t limit = read_s32(rdram, s + es::limit);
                build_child(rdram, t, templ, tl, load(rdram, e, ae::scale), fresh);
                bool made = true;
                while (made && free > 0 && acc >= 1.0f && load(rdram, e, ae::attached) < limit) {
                    // Picks a random slot by walking the ring. The draw runs from 0 to free, and a
                    // draw equal to free also takes no step: with three slots, 0 and 3 both stay
                    // on the current one. The loop condition keeps free above 0, so the remainder
                    // is defined.
                    const uint32_t r = draw_u32(rdram, ctx) % (free + 1);
                    for (uint32_t step = 0; step < r % free; step++) {
                        previous = current;
                        current = static_cast<int32_t>(read_u32(rdram, slot_at(e, static_cast<uint32_t>(current)) + slot::link));
                    }
                    const uint32_t look = read_u8(rdram, t + pt::look);
                    const vaddr look_routine = look < ed::looks ? read_u32(rdram, ed::emitter_child_looks + 4 * look) : 0;
                    if (look_routine != 0) {
                        // The look routine gets the addresses of the shared template and the flip
                        // byte and runs again for each child, so the children of one update can
                        // differ.
                        call_address(rdram, ctx, look_routine, templ, flips, templ + 0x10, templ + 0x11, templ + 0x12,
                                     templ + 0x13, templ + 0x02);
                    } else {
                        bad_look_log.report();
                    }
                    const vaddr child = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(templ),
                                                                         uint32_t{read_u8(rdram, t + pt::attached_routines)},
                                                                         uint32_t{read_u8(rdram, t + pt::attached_routines + 1)},
                                                                         0u,
                                                                         uint32_t{read_u8(rdram, t + pt::attached_routines + 2)},
                                                                         uint32_t{read_u8(rdram, flips)}, tail::size,
                                                                         0xFFu, 0u));
                    // A failed creation ends the loop for this update. The slot stays empty and is
                    // linked anew in the next update.
                    if (child == 0) {
                        made = false;
                    } else {
                        // The tail lies behind the sprite's own fields; its length is also passed
                        // to the creation call above.
                        for (uint32_t i = 0; i < tail::size; i++) write_u8(rdram, child + tail::at + i, read_u8(rdram, tl + i));
                        write_u32(rdram, child + 0x58, read_u32(rdram, child + 0x58) | 0x40000000u);
                        const vaddr sl = slot_at(e, static_cast<uint32_t>(current));
                        if (around_point) {
                            // The offset is drawn once and kept in the slot. Later updates add it
                            // to the moving point, so the child travels with the owner.
                            spread(rdram, ctx, s, sl + slot::offset);
                            set_position(rdram, child, point, sl + slot::offset);
                        } else {
                            place_on_joint(rdram, ctx, owner, s, static_cast<uint32_t>(current), child + 0x34);
                        }
                        // Both positions start equal, so the child does not begin with a jump from
                        // somewhere else.
                        copy_point(rdram, child + 0x34, child + 0x40);
                        write_u32(rdram, sl + slot::life, static_cast<uint32_t>(draw_range(
                                                                 rdram, ctx, read_s16(rdram, s + es::life),
                                                                 read_s16(rdram, s + es::life_range))));
                        write_u32(rdram, sl + slot::child, child);
                        // The slot leaves the ring.
                        const int32_t next = static_cast<int32_t>(read_u32(rdram, sl + slot::link));
                        // Bridges the gap: in the ring 7, 5, 2, taking 5 links 7 to 2 and makes 2
                        // current. The previous slot stays the same, so the next removal works
                        // alike.
                        write_u32(rdram, slot_at(e, static_cast<uint32_t>(previous)) + slot::link, static_cast<uint32_t>(next));
                        current = next;
                        store(rdram, e, ae::attached, load(rdram, e, ae::attached) + 1);
                    }
                    acc -= 1.0f;
                    free--;
                }
                while (acc > 1.0f) acc -= 1.0f;
                // Whole units that found no slot are dropped, keeping only the rest: 20.5 with
                // three free slots makes three children and stores 0.5, not 17.5. Without this a
                // backlog would burst out as soon as slots came free.
                store(rdram, e, ae::accumulator, acc);
            }
        }
        // Stored only after a full pass. This also wipes the fresh and cleared marks, so the next
        // update compares real modes.
        store(rdram, e, ae::last_mode, choice.mode);
        store(rdram, e, ae::last_placement, placement);
    }
    // The emitter is destroyed last because the steps above still read and write it. Children
    // still attached in this final update have been moved once more.
    if (ending) destroy(rdram, ctx, e);
}

namespace {
// The helpers in the unnamed namespaces have no rows here, so they can be changed without touching
// the table.
const GameFunction functions[] = {
    GAME_FUNC(func_1518D1C0, 0x1518D1C0, 1312),
    GAME_FUNC(attached_emitter_update, 0x1518D6E0, 3000),
    GAME_FUNC(attached_emitter_clear, 0x1518E308, 116),
    GAME_FUNC(attached_emitter_clear_wrap, 0x1518E37C, 72),
    GAME_FUNC(attached_emitter_create, 0x1518E3C4, 220),
    GAME_FUNC(attached_emitter_release, 0x1518E4A0, 44),
    GAME_FUNC(attached_emitter_destroy_retire, 0x1518E4CC, 44),
    GAME_FUNC(attached_emitter_destroy_free, 0x1518E4F8, 44),
    GAME_FUNC(attached_emitter_expire_to_kind3, 0x1518E66C, 104),
    GAME_FUNC(attached_emitter_expire_to_kind4, 0x1518E6D4, 104),
    GAME_FUNC(listed_class_broadcast, 0x1518F45C, 64),
    GAME_FUNC(attached_emitter_message, 0x1518F49C, 128),
};
} // namespace

extern const FunctionTable attached_emitter_functions = functions;

} // namespace game
