#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "../../platform/src/crash_symbols.h"
#include "platform/crash_handler.h"
#include "platform/memory.h"
#include "support/faults.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace crash_test {

// Reads through `address`; a frame the report must name.
__attribute__((noinline)) uint32_t read_through(volatile uint32_t* address) {
    return *address;
}

} // namespace crash_test

namespace {

using ::testing::KilledBySignal;

// One frame line: a named frame ("name+0xOFFSET (0xADDRESS...)") or a raw
// address alone.
const std::string frame = "  ([^\n]+\\+0x[0-9a-f]+ \\(0x[0-9a-f]+(, N64 0x[0-9A-F]{8})?\\)|0x[0-9a-f]+)\n";
// The last line on standard error: where the report went.
const std::string added = "\\[host\\] the crash report was added to [^\n]+crash\\.log\n";
const std::string segv = "^\\[host\\] exception 0xC0000005 \\(SIGSEGV, a bad memory access to 0x[0-9a-f]+\\) at ";

constexpr size_t window_size = size_t{1} << 32;

// A console memory window as the runtime reserves it, nothing accessible,
// with one more inaccessible page past its end.
struct Window {
    const size_t size = window_size + platform::page_size();
    uint8_t* base = static_cast<uint8_t*>(platform::reserve_memory(size));
    ~Window() { platform::release_memory(base, size); }
};

std::atomic<uint8_t*> console_memory{nullptr};

// The children fork from the test (no re-execution), so they write the log
// this test made and reads afterwards. No other thread runs here.
void fork_children() {
    GTEST_FLAG_SET(death_test_style, "fast");
}

uint32_t read_at(uint8_t* address) {
    return *static_cast<volatile uint32_t*>(static_cast<void*>(address));
}

TEST(CrashHandler, ReportsAccessInsideTheWindowAsConsoleAddress) {
    fork_children();
    test::TempFolder folder;
    const auto log = folder / "crash.log";
    Window window;
    ASSERT_NE(window.base, nullptr);

    struct Case {
        uint64_t offset;
        bool write;
        const char* line;
    } cases[] = {
        {0x00001000, false, "\\[host\\] reading N64 address 0x80001000\n"},
        {0x95000000, false, "\\[host\\] reading N64 address 0x15000000\n"},
        {0x00002004, true, "\\[host\\] writing N64 address 0x80002004\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                console_memory = window.base;
                platform::install_crash_handler(log, &console_memory);
                uint8_t* target = window.base + c.offset;
                if (c.write) {
                    *static_cast<volatile uint32_t*>(static_cast<void*>(target)) = 1;
                } else {
                    read_at(target);
                }
            },
            KilledBySignal(SIGSEGV), segv + "0x[0-9a-f]+\n" + std::string(c.line) + "(" + frame + ")+" + added + "$");
    }

    // Every crash appended its own report, in the same form as on stderr.
    const std::string text = test::read_text(log);
    const std::regex report("\\[host\\] exception 0xC0000005 \\(SIGSEGV, a bad memory access to 0x[0-9a-f]+\\) at "
                            "(0x[0-9a-f]+)\n"
                            "\\[host\\] (reading|writing) N64 address 0x([0-9A-F]{8})\n"
                            "  (?:[^\n]+\\+0x[0-9a-f]+ \\()?(0x[0-9a-f]+)[^\n]*\n");
    std::vector<std::string> addresses;
    for (std::sregex_iterator it(text.begin(), text.end(), report), end; it != end; ++it) {
        EXPECT_EQ((*it)[1], (*it)[4]) << "the first frame is the faulting instruction";
        addresses.push_back((*it)[3]);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"80001000", "15000000", "80002004"})) << text;
}

