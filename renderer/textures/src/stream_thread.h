#pragma once
// One "Prism Stream" thread of the texture cache: takes the newest stream
// request, reads the file through its pack, decodes it on its own copy
// queue ("Prism Stream Worker") and hands the texture to the upload thread.
#include <atomic>
#include <memory>
#include <thread>

#include "prism/frame/queue_worker.h"
#include "rhi/rhi.h"

namespace Prism {

class TextureCache;

struct StreamThread {
    // The thread may be refused by the system (started() false), told.
    explicit StreamThread(TextureCache* textureCache);
    // Stops and joins the thread; what it has not taken stays queued.
    ~StreamThread();
    bool started() const { return thread.joinable(); }
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;

    void loop();

    std::unique_ptr<QueueWorker> worker;
    TextureCache* textureCache;
    std::atomic<bool> running{true};
    std::unique_ptr<rhi::RenderBuffer> uploadBuffer; // staging of the last decoded file
    std::thread thread;                              // last: started once the rest exists
};

} // namespace Prism
