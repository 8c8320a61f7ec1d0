/*
 * Looks after the table of placed objects: their matrices, their contacts with characters, their
 * vertex buffers, their sounds and their removal. An object is known by its address or by its
 * index in the table, and the contact masks, vertex buffers and buffer timers are separate arrays
 * that share this index. Contact handling runs the object's own routine first and then carries the
 * character along with the object's last movement. The table shrinks only from its end, so the
 * indices of the remaining objects stay valid.
 */
#include "game/gfx/dbobj.h"

#include <bit>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/hud/matrices.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

constexpr vaddr check_words = 0x800DBF9C;
constexpr vaddr col_set_triangles = 0x800DBDD8;
constexpr vaddr col_set_counts = 0x800DBE18;
// One mask bit for each character slot, bits 0 to 24; higher bits are not looked at when contacts
// are processed.
constexpr uint32_t contact_slots = 25;
constexpr uint32_t matrix_bytes = 64;

// v·m through the game's point transform (rotation matrices move nothing).
Vec3 transform(uint8_t* rdram, recomp_context* ctx, vaddr m, const Vec3& v, vaddr scratch) {
    fn::mtx_xform_point(rdram, ctx, ptr(m), v.x, v.y, v.z, into(scratch), into(scratch + 4), into(scratch + 8));
    return read_vec3(rdram, scratch);
}

void rotation_about(uint8_t* rdram, recomp_context* ctx, vaddr m, float degrees, const Vec3& axis) {
    fn::mtx_rotate_axis_f(rdram, ctx, into(m), degrees, axis.x, axis.y, axis.z);
}

// The reverse of dbobj_at. The address must point to the start of an entry in the table, as
// nothing here checks it.
uint32_t object_index(uint8_t* rdram, vaddr object) {
    return (object - read_u32(rdram, dbobjs)) / dbobj::size;
}

uint32_t contact_mask(uint8_t* rdram, uint32_t i) {
    return read_u32(rdram, read_u32(rdram, dbobj_contact_masks) + 4 * i);
}

} // namespace

// Returns the first object whose id byte matches the low byte of the argument, or 0. Id 0 finds
// nothing, even if an entry holds it.
RECOMP_FUNC void dbobj_find(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    if (id == 0) return;
    const int32_t count = read_s32(rdram, dbobj_count);
    for (int32_t i = 0; i < count; i++) {
        const vaddr object = dbobj_at(rdram, static_cast<uint32_t>(i));
        if (read_u8(rdram, object + dbobj::id) == id) {
            ctx->r2 = reg_of(object);
            return;
        }
    }
}

// The turn about y is built apart from the turns about x and z and then multiplied in as the
// second factor. `out` is both a factor and the target of the product, so the tilt needs the
// scratch matrix.
RECOMP_FUNC void dbobj_rotation_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr angles = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x18 + matrix_bytes);
    const vaddr t = frame.at(0x18);
    const float ax = read_f32(rdram, angles), ay = read_f32(rdram, angles + 4), az = read_f32(rdram, angles + 8);
    fn::mtx_from_angles(rdram, ctx, into(out), 0.0f, ay, 0.0f);
    fn::mtx_from_angles(rdram, ctx, into(t), ax, 0.0f, az);
    fn::mtx_mul(rdram, ctx, ptr(t), ptr(out), into(out));
}

RECOMP_FUNC void dbobj_build_matrix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const vaddr object = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x18 + matrix_bytes);
    const vaddr s = frame.at(0x18);
    fn::dbobj_rotation_matrix(rdram, ctx, into(out), ptr(object + dbobj::angles));
    // Bytes 48, 52 and 56 are elements 12 to 14, the translation. They must be written after the
    // rotation, which fills the whole matrix, and before the product with the scale. The position
    // is in whole units; the height offset adds the fraction.
    write_f32(rdram, out + 48, static_cast<float>(read_s16(rdram, object + dbobj::pos)));
    write_f32(rdram, out + 52,
              static_cast<float>(read_s16(rdram, object + dbobj::pos + 2)) + read_f32(rdram, object + dbobj::height_offset));
    write_f32(rdram, out + 56, static_cast<float>(read_s16(rdram, object + dbobj::pos + 4)));
    fn::mtx_scale(rdram, ctx, into(s), read_f32(rdram, object + dbobj::scale),
                  read_f32(rdram, object + dbobj::scale + 4), read_f32(rdram, object + dbobj::scale + 8));
    fn::mtx_mul(rdram, ctx, ptr(s), ptr(out), into(out));
}

