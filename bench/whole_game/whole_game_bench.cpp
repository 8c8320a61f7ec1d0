// Frames per second of the whole game: the game's own code on the test
// cartridge, game logic, audio and the renderer together, the renderer on
// llvmpipe in a window of a private X server. The program runs with the
// retraces sped up, so that the game is never held waiting for one and the
// frames it finishes a second of wall time are what it can do; each
// [timing] report of the frame probe covers up to two seconds of one room,
// and only the measured room's count (see read_reports). The rate is given
// over the game's 30 Hz frame ("ofGameFrameRate") and over the 60 retraces a
// second of the console's video ("ofRetraceRate"): 1 or more and every
// frame, or every retrace, could get a picture of its own. Sound is made as
// usual; only its output is left out while the retraces are sped up. "gameLogicMsPerFrame" is the game logic alone:
// the processor time of the game's main thread a frame, from the same
// reports (the program has no mode that leaves the renderer out).
//
// The cases are the output resolutions: the window's size, the renderer's
// resolution following it ("Auto": 320x240 is drawn at the console's 240
// lines, 1600x900 at four times them, 16:9, and scaled to the window); and
// the room measured: the first room of play, or the arena with both its
// characters in view (the player, placed in room 1's warp into it, walks
// up to the guard, which walks its path until it turns to face the player).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_cartridge.h"
#include "xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

namespace tc = test::test_cart;

// Game seconds of the run. It runs in lockstep: each retrace comes as soon
// as the console waits for it, so the frame rate is what the work allows,
// not the 60 Hz clock's, and the presses fall on the same game moments
// however fast the machine is.
constexpr int run_seconds = 40;
constexpr auto wall_limit = std::chrono::seconds(300);
// The first room of play is reached the front end's own way about 12 s of
// game time in; the arena about 15 s in.
constexpr const char* arena_warp = "FENNIK_TEST_PLACE=15:2500:120:2500:0";

std::string read_text(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

struct Run {
    std::string error;
    std::vector<double> rates;     // frames/s of each report counted
    std::vector<double> logic_ms;  // the game thread's processor time a frame, the same reports
    double retraces_per_second = 0;
    double cpu_seconds = 0;     // every thread of the program
    double wall_seconds = 0;
};

void write_file(const fs::path& path, const std::string& text) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The [timing] reports of the run's standard output from the measured room.
// A room change closes the probe's window (reported when it spans a second
// or more, before the "[room]" line), so a report after "[room] .. ->
// measured" and before the next change holds that room's frames only; the
// room's first report, which holds its loading, is left out when the room
// has later ones.
void read_reports(const std::string& out, uint32_t measured_room, Run& run) {
    bool in_room = false;
    std::vector<double> rates, logic;
    const auto close_room = [&] {
        const size_t skip = rates.size() > 1 ? 1 : 0;
        run.rates.insert(run.rates.end(), rates.begin() + skip, rates.end());
        run.logic_ms.insert(run.logic_ms.end(), logic.begin() + skip, logic.end());
        rates.clear();
        logic.clear();
    };
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        unsigned left = 0, entered = 0;
        double rate = 0, cpu_ms = 0;
        const size_t cpu = line.find("game thread CPU ");
        if (std::sscanf(line.c_str(), "[room] %x -> %x", &left, &entered) == 2) {
            close_room();
            in_room = entered == measured_room;
        } else if (in_room && std::sscanf(line.c_str(), "[timing] frames/s %lf", &rate) == 1 &&
                   cpu != std::string::npos && std::sscanf(line.c_str() + cpu, "game thread CPU %lf", &cpu_ms) == 1) {
            rates.push_back(rate);
            logic.push_back(cpu_ms);
        }
    }
    close_room();
}

