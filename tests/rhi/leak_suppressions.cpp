// Leak checking under AddressSanitizer: the software driver, the validation
// layer and the desktop bus keep small allocations for the life of the
// process. The Vulkan loader unloads the driver before the leak report,
// which would leave those stacks without a module name, so the driver and
// layer are kept loaded to let the suppressions match them. Each compiler
// says in its own way that it builds with the address sanitizer: GCC
// defines __SANITIZE_ADDRESS__, the clang of the fuzz build only answers
// __has_feature(address_sanitizer).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENNIK_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FENNIK_LEAK_CHECKED)
#include <dlfcn.h>

#include <initializer_list>
#include "support/needs.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\n"
           "leak:libVkLayer_khronos_validation.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n";
}

namespace {

struct KeepDriverLoaded {
    KeepDriverLoaded() {
        for (const char* library : {test::needs::llvmpipe, test::needs::validation_layer}) dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
} keepDriverLoaded;

} // namespace
#endif
