#pragma once
// Diagnostic and tuning switches: environment variables, each read once at
// its first use (thread-safe) and kept for the whole run, so that changing
// the environment later changes nothing. A flag is on when its variable
// exists, whatever its value; a number is read as a decimal (text that is no
// number reads 0) and clamped; a text is the value as it stands.
#include <atomic>
#include <mutex>
#include <string>

namespace fennik {

class EnvironmentSwitch {
public:
    explicit EnvironmentSwitch(const char* name) : name_(name) {}
    EnvironmentSwitch(const EnvironmentSwitch&) = delete;
    EnvironmentSwitch& operator=(const EnvironmentSwitch&) = delete;

    const char* name() const { return name_; }
    // The variable exists (an empty value counts).
    bool is_set() const { return reading().set; }
    // Its value; empty when it does not exist.
    const std::string& text() const { return reading().text; }

protected:
    struct Reading {
        bool set = false;
        std::string text;
        double number = 0.0;
    };
    const Reading& reading() const;
    virtual double interpret(const std::string& text) const { return 0.0; }

private:
    const char* name_;
    mutable std::mutex mutex_;
    mutable std::atomic<uint32_t> generation_{0};
    mutable Reading reading_;
};

using FlagSwitch = EnvironmentSwitch;
using TextSwitch = EnvironmentSwitch;

class NumberSwitch : public EnvironmentSwitch {
public:
    // `unset` is the value while the variable does not exist.
    NumberSwitch(const char* name, double unset, double min, double max)
        : EnvironmentSwitch(name), unset_(unset), min_(min), max_(max) {}

    double value() const {
        const Reading& r = reading();
        return r.set ? r.number : unset_;
    }

protected:
    double interpret(const std::string& text) const override;

private:
    double unset_;
    double min_;
    double max_;
};

// Tests only: every switch reads its variable again at its next use. No
// switch may be in use on another thread meanwhile.
void reread_environment_switches();

} // namespace fennik
