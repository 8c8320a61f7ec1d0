// The sequence player: creation, control posts, oscillators, tempo, its
// client handler and the MIDI messages its sequence and the game send it.
#include <cmath>

#include "game/audio/audio_heap.h"
#include "game/audio/data_guard.h"
#include "game/audio/effects.h"
#include "game/audio/event_queue.h"
#include "game/audio/links.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/sequence_reader.h"
#include "game/audio/synth_access.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voices.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace ch_ = channel_state;
namespace vs_ = voice_state;
namespace sp = sequence_player;
namespace ev = audio_event;

namespace {

// The time per tick of a new player, and of a tempo set while the player has no sequence.
constexpr uint32_t default_usec_per_tick = 488;
// In microseconds: the player's idle tick, the wait between oscillator steps, and the delay the
// handler answers when its queue is empty.
constexpr uint32_t tick_usec = 16000;
// In microseconds: how long a sounding note takes to fade when the player is stopped.
constexpr int32_t stop_fade_usec = 50000;
constexpr uint8_t controller_change = 0xB0, program_change_status = 0xC0;
// Reads of one event stay this far inside console RAM: a back reference
// reaches at most 65,539 bytes back, and no event's bytes run longer.
constexpr uint32_t read_margin = 0x10004;
DataFault sequence_outside{"a sequence reads outside console RAM; its player stops"};
// Reported by note_on, which then drops that one note and lets the player go on.
DataFault sound_outside{"a note's sound or its records lie outside console RAM"};

namespace config = seq_player_config;

void post(uint8_t* rdram, recomp_context* ctx, vaddr player, vaddr event, int32_t delay, uint32_t flags) {
    fn::event_post(rdram, ctx, into(queue_of(player)), ptr(event), delay, flags);
}

// A control event with up to two payload words, posted as the game's
// requests are.
void request(uint8_t* rdram, recomp_context* ctx, vaddr player, uint16_t type, uint32_t word4 = 0, uint32_t word8 = 0) {
    EventOnStack e(rdram, ctx, type);
    store(rdram, e.at(), ev::word4, word4);
    store(rdram, e.at(), ev::word8, word8);
    post(rdram, ctx, player, e.at(), 0, post_request);
}

// A MIDI message the player posts to itself.
void post_midi(uint8_t* rdram, recomp_context* ctx, vaddr player, uint8_t status, uint8_t data1, uint8_t data2,
               int32_t delay, uint16_t type = seq_type::midi) {
    // The type matters although midi and note_off run the same handler: a tempo change re-times
    // only events of type note_off.
    EventOnStack e(rdram, ctx, type);
    store(rdram, e.at(), ev::status, status);
    store(rdram, e.at(), ev::data1, data1);
    store(rdram, e.at(), ev::data2, data2);
    post(rdram, ctx, player, e.at(), delay, post_own);
}

float cents_ratio(uint8_t* rdram, recomp_context* ctx, int32_t cents) {
    // The routine leaves its answer in the guest's f0, so it must be read before anything else
    // runs on this context.
    fn::cents_to_ratio(rdram, ctx, cents);
    return ctx->f0.fl;
}
float semitone_ratio(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    fn::semitones_to_ratio(rdram, ctx, n);
    return ctx->f0.fl;
}

uint32_t note_volume(uint8_t* rdram, recomp_context* ctx, vaddr vs, vaddr p) {
    return U32(fn::seq_note_volume(rdram, ctx, ptr(vs), ptr(p)));
}
uint32_t time_left(uint8_t* rdram, recomp_context* ctx, vaddr vs, vaddr p) {
    return U32(fn::voice_time_left(rdram, ctx, ptr(vs), load(rdram, p, sp::time)));
}
void refresh_volume(uint8_t* rdram, recomp_context* ctx, vaddr vs, vaddr p) {
    fn::voice_set_volume(rdram, ctx, ptr(voice_of(vs)), note_volume(rdram, ctx, vs, p), time_left(rdram, ctx, vs, p));
}

// Follows two pointers without a range check; note_on has already refused notes whose key map lies
// outside RAM.
vaddr key_map_of(uint8_t* rdram, vaddr vs) { return load(rdram, load(rdram, vs, vs_::sound), bank_sound::key_map); }

// The cutoff of a channel whose filter follows the key: the key's ratio ×
// 440 × the bend × the vibrato, multiplied in that order.
void refresh_cutoff(uint8_t* rdram, recomp_context* ctx, vaddr vs, vaddr c, float bend, float vibrato) {
    // Counts whole semitones: a stored offset of 76 gives 12, key 67 on base 60 gives 7, so the
    // ratio is taken for 19 semitones.
    const int32_t n = (int32_t{load(rdram, c, ch_::cutoff_offset)} - 0x40) +
                      (int32_t{load(rdram, vs, vs_::key)} - load(rdram, key_map_of(rdram, vs), key_map::key_base));
    const float cutoff = semitone_ratio(rdram, ctx, n) * 440.0f * bend * vibrato;
    fn::voice_set_filter_cutoff(rdram, ctx, ptr(voice_of(vs)), cutoff);
}

// Stops and frees a note voice with its oscillators.
void end_note(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr voice) {
    fn::voice_stop(rdram, ctx, ptr(voice));
    fn::voice_free(rdram, ctx, into(voice));
    // Queued oscillator events hold the address of this voice state. They must go before the state
    // returns to the free list, or a later event would write into a state that another note may
    // own by then.
    if (load(rdram, state_of(voice), vs_::osc_flags) != 0) fn::event_cancel_for(rdram, ctx, into(p),
                                                                                into(state_of(voice)));
    fn::voice_state_free(rdram, ctx, into(p), ptr(voice));
}

template <typename F>
void for_each_note(uint8_t* rdram, vaddr p, F&& f) {
    // The next link is read before f runs, because f may free the state, as end_note does.
    for (vaddr vs = load(rdram, p, sp::voices_head), next; vs != 0; vs = next) {
        next = load(rdram, vs, vs_::next);
        f(vs);
    }
}

// Callers test that the player has a marker queue before they call this.
void send_report(uint8_t* rdram, recomp_context* ctx, vaddr p, uint32_t message) {
    const vaddr queue = load(rdram, p, sp::marker_queue);
    fn::message_send_recomp(rdram, ctx, into(queue), message, 0u);
}

// A note-off after a note's duration; the delay is kept as the channel's
// last note length.
void post_duration_off(uint8_t* rdram, recomp_context* ctx, vaddr p, uint8_t channel, uint8_t key, uint32_t duration,
                       uint16_t type) {
    // Ticks to microseconds: 48 ticks at 488 give 23,424. The product is formed in 64 bits and
    // then cut to 32.
    const int32_t delay = low32(int64_t{duration} * load(rdram, p, sp::usec_per_tick));
    // Kept per channel because note_on reads it back for its report message.
    write_u32(rdram, audio_at::seq_note_lengths + 4 * channel, delay);
    post_midi(rdram, ctx, p, 0x80 | channel, key, 0, delay, type);
}

// A vibrato event's channel byte, after its note voice and oscillator.
constexpr RecordField<uint8_t> vibrato_channel{0x0C};

// Starts an oscillator of the note; answers its first value.
float start_oscillator(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr vs, vaddr c, const uint8_t settings[4],
                       float initial, uint16_t type, uint8_t flag, RecordField<uint32_t> slot) {
    const vaddr start = load(rdram, p, sp::osc_start);
    // A first setting of 0 means the note has no such oscillator. The neutral initial value is
    // returned and the flags stay clear, so end_note has nothing to cancel.
    if (settings[0] == 0 || start == 0) return initial;
    const StackFrame frame(rdram, ctx, 0x10);
    constexpr RecordField<uint32_t> osc{0x00};
    constexpr RecordField<float> value{0x04};
    // Both words are filled before the call, so a start routine that writes neither yields no
    // oscillator and the initial value.
    frame.set(rdram, osc, 0);
    frame.set(rdram, value, initial);
    const int32_t delay = S32(call_address(rdram, ctx, start, frame.at(osc), frame.at(value), settings[0], settings[1],
                                           settings[2], settings[3], load(rdram, c, ch_::osc_channel)));
    // A delay of 0 means no updates are wanted: nothing is queued, and neither flag nor slot is
    // set.
    if (delay != 0) {
        EventOnStack e(rdram, ctx, type);
        store(rdram, e.at(), ev::word4, vs);
        store(rdram, e.at(), ev::word8, frame.get(rdram, osc));
        if (type == seq_type::vibrato) store(rdram, e.at(), vibrato_channel, load(rdram, vs, vs_::channel));
        post(rdram, ctx, p, e.at(), delay, post_own);
        // The bit tells the kinds apart, 1 for tremolo and 2 for vibrato, and is added to the
        // flags since a note can have both.
        store(rdram, vs, vs_::osc_flags, load(rdram, vs, vs_::osc_flags) | flag);
        store(rdram, vs, slot, frame.get(rdram, osc));
    }
    return frame.get(rdram, value);
}

// Finds the sound, takes a voice state and a voice, fills the state, starts the voice and then
// queues what ends the attack and, for a note with a duration, the note-off. The state has to be
// filled before the mix, pan and volume are asked for, because those routines read it.
void note_on(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr event, uint8_t channel, uint8_t key, uint8_t velocity) {
    const vaddr c = channel_of(rdram, p, channel);
    const vaddr sound = U32(fn::sound_lookup(rdram, ctx, ptr(p), key, velocity, channel));
    // No sound answers to this key and velocity: the note is dropped before anything is taken for
    // it.
    if (sound == 0) return;
    const vaddr env = load(rdram, sound, bank_sound::envelope);
    const vaddr km = load(rdram, sound, bank_sound::key_map);
    const vaddr wave = load(rdram, sound, bank_sound::wave_table);
    // Checked once, before a state is taken. note_off and refresh_cutoff later follow these
    // pointers with no check of their own.
    if (!in_ram(env, 14) || !in_ram(km, 6) || !in_ram(wave, wave_table::decoder_word + 4)) {
        sound_outside.report(sound);
        return;
    }
    const vaddr vs = U32(fn::voice_state_alloc(rdram, ctx, into(p), key, velocity, channel));
    // No voice state to be had: the note is dropped.
    if (vs == 0) return;
    {
        const StackFrame frame(rdram, ctx, 0x10);
        // Priority and effect bus are fixed here for the note's life; later changes to the
        // channel's fields reach only later notes.
        frame.set(rdram, voice_config::priority, load(rdram, c, ch_::priority));
        frame.set(rdram, voice_config::fx_bus, load(rdram, c, ch_::fx_bus));
        frame.set(rdram, voice_config::unity_pitch, 0);
        frame.set(rdram, voice_config::release_handle, 0);
        fn::synth_alloc_voice(rdram, ctx, into(voice_of(vs)), ptr(frame.at(0)));
    }
    store(rdram, vs, vs_::sound, sound);
    store(rdram, vs, vs_::phase, vs_::attack);
    // With the pedal already down the note starts as held, so its note-off only marks it and the
    // release waits for the pedal to come up.
    store(rdram, vs, vs_::sustain, load(rdram, c, ch_::sustain) >= 0x40 ? vs_::held : vs_::sounding);

    const bool override = load(rdram, c, ch_::override) != 0;
    // Distance from the sound's base key in cents: key 64 on base 60 with a detune of -10 gives
    // 390.
    int32_t cents = (int32_t{key} - load(rdram, km, key_map::key_base)) * 100 + load(rdram, km, key_map::detune);
    if (override) cents += load(rdram, c, ch_::detune);
    const float key_ratio = cents_ratio(rdram, ctx, cents);
    store(rdram, vs, vs_::key_ratio, key_ratio);
    // From here on an override on the channel replaces the envelope's times and volumes as well as
    // the instrument's oscillator settings.
    const int32_t attack = override ? load(rdram, c, ch_::attack_time) : load(rdram, env, envelope::attack);
    store(rdram, vs, vs_::phase_volume,
          override ? load(rdram, c, ch_::attack_volume) : load(rdram, env, envelope::attack_volume));
    // The attack's end on the player's own clock, cut to 32 bits as the clock is.
    store(rdram, vs, vs_::phase_end, low32(int64_t{load(rdram, p, sp::time)} + attack));
    // Must be cleared before the oscillators start, since they add their bits to what is there and
    // the state may have served another note.
    store(rdram, vs, vs_::osc_flags, 0);

    const vaddr instrument = load(rdram, c, ch_::instrument);
    uint8_t tremolo[4], vibrato[4];
    for (uint32_t i = 0; i < 4; i++) {
        tremolo[i] = override ? load(rdram, c, ch_::tremolo[i]) : load(rdram, instrument, instrument::tremolo[i]);
        vibrato[i] = override ? load(rdram, c, ch_::vibrato[i]) : load(rdram, instrument, instrument::vibrato[i]);
    }
    // Tremolo is a volume factor that rests at 127 and vibrato a pitch factor that rests at 1.0,
    // so a note without oscillators is unchanged by both.
    store(rdram, vs, vs_::tremolo,
          truncate(start_oscillator(rdram, ctx, p, vs, c, tremolo, 127.0f, seq_type::tremolo, 1, vs_::tremolo_osc)));
    const float vib = start_oscillator(rdram, ctx, p, vs, c, vibrato, 1.0f, seq_type::vibrato, 2, vs_::vibrato_osc);
    store(rdram, vs, vs_::vibrato, vib);

    const float bend = load(rdram, c, ch_::bend_ratio);
    const float pitch = key_ratio * bend * vib;
    const uint32_t fx = U32(fn::voice_state_fx_mix(rdram, ctx, ptr(vs), ptr(p)));
    const uint8_t resonance = load(rdram, c, ch_::resonance);
    // A cutoff is worked out only for a channel with resonance. Here the cents are cut to whole
    // semitones, so 390 counts as 3.
    const float cutoff = resonance == 0 ? 127.0f
                                        : semitone_ratio(rdram, ctx, (int32_t{load(rdram, c, ch_::cutoff_offset)} - 0x40) +
                                                                         cents / 100) * 440.0f * bend;
    const uint32_t pan = U32(fn::seq_note_pan(rdram, ctx, ptr(vs), ptr(p)));
    // Comes after the tremolo, sound and phase volume are stored, as all three are factors of the
    // answer.
    const uint32_t volume = note_volume(rdram, ctx, vs, p);
    fn::voice_start(rdram, ctx, ptr(voice_of(vs)), ptr(wave), pitch, volume, pan, fx, resonance, cutoff,
                    load(rdram, c, ch_::gain_group), attack);

    // Due when the attack ends. Its handler reads the voice from word4, the decay time from word8
    // and the decay volume from the byte at 0x0C.
    EventOnStack decay(rdram, ctx, seq_type::decay);
    store(rdram, decay.at(), ev::word4, voice_of(vs));
    store(rdram, decay.at(), ev::word8, override ? load(rdram, c, ch_::decay_time) : load(rdram, env, envelope::decay));
    write_u8(rdram, decay.at() + 0x0C,
             override ? load(rdram, c, ch_::decay_volume) : load(rdram, env, envelope::decay_volume));
    post(rdram, ctx, p, decay.at(), attack, post_own);

    const uint32_t duration = load(rdram, event, ev::duration);
    // Notes of a sequence carry their duration and so end themselves. A note with duration 0
    // sounds until a note-off message comes.
    if (duration != 0) post_duration_off(rdram, ctx, p, channel, key, duration, seq_type::note_off);
    const uint8_t report = load(rdram, c, ch_::report_flags);
    if ((report & 1) && load(rdram, p, sp::marker_queue) != 0) {
        // Bit 0 of the report flags asks for this. The message is the channel's last note length
        // with its low byte replaced by the flags above bit 1: a length of 23,424 (0x5B80) and
        // flags of 0x15 give 0x5B05. It is sent after the duration is posted, so that it carries
        // this note's length.
        send_report(rdram, ctx, p, (read_u32(rdram, audio_at::seq_note_lengths + 4 * channel) & ~0xFFu) | (report >> 2));
    }
}

void note_off(uint8_t* rdram, recomp_context* ctx, vaddr p, uint8_t channel, uint8_t key) {
    const vaddr c = channel_of(rdram, p, channel);
    const vaddr vs = U32(fn::voice_state_find(rdram, ctx, ptr(p), key, channel));
    // No such note is sounding; the report is skipped too.
    if (vs == 0) return;
    if (load(rdram, vs, vs_::sustain) == vs_::held) {
        // The pedal holds the note: it is only marked here, and ctl_sustain releases it when the
        // pedal comes up.
        store(rdram, vs, vs_::sustain, vs_::off_while_held);
    } else {
        store(rdram, vs, vs_::sustain, vs_::releasing);
        const vaddr env = load(rdram, load(rdram, vs, vs_::sound), bank_sound::envelope);
        const int32_t time =
            load(rdram, c, ch_::override) != 0 ? load(rdram, c, ch_::release_time) : load(rdram, env, envelope::release);
        // The release time goes out as it is; the floor of 16,000 applies only to releases by the
        // pedal.
        fn::voice_release(rdram, ctx, into(p), into(voice_of(vs)), time);
    }
    const uint8_t report = load(rdram, c, ch_::report_flags);
    if ((report & 2) && load(rdram, p, sp::marker_queue) != 0) {
        // Bit 1 of the flags asks for this. The key sits above bit 16 and bit 3 is set: key 60
        // with flags of 0x16 gives 0x3C0000 | 8 | 5 = 0x3C000D.
        send_report(rdram, ctx, p, (uint32_t{key} << 16) | 8 | (report >> 2));
    }
}

// True when every track the sequence still reads lies well inside RAM.
bool sequence_readable(uint8_t* rdram, vaddr seq) {
    if (!in_ram(seq, cseq::size)) return false;
    const uint32_t valid = load(rdram, seq, cseq::valid);
    for (uint32_t t = 0; t < cseq::tracks; t++) {
        // Tracks that have ended or were never there are passed over, so their stale positions
        // cannot stop the player.
        if (!(valid & (1u << t))) continue;
        const vaddr at = load(rdram, seq, cseq::read_pos[t]);
        // The margin is kept at both ends, as a read can run forward through an event or go back
        // to an earlier passage.
        if (at < ram_start + read_margin || at > ram_end - read_margin) return false;
        // The back reference is checked only while bytes of it are still to be read; otherwise its
        // position means nothing.
        if (load(rdram, seq, cseq::ref_left[t]) != 0) {
            const vaddr ref = load(rdram, seq, cseq::ref_pos[t]);
            if (ref < ram_start || ref > ram_end - 0x100) return false;
        }
    }
    return true;
}

// Goes into the stopping state and queues stop_done behind the pending events, so notes still
// fading can finish. The state comes first because stop_done is ignored in any other state.
void end_of_sequence(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    store(rdram, p, sp::state, seq_state::stopping);
    EventOnStack done(rdram, ctx, seq_type::stop_done);
    post(rdram, ctx, p, done.at(), at_the_end, post_own);
}

// Hands back one instrument for each channel that has one; a program used by two channels is
// released twice, once for each.
void release_instruments(uint8_t* rdram, recomp_context* ctx, vaddr p) {
    const vaddr synth = load(rdram, p, sp::synth);
    const vaddr bank = load(rdram, p, sp::bank);
    for (uint32_t i = 0; i < load(rdram, p, sp::channel_count); i++) {
        const vaddr c = channel_of(rdram, p, i);
        if (load(rdram, c, ch_::instrument) == 0) continue;
        const uint16_t program = static_cast<uint16_t>(load(rdram, c, ch_::program));
        // The routine's address comes from the synthesizer, and its argument is the program's
        // entry in the bank's table of instruments.
        call_address(rdram, ctx, load(rdram, synth, synthesizer::release_free),
                     read_u32(rdram, bank + bank::instruments + 4 * program));
        // Cleared so that a later stop does not release the same instrument again.
        store(rdram, c, ch_::instrument, 0);
    }
}

void set_mask_bit(uint8_t* rdram, vaddr p, uint32_t channel, bool on) {
    const uint16_t mask = load(rdram, p, sp::channel_mask);
    const uint16_t bit = static_cast<uint16_t>(1u << (channel & 15));
    store(rdram, p, sp::channel_mask, on ? mask | bit : mask & ~bit);
}

// Runs one event of the player's own vocabulary.
void handle(uint8_t* rdram, recomp_context* ctx, vaddr p, vaddr e) {
    switch (load(rdram, e, ev::type)) {
        // The sequence is read one event at a time: handling one posts the wait for the next.
        case seq_type::next_event:
            call(rdram, ctx, __n_CSPHandleNextSeqEvent, p);
            break;
        case seq_type::midi:
        case seq_type::note_off:
            call(rdram, ctx, __n_CSPHandleMIDIMsg, p, e);
            break;
        case seq_type::note_end:
            end_note(rdram, ctx, p, load(rdram, e, ev::word4));
            break;
        case seq_type::decay: {
            const vaddr voice = load(rdram, e, ev::word4);
            const vaddr vs = state_of(voice);
            const int32_t time = S32(load(rdram, e, ev::word8));
            // Only a note still in its attack moves on to decay, so one already released is not
            // brought back.
            if (load(rdram, vs, vs_::phase) == vs_::attack) store(rdram, vs, vs_::phase, vs_::decay);
            store(rdram, vs, vs_::phase_end, low32(int64_t{load(rdram, p, sp::time)} + time));
            // Stored before the volume is asked for, as it is one of the factors; the voice then
            // ramps to the result over the decay time.
            store(rdram, vs, vs_::phase_volume, read_u8(rdram, e + 0x0C));
            fn::voice_set_volume(rdram, ctx, ptr(voice), note_volume(rdram, ctx, vs, p), time);
            break;
        }
        case seq_type::tempo:
            call(rdram, ctx, seq_player_handle_tempo, p, e);
            break;
        case seq_type::tick:
            // The tick keeps itself going by posting its own record again, so the queue normally
            // has an event in it.
            post(rdram, ctx, p, e, S32(load(rdram, p, sp::frame_time)), post_tick);
            break;
        case seq_type::volume:
            store(rdram, p, sp::volume, read_u16(rdram, e + 4));
            for_each_note(rdram, p, [&](vaddr vs) { refresh_volume(rdram, ctx, vs, p); });
            break;
        case seq_type::priority: {
            const uint8_t channel = read_u8(rdram, e + 4);
            // A request for a channel the player does not have is ignored.
            if (channel < load(rdram, p, sp::channel_count)) {
                store(rdram, channel_of(rdram, p, channel), ch_::priority, read_u8(rdram, e + 5));
            }
            break;
        }
        case seq_type::sequence:
            store(rdram, p, sp::sequence, load(rdram, e, ev::word4));
            // A new sequence starts with all 16 channels open, whatever the last one closed.
            store(rdram, p, sp::channel_mask, 0xFFFF);
            if (const vaddr bank = load(rdram, p, sp::bank); bank != 0) fn::seq_player_init_channels(rdram, ctx, ptr(p), ptr(bank));
            break;
        case seq_type::bank:
            store(rdram, p, sp::bank, load(rdram, e, ev::word4));
            fn::seq_player_init_channels(rdram, ctx, ptr(p), ptr(load(rdram, p, sp::bank)));
            break;
        case seq_type::play: {
            const uint32_t old = load(rdram, p, sp::state);
            const vaddr seq = load(rdram, p, sp::sequence);
            // A play request to a player already playing, or with no sequence set, does nothing;
            // going on would queue a second chain of sequence events.
            if (old == seq_state::playing || seq == 0) break;
            store(rdram, p, sp::state, seq_state::playing);
            const StackFrame frame(rdram, ctx, 0x10);
            if (fn::cseq_next_delta(rdram, ctx, into(seq), into(frame.at(0))) == 0) break;
            // After a pause the wait goes on from what was left of it. Otherwise the first delta,
            // in ticks, is turned into microseconds at the current tempo.
            const int32_t delay = old == seq_state::paused
                                      ? S32(load(rdram, p, sp::paused_delta))
                                      : low32(int64_t{read_u32(rdram, frame.at(0))} * load(rdram, p, sp::usec_per_tick));
            EventOnStack next(rdram, ctx, seq_type::next_event);
            post(rdram, ctx, p, next.at(), delay, post_own);
            break;
        }
        case seq_type::pause:
            if (load(rdram, p, sp::state) != seq_state::playing) break;
            store(rdram, p, sp::state, seq_state::paused);
            // Takes the waiting sequence event out of the queue and keeps the answer as the wait
            // that play posts on resuming. Notes already sounding are not touched.
            store(rdram, p, sp::paused_delta, U32(fn::event_queue_flush_type(rdram, ctx, into(queue_of(p)),
                                                                             seq_type::next_event)));
            break;
        case seq_type::stop_done:
            // Acts only in the stopping state.
            if (load(rdram, p, sp::state) != seq_state::stopping) break;
            // Notes end before the instruments are released, since their states still point at
            // those instruments' sounds.
            for_each_note(rdram, p, [&](vaddr vs) { end_note(rdram, ctx, p, voice_of(vs)); });
            store(rdram, p, sp::state, seq_state::stopped);
            release_instruments(rdram, ctx, p);
            break;
        case seq_type::stop: {
            const uint32_t state = load(rdram, p, sp::state);
            if (state != seq_state::playing && state != seq_state::paused) break;
            // Queued note-offs, MIDI messages and the next sequence event have no more use: the
            // loop below deals with each sounding note itself.
            for (uint16_t type : {seq_type::next_event, seq_type::note_off, seq_type::midi}) {
                fn::event_queue_flush_type(rdram, ctx, into(queue_of(p)), type);
            }
            for_each_note(rdram, p, [&](vaddr vs) {
                if (fn::voice_cancel_end(rdram, ctx, into(p), ptr(voice_of(vs)), stop_fade_usec) != 0) {
                    fn::voice_release(rdram, ctx, into(p), into(voice_of(vs)), stop_fade_usec);
                }
            });
            for (uint32_t i = 0; i < load(rdram, p, sp::channel_count); i++) {
                const vaddr c = channel_of(rdram, p, i);
                const uint8_t level = load(rdram, c, ch_::level_target);
                // The flush above also took out any queued slide step, so a slide under way is
                // finished here. Left short of its target, the channel would look as if it were
                // still sliding, and ctl_level_slide would wait for a step that never comes.
                store(rdram, c, ch_::level, level);
                set_mask_bit(rdram, p, i, level != 0);
            }
            end_of_sequence(rdram, ctx, p);
            break;
        }
        case seq_type::tremolo:
        case seq_type::vibrato: {
            const bool tremolo = load(rdram, e, ev::type) == seq_type::tremolo;
            const vaddr vs = load(rdram, e, ev::word4);
            const StackFrame frame(rdram, ctx, 0x10);
            constexpr RecordField<float> value{0x00};
            // The update routine may leave the value alone, so it starts with something usable:
            // full tremolo, or the note's present vibrato.
            frame.set(rdram, value, tremolo ? 127.0f : load(rdram, vs, vs_::vibrato));
            const int32_t delay = S32(call_address(rdram, ctx, load(rdram, p, sp::osc_update), load(rdram, e, ev::word8),
                                                   frame.at(value)));
            const float v = frame.get(rdram, value);
            if (tremolo) {
                store(rdram, vs, vs_::tremolo, truncate(v));
                refresh_volume(rdram, ctx, vs, p);
            } else {
                const vaddr c = channel_of(rdram, p, load(rdram, vs, vs_::channel));
                store(rdram, vs, vs_::vibrato, v);
                const float bend = load(rdram, c, ch_::bend_ratio);
                // Pitch is rebuilt from the stored key ratio each time, never from the last pitch,
                // so the factors do not build up.
                fn::voice_set_pitch(rdram, ctx, ptr(voice_of(vs)), load(rdram, vs, vs_::key_ratio) * v * bend);
                if (load(rdram, c, ch_::resonance) != 0) refresh_cutoff(rdram, ctx, vs, c, bend, v);
            }
            // The same record, still holding the state and the oscillator, goes back with the
            // delay the update routine answered.
            post(rdram, ctx, p, e, delay, post_own);
            break;
        }
        case seq_type::fx_send:
            // The two words carry the bits of floats, put there by seqplayer_set_fx_send. Both are
            // stored before the walk, as voice_state_fx_mix reads them from the player.
            store(rdram, p, sp::fx_send_offset, bits_float(load(rdram, e, ev::word4)));
            store(rdram, p, sp::fx_send_scale, bits_float(load(rdram, e, ev::word8)));
            for_each_note(rdram, p, [&](vaddr vs) {
                if (load(rdram, vs, vs_::phase) == vs_::released) return;
                fn::voice_set_fx_mix(rdram, ctx, ptr(voice_of(vs)), U32(fn::voice_state_fx_mix(rdram, ctx, ptr(vs), ptr(p))));
            });
            break;
        case seq_type::fx_param: {
            const uint8_t bus = read_u8(rdram, e + 4), param = read_u8(rdram, e + 5), section = read_u8(rdram, e + 6);
            // A bus number out of range is dropped before either lookup.
            if (bus >= load(rdram, load(rdram, p, sp::synth), synthesizer::fx_bus_count)) break;
            const vaddr value = e + ev::word8;
            if (param < 8) {
                const vaddr effect = U32(fn::fx_bus_get_effect(rdram, ctx, bus));
                // Parameters below 8 belong to an effect, with the section above the low three
                // bits: parameter 3 of section 2 is 19. From 8 up they go to the bus's filter with
                // their number unchanged, and the section is not used.
                if (effect != 0) fn::synth_set_fx_param(rdram, ctx, ptr(effect), (param & 7) | (section << 3),
                                                        ptr(value));
            } else {
                const vaddr filter = U32(fn::fx_bus_get_filter(rdram, ctx, bus));
                if (filter != 0) fn::lowpass_set_param(rdram, ctx, into(filter), param, ptr(value));
            }
            break;
        }
        default:
            break;
    }
}

} // namespace

