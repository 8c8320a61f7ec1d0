/*
 * Runs the whole game as a child process on an X server, plays it by script or by window input,
 * and collects what it printed, drew and played. A run goes through start(), launch() and
 * finish(), in that order. finish() loops until the child ends: serve() turns new memory dumps
 * into pages and new output into queued steps, and the loop then runs those steps. A step acts
 * through RunControl, whose waits call serve() again, so dumps are still answered while a step
 * waits. Time limits are stretched by pace(), measured from the program's own output.
 */
#include "whole_game_run.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "support/needs.h"
#include "support/test_cartridge.h"

// posix_spawn() gets this, so the child starts from the test process's environment.
extern char** environ;

namespace test {

namespace fs = std::filesystem;
using game::vaddr;

namespace {

constexpr vaddr current_room = 0x800BE9F0;
constexpr vaddr room_timer = 0x800E0A90;
constexpr vaddr frontend_screen = 0x800E0B94;

// Presents closer together than this are one burst; the renderer has shown
// what it was given once none came for this long.
constexpr auto presents_settled = std::chrono::milliseconds(300);
// What the program prints once its window's message modal is up.
constexpr const char* message_shown = "[probe] message shown in the window";
// A quiet machine's start of the run to the renderer's device line, under
// the sanitizers (the pace's measure before the game runs).
constexpr double quiet_start_seconds = 4.0;
// A start this many times a quiet one's without the device line has hung
// (a message waiting before the window, a device that never opens).
constexpr double start_pace_limit = 20.0;
// The test runner ends a case at 900 s (scripts/test.sh, scripts/lane.sh):
// the harness ends its runs a minute before that, saying why, and leaves
// the case the time to report.
constexpr auto case_time = std::chrono::seconds(840);
// The pause between two looks at the window that wait for a picture.
constexpr auto between_looks = std::chrono::milliseconds(100);
// The frames the window draws after the pointer's move before a picture
// holds what the move shows, and how long to wait for them at most.
constexpr int frames_after_move = 3;
constexpr auto frames_after_move_limit = std::chrono::seconds(10);
// The least game time over which the run's pace is measured, in retraces.
constexpr uint32_t pace_retraces = 120;
// The longest wait for a burst of presents to end; a game that never stops presenting is pictured
// after this all the same.
constexpr auto presents_wait_limit = std::chrono::seconds(10);
// How long the renderer may take to present the dump's frame: well inside
// the harness's 60 s hold of the game.
constexpr auto dumps_frame_limit = std::chrono::seconds(45);
constexpr int window_looks = 3;
constexpr const char* window_title = "Fennik LNO: Encore";

// When the case running now began: its first run's, or its suite's set-up's.
std::chrono::steady_clock::time_point case_started() {
    // The clock restarts whenever the name changes. During a suite's set-up the name is the
    // suite's alone, then it becomes "Suite.Case", so set-up time is not charged to the first
    // case.
    static std::string case_name;
    static std::chrono::steady_clock::time_point started;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    std::string name = tests.current_test_suite() != nullptr ? tests.current_test_suite()->name() : "";
    if (tests.current_test_info() != nullptr) name += std::string(".") + tests.current_test_info()->name();
    if (name != case_name || started == std::chrono::steady_clock::time_point{}) {
        case_name = name;
        started = std::chrono::steady_clock::now();
    }
    return started;
}

// The lines of the file from the byte offset on.
size_t lines_from(const fs::path& path, long offset) {
    // Only newline characters count, so a last line still being written is left out. A file that
    // cannot be opened gives 0.
    size_t lines = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, offset, SEEK_SET);
        for (int c; (c = std::fgetc(f)) != EOF;) lines += c == '\n';
        std::fclose(f);
    }
    return lines;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_whole_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// One of the game's two frame buffers, 16-bit pixels, as RGBA; empty when
// it does not lie in console memory.
std::vector<uint8_t> frame_buffer_rgba(uint8_t* rdram, uint32_t which, uint32_t width, uint32_t height) {
    // The table's address is moved into the 0x80000000 segment, which the console memory readers
    // here take. Only the lowest bit of which picks the buffer.
    const vaddr buffer = game::read_u32(rdram, game::framebuffer_table + 4 * (which & 1)) | 0x80000000u;
    std::vector<uint8_t> rgba;
    if (buffer + 2 * width * height > 0x80000000u + whole_console_ram) return rgba;
    rgba.reserve(size_t{4} * width * height);
    for (uint32_t i = 0; i < width * height; i++) {
        const uint16_t p = game::read_u16(rdram, buffer + 2 * i);
        // Red, green and blue are five bits each, at bits 11, 6 and 1, and are scaled to eight: 31
        // gives 255 and 16 gives 131. The lowest bit is ignored and the pixel is made opaque.
        for (const uint32_t shift : {11u, 6u, 1u}) rgba.push_back(static_cast<uint8_t>(((p >> shift) & 31) * 255 / 31));
        rgba.push_back(255);
    }
    return rgba;
}

bool write_rgba_png(const fs::path& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                          static_cast<int>(width * 4)) != 0;
}

} // namespace

