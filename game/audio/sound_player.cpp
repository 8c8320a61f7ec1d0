// The sound player: creation, its state pool and lists, the operations the
// sound manager calls, and the handler that runs its events.
#include "game/audio/sound_player.h"

#include <optional>

#include "game/audio/audio_heap.h"
#include "game/audio/data_guard.h"
#include "game/audio/event_queue.h"
#include "game/audio/links.h"
#include "game/audio/seq_access.h"
#include "game/audio/sequence_player.h"
#include "game/audio/synth_access.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voices.h"
#include "game/kernel/interrupt_mask.h"

namespace game {

using namespace audio;
namespace ss = sound_state;
namespace sp = sound_player;
namespace ev = audio_event;
namespace se = sound_event;
namespace flag = sound_flag;
namespace play_state = sound_play_state;

namespace {

// Plays single sounds from a fixed pool of states, each driven by timed events in one queue.
// sound_state_start takes a state from the free list and posts a prepare event; the handler then
// loads the record, gets a voice, starts the envelope and posts the decay, release and end events
// that follow. Stops and setting changes are posted as events too, so voices are touched while the
// queue is being run. sound_state_release ends a sound: it gives back the voice, returns the state
// to the free list and removes its remaining events.
constexpr uint32_t tick_usec = 16000;
constexpr uint32_t player_size = 0x58;
// As a mask for sound_event_remove this matches an event by any type bit, so it clears all that a
// state still has queued.
constexpr uint32_t all_types = 0xFFFF;
// Types that act on their own state only; the others would go on to the
// rest of its group.
constexpr uint16_t single_state_types = 0x42D1;
constexpr uint8_t priority_base = 0x40;
constexpr int32_t shortest_volume_ramp = 1000;
namespace config {
// Offsets in the settings record whose address sound_player_new receives.
constexpr RecordField<uint32_t> states{0x00}, events{0x04}, voice_limit{0x08}, heap{0x0C}, sample_rom_base{0x10};
constexpr RecordField<uint16_t> group_count{0x14};
} // namespace config
// An event: its state, a value by type (a byte or halfword in the low bits
// of the word, or a float) and an extra word.
constexpr RecordField<uint32_t> event_state{0x04}, event_value{0x08}, event_extra{0x0C};
DataFault sound_outside{"a sound record or its parts lie outside console RAM; the sound ends"};

vaddr player_of(uint8_t* rdram) { return read_u32(rdram, audio_at::sound_player); }
vaddr queue_of_player(uint8_t* rdram) { return player_of(rdram) + sp::queue; }

// The delay is in microseconds. The value travels as a plain word, so a float has to go through
// float_bits first and bits_float on arrival. The extra word matters to retrigger, which reads a
// bank word from it.
void post(uint8_t* rdram, recomp_context* ctx, uint16_t type, vaddr state, uint32_t value, int32_t delay,
          uint32_t flags, uint32_t extra = 0) {
    EventOnStack e(rdram, ctx, type);
    store(rdram, e.at(), event_state, state);
    store(rdram, e.at(), event_value, value);
    store(rdram, e.at(), event_extra, extra);
    fn::event_post(rdram, ctx, into(queue_of_player(rdram)), ptr(e.at()), delay, flags);
}

// The active list: head and tail words; the free list: a head word.
void unlink_active(uint8_t* rdram, vaddr s) {
    // Both links are read before anything is written. A missing neighbour means the state stood at
    // that end of the list, so the head or tail word takes the other link; for a lone state both
    // words become 0.
    const vaddr next = load(rdram, s, ss::next), prev = load(rdram, s, ss::prev);
    if (prev != 0) store(rdram, prev, ss::next, next);
    else write_u32(rdram, audio_at::sound_states_active_head, next);
    if (next != 0) store(rdram, next, ss::prev, prev);
    else write_u32(rdram, audio_at::sound_states_active_tail, prev);
}

// Overwrites both links, so a state must have left the active list through unlink_active first.
void push_free(uint8_t* rdram, vaddr s) {
    const vaddr head = read_u32(rdram, audio_at::sound_states_free);
    store(rdram, s, ss::next, head);
    store(rdram, s, ss::prev, 0);
    if (head != 0) store(rdram, head, ss::prev, s);
    write_u32(rdram, audio_at::sound_states_free, s);
}

uint16_t voiced_count(uint8_t* rdram) { return read_u16(rdram, audio_at::sound_states_voiced); }
void set_voiced_count(uint8_t* rdram, int32_t n) { write_u16(rdram, audio_at::sound_states_voiced, static_cast<uint16_t>(n)); }

// The parts of a state's sound, once resident.
struct Sound {
    vaddr record, envelope, key_map, wave;
};
// Needs the state's record address, which take_over stores once the parts have been checked; until
// then that field is 0.
Sound sound_of(uint8_t* rdram, vaddr s) {
    const vaddr r = load(rdram, s, ss::sound);
    return {r, load(rdram, r, bank_sound::envelope), load(rdram, r, bank_sound::key_map),
            load(rdram, r, bank_sound::wave_table)};
}

// The bank's first instrument: its slot, and the slot of a sound in it.
vaddr instrument_slot(uint8_t* rdram, vaddr s) { return load(rdram, s, ss::bank) + bank::instruments; }
// Each sound has a four-byte slot, so index 3 lies 12 bytes past the start of the sounds. A slot
// outside RAM gives 0 instead of a read.
vaddr sound_word(uint8_t* rdram, vaddr s) {
    const vaddr instrument = read_u32(rdram, instrument_slot(rdram, s));
    const vaddr slot = instrument + instrument::sounds + 4u * load(rdram, s, ss::sound_index);
    return in_ram(slot, 4) ? read_u32(rdram, slot) : 0;
}

// Multiplies the record's, the envelope phase's and the requested volume, then applies the level
// of the sound's category. With 127, 64 and 32767 the first division (16129 is 127 times 127)
// gives 16512; a full level of 32767 keeps that, and the last step returns 16511. A product of 0
// stays 0 rather than wrapping below it.
uint32_t volume_of(uint8_t* rdram, vaddr s) {
    const Sound snd = sound_of(rdram, s);
    uint64_t v = uint64_t{load(rdram, snd.record, bank_sound::volume)} * load(rdram, s, ss::phase_volume) *
                 load(rdram, s, ss::volume) / 16129;
    const uint32_t category = load(rdram, snd.key_map, key_map::key_min) & key_map::group_bits;
    // Categories past the table's eight have no level of their own: full.
    const int16_t level = category < sp::group_count
                              ? static_cast<int16_t>(read_u16(rdram, read_u32(rdram, audio_at::sound_group_volumes) + 2 * category))
                              : 0x7FFF;
    // A negative level counts as silence; cast straight to unsigned it would become a huge factor.
    v = v * static_cast<uint64_t>(static_cast<int64_t>(level) < 0 ? 0 : level) / 32767;
    return v >= 1 ? static_cast<uint32_t>(v - 1) : 0;
}

// Envelope times shrink as the pitch rises, so the envelope keeps pace with the sample: 16000
// microseconds at a pitch of 2 and a requested pitch of 1 become 8000.
int32_t scaled(uint8_t* rdram, vaddr s, int32_t time) {
    return truncate(static_cast<float>(time) / load(rdram, s, ss::pitch) / load(rdram, s, ss::requested_pitch));
}

// Both pans are centred on 0x40, so one centre is taken off the sum: 64 and 64 give 64, 100 and
// 100 give 136 and are held at 127, 20 and 20 give -24 and are held at 0.
uint32_t pan_of(uint8_t* rdram, vaddr s) {
    const int32_t pan = int32_t{load(rdram, s, ss::pan)} + load(rdram, sound_of(rdram, s).record, bank_sound::pan) - 0x40;
    return pan < 0 ? 0 : pan > 127 ? 127 : pan;
}

// The low four bits of key_max add a send of their own in steps of 8. A nibble of 5 with a request
// of 0x94 gives 40 + 20 = 60, and the request's top bit is put back on top, making 0xBC. The sum
// is capped at 127 first so that it can't spill into that bit.
uint32_t fx_of(uint8_t* rdram, vaddr s) {
    const uint8_t requested = load(rdram, s, ss::fx_mix);
    const int32_t fx = (load(rdram, sound_of(rdram, s).key_map, key_map::key_max) & 0x0F) * 8 + (requested & 0x7F);
    return (fx > 127 ? 127 : fx) | (requested & 0x80);
}

// The player's time moves only when sound_player_voice_handler has run all events due at one
// moment, so those events share the same time.
int32_t now_of(uint8_t* rdram) { return static_cast<int32_t>(load(rdram, player_of(rdram), sp::time)); }

// The ratio comes back in f0, so it is read before another call can overwrite the register.
float cents_ratio(uint8_t* rdram, recomp_context* ctx, int32_t cents) {
    fn::cents_to_ratio(rdram, ctx, cents);
    return ctx->f0.fl;
}

void end_sound(uint8_t* rdram, recomp_context* ctx, vaddr s) { fn::sound_state_release(rdram, ctx, into(s)); }

void start_voice_envelope(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr voice);

// Takes over a resident sound record; false when it cannot be followed.
bool take_over(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr record) {
    constexpr uint32_t unrelocated_below = 0x1000000;
    // The first word tells whether the record has been relocated: offsets are small, while console
    // addresses have the top bit set. The test keeps a record that is used again from having its
    // start added twice.
    if (!in_ram(record, 16)) return false;
    // A record loaded from the cartridge counts its parts from its own
    // start.
    if (read_u32(rdram, record) < unrelocated_below) {
        fn::sound_relocate(rdram, ctx, into(record), record, load(rdram, player_of(rdram), sp::sample_rom_base));
    }
    // The part addresses can be read only now; before relocation these words are still offsets.
    const vaddr env = load(rdram, record, bank_sound::envelope);
    const vaddr km = load(rdram, record, bank_sound::key_map);
    const vaddr wave = load(rdram, record, bank_sound::wave_table);
    // The envelope must be a word-aligned address of the form 0x80xxxxxx: 0x80212344 passes,
    // 0x80212346 does not. Each part must also lie in RAM for the length checked here. The state
    // is not changed until all of this holds, so a refused record leaves its sound field at 0.
    if ((env & 0x7F000003) != 0 || !(env & 0x80000000) || !in_ram(env, 14) || !in_ram(km, 6) ||
        !in_ram(wave, wave_table::decoder_word + 4)) {
        return false;
    }
    store(rdram, s, ss::sound, record);
    // A decay of -1 marks a sound that holds its attack volume until it is told to stop. It gets a
    // priority one higher, 0x41 against 0x40.
    const bool no_release = load(rdram, env, envelope::decay) == -1;
    store(rdram, s, ss::priority, priority_base + (no_release ? 1 : 0));
    // The high four bits of key_max are used directly as state flags, the low four being the
    // effect send that fx_of reads. This replaces the flags the state had, so group_last has to be
    // set again.
    uint8_t flags = (load(rdram, km, key_map::key_max) & 0xF0) | flag::group_last;
    if (no_release) flags |= flag::no_release;
    store(rdram, s, ss::flags, flags);
    // Key 60 is the neutral one: 60 gives 0 cents and a ratio of 1, and 72 gives 1200 cents, an
    // octave up, so a ratio of 2. With pitch_refresh set, detune is left out here because
    // sound_state_repitch applies it step by step.
    int32_t cents = int32_t{load(rdram, km, key_map::key_base)} * 100 - 6000;
    if (!(flags & flag::pitch_refresh)) cents += load(rdram, km, key_map::detune);
    store(rdram, s, ss::pitch, cents_ratio(rdram, ctx, cents));
    return true;
}

void play(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr event) {
    const uint8_t state = load(rdram, s, ss::play_state);
    // A play event that reaches a sound already playing or releasing is ignored, so it can't take
    // a second voice.
    if (state != play_state::waiting_voice && state != play_state::waiting_data) return;
    const vaddr p = player_of(rdram);
    const uint8_t flags = load(rdram, s, ss::flags);
    const vaddr voice = s + ss::voice;
    bool voiced = false;
    // may_take_voice lets a sound past the player's own limit, but the synthesizer must still
    // grant it a voice.
    if (voiced_count(rdram) < load(rdram, p, sp::voice_limit) || (flags & flag::may_take_voice)) {
        const StackFrame frame(rdram, ctx, 0x10);
        frame.set(rdram, voice_config::priority, load(rdram, s, ss::priority));
        frame.set(rdram, voice_config::fx_bus, load(rdram, s, ss::fx_bus));
        frame.set(rdram, voice_config::unity_pitch, 0);
        frame.set(rdram, voice_config::release_handle, sound_word(rdram, s));
        voiced = fn::synth_alloc_voice(rdram, ctx, into(voice), ptr(frame.at(0))) != 0;
    }
    if (!voiced) {
        // The budget is the one spent on waiting for data. With 2 tries left, the first failure
        // leaves 1, the second 0, and the third ends the sound. Sounds with no_release or
        // may_take_voice are never given up here and keep asking.
        const int32_t budget = static_cast<int32_t>(load(rdram, s, ss::load_tries));
        if (!(flags & (flag::no_release | flag::may_take_voice)) && budget < 1) {
            end_sound(rdram, ctx, s);
            return;
        }
        store(rdram, s, ss::play_state, play_state::waiting_voice);
        store(rdram, s, ss::load_tries, budget - 1);
        // Posts the same event again. Coming from prepare, its type has already been changed to
        // play, so the retry doesn't load the record a second time.
        fn::event_post(rdram, ctx, into(queue_of_player(rdram)), ptr(event), data_retry_usec, post_request);
        return;
    }
    // This flag is what makes sound_state_release stop and free the voice, and sound_state_free
    // lower the voiced count that start_voice_envelope raises.
    store(rdram, s, ss::flags, flags | flag::voiced);
    start_voice_envelope(rdram, ctx, s, voice);
}

void start_voice_envelope(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr voice) {
    const Sound snd = sound_of(rdram, s);
    // Set before voice_start because volume_of multiplies by the phase volume.
    store(rdram, s, ss::phase_volume, load(rdram, snd.envelope, envelope::attack_volume));
    const int32_t attack = scaled(rdram, s, load(rdram, snd.envelope, envelope::attack));
    // Remembers when the attack ends, so that a later volume event can ramp over the time left.
    store(rdram, s, ss::phase_end, low32(int64_t{now_of(rdram)} + attack));
    fn::bank_retain(rdram, ctx, ptr(load(rdram, player_of(rdram), sp::synth)),
                    into(read_u32(rdram, instrument_slot(rdram, s))), load(rdram, s, ss::sound_index));
    const float pitch = load(rdram, s, ss::pitch) * load(rdram, s, ss::requested_pitch);
    fn::voice_start(rdram, ctx, ptr(voice), ptr(snd.wave), pitch, volume_of(rdram, s), pan_of(rdram, s), fx_of(rdram, s), 0u,
                    0.0f, 0u, attack);
    store(rdram, s, ss::play_state, play_state::playing);
    set_voiced_count(rdram, voiced_count(rdram) + 1);
    // A holding sound gets no decay event, so nothing in its envelope moves it on from here.
    if (load(rdram, s, ss::flags) & flag::no_release) return;
    // Without an attack the decay is handled at once instead of going through the queue. The play
    // state is already playing and the sound already counted, as they would be for a queued decay.
    if (attack == 0) {
        EventOnStack decay(rdram, ctx, se::decay);
        store(rdram, decay.at(), event_state, s);
        call(rdram, ctx, _n_handleEvent, decay.at());
    } else {
        post(rdram, ctx, se::decay, s, 0, attack, post_request);
    }
}

// Carries out one event on one state. Settings are stored in whatever phase the sound is, but
// passed to the voice only while it plays; a sound still waiting picks them up in
// start_voice_envelope.
void handle_one(uint8_t* rdram, recomp_context* ctx, vaddr event, uint16_t type, vaddr s) {
    const uint8_t state = load(rdram, s, ss::play_state);
    const vaddr voice = s + ss::voice;
    const uint32_t value = load(rdram, event, event_value);
    const bool no_release = load(rdram, s, ss::flags) & flag::no_release;
    switch (type) {
        case se::prepare: {
            const vaddr synth = load(rdram, player_of(rdram), sp::synth);
            const vaddr record = U32(fn::bank_load(rdram, ctx, ptr(synth), into(instrument_slot(rdram, s)),
                                                   load(rdram, s, ss::sound_index)));
            if (record == 0) {
                // The record is on its way: asked again a frame later until
                // it comes. Each try spends a load try; once they are spent,
                // another event reaching the sound before its data ends it.
                const int32_t budget = static_cast<int32_t>(load(rdram, s, ss::load_tries));
                store(rdram, s, ss::play_state, play_state::waiting_data);
                store(rdram, s, ss::load_tries, budget - 1);
                fn::event_post(rdram, ctx, into(queue_of_player(rdram)), ptr(event), data_retry_usec, post_request);
                return;
            }
            if (!take_over(rdram, ctx, s, record)) {
                sound_outside.report(record);
                end_sound(rdram, ctx, s);
                return;
            }
            // Retyped in place so that play, if it finds no voice, can post this same event as a
            // play retry.
            store(rdram, event, ev::type, se::play);
            play(rdram, ctx, s, event);
            return;
        }
        case se::play:
            play(rdram, ctx, s, event);
            return;
        case se::decay: {
            if (no_release) return;
            const Sound snd = sound_of(rdram, s);
            // As with the attack, the phase volume has to change before volume_of is asked for the
            // new target.
            store(rdram, s, ss::phase_volume, load(rdram, snd.envelope, envelope::decay_volume));
            const int32_t t = scaled(rdram, s, load(rdram, snd.envelope, envelope::decay));
            store(rdram, s, ss::phase_end, low32(int64_t{now_of(rdram)} + t));
            fn::voice_set_volume(rdram, ctx, ptr(voice), volume_of(rdram, s), t);
            // Release falls due exactly when the decay ramp arrives at its volume.
            post(rdram, ctx, se::release, s, 0, t, post_request);
            // Starts a chain: repitch posts a pitch event, and handling that event calls repitch
            // again for as long as the sound plays.
            if (load(rdram, s, ss::flags) & flag::pitch_refresh) fn::sound_state_repitch(rdram, ctx, ptr(s));
            return;
        }
        case se::hold_release:
            // Only holding sounds react to this type. _n_handleEvent switches to it after the
            // first state of a group, so one release also ends the holding sounds that follow.
            if (!no_release) return;
            [[fallthrough]];
        case se::release:
        case se::stop:
            // No voice has been started yet, so there is nothing to fade and the state can go back
            // directly.
            if (state == play_state::waiting_voice || state == play_state::waiting_data) {
                end_sound(rdram, ctx, s);
            } else if (state == play_state::playing) {
                // A decay still queued would raise the volume again in the middle of the release.
                // A queued release may stay: once the state is releasing, it matches neither
                // branch here.
                call(rdram, ctx, sound_event_remove, queue_of_player(rdram), s, se::decay);
                const int32_t t = scaled(rdram, s, load(rdram, sound_of(rdram, s).envelope, envelope::release));
                fn::voice_set_volume(rdram, ctx, ptr(voice), 0, t);
                // A release time of 0 ends the sound within this event; otherwise the state and
                // its voice are kept until the fade has run and the end event arrives.
                if (t == 0) {
                    end_sound(rdram, ctx, s);
                } else {
                    post(rdram, ctx, se::end, s, 0, t, post_request);
                    store(rdram, s, ss::play_state, play_state::releasing);
                }
            }
            return;
        case se::end:
            end_sound(rdram, ctx, s);
            return;
        case se::pan:
            store(rdram, s, ss::pan, value);
            if (state == play_state::playing) fn::voice_set_pan(rdram, ctx, ptr(voice), pan_of(rdram, s));
            return;
        case se::volume:
            store(rdram, s, ss::volume, value);
            if (state == play_state::playing) {
                // The new volume is reached when the current phase ends. With 20000 microseconds
                // left the ramp takes 20000; with 500 left, or the phase already past, it takes
                // 1000 so that the level doesn't jump.
                const int32_t left = low32(int64_t{load(rdram, s, ss::phase_end)} - now_of(rdram));
                fn::voice_set_volume(rdram, ctx, ptr(voice), volume_of(rdram, s),
                                     left > shortest_volume_ramp ? left : shortest_volume_ramp);
            }
            return;
        case se::pitch:
            store(rdram, s, ss::requested_pitch, bits_float(value));
            if (state == play_state::playing) {
                fn::voice_set_pitch(rdram, ctx, ptr(voice), load(rdram, s, ss::pitch) * load(rdram, s, ss::requested_pitch));
                // Keeps the chain going. Each pitch event stores a requested pitch already
                // multiplied by the detune ratio, so the steps add up: a detune of 10 cents has
                // moved the pitch by 30 after three of them.
                if (load(rdram, s, ss::flags) & flag::pitch_refresh) fn::sound_state_repitch(rdram, ctx, ptr(s));
            }
            return;
        case se::fx_send:
            store(rdram, s, ss::fx_mix, value);
            if (state == play_state::playing) fn::voice_set_fx_mix(rdram, ctx, ptr(voice), fx_of(rdram, s));
            return;
        case se::retrigger:
            // Starts a fresh state with this one's settings and owner: the event's value is the
            // sound id, its extra word the bank word. sound_state_stop clears may_take_voice, so a
            // sound that was told to stop is not started again by a retrigger still in the queue.
            if (load(rdram, s, ss::flags) & flag::may_take_voice) {
                fn::sound_state_start(rdram, ctx, ptr(load(rdram, event, event_extra)), load(rdram, event, event_value),
                                      load(rdram, s, ss::volume), load(rdram, s, ss::pan),
                                      load(rdram, s, ss::requested_pitch), load(rdram, s, ss::fx_mix),
                                      load(rdram, s, ss::fx_bus), into(load(rdram, s, ss::owner_word)));
            }
            return;
        case se::release_ramp:
            if (state == play_state::playing) {
                // Brings the voice to its current volume over the release time without changing
                // the play state, so the sound is not ended by it.
                fn::voice_set_volume(rdram, ctx, ptr(voice), volume_of(rdram, s),
                                     scaled(rdram, s, load(rdram, sound_of(rdram, s).envelope, envelope::release)));
            }
            return;
        case se::bus: {
            const uint32_t buses = load(rdram, load(rdram, player_of(rdram), sp::synth), synthesizer::fx_bus_count);
            // A bus the synthesizer doesn't have falls back to bus 0: with two buses, a value of 2
            // gives 0.
            const uint8_t bus = (value & 0xFF) < buses ? static_cast<uint8_t>(value) : 0;
            store(rdram, s, ss::fx_bus, bus);
            if (state == play_state::playing) store(rdram, voice, synth_voice::fx_bus, bus);
            return;
        }
        case se::mix_class:
            store(rdram, s, ss::mix_class, value);
            if (state == play_state::playing) fn::voice_set_gain_group(rdram, ctx, ptr(voice), value & 0xFF);
            return;
        default:
            return;
    }
}

} // namespace

// Sets up the player from a settings record: takes the pool, the event items and the category
// levels from the heap, registers the player as a client of the synthesizer, and starts the tick.
RECOMP_FUNC void sound_player_new(uint8_t* rdram, recomp_context* ctx) {
    const vaddr cfg = U32(ctx->r4);
    const vaddr heap = load(rdram, cfg, config::heap);
    vaddr p = player_of(rdram);
    // The player block is taken from the heap only if there is none yet; otherwise the existing
    // block is filled in again.
    if (p == 0) {
        p = heap_take(rdram, ctx, heap, player_size);
        write_u32(rdram, audio_at::sound_player, p);
    }
    store(rdram, p, sp::voice_limit, load(rdram, cfg, config::voice_limit));
    store(rdram, p, sp::last_started, 0);
    store(rdram, p, sp::synth, read_u32(rdram, audio_at::audio_synthesizer));
    store(rdram, p, sp::frame_time, tick_usec);
    const uint32_t count = load(rdram, cfg, config::states);
    const vaddr states = heap_take(rdram, ctx, heap, ss::size, count);
    store(rdram, p, sp::states, states);
    store(rdram, p, sp::sample_rom_base, load(rdram, cfg, config::sample_rom_base));
    const uint32_t events = load(rdram, cfg, config::events);
    fn::event_queue_init(rdram, ctx, into(p + sp::queue), into(heap_take(rdram, ctx, heap, event_item::size, events)),
                         events);
    write_u32(rdram, audio_at::sound_states_free, states);
    write_u32(rdram, audio_at::sound_states_active_head, 0);
    write_u32(rdram, audio_at::sound_states_active_tail, 0);
    // Links the pool in address order as the free list. With three states the first leads to the
    // second and the second to the third, and the outer links are 0. Nothing is written if the
    // heap gave no memory.
    for (uint32_t i = 0; states != 0 && i < count; i++) {
        const vaddr s = states + ss::size * i;
        store(rdram, s, ss::prev, i > 0 ? s - ss::size : 0);
        store(rdram, s, ss::next, i + 1 < count ? s + ss::size : 0);
    }
    const uint16_t groups = load(rdram, cfg, config::group_count);
    const vaddr table = heap_take(rdram, ctx, heap, groups, 2);
    write_u32(rdram, audio_at::sound_group_volumes, table);
    // Every category starts at 0x7FFF, the level at which volume_of leaves a volume unscaled.
    for (uint32_t g = 0; table != 0 && g < groups; g++) write_u16(rdram, table + 2 * g, 0x7FFF);
    store(rdram, p, audio_client::next, 0);
    // The synthesizer calls this handler with the player's address as its data.
    store(rdram, p, audio_client::handler, fn::sound_player_voice_handler.address);
    store(rdram, p, audio_client::data, p);
    fn::synth_add_client(rdram, ctx, into(p));
    // The tick posts itself again each time it is handled, which keeps an event in the queue even
    // when no sound plays.
    post(rdram, ctx, se::tick, 0, 0, tick_usec, post_tick | post_request);
    // The handler runs the event held in next_event before it fetches another, so the first one
    // has to be fetched here.
    store(rdram, p, sp::next_delta, U32(fn::event_next(rdram, ctx, into(p + sp::queue), into(p + sp::next_event))));
}

// Runs the event fetched last time, then fetches the next, and repeats while the next is due at
// the same moment. The delay it returns is the time in microseconds until that fetched event is
// due.
RECOMP_FUNC void sound_player_voice_handler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const vaddr next = p + sp::next_event;
    int32_t delay;
    do {
        if (load(rdram, next, ev::type) == se::tick) {
            fn::event_post(rdram, ctx, into(p + sp::queue), ptr(next), S32(load(rdram, p, sp::frame_time)),
                           post_tick | post_request);
        } else {
            call(rdram, ctx, _n_handleEvent, next);
        }
        delay = S32(fn::event_next(rdram, ctx, into(p + sp::queue), into(next)));
        // An empty queue (its tick lost) would answer 0 for ever.
        if (delay == 0 && load(rdram, next, ev::type) == ev::none) delay = tick_usec;
    } while (delay == 0);
    store(rdram, p, sp::next_delta, delay);
    // The time is moved on to the due time of the event just fetched, so when the next call
    // handles it, now_of already gives the right moment.
    store(rdram, p, sp::time, low32(int64_t{load(rdram, p, sp::time)} + delay));
    ctx->r2 = delay;
}

