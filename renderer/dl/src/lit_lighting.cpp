// The game microcode's lighting and texture-coordinate generation, worked
// out on the CPU when its vertices load: per vertex (the slot colours are
// scaled as the console did) or, with "Smooth" shading, as light sets and
// pixel-light data the GPU evaluates per pixel.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "console_reads.h"
#include "geometry_modes.h"
#include "prism/dl/lit_switches.h"
#include "prism/host_values.h"
#include "prism/rdp/state.h"

namespace Prism {
namespace {

// Lights the vertices of a load and generates their texture coordinates from the RSP's light
// records, matrix stack tops and 16-byte vertex slots. setupLights brings the light directions
// into model space, starts from a base colour, adds the other lights, and either scales the slot's
// colour bytes in place or fills per-pixel records that point at a light set in the workload.
// computeTexGen overwrites the slot's coordinate bytes; without advanced lighting it takes its
// normal from the colour bytes that setupLights scales, so the order of the two calls matters.
// Switches and log state live in one object built on first use.
constexpr uint32_t MaxLitLights = 11;
constexpr float PixelLightMarker = 12345.0f;
// Once this many distinct light lines are remembered, appendLightLine prints nothing more, not
// even new lines.
constexpr size_t MaxLightLines = 200000;
// The logs' FNV-1a start value (not the usual offset basis).
constexpr uint64_t LogHashStart = 1469598103934665603ull;
constexpr uint64_t LogHashPrime = 0x100000001B3ull;

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What the diagnostics remember for the run; touched only from the
// display-list thread.
struct LitDiagnostics {
    LitSwitches switches;
    std::unordered_set<uint64_t> lightLines;
    // Light-state hash with the physical address mixed into its upper half; see logVertexLights.
    std::unordered_set<uint64_t> vertexLightKeys;
    uint32_t texGenCounter = 0;
    // Null when no path was given or the file did not open, which turns logVertexLights off.
    std::unique_ptr<std::FILE, FileCloser> vertexLightLog;

    explicit LitDiagnostics(LitSwitches s) : switches(std::move(s)) {
        if (!switches.vertexLightLogPath.empty()) {
            vertexLightLog.reset(std::fopen(switches.vertexLightLogPath.c_str(), "w"));
        }
    }
};

std::unique_ptr<LitDiagnostics>& diagnosticsSlot() {
    static std::unique_ptr<LitDiagnostics> slot;
    return slot;
}

// Builds the object from the environment on first use. The reference dies when installLitSwitches
// replaces the object, so it must not be kept across that call.
LitDiagnostics& diagnostics() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!diagnosticsSlot()) {
            diagnosticsSlot() = std::make_unique<LitDiagnostics>(
                readLitSwitches([](const char* name) -> const char* { return std::getenv(name); }));
        }
    });
    return *diagnosticsSlot();
}

float parseScale(const char* text) {
    if (text == nullptr) return 1.0f;
    return std::strtof(text, nullptr); // text that is no number reads 0
}

uint64_t hashBytes(uint64_t h, const char* bytes, size_t length) {
    // The cast to uint8_t keeps a char of 0x80 or above from being sign-extended into the upper
    // hash bits.
    for (size_t i = 0; i < length; i++) h = (h ^ uint8_t(bytes[i])) * LogHashPrime;
    return h;
}

// Mixes the whole word in one step, so the result differs from hashing its four bytes.
uint64_t hashWord(uint64_t h, uint32_t word) { return (h ^ word) * LogHashPrime; }

float4 direction(float x, float y, float z) { return {x, y, z, 0.0f}; }
float4 direction(const float3& v) { return {v.x, v.y, v.z, 0.0f}; }

// A direction brought into model space by the model-view matrix's first
// three rows; zero when it has no length.
float4 toModelSpace(const float4& d, const float4x4& modelView) {
    // Dotting with the rows multiplies by the transpose, which undoes a rotation; the division by
    // the length then removes a uniform scale.
    const float4 v{dot3(d, modelView[0]), dot3(d, modelView[1]), dot3(d, modelView[2]), 0.0f};
    const float length = length3(v);
    return length > 0.0f ? v / length : float4{};
}

// 127 gives 1.0 and 0x81 gives -1.0, but 0x80 gives about -1.008, so users of the result clamp
// their dot products.
float signedUnit(uint8_t byte) { return float(int8_t(byte)) / 127.0f; }

