// The mod menu on a started UI state and a filled mod manager: the list and
// its selection, the details panel's switch and status line, what the game's
// start locks, the configuration modal of a mod, and reordering by drag.
#include <functional>
#include <thread>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/config_frame.h"
#include "hostui/modal.h"
#include "hostui/modal_fixture.h"
#include "hostui/texture_pack_actions.h"
#include "hostui/toggle.h"
#include "hostui/widget_fixture.h"
#include "menus/mod_details_panel.h"
#include "menus/mod_entries.h"
#include "menus/mod_menu.h"
#include "menus/options_page.h"
#include "mod_files.h"
#include "platform/file_dialog.h"
#include "hostui/message_modal.h"
#include "platform/open_folder.h"
#include "uidoc/font.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "recomp/run_state.h"
#include "hostui/file_dialogs.h"
#include "support/scripted_picker.h"

namespace hostui::test {
namespace {

namespace mods = recomp::mods;

struct TestMod {
    std::string id;
    std::vector<std::string> depends_on = {};
    bool toggleable = true;
    bool with_options = false;
    std::function<void(recomp::config::Config&)> more_options = {};
    std::string thumbnail = {};  // the picture's encoded bytes
};

class ModMenuTest : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        if (IsSkipped()) return;
        folder.emplace();
        mods::mod_context().register_game("fennik");
        locked_content = mods::register_content_type({"locked.bin", false, {}, {}, {}});
        update_game_mod_id("fennik");
        menu_context = create_context();
    }
    void TearDown() override {
        try_close_current_context();
        mods::close_all_mods();
        update_game_mod_id("");
        forget_mod_config_modal();
        folder.reset();
        ModalTest::TearDown();
    }

    // The messages the window's modal holds, the shown one first.
    static std::deque<std::string> message_waiting() { return message_modal_state().waiting; }

    void open_mod(const TestMod& wanted) {
        mods::ModManifest manifest;
        manifest.path = folder->mods() / (wanted.id + ".nrm");
        manifest.game_ids = {"fennik"};
        manifest.mod_id = wanted.id;
        manifest.display_name = "Mod " + wanted.id;
        manifest.short_description = "About " + wanted.id;
        manifest.version = {1, 2, 3, ""};
        for (const std::string& dependency : wanted.depends_on) {
            manifest.dependencies_by_id.emplace(dependency, manifest.dependencies.size());
            manifest.dependencies.push_back({dependency, {0, 0, 0, ""}, false});
        }
        std::shared_ptr<recomp::config::Config> config = recomp::mods::create_mod_config();
        config->set_id(wanted.id);
        if (wanted.with_options) config->add_bool_option("flag", "Flag", "A <b>plain</b> text", false);
        if (wanted.more_options) wanted.more_options(*config);
        std::vector<mods::ModContentTypeId> content;
        if (!wanted.toggleable) content.push_back(locked_content);
        mods::mod_context().add_opened_mod(std::move(manifest), config, {0}, content,
                                           {wanted.thumbnail.begin(), wanted.thumbnail.end()});
    }
    void open_mods(size_t count) {
        for (size_t i = 0; i < count; ++i) open_mod({"m" + std::to_string(i)});
    }

    ModMenu* make_menu() {
        const ContextOpenScope open(menu_context);
        if (!is_context_shown(menu_context)) show_context(menu_context);
        menu = menu_context.create_element<ModMenu>(menu_context.get_root_element());
        return menu;
    }
    void update() {
        const ContextOpenScope open(menu_context);
        menu_context.process_updates();
        get_library_context()->update();
    }
    std::string text_of(Element* element) {
        update();
        return content_of(*element->get_base());
    }
    std::vector<std::string> listed_ids() const {
        std::vector<std::string> ids;
        for (const mods::ModDetails& mod : menu->get_mods()) ids.push_back(mod.mod_id);
        return ids;
    }
    static Element* focused(ContextId context) {
        const ContextOpenScope open(context);
        return context.get_focused_element();
    }
    bool checked(size_t entry) const { return menu->get_entries()[entry]->get_view()->is_style_enabled("checked"); }

    std::optional<menus_test::ModFolder> folder;
    mods::ModContentTypeId locked_content = 0;
    ContextId menu_context;
    ModMenu* menu = nullptr;
};

