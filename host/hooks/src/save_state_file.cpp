// The save-state file around the runtime's image, its writer and reader, and
// the save-state log they and the request machine share.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "host/hooks/save_states.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/version.h"

namespace fennik {

namespace {

std::mutex writer_mutex;

struct SaveStateLog {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool opened = false;  // the file was tried (it may have failed)
};
SaveStateLog state_log;

void append_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void append_u64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t read_u32(std::span<const uint8_t> bytes, uint64_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::vector<uint8_t> file_image(const std::vector<uint8_t>& image) {
    const std::string version = recomp::get_project_version().to_string();
    std::vector<uint8_t> out;
    out.reserve(image.size() + 256);
    out.insert(out.end(), std::begin(SaveStateFile::magic), std::end(SaveStateFile::magic));
    append_u32(out, SaveStateFile::envelope_version);
    append_u32(out, static_cast<uint32_t>(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    append_u64(out, static_cast<uint64_t>(std::time(nullptr)));
    append_u32(out, static_cast<uint32_t>(image.size()));
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

namespace {
void write_state(const SaveStateJob& job) {
    const std::vector<uint8_t> bytes = file_image(job.image);
    std::filesystem::path temporary = job.target;
    temporary += ".new";
    std::error_code ignored;  // a folder that cannot be made shows as a failed write
    std::filesystem::create_directories(job.target.parent_path(), ignored);

    // A short write must never be renamed over the slot's good state, and
    // the rename must not reach the disk before the bytes it names (a power
    // cut would leave the slot empty). A failure leaves the slot as it was
    // and no 8 MiB ".new" file beside it.
    const std::string slot = savestate_slot_name(job.target);
    std::string problem;
    switch (recomp::replace_file(job.target, temporary, bytes, problem)) {
    case recomp::FileReplacement::temporary_not_written:
        savestate_log("couldn't write %s (%s)", temporary.string().c_str(), problem.c_str());
        savestate_notice(slot + " not saved: " + temporary.string() + " cannot be written (" + problem + ")");
        return;
    case recomp::FileReplacement::not_replaced:
        savestate_log("couldn't replace %s (%s)", job.target.string().c_str(), problem.c_str());
        savestate_notice(slot + " not saved: " + problem);
        return;
    case recomp::FileReplacement::replaced: break;
    }
    savestate_log("written %s (%zu bytes)", job.target.string().c_str(), bytes.size());
    savestate_notice(slot + " saved");
}
} // namespace

void savestate_write(const SaveStateJob& job) noexcept {
    std::lock_guard lock(writer_mutex);
    // Run on a game thread in lockstep and on a writer thread otherwise:
    // what cannot be had (the memory for the file's image) is told, never
    // thrown there.
    try {
        write_state(job);
    } catch (const std::exception& error) {
        savestate_log("couldn't write %s (%s)", job.target.c_str(), error.what());
        try {
            savestate_notice(savestate_slot_name(job.target) + " not saved: " + error.what());
        } catch (const std::exception&) {
            // The log line has said it.
        }
    }
}

bool savestate_parse(std::span<const uint8_t> file, const std::filesystem::path& path, std::vector<uint8_t>& image,
                     std::string& version, std::string& error) {
    // Every bound is computed in 64 bits: lengths near 2^32 cannot wrap into
    // a read outside the file.
    const uint64_t size = file.size();
    const bool accepted = [&] {
        if (size < 8 || std::memcmp(file.data(), SaveStateFile::magic, 8) != 0) return false;
        if (size < 12 || read_u32(file, 8) != SaveStateFile::envelope_version) return false;
        if (size < 16) return false;
        const uint64_t n = read_u32(file, 12);
        if (size < 28 + n) return false;
        const uint64_t m = read_u32(file, 24 + n);
        if (size < 28 + n + m) return false;
        version.assign(file.begin() + 16, file.begin() + static_cast<ptrdiff_t>(16 + n));
        image.assign(file.begin() + static_cast<ptrdiff_t>(28 + n), file.begin() + static_cast<ptrdiff_t>(28 + n + m));
        return true;
    }();
    if (!accepted) error = path.string() + " isn't a state this version can load";
    return accepted;
}

bool savestate_read(const std::filesystem::path& path, std::vector<uint8_t>& image, std::string& version,
                    std::string& error) {
    const recomp::FileRead file = recomp::read_file(path, recomp::max_data_file_size);
    if (file.outcome == recomp::FileRead::Outcome::missing) {
        error = "no state at " + path.string();
        return false;
    }
    if (file.outcome == recomp::FileRead::Outcome::unreadable) {
        error = path.string() + " cannot be read (" + file.reason() + ")";
        return false;
    }
    return savestate_parse(file.bytes, path, image, version, error);
}

void savestate_log(const char* format, ...) {
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    std::lock_guard lock(state_log.mutex);
    if (!state_log.opened) {
        // Tried once a run; what stands in the file's place (a pipe no one
        // reads, a folder) is passed over, never waited on, and said.
        state_log.opened = true;
        const std::filesystem::path path = recomp::get_app_folder_path() / "savestates_log.txt";
        std::string problem;
        state_log.file = recomp::open_log_file(path, problem);
        if (state_log.file == nullptr) {
            std::printf("[savestate] %s cannot be written (%s): this run's save-state lines are on the terminal only\n",
                        path.string().c_str(), problem.c_str());
        }
    }
    std::printf("[savestate] %s\n", message);
    std::fflush(stdout);
    if (state_log.file != nullptr) {
        std::fprintf(state_log.file, "%s\n", message);
        std::fflush(state_log.file);
    }
}

namespace {
struct Notice {
    std::mutex mutex;
    std::string text;
    std::chrono::steady_clock::time_point until{};
};
Notice notice;
} // namespace

std::string savestate_slot_name(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    const bool slot = stem.size() == 5 && stem.starts_with("slot") && stem[4] >= '1' && stem[4] <= '9' &&
                      path.extension() == ".state";
    return slot ? "Slot " + stem.substr(4) : path.filename().string();
}

void savestate_notice(const std::string& text) {
    std::lock_guard lock(notice.mutex);
    notice.text = text;
    notice.until = std::chrono::steady_clock::now() + savestate_notice_duration;
}

std::string savestate_notice_showing() {
    std::lock_guard lock(notice.mutex);
    return std::chrono::steady_clock::now() < notice.until ? notice.text : std::string();
}

void close_savestate_log() {
    std::lock_guard lock(state_log.mutex);
    if (state_log.file != nullptr) std::fclose(state_log.file);
    state_log.file = nullptr;
    state_log.opened = false;
}

} // namespace fennik
