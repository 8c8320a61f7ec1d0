// The renderer's own command set: rectangles, scissors and viewports with
// wide-screen anchors, matrix groups, wide vertices, push and pop stacks of
// render state and per-frame switches. The host writes these commands into
// the game's display lists; sub-operation n of an extended command runs
// entry n of the table built here.
#include "control_flow.h"
#include "handler_support.h"

namespace Prism {
namespace {

// The command `extra` places after the cursor, with the cursor moved onto
// it so the walk goes on after the whole command; null (and the list ended)
// when it lies past console memory.
const DisplayList* takeFollowing(State& state, const DisplayList*& cursor, uint32_t extra) {
    const DisplayList* last = followingCommand(state, cursor, extra);
    if (last == nullptr) {
        stopList(cursor, ListStop::OutsideMemory);
        return nullptr;
    }
    // With extra 2 and the cursor at command c, next is c + 1 and the cursor becomes c + 2, so the
    // walk's own step goes to c + 3. Callers must read the first command's words before calling,
    // since afterwards the cursor is on another command or null.
    const DisplayList* next = cursor + 1;
    cursor = last;
    return next;
}

// The cast through int16_t extends the sign: 0xFFF0 becomes -16, so corners and offsets may lie
// left of or above their origin.
int32_t signedHi(uint32_t word) { return int16_t(hi16(word)); }
int32_t signedLo(uint32_t word) { return int16_t(lo16(word)); }

// Rectangle corners as one command packs them: the upper left in w0 and the lower right in w1, x
// in the high half and y in the low half of each.
struct SignedCorners {
    int32_t ulx, uly, lrx, lry;
};
SignedCorners cornersOf(const DisplayList& c) { return {signedHi(c.w0), signedLo(c.w0), signedHi(c.w1), signedLo(c.w1)}; }

// Reads two neighbouring 12-bit fields, the left origin first. With shift 0, 0x00456123 gives
// 0x123 for ulx and 0x456 for lrx. The pair takes 24 bits, so shift can be 8 at most. Offsets and
// bounds keep their defaults.
ExtendedAlignment originsAt(uint32_t word, unsigned shift) {
    ExtendedAlignment a;
    a.ulxOrigin = uint16_t(bits(word, shift, 12));
    a.lrxOrigin = uint16_t(bits(word, shift + 12, 12));
    return a;
}

// Touches only the four offsets, so origins already read into the record stay.
void setOffsets(ExtendedAlignment& a, const DisplayList& c) {
    a.ulxOffset = signedHi(c.w0);
    a.ulyOffset = signedLo(c.w0);
    a.lrxOffset = signedHi(c.w1);
    a.lryOffset = signedLo(c.w1);
}

// Three commands: tile and origins, then the corners, then four signed halves for the texture
// coordinates and their steps. In w1 the tile takes bits 0 to 2 and the origins bits 3 to 14 and
// 15 to 26.
void texRectAligned(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 2);
    if (next == nullptr) return;
    const SignedCorners r = cornersOf(next[0]);
    const DisplayList& st = next[1];
    // The flip bit lies inside the first origin field: both read it.
    state.rdp->texRectWithAlign(r.ulx, r.uly, r.lrx, r.lry, uint8_t(bits(w1, 0, 3)), int16_t(hi16(st.w0)),
                                int16_t(lo16(st.w0)), int16_t(hi16(st.w1)), int16_t(lo16(st.w1)),
                                bits(w1, 7, 1) != 0, originsAt(w1, 3));
}

// Two commands. No tile or mode shares w1, so the origins start at bit 0.
void fillRectAligned(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    const SignedCorners r = cornersOf(*next);
    state.rdp->fillRectWithAlign(r.ulx, r.uly, r.lrx, r.lry, originsAt(w1, 0));
}

void viewportAligned(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    // The address in the second command goes on as written; no segment is resolved here. Only one
    // origin is read, and the last two arguments are fixed at zero.
    state.rsp->setViewportWithOrigin(next->w1, uint16_t(bits(w1, 0, 12)), 0, 0);
}

void scissorAligned(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    const SignedCorners r = cornersOf(*next);
    // The mode takes bits 0 and 1, which moves the origins up to bits 2 to 13 and 14 to 25.
    state.rdp->setScissorWithAlign(uint8_t(bits(w1, 0, 2)), r.ulx, r.uly, r.lrx, r.lry, originsAt(w1, 2));
}

void setRectAlign(State& state, const DisplayList*& cursor) {
    // The origins are taken from the first command before takeFollowing moves the cursor off it.
    ExtendedAlignment a = originsAt(cursor->w1, 0);
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    setOffsets(a, *next);
    state.rdp->setRectAlign(a);
}

void setViewportAlign(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    // One origin comes from the first command and two signed offsets from w0 of the second; w1 of
    // the second is not read.
    state.rsp->setViewportAlign(uint16_t(bits(w1, 0, 12)), int16_t(hi16(next->w0)), int16_t(lo16(next->w0)));
}

// Three commands: origins, signed offsets, then the bounds. Nothing is set if any of them lies
// past console memory, so a cut-off command never leaves half an alignment behind.
void setScissorAlign(State& state, const DisplayList*& cursor) {
    ExtendedAlignment a = originsAt(cursor->w1, 0);
    const DisplayList* next = takeFollowing(state, cursor, 2);
    if (next == nullptr) return;
    setOffsets(a, next[0]);
    // The bounds are unsigned: 0xFFFF is 65535, not -1.
    a.minX = int32_t(hi16(next[1].w0));
    a.minY = int32_t(lo16(next[1].w0));
    a.maxX = int32_t(hi16(next[1].w1));
    a.maxY = int32_t(lo16(next[1].w1));
    state.rdp->setScissorAlign(a);
}

void setRefreshRate(State& state, const DisplayList*& cursor) {
    // The upper half of w1 is dropped, so the rate lies between 0 and 65535.
    state.setExtendedRefreshRate(uint16_t(lo16(cursor->w1)));
}

// Opens a vertex test on the vertex index in the low byte; operation 11 closes it.
void vertexTestZ(State& state, const DisplayList*& cursor) { state.rsp->vertexTestZ(bits(cursor->w1, 0, 8)); }

void endVertexTestZ(State& state, const DisplayList*&) { state.rsp->drawVertexTestTriangle(); }

} // namespace

