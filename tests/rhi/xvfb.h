#pragma once
// A private X server for window tests: started on a free display number and
// stopped with the object.
#include <string>
#include <sys/types.h>

namespace rhitest {

class Xvfb {
public:
    // False with the reason when no server could be started. The screen is
    // "WIDTHxHEIGHTxDEPTH".
    bool start(std::string& reason, const std::string& screen = "1024x768x24");
    ~Xvfb();
    // ":N", to put in DISPLAY.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace rhitest
