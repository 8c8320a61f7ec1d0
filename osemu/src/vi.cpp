// The video-interface state. The game changes the next state; each retrace
// publishes it as registers, makes it current and starts the next one as a
// copy of it.
#include "osemu/vi.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "osemu/messages.h"
#include "recomp.h"
#include "vi_events.h"

namespace osemu {

namespace {

// These two are bits of `ViState::state_flags`, not of the control word. Setting one changes
// nothing on screen until `publish_next_vi_state` turns it into register values.
constexpr uint32_t blacked_out = 0x20;
constexpr uint32_t repeat_line = 0x40;

// `mode` points into console memory or at `default_mode`, and null holds back publishing.
// `control` starts as the mode's control word and is then edited here, so the mode record itself
// is never written. A `queue` of 0 means no retrace message.
struct ViState {
    const ConsoleViMode* mode;
    uint32_t framebuffer;
    int32_t queue;
    uint32_t message;
    uint32_t state_flags;
    uint32_t control;
    int32_t retrace_count;
};

// The mode placeholder frames use until the game sets its own.
const ConsoleViMode default_mode = {
    2u << 24, 0x311E, 320, 0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0,
    {{0x280, 0x400, 0x002501FF, 0x000E0204, 2}, {0x280, 0x400, 0x002501FF, 0x000E0204, 2}},
};

std::mutex events_mutex;
ViState states[2];
int32_t current_index = 0;
int32_t vi_field = 0;
EventRegistration registrations[4];
std::atomic<int32_t> retrace_countdown{1};
bool dummy_frame_toggle = false;
ViRegisters published{};
ViRegisters screen_update{};

// The caller holds `events_mutex`. Flipping `current_index` swaps what this and `next()` refer to,
// so a reference taken before the flip keeps its array element but changes its role.
ViState& current() {
    return states[current_index];
}

ViState& next() {
    return states[current_index ^ 1];
}

// Mode records are read through host pointers, so a game-supplied address
// must name a whole record inside the committed console memory.
const ConsoleViMode* mode_pointer(uint8_t* rdram, uint32_t address) {
    // The record size is taken off the upper limit instead of being added to the address, so an
    // address near 0xFFFFFFFF cannot wrap around and pass.
    if (address < 0x80000000u || address > 0xA0000000u - sizeof(ConsoleViMode) || address % 4 != 0) {
        std::fprintf(stderr, "[WARN] Ignoring a video mode outside console memory: 0x%08X\n", address);
        return nullptr;
    }
    return reinterpret_cast<const ConsoleViMode*>(rdram + RECOMP_ADDR((gpr)(int64_t)(int32_t)address));
}

// The inverse of `mode_pointer`: a record 0x1000 bytes into console memory gives 0x80001000.
// `default_mode` lives in the host program and has no console address, so it is saved as 0, like
// null.
uint32_t mode_address(uint8_t* rdram, const ConsoleViMode* mode) {
    if (mode == nullptr || mode == &default_mode) {
        return 0;
    }
    return (uint32_t)((uintptr_t)mode - (uintptr_t)rdram - 0x80000000u);
}

// Stores the low byte first whatever the host's byte order: 0x11223344 in word 1 fills bytes 4 to
// 7 with 44 33 22 11.
void put_word(ViSnapshot& snapshot, int word, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        snapshot.bytes[4 * word + i] = (uint8_t)(value >> (8 * i));
    }
}

uint32_t get_word(const ViSnapshot& snapshot, int word) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        // The cast comes before the shift because a plain byte would be promoted to a signed int,
        // and a high byte shifted by 24 could reach its sign bit.
        value |= (uint32_t)snapshot.bytes[4 * word + i] << (8 * i);
    }
    return value;
}

} // namespace

void vi_set_mode(uint8_t* rdram, int32_t mode) {
    const ConsoleViMode* pointer = mode_pointer(rdram, (uint32_t)mode);
    if (pointer == nullptr) {
        return;
    }
    std::lock_guard lock(events_mutex);
    next().mode = pointer;
    // Replaces the whole control word, so special features chosen before a mode change are lost
    // and must be set again after it.
    next().control = pointer->control;
}

void vi_swap_buffer(uint8_t*, uint32_t framebuffer) {
    std::lock_guard lock(events_mutex);
    next().framebuffer = framebuffer;
}

void vi_black(bool black) {
    std::lock_guard lock(events_mutex);
    next().state_flags = black ? next().state_flags | blacked_out : next().state_flags & ~blacked_out;
}

void vi_repeat_line(bool enable) {
    std::lock_guard lock(events_mutex);
    next().state_flags = enable ? next().state_flags | repeat_line : next().state_flags & ~repeat_line;
}

