/*
 * Packs a paused game into one little-endian byte block and puts such a block back into the
 * running game. Writing and loading both go ahead only when the running queue is empty and, under
 * the timer lock, the console is quiescent. Console RAM and registers are saved but host stacks
 * are not, so a load needs the game's present threads to stand where the saved ones stood. A
 * fingerprint of each thread's wait and console call stack decides that. Parsing checks the whole
 * block before the game is touched, and the describe functions print the same fingerprints for
 * comparing a game with a state.
 */
#include "recomp/save_states.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "osemu/clock.h"
#include "osemu/events.h"
#include "osemu/lockstep.h"
#include "osemu/messages.h"
#include "osemu/thread_report.h"
#include "osemu/threads.h"
#include "recomp/overlays.h"
#include "recomp/rom_store.h"

namespace recomp {

namespace {

constexpr char magic[4] = {'R', 'C', 'S', 'T'};
constexpr uint32_t format_version = 5;
// The layout before the lockstep clock was kept: loaded without it.
constexpr uint32_t without_clock_version = 4;
constexpr uint32_t ram_size = 0x800000;
// Room for the RAM plus 4096 bytes for everything else. It is only a reservation: a state with
// more threads makes the vector grow.
constexpr size_t reserve_size = 0x801000;
// The fixed part of a thread's record: 4 (address) + 4 (id) + 8 (wait) + 8 (fingerprint) + 4
// (frames) + 4 (context flag) = 32. The register block, when there is one, comes on top.
constexpr size_t thread_record_size = 32;
constexpr uint32_t ram_start = 0x80000000;
constexpr uint32_t ram_end = ram_start + ram_size;
// Console records the state names by address.
constexpr uint32_t timer_record_size = 0x20;
constexpr uint32_t vi_mode_size = sizeof(osemu::ConsoleViMode);
// Which 32-bit words of the saved video bytes hold console addresses of a mode record. Word 7, for
// example, starts at byte 28.
constexpr int vi_mode_words[] = {0, 7};
// The audio interface: its rate, queued bytes and drain time.
constexpr size_t ai_size = 4 + 8 + 8;
// The lockstep clock's game time (-1 when the run was not in lockstep) and
// the retrace due next.
constexpr size_t clock_size = 8 + 8;

// The standard 64-bit FNV-1a constants. Fingerprints are stored in states, so changing these or
// the hashing order makes existing states fail the comparison at load.
constexpr uint64_t fnv_offset = 0xCBF29CE484222325ULL;
constexpr uint64_t fnv_prime = 0x100000001B3ULL;
// Bounds the walk, so a damaged or circular console stack cannot keep it going for ever.
constexpr int max_stack_steps = 64;
constexpr uint32_t max_scanned_instructions = 64;

const char* const not_a_state = "it isn't a save state";
const char* const damaged = "it's cut short or damaged";
const char* const thread_about_to_run = "a thread is about to run";
const char* const game_busy = "the game is busy (an RSP task or an event is on its way)";

// ---------------------------------------------------------------------------
// The code image fingerprints read, made once.

std::mutex image_mutex;
CodeImageSource image_source = get_prepared_rom_image;
// A separate flag, because an empty image is a result too and must not be fetched again on each
// call.
bool image_made = false;
std::vector<uint8_t> code_image;

// The span is used after the lock is released, so it holds only until set_save_state_image_source
// clears the vector.
std::span<const uint8_t> prepared_image() {
    std::lock_guard lock(image_mutex);
    if (!image_made) {
        code_image = image_source();
        image_made = true;
    }
    return code_image;
}

// ---------------------------------------------------------------------------
// Little-endian fields.

template <typename T>
void append(std::vector<uint8_t>& out, T value) {
    // Lowest byte first whatever the host's byte order: 0x12345678 as uint32_t goes out as 78 56
    // 34 12. A negative value is sign-extended before the shifts, so -1 as int64_t becomes eight
    // FF bytes.
    for (size_t i = 0; i < sizeof(T); i++) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

template <typename T>
T get_le(const uint8_t* p) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); i++) value |= uint64_t{p[i]} << (8 * i);
    return static_cast<T>(value);
}

// Reads front to back; every read checks that the field fits.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;

    // Cannot wrap below zero as long as `at` starts within the bytes: read and take move it only
    // after checking that the field fits.
    size_t left() const { return bytes.size() - at; }
    template <typename T>
    bool read(T& out) {
        if (left() < sizeof(T)) return false;
        out = get_le<T>(bytes.data() + at);
        at += sizeof(T);
        return true;
    }
    // Hands out a pointer into the caller's bytes, not a copy, so it is valid only as long as they
    // are.
    bool take(size_t size, const uint8_t*& out) {
        if (left() < size) return false;
        out = bytes.data() + at;
        at += size;
        return true;
    }
};

