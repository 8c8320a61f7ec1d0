// The debugger's draw-call browser: frame controls and statistics, the VI
// registers, warnings, S2D commands, RSP records, and the tree of
// framebuffer pairs and projections.
#include <SDL2/SDL_scancode.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "prism/debugger_inspector.h"
#include "prism/frame/vi.h"
#include "prism/frame/workload.h"
#include "prism/preset_drawcall.h"
#include "prism/texture_inspector.h"

namespace Prism {

namespace {

// Shifts the wanted bits down to bit 0 and masks off the rest: field(0x006C02EC, 16, 10) gives
// 0x6C, or 108, and the same word with shift 0 gives 0x2EC, or 748. `bits` must stay below 32,
// since shifting 1u by its full width is undefined; the widest field read here has 12.
uint32_t field(uint32_t word, int shift, uint32_t bits) { return (word >> shift) & ((1u << bits) - 1); }

// Serves both the burst and the vertical burst word of the VI, which are split the same way. The
// four fields cover bits 0 to 29; the top two bits are not shown.
void printBurst(uint32_t burst) {
    ImGui::Indent();
    ImGui::Text("H Sync Width: %u", field(burst, 0, 8));
    ImGui::Text("Color Width: %u", field(burst, 8, 8));
    ImGui::Text("V Sync Width: %u", field(burst, 16, 4));
    ImGui::Text("Color Start: %u", field(burst, 20, 10));
    ImGui::Unindent();
}

// Prints raw register fields by cutting them out of their words, except for the scale and offset
// lines near the end, which come from the VI's own calculations. Each Indent needs its Unindent,
// or everything drawn afterwards in the window stays shifted.
void printVI(const VI& vi) {
    // Indexed by a two-bit field, so its four entries cover each possible value. Widening the
    // field in the lookup would require a longer table.
    static const char* const types[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    // The same holds here, with "Unknown" filling slot 3. A status of 0x320E selects entry 2 in
    // both tables: its low two bits are 2 (16_BIT), and 0x32 & 3 is 2 (RESAMP_ONLY).
    static const char* const antiAliasing[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY",
                                               "Unknown"};
    const uint32_t s = vi.status;
    ImGui::Indent();
    ImGui::Text("Status:");
    ImGui::Indent();
    ImGui::Text("Type:");
    ImGui::SameLine();
    ImGui::Text("%s", types[field(s, 0, 2)]);
    ImGui::Text("Gamma Dither Enable: %u", field(s, 2, 1));
    ImGui::Text("Gamma Correction Enable: %u", field(s, 3, 1));
    ImGui::Text("Divot Enable: %u", field(s, 4, 1));
    ImGui::Text("V Bus Clock Enable: %u", field(s, 5, 1));
    ImGui::Text("Serrate: %u", field(s, 6, 1));
    ImGui::Text("Test Mode: %u", field(s, 7, 1));
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    ImGui::Text("%s", antiAliasing[field(s, 8, 2)]);
    ImGui::Text("Reserved: %u", field(s, 10, 1));
    ImGui::Text("Diagnostics: %u", field(s, 11, 1));
    ImGui::Text("Pixel Advance: %u", field(s, 12, 4));
    ImGui::Text("Dither Filter: %u", field(s, 16, 1));
    ImGui::Unindent();
    ImGui::Text("Origin: %u / 0x%X", vi.origin, vi.origin);
    ImGui::Text("Width: %u", vi.width);
    ImGui::Text("Intr: %u", vi.interruptLine);
    ImGui::Text("V Current Line: %u", vi.currentLine);
    ImGui::Text("Burst:");
    printBurst(vi.burst);
    ImGui::Text("V Sync: %u", vi.verticalSync);
    ImGui::Text("H Sync:");
    ImGui::Indent();
    ImGui::Text("H Sync: %u", field(vi.horizontalSync, 0, 12));
    ImGui::Text("Leap: %u", field(vi.horizontalSync, 16, 5));
    ImGui::Unindent();
    ImGui::Text("Leap:");
    ImGui::Indent();
    // The first value of this word sits in the upper half and the second in the lower half, as in
    // the two region words below, so the shift of 16 comes first.
    ImGui::Text("Leap A: %u", field(vi.leap, 16, 12));
    ImGui::Text("Leap B: %u", field(vi.leap, 0, 12));
    ImGui::Unindent();
    ImGui::Text("H Region:");
    ImGui::Indent();
    ImGui::Text("H Start: %u", field(vi.horizontalStart, 16, 10));
    ImGui::Text("H End: %u", field(vi.horizontalStart, 0, 10));
    ImGui::Unindent();
    ImGui::Text("V Region:");
    ImGui::Indent();
    ImGui::Text("V Start: %u", field(vi.verticalStart, 16, 10));
    ImGui::Text("V End: %u", field(vi.verticalStart, 0, 10));
    ImGui::Unindent();
    ImGui::Text("V Burst:");
    printBurst(vi.verticalBurst);
    ImGui::Text("X Transform:");
    ImGui::Indent();
    ImGui::Text("X Scale: %f", vi.xScaleDivisor());
    ImGui::Text("X Offset: %f", vi.xOffset());
    ImGui::Unindent();
    ImGui::Text("Y Transform:");
    ImGui::Indent();
    ImGui::Text("Y Scale: %f", vi.yScaleDivisor());
    ImGui::Text("Y Offset: %f", vi.yOffset());
    ImGui::Unindent();
    ImGui::Unindent();
}

// Passes each call of the projection to highlightCall. The indices are not checked, so the caller
// must give a pair and projection that exist in this workload; a projection with no calls
// highlights nothing.
void highlightProjection(Workload& workload, uint32_t p, uint32_t j) {
    const Projection& projection = workload.fbPairs[p].projections[j];
    for (uint32_t k = 0; k < projection.drawCallCount; k++) DebuggerInspector::highlightCall(workload, {p, j, k});
}

void highlightPair(Workload& workload, uint32_t p) {
    for (uint32_t j = 0; j < workload.fbPairs[p].projectionCount; j++) highlightProjection(workload, p, j);
}

// `type` decides which member of the operation is read, so each case must touch its own member
// alone. The casts to unsigned long long and int make the arguments match the format specifiers,
// which variadic calls do not convert by themselves.
void printOperation(const FramebufferOperation& operation) {
    switch (operation.type) {
    case FramebufferOperation::WriteChanges: {
        const auto& o = operation.writeChanges;
        ImGui::Text("WriteChanges");
        ImGui::Text("Address: 0x%08X", o.address);
        ImGui::Text("Tile ID: %llu", (unsigned long long)o.textureId);
        break;
    }
    case FramebufferOperation::CreateTileCopy: {
        const auto& o = operation.createTileCopy;
        ImGui::Text("CreateTileCopy");
        ImGui::Text("Address (Operation): 0x%08X", o.address);
        ImGui::Text("Tile ID: %llu", (unsigned long long)o.id);
        ImGui::Text("Address (Tile): 0x%08X", o.key.address);
        ImGui::Text("Left: %u", o.key.left);
        ImGui::Text("Top: %u", o.key.top);
        ImGui::Text("Right: %u", o.key.right);
        ImGui::Text("Bottom: %u", o.key.bottom);
        DebuggerInspector::printPixelSize("Pixel Size:", o.key.siz);
        DebuggerInspector::printImageFormat("Pixel Format:", o.key.fmt);
        break;
    }
    case FramebufferOperation::ReinterpretTile: {
        const auto& o = operation.reinterpretTile;
        ImGui::Text("ReinterpretTile");
        ImGui::Text("Source Tile ID: %llu", (unsigned long long)o.srcId);
        DebuggerInspector::printPixelSize("Source Pixel Size:", o.srcSiz);
        DebuggerInspector::printImageFormat("Source Pixel Format:", o.srcFmt);
        ImGui::Text("Destination Tile ID: %llu", (unsigned long long)o.dstId);
        DebuggerInspector::printPixelSize("Destination Pixel Size:", o.dstSiz);
        DebuggerInspector::printImageFormat("Destination Pixel Format:", o.dstFmt);
        ImGui::Text("UL Scale S: %d", int(o.ulScale[0]));
        ImGui::Text("UL Scale T: %d", int(o.ulScale[1]));
        ImGui::Text("Texel Shift: %u %u", uint32_t(o.texelShift[0]), uint32_t(o.texelShift[1]));
        ImGui::Text("Texel Mask: 0x%X 0x%X", uint32_t(o.texelMask[0]), uint32_t(o.texelMask[1]));
        ImGui::Text("TLUT Hash: 0x%016llx", (unsigned long long)o.tlutHash);
        break;
    }
    default: ImGui::Text("Unknown");
    }
}

// Draws up to two tree nodes, one for the operations at the start of the pair and one for those at
// its end; an empty list gets no node. An operation's details are printed while both its node and
// its list's node are open.
void printOperationLists(const FramebufferPair& pair) {
    // Copies: the lists belong to the workload, which the pass may not hold still.
    const std::vector<FramebufferOperation> lists[2] = {pair.startFbOperations, pair.endFbOperations};
    for (int i = 0; i < 2; i++) {
        ImGui::PushID(i);
        if (!lists[i].empty()) {
            const std::string label = std::string("Framebuffer Operations") + (i == 0 ? "(Start)" : "(End)");
            // The label acts as the node's id and, through "%s", as its text, so it is not
            // interpreted as a format string.
            if (ImGui::TreeNode(label.c_str(), "%s", label.c_str())) {
                ImGui::Indent();
                for (size_t j = 0; j < lists[i].size(); j++) {
                    const std::string operationLabel = "Operation #" + std::to_string(j);
                    if (ImGui::TreeNode(operationLabel.c_str(), "%s", operationLabel.c_str())) {
                        ImGui::Indent();
                        // Puts the first text of the operation, its type, on the row of the node's
                        // label; the lines after it start at the indent.
                        ImGui::SameLine();
                        printOperation(lists[i][j]);
                        ImGui::Unindent();
                        ImGui::TreePop();
                    }
                }
                ImGui::Unindent();
                ImGui::TreePop();
            }
        }
        ImGui::PopID();
    }
}

// Converts to whole quarter units, rounding to the nearest and halves away from zero: 80.1 becomes
// 320.4 and then 320, while 10.125 becomes 40.5 and then 41.
int32_t roundedQuarter(float v) { return int32_t(std::lround(v * 4.0f)); }

// `t` is one index into several arrays of the draw data that may differ in length. Without a
// viewport and clip ratios for it nothing is printed; each matrix after that has its own bounds
// check, so a shorter array drops just its own block.
void printProjectionTransforms(const Workload& workload, uint32_t t) {
    const DrawData& d = workload.drawData;
    if (t >= d.rspViewports.size() || t >= d.clipRatios.size()) return;
    const RSPViewport& viewport = d.rspViewports[t];
    const ClipRatios& r = d.clipRatios[t];
    // Each corner is the translation minus a clip ratio times the scale; ratios 0 and 1 give one
    // corner, 2 and 3 the opposite one. With translate.x and scale.x both 160 and ratios of 1 and
    // -1, x0 is 0 and x1 is 320 * 4 = 1280.
    const int32_t x0 = roundedQuarter(viewport.translate.x - r[0] * viewport.scale.x);
    const int32_t y0 = roundedQuarter(viewport.translate.y - r[1] * viewport.scale.y);
    const int32_t x1 = roundedQuarter(viewport.translate.x - r[2] * viewport.scale.x);
    const int32_t y1 = roundedQuarter(viewport.translate.y - r[3] * viewport.scale.y);
    ImGui::NewLine();
    ImGui::Text("Viewport Scale: %f %f %f", viewport.scale.x, viewport.scale.y, viewport.scale.z);
    ImGui::Text("Viewport Translate: %f %f %f", viewport.translate.x, viewport.translate.y, viewport.translate.z);
    ImGui::Text("Viewport Clip Ratios: %d %d %d %d", r[0], r[1], r[2], r[3]);
    // A negative scale or swapped ratios can put the first corner beyond the second, so the
    // smaller and larger of each axis are picked before printing.
    ImGui::Text("Viewport Rect: %d %d %d %d", std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    ImGui::NewLine();
    // The group is reached in two steps: `t` selects an entry that is itself an index into
    // matrixGroups. Both are checked, and the order matters because the second test reads the
    // element the first one bounds.
    if (t < d.viewProjMatrixGroups.size() && d.viewProjMatrixGroups[t] < d.matrixGroups.size()) {
        DebuggerInspector::printMatrixGroup("Matrix group:", d.matrixGroups[d.viewProjMatrixGroups[t]]);
    }
    if (t < d.viewTransforms.size()) DebuggerInspector::printMatrix("View (estimate):", d.viewTransforms[t]);
    ImGui::NewLine();
    if (t < d.projTransforms.size()) DebuggerInspector::printMatrix("Projection (estimate):", d.projTransforms[t]);
    ImGui::NewLine();
    if (t < d.viewProjTransforms.size()) {
        DebuggerInspector::printMatrix("Merged projection (RSP):", d.viewProjTransforms[t]);
    }
    ImGui::NewLine();
    ImGui::NewLine();
}

} // namespace

// Runs once per interface pass and both draws the widgets and applies their input. The sliders and
// toggles come first, then the statistics and record sections, and the tree last, so that a
// warning clicked above can open its call in the tree during the same pass.
void DebuggerInspector::drawCallBrowser(const VI& vi, Workload& workload, const FramebufferManager* framebufferManager,
                                        TextureInspectorCache* textureCache, PresetDrawCallQuery& presetQuery,
                                        bool& createPresetRequested) {
    // Carries the cache pointer down through the tree. The pointer may be null, so it must be
    // tested before a texture is drawn, as the S2D section does.
    TextureInspector textureInspector{textureCache};
    // Cleared at the start so that a request from an earlier pass does not linger; the reference
    // then travels down to the draw-call nodes.
    createPresetRequested = false;
    // The result is ignored on purpose of pairing: ImGui requires EndChild after BeginChild even
    // when the child is clipped, so no early return may be added between them.
    ImGui::BeginChild("##debugger");

    // The || lets a click and the key cause a single toggle in one pass. The `true` accepts key
    // repeat, so holding F4 keeps toggling.
    if (ImGui::Button(paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(SDL_SCANCODE_F4, true)) {
        paused = !paused;
    }
    // With no pairs this is -1, which leaves -1, meaning no framebuffer chosen, as the slider's
    // single position.
    const int32_t lastPair = int32_t(workload.fbPairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &viewFramebufferIndex, -1, lastPair, "%d");
    // The index survives from pass to pass while the workload may change, and the slider does not
    // pull an old value into its range. An index of 5 with three pairs becomes 2; with none it
    // becomes -1.
    viewFramebufferIndex = std::min(viewFramebufferIndex, lastPair);
    ImGui::SameLine();
    ImGui::BeginDisabled(viewFramebufferIndex < 0);
    ImGui::Checkbox("View Depth Buffer", &viewDepthBuffer);
    ImGui::EndDisabled();
    // The slider reaches one past the last call: every call drawn.
    const int32_t totalCalls = int32_t(totalDrawCalls(workload));
    ImGui::SliderInt("View Draw Call", &viewDrawCallIndex, -1, totalCalls, "%d");
    // Clamped for the same reason: a later workload may have fewer calls than the one the index
    // was chosen in.
    viewDrawCallIndex = std::min(viewDrawCallIndex, totalCalls);
    ImGui::SliderFloat("Interpolation Weight", &interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &viewNativeSamplers);
    ImGui::NewLine();

    // Gathers the counts once for the pass, before any section below can highlight a call.
    const FrameStats stats = updateCallColors(workload);
    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", stats.drawCalls);
    ImGui::Text("Triangles: %u", stats.triangles);
    ImGui::Text("Framebuffer Pairs: %u", workload.fbPairCount);
    ImGui::Text("RDRAM Synchronizations: %u", stats.rdramSyncs);
    ImGui::NewLine();

    // Checkbox returns true just in the pass in which it is clicked, so with the second test the
    // camera is set up from the workload when it is switched on. Doing so in each pass would
    // overwrite any movement of the camera.
    if (ImGui::Checkbox("Free Camera Enabled", &freeCamera.enabled) && freeCamera.enabled) {
        setFreeCameraFromWorkload(workload);
    }
    if (ImGui::CollapsingHeader("VI")) printVI(vi);

    if (!workload.debuggerWarnings.empty() && ImGui::CollapsingHeader("Warnings")) {
        ImGui::Indent();
        for (size_t i = 0; i < workload.debuggerWarnings.size(); i++) {
            const DebuggerWarning& warning = workload.debuggerWarnings[i];
            // Two warnings can have the same message, and ImGui derives ids from labels, so the
            // index keeps their rows apart.
            ImGui::PushID(int(i));
            // A click changes the selection and sets revealSelection; the tree drawn later in this
            // pass acts on it.
            if (ImGui::Selectable(warning.message.c_str())) selectWarning(workload, warning);
            ImGui::PopID();
        }
        ImGui::Unindent();
    }

    if (!workload.s2dGroups.empty()) {
        // The result is kept because IsItemHovered refers to the last item drawn: the hover test
        // has to come before the contents of the header.
        const bool open = ImGui::CollapsingHeader("S2D Commands");
        // A command covers consecutive calls of one projection: a first call of 12 and a count of
        // 3 highlight 12, 13 and 14. Each is validated first, so a range reaching past the
        // workload's calls is skipped rather than used as an index.
        const auto highlightCommand = [&](const S2DCommandGroup& command) {
            for (uint32_t k = 0; k < command.drawCallCount; k++) {
                const CallIndices call{command.pairIndex, command.projectionIndex, command.drawCallIndex + k};
                if (isValidCall(workload, call)) highlightCall(workload, call);
            }
        };
        // Hovering the section header highlights the calls of all commands at once, whether or not
        // the section is open.
        if (ImGui::IsItemHovered()) {
            for (const S2DCommandGroup& command : workload.s2dGroups) highlightCommand(command);
        }
        if (open) {
            ImGui::Indent();
            for (size_t i = 0; i < workload.s2dGroups.size(); i++) {
                const S2DCommandGroup& command = workload.s2dGroups[i];
                ImGui::PushID(int(i));
                const std::string label = "Command #" + std::to_string(i);
                const bool commandOpen = ImGui::CollapsingHeader(label.c_str());
                if (ImGui::IsItemHovered()) highlightCommand(command);
                // The command's key is used as the texture hash, and a replacement chosen here
                // starts with the Auto shift.
                if (commandOpen && textureCache != nullptr) textureInspector.draw(command.key, ReplacementShift::Auto);
                ImGui::PopID();
            }
            ImGui::Unindent();
        }
    }

    const DrawData& d = workload.drawData;
    if (!d.rspFogs.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspFogs.size(); i++) {
            ImGui::Text("Fog #%zu: Mul %f Offset %f", i, d.rspFogs[i].mul, d.rspFogs[i].offset);
        }
        ImGui::Unindent();
    }
    if (!d.rspLights.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspLights.size(); i++) {
            const RSPLight& l = d.rspLights[i];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i, l.posDir.x,
                        l.posDir.y, l.posDir.z, l.col.x, l.col.y, l.col.z, l.colc.x, l.colc.y, l.colc.z, l.kc, l.kl,
                        l.kq);
        }
        ImGui::Unindent();
    }
    if (!d.rspLookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (size_t i = 0; i < d.rspLookAts.size(); i++) {
            const RSPLookAt& l = d.rspLookAts[i];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", i, l.x.x, l.x.y, l.x.z, l.y.x, l.y.y, l.y.z);
        }
        ImGui::Unindent();
    }
    if (d.modifyPositions.size() >= 2 && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        // The entries come in pairs, a packed word and then its value. Writing the test as i + 1 <
        // size avoids reading past the end, and an unpaired last word is ignored.
        for (size_t i = 0; i + 1 < d.modifyPositions.size(); i += 2) {
            // Bit 0 tells Z from XY and the remaining bits are the index: a word of 43 prints as
            // "Modify Z" with #21.
            const uint32_t word = d.modifyPositions[i];
            ImGui::Text((word & 1) ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", word >> 1, d.modifyPositions[i + 1]);
        }
        ImGui::Unindent();
    }
    ImGui::NewLine();

    // Bounded by fbPairCount, the count that also limits the framebuffer slider and the warning
    // search.
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        drawPair(workload, p, textureInspector, framebufferManager, presetQuery, createPresetRequested);
    }

