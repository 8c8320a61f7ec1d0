#pragma once
// The audio library's records in console memory, big-endian, linked by
// console addresses: the synthesizer and its configuration, the client node
// every player begins with, voices, the sequence player, event queues, the
// audio heap, the bank and sequence files, the compressed-sequence cursor
// and its saved positions, oscillators and the filter fields the filter
// design fills. Each record is laid out once; the static_asserts hold the
// offsets the players' and the synthesizer's descriptions give for the same
// fields under their own record names.
#include "game/record_view.h"

namespace game::audio {

// A list link of two words (next, previous). A list's head is such a link
// inside its owner record; its first item's previous word points at it.
namespace link {
inline constexpr RecordField<uint32_t> next{0x00};
inline constexpr RecordField<uint32_t> prev{0x04};
} // namespace link

// What the caller gives the synthesizer's set-up.
#define GAME_AUDIO_SYNTH_CONFIG_FIELDS(X)             \
    X(max_pvoices, 0x04, uint32_t, 1)                 \
    X(max_updates, 0x08, uint32_t, 1)                 \
    X(fx_bus_count, 0x0C, uint32_t, 1)                \
    X(dma_setup, 0x10, uint32_t, 1)                   \
    X(loader_select, 0x14, uint32_t, 1)               \
    X(release, 0x18, uint32_t, 1)                     \
    X(retain, 0x1C, uint32_t, 1)                      \
    X(release_free, 0x20, uint32_t, 1)                \
    X(sample_rom_base, 0x24, uint32_t, 1)             \
    X(heap, 0x28, uint32_t, 1)                        \
    X(output_rate, 0x2C, uint32_t, 1)                 \
    X(fx_type, 0x30, uint8_t, 2)                      \
    X(fx_params, 0x34, uint32_t, 2)
namespace synth_config {
inline constexpr uint32_t size = 60;
GAME_AUDIO_SYNTH_CONFIG_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SYNTH_CONFIG_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
} // namespace synth_config

// The synthesizer (also called the synthesizer driver): 92 bytes.
#define GAME_AUDIO_SYNTHESIZER_FIELDS(X)              \
    X(clients, 0x00, uint32_t, 1)                     \
    X(free_pvoices, 0x04, uint32_t, 2)                \
    X(allocated_pvoices, 0x0C, uint32_t, 2)           \
    X(retiring_pvoices, 0x14, uint32_t, 2)            \
    X(param_time, 0x1C, uint32_t, 1)                  \
    X(sample_clock, 0x20, uint32_t, 1)                \
    X(dma_setup, 0x24, uint32_t, 1)                   \
    X(loader_select, 0x28, uint32_t, 1)               \
    X(release, 0x2C, uint32_t, 1)                     \
    X(retain, 0x30, uint32_t, 1)                      \
    X(release_free, 0x34, uint32_t, 1)                \
    X(sample_rom_base, 0x38, uint32_t, 1)             \
    X(heap, 0x3C, uint32_t, 1)                        \
    X(free_updates, 0x40, uint32_t, 1)                \
    X(main_bus, 0x44, uint32_t, 1)                    \
    X(fx_buses, 0x48, uint32_t, 1)                    \
    X(max_pvoices, 0x4C, uint32_t, 1)                 \
    X(fx_bus_count, 0x50, uint32_t, 1)                \
    X(output_rate, 0x54, uint32_t, 1)                 \
    X(chunk_samples, 0x58, uint32_t, 1)
namespace synthesizer {
GAME_AUDIO_SYNTHESIZER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SYNTHESIZER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 92;
} // namespace synthesizer

// The node every player begins with: 20 bytes.
#define GAME_AUDIO_CLIENT_FIELDS(X)                   \
    X(next, 0x00, uint32_t, 1)                        \
    X(data, 0x04, uint32_t, 1)                        \
    X(handler, 0x08, uint32_t, 1)                     \
    X(due, 0x10, uint32_t, 1)
namespace audio_client {
GAME_AUDIO_CLIENT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_CLIENT_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 20;
} // namespace audio_client

// A player's voice: 32 bytes.
#define GAME_AUDIO_SYNTH_VOICE_FIELDS(X)              \
    X(next, 0x00, uint32_t, 1)                        \
    X(prev, 0x04, uint32_t, 1)                        \
    X(pvoice, 0x08, uint32_t, 1)                      \
    X(wave_table, 0x0C, uint32_t, 1)                  \
    X(client_data, 0x10, uint32_t, 1)                 \
    X(release_handle, 0x14, uint32_t, 1)              \
    X(state, 0x18, int16_t, 1)                        \
    X(priority, 0x1A, int16_t, 1)                     \
    X(fx_bus, 0x1C, int16_t, 1)                       \
    X(unity_pitch, 0x1E, int16_t, 1)
namespace synth_voice {
GAME_AUDIO_SYNTH_VOICE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SYNTH_VOICE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 32;
} // namespace synth_voice

// An event: a 16-bit type and a 12-byte payload laid out by type.
#define GAME_AUDIO_EVENT_FIELDS(X)                    \
    X(type, 0x00, uint16_t, 1)                        \
    X(word4, 0x04, uint32_t, 1)                       \
    X(word8, 0x08, uint32_t, 1)                       \
    X(word12, 0x0C, uint32_t, 1)
namespace audio_event {
GAME_AUDIO_EVENT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_EVENT_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 16;
// The type an empty queue hands out.
inline constexpr uint16_t none = 0xFFFF;
// A sequence event: the tick delta, the status and data bytes, and the note
// duration (note-on) or the loop value (loop start); a tempo event carries
// 0xFF 0x51 and the 24-bit tempo in bytes 11 to 13.
inline constexpr RecordField<uint32_t> ticks{0x04};
inline constexpr RecordField<uint8_t> status{0x08};
inline constexpr RecordField<uint8_t> data1{0x09};
inline constexpr RecordField<uint8_t> data2{0x0A};
inline constexpr RecordField<uint8_t> tempo{0x0B};
inline constexpr RecordField<uint32_t> duration{0x0C};
} // namespace audio_event

// A player's pending work: free and pending lists of event items. 20 bytes.
#define GAME_AUDIO_EVENT_QUEUE_FIELDS(X)              \
    X(free_list, 0x00, uint32_t, 2)                   \
    X(pending, 0x08, uint32_t, 2)                     \
    X(count, 0x10, uint32_t, 1)
namespace event_queue {
GAME_AUDIO_EVENT_QUEUE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_EVENT_QUEUE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 20;
} // namespace event_queue

// One queued event, its delta in microseconds after the item before it.
#define GAME_AUDIO_EVENT_ITEM_FIELDS(X)               \
    X(next, 0x00, uint32_t, 1)                        \
    X(prev, 0x04, uint32_t, 1)                        \
    X(delta, 0x08, int32_t, 1)
namespace event_item {
GAME_AUDIO_EVENT_ITEM_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_EVENT_ITEM_FIELDS(GAME_RECORD_FIELD_INFO)};
// The event itself, audio_event::size bytes in place: copied in and out by
// its address.
inline constexpr uint32_t event = 0x0C;
inline constexpr uint32_t size = 28;
} // namespace event_item