TEST(CrashHandler, NoConsoleAddressBeforeTheGameOrOutsideTheWindow) {
    fork_children();
    test::TempFolder folder;
    const auto log = folder / "crash.log";
    Window window;

    // Before the game starts the window base is null, so even an access to
    // the reserved window's own pages is no console address.
    EXPECT_EXIT(
        {
            console_memory = nullptr;
            platform::install_crash_handler(log, &console_memory);
            read_at(window.base + 0x1000);
        },
        KilledBySignal(SIGSEGV), segv + "0x[0-9a-f]+\n(" + frame + ")+" + added + "$");
    // With the game running, a host pointer outside the window.
    EXPECT_EXIT(
        {
            console_memory = window.base;
            platform::install_crash_handler(log, &console_memory);
            read_at(window.base + window_size);
        },
        KilledBySignal(SIGSEGV), segv + "0x[0-9a-f]+\n(" + frame + ")+" + added + "$");
    EXPECT_EQ(test::read_text(log).find("N64 address"), std::string::npos);
}

TEST(CrashHandler, OtherFaultsKeepTheirCodesAndAnUnwritableLogLeavesStderr) {
    fork_children();
    test::TempFolder folder;
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            std::abort();
        },
        KilledBySignal(SIGABRT), "^\\[host\\] exception 0xC0000409 \\(SIGABRT, the program aborted\\) at ");
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "missing" / "crash.log", &console_memory);
            std::raise(SIGILL);
        },
        KilledBySignal(SIGILL),
        "^\\[host\\] exception 0xC000001D \\(SIGILL sent by the program itself, not a fault\\) at 0x[0-9a-f]+\n(" +
            frame +
            ")+\\[host\\] the crash report could not be written to [^\n]+/missing/crash\\.log \\(its folder is missing\\)\n$");
    EXPECT_NE(test::read_text(folder / "crash.log").find("exception 0xC0000409"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // Where the program's folder cannot be written, the data folder takes it.
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "missing" / "crash.log", &console_memory);
            platform::set_crash_log_fallback(folder / "data crash.log");
            std::raise(SIGFPE);
        },
        KilledBySignal(SIGFPE),
        "^\\[host\\] exception 0xC0000094 \\(SIGFPE sent by the program itself, not a fault\\) at 0x[0-9a-f]+\n(" +
            frame +
            ")+\\[host\\] the crash report was added to [^\n]+/data crash\\.log \\([^\n]+/missing/crash\\.log could "
            "not be written: its folder is missing\\)\n$");
    EXPECT_NE(test::read_text(folder / "data crash.log").find("exception 0xC0000094"), std::string::npos);
    // Neither can be written: stderr names both.
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "missing" / "crash.log", &console_memory);
            platform::set_crash_log_fallback(folder / "missing" / "data crash.log");
            std::raise(SIGFPE);
        },
        KilledBySignal(SIGFPE), "\\[host\\] the crash report could not be written to [^\n]+/missing/crash\\.log \\(its "
                                "folder is missing\\) nor to [^\n]+/missing/data crash\\.log \\(its folder is missing\\)\n$");
    // A bus error has the code of a bad access too.
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            std::raise(SIGBUS);
        },
        KilledBySignal(SIGBUS),
        "^\\[host\\] exception 0xC0000005 \\(SIGBUS sent by the program itself, not a fault\\) at ");
}

// In a child: a process of its own sends `signal` to this one (by kill, or
// by sigqueue) after writing its id to `sender_file`; this one waits for it.
[[noreturn]] void signalled_by_another_process(const std::filesystem::path& sender_file, int signal, bool queued) {
    const pid_t target = getpid();
    if (fork() == 0) {
        test::write_text(sender_file, std::to_string(getpid()));
        const int sent = queued ? sigqueue(target, signal, sigval{7}) : kill(target, signal);
        _exit(sent == 0 ? 0 : 1);
    }
    for (;;) pause();
}

