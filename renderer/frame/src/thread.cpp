#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "platform/thread.h"
#include "prism/frame/thread.h"

namespace Prism {
namespace {

struct PriorityMapping {
    int32_t level; // -15 idle ... 2 highest
    int32_t nice;  // what stands for it on this system
};

// Indexed by Thread::Priority.
constexpr PriorityMapping priorityTable[] = {
    {-15, 19}, // idle
    {-2, 10},  // lowest
    {-1, 5},   // below normal
    {0, 0},    // normal
    {1, -5},   // above normal
    {2, -10},  // highest
};

const PriorityMapping& mapping(int32_t priority) {
    return priority >= 0 && priority < static_cast<int32_t>(std::size(priorityTable)) ? priorityTable[priority]
                                                                                       : priorityTable[Thread::Normal];
}

} // namespace

void Thread::setCurrentThreadName(const std::string& name) { platform::set_thread_name(name); }

int32_t Thread::priorityLevel(int32_t priority) { return mapping(priority).level; }
int32_t Thread::niceValue(int32_t priority) { return mapping(priority).nice; }

bool Thread::setCurrentThreadPriority(int32_t priority) {
    // On Linux the nice value of a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, niceValue(priority)) == 0;
}

void Thread::sleepMilliseconds(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace Prism
