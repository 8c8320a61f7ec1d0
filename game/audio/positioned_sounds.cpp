// Positioned sounds: the slot pass, creation, stops, look-ups and re-keys,
// the sound manager's own slot callbacks, the one-shot 3-D play and the
// sound frame update that runs the pass and packs the slots.
#include "game/audio/positioned_sounds.h"

#include "game/audio/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/names.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_rooms.h"
#include "game/audio/synthesizer.h"
#include "game/frame.h"
#include "game/characters/placements.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace audio;
namespace ps = positioned_sound;
namespace sf = slot_flag;

namespace {

// A pan is 7 bits wide with 0x40 in the middle. The rear flag is the bit above it and travels in
// the pan cell, the send byte and the stored last pan.
constexpr uint32_t centre_pan = 0x40, rear_flag = 0x80;
constexpr int32_t doppler_still = 367;
constexpr float doppler_low = 0.5f, doppler_high = 2.0f;
constexpr uint16_t chirp_first_id = 0x6C;

vaddr slot_at(vaddr slots, uint32_t i) { return slots + ps::size * i; }
uint32_t slot_count(uint8_t* rdram) { return read_u32(rdram, audio_at::sound_positional_count); }
vaddr slot_of(uint32_t i) { return slot_at(audio_at::sound_positional_slots, i); }
uint32_t frame_ticks(uint8_t* rdram) { return read_u32(rdram, audio_ext::frame_ticks); }

// The cells a pass hands a slot's callback: this frame's values, which the
// callback may change.
namespace cell {
// The cells lie in the order in which the callback gets their addresses. The id is a halfword, the
// others are words.
constexpr uint32_t distance = 0, volume = 4, pan = 8, pitch = 12, fx = 16, id = 20, size = 24;
}

// Without a bus bit the default bus is used; with both bits set, bus 1 wins.
uint8_t bus_of(uint8_t* rdram, uint32_t flags) {
    switch (flags & (sf::bus0 | sf::bus1)) {
    case 0: return read_u8(rdram, audio_at::sound_default_bus);
    case sf::bus0: return 0;
    default: return 1;
    }
}

// The slot is only marked dead and stays in the array, so the indexes of a running pass keep their
// meaning until pack_slots takes it out.
void end_slot(uint8_t* rdram, recomp_context* ctx, vaddr slot) {
    const uint16_t handle = load(rdram, slot, ps::handle);
    if (handle != 0) fn::sound_stop(rdram, ctx, handle);
    store(rdram, slot, ps::flags, load(rdram, slot, ps::flags) | sf::dead);
}

// A slot's owner is its callback together with both data words; all three must match.
bool owned_by(uint8_t* rdram, vaddr slot, uint32_t callback, uint32_t data1, uint32_t data2) {
    return load(rdram, slot, ps::callback) == callback && load(rdram, slot, ps::data1) == data1 &&
           load(rdram, slot, ps::data2) == data2;
}

// Ends every slot in use that matches; the count is read again after each
// stop, as a stop may run game code.
template <typename Match>
void end_slots_where(uint8_t* rdram, recomp_context* ctx, Match&& match) {
    for (uint32_t i = 0; i < slot_count(rdram); i++) {
        if (match(slot_of(i))) end_slot(rdram, ctx, slot_of(i));
    }
}

template <typename Match>
int32_t first_slot_where(uint8_t* rdram, Match&& match) {
    for (uint32_t i = 0; i < slot_count(rdram); i++) {
        const vaddr slot = slot_of(i);
        if (!(load(rdram, slot, ps::flags) & sf::dead) && match(slot)) return static_cast<int32_t>(i);
    }
    return -1;
}

// The pitch ratio with the approach speed: faster while the distance
// shrinks, smoothed toward its target.
float doppler_ratio(uint8_t* rdram, vaddr slot, int32_t distance, float ratio) {
    // The speed is the fall in distance times the frame ticks, divided by 3. Going from 400 to 370
    // with 2 ticks gives 60 / 3 = 20 and a divisor of 347; moving away makes it negative and the
    // divisor larger, which lowers the pitch.
    const int32_t v = low32((int64_t{load(rdram, slot, ps::last_distance)} - distance) * S32(frame_ticks(rdram))) / 3;
    float factor = doppler_high;
    // At 367 or more the divisor would be zero or negative, so the factor stays at its upper limit
    // of 2.
    if (v < doppler_still) {
        factor = read_f32(rdram, audio_at::doppler_constant) / static_cast<float>(doppler_still - v);
        factor = factor < doppler_low ? doppler_low : factor > doppler_high ? doppler_high : factor;
    }
    const float current = load(rdram, slot, ps::ratio);
    // Only a part of the gap is closed in each pass. Were the smoothing 0.25, a ratio of 1.0 with
    // target 1.4 would move to 1.1.
    return current + (factor * ratio - current) * read_f32(rdram, audio_at::doppler_smoothing);
}

// Sends what changed since the last pass of a playing slot.
void send_changes(uint8_t* rdram, recomp_context* ctx, vaddr slot, uint16_t handle, uint32_t volume, uint32_t pan,
                  uint32_t send, float ratio) {
    const uint8_t last_pan = load(rdram, slot, ps::last_pan);
    if (volume != load(rdram, slot, ps::last_volume)) fn::sound_set_param(rdram, ctx, handle, sound_param::volume,
                                                                          volume);
    if (pan != (last_pan & 0x7Fu)) fn::sound_set_param(rdram, ctx, handle, sound_param::pan, pan);
    // The last send is put together again from two fields: the rear flag out of the last pan and
    // the fx amount.
    if (send != ((last_pan & rear_flag) | load(rdram, slot, ps::fx))) {
        fn::sound_set_param(rdram, ctx, handle, sound_param::fx_send, send);
    }
    if (ratio != load(rdram, slot, ps::ratio)) {
        // The ratio goes through an integer argument as its raw float bits, not converted to a
        // whole number.
        fn::sound_set_param(rdram, ctx, handle, sound_param::pitch_ratio, float_bits(ratio));
    }
}

// One slot of the pass.
void update_slot(uint8_t* rdram, recomp_context* ctx, vaddr slots, uint32_t i, vaddr count_address) {
    const vaddr slot = slot_at(slots, i);
    uint32_t f = load(rdram, slot, ps::flags);
    if (f & sf::dead) return;
    // A slot just created has had its own pass already, so the next one only clears the mark.
    if (f & sf::fresh) {
        store(rdram, slot, ps::flags, f & ~sf::fresh);
        return;
    }
    uint16_t h = load(rdram, slot, ps::handle);
    if ((f & sf::playing) && h != 0 && fn::sound_handle_valid(rdram, ctx, h) == 0) {
        // Its sound ended: a kept slot starts it again once audible.
        f &= ~sf::playing;
        h = 0;
        if (!(f & sf::keep)) {
            // The pass still goes on after this. The cleared id makes it leave before a start,
            // unless the slot's callback writes another id.
            f |= sf::dead;
            store(rdram, slot, ps::id, 0);
        }
        store(rdram, slot, ps::last_volume, 0);
        store(rdram, slot, ps::last_pan, 0);
        store(rdram, slot, ps::handle, 0);
        store(rdram, slot, ps::flags, f);
        // The last values go back to their starting state, so nothing of the ended sound is left
        // to compare with.
        store(rdram, slot, ps::ratio, 1.0f);
    }
    // Writes the local flags and handle back. An exit from here on must go through this or end the
    // slot, or changes such as a cleared handle are lost.
    const auto keep = [&] {
        store(rdram, slot, ps::handle, h);
        store(rdram, slot, ps::flags, f);
    };
    // A slot that does not follow is left as it was started for as long as it has a sound.
    if (!(f & sf::follow) && h != 0) return keep();

    const StackFrame frame(rdram, ctx, cell::size);
    const auto at = [&](uint32_t c) { return frame.at(c); };
    // Set before the listener call: a centred point slot passes 0 as its pan address, so this
    // middle value stays in the cell.
    write_u32(rdram, at(cell::pan), centre_pan);
    const vaddr pan_out = (f & sf::centre) ? 0 : at(cell::pan);
    const uint32_t far = load(rdram, slot, ps::far);
    const uint32_t near = static_cast<uint32_t>(int32_t{load(rdram, slot, ps::near)});
    const uint32_t base = static_cast<uint32_t>(load(rdram, slot, ps::volume));
    const auto word = [](int16_t v) { return static_cast<uint32_t>(int32_t{v}); };
    if (!(f & sf::path)) {
        fn::sound_point_to_listener(rdram, ctx, word(load(rdram, slot, ps::x)), word(load(rdram, slot, ps::y)),
                                    word(load(rdram, slot, ps::z)), base, far, near, into(pan_out), into(at(cell::volume)),
                                    into(at(cell::distance)));
    } else {
        const vaddr l = audio_at::sound_listeners;
        namespace li = sound_listener;
        // For a path slot y holds the placement index that sound_play_at_position put there, not a
        // coordinate.
        fn::sound_path_to_listener(rdram, ctx, word(load(rdram, slot, ps::y)), read_u32(rdram, l + li::eye[0]),
                                   read_u32(rdram, l + li::eye[1]), read_u32(rdram, l + li::eye[2]),
                                   read_f32(rdram, l + li::heading), read_u32(rdram, l + li::hear[0]),
                                   read_u32(rdram, l + li::hear[1]), read_u32(rdram, l + li::hear[2]), far, near,
                                   into(at(cell::pan)), into(at(cell::volume)), into(at(cell::distance)));
        // The path routine's volume is a fraction with 15 bits below the point: a base of 20000
        // with 16384 gives 10000.
        write_u32(rdram, at(cell::volume), (base * read_u32(rdram, at(cell::volume))) >> 15);
    }
    // Silences the slot during a transition. A slot without keep is ended by this further down,
    // unless its callback writes a volume or clears the id.
    if (read_u8(rdram, audio_ext::game_transition) != 0) write_u32(rdram, at(cell::volume), 0);
    write_u32(rdram, at(cell::pitch), word(load(rdram, slot, ps::pitch)));
    write_u32(rdram, at(cell::fx), load(rdram, slot, ps::fx));
    write_u16(rdram, at(cell::id), load(rdram, slot, ps::id));

    const vaddr routine = load(rdram, slot, ps::callback);
    if ((f & sf::callback) && routine != 0) {
        // The callback is handed the slot itself, so it must find the current flags there and not
        // the ones from before this pass.
        store(rdram, slot, ps::flags, f);
        if (call_address(rdram, ctx, routine, slot, at(cell::distance), at(cell::volume), at(cell::pan),
                         at(cell::pitch), at(cell::fx), at(cell::id)) != 0) {
            // A result other than 0 asks for the slot to end. The routine stops the sound and
            // stores the flags itself, so keep is not called.
            fn::sound_positional_stop_slot(rdram, ctx, into(slots), i, ptr(count_address));
            return;
        }
        // Read again because the callback may have changed them: sound_cb_random_chirp clears the
        // handle to have a new sound started.
        h = load(rdram, slot, ps::handle);
        f = load(rdram, slot, ps::flags);
    }
    const uint16_t id = read_u16(rdram, at(cell::id));
    const uint32_t volume = read_u32(rdram, at(cell::volume));
    // Must come before the volume check. A callback that has nothing to play yet writes id 0, and
    // its slot then lives on even with volume 0.
    if (id == 0) return keep();
    if (volume == 0) {
        if (!(f & sf::keep)) {
            fn::sound_positional_stop_slot(rdram, ctx, into(slots), i, ptr(count_address));
            return;
        }
        // A kept slot loses its sound but not its place. With no handle it is worked out again in
        // each pass and starts anew once it has a volume.
        if (h != 0) fn::sound_stop(rdram, ctx, h);
        f &= ~sf::playing;
        h = 0;
        return keep();
    }
    const uint32_t pan_word = read_u32(rdram, at(cell::pan));
    const uint32_t fx = read_u32(rdram, at(cell::fx)) & 0xFF;
    const int32_t pitch = S32(read_u32(rdram, at(cell::pitch)));
    const int32_t distance = S32(read_u32(rdram, at(cell::distance)));
    // A pan cell of 0xC0 splits into pan 0x40 and the rear flag, which goes along with the fx
    // amount.
    uint32_t pan = pan_word & 0x7F, send = (pan_word & rear_flag) | fx;
    if (f & sf::mirror) {
        // Swaps left and right: 1 becomes 127 and 64 stays. Pan 0 needs its own case, as 128 would
        // not fit in 7 bits.
        pan = pan == 0 ? 127 : 128 - pan;
        send ^= rear_flag;
    }
    fn::cents_to_ratio(rdram, ctx, pitch);
    // The ratio comes back in f0 and must be taken before another call can overwrite it.
    float ratio = ctx->f0.fl;
    if (h == 0) {
        h = static_cast<uint16_t>(fn::sound_start_channel(rdram, ctx, 0, id, volume, pan, pitch, send, bus_of(rdram, f)));
        // A start that fails gives handle 0. The slot is then not marked as playing, and the next
        // pass tries again.
        if (h != 0) {
            f |= sf::playing;
            store(rdram, slot, ps::id, id);
        }
    } else {
        // Used only once a sound is playing, as the speed needs the distance stored by an earlier
        // pass.
        if (f & sf::doppler) ratio = doppler_ratio(rdram, slot, distance, ratio);
        send_changes(rdram, ctx, slot, h, volume, pan, send, ratio);
    }
    // Stored last, because doppler_ratio and send_changes above still need the values of the pass
    // before.
    store(rdram, slot, ps::last_distance, static_cast<uint16_t>(distance));
    store(rdram, slot, ps::last_volume, static_cast<uint16_t>(volume));
    // The pan and the rear flag share one byte, which send_changes takes apart again.
    store(rdram, slot, ps::last_pan, static_cast<uint8_t>(pan | (send & rear_flag)));
    store(rdram, slot, ps::fx, static_cast<uint8_t>(fx));
    store(rdram, slot, ps::ratio, ratio);
    keep();
}

// Takes the dead slots out, keeping the order of the others.
void pack_slots(uint8_t* rdram) {
    const uint32_t count = slot_count(rdram);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (load(rdram, slot_of(i), ps::flags) & sf::dead) continue;
        if (kept != i) {
            for (uint32_t b = 0; b < ps::size; b += 4) write_u32(rdram, slot_of(kept) + b, read_u32(rdram, slot_of(i) + b));
        }
        kept++;
    }
    write_u32(rdram, audio_at::sound_positional_count, kept);
}

} // namespace