namespace audio {
// Tests the length first, so that the track offsets and the division word are inside the data
// before they are read. Each offset is only shown to start inside; sequence_readable watches the
// positions during play.
bool sequence_fits(uint8_t* rdram, vaddr data, uint32_t length) {
    if (length < cseq::division_offset + 4 || !in_ram(data, length)) return false;
    for (uint32_t t = 0; t < cseq::tracks; t++) {
        const uint32_t offset = read_u32(rdram, data + 4 * t);
        if (offset >= length) return false;
    }
    return true;
}
} // namespace audio

RECOMP_FUNC void seqplayer_get_state(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(load(rdram, U32(ctx->r4), sp::state));
}

// Only queues a request. seqplayer_get_state goes on answering the old state until the player's
// handler has run the event.
RECOMP_FUNC void seqplayer_play(uint8_t* rdram, recomp_context* ctx) { request(rdram, ctx, U32(ctx->r4), seq_type::play); }

RECOMP_FUNC void seqplayer_set_sequence(uint8_t* rdram, recomp_context* ctx) {
    request(rdram, ctx, U32(ctx->r4), seq_type::sequence, U32(ctx->r5));
}

RECOMP_FUNC void sequence_player_set_bank(uint8_t* rdram, recomp_context* ctx) {
    request(rdram, ctx, U32(ctx->r4), seq_type::bank, U32(ctx->r5));
}

