#pragma once
// What the race routines share: the movers' table, the chain walk and the
// track spline of a mover.
#include "game/frame.h"
#include "game/scripting/races.h"
#include "marker_kit.h"

namespace game::race_kit {

namespace pm = path_mover;
namespace rg = race_globals;

namespace at {
inline constexpr vaddr catmull_rom_f = 0x150497E0;
inline constexpr vaddr catmull_rom_tangent_f = 0x150498A4;
inline constexpr vaddr yaw16_from_delta = 0x1505A630;
inline constexpr vaddr wrap_angle_360b = 0x15144BC8;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr bcopy = 0x10023A10;
inline constexpr vaddr text_set_flags = 0x15042D78;
inline constexpr vaddr char_type_find_move = 0x1507BB28;
inline constexpr vaddr camera_queue_command = 0x1512D560;
} // namespace at

inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t character_size = 812;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr uint32_t char_pos = 0x14;     // 3 floats
inline constexpr uint32_t char_camera = 0x318;

inline bool has_movers(uint8_t* rdram) { return read_u32(rdram, rg::movers) != 0; }
inline int32_t racer_count(uint8_t* rdram) { return read_s8(rdram, rg::racer_count); }
inline vaddr character_at(int32_t slot) { return character_records + character_size * static_cast<uint32_t>(slot); }
inline int32_t slot_of(vaddr c) { return static_cast<int32_t>((c - character_records) / character_size); }
inline vaddr mover_character(uint8_t* rdram, vaddr m) { return character_at(load(rdram, m, pm::char_slot)); }

uint8_t chain_next(uint8_t* rdram, uint8_t previous, uint8_t current, int32_t route);
uint8_t find_link(uint8_t* rdram, uint8_t marker, uint8_t kind, uint8_t excluded, uint8_t tag);
int32_t advance(uint8_t* rdram, recomp_context* ctx, vaddr m, float delta);

// The mover's four control points per axis in a stack frame of the
// caller's, and the spline through them.
class Spline {
public:
    Spline(uint8_t* rdram, recomp_context* ctx);
    void build(vaddr mover);
    vaddr axis(uint32_t a) const { return frame_.at(0x20 + 16 * a); }
    float value(uint32_t a, float t);
    // The value, and the derivative by t into `slope`.
    float value(uint32_t a, float t, float& slope);

private:
    uint8_t* rdram_;
    recomp_context* ctx_;
    StackFrame frame_;
};

} // namespace game::race_kit
