#pragma once
// UI contexts: every menu, prompt and mod UI lives in one. A context owns a
// document of the UI library's context "main", a root element standing for
// it, and every Style and Element made in it, behind ResourceIds.
//
// A thread opens a context (locking it for that thread), works on it and
// closes it; a thread has at most one context open. Misuse (a second open, a
// context that is not the open one, a stale handle) ends the program with a
// fixed message (`context_error`).
//
// Locks: the registry's recursive mutex is held only for one lookup or
// change; a context's mutex from `open` to `close`, with the UI mutex held
// shared over the same span (the frame never draws a half-changed menu). No
// thread ever waits for a context's mutex while it holds the registry's.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

#include "hostui/resource_id.h"
#include "hostui/style.h"

namespace uidoc {
class Document;
}

namespace hostui {

class Element;
class Document;

// Why a context operation ended the program; each has its message.
enum class ContextError : int {
    OpenWhileOpen = 0,
    OpenInvalid = 1,
    CloseWhileNoneOpen = 2,
    CloseOther = 3,
    DestroyInvalid = 4,
    CurrentWhileNoneOpen = 5,
    ResourceWhileNoneOpen = 6,
    ResourceInOther = 7,
    UpdateWhileNoneOpen = 8,
    UpdateInOther = 9,
    TextWhileNoneOpen = 10,
    TextInOther = 11,
    GetResourceWhileNoneOpen = 12,
    GetResourceNotFound = 13,
    DestroyResourceWhileNoneOpen = 14,
    DestroyResourceInOther = 15,
    DestroyResourceNotFound = 16,
    DocumentOfInvalid = 17,
    GetAutofocusOfInvalid = 18,
    SetAutofocusOfInvalid = 19,
    Internal = 20,
    // Every handle of a context's resource map (or of the registry) is taken.
    ResourceLimit = 21,
    ContextLimit = 22,
};

class ContextId {
public:
    static constexpr std::uint32_t null_value = 0xFFFFFFFF;
    std::uint32_t slot_id = null_value;

    bool is_null() const { return slot_id == null_value; }
    friend bool operator==(ContextId, ContextId) = default;

    // --- opening ------------------------------------------------------------
    // Waits while another thread has the context open.
    ContextId open() const;
    // False, doing nothing, when this context is the one open on the thread;
    // otherwise opens it and answers true (the caller closes it).
    bool open_if_not_open() const;
    void close() const;

    // --- resources (the context must be open on this thread) -----------------
    ResourceId create_resource_id(bool is_element) const;
    // Stores the object in the reserved slot; an element gets its id (type
    // name, "-", the slot id in decimal) and one Update at the next pass.
    Style* add_resource(ResourceId id, std::unique_ptr<Style> resource) const;
    template <class T, class... Args>
    T* create_element(Element* parent, Args&&... args) const;
    Style* create_style() const;
    void destroy_resource(ResourceId id) const;
    // Also makes the root Document forget the element.
    void destroy_resource(Element* element) const;
    void add_loose_element(Element* element) const;
    // Destroys the element tree under the root and the loose elements.
    void clear_resources() const;

    // --- updates and text -----------------------------------------------------
    void mark_element_dirty(ResourceId id) const;
    void queue_set_text(Element* element, std::string text) const;
    // Delivers the marked Updates, then applies the queued texts in order.
    void process_updates() const;

    // --- properties -----------------------------------------------------------
    uidoc::Document* get_document() const;
    Document* get_root_element() const;
    Element* get_last_focused_element() const;
    Element* get_autofocus_element() const;
    void set_autofocus_element(Element* element) const;
    // Ignored for an id that is not live; the readers answer false for it.
    void set_captures_input(bool captures) const;
    void set_captures_mouse(bool captures) const;
    bool captures_input() const;
    bool captures_mouse() const;
    // The element of this context that has the UI library's focus, or null.
    Element* get_focused_element() const;
};

inline constexpr ContextId null_context{};

// Opens the context for the scope unless it is already the one open on this
// thread (`open_if_not_open`), and then closes it again.
class ContextOpenScope {
public:
    explicit ContextOpenScope(ContextId context) : context(context), opened(context.open_if_not_open()) {}
    ~ContextOpenScope() {
        if (opened) {
            context.close();
        }
    }
    ContextOpenScope(const ContextOpenScope&) = delete;
    ContextOpenScope& operator=(const ContextOpenScope&) = delete;

private:
    ContextId context;
    bool opened;
};

// Shows "Fatal error in mod - <message>." (error box, then "[ERROR] ..." on
// standard output) and ends the process with status 1.
[[noreturn]] void context_error(ContextId id, ContextError code);

// A context with a new empty document in the UI library's context "main",
// relative paths resolved against the assets folder; the document is hidden.
// The calling thread must have no context open.
ContextId create_context();
// A context for an existing document (null: a placeholder document outside
// the UI library). Not opened.
ContextId create_context(uidoc::Document* document);
// A context for a document loaded from a file (the placeholder when the file
// cannot be loaded).
ContextId create_context(const std::filesystem::path& path);
void destroy_context(ContextId id);
// Clears and destroys every context. Waits for each context a thread has
// open, never while holding the registry's lock.
void destroy_all_contexts();

ContextId get_current_context();
// Closes the thread's open context and answers it (null when none), so the
// caller can work in another one and reopen it afterwards.
ContextId try_close_current_context();
Style* get_resource(ResourceId id);
ContextId get_context_from_document(uidoc::Document* document);

template <class T, class... Args>
T* ContextId::create_element(Element* parent, Args&&... args) const {
    const ResourceId id = create_resource_id(true);
    return static_cast<T*>(add_resource(id, std::make_unique<T>(id, parent, std::forward<Args>(args)...)));
}

} // namespace hostui
