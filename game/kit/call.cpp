#include "game/kit.h"

#include "game/sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

namespace {

// Every declared routine of the function tables, by console address.
const std::vector<const RoutineShape*>& declarations() {
    static const std::vector<const RoutineShape*> sorted = [] {
        std::vector<const RoutineShape*> out;
        for (const FunctionTable& table : game_function_tables()) {
            for (const GameFunction& f : table) {
                if (f.shape != nullptr) out.push_back(f.shape);
            }
        }
        std::sort(out.begin(), out.end(), [](const RoutineShape* a, const RoutineShape* b) { return a->address < b->address; });
        return out;
    }();
    return sorted;
}

// The file name from the source folder's top, for messages.
const char* short_path(const char* file) {
    const std::string_view path(file);
    for (const char* top : {"/game/", "/tests/", "/host/", "/runtime/"}) {
        if (const size_t at = path.rfind(top); at != std::string_view::npos) return file + at + 1;
    }
    return file;
}

[[noreturn]] void stop_call(const CallPlace& where, const RoutineShape& shape, const char* what) {
    std::fprintf(stderr, "%s:%u (%s) calls %s (0x%08X, declared at %s:%d as %s): %s\n", short_path(where.file_name()),
                 static_cast<unsigned>(where.line()), where.function_name(), shape.name, shape.address,
                 short_path(shape.file), shape.line, shape.signature, what);
    std::fflush(stderr);
    std::abort();
}

// Puts a call's words where the callee finds them: a0-a3 (the integer
// registers of words in f12/f14 excepted) and sp+0x10... in a frame opened
// below sp. The debug and sanitizer builds poison the registers and four
// stack words past the call's own, and the integer registers of float-register
// words, so a callee reading a word its caller did not pass reads one no test
// can mistake for an argument. Returns the caller's sp.
gpr pass_words(uint8_t* rdram, recomp_context* ctx, const uint32_t* args, size_t count, uint8_t float_regs) {
    gpr* const arg_regs[4] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    for (size_t i = 0; i < count && i < 4; i++) {
        *arg_regs[i] = (gpr)(int64_t)(int32_t)args[i];
    }
#ifndef NDEBUG
    for (size_t i = count; i < 4; i++) *arg_regs[i] = (gpr)(int64_t)(int32_t)argument_poison(i);
    for (size_t i = 0; i < 2; i++) {
        if (float_regs & (1u << i)) *arg_regs[i] = (gpr)(int64_t)(int32_t)argument_poison(i);
    }
#else
    (void)float_regs;
#endif
    const gpr saved_sp = ctx->r29;
    const size_t passed_on_stack = count > 4 ? count - 4 : 0;
    if (const uint32_t frame = call_frame_bytes(count); frame != 0) {
        // The callee finds its fifth argument at sp+0x10: the caller's frame
        // keeps home slots for a0-a3 below it.
        ctx->r29 = saved_sp - frame;
        for (size_t i = 4; i < count; i++) {
            MEM_W(0x10 + 4 * (i - 4), ctx->r29) = static_cast<int32_t>(args[i]);
        }
        for (size_t k = passed_on_stack; k < passed_on_stack + poisoned_stack_words; k++) {
            MEM_W(0x10 + 4 * k, ctx->r29) = static_cast<int32_t>(argument_poison(4 + k));
        }
    }
    return saved_sp;
}

#ifndef NDEBUG
// FENNIK_CALL_PLACES names a file that receives each call place a process
// reaches through a declaration ("game/x/y.cpp:123"): which tests run a
// call, for scripts/swap_same_kind_words.py. A test program's main starts
// a section at each case ("case SUITE.NAME"), after which each place is
// listed again, once in the section.
struct CallPlaces {
    const char* const path = std::getenv("FENNIK_CALL_PLACES");
    std::mutex lock;
    std::set<std::pair<const char*, unsigned>> seen;
};
CallPlaces& call_places() {
    static CallPlaces places;
    return places;
}

void note_call_place(const CallPlace& where) {
    CallPlaces& places = call_places();
    if (places.path == nullptr) return;
    const std::lock_guard hold(places.lock);
    if (!places.seen.emplace(where.file_name(), where.line()).second) return;
    if (FILE* f = std::fopen(places.path, "a")) {
        std::fprintf(f, "%s:%u\n", short_path(where.file_name()), where.line());
        std::fclose(f);
    }
}

// The places of the declared calls this thread is inside, innermost last.
struct CallsInProgress {
    static constexpr size_t kept = 256;
    CallPlace places[kept];
    size_t depth = 0;
};
thread_local CallsInProgress calls_in_progress_here;

struct CallInProgress {
    explicit CallInProgress(const CallPlace& where) {
        CallsInProgress& calls = calls_in_progress_here;
        if (calls.depth < CallsInProgress::kept) calls.places[calls.depth] = where;
        calls.depth++;
    }
    ~CallInProgress() { calls_in_progress_here.depth--; }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;
};

// The guard pattern: a byte no routine writes by chance at each place.
uint8_t guard_byte(vaddr at) { return static_cast<uint8_t>(0xA7 ^ (at * 0x3B)); }

// What v0 (and v1) and f0 hold before a routine declared to give them runs:
// still there afterwards, the routine returned without setting its result.
constexpr uint32_t result_poison = 0xDEADF00D;
constexpr uint32_t float_result_poison = 0x7FADF00D;  // a NaN no arithmetic makes
#endif

} // namespace

