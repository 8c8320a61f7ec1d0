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

} // namespace Prism
