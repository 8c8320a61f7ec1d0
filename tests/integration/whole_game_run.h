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
// it as PNG. Before it lets the game go on it also reads back what the
// window shows, once the renderer has presented what it was given, and
// checks that the window shows that picture too.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/temp_folder.h"
#include "window_match.h"
#include "x_window.h"
#include "xvfb.h"

namespace test {

inline constexpr uint32_t whole_console_ram = 8u << 20;

// A dump of console memory as the runtime holds it (host-order words), the
// frame buffer the retrace showed in it and the one the game drew in
// between, and the window's picture at that moment.
struct Page {
    std::string label;
    uint32_t room = 0, timer = 0, screen = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> drawn_rgba;
    std::vector<uint8_t> ram;
    Picture window;
    // The window against the nearer of the two frame buffers: the renderer
    // presents a frame when the game has drawn it, before the retrace shows
    // it.
    Likeness window_likeness;
    // Whether the renderer's last present showed one of the dump's frames
    // when the window was looked at, and how long after the dump.
    bool presented = false;
    double presented_after = 0;
    std::string presented_text() const;
};

Page page_from_dump(const std::string& label, std::vector<uint8_t> ram);

// Where a world point falls in the picture of view 0, as the game projects
// a point (view_project_point): the frame's view-projection matrix (row
// vectors), then the view's centre and half size with its margin. w is the
// depth in front of the eye.
struct OnScreen {
    float x = 0, y = 0, w = 0;
};
OnScreen project(const Page& page, const std::array<float, 3>& point);
bool write_png(const std::filesystem::path& path, const Page& page);
// More than one colour in the picture.
bool has_two_colours(const Page& page);

std::string read_whole_text(const std::filesystem::path& path);
// The lines of a text that hold any of the parts.
std::string lines_with(const std::string& text, std::initializer_list<const char*> parts);

// A held for a quarter second every half second from 5.5 s to 13 s, but
// only while the game is in the first room: the logo takes a press from its
// tick 331 to 479 and from 601 to 719, each moving it one stage on, and the
// title room follows 121 ticks after the second, at the earliest 331 + 121 +
// 121 ticks (10 s) into the run. A press held a quarter second spans several
// controller reads even when the game reads its pads fewer than 20 times a
// second (one core under the sanitizers); shorter ones went unseen there.
// The title room's timed page would take a press as the way to the menu
// room (GameWholePlay goes there): the presses end with the first room,
// however late a slow run reaches the logo's windows.
std::string front_end_presses();

// The heap fills of two runs that are compared (WholeGameRun::heap_fill).
inline constexpr uint8_t first_heap_fill = 0xA5, second_heap_fill = 0x5A;

class WholeGameRun;

// What a step does to the running program: through its window as a player
// and the window manager reach it (the X server's events), or by signal.
// Every limit a step gives is the time a quiet machine's run needs, with
// room to spare; the step waits that times the run's pace
// (WholeGameRun::pace), so that a run a loaded machine makes slow is not a
// run that failed. A step that needs what an earlier one did waits for it to
// show (a setting written, the picture changed), never for a set time.
class RunControl {
public:
    explicit RunControl(WholeGameRun& run) : run_(run) {}
    void press(std::initializer_list<unsigned long> keysyms);
    void hold(unsigned long keysym, std::chrono::milliseconds held);
    // Holds the key down until the text shows in the program's output (the
    // game reads the pad at its frames, which a loaded machine spaces wider
    // than any set hold), then lets it up; false at the limit.
    bool hold_until(unsigned long keysym, const std::string& text, std::chrono::seconds limit);
    // The key put down or let up, for a hold that lasts from one step to a
    // later one (a stretch of the game's time).
    void key_down(unsigned long keysym);
    void key_up(unsigned long keysym);
    void click(int x, int y);
    // The pointer moved over (x, y) and the window's next frames drawn, so
    // that a picture taken now holds what the pointer's arrival shows (a
    // control's hover) before the click.
    void point_at(int x, int y);
    // The window resized, as a player drags its border.
    void resize_window(int width, int height);
    // The wheel turned over (x, y), as XWindow::scroll.
    void scroll(int x, int y, int steps);
    void close_window();
    // Closes the next message of the launch the program's window shows (told
    // on the terminal as "[ERROR] …") within the limit, as a player does
    // (Return on its OK, once the message shows in the window); false when
    // none was told. Messages closed before, by this or by
    // WholeGameRun::close_error_boxes, are not closed again.
    bool close_message_box(std::chrono::seconds limit);
    void terminate();
    // Waits until the text shows in the program's output (from the offset
    // on), answering the run's pictures meanwhile; false at the limit.
    bool wait_for_output(const std::string& text, std::chrono::seconds limit, size_t from = 0);
    // Waits until the condition holds, answering the run's pictures
    // meanwhile; false at the limit.
    bool wait_until(const std::function<bool()>& shown, std::chrono::seconds limit);
    // What the window shows now, kept with the run's pictures under the
    // name; the second form looks again until the picture is as wanted (or
    // the limit passes, keeping the last), a pause apart, so that the looks
    // leave the program the cores it draws on.
    const Picture& take_window(const std::string& name);
    const Picture& take_window(const std::string& name, const std::function<bool(const Picture&)>& wanted,
                               std::chrono::seconds limit);
    // A step that had to show and did not: told in WholeGameRun::missed, and
    // the run ended, as what follows it would only fail after it. Returns
    // whether it showed.
    bool require(bool shown, const std::string& step);

private:
    // The wait's end for a limit given at `from`, at the run's pace now, or
    // the case's time spent (WholeGameRun::out_of_time).
    bool past(std::chrono::steady_clock::time_point from, std::chrono::seconds limit) const;
    // Waits this long, answering the run's pictures meanwhile.
    void pause(std::chrono::milliseconds length);