    ImGui::EndChild();
    // Cleared after the whole tree has been drawn, so each header had its open state forced once.
    // Left set, it would force them again in each pass and the user could not open or close them.
    revealSelection = false;
}

// Turns a warning into a selected call. `index` changes meaning with the kind: for kind 2 it is
// the framebuffer pair, and otherwise the number of a load operation or tile that must be searched
// for. If no call owns that number, the selection stays as it was.
void DebuggerInspector::selectWarning(const Workload& workload, const DebuggerWarning& warning) {
    if (warning.kind == 2) {
        selectCall({warning.index, warning.projectionIndex, warning.callIndex});
        return;
    }
    // Kinds 0 and 1 name a load operation or a texture tile: select the
    // call that owns it.
    const bool load = warning.kind == 0;
    for (uint32_t p = 0; p < workload.fbPairCount; p++) {
        const FramebufferPair& pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            const Projection& projection = pair.projections[j];
            for (uint32_t k = 0; k < projection.drawCallCount; k++) {
                const DrawCall& call = projection.drawCalls[k];
                const uint32_t first = load ? call.loadIndex : call.tileIndex;
                const uint32_t count = load ? call.loadCount : call.tileCount;
                // Tests for a place in the range of `count` items from `first`. The first
                // comparison keeps the unsigned subtraction from wrapping, and subtracting avoids
                // an overflow of first + count. With first 40 and count 3, 42 matches (2 < 3) and
                // 43 does not; a count of 0 matches nothing.
                if (warning.index >= first && warning.index - first < count) {
                    // Must precede the assignment below, because selectCall resets both the load
                    // and the tile index to -1.
                    selectCall({p, j, k});
                    (load ? selectedLoadOperationIndex : selectedTextureTileIndex) = int32_t(warning.index);
                    // The first matching call in pair, projection and call order wins.
                    return;
                }
            }
        }
    }
}

