// Room set-up, positioned-sound reset, pause and the group volume's
// approach toward the room's level.
#include "game/audio/sound_rooms.h"

#include "game/audio/names.h"
#include "game/audio/output_modes.h"
#include "game/audio/seq_access.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_player.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"

namespace game {

using namespace audio;

namespace {

constexpr uint32_t channels_and_after = 384;
// Both levels fit in 16 bits, so the 0xFFFF mask in sound_group_volume_step leaves them whole.
constexpr int32_t room_level = 23000, quiet_room_level = 14000;
constexpr uint32_t fade_in_room = 4, quiet_room = 0x31;

struct RoomEffects {
    uint32_t room;
    uint8_t bus, boost;
};
// Rooms whose sounds skip the default effect bus, some with a send boost.
constexpr RoomEffects room_effects[] = {
    {0x35, 0, 0}, {0x36, 0, 0}, {0x27, 0, 40}, {0x3A, 0, 60}, {0x3C, 0, 60}, {0x40, 0, 60},
};

// Groups 0 and 1 move together. Group 2 is set apart in sound_level_setup, so the pause and the
// fade leave it alone.
void set_groups(uint8_t* rdram, recomp_context* ctx, uint32_t level) {
    fn::sound_set_group_volume(rdram, ctx, 0, level);
    fn::sound_set_group_volume(rdram, ctx, 1, level);
}

// Both bytes are cleared together so that the next volume step sees no change of pause state.
void clear_pause(uint8_t* rdram) {
    write_u8(rdram, audio_at::sound_paused, 0);
    write_u8(rdram, audio_at::sound_paused_last, 0);
}

} // namespace

namespace audio {
// Returns early when the level has arrived and the pause state is unchanged. While paused the
// stored level stays put, so a fade picks up where it stopped once the pause ends.
void sound_group_volume_step(uint8_t* rdram, recomp_context* ctx) {
    const int32_t current = read_s32(rdram, audio_at::sound_group_volume);
    const int32_t target = read_s32(rdram, audio_at::sound_group_volume_target);
    const uint8_t paused = read_u8(rdram, audio_at::sound_paused);
    if (current == target && paused == read_u8(rdram, audio_at::sound_paused_last)) return;
    if (paused == 1) {
        set_groups(rdram, ctx, 0);
    } else {
        set_groups(rdram, ctx, static_cast<uint32_t>(current) & 0xFFFF);
        const float rate = read_f32(rdram, audio_at::sound_group_volume_rate);
        // Moves by a share of the remaining gap. With a rate of 0.1, a gap of 1000 moves 100,
        // while a gap of 9 truncates to 0 and the level snaps to the target; without the snap it
        // would stick short of it.
        const int32_t step = truncate(static_cast<float>(low32(int64_t{target} - current)) * rate);
        write_u32(rdram, audio_at::sound_group_volume, static_cast<uint32_t>(step == 0 ? target : low32(int64_t{current} + step)));
    }
    write_u8(rdram, audio_at::sound_paused_last, paused);
}
} // namespace audio

RECOMP_FUNC void sound_positional_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, audio_at::sound_positional_count, 0);
    write_u8(rdram, audio_at::sound_default_bus, 1);
    write_u8(rdram, audio_at::sound_fx_offset, 0);
    fn::bzero(rdram, ctx, into(audio_at::sound_channels), S32(channels_and_after));
    // Must follow the bzero, which would wipe the handles. Channel 0 starts at 16, channel 3 at
    // 19.
    for (uint32_t c = 0; c < channel_count; c++) {
        write_u16(rdram, channel_at(c) + sound_channel::next_handle, static_cast<uint16_t>(16 + c));
    }
    write_u32(rdram, audio_at::sound_pending_stop_count, 0);
    call(rdram, ctx, sound_player_stop_looping);
    clear_pause(rdram);
}

RECOMP_FUNC void sound_level_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    fn::sound_positional_reset(rdram, ctx);
    const bool fade_in = room == fade_in_room;
    write_u32(rdram, audio_at::sound_group_volume, fade_in ? 0 : room_level);
    write_f32(rdram, audio_at::sound_group_volume_rate,
              read_f32(rdram, fade_in ? audio_at::sound_group_fade_in_rate : audio_at::sound_group_fade_rate));
    // A room outside the table keeps bus 1 and offset 0 from the reset, which therefore has to run
    // first. Room 0x27 ends with bus 0 and offset 40.
    for (const RoomEffects& r : room_effects) {
        if (r.room != room) continue;
        write_u8(rdram, audio_at::sound_default_bus, r.bus);
        write_u8(rdram, audio_at::sound_fx_offset, r.boost);
    }
    // The table is a level block: the transition before this set-up freed
    // the last one, so every room takes a fresh one.
    const vaddr history = heap::alloc(rdram, ctx, {last_sound_id, heap::Owner::level});
    write_u32(rdram, audio_at::sound_history, history);
    fn::bzero(rdram, ctx, into(history), last_sound_id);
    // The quiet room starts at 23000 and glides down to 14000 through the volume step.
    write_u32(rdram, audio_at::sound_group_volume_target, room == quiet_room ? quiet_room_level : room_level);
    fn::sound_empty_hook(rdram, ctx, room);
    clear_pause(rdram);
    // Sent here because, with level and target both at 23000, the volume step returns at once and
    // would not send it.
    set_groups(rdram, ctx, fade_in ? 0 : room_level);
    fn::sound_set_group_volume(rdram, ctx, 2, room_level);
}

// Just records the flag; the groups fall silent at the next volume step. Nonzero becomes 1 because
// that step tests for exactly 1.
RECOMP_FUNC void sound_set_paused(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, audio_at::sound_paused, U32(ctx->r4) != 0 ? 1 : 0);
}

} // namespace game
