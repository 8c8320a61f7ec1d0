#include "host/host_state.h"
#include "platform/crash_handler.h"
#include "platform/paths.h"

namespace fennik {

void install_crash_report() {
    platform::install_crash_handler(platform::program_directory() / "crash.log", &host_rdram);
}

} // namespace fennik
