#pragma once
// A template effect planted in console memory, the frame's ticks and time,
// and recording fakes of the object lists: object_create answers the
// planted address (or 0 for an exhausted heap).
#include "game/characters/character_frame.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace test {

class TemplateEffectFixture : public GameFixture {
protected:
    static constexpr game::vaddr effect = 0x80600000;  // 0x100 bytes, payload included
    static constexpr game::vaddr body = effect + game::template_effect::body;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        neighbours.fake(game::fn::object_create, [this](uint8_t*, recomp_context* c) {
            c->r2 = heap_full ? 0 : game::reg_of(effect);
        });
        neighbours.fake_all(game::fn::object_destroy, game::fn::object_retire, game::fn::object_unlink_free,
                            game::fn::object_broadcast_classes);
        set_frame(1, 0.5f);
    }

    void set_frame(int32_t ticks, float time) {
        write_u32(game::character_frame::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(game::character_frame::frame_time, time);
    }

    template <typename T, typename V>
    void set(game::RecordField<T> field, V value) { game::store(rdram, body, field, value); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, body, field); }

    bool destroyed() const { return neighbours.count(game::fn::object_destroy) != 0; }

    bool heap_full = false;
};

} // namespace test