RECOMP_FUNC void seqplayer_set_fx_send(uint8_t* rdram, recomp_context* ctx) {
    // The two values are passed as raw words and read as floats when the event is handled.
    request(rdram, ctx, U32(ctx->r4), seq_type::fx_send, U32(ctx->r5), U32(ctx->r6));
}

RECOMP_FUNC void seqplayer_set_effect_param(uint8_t* rdram, recomp_context* ctx) {
    // The fifth argument lies on the guest stack, so it is read before the event record is placed
    // there.
    const uint32_t value = arg_word(rdram, ctx, 4);
    EventOnStack e(rdram, ctx, seq_type::fx_param);
    write_u8(rdram, e.at() + 4, static_cast<uint8_t>(ctx->r5));
    write_u8(rdram, e.at() + 5, static_cast<uint8_t>(ctx->r6));
    write_u8(rdram, e.at() + 6, static_cast<uint8_t>(ctx->r7));
    store(rdram, e.at(), ev::word8, value);
    post(rdram, ctx, U32(ctx->r4), e.at(), 0, post_request);
}

// The event record on the stack is made before the words are read.
// contract: 3 words -> none
RECOMP_FUNC void seqplayer_set_channel_pan(uint8_t* rdram, recomp_context* ctx) {
    EventOnStack e(rdram, ctx, seq_type::midi);
    store(rdram, e.at(), ev::status, controller_change | (ctx->r5 & 0xFF));
    // Controller 10 is MIDI's channel pan.
    store(rdram, e.at(), ev::data1, 10);
    store(rdram, e.at(), ev::data2, ctx->r6);
    post(rdram, ctx, U32(ctx->r4), e.at(), 0, post_request);
}

