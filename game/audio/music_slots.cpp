// The music players by number and the start of a sequence on a slot.
#include "game/audio/music_slots.h"

#include "game/audio/data_guard.h"
#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"

namespace game {

using namespace audio;
namespace sp = sequence_player;
namespace ch_ = channel_state;

namespace {

constexpr uint8_t controller_change = 0xB0;
constexpr uint8_t gate = 252, fade_time = 253, fade_target = 255, controller65 = 65, controller92 = 92;
// Both limits count from the same start: the second wait continues from the counter of the first,
// so it adds at most 2,000,000 polls after the repeated stop.
constexpr uint32_t first_wait = 2'000'000, second_wait = 4'000'000;
constexpr uint32_t start_frame = 0x40;
DataFault sequence_bad{"a sequence's track offsets lie outside it; it is not played"};

// Only the low byte of a register names the slot, so 0x102 means slot 2.
uint8_t slot_of(gpr r) { return static_cast<uint8_t>(r); }
vaddr player_at(uint8_t* rdram, uint8_t slot) { return read_u32(rdram, audio_at::music_players + 4 * slot); }
vaddr loaded_at(uint8_t slot) { return audio_at::seq_slot_loaded + 2 * slot; }
vaddr buffer_at(uint8_t slot) { return audio_at::seq_slot_buffers + 4 * slot; }

// The status byte combines the controller-change code with the channel, so channel 3 is sent as
// 0xB3. The value is cut to one byte.
void controller(uint8_t* rdram, recomp_context* ctx, vaddr player, uint32_t channel, uint8_t number, uint32_t value) {
    fn::seq_player_midi_send(rdram, ctx, into(player), 0, controller_change | (channel & 0xFF), number, value & 0xFF);
}

// Buffers of sequences a player that would not stop may still read: freed
// once it reports stopped.
vaddr kept_buffers[music_slot_count];

void free_kept_buffer(uint8_t* rdram, recomp_context* ctx, uint8_t slot) {
    // The slot may be any byte value, so the bound is tested before the array is read. A buffer is
    // kept until its player reads as stopped; until then calls change nothing and a later one
    // tries again.
    if (slot >= music_slot_count || kept_buffers[slot] == 0) return;
    if (load(rdram, player_at(rdram, slot), sp::state) != seq_state::stopped) return;
    heap::free(rdram, ctx, kept_buffers[slot]);
    kept_buffers[slot] = 0;
}

// Converts a fade time to steps at 10 for every 60 units. 60 gives 10; 3 would round down to 0 and
// is raised to 1; 900 would give 150 and is held at 127. Zero and negative times give 0 steps.
uint32_t steps_of(int32_t time) {
    if (time <= 0) return 0;
    const int32_t steps = static_cast<int32_t>(int64_t{time} * 10 / 60);
    return steps < 1 ? 1 : steps > 127 ? 127 : steps;
}

template <typename F>
void for_mask(uint32_t mask, F&& f) {
    // Channels are visited in ascending order and only the low sixteen bits count: mask 0x0005
    // calls f for 0 and then 2.
    for (uint32_t c = 0; c < 16; c++) {
        if (mask & (1u << c)) f(c);
    }
}

// The bounded wait of a start: polls the player's state with the host's
// stepping hook, which lets the audio thread run (s0 the count, s1 its
// limit; s0 read back).
uint32_t wait_for_stop(uint8_t* rdram, recomp_context* ctx, vaddr player, uint32_t counter, uint32_t limit) {
    while (load(rdram, player, sp::state) != seq_state::stopped && counter < limit) {
        ctx->r16 = counter + 1;
        ctx->r17 = limit;
        hooks::sound_step_limited(rdram, ctx);
        // The count is taken back from the register, so progress the hook writes there counts
        // toward the limit. A result at or above the limit tells the caller that the polls were
        // used up.
        counter = U32(ctx->r16);
    }
    return counter;
}

} // namespace

RECOMP_FUNC void seq_player_set_report_queue(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), sp::marker_queue, U32(ctx->r5));
}

RECOMP_FUNC void seq_player_set_channel_report(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, channel_of(rdram, U32(ctx->r4), ctx->r5 & 0xFF), ch_::report_flags, ctx->r6);
}

// Switching a channel off is sending its gate controller with 0, the same message that
// seq_slot_set_gate sends for a zero value.
RECOMP_FUNC void seq_player_channel_off(uint8_t* rdram, recomp_context* ctx) {
    controller(rdram, ctx, U32(ctx->r4), U32(ctx->r5), gate, 0);
}

