// Files dropped on the window and the quit question, on a started UI state
// with the configuration modal: the prompts shown, the overwrite lines, and
// what lands in the mods folder.
#include "hostinput/host_links.h"
#include "hostui/modal_fixture.h"
#include "hostui/menu_links.h"
#include "hostui/prompt.h"
#include "menus/config_modal.h"
#include "menus/config_registry.h"
#include "menus/dropped_files.h"
#include "menus/mod_menu.h"
#include "menus/standard_tabs.h"
#include "mod_files.h"
#include "recomp/mods.h"
#include "recomp/mods/context.h"
#include "recomp/run_state.h"
#include "recomp/start.h"
#include "hostui/file_dialogs.h"
#include "support/scripted_picker.h"

namespace hostui::test {
namespace {

using menus_test::bytes_of;
using menus_test::mod_zip;
using Files = std::set<std::string>;

// Adds to ModalTest's started UI a mods folder of its own, one registered game and a configuration
// modal with two tabs, and installs the links for drops and the quit question. Tests call
// drop_files as the window would and then look at the prompt, the modal and the folder.
class DroppedFiles : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it uses a UI state that was not started.
        if (IsSkipped()) return;
        // The tab registry is shared by the whole process. It is emptied here and again in
        // TearDown, so tabs of one test do not shift the tab indexes of another.
        config::clear_registry();
        folder.emplace();
        recomp::mods::mod_context().register_game("fennik");
        // This has to be the id registered just above and listed in the manifests that
        // open_installed builds.
        update_game_mod_id("fennik");
        config::register_tab("General", "general");
        config::create_mods_tab("Mods");
        config::finalize();
        config::install_config_modal_links();
        install_dropped_file_links();
        // The modal is created through the link table, so this call comes after the links are
        // installed and both tabs are registered and finalized.
        menu_links().init_config_modal();
    }
    // GoogleTest calls this after a skipped SetUp too, when the folder was never created;
    // resetting an empty optional is harmless. The base TearDown comes last because the steps
    // before it still work on what the menus set up.
    void TearDown() override {
        recomp::mods::close_all_mods();
        recomp::testing::reset_start_state();
        // The link table outlives the fixture, so the two entries are cleared to keep later tests
        // from reaching these handlers.
        menu_links().drop_files = nullptr;
        menu_links().open_quit_game_prompt = nullptr;
        update_game_mod_id("");
        forget_mod_config_modal();
        config::clear_registry();
        folder.reset();
        ModalTest::TearDown();
    }

    // Opens the prompt's context for the length of the call and runs its pending updates before
    // reading, so a text set just before the call is already in the label's element.
    std::string prompt_text(Label* label) {
        const ContextOpenScope open(prompt_state().ui_context);
        prompt_state().ui_context.process_updates();
        return content_of(*label->get_base());
    }
    // An opened mod whose file is `file` in the mods folder.
    void open_installed(const std::string& file, const std::string& id, const std::string& name,
                        const recomp::Version& version) {
        // The archive and the hand-built manifest below carry the same id, name and version. The
        // mod is handed to the context directly, without a scan of the folder, so the two must be
        // kept in step here.
        folder->install(file, mod_zip(id, name, version.to_string()));
        recomp::mods::ModManifest manifest;
        manifest.path = folder->mods() / file;
        manifest.game_ids = {"fennik"};
        manifest.mod_id = id;
        manifest.display_name = name;
        manifest.version = version;
        recomp::mods::mod_context().add_opened_mod(std::move(manifest), recomp::mods::create_mod_config(),
                                                   {0}, {}, {});
    }

    // Optional, so that it is created only once the base SetUp has succeeded, and so that a test
    // with several cases can start each with a new folder through emplace().
    std::optional<menus_test::ModFolder> folder;
};

// The first drop comes while the modal is closed and has to open it at the Mods tab. The second
// comes while that tab's menu exists and has to reach its list.
TEST_F(DroppedFiles, NewModsInstallWithoutAQuestionAndTheModsTabListsThem) {
    drop_files({folder->dropped("a.nrm", mod_zip("a")), folder->dropped("b.nrm", mod_zip("b"))});
    EXPECT_EQ(folder->mods_files(), (Files{"a.nrm", "b.nrm"}));
    EXPECT_FALSE(is_prompt_open()) << "the wait prompt is gone and nothing is asked";
    EXPECT_TRUE(config::get_modal()->is_open());
    // General was registered first and has index 0, so Mods is 1.
    EXPECT_EQ(config::get_modal()->get_current_tab_index(), 1);

    frame(); // the tab builds its menu
    // The cast gives null if the tab's first child is another element, and the assertion then ends
    // the test before the pointer is used.
    auto* menu = dynamic_cast<ModMenu*>(config::get_modal()->get_body()->get_children().at(0));
    ASSERT_NE(menu, nullptr);
    drop_files({folder->dropped("c.nrm", mod_zip("c"))});
    frame(); // the install's refresh rescans the folder
    std::vector<std::string> listed;
    for (const recomp::mods::ModDetails& mod : menu->get_mods()) listed.push_back(mod.mod_id);
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b", "c"}));
}

