/*
 * Builds big-endian images of audio data for tests and writes the audio constants into console
 * memory. The builders append through Image, leave zero words where a reference will go, and patch
 * each one once its target's position is known. They nest: a wave table block goes into a sound
 * block, which goes into a stored instrument, and each level adds its own starting offset to the
 * references inside. A reference of 0 means absent and has to stay 0 through those shifts. Tracks
 * are built separately as TrackBytes and joined by compact_sequence.
 */
#include "support/audio_data.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "game/audio/names.h"
#include "game/kit.h"

namespace test {

namespace {

// A big-endian image built front to back, with words patched later.
class Image {
public:
    // Holds the caller's vector by reference, so the vector must outlive the Image, and bytes
    // already in it can be patched.
    explicit Image(std::vector<uint8_t>& out) : out_(out) {}
    uint32_t size() const { return static_cast<uint32_t>(out_.size()); }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v >> 8));
        u8(static_cast<uint8_t>(v));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v >> 16));
        u16(static_cast<uint16_t>(v));
    }
    void zeros(uint32_t n) { out_.insert(out_.end(), n, 0); }
    // The outer remainder makes an aligned size add nothing: at size 38, align(8) adds 2 bytes; at
    // 40 it adds 0 rather than 8.
    void align(uint32_t to) { zeros((to - size() % to) % to); }
    void put_u32(uint32_t at, uint32_t v) {
        // Overwrites bytes already written; at() throws if the word reaches past the end, so space
        // has to be reserved first.
        for (int i = 0; i < 4; i++) out_.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    // The source must be a different vector from the one being built, since insert may not read
    // from its own container.
    void append(const std::vector<uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<uint8_t>& out_;
};

// Writes a 16-byte header, with the sound count at byte 14, followed by the sound words exactly as
// given.
void instrument(Image& out, const InstrumentSpec& spec) {
    out.zeros(3);
    out.u8(0);  // relocated flag
    for (uint8_t b : spec.tremolo) out.u8(b);
    for (uint8_t b : spec.vibrato) out.u8(b);
    out.zeros(2);
    out.u16(static_cast<uint16_t>(spec.sounds.size()));
    for (uint32_t word : spec.sounds) out.u32(word);
}

} // namespace

namespace planted {
float cent_ratio_up() { return static_cast<float>(std::exp2(1.0 / 1200)); }
float cent_ratio_down() { return static_cast<float>(std::exp2(-1.0 / 1200)); }
float semitone_ratio_up() { return static_cast<float>(std::exp2(1.0 / 12)); }
float semitone_ratio_down() { return static_cast<float>(std::exp2(-1.0 / 12)); }
float lowpass_cutoff_scale() { return static_cast<float>(std::numbers::pi); }
float osc_phase_scale() { return static_cast<float>(2 * std::numbers::pi); }
// Entries p and 127 - p are the cosine and sine of one angle, so the squares of a voice's two
// gains keep a nearly constant sum. Entry 0 is 32767 and entry 127 is 0.
int16_t pan_gain(uint32_t p) { return static_cast<int16_t>(std::lround(32767 * std::cos(p * std::numbers::pi / 254))); }
} // namespace planted

