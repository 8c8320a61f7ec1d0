// The sound channels: starts with the channel choice and handle issue,
// stops, the pending-stop list, handle queries and parameter changes, and
// the random and surface choosers of sound ids.
#include "game/audio/sound_channels.h"

#include <optional>

#include "game/audio/external_routines.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/audio/sound_player.h"
#include "game/audio/synthesizer.h"
#include "game/division.h"
#include "game/frame.h"
#include "game/kernel/interrupt_mask.h"
#include "game/collision/height_queries.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace audio;
namespace ch = sound_channel;
namespace ps = pending_stop;

namespace audio {
// The low four bits select the channel, so callers can pass a whole handle as well as a channel
// number.
vaddr channel_at(uint32_t c) { return audio_at::sound_channels + ch::size * (c & 15); }
} // namespace audio

namespace {

constexpr uint8_t reused_state_status = 5;
// Surface sound table: 20 bytes per surface kind, one 4-byte entry
// {first id, alternatives} per action.
constexpr uint32_t surface_row = 20, surface_entry = 4;

// The play state of the sound a channel's state word holds, read masked.
uint32_t channel_status(uint8_t* rdram, recomp_context* ctx, vaddr channel) {
    return U32(fn::sound_state_active(rdram, ctx, ptr(channel + ch::state)));
}

bool channel_free(uint8_t* rdram, recomp_context* ctx, vaddr channel) {
    // A held channel stays taken even after its sound has ended, until something clears its id
    // word.
    if (load(rdram, channel, ch::id_word) & hold_bit) return false;
    return load(rdram, channel, ch::state) == 0 || channel_status(rdram, ctx, channel) == 0;
}

// Empties a channel and stops the sound its state word holds.
void stop_channel(uint8_t* rdram, recomp_context* ctx, vaddr channel) {
    // Once the handle is 0, handles given out for this channel no longer match it. next_handle is
    // left alone, so the serials carry on instead of repeating.
    store(rdram, channel, ch::handle, 0);
    store(rdram, channel, ch::id_word, 0);
    const vaddr state = load(rdram, channel, ch::state);
    if (state != 0) fn::sound_state_stop(rdram, ctx, into(state));
    store(rdram, channel, ch::state, 0);
}

// The channel to start on, or none: the caller's own channel when it
// replaces its current sound (stopping that), else the handle's channel
// when free, else the first free one.
std::optional<uint32_t> choose_channel(uint8_t* rdram, recomp_context* ctx, uint16_t handle) {
    // Handle 0 means no channel of one's own; its low bits then merely make channel 0 the first
    // one tried.
    const uint32_t own = handle & 15;
    const vaddr channel = channel_at(own);
    if (handle != 0 && load(rdram, channel, ch::handle) == handle) {
        const vaddr state = load(rdram, channel, ch::state);
        // A state whose sound is no longer playing is left in the word; sound_start_channel marks
        // it before starting the new one.
        if (state != 0 && channel_status(rdram, ctx, channel) != 0) {
            fn::sound_state_stop(rdram, ctx, into(state));
            store(rdram, channel, ch::state, 0);
        }
        return own;
    }
    if (channel_free(rdram, ctx, channel)) return own;
    for (uint32_t c = 0; c < channel_count; c++) {
        if (channel_free(rdram, ctx, channel_at(c))) return c;
    }
    return std::nullopt;
}

// The low four bits are the channel and the upper twelve a serial, so adding 16 moves the serial
// on. From 0xFFF3 the sum wraps to 0x0003, and the second step makes it 0x0013. Values below 16
// have to stay unused because sound_handle_valid takes them for bare channel numbers.
uint16_t issue_handle(uint8_t* rdram, vaddr channel) {
    const uint16_t handle = load(rdram, channel, ch::next_handle);
    uint16_t next = static_cast<uint16_t>(handle + 16);
    if (next < 16) next += 16;  // serial 0 is never given out
    store(rdram, channel, ch::handle, handle);
    store(rdram, channel, ch::next_handle, next);
    return handle;
}

// The room's send offset added to the level in bits 0-6, saturating at 127
// and keeping the caller's rear flag.
uint8_t effect_send(uint8_t* rdram, uint8_t fx) {
    const uint8_t offset = read_u8(rdram, audio_at::sound_fx_offset);
    // With an offset of 10, 0x85 (level 5 with bit 7 set) becomes 0x8F, while 0xF8 (level 120)
    // would reach 130 and becomes 0xFF. A sum below 128 cannot carry into bit 7.
    return (fx & 0x7F) + offset < 128 ? static_cast<uint8_t>(fx + offset) : static_cast<uint8_t>(fx | 0x7F);
}

uint32_t pending_count(uint8_t* rdram) { return read_u32(rdram, audio_at::sound_pending_stop_count); }
vaddr pending_entry(uint32_t i) { return audio_at::sound_pending_stops + ps::size * i; }

} // namespace

