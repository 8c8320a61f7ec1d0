/*
 * Creates one camera record per view and gives each its starting state. camera_setup loads the
 * room's camera table, allocates the records and their side buffers, then runs camera_init on each
 * record. camera_init clears and fills the record, places the character at the entrance, then
 * calls camera_apply_level_preset, which picks a routine address from a table by a byte in the
 * level header. Nearly all presets are short step lists carried out by run_preset; func_15006010
 * is written out because it branches on live state. Records sit in emulated memory and are reached
 * by byte offset, and arguments arrive in r4 to r7.
 */
#include "game/framework/camera_setup.h"

#include <bit>
#include <cmath>
#include <initializer_list>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_info.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/camera/camera.h"
#include "game/collision/probe.h"
#include "game/scripting/script_commands.h"
#include "game/characters/player_life.h"

namespace game {

using namespace camera_data;

namespace {

// CameraRecord fields the set-up writes.
namespace cam {
inline constexpr uint32_t mode_flags = 0x02C;
inline constexpr uint32_t flags = 0x084;
inline constexpr uint32_t saved_dc = 0x0DC;
inline constexpr uint32_t saved_134 = 0x134;
inline constexpr uint32_t offset_now = 0x18C;
inline constexpr uint32_t offset_target = 0x190;
inline constexpr uint32_t distance_preset = 0x1B4;
inline constexpr uint32_t saved_presets = 0x1B6;  // 21 s16
// Acts as a bit mask in the pairings written here: bit n is set for the distance_preset n it goes
// with. Preset 3 comes with 8 or 13, preset 2 with 4, 5 or 15, preset 1 with 2, 3 or 15. Keep that
// match when changing either value.
inline constexpr uint32_t allowed_presets = 0x1E0;
inline constexpr uint32_t active = 0x23C;
inline constexpr uint32_t index = 0x23D;
inline constexpr uint32_t kind = 0x23E;
inline constexpr uint32_t eye_copy_a = 0x27C;
// Vectors take 12 bytes, so neighbours touch: 0x2A4 + 12 = 0x2B0 is target_copy, and 0x2F8 + 12 =
// 0x304 is eye_copy_c. Copying more than three floats would spill into the next vector.
inline constexpr uint32_t target = 0x2A4;
inline constexpr uint32_t target_copy = 0x2B0;
inline constexpr uint32_t look_at = 0x2BC;
inline constexpr uint32_t look_at_copy = 0x2E0;
inline constexpr uint32_t eye_copy_b = 0x2EC;
inline constexpr uint32_t eye = 0x2F8;
inline constexpr uint32_t eye_copy_c = 0x304;
inline constexpr uint32_t follow_height = 0x348;  // two floats
inline constexpr uint32_t floor = 0x354;          // three floats
inline constexpr uint32_t follow_distance = 0x374;
inline constexpr uint32_t follow_character = 0x3D0;
inline constexpr uint32_t owner_object = 0x3D4;
inline constexpr uint32_t state_flags = 0x5F0;
inline constexpr uint32_t line_buffer = 0x8BC;
} // namespace cam

// The s16 array this counts ends exactly where allowed_presets begins: 0x1B6 + 21 * 2 = 0x1E0. One
// slot more would overwrite that mask.
constexpr uint32_t save_slots = 21;

vaddr level_header(uint8_t* rdram) {
    return read_u32(rdram, state_data::level_info_header);
}

// The index counts floats, not bytes. camera_place_at_entry reads the same table by byte offset,
// where 0x10 is entry 4.
float constant(uint8_t* rdram, uint32_t n) {
    return read_f32(rdram, constants + 4 * n);
}

// Moves raw words, so the bit patterns arrive unchanged. It runs upwards, so a destination that
// overlaps the source from above would pick up words already copied.
void copy_floats(uint8_t* rdram, vaddr to, vaddr from, uint32_t count = 3) {
    for (uint32_t i = 0; i < count; i++) write_u32(rdram, to + 4 * i, read_u32(rdram, from + 4 * i));
}

void or_word(uint8_t* rdram, vaddr at, uint32_t bits) {
    write_u32(rdram, at, read_u32(rdram, at) | bits);
}

// Takes the bits to drop, not the bits to keep: flags 14 with bits 4 becomes 10.
void clear_bits(uint8_t* rdram, vaddr at, uint32_t bits) {
    write_u32(rdram, at, read_u32(rdram, at) & ~bits);
}

// One step of a level camera preset.
struct PresetStep {
    // The operations down to f32 write the record at field. The others ignore field: push_mode and
    // script pass value on as an argument, and only_in_room compares it with the current room.
    enum Op : uint8_t { or_u32, clear_u32, u8, u16, u32, f32, apply, push_mode, script, only_in_room } op;
    uint16_t field = 0;
    // Raw 32 bits whatever the operation; the u8 and u16 steps keep just the low part.
    uint32_t value = 0;
};

// Reaches cam::flags alone. A step on another word, such as state_flags, has to be spelled out in
// braces.
constexpr PresetStep or_flags(uint32_t bits) { return {PresetStep::or_u32, cam::flags, bits}; }
constexpr PresetStep clear_flags(uint32_t bits) { return {PresetStep::clear_u32, cam::flags, bits}; }
// The cast is required because brace initialisation refuses to narrow a uint32_t parameter to the
// 16-bit field.
constexpr PresetStep half(uint32_t field, uint32_t v) { return {PresetStep::u16, static_cast<uint16_t>(field), v}; }
constexpr PresetStep word(uint32_t field, uint32_t v) { return {PresetStep::u32, static_cast<uint16_t>(field), v}; }
// Stores the float's bit pattern in the shared value member, so 117.0f travels as 0x42EA0000 and
// is written back as a plain word.
constexpr PresetStep real(uint32_t field, float v) {
    return {PresetStep::f32, static_cast<uint16_t>(field), std::bit_cast<uint32_t>(v)};
}
// In each list that has this step it follows the write to distance_preset. Lists without it, such
// as camera_preset_1, write follow_height and follow_distance themselves.
constexpr PresetStep apply_distance{PresetStep::apply};

// Carries the steps out strictly in list order, so a later step sees what an earlier one wrote. An
// empty list leaves the record as it was.
void run_preset(uint8_t* rdram, recomp_context* ctx, std::initializer_list<PresetStep> steps) {
    // Kept in a local because argument registers do not survive calls in the MIPS convention, and
    // several steps make calls.
    const vaddr camera = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    for (const PresetStep& s : steps) {
        const vaddr at = camera + s.field;
        switch (s.op) {
        case PresetStep::or_u32: or_word(rdram, at, s.value); break;
        case PresetStep::clear_u32: clear_bits(rdram, at, s.value); break;
        case PresetStep::u8: write_u8(rdram, at, static_cast<uint8_t>(s.value)); break;
        case PresetStep::u16: write_u16(rdram, at, static_cast<uint16_t>(s.value)); break;
        case PresetStep::u32:
        case PresetStep::f32: write_u32(rdram, at, s.value); break;
        case PresetStep::apply: fn::camera_apply_distance_preset(rdram, ctx, into(camera)); break;
        case PresetStep::push_mode:
            // saved_134 is read when the step runs, so an earlier step in the same list that wrote
            // it would change this argument.
            fn::camera_push_mode(rdram, ctx, into(camera), 8u, 0u, read_u32(rdram, camera + cam::saved_134), s.value);
            break;
        case PresetStep::script: fn::script_command_call_b(rdram, ctx, 0u, s.value, 0u); break;
        case PresetStep::only_in_room:
            // Ends the whole list, not just this step, and does not undo steps already run. That
            // is why camera_preset_4 puts it first.
            if (read_u32(rdram, current_room) != s.value) return;
            break;
        }
    }
}

using enum PresetStep::Op;

// The presets of the game's table that only set fields, each its own
// routine at its own address.
template <uint32_t Vram>
RECOMP_FUNC void level_preset(uint8_t* rdram, recomp_context* ctx);

// Variadic because the preprocessor splits a braced step such as {script, 0, 0x4014} at its
// commas; __VA_ARGS__ joins the pieces again. Each row defines the specialisation for its address,
// so listing an address twice does not compile, and one used without a row has no body to link.
#define LEVEL_PRESET(vram, ...) \
    template <> RECOMP_FUNC void level_preset<vram>(uint8_t * rdram, recomp_context * ctx) { run_preset(rdram, ctx, {__VA_ARGS__}); }

// Rows without steps pass an empty list, so the camera keeps the values it already had when the
// preset was called.
LEVEL_PRESET(0x15005AF0)
LEVEL_PRESET(0x15005B00)
LEVEL_PRESET(0x15005B50)
LEVEL_PRESET(0x15005B60)
LEVEL_PRESET(0x15005CF0)
LEVEL_PRESET(0x15005DA0)
LEVEL_PRESET(0x15005FA0)
LEVEL_PRESET(0x15005B10, clear_flags(4), half(cam::allowed_presets, 8), half(cam::distance_preset, 3), apply_distance)
LEVEL_PRESET(0x15005B70, {script, 0, 0x4014}, {script, 0, 0x400C}, {script, 0, 0x400D}, {script, 0, 0x400E})
LEVEL_PRESET(0x15005C30, or_flags(0x100000), clear_flags(4), half(cam::distance_preset, 2), half(cam::allowed_presets, 5),
             apply_distance)
LEVEL_PRESET(0x15005C80, word(cam::mode_flags, 8), or_flags(0x1300000), half(cam::distance_preset, 1),
             half(cam::allowed_presets, 2), real(cam::follow_height, 117.0f), real(cam::follow_height + 4, 117.0f),
             real(cam::offset_target, 0.0f), real(cam::offset_now, 0.0f), word(cam::saved_134, 0),
             {or_u32, cam::state_flags, 0x10}, {u8, cam::active, 1}, real(cam::follow_distance, 370.0f))
LEVEL_PRESET(0x15005D00, or_flags(0x300000), clear_flags(4), word(cam::mode_flags, 8), half(cam::distance_preset, 1),
             half(cam::allowed_presets, 3), apply_distance, word(cam::saved_134, 0))
LEVEL_PRESET(0x15005FB0, or_flags(0x300000), clear_flags(4), word(cam::mode_flags, 8), half(cam::distance_preset, 1),
             half(cam::allowed_presets, 3), apply_distance, word(cam::saved_134, 0))
LEVEL_PRESET(0x15005D60, half(cam::distance_preset, 2), half(cam::allowed_presets, 5), apply_distance,
             word(cam::saved_134, 0), or_flags(0x4000))
LEVEL_PRESET(0x15005E70, half(cam::distance_preset, 2), apply_distance, {u8, cam::active, 1})
LEVEL_PRESET(0x15005EE0, half(cam::distance_preset, 2), half(cam::allowed_presets, 15), apply_distance,
             word(cam::saved_134, 1))
LEVEL_PRESET(0x15005F20, half(cam::distance_preset, 3), half(cam::allowed_presets, 15), apply_distance,
             word(cam::saved_134, 1))
LEVEL_PRESET(0x15005F60, half(cam::distance_preset, 2), apply_distance, or_flags(0x4000))
LEVEL_PRESET(0x15006140, half(cam::allowed_presets, 5), half(cam::distance_preset, 2), apply_distance)
LEVEL_PRESET(0x15006170, half(cam::allowed_presets, 5), half(cam::distance_preset, 2), apply_distance, or_flags(0x4000))

#undef LEVEL_PRESET

} // namespace

// Sets both heights to 230 and the distance to 290 directly, without applying the distance preset.
RECOMP_FUNC void camera_preset_1(uint8_t* rdram, recomp_context* ctx) {
    run_preset(rdram, ctx,
               {half(cam::distance_preset, 1), half(cam::allowed_presets, 3), real(cam::follow_height, 230.0f),
                real(cam::follow_height + 4, 230.0f), or_flags(0x4000), real(cam::follow_distance, 290.0f)});
}

// Has the same steps as rows 0x15005D00 and 0x15005FB0 with the second and third swapped. Those
// two touch different words, so the resulting fields are the same.
RECOMP_FUNC void camera_preset_2(uint8_t* rdram, recomp_context* ctx) {
    run_preset(rdram, ctx,
               {or_flags(0x300000), word(cam::mode_flags, 8), clear_flags(4), half(cam::distance_preset, 1),
                half(cam::allowed_presets, 3), apply_distance, word(cam::saved_134, 0)});
}

// Pushes the mode before any field is written, as func_15006010 does. The push result is not
// tested here, so the writes follow in either case.
RECOMP_FUNC void camera_preset_3(uint8_t* rdram, recomp_context* ctx) {
    run_preset(rdram, ctx,
               {{push_mode, 0, 3}, half(0x73C, 0), or_flags(0x01000000), clear_flags(4), real(cam::follow_height, 500.0f),
                real(cam::follow_height + 4, 500.0f), real(cam::follow_distance, 800.0f)});
}

// Changes nothing unless the current room is 50. There the mask 4 leaves distance preset 2 as its
// single set bit.
RECOMP_FUNC void camera_preset_4(uint8_t* rdram, recomp_context* ctx) {
    run_preset(rdram, ctx, {{only_in_room, 0, 50}, half(cam::distance_preset, 2), half(cam::allowed_presets, 4), apply_distance});
}

RECOMP_FUNC void camera_preset_5(uint8_t* rdram, recomp_context* ctx) {
    run_preset(rdram, ctx,
               {half(cam::distance_preset, 1), half(cam::allowed_presets, 15), apply_distance, word(cam::saved_134, 1)});
}

// Chooses among three cases from the state it finds: a set bounce_flag, a kind of 59, or neither,
// in which case the mode is popped. The character is tested first, so bounce_flag wins when both
// hold.
RECOMP_FUNC void func_15006010(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const vaddr character = read_u32(rdram, camera + cam::follow_character);
    // True when camera_push_mode returns non-zero. Unlike the push_mode step it passes 0 where
    // run_preset passes saved_134.
    const auto push = [&] { return fn::camera_push_mode(rdram, ctx, into(camera), 8u, 0u, 0u, 0u) != 0; };
    const auto heights = [&](float h) {
        write_f32(rdram, camera + cam::follow_height, h);
        write_f32(rdram, camera + cam::follow_height + 4, h);
    };
    // The null test must stay on the left: it keeps the flag from being read through an empty
    // character pointer, and such a camera goes on to the kind test.
    if (character != 0 && read_u8(rdram, character + character_record::bounce_flag) != 0) {
        if (push()) {
            or_word(rdram, camera + cam::flags, 0x100000);
            clear_bits(rdram, camera + cam::flags, 4);
            write_u16(rdram, camera + cam::distance_preset, 1);
            write_u16(rdram, camera + cam::allowed_presets, 3);
            fn::camera_apply_distance_preset(rdram, ctx, into(camera));
        }
        // These writes stand outside the push test and after the distance preset, so they are
        // renewed on each call and have the last word. The kind 59 case below differs: its values
        // are written only when the push returns non-zero.
        heights(143.0f);
        write_f32(rdram, camera + cam::follow_distance, 150.0f);
        write_f32(rdram, camera + cam::offset_target, -38.0f);
    } else if (read_u8(rdram, camera + cam::kind) == 59) {
        if (push()) {
            or_word(rdram, camera + cam::flags, 0x100000);
            clear_bits(rdram, camera + cam::flags, 4);
            heights(155.0f);
            write_f32(rdram, camera + cam::offset_target, 30.0f);
            // Sets offset_now to the same 30 as offset_target, so the two start out equal. The
            // bounce case writes offset_target alone.
            write_f32(rdram, camera + cam::offset_now, 30.0f);
            write_f32(rdram, camera + cam::follow_distance, 178.0f);
        }
    } else {
        fn::camera_pop_mode(rdram, ctx, into(camera), 0u);
    }
}

// Takes the room in r4 and the entrance in r5. The blocks have to exist before the loop calls
// camera_init, which writes into its record and reads its line buffer's address.
RECOMP_FUNC void camera_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    const uint32_t entrance = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    // A slot in the emulated stack frame that asset_load gets the address of for the byte size.
    // Clearing it first makes the row count 0 if nothing is stored there.
    const vaddr size = frame.at(0x20);
    write_u32(rdram, size, 0);
    write_u32(rdram, room_camera_table, U32(fn::asset_load(rdram, ctx, into(size), 3u, 12u, room, 8u)));
    // Rows are 24 bytes, so a size of 240 gives 10; a partial row at the end is dropped by the
    // division.
    write_u16(rdram, room_camera_count, static_cast<uint16_t>(read_u32(rdram, size) / 24));
    // The stored value is the highest view index, so 0 means one view.
    const uint32_t views = read_u32(rdram, last_view_index) + 1;
    const auto block = [&](uint32_t bytes, heap::Align align) { return heap::alloc(rdram, ctx, {bytes, heap::Owner::level, align}); };
    // One block holds all the records back to back; view i starts at camera_record_size * i.
    write_u32(rdram, camera_records, block(camera_record_size * views, heap::Align::mode1));
    write_u32(rdram, command_rings, block(command_ring_size * views, heap::Align::mode0));
    for (uint32_t p = 0; p < 2; p++) write_u32(rdram, 0x800DC2A0 + 4 * p, block(64 * views, heap::Align::mode1));
    for (uint32_t i = 0; i < views; i++) {
        // Two bytes per screen column, so a width of 320 takes 640 bytes. This must come before
        // camera_init for the same view, which copies the address into the record.
        write_u32(rdram, line_buffers + 4 * i, block(2 * read_u32(rdram, screen_width), heap::Align::mode2));
        fn::camera_init(rdram, ctx, into(read_u32(rdram, camera_records) + camera_record_size * i), i, room, entrance);
        write_u8(rdram, 0x800DC00C + i, 0);
    }
    // Runs after the loop, when each view's record has been initialised.
    fn::camera_init_level(rdram, ctx);
    fn::camera_load_data(rdram, ctx);
    write_u32(rdram, 0x800894B0, 0);
    write_u32(rdram, second_records, block(camera_record_size * views, heap::Align::mode2));
}

