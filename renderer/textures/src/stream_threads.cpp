/*
 * Streams replacement textures in the background and keeps the timing counters for that work. A
 * thread moves a request out of the cache's shared queue, reads and decodes the file, waits for
 * the GPU copy and appends the result to a list under uploadMutex. streamMutex guards the queue
 * and activeStreamThreads, the number of threads not waiting for work; waitForStreams polls both
 * to learn when the streams are done. The counters have a mutex of their own, so reading them does
 * not hold up the queue.
 */
#include <chrono>

#include "platform/thread.h"
#include "prism/frame/thread.h"
#include "prism/texture_cache.h"
#include "stream_thread.h"

namespace Prism {

StreamThread::StreamThread(TextureCache* textureCache) : textureCache(textureCache) {
    worker = std::make_unique<QueueWorker>(textureCache->directWorker->device, "Prism Stream Worker",
                                           rhi::RenderCommandListType::COPY);
    // Counted busy until it first waits, so that no wait for the streams
    // returns before it has looked at the queue.
    {
        std::lock_guard lock(textureCache->streamMutex);
        textureCache->activeStreamThreads++;
    }
    thread = platform::start_optional_thread("texture pack stream thread",
                                             "texture packs are read by the threads that started, or stay off "
                                             "without one",
                                             [this] { loop(); });
    // A refused thread does not reach the decrement in loop, so its count is taken back here;
    // otherwise waitForStreams would go on waiting for it.
    if (!thread.joinable()) {
        std::lock_guard lock(textureCache->streamMutex);
        textureCache->activeStreamThreads--;
    }
}

StreamThread::~StreamThread() {
    {
        // Under the mutex, so a thread between its test and its wait still wakes.
        std::lock_guard lock(textureCache->streamMutex);
        running = false;
    }
    textureCache->streamRequestsChanged.notify_all();
    // Joined before the staging buffer and the worker are released, because loop uses both until
    // it returns.
    if (thread.joinable()) thread.join();
    uploadBuffer.reset();
    worker.reset();
}

void StreamThread::loop() {
    Thread::setCurrentThreadName("Prism Stream");
    Thread::setCurrentThreadPriority(Thread::BelowNormal);
    TextureCache& cache = *textureCache;
    std::vector<uint8_t> bytes;
    while (running) {
        StreamRequest request;
        {
            std::unique_lock lock(cache.streamMutex);
            // The count drops and rises again under the same mutex that guards the queue, so
            // waitForStreams cannot see an empty queue and a zero count while a request is passing
            // from the queue to this thread.
            cache.activeStreamThreads--;
            cache.streamRequestsChanged.wait(lock, [&] { return !running || !cache.streamRequests.empty(); });
            cache.activeStreamThreads++;
            if (cache.streamRequests.empty()) continue;
            request = std::move(cache.streamRequests.back());
            cache.streamRequests.pop_back();
        }
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&] {
            return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                  start)
                                .count());
        };
        // The pack loader replaces the file systems only while no thread is busy.
        const auto& fileSystems = cache.textureMap.replacementMap.fileSystems;
        // An index past the loaded file systems gives null, which is handled below like a failed
        // read.
        const FileSystem* fs =
            request.databaseIndex < fileSystems.size() ? fileSystems[request.databaseIndex].get() : nullptr;
        const bool loaded = fs != nullptr && fs->loadWhole(request.relativePath, bytes);
        // Failed reads are timed and counted too; decoding and the GPU copy are not part of the
        // time.
        cache.addStreamTime(elapsed());
        if (!loaded) continue;

        rhi::RenderCommandList* list = worker->commandList.get();
        list->begin();
        std::unique_ptr<Texture> texture =
            TextureCache::loadTextureFromBytes(worker->device, list, bytes, uploadBuffer);
        // The list is closed even when decoding failed, so the next request can begin it again; a
        // failed one is not executed.
        list->end();
        if (!texture) continue;
        worker->execute();
        // The copy has to be finished before the texture is handed on, and before the next decode
        // replaces the uploadBuffer it reads from.
        worker->wait();
        // The pack loader waits for its preloads and takes them itself.
        const bool preload = request.preload;
        {
            std::lock_guard lock(cache.uploadMutex);
            (preload ? cache.preloadResults : cache.streamResults)
                .push_back(StreamResult{std::move(texture), request.databaseIndex, std::move(request.relativePath),
                                        preload, request.generation});
        }
        if (!preload) cache.uploadQueueChanged.notify_all();
    }
}

// With clearQueue the waiting requests are dropped, but files already taken by a thread are still
// finished and delivered.
void TextureCache::waitForStreams(bool clearQueue) {
    if (clearQueue) {
        std::lock_guard lock(streamMutex);
        streamRequests.clear();
    }
    while (true) {
        {
            std::lock_guard lock(streamMutex);
            if (streamRequests.empty() && activeStreamThreads <= 0) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

uint64_t TextureCache::averageStreamTime() {
    std::lock_guard lock(streamStatisticsMutex);
    // A nonzero total means at least one file was counted, so this test also rules out a division
    // by zero.
    return streamTimeTotal == 0 ? 0 : streamTimeTotal / streamedCount;
}

uint64_t TextureCache::streamedFileCount() {
    std::lock_guard lock(streamStatisticsMutex);
    return streamedCount;
}

void TextureCache::resetStreamStatistics() {
    std::lock_guard lock(streamStatisticsMutex);
    streamTimeTotal = 0;
    streamedCount = 0;
}

void TextureCache::addStreamTime(uint64_t microseconds) {
    std::lock_guard lock(streamStatisticsMutex);
    streamTimeTotal += microseconds;
    streamedCount++;
}

} // namespace Prism
