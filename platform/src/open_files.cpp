#include "platform/open_files.h"

#include <sys/resource.h>

namespace platform {

namespace {
// The limit the process was started with, once it raised its own.
rlimit start_limit{};
bool raised = false;
} // namespace

uint64_t raise_open_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == limit.rlim_max) return limit.rlim_cur;
    rlimit raised_limit = limit;
    raised_limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised_limit) != 0) return limit.rlim_cur;
    start_limit = limit;
    raised = true;
    return raised_limit.rlim_cur;
}

void restore_start_open_file_limit() {
    if (raised) setrlimit(RLIMIT_NOFILE, &start_limit);
}

} // namespace platform