    WholeGameRun& run_;
};

// What a run does once a picture is taken, or once a text shows in its
// output.
using Step = std::function<void(RunControl&)>;
// The keys pressed in turn, the window manager's close, SIGTERM.
Step press_keys(std::initializer_list<unsigned long> keysyms);
Step close_window();
Step terminate();

class WholeGameRun {
public:
    // With no server given the run starts one of its own; runs that share
    // one draw their windows over each other, and look at neither.
    explicit WholeGameRun(rhitest::Xvfb* shared_server = nullptr);
    // Skips (false, with the reason) when no X server starts.
    bool start(std::string& reason);
    // Whether a player's keys and clicks reach the run's X server (XTest's
    // library is there); a case that gives any skips for the need without.
    bool takes_input(std::string& reason);
    // Starts the program; `labels` are the FENNIK_SNAP_AT entries as
    // written, `environment` further "NAME=value" words. With no seconds
    // it starts at the launcher, as a player's start does, and runs until
    // a step ends it (or the limit).
    void launch(int seconds, const std::vector<std::string>& labels, const std::string& input_script,
                const std::string& environment);
    // Answers the harness's pictures until the program ends or the limit
    // passes (then it is killed).
    void finish(std::chrono::seconds limit);
    void run(int seconds, const std::vector<std::string>& labels, const std::string& input_script,
             const std::string& environment, std::chrono::seconds limit) {
        launch(seconds, labels, input_script, environment);
        finish(limit);
    }
    // What went wrong in the game, for every failure message: the steps
    // that did not show first.
    std::string trouble() const;
    // How many times longer than a quiet machine's the run takes: its start
    // to the renderer's device line against a quiet start's (at most
    // `start_pace_limit`: a start slower than that has hung, and the run
    // ends), and once the game runs, the wall time against the game time it
    // made (at least 1).
    double pace() const;
    // Whether the case's time is spent: every wait and run ends then, and
    // says so, before the test runner's own limit ends the case without a
    // word.
    static bool out_of_time();
    // The picture taken at the label; null when none was.
    const Page* page(const std::string& label) const;
    // Keeps a picture with the build, in `folder` under the working folder,
    // and the window's beside it ("name.png", "name_window.png").
    static void keep(const Page& page, const std::string& folder, const std::string& name);

    // Keeps a window picture a step took ("name_window.png").
    static void keep(const Picture& window, const std::string& folder, const std::string& name);

    std::filesystem::path frame_hashes() const { return folder / "frames.txt"; }
    std::filesystem::path sound() const { return folder / "sound.wav"; }
    // The program's data folder, where start() wrote the settings.
    std::filesystem::path data_folder() const { return folder / "home" / ".local" / "share" / "FennikLNOEncore"; }