TEST_F(ModMenuTest, ListsEveryModWithASpacerBeforeEachAndTwoAfter) {
    for (size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        mods::close_all_mods();
        open_mods(count);
        make_menu();
        EXPECT_EQ(menu->get_entries().size(), count);
        EXPECT_EQ(menu->get_spacers().size(), count + 2);
        EXPECT_EQ(menu->get_selected_index(), count == 0 ? -1 : 0);
        EXPECT_EQ(local(menu->get_body(), uidoc::PropertyId::Display), count == 0 ? "none" : "flex");
        EXPECT_EQ(local(menu->get_empty_message(), uidoc::PropertyId::Display), count == 0 ? "flex" : "none");
        if (count == 0) {
            EXPECT_EQ(text_of(menu->get_empty_message()->get_children().at(1)), "You have no mods. Go get some!");
        } else {
            EXPECT_TRUE(checked(0));
            EXPECT_EQ(text_of(menu->get_entries()[count - 1]->get_view()->get_name_label()),
                      "Mod m" + std::to_string(count - 1));
            EXPECT_EQ(text_of(menu->get_details_panel()->get_version_label()), "1.2.3");
            EXPECT_EQ(text_of(menu->get_details_panel()->get_authors_label()), "Authors:");
        }
        menu_context = create_context();
    }
}

TEST_F(ModMenuTest, ARefreshThatShrinksTheListSelectsTheFirstEntryAgain) {
    open_mods(5);
    make_menu();
    {
        const ContextOpenScope open(menu_context);
        menu->mod_selected(4);
    }
    EXPECT_TRUE(checked(4));
    EXPECT_FALSE(checked(0));
    mods::close_all_mods();
    open_mods(2);
    request_mod_list_refresh(false);
    request_mod_list_refresh(false); // several requests, one rebuild
    update();
    EXPECT_EQ(menu->get_entries().size(), 2u);
    EXPECT_EQ(menu->get_selected_index(), 0);
    EXPECT_TRUE(checked(0));
}

// A mod's thumbnail is registered under its name for its entry to show; a
// mod without one keeps the name, which shows nothing. The next fill of the
// list lets go of the names of the last.
TEST_F(ModMenuTest, ThumbnailsAreRegisteredUnderTheNamesTheirEntriesShow) {
    open_mod({.id = "pictured", .thumbnail = "dds bytes"});
    open_mod({.id = "plain"});
    make_menu();
    EXPECT_EQ(menu->get_thumbnail_names(), (std::unordered_set<std::string>{"?/mods/pictured/thumb"}));
    for (const auto& [entry, name] : {std::pair{0, "?/mods/pictured/thumb"}, std::pair{1, "?/mods/plain/thumb"}}) {
        EXPECT_EQ(*menu->get_entries()[entry]->get_view()->get_thumbnail()->get_base()->attribute("src"), name);
    }
    mods::close_all_mods();
    open_mod({.id = "plain"});
    request_mod_list_refresh(false);
    update();
    EXPECT_TRUE(menu->get_thumbnail_names().empty());
}

TEST_F(ModMenuTest, TheSwitchFollowsWhyAModMayNotBeChanged) {
    struct Case {
        const char* what;
        size_t index;
        bool started;
        bool checked;
        bool usable;
        std::string status; // empty: hidden
    };
    open_mod({"user", {"library"}});
    open_mod({"library"});
    open_mod({"broken"});
    open_mod({"fixed", {}, false});
    mods::enable_mod("user", true);
    mods::mod_context().add_blocked_mod("broken", mods::BlockReason::ModCausesIssues, {});
    const std::string blocked_text = mods::get_mod_block_reason_text(mods::BlockReason::ModCausesIssues);
    const std::vector<Case> cases = {
        {"enabled", 0, false, true, true, ""},
        {"needed by an enabled mod", 1, false, true, false, "A currently enabled mod requires this mod"},
        {"blocked", 2, false, false, false, blocked_text},
        {"not switchable while playing, before the start", 3, false, false, true, ""},
        {"not switchable while playing, after the start", 3, true, false, false, ""},
    };
    make_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recomp::game_start_state() = c.started ? 1 : 0;
        {
            const ContextOpenScope open(menu_context);
            menu->mod_selected(uint32_t(c.index));
        }
        ModDetailsPanel* panel = menu->get_details_panel();
        EXPECT_EQ(panel->get_enable_toggle()->is_checked(), c.checked);
        EXPECT_EQ(panel->get_enable_toggle()->is_enabled(), c.usable);
        EXPECT_EQ(local(panel->get_status_label(), uidoc::PropertyId::Display), c.status.empty() ? "none" : "block");
        if (!c.status.empty()) {
            EXPECT_EQ(text_of(panel->get_status_label()), c.status);
        }
    }
    ASSERT_NE(blocked_text, "A currently enabled mod requires this mod");
}

