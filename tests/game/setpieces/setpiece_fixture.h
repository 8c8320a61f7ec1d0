/*
 * Runs set-piece handlers one frame at a time against a planted object table and checks what they
 * leave in console memory. A case sets an object's fields through object(), sets the frame's tick
 * count with ticks(), and calls a handler with run(), which passes it that object's address.
 * Sounds and other outputs stop at fakes whose recorded calls can be read back afterwards,
 * object_sounds() doing so for object_sound_update.
 */
#pragma once
// Level-object handlers over a planted object table with the game's maths,
// angles and links real and the sounds and outputs as recording fakes.
#include <optional>
#include <ostream>
#include <vector>

#include "game/frame.h"
#include "game/setpieces/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_sounds.h"
#include "game/emitters/effect_table.h"
#include "game/framework/colour_blends.h"
#include "game/lights/quad_effects.h"
#include "support/db_objects.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "game/gfx/dbobj.h"

namespace setpiece_test {

using game::vaddr;
namespace at = game::setpiece_at;
namespace db = game::dbobj;

class SetPieceFixture : public test::GameFixture {
public:
    // Lets a free helper that holds only the fixture plant words in console memory.
    uint8_t* console() { return rdram; }

protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // These fakes go in after the game's routines are entered, so they stand in front of the
        // real ones.
        neighbours.fake_all(game::fn::object_sound_update, game::fn::sound_play_3d, game::fn::sound_stop,
                            game::fn::effect_table_float_set, game::fn::level_group_draw, game::fn::dbobj_draw_group,
                            game::fn::effect_class13_create);
        neighbours.fake(game::fn::sound_play_3d_impl, 0x21);
    neighbours.fake(game::fn::char_effect_sound);
        // Built here rather than with the fixture, because the table is laid out in rdram once the
        // base set-up has run.
        objects.emplace(rdram, 4);
    }

    // The handle comes back by value but works on console memory, so a field set through one call
    // is seen by the next.
    test::DbObject object(uint32_t i = 0) { return (*objects)[i]; }
    // One frame of a handler for object i.
    void run(recomp_func_t* handler, uint32_t i = 0) { call(handler, object(i).at); }
    void ticks(int32_t n) { objects->ticks(n); }

    // Each sound object_sound_update was asked to play, in order, with the
    // words the handler hands it.
    struct ObjectSound {
        int32_t id;
        uint32_t volume;
        int16_t d1, d2;
        uint32_t flags;
        bool operator==(const ObjectSound&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const ObjectSound& s) {
            return out << "{" << s.id << ", " << s.volume << ", " << s.d1 << ", " << s.d2 << ", " << s.flags << "}";
        }
    };
    // The recorded arguments are raw words; d1 and d2 are cut to signed halves so negative values
    // compare as such.
    std::vector<ObjectSound> object_sounds() const {
        std::vector<ObjectSound> out;
        for (const auto& c : neighbours.calls_to(game::fn::object_sound_update)) {
            out.push_back({static_cast<int32_t>(c.u32("id")), c.u32("volume"), static_cast<int16_t>(c.u32("d1")),
                           static_cast<int16_t>(c.u32("d2")), c.u32("flags")});
        }
        return out;
    }
    using ObjectSounds = std::vector<ObjectSound>;

    std::optional<test::DbObjects> objects;
};

using SetPieceHandlers = SetPieceFixture;

} // namespace setpiece_test
