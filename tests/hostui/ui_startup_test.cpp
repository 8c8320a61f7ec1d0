// Starting the UI: the state's interfaces, the context "main", the fonts in
// their order, the base style sheets and the standing menus.
#include <algorithm>

#include "hostui/base_style_sheet.h"
#include "hostui/prompt.h"
#include "ui_state_fixture.h"
#include "uidoc/font.h"
#include "uidoc/style_sheet.h"

namespace hostui::test {
namespace {

using UiStartup = UiStateTest;

// The families of the loaded faces in load order, one entry per file (a
// variable font gives several faces), fallback faces marked.
std::vector<std::string> loaded_families() {
    std::vector<std::string> families;
    std::string last_path;
    for (const uidoc::FontFaceInfo& face : uidoc::loaded_font_faces()) {
        if (face.path != last_path) {
            families.push_back(face.family + (face.fallback ? " (fallback)" : ""));
            last_path = face.path;
        }
    }
    return families;
}

TEST_F(UiStartup, FontsLoadInOrderAndAMissingExtraIsLeftOut) {
    register_extra_font("LuckiestGuy-Regular.ttf", "Luckiest Guy");
    register_extra_font("Missing.ttf");
    start();
    EXPECT_EQ(loaded_families(),
              (std::vector<std::string>{"Noto Emoji (fallback)", "promptfont", "Inter Variable", "Luckiest Guy"}));
    EXPECT_NE(get_ui_state(), nullptr);
}

TEST_F(UiStartup, WithoutAPrimaryFontTheStateIsNotMadeAfterTheBuiltInFaces) {
    register_primary_font("", "");
    // Without their files the built-in faces show their attempts on stderr.
    std::filesystem::remove("assets/NotoEmoji-Regular.ttf");
    std::filesystem::remove("assets/promptfont/promptfont.ttf");
    testing::internal::CaptureStderr();
    std::string thrown;
    try {
        UIState state(window, &kit, device.get());
    } catch (const std::runtime_error& error) {
        thrown = error.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[uidoc] Font file 'assets/NotoEmoji-Regular.ttf' cannot be read\n"
              "[uidoc] Font file 'assets/promptfont/promptfont.ttf' cannot be read\n");
    EXPECT_EQ(thrown, "No primary font was registered with hostui::register_primary_font");
    // Nothing of the half-made state stays installed.
    EXPECT_EQ(get_library_context(), nullptr);
}

TEST_F(UiStartup, FailuresEndTheProgramWithAMessageNamingThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void (*prepare)();
        const char* message;
    } rows[] = {
        {"no primary font", [] { register_primary_font("", ""); },
         "No primary font was registered with hostui::register_primary_font"},
        {"no style sheet", [] { std::filesystem::remove("assets/recomp.rcss"); }, "\"assets/recomp.rcss\""},
        {"a menu throws", [] { menu_links().init_config_modal = [] { throw std::runtime_error("Config broke."); }; },
         "Config broke\\."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(
            {
                row.prepare();
                init_hook(&kit, device.get());
            },
            testing::ExitedWithCode(1), row.message);
    }
}

TEST_F(UiStartup, MainHasTheWindowSizeInPixels) {
    SDL_SetWindowSize(window, 1024, 600);
    start();
    EXPECT_EQ(get_library_context()->name(), "main");
    EXPECT_EQ(get_library_context()->width(), 1024);
    EXPECT_EQ(get_library_context()->height(), 600);
}

TEST_F(UiStartup, TheFileRulesComeAfterTheBaseRules) {
    ::test::write_text("assets/recomp.rcss", ".from-file { width: 3dp; }\n.also-from-file { height: 4dp; }\n");
    start();
    const auto container = get_base_style_sheet_container();
    ASSERT_NE(container, nullptr);
    const auto base = uidoc::StyleSheetContainer::parse(get_base_style_sheet(), "base");
    const auto& rules = container->rules();
    ASSERT_EQ(rules.size(), base->rules().size() + 2);
    for (size_t i = 0; i < base->rules().size(); ++i) {
        EXPECT_EQ(rules[i].selector.specificity, base->rules()[i].selector.specificity) << i;
    }
    auto matches = [&](size_t index, const char* klass) {
        return rules[index].selector.compounds.size() == 1 &&
               rules[index].selector.compounds[0].classes == std::vector<std::string>{klass};
    };
    EXPECT_TRUE(matches(rules.size() - 2, "from-file"));
    EXPECT_TRUE(matches(rules.size() - 1, "also-from-file"));
}

TEST_F(UiStartup, TheProgramsStyleSheetParsesCleanly) {
    std::vector<std::string> errors;
    const auto sheet = uidoc::StyleSheetContainer::parse(::test::read_text("assets/recomp.rcss"), "recomp.rcss",
                                                         &errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    EXPECT_FALSE(sheet->rules().empty());
}

TEST_F(UiStartup, StandingMenusAreMadeInOrderAroundThePrompt) {
    std::vector<std::string> order;
    auto note = [&order](const char* name) {
        return [&order, name] {
            order.push_back(std::string(name) + (prompt_state().ui_context.is_null() ? "" : " after prompt"));
        };
    };
    menu_links().init_launcher_menu = note("launcher");
    menu_links().init_assign_players_modal = note("assign players");
    menu_links().init_config_modal = note("config");
    prompt_state().ui_context = null_context;
    start();
    EXPECT_EQ(order, (std::vector<std::string>{"launcher", "assign players after prompt", "config after prompt"}));
    EXPECT_FALSE(is_prompt_open());
}

TEST_F(UiStartup, ASecondStartReplacesTheState) {
    start();
    const std::vector<std::string> fonts = loaded_families();
    show_context(make_menu().id);
    start();
    EXPECT_FALSE(is_any_context_shown());
    EXPECT_EQ(loaded_families(), fonts) << "fonts are loaded once per state";
    frame();
}

} // namespace
} // namespace hostui::test
