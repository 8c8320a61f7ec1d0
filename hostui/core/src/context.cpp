/*
 * Keeps the UI contexts in one registry and lets a thread work in one of them at a time. Opening
 * takes the UI mutex shared, then the context's own mutex, and notes the context in thread-local
 * variables, which the methods that change resources check first. Each resource gets its slot, and
 * so its id, before the object is stored there. Dirty marks and queued texts wait until
 * process_updates delivers them. Misuse ends in context_error, and the code after such a check
 * relies on that call not returning.
 */
#include "hostui/context.h"
#include "hostui/current_context.h"

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "hostui/document.h"
#include "hostui/element.h"
#include "hostui/message_box.h"
#include "hostui/paths.h"
#include "hostui/slot_map.h"
#include "hostui/ui_state.h"
#include "osemu/errors.h"
#include "uidoc/context.h"
#include "uidoc/document.h"

namespace hostui {
namespace {

// The exit line names this file and line, whoever misused the context.
constexpr const char* error_source = "hostui/core/src/context.cpp";
constexpr int error_line = 171;

// The root takes the first slot of every context's resource map.
constexpr std::uint32_t root_slot = 1u << 20;

// Holds the element's id and not a pointer, because the element may be destroyed before the text
// is delivered; the lookup then fails and the text is dropped.
struct QueuedText {
    std::string text;
    ResourceId element;
};

// Resources and the root are owned here; the document, the autofocus element and the loose
// elements are plain pointers that own nothing.
struct Context {
    // Held by the thread that has the context open.
    std::mutex mutex;
    // A slot holds null between create_resource_id and add_resource, so a lookup has to test the
    // stored pointer as well as the slot.
    SlotMap<std::unique_ptr<Style>> resources;
    uidoc::Document* document = nullptr;
    std::unique_ptr<Document> root_element;
    Element* autofocus_element = nullptr;
    // Children of wrapper elements, which the tree under the root misses.
    std::vector<Element*> loose_elements;
    // A set, so an element marked several times between two updates is updated once.
    std::unordered_set<ResourceId> to_update;
    // Kept in queueing order: of two texts for the same element the later one stays.
    std::vector<QueuedText> to_set_text;
    // These two flags are read and written under the registry's mutex, not this context's, so they
    // can be queried without opening the context.
    bool captures_input = true;
    bool captures_mouse = true;
    // Cleared, under `mutex`, when the context is destroyed: a thread that
    // found it before and was waiting to open it learns it is gone.
    bool live = true;
};

// Records are shared so that a thread waiting for a context's mutex keeps the
// record (and the mutex) alive while the context is being destroyed.
struct Registry {
    // Recursive because several methods hold it while they call find, which locks it again.
    std::recursive_mutex mutex;
    SlotMap<std::shared_ptr<Context>> contexts;
    // Leads from a document back to its context, for get_context_from_document.
    std::unordered_map<uidoc::Document*, ContextId> documents;
};

// Never torn down: element destructors need an open context, which no longer
// exists when static objects are destroyed.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// Set and cleared together. The raw pointer needs no reference of its own: the registry drops a
// record only in retire, which runs with that context open.
thread_local ContextId opened_context_id;
thread_local Context* opened_context = nullptr;

// Returns a shared copy, so the record stays alive after the registry lock is released; null when
// the id is unknown.
std::shared_ptr<Context> find(ContextId id) {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context>* record = registry().contexts.get(id.slot_id);
    return record != nullptr ? *record : nullptr;
}

// The record of `id`, which must be the context open on this thread.
Context& require_open(ContextId id, ContextError none_open, ContextError other_open) {
    // Each caller passes its own two codes, so the message tells which operation was attempted.
    if (opened_context_id.is_null()) {
        context_error(id, none_open);
    }
    if (opened_context_id != id) {
        context_error(id, other_open);
    }
    return *opened_context;
}

// The document of contexts made without one: outside the UI library, never
// shown and never entered in the registry's documents.
uidoc::Document* placeholder_document() {
    // Made on first use, shared by all contexts without a document, and never deleted.
    static uidoc::Document* document = new uidoc::Document(nullptr, "");
    return document;
}

const char* error_message(ContextError code) {
    // Indexed by the numeric value of the code, so the order has to match ContextError. A new code
    // needs its message at the same position and a larger array size.
    static constexpr std::array<const char*, 23> messages = {
        "Attempted to open a UI context without closing another UI context",
        "Attempted to open an invalid UI context",
        "Attempted to close a UI context without one being open",
        "Attempted to close a different UI context than the one that's open",
        "Attempted to destroy an invalid UI element",
        "Attempted to get the current UI context with no UI context open",
        "Attempted to create a UI resource with no open UI context",
        "Attempted to create a UI resource in a different UI context than the one that's open",
        "Attempted to update a UI element with no open UI context",
        "Attempted to update a UI element in a different UI context than the one that's open",
        "Attempted to set the text of a UI element with no open UI context",
        "Attempted to set the text of a UI element in a different UI context than the one that's open",
        "Attempted to get a UI resource with no open UI context",
        "Failed to get a UI resource from the current open UI context",
        "Attempted to destroy a UI resource with no open UI context",
        "Attempted to destroy a UI resource in a different UI context than the one that's open",
        "Attempted to destroy a UI resource that doesn't exist in the current context",
        "Attempted to get the document of an invalid UI context",
        "Attempted to get the autofocus element of an invalid UI context",
        "Attempted to set the autofocus element of an invalid UI context",
        "Internal error in UI context",
        "Attempted to create more UI resources than a UI context can hold",
        "Attempted to create more UI contexts than the program can hold",
    };
    const auto index = static_cast<std::size_t>(code);
    return index < messages.size() ? messages[index] : "Unknown UI context error";
}

// With the context open on this thread: clears it, destroys everything it
// still holds (element destructors need it open), marks it dead, closes it
// and takes it out of the registry.
void retire(ContextId id) {
    // Taken before close() clears the thread-local pointer. It stays valid after that, since the
    // registry holds the record until the erase at the end.
    Context& context = *opened_context;
    // Has to come before the root is reset, because it clears the children through the root.
    id.clear_resources();
    context.to_set_text.clear();
    context.to_update.clear();
    context.loose_elements.clear();
    context.root_element.reset();
    // The slots are copied first, since popping while iterating would change the map under the
    // loop.
    std::vector<std::uint32_t> remaining;
    for (const auto& [slot, resource] : context.resources) {
        remaining.push_back(slot);
    }
    // A destructor may destroy other resources (its children) first.
    for (std::uint32_t slot : remaining) {
        // A slot that an earlier destructor has already emptied out of the map gives an empty
        // result here, and nothing happens.
        context.resources.pop(slot);
    }
    // Must precede close(): a thread waiting for the mutex gets it there and has to find the flag
    // already cleared.
    context.live = false;
    id.close();
    std::lock_guard lock(registry().mutex);
    const auto document = registry().documents.find(context.document);
    // Another context made later for the same document takes over the entry; in that case it must
    // stay.
    if (document != registry().documents.end() && document->second == id) {
        registry().documents.erase(document);
    }
    registry().contexts.erase(id.slot_id);
}

} // namespace

// The id is not used; the text comes from the code alone, as in "Fatal error in mod - Attempted to
// open an invalid UI context."
void context_error(ContextId, ContextError code) {
    const std::string text = std::string("Fatal error in mod - ") + error_message(code) + ".";
    message_box(text.c_str());
    osemu::fatal_exit(error_source, error_line, "context_error", 1);
}

// Looks the resource up in the open context at each use, so an id can be kept where a pointer
// might go stale.
Style* ResourceId::operator->() const {
    return get_resource(*this);
}

// --- creating and destroying contexts ---------------------------------------

ContextId create_context() {
    // Checked before the UI mutex is taken for the document: a thread with a
    // context open never waits for it.
    if (!opened_context_id.is_null()) {
        context_error(opened_context_id, ContextError::OpenWhileOpen);
    }
    uidoc::Document* document = create_empty_document();
    // With no library context the document is null, and the new context gets the placeholder.
    ContextId id = create_context(document);
    // Opened so that the document is changed under the shared UI mutex, never while the frame
    // draws it.
    id.open();
    id.get_document()->set_source_url(get_asset_path("").string());
    id.close();
    if (document != nullptr) {
        // Hiding takes the UI mutex exclusively, so it waits until the context is closed and its
        // shared hold is gone.
        std::lock_guard lock(ui_mutex());
        document->hide();
    }
    return id;
}

ContextId create_context(uidoc::Document* document) {
    const bool placeholder = document == nullptr;
    if (placeholder) {
        document = placeholder_document();
    }
    // Held until the end, so other threads see the new context and its document entry appear
    // together.
    std::lock_guard lock(registry().mutex);
    auto record = std::make_shared<Context>();
    record->document = document;
    // The first resource in a fresh map, which process_updates later recognises by comparing with
    // root_slot.
    const ResourceId root{*record->resources.emplace(nullptr)};
    // Two objects carry the root's id: this Document, which receives the root's events, and a
    // plain Element stored in the slot itself.
    record->root_element = std::make_unique<Document>(root, document);
    *record->resources.get(root.slot_id) = std::make_unique<Element>(root, document);
    const std::optional<std::uint32_t> slot = registry().contexts.emplace(std::move(record));
    if (!slot) {
        context_error(null_context, ContextError::ContextLimit);
    }
    const ContextId id{*slot};
    if (!placeholder) {
        // If the document already had a context, the lookup by document now leads to the new one.
        registry().documents[document] = id;
    }
    return id;
}

ContextId create_context(const std::filesystem::path& path) {
    // A file that cannot be loaded gives a null document, so the result is still a valid context,
    // with the placeholder in it.
    return create_context(load_document(path));
}

void destroy_context(ContextId id) {
    // Checked here so that an unknown id is reported as a failed destruction and not as a failed
    // opening.
    if (!find(id)) {
        context_error(id, ContextError::DestroyInvalid);
    }
    // Waits until no other thread has the context open. The calling thread must have none open
    // itself, or open() reports an error.
    id.open();
    retire(id);
}

void destroy_all_contexts() {
    // The caller's own context goes first, under the lock it already holds.
    if (!opened_context_id.is_null()) {
        retire(opened_context_id);
    }
    // Ids are copied so that the registry lock is not held while waiting for contexts that other
    // threads have open.
    std::vector<ContextId> ids;
    {
        std::lock_guard lock(registry().mutex);
        for (const auto& [slot, record] : registry().contexts) {
            ids.push_back(ContextId{slot});
        }
    }
    for (ContextId id : ids) {
        const std::shared_ptr<Context> record = find(id);
        if (!record) {
            continue;
        }
        // Repeats the steps of open() by hand, because open() treats a dead context as fatal,
        // while here one that another thread destroyed meanwhile is simply skipped.
        ui_mutex().lock_shared();
        record->mutex.lock();
        if (!record->live) {
            record->mutex.unlock();
            ui_mutex().unlock_shared();
            continue;
        }
        opened_context = record.get();
        opened_context_id = id;
        retire(id);
    }
}

// --- opening and closing ----------------------------------------------------

ContextId ContextId::open() const {
    // One context per thread: a second open is an error even for the same id, since the context's
    // mutex is not recursive.
    if (!opened_context_id.is_null()) {
        context_error(*this, ContextError::OpenWhileOpen);
    }
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::OpenInvalid);
    }
    // The UI library is not changed while the frame draws.
    ui_mutex().lock_shared();
    record->mutex.lock();
    // The context may have been destroyed between find and the lock. The record still exists
    // through the shared pointer, but its contents are gone.
    if (!record->live) {
        record->mutex.unlock();
        ui_mutex().unlock_shared();
        context_error(*this, ContextError::OpenInvalid);
    }
    opened_context = record.get();
    opened_context_id = *this;
    return *this;
}