TEST_F(ModMenuTest, FlippingTheSwitchEnablesTheModAndRedrawsTheEntriesItAffects) {
    open_mod({"user", {"library"}});
    open_mod({"library"});
    make_menu();
    const auto opacity = [&](size_t i) { return local(menu->get_entries()[i]->get_view(), uidoc::PropertyId::Opacity); };
    EXPECT_EQ(opacity(1), "0.5");
    // The user's flip reaches the menu through the switch's callback.
    {
        const ContextOpenScope open(menu_context);
        menu->get_details_panel()->get_enable_toggle()->set_checked(true, false, false, true);
    }
    EXPECT_TRUE(mods::is_mod_enabled("user"));
    EXPECT_EQ(opacity(0), "1");
    EXPECT_EQ(opacity(1), "1") << "auto-enabled by the mod that needs it";
    {
        const ContextOpenScope open(menu_context);
        menu->mod_toggled(false);
    }
    EXPECT_EQ(opacity(1), "0.5");
}

// A menu built before the start and shown again in play: the first update
// after the start locks install and refresh and takes the switch from the
// selected mod that may not change while playing, with no status line (it
// is neither blocked nor needed); a rescan request then only rebuilds.
TEST_F(ModMenuTest, AfterTheStartInstallAndRefreshAreLockedAndRescansOnlyRebuild) {
    open_mod({"fixed", {}, false});
    open_mod({"free"});
    make_menu();
    ModDetailsPanel* panel = menu->get_details_panel();
    ASSERT_EQ(menu->get_selected_index(), 0);
    EXPECT_TRUE(panel->get_enable_toggle()->is_enabled()) << "switchable before the start";
    update();
    EXPECT_TRUE(panel->get_enable_toggle()->is_enabled());
    EXPECT_TRUE(menu->get_refresh_button()->is_enabled());

    recomp::game_start_state() = 1;
    queue_mod_menu_update();
    update();
    EXPECT_FALSE(menu->get_install_button()->is_enabled());
    EXPECT_FALSE(menu->get_refresh_button()->is_enabled());
    EXPECT_TRUE(menu->get_open_folder_button()->is_enabled());
    EXPECT_FALSE(panel->get_enable_toggle()->is_enabled());
    EXPECT_EQ(local(panel->get_status_label(), uidoc::PropertyId::Display), "none");

    // A rescan request while playing keeps the opened mods: no folder scan.
    request_mod_list_refresh(true);
    update();
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"fixed", "free"}));
}

// Before the start the refresh button reads the mods folder again: a mod
// put there since shows, and the mods only opened before are gone.
TEST_F(ModMenuTest, TheRefreshButtonRescansTheModsFolder) {
    open_mod({"opened"});
    make_menu();
    std::filesystem::create_directories(folder->mods() / "here");
    ::test::write_text(folder->mods() / "here" / "mod.json", menus_test::manifest_text("here", "Here", "1.0.0"));
    {
        const ContextOpenScope open(menu_context);
        ::testing::internal::CaptureStdout();
        menu->get_refresh_button()->get_base()->click();
        ::testing::internal::GetCapturedStdout();
    }
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"here"}));
}

