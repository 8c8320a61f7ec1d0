// Model parts that break off: a 64-bit mask of broken joints per slot,
// turned into flying, spinning and bouncing pieces whose transforms replace
// the joints' matrices until the parts are released.
#include "game/chardraw/model_parts.h"


#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/chardraw/decompose.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/external_routines.h"
#include "game/hud/matrices.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"

namespace game {

using namespace model_part_data;
namespace cr = character_record;
namespace mp = model_part_record;
namespace part = model_part;

namespace {

// Four rows of four floats: row n starts at byte 16 * n, the translation row at 48, and the last
// element is at 60.
constexpr uint32_t matrix_bytes = 64;

vaddr record_of(uint32_t slot) { return model_part_records + mp::size * slot; }
// record_of does no range check of its own, so entry points taking a slot from outside test this
// first. The helpers that skip it, such as char_parts_integrate, rely on their caller having done
// so.
bool has_record(uint32_t slot) { return slot < character_data::searched_slots; }

// Looks up the record's own table number, which char_part_mask_or stores. The modulo keeps a bad
// number inside the descriptor arrays.
uint32_t table_word(uint8_t* rdram, vaddr descriptors, vaddr rec) {
    return read_u32(rdram, descriptors + 4 * (load(rdram, rec, mp::table) % tables));
}

// The clamp keeps loops over parts within the range that char_part_is_masked accepts.
uint32_t part_count(uint8_t* rdram, vaddr rec) {
    return std::min<uint32_t>(read_u8(rdram, part_counts + load(rdram, rec, mp::table) % tables), max_parts);
}

// There are three kinds of answer: not_a_part for an index to ignore, free_part for a piece that
// flies on its own, or the index of the joint it hangs from. Without a parent list no index is a
// part.
int8_t parent_of(uint8_t* rdram, vaddr rec, uint32_t i) {
    const vaddr list = table_word(rdram, part_parent_lists, rec);
    return list != 0 ? read_s8(rdram, list + i) : not_a_part;
}

// Index 37 tests bit 5 of the high word.
bool masked(uint8_t* rdram, vaddr rec, uint32_t i) {
    return ((i < 32 ? load(rdram, rec, mp::mask_lo) : load(rdram, rec, mp::mask_hi)) >> (i % 32) & 1) != 0;
}

// Valid only while the record has a buffer; callers check the parts pointer first.
vaddr part_at(uint8_t* rdram, vaddr rec, uint32_t i) { return load(rdram, rec, mp::parts) + part::size * i; }

float frame_ticks_float(uint8_t* rdram) {
    return static_cast<float>(read_u32(rdram, character_frame::frame_ticks));
}

uint32_t random(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

} // namespace

// Turns a group number into a mask pair of 8 bytes, so group 3 is at byte 24. -1 selects every
// joint. A missing mask table gives an empty mask, but the request is still passed on and makes
// the record pending.
RECOMP_FUNC void char_part_mask_add(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t table = U32(ctx->r5) & 0xFF;
    const int32_t n = static_cast<int32_t>(ctx->r6);
    const uint32_t slot = slot_of_character(c);
    uint32_t lo = 0xFFFFFFFF, hi = 0xFFFFFFFF;
    if (n != -1) {
        const vaddr masks = read_u32(rdram, part_mask_tables + 4 * (table % tables));
        lo = masks != 0 ? read_u32(rdram, masks + 8 * U32(n)) : 0;
        hi = masks != 0 ? read_u32(rdram, masks + 8 * U32(n) + 4) : 0;
    }
    fn::char_part_mask_or(rdram, ctx, slot, table, lo, hi);
}

RECOMP_FUNC void char_part_mask_or(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;  // the scratch slot takes no parts
    const vaddr rec = record_of(slot);
    // Bits accumulate over requests, while the table number is replaced by the latest one. Setting
    // the state to pending sends an active record through the start phase again, where parts
    // already running are left as they are.
    store(rdram, rec, mp::mask_lo, load(rdram, rec, mp::mask_lo) | U32(ctx->r6));
    store(rdram, rec, mp::mask_hi, load(rdram, rec, mp::mask_hi) | U32(ctx->r7));
    store(rdram, rec, mp::table, U32(ctx->r5));
    store(rdram, rec, mp::state, part_state::pending);
}

RECOMP_FUNC void char_part_is_masked(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4), slot = U32(ctx->r5);
    ctx->r2 = has_record(slot) && i < max_parts && masked(rdram, record_of(slot), i) ? 1 : 0;
}

// One shared bit per nonzero half is enough; the group need not be wholly broken. With lo 0x06 and
// hi 0, a record mask of 0x02 counts as broken. A zero half passes by itself, so an empty group
// reads as broken.
RECOMP_FUNC void char_part_group_broken(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t table = U32(ctx->r4) % tables, n = U32(ctx->r5), slot = U32(ctx->r6);
    ctx->r2 = 0;
    if (!has_record(slot)) return;
    const vaddr rec = record_of(slot), masks = read_u32(rdram, part_mask_tables + 4 * table);
    if (masks == 0) return;
    const uint32_t lo = read_u32(rdram, masks + 8 * n), hi = read_u32(rdram, masks + 8 * n + 4);
    const bool broken = (lo == 0 || (lo & load(rdram, rec, mp::mask_lo)) != 0) && (hi == 0 || (hi & load(rdram, rec, mp::mask_hi)) != 0);
    ctx->r2 = broken ? 1 : 0;
}

// Captures a joint's present matrix as the part's starting position, angles and scale. A free part
// keeps the joint's matrix as it is, while an attached one is made relative to its parent. Unless
// free_flag is set, the caller must have ruled out not_a_part, which would otherwise be taken for
// a joint index.
RECOMP_FUNC void char_part_init(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4), i = U32(ctx->r5), offset = U32(ctx->r6);
    const vaddr p = U32(ctx->r7);
    const uint32_t free_flag = arg_word(rdram, ctx, 4);
    const vaddr c = character_of_slot(slot);
    const vaddr joints = load(rdram, c, cr::joints);
    StackFrame frame(rdram, ctx, 3 * matrix_bytes + 0x40);
    const vaddr m = frame.at(0), inverse = frame.at(matrix_bytes);
    // Works on a copy, since the fourth column is overwritten below and the joint's own matrix
    // must stay intact.
    fn::memcpy(rdram, ctx, into(m), ptr(joints + matrix_bytes * (i + offset)), matrix_bytes);
    const int8_t parent = free_flag != 0 ? free_part : parent_of(rdram, record_of(slot), i);
    if (parent != free_part) {
        // Forces the fourth column to 0, 0, 0, 1, so the product with the affine inverse is itself
        // affine and can be decomposed.
        for (uint32_t row = 0; row < 3; row++) write_f32(rdram, m + 16 * row + 12, 0.0f);
        write_f32(rdram, m + 60, 1.0f);
        fn::mtx_invert_affine(rdram, ctx, ptr(joints + matrix_bytes * U32(static_cast<uint8_t>(parent))), into(inverse));
        // Joint = local * parent, so multiplying by the parent's inverse leaves the local part.
        // char_parts_build_matrices multiplies in the same order to get back.
        fn::mtx_mul(rdram, ctx, ptr(m), ptr(inverse), into(m));
    }
    fn::mtx_decompose(rdram, ctx, ptr(m), into(p + part::rest_pos[0]), into(p + part::rest_pos[1]), into(p + part::rest_pos[2]),
                      into(p + part::rest_angles[0]), into(p + part::rest_angles[1]), into(p + part::rest_angles[2]),
                      into(p + part::rest_scale[0]), into(p + part::rest_scale[1]), into(p + part::rest_scale[2]));
    // The rest pose is kept apart from the current one, which the motion changes.
    for (uint32_t k = 0; k < 3; k++) {
        store(rdram, p, part::pos[k], load(rdram, p, part::rest_pos[k]));
        store(rdram, p, part::angles[k], load(rdram, p, part::rest_angles[k]));
        store(rdram, p, part::scale[k], load(rdram, p, part::rest_scale[k]));
    }
    // The direction runs from a point 30 above the character's position to the part. A part 40
    // above it, on the same vertical line, gets 0, 1, 0; one 20 above gets 0, -1, 0.
    const Vec3 d{load(rdram, p, part::pos[0]) - load(rdram, c, cr::pos[0]),
                 load(rdram, p, part::pos[1]) - load(rdram, c, cr::pos[1]) - 30.0f,
                 load(rdram, p, part::pos[2]) - load(rdram, c, cr::pos[2])};
    const vaddr d_at = frame.at(2 * matrix_bytes);
    write_vec3(rdram, d_at, d);
    float length = fn::fast_vec3_length(rdram, ctx, ptr(d_at));
    // A part exactly at that point has no direction: dividing by 1 leaves its velocity zero.
    if (length == 0.0f) length = 1.0f;
    store(rdram, p, part::vel[0], d.x / length);
    store(rdram, p, part::vel[1], d.y / length);
    store(rdram, p, part::vel[2], d.z / length);
}

