/*
 * Runs small timed objects whose behaviour is chosen by numbers in their header. A spawn stores a
 * timer, three handler indexes and a kind; an update may count the timer down, calls the update
 * and expire handlers and destroys the object if the timer is still negative. The draw index picks
 * the drawing handler, while the kind picks the routines for messages, destroying and freeing.
 * Markers attached to characters detach first and then share the same endings, and other routines
 * broadcast or forward events.
 */
#include "game/behaviours/common/handler_objects.h"

#include <cassert>

#include "game/behaviours/common/external_routines.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/attach_effects/attach_list.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace so = simple_object;
namespace sd = simple_object_data;
namespace tm = char_timer_marker;
namespace at = behaviours_at;

constexpr uint32_t character_id = 0x3B;  // the id byte of a character record
constexpr uint8_t identities_swapped = 45;

// A kind beyond the tables counts as kind 0, so lookups stay within kind_count and entry 0 has to
// suit such objects.
uint32_t kind_of(uint8_t* rdram, vaddr object) {
    const uint32_t kind = load(rdram, object, so::kind);
    return kind < sd::kind_count ? kind : 0;
}

// Runs the table's routine for the object's kind with the registers and
// stack exactly as they came; what it leaves in v0 is the result.
void pass_to_kind(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    // Unlike simple_object_message, this makes no test for a zero entry, so the table needs a
    // routine for each kind.
    LOOKUP_FUNC(read_u32(rdram, table + 4 * kind_of(rdram, U32(ctx->r4))))(rdram, ctx);
}

// An index of -1 stands for no handler and must be filtered out by the caller. The range is
// checked only while asserts are enabled; with NDEBUG the index is used as it comes.
vaddr handler(uint8_t* rdram, vaddr table, int8_t index, uint32_t count) {
    assert(index >= 0 && static_cast<uint32_t>(index) < count && "handler index beyond its table");
    (void)count;
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

} // namespace

// Fills the header and clears the scratch slots; the payload is not written here. Handler indexes
// are cut to signed bytes, so 0xFF becomes -1, meaning no handler. If object_create returns 0, the
// result is 0 and nothing is stored.
RECOMP_FUNC void spawn_simple_object(uint8_t* rdram, recomp_context* ctx) {
    const auto timer = static_cast<int16_t>(ctx->r4);
    const auto expire = static_cast<int8_t>(ctx->r5), update = static_cast<int8_t>(ctx->r6);
    const auto draw = static_cast<int8_t>(ctx->r7);
    const auto flags = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const auto kind = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint32_t payload = arg_word(rdram, ctx, 6), tag = arg_word(rdram, ctx, 7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 8);
    const uint32_t cls = (flags & so::second_class) ? so::object_class_b : so::object_class;
    StackFrame frame(rdram, ctx, 40);
    const vaddr object =
        U32(fn::object_create(rdram, ctx, cls, group, payload + so::header_size, 1u, tag, 1u));
    ctx->r2 = reg_of(object);
    if (object == 0) return;
    store(rdram, object, so::timer, timer);
    store(rdram, object, so::expire, expire);
    store(rdram, object, so::update, update);
    store(rdram, object, so::draw, draw);
    store(rdram, object, so::flags, flags);
    store(rdram, object, so::kind, kind);
    fn::bzero(rdram, ctx, into(object + so::scratch_slots), 16);
    // Set again because the bzero call may have changed r2.
    ctx->r2 = reg_of(object);
}

// Fixes the draw index at -1, so simple_object_draw passes over the object. The fourth argument is
// therefore the flags, and the later ones sit one place earlier than in spawn_simple_object.
RECOMP_FUNC void spawn_simple_object_nq(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = arg_word(rdram, ctx, 4), payload = arg_word(rdram, ctx, 5);
    const uint32_t tag = arg_word(rdram, ctx, 6), group = arg_word(rdram, ctx, 7);
    ctx->r2 = reg_of(fn::spawn_simple_object(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), 0xFFFFFFFFu,
                                             U32(ctx->r7), kind, payload, tag, group));
}

