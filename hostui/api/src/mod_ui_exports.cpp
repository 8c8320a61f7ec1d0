// The mod UI exports for contexts, elements, values, text and navigation,
// and the registration of the whole interface.
#include <cstring>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/document.h"
#include "hostui/current_context.h"
#include "hostui/mod_ui_api.h"
#include "hostui/radio.h"
#include "hostui/slider.h"
#include "hostui/text_input.h"
#include "hostui/ui_state.h"
#include "recomp/overlays.h"

namespace hostui {

namespace {

// Paired with __LINE__ in the fatal calls below, so a report gives the source position next to the
// export's name.
constexpr const char* exports_source = "hostui/api/src/mod_ui_exports.cpp";

// A macro and not a function, because __func__ and __LINE__ have to expand inside the export that
// fails. The message must be a string literal, since it is joined to the prefix by literal
// concatenation.
#define MOD_FATAL(message) mod_fatal("Fatal error in mod - " message, __func__, exports_source, __LINE__)
// The element named by a0, or the export's fatal message when a0 names none
// or a bare style.
#define MOD_ELEMENT(message) require_element(mod_arg_resource(ctx), "Fatal error in mod - " message, __func__)

// Turns a looked-up resource into an Element. A resource may also be a bare style, and the
// static_cast is valid only once is_element() has said otherwise, so both checks come before it
// and the code relies on mod_fatal not returning. The line reported is the one in here for all
// callers, which leaves export_name as the part that tells them apart.
Element* require_element(Style* resource, const char* message, const char* export_name) {
    if (resource == nullptr || !resource->is_element()) {
        mod_fatal(message, export_name, exports_source, __LINE__);
    }
    return static_cast<Element*>(resource);
}

// --- contexts ---------------------------------------------------------------

void hostui_create_context(uint8_t*, recomp_context* ctx) {
    // The mod holds a context as its bare slot_id; the exports below rebuild a ContextId from that
    // word in a0.
    mod_return_u32(ctx, create_context().slot_id);
}
// Opening a context is what gives the navigation and callback exports below a current context;
// they end in a fatal error when there is none.
void hostui_open_context(uint8_t*, recomp_context* ctx) { ContextId{mod_arg_0(ctx)}.open(); }
void hostui_close_context(uint8_t*, recomp_context* ctx) { ContextId{mod_arg_0(ctx)}.close(); }
// The root has the same id value in each context, so a0 is not read.
void hostui_context_root(uint8_t*, recomp_context* ctx) { mod_return_u32(ctx, ResourceId::root_value); }
void hostui_show_context(uint8_t*, recomp_context* ctx) { show_context(ContextId{mod_arg_0(ctx)}); }
void hostui_hide_context(uint8_t*, recomp_context* ctx) { hide_context(ContextId{mod_arg_0(ctx)}); }
void hostui_set_context_captures_input(uint8_t*, recomp_context* ctx) {
    // Any nonzero word counts as true: 2 switches capturing on just as 1 does.
    ContextId{mod_arg_0(ctx)}.set_captures_input(mod_arg_1(ctx) != 0);
}
void hostui_set_context_captures_mouse(uint8_t*, recomp_context* ctx) {
    ContextId{mod_arg_0(ctx)}.set_captures_mouse(mod_arg_1(ctx) != 0);
}

// --- elements ---------------------------------------------------------------

void hostui_create_style(uint8_t*, recomp_context* ctx) {
    // A style takes its context straight from a0 and has no parent, unlike the element exports,
    // which go through mod_arg_parent.
    mod_return_resource(ctx, ContextId{mod_arg_0(ctx)}.create_style()->get_resource_id());
}

void hostui_create_element(uint8_t*, recomp_context* ctx) {
    // The 0u is the event mask, so a plain element made by a mod starts out listening to no
    // events.
    create_mod_element<Element>(ctx, mod_arg_parent(ctx), 0u, "div", false);
}

void hostui_create_button(uint8_t* rdram, recomp_context* ctx) {
    // The parent and the text are read in statements of their own, which fixes their order; as
    // arguments of one call they could be evaluated in either order.
    Element* parent = mod_arg_parent(ctx);
    const std::string text = mod_arg_string_2(rdram, ctx);
    create_mod_element<Button>(ctx, parent, text, static_cast<ButtonStyle>(mod_arg_3(ctx)), 72);
}

void hostui_create_label(uint8_t* rdram, recomp_context* ctx) {
    Element* parent = mod_arg_parent(ctx);
    const std::string text = mod_arg_string_2(rdram, ctx);
    create_mod_element<Label>(ctx, parent, text, static_cast<LabelStyle>(mod_arg_3(ctx)));
}

void hostui_create_textinput(uint8_t*, recomp_context* ctx) {
    // The flag is all that separates this export from the password one below, which creates the
    // same TextInput with false.
    create_mod_element<TextInput>(ctx, mod_arg_parent(ctx), true);
}

void hostui_create_passwordinput(uint8_t*, recomp_context* ctx) {
    create_mod_element<TextInput>(ctx, mod_arg_parent(ctx), false);
}

void hostui_create_labelradio(uint8_t* rdram, recomp_context* ctx) {
    Element* parent = mod_arg_parent(ctx);
    const std::uint32_t array = mod_arg_2(ctx);
    const std::uint32_t count = mod_arg_3(ctx);
    // The byte count is computed in 64 bits so that it cannot wrap. A count of 0x40000001 would
    // give 4 in 32 bits and pass as a one-word array; here it gives 0x100000004. The check also
    // comes before reserve(), so an absurd count is tested before memory is set aside for it.
    check_mod_range(array, std::uint64_t{count} * 4);
    std::vector<std::string> options;
    options.reserve(count);
    for (std::uint32_t i = 0; i < count; i++) {
        // The array holds one 4-byte string address per option, so option 2 is read at array + 8.
        // The base is sign-extended as console addresses are: 0x80001000 becomes
        // 0xFFFFFFFF80001000.
        const auto word = static_cast<std::uint32_t>(MEM_W(4 * std::int64_t{i}, static_cast<std::int32_t>(array)));
        options.push_back(read_mod_string(rdram, word));
    }
    // The strings have all been read by now, so no console memory is read for options while the
    // radio is half filled. A count of zero gives a radio without options.
    Radio* radio = create_mod_element<Radio>(ctx, parent);
    for (const std::string& option : options) {
        radio->add_option(option);
    }
}

void hostui_create_slider(uint8_t* rdram, recomp_context* ctx) {
    Element* parent = mod_arg_parent(ctx);
    // The first four argument words are the registers a0 to a3, and the minimum takes the last of
    // them. The maximum, step and value follow as words 0, 1 and 2 of the stack arguments.
    const float minimum = mod_arg_float_3(ctx);
    const float maximum = mod_stack_arg_float(rdram, ctx, 0);
    const float step = mod_stack_arg_float(rdram, ctx, 1);
    const float value = mod_stack_arg_float(rdram, ctx, 2);
    Slider* slider = create_mod_element<Slider>(ctx, parent, static_cast<SliderType>(mod_arg_2(ctx)));
    // The limits and the step go in before the value, so the value is handed to a slider that
    // already has its final range.
    slider->set_min_value(minimum);
    slider->set_max_value(maximum);
    slider->set_step_value(step);
    slider->set_value(value);
}

void hostui_destroy_element(uint8_t*, recomp_context* ctx) {
    // Here a0 names the parent and a1 the child to remove, so a mod has to know both.
    Element* parent =
        MOD_ELEMENT("attempted to remove child from non-element or element not found in context");
    // A false result is taken to mean that the child is not under this parent, and it is fatal
    // instead of being ignored.
    if (!parent->remove_child(ResourceId{mod_arg_1(ctx)}, true)) {
        MOD_FATAL("attempted to remove child from wrong parent");
    }
}

// --- values and text --------------------------------------------------------

void hostui_set_text(uint8_t* rdram, recomp_context* ctx) {
    Element* element = MOD_ELEMENT("attempted to set text of non-element or element not found in context");
    element->set_text(mod_arg_string_1(rdram, ctx));
}

void hostui_get_input_value_u32(uint8_t*, recomp_context* ctx) {
    Element* element = MOD_ELEMENT("attempted to get value of non-element or element not found in context");
    mod_return_u32(ctx, element->get_input_value_u32());
}

void hostui_get_input_value_float(uint8_t*, recomp_context* ctx) {
    Element* element = MOD_ELEMENT("attempted to get value of non-element or element not found in context");
    mod_return_float(ctx, element->get_input_value_float());
}

void hostui_get_input_text(uint8_t* rdram, recomp_context* ctx) {
    Element* element =
        MOD_ELEMENT("attempted to get input text of non-element or element not found in context");
    mod_return_string(rdram, ctx, element->get_input_text());
}

void hostui_set_input_value_u32(uint8_t*, recomp_context* ctx) {
    Element* element = MOD_ELEMENT("attempted to set value of non-element or element not found in context");
    // The argument's type decides what kind of value is sent, and nothing is converted. The word
    // 0x3F800000 goes out as the integer 1065353216 here, while the float export sends the same
    // bits as 1.0.
    element->set_input_value(ElementValue{mod_arg_1(ctx)});
}

void hostui_set_input_value_float(uint8_t*, recomp_context* ctx) {
    Element* element = MOD_ELEMENT("attempted to set value of non-element or element not found in context");
    element->set_input_value(ElementValue{mod_arg_float_1(ctx)});
}

void hostui_set_input_text(uint8_t* rdram, recomp_context* ctx) {
    Element* element =
        MOD_ELEMENT("attempted to set input text of non-element or element not found in context");
    element->set_input_text(mod_arg_string_1(rdram, ctx));
}

// --- navigation -------------------------------------------------------------

// The element of a navigation export: a context must be open first.
Element* nav_element(recomp_context* ctx, const char* export_name) {
    // Tested ahead of the resource, so a mod that forgot to open a context is told that, and not
    // that its element was not found. The export's name comes in as a parameter because __func__
    // would give nav_element here.
    if (find_current_context().is_null()) {
        mod_fatal("Fatal error in mod - attempted to set element navigation with no active context", export_name,
                  exports_source, __LINE__);
    }
    return require_element(
        mod_arg_resource(ctx),
        "Fatal error in mod - attempted to set navigation on non-element or element not found in context",
        export_name);
}

void hostui_set_nav_auto(uint8_t*, recomp_context* ctx) {
    nav_element(ctx, __func__)->set_nav_auto(static_cast<NavDirection>(mod_arg_1(ctx)));
}

void hostui_set_nav_none(uint8_t*, recomp_context* ctx) {
    nav_element(ctx, __func__)->set_nav_none(static_cast<NavDirection>(mod_arg_1(ctx)));
}

void hostui_set_nav(uint8_t*, recomp_context* ctx) {
    Element* element = nav_element(ctx, __func__);
    // The target is checked apart from the element in a0, with its own message, so a report shows
    // which of the two was wrong. The check must precede set_nav, which takes the target by
    // reference.
    Style* target = mod_arg_target(ctx);
    if (target == nullptr || !target->is_element()) {
        MOD_FATAL("attempted to set element navigation to non-element or target element not found in context");
    }
    element->set_nav(static_cast<NavDirection>(mod_arg_1(ctx)), *static_cast<Element*>(target));
}

void hostui_register_callback(uint8_t*, recomp_context* ctx) {
    // The context that is current now is registered along with the callback. The runner opens that
    // same context around the later call, so the mod's function finds it current whatever was open
    // when the event was queued.
    const ContextId context = find_current_context();
    if (context.is_null()) {
        MOD_FATAL("attempted to register callback with no active context");
    }
    Element* element =
        MOD_ELEMENT("attempted to register callback on non-element or element not found in context");
    // The function is not looked up at this point; the runner does that with get_function when it
    // delivers an event.
    element->register_callback(context, mod_arg_1(ctx), mod_arg_2(ctx));
}

// One row of the registration table: the name an export is registered under and the function that
// serves it.
struct Export {
    const char* name;
    recomp_func_t* function;
};

// The name is made from the function's own identifier, so the two cannot drift apart; renaming a
// function also renames the export that mods see.
#define EXPORT(name) Export{#name, name}

// A function above becomes an export only through its row here, so a new one needs both the
// definition and a row.
constexpr Export exports[] = {
    EXPORT(hostui_create_context),
    EXPORT(hostui_open_context),
    EXPORT(hostui_close_context),
    EXPORT(hostui_context_root),
    EXPORT(hostui_show_context),
    EXPORT(hostui_hide_context),
    EXPORT(hostui_set_context_captures_input),
    EXPORT(hostui_set_context_captures_mouse),
    EXPORT(hostui_create_style),
    EXPORT(hostui_create_element),
    EXPORT(hostui_create_button),
    EXPORT(hostui_create_label),
    EXPORT(hostui_create_textinput),
    EXPORT(hostui_create_passwordinput),
    EXPORT(hostui_create_labelradio),
    EXPORT(hostui_create_slider),
    EXPORT(hostui_destroy_element),
    EXPORT(hostui_set_text),
    EXPORT(hostui_get_input_value_u32),
    EXPORT(hostui_get_input_value_float),
    EXPORT(hostui_get_input_text),
    EXPORT(hostui_set_input_value_u32),
    EXPORT(hostui_set_input_value_float),
    EXPORT(hostui_set_input_text),
    EXPORT(hostui_set_nav_auto),
    EXPORT(hostui_set_nav_none),
    EXPORT(hostui_set_nav),
    EXPORT(hostui_register_callback),
};

} // namespace

// One call registers the whole interface: the table above, then the style and image exports, which
// keep their own lists in their own sources.
void register_ui_exports() {
    for (const Export& entry : exports) {
        recomp::overlays::register_base_export(entry.name, entry.function);
    }
    register_ui_style_exports();
    register_ui_image_exports();
}

} // namespace hostui