// Presses the menu's install button with a scripted file dialog in place of a real one, so the
// picked paths take the route from the dialog's output to the installer.
TEST_F(DroppedFiles, InstallModsHandsThePickedFilesToTheInstaller) {
    menu_links().open_config();
    config::select_tab("mods");
    frame();
    auto* menu = dynamic_cast<ModMenu*>(config::get_modal()->get_body()->get_children().at(0));
    ASSERT_NE(menu, nullptr);
    ::test::ScriptedPicker picker;
    // The scripted output has one path per line, each line ended by a newline, the last one
    // included.
    const std::string picked = folder->dropped("a.nrm", mod_zip("a")).string() + "\n" +
                               folder->dropped("b.nrm", mod_zip("b")).string() + "\n";
    for (const int status : {1, 0}) { // cancelled, then chosen
        picker.script(platform::FileDialogTool::zenity, picked, status);
        {
            // The click needs the configuration context open. The scope ends before the dialog's
            // result is handled, so the handling does not run inside it.
            const ContextOpenScope open(config::get_context());
            menu->get_install_button()->get_base()->click();
        }
        // The result is taken up by this call and not by the click, so it has to run after both
        // the cancelled and the accepted dialog.
        EXPECT_TRUE(hostui::detail::finish_file_dialog_once_closed());
    }
    EXPECT_EQ(picker.runs(), 2);
    EXPECT_EQ(folder->mods_files(), (Files{"a.nrm", "b.nrm"}));
    frame();
    EXPECT_EQ(menu->get_entries().size(), 2u);
}

// Covers the three forms of the question's line: one name with both versions when the name stays,
// two names when it changes, and a question mark with 0.0.0 when the old file belongs to no opened
// mod. The middle case answers with cancel, the others with confirm.
TEST_F(DroppedFiles, ReplacingAnInstalledModAsksFirst) {
    struct Case {
        const char* what;
        std::string installed_name; // empty: a file no opened mod owns
        std::string new_name;
        std::string line;
        bool overwrite;
    };
    const std::vector<Case> cases = {
        {"same name", "Fennik Tweaks", "Fennik Tweaks", "Fennik Tweaks (1.0.0 -> 1.1.0)", true},
        {"renamed", "Old", "New", "Old (1.0.0) -> New (1.1.0)", false},
        {"a file of no opened mod", "", "New", "? (0.0.0) -> New (1.1.0)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the file name t.nrm and the id t, so each needs a new folder and no
        // opened mods. A mod left open by the case before would give the last case an old name in
        // place of the question mark.
        folder.emplace();
        recomp::mods::close_all_mods();
        if (c.installed_name.empty()) {
            folder->install("t.nrm", bytes_of("someone's file"));
        } else {
            open_installed("t.nrm", "t", c.installed_name, {1, 0, 0, ""});
        }
        // Kept for two comparisons: the file must be unchanged while the question is open, and
        // still unchanged after a cancel.
        const std::string before = ::test::read_text(folder->mods() / "t.nrm");
        const menus_test::Bytes update = mod_zip("t", c.new_name, "1.1.0");
        drop_files({folder->dropped("t.nrm", update)});

        ASSERT_TRUE(is_prompt_open());
        EXPECT_EQ(prompt_text(prompt_state().header), "Overwrite Mods?");
        EXPECT_EQ(prompt_text(prompt_state().body), c.line);
        // Cancel has the focus at first, so accepting without reading keeps the installed file.
        EXPECT_EQ(prompt_state().ui_context.get_autofocus_element(), prompt_state().cancel_button);
        EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"), before) << "nothing replaced while asking";

        (c.overwrite ? prompt_state().confirm_button : prompt_state().cancel_button)->get_base()->click();
        EXPECT_FALSE(is_prompt_open());
        EXPECT_EQ(folder->mods_files(), Files{"t.nrm"}) << "no staged copy or backup is left";
        EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"),
                  c.overwrite ? std::string(update.begin(), update.end()) : before);
    }
}

