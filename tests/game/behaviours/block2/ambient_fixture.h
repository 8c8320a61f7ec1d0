#pragma once
// Ambient effects on the real heap, object lists and handler objects, with
// the game's maths planted and the shared generator scriptable; the
// creators of sprites, effects, particles and lights record what they are
// handed and answer made-up objects, so a test reads templates and counts.
#include <map>
#include <optional>
#include <vector>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/frame.h"
#include "object_family_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

class AmbientEffects : public HandlerObjects {
protected:
    static constexpr vaddr made_base = 0x80600000;  // made-up created objects, 0x400 apart
    static constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

    void SetUp() override {
        HandlerObjects::SetUp();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_f32(frame_time, 1.0f);
    }

    // A creator at `vram` recording the template (its first argument) and
    // answering a fresh made-up object, or 0 while `refuse` is set.
    void creator(vaddr vram, uint32_t template_bytes) {
        neighbours.fake(vram, [this, vram, template_bytes](uint8_t* r, recomp_context* c) {
            std::vector<uint8_t> bytes(template_bytes);
            const vaddr from = test::declared_words(neighbours.calls().back(), 1)[0];
            for (uint32_t i = 0; i < template_bytes; i++) bytes[i] = game::read_u8(r, from + i);
            made[vram].push_back(std::move(bytes));
            c->r2 = refuse ? 0 : game::reg_of(made_base + 0x400 * next_made++);
        });
    }
    size_t made_by(vaddr vram) const {
        const auto it = made.find(vram);
        return it == made.end() ? 0 : it->second.size();
    }
    const std::vector<uint8_t>& template_of(vaddr vram, size_t n) { return made.at(vram).at(n); }
    static float template_f32(const std::vector<uint8_t>& t, uint32_t at) {
        const uint32_t w = uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
        return std::bit_cast<float>(w);
    }
    static uint32_t template_u32(const std::vector<uint8_t>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    }
    static uint32_t template_u16(const std::vector<uint8_t>& t, uint32_t at) { return uint32_t{t[at]} << 8 | t[at + 1]; }

    float f32(vaddr a) { return game::read_f32(rdram, a); }

    std::map<vaddr, std::vector<std::vector<uint8_t>>> made;
    uint32_t next_made = 0;
    bool refuse = false;
    std::optional<test::RandomDraws> draws;
};