// Mods the scan refused are listed under the mod list with why, with no
// empty parentheses after a reason that has no detail, and a name that is
// not UTF-8 read as text; with no mod loaded, the empty list's words do not
// say there are none. A rescan that refuses nothing hides the list.
TEST_F(ModMenuTest, TheModsTheScanRefusedAreListedWithTheirReasons) {
    const auto manifest = [](const std::string& id, const std::string& version) {
        return R"({"game_id": "fennik", "id": ")" + id + R"(", "display_name": "Mod", "version": ")" + version +
               R"(", "authors": ["Ann"], "minimum_recomp_version": "0.1.0"})";
    };
    std::filesystem::create_directories(folder->mods() / "broken");
    std::filesystem::create_directories(folder->mods() / "f\xfcr");
    for (const auto& [name, version] : {std::pair{"a_dup", "1.0.0"}, std::pair{"b_dup", "2.0.0"}}) {
        std::filesystem::create_directories(folder->mods() / name);
        ::test::write_text(folder->mods() / name / "mod.json", manifest("dup", version));
    }
    make_menu();
    const auto rescan = [&] {
        const ContextOpenScope open(menu_context);
        ::testing::internal::CaptureStdout();
        menu->refresh_mods(true);
        ::testing::internal::GetCapturedStdout();
    };
    rescan();
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"dup"}));
    EXPECT_EQ(mods::get_mod_folder_by_id("dup").filename(), "b_dup") << "the higher version is kept";
    Container* refused = menu->get_refused_list();
    std::string shown = text_of(refused);
    EXPECT_NE(shown.find("3 mods were not loaded:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("broken: Mod is missing a mod.json"), std::string::npos) << shown;
    EXPECT_NE(shown.find("f\xc3\xbcr: Mod is missing a mod.json"), std::string::npos) << shown;
    EXPECT_NE(shown.find("a_dup: Duplicate mod found (dup)"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("()"), std::string::npos) << shown;
    EXPECT_EQ(local(refused, uidoc::PropertyId::Display), "flex");

    std::filesystem::remove_all(folder->mods() / "a_dup");
    std::filesystem::remove_all(folder->mods() / "b_dup");
    rescan();
    EXPECT_EQ(local(menu->get_empty_message(), uidoc::PropertyId::Display), "flex");
    EXPECT_EQ(text_of(menu->get_empty_message()->get_children().at(1)), "None of your mods could be loaded.");
    EXPECT_NE(text_of(refused).find("2 mods were not loaded:"), std::string::npos);

    std::filesystem::remove_all(folder->mods() / "broken");
    std::filesystem::remove_all(folder->mods() / "f\xfcr");
    rescan();
    EXPECT_EQ(local(refused, uidoc::PropertyId::Display), "none");
    EXPECT_EQ(text_of(menu->get_empty_message()->get_children().at(1)), "You have no mods. Go get some!");
}

// The mods the list keeps that are no longer in the folder are shown under
// the mod list, each with a button that takes it out of the list; the mods
// in the folder, and the one the list still keeps, stay as they were.
TEST_F(ModMenuTest, ListedModsNoLongerInTheFolderAreShownAndCanBeRemoved) {
    std::filesystem::create_directories(folder->mods() / "here");
    ::test::write_text(folder->mods() / "here" / "mod.json", menus_test::manifest_text("here", "Here", "1.0.0"));
    mods::mod_context().set_mods_config_path(folder->data / "mods.json");
    ::test::write_text(folder->data / "mods.json",
                       R"({"enabled_mods": ["gone", "here"], "mod_order": ["gone", "here", "lost"]})");
    make_menu();
    {
        const ContextOpenScope open(menu_context);
        ::testing::internal::CaptureStdout();
        menu->refresh_mods(true);
        ::testing::internal::GetCapturedStdout();
    }
    Container* absent = menu->get_absent_list();
    EXPECT_EQ(local(absent, uidoc::PropertyId::Display), "flex");
    const std::string shown = text_of(absent);
    EXPECT_NE(shown.find("2 mods in your mod list are no longer in the mods folder:"), std::string::npos) << shown;
    ASSERT_EQ(menu->get_absent_buttons().size(), 2u);
    for (const auto& [button, id] : {std::pair{0, "gone"}, std::pair{1, "lost"}}) {
        const std::string row = text_of(menu->get_absent_buttons()[size_t(button)]->get_parent());
        EXPECT_NE(row.find(std::string(">") + id + "<"), std::string::npos) << row;
        EXPECT_NE(row.find("Remove from List"), std::string::npos) << row;
    }
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"here"}));

    {
        const ContextOpenScope open(menu_context);
        menu->get_absent_buttons()[0]->get_base()->click();
    }
    update();
    EXPECT_EQ(mods::get_absent_listed_mods(), (std::vector<std::string>{"lost"}));
    ASSERT_EQ(menu->get_absent_buttons().size(), 1u);
    EXPECT_NE(text_of(menu->get_absent_buttons()[0]->get_parent()).find(">lost<"), std::string::npos);
    EXPECT_NE(text_of(absent).find("1 mod in your mod list is no longer in the mods folder:"), std::string::npos);
    EXPECT_TRUE(mods::is_mod_enabled("here"));
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"here"}));

    {
        const ContextOpenScope open(menu_context);
        menu->get_absent_buttons()[0]->get_base()->click();
    }
    update();
    EXPECT_TRUE(mods::get_absent_listed_mods().empty());
    EXPECT_EQ(local(absent, uidoc::PropertyId::Display), "none");
    mods::mod_context().set_mods_config_path({});
}

