#pragma once
// Positioned sounds: up to 32 slots of sounds tied to a point (or a room
// path) whose volume, pan and pitch follow the nearest listener every
// frame, started when audible, changed only when their levels change,
// stopped or ended when silent; an owner routine per slot may move or end
// it. Also the sound manager's own slot routines and the one-shot 3-D play.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// (id, x, y, z; volume, far, near, callback, data1, data2, flags, pitch on
// the stack) -> v0 = the handle started at once, or 0.
RECOMP_FUNC void sound_play_at_position(uint8_t* rdram, recomp_context* ctx);
// (slots, count address, first, end): one pass over those slots.
RECOMP_FUNC void sound_positional_update(uint8_t* rdram, recomp_context* ctx);
// (id, x, y, z; far): ends the slots at that point.
RECOMP_FUNC void sound_stop_at_position(uint8_t* rdram, recomp_context* ctx);
// (callback, data1, data2): ends the slots of that owner key.
RECOMP_FUNC void sound_stop_positional_by_owner(uint8_t* rdram, recomp_context* ctx);
// (handle): ends the slots playing that handle.
RECOMP_FUNC void sound_positional_stop_handle(uint8_t* rdram, recomp_context* ctx);
// (slots, index, count address) -> v0 = 0 after ending the slot, 1 when the
// index is not in use.
RECOMP_FUNC void sound_positional_stop_slot(uint8_t* rdram, recomp_context* ctx);
// (handle, data1, data2) -> v0 = the slot's index or -1.
RECOMP_FUNC void sound_positional_find_handle(uint8_t* rdram, recomp_context* ctx);
// (callback, data1, data2; -1 data words match any) -> v0 = index or -1.
RECOMP_FUNC void sound_positional_find(uint8_t* rdram, recomp_context* ctx);
// (callback, data1, data2, volume; pitch): new base volume and pitch of
// the owner's slots, applied by the next pass.
RECOMP_FUNC void sound_positional_set_by_owner(uint8_t* rdram, recomp_context* ctx);
// (k1, k2, k3, new1; new2, new3): gives the owner's slots a new key.
RECOMP_FUNC void sound_positional_rekey(uint8_t* rdram, recomp_context* ctx);
// (id, volume, pitch, fx; spare, x, y, z, near, far) -> v0 = the handle of
// a sound started once with the point's levels, or 0.
RECOMP_FUNC void sound_play_3d(uint8_t* rdram, recomp_context* ctx);
// Slot callbacks: (slot, distance, volume, pan, pitch, fx, id cells) -> v0
// non-zero to end the slot.
RECOMP_FUNC void sound_cb_random_chirp(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_cb_timed_fade(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_cb_delayed_one_shot(uint8_t* rdram, recomp_context* ctx);
// (): the sound manager's frame: listeners, pending stops, the slot pass
// and packing (all held while paused), then the group volume.
RECOMP_FUNC void sound_frame_update(uint8_t* rdram, recomp_context* ctx);

namespace audio {

namespace positioned_sound {
inline constexpr RecordField<uint16_t> id{0x00};
inline constexpr RecordField<int16_t> x{0x02}, y{0x04}, z{0x06};
inline constexpr RecordField<uint16_t> far{0x08};
inline constexpr RecordField<int16_t> near{0x0A};
inline constexpr RecordField<int32_t> volume{0x0C};
inline constexpr RecordField<uint32_t> flags{0x10}, callback{0x14}, data1{0x18}, data2{0x1C};
inline constexpr RecordField<int16_t> pitch{0x20};
inline constexpr RecordField<uint8_t> last_pan{0x22}, fx{0x23};
inline constexpr RecordField<uint16_t> handle{0x24}, last_volume{0x26}, last_distance{0x28};
inline constexpr RecordField<float> ratio{0x2C};
inline constexpr uint32_t size = 48, capacity = 32;
} // namespace positioned_sound

namespace slot_flag {
inline constexpr uint32_t playing = 0x1, follow = 0x2, doppler = 0x4, keep = 0x8, callback = 0x10, path = 0x40,
                          dead = 0x80, centre = 0x100, mirror = 0x200, bus0 = 0x400, bus1 = 0x800, fresh = 0x1000;
}

// The arguments of a slot's owner routine: the slot and the addresses of
// this frame's values, which the routine may change.
struct OwnerCells {
    vaddr slot, distance, volume, pan, pitch, fx, id;
};
OwnerCells owner_cells(uint8_t* rdram, const recomp_context* ctx);

} // namespace audio
} // namespace game
