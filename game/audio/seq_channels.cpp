// The sequence player's channels: set-up, the controller handlers, a note's
// volume, pan and effect mix, and the pushes of a channel's settings to the
// channel's notes.
#include <cmath>

#include "game/audio/data_guard.h"
#include "game/audio/event_queue.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "game/audio/synth_access.h"
#include "game/audio/voices.h"
#include "game/host_hooks.h"
#include "game/audio/speech.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace ch_ = channel_state;
namespace vs_ = voice_state;
namespace sp = sequence_player;

namespace {

// Full level. seq_note_volume skips the level factor at exactly this value, so a channel at 255
// loses nothing to rounding, while 254 and below scale the volume.
constexpr uint8_t level_open = 255;
// Bit 7 asks for the doubled step upward and the low seven bits divide the distance: 136 is 0x80 +
// 8, so a fall of 200 levels goes 25 a step and a rise of 200 goes 50 a step.
constexpr uint8_t default_slide_rate = 136;  // divisor 8, twice as fast upward
// Written into a slide's event as its controller number, so that the reposted event comes back
// through the high controller table, at index 255 - 254 = 1.
constexpr uint8_t slide_step_controller = 254;
// In microseconds: the floor ctl_sustain puts under a release time when the pedal comes up.
constexpr int32_t shortest_pedal_release = 16000;
constexpr float filter_base_hz = 440.0f;
DataFault sound_outside{"a note's sound record lies outside console RAM"};

// A controller handler's arguments, taken from the guest registers, with the address of the
// channel's record already worked out.
struct Handler {
    vaddr player, event;
    uint8_t channel, value;
    vaddr ch;
};
// Channel and value are cut to their low eight bits. The channel is not compared with the player's
// channel count here: __n_CSPHandleMIDIMsg does that before it calls a handler.
Handler handler_args(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t channel = static_cast<uint8_t>(ctx->r6);
    return {p, U32(ctx->r5), channel, static_cast<uint8_t>(ctx->r7), channel_of(rdram, p, channel)};
}

// Calls f with each voice state of the channel, released ones too when asked.
template <typename F>
void for_channel_notes(uint8_t* rdram, vaddr p, uint8_t channel, bool released_too, F&& f) {
    // The next link is read after f has run, so f must not free or unlink the voice state it is
    // given. ctl_sustain walks the list itself and reads the link first.
    for (vaddr vs = load(rdram, p, sp::voices_head); vs != 0; vs = load(rdram, vs, vs_::next)) {
        if (load(rdram, vs, vs_::channel) != channel) continue;
        if (!released_too && load(rdram, vs, vs_::phase) == vs_::released) continue;
        f(vs);
    }
}

// The mask decides whether a note-on may start a note on the channel. It has 16 bits, so the
// channel number is taken modulo 16: channel 3 is bit 0x0008.
void set_mask_bit(uint8_t* rdram, vaddr p, uint8_t channel, bool on) {
    const uint16_t mask = load(rdram, p, sp::channel_mask);
    const uint16_t bit = static_cast<uint16_t>(1u << (channel & 15));
    store(rdram, p, sp::channel_mask, on ? mask | bit : mask & ~bit);
}

// The volume push: each voice of the channel not released takes its note's
// volume over the time it has left.
void push_volumes(uint8_t* rdram, recomp_context* ctx, vaddr p, uint8_t channel) {
    for_channel_notes(rdram, p, channel, false, [&](vaddr vs) {
        const uint32_t volume = U32(fn::seq_note_volume(rdram, ctx, ptr(vs), ptr(p)));
        // The time left in the note's current phase is asked for at the moment of the push, so a
        // ramp under way keeps its end time and only its goal changes.
        const uint32_t time = U32(fn::voice_time_left(rdram, ctx, ptr(vs), load(rdram, p, sp::time)));
        fn::voice_set_volume(rdram, ctx, ptr(voice_of(vs)), volume, time);
    });
}

// Answers 0 when the sound record is outside RAM. The caller tests the key map's address anyway,
// so a bad sound and a bad key map end in the same report.
vaddr key_map_of(uint8_t* rdram, vaddr vs) {
    const vaddr sound = load(rdram, vs, vs_::sound);
    return in_ram(sound, 16) ? load(rdram, sound, bank_sound::key_map) : 0;
}

} // namespace

