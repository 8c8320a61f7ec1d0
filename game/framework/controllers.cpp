/*
 * Turns raw controller readings into per-player pads, drives the rumble motors and serves save
 * requests. controller_queue_setup has to run before controller_start, which retries on that queue
 * until the controllers answer. After that, controller_timer_start arms a timer and
 * controller_update waits for the read's message; the two alternate through controller_read_done.
 * The pulse and stop routines only record a request, and rumble_update turns requests into motor
 * calls.
 */
#include "game/framework/controllers.h"

#include <algorithm>

#include "game/frame.h"
#include "game/framework/save_records.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "game/kernel/heap.h"
#include "game/sections/console_library.h"

namespace game {

using namespace pad_state;

namespace {

namespace lib {
inline constexpr uint32_t si_event = 5;
} // namespace lib

constexpr uint32_t ports = 4;

vaddr motor_of(uint32_t port) { return motor_records + motor_record_size * port; }

// Sets an idle pattern, with period kept as the sum of on and off. It clears the running flag but
// sends nothing to the motor, so callers also stop a motor that is present.
void reset_pattern(uint8_t* rdram, uint32_t port) {
    write_u8(rdram, rumble_request + port, 0);
    write_u8(rdram, rumble_previous + port, 0);
    write_u8(rdram, rumble_running + port, 0);
    write_f32(rdram, rumble_phase + 4 * port, 0.0f);
    write_f32(rdram, rumble_on + 4 * port, 1.0f);
    write_f32(rdram, rumble_off + 4 * port, 1.0f);
    write_f32(rdram, rumble_period + 4 * port, 2.0f);
}

// The port a player uses, or 4 and above for none.
uint32_t port_of(uint8_t* rdram, uint32_t player) { return read_u8(rdram, port_of_player + (player & 0xFF)); }

// The running flag has to follow the stop: left at 1, it would keep rumble_update from starting
// the next pulse, as that starts only a motor marked as stopped.
void motor_reset(uint8_t* rdram, recomp_context* ctx, uint32_t port) {
    fn::motor_init_recomp(rdram, ctx, ptr(controller_queue), into(motor_of(port)), port);
    fn::motor_stop_recomp(rdram, ctx, ptr(motor_of(port)));
    write_u8(rdram, rumble_running + port, 0);
}

// A console timer: countdown microseconds at the console's count rate.
void arm_timer(uint8_t* rdram, recomp_context* ctx, vaddr timer, uint64_t microseconds, vaddr queue, uint32_t message) {
    // Multiplying in 64 bits before dividing keeps short intervals precise: a count rate of
    // 46,875,000 and 25 microseconds give 1171 counts, the fraction dropped.
    const uint64_t countdown = read_u64(rdram, count_rate) * microseconds / 1000000u;
    // The console's calling convention starts a 64-bit argument in an even register, so a zero
    // word pads after the timer and the countdown goes high word first. The next two zeros are the
    // interval, so the timer fires once.
    fn::timer_set_recomp(rdram, ctx, into(timer), 0u, static_cast<uint32_t>(countdown >> 32),
                         static_cast<uint32_t>(countdown), 0u, 0u, ptr(queue), message);
}

} // namespace

// Readings from -7 to 7 become 0 and the rest move 7 towards zero, so the output starts at 1
// without a jump: 8 gives 1 and 127 gives 120. Apply it once only: 20 gives 13, and a second pass
// would give 6.
int8_t stick_dead_zone(int8_t v) {
    if (v > -8 && v < 8) return 0;
    return static_cast<int8_t>(v > 0 ? v - 7 : v + 7);
}

// Called once the pad table is filled; it does nothing, but the call has to
// reach a routine like any other.
RECOMP_FUNC void func_15007644(uint8_t*, recomp_context*) {}

RECOMP_FUNC void controller_queue_setup(uint8_t* rdram, recomp_context* ctx) {
    fn::message_queue_create_recomp(rdram, ctx, into(controller_queue), into(queue_slots), 8u);
    fn::event_message_set_recomp(rdram, ctx, lib::si_event, ptr(controller_queue), read_u32(rdram, si_event_message));
    for (uint32_t i = 0; i < ports; ++i) write_u32(rdram, pad_table + 4 * i, game_pads + 6 * i);
    fn::func_15007644(rdram, ctx);
    ctx->r2 = reg_of(pad_table);
}

// Finds the connected ports and those with a working motor. It does not return until the
// initialisation reports 0, and it sets controllers_started only after the loop over the ports.
RECOMP_FUNC void controller_start(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr pattern = frame.at(0x18);
    write_u8(rdram, pattern, 0);
    uint32_t r = U32(fn::controller_init_recomp(rdram, ctx, ptr(controller_queue), into(pattern), into(status)));
    hooks::ensure_si_message_queue(rdram, ctx);
    while (r != 0) r = U32(fn::controller_init_recomp(rdram, ctx, ptr(controller_queue), into(pattern), into(status)));

    write_u32(rdram, controller_count, 0);
    for (uint32_t i = 0; i < ports; ++i) {
        write_u8(rdram, rumble_present + i, 0);
        reset_pattern(rdram, i);
        write_u16(rdram, injected + 2 * i, 0);
        const vaddr st = status + 4 * i;
        // A port counts as connected when its bit in pattern is set and bit 0x08 of its fourth
        // status byte is clear. With pattern 5, ports 0 and 2 pass the first test.
        if ((read_u8(rdram, pattern) >> i & 1) == 0 || (read_u8(rdram, st + 3) & 0x08) != 0) continue;
        write_u8(rdram, connected, read_u8(rdram, connected) | (1u << i));
        write_u32(rdram, controller_count, read_u32(rdram, controller_count) + 1);
        if ((read_u16(rdram, st) & 0x0004) == 0 || (read_u8(rdram, st + 2) & 0x01) == 0) continue;
        ctx->r6 = i;
        // The hook gets the port in r6 and answers in r2. Zeroing r2 first means that a hook that
        // leaves it alone gives 0, and the port gets no motor.
        ctx->r2 = 0;
        hooks::controller_pak_query(rdram, ctx);
        const uint32_t answer = U32(ctx->r2);
        if (answer != 10 && answer != 11) continue;
        if (fn::motor_init_recomp(rdram, ctx, ptr(controller_queue), into(motor_of(i)), i) == 0) {
            write_u8(rdram, rumble_present + i, 1);
            fn::motor_stop_recomp(rdram, ctx, ptr(motor_of(i)));
        }
    }
    write_u8(rdram, controllers_started, 1);
}

// The menu's input is derived before demo playback and the game's after it, so menus see the live
// pads while the game sees the recorded ones.
RECOMP_FUNC void controller_update(uint8_t* rdram, recomp_context* ctx) {
    // game_pads still holds the previous update's result here, so the copy has to come before the
    // new readings are stored.
    for (uint32_t j = 0; j < ports; ++j) write_u16(rdram, buttons_before + 2 * j, read_u16(rdram, game_pads + 6 * j));
    fn::message_receive_recomp(rdram, ctx, into(controller_queue), into(queue_message), 1u);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr readings = frame.at(0x10);  // 6 bytes per port
    for (uint32_t i = 0; i < 24; ++i) write_u8(rdram, readings + i, 0);
    fn::controller_get_read_data_recomp(rdram, ctx, into(readings));
    // Save work waits until the read's message has been taken, because the EEPROM probe uses the
    // same controller_queue.
    fn::func_1501C57C(rdram, ctx);

    write_u8(rdram, controller_read_done, 1);
    uint8_t mask = 0;
    for (uint32_t i = 0; i < ports; ++i) {
        const vaddr r = readings + 6 * i;
        // Byte 4 of a reading is its error. A failed port has its buttons and stick zeroed and
        // stays out of the connected mask.
        if (read_u8(rdram, r + 4) != 0) {
            write_u16(rdram, r, 0);
            write_u8(rdram, r + 2, 0);
            write_u8(rdram, r + 3, 0);
        } else {
            mask |= static_cast<uint8_t>(1u << i);
        }
    }
    write_u8(rdram, connected, mask);

    // A count the ports cannot serve reads as all four.
    int32_t count = read_u32(rdram, current_room_word) == frontend_room ? 4 : read_s8(rdram, player_count);
    if (count > 4) count = 4;
    for (uint32_t j = 0; j < ports; ++j) {
        const vaddr pad = game_pads + 6 * j;
        const uint32_t p = port_of(rdram, j);
        // readings and injected go by port, game_pads by player: if player 0 uses port 2, pad 0
        // gets reading 2. A player without a port, or at or past the count, gets a neutral pad.
        if (p < ports && static_cast<int32_t>(j) < count) {
            const vaddr r = readings + 6 * p;
            write_u16(rdram, pad, read_u16(rdram, r) | read_u16(rdram, injected + 2 * p));
            write_u8(rdram, pad + 2, read_u8(rdram, r + 2));
            write_u8(rdram, pad + 3, read_u8(rdram, r + 3));
            // Injected buttons last for one update; without this clear they would stay held.
            write_u16(rdram, injected + 2 * p, 0);
        } else {
            write_u16(rdram, pad, 0);
            write_u8(rdram, pad + 2, 0);
            write_u8(rdram, pad + 3, 0);
        }
    }
    for (uint32_t j = 0; j < ports; ++j) {
        const vaddr pad = game_pads + 6 * j, menu = menu_pads + 6 * j;
        const uint16_t buttons = read_u16(rdram, pad);
        // Newly pressed buttons are down now and were up in the last update: previous 0x8000 and
        // current 0x9000 give 0x1000.
        write_u16(rdram, menu_pressed + 2 * j, static_cast<uint16_t>(~read_u16(rdram, menu_previous + 2 * j) & buttons));
        write_u16(rdram, menu, buttons);
        // The menu's copy is made while game_pads still holds raw sticks. Applying the dead zone
        // to game_pads first would shrink the menu's stick twice.
        write_u8(rdram, menu + 2, static_cast<uint8_t>(stick_dead_zone(read_s8(rdram, pad + 2))));
        write_u8(rdram, menu + 3, static_cast<uint8_t>(stick_dead_zone(read_s8(rdram, pad + 3))));
        write_u16(rdram, menu_previous + 2 * j, buttons);
    }
    const bool playback = read_u8(rdram, frontend_screens) == 2 || read_u8(rdram, frontend_screens + 1) == 2;
    if (playback) fn::demo_input_playback(rdram, ctx);
    for (uint32_t j = 0; j < ports; ++j) {
        const vaddr pad = game_pads + 6 * j;
        const uint16_t buttons = read_u16(rdram, pad);
        write_u16(rdram, game_pressed + 2 * j, static_cast<uint16_t>(~read_u16(rdram, game_previous + 2 * j) & buttons));
        write_u16(rdram, game_previous + 2 * j, buttons);
        // During playback no pad gets the dead zone, so the recorded stick values reach the game
        // as stored.
        if (!playback) {
            write_u8(rdram, pad + 2, static_cast<uint8_t>(stick_dead_zone(read_s8(rdram, pad + 2))));
            write_u8(rdram, pad + 3, static_cast<uint8_t>(stick_dead_zone(read_s8(rdram, pad + 3))));
        }
    }
    ctx->r2 = reg_of(pad_table);
}

// The two durations arrive as float bits in integer registers. rumble_running is left alone, so a
// motor already turning is not started a second time.
RECOMP_FUNC void rumble_pulse_start(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t p = port_of(rdram, U32(ctx->r4));
    if (p >= ports || read_u8(rdram, rumble_present + p) == 0) return;
    const float on = bits_float(ctx->r5), off = bits_float(ctx->r6);
    write_u8(rdram, rumble_request + p, 1);
    write_f32(rdram, rumble_phase + 4 * p, 0.0f);
    write_f32(rdram, rumble_on + 4 * p, on);
    write_f32(rdram, rumble_off + 4 * p, off);
    write_f32(rdram, rumble_period + 4 * p, on + off);
}

// Only drops the request; the next rumble_update that is not held sees the change from 1 to 0 and
// resets the motor.
RECOMP_FUNC void rumble_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t p = port_of(rdram, U32(ctx->r4));
    if (p < ports) write_u8(rdram, rumble_request + p, 0);
}

