// Frames per second of the whole game's front end: the game's own code on
// the test cartridge, game logic and the renderer together, the renderer on
// llvmpipe in a window of a private X server. The program runs with the
// retraces sped up, so that the game is never held waiting for one and the
// frames it finishes a second of wall time are what it can do; each
// [timing] report of the frame probe covers two seconds, the first (start-up
// and the first room's loading) left out. "ofRetraceBudget" is that rate over
// the 60 retraces a second of the console's video: 1 or more and every
// retrace could get a frame of its own. The logo room and then, by its own
// timing, the title room run.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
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

// Retrace seconds of the run; at the speed below about 8 s of wall time.
constexpr int run_seconds = 128;
constexpr auto wall_limit = std::chrono::seconds(120);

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
    std::vector<double> rates;  // frames/s of each report after the first
    double retraces_per_second = 0;
    double cpu_seconds = 0;     // every thread of the program
    double wall_seconds = 0;
};

Run run_front_end(int speed) {
    Run run;
    rhitest::Xvfb server;
    if (!server.start(run.error)) return run;
    test::TempFolder folder;
    const fs::path data = folder / "home" / ".local" / "share" / "FennikLNOEncore";
    fs::create_directories(data);
    if (std::FILE* settings = std::fopen((data / "fennik.json").c_str(), "w")) {
        std::fputs("{\n    \"experience\": \"Classic\",\n    \"skip_any_cutscene\": false,\n    \"skip_intro\": false\n}\n",
                   settings);
        std::fclose(settings);
    }
    const test::TestCartridge& cart = test::test_cartridge();
    if (std::FILE* rom = std::fopen((folder / "cart.z64").c_str(), "wb")) {
        std::fwrite(cart.image.data(), 1, cart.image.size(), rom);
        std::fclose(rom);
    }
    // The sanitizer build's program keeps the window system's allocations to
    // its end, as the whole-boot test allows.
    std::string environment = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server.display() +
                              " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 FENNIK_PROBE=1 FENNIK_SPEED=" +
                              std::to_string(speed);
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
    bool first = true;
    for (size_t at = out.find("[timing] frames/s "); at != std::string::npos; at = out.find("[timing] frames/s ", at + 1)) {
        double rate = 0;
        if (std::sscanf(out.c_str() + at, "[timing] frames/s %lf", &rate) != 1) continue;
        if (!first) run.rates.push_back(rate);
        first = false;
    }
    unsigned retraces = 0;
    if (const size_t quit = out.find("[host] " + std::to_string(run_seconds) + " seconds, "); quit != std::string::npos) {
        std::sscanf(out.c_str() + quit + 7, "%*u seconds, %u VIs", &retraces);
    }
    run.retraces_per_second = retraces / run.wall_seconds;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.rates.empty()) {
        const std::string err = read_text(folder / "err");
        run.error = "the program ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    " after " + std::to_string(run.rates.size()) + " frame reports: " +
                    err.substr(err.size() > 400 ? err.size() - 400 : 0);
    }
    return run;
}

void BM_FrontEndFrame(benchmark::State& state) {
    const int speed = static_cast<int>(state.range(0));
    Run run;
    for (auto _ : state) {
        run = run_front_end(speed);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        double sum = 0;
        for (double r : run.rates) sum += r;
        const double rate = sum / double(run.rates.size());
        state.SetIterationTime(1.0 / rate);  // a frame's wall time
        state.counters["framesPerSecond"] = rate;
        state.counters["ofRetraceBudget"] = rate / 60.0;
        // The retraces the sped-up clock gave: a frame rate near this over
        // the frame's retraces means the clock, not the game, set the pace.
        state.counters["retracesPerSecond"] = run.retraces_per_second;
        state.counters["busyCores"] = run.cpu_seconds / run.wall_seconds;
    }
}
BENCHMARK(BM_FrontEndFrame)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
