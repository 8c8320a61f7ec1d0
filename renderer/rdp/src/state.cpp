// The State's construction, setup, resets, return stack and interrupts.
#include <cstdlib>
#include <system_error>

#include "prism/dl/display_list_interpreter.h"
#include "prism/framebuffers/framebuffer_renderer.h"
#include "prism/framebuffers/rsp_processors.h"
#include "prism/rdp/state.h"

namespace Prism {

State::State(uint8_t* rdramBase, uint32_t size, uint32_t* interruptRegister, std::function<void()> interruptCheck)
    : rdram(rdramBase), rdramSize(size), miInterruptRegister(interruptRegister) {
    // Ids count up from 1.
    texturePool.nextId = 1;
    createDumpDirectory();
    checkInterrupts = std::move(interruptCheck);
    // Both processors keep a pointer back to this State, and reset() at the end calls into them,
    // so they must exist before it runs.
    rsp = std::make_unique<RSP>(this);
    rdp = std::make_unique<RDP>(this);
    reset();
}

State::~State() = default;

// Without the variable the directory stays empty, which dumpRectangle takes to mean that nothing
// is dumped.
void State::createDumpDirectory() {
    const char* folder = std::getenv("PRISM_DUMP_TEXTURES");
    if (folder == nullptr) return;
    // A folder that cannot be made is kept all the same: dumps then fail
    // file by file.
    std::error_code error;
    // The overload with an error code reports a failure there instead of throwing out of the
    // constructor.
    std::filesystem::create_directories(folder, error);
    textureDumpDirectory = folder;
}

// Hands out pointers into live texture memory, not a copy: what is hashed through it depends on
// which loads have been replayed so far.
TextureDumpSource State::textureDumpSource() const {
    return {rdp->tmem.data(), rdp->tmemLoadOperations.data(), rdram, rdramSize, &textureDumpDirectory};
}

void State::setup(const StateSetup& setup) {
    ext = setup;
    renderFramebufferCache = std::make_unique<RenderFramebufferCache>(ext.device);
    // Both stay null without a worker and a shader library, so later uses have to test them as
    // resetForConfigChange does.
    if (ext.framebufferGraphicsWorker != nullptr && ext.shaderLibrary != nullptr) {
        framebufferRenderer = std::make_unique<FramebufferRenderer>(ext.framebufferGraphicsWorker, ext.shaderLibrary);
        rspProcessor = std::make_unique<RSPProcessor>(ext.framebufferGraphicsWorker);
    }
    resetForConfigChange();
}

void State::reset() {
    rdramCheckPending = true;
    lastDisplayListAddress = 0;
    displayListCounter = 0;
    workloadCounter = 0;
    displayedBytesHash = 0;
    viUpdateCount = 0;
    lastScreenUpdate = VI{};
    viHistory = VIHistory{};
    lastWorkloadCursor = 0;
    lightsActive = false;
    s2dCommandGroup.key = 0;
    rsp->reset();
    rdp->reset();
    resetDrawCall();
}

// Drops what was built for the old sample count or color precision, then sets the new ones.
// Without a user configuration it falls back to one sample per pixel.
void State::resetForConfigChange() {
    const uint32_t samples = ext.userConfig != nullptr ? ext.userConfig->msaaSampleCount() : 1;
    const rhi::RenderMultisampling multisampling =
        ext.makeMultisampling ? ext.makeMultisampling(samples) : rhi::RenderMultisampling{};
    if (renderFramebufferCache) renderFramebufferCache->clear();
    renderTargetManager.targets.clear();
    renderTargetManager.setMultisampling(multisampling);
    renderTargetManager.setHighPrecision(ext.highPrecisionColor);
    dummyDepthTarget.reset();
    // Its dummies were made for the old sample count.
    if (framebufferRenderer) framebufferRenderer->releaseDummyTextures();
    if (ext.resetPipelineCache) ext.resetPipelineCache();
    updateSampleCountShift();
}

// Keeps the base-2 logarithm of the sample count, so 8 samples give a shift of 3. Any other count
// leaves the shift as it was.
void State::updateSampleCountShift() {
    switch (renderTargetManager.multisampling.sampleCount) {
    case 1: sampleCountShift = 0; break;
    case 2: sampleCountShift = 1; break;
    case 4: sampleCountShift = 2; break;
    case 8: sampleCountShift = 3; break;
    default: break;
    }
}

// Returns the most recently pushed cursor, or null once the stack is empty, so callers must test
// the result.
const uint8_t* State::popReturnAddress() {
    if (displayListStack.empty()) return nullptr;
    const uint8_t* cursor = displayListStack.back();
    displayListStack.pop_back();
    return cursor;
}

void State::raiseInterrupt(uint32_t bit) {
    *miInterruptRegister |= bit;
    // The bit is set before the callback runs, so that the check already sees it. Bits that were
    // pending stay set.
    if (checkInterrupts) checkInterrupts();
}

FramebufferPair& State::currentPair() {
    Workload& w = workload();
    if (w.fbPairCount == 0) {
        // Drawing before any image command goes to a pair for the images
        // the RDP holds.
        w.addFramebufferPair(rdp->colorImage.address, rdp->colorImage.fmt, rdp->colorImage.siz, rdp->colorImage.width,
                             rdp->depthAddress);
    }
    // The block above makes sure there is a pair: with a count of 0 this index would wrap.
    return w.fbPairs[w.fbPairCount - 1];
}

void State::processFreeCameraInput(const FreeCameraInput& input) {
    FreeCamera::processInput(freeCameraLastMouse, debuggerInspector.freeCamera, input);
}

void State::addDebuggerWarning(int32_t kind, std::string message, uint32_t index) {
    workload().debuggerWarnings.push_back({kind, std::move(message), index});
}

} // namespace Prism

namespace Prism {

void State::setExtendedGBIMode(uint8_t opcode) {
    // Without an interpreter the opcode is dropped.
    if (ext.interpreter != nullptr) ext.interpreter->extendedOpcode = opcode;
}

} // namespace Prism
