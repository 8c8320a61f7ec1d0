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
// up to the guard, which walks its path until it turns to face the player);
// and in the arena, the effects busy in the measured frames: none, the
// ambient zone's particle cluster running (the player stands facing the
// guard, with the cluster beyond it), or, with the cluster running, after
// the trap has cut the player in half (the two halves on the trap, each
// with its pulse, the guard on its path beyond them), or the gun's shots
// and their hits (the arena run's script: the player, placed a few steps
// from the guard and facing it, draws the gun and fires while Z is held;
// the tracers meet the guard, whose hits splatter, and it dies). Those
// frames are the reports between two moments of the room, and console
// memory at those moments and at the ones between them must show what the
// case claims (see check_moment): the case is not reported otherwise.
//
// The smoke run (support/smoke_run.h) runs the first case only, for as
// long as the first room of play takes to give a few reports, and waits
// for the program without a limit of its own.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/characters/character_record.h"
#include "game/effects/emitters.h"
#include "game/framework/particle_clusters.h"
#include "game/kit.h"
#include "host/hooks/game_ram.h"
#include "integration/arena_script.h"
#include "integration/listed_objects.h"
#include "support/smoke_run.h"
#include "support/temp_folder.h"
#include "support/test_cartridge.h"
#include "xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

namespace tc = test::test_cart;
namespace cr = game::character_record;
using game::vaddr;

// Game seconds of the run. It runs in lockstep: each retrace comes as soon
// as the console waits for it, so the frame rate is what the work allows,
// not the 60 Hz clock's, and the presses fall on the same game moments
// however fast the machine is.
constexpr int run_seconds = 40;
constexpr auto wall_limit = std::chrono::seconds(300);
// The first room of play is reached the front end's own way about 12 s of
// game time in; the arena about 15 s in (test::arena::arena_warp). The
// smoke run ends 3 s into the room, its reports a tenth of a second each.
constexpr int smoke_run_seconds = 15;
constexpr const char* smoke_report_seconds = "0.1";

// What the arena's measured frames hold besides the two characters.
enum Effects : int64_t { no_effects = 0, cluster_running = 1, after_the_cut = 2, the_shots = 3 };

// The effects cases run longer: a report covers up to two seconds of wall
// time, 6 to 12 s of game time at these rates, and only the reports wholly
// inside the measured span count: the span runs from its first moment to
// its last, in seconds of the arena (an 8 MB dump of console memory each, a
// few milliseconds of a two-second report). The shots are busy only from
// the first tracer, about 19.5 s into the arena, until the guard is removed
// some 3 s later: their case has the probe report every quarter second
// (0.25 to 0.7 s of game time) and runs only as long as it needs. A shot
// comes about twice a second and its effects and its hit's last some 0.4 to
// 0.6 s, so the shots' moments fall on a shot's effects (at 20 s, 21.2 s
// and 21.8 s there are none).
struct Span {
    std::vector<double> moments;
    int run_seconds;
    const char* report_seconds;
};
const Span effects_span = {{7, 17, 27, 37, 47, 57}, 75, "2"};
const Span shots_span = {{19.6, 20.6, 21.6, 22.2}, 40, "0.25"};
const Span& span_of(Effects effects) { return effects == the_shots ? shots_span : effects_span; }
constexpr size_t console_ram = 8u << 20;