// Scales the direction char_part_init left in the velocity, so it must follow that call, and a
// second launch would multiply the speed again. h acts on x and z, v on y.
RECOMP_FUNC void char_part_launch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float h = bits_float(ctx->r5), v = bits_float(ctx->r6);
    const bool narrow = U32(ctx->r7) != 0;
    const float k = read_f32(rdram, launch_factor);
    const float s[3] = {h * k, v * k, h * k};
    for (uint32_t axis = 0; axis < 3; axis++) {
        const uint32_t r = random(rdram, ctx);
        // The narrow form gives only 127 or 255, the other form anything from 0 to 255. The 2
        // added below keeps a part moving along its direction even when the random value is 0.
        const float f = static_cast<float>(narrow ? (r & 128) + 127 : r & 255);
        store(rdram, p, part::vel[axis], load(rdram, p, part::vel[axis]) * (f * s[axis] + 2.0f));
    }
    for (uint32_t axis = 0; axis < 3; axis++) {
        const int32_t r = static_cast<int32_t>(random(rdram, ctx) & 255) - 128;
        // Maps -128 to 127 onto spins from -4 to just under 4.
        store(rdram, p, part::spin[axis], static_cast<float>(r) * 0.03125f);
    }
    // Gravity also marks the part as in flight: char_parts_ground skips a part whose gravity is 0.
    store(rdram, p, part::gravity, read_f32(rdram, part_gravity));
}

