#include "whole_game_run.h"

#include <signal.h>
#include <spawn.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "error_box.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "support/test_cartridge.h"

extern char** environ;

namespace test {

namespace fs = std::filesystem;
using game::vaddr;

namespace {

constexpr vaddr current_room = 0x800BE9F0;
constexpr vaddr room_timer = 0x800E0A90;
constexpr vaddr frontend_screen = 0x800E0B94;

std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_whole_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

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
    const uint32_t shown = game::read_u8(rdram, game::frame_parity) ^ 1;
    const vaddr buffer = game::read_u32(rdram, game::framebuffer_table + 4 * (shown & 1)) | 0x80000000u;
    if (page.width == 0 || page.height == 0 || page.width > 640 || page.height > 480 ||
        buffer + 2 * page.width * page.height > 0x80000000u + whole_console_ram) {
        page.width = page.height = 0;
        return page;
    }
    for (uint32_t i = 0; i < page.width * page.height; i++) {
        const uint16_t p = game::read_u16(rdram, buffer + 2 * i);
        for (const uint32_t shift : {11u, 6u, 1u}) page.rgba.push_back(static_cast<uint8_t>(((p >> shift) & 31) * 255 / 31));
        page.rgba.push_back(255);
    }
    return page;
}

bool write_png(const fs::path& path, const Page& page) {
    return stbi_write_png(path.c_str(), static_cast<int>(page.width), static_cast<int>(page.height), 4,
                          page.rgba.data(), static_cast<int>(page.width * 4)) != 0;
}

bool has_two_colours(const Page& page) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < page.rgba.size() && colours.size() < 2; i += 4) {
        colours.insert(uint32_t{page.rgba[i]} << 16 | uint32_t{page.rgba[i + 1]} << 8 | page.rgba[i + 2]);
    }
    return colours.size() > 1;
}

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

std::string lines_with(const std::string& text, std::initializer_list<const char*> parts) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        for (const char* part : parts) {
            if (line.find(part) != std::string::npos) {
                out += line + "\n";
                break;
            }
        }
        at = end + 1;
    }
    return out;
}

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

WholeGameRun::WholeGameRun(rhitest::Xvfb* shared_server)
    : own_server_(shared_server == nullptr ? std::make_unique<rhitest::Xvfb>() : nullptr),
      server_(shared_server == nullptr ? own_server_.get() : shared_server) {}

bool WholeGameRun::start(std::string& reason) {
    if (own_server_ != nullptr && !own_server_->start(reason)) return false;
    fs::create_directories(folder / "snap");
    // The settings of a first start, but the logo plays: the skip would
    // take the game past it to the menu room.
    const fs::path data = folder / "home" / ".local" / "share" / "FennikLNOEncore";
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

void WholeGameRun::launch(int seconds, const std::vector<std::string>& labels, const std::string& input_script,
                          const std::string& environment) {
    labels_ = labels;
    std::string times;
    for (const std::string& label : labels) times += (times.empty() ? "" : ",") + label;
    std::string words = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server_->display() +
                        " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
                        " LP_NUM_THREADS=0 FENNIK_PROBE=1 FENNIK_RDRAM_DUMP=1 FENNIK_LOCKSTEP=1"
                        " FENNIK_FRAME_HASHES='" + (folder / "frames.txt").string() + "'" +
                        (times.empty() ? std::string() : " FENNIK_SNAP_AT='" + times + "'") +
                        " FENNIK_SNAP_DIR='" + (folder / "snap").string() + "'" +
                        " FENNIK_RECORD_WAV='" + (folder / "sound.wav").string() + "'" +
                        " FENNIK_INPUT_SCRIPT='" + input_script + "' " + environment;
    // The software device, when it is installed, whatever else is.
    const char* software_device = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (fs::exists(software_device)) words += std::string(" VK_ICD_FILENAMES=") + software_device;
    const std::string line = "cd / && exec env -u XDG_DATA_HOME " + words + " '" + GAME_WITH_TEST_CART + "' --rom '" +
                             (folder / "cart.z64").string() + "' --seconds " + std::to_string(seconds) + " >'" +
                             (folder / "out").string() + "' 2>'" + (folder / "err").string() + "' </dev/null";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
}

void WholeGameRun::finish(std::chrono::seconds limit) {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wait_status = 0;
    bool ended = false;
    while (!ended) {
        for (const std::string& label : labels_) {
            if (pages.count(label) != 0) continue;
            const fs::path dump = folder / "snap" / ("t" + label + ".rdram");
            std::error_code error;
            if (!fs::exists(dump, error) || fs::file_size(dump, error) != whole_console_ram) continue;
            std::vector<uint8_t> ram = read_bytes(dump);
            if (ram.size() != whole_console_ram) continue;
            Page page = page_from_dump(label, std::move(ram));
            const fs::path picture = folder / "snap" / ("t" + label + ".png");
            if (page.width != 0) write_png(picture, page);
            // An empty picture still lets the harness go on.
            else std::fclose(std::fopen(picture.c_str(), "w"));
            fs::remove(dump, error);
            pages[label] = std::move(page);
        }
        if (close_error_boxes && error_boxes_closed == 0 &&
            read_whole_text(folder / "out").find("[ERROR] ") != std::string::npos) {
            error_boxes_closed = close_dialog_windows(server_->display());
        }
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) {
            ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            timed_out = true;
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    out = read_whole_text(folder / "out");
    err = read_whole_text(folder / "err");
}

std::string WholeGameRun::trouble() const {
    return "status " + std::to_string(status) + (timed_out ? " (killed at the time limit)" : "") + "\n" +
           lines_with(err, {"[game]", "[host]", "[extras]", "Failed to find function", "ERROR", "runtime error",
                            "Sanitizer"}) +
           lines_with(out, {"[room]", "[input]", "[host]", "[timing]", "[continue]", "[goto]", "[snap]",
                            "[savestate]", "[testing]"});
}

void WholeGameRun::keep(const Page& page, const std::string& folder, const std::string& name) {
    const fs::path kept = fs::current_path() / folder;
    std::error_code error;
    fs::create_directories(kept, error);
    if (page.width != 0) write_png(kept / name, page);
}

namespace {
std::pair<size_t, size_t> frames_of(const Sound& s, double from, double to) {
    const size_t frames = s.samples.size() / 2;
    const auto at = [&](double t) { return std::min(frames, static_cast<size_t>(std::max(0.0, t) * s.rate)); };
    return {at(from), at(to)};
}
} // namespace

double Sound::loudness(double from, double to) const {
    const auto [a, b] = frames_of(*this, from, to);
    if (b <= a) return 0.0;
    double sum = 0;
    for (size_t i = 2 * a; i < 2 * b; i++) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / (2.0 * (b - a))) / 32768.0;
}

double Sound::onset(double from, double to) const {
    const auto [a, b] = frames_of(*this, from, to);
    for (size_t i = a; i < b; i++) {
        if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) return static_cast<double>(i) / rate;
    }
    return -1.0;
}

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
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || le(22, 2) != 2 || le(34, 2) != 16) return sound;
    sound.rate = le(24, 4);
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
        if (std::sscanf(text.c_str() + at, "frame %u ticks %u room %X picture %llX ram %llX", &f.number, &f.ticks, &f.room,
                        &f.picture, &f.ram) == 5) {
            frames.push_back(f);
        }
        at = end + 1;
    }
    return frames;
}

} // namespace test
