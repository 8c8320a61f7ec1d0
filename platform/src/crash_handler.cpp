#include "platform/crash_handler.h"

#include "crash_symbols.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

// Everything the signal handler touches is prepared here at install time:
// the log path sits in a fixed buffer, the alternate stack is mapped, the
// program's file is opened, and the unwinder has run once so that its
// first-use set-up (which may load a library and allocate) is behind us.
// Inside the handler only open, fstat, read, pread, write, close, getpid,
// raise, the already-initialised unwinder, the symbol search over tables
// read a block at a time and the fork that reads the names run; text is
// formatted by hand into stack buffers. The objects the frames lie in come from /proc/self/maps, read
// then with open and read and parsed by hand: the loader's own list
// (dl_iterate_phdr, dladdr) takes its lock, which the faulting thread may
// hold, and a list kept from start-up would miss a driver loaded later.
// A library's names come from its own file, read at that moment.

namespace platform {

namespace {

constexpr int max_frames = crash_symbols::max_frames;
// Room for the handler and for the child that reads the names, which starts
// on a copy of this stack.
constexpr size_t alternate_stack_size = 256 * 1024;
constexpr int demangle_timeout_ms = 2000;
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// How long a thread that faults while another writes the report waits for
// that report to end the process, before it ends it itself.
constexpr int report_wait_seconds = 30;

char log_path_buffer[4096];
// Where the report goes when the first place cannot be written (an installed
// program's read-only folder): the data folder, once it is known.
char fallback_path_buffer[4096];
std::atomic<const std::atomic<uint8_t*>*> console_memory_base{nullptr};
// The thread writing the report, 0 before any fault: one report per process.
std::atomic<pid_t> reporting_thread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// A line built without the C library's formatting.
struct Line {
    char text[512];
    size_t length = 0;

