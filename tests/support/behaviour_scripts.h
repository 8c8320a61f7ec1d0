#pragma once
// Event lists and move scripts for the behaviour tests, written to console
// memory in the game's layout: 12-byte AnimEvents (time, kind, parameter)
// ended by an event at 900.0, and MoveScripts of 5-byte instructions and
// 1-byte markers.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/kit.h"

namespace test {

struct AnimEvent {
    float time;
    uint8_t kind;
    uint32_t param = 0;
};

// Writes the events and the closing 900.0 entry at `at`; returns `at`.
inline game::vaddr write_anim_events(uint8_t* rdram, game::vaddr at, std::initializer_list<AnimEvent> events) {
    game::vaddr e = at;
    auto put = [&](const AnimEvent& ev) {
        game::write_f32(rdram, e, ev.time);
        game::write_u32(rdram, e + 4, ev.kind);  // three unread bytes, then the kind
        game::write_u32(rdram, e + 8, ev.param);
        e += 12;
    };
    for (const AnimEvent& ev : events) put(ev);
    put({900.0f, 0, 0});
    return at;
}

class MoveScript {
public:
    MoveScript& op(uint8_t opcode, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0) {
        bytes_.insert(bytes_.end(), {opcode, a, b, c, d});
        return *this;
    }
    MoveScript& marker(uint8_t m) {
        bytes_.push_back(m);
        return *this;
    }
    // Offset of the next element.
    uint32_t here() const { return static_cast<uint32_t>(bytes_.size()); }
    game::vaddr write(uint8_t* rdram, game::vaddr at) const {
        game::write_bytes(rdram, at, bytes_.data(), bytes_.size());
        return at;
    }

private:
    std::vector<uint8_t> bytes_;
};

} // namespace test