// The compressed-sequence player: 144 bytes.
#define GAME_AUDIO_SEQUENCE_PLAYER_FIELDS(X)          \
    X(client, 0x00, uint32_t, 5)                      \
    X(synth, 0x14, uint32_t, 1)                       \
    X(sequence, 0x18, uint32_t, 1)                    \
    X(time, 0x1C, uint32_t, 1)                        \
    X(bank, 0x20, uint32_t, 1)                        \
    X(usec_per_tick, 0x24, uint32_t, 1)               \
    X(next_delta, 0x28, uint32_t, 1)                  \
    X(state, 0x2C, uint32_t, 1)                       \
    X(channel_mask, 0x30, uint16_t, 1)                \
    X(volume, 0x32, int16_t, 1)                       \
    X(channel_count, 0x34, uint8_t, 1)                \
    X(debug_flags, 0x35, uint8_t, 1)                  \
    X(speech_bank, 0x36, uint8_t, 1)                  \
    X(frame_time, 0x5C, uint32_t, 1)                  \
    X(channels, 0x60, uint32_t, 1)                    \
    X(voices_head, 0x64, uint32_t, 1)                 \
    X(voices_tail, 0x68, uint32_t, 1)                 \
    X(voices_free, 0x6C, uint32_t, 1)                 \
    X(osc_start, 0x70, uint32_t, 1)                   \
    X(osc_update, 0x74, uint32_t, 1)                  \
    X(osc_stop, 0x78, uint32_t, 1)                    \
    X(fx_send_offset, 0x7C, float, 1)                 \
    X(fx_send_scale, 0x80, float, 1)                  \
    X(marker_queue, 0x84, uint32_t, 1)                \
    X(paused_delta, 0x88, uint32_t, 1)                \
    X(max_voices, 0x8C, uint8_t, 1)                   \
    X(voices_in_use, 0x8D, uint8_t, 1)
namespace sequence_player {
GAME_AUDIO_SEQUENCE_PLAYER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SEQUENCE_PLAYER_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 144;
// The next event (audio_event::size bytes) and the EventQueue
// (event_queue::size bytes), both in place: handed on by their addresses.
inline constexpr uint32_t next_event = 0x38, queue = 0x48;
} // namespace sequence_player