// The dump is moved into the page first and read from there, so the page keeps the memory its
// fields came from, for project() and the present check to use later.
Page page_from_dump(const std::string& label, std::vector<uint8_t> ram) {
    Page page;
    page.label = label;
    page.ram = std::move(ram);
    uint8_t* rdram = page.ram.data();
    page.room = game::read_u32(rdram, current_room);
    page.timer = game::read_u32(rdram, room_timer);
    page.screen = game::read_u8(rdram, frontend_screen);
    page.width = game::read_u32(rdram, game::screen_width);
    page.height = game::read_u32(rdram, game::screen_height);
    // The buffer the parity does not name is taken as the one on show. With parity 0 that is
    // buffer 1, and buffer 0 goes to drawn_rgba; take_picture() compares the window with both.
    const uint32_t shown = game::read_u8(rdram, game::frame_parity) ^ 1;
    // A zero size, or one above 640 x 480, is not decoded and leaves both pictures empty.
    if (page.width != 0 && page.height != 0 && page.width <= 640 && page.height <= 480) {
        page.rgba = frame_buffer_rgba(rdram, shown, page.width, page.height);
        page.drawn_rgba = frame_buffer_rgba(rdram, shown ^ 1, page.width, page.height);
    }
    // An empty picture also zeroes the size, so the rest of the harness can test width alone to
    // see whether a page has a picture.
    if (page.rgba.empty()) page.width = page.height = 0;
    return page;
}

OnScreen project(const Page& page, const std::array<float, 3>& point) {
    namespace vr = game::viewport_record;
    // The readers take a pointer to non-const memory; nothing is written through it here.
    uint8_t* rdram = const_cast<uint8_t*>(page.ram.data());
    const vaddr m = game::view_proj_matrices;
    float out[4];
    for (uint32_t c = 0; c < 4; c++) {
        // The point is a row vector with a fourth component of 1, so the matrix's last row, at
        // offset 48, is added as it is.
        out[c] = game::read_f32(rdram, m + 4 * c) * point[0] + game::read_f32(rdram, m + 16 + 4 * c) * point[1] +
                 game::read_f32(rdram, m + 32 + 4 * c) * point[2] + game::read_f32(rdram, m + 48 + 4 * c);
    }
    const vaddr v = game::read_u32(rdram, game::viewports);
    const float half_w = game::read_f32(rdram, v + vr::half_width), half_h = game::read_f32(rdram, v + vr::half_height);
    // Divides by the fourth component and maps to pixels, with y turned over because screen rows
    // count downwards. With a half width of 155, a centre of 160 and x / w = 0.5, the result is
    // 160 * 0.5 + 160 = 240. The undivided fourth component is returned too.
    return {(half_w + 5.0f) * out[0] / out[3] + game::read_f32(rdram, v + vr::centre_x),
            game::read_f32(rdram, v + vr::centre_y) - (half_h + 5.0f) * out[1] / out[3], out[3]};
}

bool write_png(const fs::path& path, const Page& page) { return write_rgba_png(path, page.width, page.height, page.rgba); }

// Tells a drawn picture from a blank one. It stops at the second colour, ignores alpha, and
// answers false for an empty page.
bool has_two_colours(const Page& page) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < page.rgba.size() && colours.size() < 2; i += 4) {
        colours.insert(uint32_t{page.rgba[i]} << 16 | uint32_t{page.rgba[i + 1]} << 8 | page.rgba[i + 2]);
    }
    return colours.size() > 1;
}

// Reads in binary, so it serves dumps and sound files as well as text. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string read_whole_text(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// The lines holding one of the parts; an indented line right after a kept
// one is kept too (a crash report's frames follow its exception line).
std::string lines_with(const std::string& text, std::initializer_list<const char*> parts) {
    std::string out;
    size_t at = 0;
    bool kept = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // kept carries over from line to line, so a whole indented block follows its heading until
        // a line comes that is neither indented nor a match.
        kept = (kept && line.starts_with("  ")) ||
               std::any_of(parts.begin(), parts.end(), [&](const char* part) { return line.find(part) != std::string::npos; });
        if (kept) out += line + "\n";
        // For a last line without a newline this lands past the end of the text, which ends the
        // loop.
        at = end + 1;
    }
    return out;
}