// Takes the record in r4, the view in r5, the room in r6 and the entrance in r7. The view also
// selects the character slot, so view 1 follows the character of slot 1.
RECOMP_FUNC void camera_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t view = U32(ctx->r5) & 0xFF;
    // Sign-extends the low 16 bits, so a room passed as 0xFFFF reaches the calls below as -1.
    const uint32_t room = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6)));
    const uint32_t entrance = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 40);
    // Clearing comes first, so fields not written afterwards start at zero and nothing from the
    // block's earlier contents survives.
    fn::bzero(rdram, ctx, into(camera), camera_record_size);
    write_u8(rdram, camera + cam::index, static_cast<uint8_t>(view));
    write_u8(rdram, camera + cam::active, 1);
    for (uint32_t k = 0; k < save_slots; k++) {
        fn::camera_pop_mode(rdram, ctx, into(camera), k);
        // Written after the pop, so 999 is what the slot holds whatever the pop did to it.
        write_u16(rdram, camera + cam::saved_presets + 2 * k, 999);
    }
    const float height = static_cast<float>(read_s32(rdram, screen_height));
    const vaddr character = character_of_slot(view);
    // Scaled to the screen height with 216 as the base: a height of 240 gives 240 * 60 / 216,
    // about 66.7, and the value at 0x5D8 becomes about 44.4.
    write_f32(rdram, camera + 0x5D4, height * 60.0f / 216.0f);
    write_u32(rdram, camera + cam::follow_character, character);
    write_u32(rdram, camera + cam::mode_flags, 1);
    write_u32(rdram, camera + cam::saved_dc, 0);
    write_f32(rdram, camera + 0x24C, 1.0f);
    write_f32(rdram, camera + 0x250, 1.0f);
    write_u16(rdram, camera + 0x3CC, static_cast<uint16_t>(view));
    write_f32(rdram, camera + 0x5D8, height * 40.0f / 216.0f);
    // Completes the link in both directions: the record holds the character's address and the
    // character holds the record's.
    write_u32(rdram, character + character_record::camera, camera);
    write_u32(rdram, camera + cam::saved_134, 1);
    // 14 has bits 2, 4 and 8 set. Presets that clear bit 4 rely on starting from here and leave
    // 10, plus whatever they add.
    write_u32(rdram, camera + cam::flags, 14);
    write_u32(rdram, camera + 0x240, 0);
    // 13 is binary 1101, which includes bit 3 for the starting preset 3. Both values are in place
    // before camera_apply_distance_preset is called.
    write_u16(rdram, camera + cam::allowed_presets, 13);
    write_u16(rdram, camera + cam::distance_preset, 3);
    write_f32(rdram, camera + 0x5CC, 1.0f);
    write_f32(rdram, camera + 0x3A8, 0.0f);
    fn::camera_apply_distance_preset(rdram, ctx, into(camera));

    write_u16(rdram, camera + 0x272, 0xFFFF);
    write_u16(rdram, camera + 0x5FA, 1);
    write_u8(rdram, camera + 0x3E8, 1);
    write_f32(rdram, camera + 0x67C, static_cast<float>(read_u16(rdram, level_header(rdram) + level_info_field::near_distance)));
    copy_floats(rdram, camera + cam::target_copy, camera + cam::target);
    or_word(rdram, camera + cam::state_flags, 0x80000000);
    write_f32(rdram, camera + 0x384, constant(rdram, 0));
    fn::camera_update_basis(rdram, ctx, into(camera));
    fn::camera_mode_from_flags(rdram, ctx, into(camera));

    write_u16(rdram, camera + 0x5FC, 10);
    write_f32(rdram, camera + 0x26C, 1.0f);
    fn::camera_queue_clear(rdram, ctx, ptr(camera));
    write_u32(rdram, camera + 0x238, 0xFFFFFFFF);
    // Repeats the view number and, just below, the character written earlier, so the calls in
    // between cannot leave other values in these fields.
    write_u16(rdram, camera + 0x3CC, static_cast<uint16_t>(view));
    write_u16(rdram, camera + 0x368, static_cast<uint16_t>(view));
    write_u32(rdram, camera + cam::follow_character, character);
    const vaddr owner = read_u32(rdram, character + character_record::player_state);
    write_u32(rdram, camera + cam::owner_object, owner);
    fn::camera_aux_reset(rdram, ctx, into(camera), room);

    write_u32(rdram, camera + 0x7CC, 2);
    write_f32(rdram, camera + 0x3F4, -1.0f);
    write_f32(rdram, camera + 0x3F8, -1.0f);
    write_f32(rdram, camera + 0x7BC, constant(rdram, 1));
    write_u32(rdram, camera + 0x3E0, read_u32(rdram, camera + 0x3A0));
    // A character without its state block has no owner object to set.
    if (owner != 0) write_f32(rdram, owner + 0x18C, constant(rdram, 1));
    fn::camera_shake_stop(rdram, ctx, ptr(camera));
    fn::camera_underwater_mode_update(rdram, ctx, into(camera));
    write_f32(rdram, camera + 0x674, 1.0f);

    fn::player_place_at_entry(rdram, ctx, into(character), entrance, 0u);
    // The level preset follows the placement, so the fields it sets replace the general values
    // above, such as distance preset 3 and mask 13. Moving it earlier would let the placement have
    // the last word.
    fn::camera_apply_level_preset(rdram, ctx, into(camera), room);

    write_f32(rdram, camera + 0x364, constant(rdram, 2));
    // Taken after the placement and the preset, so the copies match the look_at and eye that those
    // calls leave behind.
    copy_floats(rdram, camera + cam::look_at_copy, camera + cam::look_at);
    copy_floats(rdram, camera + cam::eye_copy_b, camera + cam::eye);
    write_f32(rdram, camera + 0x7E8, 50.0f);
    write_f32(rdram, camera + 0x86C, constant(rdram, 3));
    write_u32(rdram, camera + cam::line_buffer, read_u32(rdram, line_buffers + 4 * view));

    write_u32(rdram, 0x80089520, 0);
    write_u8(rdram, 0x800C3671, 0);
    // The two per-view word arrays lie 16 bytes apart, so there is room for views 0 to 3. A view 4
    // here would land on view 0 of the next array.
    write_u32(rdram, 0x80089524 + 4 * view, 0);
    write_u32(rdram, 0x80089534 + 4 * view, 0);
    write_u16(rdram, camera + 0x5FE, 60);
    // Set a second time so that the view ends up active whatever the calls above did to the byte.
    write_u8(rdram, camera + cam::active, 1);
}

