/*
 * Lets a test stand in for a mod: it puts strings in console memory, calls an export through the
 * registers and follows the returned id to the host object. SetUp prepares memory first, then the
 * library context and the exports, because the fixture's own UI context is already created through
 * an export. TearDown destroys the UI contexts before it takes the library context away. The name
 * list at the end is what the export test checks against the registered functions.
 */
#pragma once
// Console memory with the runtime heap, a UI library context with one open
// UI context, and calls of the mod UI exports by their published names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hostui/context.h"
#include "hostui/document.h"
#include "hostui/mod_ui_api.h"
#include "hostui/program_config.h"
#include "hostui/ui_state.h"
#include "platform/memory.h"
#include "recomp/heap.h"
#include "recomp/overlays.h"
#include "support/console_fixture.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace hostui::test {

// The export, style and texture suites are aliases of this class, so a change to its set-up
// reaches all three.
class ModUiTest : public ::test::ConsoleFixture {
public:  // the rows of the fatal-message table drive the fixture
    // 16 MiB above 0x80000000. The tests keep their own strings and pixels around 0x80100000, well
    // below it, so heap blocks don't overwrite them.
    static constexpr std::uint32_t heap_address = 0x81000000;

    void SetUp() override {
        ConsoleFixture::SetUp();
        // Opens the memory between ram_size and 0x20000000 for reading and writing, so that
        // console addresses up to 0xA0000000 are backed. A failure stops the set-up here, before
        // anything touches those pages.
        ASSERT_TRUE(platform::protect_memory(rdram + ram_size, 0x20000000 - ram_size,
                                             platform::Protection::read_write));
        recomp::init_heap(rdram, heap_address);
        // Selects SDL's dummy video driver, replacing any value already set, so the tests need no
        // display. It has to happen before SDL starts its video part, which is when the variable
        // is read.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        programconfig::set_program_name("Fennik LNO: Encore");
        // The library context is a member of the fixture, so the pointer set here is good only as
        // long as the fixture lives; TearDown clears it.
        set_library_context(&library);
        // Must come before the first ui() call, which looks its function up by name.
        register_ui_exports();
        // Created through the export, as a mod would do it. The signed result is turned back into
        // the unsigned word that ContextId holds.
        context = ContextId{static_cast<std::uint32_t>(ui("hostui_create_context"))};
        // Stays open during the test body, which relies on it: the handle -2 stands for the root
        // of the open context.
        context.open();
        context.get_document()->show(uidoc::FocusFlag::None);
        // A plain pointer into the context; it must not be used after destroy_all_contexts().
        root = context.get_root_element();
    }
    void TearDown() override {
        // The attempt is harmless when nothing is open, as after a test that closed the context
        // itself.
        try_close_current_context();
        // Runs while the library context is still set; the pointer is cleared only once the UI
        // contexts are gone.
        destroy_all_contexts();
        set_library_context(nullptr);
        ConsoleFixture::TearDown();
    }

