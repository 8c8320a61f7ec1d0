// The program as users start it, with the game's own code and nothing faked,
// boots the test cartridge and runs the front end: the logo sequence of its
// first room, then, after scripted presses of A, the title room. The real
// console and event threads run, the renderer draws on the Vulkan device
// (llvmpipe) in a window on a private X server and renders every frame back
// into console memory, and the sound goes to a file. The run is in lockstep:
// its retraces wait for the game, so the pictures' game times show the same
// moments on a loaded machine as on an idle one.
//
// The run's test harness dumps console memory at two game times and waits
// for a picture; this test is the capture tool it waits for: it reads the
// frame buffer shown at that moment out of the dump and writes it as PNG.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/kit.h"
#include "game/screen_globals.h"
#include "support/call_targets.h"
#include "support/temp_folder.h"
#include "support/test_cartridge.h"
#include "xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace tc = test::test_cart;
using game::vaddr;

constexpr uint32_t console_ram = 8u << 20;
constexpr int run_seconds = 14;
// Wall-clock bound of the whole run: the program quits after its retraces
// long before this (about 17 s on free cores, 29 s on one). In lockstep a
// loaded machine makes the run slower, not different, so the bound is wide.
constexpr auto run_limit = std::chrono::seconds(300);
constexpr vaddr current_room = 0x800BE9F0;
constexpr vaddr room_timer = 0x800E0A90;
constexpr vaddr frontend_screen = 0x800E0B94;
// The two pages: the logo sequence early in the first room, and the title
// room's page once the presses have skipped the logo's three stages.
const char* const page_times[] = {"4", "13.5"};
// A held for a quarter second every half second from 5.5 s to 13 s, but
// only while the game is in the first room: the logo takes a press from its
// tick 331 to 479 and from 601 to 719, each moving it one stage on, and the
// title room follows 121 ticks after the second, at the earliest 331 + 121 +
// 121 ticks (10 s) into the run. A press held a quarter second spans several
// controller reads even when the game reads its pads fewer than 20 times a
// second (one core under the sanitizers); shorter ones went unseen there.
// The title room's timed page would take a press as the way to the menus,
// which the test cartridge does not hold: the presses end with the first
// room, however late a slow run reaches the logo's windows.
std::string presses() {
    std::string script;
    for (int half = 11; half <= 26; half++) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "%s%.2f:8000:0.25:%X", script.empty() ? "" : ",", half / 2.0, tc::first_room);
        script += entry;
    }
    return script;
}

struct Page {
    std::string label;
    uint32_t room = 0, timer = 0, screen = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> ram;  // the dump it was read from
};