void vi_set_special_features(uint32_t features) {
    std::lock_guard lock(events_mutex);
    uint32_t& control = next().control;
    // Applied in this order, so of a pair given together the later bit wins.
    static constexpr struct {
        uint32_t on, off, bit;
    } pairs[] = {{0x01, 0x02, 0x08}, {0x04, 0x08, 0x04}, {0x10, 0x20, 0x10}};
    // With features 0x03 the first pair sets bit 0x08 and then clears it. A pair with neither bit
    // given leaves its control bit as it was.
    for (const auto& pair : pairs) {
        if (features & pair.on) {
            control |= pair.bit;
        }
        if (features & pair.off) {
            control &= ~pair.bit;
        }
    }
    if (features & 0x40) {
        control = (control & ~0x300u) | 0x10000u;
    }
    if (features & 0x80) {
        // The mode's anti-alias bits, whatever the word held.
        control &= ~0x10000u;
        // Undoes the 0x40 case, even within one call. For a mode control of 0x311E, feature 0x40
        // gives 0x1301E, and 0x80 then brings back 0x311E. Without a mode only bit 0x10000 is
        // cleared.
        if (next().mode != nullptr) {
            control = (control & ~0x300u) | (next().mode->control & 0x300u);
        }
    }
}

void vi_set_x_scale(float) {}

void vi_set_y_scale(float) {}

// Goes into the next state, so the new queue and count apply only once a publish makes that state
// current. Later states inherit them by copy.
void vi_set_event(uint8_t*, int32_t queue, uint32_t message, int32_t retrace_count) {
    std::lock_guard lock(events_mutex);
    next().queue = queue;
    next().message = message;
    next().retrace_count = retrace_count;
}

uint32_t vi_get_current_framebuffer() {
    std::lock_guard lock(events_mutex);
    return current().framebuffer;
}

uint32_t vi_get_next_framebuffer() {
    std::lock_guard lock(events_mutex);
    return next().framebuffer;
}

// Unlike `vi_set_event`, a registration here takes effect at once. Event numbers outside the
// switch are ignored.
void event_message_set(uint8_t*, int32_t event, int32_t queue, uint32_t message) {
    EventSlot slot;
    switch (event) {
        case 4: slot = EventSlot::sp; break;
        case 5: slot = EventSlot::si; break;
        case 6: slot = EventSlot::ai; break;
        case 9: slot = EventSlot::dp; break;
        default: return;
    }
    std::lock_guard lock(events_mutex);
    registrations[(uint32_t)slot] = {queue, message};
}

uint32_t virtual_to_physical(uint32_t address) {
    // Both 0x80725800 and 0xA0725800 become 0x00725800; an address outside that range, such as one
    // already physical, passes through unchanged.
    return address >= 0x80000000u && address < 0xC0000000u ? address & 0x1FFFFFFF : address;
}

void prepare_dummy_frame() {
    std::lock_guard lock(events_mutex);
    next().mode = &default_mode;
    next().control = default_mode.control;
    // Alternates between two buffers, starting with 0x80700000 after a reset. This only fills the
    // next state; a publish must follow for it to show.
    next().framebuffer = dummy_frame_toggle ? 0x80725800 : 0x80700000;
    dummy_frame_toggle = !dummy_frame_toggle;
}

void publish_next_vi_state() {
    std::lock_guard lock(events_mutex);
    const ViState& s = next();
    // Without a mode nothing is flipped either, so an event set with `vi_set_event` stays in the
    // next state and is not yet posted.
    if (s.mode == nullptr) {
        return;
    }
    const ConsoleViMode& m = *s.mode;
    const ConsoleViMode::Field& f = m.fields[vi_field];
    const uint32_t physical = virtual_to_physical(s.framebuffer);
    const bool repeat = (s.state_flags & repeat_line) != 0;
    published.status = s.control;
    // With framebuffer 0x80700000 and a field origin of 0x280 the result is 0x700280. Repeating a
    // line drops the field offset and, below, zeroes the vertical scale.
    published.origin = repeat ? physical : f.origin + physical;
    published.width = m.width;
    published.burst = m.burst;
    published.v_sync = m.v_sync;
    published.h_sync = m.h_sync;
    published.leap = m.leap;
    published.x_scale = m.x_scale;
    published.h_start = (s.state_flags & blacked_out) != 0 ? 0 : m.h_start;
    published.v_start = f.v_start;
    published.v_burst = f.v_burst;
    published.v_intr = f.v_intr;
    published.y_scale = repeat ? 0 : f.y_scale;
    current_index ^= 1;
    // The flip leaves `next()` on the older state. Without this copy, a frame that changes only
    // its framebuffer would bring back the mode and flags from two publishes ago.
    next() = current();
}

ViRegisters get_published_vi_registers() {
    std::lock_guard lock(events_mutex);
    return published;
}

// Hands out the live object rather than a copy; the pointer stays valid for the whole run, and
// `reset_vi_state` clears what it points to.
ViRegisters* get_screen_update_state() {
    return &screen_update;
}

EventRegistration event_registration(EventSlot slot) {
    std::lock_guard lock(events_mutex);
    return registrations[(uint32_t)slot];
}

