#pragma once
// Sequences, banks and their records come from the cartridge, so their
// pointers and offsets are outside input. Before a player follows one it
// checks that the record lies in console RAM; one that does not ends that
// player's sequence or that voice, with one "[game]" line per kind of fault.
#include <atomic>
#include <cstdio>

#include "game/kit.h"

namespace game::audio {



class DataFault {
public:
    explicit constexpr DataFault(const char* what) : what_(what) {}

    // Reports the fault once per run, naming the record it found.
    void report(vaddr record) {
        if (!reported_.exchange(true, std::memory_order_relaxed)) {
            std::fprintf(stderr, "[game] audio data: %s (%08X); it is left out\n", what_, record);
        }
    }

private:
    const char* what_;
    std::atomic<bool> reported_{false};
};

} // namespace game::audio