// The audio library's bump heap: 16 bytes.
#define GAME_AUDIO_HEAP_FIELDS(X)                     \
    X(base, 0x00, uint32_t, 1)                        \
    X(current, 0x04, uint32_t, 1)                     \
    X(length, 0x08, uint32_t, 1)                      \
    X(count, 0x0C, uint32_t, 1)
namespace audio_heap {
GAME_AUDIO_HEAP_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_HEAP_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 16;
} // namespace audio_heap

// The sequence table: revision, count, then (offset, length) per sequence.
namespace sequence_file {
inline constexpr RecordField<int16_t> revision{0x00};
inline constexpr RecordField<int16_t> count{0x02};
inline constexpr uint32_t entries = 0x04;
inline constexpr uint32_t entry_size = 8;
} // namespace sequence_file

// The bank file: revision 0x4231, count, then one bank offset per bank.
namespace bank_file {
inline constexpr RecordField<int16_t> revision{0x00};
inline constexpr RecordField<int16_t> bank_count{0x02};
inline constexpr RecordField<uint32_t> banks{0x04};
inline constexpr int16_t handled_revision = 0x4231;
} // namespace bank_file

namespace bank {
inline constexpr RecordField<int16_t> instrument_count{0x00};
inline constexpr RecordField<uint8_t> relocated{0x02};
inline constexpr RecordField<uint32_t> percussion{0x08};
inline constexpr RecordField<uint32_t> instruments{0x0C};
} // namespace bank

namespace instrument {
inline constexpr RecordField<uint8_t> relocated{0x03};
inline constexpr RecordField<uint8_t> tremolo{0x04};  // kind, rate, depth, delay
inline constexpr RecordField<uint8_t> vibrato{0x08};  // kind, rate, depth, delay
inline constexpr RecordField<int16_t> sound_count{0x0E};
inline constexpr RecordField<uint32_t> sounds{0x10};
} // namespace instrument

// A sound of a bank, loaded as a block whose references are offsets from
// its own start until it is relocated.
namespace bank_sound {
inline constexpr RecordField<uint32_t> envelope{0x00};
inline constexpr RecordField<uint32_t> key_map{0x04};
inline constexpr RecordField<uint32_t> wave_table{0x08};
inline constexpr RecordField<uint8_t> pan{0x0C};
inline constexpr RecordField<uint8_t> volume{0x0D};
inline constexpr RecordField<uint8_t> relocated{0x0E};
} // namespace bank_sound

namespace wave_table {
inline constexpr RecordField<uint32_t> base{0x00};
inline constexpr RecordField<uint32_t> length{0x04};
inline constexpr RecordField<uint8_t> type{0x08};
inline constexpr RecordField<uint8_t> relocated{0x09};
inline constexpr RecordField<uint8_t> in_use{0x0A};
inline constexpr RecordField<uint32_t> loop{0x0C};
inline constexpr RecordField<uint32_t> codebook{0x10};
inline constexpr RecordField<uint32_t> decoder_word{0x14};
inline constexpr uint8_t adpcm = 0;
inline constexpr uint8_t raw16 = 1;
} // namespace wave_table

// The compressed-sequence cursor (also called the sequence reader): 248
// bytes, then the part of it that changes while reading, as the marker scan
// saves it: 236 bytes in the same order and widths.
#define GAME_AUDIO_CSEQ_FIELDS(X)                     \
    X(data, 0x00, uint32_t, 1)                        \
    X(valid, 0x04, uint32_t, 1)                       \
    X(qn_per_tick, 0x08, float, 1)                    \
    X(ticks, 0x0C, uint32_t, 1)                       \
    X(last_delta, 0x10, uint32_t, 1)                  \
    X(delta_flag, 0x14, uint32_t, 1)                  \
    X(read_pos, 0x18, uint32_t, 16)                   \
    X(ref_pos, 0x58, uint32_t, 16)                    \
    X(ref_left, 0x98, uint8_t, 16)                    \
    X(status, 0xA8, uint8_t, 16)                      \
    X(ticks_next, 0xB8, uint32_t, 16)
namespace cseq {
GAME_AUDIO_CSEQ_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_CSEQ_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 248;
using record = RecordBlock<size, fields>;
inline constexpr uint32_t tracks = 16;
// Sequence data: 16 track offsets, then the division (ticks per quarter).
inline constexpr uint32_t division_offset = 0x40;
} // namespace cseq