// Builds sixteen comma-separated entries, one every half second from 5.50 to 13.00. Counting in
// halves keeps the times exact: 11 prints as 5.50 and 26 as 13.00. Each entry ends with the test
// cartridge's first room in hex.
std::string front_end_presses() {
    std::string script;
    for (int half = 11; half <= 26; half++) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "%s%.2f:8000:0.25:%X", script.empty() ? "" : ",", half / 2.0,
                      test_cart::first_room);
        script += entry;
    }
    return script;
}

// With a shared server the run owns none, and the caller must keep that server alive for as long
// as the run. own_server_ has to be initialised before server_, which reads it. Whether
// own_server_ is set also decides later if the window is pictured and compared.
WholeGameRun::WholeGameRun(rhitest::Xvfb* shared_server)
    : own_server_(shared_server == nullptr ? std::make_unique<rhitest::Xvfb>() : nullptr),
      server_(shared_server == nullptr ? own_server_.get() : shared_server) {}

// Prepares what launch() relies on: the server, the snap folder, the settings and the cartridge
// file. A shared server is not started here, so it must already be running. On failure reason says
// what is missing.
bool WholeGameRun::start(std::string& reason) {
    // Called for its side effect: the case's time begins here, so starting the server counts
    // towards it.
    case_started();
    // A screen the program's 1600 x 900 window fits in.
    if (own_server_ != nullptr && !own_server_->start(reason, "1920x1080x24")) return false;
    fs::create_directories(folder / "snap");
    // The settings of a first start, but the logo plays: the skip would
    // take the game past it to the menu room.
    const fs::path data = folder / "home" / ".local" / "share" / "FennikLNOEncore";
    // launch() points HOME at this tree and unsets XDG_DATA_HOME, so the program finds these
    // settings and not those of the user running the tests.
    fs::create_directories(data);
    std::FILE* settings = std::fopen((data / "fennik.json").c_str(), "w");
    if (settings == nullptr) {
        reason = "no settings file";
        return false;
    }
    std::fputs("{\n    \"experience\": \"Classic\",\n    \"skip_any_cutscene\": false,\n    \"skip_intro\": false\n}\n",
               settings);
    std::fclose(settings);
    const TestCartridge& cart = test_cartridge();
    std::FILE* rom = std::fopen((folder / "cart.z64").c_str(), "wb");
    if (rom == nullptr) {
        reason = "no cartridge file";
        return false;
    }
    std::fwrite(cart.image.data(), 1, cart.image.size(), rom);
    std::fclose(rom);
    return true;
}

bool WholeGameRun::takes_input(std::string& reason) {
    if (window().takes_input()) return true;
    reason = std::string("no XTest (") + needs::xtest + "): a player's keys and clicks cannot reach the window";
    return false;
}

