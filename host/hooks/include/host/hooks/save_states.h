#pragma once
// Save states of the running game for the player: nine slot files in
// "savestates" of the data folder, F5 saves, F6 picks the next slot, F7
// loads. A key (or a timed test variable) leaves a pending request; a game
// thread at its idle point captures or restores the game through the runtime,
// retrying while the game is busy; a detached writer thread puts the image
// into its file. Every step is logged as "[savestate] …" on standard output
// and in "savestates_log.txt". Off unless "savestates_enabled" exists in the
// data folder or a test variable asks for a state.
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

union SDL_Event;

namespace fennik {

// The file around the runtime's image, little-endian: "FLNOSTAT", envelope
// version 1 (u32), the writer's version text (u32 length, bytes), the wall
// clock in seconds (u64), the image (u32 length, bytes).
struct SaveStateFile {
    static constexpr char magic[8] = {'F', 'L', 'N', 'O', 'S', 'T', 'A', 'T'};
    static constexpr uint32_t envelope_version = 1;
};

struct SaveStateJob {
    std::filesystem::path target;
    std::vector<uint8_t> image;
};

// Writes `job.target` through a ".new" file and a rename, one write at a
// time; the outcome goes to the log. A failed write leaves the old target,
// and no ".new" file beside it. Never throws: what stops the write is told.
void savestate_write(const SaveStateJob& job) noexcept;
// Reads a state file: false with a message in `error` when it is missing,
// cannot be read (a folder in its place, say) or isn't a state this version
// can load. Bytes after the image are ignored.
bool savestate_read(const std::filesystem::path& path, std::vector<uint8_t>& image, std::string& version,
                    std::string& error);
// The same check on a file's bytes already in memory (`path` names it in the
// message).
bool savestate_parse(std::span<const uint8_t> file, const std::filesystem::path& path, std::vector<uint8_t>& image,
                     std::string& version, std::string& error);

// Reads the marker file and the test variables (FENNIK_TEST_STATE_SAVE
// "<seconds>:<path>", FENNIK_TEST_STATE_LOAD "<path>"); installs the runtime
// callback when either asks for states, and the key watch. Once, after the
// data folder is known.
void savestates_setup();
// The SDL event watch for F5, F6 and F7; always passes the event on. Without
// the marker the keys in play only show savestates_off_notice.
int savestate_key_watch(void* userdata, SDL_Event* event);
// "Save states are off: …": where the marker goes to turn them on.
std::string savestates_off_notice();
// Once per retrace: makes the timed test requests.
void savestate_test_tick();
// The runtime's thread-report callback, on a game thread at its idle point.
void savestate_runtime_callback(uint8_t* rdram);

// A request is dropped while another is pending. A load reads the file
// first and makes no request when that fails.
void savestate_queue_save(const std::filesystem::path& path);
void savestate_queue_load(const std::filesystem::path& path, int64_t timeout_seconds);

// "savestates/slot<N>.state" in the data folder.
std::filesystem::path savestate_slot_path(int slot);
// Tests read them: the slot the keys use (1 to 9) and the writer threads
// still running.
int savestate_current_slot();
int savestate_writers_running();

// One line to standard output and the log file, whole even when threads race.
void savestate_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the window tells of the last save, load or slot change ("Slot 3
// saved", "Slot 3 not loaded: …"), shown for a while as photo mode shows its
// notice. Any thread; empty once the time is up.
inline constexpr std::chrono::milliseconds savestate_notice_duration{2500};
void savestate_notice(const std::string& text);
std::string savestate_notice_showing();
// "Slot N" for a slot's file, else the file's name.
std::string savestate_slot_name(const std::filesystem::path& path);

// What the request machine asks of the runtime and the clock; tests give
// stand-ins. Null fields keep the real ones.
struct SaveStateRuntime {
    bool (*quiescent)() = nullptr;
    bool (*capture)(uint8_t* rdram, std::vector<uint8_t>& image, std::string& error) = nullptr;
    int (*restore)(uint8_t* rdram, std::span<const uint8_t> image, std::string& error) = nullptr;
    bool (*compatible)(std::span<const uint8_t> image) = nullptr;
    std::string (*running_threads)(uint8_t* rdram) = nullptr;
    std::string (*state_threads)(std::span<const uint8_t> image) = nullptr;
    int64_t (*steady_ns)() = nullptr;
};
void set_savestate_runtime(const SaveStateRuntime& runtime);

// Tests only: everything back to its start, the log file closed (it opens
// again in the data folder of the next line). No writer may be running.
void reset_savestates();

} // namespace fennik