// Moves only started, free parts; attached ones follow their parent through the matrices.
RECOMP_FUNC void char_parts_integrate(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const vaddr rec = record_of(slot);
    if (load(rdram, rec, mp::parts) == 0) return;
    const float t = frame_ticks_float(rdram);
    for (uint32_t i = 0; i < part_count(rdram, rec); i++) {
        const vaddr p = part_at(rdram, rec, i);
        if (load(rdram, p, part::initialised) == 0 || parent_of(rdram, rec, i) != free_part) continue;
        for (uint32_t k = 0; k < 3; k++) {
            store(rdram, p, part::pos[k], load(rdram, p, part::pos[k]) + load(rdram, p, part::vel[k]) * t);
            store(rdram, p, part::angles[k], load(rdram, p, part::angles[k]) + load(rdram, p, part::spin[k]) * t);
        }
        // Applied after the position step, so this frame moves at the old speed. With speed 10,
        // gravity -1 and 2 ticks, the part rises 20 and then has speed 8.
        store(rdram, p, part::vel[1], load(rdram, p, part::vel[1]) + load(rdram, p, part::gravity) * t);
    }
}

// Stops free parts at the ground, either bouncing them or bringing them to rest. It runs from the
// frame callbacks, before that frame's integration, so it tests the positions the previous frame
// produced.
RECOMP_FUNC void char_parts_ground(uint8_t* rdram, recomp_context* ctx) {
    const vaddr rec = record_of(U32(ctx->r4));
    if (load(rdram, rec, mp::parts) == 0) return;
    fn::col_select_set(rdram, ctx, 0u);
    for (uint32_t i = 0; i < part_count(rdram, rec); i++) {
        const vaddr p = part_at(rdram, rec, i);
        if (load(rdram, p, part::initialised) == 0 || parent_of(rdram, rec, i) != free_part ||
            load(rdram, p, part::gravity) == 0.0f) {
            continue;
        }
        const auto whole = [&](uint32_t k) { return U32(trunc_w_s(load(rdram, p, part::pos[k]))); };
        // The height is read as signed so that ground below zero works, and the 5 keeps the part's
        // origin above the surface.
        const float h = static_cast<float>(
            static_cast<int32_t>(fn::col_height_nearest(rdram, ctx, whole(0), whole(1), whole(2), nullptr)) + 5);
        if (!(load(rdram, p, part::pos[1]) < h)) continue;
        store(rdram, p, part::pos[1], h);
        // A fall of 10 per tick becomes a rise of 5. Landing at 4 or slower ends the motion, so
        // the halving leads to rest instead of endless small bounces.
        if (load(rdram, p, part::vel[1]) < -4.0f) {
            const float speed = read_f32(rdram, bounce_speed_factor);
            store(rdram, p, part::vel[0], load(rdram, p, part::vel[0]) * speed);
            store(rdram, p, part::vel[2], load(rdram, p, part::vel[2]) * speed);
            store(rdram, p, part::vel[1], load(rdram, p, part::vel[1]) * -0.5f);
            store(rdram, p, part::spin[0], -load(rdram, p, part::spin[0]));
            store(rdram, p, part::spin[2], -load(rdram, p, part::spin[2]));
            store(rdram, p, part::spin[1], load(rdram, p, part::spin[1]) * read_f32(rdram, bounce_spin_factor));
        } else {
            for (uint32_t k = 0; k < 3; k++) {
                store(rdram, p, part::vel[k], 0.0f);
                store(rdram, p, part::spin[k], 0.0f);
            }
            // Without this, gravity would pull the part down again and it would be tested on every
            // frame.
            store(rdram, p, part::gravity, 0.0f);
        }
    }
}

