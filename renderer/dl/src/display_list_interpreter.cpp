// The display-list walk, the raw RDP walk with its carry-over, and the
// microcode load with its optional log and dump.
#include "prism/dl/display_list_interpreter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handler_support.h"
#include "prism/host_values.h"

namespace Prism {
namespace {

// Runs the commands of a display list, or of a raw RDP stream, by looking each one up in a table
// of handlers. loadMicrocode picks the table that runHLE reads for each opcode, while raw commands
// go through the RDP table that setState hands over. Handlers get the cursor by reference and may
// move it; a null cursor ends either walk, which is how stopList works from inside a handler. A
// raw stream may end in the middle of a command, so runRDP keeps the first part in the RDP state
// and completes it on the next call.
constexpr uint32_t UcodeDumpBytes = 8192;

// Indexed by the ListStop value, so the order must follow that enum. The assertion checks only the
// number of entries: two swapped messages would still compile.
const char* const stopMessages[] = {
    "Display list command outside console memory; the list ends here.\n",
    "Display list ran past its command budget without ending; the list ends here.\n",
    "Display list calls nested too deeply; the list ends here.\n",
};
static_assert(std::size(stopMessages) == size_t(ListStop::Count));

// One bit for each ListStop reason already printed, shared by the whole process.
std::atomic<uint32_t> reportedStops{0};
std::atomic<bool> reportedUnknownMicrocode{false};

// Once per process, to the player in the window: the game runs on but nothing
// of it can be drawn, and the menu and the quit prompt still answer over it.
void reportUnknownMicrocode() {
    if (reportedUnknownMicrocode.exchange(true)) return;
    host_values::PlayerMessage* tell = host_values::tell_player.load(std::memory_order_relaxed);
    if (tell == nullptr) return;
    tell(
        "This game's graphics cannot be drawn: this cartridge brings graphics code of its own (as a modified one "
        "may), and only the US release's can be shown here, so the window stays black. Escape opens the menu: its "
        "Launcher button goes back to the launcher, where the cartridge button takes another ROM (the US release, "
        "or a hack that keeps its graphics code); its quit button ends the program; closing the window asks "
        "first.");
}

void dumpMicrocode(const State& state, const std::filesystem::path& path, uint32_t text) {
    if (path.empty()) return;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    // A text address past the end of memory leaves 0 bytes to write and so an empty file. With
    // 0x400000 bytes of memory and text at 0x3FF000, 0x1000 bytes remain and the dump is cut to
    // those 4096.
    const uint32_t available = text < state.rdramSize ? state.rdramSize - text : 0;
    std::fwrite(state.rdram + text, 1, std::min(UcodeDumpBytes, available), file);
    std::fclose(file);
}

} // namespace

void stopList(const DisplayList*& cursor, ListStop reason) {
    cursor = nullptr;
    const uint32_t bit = 1u << uint32_t(reason);
    // fetch_or returns the bits from before the call, so only the first stop for a reason prints,
    // even with several threads.
    if ((reportedStops.fetch_or(bit) & bit) == 0) std::fputs(stopMessages[uint32_t(reason)], stderr);
}

DisplayListInterpreter::DisplayListInterpreter() : extendedHandler(GBIDatabase::extendedHandlerTable()) {}

void DisplayListInterpreter::setState(State* owner) {
    state = owner;
    state->rdp->setCommandTable(gbiDatabase.rdpCommandTable());
}

void DisplayListInterpreter::loadMicrocode(uint32_t text, uint32_t data, bool isTaskStart) {
    // In a reload the draw call gathered so far goes out before the new table and the hook can
    // change the state.
    if (!isTaskStart) state->flushDrawCall();
    // Keeps 24 address bits and rounds down to 8 bytes: 0x80123457 becomes 0x123450. Callers may
    // therefore pass addresses with their upper bits set.
    text &= 0xFFFFF8;
    data &= 0xFFFFF8;
    // Detection runs only when the address pair changes. A failed result is kept as well: gbi
    // stays null, and nothing is reported again, until another pair arrives.
    if (text != lastTextAddress || data != lastDataAddress) {
        gbi = gbiDatabase.detect(state->rdram, state->rdramSize, text, data);
        if (gbi != nullptr) {
            state->rsp->setGBI(*gbi);
        } else {
            reportUnknownMicrocode();
        }
        lastTextAddress = text;
        if (std::getenv("PRISM_UCODE_LOG") != nullptr) {
            std::printf("[ucode] text=%08X data=%08X\n", text, data);
            std::fflush(stdout);
            dumpMicrocode(*state, ucodeDumpPath, text);
        }
        lastDataAddress = data;
    }
    if (gbi == nullptr) return;
    // The hook runs on each load, even when the pair is unchanged and detection was skipped.
    const GBIHook hook = isTaskStart ? gbi->taskStartHook : gbi->reloadHook;
    if (hook != nullptr) hook(*state);
}

void DisplayListInterpreter::beginList(uint32_t address) {
    state->startDisplayListTimer();
    state->lastDisplayListAddress = address;
    state->displayListCounter++;
}

void DisplayListInterpreter::runHLE(uint32_t address, const DisplayList* first) {
    beginList(address);
    // Return addresses left by a list that was stopped early point into an
    // earlier frame's lists; a normal list leaves none.
    state->displayListStack.clear();
    uint64_t budget = commandBudget;
    const DisplayList* cursor = first;
    while (cursor != nullptr) {
        // Tested for each command, not once before the loop, because a handler can reload the
        // microcode in mid-list and leave gbi null.
        if (gbi == nullptr) break; // no microcode identified: nothing can run
        if (!commandInside(*state, cursor)) {
            stopList(cursor, ListStop::OutsideMemory);
            break;
        }
        // The test comes before the decrement takes effect: a budget of 2 runs two commands and
        // stops at the third.
        if (budget-- == 0) {
            stopList(cursor, ListStop::CommandBudget);
            break;
        }
        const uint8_t op = cursor->opcode();
        // Zero means that extended mode is off, so opcode 0 still reaches the ordinary map. When
        // on, the extended opcode hides the map's own entry.
        if (extendedOpcode != 0 && op == extendedOpcode) {
            extendedHandler(*state, cursor);
        } else if (const GBIHandler handler = gbi->map[op]; handler != nullptr) {
            handler(*state, cursor);
        }
        // Handlers leave the cursor on the last command they used. A call pushes its own address,
        // so after the return this step lands on the command behind the call. Null must stay null,
        // or the loop would go on.
        if (cursor != nullptr) cursor++;
    }
    state->endDisplayListTimer();
}

void DisplayListInterpreter::dispatchRaw(const uint8_t* command) {
    const GBI* table = static_cast<const GBI*>(state->rdp->commandTable);
    // Byte 3 is the top byte of the first word, as words are in host order; its low six bits are
    // the command id.
    const GBIHandler handler = table->map[command[3] & 0x3F];
    if (handler == nullptr) return;
    const DisplayList* cursor = reinterpret_cast<const DisplayList*>(command);
    handler(*state, cursor);
}

void DisplayListInterpreter::runRDP(uint32_t address, const uint8_t* begin, const uint8_t* end) {
    beginList(address);
    RDP& rdp = *state->rdp;
    if (begin < end && rdp.pendingCommandMissing != 0) {
        // If a 32-byte command had 24 bytes in the last stream, 8 are missing: they are copied in
        // behind the 24, the whole is dispatched, and the walk starts 8 bytes into this stream.
        const uint32_t taken = uint32_t(std::min<ptrdiff_t>(rdp.pendingCommandMissing, end - begin));
        std::memcpy(rdp.pendingCommand.data() + rdp.pendingCommandBytes, begin, taken);
        begin += taken;
        if (taken < rdp.pendingCommandMissing) {
            rdp.pendingCommandBytes += taken;
            rdp.pendingCommandMissing -= taken;
            state->endDisplayListTimer();
            return;
        }
        dispatchRaw(rdp.pendingCommand.data());
        rdp.pendingCommandBytes = 0;
        rdp.pendingCommandMissing = 0;
    }
    const uint8_t* cursor = begin;
    while (cursor != nullptr && cursor < end) {
        const uint8_t id = cursor[3] & 0x3F;
        uint32_t size = 1;
        if (extendedOpcode != 0 && id == extendedOpcode) {
            const DisplayList* command = reinterpret_cast<const DisplayList*>(cursor);
            extendedHandler(*state, command);
            cursor = reinterpret_cast<const uint8_t*>(command);
        } else {
            // Lengths count 8-byte units, so a length of 2 means 16 bytes. The handler moves only
            // its own copy of the cursor, and this size does the stepping.
            size = rdp.commandLengths[id];
            const ptrdiff_t bytes = ptrdiff_t(size) * 8;
            if (end - cursor < bytes) {
                const uint32_t present = uint32_t(end - cursor);
                std::memcpy(rdp.pendingCommand.data(), cursor, present);
                rdp.pendingCommandBytes = present;
                rdp.pendingCommandMissing = uint32_t(bytes) - present;
                break;
            }
            dispatchRaw(cursor);
        }
        if (cursor != nullptr) cursor += size * 8;
    }
    state->endDisplayListTimer();
}

} // namespace Prism
