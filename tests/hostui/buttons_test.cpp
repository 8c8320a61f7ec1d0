/*
 * Checks text buttons and icon buttons: the measures and colours that a size, a style and a set of
 * states lead to, and how input reaches their callbacks. While a test runs, the fixture points the
 * ring-picture hook at ring_calls, so the tests see when a button asks for the picture to go on or
 * off without one being drawn. States are switched by hand or through events and change the
 * button's properties at once, while label text and the focus ring's colour wait for the next
 * update.
 */
#include <gtest/gtest.h>

#include "hostui/basic_elements.h"
#include "hostui/borders.h"
#include "hostui/buttons.h"
#include "hostui/clickable.h"
#include "hostui/host_hooks.h"
#include "support/temp_folder.h"
#include "uidoc/software_renderer.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using P = uidoc::PropertyId;

// The ring-picture calls the buttons make, recorded instead of carried out.
std::vector<std::pair<const Element*, bool>> ring_calls;

// A Button that shows how many state styles it registered.
class ProbeButton : public Button {
public:
    using Button::Button;
    std::size_t style_count() const { return styles.size(); }
};

class Buttons : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // ring_calls has namespace scope so that the hook's lambda can reach it without a capture;
        // it therefore outlives a single test and has to be emptied here. The element pointers in
        // it are compared, not followed, so they may refer to elements already removed.
        ring_calls.clear();
        host_hooks().photo_ring_picture = [](Element* element, bool on) { ring_calls.emplace_back(element, on); };
    }
    void TearDown() override {
        // Unset before the base teardown, so nothing done there is recorded as a ring call.
        host_hooks().photo_ring_picture = nullptr;
        WidgetTest::TearDown();
    }

    // Finds the first direct child that is a FocusBorder, or null when there is none. The tests
    // pass the result straight on, so they rely on the button having made its ring.
    FocusBorder* ring_of(Element* button) {
        for (Element* child : button->get_children()) {
            if (auto* ring = dynamic_cast<FocusBorder*>(child)) {
                return ring;
            }
        }
        return nullptr;
    }
};

TEST_F(Buttons, ButtonSizes) {
    // Height, radius, font and ring follow from the size: height is size - 2.2, radius half of
    // that, font 0.4 of the height, and the ring's radius 4.4 more than the button's. For 72 that
    // is 69.8, 34.9, 27.92 and 39.3. The padding does not scale: 21.8 goes with the Large label
    // style and 9.8 with the other two.
    struct Case {
        int size;
        float height, padding, radius;
        LabelStyle label_style;
        float font, ring;
    } cases[] = {
        {72, 69.8f, 21.8f, 34.9f, LabelStyle::Large, 27.92f, 39.3f},
        {48, 45.8f, 9.8f, 22.9f, LabelStyle::Normal, 18.32f, 27.3f},
        {32, 29.8f, 9.8f, 14.9f, LabelStyle::Small, 11.92f, 19.3f},
        {56, 53.8f, 21.8f, 26.9f, LabelStyle::Large, 21.52f, 31.3f},
    };
    for (const Case& c : cases) {
        auto* button = context.create_element<Button>(root, "Go", ButtonStyle::Primary, c.size);
        const std::string row = "size " + std::to_string(c.size);
        for (P property : {P::Height, P::MinHeight, P::MaxHeight}) {
            EXPECT_NEAR(dp(button, property), c.height, 1e-4) << row;
        }
        EXPECT_NEAR(dp(button, P::PaddingLeft), c.padding, 1e-4) << row;
        EXPECT_NEAR(dp(button, P::PaddingRight), c.padding, 1e-4) << row;
        EXPECT_NEAR(dp(button, P::BorderTopLeftRadius), c.radius, 1e-4) << row;
        EXPECT_NEAR(dp(button, P::BorderTopWidth), 0, 0) << row << ": a pill has no border";
        EXPECT_NEAR(dp(ring_of(button), P::BorderBottomRightRadius), c.ring, 1e-4) << row;

        Label* label = button->get_label();
        // The button overrides the preset's font size, so for size 72 the label has 27.92 instead
        // of 28, but the line height has to stay that of the preset.
        Style preset(null_resource);
        preset.set_typography(c.label_style == LabelStyle::Large    ? TypographyPreset::LabelMedium
                              : c.label_style == LabelStyle::Normal ? TypographyPreset::Body
                                                                    : TypographyPreset::Caption);
        EXPECT_TRUE(label->get_base()->local_property(P::LineHeight)->same_value(
            preset.get_property_map().at(P::LineHeight)))
            << row << ": the line height of the size's label style";
        EXPECT_NEAR(dp(label, P::FontSize), c.font, 1e-4) << row;
        EXPECT_NEAR(dp(label, P::LetterSpacing), 0, 0) << row;
        EXPECT_NEAR(dp(label, P::PaddingTop), c.height * 0.06f, 1e-4) << row;
        EXPECT_EQ(label->get_base()->local_property(P::FontFamily)->get_string(), "Luckiest Guy") << row;
        EXPECT_EQ(local(label, P::FontWeight), "normal") << row;
    }
}

