/*
 * Takes UI contexts through their life: creating, opening, filling with elements and styles,
 * running update passes and destroying. One context can be open at a time, and work on resources
 * needs its own context open; a table of misuses checks that breaking such rules ends the program
 * with the right message. The other tests follow handles, focus, ownership and the queues of
 * update marks and texts, which are filled by calls on elements and emptied by process_updates.
 * Destroying an element must also remove what the queues and the context still hold about it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "hostui/paths.h"
#include "support/temp_folder.h"
#include "ui_fixture.h"

namespace hostui::test {
namespace {

using E = ContextError;

// Handle of the slot with index 0, version 1 and tag 0. The index sits in the low bits, the
// version counts from bit 20 and the tag from bit 30.
constexpr std::uint32_t root_slot = 0x00100000;

// The element asks for no events. The context must be open, since taking a resource id with none
// open ends the program.
Element* plain(ContextId context, Element* parent, const char* tag = "div", bool can_set_text = false) {
    return context.create_element<Element>(parent, 0u, tag, can_set_text);
}

// Counts its destructions.
class Counted : public Element {
public:
    // The counter is borrowed and is written in the destructor, so it must outlive the element.
    Counted(ResourceId id, Element* parent, int* destroyed) : Element(id, parent), destroyed(destroyed) {}
    ~Counted() override { ++*destroyed; }

private:
    int* destroyed;
};

// --- the fatal table ---------------------------------------------------------

std::string exactly(const std::string& text) {
    std::string pattern = "^";
    for (char c : text) {
        // Escapes what a regular expression would treat as an operator: "context.cpp" becomes
        // "context\.cpp". Together with the two anchors this makes the match exact, so extra
        // output before or after the message fails it.
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// The "[ERROR]" line (no display: no box), then the exit line naming the
// source unit.
std::string fatal_output(const std::string& message) {
    // The full stop is added here, so the messages in the table go without one.
    const std::string line = "Fatal error in mod - " + message + ".";
    // The exit line names a place inside context.cpp, so an edit that moves that place changes the
    // text expected for every row.
    return exactly("[ERROR] " + line +
                   "\nExiting with exit status '1'. Function context_error, at file hostui/core/src/context.cpp:171\n");
}

using UiContextsDeathTest = UiTest;
using UiContexts = UiTest;

// GoogleTest runs suites with names ending in DeathTest ahead of the others; the second alias
// keeps the ordinary tests on the same fixture out of that group.
TEST_F(UiContextsDeathTest, EveryMisuseEndsTheProgramWithItsMessage) {
    struct Row {
        const char* how;
        std::function<void()> provoke;
        const char* message;
    };
    const auto fresh = [] { return create_context(); };
    // Leaves the context closed again, so a row can go on with none open or with another one. It
    // opens the context itself and therefore has to be called before the row opens any.
    const auto element_in = [](ContextId context) {
        context.open();
        Element* element = plain(context, context.get_root_element());
        context.close();
        return element;
    };
    // A row prepares with valid calls and then makes the one that should end the program. Creating
    // a context counts as opening one, as the second row shows, so rows that need two contexts
    // create both before they open either.
    const Row rows[] = {
        {"second open", [&] { ContextId a = fresh(); a.open(); a.open(); },
         "Attempted to open a UI context without closing another UI context"},
        {"create_context with a context open", [&] { fresh().open(); create_context(); },
         "Attempted to open a UI context without closing another UI context"},
        {"open of a destroyed context", [&] { ContextId a = fresh(); destroy_context(a); a.open(); },
         "Attempted to open an invalid UI context"},
        {"open of an id never issued", [] { ContextId{0x00100123}.open(); }, "Attempted to open an invalid UI context"},
        {"close with none open", [&] { fresh().close(); }, "Attempted to close a UI context without one being open"},
        {"close of another", [&] { ContextId a = fresh(), b = fresh(); a.open(); b.close(); },
         "Attempted to close a different UI context than the one that's open"},
        {"destroy of a destroyed context", [&] { ContextId a = fresh(); destroy_context(a); destroy_context(a); },
         "Attempted to destroy an invalid UI element"},
        {"current with none open", [] { get_current_context(); },
         "Attempted to get the current UI context with no UI context open"},
        {"element update with none open", [&] { element_in(fresh())->queue_update(); },
         "Attempted to get the current UI context with no UI context open"},
        {"resource id with none open", [&] { fresh().create_resource_id(true); },
         "Attempted to create a UI resource with no open UI context"},
        {"style in another context", [&] { ContextId a = fresh(), b = fresh(); b.open(); a.create_style(); },
         "Attempted to create a UI resource in a different UI context than the one that's open"},
        {"mark with none open", [&] { fresh().mark_element_dirty(ResourceId{root_slot}); },
         "Attempted to update a UI element with no open UI context"},
        {"mark in another context",
         [&] { ContextId a = fresh(), b = fresh(); b.open(); a.mark_element_dirty(ResourceId{root_slot}); },
         "Attempted to update a UI element in a different UI context than the one that's open"},
        {"mark of a destroyed element",
         [&] {
             // The right context is open here, yet the message is the one for a different context:
             // a mark is refused in the same way whether the element is gone or belongs elsewhere.
             ContextId a = fresh();
             Element* element = element_in(a);
             const ResourceId id = element->get_resource_id();
             a.open();
             a.get_root_element()->remove_child(id, true);
             a.mark_element_dirty(id);
         },
         "Attempted to update a UI element in a different UI context than the one that's open"},
        {"text with none open", [&] { ContextId a = fresh(); a.queue_set_text(element_in(a), "x"); },
         "Attempted to set the text of a UI element with no open UI context"},
        {"text in another context",
         [&] { ContextId a = fresh(), b = fresh(); Element* e = element_in(a); b.open(); a.queue_set_text(e, "x"); },
         "Attempted to set the text of a UI element in a different UI context than the one that's open"},
        {"get with none open", [] { get_resource(ResourceId{root_slot}); },
         "Attempted to get a UI resource with no open UI context"},
        {"get of a destroyed element",
         [&] {
             // The id is taken while the element lives, because the pointer is no longer usable
             // once it is destroyed, whereas the id can still be looked up and refused.
             ContextId a = fresh();
             const ResourceId id = element_in(a)->get_resource_id();
             a.open();
             a.destroy_resource(id);
             get_resource(id);
         },
         "Failed to get a UI resource from the current open UI context"},
        {"get through a handle", [&] { fresh().open(); ResourceId{0x40100007}->get_display(); },
         "Failed to get a UI resource from the current open UI context"},
        {"destroy with none open", [&] { ContextId a = fresh(); a.destroy_resource(element_in(a)); },
         "Attempted to destroy a UI resource with no open UI context"},
        {"clear with none open", [&] { fresh().clear_resources(); },
         "Attempted to destroy a UI resource with no open UI context"},
        {"destroy in another context",
         [&] { ContextId a = fresh(), b = fresh(); Element* e = element_in(a); b.open(); a.destroy_resource(e); },
         "Attempted to destroy a UI resource in a different UI context than the one that's open"},
        {"destroy of a destroyed element",
         [&] {
             // The first destroy is valid and empties the slot; the second one finds nothing under
             // the same id.
             ContextId a = fresh();
             const ResourceId id = element_in(a)->get_resource_id();
             a.open();
             a.destroy_resource(id);
             a.destroy_resource(id);
         },
         "Attempted to destroy a UI resource that doesn't exist in the current context"},
        {"document of a destroyed context", [&] { ContextId a = fresh(); destroy_context(a); a.get_document(); },
         "Attempted to get the document of an invalid UI context"},
        {"root of an id never issued", [] { ContextId{0x00100123}.get_root_element(); },
         "Attempted to get the document of an invalid UI context"},
        {"last focused of an id never issued", [] { ContextId{0x00100123}.get_last_focused_element(); },
         "Attempted to get the document of an invalid UI context"},
        {"autofocus of an id never issued", [] { ContextId{0x00100123}.get_autofocus_element(); },
         "Attempted to get the autofocus element of an invalid UI context"},
        {"autofocus set on an id never issued", [] { ContextId{0x00100123}.set_autofocus_element(nullptr); },
         "Attempted to set the autofocus element of an invalid UI context"},
        {"update pass of a context not open", [&] { fresh().process_updates(); }, "Internal error in UI context"},
        {"every resource handle taken",
         [&] {
             // Takes ids without making resources for them. The loop has no exit of its own and
             // ends when the context runs out of handles and stops the program.
             ContextId a = fresh();
             a.open();
             for (;;) {
                 a.create_resource_id(false);
             }
         },
         "Attempted to create more UI resources than a UI context can hold"},
        {"no context handle left", [] { context_error(null_context, E::ContextLimit); },
         "Attempted to create more UI contexts than the program can hold"},
        {"a code without a message", [] { context_error(null_context, static_cast<E>(99)); },
         "Unknown UI context error"},
    };
    for (const Row& row : rows) {
        // The statement runs in a child process, so the contexts a row leaves open do not reach
        // the next row. EXPECT_EXIT matches standard error alone; the dup2 call sends standard
        // output there too, so that the "[ERROR]" line and the exit line are compared as one text.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                row.provoke();
            },
            ::testing::ExitedWithCode(1), fatal_output(row.message))
            << row.how;
    }
}

// --- handles and the record -----------------------------------------------------

TEST_F(UiContexts, HandlesOfAFreshContext) {
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    EXPECT_EQ(root->get_resource_id().slot_id, root_slot);
    EXPECT_EQ(root->get_type_name(), "Document");
    EXPECT_EQ(root->get_base(), context.get_document());
    EXPECT_TRUE(root->get_id().starts_with("Document #"));
    // The root slot holds a plain wrapper of the same document, with no id.
    Style* slot = get_resource(ResourceId{root_slot});
    ASSERT_TRUE(slot->is_element());
    EXPECT_NE(slot, root);
    EXPECT_EQ(static_cast<Element*>(slot)->get_base(), context.get_document());
    EXPECT_EQ(static_cast<Element*>(slot)->get_id(), "");

    Element* first = plain(context, root);
    // The sum is 1073741824 for the tag, 1048576 for the version and 1 for the index. The
    // element's text id carries the same decimal number, so a change to the handle layout also
    // changes the ids in the document.
    EXPECT_EQ(first->get_resource_id().slot_id, 1074790401u);  // index 1, version 1, tag 1
    EXPECT_EQ(first->get_id(), "Element-1074790401");
    EXPECT_EQ(first->get_base()->id(), "Element-1074790401");
    EXPECT_EQ(&*first->get_resource_id(), first);
    Style* style = context.create_style();
    // Elements and styles share one row of slots: the element took index 1, so the style gets 2.
    EXPECT_EQ(style->get_resource_id().slot_id, 0x00100002u);  // tag 0: a bare Style
    EXPECT_FALSE(style->is_element());
    EXPECT_EQ(get_resource(style->get_resource_id()), style);

    // A handle names whatever the open context holds in that slot.
    context.close();
    // Slots are numbered from the same start in each of the two contexts, so the first elements of
    // both have equal ids. The old id now leads to the new element, which is why an id means
    // something only together with the context it came from.
    const ContextId other = open_new_context();
    EXPECT_EQ(plain(other, other.get_root_element())->get_resource_id(), first->get_resource_id());
    EXPECT_NE(&*first->get_resource_id(), first);
    other.close();
}

TEST_F(UiContexts, ContextsMadeForMenusAndFromFiles) {
    const ContextId context = create_context();
    uidoc::Document* document = context.get_document();
    EXPECT_EQ(document->document_context(), &library);
    EXPECT_FALSE(document->is_shown());
    EXPECT_EQ(document->source_url(), get_asset_path("").string());
    EXPECT_EQ(get_context_from_document(document), context);

    ::test::TempFolder folder;
    const std::filesystem::path page = folder / "page.doc";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before create_context reads it.
    std::ofstream(page) << "<body><p id='greeting'>hi</p></body>";
    const ContextId loaded = create_context(page);
    ASSERT_NE(loaded.get_document()->element_by_id("greeting"), nullptr);
    EXPECT_EQ(get_context_from_document(loaded.get_document()), loaded);
    EXPECT_EQ(loaded.get_root_element()->get_base(), loaded.get_document());

    // A file that cannot be read gives a context on the placeholder document,
    // which no lookup by document finds.
    const ContextId missing = create_context(folder / "absent.doc");
    EXPECT_EQ(missing.get_document()->document_context(), nullptr);
    EXPECT_TRUE(get_context_from_document(missing.get_document()).is_null());
    // The placeholder is still usable: the context opens and takes elements like any other.
    missing.open();
    plain(missing, missing.get_root_element());
    missing.close();
}

TEST_F(UiContexts, CapturesFlagsAndAutofocus) {
    const ContextId context = open_new_context();
    EXPECT_TRUE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());
    // The two flags are independent, so clearing input capture must leave mouse capture on.
    context.set_captures_input(false);
    EXPECT_FALSE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());

    Element* button = plain(context, context.get_root_element());
    context.set_autofocus_element(button);
    EXPECT_EQ(context.get_autofocus_element(), button);
    // Nothing keeps pointing at a destroyed element.
    context.get_root_element()->remove_child(button, true);
    EXPECT_EQ(context.get_autofocus_element(), nullptr);
    context.close();

    destroy_context(context);
    // On a destroyed context the capture setters do nothing and the getters answer false, unlike
    // the autofocus calls, which end the program for an invalid context.
    context.set_captures_input(true);
    context.set_captures_mouse(true);
    EXPECT_FALSE(context.captures_input());
    EXPECT_FALSE(context.captures_mouse());
}

TEST_F(UiContexts, OpeningTwiceAndClosingAroundAnotherContext) {
    const ContextId first = create_context();
    // The result tells whether this call did the opening, so a caller can know if closing is its
    // job.
    EXPECT_TRUE(first.open_if_not_open());
    EXPECT_FALSE(first.open_if_not_open());
    EXPECT_EQ(get_current_context(), first);
    // Gives back the context it closed, or a null one when none was open, where a plain close
    // would end the program.
    EXPECT_EQ(try_close_current_context(), first);
    EXPECT_TRUE(try_close_current_context().is_null());
    // Passes only if the calls above really left the context closed, since a second open is fatal.
    first.open();
    first.close();
}

TEST_F(UiContexts, FocusedElementIsTheOneOfThisContextOnly) {
    const ContextId first = open_new_context();
    Element* button = plain(first, first.get_root_element());
    button->enable_focus();
    EXPECT_EQ(first.get_focused_element(), nullptr);  // the library's root holds the focus
    button->focus();
    EXPECT_EQ(first.get_focused_element(), button);
    first.close();

    // The second context's first element has the same id, but the focus lies
    // in the first context's document.
    const ContextId second = open_new_context();
    Element* twin = plain(second, second.get_root_element());
    // The equal ids are the point of the case: a lookup that went by the id of the focused element
    // alone would wrongly find the twin.
    ASSERT_EQ(twin->get_id(), button->get_id());
    EXPECT_EQ(second.get_focused_element(), nullptr);
    // Its document itself focused: the root slot's wrapper, which has no id.
    second.get_document()->focus();
    EXPECT_EQ(second.get_focused_element(), get_resource(ResourceId{root_slot}));
    second.close();
}

// --- resources and their lifetime -----------------------------------------------------

TEST_F(UiContexts, DestroyedElementDropsItsMarksAndTexts) {
    const ContextId context = open_new_context();
    Recorder* gone = recorder(context, context.get_root_element(), "gone", 0, true);
    Recorder* kept = recorder(context, context.get_root_element(), "kept", 0, true);
    gone->set_text("never");
    kept->set_text("shown");
    const ResourceId id = gone->get_resource_id();
    // False only detaches the element, so it still has to be destroyed by the next call; true, as
    // used elsewhere, does both.
    context.get_root_element()->remove_child(id, false);
    context.destroy_resource(gone);
    // Both elements went in with a mark and a text waiting. Those of the destroyed one must be
    // gone by now, or the pass would deliver to an element that no longer exists.
    context.process_updates();
    EXPECT_EQ(log, (std::vector<std::string>{"kept: Update"}));
    EXPECT_EQ(content_of(*kept->get_base()), "shown");

    // The slot comes back only much later, with a new version.
    Element* next = plain(context, context.get_root_element());
    EXPECT_NE(next->get_resource_id(), id);
    context.close();
}

TEST_F(UiContexts, LooseChildrenOfWrappersGoWithTheContextsResources) {
    const ContextId context = open_new_context();
    auto* wrapper = static_cast<Element*>(get_resource(ResourceId{root_slot}));
    int destroyed = 0;
    Element* loose = context.create_element<Counted>(wrapper, &destroyed);
    context.create_element<Counted>(loose, &destroyed);
    Element* early = context.create_element<Counted>(wrapper, &destroyed);
    // The wrapper counts the two elements made directly under it; the third belongs to the first
    // one.
    EXPECT_EQ(wrapper->get_children().size(), 2u);
    EXPECT_EQ(loose->get_base()->parent(), context.get_document());

    // Destroyed before the clear: it leaves the loose list, so the clear does
    // not destroy it again.
    context.destroy_resource(early);
    EXPECT_EQ(destroyed, 1);
    context.clear_resources();
    // One from before plus the loose element and its child makes 3. A count of 4 would mean that
    // the early one was destroyed twice.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(context.get_document()->child_count(), 0u);
    context.close();
}

TEST_F(UiContexts, DestroyingAContextDestroysWhatIsLeftOfIt) {
    const ContextId context = open_new_context();
    int destroyed = 0;
    // Covers three ways of being owned: no parent at all, a child of such an element, and a child
    // of the root. All three must go with the context.
    Element* parentless = context.create_element<Counted>(nullptr, &destroyed);
    context.create_element<Counted>(parentless, &destroyed);
    context.create_element<Counted>(context.get_root_element(), &destroyed);
    context.create_style();
    // Fetched now, because asking a destroyed context for its document ends the program.
    uidoc::Document* document = context.get_document();
    context.close();
    destroy_context(context);
    EXPECT_EQ(destroyed, 3);
    // The document stays with the UI library, empty and no longer a context's.
    EXPECT_EQ(library.document(library.document_count() - 1), document);
    EXPECT_EQ(document->child_count(), 0u);
    EXPECT_TRUE(get_context_from_document(document).is_null());
}

// --- the update pass ------------------------------------------------------------------

TEST_F(UiContexts, UpdatePassDeliversMarksOnceAndTextsInOrder) {
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Recorder* label = recorder(context, root, "label", 0, true);
    Recorder* other = recorder(context, root, "other");
    context.process_updates();  // one Update for each new element
    EXPECT_EQ(log.size(), 2u);
    log.clear();

    // Marks on one element merge into a single Update, while texts are applied in the order they
    // were queued, so the last one stays.
    label->queue_update();
    label->queue_update();
    label->set_text("first");
    label->set_text("second");
    context.process_updates();
    EXPECT_EQ(log, (std::vector<std::string>{"label: Update"}));
    EXPECT_EQ(content_of(*label->get_base()), "second");

    // Marks made by handlers wait for the next pass; their texts do not.
    log.clear();
    bool first_time = true;
    other->on_event = [&](const Event&) {
        // Acts on the first call only, so later Updates of this element queue nothing more and the
        // last pass below has nothing to deliver.
        if (std::exchange(first_time, false)) {
            label->queue_update();
            label->set_text("from the handler");
        }
    };
    other->queue_update();
    context.process_updates();
    EXPECT_EQ(log, (std::vector<std::string>{"other: Update"}));
    EXPECT_EQ(content_of(*label->get_base()), "from the handler");
    context.process_updates();
    EXPECT_EQ(log, (std::vector<std::string>{"other: Update", "label: Update"}));
    context.process_updates();
    EXPECT_EQ(log.size(), 2u);
    context.close();
}

TEST_F(UiContexts, UpdateHandlerMayDestroyMarkedElements) {
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    std::vector<Recorder*> rows;
    for (const char* name : {"a", "b", "c", "d"}) {
        rows.push_back(recorder(context, root, name, 0, true));
    }
    // Uses up the marks that new elements start with, so the log holds only what the handlers
    // below cause.
    context.process_updates();
    log.clear();
    // Whichever is delivered first destroys all the others.
    for (Recorder* row : rows) {
        row->set_text("text");
        // The row is captured by value because the loop variable changes. After the first handler
        // has run, the list still holds pointers to destroyed elements, so the test relies on no
        // second handler being called.
        row->on_event = [&, row](const Event&) {
            for (Recorder* victim : rows) {
                // Spares the element whose handler is running.
                if (victim != row) {
                    root->remove_child(victim, true);
                }
            }
        };
        row->queue_update();
    }
    context.process_updates();
    // One entry shows that the marks of the three destroyed rows were dropped in the middle of the
    // pass. The survivor's text must still arrive, although texts queued for the others are gone.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(root->get_children().size(), 1u);
    EXPECT_EQ(content_of(*root->get_children()[0]->get_base()), "text");
    context.close();
}

TEST_F(UiContexts, RootDocumentRecordsTheFocusOnePassAfterItChanged) {
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Element* first = context.create_element<Element>(root, Events(EventType::Focus), "div", false);
    Element* second = context.create_element<Element>(root, Events(EventType::Focus), "div", false);
    first->enable_focus();
    second->enable_focus();
    context.process_updates();
    // Both focus changes fall between two passes. Nothing is recorded until the next pass, which
    // then keeps the later one.
    first->focus();
    second->focus();
    EXPECT_EQ(context.get_last_focused_element(), nullptr);
    context.process_updates();
    EXPECT_EQ(context.get_last_focused_element(), second);
    // Destroying the recorded element clears the record at once, without waiting for a pass.
    root->remove_child(second, true);
    EXPECT_EQ(context.get_last_focused_element(), nullptr);
    context.close();
}

} // namespace
} // namespace hostui::test
