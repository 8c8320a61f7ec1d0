// The thread report: each console thread's last wait point, hashed from its
// host call stack and the wait's kind and details, for save states.
#include "osemu/thread_report.h"

#include <algorithm>
#include <atomic>
#include <link.h>
#include <mutex>
#include <thread>
#include <unwind.h>

#include "osemu/messages.h"
#include "osemu/threads.h"
#include "stack_chains.h"
#include "thread_context.h"

namespace osemu {

namespace {

constexpr uint64_t fnv_offset = 0xCBF29CE484222325ULL;
constexpr uint64_t fnv_prime = 0x100000001B3ULL;
constexpr unsigned max_frames = 2048;

// FNV-1a over the value's bytes, lowest first. The width of T counts: a uint32_t takes four rounds
// and a uint64_t eight, so the same number hashed at another width gives another result.
template <typename T>
uint64_t hash_in(uint64_t hash, T value) {
    for (size_t i = 0; i < sizeof(T); i++) {
        hash = (hash ^ (uint8_t)((uint64_t)value >> (8 * i))) * fnv_prime;
    }
    return hash;
}

// Never destroyed: console threads may still finish while the program exits.
std::mutex registry_mutex;
auto& thread_registry = *new std::vector<UltraThreadContext*>();
// Null on a host thread that runs no console thread; the setters below then do nothing.
thread_local UltraThreadContext* current_context = nullptr;
std::atomic<ThreadReportCallback> report_callback{nullptr};
std::atomic<bool> report_enabled{false};

// The program's own loaded image: offsets inside it are the same in every
// run of one build.
struct ImageRange {
    // Starts inverted, so the first segment sets both bounds through min and max, and a range with
    // no segment contains no address.
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    bool contains(uintptr_t address) const { return address >= start && address < end; }
};

const ImageRange& program_image() {
    static const ImageRange range = [] {
        ImageRange found;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* range = static_cast<ImageRange*>(data);
                // The first object listed is the program itself.
                for (int i = 0; i < info->dlpi_phnum; i++) {
                    const ElfW(Phdr)& header = info->dlpi_phdr[i];
                    if (header.p_type == PT_LOAD) {
                        range->start = std::min<uintptr_t>(range->start, info->dlpi_addr + header.p_vaddr);
                        range->end = std::max<uintptr_t>(range->end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
                    }
                }
                // A nonzero result ends the iteration, so the libraries listed after the program
                // never widen the range.
                return 1;
            },
            &found);
        return found;
    }();
    return range;
}

// `seen` counts every reported frame, stack_hash's own included, and bounds the walk; `frames`
// counts only those inside the program image, which are the ones hashed.
struct StackWalk {
    const ImageRange* image;
    uint64_t hash = fnv_offset;
    uint32_t frames = 0;
    unsigned seen = 0;
    // Every frame the unwinder reported, for recognising the chain next time.
    std::vector<ChainFrame>* chain = nullptr;
};

_Unwind_Reason_Code hash_frame(_Unwind_Context* context, void* data) {
    auto* walk = static_cast<StackWalk*>(data);
    const uintptr_t address = _Unwind_GetIP(context);
    // Stored before the skip below, because remember_chain expects the frame that started the walk
    // at index 0.
    walk->chain->push_back({address, (uintptr_t)_Unwind_GetCFA(context)});
    // The first frame is stack_hash itself.
    if (walk->seen++ == 0) {
        return _URC_NO_REASON;
    }
    if (walk->image->contains(address)) {
        // The load address may differ between runs, so only the offset is hashed: with the image
        // at 0x555500000000, a return to 0x555500001234 contributes 0x1234.
        walk->hash = hash_in<uint64_t>(walk->hash, address - walk->image->start);
        walk->frames++;
    }
    return walk->seen < max_frames ? _URC_NO_REASON : _URC_NORMAL_STOP;
}

// Hashes the image offsets of the caller's return addresses; frames outside
// the program (system libraries) do not count. A chain this thread waited on
// before, still on the stack, gives the same walk without unwinding.
__attribute__((noinline)) ChainWalk stack_hash() {
    // These two values identify the chain. They belong to this function's own frame, which is also
    // the one hash_frame skips, so it must not be inlined into its caller.
    const auto cfa = reinterpret_cast<uintptr_t>(__builtin_dwarf_cfa());
    const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (const ChainWalk* known = find_known_chain(cfa, caller)) {
        return *known;
    }
    // Kept per thread so that its storage is reused; it must be emptied before each walk, or
    // frames of the previous one would lead the list.
    thread_local std::vector<ChainFrame> chain;
    chain.clear();
    StackWalk walk{&program_image()};
    walk.chain = &chain;
    _Unwind_Backtrace(hash_frame, &walk);
    const ChainWalk result{walk.hash, walk.frames};
    remember_chain(chain, cfa, caller, result);
    return result;
}

} // namespace

