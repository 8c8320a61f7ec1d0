// The settings-page frame: a page of header, body and footer whose bottom
// corners hand over to the footer while it shows, the bars' borders by form,
// and the bars' two groups laid out by the document layer.
#include "hostui/basic_elements.h"
#include "hostui/config_frame.h"
#include "widget_fixture.h"

namespace hostui::test {
namespace {

using uidoc::PropertyId;

// Adds nothing to WidgetTest; it gives these tests a suite name of their own.
class ConfigPageFrame : public WidgetTest {};

float bottom_left(const Element* element) {
    return dp(element, PropertyId::BorderBottomLeftRadius);
}
float bottom_right(const Element* element) {
    return dp(element, PropertyId::BorderBottomRightRadius);
}

TEST_F(ConfigPageFrame, TheFooterTakesOverThePagesRoundedCornersWhileItShows) {
    ConfigPage* page = context.create_element<ConfigPage>(root, 0u);
    const float radius = theme_border_radius_large;
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* header, *footer;
        float page_corners;
    };
    // The steps act on one page in this order, and each row expects the state left by the rows
    // before it. The show_header row, for example, expects the footer at "flex" because
    // show_footer ran just before. Moving a row means working out its expectations again.
    const Step steps[] = {
        {"a new page shows only its body", [] {}, "none", "none", radius},
        {"show_footer", [&] { EXPECT_EQ(page->show_footer(), page->get_footer()); }, "none", "flex", 0},
        {"show_header", [&] { EXPECT_EQ(page->show_header(), page->get_header()); }, "flex", "flex", 0},
        {"hide_footer", [&] { page->hide_footer(); }, "flex", "none", radius},
        {"hide_header", [&] { page->hide_header(); }, "none", "none", radius},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Runs before the checks; the first step does nothing, so its row describes the page as it
        // was created.
        step.act();
        EXPECT_EQ(local(page->get_header(), PropertyId::Display), step.header);
        EXPECT_EQ(local(page->get_footer(), PropertyId::Display), step.footer);
        EXPECT_EQ(local(page->get_body(), PropertyId::Display), "flex");
        EXPECT_EQ(bottom_left(page), step.page_corners);
        EXPECT_EQ(bottom_right(page), step.page_corners);
    }
    // Hiding a bar changes its display and leaves it in the page: both bars are hidden by now, yet
    // the children are still header, body and footer in that order.
    EXPECT_EQ(page->get_children(), (std::vector<Element*>{page->get_header(), page->get_body(), page->get_footer()}));
}

// The flag picks the form: true makes a header with its border below, false a footer with its
// border above and rounded bottom corners.
TEST_F(ConfigPageFrame, EachBarFormHasItsBorderOnItsOwnSide) {
    auto* header = context.create_element<ConfigHeaderFooter>(root, true);
    auto* footer = context.create_element<ConfigHeaderFooter>(root, false);
    EXPECT_EQ(dp(header, PropertyId::BorderBottomWidth), theme_border_width);
    // "(none)" stands for a property not set on the element itself, which is stricter than finding
    // a width of 0.
    EXPECT_EQ(local(header, PropertyId::BorderTopWidth), "(none)");
    EXPECT_EQ(local(header, PropertyId::BorderBottomLeftRadius), "(none)") << "the header's corners stay square";
    EXPECT_EQ(colour_of(header, PropertyId::BorderBottomColor), get_theme_color(ThemeColor::BorderSoft));

    EXPECT_EQ(dp(footer, PropertyId::BorderTopWidth), theme_border_width);
    EXPECT_EQ(local(footer, PropertyId::BorderBottomWidth), "(none)");
    EXPECT_EQ(bottom_left(footer), theme_border_radius_large);
    EXPECT_EQ(bottom_right(footer), theme_border_radius_large);
    EXPECT_EQ(colour_of(footer, PropertyId::BorderTopColor), get_theme_color(ThemeColor::BorderSoft));
}

// Boxes of 30 x 20 dp in both groups of a full-width bar: each group lays
// them out in a row 8 dp apart, the right group against the bar's right
// padding, and the body's two columns share its width.
TEST_F(ConfigPageFrame, BarGroupsRowTheirChildrenWithTheRightGroupAtTheRightEdge) {
    ConfigPage* page = context.create_element<ConfigPage>(root, 0u);
    page->set_height(300, Unit::Dp);
    ConfigHeaderFooter* header = page->show_header();
    // The fixed size makes the expected positions below plain sums.
    auto add_box = [&](Element* group) {
        Element* box = context.create_element<Element>(group, 0, "div", false);
        box->set_width(30, Unit::Dp);
        box->set_height(20, Unit::Dp);
        return box;
    };
    Element* left_a = add_box(header->get_left());
    Element* left_b = add_box(header->get_left());
    Element* right_a = add_box(header->get_right());
    Element* right_b = add_box(header->get_right());
    // Positions are read only after this update, so the boxes must be added and sized before it.
    update();

    const float bar_left = header->get_absolute_left();
    const float bar_right = bar_left + header->get_client_width();
    // Measured from the bar's left edge, the left boxes start at 20 and at 20 + 30 + 8 = 58.
    // Measured back from its right edge, the right boxes start at 20 + 30 = 50 and at 50 + 8 + 30
    // = 88.
    EXPECT_FLOAT_EQ(left_a->get_absolute_left(), bar_left + 20);
    EXPECT_FLOAT_EQ(left_b->get_absolute_left(), left_a->get_absolute_left() + 30 + 8);
    EXPECT_FLOAT_EQ(right_b->get_absolute_left() + 30, bar_right - 20);
    EXPECT_FLOAT_EQ(right_b->get_absolute_left(), right_a->get_absolute_left() + 30 + 8);
    EXPECT_FLOAT_EQ(left_a->get_absolute_top(), right_a->get_absolute_top()) << "one row";

    ConfigBody* body = page->get_body();
    // Equal widths would also hold for columns stacked above each other; the second check makes
    // sure that the left one starts further left.
    EXPECT_FLOAT_EQ(body->get_left()->get_client_width(), body->get_right()->get_client_width());
    EXPECT_LT(body->get_left()->get_absolute_left(), body->get_right()->get_absolute_left());
}

} // namespace
} // namespace hostui::test