RECOMP_FUNC void _n_handleEvent(uint8_t* rdram, recomp_context* ctx) {
    const vaddr event = U32(ctx->r4);
    uint16_t type = load(rdram, event, ev::type);
    vaddr s = load(rdram, event, event_state);
    // An event whose state doesn't lie wholly in RAM is dropped.
    if (!in_ram(s, ss::size)) return;
    // A sound field of 0 means the record has not arrived. Only prepare can deal with that, so
    // other events are put back to be tried later.
    if (load(rdram, s, ss::sound) == 0 && type != se::prepare) {
        // A stop ends a sound still waiting for its data at once: retried,
        // it would keep the state until its budget ran out.
        if (type == se::stop) {
            end_sound(rdram, ctx, s);
            return;
        }
        const int32_t budget = static_cast<int32_t>(load(rdram, s, ss::load_tries));
        if (budget < 1) {
            end_sound(rdram, ctx, s);
            return;
        }
        // Changes of settings may wait without using up a try, so setting pan and volume right
        // after a start doesn't shorten the sound's chance to load. Other types take one try each
        // time they are put back.
        constexpr uint16_t free_retries = se::pan | se::volume | se::pitch | se::fx_send | se::release_ramp | se::bus;
        if (!(type & free_retries)) store(rdram, s, ss::load_tries, budget - 1);
        fn::event_post(rdram, ctx, into(queue_of_player(rdram)), ptr(event), data_retry_usec, post_request);
        return;
    }
    for (;;) {
        // Read before the event is handled, because that may free the state, and its link would
        // then lead into the free list.
        const vaddr next = load(rdram, s, ss::next);
        handle_one(rdram, ctx, event, type, s);
        if (type & single_state_types) return;
        if (type == se::release) type = se::hold_release;
        s = next;
        // A state flagged group_last begins the next group, so the walk stops in front of it.
        // sound_state_start sets the flag on each state it starts.
        if (s == 0 || (load(rdram, s, ss::flags) & flag::group_last)) return;
    }
}