// The addresses and the values share names, so the planted:: prefix is what tells a value from the
// address it goes to.
void plant_audio_data(uint8_t* rdram) {
    using namespace game::audio_at;
    game::write_f32(rdram, usec_per_second, planted::usec_per_second);
    game::write_f32(rdram, cent_ratio_up, planted::cent_ratio_up());
    game::write_f32(rdram, cent_ratio_down, planted::cent_ratio_down());
    game::write_f32(rdram, semitone_ratio_up, planted::semitone_ratio_up());
    game::write_f32(rdram, semitone_ratio_down, planted::semitone_ratio_down());
    game::write_f32(rdram, lowpass_cutoff_scale, planted::lowpass_cutoff_scale());
    game::write_f32(rdram, lowpass_damping_scale, planted::lowpass_damping_scale);
    game::write_f32(rdram, osc_depth_step, planted::osc_depth_step);
    game::write_f32(rdram, osc_tremolo_phase_scale, planted::osc_phase_scale());
    game::write_f32(rdram, osc_vibrato_phase_scale, planted::osc_phase_scale());
    for (uint32_t p = 0; p < 128; p++) {
        game::write_u16(rdram, pan_gain_table + 2 * p, static_cast<uint16_t>(planted::pan_gain(p)));
    }
    game::write_f32(rdram, lowpass_gain0_base, planted::lowpass_gain_base);
    game::write_f32(rdram, lowpass_gain1_base, planted::lowpass_gain_base);
    game::write_f32(rdram, chorus_depth_scale, planted::chorus_depth_scale);
    game::write_f32(rdram, chorus_tap_scale, planted::chorus_depth_scale);
    game::write_f32(rdram, chorus_depth_param_scale, planted::chorus_depth_scale);
    game::write_f32(rdram, bus_filter_resonance_scale, planted::bus_filter_resonance_scale);
    game::write_f32(rdram, mono_gain_scale, planted::mono_gain_scale);
    game::write_f32(rdram, ramp_fraction_scale, planted::ramp_fraction_scale);
    game::write_f32(rdram, bus_class_gain_scale, planted::class_gain_scale);
    game::write_f32(rdram, voice_class_gain_scale, planted::class_gain_scale);
    game::write_f32(rdram, voice_class_gain_floor, planted::voice_class_gain_floor);
    game::write_f32(rdram, voice_class_gain_minimum, planted::voice_class_gain_minimum);
    // This threshold is a double, so its 64-bit pattern is written, unlike the float beside it.
    game::write_u64(rdram, pitch_ratio_threshold, std::bit_cast<uint64_t>(planted::pitch_ratio_threshold));
    game::write_f32(rdram, pitch_ratio_largest, planted::pitch_ratio_largest);
    for (uint32_t i = 0; i < std::size(planted::default_fx_params); i++) {
        game::write_u32(rdram, fx_default_params + 4 * i, planted::default_fx_params[i]);
    }
}

// Packs the ROM address divided by 8 above a size byte whose lowest bit is 1. Address 0x1000 with
// 64 bytes of kind 0 gives 0x200 << 8 | 63 = 0x2003F. The address has to be below 0x08000000 for
// its quotient to fit in the upper 24 bits.
uint32_t load_token(uint32_t rom_address, uint32_t size, uint8_t kind) {
    if (rom_address % 8 != 0) throw std::invalid_argument("a token's ROM address is a multiple of 8");
    // Kind 0 stores size - 1, which is odd just for even sizes. Kind 1 stores the count of
    // 128-byte units above the low bit: 256 gives 4 | 1 = 5.
    const uint32_t low = kind == 0 ? size - 1 : (size >> 6) | 1;
    // Size 0 of kind 0 wraps to 0xFFFFFFFF and is refused by the 0xFF limit.
    if ((low & 1) == 0 || low > 0xFF || (kind == 1 && size % 128 != 0)) {
        throw std::invalid_argument("no token holds that size");
    }
    return (rom_address >> 3) << 8 | low;
}

std::vector<uint8_t> wave_table_block(const WaveTableSpec& spec) {
    constexpr uint32_t table_size = 24, loop_size = 44;
    std::vector<uint8_t> bytes;
    Image out(bytes);
    const uint32_t loop = spec.loop ? table_size : 0;
    // The codebook follows the loop record if there is one, so it starts at 68 with a loop and at
    // 24 without. These offsets are computed before anything is written, so the sizes above must
    // match the fields below.
    const uint32_t codebook = spec.type == 0 ? table_size + (spec.loop ? loop_size : 0) : 0;
    out.u32(spec.base);
    out.u32(spec.length);
    out.u8(spec.type);
    out.zeros(3);
    out.u32(loop);
    out.u32(codebook);
    out.u32(0);
    if (spec.loop) {
        out.u32(spec.loop->start);
        out.u32(spec.loop->end);
        out.u32(static_cast<uint32_t>(spec.loop->count));
        for (int16_t v : spec.loop->state) out.u16(static_cast<uint16_t>(v));
    }
    if (spec.type == 0) {
        out.u32(spec.order);
        out.u32(spec.predictors);
        // The shape decides how many entries are written: order 2 with 1 predictor makes 16, so a
        // list of 5 gets 11 zeros after it and entries beyond the 16th are dropped.
        const size_t entries = size_t{spec.order} * spec.predictors * 8;
        for (size_t i = 0; i < entries; i++) {
            out.u16(static_cast<uint16_t>(i < spec.codebook.size() ? spec.codebook[i] : 0));
        }
    }
    return bytes;
}