RECOMP_FUNC void seqplayer_set_channel_level(uint8_t* rdram, recomp_context* ctx) {
    // Goes to controller 252, index 255 - 252 = 3 of the high table. These controllers take the
    // full range of 0 to 255, not MIDI's 0 to 127.
    fn::seq_player_midi_send(rdram, ctx, into(U32(ctx->r4)), 0, controller_change | (ctx->r5 & 0xFF), 252, ctx->r6 & 0xFF);
}

RECOMP_FUNC void seqplayer_enable_channel(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t channel = static_cast<uint8_t>(ctx->r5);
    // Set at once, ahead of the queued message, so notes that come before it is handled are no
    // longer held back.
    set_mask_bit(rdram, p, channel, true);
    fn::seq_player_midi_send(rdram, ctx, into(p), 0, controller_change | channel, 252, 255);
}

// Writes the records directly instead of queueing a request, and pushes no volume: notes already
// sounding hear of it at their next volume refresh.
RECOMP_FUNC void seqplayer_reset_channel_levels(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    store(rdram, p, sp::channel_mask, 0xFFFF);
    for (uint32_t i = 0; i < load(rdram, p, sp::channel_count); i++) {
        store(rdram, channel_of(rdram, p, i), ch_::level_target, 255);
        store(rdram, channel_of(rdram, p, i), ch_::level, 255);
    }
}