// Where the player is placed (FENNIK_TEST_PLACE), in seconds of the run,
// facing the guard's side (-z): through room 1's warp into the arena, which
// it enters about 15.4 s in; 17 s in, into the ambient zone, whose entry
// starts the cluster for the rest of the room. A camera turns to look from
// where it was to where the player is now, so to stand facing the guard
// with the cluster beyond it the player is first placed far behind that
// place (the camera turns round) and then there (it turns back). After the
// cut the first place lies beyond the trap on the line from the guard's
// path: the camera looks past the halves at the path (and at the cluster,
// which the striped panel hides).
constexpr uint16_t towards_guard = 0x4000;
std::string placements(Effects effects) {
    std::string out = test::arena::arena_warp;
    const auto place = [&](double at, int x, int y, int z) {
        char entry[64];
        std::snprintf(entry, sizeof entry, ";%.1f:%d:%d:%d:%u", at, x, y, z, towards_guard);
        out += entry;
    };
    if (effects == no_effects) return out;
    if (effects == the_shots) return out + ";" + test::arena::facing_the_guard;
    place(17, tc::cluster_zone_x, tc::floor_height, tc::cluster_zone_z);
    if (effects == cluster_running) {
        place(18, 0, tc::floor_height, 2000);
        place(19.5, 0, tc::floor_height, -1000);
    } else {
        place(18, -2400, tc::floor_height, 1100);
        place(19.5, tc::trap_x, tc::floor_height + tc::trap_height + 1, tc::trap_z);
    }
    return out;
}

// The moments of the measured span, as snapshot labels of the arena.
std::vector<std::string> measured_moments(Effects effects) {
    std::vector<std::string> labels;
    if (effects == no_effects) return labels;
    for (const double t : span_of(effects).moments) {
        char label[32];
        std::snprintf(label, sizeof label, "%g@%u", t, tc::arena_room);
        labels.push_back(label);
    }
    return labels;
}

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

// The [timing] reports of the run's standard output from the measured
// frames. A room change closes the probe's window (reported when it spans a
// second or more, before the "[room]" line), so a report after "[room] .. ->
// measured" and before the next change holds that room's frames only; the
// room's first report, which holds its loading, is left out when the room
// has later ones. With moments, the frames are those between the first
// moment's "[snap]" line and the last one's: the report in progress at the
// first holds frames from before it and is left out.
void read_reports(const std::string& out, uint32_t measured_room, const std::vector<std::string>& moments, Run& run) {
    bool in_room = false, in_span = false;
    std::vector<double> rates, logic;
    const auto close = [&] {
        const size_t skip = !moments.empty() || rates.size() > 1 ? 1 : 0;
        if (rates.size() >= skip) {
            run.rates.insert(run.rates.end(), rates.begin() + skip, rates.end());
            run.logic_ms.insert(run.logic_ms.end(), logic.begin() + skip, logic.end());
        }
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
            if (in_span) close();
            in_room = entered == measured_room;
            in_span = in_room && moments.empty();
        } else if (!moments.empty() && in_room && line == "[snap] " + moments.front()) {
            in_span = true;
        } else if (!moments.empty() && in_span && line == "[snap] " + moments.back()) {
            close();
            in_span = false;
        } else if (in_span && std::sscanf(line.c_str(), "[timing] frames/s %lf", &rate) == 1 &&
                   cpu != std::string::npos && std::sscanf(line.c_str() + cpu, "game thread CPU %lf", &cpu_ms) == 1) {
            rates.push_back(rate);
            logic.push_back(cpu_ms);
        }
    }
    if (in_span && moments.empty()) close();
}

// The character classes of a player and of a cut character's two halves.
constexpr uint32_t player_class = 1, half_class = 40;

// Whether the game's own cull shows a character in view 0 this frame (bit 0
// of its hidden bits clear: inside the view and not faded out).
bool in_view(uint8_t* rdram, vaddr c) { return (game::load(rdram, c, cr::idle_bits) & 1) == 0; }

// The guard's state at a moment: absent, alive, or dead with its body
// fading out (still drawn until it is removed).
enum class Guard { absent, alive, dying };
Guard guard_at(uint8_t* rdram, vaddr c) {
    const uint32_t cls = game::load(rdram, c, cr::class_word);
    if (cls == 0 || game::load(rdram, c, cr::type) != tc::guard_type) return Guard::absent;
    if (cls == test::arena::fading_body) return Guard::dying;
    return game::load(rdram, c, cr::life) > 0 ? Guard::alive : Guard::absent;
}

