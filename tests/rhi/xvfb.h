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
    // A server as xvfb-run starts one: it resets each time its last client
    // leaves. Each client's coming and going is written to `audit_log`
    // ("client N connected from …", "client N disconnected"), read once the
    // object is gone.
    bool start_resetting(std::string& reason, const std::string& audit_log);
    ~Xvfb();
    // ":N", to put in DISPLAY.
    const std::string& display() const { return display_; }

private:
    bool start_server(std::string& reason, const std::string& screen, const std::string& audit_log);

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace rhitest