namespace audio {
// Collects a slot callback's arguments, four from registers and three from the stack, in the order
// update_slot passes them: the slot, then the addresses of distance, volume, pan, pitch, fx and
// id.
OwnerCells owner_cells(uint8_t* rdram, const recomp_context* ctx) {
    return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5),
            arg_word(rdram, ctx, 6)};
}
} // namespace audio

// Passes over the slots from first up to but not including end. As end is fixed at the call, slots
// that callbacks add beyond it wait for the next pass.
RECOMP_FUNC void sound_positional_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r4), count_address = U32(ctx->r5);
    const uint32_t first = U32(ctx->r6), end = U32(ctx->r7);
    // Callbacks may end or create slots: the count is read for every slot.
    for (uint32_t i = first; i < read_u32(rdram, count_address) && i < end; i++) {
        update_slot(rdram, ctx, slots, i, count_address);
    }
}

// Fills the slot at the end of the array and runs a pass on it alone, so that the sound starts at
// once. Returns the sound's handle, or 0 when the array is full, the room has no placement or
// nothing was started.
RECOMP_FUNC void sound_play_at_position(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t id = U32(ctx->r4), x = U32(ctx->r5), z = U32(ctx->r7);
    uint32_t y = U32(ctx->r6);
    const uint32_t volume = arg_word(rdram, ctx, 4), far = arg_word(rdram, ctx, 5), near = arg_word(rdram, ctx, 6);
    const uint32_t callback = arg_word(rdram, ctx, 7), data1 = arg_word(rdram, ctx, 8), data2 = arg_word(rdram, ctx, 9);
    const uint32_t flags = arg_word(rdram, ctx, 10), pitch = arg_word(rdram, ctx, 11);
    const uint32_t j = slot_count(rdram);
    ctx->r2 = 0;
    if (j >= ps::capacity) return;
    // The slot is counted before it is filled, since the pass below stops at the count. The
    // failure path must put the old count back.
    write_u32(rdram, audio_at::sound_positional_count, j + 1);
    if (flags & sf::path) {
        // With the path flag x is a room number, of which the low 8 bits count, and the placement
        // found for it takes the place of y.
        const int32_t placement = S32(fn::room_placement_index(rdram, ctx, x & 0xFF));
        if (placement == -1) {
            write_u32(rdram, audio_at::sound_positional_count, j);
            ctx->r2 = 0;
            return;
        }
        y = static_cast<uint32_t>(placement);
    }
    const vaddr slot = slot_of(j);
    store(rdram, slot, ps::id, static_cast<uint16_t>(id));
    store(rdram, slot, ps::x, static_cast<int16_t>(x));
    store(rdram, slot, ps::y, static_cast<int16_t>(y));
    store(rdram, slot, ps::z, static_cast<int16_t>(z));
    store(rdram, slot, ps::far, static_cast<uint16_t>(far));
    store(rdram, slot, ps::near, static_cast<int16_t>(near));
    store(rdram, slot, ps::volume, S32(volume));
    // With a callback the caller's flags are all kept; without one only centre and keep are.
    // Follow is set either way, so later passes go on updating the slot.
    store(rdram, slot, ps::flags, callback != 0 ? flags | sf::callback | sf::follow : (flags & (sf::centre | sf::keep)) | sf::follow);
    store(rdram, slot, ps::callback, callback);
    store(rdram, slot, ps::data1, data1);
    store(rdram, slot, ps::data2, data2);
    store(rdram, slot, ps::pitch, static_cast<int16_t>(pitch));
    store(rdram, slot, ps::last_pan, 0);
    store(rdram, slot, ps::fx, 0);
    // Handle 0 is what makes the pass below start a sound instead of updating one.
    store(rdram, slot, ps::handle, 0);
    store(rdram, slot, ps::last_volume, 0);
    store(rdram, slot, ps::last_distance, 0);
    fn::cents_to_ratio(rdram, ctx, pitch);
    store(rdram, slot, ps::ratio, ctx->f0.fl);
    fn::sound_positional_update(rdram, ctx, into(audio_at::sound_positional_slots), ptr(audio_at::sound_positional_count), j,
                                j + 1);
    // Set again because the calls above share ctx and may have changed r2.
    ctx->r2 = 0;
    // If the callback altered the number of slots during that pass, 0 is returned and the slot is
    // not marked fresh.
    if (slot_count(rdram) != j + 1) return;
    // Makes the next pass skip the slot once, as its work has just been done.
    store(rdram, slot, ps::flags, load(rdram, slot, ps::flags) | sf::fresh);
    ctx->r2 = load(rdram, slot, ps::handle);
}