// Builds one shell line and spawns it without waiting. Paths and the input script stand between
// single quotes, so none of them may contain one. The environment argument goes in unquoted and
// can carry several NAME=value words. With seconds at 0 the program gets no time limit of its own.
void WholeGameRun::launch(int seconds, const std::vector<std::string>& labels, const std::string& input_script,
                          const std::string& environment) {
    labels_ = labels;
    std::string times;
    // The labels are the snapshot times themselves: "5" and "12.5" become "5,12.5", and serve()
    // later looks for dumps named after them.
    for (const std::string& label : labels) times += (times.empty() ? "" : ",") + label;
    // The sanitizer's allocator fills whole blocks (not only their first
    // 4 KiB); a build without it takes the C library's fill.
    const std::string fill = std::to_string(heap_fill);
    // This text is appended directly to the ASAN_OPTIONS value: the leading colon continues that
    // value, and the space before MALLOC_PERTURB_ starts a new variable. It must therefore stay
    // right behind ASAN_OPTIONS.
    const std::string heap =
        heap_fill == 0 ? std::string()
                       : ":malloc_fill_byte=" + fill + ":max_malloc_fill_size=1073741824 MALLOC_PERTURB_=" + fill;
    std::string words = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server_->display() +
                        " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0" + heap +
                        " LP_NUM_THREADS=0 FENNIK_PROBE=1 FENNIK_RDRAM_DUMP=1 FENNIK_LOCKSTEP=1"
                        " FENNIK_FRAME_HASHES='" + (folder / "frames.txt").string() + "'" +
                        (times.empty() ? std::string() : " FENNIK_SNAP_AT='" + times + "'") +
                        " FENNIK_SNAP_DIR='" + (folder / "snap").string() + "'" +
                        " FENNIK_RECORD_WAV='" + (folder / "sound.wav").string() + "'" +
                        " PRISM_PRESENT_LOG='" + (folder / "presents.txt").string() + "'" +
                        (window_size.empty() ? std::string() : " FENNIK_WINDOW_SIZE=" + window_size) +
                        " FENNIK_INPUT_SCRIPT='" + input_script + "' " + environment;
    // The software device, when it is installed, whatever else is.
    const char* software_device = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (fs::exists(software_device)) words += std::string(" VK_ICD_FILENAMES=") + software_device;
    // exec makes the shell, and then env, become the game, so the spawned process id is the game's
    // own and signals sent to it reach the game. Because of the cd, the paths in the line have to
    // be absolute.
    const std::string line = "cd / && exec env -u XDG_DATA_HOME " + words + " '" + GAME_WITH_TEST_CART + "' --rom '" +
                             (folder / "cart.z64").string() + "'" +
                             (seconds > 0 ? " --seconds " + std::to_string(seconds) : std::string()) + " >'" +
                             (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    // Taken before the spawn, as pace() and the limits count from here. The measurements of an
    // earlier launch are cleared with it.
    launched_ = std::chrono::steady_clock::now();
    missed.clear();
    ended_because.clear();
    error_boxes_closed = 0;
    device_shown_ = first_retrace_at_ = {};
    first_retrace_ = last_retrace_ = 0;
    probes_read_ = 0;
    // A failed spawn leaves no usable process id; -1 makes finish() return at once.
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
}

double WholeGameRun::pace() const {
    using seconds = std::chrono::duration<double>;
    const auto now = std::chrono::steady_clock::now();
    // Until the device line appears the present moment stands in for it, so the pace keeps growing
    // during a slow start.
    const double start = seconds((device_shown_ == decltype(device_shown_){} ? now : device_shown_) - launched_).count();
    double pace = std::clamp(start / quiet_start_seconds, 1.0, start_pace_limit);
    if (first_retrace_at_ != decltype(first_retrace_at_){} && last_retrace_ >= first_retrace_ + pace_retraces) {
        const double game = (last_retrace_ - first_retrace_) / 60.0;
        pace = std::max(pace, seconds(last_retrace_at_ - first_retrace_at_).count() / game);
    }
    return pace;
}

bool WholeGameRun::out_of_time() { return std::chrono::steady_clock::now() - case_started() > case_time; }

// The first reason found is kept in ended_because, so later calls agree with it and the report
// names the original cause.
bool WholeGameRun::must_end() {
    if (!ended_because.empty()) return true;
    const std::chrono::duration<double> since_launch = std::chrono::steady_clock::now() - launched_;
    char text[160];
    // The limit is 4 s times 20, so 80 s without a device line counts as a hang.
    if (device_shown_ == decltype(device_shown_){} && since_launch.count() > quiet_start_seconds * start_pace_limit) {
        std::snprintf(text, sizeof text, "the start hung: no renderer device line %.0f s after the launch",
                      since_launch.count());
        ended_because = text;
    } else if (out_of_time()) {
        std::snprintf(text, sizeof text, "the case's %lld s were spent (the test runner ends a case at 900 s)",
                      static_cast<long long>(case_time.count()));
        ended_because = text;
    }
    return !ended_because.empty();
}

// Picks up the times pace() works with from output not looked at before. serve() calls it after
// each read of the output.
void WholeGameRun::read_pace_lines() {
    const auto now = std::chrono::steady_clock::now();
    if (device_shown_ == decltype(device_shown_){} && out.find("Driver Version") != std::string::npos) device_shown_ = now;
    for (size_t at = out.find("[probe] vi=", probes_read_); at != std::string::npos; at = out.find("[probe] vi=", at + 1)) {
        const size_t end = out.find('\n', at);
        // A line without its newline is still being written; probes_read_ stays before it and the
        // next call reads it whole.
        if (end == std::string::npos) break;
        probes_read_ = end;
        // Both "[probe] vi=" and " monotonic=" are 11 characters long, hence the two offsets of
        // 11.
        const uint32_t retrace = static_cast<uint32_t>(std::strtoul(out.c_str() + at + 11, nullptr, 10));
        // When the line was printed, on the clock this process reads too;
        // read now where the line does not say.
        auto printed = now;
        // find() gives npos when the text is missing and a later position when only a following
        // line has it; neither is below end, so the time of another line is never used.
        if (const size_t clock = out.find(" monotonic=", at); clock < end) {
            const std::chrono::duration<double> since_boot(std::strtod(out.c_str() + clock + 11, nullptr));
            printed = std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(since_boot));
        }
        if (first_retrace_at_ == decltype(first_retrace_at_){}) {
            first_retrace_ = retrace;
            first_retrace_at_ = printed;
        }
        last_retrace_ = retrace;
        last_retrace_at_ = printed;
    }
}

