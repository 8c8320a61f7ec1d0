#pragma once
// Lit objects: listed objects the dynamic lights shine on (model pieces,
// debris chunks, trails). Like the generic handler objects they carry small
// routine indices and a kind word; they also own one light-set array per
// view and a light state, and their draw emits the view's light set first.
#include "game/hud/floor_contact.h"
#include "game/record_view.h"

namespace game {

// The 28-byte descriptor a creator prepares; copied to the object at +0x10.
namespace lit_object_desc {
inline constexpr uint32_t size = 28;
using record = RecordBlock<size>;
inline constexpr uint32_t position = 0x00;
inline constexpr RecordField<int16_t> timer{0x0C};
inline constexpr RecordField<uint16_t> flags{0x0E};
inline constexpr RecordField<int32_t> kind{0x10};
inline constexpr RecordField<int8_t> third{0x14};
inline constexpr RecordField<uint8_t> part_count{0x15};
inline constexpr RecordField<uint32_t> light_word{0x18};
} // namespace lit_object_desc

namespace lit_object {
inline constexpr uint32_t header_size = 0xA0;
inline constexpr uint32_t desc = 0x10, position = 0x10;
inline constexpr RecordField<int16_t> timer{0x1C};
inline constexpr RecordField<uint16_t> flags{0x1E};
inline constexpr RecordField<int32_t> kind{0x20};
inline constexpr RecordField<int8_t> third{0x24};  // -1 = none, read with flag 0x10
inline constexpr RecordField<uint8_t> part_count{0x25};
inline constexpr RecordField<uint32_t> light_word{0x28};
inline constexpr RecordField<int8_t> live{0x2C}, first_part{0x2D}, end_part{0x2E};
inline constexpr RecordField<uint8_t> first{0x2F}, second{0x30}, draw{0x31};  // 0 = none
// The ObjectLightBlock: lights per array, state byte, four per-view arrays,
// light state, light parameter word.
inline constexpr uint32_t light_block = 0x34;
inline constexpr RecordField<uint32_t> lights{0x34};
inline constexpr RecordField<uint8_t> light_set_state{0x38};
inline constexpr uint32_t light_arrays = 0x3C;
inline constexpr RecordField<uint32_t> light_state{0x4C}, light_param{0x50};
inline constexpr uint32_t light_position = 0x54;
inline constexpr uint32_t floor_contact = 0x60;
inline constexpr RecordField<uint8_t> floor_contact_flags{0x7C};
inline constexpr uint32_t scratch_slots = 0x84;
inline constexpr RecordField<uint32_t> parts{0x94}, tail{0x98};

inline constexpr uint16_t counts_down = 0x01, uses_third = 0x10, passes_light_word = 0x20, second_class = 0x40;
inline constexpr uint8_t object_class = 34, object_class_b = 77;
} // namespace lit_object

namespace lit_object_data {
inline constexpr vaddr update_a = 0x8008A200;     // 15 routines: (object) -> 0 ends it
inline constexpr vaddr update_b = 0x8008A23C;     // 18
inline constexpr vaddr update_c = 0x8008A284;     // 8
inline constexpr vaddr draw_routines = 0x8008A2A4;  // 19: (object, list, view) -> list
inline constexpr vaddr kind_destroy = 0x8008A2F0;   // 20: (object)
inline constexpr vaddr kind_free = 0x8008A340;      // 20: (object)
inline constexpr vaddr kind_message = 0x8008A390;   // 20 or 0: (object, data, message)
inline constexpr uint32_t update_a_count = 15, update_b_count = 18, update_c_count = 8, draw_count = 19;
inline constexpr uint32_t kind_count = 20;
inline constexpr vaddr event_classes = 0x800A5760;  // two class words
// The room's light set, per view (and per frame parity for the record).
inline constexpr vaddr room_arrays = 0x800D9E10, room_byte_a = 0x800D9E20, room_byte_b = 0x800D9E21;
inline constexpr vaddr room_records = 0x800D9BD0;
} // namespace lit_object_data

// -> the object or 0.
GAME_ROUTINE(lit_object_create, 0x15147A80,
             PtrOrNull(Ptr descriptor, uint32_t tail_size, uint32_t part_size, uint8_t first_update,
                       uint8_t second_update, uint8_t draw, uint32_t lights, uint32_t light_word, PtrOrNull contact,
                       uint8_t tag, uint32_t group));
// The class routines; the draw -> the display list after the object.
GAME_ROUTINE(lit_object_update, 0x15147740, void(Out object));
GAME_ROUTINE(lit_object_draw, 0x15147C4C, Ptr(Out list, Out object, uint32_t viewport));
GAME_ROUTINE(lit_object_message, 0x15147D1C, void(Ptr object, PtrOrNull data, uint8_t message));
// The class destroy and free routines: the kind's routine, arguments passed on.
GAME_ROUTINE(lit_object_kind_destroy, 0x151479E0, void(Ptr object));
// The free routine passes on every argument -> the kind's routine's result.
GAME_ROUTINE(lit_object_kind_hook, 0x15147A30, uint32_t(Ptr object, Words further));
// -> the list after the view's light set; nothing without an array or state.
GAME_ROUTINE(object_lights_emit, 0x151462C8,
             Ptr(Out list, Out block, uint8_t mode, PtrOrNull character, uint8_t id, uint32_t viewport, Ptr position,
                 uint8_t flags, uint32_t light_word));
// The releases and the two end forms.
GAME_ROUTINE(lit_object_scratch_release, 0x151478D0, void(Ptr object));
GAME_ROUTINE(lit_object_release_lights, 0x1514795C, void(Ptr object));
GAME_ROUTINE(lit_object_destroy_retire, 0x151478F4, void(Ptr object));
GAME_ROUTINE(lit_object_destroy_free, 0x15147928, void(Ptr object));
GAME_ROUTINE(lit_chunk_destroy, 0x15149104, void(Ptr object));
// To both groups of the two classes game data lists.
GAME_ROUTINE(broadcast_event_b, 0x15147D64, void(PtrOrNull data, uint8_t message));

} // namespace game