RECOMP_FUNC void sound_stop_at_position(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t id = static_cast<uint16_t>(ctx->r4), x = static_cast<uint16_t>(ctx->r5),
                   y = static_cast<uint16_t>(ctx->r6), z = static_cast<uint16_t>(ctx->r7);
    const uint16_t far = static_cast<uint16_t>(arg_word(rdram, ctx, 4));
    end_slots_where(rdram, ctx, [&](vaddr slot) {
        // The slot holds its coordinates in 16 bits, so both sides are compared at that width. The
        // top bit of the slot's far field is left out of the comparison.
        return load(rdram, slot, ps::id) == id && static_cast<uint16_t>(load(rdram, slot, ps::x)) == x &&
               static_cast<uint16_t>(load(rdram, slot, ps::y)) == y &&
               static_cast<uint16_t>(load(rdram, slot, ps::z)) == z && (load(rdram, slot, ps::far) & 0x7FFF) == far;
    });
}

RECOMP_FUNC void sound_stop_positional_by_owner(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t callback = U32(ctx->r4), data1 = U32(ctx->r5), data2 = U32(ctx->r6);
    end_slots_where(rdram, ctx, [&](vaddr slot) { return owned_by(rdram, slot, callback, data1, data2); });
}

RECOMP_FUNC void sound_positional_stop_handle(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    // Handle 0 is no sound: it must not end every slot that is not playing.
    if (handle == 0) return;
    end_slots_where(rdram, ctx, [&](vaddr slot) { return load(rdram, slot, ps::handle) == handle; });
}