Run run_game(int width, int height, uint32_t room) {
    Run run;
    rhitest::Xvfb server;
    if (!server.start(run.error)) return run;
    test::TempFolder folder;
    const fs::path data = folder / "home" / ".local" / "share" / "FennikLNOEncore";
    fs::create_directories(data);
    // Custom, so that no preset sets the resolution: it follows the window.
    // Each game frame is drawn once (no frames in between) and without
    // multisampling, which llvmpipe lacks the sample positions for.
    write_file(data / "fennik.json",
               "{\n    \"experience\": \"Custom\",\n    \"skip_any_cutscene\": false,\n    \"skip_intro\": false\n}\n");
    write_file(data / "graphics.json", "{\n    \"res_option\": \"Auto\",\n    \"ar_option\": \"Expand\",\n"
                                       "    \"rr_option\": \"Original\",\n    \"msaa_option\": \"None\",\n"
                                       "    \"ds_option\": 0\n}\n");
    const test::TestCartridge& cart = test::test_cartridge();
    if (std::FILE* rom = std::fopen((folder / "cart.z64").c_str(), "wb")) {
        std::fwrite(cart.image.data(), 1, cart.image.size(), rom);
        std::fclose(rom);
    }
    // The sanitizer build's program keeps the window system's allocations to
    // its end, as the whole-boot test allows.
    std::string environment = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server.display() +
                              " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 FENNIK_PROBE=1 FENNIK_LOCKSTEP=1"
                              " FENNIK_WINDOW_SIZE=" + std::to_string(width) + "x" + std::to_string(height) +
                              " FENNIK_INPUT_SCRIPT='" + test::front_end_into_play_presses() +
                              (room == tc::arena_room ? ",+4:y=80:3.4:3' " + std::string(arena_warp) : std::string("'"));
    const char* software_device = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (fs::exists(software_device)) environment += std::string(" VK_ICD_FILENAMES=") + software_device;
    const std::string line = "cd / && exec env -u XDG_DATA_HOME " + environment + " '" + GAME_WITH_TEST_CART + "' --rom '" +
                             (folder / "cart.z64").string() + "' --seconds " + std::to_string(run_seconds) + " >'" +
                             (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        run.error = "cannot start the program";
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() - start > wall_limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.error = "the program did not end in time";
            return run;
        }
        struct timespec pause = {0, 20'000'000};
        nanosleep(&pause, nullptr);
    }
    run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    run.cpu_seconds = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);

    const std::string out = read_text(folder / "out");
    read_reports(out, room, run);
    unsigned retraces = 0;
    if (const size_t quit = out.find("[host] " + std::to_string(run_seconds) + " seconds, "); quit != std::string::npos) {
        std::sscanf(out.c_str() + quit + 7, "%*u seconds, %u VIs", &retraces);
    }
    run.retraces_per_second = retraces / run.wall_seconds;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.rates.empty()) {
        const std::string err = read_text(folder / "err");
        run.error = "the program ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    " after " + std::to_string(run.rates.size()) + " frame reports in the room: " +
                    err.substr(err.size() > 400 ? err.size() - 400 : 0);
    }
    return run;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

// One game frame of the measured room at the output resolution the two
// arguments give.
void BM_GameFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const uint32_t room = static_cast<uint32_t>(state.range(2));
    Run run;
    for (auto _ : state) {
        run = run_game(width, height, room);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        const double rate = mean(run.rates);
        state.SetIterationTime(1.0 / rate);  // a frame's wall time
        state.counters["framesPerSecond"] = rate;
        state.counters["ofGameFrameRate"] = rate / 30.0;
        state.counters["ofRetraceRate"] = rate / 60.0;
        state.counters["gameLogicMsPerFrame"] = mean(run.logic_ms);
        state.counters["reports"] = double(run.rates.size());
        // The retraces the work allowed: in lockstep each frame takes as
        // many retraces as the game's frame asks for.
        state.counters["retracesPerSecond"] = run.retraces_per_second;
        state.counters["busyCores"] = run.cpu_seconds / run.wall_seconds;
    }
    state.SetLabel("room " + std::to_string(room));
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"width", "height", "room"})
    ->Args({320, 240, tc::play_room})
    ->Args({1600, 900, tc::play_room})
    ->Args({320, 240, tc::arena_room})
    ->Args({1600, 900, tc::arena_room})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