std::vector<uint8_t> sound_block(const SoundSpec& spec) {
    std::vector<uint8_t> bytes;
    Image out(bytes);
    // These offsets are written before the parts exist; the size check further down confirms that
    // the wave table's matches.
    out.u32(sound_layout.envelope);
    out.u32(sound_layout.key_map);
    out.u32(sound_layout.wave_table);
    out.u8(spec.pan);
    out.u8(spec.volume);
    out.u8(0);  // relocated flag
    out.u8(0);
    out.u32(spec.envelope.attack);
    out.u32(spec.envelope.decay);
    out.u32(spec.envelope.release);
    out.u8(spec.envelope.attack_volume);
    out.u8(spec.envelope.decay_volume);
    out.zeros(2);
    const KeyMapSpec& k = spec.key_map;
    for (uint8_t b : {k.velocity_min, k.velocity_max, k.key_min, k.key_max, k.key_base}) out.u8(b);
    out.u8(static_cast<uint8_t>(k.detune));
    // The key map's 6 bytes end at 38, and padding brings the size to 40, the 0x28 of
    // sound_layout.
    out.align(8);
    if (out.size() != sound_layout.wave_table) throw std::logic_error("sound layout");
    // The wave table's own references count from the sound's start.
    std::vector<uint8_t> wave = wave_table_block(spec.wave);
    Image table(wave);
    // Bytes 12 and 16 of the table hold its loop and codebook offsets. Adding 40 turns a loop at
    // 24 into 64 and a codebook at 68 into 108; a 0 is left alone, or an absent part would seem to
    // exist.
    for (uint32_t field : {12u, 16u}) {
        const uint32_t v = uint32_t{wave[field]} << 24 | uint32_t{wave[field + 1]} << 16 |
                           uint32_t{wave[field + 2]} << 8 | wave[field + 3];
        if (v != 0) table.put_u32(field, v + sound_layout.wave_table);
    }
    out.append(wave);
    return bytes;
}

std::vector<uint8_t> stored_instrument(const StoredInstrumentSpec& spec) {
    std::vector<uint8_t> bytes;
    Image out(bytes);
    // The fourth byte is the relocated flag, as in instrument(); spelling it uint8_t{0} keeps the
    // list to one element type.
    for (uint8_t b : {spec.volume, spec.pan, spec.priority, uint8_t{0}}) out.u8(b);
    out.zeros(8);  // tremolo and vibrato
    out.u16(static_cast<uint16_t>(spec.bend_range));
    out.u16(static_cast<uint16_t>(spec.sounds.size()));
    // Reserves one word per sound, starting at byte 16; the loop fills each in when its sound is
    // placed.
    out.zeros(4 * static_cast<uint32_t>(spec.sounds.size()));
    for (size_t i = 0; i < spec.sounds.size(); i++) {
        out.align(8);
        const uint32_t at = out.size();
        out.put_u32(16 + 4 * static_cast<uint32_t>(i), at);
        out.append(sound_block(spec.sounds[i]));
        // The sound's own references count from the instrument's start.
        const uint32_t table = at + sound_layout.wave_table;
        // Three references sit in the sound record and two in its wave table. With one sound, the
        // header ends at 20 and the sound starts at 24, so its envelope offset 16 becomes 40 and a
        // loop offset 64 becomes 88.
        for (uint32_t field : {at, at + 4, at + 8, table + 12, table + 16}) {
            const uint32_t v = uint32_t{bytes[field]} << 24 | uint32_t{bytes[field + 1]} << 16 |
                               uint32_t{bytes[field + 2]} << 8 | bytes[field + 3];
            if (v != 0) out.put_u32(field, v + at);
        }
    }
    // Whole 128-byte units let a kind-1 token describe the result.
    out.align(128);
    return bytes;
}

BankFileImage bank_file(const std::vector<BankSpec>& banks, int16_t revision) {
    BankFileImage image;
    Image out(image.bytes);
    out.u16(static_cast<uint16_t>(revision));
    out.u16(static_cast<uint16_t>(banks.size()));
    // One word per bank, patched when the bank is placed; an absent bank's word stays 0.
    out.zeros(4 * static_cast<uint32_t>(banks.size()));
    for (size_t i = 0; i < banks.size(); i++) {
        const BankSpec& spec = banks[i];
        uint32_t percussion = 0, first = 0;
        if (!spec.present) {
            // Zeros keep the three offset lists indexed by bank number, even past an absent bank.
            image.banks.push_back(0);
            image.percussion.push_back(0);
            image.first_instrument.push_back(0);
            continue;
        }
        out.align(8);
        const uint32_t bank = out.size();
        // Bank, percussion and instrument references all count from the file's start, not from the
        // bank holding them.
        out.put_u32(4 + 4 * static_cast<uint32_t>(i), bank);
        // Instrument 0 is counted even when it is absent, since its word is still written.
        const uint32_t count = 1 + static_cast<uint32_t>(spec.other_instruments.size());
        out.u16(static_cast<uint16_t>(count));
        // Together with the count these fill 8 bytes, which puts the percussion word at bank + 8
        // and instrument 0 at bank + 12, where the patches below go.
        out.zeros(6);  // relocated flag and padding
        out.u32(0);    // percussion, patched below
        out.u32(0);    // instrument 0, patched below
        for (uint32_t word : spec.other_instruments) out.u32(word);
        if (spec.percussion) {
            out.align(8);
            percussion = out.size();
            out.put_u32(bank + 8, percussion);
            instrument(out, *spec.percussion);
        }
        if (spec.first) {
            out.align(8);
            first = out.size();
            out.put_u32(bank + 12, first);
            instrument(out, *spec.first);
        }
        image.banks.push_back(bank);
        image.percussion.push_back(percussion);
        image.first_instrument.push_back(first);
    }
    return image;
}

