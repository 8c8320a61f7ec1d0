#pragma once
// Starting another program as a child process, with an argument vector
// (never a shell). Every program this one starts (the dialog programs, the
// folder opener) goes through here, so each starts as the user would have
// started it: with the open-file limit this process was started with, not
// the one it raised for itself.
#include <sys/types.h>

namespace platform {

struct ChildSetup {
    // The child's standard output and error; -1 keeps this process's.
    int out_fd = -1;
    int err_fd = -1;
    // The child is killed when this process goes, whatever ends it (a
    // crash, SIGKILL, an exit on any path), so that it never outlives it.
    bool dies_with_parent = false;
};

// Starts `program` (a path; a name without a folder is looked up in PATH)
// and returns its process id. As posix_spawn does, this waits (vfork) until
// the child has become the program or failed to; -1 when it could not be
// started.
pid_t start_child_program(const char* program, char* const argv[], const ChildSetup& setup);

} // namespace platform