// The matrix-group mode fields of a mode word: push and projection choose
// the stack, the rest are the record's modes.
void GBIExtendedHandlerMatrixGroup(State& state, uint32_t id, uint32_t modeWord, bool edit) {
    // Example: 0x0D has bits 0, 2 and 3 set, so the first stack flag is true, the second false,
    // decompose is 1 and pos is 1. The other modes are 0.
    MatrixGroup modes;
    modes.decompose = uint8_t(bits(modeWord, 2, 1));
    modes.pos = uint8_t(bits(modeWord, 3, 2));
    modes.rot = uint8_t(bits(modeWord, 5, 2));
    modes.sca = uint8_t(bits(modeWord, 7, 2));
    modes.skew = uint8_t(bits(modeWord, 9, 2));
    modes.persp = uint8_t(bits(modeWord, 11, 2));
    modes.vert = uint8_t(bits(modeWord, 13, 2));
    modes.tile = uint8_t(bits(modeWord, 15, 2));
    modes.order = uint8_t(bits(modeWord, 17, 2));
    // This bit belongs to the record. The edit parameter is separate and comes from the choice of
    // command: it tells whether id holds a group id or a matrix address.
    modes.edit = uint8_t(bits(modeWord, 19, 1));
    modes.aspect = uint8_t(bits(modeWord, 20, 2));
    modes.tc = uint8_t(bits(modeWord, 22, 2));
    modes.lookat = uint8_t(bits(modeWord, 24, 2));
    state.rsp->setMatrixGroup(id, bits(modeWord, 0, 1) != 0, bits(modeWord, 1, 1) != 0, modes, edit);
}

void GBIExtendedHandlerMatrixGroupById(State& state, const DisplayList*& cursor) {
    // The whole word is the id, read before the cursor moves. The mode word is w0 of the second
    // command.
    const uint32_t id = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next != nullptr) GBIExtendedHandlerMatrixGroup(state, id, next->w0, false);
}