// Fills a player from its configuration, takes its channels, voice states and event items from the
// heap, and registers it with the synthesizer. The configuration must already hold the oscillator
// routines, since they are copied here.
RECOMP_FUNC void seqplayer_new(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr cfg = U32(ctx->r5);
    const vaddr heap = load(rdram, cfg, config::heap);
    store(rdram, p, sp::bank, 0);
    store(rdram, p, sp::sequence, 0);
    store(rdram, p, sp::synth, read_u32(rdram, audio_at::audio_synthesizer));
    store(rdram, p, sp::channel_mask, 0xFFFF);
    fn::seqplayer_reset_channel_levels(rdram, ctx, into(p));
    store(rdram, p, sp::usec_per_tick, default_usec_per_tick);
    store(rdram, p, sp::next_delta, 0);
    store(rdram, p, sp::state, seq_state::stopped);
    store(rdram, p, sp::volume, 0x7FFF);
    store(rdram, p, sp::debug_flags, load(rdram, cfg, config::debug_flags));
    store(rdram, p, sp::frame_time, tick_usec);
    store(rdram, p, sp::time, 0);
    store(rdram, p, sp::osc_start, load(rdram, cfg, config::osc_start));
    store(rdram, p, sp::osc_update, load(rdram, cfg, config::osc_update));
    store(rdram, p, sp::osc_stop, load(rdram, cfg, config::osc_stop));
    store(rdram, p, sp::fx_send_offset, 0.0f);
    store(rdram, p, sp::fx_send_scale, 1.0f);
    store(rdram, p, sp::marker_queue, 0);
    store(rdram, p, sp::voices_in_use, 0);
    const uint32_t max_voices = load(rdram, cfg, config::max_voices);
    store(rdram, p, sp::max_voices, max_voices);
    // The handler runs this record before it looks at the queue, so the first call handles a tick,
    // which then keeps posting itself.
    store(rdram, p + sp::next_event, ev::type, seq_type::tick);
    const uint8_t channels = load(rdram, cfg, config::channel_count);
    store(rdram, p, sp::channel_count, channels);

    store(rdram, p, sp::channels, heap_take(rdram, ctx, heap, channel_state::size, channels));
    // Needs both the channel count and the channel array stored above.
    fn::channel_init_all(rdram, ctx, ptr(p));
    const vaddr states = heap_take(rdram, ctx, heap, voice_state::size, max_voices);
    store(rdram, p, sp::voices_free, 0);
    // Each state goes to the front of the free list, so the last one in memory is the first in the
    // list. If the heap gave none, the list stays empty.
    for (uint32_t i = 0; states != 0 && i < max_voices; i++) {
        const vaddr vs = states + voice_state::size * i;
        store(rdram, vs, vs_::next, load(rdram, p, sp::voices_free));
        store(rdram, p, sp::voices_free, vs);
    }
    store(rdram, p, sp::voices_head, 0);
    store(rdram, p, sp::voices_tail, 0);
    const uint32_t events = load(rdram, cfg, config::max_events);
    const vaddr items = heap_take(rdram, ctx, heap, event_item::size, events);
    fn::event_queue_init(rdram, ctx, into(queue_of(p)), into(items), events);
    store(rdram, p, audio_client::next, 0);
    // The synthesizer calls this address, with the player as its data, whenever an event is due.
    store(rdram, p, audio_client::handler, fn::__n_CSPVoiceHandler.address);
    store(rdram, p, audio_client::data, p);
    // Last, since from here on the synthesizer knows the player and its queue, lists and handler
    // must be ready.
    fn::synth_add_player(rdram, ctx, into(p));
}

