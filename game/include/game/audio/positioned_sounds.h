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
GAME_ROUTINE(sound_play_at_position, 0x1000FA64, uint32_t(uint32_t id, uint32_t x, uint32_t y, uint32_t z, uint32_t volume, uint32_t far, uint32_t near, uint32_t callback, uint32_t data1, uint32_t data2, uint32_t flags, uint32_t pitch));
// (slots, count address, first, end): one pass over those slots.
GAME_ROUTINE(sound_positional_update, 0x10011624, void(uint32_t slots, Ptr count_address, uint32_t first, uint32_t end));
// (id, x, y, z; far): ends the slots at that point.
GAME_ROUTINE(sound_stop_at_position, 0x1000FC18, void(uint32_t id, uint32_t x, uint32_t y, uint32_t z, uint32_t w4));
// (callback, data1, data2): ends the slots of that owner key.
GAME_ROUTINE(sound_stop_positional_by_owner, 0x1000FD38, void(uint32_t callback, uint32_t data1, uint32_t data2));
// (handle): ends the slots playing that handle.
GAME_ROUTINE(sound_positional_stop_handle, 0x1000FDF4, void(uint32_t handle));
// (slots, index, count address) -> v0 = 0 after ending the slot, 1 when the
// index is not in use.
GAME_ROUTINE(sound_positional_stop_slot, 0x1000FE88, uint32_t(uint32_t slots, uint32_t index, Ptr a2));
// (handle, data1, data2) -> v0 = the slot's index or -1.
GAME_ROUTINE(sound_positional_find_handle, 0x1000FEF0, uint32_t(uint32_t handle, uint32_t data1, uint32_t data2));
// (callback, data1, data2; -1 data words match any) -> v0 = index or -1.
GAME_ROUTINE(sound_positional_find, 0x1000FF90, uint32_t(uint32_t callback, uint32_t data1, uint32_t data2));
// (callback, data1, data2, volume; pitch): new base volume and pitch of
// the owner's slots, applied by the next pass.
GAME_ROUTINE(sound_positional_set_by_owner, 0x1001001C, void(uint32_t callback, uint32_t data1, uint32_t data2, uint32_t volume, uint32_t pitch));
// (k1, k2, k3, new1; new2, new3): gives the owner's slots a new key.
GAME_ROUTINE(sound_positional_rekey, 0x100100E0, void(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t n1, uint32_t n2, uint32_t n3));
// (id, volume, pitch, fx; spare, x, y, z, near, far) -> v0 = the handle of
// a sound started once with the point's levels, or 0.
GAME_ROUTINE(sound_play_3d, 0x10010F88, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));
// Slot callbacks: (slot, distance, volume, pan, pitch, fx, id cells) -> v0
// non-zero to end the slot.
GAME_ROUTINE(sound_cb_random_chirp, 0x1000EB00, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6));
GAME_ROUTINE(sound_cb_timed_fade, 0x1000EBC4, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6));
GAME_ROUTINE(sound_cb_delayed_one_shot, 0x1000EC24, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6));
// (): the sound manager's frame: listeners, pending stops, the slot pass
// and packing (all held while paused), then the group volume.
GAME_ROUTINE(sound_frame_update, 0x10011BB8, void());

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