TEST_F(Buttons, IconButtonSizes) {
    // The box is again size - 2.2, but the ring's radius is the whole box plus 6.6, not half of it
    // plus 4.4 as on a text button: 53.8 + 6.6 = 60.4. Icon sizes go in steps rather than by a
    // ratio, with 48 and 56 sharing 32.
    struct Case {
        int size;
        float box, icon, ring;
    } cases[] = {
        {56, 53.8f, 32, 60.4f}, {20, 17.8f, 16, 24.4f}, {32, 29.8f, 24, 36.4f}, {72, 69.8f, 40, 76.4f},
        {48, 45.8f, 32, 52.4f},
    };
    for (const Case& c : cases) {
        auto* button = context.create_element<IconButton>(root, "icons/X.svg", ButtonStyle::Primary, c.size);
        const std::string row = "size " + std::to_string(c.size);
        for (P property : {P::Width, P::MinWidth, P::MaxWidth, P::Height, P::MinHeight, P::MaxHeight}) {
            EXPECT_NEAR(dp(button, property), c.box, 1e-4) << row;
        }
        EXPECT_NEAR(dp(button, P::BorderTopLeftRadius), c.box / 2, 1e-4) << row;
        EXPECT_NEAR(dp(button->get_svg(), P::Width), c.icon, 0) << row;
        EXPECT_NEAR(dp(ring_of(button), P::BorderTopLeftRadius), c.ring, 1e-4) << row;
        // The round button keeps its 3 dp border, in the fixed colour.
        EXPECT_NEAR(dp(button, P::BorderLeftWidth), 3, 0) << row;
        EXPECT_EQ(colour_of(button, P::BorderLeftColor), (Color{110, 116, 124, 255})) << row;
        EXPECT_FALSE(button->is_class_set("fennik-pill")) << row;
    }
    EXPECT_TRUE(ring_calls.empty()) << "icon buttons have no ring picture";
}