// Takes the camera in r4, the character in r5 and the address of the eye position in r6. Instead
// of using preset numbers it measures follow distance and height from where eye, target and floor
// lie.
RECOMP_FUNC void camera_place_at_entry(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const vaddr character = U32(ctx->r5);
    const vaddr eye_in = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x50);
    write_u8(rdram, camera + cam::active, 1);
    copy_floats(rdram, camera + cam::eye, eye_in);
    copy_floats(rdram, camera + cam::eye_copy_a, camera + cam::eye);
    copy_floats(rdram, camera + cam::eye_copy_c, camera + cam::eye);
    const float ex = read_f32(rdram, camera + cam::eye), ey = read_f32(rdram, camera + cam::eye + 4),
                ez = read_f32(rdram, camera + cam::eye + 8);
    // The probe is handed addresses inside the record, cam::floor among them. It has to run before
    // the height is worked out, since that subtracts the floor value.
    fn::col_probe_surfaces(rdram, ctx, into(camera + 0x644), into(camera + 0x648), into(camera + cam::floor),
                           into(camera + 0x360), into(camera + 0x640), nullptr, ex, ey, ez, ey, 0u, nullptr,
                           read_f32(rdram, constants + 0x10), ey);
    write_u32(rdram, camera + cam::floor + 4, read_u32(rdram, camera + cam::floor));
    write_u32(rdram, camera + cam::floor + 8, read_u32(rdram, camera + cam::floor));
    // Target, look_at and target_copy all start at the character's position, so the three agree on
    // the first use.
    copy_floats(rdram, camera + cam::target, character + character_record::pos);
    copy_floats(rdram, camera + cam::look_at, camera + cam::target);
    copy_floats(rdram, camera + cam::target_copy, camera + cam::target);
    const float dx = read_f32(rdram, camera + cam::eye) - read_f32(rdram, camera + cam::target);
    const float dz = read_f32(rdram, camera + cam::eye + 8) - read_f32(rdram, camera + cam::target + 8);
    // Horizontal distance only: offsets of 3 in x and 4 in z give 5. The vertical part is held
    // separately in follow_height, and an eye straight above the target gives 0.
    write_f32(rdram, camera + cam::follow_distance, std::sqrt(dx * dx + dz * dz));
    // Measured from the floor, not from the character: an eye at 250 over a floor at 100 gives
    // 150.
    const float height = read_f32(rdram, camera + cam::eye + 4) - read_f32(rdram, camera + cam::floor);
    write_f32(rdram, camera + cam::follow_height, height);
    write_f32(rdram, camera + cam::follow_height + 4, height);
    copy_floats(rdram, camera + cam::look_at_copy, camera + cam::look_at);
    copy_floats(rdram, camera + cam::eye_copy_b, camera + cam::eye);
    fn::camera_apply_distance_preset(rdram, ctx, into(camera));
    // The angle calls come after eye and target have been written, so they work from the new
    // placement.
    fn::camera_yaw_to_target(rdram, ctx, into(camera));
    fn::camera_pitch_to_target(rdram, ctx, into(camera));
    fn::camera_yaw_behind_target(rdram, ctx, into(camera));
    or_word(rdram, camera + cam::state_flags, 4);
    // By this point the camera is fully placed; a fixed-camera room or a cutscene flag of exactly
    // 1 skips just the queued commands.
    if (read_s32(rdram, current_room) == fixed_camera_room || read_u8(rdram, camera_data::cutscene_flag) == 1) return;
    fn::camera_queue_command(rdram, ctx, ptr(camera), 5u, 0u);
    // Filled before command 8 is queued, as a raw word copy, so the float's bits stay unchanged.
    write_u32(rdram, entry_flag_float, read_u32(rdram, camera + 0x37C));
    fn::camera_queue_command(rdram, ctx, ptr(camera), 8u, entry_flag_arg);
    fn::camera_queue_command(rdram, ctx, ptr(camera), 6u, 0u);
}