// One round of the harness's work: answer finished dumps, read new output, measure the pace and
// queue steps. Steps are only queued here, because serve() also runs inside a step's waits, and
// running them here would start one step in the middle of another.
void WholeGameRun::serve() {
    for (const std::string& label : labels_) {
        // Each label is pictured once; a page already held is not replaced.
        if (pages.count(label) != 0) continue;
        const fs::path dump = folder / "snap" / ("t" + label + ".rdram");
        std::error_code error;
        // The program may still be writing the dump, so it is left for a later round until it has
        // its full size.
        if (!fs::exists(dump, error) || fs::file_size(dump, error) != whole_console_ram) continue;
        std::vector<uint8_t> ram = read_bytes(dump);
        if (ram.size() != whole_console_ram) continue;
        fs::remove(dump, error);
        take_picture(label, std::move(ram));
        // Queued only after the picture is taken, so the step cannot change what the page shows.
        if (const auto step = after.find(label); step != after.end()) due_.push_back(step->second);
    }
    if (std::FILE* f = std::fopen((folder / "out").c_str(), "rb")) {
        std::fseek(f, static_cast<long>(out_read_), SEEK_SET);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        // The size of out doubles as the file offset. That holds because finish() clears both
        // together and out is only appended to while the run goes on.
        out_read_ = out.size();
        std::fclose(f);
    }
    read_pace_lines();
    // Steps come due strictly in list order: a text that appears early waits until the entries
    // before it have matched. The search covers all the output so far, so one line can satisfy
    // several entries in a row.
    while (output_steps_done_ < on_output.size() && out.find(on_output[output_steps_done_].first) != std::string::npos) {
        due_.push_back(on_output[output_steps_done_++].second);
    }
}