// The report's first line says what brought the signal: a fault, with the
// address a bad memory access touched, or a signal sent, by the program
// itself or by another process named by its id; a signal sent names no
// console address, whatever the console memory.
TEST(CrashHandler, TheReportTellsAFaultFromASignalSent) {
    fork_children();
    test::TempFolder folder;
    Window window;
    ASSERT_NE(window.base, nullptr);
    uint8_t* const target = window.base + 0x1234;
    std::ostringstream target_text;
    target_text << static_cast<const void*>(target);
    const std::filesystem::path sender_file = folder / "sender";
    const struct {
        const char* what;
        std::function<void()> act;
        int signal;
        std::string first_line; // the sender's id stands as "{pid}"
        const char* next = "  "; // what the second line starts with
    } rows[] = {
        {"a read of memory nothing backs", [&] { read_at(target); }, SIGSEGV,
         "exception 0xC0000005 (SIGSEGV, a bad memory access to " + target_text.str() + ")",
         "[host] reading N64 address 0x80001234"},
        {"an illegal instruction", [] { __builtin_trap(); }, SIGILL,
         "exception 0xC000001D (SIGILL, an illegal instruction)"},
        {"a signal the program sends itself", [] { std::raise(SIGSEGV); }, SIGSEGV,
         "exception 0xC0000005 (SIGSEGV sent by the program itself, not a fault)"},
        {"a signal another process kills with", [&] { signalled_by_another_process(sender_file, SIGSEGV, false); },
         SIGSEGV, "exception 0xC0000005 (SIGSEGV sent by process {pid}, not a fault)"},
        {"a signal another process queues", [&] { signalled_by_another_process(sender_file, SIGILL, true); }, SIGILL,
         "exception 0xC000001D (SIGILL sent by process {pid}, not a fault)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path log = folder / (std::string(row.what) + ".log");
        std::filesystem::remove(sender_file);
        EXPECT_EXIT(
            {
                console_memory = window.base;
                platform::install_crash_handler(log, &console_memory);
                row.act();
            },
            KilledBySignal(row.signal), "");
        std::string expected = "[host] " + row.first_line + " at 0x";
        // The sender wrote its id before it sent the signal.
        if (const size_t pid = expected.find("{pid}"); pid != std::string::npos) {
            expected.replace(pid, 5, test::read_text(sender_file));
        }
        const std::string text = test::read_text(log);
        EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
        const size_t second = text.find('\n') + 1;
        EXPECT_EQ(text.substr(second, std::strlen(row.next)), row.next) << text;
    }
}

// Whatever stands where the report goes, the handler neither blocks nor
// writes into it: a named pipe nobody reads (whose plain open would wait for
// a reader for good) or a folder is passed over with its reason, on the
// faulting thread whichever it is, and the report goes to the data folder.
TEST(CrashHandler, ALogPlaceThatIsNoPlainFileIsPassedOverWithItsReason) {
    fork_children();
    const struct {
        test::FileFault fault;
        const char* reason;
    } rows[] = {
        {test::FileFault::pipe, "it is not a plain file"},
        {test::FileFault::folder, "it is a folder"},
        {test::FileFault::folder_with_file, "it is a folder"},
    };
    for (const auto& row : rows) {
        for (const bool other_thread : {false, true}) {
            SCOPED_TRACE(std::string(test::file_fault_name(row.fault)) + (other_thread ? ", another thread" : ""));
            test::TempFolder folder;
            const auto log = folder / "crash.log";
            ASSERT_TRUE(test::plant_file_fault(log, row.fault));
            const std::string before = test::what_stands(log);
            EXPECT_EXIT(
                {
                    // A handler that waits is ended here, not the test.
                    alarm(20);
                    platform::install_crash_handler(log, &console_memory);
                    platform::set_crash_log_fallback(folder / "data crash.log");
                    if (other_thread) {
                        std::thread([] {
                            platform::install_thread_fault_stack();
                            std::raise(SIGBUS);
                        }).join();
                    }
                    std::raise(SIGBUS);
                },
                KilledBySignal(SIGBUS),
                "\\[host\\] the crash report was added to [^\n]+/data crash\\.log \\([^\n]+/crash\\.log could not be "
                "written: " +
                    std::string(row.reason) + "\\)\n$");
            EXPECT_EQ(test::what_stands(log), before);
            EXPECT_NE(test::read_text(folder / "data crash.log").find("exception 0xC0000005 (SIGBUS"), std::string::npos);
        }
    }
}

TEST(CrashHandler, StackOverflowIsReportedFromTheAlternateStack) {
    fork_children();
    test::TempFolder folder;
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            test::overflow_the_stack();
        },
        KilledBySignal(SIGSEGV), segv);
    // Another thread needs a spare stack of its own.
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            std::thread([] {
                platform::install_thread_fault_stack();
                test::overflow_the_stack();
            }).join();
        },
        KilledBySignal(SIGSEGV), segv);
}