// The window lists every problem under its heading, and the terminal has
// each as an "[ERROR]" line; the files that were fine are named as not
// installed either, one found in an archive with its archive (it cannot be
// installed again alone).
TEST_F(DroppedFiles, AnyProblemIsListedAndNothingOfTheBatchIsInstalled) {
    // The files are dropped in the order given, and the lines are expected in the order given,
    // which need not be the same.
    struct Case {
        std::vector<std::pair<std::string, menus_test::Bytes>> drop;
        std::vector<std::string> lines;
    };
    // A valid archive without a mod in it, which must get another message than a file that is no
    // archive.
    const menus_test::Bytes no_mods = ::test::zip_archive({{"readme.txt", bytes_of("hi")}});
    // Problems come before the files that were fine. In the second case b.nrm, dropped by itself,
    // is named before ok.nrm from the archive, although the archive was dropped first. In the
    // third nothing was fine, so the problem stands alone.
    const Case cases[] = {
        {{{"good.nrm", mod_zip("good")}, {"junk.nrm", bytes_of("junk")}, {"empty.zip", no_mods}},
         {"junk.nrm is not a valid zip or mod.", "No mods found in empty.zip.",
          "good.nrm is fine but was not installed either: install it again without the files above."}},
        {{{"bundle.zip", ::test::zip_archive({{"ok.nrm", mod_zip("ok")}, {"raw.nrm", bytes_of("raw")}})},
          {"b.nrm", mod_zip("b")}},
         {"Invalid mod (raw.nrm) in bundle.zip. Mod is an invalid zip file.",
          "b.nrm is fine but was not installed either: install it again without the files above.",
          "ok.nrm in bundle.zip is fine but was not installed either."}},
        {{{"junk.nrm", bytes_of("junk")}}, {"junk.nrm is not a valid zip or mod."}},
    };
    for (const Case& c : cases) {
        std::list<std::filesystem::path> paths;
        for (const auto& [name, bytes] : c.drop) paths.push_back(folder->dropped(name, bytes));
        ::testing::internal::CaptureStdout();
        drop_files(paths);
        std::string terminal;
        std::string body;
        // Builds both expected texts from the same lines. The terminal gets the prefix and a
        // newline for each, while the window gets break elements only between lines, so a single
        // line has none.
        for (const std::string& line : c.lines) {
            terminal += "[ERROR] Error Installing Mods: " + line + "\n";
            body += (body.empty() ? "" : "<br></br>") + line;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), terminal);
        ASSERT_TRUE(is_prompt_open());
        EXPECT_EQ(prompt_text(prompt_state().header), "Error Installing Mods");
        EXPECT_EQ(prompt_text(prompt_state().body), body) << "one line each";
        EXPECT_EQ(folder->mods_files(), Files{}) << "the good mods' staged copies are gone too";
        // Without this the next case would drop onto an open prompt, and its check that a prompt
        // is open could pass on the old one.
        close_prompt();
    }
}

TEST_F(DroppedFiles, AFailedFinishIsReportedNotShownAsSuccess) {
    folder->install("t.nrm", bytes_of("old"));
    drop_files({folder->dropped("t.nrm", mod_zip("t"))});
    ASSERT_TRUE(is_prompt_open());
    // Takes away the staged copy while the question waits, so the rename made on confirm has
    // nothing to move and must fail.
    std::filesystem::remove(folder->mods() / "t.nrm.new");
    ::testing::internal::CaptureStdout();
    prompt_state().confirm_button->get_base()->click();
    const std::string terminal = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(terminal.find("[ERROR] Error Installing Mods: Unable to rename t.nrm.\n"), std::string::npos) << terminal;

    ASSERT_TRUE(is_prompt_open()) << "the report stays after the button's own prompt is done";
    EXPECT_EQ(prompt_text(prompt_state().header), "Error Installing Mods");
    EXPECT_EQ(prompt_text(prompt_state().body), "Unable to rename t.nrm.");
    // The failed rename must leave the old file under its own name.
    EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"), "old");
}

// A drop while the overwrite question is open is refused under the question
// and on the terminal; the question's batch waits for its answer. A question
// hidden unanswered (the menus closed) is cancelled by the next drop. No
// staged copy or record is left either way.
TEST_F(DroppedFiles, ADropWhileTheQuestionIsOpenIsRefusedAndTheQuestionsBatchKept) {
    folder->install("t.nrm", bytes_of("old"));
    const menus_test::Bytes update = mod_zip("t", "T", "1.1.0");
    drop_files({folder->dropped("t.nrm", update)});
    ASSERT_TRUE(is_prompt_open());
    // Kept to show later that the refusal is added below the question and does not replace it.
    const std::string question = prompt_text(prompt_state().body);

    ::testing::internal::CaptureStdout();
    drop_files({folder->dropped("c.nrm", mod_zip("c")), folder->dropped("d.nrm", mod_zip("d"))});
    const std::string line =
        "Not installed: c.nrm, d.nrm were dropped while this question was open. Drop them again once it is answered.";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[ERROR] Error Installing Mods: " + line + "\n");
    ASSERT_TRUE(is_prompt_open());
    EXPECT_EQ(prompt_text(prompt_state().header), "Overwrite Mods?");
    EXPECT_EQ(prompt_text(prompt_state().body), question + "<br></br><br></br>" + line);
    // The one extra file is the staged copy of the waiting batch; the two refused files left
    // nothing.
    EXPECT_EQ(folder->mods_files(), (Files{"t.nrm", "t.nrm.new"}));

    prompt_state().confirm_button->get_base()->click();
    EXPECT_FALSE(is_prompt_open());
    EXPECT_EQ(folder->mods_files(), Files{"t.nrm"});
    EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"), std::string(update.begin(), update.end()));
    EXPECT_FALSE(std::filesystem::exists(folder->data / "mods.staged"));

    drop_files({folder->dropped("t.nrm", mod_zip("t", "T", "1.2.0"))});
    ASSERT_TRUE(is_prompt_open());
    // Hides the prompt without pressing either button, so its batch is still unanswered when the
    // next drop arrives.
    hide_all_contexts();
    drop_files({folder->dropped("c.nrm", mod_zip("c"))});
    EXPECT_EQ(folder->mods_files(), (Files{"c.nrm", "t.nrm"})) << "the unanswered batch's copy is gone";
    // The file is still the confirmed 1.1.0; the unanswered 1.2.0 was never put in its place.
    EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"), std::string(update.begin(), update.end()));
    EXPECT_FALSE(std::filesystem::exists(folder->data / "mods.staged"));
}