#ifndef NDEBUG
std::span<const CallPlace> calls_in_progress() {
    const CallsInProgress& calls = calls_in_progress_here;
    return {calls.places, std::min(calls.depth, CallsInProgress::kept)};
}

const char* source_path(const char* file) { return short_path(file); }

void fill_guard(uint8_t* rdram, vaddr from, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) write_u8(rdram, from + k, guard_byte(from + k));
}

uint32_t first_broken_guard(uint8_t* rdram, vaddr from, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k++) {
        if (read_u8(rdram, from + k) != guard_byte(from + k)) return k;
    }
    return bytes;
}

void open_frame_guard(uint8_t* rdram, vaddr from, uint32_t bytes) { fill_guard(rdram, from, bytes); }

void close_frame_guard(uint8_t* rdram, vaddr from, uint32_t bytes, uint32_t slots, const CallPlace& where) {
    // A frame an exception leaves (a stop a test catches, an exit) is abandoned, not ended.
    if (std::uncaught_exceptions() > 0) return;
    const uint32_t k = first_broken_guard(rdram, from, bytes);
    if (k == bytes) return;
    std::fprintf(stderr,
                 "[game] %s:%u (%s): a write past its stack frame of %u bytes: the guard byte at 0x%08X (frame + %u) holds "
                 "0x%02X\n",
                 short_path(where.file_name()), static_cast<unsigned>(where.line()), where.function_name(), slots,
                 from + k, slots + k, read_u8(rdram, from + k));
    std::fflush(stderr);
    std::abort();
}
#endif

const RoutineShape* declared_routine(vaddr target) {
    const auto& all = declarations();
    const auto it = std::lower_bound(all.begin(), all.end(), target,
                                     [](const RoutineShape* s, vaddr at) { return s->address < at; });
    return it != all.end() && (*it)->address == target ? *it : nullptr;
}