// Returns 1 while the handle's sound is playing. A handle from an earlier start fails the
// comparison once the channel has been given a new one.
RECOMP_FUNC void sound_handle_valid(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const vaddr channel = channel_at(handle);
    ctx->r2 = 0;
    if (load(rdram, channel, ch::state) == 0) return;
    // A bare channel number, 0 to 15, asks about whatever the channel holds.
    if (handle != load(rdram, channel, ch::handle) && handle >= channel_count) return;
    ctx->r2 = channel_status(rdram, ctx, channel) != 0 ? 1 : 0;
}

RECOMP_FUNC void sound_handle_loops(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const vaddr channel = channel_at(handle);
    bool loops = false;
    // The state word and the flags behind it have to be read as one step, since the player can
    // clear the word when a sound ends.
    with_interrupts_disabled(rdram, ctx, [&] {
        const vaddr state = load(rdram, channel, ch::state);
        loops = state != 0 && handle != 0 && load(rdram, channel, ch::handle) == handle &&
                (load(rdram, state, sound_state::flags) & sound_flag::no_release);
    });
    ctx->r2 = loops ? 1 : 0;
}

RECOMP_FUNC void sound_id_playing(uint8_t* rdram, recomp_context* ctx) {
    // Bit 15 is dropped on both sides, so a sound started with it set is found by its plain id.
    const uint16_t id = static_cast<uint16_t>(ctx->r4) & 0x7FFF;
    bool playing = false;
    for (uint32_t c = 0; c < channel_count && !playing; c++) {
        const vaddr channel = channel_at(c);
        playing = (load(rdram, channel, ch::id_word) & 0x7FFF) == id && channel_status(rdram, ctx, channel) != 0;
    }
    ctx->r2 = playing ? 1 : 0;
}

// Picks one of count consecutive ids, using each alternative once before any comes round again.
// The history holds one byte per first id: bit 7 marks it as in use and the low bits are the
// alternatives still to come.
RECOMP_FUNC void sound_random_id(uint8_t* rdram, recomp_context* ctx) {
    const int32_t first = S32(ctx->r4), count = S32(ctx->r5);
    // Drawn before the checks, so the generator advances on each call, even one whose answer does
    // not depend on it.
    const uint32_t r = U32(fn::rand_u32(rdram, ctx));
    // The console's divide check: callers always pass a count of 1 or more.
    if (count == 0) do_break(fn::sound_random_id.address);
    uint32_t index = r % static_cast<uint32_t>(count);
    const vaddr history = read_u32(rdram, audio_at::sound_history);
    if (first >= static_cast<int32_t>(last_sound_id)) {
        ctx->r2 = 1;
        return;
    }
    if (count < 2) {
        ctx->r2 = reg_of(static_cast<uint32_t>(first));
        return;
    }
    // With bit 7 taken as the mark, a history byte has room for seven alternatives. Larger groups,
    // a missing history or a negative id get a plain random choice that may repeat.
    if (history == 0 || count >= 8 || first < 0) {
        ctx->r2 = reg_of(static_cast<uint32_t>(first) + index);
        return;
    }
    const vaddr byte = history + static_cast<uint32_t>(first);
    const uint8_t mask = static_cast<uint8_t>((1u << count) - 1);
    uint8_t h = read_u8(rdram, byte);
    // This also guarantees a set bit below count, without which the search in the next line would
    // not end.
    if (!(h & 0x80) || (h & mask) == 0) h = 0xFF;  // a new cycle: every alternative
    while (!(h & (1u << index))) index = (index + 1) % static_cast<uint32_t>(count);
    // With count 3 and history 0xFF, index 1 leaves 0xFD. If 1 is drawn again the search moves to
    // 2 and leaves 0xF9. The last choice is then 0, and 0xF9 ^ 7 stores 0xFE, so the new cycle
    // opens with 1 and 2.
    const uint8_t left = static_cast<uint8_t>(h & ~(1u << index));
    // At the end of a cycle the next one starts without the id just chosen.
    write_u8(rdram, byte, (left & mask) != 0 ? left : static_cast<uint8_t>(h ^ mask));
    ctx->r2 = reg_of(static_cast<uint32_t>(first) + index);
}