// A routine ends its object by leaving the timer negative and keeps it by
// storing 0 or more; the expire routine may still re-arm it.
RECOMP_FUNC void simple_object_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // With 2 ticks per update, a timer of 3 goes to 1 and then to -1, which ends the object; a
    // timer of 2 goes to 0 and lasts another update. Without the flag the timer changes only when
    // something stores to it.
    if (load(rdram, object, so::flags) & so::counts_down) {
        const auto ticks = static_cast<int16_t>(read_u32(rdram, at::frame_ticks));
        store(rdram, object, so::timer, static_cast<int16_t>(load(rdram, object, so::timer) - ticks));
    }
    // Runs after the countdown, so it can still raise a negative timer before the test below. The
    // header is read again afterwards, so the routine must end its object through the timer and
    // not free it.
    if (const int8_t update = load(rdram, object, so::update); update != -1) {
        call_address(rdram, ctx, handler(rdram, sd::update_handlers, update, sd::update_count), object);
    }
    if (const int8_t expire = load(rdram, object, so::expire); load(rdram, object, so::timer) < 0 && expire != -1) {
        call_address(rdram, ctx, handler(rdram, sd::expire_handlers, expire, sd::expire_count), object);
    }
    if (load(rdram, object, so::timer) < 0) fn::object_destroy(rdram, ctx, into(object));
}

RECOMP_FUNC void simple_object_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r5);
    const int8_t draw = load(rdram, object, so::draw);
    // With no handler the display-list pointer goes back unchanged, so the caller can carry on
    // from the result either way.
    if (draw == -1) {
        ctx->r2 = ctx->r4;
        return;
    }
    // The handler's display-list pointer is the draw's.
    ctx->r2 = call_address(rdram, ctx, handler(rdram, sd::draw_handlers, draw, sd::draw_count), U32(ctx->r4), object,
                           static_cast<uint32_t>(static_cast<int16_t>(ctx->r6)));
}

// The kind's message routine reads the words, handed on as they came.
// contract: 3 words -> none
RECOMP_FUNC void simple_object_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr routine = read_u32(rdram, sd::kind_message + 4 * kind_of(rdram, U32(ctx->r4)));
    // A zero entry means the kind ignores messages.
    if (routine != 0) LOOKUP_FUNC(routine)(rdram, ctx);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void simple_object_kind_hook_a(uint8_t* rdram, recomp_context* ctx) {
    pass_to_kind(rdram, ctx, sd::kind_destroy);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void simple_object_kind_hook_b(uint8_t* rdram, recomp_context* ctx) {
    pass_to_kind(rdram, ctx, sd::kind_free);
}

RECOMP_FUNC void simple_object_release_scratch(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::frame_scratch_release(rdram, ctx, ptr(U32(ctx->r4) + so::scratch_slots));
}

// The retire form releases the slots with frame_scratch_release itself; the
// free form has simple_object_release_scratch do it.
RECOMP_FUNC void simple_object_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // The slots lie inside the object, so they are released before the object is given up.
    fn::frame_scratch_release(rdram, ctx, ptr(object + so::scratch_slots));
    fn::object_retire(rdram, ctx, into(object));
}

RECOMP_FUNC void simple_object_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::simple_object_release_scratch(rdram, ctx, ptr(object));
    fn::object_unlink_free(rdram, ctx, into(object));
}

// The 2 is the length of event_classes and has to change with that list. The event code keeps its
// low byte only.
RECOMP_FUNC void broadcast_event(uint8_t* rdram, recomp_context* ctx) {
    fn::object_broadcast_classes(rdram, ctx, ptr(sd::event_classes), 2u, ptr(U32(ctx->r4)), U32(ctx->r5) & 0xFF);
}

RECOMP_FUNC void char_timer_detach(uint8_t* rdram, recomp_context* ctx) {
    const vaddr marker = U32(ctx->r4);
    fn::char_attachment_remove(rdram, ctx, marker, into(load(rdram, marker, tm::character)));
}

