// The style-setter exports: one per property or property group. Each row of
// the table names the export and the Style setter it calls; the setter's
// parameters decide how the arguments after a0 are read (a length is a1 float
// and a2 unit, a colour the four bytes at a1, a keyword or a weight the word
// in a1, a number the float in a1).
#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "hostui/mod_ui_api.h"
#include "hostui/style.h"
#include "recomp/overlays.h"

namespace hostui {

namespace {

// Used by the one fatal call in style_arg, which serves all the generated exports.
constexpr const char* styles_source = "hostui/api/src/mod_ui_styles.cpp";

// An export name usable as a template argument, so each generated export can
// name itself in its fatal message.
template <std::size_t N>
struct ExportName {
    // N counts the closing zero, so text can be passed on as a C string: "hostui_set_gap" has 14
    // characters and N is 15. The member has to stay public, because a class type can be a
    // template argument only if its members are.
    char text[N];
    // Left implicit on purpose of use: a string literal written as a template argument converts
    // through this constructor, and N is deduced from its length.
    constexpr ExportName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// Accepts bare styles and elements alike, since an Element is a Style too; only a resource that
// was not found is fatal. There is no is_element() test as in the element exports.
Style* style_arg(recomp_context* ctx, const char* export_name) {
    Style* style = mod_arg_resource(ctx);
    if (style == nullptr) {
        mod_fatal("Fatal error in mod - attempted to set style of a null resource",
                  export_name, styles_source, __LINE__);
    }
    return style;
}

// Declared without a definition, so a setter of a form the specialization below does not match,
// such as one that returns a value or is const, stops the build instead of producing a wrong
// export.
template <class Setter>
struct SetterArgs;
// Takes the setter's parameter list out of its pointer type. For a setter declared as void(float,
// Unit), Args is float, Unit.
template <class... Args>
struct SetterArgs<void (Style::*)(Args...)> {
    // The setter is a template argument and not a runtime value, so each export is compiled for
    // exactly one setter and needs no lookup when called.
    template <auto setter>
    static void call(std::uint8_t* rdram, recomp_context* ctx, Style& style) {
        // The branches not taken are discarded at compile time, which is needed because a call
        // with the wrong number of arguments would not compile. The single float case must stay
        // ahead of the last branch, which would also accept it but convert the raw word as an
        // integer: 1.0 arrives as 0x3F800000 and would become 1065353216.0. A setter with several
        // parameters other than a float and a Unit fails the static_assert, so it needs a branch
        // of its own.
        if constexpr (sizeof...(Args) == 0) {
            (style.*setter)();
        } else if constexpr (std::is_same_v<void (Style::*)(Args...), void (Style::*)(float, Unit)>) {
            (style.*setter)(mod_arg_float_1(ctx), static_cast<Unit>(mod_arg_2(ctx)));
        } else if constexpr (std::is_same_v<void (Style::*)(Args...), void (Style::*)(float)>) {
            (style.*setter)(mod_arg_float_1(ctx));
        } else if constexpr (std::is_same_v<void (Style::*)(Args...), void (Style::*)(Color)>) {
            (style.*setter)(mod_arg_color(rdram, ctx));
        } else {
            // A keyword enum or the font weight: the word in a1 as it is.
            static_assert(sizeof...(Args) == 1);
            (style.*setter)(static_cast<Args>(mod_arg_1(ctx))...);
        }
    }
};

// Each pair of name and setter yields a separate function with the plain signature that
// registration expects. Nothing about the property has to be passed at run time.
template <ExportName name, auto setter>
void style_export(std::uint8_t* rdram, recomp_context* ctx) {
    // Has to come first: the setter is called through a reference, so a missing resource must have
    // been dealt with by then.
    Style* style = style_arg(ctx, name.text);
    // The type of the setter picks the specialization, and its value picks the function to call.
    // The word template is required because call is a member of a type that depends on a template
    // parameter.
    SetterArgs<decltype(setter)>::template call<setter>(rdram, ctx, *style);
}

// The colour setters are overloaded with a theme form; this picks the RGBA one.
constexpr auto rgba(void (Style::*setter)(Color)) {
    // The parameter type does the work. The address of an overloaded setter has no single type and
    // cannot be deduced for an auto template parameter; passing it here selects the Color
    // overload. Being constexpr, the result can still be used as a template argument.
    return setter;
}

// What registration needs from a row; the setter itself is already built into the function.
struct StyleExport {
    const char* name;
    recomp_func_t* function;
};

// Builds a table row from the two template arguments, so the name that is registered is also the
// one the export reports in its fatal message.
template <ExportName name, auto setter>
constexpr StyleExport row() {
    // The name pointer stays valid after the return, because a class-type template argument is an
    // object with static storage.
    return {name.text, &style_export<name, setter>};
}

// Adding a property takes one row, as long as the setter's parameters fit one of the forms above.
// For example, the hostui_set_width row reads a float from a1 and a unit from a2, while
// hostui_set_width_auto reads nothing after a0. A setter with a theme overload has to go through
// rgba().
constexpr StyleExport style_exports[] = {
    row<"hostui_set_visibility", &Style::set_visibility>(),
    row<"hostui_set_position", &Style::set_position>(),
    row<"hostui_set_left", &Style::set_left>(),
    row<"hostui_set_top", &Style::set_top>(),
    row<"hostui_set_right", &Style::set_right>(),
    row<"hostui_set_bottom", &Style::set_bottom>(),
    row<"hostui_set_width", &Style::set_width>(),
    row<"hostui_set_width_auto", &Style::set_width_auto>(),
    row<"hostui_set_height", &Style::set_height>(),
    row<"hostui_set_height_auto", &Style::set_height_auto>(),
    row<"hostui_set_min_width", &Style::set_min_width>(),
    row<"hostui_set_min_height", &Style::set_min_height>(),
    row<"hostui_set_max_width", &Style::set_max_width>(),
    row<"hostui_set_max_height", &Style::set_max_height>(),
    row<"hostui_set_padding", &Style::set_padding>(),
    row<"hostui_set_padding_left", &Style::set_padding_left>(),
    row<"hostui_set_padding_top", &Style::set_padding_top>(),
    row<"hostui_set_padding_right", &Style::set_padding_right>(),
    row<"hostui_set_padding_bottom", &Style::set_padding_bottom>(),
    row<"hostui_set_margin", &Style::set_margin>(),
    row<"hostui_set_margin_left", &Style::set_margin_left>(),
    row<"hostui_set_margin_top", &Style::set_margin_top>(),
    row<"hostui_set_margin_right", &Style::set_margin_right>(),
    row<"hostui_set_margin_bottom", &Style::set_margin_bottom>(),
    row<"hostui_set_margin_auto", &Style::set_margin_auto>(),
    row<"hostui_set_margin_left_auto", &Style::set_margin_left_auto>(),
    row<"hostui_set_margin_top_auto", &Style::set_margin_top_auto>(),
    row<"hostui_set_margin_right_auto", &Style::set_margin_right_auto>(),
    row<"hostui_set_margin_bottom_auto", &Style::set_margin_bottom_auto>(),
    row<"hostui_set_border_width", &Style::set_border_width>(),
    row<"hostui_set_border_left_width", &Style::set_border_left_width>(),
    row<"hostui_set_border_top_width", &Style::set_border_top_width>(),
    row<"hostui_set_border_right_width", &Style::set_border_right_width>(),
    row<"hostui_set_border_bottom_width", &Style::set_border_bottom_width>(),
    row<"hostui_set_border_radius", &Style::set_border_radius>(),
    row<"hostui_set_border_top_left_radius", &Style::set_border_top_left_radius>(),
    row<"hostui_set_border_top_right_radius", &Style::set_border_top_right_radius>(),
    row<"hostui_set_border_bottom_left_radius", &Style::set_border_bottom_left_radius>(),
    row<"hostui_set_border_bottom_right_radius", &Style::set_border_bottom_right_radius>(),
    row<"hostui_set_background_color", rgba(&Style::set_background_color)>(),
    row<"hostui_set_border_color", rgba(&Style::set_border_color)>(),
    row<"hostui_set_border_left_color", rgba(&Style::set_border_left_color)>(),
    row<"hostui_set_border_top_color", rgba(&Style::set_border_top_color)>(),
    row<"hostui_set_border_right_color", rgba(&Style::set_border_right_color)>(),
    row<"hostui_set_border_bottom_color", rgba(&Style::set_border_bottom_color)>(),
    row<"hostui_set_color", rgba(&Style::set_color)>(),
    row<"hostui_set_cursor", &Style::set_cursor>(),
    row<"hostui_set_opacity", &Style::set_opacity>(),
    row<"hostui_set_display", &Style::set_display>(),
    row<"hostui_set_justify_content", &Style::set_justify_content>(),
    row<"hostui_set_flex_grow", &Style::set_flex_grow>(),
    row<"hostui_set_flex_shrink", &Style::set_flex_shrink>(),
    row<"hostui_set_flex_basis_auto", &Style::set_flex_basis_auto>(),
    row<"hostui_set_flex_basis", &Style::set_flex_basis>(),
    row<"hostui_set_flex_direction", &Style::set_flex_direction>(),
    row<"hostui_set_align_items", &Style::set_align_items>(),
    row<"hostui_set_overflow", &Style::set_overflow>(),
    row<"hostui_set_overflow_x", &Style::set_overflow_x>(),
    row<"hostui_set_overflow_y", &Style::set_overflow_y>(),
    row<"hostui_set_font_size", &Style::set_font_size>(),
    row<"hostui_set_letter_spacing", &Style::set_letter_spacing>(),
    row<"hostui_set_line_height", &Style::set_line_height>(),
    row<"hostui_set_font_style", &Style::set_font_style>(),
    row<"hostui_set_font_weight", &Style::set_font_weight>(),
    row<"hostui_set_text_align", &Style::set_text_align>(),
    row<"hostui_set_gap", &Style::set_gap>(),
    row<"hostui_set_row_gap", &Style::set_row_gap>(),
    row<"hostui_set_column_gap", &Style::set_column_gap>(),
    row<"hostui_set_drag", &Style::set_drag>(),
    row<"hostui_set_tab_index", &Style::set_tab_index>(),
};
// Keeps the number of exports deliberate: a row lost or added in an edit breaks the build until
// this count is changed with it.
static_assert(std::size(style_exports) == 70);

} // namespace

// Registers the rows under their own names; it is called from register_ui_exports, so it needs no
// caller of its own.
void register_ui_style_exports() {
    for (const StyleExport& entry : style_exports) {
        recomp::overlays::register_base_export(entry.name, entry.function);
    }
}

} // namespace hostui
