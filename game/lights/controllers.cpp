/*
 * Creates light controllers, which are objects tied to a light, and steps, messages and ends them
 * through tables of console routines. The update picks its routine by the controller's kind, while
 * teardown and the messages not handled here go by its type. A controller made together with its
 * light is flagged as the owner, and teardown removes the light only when that flag is set.
 * Creation fills just the head, from a six-byte template; the block behind it is left to whoever
 * asked for the controller.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/lights/external_routines.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/kit.h"
#include "game/kernel/standard_library.h"
#include "game/attach_effects/attach_list.h"
#include "game/audio/positioned_sounds.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace lc = light_controller;
namespace lt = light_tables;
namespace lr = light_record;

namespace {

RefusalLog kind_log("light controller update kind past its table: the kind is not run");
RefusalLog type_log("light controller type past its tables: retired or freed without its type routine");

bool type_in_range(uint8_t type) { return type < lc::types; }

// Routine of a per-type table, or 0 when the type lies past the tables.
vaddr type_routine(uint8_t* rdram, vaddr table, vaddr controller) {
    const uint8_t type = load(rdram, controller, lc::type);
    if (!type_in_range(type)) {
        type_log.report();
        return 0;
    }
    // Entries are four-byte addresses, so type 5 reads the word at table + 20.
    return read_u32(rdram, table + 4 * type);
}

void end_controller(uint8_t* rdram, recomp_context* ctx, vaddr controller) {
    fn::object_destroy(rdram, ctx, into(controller));
}

void free_or_retire(uint8_t* rdram, recomp_context* ctx, vaddr object, bool free) {
    if (free) {
        fn::object_unlink_free(rdram, ctx, into(object));
    } else {
        fn::object_retire(rdram, ctx, into(object));
    }
}

// Removes an owned light, then lets the type's routine finish the object
// (retire or free it directly for a type past the tables).
void finish(uint8_t* rdram, recomp_context* ctx, vaddr controller, vaddr table, bool free) {
    // The light has to go first: its address is held in the controller, which the calls below may
    // retire or free.
    if (load(rdram, controller, lc::flags) & lc::owns_light) light_remove_from(rdram, ctx, load(rdram, controller, lc::light));
    if (type_in_range(load(rdram, controller, lc::type))) {
        call_address(rdram, ctx, type_routine(rdram, table, controller), controller);
    } else {
        free_or_retire(rdram, ctx, controller, free);
    }
}

// Leaves the character's attachment list, then finishes as a controller
// without a character does.
void attached_finish(uint8_t* rdram, recomp_context* ctx, bool free) {
    const vaddr controller = U32(ctx->r4);
    // The first word of an attached controller's block is its character. The list has to drop the
    // controller while the object still exists, or it would go on holding the address of a retired
    // or freed one.
    fn::char_attachment_remove(rdram, ctx, controller, into(read_u32(rdram, controller + lc::block)));
    if (free) {
        fn::light_controller_destroy_free(rdram, ctx, into(controller));
    } else {
        fn::light_controller_destroy_retire(rdram, ctx, into(controller));
    }
}

} // namespace

void light_remove_from(uint8_t* rdram, recomp_context* ctx, vaddr light) {
    fn::light_remove(rdram, ctx, ptr(light));
}

// Wider values are split in halves, high part first, until they are single bytes, which gives the
// console's big-endian order whatever the host uses: f32(1.0f) appends 3F 80 00 00. No alignment
// is added, so the caller has to pad.
LightBlock& LightBlock::f32(float v) { return word(float_bits(v)); }
LightBlock& LightBlock::word(uint32_t v) { return half(static_cast<uint16_t>(v >> 16)).half(static_cast<uint16_t>(v)); }
LightBlock& LightBlock::half(uint16_t v) { return byte(static_cast<uint8_t>(v >> 8)).byte(static_cast<uint8_t>(v)); }
LightBlock& LightBlock::byte(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
LightBlock& LightBlock::pad(uint32_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
}
void LightBlock::copy_to(uint8_t* rdram, vaddr at) const { write_bytes(rdram, at, bytes_.data(), bytes_.size()); }
// The console's memcpy needs a source in console memory, so the bytes pass through a stack frame
// that lasts only for this call. copy_to writes them straight to their place.
void LightBlock::memcpy_to(uint8_t* rdram, recomp_context* ctx, vaddr at) const {
    StackFrame frame(rdram, ctx, size());
    copy_to(rdram, frame.at(0));
    fn::memcpy(rdram, ctx, into(at), ptr(frame.at(0)), size());
}

// These offsets must agree with the six bytes light_controller_create copies over the head from
// the flags field on. A kind of -1 is written as 0xFF and the update reads it back as -1.
void light_template_write(uint8_t* rdram, vaddr at, const LightControllerTemplate& t) {
    write_u8(rdram, at, t.flags);
    write_u8(rdram, at + 1, static_cast<uint8_t>(t.kind));
    write_u16(rdram, at + 2, static_cast<uint16_t>(t.lifetime));
    write_u8(rdram, at + 4, t.type);
    write_u8(rdram, at + 5, t.spare);
}

vaddr create_light_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t, vaddr light,
                              uint32_t block_size, uint32_t tag, uint32_t group) {
    // The template may live in a passing frame because light_controller_create copies it into the
    // object before returning.
    StackFrame frame(rdram, ctx, 8);
    light_template_write(rdram, frame.at(0), t);
    return U32(fn::light_controller_create(rdram, ctx, ptr(frame.at(0)), ptr(light), block_size, tag, group));
}

vaddr create_light_with_controller(uint8_t* rdram, recomp_context* ctx, vaddr templ, vaddr position, const LightLook& l,
                                   uint32_t block_size, uint32_t tag, uint32_t group) {
    return U32(fn::light_at_position(rdram, ctx, ptr(templ), ptr(position), l.strength, l.red, l.green, l.blue,
                                     l.group_mask, l.off, block_size, tag, group));
}

vaddr create_light_with_controller(uint8_t* rdram, recomp_context* ctx, const LightControllerTemplate& t,
                                   const NewLight& l, uint32_t block_size, uint32_t tag, uint32_t group) {
    // The template takes bytes 0 to 5 and the position words bytes 8 to 19, which keeps the words
    // on a four-byte boundary.
    StackFrame frame(rdram, ctx, 20);
    light_template_write(rdram, frame.at(0), t);
    const int32_t position[3] = {l.x, l.y, l.z};
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, frame.at(8 + 4 * i), static_cast<uint32_t>(position[i]));
    return create_light_with_controller(rdram, ctx, frame.at(0), frame.at(8), l.look, block_size, tag, group);
}

RECOMP_FUNC void light_controller_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4), light = U32(ctx->r5);
    const uint32_t size = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const vaddr controller = U32(fn::object_create(rdram, ctx, lc::object_class, group, size + lc::head_size, 1u, tag, 1u));
    // Set ahead of the test so that a failed creation returns 0. Later calls may change r2, which
    // is why success writes it last.
    ctx->r2 = 0;
    if (controller == 0) return;
    // Flags, kind, lifetime, type and spare land in one copy. The light's address is not part of
    // the template and is stored separately, and nothing here marks the light as owned.
    fn::memcpy(rdram, ctx, into(controller + lc::flags.offset), ptr(templ), 6u);
    store(rdram, controller, lc::light, light);
    ctx->r2 = reg_of(controller);
}

RECOMP_FUNC void light_at_position(uint8_t* rdram, recomp_context* ctx) {
    // All eleven arguments are read before the first call, since the calls below reuse the
    // argument registers.
    uint32_t a[11];
    for (unsigned i = 0; i < 11; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr templ = a[0], position = a[1];
    const vaddr light = U32(fn::light_add(rdram, ctx, read_s32(rdram, position), read_s32(rdram, position + 4),
                                          read_s32(rdram, position + 8), a[2], a[3], a[4], a[5], a[6], a[7], 0u));
    ctx->r2 = 0;
    if (light == 0) return;
    const vaddr controller = U32(fn::light_controller_create(rdram, ctx, ptr(templ), ptr(light), a[8], a[9], a[10]));
    // Without a controller nobody would be left to remove the new light, so it is taken out again.
    // r2 is cleared a second time because the calls in between may have changed it.
    if (controller == 0) {
        light_remove_from(rdram, ctx, light);
        ctx->r2 = 0;
        return;
    }
    // Ownership is added to the template's own flags rather than replacing them; finish() tests
    // this bit to decide whether the light goes with the controller.
    store(rdram, controller, lc::flags, load(rdram, controller, lc::flags) | lc::owns_light);
    ctx->r2 = reg_of(controller);
}

RECOMP_FUNC void light_controller_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    // Without the timed flag the lifetime field is never counted, whatever it holds. With the flag
    // and one tick per frame, a lifetime of 300 reaches 0 in the 300th update and ends the
    // controller in the 301st.
    if (load(rdram, controller, lc::flags) & lc::timed) {
        const int16_t left = static_cast<int16_t>(load(rdram, controller, lc::lifetime) -
                                                  read_s32(rdram, character_frame::frame_ticks));
        store(rdram, controller, lc::lifetime, left);
        if (left < 0) return end_controller(rdram, ctx, controller);
    }
    const int8_t kind = load(rdram, controller, lc::kind);
    if (kind == -1) return;
    // A kind outside the table is reported and skipped, and the controller lives on. The test
    // below 0 catches -2 and lower, which would otherwise index far past the table once made
    // unsigned.
    if (kind < 0 || kind >= lc::kinds) return kind_log.report();
    const vaddr routine = read_u32(rdram, lt::kind_table + 4 * static_cast<uint32_t>(kind));
    // The routine decides whether the controller goes on: 0 ends it, any other result keeps it.
    if (call_address(rdram, ctx, routine, controller) == 0) end_controller(rdram, ctx, controller);
}

RECOMP_FUNC void light_controller_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr light = load(rdram, controller, lc::light);
    switch (message) {
    // These five messages are handled alike for all types. A broadcast reaches controllers of
    // every type, so the first data byte names the type that is meant and the others ignore it.
    case 23: case 24: case 28: case 31: case 34:
        if (read_u8(rdram, data) != load(rdram, controller, lc::type)) return;
        if (message == 23) store(rdram, light, lr::off, 0);
        if (message == 24) store(rdram, light, lr::off, 1);
        // Besides lighting the light, this swaps the update kind, so the next update looks up
        // entry 11 instead of the kind the controller was created with.
        if (message == 31) {
            store(rdram, controller, lc::kind, 11);
            store(rdram, light, lr::off, 0);
        }
        // Nothing touches the controller after this, as the one test left matches only 28.
        if (message == 34) end_controller(rdram, ctx, controller);
        if (message == 28) {
            // The position is turned into floats because light_sound_random takes a pointer to
            // three floats, which it truncates back to whole numbers.
            const LightPosition p = light_world_position(rdram, light);
            StackFrame frame(rdram, ctx, 12);
            write_f32(rdram, frame.at(0), static_cast<float>(p.x));
            write_f32(rdram, frame.at(4), static_cast<float>(p.y));
            write_f32(rdram, frame.at(8), static_cast<float>(p.z));
            fn::light_sound_random(rdram, ctx, 16000u, 0u, 0u, 0u, ptr(frame.at(0)), 500u, 1000u);
        }
        return;
    default:
        // Other messages go to the type's routine; an entry of 0, or a type past the table, drops
        // the message.
        if (const vaddr routine = type_routine(rdram, lt::type_message_table, controller); routine != 0) {
            call_address(rdram, ctx, routine, controller, data, message);
        }
    }
}

// This and light_controller_free differ only in the type table they use and in what happens to a
// type past it: here the object is retired, there it is unlinked and freed at once.
RECOMP_FUNC void light_controller_destroy(uint8_t* rdram, recomp_context* ctx) {
    finish(rdram, ctx, U32(ctx->r4), lt::type_destroy_table, false);
}

RECOMP_FUNC void light_controller_free(uint8_t* rdram, recomp_context* ctx) {
    finish(rdram, ctx, U32(ctx->r4), lt::type_free_table, true);
}

// This routine and the next act on the object alone and never look at its light. attached_finish
// ends in one of them.
RECOMP_FUNC void light_controller_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    fn::object_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void light_controller_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    fn::object_unlink_free(rdram, ctx, into(U32(ctx->r4)));
}

// The _b routines do the same work as their partners but stay separate functions, because the
// table below lists each at an address of its own.
RECOMP_FUNC void light_attached_destroy_retire(uint8_t* rdram, recomp_context* ctx) { attached_finish(rdram, ctx, false); }
RECOMP_FUNC void light_attached_destroy_retire_b(uint8_t* rdram, recomp_context* ctx) { attached_finish(rdram, ctx, false); }
RECOMP_FUNC void light_attached_destroy_free(uint8_t* rdram, recomp_context* ctx) { attached_finish(rdram, ctx, true); }
RECOMP_FUNC void light_attached_destroy_free_b(uint8_t* rdram, recomp_context* ctx) { attached_finish(rdram, ctx, true); }

RECOMP_FUNC void light_controllers_message(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF, message = U32(ctx->r5) & 0xFF, value = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 8);
    // Shifting puts the type in the word's first byte in console order, the byte
    // light_controller_message compares: type 5 is written as 0x05000000. The value follows at
    // offset 4.
    write_u32(rdram, frame.at(0), type << 24);
    write_u32(rdram, frame.at(4), value);
    fn::object_broadcast_class(rdram, ctx, lc::object_class, ptr(frame.at(0)), message);
}

RECOMP_FUNC void broadcast_event33_lights(uint8_t* rdram, recomp_context* ctx) {
    fn::object_broadcast_classes(rdram, ctx, ptr(lt::event33_classes), 1u, ptr(U32(ctx->r4)), U32(ctx->r5));
}

RECOMP_FUNC void light_sound_random(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t volume = U32(ctx->r4) & 0xFFFF, value = U32(ctx->r5) & 0xFFFF, byte = U32(ctx->r6) & 0xFF;
    const uint32_t word = U32(ctx->r7), position = arg_word(rdram, ctx, 4);
    const uint32_t near = arg_word(rdram, ctx, 5) & 0xFFFF, far = arg_word(rdram, ctx, 6) & 0xFFFF;
    // The ten ids are copied to the frame first and the draw picks from the copy.
    StackFrame frame(rdram, ctx, 4 * lt::sound_count);
    fn::memcpy(rdram, ctx, into(frame.at(0)), ptr(lt::sound_ids), 4 * lt::sound_count);
    // The remainder keeps the index inside the copied list: with ten ids, a draw of 27 picks entry
    // 7, at frame offset 28.
    const uint32_t id = read_u32(rdram, frame.at(4 * (draw_u32(rdram, ctx) % lt::sound_count)));
    // Truncation goes toward zero, so 12.9 becomes 12 and -12.9 becomes -12.
    const auto whole = [&](uint32_t i) { return U32(trunc_w_s(read_f32(rdram, position + 4 * i))); };
    fn::sound_play_3d(rdram, ctx, id, volume, value, byte, word, whole(0), whole(1), whole(2), near, far);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(broadcast_event33_lights, 0x15160274, 76),
    GAME_FUNC(light_at_position, 0x151602C0, 188),
    GAME_FUNC(light_controller_create, 0x1516037C, 128),
    GAME_FUNC(light_controller_update, 0x151603FC, 164),
    GAME_FUNC(light_controller_message, 0x151604A0, 352),
    GAME_FUNC(light_controllers_message, 0x151616D0, 68),
    GAME_FUNC(light_attached_destroy_retire, 0x15161714, 44),
    GAME_FUNC(light_attached_destroy_free, 0x15161740, 44),
    GAME_FUNC(light_attached_destroy_retire_b, 0x1516176C, 44),
    GAME_FUNC(light_attached_destroy_free_b, 0x15161798, 44),
    GAME_FUNC(light_controller_destroy_retire, 0x151617C4, 32),
    GAME_FUNC(light_controller_destroy_free, 0x151617E4, 32),
    GAME_FUNC(light_controller_destroy, 0x15161804, 92),
    GAME_FUNC(light_controller_free, 0x15161860, 92),
    GAME_FUNC(light_sound_random, 0x151618BC, 228),
};
} // namespace

extern const FunctionTable light_controller_functions = functions;

} // namespace game
