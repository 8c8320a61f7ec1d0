#include "hostui/file_dialogs.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "hostui/message_box.h"
#include "hostui/ui_state.h"
#include "platform/thread.h"
#include "prism/host_values.h"
#include "recomp/run_state.h"
#include "rhi/sdl_window.h"

namespace hostui {

namespace {

using Finish = std::function<void(const platform::FileDialogResult&)>;

// The one picker that may be open. Its thread only runs the picker program
// and hands the result over; everything else happens on the UI thread.
struct Picker {
    std::mutex mutex;
    std::thread thread;
    bool open = false;    // from the opening until the callback has run
    bool closed = false;  // the program ended: `result` holds its answer
    platform::FileDialogResult result;
    Finish finish;
    std::filesystem::path last_folder;
    std::atomic<bool> closing{false};

    // A picker still open as the program's statics go is closed first.
    ~Picker() {
        closing = true;
        if (thread.joinable()) thread.join();
    }
};

Picker& picker() {
    static Picker instance;
    return instance;
}

bool picker_must_close() { return picker().closing.load() || recomp::exit_flag().load(); }

void start_picker(platform::FileDialogMode mode, const FileDialogOptions& options, Finish finish) {
    Picker& state = picker();
    std::lock_guard lock(state.mutex);
    if (state.open) {
        std::printf("[hostui] a file picker is open already\n");
        return;
    }
    // A picker before this one was taken whole (take_closed): its thread is
    // held here no more, and nothing is marked closed.
    state.open = true;
    state.finish = std::move(finish);
    platform::FileDialogRequest request;
    request.mode = mode;
    request.title = options.title;
    request.filters = options.filters;
    request.folder = state.last_folder;
    request.stop = picker_must_close;
    // Kept over the main window, and brought back over it by a click there.
    request.parent_window = static_cast<unsigned long>(rhi::windowFromSdl(get_main_window()).window);
    std::string why;
    state.thread = platform::start_optional_thread("file picker thread", "the picker is not shown", [request] {
        platform::FileDialogResult result = platform::show_file_dialog(request);
        Picker& done = picker();
        std::lock_guard done_lock(done.mutex);
        done.result = std::move(result);
        done.closed = true;
        // The frame that runs the callback is drawn even while the game
        // shows no new frame.
        Prism::host_values::ui_redraw_wanted.store(1, std::memory_order_relaxed);
    }, &why);
    // Without its thread the picker is closed at once, and its failure told
    // as any picker's that could not open.
    if (!state.thread.joinable()) {
        state.result = {};
        state.result.problem = "the program could not start a thread for it (" + why + ")";
        state.closed = true;
        Prism::host_values::ui_redraw_wanted.store(1, std::memory_order_relaxed);
    }
}

// Takes the closed picker's callback and result; false while none closed.
bool take_closed(Finish& finish, platform::FileDialogResult& result, std::thread& thread) {
    Picker& state = picker();
    std::lock_guard lock(state.mutex);
    if (!state.closed) return false;
    finish = std::exchange(state.finish, nullptr);
    result = std::move(state.result);
    thread = std::move(state.thread);
    if (result.status == platform::FileDialogStatus::chosen) state.last_folder = result.path.parent_path();
    state.open = state.closed = false;
    return true;
}

bool run_closed() {
    Finish finish;
    platform::FileDialogResult result;
    std::thread thread;
    if (!take_closed(finish, result, thread)) return false;
    // It has set its result: nothing is left for it to do.
    if (thread.joinable()) thread.join();
    if (finish) finish(result);
    return true;
}

// Told before the callback runs, so that what it shows comes after.
bool chosen_or_told(const platform::FileDialogResult& result, const std::string& instead) {
    if (result.status == platform::FileDialogStatus::unavailable) {
        show_message(no_file_picker_message(instead));
    } else if (result.status == platform::FileDialogStatus::failed) {
        show_message(no_file_picker_message(instead, result.problem));
    }
    return result.status == platform::FileDialogStatus::chosen;
}

} // namespace

std::string no_file_picker_message(const std::string& instead, const std::string& problem) {
    std::string text = problem.empty() ? std::string("No file picker could be opened: install ") +
                                             platform::file_dialog_packages + " (on Debian: sudo apt install zenity)."
                                       : "No file picker could be opened: " + problem + ".";
    if (!instead.empty()) text += " " + instead;
    return text;
}

void open_file_dialog(const FileDialogOptions& options,
                      std::function<void(bool success, const std::filesystem::path& path)> callback,
                      const std::string& instead) {
    start_picker(platform::FileDialogMode::open_file, options,
                 [callback = std::move(callback), instead](const platform::FileDialogResult& result) {
                     const bool chosen = chosen_or_told(result, instead);
                     callback(chosen, chosen ? result.path : std::filesystem::path{});
                 });
}

void open_file_dialog_multiple(
    const FileDialogOptions& options,
    std::function<void(bool success, const std::list<std::filesystem::path>& paths)> callback,
    const std::string& instead) {
    start_picker(platform::FileDialogMode::open_files, options,
                 [callback = std::move(callback), instead](const platform::FileDialogResult& result) {
                     std::list<std::filesystem::path> paths;
                     const bool chosen = chosen_or_told(result, instead);
                     if (chosen) paths.assign(result.paths.begin(), result.paths.end());
                     callback(chosen, paths);
                 });
}

bool is_file_dialog_open() {
    std::lock_guard lock(picker().mutex);
    return picker().open;
}

void detail::finish_file_dialog() { run_closed(); }

void detail::forget_file_dialog() {
    std::lock_guard lock(picker().mutex);
    picker().finish = nullptr;
}

bool detail::finish_file_dialog_once_closed() {
    {
        std::lock_guard lock(picker().mutex);
        if (!picker().open) return false;
    }
    // The picker's thread sets `closed` as its last step.
    while (!run_closed()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

} // namespace hostui
