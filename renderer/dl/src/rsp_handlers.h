#pragma once
// Geometry-stage handlers that several families place in their maps.
#include "prism/dl/gbi.h"

namespace Prism {

// The image commands with segmented addresses: the RSP translates and
// passes them on to the RDP.
void GBIHandlerSetTextureImage(State& state, const DisplayList*& cursor);
void GBIHandlerSetDepthImage(State& state, const DisplayList*& cursor);
void GBIHandlerSetColorImage(State& state, const DisplayList*& cursor);
// The F3DEX2 move-word table and other-mode commands.
void GBIHandlerF3DEX2MoveWord(State& state, const DisplayList*& cursor);
void GBIHandlerF3DEX2OtherModeL(State& state, const DisplayList*& cursor);
void GBIHandlerF3DEX2OtherModeH(State& state, const DisplayList*& cursor);
void GBIHandlerSetOtherMode(State& state, const DisplayList*& cursor);
// The F3D move-word table and other-mode commands, which S2DEX shares.
void GBIHandlerF3DMoveWord(State& state, const DisplayList*& cursor);
void GBIHandlerF3DOtherModeL(State& state, const DisplayList*& cursor);
void GBIHandlerF3DOtherModeH(State& state, const DisplayList*& cursor);
// The F3D or the F3DEX2 values of the GBI constants, and the commands every
// family of that lineage (the sprite microcodes too) places alike: the
// walk's controls, the other-mode and image commands.
void setupF3DLineage(GBI& gbi);
void setupF3DEX2Lineage(GBI& gbi);
// Sets the family's values of the GBI constants.
void setGBIConstants(GBI& gbi, bool f3dex2Values);

} // namespace Prism
