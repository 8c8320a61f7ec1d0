// The objects a memory dump holds in one class's lists.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kit.h"
#include "game/modes/object_lists.h"

namespace test {

// The list (group, cls), newest first; a list longer than any room makes (a
// cycle in a damaged one) is cut at 4,096 objects.
inline std::vector<game::vaddr> listed_objects(uint8_t* rdram, uint32_t group, uint32_t cls) {
    std::vector<game::vaddr> objects;
    for (game::vaddr o = game::read_u32(rdram, game::object_list_head(group, cls)); o != 0 && objects.size() < 4096;
         o = game::load(rdram, o, game::listed_object::next)) {
        objects.push_back(o);
    }
    return objects;
}

// The class's objects of every group, group 0's first.
inline std::vector<game::vaddr> listed_objects(uint8_t* rdram, uint32_t cls) {
    std::vector<game::vaddr> objects;
    for (uint32_t group = 0; group < game::object_data::group_count; group++) {
        const std::vector<game::vaddr> listed = listed_objects(rdram, group, cls);
        objects.insert(objects.end(), listed.begin(), listed.end());
    }
    return objects;
}

} // namespace test