// Leaves the channel's instrument as it is. channel_init_all clears that field itself;
// seq_player_init_channels does not touch it.
RECOMP_FUNC void channel_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = channel_of(rdram, U32(ctx->r4), static_cast<uint8_t>(ctx->r5));
    // In cents, the shift at full bend: a bend of -8192 gives 200 * -8192 / 8192 = -200 cents, two
    // semitones down.
    store(rdram, c, ch_::bend_range, 200);
    store(rdram, c, ch_::pan, 64);
    store(rdram, c, ch_::priority, 5);
    store(rdram, c, ch_::volume, 127);
    // Some zeros carry meaning: a slide_rate of 0 makes ctl_level_slide put in the default rate,
    // and a resonance of 0 keeps the cutoff from being worked out. cutoff_offset is stored with a
    // bias of 64.
    for (auto byte : {ch_::program_bank, ch_::fx_mix, ch_::fx_bus, ch_::sustain, ch_::slide_rate, ch_::resonance,
                      ch_::cutoff_offset, ch_::gain_group, ch_::report_flags}) {
        store(rdram, c, byte, 0);
    }
    // Level and target must start equal: ctl_level_slide takes a difference between them as a
    // slide already running and would then post no first step.
    store(rdram, c, ch_::level, level_open);
    store(rdram, c, ch_::level_target, level_open);
    store(rdram, c, ch_::bend_ratio, 1.0f);
}

RECOMP_FUNC void channel_init_all(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    for (uint32_t c = 0; c < load(rdram, p, sp::channel_count); c++) {
        // Cleared so that release_instruments, which releases an instrument for each channel where
        // this field is not 0, finds a known value on a new player's channels.
        store(rdram, channel_of(rdram, p, c), ch_::instrument, 0);
        fn::channel_init(rdram, ctx, ptr(p), c);
    }
}

// Used when a player gets a sequence or a bank. The instrument fields stay, so an instrument
// loaded earlier can still be released when the player stops.
RECOMP_FUNC void seq_player_init_channels(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    for (uint32_t c = 0; c < load(rdram, p, sp::channel_count); c++) fn::channel_init(rdram, ctx, ptr(p), c);
}

// Multiplies the note's own factors into t1 and the sound, player and channel volumes into t2,
// then scales the product to 16 bits. With tremolo, velocity, phase, sound and channel all 127,
// the player at 0x7FFF and the level open, t1 is 32005, t2 is 32257 and the answer is 31505.
RECOMP_FUNC void seq_note_volume(uint8_t* rdram, recomp_context* ctx) {
    // The host records the note as music, so its voice takes the music
    // volume setting.
    hooks::sound_notes_probe(rdram, ctx);
    const vaddr vs = U32(ctx->r4);
    const vaddr p = U32(ctx->r5);
    const vaddr c = channel_of(rdram, p, load(rdram, vs, vs_::channel));
    const vaddr sound = load(rdram, vs, vs_::sound);
    const uint32_t t1 = (uint32_t{load(rdram, vs, vs_::tremolo)} * load(rdram, vs, vs_::velocity) *
                         load(rdram, vs, vs_::phase_volume)) >> 6;
    // A sound record outside RAM counts as volume 0, so the note is silent rather than read from a
    // bad address.
    const uint32_t sound_volume = in_ram(sound, 16) ? load(rdram, sound, bank_sound::volume) : 0;
    uint32_t t2 = static_cast<uint32_t>(sound_volume * static_cast<uint32_t>(int32_t{load(rdram, p, sp::volume)}) *
                                        load(rdram, c, ch_::volume)) >> 14;
    const uint8_t level = load(rdram, c, ch_::level);
    // A level of 128 turns a t2 of 32257 into 16128, about half.
    if (level != level_open) t2 = (t2 * level + 1) >> 8;
    ctx->r2 = static_cast<uint16_t>((t1 * t2) >> 15);
}

RECOMP_FUNC void seq_note_pan(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vs = U32(ctx->r4);
    const vaddr c = channel_of(rdram, U32(ctx->r5), load(rdram, vs, vs_::channel));
    const vaddr sound = load(rdram, vs, vs_::sound);
    const int32_t sound_pan = in_ram(sound, 16) ? load(rdram, sound, bank_sound::pan) : 64;
    // Both pans have their centre at 64, so one centre is taken off the sum: channel 100 and sound
    // 90 give 126, while channel 100 and sound 120 give 156, which is held at 127.
    const int32_t pan = int32_t{load(rdram, c, ch_::pan)} + sound_pan - 64;
    ctx->r2 = pan < 0 ? 0 : pan > 127 ? 127 : pan;
}