void post_retrace_events() {
    // `fetch_sub` returns the old value, hence the extra 1. With a retrace count of 2 the
    // countdown goes 2, 1, 0, so every second retrace posts the message.
    const int32_t remaining = retrace_countdown.fetch_sub(1) - 1;
    std::lock_guard lock(events_mutex);
    if (remaining == 0) {
        if (current().queue != 0) {
            // Posted with `events_mutex` held. The mutex is not recursive, so nothing reached from
            // this call may take it again.
            enqueue_external_message(current().queue, current().message, false, MessageKind::vi);
        }
        // Before the game registers its event the count is 0: count single
        // retraces until it does, or the countdown would never reach 0 again.
        retrace_countdown.store(current().retrace_count > 0 ? current().retrace_count : 1);
    }
    // Outside the countdown test, so this is posted on every retrace even when the retrace message
    // is posted less often.
    const EventRegistration& ai = registrations[(uint32_t)EventSlot::ai];
    if (ai.queue != 0) {
        enqueue_external_message(ai.queue, ai.message, false, MessageKind::ai);
    }
}

// Words 0 to 6 and 7 to 13 hold the two states by array position, 14 to 16 the index, field and
// countdown, 17 to 20 the queues and 21 to 24 the messages. `load_vi_state` reads the same
// positions, so change both together. The published registers are not included; the next publish
// rebuilds them.
ViSnapshot save_vi_state(uint8_t* rdram) {
    std::lock_guard lock(events_mutex);
    ViSnapshot snapshot{};
    for (int r = 0; r < 2; r++) {
        const ViState& s = states[r];
        const uint32_t words[7] = {mode_address(rdram, s.mode), s.framebuffer,       (uint32_t)s.queue,
                                   s.message,                   s.state_flags,       s.control,
                                   (uint32_t)s.retrace_count};
        for (int w = 0; w < 7; w++) {
            put_word(snapshot, 7 * r + w, words[w]);
        }
    }
    put_word(snapshot, 14, (uint32_t)current_index);
    put_word(snapshot, 15, (uint32_t)vi_field);
    put_word(snapshot, 16, (uint32_t)retrace_countdown.load());
    for (int e = 0; e < 4; e++) {
        put_word(snapshot, 17 + e, (uint32_t)registrations[e].queue);
        put_word(snapshot, 21 + e, registrations[e].message);
    }
    return snapshot;
}

void load_vi_state(uint8_t* rdram, const ViSnapshot& snapshot) {
    std::lock_guard lock(events_mutex);
    for (int r = 0; r < 2; r++) {
        ViState& s = states[r];
        // A mode of 0 keeps the live pointer; one outside console memory too.
        if (const uint32_t mode = get_word(snapshot, 7 * r); mode != 0) {
            if (const ConsoleViMode* pointer = mode_pointer(rdram, mode)) {
                s.mode = pointer;
            }
        }
        s.framebuffer = get_word(snapshot, 7 * r + 1);
        s.queue = (int32_t)get_word(snapshot, 7 * r + 2);
        s.message = get_word(snapshot, 7 * r + 3);
        s.state_flags = get_word(snapshot, 7 * r + 4);
        s.control = get_word(snapshot, 7 * r + 5);
        s.retrace_count = (int32_t)get_word(snapshot, 7 * r + 6);
    }
    // The mask keeps both indexes inside their two-element arrays whatever the snapshot holds: 3
    // becomes 1.
    current_index = (int32_t)(get_word(snapshot, 14) & 1);
    vi_field = (int32_t)(get_word(snapshot, 15) & 1);
    const int32_t countdown = (int32_t)get_word(snapshot, 16);
    // A countdown of 0 would step to -1 and miss the test for exactly 0, so anything below 1
    // becomes 1.
    retrace_countdown.store(countdown > 0 ? countdown : 1);
    for (int e = 0; e < 4; e++) {
        registrations[e] = {(int32_t)get_word(snapshot, 17 + e), get_word(snapshot, 21 + e)};
    }
}

namespace {
std::atomic<uint64_t> memory_loads{0};
}

void load_console_memory(uint8_t* rdram, const uint8_t* ram, size_t size) {
    // `mode` pointers lead into this memory, so the lock keeps a publish from reading a
    // half-copied record. The counter rises only after the copy, so a thread that sees the new
    // count also sees the new bytes.
    std::lock_guard lock(events_mutex);
    std::memcpy(rdram, ram, size);
    memory_loads.fetch_add(1);
}

uint64_t console_memory_loads() { return memory_loads.load(); }

// Both modes become null, so publishing does nothing until a mode is set. `memory_loads` is left
// alone, so its count keeps rising across resets.
void reset_vi_state() {
    std::lock_guard lock(events_mutex);
    states[0] = states[1] = ViState{};
    current_index = 0;
    vi_field = 0;
    for (EventRegistration& registration : registrations) {
        registration = {};
    }
    retrace_countdown.store(1);
    dummy_frame_toggle = false;
    published = {};
    screen_update = {};
}

} // namespace osemu
