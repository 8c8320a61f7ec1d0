/*
 * Checks the records a ModContext keeps around a load: content types, embedded and blocked mods,
 * hook keys, the code mod list, import names and order values. The fixture adds mods from
 * hand-built manifests, so a test gets an opened mod without an archive on disk. Results are read
 * through public methods or through ModContextTestAccess, which also lets a test set the selection
 * a load would make. Tests can therefore run single steps, such as an on_enabled callback, without
 * a whole load.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "recomp/app_folders.h"
#include "recomp/mods/context.h"
#include "support/temp_folder.h"

#include "mod_context_access.h"

namespace mod_load_state_test {

using namespace recomp::mods;

class ModManagerLoadState : public ::testing::Test {
protected:
    void SetUp() override {
        recomp::set_app_folder_path(folder.path());
        mods.register_game("fennik");
        mods.set_mods_config_path(folder / "mods.json");
    }

    // Opens a mod for the game with these content types; gives its index.
    size_t open(const std::string& id, std::vector<ModContentTypeId> content = {}) {
        ModManifest manifest;
        manifest.path = folder / "mods" / (id + ".nrm");
        manifest.game_ids = {"fennik"};
        manifest.mod_id = id;
        mods.add_opened_mod(std::move(manifest), create_mod_config(), {0}, std::move(content), {});
        // This relies on add_opened_mod appending: the newest mod is the last one, so the first
        // call gives 1 - 1 = 0.
        return mods.num_opened_mods() - 1;
    }

    // Members are built in this order and destroyed in reverse: the accessor needs the context,
    // and the folder outlives both.
    test::TempFolder folder;
    ModContext mods{std::chrono::milliseconds{50}};
    ModContextTestAccess access{mods};
};

TEST_F(ModManagerLoadState, AFreshManagerHasNothingLoaded) {
    EXPECT_EQ(access.mod_syms_content_type(), 0u);
    EXPECT_EQ(access.rom_patch_content_type(), 1u);
    EXPECT_EQ(access.content_types()[0].content_filename, "mod_syms.bin");
    EXPECT_EQ(access.content_types()[1].content_filename, "patch.bps");
    EXPECT_EQ(access.num_events(), 0u);
    EXPECT_EQ(access.loaded_game_index(), static_cast<size_t>(-1));
    EXPECT_TRUE(access.load_state_empty());
}

TEST_F(ModManagerLoadState, AnEmbeddedModKeepsItsFirstBytes) {
    const uint8_t first[] = {'P', 'K', 5, 6};
    const uint8_t second[] = {'P', 'K', 3, 4, 0};
    mods.register_embedded_mod("builtin", first);
    mods.register_embedded_mod("builtin", second);
    const std::span<const uint8_t> kept = access.embedded_mod_bytes().at("builtin");
    // Equal pointers show that the registry keeps a view of the caller's array, so the array must
    // outlive its use.
    EXPECT_EQ(kept.data(), first);
    EXPECT_EQ(kept.size(), sizeof(first));
}

TEST_F(ModManagerLoadState, HookDefinitionsDifferingInAtReturnAreTwoKeys) {
    const HookDefinition entry{0x00102030, 0x80204000, false};
    const HookDefinition at_return{0x00102030, 0x80204000, true};
    // The first value fills the high 32 bits and the second the low 32; at_return adds 1 at the
    // low end, turning 80204000 into 80204001.
    EXPECT_EQ(std::hash<HookDefinition>{}(entry), 0x0010203080204000ull);
    EXPECT_EQ(std::hash<HookDefinition>{}(at_return), 0x0010203080204001ull);
    EXPECT_NE(entry, at_return);

    std::unordered_map<HookDefinition, size_t> slots;
    // The third key equals the first, so emplace drops it together with its value 2, and the slots
    // stay 0 and 1.
    for (const HookDefinition& hook : {entry, at_return, HookDefinition{0x00102030, 0x80204000, false}}) {
        slots.emplace(hook, slots.size());
    }
    EXPECT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots.at(entry), 0u);
    EXPECT_EQ(slots.at(at_return), 1u);
}

TEST_F(ModManagerLoadState, OnlySelectedCodeModsJoinTheLoadedCodeList) {
    const ModContentTypeId symbols = access.mod_syms_content_type();
    const size_t first = open("first", {symbols});
    const size_t skipped = open("skipped", {symbols});
    const size_t third = open("third", {symbols});
    access.loaded_mods_by_id() = {{"third", third}, {"first", first}};

    const auto& on_enabled = access.content_types()[symbols].on_enabled;
    ASSERT_TRUE(on_enabled);
    // The load enables the selected mods in its own order.
    for (size_t index : {third, skipped, first}) {
        on_enabled(mods, access.opened_mods()[index]);
    }
    // The list keeps the enabling order, not the opening order, and leaves out the mod that is
    // absent from the selection.
    EXPECT_EQ(access.loaded_code_mods(), (std::vector<size_t>{third, first}));
}

TEST_F(ModManagerLoadState, AnUnmetImportNamesItsDependencyAndFunction) {
    const size_t mod = open("caller");
    mipsrecomp::Context& code = access.opened_mods()[mod].recompiler_context;
    code.register_dependency("lib_a");
    code.register_dependency("lib_b");
    // Import 0 uses dependency 1 and import 1 uses dependency 0, so mixing up the two indices
    // would give a wrong name.
    code.register_import("draw_hat", 1);
    code.register_import("spin", 0);

    using Info = std::pair<std::string, std::string>;
    EXPECT_EQ(mods.get_unmet_dependency_info(mod, 0), (Info{"lib_b", "draw_hat"}));
    EXPECT_EQ(mods.get_unmet_dependency_info(mod, 1), (Info{"lib_a", "spin"}));
    // An index past the imports, or past the opened mods, gives an empty pair.
    EXPECT_EQ(mods.get_unmet_dependency_info(mod, 2), Info{});
    EXPECT_EQ(mods.get_unmet_dependency_info(mod + 1, 0), Info{});
}

TEST_F(ModManagerLoadState, OrderValuesFollowTheLoadOrder) {
    test::write_text(folder / "mods.json", R"({"mod_order": ["c", "a", "b"]})");
    const size_t a = open("a");
    const size_t b = open("b");
    EXPECT_EQ(mods.get_mod_order_value(a), static_cast<size_t>(-1)); // not placed before the list is read
    const size_t c = open("c");
    // The mods were opened as a, b, c with indices 0, 1, 2; the list puts c first, so order values
    // and indices differ.
    mods.load_mods_config();
    EXPECT_EQ(mods.get_mod_order_value(c), 0u);
    EXPECT_EQ(mods.get_mod_order_value(a), 1u);
    EXPECT_EQ(mods.get_mod_order_value(b), 2u);
    EXPECT_EQ(mods.get_mod_order_value(c + 1), static_cast<size_t>(-1));
}

TEST_F(ModManagerLoadState, ClosingModsKeepsEmbeddedAndBlockedRegistries) {
    const uint8_t archive[] = {'P', 'K'};
    mods.register_embedded_mod("builtin", archive);
    mods.add_blocked_mod("broken", BlockReason::ModCausesIssues, recomp::Version{});
    open("a", {access.mod_syms_content_type()});

    mods.close_all_mods();
    EXPECT_EQ(mods.num_opened_mods(), 0u);
    EXPECT_EQ(access.embedded_mod_bytes().count("builtin"), 1u);
    EXPECT_EQ(mods.get_mod_block_reason("broken"), BlockReason::ModCausesIssues);
    EXPECT_EQ(access.content_types().size(), 2u);
    EXPECT_TRUE(access.load_state_empty());
}

} // namespace mod_load_state_test
