#pragma once
// Attachment nodes planted by hand, as the attachment routines link them,
// so that tests run the real lookups over them.
#include <cstdint>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/char_bounds.h"
#include "game/characters/character_record.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/record_view.h"

namespace test {

// A node of `kind` owned by `owner`, put at the head of the character's
// attachment list.
inline void plant_attachment_node(uint8_t* rdram, game::vaddr character, game::vaddr node, int16_t kind,
                                  game::vaddr owner) {
    namespace n = game::char_attachment_node;
    const game::vaddr head = game::load(rdram, character, game::character_record::effect_list);
    game::store(rdram, node, n::owner, owner);
    game::store(rdram, node, n::next, head);
    game::store(rdram, node, n::previous, 0u);
    game::store(rdram, node, n::kind, kind);
    if (head != 0) game::store(rdram, head, n::previous, node);
    game::store(rdram, character, game::character_record::effect_list, node);
}

// A kind-22 motion tracker on the character whose displacement is `drift`:
// the vector char_find_attachment_kind22 hands out. Returns its address.
inline game::vaddr plant_drift(uint8_t* rdram, game::vaddr character, game::vaddr node, game::vaddr tracker,
                               const game::Vec3& drift) {
    namespace mt = game::char_motion_tracker;
    plant_attachment_node(rdram, character, node, static_cast<int16_t>(mt::attachment_kind), tracker);
    const game::vaddr vector = tracker + mt::displacement;
    game::write_vec3(rdram, vector, drift);
    return vector;
}

} // namespace test