// Overwrites the joint matrices of started parts; the other joints keep what they hold. An
// attached part reads its parent's matrix as it stands at that moment, so a parent with a lower
// index already has this frame's pose.
RECOMP_FUNC void char_parts_build_matrices(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    const vaddr rec = record_of(slot);
    const vaddr joints = load(rdram, character_of_slot(slot), cr::joints);
    if (joints == 0 || load(rdram, rec, mp::parts) == 0) return;
    StackFrame frame(rdram, ctx, 2 * matrix_bytes + 0x30);
    const vaddr t = frame.at(0), r = frame.at(matrix_bytes);
    for (uint32_t i = 0; i < part_count(rdram, rec); i++) {
        const vaddr p = part_at(rdram, rec, i);
        const int8_t parent = parent_of(rdram, rec, i);
        if (load(rdram, p, part::initialised) == 0 || parent == not_a_part) continue;
        const vaddr j = joints + matrix_bytes * i;
        const auto word = [&](RecordField<float> f) { return load(rdram, p, f); };
        if (parent == free_part) {
            fn::mtx_from_angles(rdram, ctx, into(j), word(part::angles[0]), word(part::angles[1]), word(part::angles[2]));
            // A free part's position is in the same space as the joints, so it is set as the
            // translation with no parent involved.
            fn::mtx_scale_rows_set_trans(rdram, ctx, into(j), word(part::scale[0]), word(part::scale[1]),
                                         word(part::scale[2]), word(part::pos[0]), word(part::pos[1]), word(part::pos[2]));
        } else {
            // The product is scale * rotation * translation * parent, built from the right. r can
            // be reused for the scale because the rotation is already multiplied into the joint.
            fn::mtx_translate(rdram, ctx, into(t), word(part::pos[0]), word(part::pos[1]), word(part::pos[2]));
            fn::mtx_mul(rdram, ctx, ptr(t), ptr(joints + matrix_bytes * U32(static_cast<uint8_t>(parent))), into(t));
            fn::mtx_from_angles(rdram, ctx, into(r), word(part::angles[0]), word(part::angles[1]), word(part::angles[2]));
            fn::mtx_mul(rdram, ctx, ptr(r), ptr(t), into(j));
            fn::mtx_scale(rdram, ctx, into(r), word(part::scale[0]), word(part::scale[1]), word(part::scale[2]));
            fn::mtx_mul(rdram, ctx, ptr(r), ptr(j), into(j));
        }
    }
}

