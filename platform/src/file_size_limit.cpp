/*
 * Installs an empty SIGXFSZ handler, so a write past the file size limit fails with EFBIG instead
 * of ending the process.
 */
#include "platform/file_size_limit.h"

#include <csignal>

namespace platform {

namespace {
void pass_over(int) {}
} // namespace

void take_file_size_limit_as_write_error() {
    struct sigaction action {};
    action.sa_handler = pass_over;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace platform