TEST_F(Buttons, EveryStyleLooksTheSameAndOthersHaveNoPillLook) {
    auto* reference = context.create_element<ProbeButton>(root, "Go", ButtonStyle::Primary, 72);
    EXPECT_EQ(ring_calls, (std::vector<std::pair<const Element*, bool>>{{reference, false}}));
    EXPECT_EQ(reference->style_count(), 4u);
    for (std::uint32_t value = 1; value <= 7; ++value) {
        // Emptied before both widgets are made, so a size of 1 below means one call from the text
        // button and none from the icon button.
        ring_calls.clear();
        auto* button = context.create_element<ProbeButton>(root, "Go", static_cast<ButtonStyle>(value), 72);
        auto* icon = context.create_element<IconButton>(root, "icons/X.svg", static_cast<ButtonStyle>(value), 56);
        EXPECT_EQ(static_cast<std::uint32_t>(button->get_style()), value);
        EXPECT_EQ(static_cast<std::uint32_t>(icon->get_style()), value);
        // Values 1 to 6 must give the same property map as the reference. 7 is a value without a
        // look: the theme's text colour and the 3 dp border remain, and there are no state styles
        // to react to hovering.
        if (value <= 6) {
            EXPECT_EQ(button->get_property_map(), reference->get_property_map()) << "style " << value;
            EXPECT_EQ(button->style_count(), 4u);
            EXPECT_EQ(ring_calls.size(), 1u);
        } else {
            EXPECT_NEAR(dp(button, P::BorderTopWidth), 3, 0) << "no pill look: the border stays";
            EXPECT_EQ(colour_of(button, P::Color), get_theme_color(ThemeColor::Text));
            EXPECT_EQ(button->style_count(), 0u);
            EXPECT_TRUE(ring_calls.empty());
            EXPECT_EQ(colour_of(icon, P::BorderLeftColor), get_theme_color(ThemeColor::Transparent));
            // Without state styles, hovering changes no colour.
            button->set_style_enabled("hover", true);
            EXPECT_EQ(colour_of(button, P::Color), get_theme_color(ThemeColor::Text));
        }
    }
    // Setting a style again applies the look again without stacking copies.
    reference->set_style(ButtonStyle::Danger);
    reference->set_style(ButtonStyle::Success);
    EXPECT_EQ(reference->style_count(), 4u);
    EXPECT_EQ(reference->get_style(), ButtonStyle::Success);
}

TEST_F(Buttons, StateColoursAndRingPicture) {
    const Color idle_text{156, 230, 110, 255}, lit{210, 255, 100, 255}, dim_text{90, 180, 80, 112};
    const Color idle_border{110, 116, 124, 255}, dim_border{110, 116, 124, 96};
    struct Case {
        // Disabled wins over hover and focus for the colours, but the ring picture ignores it: it
        // is on whenever hover, focus or checked is set. Checked by itself changes the picture and
        // leaves the colours idle.
        std::vector<const char*> states;
        Color text, border;
        bool ring_on;
    } cases[] = {
        {{}, idle_text, idle_border, false},
        {{"hover"}, lit, lit, true},
        {{"focus"}, lit, lit, true},
        {{"checked"}, idle_text, idle_border, true},
        {{"disabled"}, dim_text, dim_border, false},
        {{"hover", "disabled"}, dim_text, dim_border, true},
        {{"focus", "disabled"}, dim_text, dim_border, true},
    };
    for (const Case& c : cases) {
        auto* button = context.create_element<Button>(root, "Go", ButtonStyle::Primary, 48);
        auto* icon = context.create_element<IconButton>(root, "icons/X.svg", ButtonStyle::Primary, 56);
        std::string row;
        for (const char* state : c.states) {
            button->set_style_enabled(state, true);
            icon->set_style_enabled(state, true);
            row += std::string(state) + " ";
        }
        for (Element* element : {static_cast<Element*>(button), static_cast<Element*>(icon)}) {
            EXPECT_EQ(colour_of(element, P::Color), c.text) << row << element->get_type_name();
            EXPECT_EQ(colour_of(element, P::BorderTopColor), c.border) << row << element->get_type_name();
            EXPECT_EQ(colour_of(element, P::BackgroundColor), (Color{0, 0, 0, 0})) << row;
        }
        // Calling back() on an empty vector is undefined, hence the fatal assertion. The last call
        // is the one that counts, since making the button already recorded an "off" before any
        // state was set. The icon button records nothing, so the last entry belongs to the text
        // button.
        ASSERT_FALSE(ring_calls.empty());
        EXPECT_EQ(ring_calls.back(), std::make_pair(static_cast<const Element*>(button), c.ring_on)) << row;
        ring_calls.clear();
    }
}