// Drives the record from pending to active and then moves it each frame. An active frame runs the
// callback, then the integration, then the matrices, so changes the callback makes show in the
// same frame.
RECOMP_FUNC void char_parts_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    const vaddr rec = record_of(slot), c = character_of_slot(slot);
    if (load(rdram, rec, mp::state) == part_state::pending) {
        store(rdram, c, cr::idle_bits, load(rdram, c, cr::idle_bits) | parts_present);
        // Without joints there is no pose to capture, so the record stays pending and tries again
        // on the next call, with the parts_present bit already set.
        if (load(rdram, c, cr::joints) == 0) return;
        const uint32_t n = part_count(rdram, rec);
        if (load(rdram, rec, mp::parts) == 0) {
            // The request may not fail: a full heap stops the game.
            const vaddr buffer = heap::alloc(rdram, ctx, {n * part::size, heap::Owner::level, heap::Align::mode0,
                                                          heap::Direction::lowest, heap::Policy::fatal});
            store(rdram, rec, mp::parts, buffer);
            // Fresh heap memory has arbitrary contents, and this flag decides whether a part is
            // started, moved and drawn from its record.
            for (uint32_t i = 0; i < n; i++) store(rdram, buffer + part::size * i, part::initialised, 0);
        }
        for (uint32_t i = 0; i < n; i++) {
            const vaddr p = part_at(rdram, rec, i);
            // Skips a part already in flight, so a further request on an active record starts only
            // the newly masked ones.
            if (parent_of(rdram, rec, i) == not_a_part || U32(fn::char_part_is_masked(rdram, ctx, i, slot)) == 0 ||
                load(rdram, p, part::initialised) != 0) {
                continue;
            }
            fn::char_part_init(rdram, ctx, slot, i, 0u, into(p), 0u);
            // The callback comes after char_part_init because the launch routines scale the
            // velocity set there. The part's address is its first argument and the slot its
            // second.
            call_address(rdram, ctx, table_word(rdram, part_init_callbacks, rec), p, slot);
            store(rdram, p, part::initialised, 1);
        }
        // Runs once per pending pass, after all launches, so a start callback can replace
        // velocities the launches gave. The ones here also set the timer again.
        call_address(rdram, ctx, table_word(rdram, parts_start_callbacks, rec), slot);
        store(rdram, rec, mp::state, part_state::active);
    }
    if (load(rdram, rec, mp::state) != part_state::active) return;
    call_address(rdram, ctx, table_word(rdram, parts_frame_callbacks, rec), slot);
    // The frame callback may have released the parts, as char_parts_frame_groups does when its
    // timer runs out; nothing is left to move then.
    if (load(rdram, rec, mp::state) == part_state::idle) return;
    fn::char_parts_integrate(rdram, ctx, slot);
    fn::char_parts_build_matrices(rdram, ctx, slot);
}