RECOMP_FUNC void sound_state_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr bank_word = U32(ctx->r4);
    const uint32_t index = U32(ctx->r5);
    MaskedSection masked(rdram, ctx);
    // The first free state is taken; when the list is empty the caller gets 0.
    const vaddr s = read_u32(rdram, audio_at::sound_states_free);
    ctx->r2 = 0;
    if (s == 0) return;
    const vaddr after = load(rdram, s, ss::next);
    write_u32(rdram, audio_at::sound_states_free, after);
    if (after != 0) store(rdram, after, ss::prev, 0);
    // New states go to the head of the active list, so the tail is the one that has been active
    // longest. The first state to enter an empty list becomes the tail as well.
    const vaddr head = read_u32(rdram, audio_at::sound_states_active_head);
    store(rdram, s, ss::next, head);
    store(rdram, s, ss::prev, 0);
    if (head != 0) store(rdram, head, ss::prev, s);
    else write_u32(rdram, audio_at::sound_states_active_tail, s);
    write_u32(rdram, audio_at::sound_states_active_head, s);
    masked.restore();
    // The 0 tells _n_handleEvent that the data is still to come, and the state may hold an old
    // address from its last use.
    store(rdram, s, ss::sound, 0);
    store(rdram, s, ss::sound_index, index);
    store(rdram, s, ss::bank, bank_word);
    store(rdram, s, ss::priority, priority_base);
    store(rdram, s, ss::play_state, play_state::waiting_data);
    // Two tries, shared between waiting for the record and waiting for a voice.
    store(rdram, s, ss::load_tries, 2);
    store(rdram, s, ss::flags, 0);
    store(rdram, s, ss::owner_word, 0);
    // scaled divides by this, so it needs a usable value before take_over works out the real one.
    store(rdram, s, ss::pitch, 1.0f);
    ctx->r2 = reg_of(s);
}