TEST_F(Buttons, PillLookByDefaultOrThroughTheHostsHooks) {
    auto* pill = context.create_element<Label>(root, "Saved", LabelStyle::Large);
    // With no hook set for it, the built-in look is applied. A Large label starts from a 28 px
    // preset, so the size of 20 below shows that the look overrides the label's typography.
    photo_pill_style(pill, 20);
    EXPECT_EQ(pill->get_base()->local_property(P::FontFamily)->get_string(), "Luckiest Guy");
    EXPECT_EQ(local(pill, P::FontWeight), "normal");
    EXPECT_NEAR(dp(pill, P::FontSize), 20, 0);
    EXPECT_NEAR(dp(pill, P::LetterSpacing), 0, 0);
    EXPECT_TRUE(pill->is_class_set("fennik-pill"));
    EXPECT_EQ(ring_calls, (std::vector<std::pair<const Element*, bool>>{{pill, false}}));
    EXPECT_EQ(local(pill, P::WhiteSpace), "nowrap");
    EXPECT_NEAR(dp(pill, P::BorderTopWidth), 0, 0);
    EXPECT_EQ(colour_of(pill, P::BackgroundColor), (Color{0, 0, 0, 0}));
    EXPECT_EQ(colour_of(pill, P::Color), (Color{90, 180, 80, 255}));
    EXPECT_NEAR(dp(pill, P::PaddingTop), 11, 1e-5);
    EXPECT_NEAR(dp(pill, P::PaddingBottom), 8, 1e-5);
    EXPECT_NEAR(dp(pill, P::PaddingLeft), 20, 0);
    EXPECT_NEAR(dp(pill, P::PaddingRight), 20, 0);

    // Static, so the lambdas can use it without a capture; it then keeps its content if the test
    // runs again in the same process, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    host_hooks().photo_text_style = [](Element*, float size) { calls.push_back("text " + std::to_string(int(size))); };
    host_hooks().photo_pill_style = [](Element*, float size) { calls.push_back("pill " + std::to_string(int(size))); };
    auto* other = context.create_element<Label>(root, "Other", LabelStyle::Large);
    photo_pill_style(other, 18);
    photo_text_style(other, 22);
    // Reset ahead of the checks, because a hook left in place would go on replacing the built-in
    // look for later callers.
    host_hooks().photo_text_style = nullptr;
    host_hooks().photo_pill_style = nullptr;
    EXPECT_EQ(calls, (std::vector<std::string>{"pill 18", "text 22"}));
    // A set hook takes the place of the built-in look altogether, so the label's font family stays
    // unset.
    EXPECT_EQ(local(other, P::FontFamily), "(none)");
}