// Ends the effect and frees the buffer; on an idle record it does nothing. The mask words and
// table number stay as they were, so char_part_group_broken still answers for the slot afterwards.
RECOMP_FUNC void char_parts_release(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    const vaddr rec = record_of(slot), c = character_of_slot(slot);
    if (load(rdram, rec, mp::state) == part_state::idle) return;
    // Once released, the joints are no longer replaced, so the broken pieces would be drawn in
    // place again. Their bits in part_flags make emit_model skip them.
    if (const vaddr hide = table_word(rdram, part_hide_lists, rec)) {
        uint32_t hidden = load(rdram, c, cr::part_flags);
        for (uint32_t i = 0; i < part_count(rdram, rec); i++) {
            const uint8_t b = read_u8(rdram, hide + i);
            // 255 means that no drawn part belongs to this joint. Other values wrap at 32, so 35
            // sets bit 3.
            if (b != 255 && masked(rdram, rec, i)) hidden |= 1u << (b % 32);
        }
        store(rdram, c, cr::part_flags, hidden);
    }
    store(rdram, rec, mp::state, part_state::idle);
    if (const vaddr buffer = load(rdram, rec, mp::parts)) heap::free(rdram, ctx, buffer);
    // A null pointer is how the other routines know there is no buffer, so it must not outlive the
    // free.
    store(rdram, rec, mp::parts, 0u);
    store(rdram, c, cr::idle_bits, load(rdram, c, cr::idle_bits) & ~parts_present);
}

// The callbacks of the game's descriptor tables.

namespace {

// As a callback of char_parts_update, the caller has the part's address in a0.
void launch(uint8_t* rdram, recomp_context* ctx, float h, float v, uint32_t narrow) {
    fn::char_part_launch(rdram, ctx, into(U32(ctx->r4)), h, v, narrow);
}

void set_timer(uint8_t* rdram, uint32_t slot, int16_t ticks) { store(rdram, record_of(slot), mp::timer, ticks); }

// The timer counts down by the frame's ticks; true when it ran out.
bool timer_ran_out(uint8_t* rdram, uint32_t slot) {
    const vaddr rec = record_of(slot);
    // A start value of 120 at 2 ticks per frame runs out on the 60th call, when it reaches 0.
    const int32_t left = load(rdram, rec, mp::timer) - static_cast<int32_t>(read_u32(rdram, character_frame::frame_ticks));
    // Clamping at the lower limit keeps a timer that goes on counting from wrapping to a positive
    // value.
    store(rdram, rec, mp::timer, static_cast<int16_t>(std::max(left, -32768)));
    return left <= 0;
}

// Asks table 2 whatever table the record itself uses.
bool group_broken(uint8_t* rdram, recomp_context* ctx, uint32_t n, uint32_t slot) {
    return fn::char_part_group_broken(rdram, ctx, 2u, n, slot) != 0;
}

} // namespace

// Equal strength on all axes with the full random range; the other two launches use the two-valued
// form and favour the vertical.
RECOMP_FUNC void char_part_launch_wide(uint8_t* rdram, recomp_context* ctx) { launch(rdram, ctx, 2.0f, 2.0f, 0); }
RECOMP_FUNC void char_part_launch_low(uint8_t* rdram, recomp_context* ctx) { launch(rdram, ctx, 1.0f, 2.0f, 1); }
RECOMP_FUNC void char_part_launch_high(uint8_t* rdram, recomp_context* ctx) {
    // The bit pattern is 2.06, the horizontal strength.
    launch(rdram, ctx, bits_float(0x4003D70A), 3.0f, 1);
}

RECOMP_FUNC void char_parts_start_burst(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    set_timer(rdram, slot, 120);
    const vaddr rec = record_of(slot);
    if (load(rdram, rec, mp::parts) == 0) return;
    for (uint32_t i = 0; i < part_count(rdram, rec); i++) {
        // Replaces the vertical speed with a whole number from -5 to 14, so most parts go up and
        // some down. Parts not started are written too, which does no harm because char_part_init
        // sets the velocity anew.
        const float v = static_cast<float>(static_cast<int32_t>(random(rdram, ctx) % 20) - 5);
        store(rdram, part_at(rdram, rec, i), part::vel[1], v);
    }
}

RECOMP_FUNC void char_parts_start_lift(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    set_timer(rdram, slot, 140);
    // Assigns 6 outright: parts 1 and 2 become hidden, and any part hidden before is shown again.
    store(rdram, character_of_slot(slot), cr::part_flags, 6u);
    const vaddr rec = record_of(slot);
    // The count check keeps part 4 inside the buffer for tables with fewer parts.
    if (load(rdram, rec, mp::parts) != 0 && part_count(rdram, rec) > 4) store(rdram, part_at(rdram, rec, 4), part::vel[1], 10.0f);
}