// A 4-byte header, then 8 bytes per sequence; the offsets are copied as given and not checked
// against any data.
std::vector<uint8_t> sequence_file(const std::vector<std::pair<uint32_t, uint32_t>>& entries, int16_t revision) {
    std::vector<uint8_t> bytes;
    Image out(bytes);
    out.u16(static_cast<uint16_t>(revision));
    out.u16(static_cast<uint16_t>(entries.size()));
    for (const auto& [offset, length] : entries) {
        out.u32(offset);
        out.u32(length);
    }
    return bytes;
}

// Splits the value into 7-bit groups, highest first, with the top bit set on all but the last. 480
// becomes 0x83 0x60, and 0 still yields one byte.
std::vector<uint8_t> varlen(uint32_t value) {
    std::vector<uint8_t> groups{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return groups;
}

TrackBytes& TrackBytes::delta(uint32_t ticks) {
    const std::vector<uint8_t> v = varlen(ticks);
    data_.insert(data_.end(), v.begin(), v.end());
    return *this;
}

TrackBytes& TrackBytes::bytes(std::initializer_list<uint8_t> raw) {
    data_.insert(data_.end(), raw);
    return *this;
}

// The ticks before the event are not part of it, so delta() comes first in the chain; the duration
// follows the velocity.
TrackBytes& TrackBytes::note(uint8_t status, uint8_t key, uint8_t velocity, uint32_t duration) {
    bytes({status, key, velocity});
    return delta(duration);
}

TrackBytes& TrackBytes::tempo(uint32_t usec_per_quarter) {
    // Three bytes, highest first, with no length byte as a standard MIDI file would have. 500000
    // is stored as 07 A1 20, and the value must fit in 24 bits.
    return bytes({0xFF, 0x51, static_cast<uint8_t>(usec_per_quarter >> 16), static_cast<uint8_t>(usec_per_quarter >> 8),
                  static_cast<uint8_t>(usec_per_quarter)});
}

TrackBytes& TrackBytes::loop_start(uint8_t number, uint8_t low) { return bytes({0xFF, 0x2E, number, low}); }

TrackBytes& TrackBytes::loop_end(uint8_t count, uint8_t remaining, uint32_t to) {
    // The distance counts back from the byte after the event.
    const uint32_t back = size() + 8 - to;
    return bytes({0xFF, 0x2D, count, remaining, static_cast<uint8_t>(back >> 24), static_cast<uint8_t>(back >> 16),
                  static_cast<uint8_t>(back >> 8), static_cast<uint8_t>(back)});
}

TrackBytes& TrackBytes::end() { return bytes({0xFF, 0x2F}); }

uint32_t track_offset(const std::map<uint32_t, TrackBytes>& tracks, uint32_t track) {
    // The header is 16 track offsets and the division, 68 bytes. The map runs in ascending track
    // number, the order compact_sequence appends in, so if track 0 has 10 bytes and track 3 is
    // next, track 3 starts at 78.
    uint32_t at = 17 * 4;
    for (const auto& [number, bytes] : tracks) {
        if (number == track) return at;
        at += bytes.size();
    }
    throw std::invalid_argument("no such track");
}

std::vector<uint8_t> compact_sequence(uint32_t division, const std::map<uint32_t, TrackBytes>& tracks) {
    std::vector<uint8_t> bytes;
    Image out(bytes);
    for (uint32_t t = 0; t < 16; t++) out.u32(tracks.contains(t) ? track_offset(tracks, t) : 0);
    out.u32(division);
    for (const auto& [number, track] : tracks) {
        // A higher number has no word in the header, so its bytes could not be reached from there.
        if (number >= 16) throw std::invalid_argument("tracks are 0 to 15");
        out.append(track.data());
    }
    return bytes;
}

} // namespace test