// Slot -1 asks whether there is any contact and is answered by the flag alone, without reading the
// mask. Otherwise the slot's bit is returned: with a mask of 0x0A, slot 3 gives 1 and slot 2 gives
// 0.
RECOMP_FUNC void dbobj_touched_by(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t slot = S32(ctx->r5);
    ctx->r2 = 0;
    if ((read_u8(rdram, object + dbobj::collision_flags) & dbobj::contact_valid) == 0) return;
    if (slot == -1) {
        ctx->r2 = 1;
        return;
    }
    ctx->r2 = (contact_mask(rdram, object_index(rdram, object)) >> (slot & 31)) & 1;
}

// Returns the lowest slot in the mask, so 0x28 gives 3. The result 0 stands for slot 0 as well as
// for no contact; dbobj_touched_by tells the two apart.
RECOMP_FUNC void dbobj_first_toucher(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    ctx->r2 = 0;
    if ((read_u8(rdram, object + dbobj::collision_flags) & dbobj::contact_valid) == 0) return;
    const uint32_t mask = contact_mask(rdram, object_index(rdram, object));
    if (mask != 0) ctx->r2 = static_cast<uint32_t>(std::countr_zero(mask));
}

RECOMP_FUNC void dbobj_contacts_process(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 40);
    // The count is read again on each pass, because a contact routine may change the table, for
    // example through dbobj_clear.
    for (uint32_t i = 0; static_cast<int32_t>(i) < read_s32(rdram, dbobj_count); i++) {
        const vaddr mask_word = read_u32(rdram, dbobj_contact_masks) + 4 * i;
        uint32_t mask = read_u32(rdram, mask_word);
        if (mask == 0) continue;
        const vaddr object = dbobj_at(rdram, i);
        for (uint32_t s = 0; s < contact_slots && mask != 0; s++) {
            if ((mask & (1u << s)) == 0) continue;
            // The bit is cleared in memory before the routine is called, so the routine finds just
            // the contacts still to come.
            mask &= ~(1u << s);
            write_u32(rdram, mask_word, mask);
            const vaddr character = character_of_slot(s);
            const vaddr routine = read_u32(rdram, object + dbobj::contact_routine);
            // A player byte of 0xFF marks a character that no player controls. Such a character
            // reaches the routine only if the object accepts contact from any character.
            const bool player = read_u8(rdram, character + character_record::player) != 0xFF;
            if (routine != 0 && (read_u8(rdram, object + dbobj::contact_any) != 0 || player)) {
                call_address(rdram, ctx, routine, object, character);
            }
            // Read after the routine has run, so a change it makes to the carry flags already
            // counts for this contact.
            const uint8_t flags = read_u8(rdram, object + dbobj::collision_flags);
            if ((flags & dbobj::carries) != 0 && (flags & dbobj::no_carry) == 0) {
                fn::dbobj_carry_character(rdram, ctx, into(character), i);
            }
        }
        // Drops bits 0x80, 0x08 and 0x04 and keeps the rest, among them the 0x60 bits that
        // dynamic_gather.cpp reads as the collision kind. Objects with an empty mask left the loop
        // earlier and keep all their flags.
        write_u8(rdram, object + dbobj::collision_flags, read_u8(rdram, object + dbobj::collision_flags) & 0x73);
    }
}