// Takes the oscillators from the heap, chains them into a free list and writes the three routines'
// addresses into the configuration, so it has to run before seqplayer_new is given that
// configuration.
RECOMP_FUNC void osc_pool_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cfg = U32(ctx->r4);
    const uint32_t count = U32(ctx->r5);
    const vaddr pool = heap_take(rdram, ctx, load(rdram, cfg, config::heap), oscillator::size, count);
    write_u32(rdram, audio_at::osc_pool, pool);
    write_u32(rdram, audio_at::osc_free_list, pool);
    for (uint32_t i = 0; pool != 0 && i < count; i++) {
        const vaddr o = pool + oscillator::size * i;
        // Chained in memory order; the last one's link is 0 and ends the list.
        store(rdram, o, oscillator::next, i + 1 < count ? o + oscillator::size : 0);
    }
    store(rdram, cfg, config::osc_start, fn::osc_start.address);
    store(rdram, cfg, config::osc_update, fn::osc_update.address);
    store(rdram, cfg, config::osc_stop, fn::osc_stop.address);
}

RECOMP_FUNC void osc_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr out = U32(ctx->r5);
    const uint8_t kind = load(rdram, o, oscillator::kind);
    ctx->r2 = tick_usec;
    // Every kind steps; only a tremolo or a vibrato has a value to give.
    const uint16_t period = load(rdram, o, oscillator::period);
    uint16_t step = static_cast<uint16_t>(load(rdram, o, oscillator::phase) + 1);
    // The phase counts from 0 to period - 1: a period of 4 runs 1, 2, 3, 0. The fraction below
    // therefore stays under 1.
    if (step >= period) step = 0;
    store(rdram, o, oscillator::phase, step);
    if (kind != oscillator::tremolo && kind != oscillator::vibrato) return;
    const float fraction = static_cast<float>(step) / static_cast<float>(period);
    if (kind == oscillator::tremolo) {
        const float scale = read_f32(rdram, audio_at::osc_tremolo_phase_scale);
        // Swings around the centre by up to half the depth to either side. The phase scale is read
        // from console memory.
        store<float>(rdram, out, load(rdram, o, oscillator::centre) +
                                     load(rdram, o, oscillator::half_depth) * std::sin(fraction * scale));
    } else {
        const float scale = read_f32(rdram, audio_at::osc_vibrato_phase_scale);
        // The swing is in cents, cut to a whole number, and goes out as a pitch ratio, so 0 cents
        // leaves the pitch alone.
        const int32_t cents = truncate(load(rdram, o, oscillator::amplitude) * std::sin(fraction * scale));
        store<float>(rdram, out, cents_ratio(rdram, ctx, cents));
    }
    // Set again because the conversion to a ratio runs another routine on the same registers.
    ctx->r2 = tick_usec;
}