// Runs the launched program to its end, then fills status, out and err and checks the pictures
// against the window. It returns at once when nothing was launched.
void WholeGameRun::finish(std::chrono::seconds limit) {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    // Cleared so that a second finish() does nothing; running_ holds the process id for
    // terminate() in the meantime.
    pid_ = -1;
    running_ = pid;
    out.clear();
    out_read_ = 0;
    output_steps_done_ = 0;
    due_.clear();
    int wait_status = 0;
    bool ended = false;
    RunControl control(*this);
    while (!ended) {
        serve();
        // A step may queue more (its waits answer pictures): run them in turn.
        for (size_t i = 0; i < due_.size(); i++) {
            // The step is copied and the loop goes by index, because serve() may append to due_
            // while the step runs and move its elements.
            const Step step = due_[i];
            step(control);
        }
        due_.clear();
        // As a player closes the window's messages, each once it is up; the
        // program then ends.
        if (close_error_boxes) {
            // error_boxes_closed is also the index of the next message: with one closed, index 1
            // looks for the second. RunControl::close_message_box() raises the same counter, so
            // neither presses Return for a message the other has closed.
            for (; message_shown_at(error_boxes_closed) != std::string::npos; error_boxes_closed++) {
                window().press_key(XK_Return);
            }
        }
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) {
            // The pace is read anew each round: a limit of 120 s at pace 2.5 lets the run take 300
            // s. The case's own time is not stretched.
            ended = true;
        } else if (must_end() || std::chrono::steady_clock::now() - launched_ > limit * pace()) {
            // The seconds named are the limit as given, before the pace stretched it.
            if (ended_because.empty()) ended_because = "the run's limit of " + std::to_string(limit.count()) + " s passed";
            kill(pid, SIGKILL);
            // Waits without WNOHANG, so the killed child is reaped before its output files are
            // read.
            waitpid(pid, &wait_status, 0);
            timed_out = true;
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    running_ = -1;
    // A program ended by a signal has no exit code and gets -1.
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    // Read again in full, as the program may have printed between the last serve() and its exit.
    // Steps waiting for such late text do not run.
    out = read_whole_text(folder / "out");
    err = read_whole_text(folder / "err");
    window_.reset();
    for (const auto& [label, page] : pages) {
        // On a shared server the pages hold no window picture, so there is nothing to compare.
        // EXPECT lets every failing label be reported.
        if (own_server_ == nullptr || !compared(label) || page.width == 0) continue;
        EXPECT_TRUE(page.window_likeness.matches())
            << "the window does not show the game's picture at " << label << ": " << page.window_likeness.text() << " ("
            << page.presented_text() << ")";
    }
}

// Turns a dump into a page, looks at the window while the program's picture should be on it, and
// writes the picture file.
void WholeGameRun::take_picture(const std::string& label, std::vector<uint8_t> ram) {
    Page page = page_from_dump(label, std::move(ram));
    // A dump without a picture has no frame to wait for.
    if (own_server_ != nullptr && page.width != 0) {
        const auto asked = std::chrono::steady_clock::now();
        page.presented = wait_for_the_dumps_frame(page);
        page.presented_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    }
    // What reaches the window after the present takes the X server a moment
    // more: a look that does not match gets another one or two.
    for (int look = 0; look < window_looks && own_server_ != nullptr; look++) {
        if (look > 0) wait_for_presents_to_settle();
        page.window = window_picture();
        // Without a game picture there is nothing to compare, so a single look at the window is
        // kept.
        if (page.width == 0) break;
        const ScreenArea area = original_screen_area(page.window.width, page.window.height);
        page.window_likeness = compare_with_window(page.window, area, page.width, page.height, page.rgba);
        // The window may show either of the dump's two buffers, so both are compared and the one
        // with the smaller mean difference counts.
        const Likeness drawn = compare_with_window(page.window, area, page.width, page.height, page.drawn_rgba);
        if (drawn.mean < page.window_likeness.mean) page.window_likeness = drawn;
        if (page.window_likeness.matches() || !compared(label)) break;
    }
    if (page.window.width != 0) {
        std::printf("the window at %s: %ux%u, %s (%s)\n", label.c_str(), page.window.width, page.window.height,
                    page.window_likeness.text().c_str(), page.presented_text().c_str());
    }
    const fs::path picture = folder / "snap" / ("t" + label + ".png");
    if (page.width != 0) write_png(picture, page);
    // An empty picture still lets the harness go on.
    else std::fclose(std::fopen(picture.c_str(), "w"));
    pages[label] = std::move(page);
}

std::string Page::presented_text() const {
    char text[96];
    if (presented) {
        std::snprintf(text, sizeof text, "its frame presented after %.1f s", presented_after);
    } else {
        std::snprintf(text, sizeof text, "after %.1f s the renderer's last present still showed none of its frames",
                      presented_after);
    }
    return text;
}

// Reads at most the last 512 bytes, as callers poll this while the log grows. A shorter log is
// read from its start, and a log that cannot be opened passes on an empty text.
PresentLine WholeGameRun::last_present_logged() const {
    std::string tail;
    if (std::FILE* f = std::fopen((folder / "presents.txt").c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, std::max(0L, size - 512), SEEK_SET);
        char buffer[512];
        tail.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    return last_present(tail);
}

// Polls until the last present logged belongs to a frame the dump holds, then lets the burst end.
// False means the time ran out; the page is still pictured and its text says so.
bool WholeGameRun::wait_for_the_dumps_frame(const Page& page) const {
    const auto deadline = std::chrono::steady_clock::now() + dumps_frame_limit;
    while (!dump_holds(page.ram, last_present_logged())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    wait_for_presents_to_settle();
    return true;
}

// Any growth of the log restarts the quiet time: presents at 0, 100 and 200 ms let it return at
// about 500 ms. A missing log keeps giving the same error size, so that counts as quiet too.
void WholeGameRun::wait_for_presents_to_settle() const {
    const fs::path log = folder / "presents.txt";
    const auto deadline = std::chrono::steady_clock::now() + presents_wait_limit;
    std::error_code error;
    uintmax_t size = fs::file_size(log, error);
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uintmax_t now_size = fs::file_size(log, error);
        if (now_size != size) {
            size = now_size;
            changed = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - changed >= presents_settled) {
            return;
        }
    }
}

// The display connection is opened at first use and kept until finish() drops it. The window is
// looked up at each call, since it may have opened after the connection did.
XWindow& WholeGameRun::window() {
    if (window_ == nullptr) window_ = std::make_unique<XWindow>(server_->display());
    window_->find(window_title);
    return *window_;
}

Picture WholeGameRun::window_picture() {
    XWindow& w = window();
    return w.picture();
}

// Position of message n, counted from 0, or npos when fewer have been shown.
size_t WholeGameRun::message_shown_at(int n) const {
    size_t at = out.find(message_shown);
    for (int i = 0; i < n && at != std::string::npos; i++) at = out.find(message_shown, at + 1);
    return at;
}

// A run that must end also ends every wait, so a step cannot outlast the case. Otherwise the limit
// grows with the pace: 10 s at pace 3 is 30 s.
bool RunControl::past(std::chrono::steady_clock::time_point from, std::chrono::seconds limit) const {
    return run_.must_end() || std::chrono::steady_clock::now() - from > limit * run_.pace();
}

// Sleeps in short pieces and serves between them, so dumps are answered meanwhile. The length is
// real time, not stretched by the pace.
void RunControl::pause(std::chrono::milliseconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run_.serve();
    }
}

void RunControl::press(std::initializer_list<unsigned long> keysyms) {
    for (const unsigned long keysym : keysyms) run_.window().press_key(keysym);
}

void RunControl::hold(unsigned long keysym, std::chrono::milliseconds held) {
    run_.window().hold_key(keysym, static_cast<int>(held.count()));
}

// The search starts at the output read before the key goes down, so older text does not count. The
// key is released on a timeout as well.
bool RunControl::hold_until(unsigned long keysym, const std::string& text, std::chrono::seconds limit) {
    const size_t from = run_.out.size();
    key_down(keysym);
    const bool seen = wait_for_output(text, limit, from);
    key_up(keysym);
    return seen;
}

void RunControl::key_down(unsigned long keysym) { run_.window().set_key(keysym, true); }
void RunControl::key_up(unsigned long keysym) { run_.window().set_key(keysym, false); }

void RunControl::click(int x, int y) { run_.window().click(x, y); }

void RunControl::point_at(int x, int y) {
    const fs::path log = run_.folder / "presents.txt";
    std::error_code error;
    // Taken before the move, so only presents logged afterwards count.
    const long logged = static_cast<long>(fs::file_size(log, error));
    run_.window().point_at(x, y);
    // If the log did not exist before the move, its size is no offset and the lines count from the
    // start. The wait's result is dropped: after the limit the step goes on with fewer frames.
    wait_until([&] { return lines_from(log, error ? 0 : logged) >= frames_after_move; }, frames_after_move_limit);
}

void RunControl::scroll(int x, int y, int steps) { run_.window().scroll(x, y, steps); }

void RunControl::resize_window(int width, int height) { run_.window().resize(width, height); }

void RunControl::close_window() { run_.window().request_close(); }

// Closes the next message not yet closed: first its error text must be printed, then its modal
// must be up. Each of the two waits has the full limit.
bool RunControl::close_message_box(std::chrono::seconds limit) {
    // The launch's next message is told after the last one closed showed.
    const int next = run_.error_boxes_closed;
    const size_t after = next == 0 ? 0 : run_.message_shown_at(next - 1) + 1;
    if (!wait_for_output("[ERROR] ", limit, after)) return false;
    // OK has the focus once the modal is up, so Return closes it.
    if (!wait_until([&] { return run_.message_shown_at(next) != std::string::npos; }, limit)) return false;
    press({XK_Return});
    run_.error_boxes_closed = next + 1;
    return true;
}

void RunControl::terminate() {
    // running_ is positive only while finish() is looping. The test matters because kill() with -1
    // would signal every process the user may signal.
    if (run_.running_ > 0) kill(run_.running_, SIGTERM);
}

bool RunControl::wait_for_output(const std::string& text, std::chrono::seconds limit, size_t from) {
    return wait_until([&] { return run_.out.find(text, from) != std::string::npos; }, limit);
}

// The condition is tried before any sleep, so one that already holds returns at once. serve()
// after each sleep refreshes the output and pages that conditions look at.
bool RunControl::wait_until(const std::function<bool()>& shown, std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (!shown()) {
        if (past(start, limit)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run_.serve();
    }
    return true;
}

// The reference points into windows, so a later picture under the same name replaces what it
// shows.
const Picture& RunControl::take_window(const std::string& name) { return run_.windows[name] = run_.window_picture(); }

const Picture& RunControl::take_window(const std::string& name, const std::function<bool(const Picture&)>& wanted,
                                       std::chrono::seconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (!wanted(take_window(name)) && !past(start, limit)) pause(between_looks);
    // This is the last picture taken, whether it was the wanted one or the time ran out; the
    // caller has to check it.
    return run_.windows[name];
}

// A missed step is noted for trouble() and the game is asked to quit, which saves waiting out the
// run. The calling step goes on after this, so it must look at the returned value.
bool RunControl::require(bool shown, const std::string& step) {
    if (!shown) {
        run_.missed.push_back(step);
        terminate();
    }
    return shown;
}

Step press_keys(std::initializer_list<unsigned long> keysyms) {
    // Copied because the list's own storage ends with the call, while the step runs later.
    const std::vector<unsigned long> keys(keysyms);
    return [keys](RunControl& control) {
        for (const unsigned long key : keys) control.press({key});
    };
}

Step close_window() {
    return [](RunControl& control) { control.close_window(); };
}

Step terminate() {
    return [](RunControl& control) { control.terminate(); };
}

// Null when the label's dump never arrived.
const Page* WholeGameRun::page(const std::string& label) const {
    const auto found = pages.find(label);
    return found == pages.end() ? nullptr : &found->second;
}

// Looks through the error output, which finish() fills in, so it belongs after that call.
void expect_no_game_errors(const WholeGameRun& run, const std::string& why) {
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer", "ran past its command budget"}) {
        EXPECT_EQ(run.err.find(bad), std::string::npos) << bad << "\n" << why;
    }
}

// Describes a finished run for a failure message: missed steps first, then the exit status, pace
// and the telling lines of both outputs.
std::string WholeGameRun::trouble() const {
    std::string steps;
    for (const std::string& step : missed) steps += "did not take effect: " + step + "\n";
    char paced[64];
    std::snprintf(paced, sizeof paced, ", at %.1f times a quiet machine's pace", pace());
    const std::string ended = timed_out ? " (ended by the harness: " + ended_because + ")" : std::string();
    return steps + "status " + std::to_string(status) + ended + paced + "\n" +
           lines_with(err, {"[game]", "[host]", "[extras]", "Failed to find function", "ERROR", "runtime error",
                            "Sanitizer"}) +
           lines_with(out, {"[room]", "[input]", "[host]", "[timing]", "[continue]", "[goto]", "[snap]", "[photo]", "[freecam] player",
                            "[savestate]", "[testing]", "[rumble]"});
}

void WholeGameRun::keep(const Picture& window, const std::string& folder, const std::string& name) {
    // The parameter hides the run's own folder: pictures are kept below the test's working
    // directory.
    const fs::path kept = fs::current_path() / folder;
    std::error_code error;
    fs::create_directories(kept, error);
    if (window.width != 0) write_rgba_png(kept / (name + "_window.png"), window.width, window.height, window.rgba);
}

void WholeGameRun::keep(const Page& page, const std::string& folder, const std::string& name) {
    const fs::path kept = fs::current_path() / folder;
    std::error_code error;
    fs::create_directories(kept, error);
    if (page.width != 0) write_png(kept / name, page);
    // A page kept as "room.png" has its window picture beside it as "room_window.png".
    const fs::path window = kept / (fs::path(name).stem().string() + "_window.png");
    if (page.window.width != 0) write_rgba_png(window, page.window.width, page.window.height, page.window.rgba);
}

namespace {
// Turns seconds into frame indices, a frame being one left and one right sample, clamped to the
// sound. In 2 s at 32000 Hz, the span from 0.5 to 3 gives 16000 and 64000.
std::pair<size_t, size_t> frames_of(const Sound& s, double from, double to) {
    const size_t frames = s.samples.size() / 2;
    const auto at = [&](double t) { return std::min(frames, static_cast<size_t>(std::max(0.0, t) * s.rate)); };
    return {at(from), at(to)};
}
} // namespace

// Root mean square over both channels, with 1.0 as full scale: a steady 16384 gives 0.5. An empty
// span gives 0.
double Sound::loudness(double from, double to) const {
    const auto [a, b] = frames_of(*this, from, to);
    if (b <= a) return 0.0;
    double sum = 0;
    for (size_t i = 2 * a; i < 2 * b; i++) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / (2.0 * (b - a))) / 32768.0;
}

