// The test harness's set-up and per-retrace tick.
#include "host/settings/test_harness.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "game/host_hooks.h"
#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/settings/game_clock.h"
#include "osemu/clock.h"
#include "osemu/lockstep.h"
#include "prism/host_values.h"
#include "test_harness_state.h"

namespace fennik {

namespace harness {

State current_state;

} // namespace harness

namespace {

using harness::State;

constexpr uint32_t weapon_pointer = 0x800CC5EC; // word: player 1's weapon record
constexpr uint32_t weapon_kind_offset = 0x78;   // byte
// Long enough for a capture tool on a loaded machine, which may wait for the
// renderer to show the frame first; it only ends a hold no tool answers.
constexpr auto snapshot_wait_limit = std::chrono::seconds(60);
constexpr uint32_t snapshot_poll_ms = 20;

std::atomic<uint64_t> stick_pair{0};
std::atomic<uint32_t> run_speed{1};

void run_pokes(const State& s, uint8_t* rdram, uint32_t retrace) {
    for (const harness::Poke& poke : s.pokes) {
        if (poke.retrace != retrace) continue;
        uint8_t& byte = guest<uint8_t>(rdram, poke.address);
        byte = static_cast<uint8_t>(byte + poke.delta);
        std::printf("[testing] poke %08X += %d\n", poke.address, poke.delta);
    }
}

void run_gun(const State& s, uint8_t* rdram, uint32_t retrace) {
    if (s.gun_seconds <= 0 || harness::retrace_of(s.gun_seconds) != retrace) return;
    const uint32_t kind = game::read_u32(rdram, weapon_pointer) + weapon_kind_offset;
    if (!harness::in_console_ram(kind, 1)) {
        std::printf("[testing] no weapon record (%08X); weapon state not set\n", kind - weapon_kind_offset);
        return;
    }
    game::write_u8(rdram, kind, static_cast<uint8_t>(s.gun_value));
    std::printf("[testing] weapon state %02X\n", s.gun_value);
}

// One pass over console RAM at a whole second, replacing every occurrence;
// a pass that finds nothing is tried again at the next second.
void run_text_replacement(State& s, uint8_t* rdram, uint32_t retrace) {
    const int64_t from = harness::retrace_of(s.text_seconds);
    if (s.text_seconds <= 0 || s.text_done || s.text_find.empty() || retrace % 60 != 0 || from < 0 ||
        retrace < from)
        return;
    constexpr uint32_t ram_size = harness::ram_end - harness::ram_start;
    // Console order, so the search sees what the game sees; replacements
    // are made in the copy too, as a scan in place would see them.
    std::vector<uint8_t> ram(ram_size);
    game::read_bytes(rdram, harness::ram_start, ram.data(), ram.size());
    const std::vector<uint8_t>& find = s.text_find;
    const std::vector<uint8_t>& replace = s.text_replace;
    auto at = ram.begin();
    // Every start where the bytes fit, the last one included.
    while ((at = std::search(at, ram.end(), find.begin(), find.end())) != ram.end()) {
        const size_t offset = static_cast<size_t>(at - ram.begin());
        const size_t count = std::min(replace.size(), ram.size() - offset);
        std::copy_n(replace.begin(), count, at);
        game::write_bytes(rdram, harness::ram_start + static_cast<uint32_t>(offset), replace.data(), count);
        std::printf("[testing] text replaced at %08X\n", harness::ram_start + static_cast<uint32_t>(offset));
        s.text_done = true;
        ++at;
    }
}

// True once the file is there; a status error counts as not yet.
bool picture_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void write_memory_dump(const std::filesystem::path& path, const uint8_t* rdram) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(rdram, 1, harness::ram_end - harness::ram_start, file);
    std::fclose(file);
}

// Holds the retrace (and with it the game) until the outside capture tool
// has written the picture, or for 60 s of wall time. In lockstep the clock
// stands still while the game waits: the limit is then the host's.
void wait_for_picture(const std::filesystem::path& path) {
    const bool host_time = osemu::lockstep();
    const auto elapsed = [host_time, wall = std::chrono::steady_clock::now(), start = osemu::time_since_start()] {
        return host_time ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall).count()
                         : osemu::time_since_start() - start;
    };
    const int64_t limit = std::chrono::nanoseconds(snapshot_wait_limit).count();
    while (!picture_exists(path) && elapsed() < limit) {
        osemu::sleep_milliseconds(snapshot_poll_ms);
    }
}

// Whether the next snapshot is due. One of a room counts the game's ticks
// since the retraces first saw the game in that room: game time, which a
// slow machine stretches as it stretches the game.
bool snapshot_due(State& s, uint8_t* rdram, uint32_t clock) {
    const harness::Snapshot& next = s.snapshots[s.next_snapshot];
    if (next.room < 0) return clock >= next.when;
    if (rdram == nullptr || game::read_u32(rdram, game_ram::current_room) != static_cast<uint32_t>(next.room)) return false;
    return game::read_u32(rdram, game_ram::ticks_total) - s.seen_room_ticks >= next.when;
}

