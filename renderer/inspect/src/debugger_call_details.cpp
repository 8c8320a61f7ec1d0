// One draw call's node in the draw-call browser: its geometry, matrices,
// texture loads and tiles, combiner and blender, modes and colours, and the
// buttons that turn it into a preset or dump its texture memory and shaders.
#include <imgui.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "prism/debugger_inspector.h"
#include "prism/draw_status.h"
#include "prism/file_dialog.h"
#include "prism/formula_text.h"
#include "prism/frame/workload.h"
#include "prism/framebuffers/color_packing.h"
#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/preset_drawcall.h"
#include "prism/texture_inspector.h"
#include "shaders/raster_shader.h"

namespace Prism {

namespace {

// Returns bit n of the word as 0 or 1, so bit(0x30, 4) is 1 and bit(0x30, 3) is 0. n must stay
// within 0 to 31, because shifting a 32-bit value by 32 or more is undefined.
uint32_t bit(uint32_t word, int n) { return (word >> n) & 1; }

// Writes the bytes to a file the user picks; a file that cannot be written
// is reported on standard error.
void saveWithDialog(const char* description, const char* extension, const void* bytes, size_t size) {
    // An empty path means no file was picked, and the function then returns without a message.
    const std::filesystem::path path = FileDialog::getSaveFilename({FileFilter(description, extension)});
    if (path.empty()) return;
    // An existing file is emptied on opening, and binary mode keeps newline bytes in texture
    // memory dumps from being translated on platforms that do so.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(static_cast<const char*>(bytes), std::streamsize(size));
    // A failed open skips the write but leaves the stream in the failed state, so it ends in the
    // same message as a failed write.
    if (!out) std::cerr << "[inspector] Cannot write " << path.string() << std::endl;
}

// Shared by load operations and by the tiles a draw samples, so both show a descriptor in the same
// layout. The four corner coordinates are stored in quarter texels and appear raw and then divided
// by 4: a raw 124 prints as "124 (31.00)".
void printTileFields(const TileDescriptor& t) {
    DebuggerInspector::printTextureAddressing("Addressing S", t.cms);
    DebuggerInspector::printTextureAddressing("Addressing T", t.cmt);
    ImGui::Text("Mask S %u", t.masks);
    ImGui::Text("Mask T %u", t.maskt);
    ImGui::Text("Shift S %u", t.shifts);
    ImGui::Text("Shift T %u", t.shiftt);
    ImGui::Text("Upper left S %u (%0.2f)", t.uls, t.uls / 4.0f);
    ImGui::Text("Upper left T %u (%0.2f)", t.ult, t.ult / 4.0f);
    ImGui::Text("Lower right S %u (%0.2f)", t.lrs, t.lrs / 4.0f);
    ImGui::Text("Lower right T %u (%0.2f)", t.lrt, t.lrt / 4.0f);
    DebuggerInspector::printImageFormat("Color format:", t.fmt);
    DebuggerInspector::printPixelSize("Pixel size:", t.siz);
    ImGui::Text("Line %u", t.line);
    ImGui::Text("TMEM %u", t.tmem);
    ImGui::Text("Palette %u", t.palette);
}

// Prints the source texture, the tile descriptor and the load command's own fields as three
// indented groups. ImGui's indentation persists between calls, so the Indent and Unindent calls
// must stay balanced or everything drawn afterwards shifts sideways.
void printLoadOperation(const LoadOperation& load) {
    ImGui::Indent();
    ImGui::Text("Texture");
    ImGui::Indent();
    ImGui::Text("Address: 0x%08X", load.texture.address);
    DebuggerInspector::printImageFormat("Color format:", load.texture.fmt);
    DebuggerInspector::printPixelSize("Pixel size:", load.texture.siz);
    ImGui::Text("Width: %u", load.texture.width);
    ImGui::Unindent();
    ImGui::Text("Tile");
    ImGui::Indent();
    printTileFields(load.tile);
    ImGui::Unindent();
    ImGui::Text("Operation");
    ImGui::Indent();
    ImGui::Text("Type:");
    ImGui::SameLine();
    // The type indexes a three-entry table whose names stand in the order of the type's values. A
    // type above TLUT gets just the "Type:" heading, which also keeps the lookup inside the table;
    // a new type needs both a name here and a wider check.
    if (load.type <= LoadOperation::TLUT) {
        static const char* const types[] = {"Tile", "Block", "TLUT"};
        ImGui::Text("%s", types[load.type]);
        ImGui::Text("Tile #%u", load.tileIndex);
        ImGui::Text("Upper left S %u (%0.2f)", load.uls, load.uls / 4.0f);
        ImGui::Text("Upper left T %u (%0.2f)", load.ult, load.ult / 4.0f);
        ImGui::Text("Lower right S %u (%0.2f)", load.lrs, load.lrs / 4.0f);
        // A block load keeps its DXT value in the lrt field. That is not a coordinate, so it is
        // printed whole, without the division by 4 the other types get.
        if (load.type == LoadOperation::Block) ImGui::Text("DXT %u", load.lrt);
        else ImGui::Text("Lower right T %u (%0.2f)", load.lrt, load.lrt / 4.0f);
    }
    ImGui::Unindent();
    ImGui::Unindent();
}

// Decodes the low mode word. H takes no part in the fields printed here and is passed along just
// for the blender text. Two-bit fields are shifted down and masked with 3, which keeps them inside
// the four-entry tables: L = 0x0800 gives (L >> 10) & 3 = 2, printed as ZMODE_XLU.
void printOtherModeLow(uint32_t L, uint32_t H) {
    static const char* const alphaCompare[] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
    static const char* const coverage[] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
    static const char* const zMode[] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
    ImGui::Indent();
    ImGui::Text("Alpha compare: %s", alphaCompare[L & 3]);
    ImGui::Text("Coverage destination: %s", coverage[(L >> 8) & 3]);
    ImGui::Text("Coverage multiply alpha: %d", bit(L, 12));
    ImGui::Text("Alpha coverage select: %d", bit(L, 13));
    ImGui::Text("Color on coverage: %d", bit(L, 7));
    ImGui::Text("Anti-aliasing enabled: %d", bit(L, 3));
    ImGui::Text(bit(L, 2) ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
    ImGui::Text("Z compare: %d", bit(L, 4));
    ImGui::Text("Z update: %d", bit(L, 5));
    ImGui::Text("Z mode: %s", zMode[(L >> 10) & 3]);
    ImGui::Text("Force blender: %d", bit(L, 14));
    // H is widened before the shift, since shifting a 32-bit value by 32 would be undefined. It
    // ends up in the upper half of the 64-bit mode, with L in the lower half.
    DebuggerInspector::printBlender(uint64_t(H) << 32 | L);
    ImGui::Unindent();
}

void printOtherModeHigh(uint32_t H) {
    // One two-bit field of the high mode word: shift is the position of its lower bit, and names
    // is indexed by the field's value, so all four entries must be filled in.
    struct Field {
        const char* label;
        int shift;
        const char* names[4];
    };
    // Adding a two-bit field takes just a new row. With H = 0x00102000, shift 20 yields 1,
    // G_CYC_2CYCLE, and shift 12 yields 2, G_TF_BILERP.
    static const Field fields[] = {
        {"Cycle type:", 20, {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"}},
        {"Texture filtering:", 12, {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"}},
        {"Texture detail:", 17, {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"}},
        {"Texture LUT:", 14, {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"}},
        {"Alpha Dither:", 4, {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"}},
        {"RGB Dither:", 6, {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"}},
    };
    ImGui::Indent();
    for (const Field& f : fields) {
        ImGui::Text("%s", f.label);
        ImGui::SameLine();
        ImGui::Text("%s", f.names[(H >> f.shift) & 3]);
    }
    // The single-bit fields stay outside the table because the loop's mask of 3 would take in the
    // neighbouring bit as well.
    ImGui::Text("Combiner key: %s", bit(H, 8) ? "G_CK_KEY" : "G_CK_NONE");
    ImGui::Text("Texture LOD: %s", bit(H, 16) ? "G_TL_LOD" : "G_TL_TILE");
    ImGui::Text("Texture perspective: %s", bit(H, 19) ? "G_TP_PERSP" : "G_TP_NONE");
    ImGui::Unindent();
}

// Prints the addresses, group and transform of one world matrix; drawCallNode calls it for the
// lowest and the highest matrix index of a call. The lists are checked separately, so a short one
// costs its own entry and not the rest.
void printWorldMatrix(const DrawData& d, const char* name, uint32_t index) {
    const auto at = [](const std::vector<uint32_t>& list, uint32_t i) { return i < list.size() ? list[i] : 0u; };
    ImGui::Text("%s matrix segmented address: 0x%08X", name, at(d.worldSegmentedAddresses, index));
    ImGui::Text("%s matrix physical address: 0x%08X", name, at(d.worldPhysicalAddresses, index));
    const uint32_t group = at(d.worldMatrixGroups, index);
    const std::string label = std::string(name) + " matrix";
    // The index is tested again because the lookup above falls back to 0, which is also a valid
    // group number. Without this test a matrix missing from the list would be shown with group 0's
    // data.
    if (index < d.worldMatrixGroups.size() && group < d.matrixGroups.size()) {
        DebuggerInspector::printMatrixGroup((label + " group:").c_str(), d.matrixGroups[group]);
    }
    if (index < d.worldTransforms.size()) DebuggerInspector::printMatrix((label + ":").c_str(), d.worldTransforms[index]);
}

// Lists the vertices of an indexed call, three face indices per triangle. A start of 30 with 2
// triangles covers entries 30 to 35, and each entry gives the vertex number v that all the
// per-vertex arrays are read with.
void printVertices(const DrawData& d, const DrawCall& call) {
    for (uint32_t n = call.faceIndicesStart; n < call.faceIndicesStart + 3 * call.triangleCount; n++) {
        // Once past the end of the index list, no later entry can be valid either, so the listing
        // stops instead of skipping.
        if (n >= d.faceIndices.size()) break;
        const uint32_t v = d.faceIndices[n];
        // These lookups return 0 past the end of a list, so a vertex that some arrays lack still
        // gets its row. The strides differ by array: vertex 5 has its position at floats 15 to 17,
        // its texture coordinates at 10 and 11, and its normal or colour at bytes 20 to 23.
        const auto f = [](const std::vector<float>& list, size_t i) { return i < list.size() ? list[i] : 0.0f; };
        const auto b = [&](size_t i) { return i < d.normalColorBytes.size() ? uint32_t(d.normalColorBytes[i]) : 0u; };
        const auto u16 = [](const std::vector<uint16_t>& list, size_t i) { return i < list.size() ? uint32_t(list[i]) : 0u; };
        const float4 tf = v < d.transformedPositions.size() ? d.transformedPositions[v] : float4{};
        const float4 scr = v < d.screenPositions.size() ? d.screenPositions[v] : float4{};
        ImGui::Text("#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG %u "
                    "LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
                    n, v, f(d.positionFloats, 3 * v), f(d.positionFloats, 3 * v + 1), f(d.positionFloats, 3 * v + 2),
                    f(d.texcoordFloats, 2 * v), f(d.texcoordFloats, 2 * v + 1), b(4 * v), b(4 * v + 1), b(4 * v + 2),
                    b(4 * v + 3), u16(d.viewProjIndices, v), u16(d.worldIndices, v), u16(d.fogIndices, v),
                    u16(d.lightIndices, v), v < d.lightCounts.size() ? uint32_t(d.lightCounts[v]) : 0u,
                    u16(d.lookAtIndices, v), tf.x, tf.y, tf.z, tf.w, scr.x, scr.y, scr.z);
    }
}

// Lists the vertices of a call that has no face indices: n numbers the vertices directly, starting
// at triPositionStart. Positions take four floats each, texture coordinates two and colours four.
void printTriangles(const DrawData& d, const DrawCall& call) {
    for (uint32_t n = call.triPositionStart; n < call.triPositionStart + 3 * call.triangleCount; n++) {
        // All four position floats must exist before p is taken: vertex 2 needs floats 8 to 11, so
        // at least 12 in the list. Texture coordinates and colours have no such requirement and
        // read as 0 when absent.
        if (size_t(n) * 4 + 4 > d.triPositionFloats.size()) break;
        const float* p = &d.triPositionFloats[size_t(n) * 4];
        const auto f = [](const std::vector<float>& list, size_t i) { return i < list.size() ? list[i] : 0.0f; };
        ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f", n, p[0], p[1], p[2],
                    p[3], f(d.triTexcoordFloats, 2 * n), f(d.triTexcoordFloats, 2 * n + 1), f(d.triColorFloats, 4 * n),
                    f(d.triColorFloats, 4 * n + 1), f(d.triColorFloats, 4 * n + 2), f(d.triColorFloats, 4 * n + 3));
    }
}

} // namespace

// Tiles that sample a framebuffer tile copy hold the copy's id, which names
// nothing in texture memory: a preset made from the call would never match it.
void fillQueryFromCall(const Workload& workload, const DrawCall& call, PresetDrawCallQuery& query) {
    // The query is passed in and may still hold another call's hashes. Clearing every slot first
    // leaves 0 in the slots this call does not fill.
    for (uint64_t& hash : query.tmemHashes) hash = 0;
    const auto& tiles = workload.drawData.drawTiles;
    for (uint32_t l = 0; l < call.tileCount && l < PresetDrawCallQuery::TileSlots; l++) {
        const size_t i = size_t(call.tileIndex) + l;
        // Slot l always belongs to the call's tile l. A skipped tile leaves a 0 in its slot, and
        // the tiles after it do not move up.
        if (i < tiles.size() && !tiles[i].servedByTileCopy) query.tmemHashes[l] = tiles[i].textureHash;
    }
    query.combineL = call.colorCombinerL;
    query.combineH = call.colorCombinerH;
    query.otherModeL = call.otherModeL;
    query.otherModeH = call.otherModeH;
    query.geometryMode = call.geometryMode;
}

// Draws call k of projection j in framebuffer pair p. The three indices are used unchecked, so the
// caller must pass ones that exist. The workload is not const because hovering writes a highlight
// colour into the call. Apart from that, the node reports through presetQuery and
// createPresetRequested.
void DebuggerInspector::drawCallNode(Workload& workload, uint32_t p, uint32_t j, uint32_t k, bool projectionHovered,
                                     TextureInspector& textureInspector, const FramebufferManager* framebufferManager,
                                     PresetDrawCallQuery& presetQuery, bool& createPresetRequested) {
    const FramebufferPair& pair = workload.fbPairs[p];
    const Projection& projection = pair.projections[j];
    const DrawCall& call = projection.drawCalls[k];
    const DrawData& d = workload.drawData;
    // Gives the widgets of different calls separate ImGui ids although their labels repeat. The
    // closed-header return and the end of the function must both pop it.
    ImGui::PushID(int(k));
    // All three indices have to match, since k restarts at 0 in each projection and j in each
    // framebuffer pair.
    const bool selected = p == selectedFramebufferPairIndex && j == selectedProjectionIndex && k == selectedCallIndex;
    // While a selection is being revealed, the open state of every call drawn is forced: the
    // selected one opens and scrolls to the top, the others close. SetNextItemOpen affects the
    // next item, so it has to come before the header.
    if (revealSelection) {
        ImGui::SetNextItemOpen(selected);
        if (selected) ImGui::SetScrollHereY(0.0f);
    }
    const std::string label = "Call #" + std::to_string(k);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    // IsItemHovered refers to the last item drawn, the header, so this must come before any other
    // widget. Only the colour is written here, not the hovered indices, so a later
    // updateCallColors replaces it unless the popup marks the same call.
    if (projectionHovered || ImGui::IsItemHovered()) highlightCall(workload, {p, j, k});
    if (!open) {
        ImGui::PopID();
        return;
    }
    ImGui::Indent();
    if (ImGui::Button("Create draw call mod")) {
        // The button fills the query and raises the flag. The flag is never lowered here, so
        // clearing it is up to the caller.
        fillQueryFromCall(workload, call, presetQuery);
        createPresetRequested = true;
    }
    if (call.changedAttributes.changedBits != 0) {
        ImGui::Text("Draw Attributes Changed");
        ImGui::Indent();
        // The upper bound is inclusive, which makes 28 attributes, numbered 0 to 27. It has to
        // follow any change to the attribute list, or new ones go unlisted.
        for (uint32_t a = 0; a <= 27; a++) {
            if (call.changedAttributes.isChanged(a)) ImGui::Text("%s", drawAttributeName(a));
        }
        ImGui::Unindent();
    }
    if (projection.type == ProjectionType::Rectangle) {
        const FixedRect& r = call.rect;
        ImGui::NewLine();
        // Rectangle corners are in quarter pixels, so a raw 40 is pixel 10.00. callsUnderCursor
        // tests the cursor against the rectangle in the same unit.
        ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.ulx, r.uly, r.lrx, r.lry, r.ulx / 4.0f,
                    r.uly / 4.0f, r.lrx / 4.0f, r.lry / 4.0f);
        // The texture steps count in units of 1/1024: a raw 1024 moves one whole texel per pixel
        // and 512 half a texel.
        ImGui::Text("Dsdx: %u (%0.6f)", uint32_t(int32_t(call.rectDsdx)), call.rectDsdx / 1024.0f);
        ImGui::Text("Dtdy: %u (%0.6f)", uint32_t(int32_t(call.rectDtdy)), call.rectDtdy / 1024.0f);
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    // 3D projections take their vertices through the face index list and have world matrices. The
    // other types, rectangles included, use the plain triangle list and show no matrices.
    if (projection.is3D()) {
        ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
        if (ImGui::TreeNode("Vertex contents", "Vertex contents")) {
            ImGui::Indent();
            printVertices(d, call);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        // The first argument is the node's id and the second its visible label. Keeping the matrix
        // numbers out of the id lets the node stay open when they change from one frame to the
        // next.
        if (ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u", call.minWorldMatrix,
                            call.maxWorldMatrix)) {
            ImGui::Indent();
            printWorldMatrix(d, "Min", call.minWorldMatrix);
            printWorldMatrix(d, "Max", call.maxWorldMatrix);
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::NewLine();
    } else if (ImGui::TreeNode("Triangle contents", "Triangle contents")) {
        printTriangles(d, call);
        ImGui::TreePop();
    }

    for (uint32_t l = 0; l < call.loadCount; l++) {
        ImGui::PushID(int(l));
        // The selection is an index into the workload's whole load list, so the call's own start
        // is added before comparing: loadIndex 12 with l = 2 matches a selection of 14. Widening
        // to 64 bits keeps the sum from wrapping.
        const bool target = int64_t(call.loadIndex) + l == selectedLoadOperationIndex;
        if (revealSelection) {
            ImGui::SetNextItemOpen(target);
            if (target) ImGui::SetScrollHereY(0.0f);
        }
        if (ImGui::TreeNode("Load operation", "Load operation #%d:", int(l))) {
            const size_t index = size_t(call.loadIndex) + l;
            // The node is drawn even for an index the list does not hold; it then opens empty.
            if (index < d.loadOperations.size()) printLoadOperation(d.loadOperations[index]);
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    for (uint32_t l = 0; l < call.tileCount; l++) {
        const bool target = int64_t(call.tileIndex) + l == selectedTextureTileIndex;
        if (revealSelection) {
            ImGui::SetNextItemOpen(target);
            if (target) ImGui::SetScrollHereY(0.0f);
        }
        // The load nodes above push the same small numbers, but the ids do not clash because the
        // node names differ. The id also separates the "Dump TMEM" buttons of the call's tiles.
        ImGui::PushID(int(l));
        const size_t index = size_t(call.tileIndex) + l;
        if (ImGui::TreeNode("Texture tile", "Texture tile #%d:", int(l))) {
            ImGui::Indent();
            if (index < d.drawTiles.size()) {
                drawTextureTile(workload, call, d.drawTiles[index], textureInspector, framebufferManager);
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }

    // The formula functions take the combiner as one 64-bit value with colorCombinerH in the upper
    // half, while the label below shows the two words separately.
    const uint64_t combine = uint64_t(call.colorCombinerH) << 32 | call.colorCombinerL;
    // The command's words in its own order: the first (colorCombinerL) leads.
    if (ImGui::TreeNode("Combine", "Combine: %u %u", call.colorCombinerL, call.colorCombinerH)) {
        ImGui::Indent();
        for (uint32_t cycle = 0; cycle < 2; cycle++) {
            ImGui::Text("Cycle #%u:", cycle);
            ImGui::Indent();
            ImGui::Text("Color: %s", colorCombinerFormulaText(combine, cycle).c_str());
            ImGui::Text("Alpha: %s", alphaCombinerFormulaText(combine, cycle).c_str());
            ImGui::Unindent();
        }
        ImGui::Unindent();
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Other mode low", "Other mode low: %u", call.otherModeL)) {
        printOtherModeLow(call.otherModeL, call.otherModeH);
        ImGui::TreePop();
    }
    if (ImGui::TreeNode("Other mode high", "Other mode high: %u", call.otherModeH)) {
        printOtherModeHigh(call.otherModeH);
        ImGui::TreePop();
    }
    const uint32_t G = call.geometryMode;
    if (ImGui::TreeNode("Geometry mode", "Geometry mode: %u", G)) {
        ImGui::Indent();
        ImGui::Text("Lighting: %d", bit(G, 17));
        ImGui::Text("Point lighting: %d", bit(G, 22));
        ImGui::Text("Texture gen: %d", bit(G, 18));
        ImGui::Text("Texture gen linear: %d", bit(G, 19));
        ImGui::Text("Fog: %d", bit(G, 16));
        // The mask leaves the cull bits where they stand in the mode word, so this prints their
        // raw value and not 0 or 1 as the flags above do.
        ImGui::Text("Cull flags: %u", G & call.cullBothMask);
        ImGui::Text("Shading: %u", bit(G, 2));
        // The geometry mode's own smooth-shading bit: the shader flag is set
        // for every rectangle and RDP triangle whatever the mode says.
        ImGui::Text("Shading smooth: %u", uint32_t((G & call.drawCallConstant) != 0));
        ImGui::Unindent();
        ImGui::TreePop();
    }

    const RDPParams& r = call.rdpParams;
    ImGui::Text("Prim color: %f %f %f %f", r.primColor.x, r.primColor.y, r.primColor.z, r.primColor.w);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", r.primLOD.x, r.primLOD.y);
    ImGui::Text("Prim depth (Z/DZ): %f %f", r.primDepth.x, r.primDepth.y);
    ImGui::Text("Env color: %f %f %f %f", r.envColor.x, r.envColor.y, r.envColor.z, r.envColor.w);
    ImGui::Text("Fog color: %f %f %f %f", r.fogColor.x, r.fogColor.y, r.fogColor.z, r.fogColor.w);
    // The fill colour's layout depends on the pixel size of the pair's colour buffer: size 3 reads
    // all 32 bits as RGBA8, any other size reads the low 16 bits as RGBA5551.
    const float4 fill = pair.colorSiz == 3 ? unpackRGBA8(call.fillColor) : unpackRGBA5551(uint16_t(call.fillColor));
    ImGui::Text("Fill color: %f %f %f %f", fill.x, fill.y, fill.z, fill.w);
    ImGui::Text("Blend color: %f %f %f %f", r.blendColor.x, r.blendColor.y, r.blendColor.z, r.blendColor.w);
    ImGui::Text("Convert K: %d %d %d %d %d %d", r.convertK[0], r.convertK[1], r.convertK[2], r.convertK[3],
                r.convertK[4], r.convertK[5]);
    ImGui::Text("Key center: %f %f %f", r.keyCenter.x, r.keyCenter.y, r.keyCenter.z);
    ImGui::Text("Key scale: %f %f %f", r.keyScale.x, r.keyScale.y, r.keyScale.z);
    ImGui::Text("Scissor: %d %d %d %d", call.scissor.ulx, call.scissor.uly, call.scissor.lrx, call.scissor.lry);
    ImGui::Text("Scissor Mode: %u", call.scissorMode);

    // Both results are stored first so that both buttons are drawn every frame. Calling Button
    // inside the || below would skip the second one in the frame the first is pressed.
    const bool dumpPixel = ImGui::Button("Dump Pixel Shader");
    const bool dumpVertex = ImGui::Button("Dump Vertex Shader");
    if (dumpPixel || dumpVertex) {
        // The shader the draw used.
        const RenderParams rp = renderParamsOf(d, call);
        // The HLSL text is generated on demand from the call's combiner words, mode words and
        // flags, so nothing is spent on it until a button is pressed.
        const ShaderDescription description{rp.ccL, rp.ccH, rp.omL, rp.omH, rp.flags};
        const RasterShader::Texts texts = RasterShader::generateHLSL(description);
        // Both pressed in one frame: the pixel text.
        const std::string& text = dumpPixel ? texts.pixel : texts.vertex;
        saveWithDialog("HLSL", "hlsl", text.data(), text.size());
    }
    ImGui::Unindent();
    ImGui::PopID();
}

// Prints one tile of a call and then its source. textureHash has two meanings, chosen by
// servedByTileCopy: the id of a framebuffer tile copy, or the hash the texture inspector looks up.
void DebuggerInspector::drawTextureTile(const Workload& workload, const DrawCall& call, const DrawCallTile& tile,
                                        TextureInspector& textureInspector,
                                        const FramebufferManager* framebufferManager) {
    printTileFields(tile.tile);
    ImGui::Text("Sample Width %u", tile.sampleWidth);
    ImGui::Text("Sample Height %u", tile.sampleHeight);
    // The coordinate range is shown only when it is ordered on both axes; a minimum above its
    // maximum holds no range to print.
    if (tile.minS <= tile.maxS && tile.minT <= tile.maxT) {
        ImGui::Text("Min Texcoord: %d %d", tile.minS, tile.minT);
        ImGui::Text("Max Texcoord: %d %d", tile.maxS, tile.maxT);
    }
    if (tile.servedByTileCopy) {
        const auto* copies = framebufferManager != nullptr ? &framebufferManager->tileCopies : nullptr;
        // Without a framebuffer manager there is no map to search, and found is an empty
        // placeholder iterator. The null test must stay first in the condition below so that the
        // placeholder is never compared.
        const auto found = copies != nullptr ? copies->find(tile.textureHash) : decltype(copies->end()){};
        if (copies != nullptr && found != copies->end() &&
            ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", (unsigned long long)tile.textureHash)) {
            const TileCopy& copy = found->second;
            ImGui::Indent();
            ImGui::Text("Address %u / 0x%X", copy.address, copy.address);
            ImGui::Text("Left %u", copy.left);
            ImGui::Text("Top %u", copy.top);
            ImGui::Text("Width %u", copy.width);
            ImGui::Text("Height %u", copy.height);
            ImGui::Unindent();
            ImGui::TreePop();
        }
    } else if (textureInspector.textureCache != nullptr) {
        // Cycle type 2 is G_CYC_COPY and filter value 0 is G_TF_POINT, as in the tables of
        // printOtherModeHigh. Either one shows the texture with no replacement shift; other calls
        // use the automatic shift.
        const bool copyMode = call.cycleType() == 2;
        const bool pointFilter = ((call.otherModeH >> 12) & 3) == 0;
        textureInspector.draw(tile.textureHash,
                              copyMode || pointFilter ? ReplacementShift::None : ReplacementShift::Auto);
    }
    // Button comes first in the condition so that it is drawn even without a texture cache;
    // pressing it then does nothing.
    if (ImGui::Button("Dump TMEM") && textureInspector.textureCache != nullptr) {
        // If the cache returns no bytes for this hash and workload, no file dialog opens.
        const auto bytes = textureInspector.textureCache->textureMemory(tile.textureHash, workload.id);
        if (bytes) saveWithDialog("BIN Files", "bin", bytes->data(), bytes->size());
    }
}

} // namespace Prism