// The size is taken from the end rather than added to the address, which could overflow. For a
// 0x20-byte record the last address accepted is 0x807FFFE0.
bool in_ram(uint32_t address, uint32_t size) {
    return address >= ram_start && address <= ram_end - size && address % 4 == 0;
}

// ---------------------------------------------------------------------------
// Register blocks.

void append_context(std::vector<uint8_t>& out, const recomp_context& ctx) {
    // Walks from r0 and f0 as if each began an array of 32, so this relies on the registers lying
    // side by side in recomp_context. The block is 256 + 256 + 8 + 8 + 4 + 1 + 3 = 536 bytes, and
    // restore_context reads it by these fixed offsets: both change together.
    const gpr* registers = &ctx.r0;
    for (int i = 0; i < 32; i++) append<uint64_t>(out, registers[i]);
    const fpr* floats = &ctx.f0;
    for (int i = 0; i < 32; i++) append<uint64_t>(out, floats[i].u64);
    append<uint64_t>(out, ctx.hi);
    append<uint64_t>(out, ctx.lo);
    append<uint32_t>(out, ctx.cop0_status);
    append<uint8_t>(out, ctx.fr_mode);
    out.insert(out.end(), 3, 0);
}

void restore_context(recomp_context& ctx, const uint8_t* block) {
    gpr* registers = &ctx.r0;
    for (int i = 0; i < 32; i++) registers[i] = get_le<uint64_t>(block + 8 * i);
    fpr* floats = &ctx.f0;
    for (int i = 0; i < 32; i++) floats[i].u64 = get_le<uint64_t>(block + 256 + 8 * i);
    ctx.hi = get_le<uint64_t>(block + 512);
    ctx.lo = get_le<uint64_t>(block + 520);
    ctx.cop0_status = get_le<uint32_t>(block + 528);
    ctx.fr_mode = block[532] != 0 ? 1 : 0;
    // f_odd is a host pointer into this very context, so it is not saved but made again from
    // fr_mode: to f1's low half when set, to f0's high half otherwise.
    ctx.f_odd = ctx.fr_mode != 0 ? &ctx.f1.u32l : &ctx.f0.u32h;
}

// ---------------------------------------------------------------------------
// Fingerprints: where a thread stands in the game's code, from its wait and a
// walk up its console call stack through the frames the code's prologues
// describe.

uint64_t hash_word(uint64_t hash, uint32_t value) {
    for (int i = 0; i < 4; i++) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * fnv_prime;
    return hash;
}

uint32_t console_word(uint8_t* rdram, uint32_t address) {
    // The address is sign-extended as a 32-bit value is in a 64-bit MIPS register: 0x80001000
    // becomes 0xFFFFFFFF80001000.
    return MEM_WU(0, (gpr)(int64_t)(int32_t)address);
}

