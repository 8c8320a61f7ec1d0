/*
 * Gives each render interface a serial and keeps a registry of the live ones, so a texture can be
 * handed back by serial after its interface is gone. Handles wait in the interface's queue until
 * release_pending_textures drains it. One mutex guards both the registry and the queues. The
 * matrix helpers at the end are independent of this.
 */
#include "uidoc/render.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace uidoc {

namespace {
// Counting from 1 keeps 0 from naming an interface.
std::atomic<std::uint64_t> next_serial{1};

// Live interfaces by serial, so that elements can hand textures back to
// the interface that made them without keeping a pointer to it.
struct InterfaceRegistry {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, RenderInterface*> interfaces;
};
InterfaceRegistry& interface_registry() {
  static InterfaceRegistry r;
  return r;
}
}  // namespace

RenderInterface::RenderInterface() : serial_(next_serial++) {
  std::lock_guard lock(interface_registry().mutex);
  interface_registry().interfaces[serial_] = this;
}

RenderInterface::~RenderInterface() {
  std::lock_guard lock(interface_registry().mutex);
  interface_registry().interfaces.erase(serial_);
}

void RenderInterface::release_pending_textures() {
  std::vector<TextureHandle> pending;
  {
    std::lock_guard lock(interface_registry().mutex);
    // The queue is taken under the lock but released outside it, so a release that queues another
    // texture cannot deadlock.
    pending.swap(pending_releases_);
  }
  for (TextureHandle handle : pending) release_texture(handle);
}

void release_texture_later(std::uint64_t serial, TextureHandle handle) {
  std::lock_guard lock(interface_registry().mutex);
  auto found = interface_registry().interfaces.find(serial);
  // With the interface gone the handle is simply dropped.
  if (found != interface_registry().interfaces.end()) found->second->pending_releases_.push_back(handle);
}

Matrix4 identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Column-major: row r of column c is at 4 * c + r. The product applies b first, then a.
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
