#pragma once
// Character attachments: models carried on a character's joints (held
// items, replacement limbs, props with animations, lit or sounding objects).
// Every attachment of every character is a 92-byte heap record in one doubly
// linked list, newest first; a record names its owner by the character's id,
// follows a joint of the owner (or of a parent attachment), and may run an
// update handler of the game's table once a frame.
#include "game/record_view.h"

namespace game {

#define GAME_CHAR_ATTACHMENT_FIELDS(X)                                                              \
    X(owner_id, 0x00, uint8_t, 1)                                                                   \
    X(model, 0x01, uint8_t, 1)                                                                      \
    X(joint, 0x02, uint8_t, 1)                                                                      \
    X(alpha, 0x03, uint8_t, 1)            /* 0 not drawn */                                         \
    X(flags, 0x04, uint8_t, 1)            /* attachment_flags */                                    \
    X(updated, 0x05, uint8_t, 1)          /* not drawn before its first update */                   \
    X(set, 0x06, uint8_t, 1)              /* the attach set: the key of every lookup */             \
    X(handler, 0x07, uint8_t, 1)          /* index of the update handler table; 0 none */           \
    X(own_vertices, 0x08, uint8_t, 1)     /* vertices are private copies */                         \
    X(loaded, 0x09, uint8_t, 1)           /* the model is held */                                   \
    X(anim_filter, 0x0A, uint16_t, 3)     /* first non-zero: lives only in these animations */      \
    X(hidden_lists, 0x13, uint8_t, 1)     /* bit i: display list i not drawn */                     \
    X(list_count, 0x14, uint8_t, 1)                                                                 \
    X(desc_byte4, 0x15, uint8_t, 1)                                                                 \
    X(matrix_mode, 0x16, uint8_t, 1)      /* 4: the joint without its scale, times `scale` */       \
    X(instance_anims, 0x17, int8_t, 1)    /* -1 static model, else a ModelInstance's set */         \
    X(texture_a, 0x18, uint16_t, 1)       /* texture asset of segment 6; 0 none */                  \
    X(texture_b, 0x1A, uint16_t, 1)       /* segment 7 */                                           \
    X(lifetime, 0x1C, uint16_t, 1)        /* ticks; 0xFFFF unlimited */                             \
    X(parent_set, 0x1E, uint16_t, 1)      /* 0 the owner's joint; else that set's attachment */     \
    X(parent_joint, 0x20, uint16_t, 1)                                                              \
    X(spin, 0x22, int16_t, 1)             /* about the third axis, 65536 a full turn */             \
    X(lists, 0x24, uint32_t, 1)           /* the model's display-list table */                      \
    X(vertices, 0x28, uint32_t, 2)        /* per frame parity */                                    \
    X(model_extra, 0x30, uint32_t, 1)                                                               \
    X(matrix_buffer, 0x34, uint32_t, 1)   /* two fixed matrices, one per parity; 0 none */          \
    X(handler_word, 0x38, int32_t, 1)                                                               \
    X(handler_word2, 0x3C, int32_t, 1)                                                              \
    X(scale, 0x40, float, 1)                                                                        \
    X(offset, 0x44, uint32_t, 1)          /* 24 bytes: offset x, y, z; rotation x, y, z degrees */  \
    X(instance, 0x48, uint32_t, 1)        /* ModelInstance; 0 static */                             \
    X(mirror_matrices, 0x4C, uint32_t, 2) /* per parity: the reflections' matrices */               \
    X(next, 0x54, uint32_t, 1)            /* older record */                                        \
    X(prev, 0x58, uint32_t, 1)

namespace char_attachment {
inline constexpr uint32_t size = 92;
GAME_CHAR_ATTACHMENT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHAR_ATTACHMENT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace char_attachment

namespace attachment_flags {
inline constexpr uint8_t lit = 0x01, translucent = 0x02, matrix_buffer = 0x04, duplicates = 0x08, shared_vertices = 0x10;
} // namespace attachment_flags

namespace attachment_data {
inline constexpr vaddr char_attachment_list = 0x800C3EE0;       // newest record
inline constexpr vaddr attachment_update_handlers = 0x800841C0;  // game data: routine address per index
inline constexpr vaddr translucent_modes = 0x80082FC0;           // game data display lists
inline constexpr vaddr opaque_modes = 0x80083140;
inline constexpr vaddr ambient_request = 0x800DCD7C;             // word: an ambient colour request is active
inline constexpr vaddr light_context = 0x800D9E28;
inline constexpr uint32_t unlimited = 0xFFFF;
inline constexpr uint32_t matrix_buffer_bytes = 128;
inline constexpr uint32_t offset_bytes = 24;
inline constexpr uint8_t scaled_matrix_mode = 4;
inline constexpr uint32_t all_of_set = 255;
} // namespace attachment_data

// (character, model, joint, flags, sp: byte 4, matrix mode, lifetime, set,
// handler, filter*, instance set, parent set, parent joint) -> record or 0
RECOMP_FUNC void char_attachment_create(uint8_t* rdram, recomp_context* ctx);
// (record, mode): 0 the normal removal (buffers handed back tagged to live
// three frames more), any other frees everything and skips the side effects.
RECOMP_FUNC void char_attachment_free(uint8_t* rdram, recomp_context* ctx);
// (character, set, n) -> 1 when one was removed; n 255: all of the set.
RECOMP_FUNC void char_remove_attachment_nth(uint8_t* rdram, recomp_context* ctx);
// (character, set) -> 1 when any was removed.
RECOMP_FUNC void char_remove_attachments(uint8_t* rdram, recomp_context* ctx);
// (character) -> 1 when any was removed.
RECOMP_FUNC void char_remove_all_attachments(uint8_t* rdram, recomp_context* ctx);
// (character, set, n) -> the n-th record of the set, newest first, or 0.
RECOMP_FUNC void char_find_attachment(uint8_t* rdram, recomp_context* ctx);
// (character) -> its newest record or 0.
RECOMP_FUNC void char_first_attachment(uint8_t* rdram, recomp_context* ctx);
// (set, character or 0) -> the character's newest of the set, else anyone's.
RECOMP_FUNC void attachment_find_in_set(uint8_t* rdram, recomp_context* ctx);
// (character, word array*) -> count
RECOMP_FUNC void char_attachments_collect(uint8_t* rdram, recomp_context* ctx);
// (character, set, alpha, n)
RECOMP_FUNC void char_attachment_set_opacity(uint8_t* rdram, recomp_context* ctx);
// (id a, id b)
RECOMP_FUNC void attachments_swap_owner(uint8_t* rdram, recomp_context* ctx);
// (record, offset x, y, z, rotation x, y, z): six floats as words.
RECOMP_FUNC void char_attachment_set_offset(uint8_t* rdram, recomp_context* ctx);
// (record, owner) -> 0 done, 1 failed
RECOMP_FUNC void char_attachment_load_model(uint8_t* rdram, recomp_context* ctx);

// Once a frame: owners, handlers, matrices and lifetimes.
RECOMP_FUNC void attachments_update(uint8_t* rdram, recomp_context* ctx);
// (record, owner, frame out*, base out*) -> 1, or 0 when it has no matrix.
RECOMP_FUNC void attachment_world_matrix(uint8_t* rdram, recomp_context* ctx);
// (attacher, target, set, joint, keep flag, zero flag) -> record or 0
RECOMP_FUNC void char_attach_to_joint(uint8_t* rdram, recomp_context* ctx);

// (dl, view, pass 0 opaque / 1 translucent / 2 overlay) -> dl
RECOMP_FUNC void attachments_draw_pass(uint8_t* rdram, recomp_context* ctx);
// (dl, character, view, mirror flag) -> dl
RECOMP_FUNC void char_draw_attachments(uint8_t* rdram, recomp_context* ctx);
// (dl, record, owner, view, mirror flag) -> dl
RECOMP_FUNC void attachment_draw(uint8_t* rdram, recomp_context* ctx);

// (record, owner): the model's start effect on its owner.
RECOMP_FUNC void func_15031A50(uint8_t* rdram, recomp_context* ctx);
// (record): the model's stop effect.
RECOMP_FUNC void func_15031C14(uint8_t* rdram, recomp_context* ctx);
// (character): flattens the joints of `zone_off_mask` (the hidden joints).
RECOMP_FUNC void char_joints_collapse_hidden(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chars_secondary_pass(uint8_t* rdram, recomp_context* ctx);

// Update handlers of the game's table: (record, owner) -> 0 keeps it.
RECOMP_FUNC void attach_handler_texture_cycle(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_texture_by_anim(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_follow_anim_index(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_play_once(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_dry_timer(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_water_hide(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_spin(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_anim_whitelist(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_texture_blink(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_flash(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_loop_sound(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_delayed_sound(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_owner_state3(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_weapon9(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void attach_handler_weapon12(uint8_t* rdram, recomp_context* ctx);
// The prop follower: the owner's animation picks the prop's, at its time.
RECOMP_FUNC void func_15031FC8(uint8_t* rdram, recomp_context* ctx);
// (record, owner) -> 0: model 55's texture moves 100 units of s a frame.
RECOMP_FUNC void attach_texture_scroll_step(uint8_t* rdram, recomp_context* ctx);
// The positional sound callback of the attachments' looping sounds: (slot,
// _, volume*, _, _, _, sound id copy*) -> 1 ends the sound.
RECOMP_FUNC void attach_sound_callback(uint8_t* rdram, recomp_context* ctx);
inline constexpr vaddr attach_sound_callback_address = 0x15033BDC;

} // namespace game