void run_snapshots(State& s, uint8_t* rdram, uint32_t retrace) {
    if (rdram != nullptr) {
        if (const uint32_t room = game::read_u32(rdram, game_ram::current_room); room != s.seen_room) {
            s.seen_room = room;
            s.seen_room_ticks = game::read_u32(rdram, game_ram::ticks_total);
        }
    }
    uint32_t clock = retrace;
    if (s.snapshot_in_room) {
        if (rdram == nullptr || game::read_u32(rdram, game_ram::current_room) != s.snapshot_room) return;
        clock = game::read_u32(rdram, game_ram::room_timer);
    }
    if (s.snapshots.empty()) return;
    if (clock % 60 == 0) std::printf("[time] %u\n", clock / 60);
    if (s.next_snapshot >= s.snapshots.size() || !snapshot_due(s, rdram, clock)) return;

    const harness::Snapshot& snapshot = s.snapshots[s.next_snapshot++];
    std::printf("[snap] %s\n", snapshot.label.c_str());
    // Without a folder there is nowhere to look for the picture.
    if (s.snapshot_folder.empty()) return;
    if (std::getenv("FENNIK_RDRAM_DUMP") != nullptr && rdram != nullptr) {
        write_memory_dump(s.snapshot_folder / ("t" + snapshot.label + ".rdram"), rdram);
    }
    wait_for_picture(s.snapshot_folder / ("t" + snapshot.label + ".png"));
}

void run_tick(State& s, uint8_t* rdram, uint32_t retrace) {
    if (s.speed > 1 && s.speed_until >= 0 && retrace / 60.0 >= s.speed_until) {
        s.speed = 1;
        run_speed = 1;
        osemu::set_time_speed(1);
        std::printf("[testing] real speed from %.1f s\n", retrace / 60.0);
    }
    if (rdram != nullptr) {
        run_pokes(s, rdram, retrace);
        run_gun(s, rdram, retrace);
        run_text_replacement(s, rdram, retrace);
        if (s.log_window) {
            const int32_t timer = game::read_s32(rdram, game_ram::room_timer);
            const bool inside = game::read_u32(rdram, game_ram::current_room) == s.log_room && s.log_first <= timer &&
                                timer <= s.log_last;
            Prism::host_values::test_harness_capture_window.store(inside ? 1 : 0, std::memory_order_relaxed);
        }
    }
    run_snapshots(s, rdram, retrace);
}

} // namespace

void test_harness_setup() {
    State& s = harness::state();
    harness::read_variables(s);
    if (s.lockstep) {
        osemu::set_lockstep(true);
        Prism::host_values::compile_shaders_before_ram_frames.store(1, std::memory_order_relaxed);
        std::printf("[testing] lockstep: retraces follow the console's work\n");
    }
    if (!s.hash_path.empty()) {
        s.hash_file = std::fopen(s.hash_path.c_str(), "w");
        if (s.hash_file == nullptr) std::printf("[testing] FENNIK_FRAME_HASHES: cannot write %s\n", s.hash_path.c_str());
    }
    run_speed = s.speed;
    if (s.speed > 1) osemu::set_time_speed(s.speed);
}

void test_harness_tick(uint8_t* rdram) {
    const uint32_t retrace = advance_game_clock();
    State& s = harness::state();
    if (s.tick_work) run_tick(s, rdram, retrace);
}

uint32_t test_run_speed() { return run_speed.load(std::memory_order_relaxed); }

void input_script_sticks(float x, float y) {
    stick_pair.store(uint64_t{std::bit_cast<uint32_t>(x)} << 32 | std::bit_cast<uint32_t>(y),
                     std::memory_order_relaxed);
}

bool input_script_sticks_get(float* x, float* y) {
    const uint64_t pair = stick_pair.load(std::memory_order_relaxed);
    *x = std::bit_cast<float>(static_cast<uint32_t>(pair >> 32));
    *y = std::bit_cast<float>(static_cast<uint32_t>(pair));
    return *x != 0.0f || *y != 0.0f;
}

void install_diagnostic_hooks() {
    game::hooks::continue_probe.install(continue_probe);
    game::hooks::goto_probe.install(goto_probe);
    game::hooks::camera_flags_test.install(camera_flags_test);
}

void reset_test_harness() {
    if (harness::state().hash_file != nullptr) std::fclose(harness::state().hash_file);
    if (harness::state().lockstep) osemu::set_lockstep(false);
    Prism::host_values::compile_shaders_before_ram_frames = 0;
    harness::state() = State{};
    run_speed = 1;
    stick_pair = 0;
    Prism::host_values::test_harness_capture_window = 0;
    reset_game_clock();
}

} // namespace fennik