RECOMP_FUNC void sound_state_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr bank_word = U32(ctx->r4);
    // Sound ids count from 1 while the bank's index counts from 0, so id 5 asks for index 4. Id 0
    // starts nothing.
    const int16_t id = static_cast<int16_t>(ctx->r5);
    const uint16_t volume = static_cast<uint16_t>(ctx->r6);
    const uint8_t pan = static_cast<uint8_t>(ctx->r7);
    // The first four arguments come in registers, the remaining four from the stack.
    const uint32_t pitch = arg_word(rdram, ctx, 4), fx = arg_word(rdram, ctx, 5), bus = arg_word(rdram, ctx, 6);
    const vaddr owner = arg_word(rdram, ctx, 7);
    vaddr result = 0;
    if (id != 0) {
        const vaddr s = U32(fn::sound_state_alloc(rdram, ctx, ptr(bank_word), static_cast<uint32_t>(id - 1)));
        if (s != 0) {
            store(rdram, player_of(rdram), sp::last_started, s);
            store(rdram, s, ss::pan, pan);
            store(rdram, s, ss::volume, volume);
            store(rdram, s, ss::requested_pitch, bits_float(pitch));
            store(rdram, s, ss::fx_mix, fx);
            store(rdram, s, ss::fx_bus, bus);
            post(rdram, ctx, se::prepare, s, 0, 1, post_request);
            result = s;
            store(rdram, s, ss::flags, load(rdram, s, ss::flags) | flag::group_last);
            store(rdram, s, ss::owner_word, owner);
        }
    }
    // Written even if nothing was started, so the owner word holds either the new state or 0 and
    // not a sound from before.
    if (owner != 0) write_u32(rdram, owner, result);
    ctx->r2 = reg_of(result);
}

