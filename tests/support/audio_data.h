#pragma once
// A synthetic image of the game data the audio code reads, with documented
// values, and builders of the audio files the cartridge holds: bank files
// with their banks and instruments, sounds with their envelopes, key maps
// and wave tables, load tokens, and compact sequences. A builder gives the
// bytes as the cartridge stores them (big-endian, references as offsets from
// the file's or block's start); the test writes them into console memory,
// where the routines relocate them.
//
//   test::plant_audio_data(rdram);
//   const auto seq = test::compact_sequence(480, {{0, test::TrackBytes().delta(0).note(0x90, 60, 100, 10).end()}});
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace test {

// Plants the constants and tables the audio code reads at their console
// addresses, with the values below.
void plant_audio_data(uint8_t* rdram);

namespace planted {
inline constexpr float usec_per_second = 1e6f;  // 0x8002C750
float cent_ratio_up();                          // 2^(1/1200) at 0x8002C760
float cent_ratio_down();                        // 2^(-1/1200) at 0x8002C764
float semitone_ratio_up();                      // 2^(1/12) at 0x8002C778
float semitone_ratio_down();                    // 2^(-1/12) at 0x8002C77C
// The filter design's scales, pi at 0x8002C770 and 1 at 0x8002C774: the
// design's angle is then the one whose tangent is pi × cutoff / rate, close
// to the bilinear transform's for cutoffs well below the rate.
float lowpass_cutoff_scale();
inline constexpr float lowpass_damping_scale = 1.0f;
// The vibrato step ratio at 0x8002C450: depth n gives an amplitude of 1.04^n
// cents (about 145 for depth 127).
inline constexpr float osc_depth_step = 1.04f;
// The oscillators' phase scales at 0x8002C454 (tremolo) and 0x8002C458
// (vibrato): 2 pi, a whole sine per period.
float osc_phase_scale();
// Entry p of the 128 pan gains at 0x8002BC10: 32767 × cos(p × pi / 254),
// rounded; a voice's left gain is entry p, its right gain entry 127 − p.
int16_t pan_gain(uint32_t p);
// The synthesizer's constants. The voice filter's gain bases (0x8002C780,
// 0x8002C784): a filter of resonance r keeps (32767 - 128 r) / 32768 of the
// design's gain.
inline constexpr float lowpass_gain_base = 32767.0f;
// The chorus depth scales (0x8002C788 at creation, 0x8002C7C4 and 0x8002C7C8
// in the setter): depths are thousandths of the tap distance.
inline constexpr float chorus_depth_scale = 1000.0f;
// The bus filter's resonance scale (0x8002C790): parameters in its own unit.
inline constexpr float bus_filter_resonance_scale = 1.0f;
// The mono bus's section gain scale (0x8002C7A0): the mono send is the
// average of the sides, so the return is doubled.
inline constexpr float mono_gain_scale = 2.0f;
// The ramp fraction's full scale (0x8002C814).
inline constexpr float ramp_fraction_scale = 65536.0f;
// The gain-group gains from 7 on (0x8002C820 for a bus, 0x8002C830 for a
// voice): C / sqrt(n), with C = 65536 / sqrt(7) so that 7 meets 65536 / 7.
inline constexpr float class_gain_scale = 24770.0f;
// A voice's group gain below 4096 (0x8002C834) becomes 4096 (0x8002C838).
inline constexpr float voice_class_gain_floor = 4096.0f;
inline constexpr float voice_class_gain_minimum = 4096.0f;
// The largest pitch ratio the resampler's 16-bit field holds, 65535 / 32768:
// a double at 0x8002C840 above which a ratio becomes the float at 0x8002C848.
inline constexpr double pitch_ratio_threshold = 65535.0 / 32768.0;
inline constexpr float pitch_ratio_largest = 65535.0f / 32768.0f;
// The default effect parameter list at 0x8002BBE0 (the block holds one
// section): a 2,048-sample line, taps 0 and 512, feedback 0x2000, no
// feed-forward, gain 0x4000, no chorus, no filter.
inline constexpr uint32_t default_fx_params[10] = {1, 2048, 0, 512, 0x2000, 0, 0x4000, 0, 0, 0};
} // namespace planted

// A load token of an audio record still in the cartridge: its ROM address
// (a multiple of 8) and size (kind 0: 2 to 256 bytes; kind 1, a table
// record: a multiple of 128).
uint32_t load_token(uint32_t rom_address, uint32_t size, uint8_t kind = 0);

struct LoopSpec {
    uint32_t start = 0, end = 0;
    int32_t count = 0;
    std::array<int16_t, 16> state{};
};

struct WaveTableSpec {
    uint32_t base = 0;  // offset of the samples in the bank's sample part
    uint32_t length = 0;
    uint8_t type = 0;   // 0 ADPCM, 1 raw 16-bit
    std::optional<LoopSpec> loop;
    uint32_t order = 2, predictors = 1;  // the ADPCM codebook's shape
    std::vector<int16_t> codebook;       // order × predictors × 8 entries (zeros when empty)
};

// A wave table block: the 24-byte table, its loop record and (ADPCM) its
// codebook after it, referenced by offsets from the block's start.
std::vector<uint8_t> wave_table_block(const WaveTableSpec& spec);

struct EnvelopeSpec {
    uint32_t attack = 0, decay = 0, release = 0;  // microseconds
    uint8_t attack_volume = 127, decay_volume = 127;
};

struct KeyMapSpec {
    uint8_t velocity_min = 0, velocity_max = 127, key_min = 0, key_max = 127, key_base = 60;
    int8_t detune = 0;
};

struct SoundSpec {
    EnvelopeSpec envelope;
    KeyMapSpec key_map;
    WaveTableSpec wave;
    uint8_t pan = 64, volume = 127;
};

// Offsets of a sound block's parts from its start.
struct SoundLayout {
    uint32_t envelope, key_map, wave_table;
};
inline constexpr SoundLayout sound_layout{0x10, 0x20, 0x28};

// A sound as the cartridge stores it: the 16-byte sound record, its envelope,
// key map and wave table block, all referenced by offsets from the start.
std::vector<uint8_t> sound_block(const SoundSpec& spec);

struct InstrumentSpec {
    std::array<uint8_t, 4> tremolo{};  // kind, rate, depth, delay
    std::array<uint8_t, 4> vibrato{};
    std::vector<uint32_t> sounds;      // the sound words as stored (load tokens)
};

struct BankSpec {
    bool present = true;                      // false: the file's bank word is 0
    std::optional<InstrumentSpec> percussion; // placed in the file
    std::optional<InstrumentSpec> first;      // instrument 0, placed in the file
    std::vector<uint32_t> other_instruments;  // words of instruments 1.. (tokens, or 0)
};

struct BankFileImage {
    std::vector<uint8_t> bytes;
    // Per bank, offsets from the file's start (0 for what is absent).
    std::vector<uint32_t> banks, percussion, first_instrument;
};

BankFileImage bank_file(const std::vector<BankSpec>& banks, int16_t revision = 0x4231);

// An instrument as the records part keeps it for loading on demand: one
// table record (a multiple of 128 bytes, named by a kind-1 token) holding
// the instrument and its sounds, every reference an offset from the
// instrument's start.
struct StoredInstrumentSpec {
    uint8_t volume = 127, pan = 64, priority = 5;
    int16_t bend_range = 200;
    std::vector<SoundSpec> sounds;
};
std::vector<uint8_t> stored_instrument(const StoredInstrumentSpec& spec);

// A sequence table: revision, count and (offset, length) per sequence.
std::vector<uint8_t> sequence_file(const std::vector<std::pair<uint32_t, uint32_t>>& entries, int16_t revision = 1);

// The bytes of one track of a compact sequence.
class TrackBytes {
public:
    TrackBytes& delta(uint32_t ticks);  // a variable-length quantity
    TrackBytes& bytes(std::initializer_list<uint8_t> raw);
    // Status (or none for running status), data bytes, and for a note-on
    // the duration in ticks.
    TrackBytes& note(uint8_t status, uint8_t key, uint8_t velocity, uint32_t duration);
    TrackBytes& tempo(uint32_t usec_per_quarter);
    TrackBytes& loop_start(uint8_t number, uint8_t low);
    // Jumps back to byte `to` of the track.
    TrackBytes& loop_end(uint8_t count, uint8_t remaining, uint32_t to);
    TrackBytes& end();

    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

std::vector<uint8_t> varlen(uint32_t value);

// A compact sequence: 16 track offsets from its start (0 for absent tracks),
// the division, then the tracks in order.
std::vector<uint8_t> compact_sequence(uint32_t division, const std::map<uint32_t, TrackBytes>& tracks);
// Where a track's bytes begin in compact_sequence's image.
uint32_t track_offset(const std::map<uint32_t, TrackBytes>& tracks, uint32_t track);

} // namespace test
