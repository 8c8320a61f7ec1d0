/*
 * Scales the game's music, effects and speech volumes by the percentages on the sound tab.
 * sound_notes_probe records which voices play music, and sound_note_volume and voice_probe use
 * that record to choose between the music and effects options, rewriting the volume register in
 * place. Streamed sound goes through stream_volume_scale instead, and sound_volume_changed makes
 * the game recompute it when an option moves. The hooks share one set of voices under a mutex.
 */
#include "host/settings/sound_options.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

#include "game/console_atomic.h"
#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/shared_keys.h"
#include "menus/config_registry.h"
#include "mirrors.h"

namespace fennik {

namespace {

constexpr uint32_t current_room = 0x800BE9F0;
// In this room the stream follows the music option instead of the speech option.
constexpr uint32_t opening_music_room = 0x21;
// The speech stream service recomputes its volume while this halfword is set.
constexpr uint32_t stream_volume_flag = 0x800E0DA4;
constexpr uint32_t notes_report_interval = 1000;

const FlagSwitch notes_probe_switch{"FENNIK_PROBE"};
const FlagSwitch voices_probe_switch{"FENNIK_PROBE_VOICES"};

// State shared by the hooks; hold the mutex for every access. The probe fields are used for the
// notes report only.
struct Voices {
    std::mutex mutex;
    std::unordered_set<uint32_t> music;
    std::map<uint32_t, uint32_t> probe_counts;
    uint32_t probe_calls = 0;
};

Voices& voices() {
    static Voices v;
    return v;
}

// The last 10 x music + speech factor; below 0 until the first VI.
std::atomic<uint64_t> last_volume_sum{std::bit_cast<uint64_t>(-1.0)};

using settings::text;

int16_t scale(double factor, int32_t volume) {
    // Truncates toward zero: 0.5 of 101 is 50, and 0.5 of -101 is -50. The product must fit 16
    // bits, which it does for factors from 0 to 1.
    return static_cast<int16_t>(static_cast<int32_t>(factor * volume));
}

} // namespace

void register_sound_options() {
    recomp::config::Config& sound = hostui::config::get_config(text(tabs::sound.id));
    const struct {
        const OptionKey& key;
        const char* description;
    } rows[] = {
        {options::music_volume,
         "The volume of the <recomp-color primary>music</recomp-color> (and some background ambience the game plays "
         "with it)."},
        {options::effects_volume,
         "The volume of <recomp-color primary>sound effects</recomp-color>, including Fennik's grunts and short voice "
         "bits."},
        {options::speech_volume,
         "The volume of the characters' <recomp-color primary>spoken lines</recomp-color> in cutscenes, separately "
         "from the music."},
    };
    for (const auto& row : rows) {
        // The default of 100 is a factor of 1, which leaves the game's own volumes unchanged.
        sound.add_percent_option(text(row.key.id), text(row.key.display_name), row.description, 100);
    }
}

double sound_option_factor(std::string_view option_id) {
    try {
        const recomp::config::ConfigValue value =
            hostui::config::get_config(text(tabs::sound.id)).get_option_value(text(option_id));
        if (const double* number = std::get_if<double>(&value)) return *number / 100.0;
    } catch (const std::exception&) {
    }
    // A missing tab or a value that is not a number also leaves the volume unchanged rather than
    // silencing it.
    return 1.0;
}

bool is_music_voice(uint32_t voice) {
    Voices& v = voices();
    std::lock_guard lock(v.mutex);
    // The set holds the r4 values seen by sound_notes_probe, and a voice lies 4 bytes above its
    // entry: after 0x80100000 is recorded, voice 0x80100004 counts as music. The mutex is not
    // recursive, so callers must not hold it.
    return v.music.contains(voice - 4);
}

int16_t scaled_voice_volume(uint32_t voice, int16_t volume) {
    const OptionKey& option = is_music_voice(voice) ? options::music_volume : options::effects_volume;
    return scale(sound_option_factor(option.id), volume);
}

void sound_notes_probe(uint8_t* rdram, recomp_context* ctx) {
    Voices& v = voices();
    std::lock_guard lock(v.mutex);
    if (notes_probe_switch.is_set()) {
        ++v.probe_counts[reg_word(ctx->r5)];
        // Prints on every 1000th call, then starts the counts again; the call counter itself runs
        // on. The map keeps the keys of the report in ascending order.
        if (++v.probe_calls % notes_report_interval == 0) {
            std::printf("[notes] room=%02X", game::read_u32(rdram, current_room));
            for (const auto& [key, count] : v.probe_counts) std::printf(" %08X:%u", key, count);
            std::printf("\n");
            v.probe_counts.clear();
        }
    }
    // Runs with the probe switch off too, since the volume hooks depend on it. Recording the same
    // value again changes nothing.
    v.music.insert(reg_word(ctx->r4));
}

void sound_note_volume(uint8_t*, recomp_context* ctx) {
    // The volume is the signed low half of r5. The result goes through int32_t so that its sign
    // fills the register: -2 is written as 0xFFFFFFFE.
    set_reg(ctx->r5, static_cast<uint32_t>(static_cast<int32_t>(
                         scaled_voice_volume(reg_word(ctx->r4), static_cast<int16_t>(reg_word(ctx->r5))))));
}

void voice_probe(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t voice = reg_word(ctx->r4);
    const auto volume = static_cast<int16_t>(reg_word(ctx->r7));
    if (voices_probe_switch.is_set()) {
        const uint32_t table = reg_word(ctx->r5);
        // Prints the volume as the game passed it, before the scaling below.
        std::printf("[voice] t=%.2f voice=%08X base=%08X len=%d type=%d vol=%d music=%d\n", vi_seconds(), voice,
                    game::read_u32(rdram, table), game::read_s32(rdram, table + 4), game::read_u8(rdram, table + 8),
                    volume, is_music_voice(voice) ? 1 : 0);
    }
    set_reg(ctx->r7, static_cast<uint32_t>(static_cast<int32_t>(scaled_voice_volume(voice, volume))));
}

int32_t stream_volume_scale(uint8_t* rdram, int32_t volume) {
    const bool music_room = game::read_u32(rdram, current_room) == opening_music_room;
    return scale(sound_option_factor(music_room ? options::music_volume.id : options::speech_volume.id), volume);
}

void sound_volume_changed(uint8_t* rdram) {
    // Effects are left out because the stream uses only the other two options. The weight of 10
    // tells music from speech: both at 1 give 11, music at 0.5 gives 6, speech at 0.5 gives 10.5.
    const double sum = 10.0 * sound_option_factor(options::music_volume.id) + sound_option_factor(options::speech_volume.id);
    const double last = std::bit_cast<double>(last_volume_sum.load(std::memory_order_relaxed));
    if (sum == last) return;
    // The first call has nothing to compare with, so it only records the sum. Later changes set
    // the flag.
    if (last >= 0) game::exchange_u16(rdram, stream_volume_flag, 1);
    last_volume_sum.store(std::bit_cast<uint64_t>(sum), std::memory_order_relaxed);
}

void install_sound_hooks() {
    // The volume hooks need this one: with no voices recorded, music would be scaled by the
    // effects option.
    game::hooks::sound_notes_probe.install(sound_notes_probe);
    game::hooks::sound_note_volume.install(sound_note_volume);
    game::hooks::voice_probe.install(voice_probe);
    game::hooks::stream_volume_scale.install(stream_volume_scale);
}

void reset_sound_options() {
    Voices& v = voices();
    std::lock_guard lock(v.mutex);
    v.music.clear();
    v.probe_counts.clear();
    v.probe_calls = 0;
    // Back to the negative marker, so that the next sound_volume_changed records the sum without
    // setting the flag.
    last_volume_sum.store(std::bit_cast<uint64_t>(-1.0));
}

} // namespace fennik