// A fade is two messages on the same channel. The step count goes first, so it has been sent by
// the time the target level follows. The steps are passed on as given; seq_slot_channel_fade is
// where a time is converted.
RECOMP_FUNC void seq_player_channel_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = U32(ctx->r4);
    const uint32_t channel = U32(ctx->r5), target = U32(ctx->r6), steps = U32(ctx->r7);
    controller(rdram, ctx, player, channel, fade_time, steps);
    controller(rdram, ctx, player, channel, fade_target, target);
}

RECOMP_FUNC void seq_player_set_controller65(uint8_t* rdram, recomp_context* ctx) {
    controller(rdram, ctx, U32(ctx->r4), U32(ctx->r5), controller65, U32(ctx->r6));
}

RECOMP_FUNC void seq_player_set_controller92(uint8_t* rdram, recomp_context* ctx) {
    controller(rdram, ctx, U32(ctx->r4), U32(ctx->r5), controller92, U32(ctx->r6));
}

RECOMP_FUNC void seq_player_tempo(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = U32(ctx->r4);
    const vaddr seq = load(rdram, player, sp::sequence);
    // Dividing microseconds per tick by quarter notes per tick gives microseconds per quarter
    // note: 4000 divided by 1/128 is 512000. Without a sequence there is nothing to divide by and
    // the result is 0.
    ctx->r2 = seq == 0 ? 0
                       : reg_of(static_cast<uint32_t>(truncate(static_cast<float>(load(rdram, player, sp::usec_per_tick)) /
                                                               load(rdram, seq, cseq::qn_per_tick))));
}

RECOMP_FUNC void music_player_set_marker_queue(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, seq_player_set_report_queue, player_at(rdram, slot_of(ctx->r4)), U32(ctx->r5));
}

RECOMP_FUNC void music_player_nop(uint8_t*, recomp_context*) {}

RECOMP_FUNC void music_player_clear_channel_level(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, seq_player_channel_off, player_at(rdram, slot_of(ctx->r4)), ctx->r5 & 0xFF);
}

RECOMP_FUNC void music_player_set_channel_pan(uint8_t* rdram, recomp_context* ctx) {
    fn::seqplayer_set_channel_pan(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))), ctx->r5 & 0xFF, ctx->r6 & 0xFF);
}

// Each channel in the mask gets its own fade with the same level and time; the time becomes steps
// in seq_slot_channel_fade.
RECOMP_FUNC void music_player_fade_channels(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    const uint32_t mask = ctx->r5 & 0xFFFF, level = ctx->r6 & 0xFF, time = U32(ctx->r7);
    for_mask(mask, [&](uint32_t c) { call(rdram, ctx, seq_slot_channel_fade, slot, c, level, time); });
}

RECOMP_FUNC void music_player_get_tempo(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = call(rdram, ctx, seq_player_tempo, player_at(rdram, slot_of(ctx->r4)));
}

RECOMP_FUNC void music_player_set_effect_param(uint8_t* rdram, recomp_context* ctx) {
    // The first four arguments arrive in registers, so the fifth is read from the caller's stack.
    const uint32_t value = arg_word(rdram, ctx, 4);
    fn::seqplayer_set_effect_param(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))), ctx->r5 & 0xFF, ctx->r6 & 0xFF,
                                   ctx->r7 & 0xFF, value);
}

RECOMP_FUNC void music_player_set_fx_send(uint8_t* rdram, recomp_context* ctx) {
    // The two floats arrive as raw bits in integer registers and are reinterpreted, not converted.
    fn::seqplayer_set_fx_send(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))), bits_float(U32(ctx->r5)),
                           bits_float(U32(ctx->r6)));
}

RECOMP_FUNC void music_player_set_volume(uint8_t* rdram, recomp_context* ctx) {
    // The volume is the low sixteen bits taken as signed, so 0x7FFF is the loudest value that
    // stays positive.
    fn::seq_player_set_volume(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))), static_cast<int16_t>(ctx->r5));
}

RECOMP_FUNC void music_player_stop(uint8_t* rdram, recomp_context* ctx) {
    // a0 is the number as called: the host takes its low byte.
    hooks::sound_player_clear_mark(rdram, ctx);
    fn::seq_player_stop(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))));
}