// The shots' effects and their hits' splatter listed in any group.
size_t shot_and_hit_effects(uint8_t* rdram) {
    size_t count = 0;
    for (const uint32_t cls : test::arena::shot_classes) count += test::listed_objects(rdram, cls).size();
    return count + test::listed_objects(rdram, test::arena::spray_class).size() +
           test::listed_objects(rdram, test::arena::chunk_class).size();
}

// What console memory at a measured moment lacks of what the case claims
// (empty when nothing): the arena; both characters (the player, or both its
// halves, and the guard) inside view 0; with the shots, the guard alive
// (and in view) or dying, and at least one of the shots' effects or their
// hits' listed; otherwise the cluster, its controller seen in view 0 and
// its sprites, and after the cut the halves' pulses, each a ribbon emitter
// on a half.
std::string check_moment(uint8_t* rdram, Effects effects) {
    if (game::read_u32(rdram, fennik::game_ram::current_room) != tc::arena_room) return "not in the arena";
    const uint32_t player_is = effects == after_the_cut ? half_class : player_class;
    std::vector<vaddr> players;
    bool players_seen = true, guard_seen = false;
    Guard guard = Guard::absent;
    for (uint32_t slot = 0; slot < game::character_data::slot_count; slot++) {
        const vaddr c = game::character_of_slot(slot);
        const uint32_t cls = game::load(rdram, c, cr::class_word);
        if (cls == player_is) {
            players.push_back(c);
            players_seen = players_seen && in_view(rdram, c);
        } else if (const Guard g = guard_at(rdram, c); g != Guard::absent) {
            guard = g;
            guard_seen = guard_seen || in_view(rdram, c);
        }
    }
    if (players.size() != (effects == after_the_cut ? 2u : 1u)) return effects == after_the_cut ? "not cut in half" : "no player";
    if (!players_seen) return "the player not in view";
    if (guard == Guard::absent) return "no guard, alive or dying";
    if (effects == the_shots) {
        if (guard == Guard::alive && !guard_seen) return "the guard not in view";
        if (shot_and_hit_effects(rdram) == 0) return "no shot or hit effect";
        return {};
    }
    if (guard == Guard::dying) return "the guard dying";
    if (!guard_seen) return "the guard not in view";
    const std::vector<vaddr> controllers = test::listed_objects(rdram, 0, game::cluster_controller::class_no);
    if (controllers.empty()) return "no cluster";
    if ((game::load(rdram, controllers.front(), game::cluster_controller::view_mask) & 1) == 0) return "the cluster not in view";
    if (test::listed_objects(rdram, 0, game::cluster_sprite::class_no).empty()) return "no cluster sprites";
    if (effects != after_the_cut) return {};
    std::vector<vaddr> owners;
    for (const vaddr e : test::listed_objects(rdram, 0, game::ribbon_emitter::object_class)) {
        owners.push_back(game::load(rdram, e, game::ribbon_emitter::owner));
    }
    std::sort(owners.begin(), owners.end());
    std::sort(players.begin(), players.end());
    if (owners != players) return "not a pulse on each half";
    return {};
}