// A preset byte of 0 means none: it returns before a frame is opened and entry 0 of the table is
// not read. Otherwise the byte indexes 4-byte addresses, so 3 reads the word at preset_table + 12.
RECOMP_FUNC void camera_apply_level_preset(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t room = U32(ctx->r5);
    const uint32_t preset = read_u8(rdram, level_header(rdram) + level_info_field::camera_preset);
    if (preset == 0) return;
    StackFrame frame(rdram, ctx, 24);
    call_address(rdram, ctx, read_u32(rdram, preset_table + 4 * preset), camera, room);
}

namespace {
// Pastes the same hex digits into the name, the address and the template argument, so 15005AF0
// gives func_15005AF0 at 0x15005AF0 and the three cannot drift apart.
#define PRESET_ROW(hex) GAME_FUNC_BODY(func_##hex, 0x##hex, 0, level_preset<0x##hex>),
// Pairs each routine with its address. The presets need this because camera_apply_level_preset
// knows them by address alone.
const GameFunction functions[] = {
    GAME_FUNC(camera_setup, 0x15005290, 0),
    GAME_FUNC(camera_init, 0x150054C4, 0),
    GAME_FUNC(camera_place_at_entry, 0x15005818, 0),
    GAME_FUNC(camera_apply_level_preset, 0x15005A60, 0),
    GAME_FUNC(camera_preset_1, 0x15005AB0, 0),
    GAME_FUNC(camera_preset_2, 0x15005BD0, 0),
    GAME_FUNC(camera_preset_3, 0x15005DB0, 0),
    GAME_FUNC(camera_preset_4, 0x15005E30, 0),
    GAME_FUNC(camera_preset_5, 0x15005EA0, 0),
    GAME_FUNC(func_15006010, 0x15006010, 0),
    CAMERA_LEVEL_PRESETS(PRESET_ROW)
};
#undef PRESET_ROW
} // namespace

// The extern is needed because a const object at namespace scope is otherwise private to its
// source file.
extern const FunctionTable camera_setup_functions = functions;

} // namespace game
