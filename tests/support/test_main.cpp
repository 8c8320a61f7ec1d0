// The main of every test program. Death tests re-run the program for each
// case rather than forking it: the runtime starts helper threads before main,
// and a forked copy of a threaded process may deadlock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build's test files trap on undefined behaviour: the
// address sanitizer then reports the trap with its stack rather than the
// program dying of a bare illegal instruction. Options in ASAN_OPTIONS
// still take precedence.
extern "C" const char* __asan_default_options() {
    return "handle_sigill=1";
}
#endif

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

} // namespace

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    if (!log_cases_when_asked()) return 1;
    return RUN_ALL_TESTS();
}
