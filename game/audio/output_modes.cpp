/*
 * Sets the level of a sound group and the output mode. A new group level goes into a table, and
 * then an event is posted for each active sound of that group. The output mode is kept as three
 * flags, from which the stereo and invert bytes of buses 0 and 1 are worked out anew, so the flags
 * must be written before the buses are set.
 */
#include "game/audio/output_modes.h"

#include "game/audio/event_queue.h"
#include "game/audio/synth_access.h"
#include "game/frame.h"
#include "game/kernel/interrupt_mask.h"

namespace game {

using namespace audio;

namespace {

constexpr uint16_t event_group_volume = 0x800;
constexpr uint32_t post_masked = 2;

enum : uint32_t { mode_mono = 1, mode_narrow_pan = 3, mode_surround = 4 };

} // namespace

RECOMP_FUNC void sound_set_group_volume(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t group = U32(ctx->r4) & 0xFF;
    const uint16_t level = static_cast<uint16_t>(ctx->r5);
    // The table has an entry per group the sound player was made with.
    if (group >= sound_player::group_count) return;
    // Held until the routine returns, so the table write and the walk of the active list run as
    // one piece.
    const MaskedSection masked(rdram, ctx);
    write_u16(rdram, read_u32(rdram, audio_at::sound_group_volumes) + 2 * group, level);

    const vaddr queue = read_u32(rdram, audio_at::sound_player) + sound_player::queue;
    const StackFrame frame(rdram, ctx, audio_event::size);
    const vaddr event = frame.at(0);
    for (vaddr state = read_u32(rdram, audio_at::sound_states_active_head); state != 0;
         state = load(rdram, state, sound_state::next)) {
        const vaddr sound = load(rdram, state, sound_state::sound);
        if (sound == 0) continue;
        if ((load(rdram, load(rdram, sound, bank_sound::key_map), key_map::key_min) & key_map::group_bits) != group) continue;
        // The event names the sound's state but carries no level, which is why the table is
        // written before any event is posted.
        store(rdram, event, audio_event::type, event_group_volume);
        store(rdram, event, audio_event::word4, state);
        store(rdram, event, audio_event::word8, 0);
        store(rdram, event, audio_event::word12, 0);
        fn::event_post(rdram, ctx, into(queue), ptr(event), 0, post_masked);
    }
}

// Mode 0 applies the bus's stored mode again under the present flags. Mode 5, for example, gives
// stereo and invert both on, or both off in mono.
RECOMP_FUNC void fx_bus_set_mode(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t bus = U32(ctx->r4);
    uint32_t mode = U32(ctx->r5) & 0xFF;
    if (mode == 0) mode = read_u8(rdram, audio_at::fx_bus_mode + bus);
    const bool surround = read_u8(rdram, audio_at::audio_surround_flag) != 0;
    const bool mono = read_u8(rdram, audio_at::audio_mono_flag) != 0;
    bool stereo = false, invert = false;
    switch (mode) {
    case 2: invert = surround; break;
    case 3: stereo = surround; break;
    case 4: stereo = !mono; break;
    case 5: stereo = invert = !mono; break;
    default: break;
    }
    write_u8(rdram, audio_at::fx_bus_stereo + bus, stereo);
    write_u8(rdram, audio_at::fx_bus_invert + bus, invert);
    // The mode asked for is stored, not its outcome, so a bus silenced to plain by mono gets its
    // effect back when the flags change.
    write_u8(rdram, audio_at::fx_bus_mode + bus, static_cast<uint8_t>(mode));
}

RECOMP_FUNC void audio_output_mode_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mode = U32(ctx->r4) & 0xFF;
    // At most one flag ends up set; a mode other than 1, 3 and 4 clears all three.
    write_u8(rdram, audio_at::audio_surround_flag, mode == mode_surround);
    write_u8(rdram, audio_at::audio_mono_flag, mode == mode_mono);
    write_u8(rdram, audio_at::audio_narrow_pan_flag, mode == mode_narrow_pan);
    fn::fx_bus_set_mode(rdram, ctx, 0, 0);
    fn::fx_bus_set_mode(rdram, ctx, 1, 0);
}

} // namespace game
