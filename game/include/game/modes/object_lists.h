#pragma once
// The classed object lists: every short-lived game object (effects, particles,
// sprites, emitters, dialogue boxes, set pieces) is a heap block that starts
// with a ListedObject header and sits in the list of its class (0..103) and
// group (0 or 1). Each class has a descriptor of handlers in game data. List
// walks go through one cursor protocol (object_walk), so any handler may
// destroy or free any object, its own or the next, during any walk.
#include "game/framework/state_resets.h"
#include "game/record_view.h"

namespace game {

// The 16-byte header of every listed object; the class payload follows.
#define GAME_LISTED_OBJECT_FIELDS(X) \
    X(class_no, 0x00, uint8_t, 1)    \
    X(group, 0x01, uint8_t, 1)       \
    X(view_mask, 0x02, uint8_t, 1)   /* bit v: shown in view v */ \
    X(prev, 0x04, uint32_t, 1)       \
    X(next, 0x08, uint32_t, 1)       \
    X(tag, 0x0C, uint8_t, 1)  /* scene tag; 0xFF = not tied to a scene */

namespace listed_object {
inline constexpr uint32_t size = 16;
inline constexpr uint32_t payload = 0x10;
inline constexpr uint8_t untagged = 0xFF;
GAME_LISTED_OBJECT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_LISTED_OBJECT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace listed_object

// A class's handlers (game function addresses, 0 = none).
#define GAME_OBJECT_CLASS_DESCRIPTOR_FIELDS(X)                                   \
    X(update, 0x00, uint32_t, 1)       /* (object) */                            \
    X(late_update, 0x04, uint32_t, 1)  /* (object) */                            \
    X(draw, 0x08, uint32_t, 1)         /* (list, object, view) -> list */        \
    X(view_pass, 0x0C, uint32_t, 1)    /* (object) */                            \
    X(class_dl, 0x10, uint32_t, 1)     /* display list called before the class */ \
    X(pre_draw, 0x14, uint32_t, 1)     /* (list, class, group, view) -> list */  \
    X(frame_hook, 0x18, uint32_t, 1)   /* () */                                  \
    X(message, 0x1C, uint32_t, 1)      /* (object, data, message) */             \
    X(post_draw, 0x20, uint32_t, 1)    /* (list, class, view) -> list */         \
    X(class_dl_end, 0x24, uint32_t, 1) /* display list called after the class */ \
    X(destroy, 0x28, uint32_t, 1)      /* (object); 0 = retire */                \
    X(free, 0x2C, uint32_t, 1)         /* (object); 0 = unlink and release */    \
    X(overflow_mode, 0x30, int8_t, 1)  /* 1 per object, 0 whole class */

namespace object_class_descriptor {
inline constexpr uint32_t size = 52;
GAME_OBJECT_CLASS_DESCRIPTOR_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_OBJECT_CLASS_DESCRIPTOR_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace object_class_descriptor

namespace object_data {
inline constexpr vaddr object_classes = 0x8008B4A8;  // 104 descriptors, game data
inline constexpr uint32_t class_count = state_data::object_classes;
inline constexpr uint32_t group_count = 2;
inline constexpr uint32_t group_stride = class_count * 4;
inline constexpr vaddr object_cursor_count = 0x800DD190;  // s8: innermost walk, -1 none
inline constexpr vaddr object_cursors = 0x800DD198;       // 6 words
inline constexpr int32_t cursor_slots = 6;
inline constexpr uint32_t parked_class = 0;
inline constexpr uint32_t retired_class = 1;
inline constexpr uint32_t last_updated_class = 100;  // classes 0..100 update and clear at transitions
} // namespace object_data

constexpr vaddr object_list_head(uint32_t group, uint32_t cls) {
    return state_data::object_lists + group * object_data::group_stride + cls * 4;
}
constexpr vaddr object_class_descriptor_of(uint32_t cls) {
    return object_data::object_classes + cls * object_class_descriptor::size;
}

// Class and group numbers as the list code may use them. Outside them a list
// routine would address memory beyond the heads and descriptors: it logs the
// call (naming `what`) and does nothing instead.
bool object_list_valid(uint32_t group, uint32_t cls, const char* what);

// The walk protocol's two halves: enter raises object_cursor_count and
// returns the new level, or -1 after stopping the game with the fatal error
// when six walks are already nested; leave lowers the count.
int32_t object_walk_enter(uint8_t* rdram, recomp_context* ctx);
void object_walk_leave(uint8_t* rdram);

// Visits every object of the list (group, cls), newest first. The object that
// follows is kept in the walk's cursor before each visit and read back after
// it, so visit may end any object (object_destroy and object_free move the
// cursors off it). The level is raised even for an empty list.
template <typename Visit>
void object_walk(uint8_t* rdram, recomp_context* ctx, uint32_t group, uint32_t cls, Visit&& visit) {
    if (!object_list_valid(group, cls, "walk")) return;
    const int32_t level = object_walk_enter(rdram, ctx);
    if (level < 0) return;
    const vaddr cursor = object_data::object_cursors + 4 * static_cast<uint32_t>(level);
    for (vaddr object = read_u32(rdram, object_list_head(group, cls)); object != 0; object = read_u32(rdram, cursor)) {
        write_u32(rdram, cursor, load(rdram, object, listed_object::next));
        visit(object);
    }
    object_walk_leave(rdram);
}

// Native code another subsystem runs on every end of an object of a class
// (object_destroy of classes 2..103 and object_free), before the class's own
// handler: a place to release what the object holds outside its block.
using ObjectEndHook = void(uint8_t* rdram, recomp_context* ctx, vaddr object);
ObjectEndHook* set_object_end_hook(uint32_t cls, ObjectEndHook* hook);

// The object, or 0 when the heap gave no block.
GAME_ROUTINE(object_create, 0x15167A68, PtrOrNull(uint32_t cls, uint32_t group, uint32_t size, uint32_t alignment, uint8_t tag, uint8_t request));
// At the head of the list of its group and that class.
GAME_ROUTINE(object_link, 0x15168A4C, void(Out object, uint32_t cls));
// Out of the list its class and group name.
GAME_ROUTINE(object_unlink, 0x15168A9C, void(Ptr object));
GAME_ROUTINE(object_move_to_class, 0x15168B10, void(Out object, uint32_t cls));
GAME_ROUTINE(object_retire, 0x15169804, void(Out object));
GAME_ROUTINE(object_park, 0x15168A2C, void(Out object));
GAME_ROUTINE(object_destroy, 0x1516972C, void(Out object));
GAME_ROUTINE(object_free, 0x1516979C, void(Out object));
GAME_ROUTINE(object_unlink_free, 0x15169824, void(Out object));
// Every live cursor on the object moves to its next.
GAME_ROUTINE(object_cursors_skip, 0x151696DC, void(Ptr object));

} // namespace game