// The state letter /proc gives a thread of this process ('S' while it
// sleeps in a wait, '?' when it cannot be read).
char thread_state(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(stat), {}};
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : '?';
}

// Waits until the thread whose id `thread` receives sleeps; a child that
// never sees it ends with status 3.
void wait_until_sleeping(const std::atomic<pid_t>& thread) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (thread == 0 || thread_state(thread) != 'S') {
        if (std::chrono::steady_clock::now() > until) _exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// In a child: the first thread faults on `target`, and once it sleeps inside
// the handler, held there by a full standard error, the second faults with
// `second_signal`; once that one sleeps too, standard error is drained.
[[noreturn]] void fault_two_threads(const std::filesystem::path& log, uint8_t* target, int second_signal) {
    platform::install_crash_handler(log, &console_memory);
    int ends[2];
    if (pipe2(ends, O_NONBLOCK) != 0) _exit(4);
    const char filler[4096] = {};
    for (size_t piece : {sizeof filler, size_t{1}}) {
        while (write(ends[1], filler, piece) > 0) {
        }
    }
    for (int end : ends) fcntl(end, F_SETFL, 0);
    dup2(ends[1], STDERR_FILENO);

    std::atomic<pid_t> first{0};
    std::atomic<pid_t> second{0};
    std::atomic<bool> go{false};
    std::thread([&] {
        platform::install_thread_fault_stack();
        first = pid_t(syscall(SYS_gettid));
        read_at(target);
    }).detach();
    std::thread([&] {
        platform::install_thread_fault_stack();
        second = pid_t(syscall(SYS_gettid));
        while (!go) std::this_thread::yield();
        if (second_signal == SIGSEGV) read_at(target + 0x2000);
        std::raise(second_signal);
    }).detach();
    wait_until_sleeping(first);
    go = true;
    wait_until_sleeping(second);
    char sink[4096];
    while (read(ends[0], sink, sizeof sink) >= 0) {
    }
    _exit(5);
}

// Two threads faulting at once give one report, and the process ends with
// the first fault's signal: the second waits while the first writes.
TEST(CrashHandler, ThreadsFaultingTogetherWriteOneReport) {
    fork_children();
    test::TempFolder folder;
    Window window;
    const struct {
        const char* log;
        int second_signal;
    } cases[] = {{"same signal.log", SIGSEGV}, {"another signal.log", SIGILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EXIT(fault_two_threads(folder / c.log, window.base, c.second_signal), KilledBySignal(SIGSEGV), "");
        const std::string log = test::read_text(folder / c.log);
        const std::regex report("\\[host\\] exception 0x([0-9A-F]{8})");
        std::vector<std::string> codes;
        for (std::sregex_iterator it(log.begin(), log.end(), report), end; it != end; ++it) codes.push_back((*it)[1]);
        EXPECT_EQ(codes, std::vector<std::string>{"C0000005"}) << log;
    }
}

// The report names the frames the program's symbol table covers, made
// readable, with the raw address kept; a routine handed over as the game's
// adds the console address it stands for.
TEST(CrashHandler, FramesAreNamedWithTheirOffsetAndRawAddress) {
    fork_children();
    test::TempFolder folder;
    Window window;
    const std::string named = "  crash_test::read_through\\(unsigned int volatile\\*\\)\\+0x[0-9a-f]+ \\(0x[0-9a-f]+";
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            crash_test::read_through(reinterpret_cast<volatile uint32_t*>(window.base));
        },
        KilledBySignal(SIGSEGV), segv + "0x[0-9a-f]+\n" + named + "\\)\n");
    const platform::CrashRoutine routine[] = {
        {reinterpret_cast<uintptr_t>(&crash_test::read_through), 0x80001234, "game::read_through"}};
    EXPECT_EXIT(
        {
            platform::set_crash_routines(routine);
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            crash_test::read_through(reinterpret_cast<volatile uint32_t*>(window.base));
        },
        KilledBySignal(SIGSEGV), "\n" + named + ", N64 0x80001234\\)\n");
    // The caller's frame is named too: this test's body.
    const std::string log = test::read_text(folder / "crash.log");
    EXPECT_NE(log.find("CrashHandler_FramesAreNamedWithTheirOffsetAndRawAddress_Test::TestBody()+0x"), std::string::npos)
        << log;
}