// Moves a point as if it were fixed to the object during the object's last change of position and
// angles. The offset from the object is turned, and the difference this makes is added to the
// point together with the shift. With the object at x = 100 and untilted, a point at x = 110, a
// half turn about y and a shift of 3, the result is 110 + 3 - 20 = 93.
RECOMP_FUNC void dbobj_carry_point(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    const vaddr px = U32(ctx->r5), py = U32(ctx->r6), pz = U32(ctx->r7);
    // Holds three matrices and the scratch point. The 0x20 bytes below them are left to the calls,
    // since the point transform takes seven words, 28 bytes.
    StackFrame frame(rdram, ctx, 0x20 + 3 * matrix_bytes + 16);
    const vaddr r = frame.at(0x20);
    const vaddr m = r + matrix_bytes;
    const vaddr t = m + matrix_bytes;
    const vaddr scratch = t + matrix_bytes;
    const vaddr object = dbobj_at(rdram, i);
    const Vec3 point{read_f32(rdram, px), read_f32(rdram, py), read_f32(rdram, pz)};
    const Vec3 d{point.x - static_cast<float>(read_s16(rdram, object + dbobj::pos)),
                 point.y - static_cast<float>(read_s16(rdram, object + dbobj::pos + 2)),
                 point.z - static_cast<float>(read_s16(rdram, object + dbobj::pos + 4))};
    // The object's own axes, found by turning the unit axes through its angles in the order x, z,
    // y. Each turn is about an axis already moved by the turns before it, so the order matters. A
    // zero angle would change nothing and is skipped.
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Vec3 angle = read_vec3(rdram, object + dbobj::angles);
    if (angle.x != 0.0f) {
        rotation_about(rdram, ctx, r, angle.x, x);
        y = transform(rdram, ctx, r, y, scratch);
        z = transform(rdram, ctx, r, z, scratch);
    }
    if (angle.z != 0.0f) {
        rotation_about(rdram, ctx, r, angle.z, z);
        y = transform(rdram, ctx, r, y, scratch);
        x = transform(rdram, ctx, r, x, scratch);
    }
    if (angle.y != 0.0f) {
        rotation_about(rdram, ctx, r, angle.y, y);
        x = transform(rdram, ctx, r, x, scratch);
        z = transform(rdram, ctx, r, z, scratch);
    }
    // The changes of angle are applied about the object's present axes, in the same order x, z, y.
    // `t` holds the z turn first and is used again for the y turn once the first product is done.
    const Vec3 change = read_vec3(rdram, object + dbobj::angle_change);
    rotation_about(rdram, ctx, m, change.x, x);
    rotation_about(rdram, ctx, t, change.z, z);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(t), into(m));
    rotation_about(rdram, ctx, t, change.y, y);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(t), into(m));
    const Vec3 moved = transform(rdram, ctx, m, d, scratch);
    const float shift[3] = {static_cast<float>(read_s16(rdram, object + dbobj::pos_change)),
                            static_cast<float>(read_s16(rdram, object + dbobj::pos_change + 2)),
                            static_cast<float>(read_s16(rdram, object + dbobj::pos_change + 4))};
    write_f32(rdram, px, point.x + (shift[0] + (moved.x - d.x)));
    write_f32(rdram, py, point.y + (shift[1] + (moved.y - d.y)));
    write_f32(rdram, pz, point.z + (shift[2] + (moved.z - d.z)));
}

// Carries the position and turns the character by the object's change about y. A null character or
// an index outside the table is ignored; the comparison is unsigned, so a negative index fails it
// too.
RECOMP_FUNC void dbobj_carry_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t i = U32(ctx->r5);
    if (character == 0 || i >= U32(read_s32(rdram, dbobj_count))) return;
    StackFrame frame(rdram, ctx, 32);
    const vaddr pos = character + character_record::pos;
    fn::dbobj_carry_point(rdram, ctx, i, into(pos), into(pos + 4), into(pos + 8));
    const vaddr object = dbobj_at(rdram, i);
    const float v = static_cast<float>(read_u16(rdram, character + character_record::heading)) +
                    read_f32(rdram, object + dbobj::angle_change + 4) * read_f32(rdram, degrees_to_yaw_steps);
    // All bits set below zero; only the low 16 bits stay.
    const uint32_t steps = float_to_unsigned(v);
    // The heading wraps at 16 bits: 0xFFF0 plus 0x20 steps is 0x10010, stored as 0x0010.
    write_u16(rdram, character + character_record::heading, static_cast<uint16_t>(steps));
    if (read_u8(rdram, character + character_record::ledge_state) == 0) return;
    const uint32_t slot = (character - character_data::character_records) / character_record::size;
    // The standing table holds object index plus one, so an entry of 0 matches no object. The yaw
    // follows the heading only for a character with a ledge state that stands on this very object.
    if (read_u16(rdram, char_standing_dbobj + 2 * slot) == i + 1) {
        write_u16(rdram, character + character_record::yaw, static_cast<uint16_t>(steps));
    }
}

