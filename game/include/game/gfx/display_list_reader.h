#pragma once
// Reading display lists back: the walk over a list's commands up to its
// end command, the vertex slots of the vertex-load and triangle commands,
// and vertex positions read through addresses that come from data. Level
// and model lists come from the cartridge (and from mods), so a list
// without its end stops at the end of console RAM, slot numbers stay in
// 0..31, and a vertex outside console RAM reads as the origin.
#include <array>

#include "game/kit.h"

namespace game::dl_read {

inline constexpr uint32_t vertex_slots = 32;

namespace op {
inline constexpr uint8_t vertex = 0x01;
inline constexpr uint8_t triangle = 0x05;
inline constexpr uint8_t two_triangles = 0x06;
inline constexpr uint8_t matrix = 0xDA;
inline constexpr uint8_t call = 0xDE;
inline constexpr uint8_t end = 0xDF;
} // namespace op

inline bool four_triangles(uint8_t opcode) { return (opcode & 0xF0) == 0x10; }


// Calls f(at, w0, w1) for each command from `list` up to (not including)
// its end command; f returns false to stop early.
template <typename F>
void for_each_command(uint8_t* rdram, vaddr list, F&& f) {
    for (vaddr at = list; in_ram(at, 8); at += 8) {
        const uint32_t w0 = read_u32(rdram, at);
        if (w0 >> 24 == op::end) return;
        if (!f(at, w0, read_u32(rdram, at + 4))) return;
    }
}

// The slots a vertex load fills: first (e - n, maybe below 0) and count n.
struct VertexLoad {
    int32_t first;
    uint32_t count;
};
inline VertexLoad vertex_load(uint32_t w0) {
    const uint32_t n = (w0 >> 12) & 0xFF;
    const uint32_t e = (w0 >> 1) & 0x7F;
    return {static_cast<int32_t>(e) - static_cast<int32_t>(n), n};
}

// The triangles of a triangle command (0x05, 0x06, 0x10-0x1F) as slot
// triples; 0 for any other command. A one-triangle slot beyond 31 reads
// slot 31.
using SlotTriple = std::array<uint8_t, 3>;
inline uint32_t triangle_slots(uint32_t w0, uint32_t w1, SlotTriple out[4]) {
    const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
    const auto five = [](uint32_t w, unsigned shift) { return static_cast<uint8_t>((w >> shift) & 0x1F); };
    if (opcode == op::triangle) {
        for (uint32_t k = 0; k < 3; k++) {
            const uint32_t slot = ((w0 >> (16 - 8 * k)) & 0xFF) >> 1;
            out[0][k] = static_cast<uint8_t>(slot < vertex_slots ? slot : vertex_slots - 1);
        }
        return 1;
    }
    if (opcode == op::two_triangles) {
        out[0] = {five(w0, 17), five(w0, 9), five(w0, 1)};
        out[1] = {five(w1, 17), five(w1, 9), five(w1, 1)};
        return 2;
    }
    if (four_triangles(opcode)) {
        out[0] = {five(w1, 25), five(w1, 20), five(w1, 15)};
        out[1] = {five(w1, 10), five(w1, 5), five(w1, 0)};
        out[2] = {five(w0, 10), five(w0, 5), five(w0, 0)};
        // The twelfth slot: its low two bits in word 1's top bits, its high
        // three in word 0's bits 15-17.
        out[3] = {five(w0, 23), five(w0, 18), static_cast<uint8_t>((w1 >> 30) | ((w0 >> 15) & 7) << 2)};
        return 4;
    }
    return 0;
}

// The triangles a command draws.
inline uint32_t triangle_count(uint32_t w0) {
    const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
    return opcode == op::triangle ? 1 : opcode == op::two_triangles ? 2 : four_triangles(opcode) ? 4 : 0;
}

// The three s16 of a vertex; the origin when `at` lies below 0x80000001
// (the game's "no vertex") or outside console RAM.
inline std::array<int16_t, 3> vertex_at(uint8_t* rdram, vaddr at) {
    if (at < ram_start + 1 || !in_ram(at, 6)) return {0, 0, 0};
    return {read_s16(rdram, at), read_s16(rdram, at + 2), read_s16(rdram, at + 4)};
}

} // namespace game::dl_read
