#pragma once
// Holds the calling thread's open context closed for the scope, so that the
// code inside may open others (a thread has at most one open), and opens it
// again at the end.
#include "hostui/context.h"

namespace hostui {

class CallerContext {
public:
    CallerContext() : previous_(try_close_current_context()) {}
    ~CallerContext() {
        if (!previous_.is_null()) {
            previous_.open();
        }
    }
    CallerContext(const CallerContext&) = delete;
    CallerContext& operator=(const CallerContext&) = delete;

private:
    ContextId previous_;
};

} // namespace hostui
