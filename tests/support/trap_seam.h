#pragma once
// Lets a test watch the game stop on a fatal error without the program
// ending: while a TrapSeam is alive, a syscall throws GameStopped out of the
// raising routine instead of exiting.
#include <cstdint>

#include "recomp.h"

namespace test {

struct GameStopped {
    uint32_t trap;    // the trap routine's console address
    uint32_t caller;  // the low word of ra at the trap
};

class TrapSeam {
public:
    TrapSeam();
    ~TrapSeam();
    TrapSeam(const TrapSeam&) = delete;
    TrapSeam& operator=(const TrapSeam&) = delete;

private:
    recomp::SyscallHandler* previous_;
};

} // namespace test
