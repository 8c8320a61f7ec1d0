/*
 * Intersects, merges and scales rectangles whose edges are integers in quarter pixels.
 */
#include "prism/fixed_rect.h"

#include <algorithm>
#include <cmath>

#include "float_conversion.h"

namespace Prism {

FixedRect FixedRect::intersection(const FixedRect& other) const {
    if (isNull() || other.isNull()) {
        return FixedRect();
    }
    // Disjoint inputs come out inverted: spans 0..40 and 80..120 give 80..40.
    return {std::max(ulx, other.ulx), std::max(uly, other.uly), std::min(lrx, other.lrx), std::min(lry, other.lry)};
}

// Unlike intersection, this has no null test, so a null rectangle's edges take part too.
void FixedRect::merge(const FixedRect& other) {
    ulx = std::min(ulx, other.ulx);
    uly = std::min(uly, other.uly);
    lrx = std::max(lrx, other.lrx);
    lry = std::max(lry, other.lry);
}

FixedRect FixedRect::scaled(float scaleX, float scaleY) const {
    // The integer is multiplied by 4 with wrap-around, as the fixed-point
    // values themselves would.
    auto toFixed = [](float pixels) { return int32_t(uint32_t(truncateToInt32(pixels)) * 4u); };
    // Rounds outwards to whole pixels: at scale 1.5, left 3 becomes 4 (stored as 16) and right 5
    // becomes 8 (stored as 32).
    return {toFixed(std::floor(float(left(false)) * scaleX)), toFixed(std::floor(float(top(false)) * scaleY)),
            toFixed(std::ceil(float(right(true)) * scaleX)), toFixed(std::ceil(float(bottom(true)) * scaleY))};
}

} // namespace Prism
