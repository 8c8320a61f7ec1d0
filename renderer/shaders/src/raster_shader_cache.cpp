/*
 * Compiles specialised raster shaders in the background and hands them out once they are ready.
 * submit lets each description hash through once and queues it, a compiler thread takes it from
 * the queue, compile builds the shader and stores it by hash, and getSpecializedShader returns
 * null until then. The queue, the submitted hashes and the finished shaders have a mutex each, and
 * no method holds two at once. activeThreads, guarded by the queue's mutex, counts threads that
 * are not waiting for work, which lets callers wait for quiet. setup must come before the first
 * compile.
 */
#include "shaders/raster_shader_cache.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/thread.h"
#include "prism/frame/thread.h"

namespace Prism {

RasterShaderCache::CompilerThread::CompilerThread(RasterShaderCache* cache) : cache(cache) {
    // Counted busy until it first waits, as the cache's waits expect.
    {
        std::lock_guard lock(cache->descQueueMutex);
        cache->activeThreads++;
    }
    thread = platform::start_optional_thread("shader compile thread",
                                             "draws keep the ubershaders where no thread compiles their own",
                                             [this] { loop(); });
    // A thread that never started will not run the decrement in loop, so its count is taken back
    // here; otherwise clearPendingQueue would wait forever.
    if (!thread.joinable()) {
        std::lock_guard lock(cache->descQueueMutex);
        cache->activeThreads--;
    }
}

RasterShaderCache::CompilerThread::~CompilerThread() {
    requestStop();
    if (thread.joinable()) thread.join();
}

void RasterShaderCache::CompilerThread::requestStop() {
    {
        // Under the queue's lock, so a thread between its test of `running`
        // and its wait cannot miss the wake-up.
        std::lock_guard lock(cache->descQueueMutex);
        running = false;
    }
    // All are woken because the threads share one condition variable, and a single wake-up could
    // reach a thread other than the one being stopped.
    cache->descQueueChanged.notify_all();
}

void RasterShaderCache::CompilerThread::loop() {
    Thread::setCurrentThreadName("Prism Shader");
    Thread::setCurrentThreadPriority(Thread::Idle);
    while (true) {
        bool taken = false;
        ShaderDescription description;
        {
            std::unique_lock lock(cache->descQueueMutex);
            // On the first pass this undoes the constructor's increment, on later passes the one
            // made after waking. Count and queue change under one lock, so a waiter never sees a
            // taken description without a busy thread.
            cache->activeThreads--;
            cache->threadIdle.notify_all();
            cache->descQueueChanged.wait(lock, [&] { return !running || !cache->descQueue.empty(); });
            cache->activeThreads++;
            if (!cache->descQueue.empty()) {
                description = cache->descQueue.front();
                cache->descQueue.pop_front();
                taken = true;
            }
        }
        // Runs without the lock, so other threads can take work and submit can add it meanwhile. A
        // thread told to stop while the queue holds work may still finish one description before
        // it leaves.
        if (taken) cache->compile(description);
        if (!running) return;
    }
}

RasterShaderCache::ThreadCounts RasterShaderCache::threadCountsFor(uint32_t hardwareThreads) {
    const uint32_t n = std::max(hardwareThreads, 1u);
    // Half the hardware threads first, then all but two, neither below one: 8 gives {4, 6}, while
    // 2, 1 and an unknown count of 0 give {1, 1}.
    return {std::max(n / 2, 1u), n > 2 ? n - 2 : 1u};
}

RasterShaderCache::RasterShaderCache(uint32_t threadCount, uint32_t ubershaderThreadCount)
    : ubershaderThreadCount(std::max(ubershaderThreadCount, 1u)), shaderCompiler(std::make_unique<ShaderCompiler>()) {
    try {
        for (uint32_t i = 0; i < threadCount; i++) {
            auto thread = std::make_unique<CompilerThread>(this);
            // One refusal ends the attempts. The cache then works with the threads it has, or with
            // none, in which case compileQueued can do the work on its caller's thread.
            if (!thread->started()) break;
            compilerThreads.push_back(std::move(thread));
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the threads already running are
        // stopped here.
        stopCompilerThreads();
        throw;
    }
}

RasterShaderCache::~RasterShaderCache() {
    stopCompilerThreads();
    // The threads are joined first because compile hands this object to the shaders it builds.
    shaderCompiler.reset();
}

void RasterShaderCache::stopCompilerThreads() {
    // Every thread is told first, so none goes on taking work while another
    // is joined.
    for (const auto& thread : compilerThreads) thread->requestStop();
    // Destroying the entries joins the threads. This must happen before the lock below is taken,
    // since a waking thread needs that same mutex in order to leave its wait.
    compilerThreads.clear();
    std::lock_guard lock(descQueueMutex);
    descQueue.clear();
    // A thread leaves loop still counted as busy, so the count is set back to zero once all are
    // joined.
    activeThreads = 0;
}

// Replaces fields that compile reads without a lock, so no compile may be under way during the
// call.
void RasterShaderCache::setup(rhi::RenderDevice* newDevice, rhi::RenderShaderFormat format,
                              const ShaderLibrary* shaderLibrary, const rhi::RenderMultisampling& newMultisampling) {
    device = newDevice;
    shaderFormat = format;
    multisampling = newMultisampling;
    // The new set exists before the old one goes (its destruction waits for
    // its creation threads).
    ubershader = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, shaderLibrary,
                                                    ubershaderThreadCount);
    if (shaderFormat == rhi::RenderShaderFormat::SPIRV) RasterShader::loadSpirvModules(spirvModules);
}

void RasterShaderCache::submit(const ShaderDescription& description) {
    const uint64_t hash = description.hash();
    {
        std::lock_guard lock(submissionMutex);
        // Indexing inserts false for a new hash, so the first caller goes on and later ones
        // return. The mark stays after a failed compile too, so a failing description is not
        // retried until clearSpecializedShaders.
        bool& submitted = submittedDescriptions[hash];
        if (submitted) return;
        submitted = true;
    }
    {
        std::lock_guard lock(descQueueMutex);
        descQueue.push_back(description);
    }
    descQueueChanged.notify_all();
}

void RasterShaderCache::compile(const ShaderDescription& description) {
    const uint64_t hash = description.hash();
    try {
        const RasterShaderUber* set = ubershader.get();
        if (set == nullptr) throw std::runtime_error("the cache is not set up");
        auto shader = std::make_unique<RasterShader>(device, description, set->pipelineLayout.get(), shaderFormat,
                                                     multisampling, shaderCompiler.get(), spirvModules,
                                                     set->textureArraySize);
        // Taken only after the shader is built, so lookups are not held up by a compile.
        std::lock_guard lock(shaderMapMutex);
        shaderMap[hash] = std::move(shader);
    } catch (const std::exception& error) {
        // Its draws keep the ubershader; the thread goes on serving the queue.
        std::fprintf(stderr, "Prism Shader: no specialised shader for description %016llx: %s\n",
                     static_cast<unsigned long long>(hash), error.what());
        failedCompiles++;
    } catch (...) {
        std::fprintf(stderr, "Prism Shader: no specialised shader for description %016llx\n",
                     static_cast<unsigned long long>(hash));
        failedCompiles++;
    }
}

// The map keeps ownership. The pointer is good until the entry is replaced or
// clearSpecializedShaders runs.
const RasterShader* RasterShaderCache::getSpecializedShader(const ShaderDescription& description) const {
    const uint64_t hash = description.hash();
    std::lock_guard lock(shaderMapMutex);
    const auto found = shaderMap.find(hash);
    return found != shaderMap.end() ? found->second.get() : nullptr;
}

uint32_t RasterShaderCache::specializedShaderCount() const {
    std::lock_guard lock(shaderMapMutex);
    return uint32_t(shaderMap.size());
}

uint32_t RasterShaderCache::queuedDescriptionCount() {
    std::lock_guard lock(descQueueMutex);
    return uint32_t(descQueue.size());
}

// Drops what is queued, then waits for compiles already under way. The wait releases the mutex,
// without which the busy threads could not report themselves idle.
void RasterShaderCache::clearPendingQueue() {
    std::unique_lock lock(descQueueMutex);
    descQueue.clear();
    threadIdle.wait(lock, [&] { return activeThreads <= 0; });
}

// Works through the queue on the calling thread alongside the compiler threads, then waits for the
// descriptions those have taken.
void RasterShaderCache::compileQueued() {
    std::unique_lock lock(descQueueMutex);
    while (!descQueue.empty()) {
        const ShaderDescription description = descQueue.front();
        descQueue.pop_front();
        // Counted as a compile thread at work, so a clearPendingQueue meanwhile
        // waits for it too.
        activeThreads++;
        lock.unlock();
        compile(description);
        lock.lock();
        activeThreads--;
    }
    threadIdle.notify_all();
    threadIdle.wait(lock, [&] { return activeThreads <= 0; });
}

void RasterShaderCache::clearSpecializedShaders() {
    {
        // Shaders go before the marks. The other way round, a description submitted and compiled
        // in between would lose its shader yet remain marked, and would never be built again.
        std::lock_guard lock(shaderMapMutex);
        shaderMap.clear();
    }
    std::lock_guard lock(submissionMutex);
    submittedDescriptions.clear();
}

} // namespace Prism
