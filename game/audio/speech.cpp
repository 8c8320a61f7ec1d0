// Speech clips, placed lines, room changes and the decoder's message ring.
#include "game/audio/speech.h"

#include "game/audio/character_sounds.h"
#include "game/audio/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/names.h"
#include "game/characters/character_record.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/hud/message_ring.h"

namespace game {

using namespace audio;
namespace cr = character_record;

namespace {

constexpr uint32_t centre = 64;
constexpr uint32_t filter_amount = 10, filter_frequency = 11000;
constexpr uint32_t fade_out_samples = 11010;
// Speech carries on across this one move, from room 27 into room 30.
constexpr int32_t kept_from_room = 27, kept_into_room = 30;

namespace stream_state {
constexpr uint32_t idle = 0, playing = 1, paused = 2, starting = 5;
}

uint32_t stream_state_now(uint8_t* rdram, recomp_context* ctx) {
    return fn::voice_stream_get_state(rdram, ctx);
}

} // namespace

// Looks the clip up in the speech group, then sets volume, pan and filter before the stream
// starts. The clip number is recorded even when the lookup fails and nothing plays.
RECOMP_FUNC void sound_play_speech(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t clip = U32(ctx->r4), volume = U32(ctx->r5), balance = U32(ctx->r6);
    const StackFrame frame(rdram, ctx, 0x20);
    const vaddr length_at = frame.at(0x18);
    // Zeroed first, so a lookup that leaves the length unwritten ends in the early return below.
    write_u32(rdram, length_at, 0);
    const vaddr address = U32(fn::asset_find(rdram, ctx, into(length_at), 2u, speech_group, clip));
    write_u16(rdram, audio_at::sound_speech_clip, static_cast<uint16_t>(clip));
    const uint32_t length = read_u32(rdram, length_at);
    if (address == 0 || length == 0) return;
    fn::voice_stream_set_volume(rdram, ctx, volume, 0u);
    fn::voice_stream_set_pan(rdram, ctx, balance, 1u);
    const bool filtered = clip != unfiltered_clip;
    // One clip plays with both filter values at 0; the others share the same filter.
    fn::voice_stream_set_filter(rdram, ctx, filtered ? filter_amount : 0u, filtered ? filter_frequency : 0u);
    fn::voice_stream_start(rdram, ctx, address, length);
}

// A character whose camera field is set is heard at the centre and at the given volume. Otherwise
// volume and pan come from the character's position relative to a listener. The result is 1 even
// if no clip was found.
RECOMP_FUNC void sound_play_speech_nearest(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t clip = U32(ctx->r4), volume = U32(ctx->r6);
    const vaddr character = U32(ctx->r5);
    // The fifth argument comes from the caller's stack. Note that sound_point_to_listener takes
    // far before near.
    const uint32_t near = U32(ctx->r7), far = arg_word(rdram, ctx, 4);
    if (load(rdram, character, cr::camera) != 0) {
        fn::sound_play_speech(rdram, ctx, clip, volume, centre);
    } else {
        const StackFrame frame(rdram, ctx, 0x10);
        const vaddr pan = frame.at(0), heard = frame.at(4), distance = frame.at(8);
        // Centre and silence are what gets played if the call below leaves these words unwritten.
        write_u32(rdram, pan, centre);
        write_u32(rdram, heard, 0);
        const auto [x, y, z] = character_point(rdram, character);
        fn::sound_point_to_listener(rdram, ctx, x, y, z, volume, far, near, into(pan), into(heard), into(distance));
        // The law's bit 7 marks a source behind the listener; as a balance it
        // would pin the stream's level at 127, so only the pan bits go.
        fn::sound_play_speech(rdram, ctx, clip, read_u32(rdram, heard), read_u32(rdram, pan) & 0x7F);
    }
    ctx->r2 = 1;
}

// A playing stream is faded to 0 over 11010 samples rather than cut. An idle one is left alone,
// and one in another state, such as paused or starting, is stopped outright.
RECOMP_FUNC void speech_room_change(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    const uint32_t state = stream_state_now(rdram, ctx);
    // Both rooms must match: entering room 30 from elsewhere still ends the speech.
    if (room == kept_into_room && read_s32(rdram, audio_ext::previous_room) == kept_from_room) return;
    if (state == stream_state::playing) {
        fn::voice_stream_set_volume(rdram, ctx, 0u, fade_out_samples);
    } else if (state != stream_state::idle) {
        fn::voice_stream_stop(rdram, ctx);
    }
}

// States other than 1, 2 and 5 count as not busy, although speech_room_change would stop a stream
// in state 3 or 4.
RECOMP_FUNC void voice_stream_busy(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t state = stream_state_now(rdram, ctx);
    ctx->r2 = state == stream_state::playing || state == stream_state::paused || state == stream_state::starting;
}

// The message comes in the second and third arguments; the first is not read. The push's own
// result goes back to the caller.
RECOMP_FUNC void speech_message_hook(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::msg_ring_push(rdram, ctx, into(audio_at::speech_message_ring), ptr(U32(ctx->r5)), U32(ctx->r6)));
}

// Takes from the same ring that speech_message_hook fills, and hands back the pop's result.
RECOMP_FUNC void speech_message_read(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::msg_ring_pop(rdram, ctx, into(audio_at::speech_message_ring), into(U32(ctx->r4)), U32(ctx->r5)));
}

} // namespace game
