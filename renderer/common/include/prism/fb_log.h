#pragma once
// Developer log of framebuffer decisions, written to "prism_fb_log.txt" in the
// working directory when FENNIK_PRISM_FBLOG is set (any value; read once).
// Only two frames out of every 150 of the first 6,000 are logged, so a long
// run gives a bounded file. Each thread logs against its own frame and tag.
#include <cstdint>

namespace Prism {

// The "no frame" value of a thread that never set one.
constexpr uint64_t FbLogNoFrame = UINT64_MAX;

bool fbLogEnabled();
// Whether frame n is one of the sampled frames (regardless of the switch).
bool fbLogFrameSelected(uint64_t n);
// Enabled and n is sampled.
bool fbLogFrame(uint64_t n);
// Sets the calling thread's frame and, when given, its tag.
void fbLogSetFrame(uint64_t n, const char* tag = nullptr);
// The calling thread's frame (FbLogNoFrame until set) and tag ("none" until
// set), which lines print as "[tag frame]".
uint64_t fbLogFrameNumber();
const char* fbLogTag();
// fbLogFrame of the calling thread's frame; false when it has none.
bool fbLogActive();
// Writes one line (no trailing newline in the format) and flushes. The file
// is created by the first line; when it cannot be opened nothing is written.
void fbLogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Prism
