#pragma once
// Everything the renderer picks a raster pipeline from: the ubershader set,
// which draws any draw call at once, and the specialised shaders compiled
// in the background on "Prism Shader" threads, one per distinct shader
// description, which replace the ubershader once they exist. Nothing is
// kept on disk: every run compiles its shaders again.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "rhi/rhi.h"
#include "shaders/raster_shader.h"
#include "shaders/raster_shader_uber.h"
#include "shaders/shader_compiler.h"
#include "shaders/shader_description.h"

namespace Prism {

struct ShaderLibrary;

class RasterShaderCache {
public:
    class CompilerThread {
    public:
        // The thread may be refused by the system (started() false), told.
        explicit CompilerThread(RasterShaderCache* cache);
        // Stops and joins the thread.
        ~CompilerThread();
        bool started() const { return thread.joinable(); }
        // Asks the thread to stop after its current compile, without waiting.
        void requestStop();
        CompilerThread(const CompilerThread&) = delete;
        CompilerThread& operator=(const CompilerThread&) = delete;

    private:
        void loop();

        RasterShaderCache* cache;
        std::atomic<bool> running{true};
        std::thread thread;
    };

    // Thread counts for a machine with this many hardware threads (0 counts
    // as 1): half of them compile, all but two create ubershader pipelines.
    struct ThreadCounts {
        uint32_t compile;
        uint32_t ubershader;
    };
    static ThreadCounts threadCountsFor(uint32_t hardwareThreads);

    RasterShaderCache(uint32_t threadCount, uint32_t ubershaderThreadCount);
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Builds a new ubershader set (its pipelines may still be in creation)
    // and, for SPIR-V, parses the specialisable programs again. Only while
    // no compile runs and the queue is empty.
    void setup(rhi::RenderDevice* device, rhi::RenderShaderFormat shaderFormat, const ShaderLibrary* shaderLibrary,
               const rhi::RenderMultisampling& multisampling);
    // Queues the description unless its hash was submitted before.
    void submit(const ShaderDescription& description);
    // The compiled shader for the description's hash, or null; valid until
    // clearSpecializedShaders or destruction.
    const RasterShader* getSpecializedShader(const ShaderDescription& description) const;
    RasterShaderUber* getUbershader() const { return ubershader.get(); }
    uint32_t specializedShaderCount() const;
    // Descriptions waiting for a compile thread.
    uint32_t queuedDescriptionCount();
    // Drops the queue, then returns once every compile thread waits for work.
    void clearPendingQueue();
    // Compiles the queued descriptions on the calling thread, then returns
    // once every compile thread waits for work: each description submitted
    // so far has its shader (or failed).
    void compileQueued();
    // Destroys every compiled shader and forgets every submission.
    void clearSpecializedShaders();
    // Stops and joins the compile threads (each finishes at most one more
    // compile); queued descriptions are dropped. Destruction does this first.
    void stopCompilerThreads();
    // Compiles that failed; their draws keep the ubershader.
    uint32_t failedCompileCount() const { return failedCompiles.load(); }

private:
    friend class CompilerThread;
    void compile(const ShaderDescription& description);

    rhi::RenderDevice* device = nullptr;
    std::unique_ptr<RasterShaderUber> ubershader;
    RasterSpirvModules spirvModules;
    std::mutex submissionMutex;
    std::deque<ShaderDescription> descQueue;
    std::mutex descQueueMutex;
    int32_t activeThreads = 0;
    std::condition_variable descQueueChanged;
    std::condition_variable threadIdle;
    std::unordered_map<uint64_t, bool> submittedDescriptions;
    std::unordered_map<uint64_t, std::unique_ptr<RasterShader>> shaderMap;
    mutable std::mutex shaderMapMutex;
    std::vector<std::unique_ptr<CompilerThread>> compilerThreads;
    uint32_t ubershaderThreadCount = 1;
    rhi::RenderShaderFormat shaderFormat = rhi::RenderShaderFormat::UNKNOWN;
    std::unique_ptr<ShaderCompiler> shaderCompiler;
    rhi::RenderMultisampling multisampling;
    std::atomic<uint32_t> failedCompiles{0};
};

} // namespace Prism
