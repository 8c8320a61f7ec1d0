#pragma once
// The program's identity: its id (which names the per-user data folder) and
// its display name. Set once by the host at start-up, before the user
// interface runs; read without locking afterwards.
#include <string>

namespace hostui::programconfig {

void set_program_id(const std::string& id);
void set_program_name(const std::string& name);
// Throw std::runtime_error while the value has not been set.
const std::string& get_program_id();
const std::string& get_program_name();

} // namespace hostui::programconfig