// Goes through players rather than ports, so a port that no player uses keeps its request.
RECOMP_FUNC void rumble_stop_all(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t player = 0; player < ports; ++player) fn::rumble_stop(rdram, ctx, player);
}

RECOMP_FUNC void rumble_update(uint8_t* rdram, recomp_context* ctx) {
    const bool reprobe = read_u8(rdram, rumble_reprobe) != 0;
    const bool stop = read_u8(rdram, rumble_stop_request) != 0 || read_u8(rdram, rumble_stop_byte) != 0;
    // rumble_stop_byte both stops and holds, for one update, as it is cleared at the end.
    // rumble_hold is not cleared here and suspends the patterns for as long as it is nonzero.
    const bool hold = read_u32(rdram, rumble_hold) != 0 || read_u8(rdram, rumble_stop_byte) != 0;
    for (uint32_t i = 0; i < ports; ++i) {
        if (reprobe) {
            const uint32_t r = U32(fn::motor_init_recomp(rdram, ctx, ptr(controller_queue), into(motor_of(i)), i));
            // A motor that was already present keeps its pattern; only a newly found one starts
            // from the idle pattern.
            if (r != 0) {
                write_u8(rdram, rumble_present + i, 0);
            } else if (read_u8(rdram, rumble_present + i) == 0) {
                write_u8(rdram, rumble_present + i, 1);
                reset_pattern(rdram, i);
                fn::motor_stop_recomp(rdram, ctx, ptr(motor_of(i)));
            }
        }
        if (read_u8(rdram, rumble_present + i) == 0) continue;
        if (stop) {
            motor_reset(rdram, ctx, i);
            write_u8(rdram, rumble_request + i, 0);
        }
        // Skipping the rest also leaves rumble_previous as it was, so a request that ends during a
        // hold is still noticed afterwards.
        if (hold) continue;
        const uint8_t request = read_u8(rdram, rumble_request + i);
        if (request == 0) {
            // Resets once, on the change from 1 to 0; later updates find the previous request at
            // 0.
            if (read_u8(rdram, rumble_previous + i) == 1) motor_reset(rdram, ctx, i);
        } else if (request == 1) {
            float phase = read_f32(rdram, rumble_phase + 4 * i) + read_f32(rdram, frame_time);
            const float period = read_f32(rdram, rumble_period + 4 * i);
            // A pattern of no length would never wrap.
            if (period > 0.0f) {
                while (phase > period) phase -= period;
            }
            write_f32(rdram, rumble_phase + 4 * i, phase);
            // With on 2 and off 7 the period is 9: the motor runs while phase is below 2 and then
            // rests, and a phase of 9.5 wraps to 0.5 and runs again.
            const bool run = phase < read_f32(rdram, rumble_on + 4 * i);
            const bool running = read_u8(rdram, rumble_running + i) != 0;
            if (run && !running) {
                fn::motor_start_recomp(rdram, ctx, ptr(motor_of(i)));
                write_u8(rdram, rumble_running + i, 1);
            } else if (!run && running) {
                fn::motor_stop_recomp(rdram, ctx, ptr(motor_of(i)));
                write_u8(rdram, rumble_running + i, 0);
            }
        }
        write_u8(rdram, rumble_previous + i, request);
    }
    write_u8(rdram, rumble_reprobe, 0);
    write_u8(rdram, rumble_stop_request, 0);
    write_u8(rdram, rumble_stop_byte, 0);
}

