#include "recomp/save_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <concurrentqueue/blockingconcurrentqueue.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "osemu/errors.h"
#include "platform/thread.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"

namespace recomp {

namespace {

constexpr int64_t gather_window_us = 10'000;
constexpr int max_signals_per_write = 128;

struct SaveMemory {
    std::vector<uint8_t> buffer;
    std::thread writer;
    std::filesystem::path path;
    moodycamel::LightweightSemaphore write_pending{0, 10'000};
    moodycamel::LightweightSemaphore swap_requested{0, 10'000};
    moodycamel::LightweightSemaphore swap_ready{0, 10'000};
    std::mutex buffer_lock;
    std::mutex path_lock;
    // Set (under path_lock) when the file or, the file missing, its backup
    // is there and could not be read: the player's save as it stands, which
    // nothing is written over until another file is chosen.
    bool keep_unread = false;
    // One file write at a time: the writer's, a switch's or the exit flush.
    std::timed_mutex file_lock;
    // Changes made to the buffer, and how many of them the file holds.
    std::atomic<uint64_t> changes{0};
    uint64_t written = 0; // under file_lock
    std::atomic<bool> writer_running{false};
    std::atomic<bool> stop_requested{false};
};

// Never destroyed: console threads may still transfer while the program exits.
SaveMemory& save = *new SaveMemory();

// The part of a transfer that lies inside the buffer; the rest is reported.
uint32_t clip(const char* what, uint32_t offset, uint32_t count) {
    const uint64_t end = (uint64_t)offset + count;
    if (end <= save.buffer.size()) {
        return count;
    }
    std::fprintf(stderr, "[WARN] Save memory %s of 0x%X bytes at offset 0x%X reaches past its 0x%zX bytes\n", what, count,
                 offset, save.buffer.size());
    return offset >= save.buffer.size() ? 0 : (uint32_t)(save.buffer.size() - offset);
}

uint8_t& console_byte(uint8_t* rdram, gpr address, uint32_t i) {
    return rdram[RECOMP_ADDR((address + i) ^ 3)];
}

// Changes a clipped range of the buffer under the lock, then wakes the writer
// once the lock is released.
template <typename Change>
void change_buffer(const char* what, uint32_t offset, uint32_t count, Change change) {
    {
        std::lock_guard lock(save.buffer_lock);
        const uint32_t n = clip(what, offset, count);
        for (uint32_t i = 0; i < n; i++) {
            save.buffer[offset + i] = change(i);
        }
        save.changes.fetch_add(1);
    }
    save.write_pending.signal();
}

bool is_plain_name(std::string_view name) {
    return name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Mods choose these names: they must not lead outside the save folder.
bool save_names_allowed(std::string_view sub_folder, std::string_view name) {
    if (!name.empty() && is_plain_name(name) && is_plain_name(sub_folder)) {
        return true;
    }
    osemu::show_error_message("Refused the save file name \"" + std::string(name) + "\" in \"" + std::string(sub_folder) +
                              "\": it must be a plain file name.");
    return false;
}

// The file now holds everything the buffer does.
void mark_file_current() {
    std::lock_guard lock(save.file_lock);
    save.written = save.changes.load();
}

std::filesystem::path current_path() {
    std::lock_guard lock(save.path_lock);
    return save.path;
}

bool keeping_unread() {
    std::lock_guard lock(save.path_lock);
    return save.keep_unread;
}

// The whole buffer to "<path>.temp", then in place with the old file kept as
// "<path>.bak". A failure is reported and leaves the change pending. A file
// kept unread takes nothing: the player was told when it was loaded.
bool write_save_file_locked() {
    if (keeping_unread()) {
        save.written = save.changes.load();
        return true;
    }
    const std::filesystem::path path = current_path();
    std::vector<uint8_t> bytes;
    uint64_t snapshot = 0;
    {
        std::lock_guard lock(save.buffer_lock);
        bytes.assign(save.buffer.begin(), save.buffer.end());
        snapshot = save.changes.load();
    }
    const bool written = write_file_with_backup(path, bytes);
    if (written) {
        save.written = snapshot;
    } else {
        osemu::show_error_message(
            "Failed to write to the save file. Check your file permissions and whether the save folder has been moved to "
            "Dropbox or similar, as this can cause issues.");
    }
    return written;
}

void write_save_file() {
    std::lock_guard lock(save.file_lock);
    write_save_file_locked();
}

void answer_swap_request() {
    if (save.swap_requested.tryWait()) {
        save.swap_ready.signal();
    }
}

bool should_stop() {
    return exit_flag().load() || save.stop_requested.load();
}

void save_writer_thread() {
    platform::set_thread_name("Save Writer");
    try {
        while (!should_stop()) {
            // One round takes every change that follows the previous one
            // within the gathering window.
            bool dirty = false;
            int taken = 0;
            while (save.write_pending.tryWait() || save.write_pending.wait(gather_window_us)) {
                if (taken >= max_signals_per_write) {
                    break;
                }
                dirty = true;
                taken++;
            }
            if (dirty) {
                write_save_file();
            }
            answer_swap_request();
        }
        // A change made just before the stop still reaches the file.
        flush_save_memory();
    } catch (const std::exception& error) {
        osemu::show_error_message(std::string("The save writer stopped: ") + error.what());
    }
    save.writer_running.store(false);
    answer_swap_request();
}

// A fatal exit ends the process at once: changes still in memory are written
// first. The writer may be mid-write; it is given a moment to finish.
void flush_at_fatal_exit() {
    std::unique_lock lock(save.file_lock, std::defer_lock);
    if (lock.try_lock_for(std::chrono::seconds(2)) && save.changes.load() != save.written) {
        write_save_file_locked();
    }
}

} // namespace

uint32_t save_memory_size(SaveMemoryType type) {
    switch (type) {
        case SaveMemoryType::eeprom_4k: return 512;
        case SaveMemoryType::eeprom_16k: return 2048;
        case SaveMemoryType::sram: return 32768;
        case SaveMemoryType::flash:
        case SaveMemoryType::all_allowed: return 131072;
        default: return 0;
    }
}

void save_read(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count) {
    std::lock_guard lock(save.buffer_lock);
    const uint32_t n = clip("read", offset, count);
    for (uint32_t i = 0; i < n; i++) {
        console_byte(rdram, ram_address, i) = save.buffer[offset + i];
    }
}

void save_write(uint8_t* rdram, gpr ram_address, uint32_t offset, uint32_t count) {
    change_buffer("write", offset, count, [&](uint32_t i) { return console_byte(rdram, ram_address, i); });
}

void save_write_from_host(const uint8_t* data, uint32_t offset, uint32_t count) {
    change_buffer("write", offset, count, [&](uint32_t i) { return data[i]; });
}

void resize_save_memory(uint32_t size) {
    std::lock_guard lock(save.buffer_lock);
    save.buffer.resize(size);
}

bool set_save_file_path(std::string_view sub_folder, std::string_view name) {
    if (!save_names_allowed(sub_folder, name)) {
        return false;
    }
    std::filesystem::path path = get_app_folder_path() / save_folder_name;
    if (!sub_folder.empty()) {
        path /= std::filesystem::path(std::u8string((const char8_t*)sub_folder.data(), sub_folder.size()));
    }
    path /= std::filesystem::path(std::u8string((const char8_t*)name.data(), name.size()) + u8".bin");
    std::lock_guard lock(save.path_lock);
    save.path = std::move(path);
    return true;
}

std::filesystem::path get_save_file_path() {
    return current_path();
}

void load_save_file() {
    const std::filesystem::path path = current_path();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        osemu::show_error_message("Failed to create the save folder " + path.parent_path().string() + ": " + ec.message());
        osemu::fatal_exit("runtime/src/save_memory", __LINE__, "load_save_file", 1);
    }
    const std::filesystem::path backup_path = backup_file_path(path);
    const FileRead file = read_file(path, max_data_file_size);
    const FileRead backup =
        file.outcome == FileRead::Outcome::read ? FileRead{} : read_file(backup_path, max_data_file_size);
    const FileRead& used = file.outcome == FileRead::Outcome::read ? file : backup;
    // What is there and cannot be read is the player's save: kept as it is.
    std::string unread;
    if (file.outcome == FileRead::Outcome::unreadable) {
        unread = "The save file " + path.string() + " could not be read (" + file.reason() + "): the game plays on " +
                 (backup.outcome == FileRead::Outcome::read ? "from its backup " + backup_path.string()
                                                            : std::string("with an empty save")) +
                 ", and saves nothing in this run, so that the file is kept as it is.";
    } else if (file.outcome == FileRead::Outcome::missing && backup.outcome == FileRead::Outcome::unreadable) {
        unread = "The save file's backup " + backup_path.string() + " could not be read (" + backup.reason() +
                 "): the game plays on with an empty save, and saves nothing in this run, so that the "
                 "backup is kept as it is.";
    }
    {
        std::lock_guard lock(save.buffer_lock);
        // A shorter file leaves zeros after its end, never the previous file's bytes.
        std::fill(save.buffer.begin(), save.buffer.end(), 0);
        if (used.outcome == FileRead::Outcome::read) {
            std::copy_n(used.bytes.begin(), std::min(used.bytes.size(), save.buffer.size()), save.buffer.begin());
        }
    }
    {
        std::lock_guard lock(save.path_lock);
        save.keep_unread = !unread.empty();
    }
    if (!unread.empty()) osemu::show_error_message(unread);
}

void start_save_memory(uint8_t* rdram, std::string_view game_id) {
    if (save.writer_running.load()) {
        return;
    }
    if (!set_save_file_path("", game_id)) {
        osemu::fatal_exit("runtime/src/save_memory", __LINE__, "start_save_memory", 1);
    }
    {
        std::lock_guard lock(save.buffer_lock);
        save.buffer.assign(save_memory_size(get_save_type()), 0);
    }
    load_save_file();
    mark_file_current();
    static const bool flush_registered = std::at_quick_exit(flush_at_fatal_exit) == 0;
    (void)flush_registered;
    save.stop_requested.store(false);
    save.writer_running.store(true);
    save.writer = platform::start_needed_thread("save writer thread", save_writer_thread);
}

void stop_save_memory() {
    if (!save.writer.joinable()) {
        return;
    }
    save.stop_requested.store(true);
    save.writer.join();
    save.stop_requested.store(false);
}

bool flush_save_memory() {
    std::lock_guard lock(save.file_lock);
    return save.changes.load() == save.written || write_save_file_locked();
}

bool change_save_file(std::string_view sub_folder, std::string_view name) {
    if (!save_names_allowed(sub_folder, name)) {
        return false;
    }
    if (save.writer_running.load()) {
        // The writer answers between rounds, after writing what was pending.
        save.swap_requested.signal();
        while (!save.swap_ready.tryWait() && !save.swap_ready.wait(gather_window_us)) {
            if (!save.writer_running.load()) {
                break;
            }
        }
    }
    // Changes the old file could not take stay with it rather than being lost
    // under the new file's contents.
    if (!flush_save_memory()) {
        return false;
    }
    set_save_file_path(sub_folder, name);
    load_save_file();
    mark_file_current();
    return true;
}

} // namespace recomp
