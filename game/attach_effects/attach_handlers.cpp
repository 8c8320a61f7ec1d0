/*
 * Answers messages sent to attached objects and releases those objects, as routines that take
 * their arguments in r4 to r6 and leave an answer in r2. The message handlers form a chain: the
 * sprite, emitter and light handlers act on the messages they know and send the rest through
 * pass_on to attach_msg_enable, which answers 1 for a message it handled and 0 otherwise. State
 * lives in console memory, in the object itself or in a record it points to, and a record's
 * address is tested before it is written. The table at the end ties each routine to its console
 * address.
 */
#include "game/attach_effects/attach_handlers.h"

#include "game/attach_effects/external_routines.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "game/emitters/attached_emitter.h"

namespace game {

namespace {

namespace ae = attached_effect;
namespace am = attach_message;

// Shared by the sprite and light handlers, which both follow a pointer read from console memory.
RefusalLog bad_record_log("attached object's record outside RAM: left alone");

uint32_t enable_word(uint8_t* rdram, vaddr object) { return load(rdram, object, ae::enable); }
void set_enabled(uint8_t* rdram, vaddr object, bool on) {
    // The whole word is read and written back with one bit changed, so its other bits survive.
    const uint32_t word = enable_word(rdram, object);
    store(rdram, object, ae::enable, on ? word | ae::enable_bit : word & ~ae::enable_bit);
}

// The record a switched-off sprite lets go of.
void sprite_disable(uint8_t* rdram, vaddr sprite) {
    // The bit is cleared before the record is looked at, so the sprite ends up off even when it
    // has no record or a bad one.
    set_enabled(rdram, sprite, false);
    const vaddr record = load(rdram, sprite, attached_sprite::follow_record);
    if (record == 0) return;
    // The test covers the address of the flag about to be written, not the start of the record.
    if (!in_ram(record + attached_sprite::follow_record_flag)) {
        bad_record_log.report();
        return;
    }
    store(rdram, record, attached_sprite::follow_record_flag, 0);
}

// Hands the object, the message and its argument on to the plain enable
// handler, which answers for it.
void pass_on(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5), argument = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    ctx->r2 = fn::attach_msg_enable(rdram, ctx, into(object), message, argument);
}

// The emitter mode each of messages 3 to 12 asks for; a toggling message
// goes back to the idle mode from any other mode.
struct ModeChoice {
    uint8_t mode;
    bool toggles;
};
constexpr ModeChoice emitter_modes[] = {
    {3, true}, {3, false}, {2, false}, {5, true}, {5, false}, {2, false}, {6, true}, {6, false}, {2, false}, {2, false},
};
// One entry per message keeps the index in func_1514EA1C inside the table once its range check has
// passed.
static_assert(std::size(emitter_modes) == am::last_emitter_mode - am::first_emitter_mode + 1);

} // namespace

