// Reordering mods by dragging their entries: the entry hides, a floating copy
// follows the pointer vertically, a highlighted gap opens where the mod would
// land, and the drop moves the mod in the game's load order.
#include <cmath>
#include <limits>

#include "hostui/basic_elements.h"
#include "menus/mod_entries.h"
#include "menus/mod_menu.h"
#include "recomp/mods.h"

namespace hostui {

// Spacer i stands before entry i: below its old place the gap opens after
// the target entry, at or above it before the target.
ModEntrySpacer* ModMenu::gap_for(uint32_t dragged, uint32_t target) const {
    return spacers[dragged < target ? target + 1 : target];
}

void ModMenu::mod_dragged(uint32_t index, EventDrag drag) {
    if (index >= entries.size()) {
        return;
    }
    ModEntryButton* entry = entries[index];
    switch (drag.phase) {
    case DragPhase::Start: {
        const float menu_top = get_absolute_top();
        for (size_t i = 0; i < entries.size(); ++i) {
            entry_offsets[i] = entries[i]->get_offset_top();
        }
        const float width = entry->get_client_width();
        const float height = entry->get_client_height();
        const float left = entry->get_absolute_left();
        const float top = entry->get_absolute_top();
        entry->set_display(Display::None);
        entry->set_focused(false);

        drag_view->set_display(Display::Flex);
        drag_view->set_mod_details(mods[index]);
        drag_view->set_mod_thumbnail(get_mod_thumbnail_src(mods[index]));
        drag_view->set_mod_enabled(is_mod_enabled_or_auto_enabled(mods[index]));
        drag_view->set_left(0, Unit::Px);
        drag_view->set_top(top - menu_top, Unit::Px);
        drag_view->set_width(width, Unit::Px);
        drag_view->set_height(height, Unit::Px);

        drag_start_x = drag.x;
        drag_start_y = drag.y;
        dragged_entry_left = left;
        dragged_entry_top = top;
        drag_target = index;
        // The gap takes the hidden entry's place without a jump.
        spacers[index]->set_target_height(mod_entry_height, false);
        spacers[index]->set_highlighted(true);
        spacers.back()->set_target_height(mod_entry_height, false);
        break;
    }
    case DragPhase::Move: {
        const float menu_top = get_absolute_top();
        const float scroll = mod_list->get_scroll_top();
        // Only vertical movement counts.
        const float dy = drag.y - drag_start_y;
        drag_view->set_left(0, Unit::Px);
        drag_view->set_top(dy + dragged_entry_top - menu_top, Unit::Px);
        const float y = dy + dragged_entry_top + scroll - menu_top;

        // Offsets grow down the list: stop at the first entry farther away
        // than the one before (of two at equal distance the upper wins).
        float best = std::numeric_limits<float>::max();
        uint32_t nearest = 0;
        for (uint32_t i = 0; i < entry_offsets.size(); ++i) {
            const float distance = std::abs(y - entry_offsets[i]);
            if (distance >= best) {
                break;
            }
            best = distance;
            nearest = i;
        }
        if (nearest == drag_target) {
            break;
        }
        ModEntrySpacer* old_gap = gap_for(index, drag_target);
        old_gap->set_target_height(0, true);
        old_gap->set_highlighted(false);
        drag_target = nearest;
        ModEntrySpacer* new_gap = gap_for(index, drag_target);
        new_gap->set_target_height(mod_entry_height, true);
        new_gap->scroll_into_view(true);
        new_gap->set_highlighted(true);
        break;
    }
    case DragPhase::End: {
        entry->set_display(Display::Block);
        entry->set_selected(false);
        ModEntrySpacer* gap = gap_for(index, drag_target);
        gap->set_target_height(0, false);
        gap->set_highlighted(false);
        drag_view->set_display(Display::None);

        recomp::mods::set_mod_index(game_mod_id, mods[index].mod_id, drag_target);
        mods = recomp::mods::get_mod_details(game_mod_id);
        // The entries stay; only what they show moves.
        for (size_t i = 0; i < entries.size() && i < mods.size(); ++i) {
            refill_entry(*entries[i], mods[i]);
        }
        mod_selected(drag_target);
        if (drag_target + 1 < entries.size()) {
            entries[drag_target]->scroll_into_view(true);
        } else {
            spacers.back()->scroll_into_view(true);
        }
        spacers.back()->set_target_height(0, false);
        break;
    }
    default:
        break;
    }
}

} // namespace hostui