// The reactions every button and clickable area share.
TEST_F(Buttons, InputOfButtonsAndClickableAreas) {
    struct Subject {
        const char* kind;
        // Makes an element with two callbacks that keep a reference to the given vector. That
        // vector lives for one pass of the inner loop below, so events may go to an element only
        // within the pass that made it.
        std::function<Element*(std::vector<std::string>&)> make;
    } subjects[] = {
        {"Button",
         [&](std::vector<std::string>& heard) {
             auto* b = context.create_element<Button>(root, "Go", ButtonStyle::Primary, 72);
             b->add_pressed_callback([&heard] { heard.push_back("first"); });
             b->add_pressed_callback([&heard] { heard.push_back("second"); });
             return b;
         }},
        {"IconButton",
         [&](std::vector<std::string>& heard) {
             auto* b = context.create_element<IconButton>(root, "icons/X.svg", ButtonStyle::Primary, 56);
             b->add_pressed_callback([&heard] { heard.push_back("first"); });
             b->add_pressed_callback([&heard] { heard.push_back("second"); });
             return b;
         }},
        {"Clickable",
         [&](std::vector<std::string>& heard) {
             auto* c = context.create_element<Clickable>(root, false);
             c->add_pressed_callback([&heard](float x, float y) { heard.push_back("first"); });
             c->add_pressed_callback([&heard](float x, float y) { heard.push_back("second"); });
             return c;
         }},
    };
    for (const Subject& s : subjects) {
        for (bool enabled : {true, false}) {
            std::vector<std::string> heard;
            Element* element = s.make(heard);
            element->set_enabled(enabled);
            const std::string row = std::string(s.kind) + (enabled ? "" : ", disabled");
            element->get_base()->dispatch_event(uidoc::EventId::Click);
            const std::vector<std::string> expected =
                enabled ? std::vector<std::string>{"first", "second"} : std::vector<std::string>{};
            EXPECT_EQ(heard, expected) << row;
            element->get_base()->dispatch_event(uidoc::EventId::Mouseover);
            EXPECT_EQ(element->is_style_enabled("hover"), enabled) << row;
            element->get_base()->dispatch_event(uidoc::EventId::Mouseout);
            EXPECT_FALSE(element->is_style_enabled("hover")) << row;
            EXPECT_EQ(element->is_style_enabled("disabled"), !enabled) << row;
            EXPECT_EQ(local(element, P::Cursor), enabled ? "pointer" : "") << row;
            if (!enabled) {
                EXPECT_EQ(local(element, P::Focus), "none") << row;
                element->set_enabled(true);
                EXPECT_EQ(local(element, P::Focus), "auto") << row << ", enabled again";
            }
        }
    }
}

TEST_F(Buttons, IconColourFollowsFocusHoverAndEnable) {
    auto* button = context.create_element<IconButton>(root, "icons/X.svg", ButtonStyle::Primary, 56);
    const Color text = get_theme_color(ThemeColor::Text), dim = get_theme_color(ThemeColor::TextDim);
    // While disabled, hover no longer lights the icon but focus still does. The rows run on one
    // button, and the last one leaves it enabled, as the check for full opacity after the loop
    // needs.
    struct Case {
        EventPayload event;
        bool enabled;
        Color icon;
    } cases[] = {
        {EventFocus{true}, true, text},   {EventFocus{false}, true, dim},  {EventHover{true}, true, text},
        {EventHover{false}, true, dim},   {EventHover{true}, false, dim},  {EventFocus{true}, false, text},
        {EventEnable{true}, true, dim},
    };
    for (const Case& c : cases) {
        button->set_enabled(c.enabled);
        // A marker colour that no row expects: if the handler wrote nothing, the check would see
        // the marker and not a matching leftover from an earlier row. It is set after set_enabled,
        // so that a recolouring there cannot hide it.
        button->get_svg()->set_color(Color{1, 1, 1, 1});
        const Event event = make_event(c.event);
        button->handle_event(event);
        EXPECT_EQ(colour_of(button->get_svg(), P::Color), c.icon) << describe(event) << (c.enabled ? "" : " disabled");
    }
    EXPECT_NEAR(button->get_base()->local_property(P::Opacity)->get_float(), 1, 0);
    button->set_enabled(false);
    EXPECT_NEAR(button->get_base()->local_property(P::Opacity)->get_float(), 0.5f, 0);
}

TEST_F(Buttons, DocumentFocusLightsTheRingAndTextChangesAtTheNextUpdate) {
    auto* button = context.create_element<Button>(root, "Go", ButtonStyle::Primary, 72);
    FocusBorder* ring = ring_of(button);
    update();
    EXPECT_EQ(content_of(*button->get_label()->get_base()), "Go");

    // The state is set at once, but the ring looks at it during an update. The clock stands at 0
    // here, where the pulse is at its SecondaryL end.
    button->focus();
    EXPECT_TRUE(button->is_style_enabled("focus"));
    update();
    EXPECT_EQ(colour_of(ring, P::BorderTopColor), get_theme_color(ThemeColor::SecondaryL)) << "the pulse at 0 ms";

    button->set_text("<Back>");
    EXPECT_EQ(content_of(*button->get_label()->get_base()), "Go");
    button->blur();
    EXPECT_FALSE(button->is_style_enabled("focus"));
    update();
    EXPECT_EQ(content_of(*button->get_label()->get_base()), "<Back>");
    EXPECT_EQ(colour_of(ring, P::BorderTopColor).a, 0);
}