// Bit 7 of the channel's mix is a flag and passes through unchanged; only the low seven bits are
// shifted and scaled. With mix 0xA0, offset 0.25 and scale 0.5, base is 31, the amount is (31 +
// 32) * 0.5 cut to 31, and the answer is 0x9F.
RECOMP_FUNC void voice_state_fx_mix(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vs = U32(ctx->r4);
    const vaddr p = U32(ctx->r5);
    const uint8_t mix = load(rdram, channel_of(rdram, p, load(rdram, vs, vs_::channel)), ch_::fx_mix);
    const int32_t base = truncate(load(rdram, p, sp::fx_send_offset) * 127.0f);
    int32_t amount = truncate(static_cast<float>(base + (mix & 0x7F)) * load(rdram, p, sp::fx_send_scale));
    // Without this clamp an amount above 127 would spill into the flag bit.
    amount = amount < 0 ? 0 : amount > 127 ? 127 : amount;
    ctx->r2 = (mix & 0x80) | amount;
}

// To be called after the channel's level is stored, since seq_note_volume reads the level back
// from the channel record.
RECOMP_FUNC void channel_update_volumes(uint8_t* rdram, recomp_context* ctx) {
    push_volumes(rdram, ctx, U32(ctx->r4), static_cast<uint8_t>(ctx->r5));
}

// Sends resonance and cutoff to the channel's voices, released ones included. The bend is in the
// cutoff but a note's vibrato is not; that joins in refresh_cutoff at the note's next vibrato
// event.
RECOMP_FUNC void channel_update_filter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t channel = static_cast<uint8_t>(ctx->r5);
    const vaddr c = channel_of(rdram, p, channel);
    const int8_t offset = static_cast<int8_t>(load(rdram, c, ch_::cutoff_offset) - 64);
    const float bend = load(rdram, c, ch_::bend_ratio);
    const uint8_t resonance = load(rdram, c, ch_::resonance);
    for_channel_notes(rdram, p, channel, true, [&](vaddr vs) {
        // Sent before the test for 0, so that a resonance of 0 reaches the voices too; only the
        // cutoff is then left out.
        fn::voice_set_filter_resonance(rdram, ctx, ptr(voice_of(vs)), resonance);
        if (resonance == 0) return;
        const vaddr km = key_map_of(rdram, vs);
        if (!in_ram(km, 6)) {
            // The return leaves this voice only; the walk goes on with the channel's other voices.
            sound_outside.report(km);
            return;
        }
        // Semitones from the sound's base key: a stored offset of 76 gives 12, and key 60 on base
        // 60 adds 0, so the cutoff is an octave above 440 Hz before the bend.
        const int32_t n = offset + int32_t{load(rdram, vs, vs_::key)} - load(rdram, km, key_map::key_base);
        fn::semitones_to_ratio(rdram, ctx, n);
        const float cutoff = ctx->f0.fl * filter_base_hz * bend;
        fn::voice_set_filter_cutoff(rdram, ctx, ptr(voice_of(vs)), cutoff);
    });
}

RECOMP_FUNC void ctl_channel_volume(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // Stored before the push, because seq_note_volume takes the channel volume from the record.
    store(rdram, h.ch, ch_::volume, h.value);
    push_volumes(rdram, ctx, h.player, h.channel);
}

RECOMP_FUNC void ctl_channel_pan(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::pan, h.value);
    // Released voices are moved as well. Each gets its own value, since seq_note_pan adds the pan
    // of the note's sound.
    for_channel_notes(rdram, h.player, h.channel, true, [&](vaddr vs) {
        fn::voice_set_pan(rdram, ctx, ptr(voice_of(vs)), U32(fn::seq_note_pan(rdram, ctx, ptr(vs), ptr(h.player))));
    });
}

RECOMP_FUNC void ctl_channel_priority(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // Read when note_on asks for a voice, so notes already sounding keep the priority they started
    // with.
    store(rdram, h.ch, ch_::priority, h.value);
}

RECOMP_FUNC void ctl_marker_message(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    const vaddr queue = load(rdram, h.player, sp::marker_queue);
    if (queue == 0) return;
    const uint32_t due = read_u32(rdram, h.player + audio_client::due);
    // The message packs a time and a marker number: the due time shifted up by 5 with the low byte
    // cleared, then 0x10, then the value's low three bits. A due time of 1000 and a value of 5
    // give 0x7D00 | 0x10 | 5 = 0x7D15.
    const uint32_t message = ((due << 5) & ~0xFFu) | 0x10 | (h.value & 7);
    fn::message_send_recomp(rdram, ctx, into(queue), message, 0u);
}

RECOMP_FUNC void ctl_program_bank(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // Takes effect at the next program change, which adds 128 times this value to its program
    // number.
    store(rdram, h.ch, ch_::program_bank, h.value);
}

