#pragma once
// Runs one task's display list (or a raw RDP command list) through the
// handlers of the microcode the task uses. The walk stays inside console
// memory, stops after a generous command budget, and keeps a raw command cut
// at the end of one command buffer until the next one completes it.
#include <cstdint>
#include <filesystem>

#include "prism/dl/gbi.h"

namespace Prism {

struct DisplayListInterpreter {
    // Commands one task may run before its list is taken to loop for ever.
    static constexpr uint64_t DefaultCommandBudget = uint64_t(1) << 24;
    // Nested display-list calls before the list is taken to recurse for ever.
    static constexpr size_t MaxReturnDepth = 4096;

    State* state = nullptr;
    GBIDatabase gbiDatabase;
    GBI* gbi = nullptr; // the microcode identified last; null when unknown
    uint8_t extendedOpcode = 0; // 0: extended commands off
    GBIHandler extendedHandler;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;
    // Where PRISM_UCODE_LOG writes the microcode's first 8 KiB: the
    // application's data folder; a tool running the interpreter alone writes
    // it into its working folder. Empty: nowhere.
    std::filesystem::path ucodeDumpPath = "ucode.bin";
    uint64_t commandBudget = DefaultCommandBudget;

    DisplayListInterpreter();
    void setState(State* owner);

    // Identifies a new text/data pair (physical addresses) and runs the
    // microcode's task-start hook, or, for a load from a display list, its
    // reload hook.
    void loadMicrocode(uint32_t textAddress, uint32_t dataAddress, bool isTaskStart);
    // A display list at a physical address; `first` points at it in console
    // memory.
    void runHLE(uint32_t address, const DisplayList* first);
    // Raw RDP commands in [begin, end).
    void runRDP(uint32_t address, const uint8_t* begin, const uint8_t* end);

private:
    void beginList(uint32_t address);
    void dispatchRaw(const uint8_t* command);
};

// Why a list was ended early; each reason is printed once per process.
enum class ListStop : uint32_t { OutsideMemory, CommandBudget, ReturnDepth, Count };
// Ends the list at `cursor` (null) and reports the reason.
void stopList(const DisplayList*& cursor, ListStop reason);

} // namespace Prism