// Hashes the wait, then one return address and stack pointer for each console frame found. It
// reads the console stack as it is now, so a running thread's print must be taken before a load
// replaces the RAM. A thread without a context is told apart by its wait alone.
uint64_t fingerprint(uint8_t* rdram, const osemu::ThreadReportEntry& entry) {
    uint64_t hash = hash_word(fnv_offset, entry.wait_kind);
    for (uint32_t detail : entry.wait_details) hash = hash_word(hash, detail);
    if (entry.recomp_context == nullptr) return hash;

    const std::span<const uint8_t> image = prepared_image();
    // `c` is the return address and `d` the stack pointer of the frame being looked at, starting
    // from the thread's own r31 and r29.
    uint32_t c = static_cast<uint32_t>(entry.recomp_context->r31);
    uint32_t d = static_cast<uint32_t>(entry.recomp_context->r29);
    for (int step = 0; step < max_stack_steps; step++) {
        hash = hash_word(hash_word(hash, c), d);
        uint32_t start = 0, rom = 0, size = 0;
        // A MIPS call returns two instructions past itself, behind its delay slot, so c - 8 is the
        // call. Looking that up finds the caller even where the call ends its function.
        if (!overlays::find_function_containing(c - 8, start, rom, size)) break;
        // Only the instructions ahead of the call are scanned, since those after it have not set
        // up this frame. With start 0x80001000 and c 0x80001048, the call is at 0x80001040 and n
        // is 16.
        const uint32_t n = std::min((c - 8 - start) / 4, max_scanned_instructions);
        if (n == 0) break;

        int32_t frame = 0, slot = 0;
        bool has_frame = false, has_slot = false;
        for (uint32_t i = 0; i < n; i++) {
            const uint64_t offset = uint64_t{rom} + 4 * i;
            if (offset + 4 > image.size()) break;
            // The image holds instructions in the console's big-endian order, so the first byte is
            // the highest.
            const uint32_t word = (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) |
                                  (uint32_t{image[offset + 2]} << 8) | image[offset + 3];
            const uint32_t upper = word >> 16;
            const int32_t imm = static_cast<int16_t>(word & 0xFFFF);
            // 0x27BD is `addiu sp, sp, imm`. A negative immediate opens the frame, so 0x27BDFFE0
            // gives -32 and a frame of 32 bytes; a positive one closes a frame and is passed over.
            if (!has_frame && upper == 0x27BD && imm < 0) {
                has_frame = true;
                frame = -imm;
            } else if (!has_slot && (upper == 0xAFBF || upper == 0xFFBF)) {
                has_slot = true;
                // 0xAFBF is `sw ra, imm(sp)` and 0xFFBF is `sd ra, imm(sp)`. The doubleword form
                // keeps the address in its low half, which is 4 bytes further on in big-endian
                // memory.
                slot = upper == 0xAFBF ? imm : imm + 4;
            }
        }
        // Without both parts the caller's frame cannot be found. The walk ends here and the hash
        // covers the frames reached so far.
        if (!has_frame || !has_slot) break;
        // Summed in 64 bits, so a stack pointer near either end of the address range cannot wrap
        // into RAM and pass the check below.
        const int64_t a = int64_t{d} + slot;
        if (a < ram_start || a + 4 > ram_end) break;
        // The slot counts from the stack pointer inside this frame, so the return address is read
        // before the frame's size is added to reach the caller's.
        c = console_word(rdram, static_cast<uint32_t>(a));
        d += static_cast<uint32_t>(frame);
        if (c == 0) break;
    }
    return hash;
}

std::string describe(const char* whose, uint32_t id, uint32_t address, uint64_t wait_point, uint32_t frames,
                     uint64_t print) {
    char line[160];
    std::snprintf(line, sizeof line, "%s thread %d (0x%08X): waits at %016llX (%u frames), in the game's code at %016llX\n",
                  whose, static_cast<int32_t>(id), address, static_cast<unsigned long long>(wait_point), frames,
                  static_cast<unsigned long long>(print));
    return line;
}

uint64_t this_build_layout() {
    return osemu::build_layout_hash(reinterpret_cast<const void*>(&write_save_state));
}

} // namespace

void set_save_state_image_source(CodeImageSource source) {
    // Dropping the made image under the same lock makes the next fingerprint fetch it from the new
    // source. Null brings back the prepared ROM.
    std::lock_guard lock(image_mutex);
    image_source = source != nullptr ? source : get_prepared_rom_image;
    image_made = false;
    code_image.clear();
}

bool write_save_state(uint8_t* rdram, std::vector<uint8_t>& bytes, std::string& error) {
    if (!osemu::thread_queue_empty(rdram, osemu::running_queue_id)) {
        error = thread_about_to_run;
        return false;
    }
    bytes.clear();
    bytes.reserve(reserve_size);
    for (char letter : magic) bytes.push_back(static_cast<uint8_t>(letter));
    append<uint32_t>(bytes, format_version);
    append<uint64_t>(bytes, this_build_layout());

    // Held until the RAM is copied, so that timers, clock, video, audio and memory belong to one
    // moment. Each way out from here must unlock it.
    osemu::lock_timers();
    if (!osemu::is_quiescent()) {
        osemu::unlock_timers();
        bytes.clear();
        error = game_busy;
        return false;
    }
    const std::vector<osemu::ThreadReportEntry> report = osemu::get_thread_report(rdram);
    append<uint32_t>(bytes, static_cast<uint32_t>(report.size()));
    for (const osemu::ThreadReportEntry& entry : report) {
        append<uint32_t>(bytes, entry.guest_thread);
        append<uint32_t>(bytes, static_cast<uint32_t>(entry.id));
        append<uint64_t>(bytes, entry.wait_hash);
        append<uint64_t>(bytes, fingerprint(rdram, entry));
        append<uint32_t>(bytes, entry.wait_frames);
        append<uint32_t>(bytes, entry.recomp_context != nullptr ? 1 : 0);
        if (entry.recomp_context != nullptr) append_context(bytes, *entry.recomp_context);
    }
    const osemu::TimerSaveState timers = osemu::save_timer_state();
    append<int64_t>(bytes, timers.count);
    append<uint64_t>(bytes, timers.clock_base);
    append<uint32_t>(bytes, static_cast<uint32_t>(timers.timers.size()));
    for (int32_t timer : timers.timers) append<uint32_t>(bytes, static_cast<uint32_t>(timer));
    const osemu::ViSnapshot vi = osemu::save_vi_state(rdram);
    bytes.insert(bytes.end(), std::begin(vi.bytes), std::end(vi.bytes));
    const osemu::AiState ai = osemu::save_ai_state();
    append<uint32_t>(bytes, ai.frequency);
    append<uint64_t>(bytes, ai.queued_bytes);
    append<int64_t>(bytes, ai.drained_ago);
    // -1 tells load_save_state to leave the lockstep clock alone.
    append<int64_t>(bytes, osemu::lockstep() ? osemu::lockstep_time() : -1);
    append<uint64_t>(bytes, osemu::get_retrace_total());
    append<uint32_t>(bytes, ram_size);
    // RAM is copied just as the host array holds it, not field by field through append.
    bytes.insert(bytes.end(), rdram, rdram + ram_size);
    osemu::unlock_timers();
    return true;
}