RECOMP_FUNC void attach_release_destroy(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::object_destroy(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void attach_release_emitter(uint8_t* rdram, recomp_context* ctx) {
    // Kept in a local because r4 is an argument register and need not survive the first call.
    const vaddr emitter = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_clear(rdram, ctx, into(emitter));
    fn::object_destroy(rdram, ctx, into(emitter));
}

RECOMP_FUNC void attach_release_light(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::light_remove(rdram, ctx, ptr(U32(ctx->r4)));
}

// The argument is handed to every message handler; these two read none.
// contract: 3 words -> v0
RECOMP_FUNC void attach_msg_enable(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const int32_t message = S32(ctx->r5);
    ctx->r2 = 1;
    if (message == am::toggle) {
        // A set bit makes the comparison false and so switches off; a clear bit switches on.
        set_enabled(rdram, object, (enable_word(rdram, object) & ae::enable_bit) == 0);
    } else if (message == am::enable || message == am::disable) {
        set_enabled(rdram, object, message == am::enable);
    } else {
        ctx->r2 = 0;
    }
}

// contract: 3 words -> v0
RECOMP_FUNC void attach_msg_sprite_enable(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const int32_t message = S32(ctx->r5);
    const bool on = (enable_word(rdram, sprite) & ae::enable_bit) != 0;
    // A toggle while on fails this test and falls to the next branch, which switches off.
    if (message == am::enable || (message == am::toggle && !on)) {
        set_enabled(rdram, sprite, true);
    } else if (message == am::disable || message == am::toggle) {
        sprite_disable(rdram, sprite);
    } else {
        // r2 already holds the plain handler's answer, so returning here keeps the 1 below from
        // replacing it.
        pass_on(rdram, ctx);
        return;
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void attach_msg_sprite_enable_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const uint32_t message = U32(ctx->r5), argument = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 24);
    ctx->r2 = fn::attach_msg_sprite_enable(rdram, ctx, into(sprite), message, argument);
}

RECOMP_FUNC void attach_msg_enable_wrap(uint8_t* rdram, recomp_context* ctx) { pass_on(rdram, ctx); }

RECOMP_FUNC void func_1514EA1C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    const int32_t message = S32(ctx->r5);
    // The compare is signed, so a negative message is passed on too and never becomes an index.
    if (message < am::first_emitter_mode || message > am::last_emitter_mode) {
        pass_on(rdram, ctx);
        return;
    }
    const ModeChoice choice = emitter_modes[message - am::first_emitter_mode];
    const bool idle = load(rdram, emitter, attached_emitter::mode) == attached_emitter::idle_mode;
    // Message 6 picks {5, true}: from idle it gives mode 5, from any other mode idle. Message 7
    // picks {5, false} and gives 5 either way.
    const uint32_t mode = choice.toggles && !idle ? attached_emitter::idle_mode : choice.mode;
    StackFrame frame(rdram, ctx, 24);
    fn::attached_emitter_clear_wrap(rdram, ctx, into(emitter), mode);
    ctx->r2 = 1;
}

RECOMP_FUNC void attach_msg_enable_wrap_b(uint8_t* rdram, recomp_context* ctx) { pass_on(rdram, ctx); }

// contract: 3 words -> v0
RECOMP_FUNC void attach_msg_accept(uint8_t* rdram, recomp_context* ctx) {
    (void)rdram;
    ctx->r2 = 1;
}

RECOMP_FUNC void attach_msg_light_switch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    const int32_t message = S32(ctx->r5);
    if (message != am::light_on && message != am::light_off) {
        pass_on(rdram, ctx);
        return;
    }
    // Set before the address test, so a refused light record still counts as a handled message.
    ctx->r2 = 1;
    const vaddr light = load(rdram, controller, light_controller::light);
    if (!in_ram(light + light_record::off)) {
        bad_record_log.report();
        return;
    }
    // The field is inverted: light_on stores 0, light_off stores 1.
    store(rdram, light, light_record::off, message == am::light_on ? 0 : 1);
}

namespace {
// The last number is the routine's length in bytes: 0x1514E830 + 32 gives the next entry,
// 0x1514E850.
const GameFunction functions[] = {
    GAME_FUNC(attach_release_destroy, 0x1514E830, 32),
    GAME_FUNC(attach_release_emitter, 0x1514E850, 44),
    GAME_FUNC(attach_release_light, 0x1514E87C, 32),
    GAME_FUNC(attach_msg_enable, 0x1514E89C, 132),
    GAME_FUNC(attach_msg_sprite_enable, 0x1514E920, 188),
    GAME_FUNC(attach_msg_sprite_enable_wrap, 0x1514E9DC, 32),
    GAME_FUNC(attach_msg_enable_wrap, 0x1514E9FC, 32),
    GAME_FUNC(func_1514EA1C, 0x1514EA1C, 336),
    GAME_FUNC(attach_msg_enable_wrap_b, 0x1514EB6C, 32),
    GAME_FUNC(attach_msg_accept, 0x1514EB8C, 24),
    GAME_FUNC(attach_msg_light_switch, 0x1514F130, 100),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes this one visible
// to other translation units.
extern const FunctionTable attach_handler_functions = functions;

} // namespace game
