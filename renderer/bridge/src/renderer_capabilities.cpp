/*
 * Keeps the last recorded MSAA level in an atomic shared between threads; 0 until one is recorded.
 */
#include "hostui/renderer_capabilities.h"

#include <atomic>

namespace hostui::renderer {

namespace {
std::atomic<int> max_msaa_level{0};
} // namespace

int get_max_msaa_level() { return max_msaa_level.load(); }
void record_max_msaa_level(int level) { max_msaa_level.store(level); }

} // namespace hostui::renderer