// Stops the slot's player, loads the sequence if it is not the one already held, and attaches it
// to the player without playing it; seq_slot_play does that. Returns 0, or -1 when the number is
// out of range, memory runs out or the data fails its check.
RECOMP_FUNC void seq_slot_start(uint8_t* rdram, recomp_context* ctx) {
    const gpr saved_s0 = ctx->r16, saved_s1 = ctx->r17;
    const uint32_t first_argument = U32(ctx->r4);
    const uint8_t slot = slot_of(ctx->r4);
    const uint32_t number = U32(ctx->r5) & 0xFFFF;
    // A console frame with the home slot of the first argument at its top,
    // where the host reads the slot byte (sp+0x43). The slot is the frame's
    // own: a caller that opened no home slots keeps its bottom word.
    const StackFrame frame(rdram, ctx, start_frame + 4);
    write_u32(rdram, frame.at(start_frame), first_argument);
    const vaddr player = player_at(rdram, slot);
    // The bounded wait uses s0 and s1 for its count and limit, so every way out goes through here
    // to give the caller its values back.
    const auto finish = [&](int32_t result) {
        ctx->r16 = saved_s0;
        ctx->r17 = saved_s1;
        ctx->r2 = result;
    };

    // The stop comes before the number is checked, so a refused number still ends what the slot
    // was playing.
    fn::seq_player_stop(rdram, ctx, into(player));
    uint32_t counter = wait_for_stop(rdram, ctx, player, 0, first_wait);
    // After a used-up first wait the stop is sent once more. The outcome of the second wait is not
    // tested: a player that is still running is dealt with below by keeping its buffer.
    if (counter >= first_wait) {
        fn::seq_player_stop(rdram, ctx, into(player));
        wait_for_stop(rdram, ctx, player, counter, second_wait);
    }
    if (slot >= music_slot_count || number >= sequence_count) {
        finish(-1);
        return;
    }
    free_kept_buffer(rdram, ctx, slot);

    // When the number is already loaded the buffer is reused without a cart read. The reader is
    // still initialised again below, so the sequence begins from its start.
    if (number != read_u16(rdram, loaded_at(slot))) {
        if (const vaddr old = read_u32(rdram, buffer_at(slot)); old != 0) {
            // A player that never stopped may still read the old sequence:
            // its buffer waits for the stop (one kept a slot; an older one
            // was handed over before this and goes now).
            if (load(rdram, player, sp::state) == seq_state::stopped) {
                heap::free(rdram, ctx, old);
            } else {
                if (kept_buffers[slot] != 0) heap::free(rdram, ctx, kept_buffers[slot]);
                kept_buffers[slot] = old;
            }
            // The pointer is cleared before the allocation, so a failure below cannot leave the
            // slot naming a buffer that was freed or kept.
            write_u32(rdram, buffer_at(slot), 0);
        }
        const uint32_t length = read_u16(rdram, audio_at::seq_lengths + 2 * number);
        // The buffer lives until the slot loads another sequence: level
        // changes leave it alone.
        const vaddr buffer = heap::alloc(rdram, ctx, {length, heap::Owner::permanent, heap::Align::mode2,
                                                      heap::Direction::lowest, heap::Policy::may_fail});
        if (buffer == 0) {
            // The loaded number has to be reset along with the buffer. Otherwise a later start of
            // the old number would take it as present and skip the load with no buffer behind it.
            write_u16(rdram, loaded_at(slot), no_sequence);
            finish(-1);
            return;
        }
        const vaddr table = read_u32(rdram, audio_at::seq_table);
        const uint32_t rom = read_u32(rdram, table + sequence_file::entries + sequence_file::entry_size * number);
        fn::rom_dma_read(rdram, ctx, rom, into(buffer), (length + 15) & ~15u, 1u);
        // The check comes before the reader is initialised, so data with offsets outside the
        // buffer is freed without being parsed.
        if (!sequence_fits(rdram, buffer, length)) {
            sequence_bad.report(buffer);
            heap::free(rdram, ctx, buffer);
            write_u16(rdram, loaded_at(slot), no_sequence);
            finish(-1);
            return;
        }
        // Buffer and number are recorded only after the data has passed, so a loaded number other
        // than no_sequence has a buffer that goes with it.
        write_u32(rdram, buffer_at(slot), buffer);
        write_u16(rdram, loaded_at(slot), number);
    }

    const vaddr reader = audio_at::seq_slot_readers + cseq::size * slot;
    // The reader is set up on the buffer first, because the player is then given the reader and
    // not the buffer itself.
    fn::cseq_init(rdram, ctx, into(reader), ptr(read_u32(rdram, buffer_at(slot))));
    fn::seqplayer_set_sequence(rdram, ctx, into(player), ptr(reader));
    fn::seqplayer_reset_channel_levels(rdram, ctx, into(player));
    hooks::sound_player_mark_started(rdram, ctx);
    finish(0);
}

RECOMP_FUNC void seq_slot_state(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    // Polling the state is also what lets a kept buffer go once the player has stopped, so this
    // query has a side effect.
    free_kept_buffer(rdram, ctx, slot);
    ctx->r2 = reg_of(load(rdram, player_at(rdram, slot), sp::state));
    // The hook runs last, with the state already in r2 and the slot number placed in r5.
    ctx->r5 = slot;
    hooks::sound_player_report_busy(rdram, ctx);
}