// A state read of the game thread, with interrupts disabled (the list
// updates set the interrupt mask instead).
RECOMP_FUNC void sound_state_active(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    ctx->r2 = 0;
    // A quick answer without touching interrupts. The word is read again inside, because the sound
    // may end between the two reads and sound_state_free then clears it.
    if (read_u32(rdram, owner) == 0) return;
    uint8_t state = 0;
    with_interrupts_disabled(rdram, ctx, [&] {
        const vaddr s = read_u32(rdram, owner);
        state = s != 0 ? load(rdram, s, ss::play_state) : 0;
    });
    ctx->r2 = state;
}

RECOMP_FUNC void sound_state_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (s == 0) return;
    // Without this flag the sound can't be retriggered.
    store(rdram, s, ss::flags, load(rdram, s, ss::flags) & ~flag::may_take_voice);
    post(rdram, ctx, se::stop, s, 0, 0, post_request);
}

RECOMP_FUNC void sound_states_stop_flagged(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t mask = static_cast<uint8_t>(ctx->r4);
    // The list must not change during the walk. Posting a stop leaves the state linked, since it
    // is freed only when the event is handled, so its next link stays usable.
    MaskedSection masked(rdram, ctx);
    for (vaddr s = read_u32(rdram, audio_at::sound_states_active_head); s != 0; s = load(rdram, s, ss::next)) {
        const uint8_t flags = load(rdram, s, ss::flags);
        // All bits of the mask have to be set, not just one of them.
        if ((flags & mask) != mask) continue;
        store(rdram, s, ss::flags, flags & ~flag::may_take_voice);
        post(rdram, ctx, se::stop, s, 0, 0, post_request);
    }
    masked.restore();
}

