#pragma once
// The game's shared random generator for behaviour tests: rand_u32 and
// rand_unit faked at their console addresses, answering scripted values
// first and the game's own generator after them, with every draw counted
// in order ('U' for rand_u32, 'R' for rand_unit).
#include <deque>
#include <initializer_list>
#include <string>

#include "game/gfx/leaf_maths.h"
#include "support/neighbours.h"

namespace test {

class RandomDraws {
public:
    explicit RandomDraws(Neighbours& neighbours) {
        neighbours.fake(game::fn::rand_u32, [this](uint8_t* rdram, recomp_context* ctx) {
            order_ += 'U';
            if (u32_.empty()) return game::rand_u32(rdram, ctx);
            ctx->r2 = static_cast<gpr>(static_cast<int32_t>(u32_.front()));
            u32_.pop_front();
        });
        neighbours.fake(game::fn::rand_unit, [this](uint8_t* rdram, recomp_context* ctx) {
            order_ += 'R';
            if (unit_.empty()) return game::rand_unit(rdram, ctx);
            ctx->f0.fl = unit_.front();
            unit_.pop_front();
        });
    }

    // Values the next draws answer, in order.
    void script_u32(std::initializer_list<uint32_t> values) { u32_.insert(u32_.end(), values); }
    void script_unit(std::initializer_list<float> values) { unit_.insert(unit_.end(), values); }

    // Every draw so far, in order.
    const std::string& order() const { return order_; }
    size_t u32_draws() const { return count('U'); }
    size_t unit_draws() const { return count('R'); }
    // Scripted values no draw has taken yet.
    size_t unused() const { return u32_.size() + unit_.size(); }
    void clear() { order_.clear(); }

private:
    size_t count(char c) const {
        size_t n = 0;
        for (char d : order_) n += d == c;
        return n;
    }

    std::deque<uint32_t> u32_;
    std::deque<float> unit_;
    std::string order_;
};

} // namespace test
