#pragma once
// Switches of the game microcode's CPU lighting and texture-coordinate
// generation. They come from the environment, read once for the run; tests
// install their own values (which also restarts the diagnostics).
#include <cstdint>
#include <string>

namespace Prism {

struct LitSwitches {
    bool lightOff = false;    // PRISM_FLNO_LIGHT_OFF: vertices keep their loaded colours
    bool noTexGen = false;    // PRISM_FLNO_NO_TEXGEN
    bool oldLightPos = false; // PRISM_FLNO_OLD_LIGHTPOS: light from the raw model position
    bool basicDir = false;    // PRISM_FLNO_BASIC_DIR: full main light without advanced lighting
    bool pointDir = false;    // PRISM_FLNO_POINT_DIR: point lights weighted towards the light
    float distScale = 1.0f;   // PRISM_FLNO_DIST_SCALE
    float pointScale = 1.0f;  // PRISM_FLNO_POINT_SCALE
    bool lightLog = false;    // PRISM_FLNO_LIGHT_LOG: "[lights]" lines on standard output
    bool texGenLog = false;   // PRISM_FLNO_TEXGEN_LOG: "[texgen]" progress lines
    std::string vertexLightLogPath; // PRISM_FLNO_VTXLIGHT_LOG; empty: no log
};

// The switches as `lookup` (a getenv-like function: null when unset) gives
// them. A set variable counts whatever its value; the two scales parse as
// decimal numbers, text that is not one reading 0.
LitSwitches readLitSwitches(const char* (*lookup)(const char* name));

// The switches of the run: the environment's, read on first use.
const LitSwitches& litSwitches();
// Replaces the switches and clears the process-wide logging state (dedup
// sets, texgen counter, the open vertex-light log).
void installLitSwitches(const LitSwitches& switches);

} // namespace Prism
