/*
 * Plays timed controller input from a text script on top of real input. The text is parsed into
 * entries once and kept in one shared list, which each controller read then checks against its own
 * time and the current room. A read also records when the room last changed, since some entries
 * count their start from that moment. Script progress and rumble changes are printed to standard
 * output.
 */
#include "host/input_script.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/controllers.h"
#include "host/settings/event_trace.h"

namespace fennik {

namespace {

std::vector<ScriptedInput> script;
// The start of the entry last announced; NaN before the first.
std::atomic<double> last_printed_start{std::nan("")};
// The room the reads last saw and the read time they first saw it at.
std::atomic<uint32_t> entered_room{0xFFFFFFFF};
std::atomic<double> entered_at{0.0};
// The game time of the last read, and whether each port's Rumble Pak is on.
std::atomic<double> last_read_at{0.0};
std::atomic<bool> rumbling[4];

double number(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

// Sets the one field an entry's value names: a stick axis ("x=0.5") or
// the buttons in hex.
void apply_value(std::string_view value, ScriptedInput& entry) {
    const struct {
        std::string_view prefix;
        float ScriptedInput::*field;
    } sticks[] = {{"rx=", &ScriptedInput::rx}, {"ry=", &ScriptedInput::ry}, {"x=", &ScriptedInput::x},
                  {"y=", &ScriptedInput::y}};
    for (const auto& [prefix, field] : sticks) {
        if (value.starts_with(prefix)) {
            entry.*field = static_cast<float>(number(value.substr(prefix.size())));
            return;
        }
    }
    // Whatever names no stick is read as hex, so "A000" gives 0xA000 and text with no hex digits
    // gives no buttons.
    entry.buttons = static_cast<uint16_t>(std::strtoul(std::string(value).c_str(), nullptr, 16));
}

} // namespace

// Each comma-separated piece has the form [+]start:value[:duration[:room]], with the room in hex.
// For example "+1.5:x=0.5:2:1A" starts 1.5 s after entering room 0x1A and holds x at 0.5 for 2 s.
// A part left out keeps the default from ScriptedInput.
std::vector<ScriptedInput> parse_input_script(std::string_view text) {
    std::vector<ScriptedInput> entries;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        // After the last piece the text must be emptied by hand: npos + 1 wraps to 0 and would
        // parse the same text forever.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        ScriptedInput entry;
        entry.from_entry = piece.starts_with('+');
        entry.start = number(piece.substr(entry.from_entry ? 1 : 0, colon - (entry.from_entry ? 1 : 0)));
        std::string_view value = piece.substr(colon + 1);
        if (const size_t second = value.find(':'); second != std::string_view::npos) {
            std::string_view duration = value.substr(second + 1);
            if (const size_t third = duration.find(':'); third != std::string_view::npos) {
                // The mask keeps a given room at zero or above, because a negative room means that
                // none was named.
                entry.room = static_cast<int32_t>(std::strtoul(std::string(duration.substr(third + 1)).c_str(), nullptr, 16) & 0xFFFF);
                duration = duration.substr(0, third);
            }
            entry.duration = number(duration);
            value = value.substr(0, second);
        }
        apply_value(value, entry);
        // A start from a room's entry needs the room.
        if (entry.from_entry && entry.room < 0) continue;
        entries.push_back(entry);
    }
    return entries;
}

void load_input_script() {
    const char* text = std::getenv("FENNIK_INPUT_SCRIPT");
    set_input_script(text != nullptr ? parse_input_script(text) : std::vector<ScriptedInput>{});
}

const std::vector<ScriptedInput>& input_script() { return script; }

void set_input_script(std::vector<ScriptedInput> entries) {
    script = std::move(entries);
    // NaN differs from every number, so the first active entry is announced even if its start is
    // 0.
    last_printed_start = std::nan("");
    entered_room = 0xFFFFFFFF;
    entered_at = 0.0;
}

namespace {

// The end is exclusive: with start 2, duration 0.5 and a room entered at 10, an entry counted from
// entry runs from 12 up to but not including 12.5. A negative room matches every room.
bool active(const ScriptedInput& entry, double t, uint32_t room) {
    const double start = entry.start + (entry.from_entry ? entered_at.load() : 0.0);
    return start <= t && t < start + entry.duration && (entry.room < 0 || static_cast<uint32_t>(entry.room) == room);
}

} // namespace

void apply_input_script(double t, uint16_t* buttons, float* x, float* y) {
    last_read_at = t;
    const uint32_t room = trace_room.load();
    // This has to come before the loops, because active() measures "+" entries from entered_at.
    if (entered_room.exchange(room) != room) entered_at = t;
    float rx = 0.0f;
    float ry = 0.0f;
    for (const ScriptedInput& entry : script) {
        if (active(entry, t, room)) {
            rx += entry.rx;
            ry += entry.ry;
        }
    }
    // The sums go out on every read, zeros included, so the hook also learns when a scripted push
    // has ended.
    controller_read_hooks().input_script_sticks(rx, ry);
    for (const ScriptedInput& entry : script) {
        if (!active(entry, t, room)) continue;
        // While one entry alone is active it is printed once, however many reads it spans.
        if (last_printed_start.exchange(entry.start) != entry.start) {
            std::printf("[input] %.1fs: buttons %04X\n", t, entry.buttons);
        }
        *buttons |= entry.buttons;
        // Buttons add to those already held, but a nonzero axis replaces the value, so a later
        // entry wins over an earlier one. Zero leaves the axis as it was.
        if (entry.x != 0.0f) *x = entry.x;
        if (entry.y != 0.0f) *y = entry.y;
    }
}

// Prints changes only, and nothing without a script. The time shown is that of the last controller
// read, as the caller passes none.
void note_scripted_rumble(uint32_t port, bool on) {
    if (script.empty() || port >= std::size(rumbling)) return;
    if (rumbling[port].exchange(on) != on) std::printf("[rumble] %.1fs: port %u %s\n", last_read_at.load(), port, on ? "on" : "off");
}

} // namespace fennik
