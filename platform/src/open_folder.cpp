#include "platform/open_folder.h"
#include "child_programs.h"
#include "platform/thread.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace platform {
namespace {

std::mutex opener_mutex;
std::filesystem::path opener_override;

std::string opener_program() {
    std::lock_guard lock(opener_mutex);
    return opener_override.empty() ? std::string("xdg-open") : opener_override.string();
}

} // namespace

bool open_folder(const std::filesystem::path& folder, std::function<void()> failed) {
    const std::string program = opener_program();
    // Absolute, so that no folder name is taken for an option.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    const std::string argument = (ec ? folder : absolute).string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    // Not killed with this program: the file manager may stay open after it.
    const pid_t child = start_child_program(program.c_str(), argv, {});
    if (child < 0) {
        return false;
    }
    // A file manager the opener starts may run on in its place for as long
    // as it is open: only its end says whether it worked.
    std::thread waiter = start_optional_thread("folder opener's waiting thread", "a file manager that fails is not told", [child, failed = std::move(failed)] {
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        const bool worked = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!worked && failed) failed();
    });
    if (waiter.joinable()) waiter.detach();
    return true;
}

void set_folder_opener(const std::filesystem::path& program) {
    std::lock_guard lock(opener_mutex);
    opener_override = program;
}

} // namespace platform