bool parse_save_state(std::span<const uint8_t> bytes, ParsedSaveState& parsed, std::string& error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), magic, 4) != 0) {
        error = not_a_state;
        return false;
    }
    // Input of 4 to 7 bytes has the letters but no version; it counts as version 0 and is refused
    // with the others.
    const uint32_t version = bytes.size() >= 8 ? get_le<uint32_t>(bytes.data() + 4) : 0;
    if (version != format_version && version != without_clock_version) {
        error = "it was saved by another version of the program (its layout is " + std::to_string(version) + ")";
        return false;
    }

    ParsedSaveState state{};
    Reader in{bytes, 8};
    uint32_t thread_count = 0;
    bool ok = in.read(state.build_layout) && in.read(thread_count);
    // Every record takes at least its fixed part, and the clock, timers,
    // video registers and RAM follow them: a count the data cannot hold
    // beside those is refused before anything is reserved for it (counting
    // the RAM's 8 MiB as room for records would reserve over 100 MiB).
    const size_t least_after_threads = 8 + 8 + 4 + sizeof(osemu::ViSnapshot::bytes) + ai_size +
                                       (version == format_version ? clock_size : 0) + 4 + ram_size;
    // The first comparison guards the subtraction in the second, which would wrap to a huge number
    // on short input and let nearly any count through.
    ok = ok && in.left() >= least_after_threads &&
         thread_count <= (in.left() - least_after_threads) / thread_record_size;
    if (ok) state.threads.reserve(thread_count);
    for (uint32_t i = 0; ok && i < thread_count; i++) {
        SavedThread thread{};
        uint32_t flag = 0;
        ok = in.read(thread.guest_thread) && in.read(thread.id) && in.read(thread.wait_point) &&
             in.read(thread.fingerprint) && in.read(thread.wait_frames) && in.read(flag);
        thread.has_context = flag != 0;
        const uint8_t* block = nullptr;
        if (ok && thread.has_context) {
            ok = in.take(saved_context_size, block);
            if (ok) std::memcpy(thread.context.data(), block, saved_context_size);
        }
        state.threads.push_back(thread);
    }
    uint32_t timer_count = 0;
    ok = ok && in.read(state.count) && in.read(state.time_base) && in.read(timer_count) &&
         timer_count <= in.left() / 4;
    for (uint32_t i = 0; ok && i < timer_count; i++) {
        uint32_t timer = 0;
        // A timer is saved as a console address, so each must name a whole aligned record in RAM
        // before load_save_state passes it on.
        ok = in.read(timer) && in_ram(timer, timer_record_size);
        state.timers.push_back(timer);
    }
    const uint8_t* vi = nullptr;
    ok = ok && in.take(sizeof state.vi.bytes, vi);
    if (ok) {
        std::memcpy(state.vi.bytes, vi, sizeof state.vi.bytes);
        for (int word : vi_mode_words) {
            const uint32_t mode = get_le<uint32_t>(vi + 4 * word);
            // Zero stands for no mode and is accepted; any other value must point to a whole mode
            // record in RAM.
            ok = ok && (mode == 0 || in_ram(mode, vi_mode_size));
        }
    }
    ok = ok && in.read(state.ai.frequency) && in.read(state.ai.queued_bytes) && in.read(state.ai.drained_ago);
    // In the older layout the RAM size follows the audio fields directly. Reading a clock there
    // would take the size and the first RAM bytes for it.
    if (version == format_version) ok = ok && in.read(state.lockstep_time) && in.read(state.retrace_total);
    ok = ok && in.read(state.ram_size) && state.ram_size == ram_size && in.take(ram_size, state.ram);
    if (!ok) {
        error = damaged;
        return false;
    }
    // Assigned only after every check, so a failed parse leaves the caller's `parsed` as it was.
    // Its `ram` points into `bytes`, which must outlive it.
    parsed = std::move(state);
    return true;
}