// A fault inside a shared library: each of its frames names the library and
// the offset from where it is loaded, and the function, also one the
// library does not export, from the library's own table.
TEST(CrashHandler, FramesInALibraryNameItAndTheirOffsetInIt) {
    fork_children();
    test::TempFolder folder;
    Window window;
    void* library = dlopen(FIXTURE_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto fixture_read = reinterpret_cast<int (*)(const volatile int*)>(dlsym(library, "fixture_read"));
    ASSERT_NE(fixture_read, nullptr);
    Dl_info loaded{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(fixture_read), &loaded), 0);
    const std::string in_library = " in libplatform_fixture_library\\.so\\+0x([0-9a-f]+) \\((0x[0-9a-f]+)\\)\n";
    EXPECT_EXIT(
        {
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            fixture_read(reinterpret_cast<const volatile int*>(window.base + 0x40));
        },
        KilledBySignal(SIGSEGV),
        segv + "0x[0-9a-f]+\n  fixture_read_inside\\(int const volatile\\*\\)\\+0x[0-9a-f]+" + in_library +
            "(" + frame + ")*  fixture_read_inside[^\n]+\n  fixture_read\\+0x[0-9a-f]+" + in_library);
    const std::string log = test::read_text(folder / "crash.log");
    const std::regex frame_in_library("libplatform_fixture_library\\.so\\+0x([0-9a-f]+) \\((0x[0-9a-f]+)\\)");
    int frames = 0;
    for (std::sregex_iterator it(log.begin(), log.end(), frame_in_library), end; it != end; ++it, ++frames) {
        const uintptr_t offset = std::stoull((*it)[1], nullptr, 16);
        const uintptr_t address = std::stoull((*it)[2], nullptr, 16);
        EXPECT_EQ(offset, address - reinterpret_cast<uintptr_t>(loaded.dli_fbase)) << log;
    }
    EXPECT_EQ(frames, 3) << "the faulting instruction, then its function and the caller as unwound: " << log;
    dlclose(library);
}

// The end of what a library's loader maps of its file, rounded up to a
// page: its code and data stay there when the file is cut to it.
off_t loaded_end(const std::string& path) {
    const std::string file = test::read_text(path);
    Elf64_Ehdr header{};
    std::memcpy(&header, file.data(), sizeof header);
    uint64_t end = 0;
    for (int i = 0; i < header.e_phnum; i++) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, file.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    const uint64_t page = platform::page_size();
    return off_t((end + page - 1) / page * page);
}

// A library rewritten in place while the handler reads its names (cut to
// what the loader mapped, as a copy over it is half-way through): the report
// is written all the same, the library's frames named by its file and the
// offset in it, and the process ends on the fault it had.
TEST(CrashHandler, ALibraryCutWhileItsNamesAreReadStillGivesTheReport) {
    fork_children();
    test::TempFolder folder;
    Window window;
    const std::filesystem::path copy = folder / "libplatform_fixture_library.so";
    std::filesystem::copy_file(FIXTURE_LIBRARY, copy);
    static char cut_path[4096];
    static off_t cut_at;
    std::snprintf(cut_path, sizeof cut_path, "%s", std::filesystem::canonical(copy).c_str());
    cut_at = loaded_end(copy);
    Elf64_Ehdr header{};
    std::memcpy(&header, test::read_text(copy).data(), sizeof header);
    ASSERT_GT(off_t(header.e_shoff), cut_at) << "the cut must take the section headers";
    const std::string in_library = "  libplatform_fixture_library\\.so\\+0x[0-9a-f]+ \\(0x[0-9a-f]+\\)\n";
    EXPECT_EXIT(
        {
            void* library = dlopen(copy.c_str(), RTLD_NOW);
            if (library == nullptr) _exit(2);
            const auto fixture_read = reinterpret_cast<int (*)(const volatile int*)>(dlsym(library, "fixture_read"));
            platform::install_crash_handler(folder / "crash.log", &console_memory);
            platform::crash_symbols::testing::set_object_opened_hook([](const char* path) {
                if (std::strcmp(path, cut_path) == 0 && truncate(path, cut_at) != 0) _exit(3);
            });
            fixture_read(reinterpret_cast<const volatile int*>(window.base + 0x40));
        },
        KilledBySignal(SIGSEGV), segv + "0x[0-9a-f]+\n" + in_library + "(" + frame + ")*" + added);
    EXPECT_EQ(std::filesystem::file_size(copy), uintmax_t(cut_at)) << "the library was cut";
    EXPECT_NE(test::read_text(folder / "crash.log").find("libplatform_fixture_library.so+0x"), std::string::npos);
}

