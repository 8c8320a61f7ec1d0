#pragma once
// What the script camera commands and the scripted shots share: the camera
// records by number and pointing a camera from one of the room's presets.
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/camera_commands.h"
#include "game/camera/camera.h"

namespace game::camera_kit {

using namespace camera_commands;

// Camera n's record; 0 past the highest camera in use or outside RAM.
inline vaddr camera_in_use(uint8_t* rdram, int32_t n) {
    if (n < 0 || n > read_s32(rdram, camera_commands::last_view_index)) return 0;
    const vaddr cam = read_u32(rdram, camera_records) + U32(n) * camera_record::size;
    return in_ram(cam, camera_record::size) ? cam : 0;
}

// Preset p of the room's table; 0 outside RAM (the table has no count).
inline vaddr camera_point(uint8_t* rdram, uint32_t p) {
    const vaddr at = read_u32(rdram, camera_points) + p * point_size;
    return in_ram(at, point_size) ? at : 0;
}

// Sends the camera to preset p: the preset block with the preset's position
// and values, then camera commands 5 and 7. A missing preset sends nothing.
inline void send_to_point(uint8_t* rdram, recomp_context* ctx, vaddr cam, uint32_t p) {
    const vaddr point = camera_point(rdram, p);
    if (point == 0) return;
    const vaddr b = camera_shot_block;
    write_u32(rdram, b, 1);
    write_u32(rdram, b + 4, 0);
    write_f32(rdram, b + 8, 0.0f);
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, b + 0x14 + 4 * k, static_cast<float>(read_s16(rdram, point + 2 * k)));
    write_f32(rdram, b + 0x20, read_f32(rdram, point + 0x14));
    write_f32(rdram, b + 0x24, read_f32(rdram, point + 0x0C));
    write_f32(rdram, b + 0x28, read_f32(rdram, point + 0x10));
    fn::camera_queue_command(rdram, ctx, ptr(cam), 5u, 0u);
    fn::camera_queue_command(rdram, ctx, ptr(cam), 7u, b);
}

inline void change_flags(uint8_t* rdram, vaddr record, uint32_t offset, uint32_t bits, bool on) {
    const uint32_t v = read_u32(rdram, record + offset);
    write_u32(rdram, record + offset, on ? v | bits : v & ~bits);
}

} // namespace game::camera_kit