// Returns 0 when the slot was ended and 1 when the index is out of range; it is read as signed, so
// negative ones are refused too. The count does not change, which lets update_slot call this in
// the middle of a pass.
RECOMP_FUNC void sound_positional_stop_slot(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r4);
    const int32_t index = S32(ctx->r5);
    if (index < 0 || index >= S32(read_u32(rdram, U32(ctx->r6)))) {
        ctx->r2 = 1;
        return;
    }
    end_slot(rdram, ctx, slot_at(slots, static_cast<uint32_t>(index)));
    ctx->r2 = 0;
}

RECOMP_FUNC void sound_positional_find_handle(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t handle = static_cast<uint16_t>(ctx->r4);
    const uint32_t data1 = U32(ctx->r5), data2 = U32(ctx->r6);
    // Handle 0 gives -1 without a search, since silent slots hold 0 as well.
    ctx->r2 = reg_of(handle == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(first_slot_where(rdram, [&](vaddr slot) {
        return load(rdram, slot, ps::handle) == handle && load(rdram, slot, ps::data1) == data1 &&
               load(rdram, slot, ps::data2) == data2;
    })));
}

RECOMP_FUNC void sound_positional_find(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t callback = U32(ctx->r4), data1 = U32(ctx->r5), data2 = U32(ctx->r6);
    // All ones in a data word matches any value; the callback must match exactly. The index
    // returned holds only until the slots are next packed.
    const auto any_or = [](uint32_t want, uint32_t have) { return want == 0xFFFFFFFF || want == have; };
    ctx->r2 = reg_of(static_cast<uint32_t>(first_slot_where(rdram, [&](vaddr slot) {
        return load(rdram, slot, ps::callback) == callback && any_or(data1, load(rdram, slot, ps::data1)) &&
               any_or(data2, load(rdram, slot, ps::data2));
    })));
}