void register_thread_context(UltraThreadContext* context, int32_t guest_thread) {
    std::lock_guard lock(registry_mutex);
    context->guest_thread = guest_thread;
    thread_registry.push_back(context);
}

// Must run before the context is queued for deletion. The report holds the same lock while it
// reads contexts, so this call waits until it has finished with them.
void unregister_thread_context(UltraThreadContext* context) {
    std::lock_guard lock(registry_mutex);
    std::erase(thread_registry, context);
}

// Adds one count to each registered context, including those not waiting. A thread that is still
// running finds the count at its next wait, returns at once and sees there that the program is
// ending.
void signal_every_thread_context() {
    std::lock_guard lock(registry_mutex);
    for (UltraThreadContext* context : thread_registry) {
        context->running.signal();
    }
}

void set_current_thread_context(UltraThreadContext* context) {
    current_context = context;
}

UltraThreadContext* current_thread_context() {
    return current_context;
}

void set_thread_recomp_context(recomp_context* context) {
    if (current_context != nullptr) {
        current_context->recomp_context.store(context);
    }
}

// Holds for one record only: record_thread_wait uses these values and clears them. A nonzero kind
// replaces the one its caller passes.
void set_thread_wait_details(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (current_context != nullptr) {
        current_context->pending_kind = kind;
        current_context->pending_details[0] = a;
        current_context->pending_details[1] = b;
        current_context->pending_details[2] = c;
    }
}

// Call before resuming another thread. That thread may ask for the report at once, and the raised
// flag makes the report wait for the new record instead of returning the previous wait.
void begin_thread_wait(UltraThreadContext* context) {
    context->wait_recording.store(true, std::memory_order_relaxed);
}

void record_thread_wait(UltraThreadContext* context, uint32_t kind) {
    const ChainWalk walk = stack_hash();
    const uint32_t effective = context->pending_kind != 0 ? context->pending_kind : kind;
    // Kind and details are mixed in after the stack, so the same call chain waiting on two
    // different queues gives two hashes when the queue is announced as a detail.
    uint64_t hash = hash_in<uint32_t>(walk.hash, effective);
    for (int i = 0; i < 3; i++) {
        hash = hash_in<uint32_t>(hash, context->pending_details[i]);
        context->wait_details[i].store(context->pending_details[i], std::memory_order_relaxed);
        // Cleared so that a later wait that announces nothing does not inherit these details.
        context->pending_details[i] = 0;
    }
    context->pending_kind = 0;
    context->wait_frames.store(walk.frames, std::memory_order_relaxed);
    context->wait_kind.store(effective, std::memory_order_relaxed);
    context->wait_hash.store(hash, std::memory_order_relaxed);
    // Lowered last, with release order: a report that sees it false through its acquire load also
    // sees the relaxed stores above.
    context->wait_recording.store(false, std::memory_order_release);
}

