#pragma once
// Asking whether a context is open without the fatal error of
// `get_current_context`, for callers that report their own misuse message.
#include "hostui/context.h"

namespace hostui {

// The context open on this thread, null when none is.
ContextId find_current_context();

} // namespace hostui