// A manifest without several keys names them all, and a reason too long for
// one line wraps inside its own row: the rows stand one under the other,
// each as tall as its text, though the menu's other parts want the room.
TEST_F(ModMenuTest, ALongReasonWrapsInsideItsRowAndNamesEveryMissingKey) {
    std::filesystem::create_directories(folder->mods() / "empty");  // a short reason: no mod.json
    for (const char* name : {"broken_1", "broken_2", "broken_3"}) {
        std::filesystem::create_directories(folder->mods() / name);
        ::test::write_text(folder->mods() / name / "mod.json", R"({"description": "d"})");
    }
    make_menu();
    {
        const ContextOpenScope open(menu_context);
        ::testing::internal::CaptureStdout();
        menu->refresh_mods(true);
        ::testing::internal::GetCapturedStdout();
        menu->set_width(900, Unit::Dp);  // narrow enough that the long reasons take two lines
    }
    frame();
    frame();
    const std::vector<Element*>& rows = menu->get_refused_list()->get_children();
    ASSERT_EQ(rows.size(), 5u);
    const Element* single = nullptr;
    std::vector<const Element*> wrapped;
    for (size_t i = 1; i < rows.size(); i++) {
        const std::string text = text_of(rows[i]);
        if (text == "empty: Mod is missing a mod.json") {
            single = rows[i];
        } else {
            EXPECT_EQ(text.substr(text.find(':')), ": Missing required fields in mod.json (game_id, id, display_name, "
                                                   "version, authors, minimum_recomp_version)");
            wrapped.push_back(rows[i]);
        }
    }
    ASSERT_NE(single, nullptr);
    ASSERT_EQ(wrapped.size(), 3u);
    // Each line is as tall as the face's own line at least, so that the
    // letters of one line stay clear of the next one's.
    uidoc::Element* base = single->get_base();
    const uidoc::TextStyle style = uidoc::text_style(base->computed(), base->dp_ratio());
    ASSERT_NE(style.face, nullptr);
    EXPECT_GE(style.line_height, style.face->line_height());
    const float line = single->get_base()->box().height;
    for (size_t i = 1; i + 1 < rows.size(); i++) {
        const uidoc::Box row = rows[i]->get_base()->box();
        EXPECT_GE(rows[i + 1]->get_base()->box().top, row.top + row.height) << "row " << i + 1 << " starts under row " << i;
    }
    for (const Element* row : wrapped) {
        EXPECT_GE(row->get_base()->box().height, 2 * line - 0.5f) << "a long reason keeps its two whole lines";
    }
}

TEST_F(ModMenuTest, ConfigureShowsTheModsOptionsAndClosingSavesThem) {
    open_mod({"plain"});
    open_mod({"tuned", {}, true, true});
    make_menu();
    EXPECT_FALSE(menu->get_configure_button()->is_enabled()) << "no options";
    int saves = 0;
    mods::get_mod_config("tuned")->set_after_save_hook([&] { ++saves; });
    {
        const ContextOpenScope open(menu_context);
        menu->mod_selected(1);
        EXPECT_TRUE(menu->get_configure_button()->is_enabled());
        menu->get_configure_button()->get_base()->click();
    }
    Modal* modal = get_mod_config_modal();
    ASSERT_NE(modal, nullptr);
    EXPECT_TRUE(modal->is_open());
    const ContextId modal_context = modal->get_context();
    Element* back = modal->get_header()->get_left()->get_children().at(0);
    EXPECT_EQ(focused(modal_context), back);
    auto* page = dynamic_cast<ConfigPageOptionsMenu*>(modal->get_body()->get_children().at(0));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->get_rows().size(), 1u);

    const auto press_back = [&] {
        const ContextOpenScope open(modal_context);
        modal->handle_event(make_event(EventMenuAction{MenuAction::Back}));
    };
    {
        const ContextOpenScope open(modal_context);
        page->get_rows()[0]->focus();
    }
    press_back();
    EXPECT_TRUE(modal->is_open()) << "the first back input only reaches \"Back\"";
    EXPECT_EQ(focused(modal_context), back);
    press_back();
    EXPECT_FALSE(modal->is_open());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(focused(menu_context), menu->get_configure_button());
}