// Time of the first frame that is not silent on either channel, counted from the sound's start and
// not from the span's. All silence gives -1.
double Sound::onset(double from, double to) const {
    const auto [a, b] = frames_of(*this, from, to);
    for (size_t i = a; i < b; i++) {
        if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) return static_cast<double>(i) / rate;
    }
    return -1.0;
}

// Estimates the pitch from the left channel's sign changes, two to a cycle: about 880 changes in
// one second give 440 Hz. It suits a single tone, not a mix.
double Sound::frequency(double from, double to) const {
    const auto [a, b] = frames_of(*this, from, to);
    if (b <= a + 1) return 0.0;
    int crossings = 0;
    for (size_t i = a + 1; i < b; i++) crossings += (samples[2 * (i - 1)] < 0) != (samples[2 * i] < 0);
    return crossings / 2.0 / (static_cast<double>(b - a) / rate);
}

Sound read_sound(const fs::path& path) {
    const std::string wav = read_whole_text(path);
    const auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++) v |= uint32_t{static_cast<uint8_t>(wav[at + i])} << (8 * i);
        return v;
    };
    Sound sound;
    // Only 16-bit stereo is taken, with the samples expected right after a 44-byte header.
    // Anything else gives an empty sound.
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || le(22, 2) != 2 || le(34, 2) != 16) return sound;
    sound.rate = le(24, 4);
    // The header's size is cut to what the file really holds, then rounded down to whole four-byte
    // frames: 10 bytes become 8, which is two frames.
    const size_t bytes = std::min<size_t>(le(40, 4), wav.size() - 44) & ~size_t{3};
    sound.samples.resize(bytes / 2);
    for (size_t i = 0; i < sound.samples.size(); i++) sound.samples[i] = static_cast<int16_t>(le(44 + 2 * i, 2));
    return sound;
}

std::filesystem::path save_memory_file(const WholeGameRun& run) {
    return run.folder / "home" / ".local" / "share" / "FennikLNOEncore" / "saves" / "fennik.n64.us.1.0.bin";
}

std::vector<FrameHash> read_frame_hashes(const fs::path& path) {
    std::vector<FrameHash> frames;
    const std::string text = read_whole_text(path);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        FrameHash f;
        // Lines that do not yield all five fields are skipped. The room and both hashes are read
        // as hex, the frame number and ticks as decimal.
        if (std::sscanf(text.c_str() + at, "frame %u ticks %u room %X picture %llX ram %llX", &f.number, &f.ticks, &f.room,
                        &f.picture, &f.ram) == 5) {
            frames.push_back(f);
        }
        at = end + 1;
    }
    return frames;
}

} // namespace test