void GBIExtendedHandlerEditMatrixGroup(State& state, const DisplayList*& cursor) {
    // Same layout as the recording form, but the first word is a matrix address, passed on without
    // resolving a segment.
    const uint32_t address = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next != nullptr) GBIExtendedHandlerMatrixGroup(state, address, next->w0, true);
}

// Gives the file's own handler a name with external linkage, as control_flow.h declares it.
void GBIExtendedHandlerVertexTest(State& state, const DisplayList*& cursor) { endVertexTestZ(state, cursor); }

namespace {

void popMatrixGroup(State& state, const DisplayList*& cursor) {
    // The low byte of w1 is the first argument, 0 to 255. The flag is bit 8 of w0, the only
    // operand in this table taken from w0 of a command's first part.
    state.rsp->popMatrixGroup(bits(cursor->w1, 0, 8), bits(cursor->w0, 8, 1) != 0);
}

// The setter is a template argument, so each use becomes a function of its own with the handler
// signature, which a plain table entry can hold. Only bit 0 of w1 counts: 2 switches the flag off.
template <void (RDP::*Set)(bool)>
void rdpFlagBit(State& state, const DisplayList*& cursor) {
    ((*state.rdp).*Set)(bits(cursor->w1, 0, 1) != 0);
}

void filterOverride(State& state, const DisplayList*& cursor) {
    // Passes both bits as one number from 0 to 3, unlike the single flags beside it.
    state.rdp->setExtendedFlagBits1to2(bits(cursor->w1, 0, 2));
}

void forceBranch(State& state, const DisplayList*& cursor) {
    state.rsp->setForceBranch(uint8_t(bits(cursor->w1, 0, 1)));
}

void renderToRam(State& state, const DisplayList*& cursor) { state.setExtendedFlag(uint8_t(bits(cursor->w1, 0, 1))); }

void vertexWide(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    // Bits 8 to 15 go first and bits 0 to 7 second, so 0x0410 passes 4 and then 16. The address
    // comes from the second command.
    if (next != nullptr) state.rsp->setVertexWide(next->w1, bits(w1, 8, 8), bits(w1, 0, 8));
}

// For operations without operands: one command long, cursor untouched. No stack depth is checked
// at this level, so limits on pushes and pops are up to the member called.
template <auto Operation>
void rspOperation(State& state, const DisplayList*&) {
    ((*state.rsp).*Operation)();
}

template <auto Operation>
void rdpOperation(State& state, const DisplayList*&) {
    ((*state.rdp).*Operation)();
}

void textureScale(State& state, const DisplayList*& cursor) {
    // Fixed point with ten fraction bits: 1024 means 1.0, 512 means 0.5, and the largest value,
    // 65535, is just under 64. Zero is passed on as 0.0.
    state.setExtendedTextureScale(float(lo16(cursor->w1)) / 1024.0f);
}

void rdramExtended(State& state, const DisplayList*& cursor) {
    state.setExtendedRdramAddressing(bits(cursor->w1, 0, 1) != 0);
}

// The full word is handed on, with no segment lookup here; the view matrix below works alike.
void extendedProjMatrix(State& state, const DisplayList*& cursor) { state.rsp->setExtendedProjMatrix(cursor->w1); }

void extendedViewMatrix(State& state, const DisplayList*& cursor) { state.rsp->setExtendedViewMatrix(cursor->w1); }

void nearClipping(State& state, const DisplayList*& cursor) {
    // The sense is turned round: the command says whether near clipping is on, the RSP stores
    // whether it is off. An operand of 1 therefore sets 0.
    state.rsp->setNoNearClipping(bits(cursor->w1, 0, 1) == 0 ? 1 : 0);
}

void matrixFloat(State& state, const DisplayList*& cursor) {
    const uint32_t params = bits(cursor->w1, 0, 8);
    const DisplayList* next = takeFollowing(state, cursor, 1);
    // The XOR flips whichever bits pushFlag has set, to match the push sense of the loaded
    // microcode. With pushFlag 1, params 3 becomes 2; with pushFlag 0 it stays 3.
    if (next != nullptr) state.rsp->matrixFloat(next->w1, uint8_t(params ^ state.rsp->pushFlag));
}

void vertexOverrideTable(State& state, const DisplayList*& cursor) {
    const uint32_t w1 = cursor->w1;
    const DisplayList* next = takeFollowing(state, cursor, 1);
    if (next == nullptr) return;
    // Bit 0 is the first argument and bits 1 to 4 the second, so w1 = 7 passes 1 and 3. Both words
    // of the second command go on whole.
    state.rsp->setVertexOverrideTable(uint8_t(bits(w1, 0, 1)), bits(w1, 1, 4), next->w0, next->w1);
}

void viewportOrigin(State& state, const DisplayList*& cursor) {
    // Both halves are signed: 0xFFF00008 gives -16 and 8.
    state.setExtendedViewportOrigin(int16_t(hi16(cursor->w1)), int16_t(lo16(cursor->w1)));
}

void scissorAlignMode(State& state, const DisplayList*& cursor) {
    state.rdp->setScissorAlignMode(uint8_t(bits(cursor->w1, 0, 2)));
}

} // namespace