// Closing a mod's options queues the switch its texture-pack option holds;
// an option with the special id but the wrong shape is reported and skipped.
TEST_F(ModMenuTest, ClosingTheOptionsQueuesTheTexturePackSwitch) {
    namespace tp = hostui::renderer;
    using Kind = tp::TexturePackActionKind;
    using recomp::config::Config;
    const std::string special = tp::texture_pack_option_id;
    const std::vector<recomp::config::EnumChoice> two = {{0, "off", "Off"}, {1, "on", "On"}};
    const std::vector<recomp::config::EnumChoice> three = {{0, "a", "A"}, {1, "b", "B"}, {2, "c", "C"}};
    struct Case {
        const char* what;
        std::function<void(Config&)> options;
        std::vector<tp::TexturePackAction> queued;
        const char* report;
    };
    const Case cases[] = {
        {"bool on", [&](Config& c) { c.add_bool_option(special, "HD", "", true); }, {{Kind::SecondaryEnable, "m"}}},
        {"bool off", [&](Config& c) { c.add_bool_option(special, "HD", "", false); }, {{Kind::SecondaryDisable, "m"}}},
        {"enum second value", [&](Config& c) { c.add_enum_option(special, "HD", "", two, 1); },
         {{Kind::SecondaryEnable, "m"}}},
        {"enum first value", [&](Config& c) { c.add_enum_option(special, "HD", "", two, 0); },
         {{Kind::SecondaryDisable, "m"}}},
        {"enum of three", [&](Config& c) { c.add_enum_option(special, "HD", "", three, 2); }, {},
         "doesn't have exactly 2 values."},
        {"number", [&](Config& c) { c.add_number_option(special, "HD", "", 0, 1, 1, 0, false, 1); }, {},
         "is not an enum."},
        {"another id", [&](Config& c) { c.add_bool_option("hd", "HD", "", true); }, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        open_mod({"m", {}, true, false, row.options});
        make_menu();
        {
            const ContextOpenScope open(menu_context);
            menu->mod_selected(0);
            menu->get_configure_button()->get_base()->click();
        }
        Modal* modal = get_mod_config_modal();
        ASSERT_NE(modal, nullptr);
        tp::take_texture_pack_actions();
        ::testing::internal::CaptureStdout();
        {
            const ContextOpenScope open(modal->get_context());
            modal->close();
        }
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tp::take_texture_pack_actions(), row.queued);
        if (row.report) {
            EXPECT_NE(output.find("[ERROR] Mod has the special config option id for enabling an HD texture pack (\"" +
                                  special + "\"), but the config option " + row.report),
                      std::string::npos)
                << output;
        } else {
            EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
        }
        {
            const ContextOpenScope open(menu_context);
            menu_context.get_root_element()->remove_child(menu, true);
        }
        mods::close_all_mods();
    }
}

TEST_F(ModMenuTest, AMenuNeedsTheGameModIdAndOpensTheModsFolder) {
    update_game_mod_id("");
    try {
        make_menu();
        ADD_FAILURE() << "built without a game";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ModMenu created before game mod ID was set. call update_game_mod_id() first.");
    }
    update_game_mod_id("fennik");
    make_menu();

    ::test::ScriptedPicker opener;
    platform::set_folder_opener(opener.write("opener", "", 0));
    {
        const ContextOpenScope open(menu_context);
        menu->get_open_folder_button()->get_base()->click();
    }
    for (int i = 0; i < 500 && opener.runs() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{folder->mods().string()});
    EXPECT_TRUE(std::filesystem::is_directory(folder->mods()));
    frame();
    EXPECT_FALSE(is_message_shown()) << "it opened";

    // An opener that runs but finds nothing to open a folder with (xdg-open
    // exits 3 then) gets the folder's place told in the window.
    platform::set_folder_opener(opener.write("opener", "", 3));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        const ContextOpenScope open(menu_context);
        menu->get_open_folder_button()->get_base()->click();
    }
    for (int i = 0; i < 500 && message_waiting().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    testing::internal::GetCapturedStderr();
    const std::string text = "Nothing on this system could open the mods folder. It is here: " + folder->mods().string();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] " + text + "\n");
    EXPECT_EQ(message_waiting(), std::deque<std::string>{text});
    platform::set_folder_opener({});
}

