#include "platform/thread.h"

#include <pthread.h>

namespace platform {

namespace {
thread_local std::string full_name;
}

void set_thread_name(const std::string& name) {
    full_name = name;
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

const std::string& current_thread_name() {
    return full_name;
}

} // namespace platform
