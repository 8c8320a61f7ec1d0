#pragma once
// Marker files in the data folder that switch a diagnostic feature on: only
// their existence counts, whatever kind of entry they are.
#include <string>

namespace fennik {

struct MarkerLookup {
    bool present = false;
    std::string error;  // why the folder could not be asked; the marker then counts as absent
};
MarkerLookup find_data_marker(const char* name);

} // namespace fennik
