// Draw-call presets: the query built from a draw call, the match test of one
// preset and the library's cached matching.
#include <gtest/gtest.h>

#include <vector>

#include <xxhash.h>

#include "prism/frame/workload.h"
#include "prism/preset_drawcall.h"

namespace drawcall_preset_test {

using namespace Prism;

// Distinct non-zero texture hashes. A hash of 0 can't serve as a texture here, because it stands
// for an empty slot.
constexpr uint64_t A = 0xA1, B = 0xB2, C = 0xC3;

// Braces around one hash, as in {A}, describe an ordinary tile. The flag has to be given to make a
// tile copy.
struct TileSpec {
    uint64_t hash;
    bool tileCopy = false;
};

// A draw call whose tiles are appended to the workload's draw tiles after
// `leading` tiles of other calls.
DrawCall callWithTiles(DrawData& data, const std::vector<TileSpec>& tiles, uint32_t leading = 0) {
    // The leading tiles get non-zero hashes from 0xEEEE up, so a query that started at tile 0
    // instead of at tileIndex would show foreign hashes in its slots. The resize also cuts any
    // tiles already in the data down to `leading`, so call this once per workload.
    data.drawTiles.resize(leading);
    for (uint32_t i = 0; i < leading; i++) data.drawTiles[i].textureHash = 0xEEEE + i;
    DrawCall call;
    // The call owns the range from tileIndex to tileIndex + tileCount. The push_back calls below
    // fill exactly that range because the vector has `leading` entries at this point.
    call.tileIndex = leading;
    call.tileCount = uint32_t(tiles.size());
    for (const TileSpec& t : tiles) {
        DrawCallTile tile;
        tile.textureHash = t.hash;
        tile.servedByTileCopy = t.tileCopy ? 1 : 0;
        data.drawTiles.push_back(tile);
    }
    return call;
}

// Fills the slots from 0 upwards and leaves the rest as the default query has them. Nothing checks
// the count, so pass at most 8 hashes. An explicit 0 in the list makes a hole, which the matching
// table below relies on.
PresetDrawCallQuery queryOf(std::initializer_list<uint64_t> hashes) {
    PresetDrawCallQuery q;
    int i = 0;
    for (uint64_t h : hashes) q.tmemHashes[i++] = h;
    return q;
}

TEST(DrawCallQuery, TilesKeepTheirSlotsAndWordsTheirOrder) {
    Workload workload;
    // The call's tiles land at indices 3 to 6, behind 3 foreign ones. Tile 2 has the non-zero hash
    // 0x77 but is a tile copy, so an empty slot 2 shows that the flag was looked at and not just
    // the hash.
    DrawCall call = callWithTiles(workload.drawData, {{A}, {0}, {0x77, true}, {B}}, 3);
    call.colorCombinerL = 0x11111111;
    call.colorCombinerH = 0x22222222;
    call.otherModeL = 0x33333333;
    call.otherModeH = 0x44444444;
    call.geometryMode = 0x55555555;

    const PresetDrawCallQuery q(call, workload.drawData);
    // A hash of 0 and a tile copy's id both leave their slot empty.
    const uint64_t expected[8] = {A, 0, 0, B, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(q.tmemHashes[i], expected[i]) << "slot " << i;
    EXPECT_EQ(q.combineL, 0x11111111u);
    EXPECT_EQ(q.combineH, 0x22222222u);
    EXPECT_EQ(q.otherModeL, 0x33333333u);
    EXPECT_EQ(q.otherModeH, 0x44444444u);
    EXPECT_EQ(q.geometryMode, 0x55555555u);
    // The padding word is part of the bytes that are hashed, so it has to hold a fixed value.
    // Stray contents would give equal queries different hashes and split their cache entries.
    EXPECT_EQ(q.padding, 0u);
}

TEST(DrawCallQuery, EqualFieldsHashAlikeOverAllBytes) {
    Workload first, second;
    DrawCall a = callWithTiles(first.drawData, {{A}, {B}});
    // The same two hashes sit at tile index 5 here and at 0 in the first workload. Equal hashes
    // therefore show that the tile index itself doesn't enter the query.
    DrawCall b = callWithTiles(second.drawData, {{A}, {B}}, 5);
    a.otherModeH = b.otherModeH = 0x00102C00;
    // Calls that differ in what the query does not read.
    b.triangleCount = 9;
    b.fillColor = 0xFFFFFFFF;
    const PresetDrawCallQuery qa(a, first.drawData), qb(b, second.drawData);
    EXPECT_EQ(qa.hash(), qb.hash());
    // 88 bytes are 8 slots of 8 bytes plus 6 words of 4 bytes, the padding word among them. A
    // field added to the query changes this size.
    EXPECT_EQ(qa.hash(), XXH3_64bits(&qa, 88));

    PresetDrawCallQuery moved = qa;
    // The hash depends on the order of the slots while the match test does not. Two calls with the
    // same textures in another order match the same presets, yet take separate cache entries,
    // since the cache is keyed by this hash.
    std::swap(moved.tmemHashes[0], moved.tmemHashes[1]);
    EXPECT_NE(moved.hash(), qa.hash()) << "slots are positions";
}

// One row of the match table: `key` and `mask` make up the preset, `query` is the draw call, and
// `matches` is the expected answer.
struct MatchCase {
    const char* name;
    PresetDrawCallQuery key;
    // Rows fill the mask in the order other mode low, other mode high, geometry mode, attribute
    // bits. The first three say which bits of a word count, and the attribute says which parts are
    // compared at all.
    PresetDrawCallMask mask;
    PresetDrawCallQuery query;
    bool matches;
};

// Takes the query by value, so the hash slots are kept and the caller's query, such as the shared
// `words`, stays unchanged.
PresetDrawCallQuery withWords(PresetDrawCallQuery q, uint32_t cL, uint32_t cH, uint32_t omL, uint32_t omH,
                              uint32_t geometry) {
    q.combineL = cL, q.combineH = cH, q.otherModeL = omL, q.otherModeH = omH, q.geometryMode = geometry;
    return q;
}

TEST(DrawCallMatching, MatchTestTable) {
    // Attribute bits of the mask. Each one switches on one comparison: the hash lists, both
    // combine words, both other mode words under their masks, or the geometry mode under its mask.
    constexpr uint64_t texture = 0x100, combine = 0x80, otherMode = 0x200, geometry = 0x800;
    const PresetDrawCallQuery words = withWords({}, 1, 2, 0x0F0F, 0xF0F0, 0x3);
    // Masked words are compared only in the bits their mask keeps. With mask 0xFF00, the low words
    // 0x0F0F and 0x0FFF both become 0x0F00 and agree, and a high mask of 0 lets 0xF0F0 equal 0.
    // For geometry, key 3 and query 1 agree under mask 1 but give 2 and 0 under mask 2. In the
    // rows with holes, {A, 0, B} counts as the list {A}, so B on the other side finds no partner.
    const MatchCase cases[] = {
        {"hashes in any order", queryOf({A, B}), {0, 0, 0, texture}, queryOf({B, A}), true},
        {"key lacks a query hash", queryOf({A}), {0, 0, 0, texture}, queryOf({A, B}), false},
        {"query lacks a key hash", queryOf({A, B}), {0, 0, 0, texture}, queryOf({A}), false},
        {"a hole ends the key's list", queryOf({A, 0, B}), {0, 0, 0, texture}, queryOf({A, B}), false},
        {"a hole ends the query's list", queryOf({A, B}), {0, 0, 0, texture}, queryOf({A, 0, B}), false},
        {"no hashes on either side", queryOf({}), {0, 0, 0, texture}, queryOf({}), true},
        {"hashes ignored without bit 8", queryOf({C}), {0, 0, 0, combine}, queryOf({A}), true},
        {"combine equal", words, {0, 0, 0, combine}, words, true},
        {"combineH differs", words, {0, 0, 0, combine}, withWords(words, 1, 3, 0x0F0F, 0xF0F0, 3), false},
        {"combineL differs", words, {0, 0, 0, combine}, withWords(words, 0, 2, 0x0F0F, 0xF0F0, 3), false},
        {"other mode, masks 0", words, {0, 0, 0, otherMode}, withWords(words, 1, 2, 0, ~0u, 3), true},
        {"other mode, masks all ones, equal", words, {~0u, ~0u, 0, otherMode}, words, true},
        {"other mode, masks all ones, low differs", words, {~0u, ~0u, 0, otherMode},
         withWords(words, 1, 2, 0x0F0E, 0xF0F0, 3), false},
        {"other mode, masks all ones, high differs", words, {~0u, ~0u, 0, otherMode},
         withWords(words, 1, 2, 0x0F0F, 0xF0F1, 3), false},
        {"other mode, difference outside the mask", words, {0xFF00, 0, 0, otherMode},
         withWords(words, 1, 2, 0x0FFF, 0, 3), true},
        {"geometry under its mask", words, {0, 0, 0x1, geometry}, withWords(words, 1, 2, 0, 0, 0x1), true},
        {"geometry differs under its mask", words, {0, 0, 0x2, geometry}, withWords(words, 1, 2, 0, 0, 0x1), false},
        {"attribute 0 matches everything", withWords(queryOf({A}), 9, 9, 9, 9, 9), {~0u, ~0u, ~0u, 0},
         queryOf({B}), true},
        {"unknown attribute bits are ignored", queryOf({A}), {~0u, ~0u, ~0u, ~0ull & ~(texture | combine |
                                                                                       otherMode | geometry)},
         queryOf({B}), true},
    };
    for (const MatchCase& c : cases) {
        PresetDrawCall preset;
        preset.key = c.key;
        preset.mask = c.mask;
        EXPECT_EQ(preset.matches(c.query), c.matches) << c.name;
    }
}

// Material presets by name, as the material library holds them.
struct Materials {
    std::map<std::string, PresetMaterial> map;

    PresetMaterial& add(const std::string& name, float roughness) {
        // Adding a name twice returns the same entry with its roughness replaced. The returned
        // reference stays valid while other names are added, because std::map doesn't move its
        // elements.
        PresetMaterial& m = map[name];
        // The roughness acts as a marker: the tests read it back from the library's copies to tell
        // which material an index refers to.
        m.description.roughnessFactor = roughness;
        return m;
    }
};

// Key and mask keep their defaults, and the tests below expect such a preset to match whatever
// query they send. A test that wants a narrower preset sets the key or the mask attribute itself.
PresetDrawCall presetFor(const std::string& material, bool enabled = true) {
    PresetDrawCall p;
    p.enabled = enabled;
    p.materialPresetName = material;
    return p;
}

// Copies the answer out of the library's storage, so that it can be compared after later matches
// or a cleared cache, when the span may no longer be usable.
std::vector<uint32_t> indices(std::span<const uint32_t> range) { return {range.begin(), range.end()}; }

TEST(DrawCallMatching, EmptyLibraryAnswersEmptyAndCachesNothing) {
    PresetDrawCallLibrary library;
    Materials materials;
    // With a known material present, the empty answer can only come from the lack of presets.
    materials.add("x", 1);
    EXPECT_TRUE(library.matchDrawCall(queryOf({A}), materials.map).empty());
    EXPECT_TRUE(library.queryResolvedMap.empty());
    EXPECT_TRUE(library.queryMaterialMap.empty());
}

TEST(DrawCallMatching, AnswersFollowPresetNamesAndShareCopies) {
    Materials materials;
    materials.add("x", 0.25f);
    materials.add("y", 0.5f);
    PresetDrawCallLibrary library;
    // The presets go in as b, a, c, while the answer is expected in the order a, b, c, so
    // insertion order can't produce it by chance.
    library.presetMap["b"] = presetFor("y");
    library.presetMap["a"] = presetFor("x");
    library.presetMap["c"] = presetFor("x");
    // This preset and the next two fail for one reason each: it is disabled, it names no material,
    // or its material isn't in the map. Each is skipped without ending the search.
    library.presetMap["d-disabled"] = presetFor("y", false);
    library.presetMap["e-empty"] = presetFor("");
    library.presetMap["f-unknown"] = presetFor("z");
    PresetDrawCall texturedOnly = presetFor("y");
    texturedOnly.key = queryOf({C});
    // With the texture bit set, the key {C} is compared with the query {A} and fails, so the
    // enabled preset with a known material still stays out.
    texturedOnly.mask.attribute = 0x100;
    library.presetMap["g-other-texture"] = texturedOnly;

    const PresetDrawCallQuery query = queryOf({A});
    const auto answer = indices(library.matchDrawCall(query, materials.map));
    ASSERT_EQ(answer.size(), 3u);
    // a (x), b (y), c (x): x's copy is listed twice but held once.
    EXPECT_EQ(answer[0], answer[2]);
    EXPECT_NE(answer[0], answer[1]);
    ASSERT_EQ(library.materialList.size(), 2u);
    EXPECT_EQ(library.materialList[answer[0]].description.roughnessFactor, 0.25f);
    EXPECT_EQ(library.materialList[answer[1]].description.roughnessFactor, 0.5f);
    EXPECT_TRUE(library.queryResolvedMap.at(query.hash()));

    // A query no preset with a known material matches is resolved to nothing.
    library.presetMap.erase("a"), library.presetMap.erase("b"), library.presetMap.erase("c");
    // Without this call the old three-entry answer would come back from the cache. Presets are
    // still left in the library, so this query takes the full search and is recorded as resolved,
    // unlike a query to an empty library.
    library.clearCaches();
    EXPECT_TRUE(library.matchDrawCall(query, materials.map).empty());
    EXPECT_TRUE(library.queryResolvedMap.at(query.hash()));
    EXPECT_TRUE(library.materialList.empty());
}

TEST(DrawCallMatching, RepeatedQueriesComeFromTheCacheUntilCleared) {
    Materials materials;
    materials.add("x", 0.25f);
    PresetDrawCallLibrary library;
    library.presetMap["a"] = presetFor("x");
    const PresetDrawCallQuery query = queryOf({A, B});
    const auto first = indices(library.matchDrawCall(query, materials.map));

    // The cached answer does not look at the material map again: neither an
    // edit nor an empty map changes it.
    materials.map["x"].description.roughnessFactor = 0.75f;
    // A new search against this map would find no "x" and answer with nothing, so getting the
    // first answer again proves that the cache was used.
    const std::map<std::string, PresetMaterial> none;
    EXPECT_EQ(indices(library.matchDrawCall(query, none)), first);
    EXPECT_EQ(library.materialList[first[0]].description.roughnessFactor, 0.25f);

    library.clearCaches();
    const auto again = indices(library.matchDrawCall(query, materials.map));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(library.materialList[again[0]].description.roughnessFactor, 0.75f);

    // updateMaterial reaches only a copy a match has made.
    PresetMaterial edited = materials.map["x"];
    edited.description.roughnessFactor = 1.0f;
    // The edit changes the existing copy in place, so indices already handed out stay good. The
    // second name has no copy, and the list must not grow for it.
    library.updateMaterial("x", edited);
    library.updateMaterial("never-matched", edited);
    EXPECT_EQ(library.materialList[again[0]].description.roughnessFactor, 1.0f);
    EXPECT_EQ(library.materialList.size(), 1u);
}

TEST(DrawCallMatching, CachesStartAgainPastTheirLimitWithTheSameAnswers) {
    Materials materials;
    materials.add("x", 0.25f);
    materials.add("y", 0.5f);
    PresetDrawCallLibrary library;
    // Ten different queries per round pass this limit several times, and the later rounds ask
    // again for queries whose entries have been dropped.
    library.cacheLimit = 4;
    PresetDrawCall even = presetFor("x");
    // Only the combine words are compared, and the default key has them at 0. The preset therefore
    // matches just the queries whose combineL is 0.
    even.mask.attribute = 0x80;
    library.presetMap["even"] = even;
    library.presetMap["all"] = presetFor("y");

    for (int round = 0; round < 3; round++) {
        for (uint32_t i = 0; i < 10; i++) {
            PresetDrawCallQuery q;
            q.combineL = i % 2 == 0 ? 0 : i;
            // Makes each of the ten queries hash differently. Without it the even ones would all
            // be the same query and share one cache entry.
            q.otherModeL = i;
            const auto answer = indices(library.matchDrawCall(q, materials.map));
            std::vector<float> roughness;
            // The indices are used before the next match, which may restart the caches and
            // renumber the copies. An index past the end of the list makes at() throw.
            for (uint32_t index : answer) roughness.push_back(library.materialList.at(index).description.roughnessFactor);
            // "all" sorts before "even", so the 0.5 of y comes first, and the 0.25 of x follows
            // for even i only.
            const std::vector<float> expected = i % 2 == 0 ? std::vector<float>{0.5f, 0.25f} : std::vector<float>{0.5f};
            EXPECT_EQ(roughness, expected) << "round " << round << ", query " << i;
            EXPECT_LE(library.queryResolvedMap.size(), 4u);
        }
    }
}

} // namespace drawcall_preset_test
