#pragma once
// memcpy and bzero run as they are, each call recorded: the copies and clears
// a routine makes through them (a mod that replaces either sees every one),
// in order, as "memcpy 0x80400010 <- 0x80500000, 64" and
// "bzero 0x80400010, 16"; an address in the 64 KiB below `stack_top` (a
// block the routine built in its own frame) reads "stack".
#include <cstdio>
#include <string>
#include <vector>

#include "game/kernel/standard_library.h"
#include "support/neighbours.h"

namespace test {

inline void watch_library_copies(Neighbours& neighbours) {
    neighbours.fake(game::fn::memcpy, [](uint8_t* r, recomp_context* c) { game::memcpy(r, c); });
    neighbours.fake(game::fn::bzero, [](uint8_t* r, recomp_context* c) { game::bzero(r, c); });
}

// The routine's own frame, in place of an address: no address, 0 among
// them, reads "stack".
struct StackPlace {};
inline constexpr StackPlace on_stack{};

// Where a copy or a clear reached, as its line shows it.
struct LibraryPlace {
    LibraryPlace(game::vaddr at) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", at);
        shown = text;
    }
    LibraryPlace(StackPlace) : shown("stack") {}
    std::string shown;
};

inline std::string library_copy(const LibraryPlace& to, const LibraryPlace& from, uint32_t length) {
    return "memcpy " + to.shown + " <- " + from.shown + ", " + std::to_string(length);
}
inline std::string library_clear(const LibraryPlace& at, uint32_t length) {
    return "bzero " + at.shown + ", " + std::to_string(length);
}

inline std::vector<std::string> library_copies(const Neighbours& neighbours, game::vaddr stack_top) {
    const auto place = [stack_top](game::vaddr at) {
        return at <= stack_top && stack_top - at < 0x10000 ? LibraryPlace(on_stack) : LibraryPlace(at);
    };
    std::vector<std::string> out;
    for (const NeighbourCall& c : neighbours.calls()) {
        if (c.vram == game::fn::memcpy.address) {
            const DeclaredCall d(game::fn::memcpy.shape, c);
            out.push_back(library_copy(place(d.address("destination")), place(d.address("source")), d.u32("length")));
        } else if (c.vram == game::fn::bzero.address) {
            const DeclaredCall d(game::fn::bzero.shape, c);
            out.push_back(library_clear(place(d.address("address")), d.u32("length")));
        }
    }
    return out;
}

} // namespace test