// The process's map, a line at a time: a file's mapping, anonymous memory
// and the kernel's named areas; a line of another form is refused.
TEST(CrashSymbols, MapLinesGiveTheRangeTheOffsetAndThePath) {
    struct Case {
        const char* line;
        bool parsed;
        uintptr_t start, end;
        uint64_t offset;
        const char* path;
    } cases[] = {
        {"7f3a1c000000-7f3a1c021000 r-xp 00002000 08:01 1048602                    /usr/lib/libz.so.1.2.13", true,
         0x7f3a1c000000, 0x7f3a1c021000, 0x2000, "/usr/lib/libz.so.1.2.13"},
        {"55d0c19f0000-55d0c1a00000 rw-p 00000000 00:00 0 ", true, 0x55d0c19f0000, 0x55d0c1a00000, 0, ""},
        {"7ffd1e5fe000-7ffd1e600000 r-xp 00000000 00:00 0                          [vdso]", true, 0x7ffd1e5fe000,
         0x7ffd1e600000, 0, "[vdso]"},
        {"1000-2000 r--p 00000000 08:01 77 /tmp/a name with spaces.so (deleted)", true, 0x1000, 0x2000, 0,
         "/tmp/a name with spaces.so (deleted)"},
        {"2000-1000 r--p 00000000 08:01 77 /tmp/backwards.so", false, 0, 0, 0, nullptr},
        {"1000-2000 r--p", false, 0, 0, 0, nullptr},
        {"1000-2000", false, 0, 0, 0, nullptr},
        {"1000 2000 r--p 00000000 08:01 77 /tmp/x.so", false, 0, 0, 0, nullptr},
        {"", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        platform::crash_symbols::MapLine line;
        ASSERT_EQ(platform::crash_symbols::parse_map_line(c.line, std::strlen(c.line), line), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(line.start, c.start);
        EXPECT_EQ(line.end, c.end);
        EXPECT_EQ(line.offset, c.offset);
        EXPECT_EQ(std::string(line.path, line.path_length), c.path);
    }
}

// A small ELF image: one section of symbols and one of their names, laid out
// as a linker does (each part aligned).
std::vector<uint8_t> elf_image(const std::vector<Elf64_Sym>& symbols, const std::string& names,
                               uint32_t symbols_kind = SHT_SYMTAB) {
    std::vector<uint8_t> image(sizeof(Elf64_Ehdr));
    auto append = [&image](const void* data, size_t size) {
        const size_t at = (image.size() + 7) & ~size_t{7};
        image.resize(at + size);
        std::memcpy(image.data() + at, data, size);
        return at;
    };
    const size_t symbols_at = append(symbols.data(), symbols.size() * sizeof(Elf64_Sym));
    const size_t names_at = append(names.data(), names.size());
    Elf64_Shdr sections[3] = {};
    sections[1].sh_type = symbols_kind;
    sections[1].sh_offset = symbols_at;
    sections[1].sh_size = symbols.size() * sizeof(Elf64_Sym);
    sections[1].sh_link = 2;
    sections[2].sh_type = SHT_STRTAB;
    sections[2].sh_offset = names_at;
    sections[2].sh_size = names.size();
    const size_t sections_at = append(sections, sizeof sections);
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_shoff = sections_at;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    std::memcpy(image.data(), &header, sizeof header);
    return image;
}

Elf64_Sym function(uint32_t name, uint64_t start, uint64_t size) {
    Elf64_Sym symbol{};
    symbol.st_name = name;
    symbol.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    symbol.st_shndx = 1;
    symbol.st_value = start;
    symbol.st_size = size;
    return symbol;
}

TEST(CrashSymbols, AFunctionIsFoundByItsRangeAndABrokenImageGivesNone) {
    Elf64_Sym data = function(1, 0x1000, 0x100);
    data.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_OBJECT);
    const std::vector<uint8_t> image =
        elf_image({Elf64_Sym{}, data, function(1, 0x1000, 0x40), function(7, 0x1040, 0x10), function(200, 0x2000, 8)},
                  std::string("\0first\0second", 14));
    struct Case {
        uint64_t address;
        const char* name;  // null: none
        uint64_t start;
    } cases[] = {
        {0x1000, "first", 0x1000}, {0x103F, "first", 0x1000}, {0x1040, "second", 0x1040},
        {0x1050, nullptr, 0},      // past every function (the data object does not count)
        {0x0FFF, nullptr, 0},      {0x2004, nullptr, 0},  // a name outside its table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        platform::crash_symbols::FrameSymbol symbol;
        const bool found = platform::crash_symbols::find_in_image(image, c.address, symbol);
        EXPECT_EQ(found, c.name != nullptr);
        if (found) {
            EXPECT_EQ(std::string(symbol.name, strnlen(symbol.name, symbol.name_size)), c.name);
            EXPECT_EQ(symbol.start, c.start);
        }
    }
    // Cut anywhere, the image gives nothing, and reads nothing past its end.
    for (size_t size : {size_t{0}, size_t{10}, sizeof(Elf64_Ehdr), image.size() - 1}) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + long(size));
        platform::crash_symbols::FrameSymbol symbol;
        EXPECT_FALSE(platform::crash_symbols::find_in_image(cut, 0x1000, symbol)) << size;
    }
    // A program without its full symbol table: the dynamic one names it.
    const std::vector<uint8_t> stripped = elf_image({Elf64_Sym{}, function(1, 0x1000, 0x40)}, std::string("\0first", 7), SHT_DYNSYM);
    platform::crash_symbols::FrameSymbol symbol;
    ASSERT_TRUE(platform::crash_symbols::find_in_image(stripped, 0x1010, symbol));
    EXPECT_EQ(std::string(symbol.name, strnlen(symbol.name, symbol.name_size)), "first");
}