void appendLightLine(const RSP& rsp, uint32_t n, bool point, const float4x4& projection) {
    LitDiagnostics& d = diagnostics();
    char line[2048];
    size_t used = 0;
    auto print = [&](const char* format, auto... values) {
        if (used >= sizeof line) return;
        const int written = std::snprintf(line + used, sizeof line - used, format, values...);
        // snprintf returns the length it wanted, not what fitted, so `used` is held at 2047; later
        // pieces then have room for the terminator alone and the line is cut short.
        if (written > 0) used = std::min(sizeof line - 1, used + size_t(written));
    };
    const auto& p = rsp.lightPositionParams;
    print("[lights] adv=%d point=%d count=%d mod off %.0f %.0f %.0f scale %.3f %.3f %.3f", int(rsp.advancedLighting),
          point ? 1 : 0, int(n), p[8], p[9], p[10], p[12], p[13], p[14]);
    print(" vp00 %.3f vp11 %.3f vp22 %.3f vp32 %.1f", projection(0, 0), projection(1, 1), projection(2, 2),
          projection(3, 2));
    // Runs through record n itself, the base colour that setupLights starts from.
    for (uint32_t k = 0; k <= n; k++) {
        const RSPLightRecord& l = rsp.lightRecords[k];
        print(" | %d: rgb %.2f %.2f %.2f dir %.2f %.2f %.2f pos %.0f %.0f %.0f ca %.2f", int(k), l.color.x, l.color.y,
              l.color.z, l.direction.x, l.direction.y, l.direction.z, l.position.x, l.position.y, l.position.z, l.ca);
    }
    const uint64_t h = hashBytes(LogHashStart, line, used);
    if (d.lightLines.size() >= MaxLightLines || !d.lightLines.insert(h).second) return;
    std::fwrite(line, 1, used, stdout);
    std::fputc('\n', stdout);
}

} // namespace

LitSwitches readLitSwitches(const char* (*lookup)(const char* name)) {
    // Presence is what counts: a variable set to "0" still turns its switch on.
    auto set = [&](const char* name) { return lookup(name) != nullptr; };
    LitSwitches s;
    s.lightOff = set("PRISM_FLNO_LIGHT_OFF");
    s.noTexGen = set("PRISM_FLNO_NO_TEXGEN");
    s.oldLightPos = set("PRISM_FLNO_OLD_LIGHTPOS");
    s.basicDir = set("PRISM_FLNO_BASIC_DIR");
    s.pointDir = set("PRISM_FLNO_POINT_DIR");
    s.distScale = parseScale(lookup("PRISM_FLNO_DIST_SCALE"));
    s.pointScale = parseScale(lookup("PRISM_FLNO_POINT_SCALE"));
    s.lightLog = set("PRISM_FLNO_LIGHT_LOG");
    s.texGenLog = set("PRISM_FLNO_TEXGEN_LOG");
    if (const char* path = lookup("PRISM_FLNO_VTXLIGHT_LOG"); path != nullptr) s.vertexLightLogPath = path;
    return s;
}

const LitSwitches& litSwitches() { return diagnostics().switches; }

// Replaces the whole object, so the duplicate filters and the vertex counter start afresh and a
// named log file is opened for writing again.
void installLitSwitches(const LitSwitches& switches) {
    diagnostics(); // the environment is not read again afterwards
    diagnosticsSlot() = std::make_unique<LitDiagnostics>(switches);
}

// x and y come from a table of two bytes per slot (slot 5 reads offsets 10 and 11), z from the
// vertex's byte 7. Without advanced lighting the normal is zero.
float3 RSP::litNormal(uint32_t slot) const {
    const std::array<uint8_t, 16>& v = vertices[slot];
    if (advancedLighting == 0) return {};
    float x = 0.0f, y = 0.0f;
    // A normal table that does not reach this slot gives no x and y.
    if (state->rdramRangeValid(uint64_t(normalTableAddress) + 2ull * slot, 2)) {
        x = signedUnit(consoleByte(state->rdram, normalTableAddress + 2 * slot));
        y = signedUnit(consoleByte(state->rdram, normalTableAddress + 2 * slot + 1));
    }
    return {x, y, signedUnit(v[7])};
}

