#pragma once
// Single-piece bursts over the game's real maths, random generator and heap:
// recording creators that keep a copy of every record they are handed and
// answer a made-up object (or 0 when told to refuse), and the draws in order.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/behaviours/common/angles.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/random_draws.h"

class PieceBurstFixture : public test::GameFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr record = 0x80600000, ids = 0x80600400, scales = 0x80600440, payload = 0x80600480;
    static constexpr vaddr made_objects = 0x80680000;  // the objects creators answer, 0x200 apart
    static constexpr uint32_t object_stride = 0x200;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        draws.emplace(neighbours);
        write_f32(game::rand_unit_scale, 1.0f / 65536);
        clear(record, 0x200);
    }

    // A creator at `at` that keeps `bytes` of its first argument per call
    // and answers a new object, or 0 for the calls `refuse` names (by index).
    void creator(vaddr at, uint32_t bytes, std::vector<size_t> refuse = {}) {
        neighbours.fake(at, [this, at, bytes, refuse](uint8_t*, recomp_context* c) {
            auto& seen = records[at];
            const size_t index = seen.size();
            std::vector<uint8_t> copy(bytes);
            for (uint32_t i = 0; i < bytes; i++) copy[i] = read_u8(U32(c->r4) + i);
            seen.push_back(std::move(copy));
            bool refused = false;
            for (size_t r : refuse) refused |= r == index;
            const vaddr object = refused ? 0 : made_objects + object_stride * next_object++;
            if (object != 0) clear(object, object_stride);
            answers[at].push_back(object);
            c->r2 = game::reg_of(object);
        });
    }

    void clear(vaddr at, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; i += 4) write_u32(at + i, 0);
    }
    // Big-endian fields of a kept record.
    static uint32_t word(const std::vector<uint8_t>& r, uint32_t at) {
        return uint32_t{r[at]} << 24 | uint32_t{r[at + 1]} << 16 | uint32_t{r[at + 2]} << 8 | r[at + 3];
    }
    static int16_t half(const std::vector<uint8_t>& r, uint32_t at) {
        return static_cast<int16_t>(r[at] << 8 | r[at + 1]);
    }
    static float real(const std::vector<uint8_t>& r, uint32_t at) { return game::bits_float(word(r, at)); }

public:
    static float real_of(const std::vector<uint8_t>& r, uint32_t at) { return real(r, at); }

protected:

    void put_f(vaddr at, float v) { write_f32(at, v); }
    void put_h(vaddr at, int16_t v) { write_u16(at, static_cast<uint16_t>(v)); }

    size_t live_blocks() {
        size_t n = 0;
        for (const test::HeapBlock& b : test::heap_blocks(rdram)) n += b.owner != 0;
        return n;
    }

    // dir_from_angles of the game.
    game::Vec3 direction(int32_t yaw, int32_t pitch, float length) {
        game::StackFrame f(rdram, &ctx, 16);
        call(game::dir_from_angles, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch),
             game::float_bits(length), f.at(0));
        return game::read_vec3(rdram, f.at(0));
    }

    // The routines a burst thrown off a triangle sets its cone up with, and
    // the spray cone's own, run as they are and recorded: the routines
    // reached, by name, in order.
    void watch_cone_routines() {
#define SPY(routine) neighbours.fake(game::fn::routine, [](uint8_t* r, recomp_context* c) { game::routine(r, c); });
        SPY(triangle_normal) SPY(vec3_normalize) SPY(vec3_dot) SPY(polar_to_xz)
        SPY(cone_from_surface) SPY(cone_prepare) SPY(cone_random_direction)
#undef SPY
    }
    std::vector<std::string> cone_routines_reached() const {
        std::vector<std::string> names;
        for (const std::string& d : test::described_calls(
                 neighbours, test::routines(game::fn::triangle_normal, game::fn::vec3_normalize, game::fn::vec3_dot,
                                            game::fn::polar_to_xz, game::fn::cone_from_surface, game::fn::cone_prepare,
                                            game::fn::cone_random_direction))) {
            names.push_back(d.substr(0, d.find(' ')));
        }
        return names;
    }
    // Those of a surface cone and n pieces.
    static std::vector<std::string> surface_cone_routines(size_t pieces) {
        std::vector<std::string> names{"triangle_normal", "vec3_normalize", "vec3_normalize", "vec3_normalize", "vec3_dot"};
        names.insert(names.end(), pieces, "polar_to_xz");
        return names;
    }

    std::map<vaddr, std::vector<std::vector<uint8_t>>> records;
    std::map<vaddr, std::vector<vaddr>> answers;
    std::optional<test::RandomDraws> draws;
    uint32_t next_object = 0;
};