    // Calls the export published under the name with these argument words;
    // returns v0 as a signed word.
    template <typename... Args>
    std::int32_t ui(const char* name, Args... args) {
        recomp_func_t* function = recomp::overlays::get_base_export(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return one.
        EXPECT_NE(function, nullptr) << name;
        // Each argument is cast to 32 bits, so -2 travels as 0xFFFFFFFE. A float would lose its
        // fraction in this cast and must be passed as its bits. The result is made signed, so that
        // handles such as -2 compare directly.
        return static_cast<std::int32_t>(call(function, static_cast<std::uint32_t>(args)...));
    }
    // A zero-terminated string at the address; answers the address.
    std::uint32_t put_string(std::uint32_t address, const std::string& text) {
        // The loop includes i equal to the size, where it writes the terminator: "No" takes three
        // bytes, and an empty string one.
        for (std::size_t i = 0; i <= text.size(); i++) {
            write_u8(address + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        }
        // Returning the address lets a call write a string and pass it in the same argument list.
        return address;
    }
    std::string string_at(std::uint32_t address) { return read_mod_string(rdram, address); }
    Style* resource(std::int32_t id) { return get_resource(ResourceId{static_cast<std::uint32_t>(id)}); }
    // An unchecked cast: use it only for ids from exports that create elements. A style's id has
    // to go through resource().
    Element* element(std::int32_t id) { return static_cast<Element*>(resource(id)); }

    // Built together with the fixture, so it exists before SetUp hands out its address.
    uidoc::Context library{"main", 400, 300};
    ContextId context;
    Document* root = nullptr;
};

// Every name the interface publishes.
inline constexpr const char* ui_export_names[] = {
    "hostui_context_root",
    "hostui_create_context",
    "hostui_open_context",
    "hostui_close_context",
    "hostui_show_context",
    "hostui_hide_context",
    "hostui_set_context_captures_input",
    "hostui_set_context_captures_mouse",
    "hostui_create_style",
    "hostui_create_element",
    "hostui_create_button",
    "hostui_create_label",
    "hostui_create_textinput",
    "hostui_create_passwordinput",
    "hostui_create_labelradio",
    "hostui_create_slider",
    "hostui_destroy_element",
    "hostui_set_text",
    "hostui_get_input_value_u32",
    "hostui_get_input_value_float",
    "hostui_get_input_text",
    "hostui_set_input_value_u32",
    "hostui_set_input_value_float",
    "hostui_set_input_text",
    "hostui_set_nav_auto",
    "hostui_set_nav_none",
    "hostui_set_nav",
    "hostui_register_callback",
    "hostui_create_texture_rgba32",
    "hostui_create_texture_image_bytes",
    "hostui_destroy_texture",
    "hostui_create_imageview",
    "hostui_set_imageview_texture",
    "hostui_set_visibility",
    "hostui_set_position",
    "hostui_set_left",
    "hostui_set_top",
    "hostui_set_right",
    "hostui_set_bottom",
    "hostui_set_width",
    "hostui_set_width_auto",
    "hostui_set_height",
    "hostui_set_height_auto",
    "hostui_set_min_width",
    "hostui_set_min_height",
    "hostui_set_max_width",
    "hostui_set_max_height",
    "hostui_set_padding",
    "hostui_set_padding_left",
    "hostui_set_padding_top",
    "hostui_set_padding_right",
    "hostui_set_padding_bottom",
    "hostui_set_margin",
    "hostui_set_margin_left",
    "hostui_set_margin_top",
    "hostui_set_margin_right",
    "hostui_set_margin_bottom",
    "hostui_set_margin_auto",
    "hostui_set_margin_left_auto",
    "hostui_set_margin_top_auto",
    "hostui_set_margin_right_auto",
    "hostui_set_margin_bottom_auto",
    "hostui_set_border_width",
    "hostui_set_border_left_width",
    "hostui_set_border_top_width",
    "hostui_set_border_right_width",
    "hostui_set_border_bottom_width",
    "hostui_set_border_radius",
    "hostui_set_border_top_left_radius",
    "hostui_set_border_top_right_radius",
    "hostui_set_border_bottom_left_radius",
    "hostui_set_border_bottom_right_radius",
    "hostui_set_background_color",
    "hostui_set_border_color",
    "hostui_set_border_left_color",
    "hostui_set_border_top_color",
    "hostui_set_border_right_color",
    "hostui_set_border_bottom_color",
    "hostui_set_color",
    "hostui_set_cursor",
    "hostui_set_opacity",
    "hostui_set_display",
    "hostui_set_justify_content",
    "hostui_set_flex_grow",
    "hostui_set_flex_shrink",
    "hostui_set_flex_basis_auto",
    "hostui_set_flex_basis",
    "hostui_set_flex_direction",
    "hostui_set_align_items",
    "hostui_set_overflow",
    "hostui_set_overflow_x",
    "hostui_set_overflow_y",
    "hostui_set_font_size",
    "hostui_set_letter_spacing",
    "hostui_set_line_height",
    "hostui_set_font_style",
    "hostui_set_font_weight",
    "hostui_set_text_align",
    "hostui_set_gap",
    "hostui_set_row_gap",
    "hostui_set_column_gap",
    "hostui_set_drag",
    "hostui_set_tab_index",
};

} // namespace hostui::test
