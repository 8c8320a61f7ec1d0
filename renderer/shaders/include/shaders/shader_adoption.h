#pragma once
// How many new specialised shaders a drawing path takes up in one workload.
// A device that builds a pipeline's program only when it first draws with it
// (the software device) builds, in the frame that first draws them, every
// specialised shader that frame takes up, one after another on its one
// queue, and every later frame and present waits behind them: a change of
// texture filtering, which changes every draw's description, stopped the
// picture and the menus over it for seconds (mostly the ubershader's
// programs, built for the scene's draws when they all fell back to it).
// There a path takes up one new shader a workload; a draw whose own shader
// it has not taken up yet draws with the shader of its other filtering when
// the path drew with that one before (filtering was just changed), else
// with the ubershader. A device that builds programs with their pipelines
// takes up every ready shader at once.
#include <atomic>
#include <cstdint>

#include "rhi/rhi.h"

namespace Prism {

class ShaderAdoption {
public:
    // The drawing paths, one bit each in a shader's record.
    enum Path : uint32_t { Window = 1, ConsoleMemory = 2 };
    explicit ShaderAdoption(Path path) : path(path) {}

    // At a workload's start: how many new shaders it may take up.
    void beginWorkload(uint32_t allowed) { remaining = limit = allowed; }
    // Whether the workload draws with the shader whose record of the paths
    // that drew with it is `drawnBy`: one this path drew with before, or a
    // new one while the workload may take one up.
    bool take(std::atomic<uint32_t>& drawnBy) {
        if (drewBefore(drawnBy)) return true;
        if (remaining == 0) return false;
        remaining--;
        drawnBy.fetch_or(path, std::memory_order_relaxed);
        return true;
    }

    // Whether the path takes up a limited number a workload.
    bool limited() const { return limit != UINT32_MAX; }
    // Whether the path drew with the shader of this record before.
    bool drewBefore(const std::atomic<uint32_t>& drawnBy) const {
        return (drawnBy.load(std::memory_order_relaxed) & path) != 0;
    }

    // New shaders a workload may take up on a device with these capabilities.
    static uint32_t allowedPerWorkload(const rhi::RenderDeviceCapabilities& capabilities) {
        return capabilities.programsBuiltAtFirstDraw ? 1 : UINT32_MAX;
    }

private:
    Path path;
    uint32_t remaining = UINT32_MAX;
    uint32_t limit = UINT32_MAX;
};

} // namespace Prism