#define GAME_AUDIO_SEQ_LOCATION_FIELDS(X)             \
    X(valid, 0x00, uint32_t, 1)                       \
    X(ticks, 0x04, uint32_t, 1)                       \
    X(last_delta, 0x08, uint32_t, 1)                  \
    X(read_pos, 0x0C, uint32_t, 16)                   \
    X(ref_pos, 0x4C, uint32_t, 16)                    \
    X(ref_left, 0x8C, uint8_t, 16)                    \
    X(status, 0x9C, uint8_t, 16)                      \
    X(ticks_next, 0xAC, uint32_t, 16)
namespace seq_location {
GAME_AUDIO_SEQ_LOCATION_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SEQ_LOCATION_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 236;
} // namespace seq_location

// Event types the sequence reader hands out.
namespace seq_event {
inline constexpr uint16_t midi = 1;
inline constexpr uint16_t tempo = 3;
inline constexpr uint16_t sequence_end = 4;
inline constexpr uint16_t track_end = 19;
inline constexpr uint16_t loop_start = 20;
inline constexpr uint16_t loop_end = 21;
} // namespace seq_event

// A tremolo or vibrato oscillator: 44 bytes. Tremolo keeps half the depth
// and the centre level in two bytes at +0x28, vibrato its amplitude there.
namespace oscillator {
inline constexpr RecordField<uint32_t> next{0x00};
inline constexpr RecordField<uint8_t> kind{0x04};
inline constexpr RecordField<uint16_t> period{0x22};
inline constexpr RecordField<uint16_t> phase{0x24};
inline constexpr RecordField<uint8_t> half_depth{0x28};
inline constexpr RecordField<uint8_t> centre{0x29};
inline constexpr RecordField<float> amplitude{0x28};
inline constexpr uint32_t size = 44;
inline constexpr uint8_t tremolo = 1;
inline constexpr uint8_t vibrato = 0x80;
} // namespace oscillator

// A low-pass filter record: 56 bytes. Byte 2 is the gain of a one-pole
// section filter and the resonance of a bus or voice filter.
namespace lowpass_filter {
inline constexpr RecordField<int16_t> cutoff{0x00};
inline constexpr RecordField<int16_t> gain{0x02};
inline constexpr RecordField<int16_t> resonance{0x02};
inline constexpr RecordField<int16_t> coefficients{0x08};  // 16 entries
inline constexpr RecordField<uint32_t> first{0x28};
inline constexpr RecordField<uint32_t> state{0x2C};  // two 8-byte buffers
inline constexpr uint32_t size = 56;
} // namespace lowpass_filter

// One sample pipeline of the synthesizer (also called a physical voice
// record): 208 bytes. Gains are Q15 halfwords; ramp rates are 16.16 steps
// per 8 samples split into a fraction and an integer part. The two halfwords
// at +0x68 are the effect-send levels of the left and right side to one
// description and the dry and wet amounts to the other; either way their two
// low bits are control flags. The filter fields from +0xA0 have the layout
// of a low-pass filter record's first 48 bytes.
#define GAME_AUDIO_PVOICE_FIELDS(X)                   \
    X(next, 0x00, uint32_t, 1)                        \
    X(prev, 0x04, uint32_t, 1)                        \
    X(bus_next, 0x08, uint32_t, 1)                    \
    X(bus_prev, 0x0C, uint32_t, 1)                    \
    X(owner, 0x10, uint32_t, 1)                       \
    X(decoder_state, 0x14, uint32_t, 1)               \
    X(loop_state, 0x18, uint32_t, 1)                  \
    X(loop_start, 0x1C, uint32_t, 1)                  \
    X(loop_end, 0x20, uint32_t, 1)                    \
    X(loop_count, 0x24, int32_t, 1)                   \
    X(wave_table, 0x28, uint32_t, 1)                  \
    X(codebook_size, 0x2C, int32_t, 1)                \
    X(dma, 0x30, uint32_t, 1)                         \
    X(dma_state, 0x34, uint32_t, 1)                   \
    X(sample, 0x38, uint32_t, 1)                      \
    X(frame_position, 0x3C, int32_t, 1)               \
    X(decoder_first, 0x40, int32_t, 1)                \
    X(next_frame, 0x44, uint32_t, 1)                  \
    X(resampler_state, 0x48, uint32_t, 1)             \
    X(pitch, 0x4C, float, 1)                          \
    X(unity_pitch, 0x50, int32_t, 1)                  \
    X(resampler_carry, 0x54, float, 1)                \
    X(resampler_first, 0x58, int32_t, 1)              \
    X(envmixer_state, 0x5C, uint32_t, 1)              \
    X(pan, 0x60, int16_t, 1)                          \
    X(volume, 0x62, int16_t, 1)                       \
    X(left_gain, 0x64, int16_t, 1)                    \
    X(right_gain, 0x66, int16_t, 1)                   \
    X(send_left, 0x68, int16_t, 1)                    \
    X(send_right, 0x6A, int16_t, 1)                   \
    X(left_rate_fraction, 0x6C, uint16_t, 1)          \
    X(left_rate, 0x6E, int16_t, 1)                    \
    X(left_target, 0x70, int16_t, 1)                  \
    X(right_rate_fraction, 0x72, uint16_t, 1)         \
    X(right_rate, 0x74, int16_t, 1)                   \
    X(right_target, 0x76, int16_t, 1)                 \
    X(ramp_time, 0x78, int32_t, 1)                    \
    X(ramp_length, 0x7C, int32_t, 1)                  \
    X(envelope_changed, 0x80, int32_t, 1)             \
    X(updates_head, 0x84, uint32_t, 1)                \
    X(updates_tail, 0x88, uint32_t, 1)                \
    X(active, 0x8C, int32_t, 1)                       \
    X(sample_offset, 0x90, int32_t, 1)                \
    X(gain_group, 0x99, uint8_t, 1)                   \
    X(filter_cutoff, 0xA0, int16_t, 1)                \
    X(filter_resonance, 0xA2, int16_t, 1)             \
    X(filter_coefficients, 0xA8, int16_t, 16)         \
    X(filter_flags, 0xC8, int32_t, 1)                 \
    X(filter_state, 0xCC, uint32_t, 1)