// Stores the call without checking that it exists. The load and tile selections belonged to the
// previous call and are dropped, and revealSelection makes the tree open the path to the new one.
void DebuggerInspector::selectCall(const CallIndices& call) {
    selectedFramebufferPairIndex = call.framebufferPairIndex;
    selectedProjectionIndex = call.projectionIndex;
    selectedCallIndex = call.callIndex;
    selectedLoadOperationIndex = -1;
    selectedTextureTileIndex = -1;
    revealSelection = true;
}

// Draws one header of the tree and, when it is open, the pair's details and projections. Hovering
// highlights calls by one of two routes: an open pair passes the hover down to its projections,
// while a closed one highlights its calls directly.
void DebuggerInspector::drawPair(Workload& workload, uint32_t p, TextureInspector& textureInspector,
                                 const FramebufferManager* framebufferManager, PresetDrawCallQuery& presetQuery,
                                 bool& createPresetRequested) {
    const FramebufferPair& pair = workload.fbPairs[p];
    // Projection numbers start again at 0 in each pair, so the pair's index has to be part of the
    // ids beneath it.
    ImGui::PushID(int(p));
    // Applies to the next item, so it must stand directly before the header. While a selection is
    // being revealed it also closes the pairs that are not selected.
    if (revealSelection) ImGui::SetNextItemOpen(p == selectedFramebufferPairIndex);
    const bool open = ImGui::CollapsingHeader(framebufferPairLabel(p).c_str());
    // Has to be read before the contents are drawn, since it asks about the last item.
    const bool hovered = ImGui::IsItemHovered();
    if (open) {
        ImGui::Indent();
        ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
        ImGui::Text("Display List Counter: %llu", (unsigned long long)pair.displayListCounter);
        ImGui::Text("Flush Reason:");
        ImGui::SameLine();
        ImGui::Text("%s", flushReasonText(pair.flushReason));
        ImGui::NewLine();
        ImGui::Text("Color:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.colorAddress, pair.colorAddress);
        printImageFormat("Color format:", pair.colorFmt);
        printPixelSize("Pixel size:", pair.colorSiz);
        ImGui::Text("Width: %u", pair.colorWidth);
        ImGui::Unindent();
        ImGui::Text("Depth:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
        ImGui::Text("Read: %d", int(pair.depthRead));
        ImGui::Text("Write: %d", int(pair.depthWrite));
        ImGui::Unindent();
        const FixedRect& c = pair.drawColorRect;
        const FixedRect& z = pair.drawDepthRect;
        ImGui::Text("Draw Color Area: %d %d %d %d", c.ulx, c.uly, c.lrx, c.lry);
        ImGui::Text("Draw Depth Area: %d %d %d %d", z.ulx, z.uly, z.lrx, z.lry);
        ImGui::Unindent();
        ImGui::NewLine();
        printOperationLists(pair);
        ImGui::Indent();
        for (uint32_t j = 0; j < pair.projectionCount; j++) {
            drawProjection(workload, p, j, hovered, textureInspector, framebufferManager, presetQuery,
                           createPresetRequested);
        }
        ImGui::Unindent();
    } else if (hovered) {
        highlightPair(workload, p);
    }
    ImGui::PopID();
}

// Works as drawPair does one level down, with `pairHovered` carrying the hover of the open pair
// above. The indices must be valid for the workload.
void DebuggerInspector::drawProjection(Workload& workload, uint32_t p, uint32_t j, bool pairHovered,
                                       TextureInspector& textureInspector,
                                       const FramebufferManager* framebufferManager, PresetDrawCallQuery& presetQuery,
                                       bool& createPresetRequested) {
    const Projection& projection = workload.fbPairs[p].projections[j];
    ImGui::PushID(int(j));
    // Both indices are compared because the same projection number can occur in several pairs;
    // testing `j` alone would open it in each of them.
    if (revealSelection) ImGui::SetNextItemOpen(p == selectedFramebufferPairIndex && j == selectedProjectionIndex);
    const bool open = ImGui::CollapsingHeader(projectionLabel(workload, p, j).c_str());
    // A hovered pair counts as hovering each of its projections, so the calls light up through
    // whichever level is closed or, when this one is open, through the call nodes.
    const bool hovered = pairHovered || ImGui::IsItemHovered();
    if (open) {
        ImGui::Indent();
        const FixedRect& s = projection.scissorRect;
        ImGui::Text("Scissor: %d %d %d %d", s.ulx, s.uly, s.lrx, s.lry);
        ImGui::NewLine();
        // The projection's transform group serves as the common index into the viewport, clip
        // ratio and matrix arrays, and is read here for 3D projections alone.
        if (projection.is3D()) printProjectionTransforms(workload, projection.transformGroupIndex);
        for (uint32_t k = 0; k < projection.drawCallCount; k++) {
            drawCallNode(workload, p, j, k, hovered, textureInspector, framebufferManager, presetQuery,
                         createPresetRequested);
        }
        ImGui::Unindent();
    } else if (hovered) {
        // No call nodes are drawn under a closed header, so the highlighting they would receive
        // through `hovered` is done here.
        highlightProjection(workload, p, j);
    }
    ImGui::PopID();
}

} // namespace Prism
