// Reading the test harness's variables. They are outside input: a value that
// does not fit its format gives one "[testing]" line and is ignored, and a
// list keeps its other entries.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "test_harness_state.h"

namespace fennik::harness {

namespace {

// The result is a view into the caller's characters, so it lives no longer than they do; text made
// only of blanks gives an empty view. The casts matter because std::isspace is undefined for a
// negative char.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Gives at least one part, even for empty text, and keeps empty ones: "a;;b" split at ';' gives
// "a", "" and "b". The parts are trimmed views into `text`, so nothing is copied.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = text.find(separator);
        // Without another separator `at` is npos, and substr then takes the whole rest, so the
        // last part needs no case of its own.
        parts.push_back(trim(text.substr(0, at)));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A finite decimal number filling the whole field.
bool parse_double(std::string_view field, double& out) {
    // strtod needs a terminating zero, which a view into a longer value does not have.
    const std::string text(field);
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end test refuses trailing characters, as in "1.5x". strtod also accepts "inf" and "nan",
    // which only the isfinite test turns away.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parse_float(std::string_view field, float& out) {
    double value = 0;
    // The range is tested before the cast, since converting a double beyond the float range is
    // undefined.
    if (!parse_double(field, value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(value);
    return true;
}

// A whole number in `base` that fits [min, max].
bool parse_integer(std::string_view field, int base, long long min, long long max, long long& out) {
    const std::string text(field);
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, base);
    // strtoll clamps a number that is too large and reports it only through errno, hence the reset
    // before the call and the ERANGE test here.
    if (end != text.c_str() + text.size() || errno == ERANGE || value < min || value > max) return false;
    out = value;
    return true;
}

bool parse_hex(std::string_view field, uint32_t& out) {
    long long value = 0;
    // The sign is tested by itself because "-0" would pass the range check as 0. Base 16 lets
    // strtoll take an optional "0x", so "1F" and "0x1F" both give 31.
    if (field.starts_with('-') || !parse_integer(field, 16, 0, 0xFFFFFFFFll, value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool parse_int(std::string_view field, int32_t& out) {
    long long value = 0;
    if (!parse_integer(field, 10, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Hexadecimal digits read two at a time, an odd last digit dropped; at most
// 255 digits.
bool parse_bytes(std::string_view field, std::vector<uint8_t>& out) {
    // All digits are checked before `out` is touched, so a refused field leaves the old bytes.
    // "0a1b2" gives 0A and 1B; a single digit is accepted and gives no bytes.
    if (field.empty() || field.size() > 255) return false;
    for (char c : field) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    out.clear();
    for (size_t i = 0; i + 1 < field.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(field.substr(i, 2)), nullptr, 16)));
    }
    return true;
}

void complain(const char* name, std::string_view value, const char* format) {
    // The precision bounds the print, as the view has no terminating zero of its own.
    std::printf("[testing] %s: ignoring \"%.*s\" (expected %s)\n", name, static_cast<int>(value.size()), value.data(),
                format);
}

// Hands each entry's fields to `take` (entries separated by ';' for a list,
// the whole value otherwise); an entry with another number of fields, or one
// `take` refuses, gives its line.
template <typename Take>
void read_entries(const char* name, const char* format, size_t field_count, bool list, Take take) {
    const char* value = std::getenv(name);
    // An unset variable leaves the defaults without a message. One that is set but empty still
    // counts as an entry when it is not a list, and the parsers then refuse its empty field.
    if (value == nullptr) return;
    const std::vector<std::string_view> entries = list ? split(value, ';') : std::vector{trim(value)};
    for (std::string_view entry : entries) {
        // A trailing or doubled ';' leaves an empty entry, which is skipped without complaint.
        if (list && entry.empty()) continue;
        const std::vector<std::string_view> fields = split(entry, ':');
        // The count is tested first, so `take` may index its fields without checking.
        if (fields.size() != field_count || !take(fields)) complain(name, entry, format);
    }
}

// Every maximal run of digits and '.' is one snapshot time; "@" and
// hexadecimal digits right after it name the room the time counts in.
void read_snapshot_times(State& s, const char* value) {
    const std::string_view text(value);
    size_t i = 0;
    while (i < text.size()) {
        const auto in_run = [&](size_t at) { return std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'; };
        if (!in_run(i)) {
            i++;
            continue;
        }
        size_t end = i;
        while (end < text.size() && in_run(end)) end++;
        // "1.2.3" reads as 1.2 and "." as 0, as a decimal reader takes them.
        const double number = std::strtod(std::string(text.substr(i, end - i)).c_str(), nullptr);
        int32_t room = -1;
        // Looks at no more than four hexadecimal digits, starting one past the run where an "@"
        // would stand. Whether it really is an "@" is decided below. For "12.5@1A", `end` is 4 and
        // `room_end` becomes 7, giving room 26.
        size_t room_end = end + 1;
        while (room_end < text.size() && room_end < end + 5 && std::isxdigit(static_cast<unsigned char>(text[room_end]))) room_end++;
        if (end < text.size() && text[end] == '@' && room_end > end + 1) {
            room = static_cast<int32_t>(std::strtoul(std::string(text.substr(end + 1, room_end - end - 1)).c_str(), nullptr, 16));
        } else {
            // With no room after the number, the label ends with the number; a lone "@" is passed
            // over by the next turns of the loop.
            room_end = end;
        }
        const std::string label(text.substr(i, room_end - i));
        // Seconds become sixtieths, and the added half makes the cast round to the nearest: 2.51
        // gives 150.6 + 0.5, so 151. With a snapshot room set, a time without its own "@" room is
        // already in ticks and is not scaled.
        const double when = number * (s.snapshot_in_room && room < 0 ? 1.0 : 60.0) + 0.5;
        const uint32_t last = std::numeric_limits<uint32_t>::max();
        // Casting a double that does not fit is undefined, so an infinite or huge time becomes the
        // largest uint32_t instead.
        s.snapshots.push_back({std::isfinite(when) && when < last ? static_cast<uint32_t>(when) : last, label, room});
        i = room_end;
    }
}

} // namespace

int64_t retrace_of(double seconds) {
    const double retrace = std::trunc(seconds * 60.0);
    // Written as a negated test so that NaN fails it too. 2.99 seconds give 179 and -0.5 gives -1,
    // but -0.01 truncates to zero and gives 0.
    if (!(retrace >= 0.0) || retrace > std::numeric_limits<uint32_t>::max()) return -1;
    return static_cast<int64_t>(retrace);
}

void read_variables(State& s) {
    // Starts from the defaults, so progress marks such as `next_snapshot` and the `done` flags
    // begin again and nothing survives from an earlier read.
    s = State{};

    read_entries("FENNIK_SPEED", "a whole number", 1, false, [&](const auto& f) {
        long long n = 0;
        if (!parse_integer(f[0], 10, std::numeric_limits<long long>::min(), 0xFFFFFFFFll, n)) return false;
        // Zero and negative numbers are accepted and mean normal speed; the upper bound given to
        // parse_integer makes the cast exact.
        s.speed = n < 2 ? 1 : static_cast<uint32_t>(n);
        std::printf("[testing] running %ux faster, sound muted\n", s.speed);
        // Read only once a speed was accepted; without one, FENNIK_SPEED_UNTIL is not looked at.
        read_entries("FENNIK_SPEED_UNTIL", "seconds", 1, false,
                     [&](const auto& g) { return parse_double(g[0], s.speed_until); });
        return true;
    });

    // Has to be read before FENNIK_SNAP_AT, because read_snapshot_times picks the unit of its
    // numbers by `snapshot_in_room`.
    read_entries("FENNIK_SNAP_ROOM", "a room number in hexadecimal", 1, false, [&](const auto& f) {
        // The one assignment sets the flag and gives the verdict: a malformed room leaves the flag
        // false and gets its line.
        return s.snapshot_in_room = parse_hex(f[0], s.snapshot_room);
    });
    if (const char* times = std::getenv("FENNIK_SNAP_AT")) {
        read_snapshot_times(s, times);
        if (const char* folder = std::getenv("FENNIK_SNAP_DIR"); folder != nullptr && *folder != '\0') {
            // Made absolute now: the program moves its working directory.
            std::error_code error;
            s.snapshot_folder = std::filesystem::absolute(folder, error);
            if (error) s.snapshot_folder = folder;
        }
    }

    read_entries("FENNIK_TEST_POKE", "seconds:address:delta", 3, true, [&](const auto& f) {
        double seconds = 0;
        Poke poke;
        if (!parse_double(f[0], seconds) || !parse_hex(f[1], poke.address) || !parse_int(f[2], poke.delta)) return false;
        if (!in_console_ram(poke.address, 1)) {
            std::printf("[testing] FENNIK_TEST_POKE: %08X is outside console memory; ignored\n", poke.address);
            // The entry has had its own message, so it counts as handled; false would print a
            // second line.
            return true;
        }
        poke.retrace = retrace_of(seconds);
        s.pokes.push_back(poke);
        return true;
    });
    read_entries("FENNIK_TEST_GUN", "seconds:value", 2, false, [&](const auto& f) {
        double seconds = 0;
        if (!parse_double(f[0], seconds) || !parse_hex(f[1], s.gun_value)) return false;
        // The time is set last, once both fields have been read. A refused value may have changed
        // `gun_value`, but `gun_seconds` stays at -1. The text, sink and camera variables follow
        // the same order.
        s.gun_seconds = seconds;
        return true;
    });
    read_entries("FENNIK_TEST_TEXT", "seconds:find:replace, in hexadecimal digits", 3, false, [&](const auto& f) {
        double seconds = 0;
        if (!parse_double(f[0], seconds) || !parse_bytes(f[1], s.text_find) || !parse_bytes(f[2], s.text_replace))
            return false;
        s.text_seconds = seconds;
        return true;
    });
    read_entries("FENNIK_LOG_WINDOW", "room:first:last", 3, false, [&](const auto& f) {
        // The tests stop at the first bad field, so the window is on only when all three numbers
        // were read.
        return s.log_window =
                   parse_hex(f[0], s.log_room) && parse_int(f[1], s.log_first) && parse_int(f[2], s.log_last);
    });

    read_entries("FENNIK_TEST_WARP", "seconds:room:entrance", 3, true, [&](const auto& f) {
        Warp warp;
        if (!parse_double(f[0], warp.seconds) || !parse_hex(f[1], warp.room) || !parse_int(f[2], warp.entrance))
            return false;
        // Entries stay in the order they were written; they are not sorted by time here.
        s.warps.push_back(warp);
        return true;
    });
    read_entries("FENNIK_TEST_PLACE", "seconds:x:y:z:facing", 5, true, [&](const auto& f) {
        Placement place;
        if (!parse_double(f[0], place.seconds) || !parse_float(f[1], place.x) || !parse_float(f[2], place.y) ||
            !parse_float(f[3], place.z) || !parse_int(f[4], place.facing))
            return false;
        s.placements.push_back(place);
        return true;
    });
    read_entries("FENNIK_TEST_SINK", "seconds:amount", 2, false, [&](const auto& f) {
        double seconds = 0;
        if (!parse_double(f[0], seconds) || !parse_float(f[1], s.sink_amount)) return false;
        s.sink_seconds = seconds;
        return true;
    });
    // Only the presence of these variables counts: an empty value or "0" switches them on as well.
    // FENNIK_LOCKSTEP below works alike.
    s.track = std::getenv("FENNIK_TEST_TRACK") != nullptr;
    s.track_fast = std::getenv("FENNIK_TEST_TRACK_FAST") != nullptr;
    read_entries("FENNIK_TEST_CAMERA_FLAGS", "seconds:mask", 2, false, [&](const auto& f) {
        double seconds = 0;
        if (!parse_double(f[0], seconds) || !parse_hex(f[1], s.camera_mask)) return false;
        s.camera_seconds = seconds;
        return true;
    });

    s.lockstep = std::getenv("FENNIK_LOCKSTEP") != nullptr;
    if (s.lockstep && s.speed > 1) {
        // Lockstep runs as fast as the console's work allows already.
        std::printf("[testing] FENNIK_SPEED: ignored in lockstep\n");
        // Has to happen before `tick_work` is worked out, or the dropped speed would still count
        // as work for the tick.
        s.speed = 1;
    }
    if (const char* hashes = std::getenv("FENNIK_FRAME_HASHES"); hashes != nullptr && *hashes != '\0') {
        std::error_code error;
        s.hash_path = std::filesystem::absolute(hashes, error);
        if (error) s.hash_path = hashes;
    }

    // Both flags are derived from the finished state, so this stays at the end, after the lists
    // are filled and lockstep has settled the speed.
    s.tick_work = s.speed > 1 || !s.snapshots.empty() || !s.pokes.empty() || s.gun_seconds > 0 ||
                  s.text_seconds > 0 || s.log_window;
    s.frame_work = !s.hash_path.empty() || s.track || !s.warps.empty() || !s.placements.empty() || s.sink_seconds >= 0;
}

} // namespace fennik::harness
