#include "uidoc/render.h"

#include <atomic>

namespace uidoc {

namespace {
std::atomic<std::uint64_t> next_serial{1};
}  // namespace

RenderInterface::RenderInterface() : serial_(next_serial++) {}

Matrix4 identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
  return out;
}

}  // namespace uidoc