// Goes once through the objects' vertex buffers and frees those no longer needed. Without a buffer
// table there is nothing to do.
RECOMP_FUNC void dbobj_vertex_buffers_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr buffers = read_u32(rdram, dbobj_vertex_buffers);
    const vaddr timers = read_u32(rdram, dbobj_buffer_timers);
    if (buffers == 0) return;
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t i = 0; static_cast<int32_t>(i) < read_s32(rdram, dbobj_count); i++) {
        const vaddr word = buffers + 4 * i;
        const vaddr buffer = read_u32(rdram, word);
        const vaddr object = dbobj_at(rdram, i);
        const bool held = (read_u8(rdram, object + dbobj::state) & dbobj::buffer_held) != 0;
        // A foreign buffer belongs to someone else: its pointer is dropped once the object no
        // longer holds it, but the memory is not freed here.
        if ((read_u8(rdram, object + dbobj::flags) & dbobj::foreign_buffer) != 0) {
            if (!held) write_u32(rdram, word, 0);
            continue;
        }
        if (buffer == 0) continue;
        // These buffers wait for their timer. A timer of 2 goes to 1 and then 0 on the first two
        // calls, and the third call frees the buffer. Other buffers are freed at once, whatever
        // their timer says.
        if (read_u8(rdram, object + dbobj::matrix_kind) == 3 || held) {
            const uint8_t timer = read_u8(rdram, timers + i);
            if (timer != 0) {
                write_u8(rdram, timers + i, timer - 1);
                continue;
            }
        }
        heap::free(rdram, ctx, buffer);
        // The cleared word keeps the next call from freeing the same buffer twice.
        write_u32(rdram, word, 0);
    }
}

// Marks an object as removed and then cuts removed objects off the end of the table. An index
// outside the table skips the marking but still trims.
RECOMP_FUNC void dbobj_clear(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t i = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    if (i < U32(read_s32(rdram, dbobj_count))) {
        const vaddr object = dbobj_at(rdram, i);
        const vaddr shadow = read_u32(rdram, object + dbobj::shadow_object);
        // The shadow is a separate object that points back at this one, so it goes first, and its
        // pointer is cleared so that a second clear does not destroy it again.
        if (shadow != 0) fn::object_destroy(rdram, ctx, into(shadow));
        write_u32(rdram, object + dbobj::shadow_object, 0);
        write_u8(rdram, object + dbobj::flags, read_u8(rdram, object + dbobj::flags) | dbobj::removed);
        write_u8(rdram, object + dbobj::no_collision, 1);
    }
    // A removed object in the middle stays until those behind it are gone. In a table of 5 where
    // object 3 was removed earlier, clearing object 4 drops both and leaves a count of 3.
    for (;;) {
        const int32_t count = read_s32(rdram, dbobj_count);
        if (count == 0) break;
        const vaddr last = dbobj_at(rdram, static_cast<uint32_t>(count - 1));
        if ((read_u8(rdram, last + dbobj::flags) & dbobj::removed) == 0) break;
        write_u32(rdram, dbobj_count, static_cast<uint32_t>(count - 1));
        // The grouped objects are the table's last ones.
        if (const int32_t grouped = read_s32(rdram, dbobj_group_count); grouped != 0) {
            write_u32(rdram, dbobj_group_count, static_cast<uint32_t>(grouped - 1));
        }
    }
}

// The sound system's callbacks take four words; the second and fourth are not read.
// contract: 4 words -> v0; writes a0
RECOMP_FUNC void dbobj_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4);
    const vaddr word = U32(ctx->r6);
    const vaddr object = read_u32(rdram, slot + 0x18);
    ctx->r2 = 1;
    if (object == 0) return;
    const bool forced = word != 0 && read_u32(rdram, word) != 0;
    if (!forced && read_u32(rdram, slot + 0x1C) != 0) return;
    write_u32(rdram, slot + 0x1C, 1);
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, slot + 2 + 2 * k, read_u16(rdram, object + dbobj::pos + 2 * k));
    ctx->r2 = 0;
}

