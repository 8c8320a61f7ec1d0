#pragma once
// The ring of parts a stream's lit object carries, as the streams' routines
// walk it: the live parts run from the oldest index up to the write index
// less one, wrapping at the slot count; equal indices mean none.
#include "game/behaviours/common/lit_objects.h"
#include "game/gfx/matrix.h"

namespace game::stream_ring {

struct Ring {
    uint8_t* rdram;
    vaddr object;
    vaddr points;
    uint32_t capacity, part_size;

    Ring(uint8_t* r, vaddr o, uint32_t size)
        : rdram(r), object(o), points(load(r, o, lit_object::parts)), capacity(load(r, o, lit_object::part_count)),
          part_size(size) {}
    vaddr at(uint32_t i) const { return points + part_size * i; }
    uint32_t older(uint32_t i) const { return i == 0 ? capacity - 1 : i - 1; }
    uint32_t newer(uint32_t i) const { return i + 1 >= capacity ? 0 : i + 1; }
    int32_t live() const { return load(rdram, object, lit_object::live); }
    uint32_t oldest() const { return static_cast<uint32_t>(load(rdram, object, lit_object::first_part)); }
    uint32_t next() const { return static_cast<uint32_t>(load(rdram, object, lit_object::end_part)); }
    uint32_t newest() const { return older(next()); }
    // A ring the routines can walk: indices inside a slot count of at least two.
    bool sound() const {
        return capacity >= 2 && oldest() < capacity && next() < capacity && live() >= 0 &&
               in_ram(points, part_size * capacity);
    }
    // A part written at the write index: the index moves on, and a full ring
    // drops its oldest part.
    void advance() const {
        const uint32_t moved = newer(next());
        store(rdram, object, lit_object::end_part, static_cast<int8_t>(moved));
        store(rdram, object, lit_object::live, static_cast<int8_t>(live() + 1));
        if (moved == oldest()) drop_oldest();
    }
    void drop_oldest() const {
        store(rdram, object, lit_object::first_part, static_cast<int8_t>(newer(oldest())));
        store(rdram, object, lit_object::live, static_cast<int8_t>(live() - 1));
    }
    // Every part older than i dropped: i becomes the oldest.
    void drop_older_than(uint32_t i) const {
        while (oldest() != i) drop_oldest();
    }
};

} // namespace game::stream_ring
