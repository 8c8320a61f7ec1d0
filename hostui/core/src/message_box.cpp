#include "hostui/message_box.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "hostui/program_config.h"
#include "platform/message_dialog.h"
#include "prism/host_values.h"
#include "recomp/run_state.h"

namespace hostui {

namespace {

bool program_ending() { return recomp::exit_flag().load(); }

// Shows the box; false when none could be shown. It closes, and this
// returns, when the program is ending (SIGTERM, the window closed).
bool try_box(const char* title, const char* message) {
    // On SDL's drivers that draw nowhere (the tests') a box would wait for
    // a click no one can give.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0)) {
            return false;
        }
    }
    return platform::show_message_dialog(title, message, program_ending) != platform::MessageAnswer::not_shown;
}

void to_standard_error(const char* title, const char* message) {
    std::fprintf(stderr, "%s: %s\n", title, message);
    std::fflush(stderr);
}

// Fatal paths report through here, so a missing program name must not
// turn the report into an exception.
std::string box_title() {
    try {
        return programconfig::get_program_name();
    } catch (const std::runtime_error&) {
        return "Error";
    }
}

// Once, each of its lines tagged (a blank line between its paragraphs is
// left out): with the log's other lines, or on standard error for an error
// that ends the program. One write, so another thread's line never lands
// between two of its own.
void error_to_terminal(const char* text, std::FILE* stream) {
    std::string lines;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        if (end > 0) lines += "[ERROR] " + std::string(rest.substr(0, end)) + "\n";
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::fputs(lines.empty() ? "[ERROR]\n" : lines.c_str(), stream);
    std::fflush(stream);
}

constexpr std::chrono::milliseconds exit_poll{100};

struct Messages {
    std::mutex mutex;
    std::function<void(const std::string&)> presenter;
    std::deque<std::string> waiting;
    // Messages handed to the window so far, and how many of them the user
    // closed (the modal shows them in turn); a UI that goes counts all as
    // closed. The frame's thread never waits for them.
    uint64_t queued = 0;
    uint64_t closed = 0;
    std::condition_variable changed;
    std::thread::id ui_thread;
};

Messages& messages() {
    static Messages instance;
    return instance;
}

// Queues the text for the window's modal; before the UI has one, the text
// waits for it (the settings are read before the window opens).
void queue_for_window(const std::string& text) {
    std::lock_guard lock(messages().mutex);
    messages().waiting.push_back(text);
    messages().queued++;
    Prism::host_values::ui_redraw_wanted.store(1, std::memory_order_relaxed);
}

} // namespace

void show_error_box(const char* title, const char* message) {
    if (!try_box(title, message)) to_standard_error(title, message);
}

void message_box(const char* text) {
    // Written before the box, which may never close (no one at the desktop,
    // a program that ends meanwhile): the text is in the log whatever the
    // box does.
    error_to_terminal(text, stderr);
    try_box(box_title().c_str(), text);
}

void show_message(const std::string& text) {
    error_to_terminal(text.c_str(), stdout);
    queue_for_window(text);
}

void log_error_lines(const std::string& text) { error_to_terminal(text.c_str(), stdout); }

void log_ending_error_lines(const std::string& text) { error_to_terminal(text.c_str(), stderr); }

void notice_box(const char* text) { queue_for_window(text); }

void set_message_presenter(std::function<void(const std::string&)> presenter) {
    std::lock_guard lock(messages().mutex);
    // Messages from before the UI wait for it; those of a UI that went stay
    // on the terminal only.
    if (!presenter) {
        messages().waiting.clear();
        messages().closed = messages().queued;
        messages().changed.notify_all();
    }
    messages().presenter = std::move(presenter);
}

bool window_shows_messages() {
    std::lock_guard lock(messages().mutex);
    return static_cast<bool>(messages().presenter);
}

void wait_until_messages_read() {
    std::unique_lock lock(messages().mutex);
    if (!messages().presenter || std::this_thread::get_id() == messages().ui_thread) return;
    const uint64_t shown = messages().queued;
    // A program that is ending (SIGTERM, the window closed) waits no more:
    // the thread that would draw the message may be the one waiting here.
    while (messages().closed < shown && !recomp::exit_flag().load()) {
        messages().changed.wait_for(lock, exit_poll);
    }
}

void detail::message_closed() {
    std::lock_guard lock(messages().mutex);
    if (messages().closed < messages().queued) messages().closed++;
    messages().changed.notify_all();
}

void detail::present_messages() {
    std::function<void(const std::string&)> presenter;
    std::deque<std::string> shown;
    {
        std::lock_guard lock(messages().mutex);
        presenter = messages().presenter;
        messages().ui_thread = std::this_thread::get_id();
        if (presenter) shown.swap(messages().waiting);
    }
    // Outside the lock: the presenter shows contexts, which takes the UI
    // mutex, and another thread may be adding a message meanwhile.
    if (presenter) {
        // For unattended runs, which answer it as a player does once it is
        // up: from here on the window's modal takes the keys.
        static const bool probe = std::getenv("FENNIK_PROBE") != nullptr;
        for (const std::string& text : shown) {
            presenter(text);
            if (probe) std::printf("[probe] message shown in the window\n");
        }
        if (probe && !shown.empty()) std::fflush(stdout);
    }
}

} // namespace hostui
