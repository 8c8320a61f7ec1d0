#pragma once
// The handle of a Style or Element inside its UI context: one 32-bit word,
// the id of its slot in the context's resource map (index bits 0-19, version
// bits 20-29) and a tag in bits 30-31 (1: an element). It means nothing
// without its context.
#include <cstdint>

namespace hostui {

struct ResourceId {
    std::uint32_t slot_id = 0xFFFFFFFF;

    // No resource (also the handle of Styles that no context owns).
    static constexpr std::uint32_t null_value = 0xFFFFFFFF;
    // Reserved for the mod interface: the root element of the context concerned.
    static constexpr std::uint32_t root_value = 0xFFFFFFFE;
    static constexpr std::uint32_t element_tag = 1u << 30;

    bool is_null() const { return slot_id == null_value; }
    friend bool operator==(ResourceId, ResourceId) = default;
};

inline constexpr ResourceId null_resource{ResourceId::null_value};

} // namespace hostui
