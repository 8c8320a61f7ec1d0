// Script timers. Timer numbers come from scripts: numbers beyond the ten are
// ignored, and a unit beyond the period table's six never steps.
#include "game/scripting/script_timers.h"

#include "game/kit.h"

namespace game {

using namespace script_timers;

namespace {

// No range check here. The two loops stay below count by themselves, and the entries that take a
// number from a script call valid first.
vaddr timer_of(uint32_t n) { return timers + size * n; }
bool valid(uint32_t n) { return n < count; }

} // namespace

// Clearing in_use is enough to stop a timer. The running and unit bits survive, but update skips
// the slot and script_timer_start clears both before the slot is used again.
RECOMP_FUNC void script_timers_reset(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    for (uint32_t n = 0; n < count; n++) {
        const vaddr t = timer_of(n);
        store(rdram, t, flags, load(rdram, t, flags) & ~in_use);
        store(rdram, t, value, 0u);
        store(rdram, t, ticks, 0u);
    }
}

RECOMP_FUNC void script_timers_update(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    for (uint32_t n = 0; n < count; n++) {
        const vaddr t = timer_of(n);
        const uint8_t f = load(rdram, t, flags);
        // Both bits are needed, so a timer that was started but not yet set running by control's
        // op 0 gathers no ticks.
        if ((f & (in_use | running)) != (in_use | running)) continue;
        const uint32_t unit = (f & unit_bits) >> 2;
        const uint32_t acc = load(rdram, t, ticks) + read_u32(rdram, frame_ticks);
        store(rdram, t, ticks, acc);
        if (unit >= unit_count) continue;
        const uint32_t period = read_u16(rdram, unit_periods + 2 * unit);
        if (acc < period) continue;
        // The remainder is kept and one update steps the value at most once. With a period of 30
        // and 70 ticks gathered, the value rises by 1 and 40 ticks stay, enough for another step
        // at the next update.
        store(rdram, t, ticks, acc - period);
        uint32_t v = load(rdram, t, value) + 1;
        const uint32_t modulus = read_u16(rdram, unit_moduli + 2 * unit);
        // A modulus of 0 lets the value count on without wrapping. With 60, a value of 59 steps to
        // 0.
        if (modulus != 0) v %= modulus;
        store(rdram, t, value, v);
    }
}

RECOMP_FUNC void script_timer_start(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr block = U32(ctx->r5);
    ctx->r2 = 0;
    if (!valid(n)) return;
    const vaddr t = timer_of(n);
    const uint8_t f = load(rdram, t, flags);
    // Control's op 1 leaves in_use set, so a stopped timer is still refused here, with 0 as the
    // result.
    if ((f & in_use) != 0) return;
    const uint32_t unit = read_u32(rdram, block + 4) & 0xF;
    // Ticks need no clearing here: script_timers_reset zeroes them as it clears in_use, and update
    // adds none while the bit is clear.
    store(rdram, t, flags, static_cast<uint8_t>(((f | in_use) & ~(running | unit_bits)) | unit << 2));
    store(rdram, t, value, 0u);
    ctx->r2 = 1;
}

RECOMP_FUNC void script_timer_control(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const uint32_t op = U32(ctx->r5);
    const vaddr block = U32(ctx->r6);
    ctx->r2 = 0;
    if (!valid(n) || op > 2) return;
    const vaddr t = timer_of(n);
    const uint8_t f = load(rdram, t, flags);
    if (op == 0) store(rdram, t, flags, f | running);
    if (op == 1) store(rdram, t, flags, f & ~running);
    // Written as given, without the modulus. Update applies that at the next step, and the ticks
    // gathered so far still count towards it.
    if (op == 2) store(rdram, t, value, read_u32(rdram, block + 8));
    ctx->r2 = 1;
}

// contract: 3 words -> v0
RECOMP_FUNC void script_timer_query(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    // A bad number or a query other than 3 gives 0, which a script can't tell from a timer
    // standing at 0.
    ctx->r2 = valid(n) && U32(ctx->r5) == 3 ? reg_of(load(rdram, timer_of(n), value)) : 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_timers_reset, 0x150A00F0, 0),
    GAME_FUNC(script_timers_update, 0x150A019C, 0),
    GAME_FUNC(script_timer_start, 0x150A0264, 0),
    GAME_FUNC(script_timer_control, 0x150A02D0, 0),
    GAME_FUNC(script_timer_query, 0x150A0374, 0),
};
} // namespace

extern const FunctionTable script_timer_functions = functions;

} // namespace game