// Starts, replaces or stops the sound whose handle the object keeps. Flag 1 leaves a sound alone
// if the same id is already on the handle, flag 2 plays it at a fixed place, flag 4 plays it
// without keeping its handle, and flag 8 leaves the old handle out of the new start. Id -1 stops
// the present sound.
RECOMP_FUNC void object_sound_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t id = S32(ctx->r5);
    // The one-shot and replayed sounds take the volume's low 16 bits; the
    // positioned sound keeps the whole word.
    const uint32_t volume = U32(ctx->r6);
    // Just the low 16 bits count, with their sign: 0xFFFF becomes -1.
    const uint32_t d1 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(U32(ctx->r7))));
    const uint32_t d2 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(arg_word(rdram, ctx, 4))));
    const uint32_t flags = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr handle_at = object + dbobj::sound;
    uint32_t h = read_u16(rdram, handle_at);
    if ((flags & 1) != 0 && h != 0 && S32(fn::sound_handle_sound_id(rdram, ctx, h)) == id) return;
    if (id == -1) {
        if (h != 0) {
            fn::sound_stop(rdram, ctx, h);
            write_u16(rdram, handle_at, 0);
        }
        return;
    }
    const uint32_t k = (flags & 8) != 0 ? 0 : h;
    const auto coord = [&](uint32_t n) {
        return static_cast<uint32_t>(static_cast<int32_t>(read_s16(rdram, object + dbobj::pos + 2 * n)));
    };
    const uint32_t x = coord(0), y = coord(1), z = coord(2);
    const uint32_t sound = static_cast<uint32_t>(id);
    if ((flags & 4) != 0) {
        fn::sound_play_3d_impl(rdram, ctx, k, sound, volume & 0xFFFF, 0u, 0u, 0xFFFFFFFFu, x, y, z, d1, d2);
        // The handle is given up after this kind of start. With flag 8 the old sound was not
        // touched, so its handle is written back unchanged below.
        if ((flags & 8) == 0) h = 0;
    } else {
        if (k != 0) fn::sound_stop_deferred(rdram, ctx, k);
        if ((flags & 2) != 0) {
            h = U32(fn::sound_play_3d_impl(rdram, ctx, 0u, sound, volume & 0xFFFF, 0u, 0u, 0xFFFFFFFFu, x, y, z, d1, d2));
        } else {
            // Registers dbobj_sound_follow with the object as its owner, so the sound can ask for
            // the position later. The two distances go in the opposite order to the calls above.
            h = U32(fn::sound_play_at_position(rdram, ctx, sound & 0xFFFF, x, y, z, volume, d2, d1,
                                               fn::dbobj_sound_follow.address, object, 0u, 0u, 0u));
        }
    }
    write_u16(rdram, handle_at, static_cast<uint16_t>(h));
}

// Finds the sounds by the same pair of callback and object that object_sound_update passes when it
// starts a positioned sound, so both places must keep using the same pair.
RECOMP_FUNC void dbobj_sounds_retune(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t a = U32(ctx->r5), b = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 32);
    fn::sound_positional_set_by_owner(rdram, ctx, fn::dbobj_sound_follow.address, object, 0u, a, b);
}

// Checks the vertex pointers of both triangle sets in three rooms, and then stores the caller's
// three words. In other rooms it does nothing, and after a bad pointer the words are not stored.
RECOMP_FUNC void col_triangles_check(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t words[3] = {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6)};
    const uint32_t room = read_u32(rdram, current_room);
    if (room != 0x12 && room != 0x13 && room != 0x36) return;
    for (uint32_t set = 0; set < 2; set++) {
        const vaddr triangles = read_u32(rdram, col_set_triangles + 4 * set);
        const uint32_t count = read_u32(rdram, col_set_counts + 4 * set);
        for (uint32_t t = 0; t < 3 * count; t++) {
            const uint32_t vertex = read_u32(rdram, triangles + 4 * t);
            // A pointer must have 8 as its top hex digit and be a multiple of 4: 0x80123450
            // passes, 0x80123452 does not.
            if ((vertex >> 28) != 8 || (vertex & 3) != 0) {
                raise_fatal(rdram, ctx, FatalCode::GFX_LIST_CHECK, fn::col_triangles_check.address);
                return;
            }
        }
    }
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, check_words + 4 * i, words[i]);
}

namespace {
// dbobj_sound_follow and col_triangles_check take their address from their declarations, because
// the code above passes those same addresses to the sound and fatal error calls.
const GameFunction functions[] = {
    GAME_FUNC(dbobj_touched_by, 0x15114050, 0),
    GAME_FUNC(dbobj_first_toucher, 0x151140C4, 0),
    GAME_FUNC(dbobj_contacts_process, 0x15114188, 0),
    GAME_FUNC(dbobj_carry_point, 0x15114348, 0),
    GAME_FUNC(dbobj_carry_character, 0x1511473C, 0),
    GAME_FUNC(dbobj_rotation_matrix, 0x151148A8, 0),
    GAME_FUNC(dbobj_build_matrix, 0x1511490C, 0),
    GAME_FUNC(dbobj_find, 0x151149AC, 0),
    GAME_FUNC(dbobj_vertex_buffers_release, 0x15114A1C, 0),
    GAME_FUNC(dbobj_clear, 0x15114B94, 0),
    GAME_FUNC(dbobj_sound_follow, fn::dbobj_sound_follow.address, 0),
    GAME_FUNC(object_sound_update, 0x15114D24, 0),
    GAME_FUNC(dbobj_sounds_retune, 0x15114F04, 0),
    GAME_FUNC(col_triangles_check, fn::col_triangles_check.address, 0),
};
} // namespace

extern const FunctionTable dbobj_functions = functions;

} // namespace game
