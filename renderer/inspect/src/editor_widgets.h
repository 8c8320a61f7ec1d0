#pragma once
// Widgets the preset editors' property sections share.
#include <imgui.h>

#include <string>

namespace Prism {

// A check box `id` over the bits of `mask` in `word`, then the label, in
// the disabled colour while they are clear. A click sets `changed`; the
// result is whether the bits are now set.
template <typename Word>
bool bitCheckbox(const char* id, const char* label, Word& word, Word mask, bool& changed) {
    bool on = (word & mask) != 0;
    if (ImGui::Checkbox(id, &on)) {
        word = on ? word | mask : word & ~mask;
        changed = true;
    }
    ImGui::SameLine();
    if (on) ImGui::Text("%s", label);
    else ImGui::TextDisabled("%s", label);
    return on;
}

// The combo that names a preset of another table: "Clear" first, which
// empties the name, then each name of the table in its order, the chosen
// one shown selected and taking the default focus. True when a choice
// ("Clear" included) was made in this pass.
template <typename Table>
bool nameCombo(const char* label, std::string& chosen, const Table& table) {
    if (!ImGui::BeginCombo(label, chosen.c_str())) return false;
    bool changed = false;
    if (ImGui::Selectable("Clear", false)) {
        chosen.clear();
        changed = true;
    }
    for (const auto& entry : table) {
        const std::string& name = entry.first;
        const bool selected = !chosen.empty() && chosen == name;
        if (ImGui::Selectable(name.c_str(), selected)) {
            chosen = name;
            changed = true;
        }
        if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
    return changed;
}

} // namespace Prism
