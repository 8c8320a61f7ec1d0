/*
 * Defines two process-wide atomics, a counter starting at zero and a pointer starting at null.
 */
#include "host/host_state.h"

namespace fennik {

std::atomic<uint32_t> host_vi_count{0};
std::atomic<uint8_t*> host_rdram{nullptr};

} // namespace fennik