int load_save_state(uint8_t* rdram, std::span<const uint8_t> bytes, std::string& error) {
    ParsedSaveState state;
    if (!parse_save_state(bytes, state, error)) return save_state_unreadable;
    if (!osemu::thread_queue_empty(rdram, osemu::running_queue_id)) {
        error = thread_about_to_run;
        return save_state_refused;
    }
    const std::vector<osemu::ThreadReportEntry> report = osemu::get_thread_report(rdram);
    // The loop below only looks for the state's threads among the running ones. Without this
    // comparison an extra running thread would go unnoticed.
    if (report.size() != state.threads.size()) {
        error = "the game has " + std::to_string(report.size()) + " threads, the state " +
                std::to_string(state.threads.size());
        return save_state_refused;
    }
    for (const SavedThread& saved : state.threads) {
        const auto running = std::find_if(report.rbegin(), report.rend(), [&](const osemu::ThreadReportEntry& entry) {
            return entry.guest_thread == saved.guest_thread;
        });
        if (running == report.rend()) {
            error = "thread " + std::to_string(static_cast<int32_t>(saved.id)) + " of the state isn't running";
            return save_state_refused;
        }
        // The wait point and frame count are not compared: a difference there alone does not
        // refuse the state.
        if ((running->recomp_context != nullptr) != saved.has_context || fingerprint(rdram, *running) != saved.fingerprint) {
            error = "thread " + std::to_string(static_cast<int32_t>(saved.id)) + " waits somewhere else than in the state";
            return save_state_refused;
        }
    }

    osemu::lock_timers();
    if (!osemu::is_quiescent()) {
        osemu::unlock_timers();
        error = game_busy;
        return save_state_refused;
    }
    // From here on the game is changed and nothing can refuse any more, so every check belongs
    // above this line.
    osemu::load_console_memory(rdram, state.ram, ram_size);
    // Done after the copy, which also replaces whatever the console keeps in RAM about its
    // threads.
    for (const SavedThread& saved : state.threads) {
        osemu::relink_thread_context(rdram, static_cast<int32_t>(saved.guest_thread));
    }
    for (const SavedThread& saved : state.threads) {
        if (!saved.has_context) continue;
        for (const osemu::ThreadReportEntry& entry : report) {
            if (entry.guest_thread == saved.guest_thread && entry.recomp_context != nullptr) {
                // Writes into the live contexts through the pointers of the report taken before
                // the load.
                restore_context(*entry.recomp_context, saved.context.data());
            }
        }
    }
    // The clock first: the count and the sound's drain are set from it.
    if (osemu::lockstep() && state.lockstep_time >= 0) osemu::lockstep_return_to(state.lockstep_time, state.retrace_total);
    osemu::TimerSaveState timers{state.count, state.time_base, {}};
    for (uint32_t timer : state.timers) timers.timers.push_back(static_cast<int32_t>(timer));
    osemu::load_timer_state(timers);
    osemu::load_vi_state(rdram, state.vi);
    osemu::load_ai_state(state.ai);
    osemu::unlock_timers();
    osemu::drain_external_messages();
    return save_state_loaded;
}

// Stricter than load_save_state, which does not look at the build layout and goes by the threads'
// fingerprints.
bool is_save_state_compatible(std::span<const uint8_t> bytes) {
    ParsedSaveState state;
    std::string error;
    return parse_save_state(bytes, state, error) && state.build_layout == this_build_layout();
}

std::string describe_running_threads(uint8_t* rdram) {
    std::string text;
    for (const osemu::ThreadReportEntry& entry : osemu::get_thread_report(rdram)) {
        text += describe("game's", static_cast<uint32_t>(entry.id), entry.guest_thread, entry.wait_hash,
                         entry.wait_frames, fingerprint(rdram, entry));
    }
    return text;
}

std::string describe_state_threads(std::span<const uint8_t> bytes) {
    ParsedSaveState state;
    std::string error;
    // The reason takes the place of the list, ended like a thread's line so that it can be printed
    // the same way.
    if (!parse_save_state(bytes, state, error)) return error + "\n";
    std::string text;
    for (const SavedThread& thread : state.threads) {
        text += describe("state's", thread.id, thread.guest_thread, thread.wait_point, thread.wait_frames,
                         thread.fingerprint);
    }
    return text;
}

} // namespace recomp
