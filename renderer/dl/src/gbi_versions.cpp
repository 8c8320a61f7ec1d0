// The microcode versions the database knows and the hashes of their
// segments. A hash row exists only where the microcode's bytes have been
// hashed; the other versions are named so that rows can be added for them
// (GBIDatabase::addTextHash / addDataHash).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gbi_tables.h"

namespace Prism {
namespace {

using U = GBIUCode;

// A row as written by hand; makeVersion turns it into the full GBIVersion, so only name and family
// are kept here.
struct NamedVersion {
    const char* name;
    GBIUCode ucode;
};

// In table order. The flags follow from the names (versionFlags).
constexpr NamedVersion namedVersions[] = {
    {"2.0D, 04-01-96 (F3D SDK 2.0E)", U::F3D},
    {"2.0D, 04-01-96 (F3D SDK 2.0F)", U::F3D},
    {"2.0G, 09-30-96 (F3D SDK Unknown)", U::F3D},
    {"2.0H, 02-12-97 (F3D SDK Unknown)", U::F3D},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", U::F3D},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", U::F3D},
    {"2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", U::F3D},
    {"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", U::None},
    {"2.0G, 09-30-96 (F3D.NoN SDK Unknown)", U::F3D},
    {"2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)", U::F3D},
    {"2.0G, 09-30-96 (F3D Freaky Boy Proto)", U::F3D},
    {"2.0D, 04-01-96 (F3D.fifo SM64)", U::F3D},
    {"2.0H, 02-12-97 (F3D.fifo SM64 SH/iQue)", U::F3D},
    {"2.0D, 04-01-96 (F3D WG 3D Hockey)", U::F3D},
    {"SW Version: 2.0D, 04-01-96 (Wave Race)", U::F3DIndex5},
    {"F3DEX 0.95", U::F3DEX},
    {"F3DLX 0.95", U::F3DEX},
    {"F3DEX 0.96", U::F3DEX},
    {"F3DLP 0.96.Rej", U::F3DEX},
    {"F3DEX 1.00", U::F3DEX},
    {"F3DEX 1.21", U::F3DEX},
    {"F3DEX 1.21 (Variant)", U::F3DEX},
    {"F3DLX 1.21", U::F3DEX},
    {"F3DLX 1.21.Rej", U::F3DEX},
    {"F3DLP 1.21.Rej", U::F3DEX},
    {"F3DLX 1.22", U::F3DEX},
    {"F3DEX 1.23", U::F3DEX},
    {"F3DEX 1.23 (Variant)", U::F3DEX},
    {"F3DLX 1.23", U::F3DEX},
    {"F3DLX 1.23 (Variant)", U::F3DEX},
    {"F3DLX 1.23.Rej", U::F3DEX},
    {"F3DLX 1.23.Rej (Variant)", U::F3DEX},
    {"F3DLP 1.23.Rej", U::F3DEX},
    {"F3DTEX/A 1.23", U::None},
    {"F3DEX.NoN 0.96", U::F3DEX},
    {"F3DEX.NoN 1.00", U::F3DEX},
    {"F3DLX.NoN 1.00", U::F3DEX},
    {"F3DEX.NoN 1.21", U::F3DEX},
    {"F3DEX.NoN 1.21 (Variant)", U::F3DEX},
    {"F3DLX.NoN 1.21", U::F3DEX},
    {"F3DEX.NoN 1.22", U::F3DEX},
    {"F3DEX.NoN 1.22 (Variant)", U::F3DEX},
    {"F3DEX.NoN 1.23", U::F3DEX},
    {"F3DEX.NoN 1.23 (Variant)", U::F3DEX},
    {"F3DLX.NoN 1.23", U::F3DEX},
    {"F3DLX.NoN 1.23 (Variant)", U::F3DEX},
    {"F3DEX2.fifo 2.03", U::F3DEX2},
    {"F3DLX2.fifo 2.03.Rej", U::F3DEX2},
    {"F3DFLX2.fifo 2.03F.ReJ", U::None},
    {"F3DEX2.fifo 2.04", U::F3DEX2},
    {"F3DEX2.fifo 2.04H", U::F3DEX2},
    {"F3DEX2.fifo 2.05", U::F3DEX2},
    {"F3DEX2.fifo 2.05.Rej", U::F3DEX2},
    {"F3DLX2.fifo 2.05.Rej", U::F3DEX2},
    {"F3DAM2.fifo 2.05", U::None},
    {"F3DEX2.fifo 2.06", U::F3DEX2},
    {"F3DEX2.fifo 2.06.Rej", U::F3DEX2},
    {"F3DLX2.fifo 2.06.Rej", U::F3DEX2},
    {"F3DEX2.fifo 2.07", U::F3DEX2},
    {"F3DEX2.fifo 2.08", U::F3DEX2},
    {"F3DEX2.fifo 2.08.Rej", U::F3DEX2},
    {"F3DLX2.fifo 2.08.Rej", U::F3DEX2},
    {"F3DEX2.fifo 2.08 (Cruis'n Exotica)", U::None},
    {"F3DEX2.fifo 2.08 (POSLIGHT)", U::F3DEX2},
    {"F3DEXBG.NoN fifo 2.08 (Fennik's Long Night Out)", U::F3DEXGame},
    {"F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)", U::F3DEXGame},
    {"F3DEX2.xbus 2.05", U::F3DEX2},
    {"F3DEX2.xbus 2.07", U::F3DEX2},
    {"F3DLX2.xbus 2.07.Rej", U::F3DEX2},
    {"F3DEX2.xbus 2.08", U::F3DEX2},
    {"F3DLX2.xbus 2.08.Rej", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.03", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.04", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.05", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.05 (Acclaim)", U::None},
    {"F3DEX2.NoN.fifo 2.06", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.07", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.08", U::F3DEX2},
    {"F3DEX2.NoN.fifo 2.08H", U::F3DEX2},
    {"F3DEX2.NoN.xbus 2.06", U::F3DEX2},
    {"F3DEX2.NoN.xbus 2.08", U::F3DEX2},
    {"F3DZEX2.NoN.fifo 2.06H", U::F3DZEX2},
    {"F3DZEX2.NoN.fifo 2.08I", U::F3DZEX2},
    {"F3DZEX2.NoN.fifo 2.08J", U::F3DZEX2},
    {"2.0H, 02-12-97 (S2D)", U::None},
    {"2.0H, 02-12-97 (S2D Variant)", U::None},
    {"2.0H, 02-12-97 (S2D.fifo)", U::None},
    {"2.0H, 02-12-97 (S2D.fifo Variant)", U::None},
    {"S2DEX 1.03", U::S2DEX},
    {"S2DEX 1.05", U::S2DEX},
    {"S2DEX 1.06", U::S2DEX},
    {"S2DEX 1.07", U::S2DEX},
    {"S2DEX2.fifo 2.04", U::S2DEX2},
    {"S2DEX2.fifo 2.05", U::S2DEX2},
    {"S2DEX2.fifo 2.05 [Safe]", U::S2DEX2},
    {"S2DEX2.fifo 2.06", U::S2DEX2},
    {"S2DEX2.fifo 2.07", U::S2DEX2},
    {"S2DEX2.fifo 2.08", U::S2DEX2},
    {"S2DEX2.xbus 2.06", U::S2DEX2},
    {"S2DEX2.xbus 2.08", U::S2DEX2},
    {"L3DEX 1.00", U::None},
    {"L3DEX 1.21", U::None},
    {"L3DEX 1.23", U::None},
    {"L3DEX 1.23 (Variant)", U::None},
    {"L3DEX2.fifo 2.05", U::L3DEX2},
    {"L3DEX2.fifo 2.05 (Acclaim)", U::None},
    {"L3DEX2.fifo 2.08", U::L3DEX2},
    {"ZSortp 0.33", U::None},
};

bool contains(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

// Derives every flag from the spelling of the name, so renaming a version can change how it
// behaves. "F3DLX2.fifo 2.05.Rej", for example, becomes lite and rej but not noN.
GBIVersion makeVersion(const NamedVersion& v) {
    GBIFlags flags;
    // "F3DFLX2" needs a test of its own because the extra F keeps "F3DLX" from matching it.
    flags.lite = (contains(v.name, "F3DLX") || contains(v.name, "F3DLP") || contains(v.name, "F3DFLX2")) ? 1 : 0;
    flags.noN = contains(v.name, "NoN") ? 1 : 0;
    // The search is case-sensitive and the table has both spellings.
    flags.rej = (contains(v.name, ".Rej") || contains(v.name, ".ReJ")) ? 1 : 0;
    const std::string_view name = v.name;
    // Whole names are compared here, because a part such as "2.08" would also match versions that
    // lack the feature. This flag is what lets special1 recompute the combined matrix.
    flags.mvpRecalc = (name == "F3DEX2.fifo 2.04H" || name == "F3DEX2.NoN.fifo 2.08H") ? 1 : 0;
    // Copied by detect into the family's record, from which RSP::setGBI passes it on.
    const uint8_t pointLighting =
        (name == "F3DEX2.fifo 2.08 (POSLIGHT)" || name == "F3DZEX2.NoN.fifo 2.08I" || name == "F3DZEX2.NoN.fifo 2.08J")
            ? 1
            : 0;
    return {v.name, v.ucode, flags, pointLighting};
}

// These two must repeat the table's names letter for letter, since findVersion compares whole
// strings.
const char* const gameText = "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)";
const char* const gameTextBG = "F3DEXBG.NoN fifo 2.08 (Fennik's Long Night Out)";

// Versions are given by name here, and buildRows turns them into pointers. Several names in one
// row mean that those versions share the same bytes in this segment.
struct HashRow {
    uint32_t size;
    uint64_t hash;
    std::vector<const char*> versions;
};

// The rows whose hashes are known.
const HashRow knownTextRows[] = {
    {0x1390, 0xEFF7E499684E95B2ull, {gameTextBG}},
    {0x1390, 0x5B76BAEB4121C82Cull, {gameText}},
    {0x1400, 0x34EAA6E921BCF1B2ull,
     {"2.0D, 04-01-96 (F3D SDK 2.0F)", "2.0G, 09-30-96 (F3D SDK Unknown)", "2.0H, 02-12-97 (F3D SDK Unknown)"}},
};
// A version can be detected only if it appears in a text row and in a data row. Of the three names
// in the 0x1400-byte text row, just one is listed here, so the other two need data rows before
// they can be found.
const HashRow knownDataRows[] = {
    {0x420, 0xAD59E246BCF1B2C2ull, {gameTextBG}},
    {0x420, 0xD6FA1415D3E78D13ull, {gameText}},
    {0x800, 0x49651E384B48F694ull, {"2.0D, 04-01-96 (F3D SDK 2.0F)"}},
};

// Keeps the order of the rows as written; sorting is left to the caller.
std::vector<GBISegmentHash> buildRows(const HashRow* rows, size_t count) {
    std::vector<GBISegmentHash> table;
    for (size_t i = 0; i < count; i++) {
        GBISegmentHash row{rows[i].size, rows[i].hash, {}};
        // The name must exist in namedVersions, because an unknown one puts a null pointer in the
        // row, which detect treats as no version.
        for (const char* name : rows[i].versions) row.versions.push_back(GBIDatabase::findVersion(name));
        table.push_back(std::move(row));
    }
    return table;
}

// matchSegment depends on this order: it hashes forwards only and stops at the first row that is
// too large. The sort is stable, so rows of equal size stay in the order they were added, and as
// the last match wins there, a newly added row takes precedence over an older one with the same
// size and hash.
void sortBySize(std::vector<GBISegmentHash>& table) {
    std::stable_sort(table.begin(), table.end(),
                     [](const GBISegmentHash& a, const GBISegmentHash& b) { return a.size < b.size; });
}

} // namespace

// Built on the first call and never changed afterwards, so pointers to its entries stay valid
// until the program ends. The hash rows store such pointers, and detect compares them by address,
// so the entries must not be copied or moved.
const std::vector<GBIVersion>& GBIDatabase::versions() {
    static const std::vector<GBIVersion> table = [] {
        std::vector<GBIVersion> built;
        for (const NamedVersion& v : namedVersions) built.push_back(makeVersion(v));
        return built;
    }();
    return table;
}

// Returns the first entry with exactly this name, or null if there is none. The result can be
// given straight to addTextHash and addDataHash.
const GBIVersion* GBIDatabase::findVersion(std::string_view name) {
    for (const GBIVersion& v : versions()) {
        if (name == v.name) return &v;
    }
    return nullptr;
}

// The tables are filled in place under a once flag because a structure holding a mutex cannot be
// copied or moved out of an initialiser. Callers arriving together wait until both tables are
// built and sorted, so the filling itself does not take the mutex; every later access to the rows
// has to.
GBIHashTables& gbiHashTables() {
    static GBIHashTables tables;
    static std::once_flag built;
    std::call_once(built, [] {
        tables.text = buildRows(knownTextRows, std::size(knownTextRows));
        tables.data = buildRows(knownDataRows, std::size(knownDataRows));
        sortBySize(tables.text);
        sortBySize(tables.data);
    });
    return tables;
}

// Hands out a copy made while the lock is held, so the caller can walk it freely while rows are
// being added. Rows added later do not show up in it.
std::vector<GBISegmentHash> GBIDatabase::textHashes() {
    GBIHashTables& tables = gbiHashTables();
    std::lock_guard lock(tables.mutex);
    return tables.text;
}

std::vector<GBISegmentHash> GBIDatabase::dataHashes() {
    GBIHashTables& tables = gbiHashTables();
    std::lock_guard lock(tables.mutex);
    return tables.data;
}

// The row is added and the table sorted again under one lock, so a detection never sees it out of
// order. Either step can move existing rows, so a pointer to a row must not be kept once the mutex
// is released. The version pointers are stored as given and must stay valid as long as the tables.
void GBIDatabase::addTextHash(uint32_t size, uint64_t hash, std::vector<const GBIVersion*> rowVersions) {
    GBIHashTables& tables = gbiHashTables();
    std::lock_guard lock(tables.mutex);
    tables.text.push_back({size, hash, std::move(rowVersions)});
    sortBySize(tables.text);
}

// The counterpart for data segments, with the same rules. The new row leads to a detection only
// together with a text row that lists the same version pointer.
void GBIDatabase::addDataHash(uint32_t size, uint64_t hash, std::vector<const GBIVersion*> rowVersions) {
    GBIHashTables& tables = gbiHashTables();
    std::lock_guard lock(tables.mutex);
    tables.data.push_back({size, hash, std::move(rowVersions)});
    sortBySize(tables.data);
}

} // namespace Prism
