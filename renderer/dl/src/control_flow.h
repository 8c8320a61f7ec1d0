#pragma once
// Handlers every family places in its map.
#include "prism/dl/gbi.h"

namespace Prism {

void GBIHandlerDL(State& state, const DisplayList*& cursor);
void GBIHandlerEndDL(State& state, const DisplayList*& cursor);
void GBIHandlerBranchZ(State& state, const DisplayList*& cursor);
void GBIHandlerCullDL(State& state, const DisplayList*& cursor);
void GBIHandlerLoadUCode(State& state, const DisplayList*& cursor);
void GBIHandlerRDPHalf1(State& state, const DisplayList*& cursor);
void GBIHandlerRDPHalf2(State& state, const DisplayList*& cursor);
void GBIHandlerExtended(State& state, const DisplayList*& cursor);
void GBIHandlerFullSync(State& state, const DisplayList*& cursor);
void GBIHandlerNoOp(State& state, const DisplayList*& cursor);
// The display-list texture rectangle (three commands).
void GBIHandlerTexRect(State& state, const DisplayList*& cursor);

// Extended sub-operations shared by name: the end of a vertex test, and the
// matrix-group commands in their recording form (by group id) and editing
// form (by matrix address), which decode the same mode word.
void GBIExtendedHandlerVertexTest(State& state, const DisplayList*& cursor);
void GBIExtendedHandlerMatrixGroupById(State& state, const DisplayList*& cursor);
void GBIExtendedHandlerEditMatrixGroup(State& state, const DisplayList*& cursor);
void GBIExtendedHandlerMatrixGroup(State& state, uint32_t idOrAddress, uint32_t modeWord, bool edit);

} // namespace Prism
