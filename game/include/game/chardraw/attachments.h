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

GAME_ROUTINE(char_attachment_create, 0x15030AF4, PtrOrNull(Out character, uint8_t model, uint8_t joint, uint8_t flags, uint8_t byte4, uint8_t matrix_mode, int16_t lifetime, uint8_t set, uint8_t handler, Ptr filter, int8_t anim_set, uint16_t parent_set, uint16_t parent_joint));
// 0 the normal removal (buffers handed back tagged to live three frames more), any other frees everything and skips the
// side effects.
GAME_ROUTINE(char_attachment_free, 0x15030158, void(Ptr record, int32_t mode));
// -> 1 when one was removed; n 255: all of the set.
GAME_ROUTINE(char_remove_attachment_nth, 0x15030310, uint32_t(Ptr character, uint8_t set, uint8_t n));
// -> 1 when any was removed.
GAME_ROUTINE(char_remove_attachments, 0x150302F0, uint32_t(Ptr character, uint8_t set));
// -> 1 when any was removed.
GAME_ROUTINE(char_remove_all_attachments, 0x150303E4, uint32_t(Ptr character));
// -> the n-th record of the set, newest first, or 0.
GAME_ROUTINE(char_find_attachment, 0x1503195C, PtrOrNull(Ptr character, uint8_t set, uint32_t n));
// -> its newest record or 0.
GAME_ROUTINE(char_first_attachment, 0x15033E84, PtrOrNull(Ptr character));
// -> the character's newest of the set, else anyone's.
GAME_ROUTINE(attachment_find_in_set, 0x150319CC, PtrOrNull(uint8_t set, PtrOrNull character));
// -> count
GAME_ROUTINE(char_attachments_collect, 0x15033E28, uint32_t(Ptr character, Out out));
GAME_ROUTINE(char_attachment_set_opacity, 0x1503192C, void(Ptr character, uint8_t set, uint8_t alpha, uint32_t n));
GAME_ROUTINE(attachments_swap_owner, 0x15033EC4, void(uint8_t a, uint8_t b));
GAME_ROUTINE(char_attachment_set_offset, 0x15030D54, void(Out record, float x, float y, float z, float rx, float ry, float rz));
// -> 0 done, 1 failed
GAME_ROUTINE(char_attachment_load_model, 0x1502FFD8, uint32_t(Out record, Ptr owner));

// Once a frame: owners, handlers, matrices and lifetimes.
GAME_ROUTINE(attachments_update, 0x15030468, void());
// -> 1, or 0 when it has no matrix.
GAME_ROUTINE(attachment_world_matrix, 0x15031070, uint32_t(Ptr record, Ptr owner, OutTo<uint32_t> frame, OutTo<uint32_t> base));
GAME_ROUTINE(char_attach_to_joint, 0x150335C8, PtrOrNull(Ptr attacher, Out target, uint8_t set, uint8_t joint, uint32_t keep_matrix, uint32_t zero_offset));

GAME_ROUTINE(attachments_draw_pass, 0x15030E08, Ptr(Out dl, int16_t view, uint32_t mode));
GAME_ROUTINE(char_draw_attachments, 0x15030F94, Ptr(Out dl, Out character, uint32_t view, uint32_t mirror));
GAME_ROUTINE(attachment_draw, 0x150311C4, Ptr(Out dl, Ptr record, Out owner, uint32_t view, uint32_t mirror));

// The model's start effect on its owner.
GAME_ROUTINE(func_15031A50, 0x15031A50, void(Out record, Out owner));
// The model's stop effect.
GAME_ROUTINE(func_15031C14, 0x15031C14, void(Ptr record));
// Flattens the joints of `zone_off_mask` (the hidden joints).
GAME_ROUTINE(char_joints_collapse_hidden, 0x15034728, void(Ptr character));
GAME_ROUTINE(chars_secondary_pass, 0x150347E8, void());

// Update handlers of the game's table: (record, owner) -> 0 keeps it.
GAME_ROUTINE(attach_handler_texture_cycle, 0x15031E2C, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_texture_by_anim, 0x15031E7C, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_follow_anim_index, 0x150331B8, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_play_once, 0x1503327C, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_dry_timer, 0x15033328, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_water_hide, 0x150333A8, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_spin, 0x15033440, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_anim_whitelist, 0x1503378C, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_texture_blink, 0x150337E4, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_flash, 0x15033838, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_loop_sound, 0x150339C8, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_delayed_sound, 0x15033AD8, uint32_t(Out record, Ptr owner));
GAME_ROUTINE(attach_handler_owner_state3, 0x15033E00, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_weapon9, 0x15033F0C, uint32_t(Ptr record, Ptr owner));
GAME_ROUTINE(attach_handler_weapon12, 0x15033F70, uint32_t(Ptr record, Ptr owner));
// The prop follower: the owner's animation picks the prop's, at its time.
GAME_ROUTINE(func_15031FC8, 0x15031FC8, uint32_t(Out record, Ptr owner));
// -> 0: model 55's texture moves 100 units of s a frame.
GAME_ROUTINE(attach_texture_scroll_step, 0x150334B8, uint32_t(Ptr record, Ptr owner));
// The positional sound callback of the attachments' looping sounds: (slot,
// _, volume*, _, _, _, sound id copy*) -> 1 ends the sound.
GAME_ROUTINE(attach_sound_callback, 0x15033BDC, uint32_t(Out slot, Ptr not_read_a, Ptr volume, Ptr not_read_b, Ptr not_read_c, Ptr not_read_d, Out id_copy));

} // namespace game