void GBIDatabase::buildExtendedTable() {
    // The position is the operation number found in the commands, so new entries belong at the
    // end: one put in the middle would renumber those after it. Entries 0 and 1 are null and must
    // be tested for before a call.
    extendedTable() = {
        nullptr,                                      // 0 Nop
        nullptr,                                      // 1 Nop2
        texRectAligned,                               // 2
        fillRectAligned,                              // 3
        viewportAligned,                              // 4
        scissorAligned,                               // 5
        setRectAlign,                                 // 6
        setViewportAlign,                             // 7
        setScissorAlign,                              // 8
        setRefreshRate,                               // 9
        vertexTestZ,                                  // 10
        GBIExtendedHandlerVertexTest,                 // 11 EndVertexTestZ
        GBIExtendedHandlerMatrixGroupById,            // 12
        popMatrixGroup,                               // 13
        rdpFlagBit<&RDP::setExtendedFlagBit0>,        // 14 SetForceUpscale
        filterOverride,                               // 15
        rdpFlagBit<&RDP::setExtendedFlagBit3>,        // 16 SetForceLodScale
        forceBranch,                                  // 17
        renderToRam,                                  // 18
        GBIExtendedHandlerEditMatrixGroup,            // 19
        vertexWide,                                   // 20
        rspOperation<&RSP::pushViewport>,             // 21
        rspOperation<&RSP::popViewport>,              // 22
        rdpOperation<&RDP::pushScissor>,              // 23
        rdpOperation<&RDP::popScissor>,               // 24
        rspOperation<&RSP::pushOtherMode>,            // 25
        rspOperation<&RSP::popOtherMode>,             // 26
        rdpOperation<&RDP::pushCombine>,              // 27
        rdpOperation<&RDP::popCombine>,               // 28
        rspOperation<&RSP::pushProjectionMatrix>,     // 29
        rspOperation<&RSP::popProjectionMatrix>,      // 30
        rdpOperation<&RDP::pushEnvColor>,             // 31
        rdpOperation<&RDP::popEnvColor>,              // 32
        rdpOperation<&RDP::pushBlendColor>,           // 33
        rdpOperation<&RDP::popBlendColor>,            // 34
        rdpOperation<&RDP::pushFogColor>,             // 35
        rdpOperation<&RDP::popFogColor>,              // 36
        rdpOperation<&RDP::pushFillColor>,            // 37
        rdpOperation<&RDP::popFillColor>,             // 38
        rdpOperation<&RDP::pushPrimColor>,            // 39
        rdpOperation<&RDP::popPrimColor>,             // 40
        rspOperation<&RSP::pushGeometryMode>,         // 41
        rspOperation<&RSP::popGeometryMode>,          // 42
        textureScale,                                 // 43
        rdramExtended,                                // 44
        extendedProjMatrix,                           // 45
        extendedViewMatrix,                           // 46
        nearClipping,                                 // 47
        matrixFloat,                                  // 48
        vertexOverrideTable,                          // 49
        viewportOrigin,                               // 50
        scissorAlignMode,                             // 51
    };
}

} // namespace Prism
