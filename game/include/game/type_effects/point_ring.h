#pragma once
// The point ring of a lit-object stream or trail: the live count and the
// oldest and next indexes are bytes of the object, the points an array the
// object's parts word names. The ring never holds more than capacity - 1.
#include <algorithm>

#include "game/behaviours/common/lit_objects.h"
#include "game/frame.h"

namespace game::point_ring {

struct Ring {
    vaddr points;
    int count, oldest, next, capacity;
    uint32_t point_size;
    vaddr at(int i) const { return points + point_size * U32(i); }
    int wrap(int i) const { return ((i % capacity) + capacity) % capacity; }
    // Lays one more point, dropping the oldest when the ring is full.
    void push() {
        next = wrap(next + 1);
        count++;
        if (next == oldest) {
            oldest = wrap(oldest + 1);
            count--;
        }
    }
    // Drops every point older than index i.
    void keep_from(int i) {
        while (oldest != i && count > 0) {
            oldest = wrap(oldest + 1);
            count--;
        }
    }
    int previous(int i) const { return i - 1 < 0 ? capacity - 1 : i - 1; }
    int newest() const { return previous(next); }
    // Hands f every index from the newest point to the oldest, the oldest last.
    template <class F> void walk_newest_first(F&& f) const {
        if (count == 0) return;
        for (int i = newest();; i = previous(i)) {
            f(i);
            if (i == oldest) return;
        }
    }
    // Shortens the chain to at most `limit`, each point's float at
    // +length_at holding the length of its segment to the next older point.
    // A cut inside a segment moves the older end onto the cut. Returns the
    // chain's length afterwards.
    float trim_to_length(uint8_t* rdram, float limit, uint32_t length_at = 0x0C) {
        if (count < 2 || newest() == oldest) return 0.0f;
        float total = 0.0f;
        for (int a = newest();;) {
            const int b = previous(a);
            const float length = read_f32(rdram, at(a) + length_at);
            total += length;
            if (limit < total) {
                if (length != 0.0f) {
                    const float frac = (total - limit) / length;
                    for (uint32_t k = 0; k < 12; k += 4) {
                        const float pb = read_f32(rdram, at(b) + k);
                        write_f32(rdram, at(b) + k, pb - (pb - read_f32(rdram, at(a) + k)) * frac);
                    }
                    write_f32(rdram, at(a) + length_at, length * (1.0f - frac));
                }
                keep_from(b);
                return limit;
            }
            if (b == oldest) return total;
            a = b;
        }
    }
};

inline Ring ring_of(uint8_t* rdram, vaddr s, uint32_t point_size) {
    namespace lo = lit_object;
    const int capacity = load(rdram, s, lo::part_count);
    // The bytes are read unsigned: a ring of more than 127 points is allowed.
    Ring r{load(rdram, s, lo::parts), read_u8(rdram, s + lo::live), read_u8(rdram, s + lo::first_part),
           read_u8(rdram, s + lo::end_part), capacity > 0 ? capacity : 1, point_size};
    // Indexes stay inside the ring the object was made with.
    r.oldest %= r.capacity;
    r.next %= r.capacity;
    r.count = std::min(r.count, r.capacity - 1);
    return r;
}

inline void store_ring(uint8_t* rdram, vaddr s, const Ring& r) {
    namespace lo = lit_object;
    store(rdram, s, lo::live, static_cast<int8_t>(static_cast<uint8_t>(r.count)));
    store(rdram, s, lo::first_part, static_cast<int8_t>(static_cast<uint8_t>(r.oldest)));
    store(rdram, s, lo::end_part, static_cast<int8_t>(static_cast<uint8_t>(r.next)));
}

} // namespace game::point_ring
