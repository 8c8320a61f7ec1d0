#pragma once
// What the race routines share: the movers' table and the track spline of a
// mover.
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/races.h"
#include "marker_kit.h"

namespace game::race_kit {

namespace pm = path_mover;
namespace rg = race_globals;

inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr uint32_t char_pos = 0x14;     // 3 floats
inline constexpr uint32_t char_camera = 0x318;

inline bool has_movers(uint8_t* rdram) { return read_u32(rdram, rg::movers) != 0; }
inline int32_t racer_count(uint8_t* rdram) { return read_s8(rdram, rg::racer_count); }
inline vaddr character_at(int32_t slot) { return character_records + character_record::size * static_cast<uint32_t>(slot); }
inline int32_t slot_of(vaddr c) { return static_cast<int32_t>((c - character_records) / character_record::size); }
inline vaddr mover_character(uint8_t* rdram, vaddr m) { return character_at(load(rdram, m, pm::char_slot)); }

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