// The frame buffer the retrace showed, read from a dump of console memory
// as the runtime holds it (host-order words).
Page page_from_dump(const std::string& label, std::vector<uint8_t>& ram) {
    uint8_t* rdram = ram.data();
    Page page;
    page.label = label;
    page.room = game::read_u32(rdram, current_room);
    page.timer = game::read_u32(rdram, room_timer);
    page.screen = game::read_u8(rdram, frontend_screen);
    page.width = game::read_u32(rdram, game::screen_width);
    page.height = game::read_u32(rdram, game::screen_height);
    const uint32_t shown = game::read_u8(rdram, game::frame_parity) ^ 1;
    const vaddr buffer = game::read_u32(rdram, game::framebuffer_table + 4 * (shown & 1)) | 0x80000000u;
    if (page.width == 0 || page.height == 0 || page.width > 640 || page.height > 480 ||
        buffer + 2 * page.width * page.height > 0x80000000u + console_ram) {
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

std::vector<uint8_t> read_bytes(const fs::path& path) {
    const std::string text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The lines of a text that hold any of the parts.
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

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b.size() < at + 4 ? 0 : uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

class GameWholeBoot : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!server.start(reason)) GTEST_SKIP() << "no X server for the renderer's window: " << reason;
        fs::create_directories(folder / "snap");
        // The settings of a first start, but the logo plays: the skip
        // would take the game past it to the menu room.
        const fs::path data = folder / "home" / ".local" / "share" / "FennikLNOEncore";
        fs::create_directories(data);
        std::FILE* settings = std::fopen((data / "fennik.json").c_str(), "w");
        ASSERT_NE(settings, nullptr);
        std::fputs("{\n    \"experience\": \"Classic\",\n    \"skip_any_cutscene\": false,\n    \"skip_intro\": false\n}\n",
                   settings);
        std::fclose(settings);
        const test::TestCartridge& cart = test::test_cartridge();
        std::FILE* rom = std::fopen((folder / "cart.z64").c_str(), "wb");
        ASSERT_NE(rom, nullptr);
        std::fwrite(cart.image.data(), 1, cart.image.size(), rom);
        std::fclose(rom);
    }

    // Runs the program to its end, answering the harness's two pictures.
    void run() {
        std::string environment = "HOME='" + (folder / "home").string() + "' DISPLAY=" + server.display() +
                                  " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"
                                  " LP_NUM_THREADS=0 FENNIK_PROBE=1 FENNIK_RDRAM_DUMP=1 FENNIK_LOCKSTEP=1"
                                  " FENNIK_FRAME_HASHES='" + (folder / "frames.txt").string() + "'" +
                                  " FENNIK_SNAP_AT=" + std::string(page_times[0]) + "," + page_times[1] +
                                  " FENNIK_SNAP_DIR='" + (folder / "snap").string() + "'" +
                                  " FENNIK_RECORD_WAV='" + (folder / "sound.wav").string() + "'" +
                                  " FENNIK_INPUT_SCRIPT='" + presses() + "'";
        // The software device, when it is installed, whatever else is.
        const char* software_device = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (fs::exists(software_device)) environment += std::string(" VK_ICD_FILENAMES=") + software_device;
        const std::string line = "cd / && exec env -u XDG_DATA_HOME " + environment + " '" + GAME_WITH_TEST_CART +
                                 "' --rom '" + (folder / "cart.z64").string() + "' --seconds " +
                                 std::to_string(run_seconds) + " >'" + (folder / "out").string() + "' 2>'" +
                                 (folder / "err").string() + "' </dev/null";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        const auto deadline = std::chrono::steady_clock::now() + run_limit;
        int wait_status = 0;
        bool ended = false;
        while (!ended) {
            for (const char* label : page_times) {
                if (pages.count(label) != 0) continue;
                const fs::path dump = folder / "snap" / ("t" + std::string(label) + ".rdram");
                std::error_code error;
                if (!fs::exists(dump, error) || fs::file_size(dump, error) != console_ram) continue;
                std::vector<uint8_t> ram = read_bytes(dump);
                if (ram.size() != console_ram) continue;
                Page page = page_from_dump(label, ram);
                page.ram = std::move(ram);
                if (page.width != 0) write_png(folder / "snap" / ("t" + std::string(label) + ".png"), page);
                // An empty picture still lets the harness go on.
                else std::fclose(std::fopen((folder / "snap" / ("t" + std::string(label) + ".png")).c_str(), "w"));
                pages[label] = std::move(page);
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
        out = read_text(folder / "out");
        err = read_text(folder / "err");
    }

    // What went wrong in the game, for every failure message.
    std::string trouble() const {
        return "status " + std::to_string(status) + (timed_out ? " (killed at the time limit)" : "") + "\n" +
               lines_with(err, {"[game]", "[host]", "[extras]", "Failed to find function", "ERROR", "runtime error",
                                "Sanitizer"}) +
               lines_with(out, {"[room]", "[input]", "[host]", "[timing]"});
    }

    // The pictures stay with the build, for a look after the run.
    void keep(const Page& page, const std::string& name) {
        const fs::path kept = fs::current_path() / "game_whole_boot";
        std::error_code error;
        fs::create_directories(kept, error);
        if (page.width != 0) write_png(kept / name, page);
    }

    test::TempFolder folder;
    rhitest::Xvfb server;
    std::map<std::string, Page> pages;
    int status = -1;
    bool timed_out = false;
    std::string out, err;
};

TEST_F(GameWholeBoot, TheFrontEndRunsFromTheLogoToTheTitleWithPicturesAndSound) {
    run();
    const std::string why = trouble();
    // The run ended by itself after its retraces, with no error of the game.
    ASSERT_FALSE(timed_out) << why;
    EXPECT_EQ(status, 0) << why;
    for (const char* bad : {"Failed to find function", "The game stopped", "[host] exception", "runtime error",
                            "ERROR: AddressSanitizer"}) {
        EXPECT_EQ(err.find(bad), std::string::npos) << bad << "\n" << why;
    }
    unsigned retraces = 0;
    const size_t quit = out.find("[host] " + std::to_string(run_seconds) + " seconds, ");
    ASSERT_NE(quit, std::string::npos) << why;
    ASSERT_EQ(std::sscanf(out.c_str() + quit + 7, "%*u seconds, %u VIs", &retraces), 1) << why;
    EXPECT_GE(retraces, 60u * run_seconds * 9 / 10) << why;
    // Game frames were drawn, about one every two retraces: the frame-hash
    // file has a line for each. (In lockstep the game's frames follow the
    // retraces however busy the machine is.)
    const std::string frames = read_text(folder / "frames.txt");
    const auto frame_count = static_cast<unsigned>(std::count(frames.begin(), frames.end(), '\n'));
    EXPECT_GE(frame_count, 30u * run_seconds * 9 / 10) << why;

    // Both pictures were taken: the logo sequence in the first room, then the
    // title room, which the presses reached before the logo's own end (tick
    // 841, later than the second picture).
    ASSERT_EQ(pages.count(page_times[0]), 1u) << why;
    ASSERT_EQ(pages.count(page_times[1]), 1u) << why;
    const Page& logo = pages.at(page_times[0]);
    const Page& title = pages.at(page_times[1]);
    EXPECT_EQ(logo.room, tc::first_room) << why;
    EXPECT_EQ(logo.screen, 11u) << "the logo sequence's screen\n" << why;
    EXPECT_GT(logo.timer, 0u) << why;
    EXPECT_EQ(title.room, tc::second_room) << "the room's tick " << title.timer << "\n" << why;
    EXPECT_EQ(title.screen, 1u) << "the title room's page\n" << why;
    EXPECT_NE(out.find("[input] "), std::string::npos) << why;
    // The presses ended with the logo's room: none reached the title room.
    char entered[32];
    std::snprintf(entered, sizeof entered, "-> %02X\n", tc::second_room);
    const size_t title_entered = out.find(entered);
    ASSERT_NE(title_entered, std::string::npos) << why;
    EXPECT_EQ(out.find("[input] ", title_entered), std::string::npos) << why;
    keep(logo, "page_1_logo.png");
    keep(title, "page_2_title.png");
    for (const Page* page : {&logo, &title}) {
        SCOPED_TRACE(page->label);
        ASSERT_NE(page->width, 0u) << why;
        EXPECT_EQ(page->width, 292u);
        EXPECT_EQ(page->height, 216u);
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < page->rgba.size(); i += 4) {
            colours.insert(uint32_t{page->rgba[i]} << 16 | uint32_t{page->rgba[i + 1]} << 8 | page->rgba[i + 2]);
        }
        EXPECT_GT(colours.size(), 1u) << "a picture of one colour\n" << why;
    }
    EXPECT_NE(logo.rgba, title.rgba) << "the two pages look the same\n" << why;

    // The routine pointers the set-up left in console memory: the game
    // data's routine tables and the routine fields of the records it filled
    // resolve through the function tables, in the logo room and in the
    // title room after the room change.
    for (const Page* page : {&logo, &title}) {
        SCOPED_TRACE(page->label + " s");
        const std::vector<test::StoredRoutine> stored = test::stored_routines(page->ram);
        for (const std::string& line : test::unresolved_routines(stored)) ADD_FAILURE() << line;
        std::map<std::string, size_t> kinds;
        for (const test::StoredRoutine& s : stored) kinds[s.where.substr(0, s.where.find_first_of("[0123456789:"))]++;
        std::string summary;
        for (const auto& [kind, count] : kinds) summary += "  " + kind + ": " + std::to_string(count) + "\n";
        std::printf("routine pointers at %s s: %zu\n%s", page->label.c_str(), stored.size(), summary.c_str());
        // What the test cartridge's game data and the sound set-up hold:
        // a census that found less read the wrong places.
        EXPECT_EQ(kinds["backdrop routines "], 5u) << summary;
        EXPECT_EQ(kinds["mode-start hooks "], 2u) << summary;
        EXPECT_EQ(kinds["front-end screen routines "], 8u) << summary;
        EXPECT_GE(stored.size(), 5u + 2 + 4 * 15 + 8 + 2) << summary;
        EXPECT_GE(kinds["synthesizer client "], 1u) << summary;
    }

    // The sound: the audio frames the game produced, as the device got them.
    const std::vector<uint8_t> wav = read_bytes(folder / "sound.wav");
    ASSERT_GE(wav.size(), 44u) << why;
    const uint32_t rate = le32(wav, 24), data_bytes = le32(wav, 40);
    EXPECT_GT(rate, 0u);
    EXPECT_GE(data_bytes, rate * 4) << "less than a second of sound\n" << why;
}

} // namespace