RECOMP_FUNC void ctl_filter_resonance(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::resonance, h.value);
    fn::channel_update_filter(rdram, ctx, ptr(h.player), h.channel);
}

RECOMP_FUNC void seq_ctl_filter_offset(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::cutoff_offset, h.value);
    fn::channel_update_filter(rdram, ctx, ptr(h.player), h.channel);
}

RECOMP_FUNC void ctl_gain_group(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::gain_group, h.value);
    for_channel_notes(rdram, h.player, h.channel, true,
                      [&](vaddr vs) { fn::voice_set_gain_group(rdram, ctx, ptr(voice_of(vs)), h.value); });
}

// The pedal is down from 64 upward. Going down, it turns sounding notes into held ones. Coming up,
// it turns held notes back to sounding, since their keys are still down, and releases those whose
// note-off came while they were held.
RECOMP_FUNC void ctl_sustain(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::sustain, h.value);
    const bool down = h.value >= 64;
    for (vaddr vs = load(rdram, h.player, sp::voices_head), next; vs != 0; vs = next) {
        // Read before the body, so the walk does not depend on the state once voice_release has
        // been called for it.
        next = load(rdram, vs, vs_::next);
        if (load(rdram, vs, vs_::channel) != h.channel) continue;
        const uint8_t state = load(rdram, vs, vs_::sustain);
        if (down) {
            if (state == vs_::sounding) store(rdram, vs, vs_::sustain, vs_::held);
            continue;
        }
        if (state == vs_::held) {
            store(rdram, vs, vs_::sustain, vs_::sounding);
        } else if (state == vs_::off_while_held) {
            store(rdram, vs, vs_::sustain, vs_::releasing);
            const vaddr sound = load(rdram, vs, vs_::sound);
            const vaddr env = in_ram(sound, 16) ? load(rdram, sound, bank_sound::envelope) : 0;
            // The channel's override wins over the sound's envelope. An envelope outside RAM gives
            // 0, which the floor below raises to 16000.
            int32_t time = load(rdram, h.ch, ch_::override) != 0 ? load(rdram, h.ch, ch_::release_time)
                           : in_ram(env, 12)                     ? load(rdram, env, envelope::release)
                                                                 : 0;
            if (time < shortest_pedal_release) time = shortest_pedal_release;
            fn::voice_release(rdram, ctx, into(h.player), into(voice_of(vs)), time);
        }
    }
}

// The voices take the channel's byte itself: the player's effect send
// offset and scale reach them at a note's start and with the send event.
RECOMP_FUNC void ctl_fx_flag(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // Bit 0 of the value becomes bit 7 of the mix and the amount stays: a mix of 0x25 with value 1
    // becomes 0xA5.
    const uint8_t mix = static_cast<uint8_t>((load(rdram, h.ch, ch_::fx_mix) & 0x7F) | ((h.value & 1) << 7));
    store(rdram, h.ch, ch_::fx_mix, mix);
    for_channel_notes(rdram, h.player, h.channel, false,
                      [&](vaddr vs) { fn::voice_set_fx_mix(rdram, ctx, ptr(voice_of(vs)), mix); });
}

RECOMP_FUNC void seq_ctl_fx_mix(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // The flag is saved because the new value replaces only the low seven bits: 0xA0 with a value
    // of 0x30 becomes 0xB0.
    const uint8_t flag = load(rdram, h.ch, ch_::fx_mix) >> 7;
    store(rdram, h.ch, ch_::fx_mix, (h.value & 0x7F) | (flag << 7));
    // The push keeps the flag: it takes it as bit 0 of its value.
    fn::ctl_fx_flag(rdram, ctx, ptr(h.player), ptr(h.event), h.channel, flag);
}

RECOMP_FUNC void ctl_fx_bus(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // A bus number the synthesizer does not have is ignored and the old bus stays. A new bus
    // counts from the next note, as note_on passes it when it asks for a voice.
    if (h.value < load(rdram, load(rdram, h.player, sp::synth), synthesizer::fx_bus_count)) {
        store(rdram, h.ch, ch_::fx_bus, h.value);
    }
}

RECOMP_FUNC void ctl_speech_bank(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.player, sp::speech_bank, h.value);
}

RECOMP_FUNC void ctl_speech_play(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // Banks are 100 numbers apart: bank 3 with value 42 plays speech 342.
    const uint32_t speech = h.value + 100u * load(rdram, h.player, sp::speech_bank);
    fn::sound_play_speech(rdram, ctx, speech, 0x7FFFu, 64u);
}