void RSP::setupLights(uint32_t first, uint32_t count) {
    const LitSwitches& sw = litSwitches();
    // Record n is the base colour, n - 1 the light without falloff, and those below it fade with
    // distance. With a count of 3, record 3 is the base, 2 has no falloff, 1 and 0 fade. At the
    // cap of 11 this reads twelve records.
    const uint32_t n = std::min(lightRecordCount, MaxLitLights);
    const bool point = (geometryMode() & GeometryPointLighting) != 0;
    const float4x4& modelView = modelMatrixStack[size_t(modelMatrixStackSize - 1)];
    const float4x4& projection = projectionMatrixStack[size_t(projectionMatrixStackSize - 1)];
    std::array<float4, MaxLitLights> D{};
    for (uint32_t k = 0; k < n; k++) D[k] = toModelSpace(direction(lightRecords[k].direction), modelView);
    if (sw.lightLog) appendLightLine(*this, n, point, projection);

    // Read once, so one load never mixes the two kinds of shading.
    const bool smooth = host_values::shading.load(std::memory_order_relaxed) == 1;
    float setIndex = 0.0f;
    if (smooth) {
        // Zeroed in full because the memcmp below also compares the unused light entries.
        FLNOPixelLightSet set{};
        const float pointFlag = advancedLighting != 0 && point ? 1.0f : 0.0f;
        // Signed, since n - 2 is negative for n below 2 and the set then stays empty. When the set
        // is full, the lowest-numbered records are left out.
        for (int32_t k = int32_t(n) - 2; k >= 0 && set.count < FLNOPixelLightSet::MaxLights; k--) {
            const RSPLightRecord& l = lightRecords[size_t(k)];
            FLNOPixelLight& out = set.lights[set.count++];
            out.posCa = {l.position.x, l.position.y, l.position.z, l.ca};
            out.col = {l.color.x, l.color.y, l.color.z, 0.0f};
            out.dir = {D[size_t(k)].x, D[size_t(k)].y, D[size_t(k)].z, pointFlag};
        }
        std::vector<FLNOPixelLightSet>& sets = state->workload().drawData.pixelLightSets;
        // Only the newest set is compared, so consecutive loads under the same lights share an
        // index, while lights that return later get a new entry.
        if (sets.empty() || std::memcmp(&sets.back(), &set, sizeof set) != 0) sets.push_back(set);
        setIndex = float(sets.size() - 1);
    }

    const float4x4 K = mul(modelView, projection);
    const float* offset = &lightPositionParams[8];
    const float* scale = &lightPositionParams[12];
    // Squared because it multiplies a squared distance.
    const float distScale2 = sw.distScale * sw.distScale;
    for (uint32_t i = first; i < first + count; i++) {
        std::array<uint8_t, 16>& v = vertices[i];
        if ((v[6] & 0x80) != 0) continue; // the flag halfword is negative
        const float x = float(int16_t(v[0] << 8 | v[1]));
        const float y = float(int16_t(v[2] << 8 | v[3]));
        const float z = float(int16_t(v[4] << 8 | v[5]));
        const float4 P = sw.oldLightPos ? float4{x, y, z, 1.0f} : mul(float4{x, y, z, 1.0f}, K);
        // Offset first, then scale, both from setLightPositionParams. P is not divided by w. L is
        // the space the record positions are compared in.
        const float4 L{(P.x + offset[0]) * scale[0], (P.y + offset[1]) * scale[1], (P.z + offset[2]) * scale[2], 0.0f};
        float4 A = direction(lightRecords[n].color);
        const float4 N = direction(litNormal(i));
        if (n >= 1) {
            if (advancedLighting != 0) {
                // A negative dot product means the light is behind the surface; it adds nothing
                // instead of darkening.
                const float f = std::min(dot3(D[n - 1], N), 1.0f);
                if (f > 0.0f) A = A + direction(lightRecords[n - 1].color) * f;
            } else if (sw.basicDir) {
                A = A + direction(lightRecords[n - 1].color);
            }
        }
        if (smooth) {
            // The colour sum goes in unclamped and without the falloff lights, which the light set
            // carries; the slot's own colour bytes stay as loaded.
            pixelLightRecords[i] = {L.x, L.y, L.z, setIndex, A.x, A.y, A.z, PixelLightMarker, N.x, N.y, N.z, 0.0f};
            continue;
        }
        for (int32_t k = int32_t(n) - 2; k >= 0; k--) {
            const RSPLightRecord& l = lightRecords[size_t(k)];
            const float4 delta = L - direction(l.position);
            // With distScale and pointScale 1, a distance of 256 gives a = 2 * 65536 / 65536 = 2,
            // so a `ca` of 1 yields f = 0.5. At distance zero the light has full strength, which
            // also avoids dividing by zero.
            const float a = 2.0f * dot3(delta, delta) * distScale2 / 65536.0f;
            float f = a <= 0.0f ? 1.0f : std::min(sw.pointScale * l.ca / a, 1.0f);
            if (advancedLighting != 0 && point) {
                if (!sw.pointDir) {
                    f *= std::min(dot3(D[size_t(k)], N), 1.0f);
                } else if (const float length = length3(delta); length > 0.0f) {
                    // Uses the direction from the vertex to the light instead of the record's own;
                    // at zero length the distance factor stands alone.
                    f *= std::min(dot3(-delta / length, N), 1.0f);
                }
            }
            if (f > 0.0f) A = A + direction(l.color) * f;
        }
        // Truncates: a sum of 0.5 turns 255 into 127. The scaling is in place, so a second run
        // over the same slots would scale them again. Byte 15 is untouched.
        for (uint32_t c = 0; c < 3; c++) v[12 + c] = uint8_t(std::min(A[int(c)], 1.0f) * float(v[12 + c]));
    }
}