    Line& put(const char* s, size_t most = SIZE_MAX) {
        for (size_t n = 0; n < most && s[n] != '\0' && length < sizeof text; n++) text[length++] = s[n];
        return *this;
    }
    // Hex with at least `digits` digits.
    Line& hex(uint64_t value, int digits, bool upper) {
        const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char reversed[16];
        int n = 0;
        do {
            reversed[n++] = alphabet[value & 15];
            value >>= 4;
        } while (value != 0 && n < 16);
        while (n < digits && n < 16) reversed[n++] = '0';
        while (n > 0 && length < sizeof text) text[length++] = reversed[--n];
        return *this;
    }
    Line& pointer(uint64_t value) { return put("0x").hex(value, 1, false); }
    Line& decimal(uint64_t value) {
        char reversed[20];
        int n = 0;
        do {
            reversed[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && length < sizeof text) text[length++] = reversed[--n];
        return *this;
    }
};

// False when the file took less than the whole line (errno says why).
bool write_all(int fd, const Line& line) {
    size_t done = 0;
    while (done < line.length) {
        const ssize_t n = write(fd, line.text + done, line.length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint32_t exception_code(int signal) {
    switch (signal) {
        case SIGILL: return illegal_instruction_code;
        case SIGFPE: return divide_by_zero_code;
        case SIGABRT: return fast_fail_code;
        default: return access_violation_code;
    }
}

// A frame's name: its readable form when the child gave one, else as the
// symbol table holds it, at most this long.
constexpr size_t max_name_length = 255;

struct Frames {
    uintptr_t address[max_frames];
    crash_symbols::FrameObject object[max_frames];
    crash_symbols::FrameSymbol symbol[max_frames];
    const char* readable[max_frames];  // into `names`, or null
    size_t readable_length[max_frames];
    int count = 0;
};
// Points into `names`.
void read_names(Frames& frames, char (&names)[max_frames * (max_name_length + 1)]) {
    const size_t used = crash_symbols::demangle_names(frames.symbol, frames.count, max_name_length, names,
                                                      sizeof names, demangle_timeout_ms);
    size_t line = 0;
    for (int i = 0; i < frames.count; i++) {
        frames.readable[i] = nullptr;
        if (line >= used) continue;
        const char* end = static_cast<const char*>(std::memchr(names + line, '\n', used - line));
        if (end == nullptr) break;
        frames.readable[i] = names + line;
        frames.readable_length[i] = size_t(end - (names + line));
        line = size_t(end - names) + 1;
    }
}

// The function and the offset into it, where a table names it; for a frame
// outside the program, the object's file name and the offset from where it
// is loaded (what a disassembly of that file shows); then the raw address.
Line frame_line(const Frames& frames, int i) {
    const crash_symbols::FrameSymbol& symbol = frames.symbol[i];
    const crash_symbols::FrameObject& object = frames.object[i];
    const bool names_object = object.path[0] != '\0' && !object.program;
    Line line;
    line.put("  ");
    if (symbol.name == nullptr && !names_object) return line.pointer(frames.address[i]).put("\n");
    if (symbol.name != nullptr) {
        const size_t length = frames.readable[i] != nullptr ? frames.readable_length[i] : symbol.name_size;
        line.put(frames.readable[i] != nullptr ? frames.readable[i] : symbol.name,
                 length < max_name_length ? length : max_name_length);
        line.put("+0x").hex(frames.address[i] - symbol.start, 1, false);
        if (names_object) line.put(" in ");
    }
    if (names_object) {
        const char* file = std::strrchr(object.path, '/');
        line.put(file != nullptr ? file + 1 : object.path).put("+0x").hex(frames.address[i] - object.base, 1, false);
    }
    line.put(" (").pointer(frames.address[i]);
    if (symbol.routine != nullptr) line.put(", N64 0x").hex(symbol.routine->console_address, 8, true);
    return line.put(")\n");
}

// The signal by name, and what it means when the processor raised it.
struct SignalText {
    const char* name;
    const char* meaning;
};
SignalText signal_text(int signal) {
    switch (signal) {
        case SIGSEGV: return {"SIGSEGV", "a bad memory access"};
        case SIGBUS: return {"SIGBUS", "a bad memory access"};
        case SIGILL: return {"SIGILL", "an illegal instruction"};
        case SIGFPE: return {"SIGFPE", "an arithmetic fault"};
        case SIGABRT: return {"SIGABRT", "the program aborted"};
        default: return {"a fault signal", "a fault"};
    }
}

// What brought the signal, as the system tells it: a fault of the
// instruction the thread ran (the accessed address where a memory fault
// has one), or a signal sent, by this program (an abort among them) or by
// another process, named where the system names it.
struct Cause {
    bool fault = false;
    bool has_address = false; // a memory fault's, where the system gives it
    uintptr_t address = 0;
    pid_t sender = 0; // a sent signal's, 0 when not known
};

Cause cause_of(int signal, const siginfo_t& info) {
    Cause cause;
    // The kernel's own codes are positive; a process's kill, tgkill or
    // sigqueue gives SI_USER, SI_TKILL or SI_QUEUE, with its id.
    if (info.si_code > 0) {
        cause.fault = true;
        if ((signal == SIGSEGV || signal == SIGBUS) && info.si_code != SI_KERNEL) {
            cause.has_address = true;
            cause.address = reinterpret_cast<uintptr_t>(info.si_addr);
        }
    } else if (info.si_code == SI_USER || info.si_code == SI_TKILL || info.si_code == SI_QUEUE) {
        cause.sender = info.si_pid;
    }
    return cause;
}

Line& put_cause(Line& line, int signal, const Cause& cause) {
    const SignalText text = signal_text(signal);
    const bool by_itself = !cause.fault && cause.sender == getpid();
    if (cause.fault || (by_itself && signal == SIGABRT)) {
        line.put(text.name).put(", ").put(text.meaning);
        return cause.has_address ? line.put(" to ").pointer(cause.address) : line;
    }
    line.put(text.name);
    if (by_itself) {
        line.put(" sent by the program itself");
    } else if (cause.sender > 0) {
        line.put(" sent by process ").decimal(uint64_t(cause.sender));
    } else {
        line.put(" sent by a process the system does not name");
    }
    return line.put(", not a fault");
}

// False when a line could not be written whole.
bool report(int fd, int signal, const Cause& cause, uint32_t code, const Frames& frames, bool has_console_address,
            bool writing, uint32_t console_address) {
    Line first;
    first.put("[host] exception 0x").hex(code, 8, true).put(" (");
    bool whole = write_all(fd, put_cause(first, signal, cause).put(") at ").pointer(frames.address[0]).put("\n"));
    if (has_console_address) {
        whole = whole && write_all(fd, Line{}
                          .put("[host] ")
                          .put(writing ? "writing" : "reading")
                          .put(" N64 address 0x")
                          .hex(console_address, 8, true)
                          .put("\n"));
    }
    for (int i = 0; i < frames.count && whole; i++) whole = write_all(fd, frame_line(frames, i));
    return whole;
}

// The system's reason in words, without the C library's formatting (which
// may allocate): the few a report's file meets, else the number.
Line& put_reason(Line& line, int error) {
    switch (error) {
        case EACCES:
        case EPERM: return line.put("Permission denied");
        case EISDIR: return line.put("it is a folder");
        case ENXIO: return line.put("it is not a plain file");
        case ENOENT: return line.put("its folder is missing");
        case ENOTDIR: return line.put("a file stands where its folder belongs");
        case EROFS: return line.put("Read-only file system");
        case ENOSPC: return line.put("No space left on device");
        case EDQUOT: return line.put("Disk quota exceeded");
        case EIO: return line.put("Input/output error");
        default: break;
    }
    return line.put("error ").decimal(error > 0 ? uint64_t(error) : 0);
}

// Appends the report to the file at `path`: 0 when it was written whole,
// else why not as an errno value. Nothing that is not a plain file is
// written or waited on: the open does not block (a named pipe with no
// reader is refused at once, ENXIO), and one that opened is refused after
// a look at what it is.
int append_report(const char* path, int signal, const Cause& cause, uint32_t code, const Frames& frames,
                  bool has_console_address, bool writing, uint32_t console_address) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return errno;
    struct stat status {};
    int problem = 0;
    if (fstat(fd, &status) != 0) {
        problem = errno;
    } else if (S_ISDIR(status.st_mode)) {
        problem = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        problem = ENXIO;
    } else if (!report(fd, signal, cause, code, frames, has_console_address, writing, console_address)) {
        problem = errno != 0 ? errno : ENOSPC;
    }
    close(fd);
    return problem;
}

// Ends the process through the signal's default action: the signal stays
// blocked until the handler returns, then it (or the fault, which recurs)
// takes effect.
void end_with(int signal) {
    struct sigaction default_action{};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* raw_context) {
    const int saved_errno = errno;
    // The first fault writes the report. A fault in another thread meanwhile
    // waits for it to end the process (with the first fault's status); one
    // in the reporting thread itself ends the process at once.
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t expected = 0;
    if (!reporting_thread.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            timespec left{report_wait_seconds, 0};
            while (nanosleep(&left, &left) != 0 && errno == EINTR) {
            }
        }
        end_with(signal);
        return;
    }
    const auto* context = static_cast<const ucontext_t*>(raw_context);

    void* stack[max_frames];
    stack[0] = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    Frames frames;
    frames.count = 1 + backtrace(stack + 1, max_frames - 1);
    for (int i = 0; i < frames.count; i++) frames.address[i] = reinterpret_cast<uintptr_t>(stack[i]);
    crash_symbols::find_objects(frames.address, frames.object, frames.count);
    crash_symbols::find(frames.address, frames.object, frames.symbol, frames.count);
    char names[max_frames * (max_name_length + 1)];
    read_names(frames, names);

    const uint32_t code = exception_code(signal);
    const Cause cause = cause_of(signal, *info);
    bool has_console_address = false;
    uint32_t console_address = 0;
    // A signal sent has no faulting address (the fields hold the sender).
    if (code == access_violation_code && cause.has_address) {
        if (const std::atomic<uint8_t*>* base_cell = console_memory_base.load(std::memory_order_relaxed)) {
            if (const uint8_t* base = base_cell->load(std::memory_order_relaxed)) {
                has_console_address =
                    console_address_of(cause.address, reinterpret_cast<uintptr_t>(base), console_address);
            }
        }
    }
    // Bit 1 of the page-fault error code marks a write.
    const bool writing = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;

    report(STDERR_FILENO, signal, cause, code, frames, has_console_address, writing, console_address);
    // The terminal's last line says where the report went, and why any place
    // before it was passed over.
    const char* const places[] = {log_path_buffer, fallback_path_buffer};
    int problems[2] = {0, 0};
    const char* written = nullptr;
    for (int i = 0; i < 2 && written == nullptr; i++) {
        if (places[i][0] == '\0') continue;
        problems[i] =
            append_report(places[i], signal, cause, code, frames, has_console_address, writing, console_address);
        if (problems[i] == 0) written = places[i];
    }
    Line last;
    if (written != nullptr) {
        last.put("[host] the crash report was added to ").put(written);
        if (written != places[0] && problems[0] != 0) {
            put_reason(last.put(" (").put(places[0]).put(" could not be written: "), problems[0]).put(")");
        }
    } else {
        const char* joint = "[host] the crash report could not be written to ";
        for (int i = 0; i < 2; i++) {
            if (places[i][0] == '\0') continue;
            put_reason(last.put(joint).put(places[i]).put(" ("), problems[i]).put(")");
            joint = " nor to ";
        }
    }
    if (last.length > 0) write_all(STDERR_FILENO, last.put("\n"));
    errno = saved_errno;
    end_with(signal);
}

// One per thread that asks for it: signals are delivered on the faulting
// thread, so a stack overflow needs that thread's own spare stack.
struct FaultStack {
    void* stack = nullptr;

    void install() {
        if (stack != nullptr) return;
        void* p = mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        stack_t descriptor{};
        descriptor.ss_sp = p;
        descriptor.ss_size = alternate_stack_size;
        if (sigaltstack(&descriptor, nullptr) != 0) {
            munmap(p, alternate_stack_size);
            return;
        }
        stack = p;
    }
    ~FaultStack() {
        if (stack == nullptr) return;
        stack_t descriptor{};
        descriptor.ss_flags = SS_DISABLE;
        sigaltstack(&descriptor, nullptr);
        munmap(stack, alternate_stack_size);
    }
};
thread_local FaultStack fault_stack;

} // namespace

namespace {
// A path too long for its buffer is dropped: the report then goes elsewhere.
void keep_path(char (&buffer)[4096], const std::filesystem::path& path) {
    const std::string text = path.string();
    const size_t n = text.size() < sizeof buffer ? text.size() : 0;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}
} // namespace

bool console_address_of(uintptr_t fault, uintptr_t base, uint32_t& address) {
    if (fault < base || fault - base >= (uintptr_t{1} << 32)) return false;
    address = static_cast<uint32_t>(fault - base) + 0x80000000u;
    return true;
}

void set_crash_routines(std::span<const CrashRoutine> routines) {
    crash_symbols::set_routines(routines);
}

void install_thread_fault_stack() {
    fault_stack.install();
}

void set_crash_log_fallback(const std::filesystem::path& path) {
    keep_path(fallback_path_buffer, path);
}

void install_crash_handler(const std::filesystem::path& log_path, const std::atomic<uint8_t*>* console_memory) {
    keep_path(log_path_buffer, log_path);
    console_memory_base.store(console_memory);

    void* warm_up[2];
    backtrace(warm_up, 2);
    crash_symbols::load_program_symbols();
    install_thread_fault_stack();

    struct sigaction action{};
    action.sa_sigaction = on_fault;
    // Not reset on entry: a second thread faulting while the report is
    // written must wait for it, not end the process half-way through it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : fault_signals) sigaction(signal, &action, nullptr);
}

} // namespace platform