// True means that this call opened the context and the caller has to close it. If a different
// context is open, open() reports the error.
bool ContextId::open_if_not_open() const {
    if (opened_context_id == *this) {
        return false;
    }
    open();
    return true;
}

void ContextId::close() const {
    Context& context = require_open(*this, ContextError::CloseWhileNoneOpen, ContextError::CloseOther);
    // The thread-local state is cleared before the locks go, and they are released in the reverse
    // order of open(). The record is not touched after its mutex is unlocked.
    opened_context = nullptr;
    opened_context_id = null_context;
    context.mutex.unlock();
    ui_mutex().unlock_shared();
}

// Requires an open context; find_current_context returns the null id instead of failing.
ContextId get_current_context() {
    if (opened_context_id.is_null()) {
        context_error(null_context, ContextError::CurrentWhileNoneOpen);
    }
    return opened_context_id;
}

ContextId find_current_context() {
    return opened_context_id;
}

// Returns the id so that the caller can reopen the context later; it is null when none was open.
ContextId try_close_current_context() {
    const ContextId id = opened_context_id;
    if (!id.is_null()) {
        id.close();
    }
    return id;
}

// --- resources ----------------------------------------------------------------

ResourceId ContextId::create_resource_id(bool is_element) const {
    Context& context = require_open(*this, ContextError::ResourceWhileNoneOpen, ContextError::ResourceInOther);
    // Reserves the slot with a null pointer, so the id exists before the object that is to be
    // constructed with it.
    const std::optional<std::uint32_t> slot = context.resources.emplace(nullptr);
    if (!slot) {
        context_error(*this, ContextError::ResourceLimit);
    }
    // The tag lets process_updates tell elements from plain styles by the id alone.
    return ResourceId{*slot | (is_element ? ResourceId::element_tag : 0)};
}

Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> resource) const {
    Context& context = require_open(*this, ContextError::ResourceWhileNoneOpen, ContextError::ResourceInOther);
    std::unique_ptr<Style>* slot = context.resources.get(id.slot_id);
    if (slot == nullptr) {
        context_error(*this, ContextError::GetResourceNotFound);
    }
    // Read before the move, which leaves the unique pointer empty.
    Style* stored = resource.get();
    *slot = std::move(resource);
    if (stored->is_element()) {
        auto* element = static_cast<Element*>(stored);
        // The id joins type name and slot: type "label" in slot 1048577 becomes "label-1048577".
        // get_focused_element finds elements by this text.
        element->set_id(std::string(element->get_type_name()) + "-" + std::to_string(id.slot_id));
        // Gives a new element its first update at the next process_updates without an explicit
        // mark.
        context.to_update.insert(id);
    }
    return stored;
}