RECOMP_FUNC void sound_positional_set_by_owner(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t callback = U32(ctx->r4), data1 = U32(ctx->r5), data2 = U32(ctx->r6), volume = U32(ctx->r7);
    const uint32_t pitch = arg_word(rdram, ctx, 4);
    for (uint32_t i = 0; i < slot_count(rdram); i++) {
        const vaddr slot = slot_of(i);
        if (!owned_by(rdram, slot, callback, data1, data2)) continue;
        // The pass works the ratio out from the slot's pitch and sends it
        // when it differs from the one last applied: setting the pitch (and
        // leaving the applied ratio) makes the next pass send it.
        store(rdram, slot, ps::pitch, static_cast<int16_t>(pitch));
        store(rdram, slot, ps::volume, S32(volume));
    }
}

RECOMP_FUNC void sound_positional_rekey(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t k1 = U32(ctx->r4), k2 = U32(ctx->r5), k3 = U32(ctx->r6), n1 = U32(ctx->r7);
    const uint32_t n2 = arg_word(rdram, ctx, 4), n3 = arg_word(rdram, ctx, 5);
    for (uint32_t i = 0; i < slot_count(rdram); i++) {
        const vaddr slot = slot_of(i);
        if (!owned_by(rdram, slot, k1, k2, k3)) continue;
        // Only the owner changes. The sound plays on, and from the next pass a slot with the
        // callback flag calls the new routine.
        store(rdram, slot, ps::callback, n1);
        store(rdram, slot, ps::data1, n2);
        store(rdram, slot, ps::data2, n3);
    }
}

