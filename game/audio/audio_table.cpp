// The audio routines built so far; each row takes its console address from
// its line in game/audio/names.inc.
#include "game/audio/audio_heap.h"
#include "game/audio/event_queue.h"
#include "game/audio/filter_design.h"
#include "game/audio/names.h"
#include "game/audio/sequence_reader.h"
#include "game/tables.h"

namespace game {

namespace {
const GameFunction functions[] = {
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
};
} // namespace

const FunctionTable audio_functions = functions;

} // namespace game