Style* ContextId::create_style() const {
    const ResourceId id = create_resource_id(false);
    return add_resource(id, std::make_unique<Style>(id));
}

// The result is null for a slot that is reserved but not yet filled; an id without a slot is
// fatal.
Style* get_resource(ResourceId id) {
    if (opened_context_id.is_null()) {
        context_error(null_context, ContextError::GetResourceWhileNoneOpen);
    }
    std::unique_ptr<Style>* slot = opened_context->resources.get(id.slot_id);
    if (slot == nullptr) {
        context_error(opened_context_id, ContextError::GetResourceNotFound);
    }
    return slot->get();
}

void ContextId::destroy_resource(ResourceId id) const {
    Context& context =
        require_open(*this, ContextError::DestroyResourceWhileNoneOpen, ContextError::DestroyResourceInOther);
    // The object leaves the map here but lives until the function returns, so the pointers to it
    // are cleared before its destructor runs. Marks and queued texts may stay, as they hold ids
    // that are looked up again.
    std::optional<std::unique_ptr<Style>> taken = context.resources.pop(id.slot_id);
    if (!taken) {
        context_error(*this, ContextError::DestroyResourceNotFound);
    }
    // Nothing the context keeps may point at a destroyed element.
    if (*taken && (*taken)->is_element()) {
        auto* element = static_cast<Element*>(taken->get());
        if (context.root_element) {
            context.root_element->forget_element(element);
        }
        if (context.autofocus_element == element) {
            context.autofocus_element = nullptr;
        }
        std::erase(context.loose_elements, element);
    }
}

