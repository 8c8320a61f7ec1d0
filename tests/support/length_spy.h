#pragma once
// A length service (vec3_length, fast_vec3_length) replaced by one that
// keeps each vector it is handed and answers as the real routine does: a
// test sees that a routine measures through the service, and what it
// measures. The fake keeps its own share of the vectors, so a call after
// the spy has gone is still safe.
#include <memory>
#include <vector>

#include "game/gfx/matrix.h"
#include "support/neighbours.h"

namespace test {

class LengthSpy {
public:
    template <game::vaddr A, typename S>
    LengthSpy(Neighbours& neighbours, const game::Routine<A, S>& service, recomp_func_t* real) {
        neighbours.fake(service, [kept = seen_, &neighbours, &service, real](uint8_t* rdram, recomp_context* ctx) {
            kept->push_back(game::read_vec3(rdram, neighbours.last(service).address("v")));
            real(rdram, ctx);
        });
    }
    LengthSpy(const LengthSpy&) = delete;
    LengthSpy& operator=(const LengthSpy&) = delete;

    // Whether a vector of exactly these components was measured.
    bool saw(const game::Vec3& v) const {
        for (const game::Vec3& s : seen()) {
            if (s.x == v.x && s.y == v.y && s.z == v.z) return true;
        }
        return false;
    }

    // The vectors measured, in order.
    const std::vector<game::Vec3>& seen() const { return *seen_; }

private:
    std::shared_ptr<std::vector<game::Vec3>> seen_ = std::make_shared<std::vector<game::Vec3>>();
};

} // namespace test
