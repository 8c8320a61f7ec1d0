/*
 * Calls the mod-facing UI exports by their published names, as a mod would, and checks the outcome
 * on the host objects behind the returned ids. Arguments travel as register words; strings,
 * colours and pointer lists are first written to console memory at fixed scratch addresses, which
 * tests fill again for themselves. Widget texts are queued, so a test runs the context's updates
 * before it reads one back. Calls that end the program run in a child process, which leaves the
 * fixture usable for the next case.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>

#include "hostui/basic_elements.h"
#include "hostui/buttons.h"
#include "hostui/radio.h"
#include "hostui/slider.h"
#include "hostui/text_input.h"
#include "mod_ui_fixture.h"
#include "ui_fixture.h"

namespace hostui::test {
namespace mod_ui_exports_test {

// Hands over the float's bits, not its number. The fixture's ui() casts arguments to 32-bit
// integers, so a plain 0.5f would arrive as 0, while its bits arrive as 0x3F000000.
std::uint32_t word_of(float value) { return std::bit_cast<std::uint32_t>(value); }

using ModUiExports = ModUiTest;

TEST_F(ModUiExports, PublishesEveryNameOnce) {
    // The set drops duplicates, so a size of 103 checks the list's length and that no name is
    // repeated. Adding an export to the list means raising this number too.
    std::set<std::string> names(std::begin(ui_export_names), std::end(ui_export_names));
    EXPECT_EQ(names.size(), 103u);
    for (const std::string& name : names) {
        EXPECT_NE(recomp::overlays::get_base_export(name), nullptr) << name;
    }
}

TEST_F(ModUiExports, ReadsArgumentsThroughTheConsoleByteOrder) {
    // A string at an odd address runs across word boundaries.
    EXPECT_EQ(string_at(put_string(0x80100001, "Hello, mods")), "Hello, mods");
    // An empty string writes only its terminator, so the reader has to stop at the first byte.
    EXPECT_EQ(string_at(put_string(0x80100040, "")), "");
    // Only the low 32 bits of a register count; addresses are sign-extended.
    put_string(0x80100080, "low bits");
    // The upper half, 0x12345678, is noise and the lower half, 0x80100080, is the address. The
    // register is set directly because ui() would cut the noise off before the reader saw it.
    ctx.r5 = 0x1234567880100080ULL;
    EXPECT_EQ(mod_arg_string_1(rdram, &ctx), "low bits");
    // Four bytes in the order red, green, blue, alpha. Starting at 0x80100101, three lie in one
    // word and the last, at 0x80100104, in the next, so reading a single word would not do.
    write_bytes(0x80100101, {255, 10, 20, 128});
    ctx.r5 = 0x80100101;
    EXPECT_EQ(mod_arg_color(rdram, &ctx), (Color{255, 10, 20, 128}));

    // Truth is decided on the low 32 bits: 2 and 0xFFFFFFFF count as true, while 0x100000000 has a
    // low word of 0 and counts as false.
    struct Flag { std::uint64_t value; bool expected; };
    for (const Flag& flag : {Flag{2, true}, Flag{0xFFFFFFFF, true}, Flag{0, false}, Flag{0x100000000ULL, false}}) {
        // Clears the flag first, so that a true row cannot pass on what the row before it left
        // behind.
        ui("hostui_set_context_captures_input", context.slot_id, 0);
        // The registers are filled by hand, since ui() would narrow 0x100000000 to 0 and the last
        // row would only repeat the one before it.
        ctx.r4 = context.slot_id;
        ctx.r5 = flag.value;
        recomp::overlays::get_base_export("hostui_set_context_captures_input")(rdram, &ctx);
        EXPECT_EQ(context.captures_input(), flag.expected) << flag.value;
    }
}

// The context exports act on the context their first word names.
TEST_F(ModUiExports, ContextExportsActOnTheContextTheyName) {
    // The fixture leaves its context open. Once the export has closed it, the attempt to close the
    // current context finds none and answers the null id.
    ui("hostui_close_context", context.slot_id);
    EXPECT_TRUE(try_close_current_context().is_null());
    const ContextId other{static_cast<std::uint32_t>(ui("hostui_create_context"))};
    ui("hostui_open_context", other.slot_id);
    EXPECT_EQ(get_current_context(), other);
    ui("hostui_close_context", other.slot_id);
    // Makes the fixture's context current again, so the flag calls below name a context that is
    // not the open one. An export that used the current context instead would change the wrong
    // flags.
    context.open();

    // Both flags start from a known false, so the later checks don't depend on the defaults of a
    // new context.
    ui("hostui_set_context_captures_input", other.slot_id, 0);
    ui("hostui_set_context_captures_mouse", other.slot_id, 0);
    // Remembered instead of assumed: the comparison below shows that switching the other context's
    // flag leaves this one as it was.
    const bool first_captures_mouse = context.captures_mouse();
    ui("hostui_set_context_captures_mouse", other.slot_id, 1);
    EXPECT_TRUE(other.captures_mouse());
    EXPECT_FALSE(other.captures_input()) << "the mouse alone";
    EXPECT_EQ(context.captures_mouse(), first_captures_mouse);
    ui("hostui_set_context_captures_mouse", other.slot_id, 0);
    EXPECT_FALSE(other.captures_mouse());
}

TEST_F(ModUiExports, RootAndNoneInCreatingAndActingExports) {
    // 12345 is not an id handed out here, yet the answer is still -2. The root handle is a fixed
    // number that gets its meaning where it is used.
    EXPECT_EQ(ui("hostui_context_root", 12345), -2);
    // The whole register is compared because ui() returns only its low word: -2 must be
    // sign-extended through all 64 bits.
    EXPECT_EQ(ctx.r2, 0xFFFFFFFFFFFFFFFEULL);
    // As a parent, -2 puts the element under the context's root, and -1 below leaves it without a
    // parent, both in the wrapper and in the underlying document element.
    const std::int32_t child = ui("hostui_create_element", context.slot_id, -2);
    EXPECT_EQ(element(child)->get_parent(), root);
    const std::int32_t loose = ui("hostui_create_element", context.slot_id, -1);
    EXPECT_EQ(element(loose)->get_parent(), nullptr);
    EXPECT_EQ(element(loose)->get_base()->parent(), nullptr);
    ui("hostui_set_width", -2, word_of(40), 0);
    EXPECT_EQ(local(root, uidoc::PropertyId::Width), "40px");
    // The loose element never joined the root, so removing this one child must leave the root's
    // list empty.
    ui("hostui_destroy_element", -2, child);
    EXPECT_TRUE(root->get_children().empty());
}

TEST_F(ModUiExports, CreatesWidgetsWithTheirSettings) {
    put_string(0x80100000, "Yes");
    put_string(0x80100010, "No");
    put_string(0x80100020, "Maybe");
    // The options are an array of three console words, each the address of a string, and the count
    // goes to the export as a separate argument.
    write_u32(0x80100100, 0x80100000);
    write_u32(0x80100104, 0x80100010);
    write_u32(0x80100108, 0x80100020);
    auto* radio = static_cast<Radio*>(element(ui("hostui_create_labelradio", context.slot_id, -2, 0x80100100, 3)));
    // The option texts are applied by the queued updates; without this call they might not be
    // there yet.
    context.process_updates();
    // An ASSERT, since the lines below index entries 0 and 2.
    ASSERT_EQ(radio->get_children().size(), 3u);
    EXPECT_EQ(content_of(*radio->get_children()[0]->get_base()), "Yes");
    EXPECT_EQ(content_of(*radio->get_children()[2]->get_base()), "Maybe");
    // The same filled list with a count of 0: the count alone decides how many options are made.
    auto* empty = element(ui("hostui_create_labelradio", context.slot_id, -2, 0x80100100, 0));
    EXPECT_TRUE(empty->get_children().empty());

    // Range and step first, the value last: 7.3 snaps to the step 0.5.
    const std::int32_t slider = ui("hostui_create_slider", context.slot_id, -2, 0, word_of(5.0f), word_of(10.0f),
                                   word_of(0.5f), word_of(7.3f));
    // From the minimum 5.0 in steps of 0.5, 7.3 is 4.6 steps away. That rounds to 5 steps, giving
    // 7.5.
    EXPECT_NEAR(element(slider)->get_input_value_double(), 7.5, 1e-6);
    // The float result comes back in f0, but ui() answers only v0, so the export is called
    // directly and the register read afterwards.
    ctx.r4 = static_cast<std::uint32_t>(slider);
    recomp::overlays::get_base_export("hostui_get_input_value_float")(rdram, &ctx);
    EXPECT_FLOAT_EQ(ctx.f0.fl, 7.5f);

    // A plain element takes no text and has no value; its input text is a
    // one-byte block from the runtime heap.
    const std::int32_t plain = ui("hostui_create_element", context.slot_id, -2);
    ui("hostui_set_text", plain, put_string(0x80100200, "ignored"));
    // Runs the updates, so that an empty content means the text was refused and not merely still
    // waiting.
    context.process_updates();
    EXPECT_EQ(content_of(*element(plain)->get_base()), "");
    EXPECT_EQ(ui("hostui_get_input_value_u32", plain), 0);
    const auto text = static_cast<std::uint32_t>(ui("hostui_get_input_text", plain));
    // An address at or above the heap's start shows that the answer lies in the runtime heap,
    // where the mod can read it, even when the text is empty.
    EXPECT_GE(text, heap_address);
    EXPECT_EQ(read_u8(text), 0);

    const std::int32_t input = ui("hostui_create_textinput", context.slot_id, -2);
    ui("hostui_set_input_text", input, put_string(0x80100300, "typed"));
    // The getter answers a console address, not a host string, so the text is read back from
    // console memory.
    EXPECT_EQ(string_at(static_cast<std::uint32_t>(ui("hostui_get_input_text", input))), "typed");
    // The missing attribute is what tells a plain text field from a password field, which carries
    // type="password".
    EXPECT_FALSE(element(input)->get_base()->has_attribute("type"));
    const std::int32_t password = ui("hostui_create_passwordinput", context.slot_id, -2);
    const std::string* type = element(password)->get_base()->attribute("type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(*type, "password");

    // A whole-number value reaches the widget as it stands.
    ui("hostui_set_input_value_u32", slider, 9);
    // 9 lies within the slider's range of 5 to 10 and on a step of 0.5, so neither limits nor
    // snapping change it.
    EXPECT_EQ(ui("hostui_get_input_value_u32", slider), 9);
}

// What a creating export hands its widget, and the text and value exports on
// widgets that take them: the words differ from every other word of the
// call (a style other than 0, a float whose bits are no whole number the
// slider's range holds).
TEST_F(ModUiExports, WidgetsTakeTheWordsTheirExportsHand) {
    // The style goes last, after context, parent and text address. Danger is checked on the
    // widget, so a mix-up with another word of the call would show.
    const std::int32_t button_id =
        ui("hostui_create_button", context.slot_id, -2, put_string(0x80100000, "Go"), ButtonStyle::Danger);
    const std::int32_t label_id =
        ui("hostui_create_label", context.slot_id, -2, put_string(0x80100010, "Title"), LabelStyle::Header);
    const std::int32_t input_id = ui("hostui_create_textinput", context.slot_id, -2);
    // One run applies the texts of all three widgets before they are read.
    context.process_updates();
    // The cast is valid because this id came from the button export; element() itself doesn't
    // check the widget's type.
    auto* button = static_cast<Button*>(element(button_id));
    EXPECT_EQ(button->get_style(), ButtonStyle::Danger);
    // The call passes no size, so 72 is what the export or the button chooses by itself.
    EXPECT_EQ(button->get_size(), 72);
    EXPECT_EQ(content_of(*button->get_label()->get_base()), "Go");
    EXPECT_EQ(content_of(*element(label_id)->get_base()), "Title");
    EXPECT_EQ(local(element(label_id), uidoc::PropertyId::FontSize), "36dp") << "the header's type";

    // A button gives the text to its label; a text field makes it its value.
    ui("hostui_set_text", button_id, put_string(0x80100020, "Stop"));
    ui("hostui_set_text", input_id, put_string(0x80100030, "typed"));
    context.process_updates();
    EXPECT_EQ(content_of(*button->get_label()->get_base()), "Stop");
    EXPECT_EQ(static_cast<TextInput*>(element(input_id))->get_text(), "typed");
    EXPECT_EQ(string_at(static_cast<std::uint32_t>(ui("hostui_get_input_text", input_id))), "typed");

    // A float value reaches the slider as the float, not as its bits.
    const std::int32_t slider = ui("hostui_create_slider", context.slot_id, -2, 0, word_of(5.0f), word_of(10.0f),
                                   word_of(0.5f), word_of(6.0f));
    // The slider starts at 6.0, so a call without effect would fail here. The bits of 7.5f are
    // 0x40F00000, over a billion as a whole number and far outside 5 to 10.
    ui("hostui_set_input_value_float", slider, word_of(7.5f));
    EXPECT_NEAR(element(slider)->get_input_value_double(), 7.5, 1e-6);
}

// An empty list or picture reads no byte, so any address goes with it (a
// mod's null pointer): the radio has no options, each texture a new id.
TEST_F(ModUiExports, EmptyListsAndPicturesReadNoAddress) {
    auto* radio = element(ui("hostui_create_labelradio", context.slot_id, -2, 0, 0));
    EXPECT_TRUE(radio->get_children().empty());
    // A size of 0 by 7 is empty, and so is 5 by 0 below: one zero side is enough. The first id is
    // kept as the base because earlier tests in the same process may already have used some.
    const std::int32_t first = ui("hostui_create_texture_rgba32", 0, 0, 7);
    EXPECT_EQ(ui("hostui_create_texture_rgba32", 0, 5, 0), first + 1);
    EXPECT_EQ(ui("hostui_create_texture_image_bytes", 0, 0), first + 2);
}

TEST_F(ModUiExports, NavigationNamesTheTarget) {
    const std::int32_t a = ui("hostui_create_button", context.slot_id, -2, put_string(0x80100000, "A"), 0);
    const std::int32_t b = ui("hostui_create_button", context.slot_id, -2, put_string(0x80100010, "B"), 0);
    // Direction 2 ends up in the NavDown property. The target is stored as a selector made from
    // its element id, "#" followed by the id, not as the resource number.
    ui("hostui_set_nav", a, 2, b);
    EXPECT_EQ(local(element(a), uidoc::PropertyId::NavDown), "#" + element(b)->get_id());
    // Clearing stores the keyword "none" in the same property; the entry is overwritten and not
    // removed.
    ui("hostui_set_nav_none", a, 2);
    EXPECT_EQ(local(element(a), uidoc::PropertyId::NavDown), "none");
}

// Every fatal message of the interface, with the call that provokes it.
TEST_F(ModUiExports, MisuseEndsTheProgramWithItsMessage) {
    // A row pairs the expected message with the call that must cause it. The lambdas capture
    // nothing and get the fixture as an argument, so the table needs no access to the running
    // test.
    struct Row {
        const char* message;
        // The style id is a live resource of the wrong kind, so it reaches the "non-element"
        // checks, whereas -1 names no resource at all.
        std::function<void(ModUiTest&, std::int32_t element, std::int32_t style)> provoke;
    };
    // Several address rows sit at the end of memory, 0xA0000000. A list of 3 words at 0x9FFFFFF8
    // needs 12 bytes where 8 remain, and 2 bytes at 0x9FFFFFFF run over by one. The texture of
    // 0x10000 by 0x10001 pixels takes 0x400040000 bytes at 4 each; in 32-bit arithmetic that would
    // shrink to 0x40000 and seem to fit, so the size must be computed wider.
    const Row rows[] = {
        {"attempted to remove child from non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_destroy_element", s, 0); }},
        {"attempted to remove child from wrong parent",
         [](ModUiTest& t, std::int32_t e, std::int32_t) { t.ui("hostui_destroy_element", e, e); }},
        {"attempted to set text of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_set_text", -1, 0x80100000); }},
        {"attempted to get value of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_get_input_value_u32", s); }},
        {"attempted to get value of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_get_input_value_float", s); }},
        {"attempted to set value of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_set_input_value_u32", s, 1); }},
        {"attempted to set value of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_set_input_value_float", -1, 1); }},
        {"attempted to get input text of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_get_input_text", s); }},
        {"attempted to set input text of non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_set_input_text", s, 0x80100000); }},
        {"attempted to set element navigation with no active context",
         [](ModUiTest& t, std::int32_t e, std::int32_t) { t.context.close(); t.ui("hostui_set_nav_auto", e, 0); }},
        {"attempted to set navigation on non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_set_nav_none", s, 0); }},
        {"attempted to set element navigation to non-element or target element not found in context",
         [](ModUiTest& t, std::int32_t e, std::int32_t s) { t.ui("hostui_set_nav", e, 0, s); }},
        {"attempted to register callback with no active context",
         [](ModUiTest& t, std::int32_t e, std::int32_t) { t.context.close(); t.ui("hostui_register_callback", e, 0, 0); }},
        {"attempted to register callback on non-element or element not found in context",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_register_callback", s, 0, 0); }},
        {"attempted to destroy texture that doesn't exist!",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_destroy_texture", 0x7FFFFFF0); }},
        {"attempted to set texture of non-element",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_set_imageview_texture", s, 0); }},
        // Hardened: addresses outside console memory, a style export given no
        // resource, a texture larger than memory.
        {"attempted to pass an invalid address",
         [](ModUiTest& t, std::int32_t e, std::int32_t) { t.ui("hostui_set_text", e, 0x7FFFFFF0); }},
        {"attempted to pass an invalid address",
         [](ModUiTest& t, std::int32_t e, std::int32_t) { t.ui("hostui_set_text", e, 0xA0000000); }},
        {"attempted to pass an invalid address",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_create_labelradio", t.context.slot_id, -2, 0x9FFFFFF8, 3); }},
        {"attempted to pass an invalid address",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_create_texture_rgba32", 0x80000000, 0x10000, 0x10001); }},
        {"attempted to pass an invalid address",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_create_texture_image_bytes", 0x9FFFFFFF, 2); }},
        {"attempted to set style of a null resource",
         [](ModUiTest& t, std::int32_t, std::int32_t) { t.ui("hostui_set_width", -1, 0, 0); }},
        {"attempted to create an element under a non-element",
         [](ModUiTest& t, std::int32_t, std::int32_t s) { t.ui("hostui_create_element", t.context.slot_id, s); }},
    };
    // Made once for all rows. A row that closes the context does so in its child process, so the
    // next row starts from the same state.
    const std::int32_t plain = ui("hostui_create_element", context.slot_id, -2);
    const std::int32_t style = ui("hostui_create_style", context.slot_id);
    for (const Row& row : rows) {
        // EXPECT_EXIT matches only what the child writes to stderr, so stdout is pointed there
        // first and a message on either stream is seen. The text is a regular expression, hence
        // the escaped brackets around ERROR.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                row.provoke(*this, plain, style);
            },
            ::testing::ExitedWithCode(1), std::string("\\[ERROR\\] Fatal error in mod - ") + row.message)
            << row.message;
    }
}

TEST_F(ModUiExports, AFullHeapEndsTheProgramInsteadOfWritingThroughNull) {
    const std::int32_t input = ui("hostui_create_textinput", context.slot_id, -2);
    // Starts the heap again with only 64 bytes left below the end of memory, too few for the 200
    // characters and their terminator.
    recomp::init_heap(rdram, 0xA0000000 - 64);
    // This runs outside the exit check and must succeed: storing the text in the widget works with
    // the small heap, and only reading it back needs a console block.
    ui("hostui_set_input_text", input, put_string(0x80100000, std::string(200, 'x')));
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            ui("hostui_get_input_text", input);
        },
        ::testing::ExitedWithCode(1), "Fatal error in mod - attempted to get a text with the runtime heap full");
}

} // namespace mod_ui_exports_test
} // namespace hostui::test