namespace pvoice {
GAME_AUDIO_PVOICE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_PVOICE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 208;
inline constexpr uint32_t filter = 0xA0;
} // namespace pvoice

// A timed change of a physical voice (also called a voice update): at least
// 36 bytes, the payload laid out by type.
#define GAME_AUDIO_PARAM_UPDATE_FIELDS(X)             \
    X(next, 0x00, uint32_t, 1)                        \
    X(time, 0x04, uint32_t, 1)                        \
    X(type, 0x08, uint16_t, 1)                        \
    X(value, 0x0C, uint32_t, 1)                       \
    X(value2, 0x10, uint32_t, 1)
namespace param_update {
GAME_AUDIO_PARAM_UPDATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_PARAM_UPDATE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 36;
} // namespace param_update

// An effect bus (also called a synthesizer bus): 68 bytes. Its voice list
// links the physical voices through their bus links (+0x08); the pull reads
// the effect at +0x1C, the effect's creation stores it at +0x20.
#define GAME_AUDIO_FX_BUS_FIELDS(X)                   \
    X(voices, 0x14, uint32_t, 2)                      \
    X(effect, 0x1C, uint32_t, 1)                      \
    X(created_effect, 0x20, uint32_t, 1)              \
    X(filter, 0x40, uint32_t, 1)
namespace fx_bus {
GAME_AUDIO_FX_BUS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_FX_BUS_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 68;
} // namespace fx_bus

// The main bus: 20 bytes, of which only the pull handler is used.
namespace main_bus {
inline constexpr RecordField<uint32_t> pull_handler{0x04};
inline constexpr uint32_t size = 20;
} // namespace main_bus

// A delay-line effect (also called a reverb): two circular lines of 16-bit
// samples, one per side, and its tap sections. 48 bytes.
#define GAME_AUDIO_EFFECT_UNIT_FIELDS(X)              \
    X(length, 0x00, int32_t, 1)                       \
    X(sections, 0x04, uint32_t, 1)                    \
    X(section_count, 0x08, uint8_t, 1)                \
    X(line_base, 0x20, uint32_t, 2)                   \
    X(write_position, 0x28, uint32_t, 2)
namespace effect_unit {
GAME_AUDIO_EFFECT_UNIT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_EFFECT_UNIT_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 48;
} // namespace effect_unit

// One tap section of an effect (also called a reverb section): 40 bytes.
// Taps are samples behind the write position; coefficients and the gain are
// Q15; the chorus reads the output tap through a resampler.
#define GAME_AUDIO_DELAY_SECTION_FIELDS(X)            \
    X(input_tap, 0x00, uint32_t, 1)                   \
    X(output_tap, 0x04, uint32_t, 1)                  \
    X(feed_forward, 0x08, int16_t, 1)                 \
    X(feedback, 0x0A, int16_t, 1)                     \
    X(gain, 0x0C, int16_t, 1)                         \
    X(chorus_step, 0x10, float, 1)                    \
    X(chorus_phase, 0x14, float, 1)                   \
    X(chorus_offset, 0x18, int32_t, 1)                \
    X(chorus_depth, 0x1C, float, 1)                   \
    X(filter, 0x20, uint32_t, 1)                      \
    X(chorus, 0x24, uint32_t, 1)