    TempFolder folder;
    // The window's size (FENNIK_WINDOW_SIZE), smaller than the program's own
    // 1600x900: the comparisons with console memory read the same console
    // pixels at any size, and the software device presents the smaller
    // window for about a fifth less of the run's processor time. Empty for
    // the program's own size, where a run clicks the launcher's and the
    // menus' places; an environment word of the run's own overrides it.
    std::string window_size = "960x540";
    // Every block the program's heap hands out starts filled with this byte
    // (0: as the allocator leaves it). Two runs compared with different bytes
    // part at once wherever memory nobody wrote reaches console memory, where
    // with the allocator's own leftovers they part only now and then.
    uint8_t heap_fill = 0;
    // What to do after the picture of a label, and the labels at which the
    // UI is open over the game: every other picture's window must show the
    // game's picture (a failure of the case otherwise).
    std::map<std::string, Step> after;
    std::set<std::string> ui_open;
    // Labels at which the game is shown in another aspect than "Original",
    // which the comparison does not model: their windows are only kept.
    std::set<std::string> other_aspect;
    // Steps run once each, in turn, the first time their text shows in the
    // program's output.
    std::vector<std::pair<std::string, Step>> on_output;
    std::map<std::string, Page> pages;
    // The window pictures steps took, by name.
    std::map<std::string, Picture> windows;
    int status = -1;
    bool timed_out = false;
    // The steps that had to show and did not (RunControl::require), in turn.
    std::vector<std::string> missed;
    std::string out, err;
    // Set before finish: once the program reports an error ("[ERROR]"), the
    // message its window shows is closed as a player closes it, so that the
    // program goes on to its exit; error_boxes_closed counts the launch's
    // messages closed, by this or by RunControl::close_message_box.
    bool close_error_boxes = false;
    int error_boxes_closed = 0;
    // Why the harness ended the run before the program ended, if it did.
    std::string ended_because;

private:
    friend class RunControl;
    // Answers the harness's pictures and reads what the program printed
    // since the last call; the steps those call for are queued.
    void serve();
    // Reads the run's pace from the output so far.
    void read_pace_lines();
    // Where the launch's n-th "message shown" line starts, or npos.
    size_t message_shown_at(int n) const;
    // Whether the harness must end the run now (the start hung, the case's
    // time spent); sets ended_because.
    bool must_end();
    void take_picture(const std::string& label, std::vector<uint8_t> ram);
    bool compared(const std::string& label) const { return ui_open.count(label) == 0 && other_aspect.count(label) == 0; }
    // The renderer presents asynchronously, later than the dump on a loaded
    // machine: waits until its last present showed one of the frames the
    // dump holds (known by the bytes its log line names) and nothing was
    // presented for a while since, so that the X server shows it; false at
    // the limit.
    bool wait_for_the_dumps_frame(const Page& page) const;
    // Waits until the renderer has presented nothing for a while.
    void wait_for_presents_to_settle() const;
    PresentLine last_present_logged() const;
    Picture window_picture();

    XWindow& window();

    std::unique_ptr<rhitest::Xvfb> own_server_;
    std::unique_ptr<XWindow> window_;
    rhitest::Xvfb* server_;
    std::vector<std::string> labels_;
    pid_t pid_ = -1;
    // Of the run being finished: its process, how much of its output was
    // read, the steps due and the output steps already run.
    pid_t running_ = -1;
    size_t out_read_ = 0;
    // For the pace: when the run was launched and its renderer's device line
    // shown (zero before), and the first and the latest retrace count of
    // the program's probe lines with when each was printed.
    std::chrono::steady_clock::time_point launched_{}, device_shown_{};
    uint32_t first_retrace_ = 0, last_retrace_ = 0;
    std::chrono::steady_clock::time_point first_retrace_at_{}, last_retrace_at_{};
    size_t probes_read_ = 0;
    std::vector<Step> due_;
    size_t output_steps_done_ = 0;
};

// The run's sound as recorded: its rate and the samples, left and right in
// turn. A sample's place is a moment of game time: in lockstep the output
// drains as game time passes.
struct Sound {
    uint32_t rate = 0;
    std::vector<int16_t> samples;

    double seconds() const { return rate == 0 ? 0.0 : samples.size() / 2.0 / rate; }
    // The root mean square of both sides over [from, to) seconds, full scale
    // 1.0; 0 outside the recording.
    double loudness(double from, double to) const;
    // The first moment at or after `from` (and before `to`) at which a
    // sample of either side is not 0, or -1.
    double onset(double from, double to) const;
    // The left side's frequency over [from, to) seconds by its zero
    // crossings.
    double frequency(double from, double to) const;
};
// A case's failure for each sign of an error of the game in the run's
// standard error (a routine missing, a fatal stop, a sanitizer's report).
void expect_no_game_errors(const WholeGameRun& run, const std::string& why);

// An empty sound when the file is not a 16-bit stereo WAV.
Sound read_sound(const std::filesystem::path& path);

// The game's save memory (the EEPROM image) as the runtime keeps it in the
// run's user data folder; a later run of the same object finds it there,
// as a user's next start of the program does.
std::filesystem::path save_memory_file(const WholeGameRun& run);

// One line of a run's frame-hash file: the frame, the game's tick count,
// the room, and the hashes of the picture and of all of console memory.
struct FrameHash {
    uint32_t number = 0, ticks = 0, room = 0;
    unsigned long long picture = 0, ram = 0;
};
std::vector<FrameHash> read_frame_hashes(const std::filesystem::path& path);

} // namespace test
