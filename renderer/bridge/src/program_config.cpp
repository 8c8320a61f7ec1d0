/*
 * Holds the program's id and name for the whole process. The empty string means "not set", so each
 * getter throws until its setter has stored a non-empty value.
 */
#include "hostui/program_config.h"

#include <stdexcept>

namespace hostui::programconfig {

namespace {

std::string program_id;
std::string program_name;

} // namespace

void set_program_id(const std::string& id) {
    program_id = id;
}

void set_program_name(const std::string& name) {
    program_name = name;
}

// Returns a reference to the stored string, so a later set_program_id changes what its holder
// sees.
const std::string& get_program_id() {
    if (program_id.empty()) {
        throw std::runtime_error("Program ID has not been set. Run hostui::programconfig::set_program_id(...) first.");
    }
    return program_id;
}

const std::string& get_program_name() {
    if (program_name.empty()) {
        throw std::runtime_error(
            "Program name has not been set. Run hostui::programconfig::set_program_name(...) first.");
    }
    return program_name;
}

} // namespace hostui::programconfig