namespace delay_section {
GAME_AUDIO_DELAY_SECTION_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_DELAY_SECTION_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 40;
} // namespace delay_section

// A section's chorus resampler: a resampler state per line, the carried
// fraction and one first-use flag. 56 bytes.
namespace chorus_resampler {
inline constexpr RecordField<uint32_t> state{0x14};  // one word per line
inline constexpr RecordField<float> carry{0x24};
inline constexpr RecordField<int32_t> first{0x28};
inline constexpr uint32_t size = 56;
} // namespace chorus_resampler

// A sound player's sound state: 88 bytes, with the voice it plays on.
#define GAME_AUDIO_SOUND_STATE_FIELDS(X)              \
    X(next, 0x00, uint32_t, 1)                        \
    X(prev, 0x04, uint32_t, 1)                        \
    X(sound, 0x0C, uint32_t, 1)                       \
    X(pitch, 0x30, float, 1)                          \
    X(requested_pitch, 0x34, float, 1)                \
    X(owner_word, 0x38, uint32_t, 1)                  \
    X(bank, 0x3C, uint32_t, 1)                        \
    X(load_tries, 0x40, uint32_t, 1)                  \
    X(volume, 0x44, uint16_t, 1)                      \
    X(phase_volume, 0x46, uint16_t, 1)                \
    X(phase_end, 0x48, int32_t, 1)                    \
    X(sound_index, 0x4C, uint16_t, 1)                 \
    X(priority, 0x4E, uint8_t, 1)                     \
    X(pan, 0x4F, uint8_t, 1)                          \
    X(fx_mix, 0x50, uint8_t, 1)                       \
    X(fx_bus, 0x51, uint8_t, 1)                       \
    X(mix_class, 0x52, uint8_t, 1)                    \
    X(flags, 0x53, uint8_t, 1)                        \
    X(play_state, 0x54, uint8_t, 1)
namespace sound_state {
GAME_AUDIO_SOUND_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_SOUND_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 88;
// The synthesizer voice the sound plays on, synth_voice::size bytes in place.
inline constexpr uint32_t voice = 0x10;
} // namespace sound_state

// The sound player: its client node, event queue and pending event come
// first, as in every player.
namespace sound_player {
// The EventQueue (event_queue::size bytes) and the next event
// (audio_event::size bytes), both in place: handed on by their addresses.
inline constexpr uint32_t queue = 0x14, next_event = 0x28;
inline constexpr RecordField<uint32_t> synth{0x38};
inline constexpr RecordField<uint32_t> last_started{0x3C};
inline constexpr RecordField<uint32_t> states{0x40};
inline constexpr RecordField<uint32_t> voice_limit{0x44};
inline constexpr RecordField<uint32_t> frame_time{0x48};
inline constexpr RecordField<uint32_t> next_delta{0x4C};
inline constexpr RecordField<uint32_t> time{0x50};
inline constexpr RecordField<uint32_t> sample_rom_base{0x54};
// Sound groups: each has a level in the group volume table; the start-up
// makes eight.
inline constexpr uint32_t group_count = 8;
} // namespace sound_player

// A sound's key map: the velocity and key ranges it plays, its base key and
// detune. The low five bits of the key minimum name a sound effect's group.
namespace key_map {
inline constexpr RecordField<uint8_t> velocity_min{0x00};
inline constexpr RecordField<uint8_t> velocity_max{0x01};
inline constexpr RecordField<uint8_t> key_min{0x02};
inline constexpr RecordField<uint8_t> key_max{0x03};
inline constexpr RecordField<uint8_t> key_base{0x04};
inline constexpr RecordField<int8_t> detune{0x05};
inline constexpr uint8_t group_bits = 0x1F;
} // namespace key_map

// A wave table's loop: start, end and count, then the decoder's 16-sample
// history at the loop start. A codebook: order, predictor count, entries.
namespace loop_record {
inline constexpr RecordField<uint32_t> start{0x00};
inline constexpr RecordField<uint32_t> end{0x04};
inline constexpr RecordField<int32_t> count{0x08};
inline constexpr uint32_t state = 0x0C;
inline constexpr uint32_t state_bytes = 32;
} // namespace loop_record
namespace codebook {
inline constexpr RecordField<int32_t> order{0x00};
inline constexpr RecordField<int32_t> predictors{0x04};
inline constexpr uint32_t entries = 0x08;
} // namespace codebook

