#pragma once
// Lists whose entries are reused from frame to frame behind a separate live
// count (framebuffer pairs, projections, draw calls).
#include <cstddef>
#include <vector>

namespace Prism {

// Makes room for `count` live entries: a list whose capacity is short is
// reallocated to exactly twice the need (entries moved), then default
// entries are appended up to `count`. The list never shrinks, so entries
// past the live count keep their storage for the next frame.
template <typename T>
void makeRoomForEntries(std::vector<T>& list, size_t count) {
    if (list.capacity() < count) list.reserve(2 * count);
    if (list.size() < count) list.resize(count);
}

} // namespace Prism
