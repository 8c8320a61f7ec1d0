#pragma once
// Thread names. The system keeps at most 15 bytes of a name; the full name is
// kept per thread for log lines and reports.
#include <string>

namespace platform {

void set_thread_name(const std::string& name);
// The full name given to the calling thread, or "" when it was never named.
const std::string& current_thread_name();

} // namespace platform
