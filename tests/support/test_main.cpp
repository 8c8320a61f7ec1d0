// The main of every test program. Death tests re-run the program for each
// case rather than forking it: the runtime starts helper threads before main,
// and a forked copy of a threaded process may deadlock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's test files trap on undefined behaviour: the
// address sanitizer then reports the trap with its stack rather than the
// program dying of a bare illegal instruction. Options in ASAN_OPTIONS
// still take precedence.
extern "C" const char* __asan_default_options() {
    return "handle_sigill=1";
}
#endif

// The game's debug and sanitizer builds list the call places a process
// reaches (FENNIK_CALL_PLACES); sections name the case that reached them,
// and a suite's own set-up and tear-down ("SUITE.*").
extern "C" __attribute__((weak)) void fennik_call_places_section(const char* name);
// Present when an object of the program was built for coverage.
extern "C" __attribute__((weak)) void __gcov_dump();
extern "C" __attribute__((weak)) void __gcov_reset();

namespace {

// With FENNIK_CASE_LOG naming a file, each case's start and verdict are
// appended to it as lines "run|ok|failed|skipped SUITE.CASE", each written
// at once: scripts/run_cases.py runs many cases in one process and reads
// from it which case a crashed process was in, which ones it never reached,
// and which ones failed or skipped, whatever else the cases print.
class CaseLog : public ::testing::EmptyTestEventListener {
public:
    explicit CaseLog(int fd) : fd_(fd) {}

private:
    void OnTestStart(const ::testing::TestInfo& info) override { note("run", info); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const ::testing::TestResult& result = *info.result();
        note(result.Failed() ? "failed" : result.Skipped() ? "skipped" : "ok", info);
    }
    void note(const char* what, const ::testing::TestInfo& info) const {
        const std::string line = std::string(what) + " " + info.test_suite_name() + "." + info.name() + "\n";
        // A short line appended in one write is never torn, whatever the
        // process does next.
        [[maybe_unused]] const ssize_t written = ::write(fd_, line.data(), line.size());
    }

    int fd_;
};

bool log_cases_when_asked() {
    const char* path = std::getenv("FENNIK_CASE_LOG");
    // A death test's child runs its case again: the log is its parent's.
    if (path == nullptr || !GTEST_FLAG_GET(internal_run_death_test).empty()) return true;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path);
        return false;
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseLog(fd));
    return true;
}

class CallPlaceSections : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { section(suite.name(), "*"); }
    void OnTestStart(const ::testing::TestInfo& info) override { section(info.test_suite_name(), info.name()); }
    void OnTestEnd(const ::testing::TestInfo& info) override { section(info.test_suite_name(), "*"); }
    static void section(const char* suite, const char* name) {
        fennik_call_places_section((std::string(suite) + "." + name).c_str());
    }
};

void section_call_places_when_asked() {
    if (fennik_call_places_section == nullptr || std::getenv("FENNIK_CALL_PLACES") == nullptr) return;
    fennik_call_places_section(nullptr);
    // The programs a case starts are others: what they reach is not this
    // program's, and they list nothing.
    ::unsetenv("FENNIK_CALL_PLACES");
    ::testing::UnitTest::GetInstance()->listeners().Append(new CallPlaceSections);
}

// A program linked with one object built for coverage (--coverage) writes
// that object's line counts, with FENNIK_CASE_COVERAGE naming the counts
// file it writes, once for each case: the file as the case leaves it goes to
// FILE.N, the case's name to line N of FILE.cases, and the counts start
// again. scripts/change_one_token.py learns from them which cases run a line.
class CaseCoverage : public ::testing::EmptyTestEventListener {
public:
    explicit CaseCoverage(std::string counts) : counts_(std::move(counts)) {}

private:
    void OnTestEnd(const ::testing::TestInfo& info) override {
        __gcov_dump();
        const std::string to = counts_ + "." + std::to_string(n_++);
        std::rename(counts_.c_str(), to.c_str());
        if (FILE* f = std::fopen((counts_ + ".cases").c_str(), "a")) {
            std::fprintf(f, "%s.%s\n", info.test_suite_name(), info.name());
            std::fclose(f);
        }
        __gcov_reset();
    }

    std::string counts_;
    unsigned n_ = 0;
};

void count_lines_by_case_when_asked() {
    const char* counts = std::getenv("FENNIK_CASE_COVERAGE");
    // A death test's child adds its counts to its parent's case as it exits.
    if (counts == nullptr || __gcov_dump == nullptr || !GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    __gcov_reset();  // what ran before the first case
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseCoverage(counts));
}

} // namespace

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    if (!log_cases_when_asked()) return 1;
    section_call_places_when_asked();
    count_lines_by_case_when_asked();
    return RUN_ALL_TESTS();
}