RECOMP_FUNC void osc_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // Goes to the front of the free list, so the oscillator stopped last is the first one there.
    // The link is written before the head moves.
    store(rdram, o, oscillator::next, read_u32(rdram, audio_at::osc_free_list));
    write_u32(rdram, audio_at::osc_free_list, o);
}

RECOMP_FUNC void seqplayer_set_tempo(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr seq = load(rdram, p, sp::sequence);
    // A tempo is microseconds per quarter note, passed as the bits of a float; times quarter notes
    // per tick it gives microseconds per tick. With 480 ticks to the quarter, 500,000 gives 1041,
    // the fraction being cut.
    const uint32_t upt = seq == 0 ? default_usec_per_tick
                                  : static_cast<uint32_t>(truncate(load(rdram, seq, cseq::qn_per_tick) * bits_float(ctx->r5)));
    store(rdram, p, sp::usec_per_tick, upt);
}

// Queues the wait for the sequence's next event. Posts nothing if the player has left the playing
// state, or if the sequence has no further delta to give.
RECOMP_FUNC void seqplayer_post_next_event(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr seq = load(rdram, p, sp::sequence);
    if (load(rdram, p, sp::state) != seq_state::playing || seq == 0) return;
    const StackFrame frame(rdram, ctx, 0x10);
    if (fn::cseq_next_delta(rdram, ctx, into(seq), into(frame.at(0))) == 0) return;
    EventOnStack next(rdram, ctx, seq_type::next_event);
    post(rdram, ctx, p, next.at(), low32(int64_t{read_u32(rdram, frame.at(0))} * load(rdram, p, sp::usec_per_tick)),
         post_own);
}

// Each item holds its delay after the item before it. With pending delays of 100 and 200, an item
// of 150 passes the first with 50 left and goes in before the second, whose delay falls to 150.
RECOMP_FUNC void event_list_insert(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr item = U32(ctx->r5);
    int32_t left = load(rdram, item, event_item::delta);
    vaddr at = queue + event_queue::pending;
    for (vaddr next = load(rdram, at, link::next); next != 0; at = next, next = load(rdram, at, link::next)) {
        const int32_t d = load(rdram, next, event_item::delta);
        // Strictly greater, so an item due at the same moment as others goes behind them and
        // events keep the order they were posted in.
        if (d > left) {
            // The item behind loses what the new one takes up, so its own due time does not move.
            store(rdram, next, event_item::delta, low32(int64_t{d} - left));
            break;
        }
        left = low32(int64_t{left} - d);
    }
    store(rdram, item, event_item::delta, left);
    link_after(rdram, item, at);
}

// Runs the event whose time has come, then fetches and runs further ones until one lies in the
// future. The answer is the delay until the synthesizer should call again.
RECOMP_FUNC void __n_CSPVoiceHandler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr next = p + sp::next_event;
    int32_t delay;
    do {
        handle(rdram, ctx, p, next);
        delay = S32(fn::event_next(rdram, ctx, into(queue_of(p)), into(next)));
        // An empty queue (its tick lost) would answer 0 for ever: call the
        // player again a tick later.
        if (delay == 0 && load(rdram, next, ev::type) == ev::none) delay = tick_usec;
    } while (delay == 0);
    store(rdram, p, sp::next_delta, delay);
    // The clock is moved on to the moment of the next call, when the event just fetched is due and
    // will be handled.
    store(rdram, p, sp::time, low32(int64_t{load(rdram, p, sp::time)} + delay));
    ctx->r2 = delay;
}

RECOMP_FUNC void __n_CSPHandleNextSeqEvent(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr seq = load(rdram, p, sp::sequence);
    // While paused nothing is read, and no further sequence event is posted.
    if (seq == 0 || load(rdram, p, sp::state) == seq_state::paused) return;
    if (!sequence_readable(rdram, seq)) {
        sequence_outside.report(seq);
        // Handled like the sequence's own end, so sounding notes and instruments are given back in
        // the usual way.
        end_of_sequence(rdram, ctx, p);
        return;
    }
    EventOnStack e(rdram, ctx, 0);
    fn::seq_event_next(rdram, ctx, into(seq), into(e.at()), 1u);
    switch (load(rdram, e.at(), ev::type)) {
        case seq_event::midi:
            call(rdram, ctx, __n_CSPHandleMIDIMsg, p, e.at());
            fn::seqplayer_post_next_event(rdram, ctx, into(p));
            break;
        case seq_event::tempo:
            call(rdram, ctx, seq_player_handle_tempo, p, e.at());
            fn::seqplayer_post_next_event(rdram, ctx, into(p));
            break;
        case seq_event::sequence_end:
            end_of_sequence(rdram, ctx, p);
            break;
        // These need no action from the player, but the next event must still be posted or the
        // sequence would stand still.
        case seq_event::track_end:
        case seq_event::loop_start:
        case seq_event::loop_end:
            fn::seqplayer_post_next_event(rdram, ctx, into(p));
            break;
        default:
            break;
    }
}

