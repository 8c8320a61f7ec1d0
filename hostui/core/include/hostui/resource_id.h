#pragma once
// The handle of a Style or Element inside its UI context: one 32-bit word,
// the id of its slot in the context's resource map (index bits 0-19, version
// bits 20-29) and a tag in bits 30-31 (1: an element). It means nothing
// without its context.
#include <cstdint>
#include <functional>

namespace hostui {

class Style;

struct ResourceId {
    std::uint32_t slot_id = 0xFFFFFFFF;

    // No resource (also the handle of Styles that no context owns).
    static constexpr std::uint32_t null_value = 0xFFFFFFFF;
    // Reserved for the mod interface: the root element of the context concerned.
    static constexpr std::uint32_t root_value = 0xFFFFFFFE;
    static constexpr std::uint32_t element_tag = 1u << 30;
    static constexpr std::uint32_t tag_mask = 3u << 30;

    bool is_null() const { return slot_id == null_value; }
    bool is_element() const { return (slot_id & tag_mask) == element_tag; }
    friend bool operator==(ResourceId, ResourceId) = default;

    // The resource in the context open on this thread (`get_resource`, fatal
    // when there is none or the id is not found there); null for a slot
    // reserved and not yet filled.
    Style* operator->() const;
    Style& operator*() const { return *operator->(); }
};

inline constexpr ResourceId null_resource{ResourceId::null_value};

} // namespace hostui

template <>
struct std::hash<hostui::ResourceId> {
    std::size_t operator()(hostui::ResourceId id) const noexcept { return std::hash<std::uint32_t>{}(id.slot_id); }
};