// A start update's long form: the whole start of a voice in one update.
namespace start_update {
inline constexpr RecordField<int16_t> unity_pitch{0x0A};
inline constexpr RecordField<float> pitch{0x0C};
inline constexpr RecordField<int16_t> volume{0x10};
inline constexpr RecordField<uint8_t> pan{0x12};
inline constexpr RecordField<uint8_t> fx_mix{0x13};
inline constexpr RecordField<uint8_t> gain_group{0x14};
inline constexpr RecordField<uint8_t> filter_resonance{0x15};
inline constexpr RecordField<float> filter_cutoff{0x18};
inline constexpr RecordField<int32_t> ramp_length{0x1C};
inline constexpr RecordField<uint32_t> wave_table{0x20};
} // namespace start_update

// A player's voice request (also called a voice configuration).
namespace voice_config {
inline constexpr RecordField<int16_t> priority{0x00};
inline constexpr RecordField<int16_t> fx_bus{0x02};
inline constexpr RecordField<uint8_t> unity_pitch{0x04};
inline constexpr RecordField<uint32_t> release_handle{0x08};
} // namespace voice_config

// A sound's envelope: attack, decay and release times in microseconds (a
// decay time of -1 holds the sound until it is stopped), then the attack and
// decay volumes.
namespace envelope {
inline constexpr RecordField<int32_t> attack{0x00};
inline constexpr RecordField<int32_t> decay{0x04};
inline constexpr RecordField<int32_t> release{0x08};
inline constexpr RecordField<uint8_t> attack_volume{0x0C};
inline constexpr RecordField<uint8_t> decay_volume{0x0D};
} // namespace envelope

// A sounding note of a sequence player (also called a note voice): 68
// bytes, with the synthesizer voice it plays on.
#define GAME_AUDIO_VOICE_STATE_FIELDS(X)              \
    X(next, 0x00, uint32_t, 1)                        \
    X(voice, 0x04, uint32_t, 8)                       \
    X(sound, 0x24, uint32_t, 1)                       \
    X(phase_end, 0x28, int32_t, 1)                    \
    X(key_ratio, 0x2C, float, 1)                      \
    X(vibrato, 0x30, float, 1)                        \
    X(phase_volume, 0x34, uint8_t, 1)                 \
    X(channel, 0x35, uint8_t, 1)                      \
    X(key, 0x36, uint8_t, 1)                          \
    X(velocity, 0x37, uint8_t, 1)                     \
    X(phase, 0x38, uint8_t, 1)                        \
    X(sustain, 0x39, uint8_t, 1)                      \
    X(tremolo, 0x3A, uint8_t, 1)                      \
    X(osc_flags, 0x3B, uint8_t, 1)                    \
    X(tremolo_osc, 0x3C, uint32_t, 1)                 \
    X(vibrato_osc, 0x40, uint32_t, 1)
namespace voice_state {
GAME_AUDIO_VOICE_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_VOICE_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 68;
// Envelope phases and sustain states.
inline constexpr uint8_t attack = 0, decay = 1, released = 3;
inline constexpr uint8_t sounding = 0, held = 2, releasing = 3, off_while_held = 4;
} // namespace voice_state

// A sequence player's channel (also called a sequence channel): 60 bytes.
// The level is a gate on the channel's volume (255 open); a level slide
// moves it toward its target one step per event.
#define GAME_AUDIO_CHANNEL_STATE_FIELDS(X)            \
    X(instrument, 0x00, uint32_t, 1)                  \
    X(bend_range, 0x04, int16_t, 1)                   \
    X(pan, 0x06, uint8_t, 1)                          \
    X(priority, 0x07, uint8_t, 1)                     \
    X(program_bank, 0x08, uint8_t, 1)                 \
    X(volume, 0x09, uint8_t, 1)                       \
    X(fx_mix, 0x0A, uint8_t, 1)                       \
    X(fx_bus, 0x0B, uint8_t, 1)                       \
    X(sustain, 0x0C, uint8_t, 1)                      \
    X(level, 0x0D, uint8_t, 1)                        \
    X(level_target, 0x0E, uint8_t, 1)                 \
    X(slide_rate, 0x0F, uint8_t, 1)                   \
    X(slide_step, 0x10, float, 1)                     \
    X(resonance, 0x14, uint8_t, 1)                    \
    X(cutoff_offset, 0x15, uint8_t, 1)                \
    X(gain_group, 0x16, uint8_t, 1)                   \
    X(report_flags, 0x17, uint8_t, 1)                 \
    X(bend_ratio, 0x18, float, 1)                     \
    X(attack_time, 0x1C, int32_t, 1)                  \
    X(decay_time, 0x20, int32_t, 1)                   \
    X(release_time, 0x24, int32_t, 1)                 \
    X(override, 0x28, uint8_t, 1)                     \
    X(attack_volume, 0x29, uint8_t, 1)                \
    X(decay_volume, 0x2A, uint8_t, 1)                 \
    X(detune, 0x2B, int8_t, 1)                        \
    X(tremolo, 0x2C, uint8_t, 4)                      \
    X(vibrato, 0x30, uint8_t, 4)                      \
    X(osc_channel, 0x35, uint8_t, 1)                  \
    X(load_pending, 0x36, uint8_t, 1)                 \
    X(program, 0x38, int16_t, 1)