RECOMP_FUNC void seq_slot_play(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = player_at(rdram, slot_of(ctx->r4));
    const uint32_t state = load(rdram, player, sp::state);
    // A player that is running or still stopping ignores the request, so callers may repeat it
    // without restarting the music.
    if (state == seq_state::stopped || state == seq_state::paused) fn::seqplayer_play(rdram, ctx, into(player));
}

RECOMP_FUNC void seq_slot_pause(uint8_t* rdram, recomp_context* ctx) {
    fn::seq_player_pause(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))));
}

RECOMP_FUNC void seq_slot_channel_on(uint8_t* rdram, recomp_context* ctx) {
    fn::seqplayer_enable_channel(rdram, ctx, into(player_at(rdram, slot_of(ctx->r4))), ctx->r5 & 0xFF);
}

// A non-zero third argument enables the channels in the mask, and zero sends each of them a gate
// of 0. Mask 0x0005 with zero switches off channels 0 and 2.
RECOMP_FUNC void seq_slot_switch_channels(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    const uint32_t mask = ctx->r5 & 0xFFFF;
    const bool on = U32(ctx->r6) != 0;
    for_mask(mask, [&](uint32_t c) {
        if (on) call(rdram, ctx, seq_slot_channel_on, slot, c);
        else fn::music_player_clear_channel_level(rdram, ctx, slot, c);
    });
}

RECOMP_FUNC void seq_slot_set_gate(uint8_t* rdram, recomp_context* ctx) {
    controller(rdram, ctx, player_at(rdram, slot_of(ctx->r4)), U32(ctx->r5), gate, U32(ctx->r6));
}

RECOMP_FUNC void seq_slot_set_gate_mask(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    const uint32_t value = U32(ctx->r6);
    for_mask(ctx->r5 & 0xFFFF, [&](uint32_t c) { call(rdram, ctx, seq_slot_set_gate, slot, c, value); });
}

// This edits the player's channel mask directly and sends no controller message. With a mask of
// 0xFFFF, bits 0x000F and a zero third argument leave 0xFFF0.
RECOMP_FUNC void seq_slot_set_channel_mask(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = player_at(rdram, slot_of(ctx->r4));
    const uint16_t bits = static_cast<uint16_t>(ctx->r5), mask = load(rdram, player, sp::channel_mask);
    store(rdram, player, sp::channel_mask, U32(ctx->r6) != 0 ? mask | bits : mask & ~bits);
}

RECOMP_FUNC void seq_slot_channel_gate(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = load(rdram, channel_of(rdram, player_at(rdram, slot_of(ctx->r4)), ctx->r5 & 0xFF), ch_::level);
}

RECOMP_FUNC void seq_slot_channel_fade(uint8_t* rdram, recomp_context* ctx) {
    // The time is turned into steps here, so even time 1 fades over one step while time 0 sends
    // none.
    call(rdram, ctx, seq_player_channel_fade, player_at(rdram, slot_of(ctx->r4)), ctx->r5 & 0xFF, ctx->r6 & 0xFF,
         steps_of(S32(ctx->r7)));
}

RECOMP_FUNC void seq_slot_set_controller65(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, seq_player_set_controller65, player_at(rdram, slot_of(ctx->r4)), ctx->r5 & 0xFF, ctx->r6 & 0xFF);
}

RECOMP_FUNC void seq_slot_set_controller92_mask(uint8_t* rdram, recomp_context* ctx) {
    const vaddr player = player_at(rdram, slot_of(ctx->r4));
    const uint32_t value = ctx->r6 & 0xFF;
    for_mask(ctx->r5 & 0xFFFF, [&](uint32_t c) { call(rdram, ctx, seq_player_set_controller92, player, c, value); });
}

RECOMP_FUNC void seq_slot_set_channel_report(uint8_t* rdram, recomp_context* ctx) {
    call(rdram, ctx, seq_player_set_channel_report, player_at(rdram, slot_of(ctx->r4)), ctx->r5 & 0xFF, ctx->r6 & 0xFF);
}

// Stores positions found in the slot's current sequence in its own 1888-byte table.
// seq_slot_seek_marker reads that table, so a newly loaded sequence needs a scan before a seek.
RECOMP_FUNC void seq_slot_scan_markers(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    fn::cseq_find_markers(rdram, ctx, ptr(audio_at::seq_slot_readers + cseq::size * slot),
                          into(audio_at::seq_slot_markers + 1888u * slot), ctx->r5 & 0xFF, U32(ctx->r6));
}

RECOMP_FUNC void seq_slot_seek_marker(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t slot = slot_of(ctx->r4);
    const uint32_t entry = ctx->r5 & 0xFF;
    // The table holds eight saved positions.
    if (entry >= 8) return;
    fn::cseq_set_location(rdram, ctx, into(audio_at::seq_slot_readers + cseq::size * slot),
                          ptr(audio_at::seq_slot_markers + 1888u * slot + seq_location::size * entry));
}

} // namespace game
