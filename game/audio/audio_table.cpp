// The audio routines built so far; each row takes its console address from
// its line in game/audio/names.inc.
#include "game/audio/audio_heap.h"
#include "game/audio/data_cache.h"
#include "game/audio/effects.h"
#include "game/audio/event_queue.h"
#include "game/audio/filter_design.h"
#include "game/audio/names.h"
#include "game/audio/output_modes.h"
#include "game/audio/sequence_reader.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voice_pipeline.h"
#include "game/audio/voices.h"
#include "game/tables.h"

namespace game {

namespace {
// A new routine needs both a row here and its line in names.inc, and a header above has to declare
// it. The array's length comes from its rows, so no count has to be kept in step. Some rows are
// also reached by address: audio_start stores the console addresses of audio_data_cache_new,
// audio_data_release, audio_data_retain and audio_data_release_free in the synthesizer config, so
// these rows and those hooks must go on naming the same routines.
const GameFunction functions[] = {
    AUDIO_FUNC(audio_data_cache_new),
    AUDIO_FUNC(audio_data_get),
    AUDIO_FUNC(audio_data_release),
    AUDIO_FUNC(audio_data_retain),
    AUDIO_FUNC(audio_data_release_free),
    AUDIO_FUNC(audio_data_service),
    AUDIO_FUNC(audio_data_flush_unused),
    AUDIO_FUNC(audio_heap_init),
    AUDIO_FUNC(audio_heap_alloc),
    AUDIO_FUNC(seq_file_relocate),
    AUDIO_FUNC(bank_file_relocate),
    AUDIO_FUNC(bank_relocate),
    AUDIO_FUNC(percussion_relocate),
    AUDIO_FUNC(sound_relocate),
    AUDIO_FUNC(wavetable_relocate),
    AUDIO_FUNC(osc_start),
    AUDIO_FUNC(cseq_init),
    AUDIO_FUNC(seq_event_next),
    AUDIO_FUNC(seq_track_event),
    AUDIO_FUNC(cseq_set_location),
    AUDIO_FUNC(cseq_find_markers),
    AUDIO_FUNC(cseq_read_byte),
    AUDIO_FUNC(seq_read_varlen),
    AUDIO_FUNC(seq_player_stop),
    AUDIO_FUNC(seq_player_set_volume),
    AUDIO_FUNC(seq_player_pause),
    AUDIO_FUNC(event_cancel_for),
    AUDIO_FUNC(event_queue_init),
    AUDIO_FUNC(event_next),
    AUDIO_FUNC(event_post),
    AUDIO_FUNC(event_queue_flush_type),
    AUDIO_FUNC(lowpass2_design),
    AUDIO_FUNC(lowpass_init_onepole),
    AUDIO_FUNC(semitones_to_ratio),
    AUDIO_FUNC(cseq_next_delta),
    AUDIO_FUNC(seq_player_midi_send),
    AUDIO_FUNC(sound_set_group_volume),
    AUDIO_FUNC(audio_output_mode_set),
    AUDIO_FUNC(fx_bus_set_mode),
    AUDIO_FUNC(audio_init),
    AUDIO_FUNC(audio_close),
    AUDIO_FUNC(synth_init),
    AUDIO_FUNC(synth_frame_build),
    AUDIO_FUNC(param_alloc),
    AUDIO_FUNC(synth_free_update),
    AUDIO_FUNC(synth_collect_retired),
    AUDIO_FUNC(pvoice_retire),
    AUDIO_FUNC(usec_to_samples),
    AUDIO_FUNC(synth_time_to_samples),
    AUDIO_FUNC(synth_next_client),
    AUDIO_FUNC(cents_to_ratio),
    AUDIO_FUNC(synth_add_client),
    AUDIO_FUNC(synth_add_player),
    AUDIO_FUNC(voice_stop),
    AUDIO_FUNC(voice_free),
    AUDIO_FUNC(voice_set_volume),
    AUDIO_FUNC(voice_set_pitch),
    AUDIO_FUNC(voice_set_filter_cutoff),
    AUDIO_FUNC(voice_set_filter_resonance),
    AUDIO_FUNC(filter_compute_coefs),
    AUDIO_FUNC(effect_unit_create),
    AUDIO_FUNC(pvoice_init),
    AUDIO_FUNC(voice_set_fx_mix),
    AUDIO_FUNC(fx_bus_get_effect),
    AUDIO_FUNC(fx_bus_get_filter),
    AUDIO_FUNC(synth_set_fx_param),
    AUDIO_FUNC(lowpass_set_param),
    AUDIO_FUNC(synth_alloc_voice),
    AUDIO_FUNC(synth_alloc_pvoice),
    AUDIO_FUNC(voice_start),
    AUDIO_FUNC(voice_set_pan),
    AUDIO_FUNC(voice_set_gain_group),
    AUDIO_FUNC(synth_delete),
    AUDIO_FUNC(fx_create),
    AUDIO_FUNC(fx_bus_pull),
    AUDIO_FUNC(func_1001ED6C),
    AUDIO_FUNC(reverb_load_output),
    AUDIO_FUNC(delay_line_load),
    AUDIO_FUNC(reverb_save_buffer),
    AUDIO_FUNC(section_filter_emit),
    AUDIO_FUNC(chorus_lfo_step),
    AUDIO_FUNC(synth_pull_chunk),
    AUDIO_FUNC(voice_set_priority),
    AUDIO_FUNC(func_10020000),
    AUDIO_FUNC(pvoice_set_param),
    AUDIO_FUNC(envmixer_pull),
    AUDIO_FUNC(env_ramp_rate),
    AUDIO_FUNC(ramp_value_at),
    AUDIO_FUNC(bus_pull_voices),
    AUDIO_FUNC(adpcm_pull),
    AUDIO_FUNC(adpcm_set_param),
    AUDIO_FUNC(adpcm_decode_chunk),
    AUDIO_FUNC(voice_pull_resampled),
    AUDIO_FUNC(resampler_set_param),
    AUDIO_FUNC(resample_pull),
};
} // namespace

// The array above has internal linkage, so other files reach its rows through this object. The
// array has static storage and lasts for the whole run, which keeps the table valid even if it
// holds no more than a reference to the rows. It is defined after the array because objects in one
// source file are initialized in the order they are written.
const FunctionTable audio_functions = functions;

} // namespace game