void RSP::computeTexGen(uint32_t first, uint32_t count) {
    const float4x4& modelView = modelMatrixStack[size_t(modelMatrixStackSize - 1)];
    const float4 X = toModelSpace(direction(lookAt.x), modelView);
    const float4 Y = toModelSpace(direction(lookAt.y), modelView);
    constexpr float LinearScale = 325.9493f; // 1024 / pi
    for (uint32_t i = first; i < first + count; i++) {
        std::array<uint8_t, 16>& v = vertices[i];
        const float4 N = advancedLighting != 0 ? direction(litNormal(i))
                                               : direction(signedUnit(v[12]), signedUnit(v[13]), signedUnit(v[14]));
        // Normals here need not have unit length, and acos gives NaN outside -1 to 1.
        const float u = std::clamp(dot3(X, N), -1.0f, 1.0f);
        const float w = std::clamp(dot3(Y, N), -1.0f, 1.0f);
        // Both forms span 0 to 1024 and give 512 at u = 0.
        const float s = texGenLinear != 0 ? std::acos(u) * LinearScale : (u + 1.0f) * 512.0f;
        const float t = texGenLinear != 0 ? std::acos(w) * LinearScale : (w + 1.0f) * 512.0f;
        // Five fraction bits: 512 becomes 16384, stored as bytes 0x40 0x00. 1024 would become
        // 32768, one past int16_t, so it is clamped to 32767.
        const auto fixed = [](float value) { return int16_t(std::clamp(value * 32.0f, -32768.0f, 32767.0f)); };
        const uint16_t s16 = uint16_t(fixed(s)), t16 = uint16_t(fixed(t));
        v[8] = uint8_t(s16 >> 8);
        v[9] = uint8_t(s16);
        v[10] = uint8_t(t16 >> 8);
        v[11] = uint8_t(t16);
    }
    if (litSwitches().texGenLog) {
        uint32_t& counter = diagnostics().texGenCounter;
        counter += count;
        if (counter >= 2000) {
            std::printf("[texgen] %u vertices\n", counter);
            counter = 0;
        }
    }
}

void RSP::logVertexLights(uint32_t physical) {
    LitDiagnostics& d = diagnostics();
    if (!d.vertexLightLog || host_values::test_harness_capture_window.load(std::memory_order_relaxed) == 0) return;
    const uint32_t l = std::min(lightRecordCount, MaxLitLights);
    // The hash covers count, lighting mode, colours and positions; lights that differ only in
    // direction or `ca` count as the same.
    uint64_t h = hashWord(LogHashStart, std::bit_cast<uint32_t>(float(l)));
    h = hashWord(h, std::bit_cast<uint32_t>(float(advancedLighting)));
    for (uint32_t k = 0; k <= l; k++) {
        const RSPLightRecord& light = lightRecords[k];
        for (float c : {light.color.x, light.color.y, light.color.z}) h = hashWord(h, std::bit_cast<uint32_t>(c));
        for (float p : {light.position.x, light.position.y, light.position.z}) {
            // Rounded, so movements that stay within the same whole unit do not produce a new
            // line.
            h = hashWord(h, uint32_t(int32_t(std::lround(p))));
        }
    }
    // The address is part of the key but not of the printed hash, so the same lights at another
    // address are logged again under an equal hash.
    if (!d.vertexLightKeys.insert(h ^ (uint64_t(physical) << 32)).second) return;
    std::fprintf(d.vertexLightLog.get(), "%08X %016llX %d %d\n", physical, static_cast<unsigned long long>(h), int(l),
                 int(advancedLighting));
    std::fflush(d.vertexLightLog.get());
}

} // namespace Prism
