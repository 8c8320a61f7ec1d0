#pragma once
// One run of the program as users start it, with the game's own code on the
// test cartridge and nothing faked: the real console and event threads, the
// renderer on the Vulkan device (llvmpipe) in a window on a private X server,
// every frame rendered back into console memory, the sound to a file. The
// run is in lockstep (its retraces wait for the game, so a loaded machine
// makes it slower, not different) and writes a hash line for every frame.
//
// The run's test harness dumps console memory at the snapshot times it is
// given and waits for a picture; the run is the capture tool it waits for:
// it reads the frame buffer shown at that moment out of the dump and writes
// it as PNG.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "xvfb.h"

namespace test {

inline constexpr uint32_t whole_console_ram = 8u << 20;

// A dump of console memory as the runtime holds it (host-order words), and
// the frame buffer the retrace showed in it.
struct Page {
    std::string label;
    uint32_t room = 0, timer = 0, screen = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> ram;
};

Page page_from_dump(const std::string& label, std::vector<uint8_t> ram);
bool write_png(const std::filesystem::path& path, const Page& page);
// More than one colour in the picture.
bool has_two_colours(const Page& page);

std::string read_whole_text(const std::filesystem::path& path);
// The lines of a text that hold any of the parts.
std::string lines_with(const std::string& text, std::initializer_list<const char*> parts);

class WholeGameRun {
public:
    // Skips (false, with the reason) when no X server starts.
    bool start(std::string& reason);
    // Runs the program to its end, answering the harness's pictures of
    // `labels` (the FENNIK_SNAP_AT entries as written); `environment` holds
    // further "NAME=value" words.
    void run(int seconds, const std::vector<std::string>& labels, const std::string& input_script,
             const std::string& environment, std::chrono::seconds limit);
    // What went wrong in the game, for every failure message.
    std::string trouble() const;
    // Keeps a picture with the build, in `folder` under the working folder.
    static void keep(const Page& page, const std::string& folder, const std::string& name);

    TempFolder folder;
    rhitest::Xvfb server;
    std::map<std::string, Page> pages;
    int status = -1;
    bool timed_out = false;
    std::string out, err;
};

} // namespace test
