#pragma once
// The process-wide hash tables of the microcode database, sorted by size.
#include <mutex>
#include <vector>

#include "prism/dl/gbi.h"

namespace Prism {

struct GBIHashTables {
    std::mutex mutex; // rows may be added while another database detects
    std::vector<GBISegmentHash> text;
    std::vector<GBISegmentHash> data;
};

GBIHashTables& gbiHashTables();

} // namespace Prism