RECOMP_FUNC void sound_states_stop_all(uint8_t* rdram, recomp_context* ctx) {
    // Started states all carry group_last, so this mask reaches every one of them.
    fn::sound_states_stop_flagged(rdram, ctx, flag::group_last);
}

RECOMP_FUNC void sound_player_stop_looping(uint8_t* rdram, recomp_context* ctx) {
    // Adding no_release narrows it to sounds without a decay of their own, which would otherwise
    // go on playing.
    fn::sound_states_stop_flagged(rdram, ctx, flag::group_last | flag::no_release);
}

RECOMP_FUNC void sound_state_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // The voice goes first, because sound_state_free clears the flag that tells whether there is
    // one.
    if (load(rdram, s, ss::flags) & flag::voiced) {
        fn::voice_stop(rdram, ctx, ptr(s + ss::voice));
        fn::voice_free(rdram, ctx, into(s + ss::voice));
    }
    call(rdram, ctx, sound_state_free, s);
    // Events left in the queue would otherwise act on the next sound to be given this state.
    call(rdram, ctx, sound_event_remove, queue_of_player(rdram), s, all_types);
}

RECOMP_FUNC void sound_state_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // Freeing twice would put the state on the free list twice and lower the voiced count wrongly.
    if (load(rdram, s, ss::play_state) == play_state::free) return;  // already on the free list
    unlink_active(rdram, s);
    push_free(rdram, s);
    const uint8_t flags = load(rdram, s, ss::flags);
    if (flags & flag::voiced) {
        set_voiced_count(rdram, voiced_count(rdram) - 1);
        store(rdram, s, ss::flags, flags & ~flag::voiced);
    }
    store(rdram, s, ss::play_state, play_state::free);
    const vaddr owner = load(rdram, s, ss::owner_word);
    // The owner word is cleared only if it still names this state. After a retrigger it already
    // holds the new state, which has to survive the old one's end.
    if (owner != 0 && read_u32(rdram, owner) == s) write_u32(rdram, owner, 0);
    store(rdram, s, ss::owner_word, 0);
}