// Arms one timer per completed read: controller_update sets the flag that this clears, so a second
// call before the read finishes does nothing.
RECOMP_FUNC void controller_timer_start(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, controller_read_done) == 0) return;
    arm_timer(rdram, ctx, controller_timer, 25, scheduler_queue, controller_read_message);
    write_u8(rdram, controller_read_done, 0);
}

RECOMP_FUNC void rumble_pulse_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t player = U32(ctx->r4) & 0xFF;
    const uint32_t strength = std::min<uint32_t>(U32(ctx->r5) & 0xFF, 8);
    float on = 20.0f, off = 0.0f;
    if (strength == 0) {
        // With no on time, phase is never below it, so the motor stays off although the request is
        // 1.
        on = 0.0f, off = 99.0f;
    } else if (strength < 8) {
        // For strengths 1 to 7, on and off add up to 9, so only the share of running time changes.
        // Strength 1 has k 0, which gives 2 on and 7 off.
        const float k = (static_cast<float>(strength - 1) * read_f32(rdram, strength_spread)) * 5.0f;
        on = k + 2.0f;
        off = 7.0f - k;
    }
    fn::rumble_pulse_start(rdram, ctx, player, on, off);
}

// A record is 6 bytes: two stick bytes, a 16-bit tick count and 16-bit buttons. Only player 0's
// pad is replaced, and the live start button still gets through.
RECOMP_FUNC void demo_input_playback(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = read_s32(rdram, demo_index);
    const vaddr r = read_u32(rdram, demo_table) + 6 * static_cast<uint32_t>(index);
    write_u8(rdram, game_pads + 2, read_u8(rdram, r));
    write_u8(rdram, game_pads + 3, read_u8(rdram, r + 1));
    write_u16(rdram, game_pads, read_u16(rdram, r + 4) | (read_u16(rdram, game_pads) & start_button));
    const int32_t ticks = read_s32(rdram, frame_ticks_word);
    write_u8(rdram, demo_surplus, 0);
    if (index < static_cast<int32_t>(demo_last)) {
        // The tick count of the following record, read only while there is one. If this frame took
        // 2 ticks and that record has 3, the surplus is 1.
        const int32_t next = read_u16(rdram, r + 6 + 2);
        if (ticks < next) write_u8(rdram, demo_surplus, static_cast<uint8_t>(next - ticks));
    }
    write_u32(rdram, frame_ticks_word, read_u16(rdram, r + 2));
    // The index stops at demo_last, so the last record repeats.
    write_u32(rdram, demo_index, static_cast<uint32_t>(std::min(index + 1, static_cast<int32_t>(demo_last))));
}