void ContextId::destroy_resource(Element* element) const {
    destroy_resource(element->get_resource_id());
}

// Records the pointer for clear_resources; the element is still owned by its resource slot.
void ContextId::add_loose_element(Element* element) const {
    require_open(*this, ContextError::ResourceWhileNoneOpen, ContextError::ResourceInOther)
        .loose_elements.push_back(element);
}

void ContextId::clear_resources() const {
    Context& context =
        require_open(*this, ContextError::DestroyResourceWhileNoneOpen, ContextError::DestroyResourceInOther);
    // Empties the tree but keeps the root, so the context can be filled again afterwards.
    context.root_element->clear_children();
    // Each destruction takes its element off the list.
    while (!context.loose_elements.empty()) {
        // Takes the front each time instead of iterating, since one destruction may remove further
        // entries from the list.
        destroy_resource(context.loose_elements.front());
    }
}

// --- updates and text ---------------------------------------------------------

void ContextId::mark_element_dirty(ResourceId id) const {
    Context& context = require_open(*this, ContextError::UpdateWhileNoneOpen, ContextError::UpdateInOther);
    // An id without a slot here is reported as belonging to another context.
    if (context.resources.get(id.slot_id) == nullptr) {
        context_error(*this, ContextError::UpdateInOther);
    }
    context.to_update.insert(id);
}

// The markup is not changed now but in process_updates, after the update events have been handled.
void ContextId::queue_set_text(Element* element, std::string text) const {
    require_open(*this, ContextError::TextWhileNoneOpen, ContextError::TextInOther)
        .to_set_text.push_back({std::move(text), element->get_resource_id()});
}