void check_run_time_call(const recomp_context* ctx, const CallTarget& target, const uint32_t* words, size_t count,
                         uint8_t float_regs) {
    const RoutineShape* shape = declared_routine(target.at);
    if (shape == nullptr) return;
    char what[160];
    // Words left out are allowed only where they are the leading floats the
    // caller put in f12/f14 itself.
    for (size_t k = count; k < shape->words; k++) {
        if (k < 2 && (shape->float_regs & (1u << k)) != 0) continue;
        std::snprintf(what, sizeof what, "passes %zu argument word(s) where the declaration names %u", count,
                      static_cast<unsigned>(shape->words));
        stop_call(target.where, *shape, what);
    }
    const uint32_t regs[2] = {ctx->f12.u32l, ctx->f14.u32l};
    for (size_t k = 0; k < 2 && k < count; k++) {
        const bool declared = (shape->float_regs & (1u << k)) != 0, sent = (float_regs & (1u << k)) != 0;
        if (sent && !declared) stop_call(target.where, *shape, "passes in f12/f14 words it takes in integer registers");
        // Words passed as integers to a routine that takes them in f12/f14:
        // the caller must have set the registers to them.
        if (declared && !sent && regs[k] != words[k]) {
            stop_call(target.where, *shape, "passes in integer registers the leading float(s) it takes in f12/f14, "
                                            "and f12/f14 do not hold them");
        }
    }
}

void call_declared(uint8_t* rdram, recomp_context* ctx, const RoutineShape& shape, const uint32_t* words, size_t count,
                   CallPlace where) {
    const gpr saved_sp = pass_words(rdram, ctx, words, count, shape.float_regs);
#ifndef NDEBUG
    note_call_place(where);
    if (shape.result == ResultKind::v0 || shape.result == ResultKind::v0_v1) ctx->r2 = (gpr)(int64_t)(int32_t)result_poison;
    if (shape.result == ResultKind::v0_v1) ctx->r3 = (gpr)(int64_t)(int32_t)result_poison;
    if (shape.result == ResultKind::f0) ctx->f0.u32l = float_result_poison;
#endif
#ifndef NDEBUG
    {
        const CallInProgress inside(where);
        LOOKUP_FUNC(shape.address)(rdram, ctx);
    }
#else
    LOOKUP_FUNC(shape.address)(rdram, ctx);
#endif
    ctx->r29 = saved_sp;
#ifndef NDEBUG
    const bool unset = (shape.result == ResultKind::v0 && static_cast<uint32_t>(ctx->r2) == result_poison) ||
                       (shape.result == ResultKind::v0_v1 && static_cast<uint32_t>(ctx->r2) == result_poison &&
                        static_cast<uint32_t>(ctx->r3) == result_poison) ||
                       (shape.result == ResultKind::f0 && ctx->f0.u32l == float_result_poison);
    if (unset) stop_call(where, shape, "it returned without setting the result its declaration gives");
#else
    (void)where;
#endif
}

void call_declared(uint8_t* rdram, recomp_context* ctx, const RoutineShape& shape, const uint32_t* fixed,
                   size_t fixed_count, std::span<const uint32_t> further, CallPlace where) {
    uint32_t words[max_declared_words];
    if (fixed_count + further.size() > max_declared_words) {
        stop_call(where, shape, "passes more further words than any call may");
    }
    std::copy(fixed, fixed + fixed_count, words);
    std::copy(further.begin(), further.end(), words + fixed_count);
    call_declared(rdram, ctx, shape, words, fixed_count + further.size(), where);
}

gpr call_function(uint8_t* rdram, recomp_context* ctx, recomp_func_t* func, const uint32_t* args, size_t count) {
    const gpr saved_sp = pass_words(rdram, ctx, args, count, 0);
    func(rdram, ctx);
    ctx->r29 = saved_sp;
    return ctx->r2;
}

} // namespace game

#ifndef NDEBUG
// Starts a section of the call-place file: a test program's main calls it
// at each case it runs (a weak reference there, for the programs without
// the game); without a name it only takes the file's name from the
// environment.
extern "C" void fennik_call_places_section(const char* name) {
    game::CallPlaces& places = game::call_places();
    if (places.path == nullptr || name == nullptr) return;
    const std::lock_guard hold(places.lock);
    places.seen.clear();
    if (FILE* f = std::fopen(places.path, "a")) {
        std::fprintf(f, "case %s\n", name);
        std::fclose(f);
    }
}
#endif
