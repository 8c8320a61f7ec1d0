#include "vector_paths.h"

namespace game::ucode {

namespace {

VectorPath widest_supported() {
    // Before main: the CPU feature table may not be filled in yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? VectorPath::avx2 : VectorPath::baseline;
}

VectorPath current = widest_supported();

} // namespace

VectorPath vector_path() { return current; }

VectorPath widest_vector_path() { return widest_supported(); }

bool vector_path_supported(VectorPath path) { return path <= widest_supported(); }

void set_vector_path(VectorPath path) {
    if (vector_path_supported(path)) {
        current = path;
    }
}

} // namespace game::ucode