RECOMP_FUNC void sound_play_3d(uint8_t* rdram, recomp_context* ctx) {
    uint32_t args[10];
    // All ten words are read before the call, which takes one more argument in front, so each
    // moves one place along.
    for (unsigned n = 0; n < 10; n++) args[n] = arg_word(rdram, ctx, n);
    // The one-shot start with no preferred channel.
    ctx->r2 = reg_of(fn::sound_play_3d_impl(rdram, ctx, 0, args[0], args[1], args[2], args[3], args[4], args[5],
                                            args[6], args[7], args[8], args[9]));
}

RECOMP_FUNC void sound_cb_random_chirp(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    write_u32(rdram, c.pan, centre_pan);
    // Detached: the chirp plays on and the next one starts anew.
    store(rdram, c.slot, ps::handle, 0);
    const bool quiet = read_u8(rdram, audio_ext::character_records + audio_ext::character_quiet_byte) != 0;
    // Id 0 makes update_slot leave before its volume check, so the slot survives the silence and
    // is asked again in the next pass.
    const auto silence = [&] {
        write_u32(rdram, c.volume, 0);
        write_u16(rdram, c.id, 0);
    };
    // While it is quiet or out of earshot the countdown in data 1 stands still.
    if (quiet || read_u32(rdram, c.volume) == 0) {
        silence();
    } else {
        const int32_t left = low32(int64_t{S32(load(rdram, c.slot, ps::data1))} - S32(frame_ticks(rdram)));
        if (left > 0) {
            store(rdram, c.slot, ps::data1, static_cast<uint32_t>(left));
            silence();
        } else {
            // The next wait is 128 to 255 ticks: the mask gives 0 to 127 and the set bit adds 128.
            store(rdram, c.slot, ps::data1, (U32(fn::rand_u32(rdram, ctx)) & 0x7F) | 0x80);
            // Picks one of the three ids 0x6C to 0x6E for the pass to start; the slot's handle was
            // cleared above, so it does start.
            write_u16(rdram, c.id, static_cast<uint16_t>(chirp_first_id + U32(fn::rand_u32(rdram, ctx)) % 3));
        }
    }
    ctx->r2 = 0;
}

