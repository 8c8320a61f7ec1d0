/*
 * Creates the music players' message queues at startup and, on room entry, moves the music from
 * what is playing to what the level info asks for. The entry routine reads two wanted tracks,
 * adjusts them by mode, keeps those already playing, stops the surplus and crossfades into the
 * rest. In both the wanted and the playing list, -1 marks an entry as empty or dealt with, so the
 * steps depend on their order.
 */
#include "game/framework/room_music.h"

#include "game/frame.h"
#include "game/framework/level_info.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/kit.h"
#include "game/audio/music_slots.h"
#include "game/audio/music_tracks.h"
#include "game/sections/console_library.h"
#include "game/audio/output_modes.h"

namespace game {

using namespace room_music_data;

namespace {

// A positive id is a track to play, 0 asks for one playing track to be stopped, and -1 asks for
// nothing. The bits of mask pick the parts of the track whose volume is set to 0.
struct Track {
    int32_t id;
    uint32_t volume, mask;
};

} // namespace

RECOMP_FUNC void sound_startup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t i = 0; i < players; i++) {
        // A queue takes 24 bytes and its eight 4-byte messages take 32, which gives the two
        // strides.
        const vaddr queue = player_queues + 24 * i;
        fn::message_queue_create_recomp(rdram, ctx, into(queue), into(queue_slots + 32 * i), 8u);
        fn::music_player_set_marker_queue(rdram, ctx, i, ptr(queue));
    }
    fn::music_player_nop(rdram, ctx, 0u, 6u, 1u);
    fn::music_setup(rdram, ctx);
}