// After the detach the marker ends as every other kind does; left in its
// list with a negative timer it would be destroyed again every update.
RECOMP_FUNC void char_timer_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr marker = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Detaching reads the character from the marker, so it has to come before the marker is
    // retired.
    fn::char_timer_detach(rdram, ctx, ptr(marker));
    fn::simple_object_destroy_retire(rdram, ctx, into(marker));
}

// Keeps the order of char_timer_destroy but unlinks and frees the marker instead of retiring it.
RECOMP_FUNC void char_timer_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr marker = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::char_timer_detach(rdram, ctx, ptr(marker));
    fn::simple_object_destroy_free(rdram, ctx, ptr(marker));
}

// The marker keeps its own owner rule: it ends when its character leaves
// and follows a swap of two characters.
RECOMP_FUNC void char_timer_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr marker = U32(ctx->r4);
    // Passes the addresses of the marker's character and id fields, not their values, so that a
    // swap can rewrite them in place.
    follow_owner_notice(rdram, ctx, marker, U32(ctx->r5), static_cast<uint8_t>(ctx->r6), marker + tm::character.offset,
                        marker + tm::id.offset);
}

// Forwards its five arguments in order, with the event cut to a byte: 0x12D arrives as 0x2D.
RECOMP_FUNC void effect_message_default(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = arg_word(rdram, ctx, 4);
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r4)), U32(ctx->r5) & 0xFF, into(U32(ctx->r6)),
                                    into(U32(ctx->r7)), into(object));
}

// Sends both character addresses, at 0 and 4, and their id bytes, at 8 and 9. The block lives in
// this stack frame, so a receiver must copy what it wants to keep after the broadcast. Neither
// character may be null, as the ids are read through both.
RECOMP_FUNC void broadcast_all_code45(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 16);
    const vaddr block = frame.at(0);
    write_u32(rdram, block, a);
    write_u32(rdram, block + 4, b);
    write_u8(rdram, block + 8, read_u8(rdram, a + character_id));
    write_u8(rdram, block + 9, read_u8(rdram, b + character_id));
    fn::object_broadcast_all(rdram, ctx, ptr(block), uint32_t{identities_swapped});
}

// arg_word counts from 0 and the first four arguments are in r4 to r7, so index 4 is the fifth.
// The int32_t cast sign-extends the word, as MIPS keeps 32-bit values in wider registers.
RECOMP_FUNC void arg5_passthrough(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = static_cast<int32_t>(arg_word(rdram, ctx, 4));
}

RECOMP_FUNC void arg5_passthrough_b(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = static_cast<int32_t>(arg_word(rdram, ctx, 4));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(arg5_passthrough, 0x151422DC, 28),
    GAME_FUNC(arg5_passthrough_b, 0x151422F8, 28),
    GAME_FUNC(char_timer_detach, 0x15141970, 0),
    GAME_FUNC(char_timer_destroy, 0x15141990, 0),
    GAME_FUNC(char_timer_free, 0x151419B0, 0),
    GAME_FUNC(char_timer_message, 0x151419D0, 0),
    GAME_FUNC(broadcast_all_code45, 0x15146508, 68),
    GAME_FUNC(spawn_simple_object, 0x15149130, 0),
    GAME_FUNC(spawn_simple_object_nq, 0x151491F4, 0),
    GAME_FUNC(simple_object_update, 0x15149264, 0),
    GAME_FUNC(simple_object_release_scratch, 0x15149318, 0),
    GAME_FUNC(simple_object_destroy_retire, 0x1514933C, 44),
    GAME_FUNC(simple_object_destroy_free, 0x15149368, 0),
    GAME_FUNC(simple_object_kind_hook_a, 0x15149394, 80),
    GAME_FUNC(simple_object_kind_hook_b, 0x151493E4, 80),
    GAME_FUNC(simple_object_message, 0x15149434, 0),
    GAME_FUNC(simple_object_draw, 0x15149490, 0),
    GAME_FUNC(broadcast_event, 0x151494E0, 0),
    GAME_FUNC(effect_message_default, 0x15149514, 48),
};
} // namespace

extern const FunctionTable handler_object_functions = functions;

} // namespace game