TEST_F(Buttons, APressedCallbackMayRebuildTheMenu) {
    Element* page = context.create_element<Element>(root);
    std::vector<std::string> heard;
    auto* button = context.create_element<Button>(page, "Refresh", ButtonStyle::Primary, 48);
    // The first callback removes the very button whose click is being handled. The second must
    // still run, so the handling of a click may not depend on the button still being in the page.
    button->add_pressed_callback([&] {
        heard.push_back("clear");
        page->clear_children();
    });
    button->add_pressed_callback([&] { heard.push_back("after"); });
    button->get_base()->dispatch_event(uidoc::EventId::Click);
    EXPECT_EQ(heard, (std::vector<std::string>{"clear", "after"}));
    EXPECT_TRUE(page->get_children().empty());
}

TEST_F(Buttons, BadIconsDrawNothingLogOnceAndLeaveTheButtonWorking) {
    ::test::TempFolder assets;
    std::filesystem::create_directories(assets / "icons");
    ::test::write_text(assets / "icons/Dot.svg",
                       R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="currentColor"/></svg>)");
    ::test::write_text(assets / "icons/Text.svg", R"(<svg viewBox="0 0 10 10"><text x="1" y="5">?</text></svg>)");
    ::test::write_text(assets / "icons/Broken.svg", "<svg><path d='M0 0'></svg>");
    // The directory is set for the library as a whole, not for one context, so the end of the test
    // puts it back to "assets" for whatever loads files next.
    uidoc::set_assets_directory(assets.path().string());
    struct Case {
        const char* icon;
        // Messages expected for two buttons with the same icon: 1 means that the second use of a
        // bad icon stays silent. Text.svg is well-formed and still draws nothing, as its sole
        // content is a text element; Broken.svg leaves its path element unclosed.
        std::size_t logged;
        bool drawn;
    } cases[] = {
        {"icons/Dot.svg", 0, true},       {"icons/Missing.svg", 1, false}, {"icons/Text.svg", 1, false},
        {"icons/Broken.svg", 1, false},   {"../Outside.svg", 1, false},
    };
    for (const Case& c : cases) {
        library_log.clear();
        int presses = 0;
        std::vector<IconButton*> buttons;
        for (int copy = 0; copy < 2; ++copy) {
            auto* button = context.create_element<IconButton>(root, c.icon, ButtonStyle::Primary, 56);
            button->add_pressed_callback([&] { ++presses; });
            button->get_base()->dispatch_event(uidoc::EventId::Click);
            buttons.push_back(button);
        }
        update();
        uidoc::SoftwareRenderer renderer(400, 300);
        library.render(renderer);
        EXPECT_EQ(library_log.size(), c.logged) << c.icon;
        for (IconButton* button : buttons) {
            // The dot has radius 4 around the centre of a 10 by 10 view box, so the icon's middle
            // pixel is covered when it draws and keeps zero alpha when it does not.
            const uidoc::Box box = button->get_svg()->get_base()->box();
            const std::uint8_t* centre = renderer.image().at(static_cast<int>(box.left + box.width / 2),
                                                             static_cast<int>(box.top + box.height / 2));
            EXPECT_EQ(centre[3] != 0, c.drawn) << c.icon;
        }
        EXPECT_EQ(presses, 2) << c.icon;
        root->clear_children();
    }
    uidoc::set_assets_directory("assets");
}

} // namespace
} // namespace hostui::test
