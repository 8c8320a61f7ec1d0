#pragma once
// What the renderer application does with each graphics task and each
// screen update the graphics thread hands it: the task's microcode is
// identified and its display list run (or a raw RDP command list), the
// configuration-save request is served after each list, and a screen update
// takes a snapshot of the video registers for the State. The application
// supplies its objects through the setup record; tests supply fakes.
#include <cstdint>
#include <functional>

#include "osemu/rsp_task.h"
#include "osemu/vi.h"
#include "prism/configuration_file.h"
#include "prism/dl/display_list_interpreter.h"
#include "prism/frame/timing.h"
#include "prism/frame/vi.h"

namespace Prism {

struct DisplayListProcessorSetup {
    State* state = nullptr;
    DisplayListInterpreter* interpreter = nullptr;
    ProfilingTimer* displayListTimer = nullptr; // intervals between display lists
    ProfilingTimer* screenTimer = nullptr;      // intervals between screen updates
    // The renderer's configuration file and the record it saves.
    const ConfigurationFile* configurationFile = nullptr;
    const UserConfiguration* configuration = nullptr;
    // Whether the render side has applied the current configuration (read
    // under the shared state's mutex).
    std::function<bool()> configurationApplied;
    // Whether the debugger holds rendering paused.
    std::function<bool()> renderingPaused;
    // Runs before each screen update (the window's event filter).
    std::function<void()> beforeScreenUpdate;
    // The video registers of the current screen update.
    const osemu::ViRegisters* viRegisters = nullptr;
};

class DisplayListProcessor {
public:
    explicit DisplayListProcessor(const DisplayListProcessorSetup& setup) : setup(setup) {}

    // One graphics task: the RSP is reset, the task's microcode loaded and
    // its display list run.
    void sendDisplayList(const OSTask& task);
    // A display list (isHLE) or a raw RDP command list in console memory
    // from `start` to `end` (0: none).
    void processDisplayLists(uint8_t* memory, uint32_t start, uint32_t end, bool isHLE);
    void updateScreen();
    // The register values as the screen update reads them.
    static VI readVI(const osemu::ViRegisters& registers);

private:
    DisplayListProcessorSetup setup;
};

} // namespace Prism
