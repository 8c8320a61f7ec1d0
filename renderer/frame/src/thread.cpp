#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "platform/crash_handler.h"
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

// Every renderer thread names itself first, so this is where it gets its own
// stack for the crash handler: a stack overflow on it then reaches the crash
// log instead of ending the program silently.
void Thread::setCurrentThreadName(const std::string& name) {
    platform::install_thread_fault_stack();
    platform::set_thread_name(name);
}

int32_t Thread::priorityLevel(int32_t priority) { return mapping(priority).level; }
int32_t Thread::niceValue(int32_t priority) { return mapping(priority).nice; }

bool Thread::setCurrentThreadPriority(int32_t priority) {
    // On Linux the nice value of a thread id applies to that thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, niceValue(priority)) == 0;
}

void Thread::sleepMilliseconds(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace Prism
