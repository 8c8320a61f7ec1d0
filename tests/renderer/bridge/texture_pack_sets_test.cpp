/*
 * Checks how a batch of actions on texture packs becomes the ordered list of folders to load. Each
 * test gives FakeMods some positions, passes a batch to apply and compares the optional list that
 * comes back. No value means the loaded set stays as it is, while an empty list is a real result.
 * The sets object remembers its state between calls, so later batches in a test build on the
 * earlier ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostui/texture_pack_sets.h"
#include "support/temp_folder.h"

namespace {

namespace hr = hostui::renderer;
using hr::TexturePackAction;
using Kind = hr::TexturePackActionKind;
namespace fs = std::filesystem;

// A mod loader that knows a few mods by position, and the host's prompt pack.
struct FakeMods : hr::TexturePackSources {
    // An id missing from this map counts as unknown: it gets position -1 and an empty folder.
    std::map<std::string, int64_t> positions;
    fs::path prompt;
    int64_t mod_order_index(const std::string& id) override {
        auto it = positions.find(id);
        return it == positions.end() ? -1 : it->second;
    }
    fs::path mod_folder(const std::string& id) override {
        return positions.contains(id) ? fs::path("/mods") / id : fs::path();
    }
    fs::path prompt_pack_folder() override { return prompt; }
};

// Besides reducing the sources to their folders, this checks that none of them points inside a
// zip.
std::vector<fs::path> paths(const std::vector<Prism::ReplacementSource>& list) {
    std::vector<fs::path> out;
    for (const auto& source : list) {
        EXPECT_EQ(source.zipBasePath, "");
        out.push_back(source.path);
    }
    return out;
}

TEST(TexturePackActions, AnEmptyDrainLeavesTheCacheAlone) {
    FakeMods mods;
    hr::TexturePackSets sets;
    EXPECT_FALSE(sets.apply({}, mods).has_value());
}

TEST(TexturePackActions, EnableThenDisableBeforeOneTaskEndsWithout) {
    FakeMods mods;
    mods.positions = {{"a", 0}, {"b", 1}};
    hr::TexturePackSets sets;
    // Actions take effect in the order given, so "a" is on and then off again within the batch and
    // only "b" is left.
    auto list = sets.apply({{Kind::Enable, "a"}, {Kind::Enable, "b"}, {Kind::Disable, "a"}}, mods);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(paths(*list), std::vector<fs::path>{"/mods/b"});
    // Disabling an id that was never enabled does no harm, and the batch still returns a list.
    list = sets.apply({{Kind::Disable, "b"}, {Kind::Disable, "never enabled"}}, mods);
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty()); // nothing enabled: the cache is cleared
}

TEST(TexturePackActions, TheModsOwnSwitchIsASecondCondition) {
    FakeMods mods;
    mods.positions = {{"a", 0}};
    hr::TexturePackSets sets;
    // Enabled with its option at the first value: not loaded.
    EXPECT_TRUE(sets.apply({{Kind::Enable, "a"}, {Kind::SecondaryDisable, "a"}}, mods)->empty());
    // The menu switches it on: loaded at the next task.
    EXPECT_EQ(paths(*sets.apply({{Kind::SecondaryEnable, "a"}}, mods)), std::vector<fs::path>{"/mods/a"});
    // Switched off while the mod is disabled: stays off when enabled again.
    sets.apply({{Kind::Disable, "a"}, {Kind::SecondaryDisable, "a"}}, mods);
    EXPECT_TRUE(sets.apply({{Kind::Enable, "a"}}, mods)->empty());
}

TEST(TexturePackActions, PacksGoLatestInTheLoadOrderFirstAfterThePromptPack) {
    test::TempFolder folder;
    fs::create_directory(folder / "prompts");
    test::write_text(folder / "a file", "x");
    struct Case {
        const char* name;
        fs::path prompt;
        std::vector<fs::path> expected;
    };
    // Highest position first: 5, 2, 0. A usable prompt folder goes ahead of them all, and a path
    // that is a file or does not exist is left out.
    const std::vector<fs::path> mods_only = {"/mods/unknown", "/mods/five", "/mods/two", "/mods/zero"};
    const Case cases[] = {
        {"no prompt pack", "", mods_only},
        {"prompt folder", folder / "prompts",
         {folder / "prompts", "/mods/unknown", "/mods/five", "/mods/two", "/mods/zero"}},
        {"prompt path names a file", folder / "a file", mods_only},
        {"prompt folder missing", folder / "gone", mods_only},
    };
    for (const auto& c : cases) {
        FakeMods mods;
        mods.positions = {{"zero", 0}, {"two", 2}, {"five", 5}};
        mods.prompt = c.prompt;
        hr::TexturePackSets sets;
        // The unknown mod (position -1) comes before every known one; its
        // folder is empty.
        auto list = sets.apply({{Kind::Enable, "two"}, {Kind::Enable, "zero"}, {Kind::Enable, "five"},
                                {Kind::Enable, "unknown"}},
                               mods);
        ASSERT_TRUE(list.has_value());
        std::vector<fs::path> expected = c.expected;
        // The table writes "/mods/unknown" to keep the rows readable, but FakeMods returns an
        // empty path for that id, so the entry is blanked before comparing.
        for (auto& path : expected)
            if (path == "/mods/unknown") path.clear();
        EXPECT_EQ(paths(*list), expected) << c.name;
    }
}

TEST(TexturePackActions, AnUpdateAloneRebuildsWithTheCurrentOrder) {
    FakeMods mods;
    mods.positions = {{"a", 0}, {"b", 1}};
    hr::TexturePackSets sets;
    sets.apply({{Kind::Enable, "a"}, {Kind::Enable, "b"}}, mods);
    // "a" moves from position 0 to 3 and so overtakes "b" at 1. This shows only if apply asks for
    // the positions again instead of keeping those of the first batch.
    mods.positions = {{"a", 3}, {"b", 1}};
    // The update names no mod. It changes no pack's state, yet it makes the batch non-empty, which
    // is enough to get a list.
    auto list = sets.apply({{Kind::Update, ""}}, mods);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(paths(*list), (std::vector<fs::path>{"/mods/a", "/mods/b"}));
}

} // namespace
