#pragma once
// The texture cache as workload rendering sees it: its slots for the pairs'
// draws, its look-ups for reinterpretations, and a lock counter that keeps
// the textures a frame samples alive until its GPU work has finished.
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/framebuffers/texture_slots.h"

namespace Prism {

struct RenderTextureCache : TextureCacheLookup, TextureSlotSource {
    virtual void incrementLockCounter() = 0;
    virtual void decrementLockCounter() = 0;
    // Returns once the uploads queued so far are done; a cache that uploads
    // at once has nothing to wait for.
    virtual void waitForUploads() {}
};

} // namespace Prism
