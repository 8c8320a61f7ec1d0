#pragma once
// The runtime's microcode lookup: which translated RSP microcode runs a task.
#include "recomp/rsp.h"

namespace fennik {

// Audio tasks (type 2) run the game's audio microcode; any other type is
// reported and gets none.
recomp::RspUcodeFunc* microcode_for_task(const OSTask* task);

} // namespace fennik
