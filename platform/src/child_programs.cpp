/*
 * Starts a child with vfork, which holds the caller until exec or _exit, and learns of a failed
 * start through shared memory.
 */
#include "child_programs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/open_files.h"

extern char** environ;

namespace platform {

pid_t start_child_program(const char* program, char* const argv[], const ChildSetup& setup) {
    const pid_t parent = getpid();
    // Volatile, so the parent rereads what the child wrote.
    volatile int failure = 0;
    const pid_t child = vfork();
    if (child == 0) {
        // Until the program runs: system calls only, in this memory.
        restore_start_open_file_limit();
        // A parent gone before prctl sends no signal, hence the id check.
        const bool ready =
            (!setup.dies_with_parent || (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent)) &&
            (setup.out_fd < 0 || dup2(setup.out_fd, STDOUT_FILENO) >= 0) &&
            (setup.err_fd < 0 || dup2(setup.err_fd, STDERR_FILENO) >= 0);
        if (ready) {
            if (std::strchr(program, '/') != nullptr) {
                execve(program, argv, environ);
            } else {
                execvp(program, argv);
            }
        }
        // A failed parent check sets no errno; ESRCH stands in.
        failure = errno != 0 ? errno : ESRCH;
        _exit(127);
    }
    if (child > 0 && failure != 0) {
        // Reaps the failed child, else a zombie.
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

} // namespace platform
