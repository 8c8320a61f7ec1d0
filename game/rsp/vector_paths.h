#pragma once
// The instruction sets the sample commands' hot loops are built for. The
// program runs on any x86-64 (SSE2); where the CPU has AVX2 the ADPCM
// decoder, the resampler and the envelope mixer take wider forms, picked
// once at start-up. Every form gives the same results bit for bit, and the
// tests run each one the machine has.
#include <cstdint>

namespace game::ucode {

enum class VectorPath : uint8_t { baseline, avx2 };

// The path in use: the widest the CPU has, unless set.
VectorPath vector_path();
VectorPath widest_vector_path();
bool vector_path_supported(VectorPath path);
// For tests and benchmarks: the path from now on (one the CPU has; others
// are ignored). Only between tasks: the task thread reads it.
void set_vector_path(VectorPath path);

} // namespace game::ucode

// A wider form's translation unit includes the headers it shares with the
// baseline first and builds its own code between these two, so that the
// shared inline code stays baseline and no wider copy of it can stand in
// for the baseline's at link time. Headers built once per instruction set
// (everything in them internal) go inside.
#if defined(__clang__)
#define FENNIK_BEGIN_AVX2 _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define FENNIK_END_AVX2 _Pragma("clang attribute pop")
#else
#define FENNIK_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define FENNIK_END_AVX2 _Pragma("GCC pop_options")
#endif