// Sets a new target and a step size, then makes the first step at once. seq_fade_step makes the
// later ones by reposting the event until the level reaches the target.
RECOMP_FUNC void ctl_level_slide(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    if (load(rdram, h.ch, ch_::slide_rate) == 0) store(rdram, h.ch, ch_::slide_rate, default_slide_rate);
    const uint8_t target = load(rdram, h.ch, ch_::level_target);
    // The same target again changes nothing, so a slide already heading there keeps its step.
    if (target == h.value) return;
    const uint8_t level = load(rdram, h.ch, ch_::level);
    // A divisor of 0 gives an unbounded step, which the step routine takes
    // as reaching the target at once.
    const float distance = std::fabs(static_cast<float>(int32_t{h.value} - level));
    store(rdram, h.ch, ch_::slide_step, distance / static_cast<float>(load(rdram, h.ch, ch_::slide_rate) & 0x7F));
    store(rdram, h.ch, ch_::level_target, h.value);
    // While a slide runs, its next step is already in the queue; starting another chain would move
    // the level twice as often.
    if (level != target) return;  // a slide is running: it takes the new target
    // Changed in the event itself, because seq_fade_step copies this event when it posts the next
    // step.
    store(rdram, h.event, audio_event::data1, slide_step_controller);
    fn::seq_fade_step(rdram, ctx, into(h.player), ptr(h.event), h.channel, h.value);
}

RECOMP_FUNC void seq_fade_step(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    const int32_t cur = load(rdram, h.ch, ch_::level), tgt = load(rdram, h.ch, ch_::level_target);
    const int32_t d = tgt - cur;
    float f = load(rdram, h.ch, ch_::slide_step);
    float k;
    int32_t change;
    // Bit 7 of the rate is read at each step, so ctl_level_slide stores the step without the
    // doubling.
    if (d > 0 && (load(rdram, h.ch, ch_::slide_rate) & 0x80)) f = 2 * f;
    if (!(f < 256.0f)) {
        // No level distance needs more than 255 a step (also an unbounded
        // step of a zero divisor, whose truncation would wrap).
        change = d;
        k = 0.0f;
    } else {
        // Levels are whole numbers, so a fractional step is cut and the wait shortened to match: a
        // step of 2.5 moves 2 levels after 0.8 of the normal wait.
        int32_t s = truncate(f);
        if (s != 0) k = static_cast<float>(s) / f;
        else {
            s = 1;
            k = d > 0 ? 1.0f / f : f;
        }
        // Never passes the target: with 10 levels left to fall and a step of 25, the change is
        // -10.
        change = d > 0 ? (d < s ? d : s) : (d > -s ? d : -s);
    }
    const uint8_t level = static_cast<uint8_t>(cur + change);
    store(rdram, h.ch, ch_::level, level);
    if (level != tgt) {
        // Posted as a MIDI event, whatever type the event handled had.
        EventOnStack again(rdram, ctx, seq_type::midi);
        // Copied from word 4 on, so the new record keeps its own type while status, controller
        // number and value come along.
        for (uint32_t w = 4; w < audio_event::size; w += 4) write_u32(rdram, again.at() + w, read_u32(rdram, h.event + w));
        // The normal wait between steps is 100 ticks: 48,800 microseconds at 488 a tick. It
        // follows the tempo in force when the step is posted.
        const float unit = static_cast<float>(static_cast<int32_t>(load(rdram, h.player, sp::usec_per_tick) * 100u));
        fn::event_post(rdram, ctx, into(queue_of(h.player)), ptr(again.at()), truncate(unit * k), post_request);
    }
    // At level 0 the channel closes and further note-ons start no note; any other level opens it
    // again.
    set_mask_bit(rdram, h.player, h.channel, level != 0);
    fn::channel_update_volumes(rdram, ctx, ptr(h.player), h.channel);
}

RECOMP_FUNC void seq_ctl_fade_flags(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    // A running slide keeps the step size it has, but a change of bit 7 shows at its next upward
    // step.
    store(rdram, h.ch, ch_::slide_rate, h.value);
}

// Jumps to the level with no slide. Target and level are set together, so a slide step still in
// the queue finds a distance of 0 and posts no successor.
RECOMP_FUNC void seq_ctl_gate(uint8_t* rdram, recomp_context* ctx) {
    const Handler h = handler_args(rdram, ctx);
    store(rdram, h.ch, ch_::level, h.value);
    store(rdram, h.ch, ch_::level_target, h.value);
    set_mask_bit(rdram, h.player, h.channel, h.value != 0);
    fn::channel_update_volumes(rdram, ctx, ptr(h.player), h.channel);
}

} // namespace game