RECOMP_FUNC void sound_set_param(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    int16_t selector = static_cast<int16_t>(ctx->r5);
    uint32_t value = U32(ctx->r6);
    // Bare channel numbers are refused here, although sound_handle_valid accepts them.
    if (handle < channel_count || fn::sound_handle_valid(rdram, ctx, handle) == 0) return;
    if (selector == sound_param::pitch_cents) {
        fn::cents_to_ratio(rdram, ctx, value);
        // The player takes the ratio as the bit pattern of a float in an integer word.
        value = float_bits(ctx->f0.fl);
    } else if (selector == sound_param::pitch_ratio) {
        // The value is a ratio already, so only the selector changes: both requests reach the
        // player as pitch_cents carrying a ratio.
        selector = sound_param::pitch_cents;
    }
    call(rdram, ctx, sound_player_post, load(rdram, channel_at(handle), ch::state), static_cast<uint16_t>(selector),
         value);
}

// Returns the new handle, or 0 when no channel is available, the volume is below 100 or the id is
// out of range.
RECOMP_FUNC void sound_start_channel(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const uint16_t id = static_cast<uint16_t>(ctx->r5);
    const uint16_t volume = static_cast<uint16_t>(ctx->r6);
    const uint8_t pan = static_cast<uint8_t>(ctx->r7);
    const int16_t pitch = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const uint8_t fx = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint8_t bus = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    // Chosen before the other arguments are checked. A call with a current handle and a volume of
    // 50 therefore stops the sound under that handle and then returns 0.
    const std::optional<uint32_t> chosen = choose_channel(rdram, ctx, handle);
    if (!chosen || volume < 100 || id == 0 || (id & 0x7FFF) > last_sound_id) {
        ctx->r2 = 0;
        return;
    }
    const vaddr channel = channel_at(*chosen);
    // From here on the channel's previous handle is stale.
    const uint16_t issued = issue_handle(rdram, channel);
    // Stored with its top bits intact, because channel_free looks for the hold bit in this word.
    // The player gets the id without bit 15.
    store(rdram, channel, ch::id_word, id);
    const vaddr old_state = load(rdram, channel, ch::state);
    // A state still here belongs to a sound that is not playing, since choose_channel passes over
    // or clears the others. It is marked before its word is handed to the player for the new
    // sound.
    if (old_state != 0) store(rdram, old_state, sound_state::play_state, reused_state_status);
    const uint8_t send = effect_send(rdram, fx);
    fn::cents_to_ratio(rdram, ctx, static_cast<int32_t>(pitch));
    const uint32_t ratio = float_bits(ctx->f0.fl);
    fn::sound_state_start(rdram, ctx, ptr(read_u32(rdram, audio_at::sound_bank)),
                          static_cast<int32_t>(static_cast<int16_t>(id & 0x7FFF)), volume, pan, bits_float(ratio), send,
                          bus, into(channel + ch::state));
    // Issued even when the player could not start the sound: its queries
    // then find no state and treat it as finished.
    ctx->r2 = issued;
}

// Passes handle 0, so no sound of the caller's is replaced. The pitch is sign-extended from 16
// bits, which keeps downward shifts negative.
RECOMP_FUNC void sound_play(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t fx = arg_word(rdram, ctx, 4);
    ctx->r2 = reg_of(fn::sound_start_channel(rdram, ctx, 0, U32(ctx->r4), U32(ctx->r5) & 0xFFFF, U32(ctx->r6) & 0xFF,
                                             static_cast<int32_t>(static_cast<int16_t>(ctx->r7)), fx & 0xFF,
                                             read_u8(rdram, audio_at::sound_default_bus)));
}

// Emptied channels have handle 0, so without the test for it a call with 0 would match an empty
// channel 0.
RECOMP_FUNC void sound_stop(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const vaddr channel = channel_at(handle);
    // A held channel whose sound has ended (the player cleared its state
    // word) is freed by its handle too; otherwise it stayed taken until the
    // next room.
    if (handle != 0 && load(rdram, channel, ch::handle) == handle) stop_channel(rdram, ctx, channel);
}