void report_idle_wait(uint8_t* rdram) {
    ThreadReportCallback callback = report_callback.load();
    if (callback == nullptr || !report_enabled.load()) {
        return;
    }
    // A caller without a context records nothing, but the callback still runs.
    if (current_context != nullptr) {
        record_thread_wait(current_context, wait_idle);
    }
    callback(rdram);
}

void report_receive_wait(uint8_t* rdram, int32_t queue, int32_t message, int32_t flags) {
    ThreadReportCallback callback = report_callback.load();
    // Reports only while the run queue is empty, that is, when no other console thread is ready to
    // run.
    if (callback == nullptr || !report_enabled.load() || current_context == nullptr ||
        !thread_queue_empty(rdram, running_queue_id)) {
        return;
    }
    set_thread_wait_details(wait_receive_hook, (uint32_t)queue, (uint32_t)message, (uint32_t)flags);
    record_thread_wait(current_context, wait_receive_hook);
    callback(rdram);
}

void set_thread_report_callback(ThreadReportCallback callback) {
    report_callback.exchange(callback);
}

void set_thread_report_enabled(bool enabled) {
    report_enabled.exchange(enabled);
}

std::vector<ThreadReportEntry> get_thread_report(uint8_t* rdram) {
    std::vector<ThreadReportEntry> report;
    std::lock_guard lock(registry_mutex);
    for (UltraThreadContext* context : thread_registry) {
        const int32_t thread = context->guest_thread;
        // A record that was destroyed holds 0, and one that was reused or overwritten holds
        // another value; neither speaks for this context, so it is left out.
        if (read_context_handle(rdram, thread) != context->handle) {
            continue;
        }
        // Waits with the registry locked, which works because record_thread_wait does not take
        // that lock. A thread must not ask for the report while its own flag is raised, as it
        // would wait for itself; the callbacks above run after the record is complete.
        while (context->wait_recording.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        ThreadReportEntry entry{};
        entry.guest_thread = (uint32_t)thread;
        entry.id = (int32_t)__atomic_load_n(console_word(rdram, thread + record::id), __ATOMIC_RELAXED);
        entry.recomp_context = context->recomp_context.load();
        entry.wait_hash = context->wait_hash.load(std::memory_order_acquire);
        entry.wait_frames = context->wait_frames.load(std::memory_order_relaxed);
        entry.wait_kind = context->wait_kind.load(std::memory_order_relaxed);
        for (int i = 0; i < 3; i++) {
            entry.wait_details[i] = context->wait_details[i].load(std::memory_order_relaxed);
        }
        report.push_back(entry);
    }
    return report;
}

// Writes the live context's handle back into its console record, for when console memory no longer
// holds it. Without it context_of would find no host thread for the record. An address with no
// registered context is left untouched.
void relink_thread_context(uint8_t* rdram, int32_t guest_thread) {
    std::lock_guard lock(registry_mutex);
    for (UltraThreadContext* context : thread_registry) {
        if (context->guest_thread == guest_thread) {
            write_context_handle(rdram, guest_thread, context->handle);
            return;
        }
    }
}

// Wait hashes are built from image offsets, so they compare only between programs laid out alike.
// This condenses the layout into one value: the offsets of a few functions and the image size. A
// function outside the image is skipped, as its offset would have no meaning.
uint64_t build_layout_hash(const void* function) {
    const ImageRange& image = program_image();
    const void* const functions[] = {
        reinterpret_cast<const void*>(&report_idle_wait),
        reinterpret_cast<const void*>(&run_next_thread_and_wait),
        reinterpret_cast<const void*>(&message_receive),
        function,
    };
    uint64_t hash = fnv_offset;
    for (const void* f : functions) {
        if (image.contains((uintptr_t)f)) {
            hash = hash_in<uint64_t>(hash, (uintptr_t)f - image.start);
        }
    }
    return hash_in<uint64_t>(hash, (uint64_t)(image.end - image.start));
}

} // namespace osemu