RECOMP_FUNC void func_1501C57C(uint8_t* rdram, recomp_context* ctx) {
    fn::eeprom_write_save(rdram, ctx, 0u);
    const int8_t request = read_s8(rdram, save_data::save_request_byte);
    if (request == 0) return;
    // A result of 2 is kept and not probed again; any other is retried with the next request.
    if (read_u8(rdram, eeprom_probe_result) != 2) {
        const uint32_t probe = U32(fn::eeprom_probe_recomp(rdram, ctx, ptr(controller_queue)));
        write_u8(rdram, eeprom_probe_result, static_cast<uint8_t>(probe));
    }
    const uint32_t slot = static_cast<uint32_t>(static_cast<int32_t>(read_s8(rdram, save_data::save_request_slot)));
    if (read_u8(rdram, eeprom_probe_result) == 2) {
        switch (request) {
        case 1: fn::save_slot_read(rdram, ctx, slot); break;
        case 2: fn::save_slot_write(rdram, ctx, slot); break;
        case 3: fn::save_slot_erase(rdram, ctx, slot); break;
        case 4: fn::mode_settings_load(rdram, ctx); break;
        case 5: fn::mode_settings_save(rdram, ctx); break;
        case 6: fn::frontend_options_load(rdram, ctx); break;
        case 7: fn::frontend_options_save(rdram, ctx); break;
        default: break;
        }
        write_u8(rdram, save_data::save_request_byte, 0);
        // The stored address lies 8 bytes past the start of its heap block, hence the subtraction.
        // Zeroing the word prevents a second free on a later request.
        if (const vaddr table = read_u32(rdram, save_data::save_width_table); table != 0) {
            fn::heap_free(rdram, ctx, into(table - 8));
            write_u32(rdram, save_data::save_width_table, 0);
        }
        return;
    }
    // When the probe does not give 2, requests 1 and 4 fall back to these routines and the others
    // are dropped.
    if (request == 1) fn::game_state_reset(rdram, ctx);
    if (request == 4) fn::func_15007168(rdram, ctx);
    write_u8(rdram, save_data::save_request_byte, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(controller_queue_setup, 0x150061B0, 0),
    GAME_FUNC(controller_start, 0x15006234, 0),
    GAME_FUNC(func_15007644, 0x15007644, 8),
    GAME_FUNC(controller_timer_start, 0x1501BB20, 0),
    GAME_FUNC(controller_update, 0x1501BBB8, 0),
    GAME_FUNC(rumble_pulse_set, 0x1501C010, 0),
    GAME_FUNC(rumble_pulse_start, 0x1501C0F0, 0),
    GAME_FUNC(rumble_stop, 0x1501C17C, 0),
    GAME_FUNC(rumble_update, 0x1501C1B0, 0),
    GAME_FUNC(rumble_stop_all, 0x1501C53C, 0),
    GAME_FUNC(func_1501C57C, 0x1501C57C, 0),
    GAME_FUNC(demo_input_playback, 0x151DD8C0, 0),
};
} // namespace

extern const FunctionTable controller_functions = functions;

} // namespace game