RECOMP_FUNC void sound_stop_deferred(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const vaddr channel = channel_at(handle);
    const vaddr state = load(rdram, channel, ch::state);
    if (state == 0 || load(rdram, channel, ch::handle) != handle) return;
    // One frame of delay means the first sound_pending_stops_update counts it down to 0 and the
    // second one stops the sound.
    if (fn::sound_stop_queue_add(rdram, ctx, handle, 1) != 0) return;
    // With the queue full the sound stops at once. The handle and id word stay in place, unlike
    // after stop_channel.
    fn::sound_state_stop(rdram, ctx, into(state));
    store(rdram, channel, ch::state, 0);
}

// Returns 1 when queued and 0 when the list is full. The same handle may be queued twice: the
// first entry to run clears the channel's handle, and the second then finds no match.
RECOMP_FUNC void sound_stop_queue_add(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const int32_t count = static_cast<int32_t>(pending_count(rdram));
    ctx->r2 = 0;
    if (count >= static_cast<int32_t>(ps::capacity)) return;
    const uint32_t at = static_cast<uint32_t>(count);
    const vaddr entry = pending_entry(at);
    store(rdram, entry, ps::handle, handle);
    store(rdram, entry, ps::frames, static_cast<uint8_t>(ctx->r5));
    store(rdram, entry, ps::channel, static_cast<uint8_t>(handle & 15));
    write_u32(rdram, audio_at::sound_pending_stop_count, at + 1);
    ctx->r2 = 1;
}

RECOMP_FUNC void sound_pending_stops_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = static_cast<int32_t>(pending_count(rdram));
    // A count outside 0 to the capacity is clamped, so the loop stays within the table.
    const uint32_t n = count < 0 ? 0 : count > static_cast<int32_t>(ps::capacity) ? ps::capacity : count;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; i++) {
        const vaddr entry = pending_entry(i);
        const uint32_t word = read_u32(rdram, entry);
        const uint8_t frames = load(rdram, entry, ps::frames);
        if (frames != 0) {
            // Entries still waiting are packed towards the front in their old order. kept does not
            // exceed i, so no entry is overwritten before it has been read.
            write_u32(rdram, pending_entry(kept), word);
            store(rdram, pending_entry(kept), ps::frames, static_cast<uint8_t>(frames - 1));
            kept++;
            continue;
        }
        const vaddr channel = channel_at(load(rdram, entry, ps::channel));
        // The channel may have been given to another sound since the stop was queued; then the
        // handles differ and the entry just lapses.
        if (load(rdram, channel, ch::handle) == load(rdram, entry, ps::handle)) stop_channel(rdram, ctx, channel);
    }
    write_u32(rdram, audio_at::sound_pending_stop_count, kept);
}

// Answers for as long as the channel carries the handle, even after the sound has ended; otherwise
// it returns -1.
RECOMP_FUNC void sound_handle_sound_id(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const vaddr channel = channel_at(handle);
    const bool current = handle != 0 && load(rdram, channel, ch::handle) == handle;
    ctx->r2 = current ? gpr{load(rdram, channel, ch::id_word) & 0x7FFFu} : reg_of(0xFFFFFFFF);
}

// Chooses a sound id for an action on a surface. The volume share is optional: a null pointer
// skips it.
RECOMP_FUNC void sound_surface_id(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t surface = U32(ctx->r4);
    const vaddr volume_out = U32(ctx->r5);
    const uint32_t action = U32(ctx->r6);
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, surface));
    if (volume_out != 0) {
        const int32_t views = read_s32(rdram, audio_ext::last_view_index);
        // Shared between the listeners of every view.
        const int32_t share = views == 0 ? 0x7FFF : div_or(0x7FFF, views + 1, 0x7FFF);
        write_u16(rdram, volume_out, static_cast<uint16_t>(share));
    }
    // Each row holds five actions. Kind 2 with action 3 lies at 2 * 20 + 3 * 4, byte 52.
    const vaddr entry = audio_at::surface_sound_table + surface_row * kind + surface_entry * action;
    const uint16_t first = read_u16(rdram, entry), count = read_u16(rdram, entry + 2);
    // An entry with a count of 0 or 1 gives its first id directly, which also keeps a count of 0
    // away from the divide check in sound_random_id.
    const gpr id = count >= 2 ? fn::sound_random_id(rdram, ctx, first, count) : gpr{first};
    ctx->r2 = U32(id) & 0xFFFF;
}

RECOMP_FUNC void sound_empty_hook(uint8_t*, recomp_context*) {}

} // namespace game