// Swaps drawn parts for each broken group: group 0 hides part 6 and shows 9, group 1 hides 7 and
// shows 8, group 2 only shows 10. A set bit hides a part, so clearing it shows the part.
RECOMP_FUNC void char_parts_start_groups(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    set_timer(rdram, slot, 300);
    const vaddr c = character_of_slot(slot);
    uint32_t hidden = load(rdram, c, cr::part_flags);
    if (group_broken(rdram, ctx, 0, slot)) hidden = (hidden | 0x40) & ~0x200u;
    if (group_broken(rdram, ctx, 1, slot)) hidden = (hidden | 0x80) & ~0x100u;
    if (group_broken(rdram, ctx, 2, slot)) hidden &= ~0x400u;
    store(rdram, c, cr::part_flags, hidden);
}

// With this callback the parts have neither ground nor timer; they fly on until something else
// releases them.
RECOMP_FUNC void char_parts_frame_none(uint8_t*, recomp_context*) {}

// The timer is counted here and nowhere else for this callback, so it must run once per frame.
RECOMP_FUNC void char_parts_frame_remove(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    fn::char_parts_ground(rdram, ctx, slot);
    if (timer_ran_out(rdram, slot)) fn::char_remove(rdram, ctx, into(character_of_slot(slot)), 1u);
}

RECOMP_FUNC void char_parts_frame_groups(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!has_record(slot)) return;
    fn::char_parts_ground(rdram, ctx, slot);
    if (!timer_ran_out(rdram, slot)) return;
    // Release first: it writes its own hide bits into part_flags, and loading the flags before it
    // would lose them in the store below. The group tests still work because release keeps the
    // mask words.
    fn::char_parts_release(rdram, ctx, slot);
    const vaddr c = character_of_slot(slot);
    uint32_t hidden = load(rdram, c, cr::part_flags);
    // Indexed by group: group 0 hides part 3, group 1 part 2 and group 2 part 1.
    const uint32_t bits[3] = {8, 4, 2};
    for (uint32_t n = 0; n < 3; n++) {
        if (group_broken(rdram, ctx, n, slot)) hidden |= bits[n];
    }
    store(rdram, c, cr::part_flags, hidden);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_part_mask_add, 0x1503DE70, 0),
    GAME_FUNC(char_part_mask_or, 0x1503DF0C, 0),
    GAME_FUNC(char_parts_update, 0x1503DF48, 0),
    GAME_FUNC(char_part_is_masked, 0x1503E1F4, 0),
    GAME_FUNC(char_parts_release, 0x1503E260, 0),
    GAME_FUNC(char_part_init, 0x1503E3C4, 0),
    GAME_FUNC(char_parts_build_matrices, 0x1503E82C, 0),
    GAME_FUNC(char_parts_integrate, 0x1503EA54, 0),
    GAME_FUNC(char_part_launch, 0x1503EB78, 0),
    GAME_FUNC(char_parts_ground, 0x1503ECA0, 0),
    GAME_FUNC(char_parts_frame_none, 0x1503EEB8, 0),
    GAME_FUNC(char_parts_frame_remove, 0x1503EEC0, 0),
    GAME_FUNC(char_part_group_broken, 0x1503EF4C, 0),
    GAME_FUNC(char_parts_start_burst, 0x1503EFC4, 0),
    GAME_FUNC(char_part_launch_wide, 0x1503F078, 0),
    GAME_FUNC(char_part_launch_low, 0x1503F0AC, 0),
    GAME_FUNC(char_part_launch_high, 0x1503F0D8, 0),
    GAME_FUNC(char_parts_start_lift, 0x1503F108, 0),
    GAME_FUNC(char_parts_start_groups, 0x1503F16C, 0),
    GAME_FUNC(char_parts_frame_groups, 0x1503F2B0, 0),
};
} // namespace

extern const FunctionTable model_part_functions = functions;

} // namespace game