// A question hidden unanswered (the menus closed over it) and then replaced
// by another (the quit question) takes its batch with it: no staged copy or
// record is left, and the same mod installs again in that run.
TEST_F(DroppedFiles, AHiddenQuestionReplacedByAnotherCancelsItsBatch) {
    folder->install("t.nrm", bytes_of("old"));
    drop_files({folder->dropped("t.nrm", mod_zip("t", "T", "1.1.0"))});
    ASSERT_TRUE(is_prompt_open());
    hide_all_contexts();
    // No drop happens here: opening another question is by itself enough to cancel the hidden
    // one's batch, which the two checks below see before any button is pressed.
    open_quit_game_prompt();
    EXPECT_EQ(folder->mods_files(), Files{"t.nrm"}) << "the hidden question's staged copy is gone";
    EXPECT_FALSE(std::filesystem::exists(folder->data / "mods.staged"));
    // Answers the quit question, so the next drop does not meet an open prompt.
    prompt_state().cancel_button->get_base()->click();

    const menus_test::Bytes update = mod_zip("t", "T", "1.2.0");
    drop_files({folder->dropped("t.nrm", update)});
    ASSERT_TRUE(is_prompt_open());
    EXPECT_EQ(prompt_text(prompt_state().header), "Overwrite Mods?");
    prompt_state().confirm_button->get_base()->click();
    EXPECT_EQ(folder->mods_files(), Files{"t.nrm"});
    EXPECT_EQ(::test::read_text(folder->mods() / "t.nrm"), std::string(update.begin(), update.end()));
}

// With the start state at 1 a drop is ignored entirely: no prompt, no modal, and no file in the
// mods folder.
TEST_F(DroppedFiles, ADropWhileTheGameRunsDoesNothing) {
    recomp::game_start_state() = 1;
    drop_files({folder->dropped("a.nrm", mod_zip("a"))});
    EXPECT_FALSE(is_prompt_open());
    EXPECT_FALSE(config::get_modal()->is_open());
    EXPECT_EQ(folder->mods_files(), Files{});
}

TEST_F(DroppedFiles, TheWindowsDropAndCloseReachThePrompts) {
    // Goes through the host input's link and not the function itself, so it fails if the window's
    // side is not connected to the installer.
    hostinput::ui_link().drop_files({folder->dropped("a.nrm", mod_zip("a"))});
    EXPECT_EQ(folder->mods_files(), Files{"a.nrm"});

    recomp::game_start_state() = 1;
    // Unlike a drop, the quit question opens with the start state at 1.
    hostinput::ui_link().open_quit_game_prompt();
    ASSERT_TRUE(is_prompt_open());
    EXPECT_EQ(prompt_text(prompt_state().header), "Are you sure you want to quit?");
    EXPECT_EQ(prompt_text(prompt_state().body), "Any progress since your last save will be lost.");
    EXPECT_EQ(prompt_state().ui_context.get_autofocus_element(), prompt_state().cancel_button);
    EXPECT_EQ(prompt_state().confirm_button->get_style(), ButtonStyle::Danger);

    prompt_state().cancel_button->get_base()->click();
    EXPECT_FALSE(is_prompt_open());
    EXPECT_FALSE(recomp::exit_flag().load());
    // The question is asked again because cancel closed it; only confirm may set the exit flag.
    open_quit_game_prompt();
    prompt_state().confirm_button->get_base()->click();
    EXPECT_TRUE(recomp::exit_flag().load()) << "Quit asks the program to end";
}

} // namespace
} // namespace hostui::test
