// Matrix groups: the tags a display list gives the matrices it loads, kept on
// a world and a projection stack and edited after the fact by address; and
// the light setters of the game's own microcode.
#include <algorithm>
#include <cmath>

#include "console_reads.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// Copies the modes (everything after the id) from one record to another.
void copyModes(MatrixGroup& to, const MatrixGroup& from) {
    // The whole-record assignment overwrites the id, so it is saved and put back.
    const uint32_t id = to.id;
    to = from;
    to.id = id;
}

} // namespace

// With `edit`, id is an address and records already in the workload are rewritten; the stacks are
// not touched. Otherwise the group becomes the top of its stack and is registered at the next
// draw.
void RSP::setMatrixGroup(uint32_t id, bool push, bool projection, const MatrixGroup& modes, bool edit) {
    if (edit) {
        DrawData& data = state->workload().drawData;
        const uint32_t address = segmentedToPhysical(id);
        for (const MatrixAddressEntry& entry : data.matrixAddresses) {
            // The search goes on after a match, because a matrix loaded several times has several
            // entries.
            if (entry.address != address) continue;
            uint32_t record;
            if (projection && entry.index < data.viewProjMatrixGroups.size()) record = data.viewProjMatrixGroups[entry.index];
            else if (entry.index < data.worldMatrixGroups.size()) record = data.worldMatrixGroups[entry.index];
            else continue;
            // Only records that allow editing change. copyModes also replaces the `edit` field, so
            // the new modes decide whether a later edit is accepted.
            if (record < data.matrixGroups.size() && data.matrixGroups[record].edit == 1) {
                copyModes(data.matrixGroups[record], modes);
            }
        }
        return;
    }
    RSPMatrixGroupStack& groups = projection ? projGroupStack : worldGroupStack;
    // A push on a full stack replaces the top instead. The new top needs no copy of the old one,
    // since modes and id are both written below.
    if (push && groups.size < RSPMatrixGroupStack::Capacity) groups.size++;
    MatrixGroup& top = groups.records[groups.size - 1];
    copyModes(top, modes);
    top.id = id;
    groups.changed = true;
}

void RSP::popMatrixGroup(uint32_t count, bool projection) {
    RSPMatrixGroupStack& groups = projection ? projGroupStack : worldGroupStack;
    // Only the low byte counts, so 0x100 pops nothing, and one group stays on the stack.
    for (uint32_t i = 0; i < (count & 0xFF) && groups.size >= 2; i++) {
        groups.size--;
        groups.changed = true;
    }
}

void RSP::setLightRecord(uint32_t index, uint32_t address) {
    if (index >= MaxLightRecords) return;
    const uint32_t physical = segmentedToPhysical(address);
    // The range check covers the whole record before any field is written, so a bad address keeps
    // the old light.
    if (!state->rdramRangeValid(physical, 48)) return;
    const uint8_t* rdram = state->rdram;
    RSPLightRecord& light = lightRecords[index];
    light.color = {consoleByte(rdram, physical) / 255.0f, consoleByte(rdram, physical + 1) / 255.0f,
                   consoleByte(rdram, physical + 2) / 255.0f};
    float3 d{float(int8_t(consoleByte(rdram, physical + 8))), float(int8_t(consoleByte(rdram, physical + 9))),
             float(int8_t(consoleByte(rdram, physical + 10)))};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A zero direction stays zero, which later gives a dot product of 0.
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    light.direction = d;
    light.position = {float(consoleHalf(rdram, physical + 32)), float(consoleHalf(rdram, physical + 34)),
                      float(consoleHalf(rdram, physical + 36))};
    // Sixteenths: 16 becomes 1.0. setupLights divides it by the scaled squared distance.
    light.ca = float(consoleByte(rdram, physical + 12)) * 0.0625f;
}

void RSP::setLightPositionParams(uint32_t w, uint32_t v) {
    if ((w & 8) != 0) return;
    // Selects a pair of neighbouring values, i and i + 1, in the group chosen by the switch.
    const uint32_t i = (w >> 1) & 3;
    std::array<float, 20>& p = lightPositionParams;
    switch ((w >> 4) & 3) {
    case 0:
        p[i] = float(int16_t(v >> 16));
        p[i + 1] = float(int16_t(v));
        break;
    case 1:
        p[4 + i] = float(v >> 16) / 65536.0f;
        p[5 + i] = float(v & 0xFFFF) / 65536.0f;
        // The scale is a 16.16 number sent in two halves and summed here, so the integer halves
        // must arrive first. An integer of -1 with fraction 0x8000 gives -0.5.
        p[12 + i] = p[i] + p[4 + i];
        p[13 + i] = p[i + 1] + p[5 + i];
        break;
    case 2:
        p[8 + i] = float(int16_t(v >> 16));
        p[9 + i] = float(int16_t(v));
        break;
    default: break;
    }
}

} // namespace Prism