Run run_game(int width, int height, uint32_t room, Effects effects) {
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
    // The measured moments' pictures are there already: the harness waits
    // for a moment's picture before the game goes on, and only its dump of
    // console memory is wanted.
    const std::vector<std::string> moments = measured_moments(effects);
    const fs::path snap = folder / "snap";
    fs::create_directories(snap);
    std::string snap_at;
    for (const std::string& label : moments) {
        write_file(snap / ("t" + label + ".png"), "");
        snap_at += (snap_at.empty() ? "" : ",") + label;
    }
    const int game_seconds =
        bench::smoke_run() ? smoke_run_seconds : effects == no_effects ? run_seconds : span_of(effects).run_seconds;
    const char* report_seconds = bench::smoke_run() ? smoke_report_seconds
                                 : moments.empty()  ? nullptr
                                                    : span_of(effects).report_seconds;
    // In the arena without effects the player walks up to the guard; with
    // them it is placed (see placements), and for the shots it plays the
    // arena run's script.
    const std::string walk = room == tc::arena_room && effects == no_effects ? ",+4:y=80:3.4:3" : "";
    const std::string script = effects == the_shots ? test::arena::arena_script() : test::front_end_into_play_presses() + walk;
    // The sanitizer build's program keeps the window system's allocations to
    // its end, as the whole-boot test allows.
    std::string environment = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server.display() +
                              " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 FENNIK_PROBE=1 FENNIK_LOCKSTEP=1"
                              " FENNIK_WINDOW_SIZE=" + std::to_string(width) + "x" + std::to_string(height) +
                              " FENNIK_INPUT_SCRIPT='" + script + "'" +
                              (room == tc::arena_room ? " FENNIK_TEST_PLACE='" + placements(effects) + "'" : std::string()) +
                              (moments.empty() ? std::string()
                                               : " FENNIK_SNAP_AT='" + snap_at + "' FENNIK_SNAP_DIR='" + snap.string() +
                                                     "' FENNIK_RDRAM_DUMP=1") +
                              (report_seconds == nullptr ? std::string() : std::string(" FENNIK_PROBE_SECONDS=") + report_seconds);
    const char* software_device = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (fs::exists(software_device)) environment += std::string(" VK_ICD_FILENAMES=") + software_device;
    const std::string line = "cd / && exec env -u XDG_DATA_HOME " + environment + " '" + GAME_WITH_TEST_CART + "' --rom '" +
                             (folder / "cart.z64").string() + "' --seconds " + std::to_string(game_seconds) + " >'" +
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
        if (!bench::smoke_run() && std::chrono::steady_clock::now() - start > wall_limit) {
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
    read_reports(out, room, moments, run);
    unsigned retraces = 0;
    if (const size_t quit = out.find("[host] " + std::to_string(game_seconds) + " seconds, "); quit != std::string::npos) {
        std::sscanf(out.c_str() + quit + 7, "%*u seconds, %u VIs", &retraces);
    }
    run.retraces_per_second = retraces / run.wall_seconds;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || run.rates.empty()) {
        const std::string err = read_text(folder / "err");
        run.error = "the program ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    " after " + std::to_string(run.rates.size()) + " frame reports in the room: " +
                    err.substr(err.size() > 400 ? err.size() - 400 : 0);
        return run;
    }
    for (const std::string& label : moments) {
        const std::string ram = read_text(snap / ("t" + label + ".rdram"));
        const std::string missing =
            ram.size() != console_ram ? "no console memory"
                                      : check_moment(reinterpret_cast<uint8_t*>(const_cast<char*>(ram.data())), effects);
        if (!missing.empty()) {
            run.error = "at " + label + " of the measured frames: " + missing;
            return run;
        }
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
    const auto effects = static_cast<Effects>(state.range(3));
    Run run;
    for (auto _ : state) {
        run = run_game(width, height, room, effects);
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
    const char* const busy[] = {"", ", the cluster running", ", the cluster running, after the cut", ", the gun's shots and hits"};
    state.SetLabel("room " + std::to_string(room) + busy[effects]);
}
// The cases; the smoke run takes the first.
void cases(benchmark::internal::Benchmark* b) {
    const std::vector<int64_t> all[] = {
        {320, 240, tc::play_room, no_effects},       {1600, 900, tc::play_room, no_effects},
        {320, 240, tc::arena_room, no_effects},      {1600, 900, tc::arena_room, no_effects},
        {320, 240, tc::arena_room, cluster_running}, {1600, 900, tc::arena_room, cluster_running},
        {320, 240, tc::arena_room, after_the_cut},   {1600, 900, tc::arena_room, after_the_cut},
        {320, 240, tc::arena_room, the_shots},       {1600, 900, tc::arena_room, the_shots},
    };
    for (const std::vector<int64_t>& args : all) {
        b->Args(args);
        if (bench::smoke_run()) return;
    }
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"width", "height", "room", "effects"})
    ->Apply(cases)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
