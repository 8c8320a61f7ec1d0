#pragma once
// An emitter made at a fixed address by a faked object_create, a followed
// character with float joint matrices that are pure translations, the
// shared generator scripted, and routine-table entries that point at
// recording fakes.
#include <optional>
#include <vector>

#include "game/audio/sound_channels.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/effects/emitters.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/random_draws.h"

namespace test {

struct Point {
    float x, y, z;
    bool operator==(const Point&) const = default;
};

class EmitterFixture : public GameFixture {
protected:
    static constexpr game::vaddr emitter = 0x80600000;   // 0x100 bytes, payload included
    static constexpr game::vaddr source = 0x80610000;    // a template
    static constexpr game::vaddr joints = 0x80620000;    // 64 bytes per joint
    static constexpr game::vaddr message = 0x80630000;   // message data
    static constexpr uint32_t slot = 2;
    static constexpr game::vaddr character = game::character_of_slot(slot);
    static constexpr uint8_t character_id = 7;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        random.emplace(neighbours);
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            c->r2 = refuse_objects ? 0 : game::reg_of(emitter);
        });
        neighbours.fake_all(game::fn::object_destroy, game::fn::object_retire, game::fn::object_unlink_free,
                            game::fn::sound_stop, game::fn::trail_spray_message);
        for (uint32_t i = 0; i < 0x100; i += 4) write_u32(emitter + i, 0);
        game::store(rdram, character, game::character_record::class_word, 5u);
        game::store(rdram, character, game::character_record::id, character_id);
        game::store(rdram, character, game::character_record::joints, joints);
        set_character_position({0, 0, 0});
        for (uint32_t j = 0; j < 16; j++) set_joint(j, {0, 0, 0});
        set_frame(1, 1.0f);
    }

    void set_frame(int32_t ticks, float time) {
        write_u32(game::character_frame::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(game::character_frame::frame_time, time);
        write_f32(game::character_frame::frame_time_inverse, time != 0.0f ? 1.0f / time : 0.0f);
    }
    void set_joint(uint32_t joint, Point at) {
        write_float_matrix(rdram, joints + 64 * joint, translation_matrix(at.x, at.y, at.z));
    }
    void set_character_position(Point p) { write_point(character + game::character_record::pos, p); }

    void write_point(game::vaddr at, Point p) {
        write_f32(at, p.x);
        write_f32(at + 4, p.y);
        write_f32(at + 8, p.z);
    }
    Point point_at(game::vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // Entry `index` of a routine table names a recording fake answering
    // `result`; the fake's address is returned for calls_to.
    game::vaddr plant_routine(game::vaddr table, uint32_t index, gpr result = 1) {
        const game::vaddr at = next_fake_address();
        write_u32(table + 4 * index, at);
        neighbours.fake(at, result);
        return at;
    }
    game::vaddr plant_routine(game::vaddr table, uint32_t index, Neighbours::Body body) {
        const game::vaddr at = next_fake_address();
        write_u32(table + 4 * index, at);
        neighbours.fake(at, std::move(body));
        return at;
    }

    // Message data {character, id byte}.
    game::vaddr message_about(game::vaddr who, uint8_t id) {
        write_u32(message, who);
        write_u8(message + 4, id);
        return message;
    }

    bool destroyed() const { return neighbours.count(game::fn::object_destroy) != 0; }

    // Made after the game's routines are entered, so its fakes win.
    std::optional<RandomDraws> random;
    RandomDraws& draws() { return *random; }
    bool refuse_objects = false;

private:
    game::vaddr next_fake_address() { return 0x15F00000 + 0x10 * next_fake_++; }
    uint32_t next_fake_ = 0;
};

} // namespace test
