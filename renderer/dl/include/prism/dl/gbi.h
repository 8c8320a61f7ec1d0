#pragma once
// Microcode families and their command tables. A graphics task names the
// microcode's text and data in console memory; the database recognises the
// microcode by hashing growing prefixes of both and hands out the record of
// its family: one handler per opcode byte, the family's values of the GBI
// constants, its flags and two hooks.
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Prism {

struct State;

enum class GBIUCode : uint32_t {
    None = 0,
    RDP = 1,
    F3D = 2,
    F3DTri4 = 3,
    F3DColorTable = 4,
    F3DIndex5 = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
    F3DEXGame = 12,
};
inline constexpr uint32_t GBIUCodeCount = 13;

// The family's display name ("F3DEXGame", ...).
const char* gbiUCodeName(GBIUCode ucode);

// One 8-byte command: two words in host order, the opcode in bits 24-31 of w0.
struct DisplayList {
    uint32_t w0;
    uint32_t w1;

    uint8_t opcode() const { return uint8_t(w0 >> 24); }
};
static_assert(sizeof(DisplayList) == 8);

// A command handler. It may move the cursor: onto the last command it
// consumed, to eight bytes before a jump target, or to null to end the list.
using GBIHandler = void (*)(State& state, const DisplayList*& cursor);
using GBIHook = void (*)(State& state);

// Ids of the GBI constants whose values differ between families.
enum GBIConstant : uint32_t {
    G_MTX_MODELVIEW = 0,
    G_MTX_PROJECTION = 1,
    G_MTX_MUL = 2,
    G_MTX_LOAD = 3,
    G_MTX_NOPUSH = 4,
    G_MTX_PUSH = 5,
    G_TEXTURE_ENABLE = 6,
    G_SHADING_SMOOTH = 7,
    G_CULL_FRONT = 8,
    G_CULL_BACK = 9,
    G_CULL_BOTH = 10,
};

struct GBIFlags {
    uint8_t lite = 0;
    uint8_t noN = 0;
    uint8_t rej = 0;
    uint8_t mvpRecalc = 0;
};

struct GBI {
    GBIUCode ucode = GBIUCode::None; // None while not set up (record 0 stays so)
    GBIHook taskStartHook = nullptr;
    GBIHook reloadHook = nullptr;
    std::array<GBIHandler, 256> map{};
    std::unordered_map<uint32_t, uint32_t> constants;
    GBIFlags flags;
    uint8_t pointLighting = 0;
};

// One microcode version the database knows.
struct GBIVersion {
    const char* name;
    GBIUCode ucode;
    GBIFlags flags;
    uint8_t pointLighting;
};

// The hash of a segment's first `size` bytes as they lie in console memory
// (host-order words), and the versions whose segment starts so.
struct GBISegmentHash {
    uint32_t size;
    uint64_t hash;
    std::vector<const GBIVersion*> versions;
};

class GBIDatabase {
public:
    static constexpr uint64_t PlaceholderHash = 0xFFFFFFFFFFFFFFFFull;

    GBIDatabase();

    // The record of the microcode whose text and data start at the physical
    // addresses, set up on its family's first detection; null (with a
    // line on standard output, as the program goes on) when it is not known.
    // Prefixes that reach past console memory match nothing.
    GBI* detect(const uint8_t* rdram, uint32_t rdramSize, uint32_t textAddress, uint32_t dataAddress);
    // Record 1, holding the raw RDP command handlers.
    GBI* rdpCommandTable();
    GBI& record(GBIUCode ucode) { return gbis[size_t(ucode)]; }
    static GBIHandler extendedHandlerTable();

    // The versions, in table order.
    static const std::vector<GBIVersion>& versions();
    // The version of that name; null when there is none.
    static const GBIVersion* findVersion(std::string_view name);
    // Adds a row to the text or the data hash table (process-wide), for
    // microcodes whose hashes are learnt at run time: the tables then stay
    // sorted by size.
    static void addTextHash(uint32_t size, uint64_t hash, std::vector<const GBIVersion*> versions);
    static void addDataHash(uint32_t size, uint64_t hash, std::vector<const GBIVersion*> versions);
    // Copies of the text and the data hash table, sorted by size.
    static std::vector<GBISegmentHash> textHashes();
    static std::vector<GBISegmentHash> dataHashes();
    // Adds the rows that make the text and data prefixes at the physical
    // addresses (of those sizes) a microcode of `version`.
    static void addMicrocode(const uint8_t* rdram, uint32_t text, uint32_t textSize, uint32_t data, uint32_t dataSize,
                             const GBIVersion* version);
    // What the data segment says its microcode is, on standard output.
    static void detectName(const uint8_t* rdram, uint32_t rdramSize, uint32_t dataAddress);

    // Family set-ups.
    static void setupCommon(GBI& gbi, bool displayListForm);
    static void setupF3D(GBI& gbi);
    static void setupF3DTri4(GBI& gbi);
    static void setupF3DColorTable(GBI& gbi);
    static void setupF3DIndex5(GBI& gbi);
    static void setupF3DEX(GBI& gbi);
    static void setupS2DEX(GBI& gbi);
    static void setupS2DEX2(GBI& gbi);
    static void setupF3DEX2(GBI& gbi);
    static void setupF3DZEX2(GBI& gbi);
    static void setupL3DEX2(GBI& gbi);
    static void setupF3DEXGame(GBI& gbi);

    // The extended command set: sub-operation n of the command runs handler
    // n of this table (52 entries; empty ones do nothing).
    static constexpr uint32_t ExtendedOpCount = 52;
    static std::array<GBIHandler, ExtendedOpCount>& extendedTable();
    static void buildExtendedTable();
    static void extendedHandler(State& state, const DisplayList*& cursor);

private:
    std::array<GBI, GBIUCodeCount> gbis;
};

} // namespace Prism