RECOMP_FUNC void func_150000B0(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 48);
    const vaddr list = frame.at(0x20);
    write_u8(rdram, music_paused, 0);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, music_words + 4 * i, 0);

    Track a{0, 0, 0}, b{0, 0, 0};
    // These values stand when no level info is loaded; together with the ids of 0 above they
    // request no new track.
    uint32_t mode = 1, option = 2;
    if (const vaddr header = read_u32(rdram, state_data::level_info_header); header != 0) {
        const vaddr m = header + level_info_field::music;
        a = {read_s16(rdram, m), read_u16(rdram, m + 2), read_u16(rdram, m + 4)};
        b = {read_s16(rdram, m + 6), read_u16(rdram, m + 8), read_u16(rdram, m + 0x0A)};
        mode = read_u8(rdram, m + 0x0C);
        option = read_u8(rdram, m + 0x0D);
    }
    const vaddr progress = read_u32(rdram, room_state::task_progress_bits);
    // Only the first track has an alternative. Its mask changes with the id, while the volume
    // stays as the level gives it.
    if (a.id == 1 && (read_u8(rdram, progress + 4) & 0x80) != 0) {
        a.id = alternative_track;
        a.mask = alternative_mask;
    }
    const bool game_start = read_u8(rdram, room_state::room_entry_frame) == 2;
    const bool keeps_music = read_s32(rdram, room_state::previous_room) == keep_music_room;
    bool restart = false;
    switch (mode) {
    case 0: case 4: fn::music_release_stopped(rdram, ctx); break;
    // Mode 1 plays the room's tracks at game start or after keep_music_room. Otherwise both ids
    // become -1, and the surplus step below fades out whatever is playing.
    case 1:
        if (game_start) fn::music_release_stopped(rdram, ctx);
        else if (!keeps_music) a.id = b.id = -1;
        break;
    case 2: restart = true; fn::music_release_stopped(rdram, ctx); break;
    // Mode 3 chooses as mode 1 does, but restart skips the keep step, so a wanted track that is
    // already playing goes through a crossfade.
    case 3:
        restart = true;
        if (game_start) fn::music_release_stopped(rdram, ctx);
        else if (!keeps_music) {
            restart = false;
            a.id = b.id = -1;
        }
        break;
    default: break;
    }

    uint32_t n = U32(fn::music_playing_tracks(rdram, ctx, into(list)));
    int32_t playing[3];
    for (uint32_t i = 0; i < 3; i++) playing[i] = i < n ? read_s32(rdram, list + 4 * i) : -1;
    const auto listed = [&](int32_t id) { return id == playing[0] || id == playing[1] || id == playing[2]; };
    // Mode 4 turns the pair into one choice. With a 5 and b 7: if only 7 is playing, a becomes 7;
    // if both are playing, a becomes 0 and both are stopped; if 7 is not playing, a stays 5.
    if (mode == 4 && b.id >= 0) {
        if (listed(b.id)) {
            a = {a.id >= 0 && listed(a.id) ? 0 : b.id, b.volume, b.mask};
        }
        b.id = 0;
    }
    fn::music_pause_all(rdram, ctx, 0u);

    // Leaves a playing track running and applies the room's mix: mask 0x0003 sets those parts to 0
    // and the other parts, 0xFFFC, to 100. Setting word and id to -1 hides both from the later
    // steps, and n then counts the playing tracks that were not kept.
    const auto keep = [&](Track& t, int32_t& word) {
        const uint32_t id = static_cast<uint32_t>(t.id);
        fn::music_set_volume(rdram, ctx, id, 0u, t.mask, 0u);
        fn::music_set_volume(rdram, ctx, id, 100u, t.mask ^ 0xFFFF, 0u);
        fn::music_set_track_volume(rdram, ctx, id, t.volume);
        fn::music_set_track_param(rdram, ctx, id, 0x7FFFu, 0u);
        word = -1;
        t.id = -1;
        n--;
    };
    if (!restart) {
        for (int32_t& word : playing) {
            // Without this test an empty entry would match an id of -1 and n would be lowered for
            // a track that does not exist.
            if (word == -1) continue;
            if (word == a.id) keep(a, word);
            else if (word == b.id) keep(b, word);
        }
    }
    // Id 0 counts as wanted because start uses up a playing track for it too. With 3, 4 and 6
    // playing and only track 8 wanted, 6 and 4 are stopped here and 3 is left to crossfade into 8.
    const uint32_t wanted = (a.id >= 0 ? 1u : 0u) + (b.id >= 0 ? 1u : 0u);
    if (n != 0 && wanted < n) {
        uint32_t excess = n - wanted;
        for (int32_t i = 2; i >= 0 && excess != 0; i--) {
            if (playing[i] == -1) continue;
            fn::music_stop(rdram, ctx, static_cast<uint32_t>(playing[i]), static_cast<uint32_t>(fade_out));
            playing[i] = -1;
            excess--;
        }
    }
    // Takes the last track still playing as the one to fade from and marks it as used, so the
    // second call cannot pick the same one.
    const auto start = [&](const Track& t) {
        if (t.id < 0) return;
        int32_t k = 2;
        while (k >= 0 && playing[k] == -1) k--;
        const uint32_t id = static_cast<uint32_t>(t.id);
        if (k < 0) {
            if (t.id > 0) fn::music_crossfade(rdram, ctx, id, 0u, 0u);
        } else {
            if (t.id > 0) fn::music_crossfade(rdram, ctx, id, static_cast<uint32_t>(playing[k]), static_cast<uint32_t>(cross_fade));
            else fn::music_stop(rdram, ctx, static_cast<uint32_t>(playing[k]), static_cast<uint32_t>(fade_out));
            playing[k] = -1;
        }
        if (t.id > 0) {
            fn::music_set_volume(rdram, ctx, id, 0u, t.mask, 0u);
            fn::music_set_track_volume(rdram, ctx, id, t.volume);
        }
    };
    start(a);
    start(b);
    fn::fx_bus_set_mode(rdram, ctx, 1u, option);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sound_startup, 0x15000000, 0),
    GAME_FUNC(func_150000B0, 0x150000B0, 0),
};
} // namespace

extern const FunctionTable room_music_functions = functions;

} // namespace game
