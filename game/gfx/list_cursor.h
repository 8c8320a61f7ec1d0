#pragma once
// The display-list position the frame's drawing routines take as their first
// word, spelled as each routine's declaration takes it: the passes hand it on
// to many routines, one wrapper for all.
#include <type_traits>

#include "game/routine.h"

namespace game {

template <vaddr A, typename R, typename K0, typename... K>
constexpr auto list_cursor(const Routine<A, R(K0, K...)>&, vaddr at) {
    if constexpr (std::is_same_v<K0, Out> || std::is_same_v<K0, OutOrNull>) {
        return into(at);
    } else if constexpr (std::is_same_v<K0, Ptr> || std::is_same_v<K0, PtrOrNull>) {
        return ptr(at);
    } else {
        static_assert(std::is_integral_v<K0>, "a display-list position is an address or a word");
        return at;
    }
}

} // namespace game
