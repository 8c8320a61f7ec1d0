#pragma once
// The passive elements every menu is made of: text (Label, Span), pictures
// (Image, Svg) and layout boxes (Container, ScrollContainer).
//
// The widget pattern, which every widget of the menus follows: a widget is an
// Element made only through `ContextId::create_element<T>(parent, args...)`
// on the context open on this thread, which owns it; its constructor takes
// the ResourceId and the parent first, builds the element base with its tag,
// event mask and text flag, then sets its own properties and creates its
// children the same way, keeping plain pointers to them. Looks that change
// with states ("hover", "focus", "disabled", "checked") live in Style members
// registered once with `add_style`. Every widget answers a fixed type name,
// which starts its document id ("ImageView-1074790401").
#include <cstdint>
#include <string>
#include <string_view>

#include "hostui/element.h"

namespace hostui {

// Text sizes of labels: each stands for a typography preset. Other values
// set no font property, so the text keeps the inherited font.
enum class LabelStyle : std::uint32_t { Small = 0, Normal = 1, Large = 2, Header = 3 };

enum class ScrollDirection : std::uint32_t { Horizontal = 0, Vertical = 1 };

// A block of escaped text in one typography preset.
class Label : public Element {
public:
    Label(ResourceId id, Element* parent, LabelStyle style);
    Label(ResourceId id, Element* parent, TypographyPreset preset);
    Label(ResourceId id, Element* parent, const std::string& text, LabelStyle style);
    Label(ResourceId id, Element* parent, const std::string& text, TypographyPreset preset);
    std::string_view get_type_name() const override { return "Label"; }
};

// Inline text in the surrounding font (style normal).
class Span : public Element {
public:
    Span(ResourceId id, Element* parent);
    Span(ResourceId id, Element* parent, const std::string& text);
    std::string_view get_type_name() const override { return "Span"; }
};

// A picture registered with the UI under a name; an unknown or empty name
// shows nothing.
class Image : public Element {
public:
    Image(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "ImageView"; }
};

// A vector icon, a file under the assets folder ("icons/Reset.svg"), drawn in
// the element's text colour. A missing or unreadable file shows nothing.
class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "Svg"; }
};

// A flex box that hears the events of `events_enabled` (Radio builds on it).
class Container : public Element {
public:
    Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify,
              std::uint32_t events_enabled);
    std::string_view get_type_name() const override { return "Container"; }
};

// Fills its parent and scrolls along one axis; any other direction fills
// the parent without scrolling.
class ScrollContainer : public Element {
public:
    ScrollContainer(ResourceId id, Element* parent, ScrollDirection direction);
    std::string_view get_type_name() const override { return "ScrollContainer"; }
};

} // namespace hostui
