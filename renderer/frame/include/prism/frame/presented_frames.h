#pragma once
// The count of swap-chain presents so far, kept by the present thread; the
// host's frame-rate box reads it.
#include <cstdint>

namespace Prism {

uint64_t presentedFrameCount();

} // namespace Prism