RECOMP_FUNC void sound_state_repitch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // Multiplies the requested pitch by one detune step and sends the result back as a pitch
    // event, to be handled after the retry delay.
    const float ratio = cents_ratio(rdram, ctx, load(rdram, sound_of(rdram, s).key_map, key_map::detune)) *
                        load(rdram, s, ss::requested_pitch);
    post(rdram, ctx, se::pitch, s, float_bits(ratio), data_retry_usec, post_request);
}

RECOMP_FUNC void sound_event_remove(uint8_t* rdram, recomp_context* ctx) {
    const vaddr queue = U32(ctx->r4);
    const vaddr s = U32(ctx->r5);
    const uint16_t mask = static_cast<uint16_t>(ctx->r6);
    MaskedSection masked(rdram, ctx);
    vaddr next;
    for (vaddr item = load(rdram, queue, event_queue::pending); item != 0; item = next) {
        // Fetched first, since the item's links change once it moves to the free list.
        next = load(rdram, item, event_item::next);
        const vaddr e = item + event_item::event;
        if (load(rdram, e, event_state) != s || !(load(rdram, e, ev::type) & mask)) continue;
        // Each item stores its delay relative to the one before, so a removed item's share passes
        // to its follower. With delays of 100, 50 and 30, removing the second turns 30 into 80,
        // and the last is still due at 180.
        if (next != 0) {
            store(rdram, next, event_item::delta,
                  low32(int64_t{load(rdram, next, event_item::delta)} + load(rdram, item, event_item::delta)));
        }
        unlink(rdram, item);
        link_after(rdram, item, queue + event_queue::free_list);
    }
    masked.restore();
}

// Lets callers queue an event of any type for a state with no delay. A state of 0 is ignored, so
// the handle of a sound that has ended and been cleared may be passed.
RECOMP_FUNC void sound_player_post(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (s != 0) post(rdram, ctx, static_cast<uint16_t>(ctx->r5), s, U32(ctx->r6), 0, post_request);
}

} // namespace game
