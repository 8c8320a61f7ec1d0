#pragma once
// Positioned sounds: up to 32 slots of sounds tied to a point (or a room
// path) whose volume, pan and pitch follow the nearest listener every
// frame, started when audible, changed only when their levels change,
// stopped or ended when silent; an owner routine per slot may move or end
// it. Also the sound manager's own slot routines and the one-shot 3-D play.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The handle started at once, or 0.
GAME_ROUTINE(sound_play_at_position, 0x1000FA64, uint32_t(uint16_t id, int16_t x, int16_t y, int16_t z, uint32_t volume, uint16_t far, int16_t near, uint32_t callback, uint32_t data1, uint32_t data2, uint32_t flags, int16_t pitch));
// One pass over those slots.
GAME_ROUTINE(sound_positional_update, 0x10011624, void(Out slots, Ptr count, uint32_t first, uint32_t end));
// Ends the slots at that point.
GAME_ROUTINE(sound_stop_at_position, 0x1000FC18, void(uint16_t id, int16_t x, int16_t y, int16_t z, uint16_t far));
// Ends the slots of that owner key.
GAME_ROUTINE(sound_stop_positional_by_owner, 0x1000FD38, void(uint32_t callback, uint32_t data1, uint32_t data2));
// Ends the slots playing that handle.
GAME_ROUTINE(sound_positional_stop_handle, 0x1000FDF4, void(uint16_t handle));
// 0 after ending the slot, 1 when the index is not in use.
GAME_ROUTINE(sound_positional_stop_slot, 0x1000FE88, uint32_t(Out slots, int32_t index, Ptr count));
// The slot's index or -1.
GAME_ROUTINE(sound_positional_find_handle, 0x1000FEF0, int32_t(uint16_t handle, uint32_t key2, uint32_t key3));
// Index or -1.
GAME_ROUTINE(sound_positional_find, 0x1000FF90, int32_t(uint32_t callback, uint32_t data1, uint32_t data2));
// New base volume and pitch of the owner's slots, applied by the next pass.
GAME_ROUTINE(sound_positional_set_by_owner, 0x1001001C, void(uint32_t callback, uint32_t data1, uint32_t data2, uint32_t volume, uint32_t pitch));
// Gives the owner's slots a new key.
GAME_ROUTINE(sound_positional_rekey, 0x100100E0, void(uint32_t k1, uint32_t k2, uint32_t k3, uint32_t new1, uint32_t new2, uint32_t new3));
// The handle of a sound started once with the point's levels, or 0.
GAME_ROUTINE(sound_play_3d, 0x10010F88, uint32_t(uint32_t id, uint16_t volume, int16_t pitch, uint8_t fx, uint32_t spare, int16_t x, int16_t y, int16_t z, int16_t near, int16_t far));
// Slot callbacks: (slot, distance, volume, pan, pitch, fx, id cells) -> v0
// non-zero to end the slot.
GAME_ROUTINE(sound_cb_random_chirp, 0x1000EB00, uint32_t(Out slot, Out distance, Out volume, Out pan, Out pitch, Out fx, Out id));
GAME_ROUTINE(sound_cb_timed_fade, 0x1000EBC4, uint32_t(Out slot, Out distance, Out volume, Out pan, Out pitch, Out fx, Out id));
GAME_ROUTINE(sound_cb_delayed_one_shot, 0x1000EC24, uint32_t(Out slot, Out distance, Ptr volume, Ptr pan, Ptr pitch, Ptr fx, Out id));
// The sound manager's frame: listeners, pending stops, the slot pass and packing (all held while paused),
// then the group volume.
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