RECOMP_FUNC void __n_CSPHandleMIDIMsg(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr e = U32(ctx->r5);
    const uint8_t status = load(rdram, e, ev::status);
    const uint8_t kind = status & 0xF0, channel = status & 0x0F;
    const uint8_t data1 = load(rdram, e, ev::data1), data2 = load(rdram, e, ev::data2);
    // System messages and channels the player lacks end here, so the code below and the controller
    // handlers can use the channel as an index.
    if (kind >= 0xF0 || channel >= load(rdram, p, sp::channel_count)) return;
    const vaddr c = channel_of(rdram, p, channel);

    // While the channel's instrument is still loading, messages are copied and posted again a
    // little later instead of being lost. A program change is let through, since repeating it is
    // how the load is followed up.
    if (load(rdram, c, ch_::load_pending) != 0 && kind != program_change_status) {
        EventOnStack again(rdram, ctx, seq_type::midi);
        for (uint32_t w = 4; w < ev::size; w += 4) write_u32(rdram, again.at() + w, read_u32(rdram, e + w));
        post(rdram, ctx, p, again.at(), data_retry_usec, post_own);
        return;
    }
    switch (kind) {
        case 0x90:
            // A note-on with velocity 0 is a note-off in MIDI and falls through to that case.
            if (data2 != 0) {
                const bool open = (load(rdram, p, sp::channel_mask) >> channel) & 1;
                if (load(rdram, p, sp::state) == seq_state::playing && open) {
                    note_on(rdram, ctx, p, e, channel, data1, data2);
                } else if (const uint32_t duration = load(rdram, e, ev::duration); duration != 0) {
                    // The note is not played, as the channel is closed or the player is not
                    // playing, but its duration still updates the channel's last note length. The
                    // note-off is typed midi, so a tempo change does not move it.
                    post_duration_off(rdram, ctx, p, channel, data1, duration, seq_type::midi);
                }
                break;
            }
            [[fallthrough]];
        case 0x80:
            note_off(rdram, ctx, p, channel, data1);
            break;
        case 0xA0:
            if (const vaddr vs = U32(fn::voice_state_find(rdram, ctx, ptr(p), data1, channel)); vs != 0) {
                // Key pressure takes the place of the note's velocity, so it changes the volume
                // for the rest of the note.
                store(rdram, vs, vs_::velocity, data2);
                refresh_volume(rdram, ctx, vs, p);
            }
            break;
        case controller_change: {
            vaddr handler = 0;
            // Controllers 0 to 92 index the first table directly. 252 to 255 index the second
            // backwards, 255 at entry 0 and 252 at entry 3. Numbers between the two, and empty
            // entries, are ignored.
            if (data1 <= 92) handler = read_u32(rdram, audio_at::seq_controller_handlers + 4 * data1);
            else if (data1 >= 252) handler = read_u32(rdram, audio_at::seq_controller_handlers_high + 4 * (255 - data1));
            if (handler != 0) call_address(rdram, ctx, handler, p, e, channel, data2);
            break;
        }
        case program_change_status: {
            const vaddr bank = load(rdram, p, sp::bank);
            // Program 5 in bank 2 is 5 + 256 = 261. A number beyond the bank's count leaves the
            // channel with the program it has.
            const uint32_t program = data1 + 128u * load(rdram, c, ch_::program_bank);
            if (bank == 0 || static_cast<int32_t>(program) >= load(rdram, bank, bank::instrument_count)) break;
            // An answer other than 0 asks for another try, so the same message is posted again
            // after the retry delay.
            if (fn::program_change(rdram, ctx, ptr(p), program, channel) != 0) {
                post_midi(rdram, ctx, p, status, data1, 0, data_retry_usec);
            }
            break;
        }
        case 0xD0:
            // Channel pressure does for every note of the channel, released ones included, what
            // key pressure does for one.
            for_each_note(rdram, p, [&](vaddr vs) {
                if (load(rdram, vs, vs_::channel) != channel) return;
                store(rdram, vs, vs_::velocity, data1);
                refresh_volume(rdram, ctx, vs, p);
            });
            break;
        case 0xE0: {
            // Two seven-bit halves with the centre at 0x2000: data2 of 96 and data1 of 0 give
            // 12288 - 8192 = 4096, which with a range of 200 is 100 cents up.
            const int32_t bend = (int32_t{data2} * 128 + data1) - 0x2000;
            const int32_t cents = (int32_t{load(rdram, c, ch_::bend_range)} * bend) / 8192;
            const float ratio = cents_ratio(rdram, ctx, cents);
            // Stored so that notes started later, and each vibrato update, use the same bend.
            store(rdram, c, ch_::bend_ratio, ratio);
            for_each_note(rdram, p, [&](vaddr vs) {
                if (load(rdram, vs, vs_::channel) != channel) return;
                const float vib = load(rdram, vs, vs_::vibrato);
                fn::voice_set_pitch(rdram, ctx, ptr(voice_of(vs)), load(rdram, vs, vs_::key_ratio) * ratio * vib);
                if (load(rdram, c, ch_::resonance) != 0) refresh_cutoff(rdram, ctx, vs, c, ratio, vib);
            });
            break;
        }
        default:
            break;
    }
}

RECOMP_FUNC void seq_player_handle_tempo(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr e = U32(ctx->r5);
    // 0xFF 0x51 is MIDI's tempo event; other meta events are ignored.
    if (load(rdram, e, ev::status) != 0xFF || load(rdram, e, ev::data1) != 0x51) return;
    const uint32_t old = load(rdram, p, sp::usec_per_tick);
    // The tempo is three bytes, highest first: 07 A1 20 is 500,000 microseconds per quarter note.
    const uint32_t tempo = uint32_t{read_u8(rdram, e + 0x0B)} << 16 | uint32_t{read_u8(rdram, e + 0x0C)} << 8 |
                           read_u8(rdram, e + 0x0D);
    fn::seqplayer_set_tempo(rdram, ctx, into(p), static_cast<float>(tempo));
    // With no time per tick a pending note-off has no tick to keep.
    if (old == 0) return;
    const uint32_t now = load(rdram, p, sp::usec_per_tick);
    const vaddr queue = queue_of(p);
    constexpr uint32_t most = 128;
    vaddr moved[most];
    uint32_t due[most], count = 0;
    uint32_t elapsed = 0;
    // First pass: notes each pending note-off with its absolute delay and changes nothing, since
    // taking items out would upset both the walk and the running sum. At most 128 are moved; any
    // beyond that keep the time they have.
    for (vaddr item = load(rdram, queue, event_queue::pending); item != 0; item = load(rdram, item, event_item::next)) {
        elapsed += static_cast<uint32_t>(load(rdram, item, event_item::delta));
        if (load(rdram, item + event_item::event, ev::type) != seq_type::note_off || count == most) continue;
        moved[count] = item;
        due[count++] = elapsed;
    }
    for (uint32_t i = 0; i < count; i++) {
        const vaddr next = load(rdram, moved[i], event_item::next);
        // The item behind takes over the removed item's delay, so everything that stays in the
        // queue remains due when it was.
        if (next != 0) {
            store(rdram, next, event_item::delta,
                  low32(int64_t{load(rdram, next, event_item::delta)} + load(rdram, moved[i], event_item::delta)));
        }
        unlink(rdram, moved[i]);
    }
    for (uint32_t i = 0; i < count; i++) {
        // The delay is turned back into whole ticks at the old tempo and out again at the new one:
        // 4880 at 488 a tick is 10 ticks, which at 1041 a tick becomes 10,410.
        store(rdram, moved[i], event_item::delta, low32(int64_t{due[i] / old} * now));
        // Inserted only after all have been taken out, so each new delay is measured against
        // events whose times are settled.
        fn::event_list_insert(rdram, ctx, into(queue), into(moved[i]));
    }
}

} // namespace game