// Data 1 counts down the ticks before the fade. After that the slot's volume falls by 1000 a tick,
// so 30000 becomes 28000 in a frame of 2 ticks, and going below 0 ends the slot.
RECOMP_FUNC void sound_cb_timed_fade(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    const int32_t left = low32(int64_t{S32(load(rdram, c.slot, ps::data1))} - S32(frame_ticks(rdram)));
    store(rdram, c.slot, ps::data1, static_cast<uint32_t>(left));
    ctx->r2 = 0;
    if (left > 0) return;
    const int32_t volume = low32(int64_t{load(rdram, c.slot, ps::volume)} - int64_t{S32(frame_ticks(rdram))} * 1000);
    if (volume < 0) {
        ctx->r2 = 1;
        return;
    }
    // Changes the slot and not this frame's cell, so the lower volume is heard from the next pass
    // on.
    store(rdram, c.slot, ps::volume, volume);
}

RECOMP_FUNC void sound_cb_delayed_one_shot(uint8_t* rdram, recomp_context* ctx) {
    const OwnerCells c = owner_cells(rdram, ctx);
    // The slot never plays the sound itself: the id waits in data 2.
    const uint16_t id = read_u16(rdram, c.id);
    // True on the first call only. With the id moved away, later passes give the callback 0 and
    // leave without starting a sound on the slot.
    if (id != 0) {
        store(rdram, c.slot, ps::data2, id);
        store(rdram, c.slot, ps::id, 0);
        write_u16(rdram, c.id, 0);
    }
    // Just the low 16 bits of data 1 count as the delay, read as signed.
    const int32_t left = int32_t{static_cast<int16_t>(load(rdram, c.slot, ps::data1))} - S32(frame_ticks(rdram));
    if (left > 0) {
        store(rdram, c.slot, ps::data1, static_cast<uint32_t>(left));
        ctx->r2 = 0;
        return;
    }
    const uint32_t volume = read_u32(rdram, c.volume);
    // The volume counts at the moment the delay runs out: if it is 0 then, the sound is dropped
    // and not put off. The slot ends in both cases.
    if (volume != 0) {
        fn::sound_play(rdram, ctx, load(rdram, c.slot, ps::data2), volume, read_u32(rdram, c.pan),
                       read_u32(rdram, c.pitch), read_u32(rdram, c.fx));
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void sound_frame_update(uint8_t* rdram, recomp_context* ctx) {
    // Both flags must be clear, so positioned sounds stand still while either is set.
    if (read_u8(rdram, audio_at::sound_paused) == 0 && read_u8(rdram, audio_at::sound_paused_last) == 0) {
        // The listeners are refreshed before the pass, which measures distance and pan from them.
        sound_listeners_refresh(rdram);
        fn::sound_pending_stops_update(rdram, ctx);
        fn::sound_positional_update(rdram, ctx, into(audio_at::sound_positional_slots), ptr(audio_at::sound_positional_count),
                                    0, slot_count(rdram));
        // Packing moves slots to new indexes, so it has to wait until the pass is over.
        pack_slots(rdram);
    }
    // Runs while the sound is paused too, unlike the work on the slots.
    sound_group_volume_step(rdram, ctx);
}

} // namespace game
