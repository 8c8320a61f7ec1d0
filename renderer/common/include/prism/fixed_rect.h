#pragma once
// A rectangle in the console's 10.2 fixed point (four units per pixel), used
// for scissors, draw areas and last-write records. Both corners are inclusive.
#include <cstdint>

namespace Prism {

struct FixedRect {
    int32_t ulx = INT32_MAX;
    int32_t uly = INT32_MAX;
    int32_t lrx = INT32_MIN;
    int32_t lry = INT32_MIN;

    // The default is the null rectangle: the largest upper-left and the
    // smallest lower-right, so that merging anything into it gives that thing.
    FixedRect() = default;
    FixedRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) : ulx(ulx), uly(uly), lrx(lrx), lry(lry) {}

    void reset() { *this = FixedRect(); }

    // Pixels: the 10.2 value shifted right arithmetically (toward minus
    // infinity), rounded up first when `ceil` is set.
    int32_t left(bool ceil) const { return toPixels(ulx, ceil); }
    int32_t top(bool ceil) const { return toPixels(uly, ceil); }
    int32_t right(bool ceil) const { return toPixels(lrx, ceil); }
    int32_t bottom(bool ceil) const { return toPixels(lry, ceil); }
    uint32_t width(bool ceilLeft, bool ceilRight) const { return uint32_t(right(ceilRight)) - uint32_t(left(ceilLeft)); }
    uint32_t height(bool ceilTop, bool ceilBottom) const { return uint32_t(bottom(ceilBottom)) - uint32_t(top(ceilTop)); }

    bool isNull() const { return lrx < ulx || lry < uly; }
    bool isEmpty() const { return isNull() || ulx == lrx || uly == lry; }
    bool contains(int32_t x, int32_t y) const {
        return !isNull() && ulx <= x && x <= lrx && uly <= y && y <= lry;
    }
    // No null test: a null `other` is contained whenever its corners are.
    bool fullyContains(const FixedRect& other) const {
        return other.ulx >= ulx && other.uly >= uly && other.lrx <= lrx && other.lry <= lry;
    }
    // Null when either is null; may itself be null (not the canonical null
    // value) when the two do not overlap.
    FixedRect intersection(const FixedRect& other) const;
    // Grows this rectangle to cover `other` (no null test).
    void merge(const FixedRect& other);
    // The pixel rectangle scaled outward to whole pixels, back in 10.2 units.
    FixedRect scaled(float scaleX, float scaleY) const;

    friend bool operator==(const FixedRect&, const FixedRect&) = default;

private:
    // The addition wraps, so the null rectangle's corners stay defined.
    static int32_t toPixels(int32_t v, bool ceil) { return int32_t(uint32_t(v) + (ceil ? 3u : 0u)) >> 2; }
};

} // namespace Prism
