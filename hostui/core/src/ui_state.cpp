/*
 * Holds the process-wide state behind the UI and the functions through which other code reaches
 * it. Document creation, document loading and image release take the recursive UI mutex, while
 * input events go through a concurrent queue and the input-mode answers come from atomics, so
 * neither waits for that mutex. Fonts are only recorded here; start-up reads them while it builds
 * the UI state, so they have to be registered before `start_ui`.
 */
#include "hostui/ui_state.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "hostui/menu_links.h"
#include "hostui/ui_frame.h"
#include "osemu/clock.h"
#include "prism/host_values.h"
#include "recomp/files.h"
#include "ui_internal.h"
#include "uidoc/context.h"
#include "uidoc/input.h"
#include "uidoc/paint.h"

namespace hostui {
namespace {

// Not owned: the UI state owns the context and clears this pointer before destroying it.
std::atomic<uidoc::Context*> library_context{nullptr};

struct PrimaryFont {
    std::string file;
    std::string family;
};

PrimaryFont& primary_font() {
    static PrimaryFont font;
    return font;
}

std::vector<ExtraFont>& extra_fonts() {
    static std::vector<ExtraFont> fonts;
    return fonts;
}

std::atomic<SDL_Window*> main_window{nullptr};

} // namespace

namespace detail {

// Built on first call, so it is ready even for a caller that runs during static initialisation.
moodycamel::ConcurrentQueue<QueuedEvent>& event_queue() {
    static moodycamel::ConcurrentQueue<QueuedEvent> queue;
    return queue;
}

std::atomic<bool>& published_mouse_flag() {
    static std::atomic<bool> flag{true};
    return flag;
}

std::atomic<bool>& published_controller_flag() {
    static std::atomic<bool> flag{false};
    return flag;
}

RmlRenderInterface_Prism& render_interface() {
    static RmlRenderInterface_Prism wrapper;
    return wrapper;
}

} // namespace detail

namespace {
// Counted per thread, not per mutex object, so the scheme holds only while `ui_mutex` returns the
// one UiMutex.
thread_local int exclusive_depth = 0;
thread_local int shared_depth = 0;
} // namespace

// A thread that holds the shared lock gives it up first, since waiting for exclusive access while
// still a reader would block on itself. Another writer can get in between, so anything read under
// the shared lock must be read again. Example: lock_shared, lock, unlock, unlock_shared takes
// shared, swaps to exclusive, swaps back to shared, then frees it.
void UiMutex::lock() {
    if (exclusive_depth++ == 0) {
        if (shared_depth > 0) {
            mutex_.unlock_shared();
        }
        mutex_.lock();
    }
}

void UiMutex::unlock() {
    if (--exclusive_depth == 0) {
        mutex_.unlock();
        if (shared_depth > 0) {
            mutex_.lock_shared();
        }
    }
}

void UiMutex::lock_shared() {
    // Inside an exclusive hold only the depth grows; `unlock` turns it into a real shared lock if
    // it is still above zero.
    if (shared_depth++ == 0 && exclusive_depth == 0) {
        mutex_.lock_shared();
    }
}

void UiMutex::unlock_shared() {
    if (--shared_depth == 0 && exclusive_depth == 0) {
        mutex_.unlock_shared();
    }
}

UiMutex& ui_mutex() {
    static UiMutex mutex;
    return mutex;
}

void set_library_context(uidoc::Context* context) {
    library_context = context;
}

uidoc::Context* get_library_context() {
    return library_context;
}

uidoc::Document* create_empty_document() {
    std::lock_guard lock(ui_mutex());
    uidoc::Context* context = library_context;
    return context != nullptr ? context->create_document("body") : nullptr;
}

uidoc::Document* load_document(const std::filesystem::path& path) {
    // Read before locking, so slow storage does not hold up the UI mutex.
    const recomp::FileRead file = recomp::read_file(path, recomp::max_data_file_size);
    if (file.outcome != recomp::FileRead::Outcome::read) {
        // Only an unreadable file is logged; other failures just give null.
        if (file.outcome == recomp::FileRead::Outcome::unreadable) {
            std::fprintf(stderr, "[hostui] Document %s cannot be read: %s\n", path.c_str(), file.problem.c_str());
        }
        return nullptr;
    }
    // A view into `file.bytes`, so `file` must outlive the parse.
    const std::string_view markup{reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
    std::lock_guard lock(ui_mutex());
    uidoc::Context* context = library_context;
    const std::u8string source = path.u8string();
    return context != nullptr ? context->load_document(markup, std::string(source.begin(), source.end())) : nullptr;
}

void register_primary_font(std::string file, std::string family) {
    primary_font() = {std::move(file), std::move(family)};
}

const std::string& get_primary_font_file() {
    return primary_font().file;
}

const std::string& get_primary_font_family() {
    return primary_font().family;
}

void register_extra_font(std::string file, std::string family) {
    // May reallocate the vector, ending references to its elements.
    extra_fonts().push_back({std::move(file), std::move(family)});
}

const std::vector<ExtraFont>& get_extra_fonts() {
    return extra_fonts();
}

MenuLinks& menu_links() {
    static MenuLinks links;
    return links;
}

void set_main_window(SDL_Window* window) {
    main_window = window;
}

SDL_Window* get_main_window() {
    return main_window;
}

void queue_event(const SDL_Event& event) {
    // Fails only when no producer can be made for the thread: dropped.
    detail::event_queue().enqueue({event, osemu::time_since_start()});
    // The UI answers it in the window even while the game shows no frame.
    Prism::host_values::ui_redraw_wanted.store(1, std::memory_order_relaxed);
}

bool is_mouse_active() {
    return detail::published_mouse_flag();
}

bool last_input_was_controller() {
    return detail::published_controller_flag();
}

void queue_image_from_bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    detail::render_interface().queue_image_from_bytes(name, bytes);
}

void queue_image_from_bytes_rgba32(const std::string& name, const std::vector<std::uint8_t>& bytes, int width,
                                   int height) {
    detail::render_interface().queue_image_from_bytes_rgba32(name, bytes, width, height);
}

void release_image(const std::string& name) {
    // Both removals happen under one hold, so no other holder sees the image half forgotten.
    std::lock_guard lock(ui_mutex());
    uidoc::forget_image(name);
    detail::render_interface().forget_image(name);
}

} // namespace hostui