TEST_F(ModMenuTest, WithoutAPickerOrAFolderOpenerTheButtonsSayWhatToInstallAndWhereTheModsGo) {
    make_menu();
    platform::set_file_dialog_program({}, platform::FileDialogTool::zenity);
    platform::set_file_dialog_search_path("");
    platform::set_folder_opener("/nonexistent/xdg-open");
    const std::string mods = folder->mods().string();
    const struct {
        Element* button;
        std::string printed;
    } cases[] = {
        {menu->get_install_button(),
         "[ERROR] No file picker could be opened: install zenity or kdialog (on Debian: sudo apt install zenity). "
         "Without one, drag the mods (folders, .nrm, .zip or .rtz files) onto this window, or copy them into the "
         "mods folder: " + mods + "\n"},
        {menu->get_open_folder_button(),
         "[ERROR] The mods folder could not be opened: install xdg-utils (on Debian: sudo apt install xdg-utils), "
         "or open it yourself: " + mods + "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            const ContextOpenScope open(menu_context);
            c.button->get_base()->click();
        }
        hostui::detail::finish_file_dialog_once_closed();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
    platform::set_file_dialog_search_path(std::nullopt);
    platform::set_folder_opener({});
}

using ModDrag = ModMenuTest;

// The menu stands under a bar and its list of eight is scrolled to the end,
// so the pointer's place in the list differs from its place in the window
// and in the menu: a gap opens by the entry nearest the dragged one's new
// place in the list, and the floating copy moves with the pointer.
TEST_F(ModDrag, TheDropMovesTheModWhereTheGapWasOpen) {
    struct Case {
        const char* what;
        uint32_t dragged;
        float dx, dy;
        size_t gap;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"first past the last", 0, 0, 5000, 8, {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m0"}},
        {"last to the top", 7, 0, -5000, 0, {"m7", "m0", "m1", "m2", "m3", "m4", "m5", "m6"}},
        {"one place down", 5, 0, 140, 7, {"m0", "m1", "m2", "m3", "m4", "m6", "m5", "m7"}},
        {"one place up", 6, 0, -140, 5, {"m0", "m1", "m2", "m3", "m4", "m6", "m5", "m7"}},
        {"dropped where it started", 5, 0, 10, 5, {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"}},
        {"sideways only", 5, 900, 0, 5, {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"}},
    };
    const float bar_height = 150;
    const auto view_top = [&] {
        const uidoc::Property* top = menu->get_drag_view()->get_base()->local_property(uidoc::PropertyId::Top);
        return top != nullptr && top->unit == uidoc::Unit::Px ? top->get_float() : -1e9f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mods::close_all_mods();
        open_mods(8);
        menu_context = create_context();
        {
            const ContextOpenScope open(menu_context);
            show_context(menu_context);
            Element* bar = menu_context.create_element<Element>(menu_context.get_root_element(), 0u, "div", false);
            bar->set_display(Display::Block);
            bar->set_height(bar_height, Unit::Px);
        }
        make_menu();
        update();
        {
            const ContextOpenScope open(menu_context);
            menu->get_entries().back()->scroll_into_view(false);
        }
        update();
        const ContextOpenScope open(menu_context);
        ASSERT_EQ(menu->get_absolute_top(), bar_height);
        ASSERT_GT(menu->get_mod_list()->get_scroll_top(), 2 * mod_entry_height) << "the list is scrolled";
        ModEntryButton* entry = menu->get_entries()[c.dragged];
        const float entry_top = entry->get_absolute_top() - bar_height;
        const auto drag = [&](float x, float y, DragPhase phase) { entry->handle_event(make_event(EventDrag{x, y, phase})); };

        drag(100, 300, DragPhase::Start);
        EXPECT_EQ(local(entry, uidoc::PropertyId::Display), "none");
        EXPECT_EQ(local(menu->get_drag_view(), uidoc::PropertyId::Display), "flex");
        EXPECT_FLOAT_EQ(view_top(), entry_top) << "the copy stands where the entry stood";
        EXPECT_TRUE(menu->get_spacers()[c.dragged]->is_highlighted());
        EXPECT_EQ(menu->get_spacers()[c.dragged]->get_current_height(), mod_entry_height) << "no jump";
        EXPECT_EQ(menu->get_spacers().back()->get_target_height(), mod_entry_height);

        drag(100 + c.dx, 300 + c.dy, DragPhase::Move);
        EXPECT_FLOAT_EQ(view_top(), entry_top + c.dy) << "only the vertical movement counts";
        for (size_t i = 0; i + 1 < menu->get_spacers().size(); ++i) {
            EXPECT_EQ(menu->get_spacers()[i]->is_highlighted(), i == c.gap) << "spacer " << i;
            EXPECT_EQ(menu->get_spacers()[i]->get_target_height(), i == c.gap ? mod_entry_height : 0) << "spacer " << i;
        }

        drag(100 + c.dx, 300 + c.dy, DragPhase::End);
        EXPECT_EQ(listed_ids(), c.order);
        EXPECT_EQ(menu->get_selected_index(), int32_t(std::find(c.order.begin(), c.order.end(),
                                                                "m" + std::to_string(c.dragged)) - c.order.begin()));
        EXPECT_EQ(local(entry, uidoc::PropertyId::Display), "block");
        EXPECT_EQ(local(menu->get_drag_view(), uidoc::PropertyId::Display), "none");
        advance(1000); // a gap left earlier in the drag finishes closing
        update();
        for (ModEntrySpacer* spacer : menu->get_spacers()) {
            EXPECT_FALSE(spacer->is_highlighted());
            EXPECT_EQ(spacer->get_current_height(), 0);
        }
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(text_of(menu->get_entries()[i]->get_view()->get_name_label()), "Mod " + c.order[i])
                << "the entries show the new order";
        }
    }
}

TEST_F(ModDrag, GapsMoveAtAThousandDpPerSecondOfTheRuntimesClock) {
    make_menu();
    ModEntrySpacer* spacer = nullptr;
    {
        const ContextOpenScope open(menu_context);
        spacer = menu_context.create_element<ModEntrySpacer>(menu->get_mod_list());
        spacer->set_target_height(0, true);
    }
    EXPECT_EQ(dp(spacer, uidoc::PropertyId::Height), 0) << "asked for its own height, it settles at once";
    struct Step {
        float target; // NaN: keep the target
        int ms;
        float height;
    };
    const float keep = std::numeric_limits<float>::quiet_NaN();
    for (const Step& step : {Step{128, 50, 50}, Step{keep, 50, 100}, Step{keep, 500, 128}, Step{0, 64, 64},
                             Step{keep, 1000, 0}}) {
        if (!std::isnan(step.target)) {
            const ContextOpenScope open(menu_context);
            spacer->set_target_height(step.target, true);
        }
        advance(step.ms);
        update();
        EXPECT_NEAR(spacer->get_current_height(), step.height, 0.01) << step.ms;
        EXPECT_NEAR(dp(spacer, uidoc::PropertyId::Height), step.height, 0.01);
    }
}

TEST_F(ModDrag, FocusSelectsAnEntryAndItsBorderPulsesUntilTheFocusMoves) {
    open_mods(2);
    make_menu();
    ModEntryButton* second = menu->get_entries()[1];
    {
        const ContextOpenScope open(menu_context);
        second->handle_event(make_event(EventFocus{true}));
    }
    EXPECT_EQ(menu->get_selected_index(), 1);
    EXPECT_TRUE(second->is_primary_focus());
    EXPECT_FALSE(menu->get_entries()[0]->is_primary_focus());
    const Color before = colour_of(second->get_view()->get_focus_style(), uidoc::PropertyId::Color);
    advance(375);
    update();
    const Color pulsed = colour_of(second->get_view()->get_focus_style(), uidoc::PropertyId::Color);
    EXPECT_NE(before, pulsed);
    {
        const ContextOpenScope open(menu_context);
        second->handle_event(make_event(EventFocus{false}));
    }
    update();
    advance(200);
    update();
    EXPECT_EQ(colour_of(second->get_view()->get_focus_style(), uidoc::PropertyId::Color), pulsed) << "stopped";
}

TEST_F(ModMenuTest, TheDetailsPanelFormatsTheModAndNeverCallsBackWhenSet) {
    struct Case {
        std::vector<std::string> authors;
        recomp::Version version;
        std::string authors_text;
        std::string version_text;
    };
    make_menu();
    ModDetailsPanel* panel = menu->get_details_panel();
    int toggles = 0;
    panel->set_mod_toggled_callback([&](bool) { ++toggles; });
    for (const Case& c : {Case{{}, {1, 2, 3, ""}, "Authors:", "1.2.3"},
                          Case{{"A"}, {0, 10, 0, "-beta"}, "Authors: A", "0.10.0-beta"},
                          Case{{"A", "B", "C"}, {2, 0, 1, "+build"}, "Authors: A, B, C", "2.0.1+build"}}) {
        mods::ModDetails mod;
        mod.mod_id = "shown";
        mod.display_name = "Shown";
        mod.authors = c.authors;
        mod.version = c.version;
        {
            const ContextOpenScope open(menu_context);
            panel->set_mod_details(mod, get_mod_thumbnail_src(mod), true, true, false, false, 0);
        }
        EXPECT_EQ(text_of(panel->get_authors_label()), c.authors_text);
        EXPECT_EQ(text_of(panel->get_version_label()), c.version_text);
        EXPECT_EQ(*panel->get_thumbnail()->get_base()->attribute("src"), "?/mods/shown/thumb");
    }
    EXPECT_EQ(toggles, 0);
}

} // namespace
} // namespace hostui::test