namespace channel_state {
GAME_AUDIO_CHANNEL_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_CHANNEL_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 60;
} // namespace channel_state

// A record of the audio data cache (also called a sample cache entry): 24
// bytes, and the cache's four list heads.
#define GAME_AUDIO_DATA_RECORD_FIELDS(X)              \
    X(next, 0x00, uint32_t, 1)                        \
    X(prev, 0x04, uint32_t, 1)                        \
    X(token, 0x08, uint32_t, 1)                       \
    X(owner, 0x0C, uint32_t, 1)                       \
    X(buffer, 0x10, uint32_t, 1)                      \
    X(references, 0x14, int8_t, 1)                    \
    X(state, 0x15, uint8_t, 1)                        \
    X(kind, 0x16, uint8_t, 1)
namespace audio_data_record {
GAME_AUDIO_DATA_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AUDIO_DATA_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 24;
inline constexpr uint32_t count = 50;
inline constexpr uint8_t pending = 0, arrived = 1, taken = 2;
inline constexpr uint8_t plain = 0, table = 1;
} // namespace audio_data_record
namespace audio_data_cache {
inline constexpr RecordField<uint8_t> initialised{0x00};
inline constexpr RecordField<uint32_t> ready{0x04};
inline constexpr RecordField<uint32_t> free_list{0x08};
inline constexpr RecordField<uint32_t> pending{0x0C};
inline constexpr RecordField<uint32_t> idle{0x10};
inline constexpr uint32_t size = 20;
} // namespace audio_data_cache

// The same offsets under the record names the synthesizer driver and the
// compact-sequence player use.
static_assert(pvoice::owner == 0x10 && pvoice::updates_head == 0x84 && pvoice::updates_tail == 0x88 &&
              pvoice::sample_offset == 0x90 && pvoice::wave_table == 0x28 && pvoice::codebook_size == 0x2C &&
              pvoice::envmixer_state == 0x5C && pvoice::ramp_length == 0x7C && pvoice::active == 0x8C &&
              pvoice::gain_group == 0x99 && pvoice::filter_resonance == pvoice::filter + lowpass_filter::resonance &&
              pvoice::filter_coefficients == pvoice::filter + lowpass_filter::coefficients &&
              pvoice::filter_flags == pvoice::filter + lowpass_filter::first && pvoice::filter_state + 4 == pvoice::size);
static_assert(synthesizer::release == 0x2C && synthesizer::main_bus == 0x44 && synthesizer::fx_buses == 0x48 &&
              synthesizer::fx_bus_count == 0x50 && synthesizer::output_rate == 0x54 &&
              synthesizer::chunk_samples == 0x58 && synthesizer::free_updates == 0x40);
static_assert(audio_client::handler == 0x08 && audio_client::due == 0x10);
static_assert(synth_voice::pvoice == 0x08 && synth_voice::release_handle == 0x14 && synth_voice::state == 0x18 &&
              synth_voice::unity_pitch == 0x1E);
static_assert(sequence_player::queue == 0x48 && sequence_player::queue + event_queue::pending == 0x50 &&
              sequence_player::osc_stop == 0x78 && sequence_player::max_voices == 0x8C &&
              sequence_player::frame_time == sequence_player::queue + event_queue::size);
static_assert(cseq::read_pos == 0x18 && cseq::ref_pos == 0x58 && cseq::ref_left == 0x98 && cseq::status == 0xA8 &&
              cseq::ticks_next == 0xB8 && cseq::ticks_next + 4 * cseq::tracks == cseq::size);
static_assert(seq_location::ticks_next + 4 * cseq::tracks == seq_location::size);
static_assert(event_item::event + audio_event::size == event_item::size);
static_assert(fx_bus::voices == 0x14 && fx_bus::effect == 0x1C && fx_bus::filter == 0x40);
static_assert(delay_section::chorus + 4 == delay_section::size);
static_assert(sound_state::voice + synth_voice::size == sound_state::pitch && sound_state::play_state == 84 &&
              sound_state::flags == 83 && sound_state::owner_word == 0x38);
static_assert(start_update::wave_table + 4 == param_update::size);

} // namespace game::audio
