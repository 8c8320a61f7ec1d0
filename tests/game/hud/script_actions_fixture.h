#pragma once
// The action dispatcher's tests: every service an action reaches is faked
// and recorded, and the record with its surroundings can be compared whole.
#include "game/attach_effects/startup_effects.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_kinds.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/characters/turning.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_parts.h"
#include "game/collision/probe.h"
#include "game/debris_effects/counter_popup.h"
#include "game/emitters/char_sprays.h"
#include "game/emitters/level_effects.h"
#include "game/framework/room_warps.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/menus/screen_fades.h"
#include "game/player/context_actions.h"
#include "game/player/player_moves.h"
#include "script_command_fixture.h"

namespace test::script_cmd {

class ScriptActions : public ScriptCommandTest {
protected:
    void SetUp() override {
        ScriptCommandTest::SetUp();
#define FAKE_SERVICE(name) \
        if (game::fn::name.address != game::fn::angle_delta_int_deg.address) neighbours.fake(game::fn::name);
        GAME_SCRIPT_ACTION_NEIGHBOURS(FAKE_SERVICE)
#undef FAKE_SERVICE
    }

    // The character's record and the memory on either side of it.
    std::vector<uint8_t> snapshot() {
        std::vector<uint8_t> bytes;
        for (vaddr a = rec - 0x40; a < rec + game::character_record::size + 0x40; a++) bytes.push_back(read_u8(a));
        return bytes;
    }
    float f32(vaddr a) { return std::bit_cast<float>(read_u32(a)); }

    // A call a routine is expected to make: its address and leading words.
    struct Call {
        vaddr routine;
        std::vector<uint32_t> args;
    };
    // The calls of the last action after the dispatcher's own lookup of the
    // character, each compared on as many words as the expected one lists;
    // each word is read where its routine's declaration puts it.
    void expect_calls(const std::vector<Call>& expected, uint32_t code) {
        std::vector<const NeighbourCall*> made;
        for (const NeighbourCall& c : neighbours.calls()) made.push_back(&c);
        if (!made.empty() && made.front()->vram == game::fn::char_by_placement_index.address) made.erase(made.begin());
        ASSERT_EQ(made.size(), expected.size()) << "code " << code;
        for (size_t i = 0; i < expected.size(); i++) {
            EXPECT_EQ(made[i]->vram, expected[i].routine) << "code " << code << " call " << i;
            EXPECT_EQ(declared_words(*made[i], expected[i].args.size()), expected[i].args)
                << "code " << code << " call " << i;
        }
    }
};

} // namespace test::script_cmd