void ContextId::process_updates() const {
    if (opened_context_id != *this) {
        context_error(*this, ContextError::Internal);
    }
    // Marks set by handlers during this call go into the fresh set and wait for the next call.
    Context& context = *opened_context;
    // Taken out first: handlers mark, queue and destroy freely meanwhile.
    const std::unordered_set<ResourceId> marked = std::exchange(context.to_update, {});
    const Event update = make_event(std::monostate{});
    // Looks the element up at the moment of use, because an earlier handler may have destroyed it.
    // Null also covers a slot that is still empty and a resource that is no element.
    auto element_of = [&context](ResourceId id) -> Element* {
        const std::unique_ptr<Style>* slot = context.resources.get(id.slot_id);
        return slot != nullptr && *slot && (*slot)->is_element() ? static_cast<Element*>(slot->get()) : nullptr;
    };
    for (ResourceId id : marked) {
        // Tested before is_element because the root's id was made without the element tag, and its
        // event goes to the Document and not to the Element in the slot.
        if (id.slot_id == root_slot) {
            context.root_element->handle_event(update);
        } else if (id.is_element()) {
            if (Element* element = element_of(id)) {
                element->handle_event(update);
            }
        }
    }
    // Taken after the handlers have run, so a text queued by one of them is applied in this same
    // call.
    const std::vector<QueuedText> texts = std::exchange(context.to_set_text, {});
    for (const QueuedText& text : texts) {
        if (Element* element = element_of(text.element)) {
            element->get_base()->set_inner_markup(text.text);
        }
    }
}

// --- properties -----------------------------------------------------------------

uidoc::Document* ContextId::get_document() const {
    // Needs no open context: the pointer is set when the context is created and not changed
    // afterwards.
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::DocumentOfInvalid);
    }
    return record->document;
}

Document* ContextId::get_root_element() const {
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::DocumentOfInvalid);
    }
    return record->root_element.get();
}

Element* ContextId::get_last_focused_element() const {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::DocumentOfInvalid);
    }
    return record->root_element->get_last_focused();
}

Element* ContextId::get_autofocus_element() const {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::GetAutofocusOfInvalid);
    }
    // Null when none was set or when the element has since been destroyed.
    return record->autofocus_element;
}

void ContextId::set_autofocus_element(Element* element) const {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context> record = find(*this);
    if (!record) {
        context_error(*this, ContextError::SetAutofocusOfInvalid);
    }
    record->autofocus_element = element;
}

void ContextId::set_captures_input(bool captures) const {
    std::lock_guard lock(registry().mutex);
    // An unknown id is ignored here, whereas the element getters above treat it as fatal.
    if (const std::shared_ptr<Context> record = find(*this)) {
        record->captures_input = captures;
    }
}

void ContextId::set_captures_mouse(bool captures) const {
    std::lock_guard lock(registry().mutex);
    if (const std::shared_ptr<Context> record = find(*this)) {
        record->captures_mouse = captures;
    }
}

bool ContextId::captures_input() const {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context> record = find(*this);
    // An unknown id answers false, so a destroyed context no longer captures anything.
    return record && record->captures_input;
}

bool ContextId::captures_mouse() const {
    std::lock_guard lock(registry().mutex);
    const std::shared_ptr<Context> record = find(*this);
    return record && record->captures_mouse;
}

Element* ContextId::get_focused_element() const {
    Context& context = require_open(*this, ContextError::ResourceWhileNoneOpen, ContextError::ResourceInOther);
    // Null for the placeholder document, which lies outside the UI library; the result is then
    // null as well.
    const uidoc::Context* library = context.document->document_context();
    const uidoc::Element* focus = library != nullptr ? library->focus_element() : nullptr;
    // Element ids repeat across contexts: only this context's document counts.
    if (focus == nullptr || focus->owner_document() != context.document) {
        return nullptr;
    }
    // Walks all resources and compares the id text assigned in add_resource, skipping reserved
    // slots that are still empty.
    for (const auto& [slot, resource] : context.resources) {
        if (*resource && (*resource)->is_element()) {
            auto* element = static_cast<Element*>(resource->get());
            if (element->get_id() == focus->id()) {
                return element;
            }
        }
    }
    return nullptr;
}

// Gives the null id for an unknown document, and for the placeholder too, because that one is
// never entered.
ContextId get_context_from_document(uidoc::Document* document) {
    std::lock_guard lock(registry().mutex);
    const auto found = registry().documents.find(document);
    return found != registry().documents.end() ? found->second : null_context;
}

} // namespace hostui