// The names come out readable from a child process, each on its line and
// cut to the length asked; a child that does not give them all in time, or
// more than the room for them, gives none.
TEST(CrashSymbols, NamesAreMadeReadableInAChildOrNotAtAll) {
    using platform::crash_symbols::FrameSymbol;
    // The first name runs on past its table's end: only its size counts.
    const char mangled[] = "_ZN4game6updateEvTAIL";
    const FrameSymbol symbols[] = {{mangled, 17, 0, nullptr}, {"main", 4, 0, nullptr}, {}};
    char out[256];
    const auto readable = [&](int count, size_t max_length, size_t room, int timeout_ms) {
        return std::string(out, platform::crash_symbols::demangle_names(symbols, count, max_length, out, room, timeout_ms));
    };
    EXPECT_EQ(readable(3, 255, sizeof out, 2000), "game::update()\nmain\n\n");
    EXPECT_EQ(readable(2, 6, sizeof out, 2000), "game::\nmain\n");
    EXPECT_EQ(readable(3, 255, 10, 2000), "");
    EXPECT_EQ(readable(3, 255, sizeof out, 0), "");
}

TEST(CrashSymbols, WithoutASymbolTableARoutineHoldsTheAddressesUpToTheNext) {
    const platform::CrashRoutine routines[] = {{0x1000, 0x80001000, "a"}, {0x1100, 0x80001100, "b"},
                                               {0x1300, 0x80001300, "c"}};
    struct Case {
        uintptr_t address;
        const char* name;
    } cases[] = {{0x0FFF, nullptr}, {0x1000, "a"}, {0x10FF, "a"}, {0x1100, "b"}, {0x12FF, "b"},
                 {0x1300, nullptr}};  // the last one's end is not known
    for (const Case& c : cases) {
        const platform::CrashRoutine* routine = platform::crash_symbols::routine_holding(routines, c.address);
        EXPECT_STREQ(routine != nullptr ? routine->name : nullptr, c.name) << c.address;
    }
}

} // namespace
